// Printed text on the headless GL3 device: a glyph's cell of the font texture lands at
// the pen position in the text colour.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hud/Font.h"
#include "hud/Sprite2d.h"
#include "src/fakerw/fake.h"
#include "src/rw/TxdStore.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

namespace {

using namespace devicetest;

constexpr int kFontTexWidth = 512, kFontTexHeight = 256;  // cells of 32 x 20 texels

// Style 0's texture: the cell of "A" (column 1, row 2) white in its left half and black
// in its right half; every other texel transparent.
RwTexture* FontPixelLookup(const RwChar* name)
{
    if (std::strcmp(name, "font1") != 0)
        return nullptr;
    std::vector<rw::RGBA> texels(size_t(kFontTexWidth) * kFontTexHeight, rw::RGBA{0, 0, 0, 0});
    for (int y = 40; y < 60; ++y)
        for (int x = 32; x < 64; ++x)
            texels[size_t(y) * kFontTexWidth + size_t(x)] =
                x < 48 ? rw::RGBA{255, 255, 255, 255} : rw::RGBA{0, 0, 0, 255};
    rw::Raster* raster = rw::Raster::create(kFontTexWidth, kFontTexHeight, 0, rw::Raster::TEXTURE | rw::Raster::C8888);
    uint8_t* pixels = raster->lock(0, rw::Raster::LOCKWRITE | rw::Raster::LOCKNOFETCH);
    std::memcpy(pixels, texels.data(), texels.size() * 4);
    raster->unlock(0);
    return rw::Texture::create(raster);
}

class FontPixels : public Gl3DeviceTest {
protected:
    void SetUp() override
    {
        Gl3DeviceTest::SetUp();
        Frame([] {
            FakeRw_SetTextureDatabaseLookup(FontPixelLookup);
            CTxdStore::Initialise();
            CFont::Initialise();
        });
    }
    void TearDown() override
    {
        Frame([] {
            CFont::Shutdown();
            CTxdStore::Shutdown();
            FakeRw_SetTextureDatabaseLookup(nullptr);
        });
        Gl3DeviceTest::TearDown();
    }
};

TEST_F(FontPixels, AGlyphShowsItsCellAtThePenInTheTextColour)
{
    Frame([&] {
        camera->beginUpdate();
        rw::RGBA green = {0, 255, 0, 255};
        camera->clear(&green, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
        Sprite2d_InitPerFrame();
        CFont::InitPerFrame();
        CFont::SetScale(1.0f, 1.0f);
        CFont::SetColor(0xFF0000FFu);  // red, opaque
        uint16_t text[8];
        CFont::AsciiToUnicode(" A", text);
        CFont::PrintString(4.0f, 8.0f, text);  // the space advances 12: "A" at x 16
        CFont::FlushBatch();
        camera->endUpdate();
    });
    const std::vector<uint8_t> pixels = Pixels();
    // The quad covers x 16..48, y 8..28; its left half shows the white texels in red.
    EXPECT_TRUE(Near(PixelAt(pixels, 22, 18), {255, 0, 0, 255}, 8));
    EXPECT_TRUE(Near(PixelAt(pixels, 42, 18), {0, 0, 0, 255}, 8));
    EXPECT_TRUE(Near(PixelAt(pixels, 8, 18), {0, 255, 0, 255}));   // the space draws nothing
    EXPECT_TRUE(Near(PixelAt(pixels, 56, 18), {0, 255, 0, 255}));  // past the cell
    EXPECT_TRUE(Near(PixelAt(pixels, 22, 4), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, 22, 34), {0, 255, 0, 255}));
}

}  // namespace
