// The touch controls on the headless GL3 device: the widget table built from a layout
// file draws each control with its texture from the sample world's touch database, at the
// place the file gives, and a finger there presses it.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hud/ImGuiOverlay.h"
#include "hud/Sprite2d.h"
#include "src/core/RenderOptions.h"
#include "src/core/Timer.h"
#include "src/skel/apple/EventQueue.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ios.h"
#include "src/tdb/TextureDatabaseRuntime.h"
#include "src/touch/TouchLayout.h"
#include "src/touch/Widget.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"
#include "tools/worldgen/TouchTextures.h"

namespace {

using namespace devicetest;
using TDB = TextureDatabaseRuntime;

constexpr Pixel kBackground = {0, 0, 128, 255};

// A player's layout: every control at (0, 0) without a size, but the one named at
// (x, y) with size x size.
std::string OneControlLayout(const char* name, int x, int y, int size)
{
    std::string text = "{\"config\":[";
    for (int32_t id = 0; id < kTouchLayoutCount; ++id) {
        char entry[160];
        static const char* const kNames[kTouchLayoutCount] = {
            "accelerate", "entercar", "move",      "lookaround", "chat",       "aim_melee_gun", "gun",
            "gun_two",    "brake",    "handbrake", "horn",       "passengerentercar", "menu",   "voice",
            "carcamera",  "baton",    "helpin",    "move_left",  "move_right", "launch",        "nitro",
            "hydraulic",  "dive",     "hud_plus",  "hud_minus"};
        const bool it = std::string(kNames[id]) == name;
        std::snprintf(entry, sizeof entry, "%s{\"name\":\"%s\",\"x\":%d,\"y\":%d,\"width\":%d,\"height\":%d}",
                      id ? "," : "", kNames[id], it ? x : 0, it ? y : 0, it ? size : 0, it ? size : 0);
        text += entry;
    }
    return text + "]}";
}

Pixel FromRgb(uint32_t rgb) { return {int(rgb >> 16 & 255), int(rgb >> 8 & 255), int(rgb & 255), 255}; }

class TouchDraw : public Gl3DeviceTest {
protected:
    void SetUp() override
    {
        Gl3DeviceTest::SetUp();
        savedWidth = SkelGlobals.width;
        savedHeight = SkelGlobals.height;
        savedOffset = SkelSafeAreaOffset;
        savedStep = CTimer::GetTimeStep();
        savedTime = CTimer::GetTimeInMilliseconds();
        savedShow = RenderOptions::showTouchControls.load();
        SkelGlobals.width = kSize;
        SkelGlobals.height = kSize;
        SkelSafeAreaOffset = 0.0f;
        RenderOptions::showTouchControls.store(true);
        EventQueue_Init();
        Skel_ResetTouches();
        CTimer::SetTimeInMilliseconds(100000);
        CTimer::SetTimeStep(20.0f);  // a fade ends within one draw
        data = std::make_unique<TempDataDir>();
        Frame([this] {
            TDB::StartStreamingThread();
            const std::string format = TDB::GetFormatName(TDB::GetFormat());
            written = TexDbWriter_WriteDatabase(data->Path() + "/" + kSampleWorldTouchTexDb, format,
                                                SampleWorld_TouchTextureDatabase());
            TDB::Open(kSampleWorldTouchTexDb);
            ImGuiOverlay_Initialise();
        });
        ASSERT_TRUE(written);
    }
    void TearDown() override
    {
        Frame([] {
            TouchLayout_Shutdown();
            ImGuiOverlay_Shutdown();
            TDB::Shutdown();
        });
        data.reset();
        EventQueue_Drain();
        Skel_UpdateTouchState();
        Skel_ResetTouches();
        RenderOptions::showTouchControls.store(savedShow);
        SkelGlobals.width = savedWidth;
        SkelGlobals.height = savedHeight;
        SkelSafeAreaOffset = savedOffset;
        CTimer::SetTimeStep(savedStep);
        CTimer::SetTimeInMilliseconds(savedTime);
        Gl3DeviceTest::TearDown();
    }

    // One game frame: touches applied, the controls' logic, then the table drawn over a
    // plain background.
    void GameFrame()
    {
        Frame([this] {
            EventQueue_Drain();
            Skel_UpdateTouchState();
            TouchLayout_Process();
            camera->beginUpdate();
            rw::RGBA clear = {uint8_t(kBackground.r), uint8_t(kBackground.g), uint8_t(kBackground.b), 255};
            camera->clear(&clear, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
            Sprite2d_InitPerFrame();
            ImGuiOverlay_BeginFrame(kSize, kSize);
            DrawTouchWidgets();
            ImGuiOverlay_EndFrame();
            camera->endUpdate();
        });
        CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + 20);
    }

    std::unique_ptr<TempDataDir> data;
    bool written = false;

private:
    int32_t savedWidth = 0, savedHeight = 0;
    float savedOffset = 0.0f, savedStep = 0.0f;
    uint32_t savedTime = 0;
    bool savedShow = false;
};

TEST_F(TouchDraw, AControlIsDrawnWithItsTextureAndPressedWhereTheLayoutPutsIt)
{
    struct Case {
        int x, y;
        int otherX, otherY;  // where the other case puts it: background here
    } cases[] = {{0, 0, 32, 32}, {32, 32, 0, 0}};
    const Pixel fill = FromRgb(SampleWorld_TouchTextureFill("hud_menu"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        data->Write("touchscreen-custom.json", OneControlLayout("menu", c.x, c.y, 32));
        Frame([] { TouchLayout_Apply(); });
        GameFrame();  // the fade-in
        GameFrame();
        const std::vector<uint8_t> pixels = Pixels();
        // The disc's fill above its glyph, the rim's outside corner, and the other place.
        EXPECT_TRUE(Near(PixelAt(pixels, c.x + 16, c.y + 5), fill, 6));
        EXPECT_TRUE(Near(PixelAt(pixels, c.x + 1, c.y + 1), kBackground, 6));
        EXPECT_TRUE(Near(PixelAt(pixels, c.otherX + 16, c.otherY + 5), kBackground, 6));

        // A finger at the new place presses it when it lifts; one at the old place does not.
        // (Low right in the square: the radar corner and the swipe strip lie over its top
        // left on so small a screen.)
        for (const bool atIt : {false, true}) {
            const int fx = (atIt ? c.x : c.otherX) + 24, fy = (atIt ? c.y : c.otherY) + 26;
            Skel_PostMultiTouch(kTouchPressed, 0, fx, fy, 0, 0, 0, 0);
            GameFrame();
            Skel_PostMultiTouch(kTouchNotTouching, 0, fx, fy, 0, 0, 0, 0);
            GameFrame();
            EXPECT_EQ(WidgetWasPressed(kWidgetMenu), atIt);
            GameFrame();
        }
    }
}

}  // namespace

TEST_F(TouchDraw, EveryControlFindsItsTexturesInTheDatabase)
{
    data->Write("touchscreen-custom.json", OneControlLayout("menu", 0, 0, 32));
    std::vector<std::string> missing;
    int32_t sprites = 0;
    Frame([&] {
        TouchLayout_Apply();
        for (int32_t slot = 0; slot < kTouchWidgetCount; ++slot)
            for (const Sprite2d* sprite : {gTouchWidgets[slot]->sprite, gTouchWidgets[slot]->altSprite}) {
                if (!sprite)
                    continue;
                ++sprites;
                if (!sprite->texture)  // the database has no "replaceme" to stand in
                    missing.push_back(std::to_string(slot));
            }
    });
    EXPECT_EQ(missing, std::vector<std::string>{});
    EXPECT_GE(sprites, 26);  // 22 of the layout's controls (the voice button twice), 5 editor buttons
}
