#pragma once
// Licence plates: a plate kind's background picture with its number and region drawn
// over it by the overlay's fonts, rendered into a new 256 x 64 texture "custom_plate".
// Vehicles carry it on their plate material; the app's plate previews draw it on the
// plate model. mainThread only, outside a 2D frame of its own (it suspends the open
// camera and overlay frame and resumes them).

#include <cstdint>

namespace rw {
struct Texture;
}

enum : int32_t { kPlateTextureWidth = 256, kPlateTextureHeight = 64, kPlateKinds = 7 };

// Renderer start: the seven background sprites and the plate camera.
void PlateTextures_Initialise();
void PlateTextures_Shutdown();
// A fresh texture owned by the caller, or null when no plate can be made now (no
// camera, no raster). Kind 1..7; another kind gives a plain white plate. Texts are
// Windows-1251 (ASCII passes as it is).
rw::Texture* RenderPlateTexture(int32_t kind, const char* number, const char* region);
// Once a frame before the scene records (no camera pass open): every vehicle whose plate
// kind asks for a plate and that has none gets its plate rendered. A plate drawn in the
// middle of a pass would take that pass's states (the shadow map's writes no colour).
void PlateTextures_PrepareVehicles();
// True while no camera's update is open, when a plate can be drawn at once.
bool PlateTextures_CanRenderNow();
