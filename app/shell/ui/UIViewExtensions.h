#pragma once
// Small view helpers shared by the screens.

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Gesture.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace ui {
class ViewController;
}

namespace UIView {
// Removes the view's direct subviews that are blur (visual-effect) views, in subview
// order; other subviews and deeper descendants stay.
void removeBlurViews(ui::View& view);
// The layout class screens fix at creation from the size classes: 0 phone (compact both
// ways), 1 wide phone (compact height only), 2 tablet (any other height).
int layoutClass(const ui::View& view);
}  // namespace UIView

// Adds a gradient layer behind the view's other layers, sized to its bounds now. The
// points are set only when both are given; locations only when given. Nothing happens
// for an absent view. Returns the layer (null for an absent view).
std::shared_ptr<ui::GradientLayer> addGradientLayer(ui::View* view, const std::vector<ui::Color>& colors,
                                                    std::optional<ui::Point> startPoint,
                                                    std::optional<ui::Point> endPoint,
                                                    std::optional<std::vector<double>> locations,
                                                    ui::GradientType type);

// A row's label, called from its cell's layoutSubviews: the text shrinks on one line, and
// only one that line cannot hold at the least readable size takes up to lines lines of the
// label's height (a usual text is never broken mid-word). Not for nicknames, which are
// never broken (screens::NickRow).
void WrapOnlyPastOneLine(ui::Label& label, int lines);

// Makes the view fill the container: autoresizing constraints off, and top, bottom,
// left and right equal to the container's.
void PinSubviewToEdges(ui::View& container, const std::shared_ptr<ui::View>& view);

// Adds child as a child view controller of parent, its root view as the topmost subview
// of container (the parent's root view when none) pinned to its edges, then tells the
// child it moved to the parent. Nothing is animated.
void attachInterfaceView(ui::ViewController& parent, const std::shared_ptr<ui::ViewController>& child,
                         ui::View* container = nullptr);

// A tap on the view calls the screen's action while the screen lives (the recogniser holds
// the screen weakly). Add it once per view: each recogniser added acts on its own.
template <class Screen>
void onTap(ui::View& view, Screen& screen, void (Screen::*action)())
{
    std::weak_ptr<ui::ViewController> weak = screen.weak_from_this();
    view.setUserInteractionEnabled(true);
    view.addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak, action](ui::GestureRecognizer&) {
        if (auto self = std::dynamic_pointer_cast<Screen>(weak.lock()))
            (self.get()->*action)();
    }));
}
