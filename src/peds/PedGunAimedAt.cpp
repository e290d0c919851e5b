// A gun pointed at a ped: hands up or cowering, and the money a mugger carries dropped
// for the local player; the aim state's frame that shows the gun to its target; which
// way a ped faces; the first gun with ammo; and the small leader and flight services
// these use. mainThread only.
//
// 1. Helpers
// 2. Facing
// 3. The reaction to an aimed gun
// 4. The aim state's frame
// 5. Choosing a gun
// 6. Leaders and flight

#include <cmath>

#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/peds/Ped.h"
#include "src/peds/PedStats.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/Weapon.h"
#include "src/peds/WeaponInfo.h"
#include "src/world/Pickups.h"
#include "src/world/World.h"

// 1. Helpers --------------------------------------------------------------------------

namespace {

constexpr float kAimedAtTwoPi = 6.28318531f;
constexpr uint32_t kAimedAtStatsCowers = 0x80;
constexpr float kAimedAtReachSq = 225.0f;      // 15 m in x and y
constexpr float kAimedAtSeeAngle = 2.0943952f;  // the aim state's 120 degrees
constexpr float kAimedAtSeeRange = 40.0f;
constexpr uint8_t kAimedAtMoneyPickup = 8;

uint32_t AimedAtRandom(uint32_t a, uint32_t b)
{
    const float f = static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f;
    return a + static_cast<uint32_t>(static_cast<float>(b - a) * f);
}

float AimedAtWrap(float angle)
{
    angle = std::fmod(angle, kAimedAtTwoPi);
    return angle < 0.0f ? angle + kAimedAtTwoPi : angle;
}

// The money model; -1 while the object types did not name it.
int16_t AimedAtMoneyModel()
{
    const int32_t index = CSpecialModels::FindIndex("Money");
    return index >= 0 ? CSpecialModels::ms_aModelIds[index] : -1;
}

// Seen from `ped`: within the angle of its heading, within 40 m in x and y, and a line
// 1 m above both clear of buildings.
bool AimedAtSees(const CPed* ped, const CPed* other, float angle)
{
    if (!ped->IsFacing(other, angle))
        return false;
    const CVector d = other->GetPosition() - ped->GetPosition();
    if (d.x * d.x + d.y * d.y > kAimedAtSeeRange * kAimedAtSeeRange)
        return false;
    const CVector up(0.0f, 0.0f, 1.0f);
    return CWorld::IsLineOfSightClear(ped->GetPosition() + up, other->GetPosition() + up, true, false, false, false,
                                      false, false, false);
}

}  // namespace

// 2. Facing -----------------------------------------------------------------------------------

bool CPed::IsFacingPoint(const CVector& point, float tolerance) const
{
    const CVector& at = GetPosition();
    const float h = AimedAtWrap(GetHeadingBetweenPoints(point.x, point.y, at.x, at.y));
    const float c = std::fabs(h - AimedAtWrap(m_heading));
    return c < tolerance || c > kAimedAtTwoPi - tolerance;
}

bool CPed::IsFacing(const CPed* other, float tolerance) const
{
    return other && IsFacingPoint(other->GetPosition(), tolerance);
}

// 3. The reaction to an aimed gun ----------------------------------------------------------

void CPed::ReactToGunAimedAt(CPed* aimer)
{
    if (!aimer || aimer == this || IsPlayer() || !CanAct())
        return;
    if (m_origin == PED_ORIGIN_SCRIPTED && !m_pedFlags.duckWhenThreatened)
        return;
    if (aimer == m_leader || m_waitState == WAIT_PLAY_HANDSUP || m_waitState == WAIT_PLAY_HANDSCOWER)
        return;
    const CVector d = aimer->GetPosition() - GetPosition();
    if (d.x * d.x + d.y * d.y > kAimedAtReachSq)
        return;
    if (m_leader) {
        if (m_leader == GetLocalPlayerPed())
            return;
        ClearLeader();
    }

    const bool attacksWithGun = m_state == PED_STATE_ATTACK && !GetWeapon().IsTypeMelee();
    auto raiseHands = [&](int32_t waitState, uint16_t line) {
        SetWaitState(waitState, static_cast<int32_t>(AimedAtRandom(3000, 6000)));
        Say(line);
        SetRef(m_lookTarget, static_cast<CEntity*>(aimer));
        SetMoveState(PED_MOVE_NONE);
    };
    if (m_pedStats && (m_pedStats->m_behaviourFlags & kAimedAtStatsCowers) && !attacksWithGun) {
        if (m_state != PED_STATE_FLEE_ENTITY && m_state != PED_STATE_AIM_GUN)
            raiseHands(WAIT_PLAY_HANDSCOWER, 120);
        return;
    }
    if (m_pedType == aimer->m_pedType || attacksWithGun)
        return;
    if (m_state == PED_STATE_FLEE_ENTITY && (!aimer->IsPlayer() || m_fleeEntity == aimer))
        return;
    if (m_state == PED_STATE_AIM_GUN || m_objective == 8)
        return;
    const bool fleeing = m_state == PED_STATE_FLEE_ENTITY;
    raiseHands(WAIT_PLAY_HANDSUP, 119);
    if (fleeing)
        SetRef(m_fleeEntity, static_cast<CEntity*>(aimer));

    if (aimer != GetLocalPlayerPed() || !m_pedFlags.carriesMuggedMoney)
        return;
    const int16_t money = AimedAtMoneyModel();
    const int32_t total = static_cast<int32_t>(AimedAtRandom(100, 300));
    const int32_t count = total / 40 + 1;
    const CVector& at = GetPosition();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t amount = total / count + (GetRandomNumber() & 7);
        const float a = static_cast<float>(GetRandomNumber() & 255) * kAimedAtTwoPi / 256.0f;
        const float b = static_cast<float>(GetRandomNumber() & 255) * kAimedAtTwoPi / 256.0f;
        const float x = at.x + 1.5f * std::sin(a);
        const float y = at.y + 1.5f * std::cos(b);
        bool found = false;
        const float ground = CWorld::FindGroundZFor3DCoord(x, y, at.z, &found);
        if (!found || money < 0)
            continue;
        CPickups::AddPickup(money, kAimedAtMoneyPickup, static_cast<uint32_t>(amount), 0, false, nullptr, x, y,
                            ground + 0.5f);
    }
    m_pedFlags.carriesMuggedMoney = 0;
}

// 4. The aim state's frame -----------------------------------------------------------------

void CPed::ProcessAimGunState()
{
    if (m_attackTarget && m_attackTarget->IsPed() && GetWeapon().m_type != WEAPONTYPE_UNARMED) {
        auto* target = static_cast<CPed*>(m_attackTarget);
        if (AimedAtSees(target, this, kAimedAtSeeAngle))
            target->ReactToGunAimedAt(this);
    }
    // A gun aimed at an entity stays on it (a locked-on shot goes where it is aimed);
    // otherwise the aim follows the heading. The stance is refreshed either way.
    if (m_pedFlags.aiming && m_seekTarget)
        SetWeaponStance(false, false);
    else
        SetAimFlagFromCamera();
}

// 5. Choosing a gun ------------------------------------------------------------------------

bool CPed::SelectFirstGunWithAmmo()
{
    for (int32_t slot = 0; slot < kNumPedWeaponSlots; ++slot) {
        const CWeapon& weapon = m_weapons[slot];
        if (weapon.m_ammoTotal <= 0)
            continue;
        switch (weapon.m_type) {
        case WEAPONTYPE_PISTOL:
        case WEAPONTYPE_DESERT_EAGLE:
        case WEAPONTYPE_SHOTGUN:
        case WEAPONTYPE_SAWNOFF:
        case WEAPONTYPE_SPAS12:
        case WEAPONTYPE_MICRO_UZI:
        case WEAPONTYPE_MP5:
        case WEAPONTYPE_M4:
        case WEAPONTYPE_COUNTRYRIFLE:
        case WEAPONTYPE_SNIPERRIFLE:
        case WEAPONTYPE_RLAUNCHER:
        case WEAPONTYPE_FTHROWER:
            SetCurrentWeaponSlot(slot);
            return true;
        default: break;
        }
    }
    SetCurrentWeapon(WEAPONTYPE_UNARMED);
    return false;
}

// 6. Leaders and flight --------------------------------------------------------------------

void CPed::ClearLeader()
{
    if (!m_leader)
        return;
    SetRef(m_leader, static_cast<CPed*>(nullptr));
    if (CanAct()) {
        if (m_state != PED_STATE_DIE && m_state != PED_STATE_DEAD) {
            SetObjective(0);
            m_pendingObjective = 0;
        }
        if (m_origin == PED_ORIGIN_SCRIPTED)
            SetIdle();
        else
            StartWandering(static_cast<uint8_t>(GetRandomNumber() & 7));
    } else if (m_objective != 0) {
        m_pedFlags.clearObjectivePending = 1;
    }
}

void CPed::FleeFromPed(CEntity* entity, int32_t durationMs, bool walk)
{
    SetFleeEntity(entity, durationMs);
    m_pedFlags.followPathNodes = 1;
    m_nextPathNode = nullptr;
    if (walk)
        SetMoveState(PED_MOVE_WALK);
}
