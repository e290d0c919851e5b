/*
 * Builds the switches, sliders, captions and value labels that the settings panels share, and
 * works out the rows they stand in. Every size is derived from the panel's current bounds, so a
 * panel has to lay its rows out again whenever its size changes. Controls keep their own bounds
 * and are shrunk by a transform, which is why placing and tap handling go through the helpers
 * here. The tag given to a control is kept on it, so a handler can find the matching entry later.
 */
#include "app/screens/settings/SettingsPanelKit.h"

#include <algorithm>
#include <cmath>

using ui::Color;

namespace settingsui {

namespace {
const Color kPanelTrackBack = Color::rgb(71, 73, 96);
const Color kPanelAccent = Color::rgb(226, 49, 12);
}  // namespace

Color SwitchOnThumb() { return Color::rgb(255, 59, 48); }
Color SwitchOffThumb() { return Color::rgb(38, 40, 54); }

void ColourThumb(ui::Switch& s)
{
    // The colour is taken from the state at this moment, so code that changes a switch calls this
    // again afterwards.
    s.thumbTintColor = s.isOn() ? SwitchOnThumb() : SwitchOffThumb();
    s.setNeedsDisplay();
}

void StyleSlider(ui::Slider& s, double minimum, double maximum, int tag)
{
    s.setMinimumValue(minimum);
    s.setMaximumValue(maximum);
    s.minimumTrackTintColor = kPanelAccent;
    s.maximumTrackTintColor = kPanelTrackBack;
    s.thumbTintColor = Color::white();
    s.setTag(tag);
}

std::shared_ptr<ui::Switch> MakeSwitch(int tag)
{
    auto s = ui::make<ui::Switch>(ui::Rect{0, 0, 51, 31});
    // Both tints are the same, so only the thumb's colour tells on from off.
    s->onTintColor = kPanelTrackBack;
    s->offTintColor = kPanelTrackBack;
    s->setTag(tag);
    ColourThumb(*s);
    return s;
}

std::shared_ptr<ui::Label> MakeCaption(const std::string& text)
{
    auto l = ui::make<ui::Label>();
    l->setText(text);
    l->setFont(ui::Font::named("Montserrat-Bold", 15));
    l->setTextColor(Color::white());
    l->setNumberOfLines(2);
    l->setAdjustsFontSizeToFitWidth(true);
    return l;
}

std::shared_ptr<ui::Label> MakeValueLabel(int tag)
{
    auto l = ui::make<ui::Label>();
    l->setFont(ui::Font::named("Montserrat-Regular", 14));
    l->setTextColor(Color::rgb(182, 191, 217));
    l->setNumberOfLines(2);
    l->setAdjustsFontSizeToFitWidth(true);
    l->setTag(tag);
    return l;
}

void PlaceScaled(ui::View& view, double scale, double x, double centreY)
{
    view.setTransform(ui::AffineTransform::scale(scale, scale));
    const ui::Rect b = view.bounds();
    // The centre lies half the drawn width right of x: bounds 537 wide at scale 0.4 with x 200
    // give 200 + 107.4 = 307.4.
    view.setCenter({x + b.size.width * scale / 2, centreY});
}

double TapFraction(const ui::GestureRecognizer& tap, const ui::Slider& slider)
{
    const double w = slider.bounds().size.width;
    // A slider without a width yet would divide by zero.
    if (w <= 0)
        return 0;
    return std::clamp(tap.locationIn(&slider).x / w, 0.0, 1.0);
}

void OnTap(ui::View& view, std::function<void(ui::GestureRecognizer&)> action)
{
    view.setUserInteractionEnabled(true);
    view.addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(std::move(action)));
}

// ---- PanelBase ----

PanelBase::PanelBase() : scrollView(ui::make<ui::ScrollView>()), indicator(ui::make<CustomScrollIndicator>())
{
    setBackgroundColor(Color::clear());
    indicator->setBackgroundColor(Color::rgb(37, 39, 54));
    indicator->scrollElement().setBackgroundColor(kPanelAccent);
    scrollView->setBounces(false);
    addSubview(scrollView);
}

double PanelBase::controlX() const { return std::round(bounds().size.width * 0.36); }
double PanelBase::sliderScale() const { return bounds().size.width * 0.9 / 1150; }
double PanelBase::switchScale() const { return bounds().size.height * 0.07 / 31; }

void PanelBase::layoutRows(const std::vector<ui::Label*>& captions, int rows)
{
    const ui::Size size = bounds().size;
    scrollView->setFrame({0, 0, size.width, size.height});
    // Six rows give 14 * 2 + 54 * 6 = 352 points; a shorter panel scrolls.
    scrollView->setContentSize({size.width, kTopInset * 2 + kRowHeight * rows});
    const double left = 24;
    for (size_t i = 0; i < captions.size(); ++i)
        if (captions[i])
            captions[i]->setFrame({left, rowCentre(static_cast<int>(i)) - kRowHeight / 2,
                                   controlX() - left - 16, kRowHeight});
}

ui::Rect PanelBase::valueFrame(int row) const
{
    // Narrow margins: in a 568-point page the longest step text ("Стандартное") still
    // keeps to one line, clear of the scroll indicator at the right edge.
    const double x = controlX() + kSliderBoundsWidth * sliderScale() + 12;
    // For a panel 568 wide, x is 204 + 238.7 + 12 = 454.7 and 97.3 points remain; max keeps a
    // narrow panel from giving a negative width.
    return {x, rowCentre(row) - kRowHeight / 2, std::max(0.0, bounds().size.width - x - 16), kRowHeight};
}

}  // namespace settingsui
