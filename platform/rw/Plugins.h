#pragma once
// Plugin registries: each object kind (engine, raster, texture, material, geometry,
// atomic, clump, frame, camera, light) keeps one list of extensions. An extension is a
// block of bytes inside every object of that kind, at the offset its registration
// returned; its hooks construct, destroy and copy it, and read, write and size its
// chunk inside the object's extension chunk. Registration is refused once the engine
// is open (objects would lack the new bytes).

#include "platform/rw/Core.h"

namespace rw {

class Stream;

using PluginConstructor = void* (*)(void* object, int32 offset, int32 size);
using PluginDestructor = void* (*)(void* object, int32 offset, int32 size);
using PluginCopy = void* (*)(void* dst, const void* src, int32 offset, int32 size);
// Reads `length` bytes of the plugin's chunk; the stream refuses reads past them.
// Returning null fails the whole object read.
using PluginStreamRead = Stream* (*)(Stream* stream, int32 length, void* object, int32 offset, int32 size);
using PluginStreamWrite = Stream* (*)(Stream* stream, int32 length, const void* object, int32 offset,
                                      int32 size);
// Bytes the plugin writes for this object; 0 or less writes no chunk.
using PluginStreamGetSize = int32 (*)(const void* object, int32 offset, int32 size);
// Runs after an object's extension chunk was read, whether or not it held the plugin.
using PluginAlwaysCallback = void (*)(void* object, int32 offset, int32 size);

struct PluginList;

enum PluginKind : int32 {
    PLUGINKIND_ENGINE,
    PLUGINKIND_RASTER,
    PLUGINKIND_TEXTURE,
    PLUGINKIND_MATERIAL,
    PLUGINKIND_GEOMETRY,
    PLUGINKIND_ATOMIC,
    PLUGINKIND_CLUMP,
    PLUGINKIND_FRAME,
    PLUGINKIND_CAMERA,
    PLUGINKIND_LIGHT,
    PLUGINKIND_COUNT,
};

// Returns the extension offset, or -1 (error reported) when refused: engine open,
// duplicate id, or an unknown kind.
int32 registerPlugin(PluginKind kind, int32 size, uint32 pluginId, PluginConstructor ctor,
                     PluginDestructor dtor, PluginCopy copy);
// Adds stream hooks to a registered plugin; its offset, or -1.
int32 registerPluginStream(PluginKind kind, uint32 pluginId, PluginStreamRead read,
                           PluginStreamWrite write, PluginStreamGetSize getSize);
int32 setPluginAlwaysCallback(PluginKind kind, uint32 pluginId, PluginAlwaysCallback cb);
// The plugin's offset inside objects of the kind, -1 when not registered.
int32 getPluginOffset(PluginKind kind, uint32 pluginId);

inline void* pluginData(void* object, int32 offset) { return static_cast<uint8*>(object) + offset; }
inline const void* pluginData(const void* object, int32 offset)
{
    return static_cast<const uint8*>(object) + offset;
}

// Used by the object kinds themselves.
namespace plugins {
// Full object size: the base struct plus every registered extension.
size_t objectSize(PluginKind kind);
void setBaseSize(PluginKind kind, size_t baseSize);
void construct(PluginKind kind, void* object);
void destruct(PluginKind kind, void* object);
void copy(PluginKind kind, void* dst, const void* src);
// Reads one extension chunk (header included) into the object; false on a malformed
// chunk or a failing plugin (error reported).
bool streamRead(PluginKind kind, Stream* stream, void* object);
bool streamWrite(PluginKind kind, Stream* stream, const void* object);
// Bytes of the whole extension chunk, header included.
uint32 streamGetSize(PluginKind kind, const void* object);
// Forgets every registration (engine termination).
void resetAll();
}  // namespace plugins

}  // namespace rw
