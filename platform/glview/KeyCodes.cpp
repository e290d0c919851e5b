/*
 * Turns key and button names from text into the game's codes, ignoring letter case. Single
 * characters and function keys are computed; other keys come from a table searched in order, and
 * mouse buttons from their position in a list.
 */
#include "platform/glview/KeyCodes.h"

#include <strings.h>

namespace glview {
namespace {

// Sizes are compared first, so a prefix such as "Page" does not match "PageUp", and strncasecmp
// stays within both views, which need not end in a null.
bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

int32_t KeyCodeNamed(std::string_view name)
{
    if (name.size() == 1) {
        const char c = name[0];
        // Lower case folds to the upper-case code: 'q' gives 81, the same as 'Q'.
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 'A';
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            return c;
        return -1;
    }
    // No name in the table below has two or three characters and starts with F, so returning from
    // here hides none of them.
    if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f')) {
        int n = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9')
                return -1;
            n = n * 10 + (c - '0');
        }
        // "F12" gives n = 12 and 1001 + 12 - 1 = 1012. "F13" is out of range, and "F01" is refused
        // for its leading zero.
        return n >= 1 && n <= 12 && name[1] != '0' ? kKeyF1 + n - 1 : -1;
    }
    static constexpr struct {
        std::string_view name;
        int32_t code;
    } kNamed[] = {
        {"Space", ' '},           {"Escape", kKeyEscape},        {"Insert", kKeyInsert},
        {"Delete", kKeyDelete},   {"Home", kKeyHome},            {"End", kKeyEnd},
        {"PageUp", kKeyPageUp},   {"PageDown", kKeyPageDown},    {"Up", kKeyUp},
        {"Down", kKeyDown},       {"Left", kKeyLeft},            {"Right", kKeyRight},
        {"Backspace", kKeyBackspace}, {"Tab", kKeyTab},          {"CapsLock", kKeyCapsLock},
        {"Return", kKeyReturn},   {"Shift", kKeyLeftShift},      {"RightShift", kKeyRightShift},
        {"Ctrl", kKeyLeftCtrl},   {"RightCtrl", kKeyRightCtrl},  {"Alt", kKeyLeftAlt},
        {"RightAlt", kKeyRightAlt}, {"Win", kKeyLeftWin},          {"RightWin", kKeyRightWin},
        {"Menu", kKeyMenu},       {"ScrollLock", kKeyScrollLock}, {"Pause", kKeyPause},
        {"NumLock", kKeyNumLock}, {"Keypad0", kKeyPadInsert},    {"Keypad1", kKeyPadEnd},
        {"Keypad2", kKeyPadDown}, {"Keypad3", kKeyPadPageDown},  {"Keypad4", kKeyPadLeft},
        {"Keypad5", kKeyPad5},    {"Keypad6", kKeyPadRight},     {"Keypad7", kKeyPadHome},
        {"Keypad8", kKeyPadUp},   {"Keypad9", kKeyPadPageUp},    {"KeypadPeriod", kKeyPadDelete},
        {"KeypadEnter", kKeyPadEnter}, {"KeypadPlus", kKeyPadPlus}, {"KeypadMinus", kKeyPadMinus},
        {"KeypadMultiply", kKeyPadTimes}, {"KeypadDivide", kKeyPadDivide},
    };
    for (const auto& key : kNamed)
        if (SameName(key.name, name))
            return key.code;
    return -1;
}

int32_t MouseButtonNamed(std::string_view name)
{
    // The order must follow MouseButton, as the code is kMouseLeft plus the index: "WheelUp" at 3
    // gives 4.
    static constexpr std::string_view kNames[] = {"Left", "Middle", "Right", "WheelUp", "WheelDown", "X1", "X2"};
    for (int32_t i = 0; i < 7; ++i)
        if (SameName(kNames[i], name))
            return kMouseLeft + i;
    return -1;
}

}  // namespace glview
