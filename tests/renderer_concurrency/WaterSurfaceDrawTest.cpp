// The water surface on the headless GL3 device with its reflection and refraction targets:
// which targets each "refl" setting keeps, where the mirrored camera stands, and a red
// wall standing at the water's edge seen again in the water below it only when the
// reflection is on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/rw/Geometry.h"
#include "src/camera/Camera.h"
#include "src/core/GameSettings.h"
#include "src/core/Pools.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/renderer/CustomPipelines.h"
#include "src/renderer/Renderer.h"
#include "src/renderer/RendererServices.h"
#include "src/renderer/TimeCycle.h"
#include "src/renderer/WaterLevel.h"
#include "src/rw/CustomBuildingDNPipeline.h"
#include "src/skel/apple/MainThread.h"
#include "src/world/Building.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"
#include "tests/renderer_concurrency/WallScene.h"
#include "tools/worldgen/SampleTimeCycle.h"

namespace {

using namespace devicetest;

constexpr int32_t kWaterWallModel = 904;
constexpr rw::RGBA kWaterWall = {230, 20, 20, 255};

// A water line: the rectangle x0..x1, y0..y1 at height z.
std::string WaterSurfaceLine(float x0, float y0, float x1, float y1, float z)
{
    char line[512];
    std::snprintf(line, sizeof line, "%g %g %g 0 0 0 0 %g %g %g 0 0 0 0 %g %g %g 0 0 0 0 %g %g %g 0 0 0 0 0",
                  double(x1), double(y0), double(z), double(x1), double(y1), double(z), double(x0), double(y0),
                  double(z), double(x0), double(y1), double(z));
    return line;
}

class WaterSurfaceDraw : public Gl3DeviceTest {
protected:
    void AttachPlugins() override
    {
        ASSERT_TRUE(ExtraVertColour_PluginAttach());
        ASSERT_TRUE(CustomPipelines_Create());
    }

    void SetUp() override
    {
        Gl3DeviceTest::SetUp();
        reflection_ = GameSettings::reflectionQuality;
        lodMultiplier_ = gCamera.lodMultiplier;
        gCamera.lodMultiplier = 1.0f;
        const std::string text = SampleTimeCycle_Json();
        ASSERT_TRUE(CTimeCycle::LoadFromText(text.c_str(), text.size()));
        TimeCycleInputs in;
        in.hour = 12;
        CTimeCycle::UpdateWith(in);
        wallscene::WallScene::InitialiseWorld();
        Frame([&] {
            Skel_SetMainCamera(camera);
            Skel_SetMainWorld(world);
            // 20 units south of the wall, 3 up, looking north and 10 degrees down.
            const float c = 0.98480775f, s = 0.17364818f;
            PlaceCamera(CVector(0, -20, 3), c, s);
            scene_.MakeModel(kWaterWallModel, "water_wall", 8, 6, kWaterWall);
        });
        scene_.Start(camera);
        CWaterLevel::Shutdown();
        // The water from the camera's feet up to the wall's foot, at height 0.
        ASSERT_TRUE(CWaterLevel::LoadLine(WaterSurfaceLine(-40, -30, 40, -0.2f, 0).c_str(), 1));
    }

    void TearDown() override
    {
        Frame([&] {
            GameSettings::reflectionQuality = 0;
            CWaterLevel::LoadDuDvTexture();
            WaterLevel_ReleaseRenderResources();
            CustomPipelines_ResetQueues();
            scene_.RemoveWall();
            Skel_SetMainCamera(nullptr);
            Skel_SetMainWorld(nullptr);
        });
        CWaterLevel::Shutdown();
        wallscene::WallScene::Shutdown();
        CTimeCycle::ms_current = TimeCycleCurrent{};
        gCamera.lodMultiplier = lodMultiplier_;
        GameSettings::reflectionQuality = reflection_;
        Gl3DeviceTest::TearDown();
    }

    // Looking north, pitched down by the angle whose cosine and sine are given.
    void PlaceCamera(const CVector& at, float c, float s)
    {
        rw::Matrix* m = camera->getFrame()->getMatrix();
        m->right = {-1, 0, 0};
        m->up = {0, s, c};
        m->at = {0, c, -s};
        m->pos = {at.x, at.y, at.z};
        m->flags = 0;
        camera->getFrame()->updateObjects();
    }

    // One frame as the game orders it at the setting: the settings applied, the list,
    // the water's passes before the scene, then the scene with the water over it.
    std::vector<uint8_t> DrawAt(int32_t setting)
    {
        GameSettings::reflectionQuality = setting;
        Frame([&] {
            CWaterLevel::LoadDuDvTexture();
            CustomPipelines_ResetQueues();
            CRenderer::ConstructRenderList();
            CRenderer::PreRender();
            const rw::V3d& pos = camera->getFrame()->getLTM()->pos;
            CWaterLevel::UpdateVisiblePolygonsWith(
                1.0f, setting, CVector(pos.x, pos.y, pos.z), [](const CVector*, void*) { return true; }, nullptr);
            CWaterLevel::RenderReflections(CWaterLevel::reflectionLevel);
            camera->beginUpdate();
            rw::RGBA clear = {0, 0, 0, 255};
            camera->clear(&clear, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
            rw::gl3::setRenderState(rw::gl3::FOGENABLE, StateValue(0));
            CustomPipelines_ResetQueues();
            CRenderer::RenderBuildings();
            CustomPipelines_RenderFirstPass();
            CWaterLevel::RenderWater();
            camera->endUpdate();
        });
        return Pixels();
    }

    wallscene::WallScene scene_;
    int32_t reflection_ = 0;
    float lodMultiplier_ = 1.0f;
};

// Each setting keeps its targets: none below 2, the reflection from 2, the refraction
// too from 3; going down from 3 to 2 lets the refraction go and keeps the reflection.
TEST_F(WaterSurfaceDraw, EachReflectionSettingKeepsItsTargets)
{
    struct Case {
        int32_t setting;
        bool camera, reflection, refraction;
        uint32_t flags;
    } const cases[] = {
        {0, false, false, false, 0x200}, {1, false, false, false, 0x200}, {2, true, true, false, 0x4200},
        {3, true, true, true, 0xC200},   {2, true, true, false, 0x4200},  {0, false, false, false, 0x200},
    };
    rw::Texture* kept = nullptr;
    int32_t previous = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        GameSettings::reflectionQuality = c.setting;
        Frame([] { CWaterLevel::LoadDuDvTexture(); });
        EXPECT_EQ(CWaterLevel::ReflectionCamera() != nullptr, c.camera);
        EXPECT_EQ(CWaterLevel::ReflectionTexture() != nullptr, c.reflection);
        EXPECT_EQ(CWaterLevel::RefractionTexture() != nullptr, c.refraction);
        if (c.setting < 2) {
            EXPECT_EQ(CWaterLevel::DuDvTexture(), nullptr);
        }
        EXPECT_EQ(CWaterLevel::SurfaceShaderFlags(c.setting), c.flags);
        if (c.reflection) {
            ASSERT_NE(CWaterLevel::ReflectionTexture()->raster, nullptr);
            EXPECT_EQ(CWaterLevel::ReflectionTexture()->raster->width, 512);
            EXPECT_EQ(CWaterLevel::ReflectionTexture()->raster->height, 512);
        }
        if (previous == 3 && c.setting == 2) {
            EXPECT_EQ(CWaterLevel::ReflectionTexture(), kept) << "the reflection is kept";
        }
        kept = CWaterLevel::ReflectionTexture();
        previous = c.setting;
    }
}

// A main camera 15 above water at 5: the reflection is seen from 5 below the water (2 x 5
// - 15), looking up as much as the camera looks down; the refraction from the camera's own
// place. Neither pass leaves its camera published nor the pass flag on.
TEST_F(WaterSurfaceDraw, TheReflectionIsSeenFromAsFarBelowTheWaterAsTheCameraIsAbove)
{
    GameSettings::reflectionQuality = 3;
    const float c = 0.8f, s = 0.6f;
    struct Seen {
        rw::V3d pos, at, up;
        bool published, flag;
    } seen[2];
    Frame([&] {
        CWaterLevel::LoadDuDvTexture();
        PlaceCamera(CVector(4, -2, 15), c, s);
        for (int pass = 0; pass < 2; ++pass) {
            CWaterLevel::RenderReflectionPass(pass == 0, 5.0f);
            const rw::Matrix* m = CWaterLevel::ReflectionCamera()->getFrame()->getLTM();
            seen[pass] = {m->pos, m->at, m->up, CWaterLevel::CurrentReflectionCamera() != nullptr,
                          CRenderer::ms_reflectionPass};
        }
    });
    EXPECT_FLOAT_EQ(seen[0].pos.z, -5.0f);
    EXPECT_FLOAT_EQ(seen[0].pos.x, 4.0f);
    EXPECT_FLOAT_EQ(seen[0].pos.y, -2.0f);
    EXPECT_FLOAT_EQ(seen[0].at.z, s) << "looking up";
    EXPECT_FLOAT_EQ(seen[0].at.y, c);
    EXPECT_FLOAT_EQ(seen[0].up.y, -s);
    EXPECT_FLOAT_EQ(seen[0].up.z, c);
    EXPECT_FLOAT_EQ(seen[1].pos.z, 15.0f);
    EXPECT_FLOAT_EQ(seen[1].at.z, -s);
    for (const Seen& pass : seen) {
        EXPECT_FALSE(pass.published);
        EXPECT_FALSE(pass.flag);
    }
}

// The red wall stands at the water's far edge. With the reflection on, the water just
// below the wall's foot in the picture turns red (the wall seen in it) while the water
// beside it stays as it was; without the reflection the water is the same all across.
TEST_F(WaterSurfaceDraw, TheWallIsSeenInTheWaterBelowItOnlyWithTheReflection)
{
    const std::vector<uint8_t> plain = DrawAt(0);
    // The wall's columns and its foot: the lowest row of the wall's own red in the
    // middle column.
    int foot = -1;
    for (int y = 0; y < kSize; ++y)
        if (Near(PixelAt(plain, kSize / 2, y), {kWaterWall.red, kWaterWall.green, kWaterWall.blue, 255}, 6))
            foot = y;
    ASSERT_GT(foot, kSize / 4) << "the wall in view";
    ASSERT_LT(foot, kSize - 12) << "water below it";
    int left = kSize, right = -1;
    for (int x = 0; x < kSize; ++x)
        if (Near(PixelAt(plain, x, foot), {kWaterWall.red, kWaterWall.green, kWaterWall.blue, 255}, 6)) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    ASSERT_GT(left, 4);
    ASSERT_LT(right, kSize - 5);
    // Red over blue in the rows below the foot: under the wall and beside it.
    const auto redness = [&](const std::vector<uint8_t>& pixels, bool under) {
        double sum = 0;
        int n = 0;
        for (int y = foot + 2; y < foot + 8; ++y)
            for (int x = 0; x < kSize; ++x) {
                const bool inWall = x >= left + 2 && x <= right - 2;
                const bool beside = x < left - 2 || x > right + 2;
                if (under ? !inWall : !beside)
                    continue;
                const Pixel p = PixelAt(pixels, x, y);
                sum += p.r - p.b;
                ++n;
            }
        return sum / n;
    };
    EXPECT_NEAR(redness(plain, true), redness(plain, false), 6.0) << "plain water all across";
    for (int32_t setting : {2, 3}) {
        SCOPED_TRACE(setting);
        const std::vector<uint8_t> mirrored = DrawAt(setting);
        EXPECT_GT(redness(mirrored, true), redness(mirrored, false) + 30.0) << "the wall in the water";
        // Above the water nothing changed: the wall itself.
        EXPECT_TRUE(Near(PixelAt(mirrored, kSize / 2, foot - 2), PixelAt(plain, kSize / 2, foot - 2), 3));
    }
}

}  // namespace
