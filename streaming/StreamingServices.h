#pragma once
// What streaming reads of its neighbours: the camera (position and forward vector), the
// players, the world's sector lists, the vehicle AI's loaded-model groups, the
// world-driven requests and the model infos that take clumps. Each is a replaceable
// link; until its subsystem sets it, the default answers as an empty world: the camera
// is the skeleton's main camera, the player stands at the camera, no sector holds an
// entity and nothing is requested around the camera. Clumps go to the model info.
// mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

namespace rw {
class Stream;
struct Clump;
}
class CBaseModelInfo;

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
};

// Replaces the links; a null member keeps the empty-world default.
void Streaming_SetLinks(const StreamingLinks& links);
// Back to the defaults.
void Streaming_ResetLinks();
const StreamingLinks& Streaming_GetLinks();
