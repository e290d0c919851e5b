/*
 * Reads time from an installed source, or else from the steady clock counted from its first use,
 * and derives milliseconds from that same microsecond reading.
 */
#include "transport/KitClock.h"

#include <atomic>
#include <chrono>

namespace {

std::atomic<KitClockSource> gSource{nullptr};

int64_t SteadyMicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t MonotonicSinceEpoch() {
    static const int64_t epoch = SteadyMicroseconds();  // the first call of either clock
    return SteadyMicroseconds() - epoch;
}

}  // namespace

int64_t KitMicroseconds() {
    const KitClockSource source = gSource.load(std::memory_order_acquire);
    return source ? source() : MonotonicSinceEpoch();
}

// The cast keeps the low 32 bits, so the count wraps to 0 after about 49.7 days.
uint32_t KitMilliseconds() { return static_cast<uint32_t>(KitMicroseconds() / 1000); }

void KitClock_SetSource(KitClockSource source) { gSource.store(source, std::memory_order_release); }
