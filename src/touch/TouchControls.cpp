// The per-frame touch logic: which controls are on for the player's situation, the
// widgets' update in their order, and the buttons that open the app's screens.

#include <cstdint>

#include "hud/KeyBoard.h"
#include "hud/Speedometer.h"
#include "netgame/NetGame.h"
#include "netgame/NetIds.h"
#include "src/core/Pad.h"
#include "src/core/RenderOptions.h"
#include "src/skel/apple/ios.h"
#include "src/touch/TouchLayout.h"
#include "src/touch/TouchWorld.h"
#include "src/touch/Widget.h"
#include "transport/BitStream.h"
#include "transport/RakClientInterface.h"

namespace {

// App screen ids the controls open.
constexpr int kTouchMenuScreen = 14;
constexpr int kTouchPauseScreen = 47;

// Server actions of the controls: the action as 32 bits, then its data.
enum : uint32_t { kTouchActionVehicleMenu = 4, kTouchActionBaton = 5, kTouchActionHelpIn = 8 };

void TouchSendAction(uint32_t action, int32_t priority, const uint8_t* data)
{
    if (!pNetGame || !pNetGame->GetRakClient())
        return;
    BitStream parameters;
    BitStream_WriteU32(parameters, action);
    if (data)
        BitStream_WriteU8(parameters, *data);
    const int32_t id = RPC_ACTION;
    pNetGame->GetRakClient()->Rpc(&id, &parameters, priority, 8, 0, false, UNASSIGNED_NETWORK_OBJECT_ID, nullptr);
}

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
        for (int32_t slot : {kWidgetAccelerate, kWidgetBrake, kWidgetHandbrake, kWidgetHorn, kWidgetSpeedo2,
                             kWidgetSpeedo1, kWidgetSpeedo3})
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
    Speedometer_ProcessButtons();

    // The server's menu flag is not read yet: the menu opens without it. A driver's menu
    // is the server's; a passenger's press does nothing.
    if (WidgetWasPressed(kWidgetMenu)) {
        if (!world.PedInVehicle())
            Skel_SendJsonToApp(kTouchMenuScreen, "{ \"o\" : 1, \"f\": false }");
        else if (world.PedIsDriver())
            TouchSendAction(kTouchActionVehicleMenu, 2, nullptr);
    }
    if (WidgetWasPressed(kWidgetBaton)) {
        gBatonToggle = gBatonToggle ? 0 : 1;
        TouchSendAction(kTouchActionBaton, 1, &gBatonToggle);
    }
    if (WidgetWasPressed(kWidgetHelpIn))
        TouchSendAction(kTouchActionHelpIn, 1, nullptr);
    if (WidgetWasPressed(kWidgetRadarHotSpot))
        Skel_SendJsonToApp(kTouchPauseScreen, "{\"o\":1}");
}
