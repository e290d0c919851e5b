#pragma once
// The sample world's touch-control textures: one simple original image for every name the
// widget table and its button kinds read (a disc with a rim and a white glyph; the layout
// editor's buttons are bars). They go into their own texture database, the same 32-bit
// image in the index and the full archive, so that a control is drawn sharp from the
// first lookup.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/texdb/TexDbWriter.h"

struct TouchTextureImage {
    std::string name;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows top to bottom, 4 bytes a texel
};

// The database's path under the data folder (archives "<path>.<format>.zip(.tmb)").
inline constexpr const char* kSampleWorldTouchTexDb = "texdb/touch";

// Every touch texture, in a fixed order.
std::vector<TouchTextureImage> SampleWorld_TouchTextures();
// The fill colour of a disc texture (0xRRGGBB); the texels between its glyph and its
// rim have it, opaque. 0 for a name that is not a disc.
uint32_t SampleWorld_TouchTextureFill(const std::string& name);
// The images as database records.
std::vector<TexDbWriterTexture> SampleWorld_TouchTextureDatabase();
// Images as database records: 32-bit with alpha, one level, the same record in the index
// and the full archive.
std::vector<TexDbWriterTexture> SampleWorld_ImageRecords(const std::vector<TouchTextureImage>& images);
