/*
 * Takes a collision record out of a clump's extension chunk, builds a new CColModel from it and
 * hands that to a model info. The clump stores nothing itself, so the receiver travels through one
 * file-level pointer: attach the plugin first, then name the model info before each clump is read.
 * The read callback clears the pointer on handing the model over, so one name serves one record.
 */
#include "src/rw/ClumpCollision.h"

#include <cstring>
#include <new>

#include "platform/rw/Plugins.h"
#include "platform/rw/Stream.h"
#include "src/core/DebugLog.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "streaming/ColModel.h"
#include "streaming/CollisionFile.h"

namespace {

CBaseModelInfo* gPendingModelInfo = nullptr;
// Shared by all records and not cleared between them, so bytes past the current length may belong
// to an earlier record.
uint8_t gBuffer[kClumpCollisionBufferSize];

void* Keep(void* object, int32_t, int32_t) { return object; }
void* CopyNothing(void*, const void*, int32_t, int32_t) { return nullptr; }

rw::Stream* Read(rw::Stream* stream, int32_t length, void*, int32_t, int32_t)
{
    // A record larger than the buffer is refused unread; the chunk is skipped.
    if (length < 0 || length > int32_t(sizeof gBuffer)) {
        DebugLog("[Error]: clump collision of %d bytes does not fit %zu, skipped\n", length, sizeof gBuffer);
        gPendingModelInfo = nullptr;
        return length >= 0 && stream->seek(length) ? stream : nullptr;
    }
    if (!stream->readExact(gBuffer, uint32_t(length)))
        return nullptr;
    int version = 0;
    // The length test comes first so that a record under 4 bytes cannot match a tag left in the
    // buffer by the previous one.
    if (length >= 4 && std::memcmp(gBuffer, "COLL", 4) == 0)
        version = 1;
    else if (length >= 4 && std::memcmp(gBuffer, "COL3", 4) == 0)
        version = 3;
    else
        AssertFailed("colVersion != 0", "src/rw/ClumpCollision", 41, "ClumpCollisionStreamRead");
    if (!gPendingModelInfo) {
        DebugLog("[Error]: clump collision with no model info to take it, dropped\n");
        return stream;
    }
    CColModel* model = new CColModel();
    if (!model) {
        DebugLog("[Error]: clump collision: the collision model pool is full\n");
        gPendingModelInfo = nullptr;
        return stream;
    }
    // Clamped to 0 because the subtraction is unsigned: a record shorter than the header would
    // otherwise wrap to a huge size.
    const size_t bodySize = size_t(length) > kCollisionHeaderSize ? size_t(length) - kCollisionHeaderSize : 0;
    const uint8_t* body = gBuffer + kCollisionHeaderSize;
    if (version == 1)
        LoadCollisionModelV1(body, bodySize, *model);
    else if (version == 3)
        LoadCollisionModelV3(body, bodySize, *model, "veh");
    CBaseModelInfo* owner = gPendingModelInfo;
    // A model the info does not own is only replaced, not deleted, as something else may still use
    // it. The new one is marked as owned, so a later record for the same info frees it here.
    if (owner->m_bOwnsColModel)
        delete owner->m_colModel;
    owner->m_colModel = model;
    owner->m_bOwnsColModel = true;
    gPendingModelInfo = nullptr;
    return stream;
}

// A negative size means there is no chunk to write, which matches the null write callback in the
// registration below.
int32_t GetSize(const void*, int32_t, int32_t) { return -1; }

}  // namespace

bool ClumpCollision_PluginAttach()
{
    if (rw::registerPlugin(rw::PLUGINKIND_CLUMP, 0, kClumpCollisionPluginId, Keep, Keep, CopyNothing) < 0)
        return false;
    return rw::registerPluginStream(rw::PLUGINKIND_CLUMP, kClumpCollisionPluginId, Read, nullptr, GetSize) >= 0;
}

void ClumpCollision_SetModelInfo(CBaseModelInfo* modelInfo) { gPendingModelInfo = modelInfo; }
