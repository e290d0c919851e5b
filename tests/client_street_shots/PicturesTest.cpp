// The client program as the run command starts it, headless with a screenshot, against the
// testserver program on 127.0.0.1: its pictures at a few hours and weathers, on foot and
// seated in the sample car, against goldens kept beside this file (golden/NAME.png). A
// golden is the picture an earlier build took of the same case; to take them again, run
// the program with KESTREL_TEST_SHOTS naming a folder and copy the shots from there. Real
// time with deadlines; nothing is measured.

#include <gtest/gtest.h>

#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

constexpr int kWidth = 320, kHeight = 180;

// How far a picture may stray from its golden: rounding, and a few pixels of a server call
// that arrives a frame earlier or later. A sky or light that changed by a few levels moves
// the mean over the whole picture.
constexpr int kChannelSlack = 12;             // a pixel differs when a channel is further off
constexpr int kDifferentPixelsAllowed = 230;  // 0.4% of the picture
constexpr double kMeanSlack = 0.25;           // mean distance over every channel compared

struct PictureCase {
    const char* name;
    int hour;
    int weather;
    bool inCar;
};

// Clear noon, a cloudy dusk and a foggy midnight on foot; a clear noon, a bright dawn and
// a clear night from the driver's seat of the car parked on the square. Rain and storms
// are left out: their drops fall anew in every run.
constexpr PictureCase kCases[] = {
    {"foot-noon-clear", 12, 0, false}, {"foot-dusk-cloudy", 20, 1, false}, {"foot-midnight-fog", 0, 3, false},
    {"car-noon-clear", 12, 0, true},   {"car-dawn-bright", 6, 4, true},    {"car-night-clear", 22, 0, true},
};

// Behind the car its exhaust smoke puffs from the frame the server seats the player,
// which varies by a few frames: that box of the car's shots is not compared.
constexpr Box kExhaust = {100, 60, 240, 180};
// The build line above the logo carries the build's date and time, which every build
// writes anew: its box is not compared (its letters are checked in the HUD corner tests).
constexpr Box kBuildLine = {0, 149, 120, 161};

struct Difference {
    int differentPixels = 0;
    double meanDistance = 0.0;
};

Difference Compare(const unsigned char* picture, const unsigned char* golden, bool inCar)
{
    Difference d;
    long long total = 0, compared = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (inCar && x >= kExhaust.x0 && x < kExhaust.x1 && y >= kExhaust.y0 && y < kExhaust.y1)
                continue;
            if (x >= kBuildLine.x0 && x < kBuildLine.x1 && y >= kBuildLine.y0 && y < kBuildLine.y1)
                continue;
            const size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
            int worst = 0;
            for (int c = 0; c < 3; ++c) {
                const int distance = std::abs(int(picture[i + c]) - int(golden[i + c]));
                worst = std::max(worst, distance);
                total += distance;
            }
            d.differentPixels += worst > kChannelSlack;
            compared += 3;
        }
    d.meanDistance = double(total) / double(compared);
    return d;
}

// Each case its own test: a case is a whole client run.
class ClientPictures : public testing::TestWithParam<PictureCase> {};

TEST_P(ClientPictures, AtItsHourAndWeatherThePictureIsItsGolden)
{
    const PictureCase& c = GetParam();
    const std::filesystem::path goldens = std::filesystem::path(GAME_SOURCE_DIR) / "tests/client_street_shots/golden";
    std::vector<std::string> flags = {"--hour", std::to_string(c.hour), "--weather", std::to_string(c.weather),
                                      "--spawn", "20,0,-20,1,0"};
    // The seat waits for the car to come to rest where it landed: a seat that reached the
    // client a frame after the car's create, while it fell, left it in another pose.
    if (c.inCar)
        flags.insert(flags.end(), {"--vehicle", "400,3,-20,1,0", "--seat-at-rest"});
    ClientRun run{"client-pictures-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start(flags));
    // Counted from the seat in the car: the car's lights and smoke start from it.
    const ShotImage picture =
        ShotOnceSpawned(run.home, run.port, c.name, kWidth, kHeight, "", c.inCar ? "seated" : "spawned");
    ASSERT_TRUE(run.server.WaitFor("testserver: player 7 spawned", std::chrono::seconds(5))) << run.server.output;
    ASSERT_NE(picture, nullptr);
    const std::filesystem::path path = goldens / (std::string(c.name) + ".png");
    if (!std::filesystem::exists(path))
        FAIL() << path << " is missing";
    const ShotImage golden = LoadShot(path.string(), kWidth, kHeight);
    ASSERT_NE(golden, nullptr);
    const Difference d = Compare(picture.get(), golden.get(), c.inCar);
    EXPECT_LE(d.differentPixels, kDifferentPixelsAllowed);
    EXPECT_LE(d.meanDistance, kMeanSlack);
    // A picture that strays is kept beside the test program, to be looked at.
    if (d.differentPixels > kDifferentPixelsAllowed || d.meanDistance > kMeanSlack)
        KeepBesideProgram(run.File(std::string(c.name) + ".png"));
}

INSTANTIATE_TEST_SUITE_P(OnFootAndInTheCar, ClientPictures, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PictureCase>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
