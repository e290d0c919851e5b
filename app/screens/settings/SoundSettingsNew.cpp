// The sound panel.
//   1. controls and rows
//   2. labels, taps, reset
//   3. the per-player list
#include "app/screens/settings/SoundSettingsNew.h"

#include <cmath>

#include "app/shell/GUIHelper.h"
#include "app/shell/ui/ListCells.h"
#include "platform/ui/Image.h"

using ui::Color;
using namespace settingsui;

namespace {
// Captions for the first two sliders only; the microphone slider has its value label as caption.
const char* const kSoundCaptions[2] = {"Общая громкость", "Голоса игроков"};
const char* const kSoundSwitchCaptions[2] = {"Показывать говорящих игроков", "Голосовой чат"};
const char* const kSoundMicPrefix = "Отключение микрофона через: ";
const char* const kSoundRowPlaceholder = "Игрок";
}  // namespace

// ---- 1. controls and rows ----

SoundSettingsNew::SoundSettingsNew()
{
    mainFirstLabel = MakeCaption("Звук и голосовой чат");
    mainFirstLabel->setTextColor(Color::rgb(182, 191, 217));
    content().addSubview(mainFirstLabel);
    // Both arrays are indexed by slider tag: two volumes, the microphone delay and the per-player
    // volume. The delay alone runs to 50, which setValueOnTapWithGesture has to allow for.
    const double maxima[4] = {100, 100, 50, 100};
    const double initial[4] = {100, 100, 5, 100};
    for (int tag = 0; tag < 4; ++tag) {
        auto slider = MakeSlider(0, maxima[tag], tag);
        slider->setName("soundSlider" + std::to_string(tag));
        slider->setValue(initial[tag]);
        // Keeps the label in step while the slider is dragged; the first text is set directly
        // below.
        slider->addAction(ui::kValueChanged, [this](ui::Control& c) { refreshLabel(static_cast<ui::Slider&>(c)); });
        auto label = MakeValueLabel(tag);
        label->setName("soundLabel" + std::to_string(tag));
        label->setText(labelText(tag, initial[tag]));
        sliders.push_back(slider);
        labelsForSliders.push_back(label);
    }
    // captions_ is filled in row order: entries 0 and 1 for the volumes, then 2 and 3 for the
    // switches. place() relies on these positions.
    for (int tag = 0; tag < 2; ++tag) {
        auto caption = MakeCaption(kSoundCaptions[tag]);
        content().addSubview(caption);
        captions_.push_back(caption);
    }
    // The microphone's label stands in the caption column: its text is long.
    labelsForSliders[2]->setFont(ui::Font::named("Montserrat-Bold", 15));
    labelsForSliders[2]->setTextColor(Color::white());
    // Only the first three sliders stand in rows of the panel; the fourth goes into the per-player
    // area further down.
    for (int tag = 0; tag < 3; ++tag) {
        content().addSubview(sliders[tag]);
        content().addSubview(labelsForSliders[tag]);
    }
    for (int tag = 0; tag < 2; ++tag) {
        auto s = MakeSwitch(tag);
        s->setName("soundSwitch" + std::to_string(tag));
        // Speaking players are shown by default and voice chat is off, the same state that
        // resetToDefaults restores.
        s->setOn(tag == 0);
        // MakeSwitch coloured the thumb before the state was set, so it is coloured again.
        ColourThumb(*s);
        s->addAction(ui::kValueChanged, [](ui::Control& c) { ColourThumb(static_cast<ui::Switch&>(c)); });
        auto caption = MakeCaption(kSoundSwitchCaptions[tag]);
        content().addSubview(caption);
        content().addSubview(s);
        captions_.push_back(caption);
        switches.push_back(s);
    }

    // The per-player area: hidden from the first drawing on.
    voiceChatView = ui::make<ui::View>();
    viewWithTextField = ui::make<ui::View>();
    viewWithTextField->setBackgroundColor(Color::rgb(37, 39, 54));
    textField = ui::make<ui::TextField>();
    textField->setTextColor(Color::white());
    offImageView = ui::make<ui::ImageView>();
    onImageView = ui::make<ui::ImageView>();
    acceptImageView = ui::make<ui::ImageView>();
    ui::FlowLayout flow;
    flow.minimumLineSpacing = 4;
    collectionView = ui::make<ui::CollectionView>(flow);
    collectionView->setBackgroundColor(Color::rgb(37, 39, 54));
    viewWithTextField->addSubview(textField);
    for (const std::shared_ptr<ui::View>& v : std::vector<std::shared_ptr<ui::View>>{
             viewWithTextField, collectionView, offImageView, onImageView, acceptImageView})
        voiceChatView->addSubview(v);
    // The per-player volume and its label are hidden and shown together with this area.
    voiceChatView->addSubview(sliders[3]);
    voiceChatView->addSubview(labelsForSliders[3]);
    content().addSubview(voiceChatView);
}

void SoundSettingsNew::layoutSubviews()
{
    View::layoutSubviews();
    // Scales and frames come from the bounds, so nothing is placed or styled until the panel has a
    // real size.
    if (bounds().size.width <= 0 || bounds().size.height <= 0)
        return;
    place();
    // Placing repeats with every layout, styling must not: a second pass would add another tap
    // recogniser to each slider.
    if (!styled_) {
        styled_ = true;
        styleControls();
    }
}

void SoundSettingsNew::place()
{
    // Rows: heading, two volumes, microphone, two switches; the hidden per-player area below.
    layoutRows({nullptr, captions_[0].get(), captions_[1].get(), labelsForSliders[2].get(), captions_[2].get(),
                captions_[3].get()},
               6);
    const double x = controlX();
    const double width = bounds().size.width;
    // The heading starts in the control column, and the sliders below take their left edge from
    // its frame, so it has to be framed first.
    mainFirstLabel->setFrame({x, rowCentre(0) - kRowHeight / 2, width - x - 24, kRowHeight});
    // Row 0 is the heading, so the slider with tag 0 stands in row 1 and the microphone slider in
    // row 3.
    for (int tag = 0; tag < 3; ++tag)
        PlaceScaled(*sliders[tag], sliderScale(), mainFirstLabel->frame().origin.x, rowCentre(tag + 1));
    labelsForSliders[0]->setFrame(valueFrame(1));
    labelsForSliders[1]->setFrame(valueFrame(2));
    // The switches follow the sliders in rows 4 and 5.
    for (int tag = 0; tag < 2; ++tag)
        PlaceScaled(*switches[tag], switchScale(), x, rowCentre(tag + 4));
    // The upper edge of a seventh row: 14 + 54 * 6 = 338, just below the last switch.
    const double top = rowCentre(6) - kRowHeight / 2;
    voiceChatView->setFrame({0, top, width, kRowHeight * 4});
    viewWithTextField->setFrame({x, 8, width * 0.42, 40});
    textField->setFrame({12, 0, width * 0.42 - 24, 40});
    collectionView->setFrame({x, 56, width * 0.42, kRowHeight * 4 - 64});
    onImageView->setFrame({x + width * 0.42 + 12, 12, 32, 32});
    offImageView->setFrame({x + width * 0.42 + 52, 12, 32, 32});
    acceptImageView->setFrame({x + width * 0.42 + 92, 12, 32, 32});
    PlaceScaled(*sliders[3], sliderScale(), viewWithTextField->frame().origin.x, kRowHeight * 4 - 20);
    labelsForSliders[3]->setFrame(valueFrame(0));
}

void SoundSettingsNew::styleControls()
{
    for (auto& s : switches) {
        s->setBackgroundColor(Color::rgb(71, 73, 96));
        // About half the switch's own height of 31, which rounds the background into a pill.
        s->layer().setCornerRadius(16);
    }
    // A tap on the track moves the thumb there. The per-player slider gets the recogniser too.
    for (auto& s : sliders)
        OnTap(*s, [this](ui::GestureRecognizer& g) { setValueOnTapWithGesture(g); });
    collectionView->layer().setCornerRadius(8);
    viewWithTextField->layer().setCornerRadius(8);
    collectionView->setDataSource(this);
    collectionView->setCollectionDelegate(this);
    // The name must be the one cellForItem dequeues with, and has to be registered before the list
    // asks for its first cell.
    collectionView->registerCell("SoundSettingsCollectionViewCell",
                                 [] { return SoundSettingsCollectionViewCell::fromInterfaceFile(); });
    textField->setAttributedPlaceholder(ui::AttributedString(
        "Введите ID игрока для настройки звука",
        ui::TextAttributes(ui::Font::named("Montserrat-Regular", 13), Color::rgb(138, 146, 170))));
    onImageView->setImage(ui::Image::named("onSoundVCUnActive"));
    offImageView->setImage(ui::Image::named("offSoundVCUnActive"));
    voiceChatView->setHidden(true);
}

// ---- 2. labels, taps, reset ----

std::string SoundSettingsNew::labelText(int tag, double value)
{
    // Truncated rather than rounded, so 5.9 shows as 5, as it would be stored.
    const std::string whole = std::to_string(static_cast<long long>(std::trunc(value)));
    // Tag 2 is the microphone delay, whose text includes its caption and unit.
    return tag == 2 ? kSoundMicPrefix + whole + " секунд" : whole;
}

void SoundSettingsNew::refreshLabel(ui::Slider& slider)
{
    const int tag = slider.tag();
    // The slider's tag is the index of its label; a tag outside the list is ignored.
    if (tag >= 0 && tag < static_cast<int>(labelsForSliders.size()))
        labelsForSliders[tag]->setText(labelText(tag, slider.value()));
}

void SoundSettingsNew::setValueOnTapWithGesture(ui::GestureRecognizer& tap)
{
    // The recogniser hands over a plain view, so anything that is not a slider is turned away
    // here.
    auto* slider = dynamic_cast<ui::Slider*>(tap.view());
    if (!slider)
        return;
    // The fraction is spread over 0 to 100, which suits the volume sliders. For the microphone
    // slider it is halved to match its maximum of 50: a tap in the middle gives 0.5 * 100 / 2 =
    // 25.
    double value = TapFraction(tap, *slider) * 100;
    if (sliders.size() > 2 && slider == sliders[2].get())
        value /= 2;
    slider->setValue(value, true);
    // The label is updated here directly, so the text does not depend on the slider reporting a
    // change made in code.
    refreshLabel(*slider);
}

void SoundSettingsNew::resetToDefaults()
{
    // The same numbers as the initial values in the constructor; change both together. The
    // per-player slider is left out.
    const double values[3] = {100, 100, 5};
    for (int tag = 0; tag < 3 && tag < static_cast<int>(sliders.size()); ++tag) {
        sliders[tag]->setValue(values[tag], true);
        refreshLabel(*sliders[tag]);
    }
    if (switches.size() >= 2) {
        switches[0]->setOn(true, true);
        switches[1]->setOn(false, true);
    }
    // Setting a switch in code does not recolour its thumb, so both are coloured after the reset.
    for (auto& s : switches)
        ColourThumb(*s);
}

// ---- 3. the per-player list ----

std::shared_ptr<ui::CollectionViewCell> SoundSettingsNew::cellForItem(ui::CollectionView& view,
                                                                      ui::IndexPath indexPath)
{
    // A reused cell may still show another row's look, so text and colour are both set each time.
    // The label is held weakly by the cell and is checked before use.
    auto cell = view.dequeueReusableCell("SoundSettingsCollectionViewCell", indexPath);
    if (auto row = std::dynamic_pointer_cast<SoundSettingsCollectionViewCell>(cell))
        if (auto nick = row->nickLabel.lock()) {
            nick->setText(kSoundRowPlaceholder);
            // The selected row is drawn in the accent colour, with white as the fallback should
            // the hex text not convert.
            nick->setTextColor(cell->isSelected() ? UIColor::fromHex("#E2310C").value_or(Color::white()) : Color::white());
        }
    return cell;
}

std::optional<ui::Size> SoundSettingsNew::sizeForItem(ui::CollectionView& view, ui::IndexPath)
{
    // A row fills the list's width and is as high as the text field's box, 40 points once place()
    // has run.
    return ui::Size{view.bounds().size.width, viewWithTextField->bounds().size.height};
}

void SoundSettingsNew::didSelectItem(ui::CollectionView& view, ui::IndexPath indexPath)
{
    // A null cell fails the cast and is skipped; cellForItem gives the row its selected colour
    // from isSelected when it is next asked for.
    if (auto row = dynamic_cast<SoundSettingsCollectionViewCell*>(view.cellForItem(indexPath)))
        if (auto nick = row->nickLabel.lock())
            nick->setTextColor(UIColor::fromHex("#E2310C").value_or(Color::white()));
    onImageView->setImage(ui::Image::named("onSoundVC"));
}

void SoundSettingsNew::didDeselectItem(ui::CollectionView& view, ui::IndexPath indexPath)
{
    // Undoes the colouring of didSelectItem, with the same allowance for a missing cell or label.
    if (auto row = dynamic_cast<SoundSettingsCollectionViewCell*>(view.cellForItem(indexPath)))
        if (auto nick = row->nickLabel.lock())
            nick->setTextColor(Color::white());
}
