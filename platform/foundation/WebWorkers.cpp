// The web workers (see WebWorkers.h).

#include "platform/foundation/WebWorkers.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/WebClient.h"

namespace foundation::WebWorkers {

namespace {

constexpr int kThreads = 4;

struct Pool {
    std::mutex mutex;
    std::condition_variable wake, idle;
    std::deque<std::function<void()>> jobs;
    std::vector<std::thread> threads;
    int active = 0;
    bool stopping = false;
    // Thrown by shutDown(): the transfers of the jobs running and queued end at once.
    WebStop stop;

    // A program that never shut the workers down still ends them, as shutDown() would,
    // before the threads are destroyed.
    ~Pool()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            stop.stop();
        }
        wake.notify_all();
        for (std::thread& t : threads)
            t.join();
    }

    void run()
    {
        WebStop::ThreadScope scope(stop);
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            if (jobs.empty())
                return;  // stopping, and every job has run
            std::function<void()> job = std::move(jobs.front());
            jobs.pop_front();
            ++active;
            lock.unlock();
            job();
            job = nullptr;  // what it holds goes on this thread, before the idle signal
            lock.lock();
            --active;
            if (jobs.empty() && active == 0)
                idle.notify_all();
        }
    }
};

Pool& ThePool()
{
    static Pool pool;
    return pool;
}

}  // namespace

void post(std::function<void()> job)
{
    // The transfer library is set up before its first user thread, so that its clean-up
    // at exit comes after every thread that used it.
    WebClientGlobalInit();
    Pool& p = ThePool();
    {
        std::lock_guard lock(p.mutex);
        if (p.threads.empty() && !p.stopping)
            for (int i = 0; i < kThreads; ++i)
                p.threads.emplace_back([&p] { p.run(); });
        p.jobs.push_back(std::move(job));
    }
    p.wake.notify_one();
}

void waitUntilIdle()
{
    Pool& p = ThePool();
    std::unique_lock lock(p.mutex);
    p.idle.wait(lock, [&p] { return p.jobs.empty() && p.active == 0; });
}

void shutDown()
{
    Pool& p = ThePool();
    {
        std::lock_guard lock(p.mutex);
        p.stopping = true;
        p.stop.stop();
    }
    p.wake.notify_all();
    // Posts meanwhile join the queue the workers drain; the thread list stays as it is.
    for (std::thread& t : p.threads)
        t.join();
    {
        std::lock_guard lock(p.mutex);
        p.threads.clear();
    }
    // Jobs posted after the last worker ended run here, their transfers failing at once.
    WebStop::ThreadScope scope(p.stop);
    for (;;) {
        std::deque<std::function<void()>> late;
        {
            std::lock_guard lock(p.mutex);
            late.swap(p.jobs);
        }
        if (late.empty())
            break;
        for (auto& job : late)
            job();
    }
    std::lock_guard lock(p.mutex);
    p.stopping = false;
    p.stop.reset();
}

}  // namespace foundation::WebWorkers
