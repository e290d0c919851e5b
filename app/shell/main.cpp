// Process entry: launches the app with its application delegate in the GL view host
// (a window when a display is there, headless otherwise) and runs its display
// refreshes until the window closes, the process is interrupted, --frames ran or the
// input script (--input) quits.
// With --server the net game joins that game server once it exists. Before anything
// starts, the flags are checked (--check stops there) and the shipped settings files
// are put into the data folder. Quitting stops every thread in a set order (QuitOrder).

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/account/AuthorizationViewController.h"
#include "app/account/ChooseServerViewController.h"
#include "app/launcher/API.h"
#include "app/launcher/Downloader.h"
#include "app/launcher/LauncherLog.h"
#include "app/launcher/LoadingViewController.h"
#include "app/launcher/StartViewController.h"
#include "app/screens/computer_club/ComputerClubScreens.h"
#include "app/screens/dialog/DialogWindowView.h"
#include "app/screens/donate/DonateScreens.h"
#include "app/screens/pass/BannerViewController.h"
#include "app/screens/driving_school/DrivingSchoolScreens.h"
#include "app/screens/smi_editor/SMIEditorScreens.h"
#include "app/screens/tuning/TuningScreens.h"
#include "app/screens/family/FamilyScreens.h"
#include "app/screens/inventory/InventoryScreens.h"
#include "app/screens/hud/HudScreens.h"
#include "app/screens/interaction/InteractionScreens.h"
#include "app/screens/settings/SettingsScreens.h"
#include "app/screens/pause/PauseScreens.h"
#include "app/screens/rent/RentViewController.h"
#include "app/screens/taxi/TaxiScreens.h"
#include "app/screens/jobs/JobDialogs.h"
#include "app/screens/minigames/MiniGameKit.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/GUIManager.h"
#include "app/shell/PlaceholderScreens.h"
#include "app/shell/host/ApplicationHost.h"
#include "app/shell/host/ClientLog.h"
#include "app/shell/host/ClientOptions.h"
#include "app/shell/host/FrameTiming.h"
#include "app/shell/host/GameServerLink.h"
#include "app/shell/host/InputScript.h"
#include "app/shell/host/ShippedConfig.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/WebClient.h"
#include "platform/foundation/WebWorkers.h"
#include "platform/glview/GLViewHost.h"
#include "platform/ui/RunLoop.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ios.h"
#include "transport/SocketLayer.h"

namespace {

// The signal may be delivered on any of the process's threads (a web worker's, say), so
// the flag is a lock-free atomic rather than a sig_atomic_t, which only a handler on the
// reading thread may set.
std::atomic<bool> gInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnSignal(int) { gInterrupted.store(true); }

// The launcher's lines reach the native log, which only the UI thread writes: through the
// main queue while other threads run (they come from web workers), directly once they
// are joined. Faults the player has to mend (a broken launcher.json) are printed by default.
void RouteLauncherLines(bool throughMainQueue)
{
    auto sink = [throughMainQueue](bool error) {
        return [throughMainQueue, error](const std::string& line) {
            auto write = [error, line] { DebugLog(error ? "[Error]: %s\n" : "[Debug]: %s\n", line.c_str()); };
            if (throughMainQueue)
                ui::MainQueue::async(write);
            else
                write();
        };
    };
    launcher::SetLauncherLogSink(sink(false));
    launcher::SetLauncherErrorSink(sink(true));
}

// The quit order, on every way out once the app's modules are registered: each thread the
// app and the game started is stopped and joined before anything it touches goes, so no
// thread runs on into the statics' teardown. Every web transfer ends at once; the
// downloader's run ends (the files it finished keep their dates); the game thread ends,
// having stopped the net game, the voice, the audio and the engine; the purchase manager
// and the payment provider go; the web workers are joined; then the app, and last the
// tasks still queued for the UI thread.
class QuitOrder {
public:
    explicit QuitOrder(std::unique_ptr<ApplicationHost>& app) : app_(app) {}
    ~QuitOrder()
    {
        stopThreads();
        app_.reset();
        ui::MainQueue::reset();
    }
    QuitOrder(const QuitOrder&) = delete;
    QuitOrder& operator=(const QuitOrder&) = delete;

    // The threads only: the app stays, its view still readable (the last screenshot).
    void stopThreads()
    {
        if (stopped_)
            return;
        stopped_ = true;
        foundation::WebStop::process().stop();
        if (auto downloader = launcher::Downloader::shared()) {
            downloader->stop();
            launcher::Downloader::setShared(nullptr);
        }
        if (app_)
            app_->stopGame();
        ShutDownDonateScreens();
        foundation::WebWorkers::shutDown();
        // Only this thread is left: a later launcher line goes straight to the native log
        // rather than to a main queue that is about to go.
        RouteLauncherLines(false);
    }

private:
    std::unique_ptr<ApplicationHost>& app_;
    bool stopped_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    // Each line shows when it is printed, also through a pipe or into a log file.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    ClientOptions options;
    std::string refused;
    if (!ParseClientOptions(argc, argv, options, refused)) {
        fprintf(stderr, "client: %s\n", refused.c_str());
        return 2;
    }
    if (options.help) {
        fputs(ClientUsage(), stdout);
        return 0;
    }
    // Found now rather than after the last frame.
    if (!options.screenshot.empty()) {
        if (const std::string problem = ScreenshotPathProblem(options.screenshot); !problem.empty()) {
            fprintf(stderr, "client: --screenshot %s: %s\n", options.screenshot.c_str(), problem.c_str());
            return 2;
        }
    }
    std::optional<InputScript> script;
    if (!options.input.empty()) {
        std::string problem;
        script = InputScript::Load(options.input, &problem);
        if (!script) {
            fprintf(stderr, "client: --input %s: %s\n", options.input.c_str(), problem.c_str());
            return 2;
        }
    }
    if (options.dataHome) {
        if (const std::string problem = DataHomeProblem(*options.dataHome); !problem.empty()) {
            fprintf(stderr, "client: --data-home %s: %s\n", options.dataHome->c_str(), problem.c_str());
            return 2;
        }
    }
    if (options.server) {
        // Before anything connects: a host that does not resolve is the user's to fix.
        const HostLookup lookup = SocketLayer::LookUpHost(options.server->host.c_str());
        if (!lookup.Found()) {
            fprintf(stderr, "client: --server %s: %s\n", options.server->text().c_str(), lookup.error.c_str());
            return 2;
        }
        options.server->resolved = lookup.dotted;
    }
    if (options.checkOnly)
        return 0;
    if (!options.nicknameNotice.empty())
        printf("client: %s\n", options.nicknameNotice.c_str());

    InstallClientLog(options.verbose);
    if (options.dataHome)
        setenv("KESTREL_DATA_HOME", options.dataHome->c_str(), 1);
    for (const std::string& line :
         InstallShippedConfig(GAME_CONFIG_DIR, foundation::ApplicationSupportDirectory() + "/files/config"))
        printf("client: %s\n", line.c_str());
    fflush(stdout);
    if (options.server) {
        // The launcher may come before the game: a server this client cannot configure
        // for is refused now, not after the player pressed Play.
        std::string failure;
        if (!CheckProtocolSettingsForJoin(&failure)) {
            printf("client: could not join the game server at %s: %s.\n", options.server->text().c_str(),
                   failure.c_str());
            return 1;
        }
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // A closed terminal ends the client as an interrupt does, with its last line.
    std::signal(SIGHUP, OnSignal);

    std::unique_ptr<ApplicationHost> app;
    QuitOrder quit(app);
    RegisterMiniGameScreens();
    RegisterAccountScreens();
    RegisterLoginScreens();
    RegisterJobDialogScreens();
    RegisterInventoryScreens();
    RegisterHudScreens();
    RegisterInteractionScreens();
    RegisterSettingsScreens();
    RegisterPauseScreens();
    RegisterFamilyScreens();
    RegisterFactionScreens();
    RegisterDialogWindow();
    RegisterDonateScreens();
    RegisterBannerScreen();
    RegisterDrivingSchoolScreens();
    RegisterComputerClubScreens();
    RegisterRentScreens();
    RegisterTaxiScreens();
    RegisterSMIEditorScreens();
    RegisterTuningScreens();
    ApplicationOptions launch;
    launch.width = options.width;
    launch.height = options.height;
    launch.headless = options.headless;
    RouteLauncherLines(true);
    // A run that skips the launcher reads the web catalogues the run command put into the
    // data folder, laid out as the web API serves them (docs/local-web-api.md).
    if (options.nicknameGiven) {
        const std::string catalogues = foundation::ApplicationSupportDirectory() + "/web";
        if (std::filesystem::is_directory(catalogues)) {
            auto api = std::make_shared<launcher::API>();
            launcher::API::setShared(api);
            api->loadAllFromFolder(catalogues);
        }
    }
    GUIManager::registerScreen("LoadingViewController", [](const std::string&, const GUIManager::ScreenChoice&) {
        return std::make_shared<LoadingViewController>(1);
    });
    // Without --nick the app starts on the launcher; with it, the game starts at once.
    if (!options.nicknameGiven) {
        AppDelegate::setLauncherMaker([](const AppDelegate::LaunchSettings&) {
            return std::make_shared<LoadingViewController>();
        });
        LoadingViewController::setStartScreenMaker([] { return std::make_shared<StartViewController>(); });
    } else if (!options.settingsGiven) {
        // The game gets the settings the settings screen keeps, as the launcher's Play passes them.
        AppDelegate::setLauncherMaker([](const AppDelegate::LaunchSettings& launchSettings) {
            return std::make_shared<LauncherPlaceholder>(launchSettings.nickname, CurrentSettingsJson());
        });
    }
    // A script counts in frames: each of the game's frames is one period of its frame
    // limit of game time, so a loaded machine plays the script as an idle one does.
    SkelFixedFrameTime = script.has_value();
    launch.frameClock = script.has_value();
    if (options.animViewer)
        Skel_SetCommandLine({"-animviewer"});
    AppDelegate::LaunchSettings settings{options.nickname, options.settingsJson};
    app = ApplicationHost::launch(launch, std::make_shared<AppDelegate>(settings));
    if (!app) {
        const int limit = glview::MaxDrawableSize();
        if (limit > 0 && (options.width > limit || options.height > limit)) {
            fprintf(stderr, "client: --size %dx%d: this GL context allows at most %d pixels a side\n", options.width,
                    options.height, limit);
            return 2;
        }
        fprintf(stderr, "client: no OpenGL ES 3 context could be made (no display and no EGL device)\n");
        return 1;
    }
    const bool window = app->view().Kind() == glview::BackendKind::Window;
    printf("client: game view %dx%d, %s\n", app->view().Width(), app->view().Height(),
           window ? "in a window" : "headless");
    if (!window && !options.headless) {
        const char* display = getenv("DISPLAY");
        const char* wayland = getenv("WAYLAND_DISPLAY");
        const bool named = (display && *display) || (wayland && *wayland);
        printf("client: %s, so the game view is headless: nothing shows, and only an input script "
               "(--input FILE) can answer the screens\n",
               named ? "no window could be opened on the display" : "no display found (DISPLAY and WAYLAND_DISPLAY are not set)");
    }

    std::optional<GameServerLink> link;
    if (options.server)
        link.emplace(*options.server);
    // A --frames run times its frames once the game got going: in the game with a server,
    // from the start without one.
    FrameTiming timing(options.warmUpFrames);
    std::unique_ptr<InputScriptTarget> scriptTarget;
    if (script)
        scriptTarget = MakeHostInputTarget(*app, [&link](GameMoment moment) { return link && link->reached(moment); });
    bool scriptFailed = false;
    while (!gInterrupted && (options.frames == 0 || app->frames() < options.frames)) {
        if (script) {
            const InputScript::Status status = script->step(app->frames() + 1, *scriptTarget);
            if (status == InputScript::Status::Quit)
                break;
            if (status == InputScript::Status::Failed) {
                printf("client: --input %s %s\n", options.input.c_str(), script->failure().c_str());
                scriptFailed = true;
                break;
            }
        }
        if (!app->runFrame())
            break;  // the window was closed
        if (Skel_MainThreadFinished())
            break;  // start-up failed
        if (link) {
            link->Poll();
            if (link->failed())
                break;  // it can never join: no point running on
        }
        timing.afterFrame(!link || link->inGame(), app->frames());
    }
    const int frames = app->frames();
    const std::string timed = options.frames > 0 ? timing.report(link ? "getting into the game" : "the start", frames)
                                                 : std::string();
    const bool startedUp = !Skel_MainThreadFinished();
    scriptTarget.reset();
    quit.stopThreads();

    if (!options.screenshot.empty() && !app->view().WritePng(options.screenshot.c_str())) {
        fprintf(stderr, "client: could not write %s\n", options.screenshot.c_str());
        return 1;
    }
    if (scriptFailed)
        return 1;
    if (!startedUp) {
        fprintf(stderr, "client: the native game failed to start\n");
        return 1;
    }
    if (!timed.empty())
        printf("%s\n", timed.c_str());
    const std::string reached = link ? link->summary() : "no game server given (--server HOST:PORT)";
    printf("client: ran %d frames; %s.\n", frames, reached.c_str());
    return link && link->failed() ? 1 : 0;
}
