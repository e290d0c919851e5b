#pragma once
// Work a whole-app test (HeadlessAppWithServer) hands the game thread: the test queues it,
// the program's step observer runs it at the game's next frame (RunQueuedGameThreadWork,
// at the step the observer picks), and the test waits for it. What the work touches must
// outlive the wait: capture it by value.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "src/core/GameSteps.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/PlayerPed.h"
#include "src/vehicles/Vehicle.h"
#include "tests/support/HeadlessAppWithServer.h"

namespace wholeapp {

struct QueuedGameThreadWork {
    std::function<void()> work;
    std::shared_ptr<std::atomic<bool>> done;
};
inline std::mutex gGameThreadWorkMutex;
inline std::vector<QueuedGameThreadWork> gGameThreadWork;

// On the game thread, from the step observer: runs what was queued, in order, then
// `publish` (an observer's hand-over of what this frame shows), and only then tells the
// waiting tests their work is done: what a test reads after its wait is of this frame.
inline void RunQueuedGameThreadWork(const std::function<void()>& publish = nullptr)
{
    std::vector<QueuedGameThreadWork> work;
    {
        std::lock_guard<std::mutex> lock(gGameThreadWorkMutex);
        work.swap(gGameThreadWork);
    }
    for (const auto& w : work)
        w.work();
    if (publish)
        publish();
    for (const auto& w : work)
        w.done->store(true);
}

// Queues the work and runs app frames until the game thread has run it (the deadline only
// ends a hang).
inline bool OnGameThread(std::function<void()> work)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard<std::mutex> lock(gGameThreadWorkMutex);
        gGameThreadWork.push_back({std::move(work), done});
    }
    return FramesUntil([done] { return done->load(); });
}

inline std::atomic<int> gGameFrames{0};

// A step observer for a suite that only hands the game thread work: it runs the queued work
// after the population's step, before the world's process, and counts the game's frames.
inline void RunWorkAndCountFrames(GameStep step, const char*, void*)
{
    if (step != GameStep::Weapons_Update)
        return;
    RunQueuedGameThreadWork();
    ++gGameFrames;
}

// App frames until the game thread has run n more frames, counted in gGameFrames by the
// step observer (the deadline only ends a hang).
inline bool GameFrames(int n, std::chrono::seconds limit = std::chrono::seconds(600))
{
    const int until = gGameFrames.load() + n;
    return FramesUntil([until] { return gGameFrames.load() >= until; }, limit);
}

// The vehicle of the model the local player sits in, or null. Game thread only.
inline CVehicle* LocalPlayersVehicle(int32_t model)
{
    CPlayerPed* player = GetLocalPlayerPed();
    CVehicle* vehicle = player && player->m_inVehicle ? player->m_vehicle : nullptr;
    return vehicle && vehicle->m_modelIndex == model ? vehicle : nullptr;
}

}  // namespace wholeapp
