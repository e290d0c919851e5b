// Mouse and fingers become the phone's three touch slots.

#include "platform/glview/TouchSlots.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Feeds pointer events to TouchSlots and compares what it posts with the expected calls. Record,
// passed as the callback, appends each call to gPosted as an action (0 down, 1 up, 2 move), the
// slot concerned and the x, y pairs of all three slots.
struct Posted {
    int action;
    int index;
    std::array<int, 6> xy;
    bool operator==(const Posted&) const = default;
};
// Global because Record is a plain function with no context argument; SetUp empties it, as it
// outlives each test.
std::vector<Posted> gPosted;

void Record(int action, int index, int x0, int y0, int x1, int y1, int x2, int y2)
{
    gPosted.push_back({action, index, {x0, y0, x1, y1, x2, y2}});
}

class TouchSlotsTest : public ::testing::Test {
protected:
    void SetUp() override { gPosted.clear(); }
    glview::TouchSlots slots;
};

TEST_F(TouchSlotsTest, AFourthPointerIsIgnoredAndALiftedSlotReadsZero)
{
    slots.Began(10, 1, 2, Record);
    slots.Began(11, 3, 4, Record);
    slots.Began(12, 5, 6, Record);
    slots.Began(13, 7, 8, Record);  // no free slot
    slots.Ended(10, Record);
    ASSERT_EQ(gPosted.size(), 4u);
    EXPECT_EQ(gPosted[0], (Posted{0, 0, {1, 2, 0, 0, 0, 0}}));
    EXPECT_EQ(gPosted[2], (Posted{0, 2, {1, 2, 3, 4, 5, 6}}));
    // Pointer 10 held slot 0, whose pair is already zero in the release itself.
    EXPECT_EQ(gPosted[3], (Posted{1, 0, {0, 0, 3, 4, 5, 6}}));
}

TEST_F(TouchSlotsTest, MovesUpdateOnlyTheirOwnSlot)
{
    slots.Began(7, 10, 20, Record);
    slots.Began(8, 30, 40, Record);
    slots.Moved(8, 31, 41, Record);
    slots.Moved(99, 0, 0, Record);  // unknown pointer: skipped
    ASSERT_EQ(gPosted.size(), 3u);
    EXPECT_EQ(gPosted[2], (Posted{2, 1, {10, 20, 31, 41, 0, 0}}));
}

TEST_F(TouchSlotsTest, AFreedSlotIsReusedFirst)
{
    slots.Began(1, 1, 1, Record);
    slots.Began(2, 2, 2, Record);
    slots.Ended(1, Record);
    slots.Began(3, 3, 3, Record);
    // Pointer 3 takes slot 0, freed by pointer 1, not the untouched slot 2.
    EXPECT_EQ(gPosted.back(), (Posted{0, 0, {3, 3, 2, 2, 0, 0}}));
    slots.Ended(42, Record);  // never went down
    EXPECT_EQ(gPosted.size(), 4u);
}

TEST_F(TouchSlotsTest, WorksWithoutACallback)
{
    // The press posts nothing but still takes a slot, so the release has something to report.
    slots.Began(1, 1, 1, nullptr);
    slots.Ended(1, Record);
    EXPECT_EQ(gPosted.size(), 1u);
}

}  // namespace
