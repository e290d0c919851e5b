#pragma once
// 2D sprites and shapes of the overlay, in pixels of the current camera's raster, top
// left at (0, 0). So far what the loading screen uses: a sprite's texture found by name
// and an untextured rectangle with a colour per corner, drawn at once through the
// immediate mode. mainThread only.

#include "src/core/Rect.h"
#include "src/fakerw/fake.h"

// A texture shown on screen; the sprite holds one reference on it.
struct CSprite2d {
    RwTexture* texture = nullptr;
};

// Releases the sprite's texture, then takes the one named: from the current texture
// dictionary when it holds it, else through RwTextureRead (the texture databases, then
// "replaceme"). With neither the sprite is left without a texture.
void Sprite2d_SetTexture(CSprite2d* sprite, const char* name);
// Releases the sprite's texture.
void Sprite2d_Delete(CSprite2d* sprite);
// An untextured rectangle, each corner in its own colour and the colours blended
// between them.
void Sprite2d_DrawRectCornerColours(const CRect& rect, const RwRGBA& bottomLeft, const RwRGBA& bottomRight,
                                    const RwRGBA& topLeft, const RwRGBA& topRight);
