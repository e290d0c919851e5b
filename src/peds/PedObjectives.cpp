// The ped's objective: setting, replacing, restoring and clearing it, and the per-frame
// processing that turns it into states, move states and new objectives. Objectives set
// from outside (the vehicles, the player's actions, the net game) come through the same
// setters, which refuse an id they do not know with one log line. mainThread only.
//
// 1. Helpers and the objective sets
// 2. Setting an objective
// 3. Restoring and clearing
// 4. The frame procedure
// 5. The objectives' steps

#include <algorithm>
#include <cmath>

#include "platform/rw/Clump.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/DebugLog.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/peds/PedUsePoint.h"
#include "src/peds/PedVehicleDoors.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/Weapon.h"
#include "src/peds/WeaponInfo.h"
#include "src/renderer/Weather.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/Bike.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/vehicles/Vehicle.h"
#include "src/vehicles/VehicleAI.h"
#include "src/world/PathNodes.h"
#include "src/world/World.h"
#include "src/world/Zones.h"
#include "streaming/ColPoint.h"

// 1. Helpers and the objective sets ---------------------------------------------------

namespace {

constexpr float kObjectivePi = 3.14159265f;

// The valid ids are 0 to 54. ObjectiveKnown and GetObjectiveLabel check against this count before
// an id is used, so a new id needs both a higher count and a label in the table below.
constexpr int32_t kObjectiveCount = 55;
constexpr uint8_t kObjectiveHeldVehicleStatus = 11;  // the player's controls held in it
constexpr uint32_t kObjectiveAnimIdleTaxi = 12;
constexpr int32_t kObjectiveBoatKillerStats = 7;

// The position in the table is the objective's id: 0 is "No Obj", 16 "Leave Car", 38 "Lv car die",
// 54 the last. A label put in the middle would shift those after it away from the ids used
// throughout this code, so new ones go at the end.
const char* const kObjectiveLabels[kObjectiveCount] = {
    "No Obj", "Wait on Foot", "Wait on Foot for cop", "Flee on Foot Till Safe", "Guard Spot", "Guard Area",
    "Wait in Car", "Wait in Car then Getout", "Kill Char on Foot", "Kill Char Any Means",
    "Flee Char on Foot Till Safe", "Flee Char on Foot Always", "GoTo Char on Foot", "GoTo Char on Foot walking",
    "Hassle char", "Follow Char in Formation", "Leave Car", "Enter Car as Passenger", "Enter Car as Driver",
    "Follow Car in Car", "Fire at Obj from Vehicle", "Destroy Obj", "Destroy Car", "GoTo Area Any Means",
    "GoTo Area on Foot", "Run to Area", "GoTo Area in Car", "Follow Car on Foot Woffset", "Guard Attack",
    "Set Leader", "Follow Route", "Solicit vehicle", "Take Taxi", "Catch Train", "Buy IceCream", "Steal Any Car",
    "Steal any mission car", "Mug Char", "Lv car die", "Goto seat", "Goto atm", "Flee car", "Sunbathe",
    "Goto bus stop", "Goto pizza", "Goto shelter", "Aim gun at", "Wander", "Wait on foot at shltr",
    "Sprint to area", "Kill char on boat", "Solicit ped", "Wait at bus stop", "Goto ice cream van foot",
    "Wait foot icecream van",
};

bool ObjectiveIn(int32_t objective, std::initializer_list<int32_t> set)
{
    for (int32_t id : set)
        if (id == objective)
            return true;
    return false;
}

// While one of these is current a new objective of another kind queues behind it.
bool ObjectiveIsVehicle(int32_t n) { return ObjectiveIn(n, {16, 17, 18, 29, 38}); }
// Never stored for resuming when replaced.
bool ObjectiveIsTransient(int32_t n)
{
    // An objective outside this set is kept in m_pendingObjective when another replaces it, and
    // RestorePreviousObjective brings it back. With 4 (guard spot) current and 8 coming in, 4 is
    // stored and resumes after the kill; with 12 current, nothing is stored and the pending one
    // stays as it was.
    return ObjectiveIn(n, {3, 8, 9, 10, 11, 12, 13, 14, 15, 18, 24, 25, 39, 40, 43, 44, 45, 49, 53});
}
// The transient set when the new objective enters a vehicle.
bool ObjectiveIsTransientForEntry(int32_t n)
{
    // It differs from the set above in three ids: 9 and 15 are left out and 17 is added. A ped
    // killing by any means (9) that is sent to a car with 18 therefore keeps 9 pending and takes
    // it up again once the entry has ended.
    return ObjectiveIn(n, {3, 8, 10, 11, 12, 13, 14, 17, 18, 24, 25, 39, 40, 43, 44, 45, 49, 53});
}
// These are the same ids that ProcessObjective hands to ProcessUsePointObjective, and the position
// setter reads the use point's distance and tolerance for them. An id added here needs its case in
// both.
bool ObjectiveIsAttractor(int32_t n) { return ObjectiveIn(n, {39, 40, 43, 44, 45, 53}); }
// This is the vehicle set without 29 (set leader). SetObjective(0) uses it to tell whether a ped
// could be halfway through a door.
bool ObjectiveIsVehicleExit(int32_t n) { return ObjectiveIn(n, {16, 17, 18, 38}); }

bool ObjectiveKnown(int32_t objective, const char* operation)
{
    if (objective >= 0 && objective < kObjectiveCount)
        return true;
    // An unknown id costs one log line and the setter then returns before it changes anything, so
    // the ped goes on with what it was doing.
    DebugLog("[Error]: Unknown objective %d, %s, Ped\n", objective, operation);
    return false;
}

uint32_t ObjectiveNow() { return CTimer::GetTimeInMilliseconds(); }
// The comparison is strict: a timer set to the current time has not passed until the clock moves
// on. A timer of 0 counts as passed as soon as the clock is above 0, which is why 0 can stand for
// "not set" in the steps below.
bool ObjectivePassed(uint32_t timer) { return ObjectiveNow() > timer; }
uint8_t ObjectiveRandomDirection() { return static_cast<uint8_t>(GetRandomNumber() & 7); }
// A random whole number of ms in [a, b).
uint32_t ObjectiveRandomMs(uint32_t a, uint32_t b)
{
    // Dividing by 65536 and not by 65535 keeps the fraction below 1, so b itself is not drawn. For
    // 500 and 1500 a draw of 0 gives 500 and the highest draw, 65535, gives 500 + 999 = 1499.
    const float f = static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f;
    return a + static_cast<uint32_t>(static_cast<float>(b - a) * f);
}

// Height is left out, so a point on a bridge right above the ped counts as reached. Steps that
// need the height use the full vector's Magnitude instead.
float ObjectiveDistance2D(const CVector& a, const CVector& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

CPed* ObjectiveTargetPed(const CPed* ped)
{
    CEntity* target = ped->m_objectiveTarget;
    // Null means either no target or a target that is not a ped, and the steps treat both as the
    // target being gone.
    return target && target->IsPed() ? static_cast<CPed*>(target) : nullptr;
}

// The ped's own vehicle, else the nearest of at most 6 within 30 that is not the
// target's, whose locks let the ped in and whose health is above 250.
CVehicle* ObjectiveVehicleToTake(CPed* ped, const CVector& own, const CPed* target)
{
    // The vehicle the ped already refers to comes back without the lock, health or distance tests.
    // That includes one stored by ObjectiveMakeChaseVehicle, so a ped on its way to it does not
    // get a second one.
    if (ped->m_vehicle)
        return ped->m_vehicle;
    CEntity* found[6] = {};
    int16_t count = 0;
    CWorld::FindObjectsInRange(own, 30.0f, false, &count, 6, found, false, true, false, false, false);
    float best = 30.0f;
    CVehicle* take = nullptr;
    for (int16_t i = 0; i < count && i < 6; ++i) {
        auto* v = static_cast<CVehicle*>(found[i]);
        // The target's own vehicle is left out, or the killer would run to the car its victim sits
        // in. The array starts zeroed, so a slot that was not filled is passed over by the null
        // test.
        if (!v || (target && target->m_vehicle == v) || !v->CanPedOpenLocks(ped) || v->m_health <= 250.0f)
            continue;
        const float d = (v->GetPosition() - own).Magnitude();
        // The limit starts at 30 and shrinks to the best distance so far. With vehicles at 12, 9
        // and 20 the second is taken; of two at the same distance the first found stays.
        if (d < best) {
            best = d;
            take = v;
        }
    }
    return take;
}


bool ObjectiveOnScreen(CEntity* entity)
{
    const auto& hooks = CWorld::ms_processHooks;
    // Without the hook everything counts as on screen. The callers use "not on screen" to create a
    // vehicle or move a ped unseen, so in that case neither happens.
    return !hooks.isOnScreen || hooks.isOnScreen(entity);
}

// A killer driving its vehicle: far from the target, or on the move, the vehicle is set
// to chase (when the ped may drive it and no door is in use); near and standing, it gets
// out unless the target sits in a vehicle too fast to leave.
void ObjectiveChaseInVehicle(CPed* ped, const CPed* target, float distance)
{
    CVehicle* vehicle = ped->m_vehicle;
    if (!vehicle)
        return;
    // The speed is compared squared: 0.0004 is 0.02 times 0.02. Either being 20 or more away or
    // moving at least that fast is enough to stay in and chase.
    if (distance >= 20.0f || vehicle->m_moveSpeed.MagnitudeSqr() >= 0.0004f) {
        CAutoPilot& ai = vehicle->m_ai;
        // Mode 0 needs this ped at the wheel, while mode 1 is accepted as it is. The chase below
        // sets mode 2, which fits neither, so the next frames stop at the test that follows and do
        // not set the chase up again.
        const bool drives = (ai.drivingMode == 0 && vehicle->m_driver == ped) || ai.drivingMode == 1;
        if (!drives || vehicle->m_doorsEntering != 0 || vehicle->m_doorsExiting != 0)
            return;
        vehicle->SetStatus(VEHICLE_STATUS_AI_HIT);
        ai.tempAction = 0;
        // The cruise speed is 80 percent of the handling's top speed, scaled by 60: a
        // m_maxVelocity of 2.0 gives 2.0 * 60 * 0.8 = 96. The clamp is needed because the field is
        // a uint8_t, and converting a float outside 0 to 255 to it is undefined. Without handling
        // data the speed is 0.
        const float top = vehicle->m_handling ? vehicle->m_handling->m_transmission.m_maxVelocity * 60.0f * 0.8f : 0.0f;
        ai.cruiseSpeed = static_cast<uint8_t>(std::clamp(top, 0.0f, 255.0f));
        ai.mission = 2;
        ai.drivingMode = 2;
        return;
    }
    // The target may drive off any moment, so the killer stays in its own vehicle, ready to chase,
    // until the other is slow enough to get out of.
    if (target && target->m_inVehicle && target->m_vehicle && !target->m_vehicle->IsSlowEnoughToExit(false))
        return;
    // The vehicle is stopped and taken out of the chase mode before the ped is told to leave.
    // Objective 16 stores the one it replaces, so the kill objective comes back once the ped is on
    // foot.
    vehicle->m_ai.cruiseSpeed = 0;
    vehicle->m_ai.drivingMode = 0;
    ped->SetObjective(16, vehicle);
}

// A vehicle for the chase, made out of sight at the nearest road node within 20 that has
// nothing within 10 of it, of a model the zone there draws; null when any of that fails.
CVehicle* ObjectiveMakeChaseVehicle(CPed* ped)
{
    const CVector at = ped->GetPosition();
    const int32_t node =
        ThePaths.FindNearestNode(PATH_GRAPH_ROADS, false, false, false, false, at.x, at.y, at.z, 20.0f);
    // An index before or past the road nodes means no usable node was found, and it must be
    // refused before m_nodes is indexed with it.
    if (node < ThePaths.GraphFirst(PATH_GRAPH_ROADS) || node >= ThePaths.GraphCount(PATH_GRAPH_ROADS))
        return nullptr;
    const CVector spot = ThePaths.m_nodes[node].GetPlainPosition();
    CEntity* occupant[1] = {};
    int16_t count = 0;
    // One slot is enough, as just the count matters: anything found within 10 of the spot rules it
    // out.
    CWorld::FindObjectsInRange(spot, 10.0f, false, &count, 1, occupant, false, true, true, false, false);
    if (count > 0)
        return nullptr;
    CZoneInfo zone{};
    CZones::FindInfoZoneAt(spot, &zone);
    int32_t vehicleClass = 0;
    const int32_t model = ChooseLoadedCarModel(zone, &vehicleClass);
    const CBaseModelInfo* info = model >= 0 ? CModelInfo::GetModelInfo(model) : nullptr;
    if (!info || info->m_type != MITYPE_VEHICLE)
        return nullptr;
    CVehicle* vehicle = nullptr;
    if (static_cast<const CVehicleModelInfo*>(info)->m_vehicleType == VEHICLE_TYPE_BIKE)
        vehicle = new CBike(model, 1);
    else
        vehicle = new CAutomobile(model, 1, true);
    if (!vehicle)
        return nullptr;  // the pool is full
    // The fixed heading is 200 degrees in radians (200 * pi / 180 = 3.4906585), whichever way the
    // road runs. The matrix is complete, 4 above the node, and passed on to the RW frame before
    // the vehicle is added to the world.
    vehicle->m_matrix.SetRotateZOnly(3.4906585f);
    vehicle->m_matrix.position = CVector(spot.x, spot.y, spot.z + 4.0f);
    vehicle->m_matrix.UpdateRW();
    vehicle->UpdateRwFrame();
    vehicle->SetStatus(VEHICLE_STATUS_ABANDONED);
    vehicle->m_ai.cruiseSpeed = 0;
    CWorld::Add(vehicle);
    // The ped now refers to the vehicle without sitting in it, as m_inVehicle is not touched. Code
    // that wants to know whether the ped is inside must test m_inVehicle and not just m_vehicle.
    ped->SetRef(ped->m_vehicle, vehicle);
    return vehicle;
}

// A standing bus within 10 with a free seat besides one takes the waiting ped.
void ObjectiveBoardBus(CPed* ped)
{
    // The array is not cleared, so just the first count entries may be read.
    CEntity* found[16];
    int16_t count = 0;
    CWorld::FindObjectsInRange(ped->GetPosition(), 10.0f, true, &count, 16, found, false, true, false, false, false);
    CVehicle* bus = nullptr;
    // This is a squared distance, 10 times 10, and is compared with the squared sum below. The
    // speed limit in the loop is squared as well: 0.000025 is 0.005 times 0.005.
    float best = 100.0f;
    for (int16_t i = 0; i < count; ++i) {
        auto* vehicle = static_cast<CVehicle*>(found[i]);
        if (!PedDoor_IsBus(vehicle) || vehicle->m_moveSpeed.MagnitudeSqr() >= 0.000025f)
            continue;
        const CVector d = vehicle->GetPosition() - ped->GetPosition();
        const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
        if (distance < best) {
            best = distance;
            bus = vehicle;
        }
    }
    if (!bus)
        return;
    // One seat is held back. With 8 seats a bus carrying 6 takes the ped (7 is below 8), while one
    // carrying 7 does not, and the ped changes to waiting on foot with its place at the stop kept.
    if (bus->m_passengerCount + 1 >= bus->m_maxPassengers) {
        ped->SetObjective(1);
        return;
    }
    // The ped gives up its place at the stop before it heads for the bus, so it no longer holds
    // the point while it boards.
    CPedUsePointRegistry::Get()->DeregisterPed(ped, ped->m_attractor);
    ped->SetObjective(17, bus);
    ped->m_pedFlags.busPassenger = 1;
    ped->m_pedFlags.b29 = 1;
    const CPed* local = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    if (local && local->m_inVehicle && local->m_vehicle == bus)
        ped->m_pedFlags.c2 |= 1u << 1;  // flag word C bit 3: the local player's bus
}

}  // namespace

const char* CPed::GetObjectiveLabel(int32_t objective)
{
    // An id outside the table gives null, so a caller has to test the result before printing it.
    return objective >= 0 && objective < kObjectiveCount ? kObjectiveLabels[objective] : nullptr;
}

// 2. Setting an objective -------------------------------------------------------------

void CPed::SetObjective(int32_t n)
{
    // A dying or dead ped takes no objective. The same guard opens the other setters.
    if (!ObjectiveKnown(n, "SetObjective") || m_state == PED_STATE_DIE || m_state == PED_STATE_DEAD)
        return;
    // Setting 0 empties both the current and the pending objective, so nothing is resumed
    // afterwards. ClearObjective is different: it also drops the targets and puts the ped into a
    // standing state.
    if (n == 0) {
        // A ped that cannot act while entering or leaving a vehicle keeps its objective, since
        // dropping it would leave the movement through the door without one. The flag records that
        // the request was refused.
        if (ObjectiveIsVehicleExit(m_objective) && !IsPlayer() && !CanAct()) {
            m_pedFlags.wanderRetry = 1;
            return;
        }
        m_objective = 0;
        m_pendingObjective = 0;
        return;
    }
    // What is already queued stays queued, and the current objective's timer is not touched.
    if (n == m_pendingObjective)
        return;
    // The timer is cleared before the test for the same objective, so giving a ped the objective
    // it already has removes its deadline.
    m_objectiveTimer = 0;
    if (n == m_objective)
        return;
    const int32_t c = m_objective;
    // In this setter anything new waits behind a vehicle objective, including another vehicle one.
    // With 18 current, a call with 1 just makes 1 pending, and it becomes current when
    // RestorePreviousObjective ends the 18. An earlier pending objective is overwritten.
    if (ObjectiveIsVehicle(c)) {
        m_pendingObjective = n;
    } else {
        if (c != m_pendingObjective && !ObjectiveIsTransient(c))
            m_pendingObjective = c;
        m_objective = n;
    }
    // A restore asked for by the objective before must not carry over, or the end of
    // ProcessObjective would finish the new one in its first frame.
    m_pedFlags.restoreObjective = 0;
    // The wait timer is zeroed so that the taxi step can start its animation at once instead of
    // waiting out an older wait.
    if (n == 32) {
        m_waitTimer = 0;
        SetIdle();
        SetMoveState(PED_MOVE_STILL);
    }
}

void CPed::SetObjective(int32_t n, CEntity* e)
{
    if (!ObjectiveKnown(n, "SetObjective") || m_state == PED_STATE_DIE || m_state == PED_STATE_DEAD)
        return;
    // Waiting in a car has its own setter because of its duration. Through this one it has no time
    // limit, and the entity is not used.
    if (n == 7) {
        SetObjectiveDuration(n, 0);
        return;
    }
    // A ped cannot be its own target. The test for a queued objective leaves out 0, because a
    // pending 0 means that nothing is queued.
    if (e == this || (n != 0 && n == m_pendingObjective))
        return;
    // Orders repeated each frame with the same target stop here, so they do not reset the timer or
    // the aim. The same objective with another target goes on: with 8 on one ped current, 8 on a
    // second one changes just the target references below.
    if (n == m_objective) {
        if (ObjectiveIn(n, {16, 38, 41}))
            return;
        if (ObjectiveIn(n, {8, 9, 12, 13, 14, 15, 23, 28, 46, 50, 51}) && e == m_objectiveTarget)
            return;
        if (ObjectiveIn(n, {17, 18, 22, 31, 34}) && e == m_objectiveVehicle)
            return;
        if (n == 34 && (m_pedFlags.c2 & (1u << 2)))  // flag word C bit 4
            return;
        if (n == 29 && e == m_leader)
            return;
    }
    // A ped on foot has nothing to leave, so these two are refused for it.
    if ((n == 16 || n == 38) && n != m_objective && !m_inVehicle)
        return;
    // Each pointer is null when the entity is of the other kind, so a ped passed to a vehicle
    // objective stores no vehicle.
    CVehicle* vehicle = e && e->IsVehicle() ? static_cast<CVehicle*>(e) : nullptr;
    CPed* ped = e && e->IsPed() ? static_cast<CPed*>(e) : nullptr;

    m_pedFlags.restoreObjective = 0;
    ClearAimGun();
    m_objectiveTimer = 0;
    const int32_t c = m_objective;
    // Unlike the setter without a target, a vehicle objective here replaces another at once: a ped
    // entering a car (18) that is told to leave it (16) changes over straight away. Other
    // objectives still queue.
    if (ObjectiveIsVehicle(c) && !ObjectiveIsVehicle(n)) {
        m_pendingObjective = n;
    } else if (c != n) {
        bool store;
        // Leaving a vehicle stores whatever was current, transient or not. A ped in a car with 8
        // gets 16 from its own step, 8 becomes pending, and once it is out 8 is current again.
        // Entering uses its own list, and the rest follow the usual rule.
        if (n == 17 || n == 18)
            store = !ObjectiveIsTransientForEntry(c);
        else if (n == 16 || n == 29 || n == 38)
            store = true;
        else
            store = c != m_pendingObjective && !ObjectiveIsTransient(c);
        if (store || c > 53)
            m_pendingObjective = c;
        m_objective = n;
    }

    const uint32_t now = ObjectiveNow();
    // This part also runs when the objective was just queued. The targets are stored now, so that
    // when the vehicle objective ends and this one becomes current it finds them in place;
    // RestorePreviousObjective leaves m_objectiveTarget alone after 16, 17 and 18 for the same
    // reason.
    switch (n) {
    case 2:
        SetRef(m_objectiveTarget, e);
        SetIdle();
        if (e)
            SetLookAtEntity(e, false, false);
        break;
    case 8:
    case 9:
    case 37:
    case 50:
        // An old path node would send the ped along the way to its former goal, so the path is
        // dropped together with the old target.
        m_nextPathNode = nullptr;
        m_pedFlags.followPathNodes = 0;
        SetRef(m_objectiveTarget, e);
        SetRef(m_lookTarget, e);
        m_seekPosition = CVector(0.0f, 0.0f, 0.0f);
        break;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 28:
        SetRef(m_objectiveTarget, e);
        m_seekPosition = CVector(0.0f, 0.0f, 0.0f);
        break;
    case 15:
        SetRef(m_objectiveTarget, e);
        m_formation = 1;
        break;
    case 16:
    case 38:
    case 41:
        // The delay below goes into m_stateTimer, which the leaving steps of ProcessObjective wait
        // for: the passenger in slot 0 goes at once, the one in slot 3 after 3600 ms. A delay
        // already set is kept.
        SetRef(m_objectiveVehicle, vehicle);
        // A bus's passengers leave one after another, by their seats.
        if (vehicle && PedDoor_IsBus(vehicle) && m_stateTimer == 0 && vehicle->m_passengerCount > 0)
            for (int32_t i = 0; i < kVehicleMaxPassengers; ++i)
                if (vehicle->m_passengers[i] == this)
                    m_stateTimer = now + 1200 * static_cast<uint32_t>(i);
        break;
    case 17:
    case 18:
    case 22:
    case 31:
    case 34:
        if (n == 18 || n == 17) {
            if (m_moveState == PED_MOVE_STILL)
                SetMoveState(PED_MOVE_RUN);
            // A ped that is not standing on the boat cannot set out for it, so the objective is
            // given back at once and the vehicle references below stay as they were.
            if (vehicle && vehicle->m_vehicleType == VEHICLE_TYPE_BOAT && !IsPlayer() && m_groundEntity != e) {
                RestorePreviousObjective();
                break;
            }
        }
        SetRef(m_objectiveVehicle, vehicle);
        SetRef(m_seekTarget, e);
        m_seekPosition = CVector(0.0f, 0.0f, 0.0f);
        // Soliciting gets 10 s. The step for 31 seeks the car while this timer runs and gives up
        // when it has passed.
        if (n == 31)
            m_objectiveTimer = now + 10000;
        // A scripted ped getting in as a passenger while the player is held (a vehicle of
        // status 11, or the controls off) has 14 s for it.
        else if (m_objective == 17 && m_origin == PED_ORIGIN_SCRIPTED && vehicle &&
                 (vehicle->GetStatus() == kObjectiveHeldVehicleStatus || CPad::GetPad(0)->disabled) &&
                 ObjectivePassed(m_objectiveTimer))
            m_objectiveTimer = now + 14000;
        break;
    // The object goes into m_attackTarget and not m_objectiveTarget. The step for 21 takes an
    // empty m_attackTarget to mean that the object is destroyed.
    case 21: SetObjectiveObject(e); break;
    case 29:
        // Setting a leader is done within this call. The objective replaced above was stored, and
        // restoring it here makes it current again straight away.
        SetLeader(ped);
        RestorePreviousObjective();
        break;
    case 46:
    case 51: SetRef(m_objectiveTarget, e); break;
    default: break;
    }
}

void CPed::SetObjectiveDuration(int32_t n, uint32_t durationMs)
{
    if (!ObjectiveKnown(n, "SetObjective") || m_state == PED_STATE_DIE || m_state == PED_STATE_DEAD)
        return;
    // Just 7 uses the duration; any other id goes to the plain setter and the duration is dropped.
    if (n != 7) {
        SetObjective(n);
        return;
    }
    if (n == m_pendingObjective)
        return;
    m_pedFlags.restoreObjective = 0;
    ClearAimGun();
    m_objectiveTimer = 0;
    const int32_t c = m_objective;
    if (ObjectiveIsVehicle(c)) {
        m_pendingObjective = n;
    } else if (c != n) {
        if (c != m_pendingObjective && !ObjectiveIsTransient(c))
            m_pendingObjective = c;
        m_objective = n;
    }
    // A duration of 0 means no limit, since the check at the end of ProcessObjective skips a timer
    // of 0. Otherwise the time counts from this call, even if the objective is still queued behind
    // a vehicle one.
    if (durationMs == 0)
        m_objectiveTimer = 0;
    else if (ObjectiveNow() != 0)
        m_objectiveTimer = ObjectiveNow() + durationMs;
}

void CPed::SetObjective(int32_t n, const CVector& p)
{
    if (!ObjectiveKnown(n, "SetObjective") || m_state == PED_STATE_DIE || m_state == PED_STATE_DEAD)
        return;
    if (m_pendingObjective != 0 && n == m_pendingObjective)
        return;
    // The same objective at the same point changes nothing, so a walk under way is not started
    // again. The comparison is exact, and a point moved by a little counts as new.
    if (n == m_objective) {
        if (ObjectiveIn(n, {23, 24, 25, 49}) && p == m_objectivePosition)
            return;
        if (n == 4 && p == m_guardPosition)
            return;
    }
    ClearAimGun();
    m_objectiveTimer = 0;
    m_pedFlags.restoreObjective = 0;
    const float away = ObjectiveDistance2D(GetPosition(), p);
    // The goal fields are written before the objective itself is, so they change even when the ped
    // turns out to be there already and the objective is not taken.
    if (n == 23 || n == 24 || ObjectiveIsAttractor(n)) {
        m_pedFlags.runToTarget = 0;
        m_nextPathNode = nullptr;
        m_objectivePosition = p;
        m_seekPosition = p;
        m_seekDistance = 0.5f;
        if (n == 45 || n == 53)
            m_pedFlags.runToTarget = 1;
        // A use point brings its own distance and heading tolerance, which replace the general 0.5
        // set above.
        if (ObjectiveIsAttractor(n) && m_attractor) {
            m_seekDistance = m_attractor->m_seekDistance;
            m_headingTolerance = m_attractor->m_headingTolerance;
        }
        m_pedFlags.followPathNodes = 0;
        const float turn = std::fabs(m_heading - m_objectiveHeading);
        // The ped is already close enough, so there is nothing to do and its current objective
        // stays. If that is itself a use-point objective, the ped must also face the right way for
        // this to count.
        if (away < m_seekDistance && (!ObjectiveIsAttractor(m_objective) || turn < m_headingTolerance))
            return;
    } else if (n == 25 || n == 49) {
        // These two run, and start out along the path nodes. The step in ProcessObjective fetches
        // the first node, as m_nextPathNode is cleared here.
        m_objectivePosition = p;
        m_nextPathNode = nullptr;
        m_seekPosition = p;
        m_seekDistance = 0.5f;
        m_pedFlags.runToTarget = 1;
        m_pedFlags.followPathNodes = 1;
        if (away < 0.5f)
            return;
    } else if (n == 4) {
        // With a radius of 5 and nobody to watch, the guard looks for threats within 10 of the
        // spot and walks back from farther away. With a living target it stands within 5 and
        // returns beyond that.
        m_guardPosition = p;
        m_guardRadius = 5.0f;
        SetMoveState(PED_MOVE_STILL);
    }
    const int32_t c = m_objective;
    if (ObjectiveIsVehicle(c)) {
        m_pendingObjective = n;
    } else {
        if (c != n && c != m_pendingObjective && !ObjectiveIsTransient(c))
            m_pendingObjective = c;
        m_objective = n;
    }
}

void CPed::SetObjective(int32_t n, const CVector& p, float heading)
{
    // A heading has a meaning just for the use-point objectives, where the ped turns to it after
    // it has arrived. Others are refused here, even those that the setter without a heading takes.
    if (!ObjectiveKnown(n, "SetObjective") || !ObjectiveIsAttractor(n))
        return;
    SetObjective(n, p);
    m_objectiveHeading = heading;
}

void CPed::SetObjectiveTimer(uint32_t durationMs)
{
    // A running timer is not extended or cut short: a call with 5000 while 2000 ms are left
    // changes nothing. To set a new time it must be cleared with 0 first.
    if (durationMs == 0)
        m_objectiveTimer = 0;
    else if (m_objectiveTimer == 0 || ObjectivePassed(m_objectiveTimer))
        m_objectiveTimer = ObjectiveNow() + durationMs;
}

void CPed::SetObjectiveObject(CEntity* entity) { SetRef(m_attackTarget, entity); }

// 3. Restoring and clearing -----------------------------------------------------------

void CPed::RestorePreviousObjective()
{
    if (m_objective == 0)
        return;
    // The target is kept here, so a killer that got out of a car or into one goes on with the same
    // victim.
    if (m_objective == 16 || m_objective == 17 || m_objective == 18) {
        m_objective = m_pendingObjective;
        m_pendingObjective = 0;
    } else {
        // A jacker keeps the occupant it pulls out. The slot is let go of as well: a
        // slot left registered would be written to after this ped is gone.
        if (m_state != PED_STATE_CARJACK)
            SetRef(m_objectiveTarget, static_cast<CEntity*>(nullptr));
        // The objective is set to 0 before the ped is told to leave, because 16 stores whatever is
        // current. Otherwise 7 would be pending and the ped would be waiting in a car again after
        // it got out.
        if (m_objective == 7) {
            m_objective = 0;
            if (m_vehicle)
                SetObjective(16, m_vehicle);
        } else {
            m_objective = m_pendingObjective;
            m_pendingObjective = 0;
        }
    }
    m_pedFlags.restoreObjective = 0;
}

void CPed::ClearObjective()
{
    // A ped in the middle of something cannot be stopped now. The flag makes ProcessObjective
    // repeat the call in the first frame in which the ped can act or is driving.
    if (!CanAct() && m_state != PED_STATE_DRIVING) {
        m_pedFlags.clearObjectivePending = 1;
        return;
    }
    // The pending objective is not emptied at this point, unlike in SetObjective(0). The use-point
    // steps that must not fall back to an older one clear it themselves.
    m_objective = 0;
    SetRef(m_objectiveTarget, static_cast<CEntity*>(nullptr));
    SetRef(m_objectiveVehicle, static_cast<CVehicle*>(nullptr));
    if (m_state == PED_STATE_DRIVING && m_vehicle) {
        // The driver stays in its vehicle without an objective, while a passenger is sent out.
        if (m_vehicle->m_driver != this) {
            if (!IsPlayer())
                m_pedFlags.leaveVehicleRequested = 1;
            SetObjective(16, m_vehicle);
        }
        m_storedState = PED_STATE_NONE;
        return;
    }
    SetIdle();
    SetMoveState(PED_MOVE_STILL);
}

// 4. The frame procedure --------------------------------------------------------------

void CPed::ProcessObjective()
{
    if (m_pedFlags.clearObjectivePending && (CanAct() || m_state == PED_STATE_DRIVING)) {
        ClearObjective();
        m_pedFlags.clearObjectivePending = 0;
    }
    // This comes before the test for an empty objective, so that a ped without one can still get
    // one from it and begin in the same frame.
    UpdateLeaderObjective();
    if (m_objective == 0 || !(CanAct() || m_state == PED_STATE_DRIVING))
        return;
    // The vehicle is gone while the ped still counts as inside. The flag is corrected and the
    // steps wait for the next frame, so that they start from a consistent state.
    if (m_inVehicle && !m_vehicle) {
        m_inVehicle = 0;
        return;
    }

    const uint32_t now = ObjectiveNow();
    const CVector own = m_inVehicle && m_vehicle ? m_vehicle->GetPosition() : GetPosition();
    CPed* targetPed = ObjectiveTargetPed(this);
    bool hasTarget = false;
    CVector targetAt(0.0f, 0.0f, 0.0f);
    if (m_objectiveTarget) {
        hasTarget = true;
        // For a target sitting in a vehicle the vehicle's position is used. A target being dragged
        // out is already leaving it and counts by its own position.
        targetAt = targetPed && targetPed->m_inVehicle && targetPed->m_vehicle &&
                           targetPed->m_state != PED_STATE_DRAG_FROM_CAR
                       ? targetPed->m_vehicle->GetPosition()
                       : m_objectiveTarget->GetPosition();
    } else if (m_objectiveVehicle) {
        hasTarget = true;
        targetAt = m_objectiveVehicle->GetPosition();
    }
    // Without a target both the offset and the distance are 0, which looks the same as having
    // arrived. A step must test its target before it relies on the distance.
    const CVector offset = hasTarget ? targetAt - own : CVector(0.0f, 0.0f, 0.0f);
    const float distance = offset.Magnitude();
    // Both helpers just mark the end; the objective is taken off after the switch. reached also
    // records success, while done is for an end without it, such as a target that is gone.
    auto done = [this]() { m_pedFlags.restoreObjective = 1; };
    auto reached = [this]() {
        m_pedFlags.restoreObjective = 1;
        m_pedFlags.objectiveReached = 1;
    };

    // A break leads on to the ending check after the switch, while a return skips it. A step that
    // returns leaves its objective in place for this frame, even if its time is up.
    switch (m_objective) {
    case 1:  // wait on foot
        if (m_state == PED_STATE_DRIVING) {
            SetObjective(0);
            break;
        }
        SetIdle();
        // A ped without a use point has nothing to wait for, so the objective ends at once. One
        // that holds a place keeps standing there in this state.
        if (!m_attractor) {
            m_objective = 0;
            SetMoveState(PED_MOVE_STILL);
        } else if (m_objectiveTimer != 0 && ObjectivePassed(m_waitTimer)) {
            CPedUsePointRegistry::Get()->DeregisterPed(this, m_attractor);
            m_objectiveTimer = 0;
        }
        break;
    case 2:  // wait on foot for a ped
        if (!targetPed) {
            m_objective = 0;
            StartWandering(ObjectiveRandomDirection());
        }
        break;
    case 3:  // flee on foot till safe
        if (!ObjectivePassed(m_stateTimer))
            break;
        // A ped in a vehicle gets out first, and the flag notes that it is to flee afterwards. On
        // foot the place where it stands now serves as the position to flee from, and the state
        // test keeps the flight from being started over in each frame.
        if (m_inVehicle && m_vehicle) {
            SetObjective(16, m_vehicle);
            m_pedFlags.fleeAfterExit = 1;
        } else if (!m_inVehicle && m_state != PED_STATE_FLEE_POS) {
            SetFleePosition(own.x, own.y, 10000);
            m_pedFlags.followPathNodes = 1;
            m_nextPathNode = nullptr;
        }
        break;
    case 4: {  // guard a spot
        if (targetPed) {
            SetLookAtEntity(targetPed, true, false);
            SetRef(m_lookTarget, static_cast<CEntity*>(targetPed));
            TurnToLookTarget();
        }
        const float r = m_guardRadius;
        const float d = (m_guardPosition - own).Magnitude();
        const bool living = targetPed && targetPed->m_state != PED_STATE_DEAD;
        if (d <= 2.0f * r && !living) {
            // Near the spot with nothing to watch: look round for a threat now and then.
            if (ObjectivePassed(m_lookTimer)) {
                // m_lookTimer also spaces these scans, one every 500 to 1499 ms. A threat turns
                // the guard to 8, and as 4 is not transient it is stored and the ped returns to
                // its spot after the fight.
                ScanForThreats();
                m_lookTimer = ObjectiveNow() + ObjectiveRandomMs(500, 1500);
                if (m_threatPed && m_threatPed->IsPed())
                    SetObjective(8, m_threatPed);
            }
        } else if (d <= r) {
            SetIdle();
        } else {
            SetSeekPosition(m_guardPosition, r);
        }
        break;
    }
    case 6:
    case 7:  // wait in a car
        if (m_state == PED_STATE_FOLLOW_PATH)
            ClearFollowPath();
        m_state = PED_STATE_DRIVING;
        break;
    case 8:  // kill on foot
    case 9:  // kill by any means
        // Killing on foot means getting out first, and 16 stores 8 so that it resumes. With 9 the
        // ped stays inside and chases below.
        if (m_inVehicle && m_vehicle && m_objective == 8) {
            SetObjective(16, m_vehicle);
            break;
        }
        if (!targetPed || targetPed->m_state == PED_STATE_DIE || targetPed->m_state == PED_STATE_DEAD) {
            ClearLookFlag();
            done();
            UpdateMoveAnim();
            break;
        }
        if (m_inVehicle) {
            ObjectiveChaseInVehicle(this, targetPed, distance);
            break;
        }
        // Beyond 30 on foot a ped with 9 looks for a vehicle and does not attack in this frame,
        // whether it finds one or not. At 30 or less it goes on to the attack below.
        if (m_objective == 9 && distance > 30.0f && !m_pedFlags.stayPut) {
            CVehicle* take = ObjectiveVehicleToTake(this, own, targetPed);
            if (take == m_vehicle && take)
                take->m_ai.cruiseSpeed = 0;
            // A new vehicle is made just when none could be taken and the ped is out of view.
            if (!take && !ObjectiveOnScreen(this))
                take = ObjectiveMakeChaseVehicle(this);
            if (take)
                SetObjective(18, take);
            break;
        }
        {
            // A result of 2 ends the frame here, past the ending check. A result of 0 leaves the
            // move animation to be updated; any other value does neither.
            const int32_t result =
                GetWeapon().IsTypeMelee() ? ProcessMeleeAttack(offset) : ProcessRangedAttack(offset);
            if (result == 2)
                return;
            if (result == 0)
                UpdateMoveAnim();
        }
        break;
    case 10:
    case 11:  // flee a ped
        if (m_inVehicle && m_vehicle) {
            if (m_state == PED_STATE_DRIVING)
                SetObjective(16, m_vehicle);
        } else if (!m_inVehicle && m_state != PED_STATE_FLEE_ENTITY) {
            SetFleeEntity(m_objectiveTarget, m_objective == 10 ? 6000 : 0);
            m_pedFlags.followPathNodes = 1;
            m_nextPathNode = nullptr;
        }
        break;
    case 12:
    case 13:
    case 14:  // go to a ped
        ProcessGoToPedObjective(targetPed, offset, distance);
        break;
    case 15:  // follow in formation
        if (!targetPed) {
            SetObjective(0);
            break;
        }
        {
            const CVector place = GetFormationPosition();
            SetSeekPosition(place, 1.0f);
            const CVector gap = place - GetPosition();
            // Within 3 of its place the ped copies the target's pace, so the group moves alike; a
            // standing target leaves the ped's pace as it is. Farther off it runs to catch up.
            if (std::hypot(gap.x, gap.y) < 3.0f) {
                if (targetPed->m_moveState != PED_MOVE_STILL)
                    SetMoveState(targetPed->m_moveState);
            } else {
                SetMoveState(PED_MOVE_RUN);
            }
        }
        break;
    case 16:  // leave the car
        if (!ObjectivePassed(m_stateTimer))
            break;
        if (!m_inVehicle || !m_vehicle) {
            RestorePreviousObjective();
            break;
        }
        // The local player cancels the exit while this pad channel is active, and the earlier
        // objective comes back. A player who is to be knocked down on leaving cannot cancel it.
        if (IsPlayer() && this == static_cast<CPed*>(GetLocalPlayerPed()) && CPad::GetPad(0)->currentState.channels[16] &&
            !m_pedFlags.knockDownAfterExit) {
            RestorePreviousObjective();
            break;
        }
        // The exit is already under way, and starting it again would restart the movement in each
        // frame.
        if (m_state == 48 || m_state == PED_STATE_DRAG_FROM_CAR || m_state == PED_STATE_EXIT_CAR)
            break;
        // A boat can be left at any speed. Other vehicles must be slower than 0.005 over the
        // ground (0.000025 is its square); until then the objective stays and the test is repeated
        // in the next frame.
        if (m_vehicle->m_vehicleType == VEHICLE_TYPE_BOAT) {
            StepOutOfBoat(m_vehicle);
        } else if (m_vehicle->m_moveSpeed.x * m_vehicle->m_moveSpeed.x +
                       m_vehicle->m_moveSpeed.y * m_vehicle->m_moveSpeed.y <
                   0.000025f) {
            SetExitVehicle(m_vehicle, 0);
        }
        break;
    case 38:  // leave the car and die
        if (!ObjectivePassed(m_stateTimer) || !m_inVehicle || !m_vehicle || m_state == 48 ||
            m_state == PED_STATE_DRAG_FROM_CAR || m_state == PED_STATE_EXIT_CAR)
            break;
        if (m_vehicle->m_vehicleType == VEHICLE_TYPE_BOAT) {
            StepOutOfBoat(m_vehicle);
        } else if (m_vehicle->GetFlag(VEHICLE_FLAG_ANY_SEAT)) {
            SetExitVehicle(m_vehicle, 0);
        } else {
            // The table turns a seat into the door id: seats 0, 1, 2 and 3 give 10, 8, 11 and 9. A
            // seat outside that range uses 10.
            static constexpr uint32_t kSeatDoors[] = {10, 8, 11, 9};
            const int32_t seat = GetVehicleSeat();
            SetDraggedOut(m_vehicle, seat >= 0 && seat <= 3 ? kSeatDoors[seat] : 10, false);
        }
        break;
    case 17:
    case 18:  // enter a car
        ProcessEnterCarObjective();
        break;
    case 21:  // destroy an object
        if (!m_attackTarget) {
            // Restoring at once also clears restoreObjective, so the ending check does not take
            // the next objective off as well. objectiveReached stays set.
            reached();
            RestorePreviousObjective();
        } else if (m_state != PED_STATE_ATTACK) {
            SetAttack(m_attackTarget);
        }
        break;
    case 22:  // destroy a car
        if (!m_objectiveVehicle) {
            ClearLookFlag();
            done();
        } else {
            ProcessDestroyCarObjective(offset, distance);
        }
        break;
    case 23:  // go to an area by any means
        if (m_inVehicle && m_vehicle) {
            // Driven there; within 20 the ped gets out, to go on once out.
            CVehicle* vehicle = m_vehicle;
            SetVehicleDestination(vehicle, m_objectivePosition);
            RememberRecentVehicle(vehicle);
            if (ObjectiveDistance2D(own, m_objectivePosition) < 20.0f) {
                m_pendingObjective = 23;
                vehicle->m_ai.cruiseSpeed = 0;
                SetObjective(16, vehicle);
            }
        } else if (ObjectiveDistance2D(own, m_objectivePosition) > 30.0f) {
            CVehicle* take = m_vehicle;
            if (!take) {
                CEntity* found[6] = {};
                int16_t count = 0;
                CWorld::FindObjectsInRange(own, 25.0f, true, &count, 6, found, false, true, false, false, false);
                float best = 25.0f;
                for (int16_t i = 0; i < count; ++i) {
                    CVehicle* v = static_cast<CVehicle*>(found[i]);
                    if (!v || (targetPed && targetPed->m_vehicle == v))
                        continue;
                    const float d = (v->GetPosition() - own).Magnitude();
                    if (d < best) {
                        best = d;
                        take = v;
                    }
                }
            }
            // 23 is not in the transient list for entering, so it stays pending behind 18. Once
            // the ped is in, 23 is current again and the branch above drives it to the area.
            if (take)
                SetObjective(18, take);
        }
        break;
    case 24:
    case 25:
    case 49:  // go to a point on foot
        if (m_inVehicle && m_vehicle) {
            SetObjective(16, m_vehicle);
            break;
        }
        // The distance ignores height and is compared with the m_seekDistance that the setter
        // stored.
        if (ObjectiveDistance2D(own, m_objectivePosition) < m_seekDistance) {
            reached();
            SetMoveState(PED_MOVE_STILL);
        } else if (!(m_state == PED_STATE_SEEK_POS && !ObjectivePassed(m_stuckTimer))) {
            // Round what blocks the way by the footpaths: node by node, then straight.
            CVector point = m_objectivePosition;
            if (m_pedFlags.followPathNodes) {
                if (m_nextPathNode)
                    point = static_cast<const CPathNode*>(m_nextPathNode)->GetPosition(static_cast<uint8_t>(m_randomSeed));
                else
                    FindPathNodeTowardsSeek(m_objectivePosition, &point);
                // At the node the path following ends, so the next time a point is picked it is
                // the goal itself. The node's own point is still used for this frame's seek.
                if (ObjectiveDistance2D(own, point) < m_seekDistance) {
                    m_nextPathNode = nullptr;
                    m_pedFlags.followPathNodes = 0;
                }
            }
            SetSeekPosition(point, m_seekDistance);
        }
        break;
    case 28:  // guard attack
        if (!targetPed || distance >= 20.0f) {
            RestorePreviousObjective();
            break;
        }
        SetLookAtEntity(targetPed, true, false);
        // The look lasts until the next decision, as UpdateLook ends a look when m_lookTimer
        // passes. This has to follow SetLookAtEntity, which sets the timer to 0 whenever it starts
        // a look.
        m_lookTimer = m_decisionTimer;
        TurnToLookTarget();
        if (ObjectivePassed(m_decisionTimer)) {
            // The first decision at 2 or more sets the ped walking to the target, and the next
            // one, about a second later, attacks even if it is still on its way. Nearer than 2 it
            // attacks straight away.
            if (m_state != PED_STATE_SEEK_ENTITY && distance >= 2.0f) {
                SetSeekEntity(targetPed, 1.0f);
            } else {
                SetAttack(targetPed);
                SetCooldownTimer(ObjectiveRandomMs(500, 1500));
            }
            ExtendDecisionTimer(1000);
        }
        break;
    case 30:  // follow a route
        ProcessFollowRouteObjective(own);
        break;
    case 31:  // solicit a vehicle
        if (!m_objectiveVehicle) {
            RestorePreviousObjective();
            RestorePreviousState();
            SetRef(m_vehicle, static_cast<CVehicle*>(nullptr));
        } else if (!ObjectivePassed(m_objectiveTimer)) {
            if (m_state != PED_STATE_FLEE_ENTITY && m_state != PED_STATE_SOLICIT)
                SetSeekCar(m_objectiveVehicle, 0);
        } else if (!m_inVehicle) {
            // The time is up, so the ped gives up and wanders. The timer is moved on because the
            // old value has passed and would set off the ending check below in the same frame.
            SetObjective(0);
            StartWandering(ObjectiveRandomDirection());
            m_objectiveTimer = now + 10000;
            if (CanAct())
                SetRef(m_vehicle, static_cast<CVehicle*>(nullptr));
        }
        break;
    case 32:  // take a taxi
        if (rw::Clump* clump = m_rwObject && m_rwObject->type == rw::OBJTYPE_CLUMP
                                   ? reinterpret_cast<rw::Clump*>(m_rwObject)
                                   : nullptr) {
            // The animation starts when it is not already playing and at least 2000 ms after the
            // last start.
            if (!RpAnimBlendClumpGetAssociation(clump, kObjectiveAnimIdleTaxi) && ObjectivePassed(m_waitTimer)) {
                Say(138);
                CAnimManager::BlendAnimation(clump, 0, kObjectiveAnimIdleTaxi, 4.0f);
                m_waitTimer = now + 2000;
            }
        }
        break;
    case 33:  // catch a train
        if (m_objectiveVehicle) {
            SetObjective(17, m_objectiveVehicle);
        } else {
            // The train found in this frame is just remembered; the branch above sends the ped to
            // board it in the next.
            CEntity* found[6] = {};
            int16_t count = 0;
            CWorld::FindObjectsInRange(own, 10.0f, false, &count, 6, found, false, true, false, false, false);
            float best = 15.0f;
            CVehicle* train = nullptr;
            for (int16_t i = 0; i < count; ++i) {
                CVehicle* v = static_cast<CVehicle*>(found[i]);
                if (!v || v->m_vehicleType != VEHICLE_TYPE_TRAIN || (targetPed && targetPed->m_vehicle == v))
                    continue;
                const float d = (v->GetPosition() - own).Magnitude();
                if (d < best) {
                    best = d;
                    train = v;
                }
            }
            if (train)
                SetRef(m_objectiveVehicle, train);
        }
        break;
    case 34:  // buy ice cream
        if (m_objectiveVehicle && m_state != PED_STATE_FLEE_ENTITY && m_state != PED_STATE_CHAT &&
            m_state != PED_STATE_BUY_ICE_CREAM)
            SetSeekCar(m_objectiveVehicle, 0);
        break;
    case 35:
    case 36:  // steal a car
        if (m_inVehicle) {
            reached();
            RestorePreviousObjective();
        } else if (ObjectivePassed(m_nextDecisionTime)) {
            // A search waits for m_nextDecisionTime, which is set 5000 ms ahead when a car is
            // chosen. If entering it fails and this objective comes back sooner, the ped waits out
            // the rest before it looks again.
            CEntity* found[6] = {};
            int16_t count = 0;
            CWorld::FindObjectsInRange(own, 30.0f, false, &count, 6, found, false, true, false, false, false);
            float best = 30.0f;
            CVehicle* take = nullptr;
            for (int16_t i = 0; i < count; ++i) {
                CVehicle* v = static_cast<CVehicle*>(found[i]);
                // 35 passes over vehicles whose m_createdBy is 2, while 36 takes them too. Both
                // want a vehicle that is nearly standing and whose locks let the ped in.
                if (!v || (m_objective == 35 && v->m_createdBy == 2) || v->m_moveSpeed.Magnitude() > 0.1f ||
                    !v->CanPedOpenLocks(this))
                    continue;
                const float d = (v->GetPosition() - own).Magnitude();
                if (d < best) {
                    best = d;
                    take = v;
                }
            }
            if (take) {
                SetObjective(18, take);
                m_nextDecisionTime = now + 5000;
            } else {
                RestorePreviousObjective();
                RestorePreviousState();
            }
        }
        break;
    case 37:  // mug a ped
        // The order of the tests decides how a mugging ends: victim gone, victim unsuitable (a
        // player, in a vehicle, dead, or faster than a walk), victim coming for this ped, victim
        // already fleeing from it, and then more than 10 away (100 squared). The mugging itself
        // runs when none of them applies.
        if (!targetPed) {
            m_objective = 0;
            ClearObjective();
        } else if (targetPed->IsPlayer() || targetPed->m_inVehicle || targetPed->m_health <= 0.0f ||
                   targetPed->m_moveState > PED_MOVE_WALK) {
            ClearObjective();
        } else if (targetPed->m_objective == 8 && targetPed->m_objectiveTarget == this) {
            SetObjective(10, targetPed);
            SetMoveState(PED_MOVE_SPRINT);
        } else if ((targetPed->m_state == PED_STATE_FLEE_ENTITY && targetPed->m_fleeEntity == this) ||
                   (targetPed->m_objective == 10 && targetPed->m_objectiveTarget == this)) {
            ClearObjective();
            FleeFromPed(targetPed, 15000, true);
        } else if (distance * distance > 100.0f) {
            ClearObjective();
            StartWandering(ObjectiveRandomDirection());
        } else {
            ProcessMugObjective(targetPed, distance);
        }
        break;
    case 39:
    case 40:
    case 43:
    case 44:
    case 45:
    case 53:  // go to an attractor point
        ProcessUsePointObjective();
        return;
    case 46:  // aim a gun at a ped
        if (!targetPed) {
            ClearObjective();
            break;
        }
        if (!m_pedFlags.aimStarted)
            SetAimGun(targetPed);
        if (m_pedFlags.standing && CanAct()) {
            SetLookAtEntity(targetPed, false, false);
            TurnToLookTarget();
        }
        break;
    case 47:  // wander after a wait
        // The step for hassling (14) sets this timer 3000 ms ahead, along with the direction, so
        // the two peds stand a moment and then walk apart.
        if (ObjectivePassed(m_stateTimer) && !m_inVehicle) {
            m_stateTimer = 0;
            m_objective = 0;
            StartWandering(m_wanderDirection);
        }
        break;
    case 48:  // shelter until the rain stops
        SetIdle();
        if (m_attractor && CWeather::Rain < 0.2f)
            CPedUsePointRegistry::Get()->DeregisterPed(this, m_attractor);
        break;
    case 52:  // wait at a bus stop
        SetIdle();
        if (m_attractor)
            ObjectiveBoardBus(this);
        break;
    case 54:  // wait at an ice-cream van
        SetIdle();
        if (m_attractor) {
            const CVehicle* van = CPedUsePointRegistry::Get()->FindVehicleOfEffect(m_attractor->GetEffect());
            // At a van driven by a player the ped chats for 5000 ms at a time, started again when
            // the last chat has ended. Any other van keeps it just as long as it serves.
            if (van && van->m_driver && van->m_driver->IsPlayer()) {
                if (m_waitState != WAIT_PLAY_CHAT)
                    SetWaitState(WAIT_PLAY_CHAT, 5000);
            } else if (!CPedUsePointRegistry::IsVanServing(van)) {
                CPedUsePointRegistry::Get()->DeregisterPed(this, m_attractor);
            }
        }
        break;
    case 51:  // solicit a ped
        if (!targetPed || ObjectivePassed(m_objectiveTimer))
            reached();
        break;
    case 50:  // kill a ped on a boat
        SetPedStats(kObjectiveBoatKillerStats);
        break;
    default: break;  // no step of their own
    }

    // An objective ends here either because a step asked for it or because its deadline passed. A
    // timer of 0 is no deadline.
    if (m_pedFlags.restoreObjective || (m_objectiveTimer != 0 && ObjectivePassed(m_objectiveTimer))) {
        // An objective of the ped's use point that ends lets the point go too, and the wait
        // the ped holds there (the chat at a van's window) ends with it: a ped that walked
        // off still queued would hold up those behind it for good.
        if (m_attractor && CPedUsePoint::OwnsObjective(m_attractor->GetType(), m_objective)) {
            if (m_waitState != 0)
                ClearWaitState();
            if (m_attractor)
                CPedUsePointRegistry::Get()->DeregisterPed(this, m_attractor);
        }
        RestorePreviousObjective();
        if (m_objectiveTimer == 0 || !ObjectivePassed(m_objectiveTimer))
            m_objectiveTimer = ObjectiveNow() - 1;
        // Ambient peds on foot go wandering in one of eight directions, even if an older objective
        // was restored. Others go back to their earlier state, provided they can act.
        if (m_origin == PED_ORIGIN_AMBIENT && !m_inVehicle)
            StartWandering(ObjectiveRandomDirection());
        else if (CanAct())
            RestorePreviousState();
        ClearAimFlag();
        ClearLookFlag();
    }
}

// 5. The objectives' steps ------------------------------------------------------------

// The use-point objectives (39, 40, 43, 44, 45, 53): walking up to the queue place, turning
// to the point's heading, then using it or waiting a turn. Each ends the frame.
void CPed::ProcessUsePointObjective()
{
    CPedUsePointRegistry* registry = CPedUsePointRegistry::Get();
    auto leave = [this, registry]() {
        if (m_attractor)
            registry->DeregisterPed(this, m_attractor);
    };
    // Here a timer of 0 counts as run out, unlike in the ending check of ProcessObjective.
    // SetObjective zeroes the timer, so whoever gives a ped one of these objectives has to start
    // it afterwards, or the ped leaves the point in its first frame.
    if (m_objectiveTimer == 0 || ObjectivePassed(m_objectiveTimer)) {
        m_objectiveTimer = 0;
        leave();
        return;
    }
    const CVector own = GetPosition();
    const float dx = m_objectivePosition.x - own.x, dy = m_objectivePosition.y - own.y;
    const float s = dx * dx + dy * dy;
    if (m_objective == 53) {
        // The distance is squared, so a running ped slows to a walk within 4 of the van, and
        // further down within 2 of a shelter.
        if (m_moveState == PED_MOVE_RUN && s < 16.0f) {
            SetMoveState(PED_MOVE_WALK);
            m_pedFlags.runToTarget = 0;
        }
        const CVehicle* van = m_attractor ? registry->FindVehicleOfEffect(m_attractor->GetEffect()) : nullptr;
        if (!CPedUsePointRegistry::IsVanServing(van)) {
            leave();
            return;
        }
    } else if (m_objective == 45) {
        if (m_moveState == PED_MOVE_RUN && s < 4.0f) {
            SetMoveState(PED_MOVE_WALK);
            m_pedFlags.runToTarget = 0;
        }
        if (m_attractor && CWeather::Rain < 0.2f) {
            leave();
            return;
        }
    }
    // Still too far away: the seek is renewed when the ped is not seeking or its stuck timer has
    // passed, and left alone otherwise so that it is not restarted in each frame.
    if (s > m_seekDistance * m_seekDistance) {
        if (!(m_state == PED_STATE_SEEK_POS && !ObjectivePassed(m_stuckTimer)))
            SetSeekPosition(m_objectivePosition, m_seekDistance);
        return;
    }
    // This is done once per arrival. The sine and cosine fold the difference into half a turn
    // either way, so the ped turns the short way round: from 3.0 to -3.0 the difference of -6.0
    // becomes 0.283, and the target heading is 3.283.
    if (!m_pedFlags.b5) {
        const float diff = m_objectiveHeading - m_heading;
        m_targetHeading = m_heading + std::atan2(std::sin(diff), std::cos(diff));
        m_headingRate = 3.5f;
        m_pedFlags.b5 = 1;
        m_pedFlags.turnAroundOnce = 0;
    }
    // The difference is folded in the same way before it is compared: headings of 3.0 and -3.0 are
    // 0.283 apart, not 6.0. Until the ped is within tolerance it stands and turns.
    const float off = std::fabs(std::remainder(m_heading - m_objectiveHeading, 2.0f * kObjectivePi));
    if (off >= m_headingTolerance) {
        SetMoveState(PED_MOVE_STILL);
        return;
    }
    // The turn stops where it is, within tolerance, and the rate raised above for turning is put
    // back.
    m_targetHeading = m_heading;
    m_pedFlags.restoreObjective = 1;
    m_pedFlags.objectiveReached = 1;
    m_pedFlags.b5 = 0;
    RestoreHeadingRate();
    // The point is held in a local because it is still needed for its wait time after
    // ClearObjective has run.
    CPedUsePoint* point = m_attractor;
    registry->SetPedArrived(this, point);
    if (!registry->QueryPed(this, point)) {
        // Its turn has not come: it waits.
        m_pedFlags.restoreObjective = 0;
        m_pedFlags.objectiveReached = 0;
        m_pendingObjective = 0;
        m_objective = 1;
        m_objectiveTimer = 0;
        return;
    }
    const int32_t objective = m_objective;
    switch (objective) {
    case 39: {
        // The flag is read before ClearObjective, which comes ahead of the wait state because it
        // makes the ped idle and still.
        const bool reversed = m_pedFlags.turnAroundOnce;
        ClearObjective();
        SetWaitState(reversed ? WAIT_SIT_DOWN_RVRS : WAIT_SIT_DOWN);
        break;
    }
    case 40:
        ClearObjective();
        SetWaitState(WAIT_USE_ATM);
        break;
    case 43:
        ClearObjective();
        // The follow-up objective is written directly, as SetObjective could queue it or store
        // another. Here 43 leads to 52, and below 45 leads to 48 and 53 to 54.
        m_objective = 52;
        break;
    case 44:
        ClearObjective();
        m_pendingObjective = 0;
        m_objective = 1;
        m_objectiveTimer = ObjectiveNow() + (point ? point->GetWaitTime() : 0);
        break;
    case 45:
        m_pendingObjective = 0;
        m_objective = 48;
        break;
    case 53:
        m_pendingObjective = 0;
        m_objective = 54;
        break;
    default: break;
    }
    // The flags set on arrival are taken back, or the ending check would finish the follow-up
    // objective in the next frame.
    m_pedFlags.restoreObjective = 0;
    m_pedFlags.objectiveReached = 0;
}

void CPed::ProcessGoToPedObjective(CPed* target, const CVector& offset, float distance)
{
    if (!target) {
        SetObjective(0);
        return;
    }
    if (!ObjectivePassed(m_stuckTimer))
        return;
    // Hassling goes up to 1. Otherwise 2 is close enough, or 3 when the target sits in a vehicle.
    const float arrival = m_objective == 14 ? 1.0f : target->m_inVehicle ? 3.0f : 2.0f;
    if (distance <= arrival) {
        // The arrival is reported but the objective is not ended, so 12 and 13 go on following
        // when the target moves off.
        m_pedFlags.objectiveReached = 1;
        if (m_state != PED_STATE_ATTACK) {
            SetIdle();
            SetRef(m_lookTarget, static_cast<CEntity*>(target));
            TurnToLookTarget();
        }
        // More than 2 away counts as arrived just for a target in a vehicle, whose move state is
        // then copied; otherwise the ped stands still.
        SetMoveState(distance > 2.0f ? target->m_moveState : PED_MOVE_STILL);
        if (m_objective == 14) {
            Say(135);
            target->Say(127);
            const uint32_t later = ObjectiveNow() + 3000;
            for (CPed* ped : {this, target}) {
                ped->m_stateTimer = later;
                ped->SetObjective(47);
            }
            // The offset points from this ped to the target, so its negative sends this ped away
            // while the target walks off the other way.
            m_wanderDirection = static_cast<uint8_t>(GetDirectionOctant(-offset.x, -offset.y));
            target->m_wanderDirection = static_cast<uint8_t>(GetDirectionOctant(offset.x, offset.y));
        }
    } else {
        SetSeekEntity(target, arrival);
        int32_t move;
        const CPed* leader = m_leader;
        // From 5 on the ped runs, or sprints if its leader does. Nearer it follows its leader's
        // pace; behind a player at 4 it runs when m_moveInput is 1.5 and walks when it is 1.0, and
        // below 3 it walks. Without a moving leader it walks up to 3 and runs beyond.
        if (distance >= 5.0f)
            move = leader && leader->m_moveState == PED_MOVE_SPRINT ? PED_MOVE_SPRINT : PED_MOVE_RUN;
        else if (leader && leader->m_moveState > PED_MOVE_STILL) {
            if (leader->IsPlayer()) {
                const auto* player = static_cast<const CPlayerPed*>(leader);
                move = distance < 3.0f ? PED_MOVE_WALK : player->m_moveInput >= 1.3f ? PED_MOVE_RUN : PED_MOVE_WALK;
            } else {
                move = leader->m_moveState;
            }
        } else {
            move = distance <= 3.0f ? PED_MOVE_WALK : PED_MOVE_RUN;
        }
        SetMoveState(move);
    }
    // This comes last because the branches above may have picked a run or a sprint, and 13 is to
    // be walked.
    if (m_objective == 13 && m_moveState > PED_MOVE_WALK)
        SetMoveState(PED_MOVE_WALK);
}

void CPed::ProcessDestroyCarObjective(const CVector& offset, float distance)
{
    CVehicle* v = m_objectiveVehicle;
    SetLookAtEntity(v, true, false);
    TurnToLookTarget();
    // An invalid weapon type falls back to the range of type 0, so the table is not read with a
    // bad index.
    const float range = CWeaponInfo::GetWeaponInfo(
                            CWeaponInfo::IsValidWeaponType(GetWeapon().m_type) ? GetWeapon().m_type : 0)
                            ->m_range;
    if (v->m_health <= 0.0f) {
        ClearLookFlag();
        m_pedFlags.restoreObjective = 1;
        m_pedFlags.objectiveReached = 1;
        return;
    }
    if (ObjectivePassed(m_decisionTimer) && distance < range) {
        // A clear shot from the gun hand to the car.
        const CVector from = GetPosition() + m_matrix.right * 0.5f + m_matrix.at * 0.6f;
        // The line runs the full weapon range in the car's direction: at distance 10 with a range
        // of 40 the offset is stretched four times. A distance of 0 would divide by zero, so the
        // line then stays a point.
        const CVector to = distance > 0.0f ? from + offset * (range / distance) : from;
        CColPoint point{};
        CEntity* hit = nullptr;
        // The first thing hit must be the car itself; a wall, a ped or another vehicle in between
        // holds the shot back. The next decision is put off either way.
        if (CWorld::ProcessLineOfSight(from, to, point, hit, true, true, true, true, false, false, false, false) &&
            hit == v) {
            SetAttack(v);
            SetRef(m_attackTarget, static_cast<CEntity*>(v));
            SetCooldownTimer(ObjectiveRandomMs(500, 2000));
        }
        // Near the car, or told to stay, the ped stands and tries again after 50 to 299 ms.
        // Farther off it waits 2000 to 4999 ms, and moves closer in the frames between.
        if (distance < 10.0f || m_pedFlags.stayPut) {
            ExtendDecisionTimer(ObjectiveRandomMs(50, 300));
            SetMoveState(PED_MOVE_STILL);
        } else {
            ExtendDecisionTimer(ObjectiveRandomMs(2000, 5000));
        }
        return;
    }
    if (m_state == PED_STATE_ATTACK || m_pedFlags.stayPut)
        return;
    if (range <= 5.0f) {
        if (range < std::fabs(offset.x) || range < std::fabs(offset.y) || (offset.z > -1.0f && offset.z < 0.3f)) {
            SetSeekEntity(v, 3.0f);
            SetMoveState(PED_MOVE_RUN);
        } else {
            SetIdle();
        }
    } else {
        // A ped with a longer range goes up to a quarter of it, so with a range of 40 it heads for
        // a distance of 10.
        SetSeekEntity(v, range * 0.25f);
        SetMoveState(PED_MOVE_RUN);
    }
    SetLookAtEntity(v, true, false);
}

void CPed::ProcessMugObjective(CPed* victim, float distance)
{
    constexpr uint32_t kGesture = 167;
    constexpr uint32_t kPunch = 60;  // "FIGHTppunch"
    constexpr uint32_t kWalk = 0;    // "walk_civi"
    constexpr uint32_t kKeepThenFree = ASSOC_RUNNING | ASSOC_FADEOUTWHENDONE | ASSOC_DELETEFADEDOUT;
    rw::Clump* clump =
        m_rwObject && m_rwObject->type == rw::OBJTYPE_CLUMP ? reinterpret_cast<rw::Clump*>(m_rwObject) : nullptr;
    // The limit is squared: 1.96 is 1.4 times 1.4. Outside it the ped walks up to the victim with
    // its walk played at 1.3 times the speed.
    if (distance * distance > 1.96f) {
        SetSeekEntity(victim, 1.0f);
        if (clump)
            if (CAnimBlendAssociation* walk = RpAnimBlendClumpGetAssociation(clump, kWalk))
                walk->speed = 1.3f;
        return;
    }
    const CVector& at = GetPosition();
    const CVector& to = victim->GetPosition();
    m_targetHeading = GetHeadingBetweenPoints(to.x, to.y, at.x, at.y);
    CAnimBlendAssociation* gesture = clump ? RpAnimBlendClumpGetAssociation(clump, kGesture) : nullptr;
    // The gesture counts as done when it has stopped or is past 80 percent of its length, at 1.6 s
    // for one of 2 s. With no gesture playing this is false, and the branch at the end starts one.
    const bool gestureDone = gesture && (!(gesture->flags & ASSOC_RUNNING) ||
                                         (gesture->hierarchy && gesture->currentTime > 0.8f * gesture->hierarchy->m_totalLength));
    if (gestureDone) {
        // The clump needs no test here, as a gesture can be found just when there is one.
        if (CAnimBlendAssociation* punch = CAnimManager::BlendAnimation(clump, 0, kPunch, 8.0f))
            punch->flags |= kKeepThenFree;
        victim->StartFightDefend(victim->GetDirectionQuadrant(at.x - to.x, at.y - to.y), 4, 5.0f);
        ReactToAttack(victim, this);
        victim->Say(125);
        Say(123);
        m_pedFlags.carriesMuggedMoney = 1;
        // This is read after ReactToAttack, which can change what the victim does, and before this
        // ped's own objective is cleared. It decides whether the mugger sprints off from a victim
        // that comes after it or just flees.
        const bool fightsBack = victim->m_objective == 8 && victim->m_objectiveTarget == this;
        ClearObjective();
        if (fightsBack) {
            SetObjective(10, victim);
            SetMoveState(PED_MOVE_SPRINT);
        } else {
            FleeFromPed(victim, 15000, true);
        }
        m_storedState = PED_STATE_WANDER_PATH;
    } else if (!gesture && victim->IsStateBelow47()) {
        const int32_t type = GetWeapon().m_type;
        // The ped changes to bare hands before the gesture, unless it already has none or carries
        // a bat.
        if (type != WEAPONTYPE_UNARMED && type != WEAPONTYPE_BASEBALLBAT)
            SetCurrentWeapon(WEAPONTYPE_UNARMED);
        if (clump)
            if (CAnimBlendAssociation* ask = CAnimManager::BlendAnimation(clump, 0, kGesture, 8.0f))
                ask->flags |= kKeepThenFree;
    }
}

void CPed::ProcessEnterCarObjective()
{
    CVehicle* v = m_objectiveVehicle;
    // Giving up brings back the earlier objective and state. The reference to the vehicle is
    // dropped just when the ped can act after that, so one that is busy keeps it.
    auto giveUp = [this]() {
        RestorePreviousObjective();
        RestorePreviousState();
        if (CanAct())
            SetRef(m_vehicle, static_cast<CVehicle*>(nullptr));
    };
    // The seats filled up while the ped was on its way. This is tested in each frame, and just for
    // passengers.
    if (m_objective == 17 && v && !m_inVehicle && v->m_passengerCount >= v->m_maxPassengers) {
        giveUp();
        return;
    }
    if (!v && !m_vehicle) {
        m_pedFlags.restoreObjective = 1;
        m_pedFlags.objectiveReached = 1;
        RestorePreviousState();
        return;
    }
    // Sitting in the wanted vehicle completes the objective. In a different one the ped does
    // nothing here and the objective stays.
    if (m_inVehicle) {
        if (m_vehicle == v) {
            m_pedFlags.restoreObjective = 1;
            m_pedFlags.objectiveReached = 1;
            RestorePreviousState();
        }
        return;
    }
    if (!ObjectivePassed(m_stateTimer)) {
        SetMoveState(PED_MOVE_STILL);
        return;
    }
    if (!CanAct())
        return;
    if (!v || v->m_health <= 0.0f) {
        giveUp();
        return;
    }
    // An overturned vehicle is given up, except for a bike.
    if (v->IsUpsideDown() && v->m_vehicleType != VEHICLE_TYPE_BIKE) {
        RestorePreviousObjective();
        RestorePreviousState();
        return;
    }
    if (v->m_vehicleType == VEHICLE_TYPE_BOAT) {
        // A ped already on its way over the deck keeps going.
        if (m_state != PED_STATE_SEEK_IN_BOAT)
            SetSeekInBoat(v);
    } else if (m_state != PED_STATE_SEEK_CAR) {
        SetSeekCar(v, 0);
    }
    if (m_moveState == PED_MOVE_STILL && !m_pedFlags.a15)
        SetMoveState(PED_MOVE_RUN);
    if ((v->GetPosition() - GetPosition()).Magnitude() > 30.0f) {
        // Nobody at its wheel and neither in view: the ped jumps closer to it unseen.
        if (!v->m_driver && !ObjectiveOnScreen(v) && !ObjectiveOnScreen(this))
            CatchUpWithEntity(v);
        // A scripted ped waits where it is and keeps the objective, unless a kill by any means is
        // pending. For that one giving up is better: 9 becomes current again and its step can
        // choose another vehicle. Players and unscripted peds give up as well.
        if (m_origin == PED_ORIGIN_SCRIPTED && m_pendingObjective != 9 && !IsPlayer()) {
            SetIdle();
            SetMoveState(PED_MOVE_STILL);
        } else {
            giveUp();
        }
    }
}
