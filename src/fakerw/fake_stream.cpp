// The RW-style interface: streams over files and memory, and the chunk search.

#include "src/fakerw/fake.h"

#include "platform/rw/Stream.h"
#include "src/core/DebugLog.h"
#include "src/fakerw/fake_internal.h"
#include "src/skel/apple/CasePath.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// One noted chunk. bodyStart is the stream position at the moment of noting, which later shows
// whether the stream has moved since.
struct FoundChunk {
    rw::Stream* stream;
    uint32_t type;
    uint32_t length;
    uint64_t bodyStart;
};
// A single record serves all streams, so noting a chunk replaces whatever was noted before. The
// zeroed state stands for nothing noted.
FoundChunk gFound = {};

template <class T>
T* NewStream()
{
    // The memory comes from the engine's allocator, so the object is built in place and must end
    // through DeleteStream, not through delete.
    void* block = rw::engineMalloc(sizeof(T), rw::MEMHINT_FUNCTION);
    return block ? new (block) T() : nullptr;
}

void DeleteStream(rw::Stream* stream)
{
    stream->~Stream();
    rw::engineFree(stream);
}

rw::Stream* OpenFile(RwStreamAccessType access, const char* path)
{
    if (!path)
        return nullptr;
    rw::StreamFile* stream = NewStream<rw::StreamFile>();
    if (!stream)
        return nullptr;
    // Only ever under the data folder; the resolver logs what it refuses.
    bool opened = false;
    // The resolved path is a heap string that is freed here once the open has been tried. A null
    // path counts as a failed open.
    if (char* full = CasePath_PathToOpen(path, false)) {
        opened = stream->open(full, rw::StreamAccess(access));
        free(full);
    }
    if (!opened) {
        DeleteStream(stream);
        return nullptr;
    }
    return stream;
}

rw::Stream* OpenMemory(RwStreamAccessType access, const RwMemory* memory)
{
    // Reading needs a source block. Writing and appending may start without one, and then open
    // with a null start and length 0.
    if (!memory && access == rwSTREAMREAD)
        return nullptr;
    rw::StreamMemory* stream = NewStream<rw::StreamMemory>();
    if (!stream)
        return nullptr;
    const uint8_t* start = memory ? memory->start : nullptr;
    const uint32_t length = memory ? memory->length : 0;
    if (!stream->open(start, length, rw::StreamAccess(access))) {
        DeleteStream(stream);
        return nullptr;
    }
    return stream;
}

}  // namespace

namespace fakerw {

void NoteFoundChunk(rw::Stream* stream, uint32_t type, uint32_t length)
{
    gFound = {stream, type, length, stream->position()};
}

void ForgetFoundChunk(rw::Stream* stream)
{
    // Only the noted stream's own record is dropped; a note about another stream survives.
    if (gFound.stream == stream)
        gFound = {};
}

bool TakeFoundChunk(rw::Stream* stream, uint32_t type, uint32_t* length)
{
    // The record is cleared before it is checked, so one call uses it up even when it does not
    // match. With a body noted at position 12, reading 4 bytes first moves the stream to 16 and
    // the take is refused, leaving *length untouched.
    const FoundChunk found = gFound;
    gFound = {};
    if (found.stream != stream || found.type != type || stream->position() != found.bodyStart)
        return false;
    *length = found.length;
    return true;
}

}  // namespace fakerw

RwStream* RwStreamOpen(RwStreamType type, RwStreamAccessType access, const void* data)
{
    // The openers cast access straight to the engine's enum, so other values are stopped here.
    if (access != rwSTREAMREAD && access != rwSTREAMWRITE && access != rwSTREAMAPPEND)
        return nullptr;
    switch (type) {
    case rwSTREAMFILENAME: return OpenFile(access, static_cast<const char*>(data));
    case rwSTREAMMEMORY: return OpenMemory(access, static_cast<const RwMemory*>(data));
    default: return nullptr;
    }
}

RwBool RwStreamClose(RwStream* stream, void*)
{
    // The note is matched by address, so it goes before the stream is freed; a later stream at the
    // same address could otherwise match it.
    fakerw::ForgetFoundChunk(stream);
    stream->close();
    DeleteStream(stream);
    return 1;
}

RwUInt32 RwStreamRead(RwStream* stream, void* buffer, RwUInt32 length) { return stream->read(buffer, length); }

RwStream* RwStreamWrite(RwStream* stream, const void* buffer, RwUInt32 length)
{
    // A partial write counts as failure and gives null.
    return stream->write(buffer, length) == length ? stream : nullptr;
}

RwStream* RwStreamSkip(RwStream* stream, RwUInt32 count) { return stream->seek(int64_t(count)) ? stream : nullptr; }

RwBool RwStreamFindChunk(RwStream* stream, RwUInt32 type, RwUInt32* length, RwUInt32* version)
{
    uint32_t found = 0;
    uint32_t foundVersion = 0;
    // On failure neither output is written, and an earlier note stays in place.
    if (!stream || !rw::findChunk(stream, type, &found, &foundVersion))
        return 0;
    fakerw::NoteFoundChunk(stream, type, found);
    if (length)
        *length = found;
    if (version)
        *version = foundVersion;
    return 1;
}
