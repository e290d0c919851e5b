// The technical tuning screen: the mechanical groups, launch control and nitro built
// from the catalogue, the boxes and their prices, the starting statuses, the modes, the
// results (a box opened into a part among them), money, the ways out and its look at
// 1280x720.
#include <gtest/gtest.h>

#include "app/screens/tuning/ReviewViewController.h"
#include "app/screens/tuning/TechnicalViewController.h"
#include "app/screens/tuning/TuningLook.h"
#include "app/screens/tuning/TuningViewController.h"
#include "app/screens/tuning/records/TuningPrices.h"
#include "platform/ui/NotificationCenter.h"
#include "tests/screens_tuning/StationScreenFixture.h"

using namespace tuning;
using tuningtest::ModeScreenWorld;
using tuningtest::RecordingGroupChoice;
using tuningtest::Strings;

namespace {

// Drives the technical tuning screen through its lists, buttons and incoming texts, and checks it
// by entry statuses, labels and the texts it sends for DIALOG_TUNING. A test builds a
// TechnicalWorld, opens the screen with one opening text, then taps buttons or feeds it server
// texts. An Entry is a shared handle, so a list copied from the screen to a detail screen still
// refers to the same entries. The screen is looked up in the world's harness, so its pointer is
// used only while that world is alive.
constexpr GUIManager::GUIID kTechTuning = GUIManager::GUIID::DIALOG_TUNING;

// The extra text is spliced in just before the closing brace, so it has to start with a comma, as
// ,"k":[142,2] does.
std::string TechOpening(const std::string& extra = "")
{
    return R"({"o":1,"w":3,"j":1000000,"m":980000,"n":"BMW M5","s":0)" + extra + "}";
}

struct TechnicalWorld : ModeScreenWorld {
    TechnicalWorld() : ModeScreenWorld("technical-screen") {}
    explicit TechnicalWorld(uiharness::WindowPixels p) : ModeScreenWorld(p, "technical-screen") {}
    // Hides the base's open template, hence the qualified call inside.
    TechnicalViewController* open(const std::string& opening = TechOpening())
    {
        auto* s = ModeScreenWorld::open<TechnicalViewController>(opening);
        // Drops whatever was posted while opening, so the later checks on sent() see only what the
        // test itself caused.
        h.clearPosts();
        return s;
    }
    // Looks a button up by tag, not by its position in changeButtons. The pointer is borrowed from
    // the screen, and a tag without a button gives null.
    ui::Button* mode(TechnicalViewController& s, int tag)
    {
        for (const auto& b : s.changeButtons)
            if (b->tag() == tag)
                return b.get();
        return nullptr;
    }
};

// Keeps the list's order, so a comparison also checks that the box comes last.
Strings Names(const std::vector<Entry>& list)
{
    Strings out;
    for (const auto& e : list)
        out.push_back(e->name);
    return out;
}

}  // namespace

// A box is appended only to a mechanical group that has parts: the brakes hold two parts and a box
// at index 2, while the fifth group stays empty. Launch control and nitro are separate lists and
// get no box.
TEST(TechnicalTuning, TheCatalogueFillsTheGroupsEachClosedByABox)
{
    TechnicalWorld w;
    auto* s = w.open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Names(s->tuningArray[0]), (Strings{"Дифференциалы LSD", "Коробка"}));
    EXPECT_EQ(Names(s->tuningArray[1]), (Strings{"Тормоза Спортивные", "Тормоза Керамические", "Коробка"}));
    EXPECT_EQ(Names(s->tuningArray[2]), (Strings{"Турбонадув Stage 1", "Коробка"}));
    EXPECT_EQ(Names(s->tuningArray[3]), (Strings{"Двигатель Чип-тюнинг", "Коробка"}));
    EXPECT_TRUE(s->tuningArray[4].empty()) << "no superchargers for this car: no box either";
    EXPECT_EQ(Names(s->launchControlArray), (Strings{"Лаунч-контроль"}));
    EXPECT_EQ(Names(s->nitroArray), (Strings{"Нитро 10 кг"}));
    const Entry& brakes = s->tuningArray[1][0];
    EXPECT_EQ(brakes->screenId, 37);
    EXPECT_EQ(brakes->cost, AddCostForAllDetails::shared().costForDetail(16, 1000000, 1040));
    const Entry& box = s->tuningArray[1][2];
    // The id matters beyond display: an ownership pair reaches the box through it, as 8,1 does in
    // the status test.
    EXPECT_EQ(box->id, 8);
    EXPECT_EQ(box->selector, 37);
    EXPECT_EQ(box->tuneId, 8);
    EXPECT_EQ(box->type, -1);
    EXPECT_EQ(box->imageId, "t_box_in_details_list_icon");
    EXPECT_EQ(box->cost, 95000);
    EXPECT_EQ(s->launchControlArray[0]->screenId, 41);
    EXPECT_EQ(s->nitroArray[0]->screenId, 42);
    EXPECT_EQ(s->carName->text(), "BMW M5");
    EXPECT_EQ(s->moneyLabel->text(), "980 000");
}

// The price is 8% of the car's price, cut to a whole number, plus 15000. For 999 the share is
// 79.92, cut to 79, giving 15079; a car priced 0 still has a 15000 box.
TEST(TechnicalTuning, BoxPricesAreWorkedFromTheCarsPrice)
{
    const std::pair<int64_t, int64_t> cases[] = {{1000000, 95000}, {0, 15000}, {999, 15079}, {12345678, 1002654}};
    for (const auto& [j, price] : cases)
        EXPECT_EQ(TechnicalViewController::boxCost(j), price) << j;
}

// k is read as pairs of entry id and status, so 142,2 sets the second brake entry to 2. A number
// left over at the end is dropped: 141,1,7 still sets 141, and 5 alone sets nothing. A k with a
// string inside, or one that is no array, sets nothing, yet the screen opens.
TEST(TechnicalTuning, TheOwnershipPairsSetTheStartingStatuses)
{
    struct Case {
        const char* k;
        int64_t first, second, box;
    };
    const Case cases[] = {{R"(,"k":[142,2])", 0, 2, 0},
                          {R"(,"k":[141,1,7])", 1, 0, 0},
                          {R"(,"k":[8,1])", 0, 0, 1},
                          {R"(,"k":[5])", 0, 0, 0},
                          {R"(,"k":[141,"1"])", 0, 0, 0},
                          {R"(,"k":"141")", 0, 0, 0}};
    for (const auto& c : cases) {
        TechnicalWorld w;
        auto* s = w.open(TechOpening(c.k));
        ASSERT_NE(s, nullptr) << c.k;
        EXPECT_EQ(s->tuningArray[1][0]->status, c.first) << c.k;
        EXPECT_EQ(s->tuningArray[1][1]->status, c.second) << c.k;
        EXPECT_EQ(s->tuningArray[1][2]->status, c.box) << c.k;
    }
}

// The text lacks m and s, so no model is made. The car name stays blank although n was present,
// and a mode tap opens no choice.
TEST(TechnicalTuning, AnOpeningThatIsNotATechnicalRecordGivesAnInertScreen)
{
    TechnicalWorld w;
    auto* s = w.open(R"({"o":1,"w":3,"j":1000000,"n":"BMW M5"})");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->model, nullptr);
    EXPECT_TRUE(s->tuningArray[1].empty());
    w.tap(w.mode(*s, 0));
    EXPECT_EQ(s->selectedMode(), w.mode(*s, 0)) << "the highlight moves";
    EXPECT_EQ(w.shownChild<RecordingGroupChoice>(*s), nullptr);
    EXPECT_EQ(s->carName->text(), "");
}

// Groups are compared by the id of their first entry. Mode 0 hands over four groups, since the
// empty fifth one is left out, which also keeps front() valid here.
TEST(TechnicalTuning, EachModeHandsItsListsToTheChoice)
{
    struct Case {
        int tag;
        std::vector<int64_t> firstIds;
    };
    const Case cases[] = {{0, {131, 141, 151, 161}}, {1, {181}}, {2, {191}}};
    for (const auto& c : cases) {
        TechnicalWorld w;
        auto* s = w.open();
        w.tap(w.mode(*s, c.tag));
        auto* choice = w.shownChild<RecordingGroupChoice>(*s);
        ASSERT_NE(choice, nullptr) << c.tag;
        std::vector<int64_t> ids;
        for (const auto& g : choice->items)
            ids.push_back(g.front()->id);
        EXPECT_EQ(ids, c.firstIds) << c.tag;
        EXPECT_EQ(choice->model, s->model);
        EXPECT_TRUE(w.sent().empty());
    }
}

// The entry named by p gets status 2 and the one named by r status 1, wherever they are listed:
// 141 is in the brakes, 191 in nitro. The second text has neither p nor m, and its r still takes
// effect.
TEST(TechnicalTuning, ResultsReachEveryListAndTheOpenDetailScreen)
{
    TechnicalWorld w;
    auto* s = w.open();
    auto detail = std::make_shared<TuningViewController>(std::string("ТОРМОЗА"));
    detail->configure(s->tuningArray[1], s->model);
    PresentOverChooser(*s, detail, true);
    // This link lets a result that arrives at the chooser reach the detail screen, whose money and
    // selection are checked below.
    s->delegate = detail;
    w.h.advance(0.2);
    detail->selectEntry(0);
    w.h.advance(0.2);
    w.h.clearPosts();
    w.says(R"({"t":7,"p":141,"r":191,"m":975000})");
    EXPECT_EQ(s->tuningArray[1][0]->status, 2);
    EXPECT_EQ(s->nitroArray[0]->status, 1);
    EXPECT_EQ(w.sent(), (Strings{R"({"t":19})"}));
    EXPECT_TRUE(detail->currentCell.expired()) << "the detail screen's selection is cleared";
    EXPECT_EQ(detail->moneyLabel->text(), "975 000");
    EXPECT_EQ(s->moneyLabel->text(), "975 000");
    w.h.clearPosts();
    w.says(R"({"t":5,"r":181})");
    EXPECT_EQ(s->launchControlArray[0]->status, 1);
    EXPECT_EQ(w.sent(), (Strings{R"({"t":19})"}));
}

// Of three results, 142 is a brake part and gets status 1 and a card pairing its name with its
// group's, 191 is a nitro entry and stays at 0, and the p sent as a string is ignored.
TEST(TechnicalTuning, ABoxOpenedIntoAPartAnnouncesIt)
{
    TechnicalWorld w;
    auto* s = w.open();
    std::vector<std::pair<std::string, std::string>> cards;
    ui::NotificationCenter::defaultCenter().addObserver(
        "showOpenCard", nullptr,
        [&cards](const ui::Notification& n) {
            const auto* name = n.get<std::string>("name");
            const auto* type = n.get<std::string>("type");
            cards.emplace_back(name ? *name : "?", type ? *type : "?");
        },
        &cards);
    w.says(R"({"t":11,"p":142})");
    w.says(R"({"t":11,"p":191})");
    w.says(R"({"t":11,"p":"142"})");
    // Removed before the ASSERT, which leaves the test at once on failure: the callback holds
    // cards by reference and the centre outlives it.
    ui::NotificationCenter::defaultCenter().removeObservers(&cards);
    ASSERT_EQ(cards.size(), 1u) << "nitro is never a box's prize";
    EXPECT_EQ(cards[0], (std::pair<std::string, std::string>{"Тормоза Керамические", "Тормоза"}));
    EXPECT_EQ(s->tuningArray[1][1]->status, 1);
    EXPECT_EQ(s->nitroArray[0]->status, 0);
    EXPECT_TRUE(w.sent().empty()) << "a box result takes no snapshot";
}

TEST(TechnicalTuning, ReviewAndExit)
{
    TechnicalWorld w;
    auto* s = w.open();
    ReviewModel opened;
    // Stored as on, so reading it as off after the exit shows that it was reset in between.
    opened.lightIsOn = true;
    opened.save();
    w.tap(s->reviewButton.get());
    EXPECT_EQ(w.sent(), (Strings{R"({"t":27})"}));
    EXPECT_NE(w.shownChild<ReviewViewController>(*s), nullptr);
    w.h.clearPosts();
    w.tap(s->exitButton.get());
    EXPECT_EQ(w.sent(), (Strings{R"({"t":18})", R"({"t":0})"}));
    EXPECT_FALSE(ReviewModel::load().lightIsOn);
    EXPECT_EQ(w.h.screen(kTechTuning), nullptr);
}

TEST(TechnicalTuning, LooksAt1280x720)
{
    TechnicalWorld w(uiharness::WindowPixels{1280, 720});
    auto* s = w.open(TechOpening(R"(,"k":[142,2])"));
    ASSERT_NE(s, nullptr);
    w.tap(w.mode(*s, 1));
    // Takes the choice off and un-hides the direct subviews, so the picture shows the screen
    // itself with the second mode selected.
    w.shownChild<RecordingGroupChoice>(*s)->view().removeFromSuperview();
    for (const auto& v : s->view().subviews())
        v->setHidden(false);
    w.h.advance(0.5);
    EXPECT_TRUE(w.h.snapshot("tuning_technical").ok);
}

// The largest car price and money and a long car name read in every window the fit check
// lays the screen out in.
TEST(TechnicalTuning, TheLargestValuesFitEveryWindow)
{
    TechnicalWorld w(uiharness::WindowPixels{1280, 720});
    auto* s = w.open(tuningtest::LongestOpening(3, R"(,"k":[142,2])"));
    ASSERT_NE(s, nullptr);
    w.h.advance(0.5);
    EXPECT_EQ(w.h.fitReport("longest_tuning_technical"), "");
}
