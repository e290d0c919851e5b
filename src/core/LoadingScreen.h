#pragma once
// The native side of loading: each loading step reports its progress to the app and
// lets the UI thread's draw call return, so that the app's loading screen stays live
// while the game thread keeps loading; the first loading frame draws the background.
// mainThread only.

#include <cstdint>

// Progress sent to the app is steps / this; 2.0 (sent once loading is over) closes the
// app's loading screen.
inline constexpr float kLoadingProgressSteps = 95.0f;

// One loading step. With a message: the progress counter rises by one, the message
// and counter / 95 go to the app, and the UI thread drains the queue and ends its draw
// call; with a detail text as well nothing is drawn. With no texts: a loading frame
// over the background (a splash of that name).
void LoadingScreen_Show(const char* message, const char* detail, const char* background);
// Sets the counter to 0 and returns value.
int32_t LoadingScreen_ResetProgress(int32_t value);
// Steps reported since the last reset.
float LoadingScreen_GetProgress();

struct Sprite2d;

// The splash sprite shows the named texture: the dictionary file "TXD/<name>.txd" is
// read into the store's slot "splash" (made on first use) when it exists, and the
// texture is then found by name, in that dictionary first, else through the texture
// databases. Nothing happens when the sprite already has it, or for a null name.
// Returns the sprite.
Sprite2d* LoadingScreen_LoadSplash(const char* name);
// Releases the sprite's texture and removes the splash slot with its dictionary.
void LoadingScreen_UnloadSplash();
// The splash's slot in the dictionary store; -1 while it has none.
int32_t LoadingScreen_GetSplashSlot();

// "loadsc%d" with one of the current group's two numbers; the group advances (six
// groups, then the first again). The text lives until the next call.
const char* GetRandomLoadscreenName();
// The group the next name comes from (0 to 5); tests set it back.
int32_t LoadingScreen_GetGroup();
void LoadingScreen_SetGroup(int32_t group);
// "splash1" to "splash3" for index 1 to 3, else null.
const char* GetSplashName(int32_t index);
