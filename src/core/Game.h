#pragma once
// The game's side of the skeleton events, and the steps of start-up and the frame
// that the skeleton calls.

#include <cstdint>

// The game's column of the skeleton's events; 2 (not handled) for every other code.
int Game_HandleEvent(int32_t code, void* argument);

// Start-up, in the order the skeleton calls them.
void Game_InitBeforeRenderer();
bool Game_AttachPlugins();
bool Game_InitRenderer();
void Game_ShutdownRenderer();
void Game_Terminate();
// Game state 5: applies the app's settings JSON and brings up what must exist
// before the game is initialised. Returns 1.
int InitialiseOnceWithSettings(const char* settingsJson);
// Game state 8: initialises the game.
void InitialiseGameOnce();

// One frame (skeleton event 26), and one menu frame (event 27).
void GameLoopIdle();
void RenderMenus();

// Resizes the main camera to the view size times the resolution scale.
void Game_ResizeMainCamera(int32_t width, int32_t height);
