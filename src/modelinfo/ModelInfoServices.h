#pragma once
// What the model infos use of neighbouring subsystems: texture-dictionary references
// (texture dictionaries), anim-block references (animation store), the camera's LOD
// multiplier, and the render plugins' per-atomic data (2D effects, visibility flags,
// pipelines, the weapon render callback). Each body forwards to the subsystem that keeps
// it; the pipeline set-ups are hooks the renderer installs. mainThread only.

#include <cstdint>

namespace rw {
struct Atomic;
struct Clump;
struct Geometry;
}
class C2dEffect;

// Texture-dictionary slots 0..3999 of the dictionary store (a slot outside is logged
// and ignored; a free one counts 0).
void ModelInfoServices_AddTxdRef(int32_t slot);
void ModelInfoServices_RemoveTxdRef(int32_t slot);
int32_t ModelInfoServices_GetTxdRefCount(int32_t slot);

// Anim blocks by index; -1 for a name that no loaded package carries.
int32_t ModelInfoServices_GetAnimBlockIndex(const char* name);
void ModelInfoServices_AddAnimBlockRef(int32_t index);
void ModelInfoServices_RemoveAnimBlockRef(int32_t index);
int32_t ModelInfoServices_GetAnimBlockRefCount(int32_t index);

// Scales every LOD distance of simple models.
float ModelInfoServices_GetLodMultiplier();
void ModelInfoServices_SetLodMultiplier(float multiplier);

// The 2D effects a geometry carries: their number, and effect n (null outside).
int32_t ModelInfoServices_Get2dEffectCount(const rw::Geometry* geometry);
C2dEffect* ModelInfoServices_Get2dEffect(const rw::Geometry* geometry, int32_t n);

// Entity-visibility flag bits of an atomic, its building pipeline (or every atomic's of
// a clump), and the weapon render callback (draws a weapon only near the camera).
void ModelInfoServices_SetAtomicFlag(rw::Atomic* atomic, uint32_t bits);
void ModelInfoServices_SetupAtomicPipeline(rw::Atomic* atomic);
void ModelInfoServices_SetupClumpPipelines(rw::Clump* clump);
// The custom pipelines install their choice of building pipeline, for an atomic and for
// a clump, when they are made (they link above this library); until then atomics keep
// the engine's default pipeline. Null removes it.
using ModelInfoPipelineSetup = void (*)(rw::Atomic* atomic);
using ModelInfoClumpPipelineSetup = void (*)(rw::Clump* clump);
void ModelInfoServices_SetPipelineSetup(ModelInfoPipelineSetup setup, ModelInfoClumpPipelineSetup clumpSetup = nullptr);
// The same for vehicles: their clumps' atomics and tuning parts take the vehicle pipeline
// (which draws each mesh in its material's colour, the paint a vehicle sets for its draw).
void ModelInfoServices_SetVehiclePipelineSetup(ModelInfoPipelineSetup setup);
void ModelInfoServices_SetupVehiclePipeline(rw::Atomic* atomic);
void ModelInfoServices_SetWeaponRenderCallback(rw::Atomic* atomic);
