#pragma once
// The settings record the pause menu hands to the native game on return: the 17 keys
// built from the user-defaults dictionary "settings", or the default record when that
// dictionary is missing or any entry the record needs is missing or of the wrong kind.
// The settings screen owns that dictionary; this module only reads it, afresh each time.

#include <functional>
#include <string>

// The record as JSON object text (UTF-8, ASCII in practice).
std::string PauseSettingsRecordJson();

// The client may hand the record over from the settings module instead; an empty
// source restores the reader above.
void SetPauseSettingsRecordSource(std::function<std::string()> source);
