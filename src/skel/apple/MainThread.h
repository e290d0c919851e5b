#pragma once
// The game thread: its start by the first draw call, the engine globals, the game
// states, frame pacing and the skeleton's event dispatcher.

#include <cstdint>

struct SkelStartParamsRecord;
namespace rw {
struct Camera;
struct World;
}

enum eGameState : int32_t {
    GS_START_UP = 0,
    GS_INIT_ONCE = 5,
    GS_INIT_GAME = 8,
    GS_PLAYING_GAME = 9,
};

// Skeleton event codes; handlers answer 0 failed, 1 done, 2 not handled.
enum eSkelEvent : int32_t {
    SKEL_CAMERA_SIZE = 0,
    SKEL_IDLE_QUERY = 1,
    SKEL_IDLE_QUERY_GAME = 2,
    SKEL_ENGINE_INIT_START = 3,
    SKEL_INPUT_DEVICES = 4,
    SKEL_PLUGIN_ATTACH = 9,
    SKEL_CLOSE_CHECK = 10,
    SKEL_ENGINE_START = 21,
    SKEL_ENGINE_STOP = 22,
    SKEL_INITIALISE = 24,
    SKEL_TERMINATE = 25,
    SKEL_IDLE = 26,
    SKEL_RENDER_MENUS = 27,
    SKEL_QUIT = 30,
    SKEL_COMMAND_LINE = 37,
    SKEL_SURFACE = 38,
};

enum { kSkelEventFailed = 0, kSkelEventDone = 1, kSkelEventNotHandled = 2 };

using SkelInputHandler = int (*)(int32_t code, void* data);

struct SkelInputDevice {
    int32_t type;  // 0 keyboard, 1 mouse, 2 pad
    int32_t used;
    SkelInputHandler handler;
};

struct SkelPlatformRecord {
    void* window;  // always null here
    int32_t field;
    uint8_t options[3];
};

struct SkelGlobalsRecord {
    const char* appName;
    int32_t width, height;
    int32_t maximumWidth, maximumHeight;
    int32_t maxFps;  // frames per second; a frame runs when more than 1000 / maxFps ms passed
    int32_t quit;
    SkelPlatformRecord* platform;
    SkelInputDevice keyboard, mouse, pad;
};

struct SkelCameraSize {
    void* window;
    int32_t width, height;
};

struct SkelEngineOpen {
    void* window;
    int32_t width, height;
    const char* appName;
};

struct SkelDeviceInfoRecord {
    int64_t kind;
    uint64_t freeMemory;
};

extern SkelGlobalsRecord SkelGlobals;
extern SkelDeviceInfoRecord SkelDeviceInfo;
extern int32_t gGameState;
extern bool SkelSurfaceLost;    // written by mainThread only
extern bool SkelThreadStarted;  // written by the UI thread only
extern bool gAnimViewerFlag;

// The thread body: argument is the start parameters. Returns 0 only when start-up
// failed; otherwise it runs until Skel_RequestMainThreadStop.
int mainThread(SkelStartParamsRecord* params);
// After the loop: the game's services stop (net game, voice, audio: Game_StopServices),
// then the engine-stop event (the game's renderer, its stores, then the engine), then
// the UI thread runs what that teardown recorded. A later start-up in
// the same process begins from nothing.
void Skel_MainThreadShutDown();
// Start-up, steps before the loop: event ring, data folder and its scramble settings,
// events 24 and 21, the start-up camera, event 0. False when start-up failed.
bool Skel_MainThreadStartUp(const SkelStartParamsRecord* params);
// One turn of the loop after its sleep: surface check, then the current game state.
void Skel_MainLoopTurn();
// One period of the game's frame limit in milliseconds (a limit of 0 or less is read as 60).
double Skel_FramePeriodMs();
// The pacing rule of the playing state: true when more than one period has passed since
// the last timer update.
bool Skel_FrameIsDue();
// The loop's sleep before its next turn, in microseconds: while the game plays, until a
// millisecond before the next frame is due; otherwise (and in that last millisecond) 10.
uint32_t Skel_IdleSleepMicroseconds();

// The host's clean exit (the phone never ends the thread): the loop ends at its next
// turn, after which the UI thread's draw calls return at once.
void Skel_RequestMainThreadStop();
// True once the game thread has ended, or could not be started at all (logged): the
// draw calls then return at once and the host ends the app.
bool Skel_MainThreadFinished();
// UI thread: requests the stop, keeps serving draw calls until the game thread has
// ended, then joins it.
void Skel_StopMainThread();
// Tests: once the game thread has been stopped (or never started), lets the next draw
// call start it afresh. Does nothing while a game thread is held.
void Skel_ResetMainThreadForTest();

int Skel_HandleEvent(int32_t code, void* argument);
int Skel_Initialise();
int psInitialize();
void Skel_InitLocale();
bool Skel_RwInitialise(SkelEngineOpen* params);
void Skel_RwTerminate();

rw::Camera* Skel_GetMainCamera();
// The game's renderer shutdown destroys the main camera and clears it here.
void Skel_SetMainCamera(rw::Camera* camera);
// The scene's world: made by the game's renderer start-up, which sets it here before the
// main camera exists; the camera joins it when made. Null outside that span.
rw::World* Skel_GetMainWorld();
void Skel_SetMainWorld(rw::World* world);
int Skel_TryBeginCameraUpdate();
int Skel_BeginCameraUpdate();
void Skel_ShowFrame();
void Skel_CameraShowRaster(rw::Camera* camera);
