// The weapon half of the player's frame: the lock-on target, firing by weapon type,
// weapon switching (buttons and the switch away from an empty gun), and the small weapon
// queries the HUD, the pickups and the touch controls ask. CPlayerPed::ProcessControl
// calls ControlWeapons for a ped that can act, then the switch input and the weapon's
// state step. mainThread only.
//
// 1. Helpers
// 2. ControlWeapons
// 3. The first-person weapon views
// 4. The lock-on: search, switch, heading clamp, aim cone
// 5. Weapon switching
// 6. Small queries
//
// Fire starts the attack state (PedAttack.cpp), whose animation fires the weapon; a weapon
// whose animation package is not in memory fires whenever it is ready instead.

#include <algorithm>
#include <cmath>

#include "platform/rw/Clump.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/audio/DMAudio.h"
#include "src/camera/Cam.h"
#include "src/animation/Bones.h"
#include "src/camera/Camera.h"
#include "src/core/Pad.h"
#include "src/core/Pools.h"
#include "src/core/Timer.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/PedType.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/Weapon.h"
#include "src/peds/WeaponEffects.h"
#include "src/peds/WeaponInfo.h"
#include "src/peds/tasks/PedTaskSlots.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/Object.h"
#include "src/world/World.h"

// The phase is 2 in a frame that aims along the camera, 1 when that was not renewed, and 0 at
// rest. If one frame sets 2 and the next does not aim, that next frame lowers it to 1, puts the
// heading rate back and ends at 0.
int32_t CPlayerPed::ms_freeAimTurnPhase = 0;
// Counts like the turn phase, but may stay at 1 for many frames, because the gun is not lowered
// while the attack state lasts.
int32_t CPlayerPed::ms_freeAimShotPhase = 0;
// Stands in for a fresh press of the target button, both for entering a first-person view and for
// starting a lock-on search.
bool CPlayerPed::ms_aimRequest = false;
// Together with gbPlayerCameraOption this chooses aiming along the camera. When the option is on
// and this is off, an existing lock is dropped.
bool CPlayerPed::ms_cameraAimSwitch = false;

// 1. Helpers --------------------------------------------------------------------------

namespace {

constexpr float kPlayerWeaponPi = 3.14159265f;
constexpr float kPlayerWeaponClampAngle = 0.43633232f;  // 25 degrees
// The starting score of both searches. A candidate must beat it to be chosen, so a score below it
// rules a candidate out.
constexpr float kPlayerWeaponNoScore = -10000.0f;
enum : int32_t {
    kPlayerWeaponLastSlot = 12,
    kPlayerWeaponLastMelee = 9,
    kPlayerWeaponModeLockOn = 11,
    kPlayerWeaponModeFreeAim = 46,
    kPlayerWeaponAnimWeaponFirst = 245,
    kPlayerWeaponDuckMs = 60000,
    kPlayerWeaponStateFlee = 38,
    kPlayerWeaponRemarkLockOn = 118,
    kPlayerWeaponDetonatorSlot = 8,
    kPlayerWeaponStateFollowPath = 11,
    kPlayerWeaponAnimIdle = 3,
};

// Brings an angle into the range from -pi up to but not including pi; 3.5 becomes about -2.78. It
// moves one full turn per step, so it expects a finite angle that is not many turns out.
float PlayerWeaponWrap(float angle)
{
    while (angle >= kPlayerWeaponPi)
        angle -= 2.0f * kPlayerWeaponPi;
    while (angle < -kPlayerWeaponPi)
        angle += 2.0f * kPlayerWeaponPi;
    return angle;
}

// Angle of a direction in the ground plane, anticlockwise from +x.
float PlayerWeaponAngle(const CVector& d) { return std::atan2(d.y, d.x); }

// The heading that faces the point (heading h faces (-sin h, cos h)).
float PlayerWeaponHeadingTo(const CVector& from, const CVector& to) { return std::atan2(-(to.x - from.x), to.y - from.y); }

float PlayerWeaponHorizontal(const CVector& d) { return std::sqrt(d.x * d.x + d.y * d.y); }

const CWeaponInfo* PlayerWeaponInfoOf(int32_t type)
{
    // An invalid type gives null, which the two queries below turn into no flags and a range of 0.
    return CWeaponInfo::IsValidWeaponType(type) ? CWeaponInfo::GetWeaponInfo(type) : nullptr;
}

bool PlayerWeaponFlag(int32_t type, uint32_t bit)
{
    const CWeaponInfo* info = PlayerWeaponInfoOf(type);
    // The second argument is a bit number, not a mask: 0 tests 0x1 and 1 tests 0x2.
    return info && ((info->m_flags >> bit) & 1);
}

float PlayerWeaponRange(int32_t type)
{
    const CWeaponInfo* info = PlayerWeaponInfoOf(type);
    return info ? info->m_range : 0.0f;
}

bool PlayerWeaponIsLocal(const CPlayerPed* ped) { return GetLocalPlayerInfoForPed(ped) != nullptr; }

// A target object of the lock-on: a live object of the pool, not damaged.
CObject* PlayerWeaponTargetObject(int32_t handle)
{
    // An entry of -1 is an empty place in the target list. A handle that no longer finds an object
    // is passed over as well.
    if (handle == -1)
        return nullptr;
    CObject* object = CPools::GetObject(handle);
    return object && !object->m_objectFlags.isDamaged ? object : nullptr;
}

bool PlayerWeaponSprinting(const CPlayerPed* ped) { return ped->m_moveState == PED_MOVE_SPRINT; }

// The camera's player weapon mode of a first-person weapon; 0 for any other type.
int16_t PlayerWeaponViewMode(int32_t type)
{
    // These mode numbers appear again in ProcessWeaponSwitchInput, which blocks the next and
    // previous buttons while such a view is up. A change here has to be made there too.
    switch (type) {
    case WEAPONTYPE_SNIPERRIFLE:
    case WEAPONTYPE_SNIPERRIFLE_ALT: return 7;
    case WEAPONTYPE_RLAUNCHER: return 8;
    case WEAPONTYPE_PED_CAMERA: return 45;
    default: return 0;
    }
}

rw::Clump* PlayerWeaponClump(CPed* ped)
{
    return ped->m_rwObject && ped->m_rwObject->type == rw::OBJTYPE_CLUMP ? reinterpret_cast<rw::Clump*>(ped->m_rwObject)
                                                                        : nullptr;
}

}  // namespace

// 2. ControlWeapons -------------------------------------------------------------------

void CPlayerPed::ControlWeapons()
{
    CPad* pad = CPad::GetPad(0);
    // Camera and crosshair changes are made only for the local player's ped in the parts that test
    // this, since they belong to this screen. The ped's own state changes either way.
    const bool local = PlayerWeaponIsLocal(this);

    // A lock-on target that was deleted since the last frame.
    if (m_hadTarget && !m_attackTarget) {
        if (local) {
            gCamera.ResetScreenFilter();
            CWeaponEffects::ClearCrosshair();
        }
        ClearAimGun();
    }

    CWeapon& weapon = GetWeapon();
    const int32_t type = weapon.m_type;
    const bool canLock = PlayerWeaponFlag(type, 0);
    // Weapons that can lock on get the slightly lower value.
    m_weaponAccuracy = canLock ? 95 : 100;

    // Ducking on the duck button; it, the jump or the stand-up button stands the ped up.
    const bool reloading = weapon.m_state == WEAPONSTATE_RELOADING;
    // Ducking is refused while sprinting, reloading or swimming, and with the extinguisher in
    // hand. Since standing up is the else branch, one press cannot do both in the same frame.
    if (pad->IsButton4JustPressed() && !m_pedFlags.ducking && !PlayerWeaponSprinting(this) && !reloading &&
        !PedTaskSlots_GetSimpleTaskKind2(m_taskSlots) && type != WEAPONTYPE_EXTINGUISHER) {
        if (!m_attackTarget)
            ClearAimGun();
        // This flag is set with each SetDuck and cleared with each ClearDuck in this file. The
        // camera aiming below treats either flag as ducked, so the pair should stay in step.
        m_pedFlags.crouchWalk = 1;
        SetDuck(kPlayerWeaponDuckMs, true);
    } else if (m_pedFlags.ducking && !reloading && !GetCrouchRollAnim(false, nullptr) &&
               (pad->IsButton4JustPressed() || pad->IsButton14JustPressed() || pad->IsButton15JustPressed())) {
        if (!m_attackTarget)
            ClearAimGun();
        ClearDuck(true);
        m_pedFlags.crouchWalk = 0;
    }

    // The first-person weapons go into their view on the target button.
    if (const int16_t view = PlayerWeaponViewMode(type); view != 0 && !m_fire) {
        if (pad->IsButton6JustPressed() || ms_aimRequest) {
            // The ped faces where the camera looks before the view opens, so the view does not
            // start in another direction. A camera front of (1, 0) gives a heading of minus half
            // pi, which faces +x.
            if (ms_cameraAimSwitch && gCamera.ActiveCam().IsPlayerControlledMode()) {
                const CVector& front = gCamera.ActiveCam().front;
                m_heading = m_targetHeading = std::atan2(-front.x, front.y);
                m_matrix.SetRotateZOnly(m_heading);
            }
            gCamera.SetPlayerWeaponMode(view, 0, 0);
            m_moveInput = 0.0f;
            if (rw::Clump* clump = PlayerWeaponClump(this))
                CAnimManager::BlendAnimation(clump, 0, kPlayerWeaponAnimIdle, 1000.0f);
            if (m_state == kPlayerWeaponStateFollowPath)
                ClearFollowPath();
            // The state has to be stored before it is overwritten, because the view is left
            // through RestorePreviousState.
            StoreCurrentState();
            m_state = PED_STATE_SNIPER_MODE;
            return;
        }
        // With a first-person weapon in hand and no weapon view up, the frame ends here, so such a
        // weapon is neither fired nor locked on from the ordinary camera.
        if (!gCamera.IsWeaponAimMode())
            return;
    }
    // The two slots differ while a weapon switch is still pending. Until it is done, the ped does
    // not raise the gun, fire or lock on.
    const bool selectedIsCurrent = m_selectedWeaponSlot == static_cast<int8_t>(m_currentWeaponSlot);
    const bool sprinting = PlayerWeaponSprinting(this);

    // Holding the target button with a lock-on weapon raises the gun and brings the
    // camera's free-aim view until the lock below finds something.
    const bool targetHeld = pad->IsButton6Held();
    if (targetHeld && selectedIsCurrent && !gCamera.IsWeaponAimMode() && canLock) {
        // An attack or a reload in progress is not interrupted by raising the gun; only the camera
        // part below goes ahead.
        if (m_state != PED_STATE_ATTACK && weapon.m_state != WEAPONSTATE_RELOADING)
            SetAimGun(nullptr);
        if (local) {
            const CVector& forward = m_matrix.up;
            // The aim point lies 5 units ahead, with its height shifted again by the look angle.
            // With a level ped and an angle of 0.2, the sine is about 0.199 and the point ends
            // about 1 unit higher.
            CVector point = GetPosition() + forward * 5.0f;
            point.z += 5.0f * (forward.z + std::sin(m_lookHeading));
            gCamera.SetPlayerWeaponMode(kPlayerWeaponModeFreeAim, 0, 0);
            gCamera.SetAimPoint(point);
        }
    } else if (m_state == PED_STATE_AIM_GUN) {
        // Reached when the button is let go, and also when another condition above fails while the
        // ped is still aiming.
        ClearTarget();
    }

    // Firing.
    const bool fireDown = pad->GetButton17() != 0;
    const bool firePressed = pad->IsButton17JustPressed();
    if (fireDown && !sprinting && selectedIsCurrent) {
        // Becomes true only through a new press during the attack state. The press that starts the
        // attack does not count, and outside that state the flag goes back to false.
        m_fireHeld = m_state == PED_STATE_ATTACK ? (m_fireHeld || firePressed) : false;
        const bool pressOnly = type == WEAPONTYPE_FREEFALL_BOMB || type == WEAPONTYPE_COUNTRYRIFLE ||
                               type == WEAPONTYPE_DETONATOR;
        // The order of these cases decides what fire does. Bare hands without a target come first,
        // then any target, then the weapons that need a fresh press, and last the guns that fire
        // while the button is held.
        if (type == WEAPONTYPE_UNARMED && !m_attackTarget) {
            if (firePressed) {
                // A ped that is slow or already fighting strikes from the fight state; at a move
                // input of 1 or more he goes to the attack state instead.
                if (m_moveInput < 1.0f || m_state == PED_STATE_FIGHT)
                    StartFightAttack(static_cast<uint8_t>(pad->GetButton17()));
                else
                    SetAttack(nullptr);
            }
        } else if (m_attackTarget) {
            // With a target, holding the button is enough, even for the weapons that otherwise
            // need a new press for each use.
            SetAttack(m_attackTarget);
        } else if (pressOnly) {
            if (firePressed)
                SetAttack(nullptr);
        } else if (weapon.m_state != WEAPONSTATE_RELOADING && (m_state != PED_STATE_AIM_GUN || m_canShootAhead)) {
            // In the aim state the gun fires once its stance has it raised with room ahead.
            SetAttack(nullptr);
        }
    }

    // Free-aim phases run down a frame at a time; aiming along the camera starts them again.
    if (ms_freeAimTurnPhase == 2)
        ms_freeAimTurnPhase = 1;
    if (ms_freeAimShotPhase == 2)
        ms_freeAimShotPhase = 1;
    const CWeaponInfo* typeInfo = PlayerWeaponInfoOf(type);
    if (gbPlayerCameraOption && ms_cameraAimSwitch && selectedIsCurrent && !sprinting && typeInfo &&
        typeInfo->m_slot > 2) {
        // Bit 1 marks the weapons that follow the camera with the arm alone. The others, and any
        // weapon while ducked, need the whole body to turn.
        const bool armAims = PlayerWeaponFlag(type, 1);
        const bool ducked = m_pedFlags.crouchWalk || m_pedFlags.ducking;
        // There are two ways in: holding the target button while upright with an arm-aimed weapon,
        // or holding fire with any weapon from a slot above 2.
        if ((targetHeld && armAims && !ducked) || fireDown) {
            const CCam& cam = gCamera.ActiveCam();
            m_aimCameraRows[0] = cam.source;
            m_aimCameraRows[1] = cam.front;
            m_aimCameraRows[2] = cam.up;
            const float cameraHeading = std::atan2(-cam.front.x, cam.front.y);
            if (!armAims || m_pedFlags.ducking) {
                m_targetHeading = cameraHeading;
                ms_freeAimTurnPhase = 2;
                // This rate is temporary; the turn phase set just above makes sure that
                // RestoreHeadingRate is called once the aiming stops.
                m_headingRate = 12.5f;
                // The first press closes half of the gap at once. From heading 3.0 to target -2.8
                // the short way is about 0.483, so the heading becomes 3.242, which wraps to about
                // -3.04.
                if (canLock && firePressed)
                    m_heading = PlayerWeaponWrap(m_heading + PlayerWeaponWrap(m_targetHeading - m_heading) * 0.5f);
            } else {
                ms_freeAimShotPhase = 2;
                m_aimPitchValid = true;
                SetLookHeading(true, true, cameraHeading);
                SetAimHeading(cameraHeading);
                SetLookTimer(UINT32_MAX);
                m_aimPitch = gCamera.GetAimPitch();
                // The aim state is entered only from outside attack and aim, so holding the button
                // does not start it anew in each frame.
                if (m_state != PED_STATE_ATTACK && m_state != PED_STATE_AIM_GUN)
                    SetAimGun(nullptr);
            }
        }
    }
    // A phase of 1 at this point means that the block above did not renew it in this frame, so the
    // camera aiming has ended.
    if (ms_freeAimTurnPhase == 1) {
        ms_freeAimTurnPhase = 0;
        RestoreHeadingRate();
    }
    if (ms_freeAimShotPhase == 1) {
        // The gun is lowered only after the attack state has ended, so letting go of the button
        // does not cut a shot short.
        if (m_state != PED_STATE_ATTACK) {
            ms_freeAimShotPhase = 0;
            ClearAimGun();
        } else if (!fireDown && !(m_boneAim.flags & CPedBoneAim::kAimReached)) {
            // Fire was let go before the arm reached its aim. It keeps following the camera until
            // the reached flag is set, so the shot still goes where the player looks.
            const CVector& front = gCamera.ActiveCam().front;
            const float cameraHeading = std::atan2(-front.x, front.y);
            SetLookHeading(true, true, cameraHeading);
            SetAimHeading(cameraHeading);
            m_aimPitch = gCamera.GetAimPitch();
        }
    }

    // The lock-on.
    if (targetHeld && selectedIsCurrent && !sprinting && !gCamera.IsWeaponAimMode() && canLock) {
        if (m_attackTarget) {
            // The reasons to let go are gathered in one flag, so the lock is dropped at a single
            // place and nothing below it works on a target already given up.
            bool drop = gbPlayerCameraOption && !ms_cameraAimSwitch;
            if (m_attackTarget->IsPed()) {
                const CPed* target = static_cast<const CPed*>(m_attackTarget);
                // The same rule as in IsLockCandidate: someone inside a vehicle cannot be held,
                // while a rider on a bike can.
                if (target->m_inVehicle && target->m_vehicle && target->m_vehicle->m_vehicleType != VEHICLE_TYPE_BIKE)
                    drop = true;
                // Dying and dead targets stay locked while the content switch is on (it
                // is switched on at start-up and nothing turns it off).
            }
            if (IsBeyondWeaponRange(m_attackTarget->GetPosition(), type))
                drop = true;
            // A weapon whose arm cannot follow by itself keeps the lock only while the ped is
            // marked as aiming on the target.
            if (!PlayerWeaponFlag(type, 1) && !m_pedFlags.aimOnTarget)
                drop = true;
            if (drop) {
                ClearTarget();
            } else {
                // The heading is limited against the present target first; a switch below may then
                // choose a new one, which is clamped in the next frame.
                ClampHeadingToTarget();
                if (pad->IsButton5JustPressedB())
                    SwitchLockTarget(true);
                else if (pad->IsButton4Or7JustPressed())
                    SwitchLockTarget(false);
                if (local) {
                    gCamera.SetPlayerWeaponMode(kPlayerWeaponModeLockOn, 0, 0);
                    // The lock-on views look past the player at the target.
                    if (m_attackTarget)
                        gCamera.SetSubjectPoint(m_attackTarget->GetPosition());
                }
            }
        } else if (!gbPlayerCameraOption && (pad->IsButton6JustPressed() || ms_aimRequest)) {
            // The search needs a new press or an aim request. After a lock is dropped, simply
            // holding the button does not find another one.
            FindLockTarget();
        }
    } else if (!targetHeld && m_attackTarget) {
        // Only letting go of the button ends the lock here. Starting to sprint with the button
        // held skips the lock-on step but keeps the target.
        ClearTarget();
    }

    // The crosshair on the target.
    if (m_attackTarget) {
        // Starts at the entity's own position, which is where the mark stays for an object; for a
        // ped it moves to a bone.
        CVector mark = m_attackTarget->GetPosition();
        if (m_attackTarget->IsPed())
            CPed::GetBonePosition(static_cast<CPed*>(m_attackTarget)->m_boneAim, mark, 1);
        if (local)
            CWeaponEffects::MarkTarget(0, 0, 0, 0, mark.x, mark.y, mark.z, 0.8f);
    }
    // Kept for the test at the top of the next call, so it has to come after the last place where
    // the target can change. A target that is null then, though one was noted here, must have gone
    // in between.
    m_hadTarget = m_attackTarget != nullptr;
}

// 3. The first-person weapon views ----------------------------------------------------

namespace {

// A first-person weapon view's frame: the camera's zoom speed grows as the stamina falls,
// and the duck button puts the ped down or up again (the sprint button stands it up too).
void PlayerWeaponViewStep(CPlayerPed* ped, CPad* pad)
{
    // With a stamina of 150 the speed is 0.1, at 0 it is 0.55, and at -150 it is 1.0.
    gCamera.sniperZoomSpeed = 0.1f + 0.9f * (1.0f - (ped->m_stamina + 150.0f) / 300.0f);
    const bool sprinting = PlayerWeaponSprinting(ped);
    // Sprinting stands the ped up without a press and also blocks ducking, so the two branches
    // cannot undo each other in successive frames.
    if (ped->m_pedFlags.ducking && (pad->IsButton4JustPressed() || sprinting)) {
        ped->ClearDuck(true);
        ped->m_pedFlags.crouchWalk = 0;
    } else if (!ped->m_pedFlags.ducking && !sprinting && pad->IsButton4JustPressed()) {
        ped->m_pedFlags.crouchWalk = 1;
        ped->SetDuck(kPlayerWeaponDuckMs, true);
    }
}

// The view's weapon ready again: the time since the last shot passed within this frame.
bool PlayerWeaponReadyThisFrame(uint32_t readyAt)
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // The moment must lie after the previous frame's time and not after the present one, so it is
    // met in one frame only. With frames at 1000 and 1033, a moment of 1020 or 1033 answers true
    // and 1000 does not.
    return readyAt > CTimer::GetPreviousTimeInMilliseconds() && readyAt <= now;
}

// The view's shot leaves from 0.6 above the ped (the weapon's own start without a source).
void PlayerWeaponViewFire(CPlayerPed* ped, CWeapon& weapon, uint32_t now)
{
    weapon.Fire(ped, nullptr);
    // ControlSniperAim measures the delay of the bolt sound from this time.
    ped->m_lastFireTime = now;
}

void PlayerWeaponViewSound(int32_t event, int32_t type)
{
    DMAudio::Instance().QueueFrontEndSound(event, static_cast<uint32_t>(type));
}

}  // namespace

void CPlayerPed::ControlSniperAim()
{
    CPad* pad = CPad::GetPad(0);
    // The switch comes first because ApplyWeaponSwitch may take the ped out of this state. Without
    // the test after it, the new weapon could fire from a view that has already been left.
    ProcessWeaponSwitchInput();
    if (m_state != PED_STATE_SNIPER_MODE)
        return;  // the switch left the view
    PlayerWeaponViewStep(this, pad);
    // Letting go of the target button leaves the view and returns at once, so no shot is fired in
    // that frame.
    if (!pad->IsButton6Held()) {
        RestorePreviousState();
        if (PlayerWeaponIsLocal(this))
            gCamera.ResetScreenFilter();
        return;
    }
    CWeapon& weapon = GetWeapon();
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // Each shot needs its own press and the weapon's timer must have passed. Holding the button
    // does not repeat the shot.
    if (pad->IsButton17JustPressed() && now > weapon.m_timer) {
        PlayerWeaponViewFire(this, weapon, now);
    } else if (PlayerWeaponReadyThisFrame(m_lastFireTime + (weapon.m_type == WEAPONTYPE_SNIPERRIFLE_ALT ? 333 : 266)) &&
               pad->GetButton17() != 0 && weapon.m_ammoTotal > 0) {
        // Comes 266 ms after the shot, or 333 ms for the second rifle type, and only with the fire
        // button still held and ammunition left. The one-frame window keeps it from sounding
        // twice.
        PlayerWeaponViewSound(59, weapon.m_type);  // the bolt is worked
    }
    weapon.Update(m_audioEntity, this);
}

void CPlayerPed::ControlWeaponCameraAim()
{
    CPad* pad = CPad::GetPad(0);
    ProcessWeaponSwitchInput();
    if (m_state != PED_STATE_SNIPER_MODE)
        return;
    PlayerWeaponViewStep(this, pad);
    if (!pad->IsButton6Held()) {
        RestorePreviousState();
        if (PlayerWeaponIsLocal(this))
            gCamera.ResetScreenFilter();
    }
    CWeapon& weapon = GetWeapon();
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // Unlike the sniper view, holding the button is enough here, and the weapon's timer spaces the
    // shots.
    if (pad->GetButton17() != 0 && now > weapon.m_timer) {
        if (weapon.m_state == WEAPONSTATE_OUT_OF_AMMO) {
            PlayerWeaponViewSound(61, 0);  // the empty click
            const CWeaponInfo* info = PlayerWeaponInfoOf(weapon.m_type);
            // The empty click is spaced like a shot: at time 5000 with a pause of 400, the next
            // can come only after 5400. A negative pause is raised to 0, since the cast would make
            // it a very long wait.
            weapon.m_timer = now + static_cast<uint32_t>(info ? std::max(info->m_shotPause, 0) : 0);
        } else {
            PlayerWeaponViewFire(this, weapon, now);
        }
    }
    if (PlayerWeaponReadyThisFrame(weapon.m_timer) && weapon.m_state != WEAPONSTATE_OUT_OF_AMMO)
        PlayerWeaponViewSound(59, weapon.m_type);
    // The ped stays in its view: aiming without a target would take it into the aim state.
    weapon.Update(m_audioEntity, this);
}

void CPlayerPed::ResetCameraIfAimingFirstPerson()
{
    // Only the camera is reset; the ped's state stays as it is.
    if (m_state == PED_STATE_SNIPER_MODE && PlayerWeaponIsLocal(this))
        gCamera.ResetScreenFilter();
}

// 4. The lock-on ----------------------------------------------------------------------

bool CPlayerPed::IsInAimCone(const CVector& point, int32_t weaponType, bool checkSides) const
{
    // Weapons with bit 1 accept any direction, even behind the ped, because the limits below
    // matter only when the body has to face the target.
    if (PlayerWeaponFlag(weaponType, 1))
        return true;
    const CVector& position = GetPosition();
    const float d = PlayerWeaponWrap(PlayerWeaponHeadingTo(position, point) - m_heading);
    // More than a quarter turn to either side is behind the ped. The test is left out when the
    // caller does not ask for the sides.
    if (checkSides && std::fabs(d) > kPlayerWeaponPi / 2.0f)
        return false;
    const CVector delta = point - position;
    // The point may be at most 45 degrees above or below. At 4 units away, a height difference of
    // 3 passes and one of 5 does not.
    return std::fabs(delta.z) <= PlayerWeaponHorizontal(delta);
}

bool CPlayerPed::IsLockCandidate(const CPed* ped) const
{
    if (!ped || ped == this || ped->m_state == PED_STATE_DIE || ped->m_state == PED_STATE_DEAD)
        return false;
    if (ped->m_inVehicle && ped->m_vehicle && ped->m_vehicle->m_vehicleType != VEHICLE_TYPE_BIKE)
        return false;
    // Among others, peds that follow this player are left out, so the lock does not land on his
    // own group.
    if (ped->m_pedFlags.b31 || ped->m_leader == this)
        return false;
    // Seen when the line between the two is clear of buildings.
    const CVector eye = GetPosition() + CVector(0.0f, 0.0f, 0.5f);
    const CVector other = ped->GetPosition() + CVector(0.0f, 0.0f, 0.5f);
    return CWorld::IsLineOfSightClear(eye, other, true, false, false, false, false, true, false);
}

bool CPlayerPed::FindLockTarget()
{
    const int32_t type = GetWeapon().m_type;
    const float range = PlayerWeaponRange(type);
    const CVector& position = GetPosition();
    // With a target already held this is only a range check. A target too far off is let go and
    // the answer is false, without looking for another in the same call.
    if (m_attackTarget) {
        if (PlayerWeaponHorizontal(m_attackTarget->GetPosition() - position) <= range)
            return true;
        ClearTarget();
        return false;
    }

    // Both angles in the score are measured anticlockwise from +x. They must not be mixed with ped
    // headings, which start from +y.
    const float forwardAngle = PlayerWeaponAngle(m_matrix.up);
    float bestScore = kPlayerWeaponNoScore;
    CEntity* best = nullptr;
    auto consider = [&](CEntity* entity, bool threat) {
        const CVector delta = entity->GetPosition() - position;
        const float horizontal = PlayerWeaponHorizontal(delta);
        if (horizontal > range || delta.Magnitude() > range)
            return;
        if (!IsInAimCone(entity->GetPosition(), type, true))
            return;
        const float d = PlayerWeaponWrap(PlayerWeaponAngle(delta) - forwardAngle);
        // Near and straight ahead is best. A harmless ped 10 units away and 0.2 radians aside
        // scores -11, while a threat 30 units away at the same angle scores -1 and wins. On equal
        // scores the one found first stays.
        const float score = -delta.Magnitude() - 5.0f * std::fabs(d) + (threat ? 30.0f : 0.0f);
        if (score > bestScore) {
            bestScore = score;
            best = entity;
        }
    };
    if (CPedPool* pool = CPools::GetPedPool()) {
        for (int32_t i = 0; i < pool->GetSize(); ++i) {
            CPed* ped = pool->GetSlot(i);
            if (!IsLockCandidate(ped))
                continue;
            const bool objectiveOnUs = (ped->m_objective == 8 || ped->m_objective == 9) && ped->m_objectiveTarget == this;
            // Any one of these makes a threat: the flag is clear, the ped targets this player, its
            // objective 8 or 9 is this player, or it is in the flee state.
            const bool threat = !ped->m_pedFlags.ignoresPlayerOnBoat || ped->m_attackTarget == this || objectiveOnUs ||
                                ped->m_state == kPlayerWeaponStateFlee;
            consider(ped, threat);
        }
    }
    // Objects from the list always get the threat bonus. They pass the range and cone tests but,
    // unlike peds, no line-of-sight test.
    for (int32_t handle : m_targetObjects)
        if (CObject* object = PlayerWeaponTargetObject(handle))
            consider(object, true);

    if (!best)
        return false;
    // ControlWeapons relies on this pointer becoming null when the entity is deleted, so it is set
    // through SetRef and not by a plain assignment.
    SetRef(m_attackTarget, best);
    // While this is set, ProcessWeaponSwitchInput ignores the next and previous buttons.
    ms_lockLatch = true;
    SetAimGun(best);
    Say(kPlayerWeaponRemarkLockOn);
    return true;
}

void CPlayerPed::SwitchLockTarget(bool left)
{
    if (!m_attackTarget)
        return;
    const int32_t type = GetWeapon().m_type;
    const float range = PlayerWeaponRange(type);
    const CVector camera = gCamera.ActiveCam().source;
    // Left and right are judged from the camera, so they match what the player sees. Range and
    // cone are still measured from the ped.
    const float targetAngle = PlayerWeaponAngle(m_attackTarget->GetPosition() - camera);
    const CVector& position = GetPosition();
    float bestScore = kPlayerWeaponNoScore;
    CEntity* best = nullptr;
    auto consider = [&](CEntity* entity) {
        const CVector delta = entity->GetPosition() - position;
        if (PlayerWeaponHorizontal(delta) > range || delta.Magnitude() > range)
            return;
        if (!IsInAimCone(entity->GetPosition(), type, true))
            return;
        const float angle = PlayerWeaponWrap(PlayerWeaponAngle(entity->GetPosition() - camera) - targetAngle);
        const bool onSide = left ? angle > 0.0f : angle <= 0.0f;
        // The smallest step to the asked side wins: going left with candidates at 0.3, 0.1 and
        // -0.05, the one at 0.1 is taken. The wrong side scores below the starting score, so it
        // cannot be chosen.
        const float score = onSide ? -std::fabs(angle) : -100000.0f;
        if (score > bestScore) {
            bestScore = score;
            best = entity;
        }
    };
    if (CPedPool* pool = CPools::GetPedPool()) {
        for (int32_t i = 0; i < pool->GetSize(); ++i) {
            CPed* ped = pool->GetSlot(i);
            // The present target has to be left out. Its angle is 0, which counts as the right
            // side with the best possible score, so a switch to the right would keep finding it.
            if (ped != m_attackTarget && IsLockCandidate(ped))
                consider(ped);
        }
    }
    for (int32_t handle : m_targetObjects)
        if (CObject* object = PlayerWeaponTargetObject(handle); object && object != m_attackTarget)
            consider(object);
    // With nobody on that side, the present lock simply stays.
    if (!best)
        return;
    SetRef(m_attackTarget, best);
    ms_lockLatch = true;
    SetAimGun(best);
}

void CPlayerPed::ClampHeadingToTarget()
{
    if (!m_attackTarget || PlayerWeaponFlag(GetWeapon().m_type, 1))
        return;
    const float toTarget = PlayerWeaponHeadingTo(GetPosition(), m_attackTarget->GetPosition());
    // The ped may face up to 25 degrees away from the target. With the target at heading 0, a
    // heading of 1.0 is brought to 0.436, while -0.2 is left alone.
    const float difference = PlayerWeaponWrap(m_heading - toTarget);
    if (std::fabs(difference) <= kPlayerWeaponClampAngle)
        return;
    const float clamped = PlayerWeaponWrap(toTarget + (difference > 0.0f ? kPlayerWeaponClampAngle : -kPlayerWeaponClampAngle));
    m_heading = clamped;
    // The target heading is moved as well, or the ped would go on turning towards a direction
    // outside the limit.
    m_targetHeading = clamped;
}

// 5. Weapon switching -----------------------------------------------------------------

void CPlayerPed::ProcessWeaponSwitchInput()
{
    CPad* pad = CPad::GetPad(0);
    // The remainder keeps the index inside the weapon array.
    const int32_t current = m_currentWeaponSlot % kNumPedWeaponSlots;
    const CWeapon& weapon = m_weapons[current];
    const int16_t mode = gCamera.playerWeaponMode;
    auto usable = [this](int32_t slot) {
        const CWeapon& w = m_weapons[slot];
        // Slot 0 counts as held even when it is bare hands; in other slots the unarmed type means
        // empty. Types up to 9 need no ammunition, the rest must have some.
        const bool holds = slot == 0 || w.m_type != WEAPONTYPE_UNARMED;
        return holds && (w.m_type <= kPlayerWeaponLastMelee || w.m_ammoTotal > 0);
    };

    bool chose = false;
    // The buttons do nothing while a target is held or the ped attacks, fights or aims, so the
    // weapon cannot change in the middle of its use.
    if (!m_attackTarget && !ms_lockLatch && weapon.m_type != WEAPONTYPE_DETONATOR && m_state != PED_STATE_ATTACK &&
        m_state != PED_STATE_FIGHT && m_state != PED_STATE_AIM_GUN) {
        // Next is blocked in more camera modes than previous: 39, 40 and 42 stop only this one.
        // When both buttons are pressed, next wins.
        const bool next = pad->IsButton7JustPressed() && mode != 7 && mode != 8 && mode != 34 && mode != 39 &&
                          mode != 40 && mode != 42 && mode != 45;
        const bool previous = !next && pad->IsButton5JustPressed() && mode != 7 && mode != 8 && mode != 34 && mode != 45;
        if (next) {
            int32_t slot = current;
            for (int32_t tries = 0; tries < kNumPedWeaponSlots; ++tries) {
                // The search wraps from slot 12 to slot 0. With only slots 0, 2 and 5 usable,
                // repeated presses go 2, 5, 0. The number of tries is limited, so the loop ends
                // even when nothing else fits.
                slot = slot + 1 > kPlayerWeaponLastSlot ? 0 : slot + 1;
                if (usable(slot))
                    break;
            }
            m_selectedWeaponSlot = static_cast<int8_t>(slot);
            // A choice by button keeps the empty-gun rule below from overriding it in the same
            // frame.
            chose = true;
        } else if (previous) {
            int32_t slot = current;
            for (int32_t tries = 0; tries < kNumPedWeaponSlots; ++tries) {
                slot = slot - 1 < 0 ? kPlayerWeaponLastSlot : slot - 1;
                if (slot == 0 || usable(slot))
                    break;
            }
            m_selectedWeaponSlot = static_cast<int8_t>(slot);
            chose = true;
        }
    }

    // Out of ammo: down to the nearest slot below with ammo, slot 1 at the bottom.
    const CWeaponInfo* info = PlayerWeaponInfoOf(weapon.m_type);
    // Melee weapons are not switched away for lack of ammunition. An empty minigun also stays in
    // hand for as long as fire is held.
    if (!chose && info && info->m_fireType != WEAPON_FIRE_MELEE && weapon.m_ammoTotal < 1 &&
        !(weapon.m_type == WEAPONTYPE_MINIGUN && pad->GetButton17() != 0) && mode != 7 && mode != 8 && mode != 34) {
        const bool bombHeld = m_weapons[kPlayerWeaponDetonatorSlot].m_type == WEAPONTYPE_FREEFALL_BOMB;
        if (current == 0) {
            m_selectedWeaponSlot = 0;
        } else {
            // An empty detonator goes back to the bombs in slot 8 when they are there, instead of
            // to the slot just below its own. If those bombs have run out too, the walk down goes
            // on from there.
            int32_t slot = weapon.m_type == WEAPONTYPE_DETONATOR && bombHeld ? kPlayerWeaponDetonatorSlot : current - 1;
            for (; slot > 1; --slot)
                if (m_weapons[slot].m_ammoTotal > 0 && (slot != kPlayerWeaponDetonatorSlot || bombHeld))
                    break;
            // From an empty slot 5 with slot 4 empty and rounds in slot 3, the result is 3. Slot 1
            // is taken without an ammunition test, and the maximum keeps a start from slot 1 from
            // ending at 0.
            m_selectedWeaponSlot = static_cast<int8_t>(std::max(slot, 1));
        }
    }

    // The choices above only name a slot; this is where the switch happens. The range is checked
    // before the slot is used as an index.
    if (m_selectedWeaponSlot != current && m_selectedWeaponSlot >= 0 && m_selectedWeaponSlot < kNumPedWeaponSlots)
        ApplyWeaponSwitch(m_weapons[m_selectedWeaponSlot].m_type);
}

void CPlayerPed::ApplyWeaponSwitch(int32_t weaponType)
{
    const bool local = PlayerWeaponIsLocal(this);
    // The first-person view is left before the weapon changes, so the state stored on entering it
    // is put back while that view's weapon is still in hand.
    if (m_state == PED_STATE_SNIPER_MODE) {
        RestorePreviousState();
        if (local)
            gCamera.ResetScreenFilter();
    }
    SetCurrentWeapon(weaponType);
    // Read back from the slot now in use, so the two agree afterwards whatever SetCurrentWeapon
    // did. If they differed, ControlWeapons would keep refusing to aim and fire.
    m_selectedWeaponSlot = static_cast<int8_t>(m_currentWeaponSlot);
    CWeapon& weapon = GetWeapon();
    // Switching fills the clip without a reload, up to what is left: a clip of 30 gets 20 from a
    // total of 20, and 30 from a total of 100.
    if (const CWeaponInfo* info = PlayerWeaponInfoOf(weapon.m_type))
        weapon.m_ammoInClip = std::min(weapon.m_ammoTotal, info->m_clipSize);

    // A weapon that can lock on starts without a target, so the player has to find one anew with
    // it.
    if (PlayerWeaponFlag(weapon.m_type, 0)) {
        if (local && m_pedType == PEDTYPE_PLAYER1) {
            SetRef(m_attackTarget, static_cast<CEntity*>(nullptr));
            gCamera.ResetScreenFilter();
            CWeaponEffects::ClearCrosshair();
        }
        ClearAimGun();
    }
    if (rw::Clump* clump = PlayerWeaponClump(this))
        if (CAnimBlendAssociation* first = RpAnimBlendClumpGetAssociation(clump, kPlayerWeaponAnimWeaponFirst))
            first->flags |= ASSOC_RUNNING | 0x8;
    if (local)
        gCamera.ResetScreenFilter();
    // ControlWeapons refuses to duck with this weapon, so a ped that was ducked already has to
    // stop when he takes it.
    if (weapon.m_type == WEAPONTYPE_EXTINGUISHER)
        m_pedFlags.ducking = 0;
}

// 6. Small queries --------------------------------------------------------------------

float CPlayerPed::GetCrosshairSize() const
{
    const int32_t type = m_weapons[m_currentWeaponSlot % kNumPedWeaponSlots].m_type;
    const CWeaponInfo* info = PlayerWeaponInfoOf(type);
    // A size of 0 stands for no crosshair. The accuracy test also protects the division that
    // follows.
    if (!info || info->m_fireType == WEAPON_FIRE_MELEE || info->m_accuracy <= 0.0f)
        return 0.0f;
    float size = 0.5f / info->m_accuracy;
    // Weapon types from the shotgun to the SPAS12 keep the plain size; spread, range and ducking
    // do not change it.
    if (type < WEAPONTYPE_SHOTGUN || type > WEAPONTYPE_SPAS12) {
        size *= 1.0f + 0.5f * m_aimSpread;
        if (info->m_range > 0.0f)
            size *= std::min(1.0f, 15.0f / info->m_range);
        if (m_pedFlags.ducking)
            size *= 0.5f;
    }
    // The floor applies last. Accuracy 1, spread 1, range 30 and ducking give 0.5, 0.75, 0.375 and
    // then 0.1875, which is raised to 0.2.
    return std::max(size, 0.2f);
}

bool CPlayerPed::IsBeyondWeaponRange(const CVector& point, int32_t weaponType) const
{
    // This is the full distance including height. A type without weapon data has range 0, so any
    // point away from the ped counts as beyond it.
    return (point - GetPosition()).Magnitude() > PlayerWeaponRange(weaponType);
}

bool CPed::CanTakeWeapon(int32_t weaponType, bool strict) const
{
    const int32_t slot = GetWeaponSlotOfType(weaponType);
    if (slot < 0 || slot >= kNumPedWeaponSlots)
        return false;
    const CWeapon& held = m_weapons[slot];
    // An empty slot, or one that already holds this same type, takes the weapon in any state, even
    // when strict.
    if (held.m_type == WEAPONTYPE_UNARMED || held.m_type == weaponType)
        return true;
    // From here on taking the weapon would replace another one, which strict does not allow.
    if (strict)
        return false;
    // While the ped attacks or aims, the weapon in his hand must not be replaced, but one in
    // another slot may be.
    if (m_state == PED_STATE_ATTACK || m_state == PED_STATE_AIM_GUN)
        return slot != m_currentWeaponSlot % kNumPedWeaponSlots;
    return true;
}

bool CPed::CanFireNow() const
{
    // These states already use the weapon, so a new shot cannot start from them. Otherwise only a
    // reload stands in the way; ammunition is not checked here.
    if (m_state == PED_STATE_ATTACK || m_state == PED_STATE_FIGHT || m_state == PED_STATE_AIM_GUN)
        return false;
    return m_weapons[m_currentWeaponSlot % kNumPedWeaponSlots].m_state != WEAPONSTATE_RELOADING;
}
