// Memory and file streams, chunk headers and the chunk search.

#include "platform/rw/Stream.h"

#include <cstring>

namespace rw {

uint32 libraryIdToVersion(uint32 libraryId)
{
    // Ids below 0x10000 are the old form, a bare version without a build: 0x310 becomes 0x31000.
    if (libraryId < 0x10000)
        return libraryId << 8;
    // The newer form has the version in the upper 16 bits, less 0x30000, and the build in the
    // lower 16. For 0x1803FFFF the first term gives 0x6000 and the second 3, so the version is
    // 0x36003.
    return 0x30000 + ((libraryId >> 14) & 0x3FF00) + ((libraryId >> 16) & 0x3F);
}

// Inverse of the newer form above: version 0x36003 with build 0xFFFF gives 0x18000000 | 0x30000 |
// 0xFFFF = 0x1803FFFF.
uint32 versionToLibraryId(uint32 version, uint32 build)
{
    return (((version - 0x30000) & 0x3FF00) << 14) | ((version & 0x3F) << 16) | (build & 0xFFFF);
}

// ---------------------------------------------------------------------------------
// Stream helpers

uint64 Stream::remaining()
{
    uint64 end = size();
    if (readLimit < end)
        end = readLimit;
    uint64 pos = position();
    return end > pos ? end - pos : 0;
}

uint32 Stream::clampToLimit(uint32 length, uint64 pos) const
{
    // All bits set stands for no limit, the state that open leaves behind.
    if (readLimit == ~uint64(0))
        return length;
    if (pos >= readLimit)
        return 0;
    uint64 left = readLimit - pos;
    return left < length ? uint32(left) : length;
}

// A short read counts as failure, but the bytes it did deliver stay consumed; the position is not
// put back.
bool Stream::readExact(void* data, uint32 length) { return read(data, length) == length; }

bool Stream::readU32(uint32* out)
{
    uint8 b[4];
    if (!readExact(b, 4))
        return false;
    *out = uint32(b[0]) | uint32(b[1]) << 8 | uint32(b[2]) << 16 | uint32(b[3]) << 24;
    return true;
}

bool Stream::readI32(int32* out)
{
    uint32 v;
    if (!readU32(&v))
        return false;
    *out = int32(v);
    return true;
}

bool Stream::readF32(float32* out)
{
    uint32 v;
    if (!readU32(&v))
        return false;
    // Copies the bit pattern; a cast would convert the integer's value instead.
    std::memcpy(out, &v, 4);
    return true;
}

bool Stream::writeU32(uint32 v)
{
    uint8 b[4] = {uint8(v), uint8(v >> 8), uint8(v >> 16), uint8(v >> 24)};
    return write(b, 4) == 4;
}

bool Stream::writeI32(int32 v) { return writeU32(uint32(v)); }

bool Stream::writeF32(float32 v)
{
    uint32 u;
    std::memcpy(&u, &v, 4);
    return writeU32(u);
}

bool Stream::skip(uint32 length) { return seek(int64(length)); }

// ---------------------------------------------------------------------------------
// Memory stream

bool StreamMemory::open(const uint8* data, uint32 len, StreamAccess access)
{
    // Has to come before the fields are overwritten, since it needs the old owned flag and pointer
    // to release the previous buffer.
    close();
    mode = access;
    readLimit = ~uint64(0);
    if (access == STREAMREAD) {
        if (!data && len != 0)
            return false;
        // Reading works directly on the caller's memory, which must outlive the stream. The
        // const_cast is harmless because write refuses this mode and close does not free a buffer
        // that isn't owned.
        bytes = const_cast<uint8*>(data);
        length = len;
        capacity = len;
        owned = false;
        pos = 0;
        return true;
    }
    if (access != STREAMWRITE && access != STREAMAPPEND)
        return false;
    owned = true;
    bytes = nullptr;
    length = capacity = pos = 0;
    // Append copies the given data into a buffer of its own and leaves the position at its end.
    // Write mode ignores the data and starts empty.
    if (access == STREAMAPPEND && data && len) {
        if (write(data, len) != len) {
            close();
            return false;
        }
    }
    return true;
}

void StreamMemory::close()
{
    if (owned)
        engineFree(bytes);
    bytes = nullptr;
    length = capacity = pos = 0;
    owned = false;
}

// All or nothing: returns len, or 0 when nothing was written. After a seek back it overwrites in
// place, and the length grows only once the position passes it.
uint32 StreamMemory::write(const void* data, uint32 len)
{
    if (mode == STREAMREAD || len == 0)
        return 0;
    uint64 end = uint64(pos) + len;
    if (end > 0xFFFFFFFFu)
        return 0;
    if (end > capacity) {
        // Doubles from 256, so 300 bytes into an empty stream allocate 512. Doubling is done in 64
        // bits and capped, as sizes and positions are stored in 32.
        uint64 cap = capacity ? capacity : 256;
        while (cap < end)
            cap *= 2;
        if (cap > 0xFFFFFFFFu)
            cap = 0xFFFFFFFFu;
        auto* grown = static_cast<uint8*>(engineRealloc(bytes, size_t(cap), MEMHINT_FUNCTION));
        // On failure the old buffer and its contents stay valid, because bytes has not been
        // replaced yet.
        if (!grown)
            return 0;
        bytes = grown;
        capacity = uint32(cap);
    }
    std::memcpy(bytes + pos, data, len);
    pos = uint32(end);
    if (pos > length)
        length = pos;
    return len;
}

uint32 StreamMemory::read(void* data, uint32 len)
{
    if (pos >= length)
        return 0;
    uint32 n = clampToLimit(len, pos);
    if (n > length - pos)
        n = length - pos;
    if (n)
        std::memcpy(data, bytes + pos, n);
    pos += n;
    return n;
}

// The offset is relative to the current position. Landing right at the end is allowed. Only
// forward moves are held to the read limit, so a reader may still go back.
bool StreamMemory::seek(int64 offset)
{
    int64 target = int64(pos) + offset;
    if (target < 0 || target > int64(length))
        return false;
    if (offset > 0 && uint64(target) > readLimit)
        return false;
    pos = uint32(target);
    return true;
}

// ---------------------------------------------------------------------------------
// File stream

bool StreamFile::open(const char* path, StreamAccess access)
{
    close();
    readLimit = ~uint64(0);
    const char* fmode = access == STREAMREAD ? "rb" : access == STREAMWRITE ? "wb" : access == STREAMAPPEND ? "ab" : nullptr;
    if (!fmode || !path)
        return false;
    file = std::fopen(path, fmode);
    if (!file)
        return false;
    // Going to the end measures the file; reading then rewinds, while append stays there.
    if (std::fseek(file, 0, SEEK_END) != 0) {
        close();
        return false;
    }
    long end = std::ftell(file);
    fileSize = end < 0 ? 0 : uint64(end);
    if (access == STREAMREAD)
        std::fseek(file, 0, SEEK_SET);
    return true;
}

void StreamFile::close()
{
    if (file)
        std::fclose(file);
    file = nullptr;
    fileSize = 0;
}

uint32 StreamFile::write(const void* data, uint32 length)
{
    if (!file)
        return 0;
    size_t n = std::fwrite(data, 1, length, file);
    uint64 pos = position();
    // Keeps the size current as the file grows, since seek and eof compare against it.
    if (pos > fileSize)
        fileSize = pos;
    return uint32(n);
}

uint32 StreamFile::read(void* data, uint32 length)
{
    if (!file)
        return 0;
    uint32 n = clampToLimit(length, position());
    return uint32(std::fread(data, 1, n, file));
}

bool StreamFile::seek(int64 offset)
{
    if (!file)
        return false;
    int64 target = int64(position()) + offset;
    if (target < 0 || uint64(target) > fileSize)
        return false;
    if (offset > 0 && uint64(target) > readLimit)
        return false;
    return std::fseek(file, long(target), SEEK_SET) == 0;
}

uint64 StreamFile::position()
{
    if (!file)
        return 0;
    long p = std::ftell(file);
    return p < 0 ? 0 : uint64(p);
}

bool StreamFile::eof() { return !file || position() >= fileSize; }

// ---------------------------------------------------------------------------------
// Chunks

bool readChunkHeaderInfo(Stream* stream, ChunkHeaderInfo* header)
{
    uint32 type, length, id;
    if (!stream->readU32(&type) || !stream->readU32(&length) || !stream->readU32(&id))
        return false;
    header->type = type;
    header->length = length;
    header->version = libraryIdToVersion(id);
    // Old ids carry no build; their low bits are the version.
    header->build = id < 0x10000 ? 0 : id & 0xFFFF;
    return true;
}

bool writeChunkHeader(Stream* stream, uint32 type, uint32 length)
{
    return stream->writeU32(type) && stream->writeU32(length) &&
           stream->writeU32(versionToLibraryId(kLibraryVersion, kLibraryBuild));
}

// On success the stream stands at the first byte of the chunk's body. Chunks of other types are
// skipped whole, and length and version may be null when not wanted. On failure the stream stays
// wherever the search stopped.
bool findChunk(Stream* stream, uint32 type, uint32* length, uint32* version)
{
    ChunkHeaderInfo header;
    while (readChunkHeaderInfo(stream, &header)) {
        if (header.type == ID_NAOBJECT)
            return false;
        if (header.type == type) {
            if (length)
                *length = header.length;
            if (version)
                *version = header.version;
            return true;
        }
        // A chunk that claims more than is left ends the search. With 40 bytes left, the header
        // takes 12, so a body of up to 28 can be skipped.
        if (header.length > stream->remaining() || !stream->skip(header.length))
            return false;
    }
    return false;
}

bool findChunkOrError(Stream* stream, uint32 type, uint32* length, uint32* version)
{
    if (findChunk(stream, type, length, version))
        return true;
    RWERROR(ERR_CHUNK, "Couldn't find chunk %s", chunkName(type));
    return false;
}

const char* chunkName(uint32 type)
{
    switch (type) {
    case ID_STRUCT: return "STRUCT";
    case ID_GEOMETRY: return "GEOMETRY";
    case ID_CLUMP: return "CLUMP";
    case ID_ATOMIC: return "ATOMIC";
    case ID_TEXTURENATIVE: return "TEXTURENATIVE";
    case ID_TEXDICTIONARY: return "TEXDICTIONARY";
    case ID_EXTENSION: return "EXTENSION";
    case ID_FRAMELIST: return "FRAMELIST";
    case ID_GEOMETRYLIST: return "GEOMETRYLIST";
    case ID_MATLIST: return "MATLIST";
    case ID_MATERIAL: return "MATERIAL";
    case ID_TEXTUREREF: return "TEXTUREREF";
    default: return "UNKNOWN";
    }
}

// Expects the stream just behind the chunk's header. Scopes can nest: remaining already respects
// the outer limit, so an accepted inner chunk cannot reach beyond it. When the length doesn't fit,
// ok stays false and the limit is unchanged.
ChunkScope::ChunkScope(Stream* s, uint32 length) : stream(s), savedLimit(s->limit())
{
    uint64 start = s->position();
    chunkEnd = start + length;
    ok = length <= s->remaining();
    if (ok)
        s->setLimit(chunkEnd);
}

ChunkScope::~ChunkScope()
{
    // Skips what the reader left unread, so the next header is found even after a partial read. A
    // chunk of 40 bytes starting at 100 and read up to 120 is moved on by 20, to 140.
    if (ok) {
        uint64 pos = stream->position();
        if (pos < chunkEnd)
            stream->seek(int64(chunkEnd - pos));
    }
    stream->setLimit(savedLimit);
}

}  // namespace rw
