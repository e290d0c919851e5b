/*
 * Tells the screen router how to build three screens: each class name is paired with a factory
 * that makes a new instance per call. The event cell class goes to the interface-file loader
 * instead. Only the EventViewControllerWithHint factory passes on the opening JSON; the other two
 * ignore it.
 */
#include "app/screens/pause/PauseScreens.h"

#include "app/screens/pause/ConnectSocialViewController.h"
#include "app/screens/pause/EventViewControllerWithHint.h"
#include "app/screens/pause/PauseScreenViewController.h"
#include "app/shell/GUIManager.h"
#include "platform/ui/InterfaceFile.h"

void RegisterPauseScreens()
{
    using Choice = GUIManager::ScreenChoice;
    ui::InterfaceFile::registerClass("EventTableViewCell", [] { return std::make_shared<EventTableViewCell>(); });
    GUIManager::registerScreen("PauseScreenViewController", [](const std::string&, const Choice&) {
        return std::make_shared<PauseScreenViewController>();
    });
    GUIManager::registerScreen("EventViewControllerWithHint", [](const std::string& json, const Choice&) {
        return std::make_shared<EventViewControllerWithHint>(json);
    });
    GUIManager::registerScreen("ConnectSocialViewController", [](const std::string&, const Choice&) {
        return std::make_shared<ConnectSocialViewController>();
    });
}
