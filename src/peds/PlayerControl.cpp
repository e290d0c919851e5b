// The player's frame: CPlayerPed::ProcessControl and the movement controls it calls. It
// reads pad 0, turns the stick into a heading and a requested speed (m_moveInput), lets
// the player sprint and jump, and runs the move animations. A remote player's ped runs
// the same code with its received pad state swapped into pad 0. mainThread only.
//
// 1. Helpers and the weapon seam
// 2. ProcessControl, in the order of the frame
// 3. The stick: heading and requested speed
// 4. Movement controls
// 5. Small queries

#include <cmath>

#include "platform/rw/Clump.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/audio/DMAudio.h"
#include "src/camera/Cam.h"
#include "src/camera/Camera.h"
#include "src/core/DebugLog.h"
#include "src/core/Pad.h"
#include "src/core/Timer.h"
#include "src/peds/PedType.h"
#include "src/peds/PedVehicleDoors.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/Weapon.h"
#include "src/peds/WeaponInfo.h"
#include "src/peds/tasks/PedTaskSlots.h"
#include "src/peds/tasks/TaskSimpleClimb.h"
#include "src/world/World.h"
#include "streaming/ColPoint.h"

// 1. Helpers and the weapon seam ------------------------------------------------------

namespace {

constexpr float kPlayerControlPi = 3.14159265f;
// The first value is a flag mask for RpAnimBlendClumpGetAssociationByFlag; the other entries are
// animation ids, so it must not be passed as an id.
enum : uint32_t {
    kControlAnimBlocksMove = 0x800,
    kControlAnimFallLand = 150,
    kControlAnimJumpLand = 147,
    kControlAnimRollLeft = 186,
    kControlAnimRollRight = 187,
    kControlAnimWeaponReload = 247,
    kControlAnimWeaponFire = 245,
};
enum : int32_t {
    kControlSoundChainsaw = 54,
    kControlSoundMinigunFire = 190,
    kControlSoundMinigunSpin = 191,
    kControlSoundMinigunStop = 192,
    kControlRemarkSolicit = 149,
    kControlObjectiveSolicitVehicle = 31,
    kControlObjectiveSolicitPed = 51,
};
enum : int32_t { kControlStateClimbTask = 45, kControlCamFollowPed = 4, kControlVehicleTypeBoat = 1 };

// What the control asks of the weapons: the current weapon's type, its info flag word and
// its reload state, the per-frame weapon step and switch input (PlayerWeaponControl.cpp).
int32_t PlayerControlWeaponType(const CPlayerPed* ped) { return ped->m_weapons[ped->m_currentWeaponSlot % kNumPedWeaponSlots].m_type; }
// An invalid weapon type gives a flag word of 0, so the single-bit queries built on this answer
// false and a ped with such a weapon may sprint and jump.
uint32_t PlayerControlWeaponFlags(const CPlayerPed* ped)
{
    const int32_t type = PlayerControlWeaponType(ped);
    return CWeaponInfo::IsValidWeaponType(type) ? CWeaponInfo::GetWeaponInfo(type)->m_flags : 0;
}
bool PlayerControlWeaponReloading(const CPlayerPed* ped)
{
    return ped->m_weapons[ped->m_currentWeaponSlot % kNumPedWeaponSlots].m_state == WEAPONSTATE_RELOADING;
}
void PlayerControlWeapons(CPlayerPed* ped) { ped->ControlWeapons(); }
// The switch input goes first, so GetWeapon is asked afterwards and the update runs on whichever
// weapon is current by then.
void PlayerControlWeaponSwitchAndUpdate(CPlayerPed* ped)
{
    ped->ProcessWeaponSwitchInput();
    ped->GetWeapon().Update(ped->m_audioEntity, ped);
}

void PlayerControlJump(CPlayerPed* ped) { ped->SetJump(); }
void PlayerControlStandUp(CPlayerPed* ped) { ped->ClearDuck(true); }

bool PlayerControlHeavyWeapon(const CPlayerPed* ped) { return (PlayerControlWeaponFlags(ped) >> 9) & 1; }
bool PlayerControlWeaponFlag1(const CPlayerPed* ped) { return (PlayerControlWeaponFlags(ped) >> 1) & 1; }

bool PlayerControlIsLocal(const CPlayerPed* ped) { return GetLocalPlayerInfoForPed(ped) != nullptr; }

// Null when the ped has no render object or one that is not a clump. The animation code here
// checks for that before it asks for an association.
rw::Clump* PlayerControlClump(CPed* ped)
{
    return ped->m_rwObject && ped->m_rwObject->type == rw::OBJTYPE_CLUMP ? reinterpret_cast<rw::Clump*>(ped->m_rwObject)
                                                                        : nullptr;
}

bool PlayerControlAnimPlays(CPed* ped, uint32_t id)
{
    rw::Clump* clump = PlayerControlClump(ped);
    return clump && RpAnimBlendClumpGetAssociation(clump, id);
}

// Clamped to +-25 and wrapped into [-pi, pi).
float PlayerControlLimitAngle(float angle)
{
    // The clamp bounds the loops below: the largest input, 25, needs four subtractions of 2 pi
    // (25, 18.72, 12.43, 6.15, -0.13). An infinite angle would otherwise never leave the loop.
    angle = std::fmax(-25.0f, std::fmin(25.0f, angle));
    while (angle >= kPlayerControlPi)
        angle -= 2.0f * kPlayerControlPi;
    while (angle < -kPlayerControlPi)
        angle += 2.0f * kPlayerControlPi;
    return angle;
}

float PlayerControlSeekSpeed(int32_t moveState)
{
    switch (moveState) {
    case PED_MOVE_WALK: return 1.0f;
    case PED_MOVE_JOG: return 0.0f;
    case PED_MOVE_RUN: return 1.8f;
    case PED_MOVE_SPRINT: return 2.5f;
    default: return 0.0f;
    }
}

// The pad 0 the control reads, with a remote player's received state in it for the
// length of the control.
class PlayerControlPadSwap
{
public:
    // The remote flag is read once into active, so the destructor restores exactly what was saved
    // even if the ped's flag changes during the frame.
    explicit PlayerControlPadSwap(CPlayerPed& ped) : pad(*CPad::GetPad(0)), active(ped.m_hasRemotePad)
    {
        if (!active)
            return;
        savedCurrent = pad.currentState;
        savedPrevious = pad.previousState;
        savedDisabled = pad.disabled;
        savedBlockFrames = pad.buttonBlockFrames;
        savedController = CPad::IsGameController;
        pad.currentState = ped.m_remotePad;
        pad.previousState = ped.m_remotePadPrevious;
        // Disable and block state belong to this machine's player. Left in place they would hold
        // back the remote ped's input; the car seek, for one, ignores the pad while disabled is
        // set.
        pad.disabled = 0;
        pad.buttonBlockFrames = 0;
        CPad::IsGameController = false;
    }
    ~PlayerControlPadSwap()
    {
        if (!active)
            return;
        pad.currentState = savedCurrent;
        pad.previousState = savedPrevious;
        pad.disabled = savedDisabled;
        pad.buttonBlockFrames = savedBlockFrames;
        CPad::IsGameController = savedController;
    }
    // A copy would write the saved pad back a second time, at the end of its own life.
    PlayerControlPadSwap(const PlayerControlPadSwap&) = delete;
    PlayerControlPadSwap& operator=(const PlayerControlPadSwap&) = delete;

private:
    CPad& pad;
    bool active;
    CPadState savedCurrent{}, savedPrevious{};
    uint16_t savedDisabled = 0;
    uint8_t savedBlockFrames = 0;
    bool savedController = false;
};

}  // namespace

// 2. ProcessControl -------------------------------------------------------------------

namespace {

// A driver left its door swinging when it got in: the door is pulled shut from inside
// once the driver gives no input, the door following the roll animation.
void PlayerControlRollDoorShut(CPlayerPed* ped, CPad* pad)
{
    // Works over several frames: the first call that passes the tests adds the roll animation and
    // sets the closing bit, and later calls find the animation and move the door by its current
    // time. OnCloseDoorFromInsideFinished is called at the end.
    CVehicle* vehicle = ped->m_vehicle;
    if (ped->m_objective == 16 || !vehicle || vehicle->m_driver != ped || vehicle->m_vehicleType != VEHICLE_TYPE_CAR ||
        vehicle->GetDoorStatus(2) != 2)
        return;
    rw::Clump* clump = PlayerControlClump(ped);
    if (!clump)
        return;
    // Set once a roll has been started, which keeps a second animation from being added after the
    // first is no longer found.
    const bool closing = (vehicle->m_doorsExiting & 0x1) != 0;
    CAnimBlendAssociation* roll = RpAnimBlendClumpGetAssociation(clump, 88);
    if (!roll && !closing)
        roll = RpAnimBlendClumpGetAssociation(clump, 89);
    if (roll) {
        vehicle->ProcessOpenDoor(ped, 10, 88, roll->currentTime);
        return;
    }
    // Input holds the roll off only before it starts; a running animation has already returned
    // above.
    if (closing || pad->GetButton6() != 0 || pad->GetSteerAxisX() != 0 || pad->GetButton16() != 0)
        return;
    const uint32_t anim = vehicle->GetFlag(kDoorFlagLow) ? 89 : 88;
    // Checked before the closing bit is set. With the bit set and no animation to play, the test
    // above would turn away each later try.
    if (!PedDoor_FindAnim(0, anim))
        return;  // nothing to roll it shut with
    vehicle->m_doorsExiting |= 0x1;
    if (CAnimBlendAssociation* added = CAnimManager::AddAnimation(clump, 0, anim)) {
        // Without the repeat flag the animation comes to an end, which the finish callback depends
        // on.
        added->flags &= ~ASSOC_REPEAT;
        added->SetFinishCallback(CPed::OnCloseDoorFromInsideFinished, ped);
    }
}

// The minigun's barrels spin up while it fires from the hip and wind down after; the
// chainsaw runs while it is held on foot.
void PlayerControlWeaponSounds(CPlayerPed* ped, CPad* pad)
{
    const int32_t type = PlayerControlWeaponType(ped);
    const float step = CTimer::GetTimeStep();
    DMAudio& audio = DMAudio::Instance();
    if (type == WEAPONTYPE_MINIGUN) {
        const CWeaponInfo* info = CWeaponInfo::GetWeaponInfo(type);
        rw::Clump* clump = PlayerControlClump(ped);
        CAnimBlendAssociation* fire = clump ? RpAnimBlendClumpGetAssociation(clump, kControlAnimWeaponFire) : nullptr;
        // Subtracting the time step gives the animation's time before its last advance, so the
        // frame that crosses the loop end still counts as firing.
        if (fire && fire->currentTime - fire->timeStep < info->m_animLoopEnd && ped->m_state == PED_STATE_ATTACK) {
            // At 0.013 per unit of time step, full spin of 0.45 takes about 35 units; winding down
            // at 0.003 takes 150. The factor 2.2222223 is 1 / 0.45, so the spin sound gets 0.5 at
            // a spin of 0.225 and 1.0 at full spin.
            ped->m_minigunSpin = std::fmin(0.45f, ped->m_minigunSpin + 0.013f * step);
            if (pad && pad->GetButton17() != 0 && ped->GetWeapon().m_ammoTotal > 0 &&
                fire->currentTime >= info->m_animLoopStart)
                audio.QueueEntitySound(ped->m_audioEntity, kControlSoundMinigunFire, 0.0f);
            else
                audio.QueueEntitySound(ped->m_audioEntity, kControlSoundMinigunSpin, ped->m_minigunSpin * 2.2222223f);
        } else if (ped->m_minigunSpin > 0.0f) {
            // Heard only when the barrels had reached full spin. The subtraction below then takes
            // the spin under 0.45, so the stop sound is not queued again on the way down.
            if (ped->m_minigunSpin >= 0.45f)
                audio.QueueEntitySound(ped->m_audioEntity, kControlSoundMinigunStop, 0.0f);
            ped->m_minigunSpin = std::fmax(0.0f, ped->m_minigunSpin - 0.003f * step);
        }
    }
    if (type == WEAPONTYPE_CHAINSAW && ped->m_state != PED_STATE_ATTACK && !ped->m_inVehicle)
        audio.QueueEntitySound(ped->m_audioEntity, kControlSoundChainsaw, 0.0f);
}

}  // namespace

void CPlayerPed::ProcessControl()
{
    // Must outlive the whole call: ProcessControlWithPad returns from many places, and the
    // destructor puts the local pad back after each of them.
    PlayerControlPadSwap swap(*this);
    ProcessControlWithPad();
}

void CPlayerPed::ProcessControlWithPad()
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    const float step = CTimer::GetTimeStep();

    UpdateAttackerSlots();

    // The boat flag: what the ped stands on, else a vehicle search every sixteenth frame.
    const CPhysical* ground = m_groundEntity && m_groundEntity->IsVehicle() ? static_cast<CPhysical*>(m_groundEntity)
                                                                            : nullptr;
    // The type query is a function pointer that may be unset; then no ground counts as a boat here
    // and the search below clears the flag.
    if (ground && CPhysical::ms_vehicleType && CPhysical::ms_vehicleType(ground) == kControlVehicleTypeBoat) {
        m_pedFlags.a59 = 1;
    } else if ((CTimer::GetFrameCounter() + m_randomSeed) % 16 == 0) {
        // The seed shifts the frame, so peds with different seeds tend to search in different
        // frames: with seed 12, frame 100 gives 112 % 16 == 0. Between searches the flag keeps its
        // last value.
        CEntity* found = CWorld::TestSphereAgainstWorld(GetPosition(), 7.0f, nullptr, false, true, false, false, false,
                                                        false);
        m_pedFlags.a59 = found && CPhysical::ms_vehicleType &&
                         CPhysical::ms_vehicleType(static_cast<CPhysical*>(found)) == kControlVehicleTypeBoat;
    }

    // The flag is set again right after this test, so code that clears it between two calls holds
    // back the refill for one frame. The limit is tested before the add: 1249 at a step of 1
    // becomes 1251.
    if (m_breathDrained && m_breath < 1250.0f)
        m_breath += 2.0f * step;
    m_breathDrained = true;
    // Raising to the power of the step makes the decay independent of the frame rate: two frames
    // of step 1 leave 0.9216, the same as one frame of step 2.
    if (m_aimSpread > 0.0f)
        m_aimSpread *= std::pow(0.96f, step);

    CPed::ProcessControl();
    ReactNearbyPeds();
    if (m_flags.bit16)
        return;

    CPad* pad = CPad::GetPad(0);
    DropStaleReferences();
    // The local player aims along the camera while, in a view it steers, it holds the target
    // button with a gun (a weapon of slot above 2); otherwise it moves relative to the camera.
    if (PlayerControlIsLocal(this)) {
        const int32_t type = PlayerControlWeaponType(this);
        const bool gun = CWeaponInfo::IsValidWeaponType(type) && CWeaponInfo::GetWeaponInfo(type)->m_slot > 2;
        // Set afresh each frame, so letting go of the button ends the aim at once. While it is
        // true, the state switch below passes over ControlCameraMovement and goes on to the fight
        // or plain movement control.
        ms_cameraAimSwitch = gbPlayerCameraOption && gun && pad->IsButton6Held() && !m_inVehicle &&
                             gCamera.ActiveCam().IsPlayerControlledMode();
    }
    PlayerControlWeaponSounds(this, pad);

    // Stamina regeneration.
    if (m_moveState == PED_MOVE_RUN) {
        if (m_stamina < m_staminaMax)
            m_stamina += 0.15f * step;
    } else if (m_moveState != PED_MOVE_SPRINT && m_stamina < m_staminaMax) {
        m_stamina += 0.5f * step;
    }

    // These states end the frame here: neither movement, weapon switching nor the standing-still
    // timer runs for them.
    switch (m_state) {
    case PED_STATE_DRIVING:
        PlayerControlRollDoorShut(this, pad);
        return;
    case PED_STATE_DIE:
        if (m_pedType == PEDTYPE_PLAYER1 && PlayerControlIsLocal(this))
            SetRef(m_attackTarget, static_cast<CEntity*>(nullptr));
        ClearAimGun();
        return;
    case PED_STATE_DEAD:
        if (m_pedType == PEDTYPE_PLAYER1 && PlayerControlIsLocal(this))
            SetRef(m_attackTarget, static_cast<CEntity*>(nullptr));
        ClearAimGun();
        return;
    default:
        // With no objective the ped starts each frame at rest, and the controls below raise the
        // move state again from the pad.
        if (m_objective == 0)
            SetMoveState(PED_MOVE_STILL);
        break;
    }

    // Comes before the next switch for two reasons: it judges by the m_moveInput of the previous
    // frame, which the movement controls overwrite, and it may take the ped out of the jump state,
    // which the switch must then see.
    if (m_pedFlags.knockedOut)
        ShortenFallLanding();

    switch (m_state) {
    case PED_STATE_NONE:
    case PED_STATE_IDLE:
    case PED_STATE_FLEE_POS:
    case PED_STATE_FLEE_ENTITY:
    case PED_STATE_ATTACK:
    case PED_STATE_FIGHT:
    case PED_STATE_AIM_GUN:
    case 35: {
        rw::Clump* clump = PlayerControlClump(this);
        // A blocking animation stops only the movement; the weapon step after this block still
        // runs.
        if (!clump || !RpAnimBlendClumpGetAssociationByFlag(clump, kControlAnimBlocksMove)) {
            if (gCamera.IsWeaponAimMode() && PlayerControlIsLocal(this))
                ControlSniperAim();
            else if (gCamera.ActiveCam().IsPlayerControlledMode() && !ms_cameraAimSwitch)
                ControlCameraMovement();
            else if (m_state == PED_STATE_FIGHT)
                ControlFightMovement();
            else
                ControlMovement();
        }
        if (CanAct() && m_state != 35)
            PlayerControlWeapons(this);
        break;
    }
    case PED_STATE_SNIPER_MODE:
        if (PlayerControlWeaponType(this) == WEAPONTYPE_SNIPERRIFLE ||
            PlayerControlWeaponType(this) == WEAPONTYPE_SNIPERRIFLE_ALT)
            ControlSniperAim();
        else
            ControlWeaponCameraAim();
        break;
    case PED_STATE_SEEK_ENTITY:
    case PED_STATE_SEEK_POS:
        // Copied each frame so that the seek follows a moving target. Once the target is gone, the
        // last position stays as the goal.
        if (m_state == PED_STATE_SEEK_ENTITY && m_seekTarget)
            m_seekPosition = m_seekTarget->GetPosition();
        // Assigned outright, without the gradual rise of UpdateMoveInput.
        m_moveInput = PlayerControlSeekSpeed(m_moveState);
        UpdateOnFootMoveAnims();
        if (Seek()) {
            RestorePreviousState();
            SetMoveState(PED_MOVE_STILL);
        }
        break;
    case PED_STATE_SEEK_CAR:
    case PED_STATE_SEEK_IN_BOAT: {
        const float dx = m_seekPosition.x - GetPosition().x;
        const float dy = m_seekPosition.y - GetPosition().y;
        // The speed falls with the distance near the goal: 1 unit or more asks for the full 2.0,
        // half a unit for 1.0.
        m_moveInput = m_pedFlags.a15 || m_pedFlags.stayPut ? 0.0f
                                                            : std::fmin(2.0f, 2.0f * std::sqrt(dx * dx + dy * dy));
        if (!pad->disabled) {
            bool moved = false;
            // Only a channel that goes from zero to non-zero cancels the seek, so a stick already
            // held when it began does not. The target button cancels while it is held.
            for (int32_t channel : {0, 1, 8, 9, 10, 11})
                moved = moved || (pad->currentState.channels[channel] != 0 && pad->previousState.channels[channel] == 0);
            if (pad->IsButton6Held() || moved) {
                RestorePreviousState();
                if (m_objective == 17 || m_objective == 18)
                    RestorePreviousObjective();
            }
        }
        if (pad->IsButton16Held())
            SetMoveState(PED_MOVE_SPRINT);
        UpdateOnFootMoveAnims();
        // The state is tested again because the cancel above may just have restored another one.
        if (m_state == PED_STATE_SEEK_CAR)
            ProcessSeekCar();
        else if (m_state == PED_STATE_SEEK_IN_BOAT)
            ProcessSeekInBoat();
        break;
    }
    case PED_STATE_JUMP:
        ControlMovement();
        // A plain jump skips the rest of the frame, including the weapon switch and the head turn.
        // Only a ped with the landing flag set goes on.
        if (!m_pedFlags.knockedOut)
            return;
        break;
    case PED_STATE_FALL:
    case PED_STATE_GETUP:
    case 47:
    case 48:
    case PED_STATE_CARJACK:
    case PED_STATE_DRAG_FROM_CAR:
    case PED_STATE_ENTER_CAR:
    case 59:
    case PED_STATE_EXIT_CAR:
        if (m_pedType == PEDTYPE_PLAYER1 && PlayerControlIsLocal(this))
            SetRef(m_attackTarget, static_cast<CEntity*>(nullptr));
        ClearAimGun();
        break;
    default: break;
    }
    UpdateAppliedAnimation();

    if (IsStateBelow47() && m_state != 35 && m_storedState != 35) {
        PlayerControlWeaponSwitchAndUpdate(this);
        TurnHeadToCamera();
    }

    // Has to follow TurnHeadToCamera, which may have started a look in this same frame that the
    // sprint cancels.
    if (m_moveState == PED_MOVE_SPRINT && m_pedFlags.looking) {
        ClearLookFlag();
        m_lookTimer = now + 250;
    }

    const float horizontal = std::sqrt(m_moveSpeed.x * m_moveSpeed.x + m_moveSpeed.y * m_moveSpeed.y);
    if (horizontal < 0.1f) {
        // m_stillSince holds the moment the wait ends, not when it began; 0 means no wait is
        // running. Stopping at 10000 stores 10500, and the ped counts as standing still from the
        // first frame after that.
        if (m_stillSince == 0)
            m_stillSince = static_cast<int32_t>(now + 500);
        if (static_cast<int32_t>(now) > m_stillSince)
            m_standingStill = true;
    } else {
        m_stillSince = 0;
        m_standingStill = false;
    }

    if (PlayerControlIsLocal(this) && !pad->IsButton6Held())
        ms_lockLatch = false;
    if (GetWeapon().m_state == WEAPONSTATE_FIRING || m_state == PED_STATE_ATTACK)
        m_lastFireTime = now;
    // A hidden ped is not pre-rendered, yet its bones are read (aim, the camera's eye).
    if (!m_flags.isVisible && m_rwObject && m_rwObject->type == rw::OBJTYPE_CLUMP)
        UpdateSkinnedClumpBones();
}

void CPlayerPed::TurnHeadToCamera()
{
    const CCam& cam = gCamera.ActiveCam();
    if (cam.mode != kControlCamFollowPed || cam.lookDirection != 0)
        return;
    m_lookTimer = 0;
    // Heading 0 points along +y and grows counterclockwise: a camera front of (0, 1) gives 0, and
    // (-1, 0) gives pi / 2.
    float cameraHeading = std::atan2(-cam.front.x, cam.front.y);
    cameraHeading = PlayerControlLimitAngle(cameraHeading);
    float difference = std::fabs(cameraHeading - m_heading);
    // The difference is not wrapped, so the 30 degree limit appears at both ends, as 30 and 330
    // degrees. Headings of 3.0 and -3.0 differ by 6.0, above 5.76, and rightly count as close.
    if (m_state != PED_STATE_ATTACK && difference > 0.5235988f && difference < 5.759587f) {
        float look = cameraHeading;
        // With the camera between 150 and 210 degrees off, the head stops at 150 degrees to one
        // side. Taking the side nearer to the present look heading keeps it from flipping between
        // shoulders as the camera crosses directly behind.
        if (difference > 2.617994f && difference < 3.6651917f) {
            const float minus = m_heading - 2.617994f, plus = m_heading + 2.617994f;
            if (m_pedFlags.ducking || m_lookHeading == 999999.0f)
                look = minus;
            else
                look = std::fabs(m_lookHeading - minus) < std::fabs(m_lookHeading - plus) ? minus : plus;
        }
        SetLookHeading(false, true, look);
        // This comes to 100 ms per unit of time step. The timer is renewed each frame the camera
        // stays off to the side, so the look lasts only briefly once that stops.
        m_lookTimer = CTimer::GetTimeInMilliseconds() +
                      static_cast<uint32_t>(5.0f * CTimer::GetTimeStep() / 50.0f * 1000.0f);
    } else if (m_pedFlags.looking) {
        ClearLookFlag();
    }
}

// 3. The stick ------------------------------------------------------------------------

float PlayerStickHeading(float x, float y)
{
    // Keeps the division defined when the stick is purely sideways. Up (0, -128) gives 0, right
    // (128, 0) about -pi / 2, left about pi / 2 and down -pi. A centred stick would also give -pi,
    // so callers ask only when it is deflected.
    const float yy = y == 0.0f ? 0.0001f : y;
    const float h = std::atan2(-x / yy, 1.0f);
    if (yy <= 0.0f)
        return -h;
    return x >= 0.0f ? -(h + kPlayerControlPi) : kPlayerControlPi - h;
}

void CPlayerPed::StickTargetHeading(int16_t x, int16_t y)
{
    m_targetHeading = PlayerControlLimitAngle(PlayerStickHeading(x, y) - gCamera.orientation);
}

// Speed builds up by 0.07 per unit of time step but drops at once. Going from 0 to 2.0 takes about
// 29 units; a request of 0.5 while moving at 2.0 holds immediately.
void CPlayerPed::UpdateMoveInput(float requested)
{
    if (requested > m_moveInput)
        m_moveInput = std::fmin(requested, m_moveInput + 0.07f * CTimer::GetTimeStep());
    else
        m_moveInput = requested;
}

// 4. Movement controls ----------------------------------------------------------------

void CPlayerPed::ControlMovement()
{
    CPad* pad = CPad::GetPad(0);
    // A positive rate means the stick's x axis turns the ped in place of pointing it;
    // GetAimTurnRate gives -1 when the stick sets the heading directly.
    const float r = GetAimTurnRate();
    const int16_t x = pad->GetWalkAxisX();
    const int16_t y = pad->GetWalkAxisY();
    bool turnOnly = false;
    float requested = 0.0f;
    // With an attack target, the ped moves only if its weapon has flag bit 1. A stick pulled back
    // while aiming turns without walking; otherwise the deflection is divided by 60, so 120 asks
    // for 2.0.
    if (!m_attackTarget || PlayerControlWeaponFlag1(this)) {
        if (r > 0.0f && y > 0)
            turnOnly = true;
        else
            requested = std::sqrt(float(x) * float(x) + float(y) * float(y)) / 60.0f;
    }
    if (Climb_TryStart(this))
        DebugLog("[Debug]: climb started\n");
    // In a view the player steers, an aiming ped stays in place, and unless the stick is pulled
    // back its heading is left alone too.
    if (r > 0.0f && gCamera.ActiveCam().IsPlayerControlledMode())
        requested = 0.0f;
    if (turnOnly || requested > 0.0f) {
        // Full left, x = -128, adds r per unit of time step to the heading; full right takes it
        // away.
        if (r > 0.0f)
            m_targetHeading = PlayerControlLimitAngle(m_heading + r * (x * (-1.0f / 128.0f)) * CTimer::GetTimeStep());
        else
            StickTargetHeading(x, y);
        UpdateMoveInput(requested);
    } else {
        m_moveInput = 0.0f;
    }

    // The push out of a stuck landing joins with the jump.
    if (m_state == PED_STATE_JUMP && m_pedFlags.knockedOut)
        m_moveInput = 0.0f;
    if (m_state == 35) {
        UpdateOnFootMoveAnims();
        return;
    }
    // A heavy weapon rules out both the sprint here and the jump at the end.
    const bool heavy = PlayerControlHeavyWeapon(this);
    if (!heavy && pad->IsButton16Held())
        SetMoveState(PED_MOVE_SPRINT);
    if (m_state != PED_STATE_FIGHT)
        UpdateOnFootMoveAnims();
    if (m_pedFlags.inAir || heavy)
        return;
    if (pad->IsButton14JustPressed() && m_state != PED_STATE_JUMP) {
        ClearAimGun();
        if (m_pedType == PEDTYPE_PLAYER1 && PlayerControlIsLocal(this))
            SetRef(m_attackTarget, static_cast<CEntity*>(nullptr));
        // The jump button first brings a ducking ped to its feet; leaving the ground takes another
        // press.
        if (m_pedFlags.ducking)
            PlayerControlStandUp(this);
        else
            PlayerControlJump(this);
    }
}

void CPlayerPed::ControlCameraMovement()
{
    const bool swimming = PedTaskSlots_GetSimpleTaskKind2(m_taskSlots) != nullptr;
    if (swimming && m_state != 50)
        return;
    CPad* pad = CPad::GetPad(0);
    const CCam& cam = gCamera.ActiveCam();
    const float x = pad->GetWalkAxisX();
    const float y = pad->GetWalkAxisY();
    const float d = std::sqrt(x * x + y * y);
    // If the stick is deflected but the camera's target is not a ped, neither branch runs and
    // m_moveInput keeps its last value. During a roll or an attack only the heading is held; the
    // speed still follows the stick.
    if (d > 0.0f && cam.targetEntity && cam.targetEntity->IsPed()) {
        const bool rolling = PlayerControlAnimPlays(this, kControlAnimRollLeft) ||
                             PlayerControlAnimPlays(this, kControlAnimRollRight);
        if (!rolling && m_state != PED_STATE_ATTACK) {
            const float front = std::atan2(-cam.front.x, cam.front.y);
            // Only x sets the angle, and y merely picks the front or back half: x = 64 gives 45
            // degrees whatever the size of y. Look direction 0 turns the result by half a circle,
            // so stick up means front + pi there and front otherwise.
            const float s = x / 128.0f * (kPlayerControlPi / 2.0f);
            float turn;
            if (gCamera.GetLookDirection() != 0)
                turn = y <= 0.0f ? -s : s + kPlayerControlPi;
            else
                turn = y <= 0.0f ? kPlayerControlPi - s : s;
            m_targetHeading = PlayerControlLimitAngle(front + turn);
        }
        UpdateMoveInput(d / 60.0f);
    } else if (d == 0.0f) {
        m_moveInput = 0.0f;
    }
    if (m_state == 35) {
        UpdateOnFootMoveAnims();
        return;
    }
    const bool heavy = PlayerControlHeavyWeapon(this);
    if (!heavy && pad->IsButton16Held()) {
        SetMoveState(PED_MOVE_SPRINT);
        // Since m_moveInput rises gradually, this climb needs the stick beyond 120 for some time,
        // besides the sprint button. ControlMovement tries a climb on each call.
        if (m_moveInput > 2.0f)
            Climb_TryStart(this);
    }
    // A ped in the fight state matches neither branch, so its move animations are left alone here.
    if (m_state != PED_STATE_ATTACK && m_state != PED_STATE_FIGHT && m_state != PED_STATE_AIM_GUN) {
        if (m_pedFlags.ducking)
            UpdateCrouchMoveAnims();
        else if (PlayerControlWeaponReloading(this) || PlayerControlAnimPlays(this, kControlAnimWeaponReload))
            UpdateGunMoveAnims();
        else
            UpdateOnFootMoveAnims();
    } else if (m_state != PED_STATE_FIGHT) {
        if (m_pedFlags.ducking)
            UpdateCrouchGunMoveAnims();
        else
            UpdateGunMoveAnims();
    }
    if (m_pedFlags.inAir || heavy)
        return;
    if (pad->IsButton14JustPressed() && m_state != PED_STATE_JUMP && !swimming) {
        ClearAimGun();
        ClearTarget();
        if (m_pedFlags.ducking)
            PlayerControlStandUp(this);
        else
            PlayerControlJump(this);
    }
}

void CPlayerPed::ControlFightMovement()
{
    CPad* pad = CPad::GetPad(0);
    const int16_t x = pad->GetWalkAxisX();
    const int16_t y = pad->GetWalkAxisY();
    const float d = std::sqrt(float(x) * float(x) + float(y) * float(y));
    if (d > 0.0f) {
        StickTargetHeading(x, y);
        // Nearly full deflection is needed, and a centred stick leaves the flag as it was.
        m_fightMoving = d > 120.0f;
        if (pad->IsButton16Held() && d > 60.0f)
            m_pedFlags.attackHeld = 0;
    }
    if (!PlayerControlHeavyWeapon(this) && pad->IsButton14JustPressed())
        PlayerControlJump(this);
}

void CPlayerPed::ShortenFallLanding()
{
    rw::Clump* clump = PlayerControlClump(this);
    if (!clump)
        return;
    CAnimBlendAssociation* land = RpAnimBlendClumpGetAssociation(clump, kControlAnimFallLand);
    CPad* pad = CPad::GetPad(0);
    // The swap is possible only while the landing animation is still at time 0, and needs both a
    // speed above 1.5 from the last frame and a stick still deflected. Landing without input plays
    // the full animation.
    if (!land || land->currentTime != 0.0f || m_moveInput <= 1.5f ||
        (pad->GetWalkAxisX() == 0 && pad->GetWalkAxisY() == 0))
        return;
    // So steep a fade takes the long landing out almost at once, and the flag has it deleted when
    // it is gone, leaving the short one in its place.
    land->blendDelta = -1000.0f;
    land->flags |= ASSOC_DELETEFADEDOUT;
    if (CAnimBlendAssociation* shortLand = CAnimManager::AddAnimation(clump, 0, kControlAnimJumpLand))
        shortLand->SetFinishCallback(OnJumpLandFinished, this);
    if (m_state == PED_STATE_JUMP)
        RestorePreviousState();
}

// The data pointer is used without a test, so whoever registers this callback has to pass the ped.
// Clearing knockedOut here ends the calls to ShortenFallLanding.
void CPlayerPed::OnJumpLandFinished(CAnimBlendAssociation* association, void* data)
{
    CPed* ped = static_cast<CPed*>(data);
    ped->m_pedFlags.knockedOut = 0;
    ped->m_pedFlags.a50 = 1;
    if (association)
        association->blendDelta = -1000.0f;
}

void CPlayerPed::ReactNearbyPeds()
{
    if (ms_noNearbyReactions)
        return;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    const CVector& me = GetPosition();
    for (int32_t i = 0; i < m_nearbyPedCount && i < kMaxNearbyPeds; ++i) {
        CPed* ped = m_nearbyPeds[i];
        // The timer keeps a ped from being picked again: after a solicit it is passed over for
        // 10000 ms.
        if (!ped || ped == this || now < ped->m_objectiveTimer)
            continue;
        const int32_t model = ped->m_modelIndex;
        const CVector& at = ped->GetPosition();
        if (model == 22 || model == 23 || model == 44 || model == 45 || model == 71 || model == 72) {
            CVector toMe = me - at;
            const float distanceSq = toMe.MagnitudeSqr();
            // 9 is 3 units squared, which saves a square root for distant peds. Zero is refused
            // because the vector is divided by its length next.
            if (distanceSq >= 9.0f || distanceSq <= 0.0f || ped->m_objective != 0)
                continue;
            toMe = toMe * (1.0f / std::sqrt(distanceSq));
            const CVector& its = ped->m_matrix.up;
            const CVector& mine = m_matrix.up;
            // 0.707 is the cosine of 45 degrees: the ped must face the player within 45 degrees,
            // and the two must look in opposite directions to within 45 degrees. Head on gives 1
            // and -1 and passes; a player with its back turned gives 1 and 1 and fails.
            if (its.x * toMe.x + its.y * toMe.y + its.z * toMe.z <= 0.707f ||
                its.x * mine.x + its.y * mine.y + its.z * mine.z >= -0.707f)
                continue;
            // The solicit keeps its target until this timer ends.
            ped->SetObjective(kControlObjectiveSolicitPed, this);
            ped->m_objectiveTimer = now + 10000;
            ped->Say(kControlRemarkSolicit);
        } else if (model == 24 || model == 43 || model == 70) {
            CVehicle* vehicle = m_inVehicle ? m_vehicle : nullptr;
            if (!vehicle || vehicle->m_vehicleType != VEHICLE_TYPE_CAR || !vehicle->HasDriverAndNoPassengers() ||
                ped->m_objective != 0)
                continue;
            // Within 5 units, with the cheap distance test first. This branch sets no timer; the
            // new objective itself keeps the ped from being asked again while it lasts.
            if ((vehicle->GetPosition() - at).MagnitudeSqr() >= 25.0f || !vehicle->IsRoomForPedAtDoor(10, ped))
                continue;
            ped->SetObjective(kControlObjectiveSolicitVehicle, vehicle);
        }
    }
}

// 5. Small queries --------------------------------------------------------------------

float CPlayerPed::GetAimTurnRate() const
{
    // Rates are in radians per unit of time step at full stick: 0.03927 is 2.25 degrees, 0.02805
    // about 1.6 and 0.01785 about 1. An attacking ped with a target falls through to the ducking
    // test, and -1 means the stick does not turn the aim.
    if (m_state == PED_STATE_ATTACK && !m_attackTarget) {
        const int32_t type = PlayerControlWeaponType(this);
        if (type == 9 || type == 37)
            return 0.03926991f;
        if ((type >= 24 && type <= 31) || type == 33)
            return 0.028049935f;
        if (type == 38 || type == 41)
            return 0.01784996f;
        return -1.0f;
    }
    return m_pedFlags.ducking ? 0.028049935f : -1.0f;
}

// Reads pad 0 like the controls above, so for a remote ped the answer is its own only while the
// pad swap in ProcessControl is alive.
float CPlayerPed::GetSprintSwimFactor() const { return CPad::GetPad(0)->IsButton16Held() ? 1.0f : 0.0f; }

CVehicle* CPlayerPed::GetVehicleBelow()
{
    // The line runs from 0.25 to 2 units below the ped's position, so a vehicle farther down gives
    // null.
    const CVector p = GetPosition();
    CColPoint point;
    CEntity* hit = nullptr;
    if (!CWorld::ProcessLineOfSight(p - CVector(0.0f, 0.0f, 0.25f), p - CVector(0.0f, 0.0f, 2.0f), point, hit, false,
                                    true, false, false, false, false, false, false))
        return nullptr;
    return hit && hit->IsVehicle() ? reinterpret_cast<CVehicle*>(hit) : nullptr;
}

int32_t CPlayerPed::GetObjectModelBelow()
{
    const CVector p = GetPosition();
    CColPoint point;
    CEntity* hit = nullptr;
    // In water there is no object to stand on, so the world is not searched. Callers must take -1
    // as no model.
    if (m_pedFlags.inWater ||
        !CWorld::ProcessLineOfSight(p - CVector(0.0f, 0.0f, 0.25f), p - CVector(0.0f, 0.0f, 2.0f), point, hit, true,
                                    false, false, true, false, false, false, false) ||
        !hit)
        return -1;
    return hit->m_modelIndex;
}

// Needs a deflected stick as well as the button, whereas GetSprintSwimFactor looks at the button
// alone.
bool CPlayerPed::IsSprintSwimming() const
{
    CPad* pad = CPad::GetPad(0);
    return pad->IsButton16Held() && (pad->GetWalkAxisX() != 0 || pad->GetWalkAxisY() != 0);
}
