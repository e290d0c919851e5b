#pragma once
// The GL3 platform's registration with the engine library. A program that draws
// with GL3 picks it before the engine initialises:
//   rw::Engine::selectPlatform(rw::PLATFORM_GL3, &rw::gl3::renderDevice,
//                              rw::gl3::initializePlatform);
// Initialisation then registers the driver hooks and the native raster and camera
// extensions, and gives the skin plugin its GL3 set-up (Skin.h) to run as it
// attaches; opening the engine fills the GL3 driver record (default pipeline,
// raster operations).

#include "platform/rw/Core.h"

namespace rw::gl3 {

void initializePlatform();
// The driver plugin's hooks (the engine's open and close hook shape).
void* driverOpen(void* driver, int32 offset, int32 size);
void* driverClose(void* driver, int32 offset, int32 size);

// The material effects' GL3 side: its four uniforms and a driver plugin with empty
// hooks. Called once, when the material-effects plugin attaches.
void initMatFX();
// Handles of u_texMatrix, u_fxparams, u_colorClamp, u_envColor.
extern int32 u_texMatrix, u_fxparams, u_colorClamp, u_envColor;

}  // namespace rw::gl3
