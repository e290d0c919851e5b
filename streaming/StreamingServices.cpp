/*
 * Holds the single live table of function pointers through which streaming reaches the camera, the
 * player, the world and the model infos, together with the default behind each pointer. The table
 * starts as a copy of the defaults. Streaming_SetLinks rebuilds it member by member,
 * Streaming_ResetLinks copies the defaults back, and Streaming_GetLinks hands out the table
 * itself. Some defaults do real work or forward to CStreaming, while the rest do nothing or give a
 * fixed answer, so a caller can use a link without a null check.
 */
#include "streaming/StreamingServices.h"

#include "platform/rw/Camera.h"
#include "platform/rw/Clump.h"
#include "src/core/DebugLog.h"
#include "src/core/HookRegistry.h"
#include "src/core/LoadingScreen.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ClumpModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/world/Entity.h"
#include "streaming/Streaming.h"
#include "src/skel/apple/MainThread.h"

namespace {

// Reads the frame's world matrix (LTM), not its local one, so a camera attached to a parent frame
// still gives world coordinates. Both outputs are written only on success.
bool StreamingDefaultCamera(CVector* position, CVector* forward)
{
    rw::Camera* camera = Skel_GetMainCamera();
    rw::Frame* frame = camera ? camera->getFrame() : nullptr;
    if (!frame)
        return false;
    const rw::Matrix* ltm = frame->getLTM();
    *position = CVector(ltm->pos.x, ltm->pos.y, ltm->pos.z);
    *forward = CVector(ltm->at.x, ltm->at.y, ltm->at.z);
    return true;
}

// No players yet: the camera stands in for the player.
bool StreamingDefaultPlayerPosition(CVector* position)
{
    // StreamingDefaultCamera writes through both pointers, so the unwanted forward vector needs
    // somewhere to go.
    CVector forward;
    return StreamingDefaultCamera(position, &forward);
}

int32_t StreamingDefaultArea() { return 0; }
// The visitor is never called, so a walk over the sectors finds no entity to free.
void StreamingNoSectorEntities(int32_t, int32_t, StreamingEntityVisitor, void*) {}
void StreamingNoEntity(void*) {}
int32_t StreamingNoVehicleClass(int32_t) { return -1; }
// Also fills removeObjectsOfModel, which has the same signature.
void StreamingNoGroup(int32_t) {}
void StreamingNothing() {}
void StreamingLevelChange() { CStreaming::HandleLevelChange(); }
void StreamingModelsAround(const CVector& position, int32_t flags) { CStreaming::RequestModelsAround(position, flags); }
void StreamingDropFar(const CVector& position) { CStreaming::DropFarSectorObjects(position); }
int32_t StreamingDefaultIslandMode() { return 0; }
bool StreamingNoModelMissing() { return false; }
void StreamingNoVolume(int32_t) {}
// Until the renderer says otherwise: an atomic model within its largest LOD distance.
bool StreamingDefaultDrawRange(CEntity* entity, const CVector& position)
{
    const CBaseModelInfo* mi = entity ? CModelInfo::GetModelInfo(entity->m_modelIndex) : nullptr;
    // The type test also guards the cast below: only these three kinds are treated as
    // CSimpleModelInfo. Any other kind counts as out of range.
    if (!mi || (mi->m_type != MITYPE_SIMPLE && mi->m_type != MITYPE_TIME && mi->m_type != MITYPE_WEAPON))
        return false;
    const float lod = static_cast<const CSimpleModelInfo*>(mi)->GetLargestLodDistance();
    const CVector& at = entity->GetPosition();
    const float dx = at.x - position.x, dy = at.y - position.y;
    // Squares are compared, so no root is needed, and height is ignored. The limit itself is
    // outside: with lod 100, an offset of (60, 80) gives 10000 < 10000, which is false.
    return dx * dx + dy * dy < lod * lod;
}
void StreamingDefaultSplash(int32_t level)
{
    if (const char* name = GetSplashName(level))
        LoadingScreen_LoadSplash(name);
}
// Clump, ped and vehicle models keep the clump (each kind prepares it its own way).
bool StreamingSetClump(CBaseModelInfo* modelInfo, rw::Clump* clump)
{
    if (modelInfo && (modelInfo->m_type == MITYPE_CLUMP || modelInfo->m_type == MITYPE_PED ||
                      modelInfo->m_type == MITYPE_VEHICLE)) {
        static_cast<CClumpModelInfo*>(modelInfo)->SetClump(clump);
        return true;
    }
    DebugLog("[Error]: streaming: %s is not a model that can keep a clump\n",
             modelInfo ? modelInfo->GetModelName() : "?");
    // A refused clump is destroyed here, so after false the caller must neither use nor destroy
    // it.
    if (clump)
        clump->destroy();
    return false;
}

// Filled by position, so the order must match the members of StreamingLinks. Swapping two entries
// of the same signature would still compile. No entry may be null, because Streaming_SetLinks
// falls back to these.
const StreamingLinks kStreamingDefaultLinks = {
    StreamingDefaultCamera,   StreamingDefaultPlayerPosition, StreamingDefaultArea,    StreamingNoSectorEntities,
    StreamingNoEntity,        StreamingNoVehicleClass,        StreamingNoGroup,        StreamingNoGroup,
    StreamingLevelChange,     StreamingModelsAround,          StreamingDropFar,        StreamingNothing,
    StreamingSetClump,        StreamingDefaultIslandMode,     StreamingNoModelMissing, StreamingNothing,
    StreamingDefaultDrawRange, StreamingNoVolume,             StreamingNothing,        StreamingDefaultSplash,
    StreamingNoGroup,
};

StreamingLinks gStreamingLinks = kStreamingDefaultLinks;
GAME_HOOK_TABLE("StreamingLinks", StreamingLinks, gStreamingLinks, getCamera, getPlayerPosition, getCurrentArea,
                forEachSectorEntity, deleteEntityRwObject, vehicleClassOf, addModelToLoadedGroup,
                removeModelFromLoadedGroup, handleLevelChange, requestModelsAround, deleteFarAwayObjects, stopPadVibration,
                setClump, islandMode, isModelMissing, clearModelMissing, isEntityInDrawRange, setEffectsVolume,
                serviceAudio, loadSplash, removeObjectsOfModel);

// All three arguments share one type F, so mixing links of different signatures does not compile.
template <typename F>
void StreamingTake(F& to, F from, F fallback)
{
    to = from ? from : fallback;
}

}  // namespace

// A null member goes back to the default, not to the link set before, so calls do not add up:
// setting only getCamera and then only islandMode leaves getCamera at its default. To change one
// link, copy the table from Streaming_GetLinks, edit the copy and pass it in.
void Streaming_SetLinks(const StreamingLinks& links)
{
    const StreamingLinks& d = kStreamingDefaultLinks;
    StreamingLinks& l = gStreamingLinks;
    StreamingTake(l.getCamera, links.getCamera, d.getCamera);
    StreamingTake(l.getPlayerPosition, links.getPlayerPosition, d.getPlayerPosition);
    StreamingTake(l.getCurrentArea, links.getCurrentArea, d.getCurrentArea);
    StreamingTake(l.forEachSectorEntity, links.forEachSectorEntity, d.forEachSectorEntity);
    StreamingTake(l.deleteEntityRwObject, links.deleteEntityRwObject, d.deleteEntityRwObject);
    StreamingTake(l.vehicleClassOf, links.vehicleClassOf, d.vehicleClassOf);
    StreamingTake(l.addModelToLoadedGroup, links.addModelToLoadedGroup, d.addModelToLoadedGroup);
    StreamingTake(l.removeModelFromLoadedGroup, links.removeModelFromLoadedGroup, d.removeModelFromLoadedGroup);
    StreamingTake(l.handleLevelChange, links.handleLevelChange, d.handleLevelChange);
    StreamingTake(l.requestModelsAround, links.requestModelsAround, d.requestModelsAround);
    StreamingTake(l.deleteFarAwayObjects, links.deleteFarAwayObjects, d.deleteFarAwayObjects);
    StreamingTake(l.stopPadVibration, links.stopPadVibration, d.stopPadVibration);
    StreamingTake(l.setClump, links.setClump, d.setClump);
    StreamingTake(l.islandMode, links.islandMode, d.islandMode);
    StreamingTake(l.isModelMissing, links.isModelMissing, d.isModelMissing);
    StreamingTake(l.clearModelMissing, links.clearModelMissing, d.clearModelMissing);
    StreamingTake(l.isEntityInDrawRange, links.isEntityInDrawRange, d.isEntityInDrawRange);
    StreamingTake(l.setEffectsVolume, links.setEffectsVolume, d.setEffectsVolume);
    StreamingTake(l.serviceAudio, links.serviceAudio, d.serviceAudio);
    StreamingTake(l.loadSplash, links.loadSplash, d.loadSplash);
    StreamingTake(l.removeObjectsOfModel, links.removeObjectsOfModel, d.removeObjectsOfModel);
}

void Streaming_ResetLinks() { gStreamingLinks = kStreamingDefaultLinks; }

// The reference is to the live table, so later changes show through it. Take a copy to restore the
// links afterwards.
const StreamingLinks& Streaming_GetLinks() { return gStreamingLinks; }
