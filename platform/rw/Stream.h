#pragma once
// Streams and the chunked binary format. A chunk is a 12-byte header (type, length,
// library id; little-endian u32 each) followed by `length` bytes of body. Readers
// bound every chunk with a read limit, so a chunk that lies about its size can never
// make a reader consume bytes outside it.

#include "platform/rw/Core.h"

#include <cstdio>

namespace rw {

enum ChunkId : uint32 {
    ID_NAOBJECT = 0,
    ID_STRUCT = 1,
    ID_GEOMETRY = 15,
    ID_CLUMP = 16,
    ID_ATOMIC = 20,
    ID_TEXTURENATIVE = 21,
    ID_TEXDICTIONARY = 22,
    // Containers of this library's own layout (docs/engine-library.md).
    ID_EXTENSION = 0x40,
    ID_FRAMELIST = 0x42,
    ID_GEOMETRYLIST = 0x43,
    ID_MATLIST = 0x44,
    ID_MATERIAL = 0x45,
    ID_TEXTUREREF = 0x46,
};

// The version our writer stamps into every header.
constexpr uint32 kLibraryVersion = 0x34005;
constexpr uint32 kLibraryBuild = 0x0001;

uint32 libraryIdToVersion(uint32 libraryId);
uint32 versionToLibraryId(uint32 version, uint32 build);

enum StreamAccess : int32 {
    STREAMREAD = 1,
    STREAMWRITE = 2,
    STREAMAPPEND = 3,
};

class Stream {
public:
    virtual ~Stream() = default;
    virtual void close() = 0;
    virtual uint32 write(const void* data, uint32 length) = 0;
    // Reads at most `length` bytes and never past the current read limit.
    virtual uint32 read(void* data, uint32 length) = 0;
    // Moves by `offset` bytes from the current position (forward only past the limit's
    // end is refused); false when the position would leave the stream or the limit.
    virtual bool seek(int64 offset) = 0;
    virtual uint64 position() = 0;
    virtual bool eof() = 0;

    // Absolute position where reads stop (chunk end); ~0 when unbounded.
    uint64 limit() const { return readLimit; }
    void setLimit(uint64 end) { readLimit = end; }
    // Bytes readable before the limit or the stream's end.
    uint64 remaining();

    bool readU32(uint32* out);
    bool readI32(int32* out);
    bool readF32(float32* out);
    // Reads exactly `length` bytes; false on a short read.
    bool readExact(void* data, uint32 length);
    bool writeU32(uint32 v);
    bool writeI32(int32 v);
    bool writeF32(float32 v);
    bool skip(uint32 length);

protected:
    // Clamps a read length to the limit.
    uint32 clampToLimit(uint32 length, uint64 pos) const;
    virtual uint64 size() = 0;

    uint64 readLimit = ~uint64(0);
};

class StreamMemory final : public Stream {
public:
    StreamMemory() = default;
    ~StreamMemory() override { close(); }
    // Read: over the caller's bytes (kept by the caller). Write and append: into a
    // buffer of the engine allocator that grows; `data` may be null for write.
    bool open(const uint8* data, uint32 length, StreamAccess access);
    void close() override;
    uint32 write(const void* data, uint32 length) override;
    uint32 read(void* data, uint32 length) override;
    bool seek(int64 offset) override;
    uint64 position() override { return pos; }
    bool eof() override { return pos >= length; }
    // The bytes written so far (write mode).
    const uint8* data() const { return bytes; }
    uint32 dataLength() const { return length; }

protected:
    uint64 size() override { return length; }

private:
    uint8* bytes = nullptr;
    uint32 length = 0;
    uint32 capacity = 0;
    uint32 pos = 0;
    bool owned = false;
    StreamAccess mode = STREAMREAD;
};

class StreamFile final : public Stream {
public:
    StreamFile() = default;
    ~StreamFile() override { close(); }
    bool open(const char* path, StreamAccess access);
    void close() override;
    uint32 write(const void* data, uint32 length) override;
    uint32 read(void* data, uint32 length) override;
    bool seek(int64 offset) override;
    uint64 position() override;
    bool eof() override;

protected:
    uint64 size() override { return fileSize; }

private:
    FILE* file = nullptr;
    uint64 fileSize = 0;
};

struct ChunkHeaderInfo {
    uint32 type;
    uint32 length;
    uint32 version;
    uint32 build;
};

// Reads a 12-byte header; false at the end of the stream (or its limit).
bool readChunkHeaderInfo(Stream* stream, ChunkHeaderInfo* header);
bool writeChunkHeader(Stream* stream, uint32 type, uint32 length);
// Reads headers, skipping other chunks, until one of `type`: true with its length and
// version. False at the end of the stream, at a header of type 0, or at a chunk whose
// length runs past the stream (or the current limit).
bool findChunk(Stream* stream, uint32 type, uint32* length, uint32* version);

// Bounds reads to a chunk body. On leaving, the stream is moved to the chunk's end
// (what the reader left unread is skipped) and the previous limit comes back.
class ChunkScope {
public:
    ChunkScope(Stream* stream, uint32 length);
    ~ChunkScope();
    ChunkScope(const ChunkScope&) = delete;
    ChunkScope& operator=(const ChunkScope&) = delete;
    // False when the body runs past the enclosing limit or the stream (oversized chunk).
    bool fits() const { return ok; }
    uint64 end() const { return chunkEnd; }

private:
    Stream* stream;
    uint64 savedLimit;
    uint64 chunkEnd;
    bool ok;
};

// Finds the next chunk of `type` and reports "Couldn't find chunk %s" when absent.
bool findChunkOrError(Stream* stream, uint32 type, uint32* length, uint32* version);
const char* chunkName(uint32 type);

}  // namespace rw
