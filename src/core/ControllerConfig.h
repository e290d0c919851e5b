#pragma once
// The controller configuration: which keyboard keys, mouse buttons and joystick buttons
// drive each of the 45 controller actions, and the translation of pressed inputs into
// pad 0's per-device input states (keyboard and second keyboard: inputA, joystick:
// inputB, mouse: inputC). Bindings come from the defaults, then the user settings file,
// then settings.ini's "Bindings" section, all at start. mainThread only.

#include <cstdint>

#include "src/core/ControllerNames.h"

struct SettingsFileLinks;

struct ControllerBinding {
    int32_t key;    // kControllerKeyNone on an unbound keyboard slot, 0 on a mouse or joystick one
    int32_t order;  // 0 unbound; the bound slots of an action count 1, 2, ... in binding order
};

enum ControllerCancelKind {
    CONTROLLER_CANCEL_LEFT_RIGHT = 0,
    CONTROLLER_CANCEL_FORWARD_BACK = 1,
    CONTROLLER_CANCEL_LOOK_LEFT_RIGHT = 2,
    CONTROLLER_CANCEL_TURRET_UP_DOWN = 3,
};

enum { kControllerActionNameLength = 40 };

class CControllerConfig
{
public:
    CControllerConfig();

    uint16_t actionNames[kControllerActionCount][kControllerActionNameLength];  // UTF-16
    uint8_t joyButtonStates[kControllerJoyButtonCount];
    ControllerBinding bindings[kControllerActionCount][CONTROLLER_DEVICE_COUNT];
    uint8_t cancelFlags[4][CONTROLLER_DEVICE_COUNT];
    uint8_t flagBytes[2];

    void ClearAllBindings();
    void InitDefaultBindings();
    void InitialiseActionNames();
    // Out-of-range actions or devices are refused (logged).
    void SetBinding(int32_t action, int32_t key, int32_t device);
    void ClearBinding(int32_t action, int32_t device);
    void CompactOrders(int32_t action);
    // The bindings block of the open user settings file. A file that is too old or not
    // valid yet leaves the bindings alone; a short one keeps the defaults (logged); a slot
    // whose key or order cannot be one is left unbound (logged once).
    void LoadSettings(int32_t file);

    bool IsKeyDown(int32_t key) const;
    bool IsKeyJustDown(int32_t key) const;
    bool IsMouseButtonDown(int32_t button) const;
    bool IsMouseButtonUp(int32_t button) const;  // down last frame, up now

    void KeyDown(int32_t key, int32_t device);
    void KeyUp(int32_t key, int32_t device);
    void ProcessKeyboard();
    void ProcessMouse();
    void ClearCancelFlags();
    // The pad update's share of a frame: the cancel flags, then the keyboard and mouse.
    void ProcessFrame();

    void JoyButtonDown(int32_t button, int32_t pad);
    void JoyButtonUp(int32_t button, int32_t pad);
    void ClearJoyButtonStates();
    int32_t GetMouseButton(int32_t action) const;
};

extern CControllerConfig gControllerConfig;

// Fills the settings loader's controller members with the configuration above.
void ControllerConfig_FillSettingsLinks(SettingsFileLinks& links);
