// The reward pass's views (see KestrelPassViews.h).
//  1. shared pieces  2. the level strip  3. tasks  4. the pass page
//  The marathon, the rating, the premium offer and the task pop-up have files of their own.

#include "app/screens/pass/KestrelPassViews.h"

#include <algorithm>
#include <cmath>

#include "app/screens/donate/DonateLook.h"
#include "app/shell/GUIHelper.h"
#include "app/shell/ui/CustomButtonWithWhiteGradient.h"
#include "platform/ui/Path.h"
#include "src/core/DebugLog.h"
#include "platform/ui/Layer.h"
#include "platform/ui/OneSize.h"
#include "platform/ui/Text.h"

using launcher::TaskItem;
using ui::Color;

namespace {


// Gives the pass's labels one bold look; a text too long for its frame shrinks instead of being
// cut, so frames can be set as shares of the screen.
std::shared_ptr<ui::Label> PassLabel(const std::string& text, double size, Color colour = Color::white(),
                                     ui::TextAlignment alignment = ui::TextAlignment::Center)
{
    auto l = ui::make<ui::Label>();
    l->setText(text);
    l->setFont(donate::Bold(size));
    l->setTextColor(colour);
    l->setTextAlignment(alignment);
    l->setAdjustsFontSizeToFitWidth(true);
    return l;
}

}  // namespace

// ---- 2. The level strip ---------------------------------------------------------------------------
//
// Rows: row i shows entry i of PremiumLevel (upper track), of StandartLevel (lower track)
// and of cellArray2 (one per standard level). A row that any of them lacks stays empty.

double KestrelPassView::ColumnWidth(int layoutClass)
{
    // 0 compact both (a phone), 2 regular both (a tablet), 1 otherwise.
    return layoutClass == 0 ? 110 : layoutClass == 2 ? 180 : 120;
}

KestrelPassView::KestrelPassView()
{
    premiumView = ui::make<TopViewKestrelPassCollection>();
    standardView = ui::make<TopViewKestrelPassCollection>();
    // Tiles and columns read as one rounded panel.
    for (const auto& [tile, name] : {std::pair{premiumView, "PREMIUM"}, std::pair{standardView, "STANDART"}}) {
        tile->layer().setCornerRadius(7.5);
        tile->layer().setMaskedCorners(ui::kCornerMinXMinY | ui::kCornerMinXMaxY);
        tile->setClipsToBounds(true);
        tile->setBackgroundColor(donate::kSlate);
        tile->bottomLabel->setText(name);
    }
    ui::FlowLayout flow;
    flow.scrollDirection = ui::ScrollDirection::Horizontal;
    flow.minimumLineSpacing = 0;
    flow.minimumInteritemSpacing = 0;
    // The 20 above and the 20 below are the 40 that sizeForItem takes off the strip's height, so
    // one row of columns fills it. Change the two together.
    flow.sectionInset = {20, 10.5, 20, -17};
    kestrelPassCollectionView = ui::make<ui::CollectionView>(flow);
    kestrelPassCollectionView->setBackgroundColor(donate::kSlate);
    kestrelPassCollectionView->setClipsToBounds(true);
    kestrelPassCollectionView->allowsSelection = false;
    kestrelPassCollectionView->showsHorizontalScrollIndicator = false;
    kestrelPassCollectionView->setBounces(false);
    kestrelPassCollectionView->setTag(1);
    kestrelPassCollectionView->layer().setCornerRadius(7.5);
    kestrelPassCollectionView->layer().setMaskedCorners(ui::kCornerMaxXMinY | ui::kCornerMaxXMaxY);
    // Must carry the same name that cellForItem dequeues by.
    kestrelPassCollectionView->registerCell<KestrelPassCell>("KestrelPassCell");
    for (const std::shared_ptr<ui::View>& v :
         std::initializer_list<std::shared_ptr<ui::View>>{kestrelPassCollectionView, premiumView, standardView})
        addSubview(v);
    kestrelPassCollectionView->setDataSource(this);
    kestrelPassCollectionView->setCollectionDelegate(this);
}

// Without a source the catalogue becomes empty: numberOfItems then answers with the placeholder
// count and cellForItem hands out unfilled columns. Nothing is redrawn from here.
void KestrelPassView::refreshCatalogue()
{
    kestrelPassItems = catalogueSource ? catalogueSource() : std::nullopt;
}

// Places the two track tiles one above the other, 11 apart, and stretches the strip beside them
// over the same height. On a tablet the pair stands about the view's middle; elsewhere it is
// measured up from 9.5 above the bottom. With a height of 300 there, each tile is 135 high and the
// upper one starts at 290.5 - 135 - 11 - 135 = 9.5.
void KestrelPassView::layoutSubviews()
{
    const double W = bounds().width(), H = bounds().height();
    const bool regular = donate::LayoutClass(*this) == 2;
    const double tileW = (regular ? 0.2 : 0.1973958333) * W, tileH = (regular ? 0.405 : 0.45) * H;
    double premiumTop = 0;
    if (regular) {
        premiumTop = H / 2 - 5 - tileH;
    } else {
        const double standardBottom = H - 9.5;
        premiumTop = standardBottom - tileH - 11 - tileH;
    }
    premiumView->setFrame({39, premiumTop, tileW, tileH});
    standardView->setFrame({39, premiumTop + tileH + 11, tileW, tileH});
    // The columns begin where the tiles end, with no gap, and stop 39 short of the right edge, the
    // same margin the tiles have on the left.
    const double x = 39 + tileW;
    kestrelPassCollectionView->setFrame(
        {x, premiumTop, std::max(0.0, W - 39 - x), standardView->frame().maxY() - premiumTop});
}

// Turns the player's level into one row per standard level. The catalogue has to be loaded first,
// or just the premium flags are stored. Rows are appended, so cellArray2 is expected to be empty
// on entry.
void KestrelPassView::buildCells(const MainKestrelPassJSONIncoming& message)
{
    isActivePremium = message.a;
    isPremiumActivated = message.a;
    if (!kestrelPassItems)
        return;
    // Levels count from 1 and rows from 0. At level 3 reached is 2: rows 0 to 2 are Getted, later
    // ones Lock, and row 2 alone shows the next-level button. At level 0 reached is -1, so each
    // row is locked and none has the button.
    const int64_t reached = message.lv - 1;
    const std::size_t n = std::min<std::size_t>(kestrelPassItems->StandartLevel.size(), 100000);
    for (std::size_t i = 0; i < n; ++i) {
        const auto level = static_cast<int64_t>(i);
        // The z-position falls by one per column, so whatever reaches over a column's right edge
        // is drawn above its neighbour and not under it.
        cellArray2.push_back({level <= reached ? PassCellState::Getted : PassCellState::Lock,
                              100.0 - static_cast<double>(i), level != reached});
    }
}

void KestrelPassView::updateHeaders()
{
    // The standard track has nothing to activate, so its tile shows the badge whatever the premium
    // flag says.
    standardView->activatedLabel->setHidden(false);
    standardView->activateButton->setHidden(true);
    const bool active = isPremiumActivated == 1;
    premiumView->activateButton->setHidden(active);
    premiumView->activatedLabel->setHidden(!active);
    // Set here and not in the constructor, because shared_from_this works only once a shared_ptr
    // owns the object.
    premiumView->delegate = std::dynamic_pointer_cast<KestrelPassView>(shared_from_this());
}

// Finds the one column whose next-level button buildCells left visible and brings it to the
// strip's left edge without animation. If no row has the button, the strip stays where it is.
void KestrelPassView::scrollToCurrentLevel()
{
    // cellArray2 is as long as the standard track while the strip's columns follow the premium
    // one, so the row is also checked against the number of columns before scrolling to it.
    for (std::size_t i = 0; i < cellArray2.size() && i < 100000; ++i)
        if (!cellArray2[i].isNextButtonHidden && static_cast<int>(i) < kestrelPassCollectionView->numberOfItems(0)) {
            // Pending layout is done first, so that the scroll works with current column
            // positions.
            kestrelPassCollectionView->layoutIfNeeded();
            kestrelPassCollectionView->scrollToItem({0, static_cast<int>(i)}, ui::ScrollPosition::Left, false);
            return;
        }
}

int KestrelPassView::numberOfItems(ui::CollectionView&, int)
{
    // Before the catalogue is there the strip still has columns, left blank by cellForItem.
    if (!kestrelPassItems)
        return kColumnsWithoutCatalogue;
    return static_cast<int>(std::min<std::size_t>(kestrelPassItems->PremiumLevel.size(), 100000));
}

std::optional<ui::Size> KestrelPassView::sizeForItem(ui::CollectionView& cv, ui::IndexPath)
{
    // The max covers a strip that has no height yet, for instance before its first layout.
    const double height = std::max(0.0, cv.bounds().height() - 40);
    return ui::Size{ColumnWidth(donate::LayoutClass(*this)), height};
}

// Fills a column from three sources under one row number: the two catalogue tracks and the
// player's row in cellArray2. The track looks and the button actions are set in each state's
// branch, since a recycled column still carries those of the row it showed before.
std::shared_ptr<ui::CollectionViewCell> KestrelPassView::cellForItem(ui::CollectionView& cv, ui::IndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<KestrelPassCell>(cv.dequeueReusableCell("KestrelPassCell", indexPath));
    if (!cell || !kestrelPassItems || !json || indexPath.item() < 0)
        return cell;
    const auto r = static_cast<std::size_t>(indexPath.item());
    // The three lists can differ in length, so the row is checked against each one before
    // references into them are taken.
    if (r >= kestrelPassItems->PremiumLevel.size() || r >= kestrelPassItems->StandartLevel.size() ||
        r >= cellArray2.size())
        return cell;
    const CellViewModel& row = cellArray2[r];
    const launcher::KestrelPassLevelItem& standard = kestrelPassItems->StandartLevel[r];
    const launcher::KestrelPassLevelItem& premium = kestrelPassItems->PremiumLevel[r];
    cell->layer().setZPosition(row.zPozition);
    cell->nextLevelButton->setHidden(row.isNextButtonHidden);
    cell->priceLevelButton->setText(std::to_string(kestrelPassItems->LevelPrices) + " KC");
    cell->configure(standard, premium, json->lv, isPremiumActivated);
    render.showPrize(cell->premiumImage, premium.id, premium.typeId, premium.awardId, 20, 180, 45);
    render.showPrize(cell->standartImage, standard.id, standard.typeId, standard.awardId, 20, 180, 45);
    cell->setNeedsLayout();  // a prize's stretch narrows its picture
    if (r == 0)
        cell->layoutLeftProgressLine();
    // Decides the premium looks and actions below. It follows the message in json, where any value
    // but 0 counts as on, while configure is handed isPremiumActivated.
    const bool premiumOn = json->a != 0;
    // The actions are stored in the cell's own buttons. A shared pointer to the cell in there
    // would make it keep itself alive, and one to the strip would tie the strip's life to its
    // cells, so both are held weakly and locked at the tap.
    std::weak_ptr<KestrelPassView> self = std::dynamic_pointer_cast<KestrelPassView>(shared_from_this());
    std::weak_ptr<KestrelPassCell> weakCell = cell;
    // Makes the action for one track of this row. It carries the row number, not the item, so
    // claim looks the item up in the catalogue of the moment.
    auto claimAction = [self, weakCell, r](bool premiumTrack) {
        return [self, weakCell, r, premiumTrack] {
            auto strip = self.lock();
            auto c = weakCell.lock();
            if (strip && c)
                strip->claim(r, premiumTrack, *c);
        };
    };
    switch (row.state) {
    // The one state with awards to collect, decided for each track by itself. With premium off and
    // the standard award untouched, the lower track is ready with an action and the upper one
    // locked without. Once a track's award is claimed it shows as collected and its action is
    // cleared.
    case PassCellState::Done: {
        const bool premiumReady = premiumOn && !row.premiumClaimed;
        cell->setStandardState(row.standardClaimed ? KestrelPassCell::kCollected : KestrelPassCell::kReady);
        cell->setPremiumState(!premiumOn           ? KestrelPassCell::kLocked
                              : row.premiumClaimed ? KestrelPassCell::kCollected
                                                   : KestrelPassCell::kReady);
        cell->setRowAction(*cell->getButtonStandard, row.standardClaimed ? std::function<void()>{} : claimAction(false));
        cell->setRowAction(*cell->getButtonPremium, premiumReady ? claimAction(true) : std::function<void()>{});
        break;
    }
    // Nothing can be collected here; the empty actions also drop those a recycled column brought
    // along.
    case PassCellState::Lock:
        cell->setStandardState(KestrelPassCell::kLocked);
        cell->setPremiumState(KestrelPassCell::kLocked);
        cell->setRowAction(*cell->getButtonStandard, {});
        cell->setRowAction(*cell->getButtonPremium, {});
        break;
    // Both awards count as already handed over, so no button acts. Without premium the upper track
    // still reads as locked, not collected.
    case PassCellState::Getted:
        cell->setStandardState(KestrelPassCell::kCollected);
        cell->setPremiumState(premiumOn ? KestrelPassCell::kCollected : KestrelPassCell::kLocked);
        cell->setRowAction(*cell->getButtonStandard, {});
        cell->setRowAction(*cell->getButtonPremium, {});
        break;
    }
    // Offers to buy the next level. The catalogue is read at the tap, not when the column is
    // drawn, so the price is the current one and the row is checked again in case the list has
    // become shorter.
    cell->setRowAction(*cell->nextLevelButton, [self, r] {
        auto strip = self.lock();
        if (!strip || !strip->kestrelPassItems || r >= strip->kestrelPassItems->PremiumLevel.size())
            return;
        if (auto store = strip->cellDelegate.lock())
            store->showBuyLevelConfirmation(strip->kestrelPassItems->LevelPrices);
        // Remembers which column the purchase was asked from: the premium item's id and the
        // zero-based row. Both are kept even when no store is there to ask.
        strip->id = strip->kestrelPassItems->PremiumLevel[r].id;
        strip->nextLevelID = static_cast<int64_t>(r);
    });
    return cell;
}

// Hands one award over: it notes the item and track, lets the store show the award, then marks the
// track as collected twice, on the visible column at once and in cellArray2 for later redraws. A
// row past the end of the track changes nothing.
void KestrelPassView::claim(std::size_t row, bool premium, KestrelPassCell& cell)
{
    if (!kestrelPassItems)
        return;
    const std::vector<launcher::KestrelPassLevelItem>& track =
        premium ? kestrelPassItems->PremiumLevel : kestrelPassItems->StandartLevel;
    if (row >= track.size())
        return;
    // id and type record the last claim, with type 1 for premium and 0 for standard.
    id = track[row].id;
    type = premium ? 1 : 0;
    if (auto store = cellDelegate.lock())
        store->showPassLevelAward(track[row]);
    if (premium)
        cell.setPremiumState(KestrelPassCell::kCollected);
    else
        cell.setStandardState(KestrelPassCell::kCollected);
    // Kept with the column: a redraw (a level bought next, a scroll) shows it collected.
    if (row < cellArray2.size())
        (premium ? cellArray2[row].premiumClaimed : cellArray2[row].standardClaimed) = true;
}

// Gives the last column its ending: no level follows it, so the next-level button goes, even if
// cellForItem showed it, and the progress line gets its right-hand piece.
void KestrelPassView::willDisplay(ui::CollectionView& cv, ui::CollectionViewCell& cell, ui::IndexPath indexPath)
{
    auto* column = dynamic_cast<KestrelPassCell*>(&cell);
    // With no sections this is -1, which the test below turns away before it is used as a section
    // number.
    const int last = cv.numberOfSections() - 1;
    if (!column || last < 0 || indexPath.section != last || indexPath.item() != cv.numberOfItems(last) - 1)
        return;
    column->nextLevelButton->setHidden(true);
    column->rightProgresslineView->setHidden(false);
}

// Passes the premium tile's tap on to the page, which in turn asks the store. If the page is gone
// the tap has no effect.
void KestrelPassView::activateTapped()
{
    if (auto page = delegate.lock())
        page->activateTapped();
}

// ---- 3. Tasks ----------------------------------------------------------------------------------------

namespace {

// Makes a grid without a data source; reloadTaskViews connects it. The cell's name must match the
// one cellForItem dequeues by.
std::shared_ptr<ui::CollectionView> TaskGrid(int64_t tag)
{
    ui::FlowLayout flow;
    flow.scrollDirection = ui::ScrollDirection::Vertical;
    flow.minimumLineSpacing = 20;
    auto grid = ui::make<ui::CollectionView>(flow);
    grid->setBackgroundColor(donate::kSlate);
    grid->layer().setCornerRadius(7.5);
    grid->setBounces(false);
    grid->setTag(tag);
    grid->registerCell<TaskCell>("TaskCell");
    return grid;
}

// Points of season experience a task of the list gives.
int64_t ListPoints(int64_t list) { return list == 0 ? 200 : list == 1 ? 400 : 600; }

}  // namespace

TasksView::TasksView()
{
    popUpTaskView = ui::make<PopUpTasks>();
    // Lifts the pop-up over the grids and titles regardless of the order in which views are added.
    popUpTaskView->layer().setZPosition(2);
    popUpTaskView->setHidden(true);
    seasonIndicator = ui::make<CustomScrollIndicator>();
    maraphoneIndicator = ui::make<CustomScrollIndicator>();
    taskSeasonCollectionView = TaskGrid(0);
    taskMaraphonCollectionView = TaskGrid(1);
    maraphonLabel = PassLabel("ЗАДАНИЯ МАРАФОНА", 15);
    seasonLabel = PassLabel("", 15);
    // The titles are backed in the grids' colour: a card scrolled up into the top inset
    // goes under its title instead of showing through it.
    for (ui::Label* title : {maraphonLabel.get(), seasonLabel.get()})
        title->setBackgroundColor(donate::kSlate);
    // The titles are added after the grids so that they lie over them; their backing hides cards
    // only when drawn on top.
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             taskMaraphonCollectionView, taskSeasonCollectionView, maraphonLabel, seasonLabel, popUpTaskView})
        addSubview(v);
    seasonIndicator->pinRight(*taskSeasonCollectionView, 0);
    maraphoneIndicator->pinRight(*taskMaraphonCollectionView, 0);
    // Connects the grids and writes the first season title, with whatever leftTime holds so far.
    reloadTaskViews();
    popUpTaskView->closeButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { hidePopUpTaskView(); });
}

void TasksView::hidePopUpTaskView() { popUpTaskView->setHidden(true); }

void TasksView::layoutSubviews()
{
    const double W = bounds().width(), H = bounds().height();
    // The marathon takes about a third of the width and the season the rest, 10 apart. At 800 wide
    // the marathon is 256 wide from 38, and the season runs from 304 for 457 points.
    const double mw = 0.32 * W;
    taskMaraphonCollectionView->setFrame({38, 0, mw, H});
    const double sx = 38 + mw + 10;
    taskSeasonCollectionView->setFrame({sx, 0, std::max(0.0, W - 39 - sx), H});
    // The titles lie over the grids' top insets, centred clear of the indicators at the
    // grids' right edges; they span the cards' columns (the insets are wider than the
    // indicators), so their backs cover any card scrolled into the insets.
    const double clear = CustomScrollIndicator::kWidth;
    maraphonLabel->setFrame({38 + clear, 0, std::max(0.0, mw - 2 * clear), 40});
    seasonLabel->setFrame({sx + clear, 0, std::max(0.0, taskSeasonCollectionView->frame().width() - 2 * clear), 40});
    const bool tablet = donate::LayoutClass(*this) == 2;
    // On a phone the pop-up is taller than this view: at a height of 300 it is 330 high and starts
    // at 150 - 50 - 165 = -65, so it reaches up over the page's header.
    const double pw = (tablet ? 0.4 : 0.6416666667) * W, ph = (tablet ? 0.6 : 1.1) * H;
    popUpTaskView->setFrame({(W - pw) / 2, H / 2 - 50 - ph / 2, pw, ph});
    // Card sizes are shares of the grid's bounds, so they have to be worked out again once the
    // frames have changed.
    for (ui::CollectionView* grid : {taskSeasonCollectionView.get(), taskMaraphonCollectionView.get()})
        grid->invalidateLayout();
}

// Keeps hours and minutes and drops whole days: 90061 seconds gives 1 hour and 1 minute. The text
// is merely stored; the title shows it after the next reloadTaskViews.
void TasksView::setLeftTime(int64_t seconds)
{
    // The remainders keep the sign of a negative count.
    leftTime = std::to_string(seconds % 86400 / 3600) + " ч. " + std::to_string(seconds % 3600 / 60) + " м.";
}

// Splits the task list by position: entries 0 to 4 are the marathon's, 5 to 9 the season's and 10
// to 14 the premium's, with type 0, 1 and 2. A shorter list fills what it can. Entries are
// appended, so the three lists are expected to be empty on entry.
void TasksView::distributeTasks()
{
    if (!taskItems)
        return;
    const std::vector<TaskItem>& all = *taskItems;
    for (std::size_t i = 0; i < 5 && i < all.size(); ++i)
        maraphonItems.push_back({all[i], 0});
    for (std::size_t i = 5; i < 10 && i < all.size(); ++i)
        seasonItems.push_back({all[i], 1});
    if (premiumActive()) {
        for (std::size_t i = 10; i < 15 && i < all.size(); ++i)
            premiumItems.push_back({all[i], 2});
    } else if (!all.empty()) {
        // Hidden premium slots: task 0 marked -1.
        TaskItem slot = all[0];
        // Keeps the slot apart from a real task, whose state of 0 would mean not done yet. Five of
        // them pair up with the five season cards.
        slot.typeTask = -1;
        for (int i = 0; i < 5; ++i)
            premiumItems.push_back({slot, 2});
    }
}

// Connects both grids to this view, rebuilds the season title and brings the scroll indicators
// into line. Call it after distributeTasks or setLeftTime to bring their results to the screen.
void TasksView::reloadTaskViews()
{
    for (ui::CollectionView* grid : {taskSeasonCollectionView.get(), taskMaraphonCollectionView.get()}) {
        grid->setDataSource(this);
        grid->setCollectionDelegate(this);
    }
    setNeedsLayout();
    // Built from three runs because the styles differ: bold white, regular white, then the
    // remaining time in gold.
    ui::AttributedString title("ЗАДАНИЯ СЕЗОНА – ", ui::TextAttributes(donate::Bold(15), Color::white()));
    title.append("до обновления ", ui::TextAttributes(ui::Font::named("Montserrat-Regular", 15), Color::white()));
    title.append(leftTime, ui::TextAttributes(donate::Bold(15), donate::kGold));
    seasonLabel->setAttributedText(title);
    seasonIndicator->update(*taskSeasonCollectionView);
    maraphoneIndicator->update(*taskMaraphonCollectionView);
}

// The season grid mixes two lists, a season card on each even row and its premium partner on the
// odd row after it, so five season tasks make ten cards.
int TasksView::numberOfItems(ui::CollectionView& cv, int)
{
    if (&cv == taskMaraphonCollectionView.get())
        return static_cast<int>(maraphonItems.size());
    return static_cast<int>(2 * seasonItems.size());
}

std::optional<ui::EdgeInsets> TasksView::insetForSection(ui::CollectionView& cv, int)
{
    // The 40 at the top equals the height of the titles in layoutSubviews, so the first card
    // starts right below its title.
    if (&cv == taskMaraphonCollectionView.get())
        return ui::EdgeInsets{40, 12.5, 20, 15};
    return ui::EdgeInsets{40, 17, 20, 15};
}

// The widths decide the columns. A marathon card takes over 0.8 of its grid, one to a line; a
// season card takes under half, so a season task and its premium partner share a line.
std::optional<ui::Size> TasksView::sizeForItem(ui::CollectionView& cv, ui::IndexPath)
{
    const bool tablet = donate::LayoutClass(*this) == 2;
    const double w = cv.bounds().width(), h = cv.bounds().height();
    if (&cv == taskMaraphonCollectionView.get())
        return ui::Size{(tablet ? 0.92 : 0.840266223) * w, (tablet ? 0.2 : 0.3039215686) * h};
    return ui::Size{(tablet ? 0.46 : 0.4349339207) * w, (tablet ? 0.2 : 0.3039215686) * h};
}

// Works out which list and entry a card shows, fills the card and gives its button an action for
// that entry.
std::shared_ptr<ui::CollectionViewCell> TasksView::cellForItem(ui::CollectionView& cv, ui::IndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<TaskCell>(cv.dequeueReusableCell("TaskCell", indexPath));
    if (!cell)
        return cell;
    const int r = indexPath.item();
    // Lists are numbered 0 marathon, 1 season, 2 premium, as in claim and selectedCollection. In
    // the season grid row 7 is odd and so becomes list 2, entry 3.
    int64_t list = 0, index = r;
    if (&cv == taskSeasonCollectionView.get()) {
        list = r % 2 == 0 ? 1 : 2;
        index = r < 10 ? r / 2 : 0;
    }
    std::vector<TaskStruct>& items = list == 0 ? maraphonItems : list == 1 ? seasonItems : premiumItems;
    // A card without a task behind it, such as a premium partner missing from a short list, is
    // returned unfilled.
    if (index < 0 || static_cast<std::size_t>(index) >= items.size())
        return cell;
    const TaskStruct& task = items[static_cast<std::size_t>(index)];
    cell->taskItem = task.item;
    cell->delegate = std::dynamic_pointer_cast<TasksView>(shared_from_this());
    // These points are written out again in didSelectItem for the pop-up, so a change to
    // ListPoints has to be made there too.
    const std::string points = std::to_string(ListPoints(list));
    // The marathon writes its text after the state; the others before, so a hidden slot
    // keeps the cell's hidden-task text.
    if (list == 0) {
        cell->configure(task);
        cell->taskLabel->setText(task.item.text);
    } else {
        cell->taskLabel->setText(task.item.text);
        cell->configure(task);
    }
    cell->plusPointsLabel->setText("+" + points + " оч.");
    cell->getButton->setTitle("ПОЛУЧИТЬ +" + points + " ОЧ.");
    std::weak_ptr<TasksView> self = std::dynamic_pointer_cast<TasksView>(shared_from_this());
    std::weak_ptr<TaskCell> weakCell = cell;
    // Holds the list number and index, not a reference to the task: the vectors may have been
    // refilled or moved by the time of the tap. claim checks the index again.
    cell->setGetAction([self, weakCell, list, index] {
        auto panel = self.lock();
        auto c = weakCell.lock();
        if (panel && c)
            panel->claim(list, index, *c);
    });
    return cell;
}

// The store gets the task first, in the state it had before the claim; then the button goes and
// the entry is marked 2. The entry is a reference into the list, so the mark outlasts the card and
// is there when the card is filled again.
void TasksView::claim(int64_t list, int64_t index, TaskCell& cell)
{
    std::vector<TaskStruct>& items = list == 0 ? maraphonItems : list == 1 ? seasonItems : premiumItems;
    if (index < 0 || static_cast<std::size_t>(index) >= items.size())
        return;
    TaskStruct& entry = items[static_cast<std::size_t>(index)];
    if (auto store = delegate.lock())
        store->takeTaskAward(index, entry.type, entry.item);
    cell.getButton->setHidden(true);
    entry.item.typeTask = 2;
}

// Opens the pop-up for a task that is not done yet, meaning typeTask 0; a tap on one in another
// state opens nothing. The amount shown is 200, 400 or 600, by list.
void TasksView::didSelectItem(ui::CollectionView& cv, ui::IndexPath indexPath)
{
    const int64_t r = indexPath.item();
    // The raw row, which for the marathon is also the list index. For the season grid it is
    // replaced by the halved row once the pop-up has been asked for.
    selectedIndex = r;
    auto store = delegate.lock();
    if (&cv == taskMaraphonCollectionView.get()) {
        if (r < 0 || static_cast<std::size_t>(r) >= maraphonItems.size())
            return;
        const TaskItem& task = maraphonItems[static_cast<std::size_t>(r)].item;
        if (task.typeTask == 0) {
            if (store)
                store->showTaskPopUp(task, "ЗАДАНИЕ МАРАФОНА НЕ ВЫПОЛНЕНО", 200);
            selectedCollection = 0;
        }
        return;
    }
    // Undoes the mixing of the season grid: rows 6 and 7 both give index 3, the first in the
    // season list and the second in the premium list.
    const int64_t index = r / 2;
    const bool premium = r % 2 != 0;
    // Without premium these rows are hidden slots made from a copy of task 0, which must not open
    // as a real task.
    if (premium && !premiumActive())
        return;
    const std::vector<TaskStruct>& items = premium ? premiumItems : seasonItems;
    if (index < 0 || static_cast<std::size_t>(index) >= items.size())
        return;
    const TaskItem& task = items[static_cast<std::size_t>(index)].item;
    if (task.typeTask != 0)
        return;
    selectedCollection = premium ? 2 : 1;
    if (store)
        store->showTaskPopUp(task, premium ? "ЗАДАНИЕ  ПРЕМИУМА НЕ ВЫПОЛНЕНО" : "ЗАДАНИЕ СЕЗОНА НЕ ВЫПОЛНЕНО",
                             premium ? 600 : 400);
    selectedIndex = index;
}

void TasksView::scrollViewWillBeginDragging(ui::ScrollView& scrollView)
{
    if (&scrollView == taskSeasonCollectionView.get())
        seasonIndicator->setHidden(false);
    else if (&scrollView == taskMaraphonCollectionView.get())
        maraphoneIndicator->setHidden(false);
}

// One delegate serves both grids, so the scrolled view's address picks the indicator; any other
// scroll view is ignored. Showing the indicator here as well covers scrolling that did not start
// with a drag.
void TasksView::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    CustomScrollIndicator* indicator = &scrollView == taskSeasonCollectionView.get()     ? seasonIndicator.get()
                                       : &scrollView == taskMaraphonCollectionView.get() ? maraphoneIndicator.get()
                                                                                         : nullptr;
    if (!indicator)
        return;
    indicator->update(scrollView);
    indicator->setHidden(false);
}

// ---- 4. The pass page --------------------------------------------------------------------------------

ui::AttributedString SeasonTimeText(int64_t seconds)
{
    // Whole days, then the hours left over; minutes are dropped. 1000000 seconds gives 11 days and
    // 13 hours.
    const int64_t days = seconds / 86400, hours = seconds % 86400 / 3600;
    const std::string text =
        "До конца сезона осталось: " + std::to_string(days) + " дн. " + std::to_string(hours) + " ч.";
    // Splits the text where the colour changes, with the colon itself staying white. The offset is
    // in bytes, which is fine among Cyrillic letters because a colon is a single byte in UTF-8 and
    // the cut falls right after it.
    const std::size_t colon = text.find(':');
    const ui::Font font = donate::Bold(13);
    if (colon == std::string::npos)
        return ui::AttributedString(text, ui::TextAttributes(font, Color::white()));
    ui::AttributedString out(text.substr(0, colon + 1), ui::TextAttributes(font, Color::white()));
    out.append(text.substr(colon + 1), ui::TextAttributes(font, donate::kGold));
    return out;
}

namespace {

constexpr double kTabTitleSize = 10;

// The tag is the section's number: chooseCategoriesKestrelPass switches on it and compares it to
// pick the highlighted tab.
std::shared_ptr<ui::Button> TabButton(const std::string& title, int64_t tag)
{
    auto b = ui::make<CustomButtonWithWhiteGradient>();
    b->setTitle(title);
    b->titleLabel().setFont(donate::Bold(kTabTitleSize));
    b->titleLabel().setAdjustsFontSizeToFitWidth(true);
    b->layer().setCornerRadius(7.5);
    b->setTag(tag);
    return b;
}

void StyleTab(ui::Button& b, bool chosen)
{
    b.setBackgroundColor(chosen ? donate::kGold : donate::kSlate);
    b.setTitleColor(chosen ? Color::black() : Color::white());
}

}  // namespace

MainKestrelPassView::MainKestrelPassView()
{
    nameSeasonLabel = PassLabel("", 18, Color::white(), ui::TextAlignment::Left);
    leaderLabel = PassLabel("Лидер сезона", 15, Color::white(), ui::TextAlignment::Left);
    // Replaces the bold font that PassLabel sets, so that the caption stays lighter than the nick
    // beside it.
    leaderLabel->setFont(ui::Font::named("Montserrat-Regular", 15));
    leaderNickLabel = PassLabel("", 15, donate::kGold, ui::TextAlignment::Left);
    kestrelPassButton = TabButton("KESTREL PASS", 0);
    tasksButton = TabButton("ЗАДАНИЯ", 1);
    maraphonButton = TabButton("МАРАФОН", 2);
    ratingButton = TabButton("РЕЙТИНГ", 3);
    StyleTab(*kestrelPassButton, true);
    for (ui::Button* b : {tasksButton.get(), maraphonButton.get(), ratingButton.get()})
        StyleTab(*b, false);
    // One handler serves the four tabs and tells them apart by tag.
    for (ui::Button* b : {kestrelPassButton.get(), tasksButton.get(), maraphonButton.get(), ratingButton.get()})
        b->addAction(ui::kTouchUpInside, [this](ui::Control& sender) { chooseCategoriesKestrelPass(sender); });
    levelView = ui::make<CustomViewWithWhiteGradient>();
    levelView->setBackgroundColor(donate::kSlate);
    levelView->layer().setCornerRadius(7.5);
    leftTimeLabel = PassLabel("", 12.5);
    auto progress = ui::make<CustomProgressViewWithWhiteGradient>();
    progress->trackTintColor = donate::kGrey;
    progress->progressTintColor = donate::kGold;
    progress->layer().setCornerRadius(7.5);
    progress->setClipsToBounds(true);
    levelProgressView = progress;
    pointsLevelLabel = PassLabel("", 12, Color::black());
    levelLabel = PassLabel("", 22);
    levelLabel->setBackgroundColor(donate::kRed);
    levelLabel->layer().setCornerRadius(7.5);
    levelLabel->layer().setMaskedCorners(ui::kCornerMaxXMinY | ui::kCornerMaxXMaxY);
    levelLabel->setClipsToBounds(true);
    // The four sections are made at once but not added; showPage puts in the one to be seen.
    kestrelPassView = ui::make<KestrelPassView>();
    tasksView = ui::make<TasksView>();
    maraphonView = ui::make<MaraphonView>();
    ratingView = ui::make<RatingView>();
    // levelLabel belongs to the page, not to levelView, and is added after it: the badge sticks
    // out 8 points to the left of the panel and has to lie over it.
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             nameSeasonLabel, leaderLabel, leaderNickLabel, kestrelPassButton, tasksButton, maraphonButton,
             ratingButton, levelView, levelLabel})
        addSubview(v);
    for (const std::shared_ptr<ui::View>& v :
         std::initializer_list<std::shared_ptr<ui::View>>{leftTimeLabel, levelProgressView, pointsLevelLabel})
        levelView->addSubview(v);
}

// The first section is shown from here because showPass uses shared_from_this, which the
// constructor cannot.
void MainKestrelPassView::didMakePage() { showPass(); }

// Lays out the header from left to right, names, tabs, then the level panel, and gives the shown
// section the space below the tabs. Later steps use the frames set by earlier ones, so their order
// matters.
void MainKestrelPassView::layoutSubviews()
{
    const double W = bounds().width(), H = bounds().height();
    const bool regular = donate::LayoutClass(*this) == 2;
    const double bw = 0.1271 * W, bh = 0.0729 * H;
    // The tabs: a two-by-two block about the middle, the tasks tab's centre 40 right of it.
    const double tasksX = W / 2 + 40 - bw / 2, passX = tasksX - 7 - bw;
    const double nameTop = std::max(10.0, bh / 2), upperTop = nameTop - 10 < 0 ? 0 : nameTop - 10;
    nameSeasonLabel->setFrame({39, nameTop, 0.28 * W, 22});
    // On a narrow screen the caption narrows and the leader's nick runs up to the tabs.
    const bool narrow = W < 600;
    const double leaderWidth = narrow ? 88 : 110;
    leaderLabel->setFrame({39, nameTop + 22 + 4, leaderWidth, 18});
    // At 800 wide the nick starts at 151 and ends with the season's name at 263. Below 600 it may
    // run on until 6 short of the first tab.
    const double nickX = 39 + leaderWidth + 2, nickEnd = narrow ? passX - 6 : 39 + 0.28 * W;
    leaderNickLabel->setFrame({nickX, nameTop + 22 + 4, std::max(0.0, nickEnd - nickX), 18});
    kestrelPassButton->setFrame({passX, upperTop, bw, bh});
    tasksButton->setFrame({tasksX, upperTop, bw, bh});
    maraphonButton->setFrame({passX, upperTop + bh + 6.5, bw, bh});
    ratingButton->setFrame({tasksX, upperTop + bh + 6.5, bw, bh});
    // The tabs' titles read at one size, the largest at which each fits.
    ui::ShowTitlesAtOneSize({kestrelPassButton.get(), tasksButton.get(), maraphonButton.get(), ratingButton.get()},
                            kTabTitleSize);
    // The panel takes what the tabs leave, as high as both rows of tabs and the gap between them.
    // At 800 by 400 it starts at 510.84 and is 250.16 wide and 64.82 high.
    const double panelX = tasksX + bw + 20;
    levelView->setFrame({panelX, upperTop, std::max(0.0, W - 39 - panelX), 2 * bh + 6.5});
    const double pw = levelView->bounds().width(), ph = levelView->bounds().height();
    // Set before the measuring below, which reads the label's font size to find the shrink factor.
    leftTimeLabel->setFont(donate::Bold(regular ? 20 : 12.5));
    // A narrow panel takes the time on two lines.
    leftTimeLabel->setNumberOfLines(narrow ? 2 : 1);
    if (narrow)
        leftTimeLabel->setFrame({4, 4, std::max(0.0, pw - 8), 26});
    else {
        // Wide enough for the time whole at the least readable size, as the panel allows.
        // Its runs shrink with the label's font.
        const ui::Font font = leftTimeLabel->font().withSize(ui::LeastReadableFontSize(*levelView));
        // The runs carry font sizes of their own, which differ from the label's, so each is scaled
        // by the same factor instead of being set to one size.
        const double k = font.size / leftTimeLabel->font().size;
        ui::AttributedString shrunk(leftTimeLabel->text());
        if (leftTimeLabel->attributedText())
            for (const ui::AttributedString::Run& r : leftTimeLabel->attributedText()->runs()) {
                ui::TextAttributes a = r.attributes;
                if (a.font)
                    a.font = a.font->withSize(a.font->size * k);
                shrunk.addAttributes(r.start, r.length, a);
            }
        // Rounded up, so that a fraction of a point cannot cost the text its last character.
        const double whole = std::ceil(ui::MeasureText(shrunk, font, 0, 1).width);
        // At least 0.2427 of the page's width and more if the text needs it, but at most the panel
        // less 8. At 800 wide the lower bound is 194.16 and the upper 242.16, so a text of 220
        // gets 220.
        const double tw = std::min(std::max(0.0, pw - 8), std::max(0.2427 * W, whole));
        leftTimeLabel->setFrame({(pw - tw) / 2, 6, tw, 0.0308 * H});
    }
    const double barTop = leftTimeLabel->frame().maxY() + (narrow ? 4 : 9);
    // On a phone the bar fills what the time leaves, down to 9 above the panel's bottom, but is at
    // least 6 high. At 800 by 400 it starts at 27.32 and gets 64.82 - 9 - 27.32 = 28.5.
    const double barH = std::max(6.0, regular ? 0.45 * bh : ph - 9 - barTop);
    levelProgressView->setFrame({21, regular ? ph - 15 - barH : barTop, std::max(0.0, pw - 42), barH});
    const ui::Rect bar = levelProgressView->frame();
    const double lw = (regular ? 0.0394 : 0.0594) * W, lh = regular ? 0.5 * bh : bh;
    // The points stand on the bar's middle, clear of the level's badge on its left.
    const double pointsX = std::max(bar.midX() - 0.1807 * W / 2, lw - 8 + 2);
    // Starting further right because of the badge must not push the label past the bar's end, so
    // the width is cut there and stops at 0.
    pointsLevelLabel->setFrame({pointsX, bar.minY(), std::max(0.0, std::min(0.1807 * W, bar.maxX() - pointsX)), bar.height()});
    // The badge is placed in the page's points and the bar in the panel's, hence the panel's top
    // is added to bring the badge level with the bar.
    levelLabel->setFrame({panelX - 8, levelView->frame().minY() + bar.midY() - lh / 2, lw, lh});
    // Empty while a chosen section waits for its data; then there is nothing to place.
    if (shownPage_) {
        const double top = maraphonButton->frame().maxY() + 10;
        shownPage_->setFrame({0, top, W, std::max(0.0, H - top)});
    }
}

// Refreshes the header from a message. The premium flag is handed to the strip, but its tiles
// follow it when updateHeaders next runs, as showPass does.
void MainKestrelPassView::update(const MainKestrelPassJSONIncoming& message)
{
    nameSeasonLabel->setText(message.sn);
    leaderNickLabel->setText(message.ln);
    levelLabel->setText(std::to_string(message.lv));
    leftTimeLabel->setAttributedText(SeasonTimeText(message.td));
    setNeedsLayout();  // the time's width follows its text
    currentExp = message.ec;
    pointsLevelLabel->setText(std::to_string(message.ec) + " из 1500 очков");
    // Past 1500 the bar is full; the label keeps the number.
    levelProgressView->setProgress(std::clamp(static_cast<double>(message.ec) / 1500.0, 0.0, 1.0), true);
    kestrelPassView->isPremiumActivated = message.a;
}

// A case that breaks goes on to store the section and restyle the tabs; one that returns leaves
// page and tabs as they were. So a tab lights up when its section is shown or its data has been
// asked for.
void MainKestrelPassView::chooseCategoriesKestrelPass(ui::Control& sender)
{
    const int64_t tag = sender.tag();
    switch (tag) {
    case 0:
        // The pass section opens only in state 1; until then a tap on its tab is ignored.
        if (kestrelPassView->state != 1)
            return;
        showPass();
        kestrelPassView->refreshCatalogue();
        for (const std::shared_ptr<ui::View>& v :
             std::initializer_list<std::shared_ptr<ui::View>>{ratingView, tasksView, maraphonView})
            v->removeFromSuperview();
        // Either flag is enough to swap the button for the badge, whereas updateHeaders, run just
        // before through showPass, looks at isPremiumActivated alone.
        if (kestrelPassView->isPremiumActivated != 0 || kestrelPassView->isActivePremium != 0) {
            kestrelPassView->premiumView->activateButton->setHidden(true);
            kestrelPassView->premiumView->activatedLabel->setHidden(false);
        }
        break;
    case 1:
    case 2:
    case 3: {
        // State 1 shows the section at once. State 0 asks the store for its data, and the space
        // below the tabs stays empty meanwhile. Any other state ends the tap without a change.
        const int64_t loaded = tag == 1 ? tasksView->state : tag == 2 ? maraphonView->state : ratingView->state;
        if (loaded == 1) {
            if (tag == 1)
                showTasks();
            else if (tag == 2)
                showMarathon();
            else
                showRating();
        } else if (loaded == 0) {
            if (auto store = delegate.lock())
                store->sendCurrentPassPage(tag);
        } else {
            return;
        }
        // The chosen section stays (or comes with its data); the others go.
        const ui::View* chosen = tag == 1 ? static_cast<ui::View*>(tasksView.get())
                                 : tag == 2 ? static_cast<ui::View*>(maraphonView.get())
                                            : static_cast<ui::View*>(ratingView.get());
        for (const std::shared_ptr<ui::View>& v :
             std::initializer_list<std::shared_ptr<ui::View>>{kestrelPassView, tasksView, maraphonView, ratingView})
            if (v.get() != chosen)
                v->removeFromSuperview();
        // The old section has just been taken out. Forgetting it keeps layoutSubviews from placing
        // a view that is no longer on the page; after a show call the two are equal and nothing is
        // cleared.
        if (shownPage_ != chosen)
            shownPage_ = nullptr;
        break;
    }
    default:
        return;
    }
    layout = tag;
    for (ui::Button* b : {kestrelPassButton.get(), tasksButton.get(), maraphonButton.get(), ratingButton.get()})
        StyleTab(*b, b->tag() == tag);
}

// Leaves the given section as the only one on the page and has it laid out. The page must not be
// null.
void MainKestrelPassView::showPage(const std::shared_ptr<ui::View>& page)
{
    for (const std::shared_ptr<ui::View>& v :
         std::initializer_list<std::shared_ptr<ui::View>>{kestrelPassView, tasksView, maraphonView, ratingView})
        if (v != page)
            v->removeFromSuperview();
    // A section already in place is not added again, so its place in the stacking order does not
    // change.
    if (page->superview() != this)
        addSubview(page);
    // A plain pointer is enough, as the page's own members share ownership of the sections.
    shownPage_ = page.get();
    setNeedsLayout();
}

void MainKestrelPassView::showPass()
{
    showPage(kestrelPassView);
    // Brings the tiles up to date with the premium flag that update may have changed while another
    // section was shown.
    kestrelPassView->updateHeaders();
    kestrelPassView->delegate = std::dynamic_pointer_cast<MainKestrelPassView>(shared_from_this());
}

void MainKestrelPassView::showTasks() { showPage(tasksView); }
void MainKestrelPassView::showMarathon() { showPage(maraphonView); }
void MainKestrelPassView::showRating() { showPage(ratingView); }

void MainKestrelPassView::getPrize(const launcher::KestrelPassLevelItem& item)
{
    // The cast matches %lld on platforms where int64_t is long and not long long. The report is
    // logged and changes nothing on the page.
    DebugLog("[Pass] level prize %lld reported\n", static_cast<long long>(item.id));
}

void MainKestrelPassView::showAward(const launcher::KestrelPassLevelItem& item)
{
    DebugLog("[Pass] level award %lld reported\n", static_cast<long long>(item.id));
}

// The end of the premium button's path: the tile tells the strip, the strip tells this page, and
// the page has the store change category.
void MainKestrelPassView::activateTapped()
{
    if (auto store = delegate.lock())
        store->selectCategory(4);
}
