// Requests, read order, channels, the memory budget and eviction of the streaming store,
// over a small archive read by the real reader thread.

#include <gtest/gtest.h>

#include "src/core/Timer.h"
#include "tests/streaming/StreamingFixture.h"

namespace {

using namespace streamtest;

// Drives the streaming store through requests, reads, conversion and eviction, and checks it by
// its public records, counters and lists. A typical test adds model infos first, then calls Start,
// because the archive directory is matched against the model names that exist at that point.
// Requests then wait in the queue until FlushRequests, RequestNextRead or Update hands them to one
// of two channels, and the loaded result is counted in ms_memoryInUse. The store is static state
// shared by the tests, so the fixture's destructor empties it after each one. The last part
// replaces the world with callbacks, so that freeing memory can be tested without real entities.
class StreamingRequests : public StreamingWorld
{
};

// A record's position is the index of its entry in the archive, and skipped entries still take an
// index. CRATE.DFF is refused but holds 1, so model 11 is found at 2, the overlong name holds 3
// and downtown.col is at 4.
TEST_F(StreamingRequests, DirectoryNamesModelsCollisionFilesAndLogsWhatItSkips)
{
    AddModel(10, "crate");
    AddModel(11, "abcdefghijklmnopqrst");   // 20 characters
    // Cut to 20 characters, this name equals that of model 11. The entry of 20 characters must go
    // to model 11 alone, and the one of 21 must not be cut to fit, so this record stays empty.
    AddModel(12, "abcdefghijklmnopqrstu");  // 21: only 20 are kept in the model name
    Start({{"crate.dff", "first"},
           {"CRATE.DFF", "second"},
           {"abcdefghijklmnopqrst.dff", "ok"},
           {"abcdefghijklmnopqrstu.dff", "long"},
           {"downtown.col", "COLL"},
           {"levelxre_a.col", "COLL"},
           {"abcdefghijklmnopqrst.col", "COLL"},
           {"streets.txd", std::string(70000, 't')},
           {"unknown.dff", "x"}});
    const CStreamRecord* crate = CStreaming::GetRecord(10);
    EXPECT_EQ(crate->position, 0u);
    // Five bytes is the length of "first"; a size of 6 would mean that the later duplicate had
    // replaced the entry.
    EXPECT_EQ(crate->size, 5u);
    EXPECT_EQ(CountLog("CRATE.DFF appears more than once in models/vornix.img"), 1);
    EXPECT_EQ(CStreaming::GetRecord(11)->position, 2u);
    EXPECT_EQ(CountLog("abcdefghijklmnopqrstu.dff is too long"), 1);
    EXPECT_EQ(CStreaming::GetRecord(12)->size, 0u);
    // The lookup ignores case, as the entry is spelled in lower case.
    const int32_t slot = CCollisionStore::FindSlot("DOWNTOWN");
    ASSERT_GT(slot, 0);
    EXPECT_EQ(CStreaming::GetRecord(STREAM_COL_BASE + slot)->position, 4u);
    EXPECT_EQ(CCollisionStore::FindSlot("levelxre_a"), -1);
    // Slot names hold 19 characters: a longer collision file gets no slot.
    EXPECT_EQ(CountLog("abcdefghijklmnopqrst.col of models/vornix.img has too long a name"), 1);
    // Looks for the name cut to 19 characters, which would be there if the directory had shortened
    // it instead of refusing it.
    EXPECT_EQ(CCollisionStore::FindSlot("abcdefghijklmnopqrs"), -1);
    for (int32_t id = STREAM_TXD_BASE; id < STREAM_COL_BASE; ++id)
        ASSERT_EQ(CStreaming::GetRecord(id)->size, 0u) << id;
    // The skipped dictionary still sized the channel buffers.
    EXPECT_EQ(CStreaming::ms_bufferSize, 70000u);
    EXPECT_STREQ(CStreaming::GetFileName(STREAM_COL_BASE + slot), "downtown.col");
    EXPECT_STREQ(CStreaming::GetFileName(10), "crate.dff");
}

// Repeated requests for a queued model add their flags to the record, while the model keeps one
// place in the queue and counts as urgent once.
TEST_F(StreamingRequests, RequestsCountUrgencyOnceAndSetFlagsExactly)
{
    AddModel(10, "crate");
    Start({{"crate.dff", AtomicFile({"crate"})}});
    CStreaming::RequestModel(10, STREAMFLAGS_DEPENDENT);
    CStreaming::RequestModel(10, STREAMFLAGS_URGENT);
    CStreaming::RequestModel(10, STREAMFLAGS_URGENT);
    EXPECT_EQ(CStreaming::ms_queuedCount, 1);
    EXPECT_EQ(CStreaming::ms_urgentCount, 1);
    EXPECT_EQ(CStreaming::GetRecord(10)->flags, STREAMFLAGS_DEPENDENT | STREAMFLAGS_URGENT);
    CStreaming::RequestModel(99, 0);  // no model info
    EXPECT_EQ(CountLog("Modelinfo not found for 99"), 1);
    EXPECT_EQ(CStreaming::ms_queuedCount, 1);
    // Removing a model that is still queued must lower both counters; an urgent count left above
    // zero would describe a request that no longer exists.
    CStreaming::RemoveModel(10);
    EXPECT_EQ(CStreaming::ms_queuedCount, 0);
    EXPECT_EQ(CStreaming::ms_urgentCount, 0);
    EXPECT_EQ(CStreaming::GetRecord(10)->loadState, STREAMSTATE_NOT_LOADED);
}

TEST_F(StreamingRequests, ReadsGoInArchiveOrderAfterTheLastReadAndUrgentFirst)
{
    AddModel(1, "a");
    AddModel(2, "b");
    AddModel(3, "c");
    AddModel(4, "none");
    Start({{"a.dff", "1"}, {"b.dff", "2"}, {"c.dff", "3"}});
    // Requested out of order on purpose: models 1, 2 and 3 lie at positions 0, 1 and 2, so the
    // picks below can follow the archive order only if the request order is ignored.
    for (int32_t id : {3, 1, 2, 4})
        CStreaming::RequestModel(id, STREAMFLAGS_KEEP_LOADED);
    struct Case {
        uint32_t lastPosition;
        int32_t expected;
    };
    // The pick is the first queued entry at or after the given position, wrapping to the start
    // when there is none: 2 gives model 3 at position 2, and 3 is past the end and gives model 1.
    // Picking does not take a request off the queue, which is why the calls can be repeated.
    for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{2, 3}, Case{3, 1}})
        EXPECT_EQ(CStreaming::PickNextRequest(c.lastPosition, true), c.expected) << c.lastPosition;
    // Model 4 has no data: the first look marks it loaded.
    EXPECT_EQ(CStreaming::GetRecord(4)->loadState, STREAMSTATE_LOADED);
    EXPECT_EQ(CStreaming::ms_queuedCount, 3);
    // Adds urgency to a request that is already queued. With the second argument true the urgent
    // model 3 beats the nearer model 1; with false urgency plays no part.
    CStreaming::RequestModel(3, STREAMFLAGS_URGENT);
    EXPECT_EQ(CStreaming::PickNextRequest(0, true), 3);
    EXPECT_EQ(CStreaming::PickNextRequest(0, false), 1);
}

TEST_F(StreamingRequests, FlushLoadsAtomicsIntoTheirLevelsAndCountsMemory)
{
    CSimpleModelInfo* lamp = AddModel(5, "lamp", 2);
    CSimpleModelInfo* crate = AddModel(6, "crate");
    // Three atomics for a model with two levels. The name ending picks the level, so "lamp" lands
    // in 0 and "lamp_L1" in 1; the crate below shows that a lower-case "_l0" works too.
    const std::string lampFile = AtomicFile({"lamp", "lamp_L1", "gunflash"});
    Start({{"lamp.dff", lampFile}, {"crate.dff", AtomicFile({"crate_l0"})}});
    CStreaming::RequestModel(5, STREAMFLAGS_NO_FADE_IN | STREAMFLAGS_DEPENDENT);
    CStreaming::RequestModel(6, STREAMFLAGS_KEEP_LOADED);
    CStreaming::FlushRequests(false);
    ASSERT_TRUE(CStreaming::IsLoaded(5));
    ASSERT_TRUE(CStreaming::IsLoaded(6));
    ASSERT_NE(lamp->m_atomics[0], nullptr);
    ASSERT_NE(lamp->m_atomics[1], nullptr);
    // The atomic has been taken out of the clump it was read with, so it now belongs to the model
    // info and points back to it.
    EXPECT_EQ(lamp->m_atomics[0]->clump, nullptr);
    EXPECT_EQ(EntityVisibility_GetAtomicModelInfo(lamp->m_atomics[1]), lamp);
    // The no-fade flag makes the lamp opaque at once; the crate was requested without it and
    // starts at 0.
    EXPECT_EQ(lamp->m_alpha, 255);
    EXPECT_NE(crate->m_atomics[0], nullptr);
    EXPECT_EQ(crate->m_alpha, 0);
    EXPECT_EQ(CStreaming::ms_memoryInUse, int64_t(lampFile.size() + CStreaming::GetRecord(6)->size));
    // The kept crate is not evictable; the lamp is.
    EXPECT_EQ(LoadedListFromTail(), std::vector<int32_t>{5});
    // Removal gives back the atomics as well as the counted bytes, leaving the size of the crate
    // alone.
    CStreaming::RemoveModel(5);
    EXPECT_EQ(lamp->m_atomics[0], nullptr);
    EXPECT_EQ(CStreaming::ms_memoryInUse, int64_t(CStreaming::GetRecord(6)->size));
}

// Eviction walks the loaded list from its tail. After loading 1, 2 and 3 the tail is 1; requesting
// 1 again moves it to the head, which gives 2, 3, 1. Model 2 is passed over for its reference, so
// 3 is the one to go.
TEST_F(StreamingRequests, OverBudgetTheLeastRecentlyUsedUnreferencedModelGoesFirst)
{
    for (int32_t id = 1; id <= 4; ++id)
        AddModel(id, ("m" + std::to_string(id)).c_str());
    std::vector<DataZipEntry> entries;
    for (int32_t id = 1; id <= 4; ++id)
        entries.push_back({"m" + std::to_string(id) + ".dff", AtomicFile({"m" + std::to_string(id)})});
    Start(entries);
    for (int32_t id = 1; id <= 3; ++id) {
        CStreaming::RequestModel(id, STREAMFLAGS_DEPENDENT);
        CStreaming::FlushRequests(false);
    }
    // Used again: most recent. Referenced: never evicted.
    CStreaming::RequestModel(1, 0);
    CModelInfo::GetModelInfo(2)->m_refCount = 1;
    EXPECT_EQ(LoadedListFromTail(), (std::vector<int32_t>{2, 3, 1}));
    // Room for exactly one more model.
    CStreaming::ms_memoryBudget = CStreaming::ms_memoryInUse + CStreaming::GetRecord(4)->size;
    CStreaming::RequestModel(4, STREAMFLAGS_DEPENDENT);
    CStreaming::FlushRequests(false);
    EXPECT_TRUE(CStreaming::IsLoaded(4));
    EXPECT_TRUE(CStreaming::IsLoaded(2));
    EXPECT_FALSE(CStreaming::IsLoaded(3));
    EXPECT_TRUE(CStreaming::IsLoaded(1));
    // The reference was set by hand with no entity behind it, so it is taken back before the
    // fixture removes the loaded models.
    CModelInfo::GetModelInfo(2)->m_refCount = 0;
}

TEST_F(StreamingRequests, UnflaggedRequestsNotServedThisFrameAreDropped)
{
    AddModel(1, "a");
    AddModel(2, "b");
    AddModel(3, "c");
    Start({{"a.dff", AtomicFile({"a"})}, {"b.dff", AtomicFile({"b"})}, {"c.dff", AtomicFile({"c"})}});
    CStreaming::RequestModel(1, 0);
    CStreaming::RequestModel(2, 0);
    CStreaming::RequestModel(3, STREAMFLAGS_DEPENDENT);
    // One Update serves the first request and then drops what is left without a keeping flag.
    // Model 1 has moved from the queue to a channel, 2 is dropped, and 3 survives through its
    // dependent flag, so the queue count is 1.
    CStreaming::Update();  // starts the read of the first
    EXPECT_EQ(CStreaming::GetRecord(1)->loadState, STREAMSTATE_READING);
    EXPECT_EQ(CStreaming::GetRecord(2)->loadState, STREAMSTATE_NOT_LOADED);
    EXPECT_EQ(CStreaming::GetRecord(3)->loadState, STREAMSTATE_QUEUED);
    EXPECT_EQ(CStreaming::ms_queuedCount, 1);
}

TEST_F(StreamingRequests, MarkRemovableCancelsAQueuedRequestAndMakesALoadedOneEvictable)
{
    AddModel(1, "a");
    AddModel(2, "b");
    Start({{"a.dff", AtomicFile({"a"})}, {"b.dff", AtomicFile({"b"})}});
    // A model with the keep flag is loaded but stays out of the evictable list until it is marked
    // removable.
    CStreaming::RequestModel(1, STREAMFLAGS_KEEP_LOADED);
    CStreaming::FlushRequests(false);
    EXPECT_TRUE(LoadedListFromTail().empty());
    CStreaming::MarkModelRemovable(1);
    EXPECT_EQ(LoadedListFromTail(), std::vector<int32_t>{1});
    CStreaming::RequestModel(2, STREAMFLAGS_KEEP_LOADED);
    CStreaming::MarkModelRemovable(2);
    EXPECT_EQ(CStreaming::GetRecord(2)->loadState, STREAMSTATE_NOT_LOADED);
    EXPECT_EQ(CStreaming::ms_queuedCount, 0);
    // Owned records stay.
    CStreaming::RequestModel(2, STREAMFLAGS_KEEP_OWNED | STREAMFLAGS_KEEP_LOADED);
    // The owned flag outranks the call: the request stays queued although the same call cancelled
    // it a moment ago, when the keep flag stood alone.
    CStreaming::MarkModelRemovable(2);
    EXPECT_EQ(CStreaming::GetRecord(2)->loadState, STREAMSTATE_QUEUED);
}

TEST_F(StreamingRequests, UrgentFlushStopsOnceNoUrgentRequestIsLeft)
{
    for (int32_t id = 1; id <= 6; ++id)
        AddModel(id, ("m" + std::to_string(id)).c_str());
    std::vector<DataZipEntry> entries;
    for (int32_t id = 1; id <= 6; ++id)
        entries.push_back({"m" + std::to_string(id) + ".dff", AtomicFile({"m" + std::to_string(id)})});
    Start(entries);
    for (int32_t id = 1; id <= 5; ++id)
        CStreaming::RequestModel(id, STREAMFLAGS_DEPENDENT);
    // Model 6 is last in the archive, so plain archive order would load the other five before it.
    CStreaming::RequestModel(6, STREAMFLAGS_URGENT | STREAMFLAGS_DEPENDENT);
    CStreaming::FlushRequests(true);
    EXPECT_TRUE(CStreaming::IsLoaded(6));
    EXPECT_EQ(CStreaming::ms_urgentCount, 0);
    // How many of the others came in along the way is left open, since there are two channels;
    // what matters is that the flush did not drain the whole queue.
    int32_t loaded = 0;
    for (int32_t id = 1; id <= 5; ++id)
        loaded += CStreaming::IsLoaded(id) ? 1 : 0;
    EXPECT_LT(loaded, 5);
    CStreaming::FlushRequests(false);
    for (int32_t id = 1; id <= 5; ++id)
        EXPECT_TRUE(CStreaming::IsLoaded(id)) << id;
}

// Retried for as long as it is wanted, it logs its failure the first time only.
TEST_F(StreamingRequests, AModelFileThatIsNoClumpFailsAndIsQueuedAgain)
{
    AddModel(1, "broken");
    Start({{"broken.dff", std::string(64, 'x')}});
    CStreaming::RequestModel(1, STREAMFLAGS_DEPENDENT);
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        // Empties the channels first, so that the read issued next finds channel 0 free. The log
        // is not cleared between attempts, so a count of 1 on the third pass means that the second
        // and third added no line.
        CStreaming::FlushChannels();
        CStreaming::RequestNextRead(0);
        CStreaming::FlushChannels();
        EXPECT_EQ(CountLog("could not load model 1 broken"), 1);
        EXPECT_EQ(CountLog("Failed to load broken"), 1);
        EXPECT_EQ(CStreaming::GetRecord(1)->loadState, STREAMSTATE_QUEUED);
        EXPECT_EQ(CStreaming::GetRecord(1)->flags, STREAMFLAGS_DEPENDENT);
        EXPECT_EQ(CStreaming::ms_memoryInUse, 0);
    }
}

TEST_F(StreamingRequests, UpdateWaitsWhilePausedAndRetriesAFailedChannel)
{
    AddModel(1, "a");
    Start({{"a.dff", AtomicFile({"a"})}});
    CStreaming::RequestModel(1, STREAMFLAGS_DEPENDENT);
    CTimer::SetUserPause(true);
    CStreaming::Update();
    EXPECT_EQ(CStreaming::GetRecord(1)->loadState, STREAMSTATE_QUEUED);
    CTimer::SetUserPause(false);
    // A read of an entry the archive does not have fails on the reader.
    CStreaming::GetRecord(1)->position = 7;
    // Starts the read that is bound to fail. The wait lets the reader finish, and setting
    // ms_nextChannel makes the following Update look at channel 0 instead of the other one.
    CStreaming::Update();
    CdStreamWait(0);
    CStreaming::ms_nextChannel = 0;
    CStreaming::Update();
    EXPECT_EQ(CStreaming::ms_failedChannel, 0);
    EXPECT_EQ(CStreaming::ms_channels[0].state, CHANNELSTATE_FAILED);
    // Each round is one retry that fails again. After four rounds the store has given up retrying
    // quietly and holds the game in a code pause.
    for (int i = 0; i < 4; ++i) {
        CStreaming::Update();  // counts a try and queues the read again
        CdStreamWait(0);
        CStreaming::Update();  // sees it fail again
    }
    EXPECT_TRUE(CTimer::GetIsCodePaused());
    // The entry is there again: the retry succeeds and the pause ends.
    CStreaming::GetRecord(1)->position = 0;
    // The channel keeps its own copy of the position for the retry, so mending the record alone
    // would leave it reading entry 7. The loop below is bounded so that a retry that never
    // succeeds fails the test instead of hanging it.
    CStreaming::ms_channels[0].position = 0;
    for (int i = 0; i < 4 && CStreaming::ms_failedChannel != -1; ++i) {
        CStreaming::Update();
        CdStreamWait(0);
    }
    EXPECT_EQ(CStreaming::ms_failedChannel, -1);
    EXPECT_FALSE(CTimer::GetIsCodePaused());
    EXPECT_TRUE(CStreaming::IsLoaded(1));
    CTimer::SetCodePause(false);
}

TEST_F(StreamingRequests, AnEntryLargerThanOneChannelBufferIsReadIntoBothFromChannelZero)
{
    AddModel(1, "small");
    AddModel(2, "big");
    // Forty atomics make the file more than twice as large as the small one, which the assertion
    // below confirms before the test relies on it.
    std::vector<std::string> names(40, "big");
    Start({{"small.dff", AtomicFile({"small"})}, {"big.dff", AtomicFile(names)}});
    const uint32_t bigSize = CStreaming::GetRecord(2)->size;
    ASSERT_GT(bigSize, CStreaming::GetRecord(1)->size * 2);
    CStreaming::RequestModel(2, STREAMFLAGS_DEPENDENT);
    // Channel 1 never takes it.
    CStreaming::RequestNextRead(1);
    EXPECT_EQ(CStreaming::ms_channels[1].state, CHANNELSTATE_IDLE);
    EXPECT_EQ(CStreaming::GetRecord(2)->loadState, STREAMSTATE_QUEUED);
    CStreaming::RequestNextRead(0);
    EXPECT_TRUE(CStreaming::ms_bigReadInProgress);
    // The size is rounded up to a multiple of 8: 13 would become (13 + 7) & ~7 = 16, while 16
    // stays 16.
    EXPECT_EQ(CStreaming::ms_channels[0].size, (bigSize + 7u) & ~7u);
    CStreaming::FlushChannels();
    EXPECT_FALSE(CStreaming::ms_bigReadInProgress);
    EXPECT_TRUE(CStreaming::IsLoaded(2));
    EXPECT_EQ(CStreaming::ms_channels[1].state, CHANNELSTATE_IDLE);
}

TEST_F(StreamingRequests, VehicleRingReusesSlotsOfUnusedModelsAndRefusesWhenAllAreKept)
{
    for (int32_t id = 100; id < 200; ++id)
        AddModel(id, ("v" + std::to_string(id)).c_str());
    AddModel(300, "extra");
    // No model data is needed, as the ring is filled by direct calls and looks at the records'
    // flags.
    Start({{"readme.txt", "no models"}});
    for (int32_t id = 100; id < 200; ++id) {
        CStreaming::GetRecord(id)->flags = STREAMFLAGS_KEEP_LOADED;
        ASSERT_TRUE(CStreaming::RegisterLoadedVehicle(id));
    }
    EXPECT_EQ(CStreaming::ms_vehicleModelCount, 100);
    EXPECT_FALSE(CStreaming::RegisterLoadedVehicle(300));
    EXPECT_FALSE(CStreaming::EvictLoadedVehicle());
    // One that nobody keeps or uses gives its slot.
    CStreaming::GetRecord(150)->flags = 0;
    EXPECT_TRUE(CStreaming::RegisterLoadedVehicle(300));
    // Vehicles 100 to 199 filled slots 0 to 99 in order, so model 150 had slot 50. The count stays
    // at 100, because one went and one came.
    EXPECT_EQ(CStreaming::ms_vehicleRing[50], 300);
    EXPECT_EQ(CStreaming::ms_vehicleModelCount, 100);
    CStreaming::ResetVehicleRing();
    EXPECT_EQ(CStreaming::ms_vehicleModelCount, 0);
    // A reset zeroes the count and leaves the old ids in the slots, so an id found in the ring
    // does not prove that the vehicle is registered.
    EXPECT_EQ(CStreaming::ms_vehicleRing[50], 300);
}

// A fake world of one building per sector for the memory freeing walk.
struct FakeEntity {
    int32_t sectorX, sectorY, modelId;
    bool hasObject, visible;
};
// Globals, because the callbacks are given no pointer to the test. Both must be set before the
// links are used.
std::vector<FakeEntity>* gFakeWorld;
std::vector<int32_t>* gDeletedModels;

void FakeSectorWalk(int32_t x, int32_t y, StreamingEntityVisitor visit, void* context)
{
    for (FakeEntity& e : *gFakeWorld)
        if (e.sectorX == x && e.sectorY == y) {
            // The view is built anew on each visit, so an object deleted earlier shows as gone.
            // Its first field leads back to the FakeEntity that FakeDelete casts to.
            StreamingSectorEntity view{&e, e.modelId, e.hasObject, false, false, e.visible, false};
            if (!visit(view, context))
                return;
        }
}

void FakeDelete(void* entity)
{
    auto* e = static_cast<FakeEntity*>(entity);
    e->hasObject = false;
    gDeletedModels->push_back(e->modelId);
}

bool FakeCamera(CVector* position, CVector* forward)
{
    *position = CVector(25.0f, 25.0f, 10.0f);  // sector (80, 80)
    *forward = CVector(1.0f, 0.2f, 0.0f);      // looking along +x
    return true;
}

TEST_F(StreamingRequests, FreeingMemoryDeletesObjectsFarBehindTheCameraFirstThenUnseenOnes)
{
    for (int32_t id = 1; id <= 4; ++id)
        AddModel(id, ("m" + std::to_string(id)).c_str());
    std::vector<DataZipEntry> entries;
    for (int32_t id = 1; id <= 4; ++id)
        entries.push_back({"m" + std::to_string(id) + ".dff", AtomicFile({"m" + std::to_string(id)})});
    Start(entries);
    for (int32_t id = 1; id <= 4; ++id)
        CStreaming::RequestModel(id, STREAMFLAGS_DEPENDENT);
    CStreaming::FlushRequests(false);
    std::vector<FakeEntity> world = {
        {82, 80, 1, true, false},  // 2 ahead, unseen
        {78, 80, 2, true, true},   // 2 behind: only when unseen
        {75, 85, 3, true, true},   // 5 behind
        {72, 80, 4, true, true},   // 8 behind
    };
    std::vector<int32_t> deleted;
    gFakeWorld = &world;
    gDeletedModels = &deleted;
    StreamingLinks links = {};
    links.getCamera = FakeCamera;
    links.forEachSectorEntity = FakeSectorWalk;
    links.deleteEntityRwObject = FakeDelete;
    Streaming_SetLinks(links);
    const int64_t all = CStreaming::ms_memoryInUse;
    // A target one byte below the present use is met as soon as any one model has gone, so each
    // call shows the next choice in the order. Model 4 goes as the farthest behind, then 3, then
    // the unseen 1, while 2 stays because it is near and visible.
    CStreaming::FreeMemoryByDeletingObjects(all - 1);  // one model must go
    EXPECT_EQ(deleted, std::vector<int32_t>{4});
    CStreaming::FreeMemoryByDeletingObjects(CStreaming::ms_memoryInUse - 1);
    EXPECT_EQ(deleted, (std::vector<int32_t>{4, 3}));
    CStreaming::FreeMemoryByDeletingObjects(CStreaming::ms_memoryInUse - 1);
    EXPECT_EQ(deleted, (std::vector<int32_t>{4, 3, 1}));
    EXPECT_TRUE(CStreaming::IsLoaded(2));
    gFakeWorld = nullptr;
    gDeletedModels = nullptr;
}

}  // namespace
