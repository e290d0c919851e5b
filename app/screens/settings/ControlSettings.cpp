// The controls panel.
//   1. controls and rows
//   2. mode label, sliders, taps
//   3. drawing pass, reset, button placement
#include "app/screens/settings/ControlSettings.h"

#include "app/screens/settings/Settings.h"
#include "app/screens/settings/SettingsViewController.h"
#include "app/shell/GUIManager.h"

using ui::Color;
using namespace settingsui;

namespace {
// Builds the controls panel once in the constructor, places its rows on each layout with a real
// size, and adds taps, texts and underlines in a single styling pass after the first such layout.
// A slider drag or tap ends in valueChanged, which rewrites the label beside the slider. The mode
// lives in index and reaches the screen through showAutoControl, so code that sets index has to
// call that as well. Opening the button editor is left to the delegate.
const char* const kControlCaptions[6] = {"Управление автомобилем", "Расположение кнопок", "Вид назад",
                                         "Чувствительность джойстика", "Камера по горизонтали",
                                         "Камера по вертикали"};

// Measures through a throwaway label, so that an underline can be as wide as the text and not as
// wide as the label's frame, which runs to the panel's edge.
ui::Size ControlTextSize(const std::string& text, const ui::Font& font)
{
    ui::Label probe;
    probe.setFont(font);
    probe.setText(text);
    return probe.intrinsicContentSize();
}
}  // namespace

// ---- 1. controls and rows ----

ControlSettings::ControlSettings()
{
    firstLabel = MakeCaption("Настройки управления");
    firstLabel->setTextColor(Color::rgb(182, 191, 217));
    content().addSubview(firstLabel);
    for (const char* text : kControlCaptions) {
        auto caption = MakeCaption(text);
        content().addSubview(caption);
        captions_.push_back(caption);
    }
    // Both labels stay without font, text and tap until styleControls, which sizes them by
    // labelFontSize().
    autoControl = ui::make<ui::Label>();
    autoControl->setName("autoControl");
    autoControl->setTextColor(Color::white());
    buttonsPlace = ui::make<ui::Label>();
    buttonsPlace->setName("buttonsPlace");
    buttonsPlace->setTextColor(Color::white());
    content().addSubview(autoControl);
    content().addSubview(buttonsPlace);
    lineLayer = std::make_shared<ui::Layer>();
    lineLayer->setBackgroundColor(Color::white());
    auto back = MakeSwitch(0);
    back->setName("controlSwitch0");
    back->setOn(true);
    // Coloured by hand, because the action that does it on a change is attached after setOn.
    ColourThumb(*back);
    back->addAction(ui::kValueChanged, [](ui::Control& c) { ColourThumb(static_cast<ui::Switch&>(c)); });
    content().addSubview(back);
    switches.push_back(back);
    // The tag doubles as the index into sliders and labelsForSliders, so both must be filled in
    // tag order.
    for (int tag = 0; tag < 3; ++tag) {
        auto slider = MakeSlider(0, 2, tag);
        slider->setName("controlSlider" + std::to_string(tag));
        slider->setValue(1.0);
        slider->addAction(ui::kValueChanged, [this](ui::Control& c) { valueChanged(static_cast<ui::Slider&>(c)); });
        auto label = MakeValueLabel(tag);
        label->setName("controlLabel" + std::to_string(tag));
        label->setText(OneDecimalText(1.0));
        content().addSubview(slider);
        content().addSubview(label);
        sliders.push_back(slider);
        labelsForSliders.push_back(label);
    }
}

void ControlSettings::layoutSubviews()
{
    View::layoutSubviews();
    // Returning before styled_ is set keeps the styling pass waiting for a layout with a real
    // size.
    if (bounds().size.width <= 0 || bounds().size.height <= 0)
        return;
    place();
    if (!styled_) {
        // The pass must not run twice: it would put a second underline layer on buttonsPlace.
        styled_ = true;
        styleControls();
    }
}

void ControlSettings::place()
{
    // Rows: heading, mode, buttons, look behind, three sensitivities.
    std::vector<ui::Label*> rowCaptions{nullptr};
    // The null entry holds row 0 for the heading, so caption i lands in row i + 1 and 1 + 6
    // entries give the 7 rows.
    for (auto& c : captions_)
        rowCaptions.push_back(c.get());
    layoutRows(rowCaptions, 7);
    const double x = controlX();
    const double width = bounds().size.width - x - 24;
    firstLabel->setFrame({x, rowCentre(0) - kRowHeight / 2, width, kRowHeight});
    const double textHeight = labelFontSize() * 1.6;
    autoControl->setFrame({x, rowCentre(1) - textHeight / 2, width, textHeight});
    buttonsPlace->setFrame({x, rowCentre(2) - textHeight / 2, width, textHeight});
    PlaceScaled(*switches[0], switchScale(), x, rowCentre(3));
    for (int tag = 0; tag < 3; ++tag) {
        // Reads the heading's frame, so firstLabel has to be placed first. Tags 0 to 2 go to rows
        // 4 to 6.
        PlaceScaled(*sliders[tag], sliderScale(), firstLabel->frame().origin.x, rowCentre(tag + 4));
        labelsForSliders[tag]->setFrame(valueFrame(tag + 4));
    }
}

// ---- 2. mode label, sliders, taps ----

double ControlSettings::labelFontSize() const
{
    const auto traits = traitCollection();
    return traits.horizontal == ui::SizeClass::Regular && traits.vertical == ui::SizeClass::Regular ? 20 : 13;
}

void ControlSettings::showAutoControl()
{
    const ui::Font font = ui::Font::system(labelFontSize());
    const std::string& text = autoControlArray[index == 1 ? 1 : 0];
    autoControl->setFont(font);
    autoControl->setText(text);
    const ui::Size size = ControlTextSize(text, font);
    lineLayer->setFrame({0, size.height + 3, size.width, 1});
    // This runs again on each mode tap and reset; the check attaches the one line layer a single
    // time, and later calls just resize it to the new text.
    if (lineLayer->superlayer() != &autoControl->layer())
        autoControl->layer().addSublayer(lineLayer);
}

void ControlSettings::changeAutoControl()
{
    index = index == 1 ? 0 : index + 1;
    showAutoControl();
}

void ControlSettings::valueChanged(ui::Slider& slider)
{
    // Rounds the text alone: a drag to 1.27 shows "1.3" while the slider keeps 1.27.
    const int tag = slider.tag();
    if (tag >= 0 && tag < static_cast<int>(labelsForSliders.size()))
        labelsForSliders[tag]->setText(OneDecimalText(RoundToTenth(slider.value())));
}

void ControlSettings::setValueOnTapWithGesture(ui::GestureRecognizer& tap)
{
    auto* slider = dynamic_cast<ui::Slider*>(tap.view());
    if (!slider)
        return;
    // The slider runs from 0 to 2, hence the factor: a tap at 0.37 of the track gives 0.74, set as
    // 0.7. The label is then refreshed directly, without counting on setValue to raise the change
    // action.
    slider->setValue(RoundToTenth(TapFraction(tap, *slider) * 2), true);
    valueChanged(*slider);
}

// ---- 3. drawing pass, reset, button placement ----

void ControlSettings::styleControls()
{
    for (auto& s : sliders)
        OnTap(*s, [this](ui::GestureRecognizer& g) { setValueOnTapWithGesture(g); });
    for (auto& s : switches) {
        s->setBackgroundColor(Color::rgb(71, 73, 96));
        s->layer().setCornerRadius(16);
    }
    OnTap(*autoControl, [this](ui::GestureRecognizer&) { changeAutoControl(); });
    OnTap(*buttonsPlace, [this](ui::GestureRecognizer&) { changeButtonPlace(); });
    showAutoControl();
    const ui::Font font = ui::Font::system(labelFontSize());
    const std::string text = "Изменить";
    buttonsPlace->setFont(font);
    buttonsPlace->setText(text);
    const ui::Size size = ControlTextSize(text, font);
    // This text never changes, so its underline needs no field, unlike lineLayer.
    auto underline = std::make_shared<ui::Layer>();
    underline->setBackgroundColor(Color::white());
    underline->setFrame({0, size.height + 3, size.width, 1});
    buttonsPlace->layer().addSublayer(underline);
}

void ControlSettings::resetToDefaults()
{
    if (!switches.empty()) {
        switches[0]->setOn(true, true);
        ColourThumb(*switches[0]);
    }
    index = 0;
    showAutoControl();
    for (auto& s : sliders) {
        s->setValue(1.0, true);
        valueChanged(*s);
    }
}

void ControlSettings::changeButtonPlace()
{
    // The editor is told true when no pause menu exists. The delegate is held weakly, so a tap
    // after the settings screen is gone does nothing.
    const bool pauseOpen = GUIManager::shared().screen(GUIManager::GUIID::DIALOG_PAUSEMENU) != nullptr;
    if (auto screen = delegate.lock())
        screen->openButtonPlacement(!pauseOpen);
}
