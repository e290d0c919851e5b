#pragma once
// Keeps the display refreshes that draw no game frame (the launcher's screens, an app
// that is not active) to the game's frame limit: without it a headless host, which has
// no vertical sync to wait for, redraws a still prompt as fast as it can. The game
// view's refreshes are paced by the game's own frames. UI thread.

#include <chrono>
#include <functional>

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;
    // The clock and the sleep; unset ones are the steady clock and a real sleep (tests
    // give their own).
    struct Hooks {
        std::function<Clock::time_point()> now;
        std::function<void(Clock::time_point)> sleepUntil;
    };

    explicit FramePacer(Hooks hooks = {});

    // After a refresh: waits until the next one is due, 1/fps after the last was (a
    // limit below 1 reads as 60). A refresh that came more than a frame late starts the
    // count afresh from now, so a slow frame is not made up with a burst.
    void wait(int fps);
    // The next wait starts the count afresh (the game drew in between).
    void reset() { started_ = false; }

private:
    Hooks hooks_;
    Clock::time_point due_{};
    bool started_ = false;
};
