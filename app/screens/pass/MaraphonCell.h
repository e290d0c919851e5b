#pragma once
// One level of the marathon strip: a card with the prize picture, the prize name under it,
// and a numbered circle on a bar that runs through all cells, so that the strip reads as a
// progress line. Three looks: reached with the award open, award taken, locked. The
// marathon page fills the picture, wires the name button and adds the bar's extension to
// the first and the last cell. Made in code only. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "app/launcher/WebConfigFiles.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// The marathon page as its cells report to it.
class MaraphonCellDelegate {
public:
    virtual ~MaraphonCellDelegate() = default;
    virtual void getPrize(const launcher::KestrelPassLevelItem& level) = 0;
    virtual void showAward(const launcher::KestrelPassLevelItem& level) = 0;
};

class MaraphonCell : public ui::CollectionViewCell {
public:
    MaraphonCell();
    const char* className() const override { return "MaraphonCell"; }
    void layoutSubviews() override;
    // code 0 reached with the award open (name button enabled), 1 award taken, 2 (and
    // anything else) locked. Every look sets every view it touches, so a reused cell keeps
    // nothing of its last level.
    void configure(uint8_t code, const launcher::KestrelPassLevelItem& item);
    // The bar's extension left of the first cell and right of the last one.
    void layoutLeftProgressView();
    void layoutRightProgressView();
    // The level's award through the delegate; nothing without a level or a delegate.
    void showAward();

    std::weak_ptr<MaraphonCellDelegate> delegate;
    std::shared_ptr<ui::Button> cellViewPremium;
    std::shared_ptr<ui::ImageView> image;
    std::shared_ptr<ui::Button> getButtonPremium;
    std::shared_ptr<ui::ImageView> lockViewPremium, checkMarkPremium;
    std::shared_ptr<ui::Label> cornerLabel;
    std::shared_ptr<ui::Button> nameLabel;
    std::shared_ptr<ui::View> progressView, leftProgressView, rightProgressView;
    int64_t internalId = 0;
    std::optional<int64_t> maraphonLevel;
    std::optional<launcher::KestrelPassLevelItem> maraphonItem;
    std::optional<int64_t> isLastOpened;
    bool awardWired = false;  // the page's award action is on the name button
};
