// Process entry: launches the app with its application delegate in the GL view host
// (a window when a display is there, headless otherwise) and runs its display
// refreshes until the window closes, the process is interrupted or --frames ran.
// With --server the net game joins that game server once it exists.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "app/screens/jobs/JobKit.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/host/ApplicationHost.h"
#include "app/shell/host/GameServerLink.h"
#include "src/skel/apple/MainThread.h"

namespace {

struct Options {
    int width = 1280;
    int height = 720;
    int frames = 0;  // 0: until the window closes or the process is interrupted
    bool headless = false;
    std::string nickname = "Player";
    std::string settingsJson = "{}";
    std::string screenshot;
    std::optional<GameServerAddress> server;
};

volatile std::sig_atomic_t gInterrupted = 0;

void OnSignal(int) { gInterrupted = 1; }

void PrintUsage()
{
    printf("usage: client [--server HOST:PORT] [--headless] [--frames N] [--screenshot FILE]\n"
           "              [--size WxH] [--nick NAME] [--settings JSON] [--data-home DIR]\n"
           "  --server HOST:PORT the game server to join (none: the game does not connect)\n"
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
        } else if (!strcmp(arg, "--server") && value) {
            options.server = ParseGameServerAddress(value);
            if (!options.server) {
                fprintf(stderr, "client: --server wants HOST:PORT (a host name or IPv4 address, a port 1-65535), "
                                "not %s\n", value);
                return false;
            }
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

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
        return 2;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    RegisterJobScreens();
    ApplicationOptions launch;
    launch.width = options.width;
    launch.height = options.height;
    launch.headless = options.headless;
    AppDelegate::LaunchSettings settings{options.nickname, options.settingsJson};
    auto app = ApplicationHost::launch(launch, std::make_shared<AppDelegate>(settings));
    if (!app) {
        fprintf(stderr, "client: no OpenGL ES 3 context could be made (no display and no EGL device)\n");
        return 1;
    }
    const bool window = app->view().Kind() == glview::BackendKind::Window;
    printf("client: game view %dx%d, %s\n", app->view().Width(), app->view().Height(),
           window ? "in a window" : "headless");

    std::optional<GameServerLink> link;
    if (options.server)
        link.emplace(*options.server);
    while (!gInterrupted && (options.frames == 0 || app->frames() < options.frames)) {
        if (!app->runFrame())
            break;  // the window was closed
        if (Skel_MainThreadFinished())
            break;  // start-up failed
        if (link)
            link->Poll();
    }
    const int frames = app->frames();
    const bool startedUp = !Skel_MainThreadFinished();
    app->stopGame();

    if (!options.screenshot.empty() && !app->view().WritePng(options.screenshot.c_str())) {
        fprintf(stderr, "client: could not write %s\n", options.screenshot.c_str());
        return 1;
    }
    app.reset();
    if (!startedUp) {
        fprintf(stderr, "client: the native game failed to start\n");
        return 1;
    }
    const std::string reached = link ? link->summary() : "no game server given (--server HOST:PORT)";
    printf("client: ran %d frames; %s (the world is not built yet).\n", frames, reached.c_str());
    return 0;
}
