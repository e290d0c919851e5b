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
// As Sprite2d_DrawWithUVs for a bare texture, with linear filtering switched on.
void Sprite2d_DrawWithUVsFiltered(rw::Texture* texture, const CRect& rect, Sprite2dColour colour, const float uv[8]);
// Corner 1 takes (0,1), 2 (1,1), 3 (0,0), 4 (1,0).
void Sprite2d_DrawTexturedQuad(const Sprite2d* sprite, const float corners[8], Sprite2dColour colour);
void Sprite2d_DrawFilledRect(const CRect& rect, Sprite2dColour colour);
void Sprite2d_DrawFilledQuad(Sprite2dColour colour, const float corners[8]);

// Immediate path; c1..c4 are the bottom-left, bottom-right, top-left, top-right colours.
void Sprite2d_DrawImmediate(const Sprite2d* sprite, const CRect& rect, Sprite2dColour c1, Sprite2dColour c2,
                            Sprite2dColour c3, Sprite2dColour c4);
void Sprite2d_DrawOpaqueRect(const CRect& rect, Sprite2dColour c1, Sprite2dColour c2, Sprite2dColour c3,
                             Sprite2dColour c4);
// The shared scratch that the immediate forms draw and callers hand to the 2D path.
// Rectangle: top-left, top-right, bottom-right, bottom-left.
void Sprite2d_SetVertices(const CRect& rect, Sprite2dColour c1, Sprite2dColour c2, Sprite2dColour c3,
                          Sprite2dColour c4);
// Four corners (x1, y1 .. x4, y4) written in the order 3, 4, 2, 1 with texture
// coordinates (0,0), (1,0), (1,1), (0,1); corner n takes colour cn.
void Sprite2d_SetQuadVertices(Sprite2dColour c1, Sprite2dColour c2, Sprite2dColour c3, Sprite2dColour c4,
                              const float corners[8]);
// count points (x, y pairs) with their texture coordinates, just behind the near plane so
// that a mask drawn first hides them. Returns the vertices written: 0 when count is not
// 1 to kSprite2dScratchVertices.
inline constexpr int32_t kSprite2dScratchVertices = 64;
int32_t Sprite2d_SetPolygonVertices(int32_t count, const float* points, const float* uvs, Sprite2dColour colour);
// count points of colour 0 (alpha too) at the near plane: drawn with depth writes on they
// mask what a polygon draws after them. Texture coordinates are left as they were.
int32_t Sprite2d_SetMaskVertices(int32_t count, const float* points);
rw::Im2DVertex* Sprite2d_Scratch();

// The glyph batch: 96 rectangles at most before it draws itself; uv as above.
void Sprite2d_AddToBuffer(const CRect& rect, Sprite2dColour colour, const float uv[8]);
void Sprite2d_FlushBuffer();
int32_t Sprite2d_BufferedVertices();

// A world point to screen pixels through the current camera's view matrix and view
// window (the view's centre in the middle of the screen, y down); with no camera's update
// begun (the game's step, the entities' pre-render) through the game camera's, as its
// update will make them this frame: false when there is neither, or when it
// lies at or before the near limit (near clip + 1, + 0.5 in first person) or, with flag
// bit 0, at or beyond the far clip. The outputs are written before the tests.
bool ProjectWorldToScreen(const CVector& world, CVector* screen, float* widthFactor, float* heightFactor,
                          uint32_t flags);
// The game's scene camera, which projections use while no camera's update has begun (the
// game's wiring installs it; null takes it away), and the camera a projection uses now.
void ProjectWorldToScreen_SetGameCamera(rw::Camera* (*camera)());
rw::Camera* ProjectWorldToScreen_Camera();
// What the camera tells the projection: first-person mode and the field of view.
void ProjectWorldToScreen_SetCameraMode(bool firstPerson, float fieldOfViewDegrees);

// Projected sprites: screen-facing quads at a camera depth, drawn at once or gathered in a
// batch of 64 quads drawn as one triangle list. x, y are screen pixels, z the camera
// depth, w and h half the size in pixels, recipZ one over z; red, green and blue are
// scaled by intensity / 256, alpha is kept. The caller sets the texture beforehand.
inline constexpr int32_t kSpriteBatchQuads = 64;
// The camera's depth constants and the screen size; before each pass of projected sprites.
void Sprite_InitBuffer();
// Clamped to the screen, the texture keeping its place; drawn at once.
void Sprite_AddQuad(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x, float y, float z,
                    float w, float h, float recipZ);
// Rotated by angle (radians); faded out nearer than 2.3, not drawn nearer than 1.3 or
// when wholly off screen.
void Sprite_AddRotatedQuad(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x, float y,
                           float z, float w, float h, float recipZ, float angle);
// The fan of four vertices Sprite_AddRotatedQuad draws, for a caller that gathers them; false
// when it would draw nothing.
bool Sprite_RotatedQuadFan(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x, float y,
                           float z, float w, float h, float recipZ, float angle, rw::Im2DVertex fan[4]);
void Sprite_BufferQuad(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x, float y, float z,
                       float w, float h, float recipZ);
void Sprite_BufferRotatedQuad(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x, float y,
                              float z, float w, float h, float recipZ, float angle);
// At the near plane over (x - w, y - h, x + w, y + h); the batch then draws without the
// depth test.
void Sprite_BufferScreenQuad(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x, float y,
                             float w, float h);
void Sprite_BufferRotatedScreenQuad(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x,
                                    float y, float w, float h, float angle);
void Sprite_FlushBuffer();
int32_t Sprite_BufferedQuads();
// The six vertices of batch quad `slot` (0-63) at the near plane: a rectangle, or four
// corners in the order of texture coordinates (0,0), (1,0), (1,1), (0,1). Colours as for
// Sprite2d: bottom-left, bottom-right, top-left, top-right.
void Sprite_SetRectVertices(int32_t slot, const CRect& rect, Sprite2dColour c1, Sprite2dColour c2, Sprite2dColour c3,
                            Sprite2dColour c4);
void Sprite_SetCornerVertices(int32_t slot, const float corners[8], Sprite2dColour c1, Sprite2dColour c2,
                              Sprite2dColour c3, Sprite2dColour c4);
