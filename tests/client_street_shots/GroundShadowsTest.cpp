// The client program as the run command starts it, headless with a screenshot, against the
// testserver program on 127.0.0.1: ground shadows and pools of light weaker than half
// strength are drawn, blended at their strength. A walker 10 units from the camera and a
// parked car 16 units away cast faded shadows at noon, the walker the night's weak shadow at
// 23:00, a street lamp its pool in fog and a parked car its red tail-light pool at night;
// a skid mark half way through its fade is still seen, faint.
// Real time with deadlines; nothing is measured.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

constexpr int kGroundShotWidth = 640, kGroundShotHeight = 360;

// The settings the game starts with, with the ground shadows of peds and cars on ("shad" 1)
// or off.
std::string GroundShadowSettings(bool on)
{
    return std::string("{\"dd\":1,\"res\":100,\"ssaa\":false,\"effect\":1,\"refl\":0,\"fps\":30,\"shad\":") +
           (on ? "1" : "0") + ",\"carcontrols\":0,\"water\":0,\"camSensX\":1,\"camSensY\":1}";
}

// The mean of the three channels over a box of a 640 x 360 shot.
double GroundMean(const unsigned char* image, Box box)
{
    double sum = 0;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
            const unsigned char* p = image + (static_cast<size_t>(y) * kGroundShotWidth + static_cast<size_t>(x)) * 4;
            sum += p[0] + p[1] + p[2];
        }
    return sum / (3.0 * (box.x1 - box.x0) * (box.y1 - box.y0));
}

// How much redder than the other two channels a box is, on average.
double GroundRedness(const unsigned char* image, Box box)
{
    double sum = 0;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
            const unsigned char* p = image + (static_cast<size_t>(y) * kGroundShotWidth + static_cast<size_t>(x)) * 4;
            sum += p[0] - (p[1] + p[2]) / 2.0;
        }
    return sum / ((box.x1 - box.x0) * (box.y1 - box.y0));
}

// One 640 x 360 picture of the server's scene, 150 frames after the camera stands where the
// server placed it.
ShotImage ShootGround(const std::string& name, const std::vector<std::string>& flags, const std::string& settings = "")
{
    ClientRun run{"client-" + name + "-test"};
    EXPECT_NO_FATAL_FAILURE(run.Start(flags));
    if (run.port == 0)
        return ShotImage(nullptr, stbi_image_free);
    ShotImage picture = ShotOnceSpawned(run.home, run.port, name, kGroundShotWidth, kGroundShotHeight, settings, "placed");
    EXPECT_TRUE(run.server.WaitFor("testserver: player 7 spawned", std::chrono::seconds(5))) << run.server.output;
    return picture;
}

// The walker stands on the square at (0, -20) facing north, the sample car is parked at
// (4, -14) facing north too, and the camera looks north from (0, -30), 1.5 up, at the
// walker's feet: the walker is 10 units away (his shadow fades from 6.5 to 13), the car
// 16.5 (its shadow fades from 13.5 to 18). The boxes: the ground just in front of the
// walker's feet, where the noon shadow falls, and the ground under the car between its wheels.
TEST(ClientGroundShadows, AtNoonAWalkerAt10UnitsAndACarAt16CastTheirFadedShadows)
{
    const std::vector<std::string> flags = {"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0",
                                            "--vehicle", "400,4,-14,1,0", "--camera", "0,-30,1.5,0,-20,0.5"};
    const ShotImage plain = ShootGround("noon-no-shadows", flags, GroundShadowSettings(false));
    const ShotImage shaded = ShootGround("noon-shadows", flags, GroundShadowSettings(true));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(shaded, nullptr);
    constexpr Box kWalker = {304, 201, 336, 207}, kCar = {414, 173, 456, 181}, kOpen = {100, 250, 200, 300};
    // The walker's shadow at (1 - 3.5 / 6.5) of the noon strength 160 (alpha 73) leaves
    // about 0.71 of the ground's light; the car's at 53 leaves 0.79 where it covers.
    EXPECT_LT(GroundMean(shaded.get(), kWalker), 0.8 * GroundMean(plain.get(), kWalker)) << "the walker's shadow";
    EXPECT_LT(GroundMean(shaded.get(), kCar), 0.9 * GroundMean(plain.get(), kCar)) << "the car's shadow";
    EXPECT_NEAR(GroundMean(shaded.get(), kOpen), GroundMean(plain.get(), kOpen), 1.0) << "the open ground";
}

// At 23:00 the time cycle's shadow strength is 60: the walker 5 units from the camera casts
// a shadow of alpha 60 (0.76 of the ground's light left) on the ground behind his feet.
TEST(ClientGroundShadows, AtElevenAtNightAWalkerCastsTheNightsWeakShadow)
{
    const std::vector<std::string> flags = {"--hour", "23", "--weather", "0", "--spawn", "20,0,-20,1,0",
                                            "--camera", "0,-25,1.5,0,-20,0.5"};
    const ShotImage plain = ShootGround("night-no-shadows", flags, GroundShadowSettings(false));
    const ShotImage shaded = ShootGround("night-shadows", flags, GroundShadowSettings(true));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(shaded, nullptr);
    constexpr Box kShadow = {290, 228, 370, 248};
    EXPECT_LT(GroundMean(shaded.get(), kShadow), 0.85 * GroundMean(plain.get(), kShadow)) << "the walker's night shadow";
}

// In fog a street lamp's pool (added to the ground, its alpha halved by the fog but not
// used) still lights the pavement under the lamp at (37, -25), seen from above as in the
// clear night's lamp test.
TEST(ClientGroundShadows, InFogAStreetLampStillLightsItsPool)
{
    const ShotImage picture =
        ShootGround("lamp-fog", {"--hour", "1", "--weather", "3", "--spawn", "0,-10,58,1,0", "--camera", "50,-25,10,37,-25,0"});
    ASSERT_NE(picture, nullptr);
    const double pool = GroundMean(picture.get(), {280, 190, 360, 220});
    for (const Box away : {Box{140, 120, 220, 150}, Box{400, 120, 480, 150}, Box{160, 280, 240, 310},
                           Box{400, 280, 480, 310}})
        EXPECT_GT(pool, 1.6 * GroundMean(picture.get(), away)) << "the pool of light against the street away from it";
}

// At night the parked car's tail lights lay a red pool on the ground behind it; the camera
// stands 9 units behind the car, looking down at the ground just behind its boot.
TEST(ClientGroundShadows, AtNightAParkedCarsTailLightsLayARedPoolBehindIt)
{
    const ShotImage picture = ShootGround("tail-light-pool", {"--hour", "23", "--weather", "0", "--spawn", "20,0,-20,1,0",
                                                        "--vehicle", "400,4,-14,1,0", "--camera", "4,-23,2.5,4,-17,0"});
    ASSERT_NE(picture, nullptr);
    const double pool = GroundRedness(picture.get(), {220, 165, 420, 215});
    EXPECT_GT(pool, 10.0) << "the red pool behind the car";
    EXPECT_GT(pool, GroundRedness(picture.get(), {20, 300, 200, 340}) + 10.0) << "against the ground beside it";
}

// The sedan driven north on the street x = 50 and braked hard leaves a long mark (more than
// 8 points), which fades from 10 to 20 s after it ends. The chase view below the stopped car
// and beside the dashboard shows the rear wheels' tracks: 15 s after the brake they are half
// way through the fade (alpha about 64 of 255, a quarter darker than the street beside
// them); at 23 s they are gone.
TEST(ClientSkidMarks, HalfWayThroughItsFadeASkidMarkIsStillSeenFaint)
{
    ClientRun run{"client-skid-fade-test"};
    // Driven from the seat, taken once the car is at rest: keys pressed before it would walk
    // the player, and a car seated while it fell sets off from another pose.
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,50,-120,1,0", "--vehicle",
                                       "400,50,-120,1,0", "--seat-at-rest"}));
    const std::string fading = run.File("skid-fading.png"), gone = run.File("skid-gone.png");
    ASSERT_NO_FATAL_FAILURE(run.Play("skid", "1 wait seated 3600\n+60 key W 100\n+100 key S 40\n+450 shot " + fading +
                                                 "\n+250 shot " + gone + "\n+1 quit\n",
                                     "640x360"));
    KeepShot(fading, "skid-fading.png");
    const ShotImage half = LoadShot(fading, kGroundShotWidth, kGroundShotHeight);
    const ShotImage clean = LoadShot(gone, kGroundShotWidth, kGroundShotHeight);
    ASSERT_NE(half, nullptr);
    ASSERT_NE(clean, nullptr);
    constexpr Box kLeftTrack = {228, 335, 252, 360}, kRightTrack = {398, 338, 428, 360}, kStreet = {140, 330, 180, 360};
    const double street = GroundMean(half.get(), kStreet);
    for (const Box track : {kLeftTrack, kRightTrack}) {
        EXPECT_LT(GroundMean(half.get(), track), 0.85 * street) << "the fading mark";
        EXPECT_GT(GroundMean(clean.get(), track), 0.95 * GroundMean(clean.get(), kStreet)) << "the faded mark";
    }
}

}  // namespace
