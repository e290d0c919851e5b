#pragma once
// The handling record the car tests and benchmarks share: like the sample world's sedan
// (1400 kg, 160 km/h, five gears, rear drive, petrol) on springs of 1.2 between 0.28 and
// -0.14. Callers add what their case needs, then convert it to game units.

#include <cstring>

#include "src/vehicles/HandlingMgr.h"

inline tHandlingData& TestSedanHandling(tHandlingData& h, const char* name)
{
    std::memset(&h, 0, sizeof h);
    std::strncpy(h.m_name, name, sizeof h.m_name - 1);
    h.m_mass = 1400.0f;
    h.m_turnMass = 3400.0f;
    h.m_percentSubmerged = 75;
    h.m_transmission.m_gearCount = 5;
    h.m_transmission.m_maxVelocity = 160.0f;
    h.m_transmission.m_engineAccel = 24.0f;
    h.m_transmission.m_engineInertia = 10.0f;
    h.m_transmission.m_driveType = 'R';
    h.m_transmission.m_engineType = 'P';
    h.m_suspensionForce = 1.2f;
    h.m_suspensionUpper = 0.28f;
    h.m_suspensionLower = -0.14f;
    return h;
}
