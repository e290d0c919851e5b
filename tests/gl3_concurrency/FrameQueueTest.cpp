// mainThread records, the UI thread executes inside its draw call: a cleared frame
// reaches the drawable, and synchronous commands hand their results back.

#include "gl3/RenderCommands.h"
#include "gl3/RenderQueue.h"
#include "gl3/Shader.h"
#include "src/core/DebugLog.h"
#include "tests/gl3/Gl3TestSupport.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace rw::gl3;

void RecordClear(float r, float g, float b, float a)
{
    RenderQueue::BeginCommand(kCmdClearColor);
    RenderQueue::AddFloat(r);
    RenderQueue::AddFloat(g);
    RenderQueue::AddFloat(b);
    RenderQueue::AddFloat(a);
    RenderQueue::EndCommand();
    RenderQueue::BeginCommand(kCmdClear);
    RenderQueue::AddUint32(GL_COLOR_BUFFER_BIT);
    RenderQueue::EndCommand();
}

void ExpectEveryPixel(const std::vector<uint8_t>& pixels, uint8_t r, uint8_t g, uint8_t b)
{
    ASSERT_EQ(pixels.size(), size_t(gl3test::kViewSize * gl3test::kViewSize * 4));
    for (size_t i = 0; i < pixels.size(); i += 4) {
        ASSERT_EQ(pixels[i], r) << "pixel " << i / 4;
        ASSERT_EQ(pixels[i + 1], g) << "pixel " << i / 4;
        ASSERT_EQ(pixels[i + 2], b) << "pixel " << i / 4;
    }
}

class FrameQueue : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(gl3test::Host(), nullptr); }
};

TEST_F(FrameQueue, AClearRecordedOnTheGameThreadReachesTheDrawable)
{
    gl3test::RunFrame([] { RecordClear(0.0f, 1.0f, 0.0f, 1.0f); });
    ExpectEveryPixel(gl3test::Host()->ReadPixels(), 0, 255, 0);

    gl3test::RunFrame([] { RecordClear(0.0f, 0.0f, 1.0f, 1.0f); });
    ExpectEveryPixel(gl3test::Host()->ReadPixels(), 0, 0, 255);
}

TEST_F(FrameQueue, EachFrameEndsOneDrawCall)
{
    // Frame i clears to a shade of red; after three frames the last one shows.
    gl3test::RunFrames(3, [](int i) { RecordClear(float(i + 1) / 4.0f, 0, 0, 1); });
    std::vector<uint8_t> pixels = gl3test::Host()->ReadPixels();
    EXPECT_NEAR(pixels[0], 191, 1);
}

TEST_F(FrameQueue, BindingFramebufferZeroBindsTheViewsDrawable)
{
    std::atomic<GLuint> framebuffer{0};
    std::vector<uint8_t> pixels(4);
    gl3test::RunFrame([&] {
        // A framebuffer of our own, then back to "0": the clear must land in the view.
        GLuint name = 0;
        RenderQueue::BeginCommand(kCmdGenFramebuffer);
        RenderQueue::AddPointer(&name);
        RenderQueue::EndCommand();
        framebuffer = name;
        RenderQueue::BeginCommand(kCmdBindFramebuffer);
        RenderQueue::AddUint32(GL_FRAMEBUFFER);
        RenderQueue::AddUint32(name);
        RenderQueue::EndCommand();
        RenderQueue::BeginCommand(kCmdBindFramebuffer);
        RenderQueue::AddUint32(GL_FRAMEBUFFER);
        RenderQueue::AddUint32(0);
        RenderQueue::EndCommand();
        RecordClear(1, 0, 1, 1);
        RenderQueue::BeginCommand(kCmdDeleteFramebuffer);
        RenderQueue::AddPointer(&name);
        RenderQueue::EndCommand();
    });
    EXPECT_NE(framebuffer.load(), 0u);
    ExpectEveryPixel(gl3test::Host()->ReadPixels(), 255, 0, 255);
}

TEST_F(FrameQueue, SynchronousCommandsHandTheirResultsToTheGameThread)
{
    uint32_t framebuffer = 0;
    uint8_t pixel[4] = {};
    Gl3Caps caps = {};
    gl3test::RunFrame([&] {
        RecordClear(1.0f, 0.0f, 0.0f, 1.0f);
        // Each read below happens on the game thread right after recording.
        RenderQueue::BeginCommand(kCmdReadPixels);
        for (uint32_t v : {3u, 5u, 1u, 1u, uint32_t(GL_RGBA), uint32_t(GL_UNSIGNED_BYTE)})
            RenderQueue::AddUint32(v);
        RenderQueue::AddPointer(pixel);
        RenderQueue::EndCommand();
        EXPECT_EQ(pixel[0], 255);
        EXPECT_EQ(pixel[1], 0);
        EXPECT_EQ(pixel[3], 255);

        RenderQueue::BeginCommand(kCmdGenFramebuffer);
        RenderQueue::AddPointer(&framebuffer);
        RenderQueue::EndCommand();
        EXPECT_NE(framebuffer, 0u);

        RenderQueue::BeginCommand(kCmdQueryCaps);
        RenderQueue::EndCommand();
        caps = gl3Caps;
        EXPECT_NE(whiteTexture, nullptr);

        RenderQueue::BeginCommand(kCmdDeleteFramebuffer);
        RenderQueue::AddPointer(&framebuffer);
        RenderQueue::EndCommand();
    });
    EXPECT_EQ(caps.gles, 1u);
    EXPECT_GE(caps.glversion, 300);
    EXPECT_GT(caps.maxTextureSize, 0);
    EXPECT_EQ(caps.maxAnisotropy, 2.0f);
    EXPECT_EQ(caps.bufferStorage, 0);
}

TEST_F(FrameQueue, ASynchronousCommandWaitsForTheNextDrawCall)
{
    std::atomic<bool> returned{false};
    uint32_t framebuffer = 0;
    std::thread producer([&] {
        RenderQueue::WaitForFlush();
        RenderQueue::BeginCommand(kCmdGenFramebuffer);
        RenderQueue::AddPointer(&framebuffer);
        RenderQueue::EndCommand();
        returned = true;
        gl3test::RecordEndOfFrame();
    });
    // No draw call runs: the producer must still be waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(returned.load());
    gl3test::Host()->Refresh();
    producer.join();
    EXPECT_TRUE(returned.load());
    EXPECT_NE(framebuffer, 0u);
}

TEST_F(FrameQueue, FlushAndStopEndsTheDrawCallWithoutAnEndOfFrame)
{
    std::thread producer([] {
        RenderQueue::WaitForFlush();
        RecordClear(1, 1, 0, 1);
        RenderQueue::FlushAndStop();
    });
    gl3test::Host()->Refresh();
    producer.join();
    ExpectEveryPixel(gl3test::Host()->ReadPixels(), 255, 255, 0);
}

// The system call the draw call's thread (this process's main thread) is in: its number,
// -1 while it runs.
long DrawThreadSystemCall()
{
    std::ifstream in("/proc/self/task/" + std::to_string(getpid()) + "/syscall");
    std::string first;
    in >> first;
    return first == "running" || first.empty() ? -1 : std::strtol(first.c_str(), nullptr, 10);
}

// A draw call with nothing to run waits for the game thread rather than polling; each of
// a record, a flush request and the end of the frame wakes it.
TEST_F(FrameQueue, AnIdleDrawCallWaitsUntilTheGameThreadRecordsAsksForAFlushOrEndsTheFrame)
{
    std::atomic<int> waits{0};
    std::thread producer([&] {
        RenderQueue::WaitForFlush();
        // Each step once the draw call waits in the kernel for the queue, not in a sleep.
        auto untilWaiting = [&] {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            // Counted as seen: read again, a draw call just woken by this step is already running.
            bool waiting = false;
            while (!(waiting = DrawThreadSystemCall() == SYS_futex) && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            waits += waiting;
        };
        untilWaiting();
        RecordClear(0, 1, 1, 1);
        untilWaiting();
        RenderQueue::WaitForFlush();
        untilWaiting();
        gl3test::RecordEndOfFrame();
    });
    gl3test::Host()->Refresh();
    producer.join();
    EXPECT_EQ(waits.load(), 3) << "the idle draw call waited each time";
    ExpectEveryPixel(gl3test::Host()->ReadPixels(), 0, 255, 255);
}

TEST_F(FrameQueue, TheVariantForAFlagWordIsBuiltOnceThroughTheQueue)
{
    resetShaders();
    Shader* first = nullptr;
    Shader* again = nullptr;
    gl3test::RunFrame([&] {
        RenderQueue::BeginCommand(kCmdQueryCaps);
        RenderQueue::EndCommand();
        shaderFlags = 0x11402;
        useShaderForFlags();
        first = currentShader;
        shaderFlags = 0;
        useShaderForFlags();
        shaderFlags = 0x11402;
        useShaderForFlags();
        again = currentShader;
        shaderFlags = 0;
    });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, again);
    EXPECT_EQ(first->flags, 0x11402);
    EXPECT_NE(first->program, 0u);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(GLuint(current), first->program);
    resetShaders();
}

}  // namespace
