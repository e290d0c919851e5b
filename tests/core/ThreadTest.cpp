/*
 * Checks how priority classes map onto scheduler priorities, and that the clocks, the sleep and
 * the mutex keep their basic promises on the running system. The mapping is tested first as
 * arithmetic over explicit ranges, then against the limits the scheduler reports. The clock and
 * sleep tests use real readings, so they assert bounds and order, not exact values.
 */
#include "src/skel/apple/Thread.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <time.h>

namespace {

struct PriorityCase {
    int priorityClass;
    int minPriority;
    int maxPriority;
    int expected;
};

class ThreadPriorityTest : public ::testing::TestWithParam<PriorityCase> {};

double MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

TEST_P(ThreadPriorityTest, ClassMapsIntoTheRangeWithIntegerDivision)
{
    const PriorityCase& c = GetParam();
    EXPECT_EQ(Thread_PriorityForClassInRange(c.priorityClass, c.minPriority, c.maxPriority), c.expected);
}

// The values fit the minimum plus two thirds of the span for class 1 and four fifths for class 2,
// truncated: over 15..47 that is 15 + 21 = 36 and 15 + 25 = 40.
INSTANTIATE_TEST_SUITE_P(Classes, ThreadPriorityTest,
                         ::testing::Values(PriorityCase{0, 0, 47, 0}, PriorityCase{1, 0, 47, 31},
                                           PriorityCase{2, 0, 47, 37}, PriorityCase{3, 0, 47, 47},
                                           PriorityCase{4, 0, 47, 0}, PriorityCase{-1, 0, 47, 0},
                                           PriorityCase{0, 15, 47, 15}, PriorityCase{1, 15, 47, 36},
                                           PriorityCase{2, 15, 47, 40}, PriorityCase{3, 15, 47, 47},
                                           PriorityCase{1, 0, 0, 0}, PriorityCase{3, 0, 0, 0}));

TEST(ThreadPriority, EveryClassFallsInsideTheDefaultPolicyRange)
{
    const int low = sched_get_priority_min(SCHED_OTHER);
    const int high = sched_get_priority_max(SCHED_OTHER);
    for (int priorityClass = 0; priorityClass <= 3; ++priorityClass) {
        const int priority = Thread_PriorityForClass(priorityClass);
        EXPECT_GE(priority, low) << "class " << priorityClass;
        EXPECT_LE(priority, high) << "class " << priorityClass;
    }
}

TEST(SkelClock, BothClocksReadTheMonotonicClockInMilliseconds)
{
    const double before = MonotonicMs();
    const double timer = Timer_GetTimeMs();
    const double time = Time_GetTimeMs();
    const double after = MonotonicMs();
    // Readings keep microseconds, so allow the truncated fraction below the sample.
    EXPECT_GE(timer, before - 0.001);
    // The timer is read first, so it may equal the later reading but not exceed it.
    EXPECT_LE(timer, time);
    EXPECT_LE(time, after);
}

TEST(SkelClock, NeverRunsBackwards)
{
    double last = Timer_GetTimeMs();
    for (int i = 0; i < 10000; ++i) {
        const double now = Timer_GetTimeMs();
        ASSERT_GE(now, last);
        last = now;
    }
}

TEST(SkelSleep, SleepsAtLeastTheGivenMicroseconds)
{
    const double start = Timer_GetTimeMs();
    Skel_Sleep(3000);
    // Both readings may lose a fraction of a microsecond, so the measured 3 ms may come out
    // slightly short.
    EXPECT_GE(Timer_GetTimeMs() - start, 3.0 - 0.002);
}

TEST(SkelMutex, RecursiveMutexCanBeTakenAgainByItsOwner)
{
    SkelMutex* mutex = Mutex_CreateRecursive();
    ASSERT_NE(mutex, nullptr);
    Mutex_Lock(mutex);
    // A plain mutex would deadlock here; this one needs as many unlocks as locks.
    Mutex_Lock(mutex);
    Mutex_Unlock(mutex);
    Mutex_Unlock(mutex);
    Mutex_Lock(mutex);
    Mutex_Unlock(mutex);
    Mutex_Free(mutex);
    Mutex_Free(nullptr);
}
