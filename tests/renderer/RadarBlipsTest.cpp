// The radar's blip table: handles with their reuse counts, the full table, stale
// handles, what a removal leaves, the map waypoint's toggle and the 3D markers that
// blips place (once per blip, however many frames ask, and gone with their blip).

#include <gtest/gtest.h>

#include "src/core/Timer.h"
#include "src/renderer/Coronas.h"
#include "src/renderer/Marker3D.h"
#include "src/renderer/Radar.h"

namespace {

class RadarBlips : public ::testing::Test
{
protected:
    // The tests expect exact slots and reuse counts, so each one has to start from a freshly
    // initialised blip table.
    void SetUp() override
    {
        CRadar::Initialise();
        CMarker3D::LoadModels();
        CCoronas::Initialise();
    }
    void TearDown() override
    {
        CRadar::Initialise();
        CMarker3D::Shutdown();
        CCoronas::Shutdown();
    }
    static int32_t Coord(float x = 1.0f) { return CRadar::AddCoordBlip(kBlipCoord, 0, 3, x, 2.0f, 3.0f); }
    // Counts only markers that are placed and carry this id; a blip's markers use its handle as
    // their id.
    static int32_t MarkersWithId(uint32_t id)
    {
        int32_t n = 0;
        for (int32_t i = 0; i < CMarker3D::kCapacity; ++i)
            n += CMarker3D::Slot(i)->placed && CMarker3D::Slot(i)->id == id;
        return n;
    }
};

TEST_F(RadarBlips, HandlesCarrySlotAndReuseCount)
{
    const int32_t first = Coord();
    // The slot sits in the low 16 bits and the reuse count above it. A slot's first creation after
    // Initialise gives count 2, so slot 0 yields 131072 and slot 1 yields 131073.
    EXPECT_EQ(first, 0 | (2 << 16));
    EXPECT_EQ(CRadar::GetBlipSlot(first), 0);
    EXPECT_EQ(Coord(), 1 | (2 << 16));

    CRadar::RemoveBlip(first);
    // Slot 1 is still taken, so the new blip gets slot 0, the lowest free one, with a different
    // count.
    const int32_t again = Coord();
    EXPECT_EQ(CRadar::GetBlipSlot(again), 0);
    EXPECT_NE(again, first);
    // The old handle no longer reaches the slot's new blip.
    EXPECT_EQ(CRadar::GetBlipSlot(first), -1);
    CRadar::SetBlipIcon(first, 22);
    CRadar::RemoveBlip(first);
    EXPECT_TRUE(CRadar::ms_blips[0].inUse);
    EXPECT_EQ(CRadar::ms_blips[0].icon, 0);
    // The same call with the live handle does change the icon, so the 0 above comes from the stale
    // handle being turned away.
    CRadar::SetBlipIcon(again, 22);
    EXPECT_EQ(CRadar::ms_blips[0].icon, 22);

    // -1 and nonsense handles are ignored.
    CRadar::RemoveBlip(-1);
    CRadar::SetBlipIcon(-1, 5);
    EXPECT_EQ(CRadar::GetBlipSlot(-1), -1);
    // Slot 900 lies beyond the table's 75 entries and must be rejected before it is used as an
    // index.
    EXPECT_EQ(CRadar::GetBlipSlot(int32_t(900 | (2 << 16))), -1);
}

TEST_F(RadarBlips, TheSeventySixthBlipIsRefused)
{
    for (int32_t i = 0; i < CRadar::kBlipCount; ++i)
        ASSERT_NE(Coord(float(i)), CRadar::kNoBlip);
    EXPECT_EQ(CRadar::AddEntityBlip(kBlipPed, 5, 0, 2), CRadar::kNoBlip);
    EXPECT_EQ(Coord(99.0f), CRadar::kNoBlip);
    // The filled slots have x from 0 to 74, so a 99 anywhere would mean the refused call had still
    // written to the table.
    for (const CRadarBlip& b : CRadar::ms_blips)
        EXPECT_NE(b.position.x, 99.0f);
}

TEST_F(RadarBlips, TheReuseCountRunsFromOneTo65534)
{
    // After start the 65533rd creation in a slot gives 65534, the next one 1.
    int32_t handle = 0;
    // The table is otherwise empty, so each pass reuses slot 0 and raises its count by one:
    // creation n gives n + 1.
    for (int32_t n = 1; n <= 65533; ++n) {
        handle = Coord();
        CRadar::RemoveBlip(handle);
    }
    // The cast matters: from count 32768 on the handle is negative, and a signed shift would turn
    // 65534 into -2.
    EXPECT_EQ(uint32_t(handle) >> 16, 65534u);
    EXPECT_EQ(uint32_t(Coord()) >> 16, 1u);
}

TEST_F(RadarBlips, WhatARemovalLeavesAndANewBlipResets)
{
    const int32_t icon = CRadar::AddShortRangeCoordBlip(kBlipCoord, 0xFF0000FFu, 3, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(CRadar::ms_blips[0].colour, 0u) << "a coordinate blip keeps palette 0";
    CRadar::RemoveBlip(icon);
    // Removal clears the kind but leaves the short-range flag set, so the next blip in the slot
    // has to reset it.
    EXPECT_EQ(CRadar::ms_blips[0].shortRange, 1);
    EXPECT_EQ(CRadar::ms_blips[0].kind, 0u);
    const int32_t entity = CRadar::AddEntityBlip(kBlipPed, 1234, 0xFFu, 2);
    EXPECT_EQ(CRadar::GetBlipSlot(entity), 0);
    EXPECT_EQ(CRadar::ms_blips[0].shortRange, 0);
    EXPECT_EQ(CRadar::ms_blips[0].colour, 4u);
    EXPECT_EQ(CRadar::ms_blips[0].entityHandle, 1234);

    CRadar::AddEntityBlip(kBlipVehicle, 1234, 0, 1);
    CRadar::AddEntityBlip(kBlipPed, 99, 0, 2);
    // Kind and entity handle must both match: slot 1 shares only the handle, slot 2 only the kind.
    CRadar::RemoveEntityBlips(kBlipPed, 1234);
    EXPECT_FALSE(CRadar::ms_blips[0].inUse);
    EXPECT_TRUE(CRadar::ms_blips[1].inUse) << "another kind on the same handle stays";
    EXPECT_TRUE(CRadar::ms_blips[2].inUse);
}

TEST_F(RadarBlips, AMapTapTogglesTheWaypointInTheHighestFreeSlot)
{
    CRadar::SetMapWaypoint(100.0f, -200.0f);
    const int32_t waypoint = CRadar::ms_waypointHandle;
    // Ordinary blips fill the table from slot 0 upwards, the waypoint takes the last free slot,
    // here 75 - 1 = 74.
    ASSERT_EQ(CRadar::GetBlipSlot(waypoint), 74);
    const CRadarBlip& b = CRadar::ms_blips[74];
    EXPECT_EQ(b.icon, CRadar::kWaypointIcon);
    EXPECT_EQ(b.colour, 3u);
    EXPECT_EQ(b.scale, 5);
    EXPECT_EQ(b.display, 2);
    EXPECT_EQ(b.markerPosition.y, -200.0f);
    EXPECT_EQ(CRadar::ms_waypointPosition.x, 100.0f);

    // The second tap is at another place, yet it removes the waypoint instead of moving it.
    CRadar::SetMapWaypoint(5.0f, 5.0f);
    EXPECT_EQ(CRadar::ms_waypointHandle, CRadar::kNoBlip);
    EXPECT_FALSE(CRadar::ms_blips[74].inUse);
}

TEST_F(RadarBlips, NoWaypointWhenOnlySlotZeroIsFree)
{
    for (int32_t i = 0; i < CRadar::kBlipCount; ++i)
        Coord(float(i));
    // Each slot has been used once since Initialise, so slot 0's handle can be written out with
    // count 2.
    CRadar::RemoveBlip(int32_t(0 | (2 << 16)));
    CRadar::SetMapWaypoint(1.0f, 1.0f);
    EXPECT_EQ(CRadar::ms_waypointHandle, CRadar::kNoBlip);
    EXPECT_FALSE(CRadar::ms_blips[0].inUse);
}

TEST_F(RadarBlips, ACheckpointBlipPlacesItsRingsOnceAndTakesThemAlong)
{
    const int32_t shown = CRadar::AddCoordBlip(kBlipCheckpoint, 0, 1, 10.0f, 20.0f, 3.0f);
    const int32_t radarOnly = CRadar::AddCoordBlip(kBlipCheckpoint, 0, 2, 30.0f, 20.0f, 3.0f);
    // Forty frames ask for 3 rings each, 120 requests in all; they must find the same three
    // markers again by id instead of taking new slots.
    for (int32_t frame = 0; frame < 40; ++frame) {
        CRadar::PlaceBlipMarkers();
        CMarker3D::RenderAll();
    }
    EXPECT_EQ(MarkersWithId(uint32_t(shown)), 3) << "placed each frame, kept in its three slots";
    EXPECT_EQ(MarkersWithId(uint32_t(radarOnly)), 0);
    const CMarker3D* ring = nullptr;
    // There is no break, so the ring checked below is the one in the highest slot with this id.
    for (int32_t i = 0; i < CMarker3D::kCapacity; ++i)
        if (CMarker3D::Slot(i)->id == uint32_t(shown))
            ring = CMarker3D::Slot(i);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->red, 252);
    EXPECT_EQ(ring->pulsePeriod, 2048);
    EXPECT_EQ(ring->matrix.position.x, 10.0f);

    // The rings must go with the removal itself; no further frame is run before the count.
    CRadar::RemoveBlip(shown);
    EXPECT_EQ(MarkersWithId(uint32_t(shown)), 0);
}

TEST_F(RadarBlips, AnEntityBlipWithoutItsEntityPlacesNoMarker)
{
    // The fixture creates no vehicles, so this handle, 19715, leads to no entity and there is no
    // position to put a marker at.
    const int32_t handle = CRadar::AddEntityBlip(kBlipVehicle, 77 * 256 + 3, 0, 1);
    CRadar::PlaceBlipMarkers();
    EXPECT_EQ(MarkersWithId(uint32_t(handle)), 0);
}

}  // namespace
