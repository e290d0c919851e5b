#pragma once
// The trade between two players, made by the inventory inside itself when the server
// starts a trade (it has no screen id of its own: it talks on the inventory's id 33, and
// the inventory hands it the trade's messages). Three grids (own offer, own inventory,
// the partner's offer), the active slots, weight and money, the money offers of both
// sides, the trade, cancel and chat buttons and the left menu bar.
//
// Moves are two taps and are never carried out locally: the screen sends the move and
// applies it when the server's answer confirms it. Each move waits with its own slots,
// item and amount for its answer; the picks are only what the player has picked now.
// UI thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/inventory/PendingRequests.h"
#include "app/screens/trade/ChatViewController.h"
#include "app/screens/trade/CustomCollectionViewCells1.h"
#include "app/screens/trade/TradeItems.h"
#include "app/screens/trade/TradePopUps.h"
#include "app/shell/GUIManager.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/ViewController.h"

class CustomScrollIndicator;

class TradeViewController : public ui::ViewController,
                            public GUIInterface,
                            public CountDelegate,
                            public TextViewDelegate,
                            public ui::CollectionViewDataSource,
                            public ui::CollectionViewDelegate,
                            public ui::OutletTarget {
public:
    static constexpr const char* kMoneyPrompt = "Введите сумму";
    // The inventory's opening text and the item catalogue.
    TradeViewController(const std::string& json, std::vector<ItemForInventoryJSON> catalogue);
    ~TradeViewController() override;
    const char* className() const override { return "TradeViewController"; }

    void receiveJSON(const std::string& json) override;
    // The views come from the interface file of the same name.
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // CountDelegate, TextViewDelegate.
    int64_t getCount() const override { return count; }
    void setCount(int64_t c) override { count = c; }
    const std::string& getText() const override { return text; }
    void setText(const std::string& t) override { text = t; }

    // ---- actions ----
    void cancelClick();
    void tradeClick();
    void openOtherInterface(int tag);
    void openTextFieldVC();
    void openChat();
    void cellsScrollViewClick(int key);
    void reloadCollectionView();
    void disableInteraction() { setInteraction(false); }
    void enableInteraction() { setInteraction(true); }
    void setInteraction(bool enabled);
    void resetOwnOffer();
    void renderActiveSlots();
    void setUpLayout();
    // The indicators of the player's list and of the partner's stand in one place: only the
    // one of the list on show shows.
    void showListIndicator();
    static void setWeightText(int64_t weight, int64_t maximum, ui::Label& label);

    // ---- grids ----
    int numberOfItems(ui::CollectionView& grid, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& grid, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& grid, ui::IndexPath) override;
    void willDisplay(ui::CollectionView& grid, ui::CollectionViewCell& cell, ui::IndexPath indexPath) override;
    void didSelectItem(ui::CollectionView& grid, ui::IndexPath indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    // Cells of the own offer: the server's slot count, kept within the grid.
    int offerCells() const;
    // The record a grid shows at a row (none for an empty slot).
    TradeItemRef recordAt(const ui::CollectionView& grid, int row) const;
    // 1 plus the largest offer key that is 0 or more, else 0.
    int nextOfferKey() const;

    // ---- state ----
    int64_t count = 1;
    std::optional<ui::IndexPath> bufSlot;
    std::string nick;
    std::vector<TradeItemRef> otherPlayerItems;
    int64_t accept = 0;
    std::optional<trade::TradeMainModel> model;
    int64_t countOfNotReadMessage = 0;
    std::shared_ptr<ChatViewController> chatVC;
    std::vector<ItemForInventoryJSON> data;
    TradeItemMap dataForTrade, dataForPlayer, dataForActivity;
    std::optional<ui::IndexPath> activeCell1, activeCell2, transportCell1, transportCell2;
    std::optional<int> activeCellForActiveSlot, transportableCellFromActiveSlot;
    std::string text;

    // ---- views ----
    std::vector<std::shared_ptr<ui::ImageView>> imageCells;   // one per active key
    std::vector<std::shared_ptr<ui::View>> menuButtons;       // tags 0..6
    std::vector<std::shared_ptr<ui::View>> cellsFromScrollView;  // view k has tag k
    std::vector<std::shared_ptr<ui::View>> horLines;
    std::shared_ptr<ui::Label> outputMoneyLabel, moneyFromLabel, weightPlayer, moneyLabel, tradeLabel, labelIndicator,
        nickLabel, textField;
    std::shared_ptr<ui::View> insideYourMoneyVIew, insideInfoVIew, infoView, sumView, yourMoneyView, tradeView,
        cancelTradeView, chatView, moneyFromView, leftBarView, viewInsideInventory, chatIndicator, insideSumView,
        viewWithNick, viewReload;
    std::shared_ptr<ui::CollectionView> collectionView1, collectionView2, collectionView3;
    std::shared_ptr<CustomScrollIndicator> indicator1, indicator2, indicator3;

private:
    // A move into the own offer from inventory slot `from`, back out of offer key `from`,
    // or out of active key `from` into inventory slot `to`, with its item and amount.
    struct MoveRequest {
        int from = 0, to = -1;
        int64_t itemId = 0, amount = 1;
    };

    void connectViews();
    bool send(const std::string& json);
    void setUnread(int64_t n);
    void unreadStep();
    void onPartnerItemAdded(const std::string& json);
    void onPartnerItemRemoved(const std::string& json);
    void onOwnItemOffered(const MoveRequest& request);
    void onOwnItemTakenBack(const std::string& json, const MoveRequest& request);
    void onActiveItemTakenOut(const std::string& json, const MoveRequest& request);
    void onTradeState(std::optional<int64_t> s);
    void onNick(const std::string& json);
    void closeTrade();
    void clearPicks();
    void reloadLater(bool offer, bool inventory);
    void openAmountPopUp(TradeType type, const TradeItemRef& item, int64_t slot);
    void setNickTexts();
    // The header as the partner's nick is shown in it: the nick never broken inside itself.
    void fitNickHeader();
    double nickHeaderSize_ = 0;  // the header's font size from the interface file
    // The money caption naming the partner, the nick in red, fitted as the header is.
    void fitMoneyCaption();
    double moneyCaptionSize_ = 0;  // the money caption's font size from the interface file

    std::shared_ptr<ui::GradientLayer> orangeGradient, greenGradient;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    inventory::PendingRequests<MoveRequest> pendingOffers_, pendingTakeBacks_, pendingTakeOuts_;
};
