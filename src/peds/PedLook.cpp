// The ped's look and aim: the setters that put a target or a heading into the record,
// the per-frame steps that drive the bone aiming and end a look by its timer, and the
// local player's aim queries. The look and aim endings (ClearLookFlag, ClearAimFlag) are
// in PedStates.cpp. mainThread only.
//
// 1. Services and helpers
// 2. Look
// 3. Aim
// 4. The local player's aim

#include <cmath>

#include "src/core/Pad.h"
#include "src/core/HookRegistry.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/peds/WeaponInfo.h"

// 1. Services and helpers -------------------------------------------------------------

CPedAimServices CPed::ms_aimServices{};
GAME_HOOK_TABLE("CPed::ms_aimServices", CPedAimServices, CPed::ms_aimServices, weaponFlags, playerAimPitch, resetPlayerAim,
                playerStickHeading, cameraAimOption);

namespace {

constexpr float kPedLookNoHeading = 999999.0f;
constexpr float kPedLookPi = 3.14159265f;
enum : uint16_t { kPedLookAimRemark = 139 };
enum : uint32_t { kPedLookWeaponArmAims = 0x2 };

// A look that clears the no-head-turning bit leaves it set for peds that keep their head still.
void PedLookFreeHead(CPed* ped)
{
    if (!ped->KeepsHeadStill())
        ped->m_boneAim.flags &= ~CPedBoneAim::kNoHeadTurning;
}

bool PedLookTimerPassed(uint32_t timer) { return CTimer::GetTimeInMilliseconds() > timer; }

// Where a look or aim at the entity points: a ped's node 1 (Spine1, the upper body),
// anything else's position.
CVector PedLookPointOf(CEntity* target)
{
    CVector point = target->GetPosition();
    if (target->IsPed()) {
        CPed* ped = static_cast<CPed*>(target);
        CPed::GetBonePosition(ped->m_boneAim, point, 1);
    }
    return point;
}

// Held look at the entity without the timer test (the aim's own look).
void PedLookStart(CPed* ped, CEntity* target, bool hold)
{
    ped->m_pedFlags.looking = true;
    ped->m_pedFlags.headReturning = false;
    ped->m_pedFlags.lookHeld = hold;
    ped->SetRef(ped->m_lookTarget, target);
    ped->m_lookHeading = kPedLookNoHeading;
    ped->m_lookTimer = 0;
    PedLookFreeHead(ped);
}

}  // namespace

// 2. Look -----------------------------------------------------------------------------

void CPed::SetLookHeading(bool hold, bool force, float heading)
{
    if (!force && !PedLookTimerPassed(m_lookTimer))
        return;
    m_pedFlags.looking = true;
    m_pedFlags.headReturning = false;
    m_pedFlags.lookHeld = hold;
    m_lookHeading = heading;
    SetRef(m_lookTarget, static_cast<CEntity*>(nullptr));
    m_lookTimer = 0;
    PedLookFreeHead(this);
}

void CPed::SetLookAtEntity(CEntity* entity, bool hold, bool force)
{
    if (!force && !PedLookTimerPassed(m_lookTimer))
        return;
    PedLookStart(this, entity, hold);
}

void CPed::SetLookTimer(uint32_t ms)
{
    if (PedLookTimerPassed(m_lookTimer))
        m_lookTimer = CTimer::GetTimeInMilliseconds() + ms;
}

void CPed::UpdateLook()
{
    if (m_lookTimer != 0 && PedLookTimerPassed(m_lookTimer))
        ClearLookFlag();
    if ((m_pedFlags.looking || m_pedFlags.headReturning) && KeepsHeadStill())
        m_boneAim.flags |= CPedBoneAim::kNoHeadTurning;
    if (m_lookTarget) {
        // The bone step reports a look done at once (the head is not turned towards the
        // target), so only a held look outlasts this update.
        if (CPedBoneAim::IsLookDone() && !m_pedFlags.lookHeld)
            ClearLookFlag();
        return;
    }
    if (m_lookHeading != kPedLookNoHeading)
        return;  // lasts until its timer
    ClearLookFlag();  // the entity looked at is gone
}

// 3. Aim ------------------------------------------------------------------------------

bool CPed::CanIkAimCurrentWeapon() const
{
    const int32_t type = m_weapons[m_currentWeaponSlot % kNumPedWeaponSlots].m_type;
    if (ms_aimServices.weaponFlags)
        return (ms_aimServices.weaponFlags(type) & kPedLookWeaponArmAims) != 0;
    if (!CWeaponInfo::IsValidWeaponType(type))
        return false;
    return (CWeaponInfo::GetWeaponInfo(type)->m_flags & WEAPONFLAG_ARM_AIMS) != 0;
}

void CPed::SetAimHeading(float heading)
{
    m_pedFlags.aiming = true;
    m_pedFlags.aimEnded = false;
    m_lookHeading = heading;
    m_lookTimer = 0;
    SetRef(m_lookTarget, static_cast<CEntity*>(nullptr));
    SetRef(m_seekTarget, static_cast<CEntity*>(nullptr));
    if (CanIkAimCurrentWeapon())
        m_boneAim.flags |= CPedBoneAim::kArmAiming;
    else
        m_boneAim.flags &= ~CPedBoneAim::kArmAiming;
}

void CPed::SetAimAtEntity(CEntity* entity)
{
    m_pedFlags.aiming = true;
    m_pedFlags.aimEnded = false;
    SetRef(m_lookTarget, entity);
    SetRef(m_seekTarget, entity);
    m_lookTimer = 0;
}

void CPed::UpdateAim()
{
    const bool player = IsPlayer();
    if (player && m_pedFlags.ducking)
        m_boneAim.flags &= ~CPedBoneAim::kArmAiming;
    if (!m_seekTarget) {
        const float pitch = player && ms_aimServices.playerAimPitch ? ms_aimServices.playerAimPitch(this) : 0.0f;
        m_pedFlags.aimOnTarget = m_boneAim.AimInDirection(m_lookHeading, pitch);
        return;
    }
    const CVector point = PedLookPointOf(m_seekTarget);
    if (!player)
        Say(kPedLookAimRemark);
    m_pedFlags.aimOnTarget = m_boneAim.AimAtPoint(point);
    if (m_lookTarget != m_seekTarget)
        PedLookStart(this, m_seekTarget, true);
}

// 4. The local player's aim -----------------------------------------------------------

bool CPed::IsLocalPlayerAimState() const
{
    if (ms_aimServices.cameraAimOption && ms_aimServices.cameraAimOption())
        return false;
    switch (m_state) {
    case PED_STATE_NONE:
    case PED_STATE_IDLE:
    case PED_STATE_FLEE_POS:
    case PED_STATE_FLEE_ENTITY:
    case PED_STATE_ATTACK:
    case PED_STATE_FIGHT:
    case PED_STATE_AIM_GUN:
    case PED_STATE_JUMP: return true;
    default: return false;
    }
}

float CPed::GetLocalPlayerAimHeading(float baseHeading)
{
    if (!IsPlayer())
        return 0.0f;
    CPad* pad = CPad::GetPad(0);
    const float x = pad->GetWalkAxisX();
    const float y = pad->GetWalkAxisY();
    float* stored = ms_aimServices.playerStickHeading ? ms_aimServices.playerStickHeading(this) : nullptr;
    float stick = stored ? *stored : 0.0f;
    // The heading of the stick vector itself (y positive is backwards on the stick).
    if (y != 0.0f)
        stick = std::atan2(-x, y);
    else if (x < 0.0f)
        stick = kPedLookPi / 2.0f;
    else if (x > 0.0f)
        stick = -kPedLookPi / 2.0f;
    if (stored)
        *stored = stick;
    float heading = std::fmax(-25.0f, std::fmin(25.0f, baseHeading + stick));
    while (heading >= kPedLookPi)
        heading -= 2.0f * kPedLookPi;
    while (heading < -kPedLookPi)
        heading += 2.0f * kPedLookPi;
    return heading;
}
