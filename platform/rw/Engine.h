#pragma once
// The engine's life cycle and its seams to a platform. A platform supplies a render
// device (the operations a camera, a render state or an immediate-mode draw reach)
// and fills its driver record (raster operations, the default object pipeline) from
// the open hooks it registers. Until a platform fills them, the driver's raster
// operations are the engine's own software ones: rasters keep their pixels in memory.
//
// Life cycle: init -> (plugin attach) -> open -> start -> stop -> close -> term.

#include "platform/rw/Core.h"

namespace rw {

class Stream;
struct Atomic;
struct Camera;
struct Raster;
struct Image;
struct Texture;
struct Geometry;
struct World;

enum Platform : int32 {
    PLATFORM_NULL = 0,
    PLATFORM_GL3 = 12,
    NUM_PLATFORMS = 16,
};

// Immediate-mode vertices as the device draws them.
struct Im2DVertex {
    float32 x, y, z;
    float32 w;  // camera-space z
    RGBA color;
    float32 u, v;
};
static_assert(sizeof(Im2DVertex) == 28, "2D vertex layout");

struct Im3DVertex {
    V3d position;
    RGBA color;
    float32 u, v;
};
static_assert(sizeof(Im3DVertex) == 24, "3D vertex layout");

enum PrimitiveType : int32 {
    PRIMTYPENONE = 0,
    PRIMTYPELINELIST = 1,
    PRIMTYPEPOLYLINE = 2,
    PRIMTYPETRILIST = 3,
    PRIMTYPETRISTRIP = 4,
    PRIMTYPETRIFAN = 5,
    PRIMTYPEPOINTLIST = 6,
};

// Device requests (`Device::system`), in the order the engine sends them.
enum DeviceRequest : int32 {
    DEVICESTART = 0,
    DEVICECLOSE = 1,
    DEVICEOPEN = 2,
    DEVICESTOP = 3,
    DEVICEFINALIZESTART = 4,
    DEVICEGETNUMSUBSYSTEMS = 5,
    DEVICEGETCURRENTSUBSYSTEM = 6,
    DEVICESETSUBSYSTEM = 7,
    DEVICEGETSUBSYSTEMINFO = 8,
    DEVICEGETNUMVIDEOMODES = 9,
    DEVICEGETCURRENTVIDEOMODE = 10,
    DEVICESETVIDEOMODE = 11,
    DEVICEGETVIDEOMODEINFO = 12,
    DEVICEGETMAXMULTISAMPLING = 13,
    DEVICEGETMULTISAMPLING = 14,
    DEVICESETMULTISAMPLING = 15,
};

// What DEVICEGETSUBSYSTEMINFO fills: the sub-system's name, NUL-terminated.
struct SubSystemInfo {
    char name[80];
};

struct VideoMode {
    int32 width, height, depth;
    uint32 flags;
};

// The render device. Every slot is set (the null device's do nothing).
struct Device {
    float32 zNear, zFar;
    void (*beginUpdate)(Camera* camera);
    void (*endUpdate)(Camera* camera);
    void (*clearCamera)(Camera* camera, RGBA* color, uint32 mode);
    void (*beginCubeFaceUpdate)(Camera* camera, int32 face);
    void (*showRaster)(Raster* raster, uint32 flags);
    bool32 (*rasterRenderFast)(Raster* raster, int32 x, int32 y);
    void (*setRenderState)(int32 state, void* value);
    void* (*getRenderState)(int32 state);
    void (*im2DRenderLine)(void* vertices, int32 numVertices, int32 vert1, int32 vert2);
    void (*im2DRenderTriangle)(void* vertices, int32 numVertices, int32 vert1, int32 vert2, int32 vert3);
    void (*im2DRenderPrimitive)(PrimitiveType type, void* vertices, int32 numVertices);
    void (*im2DRenderIndexedPrimitive)(PrimitiveType type, void* vertices, int32 numVertices,
                                       void* indices, int32 numIndices);
    void (*im3DTransform)(void* vertices, int32 numVertices, Matrix* world, uint32 flags);
    void (*im3DRenderPrimitive)(PrimitiveType type);
    void (*im3DRenderIndexedPrimitive)(PrimitiveType type, void* indices, int32 numIndices);
    void (*im3DEnd)();
    void (*restoreRenderStates)(void* block);
    void* (*passThrough)(void* argument);
    int32 (*system)(int32 request, void* argument, int32 number);
};

// The device that draws nothing; the engine's default.
extern const Device nullDevice;

// Object pipeline: instance, uninstance and render steps; platforms derive from it.
struct ObjPipeline {
    int32 platform;
    uint32 pluginId;
    uint32 pluginData;
    void (*instance)(ObjPipeline* pipe, Atomic* atomic);
    void (*uninstance)(ObjPipeline* pipe, Atomic* atomic);
    void (*render)(ObjPipeline* pipe, Atomic* atomic);
};

// Platform instance data of a geometry; the platform derives from it. The geometry
// owns it and calls `destroy` when it goes.
struct InstanceDataHeader {
    int32 platform;
    void (*destroy)(InstanceDataHeader* header);
};

// One per platform. Slots left null keep failing with an engine error; the engine
// fills the raster slots with its software versions at init.
struct Driver {
    ObjPipeline* defaultPipeline;
    int32 rasterNativeOffset;
    Raster* (*rasterCreate)(Raster* raster);
    uint8* (*rasterLock)(Raster* raster, int32 level, int32 lockMode);
    void (*rasterUnlock)(Raster* raster, int32 level);
    bool32 (*rasterSetCompressedLevel)(Raster* raster, int32 level, const uint8* data, uint32 size);
    uint8* (*rasterLockPalette)(Raster* raster, int32 lockMode);
    void (*rasterUnlockPalette)(Raster* raster);
    int32 (*rasterNumLevels)(Raster* raster);
    bool32 (*imageFindRasterFormat)(Image* image, int32 type, int32* width, int32* height,
                                    int32* depth, int32* format);
    bool32 (*rasterFromImage)(Raster* raster, Image* image);
    Image* (*rasterToImage)(Raster* raster);
    void (*rasterDestroy)(Raster* raster);
    // Native texture chunk body (after its header): read, write, size. The engine's
    // versions handle the layout of docs/engine-library.md for uncompressed rasters.
    Texture* (*readNativeTexture)(Stream* stream);
    bool32 (*writeNativeTexture)(Texture* texture, Stream* stream);
    uint32 (*getSizeNativeTexture)(Texture* texture);
    // The sub-platform the native texture reader accepts (the GL3 platform's ES flag).
    int32 subPlatform;
};

Driver* getDriver(int32 platform);  // null outside 0..NUM_PLATFORMS-1

using DriverOpenHook = void* (*)(void* driver, int32 offset, int32 size);
using DriverCloseHook = void* (*)(void* driver, int32 offset, int32 size);
// A platform's per-driver plugin: its hooks run when the engine opens and closes the
// drivers. Returns an offset (>= 0), or -1 once the engine is open.
int32 registerDriverPlugin(int32 platform, int32 size, uint32 pluginId, DriverOpenHook open,
                           DriverCloseHook close);

enum EngineState : int32 {
    ENGINE_DEAD,
    ENGINE_INITIALIZED,
    ENGINE_OPENED,
    ENGINE_STARTED,
};

struct EngineOpenParams {
    void* displayId;  // the display description; not read by the engine itself
    int32 width, height;
    int32 extra;
};

namespace Engine {
// Chooses the platform before init: its number, its device, and the function that
// registers its driver plugins (called by init). Defaults: PLATFORM_GL3 with the
// null device and no registration, so the software raster operations serve.
void selectPlatform(int32 platform, const Device* device, void (*initializePlatform)());

bool init(const MemoryFunctions* memory, uint32 flags);
bool open(const EngineOpenParams* params);
bool start();
void stop();
void close();
void term();

EngineState state();
int32 platform();
void setPlatform(int32 platform);  // the running platform; pipelines switch it briefly
const Device* device();

// Engine-global plugin memory (valid from open to close).
void* pluginData(int32 offset);

// Palettised rasters: switched off by the RW-style start so images expand to 32 bits.
void setPaletteSupport(bool on);
bool paletteSupport();

void setRenderState(int32 state, void* value);
void* getRenderState(int32 state);

World* currentWorld();
void setCurrentWorld(World* world);
Camera* currentCamera();
void setCurrentCamera(Camera* camera);
}  // namespace Engine

}  // namespace rw
