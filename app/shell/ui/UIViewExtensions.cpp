/*
 * Helpers that change a view tree in place: they remove blur views, add a gradient, pin or attach
 * a child's view, and choose a layout class or a label's line count. Attaching a controller's view
 * builds on the pinning helper; the others stand alone and keep no state between calls.
 */
#include "app/shell/ui/UIViewExtensions.h"

#include <algorithm>

#include "platform/ui/ViewController.h"
#include "platform/ui/VisualEffectView.h"

namespace UIView {

void removeBlurViews(ui::View& view)
{
    // Collected first and removed afterwards, so the subview list is not walked while it shrinks.
    std::vector<std::shared_ptr<ui::View>> blurs;
    for (auto& s : view.subviews())
        if (std::dynamic_pointer_cast<ui::VisualEffectView>(s))
            blurs.push_back(s);
    for (auto& b : blurs)
        b->removeFromSuperview();
}

}  // namespace UIView

std::shared_ptr<ui::GradientLayer> addGradientLayer(ui::View* view, const std::vector<ui::Color>& colors,
                                                    std::optional<ui::Point> start, std::optional<ui::Point> end,
                                                    std::optional<std::vector<double>> locations, ui::GradientType type)
{
    if (!view)
        return nullptr;
    auto g = std::make_shared<ui::GradientLayer>();
    g->setType(type);
    // With only one of the two points given, both are ignored and the layer keeps its own
    // defaults.
    if (start && end) {
        g->setStartPoint(*start);
        g->setEndPoint(*end);
    }
    if (locations)
        g->setLocations(*locations);
    g->setZPosition(-1);
    g->setColors(colors);
    // A copy of the bounds at this moment; a caller whose view is resized later has to set the
    // returned layer's frame itself.
    g->setFrame(view->bounds());
    view->layer().addSublayer(g);
    return g;
}

void PinSubviewToEdges(ui::View& container, const std::shared_ptr<ui::View>& view)
{
    if (!view)
        return;
    // Otherwise constraints derived from the view's old frame would compete with the four edges
    // below.
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    ui::LayoutConstraint::activate({view->topAnchor().equalTo(container.topAnchor()),
                                    view->bottomAnchor().equalTo(container.bottomAnchor()),
                                    view->leftAnchor().equalTo(container.leftAnchor()),
                                    view->rightAnchor().equalTo(container.rightAnchor())});
}

void attachInterfaceView(ui::ViewController& parent, const std::shared_ptr<ui::ViewController>& child,
                         ui::View* container)
{
    if (!child)
        return;
    ui::View& host = container ? *container : parent.view();
    parent.addChild(child);
    auto v = child->viewRef();
    // Added before pinning, because the constraints tie the view to this host; the child hears of
    // its new parent last, when its view is already in place.
    host.addSubview(v);
    PinSubviewToEdges(host, v);
    child->didMoveToParent(&parent);
}

int UIView::layoutClass(const ui::View& view)
{
    const ui::TraitCollection t = view.traitCollection();
    // Height decides first: a regular height gives 2 whatever the width. With a compact height, a
    // compact width gives 0 and a regular one 1.
    if (t.vertical != ui::SizeClass::Compact)
        return 2;
    return t.horizontal == ui::SizeClass::Compact ? 0 : 1;
}

void WrapOnlyPastOneLine(ui::Label& label, int lines)
{
    // The label's frame as this size lays it out, not the last size's.
    if (ui::View* holder = label.superview())
        holder->layoutIfNeeded();
    // A throwaway label of the same size, font and shrinking rule measures the text on one line,
    // leaving the real label untouched. With a 20-point font, a least readable size of 10 and a
    // label minimum of 0.4, its scale floor is max(0.4, 10 / 20) = 0.5.
    auto oneLine = ui::make<ui::Label>(label.bounds());
    oneLine->setFont(label.font());
    oneLine->setAdjustsFontSizeToFitWidth(label.adjustsFontSizeToFitWidth());
    // Out of the window, the probe shrinks no further than the label would in it.
    if (label.font().size > 0)
        oneLine->setMinimumScaleFactor(
            std::max(label.minimumScaleFactor(), ui::LeastReadableFontSize(label) / label.font().size));
    oneLine->setText(label.text());
    const int wanted = oneLine->textFitsBounds() ? 1 : lines;
    // Written only on a change, since this runs inside a layout pass and a needless write could
    // ask for another.
    if (label.numberOfLines() != wanted)
        label.setNumberOfLines(wanted);
}
