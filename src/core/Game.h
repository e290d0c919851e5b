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
// The game's end, before the engine stops: the threads the game's services run stop and
// are joined, in this order: the net game (its network thread; its handlers reach the
// voice and the audio streams), the voice chat (its network and playback threads), the
// audio (its loaders, the stream worker's streams and the output device). A later
// start-up makes them afresh.
void Game_StopServices();
// Game state 5: applies the app's settings JSON and brings up what must exist
// before the game is initialised. Returns 1.
int InitialiseOnceWithSettings(const char* settingsJson);
// Game state 8: initialises the game.
void InitialiseGameOnce();

// The game's top level: its stages at start and its process each frame.
class CGame
{
public:
    // Runs every stage in order with its loading screen; always 1.
    static int Initialise(const char* levelFile);
    // Once a frame, between the timer update and the rendering.
    static void Process();

    static char aLevelFile[32];
    static int32_t currLevel;
    static int32_t currArea;  // the interior the local player is in
};

// The ped ranges (option x 25 and x 40) and the vehicle range (option x 12) that
// Game_ApplyDrawDistance derives from the render options.
extern int32_t Game_PedRanges[2];
extern int32_t Game_VehicleRange;
void Game_ApplyDrawDistance();

// One frame (skeleton event 26; render is non-zero for a frame that draws), and one
// menu frame (event 27).
void GameLoopIdle(int render);
void RenderMenus();
// The world's entities in their render order: the scene's pass, and the shadow map's.
void Game_RenderWorldEntities();
// The 3D scene's camera: clear and begin its update; 0 when the surface is gone.
int Scene_BeginCameraUpdate();
// A 2D screen (the loading frame): clears to (r1, g1, b1, a), begins the camera update
// and, when a is non-zero, covers the screen with a gradient from (r1, g1, b1) at the
// top to (r2, g2, b2) at the bottom. 0 when the camera update cannot begin.
int Screen_BeginWithClear(uint8_t r1, uint8_t g1, uint8_t b1, uint8_t r2, uint8_t g2, uint8_t b2, uint8_t a);
// The 2D pass over the scene, the fade overlay, the post-fade debug displays and the
// end of the frame (shared with the loading screen).
void Render2dStuff();
void Screen_DrawFadeOverlay();
void Debug_DrawFrameInfo();
// The frame number while its switch is on.
void Debug_DrawFrameCounter();
// "Native Build: date time" at the bottom left, inside the overlay frame.
void DrawBuildLine();
// The build's date and time ("Mmm dd yyyy hh:mm:ss").
const char* Game_BuildDateTime();
void EndOfFrame();

// The debug displays' switches, all off at start: the position and frame-rate line and
// the atomics count ("Display posn and framerate", "Display number of atomics rendered"
// in the debug menu; nothing counts atomics yet), and the frame number.
extern bool gDebugShowPosition;
extern bool gDebugShowAtomicsRendered;
extern bool gDebugShowFrameCounter;
// The debug text line any code may fill, drawn while its switch is on (a read settings
// file turns it on).
extern bool gDebugShowTextLine;
extern char gDebugTextLine[256];
// Registers the two display switches with the debug menu (engine start).
void Debug_RegisterDisplaySwitches();
// The position display's text: position, frame rate (truncated) and the zone texts.
void Debug_FormatPositionLine(float x, float y, float z, float frameRate, char* out, int32_t size);

// The player position override of the debug menu: filled with the local player's
// position at the end of start-up; while "UPDATE PLAYER COORD" is set the next unpaused
// frame teleports the local player there once.
struct PlayerCoordOverride {
    float x, y, z;
    uint8_t update;
};
extern PlayerCoordOverride gPlayerCoordOverride;
void PlayerCoordOverride_Register();
void PlayerCoordOverride_Teleport();

// The fade and brightness overlay's colour (RGBA) for the camera's fade alpha (0 to
// 255) and colour and the front-end brightness; false when nothing is drawn.
bool Screen_FadeOverlayColour(int32_t fadeAlpha, const uint8_t fadeColour[3], uint32_t brightness, bool menuActive,
                              bool paused, uint8_t out[4]);
// Adds one frame at real time realMs to the frame-rate windows (31 frames) and
// returns the figure; the reset starts a fresh window (tests).
float Debug_UpdateFrameRate(uint32_t realMs);
void Debug_ResetFrameRate();

// Resizes the main camera to the view size times the resolution scale.
void Game_ResizeMainCamera(int32_t width, int32_t height);
