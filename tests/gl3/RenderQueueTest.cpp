// The queue's consumer loop as the draw call runs it, on one thread: when it
// returns, what one pass executes, and refusals before the queue exists.

#include "gl3/RenderCommands.h"
#include "gl3/RenderQueue.h"
#include "gl3/Shader.h"
#include "src/core/DebugLog.h"
#include "tests/gl3/Gl3TestSupport.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

namespace {

using namespace rw::gl3;

void RecordClear(float r, float g, float b)
{
    RenderQueue::BeginCommand(kCmdClearColor);
    for (float v : {r, g, b, 1.0f})
        RenderQueue::AddFloat(v);
    RenderQueue::EndCommand();
    RenderQueue::BeginCommand(kCmdClear);
    RenderQueue::AddUint32(GL_COLOR_BUFFER_BIT);
    RenderQueue::EndCommand();
}

uint8_t RedOfFirstPixel() { return gl3test::Host()->ReadPixels()[0]; }

// Runs first in a fresh process (ctest runs each test alone); skipped when another
// test of this process has already made the queue.
TEST(RenderQueueBeforeInit, DrawCallsAndRecordingsDoNothing)
{
    if (RenderQueue::IsReady())
        GTEST_SKIP() << "the queue was made by an earlier test of this process";
    RenderQueue::ProcessLoop();  // returns at once
    RenderQueue::BeginCommand(kCmdClear);
    RenderQueue::AddUint32(GL_COLOR_BUFFER_BIT);
    EXPECT_FALSE(RenderQueue::EndCommand());
    // A synchronous build that never runs leaves its cell empty, not stale.
    Shader* result = reinterpret_cast<Shader*>(0x1234);
    const char* sources[] = {"", nullptr};
    buildProgram(sources, sources, &result);
    EXPECT_EQ(result, nullptr);
    RenderQueue::WaitForFlush();  // nothing to wait for
    EXPECT_FALSE(RenderQueue::Execute());
}

class DrawCall : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(gl3test::Host(), nullptr);
        RenderQueue::Execute();
    }
};

TEST_F(DrawCall, AFrameOfOnlyTheEndOfFrameEndsAfterOnePass)
{
    gl3test::RecordEndOfFrame();
    gl3test::Host()->Refresh();  // returns: the test would hang otherwise
    EXPECT_FALSE(RenderQueue::Execute());
}

TEST_F(DrawCall, CommandsAfterTheEndOfFrameRunInTheSamePass)
{
    RecordClear(0, 0, 0);
    gl3test::RecordEndOfFrame();
    RecordClear(1, 0, 0);  // the next frame's first commands
    gl3test::Host()->Refresh();
    EXPECT_EQ(RedOfFirstPixel(), 255);
}

TEST_F(DrawCall, ADrawCallEnteredWithStopSetExecutesNothing)
{
    RecordClear(0, 0, 0);
    RenderQueue::Execute();
    RenderQueue::RequestStop();
    RecordClear(1, 0, 0);
    gl3test::Host()->Refresh();
    EXPECT_EQ(RedOfFirstPixel(), 0);
    EXPECT_TRUE(RenderQueue::Execute());
    EXPECT_EQ(RedOfFirstPixel(), 255);
}

}  // namespace
