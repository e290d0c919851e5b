#pragma once
// The game's keyboard words of the named keys (the window's keys reach the game as
// these), and the keys by name for input scripts. Letters are their upper-case ASCII
// codes and other printable keys their own codes; the named keys count from 1000 in the
// game's order.

#include <cstdint>
#include <string_view>

namespace glview {

enum KeyCode : int32_t {
    kKeyEscape = 1000,
    kKeyF1 = 1001,  // to F12 = 1012
    kKeyInsert = 1013,
    kKeyDelete = 1014,
    kKeyHome = 1015,
    kKeyEnd = 1016,
    kKeyPageUp = 1017,
    kKeyPageDown = 1018,
    kKeyUp = 1019,
    kKeyDown = 1020,
    kKeyLeft = 1021,
    kKeyRight = 1022,
    kKeyBackspace = 1042,
    kKeyTab = 1043,
    kKeyCapsLock = 1044,
    kKeyReturn = 1045,
    kKeyLeftShift = 1046,
    kKeyRightShift = 1047,
    kKeyLeftCtrl = 1049,
    kKeyRightCtrl = 1050,
    kKeyLeftAlt = 1051,
    kKeyRightAlt = 1052,
};

// The word of a key named as the window names it: "A" to "Z" (or lower case), "0" to "9",
// "Space", "Escape", "F1" to "F12", "Insert", "Delete", "Home", "End", "PageUp",
// "PageDown", "Up", "Down", "Left", "Right", "Backspace", "Tab", "CapsLock", "Return",
// "Shift" (the left one), "RightShift", "Ctrl", "RightCtrl", "Alt", "RightAlt", in any
// letter case; -1 for any other name.
int32_t KeyCodeNamed(std::string_view name);

}  // namespace glview
