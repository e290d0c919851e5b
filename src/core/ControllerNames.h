#pragma once
// Names of the controller actions and keys, as the "Bindings" section of settings.ini
// spells them, and the binding devices. Key codes: a character key is its character
// code (0..255); a named key is 1000 + its index in the key-name table.

#include <cstdint>

enum {
    kControllerActionCount = 45,
    kControllerKeyNameCount = 57,
    kControllerKeyNamedBase = 1000,
    kControllerKeyNone = 1056,      // "NULL": no key on a keyboard slot
    kControllerMouseButtonCount = 7,
    kControllerJoyButtonCount = 16,
};

// The four binding slots of an action, in the order of the user settings file's blocks.
enum ControllerDevice : int32_t {
    CONTROLLER_KEYBOARD = 0,
    CONTROLLER_KEYBOARD2 = 1,
    CONTROLLER_MOUSE = 2,
    CONTROLLER_JOYSTICK = 3,
    CONTROLLER_DEVICE_COUNT = 4,
};

// "PED_FIREWEAPON" for 0 ... "UNKNOWN_ACTION" for 44; null outside 0..44.
const char* ControllerAction_GetName(int action);
// The key code of a named key (1000 + index), or -1 when no name matches.
int32_t ControllerKey_FromName(const char* name);
// "LEFT" 1 ... "X2" 7, or 0 when no name matches.
int32_t ControllerMouseButton_FromName(const char* name);
