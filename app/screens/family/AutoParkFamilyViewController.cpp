// 1. messages and actions  2. the action row  3. creation and views  4. the lists
// 5. choosing  6. the server's answers
#include "app/screens/family/AutoParkFamilyViewController.h"

#include <algorithm>

#include "app/screens/family/FamilyCells.h"
#include "app/screens/family/FamilyLook.h"
#include "app/shell/ui/OutletTables.h"
#include "src/core/DebugLog.h"

using family::ModelForAutoParkActions;
using ui::Color;

namespace family {

// ---- 1. messages and actions ----

std::optional<InputFamilyAutoPark> InputFamilyAutoPark::decode(const std::string& json)
{
    // The lambda copies the fields into the record. Row i of the vehicle list takes its name from
    // `n` and its id from `id`, so the two arrays have to keep the same order.
    return FamilyDecode<InputFamilyAutoPark>(json, "InputFamilyAutoPark",
                                             [](const codable::Object& o, InputFamilyAutoPark& r) {
                                                 o.get("n", r.n);
                                                 o.get("id", r.id);
                                                 o.get("g", r.g);
                                             });
}

// `t` keeps its default 2 and `s` tells the two kinds of request apart: choosing vehicle 57 gives
// t 2, s 1, id 57, while unloading it gives t 2, s 2, m 57, id 4. A press on plus also carries r
// 1.
std::string OutputFamilyAutoPark::encode() const
{
    codable::Writer w;
    w.set("t", t).set("s", s);
    // An unset optional leaves its key out altogether, so the server can tell "no vehicle" from
    // vehicle 0 and "no rank change" from r 0, which means lower.
    if (m)
        w.set("m", *m);
    w.set("id", id);
    if (r)
        w.set("r", *r);
    return w.str();
}

// Builds the rows anew from the state alone: 0 gives seven rows, anything else five. The access
// row therefore moves, from index 5 to index 3, and code that needs it has to look it up by title
// and not by a fixed index.
std::vector<ModelForAutoParkActions> AutoParkActions(std::optional<int64_t> statusForCar)
{
    std::vector<ModelForAutoParkActions> rows{{"Отметить на GPS", 0}};
    // An empty optional does not compare equal to 0, so an unknown state takes the else branch and
    // offers unloading, just as state 1 does. The ids 1, 6, 5 and 4 are what applyConfirmation
    // later treats as a change of state.
    if (statusForCar == 0)
        rows.insert(rows.end(), {{"Загрузить транспорт на месте парковки", 1},
                                 {"Загрузить транспорт на месте выгрузки", 6},
                                 {"Загрузить транспорт в гараж", 5}});
    else
        rows.push_back({"Выгрузить транспорт", 4});
    rows.insert(rows.end(), {{"Вернуть из семьи", 2}, {kGrantAccess, 3}, {"Сбросить парковку", 7}});
    return rows;
}

// ---- 2. the action row ----

void AutoParkCollectionViewCell::registerIn(ui::CollectionView& list)
{
    ui::InterfaceFile::registerClass(kReuseIdentifier, [] { return ui::make<AutoParkCollectionViewCell>(); });
    list.registerCell(kReuseIdentifier, [] {
        auto row = LoadCell<AutoParkCollectionViewCell>(kReuseIdentifier);
        // Has to come before the styling, which dereferences the buttons without a check of its
        // own.
        EnsureOutlets(row->textLabel, row->rangStatusLabel, row->minusButton, row->plusButton);
        row->layer().setCornerRadius(4);
        row->setBackgroundColor(Color::white(1, 0.12));
        PutPicture(*row->minusButton, "reduceButton");
        PutPicture(*row->plusButton, "increaseButton");
        return row;
    });
}

bool AutoParkCollectionViewCell::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    // An empty list has no front() to read. After that the name is tried against each table in
    // turn, and false tells the caller that this row has no such outlet.
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"textLabel", &textLabel},
                                                                         {"rangStatusLabel", &rangStatusLabel}};
    const std::pair<const char*, std::shared_ptr<ui::Button>*> buttons[] = {{"minusButton", &minusButton},
                                                                           {"plusButton", &plusButton}};
    return ConnectNamedOutlet(name, one, labels) || ConnectNamedOutlet(name, one, buttons);
}

// Turns the two button selectors into a direction, 1 for plus and 0 for minus, and hands it to the
// screen. Any other selector returns false before anything is stored or sent.
bool AutoParkCollectionViewCell::performAction(const std::string& selector, ui::Control&)
{
    int64_t direction = 0;
    if (selector == "plusAction:")
        direction = 1;
    else if (selector != "minusAction:")
        return false;
    statusForR = direction;
    // The row holds the screen weakly, so a press after the screen has gone sends nothing. The
    // press still counts as handled.
    if (auto screen = delegate.lock())
        screen->sendAccessRank(direction);
    return true;
}

void AutoParkCollectionViewCell::configure(const std::string& title, bool hideRank, int64_t rank)
{
    // With no rank controls beside it, the title may take the whole width of the cell.
    if (hideRank) {
        const ui::Rect f = textLabel->frame();
        textLabel->setFrame({f.x(), f.y(), bounds().width(), f.height()});
    }
    textLabel->setText(title);
    rangStatusLabel->setText(std::to_string(rank));
    // Sets the flag in both directions, so a reused row shows or hides the rank and its buttons by
    // its present title, not by its former one.
    for (auto* v : {static_cast<ui::View*>(rangStatusLabel.get()), static_cast<ui::View*>(minusButton.get()),
                    static_cast<ui::View*>(plusButton.get())})
        v->setHidden(hideRank);
}

}  // namespace family

using family::AutoParkCollectionViewCell;

// ---- 3. creation and views ----

AutoParkFamilyViewController::AutoParkFamilyViewController(family::MainFamilyModel model,
                                                           std::shared_ptr<RequestGate> requests)
    : FamilyScreen(std::move(model), std::move(requests))
{
    setNibName("AutoParkFamilyViewController");
}

bool AutoParkFamilyViewController::setOutlet(const std::string& name,
                                             const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::CollectionView>*> lists[] = {
        {"mainCollectionView", &mainCollectionView}, {"rightCollectionView", &rightCollectionView}};
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"titleLabel", &titleLabel},
                                                                         {"rangLabel", &rangLabel}};
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {{"mainView", &mainView}, {"adsView", &adsView}};
    // The base class is asked last, so outlets shared by the family screens still connect when
    // none of the tables here knows the name.
    return ConnectNamedOutlet(name, one, lists) || ConnectNamedOutlet(name, one, labels) ||
           ConnectNamedOutlet(name, one, plain) || FamilyScreen::setOutlet(name, views);
}

void AutoParkFamilyViewController::viewDidLoad()
{
    FamilyScreen::viewDidLoad();
    // The result only decides whether to log; the lines below use every one of these views without
    // a null check, so the call must stay ahead of them.
    if (EnsureOutlets(mainCollectionView, rightCollectionView, titleLabel, rangLabel, mainView, adsView))
        DebugLog("[Error]: AutoParkFamilyViewController: the interface file did not give every view\n");
    mainCollectionView->setBounces(false);
    mainCollectionView->setBackgroundColor(family::kListBackground.withAlpha(0.49));
    family::CustomMenuCollectionViewCell::registerIn(*mainCollectionView);
    // This object serves both lists, so the data source and selection methods compare the list's
    // address with mainCollectionView to know which one is asking.
    mainCollectionView->setCollectionDelegate(this);
    mainCollectionView->setDataSource(this);
    rightCollectionView->setBounces(false);
    AutoParkCollectionViewCell::registerIn(*rightCollectionView);
    rightCollectionView->setCollectionDelegate(this);
    rightCollectionView->setDataSource(this);
    // Nothing to act on before a vehicle is chosen.
    rightCollectionView->setHidden(true);
}

void AutoParkFamilyViewController::viewDidAppear(bool animated)
{
    FamilyScreen::viewDidAppear(animated);
    mainView->layer().setCornerRadius(8);
    adsView->layer().setMaskedCorners(ui::kCornerMinXMinY);
    adsView->layer().setCornerRadius(8);
    adsView->setBackgroundColor(Color::rgb(246, 0, 0));
    family::TopLightLine(*adsView, adsView->bounds().width());
}

// ---- 4. the lists ----

int AutoParkFamilyViewController::numberOfItems(ui::CollectionView& list, int)
{
    // Before the first vehicle list arrives `cars` is empty, and the left list has no rows.
    if (&list == mainCollectionView.get())
        return cars ? static_cast<int>(cars->n.size()) : 0;
    return static_cast<int>(arrayForNamesRightCollection.size());
}

std::shared_ptr<ui::CollectionViewCell> AutoParkFamilyViewController::cellForItem(ui::CollectionView& list,
                                                                                  ui::IndexPath indexPath)
{
    const int row = indexPath.row;
    if (&list == mainCollectionView.get()) {
        auto cell = list.dequeueReusableCell(family::CustomMenuCollectionViewCell::kReuseIdentifier, indexPath);
        // The row is checked against the names again here, because the list may ask for a cell by
        // an index that `cars` no longer has. Such a cell is returned without being filled.
        if (auto* car = dynamic_cast<family::CustomMenuCollectionViewCell*>(cell.get());
            car && cars && row >= 0 && row < static_cast<int>(cars->n.size())) {
            car->labelNAme->setText(cars->n[static_cast<size_t>(row)]);
            // Painted by row, so that a reused cell never keeps another row's mark.
            car->setBackgroundColor(carChosen && row == selectorIndexForCar ? family::kChosen : Color::white(1, 0.12));
        }
        return cell;
    }
    // Rows stay empty until the server has sent the vehicle's access rank.
    if (!currentRang || row < 0 || row >= static_cast<int>(arrayForNamesRightCollection.size())) {
        // numberOfItems counts the action rows even while the rank is unknown, so each still needs
        // a cell; this one is blank, one point in size. The reload that follows the server's rank
        // replaces it.
        auto empty = std::make_shared<ui::CollectionViewCell>();
        empty->setFrame({0, 0, 1, 1});
        return empty;
    }
    auto cell = list.dequeueReusableCell(AutoParkCollectionViewCell::kReuseIdentifier, indexPath);
    if (auto* action = dynamic_cast<AutoParkCollectionViewCell*>(cell.get())) {
        // The row's pointer to the screen is weak, so the screen, its list and the row do not keep
        // each other alive.
        action->delegate = std::dynamic_pointer_cast<family::StatusForR>(shared_from_this());
        const auto& title = arrayForNamesRightCollection[static_cast<size_t>(row)].title;
        // The check above guarantees that `currentRang` holds a value here. The second argument is
        // false for the access row alone, which is how that row gets its rank and buttons.
        action->configure(title, title != family::kGrantAccess, *currentRang);
    }
    return cell;
}

std::optional<ui::Size> AutoParkFamilyViewController::sizeForItem(ui::CollectionView& list, ui::IndexPath)
{
    // Both lists use the height of adsView for a row. The lower bound keeps a size positive before
    // layout: a list 210 wide gives 200, one 6 wide gives 1 instead of -4.
    return ui::Size{std::max(1.0, list.frame().width() - 10), std::max(1.0, adsView->bounds().height())};
}

void AutoParkFamilyViewController::didSelectItem(ui::CollectionView& list, ui::IndexPath indexPath)
{
    if (&list == mainCollectionView.get())
        chooseCar(indexPath.row);
    else
        chooseAction(indexPath.row);
}

// ---- 5. choosing ----

void AutoParkFamilyViewController::send(const family::OutputFamilyAutoPark& m) { sendRequest(m.encode()); }

// Makes the row the current vehicle and asks the server about it with s 1. The actions are not
// filled here: they follow when receiveJSON gets the vehicle's state.
void AutoParkFamilyViewController::chooseCar(int row)
{
    if (!cars || row < 0 || row >= static_cast<int>(cars->n.size()))
        return;
    rightCollectionView->setHidden(false);
    // The names and ids come as separate arrays and may differ in length. With five names and four
    // ids, row 4 has nothing to send, so the earlier choice stays as it was.
    if (row >= static_cast<int>(cars->id.size())) {
        DebugLog("[Family] car park: vehicle row %d has no id: not chosen\n", row);
        return;
    }
    selectorCarID = cars->id[static_cast<size_t>(row)];
    selectorIndexForCar = row;
    carChosen = true;
    family::OutputFamilyAutoPark m;
    m.s = 1;
    m.id = selectorCarID;
    send(m);
    // Needed to move the mark: cellForItem paints by `selectorIndexForCar`, so both the old and
    // the new row must be drawn again.
    mainCollectionView->reloadData();
}

void AutoParkFamilyViewController::chooseAction(int row)
{
    if (row < 0 || row >= static_cast<int>(arrayForNamesRightCollection.size()))
        return;
    // The confirmation does not say which action it answers, so the chosen row is remembered for
    // applyConfirmation to look up.
    selectorRightCollection = row;
    const auto& action = arrayForNamesRightCollection[static_cast<size_t>(row)];
    family::OutputFamilyAutoPark m;
    m.s = 2;
    if (action.title == family::kGrantAccess) {
        // The access row itself asks for the access rules: id 2, no vehicle.
        m.id = 2;
    } else {
        m.m = selectorCarID;
        m.id = action.id;
    }
    send(m);
}

// Called by the access row's plus and minus. These presses do not pass through chooseAction, so
// the method itself selects the access row before it sends.
void AutoParkFamilyViewController::sendAccessRank(int64_t direction)
{
    for (size_t i = 0; i < arrayForNamesRightCollection.size(); ++i)
        if (arrayForNamesRightCollection[i].title == family::kGrantAccess)
            selectorRightCollection = static_cast<int>(i);
    // Without an access row in the list and without an earlier selection there is no action id to
    // send.
    if (!selectorRightCollection)
        return;
    family::OutputFamilyAutoPark m;
    m.s = 2;
    m.m = selectorCarID;
    m.id = arrayForNamesRightCollection[static_cast<size_t>(*selectorRightCollection)].id;
    m.r = direction;
    send(m);
    // Kept until the server confirms; the shown rank does not change at the press itself.
    editingRang = direction;
}

// ---- 6. the server's answers ----

void AutoParkFamilyViewController::rebuildActions()
{
    // Replaces the whole vector, so references into it and row indexes taken earlier no longer
    // describe the same actions.
    arrayForNamesRightCollection = family::AutoParkActions(statusForCar);
    rightCollectionView->reloadData();
}

// Applies the remembered action to what the screen shows once the server has agreed. The caller
// must have checked that `selectorRightCollection` holds a value, as it is dereferenced at once.
void AutoParkFamilyViewController::applyConfirmation()
{
    const int row = *selectorRightCollection;
    if (row < 0 || row >= static_cast<int>(arrayForNamesRightCollection.size()))
        return;
    // This reference points into the action list. The cases that call rebuildActions replace that
    // list, so `action` must not be read after them.
    const auto& action = arrayForNamesRightCollection[static_cast<size_t>(row)];
    DebugLog("[Family] car park: \"%s\" confirmed\n", action.title.c_str());
    switch (action.id) {
    case 3:
        // The limits keep the shown rank at 1 or above when lowering and stop the increment from
        // overflowing: lowering turns 2 into 1 and leaves 1 alone.
        if (editingRang == 1 && currentRang && *currentRang >= 1 && *currentRang < INT64_MAX)
            ++*currentRang;
        else if (editingRang == 0 && currentRang && *currentRang >= 2)
            --*currentRang;
        rightCollectionView->reloadData();
        break;
    case 0:
    case 7:
        break;
    case 2:
        // The name and the id are erased together so that the later rows still pair up; if either
        // array lacks the row, neither is touched.
        if (cars && selectorIndexForCar >= 0 && selectorIndexForCar < static_cast<int>(cars->n.size()) &&
            selectorIndexForCar < static_cast<int>(cars->id.size())) {
            cars->n.erase(cars->n.begin() + selectorIndexForCar);
            cars->id.erase(cars->id.begin() + selectorIndexForCar);
        }
        // The removed vehicle's index now belongs to its successor, so the choice and the
        // remembered action are cleared before the reload. Otherwise the next vehicle would appear
        // chosen.
        selectorIndexForCar = 0;
        carChosen = false;
        selectorRightCollection.reset();
        mainCollectionView->reloadData();
        rebuildActions();
        rightCollectionView->setHidden(true);
        break;
    default:
        // Loading and unloading both end here and swap the state, 0 to 1 and 1 to 0. An unknown or
        // different state is left unchanged.
        if (statusForCar == 0 || statusForCar == 1)
            statusForCar = 1 - *statusForCar;
        rebuildActions();
        break;
    }
    // The cast matches %lld, since int64_t is not long long on every platform.
    if (currentRang)
        DebugLog("[Family] car park: current rank is %lld\n", static_cast<long long>(*currentRang));
}

void AutoParkFamilyViewController::receiveJSON(const std::string& json)
{
    std::string error;
    auto o = codable::Object::tryParse(json, &error);
    if (!o) {
        DebugLog("[Family] car park: %s\n", error.c_str());
        return;
    }
    auto d = family::Peek<int64_t>(*o, "d");
    // "d" has two uses. Together with "cb" it is the vehicle's state; whether it is 1 also decides
    // below if a remembered action is confirmed.
    if (d && family::Peek<int64_t>(*o, "cb")) {
        // The rank has to be stored before rebuildActions reloads the rows, because cellForItem
        // leaves them blank without it. A message with no "r" keeps the rank already known.
        if (auto r = family::Peek<int64_t>(*o, "r"))
            currentRang = r;
        statusForCar = d;
        rebuildActions();
    }
    if (selectorRightCollection && d == 1)
        applyConfirmation();
    // Only a message with an array of names replaces the vehicles. Answers without one, or a list
    // that fails to decode, leave the present list in place.
    if (family::Peek<std::vector<std::string>>(*o, "n"))
        if (auto list = family::InputFamilyAutoPark::decode(json)) {
            cars = std::move(list);
            mainCollectionView->reloadData();
        }
}
