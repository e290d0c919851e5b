#pragma once
// Shared by the settings fuzz targets: the controller configuration joined to the
// settings loader as the game joins it, and the check that its bindings stay sane.

#include "src/core/ControllerConfig.h"
#include "src/core/FrontEndSettings.h"

namespace fuzzcontroller {

// Once per process, before the first load.
inline void Link()
{
    static const bool linked = [] {
        SettingsFileLinks links{};
        ControllerConfig_FillSettingsLinks(links);
        Settings_SetLinks(links);
        return true;
    }();
    (void)linked;
}

// Every slot holds a key its device can have, and orders stay 0 to 4.
inline bool BindingsSane()
{
    for (const auto& action : gControllerConfig.bindings)
        for (int device = 0; device < CONTROLLER_DEVICE_COUNT; ++device) {
            const ControllerBinding& b = action[device];
            if (b.order < 0 || b.order > CONTROLLER_DEVICE_COUNT)
                return false;
            const bool keyboard = device == CONTROLLER_KEYBOARD || device == CONTROLLER_KEYBOARD2;
            const int limit = device == CONTROLLER_MOUSE ? kControllerMouseButtonCount : kControllerJoyButtonCount;
            const bool fits = keyboard ? (b.key >= 0 && b.key <= 255) || (b.key >= 1000 && b.key <= kControllerKeyNone)
                                       : b.key >= 0 && b.key <= limit;
            if (!fits)
                return false;
        }
    return true;
}

}  // namespace fuzzcontroller
