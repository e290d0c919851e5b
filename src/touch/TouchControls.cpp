// The per-frame touch logic: which controls are on for the player's situation, the
// widgets' update in their order, and the buttons that open the app's screens.

#include <cstdint>

#include "hud/KeyBoard.h"
#include "src/core/Pad.h"
#include "src/core/RenderOptions.h"
#include "src/skel/apple/ios.h"
#include "src/touch/TouchLayout.h"
#include "src/touch/TouchWorld.h"
#include "src/touch/Widget.h"

namespace {

// App screen ids the controls open.
constexpr int kTouchMenuScreen = 14;
constexpr int kTouchPauseScreen = 47;

void TouchSwitch(int32_t slot, bool on)
{
    if (gTouchWidgets[slot])
        gTouchWidgets[slot]->SetEnabled(on);
}

}  // namespace

void ShowVehicleWidgets()
{
    gTouchWidgetsVisible = true;
    for (CWidget* w : gTouchWidgets)
        if (w)
            w->SetEnabled(false);
    if (TouchWorld_Get().PedIsDriver()) {
        for (int32_t slot : {kWidgetAccelerate, kWidgetBrake, kWidgetHandbrake, kWidgetHorn})
            TouchSwitch(slot, true);
        if (gTouchSteeringMode == 0) {
            TouchSwitch(kWidgetMove, true);
        } else {
            TouchSwitch(kWidgetMoveLeft, true);
            TouchSwitch(kWidgetMoveRight, true);
        }
    }
    if (gTouchShowHelpIn)
        TouchSwitch(kWidgetHelpIn, true);
    for (int32_t slot : {kWidgetCarCamera, kWidgetLookAround, kWidgetChat, kWidgetEnterCar, kWidgetMenu,
                         kWidgetRadarHotSpot, kWidgetSwipe})
        TouchSwitch(slot, true);
}

void TouchLayout_Process()
{
    for (int32_t slot = kWidgetEditorExit; slot <= kWidgetEditorOnFoot; ++slot)
        TouchSwitch(slot, false);
    TouchWorld& world = TouchWorld_Get();
    // An app screen over the game hides the controls (the router's flag).
    const bool allowed = world.ControlsAllowed() && !gTouchHideAll && !CKeyBoard::IsOpen() &&
                         RenderOptions::showTouchControls.load(std::memory_order_relaxed);
    if (allowed && CPad::GetPad(0)->disabled == 0) {
        if (world.PedInVehicle())
            ShowVehicleWidgets();
        else
            ShowOnFootWidgets();
    } else {
        HideTouchWidgets();
    }
    if (gTouchHideAll)
        TouchSwitch(kWidgetLookAround, true);
    TouchSwitch(kWidgetChat, allowed);

    if (CKeyBoard::IsOpen()) {
        TouchSwitch(kWidgetChat, true);
        if (gTouchWidgets[kWidgetChat])
            gTouchWidgets[kWidgetChat]->Update();
        return;
    }
    TouchLayout_UpdateWidgets();

    // The server's menu flag is not read yet: the menu opens without it.
    if (WidgetWasPressed(kWidgetMenu) && !world.PedInVehicle())
        Skel_SendJsonToApp(kTouchMenuScreen, "{ \"o\" : 1, \"f\": false }");
    if (WidgetWasPressed(kWidgetRadarHotSpot))
        Skel_SendJsonToApp(kTouchPauseScreen, "{\"o\":1}");
}
