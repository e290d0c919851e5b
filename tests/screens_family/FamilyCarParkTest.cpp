// The family car park: opened by the main screen on the server's car park message, its
// vehicles, the actions offered for the chosen one, what it sends on screen 45 and how the
// server's confirmations change what it shows.
#include <gtest/gtest.h>

#include "FamilyTestSupport.h"
#include "app/screens/family/AutoParkFamilyViewController.h"
#include "app/screens/family/FamilyCells.h"

using Strings = std::vector<std::string>;

namespace {

// "n" and "id" are parallel lists: row 1 is the BMW with id 418. The tests choose by row and
// expect the matching id in the message.
const char* const kCars = R"({"t":2,"n":["Lada Priora","BMW M5 F90","Mercedes G63"],"id":[412,418,425],"g":"x"})";

// Offered while the state's "d" is 0. The tests tap by row number, so the order here counts: the
// garage is row 3 and the access row is row 5.
const Strings kLoadRows = {"Отметить на GPS",       "Загрузить транспорт на месте парковки",
                           "Загрузить транспорт на месте выгрузки", "Загрузить транспорт в гараж",
                           "Вернуть из семьи",      "Выдать доступ", "Сбросить парковку"};
// Offered while "d" is 1. One unload row replaces the three loading rows, which moves the access
// row from 5 to 3 and the return to the family from 4 to 2.
const Strings kUnloadRows = {"Отметить на GPS", "Выгрузить транспорт", "Вернуть из семьи", "Выдать доступ",
                             "Сбросить парковку"};

// The car tile tapped, the server's list in answer: the car park over the main screen.
struct CarPark {
    explicit CarPark(uiharness::WindowPixels pixels) : f(pixels) { open(); }
    CarPark() { open(); }
    void open()
    {
        auto* main = f.openFamily();
        EXPECT_NE(main, nullptr);
        if (!main)
            return;
        EXPECT_TRUE(f.press(main->carImage.get()));
        EXPECT_TRUE(f.press(main->carImage.get()));
        EXPECT_EQ(f.sent(), Strings{R"({"t":2})"}) << "once until the server answers";
        f.reply(kCars);
        // Null when the reply opened nothing or a screen of another type. The tests assert g.park
        // before they go on.
        park = dynamic_cast<AutoParkFamilyViewController*>(main->autoPark.get());
        EXPECT_NE(park, nullptr);
        // The request that opened the car park is dropped here, so sent() starts empty in each
        // test.
        f.h.clearPosts();
    }
    // Reads the names from the cells, not from the model, so it checks what is really shown. A row
    // without a cell of this type is skipped, which makes the result shorter than the row count.
    Strings cars()
    {
        Strings out;
        for (int r = 0; r < park->mainCollectionView->numberOfItems(0); ++r)
            if (auto* c = dynamic_cast<family::CustomMenuCollectionViewCell*>(park->mainCollectionView->cellForItem({0, r})))
                out.push_back(c->labelNAme->text());
        return out;
    }
    // Null when the row has no cell of this type at the moment, so callers check the result or
    // bring the row into view first.
    family::AutoParkCollectionViewCell* action(int r)
    {
        return dynamic_cast<family::AutoParkCollectionViewCell*>(park->rightCollectionView->cellForItem({0, r}));
    }
    // Looks the row up by its title because its index depends on the vehicle's state. Null means
    // that no row with a cell currently carries that title.
    family::AutoParkCollectionViewCell* access()
    {
        for (int r = 0; r < park->rightCollectionView->numberOfItems(0); ++r)
            if (auto* c = action(r); c && c->textLabel->text() == "Выдать доступ")
                return c;
        return nullptr;
    }
    // Scrolls to each row and settles before reading, so that a row outside the visible part has a
    // cell too. A row without a cell reads as "", which keeps the result as long as the row count.
    // The list is put back to the top, where the tests then read and tap rows.
    Strings actions()
    {
        Strings out;
        for (int r = 0; r < park->rightCollectionView->numberOfItems(0); ++r) {
            park->rightCollectionView->scrollToItem({0, r}, ui::ScrollPosition::Middle, false);
            f.h.settle();
            out.push_back(action(r) ? action(r)->textLabel->text() : "");
        }
        park->rightCollectionView->scrollToItem({0, 0}, ui::ScrollPosition::Top, false);
        f.h.settle();
        return out;
    }
    // A vehicle chosen and the server's answer with its state and rank.
    void choose(int row, const std::string& state)
    {
        // The tap itself posts a state request. Tests that compare the posts of a later action
        // therefore clear them after calling this.
        EXPECT_TRUE(f.tapRow(*park->mainCollectionView, row));
        f.reply(state);
    }
    FamilyScreensHarness f;
    AutoParkFamilyViewController* park = nullptr;
};

}  // namespace

TEST(FamilyCarPark, OpensOnTheServersListAndChoosingAVehicleAsksForItsState)
{
    CarPark g;
    ASSERT_NE(g.park, nullptr);
    EXPECT_EQ(g.cars(), (Strings{"Lada Priora", "BMW M5 F90", "Mercedes G63"}));
    EXPECT_TRUE(g.park->rightCollectionView->isHidden());
    EXPECT_EQ(g.park->header.familyName->text(), "Северные Волки");
    ASSERT_TRUE(g.f.tapRow(*g.park->mainCollectionView, 1));
    EXPECT_EQ(g.f.sent(), Strings{R"({"t":2,"s":1,"id":418})"});
    // The actions appear with the tap, before any answer has come; only their titles wait for the
    // server.
    EXPECT_FALSE(g.park->rightCollectionView->isHidden());
    EXPECT_EQ(g.park->mainCollectionView->cellForItem({0, 1})->backgroundColor(), ui::Color::rgb(77, 88, 119));
    EXPECT_EQ(g.park->mainCollectionView->cellForItem({0, 0})->backgroundColor(), ui::Color::white(1, 0.12));
    // Until the server sends the rank every action row is empty.
    g.f.reply(R"({"t":2,"d":1,"cb":1})");
    // "d" 1 already fixes the number of rows at five, the length of kUnloadRows, though the titles
    // are still missing without "r".
    EXPECT_EQ(g.actions(), Strings(5, ""));
    g.f.reply(R"({"t":2,"d":0,"cb":1,"r":3})");
    EXPECT_EQ(g.actions(), kLoadRows);
    ASSERT_NE(g.access(), nullptr);
    EXPECT_EQ(g.access()->rangStatusLabel->text(), "3");
    EXPECT_FALSE(g.access()->plusButton->isHidden());
    EXPECT_TRUE(g.action(0)->plusButton->isHidden()) << "only the access row shows the rank";
    EXPECT_TRUE(g.action(0)->rangStatusLabel->isHidden());
    // Without "cb" a state changes nothing.
    g.f.reply(R"({"t":2,"d":1,"r":7})");
    // "d" 1 without "cb" is also the form of a confirmation. No action row was tapped here, so
    // there is nothing to confirm, and rank 3 and state 0 stay.
    EXPECT_EQ(g.park->currentRang, 3);
    EXPECT_EQ(g.park->statusForCar, 0);
}

// Each action row sends its id for the chosen vehicle; the access row itself sends id 2
// without the vehicle; plus and minus send the access rank's direction.
TEST(FamilyCarPark, EachActionSendsItsRequest)
{
    // The ids do not follow the row numbers: rows 2 and 3 send 6 and 5, and row 1 sends 1 or 4
    // depending on "d". Rows 4 and 5 both send id 2 and differ only in "m", so the presence of the
    // vehicle is part of what is checked.
    struct Case {
        const char* state;
        int row;
        const char* sent;
    } cases[] = {
        {R"({"t":2,"d":0,"cb":1,"r":3})", 0, R"({"t":2,"s":2,"m":425,"id":0})"},
        {R"({"t":2,"d":0,"cb":1,"r":3})", 1, R"({"t":2,"s":2,"m":425,"id":1})"},
        {R"({"t":2,"d":0,"cb":1,"r":3})", 2, R"({"t":2,"s":2,"m":425,"id":6})"},
        {R"({"t":2,"d":0,"cb":1,"r":3})", 3, R"({"t":2,"s":2,"m":425,"id":5})"},
        {R"({"t":2,"d":0,"cb":1,"r":3})", 4, R"({"t":2,"s":2,"m":425,"id":2})"},
        {R"({"t":2,"d":0,"cb":1,"r":3})", 5, R"({"t":2,"s":2,"id":2})"},
        {R"({"t":2,"d":0,"cb":1,"r":3})", 6, R"({"t":2,"s":2,"m":425,"id":7})"},
        {R"({"t":2,"d":1,"cb":1,"r":3})", 1, R"({"t":2,"s":2,"m":425,"id":4})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        // A fresh car park for each case, so that no earlier request is still waiting for its
        // answer and holding back the next.
        CarPark g;
        ASSERT_NE(g.park, nullptr);
        // Row 2 is the vehicle with id 425, the "m" in the expected messages.
        g.choose(2, c.state);
        g.f.h.clearPosts();
        ASSERT_TRUE(g.f.tapRow(*g.park->rightCollectionView, c.row));
        EXPECT_EQ(g.f.sent(), Strings{c.sent});
    }
    CarPark g;
    ASSERT_NE(g.park, nullptr);
    g.choose(0, R"({"t":2,"d":1,"cb":1,"r":3})");
    g.f.h.clearPosts();
    ASSERT_NE(g.access(), nullptr);
    ASSERT_TRUE(g.f.h.tap(g.access()->plusButton.get()));
    ASSERT_TRUE(g.f.h.tap(g.access()->plusButton.get()));
    EXPECT_EQ(g.f.sent(), Strings{R"({"t":2,"s":2,"m":412,"id":3,"r":1})"}) << "once until the server answers";
    // The answer ends the wait, so the minus tap below goes out. The posts are not cleared in
    // between, hence the look at the last one only.
    g.f.reply(R"({"t":2,"d":1})");
    ASSERT_TRUE(g.f.h.tap(g.access()->minusButton.get()));
    EXPECT_EQ(g.f.sent().back(), R"({"t":2,"s":2,"m":412,"id":3,"r":0})");
}

// The server's "d" 1 confirms the last action; the screen then shows its effect.
TEST(FamilyCarPark, AConfirmationAppliesTheAction)
{
    struct Case {
        const char* name;
        // Worked through: plus takes 3 to 4 and minus takes 3 to 2, but minus leaves 1 at 1 and
        // plus leaves 0 at 0. Tapping the row itself never changes the rank.
        int64_t rank;
        int press;  // 1 plus, 0 minus, -1 the access row itself
        int64_t shown;
    } ranks[] = {{"plus from 3", 3, 1, 4}, {"minus from 1", 1, 0, 1}, {"plus from 0", 0, 1, 0},
                 {"minus from 3", 3, 0, 2}, {"the row itself", 3, -1, 3}};
    for (const auto& c : ranks) {
        SCOPED_TRACE(c.name);
        CarPark g;
        ASSERT_NE(g.park, nullptr);
        // "d" is 1 here, so the rows are kUnloadRows and the access row is the row 3 tapped below;
        // with "d" 0 that row would be the garage.
        g.choose(0, R"({"t":2,"d":1,"cb":1,"r":)" + std::to_string(c.rank) + "}");
        ASSERT_NE(g.access(), nullptr);
        if (c.press < 0)
            ASSERT_TRUE(g.f.tapRow(*g.park->rightCollectionView, 3));
        else
            ASSERT_TRUE(g.f.h.tap(c.press ? g.access()->plusButton.get() : g.access()->minusButton.get()));
        // The "d" 0 answer neither applies the action nor forgets it: the "d" 1 that follows still
        // takes effect.
        g.f.reply(R"({"t":2,"d":0})");
        EXPECT_EQ(g.park->currentRang, c.rank) << "only \"d\" 1 confirms";
        g.f.reply(R"({"t":2,"d":1})");
        EXPECT_EQ(g.park->currentRang, c.shown);
        EXPECT_EQ(g.access()->rangStatusLabel->text(), std::to_string(c.shown));
    }
    // Loading into the garage, then unloading, switch the rows.
    CarPark g;
    // From here the steps build on one another in a single car park, and each row number refers to
    // the list left by the step before.
    ASSERT_NE(g.park, nullptr);
    g.choose(1, R"({"t":2,"d":0,"cb":1,"r":3})");
    ASSERT_TRUE(g.f.tapRow(*g.park->rightCollectionView, 3));
    g.f.reply(R"({"t":2,"d":1})");
    EXPECT_EQ(g.actions(), kUnloadRows);
    ASSERT_TRUE(g.f.tapRow(*g.park->rightCollectionView, 1));
    g.f.reply(R"({"t":2,"d":1})");
    EXPECT_EQ(g.actions(), kLoadRows);
    // The GPS mark changes nothing.
    ASSERT_TRUE(g.f.tapRow(*g.park->rightCollectionView, 0));
    g.f.reply(R"({"t":2,"d":1})");
    EXPECT_EQ(g.actions(), kLoadRows);
    // Returned from the family: the vehicle leaves the list and the actions hide.
    ASSERT_TRUE(g.f.tapRow(*g.park->rightCollectionView, 4));
    g.f.reply(R"({"t":2,"d":1})");
    // Removing row 1 moves the Mercedes up into it. The selection must go as well, or that vehicle
    // would look chosen, so both remaining rows are checked for the plain colour.
    EXPECT_EQ(g.cars(), (Strings{"Lada Priora", "Mercedes G63"}));
    EXPECT_TRUE(g.park->rightCollectionView->isHidden());
    EXPECT_FALSE(g.park->selectorRightCollection);
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(g.park->mainCollectionView->cellForItem({0, r})->backgroundColor(), ui::Color::white(1, 0.12));
}

TEST(FamilyCarPark, BrokenMessagesChangeNothing)
{
    CarPark g;
    ASSERT_NE(g.park, nullptr);
    // In turn: ids missing, an id given as text, names that are not a list, "d" given as text, and
    // a message that is not an object.
    for (const char* broken : {R"({"t":2,"n":["A"]})", R"({"t":2,"n":["A"],"id":["1"],"g":""})",
                               R"({"t":2,"n":"A","id":[1],"g":""})", R"({"t":2,"d":"0","cb":1,"r":3})", "[1,2]"}) {
        SCOPED_TRACE(broken);
        g.f.reply(broken);
        EXPECT_EQ(g.cars(), (Strings{"Lada Priora", "BMW M5 F90", "Mercedes G63"}));
        EXPECT_FALSE(g.park->statusForCar);
    }
    // A name without an id cannot be chosen.
    g.f.reply(R"({"t":2,"n":["A","B"],"id":[7],"g":""})");
    // The uneven list is accepted and replaces the one on show. Row 1 has no id to send, so its
    // tap posts nothing, while row 0 still sends 7.
    ASSERT_TRUE(g.f.tapRow(*g.park->mainCollectionView, 1));
    EXPECT_TRUE(g.f.sent().empty());
    ASSERT_TRUE(g.f.tapRow(*g.park->mainCollectionView, 0));
    EXPECT_EQ(g.f.sent(), Strings{R"({"t":2,"s":1,"id":7})"});
}

TEST(FamilyCarPark, TheBackButtonLeavesForTheMainScreen)
{
    CarPark g;
    ASSERT_NE(g.park, nullptr);
    // Held weakly so that the test does not keep the screen alive itself. g.park must not be used
    // after the button is pressed, as the screen may be gone.
    std::weak_ptr<ui::ViewController> parkRef = g.f.family()->autoPark;
    ASSERT_TRUE(g.f.press(g.park->header.backButton.get()));
    const auto kept = parkRef.lock();
    // Two outcomes pass: the screen has been released, or it still exists but its view is no
    // longer on show.
    EXPECT_FALSE(kept && kept->isViewLoaded() && kept->view().superview());
    EXPECT_EQ(g.f.family()->autoPark, nullptr);
    EXPECT_TRUE(g.f.h.isVisible(g.f.family()->carImage.get()));
    // The next car park message opens a new one.
    g.f.reply(kCars);
    ASSERT_NE(g.f.family()->autoPark, nullptr);
    EXPECT_TRUE(g.f.h.isVisible(&g.f.family()->autoPark->view()));
}

TEST(FamilyCarPark, LooksRightAt1280x720)
{
    CarPark g(uiharness::WindowPixels{1280, 720});
    ASSERT_NE(g.park, nullptr);
    // Chosen before the picture so that it shows a highlighted vehicle and the longer list of
    // actions with the rank.
    g.choose(1, R"({"t":2,"d":0,"cb":1,"r":3})");
    g.f.h.advance(0.5);
    auto r = g.f.h.snapshot("family_car_park_1280x720");
    EXPECT_TRUE(r.ok) << r.message;
}
