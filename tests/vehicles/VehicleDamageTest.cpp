/*
 * Checks the vehicle damage record, the door hinge and the weapon-damage side of CVehicle, mostly
 * by running tables of inputs and expected results. The record and hinge tests use plain
 * CVehicleDamage and CDoor values, and the hinge steps take their push from a vehicle's change of
 * speed. The weapon tests hit a RecordingVehicle, whose overrides count events in gKindLog instead
 * of wrecking anything, while the ped services installed in SetUp write to the log behind
 * gDamageLog. Both logs are renewed before a test body runs, so what it reads comes from its own
 * hits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/vehicles/Vehicle.h"
#include "src/vehicles/VehicleDamage.h"
#include "src/vehicles/VehicleOccupants.h"
#include "tests/peds/PedTestSupport.h"

namespace {

// The damage-status record -------------------------------------------------------------

TEST(VehicleDamageStatus, LightAndPanelFieldsKeepTheirNeighbours)
{
    // Lights take two bits each and panels four, packed from the low end of a 32-bit word. Light 3
    // with value 2 is 2 << 6 = 0x80, and panel 6 with value 3 is 3 << 24 = 0x03000000. The rows
    // that start from all ones show that a write clears its own field first and leaves the rest:
    // light 4 set to 0 turns 0xFFFFFFFF into 0xFFFFFCFF.
    const struct
    {
        bool light;  // else a panel
        int32_t index;
        uint32_t value;
        uint32_t before;
        uint32_t after;
    } cases[] = {
        {true, 0, 1, 0u, 0x1u},
        {true, 3, 2, 0u, 0x80u},
        {true, 15, 3, 0u, 0xC0000000u},
        {true, 4, 0, 0xFFFFFFFFu, 0xFFFFFCFFu},
        {true, 16, 1, 0u, 0u},   // no such light
        {true, -1, 1, 0u, 0u},
        {false, 0, 3, 0u, 0x3u},
        {false, 6, 3, 0u, 0x03000000u},
        {false, 4, 1, 0xFFFFFFFFu, 0xFFF1FFFFu},
        {false, 8, 1, 0u, 0u},   // no such panel
    };
    for (const auto& c : cases) {
        CVehicleDamage damage;
        // A reference into the record, so presetting the word and reading it after the call both
        // touch the field under test.
        uint32_t& word = c.light ? damage.m_lightStatus : damage.m_panelStatus;
        word = c.before;
        if (c.light)
            damage.SetLightStatus(c.index, c.value);
        else
            damage.SetPanelStatus(c.index, c.value);
        EXPECT_EQ(word, c.after) << (c.light ? "light " : "panel ") << c.index;
        const uint32_t read = c.light ? damage.GetLightStatus(c.index) : damage.GetPanelStatus(c.index);
        // Sixteen lights and eight panels fill their words exactly. An index outside that range
        // must leave the word alone when written and give 0 when read, so no neighbouring field is
        // reached by a shift too far.
        const bool inRange = c.index >= 0 && c.index < (c.light ? 16 : 8);
        EXPECT_EQ(read, inRange ? c.value : 0u) << (c.light ? "light " : "panel ") << c.index;
    }
}

// Walks one record through its life in order: fresh, part by part, wrecked, reset. The later
// checks depend on what the earlier steps left behind, so the blocks can't be reordered freely.
TEST(VehicleDamageStatus, EngineWheelsDoorsAndPanelSteps)
{
    CVehicleDamage damage;
    EXPECT_FLOAT_EQ(damage.m_scale, 0.5f);
    EXPECT_EQ(damage.m_flag, 1);
    // The engine status is capped at 250: 300 is stored as 250, while 224 passes unchanged. The
    // list ends with 0, which matters further down, where the wreck has to bring the engine back
    // to 250 by itself.
    for (const auto& [set, stored] : {std::pair{300u, 250}, {250u, 250}, {224u, 224}, {0u, 0}}) {
        damage.SetEngineStatus(set);
        EXPECT_EQ(damage.GetEngineStatus(), stored) << set;
    }
    damage.SetWheelStatus(3, 2);
    // Wheel 4 and door 6 lie one past the last valid index. The writes have to be dropped, which
    // the read of wheel 4 confirms by giving 0, as does a read of door -1.
    damage.SetWheelStatus(4, 1);
    damage.SetDoorStatus(5, 3);
    damage.SetDoorStatus(6, 1);
    EXPECT_EQ(damage.GetWheelStatus(3), 2);
    EXPECT_EQ(damage.GetWheelStatus(4), 0);
    EXPECT_EQ(damage.GetDoorStatus(5), 3);
    EXPECT_EQ(damage.GetDoorStatus(-1), 0);

    // A panel goes 0, 1, 2, 3 and no further.
    for (uint32_t step = 1; step <= 3; ++step) {
        EXPECT_TRUE(damage.ProgressPanelDamage(2));
        EXPECT_EQ(damage.GetPanelStatus(2), step);
    }
    // The return value tells whether the panel moved a step, so a panel already at 3 gives false
    // and stays there. Panel 2 sits in bits 8 to 11, hence 3 << 8 = 0x300 with the other panels
    // still 0.
    EXPECT_FALSE(damage.ProgressPanelDamage(2));
    EXPECT_EQ(damage.m_panelStatus, 0x300u);

    // Wrecking overrides whatever was stored: wheel 0 goes from 0 to 2, the doors to 3, panels 5
    // and 6 from 0 to 3, and the engine from 0 to 250. Panel 2 was already at 3 from the steps
    // above.
    damage.SetWreckedStatus();
    EXPECT_EQ(damage.GetWheelStatus(0), 2);
    for (int32_t door = 0; door < kVehicleDamageDoors; ++door)
        EXPECT_EQ(damage.GetDoorStatus(door), 3) << door;
    EXPECT_EQ(damage.GetPanelStatus(5), 3u);
    EXPECT_EQ(damage.GetPanelStatus(6), 3u);
    EXPECT_EQ(damage.GetPanelStatus(2), 3u);
    EXPECT_EQ(damage.GetEngineStatus(), 250);

    // A value that neither construction nor wrecking would give, so that finding 7 after the reset
    // proves the reset leaves this field alone. The scale differs too: a new record has 0.5, a
    // reset one 0.
    damage.m_flag = 7;
    damage.ResetDamageStatus();
    EXPECT_FLOAT_EQ(damage.m_scale, 0.0f);
    EXPECT_EQ(damage.GetEngineStatus(), 0);
    EXPECT_EQ(damage.GetWheelStatus(0), 0);
    EXPECT_EQ(damage.GetDoorStatus(5), 0);
    EXPECT_EQ(damage.m_panelStatus, 0u);
    EXPECT_EQ(damage.m_flag, 7);
}

TEST(VehicleDamageStatus, ComponentHitsStepTheirPartAbove150)
{
    using Setup = void (*)(CVehicleDamage&);
    // A hit counts when the intensity times the factor of the component's group is above 150.
    // Components 11 and 14 use 2.8: 53 gives 148.4 and fails, 54 gives 151.2 and passes. Component
    // 15 has a further 0.6, so 85 gives 142.8 and 100 gives 168. Component 1 uses 1.25, where 120
    // lands exactly on 150 and fails, while 121 gives 151.25.
    const struct
    {
        int32_t component;
        float intensity;
        // Puts the damaged record into a starting state; null leaves it as constructed. A row with
        // a starting state has to repeat the surviving part in its expected setup, because that
        // one is applied to a separate fresh record.
        Setup before;
        // True means the hit was strong enough, not that something changed. A wheel already at 2,
        // a door at 3 or a panel at 3 stays as it is and the call still returns true. Components
        // -1 and 18 return false at any strength tried here.
        bool result;
        Setup expected;  // the record after, from a fresh one
    } cases[] = {
        {15, 100.0f, nullptr, true, [](CVehicleDamage& d) { d.SetPanelStatus(4, 1), d.SetLightStatus(4, 1); }},
        {15, 85.0f, nullptr, false, nullptr},  // 142.8 after the further 0.6
        {14, 54.0f, nullptr, true, [](CVehicleDamage& d) { d.SetPanelStatus(3, 1), d.SetLightStatus(3, 1); }},
        {11, 53.0f, nullptr, false, nullptr},  // 148.4
        {1, 121.0f, nullptr, true, [](CVehicleDamage& d) { d.SetWheelStatus(0, 1); }},
        {1, 120.0f, nullptr, false, nullptr},  // exactly 150 is not above
        {4, 200.0f, [](CVehicleDamage& d) { d.SetWheelStatus(3, 2); }, true,
         [](CVehicleDamage& d) { d.SetWheelStatus(3, 2); }},
        {5, 108.0f, nullptr, true, [](CVehicleDamage& d) { d.SetDoorStatus(0, 1); }},
        {6, 61.0f, nullptr, true, [](CVehicleDamage& d) { d.SetDoorStatus(1, 1); }},
        {7, 47.0f, nullptr, true, [](CVehicleDamage& d) { d.SetDoorStatus(2, 1); }},
        {10, 47.0f, [](CVehicleDamage& d) { d.SetDoorStatus(5, 2); }, true,
         [](CVehicleDamage& d) { d.SetDoorStatus(5, 3); }},
        {10, 90.0f, [](CVehicleDamage& d) { d.SetDoorStatus(5, 3); }, true,
         [](CVehicleDamage& d) { d.SetDoorStatus(5, 3); }},
        {16, 61.0f, nullptr, true, [](CVehicleDamage& d) { d.SetPanelStatus(5, 1); }},
        {17, 61.0f, [](CVehicleDamage& d) { d.SetPanelStatus(6, 3); }, true,
         [](CVehicleDamage& d) { d.SetPanelStatus(6, 3); }},
        {0, 1000.0f, nullptr, true, nullptr},  // the body has no part to step
        {0, 100.0f, nullptr, false, nullptr},
        {18, 1000.0f, nullptr, false, nullptr},
        {-1, 1000.0f, nullptr, false, nullptr},
    };
    for (const auto& c : cases) {
        CVehicleDamage damage;
        CVehicleDamage expected;
        if (c.before)
            c.before(damage);
        if (c.expected)
            c.expected(expected);
        // One call may step two fields: components 14 and 15 raise a panel and the light of the
        // same number together. That is why the whole record is compared with the expected one,
        // and not just the part that was named.
        EXPECT_EQ(damage.ApplyDamage(c.component, c.intensity), c.result) << "component " << c.component;
        EXPECT_EQ(damage.m_lightStatus, expected.m_lightStatus) << "component " << c.component;
        EXPECT_EQ(damage.m_panelStatus, expected.m_panelStatus) << "component " << c.component;
        for (int32_t i = 0; i < kVehicleDamageWheels; ++i)
            EXPECT_EQ(damage.m_wheelStatus[i], expected.m_wheelStatus[i]) << "component " << c.component;
        for (int32_t i = 0; i < kVehicleDamageDoors; ++i)
            EXPECT_EQ(damage.m_doorStatus[i], expected.m_doorStatus[i]) << "component " << c.component;
    }
}

// Door hinges --------------------------------------------------------------------------

TEST(VehicleDoorHinge, OpeningAnglesComeFromTheLimitOfLargerSize)
{
    // The limit with the larger absolute value is the full angle and the other one is shut,
    // whichever field holds it. With open 0 and closed -1.2566371 the door therefore swings to the
    // negative side, and its full angle comes from the closed field.
    const struct
    {
        float open, closed, full, shut;
    } limits[] = {
        {0.0f, -1.2566371f, -1.2566371f, 0.0f},
        {1.0f, 0.0f, 1.0f, 0.0f},
        {1.0f, -1.0f, 1.0f, -1.0f},  // a tie: the open limit is the full angle, the closed one shut
    };
    for (const auto& l : limits) {
        CDoor door;
        door.m_openAngle = l.open;
        door.m_closedAngle = l.closed;
        EXPECT_FLOAT_EQ(door.GetFullAngle(), l.full) << l.open << " " << l.closed;
        EXPECT_FLOAT_EQ(door.GetShutAngle(), l.shut) << l.open << " " << l.closed;
    }

    CDoor door;
    door.m_closedAngle = -1.2566371f;
    EXPECT_TRUE(door.IsClosed());
    EXPECT_FLOAT_EQ(door.GetOpenRatio(), 0.0f);
    // Gives the hinge some speed so that the later check for 0 means something: opening to a ratio
    // places the door and must stop its swing, or the next step would carry it on from there.
    door.m_angularSpeed = 0.1f;
    // The ratio scales the full angle, so 0.5 of -1.2566371 is -0.62831855, and reading the ratio
    // back gives 0.5 again.
    door.Open(0.5f);
    EXPECT_FLOAT_EQ(door.m_angle, -0.62831855f);
    EXPECT_FLOAT_EQ(door.GetOpenRatio(), 0.5f);
    EXPECT_FALSE(door.IsFullyOpen());
    EXPECT_FALSE(door.IsClosed());
    // About 0.5 short of the full angle, which already counts as fully open, whereas the -0.628
    // above, some 0.63 short, did not. Closed has no such wide margin: half open is not closed.
    door.m_angle = -0.7566372f;
    EXPECT_TRUE(door.IsFullyOpen());
    // The angle held before the call is kept as the previous angle, here the -0.7566372 set by
    // hand.
    door.Open(0.0f);
    EXPECT_FLOAT_EQ(door.m_prevAngle, -0.7566372f);
    EXPECT_FLOAT_EQ(door.m_angularSpeed, 0.0f);
    EXPECT_TRUE(door.IsClosed());
    // A ratio above 1 stops at the full angle instead of going past it, and the door then reports
    // state 1, the one for resting at the open limit.
    door.Open(1.5f);
    EXPECT_FLOAT_EQ(door.m_angle, -1.2566371f);
    EXPECT_EQ(door.m_state, 1);

    CDoor stuck;  // both limits 0: no ratio
    EXPECT_FLOAT_EQ(stuck.GetOpenRatio(), 0.0f);
}

// Gives the hinge tests one vehicle, whose m_moveSpeed they set directly. The pools have to be
// initialised before the vehicle is made, as it takes its storage from them.
class VehicleDoorSwing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CPools::Initialise();
        vehicle = new CVehicle(1);
        ASSERT_NE(vehicle, nullptr);
        vehicle->m_mass = 1000.0f;
        vehicle->m_turnMass = 2000.0f;
    }
    void TearDown() override { delete vehicle; }
    CVehicle* vehicle = nullptr;
};

TEST_F(VehicleDoorSwing, TheBodysChangeOfMotionPushesTheHinge)
{
    // The push is a signed sum of two components of the speed change, chosen by axis and
    // direction, then multiplied by the decay of 0.945. About axis 2, direction 0 gives y - x, so
    // 0.1 - 0.05 = 0.05, and direction 1 gives -(x + y) = -0.15. About axis 0 the pair is y and z:
    // -(0.1 + 0.05) for direction 0 and the opposite sign for direction 1.
    const struct
    {
        int8_t axis;
        uint8_t direction;
        CVector change;  // of the vehicle's speed since the last step (identity matrix)
        float angularSpeed;
    } cases[] = {
        {2, 0, {0.0f, 0.1f, 0.0f}, 0.1f * 0.945f},
        {2, 0, {0.05f, 0.1f, 0.0f}, 0.05f * 0.945f},
        {2, 1, {0.05f, 0.1f, 0.0f}, -0.15f * 0.945f},
        {0, 0, {0.0f, 0.1f, 0.05f}, -0.15f * 0.945f},
        {0, 1, {0.0f, 0.1f, 0.05f}, 0.15f * 0.945f},
        {2, 0, {0.0f, 0.5f, 0.0f}, 0.2f * 0.945f},   // clamped to 0.2
        {2, 0, {0.0f, 0.002f, 0.0f}, 0.0f},          // too small to count
        {1, 0, {0.0f, 0.1f, 0.0f}, 0.0f},            // an axis that never swings
    };
    for (const auto& c : cases) {
        // A new door for every row, because a hinge remembers the vehicle's last speed. Starting
        // from none, the speed given to the vehicle is at the same time its change.
        CDoor door;
        door.m_openAngle = 1.2f;
        door.m_closedAngle = -1.2f;
        door.m_axis = c.axis;
        door.m_direction = c.direction;
        vehicle->m_moveSpeed = c.change;
        door.Process(*vehicle);
        EXPECT_NEAR(door.m_angularSpeed, c.angularSpeed, 1e-6f) << int(c.axis) << " " << int(c.direction);
        // The angle starts at 0 and moves by the speed already pushed and decayed, so after one
        // step the two are equal. The limits at 1.2 either way are far off, which is why the state
        // stays 0.
        EXPECT_NEAR(door.m_angle, c.angularSpeed, 1e-6f);
        EXPECT_EQ(door.m_state, 0);
        // The vehicle's speed is stored for the next step. Without that, a vehicle moving steadily
        // would push its doors again on every step.
        EXPECT_FLOAT_EQ(door.m_lastSpeed.y, c.change.y);
    }
}

TEST_F(VehicleDoorSwing, AHingeBouncesOffItsLimitsAndDecays)
{
    CDoor door;
    door.m_openAngle = 1.0f;
    door.m_closedAngle = 0.0f;
    door.m_axis = 2;
    door.m_angle = 0.9f;
    // Dividing by the decay makes the speed 0.25 at the moment it is applied. The door would reach
    // 0.9 + 0.25 = 1.15, so it is put back on the limit at 1.0 and leaves it with 0.8 of its speed
    // reversed, -0.2.
    door.m_angularSpeed = 0.25f / 0.945f;  // 0.25 after this step's decay
    door.Process(*vehicle);
    EXPECT_FLOAT_EQ(door.m_angle, 1.0f);
    EXPECT_NEAR(door.m_angularSpeed, -0.2f, 1e-6f);
    EXPECT_EQ(door.m_state, 1);

    door.m_angle = 0.05f;
    // The same at the other end: 0.05 - 0.0945 falls below 0, the angle stops at 0, and the speed
    // turns to 0.0945 * 0.8 = 0.0756. State 2 marks the closed limit, as state 1 marked the open
    // one.
    door.m_angularSpeed = -0.1f;
    door.Process(*vehicle);
    EXPECT_FLOAT_EQ(door.m_angle, 0.0f);
    EXPECT_NEAR(door.m_angularSpeed, 0.1f * 0.945f * 0.8f, 1e-6f);
    EXPECT_EQ(door.m_state, 2);

    // A push below 0.002 still lets the swing decay.
    door.m_angle = 0.5f;
    door.m_angularSpeed = 0.1f;
    // Built on the remembered speed, so that the change seen by the hinge is the small 0.0015
    // alone. The result 0.1 * 0.945 = 0.0945 holds no trace of the push.
    vehicle->m_moveSpeed = door.m_lastSpeed + CVector(0.0f, 0.0015f, 0.0f);
    door.Process(*vehicle);
    EXPECT_NEAR(door.m_angularSpeed, 0.0945f, 1e-6f);
    // The speed clamps at 0.3.
    door.m_angularSpeed = 0.3f;
    // The largest push on top of a speed of 0.3 would give 0.5 * 0.945 = 0.4725. Reading exactly
    // 0.3 shows that the clamp comes after the decay, since the other order would leave 0.2835.
    vehicle->m_moveSpeed = door.m_lastSpeed + CVector(0.0f, 0.2f, 0.0f);
    door.m_angle = 0.0f;
    door.Process(*vehicle);
    EXPECT_FLOAT_EQ(door.m_angularSpeed, 0.3f);
}

// Weapon damage, repair and bombs --------------------------------------------------------

// What the kinds would do, recorded outside the vehicle: a pool slot has no room to spare.
struct KindLog
{
    int32_t blowUps = 0;
    CEntity* blownBy = nullptr;
    // One number per burst: the tyre component, plus 100 if the physical effect was asked for, so
    // a single comparison checks both arguments.
    std::vector<int32_t> bursts;
    int32_t burnings = 0;
    CEntity* burnedBy = nullptr;
    int32_t burningsStopped = 0;
};
KindLog gKindLog;

// Replaces what a kind of vehicle does when it explodes, burns or loses a tyre with counting. It
// must stay without data members, because it is created in a slot sized for a plain vehicle. As
// BlowUp changes nothing here, a test can restore the health and blow the same vehicle up again.
class RecordingVehicle : public CVehicle
{
public:
    RecordingVehicle() : CVehicle(1) {}
    void BlowUp(CEntity* culprit, bool) override
    {
        ++gKindLog.blowUps;
        gKindLog.blownBy = culprit;
    }
    void BurstTyre(uint8_t component, bool physicalEffect) override
    {
        gKindLog.bursts.push_back(component + (physicalEffect ? 100 : 0));
    }
    void StartBurning(CEntity* culprit) override
    {
        ++gKindLog.burnings;
        gKindLog.burnedBy = culprit;
    }
    void StopBurning() override { ++gKindLog.burningsStopped; }
};

struct PedServiceLog
{
    std::vector<std::pair<CPed*, int32_t>> said;
    std::vector<CPed*> dead;
    std::vector<CPed*> removed;
    int32_t statRaises = 0;
    // The answer that the playerShotsSpareParts service gives, so a test switches the setting by
    // changing the log.
    bool spareParts = true;
};
// The service lambdas capture nothing and reach the running test's log through this pointer. It is
// set in SetUp before the services are installed and is null between tests.
PedServiceLog* gDamageLog = nullptr;

// A ped that tells when it is marked for removal.
class MarkedPed : public CCivilianPed
{
public:
    MarkedPed() : CCivilianPed(PEDTYPE_CIVMALE, 7) {}
    void MarkForRemoval() override { gDamageLog->removed.push_back(this); }
};

// Owns a recording vehicle and the peds made through Ped, and installs services that write to the
// log. Ped death is simulated by setting the state, which lets a test tell service deaths from
// those the vehicle handles itself.
class VehicleWeaponDamage : public PedWorld
{
protected:
    void SetUp() override
    {
        log = PedServiceLog{};
        gDamageLog = &log;
        gKindLog = KindLog{};
        CVehiclePedServices services;
        services.say = [](CPed* ped, int32_t comment) { gDamageLog->said.emplace_back(ped, comment); };
        services.setDead = [](CPed* ped) {
            gDamageLog->dead.push_back(ped);
            ped->m_state = PED_STATE_DEAD;
        };
        services.raiseVehicleDamageStats = [](int32_t, float) { ++gDamageLog->statRaises; };
        services.playerShotsSpareParts = [] { return gDamageLog->spareParts; };
        VehiclePedServices_Set(&services);
        // Several tests choose a generator state of their own. Saving it here and putting it back
        // in TearDown keeps that choice from reaching other tests.
        randomState = GetRandomNumberState();
        vehicle = new RecordingVehicle;
        ASSERT_NE(vehicle, nullptr);
        vehicle->m_mass = 1000.0f;
        vehicle->m_turnMass = 2000.0f;
        // A neutral status for most tests, because a vehicle with the player status takes only
        // half of the damage.
        vehicle->SetStatus(VEHICLE_STATUS_AI);
    }
    void TearDown() override
    {
        // The vehicle goes before the peds that may still be seated in it or noted as its damager.
        // The player slot is emptied as well, since it would otherwise point to a deleted ped.
        delete vehicle;
        for (CPed* ped : peds)
            delete ped;
        CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped = nullptr;
        VehiclePedServices_Set(nullptr);
        gDamageLog = nullptr;
        gKindLog = KindLog{};
        SetRandomNumberState(randomState);
        CTimer::SetTimeStep(1.0f);
    }
    CCivilianPed* Ped(int32_t type = PEDTYPE_CIVMALE)
    {
        CCivilianPed* ped = NewPed(type);
        peds.push_back(ped);
        return ped;
    }
    // Makes this ped the one that counts as the local player. What matters to these tests is the
    // identity of the pointer, which is compared with the shooter or used as the bomb's culprit.
    void MakeLocalPlayer(CPed* ped)
    {
        CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped = reinterpret_cast<CPlayerPed*>(ped);
    }

    PedServiceLog log;
    RecordingVehicle* vehicle = nullptr;
    std::vector<CPed*> peds;
    uint64_t randomState = 0;
};

TEST_F(VehicleWeaponDamage, ProofsStatusAndThresholdsDecideWhatHurts)
{
    enum Proof { kNone, kNoDamage, kBullet, kMelee, kExplosion, kFire, kRamming };
    // The amount is taken in full or not at all, except that a player's vehicle takes half: 100
    // costs it 50. The rows come in pairs around a rule, such as weapon 9, stopped by melee proof,
    // next to weapon 10, which is not.
    const struct
    {
        Proof proof;
        uint8_t status;
        float health;
        int32_t weapon;
        float amount;
        float after;
    } cases[] = {
        {kNone, VEHICLE_STATUS_AI, 1000.0f, 22, 100.0f, 900.0f},
        {kNoDamage, VEHICLE_STATUS_AI, 1000.0f, 22, 100.0f, 1000.0f},
        {kNoDamage, VEHICLE_STATUS_AI, 1000.0f, 37, 100.0f, 1000.0f},
        {kNone, VEHICLE_STATUS_PLAYER, 1000.0f, 22, 100.0f, 950.0f},  // the player's takes half
        {kNone, VEHICLE_STATUS_PLAYER, 240.0f, 22, 100.0f, 240.0f},   // burning: no more bullets
        {kNone, VEHICLE_STATUS_PLAYER, 240.0f, 16, 100.0f, 240.0f},   // nor blasts
        {kNone, VEHICLE_STATUS_PLAYER, 240.0f, 37, 20.0f, 230.0f},    // but fire
        {kBullet, VEHICLE_STATUS_AI, 1000.0f, 3, 50.0f, 950.0f},      // bullet proof takes melee
        {kBullet, VEHICLE_STATUS_AI, 1000.0f, 52, 50.0f, 1000.0f},
        {kMelee, VEHICLE_STATUS_AI, 1000.0f, 9, 50.0f, 1000.0f},
        {kMelee, VEHICLE_STATUS_AI, 1000.0f, 10, 50.0f, 950.0f},
        {kExplosion, VEHICLE_STATUS_AI, 1000.0f, 51, 50.0f, 1000.0f},
        {kFire, VEHICLE_STATUS_AI, 1000.0f, 37, 50.0f, 1000.0f},
        {kRamming, VEHICLE_STATUS_AI, 1000.0f, 49, 50.0f, 1000.0f},
        {kRamming, VEHICLE_STATUS_AI, 1000.0f, 22, 50.0f, 950.0f},
        {kNone, VEHICLE_STATUS_WRECKED, 0.0f, 22, 50.0f, 0.0f},  // nothing left to take
    };
    CCivilianPed* shooter = Ped();
    vehicle->m_createdBy = 3;  // no ambient reactions here
    for (const auto& c : cases) {
        // All the proof bits are written on every pass, so a proof from one row can't linger into
        // the next on the shared vehicle.
        vehicle->m_flags.bit17 = c.proof == kExplosion;
        vehicle->m_flags.bit25 = c.proof == kBullet;
        vehicle->m_flags.bit26 = c.proof == kFire;
        vehicle->m_flags.bit27 = c.proof == kRamming;
        vehicle->m_flags.bit28 = c.proof == kMelee;
        vehicle->SetFlag(VEHICLE_FLAG_CAN_BE_DAMAGED, c.proof != kNoDamage);
        vehicle->SetStatus(c.status);
        vehicle->m_health = c.health;
        vehicle->ApplyWeaponDamage(shooter, c.weapon, c.amount, 0.0f, 0.0f);
        EXPECT_FLOAT_EQ(vehicle->m_health, c.after) << "weapon " << c.weapon << " proof " << c.proof;
    }
    // No row takes a vehicle with health left down to nothing, and hitting the wreck at 0 must not
    // set it off again.
    EXPECT_EQ(gKindLog.blowUps, 0);
}

TEST_F(VehicleWeaponDamage, BelowTwoFiftyACarBurnsAndAtNothingItBlowsUp)
{
    CCivilianPed* shooter = Ped();
    vehicle->m_createdBy = 3;
    vehicle->m_health = 260.0f;
    // From 260 to 240 the health crosses 250, and that crossing starts the fire with the shooter
    // as its culprit. The second hit goes from 240 to 220, below the line already, so the count
    // stays at 1.
    vehicle->ApplyWeaponDamage(shooter, 22, 20.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(vehicle->m_health, 240.0f);
    EXPECT_EQ(gKindLog.burnings, 1);
    EXPECT_EQ(gKindLog.burnedBy, shooter);
    EXPECT_EQ(vehicle->m_lastDamageWeapon, 22);
    EXPECT_EQ(vehicle->m_lastDamager, shooter);
    vehicle->ApplyWeaponDamage(shooter, 22, 20.0f, 0.0f, 0.0f);
    EXPECT_EQ(gKindLog.burnings, 1);  // only the crossing

    vehicle->m_health = 260.0f;
    // A hit larger than what is left stops at 0 rather than going negative, and the vehicle blows
    // up at once. It passes 250 on the way, but no second burning is counted: the final check
    // still expects 1.
    vehicle->ApplyWeaponDamage(shooter, 22, 300.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(vehicle->m_health, 0.0f);
    EXPECT_EQ(gKindLog.blowUps, 1);
    EXPECT_EQ(gKindLog.blownBy, shooter);

    // A boat below 250 does not burn that way.
    vehicle->m_vehicleType = VEHICLE_TYPE_BOAT;
    vehicle->m_health = 260.0f;
    vehicle->ApplyWeaponDamage(shooter, 22, 20.0f, 0.0f, 0.0f);
    EXPECT_EQ(gKindLog.burnings, 1);
}

TEST_F(VehicleWeaponDamage, ADelayedBlastBlowsUpOnceItsTimerRunsDown)
{
    CCivilianPed* bomber = Ped();
    vehicle->m_createdBy = 3;
    vehicle->m_health = 100.0f;
    // Weapon 51 takes the last health like other weapons but leaves the explosion to a timer of 1
    // to 2047 ms. Whoever caused it is kept as the bomb's culprit, so the later blast is still
    // charged to the right ped.
    vehicle->ApplyWeaponDamage(bomber, 51, 500.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(vehicle->m_health, 0.0f);
    EXPECT_EQ(gKindLog.blowUps, 0);
    EXPECT_GE(vehicle->m_bombTimer, 1);
    EXPECT_LE(vehicle->m_bombTimer, 2047);
    EXPECT_EQ(vehicle->m_bombCulprit, bomber);

    // The bomb's clock: a step of 3 is 50 ms.
    CTimer::SetTimeStep(3.0f);
    int32_t frames = 0;
    // The longest delay, 2047 ms at 50 ms a step, needs 40.94 steps, hence at most 41. The limit
    // of 100 keeps a timer that never moves from hanging the test.
    while (vehicle->m_bombTimer > 0 && frames < 100) {
        vehicle->ProcessDelayedExplosion();
        ++frames;
    }
    EXPECT_LE(frames, 41);
    EXPECT_EQ(gKindLog.blowUps, 1);
    EXPECT_EQ(gKindLog.blownBy, bomber);
    // A timer at 0 means that nothing is pending, so one more step must not explode the vehicle a
    // second time.
    vehicle->ProcessDelayedExplosion();
    EXPECT_EQ(gKindLog.blowUps, 1);

    // A draw that would set no delay at all still ends in the blast.
    uint64_t state = 1;
    // Steps copies of candidate states until one produces the awkward draw, leaving the real
    // generator alone. The delay is (draw + 1000) & 2047, so a draw whose low 11 bits are 1048
    // makes 2048, which masks to 0. As 0 also stands for no timer, such a delay has to be stored
    // as something else or the vehicle would stay at no health without exploding.
    for (uint64_t probe = 1;; ++probe) {
        uint64_t next = probe;
        if (((RandomNumber_Step(next) + 1000) & 2047) == 0) {
            state = probe;
            break;
        }
    }
    SetRandomNumberState(state);
    vehicle->m_health = 100.0f;
    vehicle->ApplyWeaponDamage(bomber, 51, 500.0f, 0.0f, 0.0f);
    // Still the one explosion from before: even the shortest delay waits for the next
    // ProcessDelayedExplosion.
    EXPECT_EQ(gKindLog.blowUps, 1);
    vehicle->ProcessDelayedExplosion();
    EXPECT_EQ(gKindLog.blowUps, 2);
}

TEST_F(VehicleWeaponDamage, OnlyTheLocalPlayerMayHurtARestrictedVehicle)
{
    CCivilianPed* stranger = Ped();
    CCivilianPed* player = Ped(PEDTYPE_PLAYER1);
    MakeLocalPlayer(player);
    vehicle->m_createdBy = 3;
    // Restricts damage to the local player. A refused hit has no side effects either, so the
    // stranger's shot leaves both the health and the damage statistics as they were.
    vehicle->m_flags.bit29 = 1;
    vehicle->ApplyWeaponDamage(stranger, 22, 100.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(vehicle->m_health, 1000.0f);
    EXPECT_EQ(log.statRaises, 0);
    vehicle->ApplyWeaponDamage(player, 22, 100.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(vehicle->m_health, 900.0f);
    EXPECT_EQ(log.statRaises, 1);
    vehicle->ApplyWeaponDamage(player, 22, 10.0f, 0.0f, 0.0f);  // 10 is not above 10
    EXPECT_EQ(log.statRaises, 1);
    // The player's own vehicle is not restricted.
    vehicle->SetStatus(VEHICLE_STATUS_PLAYER);
    // The restriction gives way to the player status, and so does the full amount: 1000 - 100 - 10
    // leaves 890, and half of the stranger's 100 brings it to 840.
    vehicle->ApplyWeaponDamage(stranger, 22, 100.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(vehicle->m_health, 840.0f);
}

TEST_F(VehicleWeaponDamage, AmbientOccupantsFleeInTurn)
{
    CCivilianPed* driver = Ped();
    CCivilianPed* front = Ped();
    CCivilianPed* scripted = Ped();
    CCivilianPed* back = Ped();
    CCivilianPed* shooter = Ped();
    // A scripted ped belongs to a mission and is passed over, so it keeps objective 0 although it
    // sits among the fleeing ones.
    scripted->m_origin = PED_ORIGIN_SCRIPTED;
    vehicle->m_maxPassengers = 3;
    vehicle->SetDriver(driver);
    ASSERT_TRUE(vehicle->AddPassengerToSeat(front, 0));
    ASSERT_TRUE(vehicle->AddPassengerToSeat(scripted, 1));
    ASSERT_TRUE(vehicle->AddPassengerToSeat(back, 2));
    for (CPed* ped : {driver, front, scripted, back})
        ped->m_inVehicle = 1;  // seated: only an occupant takes the leave-car objective
    vehicle->m_ai.drivingMode = 0;  // never speeds off
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    vehicle->ApplyWeaponDamage(shooter, 22, 50.0f, 0.0f, 0.0f);

    EXPECT_EQ(vehicle->GetStatus(), VEHICLE_STATUS_ABANDONED);
    for (CPed* ped : {static_cast<CPed*>(driver), static_cast<CPed*>(front), static_cast<CPed*>(back)}) {
        EXPECT_EQ(ped->m_objective, 16);
        EXPECT_EQ(ped->m_objectiveVehicle, vehicle);
        EXPECT_TRUE(ped->m_pedFlags.fleeAfterExit);
    }
    EXPECT_EQ(scripted->m_objective, 0);
    // The passengers leave 200 ms apart. The back one gets 400 and not 600, because the scripted
    // ped in between takes no turn of its own.
    EXPECT_EQ(front->m_stateTimer, now + 200);
    EXPECT_EQ(back->m_stateTimer, now + 400);
    ASSERT_EQ(log.said.size(), 3u);
    for (const auto& [ped, comment] : log.said)
        EXPECT_EQ(comment, 121);

    // Already fleeing: nobody is told again; a mission-3 driver is not slowed.
    log.said.clear();
    // The first hit left the vehicle abandoned. Putting the status back lets the second hit reach
    // the driver's reaction again, and only the occupants' existing objectives hold it back.
    vehicle->SetStatus(VEHICLE_STATUS_AI);
    vehicle->m_ai.mission = 3;
    vehicle->m_ai.cruiseSpeed = 20;
    vehicle->ApplyWeaponDamage(shooter, 22, 50.0f, 0.0f, 0.0f);
    EXPECT_TRUE(log.said.empty());
    EXPECT_EQ(vehicle->m_ai.cruiseSpeed, 20);
    EXPECT_EQ(vehicle->GetStatus(), VEHICLE_STATUS_AI);
    vehicle->RemoveDriver();
}

TEST_F(VehicleWeaponDamage, AnAmbientDriverUnderFireSpeedsOffWithinTheByte)
{
    CCivilianPed* driver = Ped();
    CCivilianPed* shooter = Ped();
    vehicle->SetDriver(driver);
    vehicle->m_ai.drivingMode = 1;

    // The alarm: a fast car's cruise speed stays at the byte's top.
    tHandlingData handling{};
    handling.m_transmission.m_topGearVelocity = 5.0f;
    // The handling data lives in this test body, while the vehicle lasts until TearDown. The
    // pointer is therefore set back to null once the alarm part is done.
    vehicle->m_handling = &handling;
    // A low seed such as 100 makes the driver take alarm, while 30000 further down does not, which
    // keeps the two reactions apart.
    vehicle->m_randomSeed = 100;
    CTimer::SetTimeInMilliseconds(123456);
    vehicle->ApplyWeaponDamage(shooter, 22, 20.0f, 0.0f, 0.0f);
    EXPECT_EQ(vehicle->m_ai.cruiseSpeed, 255);
    EXPECT_EQ(vehicle->m_ai.tempActionEndTime, 123456u);
    // Either mission is accepted here, since this part does not fix the generator's state.
    EXPECT_TRUE(vehicle->m_ai.mission == 2 || vehicle->m_ai.mission == 3);
    vehicle->m_handling = nullptr;

    // Speeding up by half again, from a draw above one half.
    uint64_t state = 1;
    // Looks for a state whose next draw has low 16 bits above 40000, about 0.61 of the range and
    // so clear of the one-half threshold. The stepping is done on a copy.
    for (uint64_t probe = 1;; ++probe) {
        uint64_t next = probe;
        if ((RandomNumber_Step(next) & 0xFFFF) > 40000) {
            state = probe;
            break;
        }
    }
    // Half as much again, cut to fit a byte: 20 becomes 30, 170 reaches 255 exactly, and 200 would
    // be 300, which without the cut would wrap round to 44.
    const struct
    {
        uint8_t cruise, after;
    } speeds[] = {{20, 30}, {170, 255}, {200, 255}};
    for (const auto& c : speeds) {
        // A hit uses up random numbers, so the chosen state has to be restored before each one.
        // The status, mission and speed are put back for the same reason, as the previous hit
        // changed them.
        SetRandomNumberState(state);
        vehicle->SetStatus(VEHICLE_STATUS_AI);
        vehicle->m_randomSeed = 30000;  // no alarm
        vehicle->m_ai.mission = 0;
        vehicle->m_ai.cruiseSpeed = c.cruise;
        driver->m_objective = 0;  // the alarm above may have sent it off
        vehicle->ApplyWeaponDamage(shooter, 22, 20.0f, 0.0f, 0.0f);
        EXPECT_EQ(vehicle->m_ai.mission, 3);
        EXPECT_EQ(vehicle->m_ai.cruiseSpeed, c.after) << int(c.cruise);
    }
    vehicle->RemoveDriver();
}

TEST_F(VehicleWeaponDamage, ShotsMayDamageARandomPartOnTheSideHit)
{
    vehicle->SetPosition(CVector(0.0f, 0.0f, 0.0f));
    // Sides are numbered 0 front left, 1 front right, 2 rear left and 3 rear right on a car. A
    // bike has one wheel at each end, so left and right fall together and just 0 and 2 remain.
    const struct
    {
        float x, y;
        int32_t car, bike;
    } sides[] = {{-1.0f, 2.0f, 0, 0}, {1.0f, 2.0f, 1, 0}, {-1.0f, -2.0f, 2, 2}, {1.0f, -2.0f, 3, 2}};
    for (const auto& s : sides) {
        vehicle->m_vehicleType = VEHICLE_TYPE_CAR;
        EXPECT_EQ(vehicle->GetHitSide(s.x, s.y), s.car) << s.x << " " << s.y;
        vehicle->m_vehicleType = VEHICLE_TYPE_BIKE;
        EXPECT_EQ(vehicle->GetHitSide(s.x, s.y), s.bike) << s.x << " " << s.y;
    }
    vehicle->m_vehicleType = VEHICLE_TYPE_CAR;

    CCivilianPed* gangster = Ped();
    CCivilianPed* player = Ped(PEDTYPE_PLAYER1);
    const struct
    {
        CPed* shooter;
        int32_t weapon;
        bool panelsGuarded;
        bool spareParts;
        bool any;
    } cases[] = {
        {gangster, 24, false, true, true},
        {gangster, 24, true, true, false},  // the vehicle's flag guards its parts
        {gangster, 37, false, true, false},  // fire never does
        {player, 24, false, false, false},  // this gun's chance is 0 for a player
        {player, 22, false, true, false},   // the controls' setting spares them
        {player, 22, false, false, true},
    };
    for (const auto& c : cases) {
        gKindLog.bursts.clear();
        vehicle->SetFlag(VEHICLE_FLAG_NO_BULLET_PANELS, c.panelsGuarded);
        log.spareParts = c.spareParts;
        // Bursting a tyre is a matter of chance, so 200 shots are fired and only whether any of
        // them burst one is compared. The amount of 0 keeps the health at its start, so the
        // vehicle neither burns nor explodes along the way.
        for (int32_t shot = 0; shot < 200; ++shot)
            vehicle->ApplyWeaponDamage(c.shooter, c.weapon, 0.0f, 1.0f, -2.0f);
        EXPECT_EQ(!gKindLog.bursts.empty(), c.any) << "weapon " << c.weapon;
        // The tyre's component is 13 plus the side hit. The point (1, -2) is side 3, which makes
        // 16, and the 100 shows that the physical effect was asked for.
        for (const int32_t burst : gKindLog.bursts)
            EXPECT_EQ(burst, 100 + 13 + 3);  // rear right, on a car
    }
}

TEST_F(VehicleWeaponDamage, RepairAndTheOccupantsOfABlownUpVehicle)
{
    vehicle->m_health = 100.0f;
    // Health below 300 is raised to it and the fire is put out. The vehicle at 700 keeps its
    // value, so the call never takes health away, and a wreck stays at 0.
    vehicle->EnsureDrivable();
    EXPECT_FLOAT_EQ(vehicle->m_health, 300.0f);
    EXPECT_EQ(gKindLog.burningsStopped, 1);
    vehicle->m_health = 700.0f;
    vehicle->EnsureDrivable();
    EXPECT_FLOAT_EQ(vehicle->m_health, 700.0f);
    vehicle->SetStatus(VEHICLE_STATUS_WRECKED);
    vehicle->m_health = 0.0f;
    vehicle->EnsureDrivable();
    EXPECT_FLOAT_EQ(vehicle->m_health, 0.0f);

    // Made by hand because Ped returns a plain civilian, and added to the list so that TearDown
    // deletes it as well.
    MarkedPed* driver = new MarkedPed;
    ASSERT_NE(driver, nullptr);
    peds.push_back(driver);
    CCivilianPed* rider = Ped(PEDTYPE_PLAYER1);
    CCivilianPed* climbing = Ped();
    vehicle->m_maxPassengers = 2;
    vehicle->SetDriver(driver);
    vehicle->AddPassengerToSeat(rider, 0);
    vehicle->AddPassengerToSeat(climbing, 1);
    driver->m_state = PED_STATE_DRIVING;
    rider->m_state = PED_STATE_DRIVING;
    climbing->m_state = PED_STATE_ENTER_CAR;
    vehicle->KillPedsInVehicle();
    // The driver comes first, then the passengers by seat. The ped still climbing in is not handed
    // to the service: it is put into the dying state instead, which is why it is missing here.
    EXPECT_EQ(log.dead, (std::vector<CPed*>{driver, rider}));
    EXPECT_EQ(log.removed, (std::vector<CPed*>{driver}));  // never a player
    EXPECT_EQ(rider->m_state, PED_STATE_DEAD);
    EXPECT_EQ(climbing->m_state, PED_STATE_DIE);
    vehicle->RemoveDriver();
}

TEST_F(VehicleWeaponDamage, BombsArmAndCountDown)
{
    CCivilianPed* player = Ped(PEDTYPE_PLAYER1);
    CCivilianPed* owner = Ped();
    MakeLocalPlayer(player);

    // Arming turns kind 1 into 4 and starts 7000 ms with the local player as culprit, and turns
    // kind 2 into 5, which waits for a driver instead of a clock. Kind 0 has nothing to arm, and 4
    // is armed already, so a second call does not restart its timer.
    const struct
    {
        uint8_t kind, armed;
        int16_t timer;
        CEntity* culprit;
    } activations[] = {{0, 0, 0, nullptr}, {1, 4, 7000, player}, {2, 5, 0, nullptr}, {4, 4, 0, nullptr}};
    for (const auto& a : activations) {
        vehicle->SetBombKind(a.kind);
        vehicle->m_bombTimer = 0;
        vehicle->ActivateBomb();
        EXPECT_EQ(vehicle->GetBombKind(), a.armed) << int(a.kind);
        EXPECT_EQ(vehicle->m_bombTimer, a.timer) << int(a.kind);
        // Checked only where a culprit is expected, because the vehicle is shared and the rows
        // after the timed bomb still hold the player from it.
        if (a.culprit) {
            EXPECT_EQ(vehicle->m_bombCulprit, a.culprit);
        }
    }

    // An ignition bomb goes at the first entry only.
    vehicle->m_bombTimer = 0;
    vehicle->SetBombKind(5);
    vehicle->m_bombOwner = owner;
    // Nobody is at the wheel yet, so neither the timer nor the mark of having had a driver may
    // change. Once the player is seated the bomb starts at 1000 ms, charged to its owner and not
    // to the driver who set it off.
    vehicle->ActivateBombWhenEntered();
    EXPECT_EQ(vehicle->m_bombTimer, 0);
    EXPECT_FALSE(vehicle->GetFlag(VEHICLE_FLAG_HAD_DRIVER));
    vehicle->SetDriver(player);
    vehicle->ActivateBombWhenEntered();
    EXPECT_EQ(vehicle->m_bombTimer, 1000);
    EXPECT_EQ(vehicle->m_bombCulprit, owner);
    EXPECT_TRUE(vehicle->GetFlag(VEHICLE_FLAG_HAD_DRIVER));
    // Stands for a countdown under way. The second call finds the mark already set and must not
    // put the timer back to 1000.
    vehicle->m_bombTimer = 500;
    vehicle->ActivateBombWhenEntered();
    EXPECT_EQ(vehicle->m_bombTimer, 500);

    // 1000 / 60 ms a step: 500 ms take 30 steps (16 ms each, cut).
    CTimer::SetTimeStep(1.0f);
    int32_t frames = 0;
    while (gKindLog.blowUps == 0 && frames < 100) {
        vehicle->ProcessDelayedExplosion();
        ++frames;
    }
    // A step is 16.67 ms cut to 16, so 31 steps use 496 of the 500 ms and the 32nd takes the last
    // 4.
    EXPECT_EQ(frames, 32);
    EXPECT_EQ(gKindLog.blownBy, owner);
    vehicle->RemoveDriver();

    // The culprit is a registered reference.
    vehicle->m_bombTimer = 100;
    vehicle->SetBombKind(1);
    vehicle->ActivateBomb();
    EXPECT_EQ(vehicle->m_bombCulprit, player);
    // Taken out of the list first, since the ped is deleted here and TearDown would delete it
    // again. Its deletion has to clear the culprit, or a later blast would be charged to freed
    // memory.
    std::erase(peds, player);
    CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped = nullptr;
    delete player;
    EXPECT_EQ(vehicle->m_bombCulprit, nullptr);
}

}  // namespace
