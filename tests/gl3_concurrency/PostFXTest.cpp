// Post effects on the GL3 device, checked by the pixels they leave on the view: a
// source camera texture is filled by clears (a background, then a box), then a pass
// draws it over the view's camera.

#include "gl3/PostFX.h"
#include "gl3/RenderCommands.h"
#include "gl3/Shader.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

namespace {

using namespace devicetest;
using namespace rw::gl3;
using rw::Camera;
using rw::IPostFXRenderer;
using rw::Raster;

constexpr int kSplit = kSize / 2;  // first column of the source's right half
constexpr rw::Rect kRightHalf = {kSplit, 0, kSize - kSplit, kSize};

class Gl3PostFX : public Gl3DeviceTest {
protected:
    // Game thread: a camera texture of the view's size cleared to `outside`, then the
    // box (x, y from the top, width, height) cleared to `inside`.
    Camera* MakeSource(rw::RGBA outside, rw::RGBA inside, rw::Rect box = kRightHalf)
    {
        Raster* raster = Raster::create(kSize, kSize, 0, Raster::CAMERATEXTURE | Raster::C8888);
        Camera* source = MakeCamera(raster, nullptr);
        source->beginUpdate();
        source->clear(&outside, Camera::CLEARIMAGE);
        source->endUpdate();
        if (box.w > 0 && box.h > 0) {
            Camera* part = MakeCamera(Raster::createSubRaster(raster, box), nullptr);
            part->beginUpdate();
            part->clear(&inside, Camera::CLEARIMAGE);
            part->endUpdate();
        }
        return source;
    }

    static IPostFXRenderer* Renderer() { return getPostFXRenderer(); }
    static CGl3PostFXRenderer* Gl3Renderer() { return static_cast<CGl3PostFXRenderer*>(getPostFXRenderer()); }
};

// A colour channel through the contrast: byte in, byte out, as GL stores it.
int Contrast(int channel, float multiply, float add)
{
    const float v = std::clamp(float(channel) / 255.0f * multiply + add, 0.0f, 1.0f);
    return int(std::lround(v * 255.0f));
}

TEST_F(Gl3PostFX, TheEngineStartMakesOneRendererWithBothProgramsAndItsUniforms)
{
    ASSERT_NE(Renderer(), nullptr);
    CGl3PostFXRenderer* r = Gl3Renderer();
    EXPECT_NE(r->contrastProgram, nullptr);
    EXPECT_NE(r->blurProgram, nullptr);
    EXPECT_FALSE(LogHas("post effects"));
    // Built outside the variant table: they never answer a flag word.
    EXPECT_EQ(r->contrastProgram->flags, -1);
    EXPECT_EQ(r->blurProgram->flags, -1);
    for (int32_t handle : {r->contrastMultHandle, r->contrastAddHandle}) {
        const UniformEntry* entry = getUniformEntry(handle);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->kind, kUniformVec3);
        EXPECT_EQ(entry->count, 1);
    }
    EXPECT_EQ(std::string(getUniformEntry(r->contrastMultHandle)->name), "contrastMult");
    EXPECT_EQ(std::string(getUniformEntry(r->contrastAddHandle)->name), "contrastAdd");
    ASSERT_NE(r->texture, nullptr);
    EXPECT_EQ(r->texture->raster, nullptr);
    EXPECT_EQ(r->texture->filterAddressing, 0x3301u);
}

TEST_F(Gl3PostFX, WithoutAGlContextTheStartMakesNoRenderer)
{
    IPostFXRenderer* without = nullptr;
    IPostFXRenderer* with = nullptr;
    Frame([&] {
        stopPostFX();
        const int32_t version = gl3Caps.glversion;
        gl3Caps.glversion = 0;  // what the capability query reads with no context current
        startPostFX();
        without = getPostFXRenderer();
        gl3Caps.glversion = version;
        startPostFX();
        with = getPostFXRenderer();
    });
    EXPECT_EQ(without, nullptr);
    EXPECT_TRUE(LogHas("no GL context"));
    EXPECT_NE(with, nullptr);
}

struct ContrastCase {
    const char* name;
    float multiply[3];
    float add[3];
};

void PrintTo(const ContrastCase& c, std::ostream* os) { *os << c.name; }

class Gl3PostFXContrast : public Gl3PostFX, public ::testing::WithParamInterface<ContrastCase> {};

TEST_P(Gl3PostFXContrast, EachChannelIsMultipliedThenShiftedAndAlphaIsOne)
{
    const ContrastCase& c = GetParam();
    // Half-transparent source: a pass that kept its alpha would blend with what the
    // target held. The box (the upper three quarters of the right half) shows the image
    // keeps its way up.
    const rw::RGBA outside = {200, 100, 40, 128}, inside = {20, 60, 250, 128};
    constexpr int kBoxBottom = kSize * 3 / 4;  // first row below the box
    ASSERT_NE(Renderer(), nullptr);
    Frame([&] {
        Camera* source = MakeSource(outside, inside, {kSplit, 0, kSize - kSplit, kBoxBottom});
        Renderer()->RenderContrast(source, camera, c.multiply[0], c.multiply[1], c.multiply[2], c.add[0], c.add[1],
                                   c.add[2]);
    });
    const std::vector<uint8_t> pixels = Pixels();
    struct Probe {
        int x, y;
        rw::RGBA in;
    };
    const Probe probes[] = {
        {3, 0, outside},           {kSplit - 1, kSize / 2, outside},   {3, kSize - 1, outside},
        {kSplit, 0, inside},       {kSize - 1, kBoxBottom - 1, inside}, {kSplit, kBoxBottom, outside},
        {kSize - 1, kSize - 1, outside},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(testing::Message() << probe.x << ", " << probe.y);
        const rw::RGBA in = probe.in;
        const Pixel expected = {Contrast(in.red, c.multiply[0], c.add[0]), Contrast(in.green, c.multiply[1], c.add[1]),
                                Contrast(in.blue, c.multiply[2], c.add[2]), 255};
        const Pixel p = PixelAt(pixels, probe.x, probe.y);
        EXPECT_TRUE(Near(p, expected));
        EXPECT_EQ(p.a, 255);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, Gl3PostFXContrast,
    ::testing::Values(ContrastCase{"identity reproduces the source", {1, 1, 1}, {0, 0, 0}},
                      ContrastCase{"per-channel scale and shift", {0.5f, 2.0f, 1.0f}, {0.1f, -0.1f, 0.0f}},
                      ContrastCase{"results clamp at both ends", {3.0f, 0.0f, 1.0f}, {0.0f, 0.25f, -0.5f}}),
    [](const ::testing::TestParamInfo<ContrastCase>& info) { return std::to_string(info.index); });

// A world-space quad covering the view at depth z.
void DrawQuadAt(float z, rw::RGBA colour)
{
    rw::Im3DVertex v[6] = {};
    const float corners[6][2] = {{-100, -100}, {100, -100}, {100, 100}, {-100, -100}, {100, 100}, {-100, 100}};
    for (int i = 0; i < 6; ++i) {
        v[i].position = {corners[i][0], corners[i][1], z};
        v[i].color = colour;
    }
    const rw::Device* device = rw::Engine::device();
    device->im3DTransform(v, 6, nullptr, 0);
    device->im3DRenderPrimitive(rw::PRIMTYPETRILIST);
}

// The pass replaces the view even with blend factors left by an earlier draw, and the
// draw after it blends again by those factors. The view starts dark blue, the source
// (100, 150, 50) is half transparent, then a quad (0, 0, 100, 128) is blended over.
TEST_F(Gl3PostFX, APassReplacesTheViewWhateverBlendFactorsWereLeftAndTheNextDrawBlends)
{
    struct Case {
        const char* name;
        uint32_t src, dst;  // engine blend values
        Pixel after;
    };
    const Case cases[] = {
        // 128 / 255 of the quad, 127 / 255 of the pass's picture
        {"source alpha, one minus source alpha", 5, 6, {50, 75, 75, 255}},
        {"one, one", 2, 2, {100, 150, 150, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame([&] {
            camera->beginUpdate();
            rw::RGBA darkBlue = {0, 0, 120, 255};
            camera->clear(&darkBlue, Camera::CLEARIMAGE | Camera::CLEARZ);
            camera->endUpdate();
            setRenderState(SRCBLEND, StateValue(c.src));
            setRenderState(DESTBLEND, StateValue(c.dst));
            Camera* source = MakeSource({100, 150, 50, 128}, {100, 150, 50, 128});
            Renderer()->RenderContrast(source, camera, 1, 1, 1, 0, 0, 0);
            camera->beginUpdate();
            setRenderState(VERTEXALPHA, StateValue(1));
            DrawQuadAt(10.0f, {0, 0, 100, 128});
            camera->endUpdate();
            setRenderState(SRCBLEND, StateValue(5));
            setRenderState(DESTBLEND, StateValue(6));
        });
        const std::vector<uint8_t> pixels = Pixels();
        for (const int x : {2, kSize / 2, kSize - 3})
            EXPECT_TRUE(Near(PixelAt(pixels, x, kSize / 2), c.after)) << x;
    }
}

TEST_F(Gl3PostFX, BlurLeavesAUniformImageAsItIs)
{
    const rw::RGBA colour = {90, 160, 30, 255};
    Frame([&] {
        Camera* source = MakeSource(colour, colour, {0, 0, 0, 0});
        Renderer()->RenderBlur(source, camera);
    });
    const std::vector<uint8_t> pixels = Pixels();
    int worst = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const Pixel p = PixelAt(pixels, x, y);
            worst = std::max({worst, std::abs(p.r - 90), std::abs(p.g - 160), std::abs(p.b - 30), std::abs(p.a - 255)});
        }
    EXPECT_LE(worst, 1);
}

TEST_F(Gl3PostFX, BlurSpreadsAHardEdgeOverTwoTexelsOnEachSide)
{
    Frame([&] {
        Camera* source = MakeSource({0, 0, 0, 255}, {255, 255, 255, 255});
        Renderer()->RenderBlur(source, camera);
    });
    // Gaussian weights of sigma 7 at offsets -2..2; a pixel sees the white texels at
    // or right of the split among its five columns (the rows are all alike).
    double weight[5], sum = 0;
    for (int i = -2; i <= 2; ++i)
        sum += weight[i + 2] = std::exp(-0.5 * i * i / 49.0);
    const std::vector<uint8_t> pixels = Pixels();
    for (int x = kSplit - 4; x < kSplit + 4; ++x) {
        SCOPED_TRACE(x);
        double white = 0;
        for (int i = -2; i <= 2; ++i)
            if (x + i >= kSplit)
                white += weight[i + 2];
        const int expected = int(std::lround(white / sum * 255.0));
        EXPECT_TRUE(Near(PixelAt(pixels, x, kSize / 2), {expected, expected, expected, 255}));
        if (x >= kSplit - 2 && x <= kSplit + 1) {
            const int v = PixelAt(pixels, x, kSize / 2).r;
            EXPECT_GT(v, 20);
            EXPECT_LT(v, 235);
        }
    }
    // Rows do not mix: the edge is as blurred at the top as in the middle.
    EXPECT_EQ(PixelAt(pixels, kSplit - 1, 0).r, PixelAt(pixels, kSplit - 1, kSize / 2).r);
}

TEST_F(Gl3PostFX, AfterAPassTheFlagWordIsZeroAndTheNextVariantDrawSwitchesPrograms)
{
    Shader* afterPass = nullptr;
    Shader* afterVariant = nullptr;
    uint32_t flagsAfterPass = 1;
    Frame([&] {
        Camera* source = MakeSource({10, 20, 30, 255}, {10, 20, 30, 255});
        shaderFlags = kShaderFog;  // left over by a careless caller
        Renderer()->RenderBlur(source, camera);
        afterPass = currentShader;
        flagsAfterPass = shaderFlags;
        useShaderForFlags();
        afterVariant = currentShader;
    });
    EXPECT_EQ(afterPass, Gl3Renderer()->blurProgram);
    EXPECT_EQ(flagsAfterPass, 0u);
    ASSERT_NE(afterVariant, nullptr);
    EXPECT_NE(afterVariant, afterPass);
    EXPECT_EQ(afterVariant->flags, 0);

    // Once more with the other program: the same holds for the contrast pass.
    Frame([&] {
        Camera* source = MakeSource({10, 20, 30, 255}, {10, 20, 30, 255});
        shaderFlags = kShaderFog;
        Renderer()->RenderContrast(source, camera, 1, 1, 1, 0, 0, 0);
        afterPass = currentShader;
        flagsAfterPass = shaderFlags;
        useShaderForFlags();
        afterVariant = currentShader;
    });
    EXPECT_EQ(afterPass, Gl3Renderer()->contrastProgram);
    EXPECT_EQ(flagsAfterPass, 0u);
    EXPECT_NE(afterVariant, afterPass);
    EXPECT_EQ(afterVariant->flags, 0);
}

TEST_F(Gl3PostFX, APassClearsTheTargetFirstSoItsOldDepthHidesNothingDrawnAfter)
{
    // The quad covers every pixel, so only the depth shows the clear: a near quad
    // drawn before the pass would hide a far one drawn after it.
    Frame([&] {
        camera->beginUpdate();
        rw::RGBA black = {0, 0, 0, 255};
        camera->clear(&black, Camera::CLEARIMAGE | Camera::CLEARZ);
        DrawQuadAt(5.0f, {0, 0, 255, 255});
        camera->endUpdate();

        Camera* source = MakeSource({0, 255, 0, 255}, {0, 255, 0, 255});
        Renderer()->RenderContrast(source, camera, 1, 1, 1, 0, 0, 0);

        camera->beginUpdate();
        setRenderState(ZTESTENABLE, StateValue(1));
        setRenderState(ZWRITEENABLE, StateValue(1));
        DrawQuadAt(10.0f, {255, 0, 0, 255});
        camera->endUpdate();
    });
    const std::vector<uint8_t> pixels = Pixels();
    EXPECT_TRUE(Near(PixelAt(pixels, kSize / 2, kSize / 2), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, 2, kSize - 3), {255, 0, 0, 255}));
}

TEST_F(Gl3PostFX, APassWithoutASourceFrameBufferIsRefusedAndLogged)
{
    Frame([&] {
        camera->beginUpdate();
        rw::RGBA red = {255, 0, 0, 255};
        camera->clear(&red, Camera::CLEARIMAGE | Camera::CLEARZ);
        camera->endUpdate();
        Camera* empty = MakeCamera(nullptr, nullptr);
        Renderer()->RenderBlur(empty, camera);
        Renderer()->RenderContrast(nullptr, camera, 1, 1, 1, 0, 0, 0);
    });
    EXPECT_TRUE(LogHas("[Error]: post effects"));
    EXPECT_TRUE(Near(PixelAt(Pixels(), kSize / 2, kSize / 2), {255, 0, 0, 255}));
}

}  // namespace
