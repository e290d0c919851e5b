// The command executor on the UI thread. These tests record and execute on one
// thread, so they use only asynchronous commands.

#include "gl3/CMTBuffer.h"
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

// Commands are recorded into the render queue and take effect when Execute runs them, after which
// the tests ask GL itself for its state, its error flag or the drawn pixels. Wrapper objects
// follow the same path: creating, binding and releasing them is queued, and their GL names are
// there to read only after Execute. The fixture gives each test a bound drawable, a cleared error
// flag and an empty log filled by CaptureLog. GL state carries over from test to test, so some
// tests put back what they changed.
std::vector<std::string> gLog;
void CaptureLog(const char* text) { gLog.push_back(text); }

class Executor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(gl3test::Host(), nullptr);
        glview::BindDrawable();
        // glGetError hands out one recorded error per call, so it is called until none is left;
        // otherwise an earlier test's error would fail this one.
        while (glGetError() != GL_NO_ERROR) {
        }
        gLog.clear();
        DebugLog_SetSink(CaptureLog);
    }
    void TearDown() override { DebugLog_SetSink(nullptr); }

    // Records the opcode, the argument words and, through EndCommand, a trailer with the byte
    // count of opcode and arguments: 8 for one argument, 16 for three.
    static void Command(uint32_t opcode, std::initializer_list<uint32_t> arguments)
    {
        RenderQueue::BeginCommand(opcode);
        for (uint32_t a : arguments)
            RenderQueue::AddUint32(a);
        RenderQueue::EndCommand();
    }
    // Passing through a void pointer loses the type, so callers with a wrapper first cast it to
    // its base class, which fixes the address that gets recorded.
    static void CommandWithPointer(uint32_t opcode, const void* pointer)
    {
        RenderQueue::BeginCommand(opcode);
        RenderQueue::AddPointer(pointer);
        RenderQueue::EndCommand();
    }
    // Sets the clear colour with alpha 1, then clears the colour buffer only; depth and stencil
    // stay as they are.
    static void RecordClear(float r, float g, float b)
    {
        RenderQueue::BeginCommand(kCmdClearColor);
        for (float v : {r, g, b, 1.0f})
            RenderQueue::AddFloat(v);
        RenderQueue::EndCommand();
        Command(kCmdClear, {GL_COLOR_BUFFER_BIT});
    }
    static std::vector<uint8_t> Pixels() { return gl3test::Host()->ReadPixels(); }
};

TEST_F(Executor, ExecuteOnAnEmptyQueueReturnsFalse)
{
    // Drains whatever is still queued; the result does not matter here.
    RenderQueue::Execute();
    EXPECT_FALSE(RenderQueue::Execute());
    // A clear with an empty mask touches no buffer but still counts as a record, so Execute
    // returns true once and then false again.
    Command(kCmdClear, {0});
    EXPECT_TRUE(RenderQueue::Execute());
    EXPECT_FALSE(RenderQueue::Execute());
}

TEST_F(Executor, DisableNeverTurnsDepthTestingOff)
{
    Command(kCmdEnable, {GL_DEPTH_TEST});
    Command(kCmdEnable, {GL_BLEND});
    Command(kCmdEnable, {GL_CULL_FACE});
    RenderQueue::Execute();
    // Shows that the enable commands arrived; without it the checks for disabled state could pass
    // with nothing executed.
    ASSERT_TRUE(glIsEnabled(GL_BLEND));
    Command(kCmdDisable, {GL_DEPTH_TEST});
    Command(kCmdDisable, {GL_BLEND});
    Command(kCmdDisable, {GL_CULL_FACE});
    RenderQueue::Execute();
    // The disable for depth testing is swallowed, while those for blending and culling take
    // effect.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(Executor, FramebufferZeroMeansTheViewsDrawable)
{
    GLuint other = 0;
    glGenFramebuffers(1, &other);
    Command(kCmdBindFramebuffer, {GL_FRAMEBUFFER, other});
    RenderQueue::Execute();
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), other);
    Command(kCmdBindFramebuffer, {GL_FRAMEBUFFER, 0});
    // The zero is translated during execution to the framebuffer the view draws into, which need
    // not be GL's own framebuffer 0.
    RenderQueue::Execute();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), gl3test::Host()->DrawableFramebuffer());
    // Deleted only once the view's framebuffer is bound again; GL would otherwise fall back to
    // framebuffer 0.
    glDeleteFramebuffers(1, &other);
}

TEST_F(Executor, EndOfCameraUpdateChangesNoGlState)
{
    GLint before[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, before);
    GLboolean scissorTest = glIsEnabled(GL_SCISSOR_TEST);
    Command(kCmdEndCameraUpdate, {0});
    RenderQueue::Execute();
    GLint after[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, after);
    // Copied into vectors because comparing plain arrays would compare their addresses.
    EXPECT_EQ(std::vector<GLint>(before, before + 4), std::vector<GLint>(after, after + 4));
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), scissorTest);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(gLog.empty());
}

TEST_F(Executor, TheScissorCommandSetsTheBoxAScissoredClearKeepsTo)
{
    // The whole view turns blue first, so a red channel of 0 later marks a pixel that the
    // scissored clear left alone.
    RecordClear(0, 0, 1);
    Command(kCmdScissor, {0, 0, 8, 4});
    Command(kCmdEnable, {GL_SCISSOR_TEST});
    RecordClear(1, 0, 0);
    Command(kCmdDisable, {GL_SCISSOR_TEST});
    RenderQueue::Execute();
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // The box stays set although the scissor test has been disabled again.
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{0, 0, 8, 4}));
    const std::vector<uint8_t> pixels = Pixels();
    const int size = gl3test::kViewSize;
    auto red = [&](int x, int yFromBottom) {
        // GL counts rows from the bottom and ReadPixels from the top. With a size of 64, (7, 3) is
        // row 60 and starts at byte (60 * 64 + 7) * 4 = 15388.
        return pixels[size_t(((size - 1 - yFromBottom) * size + x) * 4)];
    };
    EXPECT_EQ(red(0, 0), 255);
    // (7, 3) is the last pixel inside the 8 by 4 box; (8, 0) and (0, 4) are the first ones outside
    // it, to the right and above.
    EXPECT_EQ(red(7, 3), 255);
    EXPECT_EQ(red(8, 0), 0);
    EXPECT_EQ(red(0, 4), 0);
    // Puts the box back to the full view for the tests that follow.
    Command(kCmdScissor, {0, 0, GLuint(size), GLuint(size)});
    RenderQueue::Execute();
}

TEST_F(Executor, ADepthOnlyBufferAttachedToTheViewsDrawableLeavesItComplete)
{
    // The drawable starts with a packed depth-stencil buffer; ES 3 refuses depth and
    // stencil from different buffers.
    auto* depth = CMTRenderBuffer::Create(gl3test::kViewSize, gl3test::kViewSize);
    Command(kCmdBindFramebuffer, {GL_FRAMEBUFFER, 0});
    RenderQueue::BeginCommand(kCmdFramebufferRenderbuffer);
    RenderQueue::AddUint32(GL_FRAMEBUFFER);
    RenderQueue::AddUint32(GL_DEPTH_ATTACHMENT);
    RenderQueue::AddUint32(GL_RENDERBUFFER);
    // The record carries the wrapper's address, since its GL name does not exist until the queue
    // is executed.
    RenderQueue::AddPointer(static_cast<CMTRaster*>(depth));
    RenderQueue::EndCommand();
    RenderQueue::Execute();
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    GLint type = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE, &type);
    // Completeness alone would also hold if the attachment had been ignored; a floating point
    // depth shows that the new buffer is really in place.
    EXPECT_EQ(type, GL_FLOAT);
}

TEST_F(Executor, AWrongTrailerIsReportedAndTheNextRecordStillRuns)
{
    // A clear whose record carries three stray words: the executor reads the first
    // as the trailer (999, not 8) and then the opcodes 0 and 16, which have no body.
    RenderQueue::BeginCommand(kCmdClear);
    RenderQueue::AddUint32(0);
    RenderQueue::AddUint32(999);
    RenderQueue::AddUint32(0);
    RenderQueue::EndCommand();  // trailer 16
    RecordClear(0, 0, 1);
    RenderQueue::Execute();
    // Exactly one message: the two stray opcodes add none.
    EXPECT_EQ(gLog, (std::vector<std::string>{"mistmatch read and write 31\n"}));
    std::vector<uint8_t> pixels = Pixels();
    // Byte 2 is the blue channel of the first pixel, so the clear after the damaged record was
    // executed.
    EXPECT_EQ(pixels[2], 255);
}

TEST_F(Executor, ATooLargeCompressedImageIsDroppedAndItsBlockFreed)
{
    // Lowering the limit to 4096 makes a width of 8192 too large whatever the driver supports.
    const int32_t savedLimit = gl3Caps.maxTextureSize;
    gl3Caps.maxTextureSize = 4096;
    CMTTexture* texture = CMTTexture::Create();
    RenderQueue::BeginCommand(kCmdBindTexture);
    RenderQueue::AddUint32(GL_TEXTURE_2D);
    RenderQueue::AddPointer(static_cast<CMTRaster*>(texture));
    RenderQueue::EndCommand();
    // Garbage data in a real upload would raise a GL error; none must be made.
    auto* block = new uint8_t[64]();
    RenderQueue::BeginCommand(kCmdCompressedTexImage2D);
    // In order: target, level, format, width, height, border and byte count. At 8 bytes per 4 by 4
    // block, an image of 8192 by 4 would need 16384 bytes, so GL would reject these 64 if they
    // reached it.
    for (uint32_t v : {uint32_t(GL_TEXTURE_2D), 0u, 0x83F1u /* DXT1 RGBA */, 8192u, 4u, 0u, 64u})
        RenderQueue::AddUint32(v);
    // The block now belongs to the queue; the test does not free it.
    RenderQueue::AddPointer(block);
    RenderQueue::EndCommand();
    RecordClear(1, 0, 0);
    // Released before execution, which works because the bind was recorded earlier and the queue
    // runs in order.
    texture->Release();
    RenderQueue::Execute();
    gl3Caps.maxTextureSize = savedLimit;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(gLog.empty());
    // The red clear shows that the dropped upload's record was still read to its end.
    EXPECT_EQ(Pixels()[0], 255);
}

TEST_F(Executor, UploadsMatrixArraysUntransposedAndEmptyBlocksAsNothing)
{
    char vertexText[kShaderTextSize];
    char fragmentText[kShaderTextSize];
    ASSERT_TRUE(generateShaderSource(kShaderSkinned, true, vertexText, fragmentText,
                                     kShaderTextSize));
    // The source lists end with a null pointer.
    const char* vs[] = {vertexText, nullptr};
    const char* fs[] = {fragmentText, nullptr};
    Shader* shader = linkShaderProgram(vs, fs);
    ASSERT_NE(shader, nullptr);
    // The uniform command carries no program, so the right one must be in use when it is executed.
    glUseProgram(shader->program);
    GLint bones = glGetUniformLocation(shader->program, "u_boneMatrices");
    // The last element's location is asked for separately, so the read back shows that all 32
    // matrices were uploaded, not just the first.
    GLint last = glGetUniformLocation(shader->program, "u_boneMatrices[31]");
    ASSERT_NE(bones, -1);
    ASSERT_NE(last, -1);

    std::vector<float> matrices(32 * 16);
    // Each float holds its own index, so matrix 31 runs from 496 to 511 and a transposed upload
    // would show, for instance, 500 where 497 belongs.
    for (size_t i = 0; i < matrices.size(); ++i)
        matrices[i] = float(i);
    RenderQueue::BeginCommand(kCmdUniform);
    RenderQueue::AddUint32(kUniformMat4);
    RenderQueue::AddUint32(uint32_t(bones));
    RenderQueue::AddUint32(32);
    RenderQueue::AddData(matrices.data(), uint32_t(matrices.size() * 4));
    RenderQueue::EndCommand();
    RenderQueue::Execute();
    float readBack[16] = {};
    glGetUniformfv(shader->program, last, readBack);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(readBack[i], float(31 * 16 + i)) << i;

    // Count 1 with an empty block: nothing may be read from nowhere.
    RenderQueue::BeginCommand(kCmdUniform);
    RenderQueue::AddUint32(kUniformMat4);
    RenderQueue::AddUint32(uint32_t(last));
    RenderQueue::AddUint32(1);
    RenderQueue::AddData(nullptr, 0);
    RenderQueue::EndCommand();
    RenderQueue::Execute();
    glGetUniformfv(shader->program, last, readBack);
    // Still 496 from the first upload, so the empty block changed nothing.
    EXPECT_EQ(readBack[0], float(31 * 16));
    glUseProgram(0);
    deleteShader(shader);
}

TEST_F(Executor, AWrapperCreatedAndBoundInOneFrameWorks)
{
    CMTVertexBuffer* vertices = CMTVertexBuffer::Create();
    CommandWithPointer(kCmdBindVertexBuffer, static_cast<CMTBuffer*>(vertices));
    const float data[4] = {1, 2, 3, 4};
    // The upload goes to whichever buffer is bound to the target, so the bind has to be recorded
    // first.
    RenderQueue_AddCommand(GL_ARRAY_BUFFER, sizeof data, data, GL_STATIC_DRAW);
    RenderQueue::Execute();
    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_NE(vertices->name, 0u);  // read here because this is the UI thread
    EXPECT_EQ(GLuint(bound), vertices->name);
    GLint size = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, GLint(sizeof data));

    // Copied now, because the wrapper must not be touched after its release.
    const GLuint name = vertices->name;
    CommandWithPointer(kCmdBindVertexBuffer, nullptr);
    vertices->Release();
    RenderQueue::Execute();
    EXPECT_FALSE(glIsBuffer(name));
}

TEST_F(Executor, AWrapperCreatedAndReleasedBeforeExecutionLeavesNothingBehind)
{
    // Each kind: the UI thread creates, then deletes the object and the wrapper.
    CMTIndexBuffer::Create()->Release();
    CMTTexture::Create()->Release();
    CMTRenderBuffer::Create(16, 8)->Release();
    // The vertex array has no wrapper class but follows the same rule: its creation and deletion
    // are both queued, in that order.
    deleteVertexArray(createVertexArray());
    RenderQueue::Execute();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Executor, EachWrapperKindGetsItsGlObject)
{
    CMTIndexBuffer* indices = CMTIndexBuffer::Create();
    CommandWithPointer(kCmdBindIndexBuffer, static_cast<CMTBuffer*>(indices));
    CMTTexture* texture = CMTTexture::Create();
    RenderQueue::BeginCommand(kCmdBindTexture);
    RenderQueue::AddUint32(GL_TEXTURE_2D);
    RenderQueue::AddPointer(static_cast<CMTRaster*>(texture));
    RenderQueue::EndCommand();
    CMTRenderBuffer* depth = CMTRenderBuffer::Create(16, 8);
    // This points to the word that receives the GL name during execution, so it is dereferenced
    // only after Execute.
    uint32_t* vertexArray = createVertexArray();
    CommandWithPointer(kCmdBindVertexArray, vertexArray);
    // The index buffer binding is part of the vertex array's state, so the earlier bind does not
    // carry over and is repeated once the array is bound.
    CommandWithPointer(kCmdBindIndexBuffer, static_cast<CMTBuffer*>(indices));
    RenderQueue::Execute();

    GLint value = 0;
    EXPECT_NE(*vertexArray, 0u);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &value);
    EXPECT_EQ(GLuint(value), *vertexArray);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &value);
    EXPECT_EQ(GLuint(value), indices->name);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(GLuint(value), texture->name);
    // No command bound the render buffer, so the test binds it itself to query its size and
    // format.
    glBindRenderbuffer(GL_RENDERBUFFER, depth->name);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &value);
    EXPECT_EQ(value, 16);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &value);
    EXPECT_EQ(value, GL_DEPTH_COMPONENT32F);

    // Unbound first, so that nothing is deleted while it belongs to the bound vertex array.
    CommandWithPointer(kCmdBindVertexArray, nullptr);
    indices->Release();
    texture->Release();
    depth->Release();
    deleteVertexArray(vertexArray);
    RenderQueue::Execute();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Executor, FreeBlockAndBufferUploadsReleaseTheirHeapCopies)
{
    CommandWithPointer(kCmdFreeBlock, new uint8_t[32]);
    // A null block is accepted and frees nothing.
    CommandWithPointer(kCmdFreeBlock, nullptr);
    CMTVertexBuffer* vertices = CMTVertexBuffer::Create();
    CommandWithPointer(kCmdBindVertexBuffer, static_cast<CMTBuffer*>(vertices));
    // Null data with a size of 64 reserves storage without supplying contents.
    RenderQueue_AddCommand(GL_ARRAY_BUFFER, 64, nullptr, GL_DYNAMIC_DRAW);
    CommandWithPointer(kCmdBindVertexBuffer, nullptr);
    vertices->Release();
    RenderQueue::Execute();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
