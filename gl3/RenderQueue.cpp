// Render-command queue.
//   1. State
//   2. Producer: appends, publish, flushes
//   3. Consumer: execute and the draw call's loop
//   4. Buffer uploads

#include "gl3/RenderQueue.h"

#include "gl3/CommandReader.h"
#include "gl3/RenderCommands.h"
#include "src/core/DebugLog.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <semaphore>
#include <unistd.h>

namespace RenderQueue {

// ---- 1. State -----------------------------------------------------------------

namespace {

uint8_t* gBuffer = nullptr;                    // set once, lives for the process
std::atomic<uint64_t> gWriteOffset{0};         // producer adds, consumer resets
uint64_t gReadOffset = 0;                      // consumer
uint64_t gCommandLength = 0;                   // producer: bytes of the record being built
uint32_t gRecordingOpcode = 0;                 // producer
bool gRecordDropped = false;                   // producer: the record being built is lost
uint64_t gPublishedCount = 0;                  // producer
uint32_t gExecutingOpcode = 0;                 // consumer
std::atomic<bool> gReady{false};
// Acquire/release on the request flag: the consumer must see every record the
// producer published before it asked for the flush, or the reset would lose them.
std::atomic<bool> gFlushRequested{false};
std::atomic<bool> gStop{false};
// Unnamed and in-process: nothing outlives the process or leaks between processes.
// Starts at 0, so each wait is released only by the post of its own flush.
std::counting_semaphore<> gFlushDone{0};
// Bumped by every publish, flush request and stop: a consumer with nothing to do for a
// few turns waits for it to change rather than polling.
std::atomic<uint32_t> gSignal{0};
// The short sleeps an idle consumer takes before it waits for the producer.
constexpr int kIdlePollTurns = 4;

void Signal()
{
    gSignal.fetch_add(1, std::memory_order_release);
    gSignal.notify_one();
}

// Opcodes whose producer waits for their execution (results, names, pixels).
constexpr bool IsSynchronous(uint32_t opcode)
{
    switch (opcode) {
    case 0: case 35: case 37: case 39: case 40: case 47: case 48: case 59:
        return true;
    default:
        return false;
    }
}

}  // namespace

// ---- 2. Producer ----------------------------------------------------------------

void Init()
{
    if (gReady.load(std::memory_order_acquire))
        return;
    gWriteOffset.store(0, std::memory_order_release);
    gReadOffset = 0;
    gCommandLength = 0;
    gFlushRequested.store(false, std::memory_order_relaxed);
    gBuffer = static_cast<uint8_t*>(std::calloc(kCapacity, 1));
    if (!gBuffer) {
        DebugLog("[Error]: renderqueue: no memory for the command buffer\n");
        return;
    }
    gStop.store(false, std::memory_order_relaxed);
    gReady.store(true, std::memory_order_release);
}

bool IsReady() { return gReady.load(std::memory_order_acquire); }

namespace {

// Makes room for `size` more bytes of the record being built. A full buffer is
// flushed and the partial record moved to its start; a record that cannot fit even
// then is dropped. False when the bytes must not be written.
bool Reserve(uint64_t size, const char* limitMessage)
{
    if (gRecordDropped)
        return false;
    uint64_t write = gWriteOffset.load(std::memory_order_acquire);
    if (write + gCommandLength + size <= kCapacity)
        return true;
    DebugLog("%s", limitMessage);
    if (write > 0 && gCommandLength + size <= kCapacity) {
        WaitForFlush();
        // The consumer has reset both offsets and reads nothing until we publish.
        std::memmove(gBuffer, gBuffer + write, gCommandLength);
        return true;
    }
    gRecordDropped = true;
    return false;
}

void Append(const void* bytes, uint64_t size, const char* limitMessage)
{
    if (!Reserve(size, limitMessage))
        return;
    uint64_t write = gWriteOffset.load(std::memory_order_acquire);
    std::memcpy(gBuffer + write + gCommandLength, bytes, size);
    gCommandLength += size;
}

}  // namespace

void BeginCommand(uint32_t opcode)
{
    gRecordingOpcode = opcode;
    gCommandLength = 0;
    gRecordDropped = !gBuffer;
    if (!gBuffer)
        DebugLog("[Error]: renderqueue: command %u recorded before Init\n", opcode);
    Append(&opcode, 4, "renderqueue limit AddUint32\n");
}

void AddUint32(uint32_t value) { Append(&value, 4, "renderqueue limit AddUint32\n"); }

void AddFloat(float value) { Append(&value, 4, "renderqueue limit AddFloat\n"); }

void AddPointer(const void* pointer) { Append(&pointer, 8, "renderqueue limit AddPointer\n"); }

void AddData(const void* data, uint32_t length)
{
    if (!data)
        length = 0;
    // Length and bytes go in together, so a block is never split by a flush.
    if (!Reserve(4 + uint64_t(length), "renderqueue limit AddData\n"))
        return;
    Append(&length, 4, "renderqueue limit AddData\n");
    if (length)
        Append(data, length, "renderqueue limit AddData\n");
}

bool EndCommand()
{
    uint32_t trailer = static_cast<uint32_t>(gCommandLength);
    Append(&trailer, 4, "renderqueue limit AddUint32\n");
    uint32_t opcode = gRecordingOpcode;
    gRecordingOpcode = 0;
    if (gRecordDropped) {
        gRecordDropped = false;
        gCommandLength = 0;
        DebugLog("[Error]: renderqueue: command %u dropped\n", opcode);
        return false;
    }
    gWriteOffset.fetch_add(gCommandLength, std::memory_order_acq_rel);
    gCommandLength = 0;
    ++gPublishedCount;
    Signal();
    if (IsSynchronous(opcode))
        WaitForFlush();
    return true;
}

void WaitForFlush()
{
    if (!IsReady())
        return;
    gFlushRequested.store(true, std::memory_order_release);
    Signal();
    gFlushDone.acquire();
}

uint64_t PublishedCount() { return gPublishedCount; }

void FlushAndStop()
{
    if (!IsReady())
        return;
    WaitForFlush();
    gStop.store(true, std::memory_order_relaxed);
    Signal();
}

// ---- 3. Consumer ----------------------------------------------------------------

void RequestStop()
{
    gStop.store(true, std::memory_order_relaxed);
    Signal();
}

bool Execute()
{
    uint64_t write = gWriteOffset.load(std::memory_order_acquire);
    if (gReadOffset >= write)
        return false;
    while (gReadOffset < write) {
        if (gExecutingOpcode != 0)
            DebugLog("star readijg read and write %d\n", gExecutingOpcode);
        CommandReader reader{gBuffer, gReadOffset, write, 0};
        uint32_t opcode = reader.U32();
        gExecutingOpcode = opcode;
        reader.consumed = 0;
        if (rw::gl3::executeRenderCommand(opcode, reader)) {
            uint32_t trailer = reader.U32();
            if (trailer != reader.consumed)
                DebugLog("mistmatch read and write %d\n", opcode);
        }
        gExecutingOpcode = 0;
        gReadOffset = reader.offset;
        write = gWriteOffset.load(std::memory_order_acquire);
    }
    return true;
}

void ProcessLoop()
{
    if (!IsReady())
        return;
    if (gStop.load(std::memory_order_relaxed)) {
        gStop.store(false, std::memory_order_relaxed);
        return;
    }
    int idleTurns = 0;
    for (;;) {
        // Read before looking for work: whatever comes after it changes it.
        const uint32_t seen = gSignal.load(std::memory_order_acquire);
        bool worked = Execute();
        if (gFlushRequested.load(std::memory_order_acquire)) {
            Execute();
            gFlushRequested.store(false, std::memory_order_relaxed);
            gReadOffset = 0;
            gWriteOffset.store(0, std::memory_order_release);
            gFlushDone.release();
        }
        if (worked)
            idleTurns = 0;
        else if (++idleTurns <= kIdlePollTurns)
            usleep(30);
        else if (!gStop.load(std::memory_order_relaxed) && !gFlushRequested.load(std::memory_order_acquire))
            gSignal.wait(seen, std::memory_order_acquire);
        if (gStop.load(std::memory_order_relaxed)) {
            gStop.store(false, std::memory_order_relaxed);
            return;
        }
    }
}

}  // namespace RenderQueue

void rw::gl3::runRenderQueue() { RenderQueue::ProcessLoop(); }

// ---- 4. Buffer uploads --------------------------------------------------------

void RenderQueue_AddCommand(uint32_t target, uint32_t size, const void* data, uint32_t usage)
{
    uint8_t* copy = nullptr;
    if (data) {
        copy = new uint8_t[size ? size : 1];
        std::memcpy(copy, data, size);
    }
    RenderQueue::BeginCommand(rw::gl3::kCmdBufferData);
    RenderQueue::AddUint32(target);
    RenderQueue::AddUint32(size);
    RenderQueue::AddUint32(usage);
    RenderQueue::AddPointer(copy);
    if (!RenderQueue::EndCommand()) {
        delete[] copy;
        return;
    }
    // Freed by the UI thread once the upload above has run.
    RenderQueue::BeginCommand(rw::gl3::kCmdFreeBlock);
    RenderQueue::AddPointer(copy);
    RenderQueue::EndCommand();
}
