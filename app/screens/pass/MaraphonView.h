#pragma once
// The reward pass's marathon section: a strip of daily levels (MaraphonCell: the prize
// picture, its name and a numbered badge on a bar running through all columns) under a
// banner, with the countdown to the next level's opening and a panel of today's tasks and
// the days left (MaraphonLabel). The store fills it from the marathon message and takes
// the award of an opened level. Made in code only. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/launcher/WebConfigFiles.h"
#include "app/screens/pass/KestrelPassPrizeRender.h"
#include "app/screens/pass/MaraphonCell.h"
#include "app/screens/pass/MaraphonLabel.h"
#include "app/screens/pass/PassMessages.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class MaraphoneCellSendJSONDelegate {
public:
    virtual ~MaraphoneCellSendJSONDelegate() = default;
    virtual void marathonGetAward(const launcher::KestrelPassLevelItem& level) = 0;
};

class MaraphonView : public ui::View,
                     public ui::CollectionViewDataSource,
                     public ui::CollectionViewDelegate,
                     public MaraphonCellDelegate {
public:
    enum class State { Done = 0, Lock = 1, Getted = 2 };
    struct LevelItem {
        bool level = false;  // the column's award can be taken now
        State state = State::Lock;
    };
    // Columns while the levels are not known.
    static constexpr int kColumnsWithoutLevels = 7;

    MaraphonView();
    const char* className() const override { return "MaraphonView"; }
    void layoutSubviews() override;
    // Fills the texts from the message; nothing while the levels are not known.
    void update(const MaraphonJSONIncoming& message);
    // The ready column's name button: the award of the level at `index`.
    void getAward();
    // A cell's own report: the prize is only logged; its award goes to the store's pop-up.
    void getPrize(const launcher::KestrelPassLevelItem& level) override;
    void showAward(const launcher::KestrelPassLevelItem& level) override;
    int numberOfItems(ui::CollectionView&, int) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& cv, ui::IndexPath) override;
    std::optional<ui::EdgeInsets> insetForSection(ui::CollectionView&, int) override
    {
        return ui::EdgeInsets{0, 30, 0, 20};
    }
    std::optional<double> minimumLineSpacing(ui::CollectionView&, int) override { return 0; }

    std::weak_ptr<MaraphoneCellSendJSONDelegate> popUpDelegate;
    KestrelPassPrizeRender render;
    std::shared_ptr<ui::CollectionView> maraphonCollectionView;
    std::shared_ptr<ui::Label> maraphonLabel;
    std::shared_ptr<ui::View> leftViewForMaraphon, rightViewForMaraphon;
    std::shared_ptr<ui::Label> toOpenNextLevelLabel, toOpenNextLevelTimeLabel;
    std::shared_ptr<ui::ImageView> clockView;
    std::shared_ptr<MaraphonLabel> marLabel;
    std::optional<std::vector<launcher::KestrelPassLevelItem>> maraphonLevelsArray;
    int64_t level = 0;
    std::optional<MaraphonJSONIncoming> json;
    int64_t state = 0;
    std::optional<int64_t> isLastOpened;
    std::vector<LevelItem> cellArray;
    int64_t index = 0;
    bool isScrollingRight = false;

private:
    bool regular_ = false;
};
