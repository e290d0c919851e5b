// The shadow stores: their fixed sizes and what a full store does, the static slots'
// refresh and re-projection, the permanent marks over empty ground, the vehicles' light
// pools by distance and the sun's shadow vectors.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "src/camera/Camera.h"
#include "src/core/Timer.h"
#include "src/renderer/Shadows.h"

namespace {

// Runs the static shadow stores without any ground loaded, so a real projection finds no surface
// and yields no polygons. The fixture puts the global camera, the clock and the stores into a
// known state before each test and undoes that afterwards. Tests that need an occupied static slot
// build one by hand with HoldSlot, then call StoreStatic or an update and check the slot together
// with the count of free polygons. Because the stores are static members, each test depends on the
// initialise and shutdown pair around it.
class Shadows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The camera is a global shared with other tests, so its matrix and heading are saved
        // before being overwritten and put back in TearDown.
        savedCamera_ = gCamera.matrix;
        savedHeading_[0] = gCamera.headingX;
        savedHeading_[1] = gCamera.headingY;
        gCamera.matrix.SetIdentity();
        gCamera.matrix.position = CVector(0.0f, 0.0f, 10.0f);
        gCamera.headingX = 0.0f;
        gCamera.headingY = 1.0f;
        CTimer::SetTimeInMilliseconds(100000);
        CShadows::Initialise();
    }
    void TearDown() override
    {
        CShadows::Shutdown();
        gCamera.matrix = savedCamera_;
        gCamera.headingX = savedHeading_[0];
        gCamera.headingY = savedHeading_[1];
        CTimer::SetTimeInMilliseconds(0);
    }

    static void StoreForFrame(uint8_t red)
    {
        CShadows::StoreShadowForFrame(1, nullptr, CVector(1.0f, 2.0f, 3.0f), 100, red, red, red, 0, 1.0f, 0.0f, 0.0f,
                                      1.0f, 4.0f, 1.0f, false);
    }
    // Gives static slot i a polygon and an id, as a projection over ground would.
    static void HoldSlot(int32_t i, uint32_t id, const CVector& at)
    {
        // The polygon is popped from the head of the real free list, so FreePolygonCount drops by
        // one just as it would for a projected shadow. The slot must be empty and the pool not
        // exhausted.
        CStaticShadow& s = CShadows::ms_static[i];
        CShadowPoly* poly = CShadows::ms_freePolygons;
        CShadows::ms_freePolygons = poly->next;
        // Cuts the polygon off from the free list; otherwise the slot's chain would still include
        // every free polygon behind it.
        poly->next = nullptr;
        poly->count = 3;
        s.polygons = poly;
        s.id = id;
        s.position = at;
        // The same axes that StoreStatic passes, so a later store for this id differs from the
        // held slot in position but not in orientation.
        s.frontX = 1.0f;
        s.frontY = s.sideX = 0.0f;
        s.sideY = 1.0f;
    }
    static bool StoreStatic(uint32_t id, const CVector& at, float tolerance = 0.1f)
    {
        return CShadows::StoreStaticShadow(id, 1, nullptr, at, 1.0f, 0.0f, 0.0f, 1.0f, 128, 10, 20, 30, 4.5f, 1.0f,
                                           0.0f, tolerance, false);
    }

    CMatrix savedCamera_;
    float savedHeading_[2] = {};
};

TEST_F(Shadows, TheFrameStoreHolds48AndDropsTheRest)
{
    // Red carries the call's number, so the entry at index 47 shows which call filled it: calls 0
    // to 47 are kept and 48 to 59 are lost.
    for (int i = 0; i < 60; ++i)
        StoreForFrame(static_cast<uint8_t>(i));
    EXPECT_EQ(CShadows::ms_storedCount, CShadows::kStoredCapacity);
    EXPECT_EQ(CShadows::ms_stored[47].red, 47) << "the first 48 are kept, the newest dropped";
}

TEST_F(Shadows, AStaticShadowOverEmptySpaceProjectsNothingAndAFullTableStoresNothing)
{
    EXPECT_FALSE(StoreStatic(5, CVector(0.0f, 0.0f, 1.0f))) << "no ground under it";
    EXPECT_EQ(CShadows::FreePolygonCount(), CShadows::kPolyCapacity);

    // Ids start at 100 so that none matches the 5 stored next, which therefore needs a free slot.
    // Each slot takes one polygon, and the count below shows that the refused store took none.
    for (int32_t i = 0; i < CShadows::kStaticCapacity; ++i)
        HoldSlot(i, 100 + static_cast<uint32_t>(i), CVector(0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(StoreStatic(5, CVector(0.0f, 0.0f, 1.0f))) << "a full table still answers true";
    for (const CStaticShadow& s : CShadows::ms_static)
        EXPECT_NE(s.id, 5u);
    EXPECT_EQ(CShadows::FreePolygonCount(), CShadows::kPolyCapacity - CShadows::kStaticCapacity);
}

TEST_F(Shadows, AStaticSlotMovedWithinItsToleranceIsOnlyRefreshed)
{
    HoldSlot(3, 42, CVector(5.0f, 5.0f, 1.0f));
    // Both axes move by 0.05, under the tolerance of 0.1.
    EXPECT_TRUE(StoreStatic(42, CVector(5.05f, 4.95f, 1.0f)));
    const CStaticShadow& s = CShadows::ms_static[3];
    EXPECT_NE(s.polygons, nullptr) << "the polygons are kept";
    EXPECT_FLOAT_EQ(s.position.x, 5.0f) << "the position stays";
    EXPECT_EQ(s.red, 10) << "the look is new";
    EXPECT_EQ(s.refreshed, 1);

    // Moved beyond it: the old polygons go back to the pool and the slot is projected
    // again (over nothing here).
    EXPECT_FALSE(StoreStatic(42, CVector(9.0f, 5.0f, 1.0f)));
    EXPECT_EQ(s.polygons, nullptr);
    EXPECT_EQ(CShadows::FreePolygonCount(), CShadows::kPolyCapacity);

    // An unrefreshed slot is freed by the update; a temporary one lasts 5000 ms.
    HoldSlot(4, 43, CVector(1.0f, 1.0f, 1.0f));
    CShadows::UpdateStaticShadows();
    EXPECT_EQ(CShadows::ms_static[4].polygons, nullptr);
    HoldSlot(5, 44, CVector(1.0f, 1.0f, 1.0f));
    CShadows::ms_static[5].temporary = 1;
    CShadows::ms_static[5].time = CTimer::GetTimeInMilliseconds();
    CShadows::UpdateStaticShadows();
    EXPECT_NE(CShadows::ms_static[5].polygons, nullptr);
    // The update just before ran at age 0 and kept the slot without a refresh; 5001 is the first
    // millisecond past its life.
    CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + 5001);
    CShadows::UpdateStaticShadows();
    EXPECT_EQ(CShadows::ms_static[5].polygons, nullptr);
}

TEST_F(Shadows, PermanentMarksFillTheirTableAndGoWhenNoGroundTakesThem)
{
    for (int i = 0; i < 50; ++i)
        CShadows::AddPermanentShadow(1, nullptr, CVector(0.0f, 0.0f, 1.0f), 1.0f, 0.0f, 0.0f, 1.0f, 200, 0, 0, 0,
                                     4.0f, 60000);
    int used = 0;
    // A blend of 0 marks a free entry, so this counts the occupied ones.
    for (const CPermanentShadow& p : CShadows::ms_permanent)
        used += p.blend != 0;
    EXPECT_EQ(used, CShadows::kPermanentCapacity);
    // The clock has not moved since the marks were added, so they go for want of ground and not
    // through age.
    CShadows::UpdatePermanentShadows();
    for (const CPermanentShadow& p : CShadows::ms_permanent)
        EXPECT_EQ(p.blend, 0) << "over empty space the mark is freed";
}

// A light pool straight ahead of the camera (heading along +y) by its distance.
TEST_F(Shadows, AVehicleLightPoolFadesFrom20_25UnitsAndIsDroppedBehindTheCamera)
{
    // Distance is measured flat, ignoring the camera's height of 10. At 20 the red is still the
    // full 200, though the ramp would give 1 - 2 / 9 = 0.78, so it applies only beyond that; at
    // 20.25 it gives 200 * 0.75 = 150. At 27.5 the ramp is below zero and nothing is stored.
    struct Case {
        CVector at;
        int stored;
        int red;
    } cases[] = {
        {{0.0f, 20.0f, 0.0f}, 1, 200},
        {{0.0f, 20.25f, 0.0f}, 1, 150},  // 1 - (20.25 - 18) / 9 = 0.75
        {{0.0f, 27.5f, 0.0f}, 0, 0},
        {{0.0f, -10.0f, 0.0f}, 0, 0},  // behind, beyond the margin
        {{0.0f, -5.0f, 0.0f}, 1, 200},  // behind, within the margin of 7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.y);
        // Emptying the store by its count makes each case's pool, if there is one, land at index
        // 0.
        CShadows::ms_storedCount = 0;
        CShadows::StoreVehicleLightShadow(nullptr, nullptr, c.at, 200, 100, 50, 1.0f, 0.0f, 0.0f, 1.0f, 7.0f);
        ASSERT_EQ(CShadows::ms_storedCount, c.stored);
        if (c.stored) {
            EXPECT_EQ(CShadows::ms_stored[0].red, c.red);
            EXPECT_EQ(CShadows::ms_stored[0].blend, static_cast<uint8_t>(ShadowBlend::Add));
            EXPECT_EQ(CShadows::ms_stored[0].intensity, 128);
        }
    }
}

TEST_F(Shadows, TheSunVectorsPointAwayFromTheSun)
{
    float fx, fy, sx, sy, ox, oy;
    // The front comes to (-0.45, -0.6) and the side to (-0.4, 0.3), which are perpendicular. The
    // offset is the input negated and halved.
    CShadows::CalcSunShadowVectors(&fx, &fy, &sx, &sy, &ox, &oy, 0.3f, 0.4f);  // n = 0.5
    EXPECT_NEAR(fx, -0.3f * 1.5f / 0.5f / 2.0f, 1e-5f);
    EXPECT_NEAR(fy, -0.4f * 1.5f / 0.5f / 2.0f, 1e-5f);
    EXPECT_NEAR(sx, -0.4f, 1e-5f);
    EXPECT_NEAR(sy, 0.3f, 1e-5f);
    EXPECT_NEAR(ox, -0.15f, 1e-5f);
    EXPECT_NEAR(oy, -0.2f, 1e-5f);
    // The sink fills the slot it is given, and only a slot of the ring.
    CShadows::SetSunShadowVectors(4, 0.3f, 0.4f);
    EXPECT_NEAR(CShadows::ms_sunOffsetY[4], -0.2f, 1e-5f);
    CShadows::SetSunShadowVectors(16, 0.3f, 0.4f);
    CShadows::SetSunShadowVectors(-1, 0.3f, 0.4f);
    // The tables are static and outlive the test, so the vectors written to slot 4 are wiped here.
    for (float* table : {CShadows::ms_sunFrontX, CShadows::ms_sunFrontY, CShadows::ms_sunSideX, CShadows::ms_sunSideY,
                         CShadows::ms_sunOffsetX, CShadows::ms_sunOffsetY})
        std::fill(table, table + CShadows::kSunSlots, 0.0f);
}

}  // namespace
