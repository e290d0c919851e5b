// The debug texts and lines: what is queued in a frame is drawn once, through the font
// and line calls (recorded here; the line pixels are checked on the device in
// tests/rwgame_concurrency), and the lists are empty afterwards.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rw/Engine.h"
#include "src/core/DebugDraw.h"
#include "src/core/Game.h"

namespace {

// Keeps the calls in one ordered list, so a test can compare the exact sequence of state changes,
// prints and lines as strings. The text itself goes to a separate list, because a print entry
// carries just the cell.
class RecordingDebugDraw : public DebugDrawServices {
public:
    std::vector<std::string> calls;
    std::vector<std::string> texts;
    DebugTextFontState font;
    void SetFontState(const DebugTextFontState& state) override
    {
        font = state;
        calls.push_back("font");
    }
    void FontIdentityMap() override { calls.push_back("identity map"); }
    void PrintDebugText(const char* text, int32_t column, int32_t row) override
    {
        // Stored as a std::string copy, so the comparison doesn't depend on the queue's own
        // storage staying unchanged after the draw.
        texts.push_back(text);
        calls.push_back("print " + std::to_string(column) + "," + std::to_string(row));
    }
    void SetRenderState(int32_t state, void* value) override
    {
        // The pointer-sized value is written as a number, so a null raster and a false flag both
        // read as "=0".
        calls.push_back("state " + std::to_string(state) + "=" + std::to_string(reinterpret_cast<uintptr_t>(value)));
    }
    void DrawLine3D(float sx, float sy, float sz, float ex, float ey, float ez, uint32_t sc, uint32_t ec) override
    {
        char line[128];
        // %g drops trailing zeros, so 1.0f is recorded as "1"; colours are padded to eight hex
        // digits, which is why 0x00FF00FF keeps its leading zeros.
        snprintf(line, sizeof line, "line %g %g %g > %g %g %g %08X %08X", sx, sy, sz, ex, ey, ez, sc, ec);
        calls.push_back(line);
    }
};

class DebugDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recorder must be in place before Empty, which drains the queues by drawing them
        // through it.
        DebugDraw_SetServices(&draw);
        Empty();
    }
    void TearDown() override
    {
        // Drains while the recorder is still installed, then takes it out: draw is a member of the
        // fixture and dies with it.
        Empty();
        DebugDraw_SetServices(nullptr);
    }
    // The queues are global and outlive a test, so they are emptied by drawing them. The
    // recordings are cleared last, since the drawing itself adds to them.
    void Empty()
    {
        DebugText_DrawQueued();
        Debug_RenderLines();
        draw.calls.clear();
        draw.texts.clear();
    }
    RecordingDebugDraw draw;
};

TEST_F(DebugDrawTest, TextsArePrintedInOrderWithTheDebugFontStateThenTheListEmpties)
{
    DebugText_Add("first", 80, 48);      // pixels: column 10, row 3
    // 70000 wraps to 70000 - 65536 = 4464, and 4464 / 8 is column 558. -3 / 16 truncates towards
    // zero and gives row 0, where an arithmetic shift would give -1.
    DebugText_Add("second", 70000, -3);  // positions go out as 16-bit values, then as cells
    DebugText_Add(nullptr, 0, 0);
    DebugText_DrawQueued();
    // The font state is set once ahead of the whole list and the identity map once after it, not
    // per text. The null text still takes a place and prints as an empty string.
    EXPECT_EQ(draw.calls, (std::vector<std::string>{"font", "print 10,3", "print 558,0", "print 0,0",
                                                    "identity map"}));
    EXPECT_EQ(draw.texts, (std::vector<std::string>{"first", "second", ""}));
    const DebugTextFontState& f = draw.font;
    EXPECT_TRUE(f.proportional);
    EXPECT_FALSE(f.background);
    EXPECT_FALSE(f.backgroundFitsText);
    EXPECT_EQ(f.scaleX, 1.0f);
    EXPECT_EQ(f.scaleY, 1.0f);
    EXPECT_FALSE(f.centred);
    EXPECT_TRUE(f.leftAligned);
    EXPECT_FALSE(f.justified);
    EXPECT_EQ(f.rightJustifyWrap, 0.0f);
    EXPECT_EQ(f.wrapX, 9999.0f);
    EXPECT_EQ(f.orientation, 1);

    EXPECT_EQ(DebugText_Count(), 0);
    draw.texts.clear();
    DebugText_DrawQueued();
    EXPECT_TRUE(draw.texts.empty());
}

TEST_F(DebugDrawTest, TextsBeyondAHundredAreDroppedAndLongOnesCut)
{
    const std::string long300(300, 'x');
    DebugText_Add(long300.c_str(), 0, 0);
    // With the long text this makes 101 adds, so the last one, "100", meets a full list.
    for (int i = 1; i < 101; ++i)
        DebugText_Add(std::to_string(i).c_str(), i, i);
    EXPECT_EQ(DebugText_Count(), 100);
    DebugText_DrawQueued();
    ASSERT_EQ(draw.texts.size(), 100u);
    EXPECT_EQ(draw.texts[0], std::string(255, 'x'));
    EXPECT_EQ(draw.texts[99], "99");  // the 101st, "100", was dropped
}

TEST_F(DebugDrawTest, LinesAreDrawnOnceAndAFullListDropsMore)
{
    DebugLine_Add(1, 2, 3, 4, 5, 6, 0xFF0000FFu, 0x00FF00FFu);
    DebugLine_Add(0, 0, 0, 0, 0, 1, 0xFFFFFFFFu, 0xFFFFFFFFu);
    Debug_RenderLines();
    // Texture raster none and depth test off first.
    EXPECT_EQ(draw.calls, (std::vector<std::string>{"state 1=0", "state 5=0", "line 1 2 3 > 4 5 6 FF0000FF 00FF00FF",
                                                    "line 0 0 0 > 0 0 1 FFFFFFFF FFFFFFFF"}));
    draw.calls.clear();
    // Nothing is queued now, yet the two render states are still set; a count of 2 therefore means
    // no line was drawn again.
    Debug_RenderLines();
    EXPECT_EQ(draw.calls.size(), 2u);  // the states only

    draw.calls.clear();

    // Five adds more than the list holds: the count stays at the limit, and the draw records that
    // many lines plus the two states.
    for (int i = 0; i < kDebugLineMax + 5; ++i)
        DebugLine_Add(0, 0, 0, 1, 1, 1, 0, 0);
    EXPECT_EQ(DebugLine_Count(), kDebugLineMax);
    Debug_RenderLines();
    EXPECT_EQ(draw.calls.size(), static_cast<size_t>(kDebugLineMax) + 2u);
}

TEST_F(DebugDrawTest, TheFramesEndDrawsTheQueuedTextsOnce)
{
    // The frame's end shows through the engine's device: the engine's own null device here.
    const bool ownEngine = rw::Engine::state() == rw::ENGINE_DEAD;
    // The engine is started here, and stopped below, just when it was dead on entry, so an engine
    // that was already running is left as it was.
    if (ownEngine) {
        ASSERT_TRUE(rw::Engine::init(nullptr, 0));
    }
    DebugText_Add("frame text", 8, 16);
    EndOfFrame();
    EXPECT_EQ(draw.texts, std::vector<std::string>{"frame text"});
    // The recorded texts are not cleared in between, so a second draw of the same text would show
    // up as a second entry.
    EndOfFrame();
    EXPECT_EQ(draw.texts, std::vector<std::string>{"frame text"});
    if (ownEngine)
        rw::Engine::term();
}

}  // namespace
