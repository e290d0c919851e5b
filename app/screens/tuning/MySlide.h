#pragma once
// The colour screens' and slider panel's slider: its track, `height` tall, runs along the
// top of its bounds. UI thread only.

#include <memory>

#include "platform/ui/Switch.h"
#include "platform/ui/ViewController.h"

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

// The editors' slider: 0 to 100 in the tuning red, each move running the screen's
// sliderAction while the screen lives.
template <class Screen>
void ConnectPercentSlider(Screen& screen, MySlide& slider)
{
    slider.setMinimumValue(0);
    slider.setMaximumValue(100);
    slider.minimumTrackTintColor = ui::Color::rgb(226, 49, 12);
    slider.maximumTrackTintColor = ui::Color::rgb(255, 255, 255, 0.25);
    std::weak_ptr<ui::ViewController> weak = screen.weak_from_this();
    slider.addAction(ui::kValueChanged, [weak](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<Screen>(weak.lock()))
            self->sliderAction();
    });
}

}  // namespace tuning
