#include "src/core/DebugLog.h"
#include "src/core/Timer.h"

#include <benchmark/benchmark.h>

namespace {

double gBenchNowMs = 0.0;
double BenchNow() { return gBenchNowMs; }
void DropLog(const char*) {}

// One frame step of the timer at a steady 60 frames a second.
void BM_TimerUpdate(benchmark::State& state)
{
    DebugLog_SetSink(&DropLog);
    CTimer::SetTimeSource(&BenchNow);
    gBenchNowMs = 1.0e6;
    CTimer::Initialise();
    for (auto _ : state) {
        gBenchNowMs += 16.666666666666668;
        CTimer::Update();
        benchmark::DoNotOptimize(CTimer::GetTimeStep());
    }
    CTimer::SetTimeSource(nullptr);
    DebugLog_SetSink(nullptr);
}
BENCHMARK(BM_TimerUpdate);

// The same step reading the real monotonic clock.
void BM_TimerUpdateWallClock(benchmark::State& state)
{
    DebugLog_SetSink(&DropLog);
    CTimer::SetTimeSource(nullptr);
    CTimer::Initialise();
    for (auto _ : state) {
        CTimer::Update();
        benchmark::DoNotOptimize(CTimer::GetTimeInMilliseconds());
    }
    DebugLog_SetSink(nullptr);
}
BENCHMARK(BM_TimerUpdateWallClock);

}  // namespace
