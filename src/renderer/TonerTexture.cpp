/*
 * Unpacks four packed colours to bytes and copies them into the quadrants of a square raster
 * wrapped in a new texture. Both the alpha floor and the byte order are settled in
 * TonerTexture_Colour, so the fill loop only copies finished pixels.
 */
#include "src/renderer/TonerTexture.h"

#include <algorithm>
#include <cstring>

#include "platform/rw/Raster.h"
#include "src/core/DebugLog.h"

namespace {

constexpr int32_t kTonerSide = 256;

}  // namespace

void TonerTexture_Colour(uint32_t argb, uint8_t out[4])
{
    out[0] = static_cast<uint8_t>(argb >> 16);
    out[1] = static_cast<uint8_t>(argb >> 8);
    out[2] = static_cast<uint8_t>(argb);
    // Only the alpha has a floor: 0x20 (32) becomes 96, while 0xFF stays 255.
    out[3] = static_cast<uint8_t>(std::max<uint32_t>(argb >> 24, kTonerLeastAlpha));
}

rw::Texture* TonerTexture_Create(uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4)
{
    rw::Raster* raster = rw::Raster::create(kTonerSide, kTonerSide, 0, rw::Raster::CAMERATEXTURE | rw::Raster::C8888);
    rw::Texture* texture = raster ? rw::Texture::create(raster) : nullptr;
    if (!texture) {
        // No texture holds the raster yet, so it has to be destroyed here or it would leak.
        if (raster)
            raster->destroy();
        DebugLog("[Debug]: a window-tint texture cannot be made\n");
        return nullptr;
    }
    // Rows from the top: colours 3 and 4 above, 1 and 2 below.
    uint8_t quadrant[4][4];
    const uint32_t order[4] = {colour3, colour4, colour1, colour2};
    for (int i = 0; i < 4; ++i)
        TonerTexture_Colour(order[i], quadrant[i]);
    if (uint8_t* pixels = raster->lock(0, rw::Raster::LOCKWRITE | rw::Raster::LOCKNOFETCH)) {
        // Rows are stepped by the raster's own stride, which may exceed the 1024 bytes of 256
        // packed pixels.
        const size_t stride = raster->stride > 0 ? size_t(raster->stride) : size_t(kTonerSide) * 4;
        for (int32_t y = 0; y < kTonerSide; ++y) {
            uint8_t* row = pixels + size_t(y) * stride;
            // The row half adds 0 or 2 and the column half 0 or 1: x 200, y 10 gives index 1,
            // colour 4.
            for (int32_t x = 0; x < kTonerSide; ++x)
                std::memcpy(row + size_t(x) * 4, quadrant[(y < kTonerSide / 2 ? 0 : 2) + (x < kTonerSide / 2 ? 0 : 1)],
                            4);
        }
        raster->unlock(0);
    }
    texture->setFilter(rw::Texture::LINEAR);
    texture->setName("custom_toner");
    return texture;
}
