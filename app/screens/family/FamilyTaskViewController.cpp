// 1. creation and views  2. the list and the details  3. the start  4. the look
#include "app/screens/family/FamilyTaskViewController.h"

#include <algorithm>

#include "app/screens/family/FamilyCatalogue.h"
#include "app/screens/family/FamilyCatalogueCells.h"
#include "app/screens/family/FamilyLook.h"
#include "app/shell/ui/OutletTables.h"
#include "src/core/DebugLog.h"

using ui::Color;

// ---- 1. creation and views ----

FamilyTaskViewController::FamilyTaskViewController(family::MainFamilyModel model,
                                                   std::shared_ptr<RequestGate> requests)
    : FamilyScreen(std::move(model), std::move(requests))
{
    dismissTouches = false;
    setNibName("FamilyTaskViewController");
}

bool FamilyTaskViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    // front() on an empty vector is undefined, so this test has to come before it.
    if (views.empty())
        return false;
    const auto& one = views.front();
    // Each table pairs an outlet name with the address of the member it fills. There is one table
    // per view type because the pointers in a table must share the exact shared_ptr type; a new
    // outlet needs a row in the table of its type.
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"titleLabel", &titleLabel},
                                                                         {"descriptionLabel", &descriptionLabel},
                                                                         {"rubleLabel", &rubleLabel},
                                                                         {"tokenLabel", &tokenLabel},
                                                                         {"scoreLabel", &scoreLabel}};
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {{"bgForStartButton", &bgForStartButton},
                                                                       {"mainView", &mainView}};
    const std::pair<const char*, std::shared_ptr<ui::Button>*> buttons[] = {{"startButton", &startButton}};
    const std::pair<const char*, std::shared_ptr<ui::CollectionView>*> lists[] = {{"collectionView", &collectionView}};
    // The chain stops at the first table that takes the name, so the base class is asked only
    // about names none of these tables took, and it gets the whole vector.
    return ConnectNamedOutlet(name, one, labels) || ConnectNamedOutlet(name, one, plain) ||
           ConnectNamedOutlet(name, one, buttons) || ConnectNamedOutlet(name, one, lists) ||
           FamilyScreen::setOutlet(name, views);
}

bool FamilyTaskViewController::performAction(const std::string& selector, ui::Control&)
{
    // False tells the caller that the selector was not handled here.
    if (selector != "startButtonAction")
        return false;
    startButtonAction();
    return true;
}

void FamilyTaskViewController::viewDidLoad()
{
    // Runs before everything else in the method, since the lines below dereference these views
    // without a check.
    if (EnsureOutlets(titleLabel, descriptionLabel, rubleLabel, tokenLabel, scoreLabel, startButton,
                            bgForStartButton, mainView, collectionView))
        DebugLog("[Error]: FamilyTaskViewController: the interface file did not give every view\n");
    FamilyScreen::viewDidLoad();
    collectionView->setBounces(false);
    family::CellForFamilyTask::registerIn(*collectionView);
    // Loaded before the data source is set and the first task is shown, because both read the
    // catalogue through tasks().
    modelForTask = family::CopyFamilyCatalogue("the family tasks");
    collectionView->setDataSource(this);
    collectionView->setCollectionDelegate(this);
    // Row 0 matches the initial activeCell, so the details on show and the task the start button
    // would send agree from the beginning.
    showTask(0);
}

// ---- 2. the list and the details ----

const std::vector<launcher::ModelForTaskFamily>& FamilyTaskViewController::tasks() const
{
    // The static empty vector lets the method return a reference even without a catalogue. Callers
    // then need only their size check, and no row passes it.
    static const std::vector<launcher::ModelForTaskFamily> none;
    return modelForTask ? modelForTask->Tasks : none;
}

int FamilyTaskViewController::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(tasks().size()); }

std::shared_ptr<ui::CollectionViewCell> FamilyTaskViewController::cellForItem(ui::CollectionView& list,
                                                                             ui::IndexPath indexPath)
{
    auto cell = list.dequeueReusableCell(family::CellForFamilyTask::kReuseIdentifier, indexPath);
    // A negative row becomes a huge unsigned number (-1 turns into the largest size_t), so the
    // single comparison with the size rejects it as well.
    const auto row = static_cast<size_t>(indexPath.row);
    if (auto* task = dynamic_cast<family::CellForFamilyTask*>(cell.get()); task && row < tasks().size())
        task->labelCell->setText(tasks()[row].title);
    return cell;
}

std::optional<ui::Size> FamilyTaskViewController::sizeForItem(ui::CollectionView& list, ui::IndexPath)
{
    // A list of 300 by 400 gives rows of 275 by 60; the floors of 1 keep the size positive while
    // the list is still narrow or empty.
    return ui::Size{std::max(1.0, list.bounds().width() - 25), std::max(1.0, 0.15 * list.bounds().height())};
}

void FamilyTaskViewController::showTask(int row)
{
    // An out-of-range row leaves the labels as they are. This covers the call from viewDidLoad
    // when there are no tasks, where row 0 is already past the end.
    if (row < 0 || static_cast<size_t>(row) >= tasks().size())
        return;
    const launcher::ModelForTaskFamily& t = tasks()[static_cast<size_t>(row)];
    titleLabel->setText("Задание «" + t.title + "»");
    descriptionLabel->setText(t.description);
    rubleLabel->setText(std::to_string(t.money_reward) + " ₽");
    tokenLabel->setText(std::to_string(t.token_reward) + " жет.");
    scoreLabel->setText(std::to_string(t.score_reward) + " очк.");
}

void FamilyTaskViewController::paintRow(int row, Color colour)
{
    // The list may have no cell for the row, in which case there is nothing to paint.
    if (auto* cell = collectionView->cellForItem({0, row}))
        cell->setBackgroundColor(colour);
}

void FamilyTaskViewController::didSelectItem(ui::CollectionView&, ui::IndexPath indexPath)
{
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= tasks().size())
        return;
    // The old row is painted plain before activeCell moves, as that index is the only record of
    // which row it was. Going from row 0 to row 2 clears 0, then paints 2; choosing the same row
    // again clears it and paints it once more, so it ends up chosen.
    paintRow(activeCell, Color::white(1, 0.12));
    activeCell = indexPath.row;
    showTask(activeCell);
    paintRow(activeCell, family::kChosen);
}

// ---- 3. the start ----

void FamilyTaskViewController::startButtonAction()
{
    // activeCell starts at 0 and changes only to rows that didSelectItem has checked, so it is not
    // negative and the cast is sound. Without tasks the test is 0 >= 0 and nothing is sent.
    if (static_cast<size_t>(activeCell) >= tasks().size())
        return;
    // The task's own id goes out, not its row: a task with id 7 in row 2 sends 7.
    sendRequest(family::RequestBuildTaskFamily{1, tasks()[static_cast<size_t>(activeCell)].id}.encode());
}

// ---- 4. the look ----

void FamilyTaskViewController::viewDidAppear(bool animated)
{
    FamilyScreen::viewDidAppear(animated);
    // A red band behind the panel's upper part, as wide as the list and as high as the
    // list's top offset, with a thin light line along its top.
    const ui::Rect listFrame = collectionView->frame();
    family::TopLightLine(*mainView, listFrame.width());
    // Added after the line, so that it lies beneath it.
    const Color red = Color::rgb(246, 0, 0);
    // Two equal stops make the gradient a flat colour.
    family::AddGradient(*mainView, "taskBand", {red, red}, ui::GradientType::Axial, std::nullopt, std::nullopt,
                        {0, 0, listFrame.width(), listFrame.y()});
    // The points run from the middle of the top edge to the middle of the bottom one, so the
    // colour changes only vertically, from white down to dark red.
    family::AddGradient(*bgForStartButton, "startGradient", {Color::white(), Color::rgb(188, 0, 0)},
                        ui::GradientType::Axial, ui::Point{0.5, 0}, ui::Point{0.5, 1}, bgForStartButton->bounds());
    // The radius follows the height, so a background 50 high gets 4.5; the button uses the same
    // factor on its own height to keep the two shapes alike.
    bgForStartButton->layer().setCornerRadius(0.09 * bgForStartButton->bounds().height());
    startButton->layer().setCornerRadius(0.09 * startButton->bounds().height());
    mainView->layer().setCornerRadius(10);
    collectionView->setBackgroundColor(family::kListBackground);
    collectionView->showsVerticalScrollIndicator = false;
}
