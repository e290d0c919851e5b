/*
 * Passes the model infos' requests on to the subsystem that keeps the data: the texture-dictionary
 * store, the animation manager, the camera, the 2D-effect plugin and entity visibility. Calls that
 * change a reference count first check the slot or index, and a bad one is logged and dropped. The
 * pipeline set-ups run the other way: function pointers are installed here, and the set-up calls
 * do nothing while their pointer is null.
 */
#include "src/modelinfo/ModelInfoServices.h"

#include "src/animation/AnimManager.h"
#include "src/camera/Camera.h"
#include "src/core/DebugLog.h"
#include "src/core/HookRegistry.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/Model2dEffect.h"
#include "src/rw/TxdStore.h"

namespace {

enum { kTxdSlots = 4000 };  // streaming ids 20000-23999

bool TxdSlotOk(int32_t slot)
{
    if (slot >= 0 && slot < kTxdSlots)
        return true;
    DebugLog("[Error]: texture dictionary slot %d does not exist\n", slot);
    return false;
}

// Asks the manager for the block itself, so an index passes only while GetAnimBlock returns
// something for it.
bool AnimBlockOk(int32_t index)
{
    if (CAnimManager::GetAnimBlock(index))
        return true;
    DebugLog("[Error]: anim block %d does not exist\n", index);
    return false;
}

}  // namespace

// The texture dictionary store counts the references; the last one releases the
// dictionary through streaming.
void ModelInfoServices_AddTxdRef(int32_t slot)
{
    if (TxdSlotOk(slot))
        CTxdStore::AddRef(slot);
}

void ModelInfoServices_RemoveTxdRef(int32_t slot)
{
    if (TxdSlotOk(slot))
        CTxdStore::RemoveRef(slot);
}

int32_t ModelInfoServices_GetTxdRefCount(int32_t slot)
{
    return slot >= 0 && slot < kTxdSlots ? CTxdStore::GetRefCount(slot) : 0;
}

// The animation manager counts the references; the last one releases the package
// through streaming.
int32_t ModelInfoServices_GetAnimBlockIndex(const char* name) { return CAnimManager::GetAnimBlockIndex(name); }

void ModelInfoServices_AddAnimBlockRef(int32_t index)
{
    if (AnimBlockOk(index))
        CAnimManager::AddAnimBlockRef(index);
}

void ModelInfoServices_RemoveAnimBlockRef(int32_t index)
{
    // The count test keeps a surplus remove from taking the count below zero; at 0 the call does
    // nothing.
    if (AnimBlockOk(index) && CAnimManager::GetNumRefsToAnimBlock(index) > 0)
        CAnimManager::RemoveAnimBlockRef(index);
}

int32_t ModelInfoServices_GetAnimBlockRefCount(int32_t index) { return CAnimManager::GetNumRefsToAnimBlock(index); }

// The camera owns the multiplier; it rewrites it every frame.
float ModelInfoServices_GetLodMultiplier() { return gCamera.lodMultiplier; }
void ModelInfoServices_SetLodMultiplier(float multiplier) { gCamera.lodMultiplier = gCamera.lodMultiplierCopy = multiplier; }

// The 2D-effect plugin's records are the model infos' C2dEffect.
int32_t ModelInfoServices_Get2dEffectCount(const rw::Geometry* geometry)
{
    const Model2dEffectList* list = RpGeometryGet2dFx(geometry);
    return list ? list->Count() : 0;
}

C2dEffect* ModelInfoServices_Get2dEffect(const rw::Geometry* geometry, int32_t n)
{
    const Model2dEffectList* list = RpGeometryGet2dFx(geometry);
    if (!list || n < 0 || n >= list->Count())
        return nullptr;
    // The result is the plugin's own record and not a copy, so the caller must not free it or keep
    // it after the geometry is gone.
    return reinterpret_cast<C2dEffect*>(list->begin[n]);
}

// Entity visibility keeps the flags and the weapon callback; the custom pipelines
// install the pipeline choice.
void ModelInfoServices_SetAtomicFlag(rw::Atomic* atomic, uint32_t bits) { EntityVisibility_SetAtomicFlag(atomic, bits); }

namespace {

ModelInfoPipelineSetup gModelInfoPipelineSetup = nullptr;
ModelInfoClumpPipelineSetup gModelInfoClumpPipelineSetup = nullptr;
ModelInfoPipelineSetup gModelInfoVehiclePipelineSetup = nullptr;
GAME_HOOK("ModelInfoPipelineSetup", gModelInfoPipelineSetup);
GAME_HOOK("ModelInfoClumpPipelineSetup", gModelInfoClumpPipelineSetup);
GAME_HOOK("ModelInfoVehiclePipelineSetup", gModelInfoVehiclePipelineSetup);

}  // namespace

// Replaces both hooks at once: a call with the first argument alone also clears the clump hook,
// because clumpSetup defaults to null.
void ModelInfoServices_SetPipelineSetup(ModelInfoPipelineSetup setup, ModelInfoClumpPipelineSetup clumpSetup)
{
    gModelInfoPipelineSetup = setup;
    gModelInfoClumpPipelineSetup = clumpSetup;
}

void ModelInfoServices_SetupAtomicPipeline(rw::Atomic* atomic)
{
    if (gModelInfoPipelineSetup && atomic)
        gModelInfoPipelineSetup(atomic);
}

void ModelInfoServices_SetupClumpPipelines(rw::Clump* clump)
{
    if (gModelInfoClumpPipelineSetup && clump)
        gModelInfoClumpPipelineSetup(clump);
}

void ModelInfoServices_SetVehiclePipelineSetup(ModelInfoPipelineSetup setup)
{
    gModelInfoVehiclePipelineSetup = setup;
}

// Vehicles have a hook of their own with no fallback to the general one, so without it the atomic
// keeps the pipeline it has.
void ModelInfoServices_SetupVehiclePipeline(rw::Atomic* atomic)
{
    if (gModelInfoVehiclePipelineSetup && atomic)
        gModelInfoVehiclePipelineSetup(atomic);
}

void ModelInfoServices_SetWeaponRenderCallback(rw::Atomic* atomic)
{
    EntityVisibility_SetAtomicRenderCallback(atomic, EntityVisibility_WeaponCB);
}
