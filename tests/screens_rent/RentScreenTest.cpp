// The rent screen: its four areas from the interface file, what each tap sends, leaving,
// and the server's open and close; nothing it receives changes it.
#include <gtest/gtest.h>

#include "app/screens/rent/RentViewController.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Layer.h"
#include "tests/support/HudKeptClear.h"
#include "tools/screenharness/ScreenHarness.h"

namespace {
using Strings = std::vector<std::string>;
constexpr GUIManager::GUIID kRent = GUIManager::GUIID::DIALOG_RENT;

// Wraps the screen harness for one rent screen at a time. Both constructors register the rent
// screens before a test can route to them, and what the screen sends is read back through sent().
struct RentHarness {
    explicit RentHarness(uiharness::WindowPixels pixels) : h(pixels) { RegisterRentScreens(); }
    RentHarness() { RegisterRentScreens(); }
    // Returns null when no rent screen came up. The pointer doesn't own the screen, so a test must
    // not use it once the screen has closed; it asks screen() again instead.
    RentViewController* open(const std::string& opening = R"({"o":1})")
    {
        h.route(kRent, opening);
        h.advance(0.3);
        return screen();
    }
    RentViewController* screen() { return h.screenAs<RentViewController>(kRent); }
    bool tap(const std::weak_ptr<ui::View>& area)
    {
        // The areas are weak pointers: after the screen is gone the lock yields null and the tap
        // counts as not taken. Time runs on in either case, so that a close begun by the tap is
        // through before the caller looks.
        auto v = area.lock();
        const bool taken = v && h.tap(v.get());
        h.advance(0.1);
        return taken;
    }
    Strings sent() const
    {
        Strings out;
        for (const auto& p : h.posts()) {
            // A post under another id is reported but still listed, so the caller's comparison
            // shows it too.
            EXPECT_EQ(p.guiId, 6);
            out.push_back(p.json);
        }
        return out;
    }
    uiharness::ScreenHarness h;
};
}  // namespace

TEST(RentScreen, OpensTransparentWithFourStyledAreasEachTappedOnce)
{
    RentHarness f;
    auto* s = f.open(R"({"o":1,"cars":[1,2,3],"t":9})");  // what the opening carries is not read
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->dismissTouches);
    EXPECT_EQ(s->view().backgroundColor(), ui::Color::clear());
    ASSERT_TRUE(s->viewWithAllButtons.lock());
    EXPECT_EQ(s->viewWithAllButtons.lock()->backgroundColor(), ui::Color::clear());
    for (const auto* area : {&s->exitView, &s->rendView, &s->leftView, &s->rightView}) {
        auto v = area->lock();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->gestureRecognizers().size(), 1u) << "one recognizer per area";
    }
    auto left = s->leftView.lock();
    // The radius follows the laid-out width, unlike the fixed 8 and 9 below: an area 40 wide needs
    // 20.
    EXPECT_DOUBLE_EQ(left->layer().cornerRadius(), left->bounds().width() / 2);
    EXPECT_DOUBLE_EQ(s->rendView.lock()->layer().cornerRadius(), 8);
    auto exit = s->exitView.lock();
    EXPECT_DOUBLE_EQ(exit->layer().cornerRadius(), 9);
    EXPECT_EQ(exit->layer().borderColor(), ui::Color::rgb(226, 49, 12));
    EXPECT_DOUBLE_EQ(exit->layer().borderWidth(), 1);
    // The parentheses keep the commas within the braces from splitting the macro's arguments.
    EXPECT_EQ(exit->backgroundColor(), (ui::Color{0, 0, 0, 0.7}));
    EXPECT_TRUE(f.sent().empty());
}

TEST(RentScreen, EachStepAndRentIsSentAsTappedNothingThrottled)
{
    RentHarness f;
    auto* s = f.open();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(f.tap(s->rightView));
    ASSERT_TRUE(f.tap(s->rightView));
    ASSERT_TRUE(f.tap(s->rightView));
    ASSERT_TRUE(f.tap(s->leftView));
    ASSERT_TRUE(f.tap(s->rendView));
    f.h.route(kRent, R"({"t":1,"s":"Infernus"})");  // data for the screen: dropped
    EXPECT_EQ(f.screen(), s);
    EXPECT_EQ(f.sent(), (Strings{R"({"t":3})", R"({"t":3})", R"({"t":3})", R"({"t":2})", R"({"t":1})"}));
}

TEST(RentScreen, LeavingSendsThenClosesTheServersCloseSendsNothing)
{
    {
        // The inner block destroys this harness before the second one is built, so the two never
        // run side by side.
        RentHarness f;
        auto* s = f.open();
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(f.tap(s->exitView));
        EXPECT_EQ(f.screen(), nullptr);
        EXPECT_EQ(f.sent(), (Strings{R"({"t":0,"e":0})"}));
        f.h.route(kRent, R"({"c":1})");  // nothing left to close
        EXPECT_EQ(f.sent().size(), 1u);
    }
    RentHarness f;
    ASSERT_NE(f.open(), nullptr);
    f.h.route(kRent, R"({"c":1})");
    f.h.advance(0.1);
    EXPECT_EQ(f.screen(), nullptr);
    EXPECT_TRUE(f.sent().empty());
}

TEST(RentScreen, ExitModelReadsBothKeysOrNothing)
{
    auto m = rent::RentExitModel::decode(R"({"t":0,"e":0,"x":1})");
    ASSERT_TRUE(m);
    // The unknown "x" is accepted but not carried into the encoded text.
    EXPECT_EQ(m->encode(), R"({"t":0,"e":0})");
    // A missing key, a string in place of a number and an array in place of an object each give an
    // empty result.
    for (const char* bad : {R"({"t":0})", R"({"t":0,"e":"0"})", "[]"})
        EXPECT_FALSE(rent::RentExitModel::decode(bad)) << bad;
}

// Opened while the player drives, the screen leaves the HUD's panel, the speedometer and the
// car's touch buttons clear in every window the fit check lays it out in.
TEST(RentScreen, SnapshotAt1280x720)
{
    RentHarness f(uiharness::WindowPixels{1280, 720});
    ASSERT_NE(f.open(), nullptr);
    f.h.advance(0.5);
    // The areas have to be in the fit rules before snapshot() runs.
    for (const ui::KeptClear& k : {HudPanelKeptClear(), SpeedometerKeptClear(), CarTouchButtonsKeptClear()})
        f.h.fitRules().keptClear.push_back(k);
    auto r = f.h.snapshot("rent_1280x720");
    EXPECT_TRUE(r.ok) << r.message;
}
