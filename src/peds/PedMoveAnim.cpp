// Move states and their animations: the AI picks a move state, UpdateMoveAnim blends
// the matching animation of the ped's group in once the state changes, and the
// animation's root movement then carries the ped.

#include <initializer_list>

#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/peds/Ped.h"
#include "src/peds/PedType.h"
#include "platform/rw/Clump.h"

namespace {

enum : int32_t {
    kMoveAnimWalk = 0,
    kMoveAnimRun = 1,
    kMoveAnimSprint = 2,
    kMoveAnimIdle = 3,
    kMoveAnimIdleTired = 9,
    kMoveAnimFightIdle = 49,
    kMoveAnimFightIdle2 = 248,
    kMoveAnimGroupPlayer = 39,
    kMoveWaitPedStuck = 11,
    kMoveWaitFinishFlee = 19,
};
// Animations carrying this flag keep the ped's move animation from changing.
constexpr uint32_t kMoveAnimBlocksMoveFlag = 0x800;

rw::Clump* PedMoveClump(CPed* ped)
{
    return ped->m_rwObject && ped->m_rwObject->type == rw::OBJTYPE_CLUMP ? reinterpret_cast<rw::Clump*>(ped->m_rwObject)
                                                                        : nullptr;
}

bool PedMoveIdleBlendingIn(rw::Clump* clump)
{
    const CAnimBlendAssociation* idle = RpAnimBlendClumpGetAssociation(clump, kMoveAnimIdle);
    return idle && idle->blendDelta > 0.0f;
}

// Fades the standing animation out in favour of the idle stance; true when the idle
// took over (or is already coming), which ends this update.
bool PedMoveLeaveStandingAnim(rw::Clump* clump, CAnimBlendAssociation* standing, int32_t group, float delta)
{
    if (PedMoveIdleBlendingIn(clump))
        return true;
    standing->flags |= ASSOC_DELETEFADEDOUT;
    return CAnimManager::BlendAnimation(clump, group, kMoveAnimIdle, delta) != nullptr;
}

}  // namespace

void CPed::SetMoveState(int32_t moveState) { m_moveState = moveState; }

void CPed::UpdateMoveAnim()
{
    if (m_moveState == m_lastMoveState || !CanAct())
        return;
    if (m_moveState == PED_MOVE_NONE) {
        m_lastMoveState = PED_MOVE_NONE;
        return;
    }
    rw::Clump* clump = PedMoveClump(this);
    if (!clump)
        return;
    const int32_t group = m_leader && CPedType::IsPlayerType(m_leader->m_pedType) ? kMoveAnimGroupPlayer : m_animGroup;

    if (RpAnimBlendClumpGetAssociationByFlag(clump, kMoveAnimBlocksMoveFlag))
        return;
    CAnimBlendAssociation* fightIdle = RpAnimBlendClumpGetAssociation(clump, kMoveAnimFightIdle);
    if (!fightIdle)
        fightIdle = RpAnimBlendClumpGetAssociation(clump, kMoveAnimFightIdle2);
    if (fightIdle) {
        if (m_state == PED_STATE_FIGHT)
            return;
        if (PedMoveLeaveStandingAnim(clump, fightIdle, group, 8.0f))
            return;
    }
    if (CAnimBlendAssociation* tired = RpAnimBlendClumpGetAssociation(clump, kMoveAnimIdleTired)) {
        if (m_waitState == kMoveWaitPedStuck || m_waitState == kMoveWaitFinishFlee)
            return;
        if (PedMoveLeaveStandingAnim(clump, tired, group, 4.0f))
            return;
    }

    m_lastMoveState = m_moveState;
    if (m_moveState == PED_MOVE_WALK || m_moveState == PED_MOVE_RUN || m_moveState == PED_MOVE_SPRINT) {
        // Partial animations that would not fade by themselves go now.
        for (CAnimBlendAssociation* a = RpAnimBlendClumpGetFirstAssociation(clump); a; a = a->GetNext())
            if ((a->flags & ASSOC_PARTIAL) && !(a->flags & ASSOC_FADEOUTWHENDONE)) {
                a->blendDelta = -2.0f;
                a->flags |= ASSOC_DELETEFADEDOUT;
            }
        ClearAimFlag();
        ClearLookFlag();
    }

    CAnimBlendAssociation* started = nullptr;
    switch (m_moveState) {
    case PED_MOVE_STILL: started = CAnimManager::BlendAnimation(clump, group, kMoveAnimIdle, 4.0f); break;
    case PED_MOVE_WALK: started = CAnimManager::BlendAnimation(clump, group, kMoveAnimWalk, 1.0f); break;
    case PED_MOVE_RUN:
        started = CAnimManager::BlendAnimation(clump, group, kMoveAnimRun,
                                               m_state == PED_STATE_FLEE_ENTITY ? 3.0f : 1.0f);
        break;
    case PED_MOVE_SPRINT: started = CAnimManager::BlendAnimation(clump, group, kMoveAnimSprint, 1.0f); break;
    default: return;  // jogging keeps the running animation
    }
    if (!started)
        return;

    if (m_leader) {
        if (rw::Clump* leaderClump = PedMoveClump(m_leader))
            for (uint32_t id : {kMoveAnimWalk, kMoveAnimRun, kMoveAnimSprint})
                if (const CAnimBlendAssociation* lead = RpAnimBlendClumpGetAssociation(leaderClump, id)) {
                    started->speed = lead->speed;
                    return;
                }
    }
    // Ambient peds walk at their own pace, 0.8 to 1.2, the same for one ped all its life.
    started->speed = m_origin == PED_ORIGIN_SCRIPTED ? 1.0f : 1.2f - 0.4f * m_randomSeed / 65535.0f;
}
