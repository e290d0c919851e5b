#pragma once
// Writes texture databases for tests, benchmarks and sample data: image records (a
// flags word, then a KTX 1.1 file) of solid-colour images, uncompressed or in the
// compressed formats the client chooses between, and the index and full archives
// ("<base>.<format>.zip.tmb" with "<name>.ktx" entries, "<base>.<format>.zip" with
// "<name>.btx" entries).

#include <cstdint>
#include <string>
#include <vector>

struct TexDbWriterImage {
    uint32_t flags = 0;
    uint32_t glType = 0, glFormat = 0, glInternalFormat = 0;
    uint32_t width = 0, height = 0;
    std::vector<std::string> levels;  // bytes of each level, largest first
};

// rgba as 0xRRGGBBAA. Levels halve down from width x height (1 level: no chain).
TexDbWriterImage TexDbWriter_SolidRgba8(uint32_t width, uint32_t height, uint32_t levels, uint32_t rgba);
// Compressed in the archive format named ("dxt": DXT1, "astc": ASTC 4x4, "etc2": ETC2
// RGB8); width and height multiples of 4.
TexDbWriterImage TexDbWriter_SolidCompressed(const std::string& format, uint32_t width, uint32_t height,
                                             uint32_t levels, uint32_t rgba);

// The record: flags word, KTX header, levels (each with its size word, padded to 4).
std::string TexDbWriter_Record(const TexDbWriterImage& image);

struct TexDbWriterTexture {
    std::string name;
    std::string reduced;  // record in the index archive
    std::string full;     // record in the full archive; empty: none
};

// Writes both archives of one database (folders made); false with a message on
// standard error. withFull false leaves the full archive out.
bool TexDbWriter_WriteDatabase(const std::string& base, const std::string& format,
                               const std::vector<TexDbWriterTexture>& textures, bool withFull = true);
