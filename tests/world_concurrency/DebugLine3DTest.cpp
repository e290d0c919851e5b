// A world line on the headless device.

#include "src/world/DebugLine3D.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

namespace {

using namespace devicetest;

using DebugLine3DOnDevice = Gl3DeviceTest;

// The camera looks along +z from the origin: a line across the view 5 units ahead
// crosses the middle row, and the rows above and below keep the clear colour.
TEST_F(DebugLine3DOnDevice, ALineAcrossTheViewIsDrawnInItsColour)
{
    Frame([&] {
        rw::RGBA green = {0, 255, 0, 255};
        camera->beginUpdate();
        camera->clear(&green, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
        DrawLine3D(0xFF0000FF, 0xFF0000FF, CVector(-10.0f, 0.0f, 5.0f), CVector(10.0f, 0.0f, 5.0f));
        camera->endUpdate();
    });
    const std::vector<uint8_t> pixels = Pixels();
    int redInMiddle = 0;
    for (int y = kSize / 2 - 1; y <= kSize / 2; ++y)
        redInMiddle += PixelAt(pixels, 32, y).r > 200 ? 1 : 0;
    EXPECT_GE(redInMiddle, 1);
    EXPECT_TRUE(Near(PixelAt(pixels, 32, 8), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, 32, 56), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, 4, kSize / 2 - 1), PixelAt(pixels, 32, kSize / 2 - 1), 8));
}

}  // namespace
