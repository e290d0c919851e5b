// The vehicle AI.
//  1. State, hooks and the game's connections
//  2. The per-frame mission update (UpdateVehicleAI) and its mission rules
//  3. Occupants, destinations, giving way
//  4. Loaded models by class
//  5. Recent vehicles, counts, pool relief, the car generators' burst
//  6. The driving step: a mission's point turned into pedals and steering

#include "src/vehicles/VehicleAI.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "src/camera/Camera.h"
#include "src/core/FireManager.h"
#include "src/core/HookRegistry.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Pools.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/peds/Ped.h"
#include "src/peds/PedDamage.h"
#include "src/peds/PlayerPed.h"
#include "src/vehicles/Vehicle.h"
#include "src/vehicles/VehicleOccupants.h"
#include "src/world/World.h"
#include "src/world/Zones.h"
#include "streaming/FileLoaderLinks.h"
#include "streaming/Streaming.h"
#include "streaming/StreamingServices.h"

// Runs computer-driven vehicles as a state machine and keeps the shared tables used to pick, count
// and remove vehicles. UpdateVehicleAI moves a vehicle from mission to mission and sets short
// temporary actions in its m_ai; DriveAIVehicle reads the same m_ai, ends expired actions and
// turns the rest into pedals and steering. gVehicleAI holds the loaded models by class, the class
// lists, the counts and the recent vehicles. VehicleAI_InstallGame connects all this to streaming,
// the file loader, collisions and ped damage. InitialiseVehicleAI empties the tables, so models
// registered before it runs are lost.
CVehicleAIState gVehicleAI;
CVehicleAIServices gVehicleAIServices;
GAME_HOOK_TABLE("CVehicleAIServices", CVehicleAIServices, gVehicleAIServices, isEntityInRecordList);
uint8_t CarGenerators_ImmediateSpawnCount = 0;

// 1. State, hooks and the game's connections -------------------------------------------

void VehicleAIEmptyHook(CVehicle*) {}
// Does nothing, yet the mission code calls it wherever a vehicle drops back to cruising or to a
// more distant pursuit, so a body added here would run at each of those changes.
void VehicleEmptyHook(CVehicle*) {}
void VehicleControlEmptyHook1(CVehicle*) {}
void VehicleControlEmptyHook2(CVehicle*) {}
bool VehicleAIFalseHook(CVehicle*) { return false; }
bool VehicleAIFalseHook2(CVehicle*) { return false; }

// Starts the bookkeeping afresh. Setting startupCountdown to 2 also rearms the one burst that
// BoostCarGeneratorsIfFewCars can give.
void InitialiseVehicleAI()
{
    CVehicleAIState& s = gVehicleAI;
    s.ambientCount = s.ambientLawCount = 0;
    s.creatorCounts[0] = s.creatorCounts[1] = s.creatorCounts[2] = 0;
    CVehicle::ms_dutyCount[0] = CVehicle::ms_dutyCount[1] = 0;
    s.startupCountdown = 2;
    s.globalFactor = 1.0f;
    ClearRecentVehicles();
    for (int32_t c = 0; c < kVehicleAIClasses; c++) {
        // The -1 fill is needed, not just tidy: RemoveModelFromLoadedGroup finds the end of a
        // group by the first -1, not by count.
        std::fill(std::begin(s.loaded[c].models), std::end(s.loaded[c].models), int16_t{-1});
        std::fill(std::begin(s.loaded[c].cumulativeWeights), std::end(s.loaded[c].cumulativeWeights), 0);
        s.loaded[c].count = 0;
        s.loaded[c].requests = 0;
        // Old model ids may stay in the class list, since AddModelToClassList writes from index
        // count upwards and overwrites them.
        s.classes[c].count = 0;
    }
}

// Puts the vehicle on mission 1 with no temporary action. lastMovingTime and drivingMode are left
// alone, so a caller that wants a temporary action or another mode has to set it after this call.
void CVehicle::InitTimers()
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    m_ai.mission = 1;
    m_ai.tempAction = 0;
    m_ai.stuckSince = now;
    m_ai.tempActionEndTime = now;
}

// Stops the mission for good, not just for the reaction: when the temporary action runs out,
// mission and cruise speed are still 0 until something sets them again.
void MakeVehicleReactToHurtDriver(CVehicle* vehicle)
{
    if (!vehicle)
        return;
    CAutoPilot& ai = vehicle->m_ai;
    ai.mission = 0;
    ai.cruiseSpeed = 0;
    ai.tempAction = kTempActionDriverHurt;
    ai.tempActionEndTime = CTimer::GetTimeInMilliseconds() + kDriverHurtReactionMs;
}

namespace {

// The file loader's handler that was in place before ours; it is kept so that it can be called
// first and put back on removal.
void (*gVehicleAIPreviousVehicleData)(CBaseModelInfo*, const VehicleObjectLine&) = nullptr;

void VehicleAIInitTimersHook(CPhysical* vehicle) { static_cast<CVehicle*>(vehicle)->InitTimers(); }
// A vehicle that goes is also no longer a recent one.
void VehicleAITypeCountsHook(CVehicle* vehicle, bool created)
{
    // The hook says "created" while the counter wants "removing", hence the negation. Forgetting
    // the vehicle on the way out keeps gVehicleAI.recent from holding a pointer to a vehicle that
    // is gone.
    UpdateVehicleTypeCounts(vehicle, !created);
    if (!created)
        ForgetRecentVehicle(vehicle);
}

// Gives null for an unknown id and for a model of another type, so the downcast is made only after
// m_type has been checked.
const CVehicleModelInfo* VehicleModel(int32_t modelId)
{
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(modelId);
    return info && info->m_type == MITYPE_VEHICLE ? static_cast<const CVehicleModelInfo*>(info) : nullptr;
}

// Returns -1 for anything that is not a vehicle or whose class lies beyond the tables, so a result
// of 0 or more can be used as an index into them.
int32_t VehicleAIClassOf(int32_t modelId)
{
    const CVehicleModelInfo* model = VehicleModel(modelId);
    return model && model->m_vehicleClass < kVehicleAIClasses ? model->m_vehicleClass : -1;
}

// The model's m_frequency becomes its weight in the random choice made by
// ChooseModelFromLoadedGroup.
void VehicleAIModelLoaded(int32_t modelId)
{
    if (const CVehicleModelInfo* model = VehicleModel(modelId))
        AddModelToLoadedGroup(modelId, model->m_vehicleClass, model->m_frequency);
}

void VehicleAIModelRemoved(int32_t modelId)
{
    if (const CVehicleModelInfo* model = VehicleModel(modelId))
        RemoveModelFromLoadedGroup(modelId, model->m_vehicleClass);
}

// Extends the loader's handler instead of replacing it: the previous one runs first, then lines
// marked for the class list are entered in it.
void VehicleAISetVehicleData(CBaseModelInfo* info, const VehicleObjectLine& line)
{
    if (gVehicleAIPreviousVehicleData)
        gVehicleAIPreviousVehicleData(info, line);
    if (line.addToClassList && line.hasClass)
        AddModelToClassList(line.id, line.vehicleClass);
}

}  // namespace

// Switches every connection on or off. The link structures are fetched, changed and written back
// whole, so the fields that belong to other systems keep their values.
void VehicleAI_InstallGame(bool on)
{
    CPhysical::ms_collisionHooks.vehicleInitTimers = on ? VehicleAIInitTimersHook : nullptr;
    CVehicle::ms_services.updateTypeCounts = on ? VehicleAITypeCountsHook : nullptr;
    StreamingLinks links = Streaming_GetLinks();
    links.vehicleClassOf = on ? VehicleAIClassOf : nullptr;
    links.addModelToLoadedGroup = on ? VehicleAIModelLoaded : nullptr;
    links.removeModelFromLoadedGroup = on ? VehicleAIModelRemoved : nullptr;
    Streaming_SetLinks(links);
    CPedDamageServices damage = PedDamageServices_Get();
    damage.carDriverHurt = on ? MakeVehicleReactToHurtDriver : nullptr;
    PedDamageServices_Set(&damage);
    FileLoaderLinks loader = FileLoader_GetLinks();
    // Without this test a second call with on set would save our own handler as the previous one,
    // and VehicleAISetVehicleData would then call itself without end. Switching off restores the
    // old handler only while ours is still the one in place.
    if (on && loader.setVehicleData != VehicleAISetVehicleData) {
        gVehicleAIPreviousVehicleData = loader.setVehicleData;
        loader.setVehicleData = VehicleAISetVehicleData;
        FileLoader_SetLinks(loader);
    } else if (!on && loader.setVehicleData == VehicleAISetVehicleData) {
        loader.setVehicleData = gVehicleAIPreviousVehicleData;
        FileLoader_SetLinks(loader);
        gVehicleAIPreviousVehicleData = nullptr;
    }
}

// 2. The per-frame mission update ------------------------------------------------------

namespace {

constexpr float kMovingSpeedSqr = 0.000324f;  // 0.018 units a step

float Horizontal(const CVector& a, const CVector& b) { return std::hypot(a.x - b.x, a.y - b.y); }
float HorizontalSpeedSqr(const CVector& v) { return v.x * v.x + v.y * v.y; }

CPed* LocalPlayer() { return GetLocalPlayerPed(); }

CVehicle* PlayerVehicle()
{
    CPed* player = LocalPlayer();
    return player && player->m_inVehicle ? player->m_vehicle : nullptr;
}

// Uses the vehicle's position while the player sits in one. With no player at all it gives the
// origin, so distances are then measured to the middle of the map.
CVector PlayerPosition()
{
    if (CVehicle* vehicle = PlayerVehicle())
        return vehicle->GetPosition();
    CPed* player = LocalPlayer();
    return player ? player->GetPosition() : CVector(0.0f, 0.0f, 0.0f);
}

bool IsLaw(const CVehicle* v) { return v->GetFlag(VEHICLE_FLAG_LAW_ENFORCER); }

// Flag 0x10 counts as arrived at any distance, and BeyondFarRadius answers false for the same
// flag, so such a vehicle goes over to the close mission and is not sent back by distance.
bool Arrived(const CVehicle* v, float distance)
{
    return distance < static_cast<float>(v->m_ai.arriveDistance) || (v->m_ai.flags & 0x10);
}

// The far limit lies beyond the arrival limit so that a vehicle on the edge does not flip between
// two missions each frame. With an arriveDistance of 10 it arrives below 10 and falls back only
// past 15; law vehicles use 50 whatever their arriveDistance.
bool BeyondFarRadius(const CVehicle* v, float distance)
{
    if (v->m_ai.flags & 0x10)
        return false;
    const float far = IsLaw(v) ? 50.0f : static_cast<float>(v->m_ai.arriveDistance) + 5.0f;
    return distance > far;
}

// Back to mission 1, or to mission 0 while the player's zone attributes have bit 0x10. The cruise
// speed is kept, which is where this differs from ReturnToCruising.
void CruiseReset(CVehicle* v)
{
    VehicleEmptyHook(v);
    v->m_ai.drivingMode = 0;
    v->m_ai.mission = 1;
    v->m_sirenOn = 0;
    if (CAttributeZones::ms_playerAttributes & 0x10)
        v->m_ai.mission = 0;
}

// Sets a cruise speed of 17 and leaves drivingMode as it is; unlike CruiseReset it does not look
// at the zone.
void ReturnToCruising(CVehicle* v)
{
    VehicleEmptyHook(v);
    v->m_ai.mission = 1;
    v->m_sirenOn = 0;
    v->m_ai.cruiseSpeed = 17;
}

// Works for missions 3 and 5. The caller runs CruiseReset straight afterwards, which sets mission
// and siren again, so what lasts from here is the temporary action, the cruise speed, the timers
// and the orders to the occupants.
void ChaseRules(CVehicle* v)
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    const uint8_t mission = v->m_ai.mission;
    const CVector player = PlayerPosition();
    if (BeyondFarRadius(v, Horizontal(v->GetPosition(), player))) {
        v->m_ai.mission = mission == 3 ? 2 : 4;
        v->m_sirenOn = 0;
        v->m_hornTimer = 0;
    } else {
        CVehicle* pv = PlayerVehicle();
        const float slow = mission == 3 ? 0.05f : 0.04f;
        const float pvSpeed = pv ? pv->m_moveSpeed.Magnitude() : 0.0f;
        // On mission 3, touching the player's vehicle makes this one back off: 800 ms if the
        // player is nearly at rest, only 50 ms if he is still moving. Temporary actions 6 and 7
        // are left to finish.
        if (mission == 3 && pv && v->GetHasCollidedWith(pv) && v->m_ai.tempAction != 6 && v->m_ai.tempAction != 7) {
            v->m_ai.tempAction = 2;
            v->m_ai.tempActionEndTime = now + (pvSpeed < 0.05f ? 800 : 50);
        }
        if (pv && pvSpeed < slow) {
            // The time step counts fiftieths of a second, so a step of 1 adds 20 ms and the 2500
            // ms limit below is passed on the 126th such frame. The cap at 65535 keeps the 16-bit
            // timer from wrapping round to a small value.
            const float grown = static_cast<float>(v->m_ai.playerStoppedTimer) + CTimer::GetTimeStep() / 50.0f * 1000.0f;
            v->m_ai.playerStoppedTimer = static_cast<uint16_t>(std::min(grown, 65535.0f));
        } else {
            v->m_ai.playerStoppedTimer = 0;
        }
        // A player on foot or upside down counts as stopped at once; one sitting in an upright
        // vehicle has to stay slow for more than 2.5 seconds, so a short halt does not bring the
        // occupants out.
        const bool playerStopped = !pv || pv->IsUpsideDown() || (pvSpeed < slow && v->m_ai.playerStoppedTimer > 2500);
        if (playerStopped && IsLaw(v) && !(v->m_modelIndex == 432 && v->m_randomSeed < 10001) &&
            Horizontal(v->GetPosition(), player) < 10.0f) {
            MakeVehicleOccupantsLeave(v);
            v->m_ai.cruiseSpeed = 0;
            v->m_ai.mission = 0;
            v->m_sirenOn = 0;
        }
    }
    if (IsLaw(v))
        LimitCruiseSpeedNearIdlePlayer(v);
}

// Missions 9 and 13: close to the destination.
void CloseToDestination(CVehicle* v, bool duty, float radius, uint8_t backTo)
{
    const float d = Horizontal(v->GetPosition(), v->m_ai.destination);
    // Tested before the stopping radius, so a vehicle on duty goes to mission 10 from 20 away and
    // never reaches the plain stop below.
    if (duty && (v->GetFlag(VEHICLE_FLAG_DUTY_1) || v->GetFlag(VEHICLE_FLAG_DUTY_2)) && d < 20.0f) {
        v->m_ai.mission = 10;
    } else if (d < radius) {
        v->m_ai.mission = 0;
        v->m_ai.tempAction = 0;
        // The flag is cleared once used, so the occupants are ordered out a single time for each
        // request.
        if (v->GetFlag(VEHICLE_FLAG_LEAVE_AT_DESTINATION)) {
            MakeVehicleOccupantsLeave(v);
            v->SetFlag(VEHICLE_FLAG_LEAVE_AT_DESTINATION, false);
        }
    } else if (d > static_cast<float>(v->m_ai.arriveDistance) + 5.0f && !(v->m_ai.flags & 0x10) &&
               CTimer::GetFrameCounter() % 8 == 0) {
        v->m_ai.tempAction = 0;
        v->m_ai.mission = backTo;
    }
}

// Waits until the vehicle has almost stopped, then settles each duty. The flag and its counter in
// ms_dutyCount have to change together, and the counter is held at 0 or above.
void EmergencyArrival(CVehicle* v)
{
    if (HorizontalSpeedSqr(v->m_moveSpeed) >= 0.01f * 0.01f)
        return;
    if (v->GetFlag(VEHICLE_FLAG_DUTY_1)) {
        ReturnToCruising(v);
        v->SetFlag(VEHICLE_FLAG_DUTY_1, false);
        CVehicle::ms_dutyCount[0] = std::max(0, CVehicle::ms_dutyCount[0] - 1);
    }
    if (v->GetFlag(VEHICLE_FLAG_DUTY_2)) {
        float unused = 0.0f;
        // With a fire found for the destination the crew gets out and mission 11 begins; the duty
        // flag and the count stay, since the duty is still going on. Otherwise the vehicle is
        // released to cruise.
        if (Fires_FindNearest(&gFireManager, &unused, v->m_ai.destination.x, v->m_ai.destination.y)) {
            MakeVehicleOccupantsLeave(v);
            v->m_ai.mission = 11;
        } else {
            ReturnToCruising(v);
            v->SetFlag(VEHICLE_FLAG_DUTY_2, false);
            CVehicle::ms_dutyCount[1] = std::max(0, CVehicle::ms_dutyCount[1] - 1);
        }
    }
}

void FollowTarget(CVehicle* v)
{
    CVehicle* target = v->m_ai.targetVehicle;
    if (!target) {
        v->m_ai.mission = 0;
        return;
    }
    if (target == PlayerVehicle())
        CruiseReset(v);
    // This test comes after the reset for the player's vehicle, so a distant target still leads to
    // mission 15 even when the player sits in it.
    if (BeyondFarRadius(v, Horizontal(v->GetPosition(), target->GetPosition()))) {
        v->m_ai.mission = 15;
        VehicleEmptyHook(v);
    } else if (v->GetHasCollidedWith(target) && v->m_moveSpeed.Magnitude() < 0.04f) {
        v->m_ai.tempAction = 2;
        v->m_ai.tempActionEndTime = CTimer::GetTimeInMilliseconds() + 800;
    }
}

// One step of the mission machine. Most trips come as pairs, one mission for the approach and one
// for being close: 8 and 9, 12 and 13, 15 and 16, 17 and 18. Arrived moves a vehicle to the close
// one and distance moves it back. A pursuit that has lost its target vehicle falls to mission 0.
// Missions without a case stay as they are.
void MissionSwitch(CVehicle* v)
{
    CAutoPilot& ai = v->m_ai;
    const CVector position = v->GetPosition();
    switch (ai.mission) {
    case 2:
    case 4:
    case 21:
    case 24:
    case 26:
        CruiseReset(v);
        break;
    case 3:
    case 5:
        ChaseRules(v);
        CruiseReset(v);
        break;
    case 8:
        if (Arrived(v, Horizontal(position, ai.destination)))
            ai.mission = 9;
        break;
    case 9:
        CloseToDestination(v, true, 3.0f, 8);
        break;
    case 10:
        EmergencyArrival(v);
        break;
    case 12:
        if (Arrived(v, Horizontal(position, ai.destination)))
            ai.mission = 13;
        break;
    case 13:
        CloseToDestination(v, false, 1.0f, 12);
        break;
    case 15:
        if (!ai.targetVehicle)
            ai.mission = 0;
        else if (Arrived(v, Horizontal(position, ai.targetVehicle->GetPosition())))
            ai.mission = 16;
        break;
    case 16:
        FollowTarget(v);
        break;
    case 17:
        if (!ai.targetVehicle) {
            ai.mission = 0;
        } else if (Arrived(v, Horizontal(position, ai.targetVehicle->GetPosition()))) {
            ai.mission = 18;
            if (CVehicle::IsSirenModel(v))
                v->m_sirenOn = 1;
        }
        break;
    case 18:
        if (!ai.targetVehicle) {
            ai.mission = 0;
        } else if (BeyondFarRadius(v, Horizontal(position, ai.targetVehicle->GetPosition()))) {
            ai.mission = 17;
            v->m_sirenOn = 0;
            v->m_hornTimer = 0;
            VehicleEmptyHook(v);
        }
        break;
    case 25: {
        const float d = Horizontal(position, PlayerPosition());
        // Mission 25 goes on only while the player is between 13 and 70 away and his zone lacks
        // bit 0x10; otherwise the occupants get out and the vehicle stays on mission 11.
        if (d < 13.0f || d > 70.0f || (CAttributeZones::ms_playerAttributes & 0x10)) {
            MakeVehicleOccupantsLeave(v);
            ai.cruiseSpeed = 0;
            ai.mission = 11;
        }
        break;
    }
    default:
        break;
    }
}

}  // namespace

// The missions come first, because the checks after them read the mission they leave. Later checks
// may replace a temporary action set earlier in the same call. Only the two AI statuses run the
// mission machine; the rest of the function runs for any status.
void UpdateVehicleAI(CVehicle* v)
{
    if (!v)
        return;
    CAutoPilot& ai = v->m_ai;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    const uint8_t status = v->GetStatus();
    if (status == VEHICLE_STATUS_ABANDONED || status == VEHICLE_STATUS_WRECKED) {
        ai.mission = 0;
        ai.cruiseSpeed = 0;
    } else if (status == VEHICLE_STATUS_AI || status == VEHICLE_STATUS_AI_HIT) {
        MissionSwitch(v);
    }

    const float speedSqr = HorizontalSpeedSqr(v->m_moveSpeed);
    if (speedSqr > kMovingSpeedSqr)
        ai.lastMovingTime = ai.stuckSince = now;

    // Stuck against something: back off for a moment.
    const bool ambientCruising = v->m_createdBy == 1 && ai.mission == 1;
    // Modes 0 and 4 do not push their way free, except in vehicles whose m_createdBy is 2.
    const bool calmStyle = (ai.drivingMode == 0 || ai.drivingMode == 4) && v->m_createdBy != 2;
    if (status == VEHICLE_STATUS_AI_HIT && ai.tempAction == 0 && ai.mission != 0 && ai.mission != 6 &&
        ai.mission != 11 && ai.cruiseSpeed != 0 && !ambientCruising && !calmStyle) {
        // Only time spent in contact counts as stuck: once the last collision is more than 500 ms
        // old the clock starts again, so a vehicle waiting at a distance never backs off here.
        if (now - v->m_lastCollisionTime > 500)
            ai.stuckSince = now;
        if (speedSqr < kMovingSpeedSqr && now - ai.stuckSince > 2000) {
            ai.tempAction = 2;
            // The short 750 ms applies to mission 1 in vehicles created by neither 1 nor 2, since
            // mission 0 and cruising vehicles with m_createdBy 1 were ruled out above. The others
            // reverse for 1500 ms.
            ai.tempActionEndTime = now + (v->m_createdBy != 2 && ai.mission <= 1 ? 750 : 1500);
            ai.stuckSince = now;
            // Raises the mode to at least 2 and never lowers it: 1 becomes 2, while 3 stays 3.
            if (v->m_createdBy == 1)
                ai.drivingMode = std::max<uint8_t>(ai.drivingMode, 2);
            v->UpdateDriverComment();
        }
    }

    // A long stop in traffic: some drivers give up waiting.
    const uint32_t previous = CTimer::GetPreviousTimeInMilliseconds();
    // One seed in eight qualifies. Comparing the previous frame's time as well makes this fire
    // only on the frame that crosses the limit: last moved at 100000, with frames at 129990 and
    // 130010, the waits are 29990 and 30010. Without it the action would start again on each later
    // frame.
    if ((v->m_randomSeed & 7) == 0 && ai.mission == 1 && now - ai.lastMovingTime > 30000 &&
        previous - ai.lastMovingTime <= 30000) {
        v->SetStatus(VEHICLE_STATUS_AI_HIT);
        // Has to come before the lines below, as it clears the temporary action that they set.
        v->InitTimers();
        ai.drivingMode = 2;
        ai.tempAction = 2;
        ai.tempActionEndTime = now + 400;
    }

    CVehicle* pv = PlayerVehicle();
    if (IsLaw(v) && (ai.mission == 2 || ai.mission == 3) && pv && pv->GetVehicleKind() == VEHICLE_KIND_BIKE)
        ai.mission = 4;

    // at is the vehicle's upward axis, so a z below -0.7 means it lies on its roof. The one-second
    // wait is renewed on each update for as long as that lasts.
    if (v->GetMatrix().at.z < -0.7f) {
        ai.tempAction = 1;
        ai.tempActionEndTime = now + 1000;
    } else if (ai.tempAction == 0 && ai.mission >= 2 && ai.mission <= 5 && pv && pv != v) {
        const float pvSpeed = pv->m_moveSpeed.Magnitude();
        const CVector offset = v->GetPosition() - pv->GetPosition();
        const CVector pvForward = pv->GetMatrix().up, forward = v->GetMatrix().up;
        // Tests whether the player is driving towards this vehicle. The dot product must exceed
        // half the product of the lengths, which means within 60 degrees, and no division is
        // needed, so a zero length does no harm. At speed 0.2 with this vehicle 20 straight ahead,
        // 4 is compared with 2. A faster player coming from behind, still more than 12 away, then
        // makes it brake for half a second.
        const float headsAt = pv->m_moveSpeed.x * offset.x + pv->m_moveSpeed.y * offset.y;
        const float lengths = std::sqrt(HorizontalSpeedSqr(pv->m_moveSpeed)) * std::hypot(offset.x, offset.y);
        if (pvSpeed > v->m_moveSpeed.Magnitude() && pvSpeed > 0.1f &&
            pvForward.x * forward.x + pvForward.y * forward.y > 0.0f && headsAt > 0.5f * lengths &&
            offset.Magnitude() > 12.0f) {
            ai.tempAction = 1;
            ai.tempActionEndTime = now + 500;
        }
    }

    CPed* player = LocalPlayer();
    if (v->m_driver && v->m_driver->m_objective == 9 && player &&
        (PlayerPosition() - v->GetPosition()).Magnitude() < 15.0f && (!pv || v->GetHasCollidedWith(pv))) {
        ai.tempAction = 1;
        ai.tempActionEndTime = now + 3000;
    }

    // For any given seed exactly one of the 256 random bytes gives a match, so the horn starts on
    // about one update in 256 while the siren is on.
    if (v->m_sirenOn && ((v->m_randomSeed & 0xFF) ^ (GetRandomNumber() & 0xFF)) == 0xAD)
        v->m_hornTimer = 45;

    const float target = ai.mission == 1 ? GetSpeedFactorForKind(ai.speedFactorKind) : 1.0f;
    const float step = 0.01f * CTimer::GetTimeStep();
    // The factor moves by 0.01 per unit of time step, so going from 1.0 to 1.5 takes about 50
    // steps, or one second. Jumping to the target when less than a step remains keeps it from
    // swinging around the value.
    if (std::fabs(target - ai.speedFactor) < step)
        ai.speedFactor = target;
    else
        ai.speedFactor += ai.speedFactor < target ? step : -step;
}

float GetSpeedFactorForKind(int32_t kind) { return kind == 1 ? 1.5f : kind == 2 ? 2.0f : 1.0f; }

// 3. Occupants, destinations, giving way ------------------------------------------------

namespace {

// Gives the same objective to driver and passengers. Sparing the player concerns the driver's seat
// only; passengers are not checked.
void SendOccupants(CVehicle* v, int32_t objective, bool withVehicle, bool spareThePlayer)
{
    if (!v)
        return;
    if (CPed* driver = v->m_driver) {
        if (!(spareThePlayer && driver->IsPlayer())) {
            VehiclePed_SetObjective(driver, objective, withVehicle ? v : nullptr);
            if (withVehicle && v->m_modelIndex == 416)
                VehiclePed_Say(driver, 142);
        }
    }
    uint32_t delay = 100;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    for (CPed* passenger : v->m_passengers) {
        if (!passenger)
            continue;
        // The passengers get out one after another.
        passenger->m_stateTimer = now + delay;
        VehiclePed_SetObjective(passenger, objective, withVehicle ? v : nullptr);
        // The first passenger waits 100 ms and each further one 200 to 399 ms more. A random value
        // of 0x8000 adds 300, so the second leaves at 400. Empty seats add nothing.
        delay += 200 + static_cast<uint32_t>(200.0f * static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f);
    }
}

}  // namespace

void MakeVehicleOccupantsLeave(CVehicle* vehicle) { SendOccupants(vehicle, 16, true, false); }

void MakeVehicleOccupantsFlee(CVehicle* vehicle) { SendOccupants(vehicle, 3, false, true); }

// Acts only for a player on foot who is nearly still and within 30. It lowers the cruise speed to
// 10 and never raises it, and nothing here restores the old value afterwards.
void LimitCruiseSpeedNearIdlePlayer(CVehicle* vehicle)
{
    CPed* player = LocalPlayer();
    if (!vehicle || !player || player->m_inVehicle || player->m_moveSpeed.Magnitude() >= 0.07f)
        return;
    if ((player->GetPosition() - vehicle->GetPosition()).Magnitude() < 30.0f)
        vehicle->m_ai.cruiseSpeed = std::min<uint8_t>(vehicle->m_ai.cruiseSpeed, 10);
}

// Starts a trip, or only moves the goal when one is already running on mission 8 or 9, so it can
// be called repeatedly without resetting speed and timers. Returns the horizontal distance to the
// point; the vehicle must not be null.
float SetVehicleDestination(CVehicle* vehicle, const CVector& point)
{
    CAutoPilot& ai = vehicle->m_ai;
    if (ai.mission != 8 && ai.mission != 9) {
        ai.drivingMode = 2;
        ai.tempAction = 0;
        ai.cruiseSpeed = 20;
        ai.stuckSince = CTimer::GetTimeInMilliseconds();
        vehicle->SetStatus(VEHICLE_STATUS_AI_HIT);
        // The hook answers false, so a new trip begins with mission 8 and reaches 9 through the
        // arrival test.
        ai.mission = VehicleAIFalseHook(vehicle) ? 9 : 8;
        // During a trip, shifts of up to 2 on both axes are ignored. They are measured from the
        // stored goal, so slow drift still gets through: a point moving 0.5 a call is taken over
        // on the fifth call, at 2.5.
        ai.destination = point;
    } else if (std::fabs(ai.destination.x - point.x) > 2.0f || std::fabs(ai.destination.y - point.y) > 2.0f) {
        ai.destination = point;
    }
    return Horizontal(vehicle->GetPosition(), point);
}

void SetVehicleDestinationAndStop(CVehicle* vehicle, const CVector& point)
{
    SetVehicleDestination(vehicle, point);
    vehicle->SetFlag(VEHICLE_FLAG_LEAVE_AT_DESTINATION, true);
    // Set after the call above, which puts the speed at 20 when it starts a trip. The leave flag
    // is used up by CloseToDestination.
    vehicle->m_ai.cruiseSpeed = 10;
}

// Clears the road ahead of a moving vehicle. The reach grows with speed: at 0.4 units a step it is
// 45 * 0.4 + 20 = 38. Below 0.1 nothing happens, which also keeps the division by s sound.
void MakeTrafficGiveWay(CVehicle* v)
{
    const float s = std::sqrt(HorizontalSpeedSqr(v->m_moveSpeed));
    if (s < 0.1f)
        return;
    const float range = 45.0f * s + 20.0f;
    const float dx = v->m_moveSpeed.x / s, dy = v->m_moveSpeed.y / s;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    CVehiclePool* pool = CPools::GetVehiclePool();
    for (int32_t i = pool ? pool->GetSize() - 1 : -1; i >= 0; i--) {
        CVehicle* p = pool->GetSlot(i);
        if (!p || p == v)
            continue;
        const uint8_t status = p->GetStatus();
        if ((p->m_vehicleType != 0 && p->m_vehicleType != 5) ||
            (status != VEHICLE_STATUS_AI && status != VEHICLE_STATUS_AI_HIT) || p->m_createdBy != 1 ||
            p->GetFlag(VEHICLE_FLAG_LAW_ENFORCER) || p->GetFlag(VEHICLE_FLAG_DUTY_1) || p->GetFlag(VEHICLE_FLAG_DUTY_2))
            continue;
        if (p->m_ai.drivingMode == 2)
            return;
        const CVector off = p->GetPosition() - v->GetPosition();
        const float r = std::hypot(off.x, off.y);
        // Written as negated comparisons so that a value that is not a number is rejected too.
        // Requiring r above 0 protects the division that follows.
        if (!(std::fabs(off.z) < 5.0f) || !(r < range) || !(r > 0.0f) ||
            !(std::sqrt(HorizontalSpeedSqr(p->m_moveSpeed)) > 0.05f))
            continue;
        const float c = (dx * off.x + dy * off.y) / r;
        if (!(c > 0.0f))
            continue;
        const CVector forward = p->GetMatrix().up;
        // Cars nearly straight ahead (cosine over 0.8) and heading much the same way are given an
        // action for one side; other cars in front are made to wait if they are coming closer.
        if (c > 0.8f && dx * forward.x + dy * forward.y > 0.7f) {
            if (p->m_ai.tempAction != 9 && p->m_ai.tempAction != 10) {
                // The sign of the cross product tells the side. For a vehicle heading along +y, a
                // car with positive off.x, to its right, gets action 9; one to the left or exactly
                // in line gets 10.
                p->m_ai.tempAction = off.x * dy - off.y * dx > 0.0f ? 9 : 10;
                p->m_ai.tempActionEndTime = now + 2000;
            }
            p->SetStatus(VEHICLE_STATUS_AI_HIT);
        } else if (p->m_moveSpeed.x * off.x + p->m_moveSpeed.y * off.y < 0.0f && p->m_ai.tempAction != 1) {
            p->m_ai.tempAction = 1;
            p->m_ai.tempActionEndTime = now + 2000;
        }
    }
}

// 4. Loaded models by class ------------------------------------------------------------

namespace {

bool ClassUsable(int32_t vehicleClass) { return vehicleClass >= 0 && vehicleClass < kVehicleAIClasses; }

}  // namespace

// Weighted choice over running totals. With totals 10, 30 and 60 and a random half, r is 30 and
// the second model is taken, the first whose total reaches r. requests goes up even when the group
// is empty and -1 is returned.
int32_t ChooseModelFromLoadedGroup(int32_t vehicleClass)
{
    if (!ClassUsable(vehicleClass))
        return -1;
    CLoadedCarGroup& g = gVehicleAI.loaded[vehicleClass];
    g.requests++;
    if (g.count <= 0)
        return -1;
    const int32_t last = g.cumulativeWeights[g.count - 1];
    const int32_t r = static_cast<int32_t>(static_cast<float>(last) * static_cast<float>(GetRandomNumber() & 0xFFFF) /
                                           65536.0f);
    for (int32_t i = 0; i < g.count; i++)
        if (g.cumulativeWeights[i] >= r)
            return g.models[i];
    return g.models[g.count - 1];
}

// values[1] to values[8] are read as rising limits out of 1000. With limits 200 and 500 first, a
// draw of 350 gives category 1; a draw at or above all eight gives 8.
int32_t ChooseVehicleCategory(const CZoneInfo& zone)
{
    const int32_t r = static_cast<int32_t>(1000.0f * static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f);
    for (int32_t k = 0; k < 8; k++)
        if (r < zone.values[k + 1])
            return k;
    return 8;
}

int32_t ChooseLoadedCarModel(const CZoneInfo& zone, int32_t* vehicleClass)
{
    int32_t model = -1;
    for (int32_t draw = 0; draw < 10; draw++) {
        // A pick is tested at the start of the next draw, before *vehicleClass is overwritten, so
        // the class handed back belongs to the returned model. On -1 the class still holds the
        // last draw's value.
        if (draw > 0 && model >= 0 && CStreaming::IsLoaded(model))
            return model;
        const int32_t r = static_cast<int32_t>(1000.0f * static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f);
        if (r < zone.values[12]) {
            *vehicleClass = 11;
            model = 426;
        } else {
            *vehicleClass = ChooseVehicleCategory(zone);
            model = ChooseModelFromLoadedGroup(*vehicleClass);
        }
    }
    return -1;
}

// Weights are stored as running totals: 10, 20 and 30 become 10, 30 and 60. A model beyond the
// group's capacity is dropped, and one added twice takes two entries.
void AddModelToLoadedGroup(int32_t model, int32_t vehicleClass, int32_t weight)
{
    if (!ClassUsable(vehicleClass))
        return;
    CLoadedCarGroup& g = gVehicleAI.loaded[vehicleClass];
    if (g.count >= kVehicleAIClassEntries)
        return;
    g.models[g.count] = static_cast<int16_t>(model);
    g.cumulativeWeights[g.count] = weight + (g.count > 0 ? g.cumulativeWeights[g.count - 1] : 0);
    g.count++;
}

void RemoveModelFromLoadedGroup(int32_t model, int32_t vehicleClass)
{
    if (!ClassUsable(vehicleClass))
        return;
    CLoadedCarGroup& g = gVehicleAI.loaded[vehicleClass];
    int32_t i = 0;
    while (i < kVehicleAIClassEntries && g.models[i] != model && g.models[i] != -1)
        i++;
    if (i < kVehicleAIClassEntries) {
        const int32_t own = g.cumulativeWeights[i] - (i > 0 ? g.cumulativeWeights[i - 1] : 0);
        // Closes the gap while keeping the order, and takes the removed weight off each later
        // total. Removing the second of 10, 30, 60 (own weight 20) leaves 10, 40. The freed last
        // place gets -1 so that the end marker stays right.
        for (; i + 1 < kVehicleAIClassEntries && g.models[i + 1] != -1; i++) {
            g.models[i] = g.models[i + 1];
            g.cumulativeWeights[i] = g.cumulativeWeights[i + 1] - own;
        }
        g.models[i] = -1;
        g.cumulativeWeights[i] = 0;
    }
    // A model that was not there still takes one off, so the count never reads below 0.
    g.count = std::max(0, g.count - 1);
}

void AddModelToClassList(int32_t model, int32_t vehicleClass)
{
    if (!ClassUsable(vehicleClass))
        return;
    CVehicleClassList& list = gVehicleAI.classes[vehicleClass];
    // A full list ignores further models, and nothing checks for duplicates.
    if (list.count < kVehicleAIClassEntries)
        list.models[list.count++] = static_cast<int16_t>(model);
}

// 5. Recent vehicles, counts, pool relief, the car generators' burst ---------------------

void RememberRecentVehicle(CVehicle* vehicle)
{
    CVehicleAIState& s = gVehicleAI;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // A vehicle already held only gets a new time, so it never fills more than one slot.
    for (int32_t i = 0; i < kVehicleAIRecentVehicles; i++)
        if (s.recent[i] == vehicle) {
            s.recentTime[i] = now;
            return;
        }
    int32_t slot = -1;
    for (int32_t i = 0; i < kVehicleAIRecentVehicles && slot < 0; i++)
        if (!s.recent[i])
            slot = i;
    // With no free slot the older entry gives way; on equal times it is slot 0. The comparison
    // looks at slots 0 and 1 only, so it depends on there being two.
    if (slot < 0)
        slot = s.recentTime[1] < s.recentTime[0] ? 1 : 0;
    s.recent[slot] = vehicle;
    s.recentTime[slot] = now;
}

// The slot's time is left behind, which does no harm: a free slot is chosen before times are
// compared.
void ForgetRecentVehicle(CVehicle* vehicle)
{
    for (CVehicle*& recent : gVehicleAI.recent)
        if (recent == vehicle)
            recent = nullptr;
}

void ClearRecentVehicles()
{
    for (int32_t i = 0; i < kVehicleAIRecentVehicles; i++) {
        gVehicleAI.recent[i] = nullptr;
        gVehicleAI.recentTime[i] = 0;
    }
}

// Counts by m_createdBy, plus a separate count of law vehicles among those with value 1. Both that
// field and the law flag must be the same on removal as on creation, or the totals drift; the
// floor at 0 only stops them going negative.
void UpdateVehicleTypeCounts(CVehicle* vehicle, bool removing)
{
    if (!vehicle)
        return;
    const auto step = [removing](int32_t& counter) { counter = removing ? std::max(0, counter - 1) : counter + 1; };
    switch (vehicle->m_createdBy) {
    case 1:
        step(gVehicleAI.ambientCount);
        if (vehicle->GetFlag(VEHICLE_FLAG_LAW_ENFORCER))
            step(gVehicleAI.ambientLawCount);
        break;
    case 2:
    case 3:
    case 4:
        step(gVehicleAI.creatorCounts[vehicle->m_createdBy - 2]);
        break;
    default:
        break;
    }
}

// Frees one vehicle at most, on one frame in eight, once fewer than 8 slots are left: a pool of
// 110 with 103 used has 7 free and qualifies. Of the vehicles that may go, the one nearest the
// camera is taken.
void RemoveVehicleNearCameraIfPoolFull()
{
    CVehiclePool* pool = CPools::GetVehiclePool();
    if (!pool || (CTimer::GetFrameCounter() & 7) != 3 || pool->GetSize() - pool->GetUsedCount() >= 8)
        return;
    const CVector camera = gCamera.GetPosition();
    CVehicle* nearest = nullptr;
    float best = 0.0f;
    for (int32_t i = 0; i < pool->GetSize(); i++) {
        CVehicle* v = pool->GetSlot(i);
        // A server vehicle belongs to the net game's pool, which holds it by its id.
        if (!v || v == gVehicleAI.recent[0] || v == gVehicleAI.recent[1] || v->GetFlag(VEHICLE_FLAG_KEEP_IN_FULL_POOL) ||
            v->m_netVehicleId >= 0 || !v->CanBeDeleted() || (gVehicleAIServices.isEntityInRecordList && gVehicleAIServices.isEntityInRecordList(v)))
            continue;
        const float d = (v->GetPosition() - camera).Magnitude();
        if (!nearest || d < best) {
            nearest = v;
            best = d;
        }
    }
    if (nearest) {
        // The world has to let go of the vehicle before it is deleted, or it would keep a pointer
        // to freed memory.
        CWorld::Remove(nearest);
        delete nearest;
    }
}

// Only calls with fewer than 30 ambient vehicles count down. From 2, the second such call orders
// the burst of 20; at 0 it stays quiet until InitialiseVehicleAI sets the countdown again.
void BoostCarGeneratorsIfFewCars()
{
    if (gVehicleAI.ambientCount < 30 && gVehicleAI.startupCountdown != 0) {
        if (--gVehicleAI.startupCountdown == 0)
            CarGenerators_ImmediateSpawnCount = 20;
    }
}

// 6. The driving step -----------------------------------------------------------------------

namespace {

constexpr float kDrivePi = 3.14159265f;

// Where the mission drives to: the destination, the target vehicle. The chases (2 to 5) are
// cruising again by the end of the mission update, and cruising and waiting have no point
// (no road following here): those keep their inputs.
bool DrivePoint(const CVehicle* v, CVector& point)
{
    switch (v->m_ai.mission) {
    case 8:
    case 9:
    case 12:
    case 13:
        point = v->m_ai.destination;
        return true;
    case 15:
    case 16:
    case 17:
    case 18:
        if (!v->m_ai.targetVehicle)
            return false;
        point = v->m_ai.targetVehicle->GetPosition();
        return true;
    default:
        return false;
    }
}

}  // namespace

// Temporary actions go before the mission. Waiting needs no goal and is handled first; backing off
// steers by the goal, so it comes after DrivePoint, and a mission without a point keeps its
// present inputs. The vehicle must not be null.
void DriveAIVehicle(CVehicle* v)
{
    CAutoPilot& ai = v->m_ai;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // An action is dropped here once its end time has passed, which lets the mission drive again
    // in the same call.
    if (ai.tempAction != 0 && now > ai.tempActionEndTime)
        ai.tempAction = 0;
    if (ai.tempAction == 1) {  // wait
        v->m_gasPedal = 0.0f;
        v->m_brakePedal = 1.0f;
        v->m_steerAngle = 0.0f;
        return;
    }
    CVector point;
    if (!DrivePoint(v, point))
        return;
    // A parked car rests: it must wake to drive off.
    if (v->m_flags.isStatic)
        v->SetIsStatic(false);

    const CVector& at = v->GetPosition();
    const CVector& forward = v->m_matrix.up;
    const CVector& right = v->m_matrix.right;
    const float dx = point.x - at.x;
    const float dy = point.y - at.y;
    const float distance = std::hypot(dx, dy);
    const float ahead = dx * forward.x + dy * forward.y;
    const float aside = dx * right.x + dy * right.y;
    // Positive: the point lies to the left.
    const float angle = distance > 0.0f ? std::atan2(-aside, ahead) : 0.0f;
    // The steering lock is given in degrees and turned into radians to match the angle. Without
    // handling data it is 0, so the wheels stay straight.
    const float lock = v->m_handling ? v->m_handling->m_steeringLock * kDrivePi / 180.0f : 0.0f;
    const float steer = std::fmax(-lock, std::fmin(angle, lock));
    // Speed along the vehicle's own heading, negative while it rolls backwards, so that the pedals
    // below answer with gas instead of brake.
    const float speed = DotProduct(v->m_moveSpeed, forward);

    if (ai.tempAction == 2) {  // back off: reverse, the wheels turned the other way
        v->m_gasPedal = -0.5f;
        v->m_brakePedal = 0.0f;
        v->m_steerAngle = -steer;
        return;
    }
    // The cruise speed over 60 is the speed in units a step (a fiftieth of a second):
    // halved on a sharp turn and, on the way to a destination, slowing within 10 of it.
    float wanted = static_cast<float>(ai.cruiseSpeed) / 60.0f * ai.speedFactor;
    if (std::fabs(angle) > kDrivePi / 4.0f)
        wanted *= 0.5f;
    // At a cruise speed of 20 and factor 1 the wanted speed is 0.333; 5 away from the goal it is
    // halved to 0.167. Pursuits of a target vehicle, missions 15 to 18, are not slowed this way.
    if (ai.mission >= 8 && ai.mission <= 13)
        wanted *= std::fmin(1.0f, distance / 10.0f);
    v->m_steerAngle = steer;
    if (speed < wanted) {
        // Gas starts at 0.3 and grows with the shortfall: 0.03 too slow gives 0.6, and 0.07 or
        // more gives full gas. The brake has no such base, so 0.05 too fast gives 0.5 and 0.1
        // gives full braking.
        v->m_gasPedal = std::fmin(1.0f, 0.3f + (wanted - speed) * 10.0f);
        v->m_brakePedal = 0.0f;
    } else {
        v->m_gasPedal = 0.0f;
        v->m_brakePedal = std::fmin(1.0f, (speed - wanted) * 10.0f);
    }
}
