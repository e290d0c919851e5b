#include "app/screens/tuning/TuningScreens.h"

#include "app/screens/tuning/HSVColorPicker.h"
#include "app/screens/tuning/MySlide.h"
#include "app/screens/tuning/PopUpViewController.h"
#include "app/screens/tuning/StylingViewController.h"
#include "app/screens/tuning/TireFiringViewController.h"
#include "platform/ui/InterfaceFile.h"

void RegisterTuningScreens()
{
    using Choice = GUIManager::ScreenChoice;
    ui::InterfaceFile::registerClass("TuningProgressView", [] { return ui::make<tuning::ProgressView>(); });
    ui::InterfaceFile::registerClass("MySlide", [] { return ui::make<tuning::MySlide>(); });
    ui::InterfaceFile::registerClass("HSVColorPicker", [] { return ui::make<tuning::HSVColorPicker>(); });
    // The first screens, chosen by the opening message's "w".
    GUIManager::registerScreen("StylingViewController", [](const std::string& json, const Choice&) {
        return std::make_shared<tuning::StylingViewController>(json);
    });
    GUIManager::registerScreen("TireFiringViewController", [](const std::string& json, const Choice&) {
        return std::make_shared<tuning::TireFiringViewController>(json);
    });
}
