// 1. creation and views  2. the goods  3. the buttons
#include "app/screens/faction/ExchangeViewController.h"

#include "app/launcher/API.h"
#include "app/screens/faction/FactionCells.h"
#include "app/screens/family/FamilyLook.h"
#include "app/screens/family/FamilyMessages.h"
#include "app/screens/family/FamilyScreen.h"
#include "app/shell/GameRender.h"
#include "app/shell/ui/OutletTables.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/Text.h"
#include "src/core/DebugLog.h"

// ---- 1. creation and views ----

ExchangeViewController::ExchangeViewController(std::optional<int64_t> tokens, std::optional<int64_t> id,
                                               std::shared_ptr<RequestGate> requests)
    : fractionTokens(tokens), fractionId(id), requests_(std::move(requests))
{
    dismissTouches = true;
    guiId = GUIManager::GUIID::DIALOG_FRACTIONS;
    setNibName("ExchangeViewController");
    // A null gate is replaced here, so sendButton and didSelectItem can use requests_ without
    // checking it.
    if (!requests_)
        requests_ = std::make_shared<RequestGate>([](const std::string&) { return std::string(); });
    auto api = launcher::API::shared();
    if (!api)
        DebugLog("[Faction] exchange: the web client is not there: no goods\n");
    // With no web client both catalogues go in as nullopt, so the builder is still called and the
    // screen still opens. Row numbers are indexes into this vector: numberOfItems, cellForItem and
    // didSelectItem agree only while it stays as built.
    dataForCollectionView = faction::BuildExchangeGoods(api ? api->fractionStoreItems() : std::nullopt,
                                                        api ? api->inventoryItem() : std::nullopt);
}

// The notification centre knows this object by raw pointer, so the registration must not outlive
// it. This covers a screen that goes away without Back being tapped.
ExchangeViewController::~ExchangeViewController() { ui::NotificationCenter::defaultCenter().removeObservers(this); }

bool ExchangeViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    // front() needs at least one view, so an empty list is turned down before the tables are
    // tried.
    if (views.empty())
        return false;
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {{"headerView", &headerView}};
    const std::pair<const char*, std::shared_ptr<ui::CollectionView>*> lists[] = {{"collectionView", &collectionView}};
    // The second table is tried only when the first did not take the name; false means neither
    // did.
    return ConnectNamedOutlet(name, views.front(), plain) || ConnectNamedOutlet(name, views.front(), lists);
}

void ExchangeViewController::viewDidLoad()
{
    // Must come first: the lines below dereference headerView and collectionView, and header.load
    // in turn fills the header buttons that get their actions here.
    if (EnsureOutlets(headerView, collectionView))
        DebugLog("[Error]: ExchangeViewController: the interface file did not give every view\n");
    header.load(*headerView);
    // The actions are held by buttons this controller owns, so a strong pointer in them would keep
    // the controller alive for good.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto button = [weak](ui::Button& b, int64_t n) {
        b.addAction(ui::kTouchUpInside, [weak, n](ui::Control&) {
            auto self = std::dynamic_pointer_cast<ExchangeViewController>(weak.lock());
            if (!self)
                return;
            // Back also closes the screen, so it has its own method, which sends 11 itself. The
            // other numbers only go out as messages.
            if (n == 11)
                self->backButtonTaped();
            else
                self->sendButton(n);
        });
    };
    button(*header.exitButton, 1);
    button(*header.addMoneyButton, 2);
    button(*header.controlButton, 4);
    button(*header.documentButton, 5);
    button(*header.backButton, 11);
    collectionView->setBounces(false);
    collectionView->setBackgroundColor(ui::Color::clear());
    // Registered before the data source is attached, because cellForItem dequeues by this
    // identifier.
    faction::CellForExchange::registerIn(*collectionView);
    collectionView->setCollectionDelegate(this);
    collectionView->setDataSource(this);
    // An unknown balance leaves the label's text alone rather than showing a zero.
    if (fractionTokens)
        header.moneyLabel->setText(std::to_string(*fractionTokens));
    header.setFractionNameAndIcon(fractionId.value_or(0));
    // The raw pointer passed last only marks whose registration this is, for removeObservers. The
    // callback itself works through the weak pointer.
    ui::NotificationCenter::defaultCenter().addObserver(
        family::kNewTokensNotification, nullptr,
        [weak](const ui::Notification& n) {
            auto self = std::dynamic_pointer_cast<ExchangeViewController>(weak.lock());
            // A notification without a readable number keeps the balance already shown.
            if (auto v = family::NotificationValue(n); self && v)
                self->header.moneyLabel->setText(std::to_string(*v));
        },
        this);
    observing_ = true;
}

// Done on appearing rather than on loading, since dress takes the corner radii from the panels'
// current heights.
void ExchangeViewController::viewDidAppear(bool) { header.dress(true); }

// ---- 2. the goods ----

ExchangeViewController::PreviewPose ExchangeViewController::poseFor(int64_t objectID)
{
    // The values are ax, ay, az and zoom in that order: model 7385 is turned by 45, 90 and 70
    // degrees at zoom 0.8, and an unlisted one by 20, 180 and 0 at 0.7.
    switch (objectID) {
    case 7344:
        return {20, 180, 0, 0.5f};
    case 7374:
        return {20, 180, 0, 0.6f};
    case 7378:
        return {0, 0, 90, 0.5f};
    case 7385:
        return {45, 90, 70, 0.8f};
    case 7387:
        return {0, 90, 70, 0.8f};
    case 7390:
        return {0, 260, 0, 0.6f};
    default:
        return {20, 180, 0, 0.7f};
    }
}

int ExchangeViewController::numberOfItems(ui::CollectionView&, int)
{
    return static_cast<int>(dataForCollectionView.size());
}

std::shared_ptr<ui::CollectionViewCell> ExchangeViewController::cellForItem(ui::CollectionView& list,
                                                                           ui::IndexPath indexPath)
{
    auto cell = list.dequeueReusableCell(faction::CellForExchange::kReuseIdentifier, indexPath);
    auto* good = dynamic_cast<faction::CellForExchange*>(cell.get());
    const auto row = static_cast<size_t>(indexPath.row);
    // The sign is tested on the original int, because a negative row cast to size_t becomes a huge
    // number. A cell that cannot be filled is still returned, as it came from the list.
    if (!good || indexPath.row < 0 || row >= dataForCollectionView.size())
        return cell;
    const faction::FractionItemModel& g = dataForCollectionView[row];
    // Set before the preview is requested, since the callback compares it with the row that asked.
    good->row = indexPath.row;
    good->name->setText(ui::Uppercased(g.title));
    good->cost->setText(std::to_string(g.price));
    // A good with item id 0 gets the ready case picture and never asks for a render.
    if (g.itemID == 0) {
        good->imageOfItem->setImage(family::Picture("openCase"));
        return cell;
    }
    const PreviewPose pose = poseFor(g.objectID);
    // The render may finish after the cell has been reused or destroyed. The weak pointer covers
    // the second case and the row number the first: a preview asked for row 2 is dropped once the
    // cell shows row 8.
    std::weak_ptr<ui::View> weakCell = cell;
    const int asked = indexPath.row;
    GameRender::shared().requestRender(
        0, asked, g.objectID, 3, 3,
        [weakCell, asked](std::shared_ptr<ui::Image> image) {
            auto c = std::dynamic_pointer_cast<faction::CellForExchange>(weakCell.lock());
            // Only the cell that asked, and only while it still shows that good.
            if (c && image && c->row == asked)
                c->imageOfItem->setImage(image);
        },
        pose.ax, pose.ay, pose.az, static_cast<float>(g.shiftX), static_cast<float>(g.shiftY),
        static_cast<float>(g.shiftZ), pose.zoom);
    return cell;
}

std::optional<ui::Size> ExchangeViewController::sizeForItem(ui::CollectionView& list, ui::IndexPath)
{
    // Three cells to a row, each giving up 8 points for spacing: a list 324 wide gives 324 / 3 - 8
    // = 100, so a cell of 100 by 70. The floor of 1 keeps the size positive in a list not yet laid
    // out.
    const double w = std::max(1.0, list.bounds().width() / 3 - 8);
    return ui::Size{w, 0.7 * w};
}

void ExchangeViewController::didSelectItem(ui::CollectionView&, ui::IndexPath indexPath)
{
    const auto row = static_cast<size_t>(indexPath.row);
    if (indexPath.row < 0 || row >= dataForCollectionView.size())
        return;
    faction::SelectedGoods goods;
    // The good's own id goes out, not the row, so the message does not depend on the order of the
    // list.
    goods.uniqueID = dataForCollectionView[row].uniqueID;
    requests_->send(guiId, goods.encode());
}

// ---- 3. the buttons ----

void ExchangeViewController::sendButton(int64_t button)
{
    requests_->send(guiId, faction::ModelForButton{8, button}.encode());
}

void ExchangeViewController::backButtonTaped()
{
    // The message goes first, while the screen is still in place. The observer is dropped next, so
    // a later balance change no longer touches the removed header.
    sendButton(11);
    if (observing_) {
        ui::NotificationCenter::defaultCenter().removeObservers(this);
        observing_ = false;
    }
    // viewIfLoaded avoids building the view merely to take it away.
    if (auto v = viewIfLoaded())
        v->removeFromSuperview();
}
