/*
 * Ties class and screen names to functions that build them. Nothing is built at registration; each
 * call of a factory makes a new object. The lookup goes by text, so a name here must stay equal to
 * the one used in the interface files or the opening message. The first screens are handed that
 * message's JSON to read, while the group choice ignores it.
 */
#include "app/screens/tuning/TuningScreens.h"

#include "app/screens/tuning/HSVColorPicker.h"
#include "app/screens/tuning/MySlide.h"
#include "app/screens/tuning/PopUpViewController.h"
#include "app/screens/tuning/STOMainViewController.h"
#include "app/screens/tuning/StylingViewController.h"
#include "app/screens/tuning/TechnicalViewController.h"
#include "app/screens/tuning/TireFiringViewController.h"
#include "app/screens/tuning/TuningChoiceViewControllerForSTO.h"
#include "platform/ui/InterfaceFile.h"

void RegisterTuningScreens()
{
    using Choice = GUIManager::ScreenChoice;
    // The registered name differs from the C++ class: interface files must say TuningProgressView
    // to get tuning::ProgressView. Renaming the class alone therefore leaves them working.
    ui::InterfaceFile::registerClass("TuningProgressView", [] { return ui::make<tuning::ProgressView>(); });
    ui::InterfaceFile::registerClass("MySlide", [] { return ui::make<tuning::MySlide>(); });
    ui::InterfaceFile::registerClass("HSVColorPicker", [] { return ui::make<tuning::HSVColorPicker>(); });
    // The first screens, chosen by the opening message's "w".
    GUIManager::registerScreen("StylingViewController", [](const std::string& json, const Choice&) {
        return std::make_shared<tuning::StylingViewController>(json);
    });
    GUIManager::registerScreen("STOMainViewController", [](const std::string& json, const Choice&) {
        return std::make_shared<tuning::STOMainViewController>(json);
    });
    GUIManager::registerScreen("TireFiringViewController", [](const std::string& json, const Choice&) {
        return std::make_shared<tuning::TireFiringViewController>(json);
    });
    GUIManager::registerScreen("TechnicalViewController", [](const std::string& json, const Choice&) {
        return std::make_shared<tuning::TechnicalViewController>(json);
    });
    // The group choice the service station and technical tuning open over themselves.
    GUIManager::registerScreen(tuning::kGroupChoiceClass, [](const std::string&, const Choice&) {
        return std::make_shared<tuning::TuningChoiceViewControllerForSTO>();
    });
}
