// The service station's main and repair screens: the groups built from the catalogue and
// the ownership pairs, the modes, the results the server sends and what each applies,
// the repair prices, diagnosis and repair through the confirmation card, the ways out,
// and their looks at 1280x720.
#include <gtest/gtest.h>

#include "app/screens/tuning/PopUpViewController.h"
#include "app/screens/tuning/ReviewViewController.h"
#include "app/screens/tuning/STOFixViewController.h"
#include "app/screens/tuning/STOMainViewController.h"
#include "app/screens/tuning/TuningViewController.h"
#include "app/screens/tuning/records/TuningPrices.h"
#include "app/shell/NotificationBanners.h"
#include "platform/ui/NotificationCenter.h"
#include "tests/screens_tuning/StationScreenFixture.h"

using namespace tuning;
using tuningtest::ModeScreenWorld;
using tuningtest::RecordingGroupChoice;
using tuningtest::Strings;

namespace {

// Asking the harness for this dialog tells whether it is still up; null means the exit has closed
// it.
constexpr GUIManager::GUIID kTuning = GUIManager::GUIID::DIALOG_TUNING;

// A petrol sedan at 1 000 000, not yet diagnosed, owning two spoilers.
const char* kSedanOpening =
    R"({"o":1,"w":1,"a":0,"d":[30,100,75,100,100,10,95],"j":1000000,"k":[101,1,102,2,111,0,121,0,131,1,199,0,7],)"
    R"("m":1250000,"n":"Lada Vesta","o":1,"s":0})";

// The keys go in after a trailing comma and before the closing brace, so they must be at least one
// complete member and must not start with a comma.
std::string Opening(const std::string& keys)
{
    return R"({"o":1,"w":1,"j":1000000,"m":1250000,"n":"Lada Vesta","o":1,"s":0,)" + keys + "}";
}

// The station's messages arrive as JSON, which says() delivers as if the server had sent them. The
// helpers below open the station and its repair screen and discard what was sent on the way.
struct StationWorld : ModeScreenWorld {
    StationWorld() : ModeScreenWorld("sto-screen") {}
    explicit StationWorld(uiharness::WindowPixels p) : ModeScreenWorld(p, "sto-screen") {}
    // Clears the message sent on appearing. A test that wants to see that message calls the base
    // class's open instead.
    STOMainViewController* open(const std::string& opening = kSedanOpening)
    {
        auto* s = ModeScreenWorld::open<STOMainViewController>(opening);
        h.clearPosts();
        return s;
    }
    // Buttons are found by tag, so their order in the list does not matter: 0 is repair and 1 is
    // tuning. An unknown tag gives null.
    ui::Button* mode(STOMainViewController& s, int tag)
    {
        for (const auto& b : s.changeButtons)
            if (b->tag() == tag)
                return b.get();
        return nullptr;
    }
    // Goes through the real button, then drops the message that opening sends. The result is null
    // if no repair screen came up, so callers check it.
    STOFixViewController* openRepair(STOMainViewController& s)
    {
        tap(mode(s, 0));
        h.clearPosts();
        return shownChild<STOFixViewController>(s);
    }
    void selectPart(STOFixViewController& f, int row)
    {
        f.collectionView->tapItem({0, row});
        h.advance(0.2);
    }
};

}  // namespace

TEST(ServiceStation, TheOpeningBuildsTheGroupsFromTheCatalogueAndThePairs)
{
    StationWorld w;
    auto* s = w.open();
    ASSERT_NE(s, nullptr);
    struct Want {
        size_t group;
        int64_t id, status, screenId, tuneId, type;
    };
    // The k list alternates an id with its status. Its thirteen numbers make six pairs and a lone
    // 7; of the six, 131 and 199 are not kept, which leaves these four.
    const Want wanted[] = {{0, 101, 1, 16, 1001, 6}, {0, 102, 2, 16, 1002, 6}, {1, 111, 0, 17, 1010, 0},
                           {7, 121, 0, 45, 1020, 15}};
    size_t listed = 0;
    // Counts over every group, because the lookups below would not notice an extra entry.
    for (const auto& g : s->allItems)
        listed += g.size();
    EXPECT_EQ(listed, 4u) << "the differential, the unlisted type and the odd last number add nothing";
    for (const auto& want : wanted) {
        const auto& group = s->allItems[want.group];
        // Searched by id, so the order inside a group is left open.
        auto it = std::find_if(group.begin(), group.end(), [&](const Entry& e) { return e->id == want.id; });
        ASSERT_NE(it, group.end()) << want.id;
        EXPECT_EQ((*it)->status, want.status) << want.id;
        EXPECT_EQ((*it)->screenId, want.screenId) << want.id;
        // The price is not in the opening. It is worked out from the part's type, its tuneId and
        // the car's price of 1 000 000.
        EXPECT_EQ((*it)->cost, AddCostForAllDetails::shared().costForDetail(want.type, 1000000, want.tuneId)) << want.id;
    }
    EXPECT_EQ(s->carName->text(), "Lada Vesta");
    EXPECT_EQ(s->moneyLabel->text(), "1 250 000");
}

TEST(ServiceStation, OnAppearingTheCarsLookBecomesTheSnapshot)
{
    StationWorld w;
    // The base class's open is used because the one in StationWorld would clear the very message
    // this test looks for.
    w.ModeScreenWorld::open<STOMainViewController>(kSedanOpening);
    EXPECT_EQ(w.sent(), (Strings{R"({"t":19})"}));
}

TEST(ServiceStation, BadOpeningsGiveAScreenWithoutARecordOrWithoutGroups)
{
    // In turn: a price that is text, no k at all, an id without its status, and an empty k. The
    // screen must still open each time, with empty lists in place of a crash. Condition lists of
    // two numbers or none also give no repair items.
    const std::string openings[] = {R"({"o":1,"w":1,"j":"много"})", Opening(R"("a":0,"d":[1,2])"),
                                    Opening(R"("a":0,"d":[],"k":[101])"), Opening(R"("a":0,"d":[],"k":[])")};
    for (const auto& text : openings) {
        StationWorld w;
        auto* s = w.open(text);
        ASSERT_NE(s, nullptr) << text;
        for (const auto& g : s->allItems)
            EXPECT_TRUE(g.empty()) << text;
        EXPECT_TRUE(s->makeItemsForFix().empty()) << text;
    }
}

TEST(ServiceStation, TheRepairButtonOpensTheRepairScreenInTheModeOfTheDiagnosis)
{
    struct Case {
        int a;
        TunningType mode;
    };
    // Only 1 means the diagnosis is current. The 2 is there to show that other values do not pass
    // for it.
    for (const Case c : {Case{1, TunningType::fix}, Case{0, TunningType::diagnostic}, Case{2, TunningType::diagnostic}}) {
        StationWorld w;
        auto* s = w.open(Opening(R"("a":)" + std::to_string(c.a) + R"(,"d":[30,100,75,100,100,10,95])"));
        w.tap(w.mode(*s, 0));
        EXPECT_EQ(w.sent(), (Strings{R"({"t":21,"s":15})"})) << c.a;
        auto* fix = w.shownChild<STOFixViewController>(*s);
        ASSERT_NE(fix, nullptr) << c.a;
        EXPECT_EQ(fix->tunningType, c.mode) << c.a;
        EXPECT_EQ(fix->arrayForCollectionView.size(), 7u);
        EXPECT_EQ(fix->model, s->model) << "the record is shared, not copied";
        EXPECT_EQ(s->selectedMode(), w.mode(*s, 0));
        EXPECT_TRUE(s->viewWithButtons->isHidden()) << "the station's own views hide under the child";
    }
}

TEST(ServiceStation, ThePartsListFollowsTheKindOfEngine)
{
    StationWorld w;
    auto* petrol = w.open();
    const auto seven = petrol->makeItemsForFix();
    ASSERT_EQ(seven.size(), 7u);
    EXPECT_EQ(seven[0].name, "Двигатель");
    EXPECT_EQ(seven[6].image, "accum2");
    // The record is otherwise unchanged, so it is the number of conditions that picks the list:
    // seven for a petrol car, three for an electric one.
    petrol->model->d = {50, 50, 50};
    const auto three = petrol->makeItemsForFix();
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0].name, "Электродвигатель");
    EXPECT_EQ(three[2].image, "accum");
}

TEST(ServiceStation, TheTuningButtonHandsTheNonEmptyGroupsToTheChoice)
{
    StationWorld w;
    auto* s = w.open();
    w.tap(w.mode(*s, 1));
    auto* choice = w.shownChild<RecordingGroupChoice>(*s);
    ASSERT_NE(choice, nullptr);
    // Only groups 0, 1 and 7 have entries. The empty ones between are left out, so group 7 arrives
    // as item 2.
    ASSERT_EQ(choice->items.size(), 3u);
    EXPECT_EQ(choice->items[0][0]->id, 101);
    EXPECT_EQ(choice->items[0][0], s->allItems[0][0]) << "the entries are shared";
    EXPECT_EQ(choice->items[2][0]->screenId, 45);
    EXPECT_EQ(choice->model, s->model);
    // The choice holds its delegate weakly. The cast brings the station to the same base type, so
    // that the two addresses can be compared.
    EXPECT_EQ(choice->delegate.lock().get(), static_cast<Delegate*>(s));
    EXPECT_TRUE(w.sent().empty());
}

TEST(ServiceStation, WithoutTuningForTheCarABannerSaysSo)
{
    StationWorld w;
    Strings banners;
    // The handler is global and writes to a local of this test, so it has to be replaced before
    // the test ends.
    NotificationBanners::setShowHandler([&banners](const std::string& json) { banners.push_back(json); });
    // The only pair names a part that no group keeps, so every group stays empty although k is
    // not.
    auto* s = w.open(Opening(R"("a":0,"d":[],"k":[199,0])"));
    w.tap(w.mode(*s, 1));
    // Done before the assertions, because a failing ASSERT returns at once and would leave the
    // handler pointing at a dead local.
    NotificationBanners::setShowHandler({});
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_NE(banners[0].find(R"("i":"Для вашей машины нет доступного тюнинга")"), std::string::npos) << banners[0];
    EXPECT_NE(banners[0].find(R"("s":-1)"), std::string::npos);
    EXPECT_EQ(w.shownChild<RecordingGroupChoice>(*s), nullptr);
}

TEST(ServiceStation, PurchaseResultsChangeTheSharedEntriesAndTakeASnapshot)
{
    struct Case {
        const char* message;
        int64_t status101, status102;
        Strings sent;
    };
    // The entries start at 1 for 101 and 2 for 102. A p sets its entry to 2 and an r sets its
    // entry to 1; when both name 101 it ends at 1, so r has the last word. Unknown ids change
    // nothing but still bring the snapshot, while a missing or mistyped key stops the whole
    // message.
    const Case cases[] = {
        {R"({"t":5,"r":102})", 1, 1, {R"({"t":19})"}},
        {R"({"t":7,"p":101,"r":102})", 2, 1, {R"({"t":19})"}},
        {R"({"t":10,"p":102,"r":101})", 1, 2, {R"({"t":19})"}},
        {R"({"t":7,"p":101,"r":101})", 1, 2, {R"({"t":19})"}},
        {R"({"t":7,"p":999,"r":998})", 1, 2, {R"({"t":19})"}},
        {R"({"t":7,"p":101})", 1, 2, {}},
        {R"({"t":5,"r":"102"})", 1, 2, {}},
        {R"({"r":102})", 1, 2, {}},
    };
    for (const auto& c : cases) {
        StationWorld w;
        auto* s = w.open();
        w.says(c.message);
        EXPECT_EQ(s->allItems[0][0]->status, c.status101) << c.message;
        EXPECT_EQ(s->allItems[0][1]->status, c.status102) << c.message;
        EXPECT_EQ(w.sent(), c.sent) << c.message;
    }
}

TEST(ServiceStation, MoneyFollowsTheServersAnswerOnlyWhenTheMessageDecodes)
{
    struct Case {
        const char* message;
        const char* label;
    };
    // The amount is taken only from a message that is complete for its kind. The third has no t,
    // the fourth is a repair result without its p, and the last has text for a number, so all
    // three leave the label as it was.
    const Case cases[] = {{R"({"t":42,"m":500})", "500"},
                          {R"({"t":7,"p":101,"r":102,"m":15000})", "15 000"},
                          {R"({"m":100})", "1 250 000"},
                          {R"({"t":8,"m":100})", "1 250 000"},
                          {R"({"t":42,"m":"много"})", "1 250 000"}};
    for (const auto& c : cases) {
        StationWorld w;
        auto* s = w.open();
        w.says(c.message);
        EXPECT_EQ(s->moneyLabel->text(), c.label) << c.message;
    }
}

TEST(ServiceStation, DiagnosisAndRepairResultsUpdateTheSharedRecord)
{
    StationWorld w;
    auto* s = w.open();
    auto* fix = w.openRepair(*s);
    ASSERT_NE(fix, nullptr);
    // A diagnosis replaces the whole list and sets a to 1. The repair screen shares the record, so
    // its open rows must show the new numbers too.
    w.says(R"({"t":6,"d":[40,90,80,100,60,20,70]})");
    EXPECT_EQ(s->model->a, 1);
    EXPECT_EQ(s->model->d, (std::vector<int64_t>{40, 90, 80, 100, 60, 20, 70}));
    auto cell = [&](int row) { return dynamic_cast<CustomCollectionViewCellDiagnostic*>(fix->collectionView->cellForItem({0, row})); };
    ASSERT_NE(cell(0), nullptr);
    EXPECT_EQ(cell(0)->percent->text(), "40%") << "the open repair row shows the diagnosis";
    // A repair result names one part by its index and puts it at 100, so the third condition goes
    // from 80 to 100.
    w.says(R"({"t":8,"p":2})");
    EXPECT_EQ(s->model->d[2], 100);
    ASSERT_NE(cell(2), nullptr);
    EXPECT_EQ(cell(2)->percent->text(), "100%");
    // Index 7 is one past the seven parts, -1 lies before them, and the last message has text
    // where the list belongs. None of them may touch the record.
    for (const char* bad : {R"({"t":8,"p":7})", R"({"t":8,"p":-1})", R"({"t":6,"d":"все"})"})
        w.says(bad);
    EXPECT_EQ(s->model->d, (std::vector<int64_t>{40, 90, 100, 100, 60, 20, 70}));
}

TEST(RepairScreen, PricesFollowThePartAndTheCarsPrice)
{
    // For 12345678 the smallest share is 617.28, cut to 617, which gives 2617, 1117 and 5617 with
    // the fixed amounts added. For 999 that share is below 1 and vanishes, leaving 2000, 500 and
    // 5000.
    struct Case {
        int64_t j;
        int64_t parts[8];
        int64_t diagnosis;
    };
    // Worked by hand: j/100; j*0.005/100 + 2000; j*0.5/100; j/100; j*0.5/100; +500; +5000.
    const Case cases[] = {
        {1000000, {10000, 2050, 5000, 10000, 5000, 550, 5050, 0}, 2050},
        {0, {0, 2000, 0, 0, 0, 500, 5000, 0}, 2000},
        {999, {9, 2000, 4, 9, 4, 500, 5000, 0}, 2000},
        {12345678, {123456, 2617, 61728, 123456, 61728, 1117, 5617, 0}, 2617},
    };
    for (const auto& c : cases) {
        // Runs one past the seven parts: id 7 is no part and costs 0.
        for (int id = 0; id < 8; ++id)
            EXPECT_EQ(STOFixViewController::repairCost(id, c.j), c.parts[id]) << c.j << " part " << id;
        // A diagnosis costs the same as part 1 at each of these prices.
        EXPECT_EQ(STOFixViewController::diagnosticCost(c.j), c.diagnosis) << c.j;
    }
}

TEST(RepairScreen, CellsShowConditionPriceAndTheDiagnosisState)
{
    for (int a : {1, 0}) {
        StationWorld w;
        auto* s = w.open(Opening(R"("a":)" + std::to_string(a) + R"(,"d":[30,100,75,100,100,10,95])"));
        auto* fix = w.openRepair(*s);
        ASSERT_NE(fix, nullptr);
        // These are the prices from the test above for a car of 1 000 000, written without the
        // space between thousands that the money label has.
        const char* prices[] = {"10000", "2050", "5000", "10000", "5000", "550", "5050"};
        const char* percents[] = {"30%", "100%", "75%", "100%", "100%", "10%", "95%"};
        for (int row = 0; row < 7; ++row) {
            auto* cell = dynamic_cast<CustomCollectionViewCellDiagnostic*>(fix->collectionView->cellForItem({0, row}));
            if (!cell)
                continue;  // off screen
            EXPECT_EQ(cell->costOfDetail->text(), prices[row]) << row;
            EXPECT_EQ(cell->percent->text(), percents[row]) << row;
            // The conditions are shown either way; the colour tells whether they are current,
            // green after a diagnosis and red before one.
            EXPECT_EQ(cell->percent->textColor(), a == 1 ? ui::Color::rgb(0, 208, 120) : ui::Color::rgb(255, 59, 48));
        }
        EXPECT_EQ(fix->actuallyLabel->text() == "АКТУАЛЬНО", a == 1) << a;
    }
}

TEST(RepairScreen, ADiagnosisIsBoughtOnTheCardAndTurnsTheScreenToRepairs)
{
    StationWorld w;
    auto* s = w.open(Opening(R"("a":0,"d":[30,100,75,100,100,10,95])"));
    auto* fix = w.openRepair(*s);
    ASSERT_NE(fix, nullptr);
    w.tap(fix->diagnostic.get());
    auto* card = w.shownChild<PopUpViewController>(*fix);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->costLabel->text(), "2050");
    EXPECT_TRUE(w.sent().empty()) << "nothing is bought before it is confirmed";
    w.tap(card->fixButton.get());
    // The second tap on the confirm button must not buy again, so only one 6 is expected.
    w.tap(card->fixButton.get());
    EXPECT_EQ(w.sent(), (Strings{R"({"t":6})", R"({"t":19})"}));
    // The new amount is the opening's 1 250 000 less the 2050 of the diagnosis.
    w.says(R"({"t":6,"d":[30,100,75,100,100,10,95],"m":1247950})");
    // Long enough for the card's ring to run out. The screen turns to repairs once both the ring
    // has ended and the answer has come.
    w.h.advance(11);
    EXPECT_EQ(fix->tunningType, TunningType::fix);
    EXPECT_EQ(fix->actuallyLabel->text(), "АКТУАЛЬНО");
    EXPECT_EQ(fix->moneyLabel->text(), "1 247 950");
}

TEST(RepairScreen, RepairsOpenOnlyOnceTheServerHasSentTheDiagnosis)
{
    StationWorld w;
    auto* s = w.open(Opening(R"("a":0,"d":[30,100,75,100,100,10,95])"));
    auto* fix = w.openRepair(*s);
    ASSERT_NE(fix, nullptr);
    w.tap(fix->diagnostic.get());
    auto* card = w.shownChild<PopUpViewController>(*fix);
    ASSERT_NE(card, nullptr);
    w.tap(card->fixButton.get());
    w.h.advance(11);
    EXPECT_EQ(fix->tunningType, TunningType::diagnostic) << "the ring has ended, the server has not answered";
    EXPECT_NE(fix->actuallyLabel->text(), "АКТУАЛЬНО");
    w.h.clearPosts();
    // A part is selected so that the next tap could ask for a repair if the mode had changed. It
    // opens the diagnosis card instead.
    w.selectPart(*fix, 1);
    w.tap(fix->diagnostic.get());
    EXPECT_EQ(w.shownChild<PopUpViewController>(*fix)->costLabel->text(), "2050") << "still a diagnosis to buy";
    EXPECT_TRUE(w.sent().empty());
    // The answer comes after the ring has ended and turns the screen at once, with no further
    // wait.
    w.says(R"({"t":6,"d":[30,100,75,100,100,10,95]})");
    EXPECT_EQ(fix->tunningType, TunningType::fix);
    EXPECT_EQ(fix->actuallyLabel->text(), "АКТУАЛЬНО");
}

TEST(RepairScreen, ARepairIsAskedForOnceAndConfirmedOnTheServersWord)
{
    StationWorld w;
    auto* s = w.open(Opening(R"("a":1,"d":[30,100,75,100,40,10,95])"));
    auto* fix = w.openRepair(*s);
    ASSERT_NE(fix, nullptr);
    // With no part selected the button does nothing, not even a question to the server.
    w.tap(fix->diagnostic.get());
    EXPECT_TRUE(w.sent().empty()) << "no part selected";
    w.selectPart(*fix, 4);
    w.tap(fix->diagnostic.get());
    w.tap(fix->diagnostic.get());
    // The d is the part's index, the same number as the row that was tapped.
    EXPECT_EQ(w.sent(), (Strings{R"({"t":9,"d":4})"})) << "a second tap while the answer is awaited sends nothing";
    EXPECT_EQ(w.shownChild<PopUpViewController>(*fix), nullptr);
    w.says(R"({"t":9,"s":0})");
    EXPECT_EQ(w.shownChild<PopUpViewController>(*fix), nullptr) << "the server saw no need";
    w.h.clearPosts();
    // No tap comes before this answer: an s of 1 is itself what opens the card for the selected
    // part.
    w.says(R"({"t":9,"s":1})");
    auto* card = w.shownChild<PopUpViewController>(*fix);
    ASSERT_NE(card, nullptr);
    // Part 4 costs half a percent of the car's price, here 5000.
    EXPECT_EQ(card->costLabel->text(), "5000");
    w.tap(card->fixButton.get());
    EXPECT_EQ(w.sent(), (Strings{R"({"t":8,"d":4})", R"({"t":19})"}));
    // The condition changes on this message, not when the repair is confirmed on the card.
    w.says(R"({"t":8,"p":4})");
    EXPECT_EQ(s->model->d[4], 100);
}

TEST(RepairScreen, BackMainMenuAndExit)
{
    {
        StationWorld w;
        auto* s = w.open();
        auto* fix = w.openRepair(*s);
        ASSERT_NE(fix, nullptr);
        w.tap(fix->backButton.get());
        // Going back sends a single message, takes the repair screen away and shows the station's
        // own views again, which were hidden under it.
        EXPECT_EQ(w.sent(), (Strings{R"({"t":18})"}));
        EXPECT_EQ(w.shownChild<STOFixViewController>(*s), nullptr);
        EXPECT_FALSE(s->viewWithButtons->isHidden());
    }
    {
        StationWorld w;
        auto* s = w.open();
        auto* fix = w.openRepair(*s);
        w.tap(fix->mainMenuButton.get());
        EXPECT_EQ(w.sent(), (Strings{R"({"t":18})"}));
        EXPECT_FALSE(s->viewWithButtons->isHidden());
    }
    {
        StationWorld w;
        auto* s = w.open();
        // An open door is stored beforehand, so that a cleared state after the exit could be told
        // from one left alone.
        ReviewModel opened;
        opened.doorIsOpen = true;
        opened.save();
        auto* fix = w.openRepair(*s);
        w.tap(fix->exitButton.get());
        EXPECT_EQ(w.sent(), (Strings{R"({"t":18})", R"({"t":0})"}));
        EXPECT_EQ(w.h.screen(kTuning), nullptr);
        EXPECT_TRUE(ReviewModel::load().doorIsOpen) << "the repair screen's exit leaves the review's state";
        // The stored state outlives this world, so it is cleared here to keep the open door out of
        // later tests.
        ReviewModel::reset();
    }
}

TEST(ServiceStation, ReviewAndExit)
{
    StationWorld w;
    auto* s = w.open();
    w.tap(s->reviewButton.get());
    EXPECT_EQ(w.sent(), (Strings{R"({"t":27})"}));
    EXPECT_NE(w.shownChild<ReviewViewController>(*s), nullptr);
    w.h.clearPosts();
    // The button outlives the screen it closes: the second tap finds the screen gone.
    const auto exit = s->exitButton;
    w.tap(exit.get());
    w.tap(exit.get());
    EXPECT_EQ(w.sent(), (Strings{R"({"t":18})", R"({"t":0})"}));
    EXPECT_EQ(w.h.screen(kTuning), nullptr);
}

TEST(ServiceStation, LooksAt1280x720)
{
    StationWorld w(uiharness::WindowPixels{1280, 720});
    auto* s = w.open();
    w.tap(w.mode(*s, 0));
    w.h.advance(0.5);
    auto* fix = w.shownChild<STOFixViewController>(*s);
    ASSERT_NE(fix, nullptr);
    EXPECT_TRUE(w.h.snapshot("tuning_repair_diagnosis").ok);
    w.says(R"({"t":6,"d":[30,100,75,100,40,10,95]})");
    // Mode and badge are set directly, so the picture does not depend on a purchase card having
    // run its course.
    fix->tunningType = TunningType::fix;
    fix->showActualBadge();
    w.selectPart(*fix, 4);
    w.h.advance(0.5);
    EXPECT_TRUE(w.h.snapshot("tuning_repair_fix").ok);
}

TEST(ServiceStation, MainScreenLooksAt1280x720)
{
    StationWorld w(uiharness::WindowPixels{1280, 720});
    auto* s = w.open();
    ASSERT_NE(s, nullptr);
    w.tap(w.mode(*s, 1));
    // Choosing tuning marks that button as selected but also covers the station with its child.
    // The child's view is taken away and the station's views are shown again, so the picture has
    // the main screen alone.
    w.shownChild<RecordingGroupChoice>(*s)->view().removeFromSuperview();
    for (const auto& v : s->view().subviews())
        v->setHidden(false);
    w.h.advance(0.5);
    EXPECT_TRUE(w.h.snapshot("tuning_service_station").ok);
}

// The largest car price and money and a long car name read in every window the fit check
// lays the screen out in.
TEST(ServiceStation, TheLargestValuesFitEveryWindow)
{
    StationWorld w(uiharness::WindowPixels{1280, 720});
    // Unlike Opening, this helper is given keys that begin with their own comma.
    auto* s = w.open(tuningtest::LongestOpening(1, R"(,"a":0,"d":[30,100,75,100,100,10,95],"k":[101,1,102,2,111,0,121,0,131,1,199,0,7])"));
    ASSERT_NE(s, nullptr);
    w.h.advance(0.5);
    // The report lists what does not fit, so an empty one is the pass.
    EXPECT_EQ(w.h.fitReport("longest_tuning_station"), "");
}
