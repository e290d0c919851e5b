// Render states of the GL3 device: the depth and alpha rules as GL ends up with
// them, the caches that keep unchanged state out of the queue, and the device
// requests.

#include "gl3/CMTBuffer.h"
#include "gl3/NativeRaster.h"
#include "gl3/RenderCommands.h"
#include "gl3/Shader.h"
#include "platform/rw/Raster.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

#include <GLES3/gl3.h>

namespace {

using namespace devicetest;
using namespace rw::gl3;
using rw::Raster;

// States travel as pointer-sized values, so numbers are wrapped here while rasters go to
// setRenderState directly. Passing 0 for TEXTURERASTER therefore means no raster.
void Set(int32_t state, uint32_t value) { setRenderState(state, StateValue(value)); }

// Brings the device to a known state: blend factors 5 (source) and 6 (destination, which comes
// first in the block), depth test and writes on, no vertex alpha. The flush matters as much as the
// restore, since changes wait for it; without it they would be counted in the test's own
// measurements. It records commands, so call it inside Frame.
void ResetToDefaults()
{
    RenderStateBlock block = {0, 6, 5, 1, 1, 0};
    restoreRenderStates(&block);
    flushFogAndUniforms();
}

class Gl3States : public Gl3DeviceTest {};

TEST_F(Gl3States, AfterStartEveryUnitHoldsTheWhiteTextureAndTheFirstFlushSendsAllNineStates)
{
    // Nine values in eight commands: the blend factors travel together.
    uint64_t first = 0, second = 0;
    Frame([&] {
        // With no program current, the flush has no uniforms to send and the count covers render
        // states alone. The call sits before the first reading so that its own command is left
        // out.
        useProgram(nullptr);
        // PublishedCount is a running total, so the tests measure by taking the difference between
        // two readings.
        const uint64_t before = RenderQueue::PublishedCount();
        flushFogAndUniforms();
        first = RenderQueue::PublishedCount() - before;
        flushFogAndUniforms();
        second = RenderQueue::PublishedCount() - before - first;
    });
    EXPECT_EQ(first, 8u);
    EXPECT_EQ(second, 0u);
    ASSERT_NE(whiteTexture, nullptr);
    for (int unit = 0; unit < kNumTextureStages; ++unit) {
        // The binding query answers for the active unit, so each unit is selected before it is
        // asked. Unit 0 is made active again after the loop.
        glActiveTexture(GL_TEXTURE0 + unit);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(GLuint(bound), whiteTexture->name) << "unit " << unit;
    }
    glActiveTexture(GL_TEXTURE0);
}

// Depth at the far plane takes the depth range to 1..1 with the next flush and back to
// 0..1; nothing is sent while it does not change.
TEST_F(Gl3States, DepthAtTheFarPlaneIsTheDepthRangeAtOne)
{
    uint64_t sent[3] = {};
    GLfloat range[3][2] = {};
    // The rounds are off, on, off. The first gives the baseline range, and its count is not
    // checked; the other two must each send one command.
    for (int i = 0; i < 3; ++i) {
        Frame([&] {
            // This does not touch the far-plane setting: if it did, the third round would send the
            // way back to 0..1 here, before counting starts, and sent[2] would be 0.
            ResetToDefaults();
            setDepthAtFarPlane(i == 1);
            const uint64_t before = RenderQueue::PublishedCount();
            flushFogAndUniforms();
            // Repeats the same setting and flushes again. A total of 1 for the round shows that
            // the repeat added nothing.
            setDepthAtFarPlane(i == 1);
            flushFogAndUniforms();
            sent[i] = RenderQueue::PublishedCount() - before;
        });
        glGetFloatv(GL_DEPTH_RANGE, range[i]);
    }
    EXPECT_EQ(range[0][0], 0.0f);
    EXPECT_EQ(range[1][0], 1.0f);
    EXPECT_EQ(range[1][1], 1.0f);
    EXPECT_EQ(range[2][0], 0.0f);
    EXPECT_EQ(range[2][1], 1.0f);
    EXPECT_EQ(sent[1], 1u) << "sent once";
    EXPECT_EQ(sent[2], 1u) << "and back once";
}

// From depth test and write both on, a sequence of state changes and what GL does
// after the next flush. GL's depth test itself is never switched off: "off" with
// writes on is a test that always passes.
struct DepthCase {
    // Becomes part of the test's name, so it may hold letters, digits and underscores but no
    // spaces.
    const char* name;
    // Applied in this order before a single flush. The order counts: the same two changes swapped
    // can end in another function.
    std::vector<std::pair<int32_t, uint32_t>> changes;
    GLenum function;
    bool writes;
};

class Gl3DepthRule : public Gl3DeviceTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(Gl3DepthRule, LeavesGlWithTheExpectedFunctionAndWriteMask)
{
    const DepthCase& c = GetParam();
    Frame([&] {
        // Gives each case the same start, test and writes on with GL_LEQUAL, which the first row
        // checks by changing nothing.
        ResetToDefaults();
        for (const auto& [state, value] : c.changes)
            Set(state, value);
        flushFogAndUniforms();
    });
    GLint function = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &function);
    GLboolean writes = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_EQ(GLenum(function), c.function);
    EXPECT_EQ(writes == GL_TRUE, c.writes);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

// A test change picks the function while writes are on: GL_ALWAYS for off, GL_LEQUAL for on. With
// writes already off, switching the test off leaves GL_LEQUAL in place; in the opposite order
// GL_ALWAYS is set first and stays. Turning writes back on while the test is off brings GL_ALWAYS
// in then. A function set directly lasts until a test change replaces it.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Gl3DepthRule,
    ::testing::Values(DepthCase{"Defaults", {}, GL_LEQUAL, true},
                      DepthCase{"TestOffWithWritesOn", {{ZTESTENABLE, 0}}, GL_ALWAYS, true},
                      DepthCase{"TestOffThenOnAgain", {{ZTESTENABLE, 0}, {ZTESTENABLE, 1}}, GL_LEQUAL, true},
                      DepthCase{"WritesOffThenTestOff", {{ZWRITEENABLE, 0}, {ZTESTENABLE, 0}}, GL_LEQUAL, false},
                      DepthCase{"TestOffThenWritesOff", {{ZTESTENABLE, 0}, {ZWRITEENABLE, 0}}, GL_ALWAYS, false},
                      DepthCase{"WritesOnWhileTestIsOff",
                                {{ZWRITEENABLE, 0}, {ZTESTENABLE, 0}, {ZWRITEENABLE, 1}},
                                GL_ALWAYS,
                                true},
                      DepthCase{"FunctionSetDirectly", {{DEPTHFUNCTION, GL_GREATER}}, GL_GREATER, true},
                      DepthCase{"ATestChangeOverwritesTheFunction",
                                {{DEPTHFUNCTION, GL_GREATER}, {ZTESTENABLE, 0}},
                                GL_ALWAYS,
                                true},
                      DepthCase{"AWriteChangeKeepsTheFunction",
                                {{DEPTHFUNCTION, GL_GREATER}, {ZWRITEENABLE, 0}},
                                GL_GREATER,
                                false},
                      DepthCase{"AnUnknownFunctionIsIgnored", {{DEPTHFUNCTION, 7}}, GL_LEQUAL, true}),
    [](const ::testing::TestParamInfo<DepthCase>& info) { return info.param.name; });

// Texture alpha of the raster on stage 0 against vertex alpha: blending and the
// alpha-test flag.
struct AlphaCase {
    const char* name;
    // Vertex alpha is switched on before the raster is bound, so the row shows whether binding a
    // raster disturbs it.
    bool vertexAlphaFirst;
    int32_t rasterFormat;  // 0: no raster
    bool blends;
};

class Gl3AlphaRule : public Gl3DeviceTest, public ::testing::WithParamInterface<AlphaCase> {};

TEST_P(Gl3AlphaRule, BlendingFollowsTextureOrVertexAlpha)
{
    const AlphaCase& c = GetParam();
    bool alphaTest = false;
    Frame([&] {
        ResetToDefaults();
        // Empties stage 0 so that the alpha of a raster bound earlier cannot count towards the
        // result.
        Set(TEXTURERASTER, 0);
        if (c.vertexAlphaFirst)
            Set(VERTEXALPHA, 1);
        Raster* raster = c.rasterFormat ? Raster::create(4, 4, 0, Raster::TEXTURE | c.rasterFormat) : nullptr;
        setRenderState(TEXTURERASTER, raster);
        flushFogAndUniforms();
        alphaTest = getAlphaTest();
        // The cleanup follows the flush and is not flushed itself, so GL still shows the blending
        // of the case when it is queried after the frame. The raster is unbound before it is
        // destroyed.
        Set(TEXTURERASTER, 0);
        Set(VERTEXALPHA, 0);
        if (raster)
            raster->destroy();
    });
    EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, c.blends);
    EXPECT_EQ(alphaTest, c.blends);
}

// The two sources combine as an or: either one turns blending and the alpha test on. The last row
// is the one to watch, where a raster without alpha must not cancel the vertex alpha set before
// it.
INSTANTIATE_TEST_SUITE_P(Cases, Gl3AlphaRule,
                         ::testing::Values(AlphaCase{"RasterWithAlpha", false, Raster::C8888, true},
                                           AlphaCase{"RasterWithoutAlpha", false, Raster::C888, false},
                                           AlphaCase{"VertexAlphaAlone", true, 0, true},
                                           AlphaCase{"VertexAlphaThenRasterWithoutAlpha", true, Raster::C888, true}),
                         [](const ::testing::TestParamInfo<AlphaCase>& info) { return info.param.name; });

// Losing the texture's alpha must not switch the alpha test off while vertex alpha still asks for
// it. The flag is read before the raster arrives and after it has gone, and both readings must be
// true.
TEST_F(Gl3States, WithVertexAlphaOnARastersAlphaChangesNothing)
{
    bool alphaTestBefore = false, alphaTestAfter = false;
    Frame([&] {
        ResetToDefaults();
        Set(VERTEXALPHA, 1);
        alphaTestBefore = getAlphaTest();
        Raster* raster = Raster::create(4, 4, 0, Raster::TEXTURE | Raster::C8888);
        setRenderState(TEXTURERASTER, raster);
        setRenderState(TEXTURERASTER, nullptr);
        // Texture alpha went on and off again; vertex alpha still rules.
        alphaTestAfter = getAlphaTest();
        raster->destroy();
        Set(VERTEXALPHA, 0);
    });
    EXPECT_TRUE(alphaTestBefore);
    EXPECT_TRUE(alphaTestAfter);
}

TEST_F(Gl3States, UnchangedStatesAndBindingsRecordNothing)
{
    // Starting at 1 keeps the zero checks from passing if the frame's code never got as far as
    // measuring.
    uint64_t sameStates = 1, sameStage = 1, sameFog = 1;
    Frame([&] {
        ResetToDefaults();
        uint64_t before = RenderQueue::PublishedCount();
        // These six repeat what ResetToDefaults left behind, source 5 and destination 6 included,
        // so the flush after them has nothing to send.
        Set(SRCBLEND, 5);
        Set(DESTBLEND, 6);
        Set(ZTESTENABLE, 1);
        Set(ZWRITEENABLE, 1);
        Set(CULLMODE, 1);
        Set(VERTEXALPHA, 0);
        flushFogAndUniforms();
        sameStates = RenderQueue::PublishedCount() - before;

        Raster* raster = Raster::create(4, 4, 0, Raster::TEXTURE | Raster::C888);
        rw::Texture* texture = rw::Texture::create(raster);
        // The first binding is a real change and stays outside the measurement; the count starts
        // just before the identical second call.
        setRasterStage(0, texture);
        before = RenderQueue::PublishedCount();
        setRasterStage(0, texture);
        sameStage = RenderQueue::PublishedCount() - before;
        setRasterStage(0, nullptr);
        texture->destroy();

        // The first flush delivers the new colour. Setting the same value again must leave the
        // second flush with nothing to do.
        Set(FOGCOLOR, 0x11223344);
        flushFogAndUniforms();
        before = RenderQueue::PublishedCount();
        Set(FOGCOLOR, 0x11223344);
        flushFogAndUniforms();
        sameFog = RenderQueue::PublishedCount() - before;
    });
    EXPECT_EQ(sameStates, 0u);
    EXPECT_EQ(sameStage, 0u);
    EXPECT_EQ(sameFog, 0u);
}

TEST_F(Gl3States, ManyChangesBetweenTwoDrawsCollapseIntoAtMostSevenCommands)
{
    uint64_t recorded = 0;
    Frame([&] {
        ResetToDefaults();
        const uint64_t before = RenderQueue::PublishedCount();
        // 120 calls in 20 rounds, with blend factors running through 1 to 11 and cull modes
        // through 1 to 3. What counts is the last round, i = 19: vertex alpha 1, source 9,
        // destination 3, test and writes on, cull mode 2.
        for (uint32_t i = 0; i < 20; ++i) {
            Set(VERTEXALPHA, i % 2);
            Set(SRCBLEND, 1 + i % 11);
            Set(DESTBLEND, 1 + (i * 3) % 11);
            Set(ZTESTENABLE, i % 2);
            Set(ZWRITEENABLE, (i / 2) % 2);
            Set(CULLMODE, 1 + i % 3);
        }
        flushFogAndUniforms();
        recorded = RenderQueue::PublishedCount() - before;
    });
    // The final values differ from the defaults in alpha, blending and culling, so a count of 0
    // would mean that the changes were lost, not merged.
    EXPECT_GT(recorded, 0u);
    EXPECT_LE(recorded, 7u);
}

TEST_F(Gl3States, BorderAddressingIsSentAsClampToEdgeAndACubeMapGetsNoSamplingState)
{
    uint64_t cubeCommands = 0;
    // Declared outside the frame because the wrap mode is read from its GL object afterwards. It
    // is destroyed in a frame of its own once that is done.
    rw::Texture* texture = nullptr;
    Frame([&] {
        ResetToDefaults();
        texture = rw::Texture::create(Raster::create(4, 4, 0, Raster::TEXTURE | Raster::C888));
        // OpenGL ES 3.0 has no border addressing, so a substitute has to be sent. V gets a
        // different mode, which keeps the two directions apart.
        texture->setAddressU(rw::Texture::BORDER);
        texture->setAddressV(rw::Texture::WRAP);
        setRasterStage(1, texture);

        rw::Texture* cubeTexture = rw::Texture::create(Raster::create(4, 4, 0, Raster::CUBETEXTURE | Raster::C888));
        // Gives the cube map a filter that would cost further commands if sampling state were sent
        // for it.
        cubeTexture->setFilter(rw::Texture::LINEAR);
        // Read after the cube raster is created, so that only the binding is counted. Unit 1 was
        // used just before, which is why selecting unit 2 is one of the two commands.
        const uint64_t before = RenderQueue::PublishedCount();
        setRasterStage(2, cubeTexture);
        cubeCommands = RenderQueue::PublishedCount() - before;
        setRasterStage(2, nullptr);
        cubeTexture->destroy();
        setRasterStage(1, nullptr);
    });
    ASSERT_NE(texture, nullptr);
    GLint wrapS = 0;
    // Wrap modes belong to the texture object, not to the unit, so binding it by name on whichever
    // unit is active is enough to read them.
    glBindTexture(GL_TEXTURE_2D, getNativeRaster(texture->raster)->object->name);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    EXPECT_EQ(wrapS, GL_CLAMP_TO_EDGE);
    // Select the unit and bind the cube map: nothing else.
    EXPECT_EQ(cubeCommands, 2u);
    Frame([&] { texture->destroy(); });
}

TEST_F(Gl3States, AFogColourReadsBackAsTheSamePackedValue)
{
    uint32_t packed = 0;
    Frame([&] {
        // Alpha is the top byte and blue the one below it. Blue and red differ, so swapping them
        // on the way in or out would give 0x800000FF.
        Set(FOGCOLOR, 0x80FF0000);  // blue 255, alpha 128
        packed = uint32_t(uintptr_t(getRenderState(FOGCOLOR)));
    });
    EXPECT_EQ(packed, 0x80FF0000u);
}

TEST_F(Gl3States, RestoringABlockResetsCullingProgramFlagsAndTheAlphaTest)
{
    std::vector<uint32_t> values;
    Frame([&] {
        // The next three get values other than those expected at the end, so the 1, 0 and 0 read
        // back can come only from the restore.
        Set(CULLMODE, 3);
        Set(SHADOWMAPLOOKUP, 1);
        Set(DEPTHFUNCTION, GL_GREATER);
        // The second number is the destination factor and the third the source, so they read back
        // as 5 and then 2 below.
        RenderStateBlock block = {1, 2, 5, 0, 1, 1};
        restoreRenderStates(&block);
        for (int32_t state : {VERTEXALPHA, SRCBLEND, DESTBLEND, ZTESTENABLE, ZWRITEENABLE, CULLMODE,
                              DEPTHFUNCTION, SHADOWMAPLOOKUP})
            values.push_back(uint32_t(uintptr_t(getRenderState(state))));
        values.push_back(getAlphaTest());
        flushFogAndUniforms();
    });
    // The last 0 is the alpha test: it is off although vertex alpha reads 1 and blending is on. A
    // restore therefore does not apply the rule by which setting vertex alpha turns the test on.
    EXPECT_EQ(values, (std::vector<uint32_t>{1, 5, 2, 0, 1, 1, 0, 0, 0}));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    // Cull mode 1 means no culling, so the mode 3 set earlier must be gone from GL too.
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    // Factor 5 is GL_SRC_ALPHA and factor 2 is GL_ONE.
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(destination, GL_ONE);
}

TEST_F(Gl3States, StatesOutsideTheTableAreIgnoredAndReadZero)
{
    // Starts non-null, so the null expected at the end must have come from getRenderState.
    void* value = StateValue(1);
    Frame([&] {
        Set(13, 5);
        Set(21, 5);
        value = getRenderState(13);
        // State 99 is asked only if 13 gave null, so a non-null answer from either one survives to
        // the check.
        if (!value)
            value = getRenderState(99);
    });
    EXPECT_EQ(value, nullptr);
}

TEST_F(Gl3States, DeviceRequestsAnswerVideoModesAndMultisampling)
{
    std::vector<int32_t> answers;
    // Filled with ones so that the 0, 0 and 32 checked below are known to be written by the mode
    // query.
    rw::VideoMode mode = {1, 1, 1, 1};
    Frame([&] {
        const rw::Device* device = rw::Engine::device();
        answers.push_back(device->system(rw::DEVICEGETNUMVIDEOMODES, nullptr, 0));
        // There is one video mode, so index 1 is refused with 0 and index 0 on the next line is
        // accepted.
        answers.push_back(device->system(rw::DEVICESETVIDEOMODE, nullptr, 1));
        answers.push_back(device->system(rw::DEVICESETVIDEOMODE, nullptr, 0));
        answers.push_back(device->system(rw::DEVICEGETCURRENTVIDEOMODE, nullptr, 0));
        answers.push_back(device->system(rw::DEVICEGETVIDEOMODEINFO, &mode, 0));
        answers.push_back(device->system(rw::DEVICEGETMULTISAMPLING, nullptr, 0));
        answers.push_back(device->system(rw::DEVICESETMULTISAMPLING, nullptr, 4));
        answers.push_back(device->system(rw::DEVICEGETMULTISAMPLING, nullptr, 0));
        // The maximum depends on the GL driver, so what is stored is whether it is at least 1, not
        // the number itself.
        answers.push_back(device->system(rw::DEVICEGETMAXMULTISAMPLING, nullptr, 0) >= 1);
        answers.push_back(device->system(7, nullptr, 0));
        answers.push_back(device->system(99, nullptr, 0));
        // Sets multisampling back to 1, undoing the 4 requested above.
        device->system(rw::DEVICESETMULTISAMPLING, nullptr, 1);
    });
    // In call order: one mode, index 1 refused, index 0 accepted, current mode 0, mode info filled
    // in. Then multisampling reads 1, is set, reads 4, and the maximum is at least 1. Request 7 is
    // answered with 1 and the unknown 99 with 0.
    EXPECT_EQ(answers, (std::vector<int32_t>{1, 0, 1, 0, 1, 1, 1, 4, 1, 1, 0}));
    EXPECT_EQ(mode.width, 0);
    EXPECT_EQ(mode.height, 0);
    EXPECT_EQ(mode.depth, 32);
}

}  // namespace
