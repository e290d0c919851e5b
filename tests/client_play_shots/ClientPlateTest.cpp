// The client program against the testserver program: the server's custom call gives the
// sample car a plate, and the camera, placed just behind the car, shows its rear plate
// with the server's text; another text shows another picture, no plate call none.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"
#include "tools/worldgen/SampleWorld.h"

namespace {

using namespace clientruns;

constexpr int kShotWidth = 640, kShotHeight = 360;

// The car on the town's east street, facing north, painted red (colour 3) so that the white
// plate stands out; its rear plate is 2.1 behind its centre, a little below it.
constexpr float kCarX = 50.0f, kCarY = -100.0f;

// The custom call (168) with the plate sub-type (7) for vehicle 1: kind 2 carries one line.
std::string PlateCall(const std::string& number)
{
    char hex[8];
    std::string call = "168:07010002";
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(number.size()));
    call += hex;
    for (unsigned char c : number) {
        std::snprintf(hex, sizeof hex, "%02x", c);
        call += hex;
    }
    return call;
}

// The picture of the car's back, with the plate call for number when given.
std::vector<unsigned char> ShootCarBack(const char* name, const char* number)
{
    const std::string car = std::to_string(kCarX) + "," + std::to_string(kCarY);
    // The camera 1.2 behind the plate, a little above it, looking at it.
    const std::string camera = std::to_string(kCarX) + "," + std::to_string(kCarY - 3.3f) + ",0.75," +
                               std::to_string(kCarX) + "," + std::to_string(kCarY - 2.1f) + ",0.5";
    // The player spawns 10 ahead of the car, behind it as the camera sees it.
    const std::string spawn = "20," + std::to_string(kCarX) + "," + std::to_string(kCarY + 10.0f) + ",1,0";
    std::vector<std::string> flags = {"--hour",   "12",   "--weather", "0",
                                      "--spawn",  spawn,  "--camera",  camera,
                                      "--vehicle", std::to_string(kSampleWorldCarId) + "," + car + ",1,0",
                                      "--vehicle-colours", "3,3"};
    if (number) {
        flags.push_back("--call");
        flags.push_back(PlateCall(number));
    }
    ClientRun run{name};
    run.Start(flags);
    if (run.port <= 0)
        return {};
    const ShotImage picture = ShotOnceSpawned(run.home, run.port, name, kShotWidth, kShotHeight, "", "placed");
    EXPECT_TRUE(picture);
    if (!picture)
        return {};
    return {picture.get(), picture.get() + static_cast<size_t>(kShotWidth) * kShotHeight * 4};
}

// The camera looks at the plate's middle, so the board fills the picture's middle: about
// x 212..428, y 152..200 at 640 x 360, a grey face in the midday light. What windows inside
// it show: the kind's strip at the board's left, blue above and yellow below, and the dark
// glyph pixels right of it.
struct PlateView {
    int blue = 0, yellow = 0, dark = 0;
};
constexpr int kGlyphsX0 = 236, kGlyphsX1 = 416, kGlyphsY0 = 158, kGlyphsY1 = 195;

const unsigned char* Pixel(const std::vector<unsigned char>& picture, int x, int y)
{
    return picture.data() + (static_cast<size_t>(y) * kShotWidth + static_cast<size_t>(x)) * 4;
}

PlateView ReadPlate(const std::vector<unsigned char>& picture)
{
    PlateView v;
    if (picture.empty())
        return v;
    for (int y = 156; y < 197; ++y)
        for (int x = 215; x < 231; ++x) {
            const int r = Pixel(picture, x, y)[0], g = Pixel(picture, x, y)[1], b = Pixel(picture, x, y)[2];
            v.blue += y < 172 && b > r + 40 && b > g + 30;
            v.yellow += y > 180 && r > b + 50 && g > b + 50;
        }
    for (int y = kGlyphsY0; y < kGlyphsY1; ++y)
        for (int x = kGlyphsX0; x < kGlyphsX1; ++x) {
            const unsigned char* p = Pixel(picture, x, y);
            v.dark += std::max({p[0], p[1], p[2]}) < 80;
        }
    return v;
}

// Pixels of the glyph window where two pictures differ clearly.
int GlyphDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    if (a.empty() || b.empty())
        return 0;
    int n = 0;
    for (int y = kGlyphsY0; y < kGlyphsY1; ++y)
        for (int x = kGlyphsX0; x < kGlyphsX1; ++x) {
            const unsigned char *p = Pixel(a, x, y), *q = Pixel(b, x, y);
            n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 150;
        }
    return n;
}

}  // namespace

// The server gives the car a plate of kind 2 (the board with the blue and yellow strip, one
// line of text): the car's back shows that board with the text's dark glyphs; a short text
// shows fewer glyph pixels in other places, and without the call the plate stays plain.
TEST(ClientPlate, TheServersPlateShowsOnTheCarsBack)
{
    const std::vector<unsigned char> number = ShootCarBack("plate-number", "AB 1234");
    const std::vector<unsigned char> shortNumber = ShootCarBack("plate-short", "1");
    const std::vector<unsigned char> none = ShootCarBack("plate-none", nullptr);
    ASSERT_FALSE(number.empty() || shortNumber.empty() || none.empty());
    const PlateView withNumber = ReadPlate(number), withShort = ReadPlate(shortNumber), without = ReadPlate(none);
    for (const PlateView& v : {withNumber, withShort}) {
        EXPECT_GT(v.blue, 100) << "the board's strip, blue above";
        EXPECT_GT(v.yellow, 100) << "the board's strip, yellow below";
    }
    EXPECT_GT(withNumber.dark, 1000) << "the glyphs of \"AB 1234\"";
    EXPECT_GT(withShort.dark, 50) << "the glyph of \"1\"";
    EXPECT_GT(withNumber.dark, 4 * withShort.dark) << "seven characters against one";
    EXPECT_GT(GlyphDifference(number, shortNumber), 500) << "another text, another picture";
    EXPECT_EQ(without.blue + without.yellow, 0) << "no plate call, no board";
    EXPECT_LT(without.dark, 20) << "no plate call, no glyphs";
}
