/*
 * Registers a factory that builds a new main screen from the opening JSON and ignores the screen
 * choice.
 */
#include "app/screens/driving_school/DrivingSchoolScreens.h"

#include "app/screens/driving_school/MainViewController.h"

void RegisterDrivingSchoolScreens()
{
    GUIManager::registerScreen("MainViewController", [](const std::string& json, const GUIManager::ScreenChoice&) {
        return std::make_shared<MainViewController>(json);
    });
}
