// Skid marks drawn on the headless GL3 device: a black mark of a wheel sliding sideways
// darkens white to half (its inner alpha 128) across its whole width of 0.5 and nowhere
// else, and fades to nothing at its end.

#include "src/core/Timer.h"
#include "src/renderer/Skidmarks.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

namespace {

using namespace devicetest;

class SkidmarkDraw : public Gl3DeviceTest {
protected:
    void SetUp() override
    {
        Gl3DeviceTest::SetUp();
        Frame([&] { CSkidmarks::Initialise(); });
        CTimer::SetTimeInMilliseconds(10000);
    }
    void TearDown() override
    {
        Frame([&] { CSkidmarks::Shutdown(); });
        CTimer::SetTimeInMilliseconds(0);
        Gl3DeviceTest::TearDown();
    }
    std::vector<uint8_t> Draw()
    {
        Frame([&] {
            camera->beginUpdate();
            rw::RGBA white = {255, 255, 255, 255};
            camera->clear(&white, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
            CSkidmarks::Render();
            camera->endUpdate();
        });
        return Pixels();
    }
};

// The device camera looks down +z from the origin with a view window of 1: a plane 1
// unit in front spans the view from -1 to 1, screen x along world -x. The wheel's points
// lie 0.9 in front (the mark is lifted by 0.1) along world x, heading across the track.
TEST_F(SkidmarkDraw, ASidewaysMarkIsHalfDarkAcrossItsWidth)
{
    bool special = false;
    for (float x : {-1.5f, -0.5f, 0.5f, 1.5f}) {
        CSkidmarks::ExtendMark(1, CVector(x, 0.0f, 0.9f), 0, &special, 0.0f, 1.0f);
        CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + 101);
    }
    const std::vector<uint8_t> pixels = Draw();
    // World y of a pixel row: (kSize / 2 - row) / (kSize / 2), the mark spans |y| < 0.25.
    const int inside = int(0.15f * float(kSize) / 2.0f), outside = int(0.35f * float(kSize) / 2.0f);
    for (int row : {kSize / 2 - inside, kSize / 2, kSize / 2 + inside})
        EXPECT_TRUE(Near(PixelAt(pixels, kSize / 2, row), {127, 127, 127, 255}, 4)) << row;
    for (int row : {kSize / 2 - outside, kSize / 2 + outside})
        EXPECT_TRUE(Near(PixelAt(pixels, kSize / 2, row), {255, 255, 255, 255})) << row;
    // Once it has faded out the road is clean again.
    CSkidmarks::Update();
    CSkidmarks::Update();
    CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + 5000);
    const std::vector<uint8_t> faded = Draw();
    EXPECT_TRUE(Near(PixelAt(faded, kSize / 2, kSize / 2), {255, 255, 255, 255}));
}

}  // namespace
