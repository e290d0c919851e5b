/*
 * Ties each in-game menu's class name to a factory that builds it from its opening JSON, so the
 * screen router can make a menu by name without knowing its type; the action views become known to
 * the interface-file loader in the same call.
 */
#include "app/screens/interaction/InteractionScreens.h"

#include "app/screens/interaction/Action.h"
#include "app/screens/interaction/MenuActionsViewController.h"
#include "app/screens/interaction/RadialMenuViewController.h"
#include "app/screens/interaction/ViewControllerForSocialAction.h"
#include "app/shell/GUIManager.h"

void RegisterInteractionScreens()
{
    using Choice = GUIManager::ScreenChoice;
    RegisterActionViewClasses();
    GUIManager::registerScreen("MenuActionsViewController", [](const std::string& json, const Choice&) {
        return std::make_shared<MenuActionsViewController>(json);
    });
    GUIManager::registerScreen("RadialMenuViewController", [](const std::string& json, const Choice&) {
        return std::make_shared<RadialMenuViewController>(json);
    });
    GUIManager::registerScreen("ViewControllerForSocialAction", [](const std::string& json, const Choice&) {
        return std::make_shared<ViewControllerForSocialAction>(json);
    });
}
