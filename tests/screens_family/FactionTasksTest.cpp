// The faction's tasks: opened by the server's page 3 over the faction main screen, with
// the tasks catalogue served to the real web client; the tasks open to the player's rank,
// the chosen task's details and its start. Checked by its views and what it sent.
#include <gtest/gtest.h>

#include "FamilyTestSupport.h"
#include "app/screens/faction/FactionCells.h"
#include "app/screens/faction/FractionTaskViewController.h"

using Strings = std::vector<std::string>;
using GUIID = GUIManager::GUIID;

namespace {

// Opens the tasks list over the faction main screen and gives the tests its controller, its rows
// and the messages posted since. The constructors run open(), which answers with page 3, looks for
// the tasks controller among the main screen's children and then clears the posts, so sent()
// starts empty. The catalogues are declared before the harness, so they are in place when it is
// built and outlive it. When opening fails, tasks stays null, which is why the tests assert it
// before touching anything else. From there the tests tap rows, press buttons and compare views
// and posted JSON.
struct TasksScreen {
    explicit TasksScreen(const std::string& tasks = familyfixture::kFactionTasks)
        : catalogues(familyfixture::kFactionStore, familyfixture::kInventory, familyfixture::kFactionDocuments, tasks)
    {
        open();
    }
    explicit TasksScreen(uiharness::WindowPixels pixels) : f(pixels) { open(); }
    void open()
    {
        s = f.openFaction();
        if (!s)
            return;
        f.factionReply(R"({"page":3})");
        for (auto& child : s->children())
            if (auto* t = dynamic_cast<FractionTaskViewController*>(child.get()))
                tasks = t;
        f.h.clearPosts();
    }
    faction::CellForFractionTask* row(int r)
    {
        // Pending layout has to run first, or the list may have no cell yet for the row. A row
        // without a cell of this type comes back as null.
        f.h.settle();
        return dynamic_cast<faction::CellForFractionTask*>(tasks->collectionView->cellForItem({0, r}));
    }
    Strings sent() const { return f.sent(GUIID::DIALOG_FRACTIONS); }

    ServedFactionCatalogues catalogues;
    FamilyScreensHarness f;
    MainScreenViewController* s = nullptr;
    FractionTaskViewController* tasks = nullptr;
};


const ui::Color kReward = ui::Color::rgb(134, 255, 139, 0.27), kPenalty = ui::Color::rgb(255, 137, 137, 0.27);

}  // namespace

TEST(FactionTasks, ListTheTasksOpenToThePlayersRankWithTheirRewards)
{
    TasksScreen g;
    ASSERT_NE(g.tasks, nullptr);
    EXPECT_EQ(g.tasks->header.fractionName->text(), "МВД");
    ASSERT_EQ(g.tasks->collectionView->numberOfItems(0), 3) << "rank 4: not 5-10, not a single bound";
    struct Row {
        const char* title;
        const char* points;
        const char* picture;
        const char* tokens;  // "" when hidden
        ui::Color idle;
    } rows[] = {{"Патруль района", "15 Очк.", "scoreIcon", "5 Жет.", kReward},
                {"Пост ДПС", "20 Очк.", "scoreIcon", "", kReward},
                {"Прогул смены", "-5 Очк.", "tokenRed", "", kPenalty}};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        auto* cell = g.row(r);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->name->text(), rows[r].title);
        ASSERT_TRUE(cell->tickets->image());
        EXPECT_EQ(cell->tickets->image()->name(), rows[r].picture);
        // Rows 1 and 2 are read before their own tap, while still idle. Row 0 is left out here,
        // and its colour is checked after the loop as the chosen row.
        if (r != 0) {
            EXPECT_TRUE(SameColour(cell->backgroundColor(), rows[r].idle));
        }
        ASSERT_TRUE(g.f.tapRow(*g.tasks->collectionView, r));
        EXPECT_EQ(g.tasks->pointFromTask->text(), rows[r].points);
        ASSERT_TRUE(g.tasks->pointImage->image());
        EXPECT_EQ(g.tasks->pointImage->image()->name(), rows[r].picture);
        // The first character decides: for "" it is the terminator, so the label must be hidden,
        // while "5 Жет." expects it shown. The text itself is compared just for a shown label,
        // below.
        EXPECT_EQ(g.tasks->tokenFromTask->isHidden(), !*rows[r].tokens);
        EXPECT_EQ(g.tasks->tokenImage->isHidden(), !*rows[r].tokens);
        if (*rows[r].tokens) {
            EXPECT_EQ(g.tasks->tokenFromTask->text(), rows[r].tokens);
        }
    }
    // The loop ended on row 2, so this tap moves the choice from row 2 to row 0. That lets the two
    // colour checks below see both the row gaining the choice and the row losing it.
    ASSERT_TRUE(g.f.tapRow(*g.tasks->collectionView, 0));
    ASSERT_TRUE(g.tasks->titleOfTask->attributedText());
    EXPECT_EQ(g.tasks->titleOfTask->attributedText()->string(), "ЗАДАНИЕ  «ПАТРУЛЬ РАЙОНА»");
    EXPECT_EQ(g.tasks->moneyFromTask->text(), "12000 Р");
    EXPECT_EQ(g.tasks->targetOfTask->text(), "Патрулируйте центральный район 10 минут.");
    EXPECT_TRUE(SameColour(g.row(0)->backgroundColor(), faction::kRowChosen));
    EXPECT_TRUE(SameColour(g.row(2)->backgroundColor(), kPenalty)) << "the earlier row back to its idle colour";
}

TEST(FactionTasks, StartsTheChosenTaskOnce)
{
    TasksScreen g;
    ASSERT_NE(g.tasks, nullptr);
    ASSERT_TRUE(g.f.tapRow(*g.tasks->collectionView, 1));
    ASSERT_TRUE(g.f.press(g.tasks->startButton.get()));
    // No reply comes between the two presses, so the second must be accepted as a press and still
    // post nothing. The id sent, 302, belongs to the task and is not the row index 1.
    ASSERT_TRUE(g.f.press(g.tasks->startButton.get()));
    EXPECT_EQ(g.sent(), Strings{R"({"page":3,"button":10,"task_id":302})"}) << "once until the server answers";
}

TEST(FactionTasks, HeaderButtonsAndBack)
{
    TasksScreen g;
    ASSERT_NE(g.tasks, nullptr);
    // The order matters: the five buttons are pressed in the order of the numbers 1 to 5 expected
    // below.
    for (auto* b : {g.tasks->header.exitButton.get(), g.tasks->header.addMoneyButton.get(),
                    g.tasks->header.exchangeButton.get(), g.tasks->header.controlButton.get(),
                    g.tasks->header.documentButton.get()})
        ASSERT_TRUE(g.f.press(b));
    EXPECT_EQ(g.sent(), (Strings{R"({"page":3,"button":1})", R"({"page":3,"button":2})", R"({"page":3,"button":3})",
                                 R"({"page":3,"button":4})", R"({"page":3,"button":5})"}));
    // Those five leave the tasks on screen, so the removal checked below is the work of the back
    // button.
    EXPECT_NE(g.tasks->view().superview(), nullptr);
    ASSERT_TRUE(g.f.press(g.tasks->header.backButton.get()));
    // The posts were not cleared, so the five earlier messages are still there and just the last
    // one is compared.
    EXPECT_EQ(g.sent().back(), R"({"page":3,"button":11})");
    EXPECT_EQ(g.tasks->view().superview(), nullptr);
}

TEST(FactionTasks, WithoutTheCatalogueTheListIsEmptyAndStartSendsNothing)
{
    TasksScreen g("");
    ASSERT_NE(g.tasks, nullptr);
    EXPECT_EQ(g.tasks->collectionView->numberOfItems(0), 0);
    // With no rows there is no chosen task, so the press itself succeeds but has no task id to
    // send.
    ASSERT_TRUE(g.f.press(g.tasks->startButton.get()));
    EXPECT_TRUE(g.sent().empty());
}

TEST(FactionTasks, SnapshotAt1280x720)
{
    TasksScreen g(uiharness::WindowPixels{1280, 720});
    ASSERT_NE(g.tasks, nullptr);
    // Half a second passes before the picture is taken, so it does not catch the screen at the
    // very moment of opening.
    g.f.h.advance(0.5);
    auto r = g.f.h.snapshot("faction_tasks_1280x720");
    EXPECT_TRUE(r.ok) << r.message;
}
