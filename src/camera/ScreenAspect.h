#pragma once
// The screen aspect, the aspect-corrected field of view and the HUD width correction
// the camera and the 2D overlay share, the server's full-screen effect overlay and the
// short on-screen message list. mainThread only.

#include <cstdint>

// Screen width / height from the skeleton's screen size; narrowed by 1.6666666 /
// 1.7777778 while the camera is in wide screen. Stored as the current aspect.
float Hud_GetScreenAspect();
// The aspect last computed (1.3333334 before the first call).
float Hud_CurrentScreenAspect();
// Stores the requested field of view (degrees) and the one corrected for the current
// aspect (the same vertical view as a 4:3 screen with that horizontal field). A value
// that is not finite or not in (0, 180) is refused and the previous pair kept.
void SetViewFieldOfView(float fieldOfView);
float View_GetRequestedFieldOfView();
float View_GetCorrectedFieldOfView();
// A HUD width, corrected unless the HUD keeps a fixed aspect.
float Hud_GetAspectScale(float width);
extern bool gHudFixedAspect;

// The server's full-screen effect: index 255 switches it off, 0..3 pick the overlay
// (fire, electric, electric 2, blood); other indices draw nothing.
void ScreenEffects_Set(uint8_t index);
void ScreenEffects_Reset();
bool ScreenEffects_Active();
uint8_t ScreenEffects_Index();
// The overlay's texture name for an index, null outside 0..3.
const char* ScreenEffects_TextureName(uint8_t index);
// Advances the pulse at now (ms) and returns the overlay alpha, 100..255.
int32_t ScreenEffects_PulseAlpha(uint32_t now);
// The 2D pass's step: the effect's sprite over the whole screen at the pulse's alpha;
// with the effect off (or an index of 4 and above) the four sprites let their textures go.
void RenderScreenEffects();
// Empties the four effect sprites without releasing anything (the renderer's start).
void ScreenEffects_ClearSprites();
// Releases the four effect sprites' textures (the renderer's end).
void ScreenEffects_ReleaseSprites();

// The message list: up to eight lines, the oldest first, each shown for 20 s.
enum { kMessageListSize = 8, kMessageListTextLength = 40, kMessageListLifeMs = 20000 };
void MessageList_Clear();
// A line at the current game time; a full list drops its oldest line.
void MessageList_Add(const char* text, uint8_t red, uint8_t green, uint8_t blue);
// Drops the lines older than 20 s, then prints the rest, each over a black shadow.
void MessageList_Render();
