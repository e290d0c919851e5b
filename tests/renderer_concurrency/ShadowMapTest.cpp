// The sun's shadow map on the headless GL3 device: made outdoors from 06:00 to 21:59 with
// "shad" at least 2, at the size the setting gives, placed up the shadow sun from the
// player and linked into the scene camera; released at other hours, indoors, below 2.

#include <gtest/gtest.h>

#include "gl3/Device.h"
#include "platform/rw/Camera.h"
#include "src/camera/Camera.h"
#include "src/core/Clock.h"
#include "src/core/Game.h"
#include "src/core/GameSettings.h"
#include "src/core/PlayerInfo.h"
#include "src/renderer/Renderer.h"
#include "src/renderer/ShadowMap.h"
#include "src/renderer/TimeCycle.h"
#include "src/skel/apple/MainThread.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

namespace {

using namespace devicetest;

int gShadowWorldPasses = 0;
bool gShadowFlagDuringPass = false;
// Stands in for the drawing of the world during the shadow pass. It takes no context argument, so
// its findings go into globals: how often it was called, and whether gShadowPassActive was up at
// the latest call.
void CountShadowWorldPass()
{
    ++gShadowWorldPasses;
    gShadowFlagDuringPass = gShadowPassActive;
}

// Puts the device's world and camera in the places the game looks for them, and saves the clock,
// shadow setting and area, which outlive a test, so that TearDown can put them back.
class ShadowMapDraw : public Gl3DeviceTest {
protected:
    void SetUp() override
    {
        // Must come first: the world and camera handed out below are the base fixture's.
        Gl3DeviceTest::SetUp();
        hours_ = CClock::GetHours();
        minutes_ = CClock::GetMinutes();
        shadows_ = GameSettings::shadowQuality;
        area_ = CGame::currArea;
        Skel_SetMainWorld(world);
        Skel_SetMainCamera(camera);
        gCamera.SetRwCamera(camera);
        CRenderer::Init();
        ShadowMap_SetWorldPass(CountShadowWorldPass);
        gShadowWorldPasses = 0;
        TimeCycleInputs noon;
        CTimeCycle::UpdateWith(noon);  // a shadow sun to place the camera by
    }
    void TearDown() override
    {
        // The shadow camera goes while the device and scene camera still exist; the base TearDown
        // comes last. The globals are set to null in between, so that none keeps pointing at this
        // fixture's objects.
        Frame([&] { ShadowMap_DestroyCamera(); });
        ShadowMap_SetWorldPass(nullptr);
        CRenderer::Shutdown();
        gCamera.SetRwCamera(nullptr);
        Skel_SetMainCamera(nullptr);
        Skel_SetMainWorld(nullptr);
        CClock::SetTime(hours_, minutes_);
        GameSettings::shadowQuality = shadows_;
        CGame::currArea = area_;
        CTimeCycle::ms_current = TimeCycleCurrent{};
        Gl3DeviceTest::TearDown();
    }

    uint8_t hours_ = 0, minutes_ = 0;
    int32_t shadows_ = 0, area_ = 0;
};

TEST_F(ShadowMapDraw, TheShadowCameraComesAndGoesWithTheHourTheAreaAndTheSetting)
{
    struct Case {
        int32_t area, shad;
        uint8_t hour, minute;
        // enabled follows the hour and area alone: at noon outdoors it holds even with shad 0.
        // highQuality also needs shad of at least 2, and a camera is expected just where
        // highQuality is.
        bool enabled, highQuality, camera;
        // Width and height of the map in pixels; 0 where no camera is expected, and then not read.
        int32_t size;
    } const cases[] = {
        {0, 2, 21, 59, true, true, true, 2048},  {0, 2, 22, 0, false, false, false, 0},
        {0, 2, 6, 0, true, true, true, 2048},    {0, 2, 5, 59, false, false, false, 0},
        {1, 2, 12, 0, false, false, false, 0},   {0, 1, 12, 0, true, false, false, 0},
        {0, 3, 12, 0, true, true, true, 4096},   {0, 0, 12, 0, true, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "area " << c.area << " shad " << c.shad << " at " << int(c.hour) << ":"
                                          << int(c.minute));
        CGame::currArea = c.area;
        GameSettings::shadowQuality = c.shad;
        CClock::SetTime(c.hour, c.minute);
        EXPECT_EQ(ShadowMap_IsEnabled(), c.enabled);
        EXPECT_EQ(ShadowMap_IsHighQuality(), c.highQuality);
        gShadowWorldPasses = 0;
        Frame([&] {
            // The setting was written directly above, so the shadow map is told of the change
            // before it renders.
            ShadowMap_OnSettingsChanged();
            ShadowMap_Render();
        });
        rw::Camera* shadow = ShadowMap_GetCamera();
        // An assertion that ends the test, since the checks further down read through this
        // pointer.
        ASSERT_EQ(shadow != nullptr, c.camera);
        // Without a shadow camera both sides are null, so this also checks that the scene camera's
        // link was dropped.
        EXPECT_EQ(rw::gl3::getLightCamera(camera), shadow);
        EXPECT_EQ(rw::gl3::getShadowMapTexture(camera) != nullptr, c.camera);
        EXPECT_EQ(gShadowWorldPasses, c.camera ? 1 : 0);
        EXPECT_FALSE(gShadowPassActive);
        // The scene camera is the game camera's again after the pass.
        EXPECT_EQ(gCamera.rwCamera, camera);
        if (!shadow)
            continue;
        EXPECT_TRUE(gShadowFlagDuringPass);
        // The view window and distance grow with the map: 2048 gives factor 2, a window of 20 and
        // a distance of 50; 4096 gives 4, 40 and 100.
        const float factor = c.size / 1024.0f;
        EXPECT_EQ(shadow->zBuffer->width, c.size);
        EXPECT_EQ(shadow->frameBuffer->height, c.size);
        EXPECT_FLOAT_EQ(shadow->viewWindow.x, 10.0f * factor);
        EXPECT_EQ(shadow->projection, rw::Camera::PARALLEL);
        // Up the shadow sun from the player, looking back at the player.
        const rw::Matrix* m = shadow->getFrame()->getMatrix();
        const CVector eye(m->pos.x, m->pos.y, m->pos.z);
        const CVector player = GetLocalPlayerPosition();
        EXPECT_NEAR((eye - player).Magnitude(), 25.0f * factor, 1e-3f);
        const CVector look(m->at.x, m->at.y, m->at.z);
        // Two unit vectors pointing opposite ways have a dot product of -1: the camera looks
        // against the direction towards the sun.
        EXPECT_NEAR(DotProduct(look, CTimeCycle::GetShadowSunDirection()), -1.0f, 1e-4f);
    }
}

}  // namespace
