// The queue's consumer loop as the draw call runs it, on one thread: when it
// returns, what one pass executes, and refusals before the queue exists.

#include "gl3/RenderCommands.h"
#include "gl3/RenderQueue.h"
#include "gl3/Shader.h"
#include "src/core/DebugLog.h"
#include "tests/gl3/Gl3TestSupport.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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

// Before Init: the draw call returns at once, recordings and synchronous builds do
// nothing. Returns how many checks failed, each named on stderr.
int FaultsBeforeInit()
{
    int faults = 0;
    auto check = [&](bool held, const char* what) {
        if (!held) {
            fprintf(stderr, "before init: %s\n", what);
            ++faults;
        }
    };
    check(!RenderQueue::IsReady(), "the queue was already made");
    RenderQueue::ProcessLoop();  // returns at once
    RenderQueue::BeginCommand(kCmdClear);
    RenderQueue::AddUint32(GL_COLOR_BUFFER_BIT);
    check(!RenderQueue::EndCommand(), "a recorded command was published");
    // A synchronous build that never runs leaves its cell empty, not stale.
    Shader* result = reinterpret_cast<Shader*>(0x1234);
    const char* sources[] = {"", nullptr};
    buildProgram(sources, sources, &result);
    check(result == nullptr, "a build that never ran left its cell as it was");
    RenderQueue::WaitForFlush();  // nothing to wait for
    check(!RenderQueue::Execute(), "the draw call executed something");
    return faults;
}

// The queue, once made, stays for the process: the checks run in a fresh process of
// this program ("threadsafe" style re-runs it for this test alone), so they hold in
// every order, also after tests that made the queue.
TEST(RenderQueueBeforeInit, DrawCallsAndRecordingsDoNothing)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(FaultsBeforeInit()), testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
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
