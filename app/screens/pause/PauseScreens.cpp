#include "app/screens/pause/PauseScreens.h"

#include "app/screens/pause/PauseScreenViewController.h"
#include "app/shell/GUIManager.h"

void RegisterPauseScreens()
{
    using Choice = GUIManager::ScreenChoice;
    GUIManager::registerScreen("PauseScreenViewController", [](const std::string&, const Choice&) {
        return std::make_shared<PauseScreenViewController>();
    });
}
