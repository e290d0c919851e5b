// The client program against the testserver program, the player seated in the sample car and
// the feed opening the rent screen (screen 6) a second after: the screen leaves the
// speedometer and the car's touch buttons to the player. Its areas draw none of their red
// over the buttons of the shipped layout, and a tap on the speedometer's dial still switches
// the hazard lights (the turn-signal action reaches the server) while the screen stays open.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

// The rent areas' gradient, from (206, 14, 3) to (247, 85, 20): no HUD or touch-button colour
// is as red with as little blue.
bool RentRed(const unsigned char* p) { return p[0] >= 190 && p[1] <= 95 && p[2] <= 26 && p[0] - p[1] >= 140; }

// The car's round buttons of the shipped layout (right and bottom anchored, in 480ths of the
// window's height): accelerate, enter, brake, handbrake and horn.
std::vector<Box> CarTouchButtons(int w, int h)
{
    const double u = h / 480.0;
    struct Control {
        int x, y, width, height;
    } controls[] = {{110, 150, 70, 70}, {110, 240, 60, 60}, {110, 78, 70, 60}, {180, 168, 60, 60}, {250, 168, 60, 60}};
    std::vector<Box> boxes;
    for (const Control& c : controls)
        boxes.push_back({int(w - c.x * u), int(h - c.y * u), int(w - c.x * u + c.width * u),
                         int(h - c.y * u + c.height * u)});
    return boxes;
}

TEST(RentInCarShots, TheRentScreenLeavesTheSpeedometerAndTheTouchButtonsToThePlayer)
{
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{800, 600}}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        SCOPED_TRACE(size);
        ClientRun run{"client-rent-in-car-test"};
        // The dial: the speedometer's centre, 398 of 448ths of the height down.
        const int dialX = w / 2, dialY = int(h * 398.0 / 448.0);
        FedScreen rent{6, R"({"o":1})", "RentViewController", w, h,
                       {"--hour", "12", "--weather", "0", "--spawn", "20,0,5,1,0", "--vehicle", "400,3,5,1,0,0"}};
        rent.moment = "seated";
        rent.after = "+1 tap " + std::to_string(dialX) + " " + std::to_string(dialY) + "\n+30 quit\n";
        const ShotImage picture = ShootFedScreen(run, "rent-in-car", rent);
        ASSERT_NE(picture, nullptr);
        EXPECT_GT(CountPixels(picture.get(), w, {0, 0, w, h}, RentRed).count, 1000) << "the rent screen is shown";
        for (const Box& b : CarTouchButtons(w, h))
            EXPECT_EQ(CountPixels(picture.get(), w, b, RentRed).count, 0)
                << "a touch button at " << b.x0 << "," << b.y0 << " lies under the rent screen";
        EXPECT_TRUE(run.server.WaitForLine("testserver: action 3", std::chrono::seconds(5)))
            << "the dial's tap reached the game: " << run.server.output;
        EXPECT_EQ(run.server.output.find("for screen 6:"), std::string::npos) << "and not the rent screen";
    }
}

}  // namespace
