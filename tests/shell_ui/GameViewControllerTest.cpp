// The game view controller: start parameters, the three touch slots and their posts,
// the touch gate, the pause notice and the draw hook's context.

#include <gtest/gtest.h>

#include <cstring>

#include "app/shell/GLKView.h"
#include "app/shell/UIApplication.h"
#include "app/shell/UIScreen.h"
#include "app/shell/ViewController.h"
#include "platform/ui/NotificationCenter.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/ios.h"
#include "tools/screenharness/ScreenHarness.h"

using GUIID = GUIManager::GUIID;

namespace {

// Overrides only the message handler and leaves the decision about touches to the inherited
// default, which the touch gate test relies on to hold touches back from the game.
class KeepingScreen : public ui::ViewController, public GUIInterface {
public:
    KeepingScreen() { guiId = GUIID::DIALOG_DINER; }
    void receiveJSON(const std::string&) override {}
};

// Overrides the shared screen for one scope. The whole old value is copied before the constructor
// body changes it and is written back at the end. Declare it after the harness, because the
// harness sets up the same shared screen.
struct ScreenScale {
    UIScreen saved = UIScreen::main();
    ScreenScale(double scale, ui::Size bounds)
    {
        UIScreen::main().nativeScale = scale;
        UIScreen::main().bounds = bounds;
    }
    ~ScreenScale() { UIScreen::main() = saved; }
};

}  // namespace

// Each post carries the positions of all three slots plus the index of the one that changed. The
// actions seen here are 0 for down, 1 for up and 2 for move.
TEST(GameView, FourthFingerIsIgnoredAndALiftedFingerPostsZerosInItsSlot)
{
    uiharness::ScreenHarness h;
    ScreenScale scale(1.0, {844, 390});
    ui::Window& w = h.window();
    w.touchBegan(1, 100, 50);
    w.touchBegan(2, 200, 60);
    w.touchBegan(3, 300, 70);
    w.touchBegan(4, 400, 80);
    ASSERT_EQ(h.touchPosts().size(), 3u) << "a fourth finger never reaches the game";
    EXPECT_EQ(h.touchPosts()[2].action, 0);
    EXPECT_EQ(h.touchPosts()[2].index, 2);
    w.touchMoved(2, 210, 65);
    // Finger 4 never got a slot, so its move posts nothing and the count grows by finger 2's move
    // alone.
    w.touchMoved(4, 410, 85);
    ASSERT_EQ(h.touchPosts().size(), 4u);
    EXPECT_EQ(h.touchPosts()[3].action, 2);
    EXPECT_EQ(h.touchPosts()[3].index, 1);
    w.touchEnded(1, 100, 50);
    ASSERT_EQ(h.touchPosts().size(), 5u);
    // The lifted finger's slot reads zero, while the others keep their last positions: slot 1 has
    // the moved 210, 65 and slot 2 still has 300, 70 from its first touch.
    const TouchPost& up = h.touchPosts()[4];
    EXPECT_EQ(up.action, 1);
    EXPECT_EQ(up.index, 0);
    EXPECT_EQ(up.x[0], 0);
    EXPECT_EQ(up.y[0], 0);
    EXPECT_EQ(up.x[1], 210);
    EXPECT_EQ(up.y[1], 65);
    EXPECT_EQ(up.x[2], 300);
    EXPECT_EQ(up.y[2], 70);
    w.touchBegan(5, 500, 90);
    ASSERT_EQ(h.touchPosts().size(), 6u);
    EXPECT_EQ(h.touchPosts()[5].index, 0) << "the freed slot is taken first";
}

// 10.9 * 2 = 21.8 becomes 21 and 20.4 * 2 = 40.8 becomes 40. Rounding would give 22 and 41, and
// truncating before the multiplication would give 20 for x.
TEST(GameView, TouchPositionsArePointsTimesTheScaleTruncated)
{
    uiharness::ScreenHarness h;
    ScreenScale scale(2.0, {844, 390});
    h.window().touchBegan(1, 10.9, 20.4);
    ASSERT_EQ(h.touchPosts().size(), 1u);
    EXPECT_EQ(h.touchPosts()[0].x[0], 21);
    EXPECT_EQ(h.touchPosts()[0].y[0], 40);
}

TEST(GameView, AScreenThatKeepsTouchesStopsThemAndItsOpenReleasesTheSlots)
{
    uiharness::ScreenHarness h;
    ScreenScale scale(1.0, {844, 390});
    h.setFactory([](GUIID, const std::string&) { return std::make_shared<KeepingScreen>(); });
    h.window().touchBegan(1, 100, 100);
    // Drops the post of the first touch, so that what follows counts only the posts made by
    // opening the screen.
    h.clearTouchPosts();
    h.route(GUIID::DIALOG_DINER, R"({"o":1})");
    // One finger was down, yet all three slots are released, so the game is not left with a finger
    // held while the screen has the touches.
    ASSERT_EQ(h.touchPosts().size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(h.touchPosts()[i].action, 1);
    EXPECT_FALSE(h.game().pointsArray[0].identity);
    h.clearTouchPosts();
    // Finger 1 is still on the glass, but its slot was cleared on opening, so neither its move nor
    // its lift is posted.
    h.window().touchMoved(1, 120, 100);
    h.window().touchEnded(1, 120, 100);
    h.window().touchBegan(2, 300, 200);
    h.window().touchEnded(2, 300, 200);
    EXPECT_TRUE(h.touchPosts().empty()) << "no event while a screen keeps touches";

    h.route(GUIID::DIALOG_DINER, R"({"c":1})");
    h.window().touchBegan(3, 300, 200);
    EXPECT_EQ(h.touchPosts().size(), 1u);
}

TEST(GameView, StartParametersCarryThePixelSizeTextsAndTheInset)
{
    uiharness::ScreenHarness h;
    ScreenScale scale(3.0, {844, 390});
    // These statics must be set before view() is called, since that is the call after which the
    // start parameters are expected to be filled.
    ViewController::nickName = "Вася";
    ViewController::settingsJSON = R"({"fps":30})";
    auto game = std::make_shared<ViewController>();
    game->view();
    EXPECT_EQ(ViewController::current(), game);
    // 844 * 3 = 2532 and 390 * 3 = 1170: the game is given pixels, not points.
    EXPECT_EQ(SkelStartParams.width, 2532);
    EXPECT_EQ(SkelStartParams.height, 1170);
    EXPECT_STREQ(SkelStartParams.nickname, "\xC2\xE0\xF1\xFF") << "Windows-1251";
    EXPECT_STREQ(SkelStartParams.settingsJson, R"({"fps":30})");
    EXPECT_TRUE(UIApplication::shared().isIdleTimerDisabled());
    EXPECT_EQ(game->context, nullptr) << "no host context in tests";
    // The texts are static and would otherwise carry over into later tests.
    ViewController::nickName.reset();
    ViewController::settingsJSON.reset();
}

// A window is 390 points tall and its width follows the aspect ratio: 1280 x 720 gives 1280 * 390
// / 720, about 693.3. At 800 x 600 that would be 520, below the minimum of 568, so the width is
// fixed at 568 and the height becomes 600 * 568 / 800 = 426.
TEST(GameView, AWindowOfAnySizeShowsThePhoneScreenAndTheGameGetsItsEveryPixel)
{
    struct Case {
        int width, height;
        double pointsWide, pointsHigh;
    };
    const Case cases[] = {
        {1280, 720, 1280 * 390.0 / 720, 390}, {1920, 1080, 1280 * 390.0 / 720, 390}, {2532, 1170, 844, 390},
        {844, 390, 844, 390},                 {640, 360, 1280 * 390.0 / 720, 390},  {3840, 2160, 1280 * 390.0 / 720, 390},
        {800, 600, 568, 426},  // narrower than any phone at 390 points tall: as wide as the narrowest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const UIScreen screen = UIScreen::forPixels(c.width, c.height);
        EXPECT_NEAR(screen.bounds.width, c.pointsWide, 1e-6);
        EXPECT_NEAR(screen.bounds.height, c.pointsHigh, 1e-6);

        // The harness's window of so many pixels is that screen, and the game's start
        // parameters and a touch at a pixel carry exact pixels.
        uiharness::ScreenHarness h(uiharness::WindowPixels{c.width, c.height});
        EXPECT_EQ(h.window().pixelWidth(), c.width);
        EXPECT_NEAR(h.window().bounds().size.width, c.pointsWide, 1e-6);
        EXPECT_NEAR(UIScreen::main().bounds.height, c.pointsHigh, 1e-6);
        auto game = std::make_shared<ViewController>();
        game->view();
        EXPECT_EQ(SkelStartParams.width, c.width);
        EXPECT_EQ(SkelStartParams.height, c.height);
        // The last pixel is the strict case: positions are truncated, so a conversion to points
        // and back that landed just under a whole number would lose a pixel. The second post is
        // read because it holds both fingers.
        h.window().touchBegan(1, c.width - 1, c.height - 1);
        h.window().touchBegan(2, 7, 3);
        ASSERT_EQ(h.touchPosts().size(), 2u);
        EXPECT_EQ(h.touchPosts()[1].x[0], c.width - 1);
        EXPECT_EQ(h.touchPosts()[1].y[0], c.height - 1);
        EXPECT_EQ(h.touchPosts()[1].x[1], 7);
        EXPECT_EQ(h.touchPosts()[1].y[1], 3);
    }
}

TEST(GameView, ResigningActiveWritesThePauseNotice)
{
    uiharness::ScreenHarness h;
    // The lambda has no captures, so the vector is static; it is cleared first because it survives
    // a repeated run of the test.
    static std::vector<std::string> lines;
    lines.clear();
    DebugLog_SetSink([](const char* line) { lines.emplace_back(line); });
    ui::NotificationCenter::defaultCenter().post(kUIApplicationWillResignActiveNotification);
    DebugLog_SetSink(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ИГРА СВЕРНУТА"), std::string::npos);
}

TEST(GameView, TheDrawHookRunsOnlyWithAContextAndBindsTheDrawable)
{
    struct CountingContext : EAGLContext {
        int current = 0, binds = 0;
        bool makeCurrent() override { return ++current, true; }
        void bindDrawable() override { ++binds; }
    };
    auto context = std::make_shared<CountingContext>();
    // The factory is global. It hands out the counting context, so makeES3() below returns the
    // object whose calls are counted, and it is reset at the end of the test.
    EAGLContext::setFactory([context] { return context; });
    struct Drawn : GLKViewController {
        int draws = 0;
        void glkViewDrawInRect(GLKView&, ui::Rect) override { ++draws; }
    };
    auto vc = std::make_shared<Drawn>();
    // This refresh comes before the view has a context; the counter must stay at zero here, or the
    // later count of one would prove nothing.
    vc->displayRefresh();
    EXPECT_EQ(vc->draws, 0) << "no context: no draw";
    vc->glkView()->context = EAGLContext::makeES3();
    vc->glkView()->delegate = vc.get();
    vc->displayRefresh();
    EXPECT_EQ(vc->draws, 1);
    EXPECT_EQ(context->binds, 1);
    EAGLContext::setFactory(nullptr);
}
