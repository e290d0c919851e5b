// Render-command queue costs: recording and executing a full 5,000,000-byte buffer
// per frame (producer and UI thread overlapping, as in the game), and one
// synchronous round trip from the game thread to the UI thread and back.

#include "gl3/RenderCommands.h"
#include "gl3/RenderQueue.h"
#include "platform/glview/GLViewHost.h"

#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

namespace {

using namespace rw::gl3;

void DrawCall() { runRenderQueue(); }

// 24-byte records that make no GL call: the queue's own cost.
constexpr uint64_t kScissorRecord = 4 + 16 + 4;
constexpr uint64_t kEndOfFrameRecord = 8;
constexpr uint64_t kRecordsPerFrame = (RenderQueue::kCapacity - kEndOfFrameRecord) / kScissorRecord;

void BM_RecordAndExecuteFullBuffer(benchmark::State& state)
{
    auto host = glview::ViewHost::CreateHeadless(64, 64);
    if (!host) {
        state.SkipWithError("no GL context");
        return;
    }
    RenderQueue::Init();
    host->SetDrawCallback(DrawCall);
    const int64_t frames = int64_t(state.max_iterations);
    std::thread producer([frames] {
        for (int64_t f = 0; f < frames; ++f) {
            RenderQueue::WaitForFlush();
            for (uint64_t i = 0; i < kRecordsPerFrame; ++i) {
                RenderQueue::BeginCommand(kCmdScissor);
                RenderQueue::AddUint32(uint32_t(i));
                RenderQueue::AddUint32(1);
                RenderQueue::AddUint32(2);
                RenderQueue::AddUint32(3);
                RenderQueue::EndCommand();
            }
            RenderQueue::BeginCommand(kCmdEndFrame);
            RenderQueue::EndCommand();
        }
    });
    for (auto _ : state)
        host->Refresh();  // one frame: returns after its end-of-frame command
    producer.join();
    state.SetBytesProcessed(int64_t(state.iterations()) *
                            int64_t(kRecordsPerFrame * kScissorRecord + kEndOfFrameRecord));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRecordsPerFrame + 1));
}
BENCHMARK(BM_RecordAndExecuteFullBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SynchronousRoundTrip(benchmark::State& state)
{
    // The UI thread: its own view, drawing until the game thread's last frame.
    std::atomic<bool> ready{false};
    std::atomic<bool> done{false};
    std::thread ui([&] {
        auto host = glview::ViewHost::CreateHeadless(64, 64);
        RenderQueue::Init();
        if (host)
            host->SetDrawCallback(DrawCall);
        ready = true;
        while (host && !done.load())
            host->Refresh();
    });
    while (!ready.load())
        std::this_thread::yield();
    RenderQueue::WaitForFlush();  // start from an empty buffer

    uint32_t noFramebuffer = 0;  // deleting name 0 is a GL no-op
    for (auto _ : state) {
        RenderQueue::BeginCommand(kCmdDeleteFramebuffer);
        RenderQueue::AddPointer(&noFramebuffer);
        RenderQueue::EndCommand();  // waits until the UI thread has run it
    }
    done = true;
    RenderQueue::BeginCommand(kCmdEndFrame);
    RenderQueue::EndCommand();
    ui.join();
}
BENCHMARK(BM_SynchronousRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
