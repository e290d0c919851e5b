#pragma once
// The sun's shadow map: outdoors by day the world around the local player is drawn once a
// frame from the time cycle's shadow sun into a square depth target, which the scene
// camera carries for the shaders' shadow lookup. The shadow camera is made on the first
// frame that needs it and released when shadows stop applying (indoors, the "shad"
// setting below 2, hours outside 6 to 21) or when the settings change. mainThread only.

#include <cstdint>

namespace rw {
struct Camera;
}

// Area 0, "shad" not negative, hour 6 to 21.
bool ShadowMap_IsEnabled();
// Area 0, "shad" at least 2, hour 6 to 21.
bool ShadowMap_IsHighQuality();

// Quality factor 4 when "shad" exceeds 2, else 2; the map is factor x 1024 pixels a side
// and its view factor x 10 units. Fixed when the camera is made.
int32_t ShadowMap_QualityFactor();
void ShadowMap_CreateCamera();
void ShadowMap_DestroyCamera();
// After the pre-render, before the scene camera's update: renders the map or releases it.
void ShadowMap_Render();
void ShadowMap_OnSettingsChanged();
rw::Camera* ShadowMap_GetCamera();

// The world's entity pass the shadow map draws (the frame's own); null draws nothing.
using ShadowMapWorldPass = void (*)();
void ShadowMap_SetWorldPass(ShadowMapWorldPass pass);
// On only while the world is drawn into the shadow map.
extern bool gShadowPassActive;
