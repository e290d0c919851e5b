// App-event ring throughput: one thread posting and draining, and several producers
// posting against one drainer (thread 0, standing in for mainThread).

#include <benchmark/benchmark.h>

#include "src/skel/apple/EventQueue.h"
#include "src/skel/apple/ReEvent.h"

namespace {

void Count(int* payload) { benchmark::DoNotOptimize(*payload); }

void BM_EventQueuePostThenDrain(benchmark::State& state)
{
    EventQueue_Init();
    const int batch = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < batch; i++)
            EventQueue_Post(new ReEvent<int>(Count, i));
        EventQueue_Drain();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_EventQueuePostThenDrain)->Arg(1)->Arg(64)->Arg(256);

// Posts that overflow the ring also pay for deleting the dropped event under contention.
void BM_EventQueueContendedPost(benchmark::State& state)
{
    if (state.thread_index() == 0)
        EventQueue_Init();
    for (auto _ : state) {
        if (state.thread_index() == 0)
            EventQueue_Drain();
        else
            EventQueue_Post(new ReEvent<int>(Count, 1));
    }
    if (state.thread_index() != 0)
        state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventQueueContendedPost)->ThreadRange(2, 8)->UseRealTime();

}  // namespace
