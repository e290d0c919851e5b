// The streaming store. Conversion of finished reads lives in StreamedFile.cpp.
//
// Sections:
//   1. State
//   2. Records and lists
//   3. Initialisation and the archive directory
//   4. Requests and removal
//   5. Choosing and starting reads
//   6. Finishing reads, retries and the per-frame update
//   7. Flushing
//   8. The vehicle ring, eviction and memory freeing

#include "streaming/Streaming.h"

#include <vector>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "src/animation/AnimManager.h"
#include "src/core/DebugLog.h"
#include "src/core/NameTable.h"
#include "src/core/Timer.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/ModelInfoServices.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/renderer/DebugMenu.h"
#include "src/rw/MemoryMgr.h"
#include "src/rw/TxdStore.h"
#include "src/skel/apple/CasePath.h"
#include "streaming/CdStream.h"
#include "streaming/CollisionStore.h"
#include "streaming/StreamingServices.h"
#include "streaming/ZipArchive.h"

// ---- 1. State ----

CStreamRecord CStreaming::ms_records[NUM_STREAMING_IDS];
// Both lists start empty, before any initialisation.
CStreamRecord CStreaming::ms_requestedStart = {&CStreaming::ms_requestedEnd, nullptr, 0, 0, 0, 0};
// These sentinel nodes stand outside ms_records. Every walk over a list stops when it reaches one,
// so IdOf is not handed a sentinel, whose distance from ms_records would be no valid id.
CStreamRecord CStreaming::ms_requestedEnd = {nullptr, &CStreaming::ms_requestedStart, 0, 0, 0, 0};
CStreamRecord CStreaming::ms_loadedStart = {&CStreaming::ms_loadedEnd, nullptr, 0, 0, 0, 0};
CStreamRecord CStreaming::ms_loadedEnd = {nullptr, &CStreaming::ms_loadedStart, 0, 0, 0, 0};
CStreamChannel CStreaming::ms_channels[kStreamChannels];
int32_t CStreaming::ms_queuedCount;
int32_t CStreaming::ms_urgentCount;
int32_t CStreaming::ms_loadedPedModels;
int64_t CStreaming::ms_memoryInUse;
int64_t CStreaming::ms_memoryBudget = kStreamMemoryBudget;
// Size in bytes of the largest archive entry seen by LoadCdDirectory. Initialise allocates this
// much, rounded up to 16, for both channels together, so each channel gets half of it.
uint32_t CStreaming::ms_bufferSize;
uint32_t CStreaming::ms_imageSize = 0;
uint8_t* CStreaming::ms_buffers[kStreamChannels];
// Index of the channel whose read failed, or -1. While it is set, Update does nothing but retry
// that channel, and no new read is started from there.
int32_t CStreaming::ms_failedChannel = -1;
int32_t CStreaming::ms_nextChannel;
// Set while channel 0 reads an entry too large for one half of the buffer. The data then runs on
// into channel 1's half, so channel 1 must stay unused until ProcessLoadedChannel clears this.
bool CStreaming::ms_bigReadInProgress;
bool CStreaming::ms_streamingDisabled;
// Loaded vehicle models by id, with -1 for an empty slot. Vehicles are limited by count through
// this ring as well as by memory.
int32_t CStreaming::ms_vehicleRing[kVehicleRingSize];
int32_t CStreaming::ms_vehicleCursor;
int32_t CStreaming::ms_vehicleModelCount;
int32_t CStreaming::ms_vehicleModelLimit = kVehicleRingSize;
int32_t CStreaming::ms_islandLodMainland = -1;
int32_t CStreaming::ms_islandLodBeach = -1;
NameTable CStreaming::ms_directory;
bool CStreaming::ms_initialised;
bool CStreaming::ms_flushing;

namespace {

// Archive entries above this are refused: the channel buffers are sized by the
// largest entry, and the archive is outside input.
constexpr uint32_t kStreamingMaxEntrySize = 64u << 20;
constexpr float kStreamingRequestHeight = 55.0f;
constexpr int32_t kStreamingSectors = 160;

uint32_t gStreamingHalfBuffer;  // bytes of one channel buffer

// Guards the casts to CSimpleModelInfo: the callers write m_alpha only after this has accepted the
// type. A null pointer gives false.
bool StreamingIsAtomicKind(const CBaseModelInfo* mi)
{
    return mi && (mi->m_type == MITYPE_SIMPLE || mi->m_type == MITYPE_TIME || mi->m_type == MITYPE_WEAPON);
}

// Maps a world coordinate to a sector 50 units wide, with sector 0 starting at -4000. For example
// 0 gives 80 and -4000 gives 0, while 4000 gives 160, which the clamp brings back to 159, so the
// result can be used as an index even outside the map.
int32_t StreamingSectorOf(float coordinate)
{
    const int32_t sector = static_cast<int32_t>(std::floor((coordinate + 4000.0f) / 50.0f));
    return std::clamp(sector, 0, kStreamingSectors - 1);
}

}  // namespace

// ---- 2. Records and lists ----

CStreamRecord* CStreaming::GetRecord(int32_t id)
{
    return id >= 0 && id < NUM_STREAMING_IDS ? &ms_records[id] : nullptr;
}

bool CStreaming::IsLoaded(int32_t id)
{
    const CStreamRecord* record = GetRecord(id);
    return record && record->loadState == STREAMSTATE_LOADED;
}

// Valid only for a pointer into ms_records, since the id is simply the index within that array.
int32_t CStreaming::IdOf(const CStreamRecord* record) { return static_cast<int32_t>(record - ms_records); }

// A size of 0 means that no archive supplied data for the id. PickNextRequest relies on the same
// convention when it marks such records loaded without a read.
bool CStreaming::HasFileData(int32_t id)
{
    const CStreamRecord* record = GetRecord(id);
    return record && record->size != 0;
}

// Puts the record right behind the start sentinel. The old first record has to be patched through
// start->next before start->next is overwritten. On the loaded list this end holds the most
// recently used records and eviction works from the other end.
void CStreaming::LinkFirst(CStreamRecord* start, CStreamRecord* record)
{
    record->next = start->next;
    record->prev = start;
    start->next->prev = record;
    start->next = record;
}

// The record must be on a list, because both neighbours are written to without a check. Clearing
// its links leaves no stale pointers in a record that has been taken off, so a loop that removes
// records has to save the neighbour it needs next.
void CStreaming::Unlink(CStreamRecord* record)
{
    record->next->prev = record->prev;
    record->prev->next = record->next;
    record->next = nullptr;
    record->prev = nullptr;
}

// Off the requested list, uncounted.
void CStreaming::TakeOffRequested(CStreamRecord* record)
{
    Unlink(record);
    --ms_queuedCount;
    // The flag itself stays set on the record and only the count drops. That does no harm to a
    // later request, since RequestModel overwrites the flags when it queues a record that is not
    // loaded.
    if (record->flags & STREAMFLAGS_URGENT)
        --ms_urgentCount;
}

namespace {
std::vector<bool> gLoadFailureLogged;  // by stream id
}  // namespace

bool CStreaming::LoadFailedBefore(int32_t id)
{
    return id >= 0 && size_t(id) < gLoadFailureLogged.size() && gLoadFailureLogged[size_t(id)];
}

void CStreaming::NoteLoadFailure(int32_t id)
{
    // The vector is sized at the first failure, so until then LoadFailedBefore sees size 0 and
    // answers false for every id.
    if (gLoadFailureLogged.empty())
        gLoadFailureLogged.assign(NUM_STREAMING_IDS, false);
    if (id >= 0 && id < NUM_STREAMING_IDS)
        gLoadFailureLogged[size_t(id)] = true;
}

// Forgets the records without releasing what they had loaded, and leaves the counters alone.
// Initialise and Shutdown reset the queue counts and the memory total themselves, which must go
// together with emptying the lists.
void CStreaming::ClearRecords()
{
    gLoadFailureLogged.clear();
    for (CStreamRecord& record : ms_records)
        record = CStreamRecord{};
    ms_requestedStart = CStreamRecord{};
    ms_requestedEnd = CStreamRecord{};
    ms_loadedStart = CStreamRecord{};
    ms_loadedEnd = CStreamRecord{};
    ms_requestedStart.next = &ms_requestedEnd;
    ms_requestedEnd.prev = &ms_requestedStart;
    ms_loadedStart.next = &ms_loadedEnd;
    ms_loadedEnd.prev = &ms_loadedStart;
}

const char* CStreaming::GetFileName(int32_t id)
{
    // One shared buffer: the returned text holds until the next call, so two names cannot be used
    // in the same log statement without copying the first.
    static char name[64];
    if (StreamId_IsModel(id)) {
        const CBaseModelInfo* mi = CModelInfo::GetModelInfo(id);
        snprintf(name, sizeof name, "%s.dff", mi ? mi->GetModelName() : "?");
    } else if (StreamId_IsTxd(id)) {
        const char* slot = CTxdStore::GetSlotName(id - STREAM_TXD_BASE);
        snprintf(name, sizeof name, "%s.txd", slot ? slot : "?");
    } else if (StreamId_IsCol(id)) {
        const char* slot = CCollisionStore::GetSlotName(id - STREAM_COL_BASE);
        snprintf(name, sizeof name, "%s.col", slot ? slot : "?");
    } else if (StreamId_IsAnim(id)) {
        // Block names fill all 20 bytes without a terminator when that long.
        const CAnimBlock* block = CAnimManager::GetAnimBlock(id - STREAM_ANIM_BASE);
        snprintf(name, sizeof name, "%.*s.ifp", static_cast<int>(sizeof block->name), block ? block->name : "?");
    } else {
        snprintf(name, sizeof name, "(id %d)", id);
    }
    return name;
}

// ---- 3. Initialisation and the archive directory ----

void CStreaming::Initialise()
{
    ClearRecords();
    // Models that already have their object are marked loaded and kept. They are not linked into
    // the loaded list, so eviction, which walks that list, passes them by until MarkModelRemovable
    // links them.
    for (int32_t id = 0; id < STREAM_TXD_BASE; ++id) {
        CBaseModelInfo* mi = CModelInfo::GetModelInfo(id);
        if (!mi || !mi->GetRwObject())
            continue;
        ms_records[id].loadState = STREAMSTATE_LOADED;
        ms_records[id].flags = STREAMFLAGS_KEEP_LOADED;
        if (StreamingIsAtomicKind(mi))
            static_cast<CSimpleModelInfo*>(mi)->m_alpha = 255;
    }
    if (!CTxdStore::ms_pTxdPool) {
        AssertFailed("ms_pTxdPool", "src/rw/TxdStore", 37, "GetSlot");
    } else {
        const int32_t slots = std::min<int32_t>(CTxdStore::ms_pTxdPool->GetSize(), CTxdStore::kSlots);
        for (int32_t slot = 0; slot < slots; ++slot) {
            const TxdDef* def = CTxdStore::ms_pTxdPool->GetSlot(slot);
            if (def && def->texDict)
                ms_records[STREAM_TXD_BASE + slot].loadState = STREAMSTATE_LOADED;
        }
    }

    ms_queuedCount = 0;
    ms_urgentCount = 0;
    ms_loadedPedModels = 0;
    ms_memoryInUse = 0;
    ms_bigReadInProgress = false;
    ms_streamingDisabled = false;
    // An id of -1 marks an unused slot in a channel. ProcessLoadedChannel takes it to mean that
    // there is nothing to convert.
    for (CStreamChannel& channel : ms_channels) {
        std::fill(std::begin(channel.streamIds), std::end(channel.streamIds), -1);
        std::fill(std::begin(channel.offsets), std::end(channel.offsets), -1);
        channel.state = CHANNELSTATE_IDLE;
        channel.position = 0;
        channel.size = 0;
        channel.numTries = 0;
        channel.status = 0;
    }
    ms_failedChannel = -1;
    ms_nextChannel = 0;
    std::fill(std::begin(ms_vehicleRing), std::end(ms_vehicleRing), -1);
    ms_vehicleCursor = 0;
    ms_vehicleModelCount = 0;
    // The name table has to exist before LoadCdDirectory runs, because that adds every model entry
    // it accepts to it.
    NameTable_Init(&ms_directory, kStreamDirectoryCapacity);

    // Starts from 0 because LoadCdDirectory only ever raises it, across all the images in turn.
    ms_bufferSize = 0;
    for (int32_t i = 0; i < CdStreamImageCount(); ++i)
        LoadCdDirectory(CdStreamImageName(i), i);
    ms_imageSize = CdStreamImageSize();

    if (ms_buffers[0])
        RwFreeAlign(ms_buffers[0]);
    // With a largest entry of 100001 bytes the total is 100016 and each channel gets 50008.
    // Rounding to 16 makes each half a multiple of 8, so a read rounded up to 8 bytes in
    // RequestNextRead still fits its half, and the largest entry still fits the whole buffer.
    uint32_t total = (ms_bufferSize + 15u) & ~15u;
    // With no entries at all a small buffer is still allocated, so that a null ms_buffers[0] keeps
    // its meaning of a failed allocation.
    if (total == 0)
        total = 16;
    ms_buffers[0] = static_cast<uint8_t*>(RwMallocAlign(total, 16));
    gStreamingHalfBuffer = ms_buffers[0] ? total / 2 : 0;
    ms_buffers[1] = ms_buffers[0] ? ms_buffers[0] + gStreamingHalfBuffer : nullptr;
    DebugLog("[Debug]: Streaming buffer size is %d sectors", static_cast<int32_t>(gStreamingHalfBuffer));

    ms_memoryBudget = kStreamMemoryBudget;
    ms_vehicleModelLimit = kVehicleRingSize;
    ms_islandLodMainland = ms_islandLodBeach = -1;
    ms_dropSectorX = ms_dropSectorY = 0;
    CModelInfo::FindByName("IslandLODmainland", &ms_islandLodMainland);
    CModelInfo::FindByName("IslandLODbeach", &ms_islandLodBeach);
    DebugMenu_AddVar(&gDebugMenu, "Streaming Debug", &ms_debug, true);
    DebugMenu_AddVar(&gDebugMenu, "Streaming Vehicle Debug", &ms_vehicleDebug, true);
    DebugMenu_AddVar(&gDebugMenu, "Printf Streaming Buffer contents", &ms_printBufferContents, true);
    ms_initialised = true;
}

void CStreaming::Shutdown()
{
    // ms_buffers[1] points into the same allocation, so only the first pointer is freed and both
    // are then cleared.
    if (ms_buffers[0])
        RwFreeAlign(ms_buffers[0]);
    ms_buffers[0] = ms_buffers[1] = nullptr;
    gStreamingHalfBuffer = 0;
    NameTable_Shutdown(&ms_directory);
    ClearRecords();
    ms_queuedCount = ms_urgentCount = 0;
    ms_memoryInUse = 0;
    ms_failedChannel = -1;
    ms_bigReadInProgress = false;
    // From here on Update, RequestNextRead, FlushChannels and FlushRequests return at once, so
    // none of them touches the freed buffers.
    ms_initialised = false;
}

void CStreaming::LoadCdDirectory(const char* archivePath, int32_t archiveIndex)
{
    // The index has to fit the top 8 bits of a record's position, hence the limit of 255.
    if (!archivePath || archiveIndex < 0 || archiveIndex > 255)
        return;
    char* resolved = CasePath_Resolve(archivePath, false);
    std::unique_ptr<CZipArchive> archive = resolved ? CZipArchive::Open(resolved) : nullptr;
    free(resolved);
    // An archive that cannot be resolved or opened counts as having no entries, so the loop is
    // skipped and the other images still load.
    const int32_t count = archive ? archive->GetEntryCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const char* name = archive->GetEntryName(i);
        const int64_t size = archive->GetEntrySize(i);
        // Refused entries are skipped before they can raise ms_bufferSize. The limit on i keeps
        // the entry number within the 24 bits it has in a record's position.
        if (size < 0 || size > kStreamingMaxEntrySize || i > 0xFFFFFF) {
            DebugLog("[Error]: streaming: entry %d (%s) of %s refused: %lld bytes\n", i, name, archivePath,
                     static_cast<long long>(size));
            continue;
        }
        // Done before the name is looked at, so an entry that is skipped further down for its name
        // or extension still counts towards the buffer size.
        ms_bufferSize = std::max(ms_bufferSize, static_cast<uint32_t>(size));
        // The name is cut at its first dot. At most 20 characters may come before it, which with
        // the terminator fits the 24 bytes of base. A name without a dot is skipped here as well.
        const char* dot = strchr(name, '.');
        if (!dot || dot - name > 20) {
            DebugLog("[Debug]: %s is too long\n", name);
            continue;
        }
        char base[24];
        memcpy(base, name, static_cast<size_t>(dot - name));
        base[dot - name] = '\0';
        const char* extension = dot + 1;

        int32_t id = -1;
        // Only the first three characters of the extension are compared, ignoring case. A model
        // file is taken only when its name belongs to a known model, whereas collision and
        // animation files below can create their own slots.
        if (strncasecmp(extension, "DFF", 3) == 0) {
            int32_t model = -1;
            if (!CModelInfo::FindByName(base, &model) || model < 0 || model >= STREAM_TXD_BASE)
                continue;
            id = model;
        } else if (strncasecmp(extension, "COL", 3) == 0) {
            if (strstr(base, "levelxre") || strstr(base, "procobj"))
                continue;
            // A cut slot name would never be found again by its file's name.
            if (strlen(base) >= kColSlotNameSize) {
                DebugLog("[Error]: streaming: collision file %s of %s has too long a name, skipped\n", name,
                         archivePath);
                continue;
            }
            int32_t slot = CCollisionStore::FindSlot(base);
            if (slot < 0)
                slot = CCollisionStore::AddSlot(base);
            if (slot < 0 || slot >= kColSlots)
                continue;
            id = STREAM_COL_BASE + slot;
        } else if (strncasecmp(extension, "IFP", 3) == 0) {
            const int32_t block = CAnimManager::RegisterAnimBlock(base);
            if (block < 0 || block >= NUM_STREAMING_IDS - STREAM_ANIM_BASE)
                continue;
            id = STREAM_ANIM_BASE + block;
        } else {
            continue;
        }
        CStreamRecord& record = ms_records[id];
        // The first entry with data wins, also across archives, since the records are not cleared
        // between images. An image listed earlier therefore takes precedence over a later one.
        if (record.size != 0) {
            DebugLog("[Debug]: %s.%s appears more than once in %s\n", base, extension, archivePath);
            continue;
        }
        // The archive index goes into the top 8 bits and the entry number into the low 24: entry 5
        // of archive 2 becomes 0x02000005. Sorting by position thus orders requests by archive
        // first and then by entry, which is what PickNextRequest depends on.
        record.position = static_cast<uint32_t>(archiveIndex) << 24 | static_cast<uint32_t>(i);
        record.size = static_cast<uint32_t>(size);
        // Models are also found by name, for the special characters.
        if (StreamId_IsModel(id))
            NameTable_Add(&ms_directory, base, static_cast<int32_t>(record.position), static_cast<int32_t>(size));
    }
}

// ---- 4. Requests and removal ----

void CStreaming::RequestModel(int32_t id, int32_t flags)
{
    CStreamRecord* record = GetRecord(id);
    if (!record) {
        DebugLog("[Error]: streaming: request for id %d outside the id space\n", id);
        return;
    }
    switch (record->loadState) {
    case STREAMSTATE_QUEUED:
        // Counted only when the record turns urgent for the first time, so repeated urgent
        // requests leave ms_urgentCount equal to one per record.
        if ((flags & STREAMFLAGS_URGENT) && !(record->flags & STREAMFLAGS_URGENT))
            ++ms_urgentCount;
        record->flags |= static_cast<uint8_t>(flags);
        break;
    case STREAMSTATE_NOT_LOADED:
        if (StreamId_IsModel(id)) {
            CBaseModelInfo* mi = CModelInfo::GetModelInfo(id);
            if (!mi) {
                DebugLog("[Debug]: Modelinfo not found for %d\n", id);
                return;
            }
            // The animation block is requested along with the model, because PickNextRequest will
            // not choose the model until the block is loaded or being read. The recursion goes one
            // level deep, as a block's id is not a model id.
            const int32_t block = mi->GetAnimBlockIndex();
            if (block >= 0 && block < NUM_STREAMING_IDS - STREAM_ANIM_BASE)
                RequestModel(STREAM_ANIM_BASE + block, flags | STREAMFLAGS_DEPENDENT);
        }
        LinkFirst(&ms_requestedStart, record);
        ++ms_queuedCount;
        if (flags & STREAMFLAGS_URGENT)
            ++ms_urgentCount;
        record->loadState = STREAMSTATE_QUEUED;
        // Assigned rather than merged, so flags left from an earlier time in memory do not carry
        // over into this request.
        record->flags = static_cast<uint8_t>(flags);
        break;
    case STREAMSTATE_LOADED:
    case STREAMSTATE_READING:
        // The record is no longer in the queue, so urgency has no meaning for it and is masked
        // out. ms_urgentCount covers queued records only.
        record->flags |= static_cast<uint8_t>(flags & ~STREAMFLAGS_URGENT);
        if (record->loadState != STREAMSTATE_LOADED)
            break;
        if (StreamId_IsModel(id) && (record->flags & STREAMFLAGS_NO_FADE_IN)) {
            CBaseModelInfo* mi = CModelInfo::GetModelInfo(id);
            if (StreamingIsAtomicKind(mi))
                static_cast<CSimpleModelInfo*>(mi)->m_alpha = 255;
        }
        // Re-requested: most recently used.
        if (record->InList()) {
            // A loaded record moves to the front of the list, where eviction reaches it last. If
            // its flags now include a keep flag it stays off the list altogether, and eviction no
            // longer finds it.
            Unlink(record);
            if (!(record->flags & STREAMFLAGS_KEPT))
                LinkFirst(&ms_loadedStart, record);
        }
        break;
    default:
        break;
    }
}

void CStreaming::RemoveModel(int32_t id)
{
    CStreamRecord* record = GetRecord(id);
    if (!record)
        return;
    if (record->loadState == STREAMSTATE_NOT_LOADED) {
        // A dictionary made outside streaming (after its records were set up) is still
        // released when its last reference goes.
        if (StreamId_IsTxd(id)) {
            const TxdDef* def = CTxdStore::ms_pTxdPool ? CTxdStore::ms_pTxdPool->GetSlot(id - STREAM_TXD_BASE)
                                                       : nullptr;
            if (def && def->texDict)
                CTxdStore::DestroyDictionary(id - STREAM_TXD_BASE);
        }
        return;
    }
    // Only a loaded record has an object to release and a share in ms_memoryInUse. Queued and
    // reading records skip this and are just withdrawn below.
    if (record->loadState == STREAMSTATE_LOADED) {
        if (StreamId_IsModel(id)) {
            if (CBaseModelInfo* mi = CModelInfo::GetModelInfo(id))
                mi->DeleteRwObject();
        } else if (StreamId_IsTxd(id)) {
            CTxdStore::DestroyDictionary(id - STREAM_TXD_BASE);
        } else if (StreamId_IsCol(id)) {
            CCollisionStore::RemoveCol(id - STREAM_COL_BASE);
        } else {
            CAnimManager::RemoveAnimBlock(id - STREAM_ANIM_BASE);
        }
        ms_memoryInUse -= record->size;
    }
    if (record->InList()) {
        if (record->loadState == STREAMSTATE_QUEUED) {
            // The counts are adjusted here instead of through TakeOffRequested, and the urgent
            // flag is cleared with its count so the record cannot be counted off twice.
            --ms_queuedCount;
            if (record->flags & STREAMFLAGS_URGENT) {
                record->flags &= static_cast<uint8_t>(~STREAMFLAGS_URGENT);
                --ms_urgentCount;
            }
        }
        Unlink(record);
    }
    // A read under way is not stopped. Its slot is set to -1 instead, so ProcessLoadedChannel
    // drops the data when it arrives, and the channel stays busy until then.
    if (record->loadState == STREAMSTATE_READING) {
        for (CStreamChannel& channel : ms_channels)
            for (int32_t& slotId : channel.streamIds)
                if (slotId == id)
                    slotId = -1;
    }
    record->loadState = STREAMSTATE_NOT_LOADED;
}

void CStreaming::MarkModelRemovable(int32_t id)
{
    CStreamRecord* record = GetRecord(id);
    if (!record)
        return;
    record->flags &= static_cast<uint8_t>(~STREAMFLAGS_KEEP_LOADED);
    // Another reason to keep the record remains, so it must not enter the loaded list, where it
    // could be evicted.
    if (record->flags & STREAMFLAGS_KEEP_OWNED)
        return;
    if (StreamId_IsModel(id)) {
        const CBaseModelInfo* mi = CModelInfo::GetModelInfo(id);
        // Vehicles are not linked here. They leave through the vehicle ring, which checks the keep
        // flags itself.
        if (mi && mi->m_type == MITYPE_VEHICLE)
            return;
    }
    if (record->loadState != STREAMSTATE_LOADED) {
        // A request that is still queued or being read is withdrawn outright, while a loaded
        // record merely becomes a candidate for eviction. It is linked at the front, so older
        // records go before it.
        if (record->loadState != STREAMSTATE_NOT_LOADED)
            RemoveModel(id);
    } else if (!record->InList()) {
        LinkFirst(&ms_loadedStart, record);
    }
}

void CStreaming::CancelAllRequests()
{
    // Ends because RemoveModel unlinks each queued record. Reads already started are not on this
    // list: FlushChannels waits for them and converts them as usual.
    while (ms_requestedStart.next != &ms_requestedEnd)
        RemoveModel(IdOf(ms_requestedStart.next));
    FlushChannels();
}

void CStreaming::RequestStartupModels()
{
    RequestModel(7, STREAMFLAGS_KEEP_LOADED);
    RequestModel(25, STREAMFLAGS_KEEP_LOADED);
}

void CStreaming::RequestStartupModels2()
{
    RequestModel(334, STREAMFLAGS_KEEP_LOADED);
    RequestModel(345, STREAMFLAGS_KEEP_LOADED);
}

void CStreaming::ResetVehicleRing()
{
    ms_vehicleModelCount = 0;
    ms_vehicleCursor = 0;
}

bool CStreaming::IsTxdNeededByRequests(int32_t slot)
{
    // Both places have to be searched, since a model leaves the requested list as soon as its read
    // starts. Looking only at the list would let a dictionary go while the model that uses it is
    // still arriving.
    for (CStreamRecord* r = ms_requestedStart.next; r != &ms_requestedEnd; r = r->next) {
        const int32_t id = IdOf(r);
        const CBaseModelInfo* mi = StreamId_IsModel(id) ? CModelInfo::GetModelInfo(id) : nullptr;
        if (mi && mi->m_txdSlot == slot)
            return true;
    }
    for (const CStreamChannel& channel : ms_channels)
        for (int32_t id : channel.streamIds) {
            const CBaseModelInfo* mi = StreamId_IsModel(id) ? CModelInfo::GetModelInfo(id) : nullptr;
            if (mi && mi->m_txdSlot == slot)
                return true;
        }
    return false;
}

bool CStreaming::IsAnimBlockNeededByRequests(int32_t block)
{
    for (CStreamRecord* r = ms_requestedStart.next; r != &ms_requestedEnd; r = r->next) {
        const int32_t id = IdOf(r);
        CBaseModelInfo* mi = StreamId_IsModel(id) ? CModelInfo::GetModelInfo(id) : nullptr;
        if (mi && mi->GetAnimBlockIndex() == block)
            return true;
    }
    for (const CStreamChannel& channel : ms_channels)
        for (int32_t id : channel.streamIds) {
            CBaseModelInfo* mi = StreamId_IsModel(id) ? CModelInfo::GetModelInfo(id) : nullptr;
            if (mi && mi->GetAnimBlockIndex() == block)
                return true;
        }
    return false;
}

// ---- 5. Choosing and starting reads ----

int32_t CStreaming::PickNextRequest(uint32_t lastPosition, bool urgentFirst)
{
    // Serves requests in one direction through the archives: the nearest position at or after
    // lastPosition, or else the lowest one. With requests at 10, 40 and 70, a last position of 50
    // picks 70, and a last position of 80 wraps round to 10.
    for (;;) {
        if (ms_requestedStart.next == &ms_requestedEnd) {
            ms_urgentCount = 0;
            return -1;
        }
        int32_t lowest = -1;
        int32_t after = -1;
        CStreamRecord* next = nullptr;
        for (CStreamRecord* r = ms_requestedStart.next; r != &ms_requestedEnd; r = next) {
            // Saved first, because a record without data is unlinked during the walk and its own
            // next pointer is then null.
            next = r->next;
            const int32_t id = IdOf(r);
            if (urgentFirst && ms_urgentCount > 0 && !(r->flags & STREAMFLAGS_URGENT))
                continue;
            if (StreamId_IsModel(id)) {
                CBaseModelInfo* mi = CModelInfo::GetModelInfo(id);
                const int32_t block = mi ? mi->GetAnimBlockIndex() : -1;
                if (block >= 0 && block < NUM_STREAMING_IDS - STREAM_ANIM_BASE) {
                    const CStreamRecord& anim = ms_records[STREAM_ANIM_BASE + block];
                    // The model waits until its animation block is at least being read. The block
                    // is asked for again in case it was dropped meanwhile. A newly queued block
                    // goes to the front of the list, behind this walk, so a later pass picks it
                    // up.
                    if (anim.loadState != STREAMSTATE_LOADED && anim.loadState != STREAMSTATE_READING) {
                        RequestModel(STREAM_ANIM_BASE + block, anim.flags);
                        continue;
                    }
                }
            }
            if (r->size == 0) {
                // Nothing in the archive: counts as loaded, so nobody waits for it.
                TakeOffRequested(r);
                r->loadState = STREAMSTATE_LOADED;
                continue;
            }
            if (lowest < 0 || r->position < ms_records[lowest].position)
                lowest = id;
            if (r->position >= lastPosition && (after < 0 || r->position < ms_records[after].position))
                after = id;
        }
        if (after >= 0)
            return after;
        if (lowest >= 0)
            return lowest;
        // Reached when no request qualified. If the pass was limited to urgent requests, the
        // urgent count is given up and one more pass looks at all of them. That pass runs with
        // urgentFirst off, so the loop cannot go round forever.
        if (!urgentFirst || ms_urgentCount == 0)
            return -1;
        ms_urgentCount = 0;
        urgentFirst = false;
    }
}

void CStreaming::RequestNextRead(int32_t channelIndex)
{
    if (!ms_initialised || channelIndex < 0 || channelIndex >= kStreamChannels || !ms_buffers[0])
        return;
    // A big read fills both channels' buffers: nothing else is read until it is done.
    if (ms_bigReadInProgress)
        return;
    int32_t id = PickNextRequest(CdStreamLastPosition(), true);
    if (id < 0)
        return;
    // Dictionaries and animation blocks are often queued for a model's sake. If no queued or
    // arriving model uses them any more, they are dropped here and the next candidate is tried,
    // unless STREAMFLAGS_NEEDED says they are wanted for themselves.
    for (;;) {
        CStreamRecord& record = ms_records[id];
        if (record.flags & STREAMFLAGS_NEEDED)
            break;
        const bool unneeded = (StreamId_IsTxd(id) && !IsTxdNeededByRequests(id - STREAM_TXD_BASE)) ||
                              (StreamId_IsAnim(id) && !IsAnimBlockNeededByRequests(id - STREAM_ANIM_BASE));
        if (!unneeded)
            break;
        const uint32_t after = record.position + record.size;
        RemoveModel(id);
        id = PickNextRequest(after, true);
        if (id < 0)
            return;
    }
    CStreamRecord& record = ms_records[id];
    // With halves of 50008 bytes, an entry of 60000 needs both. It can then start only on channel
    // 0, whose half comes first, and only while channel 1 is idle. Otherwise the request stays
    // queued for a later call.
    if (record.size > gStreamingHalfBuffer) {
        if (channelIndex == 1 || ms_channels[1].state != CHANNELSTATE_IDLE)
            return;
        ms_bigReadInProgress = true;
    }
    CStreamChannel& channel = ms_channels[channelIndex];
    // While urgent requests wait, a request that is not urgent is left in the queue. A model is
    // likewise left there if its animation block is neither loaded nor being read.
    bool take = record.loadState == STREAMSTATE_QUEUED &&
                (ms_urgentCount == 0 || (record.flags & STREAMFLAGS_URGENT));
    if (take && StreamId_IsModel(id)) {
        CBaseModelInfo* mi = CModelInfo::GetModelInfo(id);
        const int32_t block = mi ? mi->GetAnimBlockIndex() : -1;
        if (block >= 0 && block < NUM_STREAMING_IDS - STREAM_ANIM_BASE) {
            const uint8_t state = ms_records[STREAM_ANIM_BASE + block].loadState;
            take = state == STREAMSTATE_LOADED || state == STREAMSTATE_READING;
        }
    }
    uint32_t readSize = 0;
    std::fill(std::begin(channel.streamIds), std::end(channel.streamIds), -1);
    if (take) {
        channel.streamIds[0] = id;
        channel.offsets[0] = 0;
        // Rounded up to a multiple of 8: a record of 13 bytes is read as 16.
        readSize = (record.size + 7u) & ~7u;
        // Must come before the state changes hands: the record leaves the queue and its counts
        // here, and from now on the channel's slot is what refers to it.
        TakeOffRequested(&record);
        record.loadState = STREAMSTATE_READING;
    }
    if (!CdStreamRead(channelIndex, ms_buffers[channelIndex], record.position, readSize))
        DebugLog("[Debug]: streaming: the read of %s was not queued\n", GetFileName(id));
    channel.state = CHANNELSTATE_READING;
    // Position and size are kept so that QueueRead can repeat exactly this read after a failure.
    channel.position = record.position;
    channel.size = readSize;
    channel.numTries = 0;
}

// ---- 6. Finishing reads, retries and the per-frame update ----

bool CStreaming::ProcessLoadedChannel(int32_t channelIndex)
{
    CStreamChannel& channel = ms_channels[channelIndex];
    // Returns true only when a finished read has been dealt with. False means either that it is
    // still pending or that it failed. A failure is recorded in ms_failedChannel, which hands the
    // channel over to RetryChannelRead.
    const int32_t status = CdStreamQueryStatus(channelIndex);
    if (status == kCdStreamStatusQueued || status == kCdStreamStatusReading)
        return false;
    if (status != 0) {
        ms_failedChannel = channelIndex;
        channel.state = CHANNELSTATE_FAILED;
        channel.status = status;
        return false;
    }
    channel.state = CHANNELSTATE_IDLE;
    const int32_t id = channel.streamIds[0];
    // The id is -1 when RemoveModel withdrew the request during the read. The channel is then
    // simply free again.
    if (id != -1) {
        CStreamRecord& record = ms_records[id];
        bool convert = true;
        CBaseModelInfo* mi = StreamId_IsModel(id) ? CModelInfo::GetModelInfo(id) : nullptr;
        // At the vehicle limit an unused vehicle has to make room first. If none can go, a model
        // with a keep flag may still take an empty ring slot beyond the limit. Failing that, the
        // data is thrown away, and a kept model is queued again with its old flags.
        if (mi && mi->m_type == MITYPE_VEHICLE && ms_vehicleModelCount >= ms_vehicleModelLimit &&
            !EvictLoadedVehicle()) {
            const bool kept = (record.flags & STREAMFLAGS_KEPT) != 0;
            const bool freeSlot = kept && std::find(std::begin(ms_vehicleRing), std::end(ms_vehicleRing), -1) !=
                                              std::end(ms_vehicleRing);
            if (!freeSlot) {
                DebugLog("[Debug]: cant load veh, maybe limit\n");
                const uint8_t flags = record.flags;
                RemoveModel(id);
                if (kept)
                    RequestModel(id, flags);
                else if (CTxdStore::GetRefCount(mi->m_txdSlot) == 0)
                    RemoveModel(STREAM_TXD_BASE + mi->m_txdSlot);
                convert = false;
            }
        }
        if (convert) {
            if (ms_memoryBudget == 0)
                ms_memoryBudget = kStreamMemoryBudget;
            // Room is made before conversion. With a budget of 100 and a record of 30, eviction
            // goes on until less than 70 is in use. Records of the current scene request are
            // spared; if that leaves nothing to evict, objects in the world are deleted instead.
            while (ms_memoryInUse >= ms_memoryBudget - static_cast<int64_t>(record.size)) {
                if (!EvictLeastRecentlyUsed(STREAMFLAGS_SCENE_REQUEST)) {
                    FreeMemoryByDeletingObjects(ms_memoryBudget - static_cast<int64_t>(record.size));
                    break;
                }
            }
            const uint8_t* base = ms_buffers[channelIndex];
            ConvertBufferToObject(const_cast<uint8_t*>(base) + channel.offsets[0], id);
        }
        channel.streamIds[0] = -1;
    }
    // The large read is done, so channel 1 gets its half of the buffer back. This has to follow
    // the conversion above, which still reads from that half.
    if (ms_bigReadInProgress) {
        ms_bigReadInProgress = false;
        std::fill(std::begin(ms_channels[1].streamIds), std::end(ms_channels[1].streamIds), -1);
        ms_channels[1].state = CHANNELSTATE_IDLE;
    }
    return true;
}

// Queues the channel's last read again.
bool CStreaming::QueueRead(int32_t channelIndex)
{
    CStreamChannel& channel = ms_channels[channelIndex];
    // numTries is left alone, so RetryChannelRead goes on counting across repeated reads.
    // RequestNextRead sets it to 0 for a new one.
    const bool queued = CdStreamRead(channelIndex, ms_buffers[channelIndex], channel.position, channel.size);
    channel.state = CHANNELSTATE_READING;
    return queued;
}

void CStreaming::RetryChannelRead(int32_t channelIndex)
{
    Streaming_GetLinks().stopPadVibration();
    CStreamChannel& channel = ms_channels[channelIndex];
    // After three failed attempts the game is paused. The retries continue during the pause, and
    // the first read that succeeds lifts it again.
    if (channel.numTries >= 3)
        CTimer::SetCodePause(true);
    switch (channel.state) {
    case CHANNELSTATE_IDLE:
        QueueRead(channelIndex);
        break;
    case CHANNELSTATE_READING:
        if (ProcessLoadedChannel(channelIndex)) {
            ms_failedChannel = -1;
            CTimer::SetCodePause(false);
        }
        break;
    case CHANNELSTATE_FAILED: {
        ++channel.numTries;
        const int32_t status = CdStreamQueryStatus(channelIndex);
        // A read that is still pending is not queued a second time.
        if (status != kCdStreamStatusReading && status != kCdStreamStatusQueued)
            QueueRead(channelIndex);
        break;
    }
    default:
        break;
    }
}

void CStreaming::Update()
{
    if (!ms_initialised)
        return;
    // Has to come before the pause check below: RetryChannelRead itself sets the code pause, and
    // if that stopped Update here, the retry that ends the pause would not run.
    if (ms_failedChannel != -1) {
        RetryChannelRead(ms_failedChannel);
        return;
    }
    if (CTimer::GetIsUserPaused() || CTimer::GetIsCodePaused())
        return;
    const StreamingLinks& links = Streaming_GetLinks();
    links.handleLevelChange();
    CVector camera, forward;
    if (links.getCamera(&camera, &forward)) {
        // Above this camera height no surrounding models are requested, but distant objects are
        // still deleted.
        if (!ms_streamingDisabled && camera.z < kStreamingRequestHeight)
            links.requestModelsAround(camera, 0);
        links.deleteFarAwayObjects(camera);
    }

    // The channels take turns from frame to frame. During a large read only channel 0 carries
    // data, so it is looked at every time.
    const int32_t channel = ms_bigReadInProgress ? 0 : ms_nextChannel;
    if (ms_channels[channel].state == CHANNELSTATE_READING)
        ProcessLoadedChannel(channel);
    // Checked again because ProcessLoadedChannel may just have recorded a failure, in which case
    // no further read should start.
    if (ms_failedChannel == -1) {
        if (ms_channels[channel].state == CHANNELSTATE_IDLE)
            RequestNextRead(channel);
        ms_nextChannel = 1 - channel;
    }

    CCollisionStore::RequestAllCollision();
    CVector player;
    if (links.getPlayerPosition(&player))
        CCollisionStore::LoadCollisionAround(player.x, player.y);

    // Requests without a reason to wait are dropped when not served this frame.
    CStreamRecord* prev = nullptr;
    for (CStreamRecord* r = ms_requestedEnd.prev; r != &ms_requestedStart; r = prev) {
        // Saved before the removal, since Unlink clears the record's links.
        prev = r->prev;
        if ((r->flags & STREAMFLAGS_WANTED) == 0)
            RemoveModel(IdOf(r));
    }
}

// ---- 7. Flushing ----

void CStreaming::FlushChannels()
{
    if (!ms_initialised)
        return;
    for (int32_t channel = 0; channel < kStreamChannels; ++channel) {
        if (ms_channels[channel].state == CHANNELSTATE_READING) {
            // Blocks until the read has ended, so that ProcessLoadedChannel finds a final status.
            // A failed read leaves its channel in the failed state and is not repeated here.
            CdStreamWait(channel);
            ProcessLoadedChannel(channel);
        }
    }
}

void CStreaming::FlushRequests(bool urgentOnly)
{
    // A call made while a flush is already running returns at once, without having flushed
    // anything itself.
    if (ms_flushing || !ms_initialised)
        return;
    ms_flushing = true;
    FlushChannels();
    const bool empty = ms_requestedStart.next == &ms_requestedEnd;
    if (!(empty && ms_channels[0].state == CHANNELSTATE_IDLE && ms_channels[1].state == CHANNELSTATE_IDLE)) {
        // An upper bound so that reads which keep failing cannot hold the loop forever: 3 queued
        // requests give 10 rounds, 20 give 40.
        const int32_t rounds = std::max(10, 2 * ms_queuedCount);
        int32_t ch = 0;
        for (int32_t round = 0; round < rounds; ++round) {
            if (ms_bigReadInProgress)
                ch = 0;
            if (ms_channels[ch].state == CHANNELSTATE_FAILED) {
                // The read is queued again; a later round waits for it.
                RetryChannelRead(ch);
            } else if (ms_channels[ch].state != CHANNELSTATE_IDLE) {
                CdStreamWait(ch);
                ProcessLoadedChannel(ch);
            }
            // Checked after a finished read is processed and before new ones start, so no further
            // requests are begun once the urgent ones have left the queue.
            if (urgentOnly && ms_urgentCount == 0)
                break;
            if (!ms_bigReadInProgress) {
                // The other channel is filled first, so it can read while this one is waited for.
                // If that started a large read, the second call returns without doing anything.
                if (ms_channels[1 - ch].state == CHANNELSTATE_IDLE)
                    RequestNextRead(1 - ch);
                if (ms_channels[ch].state == CHANNELSTATE_IDLE)
                    RequestNextRead(ch);
            }
            if (ms_channels[0].state == CHANNELSTATE_IDLE && ms_channels[1].state == CHANNELSTATE_IDLE)
                break;
            ch = 1 - ch;
        }
        // Needed even after an early break: ms_urgentCount drops when a read starts, not when it
        // ends, so the last urgent record may still be on its way.
        FlushChannels();
    }
    ms_flushing = false;
}

void CStreaming::LoadAllCollisionNow(float, float)
{
    // Both coordinates are ignored. All collision is requested and the call blocks while the whole
    // queue is flushed, not just the collision files.
    CCollisionStore::RequestAllCollision();
    FlushRequests(false);
}

// ---- 8. The vehicle ring, eviction and memory freeing ----

namespace {

// An id without model info counts as used, so callers leave it alone.
bool StreamingModelUnused(int32_t id)
{
    const CBaseModelInfo* mi = CModelInfo::GetModelInfo(id);
    return mi && mi->m_refCount == 0;
}

}  // namespace

bool CStreaming::RegisterLoadedVehicle(int32_t id)
{
    const StreamingLinks& links = Streaming_GetLinks();
    // Below the limit the cursor moves on to the next empty slot and the count goes up by one.
    if (ms_vehicleModelCount < ms_vehicleModelLimit) {
        for (int32_t tries = 0; tries < kVehicleRingSize && ms_vehicleRing[ms_vehicleCursor] != -1; ++tries)
            ms_vehicleCursor = (ms_vehicleCursor + 1) % kVehicleRingSize;
        ++ms_vehicleModelCount;
    } else {
        // At the limit one unused vehicle without a keep flag is replaced. The count stays the
        // same, as one leaves and one enters, and the cursor is set to the freed slot for the
        // store below.
        bool freed = false;
        for (int32_t i = 0; i < kVehicleRingSize && !freed; ++i) {
            const int32_t slot = (ms_vehicleCursor + i) % kVehicleRingSize;
            const int32_t model = ms_vehicleRing[slot];
            if (model < 0 || model >= STREAM_TXD_BASE || (ms_records[model].flags & STREAMFLAGS_KEPT) ||
                !StreamingModelUnused(model))
                continue;
            RemoveModel(model);
            if (links.vehicleClassOf(model) != -1)
                links.removeModelFromLoadedGroup(model);
            ms_vehicleRing[slot] = -1;
            ms_vehicleCursor = slot;
            freed = true;
        }
        // Nothing could be replaced, so an empty slot is used and the count goes past the limit.
        // This matches the exception for kept models in ProcessLoadedChannel. With a full ring the
        // vehicle is not registered and the caller gets false.
        if (!freed) {
            const int32_t* free = std::find(std::begin(ms_vehicleRing), std::end(ms_vehicleRing), -1);
            if (free == std::end(ms_vehicleRing))
                return false;
            ms_vehicleCursor = static_cast<int32_t>(free - ms_vehicleRing);
            ++ms_vehicleModelCount;
        }
    }
    ms_vehicleRing[ms_vehicleCursor] = id;
    ms_vehicleCursor = (ms_vehicleCursor + 1) % kVehicleRingSize;
    if (links.vehicleClassOf(id) != -1)
        links.addModelToLoadedGroup(id);
    return true;
}

bool CStreaming::EvictLoadedVehicle()
{
    const StreamingLinks& links = Streaming_GetLinks();
    // Starting at 1 tries the slot after the cursor first and the cursor's own slot last, so
    // evictions move round the ring instead of hitting the same slot.
    for (int32_t i = 1; i <= kVehicleRingSize; ++i) {
        const int32_t slot = (ms_vehicleCursor + i) % kVehicleRingSize;
        const int32_t model = ms_vehicleRing[slot];
        const bool qualifies = model >= 0 && model < STREAM_TXD_BASE && !(ms_records[model].flags & STREAMFLAGS_KEPT) &&
                               StreamingModelUnused(model) && ms_records[model].loadState == STREAMSTATE_LOADED;
        if (!qualifies)
            continue;
        // Left on the slot being freed, so RegisterLoadedVehicle finds an empty place without
        // searching.
        ms_vehicleCursor = slot;
        RemoveModel(model);
        --ms_vehicleModelCount;
        ms_vehicleRing[slot] = -1;
        if (links.vehicleClassOf(model) != -1)
            links.removeModelFromLoadedGroup(model);
        return true;
    }
    return false;
}

bool CStreaming::RemoveUnusedVehicleModel() { return ms_initialised && EvictLoadedVehicle(); }

bool CStreaming::EvictLeastRecentlyUsed(int32_t excludeFlags)
{
    // With more than 7 vehicles, or at least 5 when the current area is not 0, every vehicle that
    // qualifies is evicted, not just enough to get under the threshold. The result does not report
    // these: it is true only if a record from the list was removed as well.
    if (ms_vehicleModelCount > 7 || (Streaming_GetLinks().getCurrentArea() != 0 && ms_vehicleModelCount >= 5))
        while (EvictLoadedVehicle()) {
        }
    // Starts at the end, where the least recently used record is. Collision records match none of
    // the branches and so are not evicted here. The walk may not go on after RemoveModel, which
    // clears the record's links, hence the return.
    for (CStreamRecord* r = ms_loadedEnd.prev; r != &ms_loadedStart; r = r->prev) {
        if (r->flags & excludeFlags)
            continue;
        const int32_t id = IdOf(r);
        bool removable = false;
        if (StreamId_IsModel(id)) {
            removable = StreamingModelUnused(id);
        } else if (StreamId_IsTxd(id)) {
            const int32_t slot = id - STREAM_TXD_BASE;
            removable = CTxdStore::GetRefCount(slot) == 0 && !IsTxdNeededByRequests(slot);
        } else if (StreamId_IsAnim(id)) {
            const int32_t block = id - STREAM_ANIM_BASE;
            removable = ModelInfoServices_GetAnimBlockRefCount(block) == 0 && !IsAnimBlockNeededByRequests(block);
        }
        if (removable) {
            RemoveModel(id);
            return true;
        }
    }
    return false;
}

namespace {

// Carried through the sector walk: limit is the memory use to get below, onlyUnseen restricts the
// choice of entities, and done ends the loops over sectors.
struct StreamingFreeWalk {
    int64_t limit;
    bool onlyUnseen;
    bool done;
};

bool StreamingFreeEntity(const StreamingSectorEntity& entity, void* context)
{
    StreamingFreeWalk& walk = *static_cast<StreamingFreeWalk*>(context);
    const CStreamRecord* record = CStreaming::GetRecord(entity.modelId);
    // The record must be loaded and on a list, which leaves out models that are being kept.
    if (!entity.hasRwObject || entity.skipStreamingScan || entity.isLocalPlayerVehicle || !record ||
        record->loadState != STREAMSTATE_LOADED || !record->InList())
        return true;
    // In the second step visible entities are spared, except those with flag42 set.
    if (walk.onlyUnseen && entity.isVisible && !entity.flag42)
        return true;
    // The entity's object goes first and the model only if its reference count is then zero. Other
    // entities that share the model keep it loaded.
    Streaming_GetLinks().deleteEntityRwObject(entity.entity);
    if (StreamingModelUnused(entity.modelId))
        CStreaming::RemoveModel(entity.modelId);
    walk.done = CStreaming::ms_memoryInUse < walk.limit;
    return !walk.done;
}

}  // namespace

void CStreaming::FreeMemoryByDeletingObjects(int64_t limit)
{
    if (ms_memoryInUse < limit)
        return;
    const StreamingLinks& links = Streaming_GetLinks();
    CVector camera, forward;
    if (links.getCamera(&camera, &forward)) {
        // The camera's stronger horizontal axis decides what counts as behind. A forward vector of
        // (0.8, -0.6) walks along x with ahead = 1, and the lines run across it in y.
        const bool alongX = std::fabs(forward.x) > std::fabs(forward.y);
        const float component = alongX ? forward.x : forward.y;
        const int32_t ahead = component > 0.0f ? 1 : -1;
        const int32_t cx = StreamingSectorOf(camera.x);
        const int32_t cy = StreamingSectorOf(camera.y);
        const int32_t along = alongX ? cx : cy;
        const int32_t across = alongX ? cy : cx;
        const int32_t firstLine = std::max(0, across - 10);
        const int32_t lastLine = std::min(kStreamingSectors - 1, across + 10);
        // Step 1: 10 to 3 sectors behind, farthest first; step 2: 2 behind to 9 ahead,
        // only what the camera does not see.
        for (int32_t step = 0; step < 2; ++step) {
            StreamingFreeWalk walk{limit, step == 1, false};
            for (int32_t line = firstLine; line <= lastLine && !walk.done; ++line) {
                const int32_t from = step == 0 ? -10 : -2;
                const int32_t to = step == 0 ? -3 : 9;
                for (int32_t k = from; k <= to && !walk.done; ++k) {
                    // From sector 80 with ahead = 1, the first step covers 70 to 77 and the second
                    // 78 to 89. With ahead = -1 they cover 90 down to 83 and then 82 down to 71.
                    // Sectors off the map are skipped.
                    const int32_t sector = along + ahead * k;
                    if (sector < 0 || sector >= kStreamingSectors)
                        continue;
                    links.forEachSectorEntity(alongX ? sector : line, alongX ? line : sector, StreamingFreeEntity,
                                              &walk);
                }
            }
            if (walk.done)
                return;
        }
    }
    // The last resort, also used when there is no camera: no flags are excluded now, so records of
    // the current scene request can go too. It ends when use is below the limit or nothing more
    // can be removed, so the limit is not guaranteed to be met.
    while (ms_memoryInUse >= limit && EvictLeastRecentlyUsed(0)) {
    }
}
