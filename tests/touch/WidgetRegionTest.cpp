// The move stick, the look area and the chat area.

#include <cmath>
#include <memory>

#include "src/touch/WidgetRegion.h"
#include "tests/touch/TouchTestSupport.h"

namespace {

// Puts scripted fingers on the stick, look and chat regions: each test builds a region, sets
// finger 0 with Down, Move or Up, and calls Frame so that the region sees the change before its
// results are read. Finger state and the chat and editor globals outlive a region, so cases
// sharing a test lift the finger or reset the touches between them. TearDown clears those globals
// before the base fixture's own teardown.
class Regions : public TouchFixture {
protected:
    void TearDown() override
    {
        gChatTapStart[0] = gChatTapStart[1] = 0;
        gTouchEditorActive = false;
        TouchFixture::TearDown();
    }
};

// On a 1280-wide screen the stick's radius is 100 px.
TEST_F(Regions, MoveStickCentresWhereTheFingerLandsAndKeepsItsRingOnTheLeftAndBottom)
{
    // The ring needs 100 px of room on the left and below: a finger at x 10 puts the centre at
    // 100, one at y 700 puts it at 720 - 100 = 620. At y 20 the centre stays, so the ring starts
    // at row -80.
    struct Case {
        const char* name;
        int x, y;
        float centreX, centreY;
    } cases[] = {
        {"middle", 400, 300, 400, 300},
        {"10 px from the left edge", 10, 300, 100, 300},
        {"near the bottom", 400, 700, 400, 620},
        {"near the top: no correction", 400, 20, 400, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWidgetRegionMove stick(nullptr, CVector2D(0, 0), CVector2D(640, 720));
        EXPECT_FLOAT_EQ(stick.radius, 100.0f);
        Down(0, c.x, c.y);
        Frame({&stick});
        EXPECT_EQ(stick.centre, CVector2D(c.centreX, c.centreY));
        EXPECT_EQ(stick.ringPos, CVector2D(c.centreX - 100, c.centreY - 100));
        Up(0);
        // The lift has to pass through frames too, or finger 0 would still count as down when the
        // next case builds its stick.
        Frame({&stick});
        Frame({&stick});
    }
}

TEST_F(Regions, MoveStickOutputIsTheKnobOffsetScaledTo128AtTheRing)
{
    // Output is offset * 128 / 100 with the offset cut to 100 px: (300, 400) is 500 px long,
    // becomes (60, 80) and gives (76.8, 102.4). By that rule 4 px would give 5.12, but it reads 0.
    struct Case {
        int dx, dy;
        float outX, outY;
    } cases[] = {
        {4, -4, 0, 0},      // resting near the centre: held, no direction
        {50, 0, 64, 0},     // half the radius
        {0, -200, 0, -128}, // twice the radius: the knob stays on the ring
        {300, 400, 76.8f, 102.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
        CWidgetRegionMove stick(nullptr, CVector2D(0, 0), CVector2D(640, 720));
        Down(0, 300, 300);
        Frame({&stick});
        Move(0, 300 + c.dx, 300 + c.dy);
        Frame({&stick});
        // Starting from 9 shows that GetInput writes the zeros of the resting case itself.
        CVector2D out(9, 9);
        EXPECT_TRUE(stick.GetInput(&out));
        EXPECT_NEAR(out.x, c.outX, 1e-3);
        EXPECT_NEAR(out.y, c.outY, 1e-3);
        EXPECT_LE((stick.knobPos - stick.centre).Magnitude(), 100.0f + 1e-3f);
        Up(0);
        Frame({&stick});
        Frame({&stick});
        EXPECT_FALSE(stick.GetInput(&out));
        EXPECT_EQ(out, CVector2D(0, 0));
    }
}

TEST_F(Regions, LookAreaReportsTheFingerWhileHeld)
{
    CWidgetRegionLookAround look(nullptr, CVector2D(640, 0), CVector2D(640, 720));
    CVector2D out;
    EXPECT_FALSE(look.GetInput(&out));
    Down(0, 900, 300);
    Frame({&look});
    EXPECT_TRUE(look.GetTouchFlag());
    Move(0, 950, 320);
    Frame({&look});
    EXPECT_TRUE(look.GetInput(&out));
    EXPECT_EQ(out, CVector2D(950, 320));
    // The flag is up for the landing frame only, while GetInput goes on reporting.
    EXPECT_FALSE(look.GetTouchFlag());
    // It does not keep a finger that leaves it.
    Move(0, 100, 320);
    Frame({&look});
    EXPECT_EQ(look.state, kWidgetReleased);
}

TEST_F(Regions, ChatAreaPressesOnlyForAFingerThatStayedWithinTenPixels)
{
    // The limit applies per axis and over the whole hold: (110, 90) still presses though it is 14
    // px away in a straight line, while one excursion to 11 px spoils the press even if the finger
    // returns.
    struct Case {
        const char* name;
        int x, y;
        std::vector<std::pair<int, int>> moves;
        uint32_t heldMs;
        bool editor;
        bool pressed;
    } cases[] = {
        {"a tap", 100, 100, {}, 20, false, true},
        {"moved 10 px and held long", 100, 100, {{110, 90}}, 5000, false, true},
        {"moved 11 px and back", 100, 100, {{111, 100}, {100, 100}}, 20, false, false},
        {"landing on row 0", 100, 0, {}, 20, false, false},
        {"in the layout editor", 100, 100, {}, 20, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Skel_ResetTouches();
        fingers = {};
        gTouchEditorActive = c.editor;
        CWidgetRegionChat chat(nullptr, CVector2D(0, 0), CVector2D(400, 200));
        Down(0, c.x, c.y);
        Frame({&chat}, c.heldMs);
        CVector2D out;
        // Landing on row 0 still counts as input; only the press is lost.
        EXPECT_EQ(chat.GetInput(&out), !c.editor);
        for (const auto& [x, y] : c.moves) {
            Move(0, x, y);
            Frame({&chat});
        }
        Up(0);
        Frame({&chat});
        EXPECT_EQ(chat.WasPressed(), c.pressed);
        Frame({&chat});
        EXPECT_FALSE(chat.WasPressed());
        gChatTapStart[0] = gChatTapStart[1] = 0;
    }
}

}  // namespace
