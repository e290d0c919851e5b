// Peds in groups: formation places beside a leader, the ducking helpers, and peds of one
// type turning on the player who hurt one of them.
//  1. Formations
//  2. Ducking
//  3. The group's answer to an attacker

#include <cmath>
#include <initializer_list>

#include "platform/rw/Clump.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/DebugLog.h"
#include "src/core/Pools.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/peds/PedType.h"
#include "src/peds/WeaponInfo.h"
#include "src/vehicles/Vehicle.h"

namespace {

enum : uint32_t {
    kAiAnimDuckDown = 161,
    kAiAnimDuckLow = 162,
    kAiAnimWeaponCrouch = 163,
    kAiAnimGunCrouchBwd = 179,
    kAiAnimGunCrouchFwd = 180,
    kAiAnimCrouchRollL = 186,
    kAiAnimCrouchRollR = 187,
    kAiAnimWeaponCrouched = 246,
    kAiAnimWeaponCrouchReload = 248,
};
constexpr uint32_t kAiWeaponCrouchedSet = 0x2000;
constexpr uint32_t kAiWeaponCrouchReload = 0x1000;

rw::Clump* AiClump(CPed* ped)
{
    return ped->m_rwObject && ped->m_rwObject->type == rw::OBJTYPE_CLUMP ? reinterpret_cast<rw::Clump*>(ped->m_rwObject)
                                                                        : nullptr;
}

CAnimBlendAssociation* AiAnim(CPed* ped, uint32_t id)
{
    rw::Clump* clump = AiClump(ped);
    return clump ? RpAnimBlendClumpGetAssociation(clump, id) : nullptr;
}

uint32_t AiWeaponFlags(CPed* ped)
{
    const int32_t type = ped->GetWeapon().m_type;
    return CWeaponInfo::IsValidWeaponType(type) ? CWeaponInfo::GetWeaponInfo(type)->m_flags : 0;
}

}  // namespace

// 1. Formations -------------------------------------------------------------------------

bool CPed::IsOnFootAndAmbient() const
{
    return !m_inVehicle && m_origin != PED_ORIGIN_SCRIPTED && m_origin != 3;
}

void CPed::SetFormation(int32_t formation)
{
    if (m_formation < 1 || m_formation > 8)
        DebugLog("[Error]: Unknown formation type, PedAI\n");
    m_formation = formation;
}

CVector CPed::GetFormationPosition()
{
    CPed* leader = m_objectiveTarget && m_objectiveTarget->IsPed() ? static_cast<CPed*>(m_objectiveTarget) : nullptr;
    if (!leader)
        return GetPosition();
    if (leader->m_state == PED_STATE_DEAD) {
        CPed* next = leader->m_objectiveTarget && leader->m_objectiveTarget->IsPed()
                         ? static_cast<CPed*>(leader->m_objectiveTarget)
                         : nullptr;
        if (!next || next == this) {
            SetRef(m_objectiveTarget, static_cast<CEntity*>(nullptr));
            return GetPosition();
        }
        SetRef(m_objectiveTarget, static_cast<CEntity*>(next));
        leader = next;
    }
    const float d = 1.75f * (1.0f + 0.25f * static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f);
    float x = 0.0f, y = 0.0f;
    switch (m_formation) {
    case 1: y = -d; break;
    case 2: x = -d; y = -d; break;
    case 3: x = d; y = -d; break;
    case 4: x = -d; y = d; break;
    case 5: x = d; y = d; break;
    case 6: x = -d; break;
    case 7: x = d; break;
    case 8: y = d; break;
    default: break;
    }
    const CMatrix& m = leader->GetMatrix();
    return leader->GetPosition() + m.right * x + m.up * y;
}

// 2. Ducking ----------------------------------------------------------------------------

CAnimBlendAssociation* CPed::GetCrouchMoveAnim(bool skipBlendingOut)
{
    for (uint32_t id : {kAiAnimGunCrouchFwd, kAiAnimGunCrouchBwd, kAiAnimCrouchRollL, kAiAnimCrouchRollR}) {
        CAnimBlendAssociation* a = AiAnim(this, id);
        if (a && !(skipBlendingOut && a->blendDelta < 0.0f))
            return a;
    }
    return nullptr;
}

CAnimBlendAssociation* CPed::GetCrouchRollAnim(bool needRunning, int32_t* animId)
{
    for (uint32_t id : {kAiAnimCrouchRollL, kAiAnimCrouchRollR}) {
        CAnimBlendAssociation* a = AiAnim(this, id);
        if (!a)
            continue;
        if (needRunning && !(a->flags & ASSOC_RUNNING))
            return nullptr;
        if (animId)
            *animId = static_cast<int32_t>(id);
        return a;
    }
    return nullptr;
}

void CPed::UpdateDuck()
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    if (now > m_duckTimer || m_appliedAnim) {
        ClearDuck(false);
        return;
    }
    if (!m_pedFlags.ducking || !m_pedFlags.crouchWalk)
        return;
    const uint32_t flags = AiWeaponFlags(this);
    const bool keeps = AiAnim(this, kAiAnimWeaponCrouch) ||
                       ((flags & kAiWeaponCrouchedSet) && AiAnim(this, kAiAnimWeaponCrouched)) ||
                       ((flags & kAiWeaponCrouchReload) && AiAnim(this, kAiAnimWeaponCrouchReload)) ||
                       GetCrouchMoveAnim(false);
    if (keeps)
        return;
    m_pedFlags.ducking = 0;
    if (IsPlayer())
        m_pedFlags.crouchWalk = 0;
}

// 3. The group's answer to an attacker -----------------------------------------------------

void CPed::AlertGroupToAttacker(CEntity* attacker)
{
    if (!attacker)
        return;
    if (attacker == m_leader || m_objective == 8 || m_objective == 9)
        return;
    CPed* culprit = nullptr;
    if (attacker->IsVehicle())
        culprit = static_cast<CVehicle*>(attacker)->m_driver;
    else if (attacker->IsPed())
        culprit = static_cast<CPed*>(attacker);
    if (!culprit || !culprit->IsPlayer())
        return;
    CPedPool* pool = CPools::GetPedPool();
    const uint32_t flag = CPedType::GetFlag(culprit->m_pedType);
    for (int32_t i = 0; i < m_nearbyPedCount && i < kMaxNearbyPeds; ++i) {
        CPed* other = m_nearbyPeds[i];
        if (!other || other == this || !IsValidPedPointer(other))
            continue;
        const int32_t slot = pool->FindSlotQuietly(other);
        if (slot < 0 || slot >= 251)
            continue;
        if (other->m_origin == PED_ORIGIN_AMBIENT && other->m_pedType == m_pedType)
            other->m_threatMask |= flag;
    }
}
