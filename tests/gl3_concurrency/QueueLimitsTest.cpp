// What the queue does at its limits: a frame larger than the buffer, a record that
// can never fit, a variant that does not build, oversized textures, and commands
// of the buffer-storage wrapper, which the driver never gets.

#include "gl3/CMTBuffer.h"
#include "gl3/RenderCommands.h"
#include "gl3/RenderQueue.h"
#include "gl3/Shader.h"
#include "src/core/DebugLog.h"
#include "tests/gl3/Gl3TestSupport.h"

#include <GLES3/gl31.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace rw::gl3;

// Each test records commands inside gl3test::RunFrame and judges the outcome after it returns,
// from the log lines captured here and mostly from pixels or GL state read back. The capture is
// shared by the whole suite: the fixture empties it and installs the sink before a test, and
// removes the sink afterwards. The mutex guards the list in the sink and in both search helpers,
// so a line may arrive from another thread while a test looks.
std::mutex gLogMutex;
std::vector<std::string> gLog;
// The text is copied into a string, so the caller's buffer need not outlive the call.
void CaptureLog(const char* text)
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    gLog.push_back(text);
}
bool Logged(const std::string& text)
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    for (const auto& line : gLog)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}
// Counts lines, not occurrences: a line holding the text twice adds one.
size_t CountLogged(const std::string& text)
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    size_t n = 0;
    for (const auto& line : gLog)
        n += line.find(text) != std::string::npos;
    return n;
}

// Changes only the clear colour, with alpha 1, and touches no pixel, so a test can queue it in
// bulk as filler.
void RecordClearColor(float r, float g, float b)
{
    RenderQueue::BeginCommand(kCmdClearColor);
    for (float v : {r, g, b, 1.0f})
        RenderQueue::AddFloat(v);
    RenderQueue::EndCommand();
}

// The colour has to be queued first, because GL clears with whatever clear colour is set at that
// moment.
void RecordClear(float r, float g, float b)
{
    RecordClearColor(r, g, b);
    RenderQueue::BeginCommand(kCmdClear);
    RenderQueue::AddUint32(GL_COLOR_BUFFER_BIT);
    RenderQueue::EndCommand();
}

class QueueLimits : public ::testing::Test {
protected:
    // A missing host ends the test here, before its body runs. The log is emptied before the sink
    // goes in, so counts start at zero for every test.
    void SetUp() override
    {
        ASSERT_NE(gl3test::Host(), nullptr);
        {
            std::lock_guard<std::mutex> lock(gLogMutex);
            gLog.clear();
        }
        DebugLog_SetSink(CaptureLog);
    }
    void TearDown() override { DebugLog_SetSink(nullptr); }
};

TEST_F(QueueLimits, AFrameLargerThanTheBufferIsFlushedMidwayAndNothingIsLost)
{
    // 24-byte records: 208,333 of them leave 8 bytes, too few for the 16-byte
    // framebuffer command that follows. It must still run and fill its cell.
    uint32_t framebuffer = 0;
    gl3test::RunFrame([&] {
        for (int i = 0; i < 208333; ++i)
            RecordClearColor(0, float(i % 2), 0);
        RenderQueue::BeginCommand(kCmdGenFramebuffer);
        RenderQueue::AddPointer(&framebuffer);
        EXPECT_TRUE(RenderQueue::EndCommand());
        // Read while the frame is still being recorded, so the command must already have run when
        // EndCommand returns.
        EXPECT_NE(framebuffer, 0u);
        // Another buffer's worth, ending on blue.
        for (int i = 0; i < 250000; ++i)
            RecordClearColor(0, 0, float(i % 2));
        // Clears with the last colour queued: i ends at 249,999, which is odd, so blue is 1.
        // Losing or reordering the tail of the loop would show in the pixels.
        RenderQueue::BeginCommand(kCmdClear);
        RenderQueue::AddUint32(GL_COLOR_BUFFER_BIT);
        RenderQueue::EndCommand();
        RenderQueue::BeginCommand(kCmdDeleteFramebuffer);
        RenderQueue::AddPointer(&framebuffer);
        RenderQueue::EndCommand();
    });
    EXPECT_TRUE(Logged("renderqueue limit AddPointer\n"));
    // The second overflow falls somewhere in the later records, so either kind of add may be the
    // one to meet it.
    EXPECT_TRUE(Logged("renderqueue limit AddUint32\n") || Logged("renderqueue limit AddFloat\n"));
    std::vector<uint8_t> pixels = gl3test::Host()->ReadPixels();
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[1], 0);
    EXPECT_EQ(pixels[2], 255);
}

TEST_F(QueueLimits, ARecordLargerThanTheWholeBufferIsDroppedAlone)
{
    // The payload alone is as large as the buffer, so with the values before it the record cannot
    // fit even after a flush.
    std::vector<uint8_t> huge(RenderQueue::kCapacity);
    bool queued = true;
    gl3test::RunFrame([&] {
        RecordClear(1, 0, 0);
        RenderQueue::BeginCommand(kCmdUniform);
        RenderQueue::AddUint32(kUniformNone);
        RenderQueue::AddUint32(0);
        RenderQueue::AddUint32(0);
        RenderQueue::AddData(huge.data(), uint32_t(huge.size()));
        queued = RenderQueue::EndCommand();
        // Green over the earlier red shows that commands after the dropped record still run.
        RecordClear(0, 1, 0);
    });
    EXPECT_FALSE(queued);
    EXPECT_TRUE(Logged("renderqueue limit AddData\n"));
    std::vector<uint8_t> pixels = gl3test::Host()->ReadPixels();
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[1], 255);
}

TEST_F(QueueLimits, AVariantThatFailsToBuildIsLoggedOnceAndThePlainOneStandsIn)
{
    // Variants kept from earlier tests would skip the build and its log lines, which are counted
    // below.
    resetShaders();
    Shader* fallback = nullptr;
    Shader* again = nullptr;
    gl3test::RunFrame([&] {
        RenderQueue::BeginCommand(kCmdQueryCaps);
        RenderQueue::EndCommand();
        // The environment map alone reads the sun-diffuse varying it lacks.
        shaderFlags = kShaderEnvMap;
        useShaderForFlags();
        fallback = currentShader;
        // A different variant in between makes the second environment map request a real change of
        // flags, not a repeat of the current ones.
        shaderFlags = kShaderAlphaTest;
        useShaderForFlags();
        shaderFlags = kShaderEnvMap;
        useShaderForFlags();
        again = currentShader;
        shaderFlags = 0;
    });
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->flags, 0);
    EXPECT_EQ(again, fallback);
    EXPECT_EQ(CountLogged("Error in fragment shader\n"), 1u);
    EXPECT_EQ(CountLogged("error creating shader\n"), 1u);
    EXPECT_TRUE(Logged("/0:0001: #version 300 es\n"));  // the numbered source
    EXPECT_TRUE(Logged("fs: #version 300 es\n"));
    EXPECT_TRUE(Logged("shader variant 0x40 could not be built"));
    // The environment map was asked for last, so GL must hold the plain program and not the alpha
    // test one used in between.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(GLuint(current), fallback->program);
    resetShaders();
}

TEST_F(QueueLimits, FailedVariantsBeyondThoseRememberedAreNotRebuiltAtEveryDraw)
{
    resetShaders();
    // The environment map alone does not build; bits the generator does not read make
    // separate variants of it: 40 failing flag words, each drawn five times.
    std::vector<int32_t> failing;
    // Ten bits, 21 to 30, times four low patterns give the 40 distinct words; bit 31, the sign
    // bit, stays out of it.
    for (int bit = 21; bit < 31 && failing.size() < 40; ++bit)
        for (int32_t low : {0, 0x2, 0x20, 0x400})
            failing.push_back(int32_t(kShaderEnvMap | low | (1 << bit)));
    ASSERT_EQ(failing.size(), 40u);
    Shader* last = nullptr;
    gl3test::RunFrame([&] {
        RenderQueue::BeginCommand(kCmdQueryCaps);
        RenderQueue::EndCommand();
        // 200 failing requests in all, each followed by the plain variant so that the next one is
        // again a change of flags.
        for (int round = 0; round < 5; ++round)
            for (int32_t flags : failing) {
                shaderFlags = uint32_t(flags);
                useShaderForFlags();
                last = currentShader;
                shaderFlags = 0;
                useShaderForFlags();
            }
    });
    // One build per flag word at most, and none once 32 have failed.
    EXPECT_EQ(CountLogged("Error in fragment shader\n"), 32u);
    // Eight words are left over after the 32 failures and come round five times, yet the notice
    // appears once.
    EXPECT_EQ(CountLogged("no new variant is built"), 1u);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->flags, 0);  // the plain variant stands in
    resetShaders();
}

TEST_F(QueueLimits, AnOversizedTextureIsUploadedAtTheLimit)
{
    const int32_t savedLimit = gl3Caps.maxTextureSize;
    // Lowered so that a texture 8192 wide exceeds the limit whatever the driver allows; it must
    // stay low until the frame has run the upload.
    gl3Caps.maxTextureSize = 4096;
    std::vector<uint8_t> pixels(8192 * 2 * 4, 0x80);
    CMTTexture* texture = nullptr;
    gl3test::RunFrame([&] {
        texture = CMTTexture::Create();
        RenderQueue::BeginCommand(kCmdBindTexture);
        RenderQueue::AddUint32(GL_TEXTURE_2D);
        RenderQueue::AddPointer(static_cast<CMTRaster*>(texture));
        RenderQueue::EndCommand();
        RenderQueue::BeginCommand(kCmdTexImage2D);
        // The order is that of glTexImage2D: target, level, internal format, width, height,
        // border, format, type, with the pixel pointer last.
        for (uint32_t v : {uint32_t(GL_TEXTURE_2D), 0u, uint32_t(GL_RGBA8), 8192u, 2u, 0u,
                           uint32_t(GL_RGBA), uint32_t(GL_UNSIGNED_BYTE)})
            RenderQueue::AddUint32(v);
        RenderQueue::AddPointer(pixels.data());
        RenderQueue::EndCommand();
    });
    gl3Caps.maxTextureSize = savedLimit;
    GLint width = 0, height = 0;
    // Asks about the texture still bound from the frame, so it is released only afterwards. The
    // height of 2 is within the limit and must stay as it was.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    EXPECT_EQ(width, 4096);
    EXPECT_EQ(height, 2);
    gl3test::RunFrame([&] { texture->Release(); });
}

TEST_F(QueueLimits, BufferStorageCommandsKeepTheStreamInStep)
{
    gl3test::RunFrame([] {
        CMTBufferStorage* storage = CMTBufferStorage::Create(GL_ARRAY_BUFFER, 16);
        const uint8_t bytes[16] = {1, 2, 3};
        CMTBufferStorage::Write(storage, bytes, sizeof bytes);
        storage->Release();
        // If the storage commands left the reader at a wrong offset, this clear would be misread
        // and the magenta would not appear.
        RecordClear(1, 0, 1);
    });
    EXPECT_FALSE(Logged("mistmatch"));
    std::vector<uint8_t> pixels = gl3test::Host()->ReadPixels();
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[2], 255);
}

}  // namespace
