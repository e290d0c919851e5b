// The radial vehicle menu through the real router: what the opening list and the server's
// state messages switch on, what each tap sends, the sub-menus, and its two scales.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/screens/interaction/RadialMenuViewController.h"
#include "tests/screens_interaction/InteractionTestSupport.h"

using GUIID = GUIManager::GUIID;

namespace {

// Asks the screen for the button of each code from 1 to 20 and dereferences the answer unchecked,
// so buttonForCode has to know all of them. Codes 4, 7 and 20 belong to the openers, so an opener
// whose sub-menu is showing would be listed too.
std::set<int> SelectedCodes(const RadialMenuViewController& s)
{
    std::set<int> on;
    for (int code = 1; code <= 20; ++code)
        if (s.buttonForCode(code)->isSelected())
            on.insert(code);
    return on;
}

// The defaulted comparison lets one EXPECT_EQ cover all three openers. Values are given in the
// order turbo, light, suspension.
struct OpenerImages {
    std::string turbo, light, suspension;
    bool operator==(const OpenerImages&) const = default;
};

// Reads the normal-state pictures, which tell whether a function of the group is on. That is
// separate from an opener's selected flag, which follows its sub-menu.
OpenerImages Openers(const RadialMenuViewController& s)
{
    return {ImageName(*s.turboButton), ImageName(*s.lightButton), ImageName(*s.suspensionButton)};
}

const OpenerImages kAllOff{"radial_turbo_not_checked", "radial_light_not_checked", "radial_suspension_not_checked"};

// Writes count copies of code and then last, so the list has count + 1 entries: ManyCodes(3, 2, 1)
// gives [2,2,2,1].
std::string ManyCodes(size_t count, int code, int last)
{
    std::string s = "[";
    for (size_t i = 0; i < count; ++i)
        s += std::to_string(code) + ",";
    return s + std::to_string(last) + "]";
}

}  // namespace

// Every case opens its own menu, so nothing carries over between them. Turbo and suspension modes
// exclude one another within their group, while several lights can be on together, as 12 and 15
// are.
TEST(RadialMenu, TheOpeningListSwitchesOnItsFunctionsOneModePerGroup)
{
    struct Case {
        std::string opening;
        std::set<int> on;
        OpenerImages openers;
    };
    // Precedence decides and not list order: [10,9] leaves 9, and [19,16,18] leaves 19. The number
    // 2147483647 decodes but has no button, whereas 2147483648 is one past a 32-bit int and spoils
    // the whole list. In the last case the bound is filled with 2s, so the 1 after them is
    // dropped.
    const std::vector<Case> cases = {
        {R"({"o":1})", {}, kAllOff},
        {R"({"o":1,"s":null})", {}, kAllOff},
        {R"({"o":1,"s":[]})", {}, kAllOff},
        {R"({"o":1,"s":[1,2,3,5,6]})", {1, 2, 3, 5, 6}, kAllOff},
        // comfort plus stands before sport, hydraulics before the pneumatics
        {R"({"o":1,"s":[10,9]})", {9}, {"radial_turbo_checked", "radial_light_not_checked", "radial_suspension_not_checked"}},
        {R"({"o":1,"s":[19,16,18]})", {19}, {"radial_turbo_not_checked", "radial_light_not_checked", "radial_suspension_checked"}},
        {R"({"o":1,"s":[12,15]})", {12, 15}, {"radial_turbo_not_checked", "radial_light_checked", "radial_suspension_not_checked"}},
        // codes of no function and the openers' codes change nothing
        {R"({"o":1,"s":[0,4,7,20,21,-1,2147483647]})", {}, kAllOff},
        // an opening that does not decode opens with nothing on
        {R"({"o":1,"s":"1,2"})", {}, kAllOff},
        {R"({"o":1,"s":[1.5,2]})", {}, kAllOff},
        {R"({"o":1,"s":{"a":1}})", {}, kAllOff},
        {R"({"o":1,"s":[2147483648]})", {}, kAllOff},
        // a huge list is cut: only the first codes are taken
        {R"({"o":1,"s":)" + ManyCodes(RadialMenuViewController::kMaxActiveCodes, 2, 1) + "}", {2}, kAllOff},
    };
    for (const Case& c : cases) {
        // The last opening holds a very long list, so the trace shows just its start.
        SCOPED_TRACE(c.opening.substr(0, 80));
        InteractionHarness t;
        auto s = t.open<RadialMenuViewController>(GUIID::DIALOG_RADIAL_MENU, c.opening);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(SelectedCodes(*s), c.on);
        EXPECT_EQ(Openers(*s), c.openers);
        // A sub-menu that is not shown is detached from the view tree, though its view object
        // exists from the start; a null superview is therefore the test for closed.
        EXPECT_EQ(s->radialBacgroundMoreLight->superview(), nullptr) << "no sub-menu is shown at first";
        EXPECT_TRUE(t.h.posts().empty());
    }
}

// One menu lives through all the steps, so each expectation builds on the state the earlier steps
// left. Adding, removing or moving a step changes what the later ones must expect.
TEST(RadialMenu, StateMessagesChangeOneFunctionAndNeverAnOpener)
{
    struct Step {
        std::string message;
        std::set<int> on;
        OpenerImages openers;
    };
    const OpenerImages lightOn{"radial_turbo_not_checked", "radial_light_checked", "radial_suspension_not_checked"};
    const OpenerImages lightAndTurbo{"radial_turbo_checked", "radial_light_checked", "radial_suspension_not_checked"};
    // The refused 10 is not remembered: once 9 goes off, 10 does not come on in its place. A state
    // of 5 switches on just as 1 does, and 0 switches off, but true is no number and spoils the
    // message. Codes 8, 9 and 10 share the turbo opener's picture.
    const std::vector<Step> steps = {
        {R"({"t":13,"s":1})", {13}, lightOn},
        {R"({"t":9,"s":1})", {9, 13}, lightAndTurbo},
        // sport loses to comfort plus, which the server has to turn off first
        {R"({"t":10,"s":1})", {9, 13}, lightAndTurbo},
        {R"({"t":9,"s":0})", {13}, lightOn},
        {R"({"t":8,"s":5})", {8, 13}, lightAndTurbo},
        {R"({"t":8,"s":0})", {13}, lightOn},
        // outside 1..19, an opener's code, or a message that does not decode: nothing
        {R"({"t":0,"s":1})", {13}, lightOn},
        {R"({"t":20,"s":1})", {13}, lightOn},
        {R"({"t":21,"s":1})", {13}, lightOn},
        {R"({"t":-1,"s":1})", {13}, lightOn},
        {R"({"t":4,"s":1})", {13}, lightOn},
        {R"({"t":7,"s":1})", {13}, lightOn},
        {R"({"t":3})", {13}, lightOn},
        {R"({"s":1})", {13}, lightOn},
        {R"({"t":"3","s":1})", {13}, lightOn},
        {R"({"t":3,"s":true})", {13}, lightOn},
        {R"({"t":3,"s":99999999999999999999})", {13}, lightOn},
        {R"([3,1])", {13}, lightOn},
        {R"({"t":13,"s":0})", {}, kAllOff},
    };
    InteractionHarness t;
    auto s = t.open<RadialMenuViewController>(GUIID::DIALOG_RADIAL_MENU, R"({"o":1})");
    ASSERT_NE(s, nullptr);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.message);
        t.h.route(GUIID::DIALOG_RADIAL_MENU, step.message);
        EXPECT_EQ(SelectedCodes(*s), step.on);
        EXPECT_EQ(Openers(*s), step.openers);
    }
    EXPECT_TRUE(t.h.posts().empty()) << "state messages send nothing";
    // Messages that do not decode are dropped without closing the menu.
    EXPECT_TRUE(t.isOpen(GUIID::DIALOG_RADIAL_MENU));
}

// These buttons do not change their own look. A tap posts a code, and the selected flag moves when
// the server's state message arrives, so the menu shows the server's state and not the player's
// wish.
TEST(RadialMenu, EveryTapSendsItsCodeOnceAndTogglesWaitForTheServer)
{
    InteractionHarness t;
    auto s = t.open<RadialMenuViewController>(GUIID::DIALOG_RADIAL_MENU, R"({"o":1})");
    ASSERT_NE(s, nullptr);
    for (const char* name : {"parkingButton", "keyButton", "doorButton", "launchButton", "engineButton"}) {
        SCOPED_TRACE(name);
        // Each button starts from an empty record, so a tap that posted twice would show up as two
        // entries below.
        t.h.clearPosts();
        auto* b = dynamic_cast<ui::Button*>(t.h.find(name));
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(t.h.tap(b));
        // The tag is the code a tap sends, so a button tagged 5 has to post {"t":5}.
        EXPECT_EQ(t.jsons(GUIID::DIALOG_RADIAL_MENU), std::vector<std::string>{"{\"t\":" + std::to_string(b->tag()) + "}"});
        EXPECT_FALSE(b->isSelected()) << "the look waits for the server's state";
    }
    // The server answers the doors' tap; then the doors look on.
    t.h.route(GUIID::DIALOG_RADIAL_MENU, R"({"t":3,"s":1})");
    EXPECT_TRUE(s->doorButton->isSelected());
    EXPECT_TRUE(t.isOpen(GUIID::DIALOG_RADIAL_MENU));
}

// An opener differs from the other buttons: the tap changes its own look at once, without waiting
// for the server, and both the showing and the hiding tap post its code.
TEST(RadialMenu, AnOpenerShowsAndHidesItsSubmenuAndSendsItsCodeEachTime)
{
    struct Case {
        const char* opener;
        const char* quadrant;
        const char* plain;
        const char* withSubmenu;
        const char* background;
        std::vector<const char*> buttons;
        int code;
    };
    // Each row ties an opener to the quadrant behind it, the quadrant's two pictures, the sub-menu
    // background, the four buttons on it and the code the opener sends.
    const std::vector<Case> cases = {
        {"lightButton", "radialBackgroundLight", "radial_bg_door_light", "radial_bg_door_light_and_submenu",
         "radialBacgroundMoreLight", {"backLightButton", "longLightButton", "lightsButton", "stroboscopeButton"}, 20},
        {"suspensionButton", "radialBackgroundSuspension", "radial_bg_control_suspension",
         "radial_bg_control_suspension_and_submenu", "radialBacgroundMoreSuspension",
         {"pnevmoOneButton", "pnevmoTwoButton", "pnevmoThreeButton", "gidravButton"}, 4},
        {"turboButton", "radialBackgroundTurbo", "radial_bg_turbo_engine", "radial_bg_turbo_engine_and_submenu",
         "radialBacgroundMoreTurbo", {"driftButton", "comfortPlusButton", "sportButton", "sportPlusButton"}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opener);
        // A fresh menu per opener starts with no posts, which the count of three further down
        // relies on.
        InteractionHarness t;
        auto s = t.open<RadialMenuViewController>(GUIID::DIALOG_RADIAL_MENU, R"({"o":1})");
        ASSERT_NE(s, nullptr);
        auto* opener = dynamic_cast<ui::Button*>(t.h.find(c.opener));
        auto* quadrant = dynamic_cast<ui::ImageView*>(t.h.find(c.quadrant));
        ASSERT_TRUE(opener && quadrant);
        ASSERT_TRUE(t.h.tap(opener));
        EXPECT_TRUE(opener->isSelected());
        // The quadrant swaps its picture together with the sub-menu, so the two must change in the
        // same tap.
        EXPECT_EQ(quadrant->image()->name(), c.withSubmenu);
        ASSERT_NE(t.h.find(c.background), nullptr);
        for (const char* b : c.buttons) {
            ui::View* v = t.h.find(b);
            ASSERT_NE(v, nullptr) << b;
            // Being in the tree is not enough: a button without a width could not be seen or hit.
            EXPECT_GT(v->frame().width(), 0) << b;
        }
        // A sub-menu button sends its own code.
        ASSERT_TRUE(t.h.tap(t.h.find(c.buttons[0])));
        ASSERT_TRUE(t.h.tap(opener));
        EXPECT_FALSE(opener->isSelected());
        EXPECT_EQ(quadrant->image()->name(), c.plain);
        // The harness finds nothing by this name once the sub-menu is detached, and its buttons
        // have to leave with it.
        EXPECT_EQ(t.h.find(c.background), nullptr);
        for (const char* b : c.buttons)
            EXPECT_EQ(t.h.find(b), nullptr) << b;
        const std::string code = "{\"t\":" + std::to_string(c.code) + "}";
        const auto sent = t.jsons(GUIID::DIALOG_RADIAL_MENU);
        // The three posts are the opener, the sub-menu button and the opener again. The size is
        // asserted first because the indexes below are unchecked.
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[0], code);
        EXPECT_EQ(sent[2], code);
    }
}

// While the menu is open the game gets no touches, so closing has to hand them back as well as
// remove the screen. The 0 sent here lies outside the button codes 1 to 20.
TEST(RadialMenu, TheCloseButtonSendsZeroOnceAndCloses)
{
    InteractionHarness t;
    auto s = t.open<RadialMenuViewController>(GUIID::DIALOG_RADIAL_MENU, R"({"o":1,"s":[1]})");
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(GUIManager::shared().canPassTouchesToGame());
    ASSERT_TRUE(t.h.tap(s->closeRadialMenuButton.get()));
    // Gives the closing time to run before the screen's absence is checked.
    t.h.advance(0.1);
    EXPECT_EQ(t.jsons(GUIID::DIALOG_RADIAL_MENU), std::vector<std::string>{R"({"t":0})"});
    EXPECT_FALSE(t.isOpen(GUIID::DIALOG_RADIAL_MENU));
    EXPECT_TRUE(GUIManager::shared().canPassTouchesToGame());
}

// The same layout numbers are checked in a phone window and a tablet window, with k as the factor,
// so a length that missed the scaling fails in the second pass.
TEST(RadialMenu, ATabletDoublesEverySizeAndOffset)
{
    struct Case {
        double w, h;
        int size;
    };
    for (const Case& c : {Case{844, 390, 1}, Case{1180, 820, 2}}) {
        SCOPED_TRACE(c.size);
        InteractionHarness t(c.w, c.h);
        auto s = t.open<RadialMenuViewController>(GUIID::DIALOG_RADIAL_MENU, R"({"o":1})");
        ASSERT_NE(s, nullptr);
        // Both sub-menus are opened before their frames are read. Opening the turbo one leaves the
        // light one in place.
        ASSERT_TRUE(t.h.tap(s->lightButton.get()));
        ASSERT_TRUE(t.h.tap(s->turboButton.get()));
        t.h.advance(0.1);
        const double k = c.size;
        EXPECT_EQ(s->size, c.size);
        // The button is centred: in the 844 by 390 window its corner is at 422 - 30 = 392 and 195
        // - 30 = 165 with a side of 60. At 1180 by 820 the corner is at 590 - 60 = 530 and 410 -
        // 60 = 350 with a side of 120.
        EXPECT_EQ(s->closeRadialMenuButton->frame(), ui::Rect(c.w / 2 - 30 * k, c.h / 2 - 30 * k, 60 * k, 60 * k));
        EXPECT_EQ(s->radialBackgroundParking->frame().size, (ui::Size{120 * k, 120 * k}));
        // The quadrants keep one scaled point from the centre line on each side, so on the phone
        // the left one ends at 421 and the right one starts at 423.
        EXPECT_EQ(s->radialBackgroundParking->frame().maxX(), c.w / 2 - 1 * k);
        EXPECT_EQ(s->radialBackgroundLight->frame().x(), c.w / 2 + 1 * k);
        EXPECT_EQ(s->radialBacgroundMoreLight->frame().size, (ui::Size{135 * k, 160 * k}));
        // The sub-menu reaches 25 points under or over its quadrant's outer edge, 50 on a tablet.
        // The turbo one mirrors this on the left.
        EXPECT_EQ(s->radialBacgroundMoreLight->frame().x(), s->radialBackgroundLight->frame().maxX() - 25 * k);
        EXPECT_EQ(s->radialBacgroundMoreTurbo->frame().maxX(), s->radialBackgroundTurbo->frame().x() + 25 * k);
        EXPECT_EQ(s->keyButton->frame().size, (ui::Size{45 * k, 50 * k}));
        EXPECT_EQ(s->sportPlusButton->frame().size, (ui::Size{55 * k, 55 * k}));
    }
}

TEST(RadialMenu, SnapshotWithTheLightsOpen)
{
    InteractionHarness t;
    // The list has a turbo mode (9), a light (13) and a suspension mode (19), so the picture shows
    // all three openers checked.
    auto s = t.open<RadialMenuViewController>(GUIID::DIALOG_RADIAL_MENU, R"({"o":1,"s":[1,6,9,13,19]})");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(t.h.tap(s->lightButton.get()));
    ASSERT_TRUE(t.h.tap(s->turboButton.get()));
    t.h.advance(0.5);
    auto snap = t.h.snapshot("interaction_radial_menu");
    EXPECT_TRUE(snap.ok) << snap.message;
}

TEST(RadialMenu, AnOpenerNamedByTheServerStillOpensItsSubmenuOnTheFirstTap)
{
    // An opener's flag only says that its sub-menu is shown; were the server's codes 4, 7
    // and 20 to set it, the first tap would hide a sub-menu that is not there.
    InteractionHarness t;
    // The codes come by both ways, in the opening list and as state messages, since either could
    // touch the flag.
    auto s = t.open<RadialMenuViewController>(GUIID::DIALOG_RADIAL_MENU, R"({"o":1,"s":[4,7,20]})");
    ASSERT_NE(s, nullptr);
    t.h.route(GUIID::DIALOG_RADIAL_MENU, R"({"t":4,"s":1})");
    t.h.route(GUIID::DIALOG_RADIAL_MENU, R"({"t":7,"s":1})");
    // One tap each, and all three sub-menus end up attached at the same time.
    for (ui::Button* opener : {s->lightButton.get(), s->suspensionButton.get(), s->turboButton.get()})
        ASSERT_TRUE(t.h.tap(opener));
    EXPECT_NE(s->radialBacgroundMoreLight->superview(), nullptr);
    EXPECT_NE(s->radialBacgroundMoreSuspension->superview(), nullptr);
    EXPECT_NE(s->radialBacgroundMoreTurbo->superview(), nullptr);
}
