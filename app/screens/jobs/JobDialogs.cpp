/*
 * Ties the class names of three dialogs to factories and hands these to GUIManager. The fuel and
 * wound factories decode the opening JSON first and return no controller when that fails, while
 * the plate screen ignores the JSON and takes only the plate type from the router's choice.
 */
#include "app/screens/jobs/JobDialogs.h"

#include "app/screens/jobs/FuelFillViewController.h"
#include "app/screens/jobs/ViewController1.h"
#include "app/screens/jobs/WoundSystemViewController.h"
#include "app/shell/GUIManager.h"

void RegisterJobDialogScreens()
{
    using Choice = GUIManager::ScreenChoice;
    GUIManager::registerScreen("ViewController1", [](const std::string&, const Choice& choice) {
        return std::make_shared<ViewController1>(choice.plateType);
    });
    GUIManager::registerScreen("FuelFillViewController",
                               [](const std::string& json, const Choice&) -> std::shared_ptr<ui::ViewController> {
                                   auto opening = FuelFillViewController::DialogJSON::decode(json);
                                   // This test must come before the dereference below, since
                                   // reading an empty optional is undefined behaviour. A null
                                   // result tells the caller that there is no screen to show.
                                   if (!opening)
                                       return nullptr;
                                   return std::make_shared<FuelFillViewController>(*opening);
                               });
    GUIManager::registerScreen("WoundSystemViewController",
                               [](const std::string& json, const Choice&) -> std::shared_ptr<ui::ViewController> {
                                   auto opening = WoundSystemViewController::WoundSystemJSON::decode(json);
                                   if (!opening)
                                       return nullptr;
                                   return std::make_shared<WoundSystemViewController>(*opening);
                               });
}
