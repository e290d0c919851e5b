// 1. colours  2. the wheel, strip and swatch  3. the picker
#include "app/screens/tuning/HSVColorPicker.h"

#include <algorithm>
#include <cmath>

#include "app/screens/tuning/ColourScreenKit.h"
#include "app/screens/tuning/records/TuningMessages.h"
#include "app/shell/ui/ColorHelpers.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Touch.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace tuning {

// ---- 1. colours ----

std::optional<HSV> HSVOf(const Color& c)
{
    // A NaN passes through std::clamp unchanged and could reach the results, so such colours are
    // turned away before any arithmetic.
    if (!std::isfinite(c.r) || !std::isfinite(c.g) || !std::isfinite(c.b))
        return std::nullopt;
    const double r = std::clamp(c.r, 0.0, 1.0), g = std::clamp(c.g, 0.0, 1.0), b = std::clamp(c.b, 0.0, 1.0);
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
    HSV out;
    out.brightness = hi;
    out.saturation = hi > 0 ? d / hi : 0;
    // Black, white and greys have no spread between components; hue 0 is chosen for them, and the
    // divisions by d below are avoided.
    if (d <= 0) {
        out.hue = 0;
    } else {
        // The largest component picks the third of the wheel and the other two the offset within
        // it. For (0, 0.5, 1) blue leads and d is 1, so h is 4 + (0 - 0.5) = 3.5, and 3.5 / 6 is a
        // hue of about 0.583.
        double h = hi == r ? (g - b) / d : hi == g ? 2 + (b - r) / d : 4 + (r - g) / d;
        h /= 6;
        // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.5 / 6, about -0.083, which
        // wraps to about 0.917.
        out.hue = h < 0 ? h + 1 : h;
    }
    return out;
}

// Hue wraps where saturation and brightness are clipped: 1 is the same red as 0, and -0.25 the
// same as 0.75.
Color ColourOf(const HSV& hsv)
{
    const double h = (hsv.hue - std::floor(hsv.hue)) * 6, s = std::clamp(hsv.saturation, 0.0, 1.0),
                 v = std::clamp(hsv.brightness, 0.0, 1.0);
    // For a tiny negative hue rounding can make h exactly 6; the remainder then puts it in sector
    // 0, red, instead of the default case.
    const int sector = static_cast<int>(h) % 6;
    // Hue 0.25 at full saturation and brightness: h is 1.5, so sector 1 with f 0.5, p 0 and q 0.5,
    // giving (0.5, 1, 0).
    const double f = h - std::floor(h), p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
    case 0: return {v, t, p, 1};
    case 1: return {q, v, p, 1};
    case 2: return {p, v, t, 1};
    case 3: return {p, q, v, 1};
    case 4: return {t, p, v, 1};
    default: return {v, p, q, 1};
    }
}

// ---- 2. the wheel, strip and swatch ----

ColorWheelView::ColorWheelView(ui::Rect frame, Color colour) : ui::View(frame), color(colour)
{
    setUserInteractionEnabled(true);
}

void ColorWheelView::setColor(const Color& colour)
{
    color = colour;
    setNeedsDisplay();
}

void ColorWheelView::draw(ui::Canvas& c, const ui::Rect&)
{
    const ui::Rect b = bounds();
    const double radius = std::min(b.width(), b.height()) / 2;
    const ui::Point centre{b.midX(), b.midY()};
    // Wedges of hue, each white at the centre to the full colour at the rim.
    constexpr int kWedges = 90;
    for (int i = 0; i < kWedges; ++i) {
        // Each wedge runs 2% of its width into the next, so no hairline gap shows between
        // neighbours.
        const double a0 = 2 * M_PI * i / kWedges, a1 = 2 * M_PI * (i + 1.02) / kWedges;
        ui::BezierPath wedge;
        wedge.moveTo(centre);
        // The sine is subtracted because y grows downwards; hue therefore runs counter-clockwise
        // from the right, and pick() must use the same direction.
        wedge.lineTo({centre.x + radius * std::cos(a0), centre.y - radius * std::sin(a0)});
        wedge.lineTo({centre.x + radius * std::cos(a1), centre.y - radius * std::sin(a1)});
        wedge.close();
        const Color rim = ColourOf({(i + 0.5) / kWedges, 1, 1});
        c.fillRadialGradient(wedge, centre, radius, {Color::white(), rim}, {0, 1});
    }
    // The picked point.
    if (auto hsv = HSVOf(color)) {
        // This undoes pick(): with a radius of 100, hue 0.25 and saturation 0.5 put the mark 50
        // straight above the centre.
        const double angle = hsv->hue * 2 * M_PI, r = hsv->saturation * radius;
        const ui::Point p{centre.x + r * std::cos(angle), centre.y - r * std::sin(angle)};
        c.strokePath(ui::BezierPath::ovalIn({p.x - 7, p.y - 7, 14, 14}), Color::white(), 2.5);
        c.strokePath(ui::BezierPath::ovalIn({p.x - 8.5, p.y - 8.5, 17, 17}), Color::rgb(0, 0, 0, 0.5), 1);
    }
}

HSV ColorWheelView::pick(ui::Point p) const
{
    const ui::Rect b = bounds();
    // At least 1, so that a view without size does not divide by zero below.
    const double radius = std::max(1.0, std::min(b.width(), b.height()) / 2);
    const double dx = p.x - b.midX(), dy = b.midY() - p.y;
    double angle = std::atan2(dy, dx) / (2 * M_PI);
    // atan2 is negative for the lower half: straight below the centre gives -0.25, which becomes
    // hue 0.75.
    if (angle < 0)
        angle += 1;
    return {angle, std::min(1.0, std::hypot(dx, dy) / radius), 1};
}

void ColorWheelView::touchAt(ui::Point p)
{
    const HSV hsv = pick(p);
    // The wheel does not move its own mark here; that happens when the delegate hands a colour
    // back through setColor.
    if (auto d = delegate.lock())
        d->wheelDidPick(hsv.hue, hsv.saturation);
}

void ColorWheelView::touchesBegan(const std::vector<ui::Touch*>& touches, ui::TouchEvent&)
{
    if (!touches.empty())
        touchAt(touches.front()->locationIn(this));
}

void ColorWheelView::touchesMoved(const std::vector<ui::Touch*>& touches, ui::TouchEvent&)
{
    if (!touches.empty())
        touchAt(touches.front()->locationIn(this));
}

BrightnessStripView::BrightnessStripView(ui::Rect frame, Color colour) : ui::View(frame), color(colour)
{
    setUserInteractionEnabled(true);
}

void BrightnessStripView::setColor(const Color& colour)
{
    color = colour;
    setNeedsDisplay();
}

void BrightnessStripView::draw(ui::Canvas& c, const ui::Rect&)
{
    const ui::Rect b = bounds();
    // A colour without an HSV form is drawn as white at full brightness.
    const HSV hsv = HSVOf(color).value_or(HSV{0, 0, 1});
    const ui::BezierPath strip = ui::BezierPath::roundedRect(b, std::min(8.0, b.height() / 2));
    c.fillLinearGradient(strip, {b.minX(), b.midY()}, {b.maxX(), b.midY()},
                         {Color::rgb(0, 0, 0), ColourOf({hsv.hue, hsv.saturation, 1})}, {0, 1});
    const double x = b.minX() + hsv.brightness * b.width();
    // The 4-wide bar is kept inside the strip: at brightness 1 on a strip from 0 to 200, x is 200
    // but the bar starts at 196.
    c.fillRect({std::clamp(x - 2, b.minX(), b.maxX() - 4), b.minY(), 4, b.height()}, Color::white());
}

void BrightnessStripView::touchAt(ui::Point p)
{
    const double w = std::max(1.0, bounds().width());
    // A drag past either end stays at 0 or 1, so the delegate gets a brightness within range.
    if (auto d = delegate.lock())
        d->stripDidPick(std::clamp((p.x - bounds().minX()) / w, 0.0, 1.0));
}

void BrightnessStripView::touchesBegan(const std::vector<ui::Touch*>& touches, ui::TouchEvent&)
{
    if (!touches.empty())
        touchAt(touches.front()->locationIn(this));
}

void BrightnessStripView::touchesMoved(const std::vector<ui::Touch*>& touches, ui::TouchEvent&)
{
    if (!touches.empty())
        touchAt(touches.front()->locationIn(this));
}

void ColorSwatchView::setColor(const Color& colour)
{
    color = colour;
    setBackgroundColor(colour);
}

// ---- 3. the picker ----

HSVColorPicker::HSVColorPicker()
{
    dismissTouches = true;
    guiId = GUIManager::GUIID::DIALOG_TUNING;
    setBackgroundColor(Color::clear());
}

void HSVColorPicker::showColor(const Color& colour)
{
    auto hsv = HSVOf(colour);
    if (!hsv) {
        DebugLog("[Debug]: HSVColorPicker: the colour has no HSV form\n");
        hsv = HSV{0, 0, 0};
    }
    hue = hsv->hue;
    saturation = hsv->saturation;
    brightness = hsv->brightness;
    color = colour;
    buildParts();
}

void HSVColorPicker::buildParts()
{
    // The list is copied first, since removing a view changes the list being walked.
    for (const auto& v : std::vector<std::shared_ptr<ui::View>>(subviews()))
        v->removeFromSuperview();
    const double s = std::min(bounds().width(), bounds().height());
    const double c = s > 200 ? 150 : s;
    const Color shown = color.value_or(Color::white());
    selectedColorView = ui::make<ColorSwatchView>(ui::Rect{s * 0.5, 0, c, c});
    selectedColorView->setColor(shown);
    brightnessView = ui::make<BrightnessStripView>(ui::Rect{0, 0, c, 26}, shown);
    // shared_from_this needs the picker to be held by a shared_ptr already, so this cannot run
    // from the constructor. The strip's link back is weak and does not keep the picker alive.
    brightnessView->delegate = std::dynamic_pointer_cast<BrightnessStripDelegate>(shared_from_this());
    selectedColor = shown;
}

void HSVColorPicker::wheelDidPick(double h, double s)
{
    hue = h;
    saturation = s;
    picked();
}

void HSVColorPicker::stripDidPick(double b)
{
    brightness = b;
    picked();
}

void HSVColorPicker::returnToColor(const Color& colour)
{
    // A colour without an HSV form leaves the picker entirely as it was.
    auto hsv = HSVOf(colour);
    if (!hsv)
        return;
    hue = hsv->hue;
    saturation = hsv->saturation;
    brightness = hsv->brightness;
    color = colour;
    selectedColor = colour;
    if (brightnessView)
        brightnessView->setColor(colour);
    if (selectedColorView)
        selectedColorView->setColor(colour);
    if (colorWheel)
        colorWheel->setColor(colour);
}

void HSVColorPicker::picked()
{
    // The colour is rebuilt from the three stored numbers, not read back from the last colour. At
    // brightness 0 the colour is black and has lost its hue, but the stored hue survives, so
    // raising the strip brings it back.
    color = ColourOf({hue, saturation, brightness});
    const auto srgb = ConvertedToSRGB(*color);
    const Color shown = srgb.value_or(Color::white());
    if (brightnessView)
        brightnessView->setColor(shown);
    if (selectedColorView)
        selectedColorView->setColor(shown);
    if (colorWheel)
        colorWheel->setColor(*color);
    // Without an sRGB form the strip and swatch show white, but the car's preview is left alone.
    if (!srgb)
        return;
    if (auto text = ColourText(shown)) {
        sendColor = *text;
        sendTuningMessage(ColorModel{23, "FF" + sendColor}, guiId);
    }
}

}  // namespace tuning
