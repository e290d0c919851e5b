/*
 * Exercises the threads and recursive mutexes of Thread.h on a live kernel: the name a thread
 * carries, how long its record lasts, and whether the mutex shuts other threads out at every
 * nesting level. Each test hands its thread a pointer to an object on the test's own stack, so the
 * thread must be joined, or seen to have ended, before that object goes out of scope. Results come
 * back through the same object. Plain fields in it are read only after a join or under the mutex,
 * because nothing else orders them between the threads.
 */
#include "src/skel/apple/Thread.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct NameCase {
    std::string given;
    std::string recorded;
    std::string kernel;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a failing parameter:
// "MainThread" shows as "10-chars", the forty-letter name as "40-chars".
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.given.size() << "-chars"; }

class ThreadNameTest : public ::testing::TestWithParam<NameCase> {};

struct Seen {
    // 32 bytes leave room to spare, as a kernel thread name takes at most 16 with its terminator.
    char kernelName[32] = {};
    std::atomic<bool> ran{false};
};

// Must run on the new thread, since pthread_self asks about the caller. The test therefore also
// needs the name to be in place before the body starts.
void RecordKernelName(void* argument)
{
    Seen* seen = static_cast<Seen*>(argument);
    pthread_getname_np(pthread_self(), seen->kernelName, sizeof seen->kernelName);
    seen->ran = true;
}

// Waits until the kernel has reaped the thread: a detached thread has no join to wait on.
void WaitUntilThreadHasEnded(pid_t id)
{
    // The kernel keeps one entry per live thread in this folder, so a failing access means the
    // thread is gone. The loop has no time limit: a thread that never ends would hang the test.
    const std::string task = "/proc/self/task/" + std::to_string(id);
    while (access(task.c_str(), F_OK) == 0)
        Skel_Sleep(1000);
}

}  // namespace

TEST_P(ThreadNameTest, RecordKeepsThirtyNineCharactersAndTheKernelFifteen)
{
    const NameCase& c = GetParam();
    Seen seen;
    SkelThread* thread = Thread_Create(RecordKernelName, &seen, nullptr, c.given.c_str(), 2);
    ASSERT_NE(thread, nullptr);
    // The body may already have finished here. The record and its name stay readable until
    // Thread_Free.
    EXPECT_EQ(std::string(Thread_GetName(thread)), c.recorded);
    // The join comes before the checks because kernelName is a plain array that the other thread
    // writes.
    Thread_Join(thread);
    EXPECT_TRUE(seen.ran);
    EXPECT_EQ(std::string(seen.kernelName), c.kernel);
    Thread_Free(thread);
}

// The rows sit around the two limits. "CdStreamThread1" has exactly 15 characters and survives
// whole, the 20 of "TexDBStreamingThread" fit the record but are cut to 15 in the kernel, and 40
// is one more than the record keeps.
INSTANTIATE_TEST_SUITE_P(
    Names, ThreadNameTest,
    ::testing::Values(NameCase{"MainThread", "MainThread", "MainThread"},
                      NameCase{"CdStreamThread1", "CdStreamThread1", "CdStreamThread1"},
                      NameCase{"TexDBStreamingThread", "TexDBStreamingThread", "TexDBStreamingT"},
                      NameCase{std::string(40, 'n'), std::string(39, 'n'), std::string(15, 'n')}));

TEST(SkelThread, RunsTheBodyWithItsArgumentForEveryPriorityClass)
{
    // Classes the system may refuse to apply still give a running thread.
    for (int priorityClass = 0; priorityClass <= 4; ++priorityClass) {
        // Declared inside the loop, so a 42 left by an earlier class cannot pass for this one's.
        std::atomic<int> value{0};
        SkelThread* thread = Thread_Create(
            [](void* argument) { static_cast<std::atomic<int>*>(argument)->store(42); }, &value, nullptr,
            "Worker", priorityClass);
        ASSERT_NE(thread, nullptr) << "class " << priorityClass;
        Thread_Join(thread);
        EXPECT_EQ(value.load(), 42) << "class " << priorityClass;
        Thread_Join(thread);  // a second join is harmless
        Thread_Free(thread);
    }
    Thread_Free(nullptr);
}

TEST(SkelThread, RecordCanBeFreedWhileItsThreadStillRuns)
{
    struct Gate {
        std::promise<void> release;
        std::promise<void> finished;
    } gate;
    // Both futures are taken before the thread exists, so the body only ever touches a ready
    // future and a promise.
    std::future<void> released = gate.release.get_future();
    std::future<void> finished = gate.finished.get_future();
    struct Args {
        std::future<void>* released;
        std::promise<void>* finished;
        std::atomic<pid_t> id{0};
    } args{&released, &gate.finished};

    SkelThread* thread = Thread_Create(
        [](void* argument) {
            Args* a = static_cast<Args*>(argument);
            // Stored before the wait, so the id is set by the time finished is signalled and the
            // test never looks for thread 0.
            a->id = static_cast<pid_t>(syscall(SYS_gettid));
            a->released->wait();
            a->finished->set_value();
        },
        &args, nullptr, "Detached", 1);
    ASSERT_NE(thread, nullptr);
    // The body cannot have ended yet, because release is only set on the next line. This makes the
    // free come while the thread is alive on every run.
    Thread_Free(thread);
    gate.release.set_value();
    // Returns once set_value has been reached, when the thread may still be on its way out and
    // using gate and args on this stack.
    finished.wait();
    // Nothing joins it, yet it must be gone before the test ends: a thread still exiting
    // when the program's leak check stops the world crashes that check.
    WaitUntilThreadHasEnded(args.id);
}

TEST(SkelMutex, KeepsCountsExactUnderContention)
{
    struct Shared {
        SkelMutex* mutex;
        // A plain long on purpose: if two threads were ever inside the lock together, increments
        // could be lost and the total would fall short of 4 * 20000 = 80000.
        long counter;
    } shared{Mutex_CreateRecursive(), 0};
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;

    std::vector<SkelThread*> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.push_back(Thread_Create(
            [](void* argument) {
                Shared* s = static_cast<Shared*>(argument);
                for (int n = 0; n < kRounds; ++n) {
                    Mutex_Lock(s->mutex);
                    Mutex_Lock(s->mutex);  // recursive, as callers nest them
                    ++s->counter;
                    Mutex_Unlock(s->mutex);
                    Mutex_Unlock(s->mutex);
                }
            },
            &shared, nullptr, "Counter", 1));
        ASSERT_NE(threads.back(), nullptr);
    }
    for (SkelThread* thread : threads) {
        Thread_Join(thread);
        Thread_Free(thread);
    }
    EXPECT_EQ(shared.counter, static_cast<long>(kThreads) * kRounds);
    Mutex_Free(shared.mutex);
}

TEST(SkelMutex, OtherThreadWaitsUntilTheOwnerHasUnlockedEveryLevel)
{
    struct Shared {
        SkelMutex* mutex;
        int stage;
        // Starts at -1, a value stage never takes, so a waiter that never read it shows up.
        int seenStage;
        std::atomic<bool> started{false};
    } shared{Mutex_CreateRecursive(), 0, -1};

    // Both levels are taken before the thread is created, so the waiter cannot get the mutex
    // first.
    Mutex_Lock(shared.mutex);
    Mutex_Lock(shared.mutex);
    SkelThread* thread = Thread_Create(
        [](void* argument) {
            Shared* s = static_cast<Shared*>(argument);
            s->started = true;
            Mutex_Lock(s->mutex);
            s->seenStage = s->stage;
            Mutex_Unlock(s->mutex);
        },
        &shared, nullptr, "Waiter", 1);
    ASSERT_NE(thread, nullptr);
    // Shows that the waiter is running and about to lock, not that it is blocked yet. The sleeps
    // below give it time to get there.
    while (!shared.started)
        Skel_Sleep(100);
    shared.stage = 1;
    Skel_Sleep(2000);  // give the waiter a chance to slip in wrongly
    // One level is still held. A mutex that let go at the first unlock would let the waiter see 1
    // or 2 instead of 3.
    Mutex_Unlock(shared.mutex);
    shared.stage = 2;
    Skel_Sleep(2000);
    shared.stage = 3;
    Mutex_Unlock(shared.mutex);
    Thread_Join(thread);
    EXPECT_EQ(shared.seenStage, 3);
    Thread_Free(thread);
    Mutex_Free(shared.mutex);
}

// The lockable form with a standard condition variable, as the texture database's reader
// waits for requests: the waiter gives the mutex up while it waits and has it back, at every
// level it held, when woken.
TEST(SkelMutex, TheLockableFormWaitsOnAConditionVariableAndWakesHoldingIt)
{
    struct Shared {
        SkelRecursiveMutex mutex{SkelRecursiveMutex::kCreateNow};
        // The _any kind is needed because std::condition_variable accepts only a unique_lock on
        // std::mutex.
        std::condition_variable_any wake;
        bool asked = false;
        int answered = 0;
    } shared;

    SkelThread* thread = Thread_Create(
        [](void* argument) {
            Shared* s = static_cast<Shared*>(argument);
            std::unique_lock<SkelRecursiveMutex> lock(s->mutex);
            // The predicate covers a request made before this thread began to wait, whose
            // notification it would have missed, as well as spurious wake-ups.
            s->wake.wait(lock, [s] { return s->asked; });
            std::lock_guard<SkelRecursiveMutex> again(s->mutex);  // nested, as callers do
            ++s->answered;
            // Sent with two levels held, so the test can go on only after both locks are released
            // at the end of the body.
            s->wake.notify_all();
        },
        &shared, nullptr, "Waiter", 1);
    ASSERT_NE(thread, nullptr);
    {
        // Changing asked under the mutex keeps the change from falling between the waiter's check
        // and its sleep, which would lose the wake-up.
        std::lock_guard<SkelRecursiveMutex> lock(shared.mutex);
        shared.asked = true;
    }
    shared.wake.notify_all();
    {
        std::unique_lock<SkelRecursiveMutex> lock(shared.mutex);
        shared.wake.wait(lock, [&] { return shared.answered > 0; });
        EXPECT_EQ(shared.answered, 1);
    }
    Thread_Join(thread);
    Thread_Free(thread);
    // Comes after the join, when no other thread can still hold or want the mutex.
    shared.mutex.Free();
}
