#pragma once
// The GL3 part of every engine raster: an extension (plugin 0xA0C) holding the GL
// formats and the texture, render buffer or framebuffer behind the raster, and the
// raster operations the engine calls through the GL3 driver. GL work is recorded as
// commands; framebuffer creation and pixel read-back are synchronous commands, so
// their results are there when a call returns. mainThread only.

#include "platform/rw/Core.h"

namespace rw {
class Stream;
struct Image;
struct Raster;
struct Texture;
}  // namespace rw

namespace rw::gl3 {

class CMTRaster;

inline constexpr uint32 kNativeRasterPlugin = 0xA0C;

struct NativeRaster {
    int32 internalFormat;  // GL internal format
    int32 type;            // GL pixel type
    int32 format;          // GL pixel format
    int32 bpp;             // bytes per pixel of the transfers
    CMTRaster* object;     // CMTTexture, or CMTRenderBuffer for a z-buffer
    uint8 isCompressed;    // levels go up with glCompressedTexImage2D
    uint8 hasAlpha;
    uint8 autogenMipmap;
    uint8 numLevels;
    uint8 filterMode;      // last filter sent to GL (engine value)
    uint8 addressU;        // last addressing sent
    uint8 addressV;
    int32 maxAnisotropy;   // last value sent; 1 after creation
    uint32 fbo;            // GL framebuffer name, filled by the UI thread; 0 none
    // The depth raster attached to this colour raster, or the colour raster this
    // depth raster is attached to.
    Raster* fboMate;
    uint8* levelStore;     // kept compressed levels; nothing fills it yet
};

// The extension's offset inside rasters; -1 until registered.
extern int32 nativeRasterOffset;
// Null for a raster made while the extension was not registered.
NativeRaster* getNativeRaster(Raster* raster);

// Registers the extension; its offset, or -1.
int32 registerNativeRaster();

// Driver operations.
Raster* rasterCreate(Raster* raster);  // null after an engine error
uint8* rasterLock(Raster* raster, int32 level, int32 lockMode);
void rasterUnlock(Raster* raster, int32 level);
bool32 rasterSetCompressedLevel(Raster* raster, int32 level, const uint8* data, uint32 size);
int32 rasterNumLevels(Raster* raster);
bool32 imageFindRasterFormat(Image* image, int32 type, int32* width, int32* height, int32* depth,
                             int32* format);
bool32 rasterFromImage(Raster* raster, Image* image);
Image* rasterToImage(Raster* raster);
// The native texture chunk body; null (engine error) for anything malformed.
Texture* readNativeTexture(Stream* stream);
// The extension's destructor: GL objects go, the raster leaves stages and mates.
void destroyNativeRaster(Raster* raster);
// A camera texture's storage: its full size, or a single texel while it draws nowhere but
// into the view (the view's raster).
void setCameraTextureStorage(Raster* raster, bool full);

// Prepares a raster created with the no-allocation flag for compressed levels.
bool32 createTextureRaster(Raster* raster, int32 numLevels, int32 depth, int32 internalFormat,
                           int32 format, int32 type, bool hasAlpha);
// Records one compressed level of the texture bound on the active unit (the data is
// copied and travels with the command).
void uploadCompressedLevel(uint32 target, int32 level, int32 internalFormat, int32 width,
                           int32 height, const void* data, uint32 size);

}  // namespace rw::gl3
