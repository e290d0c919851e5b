// Process entry. Runs the native game headless as far as it is built: the start
// parameters, the game thread's start-up and a few paced frames of the core services.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "src/core/Clock.h"
#include "src/core/DebugLog.h"
#include "src/core/EventList.h"
#include "src/core/FrontEndSettings.h"
#include "src/core/StreamScramble.h"
#include "src/core/TimeBars.h"
#include "src/core/Timer.h"
#include "src/skel/apple/CasePath.h"
#include "src/skel/apple/EventQueue.h"
#include "src/skel/apple/Thread.h"
#include "src/skel/apple/ios.h"
#include "streaming/FileMgr.h"

namespace {

struct Options {
    int width = 1280;
    int height = 720;
    int frames = 3;
    std::string nickname = "Player";
    std::string settingsJson = "{}";
};

void PrintUsage()
{
    printf("usage: client [--data-home DIR] [--nick NAME] [--size WxH] [--frames N]\n"
           "  --data-home DIR  the app's data folder (default $KESTREL_DATA_HOME, then\n"
           "                   $XDG_DATA_HOME/kestrel-vale); game files live in DIR/files\n"
           "  --nick NAME      the player's nickname\n"
           "  --size WxH       the game view's size in pixels\n"
           "  --frames N       frames to run before exiting\n");
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!strcmp(arg, "--help") || !strcmp(arg, "-h")) {
            PrintUsage();
            exit(0);
        } else if (!strcmp(arg, "--data-home") && value) {
            setenv("KESTREL_DATA_HOME", value, 1);
            ++i;
        } else if (!strcmp(arg, "--nick") && value) {
            options.nickname = value;
            ++i;
        } else if (!strcmp(arg, "--size") && value && sscanf(value, "%dx%d", &options.width, &options.height) == 2 &&
                   options.width > 0 && options.height > 0) {
            ++i;
        } else if (!strcmp(arg, "--frames") && value && atoi(value) > 0) {
            options.frames = atoi(value);
            ++i;
        } else {
            fprintf(stderr, "client: bad option %s\n", arg);
            PrintUsage();
            return false;
        }
    }
    return true;
}

struct HeadlessRun {
    int frames;
    int framesRun = 0;
};

// The game thread as far as it goes today: start-up of the core services, then paced
// frames that drain app events and advance the timer.
void HeadlessMainThread(void* argument)
{
    HeadlessRun& run = *static_cast<HeadlessRun*>(argument);
    EventQueue_Init();
    Skel_InitDataDirectory();
    DebugLog("[Debug]: data folder %s\n", Skel_GetDataDirectory());
    CFileManager::Initialise();
    StreamScramble_LoadSettings(kStreamScrambleSettingsFile);
    LoadUserSettingsFile(FrontEndSettings);
    CTimer::Initialise();
    CClock::Initialise(1000);
    CEventList::Initialise();

    const double frameMs = 1000.0 / 30.0;
    while (run.framesRun < run.frames) {
        Skel_Sleep(10);
        if (CTimer::GetElapsedSinceUpdateMs() / static_cast<double>(CTimer::GetTicksPerMs()) <= frameMs)
            continue;
        EventQueue_Drain();
        Skel_UpdateTouchState();
        tbStartFrame();
        CTimer::Update();
        CClock::Update();
        CEventList::Update();
        ++run.framesRun;
        DebugLog("[Debug]: frame %d at game time %u ms\n", run.framesRun, CTimer::GetTimeInMilliseconds());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
        return 2;

    Skel_SetStartParams(options.width, options.height, options.nickname.c_str(), options.settingsJson.c_str(),
                        0.0f);
    Skel_NotifyScreenSize(options.width, options.height);
    Skel_PostResume();  // as the app does when it becomes active

    HeadlessRun run{options.frames};
    SkelThread* thread = Thread_Create(HeadlessMainThread, &run, nullptr, "MainThread", 2);
    if (!thread) {
        fprintf(stderr, "client: could not start the game thread\n");
        return 1;
    }
    Thread_Join(thread);
    Thread_Free(thread);

    printf("client: the native runtime core started and ran %d frames headless; the renderer, "
           "world and network are not built yet, so it stops here.\n",
           run.framesRun);
    return 0;
}
