#include "platform/glview/KeyCodes.h"

#include <strings.h>

namespace glview {

int32_t KeyCodeNamed(std::string_view name)
{
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 'A';
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            return c;
        return -1;
    }
    if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f')) {
        int n = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9')
                return -1;
            n = n * 10 + (c - '0');
        }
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
        {"RightAlt", kKeyRightAlt},
    };
    for (const auto& key : kNamed)
        if (key.name.size() == name.size() && strncasecmp(key.name.data(), name.data(), name.size()) == 0)
            return key.code;
    return -1;
}

}  // namespace glview
