/*
 * Gives the screen router a factory that builds a new advert editor controller from the JSON
 * passed in.
 */
#include "app/screens/smi_editor/SMIEditorScreens.h"

#include "app/screens/smi_editor/SMIViewController.h"

void RegisterSMIEditorScreens()
{
    GUIManager::registerScreen("SMIViewController", [](const std::string& json, const GUIManager::ScreenChoice&) {
        return std::make_shared<smieditor::SMIViewController>(json);
    });
}
