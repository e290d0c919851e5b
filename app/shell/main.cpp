// Process entry: hosts the game view (a window when a display is there, headless
// otherwise), hands the start parameters to the native side and runs its draw calls.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/glview/GLViewHost.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ios.h"

namespace {

struct Options {
    int width = 1280;
    int height = 720;
    int frames = 0;  // 0: until the window closes or the process is interrupted
    bool headless = false;
    std::string nickname = "Player";
    std::string settingsJson = "{}";
    std::string screenshot;
};

volatile std::sig_atomic_t gInterrupted = 0;

void OnSignal(int) { gInterrupted = 1; }

void PrintUsage()
{
    printf("usage: client [--headless] [--frames N] [--screenshot FILE] [--size WxH]\n"
           "              [--nick NAME] [--settings JSON] [--data-home DIR]\n"
           "  --headless        no window even when a display is there\n"
           "  --frames N        exit after N frames\n"
           "  --screenshot FILE write the last frame as PNG when exiting\n"
           "  --size WxH        the game view's size in pixels (landscape)\n"
           "  --nick NAME       the player's nickname\n"
           "  --settings JSON   the settings JSON the settings panels pass (e.g. {\"fps\":30})\n"
           "  --data-home DIR   the app's data folder (default $KESTREL_DATA_HOME, then\n"
           "                    $XDG_DATA_HOME/kestrel-vale); game files live in DIR/files\n");
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!strcmp(arg, "--help") || !strcmp(arg, "-h")) {
            PrintUsage();
            exit(0);
        } else if (!strcmp(arg, "--headless")) {
            options.headless = true;
        } else if (!strcmp(arg, "--data-home") && value) {
            setenv("KESTREL_DATA_HOME", value, 1);
            ++i;
        } else if (!strcmp(arg, "--nick") && value) {
            options.nickname = value;
            ++i;
        } else if (!strcmp(arg, "--settings") && value) {
            options.settingsJson = value;
            ++i;
        } else if (!strcmp(arg, "--screenshot") && value) {
            options.screenshot = value;
            ++i;
        } else if (!strcmp(arg, "--size") && value && sscanf(value, "%dx%d", &options.width, &options.height) == 2 &&
                   options.width > 0 && options.height > 0 && options.width <= 8192 && options.height <= 8192) {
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

void PostTouch(int action, int index, int x0, int y0, int x1, int y1, int x2, int y2)
{
    Skel_PostMultiTouch(action, index, x0, y0, x1, y1, x2, y2);
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
        return 2;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    auto host = options.headless ? glview::ViewHost::CreateHeadless(options.width, options.height)
                                 : glview::ViewHost::Create(options.width, options.height, "Kestrel Vale");
    if (!host) {
        fprintf(stderr, "client: no OpenGL ES 3 context could be made (no display and no EGL device)\n");
        return 1;
    }
    const bool window = host->Kind() == glview::BackendKind::Window;
    printf("client: game view %dx%d, %s\n", host->Width(), host->Height(), window ? "in a window" : "headless");

    Skel_SetStartParams(host->Width(), host->Height(), options.nickname.c_str(), options.settingsJson.c_str(), 0.0f);
    Skel_NotifyScreenSize(host->Width(), host->Height());
    Skel_PostResume();  // as the app does when it becomes active
    host->SetDrawCallback(Skel_DrawFrame);
    host->SetTouchCallback(PostTouch);

    int frames = 0;
    while (!gInterrupted && (options.frames == 0 || frames < options.frames)) {
        if (!host->Refresh())
            break;  // the window was closed
        ++frames;
        if (Skel_MainThreadFinished())
            break;  // start-up failed
    }
    const bool startedUp = !Skel_MainThreadFinished();
    Skel_StopMainThread();

    if (!options.screenshot.empty() && !host->WritePng(options.screenshot.c_str())) {
        fprintf(stderr, "client: could not write %s\n", options.screenshot.c_str());
        return 1;
    }
    if (!startedUp) {
        fprintf(stderr, "client: the native game failed to start\n");
        return 1;
    }
    printf("client: ran %d frames; the game view shows the cleared scene: the world, network and "
           "screens are not built yet.\n",
           frames);
    return 0;
}
