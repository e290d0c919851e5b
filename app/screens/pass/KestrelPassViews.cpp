// The reward pass's views (see KestrelPassViews.h).
//  1. shared pieces  2. cells  3. the level strip  4. tasks  5. marathon  6. rating
//  7. the pass page  8. the premium offer and the pop-ups

#include "app/screens/pass/KestrelPassViews.h"

#include <algorithm>

#include "app/screens/donate/DonateLook.h"
#include "app/shell/GUIHelper.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Text.h"

using launcher::TaskItem;
using ui::Color;

namespace {

const Color kPanel = Color::rgb(44, 45, 56);
const Color kTitleGrey = Color::rgb(109, 109, 109);
const Color kSoftText = Color::rgb(190, 190, 196);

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

std::shared_ptr<ui::Button> PassButton(const std::string& title, double size)
{
    auto b = ui::make<ui::Button>();
    b->setTitle(title);
    b->titleLabel().setFont(donate::Bold(size));
    b->titleLabel().setAdjustsFontSizeToFitWidth(true);
    b->setTitleColor(Color::white());
    b->setBackgroundColor(donate::kRed);
    b->layer().setCornerRadius(7.5);
    b->setClipsToBounds(true);
    return b;
}

void StylePanel(ui::View& v)
{
    v.setBackgroundColor(kPanel);
    v.layer().setCornerRadius(12.5);
    v.setClipsToBounds(true);
}

std::string LevelReward(const std::vector<launcher::KestrelPassLevelItem>& levels, std::size_t i)
{
    if (i >= levels.size())
        return "";
    const launcher::KestrelPassLevelItem& l = levels[i];
    std::string name = l.name_ios.value_or(l.name);
    if (l.count > 1)
        name += " x" + std::to_string(l.count);
    return name;
}

// The indicator's element follows the table's content (hidden when all of it fits).
void FollowContent(CustomScrollIndicator& indicator, ui::TableView& table)
{
    const bool fits = table.contentSize().height <= table.frame().height();
    indicator.setHidden(fits);
    if (!fits)
        indicator.update(table);
}

}  // namespace

std::string PassTimeText(int64_t seconds)
{
    seconds = std::max<int64_t>(0, seconds);
    const int64_t days = seconds / 86400, hours = seconds % 86400 / 3600, minutes = seconds % 3600 / 60;
    std::string text = days > 0 ? std::to_string(days) + " Д. " : "";
    return text + std::to_string(hours) + " Ч. " + std::to_string(minutes) + " М.";
}

// ---- 2. Cells ---------------------------------------------------------------------------------------

KestrelPassLevelCell::KestrelPassLevelCell()
{
    contentView().setBackgroundColor(donate::kDarkCard);
    contentView().layer().setCornerRadius(10);
    contentView().setClipsToBounds(true);
    levelLabel = PassLabel("", 13);
    levelLabel->setBackgroundColor(Color::rgb(37, 39, 54));
    rewardLabel = PassLabel("", 11);
    rewardLabel->setNumberOfLines(2);
    rewardLabel->setAdjustsFontSizeToFitWidth(false);
    premiumBand = ui::make<ui::View>();
    premiumBand->setBackgroundColor(Color::rgb(72, 58, 28));
    premiumRewardLabel = PassLabel("", 11, donate::kGold);
    premiumRewardLabel->setNumberOfLines(2);
    premiumRewardLabel->setAdjustsFontSizeToFitWidth(false);
    stateLabel = PassLabel("", 11);
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             levelLabel, rewardLabel, premiumBand, premiumRewardLabel, stateLabel})
        contentView().addSubview(v);
}

void KestrelPassLevelCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    const ui::Rect b = contentView().bounds();
    const double w = b.width(), h = b.height();
    levelLabel->setFrame({0, 0, w, 28});
    const bool premium = !premiumBand->isHidden();
    const double body = h - 28 - 30;
    rewardLabel->setFrame({8, 28, w - 16, premium ? body / 2 : body});
    premiumBand->setFrame({0, 28 + body / 2, w, body / 2});
    premiumRewardLabel->setFrame({8, 28 + body / 2, w - 16, body / 2});
    stateLabel->setFrame({8, h - 30, w - 16, 24});
}

void KestrelPassLevelCell::configure(int64_t number, const std::string& reward, const std::string& premiumReward,
                                     PassCellState state, bool nextButtonShown)
{
    levelLabel->setText("УРОВЕНЬ " + std::to_string(number));
    rewardLabel->setText(reward);
    premiumRewardLabel->setText(premiumReward);
    premiumBand->setHidden(premiumReward.empty());
    premiumRewardLabel->setHidden(premiumReward.empty());
    switch (state) {
    case PassCellState::Getted:
        stateLabel->setText(nextButtonShown ? "ТЕКУЩИЙ" : "ПОЛУЧЕНО");
        stateLabel->setTextColor(nextButtonShown ? donate::kGold : kSoftText);
        break;
    case PassCellState::Done:
        stateLabel->setText("ЗАБРАТЬ");
        stateLabel->setTextColor(Color::rgb(98, 214, 110));
        break;
    case PassCellState::Lock:
        stateLabel->setText("ЗАКРЫТО");
        stateLabel->setTextColor(kTitleGrey);
        break;
    }
    contentView().layer().setBorderWidth(nextButtonShown ? 2 : 0);
    contentView().layer().setBorderColor(donate::kRed);
    setNeedsLayout();
}

KestrelPassRowCell::KestrelPassRowCell(const std::string& reuseIdentifier) : ui::TableViewCell(reuseIdentifier)
{
    setBackgroundColor(Color::clear());
    selectionStyle = ui::CellSelectionStyle::None;
    backView = ui::make<ui::View>();
    backView->setBackgroundColor(donate::kDarkCard);
    backView->layer().setCornerRadius(7.5);
    titleLabel = PassLabel("", 12, Color::white(), ui::TextAlignment::Left);
    detailLabel = PassLabel("", 10, kSoftText, ui::TextAlignment::Left);
    detailLabel->setAdjustsFontSizeToFitWidth(false);
    figureLabel = PassLabel("", 12, donate::kGold, ui::TextAlignment::Right);
    for (const std::shared_ptr<ui::View>& v :
         std::initializer_list<std::shared_ptr<ui::View>>{backView, titleLabel, detailLabel, figureLabel})
        contentView().addSubview(v);
}

void KestrelPassRowCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const ui::Rect b = contentView().bounds();
    backView->setFrame({0, 2, b.width() - 14, b.height() - 4});
    const double figure = 110;
    const bool detail = !detailLabel->text().empty();
    titleLabel->setFrame({12, detail ? 6.0 : 2.0, b.width() - 14 - 24 - figure, detail ? 22 : b.height() - 4});
    detailLabel->setFrame({12, b.height() / 2 + 2, b.width() - 14 - 24 - figure, 18});
    figureLabel->setFrame({b.width() - 14 - 12 - figure, 2, figure, b.height() - 4});
}

PremiumRowView::PremiumRowView()
{
    titleLabel = PassLabel("", 12);
    activatedLabel = PassLabel("АКТИВЕН", 11, Color::rgb(98, 214, 110));
    activateButton = PassButton("АКТИВИРОВАТЬ", 10);
    for (const std::shared_ptr<ui::View>& v :
         std::initializer_list<std::shared_ptr<ui::View>>{titleLabel, activatedLabel, activateButton})
        addSubview(v);
}

void PremiumRowView::layoutSubviews()
{
    const ui::Rect b = bounds();
    titleLabel->setFrame({6, b.height() / 2 - 30, b.width() - 12, 24});
    activatedLabel->setFrame({6, b.height() / 2 + 2, b.width() - 12, 22});
    activateButton->setFrame({6, b.height() / 2 + 2, b.width() - 12, 28});
}

// ---- 3. The level strip ---------------------------------------------------------------------------

KestrelPassView::KestrelPassView()
{
    standardView = ui::make<PremiumRowView>();
    standardView->titleLabel->setText("БЕСПЛАТНО");
    premiumView = ui::make<PremiumRowView>();
    premiumView->titleLabel->setText("ПРЕМИУМ");
    premiumView->titleLabel->setTextColor(donate::kGold);
    ui::FlowLayout flow;
    flow.scrollDirection = ui::ScrollDirection::Horizontal;
    flow.minimumLineSpacing = 12;
    flow.sectionInset = {0, 12, 0, 12};
    kestrelPassCollectionView = ui::make<ui::CollectionView>(flow);
    kestrelPassCollectionView->setBackgroundColor(Color::clear());
    kestrelPassCollectionView->registerCell<KestrelPassLevelCell>("KestrelPassLevelCell");
    for (const std::shared_ptr<ui::View>& v :
         std::initializer_list<std::shared_ptr<ui::View>>{standardView, premiumView, kestrelPassCollectionView})
        addSubview(v);
    kestrelPassCollectionView->setDataSource(this);
    kestrelPassCollectionView->setCollectionDelegate(this);
}

void KestrelPassView::layoutSubviews()
{
    const ui::Rect b = bounds();
    const double side = 110, stripHeight = std::min(190.0, b.height() - 8);
    const double top = std::max(0.0, (b.height() - stripHeight) / 2);
    standardView->setFrame({0, top, side, stripHeight / 2});
    premiumView->setFrame({0, top + stripHeight / 2, side, stripHeight / 2});
    kestrelPassCollectionView->setFrame({side, top, std::max(0.0, b.width() - side), stripHeight});
}

void KestrelPassView::configure(const MainKestrelPassJSONIncoming& message)
{
    if (!items)
        return;
    isActivePremium = message.a;
    isPremiumActivated = message.a;
    const int64_t current = message.lv - 1;
    nextLevelID = current;
    for (std::size_t i = 0; i < items->StandartLevel.size(); ++i) {
        const int64_t level = static_cast<int64_t>(i);
        if (level < current)
            cellArray2.push_back({PassCellState::Getted, true});
        else if (level == current)
            cellArray2.push_back({PassCellState::Getted, false});
        else
            cellArray2.push_back({PassCellState::Lock, true});
    }
}

void KestrelPassView::updateActivationState()
{
    standardView->activateButton->setHidden(true);
    standardView->activatedLabel->setHidden(false);
    premiumView->activateButton->setHidden(isPremiumActivated == 1);
    premiumView->activatedLabel->setHidden(isPremiumActivated != 1);
}

int KestrelPassView::numberOfItems(ui::CollectionView&, int)
{
    return static_cast<int>(std::min<std::size_t>(cellArray2.size(), 1000));
}

std::shared_ptr<ui::CollectionViewCell> KestrelPassView::cellForItem(ui::CollectionView& cv, ui::IndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<KestrelPassLevelCell>(cv.dequeueReusableCell("KestrelPassLevelCell", indexPath));
    const std::size_t i = static_cast<std::size_t>(indexPath.item());
    if (!cell || i >= cellArray2.size())
        return cell;
    const std::string reward = items ? LevelReward(items->StandartLevel, i) : "";
    const std::string premium = items ? LevelReward(items->PremiumLevel, i) : "";
    cell->configure(indexPath.item() + 1, reward, premium, cellArray2[i].state, !cellArray2[i].isNextButtonHidden);
    return cell;
}

// ---- 4. Tasks ----------------------------------------------------------------------------------------

TasksView::TasksView()
{
    auto table = [] {
        auto t = ui::make<ui::TableView>();
        t->setBackgroundColor(Color::clear());
        t->registerCell<KestrelPassRowCell>("KestrelPassRowCell");
        return t;
    };
    taskSeasonCollectionView = table();
    taskMaraphonCollectionView = table();
    seasonTitleLabel = PassLabel("ЗАДАНИЯ СЕЗОНА", 13, Color::white(), ui::TextAlignment::Left);
    maraphonTitleLabel = PassLabel("ЗАДАНИЯ МАРАФОНА", 13, Color::white(), ui::TextAlignment::Left);
    leftTimeLabel = PassLabel("", 11, kSoftText, ui::TextAlignment::Right);
    popUpTaskView = ui::make<PopUpTasks>();
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             seasonTitleLabel, maraphonTitleLabel, leftTimeLabel, taskSeasonCollectionView, taskMaraphonCollectionView})
        addSubview(v);
    seasonIndicator = ui::make<CustomScrollIndicator>();
    maraphoneIndicator = ui::make<CustomScrollIndicator>();
    seasonIndicator->pinRight(*taskSeasonCollectionView, -2);
    maraphoneIndicator->pinRight(*taskMaraphonCollectionView, -2);
    for (ui::TableView* t : {taskSeasonCollectionView.get(), taskMaraphonCollectionView.get()}) {
        t->setDataSource(this);
        t->setTableDelegate(this);
    }
}

void TasksView::layoutSubviews()
{
    const ui::Rect b = bounds();
    const double gap = 30, w = (b.width() - 3 * gap) / 2;
    seasonTitleLabel->setFrame({gap, 8, w, 24});
    maraphonTitleLabel->setFrame({2 * gap + w, 8, w / 2, 24});
    leftTimeLabel->setFrame({2 * gap + w + w / 2, 8, w / 2, 24});
    taskSeasonCollectionView->setFrame({gap, 40, w, std::max(0.0, b.height() - 56)});
    taskMaraphonCollectionView->setFrame({2 * gap + w, 40, w, std::max(0.0, b.height() - 56)});
}

void TasksView::distributeTasks()
{
    maraphonItems.clear();
    seasonItems.clear();
    premiumItems.clear();
    if (!taskItems)
        return;
    for (const TaskItem& task : *taskItems) {
        switch (task.typeTask.value_or(1)) {
        case 0: maraphonItems.push_back({task, 0}); break;
        case 2: premiumItems.push_back({task, 2}); break;
        default: seasonItems.push_back({task, 1}); break;
        }
    }
}

void TasksView::setLeftTime(int64_t seconds) { leftTimeLabel->setText("ОБНОВЛЕНИЕ ЧЕРЕЗ " + PassTimeText(seconds)); }

void TasksView::reloadTaskViews()
{
    taskSeasonCollectionView->reloadData();
    taskMaraphonCollectionView->reloadData();
}

int TasksView::numberOfRows(ui::TableView& table, int)
{
    const std::size_t n = &table == taskMaraphonCollectionView.get()
                              ? maraphonItems.size()
                              : seasonItems.size() + premiumItems.size();
    return static_cast<int>(std::min<std::size_t>(n, 1000));
}

std::shared_ptr<ui::TableViewCell> TasksView::cellForRow(ui::TableView& table, ui::IndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<KestrelPassRowCell>(table.dequeueReusableCell("KestrelPassRowCell", indexPath));
    if (!cell)
        cell = std::make_shared<KestrelPassRowCell>();
    const std::size_t row = static_cast<std::size_t>(indexPath.row);
    const TaskStruct* task = nullptr;
    if (&table == taskMaraphonCollectionView.get())
        task = row < maraphonItems.size() ? &maraphonItems[row] : nullptr;
    else if (row < seasonItems.size())
        task = &seasonItems[row];
    else if (row - seasonItems.size() < premiumItems.size())
        task = &premiumItems[row - seasonItems.size()];
    if (!task)
        return cell;
    const int64_t progress = std::clamp<int64_t>(task->item.progressTask.value_or(0), 0, task->item.count);
    cell->titleLabel->setText(task->item.text);
    cell->titleLabel->setTextColor(task->type == 2 ? donate::kGold : Color::white());
    cell->detailLabel->setText(task->item.description);
    cell->figureLabel->setText(String::groupedThousands(std::to_string(progress)) + " / " +
                               String::groupedThousands(std::to_string(task->item.count)) + "  +" +
                               std::to_string(task->item.award));
    cell->setNeedsLayout();
    return cell;
}

void TasksView::didSelectRow(ui::TableView& table, ui::IndexPath indexPath)
{
    const std::size_t row = static_cast<std::size_t>(indexPath.row);
    const TaskStruct* task = nullptr;
    if (&table == taskMaraphonCollectionView.get()) {
        selectedCollection = 0;
        task = row < maraphonItems.size() ? &maraphonItems[row] : nullptr;
        selectedIndex = indexPath.row;
    } else if (row < seasonItems.size()) {
        selectedCollection = 1;
        task = &seasonItems[row];
        selectedIndex = indexPath.row;
    } else if (row - seasonItems.size() < premiumItems.size()) {
        selectedCollection = 2;
        task = &premiumItems[row - seasonItems.size()];
        selectedIndex = static_cast<int64_t>(row - seasonItems.size());
    }
    if (!task)
        return;
    popUpTaskView->item = task->item;
    if (auto store = delegate.lock())
        store->showTaskPopUp(task->item);
}

void TasksView::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    if (&scrollView == taskSeasonCollectionView.get())
        FollowContent(*seasonIndicator, *taskSeasonCollectionView);
    else if (&scrollView == taskMaraphonCollectionView.get())
        FollowContent(*maraphoneIndicator, *taskMaraphonCollectionView);
}

// ---- 5. Marathon -------------------------------------------------------------------------------------

MaraphonView::MaraphonView()
{
    ui::FlowLayout flow;
    flow.scrollDirection = ui::ScrollDirection::Horizontal;
    flow.minimumLineSpacing = 12;
    flow.sectionInset = {0, 30, 0, 30};
    maraphonCollectionView = ui::make<ui::CollectionView>(flow);
    maraphonCollectionView->setBackgroundColor(Color::clear());
    maraphonCollectionView->registerCell<KestrelPassLevelCell>("KestrelPassLevelCell");
    nextLevelLabel = PassLabel("", 12, Color::white(), ui::TextAlignment::Left);
    tasksDoneLabel = PassLabel("", 12, Color::white(), ui::TextAlignment::Center);
    endLabel = PassLabel("", 12, Color::white(), ui::TextAlignment::Right);
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             nextLevelLabel, tasksDoneLabel, endLabel, maraphonCollectionView})
        addSubview(v);
    maraphonCollectionView->setDataSource(this);
    maraphonCollectionView->setCollectionDelegate(this);
}

void MaraphonView::layoutSubviews()
{
    const ui::Rect b = bounds();
    const double w = (b.width() - 60) / 3;
    nextLevelLabel->setFrame({30, 16, w, 24});
    tasksDoneLabel->setFrame({30 + w, 16, w, 24});
    endLabel->setFrame({30 + 2 * w, 16, w, 24});
    maraphonCollectionView->setFrame({0, std::max(56.0, (b.height() - 150) / 2), b.width(), 150});
}

void MaraphonView::configure(const MaraphonJSONIncoming& message)
{
    if (!maraphonLevelsArray)
        return;
    const int64_t tm = std::max<int64_t>(0, message.tm);
    nextLevelLabel->setText("СЛЕДУЮЩИЙ УРОВЕНЬ ЧЕРЕЗ " + std::to_string(tm / 3600) + " Ч. " +
                            std::to_string(tm % 3600 / 60) + " М.");
    tasksDoneLabel->setText("Заданий выполнено сегодня: " + std::to_string(message.tc));
    endLabel->setText("До конца марафона осталось: " + std::to_string(std::max<int64_t>(0, message.mtd) / 86400) +
                      " Д.");
}

int MaraphonView::numberOfItems(ui::CollectionView&, int)
{
    return static_cast<int>(std::min<std::size_t>(cellArray.size(), 1000));
}

std::shared_ptr<ui::CollectionViewCell> MaraphonView::cellForItem(ui::CollectionView& cv, ui::IndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<KestrelPassLevelCell>(cv.dequeueReusableCell("KestrelPassLevelCell", indexPath));
    const std::size_t i = static_cast<std::size_t>(indexPath.item());
    if (!cell || i >= cellArray.size())
        return cell;
    const std::string reward = maraphonLevelsArray ? LevelReward(*maraphonLevelsArray, i) : "";
    cell->configure(indexPath.item() + 1, reward, "", cellArray[i].second, false);
    return cell;
}

// ---- 6. Rating -----------------------------------------------------------------------------------------

RatingView::RatingView()
{
    StylePanel(*this);
    titleLabel = PassLabel("РЕЙТИНГ СЕЗОНА", 15, Color::white(), ui::TextAlignment::Left);
    placeLabel = PassLabel("", 15, donate::kGold, ui::TextAlignment::Right);
    ratingTableView = ui::make<ui::TableView>();
    ratingTableView->setBackgroundColor(Color::clear());
    ratingTableView->registerCell<KestrelPassRowCell>("KestrelPassRowCell");
    refreshButton = PassButton("ОБНОВИТЬ", 11);
    for (const std::shared_ptr<ui::View>& v :
         std::initializer_list<std::shared_ptr<ui::View>>{titleLabel, placeLabel, refreshButton, ratingTableView})
        addSubview(v);
    indicator = ui::make<CustomScrollIndicator>();
    indicator->pinRight(*ratingTableView, -2);
    ratingTableView->setDataSource(this);
    ratingTableView->setTableDelegate(this);
}

void RatingView::layoutSubviews()
{
    const ui::Rect b = bounds();
    titleLabel->setFrame({24, 12, 260, 28});
    refreshButton->setFrame({b.width() - 24 - 120, 12, 120, 28});
    placeLabel->setFrame({b.width() - 24 - 120 - 20 - 200, 12, 200, 28});
    ratingTableView->setFrame({24, 52, std::max(0.0, b.width() - 48), std::max(0.0, b.height() - 64)});
}

int RatingView::numberOfRows(ui::TableView&, int)
{
    return static_cast<int>(std::min<std::size_t>(topRatingPlayers.size(), 1000));
}

std::shared_ptr<ui::TableViewCell> RatingView::cellForRow(ui::TableView& table, ui::IndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<KestrelPassRowCell>(table.dequeueReusableCell("KestrelPassRowCell", indexPath));
    if (!cell)
        cell = std::make_shared<KestrelPassRowCell>();
    const std::size_t row = static_cast<std::size_t>(indexPath.row);
    if (row >= topRatingPlayers.size())
        return cell;
    cell->titleLabel->setText(std::to_string(row + 1) + ".  " + topRatingPlayers[row].name);
    cell->titleLabel->setTextColor(row < 3 ? donate::kGold : Color::white());
    cell->detailLabel->setText("");
    cell->figureLabel->setText(String::groupedThousands(std::to_string(topRatingPlayers[row].points)) + " ОЧК.");
    cell->setNeedsLayout();
    return cell;
}

void RatingView::scrollViewDidScroll(ui::ScrollView&) { FollowContent(*indicator, *ratingTableView); }

// ---- 7. The pass page --------------------------------------------------------------------------------

MainKestrelPassView::MainKestrelPassView()
{
    seasonLabel = PassLabel("", 17, Color::white(), ui::TextAlignment::Left);
    timeLabel = PassLabel("", 11, kSoftText, ui::TextAlignment::Left);
    leaderLabel = PassLabel("", 11, kSoftText, ui::TextAlignment::Right);
    levelLabel = PassLabel("", 22);
    levelLabel->setBackgroundColor(donate::kRed);
    levelLabel->layer().setCornerRadius(24);
    levelLabel->setClipsToBounds(true);
    levelProgressView = ui::make<ui::ProgressView>(ui::ProgressViewStyle::Bar);
    levelProgressView->progressTintColor = donate::kRed;
    levelProgressView->trackTintColor = Color::rgb(37, 39, 54);
    pointsLevelLabel = PassLabel("", 11, kSoftText);
    const char* captions[] = {"УРОВНИ", "ЗАДАНИЯ", "МАРАФОН", "РЕЙТИНГ"};
    std::shared_ptr<ui::Button>* tabs[] = {&kestrelPassButton, &tasksButton, &maraphonButton, &ratingButton};
    for (int i = 0; i < 4; ++i) {
        *tabs[i] = PassButton(captions[i], 11);
        (*tabs[i])->setTag(i);
        (*tabs[i])->addAction(ui::kTouchUpInside, [this](ui::Control& sender) {
            showSection(static_cast<int>(sender.tag()), true);
        });
    }
    activatePremiumButton = PassButton("ПРЕМИУМ", 11);
    activatePremiumButton->setBackgroundColor(Color::rgb(201, 146, 20));
    activatePremiumButton->addAction(ui::kTouchUpInside, [this](ui::Control&) {
        if (auto store = delegate.lock())
            store->selectCategory(4);
    });
    kestrelPassView = ui::make<KestrelPassView>();
    tasksView = ui::make<TasksView>();
    maraphonView = ui::make<MaraphonView>();
    ratingView = ui::make<RatingView>();
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             seasonLabel, timeLabel, leaderLabel, levelLabel, levelProgressView, pointsLevelLabel, kestrelPassButton,
             tasksButton, maraphonButton, ratingButton, activatePremiumButton, kestrelPassView, tasksView,
             maraphonView, ratingView})
        addSubview(v);
    showSection(0, false);
}

void MainKestrelPassView::layoutSubviews()
{
    const ui::Rect b = bounds();
    const double W = b.width(), side = 70, right = W - side;
    // Season at the left, level and points in the middle, the leader at the right.
    seasonLabel->setFrame({side, 0, 0.42 * W - side - 12, 24});
    timeLabel->setFrame({side, 26, 0.42 * W - side - 12, 16});
    levelLabel->setFrame({0.42 * W, 0, 44, 44});
    levelLabel->layer().setCornerRadius(22);
    levelProgressView->setFrame({0.42 * W + 54, 12, 0.22 * W, 6});
    pointsLevelLabel->setFrame({0.42 * W + 54, 22, 0.22 * W, 18});
    const double leaderX = 0.42 * W + 54 + 0.22 * W + 12;
    leaderLabel->setFrame({leaderX, 12, std::max(0.0, right - leaderX), 20});
    const double tabTop = 56, premiumWidth = 140, gap = 8;
    const double tabWidth = std::min(130.0, (right - side - premiumWidth - 4 * gap) / 4);
    std::shared_ptr<ui::Button> tabs[] = {kestrelPassButton, tasksButton, maraphonButton, ratingButton};
    for (int i = 0; i < 4; ++i)
        tabs[i]->setFrame({side + i * (tabWidth + gap), tabTop, tabWidth, 28});
    activatePremiumButton->setFrame({right - premiumWidth, tabTop, premiumWidth, 28});
    const ui::Rect content{0, tabTop + 36, W, std::max(0.0, b.height() - tabTop - 36 - 8)};
    kestrelPassView->setFrame({side - 60, content.minY(), W - side + 60, content.height()});
    tasksView->setFrame({side - 30, content.minY(), W - 2 * side + 60, content.height()});
    maraphonView->setFrame(content);
    ratingView->setFrame({side, content.minY(), std::max(0.0, W - 2 * side), content.height()});
}

void MainKestrelPassView::update(const MainKestrelPassJSONIncoming& message)
{
    seasonLabel->setText("СЕЗОН: " + message.sn);
    leaderLabel->setText("ЛИДЕР СЕЗОНА: " + message.ln);
    levelLabel->setText(std::to_string(message.lv));
    timeLabel->setText("До конца сезона осталось: " + PassTimeText(message.td));
    const int64_t points = std::clamp<int64_t>(message.ec, 0, 1500);
    currentExp = points;
    levelProgressView->setProgress(static_cast<double>(points) / 1500.0);
    pointsLevelLabel->setText(std::to_string(points) + " из 1500 очков");
}

void MainKestrelPassView::updatePremiumState(ui::Button&)
{
    const bool premium = kestrelPassView->isPremiumActivated == 1;
    activatePremiumButton->setHidden(premium);
}

void MainKestrelPassView::showSection(int section, bool tellStore)
{
    section_ = section;
    std::shared_ptr<ui::Button> tabs[] = {kestrelPassButton, tasksButton, maraphonButton, ratingButton};
    for (int i = 0; i < 4; ++i) {
        tabs[i]->setBackgroundColor(i == section ? donate::kRed : donate::kDarkCard);
        tabs[i]->setTitleColor(i == section ? Color::white() : kTitleGrey);
    }
    kestrelPassView->setHidden(section != 0);
    tasksView->setHidden(section != 1);
    maraphonView->setHidden(section != 2);
    ratingView->setHidden(section != 3);
    if (tellStore)
        if (auto store = delegate.lock())
            store->sendCurrentPassPage(section);
}

void MainKestrelPassView::showLevels() { showSection(0, false); }
void MainKestrelPassView::showTasks() { showSection(1, false); }
void MainKestrelPassView::showMarathon() { showSection(2, false); }
void MainKestrelPassView::showRating() { showSection(3, false); }

// ---- 8. The premium offer and the pop-ups -------------------------------------------------------

ActivatePremiumView::ActivatePremiumView()
{
    panel = ui::make<ui::View>();
    StylePanel(*panel);
    titleLabel = PassLabel("ПРЕМИУМ KESTREL PASS", 20, donate::kGold);
    textLabel = PassLabel("Награды премиум-линии на каждом уровне и задания премиум-сезона", 12, kSoftText);
    textLabel->setNumberOfLines(2);
    textLabel->setAdjustsFontSizeToFitWidth(false);
    oldPriceLabel = PassLabel("", 17);
    stockLabel = PassLabel("", 13, Color::rgb(98, 214, 110));
    leftTimeLabel = PassLabel("", 12);
    redButton = PassButton("", 17);
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             titleLabel, textLabel, oldPriceLabel, stockLabel, leftTimeLabel, redButton})
        panel->addSubview(v);
    addSubview(panel);
    redButton->addAction(ui::kTouchUpInside, [this](ui::Control&) {
        auto store = delegate.lock();
        if (!json || !store)
            return;
        int64_t price = json->pp;
        if (json->a != 0 && json->s && *json->s > 0 && *json->s < 100)
            price = json->pp * (100 - *json->s) / 100;
        store->confirmPremiumActivation(price);
    });
    configure();
}

void ActivatePremiumView::layoutSubviews()
{
    const ui::Rect b = bounds();
    const double w = std::min(520.0, b.width() - 140), h = std::min(360.0, b.height() - 40);
    panel->setFrame({(b.width() - w) / 2, std::max(10.0, (b.height() - h) / 2), w, h});
    titleLabel->setFrame({20, 24, w - 40, 30});
    textLabel->setFrame({30, 64, w - 60, 40});
    leftTimeLabel->setFrame({20, 120, w - 40, 22});
    oldPriceLabel->setFrame({20, h - 150, w - 40, 24});
    stockLabel->setFrame({20, h - 120, w - 40, 22});
    redButton->setFrame({(w - 240) / 2, h - 84, 240, 52});
}

void ActivatePremiumView::configure()
{
    const bool offer = json && json->a != 0;
    oldPriceLabel->setHidden(!offer);
    stockLabel->setHidden(true);
    leftTimeLabel->setHidden(true);
    redButton->setHidden(!json);
    if (!json)
        return;
    const std::string full = donate::PriceText(json->pp, "KC");
    redButton->setTitle(full);
    if (!offer)
        return;
    oldPriceLabel->setAttributedText(donate::CrossedOut(full, donate::Bold(17), Color::white()));
    if (!json->s || *json->s <= 0 || *json->s >= 100)
        return;
    redButton->setTitle(donate::PriceText(json->pp * (100 - *json->s) / 100, "KC"));
    stockLabel->setText("+" + std::to_string(*json->s) + "% ВЫГОДА");
    stockLabel->setHidden(false);
    if (!json->th)
        return;
    leftTimeLabel->setText("ДО КОНЦА ПРЕДЛОЖЕНИЯ: " + PassTimeText(std::llabs(*json->th)));
    leftTimeLabel->setHidden(false);
}

PopUpTasks::PopUpTasks()
{
    donate::StylePopUpPanel(*this, 7.5);
    titleLabel = PassLabel("", 15, donate::kGold);
    textLabel = PassLabel("", 12, kSoftText);
    textLabel->setNumberOfLines(3);
    textLabel->setAdjustsFontSizeToFitWidth(false);
    progressLabel = PassLabel("", 13);
    changeButton = PassButton("СМЕНИТЬ ЗА 10 KC", 13);
    closeButton = PassButton("ЗАКРЫТЬ", 13);
    closeButton->setBackgroundColor(donate::kDarkCard);
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             titleLabel, textLabel, progressLabel, changeButton, closeButton})
        addSubview(v);
}

void PopUpTasks::layoutSubviews()
{
    const ui::Rect b = bounds();
    const double w = b.width(), h = b.height();
    titleLabel->setFrame({16, 16, w - 32, 26});
    textLabel->setFrame({20, 48, w - 40, 60});
    progressLabel->setFrame({16, 112, w - 32, 22});
    changeButton->setFrame({w / 2 - 10 - 0.4 * w, h - 56, 0.4 * w, 40});
    closeButton->setFrame({w / 2 + 10, h - 56, 0.4 * w, 40});
}

void PopUpTasks::configure()
{
    if (!item)
        return;
    titleLabel->setText(item->text);
    textLabel->setText(item->description);
    const int64_t progress = std::clamp<int64_t>(item->progressTask.value_or(0), 0, item->count);
    progressLabel->setText("ПРОГРЕСС: " + String::groupedThousands(std::to_string(progress)) + " / " +
                           String::groupedThousands(std::to_string(item->count)) +
                           "   НАГРАДА: " + std::to_string(item->award) + " ОЧК.");
}
