#include "app/screens/jobs/JobDialogs.h"

#include "app/screens/jobs/ViewController1.h"
#include "app/shell/GUIManager.h"

void RegisterJobDialogScreens()
{
    using Choice = GUIManager::ScreenChoice;
    GUIManager::registerScreen("ViewController1", [](const std::string&, const Choice& choice) {
        return std::make_shared<ViewController1>(choice.plateType);
    });
}
