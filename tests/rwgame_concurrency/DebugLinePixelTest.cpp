// Debug lines on the headless GL3 device: a queued line is drawn over what is nearer
// (depth test off), once, and the list is empty for the next frame.

#include "src/core/DebugDraw.h"
#include "src/fakerw/fake.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

namespace {

using namespace devicetest;

class DebugLinePixels : public Gl3DeviceTest {
protected:
    void TearDown() override
    {
        Frame([] { Debug_RenderLines(); });
        Gl3DeviceTest::TearDown();
    }
    void ClearView()
    {
        camera->beginUpdate();
        rw::RGBA black = {0, 0, 0, 255};
        camera->clear(&black, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
    }
    // A green wall across the whole view at depth 2, written to the depth buffer.
    static void DrawNearWall()
    {
        RwRenderStateSet(rwRENDERSTATEZTESTENABLE, StateValue(1));
        RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, StateValue(1));
        RwIm3DVertex wall[4] = {};
        const float corners[4][2] = {{-10, -10}, {10, -10}, {-10, 10}, {10, 10}};
        for (int i = 0; i < 4; ++i) {
            RwIm3DVertexSetPos(&wall[i], corners[i][0], corners[i][1], 2.0f);
            RwIm3DVertexSetRGBA(&wall[i], 0, 255, 0, 255);
        }
        RwImVertexIndex indices[6] = {0, 1, 2, 2, 1, 3};
        if (RwIm3DTransform(wall, 4, nullptr, 0)) {
            RwIm3DRenderIndexedPrimitive(rwPRIMTYPETRILIST, indices, 6);
            RwIm3DEnd();
        }
    }
    // Columns of row y that are red.
    static std::vector<int> RedColumns(const std::vector<uint8_t>& pixels, int y)
    {
        std::vector<int> columns;
        for (int x = 0; x < kSize; ++x) {
            const Pixel p = PixelAt(pixels, x, y);
            if (p.r > 200 && p.g < 50 && p.b < 50)
                columns.push_back(x);
        }
        return columns;
    }
};

TEST_F(DebugLinePixels, AQueuedLineShowsThroughNearerGeometryOnceThenIsGone)
{
    // A vertical red line at depth 5 behind the wall, through the middle of the view.
    DebugLine_Add(0.08f, -10.0f, 5.0f, 0.08f, 10.0f, 5.0f, 0xFF0000FFu, 0xFF0000FFu);
    Frame([&] {
        ClearView();
        DrawNearWall();
        Debug_RenderLines();
        camera->endUpdate();
    });
    std::vector<uint8_t> pixels = Pixels();
    for (int y : {8, 32, 56}) {
        const std::vector<int> red = RedColumns(pixels, y);
        ASSERT_EQ(red.size(), 1u) << "row " << y;
        EXPECT_GE(red[0], 30);
        EXPECT_LE(red[0], 33);
    }
    EXPECT_TRUE(Near(PixelAt(pixels, 5, 32), {0, 255, 0, 255}));  // the wall elsewhere
    EXPECT_EQ(DebugLine_Count(), 0);

    // The next frame has nothing queued: only the wall.
    Frame([&] {
        ClearView();
        DrawNearWall();
        Debug_RenderLines();
        camera->endUpdate();
    });
    pixels = Pixels();
    EXPECT_TRUE(RedColumns(pixels, 32).empty());
    EXPECT_TRUE(Near(PixelAt(pixels, 32, 32), {0, 255, 0, 255}));
}

}  // namespace
