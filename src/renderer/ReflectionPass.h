#pragma once
// The vehicles' environment texture: each frame, before the scene, a square upward view
// around the local player of the sky dome and (at the higher qualities) the buildings,
// drawn with the sphere projection into a texture the vehicle pipeline reads. The "refl"
// setting picks the size: 0 off, 1 128 pixels (sky only), 2 256 and 3 512 (with the
// buildings). Made on the first frame that needs it, released when the quality becomes 0
// or the settings are applied. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

namespace rw {
struct Camera;
struct Texture;
}

// 0 for quality 0 (or out of range), else 128, 256 or 512.
int32_t ReflectionPass_TextureSize(int32_t quality);
void ReflectionPass_CreateCamera();
void ReflectionPass_Destroy();
// The frame's pass around the local player's ped; without one, nothing is drawn.
void ReflectionPass_Render();
// The pass around a given position (null: no ped, nothing drawn).
void ReflectionPass_RenderAt(const CVector* playerPosition);
rw::Camera* ReflectionPass_GetCamera();
// Null while there is no reflection camera.
rw::Texture* ReflectionPass_GetTexture();
