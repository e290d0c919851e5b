#pragma once
// The colour screens' and slider panel's slider: its track, `height` tall, runs along the
// top of its bounds. UI thread only.

#include "platform/ui/Switch.h"

namespace tuning {

class MySlide : public ui::Slider {
public:
    MySlide() = default;
    explicit MySlide(ui::Rect frame) : ui::Slider(frame) {}
    const char* className() const override { return "MySlide"; }
    double height = 10;
    // The track for the bounds: their origin and width, `height` tall.
    ui::Rect trackRect(ui::Rect forBounds) const { return {forBounds.x(), forBounds.y(), forBounds.width(), height}; }
    void draw(ui::Canvas& canvas, const ui::Rect& rect) override;
};

}  // namespace tuning
