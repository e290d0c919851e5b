/*
 * Collects picture requests in a locked list and later turns each into one answer to the app. The
 * queue functions fill a zeroed request and append a copy. Once per frame the render step takes
 * the whole list, runs the installed renderer on each entry, checks the result and picks the
 * callback that fits its size and kind.
 */
#include "hud/ModelSnapshots.h"

#include <cstring>
#include <mutex>

#include "src/core/DebugLog.h"
#include "src/core/HookRegistry.h"
#include "src/skel/apple/AppBridge.h"
#include "src/skel/apple/Thread.h"

namespace {

// At the 4096 limit a picture has 4096 x 4096 x 4 = 67108864 bytes, so its size still fits the int
// passed to OnNativeRendered.
enum { kSquareSide = 512, kMaxPictureSide = 4096 };

// Made before the game starts, as the list is.
SkelRecursiveMutex gPendingMutex(SkelRecursiveMutex::kCreateNow);
std::vector<ModelSnapshotRequest> gPending;
ModelSnapshotRenderer gRenderer = nullptr;  // mainThread

// N comes from the array itself: a 12-byte field keeps at most 11 bytes plus the terminator.
template <size_t N>
void CopyText(char (&field)[N], const char* text)
{
    size_t length = text ? strnlen(text, N - 1) : 0;
    memcpy(field, text ? text : "", length);
    field[length] = '\0';
}

// A null vector leaves the field at the zeros its request started with.
void CopyVector(float (&field)[3], const float* vector)
{
    if (vector)
        memcpy(field, vector, sizeof field);
}

void Append(const ModelSnapshotRequest& request)
{
    std::lock_guard<SkelRecursiveMutex> lock(gPendingMutex);
    gPending.push_back(request);
}

}  // namespace

void ModelSnapshots_QueueModel(int kind, int requestId, int modelId, int colour1, int colour2,
                               const float vectorA[3], const float vectorB[3], float zoom)
{
    ModelSnapshotRequest request = {};
GAME_HOOK("ModelSnapshotRenderer", gRenderer);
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
    // Swapping with an empty vector keeps the lock short. Drawing then runs without it, and a
    // request queued meanwhile waits for the next call.
    std::vector<ModelSnapshotRequest> taken;
    std::lock_guard<SkelRecursiveMutex> lock(gPendingMutex);
    taken.swap(gPending);
    return taken;
}

void ModelSnapshots_SetRenderer(ModelSnapshotRenderer renderer) { gRenderer = renderer; }

void ModelSnapshots_RenderPending()
{
    for (const ModelSnapshotRequest& request : ModelSnapshots_TakePending()) {
        ModelSnapshotPicture picture;
        bool drawn = gRenderer && gRenderer(request, picture);
        // The sides are checked before the casts, since a negative one would become a huge size_t.
        // A 512 x 512 picture must hold exactly 1048576 bytes.
        if (drawn && (picture.width <= 0 || picture.height <= 0 || picture.width > kMaxPictureSide ||
                      picture.height > kMaxPictureSide ||
                      picture.rgba.size() != size_t(picture.width) * size_t(picture.height) * 4)) {
            DebugLog("[Error]: ModelSnapshots: request %d of kind %d drew %d x %d from %zu bytes; not sent\n",
                     request.requestId, request.kind, picture.width, picture.height, picture.rgba.size());
            drawn = false;
        }
        if (!drawn) {
            OnNativeRendered(request.requestId, nullptr, 0, 0, 0);
            continue;
        }
        // The square callback receives no dimensions, so only an exact 512 x 512 picture may go
        // there; a 256 x 256 skin takes the other call.
        const bool square = picture.width == kSquareSide && picture.height == kSquareSide;
        if (square && request.kind != kSnapshotKindPlate && request.kind != kSnapshotKindTexture)
            OnNativeRenderedSquare(request.requestId, picture.rgba.data());
        else
            OnNativeRendered(request.requestId, picture.rgba.data(), static_cast<int>(picture.rgba.size()),
                             picture.width, picture.height);
    }
}
