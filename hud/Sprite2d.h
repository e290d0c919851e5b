#pragma once
// Screen sprites and the projection of world points to screen pixels. A Sprite2d holds
// one counted reference to an engine texture (or none). Most drawing goes to the
// debug-window layer's draw list and reaches the screen when its frame ends; the
// immediate forms and the glyph batch draw through the engine's 2D path at once.
// Colours are four bytes red, green, blue, alpha. mainThread only.

#include <cstdint>

#include "platform/rw/Engine.h"

class CRect;
class CVector;

struct Sprite2dColour {
    uint8_t r, g, b, a;
};

struct Sprite2d {
    rw::Texture* texture = nullptr;
};

// Per frame: empties the glyph batch and takes the camera's depth constants.
void Sprite2d_InitPerFrame();
void Sprite2d_Nop();
void Sprite2d_Delete(Sprite2d* sprite);
// The named texture from the current dictionary, else the texture databases (which give
// "replaceme" for a missing name); null: none.
void Sprite2d_SetTexture(Sprite2d* sprite, const char* name);
void Sprite2d_SetTextureWithMask(Sprite2d* sprite, const char* name, const char* mask);
void Sprite2d_SetRenderState(const Sprite2d* sprite);

// Draw list. Texture coordinates run (0,0) top-left to (1,1) bottom-right unless given;
// uv pairs belong to top-left, top-right, bottom-left, bottom-right.
void Sprite2d_DrawAt(const Sprite2d* sprite, float x, float y, float width, float height, Sprite2dColour colour);
void Sprite2d_Draw(const Sprite2d* sprite, const CRect& rect, Sprite2dColour colour);
void Sprite2d_DrawWithUVs(const Sprite2d* sprite, const CRect& rect, Sprite2dColour colour, const float uv[8]);
// Corner 1 takes (0,1), 2 (1,1), 3 (0,0), 4 (1,0).
void Sprite2d_DrawTexturedQuad(const Sprite2d* sprite, const float corners[8], Sprite2dColour colour);
void Sprite2d_DrawFilledRect(const CRect& rect, Sprite2dColour colour);
void Sprite2d_DrawFilledQuad(Sprite2dColour colour, const float corners[8]);

// Immediate path; c1..c4 are the bottom-left, bottom-right, top-left, top-right colours.
void Sprite2d_DrawImmediate(const Sprite2d* sprite, const CRect& rect, Sprite2dColour c1, Sprite2dColour c2,
                            Sprite2dColour c3, Sprite2dColour c4);
void Sprite2d_DrawOpaqueRect(const CRect& rect, Sprite2dColour c1, Sprite2dColour c2, Sprite2dColour c3,
                             Sprite2dColour c4);
// The shared scratch: top-left, top-right, bottom-right, bottom-left.
void Sprite2d_SetVertices(const CRect& rect, Sprite2dColour c1, Sprite2dColour c2, Sprite2dColour c3,
                          Sprite2dColour c4);
const rw::Im2DVertex* Sprite2d_Scratch();

// The glyph batch: 96 rectangles at most before it draws itself; uv as above.
void Sprite2d_AddToBuffer(const CRect& rect, Sprite2dColour colour, const float uv[8]);
void Sprite2d_FlushBuffer();
int32_t Sprite2d_BufferedVertices();

// A world point to screen pixels through the current camera's view matrix: false when it
// lies at or before the near limit (near clip + 1, + 0.5 in first person) or, with flag
// bit 0, at or beyond the far clip. The outputs are written before the tests.
bool ProjectWorldToScreen(const CVector& world, CVector* screen, float* widthFactor, float* heightFactor,
                          uint32_t flags);
// What the camera tells the projection: first-person mode and the field of view.
void ProjectWorldToScreen_SetCameraMode(bool firstPerson, float fieldOfViewDegrees);
