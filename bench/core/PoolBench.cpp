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
