#pragma once
// A column of the reward pass's level strip (KestrelPassCell: the premium award above the
// level badge, the standard award below it, the progress line through the badge and the
// next-level button), and the title tile at the left end of each track
// (TopViewKestrelPassCollection). Made in code only. UI thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/launcher/WebConfigFiles.h"
#include "app/shell/ui/LittleButton.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class KestrelPassGetPrizeDelegate {
public:
    virtual ~KestrelPassGetPrizeDelegate() = default;
    virtual void getPrize(const launcher::KestrelPassLevelItem& item) = 0;
    virtual void showAward(const launcher::KestrelPassLevelItem& item) = 0;
};

class KestrelPassCell : public ui::CollectionViewCell {
public:
    // A track's look: 0 award ready, 1 collected, 2 (and anything else) locked.
    enum TrackCode : uint8_t { kReady = 0, kCollected = 1, kLocked = 2 };

    KestrelPassCell();
    const char* className() const override { return "KestrelPassCell"; }
    void layoutSubviews() override;
    void prepareForReuse() override;

    // Stores the items and numbers; the titles and badge change only when both items are there.
    void configure(const std::optional<launcher::KestrelPassLevelItem>& standard,
                   const std::optional<launcher::KestrelPassLevelItem>& premium, std::optional<int64_t> level,
                   std::optional<int64_t> premiumFlag);
    void setStandardState(uint8_t code);
    void setPremiumState(uint8_t code);
    // The line's extension to the left, for the first column only.
    void layoutLeftProgressLine();
    // The collect buttons' own report (tag 0 standard, 1 premium).
    void getButtonTapped(int64_t tag);
    // A track box tapped ("0" standard, "1" premium).
    void showAward(const std::string& recogniserName);
    // The control's one action for the row the cell shows now: the action it had for an
    // earlier row goes.
    void setRowAction(ui::Control& control, std::function<void()> action);

    std::weak_ptr<KestrelPassGetPrizeDelegate> delegate;
    std::shared_ptr<ui::Label> upperLabelPremium;
    std::shared_ptr<ui::ImageView> premiumImage, standartImage;
    std::shared_ptr<ui::View> cellViewPremium;
    std::shared_ptr<ui::Button> getButtonPremium;
    std::shared_ptr<ui::ImageView> lockViewPremium, checkMarkPremium;
    std::shared_ptr<ui::Label> cornerLabel;
    std::shared_ptr<ui::Button> nextLevelButton;
    std::shared_ptr<ui::View> buyRightView;
    std::shared_ptr<ui::ImageView> buyImage;
    std::shared_ptr<ui::Label> priceLevelButton;
    std::shared_ptr<ui::View> lastLevelButton;
    std::shared_ptr<ui::Label> upperLabelStandard;
    std::shared_ptr<ui::View> cellViewStandard;
    std::shared_ptr<ui::Button> getButtonStandard;
    std::shared_ptr<ui::ImageView> lockViewStandard, checkMarkStandard;
    std::shared_ptr<ui::View> progresslineView, leftProgresslineView, rightProgresslineView;
    std::optional<launcher::KestrelPassLevelItem> premiumItem, standartItem;
    std::optional<int64_t> currentLevel, isPremiumActivated;

private:
    std::optional<bool> compact_;  // a compact vertical size class; known at the first layout
    std::map<const ui::Control*, int> rowActions_;
};

class TopViewKestrelPassCollectionDelegate {
public:
    virtual ~TopViewKestrelPassCollectionDelegate() = default;
    virtual void activateTapped() = 0;
};

// The title tile of a track: the pass's name, the track's name, and at its foot the
// premium activation button or the "active" badge.
class TopViewKestrelPassCollection : public ui::View {
public:
    TopViewKestrelPassCollection();
    const char* className() const override { return "TopViewKestrelPassCollection"; }
    void layoutSubviews() override;
    void didRedButtonTopViewKestrelPassCollection();

    std::weak_ptr<TopViewKestrelPassCollectionDelegate> delegate;
    std::shared_ptr<ui::Label> topLabel, bottomLabel;
    std::shared_ptr<ui::ImageView> backgroundImage;
    std::shared_ptr<ui::Button> activateButton;
    std::shared_ptr<ActivatedLabel> activatedLabel;
    int64_t isActivated = 0;
};
