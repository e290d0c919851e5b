#pragma once
// A demo screen that uses every view kind of the kit; drawn in a snapshot test.

#include <memory>

#include "platform/ui/ViewController.h"

namespace uitest {

std::shared_ptr<ui::ViewController> MakeDemoScreen();

}  // namespace uitest
