/*
 * Builds and fills the cells of the faction lists. A list calls the factory given by registerIn,
 * which loads the cell from its interface file; setOutlet ties the file's named views to the
 * cell's members, and EnsureOutlets then deals with those still missing. Only after that may
 * configure run, because it dereferences the views without checks. Cells are reused, so what
 * configure leaves alone stays from the previous row unless prepareForReuse resets it.
 */
#include "app/screens/faction/FactionCells.h"

#include <algorithm>

#include "app/screens/family/FamilyLook.h"
#include "app/shell/ui/OutletTables.h"
#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/Image.h"
#include "src/core/DebugLog.h"

namespace faction {

namespace {

// Loads the interface file and returns its first object of the wanted type, as a base pointer; the
// factories cast it back to reach the outlets.
template <class Cell>
std::shared_ptr<ui::CollectionViewCell> FactionCellFromFile(const char* name)
{
    for (auto& o : ui::InterfaceFile::load(name))
        if (auto cell = std::dynamic_pointer_cast<Cell>(o))
            return cell;
    DebugLog("[Error]: %s: its interface file gave no cell\n", name);
    // A bare cell keeps the list working when the file gives none. Its outlets are all null at
    // this point, which is why each factory calls EnsureOutlets afterwards.
    return std::make_shared<Cell>();
}


}  // namespace

// Ties the class names used in interface files to the C++ types. It has to run before the first of
// these cells is loaded, or the loader has no factory for the name. The ring is registered too, as
// it is a custom view connected as an outlet inside the rank and staff cells.
void RegisterFactionCellClasses()
{
    ui::InterfaceFile::registerClass("CellForProgressInFraction", [] { return ui::make<CellForProgressInFraction>(); });
    ui::InterfaceFile::registerClass("CellForExchange", [] { return ui::make<CellForExchange>(); });
    ui::InterfaceFile::registerClass("CellForFractionTask", [] { return ui::make<CellForFractionTask>(); });
    ui::InterfaceFile::registerClass("CellForStaff", [] { return ui::make<CellForStaff>(); });
    ui::InterfaceFile::registerClass("CellForDocumentation", [] { return ui::make<CellForDocumentation>(); });
    ui::InterfaceFile::registerClass("ProgressViewForFraction", [] { return ui::make<ProgressViewForFraction>(); });
}

// ---- rank card ----

void CellForProgressInFraction::registerIn(ui::CollectionView& list)
{
    list.registerCell(kReuseIdentifier, [] {
        auto cell = FactionCellFromFile<CellForProgressInFraction>(kReuseIdentifier);
        // The missing outlets are handled once, as the cell is made, so configure and
        // configureEmpty can use every view directly.
        if (auto* card = dynamic_cast<CellForProgressInFraction*>(cell.get()))
            EnsureOutlets(card->image, card->getImage, card->darkImage, card->iconForProgress, card->name,
                          card->progress, card->rank, card->title, card->progressView);
        return cell;
    });
}

bool CellForProgressInFraction::setOutlet(const std::string& outlet, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {
        {"image", &image}, {"getImage", &getImage}, {"darkImage", &darkImage}, {"iconForProgress", &iconForProgress}};
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {
        {"name", &name}, {"progress", &progress}, {"rank", &rank}, {"title", &title}};
    const std::pair<const char*, std::shared_ptr<ProgressViewForFraction>*> rings[] = {{"progressView", &progressView}};
    // Each table holds views of one type, and the search stops at the first that takes the name. A
    // new outlet must be added to the table of its type here and to the EnsureOutlets call in
    // registerIn.
    return ConnectNamedOutlet(outlet, one, images) || ConnectNamedOutlet(outlet, one, labels) ||
           ConnectNamedOutlet(outlet, one, rings);
}

void CellForProgressInFraction::configure(const ModelsForRank& m)
{
    // An empty picture name clears the image, so a reused card does not keep another rank's
    // insignia.
    image->setImage(m.image.empty() ? nullptr : family::Picture(m.image));
    name->setText(m.name);
    // Unhides as well as sets the value, because configureEmpty may have hidden the ring on this
    // same card.
    auto showRing = [this](double value) {
        rank->setHidden(false);
        progressView->setHidden(false);
        progressView->setProgress(value);
    };
    // A received rank has a full ring and no count.
    if (m.status == 4) {
        showRing(1);
        progress->setHidden(true);
        iconForProgress->setHidden(true);
    } else if (m.status == 1) {
        // A current rank without done and needed keeps what the card showed.
        if (m.progress && m.progress->size() >= 2) {
            const int64_t done = (*m.progress)[0], needed = (*m.progress)[1];
            progress->setText(std::to_string(done) + " из " + std::to_string(needed));
            // The casts keep the fraction: 3 of 12 gives 0.25, where integer division would give
            // 0. A needed count of 0 would divide by zero, so it shows a full ring, and the two
            // lines below hide the count and its icon.
            showRing(needed != 0 ? double(done) / double(needed) : 1.0);
            iconForProgress->setHidden(needed == 0);
            progress->setHidden(needed == 0);
        }
    } else {
        // Ranks not yet reached keep their number inside view, with an empty ring and no count.
        showRing(0);
        progress->setHidden(true);
        iconForProgress->setHidden(true);
    }
    rank->setText(std::to_string(m.rank));
    // Sets the take mark, the dimming and the caption together, so no part of a previous badge
    // survives on a reused card. A null text hides the caption.
    auto badge = [this](bool take, bool dark, const char* text) {
        getImage->setHidden(!take);
        darkImage->setHidden(!dark);
        title->setHidden(text == nullptr);
        if (text)
            title->setText(text);
    };
    // Separate from the ring above: statuses 0, 2, 3 and 5 share the empty ring and differ only in
    // their badge.
    switch (m.status) {
    case 0:
    case 5:
        badge(false, true, "Недоступен");
        break;
    case 1:
        badge(false, false, nullptr);
        break;
    case 2:
        badge(false, true, "Следующий");
        break;
    case 3:
        // The only status that shows the take mark; otherwise it looks like status 2.
        badge(true, true, "Следующий");
        break;
    case 4:
        badge(false, true, "Получено");
        break;
    default:
        break;
    }
}

void CellForProgressInFraction::configureEmpty()
{
    image->setImage(nullptr);
    // The labels are emptied, not hidden, so a later configure only has to set their text.
    for (auto* l : {name.get(), rank.get(), title.get(), progress.get()})
        l->setText("");
    // Hidden here and brought back by showRing when the card gets a model again.
    progressView->setHidden(true);
    iconForProgress->setHidden(true);
    getImage->setHidden(true);
    darkImage->setHidden(false);
}

// ---- good ----

void CellForExchange::registerIn(ui::CollectionView& list)
{
    list.registerCell(kReuseIdentifier, [] {
        auto cell = FactionCellFromFile<CellForExchange>(kReuseIdentifier);
        if (auto* good = dynamic_cast<CellForExchange*>(cell.get())) {
            // Must precede the priority call below, which dereferences name.
            EnsureOutlets(good->imageOfItem, good->name, good->cost);
            // A long name shrinks its text before the price beside the coin gives up any width.
            good->name->setContentCompressionResistancePriority(ui::kPriorityDefaultHigh - 1,
                                                                ui::LayoutAxis::Horizontal);
        }
        return cell;
    });
}

bool CellForExchange::setOutlet(const std::string& outlet, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {{"imageOfItem", &imageOfItem}};
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"name", &name}, {"cost", &cost}};
    return ConnectNamedOutlet(outlet, one, images) || ConnectNamedOutlet(outlet, one, labels);
}

void CellForExchange::prepareForReuse()
{
    // Requests are made only for rows from 0 up, so -1 matches none of them and a late preview for
    // the old row is dropped.
    row = -1;
    // Clears the old good's picture, which would otherwise stay until the new preview arrives. The
    // check covers a cell whose outlets are not connected yet.
    if (imageOfItem)
        imageOfItem->setImage(nullptr);
}

// ---- document ----

void CellForDocumentation::registerIn(ui::CollectionView& list)
{
    list.registerCell(kReuseIdentifier, [] {
        auto cell = FactionCellFromFile<CellForDocumentation>(kReuseIdentifier);
        // Both views must exist before the cell is handed out, as configure writes to the title
        // without a check.
        if (auto* document = dynamic_cast<CellForDocumentation*>(cell.get()))
            EnsureOutlets(document->name, document->isChecked);
        return cell;
    });
}

bool CellForDocumentation::setOutlet(const std::string& outlet, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"name", &name}};
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {{"isChecked", &isChecked}};
    return ConnectNamedOutlet(outlet, views.front(), labels) || ConnectNamedOutlet(outlet, views.front(), images);
}

void CellForDocumentation::configure(const std::string& title, int64_t status)
{
    // The radius is a constant, so setting it again on each reuse changes nothing.
    layer().setCornerRadius(5);
    name->setText(title);
    if (status == 1 || status == 0)
        isChecked->setHidden(status == 0);
}

// ---- staff member ----

void CellForStaff::registerIn(ui::CollectionView& list)
{
    list.registerCell(kReuseIdentifier, [] {
        auto cell = FactionCellFromFile<CellForStaff>(kReuseIdentifier);
        if (auto* member = dynamic_cast<CellForStaff*>(cell.get())) {
            // Comes before the priority and nick.setUp, both of which need the name label.
            EnsureOutlets(member->onlineIndicator, member->name, member->rank, member->icon, member->imageForRank,
                          member->progresView);
            // A long name shrinks its text before the rank beside the ring gives up any width.
            member->name->setContentCompressionResistancePriority(ui::kPriorityDefaultHigh - 1,
                                                                  ui::LayoutAxis::Horizontal);
            member->nick.setUp(*member, *member->name);
        }
        return cell;
    });
}

std::string CellForStaff::rankIconName(int64_t fractionId, int64_t rank)
{
    // Ranks count from 1 and the table from 0, so rank 3 asks for index 2. The range is checked
    // before the cast, so 0 or a negative rank cannot turn into a huge index; those and ranks
    // above kRankCount give an empty name.
    return rank >= 1 && rank <= static_cast<int64_t>(kRankCount) ? RankImage(fractionId, static_cast<size_t>(rank - 1))
                                                                  : "";
}

bool CellForStaff::setOutlet(const std::string& outlet, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {{"onlineIndicator", &onlineIndicator}};
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"name", &name}, {"rank", &rank}};
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {{"icon", &icon},
                                                                             {"imageForRank", &imageForRank}};
    const std::pair<const char*, std::shared_ptr<ProgressViewForFraction>*> rings[] = {{"progresView", &progresView}};
    return ConnectNamedOutlet(outlet, one, plain) || ConnectNamedOutlet(outlet, one, labels) ||
           ConnectNamedOutlet(outlet, one, images) || ConnectNamedOutlet(outlet, one, rings);
}

void CellForStaff::configure(const ModelForStuff& member, int64_t fractionId)
{
    name->setText(member.name);
    const std::string insignia = rankIconName(fractionId, member.rank);
    // A rank without insignia clears the picture, so the reused row does not show the previous
    // member's.
    icon->setImage(insignia.empty() ? nullptr : family::Picture(insignia));
    rank->setText(std::to_string(member.rank));
    onlineIndicator->setBackgroundColor(member.status != 0 ? ui::Color::rgb(0, 255, 0) : ui::Color::rgb(255, 0, 0));
    // Rank 10 swaps the ring for a picture. Both are set on every call, so a row reused in either
    // direction comes out right. The ring's value is not set here, only whether it shows.
    imageForRank->setImage(member.rank == 10 ? family::Picture("newLevelIcon") : nullptr);
    progresView->setHidden(member.rank == 10);
}

void CellForStaff::layoutSubviews()
{
    // The base layout runs first, since everything below reads the views' sizes.
    ui::CollectionViewCell::layoutSubviews();
    // A short name leaves the rest of its room to the rank beside it: the room is the two
    // frames less the highest rank's width, alike in every row.
    std::optional<double> room;
    if (name && rank) {
        // The labels' widths are read next, so their common parent has to finish its own layout
        // first.
        if (ui::View* holder = name->superview())
            holder->layoutIfNeeded();
        // A throwaway label in the rank's font measures the widest number allowed for. With a name
        // 120 wide, a rank 40 wide and a highest rank 16 wide, the nickname gets 120 + 40 - 16 =
        // 144.
        ui::Label highest;
        highest.setFont(rank->font());
        highest.setText(std::to_string(kRankCount));
        room = name->bounds().width() + rank->bounds().width() - highest.intrinsicContentSize().width;
    }
    // Without both labels the room stays nullopt and nick gets no measured width.
    nick.layOut(room);
    // Half the height turns a square indicator into a circle; it is recomputed here because the
    // height can change with layout.
    if (onlineIndicator)
        onlineIndicator->layer().setCornerRadius(onlineIndicator->bounds().height() / 2);
    layer().setCornerRadius(6);
}

void CellForStaff::prepareForReuse()
{
    ui::CollectionViewCell::prepareForReuse();
    // configure never touches the background, so without this a chosen row's colour would pass to
    // another member.
    setBackgroundColor(kRowIdle);
}

// ---- task ----

void CellForFractionTask::registerIn(ui::CollectionView& list)
{
    list.registerCell(kReuseIdentifier, [] {
        auto cell = FactionCellFromFile<CellForFractionTask>(kReuseIdentifier);
        if (auto* task = dynamic_cast<CellForFractionTask*>(cell.get())) {
            EnsureOutlets(task->name, task->money, task->tickets);
            // The corner radius does not depend on the task, so it is set once as the cell is
            // made.
            task->layer().setCornerRadius(5);
        }
        return cell;
    });
}

// Static, so the colour can be worked out from the task alone, without a cell. A task worth 0
// points counts as a reward.
ui::Color CellForFractionTask::idleColour(const launcher::ModelForTask& task)
{
    return task.taskPoint < 0 ? ui::Color::rgb(255, 137, 137, 0.27) : ui::Color::rgb(134, 255, 139, 0.27);
}

bool CellForFractionTask::setOutlet(const std::string& outlet, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"name", &name}};
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {{"money", &money}, {"tickets", &tickets}};
    return ConnectNamedOutlet(outlet, views.front(), labels) || ConnectNamedOutlet(outlet, views.front(), images);
}

void CellForFractionTask::configure(const launcher::ModelForTask& task)
{
    name->setText(task.taskTitle);
    // Uses the same sign test as idleColour, and the two must stay alike or the picture and the
    // row colour would disagree. The money picture is not touched here.
    tickets->setImage(family::Picture(task.taskPoint < 0 ? "tokenRed" : "scoreIcon"));
    setBackgroundColor(idleColour(task));
}

}  // namespace faction
