#pragma once
// Blur view. The overlay cannot see the game frame under it, so it blurs what the
// overlay drew below it and lays the effect's tint over that (dark, light or regular).

#include "platform/ui/View.h"

namespace ui {

enum class BlurStyle { Dark, Light, ExtraLight, Regular, Prominent, SystemMaterial };

class VisualEffectView : public View {
public:
    explicit VisualEffectView(std::optional<BlurStyle> effect = BlurStyle::Dark);
    const char* className() const override { return "VisualEffectView"; }
    std::optional<BlurStyle> effect() const { return effect_; }
    void setEffect(std::optional<BlurStyle> e);
    // Subviews go here, as on the platform.
    View& contentView() { return *content_; }
    double blurRadius = 10;
    void layoutSubviews() override;
    void draw(Canvas& canvas, const Rect& rect) override;
    bool drawsContent() const override { return true; }

private:
    std::optional<BlurStyle> effect_;
    std::shared_ptr<View> content_;
};

}  // namespace ui
