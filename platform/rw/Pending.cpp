/*
 * Supplies bodies that do no work: raster creation returns its argument, locking and native
 * texture reads give null, native writes and sizes give 0, and the resets and the
 * current-dictionary setter change nothing.
 */
#include "platform/rw/Internal.h"
#include "platform/rw/Raster.h"
namespace rw {
struct Texture;
namespace internal {
Raster* softRasterCreate(Raster* r) { return r; }
uint8* softRasterLock(Raster*, int32, int32) { return nullptr; }
void softRasterUnlock(Raster*, int32) {}
int32 softRasterNumLevels(Raster*) { return 1; }
void softRasterDestroy(Raster*) {}
bool registerSoftRaster() { return true; }
Texture* defaultReadNativeTexture(Stream*) { return nullptr; }
bool32 defaultWriteNativeTexture(Texture*, Stream*) { return 0; }
uint32 defaultGetSizeNativeTexture(Texture*) { return 0; }
void resetTextureGlobals() {}
void resetPluginGlobals() {}
}
void TexDictionary::setCurrent(TexDictionary*) {}
}
