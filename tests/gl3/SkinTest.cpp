// The skin plugin's GL3 side without GL: its registration, the pipeline's life with
// the engine, and the half floats the bone weights travel as.

#include "gl3/Device.h"
#include "gl3/Pipeline.h"
#include "gl3/Platform.h"
#include "gl3/RenderCommands.h"
#include "gl3/Shader.h"
#include "gl3/Skin.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Skin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace rw::gl3;

TEST(Gl3Skin, AttachingTheSkinPluginRegistersTheBoneMatricesAndMakesThePipelineWhileTheEngineIsOpen)
{
    rw::Engine::selectPlatform(rw::PLATFORM_GL3, &renderDevice, initializePlatform);
    ASSERT_TRUE(rw::Engine::init(nullptr, 0));
    ASSERT_TRUE(rw::Skin::pluginAttach());
    ASSERT_GE(u_boneMatrices, 0);
    EXPECT_STREQ(getUniformEntry(u_boneMatrices)->name, "u_boneMatrices");
    EXPECT_EQ(getUniformEntry(u_boneMatrices)->kind, kUniformMat4);
    EXPECT_EQ(getUniformEntry(u_boneMatrices)->count, 32);
    // The driver hooks are taken under the skin plugin's id.
    EXPECT_EQ(rw::registerDriverPlugin(rw::PLATFORM_GL3, 0, rw::PLUGIN_SKIN, nullptr, nullptr), -1);
    EXPECT_EQ(rw::Skin::getPipeline(rw::PLATFORM_GL3), nullptr);

    rw::EngineOpenParams params = {nullptr, 64, 64, 0};
    ASSERT_TRUE(rw::Engine::open(&params));
    auto* pipe = static_cast<ObjPipeline*>(rw::Skin::getPipeline(rw::PLATFORM_GL3));
    ASSERT_NE(pipe, nullptr);
    EXPECT_EQ(pipe->platform, rw::PLATFORM_GL3);
    EXPECT_EQ(pipe->pluginId, uint32_t(rw::PLUGIN_SKIN));
    EXPECT_EQ(pipe->pluginData, 1u);
    EXPECT_EQ(pipe->render, renderPipeline);
    EXPECT_EQ(pipe->instanceCB, skinInstanceCB);
    EXPECT_EQ(pipe->uninstanceCB, skinUninstanceCB);
    EXPECT_EQ(pipe->renderCB, skinRenderCB);
    // The default pipeline stays the default one.
    EXPECT_NE(rw::getDriver(rw::PLATFORM_GL3)->defaultPipeline, pipe);

    rw::Engine::close();
    EXPECT_EQ(rw::Skin::getPipeline(rw::PLATFORM_GL3), nullptr);
    rw::Engine::term();
}

struct HalfCase {
    float value;
    uint16_t half;
};

TEST(Gl3Skin, WeightsBecomeHalfFloatsRoundedToNearestEven)
{
    const float inf = std::numeric_limits<float>::infinity();
    const HalfCase cases[] = {
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3C00},
        {0.5f, 0x3800},
        {0.25f, 0x3400},
        {1.0f / 3.0f, 0x3555},
        {0.1f, 0x2E66},
        {-2.0f, 0xC000},
        {65504.0f, 0x7BFF},
        {65520.0f, 0x7C00},  // rounds past the largest half
        {1e6f, 0x7C00},
        {inf, 0x7C00},
        {std::ldexp(1.0f, -24), 0x0001},  // smallest subnormal
        {std::ldexp(1.0f, -25), 0x0000},  // halfway to it: ties to even
        {std::ldexp(3.0f, -25), 0x0002},  // 1.5 units: ties to even
        {std::ldexp(1.0f, -14), 0x0400},  // smallest normal
        {1e-10f, 0x0000},
        {1.0f + std::ldexp(1.0f, -11), 0x3C00},  // halfway above 1: ties to even
        {1.0f + std::ldexp(3.0f, -11), 0x3C02},
    };
    for (const HalfCase& c : cases)
        EXPECT_EQ(floatToHalf(c.value), c.half) << c.value;
    EXPECT_EQ(floatToHalf(std::numeric_limits<float>::quiet_NaN()) & 0x7E00, 0x7E00);
}

}  // namespace
