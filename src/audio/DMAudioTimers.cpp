/*
 * Keeps the base time and passes it to the manager.
 */
#include "src/audio/AudioManager.h"
#include "src/audio/DMAudio.h"

void DMAudio::RestartTiming(uint32_t time)
{
    m_timerBase = time;
    AudioManager.RestartTiming(time);
}
