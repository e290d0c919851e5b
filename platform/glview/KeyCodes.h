#pragma once
// The game's keyboard words of the named keys and its mouse buttons (the window's keys
// and buttons reach the game as these), and both by name for input scripts. Letters are
// their upper-case ASCII codes and other printable keys their own codes; the named keys
// count from 1000 in the game's order.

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
    // The number pad, by the keys' names with Num Lock off.
    kKeyPadDivide = 1023,
    kKeyPadTimes = 1024,
    kKeyPadPlus = 1025,
    kKeyPadMinus = 1026,
    kKeyPadDelete = 1027,    // .
    kKeyPadEnd = 1028,       // 1
    kKeyPadDown = 1029,      // 2
    kKeyPadPageDown = 1030,  // 3
    kKeyPadLeft = 1031,      // 4
    kKeyPad5 = 1032,
    kKeyNumLock = 1033,
    kKeyPadRight = 1034,   // 6
    kKeyPadHome = 1035,    // 7
    kKeyPadUp = 1036,      // 8
    kKeyPadPageUp = 1037,  // 9
    kKeyPadInsert = 1038,  // 0
    kKeyPadEnter = 1039,
    kKeyScrollLock = 1040,
    kKeyPause = 1041,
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
    kKeyLeftWin = 1053,
    kKeyRightWin = 1054,
    kKeyMenu = 1055,
};

// The word of a key named as the window names it: "A" to "Z" (or lower case), "0" to "9",
// "Space", "Escape", "F1" to "F12", "Insert", "Delete", "Home", "End", "PageUp",
// "PageDown", "Up", "Down", "Left", "Right", "Backspace", "Tab", "CapsLock", "Return",
// "Shift" (the left one), "RightShift", "Ctrl", "RightCtrl", "Alt", "RightAlt", "Win",
// "RightWin", "Menu", "ScrollLock", "Pause", "NumLock", the number pad's "Keypad0" to
// "Keypad9", "KeypadPeriod", "KeypadEnter", "KeypadPlus", "KeypadMinus", "KeypadMultiply"
// and "KeypadDivide", in any letter case; -1 for any other name.
int32_t KeyCodeNamed(std::string_view name);

// The game's mouse buttons: 1 left, 2 middle, 3 right, 4 wheel up, 5 wheel down, 6 and 7
// the side buttons (X1, X2).
enum MouseButton : int32_t {
    kMouseLeft = 1,
    kMouseMiddle = 2,
    kMouseRight = 3,
    kMouseWheelUp = 4,
    kMouseWheelDown = 5,
    kMouseX1 = 6,
    kMouseX2 = 7,
};
// The button named "Left", "Middle", "Right", "WheelUp", "WheelDown", "X1" or "X2", in any
// letter case; -1 for any other name.
int32_t MouseButtonNamed(std::string_view name);

}  // namespace glview
