// The HUD's status panel on the headless GL3 device. The overlay frame is 320 x 240
// (half the reference screen, aspect 4/3, no inset), of which the 64 x 64 drawable
// shows the top-left corner: the money, the health and armour bars and the weapon icon;
// and the sample world's scope on a whole 64 x 64 frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "hud/Hud.h"
#include "hud/ImGuiOverlay.h"
#include "hud/Speedometer.h"
#include "src/camera/ScreenAspect.h"
#include "src/core/Pools.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/vehicles/Vehicle.h"
#include "tests/support/OverlayPixels.h"
#include "tools/worldgen/HudTextures.h"

namespace {

using devicetest::Near;
using devicetest::Pixel;
using devicetest::PixelAt;

constexpr int kHudFrameWidth = 320, kHudFrameHeight = 240;

struct ScriptedHud : HudWorld {
    HudPedFacts ped;
    int32_t money = 0;
    bool showNumbers = true;
    bool Ped(HudPedFacts* out) override
    {
        *out = ped;
        return true;
    }
    int32_t Money() override { return money; }
    int32_t WantedLevel() override { return 0; }
    bool ShowHudSetting() override { return showNumbers; }
    HudCamera camera;
    HudCamera Camera() override { return camera; }
};

class HudPixels : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.ped.health = 100.0f;
        // Bars in colours of their own; every other HUD picture is clear.
        overlay.SetUp(&world, [&] {
            overlay.AddTexel("hud_scale", {100, 100, 100, 255});
            overlay.AddTexel("hud_health_scale", {255, 0, 0, 255});
            overlay.AddTexel("hud_armor_scale", {0, 0, 255, 255});
            overlay.AddTexel("hud_weapon_fist", {0, 255, 0, 255});
            for (const char* name : {"hud_up", "hud_center", "hud_down", "hud_heart", "hud_armor", "hud_ruble",
                                     "hud_back", "hud_star"})
                overlay.AddTexel(name, {0, 0, 0, 0});
        });
        ASSERT_NEAR(Hud_CurrentScreenAspect(), 4.0f / 3.0f, 1e-5);
        ASSERT_TRUE(gHudFixedAspect);
    }
    void TearDown() override { overlay.TearDown(); }
    // One overlay frame over black: the HUD, then whatever `after` adds.
    std::vector<uint8_t> Draw(const std::function<void()>& after = nullptr)
    {
        return overlay.Draw(kHudFrameWidth, kHudFrameHeight, after);
    }

    overlaytest::HudOverlayPixels overlay;
    ScriptedHud world;
};

// The panel's text as the HUD places it: centred on 86 units (43 pixels) by its width at
// 18 pixels; at the least size of a 240-pixel screen (10 pixels: 15 on a 360-pixel one),
// above its 12 units (6 pixels), the middle of its line where a 6-pixel line 35 units
// (17.5 pixels) down has it; no further left than the rouble sign's right edge (39 units,
// 19.5 pixels) and a fifth of its size.
void PanelText(const char* text)
{
    float w = 0, h = 0;
    ImGuiOverlay_CalcTextSizeWithFont(1, text, 18.0f, &w, &h);
    const float white[4] = {1, 1, 1, 1}, size = kHudLeastPanelTextSize * kHudFrameHeight / 360.0f;
    const float left = std::fmax(43.0f - w / 2.0f, 19.5f + size * kHudPanelTextGap);
    ImGuiOverlay_AddTextWithFont(1, left, 17.5f - (size - 6.0f) / 2.0f, white, true, size, text);
}

// The rows above the weapon icon (which the panel draws only with its texts).
bool SamePanelTop(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    const size_t bytes = size_t(45) * devicetest::kSize * 4;
    return std::equal(a.begin(), a.begin() + long(bytes), b.begin());
}

int LitPixels(const std::vector<uint8_t>& pixels)
{
    int lit = 0;
    for (int y = 0; y < devicetest::kSize; ++y)
        for (int x = 0; x < devicetest::kSize; ++x)
            lit += PixelAt(pixels, x, y).r > 100;
    return lit;
}

TEST_F(HudPixels, MoneyIsWrittenInGroupsOfThree)
{
    world.money = 1234567;
    const std::vector<uint8_t> hud = Draw();
    world.showNumbers = false;  // the panel without its texts, then the expected text over it
    const std::vector<uint8_t> grouped = Draw([] { PanelText("1.234.567"); });
    const std::vector<uint8_t> plain = Draw([] { PanelText("1234567"); });
    const std::vector<uint8_t> none = Draw();

    EXPECT_GT(LitPixels(hud), LitPixels(none) + 20) << "the money is drawn";
    EXPECT_TRUE(SamePanelTop(hud, grouped)) << "drawn as 1.234.567";
    EXPECT_FALSE(SamePanelTop(hud, plain));
}

TEST_F(HudPixels, BarsAreFilledInProportionToHealthAndArmour)
{
    // The bars start 45 units (22.5 pixels) from the left over a 55-unit (27.5-pixel) grey
    // scale; health is clamped to 0..100, armour is not. Rows 33 and 43 cross them.
    const Pixel red{255, 0, 0, 255}, blue{0, 0, 255, 255}, grey{100, 100, 100, 255}, black{0, 0, 0, 255};
    const struct {
        const char* name;
        float health, armour;
        struct {
            int x, y;
            Pixel colour;
        } probes[3];
    } cases[] = {
        {"full", 100, 100, {{48, 33, red}, {51, 33, black}, {48, 43, blue}}},
        {"half", 50, 50, {{34, 33, red}, {38, 33, grey}, {38, 43, grey}}},
        {"over full", 150, 150, {{48, 33, red}, {52, 33, black}, {62, 43, blue}}},
        {"empty", 0, 0, {{24, 33, grey}, {24, 43, grey}, {51, 33, black}}},
        {"below empty", -30, -30, {{24, 33, grey}, {24, 43, grey}, {34, 43, grey}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world.ped.health = c.health;
        world.ped.armour = c.armour;
        const std::vector<uint8_t> pixels = Draw();
        for (const auto& p : c.probes)
            EXPECT_TRUE(Near(PixelAt(pixels, p.x, p.y), p.colour, 8)) << "at " << p.x << ", " << p.y;
    }
}

TEST_F(HudPixels, AWeaponTypeBeyondTheTablesDrawsNoIcon)
{
    // The icon: 30 to 90 units across (15 to 45 pixels), 105 units (52.5 pixels) down.
    world.ped.weaponType = 0;
    EXPECT_TRUE(Near(PixelAt(Draw(), 30, 58), {0, 255, 0, 255}, 8)) << "the fist";
    for (int32_t type : {47, 60, 88, 89, -1}) {
        world.ped.weaponType = type;
        EXPECT_TRUE(Near(PixelAt(Draw(), 30, 58), {0, 0, 0, 255}, 8)) << type;
    }
    EXPECT_TRUE(overlay.device.LogHas("weapon type 60 refused"));
}

// The laser scope of the sample world in the sniper view (camera mode 7), on a 64 x 64
// screen: one sight centred on the screen, 21 pixels to either side and 28 up and down, so
// its vertical hair runs down the centre column; none runs down the middle of a quarter
// (column 21), which only the ring crosses.
TEST(HudScopePixels, TheScopeDrawsOneSightAboutTheScreenCentre)
{
    ScriptedHud world;
    world.ped.health = 100.0f;
    world.ped.weaponType = 44;
    world.ped.meleeWeapon = false;
    world.camera.mode = 7;
    overlaytest::HudOverlayPixels overlay;
    overlay.SetUp(&world, [&] {
        for (const TouchTextureImage& image : SampleWorld_HudTextures())
            if (image.name == "sitelaser")
                overlay.AddPicture("sitelaser", image.width, image.height, image.rgba);
        for (const char* name : {"hud_up", "hud_center", "hud_down", "hud_heart", "hud_armor", "hud_ruble",
                                 "hud_back", "hud_star", "hud_scale", "hud_health_scale", "hud_armor_scale",
                                 "sitelaserm"})
            overlay.AddTexel(name, {0, 0, 0, 0});
    });
    ASSERT_TRUE(overlay.HasPicture("sitelaser"));
    const std::vector<uint8_t> pixels = overlay.Draw(devicetest::kSize, devicetest::kSize, [] {});
    const auto redIn = [&](int x) {
        int red = 0;
        for (int y = 8; y <= 26; ++y)
            red += PixelAt(pixels, x, y).r > 30 && PixelAt(pixels, x, y).g * 2 < PixelAt(pixels, x, y).r;
        return red;
    };
    EXPECT_GE(std::max(redIn(31), redIn(32)), 12) << "no hair down the centre";
    EXPECT_LE(redIn(21), 3) << "a hair down the middle of a quarter";
    overlay.TearDown();
}

// The dashboard on a 64 x 64 screen: C = 32, U = 1/7. The dial covers 26.3 to 37.7
// across and 51.1 to 62.6 down, the arrows 7.9 to 17 (left) and 47 to 56.1 (right) across
// and 54.6 to 59.1 down.
struct ScriptedDriver : SpeedometerWorld {
    CVehicle* vehicle = nullptr;
    bool drives = true;
    bool HasLocalPlayer() override { return true; }
    CVehicle* Vehicle() override { return vehicle; }
    bool LocalPedDrives(CVehicle*) override { return drives; }
};

class SpeedometerPixels : public ::testing::Test {
protected:
    void SetUp() override
    {
        CPools::Initialise();
        CModelInfo::Initialise();
        vehicle = new CVehicle(1);
        driver.vehicle = vehicle;
        Speedometer_SetWorld(&driver);
        overlay.SetUp([&] {
            for (const char* name : {"speedo_scale", "speedo_digits", "speedo_H", "speedo_blinker", "speedo_ablinker",
                                     "speedo_KM", "speedo_left", "speedo_right", "speedo_doors", "speedo_engine",
                                     "speedo_health", "speedo_percent", "speedo_fuel", "speedo_L"})
                overlay.AddTexel(name, {0, 0, 0, 0});
            overlay.AddTexel("speedo_center", {0, 255, 0, 255});
            overlay.AddTexel("speedo_blink", {255, 0, 0, 255});
            AddArrows();
            Speedometer_Initialise();
        });
    }
    void TearDown() override
    {
        overlay.TearDown([] { Speedometer_Shutdown(); });
        Speedometer_SetWorld(nullptr);
        delete vehicle;
        CModelInfo::Initialise();
    }
    std::vector<uint8_t> Draw() { return overlay.Draw(0, 0, [] { Speedometer_Draw(); }); }
    // The two arrow pictures, unlit and lit, one colour each.
    virtual void AddArrows()
    {
        overlay.AddTexel("speedo_arrow", {100, 100, 100, 255});
        overlay.AddTexel("speedo_arrowa", {255, 255, 0, 255});
    }

    overlaytest::OverlayPixels overlay;
    ScriptedDriver driver;
    CVehicle* vehicle = nullptr;
};

TEST_F(SpeedometerPixels, TheTurnSignalsShowOnTheArrowsAndTheDialWhileDriving)
{
    const Pixel black{0, 0, 0, 255}, dial{0, 255, 0, 255}, blink{255, 0, 0, 255}, off{100, 100, 100, 255},
        on{255, 255, 0, 255};
    const struct {
        const char* name;
        bool drives;
        uint32_t type;
        uint8_t state;
        Pixel centre, left, right;
    } cases[] = {
        {"signals off", true, VEHICLE_TYPE_CAR, 0, dial, off, off},
        {"right", true, VEHICLE_TYPE_CAR, 1, dial, off, on},
        {"left", true, VEHICLE_TYPE_CAR, 2, dial, on, off},
        {"hazard", true, VEHICLE_TYPE_CAR, 3, blink, on, on},
        {"a boat has no signals", true, VEHICLE_TYPE_BOAT, 3, dial, black, black},
        {"a passenger sees no dashboard", false, VEHICLE_TYPE_CAR, 3, black, black, black},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        driver.drives = c.drives;
        vehicle->m_vehicleType = c.type;
        vehicle->m_indicatorState = c.state;
        const std::vector<uint8_t> pixels = Draw();
        EXPECT_TRUE(Near(PixelAt(pixels, 32, 61), c.centre, 8)) << "dial";
        EXPECT_TRUE(Near(PixelAt(pixels, 12, 57), c.left, 8)) << "left arrow";
        EXPECT_TRUE(Near(PixelAt(pixels, 52, 57), c.right, 8)) << "right arrow";
    }
}

// Arrow pictures that point left, as the game's do: 16 texels across, the tip's colour in
// the five at the left, the tail's in the five at the right and the plain colour between.
class SpeedometerArrowPixels : public SpeedometerPixels {
protected:
    static constexpr Pixel kTip{255, 0, 255, 255}, kTail{0, 0, 255, 255}, kOff{100, 100, 100, 255},
        kOn{255, 255, 0, 255};
    void AddArrows() override
    {
        for (const auto& [name, plain] : {std::pair{"speedo_arrow", kOff}, std::pair{"speedo_arrowa", kOn}}) {
            std::vector<uint8_t> rgba;
            for (int x = 0; x < 16; ++x) {
                const Pixel& p = x < 5 ? kTip : x > 10 ? kTail : plain;
                for (int v : {p.r, p.g, p.b, p.a})
                    rgba.push_back(uint8_t(v));
            }
            overlay.AddPicture(name, 16, 1, rgba);
        }
    }
};

// Each arrow points away from the dial: the left one's tip at its left end, the right one's
// at its right end, lit or not (both were drawn pointing left).
TEST_F(SpeedometerArrowPixels, EachArrowPointsToItsSide)
{
    const struct {
        const char* name;
        uint8_t state;
        Pixel left, right;
    } cases[] = {
        {"right signal on", 1, kOff, kOn},
        {"left signal on", 2, kOn, kOff},
        {"hazard", 3, kOn, kOn},
        {"off", 0, kOff, kOff},
    };
    vehicle->m_vehicleType = VEHICLE_TYPE_CAR;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vehicle->m_indicatorState = c.state;
        const std::vector<uint8_t> pixels = Draw();
        // The left arrow spans 7.9 to 17 across, the right one 47 to 56.1; row 57 crosses both.
        EXPECT_TRUE(Near(PixelAt(pixels, 9, 57), kTip, 8)) << "the left arrow's outer end";
        EXPECT_TRUE(Near(PixelAt(pixels, 12, 57), c.left, 8)) << "the left arrow's middle";
        EXPECT_TRUE(Near(PixelAt(pixels, 15, 57), kTail, 8)) << "the left arrow's inner end";
        EXPECT_TRUE(Near(PixelAt(pixels, 48, 57), kTail, 8)) << "the right arrow's inner end";
        EXPECT_TRUE(Near(PixelAt(pixels, 52, 57), c.right, 8)) << "the right arrow's middle";
        EXPECT_TRUE(Near(PixelAt(pixels, 54, 57), kTip, 8)) << "the right arrow's outer end";
    }
}

}  // namespace
