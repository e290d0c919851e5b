#pragma once
// Declarations shared between the engine library's own sources; not for callers.

#include "platform/rw/Engine.h"
#include "platform/rw/Plugins.h"

namespace rw {

class Stream;
struct Texture;

namespace internal {

// Software raster operations: the driver defaults.
Raster* softRasterCreate(Raster* raster);
uint8* softRasterLock(Raster* raster, int32 level, int32 lockMode);
void softRasterUnlock(Raster* raster, int32 level);
int32 softRasterNumLevels(Raster* raster);
void softRasterDestroy(Raster* raster);
bool registerSoftRaster();

// The engine's native texture layout (docs/engine-library.md).
Texture* defaultReadNativeTexture(Stream* stream);
bool32 defaultWriteNativeTexture(Texture* texture, Stream* stream);
uint32 defaultGetSizeNativeTexture(Texture* texture);

// Engine init and term reset the modules' global state.
void resetTextureGlobals();
void resetFrameGlobals();
void resetPluginGlobals();  // skin, matfx, hanim, anisotropy, world
void resetWorldGlobals();
void resetSkinGlobals();
void resetHAnimGlobals();
void resetMatFXGlobals();

// Allocates a plugin-extended object of the kind, zeroed; null (error) on failure.
void* allocObject(PluginKind kind, uint32 hint);
void freeObject(void* object);

// Texture reference chunk (a material's texture by name); whole chunk.
Texture* readTextureRef(Stream* stream);
bool writeTextureRef(Stream* stream, const Texture* texture);
uint32 textureRefSize(const Texture* texture);

// Counts reported errors, so a caller can tell whether a callee reported one.
uint32 errorSerial();

// Case-insensitive comparison of names bounded to n characters.
int compareNames(const char* a, const char* b, size_t n);
// Copies a name into a fixed field, always terminated, cut to fit.
void copyName(char* dst, const char* src, size_t capacity);

}  // namespace internal
}  // namespace rw
