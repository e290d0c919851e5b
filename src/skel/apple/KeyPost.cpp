// The keyboard's keys posted from the UI thread and handed to the skeleton's keyboard
// device on mainThread, between frames, so the pad reads them in the next frame.

#include "src/core/DebugLog.h"
#include "src/core/Pad.h"
#include "src/skel/apple/EventQueue.h"
#include "src/skel/apple/ReEvent.h"
#include "src/skel/apple/ios.h"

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
