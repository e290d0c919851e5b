// The sky's textures on the headless GL3 device: at night the star texture takes the
// place of the dome's own (so its clouds show where the stars' texture says), by day the
// dome's own texture shows; the dome turns with the clouds' drift, which the wind moves.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "platform/rw/Geometry.h"
#include "src/core/Clock.h"
#include "src/fakerw/fake.h"
#include "src/renderer/Clouds.h"
#include "src/renderer/SkyDome.h"
#include "src/renderer/TimeCycle.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"
#include "tools/worldgen/SampleTimeCycle.h"

namespace {

using namespace devicetest;

// A 4 x 4 texture: the left half's green is leftGreen, the right half's rightGreen.
rw::Texture* MakeSkyTexture(uint8_t leftGreen, uint8_t rightGreen, uint8_t red = 0, uint8_t blue = 0)
{
    rw::Raster* raster = rw::Raster::create(4, 4, 0, rw::Raster::TEXTURE | rw::Raster::C8888);
    uint8_t* pixels = raster->lock(0, rw::Raster::LOCKWRITE | rw::Raster::LOCKNOFETCH);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = pixels + (y * 4 + x) * 4;
            p[0] = red;
            p[1] = x < 2 ? leftGreen : rightGreen;
            p[2] = blue;
            p[3] = 255;
        }
    raster->unlock(0);
    return rw::Texture::create(raster);
}

int gStarReads = 0;

// The stars' texture is all clouds (green 0); the clouds' normals point straight up.
RwTexture* SkyTextureLookup(const RwChar* name)
{
    if (std::strcmp(name, "ZK_starfield") == 0) {
        ++gStarReads;
        return MakeSkyTexture(0, 0);
    }
    if (std::strcmp(name, "ZK_Clouds_Normal") == 0)
        return MakeSkyTexture(128, 128, 128, 255);
    return nullptr;
}

class SkyTextures : public Gl3DeviceTest {
protected:
    void SetUp() override
    {
        Gl3DeviceTest::SetUp();
        hours_ = CClock::GetHours();
        minutes_ = CClock::GetMinutes();
        // Low clouds in an orange no sky of the sample has, so they cannot pass for sky.
        nlohmann::json cycle = nlohmann::json::parse(SampleTimeCycle_Json());
        for (auto& weather : cycle)
            for (auto& slot : weather)
                slot["FluffyBottomRGB"] = {200, 90, 20};
        const std::string text = cycle.dump();
        ASSERT_TRUE(CTimeCycle::LoadFromText(text.c_str(), text.size()));
        gStarReads = 0;
        CClouds::ms_driftAngle = 0.0f;
        CClouds::ms_driftOffset = 0;
        Frame([&] {
            FakeRw_SetTextureDatabaseLookup(SkyTextureLookup);
            // The camera 20 units south of the origin, 2 up, looking north (+y), level.
            rw::Matrix* m = camera->getFrame()->getMatrix();
            m->right = {-1, 0, 0};
            m->up = {0, 0, 1};
            m->at = {0, 1, 0};
            m->pos = {0, -20, 2};
            m->flags = 0;
            camera->getFrame()->updateObjects();
            CSkyDome::LoadCloudsNormal();
        });
    }
    void TearDown() override
    {
        Frame([] {
            CSkyDome::Shutdown();
            FakeRw_SetTextureDatabaseLookup(nullptr);
        });
        CClouds::ms_driftAngle = 0.0f;
        CClouds::ms_driftOffset = 0;
        CClock::SetTime(hours_, minutes_);
        CTimeCycle::ms_current = TimeCycleCurrent{};
        Gl3DeviceTest::TearDown();
    }

    // A box around the origin, 2 wide and 3 high: the north wall samples its texture's right
    // half, the east wall its left half, the others the right half. With a texture the
    // dome's own is `own` (null: no texture).
    void AdoptDome(rw::Texture* own)
    {
        Frame([&] {
            const float lo = -1.0f, hi = 1.0f, bottom = -2.0f, top = 1.0f;
            const rw::V3d corners[8] = {{lo, lo, bottom}, {hi, lo, bottom}, {hi, hi, bottom}, {lo, hi, bottom},
                                        {lo, lo, top},    {hi, lo, top},    {hi, hi, top},    {lo, hi, top}};
            // South, east, north, west.
            const int faces[4][4] = {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
            const float faceU[4] = {0.75f, 0.25f, 0.75f, 0.75f};
            rw::Geometry* g = rw::Geometry::create(
                16, 8, rw::Geometry::POSITIONS | rw::Geometry::NORMALS | rw::Geometry::TEXTURED, 1);
            for (int f = 0; f < 4; ++f) {
                for (int k = 0; k < 4; ++k) {
                    g->morphTargets[0].vertices[f * 4 + k] = corners[faces[f][k]];
                    g->morphTargets[0].normals[f * 4 + k] = {0, 0, 1};
                    g->texCoords[0][f * 4 + k] = {faceU[f], 0.5f};
                }
                const uint16_t b = uint16_t(f * 4);
                g->triangles[f * 2] = {{b, uint16_t(b + 1), uint16_t(b + 2)}, 0};
                g->triangles[f * 2 + 1] = {{b, uint16_t(b + 2), uint16_t(b + 3)}, 0};
            }
            rw::Material* material = rw::Material::create();
            if (own) {
                material->setTexture(own);
                own->destroy();  // the material holds it now
            }
            g->addMaterial(material);
            material->destroy();
            g->buildMeshes();
            g->calculateBoundingSphere();
            rw::Atomic* dome = rw::Atomic::create();
            dome->setFrame(rw::Frame::create());
            dome->setGeometry(g, 0);
            g->destroy();
            ASSERT_TRUE(CSkyDome::AdoptInstance(dome));
        });
    }

    // The dome's own texture: clouds on the left half, sky on the right.
    rw::Texture* MakeSkyTextureOnGameThread()
    {
        rw::Texture* texture = nullptr;
        Frame([&] { texture = MakeSkyTexture(0, 255); });
        return texture;
    }

    // The colour straight ahead (level, so the horizon colour where the sky shows).
    Pixel DrawAt(int hour)
    {
        CClock::SetTime(uint8_t(hour), 0);
        TimeCycleInputs in;
        in.hour = hour;
        CTimeCycle::UpdateWith(in);
        Frame([&] {
            CSkyDome::UpdateStarfieldFor(hour);
            camera->beginUpdate();
            rw::RGBA black = {0, 0, 0, 255};
            camera->clear(&black, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
            rw::gl3::setRenderState(rw::gl3::FOGENABLE, StateValue(0));
            CSkyDome::RenderFor(camera, CVector(0, -20, 2), 4);
            camera->endUpdate();
        });
        return PixelAt(Pixels(), kSize / 2, kSize / 2 - 1);
    }

    static Pixel Colour(const int32_t* rgb) { return {rgb[0], rgb[1], rgb[2], 255}; }

    uint8_t hours_ = 0, minutes_ = 0;
};

TEST_F(SkyTextures, TheStarTextureIsHeldAtNightOnly)
{
    const struct {
        int hour;
        bool held;
    } steps[] = {{4, true}, {4, true}, {5, false}, {22, false}, {23, true}, {0, true}, {12, false}};
    int reads = 0;
    for (const auto& step : steps) {
        Frame([&] { CSkyDome::UpdateStarfieldFor(step.hour); });
        EXPECT_EQ(CSkyDome::GetStarTexture() != nullptr, step.held) << step.hour;
        reads += step.held && (&step == steps || !(&step)[-1].held);
        EXPECT_EQ(gStarReads, reads) << "read once a night, at " << step.hour;
    }
}

TEST_F(SkyTextures, StarsTakeTheDomesOwnTextureAtNightAndOnlyWhenItHasOne)
{
    struct Case {
        const char* name;
        int hour;
        bool textured;
        bool clouds;  // the low-cloud colour shows instead of the horizon
    } const cases[] = {
        {"noon: the dome's own texture, all sky", 12, true, false},
        {"midnight: the stars' texture, all clouds", 0, true, true},
        {"midnight, untextured dome: no stars", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdoptDome(c.textured ? MakeSkyTextureOnGameThread() : nullptr);
        const Pixel ahead = DrawAt(c.hour);
        const TimeCycleCurrent& now = CTimeCycle::ms_current;
        ASSERT_FALSE(Near(Colour(now.fluffyBottom), Colour(now.skyBottom), 20));
        EXPECT_TRUE(Near(ahead, Colour(c.clouds ? now.fluffyBottom : now.skyBottom), 4));
        Frame([] { CSkyDome::Shutdown(); });
        Frame([] { CSkyDome::LoadCloudsNormal(); });
    }
}

TEST_F(SkyTextures, TheDomeTurnsWithTheCloudsDriftThatTheWindMoves)
{
    AdoptDome(MakeSkyTextureOnGameThread());
    const Pixel before = DrawAt(12);
    const TimeCycleCurrent& now = CTimeCycle::ms_current;
    ASSERT_TRUE(Near(before, Colour(now.skyBottom), 4));  // the north wall: sky
    // No wind: the clouds keep their place; only the offset creeps on with time.
    CClouds::UpdateWith(0.0f, 0.85f + 1.5707963f, 1.6666666f * 1570.7963f);
    EXPECT_EQ(CClouds::ms_driftAngle, 0.0f);
    EXPECT_EQ(CClouds::ms_driftOffset, uint32_t(1570.7963f * 0.3f * 60.0f));
    EXPECT_TRUE(Near(DrawAt(12), Colour(now.skyBottom), 4));
    // A wind of 1 across the heading for the same time turns the dome a quarter turn
    // anticlockwise: the east wall's clouds stand in the north.
    CClouds::UpdateWith(1.0f, 0.85f + 1.5707963f, 1.6666666f * 1570.7963f);
    EXPECT_NEAR(CClouds::ms_driftAngle, 1.5707963f, 1e-4f);
    EXPECT_TRUE(Near(DrawAt(12), Colour(now.fluffyBottom), 4));
}

}  // namespace
