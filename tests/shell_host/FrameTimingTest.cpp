// The --frames timing: CPU split by the process's threads between two readings, the
// frames it covers (none before the game got going and warmed up), and a reading of this
// process that sees the thread that burned CPU.

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "app/shell/host/FrameTiming.h"

namespace {

// Builds a reading by hand, so the expected split can be worked out exactly. Times are in
// milliseconds, and the threads are keyed by thread id, each with its name and the CPU time it has
// used so far.
CpuReading Reading(double wall, double process, std::map<int32_t, CpuReading::Thread> threads)
{
    CpuReading r;
    r.wallMs = wall;
    r.processCpuMs = process;
    r.threads = std::move(threads);
    return r;
}

}  // namespace

TEST(FrameTiming, SplitsCpuByThreadGroupAndCountsNewThreadsFromZero)
{
    const CpuReading first = Reading(1000, 500,
                                     {{10, {"GraphicsThread", 100}},
                                      {11, {"MainThread", 200}},
                                      {12, {"llvmpipe-0", 50}},
                                      {13, {"NetworkThread", 20}}});
    // llvmpipe-1 started between the readings; the network thread ended before the second.
    const CpuReading second = Reading(2000, 900,
                                      {{10, {"GraphicsThread", 160}},
                                       {11, {"MainThread", 300}},
                                       {12, {"llvmpipe-0", 150}},
                                       {14, {"llvmpipe-1", 70}}});
    // The last argument is the id of the UI thread, so thread 10 gives 160 - 100 = 60. The
    // rasterizer threads add up to (150 - 50) + 70 = 170, the new one counting from zero. The
    // process used 900 - 500 = 400, which leaves 400 - 60 - 100 - 170 = 70 for the rest. Thread 13
    // is gone from the second reading, and its earlier 20 is not subtracted.
    const CpuSplit split = CpuSplit::Between(first, second, 10);
    EXPECT_DOUBLE_EQ(split.wallMs, 1000);
    EXPECT_DOUBLE_EQ(split.processMs, 400);
    EXPECT_DOUBLE_EQ(split.uiMs, 60);
    EXPECT_DOUBLE_EQ(split.gameMs, 100);
    EXPECT_DOUBLE_EQ(split.rasterizerMs, 170);
    EXPECT_DOUBLE_EQ(split.otherMs, 70) << "what no live thread accounts for";

    // Totals are divided by the 50 frames: 1000 ms of wall time gives 20.00 ms a frame and 50.0
    // frames a second, and 400 ms of CPU gives 8.00 ms. The medians 20.5 and 7.25 are passed in
    // ready-made and only printed.
    const std::string line = FrameTimingLine(split, 50, 20.5, 7.25, 60, "getting into the game");
    EXPECT_NE(line.find("timing over 50 frames from 60 frames after getting into the game: 50.0 frames a second, "
                        "20.00 ms a frame (median 20.50); CPU a frame 8.00 ms, median 7.25 ms (game thread 2.00, UI thread 1.20, "
                        "rasterizer threads 3.40, other 1.40)"),
              std::string::npos)
        << line;
}

TEST(FrameTiming, MedianOfOddAndEvenCounts)
{
    // No frames give 0. The other inputs are unsorted on purpose of the check: the middle is taken
    // by value, and an even count averages the two middle ones, (20 + 30) / 2 = 25.
    EXPECT_DOUBLE_EQ(MedianFrameMs({}), 0);
    EXPECT_DOUBLE_EQ(MedianFrameMs({30, 10, 20}), 20);
    EXPECT_DOUBLE_EQ(MedianFrameMs({40, 10, 30, 20}), 25);
}

TEST(FrameTiming, TimesOnlyTheFramesAfterTheWarmUpOnceGoing)
{
    // The default warm-up, none, and a long one (--warm-up).
    for (const int warmUp : {FrameTiming::kWarmUpFrames, 0, 1500}) {
        SCOPED_TRACE(warmUp);
        FrameTiming timing(warmUp);
        int frames = 0;
        for (; frames < 100; ++frames)
            timing.afterFrame(false, frames);
        EXPECT_EQ(timing.report("x", frames), "") << "never going: nothing timed";
        const int going = frames;
        // The warm-up counts from the first frame that is going, not from frame 0. With a warm-up
        // of 0 this loop does not run, and the report must still be empty because no timed frame
        // has followed.
        for (; frames < going + warmUp; ++frames)
            timing.afterFrame(true, frames);
        EXPECT_EQ(timing.report("x", frames), "") << "still warming up";
        timing.afterFrame(true, frames);  // the timing starts here
        // The count is raised first, so the loop below passes the five numbers up to it. With no
        // warm-up, timing starts at 100, the loop passes 101 to 105, and the report covers 105 -
        // 100 = 5 frames.
        frames += 5;
        for (int i = 1; i <= 5; ++i)
            timing.afterFrame(true, frames - 5 + i);
        const std::string line = timing.report("x", frames);
        EXPECT_NE(line.find("timing over 5 frames from " + std::to_string(warmUp) + " frames after x"),
                  std::string::npos)
            << line;
    }
}

TEST(FrameTiming, AReadingOfThisProcessSeesTheThreadThatWorked)
{
    // The kernel's thread id is needed here, as it is the key under which the reading lists this
    // thread.
    const int32_t self = int32_t(syscall(SYS_gettid));
    const CpuReading before = CpuReading::Now();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
    // Being volatile, the counter has to be read and written on every round, so the loop does real
    // work.
    volatile unsigned spin = 0;
    while (std::chrono::steady_clock::now() < until)
        spin = spin + 1;
    const CpuReading after = CpuReading::Now();
    ASSERT_TRUE(after.threads.count(self));
    // Passing this thread as the UI thread puts the CPU time it burned into uiMs.
    const CpuSplit split = CpuSplit::Between(before, after, self);
    EXPECT_GT(split.uiMs, 0);
    // The process total includes this thread, yet the check lets it come out as low as half the
    // thread's own figure, so it does not depend on the two counters agreeing closely.
    EXPECT_GE(split.processMs, split.uiMs * 0.5);
}
