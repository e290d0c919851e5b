// The engine: allocator hooks, the error report, the life cycle, drivers and the
// render device seam.

#include "platform/rw/Engine.h"

#include "platform/rw/Camera.h"
#include "platform/rw/Internal.h"
#include "platform/rw/Plugins.h"
#include "platform/rw/Raster.h"
#include "src/core/DebugLog.h"
#include "src/core/HookRegistry.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace rw {

namespace {

// Holds the engine's global state and moves it through a fixed life cycle: init, open, start,
// stop, close, term, each acting only in the states it accepts. Driver plugins register between
// init and open, while their storage is still being added up; open then allocates it and runs
// their hooks, and close runs the closing hooks in reverse. Memory calls go through a replaceable
// function table, and drivers begin with software raster defaults. Rendering goes through a copied
// device table that falls back to a null device. Failures land in one shared error record.
void* defaultMalloc(size_t size, uint32) { return std::malloc(size); }
void* defaultRealloc(void* block, size_t size, uint32) { return std::realloc(block, size); }
void defaultFree(void* block) { std::free(block); }

const MemoryFunctions kDefaultMemory = {defaultMalloc, defaultRealloc, defaultFree};

// One registration: offset and size mark its range in the driver's plugin data, and the hooks run
// at open and close.
struct DriverPlugin {
    int32 platform;
    int32 offset;
    int32 size;
    uint32 id;
    DriverOpenHook open;
    DriverCloseHook close;
};

enum { kMaxDriverPlugins = 32 };

// The initial values already form a usable state: allocation works before init because memory
// starts as the default table.
struct EngineGlobals {
    MemoryFunctions memory = kDefaultMemory;
    EngineState state = ENGINE_DEAD;
    int32 selectedPlatform = PLATFORM_GL3;
    int32 runningPlatform = PLATFORM_GL3;
    const Device* selectedDevice = nullptr;
    void (*initializePlatform)() = nullptr;
    Device device{};
    Driver drivers[NUM_PLATFORMS]{};
    DriverPlugin driverPlugins[kMaxDriverPlugins]{};
    int32 numDriverPlugins = 0;
    int32 driverDataSize = 0;
    void* driverData = nullptr;  // per-driver plugin memory, one block for all
    void* engineData = nullptr;  // engine plugin memory
    bool paletteSupport = true;
    World* currentWorld = nullptr;
    Camera* currentCamera = nullptr;
    EngineOpenParams openParams{};
};

EngineGlobals g;
Error gLastError = {ERR_NONE, {0}};
// Counts reports and is never reset, so comparing two readings shows whether anything failed in
// between.
uint32 gErrorSerial = 0;

// The null device: draws nothing, answers requests with success.
void nullCamera(Camera*) {}
void nullClear(Camera*, RGBA*, uint32) {}
void nullCube(Camera*, int32) {}
void nullShow(Raster*, uint32) {}
bool32 nullFast(Raster*, int32, int32) { return 0; }
void nullSetState(int32, void*) {}
void* nullGetState(int32) { return nullptr; }
void nullLine(void*, int32, int32, int32) {}
void nullTri(void*, int32, int32, int32, int32) {}
void nullPrim(PrimitiveType, void*, int32) {}
void nullIndexed(PrimitiveType, void*, int32, void*, int32) {}
void nullTransform(void*, int32, Matrix*, uint32) {}
void nullPrim3D(PrimitiveType) {}
void nullIndexed3D(PrimitiveType, void*, int32) {}
void nullEnd() {}
void nullRestore(void*) {}
void* nullPass(void* a) { return a; }
// Depends on the numeric order of the request codes. start() gives up when DEVICESTART is answered
// with 0.
int32 nullSystem(int32 request, void*, int32) { return request <= DEVICEFINALIZESTART ? 1 : 0; }

// Rebuilds every driver from scratch, which also drops overrides left from an earlier run. It has
// to come before initializePlatform, or it would wipe what that callback installs.
void setDefaultDrivers()
{
    for (int32 i = 0; i < NUM_PLATFORMS; i++) {
        Driver& d = g.drivers[i];
        d = Driver{};
        d.rasterNativeOffset = -1;
        d.rasterCreate = internal::softRasterCreate;
        d.rasterLock = internal::softRasterLock;
        d.rasterUnlock = internal::softRasterUnlock;
        d.rasterNumLevels = internal::softRasterNumLevels;
        d.rasterDestroy = internal::softRasterDestroy;
        d.readNativeTexture = internal::defaultReadNativeTexture;
        d.writeNativeTexture = internal::defaultWriteNativeTexture;
        d.getSizeNativeTexture = internal::defaultGetSizeNativeTexture;
        d.subPlatform = 1;
    }
}

}  // namespace

// Initialised by position, so the entries must follow the member order of Device. nullCamera
// appears twice, for beginUpdate and endUpdate.
const Device nullDevice = {
    -1.0f,        1.0f,        nullCamera,   nullCamera,    nullClear,  nullCube,     nullShow,
    nullFast,     nullSetState, nullGetState, nullLine,      nullTri,    nullPrim,     nullIndexed,
    nullTransform, nullPrim3D,  nullIndexed3D, nullEnd,      nullRestore, nullPass,    nullSystem,
};

// ---------------------------------------------------------------------------------
// Memory

void* engineMalloc(size_t size, uint32 hint)
{
    void* p = g.memory.malloc(size, hint);
    // A null result for size 0 is not reported, since malloc may legitimately return null there.
    if (!p && size != 0)
        RWERROR(ERR_ALLOC, "Could not allocate %zu bytes", size);
    return p;
}

void* engineRealloc(void* block, size_t size, uint32 hint)
{
    // With the default hooks a failed realloc leaves the old block allocated, so the caller must
    // keep its pointer until it has checked the result.
    void* p = g.memory.realloc(block, size, hint);
    if (!p && size != 0)
        RWERROR(ERR_ALLOC, "Could not allocate %zu bytes", size);
    return p;
}

void engineFree(void* block)
{
    if (block)
        g.memory.free(block);
}

void* engineCalloc(size_t count, size_t size, uint32 hint)
{
    // Dividing instead of multiplying keeps the test itself from overflowing: for size 8, a count
    // above SIZE_MAX / 8 is refused.
    if (size != 0 && count > SIZE_MAX / size) {
        RWERROR(ERR_ALLOC, "Allocation of %zu x %zu bytes overflows", count, size);
        return nullptr;
    }
    // An empty request still gets one byte, so null means failure and nothing else. open() relies
    // on this when no driver plugin has asked for memory.
    size_t total = count * size;
    void* p = engineMalloc(total == 0 ? 1 : total, hint);
    if (p)
        std::memset(p, 0, total == 0 ? 1 : total);
    return p;
}

// ---------------------------------------------------------------------------------
// Errors

void reportError(const char* file, int line, int32 code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // A message longer than the buffer is cut off but stays terminated.
    vsnprintf(gLastError.message, sizeof gLastError.message, format, args);
    va_end(args);
    gLastError.code = code;
    gErrorSerial++;
    // Keeps only the file name from the path; a path without a slash is logged whole.
    const char* base = std::strrchr(file, '/');
    DebugLog("[Error]: rw: %s (%s:%d)\n", gLastError.message, base ? base + 1 : file, line);
}

// Points to the one shared record, which the next report overwrites; copy it to keep it.
const Error* lastError() { return &gLastError; }

// Leaves the serial alone, so errorSerial() comparisons that span a clear still work.
void clearError()
{
    gLastError.code = ERR_NONE;
    gLastError.message[0] = '\0';
}

// ---------------------------------------------------------------------------------
// Drivers

Driver* getDriver(int32 platform)
{
    if (platform < 0 || platform >= NUM_PLATFORMS)
        return nullptr;
    return &g.drivers[platform];
}

int32 registerDriverPlugin(int32 platform, int32 size, uint32 pluginId, DriverOpenHook open,
                           DriverCloseHook close)
{
    // Offsets are handed out while driverDataSize grows, and open() allocates from the final
    // total, so a later registration would have no storage.
    if (g.state != ENGINE_INITIALIZED) {
        RWERROR(ERR_ENGINESTATE, "Driver plugin 0x%X registered outside the plugin-attach stage", pluginId);
        return -1;
    }
    if (platform < 0 || platform >= NUM_PLATFORMS || size < 0 || g.numDriverPlugins >= kMaxDriverPlugins) {
        RWERROR(ERR_PLUGIN, "Driver plugin 0x%X refused", pluginId);
        return -1;
    }
    // The key is platform and id together: one id may be registered for several platforms, but
    // only once for each.
    for (int32 i = 0; i < g.numDriverPlugins; i++)
        if (g.driverPlugins[i].platform == platform && g.driverPlugins[i].id == pluginId) {
            RWERROR(ERR_PLUGIN, "Driver plugin 0x%X registered twice", pluginId);
            return -1;
        }
    DriverPlugin& p = g.driverPlugins[g.numDriverPlugins++];
    p.platform = platform;
    p.offset = g.driverDataSize;
    p.size = size;
    p.id = pluginId;
    p.open = open;
    p.close = close;
    // Rounds up to a multiple of 8 so that each offset stays 8-byte aligned: a size of 12 advances
    // the total by (12 + 7) & ~7 = 16. The offsets run on across all platforms.
    g.driverDataSize += (size + 7) & ~7;
    return p.offset;
}

// ---------------------------------------------------------------------------------
// Life cycle

namespace Engine {

// Only records the choice, which the next init() applies; calling it on a running engine changes
// nothing yet. term() does not clear it, so a later init() reuses it.
void selectPlatform(int32 platform, const Device* device, void (*initializePlatform)())
{
    g.selectedPlatform = platform;
    g.selectedDevice = device;
    g.initializePlatform = initializePlatform;
}

bool init(const MemoryFunctions* memory, uint32 /*flags*/)
{
    if (g.state != ENGINE_DEAD) {
        RWERROR(ERR_ENGINESTATE, "Engine initialised twice");
        return false;
    }
    if (g.selectedPlatform < 0 || g.selectedPlatform >= NUM_PLATFORMS) {
        RWERROR(ERR_INVALIDARG, "Unsupported platform %d", g.selectedPlatform);
        return false;
    }
    // The hooks are installed before any of the resets and registrations below, so whatever those
    // allocate comes from the caller's allocator.
    g.memory = memory ? *memory : kDefaultMemory;
    g.runningPlatform = g.selectedPlatform;
    // Copied by value, so later changes to the selected table do not reach the running engine.
    g.device = g.selectedDevice ? *g.selectedDevice : nullDevice;
    g.numDriverPlugins = 0;
    g.driverDataSize = 0;
    g.paletteSupport = true;
    g.currentWorld = nullptr;
    g.currentCamera = nullptr;
    setDefaultDrivers();
    plugins::resetAll();
    internal::resetFrameGlobals();
    internal::resetTextureGlobals();
    internal::resetPluginGlobals();
    clearError();
    // The state changes before registration because registerDriverPlugin refuses calls in any
    // other state. The platform callback below can register for the same reason.
    g.state = ENGINE_INITIALIZED;
    if (!internal::registerSoftRaster()) {
        g.state = ENGINE_DEAD;
        return false;
    }
    if (g.initializePlatform)
        g.initializePlatform();
    return true;
}

bool open(const EngineOpenParams* params)
{
    if (g.state != ENGINE_INITIALIZED) {
        RWERROR(ERR_ENGINESTATE, "Engine opened in the wrong state");
        return false;
    }
    g.openParams = params ? *params : EngineOpenParams{};
    size_t engineSize = plugins::objectSize(PLUGINKIND_ENGINE);
    // Sizes are final from here on: the engine block covers what was registered for
    // PLUGINKIND_ENGINE, the driver block the total of all driver plugins.
    g.engineData = engineCalloc(1, engineSize, MEMHINT_GLOBAL);
    g.driverData = engineCalloc(1, size_t(g.driverDataSize), MEMHINT_GLOBAL);
    if (!g.engineData || !g.driverData) {
        // Either block may be the one that failed; engineFree accepts null, so both can be passed.
        engineFree(g.engineData);
        engineFree(g.driverData);
        g.engineData = g.driverData = nullptr;
        return false;
    }
    g.device.system(DEVICEOPEN, &g.openParams, 0);
    plugins::construct(PLUGINKIND_ENGINE, g.engineData);
    // Hooks run in registration order, after the device is open and the engine data is
    // constructed, so they can use both.
    for (int32 i = 0; i < g.numDriverPlugins; i++) {
        const DriverPlugin& p = g.driverPlugins[i];
        if (p.open)
            p.open(&g.drivers[p.platform], p.offset, p.size);
    }
    g.state = ENGINE_OPENED;
    return true;
}

bool start()
{
    if (g.state != ENGINE_OPENED) {
        RWERROR(ERR_ENGINESTATE, "Engine started in the wrong state");
        return false;
    }
    // On refusal the state stays ENGINE_OPENED, so the caller may try again or close.
    if (!g.device.system(DEVICESTART, nullptr, 0))
        return false;
    g.device.system(DEVICEFINALIZESTART, nullptr, 0);
    g.state = ENGINE_STARTED;
    return true;
}

void stop()
{
    if (g.state != ENGINE_STARTED)
        return;
    g.device.system(DEVICESTOP, nullptr, 0);
    g.state = ENGINE_OPENED;
}

void close()
{
    if (g.state != ENGINE_OPENED)
        return;
    // Undoes open() backwards: driver hooks from last to first, then engine plugin data, then the
    // device. A plugin can thus still rely on those registered before it while it closes.
    for (int32 i = g.numDriverPlugins - 1; i >= 0; i--) {
        const DriverPlugin& p = g.driverPlugins[i];
        if (p.close)
            p.close(&g.drivers[p.platform], p.offset, p.size);
    }
    plugins::destruct(PLUGINKIND_ENGINE, g.engineData);
    g.device.system(DEVICECLOSE, nullptr, 0);
    engineFree(g.engineData);
    engineFree(g.driverData);
    g.engineData = g.driverData = nullptr;
    TexDictionary::setCurrent(nullptr);
    g.state = ENGINE_INITIALIZED;
}

void term()
{
    // Steps down through whichever stages are still active, so term() may be called from any
    // state; on a dead engine it does nothing.
    if (g.state == ENGINE_STARTED)
        stop();
    if (g.state == ENGINE_OPENED)
        close();
    if (g.state != ENGINE_INITIALIZED)
        return;
    plugins::resetAll();
    internal::resetFrameGlobals();
    internal::resetTextureGlobals();
    internal::resetPluginGlobals();
    g.numDriverPlugins = 0;
    g.driverDataSize = 0;
    g.state = ENGINE_DEAD;
    // Restored last, so that blocks freed during the resets above go back to the allocator they
    // came from.
    g.memory = kDefaultMemory;
}

EngineState state() { return g.state; }
int32 platform() { return g.runningPlatform; }
// Changes only the number that platform() reports; the device and the driver table stay as init()
// set them. Values out of range are ignored.
void setPlatform(int32 p)
{
    if (p >= 0 && p < NUM_PLATFORMS)
        g.runningPlatform = p;
}
const Device* device() { return &g.device; }
// The platform's device once the engine is initialised (the null device until then).
GAME_HOOK_TABLE_VIA("rw::Engine::device", Device, state() == ENGINE_DEAD ? nullptr : device(), &nullDevice, beginUpdate,
                    endUpdate, clearCamera, beginCubeFaceUpdate, showRaster, rasterRenderFast, setRenderState,
                    getRenderState, im2DRenderLine, im2DRenderTriangle, im2DRenderPrimitive, im2DRenderIndexedPrimitive,
                    im3DTransform, im3DRenderPrimitive, im3DRenderIndexedPrimitive, im3DEnd, restoreRenderStates,
                    passThrough, system);
// Null before open() and after close(), when no engine data exists.
void* pluginData(int32 offset) { return g.engineData ? static_cast<uint8*>(g.engineData) + offset : nullptr; }
void setPaletteSupport(bool on) { g.paletteSupport = on; }
bool paletteSupport() { return g.paletteSupport; }
void setRenderState(int32 state, void* value) { g.device.setRenderState(state, value); }
void* getRenderState(int32 state) { return g.device.getRenderState(state); }
World* currentWorld() { return g.currentWorld; }
void setCurrentWorld(World* world) { g.currentWorld = world; }
Camera* currentCamera() { return g.currentCamera; }
void setCurrentCamera(Camera* camera) { g.currentCamera = camera; }

}  // namespace Engine

// ---------------------------------------------------------------------------------
// Shared helpers

namespace internal {

uint32 errorSerial() { return gErrorSerial; }

int compareNames(const char* a, const char* b, size_t n) { return strncasecmp(a, b, n); }

// Copies at most capacity - 1 characters and zeroes the rest, so the result is terminated and
// holds no stale bytes: "abc" into 8 bytes gives three letters and five zeros. A null source gives
// an empty name.
void copyName(char* dst, const char* src, size_t capacity)
{
    if (capacity == 0)
        return;
    size_t i = 0;
    if (src)
        for (; i + 1 < capacity && src[i]; i++)
            dst[i] = src[i];
    std::memset(dst + i, 0, capacity - i);
}

// Zeroes the whole size that plugins::objectSize reports for the kind, not just a base type.
// Constructors are not run here.
void* allocObject(PluginKind kind, uint32 hint)
{
    size_t size = plugins::objectSize(kind);
    void* p = engineMalloc(size, hint);
    if (p)
        std::memset(p, 0, size);
    return p;
}

void freeObject(void* object) { engineFree(object); }

}  // namespace internal

}  // namespace rw
