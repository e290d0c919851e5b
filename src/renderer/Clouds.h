#pragma once
// The clouds' drift: five cloud textures from the "particle" dictionary and a drift angle
// and offset that the weather's wind moves each frame. The sky dome turns its texture by
// the drift angle, so the clouds painted on it travel with the wind. mainThread only.

#include <cstdint>

namespace rw {
struct Texture;
}

class CClouds
{
public:
    enum : int32_t { kTextureCount = 5 };

    // With "particle" current, reads "cloud1", "cloud2", "cloud3", "cloudhilit" and
    // "cloudmasked" (the dictionary current before is restored); the drift angle starts at 0.
    static void Initialise();
    static void Shutdown();
    // Per frame, from the weather's wind, the camera's heading and the time step.
    static void Update();
    // The step itself: angle += wind x sin(heading - 0.85) x 0.001 x (ts / 1.6666666);
    // offset = offset + (wind x ts x 0.5 + (ts / 1.6666666) x 0.3) x 60, truncated.
    static void UpdateWith(float wind, float heading, float timeStep);

    inline static rw::Texture* ms_textures[kTextureCount] = {};
    inline static float ms_driftAngle = 0.0f;     // radians about the vertical
    inline static uint32_t ms_driftOffset = 0;
};
