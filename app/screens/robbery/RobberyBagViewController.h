#pragma once
// The robbery loot screen on screen 5: twelve money cells in a shuffled order; the
// player picks a cell and taps the bag to move a twelfth of the stash into it, and on
// close the amount in the bag is reported to the server (which judges it). Further
// messages for the screen are ignored. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/GUIManager.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

// An amount panel: a gradient strip, a caption and the amount.
class RobberyBigLabel : public ui::View {
public:
    RobberyBigLabel();
    const char* className() const override { return "RobberyBigLabel"; }
    void layoutSubviews() override;
    std::shared_ptr<ui::ImageView> gradientView;
    std::shared_ptr<ui::Label> upperLabel, downLabel;
    // Where the amount sits, fixed when the panel is made (see layoutSubviews).
    bool compactHeight = false, regularWidth = false;
};

class RobberyCustomCollectionCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "RobberyCustomCollectionCell";
    RobberyCustomCollectionCell();
    const char* className() const override { return "RobberyCustomCollectionCell"; }
    void layoutSubviews() override;
    void prepareForReuse() override { moneyView->setImage(nullptr); }
    std::shared_ptr<ui::ImageView> gradientView, moneyView;
};

class RobberyBagViewController : public ui::ViewController,
                                 public GUIInterface,
                                 public ui::CollectionViewDataSource,
                                 public ui::CollectionViewDelegate {
public:
    // The opening message.
    struct RobberyDialogJSON {
        int64_t m = 0;
        static std::optional<RobberyDialogJSON> decode(const std::string& json);
    };
    // The report on close.
    struct OutcomingJSON {
        int64_t t = 0, s = 0;
        std::string encode() const;
    };
    struct CellModel {
        std::string name;
        bool isFill = true;
    };
    // What one move carries, a little less than a twelfth of 50000.
    static constexpr double kShare = 4166.666666;
    static constexpr int64_t kFullBag = 50000;
    // A stash the server sends is kept within this.
    static constexpr int64_t kMaxStash = 1000000000;

    explicit RobberyBagViewController(const std::string& json);
    ~RobberyBagViewController() override { *alive_ = false; }
    const char* className() const override { return "RobberyBagViewController"; }
    void receiveJSON(const std::string&) override {}
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    int numberOfItems(ui::CollectionView& grid, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& grid, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& grid, ui::IndexPath) override;
    void didSelectItem(ui::CollectionView& grid, ui::IndexPath indexPath) override;

    void replaceMoney();
    void closeRobberyView();
    // Refreshes both amount texts on the main queue, after the current event.
    void updateAmountLabels();
    // The twelve cells before shuffling.
    static std::vector<CellModel> UnshuffledCells();

    int64_t inCell = 0, inBag = 0;
    std::optional<ui::IndexPath> selectedCell;
    std::optional<RobberyDialogJSON> data;
    std::vector<CellModel> money;

    std::shared_ptr<ui::ImageView> mainView, helpView, bagView;
    std::shared_ptr<ui::Label> helpLabel;
    std::shared_ptr<ui::Button> closeButton;
    std::shared_ptr<RobberyBigLabel> inBagView, inCellView;
    std::shared_ptr<ui::CollectionView> bottomCollectionView;

private:
    void setBorder(const std::optional<ui::IndexPath>& at, bool chosen);
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
