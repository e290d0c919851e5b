// The lock-on crosshair drawn on the headless GL3 device: two rings over the target, none
// when cleared or behind the camera, and the spin that only drawn frames advance.

#include <cmath>

#include "hud/Sprite2d.h"
#include "src/peds/Weapon.h"
#include "src/peds/WeaponEffects.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

namespace {

using namespace devicetest;

// A colour at an intensity, blended at alpha 158 over what lies below.
Pixel CrosshairBlend(int r, int g, int b, Pixel below)
{
    const float a = 158.0f / 255.0f;
    auto one = [a](int c, int under) { return int(std::lround(float(c * 127 >> 8) * a + float(under) * (1 - a))); };
    return {one(r, below.r), one(g, below.g), one(b, below.b), 255};
}

class WeaponEffectsDraw : public Gl3DeviceTest
{
protected:
    void SetUp() override
    {
        Gl3DeviceTest::SetUp();
        Frame([] { CWeaponEffects::Init(); });
    }
    void TearDown() override
    {
        Frame([] {
            CWeaponEffects::ClearCrosshair();
            CWeaponEffects::Shutdown();
        });
        Gl3DeviceTest::TearDown();
    }

    // One frame: clear to black and draw the crosshair.
    std::vector<uint8_t> Draw()
    {
        Frame([&] {
            rw::RGBA black = {0, 0, 0, 255};
            camera->beginUpdate();
            camera->clear(&black, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
            Sprite2d_InitPerFrame();
            Sprite_InitBuffer();
            rw::Engine::setRenderState(rw::gl3::TEXTURERASTER, nullptr);
            CWeaponEffects::Render();
            rw::Engine::setRenderState(rw::gl3::TEXTURERASTER, nullptr);
            camera->endUpdate();
        });
        return Pixels();
    }
};

TEST_F(WeaponEffectsDraw, TheRingsShowOverTheTargetAndOnlyWhileMarkedAndInFront)
{
    const Pixel black = {0, 0, 0, 255};
    const Pixel ring = CrosshairBlend(107, 134, 247, CrosshairBlend(255, 88, 100, black));
    struct Case
    {
        const char* what;
        bool mark;
        float z;
        Pixel centre;
        float spin;  // rotation after the frame
    };
    const Case table[] = {
        {"marked ten units ahead", true, 10.0f, ring, 0.02f},
        {"marked behind the camera", true, -10.0f, black, 0.0f},
        {"cleared", false, 10.0f, black, 0.0f},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        Frame([&] {
            CWeaponEffects::Init();
            if (c.mark)
                CWeaponEffects::MarkTarget(255, 0, 0, 255, 0.0f, 0.0f, c.z, 2.0f);
        });
        const std::vector<uint8_t> pixels = Draw();
        const int centre = kSize / 2;
        EXPECT_TRUE(Near(PixelAt(pixels, centre, centre), c.centre, 3));
        // Half a ring is 2 units x 64 / 10 = 12.8 pixels: 20 to the side is clear.
        EXPECT_TRUE(Near(PixelAt(pixels, centre + 20, centre), black));
        EXPECT_FLOAT_EQ(CWeaponEffects::GetCrosshair().rotation, c.spin);
    }
}

TEST_F(WeaponEffectsDraw, ClearingKeepsTheSpinWhereItWas)
{
    Frame([] { CWeaponEffects::MarkTarget(0, 0, 0, 0, 0.0f, 0.0f, 10.0f, 1.0f); });
    Draw();
    Draw();
    Frame([] { CWeaponEffects::ClearCrosshair(); });
    Draw();
    EXPECT_FLOAT_EQ(CWeaponEffects::GetCrosshair().rotation, 0.04f);
    EXPECT_FALSE(CWeaponEffects::GetCrosshair().active);
}

}  // namespace
