// Feeds arbitrary bytes to the chunk readers: the first chunk's type picks the reader
// (clump, texture dictionary, geometry, native texture). Whatever reads back is
// written again and must read back once more.

#include "fuzz/rw/FuzzEngine.h"

#include "platform/rw/Clump.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/Raster.h"
#include "platform/rw/Stream.h"

#include <cstddef>
#include <cstdint>

using namespace rw;

namespace {

// Finds the chunk, then limits reading to its stated length. Returns null if the chunk is missing,
// its length does not fit or the reader refuses it; otherwise the caller owns the object.
template <typename T>
T* readChunk(Stream* s, uint32 type, T* (*reader)(Stream*))
{
    uint32 length;
    if (!findChunk(s, type, &length, nullptr))
        return nullptr;
    ChunkScope scope(s, length);
    return scope.fits() ? reader(s) : nullptr;
}

// Checks the round trip: an object that declines to be written is accepted, but one that was
// written must read again. The original stays with the caller.
template <typename T>
void rewrite(T* object, uint32 type, T* (*reader)(Stream*))
{
    StreamMemory w;
    w.open(nullptr, 0, STREAMWRITE);
    if (!object->streamWrite(&w))
        return;
    StreamMemory r;
    r.open(w.data(), w.dataLength(), STREAMREAD);
    T* again = readChunk(&r, type, reader);
    // Trapping makes the fuzzer report the input as a crash.
    if (!again)
        __builtin_trap();
    again->destroy();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rwfuzz::startEngine();
    // A chunk header is three 32-bit words, 12 bytes; the upper bound keeps the cast to uint32
    // from cutting the size.
    if (size < 12 || size > 0xFFFFFFFFu)
        return 0;
    StreamMemory s;
    s.open(data, uint32(size), STREAMREAD);
    // Little-endian, so bytes 10 00 00 00 in hex give 0x10. Peeking at data leaves the stream at
    // the start, where readChunk finds the header again.
    uint32 type = uint32(data[0]) | uint32(data[1]) << 8 | uint32(data[2]) << 16 | uint32(data[3]) << 24;
    switch (type) {
    case ID_CLUMP:
        if (Clump* c = readChunk(&s, ID_CLUMP, Clump::streamRead)) {
            rewrite(c, ID_CLUMP, Clump::streamRead);
            c->destroy();
        }
        break;
    case ID_TEXDICTIONARY:
        if (TexDictionary* d = readChunk(&s, ID_TEXDICTIONARY, TexDictionary::streamRead)) {
            rewrite(d, ID_TEXDICTIONARY, TexDictionary::streamRead);
            d->destroy();
        }
        break;
    case ID_GEOMETRY:
        if (Geometry* g = readChunk(&s, ID_GEOMETRY, Geometry::streamRead)) {
            rewrite(g, ID_GEOMETRY, Geometry::streamRead);
            g->destroy();
        }
        break;
    // Native textures are only read and destroyed, with no rewrite.
    case ID_TEXTURENATIVE:
        if (Texture* t = readChunk(&s, ID_TEXTURENATIVE, Texture::streamReadNative))
            t->destroy();
        break;
    default:
        // Other types still exercise the search for a chunk, with no object made.
        findChunk(&s, ID_CLUMP, nullptr, nullptr);
        break;
    }
    return 0;
}
