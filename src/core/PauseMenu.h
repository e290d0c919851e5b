#pragma once
// The native side of the app's pause menu: the pause flag, the full-screen map mode and
// the request for the touch-control layout editor, as the pause control and the app's
// pause-menu messages ("b" on screen 47) set them. Stand-ins until the touch layout and
// the radar's full-screen map are written: PauseMenu_TapPauseControl is the pause
// control's tap, and the map mode and editor request are kept here for them to read;
// nothing draws the map or runs the editor yet, and the log says so. Set on mainThread;
// the reads are safe from any thread.

// The pause control's tap: sets the pause flag and opens the app's pause menu ({"o":1}).
void PauseMenu_TapPauseControl();
// "b" of a pause-menu message: 0 pause; 1 map on; 2 map off; 3 pause and map cleared;
// 5 pause and map cleared, layout editor asked for. Other values change nothing.
void PauseMenu_SetState(int state);

bool PauseMenu_IsPaused();
bool PauseMenu_IsMapMode();
// Asked for by "b" 5 and not yet taken up (nothing takes it up until the editor exists).
bool PauseMenu_IsLayoutEditorRequested();
// Tests: everything cleared.
void PauseMenu_Reset();
