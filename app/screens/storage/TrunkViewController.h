#pragma once
// The storage screen on screen 34: the vehicle trunk, the home wardrobe or the family
// warehouse (told apart by the opening's tb, which only changes the title). Two grids,
// the storage's and the player's, the player's active slots and a side menu whose
// buttons send their choice and close the screen.
//
// Moves are two taps (a stack asks for the amount in PopUpViewControllerForTrunk) and
// are never carried out locally: the screen sends the move and applies it when the
// server confirms it. Each move waits with its own rows, item and amount for its answer;
// the picks are only what the player has picked now. UI thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/inventory/PendingRequests.h"
#include "app/screens/storage/TrunkItems.h"
#include "app/screens/trade/CustomCollectionViewCells1.h"
#include "app/screens/trade/TradePopUps.h"
#include "app/shell/GUIManager.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/ViewController.h"

class CustomScrollIndicator;

class TrunkViewController : public ui::ViewController,
                            public GUIInterface,
                            public CountDelegate,
                            public ui::CollectionViewDataSource,
                            public ui::CollectionViewDelegate,
                            public ui::OutletTarget {
public:
    // The opening text and the item catalogue.
    TrunkViewController(const std::string& json, std::vector<ItemForInventoryJSON> catalogue);
    ~TrunkViewController() override;
    const char* className() const override { return "TrunkViewController"; }

    void receiveJSON(const std::string& json) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    int64_t getCount() const override { return count; }
    void setCount(int64_t c) override { count = c; }

    // Posts an encoded record on this screen's id; false when nothing went out.
    bool sendData(const std::string& json);

    // ---- side menu: each sends its choice and closes the screen ----
    void menuClick() { sideMenu(3); }
    void statisticClick() { sideMenu(4); }
    void donateClick() { sideMenu(5); }
    void radialClick() { sideMenu(6); }
    void kestrelPassClick() { sideMenu(7); }
    void exitClick() { sideMenu(8); }

    void cellsScrollViewClick(int key);
    void renderActiveSlots();
    static void setWeightText(int64_t weight, int64_t maximum, ui::Label& label);

    // ---- grids ----
    int numberOfItems(ui::CollectionView& grid, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& grid, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& grid, ui::IndexPath) override;
    void willDisplay(ui::CollectionView& grid, ui::CollectionViewCell& cell, ui::IndexPath indexPath) override;
    void didSelectItem(ui::CollectionView& grid, ui::IndexPath indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    TrunkItemRef recordAt(const ui::CollectionView& grid, int row) const;

    // ---- state ----
    int64_t count = 1;
    std::optional<storage::TrunkModel> model;
    std::vector<ItemForInventoryJSON> data;
    TrunkItemMap dataForPlayer, dataForTrunk, dataForActivity;
    std::optional<ui::IndexPath> activeCell1, activeCell2, transportCell1, transportCell2;
    std::optional<int> activeCellForActiveSlot, transportableCellFromActiveSlot;
    double cornerRadius = 4;

    // ---- views ----
    std::shared_ptr<ui::CollectionView> collectionView1, collectionView2;
    std::vector<std::shared_ptr<ui::View>> cellsFromScrollView;  // view k has tag k
    std::vector<std::shared_ptr<ui::ImageView>> imageCells;      // one per active key
    std::shared_ptr<ui::Label> titleLabel, weughtLabel, weightPlayer, weightTrunk;
    std::shared_ptr<ui::ImageView> menuImageView, statisticImageView, donateImageView, redialMenuImageView,
        dailytasksImageView, exitimageView;
    std::shared_ptr<ui::View> leftBarView, viewWithNick, viewReload, viewInsideInventory;
    std::vector<std::shared_ptr<ui::View>> horLines;
    std::shared_ptr<CustomScrollIndicator> indicator1, indicator2;

private:
    // A move from row (or active key) `from` to row `to`, with its item and amount.
    struct MoveRequest {
        int from = 0, to = 0;
        int64_t itemId = 0, amount = 1;
    };

    void connectViews();
    void sideMenu(int64_t t);
    void onGridMove(const std::string& json, bool intoStorage, const std::optional<MoveRequest>& request);
    void onActiveMove(const std::string& json, bool withLimits, const std::optional<MoveRequest>& request);
    inventory::PendingRequests<MoveRequest>& pendingFor(int64_t t);
    void moveIntoStorage(const TrunkItemRef& source, int sourceRow, int destinationRow);
    void moveOutOfStorage(const TrunkItemRef& source, int sourceRow, int destinationRow);
    void sendMove(bool intoStorage, const TrunkItemRef& source, int sourceRow, int destinationRow);
    void reloadLater();
    void setUpLayout();

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // By answer: 0 into the storage, 1 out of it, 2 off an active slot, 9 the SIM card.
    inventory::PendingRequests<MoveRequest> pendingIn_, pendingOut_, pendingActive_, pendingSim_;
};
