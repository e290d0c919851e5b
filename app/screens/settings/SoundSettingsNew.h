#pragma once
// The sound page of the settings screen: general volume, other players' voices, the
// microphone's switch-off delay, speaker marks and voice chat. A per-player area (an id
// field and a list) stays hidden and keeps no state. It stores and sends nothing: the
// settings screen fills and reads its controls. UI thread.

#include <memory>
#include <string>
#include <vector>

#include "app/screens/settings/SettingsPanelKit.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"

class SoundSettingsNew : public settingsui::PanelBase,
                         public ui::CollectionViewDataSource,
                         public ui::CollectionViewDelegate {
public:
    SoundSettingsNew();
    const char* className() const override { return "SoundSettingsNew"; }

    std::shared_ptr<ui::ImageView> offImageView, onImageView, acceptImageView;
    std::shared_ptr<ui::TextField> textField;
    std::vector<std::shared_ptr<ui::Switch>> switches;  // 0 speaker marks, 1 voice chat
    std::shared_ptr<ui::CollectionView> collectionView;
    std::shared_ptr<ui::View> viewWithTextField;
    std::shared_ptr<ui::Label> mainFirstLabel;  // the sliders start at its x
    std::vector<std::shared_ptr<ui::Label>> labelsForSliders;
    // By tag: 0 general volume, 1 voices, 2 microphone switch-off (0 to 50 s), 3 per-player.
    std::vector<std::shared_ptr<ui::Slider>> sliders;
    std::shared_ptr<ui::View> voiceChatView;

    // The text of a slider's label for a value.
    static std::string labelText(int tag, double value);
    void refreshLabel(ui::Slider& slider);
    void resetToDefaults();
    void setValueOnTapWithGesture(ui::GestureRecognizer& tap);
    void styleControls();

    void layoutSubviews() override;

    int numberOfItems(ui::CollectionView&, int) override { return 5; }
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& view, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView&, ui::IndexPath) override;
    void didSelectItem(ui::CollectionView& view, ui::IndexPath indexPath) override;
    void didDeselectItem(ui::CollectionView& view, ui::IndexPath indexPath) override;

private:
    void place();
    std::vector<std::shared_ptr<ui::Label>> captions_;
};
