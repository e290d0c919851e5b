// Coronas on the headless GL3 device: glows drawn in a row keep each its own texture and
// colour, and light trails show as lines, whatever draws they share.

#include "hud/Sprite2d.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/renderer/Coronas.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

using namespace devicetest;

constexpr uint32_t kNow = 10000;

rw::Raster* SolidRaster(rw::RGBA colour)
{
    rw::Raster* raster = rw::Raster::create(4, 4, 0, rw::Raster::TEXTURE | rw::Raster::C8888);
    uint8_t* pixels = raster->lock(0, rw::Raster::LOCKWRITE | rw::Raster::LOCKNOFETCH);
    for (int i = 0; i < 16; ++i)
        std::memcpy(pixels + i * 4, &colour, 4);
    raster->unlock(0);
    return raster;
}

class CoronaPixels : public Gl3DeviceTest {
protected:
    void SetUp() override
    {
        Gl3DeviceTest::SetUp();
        CTimer::SetTimeInMilliseconds(kNow);
        Frame([&] {
            white_ = rw::Texture::create(SolidRaster({255, 255, 255, 255}));
            grey_ = rw::Texture::create(SolidRaster({128, 128, 128, 255}));
        });
        for (CRegisteredCorona& c : CCoronas::ms_slots)
            c = CRegisteredCorona{};
    }
    void TearDown() override
    {
        for (CRegisteredCorona& c : CCoronas::ms_slots)
            c = CRegisteredCorona{};
        Frame([&] {
            for (rw::Texture* t : {white_, grey_}) {
                rw::Raster* raster = t->raster;
                t->raster = nullptr;
                t->destroy();
                raster->destroy();
            }
        });
        Gl3DeviceTest::TearDown();
    }
    // A corona lit in full at a world point (x to the left of the view, y up, z ahead).
    static void Put(int slot, const CVector& at, rw::RGBA colour, rw::Texture* texture, uint8_t flags = 0)
    {
        CRegisteredCorona& c = CCoronas::ms_slots[slot];
        c = CRegisteredCorona{};
        c.id = uint32_t(100 + slot);
        c.position = at;
        c.red = colour.red;
        c.green = colour.green;
        c.blue = colour.blue;
        c.intensity = c.targetIntensity = 255;
        c.texture = texture;
        c.size = 0.6f;
        c.drawDistance = 90.0f;
        c.registered = true;
        c.flags = flags;
        c.lastVisibilityTest = kNow;  // its trail's line of sight asked just now
    }
    // One frame of the coronas over black; the screen points of the given world points.
    std::vector<uint8_t> RenderOver(const std::vector<CVector>& points, std::vector<CVector>* screen)
    {
        Frame([&] {
            camera->beginUpdate();
            rw::RGBA black = {0, 0, 0, 255};
            camera->clear(&black, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
            CCoronas::Render();
            for (const CVector& p : points) {
                CVector s;
                float w = 0, h = 0;
                ProjectWorldToScreen(p, &s, &w, &h, 1);
                screen->push_back(s);
            }
            camera->endUpdate();
        });
        return Pixels();
    }

    rw::Texture* white_ = nullptr;
    rw::Texture* grey_ = nullptr;
};

TEST_F(CoronaPixels, GlowsInARowShowEachItsOwnTextureAndColour)
{
    // In slot order: two white glows, a grey one, a white one, one drawn without the depth
    // test and a white one again; a change of texture or depth test comes between each
    // pair from the second on.
    const CVector red(3, 2, 8), green(3, -2, 8), blue(1.5f, 0, 8), white(-3, 2, 8), through(-3, -2, 8),
        yellow(4.5f, 0, 8);
    Put(0, red, {255, 0, 0, 255}, white_);
    Put(1, green, {0, 255, 0, 255}, white_);
    Put(2, blue, {0, 0, 255, 255}, grey_);
    Put(3, white, {255, 255, 255, 255}, white_);
    Put(4, through, {0, 255, 255, 255}, white_, CCoronas::kLineOfSight);
    Put(5, yellow, {255, 255, 0, 255}, white_);
    std::vector<CVector> at;
    const std::vector<uint8_t> pixels = RenderOver({red, green, blue, white, through, yellow}, &at);
    ASSERT_EQ(at.size(), 6u);
    const auto centre = [&](int i) { return PixelAt(pixels, int(at[size_t(i)].x), int(at[size_t(i)].y)); };
    // Colours scaled by the intensity (255 / 256) and the texture, added onto black.
    EXPECT_TRUE(Near(centre(0), {254, 0, 0, 255}, 2));
    EXPECT_TRUE(Near(centre(1), {0, 254, 0, 255}, 2));
    EXPECT_TRUE(Near(centre(2), {0, 0, 128, 255}, 2)) << "the grey texture";
    EXPECT_TRUE(Near(centre(3), {254, 254, 254, 255}, 2));
    EXPECT_TRUE(Near(centre(4), {0, 254, 254, 255}, 2)) << "without the depth test";
    EXPECT_TRUE(Near(centre(5), {254, 254, 0, 255}, 2));
    EXPECT_TRUE(Near(PixelAt(pixels, 32, 4), {0, 0, 0, 255}, 2)) << "above them all";
}

TEST_F(CoronaPixels, GlowsDrawnTogetherAddUpToEachDrawnAlone)
{
    // Overlapping glows in slot order: runs under one texture and depth test, a change of
    // either between them, and a corona with its flares (untextured here, the tables' textures
    // not loaded). Added onto black, the frame of them all is the sum of the frames of each
    // alone, pixel for pixel, whatever draws they share.
    struct Glow {
        CVector at;
        rw::RGBA colour;
        bool grey;
        uint8_t flags;
        int8_t flare;
    };
    const Glow glows[] = {
        {{2, 1, 8}, {200, 40, 0, 255}, false, 0, 0},
        {{1.5f, 1, 8}, {0, 160, 40, 255}, false, 0, 0},
        {{1, 0.5f, 8}, {40, 0, 200, 255}, true, 0, 0},
        {{0.5f, 0.5f, 8}, {90, 90, 90, 255}, true, 0, 0},
        {{0, 0, 8}, {120, 60, 10, 255}, false, CCoronas::kLineOfSight, 0},
        {{-0.5f, 0, 8}, {10, 120, 60, 255}, false, 0, 0},
        {{-1, -0.5f, 8}, {60, 10, 120, 255}, false, 0, 1},
        {{-1.5f, -1, 8}, {100, 100, 0, 255}, true, CCoronas::kLineOfSight, 0},
    };
    const auto put = [&](int slot) {
        const Glow& g = glows[slot];
        Put(slot, g.at, g.colour, g.grey ? grey_ : white_, g.flags);
        CCoronas::ms_slots[slot].flareType = g.flare;
    };
    std::vector<CVector> unused;
    std::vector<int> sum;
    for (int slot = 0; slot < int(std::size(glows)); ++slot) {
        for (CRegisteredCorona& c : CCoronas::ms_slots)
            c = CRegisteredCorona{};
        put(slot);
        const std::vector<uint8_t> alone = RenderOver({}, &unused);
        sum.resize(alone.size(), 0);
        for (size_t i = 0; i < alone.size(); ++i)
            sum[i] += alone[i];
    }
    for (CRegisteredCorona& c : CCoronas::ms_slots)
        c = CRegisteredCorona{};
    for (int slot = 0; slot < int(std::size(glows)); ++slot)
        put(slot);
    const std::vector<uint8_t> together = RenderOver({}, &unused);
    ASSERT_EQ(together.size(), sum.size());
    int lit = 0, apart = 0;
    for (size_t i = 0; i < together.size(); i += 4) {
        bool differs = false;
        for (size_t c = 0; c < 3; ++c)
            differs |= together[i + c] != std::min(sum[i + c], 255);
        apart += differs;
        lit += together[i] + together[i + 1] + together[i + 2] > 0;
    }
    EXPECT_GT(lit, kSize * kSize / 8) << "the glows cover a good part of the view";
    EXPECT_EQ(apart, 0) << "pixels where the frame of them all is not the sum of each alone";
}

TEST_F(CoronaPixels, TrailsOfSeveralCoronasShowAsTheirLines)
{
    // Two trail coronas with a full trail each (newest first) and no glow texture: only their
    // lines show, a vertical one on the left and a horizontal one below.
    Put(0, CVector(0, 0, 8), {255, 0, 0, 255}, nullptr, CCoronas::kTrail);
    Put(1, CVector(0, 0, 8), {0, 255, 0, 255}, nullptr, CCoronas::kTrail);
    for (int age = 0; age < 6; ++age) {
        CCoronas::ms_slots[0].trail[age] = {int16_t(10), int16_t(10 + 6 * age), 255, 0, 0, true};
        CCoronas::ms_slots[1].trail[age] = {int16_t(30 + 5 * age), int16_t(50), 0, 255, 0, true};
    }
    std::vector<CVector> at;
    const std::vector<uint8_t> pixels = RenderOver({}, &at);
    // The render moves each trail one point older and has no new point for it (its line of
    // sight is not clear), so the lines join the five older points: down the left from y 10
    // to 34, across from x 30 to 50, fading with the points' age.
    int redRows = 0, greenColumns = 0;
    for (int y = 12; y <= 32; ++y)
        redRows += PixelAt(pixels, 10, y).r > 20 || PixelAt(pixels, 9, y).r > 20 || PixelAt(pixels, 11, y).r > 20;
    for (int x = 32; x <= 48; ++x)
        greenColumns += PixelAt(pixels, x, 50).g > 20 || PixelAt(pixels, x, 49).g > 20 || PixelAt(pixels, x, 51).g > 20;
    EXPECT_EQ(redRows, 21) << "the first corona's trail";
    EXPECT_EQ(greenColumns, 17) << "the second corona's trail";
    EXPECT_TRUE(Near(PixelAt(pixels, 10, 40), {0, 0, 0, 255}, 3)) << "past the oldest point";
    EXPECT_TRUE(Near(PixelAt(pixels, 30, 30), {0, 0, 0, 255}, 3)) << "nothing between them";
}

}  // namespace
