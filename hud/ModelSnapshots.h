#pragma once
// Preview pictures for the app's screens: requests are queued on mainThread by the app
// events and answered once per frame. The pending list is guarded by its own mutex.
//
// Every request taken is answered exactly once, in the order queued, under its own
// request id (the app's token for it): with its picture, or with no pixels when it
// cannot be made, so that the app never waits for a picture that will not come.

#include <cstdint>
#include <vector>

enum {
    kSnapshotKindModel = 0,
    kSnapshotKindSkin = 2,
    kSnapshotKindPlate = 4,
    kSnapshotKindTexture = 5,
    kSnapshotKindVehicle = 7,
};

enum {
    kSnapshotTextureNameSize = 56,  // at most 55 characters
    kSnapshotPlateTextSize = 20,    // at most 19
    kSnapshotRegionTextSize = 12,   // at most 11
};

// One pending request. Fields that the request's form does not use stay zero.
struct ModelSnapshotRequest {
    int32_t kind;
    int32_t requestId;
    int32_t modelId;
    int32_t colour1;
    int32_t colour2;
    float vectorA[3];  // rotation angles in degrees
    float vectorB[3];
    float zoom;
    char textureName[kSnapshotTextureNameSize];
    int32_t second;  // plate type
    char plateText[kSnapshotPlateTextSize];
    char regionText[kSnapshotRegionTextSize];
};

// Append a request to the pending list; texts are cut to their fields (null is "").
void ModelSnapshots_QueueModel(int kind, int requestId, int modelId, int colour1, int colour2,
                               const float vectorA[3], const float vectorB[3], float zoom);
void ModelSnapshots_QueueTexture(const char* name, int requestId);
void ModelSnapshots_QueuePlate(int requestId, int second, const char* plateText,
                               const char* regionText, const float vectorA[3], float zoom);

// Takes every pending request, oldest first, and leaves the list empty.
std::vector<ModelSnapshotRequest> ModelSnapshots_TakePending();

// A drawn preview: RGBA8 rows, top first, width x height pixels.
struct ModelSnapshotPicture {
    std::vector<uint8_t> rgba;
    int32_t width = 0;
    int32_t height = 0;
};

// Draws one request; false when it cannot (an unknown model, texture or plate).
using ModelSnapshotRenderer = bool (*)(const ModelSnapshotRequest& request, ModelSnapshotPicture& picture);
// mainThread. The snapshot renderer, set when the renderer starts; null (the default)
// answers every request "cannot render".
void ModelSnapshots_SetRenderer(ModelSnapshotRenderer renderer);

// mainThread, once per frame: answers every pending request in order and leaves the
// list empty. Models, skins and vehicles answer with 512 x 512 pictures through
// OnNativeRenderedSquare; plates and textures, and any other size, through
// OnNativeRendered; "cannot render" is OnNativeRendered with no pixels.
void ModelSnapshots_RenderPending();
