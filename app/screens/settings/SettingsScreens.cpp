/*
 * Ties the settings screen's class name to a factory that makes a new screen for each call.
 */
#include "app/screens/settings/SettingsScreens.h"

#include "app/screens/settings/SettingsViewController.h"
#include "app/shell/GUIManager.h"

void RegisterSettingsScreens()
{
    GUIManager::registerScreen("SettingsViewController", [](const std::string&, const GUIManager::ScreenChoice&) {
        return std::make_shared<SettingsViewController>();
    });
}
