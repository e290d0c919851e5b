#pragma once
// Reusable list cells: colour swatch with price, PIN keypad key, rating row and the
// per-player row of the sound settings (laid out by its interface file).

#include <memory>

#include "app/shell/ui/LittleButton.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/TableView.h"

class ColorCell : public ui::CollectionViewCell {
public:
    ColorCell();
    explicit ColorCell(FromInterfaceFile);
    const char* className() const override { return "ColorCell"; }
    std::shared_ptr<ui::View> colorView;
    std::shared_ptr<ui::Label> priceColorLabel;
    void prepareForReuse() override;
};

class PinCodeCollectionCell : public ui::CollectionViewCell {
public:
    PinCodeCollectionCell();
    explicit PinCodeCollectionCell(FromInterfaceFile);
    const char* className() const override { return "PinCodeCollectionCell"; }
    std::shared_ptr<ui::Button> numberButton;
    int number = 0;
    // Shows `number` as the key's title.
    void configure();
};

class RatingCell : public ui::TableViewCell {
public:
    explicit RatingCell(const std::string& reuseIdentifier);
    RatingCell(FromInterfaceFile, const std::string& reuseIdentifier = "");
    const char* className() const override { return "RatingCell"; }
    std::shared_ptr<ui::View> backgroundMedalView;
    std::shared_ptr<ui::ImageView> medalView;
    std::shared_ptr<ui::ImageView> nameBackGroundView;
    std::shared_ptr<ui::Label> nameLabel;
    std::shared_ptr<ui::ImageView> pointsBackGroundView;
    std::shared_ptr<ui::Label> pointsLabel;
};

// Its layout comes from the interface file "SoundSettingsCollectionViewCell".
class SoundSettingsCollectionViewCell : public ui::CollectionViewCell, public ui::OutletTarget {
public:
    SoundSettingsCollectionViewCell() = default;
    const char* className() const override { return "SoundSettingsCollectionViewCell"; }
    // The cell as its interface file builds it (a plain cell, logged, when it is missing).
    static std::shared_ptr<SoundSettingsCollectionViewCell> fromInterfaceFile();
    std::weak_ptr<ui::Label> nickLabel;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
};
