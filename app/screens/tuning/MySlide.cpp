/*
 * Paints the slider from the value and range that ui::Slider holds: a rounded track, the filled
 * part ending under the knob's centre, then the knob on top.
 */
#include "app/screens/tuning/MySlide.h"

#include <algorithm>

#include "platform/ui/Canvas.h"

namespace tuning {

void MySlide::draw(ui::Canvas& c, const ui::Rect&)
{
    const ui::Rect track = trackRect(bounds());
    const double thumb = std::max(height + 10, 22.0);
    const double f = maximumValue() > minimumValue()
                         ? std::clamp((value() - minimumValue()) / (maximumValue() - minimumValue()), 0.0, 1.0)
                         : 0;
    // The knob stays within the track's ends: at x 0, width 222, knob 22 and half the range, 11 +
    // 0.5 * 200 = 111.
    const double cx = track.x() + thumb / 2 + f * (track.width() - thumb);
    const double radius = height / 2;
    c.fillPath(ui::BezierPath::roundedRect(track, radius), maximumTrackTintColor);
    c.fillPath(ui::BezierPath::roundedRect({track.x(), track.y(), cx - track.x(), height}, radius), minimumTrackTintColor);
    const ui::Rect knob{cx - thumb / 2, track.midY() - thumb / 2, thumb, thumb};
    if (thumbImage)
        c.drawImage(*thumbImage, knob);
    else
        c.fillPath(ui::BezierPath::ovalIn(knob), thumbTintColor);
}

}  // namespace tuning
