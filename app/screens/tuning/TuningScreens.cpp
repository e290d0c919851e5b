#include "app/screens/tuning/TuningScreens.h"

#include "app/screens/tuning/HSVColorPicker.h"
#include "app/screens/tuning/MySlide.h"
#include "app/screens/tuning/PopUpViewController.h"
#include "app/screens/tuning/STOMainViewController.h"
#include "app/screens/tuning/TechnicalViewController.h"
#include "platform/ui/InterfaceFile.h"

void RegisterTuningScreens()
{
    ui::InterfaceFile::registerClass("TuningProgressView", [] { return ui::make<tuning::ProgressView>(); });
    ui::InterfaceFile::registerClass("MySlide", [] { return ui::make<tuning::MySlide>(); });
    ui::InterfaceFile::registerClass("HSVColorPicker", [] { return ui::make<tuning::HSVColorPicker>(); });
    using Choice = GUIManager::ScreenChoice;
    GUIManager::registerScreen("STOMainViewController", [](const std::string& json, const Choice&) {
        return std::make_shared<tuning::STOMainViewController>(json);
    });
    GUIManager::registerScreen("TechnicalViewController", [](const std::string& json, const Choice&) {
        return std::make_shared<tuning::TechnicalViewController>(json);
    });
}
