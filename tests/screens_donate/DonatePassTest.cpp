// The reward pass inside the store, fed by the server's pass messages (t -1) over the
// served pass catalogue: the season page and its level strip, tasks and their change,
// the marathon, the rating and the premium offer; what the game receives; malformed
// messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include <map>

#include "tests/screens_donate/ServedStore.h"
#include "tests/support/LongestServerTexts.h"
#include "tests/support/NickRows.h"

using nlohmann::json;
using servedstore::ServedStoreScene;

namespace {

// The store on its pass page with the season message applied.
struct PassScene : ServedStoreScene {
    PassScene() { openPass(); }
    explicit PassScene(const std::vector<std::pair<std::string, std::string>>& files) : ServedStoreScene(files)
    {
        openPass();
    }
    // Taps through to the page first, then serves the season message, because the message fills a
    // page that is already open. The posts made on the way are dropped last, so received() in a
    // test holds only what the test itself provoked.
    void openPass()
    {
        tap(store()->passButton.get());
        server(servedstore::kSeason);
        h.clearPosts();
    }
    MainKestrelPassView& pass() { return *store()->mainKestrelPassView; }
    // Null when the strip holds no cell for that row or the cell is of another type, so a caller
    // checks the result before using it. Rows count from 0: level 4 is row 3.
    KestrelPassCell* column(int row)
    {
        return dynamic_cast<KestrelPassCell*>(pass().kestrelPassView->kestrelPassCollectionView->cellForItem({0, row}));
    }
    // The next-level button's half inside its own column (the other half lies over the next).
    void tapNextLevel(int row)
    {
        // A fatal assertion leaves only this helper, not the test that called it; the caller runs
        // on and meets the failure in its own next check.
        ASSERT_NE(column(row), nullptr);
        const ui::Rect f = h.frameInWindow(column(row)->nextLevelButton.get());
        // A quarter of the width in is the middle of the left half. The button's centre would lie
        // at the border between the two columns, where the touch could go to the neighbour.
        ASSERT_TRUE(h.tapAt({f.minX() + f.width() / 4, f.midY()}));
        h.settle();
    }
};

// Fifteen tasks as (id, state, progress): the marathon's five, the season's five, the
// premium line's five. States: 0 in progress, 1 done, 2 taken.
// The rating message with ten rows: the longest nick beside short ones, the most points and
// the last place a 32-bit count holds.
std::string LongestRating()
{
    // The count goes into the JSON bare, as a number, while the nick carries its own quotes. Ten
    // names stand against ten counts, since the table leaves out a name without points. The
    // longest nick takes rows 0, 2, 6 and 9, so the first four rows alternate long and short.
    const std::string count = longest::kCountText, nick = "\"" + longest::kNick + "\"";
    return R"({"t":-1,"la":3,"ty":0,"p":)" + count + R"(,"ns":[)" + nick + R"(,"Oleg_Petrov",)" + nick +
           R"(,"Ivan_Petrov","Anna_Smirnova","Kirill_Volkov",)" + nick + R"(,"Red_Fox","Maria_Ivanova",)" + nick +
           R"(],"es":[)" + count + "," + count + "," + count + "," + count + "," + count + "," + count + "," + count +
           "," + count + "," + count + "," + count + "]}";
}

// Read in threes, the first five belong to the marathon, so 6,1,3 is its second task, done. The
// season's begin at 1,0,12: task 1 in progress at 12, then task 2, then 4,1,5 done and 3,2,15
// taken. The renewal time of 43200 seconds is 12 hours. Tests rely on these positions, so a
// reordered list breaks their indices.
const char* kTasks = R"({"t":-1,"la":1,"ty":0,"tm":43200,"pi":[5,0,60,6,1,3,1,2,20,3,0,4,9,0,0,)"
                     R"(1,0,12,2,0,20000,4,1,5,3,2,15,9,0,2,7,0,1,8,1,10,7,2,3,8,0,4,7,0,0]})";

// Checks one season message from both ends: the data rows in cellArray2 and the cells the strip
// builds from them. A fault in the first points at the message's reading, a fault only in the
// second at the column's drawing.
TEST(DonatePass, TheSeasonMessageShowsThePassPageWithItsLevels)
{
    PassScene s;
    MainKestrelPassView& pass = s.pass();
    EXPECT_TRUE(s.shows(&pass));
    EXPECT_FALSE(s.shows(s.store()->cardCollectionView.get()));
    EXPECT_EQ(pass.nameSeasonLabel->text(), "Лето 2026");
    EXPECT_EQ(pass.leaderNickLabel->text(), "Kirill_Volkov");
    EXPECT_EQ(pass.levelLabel->text(), "4");
    EXPECT_EQ(pass.pointsLevelLabel->text(), "750 из 1500 очков");
    // 750 of 1500 points is half the bar.
    EXPECT_DOUBLE_EQ(pass.levelProgressView->progress(), 0.5);
    // White up to the colon, gold after it.
    const ui::AttributedString time = pass.leftTimeLabel->attributedText().value_or(ui::AttributedString{});
    EXPECT_EQ(time.string(), "До конца сезона осталось: 12 дн. 0 ч.");
    // Fatal because the next line indexes the second run.
    ASSERT_EQ(time.runs().size(), 2u);
    EXPECT_EQ(time.runs()[1].attributes.foregroundColor, std::optional<ui::Color>(ui::Color::rgb(255, 186, 8)));
    KestrelPassView& strip = *pass.kestrelPassView;
    EXPECT_TRUE(s.shows(&strip));
    ASSERT_EQ(strip.cellArray2.size(), 15u);
    for (std::size_t i = 0; i < 15; ++i) {
        SCOPED_TRACE(i);
        // Level 4 is index 3, so indices 0 to 3 count as collected and 4 to 14 as locked. Only
        // index 3, the level reached, leaves its next-level button unhidden.
        EXPECT_EQ(strip.cellArray2[i].state, i <= 3 ? PassCellState::Getted : PassCellState::Lock);
        EXPECT_EQ(strip.cellArray2[i].isNextButtonHidden, i != 3);
        // The values fall from left to right, 97 at index 3 and 96 at index 4, which ranks the
        // column of the level reached above the neighbour its button reaches over.
        EXPECT_DOUBLE_EQ(strip.cellArray2[i].zPozition, 100.0 - static_cast<double>(i));
    }
    EXPECT_FALSE(strip.premiumView->activateButton->isHidden());
    EXPECT_TRUE(strip.standardView->activateButton->isHidden());
    EXPECT_EQ(strip.kestrelPassCollectionView->numberOfItems(0), 15);
    // The strip is scrolled to the player's level, whose column offers the next level.
    auto* current = dynamic_cast<KestrelPassCell*>(strip.kestrelPassCollectionView->cellForItem({0, 3}));
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(s.shows(current->nextLevelButton.get()));
    EXPECT_EQ(current->cornerLabel->text(), "4");
    // Reached levels show their prizes collected, later ones locked.
    EXPECT_TRUE(current->lockViewStandard->isHidden());
    EXPECT_FALSE(current->checkMarkStandard->isHidden());
    EXPECT_TRUE(current->getButtonStandard->isHidden());
    EXPECT_FALSE(current->lockViewPremium->isHidden()) << "premium is not active";
    // The first column past the level reached: index 4, level 5, the one the button on column 3
    // sells.
    auto* next = dynamic_cast<KestrelPassCell*>(strip.kestrelPassCollectionView->cellForItem({0, 4}));
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->lockViewStandard->isHidden());
}

// The next level's button names the price its confirmation asks: the catalogue's, whatever
// it is.
TEST(DonatePass, TheNextLevelsButtonNamesThePriceItsConfirmationAsks)
{
    // The second price differs from the one in the served catalogue, so a text with 100 written
    // into it would pass the first round and fail the second.
    for (const int64_t price : {int64_t{100}, int64_t{275}}) {
        SCOPED_TRACE(price);
        // A fresh copy for each price: the replacement below needs the original text, which the
        // previous round has changed in its own copy.
        std::vector<std::pair<std::string, std::string>> files = servedstore::Files();
        for (auto& [name, text] : files)
            if (name == "kestrel-pass.json") {
                const std::string sample = R"("LevelPrices":100)";
                const std::size_t at = text.find(sample);
                // Without this check a reworded catalogue would make replace() throw on npos.
                ASSERT_NE(at, std::string::npos);
                text.replace(at, sample.size(), "\"LevelPrices\":" + std::to_string(price));
            }
        PassScene s(files);
        const std::string kc = std::to_string(price) + " KC";
        KestrelPassCell* current = s.column(3);
        ASSERT_NE(current, nullptr);
        ASSERT_TRUE(s.shows(current->nextLevelButton.get()));
        // Compares the lines as drawn, so a price wrapped onto a second line fails too.
        EXPECT_EQ(current->priceLevelButton->drawnLines(), std::vector<std::string>{kc});
        s.tapNextLevel(3);
        MainDonateViewController* store = s.store();
        ASSERT_TRUE(s.shows(store->confirmViewBuyLevel.get()));
        EXPECT_EQ(store->confirmViewBuyLevel->priceLabel->text(), "ПОВЫСИТЬ УРОВЕНЬ ЗА " + kc + "?");
        s.tap(store->confirmViewBuyLevel->confirmButton.get());
        // The request is the same at both prices: it names the action and carries no amount. JSON
        // objects compare by key and value, so the order of keys written here does not matter.
        EXPECT_EQ(s.received(), (std::vector<json>{{{"t", -1}, {"ty", 1}, {"la", 0}, {"id", 0}}}));
    }
}

// Follows one purchase through its whole course: asked and cancelled, asked and confirmed,
// answered by the server, then claimed. The level changes at the answer and the claim is sent from
// the column that answer unlocked, so the steps cannot be reordered.
TEST(DonatePass, ALevelIsBoughtThroughItsConfirmationAndItsPrizeIsClaimedOnce)
{
    PassScene s;
    MainDonateViewController* store = s.store();
    KestrelPassView& strip = *s.pass().kestrelPassView;
    s.tapNextLevel(3);
    ASSERT_TRUE(s.shows(store->confirmViewBuyLevel.get()));
    EXPECT_EQ(store->confirmViewBuyLevel->priceLabel->text(), "ПОВЫСИТЬ УРОВЕНЬ ЗА 100 KC?");
    // While it is up the screen's controls take no touches; answered, they do again.
    const std::vector<ui::View*> controls = {store->exitButton.get(), store->goodsButton.get(),
                                             store->addRublesButton.get(), store->nextTopPageButton.get(),
                                             s.pass().kestrelPassView.get(), &s.pass()};
    for (ui::View* v : controls)
        EXPECT_FALSE(v->isUserInteractionEnabled()) << v->className();
    // Cancelling has to undo the same lock as confirming. If it did not, the second tap on the
    // next-level button would find a strip that takes no touches.
    s.tap(store->confirmViewBuyLevel->cancelButton.get());
    EXPECT_TRUE(s.received().empty());
    for (ui::View* v : controls)
        EXPECT_TRUE(v->isUserInteractionEnabled()) << v->className();
    s.tapNextLevel(3);
    s.tap(store->confirmViewBuyLevel->confirmButton.get());
    for (ui::View* v : controls)
        EXPECT_TRUE(v->isUserInteractionEnabled()) << v->className();
    EXPECT_EQ(s.received(), (std::vector<json>{{{"t", -1}, {"ty", 1}, {"la", 0}, {"id", 0}}}));
    EXPECT_EQ(strip.cellArray2[4].state, PassCellState::Lock) << "not before the answer";
    // The answer to the purchase. With "s" at 1 the next level, index 4, becomes Done: reached,
    // with its prize still to be claimed.
    s.server(R"({"t":-1,"la":0,"ty":1,"s":1})");
    ASSERT_EQ(strip.cellArray2[4].state, PassCellState::Done);
    // Drops the purchase request so that the claim below can be compared as the whole list.
    s.h.clearPosts();
    KestrelPassCell* bought = s.column(4);
    ASSERT_NE(bought, nullptr);
    EXPECT_TRUE(bought->getButtonPremium->isHidden()) << "premium is not active";
    s.tap(bought->getButtonStandard.get());
    // The prize's id counts from 1, so the column at index 4 sends 5; "p" 0 stands with the
    // standard prize. The premium prize of a level adds 100 to the id and sends "p" 1.
    EXPECT_EQ(s.received(), (std::vector<json>{{{"t", -1}, {"la", 0}, {"ty", 2}, {"id", 5}, {"p", 0}}}));
    // The strip keeps which of the two prizes was last claimed, 0 for the standard one.
    EXPECT_EQ(strip.type, 0);
    ASSERT_TRUE(s.shows(store->popUpTakeAward.get()));
    EXPECT_EQ(store->popUpTakeAward->titleLabel->text(), "50.000 ₽");
    EXPECT_TRUE(bought->getButtonStandard->isHidden()) << "a prize is claimed once";
    s.tap(store->popUpTakeAward->takeButton.get());
    EXPECT_FALSE(s.shows(store->popUpTakeAward.get()));
}

// The award pop-up's heading stands inside its yellow banner, the button text margin clear of
// each end, shrunk no smaller than the least readable size, in every window.
TEST(DonatePass, TheAwardHeadingKeepsClearOfItsBannersEnds)
{
    // The pop-up is reached the way a player reaches it, by buying level 5 and claiming its
    // standard prize, since it opens from a claim.
    PassScene s;
    MainDonateViewController* store = s.store();
    s.tapNextLevel(3);
    s.tap(store->confirmViewBuyLevel->confirmButton.get());
    s.server(R"({"t":-1,"la":0,"ty":1,"s":1})");
    ASSERT_NE(s.column(4), nullptr);
    s.tap(s.column(4)->getButtonStandard.get());
    ASSERT_TRUE(s.shows(store->popUpTakeAward.get()));
    const PopUpTakeAward& popUp = *store->popUpTakeAward;
    for (const uiharness::WindowPixels& w : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(w.width) + "x" + std::to_string(w.height));
        // The rectangles below are read only after the window has settled; taken earlier they
        // would describe the layout of the previous size.
        s.h.resizeWindow(w);
        s.h.settle();
        const ui::Label& heading = *popUp.takeAwardLabel;
        const ui::Rect banner = s.h.frameInWindow(popUp.takeAwardBanner.get());
        // The drawn text's rectangle is relative to the label and the other two to the window,
        // hence the label's origin is added to each edge before comparing.
        const ui::Rect label = s.h.frameInWindow(&heading), text = heading.drawnTextRect();
        const double left = label.minX() + text.minX(), right = label.minX() + text.maxX();
        EXPECT_GE(left, banner.minX() + ui::kButtonTextMargin);
        EXPECT_LE(right, banner.maxX() - ui::kButtonTextMargin);
        EXPECT_GE(label.minY() + text.minY(), banner.minY());
        EXPECT_LE(label.minY() + text.maxY(), banner.maxY());
        // The margins alone could be met by text cut short or shrunk to nothing, so the text must
        // also fit its label and stay at a readable size.
        EXPECT_TRUE(heading.textFitsBounds());
        EXPECT_GE(heading.effectiveFontSize(), ui::LeastReadableFontSize(heading));
    }
}

// Guards against a reused column keeping the claim of the level it showed before. A column seen at
// the strip's start is found again at row 12, and both its prizes are claimed there; an id left
// from its earlier row would show in the request.
TEST(DonatePass, AReusedColumnClaimsOnlyThePrizeOfTheLevelItShowsNow)
{
    PassScene s;
    // The same season served again with "a" at 1, which makes premium active. Without it the
    // premium prize tapped below would not be on offer.
    s.server(R"({"t":-1,"la":0,"ty":-1,"a":1,"sn":"Лето 2026","ln":"Kirill_Volkov","lv":4,"td":1036800,)"
             R"("ec":750,"is":3,"ps":0})");
    KestrelPassView& strip = *s.pass().kestrelPassView;
    EXPECT_TRUE(strip.premiumView->activateButton->isHidden()) << "premium is active";
    // Every level claimable, then the strip scrolled to its end: early columns are reused.
    for (KestrelPassView::CellViewModel& row : strip.cellArray2)
        row.state = PassCellState::Done;
    ui::CollectionView& cv = *strip.kestrelPassCollectionView;
    // The states were written straight into the rows, past any message, so the cells have to be
    // built again to show them.
    cv.reloadData();
    s.h.settle();
    // The season message leaves the strip at the player's level. Starting from row 0 records the
    // earliest columns, the ones the scroll to the end is meant to recycle.
    cv.scrollToItem({0, 0}, ui::ScrollPosition::Left, false);
    s.h.settle();
    // Keyed by the cell's address, which stays the same when the cell is reused for another row.
    std::map<const ui::CollectionViewCell*, int> shownBefore;
    for (int row = 0; row < 15; ++row)
        if (const ui::CollectionViewCell* c = cv.cellForItem({0, row}))
            shownBefore[c] = row;
    cv.scrollToItem({0, 14}, ui::ScrollPosition::Right, false);
    s.h.settle();
    auto* late = dynamic_cast<KestrelPassCell*>(cv.cellForItem({0, 12}));
    ASSERT_NE(late, nullptr);
    // Proves the test tests something: had the strip made a new cell for row 12, a stale claim
    // could not appear. It also comes before the lookup below, because operator[] would insert a 0
    // for a missing cell and the comparison would pass.
    ASSERT_TRUE(shownBefore.count(late)) << "the column is a reused one";
    EXPECT_LT(shownBefore[late], 12);
    s.h.clearPosts();
    s.tap(late->getButtonPremium.get());
    // Row 12 is level 13, so its premium prize is 100 + 13 = 113, with "p" 1.
    EXPECT_EQ(s.received(), (std::vector<json>{{{"t", -1}, {"la", 0}, {"ty", 2}, {"id", 113}, {"p", 1}}}));
    EXPECT_EQ(strip.type, 1);
    EXPECT_EQ(strip.id, 113);
    // The award pop-up of the first claim is closed and the posts dropped before the second claim.
    // The column's other prize is still to be had, as the two are claimed separately.
    s.tap(s.store()->popUpTakeAward->closeButton.get());
    s.h.clearPosts();
    s.tap(late->getButtonStandard.get());
    EXPECT_EQ(s.received(), (std::vector<json>{{{"t", -1}, {"la", 0}, {"ty", 2}, {"id", 13}, {"p", 0}}}));
    EXPECT_EQ(strip.type, 0);
}

TEST(DonatePass, AtTheLastLevelTheLastColumnOffersNoFurtherLevel)
{
    PassScene s;
    // Level 15 is the last of the 15 rows, and no time is left. The message comes without "ps" and
    // is still applied.
    s.server(R"({"t":-1,"la":0,"ty":-1,"a":0,"sn":"Лето 2026","ln":"Kirill_Volkov","lv":15,"td":0,"ec":0,"is":3})");
    KestrelPassView& strip = *s.pass().kestrelPassView;
    ASSERT_EQ(strip.cellArray2.size(), 15u);
    // The row's flag only follows the level reached, index 14 here. That nothing can be bought
    // after it is settled in the column, whose button is hidden although the flag says otherwise;
    // reading the flag alone would mislead.
    EXPECT_FALSE(strip.cellArray2[14].isNextButtonHidden);
    for (const KestrelPassView::CellViewModel& row : strip.cellArray2)
        EXPECT_EQ(row.state, PassCellState::Getted);
    KestrelPassCell* last = s.column(14);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->nextLevelButton->isHidden()) << "nothing lies beyond the last level";
    EXPECT_EQ(s.pass().leftTimeLabel->attributedText().value_or(ui::AttributedString{}).string(),
              "До конца сезона осталось: 0 дн. 0 ч.");
}

TEST(DonatePass, ALevelIsShownBoughtOnlyWhenTheServerSaysSo)
{
    PassScene s;
    KestrelPassView& strip = *s.pass().kestrelPassView;
    // A refusal is shown even though this scene has asked for nothing: the answer is handled by
    // what it says, not by a pending request.
    s.server(R"({"t":-1,"la":0,"ty":1,"s":0})");
    EXPECT_TRUE(s.shows(s.store()->popUpFailOrSuccesBuy.get()));
    EXPECT_EQ(strip.cellArray2[4].state, PassCellState::Lock);
    EXPECT_EQ(s.pass().levelLabel->text(), "4");
    // The refusal is dismissed before the purchase is tried again through the button it covers the
    // way to.
    s.tap(s.store()->popUpFailOrSuccesBuy->redButton.get());
    s.tapNextLevel(3);
    s.tap(s.store()->confirmViewBuyLevel->confirmButton.get());
    s.server(R"({"t":-1,"la":0,"ty":1,"s":1})");
    // A success moves three things together: level 5 becomes claimable, column 3 gives up its
    // next-level button, and the label goes from 4 to 5. Level 4 stays collected.
    EXPECT_EQ(strip.cellArray2[4].state, PassCellState::Done);
    EXPECT_EQ(strip.cellArray2[3].state, PassCellState::Getted);
    EXPECT_TRUE(strip.cellArray2[3].isNextButtonHidden);
    EXPECT_EQ(s.pass().levelLabel->text(), "5");
}

// The task's pop-up leads to the confirmation, the confirmation sends the request, and the
// server's answer alone replaces the task. Each stage is checked for not doing the next one's work
// early.
TEST(DonatePass, ATaskChangeIsAskedOnceAfterConfirmationAndFollowsTheAnswer)
{
    PassScene s;
    s.server(kTasks);
    TasksView& tasks = *s.pass().tasksView;
    EXPECT_TRUE(s.shows(&tasks));
    ASSERT_EQ(tasks.seasonItems.size(), 5u);
    EXPECT_EQ(tasks.seasonItems[0].item.progressTask, 12);
    // The season grid lays season and premium tasks alternately, season ones at even items. Item 2
    // is therefore seasonItems[1], task 2 in the message.
    s.tap(tasks.taskSeasonCollectionView->cellForItem({0, 2}));
    MainDonateViewController* store = s.store();
    ASSERT_TRUE(s.shows(store->popUpTaskView.get()));
    EXPECT_EQ(store->popUpTaskView->titleLabel->text(), "РАБОТЯГА");
    EXPECT_EQ(store->popUpTaskView->upperLabel->text(), "ЗАДАНИЕ СЕЗОНА НЕ ВЫПОЛНЕНО");
    EXPECT_EQ(store->popUpTaskView->expAwardLabel->text(), "+ 400 очков сезонного опыта");
    s.tap(store->popUpTaskView->changeButton.get());
    ASSERT_TRUE(s.shows(store->confirmView.get()));
    EXPECT_EQ(store->confirmView->priceLabel->text(), "СМЕНИТЬ ДАННОЕ ЗАДАНИЕ ЗА 10 KC?");
    EXPECT_TRUE(s.received().empty()) << "nothing before the confirmation";
    s.tap(store->confirmView->confirmButton.get());
    EXPECT_FALSE(s.shows(store->popUpTaskView.get()));
    // The id sent matches the task's own number, 2, and not its index in the season's list, which
    // is 1. Claiming a finished task differs: there the index is sent.
    EXPECT_EQ(s.received(), (std::vector<json>{{{"t", -1}, {"ty", 1}, {"la", 1}, {"id", 2}}}));
    // Asked again before the answer: the same request is not sent twice.
    s.tap(tasks.taskSeasonCollectionView->cellForItem({0, 2}));
    s.tap(store->popUpTaskView->changeButton.get());
    s.tap(store->confirmView->confirmButton.get());
    EXPECT_EQ(s.received().size(), 1u);
    // The task stays until the server replaces it.
    EXPECT_EQ(tasks.seasonItems[1].item.id, 2);
    // "d" is the number of the replacement task. It takes the slot of the old one, index 1, and
    // starts in progress.
    s.server(R"({"t":-1,"la":1,"ty":1,"s":1,"d":9})");
    EXPECT_EQ(tasks.seasonItems[1].item.id, 9);
    EXPECT_EQ(tasks.seasonItems[1].item.typeTask, 0);
}

// One confirmView serves both task changes and purchases, so what its confirm button does depends
// on what opened it last. A task choice that outlived its cancellation would be sent along with
// the purchase.
TEST(DonatePass, CancellingATaskChangeSendsNothingAndAPurchaseConfirmationIsNoTaskChange)
{
    PassScene s;
    s.server(kTasks);
    MainDonateViewController* store = s.store();
    s.tap(s.pass().tasksView->taskSeasonCollectionView->cellForItem({0, 0}));
    s.tap(store->popUpTaskView->changeButton.get());
    s.tap(store->confirmView->cancelButton.get());
    EXPECT_FALSE(s.shows(store->confirmView.get()));
    // A purchase confirmation after a task pop-up: confirming buys, it changes no task.
    s.tap(store->goodsButton.get());
    s.tap(store->skinsButton.get());
    // Called directly instead of through a card, so the screen has to be settled by hand before
    // the confirmation can be tapped.
    store->confirmPackage(store->skinsArray.at(0));
    s.h.settle();
    s.tap(store->confirmView->confirmButton.get());
    // Compared as the whole list: one purchase and no task request beside it.
    EXPECT_EQ(s.received(), (std::vector<json>{{{"t", 0}, {"m", 350}, {"p", 30}, {"s", 1}}}));
}

// The grids are read item by item against kTasks. Season tasks stand at even items, so item 0 is
// the first, 4 the third and 6 the fourth; the marathon's grid has no such alternation and its
// item 1 is its second task.
TEST(DonatePass, TasksShowTheirStateAndProgressAndAFinishedTaskIsClaimedOnce)
{
    PassScene s;
    s.server(kTasks);
    MainDonateViewController* store = s.store();
    TasksView& tasks = *s.pass().tasksView;
    ASSERT_TRUE(s.shows(&tasks));
    ASSERT_EQ(tasks.maraphonItems.size(), 5u);
    ASSERT_EQ(tasks.seasonItems.size(), 5u);
    ASSERT_EQ(tasks.premiumItems.size(), 5u);
    EXPECT_EQ(tasks.seasonLabel->text(), "ЗАДАНИЯ СЕЗОНА – до обновления 12 ч. 0 м.");
    // Without premium the premium column holds five hidden copies of the first task.
    for (const TaskStruct& slot : tasks.premiumItems) {
        // 5 is the number of the message's first task, a marathon one. The type -1 marks the slot
        // as hidden, outside the states 0 to 2 that the server sends.
        EXPECT_EQ(slot.item.id, 5);
        EXPECT_EQ(slot.item.typeTask, -1);
    }
    ui::CollectionView& season = *tasks.taskSeasonCollectionView;
    // Five season tasks and five premium slots in one grid.
    EXPECT_EQ(season.numberOfItems(0), 10);
    // Scrolls before looking the cell up, because a grid holds no cell for an item far out of
    // view. Null when the item has no TaskCell, which each caller checks.
    auto cell = [&](ui::CollectionView& grid, int item) {
        grid.scrollToItem({0, item}, ui::ScrollPosition::CenteredVertically, false);
        s.h.settle();
        return dynamic_cast<TaskCell*>(grid.cellForItem({0, item}));
    };
    TaskCell* driving = cell(season, 0);
    ASSERT_NE(driving, nullptr);
    EXPECT_EQ(driving->upperLabel->text(), "ЕЖЕДНЕВНОЕ");
    EXPECT_EQ(driving->taskLabel->text(), "Водитель");
    // 12 is the progress from the message, 20 the task's goal.
    EXPECT_EQ(driving->taskProgressLabel->text(), "12 из 20");
    EXPECT_EQ(driving->plusPointsLabel->text(), "+400 оч.");
    EXPECT_TRUE(driving->getButton->isHidden());
    EXPECT_FALSE(driving->refreshButton->isHidden());
    TaskCell* hidden = cell(season, 1);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->upperLabel->text(), "Доступно с Kestrel Pass Premium");
    EXPECT_EQ(hidden->taskLabel->text(), "ЗАДАНИЕ СКРЫТО");
    s.tap(hidden);
    EXPECT_FALSE(s.shows(store->popUpTaskView.get())) << "a hidden slot opens nothing";
    // Item 6 is the season's fourth task, sent as 3,2,15: its prize is already taken.
    TaskCell* taken = cell(season, 6);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->upperLabel->text(), "ВЫПОЛНЕНО");
    EXPECT_TRUE(taken->getButton->isHidden());
    s.tap(taken);
    EXPECT_FALSE(s.shows(store->popUpTaskView.get())) << "a finished task opens nothing";

    // The taxi task (season, third) is done: its points are claimed by index and list.
    TaskCell* taxi = cell(season, 4);
    ASSERT_NE(taxi, nullptr);
    ASSERT_TRUE(s.shows(taxi->getButton.get()));
    EXPECT_EQ(taxi->getButton->currentTitle().value_or(""), "ПОЛУЧИТЬ +400 ОЧ.");
    s.tap(taxi->getButton.get());
    // Here "id" is the index in the season's list, 2, and not the task's number, which is 4. "p"
    // names the list, 1 for the season and 0 for the marathon below.
    EXPECT_EQ(s.received(), (std::vector<json>{{{"t", -1}, {"la", 1}, {"ty", 2}, {"id", 2}, {"p", 1}}}));
    ASSERT_TRUE(s.shows(store->popUpTakeAward.get()));
    EXPECT_EQ(store->popUpTakeAward->titleLabel->text(), "Таксист");
    EXPECT_FALSE(s.shows(taxi->getButton.get()));
    // The task turns to taken at the tap, with no answer served in between. This is what hides the
    // button and keeps a second claim from being sent.
    EXPECT_EQ(tasks.seasonItems[2].item.typeTask, 2);
    s.tap(store->popUpTakeAward->closeButton.get());
    // A marathon task: its own list's index and kind.
    TaskCell* racer = cell(*tasks.taskMaraphonCollectionView, 1);
    ASSERT_NE(racer, nullptr);
    EXPECT_EQ(racer->plusPointsLabel->text(), "+200 оч.");
    s.tap(racer->getButton.get());
    // Only the last request is compared, since the taxi task's claim is still in the list.
    EXPECT_EQ(s.received().back(), (json{{"t", -1}, {"la", 1}, {"ty", 2}, {"id", 1}, {"p", 0}}));
}

TEST(DonatePass, TheRenewalTimeDropsDaysAndKeepsTheSign)
{
    // 90061 seconds is one day, one hour, one minute and one second; the day and the second go.
    // Two full days leave nothing, and 86399 stops a second short of a day. For -3661 integer
    // division rounds towards zero, giving -1 hour and a rest of -61 seconds, so both parts keep
    // the minus.
    const std::pair<int64_t, const char*> cases[] = {
        {90061, "1 ч. 1 м."}, {172800, "0 ч. 0 м."}, {86399, "23 ч. 59 м."}, {-3661, "-1 ч. -1 м."}};
    // The text is formed without a page or a store around the view.
    TasksView tasks;
    for (const auto& [seconds, text] : cases) {
        tasks.setLeftTime(seconds);
        EXPECT_EQ(tasks.leftTime, text) << seconds;
    }
}

TEST(DonatePass, AnOpenedMarathonLevelOffersItsAwardAndSendsNothing)
{
    PassScene s;
    MaraphonView& marathon = *s.pass().maraphonView;
    s.tap(s.pass().maraphonButton.get());
    // The second tap comes before any answer and must not ask again.
    s.tap(s.pass().maraphonButton.get());
    EXPECT_EQ(s.received(), (std::vector<json>{{{"la", 2}, {"ty", 0}, {"t", -1}}})) << "asked once until answered";
    EXPECT_FALSE(s.shows(s.pass().kestrelPassView.get()));
    EXPECT_EQ(s.pass().maraphonButton->backgroundColor(), std::optional<ui::Color>(ui::Color::rgb(255, 186, 8)));
    // "cl" 2 opens the first two levels, so item 1 is the last open one and item 2 the first
    // closed. The time of 90061 seconds loses its day, as in the tasks' renewal time.
    s.server(R"({"t":-1,"la":2,"ty":0,"tm":90061,"mtd":31622400,"tc":7,"cl":2,"it":2})");
    ASSERT_TRUE(s.shows(&marathon));
    EXPECT_EQ(marathon.toOpenNextLevelTimeLabel->text(), "1 ч. 1 м.");
    // The count is shown as sent, 7, and is not held to the goal of 5.
    EXPECT_EQ(marathon.marLabel->taskLabel->text(), "Заданий выполнено сегодня: 7 из 5");
    EXPECT_EQ(marathon.marLabel->timeLeftLabel->text(), "До конца марафона осталось: 1 дн.");
    auto* opened = dynamic_cast<MaraphonCell*>(marathon.maraphonCollectionView->cellForItem({0, 1}));
    auto* closed = dynamic_cast<MaraphonCell*>(marathon.maraphonCollectionView->cellForItem({0, 2}));
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(closed, nullptr);
    EXPECT_TRUE(opened->nameLabel->isEnabled());
    EXPECT_FALSE(closed->nameLabel->isEnabled());
    EXPECT_FALSE(closed->lockViewPremium->isHidden());
    EXPECT_EQ(closed->progressView->backgroundColor(), std::optional<ui::Color>(ui::Color::rgb(32, 33, 42)));
    EXPECT_EQ(opened->cornerLabel->backgroundColor(), std::optional<ui::Color>(ui::Color::rgb(226, 49, 12)));
    s.h.clearPosts();
    // The tab again: the section is loaded, nothing is asked.
    s.tap(s.pass().maraphonButton.get());
    s.tap(opened->nameLabel.get());
    ASSERT_TRUE(s.shows(s.store()->popUpTakeAward.get()));
    // Item 1 takes its name from the catalogue's entry at the same index; the message carries no
    // names.
    EXPECT_EQ(s.store()->popUpTakeAward->titleLabel->text(), s.store()->kestrelPassItems->MarathonLevel[1].name);
    EXPECT_TRUE(s.received().empty());
}

// The store as the pass page sees it: the sections it was asked for.
struct RecordingPassStore : KestrelPassDelegate {
    // The numbers are the sections as the page asked for them, in order. Nothing is answered,
    // which holds the page in the state before the first message for as long as the test needs.
    std::vector<int64_t> asked;
    std::vector<int64_t> categories;
    void sendCurrentPassPage(int64_t la) override { asked.push_back(la); }
    void selectCategory(int64_t tag) override { categories.push_back(tag); }
};

TEST(DonatePass, BeforeTheSeasonMessageThePassTabChangesNothing)
{
    auto page = ui::make<MainKestrelPassView>();
    page->didMakePage();
    // Held here for the whole test, so the store outlives every call the page makes to its
    // delegate.
    auto store = std::make_shared<RecordingPassStore>();
    page->delegate = store;
    page->chooseCategoriesKestrelPass(*page->tasksButton);
    EXPECT_EQ(store->asked, (std::vector<int64_t>{1}));
    EXPECT_FALSE(page->kestrelPassView->superview()) << "the strip leaves for the tasks to come";
    const auto gold = std::optional<ui::Color>(ui::Color::rgb(255, 186, 8));
    // Fatal, because the later check that the tasks tab is still gold would mean nothing if it had
    // never become so.
    ASSERT_EQ(page->tasksButton->backgroundColor(), gold);
    page->chooseCategoriesKestrelPass(*page->kestrelPassButton);
    EXPECT_EQ(page->tasksButton->backgroundColor(), gold) << "the strip is not filled yet";
    EXPECT_NE(page->kestrelPassButton->backgroundColor(), gold);
    // The refused tab also leaves the section number at 1, the tasks, so the highlighted tab and
    // the layout agree.
    EXPECT_EQ(page->layout, 1);
    // A loaded section is shown without asking; the premium tile's activation reaches the store.
    page->tasksView->state = 1;
    page->chooseCategoriesKestrelPass(*page->tasksButton);
    EXPECT_EQ(store->asked.size(), 1u);
    EXPECT_EQ(page->tasksView->superview(), page.get());
    page->showPass();
    // The handler is called as the tile's button would call it. The category 4 is the same number
    // that stands as "la" in the premium offer's messages.
    page->kestrelPassView->premiumView->didRedButtonTopViewKestrelPassCollection();
    EXPECT_EQ(store->categories, (std::vector<int64_t>{4}));
}

TEST(DonatePass, MarathonRatingAndPointsFollowTheirMessages)
{
    PassScene s;
    MainKestrelPassView& pass = s.pass();
    s.server(R"({"t":-1,"la":2,"ty":0,"tm":5400,"mtd":259200,"tc":3,"cl":3,"it":3})");
    // A second marathon message over the first: seven rows must remain, not fourteen. With "cl" 5
    // the indices 0 to 4 are open and 5 is the first locked.
    s.server(R"({"t":-1,"la":2,"ty":0,"tm":5400,"mtd":259200,"tc":4,"cl":5,"it":5})");
    MaraphonView& marathon = *pass.maraphonView;
    EXPECT_TRUE(s.shows(&marathon));
    ASSERT_EQ(marathon.cellArray.size(), 7u);
    EXPECT_TRUE(marathon.cellArray[4].level);
    EXPECT_FALSE(marathon.cellArray[5].level);
    EXPECT_EQ(marathon.cellArray[5].state, MaraphonView::State::Lock);
    EXPECT_EQ(marathon.marLabel->taskLabel->text(), "Заданий выполнено сегодня: 4 из 5");
    EXPECT_EQ(marathon.marLabel->timeLeftLabel->text(), "До конца марафона осталось: 3 дн.");
    // 5400 seconds is 1 hour 30 minutes.
    EXPECT_EQ(marathon.toOpenNextLevelTimeLabel->text(), "1 ч. 30 м.");
    // Three names against two counts, so the third name has no points to show.
    const char* rating = R"({"t":-1,"la":3,"ty":0,"p":14,"ns":["Kirill_Volkov","Anna_Smirnova","Oleg_Petrov"],)"
                         R"("es":[15400,14900]})";
    s.server(rating);
    // Served twice to show that the rows are replaced; appended ones would make 4 instead of 2.
    s.server(rating);
    RatingView& table = *pass.ratingView;
    EXPECT_TRUE(s.shows(&table));
    EXPECT_EQ(table.ratingTableView->numberOfRows(0), 2) << "a name without points is left out";
    EXPECT_EQ(table.placeLabel->text(), "14 место");
    // This type of rating message moves the place alone.
    s.server(R"({"t":-1,"la":3,"ty":1,"p":12})");
    EXPECT_EQ(table.placeLabel->text(), "12 место");
    s.tap(table.refreshButton.get());
    // Tapped again before an answer, the refresh asks only once.
    s.tap(table.refreshButton.get());
    EXPECT_EQ(s.received(), (std::vector<json>{{{"t", -1}, {"ty", 1}, {"id", 0}, {"la", 3}}}));
    // Points and level come under the tasks' section number and still reach the page's own bar and
    // labels: 1125 of 1500 is 0.75.
    s.server(R"({"t":-1,"la":1,"ty":2,"e":1125,"l":12})");
    EXPECT_DOUBLE_EQ(pass.levelProgressView->progress(), 0.75);
    EXPECT_EQ(pass.pointsLevelLabel->text(), "1125 из 1500 очков");
    EXPECT_EQ(pass.levelLabel->text(), "12");
    // The section tabs tell the game which section is shown.
    s.tap(pass.tasksButton.get());
    EXPECT_EQ(s.received().back(), (json{{"la", 1}, {"ty", 0}, {"t", -1}}));
}

TEST(DonatePass, ThePremiumOfferIsBoughtThroughTheConfirmationAndShownOnlyWhenConfirmed)
{
    PassScene s;
    MainDonateViewController* store = s.store();
    s.tap(s.pass().kestrelPassView->premiumView->activateButton.get());
    EXPECT_EQ(s.received(), (std::vector<json>{{{"la", 4}, {"ty", 0}, {"t", -1}}}));
    // The two offers are priced apart: "p" is the right one's price, "pp" the left one's before
    // its discount. 1499 less 20% is 1199.2, shown as 1.199 with a dot between the thousands. "th"
    // is 90000 seconds, that is 1 day and 1 hour.
    s.server(R"({"t":-1,"la":4,"ty":0,"a":1,"p":299,"pp":1499,"s":20,"th":90000})");
    ActivatePremiumView& offer = *store->activatePremiumView;
    ActivatePremiumLeftView& left = *offer.activateLeftView;
    ASSERT_TRUE(s.shows(&offer));
    EXPECT_EQ(left.redButton->titleForState(ui::kStateNormal), std::optional<std::string>("1.199 KC"));
    EXPECT_EQ(left.stockLabel->text(), "+20% ВЫГОДА");
    EXPECT_EQ(left.leftTimeLabel->text(), "ДО КОНЦА ПРЕДЛОЖЕНИЯ: 1 ДН. 1 Ч. 0 М.");
    EXPECT_EQ(offer.activateRightView->redButton->titleForState(ui::kStateNormal), std::optional<std::string>("299 KC"));
    s.tapUpper(left.redButton.get());
    ASSERT_TRUE(s.shows(store->confirmView.get()));
    EXPECT_EQ(store->confirmView->priceLabel->text(), "ПРИОБРЕСТИ VUZIVAV IZUZOV ЗА 1499 KC?") << "the full price";
    EXPECT_TRUE(s.received().size() == 1) << "nothing before the confirmation";
    s.tap(store->confirmView->confirmButton.get());
    EXPECT_EQ(s.received().back(), (json{{"t", -1}, {"ty", 1}, {"la", 4}, {"id", 0}}));
    // Premium stays off while the request is under way; the answer below switches it on and takes
    // the offer off the screen.
    EXPECT_EQ(s.pass().kestrelPassView->isPremiumActivated, 0) << "not before the answer";
    s.server(R"({"t":-1,"la":4,"ty":1,"s":1})");
    EXPECT_EQ(s.pass().kestrelPassView->isPremiumActivated, 1);
    EXPECT_FALSE(s.shows(&offer));
    // A confirmed purchase is followed by one more post, so the last request is no longer the
    // purchase itself.
    EXPECT_EQ(s.received().back(), (json{{"t", -2}}));
}

TEST(DonatePass, MalformedPassMessagesChangeNothing)
{
    PassScene s;
    // Tasks are loaded first, so that a bad tasks message has something to damage.
    s.server(kTasks);
    MainKestrelPassView& pass = s.pass();
    // The list goes from messages without a section, or with one of the wrong type or out of
    // range, through unknown kinds within known sections, to right kinds with a field missing, of
    // the wrong type or, as with task 99999, naming no known task. The last ones are foreign
    // message types, text that is no JSON and JSON that is no object.
    const std::vector<std::string> bad = {
        R"({"t":-1})",
        R"({"t":-1,"la":"0"})",
        R"({"t":-1,"la":5,"ty":-1})",
        R"({"t":-1,"la":-3})",
        R"({"t":-1,"la":0,"ty":2})",
        R"({"t":-1,"la":0,"ty":-1,"a":0,"sn":"X","ln":"Y","lv":"4","td":1,"ec":1,"is":0})",
        R"({"t":-1,"la":0,"ty":1,"s":"1"})",
        R"({"t":-1,"la":1,"ty":0,"tm":1,"pi":"1,1,5"})",
        R"({"t":-1,"la":1,"ty":1,"s":1,"d":99999})",
        R"({"t":-1,"la":1,"ty":2,"e":"much","l":3})",
        R"({"t":-1,"la":2,"ty":0,"tm":"soon"})",
        R"({"t":-1,"la":3,"ty":0,"p":1,"ns":[1,2],"es":[1,2]})",
        R"({"t":-1,"la":4,"ty":0,"a":1})",
        R"({"t":-1,"la":4,"ty":7,"s":1})",
        R"({"t":9})",
        R"({"t":-2})",
        R"(not json)",
        "[1,2,3]",
    };
    for (const std::string& message : bad) {
        // Names the message for a failure raised while it is handled. The checks after the loop
        // see the sum of all messages, so damage found there does not tell which one did it.
        SCOPED_TRACE(message);
        s.server(message);
    }
    EXPECT_EQ(pass.levelLabel->text(), "4");
    EXPECT_EQ(pass.kestrelPassView->cellArray2.size(), 15u);
    EXPECT_EQ(pass.tasksView->seasonItems.size(), 5u);
    EXPECT_EQ(pass.tasksView->taskItems->size(), 15u);
    EXPECT_FALSE(s.shows(s.store()->activatePremiumView.get()));
    // A bad message must not make the game answer either.
    EXPECT_TRUE(s.received().empty());
}

// The next level's price ("100 KC") ends a space or more before the arrow's disc in every
// window.
TEST(DonatePass, TheNextLevelsArrowKeepsClearOfItsPrice)
{
    PassScene s;
    for (const uiharness::WindowPixels& w : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(w.width) + "x" + std::to_string(w.height));
        s.h.resizeWindow(w);
        s.h.settle();
        int prices = 0;
        for (ui::CollectionViewCell* c : s.pass().kestrelPassView->kestrelPassCollectionView->visibleCells()) {
            auto* column = dynamic_cast<KestrelPassCell*>(c);
            // Only the column of the level reached shows the button; the others have no price to
            // measure.
            if (!column || column->nextLevelButton->isHidden())
                continue;
            ++prices;
            const ui::Label& price = *column->priceLevelButton;
            // Both rectangles are brought into the window's coordinates, and the price is measured
            // by its drawn text, since its label may be wider than the words.
            const ui::Rect ink = price.convertRectTo(price.drawnTextRect(), nullptr);
            const ui::Rect disc = s.h.frameInWindow(column->buyRightView.get());
            // The gap is measured at the size the price is drawn at. A label shrunk for a small
            // window needs a correspondingly smaller space.
            const double space =
                ui::MeasureText(ui::AttributedString(" "), price.font().withSize(price.effectiveFontSize()), 0, 1).width;
            EXPECT_GE(disc.minX() - ink.maxX(), space);
            // Keeps the gap from being won by wrapping the price onto two lines.
            EXPECT_EQ(price.drawnLines(), std::vector<std::string>{"100 KC"});
        }
        // Without the count a strip showing no button at all would pass.
        EXPECT_EQ(prices, 1) << "the column of the level reached offers the next one";
    }
}

// The premium offer's "+20% ВЫГОДА" badge stands across the first benefit's top edge, its
// foot a clear gap above that benefit's line of text in every window.
TEST(DonatePass, ThePremiumBadgesFootKeepsAGapAboveTheFirstBenefit)
{
    PassScene s;
    MainDonateViewController* store = s.store();
    s.tap(s.pass().kestrelPassView->premiumView->activateButton.get());
    s.server(R"({"t":-1,"la":4,"ty":0,"a":1,"p":299,"pp":1499,"s":20,"th":90000})");
    ActivatePremiumLeftView& left = *store->activatePremiumView->activateLeftView;
    // Counts the windows where badge and text really share a stretch of width. If there were none,
    // the loop would have checked nothing, and the last line reports that.
    int over = 0;
    for (const uiharness::WindowPixels& w : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(w.width) + "x" + std::to_string(w.height));
        s.h.resizeWindow(w);
        s.h.settle();
        // The line is measured by its drawn text, not its label, because the label may run on
        // under the badge where there are no words.
        const ui::Label& text = *left.firstView->titleLabel;
        const ui::Rect line = text.convertRectTo(text.drawnTextRect(), nullptr);
        const ui::Rect badge = s.h.frameInWindow(left.stockLabel.get());
        if (badge.minX() >= line.maxX())
            continue;  // the line ends before the badge begins
        ++over;
        EXPECT_GE(line.minY() - badge.maxY(), 1.5) << "points between the badge's foot and the text";
    }
    EXPECT_GT(over, 0) << "no window puts the badge over the benefit's line";
}

// The pass's pop-ups no snapshot takes, held to the fit check in every window.
TEST(DonatePass, WhatNoSnapshotTakesFitsEveryWindow)
{
    // Each entry brings a new scene to the state to be checked. To cover another pop-up, add a
    // name and the steps that open it; the name also labels its fit report.
    const struct {
        const char* name;
        std::function<void(PassScene&)> open;
    } pages[] = {
        {"level_confirm",
         [](PassScene& s) {
             s.tapNextLevel(3);
             ASSERT_TRUE(s.shows(s.store()->confirmViewBuyLevel.get()));
         }},
        {"level_prize",
         [](PassScene& s) {
             s.tapNextLevel(3);
             s.tap(s.store()->confirmViewBuyLevel->confirmButton.get());
             s.server(R"({"t":-1,"la":0,"ty":1,"s":1})");
             ASSERT_NE(s.column(4), nullptr);
             s.tap(s.column(4)->getButtonStandard.get());
             ASSERT_TRUE(s.shows(s.store()->popUpTakeAward.get()));
         }},
        {"rating_longest",
         [](PassScene& s) {
             s.server(LongestRating());
             ASSERT_TRUE(s.shows(s.pass().ratingView.get()));
             ASSERT_EQ(s.pass().ratingView->placeLabel->text(), longest::kCountText + " место");
         }},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        // A new store for each page, so that a pop-up left open by one cannot cover the next.
        PassScene s;
        page.open(s);
        // A fatal assertion inside open() leaves only the lambda. Without this check the fit
        // report would be taken of a page that never opened.
        if (HasFatalFailure())
            return;
        // A nick no row holds at the least size is cut at its end (RatingNicksReadAtOneSizeAndAreNeverBroken).
        EXPECT_EQ(longest::WithoutNickCutAtItsEnd(s.h.fitReport(std::string("donate_pass_") + page.name),
                                                  "     " + longest::kNick),
                  "");
    }
}

// A nickname is never broken inside itself: in every window the rating's rows read their
// nicks on one line at one size, the short beside the longest, and only a nick no row holds
// at the least size is cut at its end.
TEST(DonatePass, RatingNicksReadAtOneSizeAndAreNeverBroken)
{
    PassScene s;
    s.server(LongestRating());
    RatingView& rating = *s.pass().ratingView;
    ASSERT_TRUE(s.shows(&rating));
    for (const uiharness::WindowPixels& w : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(w.width) + "x" + std::to_string(w.height));
        s.h.resizeWindow(w);
        s.h.settle();
        std::vector<const ui::Label*> nicks;
        // The first four rows are enough: the longest nick stands at 0 and 2, short ones at 1 and
        // 3.
        for (int r = 0; r < 4; ++r)
            if (auto* row = dynamic_cast<RatingCell*>(rating.ratingTableView->cellForRow({0, r})))
                nicks.push_back(row->nameLabel.get());
        // A row without a cell is left out above, so the count is checked before the list is
        // indexed.
        ASSERT_EQ(nicks.size(), 4u);
        // The label keeps the whole nick even in a window where its end is not drawn.
        EXPECT_EQ(nicks[0]->text(), "     " + longest::kNick);
        EXPECT_EQ(nicks[1]->text(), "     Oleg_Petrov");
        nickrows::ExpectOneSizeUnbroken(nicks);
    }
}

// The WCAG contrast ratio of the most contrasting colour drawn in the view's frame (its text)
// against the colour drawn most there (its background), read off the window's pixels.
double DrawnContrast(uiharness::UiHarness& h, const ui::View& v)
{
    h.pixelAt(0, 0);  // drawn
    const ui::Rect f = v.convertRectTo(v.bounds(), nullptr);
    const double scale = h.window().scale();
    const int w = h.window().pixelWidth();
    // The frame is in points and the pixels are finer, so it is scaled and rounded outwards to
    // take in edge pixels only partly covered. Clamping to the window keeps the reads below inside
    // the pixel buffer.
    const int x0 = std::max(0, static_cast<int>(std::floor(f.minX() * scale)));
    const int x1 = std::min(w, static_cast<int>(std::ceil(f.maxX() * scale)));
    const int y0 = std::max(0, static_cast<int>(std::floor(f.minY() * scale)));
    const int y1 = std::min(h.window().pixelHeight(), static_cast<int>(std::ceil(f.maxY() * scale)));
    // Relative luminance as WCAG defines it: each channel is brought from sRGB to linear light and
    // weighted, giving 0 for black and 1 for white.
    const auto luminance = [](const uint8_t* p) {
        double l = 0;
        const double weights[] = {0.2126, 0.7152, 0.0722};
        for (int i = 0; i < 3; ++i) {
            const double c = p[i] / 255.0;
            l += weights[i] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return l;
    };
    std::map<uint32_t, int> counts;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Four bytes a pixel, rows following each other without a gap; the fourth byte is not
            // read. The index is computed in size_t, as the cast comes before the multiplication.
            const uint8_t* p = h.window().pixels() + (static_cast<size_t>(y) * w + x) * 4;
            // The three channels are packed into one number, 0xRRGGBB, to serve as the map's key.
            ++counts[(uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]];
        }
    // A view wholly outside the window has no pixels. Returning 0, below the least possible ratio
    // of 1, fails the legibility check and avoids dereferencing the end iterator.
    if (counts.empty())
        return 0;
    // Relies on the background covering more of the frame than any other single colour, which
    // holds for small text on a plain ground.
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    const uint8_t back[] = {static_cast<uint8_t>(most->first >> 16), static_cast<uint8_t>(most->first >> 8),
                            static_cast<uint8_t>(most->first)};
    const double lb = luminance(back);
    // 1 is the ratio of a colour to itself, so a frame of one colour gives 1.
    double best = 1;
    for (const auto& [colour, n] : counts) {
        const uint8_t c[] = {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                             static_cast<uint8_t>(colour)};
        const double l = luminance(c);
        // The lighter luminance goes on top whichever of the two it is; white on black gives 1.05
        // / 0.05 = 21. Taking the greatest ratio passes over the softened edges of the letters,
        // whose colours lie between text and ground.
        best = std::max(best, (std::max(l, lb) + 0.05) / (std::min(l, lb) + 0.05));
    }
    return best;
}

// A locked prize's name reads against the strip, dimmer than an open one's. Its text is
// small (8 to 12 points), so it is held to WCAG's 4.5:1 for text of that size.
TEST(DonatePass, ALockedMarathonPrizesNameReadsDimmedAgainstTheStrip)
{
    PassScene s;
    s.tap(s.pass().maraphonButton.get());
    // "cl" 3 opens items 0 to 2, which leaves 3 to 6 of the seven locked.
    s.server(R"({"t":-1,"la":2,"ty":0,"tm":5400,"mtd":259200,"tc":3,"cl":3,"it":3})");
    MaraphonView& marathon = *s.pass().maraphonView;
    ASSERT_TRUE(s.shows(&marathon));
    auto* open = dynamic_cast<MaraphonCell*>(marathon.maraphonCollectionView->cellForItem({0, 0}));
    ASSERT_NE(open, nullptr);
    // Item 0, an open prize, sets the upper bound, measured in the same window and by the same
    // means as the locked ones.
    const double openContrast = DrawnContrast(s.h, open->nameLabel->titleLabel());
    for (int item = 3; item < 7; ++item) {
        SCOPED_TRACE(item);
        auto* locked = dynamic_cast<MaraphonCell*>(marathon.maraphonCollectionView->cellForItem({0, item}));
        ASSERT_NE(locked, nullptr);
        ASSERT_FALSE(locked->lockViewPremium->isHidden());
        const double contrast = DrawnContrast(s.h, locked->nameLabel->titleLabel());
        // The name is held from both sides: dim enough to look locked, yet not below the legible
        // ratio.
        EXPECT_GE(contrast, 4.5);
        EXPECT_LT(contrast, openContrast) << "the open name reads " << openContrast;
    }
}

// One scene walks through the sections in turn, so each picture depends on the messages and taps
// before it. The checks are not fatal, and one differing picture does not keep the others from
// being taken.
TEST(DonatePass, Snapshots)
{
    PassScene s;
    // The bars are animated; a picture taken earlier would catch them half filled.
    s.h.advance(1.0);  // the points bar fills
    s.h.settle();
    auto r = s.h.snapshot("donate_pass_levels");
    EXPECT_TRUE(r.ok) << r.message;
    s.server(kTasks);
    s.h.advance(1.0);  // the progress bars fill
    s.h.settle();
    r = s.h.snapshot("donate_pass_tasks");
    EXPECT_TRUE(r.ok) << r.message;
    // Item 2 is the second season task, still in progress, so its pop-up opens; a finished task
    // would open nothing.
    s.tap(s.pass().tasksView->taskSeasonCollectionView->cellForItem({0, 2}));
    r = s.h.snapshot("donate_pass_task");
    EXPECT_TRUE(r.ok) << r.message;
    // Closed before the next section is served, or the pop-up would stand over the marathon's
    // picture.
    s.tap(s.store()->popUpTaskView->closeButton.get());
    s.server(R"({"t":-1,"la":2,"ty":0,"tm":5400,"mtd":259200,"tc":3,"cl":3,"it":3})");
    r = s.h.snapshot("donate_pass_marathon");
    EXPECT_TRUE(r.ok) << r.message;
    s.server(R"({"t":-1,"la":3,"ty":0,"p":14,"ns":["Kirill_Volkov","Anna_Smirnova","Oleg_Petrov","Ivan_Petrov",)"
             R"("Maria_Ivanova"],"es":[15400,14900,13250,12000,11875]})");
    r = s.h.snapshot("donate_pass_rating");
    EXPECT_TRUE(r.ok) << r.message;
    s.tap(s.pass().kestrelPassView->premiumView->activateButton.get());
    s.server(R"({"t":-1,"la":4,"ty":0,"a":1,"p":299,"pp":1499,"s":20,"th":90000})");
    r = s.h.snapshot("donate_pass_premium");
    EXPECT_TRUE(r.ok) << r.message;
}

}  // namespace
