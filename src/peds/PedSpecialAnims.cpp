// What takes a ped out of its normal flow: removal from the world's processing, the swap to a
// special character model, the wait states' special animations and their callbacks, the
// use-point objective, a delayed remark, the state queries the net game asks, and the
// animation the server applies to a player's ped. mainThread only.
//
// 1. Removal and the special model swap
// 2. Special wait animations and their callbacks
// 3. Chat end, use-point objective, delayed remark, queries
// 4. The server's applied animation
//
// The wait states' end (ClearWaitState) is in PedStates.cpp, their frame in PedWaitStates.cpp.

#include <cmath>
#include <cstring>

#include "platform/rw/Clump.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/peds/PedUsePoint.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/tasks/PedTaskSlots.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/World.h"
#include "streaming/Streaming.h"

namespace {

enum : int32_t {
    kSpecialAnimIdleChat = 11,
    kSpecialAnimPhoneOut = 169,
    kSpecialOriginScripted = 2,
    kSpecialObjectiveChat = 34,
};

rw::Clump* SpecialClump(CPed* ped)
{
    return ped->m_rwObject && ped->m_rwObject->type == rw::OBJTYPE_CLUMP ? reinterpret_cast<rw::Clump*>(ped->m_rwObject)
                                                                        : nullptr;
}

float SpecialFraction() { return static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f; }

}  // namespace

// 1. Removal and the special model swap ------------------------------------------------

void CPed::MarkForRemoval()
{
    CEntity::m_flags.isMarkedForRemoval = true;
    if (m_inVehicle && m_vehicle) {
        CVehicle* vehicle = m_vehicle;
        // Only a player leaving the driver's seat abandons the vehicle (a wreck stays one).
        const uint8_t status = vehicle->GetStatus();
        const bool driver = vehicle->m_driver == this;
        PedEnterVehicle_ReleaseSeat(this);
        if (driver && !IsPlayer())
            vehicle->SetStatus(status);
    }
    m_inVehicle = 0;
    SetRef(m_vehicle, static_cast<CVehicle*>(nullptr));
    if (m_state == PED_STATE_FOLLOW_PATH)
        ClearFollowPath();
    m_state = m_origin == kSpecialOriginScripted ? PED_STATE_DEAD : PED_STATE_NONE;
    m_vehicleAnim = nullptr;
}

void CPed::BeginSpecialModelSwap(const char* modelName)
{
    if (rw::Clump* clump = SpecialClump(this))
        if (RpAnimBlendClumpGetAssociation(clump, kSpecialAnimPhoneOut))
            RestoreWeaponAfterVehicle();
    DeleteRwObject();
    CStreaming::RequestSpecialChar(m_pedType < 4 ? 0 : m_modelIndex, modelName, 6);
    CWorld::Remove(this);
}

void CPed::EndSpecialModelSwap()
{
    // Through -1, so that the model is built again from the new data.
    const int32_t model = m_modelIndex;
    m_modelIndex = -1;
    SetModelIndex(model);
    m_state = PED_STATE_IDLE;
    m_storedState = PED_STATE_NONE;
    m_pendingObjective = 0;
    m_objective = 0;
    m_waitState = WAIT_NONE;
    CWorld::Add(this);
    RestoreHeadingRate();
}

// 2. Special wait animations and their callbacks ------------------------------------------

void CPed::PlayRandomGroupAnim(int32_t group, int32_t firstAnim, int32_t count)
{
    if (!CanAct() || count <= 0)
        return;
    rw::Clump* clump = SpecialClump(this);
    const char* block = CAnimManager::GetAnimBlockName(group);
    if (!clump || !block)
        return;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    CAnimBlendAssociation* current = nullptr;
    for (CAnimBlendAssociation* a = RpAnimBlendClumpGetFirstAssociation(clump); a; a = a->GetNext()) {
        const char* own = a->groupId >= 0 ? CAnimManager::GetAnimBlockName(a->groupId) : nullptr;
        if (own && std::strcmp(own, block) == 0) {
            current = a;
            break;
        }
    }
    int32_t pick = 0;
    if (current) {
        if (m_waitTimer < now)
            current->flags &= ~ASSOC_REPEAT;
        if (current->blendDelta >= 0.0f)
            return;
        // Never the one fading out: a different index when there is one to take.
        do
            pick = static_cast<int32_t>(GetRandomNumber() % static_cast<uint32_t>(count));
        while (count > 1 && firstAnim + pick == current->animId);
    } else {
        pick = static_cast<int32_t>(GetRandomNumber() % static_cast<uint32_t>(count));
    }
    CAnimBlendAssociation* started =
        CAnimManager::BlendAnimation(clump, group, static_cast<uint32_t>(firstAnim + pick), 3.0f);
    if (!started)
        return;
    started->SetFinishCallback(OnWaitAnimFinished, this);
    m_waitTimer = (started->flags & ASSOC_REPEAT) ? now + static_cast<uint32_t>(3000.0f + 5000.0f * SpecialFraction())
                                                  : now + 8000;
}

void CPed::OnWaitAnimFinished(CAnimBlendAssociation*, void* data)
{
    auto* ped = static_cast<CPed*>(data);
    ped->m_waitTimer = 0;
    ped->RestoreHeadingRate();
    ped->ProcessWaitState();
}

void CPed::OnWaitAnimFinishedEarly(CAnimBlendAssociation* association, void* data)
{
    auto* ped = static_cast<CPed*>(data);
    if (ped->m_waitTimer > CTimer::GetTimeInMilliseconds() && !ped->m_pedFlags.fleeAfterWait &&
        !ped->m_pedFlags.wanderAfterWait && !ped->m_pedToFlee) {
        ped->m_nextPathNode = nullptr;
        ped->m_pedFlags.fleeAfterWait = 1;
        ped->m_pedToFlee = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
        ped->SetGetUp();
        ped->ClearWaitState();
    }
    OnWaitAnimFinished(association, data);
}

// 3. Chat end, use-point objective, delayed remark, queries ---------------------------------

void CPed::EndChat()
{
    if (rw::Clump* clump = SpecialClump(this))
        if (CAnimBlendAssociation* chat = RpAnimBlendClumpGetAssociation(clump, kSpecialAnimIdleChat)) {
            chat->blendDelta = -8.0f;
            chat->flags |= ASSOC_DELETEFADEDOUT;
        }
    m_pedFlags.chatAnim = 0;
    ClearLookFlag();
    RestorePreviousState();
    if (m_objective == kSpecialObjectiveChat) {
        m_pedFlags.c2 |= 1u << 2;  // flag word C bit 4: the chat ended its objective
        ClearObjective();
        StartWandering(static_cast<uint8_t>(GetRandomNumber() & 7));
    }
}

void CPed::SetAttractorObjective(CPedUsePoint* point, const CVector& position, int32_t queueIndex, float heading,
                                 uint32_t durationMs)
{
    if (m_attractor && m_attractor != point)
        return;
    m_attractor = point;
    static const int32_t kObjectiveOfType[kNumUsePointTypes] = {40, 39, 43, 44, 45, 53};
    const int32_t type = point ? point->GetType() : -1;
    if (type < 0 || type >= kNumUsePointTypes)
        return;
    ClearAimGun();
    SetObjective(kObjectiveOfType[type], position, heading);
    m_objectiveHeading = heading;
    SetObjectiveTimer(durationMs);
    m_attractorQueueIndex = queueIndex;
}

void CPed::SayAfter(int32_t remark, uint32_t delayMs)
{
    if (m_pendingSpeech != -1)
        return;
    m_pendingSpeech = remark;
    m_pendingSpeechTime = CTimer::GetTimeInMilliseconds() + delayMs;
}

bool CPed::IsClimbing() const { return m_taskSlots && PedTaskSlots_GetSimpleTaskKind3(m_taskSlots); }

bool CPed::IsSwimmingOrInAir() const
{
    return (m_taskSlots && PedTaskSlots_GetSimpleTaskKind2(m_taskSlots)) || m_pedFlags.inAir;
}

// 4. The server's applied animation ------------------------------------------------------

void CPed::SetAppliedAnimation(const CPedAppliedAnimRequest& request)
{
    // A request the net game could not match leaves the ped as it was.
    if (!request.active)
        return;
    ClearAppliedAnimation();
    m_appliedRequest = request;
    m_appliedRequest.startTime = 0;
}

void CPed::SetAppliedAnimationTime(int32_t timeMs) { m_appliedRequest.timeMs = timeMs; }

void CPed::UpdateAppliedAnimation()
{
    CPedAppliedAnimRequest& r = m_appliedRequest;
    if (!r.active)
        return;
    rw::Clump* clump = SpecialClump(this);
    if (!clump)
        return;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    if (!RpAnimBlendClumpGetAssociation(clump, static_cast<uint32_t>(r.animId))) {
        CAnimBlendAssociation* a =
            CAnimManager::BlendAnimation(clump, r.group, static_cast<uint32_t>(r.animId), r.blendDelta);
        if (!a) {
            // The group went away since the request was checked: nothing to play.
            r = CPedAppliedAnimRequest{};
            return;
        }
        m_appliedAnim = a;
        r.startTime = now;
        a->flags |= ASSOC_CALLBACK_IN_DESTRUCTOR;
        if (r.loop)
            a->flags |= ASSOC_REPEAT;
        else
            a->flags &= ~ASSOC_REPEAT;
        // The locks hold the root's movement along x and y.
        a->flags = static_cast<uint16_t>((a->flags & ~(ASSOC_HAS_X_TRANSLATION | ASSOC_HAS_TRANSLATION)) |
                                         (r.lockX ? ASSOC_HAS_X_TRANSLATION : 0) |
                                         (r.lockY ? ASSOC_HAS_TRANSLATION : 0));
        a->flags &= ~ASSOC_DELETEFADEDOUT;
        if (!r.freeze)
            a->flags |= ASSOC_FADEOUTWHENDONE;
        if (a->flags & ASSOC_FADEOUTWHENDONE)
            a->SetFinishCallback(OnAppliedAnimFinished, this);
        else
            a->SetDeleteCallback(OnAppliedAnimDeleted, this);
    }
    // Longer loops and every limited single play end by time.
    const bool limited = (r.loop && r.timeMs > 1000) || (!r.loop && r.timeMs > 0);
    if (limited && m_appliedAnim && (m_appliedAnim->flags & ASSOC_FADEOUTWHENDONE) &&
        now - r.startTime > static_cast<uint32_t>(r.timeMs)) {
        CAnimBlendAssociation* applied = m_appliedAnim;
        m_appliedAnim = nullptr;
        delete applied;  // its callback runs and ends the request
        r = CPedAppliedAnimRequest{};
    }
}

bool CPed::IsAppliedAnimationBlocking() const
{
    const CPedAppliedAnimRequest& r = m_appliedRequest;
    if (!r.active || !m_appliedAnim)
        return false;
    return r.timeMs > 30 ||
           (r.timeMs == 0 && m_appliedAnim->hierarchy && m_appliedAnim->hierarchy->m_totalLength > 0.1f);
}

void CPed::OnAppliedAnimFinished(CAnimBlendAssociation*, void* data)
{
    auto* ped = static_cast<CPed*>(data);
    ped->m_appliedAnim = nullptr;
    ped->m_appliedRequest.active = false;
    // Idle is for a living ped on foot: a seated one keeps its seat, a dying one its death.
    if (ped->m_inVehicle || ped->m_state == PED_STATE_DIE || ped->m_state == PED_STATE_DEAD)
        return;
    if (ped->m_state == PED_STATE_FOLLOW_PATH)
        ped->ClearFollowPath();
    ped->m_state = PED_STATE_IDLE;
}

void CPed::OnAppliedAnimDeleted(CAnimBlendAssociation* association, void* data)
{
    OnAppliedAnimFinished(association, data);
}
