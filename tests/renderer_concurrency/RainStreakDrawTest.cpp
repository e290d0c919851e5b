// Rain streaks drawn on the headless GL3 device: they start in one frame, show as a
// bluish additive glow around their centre in the next, and leave the blend and depth
// states as the scene expects them.

#include "src/core/Timer.h"
#include "src/renderer/Weather.h"
#include "src/renderer/WeatherServices.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

#include <GLES3/gl3.h>

namespace {

using namespace devicetest;

// The device camera's view (at the origin looking down +z, screen x along world -x);
// every random draw is 0x80: each free slot starts, with no sideways scatter.
class StreakServices : public WeatherServices {
public:
    int32_t Random() override { return 0x80; }
    WeatherCameraView Camera() override
    {
        WeatherCameraView view;
        view.front = CVector(0.0f, 0.0f, 1.0f);
        view.up = CVector(0.0f, 1.0f, 0.0f);
        view.right = CVector(-1.0f, 0.0f, 0.0f);
        return view;
    }
    int32_t RainStreakValue() override { return 0; }
};

class RainStreaks : public Gl3DeviceTest {
protected:
    void SetUp() override
    {
        Gl3DeviceTest::SetUp();
        Weather_SetServices(&services);
        Weather_ResetRainStreaks();
        CWeather::Rain = 0.5f;
    }
    void TearDown() override
    {
        CWeather::Rain = 0.0f;
        Weather_ResetRainStreaks();
        Weather_SetServices(nullptr);
        CTimer::SetTimeInMilliseconds(0);
        Gl3DeviceTest::TearDown();
    }
    StreakServices services;
};

TEST_F(RainStreaks, StartInOneFrameAndGlowInTheNext)
{
    Frame([&] {
        CTimer::SetTimeInMilliseconds(10000);
        Weather_RenderRainStreaks();  // only starts the slots
        int32_t count = -1;
        Weather_GetRainStreakVertices(count);
        EXPECT_EQ(count, 0);
    });
    Frame([&] {
        // Half a second on, the streaks have fallen from 14 to 8 units in front.
        CTimer::SetTimeInMilliseconds(10512);
        camera->beginUpdate();
        rw::RGBA black = {0, 0, 0, 255};
        camera->clear(&black, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
        Weather_RenderRainStreaks();
        rw::gl3::flushFogAndUniforms();  // what the next draw sends
        camera->endUpdate();
    });
    const std::vector<uint8_t> pixels = Pixels();
    const Pixel centre = PixelAt(pixels, kSize / 2, kSize / 2);
    EXPECT_GT(centre.b, 150);
    EXPECT_GE(centre.b, centre.r);
    EXPECT_TRUE(Near(PixelAt(pixels, 1, 1), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, kSize - 2, kSize - 2), {0, 0, 0, 255}));

    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    EXPECT_EQ(GLenum(source), GLenum(GL_SRC_ALPHA));
    EXPECT_EQ(GLenum(destination), GLenum(GL_ONE_MINUS_SRC_ALPHA));
    GLboolean writes = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_EQ(writes, GL_TRUE);
}

}  // namespace
