#pragma once
// The player's settings: the dictionary the settings screen keeps in the user defaults
// under "settings", and the settings record that the native game applies (handed over
// at start and when the player returns from the pause screen). UI thread.

#include <cstdint>
#include <optional>
#include <string>

namespace codable {
class Writer;
}

// The record the native game applies. JSON keys are the field names.
struct Settings {
    int32_t res = 100;
    int32_t water = 1;
    int32_t refl = 0;
    int32_t shad = 0;
    int32_t dd = 1;
    int32_t effect = 1;
    int32_t fps = 30;
    int32_t ssaa = 0;
    int32_t carcontrols = 0;
    float joysens = 1.0f;
    float camSensX = 1.0f;
    float camSensY = 1.0f;
    int64_t lookBehind = 1;
    int64_t speakervol = 100;
    int64_t mutemicro = 5;
    int32_t showspeakers = 1;
    int32_t showvoicechat = 0;

    bool operator==(const Settings&) const = default;
    // The 17 keys as one JSON object (to nest into another message).
    codable::Writer writer() const;
    // Compact JSON text of writer().
    std::string encode() const;
};

// The text handed over while nothing usable is stored; its 229 bytes are kept as they
// are (blanks and JSON Booleans included), the native reader takes both forms.
extern const char kDefaultSettingsText[];

// The user-defaults key of the stored dictionary.
inline constexpr const char* kSettingsDefaultsKey = "settings";

// The 21 entries the settings screen stores, as its controls give them.
struct StoredSettings {
    double shadowQuality = 0, farOfDrawing = 0, reflection = 0, effectQuality = 0, waterQuality = 0, fps = 30;
    bool fxaa = false;
    double volume = 100, usersVolume = 100, microOff = 5;
    bool displayUsers = true, voiceChat = false;
    bool backView = true;
    int64_t control = 0;
    double joysens = 1, camSensX = 1, camSensY = 1;

    // Replaces the dictionary under "settings" whole: sliders truncated toward zero,
    // sensitivities rounded to one decimal place; "speakervol", "mutemicro",
    // "showspeakers" and "showvoicechat" repeat the sound panel's values.
    void store() const;
};

// value * 10 rounded half away from zero, divided by 10 (0.25 gives 0.3).
float RoundToTenth(double value);
// One decimal place, at least one digit after the point ("1.0", "0.3", "1.7").
std::string OneDecimalText(double value);

// The stored dictionary turned into the record, or none (one log line) when an entry
// the record needs is missing or of the wrong kind; none without a log line when
// nothing is stored.
std::optional<Settings> ReadStoredSettings();
// The record of ReadStoredSettings, else the default record.
Settings CurrentSettingsRecord();
// The encoded record as Windows-1251 text, else kDefaultSettingsText.
std::string CurrentSettingsText();
