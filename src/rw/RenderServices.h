#pragma once
// What the scene lights and the render helpers read of their neighbours: the time cycle's
// current values and the camera's zone. One seam: the time cycle installs the game's
// answers at start-up (TimeCycle.cpp) and tests set their own. Without it the default
// object answers a fixed midday (the colours the lights are created with, a high sun and
// black fog) and the camera is never in a sheltered zone. mainThread only.

#include "src/core/Vector.h"

struct RenderColour {
    float red, green, blue;
};

class RenderServices {
public:
    virtual ~RenderServices() = default;

    // The time cycle's current ambient and object ambient colours (0 to 1), directional
    // intensity, sun direction (unit, pointing to the sun) and fog colour (0 to 255).
    virtual RenderColour TimeCycleAmbient();
    virtual RenderColour TimeCycleObjectAmbient();
    virtual float TimeCycleDirectionalIntensity();
    virtual CVector TimeCycleSunDirection();
    virtual void TimeCycleFogColour(int& red, int& green, int& blue);
    // The camera's zone is sheltered (zone flag 8): no lightning flash on the lights.
    virtual bool CameraInShelteredZone();
};

// Null restores the default.
void RenderServices_Set(RenderServices* services);
RenderServices& RenderServices_Get();
