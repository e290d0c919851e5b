// Vehicle damage.
//  1. The damage-status record
//  2. Door hinges
//  3. Weapon damage
//  4. Repair, the occupants' fate, the hit side
//  5. Bombs

#include "src/vehicles/VehicleDamage.h"

#include <cmath>
#include <initializer_list>

#include "src/audio/DMAudio.h"
#include "src/core/FireManager.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/peds/PedSpeech.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/world/References.h"
#include "src/vehicles/Vehicle.h"
#include "src/vehicles/VehicleOccupants.h"

// Tracks how badly a vehicle's parts are damaged, swings hinged parts, and carries a weapon hit
// through to fire, fleeing occupants or an explosion. ApplyDamage weighs an intensity by the
// factor of the struck component and advances the status record. ApplyWeaponDamage works on
// m_health instead: it filters out hits the vehicle is immune to, lets AI occupants react, and at
// zero health either calls BlowUp or starts m_bombTimer. The bomb methods share that timer and
// m_bombCulprit, and ProcessDelayedExplosion must run every frame for the countdown to end in
// BlowUp.
const float kVehicleDamageFactors[9] = {2.5f, 1.25f, 3.2f, 1.4f, 2.5f, 2.8f, 0.5f, 0.0f, 1.0f};

// 1. The damage-status record ---------------------------------------------------------

void CVehicleDamage::ResetDamageStatus()
{
    // A reset leaves the scale at 0, not at the 0.5 of a newly built record, and m_flag keeps its
    // value.
    m_scale = 0.0f;
    m_engineStatus = 0;
    for (uint8_t& wheel : m_wheelStatus)
        wheel = 0;
    for (uint8_t& door : m_doorStatus)
        door = 0;
    m_lightStatus = 0;
    m_panelStatus = 0;
}

void CVehicleDamage::SetEngineStatus(uint32_t status)
{
    // The cap comes before the narrowing to a byte; without it a status of 300 would wrap to 44.
    m_engineStatus = static_cast<uint8_t>(status > 250 ? 250 : status);
}

uint8_t CVehicleDamage::GetWheelStatus(int32_t wheel) const
{
    return wheel >= 0 && wheel < kVehicleDamageWheels ? m_wheelStatus[wheel] : 0;
}

void CVehicleDamage::SetWheelStatus(int32_t wheel, uint8_t status)
{
    if (wheel >= 0 && wheel < kVehicleDamageWheels)
        m_wheelStatus[wheel] = status;
}

uint8_t CVehicleDamage::GetDoorStatus(int32_t door) const
{
    return door >= 0 && door < kVehicleDamageDoors ? m_doorStatus[door] : 0;
}

void CVehicleDamage::SetDoorStatus(int32_t door, uint8_t status)
{
    if (door >= 0 && door < kVehicleDamageDoors)
        m_doorStatus[door] = status;
}

uint32_t CVehicleDamage::GetLightStatus(int32_t light) const
{
    return light >= 0 && light < kVehicleDamageLights ? (m_lightStatus >> (2 * light)) & 3u : 0;
}

void CVehicleDamage::SetLightStatus(int32_t light, uint32_t status)
{
    if (light < 0 || light >= kVehicleDamageLights)
        return;
    // Two bits per light: light 3 sits at shift 6, so the mask clears bits 6 and 7 before the new
    // value goes in. The status is cut to two bits so that it can't spill into the next light.
    const uint32_t shift = 2u * static_cast<uint32_t>(light);
    m_lightStatus = (m_lightStatus & ~(3u << shift)) | ((status & 3u) << shift);
}

uint32_t CVehicleDamage::GetPanelStatus(int32_t panel) const
{
    return panel >= 0 && panel < kVehicleDamagePanels ? (m_panelStatus >> (4 * panel)) & 15u : 0;
}

void CVehicleDamage::SetPanelStatus(int32_t panel, uint32_t status)
{
    if (panel < 0 || panel >= kVehicleDamagePanels)
        return;
    // Four bits per panel: panel 5 starts at bit 20. Clearing the old nibble first matters, since
    // an OR alone could only add bits.
    const uint32_t shift = 4u * static_cast<uint32_t>(panel);
    m_panelStatus = (m_panelStatus & ~(15u << shift)) | ((status & 15u) << shift);
}

bool CVehicleDamage::ProgressPanelDamage(int32_t panel)
{
    const uint32_t status = GetPanelStatus(panel);
    // GetPanelStatus reads 0 for a panel out of range, which looks like an intact one, so the
    // range needs its own test here.
    if (panel < 0 || panel >= kVehicleDamagePanels || status >= 3)
        return false;
    SetPanelStatus(panel, status + 1);
    return true;
}

namespace {

// Damage kinds of the factor table.
enum : int32_t {
    // The values index kVehicleDamageFactors, so they must stay in step with the order of that
    // table.
    kDamageKindPanel = 0,
    kDamageKindWheel = 1,
    kDamageKindDoor = 2,
    kDamageKindBonnet = 3,
    kDamageKindBoot = 4,
    kDamageKindLitPanel = 5,
    kDamageKindBody = 6,
};

// Where a component's damage is kept: the kind picks the factor and the array, the index the entry
// in it. Bonnet and boot share the door array as entries 0 and 1.
struct DamageComponentPart
{
    int32_t kind;
    int32_t index;  // within its group: wheel, door, panel (and light)
};

// The tests run in rising order and each relies on the ones before it: a body component that
// reached the wheel test would become wheel -1. Component 3 gives wheel 2, component 7 gives door
// 2 and component 16 gives panel 5. The caller must have checked the range, because anything
// larger falls through to the last return.
DamageComponentPart DamageComponentOf(int32_t component)
{
    if (component == VEHICLE_COMPONENT_BODY)
        return {kDamageKindBody, 0};
    if (component < VEHICLE_COMPONENT_BONNET)
        return {kDamageKindWheel, component - VEHICLE_COMPONENT_WHEEL_FIRST};
    if (component == VEHICLE_COMPONENT_BONNET)
        return {kDamageKindBonnet, 0};
    if (component == VEHICLE_COMPONENT_BOOT)
        return {kDamageKindBoot, 1};
    if (component < VEHICLE_COMPONENT_PANEL_FIRST)
        return {kDamageKindDoor, component - VEHICLE_COMPONENT_DOOR_FIRST + 2};
    if (component < VEHICLE_COMPONENT_PANEL5)
        return {kDamageKindLitPanel, component - VEHICLE_COMPONENT_PANEL_FIRST};
    return {kDamageKindPanel, component - VEHICLE_COMPONENT_PANEL_FIRST};
}

}  // namespace

// A part takes one step per call, however hard the hit. The weighted value must exceed 150, so a
// wheel (factor 1.25) needs an intensity above 120 and the body (0.5) one above 300.
bool CVehicleDamage::ApplyDamage(int32_t component, float intensity)
{
    if (component < 0 || component >= kVehicleDamageComponents)
        return false;
    const DamageComponentPart part = DamageComponentOf(component);
    float value = kVehicleDamageFactors[part.kind] * intensity;
    // Panel 4 is harder to damage than the other lit panels: 2.8 * 0.6 = 1.68, so it takes an
    // intensity of about 89.3 where they need about 53.6.
    if (component == VEHICLE_COMPONENT_PANEL_FIRST + 4)
        value *= 0.6f;
    // The body has no status of its own, so the caller just learns whether the hit was hard
    // enough.
    if (value <= 150.0f || part.kind == kDamageKindBody)
        return value > 150.0f;
    switch (part.kind) {
    case kDamageKindWheel:
        if (m_wheelStatus[part.index] != 2)
            ++m_wheelStatus[part.index];
        break;
    case kDamageKindDoor:
    case kDamageKindBonnet:
    case kDamageKindBoot:
        if (m_doorStatus[part.index] != 3)
            ++m_doorStatus[part.index];
        break;
    case kDamageKindLitPanel:
        // The light breaks on the first hit that counts, even when its panel is already at 3 and
        // can't go further.
        SetLightStatus(part.index, 1);
        ProgressPanelDamage(part.index);
        break;
    default:
        ProgressPanelDamage(part.index);
        break;
    }
    return true;
}

void CVehicleDamage::SetWreckedStatus()
{
    m_wheelStatus[0] = 2;
    for (uint8_t& door : m_doorStatus)
        door = 3;
    // Stepping until ProgressPanelDamage refuses brings both panels to 3 from whatever state they
    // were in. Of the wheels, just the first is marked missing.
    for (int32_t panel : {5, 6})
        while (ProgressPanelDamage(panel)) {
        }
    SetEngineStatus(250);
}

// 2. Door hinges -----------------------------------------------------------------------

float CDoor::GetFullAngle() const
{
    // The limits are compared by size because a hinge may open towards negative angles: with
    // limits 0 and -1.2 the full angle is -1.2.
    return std::fabs(m_closedAngle) > std::fabs(m_openAngle) ? m_closedAngle : m_openAngle;
}

float CDoor::GetShutAngle() const
{
    return std::fabs(m_openAngle) < std::fabs(m_closedAngle) ? m_openAngle : m_closedAngle;
}

// Sets the angle directly and keeps the one before it in m_prevAngle. A partly open door keeps its
// old m_state until the next Process call, while a ratio of 1 or more marks it as at the limit at
// once.
void CDoor::Open(float ratio)
{
    m_prevAngle = m_angle;
    const float full = GetFullAngle();
    if (ratio < 1.0f) {
        m_angle = full * ratio;
        // A door put back to angle 0 loses its swing, or the leftover speed would move it again on
        // the next Process call.
        if (m_angle == 0.0f)
            m_angularSpeed = 0.0f;
    } else {
        m_angle = full;
        m_state = 1;
    }
}

float CDoor::GetOpenRatio() const
{
    const float full = GetFullAngle();
    // A hinge whose limits are both 0 has no travel, and reading it as closed avoids a division by
    // zero.
    return full != 0.0f ? m_angle / full : 0.0f;
}

bool CDoor::IsFullyOpen() const { return std::fabs(m_angle) >= std::fabs(GetFullAngle()) - 0.5f; }

// The exact float comparison works because Process assigns the limit itself when the door reaches
// it.
bool CDoor::IsClosed() const { return m_angle == GetShutAngle(); }

// Turns the change in the vehicle's speed since the last call into a push on the hinge, then
// damps, moves and clamps the door. m_openAngle must be the larger of the two limits, since it is
// used as the upper bound and m_closedAngle as the lower.
void CDoor::Process(const CVehicle& vehicle)
{
    const CVector speed = vehicle.GetSpeed(CVector(1.0f, 0.0f, 0.0f));
    // The transposed matrix turns the world-space change into the vehicle's own axes, so the push
    // doesn't depend on the way the vehicle faces.
    const CVector change = Multiply3x3Transposed(speed - m_lastSpeed, vehicle.m_matrix);
    float push = 0.0f;
    if (m_axis == 2)
        push = m_direction == 0 ? change.y - change.x : -(change.y + change.x);
    else if (m_axis == 0)
        push = m_direction == 0 ? -(change.y + change.z) : change.y + change.z;
    // The cap keeps a crash from flinging the door, and the dead zone below lets it settle instead
    // of trembling on tiny changes.
    push = push < -0.2f ? -0.2f : push > 0.2f ? 0.2f : push;
    if (std::fabs(push) <= 0.002f)
        push = 0.0f;
    m_angularSpeed = (m_angularSpeed + push) * 0.945f;
    // The speed needs its own limit because pushes add up over frames: 0.2 a frame with a damping
    // of 0.945 would otherwise climb past 3.
    m_angularSpeed = m_angularSpeed < -0.3f ? -0.3f : m_angularSpeed > 0.3f ? 0.3f : m_angularSpeed;
    m_angle += m_angularSpeed;
    m_state = 0;
    if (m_angle > m_openAngle) {
        m_angle = m_openAngle;
        // The door bounces off its limit with 80 percent of its speed: arriving at 0.3 it leaves
        // at -0.24.
        m_angularSpeed *= -0.8f;
        m_state = 1;
    }
    if (m_angle < m_closedAngle) {
        m_angle = m_closedAngle;
        m_angularSpeed *= -0.8f;
        m_state = 2;
    }
    // Saved last, because the change above needs the value of the previous call.
    m_lastSpeed = speed;
}

// 3. Weapon damage ------------------------------------------------------------------------

namespace {

// The weapon, objective and comment numbers used below.
enum : int32_t {
    kWeaponRamming = 49,
    kWeaponFire = 37,
    kWeaponDelayedExplosion = 51,
    kObjectiveLeaveVehicle = 16,
    kCommentFleeVehicle = 121,
};

// The model flags of a car that is really a bike, helicopter, plane or boat.
constexpr uint32_t kDamageNotPlainCarFlags = 0x0F000000u;

bool DamageIsMeleeWeapon(int32_t w) { return w >= 0 && w <= 9; }

bool DamageIsBulletWeapon(int32_t w)
{
    return w == 22 || (w >= 24 && w <= 34) || w == 38 || w == 41 || w == 44 || w == 52;
}

bool DamageIsExplosionWeapon(int32_t w) { return w == 16 || w == 18 || w == 19 || w == kWeaponDelayedExplosion; }

// The chance out of 128 that a shot damages a random part.
int32_t DamagePartChance(int32_t weapon, bool playerDamager)
{
    switch (weapon) {
    case 22:
        return 10;
    case 24:
        return playerDamager ? 0 : 64;
    case 25:
    case 26:
    case 41:
        return 25;
    case 28:
    case 29:
    case 32:
    case 33:
    case 52:
        return 15;
    case 30:
    case 31:
        return playerDamager ? 0 : 15;
    default:
        return 0;
    }
}

// The null test comes first so that a missing damager can't match a player pointer that is null
// too. Comparing raw addresses relies on the CEntity part lying at the start of the ped or
// vehicle.
bool IsLocalPlayerOrTheirVehicle(const CEntity* entity)
{
    if (!entity)
        return false;
    return static_cast<const void*>(entity) == static_cast<const void*>(GetLocalPlayerPed()) ||
           static_cast<const void*>(entity) == static_cast<const void*>(GetLocalPlayerVehicle());
}

// A registered reference slot of the vehicle that a ped or vehicle may fill.
void SetDamageReference(CEntity*& slot, CEntity* entity) { SetRegisteredReference(slot, entity); }

// The AI's cruise-speed byte: a faster speed stays at the byte's top.
uint8_t DamageCruiseSpeed(float speed)
{
    // The bounds are tested before the cast, because converting a float outside the target's range
    // is undefined. 300 gives 255, and zero or less gives 0.
    return static_cast<uint8_t>(speed >= 255.0f ? 255 : speed > 0.0f ? static_cast<int32_t>(speed) : 0);
}

// Runs from 0 up to 65535/65536, so 1 is never returned.
float DamageRandomFraction() { return static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f; }

}  // namespace

void CVehicle::OnCatchFire()
{
    if (m_driver)
        m_driver->Say(kPedCommentBurning);
}

// The order is part of the behaviour: immunity first, then random part damage, the driver's
// flight, the health loss, the occupants' reaction and the fire. A hit that is filtered out leaves
// health, parts and last damager alone.
void CVehicle::ApplyWeaponDamage(CEntity* damager, int32_t weaponType, float amount, float hitX, float hitY)
{
    if (!GetFlag(VEHICLE_FLAG_CAN_BE_DAMAGED))
        return;
    const uint8_t status = GetStatus();
    // A player's vehicle takes half: a hit of 40 costs it 20 health. The status read here stays
    // that of the moment of the hit, while later tests call GetStatus again because it may have
    // changed.
    const float effective = status == VEHICLE_STATUS_PLAYER ? amount * 0.5f : amount;
    // With bit29 set, just the local player or their vehicle can harm it, so a hit without a
    // damager is dropped as well. A vehicle with player status skips this rule.
    if (status != VEHICLE_STATUS_PLAYER && m_flags.bit29 && !IsLocalPlayerOrTheirVehicle(damager))
        return;
    const CVehiclePedServices& services = VehiclePedServices_Get();
    // The statistic is raised before the immunity tests below, so a hit they reject still counts.
    if (effective > 10.0f && IsLocalPlayerOrTheirVehicle(damager) && status != VEHICLE_STATUS_WRECKED &&
        services.raiseVehicleDamageStats)
        services.raiseVehicleDamageStats(2, 1.0f);

    // A player's vehicle that already burns takes no more shots or blasts.
    const bool burningPlayerVehicle = status == VEHICLE_STATUS_PLAYER && m_health < 250.0f;
    if (DamageIsMeleeWeapon(weaponType) && m_flags.bit28)
        return;
    if (DamageIsBulletWeapon(weaponType) && (m_flags.bit25 || burningPlayerVehicle))
        return;
    if (DamageIsExplosionWeapon(weaponType) && (m_flags.bit17 || burningPlayerVehicle))
        return;
    if (weaponType == kWeaponFire && m_flags.bit26)
        return;
    if (weaponType == kWeaponRamming && m_flags.bit27)
        return;

    if (damager && damager->IsPed() &&
        (m_vehicleType == VEHICLE_TYPE_CAR || m_vehicleType == VEHICLE_TYPE_BIKE)) {
        const bool playerDamager = static_cast<const CPed*>(damager)->IsPlayer();
        const int32_t chance = DamagePartChance(weaponType, playerDamager);
        bool allowed = chance != 0 && !GetFlag(VEHICLE_FLAG_NO_BULLET_PANELS);
        if (allowed && playerDamager) {
            // Without the service the player's shots are taken to spare parts, so they break
            // nothing.
            const bool spare = services.playerShotsSpareParts ? services.playerShotsSpareParts() : true;
            const bool aiming = services.cameraInWeaponAimMode && services.cameraInWeaponAimMode();
            allowed = !spare && !aiming;
        }
        if (allowed && m_vehicleType == VEHICLE_TYPE_CAR && m_handling &&
            (m_handling->m_modelFlags & kDamageNotPlainCarFlags))
            allowed = false;
        // The draw gives 0 to 127, so a chance of 25 hits about one time in five. The hit side is
        // added to 13, giving 13 or 14 for the front and 15 or 16 for the rear.
        if (allowed && (GetRandomNumber() & 127) < chance)
            BurstTyre(static_cast<uint8_t>(13 + GetHitSide(hitX, hitY)), m_vehicleType == VEHICLE_TYPE_CAR);
    }

    // Zero health also means a delayed explosion may be counting down, and returning here keeps
    // further hits from restarting its timer.
    const float health = m_health;
    if (health <= 0.0f)
        return;

    // An ambient driver under fire may take off.
    if (m_createdBy == 1 && m_driver && (GetStatus() == VEHICLE_STATUS_AI || GetStatus() == VEHICLE_STATUS_AI_HIT) &&
        m_ai.drivingMode == 1 && m_randomSeed <= 22936) {
        const uint32_t now = CTimer::GetTimeInMilliseconds();
        m_ai.stuckSince = now;
        m_ai.tempActionEndTime = now;
        m_ai.mission = 2;
        if (m_handling)
            m_ai.cruiseSpeed = DamageCruiseSpeed(m_handling->m_transmission.m_topGearVelocity * 60.0f);
        SetStatus(VEHICLE_STATUS_AI_HIT);
    }
    // Recorded before the lethal branch so that the killing hit is recorded too.
    m_lastDamageWeapon = static_cast<uint8_t>(weaponType);
    m_lastDamager = damager;

    if (health <= effective) {
        m_health = 0.0f;
        if (weaponType == kWeaponDelayedExplosion) {
            // A draw of 0 would leave a vehicle at no health that never blows up.
            const int32_t delay = (GetRandomNumber() + 1000) & 2047;
            m_bombTimer = static_cast<int16_t>(delay > 0 ? delay : 1);
            SetDamageReference(m_bombCulprit, damager);
        } else {
            BlowUp(damager, false);
        }
        return;
    }

    m_health = health - effective;
    // The status is read again because the block above may just have made it AI_HIT.
    if (m_createdBy == 1 && m_vehicleType != VEHICLE_TYPE_BOAT &&
        (GetStatus() == VEHICLE_STATUS_AI || GetStatus() == VEHICLE_STATUS_AI_HIT)) {
        // A vehicle already on mission 3 stays on it; in driving mode 1 others choose it about
        // half the time. Otherwise the occupants get out.
        if (m_ai.mission == 3 || (DamageRandomFraction() > 0.5f && m_ai.drivingMode == 1)) {
            if (m_driver && m_driver->m_objective != kObjectiveLeaveVehicle) {
                // The speed is raised just on the change to mission 3: 40 becomes 60 once, and
                // later hits don't multiply it again.
                if (m_ai.mission != 3)
                    m_ai.cruiseSpeed = DamageCruiseSpeed(m_ai.cruiseSpeed * 1.5f);
                m_ai.mission = 3;
            }
        } else {
            if (m_driver && m_driver->m_origin != PED_ORIGIN_SCRIPTED) {
                // An abandoned vehicle fails the status test above, so later hits don't give these
                // orders a second time.
                SetStatus(VEHICLE_STATUS_ABANDONED);
                m_driver->m_pedFlags.fleeAfterExit = 1;
                VehiclePed_SetObjective(m_driver, kObjectiveLeaveVehicle, this);
                VehiclePed_Say(m_driver, kCommentFleeVehicle);
            }
            const uint32_t now = CTimer::GetTimeInMilliseconds();
            uint32_t delay = 0;
            for (int32_t seat = 0; seat < m_maxPassengers && seat < kVehicleMaxPassengers; ++seat) {
                CPed* passenger = m_passengers[seat];
                if (!passenger || passenger->m_objective == kObjectiveLeaveVehicle ||
                    passenger->m_origin == PED_ORIGIN_SCRIPTED)
                    continue;
                // Passengers leave one after another: the first gets 200 ms, the second 400 ms.
                // Those who are skipped use up no time.
                delay += 200;
                passenger->m_pedFlags.fleeAfterExit = 1;
                VehiclePed_SetObjective(passenger, kObjectiveLeaveVehicle, this);
                passenger->m_stateTimer = now + delay;
                VehiclePed_Say(passenger, kCommentFleeVehicle);
            }
        }
    }
    // Below 250 a car's engine catches fire, whoever drives it.
    if (m_vehicleType == VEHICLE_TYPE_CAR && health >= 250.0f && m_health < 250.0f)
        StartBurning(damager);
}

// 4. Repair, the occupants' fate, the hit side ---------------------------------------------

void CVehicle::EnsureDrivable()
{
    // 300 lies above the 250 at which a car catches fire. A wreck keeps its health, but its fire
    // is still put out.
    if (GetStatus() != VEHICLE_STATUS_WRECKED && m_health < 300.0f)
        m_health = 300.0f;
    if (m_fire)
        Fires_ExtinguishSlot(m_fire);
    if (m_vehicleType == VEHICLE_TYPE_CAR)
        StopBurning();
}

// Peds already seated die at once, while those in another state, such as still climbing in, go
// through StartDying. The seat pointers aren't cleared here.
void CVehicle::KillPedsInVehicle()
{
    const CVehiclePedServices& services = VehiclePedServices_Get();
    const auto kill = [&services](CPed* ped) {
        if (!ped)
            return;
        if (ped->m_state == PED_STATE_DRIVING) {
            if (services.setDead) {
                services.setDead(ped);
            } else {
                ped->m_health = 0.0f;
                ped->m_state = PED_STATE_DEAD;
            }
            // Players are left out because their ped must outlive the vehicle's destruction.
            if (!ped->IsPlayer())
                ped->MarkForRemoval();
        } else {
            ped->StartDying(13, 4.0f, 0.0f);
        }
    };
    kill(m_driver);
    for (int32_t seat = 0; seat < m_maxPassengers && seat < kVehicleMaxPassengers; ++seat)
        kill(m_passengers[seat]);
}

// Projects the offset from the vehicle's centre on its forward (up) and right axes and ignores
// height. The result is 0 front left, 1 front right, 2 rear left and 3 rear right; a bike gives 0
// or 2. A point exactly on a dividing line counts as rear or left.
int32_t CVehicle::GetHitSide(float x, float y) const
{
    const float dx = x - GetPosition().x;
    const float dy = y - GetPosition().y;
    const bool front = dx * m_matrix.up.x + dy * m_matrix.up.y > 0.0f;
    if (m_vehicleType == VEHICLE_TYPE_BIKE)
        return front ? 0 : 2;
    const bool right = dx * m_matrix.right.x + dy * m_matrix.right.y > 0.0f;
    return (front ? 0 : 2) + (right ? 1 : 0);
}

// 5. Bombs -------------------------------------------------------------------------------

namespace {

// An armed bomb is its unarmed kind plus 3, and ActivateBomb makes that step.
enum : uint8_t {
    kBombNone = 0,
    kBombTimed = 1,
    kBombIgnition = 2,
    kBombTimedArmed = 4,
    kBombIgnitionArmed = 5,
};

void QueueBombSound(const CVehicle& vehicle, int32_t event, float parameter)
{
    DMAudio::Instance().QueueEntitySound(vehicle.m_audioEntity, event, parameter);
}

}  // namespace

// Just an unarmed bomb reacts, so a second call can't restart a running clock. The timed bomb
// starts its 7 seconds here, while the ignition bomb waits for ActivateBombWhenEntered.
void CVehicle::ActivateBomb()
{
    if (GetBombKind() == kBombTimed) {
        SetBombKind(kBombTimedArmed);
        m_bombTimer = 7000;
        SetDamageReference(m_bombCulprit, reinterpret_cast<CEntity*>(GetLocalPlayerPed()));
        QueueBombSound(*this, 92, 1.0f);
    } else if (GetBombKind() == kBombIgnition) {
        SetBombKind(kBombIgnitionArmed);
        QueueBombSound(*this, 94, 1.0f);
    }
}

// Fires on the change from no driver to a driver, which it remembers in VEHICLE_FLAG_HAD_DRIVER.
// It must therefore be called regularly: a driver who was already noted when the bomb was armed
// doesn't set it off.
void CVehicle::ActivateBombWhenEntered()
{
    if (!m_driver) {
        SetFlag(VEHICLE_FLAG_HAD_DRIVER, false);
        return;
    }
    if (GetBombKind() == kBombIgnitionArmed && !GetFlag(VEHICLE_FLAG_HAD_DRIVER)) {
        m_bombTimer = 1000;
        SetDamageReference(m_bombCulprit, m_bombOwner);
        QueueBombSound(*this, 95, 1.0f);
    }
    SetFlag(VEHICLE_FLAG_HAD_DRIVER, true);
}

void CVehicle::ProcessDelayedExplosion()
{
    if (m_bombTimer == 0)
        return;
    // The bomb's clock runs on sixtieths, unlike the rest of the vehicle.
    const float step = CTimer::GetTimeStep();
    // A time step of 3 is 50 ms. The fraction is dropped, so a step of 1 counts as 16 ms.
    const int32_t frameMs = step > 0.0f ? static_cast<int32_t>(step / 60.0f * 1000.0f) : 0;
    const int32_t before = m_bombTimer;
    // Stopping at 0 keeps the timer from going negative, and the test at the top then makes the
    // explosion happen once.
    const int32_t after = before > frameMs ? before - frameMs : 0;
    m_bombTimer = static_cast<int16_t>(after);
    // Shifting by 9 divides by 512, so the sound plays whenever the clock crosses a multiple of
    // 512 ms: going from 6660 to 6644 changes 13 to 12.
    if (m_vehicleType == VEHICLE_TYPE_CAR && GetBombKind() == kBombTimedArmed && (before >> 9) != (after >> 9))
        QueueBombSound(*this, 31, 0.0f);
    if (after == 0)
        BlowUp(m_bombCulprit, false);
}
