// Car generators: the list's frame round and burst counter, records refused out of bounds,
// the sample town's generator read from its scene file, and generators making their parked
// cars near the player, letting them go when the player takes one, never more than their
// share of cars and nothing while the vehicle pool is full.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "src/core/PlayerServices.h"
#include "src/vehicles/CarGenerator.h"
#include "src/vehicles/VehicleAI.h"
#include "tests/vehicles/SampleWorldCarWorld.h"

namespace {

using namespace sample_world_car;

// Puts the player wherever the test wants: returning true offers focus as the player's place, so a
// test moves the player by assigning that field between frames.
class CarGenFocusServices : public PlayerServices
{
public:
    bool DebugFocusPoint(CVector* point) override
    {
        *point = focus;
        return true;
    }
    CVector focus{0.0f, -20.0f, 1.0f};
};

std::vector<std::string> gCarGenLog;
// The sink is a plain function pointer and cannot carry a fixture with it, so the lines go to a
// global that TearDown empties.
void CarGenCaptureLog(const char* line) { gCarGenLog.emplace_back(line); }

TEST(CarGeneratorList, AFramesRoundVisitsAQuarterAndTheBurstCountsDownFrom20)
{
    CCarGeneratorList::Init();
    EXPECT_EQ(CCarGeneratorList::ms_count, 0u);
    EXPECT_EQ(CarGenerators_ImmediateSpawnCount, 0);
    CarGenerators_ImmediateSpawnCount = 20;
    std::vector<int> rounds;
    for (int32_t frame = 0; frame < 20; ++frame) {
        CCarGeneratorList::Process();
        rounds.push_back(CCarGeneratorList::ms_round);
    }
    EXPECT_EQ(CarGenerators_ImmediateSpawnCount, 0);
    // The round steps on before it is read here, so it starts at 1 and wraps from 3 to 0. Four
    // frames therefore give every generator one turn, which is why the tests below run frames in
    // multiples of four.
    EXPECT_EQ(std::vector<int>(rounds.begin(), rounds.begin() + 6), (std::vector<int>{1, 2, 3, 0, 1, 2}));
    CCarGeneratorList::Process();
    EXPECT_EQ(CarGenerators_ImmediateSpawnCount, 0) << "stays at 0";
    CCarGeneratorList::Init();
}

class SampleWorldCarGenerators : public SampleWorldCar
{
protected:
    void SetUp() override
    {
        // The game's order: the list emptied and its scene reader in before the level.
        CCarGeneratorList::Init();
        CCarGeneratorList::InstallSceneLoader(true);
        savedCounts = CVehicle::ms_services.updateTypeCounts;
        // The hook says whether the vehicle was created, while the counting function takes the
        // opposite flag. Passed on unchanged, a new car would be taken off the count instead of
        // added.
        CVehicle::ms_services.updateTypeCounts = [](CVehicle* v, bool created) { UpdateVehicleTypeCounts(v, !created); };
        // Cars from generators are counted in slot 1, although the cars themselves carry 3 in
        // m_createdBy. The counter is global, so it is cleared before and after each test.
        gVehicleAI.creatorCounts[1] = 0;
        SampleWorldCar::SetUp();
        CVehicleModelInfo::LoadVehicleColours();
        PlayerServices_Set(&focus);
        CTimer::SetTimeInMilliseconds(1000);
        DebugLog_SetSink(CarGenCaptureLog);
    }
    void TearDown() override
    {
        DebugLog_SetSink(nullptr);
        gCarGenLog.clear();
        // Cars still held by a generator are collected before Init below forgets the handles, the
        // only link the fixture has to them. A handle of -1 or of a deleted car gives null and is
        // passed over.
        for (uint32_t i = 0; i < CCarGeneratorList::ms_count; ++i)
            if (CVehicle* v = CPools::GetVehicle(CCarGeneratorList::ms_generators[i].vehicleHandle))
                others.push_back(v);
        PlayerServices_Set(nullptr);
        CCarGeneratorList::InstallSceneLoader(false);
        CCarGeneratorList::Init();
        SampleWorldCar::TearDown();
        // The hook is put back only after the base has torn down its world, and the count is
        // cleared last, so that changes made on the way do not reach the next test.
        CVehicle::ms_services.updateTypeCounts = savedCounts;
        gVehicleAI.creatorCounts[1] = 0;
    }
    void ProcessFrames(int32_t frames)
    {
        // Runs only the generator list and the clock, 20 ms a frame. The world is not stepped, so
        // a parked car neither moves nor settles between checks.
        for (int32_t i = 0; i < frames; ++i) {
            CCarGeneratorList::Process();
            CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + 20);
        }
    }
    static CCarGeneratorRecord Parked(float x, float y)
    {
        CCarGeneratorRecord r;
        r.x = x;
        r.y = y;
        // Leaves the height open: a car made from a record with -100 is found standing on the
        // street, as the town's own generator shows.
        r.z = -100.0f;
        r.model = kSampleWorldCarId;
        r.force = 1;
        return r;
    }

    CarGenFocusServices focus;
    void (*savedCounts)(CVehicle*, bool) = nullptr;
};

TEST_F(SampleWorldCarGenerators, TheTownsSceneFileBringsItsGenerator)
{
    ASSERT_EQ(CCarGeneratorList::ms_count, 1u);
    const CCarGenerator& g = CCarGeneratorList::ms_generators[0];
    EXPECT_EQ(g.model, kSampleWorldCarId);
    EXPECT_FLOAT_EQ(g.position.x, kSampleWorldCarGeneratorX);
    EXPECT_FLOAT_EQ(g.position.y, kSampleWorldCarGeneratorY);
    EXPECT_FLOAT_EQ(g.position.z, -100.0f);
    EXPECT_EQ(g.colour1, 3);
    EXPECT_EQ(g.colour2, 1);
    EXPECT_EQ(g.force, 1);
    EXPECT_EQ(g.vehicleHandle, -1);
    EXPECT_EQ(g.usesRemaining, -1);
}

TEST_F(SampleWorldCarGenerators, RecordsOutOfBoundsAreRefusedWithALine)
{
    // Drops the generator the town brought along, so that the count of 0 below speaks for the
    // refused records alone.
    CCarGeneratorList::Init();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        CCarGeneratorRecord record;
    };
    std::vector<Case> cases;
    // Breaks one field of an otherwise good record, so each refusal has a single possible cause.
    // The colour 256, alarm chance 101 and lock chance -1 lie just past their bounds.
    auto with = [](auto change) {
        CCarGeneratorRecord r = Parked(0.0f, 0.0f);
        change(r);
        return r;
    };
    cases.push_back({"no place", with([&](CCarGeneratorRecord& r) { r.x = nan; })});
    cases.push_back({"outside the world", with([](CCarGeneratorRecord& r) { r.y = 5000.0f; })});
    cases.push_back({"model below -1", with([](CCarGeneratorRecord& r) { r.model = -2; })});
    cases.push_back({"not a vehicle", with([](CCarGeneratorRecord& r) { r.model = 2000; })});
    cases.push_back({"no such model", with([](CCarGeneratorRecord& r) { r.model = 1 << 20; })});
    cases.push_back({"colour", with([](CCarGeneratorRecord& r) { r.colour2 = 256; })});
    cases.push_back({"alarm", with([](CCarGeneratorRecord& r) { r.alarmChance = 101; })});
    cases.push_back({"lock", with([](CCarGeneratorRecord& r) { r.lockChance = -1; })});
    for (const Case& c : cases) {
        gCarGenLog.clear();
        EXPECT_EQ(CCarGeneratorList::Add(c.record), -1) << c.what;
        ASSERT_EQ(gCarGenLog.size(), 1u) << c.what;
        EXPECT_NE(gCarGenLog[0].find("[Error]: car generator"), std::string::npos) << gCarGenLog[0];
    }
    EXPECT_EQ(CCarGeneratorList::ms_count, 0u);
    // A full list takes no more.
    while (CCarGeneratorList::ms_count < kMaxCarGenerators)
        ASSERT_GE(CCarGeneratorList::Add(Parked(0.0f, 0.0f)), 0);
    // The list was filled with identical records, so sharing a spot is no ground for refusal. The
    // log is emptied so that the one line counted next belongs to the record that found no room.
    gCarGenLog.clear();
    EXPECT_EQ(CCarGeneratorList::Add(Parked(0.0f, 0.0f)), -1);
    EXPECT_EQ(gCarGenLog.size(), 1u);
    EXPECT_EQ(CCarGeneratorList::ms_count, static_cast<uint32_t>(kMaxCarGenerators));
    CCarGeneratorList::Init();
}

// The town's generator, the player standing 40 away and still: its sedan appears on the
// street on the ground, parked, in the generator's colours, faded in from nothing. Taken
// by the player, it is let go and the generator waits.
TEST_F(SampleWorldCarGenerators, TheTownsGeneratorParksItsCarNearThePlayerAndLetsItGoWhenTaken)
{
    focus.focus = CVector(kSampleWorldCarGeneratorX, kSampleWorldCarGeneratorY + 40.0f, 1.0f);
    ProcessFrames(4);
    CCarGenerator& g = CCarGeneratorList::ms_generators[0];
    CVehicle* car = CPools::GetVehicle(g.vehicleHandle);
    ASSERT_NE(car, nullptr) << (gCarGenLog.empty() ? "" : gCarGenLog.back());
    EXPECT_EQ(car->m_modelIndex, kSampleWorldCarId);
    EXPECT_EQ(car->m_createdBy, 3);
    EXPECT_EQ(car->GetStatus(), VEHICLE_STATUS_ABANDONED);
    EXPECT_EQ(car->m_doorLock, static_cast<uint32_t>(CARLOCK_UNLOCKED));
    EXPECT_EQ(car->m_colour1, 3);
    EXPECT_EQ(car->m_colour2, 1);
    EXPECT_FALSE(car->GetFlag(VEHICLE_FLAG_ENGINE_ON));
    EXPECT_NEAR(car->GetPosition().x, kSampleWorldCarGeneratorX, 1e-3f);
    EXPECT_NEAR(car->GetPosition().y, kSampleWorldCarGeneratorY, 1e-3f);
    EXPECT_NEAR(car->GetPosition().z, car->GetHeightAboveRoad(), 0.05f) << "on the street";
    // Nothing has advanced the fade yet, so the new car is still fully transparent.
    EXPECT_EQ(EntityVisibility_GetClumpAlpha(reinterpret_cast<RpClump*>(car->m_rwObject)), 0);
    EXPECT_EQ(gVehicleAI.creatorCounts[1], 1);
    // Watching it: nothing more is made.
    ProcessFrames(40);
    EXPECT_EQ(CPools::GetVehicle(g.vehicleHandle), car);
    EXPECT_EQ(gVehicleAI.creatorCounts[1], 1);

    // The wait is checked against the stored time, not the clock: letting the car go adds 60000 ms
    // to whatever stood here before.
    const uint32_t before = g.nextGenerationTime;
    car->SetStatus(VEHICLE_STATUS_PLAYER);
    ProcessFrames(4);
    EXPECT_EQ(g.vehicleHandle, -1);
    EXPECT_EQ(g.blocked, 1);
    EXPECT_EQ(g.nextGenerationTime, before + 60000u);
    // The generator no longer holds the handle, so TearDown would not find this car through the
    // list.
    others.push_back(car);
    // Blocked until the player has gone beyond the far range.
    car->SetStatus(VEHICLE_STATUS_ABANDONED);
    // With the waiting time over, the blocked flag is the one thing left that keeps the generator
    // from making another car.
    CTimer::SetTimeInMilliseconds(g.nextGenerationTime + 1);
    ProcessFrames(8);
    EXPECT_EQ(g.vehicleHandle, -1);
    focus.focus = CVector(150.0f, 150.0f, 1.0f);
    ProcessFrames(4);
    EXPECT_EQ(g.blocked, 0);
}

// A player heading for the spot, or too near without the force flag, sees nothing made.
TEST_F(SampleWorldCarGenerators, NothingIsMadeUnderThePlayersEyes)
{
    CCarGeneratorList::Init();
    CCarGeneratorRecord plain = Parked(kStreetX, 0.0f);
    plain.force = 0;
    ASSERT_EQ(CCarGeneratorList::Add(plain), 0);
    // The distance is 40, the same at which the town's forced generator made its car, so the
    // missing force flag decides the outcome. At 85 the same record does get its car.
    focus.focus = CVector(kStreetX, 40.0f, 1.0f);
    ProcessFrames(8);
    EXPECT_EQ(CCarGeneratorList::ms_generators[0].vehicleHandle, -1) << "too near, not forced";
    focus.focus = CVector(kStreetX, 85.0f, 1.0f);
    ProcessFrames(8);
    EXPECT_NE(CCarGeneratorList::ms_generators[0].vehicleHandle, -1) << "at the edge of the range";
}

// Twelve forced generators along the street: ten cars, the generators' share; and with the
// vehicle pool full, nothing until a slot is free again.
TEST_F(SampleWorldCarGenerators, NeverMoreThanTenGeneratedCarsAndNothingFromAFullPool)
{
    CCarGeneratorList::Init();
    for (int32_t i = 0; i < 12; ++i)
        ASSERT_EQ(CCarGeneratorList::Add(Parked(kStreetX, -110.0f + 10.0f * static_cast<float>(i))), i);
    // The spots run from y = -110 to 0, so the player stands level with their middle and 20 to the
    // side. The farthest is about 58.5 away, which keeps all twelve in range and leaves the limit
    // as what stops the last two.
    focus.focus = CVector(kStreetX + 20.0f, -55.0f, 1.0f);
    ProcessFrames(40);
    int32_t made = 0;
    for (uint32_t i = 0; i < CCarGeneratorList::ms_count; ++i)
        made += CPools::GetVehicle(CCarGeneratorList::ms_generators[i].vehicleHandle) != nullptr;
    EXPECT_EQ(made, kCarGeneratorVehicleLimit);
    EXPECT_EQ(gVehicleAI.creatorCounts[1], kCarGeneratorVehicleLimit);

    // Free the generators' cars, fill the pool, and try again.
    for (uint32_t i = 0; i < CCarGeneratorList::ms_count; ++i) {
        // The generators are not told that their cars are gone. Their handles go stale, and the
        // check for -1 further down also shows that Process clears such handles.
        if (CVehicle* v = CPools::GetVehicle(CCarGeneratorList::ms_generators[i].vehicleHandle)) {
            CWorld::Remove(v);
            delete v;
        }
    }
    std::vector<CVehicle*> filler;
    // The vehicle's own operator new gives null once the pool is full, which ends the loop.
    while (CVehicle* v = new CVehicle(1))
        filler.push_back(v);
    CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + 1000);
    ProcessFrames(40);
    for (uint32_t i = 0; i < CCarGeneratorList::ms_count; ++i)
        EXPECT_EQ(CCarGeneratorList::ms_generators[i].vehicleHandle, -1);
    delete filler.back();
    filler.pop_back();
    // Eight frames give each of the twelve generators two turns, yet the first car made takes the
    // only slot.
    ProcessFrames(8);
    made = 0;
    for (uint32_t i = 0; i < CCarGeneratorList::ms_count; ++i)
        made += CPools::GetVehicle(CCarGeneratorList::ms_generators[i].vehicleHandle) != nullptr;
    EXPECT_EQ(made, 1) << "one free slot, one car";
    // These were never added to the world, so they are deleted without removing them from it
    // first.
    for (CVehicle* v : filler)
        delete v;
}

}  // namespace
