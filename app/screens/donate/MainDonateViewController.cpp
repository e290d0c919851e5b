// The donation store's opening, layout and catalogue (see MainDonateViewController.h).
//  1. the opening message and creation
//  2. view set-up and layout
//  3. the catalogue: hidden items, server marks, page lists
//  4. balances and the lower category row

#include "app/screens/donate/MainDonateViewController.h"

#include <algorithm>

#include "app/screens/donate/DonateLook.h"
#include "platform/ui/OneSize.h"
#include "app/screens/inventory/RecordDecode.h"
#include "app/shell/GUIHelper.h"
#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/Text.h"
#include "src/core/DebugLog.h"

using launcher::Donate_Items;
using ui::Color;

namespace {

// Tag that opens this screen's log lines; it is also handed to the record decoder as the area
// name.
constexpr const char* kDonateArea = "[Donate]";

// A pass request and the pass message answering it share their section.
std::string PassAnswerKey(const std::string& json)
{
    // The key is built from the field's number alone: {"la":5} gives "la5:". The closing colon
    // keeps "la1:" from being the beginning of "la12:". Text that does not parse, or a field the
    // decoder rejects, gives the empty string instead of an exception.
    const auto o = codable::Object::tryParse(json);
    if (!o)
        return "";
    int64_t la = -1;
    try {
        o->get("la", la);
    } catch (const codable::DecodingError&) {
        return "";
    }
    return "la" + std::to_string(la) + ":";
}

// The lower row's captions and the page titles of its tags 0 to 7.
constexpr const char* kUpperCaptions[] = {"ТОВАРЫ", "УСЛУГИ", "KESTREL PASS", "КЕЙСЫ"};
// Indexed by tag. The order must match the button array in viewDidLoad, the one in
// layoutHeaderAndRows and kLowerWidths, or a caption lands on another page's button.
constexpr const char* kLowerCaptions[] = {"АКЦИИ", "ТРАНСПОРТ", "СКИНЫ", "НАБОРЫ", "VIP", "АКСЕССУАРЫ"};
// Two entries longer than the captions: tags 6 and 7 have no button in the lower row and are
// reached through the plus areas beside the balances.
constexpr const char* kLowerTitles[] = {MainDonateViewController::kStockPage, "ТРАНСПОРТ", "СКИНЫ", "НАБОРЫ", "VIP",
                                        "АКСЕССУАРЫ", MainDonateViewController::kMoneyPage,
                                        MainDonateViewController::kPacksPage};
// Used both to measure the upper titles and as the size handed to ShowTitlesAtOneSize, so the tab
// widths are worked out for the size the titles start from.
constexpr double kTabTitleSize = 11;
// Shares of the screen's width, one for each lower tag. They add up to 0.77375, so on an 800-point
// screen the row is 619 points long; the rest is left for the arrows and margins.
constexpr double kLowerWidths[] = {0.1171875, 0.1771875, 0.1071875, 0.12, 0.075, 0.1771875};

// The badge hangs from the top edge of the screen, so only its two bottom corners are rounded. The
// amount is filled in later by showBalances, and its text shrinks to fit.
std::shared_ptr<MoneyLabel> BalanceLabel(const char* currency)
{
    auto l = ui::make<MoneyLabel>();
    l->moneyView->setText(currency);
    l->moneyLabel->setAdjustsFontSizeToFitWidth(true);
    l->setClipsToBounds(true);
    l->layer().setCornerRadius(12.5);
    l->layer().setMaskedCorners(ui::kCornerMinXMaxY | ui::kCornerMaxXMaxY);
    return l;
}

// A row's category button: bold title, the row's corner rounded where its look says.
std::shared_ptr<ui::Button> CategoryButton(const char* title, int tag, unsigned rounded)
{
    auto b = ui::make<ui::Button>();
    b->setTitle(title);
    b->titleLabel().setFont(donate::Bold(11));
    b->titleLabel().setAdjustsFontSizeToFitWidth(true);
    b->setTag(tag);
    // A mask of 0 leaves the button square and unclipped; only the end buttons of a row pass a
    // corner.
    if (rounded) {
        b->setClipsToBounds(true);
        b->layer().setCornerRadius(12.5);
        b->layer().setMaskedCorners(rounded);
    }
    return b;
}

// A page arrow; its tag is the step it adds.
std::shared_ptr<ui::Button> PageArrow(int step)
{
    auto b = ui::make<ui::Button>();
    b->setImage(ui::Image::named(step > 0 ? "donateNext" : "donatePreviuos"));
    b->imageView().setContentMode(ui::ContentMode::ScaleAspectFit);
    b->setContentEdgeInsets({8, 10, 8, 10});
    b->setBackgroundColor(Color::clear());
    b->setTag(step);
    return b;
}

std::shared_ptr<ui::Button> PlusButton()
{
    auto b = ui::make<ui::Button>();
    b->setImage(ui::Image::named("addBitcoinView"));
    b->setUserInteractionEnabled(false);  // its larger tap area takes the touch
    return b;
}

}  // namespace

// ---- 1. The opening message and creation --------------------------------------------------------

std::optional<MainDonateViewController::MainDonateIncomingJSON> MainDonateViewController::MainDonateIncomingJSON::decode(
    const std::string& json)
{
    // The two size limits are checked after the fields are read, and a breach is thrown as a
    // DecodingError so that an oversized message is refused like a malformed one. The limits also
    // bound the work in applyServerMarks, which walks both lists for each catalogue entry.
    return inventory::DecodeRecord<MainDonateIncomingJSON>(
        json, kDonateArea, "MainDonateIncomingJSON", [](const codable::Object& o, MainDonateIncomingJSON& r) {
            o.get("r", r.r);
            o.get("d", r.d);
            o.get("sv", r.sv);
            o.get("em", r.em);
            o.get("ds", r.ds);
            o.get("p", r.p);
            o.get("s", r.s);
            o.get("i", r.i);
            o.get("nm", r.nm);
            if (r.s.size() > kMaxStoreMessageList || r.i.size() > kMaxStoreMessageList)
                throw codable::DecodingError("more marks than any store holds");
        });
}

// The catalogue sources are only stored here and first called in viewDidLoad. Delegates are not
// set here either: self() relies on shared_from_this, which has no owner to share while the
// constructor runs. Button actions that capture the bare pointer are fine to add here, as they
// need no shared owner.
MainDonateViewController::MainDonateViewController(const std::string& json, std::function<Items()> catalogue,
                                                   StoreSettings settings, PassCatalogue passCatalogue,
                                                   ColourList colours)
    : catalogueSource_(std::move(catalogue)),
      passCatalogueSource_(std::move(passCatalogue)),
      colourSource_(std::move(colours)),
      passGate_(PassAnswerKey),
      settings_(std::move(settings))
{
    guiId = GUIManager::GUIID::DONATE;
    dismissTouches = true;
    // A message that does not decode opens an empty store (logged by the decoder): nothing
    // that needs the account (the web payment) is offered then.
    data = MainDonateIncomingJSON::decode(json);
    // When decoding failed, the balances, marks and account fields keep their members' initial
    // values.
    if (data) {
        rubles = data->r;
        donateRubles = data->d;
        numOfSever = data->sv;
        email = data->em;
        isX2 = data->ds;
        presentTime = data->p;
        idStockArray = data->s;
        idWithUpperLabelArray = data->i;
    }
    popUpFailOrSuccesBuy = ui::make<PopUpFailOrSuccesBuy>();
    dimBackgroundView = ui::make<ui::View>();
    dimBackgroundView->setBackgroundColor(Color::black().withAlpha(0.5));
    backButton = ui::make<ui::Button>();
    backButton->setImage(ui::Image::named("backButtonView"));
    // One back button serves several pages: the action is looked up at the moment of the tap, so
    // showBackButton can swap it without adding a second handler.
    backButton->addAction(ui::kTouchUpInside, [this](ui::Control&) {
        if (backAction_)
            backAction_();
    });
    confirmView = ui::make<ConfirmationBuyingView>();
    confirmView->layer().setZPosition(2);
    confirmViewBuyLevel = ui::make<ConfirmationBuyingView>();
    confirmViewBuyLevel->layer().setZPosition(2);
    confirmViewBuyLevel->confirmButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { confirmBuyingLevel(); });
    confirmViewBuyLevel->cancelButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { cancelBuyLevel(); });
    kitView = ui::make<KitView>();
    vipView = ui::make<VipView>();
    servicesView = ui::make<ServicesView>();
    carPaintView = ui::make<CarPaintView>();
    mainKestrelPassView = ui::make<MainKestrelPassView>();
    activatePremiumView = ui::make<ActivatePremiumView>();
    popUpTaskView = ui::make<PopUpTasks>();
    popUpTakeAward = ui::make<PopUpTakeAward>();
    // One step above the two confirmation views, which stand at 2, so the award covers them when
    // they overlap.
    popUpTakeAward->layer().setZPosition(3);
    // Taking the award and closing the pop-up run the same handler, so both buttons only hide it.
    for (ui::Button* b : {popUpTakeAward->closeButton.get(), popUpTakeAward->takeButton.get()})
        b->addAction(ui::kTouchUpInside, [this](ui::Control&) { hideAwardPopUp(); });
    dimView = ui::make<ui::View>();
    dimView->setBackgroundColor(Color::black().withAlpha(0.67));
    // Both task pop-ups change their task through the store's confirmation.
    for (PopUpTasks* popUp : {popUpTaskView.get(), mainKestrelPassView->tasksView->popUpTaskView.get()})
        popUp->changeButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { changeTaskButtonTapped(); });
    // Undoes the whole presentation: the screen's alpha returns to 1, and both the pop-up and its
    // dimming leave the view. Leaving dimView behind would keep the store darkened.
    popUpTaskView->closeButton->addAction(ui::kTouchUpInside, [this](ui::Control&) {
        view().setAlpha(1);
        take(popUpTaskView);
        take(dimView);
    });
    // The confirmation's own buttons are wired to the task change started by
    // changeTaskButtonTapped.
    confirmView->cancelButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { cancelChangeTaskButton(); });
    confirmView->confirmButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { comfirmChangeTaskButton(); });
    popUpBuyGameRubles = ui::make<PopUpBuyRubles>();
    chooseWayPopUpView = ui::make<ChooseWayPayPopUp>();
    emailPopUp = ui::make<EmailPopUp>(settings_.emailPlaceholder);
    loadingProgressView = ui::make<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Large);
}

MainDonateViewController::~MainDonateViewController()
{
    *alive_ = false;
    // Matches the owner given to addObserver in viewDidLoad; the pointer must be the same one in
    // both places, or the observer would stay registered after the store is gone.
    ui::NotificationCenter::defaultCenter().removeObservers(this);
}

std::shared_ptr<MainDonateViewController> MainDonateViewController::self()
{
    // Requires that a shared_ptr already owns the controller; shared_from_this throws
    // std::bad_weak_ptr otherwise. The static cast is needed because the base class hands out a
    // pointer to ViewController.
    return std::static_pointer_cast<MainDonateViewController>(shared_from_this());
}

// ---- 2. View set-up and layout ----------------------------------------------------------------------

void MainDonateViewController::viewDidLoad()
{
    // Must come before layoutHeaderAndRows below, which reads the size class to choose the plus
    // size and the badge spacing.
    updateSizeClass();
    // The notification centre keeps the callback, so a strong pointer in it would keep the store
    // alive and its destructor, which removes the observer, would not run. The weak pointer is of
    // the base type, hence the cast back inside the callback.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    ui::NotificationCenter::defaultCenter().addObserver(
        InAppManager::kProductsAnsweredNotification, nullptr,
        [weak](const ui::Notification&) {
            if (auto store = std::dynamic_pointer_cast<MainDonateViewController>(weak.lock()))
                store->productsAnswered();
        },
        this);
    // The router clears the screen view's own colour: the store's backdrop is a view of its own.
    backdropView = ui::make<ui::View>();
    backdropView->setBackgroundColor(Color::rgb(12, 13, 20, 0.96));
    view().addSubview(backdropView);
    exitButton = ui::make<ui::Button>();
    exitButton->setImage(ui::Image::named("exitButton"));
    exitButton->setBackgroundColor(donate::kRed);
    exitButton->imageView().setContentMode(ui::ContentMode::ScaleAspectFit);
    exitButton->setContentEdgeInsets({8, 8, 8, 8});
    exitButton->layer().setCornerRadius(12.5);
    exitButton->layer().setMaskedCorners(ui::kCornerMinXMaxY);
    exitButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { exitDonateButtonTapped(); });
    bitcoinLabel = BalanceLabel("KC");
    rubleLabel = BalanceLabel("₽");
    addBitconsButton = PlusButton();
    addRublesButton = PlusButton();
    addRublesButton->setImage(ui::Image::named("addRubleView"));
    areaForAddBitcoinButton = ui::make<ui::Button>();
    // The tag goes straight to chooseUpCategory: the KC badge's plus opens page 7 (the packs), the
    // rouble badge's plus page 6 (the money page).
    areaForAddBitcoinButton->setTag(7);
    areaForAddRublesButton = ui::make<ui::Button>();
    areaForAddRublesButton->setTag(6);
    for (ui::Button* area : {areaForAddBitcoinButton.get(), areaForAddRublesButton.get()})
        area->addAction(ui::kTouchUpInside, [this](ui::Control& sender) { chooseUpCategory(sender.tag()); });
    // Pointers to the members, so the loop can assign the members themselves. The position in the
    // array is the button's tag and the index of its caption.
    std::shared_ptr<ui::Button>* upper[] = {&goodsButton, &servicesButton, &passButton, &casesButton};
    for (int tag = 0; tag < 4; ++tag) {
        *upper[tag] = CategoryButton(kUpperCaptions[tag], tag,
                                     tag == 0 ? unsigned{ui::kCornerMinXMaxY} : tag == 3 ? unsigned{ui::kCornerMaxXMaxY} : 0u);
        (*upper[tag])->addAction(ui::kTouchUpInside, [this](ui::Control& sender) { selectCategory(sender.tag()); });
    }
    // Never on screen: the reward pass's header opens the premium offer through it.
    activatePremiumButton = ui::make<ui::Button>();
    // One past the last visible tab, so selectCategory can tell the premium offer from the four
    // tabs.
    activatePremiumButton->setTag(4);
    activatePremiumButton->addAction(ui::kTouchUpInside, [this](ui::Control& sender) { selectCategory(sender.tag()); });
    // Same scheme as the upper row, but the tags are lower-row pages and go to chooseUpCategory.
    // Title shrinking, switched on in CategoryButton, is switched off again for this row.
    std::shared_ptr<ui::Button>* lower[] = {&stockButton, &transportButton, &skinsButton,
                                            &kitsButton,  &vipButton,       &accsButton};
    for (int tag = 0; tag < 6; ++tag) {
        *lower[tag] = CategoryButton(kLowerCaptions[tag], tag,
                                     tag == 0 ? unsigned{ui::kCornerMinXMinY} : tag == 5 ? unsigned{ui::kCornerMaxXMinY} : 0u);
        (*lower[tag])->titleLabel().setAdjustsFontSizeToFitWidth(false);
        (*lower[tag])->addAction(ui::kTouchUpInside, [this](ui::Control& sender) { chooseUpCategory(sender.tag()); });
    }
    previousTopPageButton = PageArrow(-1);
    nextTopPageButton = PageArrow(1);
    previousBottomPageButton = PageArrow(-1);
    nextBottomPageButton = PageArrow(1);
    for (ui::Button* arrow : {previousTopPageButton.get(), nextTopPageButton.get()})
        arrow->addAction(ui::kTouchUpInside, [this](ui::Control& sender) { turnTopPage(sender.tag()); });
    for (ui::Button* arrow : {previousBottomPageButton.get(), nextBottomPageButton.get()})
        arrow->addAction(ui::kTouchUpInside, [this](ui::Control& sender) { turnBottomPage(sender.tag()); });
    styleUpperButtons(0);
    mainTitleLabel = ui::make<ui::Label>();
    mainTitleLabel->setFont(donate::Bold(17.5));
    mainTitleLabel->setTextColor(Color::white());
    mainTitleLabel->setTextAlignment(ui::TextAlignment::Center);
    mainTitleLabel->setAdjustsFontSizeToFitWidth(true);
    ui::FlowLayout flow;
    flow.scrollDirection = ui::ScrollDirection::Horizontal;
    flow.sectionInset = {0, 40, 0, 40};
    cardCollectionView = ui::make<ui::CollectionView>(flow);
    cardCollectionView->setBackgroundColor(Color::clear());
    cardCollectionView->setClipsToBounds(false);
    cardCollectionView->registerCell<CardCollectionCell>(CardCollectionCell::kReuseIdentifier);
    cardCollectionView->registerCell<PresentCardCollectionCell>(PresentCardCollectionCell::kReuseIdentifier);
    cardCollectionView->registerCell<VipCardCollectionCell>(VipCardCollectionCell::kReuseIdentifier);
    indicator = ui::make<CustomHorizontalScrollIndicator>();
    // The title and the card collection stay in the view; the VIP and set pages hide them.
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             exitButton, rubleLabel, bitcoinLabel, addRublesButton, addBitconsButton, areaForAddRublesButton,
             areaForAddBitcoinButton, goodsButton, servicesButton, passButton, casesButton, previousTopPageButton,
             nextTopPageButton, stockButton, transportButton, skinsButton, kitsButton, vipButton, accsButton,
             previousBottomPageButton, nextBottomPageButton, mainTitleLabel, cardCollectionView})
        view().addSubview(v);
    // Has to follow the creation of both rows, the arrows and the badges, since it sets the frame
    // of each through its pointer.
    layoutHeaderAndRows();
    indicator->attach(*cardCollectionView, 10);

    // The catalogues as the web client holds them now; later fetches are not seen by an open store.
    donate = catalogueSource_ ? catalogueSource_() : Items{};
    // Stays empty when no source was given or the source has nothing; both cases are treated alike
    // below.
    kestrelPassItems = passCatalogueSource_ ? passCatalogueSource_() : std::nullopt;
    colorsArray = colourSource_ ? colourSource_() : std::vector<launcher::CarColor>{};
    if (!kestrelPassItems)
        DebugLog("%s no reward-pass catalogue: the pass shows its header only\n", kDonateArea);
    // The pass view receives the source function, not the copy fetched above, and reads it through
    // its own refreshCatalogue.
    mainKestrelPassView->kestrelPassView->catalogueSource = passCatalogueSource_;
    mainKestrelPassView->kestrelPassView->refreshCatalogue();
    // The cut comes before hidden items are removed, so hidden entries count towards the limit. It
    // also bounds the nested loops over marks and groups that follow.
    if (donate.size() > kMaxCatalogue) {
        DebugLog("%s the catalogue holds %zu entries: the first %zu are used\n", kDonateArea, donate.size(),
                 kMaxCatalogue);
        donate.resize(kMaxCatalogue);
    }
    // The order of the next steps matters. The sale and page lists hold copies of the entries, so
    // hidden items must be gone and the server's marks written before the copying starts; a mark
    // set later would not show up on those pages.
    removeHiddenItems(donate);
    applyServerMarks(donate, idStockArray, idWithUpperLabelArray);
    // An entry on sale is copied to the sale page and, through distributeCatalogue, also to the
    // list of its type.
    for (const Donate_Items& entry : donate)
        if (entry.salePercent)
            stockArray.push_back(entry);
    distributeCatalogue();
    showBalances(donateRubles, rubles);
    // Set once the lists are filled, so the collection has no chance to ask for cards from a
    // half-built catalogue.
    cardCollectionView->setDataSource(this);
    cardCollectionView->setCollectionDelegate(this);
    chooseWayPopUpView->delegate = self();
    emailPopUp->delegate = self();
    popUpFailOrSuccesBuy->delegate = self();
    confirmView->delegate = self();
    kitView->delegate = self();
    vipView->delegate = self();
    servicesView->delegate = self();
    mainKestrelPassView->delegate = self();
    mainKestrelPassView->didMakePage();
    activatePremiumView->didMakeView();
    activatePremiumView->delegate = self();
    mainKestrelPassView->kestrelPassView->cellDelegate = self();
    mainKestrelPassView->maraphonView->popUpDelegate = self();
    mainKestrelPassView->tasksView->delegate = self();
    mainKestrelPassView->ratingView->refreshButton->addAction(ui::kTouchUpInside,
                                                             [this](ui::Control&) { refreshRating(); });
    popUpBuyGameRubles->delegate = self();
    // Opens the sale page. It reloads the cards, so it needs the lists, the data source and the
    // delegates set above.
    chooseUpCategory(0);
    // The player is in the game now: purchases that waited for the nick are recorded.
    if (auto manager = InAppManager::shared())
        manager->recordWaitingPurchases();
}

void MainDonateViewController::layoutHeaderAndRows()
{
    // Runs from viewDidLoad and again on each layout pass. The frames are worked out from the
    // current bounds alone, so repeating it does not accumulate shifts.
    const double W = view().bounds().width(), H = view().bounds().height();
    // About 8.9% of the height, shared by the upper row, the badges and the lower row: 32 points
    // on a 360-point-high screen. viewDidLayoutSubviews repeats the factor as headerBottom and
    // must be changed with it.
    const double rowHeight = 0.08888888889 * H;
    exitButton->setFrame({W - 0.06089583333 * W, 0, 0.06089583333 * W, rowHeight});
    // The upper row from 70 points in, 0.4 of the width, its arrows 2.5 points outside it.
    // Each tab takes the room its title needs and a share of the rest; on a narrow screen
    // the row is short enough that its next arrow, narrower there, ends before the rouble
    // badge's plus. The titles share one size: the largest at which each fits its tab.
    std::shared_ptr<ui::Button> upper[] = {goodsButton, servicesButton, passButton, casesButton};
    const bool narrow = W < 600;
    const double upperWidth = narrow ? 206 : 0.4 * W, arrowWidth = narrow ? 32 : 40;
    // Narrow tabs keep their titles apart.
    const double inset = narrow ? 3 : 0;
    double texts[4], textsWidth = 0;
    for (int tag = 0; tag < 4; ++tag) {
        // Natural width of each title at the full size, before any squeezing.
        texts[tag] = ui::MeasureText(ui::AttributedString(kUpperCaptions[tag]), donate::Bold(kTabTitleSize), 0, 1).width;
        textsWidth += texts[tag];
    }
    // Room left over once the titles and both insets of the four tabs are counted, split in four.
    // On a narrow screen 206 - 24 = 182 points are free for text: titles of 150 points leave 32,
    // so each tab gains 8.
    const double spare = std::max(0.0, upperWidth - textsWidth - 8 * inset) / 4;
    // The opposite case, when the titles are too long. With 200 points of text in those 182, each
    // title gets 0.91 of its width and the spare is 0. Either way the four tabs together fill
    // exactly upperWidth.
    const double squeeze = std::min(1.0, std::max(0.0, upperWidth - 8 * inset) / textsWidth);
    double upperX = 70;
    for (int tag = 0; tag < 4; ++tag) {
        const double width = texts[tag] * squeeze + 2 * inset + spare;
        upper[tag]->setFrame({upperX, 0, width, rowHeight});
        upper[tag]->setContentEdgeInsets({0, inset, 0, inset});
        upperX += width;
    }
    // Comes after the loop because the common size depends on the tabs' final widths and insets.
    ui::ShowTitlesAtOneSize({goodsButton.get(), servicesButton.get(), passButton.get(), casesButton.get()},
                              kTabTitleSize);
    // Keeps the full 40 points on a narrow screen too; only the next arrow is narrowed, as it is
    // the one that meets the rouble badge.
    previousTopPageButton->setFrame({70 - 2.5 - 40, 0, 40, rowHeight});
    nextTopPageButton->setFrame({upperX + 2.5, 0, arrowWidth, rowHeight});
    const double balanceWidth = 0.1614583333 * W;
    // Placed from the right, 10.5 points before the exit button; the rouble badge is then fitted
    // between this one and the upper row.
    bitcoinLabel->setFrame({exitButton->frame().minX() - 10.5 - balanceWidth, 0, balanceWidth, rowHeight});
    const double plus = size == 2 ? 35 : 25;
    // On a narrow screen the rouble badge moves left so that the KC badge's plus, which
    // stands on that badge's edge, leaves the rouble's currency box clear.
    const double rubleX = std::min(nextTopPageButton->frame().maxX() + (size == 2 ? 44.5 : 24.5),
                                   bitcoinLabel->frame().minX() - plus / 2 - 2 - balanceWidth);
    // For example, at 568 points wide with a size class other than 2, the next arrow ends at 310.5
    // and would put the badge at 335, but the KC badge at about 431.2 allows only about 325, so
    // 325 is used. At 800 the arrow's side decides: 432.5 + 24.5 = 457.
    rubleLabel->setFrame({rubleX, 0, balanceWidth, rowHeight});
    for (auto [button, area, label] : {std::tuple{addBitconsButton.get(), areaForAddBitcoinButton.get(), bitcoinLabel.get()},
                                       std::tuple{addRublesButton.get(), areaForAddRublesButton.get(), rubleLabel.get()}}) {
        // Centred on the badge's left edge, so half of the plus lies over the badge; coveredLeft
        // tells the badge how much of it that is.
        button->setFrame({label->frame().minX() - plus / 2, label->frame().midY() - plus / 2, plus, plus});
        // A new layout of the badge is requested only on a change, as this method itself runs
        // within layout passes.
        if (label->coveredLeft != plus / 2) {
            label->coveredLeft = plus / 2;
            label->setNeedsLayout();
        }
        // The tap area stays within the window and clear of the upper row's next arrow.
        const double left = std::max(label->frame().minX() - plus, nextTopPageButton->frame().maxX());
        // The right end stays at the badge's edge plus one plus-width even when the left end is
        // pushed in. With the rouble badge at 325, the left end would be 300, is held at 310.5 by
        // the arrow, and the width becomes 39.5 instead of 50.
        area->setFrame({left, std::max(0.0, label->frame().midY() - plus), label->frame().minX() + plus - left, 2 * plus});
    }
    // The lower row starts under the middle of where the first upper tab stands; on a
    // narrow screen it moves left so that its next arrow stays on the screen.
    double rowWidth = 0;
    for (double share : kLowerWidths)
        rowWidth += share * W;
    // At 800 points the first value wins: 110 against 138.5. At 568 it is the second, about 86
    // against 98.4; the tabs then end at 525.5 and the next arrow exactly at the screen's edge.
    // The switch comes at about 638 points.
    const double rowX = std::min(70 + 0.05 * W, W - 2.5 - 40 - rowWidth);
    double x = rowX;
    std::shared_ptr<ui::Button> lower[] = {stockButton, transportButton, skinsButton, kitsButton, vipButton, accsButton};
    for (int tag = 0; tag < 6; ++tag) {
        lower[tag]->setFrame({x, H - rowHeight, kLowerWidths[tag] * W, rowHeight});
        x += kLowerWidths[tag] * W;
    }
    // Kept as laid out: 2.05 points before the row, 2.5 after it.
    previousBottomPageButton->setFrame({rowX - 2.05 - 40, H - rowHeight, 40, rowHeight});
    nextBottomPageButton->setFrame({x + 2.5, H - rowHeight, 40, rowHeight});
}

void MainDonateViewController::viewDidLayoutSubviews()
{
    // First, so that the header and both rows match the new bounds before the pages between them
    // are placed.
    layoutHeaderAndRows();
    const double W = view().bounds().width(), H = view().bounds().height();
    const double headerBottom = 0.08888888889 * H, rowTop = H - headerBottom;
    dimBackgroundView->setFrame(view().bounds());
    backdropView->setFrame(view().bounds());
    mainTitleLabel->setFrame({(W - 0.45625 * W) / 2, headerBottom + 18.5, 0.45625 * W, 0.046875 * H});
    const double cardsTop = mainTitleLabel->frame().maxY() + (size == 2 ? 58.5 : 18.5);
    // On a 360-point-high screen with a size class other than 2, the title ends at 67.375, the
    // cards start at 85.875 and end at 307, 21 points above the lower row. The height is held at 0
    // when the screen is too low for that.
    cardCollectionView->setFrame({0, cardsTop, W, std::max(0.0, rowTop - (size == 2 ? 51 : 21) - cardsTop)});
    // A phone's screen shows four cards whole, 50 points apart, within the 40-point insets.
    // A narrower one closes the gaps so that four still stand whole, the badges on their
    // edges too, and the fifth starts at the screen's edge.
    const double card = cardSize(*cardCollectionView).width;
    // With cards 150 wide on an 800-point screen, 120 points remain for the three gaps, less than
    // the 150 needed. The gap becomes (800 - 40 - 600) / 4 = 40, and 40 + 4 * 150 + 4 * 40 = 800
    // puts the fifth card just off the screen.
    const double gap = size == 2 || W - 80 - 4 * card >= 3 * 50 ? 50 : std::max(0.0, (W - 40 - 4 * card) / 4);
    // The flow layout is invalidated only for a new gap; doing so on each pass would ask for
    // further layout from within layout.
    if (gap != cardGap_) {
        cardGap_ = gap;
        cardCollectionView->invalidateLayout();
    }
    // The set and VIP pages share this frame, which leaves 15 points free to the header and to the
    // lower row.
    const ui::Rect pageFrame{0, headerBottom + 15, W, std::max(0.0, rowTop - 15 - headerBottom - 15)};
    kitView->setFrame(pageFrame);
    // Reaches down to the bottom of the screen, over the lower row's place, while the car paint
    // page below stops where that row begins.
    servicesView->setFrame({0, headerBottom, W, std::max(0.0, H - headerBottom)});
    carPaintView->setFrame({0, headerBottom, W, std::max(0.0, rowTop - headerBottom)});
    mainKestrelPassView->setFrame({0, headerBottom + 36, W, std::max(0.0, H - headerBottom - 36)});
    activatePremiumView->setFrame({0, headerBottom, W, std::max(0.0, H - headerBottom)});
    dimView->setFrame(view().bounds());
    popUpTakeAward->setFrame(view().bounds());
    layoutTaskPopUp();
    vipView->setFrame(pageFrame);
    backButton->setFrame({38, headerBottom + 14, 0.04895833333 * W, 0.09791666667 * H});
    loadingProgressView->setFrame({W / 2 - 25, H / 2 - 25, 50, 50});
    // The casts give the tuples one common type, without which the braced list could not be looped
    // over. Frames are set whether or not a pop-up is on screen, so one added later already stands
    // in place.
    for (auto [v, w, h] : {std::tuple{std::static_pointer_cast<ui::View>(chooseWayPopUpView), 0.49791567, 0.423148},
                           std::tuple{std::static_pointer_cast<ui::View>(emailPopUp), 0.49791567, 0.423148},
                           std::tuple{std::static_pointer_cast<ui::View>(popUpBuyGameRubles), 0.4375, 0.6572916667},
                           std::tuple{std::static_pointer_cast<ui::View>(popUpFailOrSuccesBuy), 0.4375, 0.6572916667}})
        placeCentred(v, w, h);
    confirmView->setFrame({W / 2 - 147.5, H / 2 - 100, 295, 200});
    // While a page has hidden the cards they must stay hidden, so the title and the indicator are
    // refreshed only when the collection is showing.
    if (!cardCollectionView->isHidden())
        restoreTitleAndCards();
}

void MainDonateViewController::placeCentred(const std::shared_ptr<ui::View>& v, double widthShare, double heightShare)
{
    // Both shares are fractions of the screen: 0.4375 of an 800-point width gives a 350-point view
    // starting at 225.
    const double W = view().bounds().width(), H = view().bounds().height();
    v->setFrame({(W - widthShare * W) / 2, (H - heightShare * H) / 2, widthShare * W, heightShare * H});
}

void MainDonateViewController::take(const std::shared_ptr<ui::View>& v)
{
    // A null pointer or a view that is not on screen is simply passed over, so callers can clear
    // pages without knowing which one is open.
    if (v && v->superview())
        v->removeFromSuperview();
}

void MainDonateViewController::showDimming()
{
    // Taken out and added again so that it ends up in front of the present subviews. A pop-up
    // meant to stand above the dimming has to be added after this call.
    take(dimBackgroundView);
    dimBackgroundView->setFrame(view().bounds());
    view().addSubview(dimBackgroundView);
}

void MainDonateViewController::updateSizeClass() { size = donate::LayoutClass(view()); }

void MainDonateViewController::restoreTitleAndCards()
{
    mainTitleLabel->setHidden(false);
    cardCollectionView->setHidden(false);
    // The indicator is measured first and hidden afterwards, so on the VIP page (tag 4) it ends
    // hidden whatever updateSize did. currentPageBottom must therefore be set before this method
    // is called.
    indicator->updateSize(*cardCollectionView);
    if (currentPageBottom == 4)
        indicator->setHidden(true);
}

void MainDonateViewController::hideTitleAndCards()
{
    // The collection's hidden flag doubles as the sign that a page covers the cards:
    // viewDidLayoutSubviews and reloadCards check it before restoring anything.
    for (ui::View* v : {static_cast<ui::View*>(mainTitleLabel.get()), static_cast<ui::View*>(cardCollectionView.get()),
                        static_cast<ui::View*>(indicator.get())})
        v->setHidden(true);
}

void MainDonateViewController::showBackButton(std::function<void()> action)
{
    // Replaces the earlier action even when the button is already showing, so the latest page
    // decides where back leads.
    backAction_ = std::move(action);
    if (!backButton->superview())
        view().addSubview(backButton);
}

// Only the button goes; the stored action remains until showBackButton sets another.
void MainDonateViewController::removeBackButton() { take(backButton); }

// ---- 3. The catalogue -----------------------------------------------------------------------------

void MainDonateViewController::applyServerMarks(Items& catalogue, const std::vector<int64_t>& stockTriples,
                                                const std::vector<int64_t>& labelPairs)
{
    for (Donate_Items& entry : catalogue) {
        // The list is flat: id, time left, sale percent, repeated. {12, 3600, 20} gives entry 12 a
        // timeLeft of 3600 and a salePercent of 20. Adding to k, not subtracting from the unsigned
        // size, keeps an empty list from wrapping round, and an incomplete triple at the end is
        // ignored. If an id is repeated, its last triple wins.
        for (std::size_t k = 0; k + 2 < stockTriples.size(); k += 3)
            if (stockTriples[k] == entry.internalId) {
                entry.timeLeft = stockTriples[k + 1];
                entry.salePercent = stockTriples[k + 2];
            }
        // The same walk in steps of two: id, then label. An entry named in neither list keeps the
        // values it came with.
        for (std::size_t k = 0; k + 1 < labelPairs.size(); k += 2)
            if (labelPairs[k] == entry.internalId)
                entry.upTag = labelPairs[k + 1];
    }
}

void MainDonateViewController::clearPageArrays()
{
    // distributeCatalogue only appends, so these lists must be emptied before it runs a second
    // time, or each entry would appear twice. The catalogue itself and the sale list are not
    // touched here.
    for (Items* list : {&classesArray, &skinsArray, &kitsArray, &vipsArray, &servicesArray, &moneyKitsArray, &accsArray,
                        &silverVipArray, &goldVipArray, &platinumVipArray, &ecoArray, &mediumArray, &premiumArray,
                        &motoArray, &uniqArray, &heavyArray, &yachArray})
        list->clear();
}

void MainDonateViewController::distributeCatalogue()
{
    for (const Donate_Items& entry : donate) {
        // An entry without a type, or with one not listed below, gets no page of its own but stays
        // in the catalogue, where a group card can still name it by id.
        if (!entry.type)
            continue;
        switch (*entry.type) {
        case 1: classesArray.push_back(entry); break;
        case 2: skinsArray.push_back(entry); break;
        case 3: kitsArray.push_back(entry); break;
        case 4: vipsArray.push_back(entry); break;
        case 5: servicesArray.push_back(entry); break;
        case 6: moneyKitsArray.push_back(entry); break;
        case 11: accsArray.push_back(entry); break;
        default: break;
        }
    }
    // Both builders start from lists filled in the loop above, the VIP cards and the class cards,
    // so they cannot run earlier.
    buildVipPlans();
    sortVehicleClasses();
}

namespace {

// For each group card in order (stopping at the first without "contains"), the entries its
// "contains" names go to the list its header picks. A card with any other header ends the
// building at its first entry found: the lists filled so far stay as they are.
void FillGroups(const std::vector<Donate_Items>& cards, const std::vector<Donate_Items>& catalogue,
                std::initializer_list<std::pair<const char*, std::vector<Donate_Items>*>> lists)
{
    for (const Donate_Items& card : cards) {
        if (!card.contains)
            return;
        // Stays null for a missing header as well as for an unknown one, since an empty optional
        // equals no text.
        std::vector<Donate_Items>* target = nullptr;
        for (const auto& [header, list] : lists)
            if (card.header == header)
                target = list;
        // The ids lead and the catalogue follows, so a group keeps the order of its card: {7, 3}
        // puts entry 7 before entry 3. An id the catalogue lacks adds nothing.
        for (int64_t id : *card.contains)
            for (const Donate_Items& entry : catalogue)
                if (entry.internalId == id) {
                    // Checked only once an entry is found, so an unknown card whose ids match
                    // nothing is passed over and the cards after it are still read.
                    if (!target) {
                        DebugLog("%s group %lld has the unknown title \"%s\": the lists end before it\n",
                                 kDonateArea, (long long)card.internalId, card.header.value_or("").c_str());
                        return;
                    }
                    target->push_back(entry);
                }
    }
}

}  // namespace

void MainDonateViewController::buildVipPlans()
{
    // The card's header is compared with these titles letter for letter, so a renamed catalogue
    // title needs the same change here. The target lists are separate from the catalogue being
    // read, so adding to them does not disturb the loop over it.
    FillGroups(vipsArray, donate,
               {{"VIP SILVER", &silverVipArray}, {"VIP GOLD", &goldVipArray}, {"VIP PLATINUM", &platinumVipArray}});
}

void MainDonateViewController::sortVehicleClasses()
{
    // The class titles follow the same exact matching. Classes come out in catalogue order, so an
    // unknown title also leaves the classes after it unfilled.
    FillGroups(classesArray, donate,
               {{"Эконом", &ecoArray},
                {"Средний", &mediumArray},
                {"Премиум", &premiumArray},
                {"Мото", &motoArray},
                {"Уникальные", &uniqArray},
                {"Грузовой", &heavyArray},
                {"Яхты", &yachArray}});
}

// ---- 4. Balances and the lower category row ------------------------------------------------------

void MainDonateViewController::showBalances(int64_t premiumCurrency, int64_t gameMoney)
{
    // The first argument belongs to the KC badge and the second to the rouble badge; both are
    // plain integers, so swapped arguments would compile unnoticed.
    bitcoinLabel->moneyLabel->setText(String::groupedThousands(std::to_string(premiumCurrency)));
    rubleLabel->moneyLabel->setText(String::groupedThousands(std::to_string(gameMoney)));
}

void MainDonateViewController::styleCategoryButtons(int64_t activeTag)
{
    std::shared_ptr<ui::Button> lower[] = {stockButton, transportButton, skinsButton, kitsButton, vipButton, accsButton};
    // Tags 6 and 7 match no button, so on the money and packs pages the whole row is drawn
    // inactive.
    for (int tag = 0; tag < 6; ++tag) {
        const bool active = tag == activeTag;
        lower[tag]->setBackgroundColor(active ? donate::kRed : donate::kDarkCard);
        lower[tag]->setTitleColor(active ? Color::white() : Color::rgb(109, 109, 109));
    }
}

void MainDonateViewController::chooseUpCategory(int64_t tag)
{
    // The tag indexes kLowerTitles, which has eight entries, so anything outside 0 to 7 is dropped
    // before the screen is touched.
    if (tag < 0 || tag > 7)
        return;
    styleCategoryButtons(tag);
    // Clears styled text that another page may have put in the title before the plain title is
    // set.
    mainTitleLabel->setAttributedText(std::nullopt);
    mainTitleLabel->setText(kLowerTitles[tag]);
    // Set before restoreTitleAndCards and reloadCards below, which use it to decide whether the
    // indicator shows.
    currentPageBottom = tag;
    // From here the pages that may lie over the cards are taken away, whichever was open, before
    // the title and cards are shown again.
    removeBackButton();
    take(kitView);
    take(vipView);
    take(servicesView);
    take(carPaintView);
    showBottomCategoryBar();
    restoreTitleAndCards();
    // Brings the row of cards back to its start, so a page does not open at the previous one's
    // scroll position; the vertical offset is kept.
    cardCollectionView->setContentOffset({0, cardCollectionView->contentOffset().y});
    reloadCards();
    // The pack pages always show under goods.
    if (tag >= 6)
        selectCategory(0);
    // Runs last, after selectCategory(0) has put the store under goods.
    if (tag == 7)
        packsPageShown();
}

void MainDonateViewController::reloadCards()
{
    cardCollectionView->reloadData();
    // Forces the layout at once, so that the indicator is then measured against the new cards and
    // not the previous page's.
    cardCollectionView->layoutIfNeeded();
    if (!cardCollectionView->isHidden())
        restoreTitleAndCards();
}
