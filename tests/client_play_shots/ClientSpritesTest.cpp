// The client program against the testserver program: the sample world's sprites as a
// player sees them. A molotov's fire burns in flame colours under grey smoke, not in
// white; the rocket launcher's and the photo camera's HUD icons are pictures, not blank
// squares.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

// Flame colours: red strongest, then green, blue least (the flame sprites run from a
// yellow core through orange to a red rim).
bool FlameColoured(const unsigned char* p) { return p[0] > 150 && p[0] > p[1] + 40 && p[1] > p[2] + 20; }

// A light, colourless pixel: what a white sprite leaves over the street.
bool Whitish(const unsigned char* p)
{
    const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
    return lo > 190 && hi - lo < 30;
}

// A grey pixel lighter than the street (the smoke over it).
bool LightGrey(const unsigned char* p)
{
    const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
    return lo > 110 && hi < 200 && hi - lo < 16;
}

// A molotov (explosion type 1, radius 5) breaks on the street at (0, -20, 1), four metres
// ahead of the camera, which looks down at it from the side. Once the burst is over
// (from the second second on) the fire burns there: its flames (the flame sprites, hot
// colours with a yellow core no larger than a sixth of the tongue) are seen in flame
// colours with hardly a whitish pixel, and its smoke, drawn with the smoke sprites in
// the fire smoke's grey, lightens the street beside them. Each flame rises at a random
// speed and fades within half a second, and only a fresh one is strongly flame-coloured:
// at one moment the fire may show none. So every frame of a whole second is looked at,
// in which the fire sends up about a dozen flames, each of them fresh in the box.
TEST(ClientSprites, AFireBurnsInFlameColoursUnderGreySmoke)
{
    ClientRun run{"client-fire-sprites-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-25,1,0", "--camera",
                                       "4,-24,2.5,0,-20,1", "--call", "79:000000000000a0c10000803f010000000000a040"}));
    std::vector<std::string> shots;
    constexpr int kShots = 30;
    const std::string steps = run.ShotSteps("fire", kShots, 60, 1, shots);
    ASSERT_NO_FATAL_FAILURE(run.Play("fire", "1 wait placed 3600\n" + steps + "+1 quit\n"));

    // The fire and the smoke above it, clear of the HUD.
    constexpr Box kFire = {110, 35, 210, 135};
    int flame = 0, whitish = 0, smoke = 0;
    for (const std::string& path : shots) {
        const ShotImage shot = LoadShot(path);
        ASSERT_NE(shot, nullptr) << path;
        flame += CountPixels(shot.get(), 320, kFire, FlameColoured).count;
        whitish += CountPixels(shot.get(), 320, kFire, Whitish).count;
        smoke += CountPixels(shot.get(), 320, kFire, LightGrey).count;
    }
    // A second of this fire has shown 588 flame-coloured pixels or more; white flame
    // sprites show none.
    EXPECT_GT(flame, 200) << "the flames in flame colours";
    EXPECT_LT(whitish, flame / 6) << "the flames' white";
    EXPECT_GT(smoke, kShots * 75) << "the grey smoke";
}

// The player spawned on the street holding the given weapon ("TYPE,AMMO"), a second on:
// the HUD's picture, kept beside the program as name.png.
ShotImage HudShotHolding(const char* name, const char* weapon)
{
    ClientRun run{name};
    run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--weapon", weapon});
    if (::testing::Test::HasFatalFailure())
        return ShotImage(nullptr, stbi_image_free);
    const std::string path = run.File(std::string(name) + ".png");
    run.Play("icon", "1 wait spawned 3600\n+1 wait armed\n+60 shot " + path + "\n+1 quit\n");
    if (::testing::Test::HasFatalFailure())
        return ShotImage(nullptr, stbi_image_free);
    KeepBesideProgram(path);
    return LoadShot(path);
}

// The weapon icon's square: 30 to 90 by 105 to 158 reference units, at 320 x 180.
constexpr Box kIcon = {12, 40, 33, 59};
constexpr int kIconArea = (kIcon.x1 - kIcon.x0) * (kIcon.y1 - kIcon.y0);

bool IconLight(const unsigned char* p) { return std::min({p[0], p[1], p[2]}) > 180; }

// The player holds the rocket launcher (weapon 35). The HUD's table names no icon of its
// own for it; it shows the sniper rifle's picture: a light gun shape with a dark outline on
// a clear ground, which covers about a sixth of the icon's square (the barrel, the body and
// the grip). A missing texture draws the square all light.
TEST(ClientSprites, TheRocketLaunchersHudIconIsAGunNotABlankSquare)
{
    const ShotImage shot = HudShotHolding("client-launcher-icon-test", "35,5");
    ASSERT_NE(shot, nullptr);
    const auto dark = [](const unsigned char* p) { return std::max({p[0], p[1], p[2]}) < 50; };
    const int lit = CountPixels(shot.get(), 320, kIcon, IconLight).count;
    EXPECT_GT(lit, kIconArea / 12) << "the gun's shape";
    EXPECT_LT(lit, kIconArea / 3) << "a blank square";
    EXPECT_GT(CountPixels(shot.get(), 320, kIcon, dark).count, kIconArea / 30) << "the shape's outline";
}

// The player holds the photo camera (weapon 43). The HUD's table names no icon of its own
// for it; it shows the camera's viewfinder, whose texture is the frame's top-left quarter:
// a light corner mark there on a clear ground, the rest of the square clear. A missing
// texture draws the square all light.
TEST(ClientSprites, ThePhotoCamerasHudIconIsItsViewfinderNotABlankSquare)
{
    const ShotImage shot = HudShotHolding("client-camera-icon-test", "43,36");
    ASSERT_NE(shot, nullptr);
    // Near white, as the mark and a missing texture are: the panel's ground behind the
    // icon has lighter greys.
    const auto white = [](const unsigned char* p) { return std::min({p[0], p[1], p[2]}) > 220; };
    constexpr int kMidX = (kIcon.x0 + kIcon.x1) / 2, kMidY = (kIcon.y0 + kIcon.y1) / 2;
    const int mark = CountPixels(shot.get(), 320, Box{kIcon.x0, kIcon.y0, kMidX, kMidY}, white).count;
    EXPECT_GT(mark, 0) << "the viewfinder's corner mark";
    EXPECT_LT(mark, kIconArea / 12) << "a blank square";
    for (const Box& clear : {Box{kMidX, kIcon.y0, kIcon.x1, kIcon.y1}, Box{kIcon.x0, kMidY, kMidX, kIcon.y1}})
        EXPECT_EQ(CountPixels(shot.get(), 320, clear, white).count, 0)
            << "clear at " << clear.x0 << "," << clear.y0;
}

}  // namespace
