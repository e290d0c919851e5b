/*
 * Fixed name tables turn a controller action number into its text, and the text of a key or mouse
 * button into its code. Table order is the numbering: the lookups work from positions, so moving
 * an entry changes what its name means. They keep no state and need no order of calls.
 */
#include "src/core/ControllerNames.h"

#include <cstring>

namespace {

// Indexed directly by action number. The 36 in _CONTROLLERACTION_36 is not its index: that entry
// stands at 39.
const char* const kActionNames[kControllerActionCount] = {
    "PED_FIREWEAPON",
    "PED_CYCLE_WEAPON_RIGHT",
    "PED_CYCLE_WEAPON_LEFT",
    "GO_FORWARD",
    "GO_BACK",
    "GO_LEFT",
    "GO_RIGHT",
    "PED_SNIPER_ZOOM_IN",
    "PED_SNIPER_ZOOM_OUT",
    "VEHICLE_ENTER_EXIT",
    "CAMERA_CHANGE_VIEW_ALL_SITUATIONS",
    "PED_JUMPING",
    "PED_SPRINT",
    "PED_LOOKBEHIND",
    "PED_DUCK",
    "PED_ANSWER_PHONE",
    "VEHICLE_FIREWEAPON",
    "VEHICLE_ACCELERATE",
    "VEHICLE_BRAKE",
    "VEHICLE_CHANGE_RADIO_STATION",
    "VEHICLE_HORN",
    "TOGGLE_SUBMISSIONS",
    "VEHICLE_HANDBRAKE",
    "PED_1RST_PERSON_LOOK_LEFT",
    "PED_1RST_PERSON_LOOK_RIGHT",
    "VEHICLE_LOOKLEFT",
    "VEHICLE_LOOKRIGHT",
    "VEHICLE_LOOKBEHIND",
    "VEHICLE_TURRETLEFT",
    "VEHICLE_TURRETRIGHT",
    "VEHICLE_TURRETUP",
    "VEHICLE_TURRETDOWN",
    "PED_CYCLE_TARGET_LEFT",
    "PED_CYCLE_TARGET_RIGHT",
    "PED_CENTER_CAMERA_BEHIND_PLAYER",
    "PED_LOCK_TARGET",
    "NETWORK_TALK",
    "PED_1RST_PERSON_LOOK_UP",
    "PED_1RST_PERSON_LOOK_DOWN",
    "_CONTROLLERACTION_36",
    "TOGGLE_DPAD",
    "SWITCH_DEBUG_CAM_ON",
    "TAKE_SCREEN_SHOT",
    "SHOW_MOUSE_POINTER_TOGGLE",
    "UNKNOWN_ACTION",
};

// ESC is 1000, and the closing NULL at position 56 gives 1056, the value of kControllerKeyNone.
// Fewer strings than the declared size would leave null pointers for strcmp to read.
const char* const kKeyNames[kControllerKeyNameCount] = {
    "ESC",    "F1",      "F2",      "F3",     "F4",      "F5",     "F6",     "F7",      "F8",      "F9",
    "F10",    "F11",     "F12",     "INS",    "DEL",     "HOME",   "END",    "PGUP",    "PGDN",    "UP",
    "DOWN",   "LEFT",    "RIGHT",   "DIVIDE", "TIMES",   "PLUS",   "MINUS",  "PADDEL",  "PADEND",  "PADDOWN",
    "PADPGDN", "PADLEFT", "PAD5",   "NUMLOCK", "PADRIGHT", "PADHOME", "PADUP", "PADPGUP", "PADINS", "PADENTER",
    "SCROLL", "PAUSE",   "BACKSP",  "TAB",    "CAPSLK",  "ENTER",  "LSHIFT", "RSHIFT",  "SHIFT",   "LCTRL",
    "RCTRL",  "LALT",    "RALT",    "LWIN",   "RWIN",    "APPS",   "NULL",
};

const char* const kMouseButtonNames[kControllerMouseButtonCount] = {
    "LEFT", "MIDDLE", "RIGHT", "WHLUP", "WHLDOWN", "X1", "X2",
};

}  // namespace

const char* ControllerAction_GetName(int action)
{
    return action >= 0 && action < kControllerActionCount ? kActionNames[action] : nullptr;
}

int32_t ControllerKey_FromName(const char* name)
{
    if (!name)
        return -1;
    // The match is exact and case-sensitive; a character key such as "A" has no entry here and
    // gives -1.
    for (int i = 0; i < kControllerKeyNameCount; ++i)
        if (strcmp(kKeyNames[i], name) == 0)
            return kControllerKeyNamedBase + i;
    return -1;
}

int32_t ControllerMouseButton_FromName(const char* name)
{
    if (!name)
        return 0;
    // Positions shift up by one so that 0 can mean no match: RIGHT at position 2 returns 3.
    for (int i = 0; i < kControllerMouseButtonCount; ++i)
        if (strcmp(kMouseButtonNames[i], name) == 0)
            return i + 1;
    return 0;
}
