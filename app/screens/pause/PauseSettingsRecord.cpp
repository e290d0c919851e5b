/*
 * Encodes whatever CurrentSettingsRecord returns at the call, caching nothing.
 */
#include "app/screens/pause/PauseSettingsRecord.h"

#include "app/screens/settings/Settings.h"

std::string PauseSettingsRecordJson() { return CurrentSettingsRecord().encode(); }
