#pragma once
// The game's two pads fed by game controllers: the first controller plugged in feeds
// pad 0 (the player's), the second pad 1 (the debug pad); a third is ignored until one
// of the two is unplugged. Buttons are the game's joystick buttons 1 to 16.

#include "platform/glview/GLViewHost.h"

#include <cstdint>

namespace glview {

class GamePads {
public:
    // A controller came: the pad it feeds, or -1 when both are taken.
    int Attach(int32_t controller);
    // A controller went: its pad reports every button up at the next Report.
    void Detach(int32_t controller);
    // A joystick button (1 to 16) of a controller went down or up; others are ignored.
    void Button(int32_t controller, int button, bool down);
    // Once per poll: each pad with a button held, or changed since the last report,
    // reports its 16 buttons (the game clears its pad input every frame, so a held
    // button is reported again each time).
    void Report(const PadButtonsCallback& post);

private:
    struct Pad {
        bool used = false;
        int32_t controller = 0;
        uint8_t buttons[16] = {};
        bool changed = false;
    };
    Pad* Find(int32_t controller);

    Pad pads_[2];
};

}  // namespace glview
