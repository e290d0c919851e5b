// The keyboard's keys, the mouse's buttons and the game controllers' buttons posted from
// the UI thread and handed to the skeleton's keyboard, mouse and pad devices on
// mainThread, between frames, so the pad reads them in the next frame.

#include "src/core/ControllerNames.h"
#include "src/core/DebugLog.h"
#include "src/core/Pad.h"
#include "src/skel/apple/EventQueue.h"
#include "src/skel/apple/ReEvent.h"
#include "src/skel/apple/ios.h"

#include <cstring>

namespace {
constexpr int kKeyPostDownBit = 1 << 16;
}  // namespace

int Skel_PostKey(int down, int code)
{
    if (!((code >= 0 && code <= 254) || (code >= 1000 && code <= 1055))) {
        DebugLog("[Error]: Skel_PostKey: key code %d names no key, refused\n", code);
        return 0;
    }
    return EventQueue_Post(new ReEvent<int>(Skel_OnKey, code | (down ? kKeyPostDownBit : 0)));
}

void Skel_OnKey(int* packed)
{
    int32_t code = *packed & (kKeyPostDownBit - 1);
    Skel_SendToKeyboard(*packed & kKeyPostDownBit ? SKEL_KEY_DOWN : SKEL_KEY_UP, &code);
}

int Skel_PostMouseButton(int down, int button)
{
    if (button < 1 || button > kControllerMouseButtonCount) {
        DebugLog("[Error]: Skel_PostMouseButton: button %d names no mouse button, refused\n", button);
        return 0;
    }
    return EventQueue_Post(new ReEvent<int>(Skel_OnMouseButton, button | (down ? kKeyPostDownBit : 0)));
}

void Skel_OnMouseButton(int* packed)
{
    int32_t button = *packed & (kKeyPostDownBit - 1);
    Skel_SendToMouse(*packed & kKeyPostDownBit ? SKEL_MOUSE_BUTTON_DOWN : SKEL_MOUSE_BUTTON_UP, &button);
}

int Skel_PostPadButtons(int pad, const uint8_t* buttons)
{
    if ((pad != 0 && pad != 1) || !buttons) {
        DebugLog("[Error]: Skel_PostPadButtons: pad %d or its buttons refused\n", pad);
        return 0;
    }
    SkelPadButtons report = {};
    report.pad = pad;
    memcpy(report.buttons, buttons, sizeof report.buttons);
    return EventQueue_Post(new ReEvent<SkelPadButtons>(Skel_OnPadButtons, report));
}

void Skel_OnPadButtons(SkelPadButtons* report)
{
    bool any = false;
    for (uint8_t b : report->buttons)
        any = any || b != 0;
    Skel_SendToPad(any ? SKEL_PAD_BUTTON_DOWN : SKEL_PAD_BUTTON_UP, report);
}
