// Special effects and water jets drawn on the headless GL3 device: a streak fading from
// alpha 85 to 56 across the view, bright-light boxes opaque and faint, the camera flash's
// additive grey, a water ribbon at its age's shade and width, and a floating number's
// glyphs at its colour and faded alpha. The faint ones are below half alpha: they must
// blend, not vanish.

#include <cmath>
#include <functional>
#include <vector>

#include "hud/Font.h"
#include "src/camera/Camera.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/renderer/SpecialFX.h"
#include "src/renderer/WaterCannons.h"
#include "src/rw/TxdStore.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

namespace {

using namespace devicetest;

// The game camera as the device camera: at the origin looking down +z.
class SpecialEffectsDraw : public Gl3DeviceTest {
protected:
    void SetUp() override
    {
        Gl3DeviceTest::SetUp();
        saved[0] = gCamera.matrix.position;
        saved[1] = gCamera.matrix.right;
        saved[2] = gCamera.matrix.up;
        saved[3] = gCamera.matrix.at;
        gCamera.matrix.position = CVector(0.0f, 0.0f, 0.0f);
        gCamera.matrix.right = CVector(-1.0f, 0.0f, 0.0f);
        gCamera.matrix.up = CVector(0.0f, 0.0f, 1.0f);  // the forward row
        gCamera.matrix.at = CVector(0.0f, 1.0f, 0.0f);
        CSpecialFX::Initialise();
        CWaterCannons::Initialise();
        CTimer::SetTimeInMilliseconds(20000);
    }
    void TearDown() override
    {
        CSpecialFX::Initialise();
        CWaterCannons::Shutdown();
        CTimer::SetTimeInMilliseconds(0);
        CTimer::SetTimeScale(1.0f);
        gCamera.matrix.position = saved[0];
        gCamera.matrix.right = saved[1];
        gCamera.matrix.up = saved[2];
        gCamera.matrix.at = saved[3];
        Gl3DeviceTest::TearDown();
    }
    std::vector<uint8_t> Draw(rw::RGBA background, const std::function<void()>& draw)
    {
        Frame([&] {
            camera->beginUpdate();
            camera->clear(&background, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
            RwRenderStateSet(rwRENDERSTATEZTESTENABLE, StateValue(1));
            RwRenderStateSet(rwRENDERSTATECULLMODE, StateValue(rwCULLMODECULLNONE));
            draw();
            camera->endUpdate();
        });
        return Pixels();
    }
    // World x of a pixel column at depth 1: screen x runs along world -x.
    static int Column(float worldX) { return int((0.5f - 0.5f * worldX) * float(kSize)); }
    CVector saved[4];
};

TEST_F(SpecialEffectsDraw, AStreakFadesFromItsNewestEdgeToItsOlderOne)
{
    int owner = 0;
    // Last frame the segment stood at world x = 1, this frame at x = -1: a quad over the view.
    CSpecialFX::SetStreak(&owner, 100, 100, 100, CVector(1.0f, -1.0f, 1.0f), CVector(1.0f, 1.0f, 1.0f));
    CSpecialFX::Update();
    CSpecialFX::SetStreak(&owner, 100, 100, 100, CVector(-1.0f, -1.0f, 1.0f), CVector(-1.0f, 1.0f, 1.0f));
    const std::vector<uint8_t> pixels = Draw({255, 255, 255, 255}, [] { CSpecialFX::Render(); });
    // Alpha runs from 85 at x = -1 to 56 at x = 1: white darkened towards grey 100.
    auto expected = [](float worldX) {
        const float alpha = 85.0f + (56.0f - 85.0f) * (worldX + 1.0f) / 2.0f;
        const int v = int(std::lround(255.0f + (100.0f - 255.0f) * alpha / 255.0f));
        return Pixel{v, v, v, 255};
    };
    for (float x : {-0.75f, 0.0f, 0.75f})
        EXPECT_TRUE(Near(PixelAt(pixels, Column(x), kSize / 2), expected(x), 4)) << x;

    // Two updates without a refresh: the older pair still shows (56 to 28), then nothing.
    CSpecialFX::Update();
    const std::vector<uint8_t> older = Draw({255, 255, 255, 255}, [] { CSpecialFX::Render(); });
    const int v = int(std::lround(255.0f - 155.0f * 42.0f / 255.0f));
    EXPECT_TRUE(Near(PixelAt(older, Column(0.0f), kSize / 2), {v, v, v, 255}, 4));
    CSpecialFX::Update();
    const std::vector<uint8_t> gone = Draw({255, 255, 255, 255}, [] { CSpecialFX::Render(); });
    EXPECT_TRUE(Near(PixelAt(gone, kSize / 2, kSize / 2), {255, 255, 255, 255}));
}

TEST_F(SpecialEffectsDraw, BrightLightsAreOpaqueInMidRangeAndFaintUpClose)
{
    const CVector x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    // A rear light 35 away (alpha 255), its axes scaled so that its box fills the middle.
    CSpecialFX::AddBrightLight(9, 0, 0, 0, CVector(0.0f, 0.0f, 35.0f), x * 100.0f, y * 100.0f, z * 10.0f);
    const std::vector<uint8_t> rear = Draw({0, 0, 0, 255}, [] { CSpecialFX::Render(); });
    const Pixel p = PixelAt(rear, kSize / 2, kSize / 2);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, p.b);
    EXPECT_LE(p.g, 52) << "the red light's flicker";
    EXPECT_EQ(CSpecialFX::ms_brightLightCount, 0) << "the lights last one frame";
    EXPECT_TRUE(Near(PixelAt(rear, 1, 1), {0, 0, 0, 255})) << "outside the box";

    // A front light 10 away: white at alpha 31 over black, drawn once or twice where its
    // faces overlap.
    CSpecialFX::AddBrightLight(5, 0, 0, 0, CVector(0.0f, 0.0f, 10.0f), x * 20.0f, y * 20.0f, z);
    const std::vector<uint8_t> front = Draw({0, 0, 0, 255}, [] { CSpecialFX::Render(); });
    const Pixel f = PixelAt(front, kSize / 2, kSize / 2);
    EXPECT_GE(f.r, 29);
    EXPECT_LE(f.r, 60);
    EXPECT_EQ(f.r, f.g);
    EXPECT_EQ(f.r, f.b);
}

TEST_F(SpecialEffectsDraw, TheCameraFlashAddsItsFadingGrey)
{
    CSpecialFX::StartCameraFlash();
    for (int frame = 0; frame < 10; ++frame) {
        const std::vector<uint8_t> pixels = Draw({10, 20, 30, 255}, [] { CSpecialFX::Render2D(); });
        const int c = frame <= 8 ? CSpecialFX::FlashGrey(frame) : 0;
        EXPECT_TRUE(Near(PixelAt(pixels, kSize / 4, kSize / 2), {10 + c, 20 + c, 30 + c, 255})) << frame;
    }
    EXPECT_EQ(CSpecialFX::FlashGrey(0), 149);
}

TEST_F(SpecialEffectsDraw, AWaterRibbonWidensAndDarkensWithAge)
{
    // Seventeen points along x, 2 in front, 0.4 apart, the newest last; the pair of age 15
    // (points 1 and 0) spans the view's middle, 15^3 / 300 + 1 times 0.05 wide on each
    // side, at shade 198.
    CWaterCannon& jet = CWaterCannons::ms_cannons[0];
    jet.owner = 1;
    jet.writeIndex = 16;
    for (int k = 0; k < 17; ++k) {
        jet.positions[k] = CVector(0.4f * float(k) - 0.2f, 0.0f, 2.0f);
        jet.active[k] = 1;
    }
    const std::vector<uint8_t> pixels = Draw({0, 0, 0, 255}, [] { CWaterCannons::Render(); });
    const float halfWidth = (3375.0f / 300.0f + 1.0f) * 0.05f;
    const float halfPixels = halfWidth / 2.0f * float(kSize) / 2.0f;  // at depth 2
    const int inside = int(0.5f * halfPixels), outside = int(1.5f * halfPixels) + 1;
    const int shaded = int(198.0f * 198.0f / 255.0f);
    for (int row : {kSize / 2 - inside, kSize / 2 + inside})
        EXPECT_TRUE(Near(PixelAt(pixels, kSize / 2, row), {shaded, shaded, shaded, 255}, 3)) << row;
    for (int row : {kSize / 2 - outside, kSize / 2 + outside})
        EXPECT_TRUE(Near(PixelAt(pixels, kSize / 2, row), {0, 0, 0, 255})) << row;
}

TEST_F(SpecialEffectsDraw, AFloatingNumberRisesAtItsColourAndHalfItsFadedAlpha)
{
    CSpecialFX::AddFloatingText("12", 255, 50, 0, 0.0f, 0.0f, 5.0f, 0.6f, 0.5f);
    struct Glyph {
        int32_t glyph;
        float x;
        CFontColour colour;
    };
    std::vector<Glyph> glyphs;
    CTimer::SetTimeInMilliseconds(21000);  // one second old
    Draw({0, 0, 0, 255}, [&] {
        CTxdStore::Initialise();
        CFont::Initialise();
        CFont::InitPerFrame();
        CFont_SetGlyphObserver(
            [](int32_t glyph, float x, float, CFontColour colour, void* context) {
                static_cast<std::vector<Glyph>*>(context)->push_back({glyph, x, colour});
            },
            &glyphs);
        CSpecialFX::Render();
        CFont_SetGlyphObserver(nullptr, nullptr);
        CFont::Shutdown();
        CTxdStore::Shutdown();
    });
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].glyph + 32, '1');
    EXPECT_EQ(glyphs[1].glyph + 32, '2');
    for (const Glyph& g : glyphs) {
        EXPECT_EQ(g.colour.r, 255);
        EXPECT_EQ(g.colour.g, 50);
        EXPECT_EQ(g.colour.b, 0);
        EXPECT_EQ(g.colour.a, 63) << "int(127.5 x 0.5)";
    }
    // Centred on the projected point, the middle of the view.
    EXPECT_LT(glyphs[0].x, float(kSize) / 2.0f);
    EXPECT_GT(glyphs[1].x, glyphs[0].x);

    // Two seconds after it began the slot is free again.
    CTimer::SetTimeInMilliseconds(22000);
    Draw({0, 0, 0, 255}, [] { CSpecialFX::Render(); });
    EXPECT_EQ(CSpecialFX::ms_floatingTexts[0].startTime, 0u);
}

}  // namespace
