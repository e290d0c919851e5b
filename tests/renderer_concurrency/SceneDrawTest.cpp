// A small scene drawn on the headless GL3 device the way the frame draws the world: the
// view cleared to the time cycle's horizon colour, the sky band above the horizon, and a
// building the render list found, drawn by the building pass. Noon and night differ on
// known regions as the sample time cycle says.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "gl3/Pipeline.h"
#include "gl3/PostFX.h"
#include "hud/Sprite2d.h"
#include "platform/rw/Geometry.h"
#include "src/camera/Camera.h"
#include "src/core/Pools.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/renderer/CustomPipelineServices.h"
#include "src/renderer/CustomPipelines.h"
#include "src/renderer/ReflectionPass.h"
#include "src/core/GameSettings.h"
#include "src/renderer/Renderer.h"
#include "src/renderer/RendererServices.h"
#include "src/renderer/SkyDome.h"
#include "src/renderer/TimeCycle.h"
#include "src/rw/CustomBuildingDNPipeline.h"
#include "src/world/Building.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"
#include "tests/renderer_concurrency/WallScene.h"
#include "tools/worldgen/SampleTimeCycle.h"

namespace {

using namespace devicetest;

constexpr int32_t kSceneModel = 903;
constexpr rw::RGBA kWall = {220, 30, 30, 255};

class SceneDraw : public Gl3DeviceTest {
protected:
    void AttachPlugins() override
    {
        ASSERT_TRUE(ExtraVertColour_PluginAttach());
        ASSERT_TRUE(CustomPipelines_Create());
    }

    void SetUp() override
    {
        Gl3DeviceTest::SetUp();
        lodMultiplier_ = gCamera.lodMultiplier;
        reflectionQuality_ = GameSettings::reflectionQuality;
        gCamera.lodMultiplier = 1.0f;
        const std::string text = SampleTimeCycle_Json();
        ASSERT_TRUE(CTimeCycle::LoadFromText(text.c_str(), text.size()));
        wallscene::WallScene::InitialiseWorld();
        Frame([&] {
            // The camera 20 units south of the origin, 2 up, looking north (+y), level.
            rw::Matrix* m = camera->getFrame()->getMatrix();
            m->right = {-1, 0, 0};
            m->up = {0, 0, 1};
            m->at = {0, 1, 0};
            m->pos = {0, -20, 2};
            m->flags = 0;
            camera->getFrame()->updateObjects();
            scene_.MakeModel(kSceneModel, "scene_wall", 2, 4, kWall);
        });
        scene_.Start(camera);
    }

    void TearDown() override
    {
        Frame([&] {
            ReflectionPass_Destroy();
            CustomPipelines_ResetQueues();
            scene_.RemoveWall();
        });
        wallscene::WallScene::Shutdown();
        CTimeCycle::ms_current = TimeCycleCurrent{};
        gCamera.lodMultiplier = lodMultiplier_;
        GameSettings::reflectionQuality = reflectionQuality_;
        Gl3DeviceTest::TearDown();
    }

    // The camera at eye looking north, pitched up by `pitch` radians.
    void PlaceCamera(const CVector& eye, float pitch)
    {
        Frame([&] {
            rw::Matrix* m = camera->getFrame()->getMatrix();
            m->right = {-1, 0, 0};
            m->up = {0, -std::sin(pitch), std::cos(pitch)};
            m->at = {0, std::cos(pitch), std::sin(pitch)};
            m->pos = {eye.x, eye.y, eye.z};
            m->flags = 0;
            camera->getFrame()->updateObjects();
        });
    }

    // One frame at the hour and weather: clear to the horizon, the render list and the
    // building pass, with the sky first (as the reflection passes draw it) or behind the
    // opaque world (as the scene draws the dome).
    void DrawAt(int hour, int weather = 0, bool skyBehind = false, CVector eye = CVector(0, -20, 2))
    {
        TimeCycleInputs in;
        in.hour = hour;
        in.oldWeather = in.newWeather = weather;
        CTimeCycle::UpdateWith(in);
        Frame([&] {
            camera->beginUpdate();
            const int32_t* horizon = CTimeCycle::ms_current.skyBottom;
            rw::RGBA clear = {uint8_t(horizon[0]), uint8_t(horizon[1]), uint8_t(horizon[2]), 255};
            camera->clear(&clear, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
            rw::gl3::setRenderState(rw::gl3::FOGENABLE, StateValue(0));
            rw::gl3::setRenderState(rw::gl3::CULLMODE, StateValue(1));
            CustomPipelines_ResetQueues();
            CRenderer::ConstructRenderList();
            CRenderer::PreRender();
            CRenderer::RenderBuildings();
            Sprite2d_InitPerFrame();
            if (!skyBehind)
                CSkyDome::RenderFor(camera, eye, 4);
            CustomPipelines_RenderFirstPass();
            if (skyBehind)
                CSkyDome::RenderBehindFor(camera, eye, 4);
            camera->endUpdate();
        });
    }

    wallscene::WallScene scene_;
    float lodMultiplier_ = 1.0f;
    int32_t reflectionQuality_ = 0;
};

// The mean colour of one row of the read-back (row 0 is the top of the view).
Pixel Average(const std::vector<uint8_t>& pixels, int row)
{
    int r = 0, g = 0, b = 0;
    for (int x = 0; x < kSize; ++x) {
        const Pixel p = PixelAt(pixels, x, row);
        r += p.r;
        g += p.g;
        b += p.b;
    }
    return {uint8_t(r / kSize), uint8_t(g / kSize), uint8_t(b / kSize), 255};
}

TEST_F(SceneDraw, NoonAndNightSkiesFollowTheTimeCycleAndTheBuildingStandsInFront)
{
    struct Seen {
        Pixel sky, horizon, wall;
        int32_t top[3], bottom[3];
    };
    Seen seen[2];
    const int hours[2] = {12, 0};
    for (int i = 0; i < 2; ++i) {
        DrawAt(hours[i]);
        EXPECT_EQ(CRenderer::ms_opaqueList.Count(), 1) << hours[i];
        EXPECT_EQ(CRenderer::ms_buildingList.Count(), 1) << hours[i];
        const std::vector<uint8_t> pixels = Pixels();
        const int skyRow = 1;             // near the top of the view
        const int groundRow = kSize - 2;  // below the horizon: the clear colour
        seen[i] = {Average(pixels, skyRow), Average(pixels, groundRow), PixelAt(pixels, kSize / 2, kSize / 2 + 2),
                   {}, {}};
        for (int c = 0; c < 3; ++c) {
            seen[i].top[c] = CTimeCycle::ms_current.skyTop[c];
            seen[i].bottom[c] = CTimeCycle::ms_current.skyBottom[c];
        }
        // Below the horizon: the horizon colour the view was cleared to.
        EXPECT_TRUE(Near(seen[i].horizon, {uint8_t(seen[i].bottom[0]), uint8_t(seen[i].bottom[1]),
                                           uint8_t(seen[i].bottom[2]), 255}, 3))
            << hours[i];
        // Near the top: halfway down the band from the sky-top colour to the horizon's.
        for (int c = 0; c < 3; ++c) {
            const int value = c == 0 ? seen[i].sky.r : c == 1 ? seen[i].sky.g : seen[i].sky.b;
            const int lo = std::min(seen[i].top[c], seen[i].bottom[c]) - 3;
            const int hi = std::max(seen[i].top[c], seen[i].bottom[c]) + 3;
            EXPECT_GE(value, lo) << hours[i] << " channel " << c;
            EXPECT_LE(value, hi) << hours[i] << " channel " << c;
            EXPECT_NEAR(value, (seen[i].top[c] + seen[i].bottom[c]) / 2, 6) << hours[i] << " channel " << c;
        }
        // The wall covers the middle of the view in its own colour.
        EXPECT_TRUE(Near(seen[i].wall, {kWall.red, kWall.green, kWall.blue, 255}, 3)) << hours[i];
    }
    // Noon's sky is a bright blue, midnight's a dark one.
    EXPECT_GT(seen[0].sky.b, 150);
    EXPECT_LT(seen[1].sky.b, 60);
    EXPECT_GT(seen[0].horizon.r + seen[0].horizon.g + seen[0].horizon.b,
              3 * (seen[1].horizon.r + seen[1].horizon.g + seen[1].horizon.b));
}

// The sky model drawn around the eye through the sky pipeline: straight ahead it shows the
// horizon colour, higher up it moves towards the sky-top colour by the view's elevation.
// Four walls and a roof of a cube around the origin, as the sample world's sky, adopted as
// the dome (inside the frame).
void AdoptSkyShell()
{
    const float lo = -0.6f, hi = 0.6f, bottom = -0.6f, top = 0.5f;
    const rw::V3d corners[8] = {{lo, lo, bottom}, {hi, lo, bottom}, {hi, hi, bottom}, {lo, hi, bottom},
                                {lo, lo, top},    {hi, lo, top},    {hi, hi, top},    {lo, hi, top}};
    const int faces[5][4] = {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6, 7}};
    rw::Geometry* g = rw::Geometry::create(20, 10, rw::Geometry::POSITIONS | rw::Geometry::NORMALS, 1);
    for (int f = 0; f < 5; ++f) {
        for (int k = 0; k < 4; ++k) {
            g->morphTargets[0].vertices[f * 4 + k] = corners[faces[f][k]];
            g->morphTargets[0].normals[f * 4 + k] = {0, 0, 1};
        }
        const uint16_t b = uint16_t(f * 4);
        g->triangles[f * 2] = {{b, uint16_t(b + 1), uint16_t(b + 2)}, 0};
        g->triangles[f * 2 + 1] = {{b, uint16_t(b + 2), uint16_t(b + 3)}, 0};
    }
    rw::Material* material = rw::Material::create();
    g->addMaterial(material);
    material->destroy();
    g->buildMeshes();
    g->calculateBoundingSphere();
    rw::Atomic* dome = rw::Atomic::create();
    dome->setFrame(rw::Frame::create());
    dome->setGeometry(g, 0);
    g->destroy();
    ASSERT_TRUE(CSkyDome::AdoptInstance(dome));
}

TEST_F(SceneDraw, TheSkyModelColoursTheViewByItsDirectionFromTheEye)
{
    Frame([&] { AdoptSkyShell(); });
    TimeCycleInputs in;
    in.hour = 12;
    CTimeCycle::UpdateWith(in);
    Frame([&] {
        camera->beginUpdate();
        rw::RGBA black = {0, 0, 0, 255};
        camera->clear(&black, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
        rw::gl3::setRenderState(rw::gl3::FOGENABLE, StateValue(0));
        CSkyDome::RenderFor(camera, CVector(0, -20, 2), 4);
        camera->endUpdate();
    });
    const std::vector<uint8_t> pixels = Pixels();
    const int32_t* topColour = CTimeCycle::ms_current.skyTop;
    const int32_t* horizon = CTimeCycle::ms_current.skyBottom;
    // Just above the middle row the view looks level: the horizon colour.
    const Pixel ahead = PixelAt(pixels, 8, kSize / 2 - 1);
    EXPECT_TRUE(Near(ahead, {uint8_t(horizon[0]), uint8_t(horizon[1]), uint8_t(horizon[2]), 255}, 8));
    // The top row looks up about 45 degrees (view window 1): |E.z| about 0.7 of the way.
    const Pixel up = Average(pixels, 0);
    const int seen[3] = {up.r, up.g, up.b};
    for (int c = 0; c < 3; ++c) {
        const float toward = float(seen[c] - horizon[c]) / float(topColour[c] - horizon[c]);
        EXPECT_GT(toward, 0.5f) << "channel " << c;
        EXPECT_LT(toward, 0.9f) << "channel " << c;
    }
    Frame([] { CSkyDome::Shutdown(); });
    EXPECT_EQ(CSkyDome::GetInstance(), nullptr);
}

// The scene draws the dome behind the opaque world, at the far plane with the depth test
// on, so that it is shaded only where the world leaves the view open: at every hour and
// weather, from afar and from close under the wall, the picture is the one the dome
// drawn first gives.
TEST_F(SceneDraw, TheSkyBehindTheOpaqueWorldGivesThePictureOfTheSkyDrawnFirst)
{
    Frame([&] { AdoptSkyShell(); });
    struct Placement {
        const char* name;
        CVector eye;
        float pitch;
    } placements[] = {{"from afar", CVector(0, -20, 2), 0.0f}, {"under the wall", CVector(0.5f, -4, 1), 0.5f}};
    for (const Placement& at : placements) {
        PlaceCamera(at.eye, at.pitch);
        for (int hour : {0, 5, 12, 19, 22}) {
            for (int weather : {0, 4, 16}) {
                SCOPED_TRACE(testing::Message() << at.name << ", " << hour << ":00, weather " << weather);
                DrawAt(hour, weather, false, at.eye);
                const std::vector<uint8_t> first = Pixels();
                DrawAt(hour, weather, true, at.eye);
                const std::vector<uint8_t> behind = Pixels();
                int wall = 0, differ = 0;
                for (int y = 0; y < kSize; ++y)
                    for (int x = 0; x < kSize; ++x) {
                        const Pixel a = PixelAt(first, x, y), b = PixelAt(behind, x, y);
                        differ += !Near(a, b, 1);
                        wall += Near(a, {kWall.red, kWall.green, kWall.blue, 255}, 3);
                    }
                EXPECT_EQ(differ, 0);
                EXPECT_GT(wall, 20) << "the wall is in the picture";
                EXPECT_LT(wall, kSize * kSize) << "and the sky too";
            }
        }
    }
    Frame([] { CSkyDome::Shutdown(); });
}

// The vehicles' environment texture, drawn around a player 3 units south of the wall and
// copied onto the view to be read: the sky-top clear everywhere at quality 1, the wall's
// colour too from quality 2, at the size the quality gives; quality 0 releases it.
TEST_F(SceneDraw, TheReflectionTextureHoldsTheSkyAndFromQualityTwoTheBuildings)
{
    TimeCycleInputs in;
    in.hour = 12;
    CTimeCycle::UpdateWith(in);
    struct Case {
        int32_t quality, size;
        bool buildings;
    } const cases[] = {{1, 128, false}, {2, 256, true}, {3, 512, true}, {1, 128, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        GameSettings::reflectionQuality = c.quality;
        const CVector player(0, -3, 2);
        bool flagDuring = true;
        Frame([&] {
            ReflectionPass_Destroy();  // as the settings' application does
            CustomPipelines_ResetQueues();
            CRenderer::ConstructRenderList();
            CRenderer::PreRender();
            ReflectionPass_RenderAt(&player);
            flagDuring = CRenderer::ms_reflectionPass;
            rw::Camera* reflection = ReflectionPass_GetCamera();
            ASSERT_NE(reflection, nullptr);
            rw::gl3::getPostFXRenderer()->RenderContrast(reflection, camera, 1, 1, 1, 0, 0, 0);
        });
        EXPECT_FALSE(flagDuring);  // cleared when the pass ends
        ASSERT_NE(ReflectionPass_GetTexture(), nullptr);
        EXPECT_EQ(ReflectionPass_GetTexture()->raster->width, c.size);
        EXPECT_EQ(CustomPipelines_GetServices().VehicleReflectionTexture(), ReflectionPass_GetTexture());
        const std::vector<uint8_t> pixels = Pixels();
        const int32_t* top = CTimeCycle::ms_current.skyTop;
        int sky = 0, wall = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const Pixel p = PixelAt(pixels, x, y);
                sky += Near(p, {top[0], top[1], top[2], 255}, 3);
                wall += Near(p, {kWall.red, kWall.green, kWall.blue, 255}, 3);
            }
        if (c.buildings) {
            EXPECT_GT(wall, 20);
            EXPECT_GT(sky, kSize * kSize / 2);
        } else {
            EXPECT_EQ(wall, 0);
            EXPECT_EQ(sky, kSize * kSize);
        }
    }
    GameSettings::reflectionQuality = 0;
    Frame([&] { ReflectionPass_RenderAt(nullptr); });
    EXPECT_EQ(ReflectionPass_GetCamera(), nullptr);
    EXPECT_EQ(ReflectionPass_GetTexture(), nullptr);
}

}  // namespace
