#pragma once
// The graphics page of the settings screen: five step sliders (effects, water, shadows,
// reflections, draw distance), the frame-rate slider and the SSAA switch, each slider
// with a label naming its step. It stores and sends nothing: the settings screen fills
// and reads its controls. UI thread.

#include <memory>
#include <optional>
#include <vector>

#include "app/screens/settings/SettingsPanelKit.h"
#include "platform/ui/Layer.h"

// A step slider whose track and thumb are drawn by a sublayer at depth 0, so that the
// step marks (depth -1) in its layer stand behind them.
class StepSlider : public ui::Slider {
public:
    explicit StepSlider(ui::Rect frame);
    const char* className() const override { return "StepSlider"; }
    bool drawsContent() const override { return false; }
    void layoutSubviews() override;
    // The slider's own drawing, for its parts layer.
    void drawParts(ui::Canvas& canvas, const ui::Rect& rect) { ui::Slider::draw(canvas, rect); }

private:
    std::shared_ptr<ui::Layer> parts_;
};

class GraphicsSettings : public settingsui::PanelBase {
public:
    enum SliderIndex { kEffects = 0, kWater, kShadows, kReflections, kDrawDistance, kFrameRate };

    GraphicsSettings();
    const char* className() const override { return "GraphicsSettings"; }

    std::shared_ptr<ui::Label> labelH;  // heading; the sliders start at its x
    std::optional<std::vector<std::shared_ptr<ui::Slider>>> sliders;
    std::optional<std::vector<std::shared_ptr<ui::Switch>>> switches;
    std::optional<std::vector<std::shared_ptr<ui::Label>>> labelsForSliders;
    std::shared_ptr<ui::Label> ssaaLabel;
    std::optional<float> fps;  // the stored frame-rate limit, applied on the first drawing pass
    // The intermediate step marks of sliders 0 to 4.
    std::vector<std::vector<std::shared_ptr<ui::ShapeLayer>>> circles;

    // Moves a step slider to the step v falls on (v <= 0, and v >= 2 on the effects
    // slider, leave it), without animation.
    void snapToStep(ui::Slider& slider, double value);
    // The slider's label and marks for its value.
    void showStep(ui::Slider& slider);
    // Steps and frame rate as on a new installation, the frame rate at the screen's maximum.
    void resetToDefaults();
    // The step text of a step slider (empty between steps).
    static const char* stepText(int sliderIndex, double value);
    // The maximum frame rate of the screen the panel (or the app's first window) is
    // shown on; none outside any window.
    std::optional<int> screenMaximumFrameRate() const;

    // The change actions.
    void stepChanged(ui::Slider& slider) { snapToStep(slider, slider.value()); showStep(slider); }
    void fpsChanged(ui::Slider& slider);
    void changeSetting(ui::Switch& s) { settingsui::ColourThumb(s); }
    void setValueOnTapWithGesture(ui::GestureRecognizer& tap);

    void layoutSubviews() override;

private:
    int indexOf(const ui::Slider& slider) const;
    // The drawing pass: marks, styles, frame-rate range and stored frame rate; once.
    void drawingPass();
    void place();
    std::vector<std::shared_ptr<ui::Label>> captions_;
};
