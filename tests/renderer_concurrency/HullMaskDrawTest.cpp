// A boat's hull water mask on the headless GL3 device: drawn after the vehicles' opaque
// meshes it leaves the picture as it was but keeps what is drawn behind it later (the
// water) out of its quad, and only for the frame it was queued in.

#include "src/fakerw/fake.h"
#include "src/renderer/CustomPipelines.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

namespace {

using namespace devicetest;

void* HullTestState(uintptr_t value) { return reinterpret_cast<void*>(value); }

// A red square at depth z across the whole view, depth-tested as the water is.
void DrawWaterBehind(float z)
{
    static RwImVertexIndex indices[6] = {0, 1, 2, 0, 2, 3};
    const float corners[4][2] = {{-3.0f, -3.0f}, {3.0f, -3.0f}, {3.0f, 3.0f}, {-3.0f, 3.0f}};
    RwIm3DVertex vertices[4];
    for (int k = 0; k < 4; ++k) {
        RwIm3DVertexSetPos(&vertices[k], corners[k][0], corners[k][1], z);
        RwIm3DVertexSetRGBA(&vertices[k], 255, 0, 0, 255);
        RwIm3DVertexSetU(&vertices[k], 0.0f);
        RwIm3DVertexSetV(&vertices[k], 0.0f);
    }
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, HullTestState(1));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, HullTestState(1));
    RwRenderStateSet(rwRENDERSTATECULLMODE, HullTestState(rwCULLMODECULLNONE));
    if (RwIm3DTransform(vertices, 4, nullptr, 1)) {
        RwIm3DRenderIndexedPrimitive(rwPRIMTYPETRILIST, indices, 6);
        RwIm3DEnd();
    }
}

class HullMaskDraw : public Gl3DeviceTest {
protected:
    void TearDown() override
    {
        VehiclePipeline_ResetQueues();
        Gl3DeviceTest::TearDown();
    }
    // Blue cleared (the masks' vertices are white), the opaque vehicle queue with its masks,
    // then the water at z 2.
    std::vector<uint8_t> Draw()
    {
        Frame([&] {
            camera->beginUpdate();
            rw::RGBA blue = {0, 0, 255, 255};
            camera->clear(&blue, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
            VehiclePipeline_RenderOpaqueQueue();
            DrawWaterBehind(2.0f);
            camera->endUpdate();
        });
        return Pixels();
    }
};

// The device camera looks down +z from the origin with a view window of 1: a quad 1 in
// front spanning -0.5 to 0.5 covers the middle half of the view each way.
TEST_F(HullMaskDraw, TheMaskKeepsTheWaterOutOfItsQuadWithoutDrawingItself)
{
    const CVector quad[4] = {{-0.5f, -0.5f, 1.0f}, {0.5f, -0.5f, 1.0f}, {0.5f, 0.5f, 1.0f}, {-0.5f, 0.5f, 1.0f}};
    VehiclePipeline_QueueHullMask(quad);
    EXPECT_EQ(VehiclePipeline_QueuedHullMasks(), 1);
    const std::vector<uint8_t> pixels = Draw();
    const Pixel blue = {0, 0, 255, 255}, red = {255, 0, 0, 255};
    EXPECT_TRUE(Near(PixelAt(pixels, kSize / 2, kSize / 2), blue)) << "inside the hull";
    EXPECT_TRUE(Near(PixelAt(pixels, kSize / 2 + kSize / 8, kSize / 2 - kSize / 8), blue)) << "inside the hull";
    EXPECT_TRUE(Near(PixelAt(pixels, kSize / 16, kSize / 2), red)) << "water beside it";
    EXPECT_TRUE(Near(PixelAt(pixels, kSize / 2, kSize - kSize / 16), red)) << "water beside it";
    EXPECT_EQ(VehiclePipeline_QueuedHullMasks(), 0) << "drawn once";
    // The next frame without a boat shows the water everywhere.
    const std::vector<uint8_t> next = Draw();
    EXPECT_TRUE(Near(PixelAt(next, kSize / 2, kSize / 2), red));
}

// More than sixteen boats in one frame: the rest are dropped, not written past the list.
TEST_F(HullMaskDraw, AFrameHoldsAtMostSixteenMasks)
{
    const CVector quad[4] = {{-0.1f, -0.1f, 1.0f}, {0.1f, -0.1f, 1.0f}, {0.1f, 0.1f, 1.0f}, {-0.1f, 0.1f, 1.0f}};
    for (int i = 0; i < 20; ++i)
        VehiclePipeline_QueueHullMask(quad);
    EXPECT_EQ(VehiclePipeline_QueuedHullMasks(), 16);
    VehiclePipeline_ResetQueues();
    EXPECT_EQ(VehiclePipeline_QueuedHullMasks(), 0);
}

}  // namespace
