#pragma once
// The launcher's settings: web addresses, the client token, the outside links and the
// default game settings. Read from config/launcher.json in the data folder (the client
// installs the shipped copy there); format in docs/launcher.md.

#include <array>
#include <optional>
#include <string>

namespace launcher {

struct LauncherSettings {
    std::string primaryBaseAddress;   // configuration files; ends in '/'
    std::string backupBaseAddress;    // used when the primary does not answer
    std::string downloadBaseAddress;  // "api.json" and the game files; ends in '/'
    std::string clientToken;          // 32 lowercase hex digits, sent as User-Agent; never logged
    std::string caFile;               // extra CA bundle, may be empty
    long stallSeconds = 20;
    std::array<std::string, 3> links; // start screen: messenger channel, chat invite, social page
    std::string defaultSettingsJson;  // the game settings when none are stored
};

// A base address the app may use: https anywhere, plain http only to this machine (the
// local web API); it ends in '/'.
bool IsAllowedBase(const std::string& url);

// The settings in `text`, or nothing with the first fault in `error`. Addresses must be
// https, or http to a loopback host; every key is required except "caFile" and
// "stallSeconds".
std::optional<LauncherSettings> ParseLauncherSettings(const std::string& text, std::string* error = nullptr);

// Reads config/launcher.json of the data folder (at most 64 KiB) through the settings
// files' resolver; a fault (a link out of the data folder too) is one LauncherError line
// naming the file and what is wrong, and gives nothing.
std::optional<LauncherSettings> LoadLauncherSettings();

// The text of `name` under config/ of the data folder (at most 64 KiB), opened through the
// settings files' resolver so that a link out of the data folder is refused. Nothing, with
// what is wrong in `error` ("is refused: it leads out of the data folder", "cannot be
// read", "is over 64 KiB"), when it cannot be had. Every settings file of the app is read
// through this one routine.
std::optional<std::string> ReadConfigFile(const std::string& name, std::string* error);

// foundation::ApplicationSupportDirectory() + "/files/config/" + name.
std::string ConfigFilePath(const std::string& name);

// foundation::ApplicationSupportDirectory() + "/files/config/launcher.json".
std::string LauncherSettingsPath();

}  // namespace launcher
