#pragma once
// The streaming store: one record per streaming id (models, texture dictionaries,
// collision files, animation packages), the requested and loaded lists through them,
// two read channels fed to the archive reader (CdStream.h), conversion of finished
// reads into engine objects, a memory budget kept by evicting the least recently used
// removable ids, and a ring of loaded vehicle models. mainThread only; the reader
// thread touches only the channel buffers it fills.
//
// What streaming reads of the world, the camera, the players and the animation store
// goes through StreamingServices.h.

#include <cstddef>
#include <cstdint>

enum StreamingIdBase : int32_t {
    STREAM_MODEL_BASE = 0,
    STREAM_TXD_BASE = 20000,
    STREAM_COL_BASE = 24000,
    STREAM_ANIM_BASE = 24256,
    NUM_STREAMING_IDS = 24376,
};

enum StreamLoadState : uint8_t {
    STREAMSTATE_NOT_LOADED = 0,
    STREAMSTATE_LOADED = 1,
    STREAMSTATE_QUEUED = 2,
    STREAMSTATE_READING = 3,
};

enum StreamFlags : uint8_t {
    STREAMFLAGS_KEEP_LOADED = 0x01,
    STREAMFLAGS_KEEP_OWNED = 0x02,
    STREAMFLAGS_DEPENDENT = 0x04,
    STREAMFLAGS_URGENT = 0x08,
    STREAMFLAGS_NO_FADE_IN = 0x10,
    STREAMFLAGS_SCENE_REQUEST = 0x20,  // set by the scene loader; spared by eviction during loads

    STREAMFLAGS_NEEDED = 0x07,  // read even when nothing else asks for it
    STREAMFLAGS_KEPT = 0x03,    // never linked into the loaded list
    STREAMFLAGS_WANTED = 0x0F,  // a queued record without any of these is dropped each frame
};

enum StreamChannelState : int32_t {
    CHANNELSTATE_IDLE = 0,
    CHANNELSTATE_READING = 1,
    CHANNELSTATE_FAILED = 3,
};

enum {
    kStreamChannels = 2,
    kVehicleRingSize = 100,
    kStreamDirectoryCapacity = 15000,
};

// 180 MiB; restored wherever the budget is found 0.
constexpr int64_t kStreamMemoryBudget = 188743680;

struct CStreamRecord {
    CStreamRecord* next;
    CStreamRecord* prev;
    uint8_t loadState;
    uint8_t flags;
    uint32_t position;  // archive index << 24 | entry index; 0 until the directory names the id
    uint32_t size;      // entry bytes; 0 = the archive holds nothing for the id

    bool InList() const { return next != nullptr; }
};

struct CStreamChannel {
    int32_t streamIds[4];  // only the first is ever used
    int32_t offsets[4];
    int32_t state;
    uint32_t position;
    uint32_t size;
    int32_t numTries;
    int32_t status;
};

struct NameTable;
class CPtrList;
class CVector;

class CStreaming
{
public:
    // ---- Records, lists and the archive directory ----

    // Once, while the level file is read, before its first instance file: the records,
    // the channels, the directory of every registered archive, the channel buffers.
    static void Initialise();
    // Frees the channel buffers and the directory table; records are emptied.
    static void Shutdown();
    static bool IsInitialised() { return ms_initialised; }

    static void LoadCdDirectory(const char* archivePath, int32_t archiveIndex);
    // The id's file name ("%s.dff", "%s.txd", "%s.col", "%s.ifp"), in one static buffer.
    static const char* GetFileName(int32_t id);
    static bool HasFileData(int32_t id);
    // Null outside the id space.
    static CStreamRecord* GetRecord(int32_t id);
    static bool IsLoaded(int32_t id);
    static int32_t IdOf(const CStreamRecord* record);

    // ---- Requests and removal ----

    static void RequestModel(int32_t id, int32_t flags);
    static void RemoveModel(int32_t id);
    static void MarkModelRemovable(int32_t id);
    static void CancelAllRequests();
    static void RequestStartupModels();
    static void RequestStartupModels2();
    // Zeroes the vehicle ring's count and cursor (the slots keep their ids).
    static void ResetVehicleRing();
    static void ResetCounters() { ResetVehicleRing(); }

    // ---- Reads ----

    static void Update();
    static void FlushRequests(bool urgentOnly);
    static void FlushChannels();
    static void LoadAllCollisionNow(float x, float y);
    static int32_t PickNextRequest(uint32_t lastPosition, bool urgentFirst);
    static void RequestNextRead(int32_t channel);
    static bool ProcessLoadedChannel(int32_t channel);
    static void RetryChannelRead(int32_t channel);
    static bool IsTxdNeededByRequests(int32_t slot);
    static bool IsAnimBlockNeededByRequests(int32_t block);

    // ---- Memory ----

    static bool RegisterLoadedVehicle(int32_t id);
    static bool EvictLoadedVehicle();
    // Unloads one model of the vehicle ring that no entity uses and nothing keeps (as
    // EvictLoadedVehicle); false when there is none or streaming is not up.
    static bool RemoveUnusedVehicleModel();
    static bool EvictLeastRecentlyUsed(int32_t excludeFlags);
    static void FreeMemoryByDeletingObjects(int64_t limit);

    // ---- Conversion (StreamingConvert.cpp) ----

    static bool ConvertBufferToObject(uint8_t* buffer, int32_t id);

    // ---- World-driven streaming (StreamingWorld.cpp) ----
    // Positions that are not finite are refused with one log line.

    // The models of the eligible entities within three sectors of the position; stops
    // early while the renderer misses a model and more than 5 requests wait.
    static void RequestModelsAround(const CVector& position, int32_t flags);
    static void RequestSectorListModels(CPtrList& list, int32_t flags, float x, float y, float minX, float minY,
                                        float maxX, float maxY);
    // When the position's sector differs from the last one seen, the engine objects of
    // the sectors 2 to 10 behind are deleted, one column or row step at a time.
    static void DropFarSectorObjects(const CVector& position);
    // A whole scene at once: everything queued without a reason dropped, every engine
    // object deleted, the level's big buildings and the models around read, objects made.
    static void LoadScene(const CVector& position);
    static void HandleLevelChange();
    static void RequestBigBuildings(int32_t level);
    static void RequestBigBuildingsAround(int32_t level, const CVector& position);
    static void RemoveLevelObjects(int32_t level);
    static void RemoveBigBuildingsOfOtherLevels(int32_t level);
    static void RemoveUnusedIslands(int32_t level);
    // Before the current area changes to newArea (13: every area).
    static void RemoveEntityRwObjects(int32_t newArea);
    static void DeleteAllRwObjects();
    static void DeleteRwObjectsAwayFrom(const CVector& position);
    static void CreateObjectsAround(const CVector& position);
    // Model slot id reused for the model called name (from the peds): objects using the
    // old model go, the record takes the archive entry of that name and is requested.
    static void RequestSpecialChar(int32_t id, const char* name, int32_t flags);
    // The island LOD model of a level (1 mainland, 2 beach); -1 for none.
    static int32_t IslandLodModelOf(int32_t level);

    // ---- State (read by tests and by the world-driven requests) ----

    static CStreamRecord ms_records[NUM_STREAMING_IDS];
    static CStreamRecord ms_requestedStart, ms_requestedEnd;
    static CStreamRecord ms_loadedStart, ms_loadedEnd;
    static CStreamChannel ms_channels[kStreamChannels];
    static int32_t ms_queuedCount;
    static int32_t ms_urgentCount;
    static int32_t ms_loadedPedModels;
    static int64_t ms_memoryInUse;
    static int64_t ms_memoryBudget;
    static uint32_t ms_bufferSize;  // the largest entry; each channel gets half (rounded)
    // The archive's size in bytes, measured at start-up (0 when it could not be measured).
    static uint32_t ms_imageSize;
    static uint8_t* ms_buffers[kStreamChannels];
    static int32_t ms_failedChannel;
    static int32_t ms_nextChannel;
    static bool ms_bigReadInProgress;
    static bool ms_streamingDisabled;
    // The debug menu's three streaming switches; nothing reads them.
    inline static bool ms_debug = false;
    inline static bool ms_vehicleDebug = false;
    inline static bool ms_printBufferContents = false;
    static int32_t ms_vehicleRing[kVehicleRingSize];
    static int32_t ms_vehicleCursor;
    static int32_t ms_vehicleModelCount;
    static int32_t ms_vehicleModelLimit;
    static int32_t ms_islandLodMainland;
    static int32_t ms_islandLodBeach;
    static int32_t ms_dropSectorX;  // the sector DropFarSectorObjects last saw
    static int32_t ms_dropSectorY;
    static NameTable ms_directory;

private:
    static void ClearRecords();
    static void LinkFirst(CStreamRecord* start, CStreamRecord* record);
    static void Unlink(CStreamRecord* record);
    static void TakeOffRequested(CStreamRecord* record);
    static bool QueueRead(int32_t channel);
    // A file that fails to load is requested again; its load is logged until its first
    // failure only. True when id has failed before.
    static bool LoadFailedBefore(int32_t id);
    static void NoteLoadFailure(int32_t id);
    static bool ms_initialised;
    static bool ms_flushing;
};

// Id kinds, by the bounds of the id space.
inline bool StreamId_IsModel(int32_t id) { return id >= 0 && id < STREAM_TXD_BASE; }
inline bool StreamId_IsTxd(int32_t id) { return id >= STREAM_TXD_BASE && id < STREAM_COL_BASE; }
inline bool StreamId_IsCol(int32_t id) { return id >= STREAM_COL_BASE && id < STREAM_ANIM_BASE; }
inline bool StreamId_IsAnim(int32_t id) { return id >= STREAM_ANIM_BASE && id < NUM_STREAMING_IDS; }
