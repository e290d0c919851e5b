// Small operations on a ped that many callers share: the seat it occupies, pausing its
// animations, dropping the server's animation, headings between points, the root bone's
// position, and filling the attached-object slots the server sets. Placing and drawing
// the attached objects is in PedRender.cpp. mainThread only.
//
// 1. Seats and headings
// 2. Animations
// 3. Attached objects

#include <cmath>

#include "hud/ChatLog.h"
#include "platform/rw/Clump.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/DebugLog.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/peds/Ped.h"
#include "src/peds/PlayerPedServices.h"
#include "src/peds/tasks/PedTaskSlots.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/Building.h"
#include "src/world/World.h"
#include "streaming/Streaming.h"

// 1. Seats and headings ---------------------------------------------------------------

int32_t CPed::GetVehicleSeat() const
{
    if (!m_vehicle)
        return -1;
    if (m_vehicle->m_driver == this)
        return 0;
    for (int32_t seat = 0; seat < kVehicleMaxPassengers; ++seat)
        if (m_vehicle->m_passengers[seat] == this)
            return seat + 1;
    return -1;
}

int32_t CPed::GetDirectionQuadrant(float x, float y) const
{
    constexpr float kPi = 3.14159265f;
    float a = std::atan2(-x, y) - m_heading + kPi / 4.0f;
    while (a < 0.0f)
        a += 2.0f * kPi;
    const int32_t quarter = static_cast<int32_t>(std::floor(a * (180.0f / kPi) / 90.0f));
    return ((quarter % 4) + 4) % 4;
}

float GetHeadingBetweenPoints(float x1, float y1, float x2, float y2)
{
    float dy = y1 - y2;
    if (dy == 0.0f)
        dy = 0.0001f;  // keeps a due east or west answer a hair off the axis, as callers expect
    return std::atan2(x2 - x1, dy);
}

CVector CPed::GetRootBonePosition()
{
    const rw::Matrix* root = GetBoneMatrix(0);
    return root ? CVector(root->pos.x, root->pos.y, root->pos.z) : GetPosition();
}

// 2. Animations -----------------------------------------------------------------------

namespace {

rw::Clump* PedQueriesClump(CPed* ped)
{
    return ped->m_rwObject && ped->m_rwObject->type == rw::OBJTYPE_CLUMP ? reinterpret_cast<rw::Clump*>(ped->m_rwObject)
                                                                        : nullptr;
}

// Partial animations (the arms' and the face's) keep playing.
void PedQueriesSetPlaying(CPed* ped, bool playing)
{
    rw::Clump* clump = PedQueriesClump(ped);
    if (!clump)
        return;
    for (CAnimBlendAssociation* a = RpAnimBlendClumpGetFirstAssociation(clump); a; a = a->GetNext()) {
        if (a->flags & ASSOC_PARTIAL)
            continue;
        if (playing)
            a->flags |= ASSOC_RUNNING;
        else
            a->flags &= ~ASSOC_RUNNING;
    }
}

}  // namespace

CAnimBlendAssociation* CPed::IsPlayingLeanAnim()
{
    rw::Clump* clump = PedQueriesClump(this);
    if (!clump)
        return nullptr;
    CAnimBlendAssociation* lean = RpAnimBlendClumpGetAssociation(clump, 186);
    return lean ? lean : RpAnimBlendClumpGetAssociation(clump, 187);
}

void CPed::StopAnimPlayback() { PedQueriesSetPlaying(this, false); }

void CPed::ResumeAnimPlayback() { PedQueriesSetPlaying(this, true); }

void CPed::ClearAppliedAnimation()
{
    CAnimBlendAssociation* applied = m_appliedAnim;
    m_appliedAnim = nullptr;
    // Its delete callback may run and find the field already empty.
    delete applied;
    m_appliedRequest = CPedAppliedAnimRequest{};
}

void CPed::Teleport(CVector position)
{
    if (m_inVehicle) {
        m_matrix.position = position;
        m_matrix.UpdateRW();
        return;
    }
    // The local player stops surfing on a vehicle before it moves.
    if (const PlayerPedNetCalls& net = PlayerPed_NetCalls(); net.pedTeleported)
        net.pedTeleported(this);
    PedTaskSlots_Destroy(m_taskSlots);
    // A ped held out of the world stays out of it.
    const bool inWorld = !m_entryInfoList.IsEmpty();
    if (inWorld)
        CWorld::Remove(this);
    m_matrix.position = position;
    m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
    m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
    m_matrix.UpdateRW();
    UpdateRwFrame();
    m_pedFlags.standing = 0;
    m_stuckTimer = 0;
    m_detourPoint[0] = m_detourPoint[1] = 0.0f;
    CPhysical::m_damageEntity = nullptr;
    if (inWorld)
        CWorld::Add(this);
}

// 3. Attached objects -----------------------------------------------------------------

namespace {

enum : int32_t { kPedQueriesLoadTries = 1001, kPedQueriesAttachedStatus = 13 };

void PedQueriesEmptySlot(CPedAttachedObject& slot)
{
    CEntity* object = slot.object;
    slot = CPedAttachedObject{};
    if (!object)
        return;
    CWorld::Remove(object);
    object->DeleteRwObject();
    delete object;
}

// Streams the model in now; false when it is still not there after every try.
bool PedQueriesLoadModel(int32_t modelId)
{
    for (int32_t i = 0; i < kPedQueriesLoadTries && !CStreaming::IsLoaded(modelId); ++i) {
        if (!CStreaming::IsInitialised())
            return false;
        CStreaming::RequestModel(modelId, STREAMFLAGS_URGENT);
        CStreaming::FlushRequests(false);
    }
    return CStreaming::IsLoaded(modelId);
}

}  // namespace

void CPed::SetAttachedObject(bool create, uint32_t slotIndex, int32_t modelId, int32_t boneId, uint32_t value0,
                             uint32_t value1, const CVector& offset, const CVector& rotation, const CVector& scale)
{
    if (slotIndex >= kNumAttachedObjectSlots)
        return;
    CPedAttachedObject& slot = m_attachedObjects[slotIndex];
    if (slot.object || !create)
        PedQueriesEmptySlot(slot);
    if (!create)
        return;
    if (!CModelInfo::GetModelInfo(modelId)) {
        Chat_AddDebugMessage("Can't find model %d", modelId);
        return;
    }
    if (!PedQueriesLoadModel(modelId)) {
        Chat_AddDebugMessage("Model %d couldn't load in time", modelId);
        return;
    }
    CBuilding* object = new CBuilding();
    if (!object) {
        DebugLog("[Error]: No free building slot, SetAttachedObject, Ped\n");
        return;
    }
    // Kept out of the streaming scan: the ped places and owns it.
    object->m_flags.skipStreamingScan = true;
    slot.boneId = boneId;
    slot.offset = offset;
    slot.rotation = rotation;
    slot.scale = scale;
    slot.values[0] = value0;
    slot.values[1] = value1;
    slot.object = object;
    object->SetModelIndex(modelId);
    object->m_flags.status = kPedQueriesAttachedStatus;
    // A building has no teleport of its own: it is put at the ped directly.
    object->SetPosition(GetPosition());
    object->GetMatrix().UpdateRW();
    object->UpdateRwFrame();
}
