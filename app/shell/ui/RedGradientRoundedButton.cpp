#include "app/shell/ui/RedGradientRoundedButton.h"

#include <algorithm>

#include "platform/ui/Canvas.h"
#include "platform/ui/OneSize.h"

namespace {
const ui::Color kRed = ui::Color::rgb(206, 14, 3);
const ui::Color kOrange = ui::Color::rgb(247, 85, 20);

}  // namespace

RoundedCaptionButton::RoundedCaptionButton(std::string t, double r, double s)
    : text(std::move(t)), cornerRadius(r), size(s), caption_(ui::make<ui::Label>())
{
    caption_->setName("caption");
    caption_->setTextColor(ui::Color::white());
    caption_->setTextAlignment(ui::TextAlignment::Center);
    caption_->setText(text);
    addSubview(caption_);
}

void RoundedCaptionButton::fitCaption(double upTo)
{
    upTo_ = upTo;
    caption_->setFrame(bounds().insetBy(kRoundedButtonCaptionInsetX, kRoundedButtonCaptionInsetY));
    const double full = upTo_ > 0 ? std::min(size, upTo_) : size;
    ui::ShowBetweenWords(*caption_, ui::AttributedString(text), ui::Font::named("Muller Bold", full));
}

void RoundedCaptionButton::layoutSubviews()
{
    ui::View::layoutSubviews();
    fitCaption(upTo_);
}

RedGradientRoundedButton::RedGradientRoundedButton(double r, std::string t, double s)
    : RoundedCaptionButton(std::move(t), r, s)
{
}

void RedGradientRoundedButton::draw(ui::Canvas& c, const ui::Rect&)
{
    ui::Rect b = bounds();
    // Left to right across the middle.
    c.fillLinearGradient(ui::BezierPath::roundedRect(b, cornerRadius), {b.minX(), b.midY()}, {b.maxX(), b.midY()},
                         {kRed, kOrange}, {0.0, 1.0});
}

RedStrokedRoundedButton::RedStrokedRoundedButton(std::string t, double r, double s)
    : RoundedCaptionButton(std::move(t), r, s)
{
}

void RedStrokedRoundedButton::draw(ui::Canvas& c, const ui::Rect&)
{
    ui::Rect b = bounds();
    // The outline: 2 points wide, inset by half of that, stroked with the gradient whose
    // start lies far left of the shape (-2.22044 of the width), so mostly orange shows.
    c.save();
    // Stroke by clipping to the ring between the outer and inner outline, then filling.
    ui::BezierPath ring = ui::BezierPath::roundedRect(b, cornerRadius + 1);
    ui::BezierPath hole = ui::BezierPath::roundedRect(b.insetBy(2, 2), std::max(0.0, cornerRadius - 1));
    ring.append(hole);
    c.clipToPath(ring, true);
    c.fillLinearGradient(ui::BezierPath::rect(b), {b.minX() + -2.22044 * b.width(), b.midY()},
                         {b.minX() + 0.9999999999999999 * b.width(), b.midY()}, {kRed, kOrange}, {0.0, 1.0});
    c.restore();
}
