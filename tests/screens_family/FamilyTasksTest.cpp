// The family tasks: the catalogue's tasks (served to the real web client) as a list with the
// chosen task's details, the start request it sends and the way back to the main screen.
#include <gtest/gtest.h>

#include "FamilyTestSupport.h"
#include "ServedFamilyCatalogue.h"
#include "app/screens/family/FamilyCatalogueCells.h"
#include "app/screens/family/FamilyTaskViewController.h"

using Strings = std::vector<std::string>;

namespace {

// served is declared before f, so the catalogue is in place before the harness is built and
// outlives it on the way down. If the main screen does not open or the cast fails, tasks stays
// null, which is why each test asserts it before anything else.
struct FamilyTasksScreen {
    explicit FamilyTasksScreen(uiharness::WindowPixels pixels) : f(pixels) { open(); }
    explicit FamilyTasksScreen(const std::string& catalogue = familyfixture::kFamilyCatalogue) : served(catalogue) { open(); }
    void open()
    {
        main = f.openFamily();
        EXPECT_NE(main, nullptr);
        if (!main)
            return;
        // press() taps and then advances 0.15 seconds, so the tile's action has had its time
        // before tasksScreen is read on the next line.
        EXPECT_TRUE(f.press(main->infoImage.get()));
        tasks = dynamic_cast<FamilyTaskViewController*>(main->tasksScreen.get());
        EXPECT_NE(tasks, nullptr);
        // Drops what the opening itself sent, so sent() in a test holds only what that test
        // caused.
        f.h.clearPosts();
    }
    // Needs a row that has a cell and a background colour: the cell is dereferenced directly, and
    // value() throws on an empty optional.
    ui::Color rowColour(int row) { return tasks->collectionView->cellForItem({0, row})->backgroundColor().value(); }
    ServedFamilyCatalogue served;
    FamilyScreensHarness f;
    MainScreenFamilyViewController* main = nullptr;
    FamilyTaskViewController* tasks = nullptr;
};

// Gathers the details panel in a fixed order (title, description, roubles, tokens, score), so one
// comparison covers all five labels and a failure prints them together.
Strings Details(const FamilyTaskViewController& t)
{
    return {t.titleLabel->text(), t.descriptionLabel->text(), t.rubleLabel->text(), t.tokenLabel->text(),
            t.scoreLabel->text()};
}

// Row backgrounds without and with the mark. EXPECT_EQ compares them whole, so the 0.12 alpha
// counts as well as the channels.
const ui::Color kUnmarked = ui::Color::white(1, 0.12);
const ui::Color kMarked = ui::Color::rgb(77, 88, 119);

}  // namespace

TEST(FamilyTasks, TheTasksTileListsTheTasksAndShowsTheFirstOnesDetails)
{
    FamilyTasksScreen g;
    ASSERT_NE(g.tasks, nullptr);
    EXPECT_EQ(g.tasks->collectionView->numberOfItems(0), 4);
    // Paths are {section, row} counted from 0, so row 2 is the third task. The cast gives null if
    // the list made another class of cell.
    auto* third = dynamic_cast<family::CellForFamilyTask*>(g.tasks->collectionView->cellForItem({0, 2}));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->labelCell->text(), "Ограбление инкассатора");
    EXPECT_EQ(Details(*g.tasks), (Strings{"Задание «Захват территории»",
                                          "Захватите точку в районе порта и удержите её десять минут.", "150000 ₽",
                                          "20 жет.", "50 очк."}));
    // The panel already shows the first task here, yet row 0 has no mark: what is on show and what
    // is marked are separate until a row is tapped.
    for (int row = 0; row < 4; ++row)
        EXPECT_NE(g.rowColour(row), kMarked) << "no row is marked at opening";
    EXPECT_TRUE(g.f.h.isVisible(g.main->storeImage.get())) << "laid over the main screen, which stays beneath";
    EXPECT_EQ(g.tasks->header.familyName->text(), "Северные Волки");
    EXPECT_TRUE(g.f.sent().empty());
}

TEST(FamilyTasks, ChoosingARowMarksItAndShowsItsDetails)
{
    FamilyTasksScreen g;
    ASSERT_NE(g.tasks, nullptr);
    ASSERT_TRUE(g.f.tapRow(*g.tasks->collectionView, 2));
    EXPECT_EQ(g.tasks->activeCell, 2);
    EXPECT_EQ(g.tasks->titleLabel->text(), "Задание «Ограбление инкассатора»");
    EXPECT_EQ(g.rowColour(2), kMarked);
    // The mark has to move, so both rows are checked: row 2 returns to the plain colour and row 3
    // takes the mark.
    ASSERT_TRUE(g.f.tapRow(*g.tasks->collectionView, 3));
    EXPECT_EQ(g.rowColour(2), kUnmarked);
    EXPECT_EQ(g.rowColour(3), kMarked);
    // A task without a money reward still prints "0 ₽"; the label is not left blank.
    EXPECT_EQ(Details(*g.tasks), (Strings{"Задание «Ночной заезд»", "Пройдите гоночный маршрут по городу всей семьёй.",
                                          "0 ₽", "5 жет.", "10 очк."}));
    ASSERT_TRUE(g.f.tapRow(*g.tasks->collectionView, 3));
    EXPECT_EQ(g.rowColour(3), kMarked) << "the active row again keeps its mark";
    EXPECT_TRUE(g.f.sent().empty()) << "choosing asks nothing";
}

// The start asks for the task on show; the same request is not sent again until the
// server answers or the wait runs out.
TEST(FamilyTasks, TheStartButtonAsksForTheTaskOnShowOncePerAnswer)
{
    FamilyTasksScreen g;
    ASSERT_NE(g.tasks, nullptr);
    // No row has been tapped, so the request carries the first task's id, 11. The second tap is
    // taken by the button but adds no message.
    ASSERT_TRUE(g.f.h.tap(g.tasks->startButton.get()));
    ASSERT_TRUE(g.f.h.tap(g.tasks->startButton.get()));
    EXPECT_EQ(g.f.sent(), Strings{R"({"t":1,"id":11})"});
    // Row 1 is the task with id 12. That makes a different request, so it goes out at once
    // although id 11 is still unanswered.
    ASSERT_TRUE(g.f.tapRow(*g.tasks->collectionView, 1));
    ASSERT_TRUE(g.f.h.tap(g.tasks->startButton.get()));
    EXPECT_EQ(g.f.sent().back(), R"({"t":1,"id":12})");
    // Half a second past the wait, with no answer given, the request for id 12 may be repeated and
    // becomes the third message.
    g.f.h.advance(RequestGate::kAnswerWaitSeconds + 0.5);
    ASSERT_TRUE(g.f.h.tap(g.tasks->startButton.get()));
    EXPECT_EQ(g.f.sent(), (Strings{R"({"t":1,"id":11})", R"({"t":1,"id":12})", R"({"t":1,"id":12})"}));
    EXPECT_TRUE(g.tasks->startButton->isEnabled());
}

TEST(FamilyTasks, WithoutTasksTheListIsEmptyAndTheStartSendsNothing)
{
    for (const std::string& catalogue :
         {std::string(R"({"Tasks":[],"Shop":[],"Upgrade":[],"RewardTop":[],"Colors":[]})"), std::string()}) {
        SCOPED_TRACE(catalogue);
        FamilyTasksScreen g(catalogue);
        ASSERT_NE(g.tasks, nullptr);
        EXPECT_EQ(g.tasks->collectionView->numberOfItems(0), 0);
        EXPECT_EQ(g.tasks->titleLabel->text(), "Задание") << "the layout's text stays";
        // The tap itself must succeed: the button still accepts it, and it is the missing task
        // that keeps the request from going out.
        ASSERT_TRUE(g.f.h.tap(g.tasks->startButton.get()));
        EXPECT_TRUE(g.f.sent().empty());
    }
}

TEST(FamilyTasks, HeaderButtonsAndTheWayBack)
{
    FamilyTasksScreen g;
    ASSERT_NE(g.tasks, nullptr);
    auto* trophy = dynamic_cast<ui::ImageView*>(g.tasks->header.trophyButton->viewWithName("buttonPicture"));
    ASSERT_TRUE(trophy && trophy->image());
    EXPECT_EQ(trophy->image()->name(), "awards_btn");
    // Pressed in this order, the buttons send types 5, 6 and 7, each message holding nothing but
    // its type.
    for (auto* b : {g.tasks->header.controlButton.get(), g.tasks->header.notificationButton.get(),
                    g.tasks->header.trophyButton.get()})
        ASSERT_TRUE(g.f.press(b));
    EXPECT_EQ(g.f.sent(), (Strings{R"({"t":5})", R"({"t":6})", R"({"t":7})"}));
    ASSERT_TRUE(g.f.press(g.tasks->header.backButton.get()));
    // The controller is still read after its view has left the tree, so closing must not destroy
    // it at once.
    EXPECT_EQ(g.tasks->view().superview(), nullptr);
    EXPECT_TRUE(g.f.h.isVisible(g.main->infoImage.get()));
    EXPECT_EQ(g.f.sent().size(), 3u) << "back sends nothing";
}

TEST(FamilyTasks, SnapshotAt1280x720)
{
    FamilyTasksScreen g(uiharness::WindowPixels{1280, 720});
    ASSERT_NE(g.tasks, nullptr);
    // Choosing row 1 puts a marked row and details other than the opening ones into the picture.
    ASSERT_TRUE(g.f.tapRow(*g.tasks->collectionView, 1));
    g.f.h.advance(0.5);
    auto r = g.f.h.snapshot("family_tasks_1280x720");
    EXPECT_TRUE(r.ok) << r.message;
}
