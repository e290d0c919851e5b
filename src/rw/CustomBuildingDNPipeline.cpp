/*
 * Gives geometries a plugin record of night and day vertex colours, and reads and writes the night
 * colours as a stream extension. Attaching registers the record's callbacks and keeps the offset
 * in gOffset, which the getter needs. Read allocates both arrays, fills the night colours from the
 * stream and copies the day colours from the geometry's own. The record owns both arrays until
 * Destruct frees them.
 */
#include "src/rw/CustomBuildingDNPipeline.h"

#include <cstring>

#include "platform/rw/Geometry.h"
#include "platform/rw/Plugins.h"
#include "platform/rw/Stream.h"
#include "src/core/DebugLog.h"

namespace {

// Negative until the plugin is registered, and the getter answers null for as long as it is.
int32_t gOffset = -1;

ExtraVertColourData* DataOf(void* geometry, int32_t offset)
{
    return static_cast<ExtraVertColourData*>(rw::pluginData(geometry, offset));
}
const ExtraVertColourData* DataOf(const void* geometry, int32_t offset)
{
    return static_cast<const ExtraVertColourData*>(rw::pluginData(geometry, offset));
}

void* Construct(void* geometry, int32_t offset, int32_t)
{
    *DataOf(geometry, offset) = {nullptr, nullptr, 0.0f};
    return geometry;
}

// Read calls this too, to empty a record that stays in use, so the pointers must be null again
// afterwards.
void* Destruct(void* geometry, int32_t offset, int32_t)
{
    ExtraVertColourData* data = DataOf(geometry, offset);
    rw::engineFree(data->nightColours);
    rw::engineFree(data->dayColours);
    *data = {nullptr, nullptr, 0.0f};
    return geometry;
}

rw::Stream* Read(rw::Stream* stream, int32_t, void* object, int32_t offset, int32_t)
{
    auto* geometry = static_cast<rw::Geometry*>(object);
    ExtraVertColourData* data = DataOf(object, offset);
    uint32_t hasColours = 0;
    if (!stream->readU32(&hasColours))
        return nullptr;
    // A zero flag ends the chunk's data; whatever the record already held stays.
    if (!hasColours)
        return stream;
    const size_t bytes = size_t(geometry->numVertices) * sizeof(rw::RGBA);
    // A second chunk for the same geometry replaces the first.
    Destruct(object, offset, 0);
    // An empty geometry still asks for one byte: a request for zero bytes may give null, which
    // would pass for a failed allocation.
    data->nightColours = static_cast<rw::RGBA*>(rw::engineMalloc(bytes ? bytes : 1, rw::MEMHINT_EVENT));
    data->dayColours = static_cast<rw::RGBA*>(rw::engineMalloc(bytes ? bytes : 1, rw::MEMHINT_EVENT));
    if (!data->nightColours || !data->dayColours) {
        Destruct(object, offset, 0);
        return nullptr;
    }
    data->balance = 1.0f;
    // The stream stops at the chunk's end, so a short chunk fails here.
    if (!stream->readExact(data->nightColours, uint32_t(bytes))) {
        Destruct(object, offset, 0);
        return nullptr;
    }
    // The geometry's own colours must be loaded by this point, because they are copied only here.
    if (geometry->colors)
        std::memcpy(data->dayColours, geometry->colors, bytes);
    else
        std::memset(data->dayColours, 0, bytes);
    return stream;
}

rw::Stream* Write(rw::Stream* stream, int32_t, const void* object, int32_t offset, int32_t)
{
    const auto* geometry = static_cast<const rw::Geometry*>(object);
    const ExtraVertColourData* data = DataOf(object, offset);
    const uint32_t hasColours = data->nightColours ? 1 : 0;
    if (stream->write(&hasColours, 4) != 4)
        return nullptr;
    const uint32_t bytes = uint32_t(geometry->numVertices) * sizeof(rw::RGBA);
    if (hasColours && stream->write(data->nightColours, bytes) != bytes)
        return nullptr;
    return stream;
}

// Must agree with what Write puts out for a geometry with night colours: 4 bytes of flag and 4 a
// vertex, so 100 vertices give 404.
int32_t GetSize(const void* object, int32_t offset, int32_t)
{
    const auto* geometry = static_cast<const rw::Geometry*>(object);
    return DataOf(object, offset)->nightColours ? 4 + 4 * geometry->numVertices : 0;
}

}  // namespace

bool ExtraVertColour_PluginAttach()
{
    const int32_t offset = rw::registerPlugin(rw::PLUGINKIND_GEOMETRY, sizeof(ExtraVertColourData), kExtraVertColourPluginId,
                                 Construct, Destruct, nullptr);
    // A refused second registration keeps the first one's offset.
    if (offset < 0)
        return false;
    gOffset = offset;
    return rw::registerPluginStream(rw::PLUGINKIND_GEOMETRY, kExtraVertColourPluginId, Read, Write, GetSize) >= 0;
}

ExtraVertColourData* ExtraVertColour_Get(rw::Geometry* geometry)
{
    // An offset left from an earlier engine run is not used: the engine must still report the same
    // one.
    if (gOffset < 0 || !geometry || rw::getPluginOffset(rw::PLUGINKIND_GEOMETRY, kExtraVertColourPluginId) != gOffset)
        return nullptr;
    return DataOf(geometry, gOffset);
}
