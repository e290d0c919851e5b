#pragma once
// The personal inventory (screen 33): the main grid of 40 slots, the active bar of eight,
// the selected item's panel, the player's nick, level, VIP badge, character preview and
// the weight and satiety rings; use, trade, delete, close and five menu tabs.
//
// The screen never changes its item tables on its own: a use, delete or move is sent to
// the server and carried out when the server's answer confirms it. Each request waits
// with its own slots and item for its answer; the selection fields are only what the
// player has picked now. UI thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/inventory/InventoryCells.h"
#include "app/screens/inventory/InventoryItems.h"
#include "app/screens/inventory/PendingRequests.h"
#include "app/shell/GUIManager.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/ViewController.h"

class CustomScrollIndicator;
class TradeViewController;

// The cell and indicator classes that the inventory's interface files name.
void RegisterInventoryInterfaceClasses();

// What the delete pop-up asks of the inventory.
class RequestsDelegate {
public:
    virtual ~RequestsDelegate() = default;
    virtual void sendDeleteRequest() = 0;
};

class InventoryViewController : public ui::ViewController,
                                public GUIInterface,
                                public ui::CollectionViewDataSource,
                                public ui::CollectionViewDelegate,
                                public UseDelegate,
                                public RequestsDelegate,
                                public ui::OutletTarget {
public:
    // The opening text and the item catalogue as it is now.
    InventoryViewController(const std::string& json, std::vector<ItemForInventoryJSON> catalogue);
    ~InventoryViewController() override;
    const char* className() const override { return "InventoryViewController"; }

    void receiveJSON(const std::string& json) override;
    // The views come from the interface file of the same name.
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // ---- the player's actions ----
    void useAction() override;
    void tradeAction();
    void deleteAction();
    void closeInventory();
    void openOtherInterface(int tag);
    void interactionWithActiveInventory(int key);
    void sendDeleteRequest() override;

    // ---- the grid ----
    int numberOfItems(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, ui::IndexPath indexPath) override;
    void willDisplay(ui::CollectionView&, ui::CollectionViewCell& cell, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView&, ui::IndexPath) override;
    void didSelectItem(ui::CollectionView& grid, ui::IndexPath indexPath) override;
    void scrollViewDidScroll(ui::ScrollView&) override;
    ui::CollectionView* collectionView() override { return collectionView_.get(); }

    // ---- state ----
    InventoryItemMap dataForActiveInventory;  // key 0..7
    InventoryItemMap dataForMainInventory;    // slot 0..39
    std::optional<std::string> firstData;
    std::optional<int64_t> i;
    std::optional<inventory::ModelForData> model;
    std::vector<ItemForInventoryJSON> data;  // the catalogue at creation
    std::optional<int> activeCell;           // highlighted slot; destination of a pending move
    std::optional<int> activeCellForActiveSlot;
    std::optional<int> transportableCell;    // selected grid item: source of use, delete, moves
    std::optional<int> transportableCellFromActiveSlot;

    // The trade screen laid over this one while a trade runs (it stays referred to after
    // it closed itself, so that late trade messages still reach it).
    std::shared_ptr<TradeViewController> tradeVc;
    // Makes the trade screen from the opening text and lays it over this screen.
    void embedTrade();

    // ---- views ----
    std::vector<std::shared_ptr<ViewForActiveInventory>> activeInventory;  // view j has tag j
    std::vector<std::shared_ptr<ui::ImageView>> menuButtons;               // tags 0..4
    std::vector<std::shared_ptr<ui::View>> useButton, tradeButton, deleteButton;
    std::vector<std::vector<std::shared_ptr<ui::View>>> buttons;
    std::shared_ptr<ProgressViewForInventory> viewForHeavinessIndicator, viewForHungerIndicator;
    std::shared_ptr<ui::View> viewForIndicators;
    std::shared_ptr<ui::View> viewForWeight;
    std::shared_ptr<ui::ImageView> selectedItemImage;
    std::shared_ptr<ui::Label> selectedItemTitle, selectedItemDescription, selectedItemCount;
    std::shared_ptr<ui::Label> nick, level, weight;
    std::shared_ptr<ui::ImageView> VIPImage, skinImage;
    std::vector<std::shared_ptr<ui::View>> separators;
    std::shared_ptr<ui::View> exitButton;
    std::shared_ptr<CustomScrollIndicator> indicator;
    std::shared_ptr<ui::CollectionView> grid() const { return collectionView_; }

    // Refreshes (also called after confirmations).
    void refreshActivePreviews();
    void refreshCharacterPreview();
    void refreshWeight();
    void fitNick();
    // The carried weight on its line, shrunk to it; on two, broken after the slash, where
    // one line does not hold it at the least readable size (ten-digit weights).
    void fitWeight();
    // Usable slots as the grid draws them (sl kept within the grid).
    int usableSlots() const;

private:
    // A request from a grid slot (use, delete, move to `to`) or off an active key (to grid
    // slot `to`), with the id of the item it names.
    struct GridRequest {
        int slot = 0, to = -1;
        int64_t itemId = 0;
    };
    struct ActiveRequest {
        int key = 0, to = 0;
        int64_t itemId = 0;
    };

    void connectViews();
    void styleViews();
    bool send(const std::string& json);
    void dropPendingRequests();
    void closeSelf();
    void hideDetailPanel();
    void fillDetailPanel(const ItemForInventoryWithCount& item, ui::ImageRef picture);
    ui::View* gridCell(int slot) const;
    ViewForActiveInventory* activeView(int key) const;
    void requestCharacterPreview();
    void reloadGridSoon();

    void onUseConfirmed(const std::string& json, std::optional<int64_t> s);
    void onDeleteConfirmed(const std::string& json);
    void onSatiety(const std::string& json);
    void onTakeOffConfirmed(const std::string& json);
    void onGridMoveConfirmed(std::optional<int64_t> s);
    void onSimTakeOffConfirmed(std::optional<int64_t> s);
    void takeActiveItemIntoGrid(const ActiveRequest& request);

    std::shared_ptr<ui::CollectionView> collectionView_;
    std::shared_ptr<ui::View> leftPanel_, rightPanel_;
    std::vector<std::shared_ptr<ui::View>> buttonCaptions_;
    std::vector<std::shared_ptr<ui::ImageView>> indicatorIcons_;
    std::shared_ptr<ui::GradientLayer> skinGlow_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool styled_ = false;
    inventory::PendingRequests<GridRequest> pendingUses_, pendingDeletes_, pendingMoves_;
    inventory::PendingRequests<ActiveRequest> pendingTakeOffs_, pendingSimTakeOffs_;
};
