/*
 * Ties the class name to a factory that builds a new club controller from the opening JSON and
 * ignores the screen choice.
 */
#include "app/screens/computer_club/ComputerClubScreens.h"

#include "app/screens/computer_club/ComputereClubViewController.h"

void RegisterComputerClubScreens()
{
    GUIManager::registerScreen("ComputereClubViewController",
                               [](const std::string& json, const GUIManager::ScreenChoice&) {
                                   return std::make_shared<ComputereClubViewController>(json);
                               });
}
