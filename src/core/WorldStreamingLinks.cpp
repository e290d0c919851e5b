#include "src/core/WorldStreamingLinks.h"

#include "src/camera/Camera.h"
#include "src/core/FrontEndSettings.h"
#include "src/core/Game.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Pools.h"
#include "src/core/PtrNode.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/peds/PlayerPed.h"
#include "src/renderer/Renderer.h"
#include "src/world/Object.h"
#include "src/world/World.h"
#include "streaming/StreamingServices.h"

namespace {

// The focused player's ped, else the local player's position.
bool StreamingPlayerPosition(CVector* position)
{
    if (const CPlayerPed* ped = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped)
        *position = ped->GetPosition();
    else
        *position = GetLocalPlayerPosition();
    return true;
}

int32_t StreamingCurrentArea() { return CGame::currArea; }

int32_t StreamingIslandMode() { return FrontEndSettings.islandLodMode; }

// Buildings, dummies, then objects of the sector: main lists only.
void StreamingSectorEntities(int32_t x, int32_t y, StreamingEntityVisitor visit, void* context)
{
    CSector* sector = CWorld::GetSector(x, y);
    if (!sector)
        return;
    const CVehicle* playerVehicle = GetLocalPlayerVehicle();
    for (eSectorList list : {SECTOR_BUILDINGS, SECTOR_DUMMIES, SECTOR_OBJECTS})
        for (CPtrNode* node = sector->m_lists[list].first; node;) {
            auto* entity = static_cast<CEntity*>(node->m_item);
            node = node->m_next;  // the visit may delete the entity's engine object, never the node
            const StreamingSectorEntity seen = {
                entity,
                entity->m_modelIndex,
                entity->m_rwObject != nullptr,
                entity->m_flags.skipStreamingScan || entity->m_flags.isBeingRendered,
                static_cast<const void*>(entity) == static_cast<const void*>(playerVehicle),
                // Seen by the camera.
                entity->m_rwObject && entity->m_flags.isVisible &&
                    gCamera.IsSphereVisible(entity->GetBoundCentre(), entity->GetBoundRadius()),
                entity->m_flags.bit42 != 0,
            };
            if (!visit(seen, context))
                return;
        }
}

void StreamingDeleteRwObject(void* entity) { static_cast<CEntity*>(entity)->DeleteRwObject(); }

// The removable objects of the model leave the world, from the last pool slot, until the
// model has no references left.
void StreamingRemoveObjectsOfModel(int32_t modelId)
{
    CBaseModelInfo* mi = CModelInfo::GetModelInfo(modelId);
    CObjectPool* pool = CPools::GetObjectPool();
    if (!mi || !pool)
        return;
    for (int32_t i = pool->GetSize() - 1; i >= 0 && mi->m_refCount > 0; --i) {
        CObject* object = pool->GetSlot(i);
        if (!object || object->m_modelIndex != modelId || !object->IsRemovable())
            continue;
        CWorld::Remove(object);
        CWorld::RemoveEntityReferences(object);
        delete object;
    }
}

// The renderer's scan flags a visible entity whose model is not loaded; a scene load clears it.
bool StreamingModelMissing() { return CRenderer::ms_priorityRequestsPending; }
void StreamingClearModelMissing() { CRenderer::ms_priorityRequestsPending = false; }

}  // namespace

void WorldStreaming_InstallLinks(bool on)
{
    StreamingLinks links = Streaming_GetLinks();
    links.getPlayerPosition = on ? StreamingPlayerPosition : nullptr;
    links.getCurrentArea = on ? StreamingCurrentArea : nullptr;
    links.islandMode = on ? StreamingIslandMode : nullptr;
    links.forEachSectorEntity = on ? StreamingSectorEntities : nullptr;
    links.deleteEntityRwObject = on ? StreamingDeleteRwObject : nullptr;
    links.removeObjectsOfModel = on ? StreamingRemoveObjectsOfModel : nullptr;
    // Scene loading asks the renderer what it would draw and whether models are missing.
    links.isModelMissing = on ? StreamingModelMissing : nullptr;
    links.clearModelMissing = on ? StreamingClearModelMissing : nullptr;
    links.isEntityInDrawRange = on ? CRenderer::IsEntityInDrawRange : nullptr;
    Streaming_SetLinks(links);
}
