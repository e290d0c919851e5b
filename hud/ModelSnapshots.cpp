#include "hud/ModelSnapshots.h"

#include <cstring>
#include <mutex>

namespace {

std::mutex gPendingMutex;
std::vector<ModelSnapshotRequest> gPending;

template <size_t N>
void CopyText(char (&field)[N], const char* text)
{
    size_t length = text ? strnlen(text, N - 1) : 0;
    memcpy(field, text ? text : "", length);
    field[length] = '\0';
}

void CopyVector(float (&field)[3], const float* vector)
{
    if (vector)
        memcpy(field, vector, sizeof field);
}

void Append(const ModelSnapshotRequest& request)
{
    std::lock_guard<std::mutex> lock(gPendingMutex);
    gPending.push_back(request);
}

}  // namespace

void ModelSnapshots_QueueModel(int kind, int requestId, int modelId, int colour1, int colour2,
                               const float vectorA[3], const float vectorB[3], float zoom)
{
    ModelSnapshotRequest request = {};
    request.kind = kind;
    request.requestId = requestId;
    request.modelId = modelId;
    request.colour1 = colour1;
    request.colour2 = colour2;
    CopyVector(request.vectorA, vectorA);
    CopyVector(request.vectorB, vectorB);
    request.zoom = zoom;
    Append(request);
}

void ModelSnapshots_QueueTexture(const char* name, int requestId)
{
    ModelSnapshotRequest request = {};
    request.kind = kSnapshotKindTexture;
    request.requestId = requestId;
    CopyText(request.textureName, name);
    Append(request);
}

void ModelSnapshots_QueuePlate(int requestId, int second, const char* plateText,
                               const char* regionText, const float vectorA[3], float zoom)
{
    ModelSnapshotRequest request = {};
    request.kind = kSnapshotKindPlate;
    request.requestId = requestId;
    request.second = second;
    CopyText(request.plateText, plateText);
    CopyText(request.regionText, regionText);
    CopyVector(request.vectorA, vectorA);
    request.zoom = zoom;
    Append(request);
}

std::vector<ModelSnapshotRequest> ModelSnapshots_TakePending()
{
    std::vector<ModelSnapshotRequest> taken;
    std::lock_guard<std::mutex> lock(gPendingMutex);
    taken.swap(gPending);
    return taken;
}
