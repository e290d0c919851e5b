#pragma once
// The game's own object pipelines: plain buildings, buildings lit for day and night
// (each vertex carries a day and a night colour, blended by the day/night balance) and
// vehicles. Their render callbacks do not draw: every mesh of a rendered atomic goes
// into an opaque or an alpha list of the frame, and the world renderer draws each list
// later in a pass of its own with a fixed shader flag word, so all opaque buildings are
// drawn before alpha ones and per-atomic state changes only when the atomic does.
// Made once at start-up (the engine's plugin-attach stage) and kept for the run.
// mainThread only; GL work is recorded into the render-command queue.

#include <cstdint>

#include "src/core/Vector.h"

namespace rw {
struct Atomic;
struct Clump;
struct Material;
struct ObjPipeline;
struct RGBA;
struct Texture;
}  // namespace rw

// List capacities: a mesh queued into a full list is dropped.
inline constexpr int32_t kBuildingQueueCapacity = 4000;
inline constexpr int32_t kVehicleQueueCapacity = 2000;

// The extra shader flag word of each pass.
inline constexpr uint32_t kBuildingOpaqueFlags = 0;
inline constexpr uint32_t kAlphaTestFlag = 0x2;  // fragments under half alpha dropped
inline constexpr uint32_t kBuildingAlphaFlags = kAlphaTestFlag;
inline constexpr uint32_t kBuildingDNOpaqueFlags = 0x40000;  // colour interpolation
inline constexpr uint32_t kBuildingDNAlphaFlags = 0x40002;
inline constexpr uint32_t kVehicleFlags = 0x90000;  // sun diffuse, sun-lit vertex colour
inline constexpr uint32_t kVehicleReflectionFlag = 0x40;  // environment map

// ---- Start-up and choosing a pipeline ----------------------------------------------

// The plain and the day/night building pipelines, and "u_colorInterp"; also makes the
// model infos give their atomics a building pipeline. A second call keeps the first
// pipelines. False (logged) when one could not be made.
bool CustomPipelines_Create();
bool VehiclePipeline_Create();

// Day/night when the geometry is prelit (flag 0x8), has prelit colours and night
// colours; otherwise the plain building pipeline.
void SetupAtomicPipeline(rw::Atomic* atomic);
void SetupClumpPipelines(rw::Clump* clump);
void BuildingPipeline_Attach(rw::Atomic* atomic);
void BuildingDNPipeline_Attach(rw::Atomic* atomic);
void VehiclePipeline_Attach(rw::Atomic* atomic);
void VehiclePipeline_AttachToClump(rw::Clump* clump);

// Null before the pipeline is made.
rw::ObjPipeline* BuildingPipeline_Get();
rw::ObjPipeline* BuildingDNPipeline_Get();
rw::ObjPipeline* VehiclePipeline_Get();

// ---- Day/night balance -------------------------------------------------------------

// 1 at night (before 06:00 and from 21:00), 0 by day (07:00 to 20:00), linear between.
float CustomPipelines_BalanceForTime(uint32_t hours, uint32_t minutes);
// Once a frame from the game process: the balance of the game clock's time.
void CustomPipelines_UpdateDayNightBalance();
float CustomPipelines_GetDayNightBalance();

// ---- Queues and passes -------------------------------------------------------------

// Empties every building list and zeroes both draw counters.
void CustomPipelines_ResetQueues();
void VehiclePipeline_ResetQueues();
// Plain opaque list, then day/night opaque list.
void CustomPipelines_RenderFirstPass();
// Plain alpha list, then day/night alpha list. keepFaint drops the alpha test, so that
// meshes fainter than half alpha (see-through markers) are blended instead of dropped.
void CustomPipelines_RenderSecondPass(bool keepFaint = false);
// The opaque meshes, then the boats' hull masks (depth only): the two below in turn.
void VehiclePipeline_RenderOpaqueQueue();
void VehiclePipeline_RenderOpaqueMeshes();
void VehiclePipeline_RenderHullMasks();
// A boat's hull water mask for this frame (at most 16; more are dropped).
void VehiclePipeline_QueueHullMask(const CVector corners[4]);
int32_t VehiclePipeline_QueuedHullMasks();
// Two rounds: atomics without the late-round mark, then those with it.
void VehiclePipeline_RenderAlphaQueue();
// For a separate scene render of the world effects: the plain lists only, the alpha
// list without its alpha test and without counting.
void BuildingPipeline_ResetQueues();
void BuildingPipeline_RenderOpaqueQueue();
void BuildingPipeline_RenderAlphaQueueUncounted();

// Building draws since the last reset: opaque lists, alpha lists.
int32_t CustomPipelines_GetOpaqueDrawCount();
int32_t CustomPipelines_GetAlphaDrawCount();

enum class PipelineQueue : uint8_t {
    BuildingOpaque,
    BuildingAlpha,
    BuildingDNOpaque,
    BuildingDNAlpha,
    VehicleOpaque,
    VehicleAlpha,
};
// Meshes waiting in a list.
int32_t CustomPipelines_QueuedCount(PipelineQueue queue);

// ---- The vehicle mesh draw's choices ---------------------------------------------

// No texture for a material coloured red 255, green 255, blue 0 (any alpha): the
// vehicle code marks colour-only parts so.
rw::Texture* VehiclePipeline_MeshTexture(rw::RGBA colour, rw::Texture* texture);
// The environment-map coefficient: the material extensions' value when both are there
// and the intensity is not 0; 0 for interior, light and grille textures; else 0 or 1.
float VehiclePipeline_ReflectionCoefficient(rw::Material* meshMaterial, const rw::Texture* texture);
