#pragma once
// The one clock of the UI kit, the main queue and timers. Everything time-based in the
// kit (delayed tasks, timers, animations, long presses, scrolling) reads the clock set
// here, so tests install a ManualClock and step it instead of waiting.

#include <atomic>
#include <functional>
#include <memory>

namespace ui {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds; only differences mean anything.
    virtual double now() const = 0;
};

// The monotonic system clock.
class SystemClock final : public Clock {
public:
    double now() const override;
};

// A clock that moves only when told; for tests and for hosts that drive time themselves.
// Moved by one thread; read by any (MainQueue::async reads it from the posting thread).
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 1000.0) : now_(start) {}
    double now() const override { return now_.load(std::memory_order_relaxed); }
    void set(double seconds) { now_.store(seconds, std::memory_order_relaxed); }
    void advance(double seconds) { set(now() + seconds); }

private:
    std::atomic<double> now_;
};

// The kit's clock; the system clock unless one was installed. The clock is not owned.
Clock& CurrentClock();
void SetClock(Clock* clock);  // null restores the system clock
inline double Now() { return CurrentClock().now(); }

// Tasks for the UI thread. Posting is safe from any thread; tasks run only when the UI
// thread pumps the queue, in due-time order and, at equal times, in posting order.
namespace MainQueue {
void async(std::function<void()> task);
void asyncAfter(double delaySeconds, std::function<void()> task);
// UI thread: runs every task and timer due at the clock's now (also those that become
// due while running, up to a bound). Returns how many ran.
int runDue();
// Earliest time at which something is due, or a negative number when nothing waits.
double nextDueTime();
// Drops every waiting task and timer (tests start clean).
void reset();
// True on the thread that last pumped the queue (or before any pump).
bool isMainThread();
}  // namespace MainQueue

// A timer on the main queue: fires at its fire date and, when repeating, every interval
// after it. Scheduled timers stay alive until invalidated (the queue holds them).
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Block = std::function<void(Timer&)>;
    static std::shared_ptr<Timer> scheduledTimer(double interval, bool repeats, Block block);
    ~Timer();

    void invalidate();
    bool isValid() const { return valid_; }
    double timeInterval() const { return interval_; }
    double fireDate() const { return fireDate_; }
    // Fires now (the block runs); a non-repeating timer is then invalidated.
    void fire();

private:
    Timer() = default;
    friend struct TimerAccess;
    double interval_ = 0;
    double fireDate_ = 0;
    bool repeats_ = false;
    bool valid_ = true;
    Block block_;
};

}  // namespace ui
