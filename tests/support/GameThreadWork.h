#pragma once
// Work a whole-app test (HeadlessAppWithServer) hands the game thread: the test queues it,
// the program's step observer runs it at the game's next frame (RunQueuedGameThreadWork,
// at the step the observer picks), and the test waits for it. What the work touches must
// outlive the wait: capture it by value.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "tests/support/HeadlessAppWithServer.h"

namespace wholeapp {

inline std::mutex gGameThreadWorkMutex;
inline std::vector<std::function<void()>> gGameThreadWork;

// On the game thread, from the step observer: runs what was queued, in order.
inline void RunQueuedGameThreadWork()
{
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(gGameThreadWorkMutex);
        work.swap(gGameThreadWork);
    }
    for (const auto& w : work)
        w();
}

// Queues the work and runs app frames until the game thread has run it (the deadline only
// ends a hang).
inline bool OnGameThread(std::function<void()> work)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard<std::mutex> lock(gGameThreadWorkMutex);
        gGameThreadWork.push_back([work = std::move(work), done] {
            work();
            done->store(true);
        });
    }
    return FramesUntil([done] { return done->load(); });
}

}  // namespace wholeapp
