#pragma once
// The audio manager. So far only the app pause state; the sample manager, streams and
// entities come with the audio subsystem. mainThread only.

#include <cstdint>

class DMAudio {
public:
    static DMAudio& Instance();

    // Pauses or resumes all audio; acts only when the state changes.
    void SetPaused(bool paused);
    bool IsPaused() const { return m_paused; }

    // The timer hands over the game time (ms) when it is initialised; the manager's own
    // timers count from it.
    void RestartTiming(uint32_t time);
    uint32_t GetTimerBase() const { return m_timerBase; }

    // Starts or stops the sounds of an audio entity (a ped's or vehicle's slot). Does
    // nothing until the audio entities exist.
    void SetAudioEntityActive(int32_t entity, bool active) { (void)entity, (void)active; }

private:
    bool m_paused = false;
    uint32_t m_timerBase = 0;
};
