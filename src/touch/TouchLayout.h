#pragma once
// The on-screen touch controls as a whole: the 37 widgets of the widget table, built
// once from the control layout (the player's touchscreen-custom.json over the shipped
// data/touchscreen.json), the layout's load and save, the query wrappers other code
// reads the controls through by widget slot, and the whole-table operations. The
// layout files are untrusted: a file that is not JSON, too large, or has bad entries
// is refused with a log line, and positions and sizes are kept on the screen.
// mainThread only.

#include <cstdint>

#include "hud/Sprite2d.h"
#include "src/core/Vector2D.h"

class CWidget;

enum : int32_t {
    kTouchWidgetCount = 37,
    kTouchLayoutCount = 25,  // the customisable controls: widget slots 0 to 24
    kTouchLayoutFileMaxBytes = 1800000,
};

// Widget slots.
enum : int32_t {
    kWidgetAccelerate = 0,
    kWidgetEnterCar = 1,
    kWidgetMove = 2,
    kWidgetLookAround = 3,
    kWidgetChat = 4,
    kWidgetAimMeleeGun = 5,
    kWidgetGun = 6,
    kWidgetGunTwo = 7,
    kWidgetBrake = 8,
    kWidgetHandbrake = 9,
    kWidgetHorn = 10,
    kWidgetEnterPassenger = 11,
    kWidgetMenu = 12,
    kWidgetVoice = 13,
    kWidgetCarCamera = 14,
    kWidgetBaton = 15,
    kWidgetHelpIn = 16,
    kWidgetMoveLeft = 17,
    kWidgetMoveRight = 18,
    kWidgetLaunch = 19,
    kWidgetNitro = 20,
    kWidgetHydraulic = 21,
    kWidgetDive = 22,
    kWidgetPlus = 23,
    kWidgetMinus = 24,
    kWidgetRadarHotSpot = 25,
    kWidgetHistoryNewer = 26,
    kWidgetHistoryOlder = 27,
    kWidgetSpeedo2 = 28,
    kWidgetSpeedo1 = 29,
    kWidgetSpeedo3 = 30,
    kWidgetSwipe = 31,
    kWidgetEditorExit = 32,
    kWidgetEditorReset = 33,
    kWidgetEditorSave = 34,
    kWidgetEditorVehicle = 35,
    kWidgetEditorOnFoot = 36,
};

extern CWidget* gTouchWidgets[kTouchWidgetCount];
extern CVector2D gTouchLayoutPos[kTouchWidgetCount];
extern CVector2D gTouchLayoutSize[kTouchWidgetCount];
extern float gTouchLayoutScale[kTouchWidgetCount];
extern bool gTouchLayoutLoaded[kTouchLayoutCount];
extern int32_t gTouchUpdateOrder[kTouchWidgetCount];
extern bool gTouchWidgetsVisible;
extern bool gTouchEditorActive;
extern CWidget* gTouchEditorSelected;      // the control being dragged in the editor
extern int32_t gTouchEditorVehicleMode;    // the editor's set: 0 on foot, 1 vehicle
extern int32_t gTouchSteeringMode;  // 0 the move stick steers vehicles, 1 the arrow buttons
extern bool gTouchHideAccelerate, gTouchHideAll, gTouchShowBaton, gTouchShowHelpIn;
extern uint8_t gBatonToggle;
extern const Sprite2dColour gTouchPressedColour;

// Builds the widget table from the layout files (data folder relative) and rewrites the
// custom file when it was missing, refused, incomplete or in screen pixels (its old form;
// both files are now in the window-following 640 x 480 units). Installs the table as the chat
// keyboard's controls.
void TouchLayout_Apply();
// Deletes every widget and clears the module state (the keyboard gets its default back).
void TouchLayout_Shutdown();
// Fills the layout tables for ids not yet taken; entries in the 640 x 480 frame with
// anchors (the shipped file's, and the custom file's), or in screen pixels (a custom file's
// old form). A custom entry is taken only as it fits the screen. False when the file
// cannot be read or is not a layout (tables unchanged).
bool TouchLayout_Load(const char* path, bool reference);
void TouchLayout_Save(const char* path);
int32_t TouchLayout_FindWidgetId(const char* name);  // -1 for an unknown name
// The unscaled size of layout id `id`; (0, 0) outside 0..24.
CVector2D TouchLayout_GetSize(int32_t id);
// Every widget's update in the update order (the per-frame logic decides first which are on).
void TouchLayout_UpdateWidgets();

// Queries by widget slot; an empty or bad slot gives false or 0.
bool WidgetGetInput(int32_t slot, CVector2D* out);
bool WidgetWasPressed(int32_t slot);
bool WidgetGetTouchFlag(int32_t slot);
bool WidgetIsDoubleTapped(int32_t slot);
float WidgetGetValue(int32_t slot);
int32_t WidgetGetTouchCount(int32_t slot);
void WidgetsOnTouchEnded(int32_t touchSlot);

void DrawTouchWidgets();
void ShowTouchWidgets();
void HideTouchWidgets();
void ReleaseAllWidgetTouches();
void ResetTouchWidgetFlags();
void SetTouchSteeringMode(int32_t mode);
// The on-foot or the driving set of controls on, every other off.
void ShowOnFootWidgets();
void ShowVehicleWidgets();
// Once a frame before the pad reads the controls: which are on for the situation, every
// widget's update, and the buttons whose effect is a message to the app or the server.
void TouchLayout_Process();
// The layout editor's frame (TouchLayout_Process runs it instead while the editor is on):
// the player held, the set of one situation shown to be dragged and rescaled, and the
// editor's buttons (sets, save, reset, exit).
void TouchEditor_Process();
// Whether the player's situation lets the controls show: not while the ped is in state
// 55, the net game is not playing, the camera is fixed on a vehicle, the chat input or
// the app's map is open, the server hides the controls, or a chase camera does not
// follow the player.
bool TouchControls_Allowed();
// The voice button's timers forgotten (they count from their first use).
void TouchControls_Reset();
