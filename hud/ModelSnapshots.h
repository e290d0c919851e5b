#pragma once
// Preview pictures for the app's screens: requests are queued on mainThread by the app
// events and rendered once per frame. The pending list is guarded by its own mutex.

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
