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

class KeepingScreen : public ui::ViewController, public GUIInterface {
public:
    KeepingScreen() { guiId = GUIID::DIALOG_DINER; }
    void receiveJSON(const std::string&) override {}
};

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
    w.touchMoved(4, 410, 85);
    ASSERT_EQ(h.touchPosts().size(), 4u);
    EXPECT_EQ(h.touchPosts()[3].action, 2);
    EXPECT_EQ(h.touchPosts()[3].index, 1);
    w.touchEnded(1, 100, 50);
    ASSERT_EQ(h.touchPosts().size(), 5u);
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
    h.clearTouchPosts();
    h.route(GUIID::DIALOG_DINER, R"({"o":1})");
    ASSERT_EQ(h.touchPosts().size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(h.touchPosts()[i].action, 1);
    EXPECT_FALSE(h.game().pointsArray[0].identity);
    h.clearTouchPosts();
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
    ViewController::nickName = "Вася";
    ViewController::settingsJSON = R"({"fps":30})";
    auto game = std::make_shared<ViewController>();
    game->view();
    EXPECT_EQ(ViewController::current(), game);
    EXPECT_EQ(SkelStartParams.width, 2532);
    EXPECT_EQ(SkelStartParams.height, 1170);
    EXPECT_STREQ(SkelStartParams.nickname, "\xC2\xE0\xF1\xFF") << "Windows-1251";
    EXPECT_STREQ(SkelStartParams.settingsJson, R"({"fps":30})");
    EXPECT_TRUE(UIApplication::shared().isIdleTimerDisabled());
    EXPECT_EQ(game->context, nullptr) << "no host context in tests";
    ViewController::nickName.reset();
    ViewController::settingsJSON.reset();
}

TEST(GameView, ResigningActiveWritesThePauseNotice)
{
    uiharness::ScreenHarness h;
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
    EAGLContext::setFactory([context] { return context; });
    struct Drawn : GLKViewController {
        int draws = 0;
        void glkViewDrawInRect(GLKView&, ui::Rect) override { ++draws; }
    };
    auto vc = std::make_shared<Drawn>();
    vc->displayRefresh();
    EXPECT_EQ(vc->draws, 0) << "no context: no draw";
    vc->glkView()->context = EAGLContext::makeES3();
    vc->glkView()->delegate = vc.get();
    vc->displayRefresh();
    EXPECT_EQ(vc->draws, 1);
    EXPECT_EQ(context->binds, 1);
    EAGLContext::setFactory(nullptr);
}
