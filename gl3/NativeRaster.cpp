// The GL3 native raster.
//   1. Extension and helpers
//   2. Create (by raster type)
//   3. Lock, unlock and compressed levels
//   4. Image conversion
//   5. Native texture chunk
//   6. Destroy

#include "gl3/NativeRaster.h"

#include "gl3/CMTBuffer.h"
#include "gl3/Device.h"
#include "gl3/RenderCommands.h"
#include "gl3/RenderQueue.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Plugins.h"
#include "platform/rw/Raster.h"
#include "platform/rw/Stream.h"

#include <GLES3/gl3.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace rw::gl3 {

// ---- 1. Extension and helpers --------------------------------------------------------

int32 nativeRasterOffset = -1;

// The result points into the raster's own plugin memory, so it lives no longer than the raster. It
// is null for a null raster and until registerNativeRaster has set the offset, which lets
// destroyNativeRaster pass an fboMate that may be null.
NativeRaster* getNativeRaster(Raster* raster)
{
    if (!raster || nativeRasterOffset < 0)
        return nullptr;
    return static_cast<NativeRaster*>(pluginData(raster, nativeRasterOffset));
}

namespace {

// The on-screen depth buffer of camera rasters (one slot; a new camera raster
// replaces it).
CMTRenderBuffer* gCameraDepthBuffer = nullptr;

// Only forgets the pointers and the framebuffer name; nothing is released or freed. The caller
// either has released them already (destroyNativeRaster) or never owned them (CopyNativeRaster).
void ClearObjects(NativeRaster* natras)
{
    natras->object = nullptr;
    natras->fbo = 0;
    natras->fboMate = nullptr;
    natras->levelStore = nullptr;
}

// Zeroing gives a raster with no object, no mate and framebuffer 0, which the other functions read
// as nothing to release. The level count starts at 1 because rasterLock accepts only levels below
// it.
void* ConstructNativeRaster(void* object, int32 offset, int32)
{
    auto* natras = static_cast<NativeRaster*>(pluginData(object, offset));
    std::memset(natras, 0, sizeof *natras);
    natras->numLevels = 1;
    natras->maxAnisotropy = 1;
    return object;
}

// destroyNativeRaster chooses what to release by the raster's type and finds the extension by
// itself, so the raster's own fields must still be intact when this runs.
void* DestructNativeRaster(void* object, int32, int32)
{
    destroyNativeRaster(static_cast<Raster*>(object));
    return object;
}

// The copy keeps the format, level count and sampling values but owns no GL objects. Without
// ClearObjects both rasters would hold the same texture and framebuffer, and each destructor would
// release them.
void* CopyNativeRaster(void* dst, const void* src, int32 offset, int32)
{
    auto* to = static_cast<NativeRaster*>(pluginData(dst, offset));
    std::memcpy(to, pluginData(src, offset), sizeof *to);
    ClearObjects(to);
    return dst;
}

// For commands whose arguments are all 32-bit words, written in the order given. Commands that
// carry a pointer are recorded by hand, since a pointer needs AddPointer.
void Record(uint32 opcode, std::initializer_list<uint32> arguments)
{
    RenderQueue::BeginCommand(opcode);
    for (uint32 a : arguments)
        RenderQueue::AddUint32(a);
    RenderQueue::EndCommand();
}

// Synchronous: when it returns the cell holds the name.
void GenFramebuffer(uint32* cell)
{
    RenderQueue::BeginCommand(kCmdGenFramebuffer);
    RenderQueue::AddPointer(cell);
    RenderQueue::EndCommand();
}

// The name is forgotten first, while the cell still holds it. The record then carries the cell's
// address, not the name itself.
void DeleteFramebuffer(uint32* cell)
{
    forgetFramebuffer(*cell);
    RenderQueue::BeginCommand(kCmdDeleteFramebuffer);
    RenderQueue::AddPointer(cell);
    RenderQueue::EndCommand();
}

// Acts on the framebuffer bound at that point in the queue, so callers bind theirs first. The
// texture travels as a CMTRaster pointer instead of a GL name; the target is GL_TEXTURE_2D or one
// cube face.
void AttachTexture(uint32 attachment, uint32 textureTarget, CMTRaster* texture, int32 level)
{
    RenderQueue::BeginCommand(kCmdFramebufferTexture2D);
    RenderQueue::AddUint32(GL_FRAMEBUFFER);
    RenderQueue::AddUint32(attachment);
    RenderQueue::AddUint32(textureTarget);
    RenderQueue::AddPointer(texture);
    RenderQueue::AddUint32(uint32(level));
    RenderQueue::EndCommand();
}

// Synchronous (glTexImage2D): `pixels` may be released when it returns.
void TexImage(uint32 target, int32 level, const NativeRaster* natras, int32 width, int32 height,
              const void* pixels)
{
    // The words follow glTexImage2D's own order, with the lone 0 as the border. Null pixels
    // reserve storage of that size without defining its contents, which is how the render targets
    // here are made.
    RenderQueue::BeginCommand(kCmdTexImage2D);
    for (uint32 v : {target, uint32(level), uint32(natras->internalFormat), uint32(width), uint32(height), 0u,
                     uint32(natras->format), uint32(natras->type)})
        RenderQueue::AddUint32(v);
    RenderQueue::AddPointer(pixels);
    RenderQueue::EndCommand();
}

// Belongs with making a texture object: the remembered sampling values describe the object, so
// values kept from an earlier one would not be true of its replacement.
void ResetSampling(NativeRaster* natras)
{
    natras->filterMode = 0;
    natras->addressU = 0;
    natras->addressV = 0;
    natras->maxAnisotropy = 1;
}

bool IsPalettised(int32 format) { return (format & (Raster::PAL4 | Raster::PAL8)) != 0; }

// Ties an engine pixel format to the three GL values that TexImage sends. Here bpp counts bytes,
// not bits: depth is set to bpp * 8 and the stride to width * bpp.
struct TextureFormat {
    int32 pixelFormat;
    int32 internalFormat, format, type, bpp;
    bool alpha;
};

// The formats plain textures and native texture chunks may have; a format without a row is refused
// by both. Camera and cube textures do not use this table and pick their formats themselves.
const TextureFormat kTextureFormats[] = {
    {Raster::C1555, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2, true},
    {Raster::C565, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, false},
    {Raster::C4444, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2, true},
    {Raster::C8888, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, true},
    {Raster::C888, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 3, false},
};

// Only the pixel format bits are compared, so mipmap flags in the same word do not disturb the
// match. Null means no row fits, and the caller reports the error.
const TextureFormat* FindTextureFormat(int32 format)
{
    for (const TextureFormat& f : kTextureFormats)
        if (f.pixelFormat == (format & Raster::PIXELFORMATMASK))
            return &f;
    return nullptr;
}

// These fields must agree with each other, because TexImage uploads with them, PackPixel chooses
// its packing by them, and the buffer strides are built from bpp.
void SetFormat(NativeRaster* natras, int32 internalFormat, int32 format, int32 type, int32 bpp, bool alpha)
{
    natras->internalFormat = internalFormat;
    natras->format = format;
    natras->type = type;
    natras->bpp = bpp;
    natras->hasAlpha = alpha;
}

// The bytes of level `level` as lock hands them out: the saved stride halves with
// the width while that is at least 2, the height halves down to 1.
void LevelLayout(int32 width, int32 height, int32 stride, int32 level, int32* outWidth, int32* outHeight,
                 int32* outStride)
{
    // For 8 x 2 pixels of 4 bytes the stride starts at 32. Level 1 is 4 x 1 with stride 16, level
    // 2 is 2 x 1 with 8, level 3 is 1 x 1 with 4. Halving the stride only together with the width
    // keeps it from falling below one pixel.
    for (int32 i = 0; i < level; ++i) {
        if (width >= 2) {
            stride /= 2;
            width /= 2;
        }
        if (height >= 2)
            height /= 2;
    }
    *outWidth = width;
    *outHeight = height;
    *outStride = stride;
}

}  // namespace

// Has to run before rasters are created: the extension is part of a raster's plugin memory, and
// rasterCreate fails when getNativeRaster finds none.
int32 registerNativeRaster()
{
    nativeRasterOffset = registerPlugin(PLUGINKIND_RASTER, sizeof(NativeRaster), kNativeRasterPlugin,
                                        ConstructNativeRaster, DestructNativeRaster, CopyNativeRaster);
    return nativeRasterOffset;
}

// ---- 2. Create --------------------------------------------------------------------------

namespace {

// Makes the texture object and fixes the format and level count, but gives it no storage. Each
// level gets its storage when rasterUnlock uploads it after a write lock.
Raster* CreateTexture(Raster* raster, NativeRaster* natras)
{
    if (IsPalettised(raster->format)) {
        RWERROR(ERR_FORMAT, "Could not create texture");
        return nullptr;
    }
    const TextureFormat* f = FindTextureFormat(raster->format);
    if (!f) {
        RWERROR(ERR_FORMAT, "Invalid raster format");
        return nullptr;
    }
    SetFormat(natras, f->internalFormat, f->format, f->type, f->bpp, f->alpha);
    raster->depth = f->bpp * 8;
    raster->stride = raster->width * f->bpp;
    // An explicit mipmap raster gets the full chain, and each level can be locked and filled
    // separately. With AUTOMIPMAP only level 0 can be locked, and autogenMipmap records the
    // request.
    if (raster->format & Raster::MIPMAP) {
        if (raster->format & Raster::AUTOMIPMAP) {
            natras->autogenMipmap = 1;
            natras->numLevels = 1;
        } else {
            natras->numLevels = uint8(Raster::calculateNumLevels(raster->width, raster->height));
        }
    }
    // Texture parameters apply to the bound texture, so the new object has to be bound for a
    // moment. The earlier binding is put back afterwards, so creating a raster does not change
    // what the next draw samples.
    CMTRaster* previous = currentTexture2D();
    natras->object = CMTTexture::Create();
    bindTexture2D(natras->object);
    // GL's default maximum level is 1000. Unless it is lowered to the last level the raster has, a
    // mipmapping filter would treat a shorter chain as incomplete. One level gives a maximum of 0.
    Record(kCmdTexParameteri, {GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, uint32(natras->numLevels - 1)});
    ResetSampling(natras);
    bindTexture2D(previous);
    return raster;
}

// The pixel format is forced to C888 whatever the caller asked for, with 3 bytes a pixel. No
// colour object is made, so natras->object stays null and rasterLock treats this type separately.
Raster* CreateCamera(Raster* raster, NativeRaster* natras)
{
    raster->format = (raster->format & ~Raster::PIXELFORMATMASK) | Raster::C888;
    SetFormat(natras, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 3, false);
    raster->depth = 24;
    raster->stride = raster->width * 3;
    // A camera of exactly this size is finished here: no depth buffer is made for it, and one
    // already in the slot stays there.
    if (raster->width == 1920 && raster->height == 1080)
        return raster;
    // The old buffer is kept until the command attaching its successor has been recorded, and only
    // then released.
    CMTRenderBuffer* previous = gCameraDepthBuffer;
    gCameraDepthBuffer = CMTRenderBuffer::Create(uint32(raster->width), uint32(raster->height));
    // Attached to whatever framebuffer is bound when it runs: the view's drawable
    // during the draw call that starts the game.
    RenderQueue::BeginCommand(kCmdFramebufferRenderbuffer);
    RenderQueue::AddUint32(GL_FRAMEBUFFER);
    RenderQueue::AddUint32(GL_DEPTH_ATTACHMENT);
    RenderQueue::AddUint32(GL_RENDERBUFFER);
    // AddPointer does not know the type, so the cast decides which address is stored. It makes
    // this the base class pointer, the same kind AttachTexture records for textures.
    RenderQueue::AddPointer(static_cast<CMTRaster*>(gCameraDepthBuffer));
    RenderQueue::EndCommand();
    if (previous)
        previous->Release();
    return raster;
}

// Makes a colour texture with storage and a framebuffer that renders into it. Formats other than
// C1555, C8888 and LUM8 get GL_RGB8 storage. Both the texture and the framebuffer binding are put
// back at the end.
Raster* CreateCameraTexture(Raster* raster, NativeRaster* natras)
{
    if (IsPalettised(raster->format)) {
        RWERROR(ERR_FORMAT, "Could not create texture");
        return nullptr;
    }
    switch (raster->format & Raster::PIXELFORMATMASK) {
    case Raster::C1555: SetFormat(natras, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2, true); break;
    case Raster::C8888: SetFormat(natras, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, true); break;
    // A floating-point colour target. Transfers use three floats a pixel, so
    // that is its stride's unit.
    case Raster::LUM8: SetFormat(natras, GL_R11F_G11F_B10F, GL_RGB, GL_FLOAT, 12, false); break;
    default: SetFormat(natras, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 3, false); break;
    }
    // The floating-point format stores 11 + 11 + 10 = 32 bits a pixel but is transferred as 12
    // bytes, so bpp * 8 would wrongly give 96. The stride does use the transfer size: 256 pixels
    // take 3072 bytes.
    raster->depth = natras->bpp == 12 ? 32 : natras->bpp * 8;
    raster->stride = raster->width * natras->bpp;
    CMTRaster* previousTexture = currentTexture2D();
    natras->object = CMTTexture::Create();
    bindTexture2D(natras->object);
    TexImage(GL_TEXTURE_2D, 0, natras, raster->width, raster->height, nullptr);
    ResetSampling(natras);
    // Not left on the unit: the stage caches would not know it is there, and a draw
    // into this texture would sample it.
    bindTexture2D(previousTexture);
    const uint32 previous = currentFramebuffer();
    // The name can be bound on the next line only because the generate command has finished by the
    // time this returns.
    GenFramebuffer(&natras->fbo);
    bindFramebuffer(natras->fbo);
    AttachTexture(GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, natras->object, 0);
    bindFramebuffer(previous);
    return raster;
}

}  // namespace

// Gives level 0 new storage, either full size or a single pixel, on the same texture object, so
// the framebuffer attachment stays as it is. The old contents are lost in both directions. The
// raster's width and height are not changed, which is how a later call finds the full size again.
void setCameraTextureStorage(Raster* raster, bool full)
{
    NativeRaster* natras = getNativeRaster(raster);
    if (!natras || !natras->object || raster->type != Raster::CAMERATEXTURE)
        return;
    CMTRaster* previousTexture = currentTexture2D();
    bindTexture2D(natras->object);
    TexImage(GL_TEXTURE_2D, 0, natras, full ? raster->width : 1, full ? raster->height : 1, nullptr);
    bindTexture2D(previousTexture);
}

namespace {

// C8888 keeps its alpha; other pixel formats become GL_RGB8. All six faces get the raster's width
// and height, and GL requires cube faces to be square. Only the camera variant also gets a
// framebuffer.
Raster* CreateCubeTexture(Raster* raster, NativeRaster* natras)
{
    if (IsPalettised(raster->format)) {
        RWERROR(ERR_FORMAT, "Could not create texture");
        return nullptr;
    }
    if ((raster->format & Raster::PIXELFORMATMASK) == Raster::C8888)
        SetFormat(natras, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, true);
    else
        SetFormat(natras, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 3, false);
    raster->depth = natras->bpp * 8;
    raster->stride = raster->width * natras->bpp;
    CMTRaster* previousTexture = currentTexture2D();
    natras->object = CMTTexture::Create();
    bindTextureCube(natras->object);
    // The six face targets are consecutive GL values starting at positive X, so adding the face
    // number selects the face.
    for (uint32 face = 0; face < 6; ++face)
        TexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, natras, raster->width, raster->height, nullptr);
    // Only level 0 exists, and GL's default minifying filter expects mipmaps. Without a plain
    // linear filter the cube would be incomplete and could not be sampled.
    Record(kCmdTexParameteri, {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR});
    Record(kCmdTexParameteri, {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR});
    for (uint32 wrap : {GL_TEXTURE_WRAP_R, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T})
        Record(kCmdTexParameteri, {GL_TEXTURE_CUBE_MAP, wrap, GL_CLAMP_TO_EDGE});
    bindTexture2D(previousTexture);
    if (raster->type == Raster::CUBECAMERATEXTURE) {
        GenFramebuffer(&natras->fbo);
        bindFramebuffer(natras->fbo);
        // Each face in turn; the last stays attached.
        for (uint32 face = 0; face < 6; ++face)
            AttachTexture(GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, natras->object, 0);
        bindFramebuffer(0);
    }
    return raster;
}

// The result can be sampled as well as used as a depth attachment. No framebuffer is made here:
// when the raster is destroyed, the depth is detached from the framebuffer of its fboMate.
Raster* CreateDepthTexture(Raster* raster, NativeRaster* natras)
{
    SetFormat(natras, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4, false);
    raster->depth = 32;
    raster->stride = raster->width * 4;
    CMTRaster* previousTexture = currentTexture2D();
    natras->object = CMTTexture::Create();
    bindTexture2D(natras->object);
    TexImage(GL_TEXTURE_2D, 0, natras, raster->width, raster->height, nullptr);
    // A shadow sampler then returns the result of a comparison instead of the stored depth. With
    // GL_LEQUAL a reference of 0.4 against a stored 0.5 passes, and 0.6 fails.
    Record(kCmdTexParameteri, {GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE});
    Record(kCmdTexParameteri, {GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL});
    bindTexture2D(previousTexture);
    return raster;
}

}  // namespace

// Fills in the GL side of a raster whose type, format, flags and size are already set. Null means
// failure. A raster returned with DONTALLOCATE set is a success without a GL object;
// createTextureRaster can give it one later.
Raster* rasterCreate(Raster* raster)
{
    NativeRaster* natras = getNativeRaster(raster);
    if (!natras) {
        RWERROR(ERR_PLATFORM, "Raster made without the GL3 extension");
        return nullptr;
    }
    natras->isCompressed = 0;
    natras->hasAlpha = 0;
    natras->numLevels = 1;
    // An empty raster is valid but gets no GL object. Setting the flag marks it as unallocated for
    // later code.
    if (raster->width == 0 || raster->height == 0) {
        raster->flags |= Raster::DONTALLOCATE;
        raster->stride = 0;
        return raster;
    }
    if (raster->flags & Raster::DONTALLOCATE)
        return raster;
    Raster* result = nullptr;
    switch (raster->type) {
    case Raster::NORMAL:
    case Raster::TEXTURE: result = CreateTexture(raster, natras); break;
    case Raster::ZBUFFER:
        // A renderbuffer can be attached but not sampled or read through a texture target, so this
        // type has no lock: IsTextureType leaves it out and rasterLock returns null.
        natras->object = CMTRenderBuffer::Create(uint32(raster->width), uint32(raster->height));
        SetFormat(natras, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4, false);
        result = raster;
        break;
    case Raster::CAMERA: result = CreateCamera(raster, natras); break;
    case Raster::CAMERATEXTURE: result = CreateCameraTexture(raster, natras); break;
    case Raster::CUBETEXTURE:
    case Raster::CUBECAMERATEXTURE: result = CreateCubeTexture(raster, natras); break;
    case Raster::DEPTHTEXTURE: result = CreateDepthTexture(raster, natras); break;
    default: RWERROR(ERR_FORMAT, "Invalid raster format"); return nullptr;
    }
    if (!result)
        return nullptr;
    // A lock overwrites width, height, stride and pixels with those of the locked level. These
    // copies are what RestoreAfterLock puts back and what the level sizes are computed from.
    raster->originalWidth = raster->width;
    raster->originalHeight = raster->height;
    raster->originalStride = raster->stride;
    raster->originalPixels = raster->pixels;
    return raster;
}

// Prepares a raster for compressed data in a GL format named by the caller. Only the texture
// object and its level limit are made; the levels follow through rasterSetCompressedLevel or a
// write lock. A raster without the extension or with an empty size is refused.
bool32 createTextureRaster(Raster* raster, int32 numLevels, int32 depth, int32 internalFormat, int32 format,
                           int32 type, bool hasAlpha)
{
    NativeRaster* natras = getNativeRaster(raster);
    if (!natras || raster->width <= 0 || raster->height <= 0) {
        RWERROR(ERR_INVALIDARG, "Texture raster cannot be prepared");
        return 0;
    }
    SetFormat(natras, internalFormat, format, type, 4, hasAlpha);
    raster->depth = depth;
    raster->stride = raster->width;
    natras->isCompressed = 1;
    natras->numLevels = 1;
    if (raster->format & Raster::MIPMAP) {
        if (raster->format & Raster::AUTOMIPMAP) {
            natras->autogenMipmap = 1;
        } else {
            const int32 chain = Raster::calculateNumLevels(raster->width, raster->height);
            // Kept between 1 and the full chain for this size. If the chain is 9 levels, a request
            // for 0 gives 1, 5 stays 5 and 12 gives 9.
            natras->numLevels = uint8(numLevels < 1 ? 1 : numLevels > chain ? chain : numLevels);
        }
    }
    CMTRaster* previous = currentTexture2D();
    if (natras->object) {
        forgetTexture(natras->object);
        natras->object->Release();
    }
    natras->object = CMTTexture::Create();
    bindTexture2D(natras->object);
    Record(kCmdTexParameteri, {GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, uint32(natras->numLevels - 1)});
    ResetSampling(natras);
    bindTexture2D(previous);
    raster->originalStride = raster->stride;
    // The raster has a texture object from here on, so it no longer counts as unallocated.
    raster->flags &= ~Raster::DONTALLOCATE;
    return 1;
}

// ---- 3. Lock, unlock and compressed levels ------------------------------------------------

namespace {

// The types that are locked level by level and uploaded through GL_TEXTURE_2D. Cube, depth and
// z-buffer rasters are not among them, and cameras have their own branch in rasterLock.
bool IsTextureType(int32 type)
{
    return type == Raster::NORMAL || type == Raster::TEXTURE || type == Raster::CAMERATEXTURE;
}

// One pixel read back as RGBA8 in the raster's transfer format.
void PackPixel(const NativeRaster* natras, const uint8* rgba, uint8* out)
{
    // The low bits of each channel are dropped. For 5-6-5, red 255, green 128 and blue 8 become
    // 31, 32 and 1, packed as 0xFC01. In 5-5-5-1 alpha keeps only its top bit, so 127 becomes 0
    // and 128 becomes 1.
    const uint32 r = rgba[0], g = rgba[1], b = rgba[2], a = rgba[3];
    uint16 packed;
    switch (natras->type) {
    case GL_UNSIGNED_SHORT_5_6_5: packed = uint16((r >> 3) << 11 | (g >> 2) << 5 | b >> 3); break;
    case GL_UNSIGNED_SHORT_4_4_4_4: packed = uint16((r >> 4) << 12 | (g >> 4) << 8 | (b >> 4) << 4 | a >> 4); break;
    case GL_UNSIGNED_SHORT_5_5_5_1: packed = uint16((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3) << 1 | a >> 7); break;
    default:
        std::memcpy(out, rgba, natras->format == GL_RGBA ? 4 : 3);
        return;
    }
    std::memcpy(out, &packed, 2);
}

// Reads the level back through a temporary framebuffer. GL promises only RGBA8 (or
// RGBA floats) for a read, so that is what is read, tightly packed, and then
// turned into the raster's own format and stride.
void ReadBack(const NativeRaster* natras, int32 level, int32 width, int32 height, int32 stride, uint8* buffer)
{
    // Float rasters are read as four floats, 16 bytes a pixel, and others as four bytes. The
    // raster's own layout may be smaller, so the read goes to a separate buffer first.
    const bool floats = natras->type == GL_FLOAT;
    const size_t readBpp = floats ? 16 : 4;
    std::vector<uint8> read(size_t(width) * size_t(height) * readBpp);
    const uint32 previous = currentFramebuffer();
    uint32 framebuffer = 0;
    GenFramebuffer(&framebuffer);
    bindFramebuffer(framebuffer);
    AttachTexture(GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, natras->object, level);
    // The read buffer has no room for row padding. At an alignment of 8, for example, a row of 3
    // pixels would take 16 bytes instead of 12, and the read would run past the end.
    Record(kCmdPixelStorei, {GL_PACK_ALIGNMENT, 1});
    RenderQueue::BeginCommand(kCmdReadPixels);
    for (uint32 v : {0u, 0u, uint32(width), uint32(height), uint32(GL_RGBA), uint32(floats ? GL_FLOAT : GL_UNSIGNED_BYTE)})
        RenderQueue::AddUint32(v);
    // The conversion loop below uses this memory at once, and it is freed on return, so the
    // command has to have finished when EndCommand returns.
    RenderQueue::AddPointer(read.data());
    RenderQueue::EndCommand();
    // Rebinding comes before the delete because GL falls back to framebuffer 0 when the bound one
    // is deleted, which would lose the caller's target.
    bindFramebuffer(previous);
    DeleteFramebuffer(&framebuffer);
    // Source rows are tight while destination rows advance by the raster's stride, so each side
    // computes its own row start. Float pixels lose their fourth component, going from 16 to 12
    // bytes.
    for (int32 y = 0; y < height; ++y) {
        const uint8* in = read.data() + size_t(y) * size_t(width) * readBpp;
        uint8* out = buffer + size_t(y) * size_t(stride);
        for (int32 x = 0; x < width; ++x) {
            if (floats)
                std::memcpy(out + size_t(x) * 12, in + size_t(x) * 16, 12);
            else
                PackPixel(natras, in + size_t(x) * 4, out + size_t(x) * size_t(natras->bpp));
        }
    }
}

// Overwrites the pixels pointer without freeing it, so a lock buffer must be freed first. A
// lockMode of 0 is what marks the raster as unlocked.
void RestoreAfterLock(Raster* raster)
{
    raster->width = raster->originalWidth;
    raster->height = raster->originalHeight;
    raster->stride = raster->originalStride;
    raster->pixels = raster->originalPixels;
    raster->lockMode = 0;
}

}  // namespace

// Hands out a new buffer for one level and makes the raster describe that level until
// rasterUnlock, which frees the buffer. There is one pixels field, so only one level can be locked
// at a time. Null means a bad level, no memory or a type without locks, and the raster is then
// unchanged.
uint8* rasterLock(Raster* raster, int32 level, int32 lockMode)
{
    NativeRaster* natras = getNativeRaster(raster);
    if (!natras)
        return nullptr;
    if (IsTextureType(raster->type)) {
        if (level < 0 || level >= natras->numLevels) {
            RWERROR(ERR_INVALIDARG, "Raster level %d cannot be locked", level);
            return nullptr;
        }
        int32 width, height, stride;
        LevelLayout(raster->originalWidth, raster->originalHeight, raster->originalStride, level, &width,
                    &height, &stride);
        // Zeroed, so a level nothing could fill reads as zeros.
        auto* buffer = static_cast<uint8*>(engineCalloc(size_t(stride > 0 ? stride : 1), size_t(height),
                                                        MEMHINT_FUNCTION));
        if (!buffer)
            return nullptr;
        raster->width = width;
        raster->height = height;
        raster->stride = stride;
        // The contents are fetched unless LOCKNOFETCH is given, and LOCKREAD fetches even then. So
        // a plain write lock starts with the current pixels and may change just some of them.
        // Compressed rasters are not read back; their buffer starts as zeros.
        const bool fetch = !(lockMode & Raster::LOCKNOFETCH) || (lockMode & Raster::LOCKREAD);
        if (fetch && !natras->isCompressed && natras->object)
            ReadBack(natras, level, width, height, stride, buffer);
        raster->pixels = buffer;
        raster->lockMode = lockMode;
        raster->lockedLevel = level;
        return buffer;
    }
    // The buffer has the size of the current viewport, not of the raster, and nothing is read into
    // it. rasterUnlock uploads nothing for this type, so what is written there is discarded.
    if (raster->type == Raster::CAMERA) {
        int32 width, height;
        currentViewportSize(&width, &height);
        auto* buffer = static_cast<uint8*>(
            engineCalloc(size_t(width > 0 ? width : 1) * size_t(natras->bpp), size_t(height > 0 ? height : 1),
                         MEMHINT_FUNCTION));
        if (!buffer)
            return nullptr;
        raster->width = width;
        raster->height = height;
        raster->stride = width * natras->bpp;
        raster->pixels = buffer;
        raster->lockMode = lockMode;
        raster->lockedLevel = level;
        return buffer;
    }
    return nullptr;
}

// Uploads only after a write lock; a read lock just frees its buffer. The size comes from the
// raster as the lock left it, but the level comes from the argument, so the caller must pass the
// level it locked.
void rasterUnlock(Raster* raster, int32 level)
{
    NativeRaster* natras = getNativeRaster(raster);
    // Not locked, so there is nothing to free. A lock taken with mode 0 would also end here, so
    // callers need to pass at least one lock flag.
    if (!raster->lockMode || !raster->pixels)
        return;
    if (natras && IsTextureType(raster->type) && (raster->lockMode & Raster::LOCKWRITE) && natras->object) {
        CMTRaster* previous = currentTexture2D();
        bindTexture2D(natras->object);
        if (natras->isCompressed) {
            uploadCompressedLevel(GL_TEXTURE_2D, level, natras->internalFormat, raster->width, raster->height,
                                  raster->pixels, uint32(raster->stride) * uint32(raster->height));
        } else {
            // Rows in the lock buffer are not padded. Five pixels of 3 bytes take 15 bytes, while
            // GL's default alignment of 4 would step 16 and skew each following row.
            Record(kCmdPixelStorei, {GL_UNPACK_ALIGNMENT, 1});
            TexImage(GL_TEXTURE_2D, level, natras, raster->width, raster->height, raster->pixels);
        }
        bindTexture2D(previous);
    }
    // Neither upload path needs the buffer any more: TexImage has finished with it, and
    // uploadCompressedLevel works from its own copy.
    engineFree(raster->pixels);
    RestoreAfterLock(raster);
}

// The upload may run after this returns, so it gets a private copy and the caller may free its
// data at once. It goes to the texture bound to the target, which the caller binds first. Without
// data or size the record carries a null pointer.
void uploadCompressedLevel(uint32 target, int32 level, int32 internalFormat, int32 width, int32 height,
                           const void* data, uint32 size)
{
    uint8* block = nullptr;
    if (data && size) {
        block = new uint8[size];
        std::memcpy(block, data, size);
    }
    RenderQueue::BeginCommand(kCmdCompressedTexImage2D);
    for (uint32 v : {target, uint32(level), uint32(internalFormat), uint32(width), uint32(height), 0u, size})
        RenderQueue::AddUint32(v);
    RenderQueue::AddPointer(block);
    // The executor frees the block after the upload; a dropped record frees nothing.
    if (!RenderQueue::EndCommand())
        delete[] block;
}

// Fills one compressed level directly from the caller's data without a lock buffer. It returns 0
// unless createTextureRaster has made the raster compressed and the level is within the count
// chosen there.
bool32 rasterSetCompressedLevel(Raster* raster, int32 level, const uint8* data, uint32 size)
{
    NativeRaster* natras = getNativeRaster(raster);
    if (!natras || !IsTextureType(raster->type) || !natras->isCompressed || !natras->object)
        return 0;
    if (level < 0 || level >= natras->numLevels || !data || size == 0) {
        RWERROR(ERR_INVALIDARG, "Compressed level %d of %u bytes refused", level, size);
        return 0;
    }
    // A shift can reach 0 on the shorter side, but a GL level is at least 1 pixel. At level 7, 256
    // x 64 gives 2 x 0, which is uploaded as 2 x 1.
    int32 width = raster->originalWidth >> level;
    int32 height = raster->originalHeight >> level;
    CMTRaster* previous = currentTexture2D();
    bindTexture2D(natras->object);
    uploadCompressedLevel(GL_TEXTURE_2D, level, natras->internalFormat, width > 0 ? width : 1,
                          height > 0 ? height : 1, data, size);
    bindTexture2D(previous);
    RestoreAfterLock(raster);
    return 1;
}

int32 rasterNumLevels(Raster* raster)
{
    NativeRaster* natras = getNativeRaster(raster);
    return natras ? natras->numLevels : 1;
}

// ---- 4. Image conversion ----------------------------------------------------------------------

bool32 imageFindRasterFormat(Image* image, int32 type, int32* width, int32* height, int32* depth, int32* format)
{
    int32 d, f;
    // 16-bit images map to C1555 and 24-bit ones to C888. For 32-bit and palettised images the
    // alpha test decides, so an opaque 32-bit image gets a 24-bit raster. For other depths the
    // outputs are left unwritten.
    if (image->depth == 16) {
        d = 16;
        f = Raster::C1555;
    } else if (image->depth == 24) {
        d = 24;
        f = Raster::C888;
    } else if (image->depth == 32 || image->depth <= 8) {
        const bool alpha = image->hasAlpha();
        d = alpha ? 32 : 24;
        f = alpha ? Raster::C8888 : Raster::C888;
    } else {
        RWERROR(ERR_FORMAT, "Invalid raster format");
        return 0;
    }
    *width = image->width;
    *height = image->height;
    *depth = d;
    *format = f | type;
    return 1;
}

namespace {

// A 32-bit copy of a palettised image; null when it cannot be made.
Image* ExpandedCopy(const Image* image)
{
    Image* copy = Image::create(image->width, image->height, 32);
    if (!copy || !copy->allocate() || !image->pixels || !image->palette) {
        if (copy)
            copy->destroy();
        return nullptr;
    }
    // Palettised pixels take one byte each even at depth 4, so only the number of colours differs.
    // The remainder keeps the index inside the palette: 19 in a 16-colour image reads entry 3.
    const int32 entries = image->depth == 4 ? 16 : 256;
    for (int32 y = 0; y < image->height; ++y)
        for (int32 x = 0; x < image->width; ++x) {
            const int32 index = image->pixels[size_t(y) * size_t(image->stride) + size_t(x)] % entries;
            std::memcpy(copy->pixels + size_t(y) * size_t(copy->stride) + size_t(x) * 4, image->palette + index * 4,
                        4);
        }
    return copy;
}

// Images keep the alpha bit of a 16-bit pixel on top, while GL's 5-5-5-1 keeps it at the bottom.
// Moving it round by one also lines up the colours: 0xFC00, opaque full red, becomes 0xF801.
uint16 RotateLeft1(uint16 p) { return uint16((p << 1) | (p >> 15)); }
// The exact inverse for reading back: 0xF801 becomes 0xFC00 again.
uint16 RotateRight1(uint16 p) { return uint16((p >> 1) | (p << 15)); }

}  // namespace

// Fills level 0 of a texture raster. The caller's image is not changed: a palettised one is
// converted through a temporary copy, which each later exit destroys. If the caller already holds
// a lock, the pixels go into that buffer and the upload waits for the caller's own unlock.
bool32 rasterFromImage(Raster* raster, Image* image)
{
    if (!raster || !image || !image->pixels || raster->type != Raster::TEXTURE) {
        RWERROR(ERR_FORMAT, "Invalid raster format");
        return 0;
    }
    Image* expanded = nullptr;
    if (image->depth <= 8) {
        expanded = ExpandedCopy(image);
        if (!expanded)
            return 0;
        image = expanded;
    }
    const int32 pixelFormat = raster->format & Raster::PIXELFORMATMASK;
    // 16-bit images go only into C1555; 24-bit and 32-bit ones go into either 8-bit-per-channel
    // format. An expanded palettised image has 32 bits by now and falls under the second case.
    const bool pairs = (image->depth == 16 && pixelFormat == Raster::C1555) ||
                       ((image->depth == 24 || image->depth == 32) &&
                        (pixelFormat == Raster::C8888 || pixelFormat == Raster::C888));
    // Both sides are walked row by row: the sizes must agree.
    if (!pairs || image->width != raster->originalWidth || image->height != raster->originalHeight) {
        RWERROR(ERR_FORMAT, "Invalid raster format");
        if (expanded)
            expanded->destroy();
        return 0;
    }
    // Describes the actual image, not the format: a C8888 raster filled from an image without
    // alpha ends up with hasAlpha false.
    if (NativeRaster* natras = getNativeRaster(raster))
        natras->hasAlpha = image->hasAlpha();
    // Null pixels mean nobody has locked the raster, so this function takes the lock and has to
    // undo it. No fetch is needed, because the loop overwrites each pixel.
    const bool locked = raster->pixels == nullptr;
    uint8* pixels = locked ? raster->lock(0, Raster::LOCKWRITE | Raster::LOCKNOFETCH) : raster->pixels;
    if (!pixels) {
        if (expanded)
            expanded->destroy();
        return 0;
    }
    const int32 width = image->width;
    const int32 height = image->height;
    for (int32 y = 0; y < height; ++y) {
        // The image and the raster store their rows in opposite vertical order. With a height of
        // 4, raster row 0 comes from image row 3. rasterToImage flips the same way, so a round
        // trip keeps the picture upright.
        const uint8* in = image->pixels + size_t(height - 1 - y) * size_t(image->stride);
        uint8* out = pixels + size_t(y) * size_t(raster->stride);
        for (int32 x = 0; x < width; ++x) {
            if (image->depth == 16) {
                uint16 p;
                std::memcpy(&p, in + x * 2, 2);
                p = RotateLeft1(p);
                std::memcpy(out + x * 2, &p, 2);
            } else if (pixelFormat == Raster::C8888) {
                const uint8* s = in + x * (image->depth / 8);
                out[x * 4 + 0] = s[0];
                out[x * 4 + 1] = s[1];
                out[x * 4 + 2] = s[2];
                // A 24-bit source has no alpha, so it becomes fully opaque. In the other
                // direction, a 32-bit source going into C888 simply loses its fourth byte.
                out[x * 4 + 3] = image->depth == 32 ? s[3] : 255;
            } else {
                const uint8* s = in + x * (image->depth / 8);
                out[x * 3 + 0] = s[0];
                out[x * 3 + 1] = s[1];
                out[x * 3 + 2] = s[2];
            }
        }
    }
    // Only a lock taken here is released; that unlock is also what uploads the pixels to the
    // texture.
    if (locked)
        raster->unlock(0);
    if (expanded)
        expanded->destroy();
    return 1;
}

// Makes a new image that the caller owns, from level 0 or from whatever level the caller has
// locked. Only uncompressed C1555, C888 and C8888 rasters can be converted; others return null
// with an error.
Image* rasterToImage(Raster* raster)
{
    NativeRaster* natras = getNativeRaster(raster);
    const int32 pixelFormat = raster->format & Raster::PIXELFORMATMASK;
    int32 depth = 0;
    if (pixelFormat == Raster::C1555)
        depth = 16;
    else if (pixelFormat == Raster::C888)
        depth = 24;
    else if (pixelFormat == Raster::C8888)
        depth = 32;
    if (!natras || natras->isCompressed || IsPalettised(raster->format) || depth == 0) {
        RWERROR(ERR_FORMAT, "Invalid raster format");
        return nullptr;
    }
    const bool locked = raster->pixels == nullptr;
    uint8* pixels = locked ? raster->lock(0, Raster::LOCKREAD) : raster->pixels;
    if (!pixels)
        return nullptr;
    // The size is read after the lock on purpose, because locking may change it: a camera raster
    // then has the viewport's size.
    Image* image = Image::create(raster->width, raster->height, depth);
    if (!image || !image->allocate()) {
        if (image)
            image->destroy();
        if (locked)
            raster->unlock(0);
        return nullptr;
    }
    const int32 width = raster->width;
    const int32 height = raster->height;
    const size_t rowBytes = size_t(width) * size_t(depth / 8);
    for (int32 y = 0; y < height; ++y) {
        const uint8* in = pixels + size_t(height - 1 - y) * size_t(raster->stride);
        uint8* out = image->pixels + size_t(y) * size_t(image->stride);
        if (depth == 16) {
            for (int32 x = 0; x < width; ++x) {
                uint16 p;
                std::memcpy(&p, in + x * 2, 2);
                p = RotateRight1(p);
                std::memcpy(out + x * 2, &p, 2);
            }
        } else {
            // The byte order is the same on both sides, so whole rows are copied. Only the pixel
            // bytes are taken, since the two strides may differ.
            std::memcpy(out, in, rowBytes);
        }
    }
    if (locked)
        raster->unlock(0);
    return image;
}

// ---- 5. Native texture chunk ----------------------------------------------------------------

namespace {

// The sum is 104 bytes. Platform is at 0, filtering at 4, the two names at 8 and 40, the raster
// format at 72, and seven words follow from 76. The fixed offsets in readNativeTexture depend on
// this layout.
constexpr uint32 kNativeStructHeader = 4 + 4 + 32 + 32 + 4 + 7 * 4;
constexpr uint32 kNativeCompressed = 0x2;

// Assembles a little-endian word byte by byte, so neither the host's byte order nor alignment
// matters. The bytes 04 01 00 00 give 260. Widening before the shift keeps a high top byte out of
// the sign bit of an int.
uint32 ReadU32At(const uint8* bytes, uint32 at)
{
    return uint32(bytes[at]) | uint32(bytes[at + 1]) << 8 | uint32(bytes[at + 2]) << 16 |
           uint32(bytes[at + 3]) << 24;
}

// Every level's size word must name exactly the bytes its lock will hand out, and
// those bytes must be in the chunk. The stream is left where it was.
bool CheckLevels(Stream* stream, const char* name, int32 width, int32 height, int32 bpp, int32 numLevels)
{
    const uint64 start = stream->position();
    bool ok = true;
    for (int32 l = 0; l < numLevels && ok; ++l) {
        int32 w, h, stride;
        LevelLayout(width, height, width * bpp, l, &w, &h, &stride);
        // For a 4 x 4 texture of 2 bytes a pixel the levels must hold 32, 8 and 2 bytes, each
        // after its own size word. Since the match is exact, the read can later go straight into
        // the lock buffer.
        const uint64 expected = uint64(stride) * uint64(h);
        uint32 size = 0;
        if (!stream->readU32(&size)) {
            RWERROR(ERR_CHUNK, "Truncated level %d of texture %.32s", l, name);
            ok = false;
        } else if (size != expected) {
            RWERROR(ERR_CHUNK, "Level %d of texture %.32s holds %u bytes, expected %llu", l, name, size,
                    static_cast<unsigned long long>(expected));
            ok = false;
        } else if (size > stream->remaining() || !stream->skip(size)) {
            RWERROR(ERR_CHUNK, "Level %d of texture %.32s runs past its chunk", l, name);
            ok = false;
        }
    }
    // Rewinds after a failure as well as a success. On success readNativeTexture reads the same
    // size words and levels a second time, now into the raster.
    const uint64 end = stream->position();
    stream->seek(-int64(end - start));
    return ok;
}

}  // namespace

// Reads the header, checks it and the level sizes, then creates the raster, fills its levels and
// reads the texture's plugin data. Null is returned on failure, and once the texture exists each
// failure destroys it first. The caller owns the result.
Texture* readNativeTexture(Stream* stream)
{
    uint32 length;
    if (!findChunkOrError(stream, ID_STRUCT, &length, nullptr))
        return nullptr;
    Texture* tex = nullptr;
    {
        // The inner braces end this scope before the plugin data is read, because that data
        // follows the struct and is not part of it.
        ChunkScope scope(stream, length);
        if (!scope.fits()) {
            RWERROR(ERR_CHUNK, "Texture struct of %u bytes runs past its chunk", length);
            return nullptr;
        }
        uint8 head[kNativeStructHeader];
        if (!stream->readExact(head, kNativeStructHeader)) {
            RWERROR(ERR_CHUNK, "Truncated native texture");
            return nullptr;
        }
        const int32 platform = int32(ReadU32At(head, 0));
        if (platform != PLATFORM_GL3) {
            RWERROR(ERR_PLATFORM, "Unsupported platform %d", platform);
            return nullptr;
        }
        tex = Texture::create(nullptr);
        if (!tex)
            return nullptr;
        // The header's names may fill all 32 bytes without a terminator; the extra zeroed byte
        // supplies one.
        char name[33] = {}, mask[33] = {};
        std::memcpy(name, head + 8, 32);
        std::memcpy(mask, head + 40, 32);
        tex->filterAddressing = ReadU32At(head, 4);
        tex->setName(name);
        tex->setMaskName(mask);
        const int32 rasterFormat = int32(ReadU32At(head, 72));
        const int32 width = int32(ReadU32At(head, 76));
        const int32 height = int32(ReadU32At(head, 80));
        const int32 numLevels = int32(ReadU32At(head, 88));
        const int32 subPlatform = int32(ReadU32At(head, 92));
        const uint32 flags = ReadU32At(head, 96);
        if (subPlatform != int32(gl3Caps.gles)) {
            tex->destroy();
            RWERROR(ERR_PLATFORM, "Unsupported platform %d", PLATFORM_GL3);
            return nullptr;
        }
        // Compressed levels need a GL format the chunk does not name; the game's
        // compressed textures come through the texture database instead.
        if (flags & kNativeCompressed) {
            tex->destroy();
            RWERROR(ERR_FORMAT, "Unsupported raster format");
            return nullptr;
        }
        if (IsPalettised(rasterFormat)) {
            tex->destroy();
            RWERROR(ERR_FORMAT, "Could not create texture");
            return nullptr;
        }
        const TextureFormat* f = FindTextureFormat(rasterFormat);
        // Besides refusing sizes that make no sense, the limit keeps the arithmetic in range:
        // 16384 x 16384 x 4 bytes is 2^30, which still fits a signed 32-bit integer.
        if (!f || width <= 0 || height <= 0 || width > 16384 || height > 16384) {
            tex->destroy();
            RWERROR(ERR_FORMAT, "Invalid raster format");
            return nullptr;
        }
        int32 format = rasterFormat & Raster::FORMATMASK;
        const int32 chain = Raster::calculateNumLevels(width, height);
        // A chunk holds either one level or the complete chain. The raster can only be created
        // with one of those two counts, so a partial chain would not match it.
        if (numLevels < 1 || (numLevels > 1 && numLevels != chain)) {
            tex->destroy();
            RWERROR(ERR_CHUNK, "Texture %.32s claims %d levels for %d x %d", name, numLevels, width, height);
            return nullptr;
        }
        // The flags must lead CreateTexture to the same level count as the chunk. Several levels
        // need MIPMAP without AUTOMIPMAP, or locking level 1 would fail. A single level without
        // AUTOMIPMAP drops MIPMAP, or the raster would expect levels that are never filled.
        if (numLevels > 1)
            format = (format | Raster::MIPMAP) & ~Raster::AUTOMIPMAP;
        else if (!(format & Raster::AUTOMIPMAP))
            format &= ~Raster::MIPMAP;
        if (!CheckLevels(stream, name, width, height, f->bpp, numLevels)) {
            tex->destroy();
            return nullptr;
        }
        Raster* raster = Raster::create(width, height, f->bpp * 8, format | Raster::TEXTURE);
        if (!raster) {
            tex->destroy();
            return nullptr;
        }
        // Attached before the levels are read, so the failure paths below only have to destroy the
        // texture.
        tex->raster = raster;
        for (int32 l = 0; l < numLevels; ++l) {
            uint32 size = 0;
            uint8* pixels = stream->readU32(&size) ? raster->lock(l, Raster::LOCKWRITE | Raster::LOCKNOFETCH) : nullptr;
            // The lock has just set the stride and height to those of this level, so the product
            // is the size of its buffer, and readExact cannot write beyond it.
            const bool ok = pixels && size == uint32(raster->stride) * uint32(raster->height) &&
                            stream->readExact(pixels, size);
            // Unlocking comes before the error check because a level that failed to read still has
            // a buffer to free.
            if (pixels)
                raster->unlock(l);
            if (!ok) {
                RWERROR(ERR_CHUNK, "Level %d of texture %.32s could not be read", l, name);
                tex->destroy();
                return nullptr;
            }
        }
    }
    if (!plugins::streamRead(PLUGINKIND_TEXTURE, stream, tex)) {
        tex->destroy();
        return nullptr;
    }
    return tex;
}

// ---- 6. Destroy -----------------------------------------------------------------------------

void destroyNativeRaster(Raster* raster)
{
    NativeRaster* natras = getNativeRaster(raster);
    if (!natras)
        return;
    // Other code may still refer to this raster, so it is evicted and forgotten there before any
    // of its GL objects go away.
    evictRaster(raster);
    forgetViewRaster(raster);
    NativeRaster* mate = getNativeRaster(natras->fboMate);
    // The view's raster has its depth on the view's drawable.
    const bool mateIsView = isViewRaster(natras->fboMate);
    switch (raster->type) {
    case Raster::NORMAL:
    case Raster::TEXTURE:
    case Raster::CUBETEXTURE:
        if (natras->object) {
            forgetTexture(natras->object);
            natras->object->Release();
        }
        break;
    case Raster::ZBUFFER:
    case Raster::DEPTHTEXTURE:
        // The colour raster's framebuffer still has this depth attached. Recording a null texture
        // detaches it before the object is released. The view has no fbo of its own, so
        // framebuffer 0 stands for it.
        if (mate && (mate->fbo || mateIsView)) {
            bindFramebuffer(mateIsView ? 0 : mate->fbo);
            RenderQueue::BeginCommand(kCmdFramebufferTexture2D);
            RenderQueue::AddUint32(GL_FRAMEBUFFER);
            RenderQueue::AddUint32(raster->type == Raster::DEPTHTEXTURE ? GL_DEPTH_ATTACHMENT
                                                                         : GL_DEPTH_STENCIL_ATTACHMENT);
            RenderQueue::AddUint32(GL_TEXTURE_2D);
            RenderQueue::AddPointer(nullptr);
            RenderQueue::AddUint32(0);
            RenderQueue::EndCommand();
        }
        // The colour raster forgets this one even without a framebuffer of its own.
        if (mate)
            mate->fboMate = nullptr;
        if (natras->object) {
            forgetTexture(natras->object);
            natras->object->Release();
        }
        break;
    // There is no object to release for this type. The shared depth buffer is left alone too; it
    // stays in its slot until another camera raster replaces it.
    case Raster::CAMERA:
        if (mate)
            mate->fboMate = nullptr;
        natras->fboMate = nullptr;
        break;
    case Raster::CAMERATEXTURE:
    case Raster::CUBECAMERATEXTURE:
        if (mate)
            mate->fboMate = nullptr;
        // The colour and depth rasters point at each other, so both links are cut. Otherwise the
        // survivor would follow a pointer to a destroyed raster when its own turn comes.
        natras->fboMate = nullptr;
        if (natras->fbo)
            DeleteFramebuffer(&natras->fbo);
        if (natras->object) {
            forgetTexture(natras->object);
            natras->object->Release();
        }
        break;
    default: break;
    }
    engineFree(natras->levelStore);
    // With the pointers and the framebuffer name cleared, another call on the same raster finds no
    // GL object left to release.
    ClearObjects(natras);
}

}  // namespace rw::gl3
