/*
 * Maps up to two controllers onto fixed pad slots and keeps each slot's button state between
 * polls. Attach, Detach and Button only update that state; Report hands it to the callback.
 */
#include "platform/glview/GamePads.h"

namespace glview {

GamePads::Pad* GamePads::Find(int32_t controller)
{
    for (Pad& pad : pads_)
        if (pad.used && pad.controller == controller)
            return &pad;
    return nullptr;
}

int GamePads::Attach(int32_t controller)
{
    if (Find(controller))
        return int(Find(controller) - pads_);
    for (int i = 0; i < 2; ++i) {
        // A controller that is already attached never gets here, so attaching it twice keeps its
        // slot and buttons.
        Pad& pad = pads_[i];
        // A pad whose release is still to be reported is not handed out yet.
        if (!pad.used && !pad.changed) {
            pad = Pad{};
            pad.used = true;
            pad.controller = controller;
            return i;
        }
    }
    return -1;
}

void GamePads::Detach(int32_t controller)
{
    Pad* pad = Find(controller);
    if (!pad)
        return;
    pad->used = false;
    // Only a button that was down marks the pad changed; with none held, the slot can be reused at
    // once.
    for (uint8_t& b : pad->buttons)
        if (b) {
            b = 0;
            pad->changed = true;
        }
}

void GamePads::Button(int32_t controller, int button, bool down)
{
    Pad* pad = Find(controller);
    if (!pad || button < 1 || button > 16)
        return;
    const uint8_t value = down ? 1 : 0;
    if (pad->buttons[button - 1] != value) {
        pad->buttons[button - 1] = value;
        pad->changed = true;
    }
}

void GamePads::Report(const PadButtonsCallback& post)
{
    for (int i = 0; i < 2; ++i) {
        Pad& pad = pads_[i];
        bool held = false;
        for (uint8_t b : pad.buttons)
            held = held || b != 0;
        // The changed flag lets the last release through: no button is held then, yet the all-zero
        // state must be sent once.
        if ((held || pad.changed) && post)
            post(i, pad.buttons);
        pad.changed = false;
    }
}

}  // namespace glview
