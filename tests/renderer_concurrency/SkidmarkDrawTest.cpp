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

// A mark is drawn while some of its strip (the points 0.125 either side, raised by 0.1)
// is inside the frustum, and left out once all of it lies beyond one plane: the sides at
// |x| = z and |y| = z, near 0.1, far 100. Each mark is two points 1 apart.
TEST_F(SkidmarkDraw, AMarkIsDrawnWhileSomeOfItIsInTheView)
{
    struct Case {
        const char* what;
        CVector from, to;
        bool inView;
    };
    const Case cases[] = {
        {"along y, its inner edge 0.025 inside x = z", {1.1f, -0.5f, 0.9f}, {1.1f, 0.5f, 0.9f}, true},
        {"along y, its inner edge 0.025 beyond x = z", {1.15f, -0.5f, 0.9f}, {1.15f, 0.5f, 0.9f}, false},
        {"along y, inside -x = z", {-1.1f, -0.5f, 0.9f}, {-1.1f, 0.5f, 0.9f}, true},
        {"along y, beyond -x = z", {-1.15f, -0.5f, 0.9f}, {-1.15f, 0.5f, 0.9f}, false},
        {"along x, inside y = z", {-0.5f, 1.1f, 0.9f}, {0.5f, 1.1f, 0.9f}, true},
        {"along x, beyond y = z", {-0.5f, 1.15f, 0.9f}, {0.5f, 1.15f, 0.9f}, false},
        {"along x, inside -y = z", {-0.5f, -1.1f, 0.9f}, {0.5f, -1.1f, 0.9f}, true},
        {"along x, beyond -y = z", {-0.5f, -1.15f, 0.9f}, {0.5f, -1.15f, 0.9f}, false},
        {"raised to 0.15, past the near plane", {0.0f, -0.5f, 0.05f}, {0.0f, 0.5f, 0.05f}, true},
        {"raised to 0.05, short of the near plane", {0.0f, -0.5f, -0.05f}, {0.0f, 0.5f, -0.05f}, false},
        {"behind the camera", {0.0f, -0.5f, -3.0f}, {0.0f, 0.5f, -3.0f}, false},
        {"raised to 99.95, short of the far plane", {0.0f, -0.5f, 99.85f}, {0.0f, 0.5f, 99.85f}, true},
        {"raised to 100.1, past the far plane", {0.0f, -0.5f, 100.0f}, {0.0f, 0.5f, 100.0f}, false},
        {"from the middle out past x = z", {0.5f, 0.0f, 0.9f}, {3.0f, 0.0f, 0.9f}, true},
    };
    for (const Case& c : cases) {
        Frame([&] { CSkidmarks::Initialise(); });
        const CVector step = c.to - c.from;
        bool special = false;
        for (const CVector& point : {c.from, c.to}) {
            CSkidmarks::ExtendMark(1, point, 0, &special, step.x, step.y);
            CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + 101);
        }
        ASSERT_EQ(CSkidmarks::ms_marks[0].lastPoint, 1) << c.what;
        bool inView = false;
        Frame([&] {
            camera->beginUpdate();
            inView = CSkidmarks::IsInView(CSkidmarks::ms_marks[0], rw::Engine::currentCamera());
            camera->endUpdate();
        });
        EXPECT_EQ(inView, c.inView) << c.what;
    }
    // A mark 0.025 inside the edge x = z darkens the edge's column (world x = 1 is the
    // first column) at its middle point.
    Frame([&] { CSkidmarks::Initialise(); });
    bool special = false;
    for (float y : {-1.0f, 0.0f, 1.0f}) {
        CSkidmarks::ExtendMark(1, CVector(1.1f, y, 0.9f), 0, &special, 0.0f, 1.0f);
        CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + 101);
    }
    const std::vector<uint8_t> pixels = Draw();
    EXPECT_TRUE(Near(PixelAt(pixels, 0, kSize / 2), {127, 127, 127, 255}, 4));
    EXPECT_TRUE(Near(PixelAt(pixels, 1, kSize / 2), {255, 255, 255, 255}));
}

}  // namespace
