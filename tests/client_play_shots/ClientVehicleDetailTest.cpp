// The client program against the testserver program: a car near the camera is drawn in its
// detailed parts, a car far from it in its far form, and a car beyond the draw distance not
// at all. The sample car's far form is one painted block over body and cabin; its detailed
// cabin has glass all round. The camera looks at the middle of the cabin's left side from the
// west (away from the exhaust's smoke), so the picture's middle shows glass on the near car
// and paint on the far one.
//
// The distances grow with the camera's LOD multiplier L, 70 / field of view (70 here) times
// the draw-distance setting (0.7 at the app's first "dd", 1; 1.1 at "dd" 3): the far form
// from 25 + 15 L units (35.5, 41.5), nothing beyond 25 + 20 L (39, 47).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"
#include "tools/worldgen/SampleWorld.h"

namespace {

using namespace clientruns;

constexpr int kDetailShotWidth = 640, kDetailShotHeight = 360;

// The car on the east street facing north, painted red (colour 3); its cabin's middle stands
// about 1.2 above the road.
constexpr float kDetailCarX = 50.0f, kDetailCarY = 10.0f, kCabinZ = 1.2f;

const unsigned char* Pixel(const ShotImage& picture, int x, int y)
{
    return picture.get() + (static_cast<size_t>(y) * kDetailShotWidth + x) * 4;
}

// The red of the car's paint in the picture's middle: a window of half-width w and
// half-height h around the centre.
struct Middle {
    int red = 0, all = 0;
};

Middle ReadMiddle(const ShotImage& picture, int w, int h)
{
    Middle m;
    for (int y = kDetailShotHeight / 2 - h; y <= kDetailShotHeight / 2 + h; ++y)
        for (int x = kDetailShotWidth / 2 - w; x <= kDetailShotWidth / 2 + w; ++x) {
            const unsigned char* p = Pixel(picture, x, y);
            m.red += p[0] > 70 && p[0] > p[1] + 35 && p[0] > p[2] + 35;
            ++m.all;
        }
    return m;
}

std::string Camera(float x, float y, float z, float tx, float ty, float tz)
{
    std::string out;
    for (float v : {x, y, z, tx, ty, tz})
        out += (out.empty() ? "" : ",") + std::to_string(v);
    return out;
}

// The picture of the red car on the east street with the camera where `camera` puts it,
// the server's `calls` and the game's `settings` text (empty: the defaults); null when there
// is none.
ShotImage ShootCar(const char* name, const std::string& camera, const std::vector<std::string>& calls = {},
                   const std::string& settings = "")
{
    ShotImage none(nullptr, std::free);
    const std::string car = std::to_string(kDetailCarX) + "," + std::to_string(kDetailCarY);
    // The player stands aside, out of the line between camera and car.
    const std::string spawn = "20," + std::to_string(kDetailCarX - 8.0f) + "," + std::to_string(kDetailCarY + 20.0f) + ",1,0";
    std::vector<std::string> flags = {"--hour",    "12",
                                      "--weather", "0",
                                      "--spawn",   spawn,
                                      "--camera",  camera,
                                      "--vehicle", std::to_string(kSampleWorldCarId) + "," + car + ",1,0",
                                      "--vehicle-colours", "3,3"};
    for (const std::string& call : calls) {
        flags.push_back("--call");
        flags.push_back(call);
    }
    ClientRun run{name};
    run.Start(flags);
    if (run.port <= 0)
        return none;
    ShotImage picture = ShotOnceSpawned(run.home, run.port, name, kDetailShotWidth, kDetailShotHeight, settings, "placed");
    EXPECT_TRUE(picture);
    return picture;
}

// The picture with the camera `distance` west of the car's cabin.
ShotImage ShootCarFrom(const char* name, float distance, const std::string& settings = "")
{
    return ShootCar(name, Camera(kDetailCarX - distance, kDetailCarY, kCabinZ, kDetailCarX, kDetailCarY, kCabinZ),
                    {}, settings);
}

// The vehicle property call (167) for vehicle 1, property 0: the four tint colours
// (0xAARRGGBB), each four bytes low first.
std::string TintCall(const uint32_t colours[4])
{
    std::string call = "167:010000";
    char hex[12];
    for (int i = 0; i < 4; ++i) {
        const uint32_t c = colours[i];
        std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, c >> 24);
        call += hex;
    }
    return call;
}

// Which of four pure colours a window of the picture shows most: 0 none.
enum Hue { kNone, kRed, kGreen, kBlue, kYellow };

Hue MostHue(const ShotImage& picture, int x0, int y0, int x1, int y1)
{
    int count[5] = {};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const int r = Pixel(picture, x, y)[0], g = Pixel(picture, x, y)[1], b = Pixel(picture, x, y)[2];
            if (r > 90 && g > 90 && b < std::min(r, g) / 2)
                ++count[kYellow];
            else if (r > 70 && r > 2 * g && r > 2 * b)
                ++count[kRed];
            else if (g > 70 && g > 2 * r && g > 2 * b)
                ++count[kGreen];
            else if (b > 70 && b > 2 * r && b > 2 * g)
                ++count[kBlue];
        }
    int best = kNone;
    for (int h = kRed; h <= kYellow; ++h)
        if (count[h] > count[best] && count[h] * 2 > (x1 - x0) * (y1 - y0))
            best = h;
    return static_cast<Hue>(best);
}

}  // namespace

// 12 units away the cabin's glass side fills the middle (about 70 x 23 pixels, the window
// 41 x 13 inside it); 37.5 units away the far form's painted block does (about 52 x 12, the
// window 7 x 5 inside it).
TEST(ClientVehicleDetail, ANearCarShowsItsGlassCabinAndAFarOneItsPaintedFarForm)
{
    const ShotImage nearShot = ShootCarFrom("detail-near", 12.0f);
    const ShotImage farShot = ShootCarFrom("detail-far", 37.5f);
    ASSERT_TRUE(nearShot);
    ASSERT_TRUE(farShot);
    const Middle nearCar = ReadMiddle(nearShot, 20, 6), farCar = ReadMiddle(farShot, 3, 2);
    EXPECT_LT(nearCar.red, nearCar.all / 10) << "the near car's cabin shows its glass, not the far form's paint";
    EXPECT_GT(farCar.red, farCar.all * 8 / 10) << "the far car shows its painted far form";
}

// 45 units away the car lies beyond the draw distance of the app's first setting: around the
// middle, where its far form's block stands at the largest setting (about 44 x 10 pixels),
// there is next to none of its paint (a sliver of a brick wall far behind may show).
TEST(ClientVehicleDetail, ACarBeyondTheDrawDistanceIsNotDrawnUntilTheSettingReachesIt)
{
    const struct {
        const char* name;
        const char* settings;
        bool drawn;
    } cases[] = {
        {"detail-beyond", "", false},
        {"detail-beyond-dd3", R"({"dd":3})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ShotImage shot = ShootCarFrom(c.name, 45.0f, c.settings);
        ASSERT_TRUE(shot);
        const Middle middle = ReadMiddle(shot, 3, 2), whole = ReadMiddle(shot, 40, 15);
        if (c.drawn) {
            EXPECT_GT(middle.red, middle.all * 8 / 10) << "the car shows its painted far form";
            EXPECT_GT(whole.red, 300) << "the car shows its painted far form";
        } else {
            EXPECT_LT(whole.red, 60) << "the car is not drawn";
        }
    }
}

// The server tints the car's windows with four colours (1 red, 2 green, 3 blue, 4 yellow).
// The tint texture holds them in four squares, 3 and 4 above, 1 and 2 below, left to right;
// the sample windscreen wears it once across with its left edge at the car's left. Seen from
// in front, 2.2 ahead of the pane (its middle 1.16 above the road, the pane about 350 x 115
// pixels), the car's left is the picture's right: yellow and blue above, green and red below.
// Colours sent clear (alpha 0) still tint: the texture raises their alpha to 96.
TEST(ClientVehicleTint, TheTintColoursLieOnTheWindscreenInTheirFourSquaresAlsoWhenSentClear)
{
    const float paneY = kDetailCarY + 0.85f, paneZ = 1.16f;
    constexpr int cx = kDetailShotWidth / 2, cy = kDetailShotHeight / 2;
    const struct {
        const char* where;
        int x0, y0;
        Hue hue;
    } squares[] = {
        {"upper left", cx - 140, cy - 45, kYellow},
        {"upper right", cx + 40, cy - 45, kBlue},
        {"lower left", cx - 140, cy + 15, kGreen},
        {"lower right", cx + 40, cy + 15, kRed},
    };
    const struct {
        const char* name;
        uint32_t alpha;
    } sends[] = {{"tint-opaque", 0xFF000000u}, {"tint-clear", 0}};
    for (const auto& send : sends) {
        SCOPED_TRACE(send.name);
        const uint32_t tint[4] = {send.alpha | 0xFF0000u, send.alpha | 0x00FF00u, send.alpha | 0x0000FFu,
                                  send.alpha | 0xFFFF00u};
        const ShotImage picture = ShootCar(
            send.name, Camera(kDetailCarX, paneY + 2.2f, paneZ, kDetailCarX, paneY, paneZ), {TintCall(tint)});
        ASSERT_TRUE(picture);
        for (const auto& s : squares)
            EXPECT_EQ(MostHue(picture, s.x0, s.y0, s.x0 + 100, s.y0 + 30), s.hue) << s.where;
    }
}
