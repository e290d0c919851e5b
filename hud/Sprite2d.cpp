// Screen sprites and the world-to-screen projection.
//  1. Frame constants and textures
//  2. Draw-list forms
//  3. Immediate forms and the scratch vertices
//  4. The glyph batch
//  5. Projection

#include "hud/Sprite2d.h"

#include <cstring>

#include "gl3/Device.h"
#include "hud/ImGuiOverlay.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Raster.h"
#include "src/core/Rect.h"
#include "src/core/Vector.h"
#include "src/fakerw/fake.h"

namespace {

// ---- 1. Frame constants and textures ----

struct Sprite2dFrame {
    float recipNear = 1.0f / 0.1f;
    float nearZ = 0.0f;  // near screen z of the 2D path
    float nearClip = 0.1f;
};
Sprite2dFrame gSpriteFrame;
rw::Im2DVertex gSpriteScratch[4];

constexpr int kSpriteBatchVertices = 384 + 4;
constexpr int kSpriteBatchIndices = 1018 + 6;
rw::Im2DVertex gGlyphVertices[kSpriteBatchVertices];
uint16_t gGlyphIndices[kSpriteBatchIndices];
int32_t gGlyphVertexCount = 0, gGlyphIndexCount = 0;

bool gSpriteFirstPerson = false;
float gSpriteFieldOfView = 70.0f;

uint32_t SpritePack(Sprite2dColour c)
{
    return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}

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

void* SpriteState(uint32_t v) { return reinterpret_cast<void*>(uintptr_t(v)); }

}  // namespace

void Sprite2d_InitPerFrame()
{
    gGlyphVertexCount = gGlyphIndexCount = 0;
    if (rw::Camera* camera = rw::Engine::currentCamera())
        gSpriteFrame.nearClip = camera->nearPlane;
    if (gSpriteFrame.nearClip <= 0)
        gSpriteFrame.nearClip = 0.1f;
    gSpriteFrame.recipNear = 1.0f / gSpriteFrame.nearClip;
    const rw::Device* device = rw::Engine::device();
    gSpriteFrame.nearZ = device ? device->zNear : 0.0f;
}

void Sprite2d_Nop() {}

void Sprite2d_Delete(Sprite2d* sprite)
{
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
    Sprite2d_Delete(sprite);
    if (!name)
        return;
    // The current dictionary first, then the texture databases (then "replaceme").
    if (RwTexDictionary* current = RwTexDictionaryGetCurrent()) {
        if (RwTexture* texture = RwTexDictionaryFindNamedTexture(current, name)) {
            texture->addRef();
            sprite->texture = texture;
            return;
        }
    }
    sprite->texture = RwTextureRead(name, mask);
}

void Sprite2d_SetRenderState(const Sprite2d* sprite)
{
    rw::Engine::setRenderState(rw::gl3::TEXTURERASTER,
                               sprite && sprite->texture ? sprite->texture->raster : nullptr);
}

// ---- 2. Draw-list forms ----

void Sprite2d_DrawWithUVs(const Sprite2d* sprite, const CRect& rect, Sprite2dColour colour, const float uv[8])
{
    // Corners clockwise from the top-left for the draw list; uv given as TL, TR, BL, BR.
    const float p[8] = {rect.left, rect.top, rect.right, rect.top, rect.right, rect.bottom, rect.left, rect.bottom};
    const float quv[8] = {uv[0], uv[1], uv[2], uv[3], uv[6], uv[7], uv[4], uv[5]};
    ImGuiOverlay_AddTexturedQuad(sprite ? sprite->texture : nullptr, p, quv, SpritePack(colour));
}

void Sprite2d_Draw(const Sprite2d* sprite, const CRect& rect, Sprite2dColour colour)
{
    static const float kFullUvs[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    Sprite2d_DrawWithUVs(sprite, rect, colour, kFullUvs);
}

void Sprite2d_DrawAt(const Sprite2d* sprite, float x, float y, float width, float height, Sprite2dColour colour)
{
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
    constexpr float lo = 0.0009765625f, hi = 1.0009766f;
    const float z = gSpriteFrame.nearZ;
    SpriteVertex(gSpriteScratch[0], r.left, r.top, z, c3, lo, lo);
    SpriteVertex(gSpriteScratch[1], r.right, r.top, z, c4, hi, lo);
    SpriteVertex(gSpriteScratch[2], r.right, r.bottom, z, c2, hi, hi);
    SpriteVertex(gSpriteScratch[3], r.left, r.bottom, z, c1, lo, hi);
}

const rw::Im2DVertex* Sprite2d_Scratch() { return gSpriteScratch; }

void Sprite2d_DrawImmediate(const Sprite2d* sprite, const CRect& rect, Sprite2dColour c1, Sprite2dColour c2,
                            Sprite2dColour c3, Sprite2dColour c4)
{
    const rw::Device* device = rw::Engine::device();
    if (!device)
        return;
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
    rw::Engine::setRenderState(ZTESTENABLE, SpriteState(0));
    rw::Engine::setRenderState(ZWRITEENABLE, SpriteState(0));
    rw::Engine::setRenderState(VERTEXALPHA, SpriteState(0));
    device->im2DRenderPrimitive(rw::PRIMTYPETRIFAN, gSpriteScratch, 4);
    rw::Engine::setRenderState(ZTESTENABLE, SpriteState(1));
    rw::Engine::setRenderState(ZWRITEENABLE, SpriteState(1));
}

// ---- 4. The glyph batch ----

void Sprite2d_AddToBuffer(const CRect& r, Sprite2dColour colour, const float uv[8])
{
    const int32_t n = gGlyphVertexCount;
    const float z = gSpriteFrame.nearZ;
    SpriteVertex(gGlyphVertices[n + 0], r.left, r.top, z, colour, uv[0], uv[1]);
    SpriteVertex(gGlyphVertices[n + 1], r.right, r.top, z, colour, uv[2], uv[3]);
    SpriteVertex(gGlyphVertices[n + 2], r.right, r.bottom, z, colour, uv[6], uv[7]);
    SpriteVertex(gGlyphVertices[n + 3], r.left, r.bottom, z, colour, uv[4], uv[5]);
    const uint16_t base = uint16_t(n);
    const uint16_t quad[6] = {base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 3), base,
                              uint16_t(base + 2)};
    std::memcpy(gGlyphIndices + gGlyphIndexCount, quad, sizeof quad);
    gGlyphVertexCount += 4;
    gGlyphIndexCount += 6;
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
    gGlyphVertexCount = gGlyphIndexCount = 0;
}

int32_t Sprite2d_BufferedVertices() { return gGlyphVertexCount; }

// ---- 5. Projection ----

void ProjectWorldToScreen_SetCameraMode(bool firstPerson, float fieldOfViewDegrees)
{
    gSpriteFirstPerson = firstPerson;
    gSpriteFieldOfView = fieldOfViewDegrees > 0 ? fieldOfViewDegrees : 70.0f;
}

bool ProjectWorldToScreen(const CVector& p, CVector* out, float* widthFactor, float* heightFactor, uint32_t flags)
{
    const rw::Camera* camera = rw::Engine::currentCamera();
    if (!camera || !out)
        return false;
    const rw::Matrix& m = camera->viewMatrix;
    out->x = p.x * m.right.x + p.y * m.up.x + p.z * m.at.x + m.pos.x;
    out->y = p.x * m.right.y + p.y * m.up.y + p.z * m.at.y + m.pos.y;
    out->z = p.x * m.right.z + p.y * m.up.z + p.z * m.at.z + m.pos.z;
    const float nearLimit = camera->nearPlane + (gSpriteFirstPerson ? 0.5f : 1.0f);
    if (out->z <= nearLimit)
        return false;
    if ((flags & 1) && out->z >= camera->farPlane)
        return false;
    const float width = camera->frameBuffer ? float(camera->frameBuffer->width) : 0.0f;
    const float height = camera->frameBuffer ? float(camera->frameBuffer->height) : 0.0f;
    const float recip = 1.0f / out->z;
    out->x *= recip * width;
    out->y *= recip * height;
    const float factor = recip * (70.0f / gSpriteFieldOfView) * height;
    if (widthFactor)
        *widthFactor = factor;
    if (heightFactor)
        *heightFactor = factor;
    return true;
}
