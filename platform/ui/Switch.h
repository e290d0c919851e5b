/*
 * Declares two controls that draw themselves and take touches through the tracking calls of
 * Control. The switch overrides only the end of tracking, while the slider handles the beginning,
 * the moves and the end. Their state is private and read through isOn and value.
 */
#pragma once
// On/off switch (51 by 31 points); a tap toggles it and sends value-changed.

#include "platform/ui/Control.h"

namespace ui {

class Switch : public Control {
public:
    Switch();
    explicit Switch(Rect frame);
    const char* className() const override { return "Switch"; }
    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);
    Color onTintColor = Color::rgb(52, 199, 89);
    Color offTintColor = Color::rgb(120, 120, 128, 0.16);
    Color thumbTintColor = Color::white();
    Size intrinsicContentSize() const override { return {51, 31}; }
    void draw(Canvas& canvas, const Rect& rect) override;
    bool drawsContent() const override { return true; }

protected:
    // The touch comes as a pointer, unlike the references in the slider's other tracking calls, so
    // an implementation has to allow for null.
    void endTracking(const Touch* touch) override;

private:
    bool on_ = false;
};

class Slider : public Control {
public:
    Slider();
    explicit Slider(Rect frame);
    const char* className() const override { return "Slider"; }
    double value() const { return value_; }
    void setValue(double v, bool animated = false);
    double minimumValue() const { return min_; }
    void setMinimumValue(double v);
    double maximumValue() const { return max_; }
    void setMaximumValue(double v);
    // Sends value-changed while dragging (true) or only when the drag ends (false).
    bool isContinuous = true;
    Color minimumTrackTintColor = Color::rgb(0, 122, 255);
    Color maximumTrackTintColor = Color::rgb(120, 120, 128, 0.2);
    Color thumbTintColor = Color::white();
    ImageRef thumbImage;
    // There is no natural width, so constraints or a frame must supply one; only the height is
    // fixed, at the same 31 points as the switch.
    Size intrinsicContentSize() const override { return {kNoIntrinsicMetric, 31}; }
    void draw(Canvas& canvas, const Rect& rect) override;
    bool drawsContent() const override { return true; }

protected:
    bool beginTracking(const Touch& touch) override;
    bool continueTracking(const Touch& touch) override;
    void endTracking(const Touch* touch) override;

private:
    void track(const Touch& touch);
    // Until told otherwise the range runs from 0 to 1, with the value at its lower end.
    double value_ = 0, min_ = 0, max_ = 1;
};

}  // namespace ui
