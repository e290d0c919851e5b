#pragma once
// Shared by the settings tests: the stored dictionary as JSON, the log lines, and a
// complete dictionary of the 21 entries to start from.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "app/screens/settings/Settings.h"
#include "platform/ui/UserDefaults.h"
#include "src/core/DebugLog.h"

namespace settingstest {

inline std::vector<std::string>& LogLines()
{
    static std::vector<std::string> lines;
    return lines;
}
inline void CaptureLog(const char* text) { LogLines().emplace_back(text); }
inline size_t ErrorLines()
{
    size_t n = 0;
    for (const auto& l : LogLines())
        n += l.rfind("[Error]", 0) == 0;
    return n;
}

// What the settings screen writes on a first close with the panels untouched (frame
// rate 60).
inline nlohmann::json FullDictionary()
{
    return nlohmann::json{{"shadowQuality", 0}, {"farOfDrawing", 1},   {"reflection", 0},     {"effectQuality", 1},
                          {"waterQuality", 1},  {"fps", 60},           {"fxaa", false},       {"volume", 100},
                          {"usersVolume", 100}, {"microOff", 5},       {"displayUsers", true}, {"voiceChat", false},
                          {"backView", true},   {"control", 0},        {"joysens", 1.0},      {"camSensX", 1.0},
                          {"camSensY", 1.0},    {"speakervol", 100},   {"mutemicro", 5},      {"showspeakers", true},
                          {"showvoicechat", false}};
}

inline void StoreDictionary(const nlohmann::json& dict)
{
    ui::UserDefaults::standard().setJSON(kSettingsDefaultsKey, dict.dump());
}

inline nlohmann::json StoredDictionary()
{
    const auto text = ui::UserDefaults::standard().jsonValue(kSettingsDefaultsKey);
    return text ? nlohmann::json::parse(*text) : nlohmann::json();
}

}  // namespace settingstest
