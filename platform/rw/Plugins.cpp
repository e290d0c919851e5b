// Plugin registries and the extension chunk.

#include "platform/rw/Plugins.h"

#include "platform/rw/Camera.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/Internal.h"
#include "platform/rw/Raster.h"
#include "platform/rw/Stream.h"

#include <cstring>

namespace rw {

namespace {

// One registered extension. The offset counts bytes from the start of the object, and a hook left
// null is skipped by the loops below.
struct Plugin {
    uint32 id;
    int32 offset;
    int32 size;
    PluginConstructor ctor;
    PluginDestructor dtor;
    PluginCopy copy;
    PluginStreamRead read;
    PluginStreamWrite write;
    PluginStreamGetSize getSize;
    PluginAlwaysCallback always;
};

enum { kMaxPlugins = 32 };

// totalSize is both the full size of an object of the kind and the offset the next plugin will
// get, so it must only grow while plugins are registered.
struct PluginListData {
    size_t baseSize;
    size_t totalSize;
    int32 count;
    Plugin plugins[kMaxPlugins];
};

PluginListData gLists[PLUGINKIND_COUNT];

// Rounds up to a multiple of 8, so each plugin block starts on an 8-byte boundary: 13 gives 16,
// and 16 stays 16.
size_t alignUp(size_t v) { return (v + 7) & ~size_t(7); }

size_t baseSizeOf(PluginKind kind)
{
    switch (kind) {
    case PLUGINKIND_ENGINE: return 0;
    case PLUGINKIND_RASTER: return sizeof(Raster);
    case PLUGINKIND_TEXTURE: return sizeof(Texture);
    case PLUGINKIND_MATERIAL: return sizeof(Material);
    case PLUGINKIND_GEOMETRY: return sizeof(Geometry);
    case PLUGINKIND_ATOMIC: return sizeof(Atomic);
    case PLUGINKIND_CLUMP: return sizeof(Clump);
    case PLUGINKIND_FRAME: return sizeof(Frame);
    case PLUGINKIND_CAMERA: return sizeof(Camera);
    case PLUGINKIND_LIGHT: return sizeof(Light);
    default: return 0;
    }
}

PluginListData* listFor(PluginKind kind)
{
    if (kind < 0 || kind >= PLUGINKIND_COUNT)
        return nullptr;
    return &gLists[kind];
}

Plugin* findPlugin(PluginListData* list, uint32 id)
{
    for (int32 i = 0; i < list->count; i++)
        if (list->plugins[i].id == id)
            return &list->plugins[i];
    return nullptr;
}

}  // namespace

// Hands out offsets in registration order. If totalSize is 48, a plugin of 12 bytes gets offset 48
// and the total becomes 60 rounded up to 64. A size of 0 is accepted and takes no room, so the
// next plugin gets the same offset.
int32 registerPlugin(PluginKind kind, int32 size, uint32 pluginId, PluginConstructor ctor, PluginDestructor dtor,
                     PluginCopy copy)
{
    PluginListData* list = listFor(kind);
    if (!list) {
        RWERROR(ERR_PLUGIN, "Plugin 0x%X registered for an unknown object kind", pluginId);
        return -1;
    }
    if (Engine::state() != ENGINE_INITIALIZED) {
        RWERROR(ERR_ENGINESTATE, "Plugin 0x%X registered outside the plugin-attach stage", pluginId);
        return -1;
    }
    // Ids must be unique within a kind, because findPlugin returns the first match and streamRead
    // uses it to pick the reader.
    if (size < 0 || list->count >= kMaxPlugins || findPlugin(list, pluginId)) {
        RWERROR(ERR_PLUGIN, "Plugin 0x%X refused", pluginId);
        return -1;
    }
    Plugin& p = list->plugins[list->count++];
    // resetAll only sets the count back, so a reused slot can still hold hooks from an earlier
    // registration; clearing it removes them.
    std::memset(&p, 0, sizeof p);
    p.id = pluginId;
    p.offset = int32(list->totalSize);
    p.size = size;
    p.ctor = ctor;
    p.dtor = dtor;
    p.copy = copy;
    list->totalSize = alignUp(list->totalSize + size_t(size));
    return p.offset;
}

// Allowed in any engine state, since it adds hooks without changing the object layout. The plugin
// itself must be registered first.
int32 registerPluginStream(PluginKind kind, uint32 pluginId, PluginStreamRead read, PluginStreamWrite write,
                           PluginStreamGetSize getSize)
{
    PluginListData* list = listFor(kind);
    Plugin* p = list ? findPlugin(list, pluginId) : nullptr;
    if (!p) {
        RWERROR(ERR_PLUGIN, "Stream callbacks for unregistered plugin 0x%X", pluginId);
        return -1;
    }
    p->read = read;
    p->write = write;
    p->getSize = getSize;
    return p->offset;
}

int32 setPluginAlwaysCallback(PluginKind kind, uint32 pluginId, PluginAlwaysCallback cb)
{
    PluginListData* list = listFor(kind);
    Plugin* p = list ? findPlugin(list, pluginId) : nullptr;
    if (!p) {
        RWERROR(ERR_PLUGIN, "Callback for unregistered plugin 0x%X", pluginId);
        return -1;
    }
    p->always = cb;
    return p->offset;
}

int32 getPluginOffset(PluginKind kind, uint32 pluginId)
{
    PluginListData* list = listFor(kind);
    Plugin* p = list ? findPlugin(list, pluginId) : nullptr;
    return p ? p->offset : -1;
}

namespace plugins {

size_t objectSize(PluginKind kind)
{
    PluginListData* list = listFor(kind);
    return list ? list->totalSize : 0;
}

void setBaseSize(PluginKind kind, size_t baseSize)
{
    PluginListData* list = listFor(kind);
    if (!list)
        return;
    list->baseSize = alignUp(baseSize);
    // Once a plugin is registered its offset is fixed, so the total only follows the base size
    // while the list is empty.
    if (list->count == 0)
        list->totalSize = list->baseSize;
}

// Runs in registration order, so a constructor can rely on the data of plugins registered before
// it. The hooks' return values are ignored.
void construct(PluginKind kind, void* object)
{
    PluginListData* list = listFor(kind);
    for (int32 i = 0; i < list->count; i++) {
        Plugin& p = list->plugins[i];
        if (p.ctor)
            p.ctor(object, p.offset, p.size);
    }
}

void destruct(PluginKind kind, void* object)
{
    PluginListData* list = listFor(kind);
    // Goes in reverse order of construction, so a plugin is torn down while those registered
    // before it are still intact.
    for (int32 i = list->count - 1; i >= 0; i--) {
        Plugin& p = list->plugins[i];
        if (p.dtor)
            p.dtor(object, p.offset, p.size);
    }
}

void copy(PluginKind kind, void* dst, const void* src)
{
    PluginListData* list = listFor(kind);
    for (int32 i = 0; i < list->count; i++) {
        Plugin& p = list->plugins[i];
        if (p.copy)
            p.copy(dst, src, p.offset, p.size);
    }
}

// Walks the plugin chunks inside one extension chunk and hands each to its reader by id. A failure
// part way returns false and leaves the object with whatever earlier plugins read.
bool streamRead(PluginKind kind, Stream* stream, void* object)
{
    PluginListData* list = listFor(kind);
    uint32 length, version;
    if (!findChunkOrError(stream, ID_EXTENSION, &length, &version))
        return false;
    ChunkScope scope(stream, length);
    if (!scope.fits()) {
        RWERROR(ERR_CHUNK, "Extension chunk of %u bytes runs past its container", length);
        return false;
    }
    while (stream->remaining() > 0) {
        ChunkHeaderInfo header;
        if (!readChunkHeaderInfo(stream, &header)) {
            RWERROR(ERR_CHUNK, "Truncated chunk header in an extension chunk");
            return false;
        }
        ChunkScope inner(stream, header.length);
        if (!inner.fits()) {
            RWERROR(ERR_CHUNK, "Plugin chunk 0x%X of %u bytes runs past its extension chunk", header.type,
                    header.length);
            return false;
        }
        // Nothing is read on the skip path; the move past the chunk is left to the inner scope as
        // it ends.
        Plugin* p = findPlugin(list, header.type);
        // Data of plugins this program does not know is skipped.
        if (!p || !p->read)
            continue;
        // Comparing the serial before and after shows whether the hook reported an error itself.
        // The general message is added only when it did not, so the more precise one is kept.
        uint32 serial = internal::errorSerial();
        if (!p->read(stream, int32(header.length), object, p->offset, p->size)) {
            if (internal::errorSerial() == serial)
                RWERROR(ERR_CHUNK, "Plugin 0x%X could not read its chunk", header.type);
            return false;
        }
    }
    // Runs only after every chunk was read without failure, so the callbacks see the finished
    // data.
    for (int32 i = 0; i < list->count; i++) {
        Plugin& p = list->plugins[i];
        if (p.always)
            p.always(object, p.offset, p.size);
    }
    return true;
}

bool streamWrite(PluginKind kind, Stream* stream, const void* object)
{
    PluginListData* list = listFor(kind);
    // streamGetSize counts the 12-byte header of the extension chunk, but the length in a header
    // covers only the body. One plugin with 20 bytes gives 12 + 12 + 20 = 44, so the body is 32.
    uint32 body = streamGetSize(kind, object) - 12;
    if (!writeChunkHeader(stream, ID_EXTENSION, body))
        return false;
    for (int32 i = 0; i < list->count; i++) {
        Plugin& p = list->plugins[i];
        if (!p.write || !p.getSize)
            continue;
        // The size is asked for a second time here, after streamGetSize already summed it. The
        // hook must give the same answer both times, or the extension header would disagree with
        // its contents.
        int32 size = p.getSize(object, p.offset, p.size);
        if (size <= 0)
            continue;
        if (!writeChunkHeader(stream, p.id, uint32(size)))
            return false;
        uint64 start = stream->position();
        if (!p.write(stream, size, object, p.offset, p.size))
            return false;
        // The header already holds the announced size, so a longer or shorter body would make a
        // reader look for the next chunk in the wrong place.
        if (stream->position() - start != uint64(size)) {
            RWERROR(ERR_STREAM, "Plugin 0x%X wrote %llu bytes, announced %d", p.id,
                    static_cast<unsigned long long>(stream->position() - start), size);
            return false;
        }
    }
    return true;
}

uint32 streamGetSize(PluginKind kind, const void* object)
{
    PluginListData* list = listFor(kind);
    uint32 size = 12;
    for (int32 i = 0; i < list->count; i++) {
        Plugin& p = list->plugins[i];
        if (!p.write || !p.getSize)
            continue;
        int32 s = p.getSize(object, p.offset, p.size);
        if (s > 0)
            size += 12 + uint32(s);
    }
    return size;
}

// Also sets each total to the aligned struct size, so the first plugin lands behind the struct.
// The lists start zeroed, so this or setBaseSize has to run before plugins are registered for a
// kind with a base struct.
void resetAll()
{
    for (int32 k = 0; k < PLUGINKIND_COUNT; k++) {
        gLists[k].count = 0;
        gLists[k].baseSize = alignUp(baseSizeOf(PluginKind(k)));
        gLists[k].totalSize = gLists[k].baseSize;
    }
}

}  // namespace plugins

}  // namespace rw
