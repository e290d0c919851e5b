/*
 * Reads and checks the launcher's JSON settings. LoadLauncherSettings gets the text from
 * ReadConfigFile, which resolves the path and limits the size, and hands it to
 * ParseLauncherSettings, which returns a complete settings object or the first fault it meets. The
 * lower steps report through an optional error string, and the load step turns that into a single
 * log line with the file's path.
 */
#include "app/launcher/LauncherSettings.h"

#include "app/launcher/LauncherLog.h"
#include "platform/foundation/Folders.h"
#include "src/skel/apple/CasePath.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace launcher {

namespace {

constexpr std::size_t kMaxFileBytes = 64 * 1024;
// What a refused file means to the player, and the way out.
constexpr const char* kWithout = "; the launcher cannot reach the web without it";
// Added only for faults in a file that could be read or was too large, where removing it helps.
constexpr const char* kWayOut = " (remove the file to take the shipped one)";

// With position 0, rfind tries a match at the start alone and does not scan the rest.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool IsToken(const std::string& s)
{
    if (s.size() != 32)
        return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

}  // namespace

bool IsAllowedBase(const std::string& url)
{
    if (url.empty() || url.back() != '/')
        return false;
    if (StartsWith(url, "https://") && url.size() > 9)
        return true;
    for (const char* local : {"http://127.0.0.1:", "http://127.0.0.1/", "http://localhost:", "http://localhost/",
                              "http://[::1]:", "http://[::1]/"})
        if (StartsWith(url, local))
            return true;
    return false;
}

// Checks run in a fixed order and stop at the first fault; keys it does not know are ignored.
// Messages name the key and not its value, which keeps the client token out of the log line built
// from them.
std::optional<LauncherSettings> ParseLauncherSettings(const std::string& text, std::string* error)
{
    // Lets each check report and leave in one statement; the caller may pass no error string.
    auto fail = [&](const std::string& why) -> std::optional<LauncherSettings> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // The byte tells the player where to look.
        return fail("not JSON (it breaks off at byte " + std::to_string(e.byte) + ")");
    }
    if (!j.is_object())
        return fail("not a JSON object");
    // Tests the type before reading, since get would throw on another type. On false, `out` keeps
    // its old value and the caller decides whether that is a fault.
    auto text_of = [&](const char* key, std::string& out) {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_string())
            return false;
        out = it->get<std::string>();
        return true;
    };
    LauncherSettings s;
    for (auto [key, out] : {std::pair{"primaryBaseAddress", &s.primaryBaseAddress},
                            std::pair{"backupBaseAddress", &s.backupBaseAddress},
                            std::pair{"downloadBaseAddress", &s.downloadBaseAddress}}) {
        if (!text_of(key, *out))
            return fail(std::string(key) + ": missing or not text");
        if (!IsAllowedBase(*out))
            return fail(std::string(key) + ": must be https (or http to this machine) and end in '/'");
    }
    if (!text_of("clientToken", s.clientToken) || !IsToken(s.clientToken))
        return fail("clientToken: must be 32 lowercase hex digits");
    // An absent key leaves the path empty, but a key that is present with null or a number is a
    // fault.
    if (j.contains("caFile") && !text_of("caFile", s.caFile))
        return fail("caFile: not text");
    // Absent keeps the default of 20. A value written as 20.0 is refused because JSON reads it as
    // a floating number; 1 and 600 are both accepted.
    if (const auto it = j.find("stallSeconds"); it != j.end()) {
        if (!it->is_number_integer() || it->get<long long>() < 1 || it->get<long long>() > 600)
            return fail("stallSeconds: a whole number of 1 to 600");
        s.stallSeconds = it->get<long>();
    }
    const auto links = j.find("links");
    if (links == j.end() || !links->is_array() || links->size() != 3)
        return fail("links: three addresses");
    for (std::size_t i = 0; i < 3; ++i) {
        const nlohmann::json& l = (*links)[i];
        if (!l.is_string() || !StartsWith(l.get<std::string>(), "https://"))
            return fail("links: three https addresses");
        s.links[i] = l.get<std::string>();
    }
    // The value is JSON inside a JSON string. Parsing with exceptions off yields a discarded value
    // for bad text, which is not an object, so one test covers both faults. The text itself is
    // stored, not the parsed form.
    if (!text_of("defaultSettingsJson", s.defaultSettingsJson) ||
        !nlohmann::json::parse(s.defaultSettingsJson, nullptr, false).is_object())
        return fail("defaultSettingsJson: text holding a JSON object");
    return s;
}

std::optional<std::string> ReadConfigFile(const std::string& name, std::string* error)
{
    auto fail = [&](const char* why) -> std::optional<std::string> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    char* resolved = CasePath_SettingsFileToOpen(("config/" + name).c_str());
    if (!resolved)
        return fail("is refused: it leads out of the data folder");
    std::ifstream in(resolved, std::ios::binary);
    // The resolver's string belongs to this function; freeing it right after the open covers every
    // return below.
    std::free(resolved);
    if (!in)
        return fail("cannot be read");
    std::string text;
    // Asks for one byte more than allowed, so size alone tells the cases apart: a file of 65536
    // bytes passes, while a longer one yields 65537 and is refused. An empty file gives an empty
    // string, not a failure.
    text.resize(kMaxFileBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxFileBytes)
        return fail("is over 64 KiB");
    return text;
}

// ReadConfigFile does not open this path; it passes the relative name to the resolver.
std::string ConfigFilePath(const std::string& name)
{
    return foundation::ApplicationSupportDirectory() + "/files/config/" + name;
}

std::optional<LauncherSettings> LoadLauncherSettings()
{
    const std::string path = LauncherSettingsPath();
    std::string error;
    const std::optional<std::string> text = ReadConfigFile("launcher.json", &error);
    // Compares with the exact wording used in ReadConfigFile, so the two texts must change
    // together.
    if (!text) {
        // A missing or refused file is not the player's edit: no hint to remove it.
        const bool edited = error == "is over 64 KiB";
        LauncherError("launcher settings: " + path + " " + error + kWithout + (edited ? kWayOut : ""));
        return std::nullopt;
    }
    auto s = ParseLauncherSettings(*text, &error);
    if (!s)
        LauncherError("launcher settings: " + path + " is broken: " + error + kWithout + kWayOut);
    return s;
}

std::string LauncherSettingsPath() { return ConfigFilePath("launcher.json"); }

}  // namespace launcher
