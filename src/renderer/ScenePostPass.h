#pragma once
// The scene's post pass. While the post-effect renderer exists the frame draws its scene
// into an image of its own (the scene camera's rasters are swapped for an off-screen
// colour texture and depth of the same size when the scene begins); at the end of the
// effects the pass ends the scene's update, gives the camera its view rasters back and
// draws the image onto the view: through the colour cycle's filter, or blurred while the
// pause screen's background blur is on. Without the renderer (no GL context) the scene
// draws straight into the view and there is no pass. mainThread only.

#include <cstdint>

namespace rw {
struct Camera;
}

// Before the scene camera's update begins: points it at the scene image. False (and
// nothing changed) when there is no post-effect renderer or the image cannot be made.
bool ScenePost_BeginScene(rw::Camera* sceneCamera);
// Gives the scene camera its view rasters back (the pass does it; a frame that stops
// early calls it). True when they had been swapped.
bool ScenePost_RestoreView();
// True between ScenePost_BeginScene and the pass (or the restore).
bool ScenePost_SceneImageActive();
// Releases the image and its holder camera.
void ScenePost_Shutdown();

// The contrast pass's values for a colour-cycle filter (three rows of three weights and an
// offset) and the time cycle's two post-effect colours (alpha, red, green, blue): each row's
// weights summed with its own channel's weight scaled by (n x 1.732 + 1.5) x 0.4, n the
// normalised sum of the two colours (1 for a neutral grey, and when both are black); then
// the three offsets.
void ScenePost_ContrastValues(const float filter[12], const int32_t postFx1[4], const int32_t postFx2[4],
                              float out[6]);

// The pause screen's background blur.
void ScenePost_SetPauseBlur(bool on);
bool ScenePost_PauseBlur();

// From the frame's effects: ends the scene camera's update and draws the scene image onto
// the view. Nothing without an image this frame.
void RenderScenePostEffects();
