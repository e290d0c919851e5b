/*
 * Stores a name in a fixed 40-byte plugin area inside a frame, so no name needs memory of its own
 * or a destructor. The area holds a terminated string at all times: Construct makes it empty, and
 * Copy, Read and NodeName_SetName end what they store with a zero. In the stream the name has no
 * terminator; GetSize gives the length that Write puts out, and Read adds the zero back. The
 * public functions work only after NodeName_PluginAttach has stored the offset.
 */
#include "src/rw/NodeName.h"

#include <cstring>

#include "platform/rw/Frame.h"
#include "platform/rw/Plugins.h"
#include "platform/rw/Stream.h"
#include "src/core/DebugLog.h"

namespace {

int32_t gOffset = -1;

char* NameOf(void* frame, int32_t offset) { return static_cast<char*>(rw::pluginData(frame, offset)); }

void* Construct(void* frame, int32_t offset, int32_t)
{
    NameOf(frame, offset)[0] = '\0';
    return frame;
}

void* Copy(void* dst, const void* src, int32_t offset, int32_t)
{
    char* to = NameOf(dst, offset);
    const char* from = static_cast<const char*>(rw::pluginData(src, offset));
    strncpy(to, from, kNodeNameSize - 1);
    to[kNodeNameSize - 1] = '\0';
    return dst;
}

rw::Stream* Read(rw::Stream* stream, int32_t length, void* frame, int32_t offset, int32_t)
{
    char* name = NameOf(frame, offset);
    // 39 characters and the terminator just fit, so 40 is the first length to be cut. A chunk of
    // 50 bytes reads 39 and seeks over the other 11, which leaves the stream at the chunk's end.
    if (length < 0 || length >= int32_t(kNodeNameSize)) {
        DebugLog("[Debug]: NodeName length >= 40\n");
        AssertFailed("0", "src/rw/NodeName", 40, "NodeNameStreamRead");
        // The first 39 characters are kept; the rest of the chunk is skipped.
        if (length < 0 || !stream->readExact(name, kNodeNameSize - 1) || !stream->seek(length - (kNodeNameSize - 1)))
            return nullptr;
        name[kNodeNameSize - 1] = '\0';
        return stream;
    }
    if (!stream->readExact(name, uint32_t(length)))
        return nullptr;
    name[length] = '\0';
    return stream;
}

rw::Stream* Write(rw::Stream* stream, int32_t length, const void* frame, int32_t offset, int32_t)
{
    const char* name = static_cast<const char*>(rw::pluginData(frame, offset));
    return stream->write(name, uint32_t(length)) == uint32_t(length) ? stream : nullptr;
}

int32_t GetSize(const void* frame, int32_t offset, int32_t)
{
    // The terminator is not counted, and the bound keeps the result at 39 or less, a length Read
    // accepts whole.
    return int32_t(strnlen(static_cast<const char*>(rw::pluginData(frame, offset)), kNodeNameSize - 1));
}

}  // namespace

bool NodeName_PluginAttach()
{
    const int32_t offset = rw::registerPlugin(rw::PLUGINKIND_FRAME, kNodeNameSize, kNodeNamePluginId, Construct, nullptr, Copy);
    // A refused second registration keeps the first one's offset.
    if (offset < 0)
        return false;
    gOffset = offset;
    return rw::registerPluginStream(rw::PLUGINKIND_FRAME, kNodeNamePluginId, Read, Write, GetSize) >= 0;
}

const char* NodeName_GetName(const rw::Frame* frame)
{
    // The engine forgets registrations when it terminates.
    if (gOffset < 0 || rw::getPluginOffset(rw::PLUGINKIND_FRAME, kNodeNamePluginId) != gOffset || !frame)
        return nullptr;
    return static_cast<const char*>(rw::pluginData(frame, gOffset));
}

void NodeName_SetName(rw::Frame* frame, const char* name)
{
    // NodeName_GetName doubles as the check for a null frame and a missing registration, so
    // gOffset is valid below.
    if (!NodeName_GetName(frame) || !name)
        return;
    char* to = NameOf(frame, gOffset);
    strncpy(to, name, kNodeNameSize - 1);
    to[kNodeNameSize - 1] = '\0';
}
