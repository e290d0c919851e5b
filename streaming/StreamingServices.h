#pragma once
// What streaming reads of its neighbours: the camera (position and forward vector), the
// players, the world's sector lists, the vehicle AI's loaded-model groups, the
// world-driven requests and the model infos that take clumps. Each is a replaceable
// link; until its subsystem sets it, the default answers as an empty world: the camera
// is the skeleton's main camera, the player stands at the camera and no sector holds an
// entity for memory freeing. The world-driven requests (level change, models around the
// camera, far objects) default to CStreaming's own, which walk the world grid; clumps go
// to the model info. The animation store is called directly (CAnimManager).
// mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

namespace rw {
class Stream;
struct Clump;
}
class CBaseModelInfo;
class CEntity;

// One entity of a sector list as memory freeing sees it.
struct StreamingSectorEntity {
    void* entity;
    int32_t modelId;
    bool hasRwObject;
    bool skipStreamingScan;  // or being rendered this frame
    bool isLocalPlayerVehicle;
    bool isVisible;
    bool flag42;
};
// Returns false to stop the walk.
using StreamingEntityVisitor = bool (*)(const StreamingSectorEntity& entity, void* context);

struct StreamingLinks {
    // Camera placement; false when there is no camera (position and forward untouched).
    bool (*getCamera)(CVector* position, CVector* forward);
    // The focused player's ped position, else the local player position; false for none.
    bool (*getPlayerPosition)(CVector* position);
    int32_t (*getCurrentArea)();
    // Buildings, dummies, then objects of sector (x, y), main lists only.
    void (*forEachSectorEntity)(int32_t x, int32_t y, StreamingEntityVisitor visit, void* context);
    void (*deleteEntityRwObject)(void* entity);
    // Vehicle AI: a vehicle model's class (-1 for none) and its loaded-model groups.
    int32_t (*vehicleClassOf)(int32_t modelId);
    void (*addModelToLoadedGroup)(int32_t modelId);
    void (*removeModelFromLoadedGroup)(int32_t modelId);
    // World-driven streaming: a change of level, the models around a point, far objects.
    void (*handleLevelChange)();
    void (*requestModelsAround)(const CVector& position, int32_t flags);
    void (*deleteFarAwayObjects)(const CVector& position);
    void (*stopPadVibration)();
    // Model infos of clump kinds (clump, vehicle, ped) take a converted clump; false
    // when the model refuses it (the clump is then destroyed by the callee).
    bool (*setClump)(CBaseModelInfo* modelInfo, rw::Clump* clump);
    // What the world-driven part reads of the settings and the renderer. The island
    // mode of the game settings (0, 1 or 2; default 0).
    int32_t (*islandMode)();
    // The renderer's flag that a visible entity's model is not loaded (default: never).
    bool (*isModelMissing)();
    void (*clearModelMissing)();
    // Whether the renderer would draw the entity seen from position (default: within
    // the largest LOD distance of an atomic model, horizontally).
    bool (*isEntityInDrawRange)(CEntity* entity, const CVector& position);
    // Sound effects volume (0..127) and one audio service step around a level change
    // (default: nothing).
    void (*setEffectsVolume)(int32_t volume);
    void (*serviceAudio)();
    // The loading splash of a level (default: the loading screen's splash of its name).
    void (*loadSplash)(int32_t level);
    // Objects: takes out of the world and deletes the removable objects of a model, from
    // the last pool slot, until the model has no references left (default: no objects).
    void (*removeObjectsOfModel)(int32_t modelId);
};

// Replaces the links; a null member keeps the empty-world default.
void Streaming_SetLinks(const StreamingLinks& links);
// Back to the defaults.
void Streaming_ResetLinks();
const StreamingLinks& Streaming_GetLinks();
