// 1. creation  2. views and layout  3. the server's confirmations  4. side menu
// 5. grids: cells and previews  6. taps and moves  7. active slots
// The amount pop-up is PopUpViewControllerForTrunk.cpp, the slot cell the trade's.
#include "app/screens/storage/TrunkViewController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "app/screens/inventory/ScreenKit.h"
#include "app/screens/storage/PopUpViewControllerForTrunk.h"
#include "app/shell/GamePost.h"
#include "app/shell/ui/CustomScrollIndicator.h"
#include "app/shell/ui/OutletTables.h"
#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/Gesture.h"
#include "src/core/DebugLog.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/RunLoop.h"

using ui::Color;
using GUIID = GUIManager::GUIID;

namespace {
const Color kTrunkOrange = Color::rgb(255, 99, 24);
const Color kTrunkRed = Color::rgb(226, 49, 12);
const Color kTrunkPanel = Color::rgb(21, 21, 21, 0.65);

// A sum of two counts from the server, kept within int64.
int64_t TrunkAddCounts(int64_t a, int64_t b)
{
    int64_t sum = 0;
    // The builtin reports an overflow instead of wrapping. Two numbers can overflow only when they
    // have the same sign, so the sign of a alone tells which end to clamp to.
    if (__builtin_add_overflow(a, b, &sum))
        return a > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return sum;
}

// Looks up without inserting; operator[] would leave an empty entry behind for every row asked
// about. A null result means the row holds nothing.
TrunkItemRef TrunkFind(const TrunkItemMap& map, int key)
{
    auto it = map.find(key);
    return it != map.end() ? it->second : nullptr;
}

// Replaces the named layer under the view's content.
void TrunkLayerBehind(ui::View& v, const std::shared_ptr<ui::Layer>& layer, const std::string& name)
{
    // The old layer of that name goes first, so a repeated call swaps the layer instead of
    // stacking another. The loop uses its own vector because removal changes the view's list.
    for (const auto& l : std::vector<std::shared_ptr<ui::Layer>>(v.layer().sublayers()))
        if (l->name() == name)
            l->removeFromSuperlayer();
    layer->setName(name);
    layer->setZPosition(-1);
    v.layer().insertSublayer(layer, 0);
}
}  // namespace

// ---- 1. creation ----

TrunkViewController::TrunkViewController(const std::string& json, std::vector<ItemForInventoryJSON> catalogue)
{
    dismissTouches = true;
    guiId = GUIID::DIALOG_CAR_TRUNK;
    setNibName("TrunkViewController");
    // The indicators are made here, not with the views, so scrollViewDidScroll can dereference
    // them from the first scroll event on.
    for (auto* ind : {&indicator1, &indicator2}) {
        *ind = std::make_shared<CustomScrollIndicator>();
        (*ind)->setBackgroundColor(Color::rgb(37, 39, 54));
        (*ind)->scrollElement().setBackgroundColor(kTrunkRed);
    }
    model = storage::TrunkModel::decode(json);
    if (!model)
        return;  // an empty screen that ignores the server's answers
    data = std::move(catalogue);
    // The model does not hold the two grid arrays, so the text is parsed a second time for them:
    // it is the player's grid and ic the storage. With these arguments a parse error gives a
    // discarded value, which fails is_object, instead of an exception. A key that is absent or not
    // an array leaves its grid empty.
    auto whole = nlohmann::json::parse(json, nullptr, false);
    if (whole.is_object()) {
        if (whole.contains("it") && whole["it"].is_array())
            dataForPlayer = storage::BuildTrunkTable(whole["it"].dump(), data, false);
        if (whole.contains("ic") && whole["ic"].is_array())
            dataForTrunk = storage::BuildTrunkTable(whole["ic"].dump(), data, false);
    }
    // ai was already decoded into numbers, but BuildTrunkTable takes text, so it is written back
    // as JSON. The true selects active-slot keys instead of grid rows.
    dataForActivity = storage::BuildTrunkTable(nlohmann::json(model->ai).dump(), data, true);
    // The SIM card comes as the single number nm, not as a triple. A value other than 0 puts it
    // under active key 0, replacing anything the triples placed there.
    if (model->nm != 0)
        dataForActivity[0] = trade::SimCardEntry(model->nm);
}

// Callbacks that may run after the screen is gone carry this token and test it before they use the
// screen. A new deferred callback that captures this needs the same guard.
TrunkViewController::~TrunkViewController() { *alive_ = false; }

bool TrunkViewController::sendData(const std::string& json) { return PostJsonToGame(guiId, json); }

// ---- 2. views and layout ----

bool TrunkViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    // An empty list is turned down first, which makes front() below valid. Single outlets use just
    // that first view.
    if (views.empty())
        return false;
    auto one = views.front();
    // The strings have to equal the outlet names in the interface file, so spellings such as
    // weughtLabel cannot be corrected on this side alone.
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"titleLabel", &titleLabel},
                                                                         {"weughtLabel", &weughtLabel},
                                                                         {"weightPlayer", &weightPlayer},
                                                                         {"weightTrunk", &weightTrunk}};
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> buttons[] = {
        {"menuImageView", &menuImageView},         {"statisticImageView", &statisticImageView},
        {"donateImageView", &donateImageView},     {"redialMenuImageView", &redialMenuImageView},
        {"dailytasksImageView", &dailytasksImageView}, {"exitimageView", &exitimageView}};
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {{"leftBarView", &leftBarView},
                                                                       {"viewWithNick", &viewWithNick},
                                                                       {"viewReload", &viewReload},
                                                                       {"viewInsideInventory", &viewInsideInventory}};
    const std::pair<const char*, std::shared_ptr<ui::CollectionView>*> grids[] = {
        {"collectionView1", &collectionView1}, {"collectionView2", &collectionView2}};
    if (ConnectNamedOutlet(name, one, labels) || ConnectNamedOutlet(name, one, buttons) ||
        ConnectNamedOutlet(name, one, plain) || ConnectNamedOutlet(name, one, grids))
        return true;
    // These outlets keep the whole list, and its order matters: layout places lines, slots and
    // slot pictures by index, and a picture belongs to the slot at the same position.
    if (name == "cellsFromScrollView")
        cellsFromScrollView = views;
    else if (name == "horLines")
        horLines = views;
    else if (name == "imageCells")
        imageCells = ViewsOfKind<ui::ImageView>(views);
    else
        return false;
    return true;
}

// Outlets the interface file did not connect get detached stand-ins: a broken file gives
// an empty screen that still answers, never a crash.
void TrunkViewController::connectViews()
{
    bool missing = EnsureOutlets(titleLabel, weughtLabel, weightPlayer, weightTrunk, menuImageView,
                                            statisticImageView, donateImageView, redialMenuImageView,
                                            dailytasksImageView, exitimageView, leftBarView, viewWithNick, viewReload,
                                            viewInsideInventory, collectionView1, collectionView2);
    // The |= makes the call run even when an outlet is already known to be missing; a
    // short-circuiting || would leave the active slots unprepared.
    missing |= inventory::PrepareActiveSlotViews(cellsFromScrollView, imageCells);
    if (missing)
        DebugLog("[Error]: TrunkViewController: the interface file did not connect every view\n");
    for (auto* g : {collectionView1.get(), collectionView2.get()}) {
        inventory::SetItemGridFlow(*g);
        // The scroll indicator lies over the grid's right edge: the fourth column and its
        // count badges keep clear of it (four cells of width/4 - 8 leave 32 points).
        ui::FlowLayout flow = g->layout();
        flow.minimumInteritemSpacing = 4;
        flow.sectionInset.left = 3;
        flow.sectionInset.right = CustomScrollIndicator::kWidth + 6;
        // flow is a local copy, so the spacing takes effect only when it is set back. The changes
        // come after SetItemGridFlow so that they win over its values.
        g->setLayout(flow);
        g->setBounces(false);
    }
}

void TrunkViewController::viewDidLoad()
{
    // Has to come first: the code below dereferences the outlets without checking them, and
    // connectViews is what fills those the interface file left out.
    connectViews();
    std::weak_ptr<bool> alive = alive_;
    auto onTap = [alive](ui::View& v, std::function<void()> action) {
        inventory::OnTapWhileAlive(v, alive, std::move(action));
    };
    for (auto& slot : cellsFromScrollView) {
        // The tag is the active-slot key, read once here. cellsScrollViewClick also uses it as an
        // index into cellsFromScrollView, so tags have to follow the order of that list.
        const int k = slot->tag();
        onTap(*slot, [this, k] { cellsScrollViewClick(k); });
    }
    onTap(*exitimageView, [this] { exitClick(); });
    onTap(*menuImageView, [this] { menuClick(); });
    onTap(*statisticImageView, [this] { statisticClick(); });
    onTap(*donateImageView, [this] { donateClick(); });
    onTap(*redialMenuImageView, [this] { radialClick(); });
    onTap(*dailytasksImageView, [this] { kestrelPassClick(); });
    for (auto* g : {collectionView1.get(), collectionView2.get()}) {
        // Registration goes before the data source is set, so that cellForItem can dequeue this
        // cell kind under its reuse identifier.
        CustomCollectionViewCells1::registerIn(*g);
        g->setCollectionDelegate(this);
        g->setDataSource(this);
    }
    weightTrunk->setFont(weughtLabel->font());
    weightPlayer->setFont(weughtLabel->font());
    // Without a model the labels keep the text from the interface file. The storage label shows bw
    // against cw, the player's label w against mw.
    if (model) {
        setWeightText(model->bw, model->cw, *weightTrunk);
        setWeightText(model->w, model->mw, *weightPlayer);
        if (auto title = storage::TitleForStorage(model->tb))
            titleLabel->setText(*title);
    }
}

void TrunkViewController::viewDidAppear(bool)
{
    // Runs here and not in viewDidLoad because the gradients and lines copy the bounds their views
    // have at this moment, so the frames must already be set.
    setUpLayout();
    UIScrollView::pinIndicatorRight(*collectionView1, *indicator1, 0);
    UIScrollView::pinIndicatorRight(*collectionView2, *indicator2, 0);
    renderActiveSlots();
}

void TrunkViewController::viewDidLayoutSubviews()
{
    const ui::Rect b = view().bounds();
    const double m = 8, W = b.width(), H = b.height();
    const double barW = 56;
    leftBarView->setFrame({m, m, barW, H - 2 * m});
    const std::shared_ptr<ui::ImageView> menu[] = {menuImageView,       statisticImageView,  donateImageView,
                                                   redialMenuImageView, dailytasksImageView, exitimageView};
    const double tabH = (H - 2 * m) / 6;
    // The captions at the interface file's 8 points, never below the window's least.
    const double captionSize = std::max(8.0, ui::LeastReadableFontSize(view()));
    for (size_t k = 0; k < 6; ++k) {
        menu[k]->setFrame({0, k * tabH, barW, tabH - 2});
        // A button without subviews has no caption to place. Otherwise the first subview is
        // stretched over the button, and its font is set only when the size differs.
        if (menu[k]->subviews().empty())
            continue;
        menu[k]->subviews().front()->setFrame(menu[k]->bounds());
        if (auto* caption = dynamic_cast<ui::Label*>(menu[k]->subviews().front().get());
            caption && caption->font().size != captionSize)
            caption->setFont(caption->font().withSize(captionSize));
    }
    // Storage on the left, the player's inventory with its active slots on the right.
    const double x0 = m + barW + m, half = (W - x0 - 2 * m) / 2;
    // The space beside the bar is split into two equal halves. With W = 800, x0 is 72, half is
    // (800 - 72 - 16) / 2 = 356 and the right half starts at 436, ending 8 points before the edge.
    const double headH = 30;
    viewWithNick->setFrame({x0, m, half, headH});
    titleLabel->setFrame({10, 0, half * 0.5, headH});
    // A frame is relative to the superview. When the weight label sits in a panel of its own, the
    // panel takes the offset and the label starts at 0; directly on the root view, the label needs
    // the offset itself.
    if (auto* panel = weightTrunk->superview(); panel && panel != &view()) {
        panel->setFrame({x0 + half * 0.5, m, half * 0.5, headH});
        weightTrunk->setFrame({0, 0, half * 0.5 - 10, headH});
    } else {
        weightTrunk->setFrame({x0 + half * 0.5, m, half * 0.5 - 10, headH});
    }
    collectionView1->setFrame({x0, m + headH + 4, half, H - 2 * m - headH - 4});
    const double x1 = x0 + half + m;
    viewReload->setFrame({x1, m, half, headH});
    if (!viewReload->subviews().empty())
        viewReload->subviews().front()->setFrame({10, 0, half * 0.4, headH});
    weughtLabel->setFrame({x1 + half * 0.4, m, half * 0.2, headH});
    weightPlayer->setFrame({x1 + half * 0.6, m, half * 0.4 - 10, headH});
    // Weights too long for one line at the least readable size take two.
    WrapOnlyPastOneLine(*weightTrunk, 2);
    WrapOnlyPastOneLine(*weightPlayer, 2);
    // Eight square slots with seven gaps of 4 points fill the right half. For half = 356 the side
    // is floor(328 / 8) = 41, and 8 * 41 + 28 gives 356 again. Rounding down keeps the row from
    // growing past the half.
    const double side = std::floor((half - 7 * 4) / 8);
    const double gridTop = m + headH + 4;
    // The height leaves room for the line and the slot row below. With H = 400 and side = 41 the
    // grid runs from 42 to 342, the line lies at 346 and the slots start at 351, so 4 points stay
    // free on both sides of the line.
    viewInsideInventory->setFrame({x1, gridTop, half, H - gridTop - 2 * m - side - 1});
    // Placed at 0, 0 because this grid is laid out inside viewInsideInventory, whose height was
    // set just above and is read here.
    collectionView2->setFrame({0, 0, half, viewInsideInventory->bounds().height()});
    if (horLines.size() > 0)
        horLines[0]->setFrame({x1, H - m - side - m / 2 - 1, half, 1});
    if (horLines.size() > 1)
        horLines[1]->setFrame({x0, m + headH + 1, half, 1});
    for (size_t k = 0; k < cellsFromScrollView.size(); ++k) {
        cellsFromScrollView[k]->setFrame({x1 + k * (side + 4), H - m - side, side, side});
        if (k < imageCells.size())
            imageCells[k]->setFrame({2, 2, side - 4, side - 4});
    }
}

void TrunkViewController::setUpLayout()
{
    cornerRadius = view().bounds().width() / 100;
    view().setBackgroundColor(Color::rgb(0, 0, 0, 0.6));
    for (auto& line : horLines) {
        TrunkLayerBehind(*line, inventory::MakeFadingLine(line->bounds()), "trunkLine");
    }
    viewWithNick->setBackgroundColor(Color::clear());
    {
        auto g = std::make_shared<ui::GradientLayer>();
        g->setColors({kTrunkOrange, Color::rgb(198, 0, 0)});
        g->setLocations({0, 1});
        g->setStartPoint({0.25, 0.5});
        g->setEndPoint({0.75, 0.5});
        g->setFrame(viewWithNick->bounds());
        g->setCornerRadius(4);
        TrunkLayerBehind(*viewWithNick, g, "trunkNick");
    }
    viewWithNick->layer().setCornerRadius(4);
    for (auto* v : {viewReload.get(), viewInsideInventory.get(), leftBarView.get()}) {
        v->setBackgroundColor(kTrunkPanel);
        v->layer().setCornerRadius(4);
    }
    for (auto& v : cellsFromScrollView) {
        v->setBackgroundColor(kTrunkPanel);
        v->layer().setCornerRadius(4);
    }
    for (auto* g : {collectionView1.get(), collectionView2.get()}) {
        g->layer().setCornerRadius(cornerRadius);
        g->setBackgroundColor(Color::rgb(15, 15, 15, 0.65));
        g->layer().setOpacity(0.85);
        g->layer().setZPosition(-1);
    }
}

void TrunkViewController::setWeightText(int64_t weight, int64_t maximum, ui::Label& label)
{
    inventory::SetWeightText(weight, maximum, label);
}

// ---- 3. the server's confirmations ----

inventory::PendingRequests<TrunkViewController::MoveRequest>& TrunkViewController::pendingFor(int64_t t)
{
    // The answer records carry no row or item, so what was moved is known only from the request
    // remembered here. Each kind has its own queue, and answers are matched to requests by order
    // alone.
    return t == 0 ? pendingIn_ : t == 1 ? pendingOut_ : t == 2 ? pendingActive_ : pendingSim_;
}

void TrunkViewController::receiveJSON(const std::string& json)
{
    auto out = storage::TrunkOutput::decode(json);
    if (!out || !model)
        return;
    // Unknown kinds must be dropped before pendingFor, which maps every value other than 0, 1 and
    // 2 to the SIM card's queue; such a message would use up a SIM request.
    if (out->t != 0 && out->t != 1 && out->t != 2 && out->t != 9)
        return;
    // Every answer of the kind answers its oldest request, a refusal too.
    const auto request = pendingFor(out->t).take();
    // The test comes after take() on purpose. If a refused request stayed in the queue, the next
    // success would be applied to the wrong move.
    if (out->s != 1)
        return;
    if (out->t == 0 || out->t == 1)
        onGridMove(json, out->t == 0, request);
    else
        onActiveMove(json, out->t == 2, request);
}

void TrunkViewController::onGridMove(const std::string& json, bool intoStorage,
                                     const std::optional<MoveRequest>& request)
{
    auto r = storage::NewDataTrunk::decode(json);
    if (!r)
        return;
    // The weights are shown even when no request is waiting, since they are totals from the server
    // and do not depend on knowing which item moved.
    setWeightText(r->w, model->mw, *weightPlayer);
    setWeightText(r->bw, model->cw, *weightTrunk);
    if (!request)
        return;
    TrunkItemMap& source = intoStorage ? dataForPlayer : dataForTrunk;
    TrunkItemMap& destination = intoStorage ? dataForTrunk : dataForPlayer;
    const int src = request->from, dst = request->to;
    const int64_t n = request->amount;
    TrunkItemRef e = TrunkFind(source, src);
    TrunkItemRef there = TrunkFind(destination, dst);
    // The rows must still hold what the request moved: the item at the source, nothing or
    // the same item at the destination.
    if (!e || !e->item || e->itemId() != request->itemId || (there && there->itemId() != request->itemId)) {
        DebugLog("[Trunk] the answer's move from row %d to %d no longer fits: not applied\n", src, dst);
        return;
    }
    // Null here means the count is not a number. Such an entry takes the else branch below and
    // moves as a whole.
    const int64_t* c = e->intCount();
    const int64_t* t = there ? there->intCount() : nullptr;
    // Only part of the stack leaves. With 10 at the source, 4 moved and 3 already at the
    // destination, the source keeps 6 and a new entry holds 7. The new entry is needed because the
    // old one stays in its row.
    if (c && *c > n) {
        auto made = std::make_shared<ItemForTrunkWithParameters>();
        made->item = e->item;
        // sendMove requests such items with an amount of 1, whatever value they store. A stored 50
        // therefore arrives here as 50 > 1, and subtracting would wrongly leave 49 behind.
        if (trade::NeverSplit(e->itemId())) {
            made->count = e->count;  // moves whole, its value untouched
            source.erase(src);
        } else {
            e->count = *c - n;
            made->count = t ? TrunkAddCounts(n, *t) : n;
        }
        destination[dst] = made;
    } else {
        // The whole stack leaves, so the source entry itself moves and replaces what was there. It
        // first takes over the destination's count: 5 moved onto 3 gives 8. The sum is clamped,
        // not wrapped.
        if (c && t)
            e->count = TrunkAddCounts(*c, *t);
        destination[dst] = e;
        source.erase(src);
    }
    reloadLater();
    // The picks go when they are still the request's; a newer pick of the player stays.
    const auto& from = intoStorage ? transportCell2 : transportCell1;
    // A move into the storage began with a pick in the player's grid, so that pick is the one
    // compared. If the request came from row 3 and the player has since picked row 5, the picks
    // stay.
    if (!from || from->row == src) {
        transportCell1.reset();
        transportCell2.reset();
        activeCell1.reset();
        activeCell2.reset();
    }
    count = 1;
}

void TrunkViewController::onActiveMove(const std::string& json, bool withLimits,
                                       const std::optional<MoveRequest>& request)
{
    if (!request)
        return;
    // Only the answer with t 2 brings new limits; the SIM card's answer goes straight to the move.
    // They are stored before the reload below, because numberOfItems reads sl.
    if (withLimits) {
        auto r = storage::NewActiveTrunk::decode(json);
        if (!r)
            return;
        model->sl = r->ns;
        model->mw = r->nw;
        setWeightText(model->w, model->mw, *weightPlayer);
    }
    const int k = request->from;
    const int row = request->to;
    TrunkItemRef e = TrunkFind(dataForActivity, k);
    // Stricter than a move between grids: the destination row must be empty, so nothing is merged
    // here. The slot must also still hold the item that was requested.
    if (!e || e->itemId() != request->itemId || TrunkFind(dataForPlayer, row)) {
        DebugLog("[Trunk] the answer's move from active key %d to row %d no longer fits: not applied\n", k, row);
        return;
    }
    dataForActivity.erase(k);
    dataForPlayer[row] = e;
    // renderActiveSlots visits only keys still in the table and does not hide pictures, so the
    // emptied slot has to be hidden here.
    if (k >= 0 && k < static_cast<int>(imageCells.size()))
        imageCells[k]->setHidden(true);
    reloadLater();
    renderActiveSlots();
    // Each pick is dropped only if it is the one this move used, so a choice made while the answer
    // was under way survives.
    if (transportableCellFromActiveSlot == k)
        transportableCellFromActiveSlot.reset();
    if (transportCell2 && transportCell2->row == row)
        transportCell2.reset();
}

void TrunkViewController::reloadLater()
{
    std::weak_ptr<bool> alive = alive_;
    // The grids reload in a later turn of the main queue, not in the middle of the current change.
    // The token is tested before any member is touched, as the screen may be gone by then.
    ui::MainQueue::async([this, alive] {
        if (!alive.lock())
            return;
        collectionView1->reloadData();
        collectionView2->reloadData();
    });
}

// ---- 4. side menu ----

void TrunkViewController::sideMenu(int64_t t)
{
    // One message: a second tap before the router removes the screen sends nothing.
    if (GUIManager::shared().isClosing(guiId))
        return;
    storage::ModelMenu m;
    m.t = t;
    sendData(m.encode());
    // The router may drop this screen on close: keep it alive to the end of the tap.
    auto self = shared_from_this();
    GUIManager::shared().closeInterface(guiId);
    // Choice 6 also opens DIALOG_MENU from here, by handing it a message directly. This follows
    // closeInterface, so this screen is already being closed.
    if (t == 6)
        GUIManager::shared().onJsonData(GUIID::DIALOG_MENU, R"({"o":1})");
}

// ---- 5. grids: cells and previews ----

int TrunkViewController::numberOfItems(ui::CollectionView& grid, int)
{
    if (!model)
        return 0;
    // The count is clamped to 0 to 200, so an excessive number from the server cannot produce an
    // unbounded grid.
    return storage::BoundedCells(&grid == collectionView1.get() ? model->sb : model->sl);
}

std::shared_ptr<ui::CollectionViewCell> TrunkViewController::cellForItem(ui::CollectionView& grid,
                                                                        ui::IndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<CustomCollectionViewCells1>(
        grid.dequeueReusableCell(CustomCollectionViewCells1::kReuseIdentifier, indexPath));
    if (!cell)
        return grid.dequeueReusableCell("plain", indexPath);
    // Cells are reused, so the glow is added only the first time and then kept on the cell;
    // otherwise every reuse would add one more.
    if (!cell->glow) {
        auto g = inventory::MakeSlotGlow(cell->bounds());
        g->setZPosition(-1);  // the trade's glow has none
        cell->layer().insertSublayer(g, 0);
        cell->glow = g;
    }
    // The tag records which row the cell stands for now; willDisplay's picture check compares it
    // to notice that a cell was reused.
    cell->setTag(indexPath.row);
    return cell;
}

std::optional<ui::Size> TrunkViewController::sizeForItem(ui::CollectionView& grid, ui::IndexPath)
{
    return inventory::ItemGridCellSize(grid);
}

TrunkItemRef TrunkViewController::recordAt(const ui::CollectionView& grid, int row) const
{
    if (&grid == collectionView1.get())
        return TrunkFind(dataForTrunk, row);
    if (&grid == collectionView2.get())
        return TrunkFind(dataForPlayer, row);
    return nullptr;
}

void TrunkViewController::willDisplay(ui::CollectionView& grid, ui::CollectionViewCell& c, ui::IndexPath indexPath)
{
    auto* cell = dynamic_cast<CustomCollectionViewCells1*>(&c);
    if (!cell)
        return;
    const int row = indexPath.row;
    const bool storageGrid = &grid == collectionView1.get();
    TrunkItemRef record = recordAt(grid, row);
    auto inv = record ? record->asInventoryItem() : std::nullopt;
    // A reused cell may still show its former item, so a row without a displayable record has to
    // be cleared explicitly.
    if (!inv) {
        cell->showEmpty();
        return;
    }
    cell->configure(record.get());
    // A late picture lands only where the same record still is.
    std::weak_ptr<ItemForTrunkWithParameters> shown = record;
    ui::CollectionView* which = &grid;
    // Rows stay below 200, so storage requests use ids 0 to 199 and the player's start at 200; the
    // two grids do not share an id.
    const int64_t base = storageGrid ? storage::kStoragePreviewBase : storage::kPlayerPreviewBase;
    inventory::ShowItemPreview(cell->shared_from_this(), cell->imageCell, base + row, *inv, true, alive_,
                               [this, which, shown, row](const ui::View& v) {
                                   // Three things can make a picture late: the record is gone, the
                                   // cell now serves another row, or the row holds another record.
                                   // A cell reused for row 20 fails a request made for row 3 by
                                   // its tag.
                                   auto r = shown.lock();
                                   return r && v.tag() == row && recordAt(*which, row) == r;
                               });
}

void TrunkViewController::scrollViewDidScroll(ui::ScrollView& s)
{
    if (&s == collectionView1.get()) {
        UIScrollView::updateCustomScrollIndicator(s, *indicator1);
        indicator1->setHidden(false);
    } else if (&s == collectionView2.get()) {
        UIScrollView::updateCustomScrollIndicator(s, *indicator2);
        indicator2->setHidden(false);
    }
}

// ---- 6. taps and moves ----

void TrunkViewController::didSelectItem(ui::CollectionView& grid, ui::IndexPath indexPath)
{
    // A tap either picks an item or names a destination. Tapping an item makes it its grid's pick
    // and, if the other grid's pick has the same item id, starts a merge onto it. Tapping an empty
    // cell moves the other grid's pick there; in the player's grid it can also receive an item
    // picked from an active slot.
    const bool storageGrid = &grid == collectionView1.get();
    if (!storageGrid && &grid != collectionView2.get())
        return;
    auto& bordered = storageGrid ? activeCell1 : activeCell2;
    if (bordered)
        inventory::ClearBorder(grid.cellForItem(*bordered));
    bordered = indexPath;
    auto* cell = dynamic_cast<CustomCollectionViewCells1*>(grid.cellForItem(indexPath));
    if (!cell)
        return;
    inventory::HighlightBorder(cell, kTrunkRed);
    const int r = indexPath.row;
    auto refusedByFold = [](const TrunkItemMap& map, const ItemForTrunkWithParameters& s) {
        // An item with fold 0 may not take an empty cell in a grid that already holds the same id.
        // If the storage has item 12 with fold 0, another 12 is refused here but can still be
        // tapped onto the existing one. Other fold values pass.
        if (!s.item || s.item->fold != 0)
            return false;
        for (const auto& [key, e] : map)
            if (e && e->item && e->item->id == s.item->id)
                return true;
        return false;
    };
    if (storageGrid) {
        auto here = TrunkFind(dataForTrunk, r);
        if (here && here->item) {
            // The pick is stored before the other grid is examined, so it remains for a later tap
            // even when no merge follows.
            transportCell1 = indexPath;
            if (!transportCell2)
                return;
            auto s = TrunkFind(dataForPlayer, transportCell2->row);
            if (!s || !s->item || s->item->id != here->item->id)
                return;
            moveIntoStorage(s, transportCell2->row, r);
            return;
        }
        // The table changes before the queued reload, so a cell can still show an item its row no
        // longer has. Testing the cell too stops a move onto something the player still sees.
        if (!transportCell2 || cell->isOccupied())
            return;
        auto s = TrunkFind(dataForPlayer, transportCell2->row);
        if (!s || !s->item || refusedByFold(dataForTrunk, *s))
            return;
        moveIntoStorage(s, transportCell2->row, r);
        return;
    }
    auto here = TrunkFind(dataForPlayer, r);
    if (here) {
        transportCell2 = indexPath;
        if (!transportCell1)
            return;
        auto s = TrunkFind(dataForTrunk, transportCell1->row);
        if (!s || !s->item || !here->item || s->item->id != here->item->id)
            return;
        moveOutOfStorage(s, transportCell1->row, r);
        return;
    }
    // The storage pick is tried first and returns; the active-slot pick below is considered only
    // when this branch is not taken.
    if (transportCell1 && !cell->isOccupied()) {
        auto s = TrunkFind(dataForTrunk, transportCell1->row);
        if (!s || !s->item || refusedByFold(dataForPlayer, *s))
            return;
        moveOutOfStorage(s, transportCell1->row, r);
        return;
    }
    if (!transportableCellFromActiveSlot)
        return;
    auto a = TrunkFind(dataForActivity, *transportableCellFromActiveSlot);
    if (!a || !a->item)
        return;
    const int key = *transportableCellFromActiveSlot;
    // The SIM card has no move record of its own. It uses TrunkOutput with t 9, where s carries
    // the destination row on the way out and the result on the way back.
    if (a->item->id == inventory::kSimCardId) {
        if (pendingSim_.full("[Trunk]"))
            return;
        storage::TrunkOutput sim;
        sim.t = 9;
        sim.s = r;
        // A request is remembered only when the post succeeded. Answers are matched by order, so
        // an entry for a message that never left would shift every later answer of its kind.
        if (sendData(sim.encode()))
            pendingSim_.push({key, r, a->item->id, 1});
        transportCell2 = indexPath;
    } else if (a->oldSlot) {
        if (pendingActive_.full("[Trunk]"))
            return;
        transportCell2 = indexPath;
        storage::ReplaceItemsActivity m;
        m.ga = a->item->id;
        // The message needs the server's slot number, while the queued request keeps the local
        // key, because onActiveMove looks the item up in dataForActivity by that key.
        m.os = *a->oldSlot;
        m.s = r;
        if (sendData(m.encode()))
            pendingActive_.push({key, r, m.ga, 1});
    }
}

void TrunkViewController::moveIntoStorage(const TrunkItemRef& source, int sourceRow, int destinationRow)
{
    sendMove(true, source, sourceRow, destinationRow);
}

void TrunkViewController::moveOutOfStorage(const TrunkItemRef& source, int sourceRow, int destinationRow)
{
    sendMove(false, source, sourceRow, destinationRow);
}

void TrunkViewController::sendMove(bool intoStorage, const TrunkItemRef& s, int sourceRow, int destinationRow)
{
    // Decides whether there is an amount to choose. A count of 1, a text count, an item that never
    // splits, the character item and the SIM card are sent at once with v = 1; a stack of 20
    // ordinary items opens the pop-up.
    const int64_t* c = s->intCount();
    const bool whole = (c && *c == 1) || s->textCount() || trade::NeverSplit(s->itemId()) ||
                       s->itemId() == inventory::kCharacterItemId || s->itemId() == inventory::kSimCardId;
    auto& pending = intoStorage ? pendingIn_ : pendingOut_;
    // Tested before sending and before opening the pop-up, since a move without a place in the
    // queue could not be applied when its answer came.
    if (pending.full("[Trunk]"))
        return;
    if (whole) {
        storage::ReplaceItemsTrunk m;
        m.t = intoStorage ? 0 : 1;
        m.ga = s->item->id;
        m.os = sourceRow;
        m.ns = destinationRow;
        m.v = 1;
        if (sendData(m.encode()))
            pending.push({sourceRow, destinationRow, m.ga, 1});
        return;
    }
    auto popUp = std::make_shared<PopUpViewControllerForTrunk>();
    // The pop-up turns this back into the record's t: trade becomes 0, into the storage, and
    // cancel becomes 1, out of it.
    popUp->type = intoStorage ? TradeType::trade : TradeType::cancel;
    popUp->setItem(s, sourceRow, destinationRow);
    // The pop-up holds its delegate weakly and locks it on use, so it does not keep this screen
    // alive.
    popUp->delegate = std::dynamic_pointer_cast<TrunkViewController>(shared_from_this());
    // What the pop-up sent waits for its answer like a direct move.
    std::weak_ptr<bool> alive = alive_;
    // Copied now because the record may change or leave its row while the pop-up is open; the
    // request must name the item that was chosen.
    const int64_t itemId = s->item->id;
    popUp->onSent = [this, alive, intoStorage, sourceRow, destinationRow, itemId](int64_t amount) {
        if (alive.lock())
            (intoStorage ? pendingIn_ : pendingOut_).push({sourceRow, destinationRow, itemId, amount});
    };
    addChild(popUp);
    auto v = popUp->viewRef();
    v->setFrame(view().bounds());
    view().addSubview(v);
    popUp->didMoveToParent(this);
}

// ---- 7. active slots ----

void TrunkViewController::cellsScrollViewClick(int key)
{
    if (activeCellForActiveSlot && *activeCellForActiveSlot >= 0 &&
        *activeCellForActiveSlot < static_cast<int>(cellsFromScrollView.size()))
        inventory::ClearBorder(cellsFromScrollView[*activeCellForActiveSlot].get());
    if (activeCell1)
        inventory::ClearBorder(collectionView1->cellForItem(*activeCell1));
    activeCellForActiveSlot = key;
    if (key >= 0 && key < static_cast<int>(cellsFromScrollView.size()))
        inventory::HighlightBorder(cellsFromScrollView[key].get(), kTrunkOrange);
    // Only a slot that holds an entry becomes the pick. Tapping an empty slot drops the earlier
    // pick, so a later tap in the player's grid cannot send an item the player no longer has
    // selected.
    if (dataForActivity.count(key))
        transportableCellFromActiveSlot = key;
    else
        transportableCellFromActiveSlot.reset();
}

void TrunkViewController::renderActiveSlots()
{
    for (const auto& [key, record] : dataForActivity) {
        // The key doubles as the index into imageCells, so an entry whose key has no picture view
        // is skipped instead of read out of range.
        if (key < 0 || key >= static_cast<int>(imageCells.size()))
            continue;
        auto inv = record ? record->asInventoryItem() : std::nullopt;
        if (!inv)
            continue;
        auto& image = imageCells[key];
        // Slots start from whatever visibility they had, so a filled one is shown explicitly;
        // hiding is left to onActiveMove.
        image->setHidden(false);
        std::weak_ptr<ItemForTrunkWithParameters> shown = record;
        const int k = key;
        inventory::ShowItemPreview(image, image, storage::kActivePreviewBase + key, *inv, false, alive_,
                                   [this, shown, k](const ui::View&) {
                                       return TrunkFind(dataForActivity, k) == shown.lock();
                                   });
    }
}
