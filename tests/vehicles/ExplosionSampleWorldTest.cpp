// Explosions in the sample world's town: the world's level with its car and walker loaded
// as the game loads them, cars on the street and peds beside them. A blast pushes every
// car and ped within its radius away from its centre by the mass, the power and the
// distance, hurts them by how near they stand, and leaves what stands outside it as it
// was; the world's frames then carry the pushed car off. The explosion table acts at once
// or after its delay, from the weapons' frame step, and a cleared area ends it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "src/core/FireManager.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/Explosion.h"
#include "src/peds/Weapon.h"
#include "src/peds/WeaponTables.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/world/World.h"
#include "src/world/Zones.h"
#include "streaming/FileLoaderLinks.h"
#include "streaming/Streaming.h"
#include "streaming/SurfaceTable.h"
#include "tests/support/SampleWorldPeds.h"

namespace {

double gBlastClockMs = 0.0;
double BlastClock() { return gBlastClockMs; }

// The street between the town's eastern blocks runs along y at x = 50.
constexpr float kBlastStreetX = 50.0f;

void LoadVehicleTables()
{
    CSurfaceTable::LoadSurfaceTable("DATA\\SURFACE.DAT");
    gHandlingMgr.Initialise();
    HandlingMgr_InstallFileLoaderLink();
}

}  // namespace

class ExplosionsInTheTown : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gBlastClockMs = 0.0;
        savedHandling = std::make_unique<CHandlingMgr>(gHandlingMgr);
        std::memcpy(savedAdhesion, CSurfaceTable::ms_aAdhesiveLimitTable, sizeof savedAdhesion);
        ASSERT_NO_FATAL_FAILURE(world.Load(BlastClock, 100000, LoadVehicleTables));
        CWorld::Initialise();
        CTimer::SetTimeStep(1.0f);
        if (!CStreaming::IsInitialised())
            CStreaming::Initialise();
        InstanceGrid::UpdateAround(CVector(kBlastStreetX, 0.0f, 50.0f));
        CStreaming::RequestModel(kSampleWorldCarId, STREAMFLAGS_KEEP_LOADED);
        CStreaming::FlushRequests(false);
        ASSERT_TRUE(CStreaming::IsLoaded(kSampleWorldCarId));
        CExplosion::Initialise();
        ground = SampleWorldPeds::GroundZ(kBlastStreetX, 0.0f);
    }

    void TearDown() override
    {
        CExplosion::Shutdown();
        for (CEntity* entity : entities) {
            CWorld::Remove(entity);
            delete entity;
        }
        CAutomobile::ms_services = CAutomobileServices{};
        world.Unload();
        FileLoader_ResetLinks();
        gHandlingMgr = *savedHandling;
        std::memcpy(CSurfaceTable::ms_aAdhesiveLimitTable, savedAdhesion, sizeof savedAdhesion);
    }

    CAutomobile* PlaceCar(float y, uint8_t status = VEHICLE_STATUS_AI)
    {
        auto* car = new CAutomobile(kSampleWorldCarId, 1, true);
        entities.push_back(car);
        car->SetPosition(CVector(kBlastStreetX, y, ground + car->m_heightAboveRoad));
        car->SetStatus(status);
        CWorld::Add(car);
        return car;
    }

    CCivilianPed* PlacePed(float x, float y)
    {
        auto* ped = new CCivilianPed(PEDTYPE_CIVMALE, SampleWorldPeds::kWalkerModel);
        entities.push_back(ped);
        ped->SetPosition(CVector(x, y, ground + SampleWorldPeds::kStandHeight));
        CWorld::Add(ped);
        return ped;
    }

    // Frames of the world and the weapons' tables, 20 ms each.
    void RunFrames(int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i) {
            gBlastClockMs += 20.0;
            CTimer::SetTimeInMilliseconds(static_cast<uint32_t>(gBlastClockMs) + 100000);
            CWeapon::UpdateWeapons();
            CWorld::Process();
        }
    }

    // The push an explosion gives a body, by the rule: f = min(2 (r - d) / r, 1), the
    // offset from the centre times f x mass x power / 1400 / d, never downwards.
    static CVector ExpectedPush(const CPhysical& body, const CVector& centre, float radius, float power)
    {
        const CVector offset = body.GetPosition() - centre;
        const float d = offset.Magnitude();
        const float f = std::min(2.0f * (radius - d) / radius, 1.0f);
        const float k = f * body.m_mass * power / 1400.0f / d;
        return CVector(offset.x * k, offset.y * k, std::max(offset.z * k, 0.0f));
    }

    static float Fraction(const CEntity& e, const CVector& centre, float radius)
    {
        const float d = (e.GetPosition() - centre).Magnitude();
        return std::min(2.0f * (radius - d) / radius, 1.0f);
    }

    SampleWorldPeds world;
    std::unique_ptr<CHandlingMgr> savedHandling;
    float savedAdhesion[kNumAdhesiveGroups][kNumAdhesiveGroups];
    std::vector<CEntity*> entities;
    float ground = 0.0f;
};

TEST_F(ExplosionsInTheTown, ABlastPushesAndHurtsTheCarAndPedsInRangeAndNothingBeyond)
{
    CAutomobile* nearCar = PlaceCar(7.0f);
    CAutomobile* farCar = PlaceCar(30.0f);
    CCivilianPed* nearPed = PlacePed(kBlastStreetX + 3.0f, -1.0f);
    CCivilianPed* edgePed = PlacePed(kBlastStreetX, -9.0f);
    CCivilianPed* farPed = PlacePed(kBlastStreetX, -12.0f);
    RunFrames(40);  // the cars settle on their springs
    for (CPhysical* body : std::initializer_list<CPhysical*>{nearCar, farCar, nearPed, edgePed, farPed}) {
        body->m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
        body->m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
    }
    const CVector farCarAt = farCar->GetPosition(), farPedAt = farPed->GetPosition();
    const float nearCarHealth = nearCar->m_health;

    const CVector centre(kBlastStreetX, 0.0f, ground + SampleWorldPeds::kStandHeight);
    constexpr float kRadius = 10.0f, kPower = 300.0f;
    const CVector carPush = ExpectedPush(*nearCar, centre, kRadius, kPower);
    const CVector edgePush = ExpectedPush(*edgePed, centre, kRadius, kPower);
    const float carF = Fraction(*nearCar, centre, kRadius), edgeF = Fraction(*edgePed, centre, kRadius);
    ASSERT_LT(carF, 1.0f);
    ASSERT_NEAR(edgeF, 0.2f, 1e-3f);
    CWorld::ApplyExplosionToSectors(centre, kRadius, kPower, nullptr, false);

    // The car: pushed away along the offset by its mass, and 1100 x f points of damage.
    EXPECT_NEAR(nearCar->m_moveSpeed.y, carPush.y / nearCar->m_mass, 1e-5f);
    EXPECT_NEAR(nearCar->m_moveSpeed.x, 0.0f, 1e-5f);
    EXPECT_NEAR(nearCar->m_health, nearCarHealth - 1100.0f * carF, 0.01f);
    EXPECT_EQ(nearCar->GetStatus(), VEHICLE_STATUS_AI_HIT);
    EXPECT_EQ(nearCar->m_lastDamageWeapon, 51);
    // The ped at nine units: a fifth of the blast, 50 points, and lifted by a further 2.
    EXPECT_NEAR(edgePed->m_moveSpeed.y, edgePush.y / edgePed->m_mass, 1e-5f);
    EXPECT_NEAR(edgePed->m_moveSpeed.z, (edgePush.z + 2.0f) / edgePed->m_mass, 1e-5f);
    EXPECT_NEAR(edgePed->m_health, 100.0f - 250.0f * edgeF, 0.01f);
    EXPECT_FALSE(edgePed->m_pedFlags.standing);
    // The ped beside the centre takes the whole blast and dies of it.
    EXPECT_LE(nearPed->m_health, 0.0f);
    EXPECT_GT(nearPed->m_moveSpeed.x, 0.0f);
    // Beyond the radius nothing moves or is hurt.
    EXPECT_EQ(farCar->m_moveSpeed.Magnitude(), 0.0f);
    EXPECT_EQ(farPed->m_moveSpeed.Magnitude(), 0.0f);
    EXPECT_EQ(farCar->m_health, 1000.0f);
    EXPECT_EQ(farPed->m_health, 100.0f);

    // The world's frames carry the car off up the street; the far car and ped stay put.
    const float carY = nearCar->GetPosition().y;
    RunFrames(25);
    EXPECT_GT(nearCar->GetPosition().y, carY + 0.5f);
    EXPECT_LT((farCar->GetPosition() - farCarAt).Magnitude(), 0.05f);
    EXPECT_LT((farPed->GetPosition() - farPedAt).Magnitude(), 0.05f);
    EXPECT_EQ(farCar->m_health, 1000.0f);
    EXPECT_EQ(farPed->m_health, 100.0f);
}

TEST_F(ExplosionsInTheTown, TheExplosionProofAndSeatedPedsAreLeftAlone)
{
    CAutomobile* proofCar = PlaceCar(4.0f);
    proofCar->m_flags.bit17 = 1;
    CAutomobile* carWithDriver = PlaceCar(-6.0f);
    CCivilianPed* driver = PlacePed(kBlastStreetX + 6.0f, -6.0f);
    driver->m_inVehicle = 1;
    CCivilianPed* proofPed = PlacePed(kBlastStreetX + 2.0f, 0.0f);
    proofPed->m_flags.bit17 = 1;

    CWorld::ApplyExplosionToSectors(CVector(kBlastStreetX, 0.0f, ground + 1.0f), 10.0f, 300.0f, nullptr, false);

    EXPECT_EQ(proofCar->m_health, 1000.0f);
    EXPECT_EQ(proofCar->m_moveSpeed.Magnitude(), 0.0f);
    EXPECT_EQ(driver->m_health, 100.0f);
    EXPECT_EQ(driver->m_moveSpeed.Magnitude(), 0.0f);
    EXPECT_EQ(proofPed->m_health, 100.0f);
    EXPECT_LT(carWithDriver->m_health, 1000.0f) << "the car itself is hit";
}

TEST_F(ExplosionsInTheTown, AStaticCarIsSetMovingAndABlastAtItsVeryCentreStaysFinite)
{
    CAutomobile* car = PlaceCar(0.0f);
    car->SetIsStatic(true);
    CWorld::ApplyExplosionToSectors(car->GetPosition(), 10.0f, 300.0f, nullptr, false);
    EXPECT_FALSE(car->m_flags.isStatic);
    EXPECT_TRUE(std::isfinite(car->m_moveSpeed.x) && std::isfinite(car->m_moveSpeed.y) &&
                std::isfinite(car->m_moveSpeed.z));
    EXPECT_EQ(car->m_health, 0.0f) << "hurt by the whole blast";
}

TEST_F(ExplosionsInTheTown, TheTableActsAtOnceOrAfterItsDelayOnceAndAClearedAreaEndsIt)
{
    CAutomobile* car = PlaceCar(6.0f);
    const CVector centre(kBlastStreetX, 0.0f, ground + 1.0f);

    // A medium blast (type 8: radius 10, force 150) acts at once.
    ASSERT_TRUE(CExplosion::AddExplosion(nullptr, nullptr, 8, centre, 0, true, -1.0f));
    const float afterFirst = car->m_health;
    EXPECT_LT(afterFirst, 1000.0f);
    EXPECT_EQ(CExplosion::Slot(0).m_counter, 1);
    EXPECT_FLOAT_EQ(CExplosion::Slot(0).m_radius, 10.0f);

    // A delayed one hurts nothing until its time has come, then acts once.
    car->m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(CExplosion::AddExplosion(nullptr, nullptr, 8, centre, 100, true, -1.0f));
    EXPECT_EQ(car->m_health, afterFirst);
    RunFrames(4);  // 80 ms
    EXPECT_EQ(car->m_health, afterFirst);
    RunFrames(2);
    const float afterSecond = car->m_health;
    EXPECT_LT(afterSecond, afterFirst);
    RunFrames(10);
    EXPECT_EQ(car->m_health, afterSecond);

    // A grenade's radius is the size given; a cleared area ends every explosion in it.
    ASSERT_TRUE(CExplosion::AddExplosion(nullptr, nullptr, 0, CVector(kBlastStreetX, 100.0f, ground + 1.0f), 0, false, 4.0f));
    int32_t grenade = -1;
    for (int32_t i = 0; i < kMaxExplosions; ++i)
        if (CExplosion::Slot(i).m_counter != 0 && CExplosion::Slot(i).m_type == 0)
            grenade = i;
    ASSERT_GE(grenade, 0);
    EXPECT_FLOAT_EQ(CExplosion::Slot(grenade).m_radius, 4.0f);
    CWorld::ClearArea(centre, 20.0f, false);
    for (int32_t i = 0; i < kMaxExplosions; ++i)
        EXPECT_EQ(CExplosion::Slot(i).m_counter != 0, i == grenade) << i;
    // The visible time runs out and the slot is free again.
    RunFrames(50);
    EXPECT_EQ(CExplosion::Slot(grenade).m_counter, 0);
}

TEST_F(ExplosionsInTheTown, AFullTableRefusesTheNextExplosion)
{
    const CVector far(kBlastStreetX, 150.0f, ground + 1.0f);
    for (int32_t i = 0; i < kMaxExplosions; ++i)
        ASSERT_TRUE(CExplosion::AddExplosion(nullptr, nullptr, 11, far, 0, false, -1.0f)) << i;
    EXPECT_FALSE(CExplosion::AddExplosion(nullptr, nullptr, 11, far, 0, false, -1.0f));
}

TEST_F(ExplosionsInTheTown, TheWeaponAreaHurtsPedsInItsBoxOnly)
{
    CCivilianPed* inside = PlacePed(kBlastStreetX + 3.0f, 0.0f);
    CCivilianPed* above = PlacePed(kBlastStreetX + 3.0f, 2.0f);
    above->SetPosition(above->GetPosition() + CVector(0.0f, 0.0f, 6.0f));
    CCivilianPed* beside = PlacePed(kBlastStreetX + 7.0f, 0.0f);
    CWorld::HurtPedsInArea(nullptr, kBlastStreetX, 0.0f, ground + 1.0f, 6.0f);
    EXPECT_LT(inside->m_health, 100.0f);
    EXPECT_EQ(above->m_health, 100.0f);
    EXPECT_EQ(beside->m_health, 100.0f);
}

// Who is set alight: peds in the box (height within 5) that are alive, on foot and not
// proof against fire; the vehicles likewise, wrecks excepted.
TEST_F(ExplosionsInTheTown, FireCatchesWhatStandsInItsBoxOnly)
{
    CCivilianPed* inside = PlacePed(kBlastStreetX + 3.0f, 0.0f);
    CCivilianPed* above = PlacePed(kBlastStreetX + 3.0f, 1.0f);
    above->SetPosition(above->GetPosition() + CVector(0.0f, 0.0f, 6.0f));
    CCivilianPed* proof = PlacePed(kBlastStreetX - 2.0f, 0.0f);
    proof->m_flags.bit26 = 1;
    CCivilianPed* dead = PlacePed(kBlastStreetX - 2.0f, 2.0f);
    dead->m_state = PED_STATE_DEAD;
    CAutomobile* car = PlaceCar(-2.0f);
    CAutomobile* wreck = PlaceCar(3.0f);
    wreck->SetStatus(VEHICLE_STATUS_WRECKED);
    PlaceCar(12.0f);  // beyond the box

    const float z = ground + 1.0f;
    CWorld::IgnitePedsInArea(kBlastStreetX, 0.0f, z, 4.0f, nullptr);
    CWorld::IgniteVehiclesInArea(kBlastStreetX, 0.0f, z, 4.0f, nullptr);
    std::vector<CEntity*> burning;
    for (CFire& fire : gFireManager.fires)
        if (fire.active) {
            burning.push_back(fire.entity);
            Fires_ExtinguishSlot(&fire);
        }
    std::sort(burning.begin(), burning.end());
    std::vector<CEntity*> expected{inside, car};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(burning, expected);
}

// The attribute zones hide and show marked trains with the marked buildings; a marked car
// and an unmarked train are left as they are.
TEST_F(ExplosionsInTheTown, MarkedTrainsHideAndShowWithTheAttributeZones)
{
    CAutomobile* train = PlaceCar(-20.0f);
    CAutomobile* plainTrain = PlaceCar(0.0f);
    CAutomobile* markedCar = PlaceCar(20.0f);
    train->m_vehicleType = plainTrain->m_vehicleType = VEHICLE_TYPE_TRAIN;
    train->m_marker = markedCar->m_marker = 255;
    CAttributeZones::SetMarkedEntitiesVisible(false);
    EXPECT_FALSE(train->m_flags.isVisible);
    EXPECT_TRUE(plainTrain->m_flags.isVisible);
    EXPECT_TRUE(markedCar->m_flags.isVisible);
    CAttributeZones::SetMarkedEntitiesVisible(true);
    EXPECT_TRUE(train->m_flags.isVisible);
    train->m_vehicleType = plainTrain->m_vehicleType = VEHICLE_TYPE_CAR;
}

TEST_F(ExplosionsInTheTown, VehicleFlagsStopsAndRemoteBombsReachEveryVehicle)
{
    CAutomobile* flagged = PlaceCar(-20.0f);
    CAutomobile* other = PlaceCar(20.0f);
    CCivilianPed* owner = PlacePed(kBlastStreetX + 5.0f, 0.0f);
    flagged->SetFlag(VEHICLE_FLAG_LAW_ENFORCER, true);
    flagged->m_moveSpeed = other->m_moveSpeed = CVector(0.1f, 0.0f, 0.0f);
    CWorld::StopFlaggedVehicles();
    EXPECT_EQ(flagged->m_moveSpeed.Magnitude(), 0.0f);
    EXPECT_FLOAT_EQ(other->m_moveSpeed.x, 0.1f);
    flagged->SetFlag(VEHICLE_FLAG_LAW_ENFORCER, false);

    CWorld::SetFlagOnAllVehicles(false);
    EXPECT_FALSE(flagged->GetFlag(VEHICLE_FLAG_CAN_BE_DAMAGED));
    EXPECT_FALSE(other->GetFlag(VEHICLE_FLAG_CAN_BE_DAMAGED));
    CWorld::SetFlagOnAllVehicles(true);
    EXPECT_TRUE(other->GetFlag(VEHICLE_FLAG_CAN_BE_DAMAGED));

    // Only the owner's remote bomb is set off: half a second, blamed on the owner.
    other->SetBombKind(3);
    other->m_bombOwner = owner;
    flagged->SetBombKind(3);
    CWorld::TriggerRemoteBombs(owner);
    EXPECT_EQ(other->GetBombKind(), 0);
    EXPECT_EQ(other->m_bombTimer, 500);
    EXPECT_EQ(other->m_bombCulprit, owner);
    EXPECT_EQ(flagged->GetBombKind(), 3);
    EXPECT_EQ(flagged->m_bombTimer, 0);

    // The owner's detonator sets it off the same way.
    other->SetBombKind(3);
    other->m_bombTimer = 0;
    WeaponTables_InstallServices(true);
    ASSERT_TRUE(CWeapon::ms_services.detonateBombs);
    CWeapon::ms_services.detonateBombs(owner);
    WeaponTables_InstallServices(false);
    EXPECT_EQ(other->GetBombKind(), 0);
    EXPECT_EQ(other->m_bombTimer, 500);
    EXPECT_EQ(flagged->GetBombKind(), 3);
    other->m_bombOwner = nullptr;
}

TEST_F(ExplosionsInTheTown, ThePedsQuadrantOfADirectionIsAheadLeftBehindOrRight)
{
    CCivilianPed* ped = PlacePed(kBlastStreetX, 0.0f);
    const struct {
        float heading, x, y;
        int32_t quadrant;
    } cases[] = {
        {0.0f, 0.0f, 1.0f, 0},  {0.0f, -1.0f, 0.0f, 1}, {0.0f, 0.0f, -1.0f, 2}, {0.0f, 1.0f, 0.0f, 3},
        // Facing east (heading -pi/2 looks along +x): east is ahead, north is left.
        {-1.5707964f, 1.0f, 0.0f, 0}, {-1.5707964f, 0.0f, 1.0f, 1},
    };
    for (const auto& c : cases) {
        ped->m_heading = c.heading;
        EXPECT_EQ(ped->GetDirectionQuadrant(c.x, c.y), c.quadrant) << c.heading << " " << c.x << " " << c.y;
    }
}
