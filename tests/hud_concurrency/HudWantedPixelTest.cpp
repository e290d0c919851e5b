// The HUD's wanted stars on the headless GL3 device, as many as the test server's last
// wanted level. The overlay frame is 160 x 120 (a quarter of the reference screen, aspect
// 4/3, no inset), so the arc of stars around the radar lies inside the 64 x 64 drawable.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hud/Hud.h"
#include "netgame/NetIds.h"
#include "src/camera/ScreenAspect.h"
#include "tests/netgame/NetGameTestSupport.h"
#include "tests/support/OverlayPixels.h"
#include "transport/BitStream.h"

namespace {

using devicetest::Near;
using devicetest::Pixel;
using devicetest::PixelAt;

constexpr int kWantedFrameWidth = 160, kWantedFrameHeight = 120;

// Everything but the wanted level is scripted: no ped, no texts, a still camera. The
// wanted level is the HUD's own answer.
struct NoPedHud : HudWorld {
    bool Ped(HudPedFacts*) override { return false; }
    int32_t Money() override { return 0; }
    bool ShowHudSetting() override { return false; }
    HudCamera Camera() override { return HudCamera{}; }
};

class HudWantedPixels : public nettest::NetGameFixture {
protected:
    void SetUp() override
    {
        nettest::NetGameFixture::SetUp();
        // The star in yellow; every other HUD picture is clear.
        overlay.SetUp(&world, [&] {
            for (int32_t i = 0; i < kHudSpriteCount; ++i) {
                const char* name = Hud_SpriteName(i);
                if (name && *name && !overlay.HasPicture(name))
                    overlay.AddTexel(name, i == kHudSpriteStar ? rw::RGBA{255, 255, 0, 255} : rw::RGBA{0, 0, 0, 0});
            }
        });
        ASSERT_TRUE(gHudFixedAspect);
    }
    void TearDown() override
    {
        overlay.TearDown([&] {
            game.reset();
            pNetGame = nullptr;
        });
        nettest::NetGameFixture::TearDown();
    }
    std::vector<uint8_t> Draw() { return overlay.Draw(kWantedFrameWidth, kWantedFrameHeight); }
    void SendWantedLevel(uint8_t level)
    {
        BitStream s;
        BitStream_WriteU8(s, level);
        ASSERT_TRUE(server->SendCall(RPC_SET_WANTED_LEVEL, s, Client(), 9));
        for (int i = 0; i < 6; ++i)
            Frame();
    }

    overlaytest::HudOverlayPixels overlay;
    NoPedHud world;
};

// Star i sits at 240 - 24 i degrees on a 58-unit arc around (162, 102); a unit is a
// quarter pixel here and a star 14 units wide, so its middle is 1.75 pixels in.
void StarCentre(int i, int* x, int* y)
{
    const float a = (240.0f - 24.0f * float(i)) * 3.14159265f / 180.0f;
    *x = int(std::lround((162.0f - 58.0f * std::cos(a)) / 4.0f + 1.75f));
    *y = int(std::lround(102.0f / 4.0f - (58.0f * std::sin(a) + 5.5f) / 4.0f + 1.75f));
}

TEST_F(HudWantedPixels, AsManyStarsAsTheServersWantedLevel)
{
    JoinAndSpawn();
    const Pixel yellow{255, 255, 0, 255}, black{0, 0, 0, 255};
    for (uint8_t level : {uint8_t(2), uint8_t(4), uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(level));
        SendWantedLevel(level);
        const std::vector<uint8_t> pixels = Draw();
        for (int i = 0; i < 4; ++i) {
            int x = 0, y = 0;
            StarCentre(i, &x, &y);
            EXPECT_TRUE(Near(PixelAt(pixels, x, y), i < level ? yellow : black, 8)) << "star " << i;
        }
    }
}

}  // namespace
