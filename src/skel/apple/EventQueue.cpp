#include "src/skel/apple/EventQueue.h"

#include <mutex>

#include "src/core/DebugLog.h"
#include "src/skel/apple/ReEvent.h"
#include "src/skel/apple/ios.h"

namespace {

// Full and empty rings both have readIndex == writeIndex; the slots tell them apart.
// The held events always fill the slots from readIndex up to writeIndex (wrapping), and
// the drain clears a slot as it takes it, so the slot at readIndex holds an event exactly
// when something is unread. A full ring is the case where the slot at writeIndex is taken.
//
// Everything here is constant-initialised, so posting works before any constructor runs.
struct EventRing {
    std::mutex mutex;
    int writeIndex = 0;
    int readIndex = -1;  // -1: nothing posted since the last init
    IReEvent* slots[kEventQueueSize] = {};
};

constinit EventRing gRing;

int NextIndex(int index) { return (index + 1) % kEventQueueSize; }

}  // namespace

void EventQueue_Init()
{
    Skel_ResetTouches();

    // Events are deleted after the lock is released, so that no destructor ever runs
    // while the ring is locked.
    IReEvent* dropped[kEventQueueSize];
    {
        std::lock_guard<std::mutex> lock(gRing.mutex);
        for (int i = 0; i < kEventQueueSize; i++) {
            dropped[i] = gRing.slots[i];
            gRing.slots[i] = nullptr;
        }
        gRing.writeIndex = 0;
        gRing.readIndex = -1;
    }
    for (IReEvent* event : dropped)
        delete event;
}

int EventQueue_Post(IReEvent* event)
{
    if (!event) {
        DebugLog("[Error]: EventQueue_Post: null event refused\n");
        return 0;
    }

    IReEvent* overflowed = nullptr;
    {
        std::lock_guard<std::mutex> lock(gRing.mutex);
        const int w = gRing.writeIndex;
        if (gRing.slots[w]) {
            // Full: slot w is the oldest unread event. Drop it and read past it.
            overflowed = gRing.slots[w];
            gRing.readIndex = NextIndex(w);
        }
        gRing.slots[w] = event;
        if (gRing.readIndex == -1)
            gRing.readIndex = 0;
        gRing.writeIndex = NextIndex(w);
    }
    delete overflowed;
    return 1;
}

void EventQueue_Drain()
{
    for (;;) {
        IReEvent* event;
        {
            std::lock_guard<std::mutex> lock(gRing.mutex);
            if (gRing.readIndex == -1 || !gRing.slots[gRing.readIndex])
                return;
            event = gRing.slots[gRing.readIndex];
            gRing.slots[gRing.readIndex] = nullptr;
            gRing.readIndex = NextIndex(gRing.readIndex);
        }
        event->Process();
        delete event;
    }
}
