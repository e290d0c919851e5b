// The 3D marker table: ring transparency by size, slots taken per placement (a second
// placement of an id takes another slot), the full table, clearing by id, moving, and
// the arrow's corona. Without the kinds' models the markers are placed but draw nothing.

#include <gtest/gtest.h>

#include "src/camera/Camera.h"
#include "src/core/Timer.h"
#include "src/renderer/Coronas.h"
#include "src/renderer/Marker3D.h"

namespace {

// The marker table and the corona slots are static, so a marker left by one test would take slots
// in the next. SetUp fills both anew and TearDown shuts them down.
class Markers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CCoronas::Initialise();
        CMarker3D::LoadModels();
        // A fixed clock lets the arrow test compare startTime with exactly 1000.
        CTimer::SetTimeInMilliseconds(1000);
    }
    void TearDown() override
    {
        CMarker3D::Shutdown();
        CCoronas::Shutdown();
        CTimer::SetTimeInMilliseconds(0);
    }
    // Scans the slots from 0 up, so on a fresh table a set of rings comes back in slot order. The
    // checks on rings[0] to rings[2] depend on that order.
    static std::vector<CMarker3D*> WithId(uint32_t id)
    {
        std::vector<CMarker3D*> found;
        for (int32_t i = 0; i < CMarker3D::kCapacity; ++i)
            if (CMarker3D::Slot(i)->placed && CMarker3D::Slot(i)->id == id)
                found.push_back(CMarker3D::Slot(i));
        return found;
    }
    static CMarker3D* Rings(uint32_t id, float size)
    {
        return CMarker3D::PlaceRings(id, CMarker3D::kRing, CVector(1.0f, 2.0f, 3.0f), 238, 0, 0, 255, 228, size,
                                     204.0f, 0);
    }
};

TEST_F(Markers, RingsFadeWithTheirSize)
{
    Rings(7, 8.0f);
    const std::vector<CMarker3D*> rings = WithId(7);
    ASSERT_EQ(rings.size(), 3u);
    // The first two values fit a straight line from 255 at size 0 to 76.5 at size 11, cut to whole
    // numbers: size 8 gives 125.2 and size 7.44 gives 134.3.
    EXPECT_EQ(rings[0]->alpha, 125);
    EXPECT_EQ(rings[1]->alpha, 134);
    EXPECT_EQ(rings[2]->alpha, 143);
    EXPECT_FLOAT_EQ(rings[1]->size, 8.0f * 0.93f);
    EXPECT_EQ(rings[0]->rotateRate, 1);
    EXPECT_EQ(rings[1]->rotateRate, 2);
    EXPECT_EQ(rings[2]->rotateRate, -1);
    EXPECT_EQ(rings[0]->matrix.position.z, 3.0f);

    // The rings shrink from first to third, so the size must leave room: 13 makes the second ring
    // 12.09, and 76 is where the fading stops.
    Rings(8, 13.0f);  // all three at 11 or more
    for (const CMarker3D* m : WithId(8))
        EXPECT_EQ(m->alpha, 76);
}

TEST_F(Markers, OnlyArrowsAndRingsArePlaced)
{
    // A refused kind gives a null pointer, not a slot, so callers have to test the result.
    EXPECT_EQ(CMarker3D::PlaceMarker(1, 2, CVector(), 1, 2, 3, 4, 1024, 1.0f, 0.2f, 5), nullptr);
    CMarker3D* arrow = CMarker3D::PlaceMarker(1, CMarker3D::kArrow, CVector(), 1, 2, 3, 4, 1024, 2.0f, 0.2f, 5);
    ASSERT_NE(arrow, nullptr);
    // The size asked for is scaled before it is stored, 2.0 becoming 1.61, while the alpha is kept
    // as given, unlike that of a ring.
    EXPECT_FLOAT_EQ(arrow->baseSize, 2.0f * 0.805f);
    EXPECT_EQ(arrow->alpha, 4);
    EXPECT_EQ(arrow->startTime, 1000u);
}

TEST_F(Markers, PlacingAnIdAgainTakesAnotherSlotUntilCleared)
{
    Rings(11092001, 4.0f);
    Rings(11092001, 4.0f);
    // Two placements of three rings each. ClearAll has to find both sets, not just the first
    // match.
    EXPECT_EQ(WithId(11092001).size(), 6u);
    CMarker3D::ClearAll(11092001);
    EXPECT_TRUE(WithId(11092001).empty());
    Rings(11092001, 4.0f);
    EXPECT_EQ(WithId(11092001).size(), 3u);
    CMarker3D::RenderAll();
    EXPECT_EQ(CMarker3D::PlacedCount(), 3);
}

TEST_F(Markers, TheThirtyThirdMarkerIsNotPlaced)
{
    for (uint32_t id = 1; id <= 32; ++id)
        ASSERT_NE(CMarker3D::PlaceMarker(id, CMarker3D::kArrow, CVector(), 1, 2, 3, 4, 1024, 1.0f, 0.2f, 5), nullptr);
    EXPECT_EQ(CMarker3D::PlaceMarker(33, CMarker3D::kArrow, CVector(), 1, 2, 3, 4, 1024, 1.0f, 0.2f, 5), nullptr);
    // Slot 5 is then the only free one, so the next placement must land exactly there.
    CMarker3D::Clear(CMarker3D::Slot(5));
    EXPECT_EQ(CMarker3D::PlaceMarker(33, CMarker3D::kArrow, CVector(), 1, 2, 3, 4, 1024, 1.0f, 0.2f, 5),
              CMarker3D::Slot(5));
}

TEST_F(Markers, MovingKeepsTheSlots)
{
    // The result tells whether any marker had the id; with none placed it is false.
    EXPECT_FALSE(CMarker3D::MoveAll(9, CVector(5.0f, 6.0f, 7.0f)));
    Rings(9, 2.0f);
    EXPECT_TRUE(CMarker3D::MoveAll(9, CVector(5.0f, 6.0f, 7.0f)));
    const std::vector<CMarker3D*> rings = WithId(9);
    ASSERT_EQ(rings.size(), 3u);
    for (const CMarker3D* m : rings)
        EXPECT_EQ(m->matrix.position.x, 5.0f);
}

TEST_F(Markers, AnArrowShinesAPinkCoronaAFifthLargerThanItself)
{
    CMarker3D::PlaceMarker(3, CMarker3D::kArrow, CVector(4.0f, 5.0f, 6.0f), 1, 2, 3, 4, 1024, 2.5f, 0.2f, 5);
    CMarker3D::RenderAll();
    ASSERT_EQ(CCoronas::CountUsed(), 1);
    const CRegisteredCorona* corona = nullptr;
    // An id of 0 marks an unused corona slot, and CountUsed has just shown that one slot is in
    // use.
    for (const CRegisteredCorona& c : CCoronas::ms_slots)
        if (c.id != 0)
            corona = &c;
    ASSERT_NE(corona, nullptr);
    EXPECT_EQ(corona->red, 252);
    EXPECT_EQ(corona->green, 138);
    EXPECT_EQ(corona->blue, 242);
    // 2.5 times 1.2 is 3.0. The colour checked above is the corona's own, not the 1, 2, 3 given to
    // the marker.
    EXPECT_FLOAT_EQ(corona->size, 3.0f);
    EXPECT_EQ(corona->position.z, 6.0f);
    EXPECT_TRUE(corona->flags & CCoronas::kTrail);
}

}  // namespace
