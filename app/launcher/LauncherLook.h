#pragma once
// The launcher's shared looks: its colours, the gradient button, the dark panel with its
// glow, and the icons of the start screen (drawn by our own code, at any scale).

#include <memory>

#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

namespace launcher {

inline const ui::Color kAccent = ui::Color::rgb(226, 49, 12);
inline const ui::Color kLightBorder = ui::Color::rgb(255, 222, 216);
inline const ui::Color kPanelColour{0.145, 0.153, 0.212, 1};

// A button's look from one colour: a clear background, a gradient behind the content
// running left to right through clear, the colour and clear (at -0.2, 0.5 and 1.2), and a
// 1-point border. The gradient is returned: keep its frame on the view's bounds
// (FitToBounds) at every layout pass.
std::shared_ptr<ui::GradientLayer> AddButtonLook(ui::View& view, ui::Color colour, ui::Color border);
// The panel gradient behind the content: top to bottom, the panel colour opaque to the
// same at alpha 0.5; corner radius 6.
std::shared_ptr<ui::GradientLayer> AddPanelGradient(ui::View& view);
// A radial gradient from inner to outer over an ellipse of the given size, its top left
// at x 0 and y minus its height / 1.7 (so most of it lies above the view), behind the
// content. The white glow of the panel buttons and the link highlight.
std::shared_ptr<ui::GradientLayer> MakeGlow(ui::Color inner, ui::Color outer, double width, double height);
void AddBehindContent(ui::View& view, const std::shared_ptr<ui::Layer>& layer);
void FitToBounds(ui::Layer& layer, const ui::View& view);

// The tap feedback of the start screen's controls: the view shrinks to 0.7 over 0.1 s
// (ease in), comes back, then the action runs. A tap while it is shrunk is ignored, so
// one tap is one action.
void PressThen(ui::View& view, std::function<void()> action);

// A white icon drawn in the view's bounds (kept square, centred).
class LauncherIconView : public ui::View {
public:
    enum class Kind { Info, Settings, Close, Channel, Chat, Community };
    explicit LauncherIconView(Kind kind);
    const char* className() const override { return "LauncherIconView"; }
    Kind kind() const { return kind_; }
    bool drawsContent() const override { return true; }
    void draw(ui::Canvas& canvas, const ui::Rect& rect) override;

private:
    Kind kind_;
};

}  // namespace launcher
