#pragma once
// The platform skeleton: the C entry points the app calls on its UI thread, the calls
// through which native code reaches the app, the event callbacks that run on mainThread,
// and the three touch slots.

#include <cstdint>
#include <string>
#include <vector>

enum {
    kSkelNicknameParamSize = 32,
    kSkelSettingsJsonSize = 384,
    kSkelNicknameSize = 64,
    kSkelMaxTouches = 3,
};

// Written once by Skel_SetStartParams before mainThread exists; mainThread reads it once
// (it is the thread's argument).
struct SkelStartParamsRecord {
    int32_t width;   // view size in pixels
    int32_t height;
    char nickname[kSkelNicknameParamSize];     // Windows-1251
    char settingsJson[kSkelSettingsJsonSize];  // read once in game state 5
};

extern SkelStartParamsRecord SkelStartParams;
// The nickname again, from which the net game's local player takes its name.
extern char SkelNickname[kSkelNicknameSize];
// The app's left safe-area inset in points times 1.55; added to the x of screen
// elements placed from the left edge.
extern float SkelSafeAreaOffset;
// Set before mainThread exists for input-scripted runs: each game frame then counts one
// period of the frame limit of game time, however long it took.
extern bool SkelFixedFrameTime;
// Set before mainThread exists: the platform's command-line arguments ("-animviewer"),
// each handed to the event handler (event 37) as mainThread starts up.
void Skel_SetCommandLine(const std::vector<std::string>& arguments);

// ---- App to native: called on the app's UI thread ----
extern "C" {
// Texts are copied cut to their buffers; a null text is stored as "".
void Skel_SetStartParams(int width, int height, const char* nickname, const char* settingsJson,
                         float safeAreaOffset);
void Skel_NotifyScreenSize(int width, int height);
void Skel_DrawFrame();

// Each posts one event and returns 1.
int Skel_PostPause();
int Skel_PostResume();
// A touch index outside 0..2 is refused: logged, nothing posted, 0 returned.
int Skel_PostMultiTouch(int action, int index, int x0, int y0, int x1, int y1, int x2, int y2);
// A key of the keyboard went down (down != 0) or up: code as the pad's keyboard words
// count them (0 to 254 the standard keys, 1000 to 1055 the named ones). Another code is
// refused: logged, nothing posted, 0 returned.
int Skel_PostKey(int down, int code);
// A mouse button was pressed (down != 0) or let go: 1 left, 2 middle, 3 right, 4 wheel
// up, 5 wheel down, 6 and 7 the side buttons. A press counts in the pad's next frame even
// when its release is posted right after it (a wheel notch). Another button is refused:
// logged, nothing posted, 0 returned.
int Skel_PostMouseButton(int down, int button);
// A game controller's 16 buttons (non-zero when down), sent while any is held and once
// more when the last goes up: the pad reads them in its next frame. pad 0 is the
// player's, 1 the debug pad; another pad or null buttons are refused: logged, nothing
// posted, 0 returned.
int Skel_PostPadButtons(int pad, const uint8_t* buttons);
// Copies the text. A null text is refused: nothing is posted and 0 is returned.
int Skel_PostJson(int guiId, const char* json);
int Skel_PostRenderRequest(int kind, int requestId, int modelId, int colour1, int colour2, float ax,
                           float ay, float az, float bx, float by, float bz, float zoom);
// Texts longer than their request fields are cut; a null text is taken as "".
int Skel_PostRenderRequestNamed(int requestId, const char* textureName);
int Skel_PostRenderRequestNamed2(int requestId, int second, const char* plateText,
                                 const char* regionText, float ax, float ay, float az, float zoom);

// 0 shows the native touch controls, anything else hides them, from the next frame.
void Skel_SetTouchControlsHidden(int hidden);
// Safe while mainThread changes the local player. 65535 until the server assigned an id.
int Skel_GetLocalPlayerId();
// "" until the net game has a local player. The text stays valid until this thread's
// next call.
const char* Skel_GetLocalPlayerName();
}

// ---- Native to app: mainThread ----
const char* Skel_GetClipboardText();
void Skel_SendJsonToApp(int guiId, const char* json);
void Skel_SendTabListToApp(int count, const int* ids, const char* nicks, const int* levels,
                           const int* pings, int event);

// ---- Event callbacks: mainThread, from EventQueue_Drain ----
struct InputEventMultiTouch;
struct JsonData;
struct GameRenderRequest;
struct SkelPadButtons;

void Skel_OnPause(int* unused);
void Skel_OnResume(int* unused);
void Skel_OnMultiTouch(InputEventMultiTouch* event);
void Skel_OnKey(int* packed);  // the code, plus 1 << 16 for a key down
void Skel_OnMouseButton(int* packed);  // the button, plus 1 << 16 for a press
void Skel_OnPadButtons(SkelPadButtons* report);
void OnJsonDataEvent(JsonData* data);  // frees the text and clears the pointer
void Skel_OnRenderRequest(GameRenderRequest* request);
void Skel_OnRenderRequestNamed(GameRenderRequest* request);
void Skel_OnRenderRequestNamed2(GameRenderRequest* request);

// ---- Touch slots: mainThread only ----
// State values: 0 pressed, 1 not touching, 2 moved. A native control claims a finger by
// setting its slot's handled flag and clears it when the slot goes to 1 or the control
// resets. Slot indices are 0 to 2; others are refused with an assertion.
enum { kTouchPressed = 0, kTouchNotTouching = 1, kTouchMoved = 2 };

struct TouchSlot {
    int32_t x;  // last known position in pixels
    int32_t y;
    int32_t state;
    int32_t handled;
};

struct TouchChange {
    int32_t x;
    int32_t y;
    int32_t state;
};

// Every slot to 0, 0, not touching, not handled; the pending changes are kept.
void Skel_ResetTouches();
void Skel_QueueTouchChange(int index, int state, int x, int y);
// Once a frame: per slot, applies the first pending change and the moves right after it.
void Skel_UpdateTouchState();
int Skel_GetTouch(int index, int* x, int* y);  // 1, or 0 for a bad index
int Skel_GetMaxTouches();
int Skel_GetTouchState(int index);
bool Skel_IsTouchActive(int index);
bool Skel_IsTouchHandled(int index);
void Skel_SetTouchHandled(int index);
void Skel_ResetTouch(int index);  // clears the handled flag
// The first slot (0, 1, 2) not handled, or -1.
int Skel_GetFirstUnhandledTouch();
// Writes the indices of active slots (state 0 or 2) in ascending order; returns how many.
int Skel_GetActiveTouches(int (&indices)[kSkelMaxTouches]);
