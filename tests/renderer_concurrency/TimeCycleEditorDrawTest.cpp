// The time-cycle editor window on the headless GL3 device: shown while its flag is set,
// drawn over the frame, and leaving the tables as they are when nothing is touched.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "hud/ImGuiOverlay.h"
#include "hud/KeyBoard.h"
#include "hud/Sprite2d.h"
#include "src/renderer/TimeCycle.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"
#include "tests/support/OverlayLitPixels.h"
#include "tools/worldgen/SampleTimeCycle.h"

namespace {

using namespace devicetest;

class TimeCycleEditorDraw : public Gl3DeviceTest {
protected:
    void SetUp() override
    {
        Gl3DeviceTest::SetUp();
        saved_ = std::make_unique<TimeCycleTables>(CTimeCycle::ms_tables);
        savedCurrent_ = std::make_unique<TimeCycleCurrent>(CTimeCycle::ms_current);
        const std::string text = SampleTimeCycle_Json();
        ASSERT_TRUE(CTimeCycle::LoadFromText(text.c_str(), text.size()));
        Frame([] { ImGuiOverlay_Initialise(); });
    }
    void TearDown() override
    {
        TimeCycleEditorOpen = false;
        Frame([] { ImGuiOverlay_Shutdown(); });
        CTimeCycle::ms_tables = *saved_;
        CTimeCycle::ms_current = *savedCurrent_;
        Gl3DeviceTest::TearDown();
    }
    int DrawnPixels() { return OverlayLitPixels(camera, [] { CTimeCycle::DrawEditor(); }); }
    // One frame of the editor on an overlay large enough for all its rows at twice the
    // font size (the small view shows its corner).
    void EditorFrame()
    {
        Frame([&] {
            camera->beginUpdate();
            rw::RGBA black = {0, 0, 0, 255};
            camera->clear(&black, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
            Sprite2d_InitPerFrame();
            ImGuiOverlay_BeginFrame(2048, 2048);
            CTimeCycle::DrawEditor();
            ImGuiOverlay_EndFrame();
            camera->endUpdate();
        });
    }
    std::unique_ptr<TimeCycleTables> saved_;
    std::unique_ptr<TimeCycleCurrent> savedCurrent_;
};

TEST_F(TimeCycleEditorDraw, TheWindowShowsWhileItsFlagIsSetAndChangesNothingUntouched)
{
    const auto before = std::make_unique<TimeCycleTables>(CTimeCycle::ms_tables);
    TimeCycleEditorOpen = false;
    EXPECT_EQ(DrawnPixels(), 0);
    // The window sizes itself over its first frames, at the default place near the
    // small view's corner.
    TimeCycleEditorOpen = true;
    int drawn = 0;
    for (int frame = 0; frame < 4; ++frame)
        drawn = DrawnPixels();
    EXPECT_GT(drawn, 100);
    TimeCycleEditorOpen = false;
    EXPECT_EQ(DrawnPixels(), 0);
    EXPECT_EQ(std::memcmp(before.get(), &CTimeCycle::ms_tables, sizeof(TimeCycleTables)), 0);
}

// A touch at the left end of the "DrawDistance" slider (the tenth row: two rows of slot
// buttons, six colours, the sun size) stores the slider's least value as the far clip of
// midnight in weather 1, and the next frame's blend at midnight in that weather has it.
TEST_F(TimeCycleEditorDraw, ATouchOnTheDrawDistanceSliderChangesTheFarClipTheNextFrameBlends)
{
    TimeCycleEditorOpen = true;
    for (int frame = 0; frame < 4; ++frame)
        EditorFrame();
    const auto before = std::make_unique<TimeCycleTables>(CTimeCycle::ms_tables);
    const int32_t entry = 0 * kTimeCycleWeathers + 1;
    ASSERT_NE(before->farClip[entry], 10);

    ImGuiWindow* window = ImGui::FindWindowByName("Timecycle editor");
    ASSERT_NE(window, nullptr);
    const ImGuiStyle& style = ImGui::GetStyle();
    const float row = window->CalcFontSize() + style.FramePadding.y * 2.0f;
    const float x = window->DC.CursorStartPos.x + 2.0f;
    const float y = window->DC.CursorStartPos.y + 9.0f * (row + style.ItemSpacing.y) + row * 0.5f;
    ImGuiOverlay_FeedTouch(x, y, true);
    EditorFrame();
    ImGuiOverlay_FeedTouch(x, y, false);
    EditorFrame();

    // Only that entry changed.
    TimeCycleTables expected = *before;
    expected.farClip[entry] = 10;
    EXPECT_EQ(CTimeCycle::ms_tables.farClip[entry], 10);
    EXPECT_EQ(std::memcmp(&expected, &CTimeCycle::ms_tables, sizeof(TimeCycleTables)), 0);

    TimeCycleInputs midnight;
    midnight.hour = 0;
    midnight.oldWeather = midnight.newWeather = 1;
    CTimeCycle::ms_current.coveredCounter = 0;
    CTimeCycle::UpdateWith(midnight);
    EXPECT_FLOAT_EQ(CTimeCycle::ms_current.farClip, 10.0f);
}

}  // namespace
