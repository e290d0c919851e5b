#pragma once
// The phone's three touch slots, fed by the window's mouse and finger events.
// A pointer (the mouse, or one finger) takes the first free slot when it goes down
// and keeps it until it goes up; a fourth pointer is ignored.

#include "platform/glview/GLViewHost.h"

#include <cstdint>

namespace glview {

class TouchSlots {
public:
    // id identifies the pointer while it is down; x, y in drawable pixels.
    void Began(int64_t id, int x, int y, TouchCallback post);
    void Moved(int64_t id, int x, int y, TouchCallback post);
    void Ended(int64_t id, TouchCallback post);

private:
    struct Slot {
        bool used = false;
        int64_t id = 0;
        int x = 0;
        int y = 0;
    };
    int Find(int64_t id) const;
    void Post(int action, int index, TouchCallback post) const;

    Slot slots_[3];
};

}  // namespace glview
