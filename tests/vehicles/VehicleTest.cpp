/*
 * Exercises CVehicle and the vehicle pool behind it: construction defaults, model changes,
 * handles, pose and kind queries, flags, deletion and events. Vehicles come from a fixed number of
 * pool slots, so most tests obtain them through the fixture's Make, which records them for
 * deletion at the end. The code under test keeps much of its state in statics (pools, model table,
 * clock, service hooks, counters), so the fixture sets some of it up before each test and clears
 * it afterwards. A test that deletes a vehicle itself must first take it off that record.
 */
#include <gtest/gtest.h>

#include <vector>

#include "src/core/EventList.h"
#include "src/core/Pools.h"
#include "src/core/Timer.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/World.h"

namespace {

class VehicleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CPools::Initialise();
        CModelInfo::Initialise();
        // Construction reads this clock: the defaults test expects m_ai.stuckSince to be 5000.
        CTimer::SetTimeInMilliseconds(5000);
        // Taken after the pools are initialised, so TearDown compares against a baseline instead
        // of assuming an empty pool.
        usedBefore = CPools::GetVehiclePool()->GetUsedCount();
    }
    void TearDown() override
    {
        // The deletes come before the resets below because the destructor calls the service hooks
        // and lowers the duty counters. Resetting first would let leftover vehicles disturb the
        // zeroed counters for the next test.
        for (CVehicle* vehicle : made)
            delete vehicle;
        EXPECT_EQ(CPools::GetVehiclePool()->GetUsedCount(), usedBefore) << "a test left vehicles behind";
        CVehicle::ms_services = CVehicleServices{};
        CVehicle::ms_lawEnforcerCount = 0;
        CVehicle::ms_dutyCount[0] = CVehicle::ms_dutyCount[1] = 0;
        CEventList::Initialise();
        CEventList::SetWorld(CEventListWorld{});
        CModelInfo::Initialise();
        CTimer::SetTimeInMilliseconds(0);
    }
    CVehicle* Make(uint8_t createdBy = 1)
    {
        // A full pool makes new return null, so the result is checked and null is never recorded.
        // Callers still receive the null and have to assert on it.
        CVehicle* vehicle = new CVehicle(createdBy);
        if (vehicle)
            made.push_back(vehicle);
        return vehicle;
    }
    // Call this before deleting a vehicle by hand; otherwise TearDown deletes the same pointer a
    // second time.
    void Forget(CVehicle* vehicle) { std::erase(made, vehicle); }

    std::vector<CVehicle*> made;
    int32_t usedBefore = 0;
};

TEST_F(VehicleTest, NewVehicleStartsFromTheDefaults)
{
    CVehicle* v = Make(2);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->IsVehicle());
    EXPECT_EQ(v->m_createdBy, 2);
    EXPECT_FLOAT_EQ(v->m_health, 1000.0f);
    EXPECT_EQ(v->m_doorLock, 1u);
    EXPECT_EQ(v->m_passengerCount, 0);
    EXPECT_EQ(v->m_maxPassengers, 8);
    EXPECT_EQ(v->m_driver, nullptr);
    EXPECT_EQ(v->m_currentGear, 1);
    EXPECT_EQ(v->m_netVehicleId, -1);
    EXPECT_EQ(v->m_plateKind, 6);
    EXPECT_EQ(v->m_lastDamageWeapon, 255);
    EXPECT_EQ(v->m_headlightColour, 0xFFFFFFFFu);
    EXPECT_EQ(v->m_audio.audioAccelBankSlot, -1);
    EXPECT_EQ(v->m_audio.audioGear, 1);
    EXPECT_EQ(v->m_engineSound, -1);
    EXPECT_FLOAT_EQ(v->m_handlingOverrides.engineAccel, -1.0f);
    EXPECT_EQ(v->m_handlingOverrides.hasMaxVelocity, 0);
    EXPECT_FLOAT_EQ(v->m_wheelWidth[1], 1.0f);
    EXPECT_EQ(v->m_ai.curveDurationMs, 1000u);
    EXPECT_EQ(v->m_ai.stuckSince, 5000u);
    EXPECT_EQ(v->m_ai.cruiseSpeed, 10);
    EXPECT_EQ(v->m_lightSequence.index, 5);
    EXPECT_LT(v->m_audioChoice, 10);
    // Walks the whole flag word, so a bit that is wrongly set fails just as a missing default
    // does. The four bits named here are the ones expected to be on.
    for (int bit = 0; bit < kVehicleFlagBits; ++bit) {
        const bool set = bit == VEHICLE_FLAG_ENGINE_ON || bit == VEHICLE_FLAG_ENTRY_GIFT ||
                         bit == VEHICLE_FLAG_CAN_BE_DAMAGED || bit == VEHICLE_FLAG_NO_BULLET_PANELS;
        EXPECT_EQ(v->GetFlag(bit), set) << "flag bit " << bit;
    }
    // The seat count comes from the model once it is set.
    CModelInfo::AddVehicleModel(407);
    CModelInfo::AddVehicleModel(425);
    // Setting model 407 replaces the default of 8 passengers with 1, and 425 then lowers it to 0,
    // so the count follows each model change.
    v->SetModelIndex(407);
    EXPECT_EQ(v->m_maxPassengers, 1);
    EXPECT_EQ(v->m_extras[0], 255);
    v->SetModelIndex(425);
    EXPECT_EQ(v->m_maxPassengers, 0);
}

TEST_F(VehicleTest, ModelNumbersThatAreNotVehicleModelsAreRefused)
{
    CModelInfo::AddVehicleModel(407);
    CModelInfo::AddSimpleModel(1000);
    CVehicle* v = Make();
    ASSERT_NE(v, nullptr);
    v->SetModelIndex(407);
    ASSERT_EQ(v->m_modelIndex, 407);
    // Out of range, a wrapped 16-bit value, a building model, an empty slot.
    for (const int32_t model : {-1, 20000, 65536 + 407, 1000, 411}) {
        // A refused number must leave the vehicle as it was, with both the model and the passenger
        // count derived from it unchanged.
        v->SetModelIndex(model);
        EXPECT_EQ(v->m_modelIndex, 407) << model;
        EXPECT_EQ(v->m_maxPassengers, 1) << model;
    }
}

TEST_F(VehicleTest, PoolRefusesTheVehicleAfterTheLastSlot)
{
    CVehiclePool* pool = CPools::GetVehiclePool();
    ASSERT_EQ(pool->GetSize(), kVehiclePoolSize);
    // The assertion also ends the loop: if Make failed early, the used count would stop rising and
    // the condition would stay true forever.
    while (pool->GetUsedCount() < kVehiclePoolSize)
        ASSERT_NE(Make(), nullptr);
    EXPECT_EQ(new CVehicle(1), nullptr);

    CVehicle* victim = made[made.size() / 2];
    const int32_t oldHandle = CPools::GetVehicleRef(victim);
    // The slot number sits above the low eight bits of a handle. For example, handle 1283 is 5 *
    // 256 + 3, which is slot 5 with a low part of 3.
    const int32_t slot = oldHandle >> 8;
    Forget(victim);
    delete victim;
    // A handle kept after its vehicle is deleted must resolve to null, not to the freed slot.
    EXPECT_EQ(CPools::GetVehicle(oldHandle), nullptr);

    CVehicle* again = Make();
    ASSERT_EQ(again, victim);  // the only free slot
    const int32_t newHandle = CPools::GetVehicleRef(again);
    EXPECT_EQ(newHandle >> 8, slot);
    // Reusing a slot advances a seven-bit counter, so 3 becomes 4 and 127 wraps to 0. This is how
    // a stale handle is told apart from the new occupant's.
    EXPECT_EQ(newHandle & 0x7F, ((oldHandle & 0x7F) + 1) & 0x7F);
    EXPECT_NE(newHandle, oldHandle);
    EXPECT_EQ(CPools::GetVehicle(newHandle), again);
    EXPECT_EQ(new CVehicle(1), nullptr);
}

// A kind larger than the pool slot is refused rather than written past the slot.
class OversizedVehicle : public CVehicle
{
public:
    OversizedVehicle() : CVehicle(1) {}
    // Sized from the slot itself, so the object stays too large if either type changes. If the
    // slot had 100 spare bytes, this array would take 356 and overshoot by about 256.
    unsigned char extra[sizeof(CVehiclePoolSlot) - sizeof(CVehicle) + 256] = {};
};

TEST_F(VehicleTest, AKindLargerThanTheSlotIsRefused)
{
    const int32_t used = CPools::GetVehiclePool()->GetUsedCount();
    EXPECT_EQ(new OversizedVehicle, nullptr);
    // The refusal must not use up a slot either.
    EXPECT_EQ(CPools::GetVehiclePool()->GetUsedCount(), used);
}

TEST_F(VehicleTest, PoseAndKindQueries)
{
    CVehicle* v = Make();
    ASSERT_NE(v, nullptr);
    // The rows straddle the limits: a right.z of 0.8 in either direction counts as on its side and
    // 0.79 does not, while an at.z of -0.9 counts as upside down and -0.89 does not.
    const struct
    {
        float rightZ, atZ;
        bool onSide, upsideDown;
    } poses[] = {{0.8f, 0.6f, true, false},   {-0.8f, 0.6f, true, false}, {0.79f, 0.6f, false, false},
                 {-0.79f, 0.0f, false, false}, {0.0f, -0.9f, false, true}, {0.0f, -0.89f, false, false}};
    for (const auto& p : poses) {
        v->m_matrix.right.z = p.rightZ;
        v->m_matrix.at.z = p.atZ;
        EXPECT_EQ(v->IsOnSide(), p.onSide) << p.rightZ;
        EXPECT_EQ(v->IsUpsideDown(), p.upsideDown) << p.atZ;
    }

    tHandlingData handling{};
    v->m_handling = &handling;
    // Rows with two flags fix the precedence: bike wins over heli, heli over plane, and plane over
    // boat. No flag at all means a car.
    const struct
    {
        uint32_t modelFlags;
        int32_t kind;
    } kinds[] = {{0, VEHICLE_KIND_CAR},
                 {HANDLING_MODEL_BIKE | HANDLING_MODEL_HELI, VEHICLE_KIND_BIKE},
                 {HANDLING_MODEL_HELI | HANDLING_MODEL_PLANE, VEHICLE_KIND_HELI},
                 {HANDLING_MODEL_PLANE | HANDLING_MODEL_BOAT, VEHICLE_KIND_PLANE},
                 {HANDLING_MODEL_BOAT, VEHICLE_KIND_BOAT}};
    for (const auto& k : kinds) {
        handling.m_modelFlags = k.modelFlags;
        EXPECT_EQ(v->GetVehicleKind(), k.kind) << std::hex << k.modelFlags;
    }

    // A convertible is closed here when its first extra is 0, and open with 1 and 2 or with 255 in
    // both. Without the convertible flag, the same extras 1 and 2 give a closed roof.
    const struct
    {
        uint32_t modelFlags;
        uint8_t extra0, extra1;
        bool closed;
    } roofs[] = {{HANDLING_MODEL_CONVERTIBLE, 1, 2, false},
                 {HANDLING_MODEL_CONVERTIBLE, 0, 2, true},
                 {HANDLING_MODEL_CONVERTIBLE, 255, 255, false},
                 {0, 1, 2, true}};
    for (const auto& r : roofs) {
        handling.m_modelFlags = r.modelFlags;
        v->m_extras[0] = r.extra0;
        v->m_extras[1] = r.extra1;
        EXPECT_EQ(v->HasClosedRoof(), r.closed) << int(r.extra0) << "," << int(r.extra1);
    }

    const struct
    {
        int16_t model;
        bool siren, reserved;
    } models[] = {{407, true, false}, {426, true, true}, {432, false, true}, {506, true, true}, {400, false, false}};
    for (const auto& m : models) {
        // Written directly because SetModelIndex refuses numbers that have no registered vehicle
        // model, and this test registers none.
        v->m_modelIndex = m.model;
        EXPECT_EQ(CVehicle::IsSirenModel(v), m.siren) << m.model;
        EXPECT_EQ(CVehicle::IsReservedModel(v), m.reserved) << m.model;
    }
    EXPECT_EQ(CVehicle::ChooseAudioChoice(436), 4);
    EXPECT_EQ(CVehicle::ChooseAudioChoice(501), 10);
}

TEST_F(VehicleTest, FlagWordAndCounters)
{
    CVehicle* v = Make();
    ASSERT_NE(v, nullptr);
    // Bomb kind 5 is binary 101, stored from bit 37 upwards: bits 37 and 39 are set and bit 38 is
    // clear.
    v->SetBombKind(5);
    EXPECT_EQ(v->GetBombKind(), 5);
    EXPECT_TRUE(v->GetFlag(37));
    EXPECT_FALSE(v->GetFlag(38));
    EXPECT_TRUE(v->GetFlag(39));
    // One past the last bit reads as false.
    EXPECT_FALSE(v->GetFlag(kVehicleFlagBits));

    v->SetLawEnforcer(true);
    // Repeating the same value must not count the vehicle twice.
    v->SetLawEnforcer(true);
    EXPECT_EQ(CVehicle::ms_lawEnforcerCount, 1);
    v->SetLawEnforcer(false);
    EXPECT_EQ(CVehicle::ms_lawEnforcerCount, 0);

    // The duty counters lose what a deleted vehicle held.
    CVehicle::ms_dutyCount[0] = 3;
    CVehicle::ms_dutyCount[1] = 3;
    // SetFlag marks the bit without touching the counter, so the delete below takes the second
    // counter from 3 to 2 and leaves the first alone.
    v->SetFlag(VEHICLE_FLAG_DUTY_2, true);
    Forget(v);
    delete v;
    EXPECT_EQ(CVehicle::ms_dutyCount[0], 3);
    EXPECT_EQ(CVehicle::ms_dutyCount[1], 2);
}

// What the destructor told the rest of the game.
struct VehicleGoneLog
{
    // The hooks are lambdas without captures, so they reach the log through this single shared
    // instance.
    static VehicleGoneLog& Get()
    {
        static VehicleGoneLog log;
        return log;
    }
    std::vector<CPed*> leftPeds;
    std::vector<CVector> leftAt;
    std::vector<int32_t> blipHandles;
    int32_t created = 0, deleted = 0, netNotices = 0;
};

TEST_F(VehicleTest, DeletionPutsEveryOccupantDownAndTellsTheGame)
{
    VehicleGoneLog& log = VehicleGoneLog::Get();
    // The instance outlives the test, so its contents are cleared here; the reference stays valid.
    log = VehicleGoneLog{};
    // Installed before Make because the constructor reports through this hook too, which is why
    // created is already 1 before anything is deleted.
    CVehicle::ms_services.updateTypeCounts = [](CVehicle*, bool created) {
        ++(created ? VehicleGoneLog::Get().created : VehicleGoneLog::Get().deleted);
    };
    CVehicle::ms_services.removeBlips = [](int32_t handle) { VehicleGoneLog::Get().blipHandles.push_back(handle); };
    CVehicle::ms_services.vehicleDeleted = [](CVehicle*) { ++VehicleGoneLog::Get().netNotices; };
    // A ped that leaves takes itself off its seat.
    CVehicle::ms_services.pedLeaveVehicle = [](CPed* ped, CVehicle* vehicle, const CVector& at) {
        VehicleGoneLog::Get().leftPeds.push_back(ped);
        VehicleGoneLog::Get().leftAt.push_back(at);
        if (vehicle->m_driver == ped)
            vehicle->m_driver = nullptr;
        // Iterates by reference so that the null is written into the seat array and not into a
        // copy.
        for (CPed*& seat : vehicle->m_passengers)
            if (seat == ped)
                seat = nullptr;
    };

    CVehicle* v = Make();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(log.created, 1);
    // Stand-ins: the hook is all that touches them.
    CPed* driver = reinterpret_cast<CPed*>(0x1000);
    CPed* front = reinterpret_cast<CPed*>(0x2000);
    v->m_driver = driver;
    // Seat 0 stays empty, so the destructor has to pass over a gap to reach this occupant.
    v->m_passengers[1] = front;
    v->m_maxPassengers = 3;
    v->SetPosition(CVector(10.0f, 20.0f, 3.0f));
    // Read while the vehicle still holds its slot, for comparison with what the blip hook
    // receives.
    const int32_t handle = CPools::GetVehicleRef(v);
    Forget(v);
    delete v;

    // The order matters: the driver leaves first, then the passengers.
    ASSERT_EQ(log.leftPeds, (std::vector<CPed*>{driver, front}));
    for (const CVector& at : log.leftAt) {
        EXPECT_FLOAT_EQ(at.x, 10.0f);
        EXPECT_FLOAT_EQ(at.y, 20.0f);
    }
    EXPECT_EQ(log.blipHandles, std::vector<int32_t>{handle});
    EXPECT_EQ(log.netNotices, 1);
    EXPECT_EQ(log.deleted, 1);
}

TEST_F(VehicleTest, EventsAboutAVehicleCarryItsPoolHandle)
{
    // The event list gets at the pools through these hooks, so they go in before the event is
    // registered. TearDown replaces them with an empty set.
    World_InstallEventListHooks();
    CEventList::Initialise();
    CVehicle* v = Make();
    ASSERT_NE(v, nullptr);
    CEventList::RegisterEvent(1, EVENT_ENTITY_VEHICLE, v, nullptr, 1000);
    const CEvent& event = CEventList::GetEvent(0);
    EXPECT_EQ(event.entityKind, EVENT_ENTITY_VEHICLE);
    EXPECT_EQ(event.entityRef, CPools::GetVehicleRef(v));
    EXPECT_NE(event.entityRef, 0);
    EXPECT_TRUE(IsEntityInItsPool(v));
}

TEST_F(VehicleTest, OnlyPlanesAndVehiclesInTheWorldAreValidPointers)
{
    CVehicle* v = Make();
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(CVehicle::IsValidPointer(nullptr));
    EXPECT_FALSE(CVehicle::IsValidPointer(v));  // not in the world yet
    // The same vehicle, still not in the world, becomes valid once its type is plane.
    v->m_vehicleType = VEHICLE_TYPE_PLANE;
    EXPECT_TRUE(CVehicle::IsValidPointer(v));
    // Aligned storage of the right size that lies outside the pool and never holds a constructed
    // vehicle.
    alignas(CVehicle) static unsigned char outside[sizeof(CVehicle)];
    EXPECT_FALSE(CVehicle::IsValidPointer(reinterpret_cast<CVehicle*>(outside)));
}

}  // namespace
