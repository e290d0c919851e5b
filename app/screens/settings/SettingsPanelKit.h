#pragma once
// What the three settings panels share: the look of their switches and sliders, the
// rows they are laid out in, and the tap on a slider's track. UI thread.

#include <memory>
#include <string>
#include <vector>

#include "app/shell/ui/CustomScrollIndicator.h"
#include "platform/ui/Control.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Switch.h"

namespace settingsui {

// Thumb colours of the panels' switches.
ui::Color SwitchOnThumb();   // the system red
ui::Color SwitchOffThumb();  // RGB 38, 40, 54
// Red when on, dark when off.
void ColourThumb(ui::Switch& s);

// The sliders' own width; drawn at 0.42 of the panel's width after their scale.
inline constexpr double kSliderBoundsWidth = 537;

// Gives a slider the panels' look (bounds 537 by 31 before its scale) and range.
void StyleSlider(ui::Slider& slider, double minimum, double maximum, int tag);
template <class S = ui::Slider>
std::shared_ptr<ui::Slider> MakeSlider(double minimum, double maximum, int tag)
{
    auto s = ui::make<S>(ui::Rect{0, 0, kSliderBoundsWidth, 31});
    StyleSlider(*s, minimum, maximum, tag);
    return s;
}
std::shared_ptr<ui::Switch> MakeSwitch(int tag);
std::shared_ptr<ui::Label> MakeCaption(const std::string& text);
std::shared_ptr<ui::Label> MakeValueLabel(int tag);

// Scales the view uniformly and moves it so that its drawn frame starts at x, its
// centre at centreY (its own size unchanged).
void PlaceScaled(ui::View& view, double scale, double x, double centreY);
// The tap's x over the slider's width, 0 to 1.
double TapFraction(const ui::GestureRecognizer& tap, const ui::Slider& slider);
// A tap recogniser on the view calling action.
void OnTap(ui::View& view, std::function<void(ui::GestureRecognizer&)> action);

// A panel's page: a vertical scroll view over the whole panel holding rows of a caption
// at the left and a control from `controlX` on. Rows are kRowHeight high.
class PanelBase : public ui::View {
public:
    PanelBase();
    static constexpr double kRowHeight = 54;
    static constexpr double kTopInset = 14;
    // The panels' own scroll view and its indicator (attached by the settings screen).
    std::shared_ptr<ui::ScrollView> scrollView;
    std::shared_ptr<CustomScrollIndicator> indicator;

protected:
    // Where the controls of every row start, in the panel's width.
    double controlX() const;
    double sliderScale() const;  // panel width x 0.9 / 1150
    double switchScale() const;  // panel height x 0.07 / 31
    double rowCentre(int row) const { return kTopInset + kRowHeight * (row + 0.5); }
    // Lays out the scroll view, captions and content height for `rows` rows.
    void layoutRows(const std::vector<ui::Label*>& captions, int rows);
    // The right part of a row after the slider, for a value label.
    ui::Rect valueFrame(int row) const;
    ui::View& content() { return *scrollView; }
    bool styled_ = false;
};

}  // namespace settingsui
