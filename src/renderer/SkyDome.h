#pragma once
// The sky behind the world, coloured by the time cycle. The sky model (14389, streamed
// once and kept) is drawn around the camera through a pipeline of its own whose shader
// colours each point by its direction from the eye: the horizon colour below, the sky-top
// colour overhead, the sun's disc. The view is cleared to the horizon colour first. Without
// the model (a data folder that lacks it) a band from the sky-top colour down to the
// horizon is drawn in screen space instead.
//
// The reflection passes draw the sky first, depth test and write off. The scene draws the
// dome once its opaque world is down, at the far plane with the depth test on: its shader
// then runs only where no opaque pixel stands, and those pixels come out as when the dome
// is drawn first (nothing blends in the opaque passes, and the dome writes no depth). At night (hours 23 to 4) the star texture stands in for the dome's own; the
// clouds' normal texture shades the clouds on it, and the dome turns about the vertical by
// the clouds' drift angle; a dome without a texture of its own shows no clouds and reads
// no texture. mainThread only; the GL work is recorded into the render-command
// queue.

#include <cstdint>

#include "src/core/Vector.h"

namespace rw {
struct Atomic;
struct Camera;
struct Texture;
}

enum : int32_t { kSkyDomeModelId = 14389 };

class CSkyDome
{
public:
    // Streams the sky model in at once and makes its instance with the sky pipeline;
    // false (logged) when the model is not there.
    static bool Initialise();
    // Takes an atomic on its own frame as the dome (owned from then on: Shutdown destroys
    // it) and gives it the sky pipeline; false when there is one already.
    static bool AdoptInstance(rw::Atomic* atomic);
    static void Shutdown();
    // The game camera's sky, drawn first.
    static void Render();
    // The scene's sky around the game camera, in two places of the world pass: before the
    // world only the band (no dome), after the opaque world only the dome.
    static void RenderBeforeWorld();
    static void RenderBehindWorld();
    // The dome of camera placed around eye, behind what the view's depth holds.
    static void RenderBehindFor(rw::Camera* camera, const CVector& eye, int32_t cameraMode);
    // The sky of camera: the dome placed around eye, else the band.
    static void RenderFor(rw::Camera* camera, const CVector& eye, int32_t cameraMode);
    static rw::Atomic* GetInstance();
    // Reads "ZK_Clouds_Normal" once (Initialise does it); kept until Shutdown.
    static void LoadCloudsNormal();
    // Per frame: from 05:00 to 22:59 the star texture is released, at other hours read.
    static void UpdateStarfield();
    static void UpdateStarfieldFor(int32_t hour);
    static rw::Texture* GetStarTexture();
    // The screen row of the horizon straight ahead for a view whose forward vector makes
    // elevation `forwardZ` (the z of the unit view direction), with view window height wy
    // and screen height h; may lie off screen.
    static float HorizonRow(float forwardZ, float viewWindowY, float height);
    // The sun direction the sky's shader lights with: the negated current sun
    // direction, or straight down at hours below 5 and at 23.
    static CVector SkySunDirection(int32_t hour);
};
