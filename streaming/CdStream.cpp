#include "streaming/CdStream.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <sys/stat.h>

#include "src/core/DebugLog.h"
#include "src/skel/apple/CasePath.h"
#include "src/skel/apple/Thread.h"
#include "streaming/ZipArchive.h"

// Sections: archive table, channel records and queue, mainThread calls, reader thread.

namespace {

// ---- Archive table (registered on mainThread while the level file is read) ----

struct Image {
    std::unique_ptr<CZipArchive> archive;
    char name[kCdStreamImageNameSize];
};

Image gImages[kCdStreamMaxImages];
int32_t gImageCount;

// ---- Channels and the request queue ----

// One read at a time per channel. The fields of a pending read are written by
// mainThread only while no read is pending; the reader copies them under the lock.
struct Channel {
    uint32_t entry = 0;
    uint32_t size = 0;  // bytes still to read; non-zero = a read is pending
    void* buffer = nullptr;
    bool waiting = false;
    bool busy = false;
    int32_t status = 0;
    int32_t archive = -1;
    std::mutex lock;
    std::condition_variable done;
};

std::unique_ptr<Channel[]> gChannels;
int32_t gNumChannels;

// Ring of channel numbers, one more slot than channels. head moves on the reader,
// tail on mainThread; both under gQueueLock, whose condition replaces the counting
// semaphore (a read is announced exactly once, so the reader never runs ahead of it).
std::mutex gQueueLock;
std::condition_variable gQueueWake;
std::vector<int32_t> gQueue;
int32_t gQueueHead;
int32_t gQueueTail;
bool gStopRequested;
bool gReaderStarted;

std::mutex gReaderLock;  // around every archive access of the reader
SkelThread* gThread;
uint32_t gLastPosition;

Channel* ChannelOf(int32_t channel)
{
    return gChannels && channel >= 0 && channel < gNumChannels ? &gChannels[channel] : nullptr;
}

// ---- The reader thread ----

void TakeOffQueue()
{
    std::lock_guard<std::mutex> guard(gQueueLock);
    if (gQueueHead == gQueueTail) {
        DebugLog("[Debug]: Queue is empty\n");
        return;
    }
    gQueueHead = (gQueueHead + 1) % static_cast<int32_t>(gQueue.size());
}

// Serves the channel's pending read and takes it off the queue; false, touching
// nothing, when the channel has nothing to read (its read was withdrawn).
bool ReadOne(Channel& channel)
{
    uint32_t entry;
    uint32_t size;
    void* buffer;
    int32_t archive;
    bool skip;
    {
        std::lock_guard<std::mutex> guard(channel.lock);
        if (channel.size == 0)
            return false;
        channel.busy = true;
        entry = channel.entry;
        size = channel.size;
        buffer = channel.buffer;
        archive = channel.archive;
        skip = channel.status != 0;  // an error not yet collected
    }
    bool failed = false;
    if (!skip) {
        std::lock_guard<std::mutex> reader(gReaderLock);
        const CZipArchive* zip = archive >= 0 && archive < kCdStreamMaxImages ? gImages[archive].archive.get() : nullptr;
        if (!zip || !zip->ExtractEntry(static_cast<int32_t>(entry), buffer, size, nullptr)) {
            DebugLog("[Debug]: read fail %s\n", zip ? zip->GetEntryName(static_cast<int32_t>(entry)) : "(no archive)");
            failed = true;
        }
    }
    TakeOffQueue();
    std::lock_guard<std::mutex> guard(channel.lock);
    if (failed)
        channel.status = kCdStreamStatusError;
    channel.size = 0;
    channel.waiting = false;
    channel.busy = false;
    channel.done.notify_all();
    return true;
}

void ReaderThread(void*)
{
    DebugLog("[Debug]: Created cdstream thread\n");
    {
        std::lock_guard<std::mutex> guard(gQueueLock);
        gReaderStarted = true;
    }
    gQueueWake.notify_all();
    for (;;) {
        int32_t number;
        {
            std::unique_lock<std::mutex> guard(gQueueLock);
            gQueueWake.wait(guard, [] { return gStopRequested || gQueueHead != gQueueTail; });
            if (gStopRequested)
                return;
            number = gQueue[static_cast<size_t>(gQueueHead)];
        }
        Channel* channel = ChannelOf(number);
        if (!channel || !ReadOne(*channel))
            TakeOffQueue();
    }
}

}  // namespace

// ---- mainThread calls ----

namespace {

int32_t CdStreamChannelCount(int32_t numChannels)
{
    if (numChannels >= 1 && numChannels <= kCdStreamMaxChannels)
        return numChannels;
    DebugLog("[Error]: %s: %d channels asked for, using 1\n", "cdvd_stream", numChannels);
    return 1;
}

void CdStreamAllocateChannels(int32_t numChannels)
{
    gChannels = std::make_unique<Channel[]>(static_cast<size_t>(numChannels));
    gNumChannels = numChannels;
}

void CdStreamCloseImages()
{
    for (Image& image : gImages) {
        image.archive.reset();
        image.name[0] = '\0';
    }
    gImageCount = 0;
}

}  // namespace

void CdStream_OpenImage(int32_t numChannels)
{
    CdStreamStop();
    CdStreamCloseImages();
    numChannels = CdStreamChannelCount(numChannels);
    CdStreamAllocateChannels(numChannels);
    DebugLog("[Debug]: %s: read info %p\n", "cdvd_stream", static_cast<void*>(gChannels.get()));
    CdStreamInit(numChannels);
}

void CdStream_Shutdown()
{
    CdStreamStop();
    CdStreamCloseImages();
}

void CdStreamInit(int32_t numChannels)
{
    // Stopping frees the channels: a running reader goes before the blocks are kept.
    if (gThread)
        CdStreamStop();
    numChannels = CdStreamChannelCount(numChannels);
    if (!gChannels || gNumChannels != numChannels)
        CdStreamAllocateChannels(numChannels);
    {
        std::lock_guard<std::mutex> guard(gQueueLock);
        gQueue.assign(static_cast<size_t>(numChannels) + 1, -1);
        gQueueHead = gQueueTail = 0;
        gStopRequested = false;
        gReaderStarted = false;
    }
    DebugLog("[Debug]: Using one streaming thread for all channels\n");
    gThread = Thread_Create(ReaderThread, nullptr, nullptr, "CdStream", 3);
    if (!gThread) {
        DebugLog("%s: failed to create sync thread\n", "cdvd_stream");
        return;
    }
    // Returns with the reader running, so that its first log line comes before ours.
    std::unique_lock<std::mutex> guard(gQueueLock);
    gQueueWake.wait(guard, [] { return gReaderStarted; });
}

bool CdStreamAddImage(const char* path)
{
    if (!path)
        return false;
    char* resolved = CasePath_Resolve(path, false);
    std::unique_ptr<CZipArchive> archive = resolved ? CZipArchive::Open(resolved) : nullptr;
    free(resolved);
    DebugLog("[Debug]: path img %s\n", path);
    if (!archive) {
        DebugLog("[Debug]: No CD image %s\n", path);
        return false;
    }
    if (gImageCount >= kCdStreamMaxImages) {
        DebugLog("[Error]: %s: %s refused, %d archives are registered already\n", "cdvd_stream", path,
                 kCdStreamMaxImages);
        return false;
    }
    // A cut path would name some other file later.
    if (strlen(path) >= kCdStreamImageNameSize) {
        DebugLog("[Error]: %s: archive path %s is too long, refused\n", "cdvd_stream", path);
        return false;
    }
    // The reader looks archives up by index while it runs.
    std::lock_guard<std::mutex> reader(gReaderLock);
    Image& image = gImages[gImageCount];
    image.archive = std::move(archive);
    snprintf(image.name, sizeof image.name, "%s", path);
    ++gImageCount;
    return true;
}

int32_t CdStreamImageCount() { return gImageCount; }

const char* CdStreamImageName(int32_t index)
{
    if (index < 0 || index >= kCdStreamMaxImages || !gImages[index].archive)
        return nullptr;
    return gImages[index].name;
}

uint32_t CdStreamImageSize()
{
    // Measured inside the data folder only.
    char* resolved = gImages[0].archive ? CasePath_Resolve(gImages[0].name, false) : nullptr;
    struct stat status;
    const bool known = resolved && stat(resolved, &status) == 0;
    free(resolved);
    if (!known) {
        printf("%s: can't get size of vornix.img\n", "cdvd_stream");
        return 0;
    }
    return status.st_size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(status.st_size);
}

bool CdStreamRead(int32_t channelNumber, void* buffer, uint32_t position, uint32_t size)
{
    gLastPosition = position + size;
    Channel* channel = ChannelOf(channelNumber);
    if (!channel) {
        DebugLog("[Error]: %s: no read channel %d\n", "cdvd_stream", channelNumber);
        return false;
    }
    const int32_t archive = static_cast<int32_t>(position >> 24);
    const uint32_t entry = position & 0xFFFFFF;
    if (archive >= gImageCount || !gImages[archive].archive) {
        DebugLog("[Error]: %s: position %08x names no archive\n", "cdvd_stream", position);
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(channel->lock);
        if (channel->size != 0 || channel->busy)
            return channel->archive == archive && channel->entry == entry && channel->size >= size;
        if (size != 0 && !buffer) {
            DebugLog("[Error]: %s: read of %u bytes into no buffer\n", "cdvd_stream", size);
            return false;
        }
        channel->archive = archive;
        channel->status = 0;
        channel->entry = entry;
        channel->size = size;
        channel->buffer = buffer;
        channel->waiting = false;
    }
    std::lock_guard<std::mutex> guard(gQueueLock);
    const int32_t slots = static_cast<int32_t>(gQueue.size());
    if (slots == 0 || (gQueueTail + 1) % slots == gQueueHead) {
        // Only reads that were withdrawn while queued can fill the ring; refuse rather
        // than overwrite one.
        DebugLog("[Debug]: Queue is full\n");
        std::lock_guard<std::mutex> channelGuard(channel->lock);
        channel->size = 0;
        return false;
    }
    gQueue[static_cast<size_t>(gQueueTail)] = channelNumber;
    gQueueTail = (gQueueTail + 1) % slots;
    gQueueWake.notify_all();
    return true;
}

int32_t CdStreamQueryStatus(int32_t channelNumber)
{
    Channel* channel = ChannelOf(channelNumber);
    {
        std::lock_guard<std::mutex> guard(gQueueLock);
        if (gStopRequested || !channel)
            return 0;
    }
    std::lock_guard<std::mutex> guard(channel->lock);
    if (channel->busy)
        return kCdStreamStatusReading;
    if (channel->size != 0)
        return kCdStreamStatusQueued;
    const int32_t status = channel->status;
    channel->status = 0;
    return status;
}

int32_t CdStreamWait(int32_t channelNumber)
{
    Channel* channel = ChannelOf(channelNumber);
    if (!channel)
        return 0;
    std::unique_lock<std::mutex> guard(channel->lock);
    if (channel->size != 0) {
        channel->waiting = true;
        channel->done.wait(guard, [channel] { return channel->size == 0; });
        channel->waiting = false;
    } else {
        channel->busy = false;
    }
    return channel->status;
}

uint32_t CdStreamLastPosition() { return gLastPosition; }

void CdStreamStop()
{
    if (!gThread)
        return;
    {
        std::lock_guard<std::mutex> guard(gQueueLock);
        gStopRequested = true;
    }
    gQueueWake.notify_all();
    Thread_Join(gThread);
    Thread_Free(gThread);
    gThread = nullptr;
    // Nobody can be waiting: waits run on mainThread, which is here.
    gChannels.reset();
    gNumChannels = 0;
    std::lock_guard<std::mutex> guard(gQueueLock);
    gQueue.clear();
    gQueueHead = gQueueTail = 0;
}

void CdStreamLockReader() { gReaderLock.lock(); }
void CdStreamUnlockReader() { gReaderLock.unlock(); }
