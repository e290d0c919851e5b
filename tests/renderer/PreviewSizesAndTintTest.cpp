// The sizes named textures are copied at, the vehicle models shown as others, and the
// window tint's quadrant colours.

#include <gtest/gtest.h>

#include "src/renderer/ModelSnapshot.h"
#include "src/renderer/TonerTexture.h"

// Both sides are halved together, so the proportions hold, until neither is above 512. The limit
// is exclusive: 512 x 512 stays as it is.
TEST(PreviewSizes, ATextureIsHalvedWhileASideExceeds512)
{
    struct Case {
        int32_t width, height, expectedWidth, expectedHeight;
    };
    // 4096 x 16 takes three halvings, through 2048 x 8 and 1024 x 4 to 512 x 2; the short side
    // shrinks along although it was never too long.
    for (const Case c : {Case{2048, 1024, 512, 256}, Case{600, 300, 300, 150}, Case{512, 512, 512, 512},
                         Case{128, 32, 128, 32}, Case{1024, 2048, 256, 512}, Case{4096, 16, 512, 2}}) {
        int32_t w = 0, h = 0;
        ModelSnapshot_TextureTargetSize(c.width, c.height, &w, &h);
        EXPECT_EQ(w, c.expectedWidth) << c.width << " x " << c.height;
        EXPECT_EQ(h, c.expectedHeight) << c.width << " x " << c.height;
    }
}

TEST(PreviewSizes, TwoVehicleModelsAreShownAsOthers)
{
    EXPECT_EQ(ModelSnapshot_ShownVehicleModel(569), 537);
    EXPECT_EQ(ModelSnapshot_ShownVehicleModel(570), 538);
    // A model outside the two exceptions comes back unchanged.
    EXPECT_EQ(ModelSnapshot_ShownVehicleModel(400), 400);
}

TEST(WindowTint, ColoursAreArgbWithAlphaAtLeast96)
{
    struct Case {
        uint32_t argb;
        uint8_t r, g, b, a;
    };
    // Alpha is the top byte of the input but the last byte of the output. 0x5F is 95 and is raised
    // to 96, 0x60 is exactly 96 and stays, and 0x80 passes through as 128.
    for (const Case c : {Case{0x00FF0000u, 255, 0, 0, 96}, Case{0xFF00FF00u, 0, 255, 0, 255},
                         Case{0x600000FFu, 0, 0, 255, 96}, Case{0x5F102030u, 0x10, 0x20, 0x30, 96},
                         Case{0x80FFFFFFu, 255, 255, 255, 128}}) {
        uint8_t out[4] = {};
        TonerTexture_Colour(c.argb, out);
        EXPECT_EQ(out[0], c.r) << std::hex << c.argb;
        EXPECT_EQ(out[1], c.g) << std::hex << c.argb;
        EXPECT_EQ(out[2], c.b) << std::hex << c.argb;
        EXPECT_EQ(out[3], c.a) << std::hex << c.argb;
    }
}
