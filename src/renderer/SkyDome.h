#pragma once
// The sky behind the world, coloured by the time cycle: the view is cleared to the
// horizon colour, and a band from the sky-top colour down to the horizon colour is drawn
// over the screen above the horizon before anything else, depth test and write off.
// Drawn in screen space from the camera's pitch, so it needs no dome model. mainThread
// only; the GL work is recorded into the render-command queue.

#include <cstdint>

namespace rw {
struct Camera;
}

class CSkyDome
{
public:
    // The game camera's sky.
    static void Render();
    // The sky of camera (its frame, view window and frame buffer).
    static void RenderFor(rw::Camera* camera);
    // The screen row of the horizon straight ahead for a view whose forward vector makes
    // elevation `forwardZ` (the z of the unit view direction), with view window height wy
    // and screen height h; may lie off screen.
    static float HorizonRow(float forwardZ, float viewWindowY, float height);
};
