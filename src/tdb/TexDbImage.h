#pragma once
// The image record of a texture database entry: a flags word (u32, little-endian),
// then a KTX 1.1 file. The reader checks the header, the level count and every
// level's size against the bytes it was given before anything points into them;
// a refused record is one "error %s\n" log line. Pure data, any thread.

#include <cstddef>
#include <cstdint>

enum {
    kTexDbMaxLevels = 16,
    kTexDbMaxSize = 16384,  // the engine's largest raster side
    // Flags word.
    kTexDbFlagAlpha = 1u << 1,
    kTexDbFlagDebug = 1u << 2,     // also: uncompressed
    kTexDbFlagUncompressed = (1u << 2) | (1u << 3),
};

struct TexDbLevel {
    const uint8_t* data;  // inside the record's bytes
    uint32_t size;
};

struct TexDbImage {
    uint32_t flags;
    uint32_t glType, glFormat, glInternalFormat;
    uint32_t width, height, depth;
    uint32_t faces;
    uint32_t levelCount;  // levels below are read and checked; at least 1
    TexDbLevel levels[kTexDbMaxLevels];

    bool IsCompressed() const { return (flags & kTexDbFlagUncompressed) == 0; }
    bool HasAlpha() const { return (flags & kTexDbFlagAlpha) != 0; }
};

// Reads the record at data (size bytes), using at most maxLevels levels (1 when the
// mip-level switch is off). False, logged, for anything malformed: a short or foreign
// header, a size of 0 or beyond kTexDbMaxSize, a 3D or array image, a level whose
// size field or data runs past the end, or whose size is not what its format and
// dimensions need (compressed formats this game does not know are refused too).
bool TexDb_ReadImage(const uint8_t* data, size_t size, uint32_t maxLevels, TexDbImage* image);

// The bytes level `level` of a width x height image takes in the given format:
// compressed (by GL internal format) or uncompressed (glType and glFormat, rows
// padded to 4 bytes as KTX stores them). 0 for a format this game does not use.
uint32_t TexDb_LevelSize(bool compressed, uint32_t internalFormat, uint32_t glType, uint32_t glFormat,
                         uint32_t width, uint32_t height);
// Bytes per pixel of an uncompressed format; 0 when unknown.
uint32_t TexDb_PixelBytes(uint32_t glType, uint32_t glFormat);
