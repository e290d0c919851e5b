// The radar on the headless GL3 device: the minimap shows the four tiles around the
// player in their quadrants inside its circle (nothing in the square's corners), a
// server blip in its palette colour where its world point falls, and the player's
// sprite at the centre; the full-screen map shows all 144 tiles from the top left, the
// map's blue-grey beyond them, and the waypoint. Each tile is one texel of a colour made
// from its column and row, so every expectation follows from the geometry alone.

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "hud/Hud.h"
#include "src/camera/Camera.h"
#include "src/core/Game.h"
#include "src/core/PauseMenu.h"
#include "src/core/Timer.h"
#include "src/renderer/Radar.h"
#include "src/skel/apple/ios.h"
#include "tests/support/OverlayPixels.h"

namespace {

using devicetest::Near;
using devicetest::Pixel;
using devicetest::PixelAt;

Pixel TileColour(int32_t t) { return {uint8_t(t % 12 * 20), uint8_t(t / 12 * 20), 200, 255}; }

class RadarPixels : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedInset_ = SkelSafeAreaOffset;
        SkelSafeAreaOffset = 0.0f;
        // The HUD as the game starts it: shown, in the open town.
        savedShown_ = CHud::ms_shown;
        CHud::ms_shown = true;
        CGame::currArea = 0;
        CTimer::SetTimeInMilliseconds(0);
        CRadar::Initialise();
        overlay.SetUp([&] {
            for (int32_t t = 0; t < CRadar::kTiles; ++t) {
                char name[16];
                std::snprintf(name, sizeof name, "radar%02d", t);
                const Pixel c = TileColour(t);
                overlay.AddTexel(name, rw::RGBA{uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255});
            }
            overlay.AddTexel("radar_centre", rw::RGBA{255, 255, 255, 255});
            overlay.AddTexel("radar_waypoint", rw::RGBA{255, 0, 255, 255});
            CRadar::LoadTextures();
        });
    }
    void TearDown() override
    {
        overlay.TearDown([] { CRadar::Shutdown(); });
        CRadar::Initialise();
        PauseMenu_Reset();
        SkelSafeAreaOffset = savedInset_;
        CHud::ms_shown = savedShown_;
        CGame::currArea = 0;
    }
    // The minimap of the player at the corner of four tiles, north up, 120 units to the rim,
    // with a blip 60 east and 60 north of the player (its 3-pixel square at (46, 19)).
    std::vector<uint8_t> DrawMinimapWithBlip()
    {
        const int32_t blip = CRadar::AddCoordBlip(kBlipCheckpoint, 0xFF0000FFu, 2, 60.0f, 60.0f, 0.0f);
        CRadar::ms_blips[CRadar::GetBlipSlot(blip)].scale = 4;
        return overlay.Draw(160, 120, [] {
            CRadar::ms_origin = CVector2D(0.0f, 0.0f);
            CRadar::ms_range = 120.0f;
            CRadar::ms_sin = 0.0f;
            CRadar::ms_cos = 1.0f;
            CRadar::DrawRadar();
            CRadar::DrawBlips();
        });
    }
    overlaytest::OverlayPixels overlay;
    float savedInset_ = 0.0f;
    bool savedShown_ = false;
};

// A 160 x 120 frame: a design unit is a quarter pixel, the minimap spans x 27.5..52.5
// and y 13..38 around (40, 25.5) with a radius of 12.5 pixels.
TEST_F(RadarPixels, TheMinimapShowsTheTilesAroundThePlayerInsideItsCircleAndTheBlip)
{
    // A blip 60 east and 60 north of the player: radar (0.5, 0.5), pixel (46.25, 19.25);
    // scale 4 makes its square 3 pixels each way.
    const int32_t blip = CRadar::AddCoordBlip(kBlipCheckpoint, 0xFF0000FFu, 2, 60.0f, 60.0f, 0.0f);
    CRadar::ms_blips[CRadar::GetBlipSlot(blip)].scale = 4;
    const std::vector<uint8_t> pixels = overlay.Draw(160, 120, [] {
        // The player at the corner of four tiles, north up, 120 units to the rim.
        CRadar::ms_origin = CVector2D(0.0f, 0.0f);
        CRadar::ms_range = 120.0f;
        CRadar::ms_sin = 0.0f;
        CRadar::ms_cos = 1.0f;
        CRadar::DrawRadar();
        CRadar::DrawBlips();
    });
    // North-west is column 5 row 5 (tile 65), north-east 66, south-west 77, south-east 78.
    EXPECT_TRUE(Near(PixelAt(pixels, 34, 20), TileColour(65), 3));
    EXPECT_TRUE(Near(PixelAt(pixels, 44, 30), TileColour(78), 3));
    EXPECT_TRUE(Near(PixelAt(pixels, 34, 30), TileColour(77), 3));
    EXPECT_TRUE(Near(PixelAt(pixels, 49, 24), TileColour(66), 3));
    // The square's corner lies outside the circle; beyond the square nothing.
    EXPECT_TRUE(Near(PixelAt(pixels, 28, 14), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, 60, 25), {0, 0, 0, 255}));
    // The checkpoint blip keeps palette 0 whatever the server asked.
    EXPECT_TRUE(Near(PixelAt(pixels, 46, 19), {0xB4, 0x19, 0x1D, 255}, 3));
    // The player's own sprite at the centre.
    EXPECT_TRUE(Near(PixelAt(pixels, 39, 25), {255, 255, 255, 255}, 3));
}

TEST_F(RadarPixels, ThePausedMapShowsEveryTileAndTheWaypoint)
{
    PauseMenu_SetState(1);
    CRadar::SetMapWaypoint(0.0f, 0.0f);  // the world's middle: pixel (32, 32)
    // A 64 x 64 frame: the map is 64 wide, its tiles 5 pixels each from the top left.
    const std::vector<uint8_t> pixels = overlay.Draw(64, 64, [] { CRadar::Draw(); });
    EXPECT_TRUE(Near(PixelAt(pixels, 2, 2), TileColour(0), 3));
    EXPECT_TRUE(Near(PixelAt(pixels, 57, 2), TileColour(11), 3));
    EXPECT_TRUE(Near(PixelAt(pixels, 57, 57), TileColour(143), 3));
    EXPECT_TRUE(Near(PixelAt(pixels, 12, 27), TileColour(12 * 5 + 2), 3));
    EXPECT_TRUE(Near(PixelAt(pixels, 62, 62), {67, 85, 107, 255}, 3));
    EXPECT_TRUE(Near(PixelAt(pixels, 32, 32), {255, 0, 255, 255}, 3));
    EXPECT_FALSE(CRadar::ms_mapMode) << "map mode lasts one draw";

    PauseMenu_SetState(2);
    const std::vector<uint8_t> closed = overlay.Draw(64, 64, [] { CRadar::Draw(); });
    EXPECT_TRUE(Near(PixelAt(closed, 2, 2), {0, 0, 0, 255}));
}

// A touch that comes up where it went down sets the waypoint under it; the next tap
// anywhere takes it away; a drag pans by its length over the zoom and sets nothing.
TEST_F(RadarPixels, ATapOnTheMapTogglesTheWaypointAndADragPans)
{
    PauseMenu_SetState(1);
    Skel_ResetTouches();
    const auto touch = [&](int state, int x, int y) {
        Skel_QueueTouchChange(0, state, x, y);
        Skel_UpdateTouchState();
        overlay.Draw(64, 64, [] { CRadar::Draw(); });
    };
    touch(kTouchPressed, 16, 48);
    touch(kTouchNotTouching, 17, 48);
    ASSERT_NE(CRadar::ms_waypointHandle, CRadar::kNoBlip);
    // 64 pixels are 6000 units: (16, 48) is (-1500, -1500).
    EXPECT_NEAR(CRadar::ms_waypointPosition.x, -1500.0f + 6000.0f / 64.0f, 1.0f);
    EXPECT_NEAR(CRadar::ms_waypointPosition.y, -1500.0f, 1.0f);
    touch(kTouchPressed, 40, 40);
    touch(kTouchNotTouching, 40, 40);
    EXPECT_EQ(CRadar::ms_waypointHandle, CRadar::kNoBlip);

    CRadar::ms_mapZoom = 2.0f;
    touch(kTouchPressed, 30, 30);
    touch(kTouchMoved, 40, 30);
    EXPECT_FLOAT_EQ(CRadar::ms_mapOffsetX, 5.0f);
    touch(kTouchNotTouching, 40, 30);
    EXPECT_EQ(CRadar::ms_waypointHandle, CRadar::kNoBlip) << "a drag is no tap";
    Skel_ResetTouches();
}

// Inside an interior the minimap has no town map; the player's sprite and the blips stay.
// With the HUD switched off (its disc gone) neither the map nor the player's sprite is
// drawn; the blips still are.
TEST_F(RadarPixels, AnInteriorHasNoMapAndAHudSwitchedOffNoMapAndNoPlayerSprite)
{
    const struct {
        const char* name;
        bool shown;
        int32_t area;
        bool playerSprite;
    } cases[] = {{"interior", true, 1, true}, {"HUD off", false, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CHud::ms_shown = c.shown;
        CGame::currArea = c.area;
        const std::vector<uint8_t> pixels = DrawMinimapWithBlip();
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{34, 20}, {44, 30}, {34, 30}, {49, 24}})
            EXPECT_TRUE(Near(PixelAt(pixels, x, y), {0, 0, 0, 255})) << "no tile at " << x << "," << y;
        EXPECT_TRUE(Near(PixelAt(pixels, 46, 19), {0xB4, 0x19, 0x1D, 255}, 3)) << "the blip";
        EXPECT_EQ(Near(PixelAt(pixels, 39, 25), {255, 255, 255, 255}, 3), c.playerSprite);
        CRadar::Initialise();
    }
}

// The server's hide takes the minimap's map and the player's sprite, not the blips.
TEST_F(RadarPixels, WhileTheServerHidesTheHudTheMinimapIsNotDrawnButItsBlipsAre)
{
    CHud::SetShownByServer(false);
    const std::vector<uint8_t> pixels = DrawMinimapWithBlip();
    CHud::SetShownByServer(true);
    EXPECT_TRUE(Near(PixelAt(pixels, 34, 20), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, 46, 19), {0xB4, 0x19, 0x1D, 255}, 3)) << "the blip";
    EXPECT_TRUE(Near(PixelAt(pixels, 39, 25), {0, 0, 0, 255}, 3)) << "no player's sprite";
}

}  // namespace

// The frame's minimap after the HUD's pass (CHud::Draw, then CRadar::DrawAfterHud as the
// frame runs them), in a 160 x 120 frame whose drawable holds the radar: the tiles and the
// blip as far as the pass let them. Every HUD picture is clear, so only the radar shows.
struct RadarHudWorld : HudWorld {
    HudPedFacts ped;
    HudCamera camera;
    bool Ped(HudPedFacts* out) override
    {
        *out = ped;
        return true;
    }
    int32_t Money() override { return 0; }
    int32_t WantedLevel() override { return 0; }
    bool ShowHudSetting() override { return false; }
    HudCamera Camera() override { return camera; }
};

class HudRadarPixels : public ::testing::Test {
protected:
    void SetUp() override
    {
        CGame::currArea = 0;
        CTimer::SetTimeInMilliseconds(0);
        CRadar::Initialise();
        overlay.SetUp(&world, [&] {
            for (int32_t i = 0; i < kHudSpriteCount; ++i)
                if (const char* name = Hud_SpriteName(i); name && *name)
                    overlay.AddTexel(name, rw::RGBA{0, 0, 0, 0});
            for (const char* name : {"siterocket", "laserdot", "sitesniperm", "siteM16m", "sitelaserm", "laserdotm",
                                     "viewfinder_128m"})
                overlay.AddTexel(name, rw::RGBA{0, 0, 0, 0});
            for (int32_t t = 0; t < CRadar::kTiles; ++t) {
                char name[16];
                std::snprintf(name, sizeof name, "radar%02d", t);
                const Pixel c = TileColour(t);
                overlay.AddTexel(name, rw::RGBA{uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255});
            }
            overlay.AddTexel("radar_centre", rw::RGBA{0, 0, 0, 0});
            CRadar::LoadTextures();
        });
    }
    void TearDown() override
    {
        overlay.TearDown([] { CRadar::Shutdown(); });
        CRadar::Initialise();
        CGame::currArea = 0;
    }
    overlaytest::HudOverlayPixels overlay;
    RadarHudWorld world;
};

TEST_F(HudRadarPixels, TheHudsPassLeavesTheMinimapTheBlipsOrNothing)
{
    struct Case {
        const char* name;
        int32_t mode, weapon;
        bool cinematic, hiddenByServer;
        bool tiles, blip;
    };
    const Case cases[] = {
        {"on foot", 4, 0, false, false, true, true},
        {"the HUD hidden by the server", 4, 0, false, true, false, true},
        {"the camera raised to the eye", 45, 43, false, false, false, false},
        {"a cinematic view", 4, 0, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.camera.mode = c.mode;
        world.camera.cinematic = c.cinematic;
        world.ped.weaponType = c.weapon;
        world.ped.meleeWeapon = c.weapon == 0;
        world.ped.health = 100.0f;
        CHud::SetShownByServer(!c.hiddenByServer);
        const int32_t blip = CRadar::AddCoordBlip(kBlipCheckpoint, 0xFF0000FFu, 2, 60.0f, 60.0f, 0.0f);
        CRadar::ms_blips[CRadar::GetBlipSlot(blip)].scale = 4;
        const std::vector<uint8_t> pixels = overlay.Draw(160, 120, [] { CRadar::DrawAfterHud(); });
        CRadar::RemoveBlip(blip);
        int tiles = 0, red = 0;
        for (int y = 0; y < devicetest::kSize; ++y)
            for (int x = 0; x < devicetest::kSize; ++x) {
                const Pixel p = PixelAt(pixels, x, y);
                tiles += p.b == 200 && p.a == 255;
                red += Near(p, {0xB4, 0x19, 0x1D, 255}, 3);
            }
        EXPECT_EQ(tiles > 100, c.tiles) << tiles << " tile pixels";
        EXPECT_EQ(red > 4, c.blip) << red << " blip pixels";
    }
    CHud::SetShownByServer(true);
}
