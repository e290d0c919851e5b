#pragma once
// The colour change screen's picker: a colour wheel (hue round it, saturation outwards),
// a brightness strip and a swatch. Every pick previews on the car ({"t":23,"co":"FF"
// followed by the colour}). UI thread only.

#include <memory>
#include <optional>
#include <string>

#include "app/shell/GUIManager.h"
#include "platform/ui/View.h"

namespace tuning {

struct HSV {
    double hue = 1, saturation = 1, brightness = 1;
};
// None for a colour without finite components.
std::optional<HSV> HSVOf(const ui::Color& colour);
ui::Color ColourOf(const HSV& hsv);

class ColorWheelDelegate {
public:
    virtual ~ColorWheelDelegate() = default;
    virtual void wheelDidPick(double hue, double saturation) = 0;
};
class BrightnessStripDelegate {
public:
    virtual ~BrightnessStripDelegate() = default;
    virtual void stripDidPick(double brightness) = 0;
};

// The wheel: a touch picks the hue by its angle and the saturation by its distance.
class ColorWheelView : public ui::View {
public:
    ColorWheelView(ui::Rect frame, ui::Color colour);
    const char* className() const override { return "ColorWheelView"; }
    bool drawsContent() const override { return true; }
    void draw(ui::Canvas& canvas, const ui::Rect& rect) override;
    void touchesBegan(const std::vector<ui::Touch*>& touches, ui::TouchEvent& event) override;
    void touchesMoved(const std::vector<ui::Touch*>& touches, ui::TouchEvent& event) override;
    void touchesEnded(const std::vector<ui::Touch*>&, ui::TouchEvent&) override {}
    void setColor(const ui::Color& colour);
    // The hue and saturation of a point (saturation capped at 1).
    HSV pick(ui::Point p) const;
    std::weak_ptr<ColorWheelDelegate> delegate;
    ui::Color color;

private:
    void touchAt(ui::Point p);
};

// The strip: black on the left to the colour at full brightness on the right.
class BrightnessStripView : public ui::View {
public:
    BrightnessStripView(ui::Rect frame, ui::Color colour);
    const char* className() const override { return "BrightnessStripView"; }
    bool drawsContent() const override { return true; }
    void draw(ui::Canvas& canvas, const ui::Rect& rect) override;
    void touchesBegan(const std::vector<ui::Touch*>& touches, ui::TouchEvent& event) override;
    void touchesMoved(const std::vector<ui::Touch*>& touches, ui::TouchEvent& event) override;
    void touchesEnded(const std::vector<ui::Touch*>&, ui::TouchEvent&) override {}
    void setColor(const ui::Color& colour);
    std::weak_ptr<BrightnessStripDelegate> delegate;
    ui::Color color;

private:
    void touchAt(ui::Point p);
};

class ColorSwatchView : public ui::View {
public:
    explicit ColorSwatchView(ui::Rect frame) : ui::View(frame) {}
    const char* className() const override { return "ColorSwatchView"; }
    void setColor(const ui::Color& colour);
    ui::Color color = ui::Color::white();
};

class HSVColorPicker : public ui::View, public GUIInterface, public ColorWheelDelegate, public BrightnessStripDelegate {
public:
    HSVColorPicker();
    const char* className() const override { return "HSVColorPicker"; }
    void receiveJSON(const std::string&) override {}

    void showColor(const ui::Color& colour);
    void buildParts();
    void wheelDidPick(double hue, double saturation) override;
    void stripDidPick(double brightness) override;
    // The wheel, strip and swatch in place show the colour; nothing is sent.
    void returnToColor(const ui::Color& colour);

    std::string sendColor;
    std::shared_ptr<ColorWheelView> colorWheel;
    std::shared_ptr<BrightnessStripView> brightnessView;
    std::shared_ptr<ColorSwatchView> selectedColorView;
    ui::Color selectedColor = ui::Color::white();
    std::optional<ui::Color> color;
    double hue = 1, saturation = 1, brightness = 1;

private:
    void picked();
};

}  // namespace tuning
