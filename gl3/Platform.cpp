// GL3 platform registration: the driver hooks and the platform's extensions.

#include "gl3/Platform.h"

#include "gl3/Device.h"
#include "gl3/NativeRaster.h"
#include "gl3/Pipeline.h"
#include "gl3/Skin.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Skin.h"

namespace rw::gl3 {

namespace {

// The driver plugin carries no data; the id only names it in the registry.
constexpr uint32 kDriverPlugin = 0x7F0101;

}  // namespace

void initializePlatform()
{
    registerDriverPlugin(PLATFORM_GL3, 0, kDriverPlugin, driverOpen, driverClose);
    registerNativeRaster();
    registerCameraExtension();
    // The skin plugin runs initSkin when it attaches.
    Skin::setPlatformAttach(PLATFORM_GL3, initSkin);
}

void* driverOpen(void* object, int32, int32)
{
    auto* driver = static_cast<Driver*>(object);
    // Made once and kept for the process, whatever number of engine opens.
    static ObjPipeline* defaultPipeline = createDefaultObjPipeline();
    driver->defaultPipeline = defaultPipeline;
    driver->rasterNativeOffset = nativeRasterOffset;
    driver->rasterCreate = rasterCreate;
    driver->rasterLock = rasterLock;
    driver->rasterUnlock = rasterUnlock;
    driver->rasterSetCompressedLevel = rasterSetCompressedLevel;
    driver->rasterNumLevels = rasterNumLevels;
    driver->imageFindRasterFormat = imageFindRasterFormat;
    driver->rasterFromImage = rasterFromImage;
    driver->rasterToImage = rasterToImage;
    // Texture dictionaries read their native textures through the GL3 reader.
    driver->readNativeTexture = readNativeTexture;
    return object;
}

void* driverClose(void* object, int32, int32) { return object; }

}  // namespace rw::gl3
