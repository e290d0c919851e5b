#pragma once
// The donation store on screen DONATE (22): the game server opens it with the player's
// balances and its marks on the catalogue and keeps feeding it; the store shows the
// catalogue ("donate-items.json") as pages of cards in one horizontal collection whose
// page is named by the title's text, opens the VIP and set pages, sells packs of the
// premium currency through the payment provider or the web payment page, exchanges
// premium currency for game money, and follows the server's purchase results, balances,
// offer times and remaining counts. UI thread only.
//
// Where the rest lives: the two category rows and their arrows in DonateCategories.cpp,
// the pages and list operations in DonatePages.cpp, the purchase
// hand-off in DonateHandOff.cpp, the server's messages in DonateMessages.cpp, the answers
// to the store's views in DonateAnswers.cpp.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/launcher/WebConfigFiles.h"
#include "app/screens/donate/CarPaintView.h"
#include "app/screens/donate/CardCollectionCell.h"
#include "app/screens/donate/InAppManager.h"
#include "app/screens/donate/MoneyLabel.h"
#include "app/screens/donate/PackagePages.h"
#include "app/screens/donate/PaymentPopUps.h"
#include "app/screens/donate/PopUpBuyRubles.h"
#include "app/screens/donate/ServicesView.h"
#include "app/screens/pass/KestrelPassViews.h"
#include "app/screens/donate/ShopCards.h"
#include "app/screens/donate/StoreSettings.h"
#include "app/shell/GUIManager.h"
#include "app/shell/ui/CustomScrollIndicator.h"
#include "app/shell/ui/RequestGate.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ViewController.h"

class MainDonateViewController : public ui::ViewController,
                                 public GUIInterface,
                                 public ui::CollectionViewDataSource,
                                 public ui::CollectionViewDelegate,
                                 public ui::TextFieldDelegate,
                                 public CardButtonDelegate,
                                 public ChooseWayPayDelegate,
                                 public EmailDelegate,
                                 public TransactionFinished,
                                 public PresentCardDelegate,
                                 public VipCardDelegate,
                                 public ConfirmationDelegate,
                                 public PopUpFailOrSuccesBuyDelegate,
                                 public PackagePageDelegate,
                                 public PopUpBuyGameRublesDelegate,
                                 public KestrelPassDelegate,
                                 public CellSendJSONDelegate,
                                 public TaskCellSendJSONDelegate,
                                 public MaraphoneCellSendJSONDelegate,
                                 public ActivatePremiumViewDelegate,
                                 public CarPaintDelegate,
                                 public ServicesViewDelegate {
public:
    using Items = std::vector<launcher::Donate_Items>;

    // The opening message; every key is required.
    struct MainDonateIncomingJSON {
        int64_t r = 0, d = 0, sv = 0;
        std::string em;
        int64_t ds = 0, p = 0;
        std::vector<int64_t> s, i;
        std::string nm;
        static std::optional<MainDonateIncomingJSON> decode(const std::string& json);
    };

    // Lists longer than this, and a catalogue longer than kMaxCatalogue, are cut (one log line).
    static constexpr std::size_t kMaxCatalogue = 5000;
    // The page titles that name the pages of the card collection.
    static constexpr const char* kStockPage = "АКЦИИ И СПЕЦПРЕДЛОЖЕНИЯ";
    static constexpr const char* kPacksPage = "РУБЛЕВЫЕ ПАКЕТЫ";
    static constexpr const char* kMoneyPage = "ДЕНЕЖНЫЕ ПАКЕТЫ";

    // `catalogue`: the web client's "donate-items.json" entries as the view loads;
    // `passCatalogue`: its reward-pass catalogue ("kestrel-pass.json"), none before it loaded.
    using PassCatalogue = std::function<std::optional<launcher::KestrelPassItems>()>;
    // `colours`: the web client's paint colours ("car-colors.json") the car page offers.
    using ColourList = std::function<std::vector<launcher::CarColor>()>;
    MainDonateViewController(const std::string& json, std::function<Items()> catalogue, StoreSettings settings,
                             PassCatalogue passCatalogue = {}, ColourList colours = {});
    ~MainDonateViewController() override;
    const char* className() const override { return "MainDonateViewController"; }
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    // The game's touch controls stay hidden while the store is on screen.
    void viewDidAppear(bool animated) override;
    void receiveJSON(const std::string& json) override;

    // ---- opening and catalogue (MainDonateViewController.cpp) ----
    void updateSizeClass();
    static void applyServerMarks(Items& catalogue, const std::vector<int64_t>& stockTriples,
                                 const std::vector<int64_t>& labelPairs);
    void clearPageArrays();
    void distributeCatalogue();
    void buildVipPlans();
    void sortVehicleClasses();
    void showBalances(int64_t premiumCurrency, int64_t gameMoney);
    void chooseUpCategory(int64_t tag) override;
    void restoreTitleAndCards();
    // The VIP and set pages take the title and the card collection's place.
    void hideTitleAndCards();
    void showBackButton(std::function<void()> action);
    void removeBackButton() override;

    // ---- the category rows (DonateCategories.cpp) ----
    // The upper row by tag: 0 goods, 1 services, 2 the reward pass, 3 cases (handed to the
    // game: the store closes), 4 the pass's premium offer; other tags do nothing.
    void selectCategory(int64_t tag) override;
    // The arrows add their step and wrap: the upper row over 0-3, the lower over 0-5.
    void turnTopPage(int64_t step);
    void turnBottomPage(int64_t step);
    void hideBottomCategoryBar();
    void showBottomCategoryBar();
    void showServices();
    void showKestrelPassPage();
    // Leaves the store: tells the game, then closes (once, however often it is tapped).
    void exitDonateButtonTapped();

    // ---- the reward pass's channel (DonatePass.cpp) ----
    // A message with t -1, by its section `la`.
    void receivePassMessage(const std::string& json);
    std::vector<launcher::TaskItem> makeTaskItems(const std::vector<int64_t>& pi) const;
    void layoutKestrelPassView();
    void showActivatePremiumView();
    void showTaskPopUp(const launcher::TaskItem& task, const std::string& title, int64_t points) override;
    // A finished task's points claimed: the claim to the game, then the award pop-up.
    void takeTaskAward(int64_t index, int64_t kind, const launcher::TaskItem& task) override;
    void layoutTaskPopUp();
    void changeTaskButtonTapped();
    void comfirmChangeTaskButton();
    void cancelChangeTaskButton();
    void confirmTaskChange();
    void refreshRating();
    // The offer page fills the confirmation; it asks about the offer now, not a task change.
    ConfirmationBuyingView& premiumConfirmation() override;
    // The purchase result of a player who lacks the currency.
    void showInsufficientFunds();
    // The level strip's next-level button: the level confirmation; confirmBuyingLevel
    // sends the purchase, cancelBuyLevel nothing.
    void showBuyLevelConfirmation(int64_t price) override;
    // The pass page, the level strip, the balances' buttons, the tabs, the page arrows and
    // the exit button take touches or not, together.
    void setControlsEnabled(bool enabled);
    void confirmBuyingLevel();
    void cancelBuyLevel();
    // A level prize claimed on the strip: the award pop-up and the claim to the game.
    void showPassLevelAward(const launcher::KestrelPassLevelItem& level) override;
    // A marathon level's award: the award pop-up only (the level's taking is the game's).
    void marathonGetAward(const launcher::KestrelPassLevelItem& level) override;
    void hideAwardPopUp();
    void showAwardPopUp(const std::string& name, int64_t id, int64_t typeId, int64_t awardId);
    void fillAwardPopUp(const std::string& name, int64_t id, int64_t typeId, int64_t awardId);
    void showTakeAwardPopUp();
    void sendGetReward(int64_t la, int64_t id, int64_t p);

    // ---- pages (DonatePages.cpp) ----
    // The text that names the page: the title's plain text.
    std::string pageTitle() const;
    int pageItemCount();
    std::shared_ptr<ui::CollectionViewCell> pageCell(ui::CollectionView& cv, ui::IndexPath indexPath);
    ui::Size cardSize(ui::CollectionView& cv) const;
    // The packs of the premium-currency page: the manager's products, plain or ".X2" by isX2.
    std::vector<foundation::StoreProduct> shownProducts() const;
    // The premium-currency page come up with no pack to show: the store's failure pop-up
    // says why when the payment provider could not be reached (or there is none), and the
    // packs are asked for again; while they are still on their way, their answer decides.
    void packsPageShown();
    // The manager's products answered or failed: the page on show follows.
    void productsAnswered();
    void showPacksUnavailable();
    // The failure pop-up's two lines then: why, and what it means.
    static constexpr const char* kPacksUnavailable = "Платёжная система недоступна";
    static constexpr const char* kPacksUnavailableMeaning = "Пакеты KC сейчас не купить";
    static void removeStockOffer(int64_t id, Items& stock, Items& catalogue);
    static void decrementCountLeft(int64_t id, Items& list);
    static void removeSoldOut(Items& list, int64_t id);
    static void applyLimits(Items& list, const std::vector<int64_t>& pairs);
    static void removeHiddenItems(Items& list);
    // Pairs (internalId, time): an item's timeLeft; an item at 0 leaves the offers.
    void applyOfferTimes(const std::vector<int64_t>& pairs);

    int numberOfItems(ui::CollectionView& cv, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& cv, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& cv, ui::IndexPath indexPath) override;
    std::optional<double> minimumLineSpacing(ui::CollectionView&, int) override { return cardGap_; }
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    // ---- the purchase hand-off (DonateHandOff.cpp) ----
    void payForProduct(int64_t tag) override;
    void confirmEmail(int64_t tag) override;
    static std::vector<foundation::StoreProduct> productsMatching(const std::vector<foundation::StoreProduct>& products,
                                                                  const std::string& identifier);
    // The web payment page's address, every value percent-encoded; none before the opening message.
    std::optional<std::string> webPaymentURL(const foundation::StoreProduct& product, const std::string& email) const;
    void transactionFinished() override;
    void showLoadingProgress();
    void showEmailPopUp();
    ChooseWayPayPopUp& chooseWayPopUp() override { return *chooseWayPopUpView; }
    void showChooseWayPopUp() override;
    void showBuyRublesPopUp();
    void showBuyResultPopUp();
    void showConfirmView() override;
    // Presents the web payment page for the address.
    void openWebPayment(const std::string& address);

    // ---- the car page (DonateCarPage.cpp) ----
    // Shows the car page for a car in place of the cards; `type` is the page it came from.
    void showCarPaint(const launcher::Donate_Items& car, int64_t type);
    void closeCarPaint(int64_t type) override;
    void showCarConfirmation(const launcher::Donate_Items& item, int64_t colorPrice, int64_t colorId) override;

    // ---- the server's messages (DonateMessages.cpp) ----
    void receiveStoreMessage(int64_t t, const std::string& json);

    // ---- answers to the store's views (DonateAnswers.cpp) ----
    void openCard(const std::optional<launcher::Donate_Items>& item, int64_t fromStock,
                  const std::optional<foundation::StoreProduct>& product) override;
    // A service from the services page: its purchase confirmation.
    void openCard(const launcher::Donate_Items& service) override;
    void showVipPlans(int64_t internalId) override;
    void openPresent() override;
    void confirmPurchase(const launcher::Donate_Items& item, int64_t tag, int64_t layout) override;
    void confirmPackage(const launcher::Donate_Items& package) override;
    void closeBuyResultPopUp() override;
    void closeVipView() override;
    void closeKitView() override;
    void buyGameRubles(int64_t tag, int64_t count) override;
    void textFieldDidEndEditing(ui::TextField& field) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    void showKitView();
    void showVipView();
    // The senders: the record as JSON on DONATE.
    void sendDonateCommand(int64_t t);
    void sendBuying(int64_t t, int64_t m, int64_t p, int64_t s);
    void sendBuyCar(int64_t m, int64_t p, int64_t l);
    void sendChangeRubles(int64_t t, int64_t v);
    void sendRefreshRating(int64_t t, int64_t ty, int64_t id, int64_t la);
    void sendBuyingKestrelPass(int64_t la, int64_t id);
    void sendKestrelPassRequest(int64_t t, int64_t ty, int64_t la, int64_t id);
    void sendCurrentPassPage(int64_t la) override;

    // ---- state ----
    int64_t rubles = 0, donateRubles = 0, numOfSever = 0;
    std::string email;
    int64_t isX2 = 0, presentTime = 0;
    std::vector<int64_t> idStockArray, idWithUpperLabelArray;
    std::optional<MainDonateIncomingJSON> data;

    std::shared_ptr<ui::View> backdropView;
    std::shared_ptr<ui::Button> exitButton;
    std::shared_ptr<MoneyLabel> bitcoinLabel, rubleLabel;
    std::shared_ptr<ui::Button> addBitconsButton, areaForAddBitcoinButton, addRublesButton, areaForAddRublesButton;
    std::shared_ptr<ui::Button> goodsButton, servicesButton, passButton, casesButton, activatePremiumButton;
    std::shared_ptr<ui::Button> nextTopPageButton, previousTopPageButton;
    std::shared_ptr<ui::Button> stockButton, transportButton, skinsButton, kitsButton, vipButton, accsButton;
    std::shared_ptr<ui::Button> nextBottomPageButton, previousBottomPageButton;
    std::shared_ptr<ui::Label> mainTitleLabel;
    std::shared_ptr<CustomHorizontalScrollIndicator> indicator;
    std::shared_ptr<ui::CollectionView> cardCollectionView;
    std::shared_ptr<PopUpFailOrSuccesBuy> popUpFailOrSuccesBuy;
    std::shared_ptr<ui::View> dimBackgroundView;
    std::shared_ptr<ui::Button> backButton;
    std::shared_ptr<ConfirmationBuyingView> confirmView, confirmViewBuyLevel;
    std::shared_ptr<KitView> kitView;
    std::shared_ptr<VipView> vipView;
    std::shared_ptr<ServicesView> servicesView;
    std::shared_ptr<CarPaintView> carPaintView;
    std::shared_ptr<MainKestrelPassView> mainKestrelPassView;
    std::shared_ptr<ActivatePremiumView> activatePremiumView;
    std::shared_ptr<PopUpTasks> popUpTaskView;
    std::shared_ptr<PopUpTakeAward> popUpTakeAward;
    std::shared_ptr<ui::View> dimView;
    KestrelPassPrizeRender render;
    std::shared_ptr<PopUpBuyRubles> popUpBuyGameRubles;
    std::shared_ptr<ChooseWayPayPopUp> chooseWayPopUpView;
    std::shared_ptr<EmailPopUp> emailPopUp;
    std::shared_ptr<ui::ActivityIndicatorView> loadingProgressView;

    Items classesArray, skinsArray, kitsArray, vipsArray, servicesArray, moneyKitsArray, accsArray;
    Items silverVipArray, goldVipArray, platinumVipArray;
    Items ecoArray, mediumArray, premiumArray, motoArray, uniqArray, heavyArray, yachArray;
    Items stockArray;
    std::vector<int64_t> limitsArray;
    Items donate;
    std::vector<launcher::CarColor> colorsArray;
    std::optional<launcher::KestrelPassItems> kestrelPassItems;
    Items currentDonateItemsArray;
    int64_t currentPageTop = 0, currentPageBottom = 0;
    std::string currentCarTitle;
    int size = 0;

    // The user default with the last e-mail address confirmed for a web payment.
    static constexpr const char* kUserMailForPurchases = "userMailForPurchases";

private:
    // Between the cards; 50 unless the screen is too narrow for four (viewDidLayoutSubviews).
    double cardGap_ = 50;
    std::shared_ptr<MainDonateViewController> self();
    void layoutHeaderAndRows();
    void styleCategoryButtons(int64_t activeTag);
    // The upper row's look: the button with the tag active, the others not (-1: none).
    void styleUpperButtons(int64_t activeTag);
    // Takes a pop-up or page out of the view (nothing when it is not in it).
    static void take(const std::shared_ptr<ui::View>& v);
    // Centres the view in the screen at the share of its width and height.
    void placeCentred(const std::shared_ptr<ui::View>& v, double widthShare, double heightShare);
    void showDimming();
    // Puts a package page into the view, under the dimming of an open pop-up.
    void placePage(const std::shared_ptr<ui::View>& page);
    void reloadCards();

    std::function<Items()> catalogueSource_;
    PassCatalogue passCatalogueSource_;
    ColourList colourSource_;
    // The pass's requests awaiting the server's answer in their section.
    RequestGate passGate_;
    // The confirmation on screen asks about a task change (not a purchase).
    bool awaitingTaskChange_ = false;
    StoreSettings settings_;
    std::function<void()> backAction_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
