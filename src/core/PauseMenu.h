#pragma once
// The native side of the app's pause menu: the pause flag, the full-screen map mode and
// the request for the touch-control layout editor, as the pause control and the app's
// pause-menu messages ("b" on screen 47) set them. PauseMenu_TapPauseControl is the
// radar corner's tap; the touch controls read the map mode (it hides them) and take up the
// editor request (the layout editor runs until its exit button); the radar draws the map
// while the map mode is on. Set on mainThread; the reads are safe from any thread.

// The pause control's tap: sets the pause flag and opens the app's pause menu ({"o":1}).
void PauseMenu_TapPauseControl();
// "b" of a pause-menu message: 0 pause; 1 map on; 2 map off; 3 pause and map cleared;
// 5 pause and map cleared, layout editor asked for. Other values change nothing.
void PauseMenu_SetState(int state);

bool PauseMenu_IsPaused();
bool PauseMenu_IsMapMode();
// Asked for by "b" 5; the layout editor runs while it is set.
bool PauseMenu_IsLayoutEditorRequested();
// The layout editor has closed: the request is taken back.
void PauseMenu_EndLayoutEditor();
// Tests: everything cleared.
void PauseMenu_Reset();
