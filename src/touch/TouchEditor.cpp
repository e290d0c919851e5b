// The touch layout editor: opened from the app's pause menu, it shows the controls of
// one situation for the player to drag (kept on screen) and rescale by tapping, and five
// buttons at the top: the vehicle and on-foot sets, save, reset and exit.

#include <cstdint>

#include "src/core/PauseMenu.h"
#include "src/touch/TouchLayout.h"
#include "src/touch/TouchWorld.h"
#include "src/touch/Widget.h"

namespace {

constexpr int32_t kTouchEditOnFoot[] = {0, 4, 1, 11, 12, 13, 31, 15, 5, 6, 7, 22};
constexpr int32_t kTouchEditVehicle[] = {0, 8, 9, 10, 6, 20, 21, 19, 17, 18, 16, 14, 4, 1, 12, 13};
constexpr const char* kTouchEditorCustomFile = "touchscreen-custom.json";
constexpr const char* kTouchEditorShippedFile = "data/touchscreen.json";

void TouchEditorSwitch(int32_t slot, bool on)
{
    if (gTouchWidgets[slot])
        gTouchWidgets[slot]->SetEnabled(on);
}

void TouchEditorTexture(int32_t slot, const char* name)
{
    if (gTouchWidgets[slot])
        gTouchWidgets[slot]->SetTexture(name);
}

// Every control back to the shipped layout, unscaled; saved only by the save button.
void TouchEditorReset()
{
    for (bool& loaded : gTouchLayoutLoaded)
        loaded = false;
    TouchLayout_Load(kTouchEditorShippedFile, true);
    for (int32_t id = 0; id < kTouchLayoutCount; ++id) {
        CWidget* w = gTouchWidgets[id];
        if (!w)
            continue;
        w->pos = gTouchLayoutPos[id];
        w->baseSize = gTouchLayoutSize[id];
        w->SetScale(1.0f);
    }
}

}  // namespace

void TouchEditor_Process()
{
    TouchWorld& world = TouchWorld_Get();
    world.HoldGameForEditor(true);
    // The app's pause screen hid the table when it covered the game.
    ShowTouchWidgets();

    if (gTouchEditorSelected) {
        // While a control is dragged nothing else is updated, so the editor's buttons
        // cannot be pressed with a second finger.
        gTouchEditorSelected->SetEnabled(true);
        if (gTouchEditorSelected->ProcessTouch())
            gTouchEditorSelected->Update();
        else
            gTouchEditorSelected = nullptr;
    } else {
        for (int32_t slot = 0; slot < kTouchLayoutCount; ++slot)
            TouchEditorSwitch(slot, false);
        if (gTouchEditorVehicleMode == 1)
            for (int32_t slot : kTouchEditVehicle)
                TouchEditorSwitch(slot, true);
        else
            for (int32_t slot : kTouchEditOnFoot)
                TouchEditorSwitch(slot, true);
        for (int32_t slot : {kWidgetEditorSave, kWidgetEditorReset, kWidgetEditorExit, kWidgetEditorVehicle,
                             kWidgetEditorOnFoot})
            TouchEditorSwitch(slot, true);
        for (int32_t slot : gTouchUpdateOrder) {
            CWidget* w = slot >= 0 && slot < kTouchWidgetCount ? gTouchWidgets[slot] : nullptr;
            if (!w)
                continue;
            w->Update();
            if (w->ProcessTouch()) {
                gTouchEditorSelected = w;
                break;
            }
        }
    }

    if (WidgetWasPressed(kWidgetEditorVehicle)) {
        gTouchEditorVehicleMode = 1;
        TouchEditorTexture(kWidgetEditorVehicle, "gui_te_trans_sel");
        TouchEditorTexture(kWidgetEditorOnFoot, "gui_te_walk");
    } else if (WidgetWasPressed(kWidgetEditorOnFoot)) {
        gTouchEditorVehicleMode = 0;
        TouchEditorTexture(kWidgetEditorVehicle, "gui_te_trans");
        TouchEditorTexture(kWidgetEditorOnFoot, "gui_te_walk_sel");
    }
    if (WidgetWasPressed(kWidgetEditorSave))
        TouchLayout_Save(kTouchEditorCustomFile);
    if (WidgetWasPressed(kWidgetEditorReset))
        TouchEditorReset();
    if (WidgetWasPressed(kWidgetEditorExit)) {
        gTouchEditorActive = false;
        gTouchEditorSelected = nullptr;
        PauseMenu_EndLayoutEditor();
        world.HoldGameForEditor(false);
    }
}
