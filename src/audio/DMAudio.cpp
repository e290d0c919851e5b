#include "src/audio/DMAudio.h"

DMAudio& DMAudio::Instance()
{
    static DMAudio instance;
    return instance;
}

void DMAudio::SetPaused(bool paused)
{
    if (paused == m_paused)
        return;
    // Pausing the output device and muting the streams belong here once they exist.
    m_paused = paused;
}
