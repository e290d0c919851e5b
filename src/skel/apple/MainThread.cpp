// The game thread: start by the first draw call, engine globals, game states, frame
// pacing and the skeleton's event dispatcher.
//
// Sections:
//   1. Globals
//   2. The first draw call and the thread body
//   3. Start-up steps and one loop turn
//   4. The event dispatcher and the skeleton's defaults
//   5. Platform initialisation and locale
//   6. Engine start, the main camera's slot and the frame's show

#include "src/skel/apple/MainThread.h"

#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "gl3/Device.h"
#include "gl3/Platform.h"
#include "gl3/RenderQueue.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Raster.h"
#include "src/camera/Camera.h"
#include "src/core/DebugLog.h"
#include "src/core/FrontEndSettings.h"
#include "src/core/Game.h"
#include "src/core/RenderOptions.h"
#include "src/core/StreamScramble.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/skel/apple/CasePath.h"
#include "src/skel/apple/EventQueue.h"
#include "src/skel/apple/Thread.h"
#include "src/skel/apple/ios.h"
#include "streaming/FileMgr.h"

// ---- 1. Globals ----

namespace {

constexpr const char* kAppName = "KESTREL VALE";

SkelPlatformRecord gPlatform;
rw::Camera* gMainCamera = nullptr;
rw::World* gMainWorld = nullptr;
SkelThread* gMainThread = nullptr;
std::atomic<bool> gStopRequested{false};
std::atomic<bool> gFinished{false};

void SetDefaultGlobals()
{
    SkelGlobals.appName = kAppName;
    SkelGlobals.width = 640;
    SkelGlobals.height = 480;
    SkelGlobals.maximumWidth = 640;
    SkelGlobals.maximumHeight = 480;
    SkelGlobals.maxFps = 30;
    SkelGlobals.quit = 0;
    SkelGlobals.keyboard = {0, 0, nullptr};
    SkelGlobals.mouse = {1, 0, nullptr};
    SkelGlobals.pad = {2, 0, nullptr};
}

}  // namespace

SkelGlobalsRecord SkelGlobals = {kAppName, 640, 480, 640, 480, 30, 0, nullptr, {0, 0, nullptr}, {1, 0, nullptr},
                                 {2, 0, nullptr}};
SkelDeviceInfoRecord SkelDeviceInfo = {};
int32_t gGameState = GS_START_UP;
bool SkelSurfaceLost = false;
bool SkelThreadStarted = false;
bool gAnimViewerFlag = false;

// ---- 2. The first draw call and the thread body ----

namespace {

void MainThreadBody(void* argument)
{
    mainThread(static_cast<SkelStartParamsRecord*>(argument));
    gFinished.store(true, std::memory_order_release);
    // Let a draw call that is waiting for a frame return.
    RenderQueue::RequestStop();
}

}  // namespace

void Skel_DrawFrame()
{
    if (!SkelThreadStarted) {
        // The UI thread: highest class; then the game thread at class 2.
        Thread_SetCurrentPriority(Thread_PriorityForClass(3));
        Thread_SetCurrentName("GraphicsThread");
        // Ready before the game thread exists, so this first call already waits for a frame.
        RenderQueue::Init();
        gMainThread = Thread_Create(MainThreadBody, &SkelStartParams, nullptr, "MainThread", 2);
        SkelThreadStarted = true;
        if (!gMainThread) {
            // No frame will ever come: the draw calls must not wait for one, and the
            // host ends the app once it sees the game finished.
            DebugLog("[Error]: the game thread could not be started; the game cannot run\n");
            gFinished.store(true, std::memory_order_release);
        }
    }
    if (gFinished.load(std::memory_order_acquire))
        return;
    rw::gl3::runRenderQueue();
}

int mainThread(SkelStartParamsRecord* params)
{
    if (!Skel_MainThreadStartUp(params))
        return 0;
    while (!gStopRequested.load(std::memory_order_acquire)) {
        Skel_Sleep(Skel_IdleSleepMicroseconds());
        Skel_MainLoopTurn();
    }
    Skel_MainThreadShutDown();
    return 1;
}

void Skel_MainThreadShutDown()
{
    Game_StopServices();
    Skel_HandleEvent(SKEL_ENGINE_STOP, nullptr);
    // The teardown recorded deletes and frees of GL objects: the UI thread, still serving
    // draw calls until this thread ends, runs them now.
    RenderQueue::WaitForFlush();
    gGameState = GS_START_UP;
    SkelSurfaceLost = false;
}

void Skel_RequestMainThreadStop()
{
    gStopRequested.store(true, std::memory_order_release);
}

bool Skel_MainThreadFinished()
{
    return gFinished.load(std::memory_order_acquire);
}

void Skel_StopMainThread()
{
    Skel_RequestMainThreadStop();
    if (!gMainThread)
        return;
    // The game thread may be waiting for the UI thread to run its frame.
    while (!Skel_MainThreadFinished())
        Skel_DrawFrame();
    Thread_Join(gMainThread);
    Thread_Free(gMainThread);
    gMainThread = nullptr;
}

void Skel_ResetMainThreadForTest()
{
    if (gMainThread)
        return;
    SkelThreadStarted = false;
    gStopRequested.store(false, std::memory_order_release);
    gFinished.store(false, std::memory_order_release);
}

// ---- 3. Start-up steps and one loop turn ----

namespace {

std::vector<std::string> gSkelCommandLine;

}  // namespace

void Skel_SetCommandLine(const std::vector<std::string>& arguments) { gSkelCommandLine = arguments; }

bool Skel_MainThreadStartUp(const SkelStartParamsRecord* params)
{
    EventQueue_Init();
    for (const std::string& argument : gSkelCommandLine)
        if (Skel_HandleEvent(SKEL_COMMAND_LINE, const_cast<char*>(argument.c_str())) != kSkelEventDone)
            DebugLog("[Error]: start argument %s is not known\n", argument.c_str());
    Skel_InitDataDirectory();
    // The archive's scrambled buffers and the net game's key transform need these
    // before anything is read; a missing file is logged and every stream buffer is
    // then refused rather than taken for plain.
    StreamScramble_LoadSettings(kStreamScrambleSettingsFile);
    RenderQueue::Init();  // does nothing when the first draw call made it ready

    if (Skel_HandleEvent(SKEL_INITIALISE, nullptr) == kSkelEventFailed)
        return false;

    // The game always runs in landscape.
    const int32_t longer = params->width > params->height ? params->width : params->height;
    const int32_t shorter = params->width > params->height ? params->height : params->width;
    SkelGlobals.maximumWidth = SkelGlobals.width = longer;
    SkelGlobals.maximumHeight = SkelGlobals.height = shorter;
    SkelGlobals.maxFps = 60;

    SkelEngineOpen open = {nullptr, SkelGlobals.width, SkelGlobals.height, SkelGlobals.appName};
    if (Skel_HandleEvent(SKEL_ENGINE_START, &open) == kSkelEventFailed) {
        Skel_HandleEvent(SKEL_TERMINATE, nullptr);
        return false;
    }

    // The renderer's start made the main camera; the view's size reaches it as event 0.
    SkelCameraSize size = {nullptr, SkelGlobals.width, SkelGlobals.height};
    Skel_HandleEvent(SKEL_CAMERA_SIZE, &size);
    return true;
}

double Skel_FramePeriodMs()
{
    const int32_t fps = SkelGlobals.maxFps > 0 ? SkelGlobals.maxFps : 60;
    return 1000.0 / static_cast<double>(fps);
}

bool Skel_FrameIsDue()
{
    const double elapsed =
        static_cast<double>(CTimer::GetElapsedSinceUpdateMs()) / static_cast<double>(CTimer::GetTicksPerMs());
    return elapsed > Skel_FramePeriodMs();
}

uint32_t Skel_IdleSleepMicroseconds()
{
    constexpr uint32_t kShortest = 10;
    if (SkelSurfaceLost || gGameState != GS_PLAYING_GAME)
        return kShortest;
    // Due once the whole milliseconds passed exceed the period; the sleep ends a
    // millisecond short of that, and the short turns after it catch the frame.
    const uint32_t dueAfterMs = static_cast<uint32_t>(Skel_FramePeriodMs()) + 1;
    const uint32_t elapsedMs = CTimer::GetElapsedSinceUpdateMs() / CTimer::GetTicksPerMs();
    if (elapsedMs >= dueAfterMs || dueAfterMs - elapsedMs < 2)
        return kShortest;
    return (dueAfterMs - elapsedMs - 1) * 1000u;
}

void Skel_MainLoopTurn()
{
    if (SkelSurfaceLost) {
        if (!Skel_TryBeginCameraUpdate())
            return;
        gMainCamera->endUpdate();
        SkelSurfaceLost = false;
        Skel_HandleEvent(SKEL_SURFACE, reinterpret_cast<void*>(1));
        return;
    }

    switch (gGameState) {
    case GS_START_UP:
        gGameState = GS_INIT_ONCE;
        DebugLogWithLocation("game", __LINE__, "mainThread", "gGameState = GS_INIT_ONCE");
        break;
    case GS_INIT_ONCE:
        if (!InitialiseOnceWithSettings(SkelStartParams.settingsJson)) {
            // A data file the game cannot run without: the thread winds down and the
            // host sees the game finished.
            SkelGlobals.quit = 1;
            Skel_RequestMainThreadStop();
            break;
        }
        gGameState = GS_INIT_GAME;
        break;
    case GS_INIT_GAME:
        EventQueue_Drain();
        InitialiseGameOnce();
        FrontEndSettings.byteI = 0;
        gGameState = GS_PLAYING_GAME;
        DebugLogWithLocation("game", __LINE__, "mainThread", "gGameState = GS_PLAYING_GAME;");
        Skel_UpdateTouchState();
        break;
    case GS_PLAYING_GAME:
        if (Skel_FrameIsDue()) {
            CTimer::SetFixedFrameMs(SkelFixedFrameTime ? Skel_FramePeriodMs() : 0.0);
            EventQueue_Drain();
            Skel_UpdateTouchState();
            Skel_HandleEvent(SKEL_IDLE, reinterpret_cast<void*>(1));
        }
        break;
    default:
        break;
    }
}

// ---- 4. The event dispatcher and the skeleton's defaults ----

int Skel_HandleEvent(int32_t code, void* argument)
{
    const int answer = Game_HandleEvent(code, argument);
    if (code == SKEL_QUIT)
        SkelGlobals.quit = 1;
    if (answer != kSkelEventNotHandled)
        return answer;

    switch (code) {
    case SKEL_IDLE_QUERY:
        Game_HandleEvent(SKEL_IDLE_QUERY_GAME, argument);
        return kSkelEventDone;
    case SKEL_ENGINE_INIT_START:
    case SKEL_CLOSE_CHECK:
        return kSkelEventDone;
    case SKEL_ENGINE_START:
        return Skel_RwInitialise(static_cast<SkelEngineOpen*>(argument)) ? kSkelEventDone : kSkelEventFailed;
    case SKEL_ENGINE_STOP:
        Skel_RwTerminate();
        return kSkelEventDone;
    case SKEL_INITIALISE:
        return Skel_Initialise();
    case SKEL_TERMINATE:
        return kSkelEventDone;
    case SKEL_COMMAND_LINE: {
        const char* text = static_cast<const char*>(argument);
        if (!text)
            return kSkelEventFailed;
        if (!strcmp(text, "-vms"))
            return kSkelEventDone;
        if (!strcmp(text, "-animviewer")) {
            gAnimViewerFlag = true;
            Camera_SetModelViewer(true);  // the camera views the model
            return kSkelEventDone;
        }
        return kSkelEventFailed;
    }
    default:
        return answer;
    }
}

int Skel_Initialise()
{
    SetDefaultGlobals();
    return psInitialize();
}

// ---- 5. Platform initialisation and locale ----

int psInitialize()
{
    gPlatform = {};
    gPlatform.options[0] = 0x00;
    gPlatform.options[1] = 0xFF;
    gPlatform.options[2] = 0xFF;
    SkelGlobals.platform = &gPlatform;

    CFileManager::Initialise();
    Skel_InitLocale();
    gGameState = GS_START_UP;
    DebugLogWithLocation("game", __LINE__, "psInitialize", "gGameState = GS_START_UP");

    SkelDeviceInfo.kind = 4;
    LoadUserSettingsFile(FrontEndSettings);

    const long pageSize = sysconf(_SC_PAGESIZE);
    const long totalPages = sysconf(_SC_PHYS_PAGES);
    const long freePages = sysconf(_SC_AVPHYS_PAGES);
    const unsigned long long total =
        pageSize > 0 && totalPages > 0 ? static_cast<unsigned long long>(pageSize) * totalPages : 0;
    SkelDeviceInfo.freeMemory =
        pageSize > 0 && freePages > 0 ? static_cast<uint64_t>(pageSize) * static_cast<uint64_t>(freePages) : 0;
    DebugLog("[Debug]: Physical memory size %llu\n", total);
    DebugLog("[Debug]: Available physical memory %llu\n",
             static_cast<unsigned long long>(SkelDeviceInfo.freeMemory));
    return 1;
}

namespace {

int LanguageIndex(const char* name, bool characterClass)
{
    if (!name)
        return characterClass ? 3 : 0;
    if (!strncmp(name, "fr_", 3))
        return 2;
    if (!strncmp(name, "de_", 3))
        return 1;
    if (characterClass)
        return 3;
    if (!strncmp(name, "en_", 3))
        return 3;
    if (!strncmp(name, "it_", 3))
        return 4;
    if (!strncmp(name, "es_", 3))
        return 5;
    return 0;
}

}  // namespace

void Skel_InitLocale()
{
    setlocale(LC_ALL, "");
    char overall[64] = {};
    char characterClass[64] = {};
    if (const char* name = setlocale(LC_ALL, nullptr))
        snprintf(overall, sizeof overall, "%s", name);
    if (const char* name = setlocale(LC_CTYPE, nullptr))
        snprintf(characterClass, sizeof characterClass, "%s", name);

    const int overallIndex = LanguageIndex(overall, false);
    const int classIndex = LanguageIndex(characterClass, true);
    if (overallIndex == 1 || classIndex == 1)
        gGermanLanguageFlag = 1;
    if (overallIndex == 2 || classIndex == 2)
        gFrenchLanguageFlag = 1;
    RenderOptions::localeFlag = true;
    FrontEndSettings.byteH = 1;
    gLocaleThirdFlag = 0;

    static const uint32_t kPairs[6][2] = {{0, 0}, {1, 2}, {2, 1}, {3, 0}, {4, 3}, {5, 4}};
    FrontEndSettings.localeLanguage = kPairs[overallIndex][0];
    FrontEndSettings.language = kPairs[overallIndex][1];

    // Numbers are always read and written with a dot.
    setlocale(LC_CTYPE, "C");
    setlocale(LC_COLLATE, "C");
    setlocale(LC_NUMERIC, "C");
}

// ---- 6. Engine start and the main camera ----

bool Skel_RwInitialise(SkelEngineOpen* params)
{
    // They drive the debug displays drawn after the fade.
    Debug_RegisterDisplaySwitches();
    // The program's platform, chosen before the engine starts: the GL3 device and driver.
    rw::Engine::selectPlatform(rw::PLATFORM_GL3, &rw::gl3::renderDevice, rw::gl3::initializePlatform);
    if (!RwEngineInit(nullptr, 0))
        return false;
    if (Skel_HandleEvent(SKEL_ENGINE_INIT_START, nullptr) == kSkelEventFailed ||
        Skel_HandleEvent(SKEL_PLUGIN_ATTACH, nullptr) == kSkelEventFailed ||
        Skel_HandleEvent(SKEL_INPUT_DEVICES, nullptr) == kSkelEventFailed) {
        // Left initialised, the engine would refuse the next start-up in this process.
        RwEngineTerm();
        return false;
    }
    rw::EngineOpenParams display = {nullptr, params ? params->width : 0, params ? params->height : 0, 0};
    RwEngineOpenParams open = {&display};
    if (!RwEngineOpen(&open)) {
        RwEngineTerm();
        return false;
    }
    if (!RwEngineStart()) {
        RwEngineClose();
        RwEngineTerm();
        return false;
    }
    // Both accepted and ignored by the engine.
    RwTextureSetAutoMipmapping(1);
    RwTextureSetMipmapping(0);
    return true;
}

void Skel_RwTerminate()
{
    RwEngineStop();
    RwEngineClose();
    RwEngineTerm();
}

rw::Camera* Skel_GetMainCamera() { return gMainCamera; }

void Skel_SetMainCamera(rw::Camera* camera)
{
    gMainCamera = camera;
    // The screen's 2D space goes with the main camera, not with a camera made later in its place.
    rw::gl3::setScreenSpace(camera, SkelGlobals.width, SkelGlobals.height);
}

rw::World* Skel_GetMainWorld() { return gMainWorld; }

void Skel_SetMainWorld(rw::World* world) { gMainWorld = world; }

int Skel_TryBeginCameraUpdate()
{
    // The HUD and the touch input are in the screen's pixels at any render scale.
    rw::gl3::setScreenSpace(gMainCamera, SkelGlobals.width, SkelGlobals.height);
    if (gMainCamera && gMainCamera->beginUpdate())
        return 1;
    Skel_HandleEvent(SKEL_SURFACE, nullptr);
    SkelSurfaceLost = true;
    return 0;
}

int Skel_BeginCameraUpdate() { return Skel_TryBeginCameraUpdate(); }

void Skel_ShowFrame() { Skel_CameraShowRaster(gMainCamera); }

void Skel_CameraShowRaster(rw::Camera* camera)
{
    const uint32_t synchronise = FrontEndSettings.byteD || FrontEndSettings.menuActive ? 1 : 0;
    // The device's show ends the frame; without a camera the frame still ends.
    // A frame buffer of another size than the view's (the render scale) is drawn off the
    // view; its picture is shown scaled to the view.
    if (camera) {
        rw::gl3::presentRaster(camera->frameBuffer, SkelGlobals.width, SkelGlobals.height);
        camera->showRaster(synchronise);
    } else {
        rw::Engine::device()->showRaster(nullptr, synchronise);
    }
}
