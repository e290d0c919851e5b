// The styling menu and its choice screen, opened by the router with a served catalogue:
// the lists and prices it builds, what it asks of the game, the results that change the
// shared entries and the open detail screen, the tabs and tiles with the previews they
// ask of the car, a purchase answered by the server, leaving, bad input, and the looks
// at 1280x720.
#include <gtest/gtest.h>

#include "app/screens/tuning/ChangeColorViewController.h"
#include "app/screens/tuning/PopUpViewController.h"
#include "app/screens/tuning/ReviewViewController.h"
#include "app/screens/tuning/StylingViewController.h"
#include "app/screens/tuning/TuningChoiceViewControllerForStyling.h"
#include "app/screens/tuning/TuningViewController.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/UserDefaults.h"
#include "tests/screens_tuning/TuningScreenFixture.h"

using namespace tuning;
using tuningtest::FirstScreenWorld;
using tuningtest::Strings;

namespace {

// The list under k is read in pairs of id and status: 601 has 2, 901 has 1 and 1501 has 2. The
// closing 801 has no partner, so it must be ignored and its entry keep status 0. The tests below
// count on these statuses and on the 250000 under m.
constexpr const char* kOpening =
    R"({"o":1,"w":0,"j":1000000,"m":250000,"n":"Sultan RS","s":0,"k":[601,2,901,1,1501,2,801]})";

struct StylingWorld : FirstScreenWorld {
    StylingWorld() = default;
    explicit StylingWorld(uiharness::WindowPixels p) : FirstScreenWorld(p) {}
    // Hides the base class's open and drops the messages sent while opening. A test that wants to
    // see those must call FirstScreenWorld::open itself. The result can be null if the screen did
    // not open.
    StylingViewController* open(const std::string& opening = kOpening)
    {
        auto* s = FirstScreenWorld::open<StylingViewController>(opening);
        h.clearPosts();
        return s;
    }
    // The tag is the tab's position in changeViews, and at() throws for one that does not exist.
    // The result is null when no choice screen came up, as after an opening without a car record.
    TuningChoiceViewControllerForStyling* openTab(StylingViewController& s, int tag)
    {
        tap(s.changeViews.at(static_cast<size_t>(tag)));
        return shownChild<TuningChoiceViewControllerForStyling>(s);
    }
    // Taps through the collection view, as a player would, and then waits so that the editor
    // opened by the tile is in place for the caller.
    void tapTile(TuningChoiceViewControllerForStyling& c, int row)
    {
        c.collectionView->tapItem({0, row});
        h.advance(0.3);
    }
};

// Keeps the list's order, so the comparisons check the order of the entries as well as which ones
// are there.
std::vector<int64_t> Ids(const std::vector<Entry>& list)
{
    std::vector<int64_t> out;
    for (const auto& e : list)
        out.push_back(e->id);
    return out;
}

}  // namespace

TEST(StylingScreen, OpeningBuildsTheListsWithTheCarsPricesAndOwnership)
{
    StylingWorld w;
    // The base class's open is used on purpose: the one in StylingWorld would clear the three
    // messages compared next.
    auto* s = w.FirstScreenWorld::open<StylingViewController>(kOpening);
    ASSERT_NE(s, nullptr);
    // The vinyl asked for at once, the snapshot on screen, the colours a moment later.
    EXPECT_EQ(w.sent(), (Strings{R"({"t":26})", R"({"t":19})", R"({"t":20,"a":[]})"}));
    EXPECT_EQ(Ids(s->sounds[0]), (std::vector<int64_t>{601, 602}));
    EXPECT_EQ(Ids(s->sounds[1]), (std::vector<int64_t>{701, 702}));
    EXPECT_EQ(Ids(s->light[4]), (std::vector<int64_t>{801, 802}));
    EXPECT_EQ(Ids(s->light[5]), (std::vector<int64_t>{901}));
    // The served catalogue fills just the last two of the light groups checked here; the first
    // four must exist and stay empty.
    for (int g : {0, 1, 2, 3})
        EXPECT_TRUE(s->light[static_cast<size_t>(g)].empty());
    // Hand-worked prices for a car of 1 000 000, by list and entry.
    struct Price {
        const std::vector<Entry>* list;
        size_t index;
        int64_t screenId, cost, status;
    };
    // The small share is easy to misread: 0.003 % of 1 000 000 is 30, which gives 380 for entry
    // 601 and 180 for entry 802. The status column comes from the pairs in kOpening, and entries
    // without a pair have 0.
    const Price prices[] = {
        {&s->vinyls, 0, 2, 60000, 0},           // 1 000 000 / 100 + 50 000
        {&s->sounds[0], 0, 7, 380, 2},          // 0.003 % + 350; owned pair 601 → 2
        {&s->sounds[0], 1, 7, 170000, 0},       // 7 % + 100 000
        {&s->sounds[1], 0, 9, 80000, 0},        // 50 000 + 3 %
        {&s->light[4], 0, 14, 60000, 0},        // 50 000 + 1 %; its pair is unpaired
        {&s->light[4], 1, 14, 180, 0},          // 0.003 % + 150
        {&s->light[5], 0, 48, 11000, 1},        // 0.1 % + 10 000; pair 901 → 1
    };
    for (const auto& p : prices) {
        const auto& e = (*p.list)[p.index];
        EXPECT_EQ(e->screenId, p.screenId) << e->id;
        EXPECT_EQ(e->cost, p.cost) << e->id;
        EXPECT_EQ(e->status, p.status) << e->id;
    }
    EXPECT_EQ(s->carName->text(), "Sultan RS");
    EXPECT_EQ(s->moneyLabel->text(), "250 000");
    EXPECT_TRUE(s->dismissTouches);
}

TEST(StylingScreen, ResultsChangeTheSharedEntriesAndAskForASnapshot)
{
    struct Case {
        const char* message;
        int64_t id601, id602, id701;
        Strings sent;
    };
    // The numbers are the statuses of 601, 602 and 701 afterwards; the opening leaves them at 2, 0
    // and 0. The entry named by p becomes 2 and the one named by r becomes 1, so the second row
    // swaps 601 and 602. An unknown id such as 9999 changes no entry but still asks for a
    // snapshot.
    const Case cases[] = {
        {R"({"t":5,"r":701})", 2, 0, 1, {R"({"t":19})"}},
        {R"({"t":7,"p":602,"r":601})", 1, 2, 0, {R"({"t":19})"}},
        {R"({"t":10,"p":701,"r":701})", 2, 0, 1, {R"({"t":19})"}},  // the second comparison wins
        {R"({"t":5,"r":9999})", 2, 0, 0, {R"({"t":19})"}},
        {R"({"t":1,"s":1})", 2, 0, 0, {R"({"t":19})"}},
        {R"({"t":12,"s":0})", 2, 0, 0, {}},
        {R"({"t":1})", 2, 0, 0, {}},
        {R"({"t":5,"r":"701"})", 2, 0, 0, {}},  // a wrongly typed part: dropped
        {R"({"r":701})", 2, 0, 0, {}},          // no action: dropped
        {"not json", 2, 0, 0, {}},
    };
    for (const auto& c : cases) {
        // Each row gets a fresh world, because the statuses changed by one message would otherwise
        // carry over into the next.
        StylingWorld w;
        auto* s = w.open();
        ASSERT_NE(s, nullptr);
        w.says(c.message);
        EXPECT_EQ(s->sounds[0][0]->status, c.id601) << c.message;
        EXPECT_EQ(s->sounds[0][1]->status, c.id602) << c.message;
        EXPECT_EQ(s->sounds[1][0]->status, c.id701) << c.message;
        EXPECT_EQ(w.sent(), c.sent) << c.message;
    }
}

TEST(StylingScreen, TheVinylOnTheCarAndTheColoursAreKept)
{
    StylingWorld w;
    auto* s = w.open();
    w.says(R"({"t":26,"v":""})");
    EXPECT_EQ(s->vinyls[0]->status, 0);
    EXPECT_EQ(s->vinyls[1]->status, 0);
    // The vinyl is found by its name: the second entry matches and becomes 2, the first stays at
    // 0.
    w.says(R"({"t":26,"v":"Flames"})");
    EXPECT_EQ(s->vinyls[0]->status, 0);
    EXPECT_EQ(s->vinyls[1]->status, 2);
    // The opening asked for the colours, but nothing is stored until an answer arrives.
    EXPECT_FALSE(s->colors.has_value());
    // The colours are kept as the eight strings received, in their order, with no conversion to a
    // colour type.
    w.says(R"({"t":20,"a":["FF112233","FF000000","00000000","00000000","FFFFFFFF","FF00FF00","FF0000FF","FFFF0000"]})");
    ASSERT_TRUE(s->colors.has_value());
    EXPECT_EQ(s->colors->a.size(), 8u);
    EXPECT_EQ(s->colors->a[0], "FF112233");
}

TEST(StylingScreen, MoneyComesOnlyAsAWholeNumberOfAGoodMessage)
{
    struct Case {
        const char* message;
        const char* label;
    };
    // The label starts at 250 000 from kOpening, so that text means the message left the money
    // alone. A fraction, a quoted number and a message without an action are ignored. The second
    // row shows that a new amount is also taken from a message with action 40.
    const Case cases[] = {
        {R"({"t":2,"m":5000})", "5 000"},
        {R"({"t":40,"m":1234567})", "1 234 567"},
        {R"({"t":2,"m":12.5})", "250 000"},
        {R"({"t":2,"m":"900"})", "250 000"},
        {R"({"m":900})", "250 000"},
        {R"({"t":5,"r":[1],"m":900})", "250 000"},  // a bad result ends the handling
    };
    for (const auto& c : cases) {
        StylingWorld w;
        auto* s = w.open();
        w.says(c.message);
        EXPECT_EQ(s->moneyLabel->text(), c.label) << c.message;
    }
}

TEST(StylingScreen, TabsOpenTheirTilesAndTilesPointTheCarAtTheirPart)
{
    struct Case {
        int tab, row;
        int64_t code;
        const char* detailTitle;  // null: the colour screen opens
        std::vector<int64_t> ids;
    };
    // The code belongs to the tab and row together and cannot be counted from them: in tab 3, row
    // 4 gives 14 but row 5 gives 48. A row with a title expects the detail screen with those
    // entries, and a row without one expects the colour screen.
    const Case cases[] = {
        {0, 0, 0, nullptr, {}},
        {0, 2, 2, "Винилы", {1, 2}},
        {1, 1, 4, nullptr, {}},
        {2, 0, 7, "Клаксон", {601, 602}},
        {2, 1, 9, "Звуки выхлопа", {701, 702}},
        {3, 2, 12, nullptr, {}},
        {3, 4, 14, "Стробоскопы", {801, 802}},
        {3, 5, 48, "Дальний свет", {901}},
    };
    for (const auto& c : cases) {
        StylingWorld w;
        auto* s = w.open();
        auto* choice = w.openTab(*s, c.tab);
        ASSERT_NE(choice, nullptr) << c.tab;
        for (const auto& v : s->view().subviews())
            EXPECT_EQ(v->isHidden(), v.get() != &choice->view()) << "the styling menu is hidden under its choice";
        // From here on, only what the tile sends is compared.
        w.h.clearPosts();
        w.tapTile(*choice, c.row);
        EXPECT_EQ(choice->id, c.code);
        EXPECT_EQ(w.sent(), (Strings{R"({"t":21,"s":)" + std::to_string(c.code) + "}"})) << c.code;
        // Set by whichever branch finds its editor, so that one loop at the end can check what is
        // visible for both kinds.
        ui::View* editor = nullptr;
        if (c.detailTitle) {
            auto* detail = FirstScreenWorld::shownChild<TuningViewController>(*choice);
            ASSERT_NE(detail, nullptr) << c.code;
            EXPECT_EQ(detail->titleLabel->text(), c.detailTitle);
            EXPECT_EQ(Ids(detail->items), c.ids);
            // The pointers themselves are compared: the styling screen must know this very detail
            // screen, since server results are passed on to it. A colour screen is not registered,
            // so openDetail stays null in the other branch.
            EXPECT_EQ(s->openDetail().get(), detail) << "the styling screen refreshes the open detail screen";
            editor = &detail->view();
        } else {
            auto* colour = FirstScreenWorld::shownChild<ChangeColorViewController>(*choice);
            ASSERT_NE(colour, nullptr) << c.code;
            EXPECT_EQ(colour->selectorId, c.code);
            // The colour screen takes its title from the choice's own list at the tapped row, so
            // that list must stay in step with the tiles.
            EXPECT_EQ(colour->titleChange->text(), choice->detailsForTuning[static_cast<size_t>(c.row)]);
            EXPECT_EQ(s->openDetail(), nullptr);
            editor = &colour->view();
        }
        for (const auto& v : choice->view().subviews())
            EXPECT_EQ(v->isHidden(), v.get() != editor) << "only the editor shows over the choice";
    }
}

TEST(StylingScreen, TheTilesOutlineTheLastTappedAndSizeThreeARow)
{
    StylingWorld w;
    auto* s = w.open();
    auto* choice = w.openTab(*s, 3);
    ASSERT_NE(choice, nullptr);
    // A fixed frame makes the sizes predictable. Three tiles of 192 take up 576 of the 600, which
    // leaves 24 for the spacing.
    choice->collectionView->setFrame({0, 0, 600, 400});
    auto size = choice->sizeForItem(*choice->collectionView, {0, 0});
    ASSERT_TRUE(size.has_value());
    EXPECT_DOUBLE_EQ(size->width, 192);
    EXPECT_NEAR(size->height, 102.67, 0.01);
    choice->didSelectItem(*choice->collectionView, {0, 0});
    // The choice holds its active cell weakly. Locking it here keeps the first cell alive, so its
    // outline can still be checked after the second tile has been chosen.
    auto first = choice->activeCell.lock();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->layer().borderWidth(), 2);
    // Choosing another tile has to clear the old outline, from 2 back to 0, before the new cell
    // becomes the active one; otherwise two tiles would look chosen.
    choice->didSelectItem(*choice->collectionView, {0, 1});
    EXPECT_EQ(first->layer().borderWidth(), 0);
    EXPECT_EQ(choice->activeCell.lock()->layer().borderWidth(), 2);
}

TEST(StylingScreen, APurchaseIsShownOnlyWhenTheServerAnswers)
{
    StylingWorld w;
    auto* s = w.open();
    auto* choice = w.openTab(*s, 2);
    w.tapTile(*choice, 1);  // exhaust sounds
    auto* detail = FirstScreenWorld::shownChild<TuningViewController>(*choice);
    ASSERT_NE(detail, nullptr);
    w.h.clearPosts();
    // The second entry, 702, is picked. Choosing it only plays the sound, and buying takes the
    // separate tap on diagnostic below.
    detail->collectionView->tapItem({0, 1});
    w.h.advance(0.3);
    EXPECT_EQ(w.sent(), (Strings{R"({"t":29,"h":2})"})) << "the car plays the sound";
    w.h.clearPosts();
    w.tap(detail->diagnostic);
    auto* card = FirstScreenWorld::shownChild<PopUpViewController>(*detail);
    ASSERT_NE(card, nullptr);
    // For this car of 1 000 000 the price is 50 000 plus 3 %, which is 80 000.
    EXPECT_EQ(card->cost, "80000");
    w.tap(card->fixButton);
    w.tap(card->fixButton);  // a second tap sends nothing more
    EXPECT_EQ(w.sent(), (Strings{R"({"t":7,"d":702})", R"({"t":19})"}));
    EXPECT_EQ(s->sounds[1][1]->status, 0) << "not bought until the server says so";
    // The purchase has already asked for one snapshot. Clearing it shows that the server's answer
    // asks for another.
    w.h.clearPosts();
    // The answer carries the bought entry in p, the replaced one in r and the new money in m. Both
    // screens must show the new amount, although the message goes through the styling screen.
    w.says(R"({"t":7,"p":702,"r":701,"m":190000})");
    EXPECT_EQ(s->sounds[1][1]->status, 2);
    EXPECT_EQ(detail->items[1]->status, 2) << "the detail screen holds the same entry";
    EXPECT_EQ(w.sent(), (Strings{R"({"t":19})"}));
    EXPECT_EQ(s->moneyLabel->text(), "190 000");
    EXPECT_EQ(detail->moneyLabel->text(), "190 000");
    EXPECT_TRUE(detail->diagnostic->isHidden()) << "the answer clears the detail screen's choice";
}

TEST(StylingScreen, MainMenuClosesEveryChoiceAndShowsTheMenuAgain)
{
    StylingWorld w;
    auto* s = w.open();
    auto* choice = w.openTab(*s, 2);
    w.tapTile(*choice, 0);
    // The choice and the detail screen on top of it are both open when the notification arrives,
    // so one post has to close the two levels.
    ui::NotificationCenter::defaultCenter().post(kMoveToMainMenuNotification);
    w.h.advance(0.3);
    EXPECT_EQ(FirstScreenWorld::shownChild<TuningChoiceViewControllerForStyling>(*s), nullptr);
    // Opening the tab hid the menu's views, so closing must bring each of them back or the menu
    // would stay blank.
    for (const auto& v : s->view().subviews())
        EXPECT_FALSE(v->isHidden());
}

TEST(StylingScreen, TheReviewOpensOverTheMenuAndHandsTouchesToTheGame)
{
    StylingWorld w;
    auto* s = w.open();
    w.tap(s->reviewView);
    EXPECT_EQ(w.sent(), (Strings{R"({"t":27})"}));
    EXPECT_NE(FirstScreenWorld::shownChild<ReviewViewController>(*s), nullptr);
    auto& centre = ui::NotificationCenter::defaultCenter();
    centre.post(kDismissTouchesNotification, nullptr, {{"bool", false}});
    EXPECT_FALSE(s->dismissTouches);
    // The 1 is sent while the flag is false. Had the flag been true, a number wrongly taken for a
    // Bool would have gone unnoticed.
    centre.post(kDismissTouchesNotification, nullptr, {{"bool", 1}});
    EXPECT_FALSE(s->dismissTouches) << "a value that is not a Bool changes nothing";
    centre.post(kDismissTouchesNotification, nullptr, {{"bool", true}});
    EXPECT_TRUE(s->dismissTouches);
}

TEST(StylingScreen, ExitRestoresTheCarAndClosesTheDialog)
{
    StylingWorld w;
    auto* s = w.open();
    w.tap(s->exitView);
    // The car is restored with t 18 before t 0 goes out. The screen pointer is not used after this
    // tap, since the dialog is gone from the router.
    EXPECT_EQ(w.sent(), (Strings{R"({"t":18})", R"({"t":0})"}));
    EXPECT_EQ(w.h.screen(GUIManager::GUIID::DIALOG_TUNING), nullptr);
}

TEST(StylingScreen, AnOpeningThatIsNoCarRecordShowsAnEmptyMenuThatOpensNothing)
{
    StylingWorld w;
    // The record has a name but lacks the price, the money and the list of owned parts. The screen
    // still opens, with data left null and its lists empty.
    auto* s = w.FirstScreenWorld::open<StylingViewController>(R"({"o":1,"w":0,"n":"Sultan"})");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->data, nullptr);
    EXPECT_TRUE(s->vinyls.empty());
    EXPECT_TRUE(s->sounds[0].empty());
    w.h.clearPosts();
    // With no car data, neither the tab nor the review may do anything: no child screen appears,
    // and the two taps together send no message.
    w.tap(s->changeViews[2]);
    EXPECT_EQ(FirstScreenWorld::shownChild<TuningChoiceViewControllerForStyling>(*s), nullptr);
    w.tap(s->reviewView);
    EXPECT_TRUE(w.sent().empty());
}

TEST(StylingScreen, LooksAt1280x720)
{
    StylingWorld w(uiharness::WindowPixels{1280, 720});
    auto* s = w.open();
    ASSERT_NE(s, nullptr);
    w.tap(s->changeViews[3]);
    w.h.advance(0.5);
    auto* choice = FirstScreenWorld::shownChild<TuningChoiceViewControllerForStyling>(*s);
    ASSERT_NE(choice, nullptr);
    // The choice is pictured first because it covers the menu. It is then closed, and the wait
    // lets the menu return before its own picture is taken.
    EXPECT_TRUE(w.h.snapshot("tuning_styling_choice").ok);
    choice->closeScreen();
    w.h.advance(0.5);
    EXPECT_TRUE(w.h.snapshot("tuning_styling").ok);
}

// The largest car price and money and a long car name read in every window the fit check
// lays the screen out in, on the screen and on a tab's list with the prices they make.
TEST(StylingScreen, TheLargestValuesFitEveryWindow)
{
    StylingWorld w(uiharness::WindowPixels{1280, 720});
    // The second argument is a piece of JSON that starts with a comma, so it can follow the fields
    // already in the opening. It gives the same pairs as kOpening.
    auto* s = w.open(tuningtest::LongestOpening(0, R"(,"k":[601,2,901,1,1501,2,801])"));
    ASSERT_NE(s, nullptr);
    w.h.advance(0.5);
    // The report is text and is empty when everything fits, so a failure prints what it found.
    // Time is moved on before each report to let the layout settle.
    EXPECT_EQ(w.h.fitReport("longest_tuning_styling"), "") << "the screen";
    w.tap(s->changeViews[3]);
    w.h.advance(0.5);
    ASSERT_NE(FirstScreenWorld::shownChild<TuningChoiceViewControllerForStyling>(*s), nullptr);
    EXPECT_EQ(w.h.fitReport("longest_tuning_styling_choice"), "") << "a tab";
}
