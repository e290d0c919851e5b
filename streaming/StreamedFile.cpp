// Conversion of a finished read: the bytes of one archive entry in a channel buffer
// become a clump or atomics of their model info, a collision file's models or an
// animation package; then the record is loaded and its memory counted. Also the model
// file readers the level loader shares. mainThread only.

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/rw/Clump.h"
#include "platform/rw/Skin.h"
#include "platform/rw/Stream.h"
#include "src/animation/AnimManager.h"
#include "src/core/DebugLog.h"
#include "src/core/StreamScramble.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/ModelInfoServices.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/rw/ClumpCollision.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/NodeName.h"
#include "src/rw/RwHelper.h"
#include "src/rw/TxdStore.h"
#include "streaming/CollisionStore.h"
#include "streaming/FileLoader.h"

#include "platform/rw/Skin.h"
#include "streaming/Streaming.h"
#include "streaming/StreamingServices.h"

namespace {

CSimpleModelInfo* gAtomicFileModel;  // the model LoadAtomicFile is filling

bool StreamedIsAtomicKind(const CBaseModelInfo* mi)
{
    return mi && (mi->m_type == MITYPE_SIMPLE || mi->m_type == MITYPE_TIME || mi->m_type == MITYPE_WEAPON);
}

uint32_t StreamedLe32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// A skinned atomic keeps the skin pipeline the reader gave it: the building pipelines
// cannot draw it.
RpAtomic* StreamedSetupPipeline(RpAtomic* atomic, void*)
{
    if (!atomic->geometry || !rw::Skin::get(atomic->geometry))
        ModelInfoServices_SetupAtomicPipeline(atomic);
    return atomic;
}

// The clump chunk of the stream, read; null when there is none or it is malformed.
RpClump* StreamedReadClump(RwStream* stream)
{
    RwUInt32 length = 0;
    RwUInt32 version = 0;
    if (!RwStreamFindChunk(stream, rwID_CLUMP, &length, &version))
        return nullptr;
    return RpClumpStreamRead(stream);
}

// The level of detail an atomic name gives: the number after the last "_L" or "_l"
// that a digit follows, else 0.
int32_t StreamedLodIndex(const char* name)
{
    int32_t index = 0;
    for (const char* p = name; p[0] && p[1] && p[2]; ++p)
        if (p[0] == '_' && (p[1] == 'L' || p[1] == 'l') && p[2] >= '0' && p[2] <= '9')
            index = atoi(p + 2);
    return index;
}

// Reads a package into its anim block and builds the groups it feeds. A package that
// names another block is refused by the reader before anything is touched.
bool StreamedLoadAnimPackage(const uint8_t* data, uint32_t size, int32_t block)
{
    if (!CAnimManager::LoadAnimFileStream(data, size, block))
        return false;
    CAnimManager::CreateAnimAssocGroups();
    return true;
}

}  // namespace

// ---- Model files ----

bool CFileLoader::LoadClumpFile(rw::Stream* stream, int32_t id)
{
    CBaseModelInfo* mi = CModelInfo::GetModelInfo(id);
    if (!mi)
        return false;
    ClumpCollision_SetModelInfo(mi);
    RpClump* clump = StreamedReadClump(stream);
    ClumpCollision_SetModelInfo(nullptr);
    if (!clump)
        return false;
    RpClumpForAllAtomics(clump, ConvertNativeAtomicCB, nullptr);
    RpClumpForAllAtomics(clump, StreamedSetupPipeline, nullptr);
    return Streaming_GetLinks().setClump(mi, clump);
}

bool CFileLoader::LoadAtomicFile(rw::Stream* stream, int32_t id)
{
    CBaseModelInfo* mi = CModelInfo::GetModelInfo(id);
    if (!StreamedIsAtomicKind(mi))
        return false;
    RpClump* clump = StreamedReadClump(stream);
    if (!clump)
        return false;
    RpClumpForAllAtomics(clump, ConvertNativeAtomicCB, nullptr);
    RpClumpForAllAtomics(clump, StreamedSetupPipeline, nullptr);
    // Taken out of the list first: the step moves atomics out of the clump.
    std::vector<RpAtomic*> atomics;
    for (RpAtomic* a = clump->atomicHead; a; a = a->inClumpNext)
        atomics.push_back(a);
    gAtomicFileModel = static_cast<CSimpleModelInfo*>(mi);
    for (RpAtomic* atomic : atomics)
        SetAtomicModelInfoCB(atomic, clump);
    gAtomicFileModel = nullptr;
    RpClumpDestroy(clump);
    return true;
}

rw::Atomic* CFileLoader::SetAtomicModelInfoCB(rw::Atomic* atomic, void* clumpData)
{
    CSimpleModelInfo* mi = gAtomicFileModel;
    auto* clump = static_cast<RpClump*>(clumpData);
    const char* name = NodeName_GetName(atomic->getFrame());
    if (!mi || !name)
        return atomic;
    if (strstr(name, "gunflash"))
        return atomic;
    const int32_t n = StreamedLodIndex(name);
    // A level the model does not have, or one it holds already, stays in the clump and
    // goes with it.
    if (n < 0 || n >= mi->m_numAtomics || n >= kMaxSimpleAtomics || mi->m_atomics[n]) {
        DebugLog("[Error]: %s: atomic %s names level %d, which it cannot take\n", mi->GetModelName(), name, n);
        return atomic;
    }
    EntityVisibility_SetAtomicRenderCallback(atomic, nullptr);
    mi->SetAtomic(n, atomic);
    RpClumpRemoveAtomic(clump, atomic);
    RpAtomicSetFrame(atomic, RwFrameCreate());
    StoreAtomicModelInfo(atomic, mi);
    return atomic;
}

// ---- Conversion ----

bool CStreaming::ConvertBufferToObject(uint8_t* buffer, int32_t id)
{
    CStreamRecord* record = GetRecord(id);
    if (!record || !buffer)
        return false;
    uint32_t size = record->size;
    // A file that failed before is retried without logging again.
    const bool quiet = LoadFailedBefore(id);
    // A scrambled entry is restored in place; its payload then starts the buffer.
    const StreamScrambleSettings* scramble = StreamScramble_GetSettings();
    const bool scrambled = scramble && size >= kScrambleHeaderSize && StreamedLe32(buffer) == scramble->marker;
    const uint32_t payload = scrambled ? StreamedLe32(buffer + 4) : size;
    if (!DescrambleStreamBuffer(buffer, size)) {
        if (!quiet)
            DebugLog("[Debug]: Failed to load %s\n", GetFileName(id));
        NoteLoadFailure(id);
        const uint8_t flags = record->flags;
        RemoveModel(id);
        RequestModel(id, flags);
        return false;
    }
    size = payload;

    const auto started = std::chrono::steady_clock::now();
    RwMemory memory = {buffer, size};
    RwStream* stream = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &memory);

    if (StreamId_IsModel(id)) {
        CBaseModelInfo* mi = CModelInfo::GetModelInfo(id);
        bool ok = mi != nullptr && stream != nullptr;
        if (mi && stream) {
            const int32_t block = mi->GetAnimBlockIndex();
            CTxdStore::AddRef(mi->m_txdSlot);
            if (block != -1)
                CAnimManager::AddAnimBlockRef(block);
            CTxdStore::MakeCurrent(mi->m_txdSlot);
            if (StreamedIsAtomicKind(mi)) {
                ok = CFileLoader::LoadAtomicFile(stream, id);
                if (!ok && !quiet)
                    DebugLog("[Debug]: [streaming] could not load model %d %s\n", id, mi->GetModelName());
            } else {
                if (!quiet)
                    DebugLog("[Debug]: load clump %d\n", id);
                ok = CFileLoader::LoadClumpFile(stream, id);
                if (!ok && !quiet)
                    DebugLog("[Debug]: [streaming] could not load model %d %s\n", id, mi->GetModelName());
                else if (mi->m_type == MITYPE_VEHICLE)
                    ok = RegisterLoadedVehicle(id);
                else if (mi->m_type == MITYPE_PED)
                    ++ms_loadedPedModels;
            }
            CTxdStore::DecrementRef(mi->m_txdSlot);
            // Only the read's own reference: a model that failed must not unload the
            // package its neighbours may be waiting on.
            if (block != -1)
                CAnimManager::RemoveAnimBlockRefWithoutDelete(block);
        }
        if (!ok) {
            if (!quiet)
                DebugLog("[Debug]: Failed to load %s\n", mi ? mi->GetModelName() : "?");
            // What was half built goes too.
            if (mi)
                mi->DeleteRwObject();
            NoteLoadFailure(id);
            const uint8_t flags = record->flags;
            RemoveModel(id);
            RequestModel(id, flags);
            if (stream)
                RwStreamClose(stream, nullptr);
            return false;
        }
        RwStreamClose(stream, nullptr);
        if (mi->m_type != MITYPE_VEHICLE && mi->m_type != MITYPE_PED) {
            if (StreamedIsAtomicKind(mi) && !(static_cast<CSimpleModelInfo*>(mi)->m_flags & SIMPLE_BIG_BUILDING))
                static_cast<CSimpleModelInfo*>(mi)->m_alpha = (record->flags & STREAMFLAGS_NO_FADE_IN) ? 255 : 0;
            if (!(record->flags & STREAMFLAGS_KEPT))
                LinkFirst(&ms_loadedStart, record);
        }
    } else if (StreamId_IsCol(id)) {
        const int32_t slot = id - STREAM_COL_BASE;
        if (!CCollisionStore::LoadCol(slot, buffer, size)) {
            const char* name = CCollisionStore::GetSlotName(slot);
            if (!quiet)
                DebugLog("[Debug]: Failed to load %s.col\n", name ? name : "?");
            NoteLoadFailure(id);
            const uint8_t flags = record->flags;
            RemoveModel(id);
            RequestModel(id, flags);
            if (stream)
                RwStreamClose(stream, nullptr);
            DebugLog("[Debug]: success43 %d\n", 0);
            return false;
        }
        if (stream)
            RwStreamClose(stream, nullptr);
    } else if (StreamId_IsAnim(id)) {
        const int32_t block = id - STREAM_ANIM_BASE;
        if (!(record->flags & STREAMFLAGS_NEEDED) && !IsAnimBlockNeededByRequests(block)) {
            RemoveModel(id);
            if (stream)
                RwStreamClose(stream, nullptr);
            DebugLog("[Debug]: success3 %d\n", 0);
            return false;
        }
        const bool ok = StreamedLoadAnimPackage(buffer, size, block);
        if (stream)
            RwStreamClose(stream, nullptr);
        if (!ok) {
            if (!quiet)
                DebugLog("[Debug]: Failed to load %s\n", GetFileName(id));
            NoteLoadFailure(id);
            const uint8_t flags = record->flags;
            RemoveModel(id);
            RequestModel(id, flags);
            return false;
        }
        if (!(record->flags & STREAMFLAGS_KEPT))
            LinkFirst(&ms_loadedStart, record);
    } else {
        // Texture dictionaries are never read from the archive.
        DebugLog("[Error]: streaming: %s cannot be converted\n", GetFileName(id));
        if (stream)
            RwStreamClose(stream, nullptr);
        RemoveModel(id);
        return false;
    }

    record->loadState = STREAMSTATE_LOADED;
    ms_memoryInUse += record->size;
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    if (took >= 9)
        DebugLog("[Debug]: %s took %d ms\n", GetFileName(id), static_cast<int32_t>(took));
    return true;
}
