#pragma once
// The tap feedback of many screens' buttons: the view shrinks to 0.7 over 0.1 s, comes
// back at once, then the action runs. A tap while it is shrunk is ignored, so that one
// tap is one action. UI thread only.

#include <functional>

#include "platform/ui/Animation.h"
#include "platform/ui/View.h"

void PressThen(ui::View& view, std::function<void()> action, ui::TimingCurve curve = ui::TimingCurve::Linear);

// The close buttons' bounce: the view shrinks to 0.7 over 0.05 s and grows back over
// 0.05 s, then the action runs.
void BounceThen(ui::View& view, std::function<void()> action);
