// The client program as the run command starts it, headless with a screenshot, against the
// testserver program on 127.0.0.1: how bright the town's street is at the hours around the
// sun's term, with and without the shadow map, and under a street lamp at night. Real time
// with deadlines; nothing is measured.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

// The town from the street south of its northern middle block: the player spawned there,
// the camera above and behind it looking north, the glass block ahead. At noon the
// block's shadow falls on the street towards the camera (the shadow sun is in the north,
// high up). Each shot is the mean brightness of two boxes of the picture (x0, y0, x1, y1):
// open street right of the player, and the street just in front of the block.
// The town is the mean of the picture's middle, the buildings and streets between the HUD's
// corners.
struct StreetShot {
    double open = 0, shade = 0, town = 0;
};
void ShootStreet(const std::filesystem::path& home, int hour, const std::string& settings, StreetShot* shot)
{
    constexpr int kOpen[4] = {190, 120, 210, 130};
    constexpr int kShade[4] = {110, 75, 130, 85};
    TestServerProcess server;
    int port = 0;
    ASSERT_NO_FATAL_FAILURE(StartServer(server, {"--hour", std::to_string(hour), "--weather", "0", "--spawn",
                                                 "0,-10,58,1,0", "--camera", "-10,10,40,-10,58,0"},
                                        &port));
    const ShotImage picture = ShotOnceSpawned(home, port, "street" + std::to_string(hour), 320, 180, settings, "placed");
    ASSERT_TRUE(server.WaitFor("testserver: player 7 spawned", std::chrono::seconds(5))) << server.output;
    ASSERT_NE(picture, nullptr);
    const auto mean = [image = picture.get()](const int box[4]) {
        return MeanBrightness(image, box[0], box[1], box[2], box[3]);
    };
    shot->open = mean(kOpen);
    shot->shade = mean(kShade);
    constexpr int kTown[4] = {60, 10, 240, 170};
    shot->town = mean(kTown);
}

// The settings the game starts with ("shad" 0, "effect" 1) give the sun's diffuse term
// without the shadow map; these turn the map on.
const char kShadowMapSettings[] = "{\"dd\":1,\"res\":100,\"ssaa\":false,\"effect\":1,\"refl\":0,\"fps\":30,"
                                  "\"shad\":2,\"carcontrols\":0,\"water\":0,\"camSensX\":1,\"camSensY\":1}";

// The street's brightness follows the hour: the day's shot is brighter than the night's
// by more than the margin.
void ExpectDayBrighter(const char* homeName, int day, int night, double margin, StreetShot* dayShot)
{
    const clienttest::TempHome temp{homeName};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    StreetShot nightShot;
    ASSERT_NO_FATAL_FAILURE(ShootStreet(home, day, "", dayShot));
    ASSERT_NO_FATAL_FAILURE(ShootStreet(home, night, "", &nightShot));
    EXPECT_GT(dayShot->open, nightShot.open + margin) << day << ":00 against " << night << ":00";
}

TEST(Client, TheStreetIsBrighterAtNoonThanAtMidnight)
{
    StreetShot noon;
    ASSERT_NO_FATAL_FAILURE(ExpectDayBrighter("client-noon-test", 12, 0, 5.0, &noon));
    EXPECT_NEAR(noon.shade, noon.open, 3.0) << "no shadow without the shadow map";
}

// At night the town's surfaces take their night colours: at 01:00 the town is less than half
// as bright as at noon (about a third), the open street less than 0.4 of it (lamps light
// the pavements, not the middle of the street).
TEST(Client, AtOneInTheMorningTheTownIsLessThanHalfAsBrightAsAtNoon)
{
    const clienttest::TempHome temp{"client-night-town-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    StreetShot noon, night;
    ASSERT_NO_FATAL_FAILURE(ShootStreet(home, 12, "", &noon));
    ASSERT_NO_FATAL_FAILURE(ShootStreet(home, 1, "", &night));
    EXPECT_LT(night.town, 0.5 * noon.town) << "the town at 01:00 against noon";
    EXPECT_LT(night.open, 0.4 * noon.open) << "the street at 01:00 against noon";
}

// No step down where the sun's term starts (05:00 to 06:00), none up where it ends
// (21:00 to 22:00).
TEST(Client, TheStreetDoesNotDarkenWhenTheSunsTermComesOn)
{
    StreetShot six;
    ASSERT_NO_FATAL_FAILURE(ExpectDayBrighter("client-dawn-test", 6, 5, 0.0, &six));
}

TEST(Client, TheStreetDoesNotBrightenWhenTheSunsTermGoesOff)
{
    StreetShot nine;
    ASSERT_NO_FATAL_FAILURE(ExpectDayBrighter("client-dusk-test", 21, 22, 0.0, &nine));
}

// With the shadow map on at noon, the street in the block's shadow is darker and the open
// street as bright as without the map.
TEST(Client, WithTheShadowMapOnlyWhatAShadowFallsOnIsDarker)
{
    const clienttest::TempHome temp{"client-shadow-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    StreetShot plain, shadows;
    ASSERT_NO_FATAL_FAILURE(ShootStreet(home, 12, "", &plain));
    ASSERT_NO_FATAL_FAILURE(ShootStreet(home, 12, kShadowMapSettings, &shadows));
    EXPECT_LT(shadows.shade, 0.85 * shadows.open) << "the block's shadow";
    EXPECT_NEAR(shadows.open, plain.open, 3.0) << "the open street as without the shadow map";
}

// At 01:00 the server places the camera over the east street looking down at the foot of
// the lamp on its western pavement (37, -25), which is then the middle of the picture:
// the lamp's pool of light there is far brighter than the street and pavement further off,
// where no lamp stands within 20 units.
TEST(Client, AtNightAStreetLampLightsAPoolOnThePavementBelowIt)
{
    ClientRun run{"client-lamp-test"};
    ASSERT_NO_FATAL_FAILURE(
        run.Start({"--hour", "1", "--weather", "0", "--spawn", "0,-10,58,1,0", "--camera", "50,-25,10,37,-25,0"}));
    const ShotImage picture = ShotOnceSpawned(run.home, run.port, "lamp", 320, 180, "", "placed");
    ASSERT_NE(picture, nullptr);
    const unsigned char* image = picture.get();
    const double pool = MeanBrightness(image, 140, 95, 180, 110);
    for (const double away : {MeanBrightness(image, 70, 60, 110, 75), MeanBrightness(image, 200, 60, 240, 75),
                              MeanBrightness(image, 80, 140, 120, 155), MeanBrightness(image, 200, 140, 240, 155)})
        EXPECT_GT(pool, 1.6 * away) << "the pool of light against the street away from it";
}

}  // namespace
