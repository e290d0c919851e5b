#include "src/core/Timer.h"

#include "src/audio/DMAudio.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/Thread.h"

#include <cmath>

uint32_t CTimer::ms_timeInMilliseconds = 0;
uint32_t CTimer::ms_timeInMillisecondsNonClipped = 0;
uint32_t CTimer::ms_previousTimeInMilliseconds = 0;
uint32_t CTimer::ms_realTimeInMilliseconds = 1;
uint32_t CTimer::ms_frameCounter = 0;
float CTimer::ms_timeScale = 1.0f;
float CTimer::ms_timeStep = 1.0f;
float CTimer::ms_timeStepUnclamped = 1.0f;
bool CTimer::ms_userPause = false;
bool CTimer::ms_codePause = false;
bool CTimer::ms_specialFXStepExemption = false;
uint32_t CTimer::ms_totalTicks = 0;
uint32_t CTimer::ms_ticksThisFrame = 0;
int32_t CTimer::ms_suspendCount = 0;

namespace {

constexpr double kMsPerTick = 33.333333333333336;  // 30 ticks a second
constexpr uint32_t kMaxFrameMs = 60;
constexpr float kMinTimeStep = 0.01f;
constexpr float kMaxTimeStep = 3.0f;

CTimer::TimeSource gTimeSource = &Timer_GetTimeMs;

// Wall-clock milliseconds; doubles so that sub-millisecond fractions carry over.
double gLastUpdateMs = 0.0;
double gSuspendStartMs = 0.0;
double gTickRemainderMs = 0.0;
double gRealRemainderMs = 0.0;
double gScaledRemainderMs = 0.0;
double gFixedFrameMs = 0.0;

CamControlRecord gCamControl{};

double NowMs() { return gTimeSource(); }

// The whole milliseconds of ms (truncated toward zero), wrapped into 32-bit game time.
// A span beyond the 64-bit range (or not a number) cannot come from a real frame: 0.
uint32_t WrappedWholeMs(double wholeMs)
{
    if (!(wholeMs > -9.0e18 && wholeMs < 9.0e18))
        return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(wholeMs));
}

// Adds delta to the tick remainder and returns the whole ticks it completes.
uint32_t CountTicks(double deltaMs)
{
    gTickRemainderMs += deltaMs;
    uint64_t count = 0;
    // After a very long stall, skip most of the subtraction loop.
    if (gTickRemainderMs >= kMsPerTick * 64.0) {
        double bulk = std::floor(gTickRemainderMs / kMsPerTick) - 1.0;
        if (bulk > 1.0e15)  // keeps the count representable; the rest is lost time
            bulk = 1.0e15;
        gTickRemainderMs -= bulk * kMsPerTick;
        count = static_cast<uint64_t>(bulk);
    }
    while (gTickRemainderMs >= kMsPerTick) {
        gTickRemainderMs -= kMsPerTick;
        ++count;
    }
    return static_cast<uint32_t>(count);
}

}  // namespace

void CTimer::SetTimeSource(TimeSource source) { gTimeSource = source ? source : &Timer_GetTimeMs; }

void CTimer::SetFixedFrameMs(double ms) { gFixedFrameMs = ms > 0.0 ? ms : 0.0; }
bool CTimer::HasFixedFrameTime() { return gFixedFrameMs > 0.0; }

void CTimer::Initialise()
{
    DebugLog("[Debug]: Initialising CTimer...\n");
    ms_timeScale = 1.0f;
    ms_timeStep = 1.0f;
    ms_suspendCount = 0;
    ms_userPause = false;
    ms_codePause = false;
    ms_timeInMillisecondsNonClipped = 0;
    ms_previousTimeInMilliseconds = 0;
    ms_totalTicks = 0;
    ms_ticksThisFrame = 0;
    DebugLog("[DBG-2]: %s\n", "Performance counter not available, using millesecond timer\n");
    // A fresh start carries no fractions from before.
    gRealRemainderMs = 0.0;
    gScaledRemainderMs = 0.0;
    gTickRemainderMs = 0.0;
    gLastUpdateMs = NowMs();
    ms_timeInMilliseconds = ms_previousTimeInMilliseconds;
    ms_frameCounter = 0;
    DMAudio::Instance().RestartTiming(ms_timeInMilliseconds);
    DebugLog("[Debug]: CTimer ready\n");
}

void CTimer::Update()
{
    ms_previousTimeInMilliseconds = ms_timeInMilliseconds;

    const double now = NowMs();
    const double wallMs = now - gLastUpdateMs;
    const double deltaMs = gFixedFrameMs > 0.0 ? gFixedFrameMs : wallMs;
    const double scaledMs = deltaMs * static_cast<double>(ms_timeScale);
    gLastUpdateMs = now;

    ms_ticksThisFrame = CountTicks(deltaMs);
    ms_totalTicks += ms_ticksThisFrame;

    const double real = gRealRemainderMs + wallMs;
    const double scaled = gScaledRemainderMs + scaledMs;
    const double realWhole = std::trunc(real);
    const double scaledWhole = std::trunc(scaled);
    ms_realTimeInMilliseconds += WrappedWholeMs(realWhole);

    const bool paused = GetIsPaused();
    float step = 0.0f;
    if (!paused) {
        ms_timeInMilliseconds += WrappedWholeMs(scaledWhole);
        ms_timeInMillisecondsNonClipped += WrappedWholeMs(scaledWhole);
        step = static_cast<float>(scaledMs / 1000.0 * 50.0);
    }
    // While paused the whole milliseconds of the scaled time are dropped; only the
    // fractions carry on.
    gRealRemainderMs = real - realWhole;
    gScaledRemainderMs = scaled - scaledWhole;

    if (step < kMinTimeStep && !paused && !ms_specialFXStepExemption)
        step = kMinTimeStep;
    ms_timeStepUnclamped = step;
    ms_timeStep = step < kMaxTimeStep ? step : kMaxTimeStep;

    // Unsigned difference: correct across the 32-bit wrap of game time.
    if (ms_timeInMilliseconds - ms_previousTimeInMilliseconds > kMaxFrameMs)
        ms_timeInMilliseconds = ms_previousTimeInMilliseconds + kMaxFrameMs;

    ++ms_frameCounter;
}

void CTimer::BeginPause()
{
    ++ms_suspendCount;
    // 0 from -1 also starts a span: an unmatched EndPause went before.
    if (ms_suspendCount == 1 || ms_suspendCount == 0)
        gSuspendStartMs = NowMs();
}

void CTimer::EndPause()
{
    --ms_suspendCount;
    if (ms_suspendCount == 0)
        gLastUpdateMs += NowMs() - gSuspendStartMs;
}

uint32_t CTimer::GetElapsedSinceUpdateMs()
{
    const double elapsed = NowMs() - gLastUpdateMs;
    if (!(elapsed > 0.0))
        return 0;
    if (elapsed >= 4294967295.0)
        return UINT32_MAX;
    return static_cast<uint32_t>(elapsed);
}

CamControlRecord& CamControl_Get() { return gCamControl; }

void CamControl_Reset() { gCamControl = CamControlRecord{}; }
