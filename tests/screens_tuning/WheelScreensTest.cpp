// The wheels screen and its wheel-part choice, opened by the router with a served
// catalogue: the rim and suspension lists with their prices and ownership, the colours and
// wheel settings asked of the game, the editors each tile opens with the part it points
// the car at, results and money, the answers to slider purchases, bad input, and the looks
// at 1280x720.
#include <gtest/gtest.h>

#include "app/screens/tuning/ChangeColorViewController.h"
#include "app/screens/tuning/PanelRegularViewController.h"
#include "app/screens/tuning/PopUpViewController.h"
#include "app/screens/tuning/TireFiringViewController.h"
#include "app/screens/tuning/TuningLook.h"
#include "app/screens/tuning/TuningChoiceViewControllerForTire.h"
#include "app/screens/tuning/TuningViewController.h"
#include "platform/ui/NotificationCenter.h"
#include "tests/screens_tuning/TuningScreenFixture.h"

using namespace tuning;
using tuningtest::FirstScreenWorld;
using tuningtest::Strings;

namespace {

// "k" is a flat list of part id and status pairs: 1101 gets 2 and 1301 gets 1. The closing 1201
// has no partner, so that part must stay at status 0.
constexpr const char* kWheelsOpening =
    R"({"o":1,"w":2,"j":1000000,"m":250000,"n":"Elegy","s":0,"k":[1101,2,1301,1,1201]})";
// Opaque and zero values are mixed in this reply. The tests check that it is kept and handed on,
// not what each entry paints.
constexpr const char* kColours =
    R"({"t":20,"a":["FF112233","FF445566","00000000","00000000","FFFFFFFF","FF00FF00","FF0000FF","FFFF0000"]})";
// Nine settings for parts 22 to 30 in order, so a part's setting sits at its id minus 22. Part 24
// reads index 2, which is 30, and the slider tests below start from that number.
constexpr const char* kDegreesAnswer = R"({"t":28,"u":[50,40,30,20,10,60,70,80,90]})";

// The declared window constructor would suppress the default one, hence the explicit default. The
// open() below also hides the base class template of the same name, so calls to that one must be
// qualified.
struct WheelsWorld : FirstScreenWorld {
    WheelsWorld() = default;
    explicit WheelsWorld(uiharness::WindowPixels p) : FirstScreenWorld(p) {}
    // Clears the messages posted during opening, so a later sent() holds just what the test itself
    // caused. A test that wants the opening messages calls the base open instead.
    TireFiringViewController* open(const std::string& opening = kWheelsOpening)
    {
        auto* s = FirstScreenWorld::open<TireFiringViewController>(opening);
        h.clearPosts();
        return s;
    }
    // The tag is the tile's index in changeViews, and at() throws on one that is out of range.
    // Callers check the result for null, which means the tap showed no choice.
    TuningChoiceViewControllerForTire* openTile(TireFiringViewController& s, int tag)
    {
        tap(s.changeViews.at(static_cast<size_t>(tag)));
        return shownChild<TuningChoiceViewControllerForTire>(s);
    }
    // Moves the clock on after the tap, so callers can look for the editor straight away.
    void tapPart(TuningChoiceViewControllerForTire& c, int row)
    {
        c.collectionView->tapItem({0, row});
        h.advance(0.3);
    }
};

}  // namespace

TEST(WheelsScreen, OpeningBuildsRimsAndSuspensionWithPricesAndAsksForTheCarsValues)
{
    WheelsWorld w;
    // The qualified call keeps the posts that WheelsWorld::open would clear, because the next
    // check is about them.
    auto* s = w.FirstScreenWorld::open<TireFiringViewController>(kWheelsOpening);
    ASSERT_NE(s, nullptr);
    // Order matters here: the look request comes first, then the colours and the settings, both
    // asked for with empty lists.
    EXPECT_EQ(w.sent(), (Strings{R"({"t":19})", R"({"t":20,"a":[]})", R"({"t":28,"u":[]})"}));
    ASSERT_EQ(s->disks.size(), 1u);
    ASSERT_EQ(s->podveska.size(), 2u);
    // The row pointers refer to the screen's own lists, so the table is valid only while this
    // screen lives.
    struct Part {
        const std::vector<Entry>* row;
        size_t index;
        int64_t id, screenId, cost, status;
    };
    // Hand-worked for a car of 1 000 000.
    const Part parts[] = {
        {&s->disks[0], 0, 1101, 31, 20000, 2},     // 10 000 + 1 %; pair → 2
        {&s->disks[0], 1, 1102, 31, 20000, 0},
        {&s->podveska[0], 0, 1201, 34, 190000, 0},  // 150 000 + 4 %; its pair is unpaired
        {&s->podveska[1], 0, 1301, 35, 450000, 1},  // 150 000 + 30 %; pair → 1
    };
    for (const auto& p : parts) {
        // The size is asserted before indexing, so a short list fails the test instead of reading
        // past its end.
        ASSERT_GT(p.row->size(), p.index);
        const auto& e = (*p.row)[p.index];
        EXPECT_EQ(e->id, p.id);
        EXPECT_EQ(e->screenId, p.screenId) << p.id;
        EXPECT_EQ(e->cost, p.cost) << p.id;
        EXPECT_EQ(e->status, p.status) << p.id;
    }
    EXPECT_EQ(s->disks[0].size(), 2u) << "the launch control and the spoiler are in no list";
    EXPECT_EQ(s->podveska[0].size(), 1u);
    EXPECT_EQ(s->podveska[1].size(), 1u);
    // The screen keeps two separate objects, so a money update has to be written to both; a later
    // test checks that it is.
    EXPECT_NE(s->data, s->model) << "two records of the same car";
    EXPECT_EQ(s->carName->text(), "Elegy");
    EXPECT_EQ(s->moneyLabel->text(), "250 000");
}

TEST(WheelsScreen, OwnershipPairsThatAreNotWholeNumbersChangeNothing)
{
    // In turn: an id without a status, a status sent as a string, an object in place of the list,
    // and a whole number that is none of the statuses 0, 1 and 2 used here. Rim 1101 must stay at
    // 0 in all four, and the screen must still open.
    const char* openings[] = {
        R"({"o":1,"w":2,"j":1000000,"m":1,"n":"Elegy","s":0,"k":[1101]})",
        R"({"o":1,"w":2,"j":1000000,"m":1,"n":"Elegy","s":0,"k":[1101,"2"]})",
        R"({"o":1,"w":2,"j":1000000,"m":1,"n":"Elegy","s":0,"k":{"1101":2}})",
        R"({"o":1,"w":2,"j":1000000,"m":1,"n":"Elegy","s":0,"k":[1101,7]})",
    };
    for (const char* opening : openings) {
        // A fresh world for each opening, so no ownership carries over from the one before.
        WheelsWorld w;
        auto* s = w.open(opening);
        ASSERT_NE(s, nullptr) << opening;
        EXPECT_EQ(s->disks[0][0]->status, 0) << opening;
    }
}

TEST(WheelsScreen, TheGamesRepliesAreKeptAndHandedToLaterChoicesOnly)
{
    WheelsWorld w;
    auto* s = w.open();
    // Opened before any reply arrives. A choice takes the colours and settings when it is created,
    // so this one must stay without them even after the screen has them.
    auto* early = w.openTile(*s, 2);
    ASSERT_NE(early, nullptr);
    w.says(kColours);
    w.says(kDegreesAnswer);
    ASSERT_TRUE(s->colors.has_value());
    ASSERT_TRUE(s->degrees.has_value());
    // Index 3 belongs to part 25, whose setting in the reply is 20.
    EXPECT_EQ(s->degrees->u[3], 20);
    EXPECT_FALSE(early->colors.has_value()) << "a choice open before the replies keeps none";
    EXPECT_FALSE(early->degrees.has_value());
    // The early choice has to go first; otherwise the lookup for the next one could find it
    // instead.
    early->closeScreen();
    w.h.advance(0.2);
    auto* later = w.openTile(*s, 1);
    ASSERT_NE(later, nullptr);
    ASSERT_TRUE(later->degrees.has_value());
    EXPECT_EQ(later->degrees->u, s->degrees->u);
    // "u" is a string here instead of a list. The reply is dropped before anything is stored, so
    // index 0 still reads 50.
    w.says(R"({"t":28,"u":"wide"})");  // a bad reply keeps the last good one
    ASSERT_TRUE(s->degrees.has_value());
    EXPECT_EQ(s->degrees->u[0], 50);
}

TEST(WheelsScreen, EachPartOpensItsEditorAndPointsTheCarAtIt)
{
    enum class Editor { panel, colour, detail, none };
    // tile and row are the two taps, and id is the part the car must be pointed at. ids is filled
    // for detail editors alone and lists the catalogue parts they must offer, in order.
    struct Case {
        int tile, row;
        int64_t id;
        Editor editor;
        const char* title;
        std::vector<int64_t> ids;
    };
    // Within a tile the id grows with the row: tile 1 starts at 24, so row 3 gives 27 and row 6
    // gives 30. The spoiler and launch control of the catalogue must not turn up in any of the id
    // lists.
    const Case cases[] = {
        {0, 0, 22, Editor::panel, "Общий клиренс", {}},
        {0, 1, 23, Editor::panel, "Отдельный клиренс", {}},
        {1, 0, 24, Editor::panel, "Вылет передних колес", {}},
        {1, 3, 27, Editor::panel, "Развал задних колес", {}},
        {1, 6, 30, Editor::panel, "Радиус колес", {}},
        {2, 0, 31, Editor::detail, "Диски", {1101, 1102}},
        {2, 1, 32, Editor::colour, "Цвет дисков", {}},
        {3, 0, 34, Editor::detail, "Гидравлика", {1201}},
        {3, 1, 35, Editor::detail, "Пневмоподвеска", {1301}},
    };
    for (const auto& c : cases) {
        WheelsWorld w;
        auto* s = w.open();
        // Both replies must come before the tile is tapped, since a choice opened earlier would
        // have nothing to pass to its editor.
        w.says(kColours);
        w.says(kDegreesAnswer);
        auto* choice = w.openTile(*s, c.tile);
        ASSERT_NE(choice, nullptr) << c.id;
        // Drops whatever opening the tile posted, so the message checked below is the part tap's
        // alone.
        w.h.clearPosts();
        w.tapPart(*choice, c.row);
        EXPECT_EQ(choice->id, c.id);
        EXPECT_EQ(w.sent(), (Strings{R"({"t":21,"s":)" + std::to_string(c.id) + "}"})) << c.id;
        ui::View* editor = nullptr;
        switch (c.editor) {
        case Editor::panel: {
            auto* panel = FirstScreenWorld::shownChild<PanelRegularViewController>(*choice);
            ASSERT_NE(panel, nullptr) << c.id;
            EXPECT_EQ(panel->selectorId, c.id);
            EXPECT_EQ(panel->titleSlider->text(), c.title);
            ASSERT_TRUE(panel->degrees.has_value());
            // The same object, not an equal copy: the panel works on the screen's own record.
            EXPECT_EQ(panel->data.get(), s->data.get());
            editor = &panel->view();
            break;
        }
        case Editor::colour: {
            auto* colour = FirstScreenWorld::shownChild<ChangeColorViewController>(*choice);
            ASSERT_NE(colour, nullptr) << c.id;
            EXPECT_EQ(colour->selectorId, c.id);
            EXPECT_EQ(colour->titleChange->text(), c.title);
            EXPECT_TRUE(colour->colors.has_value());
            editor = &colour->view();
            break;
        }
        case Editor::detail: {
            auto* detail = FirstScreenWorld::shownChild<TuningViewController>(*choice);
            ASSERT_NE(detail, nullptr) << c.id;
            EXPECT_EQ(detail->titleLabel->text(), c.title);
            std::vector<int64_t> ids;
            for (const auto& e : detail->items)
                ids.push_back(e->id);
            EXPECT_EQ(ids, c.ids);
            // The screen must know the detail opened two levels below it, as server answers arrive
            // at the screen and have to show on that detail too.
            EXPECT_EQ(s->openDetail().get(), detail);
            editor = &detail->view();
            break;
        }
        case Editor::none:
            break;
        }
        // The editor is laid over the choice as one of its subviews, so it must be the one left
        // visible.
        for (const auto& v : choice->view().subviews())
            EXPECT_EQ(v->isHidden(), v.get() != editor) << c.id;
        // The view's layer list includes the editor's own layer, which is skipped; whatever else
        // is in it must be hidden or it would show through.
        for (const auto& l : choice->view().layer().sublayers()) {
            if (l.get() != &editor->layer()) {
                EXPECT_TRUE(l->isHidden()) << "the choice's gradients hide under its editor";
            }
        }
    }
}

TEST(WheelsScreen, AnInstalledRimShowsOnlyWhenTheServerAnswersAndMoneyReachesBothRecords)
{
    WheelsWorld w;
    auto* s = w.open();
    auto* choice = w.openTile(*s, 2);
    w.tapPart(*choice, 0);
    auto* detail = FirstScreenWorld::shownChild<TuningViewController>(*choice);
    ASSERT_NE(detail, nullptr);
    w.h.clearPosts();
    // Row 1 is rim 1102. The preview message carries 1080 while the purchase further down carries
    // the catalogue id, so the two numbers must not be swapped.
    detail->collectionView->tapItem({0, 1});
    w.h.advance(0.3);
    EXPECT_EQ(w.sent(), (Strings{R"({"t":22,"d":1080})"})) << "the rim is fitted to the car as a preview";
    w.h.clearPosts();
    w.tap(detail->diagnostic);
    auto* card = FirstScreenWorld::shownChild<PopUpViewController>(*detail);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->cost, "20000");
    // Confirmed twice on purpose: one purchase may leave, followed by one look request. The rim
    // keeps status 0 because nothing has been answered yet.
    w.tap(card->fixButton);
    w.tap(card->fixButton);
    EXPECT_EQ(w.sent(), (Strings{R"({"t":7,"d":1102})", R"({"t":19})"}));
    EXPECT_EQ(s->disks[0][1]->status, 0);
    w.h.clearPosts();
    // "p" names the part now fitted and "r" the one it replaces: 1102 goes from 0 to 2, and 1101
    // drops from 2 to 1, still owned. The money is 250 000 less the price of 20 000.
    w.says(R"({"t":7,"p":1102,"r":1101,"m":230000})");
    EXPECT_EQ(s->disks[0][1]->status, 2);
    EXPECT_EQ(s->disks[0][0]->status, 1);
    EXPECT_EQ(w.sent(), (Strings{R"({"t":19})"}));
    EXPECT_EQ(s->model->m(), 230000);
    EXPECT_EQ(s->data->m(), 230000);
    EXPECT_EQ(s->moneyLabel->text(), "230 000");
    EXPECT_EQ(detail->moneyLabel->text(), "230 000");
}

TEST(WheelsScreen, TheServersAnswersToSliderPurchasesReachThePanelInOrderAndARefusalIsUndone)
{
    // slider and stockShown are the panel's state after all the answers. A purchase shows as
    // bought once it is sent, so a refusal has to undo that and a success leaves it alone.
    struct Case {
        const char* what;
        std::vector<int> buys;  // the settings bought, one after the other
        Strings answers;
        int slider;
        bool stockShown;
        Strings sent;  // after the answers
    };
    // Answers match purchases in the order sent. When 70 is refused while 80 still waits, the
    // slider stays at 80 and the car is sent nothing. When 70 is bought and 80 refused, both
    // return to 70, the last setting paid for. A missing "s" counts as a refusal, and so does 2,
    // but a string "s" is ignored and leaves the purchase waiting.
    const Case cases[] = {
        {"refused", {70}, {R"({"t":12,"s":0})"}, 30, false, {R"({"t":24,"d":30})", R"({"t":19})"}},
        {"no answer word", {70}, {R"({"t":12})"}, 30, false, {R"({"t":24,"d":30})", R"({"t":19})"}},
        {"bought", {70}, {R"({"t":12,"s":1})"}, 70, true, {R"({"t":19})"}},
        {"not a word", {70}, {R"({"t":12,"s":"0"})"}, 70, true, {}},
        {"a colour's answer", {70}, {R"({"t":1,"s":0})"}, 70, true, {}},
        {"refused, then the later bought", {70, 80}, {R"({"t":12,"s":0})", R"({"t":12,"s":1})"}, 80, true,
         {R"({"t":19})"}},
        {"bought, then the later refused", {70, 80}, {R"({"t":12,"s":1})", R"({"t":12,"s":2})"}, 70, true,
         {R"({"t":19})", R"({"t":24,"d":70})", R"({"t":19})"}},
    };
    for (const auto& c : cases) {
        WheelsWorld w;
        auto* s = w.open();
        w.says(kDegreesAnswer);
        auto* choice = w.openTile(*s, 1);
        ASSERT_NE(choice, nullptr);
        w.tapPart(*choice, 0);
        auto* panel = FirstScreenWorld::shownChild<PanelRegularViewController>(*choice);
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->slider->value(), 30) << "the car's setting of part 24";
        for (int setting : c.buys) {
            panel->slider->setValue(setting);
            // The handler is called directly, so the test does not depend on setValue reporting a
            // change made from code.
            panel->sliderAction();
            w.tap(panel->orangeView);
            auto* card = FirstScreenWorld::shownChild<PopUpViewController>(*panel);
            ASSERT_NE(card, nullptr) << c.what;
            w.tap(card->fixButton);
        }
        EXPECT_FALSE(panel->viewWithStock->isHidden()) << c.what;
        // One entry waits for each purchase sent, so two quick purchases must leave two entries
        // for the answers to match.
        EXPECT_EQ(s->awaitingBuys.size(), c.buys.size()) << c.what;
        w.h.clearPosts();
        // Feeding the answers one by one keeps their order, which is all that ties an answer to
        // its purchase.
        for (const auto& answer : c.answers)
            w.says(answer);
        EXPECT_EQ(panel->slider->value(), c.slider) << c.what;
        EXPECT_EQ(panel->percentLabel->text(), std::to_string(c.slider) + " %") << c.what;
        EXPECT_EQ(panel->viewWithStock->isHidden(), !c.stockShown) << c.what;
        EXPECT_EQ(w.sent(), c.sent) << c.what;
    }
}

TEST(WheelsScreen, ResultsAndMoneyTable)
{
    // rim0 is the status of rim 1101, which opens at 2, and air0 that of part 1301, which opens at
    // 1. Each row starts from that state in a new world.
    struct Case {
        const char* message;
        int64_t rim0, air0;
        int64_t money;
        Strings sent;
    };
    // When "p" and "r" name the same part, it ends at 1, not 2. An unknown id changes no status
    // but still asks for the look again. Money needs a message type and a whole number: without
    // "t", or as a string, it is ignored, while 0 is a real amount and is stored.
    const Case cases[] = {
        {R"({"t":5,"r":1301})", 2, 1, 250000, {R"({"t":19})"}},
        {R"({"t":5,"r":4242})", 2, 1, 250000, {R"({"t":19})"}},
        {R"({"t":10,"p":1301,"r":1301})", 2, 1, 250000, {R"({"t":19})"}},
        {R"({"t":7,"p":1301,"r":1101})", 1, 2, 250000, {R"({"t":19})"}},
        {R"({"t":40,"m":500})", 2, 1, 500, {}},
        {R"({"m":500})", 2, 1, 250000, {}},
        {R"({"t":40,"m":"500"})", 2, 1, 250000, {}},
        {R"({"t":12,"s":1})", 2, 1, 250000, {R"({"t":19})"}},
        {R"({"t":1,"s":0,"m":0})", 2, 1, 0, {}},
        {R"({"t":7,"p":1301})", 2, 1, 250000, {}},  // no "r": dropped whole
    };
    for (const auto& c : cases) {
        WheelsWorld w;
        auto* s = w.open();
        w.says(c.message);
        EXPECT_EQ(s->disks[0][0]->status, c.rim0) << c.message;
        EXPECT_EQ(s->podveska[1][0]->status, c.air0) << c.message;
        EXPECT_EQ(s->model->m(), c.money) << c.message;
        EXPECT_EQ(w.sent(), c.sent) << c.message;
    }
}

TEST(WheelsScreen, SuspensionWithoutACarRecordOpensNothingButStillPointsTheCar)
{
    WheelsWorld w;
    auto* s = w.open();
    // Built by hand to leave out the car record that a tile tap would supply. The names, pictures
    // and items are still set, so the list has a second row to tap.
    auto choice = std::make_shared<TuningChoiceViewControllerForTire>(Tabs::suspension, std::nullopt, std::nullopt);
    choice->detailsForTuning = {"Гидравлика", "Пневмоподвеска"};
    choice->imagesForDetails = {"t_hydraulics_icon", "t_pnevmo_icon"};
    choice->items = s->podveska;
    choice->delegate = s;
    PresentOverChooser(*s, choice, true);
    w.h.advance(0.2);
    w.tapPart(*choice, 1);
    EXPECT_EQ(FirstScreenWorld::shownChild<TuningViewController>(*choice), nullptr);
    // The message goes out with 0, where the same row opened from its tile sends 35.
    EXPECT_EQ(w.sent(), (Strings{R"({"t":21,"s":0})"}));
}

TEST(WheelsScreen, MainMenuWhileAnEditorIsOpenShowsTheWheelsScreenAgain)
{
    WheelsWorld w;
    auto* s = w.open();
    auto* choice = w.openTile(*s, 1);
    w.tapPart(*choice, 2);
    ASSERT_NE(FirstScreenWorld::shownChild<PanelRegularViewController>(*choice), nullptr);
    // Posted with two levels open, the choice and its panel. The screen must drop the choice and
    // unhide its own subviews, which were hidden beneath it.
    ui::NotificationCenter::defaultCenter().post(kMoveToMainMenuNotification);
    w.h.advance(0.3);
    EXPECT_EQ(FirstScreenWorld::shownChild<TuningChoiceViewControllerForTire>(*s), nullptr);
    for (const auto& v : s->view().subviews())
        EXPECT_FALSE(v->isHidden());
}

TEST(WheelsScreen, ExitRestoresTheCarAndClosesTheDialog)
{
    WheelsWorld w;
    auto* s = w.open();
    w.tap(s->exitView);
    // The order is fixed: 18 puts the car back before 0 reports the exit.
    EXPECT_EQ(w.sent(), (Strings{R"({"t":18})", R"({"t":0})"}));
    EXPECT_EQ(w.h.screen(GUIManager::GUIID::DIALOG_TUNING), nullptr);
}

TEST(WheelsScreen, LooksAt1280x720)
{
    WheelsWorld w(uiharness::WindowPixels{1280, 720});
    auto* s = w.open();
    ASSERT_NE(s, nullptr);
    // Time passes before the picture so that it is not taken in the middle of the opening.
    w.h.advance(0.5);
    EXPECT_TRUE(w.h.snapshot("tuning_wheels").ok);
    auto* wheels = w.openTile(*s, 1);
    ASSERT_NE(wheels, nullptr);
    w.h.advance(0.5);
    EXPECT_TRUE(w.h.snapshot("tuning_wheel_parts").ok);
}

// The largest car price and money and a long car name read in every window the fit check
// lays the screen out in, on the screen and on the rims' list with the prices they make.
TEST(WheelsScreen, TheLargestValuesFitEveryWindow)
{
    WheelsWorld w(uiharness::WindowPixels{1280, 720});
    // The second argument begins with a comma because it is a run of extra JSON members added to
    // the opening.
    auto* s = w.open(tuningtest::LongestOpening(2, R"(,"k":[1101,2,1301,1,1201])"));
    ASSERT_NE(s, nullptr);
    w.h.advance(0.5);
    // The whole report is compared, not a flag, so a failure prints which texts do not fit.
    EXPECT_EQ(w.h.fitReport("longest_tuning_wheels"), "") << "the screen";
    ASSERT_NE(w.openTile(*s, 1), nullptr);
    w.h.advance(0.5);
    EXPECT_EQ(w.h.fitReport("longest_tuning_wheel_parts"), "") << "the rims";
}
