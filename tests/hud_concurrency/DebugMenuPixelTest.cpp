// The debug menu on the headless GL3 device: open, it draws its page; stepping its
// "Display posn and framerate" switch with the debug pad makes the post-fade debug
// display draw the position line, and stepping it back takes the line away.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "hud/Font.h"
#include "hud/Sprite2d.h"
#include "src/core/Game.h"
#include "src/core/Pad.h"
#include "src/fakerw/fake.h"
#include "src/renderer/DebugMenu.h"
#include "src/rw/TxdStore.h"
#include "src/skel/apple/MainThread.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

namespace {

using namespace devicetest;

// Every glyph cell of the first font texture opaque white, so any text lights pixels.
RwTexture* DebugMenuFontLookup(const RwChar* name)
{
    if (std::strcmp(name, "font1") != 0)
        return nullptr;
    constexpr int w = 512, h = 256;
    rw::Raster* raster = rw::Raster::create(w, h, 0, rw::Raster::TEXTURE | rw::Raster::C8888);
    uint8_t* pixels = raster->lock(0, rw::Raster::LOCKWRITE | rw::Raster::LOCKNOFETCH);
    std::memset(pixels, 255, size_t(w) * h * 4);
    raster->unlock(0);
    return rw::Texture::create(raster);
}

// The debug displays lay out on a 640 x 480 screen: the view shows its top-left corner.
class DebugMenuPixels : public Gl3ScreenTest {
protected:
    DebugMenuPixels() : Gl3ScreenTest(640, 480) {}
    void SetUp() override
    {
        Gl3ScreenTest::SetUp();
        Frame([] {
            FakeRw_SetTextureDatabaseLookup(DebugMenuFontLookup);
            CTxdStore::Initialise();
            CFont::Initialise();
        });
        Debug_RegisterDisplaySwitches();
        gDebugShowPosition = false;
        saved_ = gDebugMenu.selected;
        savedFirst_ = gDebugMenu.firstVisible;
        savedPage_ = gDebugMenu.page;
        gDebugMenu.selected = gDebugMenu.firstVisible = 0;
        gDebugMenu.page = 1;
    }
    void TearDown() override
    {
        gDebugMenu.open = 0;
        gDebugMenu.selected = saved_;
        gDebugMenu.firstVisible = savedFirst_;
        gDebugMenu.page = savedPage_;
        gDebugShowPosition = false;
        CPad::GetPad(1)->currentState.Clear();
        CPad::GetPad(1)->previousState.Clear();
        Frame([] {
            CFont::Shutdown();
            CTxdStore::Shutdown();
            FakeRw_SetTextureDatabaseLookup(nullptr);
        });
        Gl3ScreenTest::TearDown();
    }
    // One frame cleared to black with `draw` in it; the pixels it lit.
    int LitPixels(const std::function<void()>& draw)
    {
        Frame([&] {
            camera->beginUpdate();
            rw::RGBA black = {0, 0, 0, 255};
            camera->clear(&black, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
            Sprite2d_InitPerFrame();
            CFont::InitPerFrame();
            draw();
            camera->endUpdate();
        });
        const std::vector<uint8_t> pixels = Pixels();
        int lit = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const Pixel p = PixelAt(pixels, x, y);
                lit += p.r + p.g + p.b > 0;
            }
        return lit;
    }
    // One menu frame with the debug pad's channel pressed, then one with it released.
    void Press(int channel)
    {
        CPad* pad = CPad::GetPad(1);
        pad->previousState.Clear();
        pad->currentState.Clear();
        pad->currentState.channels[channel] = 255;
        LitPixels([] { DebugMenu_Process(&gDebugMenu); });
        pad->previousState = pad->currentState;
        pad->currentState.Clear();
        LitPixels([] { DebugMenu_Process(&gDebugMenu); });
    }

    int32_t saved_ = 0, savedFirst_ = 0, savedPage_ = 1;
};

TEST_F(DebugMenuPixels, TheMenusSwitchBringsThePositionLineOnScreenAndTakesItAway)
{
    const int32_t entry = DebugMenu_FindEntry(&gDebugMenu, "Display posn and framerate");
    ASSERT_GE(entry, 0);
    ASSERT_LT(entry, kDebugMenuPageSize) << "registered at engine start, on the first page";

    // Closed, the menu draws nothing; open, its page is on screen.
    gDebugMenu.open = 0;
    EXPECT_EQ(LitPixels([] { DebugMenu_Process(&gDebugMenu); }), 0);
    gDebugMenu.open = 1;
    EXPECT_GT(LitPixels([] { DebugMenu_Process(&gDebugMenu); }), 50);

    EXPECT_EQ(LitPixels([] { Debug_DrawFrameInfo(); }), 0);
    for (int32_t i = 0; i < entry; ++i)
        Press(9);
    ASSERT_EQ(gDebugMenu.selected, entry);
    Press(11);
    EXPECT_TRUE(gDebugShowPosition);
    EXPECT_GT(LitPixels([] { Debug_DrawFrameInfo(); }), 50);

    Press(10);
    EXPECT_FALSE(gDebugShowPosition);
    EXPECT_EQ(LitPixels([] { Debug_DrawFrameInfo(); }), 0);
}

}  // namespace
