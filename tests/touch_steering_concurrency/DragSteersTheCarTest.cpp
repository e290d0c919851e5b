// The touch steering in the whole app, headless, with the game thread running and joined to a
// test server on 127.0.0.1 in this process that seats the player at a sedan's wheel in the
// sample town's square. The player's settings.ini gives the screen drag to the steering
// ("Controller" "Method" 1): a finger dragged across the free screen (the look area) turns
// the wheel, which stays where the drag left it once the finger lifts. What the game does is
// read on the game thread (a step observer installed before the game starts and removed after
// it ended).

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

#include "platform/ui/Window.h"
#include "src/core/GameSteps.h"
#include "src/vehicles/Vehicle.h"
#include "tests/support/GameThreadWork.h"
#include "tests/support/HeadlessAppWithServer.h"

namespace {

using namespace wholeapp;

constexpr int32_t kSedanModel = 400;

class DragSteering : public HeadlessAppWithServer {
protected:
    static void SetUpTestSuite()
    {
        // The suite's home (LaunchWorld's, by its tag) holds the player's settings.ini.
        const std::filesystem::path files =
            std::filesystem::temp_directory_path() / ("drag-steering-test-" + std::to_string(getpid())) / "files";
        std::filesystem::create_directories(files);
        std::ofstream(files / "settings.ini") << "[Controller]\nMethod = 1\n";
        GameSteps_SetObserver(RunWorkAndCountFrames, nullptr);
        LaunchWorld("drag-steering-test", TownSquareSpawnAtTheWheel(kSedanModel, 3.0f, -20.0f), true);
    }
    static void TearDownTestSuite()
    {
        EndWorld();  // the game thread has ended
        GameSteps_SetObserver(nullptr, nullptr);
    }

    // The car's steering input, or NaN while the player is not at its wheel.
    static float SteerInput()
    {
        auto input = std::make_shared<float>(std::numeric_limits<float>::quiet_NaN());
        EXPECT_TRUE(OnGameThread([input] {
            if (const CVehicle* car = LocalPlayersVehicle(kSedanModel))
                *input = car->m_steerInput;
        }));
        return *input;
    }
};

// A finger dragged to the right across the upper middle of the screen steers right (a
// negative input, as the stick pushed right gives), and the wheel stays turned after it lifts.
TEST_F(DragSteering, AScreenDragTurnsTheWheelAndItStaysWhereTheDragLeftIt)
{
    ASSERT_TRUE(FramesUntil([] { return !std::isnan(SteerInput()); })) << "the player is not at the sedan's wheel";
    ASSERT_TRUE(GameFrames(20));
    EXPECT_EQ(SteerInput(), 0.0f);

    ui::Window& window = *gWorld->app->window();
    const double w = window.pixelWidth(), h = window.pixelHeight();
    const double y = h / 4.0;
    double x = w * 0.4;
    const int id = gWorld->nextTouch++;
    window.touchBegan(id, x, y);
    window.update();
    ASSERT_TRUE(GameFrames(2));
    for (int step = 0; step < 10; ++step) {
        x += w * 0.02;
        window.touchMoved(id, x, y);
        window.update();
        ASSERT_TRUE(GameFrames(1));
    }
    const float dragged = SteerInput();
    window.touchEnded(id, x, y);
    window.update();
    ASSERT_TRUE(GameFrames(20));
    const float after = SteerInput();
    EXPECT_LT(dragged, -0.1f) << "the drag did not steer right";
    EXPECT_LT(after, -0.1f) << "the wheel went back once the finger lifted";
}

}  // namespace
