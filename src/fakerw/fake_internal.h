#pragma once
// Shared between the RW-style interface's sources; not for the game.

#include "platform/rw/Stream.h"

namespace fakerw {

// The chunk the last RwStreamFindChunk found. A reader called right after it (the
// stream still at the body's start) keeps its reads inside that body and leaves the
// stream at the body's end, whatever the body holds.
void NoteFoundChunk(rw::Stream* stream, uint32_t type, uint32_t length);
void ForgetFoundChunk(rw::Stream* stream);
// True (with the body length) when the stream stands at the start of a found chunk of
// that type; the record is used up either way.
bool TakeFoundChunk(rw::Stream* stream, uint32_t type, uint32_t* length);

// Runs read() bounded to the found chunk when there is one; null when that chunk runs
// past its container.
template <class Read>
auto ReadInFoundChunk(rw::Stream* stream, uint32_t type, Read read) -> decltype(read())
{
    uint32_t length = 0;
    if (!TakeFoundChunk(stream, type, &length))
        return read();
    rw::ChunkScope scope(stream, length);
    if (!scope.fits())
        return nullptr;
    return read();
}

}  // namespace fakerw
