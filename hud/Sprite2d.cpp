// Screen sprites and the world-to-screen projection.
//  1. Frame constants and textures
//  2. Draw-list forms
//  3. Immediate forms and the scratch vertices
//  4. The glyph batch
//  5. Projection
//  6. Projected sprites and their batch

#include "hud/Sprite2d.h"

#include <cmath>
#include <cstring>

#include "gl3/Device.h"
#include "hud/ImGuiOverlay.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Core.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Raster.h"
#include "src/core/Rect.h"
#include "src/core/DebugLog.h"
#include "src/core/Vector.h"
#include "src/fakerw/fake.h"

namespace {

// ---- 1. Frame constants and textures ----

struct Sprite2dFrame {
    // The three defaults agree with each other (near 0.1, its reciprocal 10), so a vertex built
    // before the first Sprite2d_InitPerFrame still gets a usable w.
    float recipNear = 1.0f / 0.1f;
    float nearZ = 0.0f;  // near screen z of the 2D path
    float nearClip = 0.1f;
};
Sprite2dFrame gSpriteFrame;
rw::Im2DVertex gSpriteScratch[kSprite2dScratchVertices];

// Room for 97 quads by vertices. Sprite2d_AddToBuffer flushes right after the 96th, when 384
// vertices and 576 indices are in use, so its unchecked writes stay inside both arrays.
constexpr int kSpriteBatchVertices = 384 + 4;
constexpr int kSpriteBatchIndices = 1018 + 6;
rw::Im2DVertex gGlyphVertices[kSpriteBatchVertices];
uint16_t gGlyphIndices[kSpriteBatchIndices];
int32_t gGlyphVertexCount = 0, gGlyphIndexCount = 0;

bool gSpriteFirstPerson = false;
float gSpriteFieldOfView = 70.0f;

// Red goes in the low byte and alpha in the high one: {255, 128, 0, 255} gives 0xFF0080FF. Each
// channel is widened before its shift, because an alpha of 128 or more shifted by 24 would
// overflow an int.
uint32_t SpritePack(Sprite2dColour c)
{
    return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}

// Every vertex gets the near clip as w, so a flat quad has one w throughout and its texture is not
// bent by perspective. SpriteProjectedVertex replaces w afterwards for sprites that have a depth.
void SpriteVertex(rw::Im2DVertex& v, float x, float y, float z, Sprite2dColour c, float u, float tv)
{
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = gSpriteFrame.nearClip;
    v.color = {c.r, c.g, c.b, c.a};
    v.u = u;
    v.v = tv;
}

// Render state values travel as void*. The number itself is stored in the pointer, which is not an
// address and must not be dereferenced.
void* SpriteState(uint32_t v) { return reinterpret_cast<void*>(uintptr_t(v)); }

}  // namespace

void Sprite2d_InitPerFrame()
{
    // Glyphs still waiting from the last frame are dropped here, not drawn, so text has to be
    // flushed before the frame ends.
    gGlyphVertexCount = gGlyphIndexCount = 0;
    // With no camera open the near clip of the earlier frame stays in force.
    if (rw::Camera* camera = rw::Engine::currentCamera())
        gSpriteFrame.nearClip = camera->nearPlane;
    // A zero near plane would make the reciprocal below infinite.
    if (gSpriteFrame.nearClip <= 0)
        gSpriteFrame.nearClip = 0.1f;
    gSpriteFrame.recipNear = 1.0f / gSpriteFrame.nearClip;
    const rw::Device* device = rw::Engine::device();
    gSpriteFrame.nearZ = device ? device->zNear : 0.0f;
}

void Sprite2d_Nop() {}

void Sprite2d_Delete(Sprite2d* sprite)
{
    // destroy() gives back the sprite's one reference. Clearing the pointer makes a second call do
    // nothing and lets the sprite be drawn untextured or loaded again.
    if (sprite && sprite->texture) {
        sprite->texture->destroy();
        sprite->texture = nullptr;
    }
}

void Sprite2d_SetTexture(Sprite2d* sprite, const char* name) { Sprite2d_SetTextureWithMask(sprite, name, nullptr); }

void Sprite2d_SetTextureWithMask(Sprite2d* sprite, const char* name, const char* mask)
{
    if (!sprite)
        return;
    // The old texture goes before the new one is looked up, so a null name simply empties the
    // sprite, and a lookup that finds nothing does not leave the previous image showing.
    Sprite2d_Delete(sprite);
    if (!name)
        return;
    // The current dictionary first, then the texture databases (then "replaceme").
    if (RwTexDictionary* current = RwTexDictionaryGetCurrent()) {
        if (RwTexture* texture = RwTexDictionaryFindNamedTexture(current, name)) {
            // The dictionary keeps its own reference. Without this extra one, Sprite2d_Delete
            // would release the dictionary's and leave it with a dangling texture.
            texture->addRef();
            sprite->texture = texture;
            return;
        }
    }
    // The mask matters on this route alone: a texture found in the current dictionary is taken as
    // it is.
    sprite->texture = RwTextureRead(name, mask);
}

void Sprite2d_SetRenderState(const Sprite2d* sprite)
{
    // A missing sprite or texture binds a null raster, which gives plain vertex colours and keeps
    // the texture of an earlier draw from leaking in.
    rw::Engine::setRenderState(rw::gl3::TEXTURERASTER,
                               sprite && sprite->texture ? sprite->texture->raster : nullptr);
}

// ---- 2. Draw-list forms ----

void Sprite2d_DrawWithUVs(const Sprite2d* sprite, const CRect& rect, Sprite2dColour colour, const float uv[8])
{
    // Corners clockwise from the top-left for the draw list; uv given as TL, TR, BL, BR.
    const float p[8] = {rect.left, rect.top, rect.right, rect.top, rect.right, rect.bottom, rect.left, rect.bottom};
    // The last two pairs swap places because the callers' order runs row by row while the corners
    // run around the quad. Passing uv straight through would cross the image over in its lower
    // half.
    const float quv[8] = {uv[0], uv[1], uv[2], uv[3], uv[6], uv[7], uv[4], uv[5]};
    ImGuiOverlay_AddTexturedQuad(sprite ? sprite->texture : nullptr, p, quv, SpritePack(colour));
}

void Sprite2d_DrawWithUVsFiltered(rw::Texture* texture, const CRect& rect, Sprite2dColour colour, const float uv[8])
{
    rw::Engine::setRenderState(rw::gl3::TEXTUREFILTER, SpriteState(rw::Texture::LINEAR));
    Sprite2d sprite;
    sprite.texture = texture;  // borrowed: the draw list takes its own reference
    Sprite2d_DrawWithUVs(&sprite, rect, colour, uv);
}

void Sprite2d_Draw(const Sprite2d* sprite, const CRect& rect, Sprite2dColour colour)
{
    // Row order (TL, TR, BL, BR), as Sprite2d_DrawWithUVs expects; it is not interchangeable with
    // the clockwise table in Sprite2d_DrawTexturedQuad.
    static const float kFullUvs[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    Sprite2d_DrawWithUVs(sprite, rect, colour, kFullUvs);
}

void Sprite2d_DrawAt(const Sprite2d* sprite, float x, float y, float width, float height, Sprite2dColour colour)
{
    // x and y are the top-left corner here, whereas the projected sprites further down take a
    // centre and half sizes.
    CRect rect;
    rect.left = x;
    rect.top = y;
    rect.right = x + width;
    rect.bottom = y + height;
    Sprite2d_Draw(sprite, rect, colour);
}

void Sprite2d_DrawTexturedQuad(const Sprite2d* sprite, const float c[8], Sprite2dColour colour)
{
    // Around the quad: corner 3 (0,0), 4 (1,0), 2 (1,1), 1 (0,1).
    const float p[8] = {c[4], c[5], c[6], c[7], c[2], c[3], c[0], c[1]};
    // Already clockwise, because this call goes to the overlay directly and skips the reordering
    // in Sprite2d_DrawWithUVs.
    static const float kQuadUvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    ImGuiOverlay_AddTexturedQuad(sprite ? sprite->texture : nullptr, p, kQuadUvs, SpritePack(colour));
}

void Sprite2d_DrawFilledRect(const CRect& rect, Sprite2dColour colour) { Sprite2d_Draw(nullptr, rect, colour); }

void Sprite2d_DrawFilledQuad(Sprite2dColour colour, const float corners[8])
{
    Sprite2d_DrawTexturedQuad(nullptr, corners, colour);
}

// ---- 3. Immediate forms and the scratch vertices ----

void Sprite2d_SetVertices(const CRect& r, Sprite2dColour c1, Sprite2dColour c2, Sprite2dColour c3,
                          Sprite2dColour c4)
{
    // The offsets are 1/1024 at both ends, so the quad still spans exactly one texture width and
    // is shifted by a 1024th of it.
    constexpr float lo = 0.0009765625f, hi = 1.0009766f;
    const float z = gSpriteFrame.nearZ;
    // The colours are numbered from the bottom: c1 bottom-left, c2 bottom-right, c3 top-left, c4
    // top-right. Sprite2d_SetQuadVertices numbers its points the same way, p[0..1] being the
    // bottom-left.
    SpriteVertex(gSpriteScratch[0], r.left, r.top, z, c3, lo, lo);
    SpriteVertex(gSpriteScratch[1], r.right, r.top, z, c4, hi, lo);
    SpriteVertex(gSpriteScratch[2], r.right, r.bottom, z, c2, hi, hi);
    SpriteVertex(gSpriteScratch[3], r.left, r.bottom, z, c1, lo, hi);
}

void Sprite2d_SetQuadVertices(Sprite2dColour c1, Sprite2dColour c2, Sprite2dColour c3, Sprite2dColour c4,
                              const float p[8])
{
    const float z = gSpriteFrame.nearZ;
    SpriteVertex(gSpriteScratch[0], p[4], p[5], z, c3, 0, 0);
    SpriteVertex(gSpriteScratch[1], p[6], p[7], z, c4, 1, 0);
    SpriteVertex(gSpriteScratch[2], p[2], p[3], z, c2, 1, 1);
    SpriteVertex(gSpriteScratch[3], p[0], p[1], z, c1, 0, 1);
}

static bool SpriteScratchFits(int32_t count, const float* points)
{
    // Guards the fixed scratch array for both shape builders. On refusal they return 0 and leave
    // the scratch vertices as they were, so a caller can pass the returned count on as the number
    // to draw.
    if (count >= 1 && count <= kSprite2dScratchVertices && points)
        return true;
    DebugLog("[Error]: sprite: a shape of %d points refused (1 to %d)\n", count, kSprite2dScratchVertices);
    return false;
}

int32_t Sprite2d_SetPolygonVertices(int32_t count, const float* points, const float* uvs, Sprite2dColour colour)
{
    if (!SpriteScratchFits(count, points) || !uvs)
        return 0;
    // Polygons sit slightly off the near z while mask vertices lie exactly on it, which keeps the
    // two apart when depth is tested.
    const float z = gSpriteFrame.nearZ + 0.0001f;
    for (int32_t i = 0; i < count; ++i)
        SpriteVertex(gSpriteScratch[i], points[2 * i], points[2 * i + 1], z, colour, uvs[2 * i], uvs[2 * i + 1]);
    return count;
}

int32_t Sprite2d_SetMaskVertices(int32_t count, const float* points)
{
    if (!SpriteScratchFits(count, points))
        return 0;
    for (int32_t i = 0; i < count; ++i) {
        rw::Im2DVertex& v = gSpriteScratch[i];
        // Position and colour are replaced, but u and v are read back from the slot and kept, so
        // they hold whatever the previous shape left there. The colour is fully transparent.
        SpriteVertex(v, points[2 * i], points[2 * i + 1], gSpriteFrame.nearZ, {0, 0, 0, 0}, v.u, v.v);
    }
    return count;
}

// One array serves every immediate form. The next Set or Draw call of this section overwrites it,
// so vertices have to be drawn before another shape is built.
rw::Im2DVertex* Sprite2d_Scratch() { return gSpriteScratch; }

void Sprite2d_DrawImmediate(const Sprite2d* sprite, const CRect& rect, Sprite2dColour c1, Sprite2dColour c2,
                            Sprite2dColour c3, Sprite2dColour c4)
{
    const rw::Device* device = rw::Engine::device();
    if (!device)
        return;
    // The corners are built first and the texture bound last, then four fan vertices give two
    // triangles sharing the top-left corner. Depth and blend states are left as the caller set
    // them.
    Sprite2d_SetVertices(rect, c1, c2, c3, c4);
    Sprite2d_SetRenderState(sprite);
    device->im2DRenderPrimitive(rw::PRIMTYPETRIFAN, gSpriteScratch, 4);
}

void Sprite2d_DrawOpaqueRect(const CRect& rect, Sprite2dColour c1, Sprite2dColour c2, Sprite2dColour c3,
                             Sprite2dColour c4)
{
    const rw::Device* device = rw::Engine::device();
    if (!device)
        return;
    Sprite2d_SetVertices(rect, c1, c2, c3, c4);
    using namespace rw::gl3;
    rw::Engine::setRenderState(TEXTURERASTER, nullptr);
    // With the depth test and depth writes off, the rectangle covers what is already there and
    // leaves no depth behind to hide later draws.
    rw::Engine::setRenderState(ZTESTENABLE, SpriteState(0));
    rw::Engine::setRenderState(ZWRITEENABLE, SpriteState(0));
    rw::Engine::setRenderState(VERTEXALPHA, SpriteState(0));
    device->im2DRenderPrimitive(rw::PRIMTYPETRIFAN, gSpriteScratch, 4);
    // Depth test and writes are switched on whatever they were before. VERTEXALPHA is not switched
    // back, so code that follows and needs blending sets it itself.
    rw::Engine::setRenderState(ZTESTENABLE, SpriteState(1));
    rw::Engine::setRenderState(ZWRITEENABLE, SpriteState(1));
}

// ---- 4. The glyph batch ----

void Sprite2d_AddToBuffer(const CRect& r, Sprite2dColour colour, const float uv[8])
{
    // The batch stores no texture. All its quads are drawn with the raster bound at flush time, so
    // a change of font texture needs a flush before it.
    const int32_t n = gGlyphVertexCount;
    const float z = gSpriteFrame.nearZ;
    SpriteVertex(gGlyphVertices[n + 0], r.left, r.top, z, colour, uv[0], uv[1]);
    SpriteVertex(gGlyphVertices[n + 1], r.right, r.top, z, colour, uv[2], uv[3]);
    SpriteVertex(gGlyphVertices[n + 2], r.right, r.bottom, z, colour, uv[6], uv[7]);
    SpriteVertex(gGlyphVertices[n + 3], r.left, r.bottom, z, colour, uv[4], uv[5]);
    const uint16_t base = uint16_t(n);
    // Triangles (0,1,2) and (3,0,2) share the diagonal from top-left to bottom-right. For the
    // second quad the base is 4 and the indices are 4, 5, 6, 7, 4, 6.
    const uint16_t quad[6] = {base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 3), base,
                              uint16_t(base + 2)};
    std::memcpy(gGlyphIndices + gGlyphIndexCount, quad, sizeof quad);
    gGlyphVertexCount += 4;
    gGlyphIndexCount += 6;
    // n is the count before this quad: at n = 380 the 96th quad has just gone in and the batch is
    // flushed. Testing after the write means a quad always finds room on entry.
    if (n > 376 || gGlyphIndexCount > 1018)
        Sprite2d_FlushBuffer();
}

void Sprite2d_FlushBuffer()
{
    if (gGlyphVertexCount == 0)
        return;
    // Without a started engine (layout in tools and tests) the batch is only emptied.
    const rw::Device* device = rw::Engine::device();
    if (device && device->setRenderState && device->im2DRenderIndexedPrimitive) {
        rw::Engine::setRenderState(rw::gl3::TEXTUREFILTER, SpriteState(rw::Texture::LINEAR));
        device->im2DRenderIndexedPrimitive(rw::PRIMTYPETRILIST, gGlyphVertices, gGlyphVertexCount, gGlyphIndices,
                                           gGlyphIndexCount);
    }
    // Emptied whether or not anything was drawn; otherwise a run without a device would fill the
    // arrays and write past them.
    gGlyphVertexCount = gGlyphIndexCount = 0;
}

int32_t Sprite2d_BufferedVertices() { return gGlyphVertexCount; }

// ---- 5. Projection ----

void ProjectWorldToScreen_SetCameraMode(bool firstPerson, float fieldOfViewDegrees)
{
    gSpriteFirstPerson = firstPerson;
    // ProjectWorldToScreen divides by this angle, so zero and negative values fall back to 70, the
    // angle at which sprite sizes are unscaled.
    gSpriteFieldOfView = fieldOfViewDegrees > 0 ? fieldOfViewDegrees : 70.0f;
}

namespace {
rw::Camera* (*gGameCamera)() = nullptr;
}  // namespace

void ProjectWorldToScreen_SetGameCamera(rw::Camera* (*camera)()) { gGameCamera = camera; }

rw::Camera* ProjectWorldToScreen_Camera()
{
    // A camera in the middle of its update wins. The installed callback serves calls made outside
    // one, and without a callback the result is null and projection fails.
    if (rw::Camera* open = rw::Engine::currentCamera())
        return open;
    return gGameCamera ? gGameCamera() : nullptr;
}

bool ProjectWorldToScreen(const CVector& p, CVector* out, float* widthFactor, float* heightFactor, uint32_t flags)
{
    const rw::Camera* open = rw::Engine::currentCamera();
    const rw::Camera* camera = ProjectWorldToScreen_Camera();
    if (!camera || !out)
        return false;
    // A copy, since the branch below may replace it and the camera's own matrix must stay
    // untouched.
    rw::Matrix m = camera->viewMatrix;
    if (camera != open) {
        // Before its update begins (the game's step and the entities' pre-render) the
        // camera's view matrix is the last frame's: this frame's comes from its frame, as
        // the update makes it (the inverse, x mirrored).
        if (rw::Frame* frame = camera->getFrame(); frame && rw::invert(&m, *frame->getLTM())) {
            m.right.x = -m.right.x;
            m.up.x = -m.up.x;
            m.at.x = -m.at.x;
            m.pos.x = -m.pos.x;
        }
    }
    // From here out holds camera-space values, and they remain there when a depth test below
    // returns false. The size factors are written on success alone, so a caller has to check the
    // result before using any of them.
    out->x = p.x * m.right.x + p.y * m.up.x + p.z * m.at.x + m.pos.x;
    out->y = p.x * m.right.y + p.y * m.up.y + p.z * m.at.y + m.pos.y;
    out->z = p.x * m.right.z + p.y * m.up.z + p.z * m.at.z + m.pos.z;
    // Points are cut off a little beyond the near plane: with a near plane of 0.1 the limit is
    // 1.1, or 0.6 in first person. This also keeps the depth well away from zero before the
    // division.
    const float nearLimit = camera->nearPlane + (gSpriteFirstPerson ? 0.5f : 1.0f);
    if (out->z <= nearLimit)
        return false;
    // Bit 0 of flags asks for the far test; without it, points beyond the far plane are still
    // projected.
    if ((flags & 1) && out->z >= camera->farPlane)
        return false;
    int32_t screenWidth = 0, screenHeight = 0;
    rw::gl3::screenSpaceSize(camera, &screenWidth, &screenHeight);
    const float width = float(screenWidth), height = float(screenHeight);
    const float recip = 1.0f / out->z;
    // The engine's view matrix is the camera's rigid inverse (x to the right of the
    // view, y up); its view window (half the view's size at depth 1) and offset take
    // the point to pixels from the top-left corner, the view's centre in the middle.
    const float windowX = camera->viewWindow.x > 0.0f ? camera->viewWindow.x : 1.0f;
    const float windowY = camera->viewWindow.y > 0.0f ? camera->viewWindow.y : 1.0f;
    // With a window of 1, no offset and a 1920 by 1080 screen, a point at x/z = 0.5 and y/z = 0.5
    // lands at (1440, 270). The minus in y turns view-up into screen-down. out->z stays the camera
    // depth.
    out->x = (0.5f + 0.5f * (out->x * recip - camera->viewOffset.x) / windowX) * width;
    out->y = (0.5f - 0.5f * (out->y * recip - camera->viewOffset.y) / windowY) * height;
    // Pixels per world unit at this depth: 1080 lines, depth 10 and 70 degrees give 108, and 35
    // degrees doubles it to 216. Both factors come from the height, so a square sprite stays
    // square on a wide screen.
    const float factor = recip * (70.0f / gSpriteFieldOfView) * height;
    if (widthFactor)
        *widthFactor = factor;
    if (heightFactor)
        *heightFactor = factor;
    return true;
}

// ---- 6. Projected sprites and their batch ----

namespace {

struct SpriteDepth {
    float recipNear = 1.0f / 0.1f;
    // Used until Sprite_InitBuffer first finds an open camera. The screen size starts at 0, and
    // until it is set SpriteClamp squeezes quads to nothing.
    float nearClip = 0.1f, farClip = 100.0f;
    float nearZ = 0.0f, farZ = 1.0f;  // screen z of the 2D path
    float screenWidth = 0, screenHeight = 0;
};
SpriteDepth gSpriteDepth;

// Six vertices per quad, because this batch is a plain triangle list without indices.
rw::Im2DVertex gSpriteBatch[kSpriteBatchQuads * 6];
int32_t gSpriteBatchCount = 0;
bool gSpriteBatchScreenSpace = false;  // the last quad added was a screen-space one

// Screen z of a vertex at camera depth z.
float SpriteScreenZ(float z)
{
    const SpriteDepth& d = gSpriteDepth;
    const float span = (d.farClip - d.nearClip) * z;
    // Depth 0 would divide by zero, so it maps to the near end.
    if (span == 0)
        return d.nearZ;
    // Maps the near clip to nearZ and the far clip to farZ along the usual perspective curve. With
    // clips 0.1 and 100 and screen z from 0 to 1, depth 1 gives 100 * 0.9 / 99.9, about 0.90, so
    // most of the range is spent close to the camera.
    return d.nearZ + d.farClip * (z - d.nearClip) * (d.farZ - d.nearZ) / span;
}

// Red, green and blue scaled by the intensity; alpha kept.
Sprite2dColour SpriteIntensity(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha)
{
    // The shift divides by 256, so 200 at intensity 128 gives 100, and 255 at full intensity gives
    // 254.
    return {uint8_t(r * intensity >> 8), uint8_t(g * intensity >> 8), uint8_t(b * intensity >> 8), alpha};
}

void SpriteProjectedVertex(rw::Im2DVertex& v, float x, float y, float screenZ, float recipZ, Sprite2dColour c, float u,
                           float tv)
{
    SpriteVertex(v, x, y, screenZ, c, u, tv);
    // Given one over the depth, this restores the depth as w. A zero falls back to the near clip
    // and avoids the division.
    v.w = recipZ != 0 ? 1.0f / recipZ : gSpriteDepth.nearClip;
}

// The quad's edges clamped to the screen; texture coordinates follow the clamped edges.
struct SpriteClamped {
    float x0, y0, x1, y1, u0, v0, u1, v1;
};
SpriteClamped SpriteClamp(float x, float y, float w, float h)
{
    const float sw = gSpriteDepth.screenWidth, sh = gSpriteDepth.screenHeight;
    auto clamp = [](float v, float hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    SpriteClamped q;
    q.x0 = clamp(x - w, sw);
    q.x1 = clamp(x + w, sw);
    q.y0 = clamp(y - h, sh);
    q.y1 = clamp(y + h, sh);
    // Cuts the texture along with the edge. With x = 10, w = 20 the left edge moves from -10 to 0
    // and u0 becomes 10 / 40 = 0.25, so the image is cropped and not squashed. w and h are half
    // sizes. A quad entirely outside collapses to zero area.
    q.u0 = w != 0 ? (q.x0 - (x - w)) / (2 * w) : 0;
    q.u1 = w != 0 ? (q.x1 - (x - w)) / (2 * w) : 1;
    q.v0 = h != 0 ? (q.y0 - (y - h)) / (2 * h) : 0;
    q.v1 = h != 0 ? (q.y1 - (y - h)) / (2 * h) : 1;
    return q;
}

bool SpriteWhollyOffScreen(const float (&cx)[4], const float (&cy)[4])
{
    const float sw = gSpriteDepth.screenWidth, sh = gSpriteDepth.screenHeight;
    auto all = [](const float (&v)[4], auto test) { return test(v[0]) && test(v[1]) && test(v[2]) && test(v[3]); };
    // True when all four corners lie beyond the same screen edge. A turned quad that passes
    // outside a screen corner can fail every test and is then drawn, which costs a little but
    // loses nothing visible.
    return all(cx, [](float v) { return v < 0; }) || all(cy, [](float v) { return v < 0; }) ||
           all(cx, [sw](float v) { return v > sw; }) || all(cy, [sh](float v) { return v > sh; });
}

void SpriteDrawNow(rw::PrimitiveType type, rw::Im2DVertex* vertices, int32_t count)
{
    const rw::Device* device = rw::Engine::device();
    if (device && device->im2DRenderPrimitive)
        device->im2DRenderPrimitive(type, vertices, count);
}

// The slot is in range because SpriteBatchAdded empties a full batch before returning.
rw::Im2DVertex* SpriteBatchSlot() { return &gSpriteBatch[gSpriteBatchCount * 6]; }

void SpriteBatchAdded(bool screenSpace)
{
    // One flag covers the whole batch, so the last quad added decides the depth test for all of
    // them. Flushing between world and screen quads lets each kind have its own setting.
    gSpriteBatchScreenSpace = screenSpace;
    // May draw at once, so it has to be called after all six vertices of the slot are written.
    if (++gSpriteBatchCount >= kSpriteBatchQuads)
        Sprite_FlushBuffer();
}

// The corners of a unit quad by texture coordinate, in the order (0,0), (0,1), (1,1), (1,0).
constexpr float kSpriteCornerU[4] = {0, 0, 1, 1};
constexpr float kSpriteCornerV[4] = {0, 1, 1, 0};

}  // namespace

void Sprite_InitBuffer()
{
    SpriteDepth& d = gSpriteDepth;
    // Without an open camera the clips and screen size from the last call stay in use. Quads
    // already in the batch are kept.
    if (const rw::Camera* camera = rw::Engine::currentCamera()) {
        d.nearClip = camera->nearPlane > 0 ? camera->nearPlane : 0.1f;
        // Keeps the far clip above the near one, so the span in SpriteScreenZ is zero just for
        // depth 0.
        d.farClip = camera->farPlane > d.nearClip ? camera->farPlane : d.nearClip + 1.0f;
        int32_t width = 0, height = 0;
        rw::gl3::screenSpaceSize(camera, &width, &height);
        d.screenWidth = float(width);
        d.screenHeight = float(height);
    }
    d.recipNear = 1.0f / d.nearClip;
    const rw::Device* device = rw::Engine::device();
    d.nearZ = device ? device->zNear : 0.0f;
    d.farZ = device ? device->zFar : 1.0f;
}

void Sprite_AddQuad(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x, float y, float z,
                    float w, float h, float recipZ)
{
    const Sprite2dColour c = SpriteIntensity(r, g, b, intensity, alpha);
    const SpriteClamped q = SpriteClamp(x, y, w, h);
    const float sz = SpriteScreenZ(z);
    rw::Im2DVertex fan[4];
    SpriteProjectedVertex(fan[0], q.x0, q.y0, sz, recipZ, c, q.u0, q.v0);
    SpriteProjectedVertex(fan[1], q.x0, q.y1, sz, recipZ, c, q.u0, q.v1);
    SpriteProjectedVertex(fan[2], q.x1, q.y1, sz, recipZ, c, q.u1, q.v1);
    SpriteProjectedVertex(fan[3], q.x1, q.y0, sz, recipZ, c, q.u1, q.v0);
    SpriteDrawNow(rw::PRIMTYPETRIFAN, fan, 4);
}

void Sprite_AddRotatedQuad(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x, float y,
                           float z, float w, float h, float recipZ, float angle)
{
    rw::Im2DVertex fan[4];
    if (Sprite_RotatedQuadFan(r, g, b, intensity, alpha, x, y, z, w, h, recipZ, angle, fan))
        SpriteDrawNow(rw::PRIMTYPETRIFAN, fan, 4);
}

bool Sprite_RotatedQuadFan(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x, float y,
                           float z, float w, float h, float recipZ, float angle, rw::Im2DVertex fan[4])
{
    if (z < 2.3f) {
        if (z < 1.3f)
            return false;
        // Fades out between depth 2.3 and 1.3. At 1.8 the fade is 127: a red of 200 becomes 99,
        // intensity 255 becomes 126, and together they give 48. Scaling both makes the brightness
        // fall roughly with the square of the fade, while alpha is unchanged.
        const int fade = int((z - 1.3f) * 255.0f);
        r = uint8_t(r * fade >> 8);
        g = uint8_t(g * fade >> 8);
        b = uint8_t(b * fade >> 8);
        intensity = uint8_t(intensity * fade >> 8);
    }
    const float s = std::sin(angle), c = std::cos(angle);
    float cx[4], cy[4];
    for (int i = 0; i < 4; ++i) {
        const float U = 2 * kSpriteCornerU[i] - 1, V = 2 * kSpriteCornerV[i] - 1;
        // The unit corner is turned first and scaled after, so w stays the horizontal and h the
        // vertical extent at any angle. A quarter turn keeps a w by h box and rotates the image
        // inside it, counter-clockwise on screen.
        cx[i] = x + w * (U * c + V * s);
        cy[i] = y + h * (V * c - U * s);
    }
    if (SpriteWhollyOffScreen(cx, cy))
        return false;
    const Sprite2dColour colour = SpriteIntensity(r, g, b, intensity, alpha);
    const float sz = SpriteScreenZ(z);
    for (int i = 0; i < 4; ++i)
        SpriteProjectedVertex(fan[i], cx[i], cy[i], sz, recipZ, colour, kSpriteCornerU[i], kSpriteCornerV[i]);
    return true;
}

void Sprite_BufferQuad(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x, float y, float z,
                       float w, float h, float recipZ)
{
    // A quad clamped to nothing still takes a slot here; the rotated form below drops quads that
    // are off screen.
    const Sprite2dColour c = SpriteIntensity(r, g, b, intensity, alpha);
    const SpriteClamped q = SpriteClamp(x, y, w, h);
    const float sz = SpriteScreenZ(z);
    rw::Im2DVertex* v = SpriteBatchSlot();
    // (top-left, bottom-left, bottom-right) and (top-right, top-left, bottom-right).
    SpriteProjectedVertex(v[0], q.x0, q.y0, sz, recipZ, c, q.u0, q.v0);
    SpriteProjectedVertex(v[1], q.x0, q.y1, sz, recipZ, c, q.u0, q.v1);
    SpriteProjectedVertex(v[2], q.x1, q.y1, sz, recipZ, c, q.u1, q.v1);
    SpriteProjectedVertex(v[3], q.x1, q.y0, sz, recipZ, c, q.u1, q.v0);
    v[4] = v[0];
    v[5] = v[2];
    SpriteBatchAdded(false);
}

void Sprite_BufferRotatedQuad(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x, float y,
                              float z, float w, float h, float recipZ, float angle)
{
    const float s = std::sin(angle), c = std::cos(angle);
    float cx[4], cy[4];
    for (int i = 0; i < 4; ++i) {
        const float U = 2 * kSpriteCornerU[i] - 1, V = 2 * kSpriteCornerV[i] - 1;
        // Here the corner is scaled before it is turned, so the rectangle itself rotates: after a
        // quarter turn it reaches h sideways and w up and down. For w equal to h this matches
        // Sprite_RotatedQuadFan.
        cx[i] = x + U * w * c + V * h * s;
        cy[i] = y - U * w * s + V * h * c;
    }
    if (SpriteWhollyOffScreen(cx, cy))
        return;
    const Sprite2dColour colour = SpriteIntensity(r, g, b, intensity, alpha);
    const float sz = SpriteScreenZ(z);
    rw::Im2DVertex corner[4];
    for (int i = 0; i < 4; ++i)
        SpriteProjectedVertex(corner[i], cx[i], cy[i], sz, recipZ, colour, kSpriteCornerU[i], kSpriteCornerV[i]);
    // (0,0), (0,1), (1,1) and (1,0), (0,0), (1,1).
    rw::Im2DVertex* v = SpriteBatchSlot();
    v[0] = corner[0];
    v[1] = corner[1];
    v[2] = corner[2];
    v[3] = corner[3];
    v[4] = corner[0];
    v[5] = corner[2];
    SpriteBatchAdded(false);
}

void Sprite_SetCornerVertices(int32_t slot, const float p[8], Sprite2dColour c1, Sprite2dColour c2,
                              Sprite2dColour c3, Sprite2dColour c4)
{
    // Writes the slot without counting it. The quad joins the batch when the caller goes on to
    // SpriteBatchAdded, and a slot out of range is ignored.
    if (slot < 0 || slot >= kSpriteBatchQuads)
        return;
    // Corners by texture coordinate (0,0) top-left, (1,0) top-right, (1,1) bottom-right, (0,1) bottom-left.
    rw::Im2DVertex corner[4];
    // The reciprocal of the near clip becomes w = near clip in SpriteProjectedVertex, which
    // matches the near screen z.
    const float z = gSpriteDepth.nearZ, rz = gSpriteDepth.recipNear;
    SpriteProjectedVertex(corner[0], p[0], p[1], z, rz, c3, 0, 0);
    SpriteProjectedVertex(corner[1], p[2], p[3], z, rz, c4, 1, 0);
    SpriteProjectedVertex(corner[2], p[4], p[5], z, rz, c2, 1, 1);
    SpriteProjectedVertex(corner[3], p[6], p[7], z, rz, c1, 0, 1);
    // (0,0), (1,0), (1,1) and (0,1), (0,0), (1,1).
    rw::Im2DVertex* v = &gSpriteBatch[slot * 6];
    v[0] = corner[0];
    v[1] = corner[1];
    v[2] = corner[2];
    v[3] = corner[3];
    v[4] = corner[0];
    v[5] = corner[2];
}

void Sprite_SetRectVertices(int32_t slot, const CRect& r, Sprite2dColour c1, Sprite2dColour c2, Sprite2dColour c3,
                            Sprite2dColour c4)
{
    const float corners[8] = {r.left, r.top, r.right, r.top, r.right, r.bottom, r.left, r.bottom};
    Sprite_SetCornerVertices(slot, corners, c1, c2, c3, c4);
}

void Sprite_BufferScreenQuad(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x, float y,
                             float w, float h)
{
    const Sprite2dColour c = SpriteIntensity(r, g, b, intensity, alpha);
    // x and y are the centre, w and h half sizes. The edges are not clamped to the screen, unlike
    // in Sprite_BufferQuad.
    Sprite_SetRectVertices(gSpriteBatchCount, CRect(x - w, y - h, x + w, y + h), c, c, c, c);
    SpriteBatchAdded(true);
}

void Sprite_BufferRotatedScreenQuad(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x,
                                    float y, float w, float h, float angle)
{
    const float s = std::sin(angle), c = std::cos(angle);
    // In the order (0,0), (1,0), (1,1), (0,1) of texture coordinates.
    static constexpr float kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};
    float corners[8];
    for (int i = 0; i < 4; ++i) {
        const float U = 2 * kU[i] - 1, V = 2 * kV[i] - 1;
        // V runs along w and U along h, so at angle 0 the image lies transposed: texture corner
        // (1,0) lands at the bottom-left (x - w, y + h), and (0,1) at the top-right.
        corners[2 * i] = x + V * w * c + U * h * s;
        corners[2 * i + 1] = y + U * h * c - V * w * s;
    }
    const Sprite2dColour colour = SpriteIntensity(r, g, b, intensity, alpha);
    Sprite_SetCornerVertices(gSpriteBatchCount, corners, colour, colour, colour, colour);
    SpriteBatchAdded(true);
}

void Sprite_FlushBuffer()
{
    if (gSpriteBatchCount <= 0)
        return;
    // Screen-space quads lie on the near plane: they draw over the world, untested.
    if (gSpriteBatchScreenSpace)
        rw::Engine::setRenderState(rw::gl3::ZTESTENABLE, SpriteState(0));
    // The texture and blending are whatever is bound now, so quads with different textures need a
    // flush in between.
    SpriteDrawNow(rw::PRIMTYPETRILIST, gSpriteBatch, gSpriteBatchCount * 6);
    // The test is switched on again regardless of its state before the flush.
    if (gSpriteBatchScreenSpace)
        rw::Engine::setRenderState(rw::gl3::ZTESTENABLE, SpriteState(1));
    gSpriteBatchCount = 0;
}

int32_t Sprite_BufferedQuads() { return gSpriteBatchCount; }
