#pragma once
// The settings screen and the settings store.

// Registers the settings screen's class name with the screen router, so that the pause
// screen can make it by name.
void RegisterSettingsScreens();
