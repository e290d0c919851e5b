#pragma once
// The ped of a human player: the local player's character and the copy of every remote
// player the net game shows. A CPed with a block of player-only state (requested move
// speed, stamina, breath, the time-scale effect, aiming bookkeeping, the attacker
// positions). Creation, reset and the small per-player mechanics are in PlayerPed.cpp,
// the per-frame control in PlayerControl.cpp, the move animations in PlayerMoveAnim.cpp.
// mainThread only.

#include <cstdint>

#include "src/core/Pad.h"
#include "src/peds/Ped.h"

class CPlayerInfo;
namespace rw {
struct Atomic;
}

enum : int32_t { kNumPlayerAttackers = 6, kNumPlayerTargetObjects = 4 };

class CPlayerPed : public CPed
{
public:
    CPlayerPed();
    ~CPlayerPed() override;

    // Creates the ped of a player index, stores it in that index's player-info record
    // and puts it into the world. Null (and the record untouched) when the pool is full
    // or the index is out of range.
    static CPlayerPed* CreateForPlayer(int32_t index);

    void ProcessControl() override;
    // A player's move animations come from the control, not from the move state.
    void UpdateMoveAnim() override {}

    void ResetState();
    void ClearTimeScaleEffect();
    void ClearTarget();
    void UseSprintStamina();
    void UpdateBreath(bool underwater, float rate);
    void BumpStatsCounter(bool wrap);
    // The time-scale pickup: on for 20000 ms with stamina refilled.
    void StartTimeScaleEffect();

    CVector GetAttackerPosition(int32_t slot, float radius) const;
    void UpdateAttackerSlots();
    // -1 when every position is taken; latest receives the latest next-attack time of
    // the other occupants.
    int32_t ClaimAttackerSlot(CPed* attacker, float dx, float dy, uint32_t* latest);
    void ReleaseAttackerSlot(CPed* attacker);

    // A model of the model table that is a ped model: the ped takes it (streamed in
    // first). False, with one log line and the model unchanged, for any other id.
    bool SetSkin(int32_t modelIndex);

    // The pad state a remote player's sync brought: from now on the control reads it
    // through pad 0 while this ped is processed (the previous state shifts along).
    void SetRemotePadState(const CPadState& state);

    // Control (PlayerControl.cpp).
    void ControlMovement();
    void ControlCameraMovement();
    void ControlFightMovement();
    void ShortenFallLanding();
    // The short landing's finish: on its feet, the walk cycle restarting.
    static void OnJumpLandFinished(CAnimBlendAssociation* association, void* ped);
    void ReactNearbyPeds();
    float GetAimTurnRate() const;
    float GetSprintSwimFactor() const;
    bool IsSprintSwimming() const;
    // What the ped stands on, for the net game's player sync: the vehicle, or the model id
    // of the building or object (-1 when nothing, or in water), hit by the line from 0.25
    // to 2 below the ped.
    CVehicle* GetVehicleBelow();
    int32_t GetObjectModelBelow();

    // Move animations (PlayerMoveAnim.cpp).
    void UpdateOnFootMoveAnims();
    void UpdateFirstPersonMoveAnims();
    void UpdateCrouchMoveAnims();
    void UpdateFirstPersonCrouchMoveAnims();
    void UpdateGunMoveAnims();
    void UpdateCrouchGunMoveAnims();
    // The tired test of the standing animations.
    bool IsTired();

    // The debug menu's two switches ("Debug PlayerPed", "Tweak Vehicle Handling"); nothing
    // reads them.
    static bool ms_debugPlayerPed;
    static bool ms_tweakVehicleHandling;
    // Set by the game: nearby peds do not approach the player.
    static bool ms_noNearbyReactions;
    // The lock latch of the lock-on search (the local player's target button).
    static bool ms_lockLatch;

    float m_moveInput = 0.0f;
    float m_swimSpeed = 0.0f;
    float m_stamina = 150.0f;
    float m_staminaMax = 150.0f;
    float m_sprintTime = 0.0f;
    int8_t m_selectedWeaponSlot = 0;
    bool m_standingStill = false;
    int32_t m_stillSince = 0;
    float m_aimSpread = 0.0f;
    bool m_fireHeld = false;
    int32_t m_targetObjects[kNumPlayerTargetObjects] = {-1, -1, -1, -1};
    uint32_t m_timeScaleEnd = 0;
    bool m_timeScaleActive = false;
    bool m_hadTarget = false;
    bool m_resetDone = true;
    bool m_surrounded = false;
    CPed* m_attackers[kNumPlayerAttackers] = {};  // ref slots; this ped itself = blocked
    int16_t m_nextAttackerCheck = 0;
    float m_lookStickHeading = 0.0f;
    float m_aimPitch = 0.0f;
    rw::Atomic* m_weaponExtraAtomic = nullptr;
    float m_minigunSpin = 0.0f;
    float m_minigunAngle = 0.0f;
    uint32_t m_lastFireTime = 0;
    bool m_breathDrained = false;
    float m_breath = 1250.0f;
    bool m_aimPitchValid = false;
    CVector m_aimCameraRows[3];

    // Remote players: the received pad state (current, previous) swapped into pad 0
    // around the control.
    bool m_hasRemotePad = false;
    CPadState m_remotePad{};
    CPadState m_remotePadPrevious{};

    // Weapon control (PlayerWeaponControl.cpp): firing, reloading, switching, lock-on.
    void ControlWeapons();
    // The first-person weapon views (ped state 12): the sniper rifles, and the rocket
    // launcher and camera.
    void ControlSniperAim();
    void ControlWeaponCameraAim();
    // A burning local player leaves its first-person weapon view.
    void ResetCameraIfAimingFirstPerson();
    void ProcessWeaponSwitchInput();
    void ApplyWeaponSwitch(int32_t weaponType);
    // Keeps a target within the current weapon's range, or scores the pool's peds and the
    // target objects and locks on the best; true when a target is held afterwards.
    bool FindLockTarget();
    // side: true for the left.
    void SwitchLockTarget(bool left);
    void ClampHeadingToTarget();
    float GetCrosshairSize() const;
    bool IsBeyondWeaponRange(const CVector& point, int32_t weaponType) const;
    bool IsInAimCone(const CVector& point, int32_t weaponType, bool checkSides) const;
    // A target the lock may take: alive, on foot or on a bike, not our follower, visible.
    bool IsLockCandidate(const CPed* ped) const;
    // Free-aim phases (0, 1, 2) and the touch controls' aim request; the camera aim switch
    // (off: camera-relative movement, on: aiming along the camera).
    static int32_t ms_freeAimTurnPhase;
    static int32_t ms_freeAimShotPhase;
    static bool ms_aimRequest;
    static bool ms_cameraAimSwitch;
    // The target heading the walk stick points to, from the camera's view.
    void StickTargetHeading(int16_t x, int16_t y);

private:
    void ProcessControlWithPad();
    void UpdateMoveInput(float requested);
    void TurnHeadToCamera();
};

// Takes the index's ped out of the world sectors; the ped stays alive.
void RemovePlayerPedFromWorld(int32_t index);
// Puts the index's ped into the world sectors.
void AddPlayerPedToWorld(int32_t index);
// The local player's record moves to the slot of the player id the server gave it: the
// whole record (its ped's registered pointer with it) goes there, the old slot starts
// afresh and is free for a remote player. Nothing for the slot it already has.
void MoveLocalPlayerRecord(int32_t index);
// The local player's record when the ped is the local player's ped, else null.
CPlayerInfo* GetLocalPlayerInfoForPed(const CPed* ped);

// The stick's heading (radians, the pad's y positive backwards) before the camera.
float PlayerStickHeading(float x, float y);

// What the weapons, the weapon slots, the aiming and the ped damage ask of the player
// ped (CWeapon::ms_services, CPed::ms_playerWeaponServices, CPed::ms_aimServices and the
// damage seam): installed by the game at start-up, taken out (false) at termination.
void PlayerPed_InstallWeaponServices(bool install);
