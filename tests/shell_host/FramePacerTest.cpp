// Refreshes that draw no game frame keep to the game's frame limit: the pacer's waits on
// a clock the test moves, and the host pacing a still screen (the launcher's case).

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "app/shell/UIApplication.h"
#include "app/shell/host/ApplicationHost.h"
#include "app/shell/host/FramePacer.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "src/skel/apple/MainThread.h"

namespace {

using PacerClock = FramePacer::Clock;
using std::chrono::milliseconds;

// A clock that moves only when a wait sleeps or the test says so.
struct FakePacing {
    PacerClock::time_point now = PacerClock::time_point(std::chrono::seconds(100));
    std::vector<PacerClock::time_point> sleeps;
    FramePacer::Hooks hooks()
    {
        return {[this] { return now; },
                [this](PacerClock::time_point until) {
                    sleeps.push_back(until);
                    now = until;
                }};
    }
};

double Seconds(PacerClock::duration d) { return std::chrono::duration<double>(d).count(); }

TEST(FramePacer, WaitsOneFramePerRefreshAndStartsAfreshAfterASlowOne)
{
    FakePacing clock;
    FramePacer pacer(clock.hooks());
    const PacerClock::time_point start = clock.now;
    for (int i = 0; i < 5; ++i)
        pacer.wait(30);
    ASSERT_EQ(clock.sleeps.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(Seconds(clock.sleeps[i] - start), (i + 1) / 30.0, 1e-6) << i;

    // Work that took part of a frame shortens the wait; a frame late by more than one
    // frame does not make the next ones come in a burst.
    clock.now += milliseconds(10);
    pacer.wait(30);
    EXPECT_NEAR(Seconds(clock.sleeps.back() - start), 6 / 30.0, 1e-6);
    clock.now += std::chrono::seconds(1);
    const PacerClock::time_point late = clock.now;
    pacer.wait(30);
    EXPECT_NEAR(Seconds(clock.sleeps.back() - late), 1 / 30.0, 1e-6);

    // A limit below 1 reads as 60; after a reset the count starts from now.
    pacer.reset();
    const PacerClock::time_point again = clock.now;
    pacer.wait(0);
    EXPECT_NEAR(Seconds(clock.sleeps.back() - again), 1 / 60.0, 1e-6);
}

// An app whose window shows a still screen and no game view.
class StillScreenApp final : public UIApplicationDelegate {
public:
    bool didFinishLaunching() override
    {
        window_ = std::make_shared<ui::Window>(640, 360);
        window_->setRootViewController(std::make_shared<ui::ViewController>());
        window_->makeKeyAndVisible();
        return true;
    }
    unsigned supportedInterfaceOrientations() const override { return 24; }
    std::shared_ptr<ui::Window> window() const override { return window_; }

private:
    std::shared_ptr<ui::Window> window_;
};

// A small headless host paced by the test's clock.
ApplicationOptions HeadlessAt640x360(FakePacing& clock)
{
    ApplicationOptions options;
    options.width = 640;
    options.height = 360;
    options.headless = true;
    options.pacing = clock.hooks();
    return options;
}

TEST(FramePacer, TheHostKeepsAStillScreenToTheGamesFrameLimit)
{
    ASSERT_FALSE(SkelThreadStarted);
    FakePacing clock;
    ApplicationOptions options = HeadlessAt640x360(clock);
    auto app = ApplicationHost::launch(options, std::make_shared<StillScreenApp>());
    if (!app)
        GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
    const int32_t limit = SkelGlobals.maxFps;
    const PacerClock::time_point start = clock.now;
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(app->runFrame());
    ASSERT_EQ(clock.sleeps.size(), 6u);
    EXPECT_NEAR(Seconds(clock.sleeps.back() - start), 6.0 / (limit > 0 ? limit : 60), 1e-6);
    app.reset();
}

// A scripted run's host moves the kit's clock by one frame period a refresh, however long
// the refresh really took: a delayed task and a timer come due on the same refresh on a
// loaded machine as on an idle one.
TEST(FramePacer, AFrameClockedHostMovesTheKitsClockOnePeriodARefresh)
{
    ASSERT_FALSE(SkelThreadStarted);
    FakePacing clock;
    ApplicationOptions options = HeadlessAt640x360(clock);
    options.frameClock = true;
    auto app = ApplicationHost::launch(options, std::make_shared<StillScreenApp>());
    if (!app)
        GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
    const int32_t limit = SkelGlobals.maxFps > 0 ? SkelGlobals.maxFps : 60;
    const double period = 1.0 / limit;
    const double start = ui::Now();
    int taskRanOn = 0, timerFiredOn = 0;
    ui::MainQueue::asyncAfter(2.5 * period, [&] { taskRanOn = app->frames() + 1; });
    auto timer = ui::Timer::scheduledTimer(4.5 * period, false, [&](ui::Timer&) { timerFiredOn = app->frames() + 1; });
    for (int i = 0; i < 6; ++i) {
        // Each refresh takes a long while of real time.
        std::this_thread::sleep_for(milliseconds(30));
        ASSERT_TRUE(app->runFrame());
        EXPECT_NEAR(ui::Now() - start, (i + 1) * period, 1e-9) << "after refresh " << i + 1;
    }
    EXPECT_EQ(taskRanOn, 3);
    EXPECT_EQ(timerFiredOn, 5);
    app.reset();
}

}  // namespace
