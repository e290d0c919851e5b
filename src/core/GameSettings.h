#pragma once
// The game settings the app's settings JSON sets, at start and from the pause menu.
// Every value is read on its own: a key that is missing, of the wrong type or out of
// range keeps the current value and is named in one log line; the switches "ssaa",
// "showspeakers" and "showvoicechat" also take JSON Booleans. Nothing throws.
// mainThread only.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>

struct GameSettings {
    static int32_t waterQuality;       // stored and logged; the water follows "refl"
    // "refl": the vehicles' environment texture, and the water's reflection (2) and
    // refraction (3 and above) targets with its distortion texture.
    static int32_t reflectionQuality;
    static int32_t shadowQuality;
    static float drawDistanceFactor;   // scales the scene camera's far clip and fog distance
    static int32_t screenEffect;       // non-zero: the sun diffuse state may be used
    static float camSensX, camSensY;   // camera turn sensitivity
    static float aimCamSensX, aimCamSensY;
    // The touch layout's car-control mode; held here until the touch layout takes it.
    static bool carControlMode;

    // The initial values (for tests and a fresh start).
    static void Reset();
};

// The draw-distance factors that settings' "dd" 0 to 3 pick.
inline constexpr float kDrawDistanceFactors[4] = {0.5f, 0.7f, 0.9f, 1.1f};

// Applies a parsed settings object; a value that is not an object is refused (logged).
void ApplyGameSettingsObject(const nlohmann::json& settings);
// Parses text (at most kMaxSettingsJsonSize bytes) and applies it; false (logged) when
// it is not a JSON object. Used by the pause menu's settings.
inline constexpr size_t kMaxSettingsJsonSize = 4096;
bool ApplyGameSettingsText(const char* text);
