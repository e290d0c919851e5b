// The fire slots over a small made-up world of peds and vehicles: lifetimes, refusals,
// the full table, dousing, the particle rhythm, what burning does to its entity, and
// putting fires out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "src/core/EventList.h"
#include "src/core/FireManager.h"
#include "src/core/Timer.h"

namespace {

// Its address is passed to the fire code as a CEntity*, and the fake services below cast it back
// to read and write these fields. It is not a real entity, so the pointer may only go to code that
// hands it back to the services. The defaults describe something that can burn, is not a player
// and is not in a vehicle.
struct FireTestEntity {
    int32_t kind = kFireEntityOther;
    CVector position{0.0f, 0.0f, 0.0f};
    CFire* fire = nullptr;
    int32_t state = 0;
    bool canBurn = true;
    bool player = false;
    bool activeState = true;
    // The engine value counts against a vehicle only while status is 0, so with this default of 1
    // a vehicle is accepted whatever its engine value.
    uint32_t status = 1;
    uint8_t engine = 0;
    FireTestEntity* vehicle = nullptr;
    uint32_t flags = 0;
    float health = 1000.0f;
};

// F and E are inverse casts, so a pointer that goes out through E and comes back through F is the
// original one. Calling a CEntity member on it in between would read unrelated memory.
FireTestEntity* F(CEntity* e) { return reinterpret_cast<FireTestEntity*>(e); }
CEntity* E(FireTestEntity& f) { return reinterpret_cast<CEntity*>(&f); }

// Queries are answered from the entity's own fields, while actions are written down as text,
// particles or counters. A test sets up fields, calls a Fires_ function and then looks at both.
// Nothing is cleared automatically within a test, so tests empty the records before the step they
// want to check.
class FakeFireWorld : public FireServices {
public:
    FireTestEntity* localPlayer = nullptr;
    // Kept in call order, and some tests compare the whole list. Adding a Note to a method that is
    // silent now can therefore break expectations that never mention it.
    std::vector<std::string> calls;
    struct Particle {
        int32_t kind;
        CVector position, velocity;
        float size;
    };
    std::vector<Particle> particles;
    int shadows = 0, lights = 0;
    bool pedDamageTakes = true;

    void Note(const std::string& what) { calls.push_back(what); }
    // Matches the whole text, numbers included: "ped damage" would not find "ped damage 37".
    bool Called(const std::string& what) const
    {
        for (const auto& c : calls)
            if (c == what)
                return true;
        return false;
    }

    int32_t EntityKind(CEntity* e) override { return F(e)->kind; }
    CVector EntityPosition(CEntity* e) override { return F(e)->position; }
    CFire* FireOf(CEntity* e) override { return F(e)->fire; }
    void SetFireOf(CEntity* e, CFire* fire) override { F(e)->fire = fire; }
    // bit is an index, not a mask, and must lie in 0 to 31 for the shift to be valid. With flags =
    // 1u << 26, asking for bit 26 gives 1 and any other bit gives 0.
    bool EntityFlag(CEntity* e, int32_t bit) override { return (F(e)->flags >> bit) & 1u; }
    void SetEntityFlag(CEntity* e, int32_t bit) override { F(e)->flags |= 1u << bit; }
    uint32_t VehicleStatus(CEntity* e) override { return F(e)->status; }
    uint8_t VehicleEngineStatus(CEntity* e) override { return F(e)->engine; }
    bool IsCarOrBikeModel(CEntity*) override { return true; }
    void VehicleOnCatchFire(CEntity*) override { Note("vehicle catches fire"); }
    void VehicleApplyWeaponDamage(CEntity*, CEntity*, int32_t type, float amount) override
    {
        // std::to_string prints a float with six decimals, so an amount of 1.2 is recorded as
        // "1.200000" and a test has to spell it that way.
        Note("vehicle damage " + std::to_string(type) + " " + std::to_string(amount));
    }
    void SetVehicleHealth(CEntity* e, float health) override { F(e)->health = health; }
    CVector VehicleFirePoint(CEntity* e) override { return F(e)->position + CVector(0.0f, 2.0f, 0.5f); }
    bool PedCanBeSetOnFire(CEntity* e) override { return F(e)->canBurn; }
    CEntity* LocalPlayerPed() override { return localPlayer ? E(*localPlayer) : nullptr; }
    bool IsPlayerPed(CEntity* e) override { return F(e)->player; }
    int32_t PedState(CEntity* e) override { return F(e)->state; }
    void SetPedState(CEntity* e, int32_t state) override { F(e)->state = state; }
    bool PedIsActiveState(CEntity* e) override { return F(e)->activeState; }
    CEntity* PedVehicle(CEntity* e) override { return F(e)->vehicle ? E(*F(e)->vehicle) : nullptr; }
    void PedSetFleeFromEntity(CEntity*, CEntity*, uint32_t ms) override { Note("flee " + std::to_string(ms)); }
    void PedSetSeekPosition(CEntity*, const CVector&, uint32_t ms) override { Note("seek " + std::to_string(ms)); }
    void PedClearFleeTarget(CEntity*) override { Note("clear flee target"); }
    void PedSetFleeEndTime(CEntity*, uint32_t) override { Note("flee end"); }
    void PedClearSecondFlagBit4(CEntity*) override { Note("clear bit 4"); }
    void PedSetMoveState(CEntity*, int32_t m) override { Note("move state " + std::to_string(m)); }
    void PedUpdateMoveAnim(CEntity*) override { Note("move anim"); }
    void PedClearFollowPath(CEntity*) override { Note("clear follow path"); }
    // The amount is left out of the note, unlike for vehicles, so a test can check the damage type
    // only.
    bool PedApplyDamage(CEntity*, CEntity*, int32_t type, float) override
    {
        Note("ped damage " + std::to_string(type));
        return pedDamageTakes;
    }
    void PedOnNearFire(CEntity*) override { Note("near fire"); }
    void PedRestoreAfterFire(CEntity*) override { Note("restore after fire"); }
    void PedClearSecondaryState(CEntity*) override { Note("clear secondary state"); }
    void PedSetWanderPath(CEntity*, int32_t d) override { Note("wander " + std::to_string(d)); }
    void PedSetReaction(CEntity*, int32_t r) override { Note("reaction " + std::to_string(r)); }
    void AddParticle(int32_t kind, const CVector& p, const CVector& v, float size) override
    {
        particles.push_back({kind, p, v, size});
    }
    void StoreStaticShadow(const CFire*, int32_t, const CVector&, float, float, float, float, int16_t, uint8_t,
                           uint8_t, uint8_t, float, float, float, bool, float) override
    {
        ++shadows;
    }
    // The expectations sit inside the fake, so each light added in any test of this fixture is
    // checked for its radius and for having no blue, and a failure appears in the test that was
    // updating fires at the time.
    void AddPointLight(int32_t, const CVector&, const CVector&, float radius, float, float, float blue) override
    {
        EXPECT_EQ(radius, 12.0f);
        EXPECT_EQ(blue, 0.0f);
        ++lights;
    }
    // Adds 1 for each flame and 0 for other kinds, since the comparison converts to an int. Steam
    // left by dousing does not disturb the count.
    int Flames() const
    {
        int n = 0;
        for (const Particle& p : particles)
            n += p.kind == kFireParticleFlame;
        return n;
    }
};

// gtest builds a new fixture for each test, so the world, the fire table and the clock value start
// fresh. The timer, the event list and the services pointer are global and have to be set and
// reset by hand.
class FireTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CTimer::Initialise();  // time step 1
        CTimer::SetTimeInMilliseconds(now);
        CEventList::Initialise();
        // The entities here are stand-ins: no world hook may read them as entities.
        CEventList::SetWorld(CEventListWorld{});
        Fires_SetServices(&world);
    }
    void TearDown() override
    {
        // The services pointer refers to the world member, which dies with the fixture, so it is
        // taken back here before it can dangle.
        Fires_SetServices(nullptr);
        CEventList::SetWorld(CEventListWorld{});
        CEventList::Initialise();
        CTimer::Initialise();
        CTimer::SetTimeInMilliseconds(0);
    }
    // Moves now and the timer together, because tests subtract now from times stored in a fire. It
    // does not run an update, so fires react only at the next Fires_Update.
    void At(uint32_t ms)
    {
        now = ms;
        CTimer::SetTimeInMilliseconds(ms);
    }
    // Looks through the whole event list, so it can also find an event from an earlier step. A
    // test that needs to know which step registered it must initialise the list first.
    static bool HasEvent(int32_t type, int32_t kind)
    {
        for (int32_t i = 0; i < kEventListSize; ++i)
            if (CEventList::GetEvent(i).type == type && CEventList::GetEvent(i).entityKind == kind)
                return true;
        return false;
    }

    FakeFireWorld world;
    CFireManager fires;
    uint32_t now = 50000;
};

// Some lifetimes vary within a range, so the test reads the one the fire was given, checks its
// bounds, then steps to the last millisecond before the end and to the end itself. For the player
// ped that means still burning at 53332 and out at 53333.
TEST_F(FireTest, EachKindOfFireBurnsForItsLifetimeThenGoesOut)
{
    struct Case {
        const char* name;
        FireTestEntity entity;
        bool free;  // started at a position
        uint32_t shortest, longest;
    };
    FireTestEntity vehicle;
    vehicle.kind = kFireEntityVehicle;
    FireTestEntity player;
    player.kind = kFireEntityPed;
    player.player = true;
    FireTestEntity ped;
    ped.kind = kFireEntityPed;
    const Case cases[] = {
        {"vehicle", vehicle, false, 4000, 4999},
        {"player ped", player, false, 3333, 3333},
        {"other ped", ped, false, 10000, 10999},
        {"other entity", FireTestEntity{}, false, 10000, 10999},
        {"free fire", FireTestEntity{}, true, 10000, 10000},
    };
    // The case is copied because the fire code writes to the entity and the table is const. The
    // copy outlives its fire, which goes out before the loop body ends.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        At(50000);
        CFire* fire = nullptr;
        if (c.free) {
            Fires_StartAtPosition(&fires, false, 1.0f, 2.0f, 3.0f, 1.5f);
            // Each case leaves the table empty, so the new fire is in slot 0.
            fire = &fires.fires[0];
        } else {
            fire = Fires_SetEntityOnFire(&fires, E(c.entity), nullptr, true, 1.5f);
        }
        ASSERT_NE(fire, nullptr);
        ASSERT_TRUE(fire->active);
        EXPECT_EQ(fires.count, 1);
        EXPECT_EQ(fire->size, 1.5f);
        const uint32_t lifetime = fire->extinguishTime - 50000;
        EXPECT_GE(lifetime, c.shortest);
        EXPECT_LE(lifetime, c.longest);

        At(50000 + lifetime - 1);
        Fires_Update(&fires);
        EXPECT_TRUE(fire->active);
        At(50000 + lifetime);
        Fires_Update(&fires);
        EXPECT_FALSE(fire->active);
        EXPECT_EQ(fires.count, 0);
        EXPECT_EQ(c.entity.fire, nullptr);
        EXPECT_EQ(fire->entity, nullptr);
    }
}

TEST_F(FireTest, RefusedEntitiesAndAFullTableGiveNoSlot)
{
    FireTestEntity ped;
    ped.kind = kFireEntityPed;
    // This ped goes on burning to the end of the test and holds slot 0, which is why the later
    // counts start from 1.
    ASSERT_NE(Fires_SetEntityOnFire(&fires, E(ped), nullptr, false, 0.8f), nullptr);
    EXPECT_EQ(Fires_SetEntityOnFire(&fires, E(ped), nullptr, false, 0.8f), nullptr);  // burns already

    FireTestEntity unburnable;
    unburnable.kind = kFireEntityPed;
    unburnable.canBurn = false;
    EXPECT_EQ(Fires_SetEntityOnFire(&fires, E(unburnable), nullptr, false, 0.8f), nullptr);

    struct VehicleCase {
        uint32_t status;
        uint8_t engine;
        bool accepted;
    };
    // With status 0 the engine value decides, and the limit lies between 224 and 225. With status
    // 1 even 250 is accepted.
    for (const VehicleCase& c : {VehicleCase{0, 224, true}, VehicleCase{0, 225, false}, VehicleCase{1, 250, true}}) {
        SCOPED_TRACE("status " + std::to_string(c.status) + ", engine " + std::to_string(c.engine));
        FireTestEntity vehicle;
        vehicle.kind = kFireEntityVehicle;
        vehicle.status = c.status;
        vehicle.engine = c.engine;
        EXPECT_EQ(Fires_SetEntityOnFire(&fires, E(vehicle), nullptr, false, 0.8f) != nullptr, c.accepted);
        // The vehicle is local to the loop body, so its fire must go out first. Otherwise the slot
        // would keep a pointer to a dead object, and the count below would not be 1.
        if (vehicle.fire)
            Fires_ExtinguishSlot(vehicle.fire);
    }
    EXPECT_EQ(fires.count, 1);

    // Starts at 1 because the ped already has a slot: 39 free fires bring the table to 40.
    for (int i = 1; i < kMaxFires; ++i)
        Fires_StartAtPosition(&fires, false, static_cast<float>(i), 0.0f, 0.0f, 0.8f);
    EXPECT_EQ(fires.count, 40);
    FireTestEntity late;
    EXPECT_EQ(Fires_SetEntityOnFire(&fires, E(late), nullptr, false, 0.8f), nullptr);
    Fires_StartAtPosition(&fires, false, 99.0f, 0.0f, 0.0f, 0.8f);
    EXPECT_EQ(fires.count, 40);
    // The earlier fires have x from 1 to 39, so 99 marks the refused one. Not finding it shows
    // that a full table turns a new fire away instead of overwriting an old one.
    for (const CFire& fire : fires.fires)
        EXPECT_NE(fire.position.x, 99.0f);

    // A slot that goes out is the next one taken.
    Fires_ExtinguishSlot(&fires.fires[17]);
    EXPECT_EQ(fires.count, 39);
    EXPECT_EQ(Fires_SetEntityOnFire(&fires, E(late), nullptr, false, 0.8f), &fires.fires[17]);
    EXPECT_EQ(fires.count, 40);
}

// Strength starts at 1 and each call takes 0.012. After 83 calls 0.004 is left, and the 84th takes
// it below zero and puts the fire out. There is no Fires_Update in between, because an update
// gives back some strength and would change the number of calls.
TEST_F(FireTest, DousingAFullStrengthFireTakesEightyFourCalls)
{
    Fires_StartAtPosition(&fires, false, 10.0f, 10.0f, 0.0f, 0.8f);
    EXPECT_FALSE(Fires_DouseAtPoint(&fires, 10.0f, 14.0f, 0.0f, 4.0f));  // exactly at the radius: out of range
    EXPECT_FALSE(fires.fires[0].doused);
    for (int call = 1; call <= 83; ++call)
        ASSERT_TRUE(Fires_DouseAtPoint(&fires, 10.0f, 11.0f, 0.0f, 4.0f)) << call;
    EXPECT_TRUE(fires.fires[0].active);
    EXPECT_TRUE(fires.fires[0].doused);
    EXPECT_TRUE(Fires_DouseAtPoint(&fires, 10.0f, 11.0f, 0.0f, 4.0f));
    EXPECT_FALSE(fires.fires[0].active);
    EXPECT_EQ(fires.count, 0);
    // With no burning fire in reach the call reports false. It also adds no steam, as the first
    // call out of range did not, so the particle count below is exactly two for each of the 84
    // hits.
    EXPECT_FALSE(Fires_DouseAtPoint(&fires, 10.0f, 11.0f, 0.0f, 4.0f));

    // Two puffs of steam a call, close to the fire.
    ASSERT_EQ(world.particles.size(), 84u * 2u);
    for (size_t i = 0; i < world.particles.size(); ++i) {
        const auto& p = world.particles[i];
        EXPECT_EQ(p.kind, kFireParticleSteam);
        // Even indexes are the first puff of a call and odd ones the second, each with its own
        // speed and size.
        EXPECT_EQ(p.velocity.z, i % 2 == 0 ? 0.2f : 0.1f);
        EXPECT_EQ(p.size, i % 2 == 0 ? 0.5f : 0.8f);
        EXPECT_LT((p.position - CVector(10.0f, 10.0f, 0.0f)).Magnitude(), 3.5f);
    }
}

TEST_F(FireTest, WeakFiresFlickerSlowerAndARestartKeepsTheStrength)
{
    struct Case {
        int douses;  // strength afterwards: 1 - 0.012 x douses
        uint32_t interval;
    };
    // The douses leave strengths of 1, 0.688 and 0.292, one for each rhythm. The last stays under
    // 0.3 even after the 0.002 that the update adds.
    for (const Case& c : {Case{0, 80}, Case{26, 200}, Case{59, 400}}) {
        SCOPED_TRACE(std::to_string(c.douses) + " douses");
        // A new table for each case, since strength survives in a slot and would otherwise carry
        // over from the case before.
        CFireManager own;
        Fires_StartAtPosition(&own, false, 0.0f, 0.0f, 0.0f, 0.8f);
        for (int i = 0; i < c.douses; ++i)
            Fires_DouseAtPoint(&own, 0.0f, 0.0f, 0.0f, 1.0f);
        // Out, and burning again in the same slot: the strength is not reset.
        Fires_ExtinguishSlot(&own.fires[0]);
        const float strength = own.fires[0].strength;
        Fires_StartAtPosition(&own, false, 0.0f, 0.0f, 0.0f, 0.8f);
        EXPECT_EQ(own.fires[0].strength, strength);
        world.particles.clear();
        Fires_Update(&own);
        // The clock has not moved since the start, so the first update emits at once and the
        // difference is exactly the interval it chose.
        EXPECT_EQ(own.fires[0].nextParticleTime - now, c.interval);
        EXPECT_EQ(world.Flames(), 1);
        // An update restores 0.002, capped at 1 for a fire at full strength. The tolerance allows
        // for rounding built up over many subtractions.
        EXPECT_NEAR(own.fires[0].strength, std::min(strength + 0.002f, 1.0f), 1e-5f);
    }
    // A weak fire keeps the slow rhythm until it has grown past 0.3.
    CFireManager weak;
    Fires_StartAtPosition(&weak, false, 0.0f, 0.0f, 0.0f, 0.8f);
    for (int i = 0; i < 70; ++i)
        Fires_DouseAtPoint(&weak, 0.0f, 0.0f, 0.0f, 1.0f);  // 0.16
    std::vector<uint32_t> intervals;
    // 120 frames of 20 ms make 2400 ms, well within the 10000 ms a free fire lasts. Strength
    // passes 0.3 after about 70 of them.
    for (int frame = 0; frame < 120; ++frame) {
        At(now + 20);
        const uint32_t before = weak.fires[0].nextParticleTime;
        Fires_Update(&weak);
        // The next particle time changes only when the fire emits, so each interval is recorded
        // once and not on every frame.
        if (weak.fires[0].nextParticleTime != before)
            intervals.push_back(weak.fires[0].nextParticleTime - now);
    }
    ASSERT_GE(intervals.size(), 3u);
    EXPECT_EQ(intervals.front(), 400u);
    EXPECT_EQ(intervals.back(), 200u);  // 120 updates later: 0.16 + 0.24 = 0.40
}

TEST_F(FireTest, StartingFiresRegistersEventsAndSendsPedsRunning)
{
    FireTestEntity cause;
    FireTestEntity vehicle;
    vehicle.kind = kFireEntityVehicle;
    ASSERT_NE(Fires_SetEntityOnFire(&fires, E(vehicle), E(cause), false, 0.8f), nullptr);
    EXPECT_TRUE(HasEvent(16, EVENT_ENTITY_VEHICLE));
    EXPECT_TRUE(HasEvent(7, EVENT_ENTITY_NONE));
    EXPECT_TRUE(world.Called("vehicle catches fire"));

    struct Case {
        const char* name;
        bool withCause, local;
        int32_t state;
        std::vector<std::string> calls;
    };
    // The calls every fleeing ped gets, in order. The helper below puts the case's own calls
    // before and after them, because the lists are compared as a whole.
    const std::vector<std::string> common = {"flee end", "clear bit 4", "move state 5", "move anim"};
    auto with = [&](std::vector<std::string> head, std::vector<std::string> tail = {}) {
        head.insert(head.end(), common.begin(), common.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const Case cases[] = {
        {"a ped flees from the cause", true, false, 0, with({"flee 10000"})},
        {"without a cause it seeks away", false, false, 0, with({"seek 10000", "clear flee target"})},
        {"a ped on a path leaves it", true, false, 11, with({"flee 10000"}, {"clear follow path"})},
        {"the local player only burns", true, true, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the events of the vehicle fire and of earlier cases. Without this, their events
        // could satisfy the checks below, and the case without a cause would find an old event of
        // type 14.
        CEventList::Initialise();
        world.calls.clear();
        FireTestEntity ped;
        ped.kind = kFireEntityPed;
        ped.state = c.state;
        world.localPlayer = c.local ? &ped : nullptr;
        ASSERT_NE(Fires_SetEntityOnFire(&fires, E(ped), c.withCause ? E(cause) : nullptr, false, 0.8f), nullptr);
        EXPECT_EQ(world.calls, c.calls);
        // A fleeing ped is put in state 31, while the local player keeps the state he had, since
        // the player stays in control of him.
        EXPECT_EQ(ped.state, c.local ? c.state : 31);
        EXPECT_EQ(HasEvent(14, EVENT_ENTITY_PED), c.withCause);
        EXPECT_TRUE(HasEvent(7, EVENT_ENTITY_NONE));
        // Done before the ped goes out of scope, so that no slot keeps a pointer to it.
        Fires_ExtinguishSlot(ped.fire);
    }
    world.localPlayer = nullptr;
}

TEST_F(FireTest, BurningHurtsItsEntityAndAMismatchPutsItOut)
{
    FireTestEntity ped;
    ped.kind = kFireEntityPed;
    ped.position = CVector(5.0f, 5.0f, 10.0f);
    CFire* fire = Fires_SetEntityOnFire(&fires, E(ped), nullptr, false, 0.8f);
    ASSERT_NE(fire, nullptr);
    // Moved after the fire started, so the position check can tell following the ped from staying
    // at the starting point.
    ped.position = CVector(6.0f, 5.0f, 10.0f);
    world.calls.clear();
    At(now + 20);
    Fires_Update(&fires);
    EXPECT_TRUE(world.Called("ped damage 37"));
    EXPECT_EQ(fire->position, CVector(6.0f, 5.0f, 9.0f));  // follows, a unit lower while not in state 4
    EXPECT_TRUE(ped.flags & (1u << 20));
    EXPECT_EQ(world.lights, 1);
    EXPECT_EQ(world.shadows, 0);  // only free fires leave a shadow

    // In a vehicle: no damage, the vehicle's health goes to 75.
    FireTestEntity car;
    car.kind = kFireEntityVehicle;
    car.status = 0;
    ped.vehicle = &car;
    world.calls.clear();
    Fires_Update(&fires);
    EXPECT_FALSE(world.Called("ped damage 37"));
    EXPECT_EQ(car.health, 75.0f);

    // The ped's fire is another one now: this one goes out.
    CFire other;
    // A burning entity and its fire must point at each other. The update finds that the ped names
    // a different fire and frees this slot, even though its time is not up.
    ped.fire = &other;
    Fires_Update(&fires);
    EXPECT_FALSE(fire->active);
    EXPECT_EQ(fires.count, 0);

    FireTestEntity burning;
    burning.kind = kFireEntityVehicle;
    CFire* vehicleFire = Fires_SetEntityOnFire(&fires, E(burning), nullptr, false, 0.8f);
    ASSERT_NE(vehicleFire, nullptr);
    world.calls.clear();
    Fires_Update(&fires);
    // The text includes the amount, so this checks both the damage type and the 1.2 dealt by one
    // update.
    EXPECT_TRUE(world.Called("vehicle damage 37 1.200000"));
}

// The vehicle burns at the origin through all three cases and the clock stands still, so only the
// player's place and flags differ. The reach ends somewhere above 1.4 and no further than 1.5.
TEST_F(FireTest, WalkingIntoAFireSetsTheLocalPlayerAlight)
{
    FireTestEntity cause;
    FireTestEntity vehicle;
    vehicle.kind = kFireEntityVehicle;
    vehicle.position = CVector(0.0f, 0.0f, 0.0f);
    ASSERT_NE(Fires_SetEntityOnFire(&fires, E(vehicle), E(cause), false, 0.8f), nullptr);
    FireTestEntity player;
    player.kind = kFireEntityPed;
    player.player = true;
    world.localPlayer = &player;
    struct Case {
        const char* name;
        CVector at;
        uint32_t flags;
        bool alight;
    };
    const Case cases[] = {
        {"1.4 units away", CVector(1.4f, 0.0f, 0.0f), 0, true},
        {"1.5 units away", CVector(1.5f, 0.0f, 0.0f), 0, false},
        {"close but exempt", CVector(0.5f, 0.0f, 0.0f), 1u << 26, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player.position = c.at;
        player.flags = c.flags;
        world.calls.clear();
        Fires_Update(&fires);
        EXPECT_EQ(player.fire != nullptr, c.alight);
        EXPECT_EQ(world.Called("near fire"), c.alight);
        if (player.fire) {
            // The new fire takes its cause from the fire he walked into, so the blame stays with
            // whoever lit the vehicle.
            EXPECT_EQ(player.fire->cause, E(cause));
            EXPECT_TRUE(player.fire->flag);
            EXPECT_EQ(player.fire->extinguishTime - now, 3333u);
            // Leaves the player without a fire for the next case, which expects a null pointer
            // unless he is set alight again.
            Fires_ExtinguishSlot(player.fire);
        }
    }
    world.localPlayer = nullptr;
}

TEST_F(FireTest, PuttingAPedsFireOutCalmsHimUnlessHeIsDyingOrBusy)
{
    struct Case {
        const char* name;
        bool player, active;
        int32_t state;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"a ped wanders off with a reaction", false, true, 31, {"clear secondary state", "wander 0", "reaction 19"}},
        {"a player returns to normal", true, true, 0, {"restore after fire"}},
        {"a dying ped", false, false, 31, {}},
        {"a ped in state 41", false, true, 41, {}},
        {"a ped in state 50", false, true, 50, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FireTestEntity ped;
        ped.kind = kFireEntityPed;
        ped.player = c.player;
        CFire* fire = Fires_SetEntityOnFire(&fires, E(ped), nullptr, false, 0.8f);
        ASSERT_NE(fire, nullptr);
        // State and activity are set after the fire starts, because setting a ped alight changes
        // his state to 31 and would overwrite the case's value.
        ped.state = c.state;
        ped.activeState = c.active;
        world.calls.clear();
        Fires_ExtinguishSlot(fire);
        // An empty list means that no calming call was made. The link to the fire and the count
        // are still cleared in those cases, as the next two checks show.
        EXPECT_EQ(world.calls, c.calls);
        EXPECT_EQ(ped.fire, nullptr);
        EXPECT_EQ(fires.count, 0);
    }
}

TEST_F(FireTest, AreaExtinguishAndTheNearestFire)
{
    float distance = 0.0f;
    EXPECT_EQ(Fires_FindNearest(&fires, &distance, 0.0f, 0.0f), nullptr);
    // With no fire burning, the distance is still written, as a large value.
    EXPECT_EQ(distance, 999999.0f);

    Fires_StartAtPosition(&fires, false, 3.0f, 4.0f, 100.0f, 0.8f);  // slot 0, 5 away in 2D
    Fires_StartAtPosition(&fires, false, -3.0f, -4.0f, 0.0f, 0.8f);  // slot 1, as near
    Fires_StartAtPosition(&fires, false, 20.0f, 0.0f, 0.0f, 0.8f);   // slot 2
    // Distance ignores height here: 3 and 4 give 5 for slot 0 although it is 100 units up. Slot 1
    // is equally far and does not replace it.
    EXPECT_EQ(Fires_FindNearest(&fires, &distance, 0.0f, 0.0f), &fires.fires[0]);  // tie: the lower slot
    EXPECT_EQ(distance, 5.0f);

    // 3D distance: slot 0 is 100 units up.
    Fires_ExtinguishInRadius(&fires, 0.0f, 0.0f, 0.0f, 10.0f);
    EXPECT_TRUE(fires.fires[0].active);
    EXPECT_FALSE(fires.fires[1].active);
    EXPECT_TRUE(fires.fires[2].active);
    EXPECT_EQ(fires.count, 2);
    EXPECT_EQ(Fires_FindNearest(&fires, &distance, 0.0f, 0.0f), &fires.fires[0]);
    // From x = 15, slot 2 is 5 away and slot 0 about 12.6, so the higher slot wins when it is
    // nearer.
    EXPECT_EQ(Fires_FindNearest(&fires, &distance, 15.0f, 0.0f), &fires.fires[2]);
    EXPECT_EQ(distance, 5.0f);
}

}  // namespace
