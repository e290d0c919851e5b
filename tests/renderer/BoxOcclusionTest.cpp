// Occlusion by boxes: the outline a box projects to, what it hides, and the upkeep of the
// far and near lists as the camera moves.
#include "src/renderer/BoxOcclusion.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

class BoxOcclusionTest : public ::testing::Test {
protected:
    void SetUp() override { CBoxOcclusion::Initialise(); }
    void TearDown() override { CBoxOcclusion::Initialise(); }

    // At the origin looking north (+y), 64 x 64 pixels, a 90-degree view.
    static BoxOcclusionView View(const CVector& position = CVector(0, 0, 0))
    {
        BoxOcclusionView v;
        v.right = CVector(-1, 0, 0);
        v.up = CVector(0, 0, 1);
        v.at = CVector(0, 1, 0);
        v.position = position;
        v.viewWindowX = v.viewWindowY = 1.0f;
        v.width = v.height = 64.0f;
        v.fieldOfView = 70.0f;
        return v;
    }
};

// A wall 40 wide and 40 high, 2 deep, 50 units ahead.
TEST_F(BoxOcclusionTest, AWallHidesWhatItsOutlineCoversBeyondIt)
{
    EXPECT_FALSE(CBoxOcclusion::IsPointHidden(CVector(0, 100, 0), 1.0f));  // no occluders at all
    ASSERT_GE(CBoxOcclusion::AddOccluder(CVector(0, 50, 0), 2.0f, 40.0f, 40.0f, 0.0f), 0);
    CBoxOcclusion::PrepareFrameFor(View(), true);
    ASSERT_EQ(CBoxOcclusion::ms_activeCount, 1);
    // The front face's four edges; the depth adds 0.35 of the larger extent.
    EXPECT_EQ(CBoxOcclusion::ms_active[0].lineCount, 4);
    EXPECT_FLOAT_EQ(CBoxOcclusion::ms_active[0].depth, 50.0f + 14.0f);

    struct Case {
        const char* name;
        CVector point;
        float radius;
        bool hidden;
    } const cases[] = {
        {"straight behind", {0, 100, 0}, 1.0f, true},
        {"behind, near the top edge", {0, 100, 35}, 1.0f, true},
        {"behind, above the outline", {0, 100, 45}, 1.0f, false},
        {"behind, off to the side", {60, 100, 0}, 1.0f, false},
        {"behind but too big to hide", {0, 100, 0}, 35.0f, false},
        {"in front of the wall", {0, 30, 0}, 1.0f, false},
        {"behind, but within its depth allowance", {0, 60, 0}, 1.0f, false},
        {"behind the camera", {0, -100, 0}, 1.0f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CBoxOcclusion::IsPointHidden(c.point, c.radius), c.hidden) << c.name;
}

TEST_F(BoxOcclusionTest, OnlyBoxesInFrontNearAndLargeEnoughOnScreenAreProjected)
{
    struct Case {
        const char* name;
        CVector centre;
        float width, length, height;
        bool projected;
    } const cases[] = {
        {"ahead", {0, 50, 0}, 2, 40, 40, true},
        {"behind the camera", {0, -50, 0}, 2, 40, 40, false},
        {"beyond 300 deep", {0, 310, 0}, 2, 300, 300, false},
        {"narrower than a tenth of the screen", {0, 50, 0}, 2, 8, 40, false},
        {"lower than 7 % of the screen", {0, 50, 0}, 2, 40, 6, false},
        // In front but wholly off to the side: the whole screen lies outside a line.
        {"the screen outside its outline", {150, 50, 0}, 2, 40, 40, false},
    };
    for (const Case& c : cases) {
        CBoxOcclusion::Initialise();
        const COccluder o = {int16_t(c.width),    int16_t(c.length),   int16_t(c.height), int16_t(c.centre.x),
                             int16_t(c.centre.y), int16_t(c.centre.z), 0,                 -1};
        CBoxOcclusion::ms_view = View();
        CActiveOccluder out;
        EXPECT_EQ(CBoxOcclusion::ProjectOccluder(o, out), c.projected) << c.name;
    }
}

// A box whose front face fills more than the view keeps no lines and hides everything
// beyond its depth, on screen or off.
TEST_F(BoxOcclusionTest, AnOutlineEnclosingTheScreenKeepsNoLinesAndHidesEverythingBeyond)
{
    ASSERT_GE(CBoxOcclusion::AddOccluder(CVector(0, 30, 0), 4.0f, 200.0f, 200.0f, 0.0f), 0);
    CBoxOcclusion::PrepareFrameFor(View(), true);
    ASSERT_EQ(CBoxOcclusion::ms_activeCount, 1);
    EXPECT_EQ(CBoxOcclusion::ms_active[0].lineCount, 0);
    const float depth = CBoxOcclusion::ms_active[0].depth;  // 30 + 70
    EXPECT_TRUE(CBoxOcclusion::IsPointHidden(CVector(0, depth + 5, 0), 1.0f));
    EXPECT_TRUE(CBoxOcclusion::IsPointHidden(CVector(300, depth + 5, 0), 1.0f));
    EXPECT_FALSE(CBoxOcclusion::IsPointHidden(CVector(0, depth - 5, 0), 1.0f));
}

// A nearer box whose outline holds a farther one's makes the farther one redundant.
TEST_F(BoxOcclusionTest, AnOccluderInsideANearerOnesOutlineIsDropped)
{
    ASSERT_GE(CBoxOcclusion::AddOccluder(CVector(0, 50, 0), 2.0f, 40.0f, 40.0f, 0.0f), 0);
    ASSERT_GE(CBoxOcclusion::AddOccluder(CVector(0, 120, 0), 2.0f, 40.0f, 40.0f, 0.0f), 0);
    CBoxOcclusion::PrepareFrameFor(View(), true);
    ASSERT_EQ(CBoxOcclusion::ms_activeCount, 1);
    EXPECT_FLOAT_EQ(CBoxOcclusion::ms_active[0].depth, 64.0f);
    // Side by side neither holds the other: both stay.
    CBoxOcclusion::Initialise();
    ASSERT_GE(CBoxOcclusion::AddOccluder(CVector(-25, 50, 0), 2.0f, 40.0f, 40.0f, 0.0f), 0);
    ASSERT_GE(CBoxOcclusion::AddOccluder(CVector(25, 60, 0), 2.0f, 40.0f, 40.0f, 0.0f), 0);
    CBoxOcclusion::PrepareFrameFor(View(), true);
    EXPECT_EQ(CBoxOcclusion::ms_activeCount, 2);
}

bool InList(int16_t head, int32_t index)
{
    for (int16_t i = head; i != -1; i = CBoxOcclusion::ms_occluders[i].next)
        if (i == index)
            return true;
    return false;
}

// Distance from the camera less half the larger extent: below 250 near, else far.
TEST_F(BoxOcclusionTest, OccludersMoveBetweenTheFarAndNearListsAt250Units)
{
    const int32_t atLimit = CBoxOcclusion::AddOccluder(CVector(0, 260, 0), 2.0f, 20.0f, 20.0f, 0.0f);   // 250
    const int32_t inside = CBoxOcclusion::AddOccluder(CVector(0, -259, 0), 2.0f, 20.0f, 20.0f, 0.0f);  // 249
    CBoxOcclusion::PrepareFrameFor(View(), true);
    EXPECT_TRUE(InList(CBoxOcclusion::ms_farList, atLimit));
    EXPECT_TRUE(InList(CBoxOcclusion::ms_nearList, inside));
    EXPECT_FALSE(InList(CBoxOcclusion::ms_farList, inside));
    // The camera moves one unit north: the first comes in, the second goes back out.
    CBoxOcclusion::PrepareFrameFor(View(CVector(0, 1, 0)), true);
    EXPECT_TRUE(InList(CBoxOcclusion::ms_nearList, atLimit));
    EXPECT_TRUE(InList(CBoxOcclusion::ms_farList, inside));
    EXPECT_FALSE(InList(CBoxOcclusion::ms_nearList, inside));
    // An inactive frame (an interior, the model viewer) keeps no occluders.
    CBoxOcclusion::PrepareFrameFor(View(), false);
    EXPECT_EQ(CBoxOcclusion::ms_activeCount, 0);
}

// The far list is read 16 a frame, on from where the last frame stopped.
TEST_F(BoxOcclusionTest, TheFarListIsScannedSixteenAFrame)
{
    for (int i = 0; i < 20; ++i)
        ASSERT_GE(CBoxOcclusion::AddOccluder(CVector(float(i * 3), 100, 0), 2.0f, 20.0f, 20.0f, 0.0f), 0);
    auto nearCount = [] {
        int n = 0;
        for (int16_t i = CBoxOcclusion::ms_nearList; i != -1; i = CBoxOcclusion::ms_occluders[i].next)
            ++n;
        return n;
    };
    CBoxOcclusion::PrepareFrameFor(View(), true);
    EXPECT_EQ(nearCount(), 16);
    CBoxOcclusion::PrepareFrameFor(View(), true);
    EXPECT_EQ(nearCount(), 20);
    EXPECT_EQ(CBoxOcclusion::ms_farList, -1);
}

TEST_F(BoxOcclusionTest, OccludersThatDoNotFitTheirRecordAreRefused)
{
    EXPECT_EQ(CBoxOcclusion::AddOccluder(CVector(40000, 0, 0), 2, 20, 20, 0), -1);
    EXPECT_EQ(CBoxOcclusion::AddOccluder(CVector(0, 0, 0), -2, 20, 20, 0), -1);
    EXPECT_EQ(CBoxOcclusion::AddOccluder(CVector(0, 0, 0), 2, 20, 20, std::numeric_limits<float>::quiet_NaN()), -1);
    for (int i = 0; i < CBoxOcclusion::kCapacity; ++i)
        ASSERT_EQ(CBoxOcclusion::AddOccluder(CVector(0, 0, 0), 2, 20, 20, 0), i);
    EXPECT_EQ(CBoxOcclusion::AddOccluder(CVector(0, 0, 0), 2, 20, 20, 0), -1);
}

}  // namespace
