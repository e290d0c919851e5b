// The GL3 platform's registration with the engine, the material effects' uniforms,
// and the parts of rasters and pipelines that need no GL: normal packing, image
// formats and light bits.

#include "gl3/Device.h"
#include "gl3/NativeRaster.h"
#include "gl3/Pipeline.h"
#include "gl3/Platform.h"
#include "gl3/RenderCommands.h"
#include "gl3/Shader.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Engine.h"
#include "platform/rw/MatFX.h"
#include "platform/rw/Raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace rw::gl3;

// The engine opened (not started: starting needs the UI thread) on the GL3 platform.
class Gl3Platform : public ::testing::Test {
protected:
    // The order matters: the platform is chosen before init, and plugins attach between init and
    // open. initMatFX follows the engine's own MatFX plugin, and both are in place before a test
    // calls Open.
    void SetUp() override
    {
        rw::Engine::selectPlatform(rw::PLATFORM_GL3, &renderDevice, initializePlatform);
        ASSERT_TRUE(rw::Engine::init(nullptr, 0));
        ASSERT_TRUE(rw::MatFX::pluginAttach());
        initMatFX();
    }
    void TearDown() override { rw::Engine::term(); }

    // Kept out of SetUp because some tests check the state before opening, or never open at all.
    void Open()
    {
        rw::EngineOpenParams params = {nullptr, 64, 64, 0};
        ASSERT_TRUE(rw::Engine::open(&params));
    }
};

TEST_F(Gl3Platform, OpeningFillsTheDriverRecordAndClosingLeavesIt)
{
    Open();
    rw::Driver* driver = rw::getDriver(rw::PLATFORM_GL3);
    ASSERT_NE(driver->defaultPipeline, nullptr);
    EXPECT_EQ(driver->defaultPipeline->platform, rw::PLATFORM_GL3);
    EXPECT_EQ(driver->defaultPipeline->render, renderPipeline);
    EXPECT_EQ(static_cast<ObjPipeline*>(driver->defaultPipeline)->renderCB, defaultRenderCB);
    EXPECT_EQ(driver->rasterCreate, rasterCreate);
    EXPECT_EQ(driver->rasterLock, rasterLock);
    EXPECT_EQ(driver->readNativeTexture, readNativeTexture);
    EXPECT_EQ(driver->rasterNativeOffset, nativeRasterOffset);
    EXPECT_GE(nativeRasterOffset, 0);
    // Closing does not clear the record: the raster callback is unchanged afterwards and the
    // default pipeline pointer is still set.
    rw::Engine::close();
    EXPECT_EQ(driver->rasterCreate, rasterCreate);
    EXPECT_NE(driver->defaultPipeline, nullptr);
}

TEST_F(Gl3Platform, TheMaterialEffectUniformsAreRegisteredAndItsDriverPluginTakenOnce)
{
    for (const char* name : {"u_texMatrix", "u_fxparams", "u_colorClamp", "u_envColor"}) {
        bool found = false;
        for (int32_t i = 0; i < getUniformCount(); ++i)
            found = found || std::string(getUniformEntry(i)->name) == name;
        EXPECT_TRUE(found) << name;
    }
    // The u_ variables are indices into the registry, so this also ties each one to its entry and
    // kind.
    EXPECT_EQ(getUniformEntry(u_texMatrix)->kind, kUniformMat4);
    EXPECT_EQ(getUniformEntry(u_envColor)->kind, kUniformVec4);
    // Nothing sets them: they keep the registry's initial zeros.
    EXPECT_EQ(getUniformEntry(u_fxparams)->changeCounter, 0u);
    // SetUp's initMatFX has already taken this plugin id for the platform, so a second
    // registration gets -1 instead of an offset.
    EXPECT_EQ(rw::registerDriverPlugin(rw::PLATFORM_GL3, 0, rw::PLUGIN_MATFX, nullptr, nullptr), -1);
    Open();
    rw::Engine::close();
}

// In the packed word x sits in bits 0 to 9, y in 10 to 19 and z in 20 to 29.
struct NormalCase {
    rw::V3d normal;
    uint32_t packed;
};

TEST(Gl3NormalPacking, ComponentsAreTenBitTwosComplementOfValueTimes511RoundedDown)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // -1 gives -511, stored as 1024 - 511 = 513. -0.5 gives -255.5, rounded down to -256 and
    // stored as 768; in the same way -0.001 becomes -1, stored as 1023, while 0.001 becomes 0.
    // Values out of range stop at 511 and -512. A NaN in x or z makes the whole word 0, even where
    // other components are 1.
    const NormalCase cases[] = {
        {{1, 0, 0}, 511u},
        {{-1, 0, 0}, 513u},
        {{0, 0, -0.5f}, 768u << 20},
        {{0, 1, 0}, 511u << 10},
        {{0, 0, 0}, 0u},
        {{0.001f, -0.001f, 0}, 0u | (1023u << 10)},
        {{nan, 1, 1}, 0u},
        {{1, 1, nan}, 0u},
        {{2, -2, 0}, 511u | (512u << 10)},
    };
    for (const NormalCase& c : cases)
        EXPECT_EQ(packNormal(c.normal), c.packed) << c.normal.x << " " << c.normal.y << " " << c.normal.z;
}

TEST(Gl3ImageFormat, AnImageDepthPicksTheRasterFormat)
{
    struct Case {
        int depth;
        bool alpha;
        int32_t format;
        int32_t rasterDepth;
    };
    // A 32-bit image keeps its alpha when its pixels are not opaque; otherwise it drops to 24
    // bits. Palette images make the same choice from the palette's alpha, so 8 bits become 32 with
    // alpha and 4 bits become 24 without.
    const Case cases[] = {{16, false, rw::Raster::C1555, 16}, {24, false, rw::Raster::C888, 24},
                          {32, true, rw::Raster::C8888, 32},  {32, false, rw::Raster::C888, 24},
                          {8, true, rw::Raster::C8888, 32},   {4, false, rw::Raster::C888, 24}};
    for (const Case& c : cases) {
        rw::Image* image = rw::Image::create(2, 2, c.depth);
        ASSERT_TRUE(image->allocate());
        if (c.depth == 32)
            for (int i = 0; i < 4; ++i)
                image->pixels[i * 4 + 3] = c.alpha ? 10 : 255;
        if (c.depth <= 8)
            for (int i = 0; i < (c.depth == 4 ? 16 : 256); ++i)
                image->palette[i * 4 + 3] = c.alpha ? 10 : 255;
        int32_t width = 0, height = 0, depth = 0, format = 0;
        ASSERT_TRUE(imageFindRasterFormat(image, rw::Raster::TEXTURE, &width, &height, &depth, &format));
        EXPECT_EQ(format, c.format | rw::Raster::TEXTURE) << c.depth;
        EXPECT_EQ(depth, c.rasterDepth) << c.depth;
        EXPECT_EQ(width, 2);
        image->destroy();
    }
}

TEST_F(Gl3Platform, TheLightBitsNameTheKindsOfAtMostEightLights)
{
    rw::Light* point = rw::Light::create(rw::Light::POINT);
    rw::Light* spot = rw::Light::create(rw::Light::SOFTSPOT);
    rw::Light* directional = rw::Light::create(rw::Light::DIRECTIONAL);
    struct Case {
        int ambients, directionals;
        std::vector<rw::Light*> locals;
        int32_t bits;
    };
    // The bits are 1 directional, 2 point, 4 spot and 8 ambient, so an ambient with a spot gives 8
    // + 4 = 12. In the last case seven directionals leave one place; the directional among the
    // locals does not use it up, so the point light still counts and the result is 1 + 2 = 3.
    const Case cases[] = {
        {0, 0, {}, 0},
        {1, 0, {}, 8},
        {0, 1, {point}, 3},
        {1, 0, {spot}, 12},
        {0, 8, {point, spot}, 1},   // the ninth light and later are not considered
        {0, 7, {directional, point}, 3},  // a directional among the locals is skipped
    };
    for (const Case& c : cases) {
        rw::WorldLights lights = {};
        lights.numAmbients = c.ambients;
        lights.numDirectionals = c.directionals;
        for (int i = 0; i < c.directionals; ++i)
            lights.directionals[i] = directional;
        lights.numLocals = int32_t(c.locals.size());
        for (size_t i = 0; i < c.locals.size(); ++i)
            lights.locals[i] = c.locals[i];
        EXPECT_EQ(setLights(&lights), c.bits);
    }
    point->destroy();
    spot->destroy();
    directional->destroy();
}

}  // namespace
