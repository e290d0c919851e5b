#pragma once
// The game's clock: the wall clock turned once a frame into game time (scaled,
// pausable, at most 60 ms a frame) and a time step in 1/50 s that every physics and
// animation update multiplies by. "Now" everywhere in the game is GetTimeInMilliseconds()
// (uint32, compare by unsigned difference). mainThread only; no locks.

#include <cstdint>

class CEntity;

class CTimer
{
public:
    // Milliseconds of a monotonic clock; only differences are used.
    using TimeSource = double (*)();

    static void Initialise();
    // The frame step; first thing of every frame.
    static void Update();

    // Suspension around long blocking work (loads, area changes): the suspended span
    // does not count as elapsed time. Nested suspensions count only the outermost span.
    static void BeginPause();
    static void EndPause();

    // Wall-clock ms since the last update, suspended spans excluded (frame pacing).
    static uint32_t GetElapsedSinceUpdateMs();
    static uint32_t GetTicksPerMs() { return 1; }
    static uint32_t GetTimeBarDivisor() { return 20; }
    // The current frame then counts as not having advanced.
    static void SyncPreviousTime() { ms_previousTimeInMilliseconds = ms_timeInMilliseconds; }

    static uint32_t GetTimeInMilliseconds() { return ms_timeInMilliseconds; }
    // Puts game time and the previous frame's at a value (tests reach the 32-bit wrap
    // with it).
    static void SetTimeInMilliseconds(uint32_t ms)
    {
        ms_timeInMilliseconds = ms;
        ms_previousTimeInMilliseconds = ms;
    }
    static uint32_t GetTimeInMillisecondsNonClipped() { return ms_timeInMillisecondsNonClipped; }
    static uint32_t GetPreviousTimeInMilliseconds() { return ms_previousTimeInMilliseconds; }
    static uint32_t GetRealTimeInMilliseconds() { return ms_realTimeInMilliseconds; }
    static uint32_t GetFrameCounter() { return ms_frameCounter; }
    // Frame time in 1/50 s: at most 3, at least 0.01 while the game runs, 0 while paused.
    static float GetTimeStep() { return ms_timeStep; }
    static float GetTimeStepUnclamped() { return ms_timeStepUnclamped; }
    // Collision sub-steps move bodies by part of a frame and put the step back after.
    static void SetTimeStep(float step) { ms_timeStep = step; }
    static float GetTimeScale() { return ms_timeScale; }
    static void SetTimeScale(float scale) { ms_timeScale = scale; }
    // Whole 33.333 ms ticks since start, and those completed during the last update.
    static uint32_t GetTotalTicks() { return ms_totalTicks; }
    static uint32_t GetTicksThisFrame() { return ms_ticksThisFrame; }
    static int32_t GetSuspendCount() { return ms_suspendCount; }

    static bool GetIsUserPaused() { return ms_userPause; }
    static bool GetIsCodePaused() { return ms_codePause; }
    static bool GetIsPaused() { return ms_userPause || ms_codePause; }
    static void SetUserPause(bool paused) { ms_userPause = paused; }
    static void SetCodePause(bool paused) { ms_codePause = paused; }

    // Set by the special effects: while set, a tiny frame keeps its tiny step instead
    // of the 0.01 minimum.
    static void SetSpecialFXStepExemption(bool exempt) { ms_specialFXStepExemption = exempt; }
    static bool GetSpecialFXStepExemption() { return ms_specialFXStepExemption; }

    // The wall clock read by the timer; null restores Timer_GetTimeMs. Tests inject
    // their own so that frames have exact lengths.
    static void SetTimeSource(TimeSource source);
    // Each update then counts ms of game time (0, the default: the wall-clock time since
    // the last update), however long the frame really took; real time stays the wall
    // clock's. Input-scripted runs count in frames, so their frames must mean the same
    // game time on a loaded machine.
    static void SetFixedFrameMs(double ms);
    static bool HasFixedFrameTime();

private:
    static uint32_t ms_timeInMilliseconds;
    static uint32_t ms_timeInMillisecondsNonClipped;
    static uint32_t ms_previousTimeInMilliseconds;
    static uint32_t ms_realTimeInMilliseconds;
    static uint32_t ms_frameCounter;
    static float ms_timeScale;
    static float ms_timeStep;
    static float ms_timeStepUnclamped;
    static bool ms_userPause;
    static bool ms_codePause;
    static bool ms_specialFXStepExemption;
    static uint32_t ms_totalTicks;
    static uint32_t ms_ticksThisFrame;
    static int32_t ms_suspendCount;
};

// The camera's player-control record: the entity the player steers and eight flags.
struct CamControlRecord
{
    CEntity* entity;
    bool flags[8];
};

CamControlRecord& CamControl_Get();
// Clears the record; called once by the game's initialisation.
void CamControl_Reset();
