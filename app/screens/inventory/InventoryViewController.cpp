// 1. opening  2. views and their look  3. incoming messages  4. the player's actions
// 5. the grid: cells, taps and moves  6. confirmations of moves  7. previews and panels
// The delete pop-up is PopUpViewControllerForInventory.cpp; cells InventoryCells.cpp.
#include "app/screens/inventory/InventoryViewController.h"

#include <algorithm>
#include <cmath>
#include <vector>


#include "app/screens/inventory/PopUpViewControllerForInventory.h"
#include "app/screens/inventory/ScreenKit.h"
#include "app/screens/shared/NickList.h"
#include "app/screens/trade/TradeViewController.h"
#include "app/shell/GamePost.h"
#include "app/shell/ui/CustomScrollIndicator.h"
#include "app/shell/ui/OutletTables.h"
#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Label.h"
#include "platform/ui/Path.h"
#include "platform/ui/RunLoop.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/ios.h"

using ui::Color;
using GUIID = GUIManager::GUIID;

namespace {
const Color kInventoryHighlight = Color::rgb(255, 99, 24);

// The text of an integer for labels; a count sent as text is shown as text.
std::string InventoryNumber(int64_t n) { return std::to_string(n); }
}  // namespace

// ---- 1. opening ----

void RegisterInventoryInterfaceClasses()
{
    // The static's initialiser runs once per process, however many inventories open. The
    // constructor calls this before it sets the nib name, so both custom classes are known by the
    // time the interface file needs them.
    static const bool registered = [] {
        ui::InterfaceFile::registerClass("ProgressViewForInventory", [] { return ui::make<ProgressViewForInventory>(); });
        ui::InterfaceFile::registerClass("ViewForActiveInventory", [] { return ui::make<ViewForActiveInventory>(); });
        return true;
    }();
    (void)registered;
}

// Turns the opening message into the state the views show later: the player's record first, then
// the active bar, the grid and the opening mode i. When the record does not decode, model, both
// item maps and i stay empty, so the other methods test model before they read it.
InventoryViewController::InventoryViewController(const std::string& json, std::vector<ItemForInventoryJSON> catalogue)
{
    dismissTouches = true;
    guiId = GUIID::DIALOG_USER_INVENTORY;
    RegisterInventoryInterfaceClasses();
    setNibName("InventoryViewController");
    indicator = std::make_shared<CustomScrollIndicator>();
    indicator->setBackgroundColor(Color::rgb(37, 39, 54));
    indicator->scrollElement().setBackgroundColor(Color::rgb(226, 49, 12));
    firstData = json;
    data = std::move(catalogue);
    model = inventory::ModelForData::decode(json);
    if (!model)
        return;  // the screen opens empty
    {
        // BuildItemMap takes parsed JSON elements, while ai is already decoded to plain integers,
        // so each number is wrapped again. The list stays flat: 134, 7, 6 is one triple, item 134
        // with the value 7 in server slot 6, and ends up under key 1 if the catalogue has the
        // item.
        std::vector<codable::Object::Element> ai(model->ai.size());
        for (size_t k = 0; k < ai.size(); ++k) {
            ai[k].kind = codable::Object::Element::Integer;
            ai[k].integer = model->ai[k];
        }
        dataForActiveInventory = inventory::BuildItemMap(ai, data, true);
    }
    // The decode above read the message as an object: the router's parse serves again.
    if (auto it = GUIManager::parsedMessage(json).elements("it"))
        dataForMainInventory = inventory::BuildItemMap(*it, data, false);
    // The SIM card is not part of ai but comes as the number nm, where 0 means none. It takes key
    // 0, which no server slot maps to, so it cannot collide with an item from the list.
    if (model->nm != 0)
        dataForActiveInventory[0] = inventory::SimCardItem(model->nm);
    // A value of 1 makes viewDidAppear lay the trade screen over the inventory. Without a readable
    // i the plain inventory opens.
    i = inventory::DecodeRequiredInt(json, "i", "I");
}

// The blocks posted to the main queue and the render callback keep a weak_ptr to alive_ and lock
// it before they use this object. A new deferred callback needs the same guard, since it can run
// after the screen is gone.
InventoryViewController::~InventoryViewController() { *alive_ = false; }

// The number of grid cells open to the player: sl held between 0 and 40, so 55 opens 40 cells and
// -1 opens none. The clamp is done in 64 bits before the cast, so a huge value cannot wrap to a
// small or negative int. cellForItem shows the cells from this number on as locked.
int InventoryViewController::usableSlots() const
{
    if (!model)
        return 0;
    return static_cast<int>(std::clamp<int64_t>(model->sl, 0, inventory::kMainSlots));
}

// ---- 2. views and their look ----

bool InventoryViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    // Files the views connected under a name; false means an empty list or an unknown name. Single
    // outlets take the first view. A view of another class casts to null, which leaves the outlet
    // as if it had not been connected.
    if (views.empty())
        return false;
    auto one = views.front();
    auto all = [&](std::vector<std::shared_ptr<ui::View>>& out) { out = views; };
    if (name == "leftPanel")
        leftPanel_ = one;
    else if (name == "rightPanel")
        rightPanel_ = one;
    else if (name == "collectionView")
        collectionView_ = std::dynamic_pointer_cast<ui::CollectionView>(one);
    else if (name == "nick")
        nick = std::dynamic_pointer_cast<ui::Label>(one);
    else if (name == "level")
        level = std::dynamic_pointer_cast<ui::Label>(one);
    else if (name == "weight")
        weight = std::dynamic_pointer_cast<ui::Label>(one);
    else if (name == "selectedItemTitle")
        selectedItemTitle = std::dynamic_pointer_cast<ui::Label>(one);
    else if (name == "selectedItemDescription")
        selectedItemDescription = std::dynamic_pointer_cast<ui::Label>(one);
    else if (name == "selectedItemCount")
        selectedItemCount = std::dynamic_pointer_cast<ui::Label>(one);
    else if (name == "selectedItemImage")
        selectedItemImage = std::dynamic_pointer_cast<ui::ImageView>(one);
    else if (name == "VIPImage")
        VIPImage = std::dynamic_pointer_cast<ui::ImageView>(one);
    else if (name == "skinImage")
        skinImage = std::dynamic_pointer_cast<ui::ImageView>(one);
    else if (name == "viewForIndicators")
        viewForIndicators = one;
    else if (name == "viewForWeight")
        viewForWeight = one;
    else if (name == "exitButton")
        exitButton = one;
    else if (name == "viewForHeavinessIndicator")
        viewForHeavinessIndicator = std::dynamic_pointer_cast<ProgressViewForInventory>(one);
    else if (name == "viewForHungerIndicator")
        viewForHungerIndicator = std::dynamic_pointer_cast<ProgressViewForInventory>(one);
    else if (name == "useButton")
        all(useButton);
    else if (name == "tradeButton")
        all(tradeButton);
    else if (name == "deleteButton")
        all(deleteButton);
    else if (name == "separators")
        all(separators);
    else if (name == "menuButtons")
        menuButtons = ViewsOfKind<ui::ImageView>(views);
    else if (name == "activeInventory")
        activeInventory = ViewsOfKind<ViewForActiveInventory>(views);
    else
        return false;
    return true;
}

// Outlets the interface file did not connect get detached stand-ins, so that a broken
// file gives an empty screen rather than a crash.
void InventoryViewController::connectViews()
{
    bool missing = EnsureOutlets(leftPanel_, rightPanel_, collectionView_, nick, level, weight,
                                            selectedItemTitle, selectedItemDescription, selectedItemCount,
                                            selectedItemImage, VIPImage, skinImage, viewForIndicators, viewForWeight,
                                            exitButton, viewForHeavinessIndicator, viewForHungerIndicator);
    // Layout and styling address [0] and [1] of each button group directly, so each group is
    // filled up to two views here.
    for (auto* group : {&useButton, &tradeButton, &deleteButton})
        while (group->size() < 2) {
            group->push_back(ui::make<ui::View>());
            missing = true;
        }
    if (missing)
        DebugLog("[Error]: InventoryViewController: the interface file did not connect every view\n");
    // The caption is the first subview of a group's second view. A group without one still adds a
    // null entry, because viewDidLayoutSubviews finds the captions by group index and a skipped
    // entry would shift the later ones.
    for (auto* group : {&useButton, &tradeButton, &deleteButton}) {
        const auto& body = (*group)[1]->subviews();
        buttonCaptions_.push_back(body.empty() ? nullptr : body.front());
    }
    inventory::SetItemGridFlow(*collectionView_, inventory::GridEdge::UnderIndicator);
    hideDetailPanel();
}

// Runs at every layout pass and computes all frames again from the current bounds. The order
// matters: the side panels come first because later steps read their bounds back, and the tab rows
// settle top, from which the nick, badge, picture and rings are measured downwards.
void InventoryViewController::viewDidLayoutSubviews()
{
    const ui::Rect b = view().bounds();
    const double m = 12, h = b.height();
    // The side columns take 34% and 26% of the width, up to 290 and 220 points, and the grid gets
    // what four margins leave. At 800 wide that is 272 and 208, so the grid has 800 - 272 - 208 -
    // 48 = 272. The grid never goes below 120.
    const double leftW = std::min(290.0, b.width() * 0.34), rightW = std::min(220.0, b.width() * 0.26);
    const double gridW = std::max(120.0, b.width() - leftW - rightW - 4 * m);
    leftPanel_->setFrame({m, m, leftW, h - 2 * m});
    collectionView_->setFrame({leftW + 2 * m, m, gridW, h - 2 * m});
    rightPanel_->setFrame({leftW + gridW + 3 * m, m + 28, rightW, h - 2 * m - 28});
    exitButton->setFrame({b.width() - 40, 6, 32, 32});

    // Each tab as wide as its caption, with room either side, all shrunk alike when the
    // bar is too narrow: captions read apart however narrow the screen. A bar too narrow
    // for its captions at the readable size (a 4:3 window's) holds them on two rows, the
    // nick and what follows it moved down by the second.
    constexpr double kTabGap = 2, kCaptionPad = 3, kTabH = 22, kRowGap = 2;
    // Caption widths at their own font size. A tab whose first subview is no label keeps 0, and
    // fontSize stays 0 when no tab has a caption.
    std::vector<double> natural(menuButtons.size(), 0);
    double fontSize = 0;
    for (size_t k = 0; k < menuButtons.size(); ++k) {
        if (auto* caption = menuButtons[k]->subviews().empty()
                                ? nullptr
                                : dynamic_cast<ui::Label*>(menuButtons[k]->subviews().front().get())) {
            natural[k] = ui::MeasureText(caption->displayedText(), caption->font(), 0, 1).width;
            fontSize = std::max(fontSize, caption->font().size);
        }
    }
    // Tabs [from, to) on one row: their captions' natural widths, the pads between them, and
    // the share of the natural widths the captions get.
    struct Row {
        double sum = 0, pads = 0, scale = 1;
    };
    // The pads come off the panel width first and the captions share the rest. With leftW 272 and
    // five tabs the pads are 5 * (2 + 6) = 40, leaving 232: captions of 290 in total get the scale
    // 232 / 290 = 0.8, captions of 200 keep 1.
    auto measureRow = [&](size_t from, size_t to) {
        Row r;
        for (size_t i = from; i < to; ++i)
            r.sum += natural[i];
        r.pads = double(to - from) * (kTabGap + 2 * kCaptionPad);
        r.scale = r.sum > 0 ? std::min(1.0, std::max(0.0, leftW - r.pads) / r.sum) : 1.0;
        return r;
    };
    // Room left over at scale 1 is split evenly: 232 for captions of 200 gives each of five tabs
    // another 6.4 points. A shrunk row has nothing to spare. The division is reached only when sum
    // is above 0, which takes at least one tab in the row.
    auto layOutRow = [&](size_t from, size_t to, double y) {
        const Row r = measureRow(from, to);
        const double spare = r.sum > 0 ? std::max(0.0, leftW - r.pads - r.sum * r.scale) / double(to - from) : 0;
        double x = 0;
        for (size_t i = from; i < to; ++i) {
            const double caption = natural[i] * r.scale + spare;
            menuButtons[i]->setFrame({x, y, caption + 2 * kCaptionPad, kTabH});
            if (!menuButtons[i]->subviews().empty())
                menuButtons[i]->subviews().front()->setFrame({kCaptionPad, 0, caption, kTabH});
            x += caption + 2 * kCaptionPad + kTabGap;
        }
    };
    const size_t tabs = menuButtons.size();
    // One row only where every caption, at its share, holds its text at the least readable size.
    const double least = ui::LeastReadableFontSize(*leftPanel_);
    // Two conditions keep the bar on one row. Each caption, measured anew at the least readable
    // size, must fit its scaled width, with 0.01 for rounding; and the largest caption font times
    // the scale must not drop under that size. If the least size were 8, a 9-point font at scale
    // 0.8 would come to 7.2 and force a second row.
    auto holdsAtLeast = [&](const Row& r) {
        for (size_t k = 0; k < tabs; ++k)
            if (auto* caption = menuButtons[k]->subviews().empty()
                                    ? nullptr
                                    : dynamic_cast<ui::Label*>(menuButtons[k]->subviews().front().get());
                caption && ui::MeasureText(caption->displayedText(), caption->font().withSize(least), 0, 1).width >
                               natural[k] * r.scale + 0.01)
                return false;
        return r.scale * fontSize >= least;
    };
    const bool twoRows = tabs > 1 && fontSize > 0 && !holdsAtLeast(measureRow(0, tabs));
    // Rounded up, so an odd tab goes to the first row: five tabs split into three and two.
    const size_t firstRow = twoRows ? (tabs + 1) / 2 : tabs;
    layOutRow(0, firstRow, 0);
    if (twoRows)
        layOutRow(firstRow, tabs, kTabH + kRowGap);
    const double top = twoRows ? kTabH + kRowGap : 0;
    // The VIP badge at its picture's own size (its word drawn at the size it was made
    // for) on the level's line, whose text is short; the nick keeps the whole width.
    constexpr double kBadgeW = 64, kBadgeH = 24;
    // The frame has to be set before fitNick, which measures against the nick's bounds.
    nick->setFrame({0, top + 30, leftW, 20});
    fitNick();
    VIPImage->setFrame({leftW - kBadgeW, top + 50, kBadgeW, kBadgeH});
    level->setFrame({0, top + 50, leftW - kBadgeW - 6, 16});
    // Eight squares with seven gaps of 4 span the panel, rounded down to whole points: at 272
    // wide, (272 - 28) / 8 = 30.5 gives 30. The bar stands on the panel's lower edge, and barY
    // then limits the height of the character picture.
    const double slotSide = std::floor((leftW - 7 * 4) / 8);
    const double barY = leftPanel_->bounds().height() - slotSide;
    for (size_t j = 0; j < activeInventory.size(); ++j)
        activeInventory[j]->setFrame({j * (slotSide + 4), barY, slotSide, slotSide});
    const double midTop = top + 72, midH = std::max(40.0, barY - midTop - 8);
    skinImage->setFrame({0, midTop, leftW * 0.55, midH});
    // The two rings side by side, the carried weight under them.
    const double sideW = leftW * 0.42, ring = std::max(20.0, std::min((sideW - 8) / 2, 72.0));
    // Both rings and the 8 points between them share 42% of the panel. At 272 wide sideW is 114.24
    // and a ring (114.24 - 8) / 2 = 53.12, kept between 20 and 72.
    viewForIndicators->setFrame({leftW * 0.58, midTop + 8, sideW, ring});
    viewForHeavinessIndicator->setFrame({0, 0, ring, ring});
    viewForHungerIndicator->setFrame({ring + 8, 0, ring, ring});
    weight->setFrame({leftW * 0.58, midTop + ring + 16, sideW, 16});
    fitWeight();

    const double rw = rightPanel_->bounds().width(), rh = rightPanel_->bounds().height();
    selectedItemImage->setFrame({rw * 0.2, 0, rw * 0.6, 72});
    selectedItemTitle->setFrame({0, 76, rw, 36});
    selectedItemDescription->setFrame({0, 112, rw, 56});
    viewForWeight->setFrame({rw - 80, 170, 80, 20});
    selectedItemCount->setFrame({0, 0, 80, 20});
    const double bh = 30, gap = 6;
    std::vector<std::shared_ptr<ui::View>>* groups[3] = {&useButton, &tradeButton, &deleteButton};
    for (int g = 0; g < 3; ++g) {
        // Rows are counted up from the lower edge, 36 points each with the gap: use starts 108
        // above it, trade 72 and delete 36. In each row [0] is the narrow strip at the left and
        // [1] the button beside it.
        const double y = rh - (3 - g) * (bh + gap);
        (*groups[g])[0]->setFrame({0, y, 6, bh});
        (*groups[g])[1]->setFrame({8, y, rw - 8, bh});
        if (buttonCaptions_[g])
            buttonCaptions_[g]->setFrame({0, 0, rw - 8, bh});
    }
    if (separators.size() >= 2) {
        separators[0]->setFrame({0, 196, rw, 1});
        separators[1]->setFrame({0, rh - 3 * (bh + gap) - 6, rw, 1});
    }
    // The gradients copy the sizes of their views, so a new layout needs a new styling. Before
    // viewDidAppear has set styled_ this is left out.
    if (styled_)
        styleViews();
}

// Keeps the weight on one line when it fits there at the least readable size, and otherwise breaks
// it after the slash. Both layout and refreshWeight call it, so a repeated call must end the same
// way: a break mark from an earlier call is taken out before the text is measured. Outside a
// window it does nothing, and a later layout pass does the fitting.
void InventoryViewController::fitWeight()
{
    if (!weight || !weight->window())
        return;
    const ui::Rect f = weight->frame();
    const ui::Font least = weight->font().withSize(ui::LeastReadableFontSize(*weight));
    // The text as one line reads it; on two, a zero-width space after the slash lets the line
    // break there.
    static const std::string kBreak = "\u200B";
    std::string text = weight->text();
    if (const size_t at = text.find(kBreak); at != std::string::npos)
        text.erase(at, kBreak.size());
    const bool oneLine = ui::MeasureText(ui::AttributedString(text), least, 0, 1).width <= f.width() + 0.01;
    if (const size_t slash = text.find('/'); !oneLine && slash != std::string::npos)
        text.insert(slash + 1, kBreak);
    if (weight->text() != text)
        weight->setText(text);
    weight->setAdjustsFontSizeToFitWidth(true);
    weight->setNumberOfLines(oneLine ? 1 : 2);
    // The height for two lines is measured from a two-line sample in the label's own font and
    // rounded up; a single line has the fixed 16 that the layout gives it.
    const double h = oneLine ? 16 : std::ceil(ui::MeasureText(ui::AttributedString("0\n0"), weight->font(), 0, 0).height);
    if (f.height() != h)
        weight->setFrame({f.x(), f.y(), f.width(), h});
}

// The nick and its id on a line, shrunk to it down to the least readable size; past that the
// nick is cut at its end, the id kept whole.
void InventoryViewController::fitNick()
{
    if (!model)
        return;
    const std::string id = " (" + InventoryNumber(Skel_GetLocalPlayerId()) + ")";
    const ui::Font least = nick->font().withSize(ui::LeastReadableFontSize(*nick));
    const double width = nick->bounds().width();
    // Measured at the least readable size, not the current one: as long as this holds, the label
    // can shrink its font and the nick need not be cut.
    auto fits = [&](const std::string& s) {
        return ui::MeasureText(ui::AttributedString(s), least, 0, 1).width <= width + 0.01;
    };
    std::string name = model->n, text = name + id;
    if (!fits(text)) {
        while (!name.empty()) {
            unsigned char c;
            // Removes one whole UTF-8 character. Continuation bytes look like 10xxxxxx, so the
            // loop goes on until it has popped the lead byte: a Cyrillic letter takes two bytes
            // per round. Stopping between them would leave a broken character before the ellipsis.
            // If no shortened name fits, only the ellipsis and the id remain.
            do {
                c = static_cast<unsigned char>(name.back());
                name.pop_back();
            } while ((c & 0xC0) == 0x80 && !name.empty());
            if (fits(name + "…" + id))
                break;
        }
        text = name + "…" + id;
    }
    if (nick->text() != text)
        nick->setText(text);
}

// connectViews has to come first, since all that follows uses the outlets without testing them.
// The player's details and the taps on active slots need a decoded model; the tabs, buttons and
// exit work without one, so a screen that opened empty can still be closed.
void InventoryViewController::viewDidLoad()
{
    connectViews();
    collectionView_->setBounces(false);
    if (model) {
        screens::ShowAsNick(*nick);
        fitNick();
        level->setText("Уровень: " + InventoryNumber(model->lv));
        refreshWeight();
        const char* vip[4] = {"vipNone", "vipAg", "vipAu", "vipPl"};
        // The range check guards the array index; any other v leaves the badge view as it is.
        if (model->v >= 0 && model->v <= 3)
            VIPImage->setImage(ui::Image::named(vip[model->v]));
        // s counts in hundredths, so 75 fills the ring to 0.75. onSatiety converts the same way.
        viewForHungerIndicator->progress = static_cast<double>(model->s) * 0.01;
        viewForHungerIndicator->redraw();
        for (auto& slot : activeInventory) {
            std::weak_ptr<bool> alive = alive_;
            // The tag set on the view is taken as the active key, while activeView uses the key as
            // an index into activeInventory. Tags and order must therefore agree, or a tap would
            // highlight another slot than the one it picks.
            const int key = slot->tag();
            slot->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([this, alive, key](auto&) {
                if (alive.lock())
                    interactionWithActiveInventory(key);
            }));
            slot->setUserInteractionEnabled(true);
            slot->setClipsToBounds(true);
            slot->layer().setCornerRadius(4);
        }
    }
    refreshActivePreviews();
    requestCharacterPreview();
    for (auto& tab : menuButtons) {
        const int k = tab->tag();
        tab->addGestureRecognizer(
            std::make_shared<ui::TapGestureRecognizer>([this, k](auto&) { openOtherInterface(k); }));
    }
    using Action = void (InventoryViewController::*)();
    // Each view of a group gets its own recognizer with the group's action, so the narrow strip
    // reacts like the button next to it.
    const std::pair<std::vector<std::shared_ptr<ui::View>>*, Action> groups[3] = {
        {&useButton, &InventoryViewController::useAction},
        {&tradeButton, &InventoryViewController::tradeAction},
        {&deleteButton, &InventoryViewController::deleteAction}};
    for (auto& [group, action] : groups)
        for (auto& v : *group) {
            v->setUserInteractionEnabled(true);
            v->addGestureRecognizer(
                std::make_shared<ui::TapGestureRecognizer>([this, action = action](auto&) { (this->*action)(); }));
        }
    buttons = {useButton, tradeButton, deleteButton};
    exitButton->setUserInteractionEnabled(true);
    exitButton->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([this](auto&) { closeInventory(); }));
    // These are the three identifiers cellForItem asks for. They are registered before the grid
    // gets its data source, so that no cell is requested under an unknown name.
    collectionView_->registerCell(CustomCollectionViewCellForInventory::kReuseIdentifier,
                                  [] { return CustomCollectionViewCellForInventory::load(); });
    collectionView_->registerCell<CustomCollectionViewCellVIP>(CustomCollectionViewCellVIP::kReuseIdentifier);
    collectionView_->registerCell<ui::CollectionViewCell>("plain");
    collectionView_->setCollectionDelegate(this);
    collectionView_->setDataSource(this);
}

void InventoryViewController::viewDidAppear(bool)
{
    UIScrollView::pinIndicatorRight(*collectionView_, *indicator, 0);
    // A trade made before the screen appeared lies over the grid: the grid's indicator,
    // pinned only now, stays hidden with the rest of the inventory's views.
    if (tradeVc && tradeVc->viewRef()->superview() == &view())
        indicator->setHidden(true);
    styled_ = true;
    styleViews();
    if (i && *i == 1) {
        std::weak_ptr<bool> alive = alive_;
        // A trade the server's nick made in the meantime stays: a fresh one from the
        // opening would lose the nick and what came after it.
        ui::MainQueue::asyncAfter(0.1, [this, alive] {
            if (alive.lock() && !tradeVc)
                embedTrade();
        });
    }
}

// Puts a new trade screen, built from the opening message and the catalogue, over the inventory.
// An earlier trade screen is removed first, so message 17 starts afresh instead of stacking a
// second one. The views and layers already present are hidden before the trade's view is added;
// the other way round it would be hidden with them.
void InventoryViewController::embedTrade()
{
    if (!firstData)
        return;
    if (tradeVc) {
        tradeVc->viewRef()->removeFromSuperview();
        tradeVc->removeFromParent();
    }
    tradeVc = std::make_shared<TradeViewController>(*firstData, data);
    for (const auto& v : view().subviews())
        v->setHidden(true);
    view().setBackgroundColor(view().backgroundColor().value_or(Color::black()).withAlpha(0));
    for (const auto& l : view().layer().sublayers())
        l->setHidden(true);
    // As in UIKit, a child controller is announced with addChild, then its view is added, then
    // didMoveToParent completes the step. deleteAction keeps the same order for its pop-up.
    addChild(tradeVc);
    auto v = tradeVc->viewRef();
    v->setFrame(view().bounds());
    v->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    view().addSubview(v);
    tradeVc->didMoveToParent(this);
}

void InventoryViewController::styleViews()
{
    // Gradient layers are remade at every pass so that they follow the views' sizes.
    auto gradientBehind = [](ui::View& v, const std::string& name, std::vector<Color> colours, ui::Point from,
                             ui::Point to, ui::GradientType type = ui::GradientType::Axial) {
        // The loop walks a copy of the sublayer list, because a layer that removes itself changes
        // the original. The name tells the gradient of the previous pass from layers that must
        // stay.
        for (const auto& l : std::vector<std::shared_ptr<ui::Layer>>(v.layer().sublayers()))
            if (l->name() == name)
                l->removeFromSuperlayer();
        auto g = std::make_shared<ui::GradientLayer>();
        g->setName(name);
        g->setColors(std::move(colours));
        g->setStartPoint(from);
        g->setEndPoint(to);
        g->setType(type);
        g->setFrame(v.bounds());
        // Index 0 puts the gradient beneath the view's other layers, so a caption is not covered
        // by it.
        v.layer().insertSublayer(g, 0);
        return g;
    };
    // While a trade screen lies over this one, the inventory's own look stays hidden.
    const bool tradeShown = tradeVc && tradeVc->viewRef()->superview() == &view();
    if (!tradeShown)
        view().setBackgroundColor(Color::rgb(0, 0, 0, 0.65));
    for (auto* group : {&useButton, &tradeButton, &deleteButton}) {
        if (group->size() < 2)
            continue;
        (*group)[0]->layer().setCornerRadius(4);
        (*group)[0]->layer().setMaskedCorners(ui::kCornerMaxXMinY | ui::kCornerMaxXMaxY);
        gradientBehind(*(*group)[1], "inventoryButtonGradient", {inventory::Orange(), inventory::DarkRed()},
                       {0, 0.5}, {1, 0.5});
    }
    for (auto& s : separators) {
        s->setBackgroundColor(Color::clear());
        gradientBehind(*s, "inventorySeparatorGradient", {Color::clear(), Color::white(), Color::clear()}, {0, 0.5},
                       {1, 0.5});
    }
    const double inset = viewForIndicators->bounds().height() * 0.28;
    const char* icons[2] = {"useButton", "hungerIndicator"};
    ProgressViewForInventory* rings[2] = {viewForHeavinessIndicator.get(), viewForHungerIndicator.get()};
    // The icons are made at the first pass only and then just moved, unlike the gradients. Without
    // this test each layout would add another pair.
    if (indicatorIcons_.empty())
        for (int k = 0; k < 2; ++k) {
            auto icon = ui::make<ui::ImageView>(ui::Image::named(icons[k]));
            icon->setName(icons[k]);
            icon->setContentMode(ui::ContentMode::ScaleAspectFit);
            viewForIndicators->addSubview(icon);
            indicatorIcons_.push_back(icon);
        }
    for (int k = 0; k < 2; ++k) {
        // Each icon sits inside its ring, inset by 28% of the strip's height. A ring of 53 gets
        // 14.84 on every side, which leaves an icon of 23.32. The limit of half the side less 1
        // keeps the icon at least 2 points wide and high when the ring is small.
        ui::Rect f = rings[k]->frame();
        const double dx = std::min(inset, f.width() / 2 - 1), dy = std::min(inset, f.height() / 2 - 1);
        indicatorIcons_[k]->setFrame({f.x() + dx, f.y() + dy, f.width() - 2 * dx, f.height() - 2 * dy});
    }
    collectionView_->setBackgroundColor(Color::rgb(15, 15, 15, 0.65));
    viewForWeight->layer().setCornerRadius(4);
    viewForWeight->layer().setMaskedCorners(ui::kCornerMaxXMinY | ui::kCornerMaxXMaxY);
    viewForWeight->setClipsToBounds(true);
    gradientBehind(*viewForWeight, "inventoryWeightGradient", {inventory::DarkRed(), inventory::Orange()}, {0, 0.5},
                   {1, 0.5});
    // The glow belongs to the root view's layer, under the panels, so the picture's frame is
    // converted from the left panel's coordinates. It is remade at every pass, and embedTrade
    // hides only the layers that exist when it runs; a glow made while a trade is shown must be
    // hidden here again.
    if (skinGlow_)
        skinGlow_->removeFromSuperlayer();
    skinGlow_ = std::make_shared<ui::GradientLayer>();
    skinGlow_->setType(ui::GradientType::Radial);
    skinGlow_->setColors({Color::rgb(235, 58, 24), Color::clear()});
    skinGlow_->setLocations({0, 0.8});
    skinGlow_->setStartPoint({0.5, 0.5});
    skinGlow_->setEndPoint({1, 1});
    skinGlow_->setFrame(leftPanel_->convertRectTo(skinImage->frame(), &view()));
    skinGlow_->setHidden(tradeShown);
    view().layer().insertSublayer(skinGlow_, 0);
}

// ---- 3. incoming messages ----

void InventoryViewController::receiveJSON(const std::string& json)
{
    // Both keys are read before anything is dispatched. t is required, while s may be absent:
    // DecodeS then returns a filled outer optional with an empty inner one. So !s means an
    // unreadable answer here, and a merely missing s goes on to the handlers.
    auto t = inventory::DecodeRequiredInt(json, "t", "T");
    auto s = t ? inventory::DecodeS(json) : std::nullopt;
    if (!t || !s) {
        // An answer that cannot be read cannot be matched: no later answer goes to the
        // wrong request.
        transportableCellFromActiveSlot.reset();
        transportableCell.reset();
        dropPendingRequests();
        return;
    }
    switch (*t) {
    case 19:
        onUseConfirmed(json, *s);
        break;
    case 18:
        onDeleteConfirmed(json);
        break;
    case 20:
        onSatiety(json);
        break;
    case 4:
        onTakeOffConfirmed(json);
        break;
    case 23:
        onGridMoveConfirmed(*s);
        break;
    case 32:
        onSimTakeOffConfirmed(*s);
        break;
    case 17:
        // Message 17 makes the trade screen and then falls through, so the new screen also
        // receives the message that opened it.
        embedTrade();
        [[fallthrough]];
    case 0: case 1: case 3: case 5: case 6: case 7: case 8: case 9: case 24: case 26: case 27: case 31: case 34:
        if (tradeVc)
            tradeVc->receiveJSON(json);
        else
            DebugLog("[Inventory] trade message %lld dropped: no trade screen\n", static_cast<long long>(*t));
        break;
    default:
        break;
    }
}

namespace {
// The grid slot a request names, while it still holds the request's item; end otherwise
// (with a log line when the slot holds something else).
InventoryItemMap::iterator InventoryRequestSource(InventoryItemMap& grid, int slot, int64_t itemId)
{
    auto it = grid.find(slot);
    // Another answer can move or use up the item between a request and its own answer, so the slot
    // number alone is not enough and the item's id is compared too. An empty slot gives end
    // without a log line.
    if (it != grid.end() && it->second->item.id != itemId) {
        DebugLog("[Inventory] the answer's slot %d no longer holds item %lld: not applied\n", slot,
                 static_cast<long long>(itemId));
        return grid.end();
    }
    return it;
}
}  // namespace

// Forgets the requests of all five kinds. Answers that arrive afterwards find no request: the new
// weights and limits are still taken over, but no item is moved, used up or removed.
void InventoryViewController::dropPendingRequests()
{
    pendingUses_.clear();
    pendingDeletes_.clear();
    pendingMoves_.clear();
    pendingTakeOffs_.clear();
    pendingSimTakeOffs_.clear();
}

// Applies the reply to a use request. The request is taken before s is examined, so a refusal uses
// up its request as well and the next reply does not meet it. On success the item either goes to
// the active key the reply names or, with no active slot named, loses one piece.
void InventoryViewController::onUseConfirmed(const std::string& json, std::optional<int64_t> s)
{
    const auto request = pendingUses_.take();
    if (s && *s == 1) {
        if (auto r = inventory::UseAndDeleteItem::decode(json)) {
            if (model) {
                // A key missing from the reply leaves the known value in place. ns changes how
                // many cells usableSlots opens, which the grid shows after the reload at the end.
                if (r->w)
                    model->w = *r->w;
                if (r->nw)
                    model->mw = *r->nw;
                if (r->ns)
                    model->sl = *r->ns;
            }
            refreshWeight();
            auto key = r->i && *r->i != -1 ? inventory::ActiveKeyForServerSlot(*r->i) : std::nullopt;
            if (r->i && *r->i != -1 && !key)
                DebugLog("[Inventory] use reply names active slot %lld: ignored\n", static_cast<long long>(*r->i));
            auto source = request ? InventoryRequestSource(dataForMainInventory, request->slot, request->itemId)
                                  : dataForMainInventory.end();
            if (key && source != dataForMainInventory.end()) {
                // Slot and item are copied out first, since the erase makes the iterator unusable.
                // The erase must also stay ahead of the exchange below: the item coming back from
                // the bar is stored under the same slot and would otherwise be deleted at once.
                const int from = source->first;
                InventoryItemRef item = source->second;
                dataForMainInventory.erase(source);
                if (transportableCell == from)
                    transportableCell.reset();
                // A SIM card goes to key 0 whatever slot the reply names; other items follow the
                // slot, so slot 6 gives key 1 and slot 2 gives key 4.
                const int k = item->item.id == inventory::kSimCardId ? 0 : *key;
                auto old = dataForActiveInventory.find(k);
                // On keys 0 and 1 the item already there changes places with the new one and lands
                // in the grid slot that has just become free.
                if ((k == 0 || k == 1) && old != dataForActiveInventory.end())
                    dataForMainInventory[from] = old->second;
                dataForActiveInventory[k] = item;
                if (auto* v = activeView(k))
                    v->itemImage->setHidden(false);
            } else if (source != dataForMainInventory.end()) {
                const int64_t* n = source->second->intCount();
                if (n && *n > 1) {
                    // Items are shared and const, so a smaller count goes into a copy that
                    // replaces the entry: 3 becomes 2. The new pointer also makes willDisplay's
                    // comparison turn away a picture requested for the former entry. A count of 1,
                    // or a text in its place, removes the entry instead.
                    auto fewer = std::make_shared<ItemForInventoryWithCount>(*source->second);
                    fewer->count = *n - 1;
                    source->second = fewer;
                } else {
                    if (transportableCell == source->first)
                        transportableCell.reset();
                    dataForMainInventory.erase(source);
                }
            }
        } else {
            return;
        }
    }
    // Reached after a refusal too, so the panel closes and the grid reloads either way. Only a
    // success reply that does not decode returns earlier.
    hideDetailPanel();
    refreshActivePreviews();
    refreshCharacterPreview();
    if (collectionView_)
        collectionView_->reloadData();
}

// There is no look at s here: a readable weight w is what confirms the deletion. As with a use,
// the request is taken first, so an unreadable weight still uses it up.
void InventoryViewController::onDeleteConfirmed(const std::string& json)
{
    const auto request = pendingDeletes_.take();
    if (auto w = inventory::DecodeWeight(json, true)) {
        if (model)
            model->w = *w;
        auto it = request ? InventoryRequestSource(dataForMainInventory, request->slot, request->itemId)
                          : dataForMainInventory.end();
        if (it != dataForMainInventory.end()) {
            const int slot = it->first;
            const int64_t* n = it->second->intCount();
            const int64_t id = it->second->item.id;
            // One piece goes per answer, so 5 becomes 4. The SIM card and the character also carry
            // an integer, but it is a number or a model id: character 7 must disappear rather than
            // turn into character 6.
            if (n && *n >= 2 && id != inventory::kSimCardId && id != inventory::kCharacterItemId) {
                auto fewer = std::make_shared<ItemForInventoryWithCount>(*it->second);
                fewer->count = *n - 1;
                it->second = fewer;
            } else {
                dataForMainInventory.erase(it);
            }
            // The panel and the selection go only when they are the deleted item's.
            if (transportableCell == slot) {
                transportableCell.reset();
                hideDetailPanel();
            }
        }
    }
    refreshWeight();
    if (collectionView_)
        collectionView_->reloadData();
}

// The new satiety arrives under i, in hundredths: 40 sets the ring to 0.4. An unreadable value
// leaves ring and model unchanged.
void InventoryViewController::onSatiety(const std::string& json)
{
    auto satiety = inventory::DecodeRequiredInt(json, "i", "I");
    if (!satiety)
        return;
    if (viewForHungerIndicator) {
        viewForHungerIndicator->progress = static_cast<double>(*satiety) * 0.01;
        viewForHungerIndicator->redraw();
    }
    if (model)
        model->s = *satiety;
}

// ---- 4. the player's actions ----

bool InventoryViewController::send(const std::string& json) { return PostJsonToGame(guiId, json); }

void InventoryViewController::closeSelf() { GUIManager::shared().closeInterface(GUIID::DIALOG_USER_INVENTORY); }

// Sends request 19 for the selected grid item and remembers its slot and id for onUseConfirmed;
// the grid itself changes only with the answer. A selection whose slot has become empty counts as
// none and brings up the banner. The -1 fills the target slot, which only moves within the grid
// need.
void InventoryViewController::useAction()
{
    auto it = transportableCell ? dataForMainInventory.find(*transportableCell) : dataForMainInventory.end();
    if (it != dataForMainInventory.end()) {
        if (pendingUses_.full("[Inventory]"))
            return;
        inventory::UseAndDeleteItem r;
        r.t = 19;
        r.ga = it->second->item.id;
        r.s = it->first;
        if (send(r.encode()))
            pendingUses_.push({it->first, -1, it->second->item.id});
        return;
    }
    codable::Writer banner;
    banner.set("o", 1).set("t", 2).set("d", 3).set("i", "Предмет не выбран").set("s", -1).set("b", 1);
    GUIManager::shared().onJsonData(GUIID::NOTIFICATION, banner.str());
}

// Sends nothing itself: it lays the confirmation pop-up over the screen with this controller as
// its delegate, and the request goes out in sendDeleteRequest. shared_from_this requires the
// controller to be owned by a shared_ptr, as the registered factory's make_shared provides.
void InventoryViewController::deleteAction()
{
    if (!transportableCell)
        return;
    auto popUp = std::make_shared<PopUpViewControllerForInventory>();
    popUp->delegate = std::dynamic_pointer_cast<InventoryViewController>(shared_from_this());
    addChild(popUp);
    auto v = popUp->viewRef();
    v->setFrame(view().bounds());
    v->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    view().addSubview(v);
    popUp->didMoveToParent(this);
}

// The selection is looked up again, because an answer may have emptied the slot while the pop-up
// was open. The deletion is applied in onDeleteConfirmed, not here.
void InventoryViewController::sendDeleteRequest()
{
    auto it = transportableCell ? dataForMainInventory.find(*transportableCell) : dataForMainInventory.end();
    if (it == dataForMainInventory.end() || pendingDeletes_.full("[Inventory]"))
        return;
    inventory::UseAndDeleteItem r;
    r.t = 18;
    r.ga = it->second->item.id;
    r.s = it->first;
    if (send(r.encode()))
        pendingDeletes_.push({it->first, -1, it->second->item.id});
}

// The trade screen does not open here; receiveJSON opens it when message 17 arrives.
void InventoryViewController::tradeAction() { send(inventory::EncodeT(25)); }

void InventoryViewController::closeInventory()
{
    // One message: a second tap before the router removes the screen sends nothing.
    if (GUIManager::shared().isClosing(guiId))
        return;
    send(inventory::EncodeT(16));
    closeSelf();
}

// Leaves for another screen. The tab's tag selects the message: 0 to 4 send 10 to 14, so tag 2
// sends 12, and any other tag sends 0. While the screen is already closing a further tap does
// nothing.
void InventoryViewController::openOtherInterface(int tag)
{
    if (GUIManager::shared().isClosing(guiId))
        return;
    // Tag 3 also opens the menu dialog directly, in addition to its message 13.
    if (tag == 3)
        GUIManager::shared().onJsonData(GUIID::DIALOG_MENU, R"({"o":1})");
    send(inventory::EncodeT(tag >= 0 && tag <= 4 ? 10 + tag : 0));
    closeSelf();
}

// ---- 5. the grid: cells, taps and moves ----

int InventoryViewController::numberOfItems(ui::CollectionView&, int) { return inventory::kMainSlots; }

// Chooses among three kinds of cell: plain without a model, the VIP cell from usableSlots on, and
// the inventory cell below that. With sl at 20, rows 0 to 19 are inventory cells and 20 to 39 VIP
// cells. Name, count and picture of an item are left to willDisplay.
std::shared_ptr<ui::CollectionViewCell> InventoryViewController::cellForItem(ui::CollectionView& grid,
                                                                            ui::IndexPath indexPath)
{
    const int slot = indexPath.row;
    if (!model)
        return grid.dequeueReusableCell("plain", indexPath);
    if (slot >= usableSlots())
        return grid.dequeueReusableCell(CustomCollectionViewCellVIP::kReuseIdentifier, indexPath);
    auto cell = std::dynamic_pointer_cast<CustomCollectionViewCellForInventory>(
        grid.dequeueReusableCell(CustomCollectionViewCellForInventory::kReuseIdentifier, indexPath));
    if (!cell)
        return grid.dequeueReusableCell("plain", indexPath);
    // The tag ties the reused cell to its present slot; the check in willDisplay compares it when
    // a picture arrives late.
    cell->setTag(slot);
    cell->delegate = std::dynamic_pointer_cast<InventoryViewController>(shared_from_this());
    // A reused cell may still carry the glow of an empty slot it showed before, so that is removed
    // before the present slot is examined.
    if (cell->gradient) {
        cell->gradient->removeFromSuperlayer();
        cell->gradient.reset();
    }
    if (!dataForMainInventory.count(slot)) {
        // An empty usable slot glows.
        auto g = std::make_shared<ui::GradientLayer>();
        g->setType(ui::GradientType::Radial);
        g->setColors({Color::rgb(120, 48, 16), Color::clear()});
        g->setLocations({0, 1});
        g->setStartPoint({0.5, 0.5});
        g->setEndPoint({1, 1});
        g->setFrame(cell->bounds());
        cell->layer().insertSublayer(g, 0);
        cell->gradient = g;
    }
    return cell;
}

void InventoryViewController::willDisplay(ui::CollectionView&, ui::CollectionViewCell& c, ui::IndexPath indexPath)
{
    auto* cell = dynamic_cast<CustomCollectionViewCellForInventory*>(&c);
    auto it = dataForMainInventory.find(indexPath.row);
    if (!cell || it == dataForMainInventory.end())
        return;
    cell->configure(it->second.get());
    // The picture lands only where the same item still is: a late picture never shows
    // in a cell that has since been reused for another slot or item.
    InventoryItemRef item = it->second;
    const int slot = indexPath.row;
    inventory::ShowItemPreview(cell->shared_from_this(), cell->imageView, slot, *item, true, alive_,
                               [this, item, slot](const ui::View& v) {
                                   auto now = dataForMainInventory.find(slot);
                                   return v.tag() == slot && now != dataForMainInventory.end() && now->second == item;
                               });
}

std::optional<ui::Size> InventoryViewController::sizeForItem(ui::CollectionView& grid, ui::IndexPath)
{
    return inventory::ItemGridCellSize(grid, inventory::GridEdge::UnderIndicator);
}

void InventoryViewController::scrollViewDidScroll(ui::ScrollView& s)
{
    if (indicator)
        UIScrollView::updateCustomScrollIndicator(s, *indicator);
}

ui::View* InventoryViewController::gridCell(int slot) const
{
    return collectionView_ ? collectionView_->cellForItem({0, slot}) : nullptr;
}

// The key doubles as the index into activeInventory. A key without a view gives null instead of
// reading past the end, so the result must be tested before it is used.
ViewForActiveInventory* InventoryViewController::activeView(int key) const
{
    if (key < 0 || key >= static_cast<int>(activeInventory.size()))
        return nullptr;
    return activeInventory[key].get();
}

// A tap picks the item in the cell or, on an empty cell, asks the server to bring the item picked
// earlier there. activeCell is only the highlighted cell; transportableCell is the grid slot and
// transportableCellFromActiveSlot the active key whose item would move. Picking in one place
// clears the other, so at most one source is set.
void InventoryViewController::didSelectItem(ui::CollectionView&, ui::IndexPath indexPath)
{
    const int d = indexPath.row;
    if (d < 0 || d >= inventory::kMainSlots)
        return;
    if (activeCell)
        inventory::ClearBorder(gridCell(*activeCell));
    if (activeCellForActiveSlot)
        inventory::ClearBorder(activeView(*activeCellForActiveSlot));
    activeCell = d;
    auto* itemCell = dynamic_cast<CustomCollectionViewCellForInventory*>(gridCell(d));
    if (itemCell)
        inventory::HighlightBorder(itemCell, kInventoryHighlight);
    auto here = dataForMainInventory.find(d);
    if (here != dataForMainInventory.end() && itemCell) {
        fillDetailPanel(*here->second, itemCell->imageView->image());
        transportableCell = d;
        transportableCellFromActiveSlot.reset();
        activeCellForActiveSlot.reset();
        return;
    }
    if (here != dataForMainInventory.end())
        return;  // an item under a locked cell only selects
    // The tapped slot is empty from here on. Moving slot 3 to 7 sends t 23, os 3 and s 7, and the
    // pending entry keeps both slots and the item's id. The map is left alone until
    // onGridMoveConfirmed, so a refused move needs no undoing.
    if (transportableCell) {
        auto src = dataForMainInventory.find(*transportableCell);
        if (src != dataForMainInventory.end() && !pendingMoves_.full("[Inventory]")) {
            inventory::ReplaceItems r;
            r.t = 23;
            r.ga = src->second->item.id;
            r.os = src->first;
            r.s = d;
            if (send(r.encode()))
                pendingMoves_.push({src->first, d, src->second->item.id});
            hideDetailPanel();
        }
        return;
    }
    if (transportableCellFromActiveSlot) {
        const int k = *transportableCellFromActiveSlot;
        auto src = dataForActiveInventory.find(k);
        if (src != dataForActiveInventory.end()) {
            inventory::ReplaceItems r;
            r.ga = src->second->item.id;
            r.s = d;
            // The SIM card leaves by message 32, which names no source slot. Other items use 4
            // with the server's own number for the key: key 1 sends os 6 and key 4 sends os 2. A
            // key without a server slot leaves os empty, and then nothing is sent.
            if (r.ga == inventory::kSimCardId) {
                r.t = 32;
            } else {
                r.t = 4;
                r.os = inventory::ServerSlotForActiveKey(k);
            }
            // The two kinds wait in separate lists because their answers come under different
            // numbers, 32 and 4, and each handler takes from its own list.
            auto& pending = r.t == 32 ? pendingSimTakeOffs_ : pendingTakeOffs_;
            if ((r.t == 32 || r.os) && !pending.full("[Inventory]")) {
                if (send(r.encode()))
                    pending.push({k, d, r.ga});
                hideDetailPanel();
                activeCellForActiveSlot.reset();
            }
        }
    }
}

// A tap on a filled key picks that item and drops the grid's selection, so the next tap on an
// empty cell becomes a take-off. A tap on an empty key uses the selected grid item instead; the
// key it ends up on comes from the server's reply, not from the tap.
void InventoryViewController::interactionWithActiveInventory(int key)
{
    auto here = dataForActiveInventory.find(key);
    if (here != dataForActiveInventory.end()) {
        if (activeCellForActiveSlot)
            inventory::ClearBorder(activeView(*activeCellForActiveSlot));
        if (activeCell)
            inventory::ClearBorder(gridCell(*activeCell));
        activeCellForActiveSlot = key;
        auto* v = activeView(key);
        inventory::HighlightBorder(v, kInventoryHighlight);
        fillDetailPanel(*here->second, v ? v->itemImage->image() : nullptr);
        transportableCellFromActiveSlot = key;
        transportableCell.reset();
        activeCell.reset();
        return;
    }
    if (transportableCell && dataForMainInventory.count(*transportableCell))
        useAction();
}

// The reload is queued instead of running inside the handler, and the screen may be gone by its
// turn, hence the test of alive_.
void InventoryViewController::reloadGridSoon()
{
    std::weak_ptr<bool> alive = alive_;
    ui::MainQueue::async([this, alive] {
        if (alive.lock() && collectionView_)
            collectionView_->reloadData();
    });
}

// ---- 6. confirmations of moves ----

void InventoryViewController::takeActiveItemIntoGrid(const ActiveRequest& request)
{
    // The common last step of both take-off answers. It goes ahead only if the key still holds the
    // requested item and the target slot is still free; otherwise another answer came in between,
    // and the move would take the wrong item or overwrite one in the grid.
    auto it = dataForActiveInventory.find(request.key);
    if (it == dataForActiveInventory.end() || it->second->item.id != request.itemId ||
        dataForMainInventory.count(request.to)) {
        DebugLog("[Inventory] the take-off answer from key %d to slot %d no longer fits: not applied\n",
                 request.key, request.to);
        return;
    }
    dataForMainInventory[request.to] = it->second;
    dataForActiveInventory.erase(it);
    // refreshActivePreviews visits only keys that hold an item, so the picture of a key just
    // emptied has to be hidden here or it would stay on the bar.
    if (auto* v = activeView(request.key))
        v->itemImage->setHidden(true);
    if (transportableCellFromActiveSlot == request.key)
        transportableCellFromActiveSlot.reset();
    if (collectionView_)
        collectionView_->reloadData();
}

void InventoryViewController::onTakeOffConfirmed(const std::string& json)
{
    const auto request = pendingTakeOffs_.take();
    // Message 4 reports no s: decoding ns and nw is the confirmation. Both go into the model
    // before the item moves, because takeActiveItemIntoGrid reloads the grid and usableSlots
    // should already see the new slot count.
    if (auto info = inventory::UpdateInfo::decode(json)) {
        if (model) {
            model->sl = info->ns;
            model->mw = info->nw;
        }
        if (request)
            takeActiveItemIntoGrid(*request);
    }
    refreshWeight();
    refreshActivePreviews();
}

// Carries out a move the server accepted with s equal to 1. A refusal uses up its request and
// leaves the grid as it was. The source must still hold the same item and the target must still be
// empty, since other answers may have arrived in between.
void InventoryViewController::onGridMoveConfirmed(std::optional<int64_t> s)
{
    const auto request = pendingMoves_.take();
    if (!s || *s != 1 || !request)
        return;
    auto src = InventoryRequestSource(dataForMainInventory, request->slot, request->itemId);
    if (src == dataForMainInventory.end() || dataForMainInventory.count(request->to)) {
        DebugLog("[Inventory] the move answer from slot %d to %d no longer fits: not applied\n", request->slot,
                 request->to);
        return;
    }
    // Inserting into a std::map leaves existing iterators valid, so src can still be erased after
    // the item is stored under its new slot.
    dataForMainInventory[request->to] = src->second;
    dataForMainInventory.erase(src);
    reloadGridSoon();
    // Only a selection that still points at the old slot is cleared; an item picked while the
    // answer was under way stays picked.
    if (transportableCell == request->slot)
        transportableCell.reset();
}

// Unlike message 4, this answer reports success through s and brings no new limits, so only the
// item moves and the weight needs no refresh.
void InventoryViewController::onSimTakeOffConfirmed(std::optional<int64_t> s)
{
    const auto request = pendingSimTakeOffs_.take();
    if (s && *s == 1 && request)
        takeActiveItemIntoGrid(*request);
    refreshActivePreviews();
}

// ---- 7. previews and panels ----

void InventoryViewController::refreshActivePreviews()
{
    for (const auto& [key, item] : dataForActiveInventory) {
        auto* v = activeView(key);
        if (!v)
            continue;
        v->itemImage->setHidden(false);
        InventoryItemRef shown = item;
        const int k = key;
        // Active keys pass 500 to 507 where the grid passes its slots 0 to 39, so the two ranges
        // never share a number.
        inventory::ShowItemPreview(v->shared_from_this(), v->itemImage, k + 500, *item, false, alive_,
                                   [this, shown, k](const ui::View&) {
                                       // the slot changed meanwhile: not this item's picture
                                       auto now = dataForActiveInventory.find(k);
                                       return now != dataForActiveInventory.end() && now->second == shown;
                                   });
    }
}

// The character item's second value is a model id and becomes ps, which requestCharacterPreview
// renders; a text in its place gives 0. With no character on the active bar, ps and the present
// picture stay.
void InventoryViewController::refreshCharacterPreview()
{
    for (const auto& [key, item] : dataForActiveInventory) {
        if (item->item.id != inventory::kCharacterItemId)
            continue;
        if (model) {
            const int64_t* n = item->intCount();
            model->ps = n ? *n : 0;
        }
        requestCharacterPreview();
        return;
    }
}

void InventoryViewController::requestCharacterPreview()
{
    if (!skinImage)
        return;
    // The placeholder is used only while there is no picture yet; on later requests the previous
    // one stays until the new one arrives.
    if (!skinImage->image())
        skinImage->setImage(inventory::PreviewPlaceholder());
    std::weak_ptr<bool> alive = alive_;
    const int64_t ps = model ? model->ps : 0;
    GameRender::shared().requestRender(
        2, 1000, ps, 1, 1,
        [this, alive, ps](ui::ImageRef picture) {
            // ps is compared again on arrival. If the character changed after the request, this
            // picture shows the former one and would otherwise replace the newer picture.
            if (!alive.lock() || !picture || (model ? model->ps : 0) != ps)
                return;
            skinImage->setImage(picture);
        },
        26, 180, 0, 20, 20, 20, 0.83f);
}

void InventoryViewController::refreshWeight()
{
    if (!model || !weight)
        return;
    // A zero maximum draws an empty ring instead of dividing by zero.
    viewForHeavinessIndicator->progress =
        model->mw != 0 ? static_cast<double>(model->w) / static_cast<double>(model->mw) : 0.0;
    viewForHeavinessIndicator->redraw();
    // With w 30 and mw 40 this reads 30/40 and the ring stands at 0.75. Setting the text anew
    // drops a line break fitWeight had inserted, so the fitting must follow.
    weight->setText(InventoryNumber(model->w) + "/" + InventoryNumber(model->mw) + " кг");
    fitWeight();
}

// Hides the panel's views but leaves the selection alone; a caller that ends the selection resets
// transportableCell itself.
void InventoryViewController::hideDetailPanel()
{
    for (auto v : std::vector<ui::View*>{selectedItemImage.get(), selectedItemTitle.get(),
                                         selectedItemDescription.get(), viewForWeight.get()})
        if (v)
            v->setHidden(true);
}

void InventoryViewController::fillDetailPanel(const ItemForInventoryWithCount& item, ui::ImageRef picture)
{
    // The picture is whatever the tapped cell held at that moment, possibly null for an active key
    // without a view.
    selectedItemImage->setImage(picture);
    selectedItemTitle->setText(inventory::ShownName(item.item));
    selectedItemDescription->setText(inventory::ShownDescription(item.item));
    // Despite its name this label shows the weight of one piece: 0.5 appears as 0.5кг, however
    // many pieces the slot holds.
    selectedItemCount->setText(inventory::WeightText(item.item.weight));
    for (auto v : std::vector<ui::View*>{selectedItemImage.get(), selectedItemTitle.get(),
                                         selectedItemDescription.get(), viewForWeight.get()})
        v->setHidden(false);
}
