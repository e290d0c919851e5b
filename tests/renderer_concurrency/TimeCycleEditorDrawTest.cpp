// The time-cycle editor window on the headless GL3 device: shown while its flag is set,
// drawn over the frame, and leaving the tables as they are when nothing is touched.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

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
        const std::string text = SampleTimeCycle_Json();
        ASSERT_TRUE(CTimeCycle::LoadFromText(text.c_str(), text.size()));
        Frame([] { ImGuiOverlay_Initialise(); });
    }
    void TearDown() override
    {
        TimeCycleEditorOpen = false;
        Frame([] { ImGuiOverlay_Shutdown(); });
        CTimeCycle::ms_tables = *saved_;
        Gl3DeviceTest::TearDown();
    }
    int DrawnPixels() { return OverlayLitPixels(camera, [] { CTimeCycle::DrawEditor(); }); }
    std::unique_ptr<TimeCycleTables> saved_;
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

}  // namespace
