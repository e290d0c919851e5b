// 1. creation and views  2. the list and the chosen task  3. the start  4. the look
#include "app/screens/faction/FractionTaskViewController.h"

#include <algorithm>

#include "app/launcher/API.h"
#include "app/screens/faction/FactionCells.h"
#include "app/screens/faction/FactionMessages.h"
#include "app/screens/family/FamilyLook.h"
#include "app/shell/ui/OutletTables.h"
#include "platform/ui/Text.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace {
// The page that the header's requests carry from this screen; ModelForStartTask has the same 3 as
// its default.
constexpr int64_t kTasksPage = 3;
}

// ---- 1. creation and views ----

FractionTaskViewController::FractionTaskViewController(const faction::FactionScreenContext& c)
    : FactionScreen("FractionTaskViewController", {kTasksPage, true, true, true, true}, c)
{
    // The tasks are picked once, here, for the rank held when the screen is made. Without the web
    // client the catalogue counts as absent, dataForTask stays empty and the screen still opens.
    auto api = launcher::API::shared();
    if (!api)
        DebugLog("[Faction] tasks: the web client is not there: no tasks\n");
    // fractionID was filled by the base constructor, which has already run. The order of
    // dataForTask is the order of the rows, so a row number serves as an index into it.
    dataForTask = faction::TasksOf(api ? api->fractionTask() : std::nullopt, fractionID.value_or(0), c.currentRank);
}

bool FractionTaskViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {{"bgForStartButton", &bgForStartButton},
                                                                       {"mainView", &mainView}};
    const std::pair<const char*, std::shared_ptr<ui::Button>*> buttons[] = {{"startButton", &startButton}};
    const std::pair<const char*, std::shared_ptr<ui::CollectionView>*> lists[] = {{"collectionView", &collectionView}};
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"titleOfTask", &titleOfTask},
                                                                         {"moneyFromTask", &moneyFromTask},
                                                                         {"tokenFromTask", &tokenFromTask},
                                                                         {"pointFromTask", &pointFromTask}};
    const std::pair<const char*, std::shared_ptr<ui::TextView>*> texts[] = {{"targetOfTask", &targetOfTask},
                                                                           {"descriptionOfTask", &descriptionOfTask}};
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {{"tokenImage", &tokenImage},
                                                                             {"pointImage", &pointImage}};
    // The tables are tried in turn until one knows the name. The base class comes last and
    // connects headerView, so without that call the header would have no view.
    return ConnectNamedOutlet(name, one, plain) || ConnectNamedOutlet(name, one, buttons) ||
           ConnectNamedOutlet(name, one, lists) || ConnectNamedOutlet(name, one, labels) ||
           ConnectNamedOutlet(name, one, texts) || ConnectNamedOutlet(name, one, images) ||
           FactionScreen::setOutlet(name, views);
}

bool FractionTaskViewController::performAction(const std::string& selector, ui::Control&)
{
    if (selector != "startButtonTapped")
        return false;
    startButtonTapped();
    return true;
}

void FractionTaskViewController::viewDidLoad()
{
    // Must come before the first use of an outlet, because the code below dereferences them
    // without tests, even after the log line.
    if (EnsureOutlets(startButton, bgForStartButton, mainView, collectionView, titleOfTask, moneyFromTask, tokenFromTask,
                      pointFromTask, targetOfTask, descriptionOfTask, tokenImage, pointImage))
        DebugLog("[Error]: FractionTaskViewController: the interface file did not give every view\n");
    FactionScreen::viewDidLoad();
    collectionView->setBounces(false);
    faction::CellForFractionTask::registerIn(*collectionView);
    collectionView->setDataSource(this);
    collectionView->setCollectionDelegate(this);
    for (auto* t : {targetOfTask.get(), descriptionOfTask.get()}) {
        t->setEditable(false);
        t->isSelectable = false;
        t->setTextColor(Color::white(1, 0.8));
    }
    targetOfTask->setFont(ui::Font::named("Montserrat-SemiBold", 13));
    descriptionOfTask->setFont(ui::Font::named("Montserrat-Medium", 12));
    // Shows the first task straight away so that the details aren't left blank. Its cell may not
    // exist yet, in which case only the text is set now and viewDidAppear colours the row later.
    if (!dataForTask.empty())
        didSelectItem(*collectionView, {0, 0});
}

// ---- 2. the list and the chosen task ----

int FractionTaskViewController::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(dataForTask.size()); }

std::shared_ptr<ui::CollectionViewCell> FractionTaskViewController::cellForItem(ui::CollectionView& list,
                                                                               ui::IndexPath indexPath)
{
    auto cell = list.dequeueReusableCell(faction::CellForFractionTask::kReuseIdentifier, indexPath);
    auto* task = dynamic_cast<faction::CellForFractionTask*>(cell.get());
    const auto row = static_cast<size_t>(indexPath.row);
    // A row outside the list still returns its cell, only without a task put into it.
    if (task && indexPath.row >= 0 && row < dataForTask.size())
        task->configure(dataForTask[row]);
    return cell;
}

std::optional<ui::Size> FractionTaskViewController::sizeForItem(ui::CollectionView& list, ui::IndexPath)
{
    // 8 narrower than the list and 15% of its height: a list of 200 by 400 gives cells of 192 by
    // 60. The lower bound of 1 matters while the list has no size, when the width would come out
    // as -8.
    return ui::Size{std::max(1.0, list.bounds().width() - 8), std::max(1.0, 0.15 * list.bounds().height())};
}

// Moves the highlight only; the texts are showTask's work. Passing no row clears it.
void FractionTaskViewController::setActiveTask(std::optional<int> row)
{
    // The old row gets its idle colour before activeTask is overwritten, as its number is lost
    // afterwards. That colour depends on the task, so it is worked out again from the data.
    // Choosing the same row twice ends with the chosen colour, which is set last.
    if (activeTask && static_cast<size_t>(*activeTask) < dataForTask.size())
        if (auto* old = collectionView->cellForItem({0, *activeTask}))
            old->setBackgroundColor(faction::CellForFractionTask::idleColour(dataForTask[static_cast<size_t>(*activeTask)]));
    activeTask = row;
    // A row without a cell at the moment gives null and is skipped, while activeTask still records
    // the choice.
    if (activeTask)
        if (auto* chosen = collectionView->cellForItem({0, *activeTask}))
            chosen->setBackgroundColor(faction::kRowChosen);
}

void FractionTaskViewController::didSelectItem(ui::CollectionView&, ui::IndexPath indexPath) { showTask(indexPath.row); }

void FractionTaskViewController::showTask(int row)
{
    // Refuses a bad row before anything changes, so the previous choice and its texts stay
    // together.
    if (row < 0 || static_cast<size_t>(row) >= dataForTask.size())
        return;
    setActiveTask(row);
    const launcher::ModelForTask& t = dataForTask[static_cast<size_t>(row)];
    // The title is built from two pieces because only the task's name is orange; the first piece
    // keeps the label's own colour.
    ui::AttributedString title("ЗАДАНИЕ ", ui::TextAttributes(titleOfTask->font(), titleOfTask->textColor()));
    title.append(" «" + ui::Uppercased(t.taskTitle) + "»",
                 ui::TextAttributes(titleOfTask->font(), Color::rgb(246, 163, 39)));
    titleOfTask->setAttributedText(title);
    targetOfTask->setText(t.taskInfo);
    descriptionOfTask->setText(t.taskDescription);
    moneyFromTask->setText(std::to_string(t.taskMoney) + " Р");
    pointFromTask->setText(std::to_string(t.taskPoint) + " Очк.");
    tokenFromTask->setText(std::to_string(t.taskToken) + " Жет.");
    // Negative points change the picture: -5 shows "tokenRed" beside "-5 Очк.", while 0 and above
    // show "scoreIcon".
    pointImage->setImage(family::Picture(t.taskPoint < 0 ? "tokenRed" : "scoreIcon"));
    // A reward of 0 tokens hides both the label and its picture. Both are set on each choice, so
    // they come back with the next task that has tokens; money and points stay visible at 0.
    tokenFromTask->setHidden(t.taskToken == 0);
    tokenImage->setHidden(t.taskToken == 0);
}

// ---- 3. the start ----

void FractionTaskViewController::startButtonTapped()
{
    // With an empty list no task was ever chosen, and the button then sends nothing.
    if (!activeTask || *activeTask < 0 || static_cast<size_t>(*activeTask) >= dataForTask.size())
        return;
    // Page and button keep the record's defaults, 3 and 10; only the task's id is filled in.
    faction::ModelForStartTask start;
    start.task_id = dataForTask[static_cast<size_t>(*activeTask)].taskID;
    // Sent through the gate, so tapping again while the same start awaits its answer does not
    // repeat it.
    sendRequest(start.encode());
}

// ---- 4. the look ----

void FractionTaskViewController::viewDidAppear(bool animated)
{
    FactionScreen::viewDidAppear(animated);
    // The shapes below are computed from the sizes the views have at this point, which is why they
    // are made here and not in viewDidLoad.
    const ui::Rect listFrame = collectionView->frame();
    const Color red = Color::rgb(246, 0, 0);
    // Both colours are the same, so this is a plain red band. It runs from the top of mainView
    // down to the list: a list 200 wide at y = 48 gives a band of 200 by 48.
    family::AddGradient(*mainView, "tasksBand", {red, red}, ui::GradientType::Axial, std::nullopt, std::nullopt,
                        {0, 0, listFrame.width(), listFrame.y()});
    // The points (0.5, 0) and (0.5, 1) make the gradient run straight down, from white to dark
    // red.
    family::AddGradient(*bgForStartButton, "startGradient", {Color::white(), Color::rgb(188, 0, 0)},
                        ui::GradientType::Axial, ui::Point{0.5, 0}, ui::Point{0.5, 1}, bgForStartButton->bounds());
    family::TopLightLine(*mainView, listFrame.width());
    // The radius follows the height, so a view 50 high gets corners of 4.5.
    bgForStartButton->layer().setCornerRadius(0.09 * bgForStartButton->bounds().height());
    startButton->layer().setCornerRadius(0.09 * startButton->bounds().height());
    mainView->layer().setCornerRadius(10);
    collectionView->setBackgroundColor(family::kListBackground);
    // Colours the chosen row again, since its cell may have been missing when viewDidLoad chose
    // it. A row picked before is kept, and row 0 is used only without one.
    if (!dataForTask.empty())
        setActiveTask(activeTask.value_or(0));
}
