/*
 * Tracks up to three pointers in fixed slots and, on each accepted change, posts the action (0
 * down, 1 up, 2 move), the slot's index and all three positions.
 */
#include "platform/glview/TouchSlots.h"

namespace glview {

int TouchSlots::Find(int64_t id) const
{
    // The used test matters because an empty slot holds id 0, which a pointer could also have.
    for (int i = 0; i < 3; ++i)
        if (slots_[i].used && slots_[i].id == id)
            return i;
    return -1;
}

void TouchSlots::Post(int action, int index, TouchCallback post) const
{
    if (!post)
        return;
    int xy[6] = {};
    for (int i = 0; i < 3; ++i)
        if (slots_[i].used) {
            xy[i * 2] = slots_[i].x;
            xy[i * 2 + 1] = slots_[i].y;
        }
    post(action, index, xy[0], xy[1], xy[2], xy[3], xy[4], xy[5]);
}

void TouchSlots::Began(int64_t id, int x, int y, TouchCallback post)
{
    if (Find(id) >= 0)
        return;  // already down (a repeated press of the same pointer)
    for (int i = 0; i < 3; ++i) {
        if (!slots_[i].used) {
            slots_[i] = Slot{true, id, x, y};
            Post(0, i, post);
            return;
        }
    }
}

void TouchSlots::Moved(int64_t id, int x, int y, TouchCallback post)
{
    int i = Find(id);
    if (i < 0)
        return;
    slots_[i].x = x;
    slots_[i].y = y;
    Post(2, i, post);
}

void TouchSlots::Ended(int64_t id, TouchCallback post)
{
    int i = Find(id);
    if (i < 0)
        return;
    // Cleared before posting, so the released slot reports 0, 0.
    slots_[i] = Slot{};
    Post(1, i, post);
}

}  // namespace glview
