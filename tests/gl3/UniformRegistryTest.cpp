// The uniform registry: handles, change counters and what a flush sends to which
// program.

#include "gl3/RenderCommands.h"
#include "gl3/RenderQueue.h"
#include "gl3/Shader.h"
#include "src/core/DebugLog.h"
#include "tests/gl3/Gl3TestSupport.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace rw::gl3;

// CaptureUniformLog receives nothing but the text, so the lines it gathers have to live at
// namespace level. No fixture step empties the vector, so a test clears it before installing the
// sink.
std::vector<std::string> gUniformLog;
void CaptureUniformLog(const char* text) { gUniformLog.push_back(text); }

// The registry is global and hands out handles from 0 upwards, so tests that expect handle 0 or a
// count of 0 depend on the reset before them.
class UniformRegistry : public ::testing::Test {
protected:
    void SetUp() override { resetShaders(); }
    // A test body that leaves early would keep its sink installed, so the sink is removed here as
    // well.
    void TearDown() override
    {
        DebugLog_SetSink(nullptr);
        resetShaders();
    }

    // Links the variant for a flag word directly on this (UI) thread.
    static Shader* Link(uint32_t flags)
    {
        // Both buffers are shared between calls: the next Link overwrites the text, so the sources
        // are good just for the link that follows.
        static char vertex[kShaderTextSize];
        static char fragment[kShaderTextSize];
        EXPECT_TRUE(generateShaderSource(flags, true, vertex, fragment, kShaderTextSize));
        // The null ends each list of source strings, since no count is passed along.
        const char* vs[] = {vertex, nullptr};
        const char* fs[] = {fragment, nullptr};
        return linkShaderProgram(vs, fs);
    }
};

TEST_F(UniformRegistry, ANameRegisteredTwiceKeepsItsHandleKindAndCount)
{
    int32_t first = registerUniform("u_fogData", kUniformVec2, 1);
    // Kind and count differ on purpose: the name alone decides, and the first registration wins
    // over the later 40 matrices.
    int32_t again = registerUniform("u_fogData", kUniformMat4, 40);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(again, first);
    ASSERT_NE(getUniformEntry(first), nullptr);
    EXPECT_EQ(getUniformEntry(first)->kind, kUniformVec2);
    EXPECT_EQ(getUniformEntry(first)->count, 1);
    EXPECT_EQ(getUniformCount(), 1);
}

TEST_F(UniformRegistry, TheFortiethRegistrationIsRefused)
{
    // Handles 0 to 38 fill the table, so the refusal below is for lack of room. The known name
    // further down still gets 7, which means the lookup has to come before the check for a free
    // slot.
    for (int i = 0; i < 39; ++i)
        ASSERT_EQ(registerUniform(("u_test" + std::to_string(i)).c_str(), kUniformFloat, 1), i);
    EXPECT_EQ(registerUniform("u_oneTooMany", kUniformFloat, 1), -1);
    EXPECT_EQ(getUniformCount(), 39);
    // A known name still answers with its handle.
    EXPECT_EQ(registerUniform("u_test7", kUniformFloat, 1), 7);
}

TEST_F(UniformRegistry, RefusesBadKindsCountsAndOversizedArrays)
{
    EXPECT_EQ(registerUniform(nullptr, kUniformFloat, 1), -1);
    EXPECT_EQ(registerUniform("u_badKind", 7, 1), -1);
    EXPECT_EQ(registerUniform("u_badCount", kUniformVec4, 0), -1);
    // 8,192 words in all: 129 matrices do not fit.
    EXPECT_EQ(registerUniform("u_huge", kUniformMat4, 513), -1);
    EXPECT_EQ(getUniformCount(), 0);
    // A uniform without a kind still takes a handle, but the 5 asked for becomes a count of 0 and
    // there is no value to write to.
    int32_t none = registerUniform("u_none", kUniformNone, 5);
    ASSERT_EQ(none, 0);
    EXPECT_EQ(getUniformEntry(none)->count, 0);
    EXPECT_EQ(getUniformEntry(none)->value, nullptr);
    const float value[4] = {1, 2, 3, 4};
    setUniform(none, value);  // no storage: ignored
    setUniform(5, value);     // no such handle: ignored
    setUniform(-1, value);
    EXPECT_EQ(getUniformEntry(none)->changeCounter, 0u);
}

TEST_F(UniformRegistry, OnlyAChangedValueBumpsTheCounter)
{
    int32_t handle = registerUniform("u_materialAmbient", kUniformVec4, 1);
    const float zero[4] = {0, 0, 0, 0};
    const float red[4] = {1, 0, 0, 1};
    setUniform(handle, zero);  // the registry starts zeroed
    EXPECT_EQ(getUniformEntry(handle)->changeCounter, 0u);
    // The new value is compared with the stored one: red over zero takes the counter from 0 to 1,
    // red over red leaves it at 1.
    setUniform(handle, red);
    EXPECT_EQ(getUniformEntry(handle)->changeCounter, 1u);
    setUniform(handle, red);
    EXPECT_EQ(getUniformEntry(handle)->changeCounter, 1u);
}

TEST_F(UniformRegistry, TwoProgramsUsedInTurnEachReceiveAChangeOnce)
{
    ASSERT_NE(gl3test::Host(), nullptr);
    // Runs whatever was recorded earlier, so the results of Execute below speak for this test
    // alone.
    RenderQueue::Execute();
    // Registration comes before Link because linking looks up the locations of the names known by
    // then.
    int32_t ambient = registerUniform("u_materialAmbient", kUniformVec4, 1);
    Shader* a = Link(0x0);
    Shader* b = Link(0x2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const GLint locationA = a->uniformLocations[ambient];
    const GLint locationB = b->uniformLocations[ambient];
    ASSERT_NE(locationA, -1);

    const float value[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // One change, counter 1. Each program remembers the counter it was last sent, so flushing A
    // must not mark the value as delivered to B.
    setUniform(ambient, value);
    useProgram(a);
    flushUniforms();
    useProgram(b);
    flushUniforms();
    // Binding and flushing have just recorded commands so far; GL can be asked for the values once
    // they have run.
    EXPECT_TRUE(RenderQueue::Execute());
    float readA[4] = {}, readB[4] = {};
    glGetUniformfv(a->program, locationA, readA);
    glGetUniformfv(b->program, locationB, readB);
    EXPECT_EQ(readA[2], 0.75f);
    EXPECT_EQ(readB[2], 0.75f);

    // Back to A: the value is unchanged, so nothing more is recorded.
    useProgram(a);
    // Takes the rebinding of A out of the queue, so the false expected after the flush means that
    // the flush itself recorded nothing.
    RenderQueue::Execute();
    flushUniforms();
    EXPECT_FALSE(RenderQueue::Execute());
    EXPECT_EQ(a->sentCounters[ambient], 1);
    EXPECT_EQ(b->sentCounters[ambient], 1);
    // Unbinds on the recording side and, through Execute, in GL before the shaders are deleted.
    useProgram(nullptr);
    RenderQueue::Execute();
    deleteShader(a);
    deleteShader(b);
}

TEST_F(UniformRegistry, AUniformRegisteredAfterLinkingIsReportedOnEveryFlush)
{
    ASSERT_NE(gl3test::Host(), nullptr);
    RenderQueue::Execute();
    registerUniform("u_materialAmbient", kUniformVec4, 1);
    Shader* shader = Link(0x0);
    ASSERT_NE(shader, nullptr);
    // Gets handle 1 after the shader's locations were looked up, so the shader has none for it.
    registerUniform("u_late", kUniformFloat, 1);
    useProgram(shader);
    gUniformLog.clear();
    DebugLog_SetSink(CaptureUniformLog);
    // Two flushes, two messages: a failed uniform is not marked as sent, so it is tried and
    // reported again.
    flushUniforms();
    flushUniforms();
    DebugLog_SetSink(nullptr);
    EXPECT_EQ(gUniformLog, (std::vector<std::string>{"trying to set uniform 1 u_late that doesn't exist!\n",
                                              "trying to set uniform 1 u_late that doesn't exist!\n"}));
    useProgram(nullptr);
    RenderQueue::Execute();
    deleteShader(shader);
}

TEST_F(UniformRegistry, LinkingPointsTheTextureSamplersAtTheirUnits)
{
    ASSERT_NE(gl3test::Host(), nullptr);
    Shader* shader = Link(0x40 | 0x10000 | 0x1000);  // tex0, tex2, tex5
    ASSERT_NE(shader, nullptr);
    for (int unit : {0, 2, 5}) {
        // Starts at -1 so that a query that writes nothing cannot pass for unit 0.
        GLint value = -1;
        std::string name = "tex" + std::to_string(unit);
        glGetUniformiv(shader->program, glGetUniformLocation(shader->program, name.c_str()), &value);
        EXPECT_EQ(value, unit) << name;
    }
    // Setting a sampler needs its program to be current, so linking has to bind the program and
    // then put back the previous one, here none.
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);  // GL is left with what the producer has current
    deleteShader(shader);
}

}  // namespace
