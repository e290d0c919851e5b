/*
 * Keeps one list of tasks and timers and runs whatever is due by the installed clock. Each post
 * stamps an entry with a due time and a sequence number; runDue takes the earliest due entry out
 * under the mutex and runs it with the mutex released. A timer waits in the same list as an entry
 * that owns it, and fireScheduled posts a new entry after each firing while the timer repeats and
 * stays valid.
 */
#include "platform/ui/RunLoop.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace ui {

double SystemClock::now() const
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

namespace {
SystemClock gSystemClock;
// Read from any thread (MainQueue::async posts from others).
std::atomic<Clock*> gClock{&gSystemClock};

struct Task {
    double due;
    uint64_t seq;
    std::function<void()> fn;
    std::shared_ptr<Timer> timer;  // set for timer entries
};

struct Queue {
    std::mutex mutex;
    std::vector<Task> tasks;
    uint64_t seq = 0;
    std::thread::id mainThread;
    bool mainKnown = false;
};

Queue& queue()
{
    static Queue q;
    return q;
}

void push(Task t)
{
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    // Numbered under the lock, so the numbers follow the order of insertion; the zero that callers
    // pass is overwritten.
    t.seq = q.seq++;
    q.tasks.push_back(std::move(t));
}
}  // namespace

struct TimerAccess {
    static void schedule(const std::shared_ptr<Timer>& t)
    {
        push(Task{t->fireDate_, 0, {}, t});
    }
    static void fireScheduled(const std::shared_ptr<Timer>& t)
    {
        if (!t->valid_)
            return;
        double due = t->fireDate_;
        // A copy: the block may invalidate its own timer, which drops the original.
        if (auto block = t->block_)
            block(*t);
        // The block may have invalidated the timer, which must then not be queued again.
        if (!t->valid_)
            return;
        if (!t->repeats_) {
            t->invalidate();
            return;
        }
        // Missed intervals are skipped, as the platform's run-loop timers do.
        double next = due + t->interval_;
        double now = Now();
        // Lands on the first multiple of the interval after now. Due 10, interval 1, now 13.5:
        // next starts at 11, floor(2.5 + 1) adds 3, giving 14.
        if (t->interval_ > 0 && next <= now)
            next += std::floor((now - next) / t->interval_ + 1) * t->interval_;
        t->fireDate_ = next;
        schedule(t);
    }
};

Clock& CurrentClock() { return *gClock.load(std::memory_order_acquire); }
void SetClock(Clock* clock) { gClock.store(clock ? clock : &gSystemClock, std::memory_order_release); }

namespace MainQueue {

void async(std::function<void()> task) { push(Task{Now(), 0, std::move(task), nullptr}); }

void asyncAfter(double delaySeconds, std::function<void()> task)
{
    push(Task{Now() + std::max(0.0, delaySeconds), 0, std::move(task), nullptr});
}

int runDue()
{
    Queue& q = queue();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        // Taken afresh on each pump, so isMainThread follows whichever thread pumped last.
        q.mainThread = std::this_thread::get_id();
        q.mainKnown = true;
    }
    int ran = 0;
    // Bounded so that a task that re-posts itself with no delay cannot hang the pump.
    for (int guard = 0; guard < 100000; ++guard) {
        Task next;
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            // Read again on each pass, so entries that come due while others run are picked up in
            // the same pump.
            double now = Now();
            auto best = q.tasks.end();
            for (auto it = q.tasks.begin(); it != q.tasks.end(); ++it) {
                if (it->due > now)
                    continue;
                if (best == q.tasks.end() || it->due < best->due ||
                    (it->due == best->due && it->seq < best->seq))
                    best = it;
            }
            if (best == q.tasks.end())
                break;
            // Moved out and erased before the lock ends: the mutex is not recursive, so a task
            // that posts another would deadlock if it ran under it.
            next = std::move(*best);
            q.tasks.erase(best);
        }
        if (next.timer)
            TimerAccess::fireScheduled(next.timer);
        else if (next.fn)
            next.fn();
        ++ran;
    }
    return ran;
}

double nextDueTime()
{
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    double best = -1;
    for (auto& t : q.tasks) {
        // Invalidating leaves the entry in the list until it comes due, so dead timers are passed
        // over here.
        if (t.timer && !t.timer->isValid())
            continue;
        if (best < 0 || t.due < best)
            best = t.due;
    }
    return best;
}

void reset()
{
    std::vector<Task> old;
    {
        Queue& q = queue();
        std::lock_guard<std::mutex> lock(q.mutex);
        // Swapped out so that timers are invalidated and captures destroyed without the lock;
        // their destructors may post.
        old.swap(q.tasks);
    }
    for (auto& t : old)
        if (t.timer)
            t.timer->invalidate();
}

bool isMainThread()
{
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    return !q.mainKnown || q.mainThread == std::this_thread::get_id();
}

}  // namespace MainQueue

std::shared_ptr<Timer> Timer::scheduledTimer(double interval, bool repeats, Block block)
{
    std::shared_ptr<Timer> t(new Timer());
    // The platform treats a non-positive interval as 0.1 ms.
    t->interval_ = interval > 0 ? interval : 0.0001;
    t->repeats_ = repeats;
    t->block_ = std::move(block);
    // Must be set before schedule, which copies it into the entry's due time.
    t->fireDate_ = Now() + t->interval_;
    TimerAccess::schedule(t);
    return t;
}

Timer::~Timer() = default;

void Timer::invalidate()
{
    valid_ = false;
    block_ = nullptr;  // releases what the block captured
}

void Timer::fire()
{
    if (!valid_)
        return;
    // Keeps the timer alive if the block drops the last other reference. The fire date and the
    // queued entry stay as they are, so a repeating timer keeps its rhythm.
    auto keep = shared_from_this();
    if (auto block = block_)
        block(*this);
    if (!repeats_)
        invalidate();
}

}  // namespace ui
