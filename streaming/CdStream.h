#pragma once
// The archive reader: entries of the streamed archives (the game archive
// models/vornix.img and any other registered zip) are inflated on the thread
// "CdStream" into the buffers of numbered read channels. mainThread queues at most one
// read per channel, polls its status each frame and may wait for it. Reads are served
// one at a time in queue order.
//
// A position names an entry: archive index in the top 8 bits, entry index in the low
// 24. Sizes are bytes.

#include <cstdint>

enum {
    kCdStreamMaxImages = 16,
    kCdStreamImageNameSize = 64,
    kCdStreamMaxChannels = 64,
    // Channel status codes.
    kCdStreamStatusReading = 255,  // the reader is working on the channel
    kCdStreamStatusQueued = 250,   // the read waits in the queue
    kCdStreamStatusError = 254,    // the last read failed
};

// Start-up: forgets the registered archives, makes numChannels channels (1..64) and
// starts the reader thread. A running reader is stopped first.
void CdStream_OpenImage(int32_t numChannels);
// Makes the channels (unless they are there already, in that number) and the queue
// and starts the reader; the registered archives stay.
void CdStreamInit(int32_t numChannels);
// The game's end: stops the reader and closes the archives.
void CdStream_Shutdown();

// Registers a zip archive under the next index (path relative to the data folder, any
// letter case). False (logged) when it cannot be opened, its path does not fit the
// 64-character name slot, or 16 are registered.
bool CdStreamAddImage(const char* path);
int32_t CdStreamImageCount();
// The registered path of archive i, or null.
const char* CdStreamImageName(int32_t index);
// The byte size of archive 0's file; 0 when unknown.
uint32_t CdStreamImageSize();

// Queues a read of the entry at position into buffer (at most size bytes; the entry
// must fit). While the channel still has a read pending nothing is queued and the
// answer is true only when that read is of the same entry and at least as large.
// False (logged) for a bad channel or archive index.
bool CdStreamRead(int32_t channel, void* buffer, uint32_t position, uint32_t size);
// 0 when the reader is stopping; 255 while the reader works on the channel; 250 while
// the read is queued; else the stored status, reset to 0 once it was returned.
int32_t CdStreamQueryStatus(int32_t channel);
// Blocks until the channel's pending read is done (at once when none is), then
// returns the channel's status.
int32_t CdStreamWait(int32_t channel);
// position + size of the last CdStreamRead call.
uint32_t CdStreamLastPosition();
// Ends the reader thread and frees the channels; the archives stay registered.
void CdStreamStop();

// Hold the reader between reads (it finishes a read it has begun first): for callers
// that must see a read still pending, such as tests.
void CdStreamLockReader();
void CdStreamUnlockReader();
