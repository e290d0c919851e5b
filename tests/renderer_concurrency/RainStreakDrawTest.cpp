// Rain streaks drawn on the headless GL3 device: they start in one frame, show as a
// bluish additive glow around their centre in the next, and leave the blend and depth
// states as the scene expects them; without their texture they draw nothing.

#include "src/core/Timer.h"
#include "src/renderer/Weather.h"
#include "src/renderer/WeatherServices.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

#include <GLES3/gl3.h>

#include <cstring>

namespace {

using namespace devicetest;

// The device camera's view (at the origin looking down +z, screen x along world -x);
// every random draw is 0x80: each free slot starts, with no sideways scatter. The streak
// texture is plain white (or none).
class StreakServices : public WeatherServices {
public:
    int32_t Random() override { return 0x80; }
    rw::Raster* RainStreakRaster() override { return raster; }
    rw::Raster* raster = nullptr;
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
        Frame([&] {
            services.raster = rw::Raster::create(1, 1, 0, rw::Raster::TEXTURE | rw::Raster::C8888);
            uint8_t* texel = services.raster->lock(0, rw::Raster::LOCKWRITE | rw::Raster::LOCKNOFETCH);
            std::memset(texel, 255, 4);
            services.raster->unlock(0);
        });
    }
    void TearDown() override
    {
        Frame([&] {
            if (services.raster)
                services.raster->destroy();
        });
        CWeather::Rain = 0.0f;
        Weather_ResetRainStreaks();
        Weather_SetServices(nullptr);
        CTimer::SetTimeInMilliseconds(0);
        Gl3DeviceTest::TearDown();
    }
    // Starts the slots in one frame and draws them half a second on, when they have
    // fallen from 14 to 8 units in front.
    std::vector<uint8_t> StartAndDraw()
    {
        Frame([&] {
            CTimer::SetTimeInMilliseconds(10000);
            Weather_RenderRainStreaks();  // only starts the slots
            int32_t count = -1;
            Weather_GetRainStreakVertices(count);
            EXPECT_EQ(count, 0);
        });
        Frame([&] {
            CTimer::SetTimeInMilliseconds(10512);
            camera->beginUpdate();
            rw::RGBA black = {0, 0, 0, 255};
            camera->clear(&black, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
            Weather_RenderRainStreaks();
            rw::gl3::flushFogAndUniforms();  // what the next draw sends
            camera->endUpdate();
        });
        return Pixels();
    }
    StreakServices services;
};

TEST_F(RainStreaks, StartInOneFrameAndGlowInTheNext)
{
    const std::vector<uint8_t> pixels = StartAndDraw();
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

// Untextured, the streaks' quads would cover the view: they keep falling, unseen.
TEST_F(RainStreaks, WithoutTheirTextureFallUnseen)
{
    Frame([&] {
        services.raster->destroy();
        services.raster = nullptr;
    });
    const std::vector<uint8_t> pixels = StartAndDraw();
    EXPECT_TRUE(Near(PixelAt(pixels, kSize / 2, kSize / 2), {0, 0, 0, 255}));
    EXPECT_GT(Weather_GetRainStreaksFalling(), 0);
    int32_t count = -1;
    Weather_GetRainStreakVertices(count);
    EXPECT_EQ(count, 0);
}

}  // namespace
