#pragma once
// The settings record the pause menu hands to the native game on return: the settings
// store's 17 keys, or the default record when the stored dictionary is missing or any
// entry the record needs is missing or of the wrong kind. Read afresh each time.

#include <string>

// The record as JSON object text (UTF-8, ASCII in practice).
std::string PauseSettingsRecordJson();
