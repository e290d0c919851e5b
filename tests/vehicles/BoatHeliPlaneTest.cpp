// The sample world's boat on the water east of the town (the water of the level's water
// file, through the water level's buoyancy query), its helicopter flown by the car code,
// the plane class drawn for previews, and the empty tracked-helicopter table.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/core/PlayerServices.h"
#include "src/renderer/Ropes.h"
#include "src/renderer/WaterLevel.h"
#include "src/vehicles/Boat.h"
#include "src/vehicles/Buoyancy.h"
#include "src/renderer/Weather.h"
#include "src/vehicles/Heli.h"
#include "src/vehicles/Rotor.h"
#include "src/vehicles/Plane.h"
#include "src/world/TrailHistory.h"
#include "tests/vehicles/SampleWorldCarWorld.h"
#include "tools/worldgen/SampleEffects.h"

namespace {

using namespace sample_world_car;

// The player's focus where a test puts it (parked boats far from it stop).
class BoatFocusServices : public PlayerServices
{
public:
    bool DebugFocusPoint(CVector* point) override
    {
        *point = focus;
        return true;
    }
    // The local player's vehicle (the player's ped is then a stand-in no one reads).
    CVehicle* PedVehicle(CPlayerPed*) override { return vehicle; }
    CEntity* PedEntity(CPlayerPed*) override { return nullptr; }
    CVector focus{300.0f, 0.0f, 0.0f};
    CVehicle* vehicle = nullptr;
};

float BoatHeadingOf(const CVehicle* v) { return std::atan2(-v->m_matrix.up.x, v->m_matrix.up.y); }

class SampleWorldCraft : public SampleWorldCar
{
protected:
    void SetUp() override
    {
        SampleWorldCar::SetUp();
        CWaterLevel::Initialise();
        WaterLevel_InstallBuoyancyQuery(true);
        PlayerServices_Set(&focus);
        savedPad = *CPad::GetPad(0);
        CPad::GetPad(0)->Clear(true);
        for (int32_t id : {kSampleWorldBoatId, kSampleWorldHeliId, kSampleWorldPlaneId})
            CStreaming::RequestModel(id, STREAMFLAGS_KEEP_LOADED);
        CStreaming::FlushRequests(false);
        InstanceGrid::UpdateAround(CVector(300.0f, 0.0f, 0.0f));
    }
    void TearDown() override
    {
        *CPad::GetPad(0) = savedPad;
        PlayerServices_Set(nullptr);
        WaterLevel_InstallBuoyancyQuery(false);
        CWaterLevel::Shutdown();
        gAutomobileEffectServices = CAutomobileEffectServices{};
        SampleWorldCar::TearDown();
    }

    CBoat* PlaceBoat(const CVector& at, float heading)
    {
        CBoat* boat = new CBoat(kSampleWorldBoatId, 1);
        others.push_back(boat);
        boat->m_matrix.SetRotateZ(heading);
        boat->SetPosition(at);
        CWorld::Add(boat);
        return boat;
    }

    // World frames of 20 ms with the pad held as given.
    void Frames(int32_t frames, int16_t accelerate, int16_t stickX = 0)
    {
        CPad* pad = CPad::GetPad(0);
        for (int32_t i = 0; i < frames; ++i) {
            pad->previousState = pad->currentState;
            pad->currentState.channels[16] = accelerate;
            pad->currentState.channels[0] = stickX;
            CWorld::Process();
            CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + 20);
        }
    }

    BoatFocusServices focus;
    CPad savedPad;
};

TEST_F(SampleWorldCraft, TheModelsStreamInWithTheirKindsAndHandling)
{
    const struct {
        int32_t id;
        int32_t type;
        const char* handling;
        bool flying;
    } kinds[] = {{kSampleWorldBoatId, VEHICLE_TYPE_BOAT, kSampleWorldBoatHandling, false},
                 {kSampleWorldHeliId, VEHICLE_TYPE_CAR, kSampleWorldHeliHandling, true},
                 {kSampleWorldPlaneId, VEHICLE_TYPE_CAR, kSampleWorldPlaneHandling, true}};
    for (const auto& k : kinds) {
        ASSERT_TRUE(CStreaming::IsLoaded(k.id)) << k.id;
        auto* info = static_cast<CVehicleModelInfo*>(CModelInfo::GetModelInfo(k.id));
        EXPECT_EQ(info->m_vehicleType, k.type) << k.id;
        const int32_t handling = gHandlingMgr.GetHandlingId(k.handling);
        EXPECT_EQ(info->m_handlingId, handling) << k.id;
        EXPECT_NE(info->m_colModel, nullptr) << k.id;
        if (k.flying) {
            ASSERT_NE(gHandlingMgr.GetFlyingPointer(handling), nullptr) << k.id;
            EXPECT_STREQ(gHandlingMgr.GetFlyingPointer(handling)->m_name, k.handling) << k.id;
        }
    }
    CBoat* boat = PlaceBoat(CVector(300.0f, 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(boat->m_vehicleType, static_cast<uint32_t>(VEHICLE_TYPE_BOAT));
    EXPECT_NE(boat->m_boatHandling, nullptr);
    EXPECT_NE(boat->m_frames[BOAT_RUDDER], nullptr);
    EXPECT_NE(boat->m_frames[BOAT_WINDSCREEN], nullptr);
    EXPECT_EQ(boat->m_anchored, 1);
    EXPECT_FLOAT_EQ(boat->m_turnMass, boat->m_handling->m_turnMass * 0.5f);
}

// Left alone it settles on the water, level, on the heading it was given (anchored).
TEST_F(SampleWorldCraft, AParkedBoatFloatsOnTheWaterAndKeepsItsHeading)
{
    const float heading = 0.5f;
    CBoat* boat = PlaceBoat(CVector(300.0f, 0.0f, 0.5f), heading);
    boat->SetStatus(VEHICLE_STATUS_ABANDONED);
    Frames(250, 0);
    float lowest = boat->GetPosition().z, highest = lowest;
    for (int32_t i = 0; i < 50; ++i) {
        Frames(1, 0);
        lowest = std::min(lowest, boat->GetPosition().z);
        highest = std::max(highest, boat->GetPosition().z);
    }
    EXPECT_TRUE(boat->m_waterFlags & BOAT_IN_WATER);
    EXPECT_TRUE(boat->m_physicalFlags.isInWater);
    EXPECT_LT(highest - lowest, 0.05f) << "settled";
    // The hull (0.6 below its centre to 0.5 above) sits in the surface.
    EXPECT_LT(lowest - 0.6f, kSampleWaterLevel);
    EXPECT_GT(highest + 0.5f, kSampleWaterLevel);
    EXPECT_GT(boat->m_matrix.at.z, 0.99f) << "level";
    EXPECT_NEAR(BoatHeadingOf(boat), heading, 0.01f) << "anchored";
    EXPECT_NEAR(boat->GetPosition().x, 300.0f, 0.05f);
}

// The driver takes it north across the water; it stays afloat and upright, leaves a wake,
// and turns right with the stick to the right.
TEST_F(SampleWorldCraft, TheDriverTakesTheBoatAcrossTheWaterAndSteersIt)
{
    CBoat* boat = PlaceBoat(CVector(300.0f, -150.0f, 0.0f), 0.0f);
    boat->SetStatus(VEHICLE_STATUS_ABANDONED);
    Frames(100, 0);
    boat->SetStatus(VEHICLE_STATUS_PLAYER);
    const CVector start = boat->GetPosition();
    Frames(400, 255);
    EXPECT_EQ(boat->m_anchored, 0);
    EXPECT_GT(boat->GetPosition().y - start.y, 40.0f) << "driven north";
    EXPECT_LT(std::fabs(boat->GetPosition().x - start.x), 5.0f) << "straight on";
    EXPECT_TRUE(boat->m_waterFlags & BOAT_PROPELLER_IN_WATER);
    EXPECT_GT(boat->m_matrix.at.z, 0.9f) << "upright";
    EXPECT_NEAR(boat->GetPosition().z, start.z, 1.0f) << "afloat";
    EXPECT_GT(boat->m_wakeCount, 0);
    EXPECT_LE(boat->m_wakeCount, 31);

    const float before = BoatHeadingOf(boat);
    Frames(100, 200, 100);
    EXPECT_LT(BoatHeadingOf(boat), before - 0.2f) << "turned right";
    EXPECT_GT(boat->m_matrix.at.z, 0.85f);
}

// Under way the bow throws spray off both sides at the water's level; standing still none;
// the boat's shadow is stored as a boat's.
namespace {
struct BoatSprayLog {
    std::vector<std::pair<int32_t, CVector>> particles;
    std::vector<int32_t> shadows;
};
BoatSprayLog gBoatSpray;
}  // namespace

TEST_F(SampleWorldCraft, ABoatUnderWaySpraysFromItsBowAtTheWaterLevel)
{
    gBoatSpray = BoatSprayLog{};
    gAutomobileEffectServices.addParticle = [](int32_t type, const CVector& at, const CVector&, float, int32_t,
                                               uint32_t, uint32_t) { gBoatSpray.particles.push_back({type, at}); };
    gAutomobileEffectServices.storeVehicleShadow = [](CVehicle*, int32_t kind, float) {
        gBoatSpray.shadows.push_back(kind);
    };
    CBoat* boat = PlaceBoat(CVector(300.0f, -150.0f, 0.0f), 0.0f);
    boat->SetStatus(VEHICLE_STATUS_ABANDONED);
    Frames(100, 0);
    EXPECT_TRUE(gBoatSpray.particles.empty()) << "at rest";
    boat->SetStatus(VEHICLE_STATUS_PLAYER);
    Frames(200, 255);
    gBoatSpray.particles.clear();
    Frames(1, 255);
    int32_t left = 0, right = 0;
    for (const auto& [type, at] : gBoatSpray.particles) {
        ASSERT_TRUE(type == 46 || type == 47) << type;
        EXPECT_NEAR(at.z, kSampleWaterLevel, 0.01f);
        const float side = DotProduct(at - boat->GetPosition(), boat->m_matrix.right);
        (side > 0.0f ? right : left) += 1;
        EXPECT_GT(DotProduct(at - boat->GetPosition(), boat->m_matrix.up), 0.0f) << "ahead of the middle";
    }
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
    boat->PreRender();
    EXPECT_EQ(gBoatSpray.shadows, std::vector<int32_t>{3});
}

// Rain reaches the lens only of the player looking out of his own boat, up to 20 drops.
std::vector<int32_t> gBoatLensDrops;

TEST_F(SampleWorldCraft, OnlyThePlayerLookingOutOfHisOwnBoatGetsRainOnTheLens)
{
    alignas(16) static unsigned char fakePed[16];
    CPlayerPed* const savedPed = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped = reinterpret_cast<CPlayerPed*>(fakePed);
    gAutomobileEffectServices.addCameraRainDrop = [](int32_t limit) { gBoatLensDrops.push_back(limit); };
    static bool firstPerson = false;
    gAutomobileEffectServices.playerFirstPerson = [] { return firstPerson; };
    CBoat* boat = PlaceBoat(CVector(300.0f, 0.0f, 0.0f), 0.0f);
    boat->SetStatus(VEHICLE_STATUS_PLAYER);
    const struct {
        bool own, firstPerson;
        size_t drops;
    } cases[] = {{true, true, 1}, {true, false, 0}, {false, true, 0}};
    for (const auto& c : cases) {
        gBoatLensDrops.clear();
        focus.vehicle = c.own ? boat : nullptr;
        firstPerson = c.firstPerson;
        boat->ProcessControl();
        EXPECT_EQ(gBoatLensDrops.size(), c.drops) << c.own << c.firstPerson;
        for (int32_t limit : gBoatLensDrops)
            EXPECT_EQ(limit, 20);
    }
    focus.vehicle = nullptr;
    CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped = savedPed;
}

// The hull's water mask lies inside the boat's box, at 0.6 of its height, and turns and
// moves with the boat.
std::vector<CVector> gBoatMasks;

TEST_F(SampleWorldCraft, TheHullsWaterMaskLiesInsideTheBoat)
{
    gBoatMasks.clear();
    gAutomobileEffectServices.queueHullWaterMask = [](const CVector corners[4]) {
        gBoatMasks.insert(gBoatMasks.end(), corners, corners + 4);
    };
    CBoat* boat = PlaceBoat(CVector(300.0f, 10.0f, 0.0f), 1.0f);
    boat->AddHullWaterMask();
    ASSERT_EQ(gBoatMasks.size(), 4u);
    const CBox& box = boat->GetColModel()->boundingBox;
    for (const CVector& corner : gBoatMasks) {
        const CVector d = corner - boat->GetPosition();
        const CVector local(DotProduct(d, boat->m_matrix.right), DotProduct(d, boat->m_matrix.up),
                            DotProduct(d, boat->m_matrix.at));
        EXPECT_GT(local.x, box.min.x);
        EXPECT_LT(local.x, box.max.x);
        EXPECT_GT(local.y, box.min.y);
        EXPECT_LT(local.y, box.max.y);
        EXPECT_NEAR(local.z, box.min.z + 0.6f * (box.max.z - box.min.z), 1e-4f);
    }
}

TEST_F(SampleWorldCraft, BrakeReversesAtAThirdOfTheSmoothedReverseAndReleasingGoesForwardAgain)
{
    CBoat* boat = PlaceBoat(CVector(300.0f, 0.0f, 0.0f), 0.0f);
    CPad* pad = CPad::GetPad(0);
    pad->currentState.channels[14] = 255;
    for (int32_t i = 0; i < 20; ++i)
        boat->ProcessControlInputs(0);
    EXPECT_GE(boat->m_reverse, 0.05f);
    EXPECT_FLOAT_EQ(boat->m_gasPedal, -0.3f * boat->m_reverse);
    pad->currentState.channels[14] = 0;
    pad->currentState.channels[16] = 255;
    for (int32_t i = 0; i < 60; ++i)
        boat->ProcessControlInputs(0);
    EXPECT_FLOAT_EQ(boat->m_reverse, 0.0f);
    EXPECT_GT(boat->m_gasPedal, 0.5f);
    EXPECT_FLOAT_EQ(boat->m_gasPedal, boat->m_throttle);
    // Pads beyond the game's two read nothing.
    boat->ProcessControlInputs(3);
    EXPECT_EQ(boat->m_padIndex, 3u);
}

TEST_F(SampleWorldCraft, TheWakeKeepsAtMost32PointsAndSkipsPointsNearTheNewest)
{
    CBoat* boat = PlaceBoat(CVector(300.0f, 0.0f, 0.0f), 0.0f);
    boat->AddWakePoint(300.0f, 0.0f);
    boat->AddWakePoint(301.0f, 1.0f);  // within 2 of the newest
    EXPECT_EQ(boat->m_wakeCount, 1);
    for (int32_t i = 1; i <= 40; ++i)
        boat->AddWakePoint(300.0f, 3.0f * static_cast<float>(i));
    EXPECT_EQ(boat->m_wakeCount, kBoatWakePoints);
    EXPECT_FLOAT_EQ(boat->m_wakePoints[0][1], 120.0f) << "newest first";
    EXPECT_FLOAT_EQ(boat->m_wakeLife[0], kBoatWakeLife);
    // A driven boat's near point trims the trail to 31.
    boat->SetStatus(VEHICLE_STATUS_PLAYER);
    boat->AddWakePoint(300.0f, 120.5f);
    EXPECT_EQ(boat->m_wakeCount, 31);
}

TEST_F(SampleWorldCraft, ABoatAtTheWorldsEdgeIsStoppedThere)
{
    CBoat* boat = new CBoat(kSampleWorldBoatId, 1);
    others.push_back(boat);
    boat->SetPosition(CVector(3899.9f, -3899.9f, 0.0f));
    boat->SetStatus(VEHICLE_STATUS_PLAYER);
    boat->m_moveSpeed = CVector(1.0f, -1.0f, 0.0f);
    boat->ProcessControl();
    EXPECT_LE(boat->m_moveSpeed.x, 0.0011f);
    EXPECT_GE(boat->m_moveSpeed.y, -0.0011f);
}

// Throttle spins the rotor up and lifts it off the street; with the throttle released it
// hangs in the air, sinking no more than a little.
TEST_F(SampleWorldCraft, TheHelicopterLiftsOffTheStreetAndHovers)
{
    CAutomobile* heli = new CAutomobile(kSampleWorldHeliId, 1, true);
    cars.push_back(heli);
    heli->SetPosition(CVector(kStreetX, 0.0f, heli->m_heightAboveRoad));
    heli->SetStatus(VEHICLE_STATUS_PLAYER);
    CWorld::Add(heli);
    focus.focus = heli->GetPosition();
    Frames(50, 0);
    const float ground = heli->GetPosition().z;
    int32_t frames = 0;
    while (heli->GetPosition().z < ground + 15.0f && frames < 1500) {
        Frames(1, 255);
        ++frames;
    }
    ASSERT_GE(heli->GetPosition().z, ground + 15.0f) << "lifted off";
    EXPECT_GT(frames, 150) << "the rotor spins up first";
    Weather_ClearWindSources();
    Frames(1, 255);
    EXPECT_EQ(Weather_GetWindSourceCount(), 1) << "its rotor stirs the wind";
    EXPECT_GT(heli->m_wheelSpeed[1], 0.15f);
    Frames(25, 0);
    const CVector top = heli->GetPosition();
    Frames(150, 0);
    EXPECT_NEAR(heli->GetPosition().z, top.z, 2.0f) << "hovers";
    EXPECT_LT((CVector(heli->GetPosition().x, heli->GetPosition().y, 0.0f) - CVector(top.x, top.y, 0.0f)).Magnitude(),
              3.0f);
    EXPECT_GT(heli->m_matrix.at.z, 0.95f);
    // Its rope hangs from the middle of its underside.
    const CRope* rope = CRopeSet::Find(heli);
    ASSERT_NE(rope, nullptr);
    EXPECT_TRUE(rope->held);
    const CVector& at = heli->GetPosition();
    EXPECT_NEAR(rope->anchor.x, at.x, 0.5f);
    EXPECT_NEAR(rope->anchor.y, at.y, 0.5f);
    EXPECT_LT(rope->anchor.z, at.z);
    EXPECT_GT(rope->anchor.z, at.z - 3.0f);
    CRopeSet::Initialise();
}

// The helicopter 4 from the west wall of the low block east of the street (x 72.5): its
// blades, 6.15 long, strike the wall from the first turn, and each strike of a slow rotor
// kicks it back, so with full throttle it never spins up and the helicopter stays on the
// ground. (Over the street it lifts off, above.)
TEST_F(SampleWorldCraft, TheHelicoptersBladesStrikeAWallBesideItAndKickTheRotorBack)
{
    gRotorServices.rotorSpeed = [](CVehicle* v) { return &static_cast<CAutomobile*>(v)->m_wheelSpeed[1]; };
    CAutomobile* heli = new CAutomobile(kSampleWorldHeliId, 1, true);
    cars.push_back(heli);
    heli->SetPosition(CVector(68.5f, -17.5f, heli->m_heightAboveRoad));
    heli->SetStatus(VEHICLE_STATUS_PLAYER);
    CWorld::Add(heli);
    focus.focus = heli->GetPosition();
    Frames(50, 0);
    const float ground = heli->GetPosition().z;
    float fastest = 0.0f, top = ground;
    bool kicked = false;
    for (int32_t i = 0; i < 400; ++i) {
        Frames(1, 255);
        fastest = std::max(fastest, heli->m_wheelSpeed[1]);
        kicked = kicked || heli->m_wheelSpeed[1] < 0.0f;
        top = std::max(top, heli->GetPosition().z);
    }
    EXPECT_TRUE(kicked) << "the wall kicked the rotor back";
    EXPECT_LT(fastest, 0.08f) << "never spun up";
    EXPECT_LT(top, ground + 0.2f) << "never lifted off";
    gRotorServices.rotorSpeed = nullptr;
}

// A plane under way records its recent path: one trail's newest point is where it is.
TEST_F(SampleWorldCraft, APlaneUnderWayRecordsItsTrail)
{
    TrailHistory_Clear();
    CAutomobile* plane = new CAutomobile(kSampleWorldPlaneId, 1, true);
    cars.push_back(plane);
    plane->SetPosition(CVector(kStreetX, 0.0f, plane->m_heightAboveRoad));
    plane->SetStatus(VEHICLE_STATUS_PLAYER);
    CWorld::Add(plane);
    focus.focus = plane->GetPosition();
    Frames(60, 255);
    const CVector& at = plane->GetPosition();
    int32_t found = 0;
    for (int32_t trail = 0; trail < kNumTrails; ++trail)
        found += (TrailHistory_GetPoint(trail, 0) - at).Magnitude() < 1e-3f && TrailHistory_GetTime(trail, 0) != 0;
    EXPECT_EQ(found, 1);
    TrailHistory_Clear();
}

// The plane class as the previews draw it: the fixed physical values, no collision, the
// propellers' fixed step, and its lights by how it faces the camera.
struct PlaneCoronaCall {
    uint32_t id;
    uint8_t level;
    float size;
    int32_t flare;
};
std::vector<PlaneCoronaCall> gPlaneCoronas;
CVector gPlaneCamera;

TEST_F(SampleWorldCraft, APlaneLightsItsFrontWhenItFacesTheCameraAndBlinksWithTheClock)
{
    CPlane* made = new CPlane(kSampleWorldPlaneId, 1);
    ASSERT_NE(made, nullptr);
    others.push_back(made);
    CPlane& plane = *made;
    EXPECT_EQ(plane.m_vehicleType, static_cast<uint32_t>(VEHICLE_TYPE_PLANE));
    EXPECT_FLOAT_EQ(plane.m_mass, 1.0e8f);
    EXPECT_EQ(plane.GetStatus(), 9);
    EXPECT_FALSE(plane.m_flags.usesCollision);
    EXPECT_EQ(plane.m_frames[PLANE_PROPELLER_Z], nullptr);

    gAutomobileEffectServices.cameraPosition = [] { return gPlaneCamera; };
    gAutomobileEffectServices.registerCorona = [](CVehicle*, const CAutomobileCorona& k) {
        gPlaneCoronas.push_back({k.id, k.r, k.size, k.flare});
    };
    plane.SetPosition(CVector(0.0f, 0.0f, 0.0f));  // facing +y
    const uint32_t key = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&plane));
    const struct {
        CVector camera;
        uint32_t ms;
        std::vector<uint32_t> ids;
        uint8_t level;
        int32_t flare;
    } cases[] = {
        {{0.0f, 30.0f, 0.0f}, 0, {key + 10, key + 11}, 255, 2},            // head-on, near
        {{0.0f, 60.0f, 0.0f}, 0, {key + 10, key + 11}, 255, 0},            // head-on, far
        {{0.0f, 30.0f, 0.0f}, 512, {key + 10, key + 11, key + 12}, 255, 2}, // and the blink
        {{0.0f, -30.0f, 0.0f}, 512, {key + 12}, 0, 0},                     // from behind
        {{0.0f, -30.0f, 0.0f}, 0, {}, 0, 0},
    };
    for (const auto& c : cases) {
        gPlaneCoronas.clear();
        gPlaneCamera = c.camera;
        CTimer::SetTimeInMilliseconds(c.ms);
        plane.PreRender();
        std::vector<uint32_t> ids;
        for (const PlaneCoronaCall& k : gPlaneCoronas)
            ids.push_back(k.id);
        EXPECT_EQ(ids, c.ids) << c.camera.y << " " << c.ms;
        if (!gPlaneCoronas.empty() && gPlaneCoronas[0].id == key + 10) {
            EXPECT_EQ(gPlaneCoronas[0].level, c.level);
            EXPECT_FLOAT_EQ(gPlaneCoronas[0].size, 2.0f);
            EXPECT_EQ(gPlaneCoronas[0].flare, c.flare);
        }
    }
}

TEST_F(SampleWorldCraft, APlanesPropellersTurnOnceIn13Calls)
{
    CPlane* made = new CPlane(kSampleWorldPlaneId, 1);
    ASSERT_NE(made, nullptr);
    others.push_back(made);
    CPlane& plane = *made;
    float largest = 0.0f;
    for (int32_t i = 0; i < 13; ++i) {
        plane.PreRender();
        largest = std::max(largest, plane.m_propellerAngle);
    }
    EXPECT_LE(largest, 6.28f);
    EXPECT_NEAR(plane.m_propellerAngle, 13.0f * kPlanePropellerStep - 6.28f, 1e-4f);
}

TEST(TrackedHelis, TheTableStaysEmptyAndNoShotOrRocketFindsAHelicopterOrPlane)
{
    CHeli::ResetTrackedHelis();
    for (int32_t i = 0; i < 100; ++i) {
        CHeli::UpdateTrackedHelis();
        CPlane::UpdatePlanes();
        CHeli::DrawTrackedHeliLights();
    }
    for (CHeli* heli : CHeli::ms_tracked)
        EXPECT_EQ(heli, nullptr);
    EXPECT_EQ(CHeli::ms_randomHeliCount, 0);
    const CVector points[] = {{0, 0, 0}, {100, -50, 30}, {-4000, 4000, 1000}};
    for (const CVector& p : points) {
        CVector hit(7.0f, 8.0f, 9.0f);
        EXPECT_FALSE(CHeli::HitByShotLine(p, p + CVector(10, 0, 0), &hit, 4.0f));
        EXPECT_EQ(hit.x, 7.0f) << "the hit point is left alone";
        EXPECT_FALSE(CHeli::TestPointNearHelis(p));
        EXPECT_FALSE(CHeli::TestSegmentNearHelis(p, p + CVector(0, 10, 0)));
        EXPECT_FALSE(CPlane::TestPointNearPlanes(p));
    }
}

}  // namespace

// The skimmer (model 460, here the sample boat's hull and handling under the skimmer's
// number): dropped nose first onto the water it splashes once, on the frame it meets the
// water, at the water's level, and is tipped back up harder than the same hull as an
// ordinary boat; the push holds for 300 ms.
namespace {
std::vector<std::pair<int32_t, CVector>> gSkimmerSplashes;
}  // namespace

TEST_F(SampleWorldCraft, TheSkimmerSplashesAsItMeetsTheWaterAndIsTippedNoseUp)
{
    constexpr int32_t kSkimmer = 460;
    const CVehicleModelInfo* boatInfo =
        static_cast<const CVehicleModelInfo*>(CModelInfo::GetModelInfo(kSampleWorldBoatId));
    CVehicleModelInfo* skimmerInfo = CModelInfo::AddVehicleModel(kSkimmer);
    ASSERT_TRUE(boatInfo && skimmerInfo);
    skimmerInfo->m_vehicleType = VEHICLE_TYPE_BOAT;
    skimmerInfo->m_handlingId = boatInfo->m_handlingId;
    skimmerInfo->m_colModel = boatInfo->m_colModel;
    skimmerInfo->m_bOwnsColModel = false;
    gSkimmerSplashes.clear();
    gAutomobileEffectServices.addSplashObject = [](int32_t type, const CVector& at) {
        gSkimmerSplashes.push_back({type, at});
    };

    // Both nose down 45 degrees and falling, the bow's lowest corner about a metre over the
    // water (the hull is 6 long, 1.1 deep).
    auto drop = [&](float x) {
        CBoat* boat = PlaceBoat(CVector(x, 0.0f, kSampleWaterLevel + 3.5f), 0.0f);
        boat->m_matrix.up = CVector(0.0f, 0.7071f, -0.7071f);
        boat->m_matrix.at = CVector(0.0f, 0.7071f, 0.7071f);
        boat->m_anchored = 0;
        boat->SetStatus(VEHICLE_STATUS_ABANDONED);
        boat->m_moveSpeed = CVector(0.0f, 0.0f, -0.3f);
        return boat;
    };
    CBoat* skimmer = drop(300.0f);
    skimmer->m_modelIndex = kSkimmer;
    CBoat* boat = drop(320.0f);
    focus.focus = CVector(310.0f, 0.0f, 0.0f);

    Frames(1, 0);
    ASSERT_EQ(skimmer->m_submerged, 0.0f) << "starts in the air";
    for (int32_t frame = 0; frame < 40 && skimmer->m_submerged == 0.0f; ++frame)
        Frames(1, 0);
    ASSERT_GT(skimmer->m_submerged, 0.0f) << "never met the water";
    ASSERT_EQ(gSkimmerSplashes.size(), 1u);
    EXPECT_EQ(gSkimmerSplashes[0].first, 6);
    EXPECT_NEAR(gSkimmerSplashes[0].second.z, kSampleWaterLevel, 0.01f);
    EXPECT_NEAR(gSkimmerSplashes[0].second.x, 300.0f, 2.0f);
    EXPECT_GT(skimmer->m_skimTimer, 0.0f) << "diving push started";
    Frames(8, 0);
    EXPECT_GT(skimmer->m_matrix.up.z, boat->m_matrix.up.z + 0.003f)
        << "the skimmer's nose " << skimmer->m_matrix.up.z << ", the boat's " << boat->m_matrix.up.z;

    Frames(20, 0);
    EXPECT_EQ(gSkimmerSplashes.size(), 1u) << "once";
    EXPECT_EQ(skimmer->m_skimTimer, 0.0f) << "the push ended";
    skimmer->m_modelIndex = kSampleWorldBoatId;
}
