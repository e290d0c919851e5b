#include "app/screens/tuning/TuningScreens.h"

#include "app/screens/tuning/HSVColorPicker.h"
#include "app/screens/tuning/MySlide.h"
#include "app/screens/tuning/PopUpViewController.h"
#include "platform/ui/InterfaceFile.h"

void RegisterTuningScreens()
{
    ui::InterfaceFile::registerClass("TuningProgressView", [] { return ui::make<tuning::ProgressView>(); });
    ui::InterfaceFile::registerClass("MySlide", [] { return ui::make<tuning::MySlide>(); });
    ui::InterfaceFile::registerClass("HSVColorPicker", [] { return ui::make<tuning::HSVColorPicker>(); });
}
