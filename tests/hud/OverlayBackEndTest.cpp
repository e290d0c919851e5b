// The debug-window layer's back end as the engine's device sees it: each draw command
// of a frame arrives as one indexed triangle list holding only the vertices its indices
// name, however long the frame's vertex list. The device here records the draws; the
// rasters are the engine's software ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gl3/Device.h"
#include "hud/ImGuiOverlay.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Raster.h"

namespace {

struct HandedDraw {
    void* raster;
    std::vector<rw::Im2DVertex> vertices;
    std::vector<uint16_t> indices;
};
std::vector<HandedDraw> gHanded;
void* gStageRaster = nullptr;

void RecordState(rw::int32 state, void* value)
{
    if (state == rw::gl3::TEXTURERASTER)
        gStageRaster = value;
}

void RecordIndexedDraw(rw::PrimitiveType, void* vertices, rw::int32 numVertices, void* indices,
                       rw::int32 numIndices)
{
    HandedDraw draw;
    draw.raster = gStageRaster;
    const auto* v = static_cast<const rw::Im2DVertex*>(vertices);
    draw.vertices.assign(v, v + numVertices);
    const auto* i = static_cast<const uint16_t*>(indices);
    draw.indices.assign(i, i + numIndices);
    gHanded.push_back(std::move(draw));
}

class OverlayBackEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        device = rw::nullDevice;
        device.setRenderState = RecordState;
        device.im2DRenderIndexedPrimitive = RecordIndexedDraw;
        rw::Engine::selectPlatform(rw::PLATFORM_GL3, &device, nullptr);
        ASSERT_TRUE(rw::Engine::init(nullptr, 0));
        rw::EngineOpenParams params = {nullptr, 640, 448, 0};
        ASSERT_TRUE(rw::Engine::open(&params));
        ASSERT_TRUE(rw::Engine::start());
        ASSERT_TRUE(ImGuiOverlay_Initialise());
        gHanded.clear();
        gStageRaster = nullptr;
    }
    void TearDown() override
    {
        ImGuiOverlay_Shutdown();
        rw::Engine::stop();
        rw::Engine::close();
        rw::Engine::term();
        rw::Engine::selectPlatform(rw::PLATFORM_GL3, &rw::nullDevice, nullptr);
        gHanded.clear();
    }

    rw::Device device{};
};

// Sprites between texts switch the texture, so the frame has hundreds of commands over a
// list of thousands of vertices: each sprite's command carries its own four corners.
TEST_F(OverlayBackEnd, EachDrawCommandIsHandedOnlyTheVerticesItsIndicesName)
{
    rw::Raster* raster = rw::Raster::create(4, 4, 0, rw::Raster::TEXTURE | rw::Raster::C8888);
    ASSERT_NE(raster, nullptr);
    rw::Texture* texture = rw::Texture::create(raster);
    ASSERT_NE(texture, nullptr);
    constexpr int kSprites = 300;
    ImGuiOverlay_BeginFrame(640, 448);
    const float colour[4] = {1, 1, 1, 1};
    for (int i = 0; i < kSprites; ++i) {
        const float x = float(i % 20) * 30.0f, y = float(i / 20) * 28.0f;
        const float corners[8] = {x, y, x + 20, y, x + 20, y + 20, x, y + 20};
        const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        ImGuiOverlay_AddTexturedQuad(texture, corners, uv, 0xffffffffu);
        ImGuiOverlay_AddText(x, y + 20, colour, true, 8.0f, ("text draw " + std::to_string(i)).c_str());
    }
    ImGuiOverlay_EndFrame();

    size_t handedVertices = 0, unnamedVertices = 0;
    int sprites = 0;
    for (const HandedDraw& draw : gHanded) {
        ASSERT_FALSE(draw.indices.empty());
        handedVertices += draw.vertices.size();
        // Every vertex handed is one an index names.
        std::vector<bool> named(draw.vertices.size(), false);
        for (uint16_t index : draw.indices) {
            ASSERT_LT(index, draw.vertices.size());
            named[index] = true;
        }
        unnamedVertices += size_t(std::count(named.begin(), named.end(), false));
        if (draw.raster != raster)
            continue;
        // A sprite: its two triangles over its own corners.
        ASSERT_EQ(draw.vertices.size(), 4u);
        ASSERT_EQ(draw.indices.size(), 6u);
        const float x = float(sprites % 20) * 30.0f, y = float(sprites / 20) * 28.0f;
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
        for (const rw::Im2DVertex& v : draw.vertices) {
            left = std::min(left, v.x);
            top = std::min(top, v.y);
            right = std::max(right, v.x);
            bottom = std::max(bottom, v.y);
        }
        EXPECT_FLOAT_EQ(left, x) << sprites;
        EXPECT_FLOAT_EQ(top, y) << sprites;
        EXPECT_FLOAT_EQ(right, x + 20) << sprites;
        EXPECT_FLOAT_EQ(bottom, y + 20) << sprites;
        ++sprites;
    }
    EXPECT_EQ(unnamedVertices, 0u) << "of " << handedVertices << " handed in " << gHanded.size() << " draws";
    EXPECT_EQ(sprites, kSprites);
    EXPECT_GE(gHanded.size(), size_t(2 * kSprites));
    // Text and sprites together are some tens of thousands of vertices; handing each
    // command the rest of the list would be hundreds of times that.
    EXPECT_LT(handedVertices, size_t(200'000));
    texture->destroy();
}

}  // namespace
