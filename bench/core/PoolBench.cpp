#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "src/core/templates.h"

namespace {

struct BenchEntity {
    float matrix[16];
    void* engineObject;
    uint32_t flags[4];
};

// Half-full pool, one delete and one new per iteration at scattered slots: the search
// for a free slot starts after the last one taken.
// The search order is kept as the pools' rules fix it: after a Delete the cursor rests
// on the freed slot and New looks from the slot after it, so the freed slot is taken
// again only after the cursor wraps. Churn in a pool filled in order therefore scans
// on past the taken slots, and its cost grows with the pool's size. Which slot a new
// entry gets (and so its handle) is defined behaviour, so the search is not shortened.
void BM_PoolNewDeleteChurn(benchmark::State& state)
{
    const int32_t size = static_cast<int32_t>(state.range(0));
    CPool<BenchEntity> pool(size);
    std::vector<BenchEntity*> live;
    for (int32_t i = 0; i < size / 2; ++i)
        live.push_back(pool.New());
    uint32_t seed = 1;
    for (auto _ : state) {
        seed = seed * 1664525u + 1013904223u;
        const size_t pick = (seed >> 8) % live.size();
        pool.Delete(live[pick]);
        live[pick] = pool.New();
        benchmark::DoNotOptimize(live[pick]);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("search order as fixed: from the slot after the cursor");
}
BENCHMARK(BM_PoolNewDeleteChurn)->Arg(400)->Arg(6000)->Arg(35000);

void BM_PoolHandleResolve(benchmark::State& state)
{
    CPool<BenchEntity> pool(1004);
    std::vector<int32_t> handles;
    for (int i = 0; i < 1004; ++i)
        handles.push_back(pool.GetIndex(pool.New()));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pool.GetAt(handles[i]));
        i = (i + 1) % handles.size();
    }
}
BENCHMARK(BM_PoolHandleResolve);

}  // namespace
