// 1. creation and views  2. the main model and the cards  3. the buttons  4. the pages
// 5. the look
#include "app/screens/faction/MainScreenViewController.h"

#include "app/screens/faction/ExchangeViewController.h"
#include "app/screens/faction/FactionCells.h"
#include "app/screens/faction/FactionSubScreens.h"
#include "app/screens/family/FamilyLook.h"
#include "app/screens/family/FamilyMessages.h"
#include "app/shell/ui/OutletTables.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/WholeItems.h"
#include "src/core/DebugLog.h"

using family::Peek;
using ui::Color;

namespace {
// This screen sends its requests under this id and gives it to itself as guiId.
constexpr auto kFactionId = GUIManager::GUIID::DIALOG_FRACTIONS;
}

// ---- 1. creation and views ----

MainScreenViewController::MainScreenViewController(const std::string& json)
    // The server answers one request at a time: any page message answers what waits.
    : requests_(std::make_shared<RequestGate>([](const std::string&) { return std::string(); }))
{
    dismissTouches = true;
    guiId = kFactionId;
    setNibName("MainScreenViewController");
    // No outlet is connected yet, so this call only fills the balance, the model and the cards;
    // its reload is skipped, and viewDidLoad later puts the values into the views.
    applyMainModel(json);
}

// Tries the name against one table per view type and stops at the first that reports a connection.
// Only the first view of the list is used, and an empty list connects nothing.
bool MainScreenViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {{"headerView", &headerView},
                                                                       {"tasksButton", &tasksButton}};
    const std::pair<const char*, std::shared_ptr<ui::CollectionView>*> lists[] = {{"collectionView", &collectionView}};
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"progressLabel", &progressLabel}};
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {{"imageForTask", &imageForTask}};
    return ConnectNamedOutlet(name, one, plain) || ConnectNamedOutlet(name, one, lists) ||
           ConnectNamedOutlet(name, one, labels) || ConnectNamedOutlet(name, one, images);
}

void MainScreenViewController::viewDidLoad()
{
    if (EnsureOutlets(headerView, tasksButton, collectionView, progressLabel, imageForTask))
        DebugLog("[Error]: MainScreenViewController: the interface file did not give every view\n");
    header.load(*headerView);
    // The handlers below are stored in views this controller owns, so a strong capture would make
    // a cycle that keeps both alive. weak_from_this also needs an existing shared owner, which
    // rules out doing this in the constructor.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto button = [weak](ui::Button& b, int64_t n) {
        b.addAction(ui::kTouchUpInside, [weak, n](ui::Control&) {
            if (auto self = std::dynamic_pointer_cast<MainScreenViewController>(weak.lock()))
                self->sendButton(n);
        });
    };
    // These numbers go out as the "button" field: 1 to 5 here, 6 from openTasks and 7 from a
    // tapped rank card. Renumbering one changes what the server is asked for.
    button(*header.exitButton, 1);
    button(*header.addMoneyButton, 2);
    button(*header.exchangeButton, 3);
    button(*header.controlButton, 4);
    button(*header.documentButton, 5);
    tasksButton->setUserInteractionEnabled(true);
    tasksButton->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = std::dynamic_pointer_cast<MainScreenViewController>(weak.lock()))
            self->openTasks();
    }));
    ui::FlowLayout flow = collectionView->layout();
    flow.scrollDirection = ui::ScrollDirection::Horizontal;
    collectionView->setLayout(flow);
    collectionView->setBounces(false);
    collectionView->setBackgroundColor(Color::clear());
    // Registered before the data source is set, because cellForItem dequeues by this cell's reuse
    // identifier.
    faction::CellForProgressInFraction::registerIn(*collectionView);
    collectionView->setCollectionDelegate(this);
    collectionView->setDataSource(this);
    view().setBackgroundColor(Color::rgb(49, 52, 71));
    // When the constructor's message did not decode, the tile's picture and the balance stay as
    // loaded, and the header below is set up for faction 0.
    if (mainModel) {
        if (auto tasks = faction::FactionTasksImage(mainModel->fraction_id))
            imageForTask->setImage(family::Picture(*tasks));
        header.moneyLabel->setText(tokenValue ? std::to_string(*tokenValue) : "0");
    }
    header.setFractionNameAndIcon(fractionId().value_or(0));
}

std::optional<int64_t> MainScreenViewController::fractionId() const
{
    return mainModel ? std::optional<int64_t>(mainModel->fraction_id) : std::nullopt;
}

// ---- 2. the main model and the cards ----

void MainScreenViewController::applyMainModel(const std::string& json)
{
    // Read apart from the model, so a balance is taken even if the decode below fails. A missing
    // or negative value keeps the old one: -1 after 250 leaves 250.
    if (auto o = codable::Object::tryParse(json))
        if (auto tokens = Peek<int64_t>(*o, "fraction_tokens_value"); tokens && *tokens >= 0)
            tokenValue = tokens;
    auto model = faction::MainModelForFractions::decode(json);
    if (!model)
        return;
    mainModel = std::move(model);
    // The cards are derived from the model just stored and must be rebuilt whenever it changes,
    // before the reload asks for cells.
    dataForCollectionView = faction::RankCards(*mainModel);
    if (collectionView)
        collectionView->reloadData();
}

// The count does not depend on the decoded cards, so cellForItem can be asked for rows that have
// no data.
int MainScreenViewController::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(faction::kRankCount); }

std::shared_ptr<ui::CollectionViewCell> MainScreenViewController::cellForItem(ui::CollectionView& list,
                                                                             ui::IndexPath indexPath)
{
    auto cell = list.dequeueReusableCell(faction::CellForProgressInFraction::kReuseIdentifier, indexPath);
    if (auto* card = dynamic_cast<faction::CellForProgressInFraction*>(cell.get())) {
        // Ten cards always; one past the known ranks shows its frame alone.
        const auto row = static_cast<size_t>(indexPath.row);
        if (indexPath.row >= 0 && row < dataForCollectionView.size())
            card->configure(dataForCollectionView[row]);
        else
            card->configureEmpty();
    }
    return cell;
}

std::optional<ui::Size> MainScreenViewController::sizeForItem(ui::CollectionView& list, ui::IndexPath)
{
    // The height is the list's less 8, but at least 1, so a list not yet laid out (0 - 8) still
    // gives a positive size. A list 148 high gives cards 140 high and a starting width of 140 /
    // 0.7 = 200, which the helper then adjusts. The spacing passed must equal the one
    // minimumLineSpacing returns.
    const double h = std::max(1.0, list.bounds().height() - 8);
    return ui::Size{ui::WidthEndingOnWholeItem(list, h / 0.7, kRankCardSpacing), h};
}

void MainScreenViewController::didSelectItem(ui::CollectionView&, ui::IndexPath indexPath)
{
    const auto row = static_cast<size_t>(indexPath.row);
    // Only a card that has data and status 3 answers a tap; other rows send nothing.
    if (indexPath.row >= 0 && row < dataForCollectionView.size() && dataForCollectionView[row].status == 3)
        sendButton(7);
}

// ---- 3. the buttons ----

void MainScreenViewController::sendButton(int64_t button)
{
    // The gate is the one makeScreen hands to the child screens, so this screen's requests and
    // theirs go through the same wait, ended by receiveJSON.
    requests_->send(guiId, faction::ModelForButton{1, button}.encode());
}

// ---- 4. the pages ----

void MainScreenViewController::embed(const std::shared_ptr<ui::ViewController>& child)
{
    if (!child)
        return;
    // Containment order: the child gets its parent before its view is added, and is told the move
    // is complete only afterwards. The mask keeps the child covering this screen when the size
    // changes.
    addChild(child);
    auto v = child->viewRef();
    v->setFrame(view().bounds());
    v->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    view().addSubview(v);
    child->didMoveToParent(this);
}

void MainScreenViewController::removeView(const std::shared_ptr<ui::ViewController>& child)
{
    if (!child)
        return;
    // Takes away the view alone; the controller stays a child and stays in its member.
    // viewIfLoaded avoids loading a view just to remove it.
    if (auto v = child->viewIfLoaded())
        v->removeFromSuperview();
}

std::shared_ptr<ui::ViewController> MainScreenViewController::makeScreen(const char* className, const std::string& json,
                                                                         int64_t currentRank, int64_t kc)
{
    // A screen made before any balance came shows 0 tokens, as the main screen does.
    return faction::MakeFactionSubScreen(className,
                                         {json, fractionId(), tokenValue.value_or(0), currentRank, kc, requests_});
}

// Works in two steps: fields that may come with any page are handled first, then "page" picks the
// screen to make, feed or remove. A message without a page can therefore still change the balance
// or the price.
void MainScreenViewController::receiveJSON(const std::string& json)
{
    std::string error;
    auto parsed = codable::Object::tryParse(json, &error);
    if (!parsed) {
        DebugLog("[Faction] a message that is not a JSON object: %s\n", error.c_str());
        return;
    }
    // Placed before the page check, so a message without a page also reaches the gate; text that
    // is not a JSON object has returned already and does not.
    requests_->answered(json);
    const codable::Object& o = *parsed;
    // The whole message is kept because it may come before the staff screen exists; page 9 type 1
    // replays it into the new screen.
    if (Peek<std::vector<std::string>>(o, "np"))
        dataForControl = json;
    if (auto price = Peek<int64_t>(o, "token_price"))
        if (auto* store = dynamic_cast<faction::FactionTokenStoreScreen*>(tokenStore.get()); store && *price >= 0)
            store->showPrice(*price);
    // Stored before the switch so that a screen made below starts with the new balance: a page 7
    // message carrying 120 tokens opens the store with 120, not the earlier value.
    if (auto v = Peek<int64_t>(o, "fraction_tokens_value")) {
        if (*v < 0) {
            DebugLog("[Faction] faction tokens of %lld: not shown\n", static_cast<long long>(*v));
        } else {
            ui::NotificationCenter::defaultCenter().post(family::kNewTokensNotification, nullptr, {{"value", *v}});
            tokenValue = v;
            header.moneyLabel->setText(std::to_string(*v));
        }
    }
    auto page = Peek<int64_t>(o, "page");
    if (!page) {
        DebugLog("[Faction] a message without an integer \"page\"\n");
        return;
    }
    // Documents, staff and exchange replace one another: the one that goes leaves for good.
    auto forget = [this](auto& child) {
        // The view goes first, then the parent link, and the reset comes last because both steps
        // before it need the pointer. An empty member passes through unharmed, so callers need no
        // check.
        removeView(child);
        if (child && child->parent() == this)
            child->removeFromParent();
        child.reset();
    };
    switch (*page) {
    case 1:
        // Only the view of the documents goes; the controller stays in documentsVC until page 4, 8
        // or 9 (type 1) forgets it.
        removeView(documentsVC);
        applyMainModel(json);
        break;
    case 2:
        // The screens of pages 2, 3 and 6 are kept in no member, so later messages do not reach or
        // remove them through this switch.
        embed(makeScreen("PromotionViewController", json));
        break;
    case 3:
        // The rank comes from the last decoded main model, not from this message, so page 3 does
        // nothing until such a model has arrived.
        if (mainModel)
            embed(makeScreen("FractionTaskViewController", json, faction::CurrentRank(mainModel->rank_status)));
        break;
    case 4:
        forget(documentsVC);
        documentsVC = makeScreen("DocumentationOfFractionViewController", json);
        embed(documentsVC);
        forget(controlVC);
        forget(exchangeVC);
        break;
    case 5:
        if (auto* documents = dynamic_cast<faction::FactionDocumentsScreen*>(documentsVC.get()))
            documents->openSelectedTest();
        break;
    case 6:
        embed(makeScreen("PopupViewControllerForFraction", json));
        break;
    case 7:
        // The old store goes before "kc_value" is checked, so a message with a missing or negative
        // value closes the store and opens none.
        forget(tokenStore);
        if (auto kc = Peek<int64_t>(o, "kc_value"); kc && *kc >= 0) {
            tokenStore = makeScreen("TokenStoreViewController", json, 0, *kc);
            embed(tokenStore);
        }
        break;
    case 8: {
        forget(exchangeVC);
        // Gets the optional balance itself, where makeScreen turns an unknown balance into 0.
        exchangeVC = std::make_shared<ExchangeViewController>(tokenValue, fractionId(), requests_);
        embed(exchangeVC);
        forget(controlVC);
        forget(documentsVC);
        break;
    }
    case 9: {
        auto type = Peek<int64_t>(o, "type");
        if (!type) {
            DebugLog("[Faction] a page 9 message without an integer \"type\"\n");
            break;
        }
        // Types 2 to 5 are passed on to the staff screen already open and are dropped if there is
        // none; type 1 makes a new one.
        if (*type >= 2 && *type <= 5) {
            if (auto* staff = dynamic_cast<GUIInterface*>(controlVC.get()))
                staff->receiveJSON(json);
        } else if (*type == 1) {
            forget(controlVC);
            controlVC = makeScreen("StaffViewController", json);
            if (auto* staff = dynamic_cast<GUIInterface*>(controlVC.get()); staff && dataForControl)
                staff->receiveJSON(*dataForControl);
            embed(controlVC);
            forget(documentsVC);
            forget(exchangeVC);
        }
        break;
    }
    default:
        break;
    }
}

// ---- 5. the look ----

void MainScreenViewController::viewDidAppear(bool)
{
    header.dress(false);
    ui::AttributedString progress("ПРОГРЕСС ", ui::TextAttributes(progressLabel->font(), family::kAccentOrange));
    progress.append("В ОРГАНИЗАЦИИ", ui::TextAttributes(progressLabel->font(), Color::white()));
    progressLabel->setAttributedText(progress);
    // Brings the first card with status 1 to the left edge: statuses 3, 3, 1 scroll to row 2.
    // Without such a card the list stays where it is.
    for (size_t i = 0; i < dataForCollectionView.size(); ++i)
        if (dataForCollectionView[i].status == 1) {
            collectionView->scrollToItem({0, static_cast<int>(i)}, ui::ScrollPosition::Left, true);
            break;
        }
}
