/*
 * Paces refreshes by sleeping to a due time that moves on one period a call.
 */
#include "app/shell/host/FramePacer.h"

#include <thread>

FramePacer::FramePacer(Hooks hooks) : hooks_(std::move(hooks))
{
    if (!hooks_.now)
        hooks_.now = [] { return Clock::now(); };
    if (!hooks_.sleepUntil)
        hooks_.sleepUntil = [](Clock::time_point until) { std::this_thread::sleep_until(until); };
}

void FramePacer::wait(int fps)
{
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / (fps >= 1 ? fps : 60)));
    const Clock::time_point now = hooks_.now();
    // At 50 fps, due 100 ms: a call at 115 sleeps to 120, one at 130 to 150.
    if (!started_ || due_ + period < now)
        due_ = now;
    started_ = true;
    due_ += period;
    if (due_ > now)
        hooks_.sleepUntil(due_);
}
