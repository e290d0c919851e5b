#include "app/shell/host/ApplicationHost.h"

#include "app/shell/GLKView.h"
#include "app/shell/GUIManager.h"
#include "app/shell/UIApplication.h"
#include "app/shell/UIPasteboard.h"
#include "app/shell/UIScreen.h"
#include "app/shell/ui/ShellInterfaceClasses.h"
#include "platform/glview/KeyCodes.h"
#include "platform/ui/Image.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/Window.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ios.h"

namespace {

// The host whose frame is being drawn (one app per process).
ApplicationHost* gCurrent = nullptr;

// The kit's clock of a frame-clocked host; never destroyed, as another thread may still
// read it while the host goes.
ui::ManualClock& FrameClock()
{
    static ui::ManualClock* clock = new ui::ManualClock();
    return *clock;
}

// The game view's context: the host's, current on the UI thread.
class HostContext final : public EAGLContext {
public:
    bool makeCurrent() override { return true; }
    void bindDrawable() override { glview::BindDrawable(); }
};

}  // namespace

std::unique_ptr<ApplicationHost> ApplicationHost::launch(const ApplicationOptions& options,
                                                         std::shared_ptr<UIApplicationDelegate> delegate)
{
    if (gCurrent) {
        DebugLog("[Error]: the app is already running\n");
        return nullptr;
    }
    std::unique_ptr<ApplicationHost> app(new ApplicationHost());
    app->pacer_ = FramePacer(options.pacing);
    app->frameClock_ = options.frameClock;
    if (app->frameClock_) {
        FrameClock().set(ui::SystemClock().now());
        ui::SetClock(&FrameClock());
    }
    app->view_ = options.headless ? glview::ViewHost::CreateHeadless(options.width, options.height)
                                  : glview::ViewHost::Create(options.width, options.height, "Kestrel Vale");
    if (!app->view_)
        return nullptr;
    gCurrent = app.get();

    const int width = app->view_->Width(), height = app->view_->Height();
    UIScreen& screen = UIScreen::main();
    screen = UIScreen::forPixels(width, height);
    screen.maximumFramesPerSecond = 60;

    ui::Image::addSearchPath(GAME_RESOURCE_DIR "/images");
    ui::InterfaceFile::addSearchPath(GAME_RESOURCE_DIR "/interface");
    RegisterShellInterfaceClasses();
    EAGLContext::setFactory([] { return std::make_shared<HostContext>(); });
    UIPasteboard::general().setString(app->view_->ClipboardText());

    glview::ViewHost& view = *app->view_;
    view.SetDrawCallback(&ApplicationHost::DrawFrame);
    glview::AppEventHandlers handlers;
    ApplicationHost* self = app.get();
    handlers.pointer = [self](glview::PointerPhase phase, int64_t id, int x, int y) { self->pointer(phase, id, x, y); };
    handlers.insertText = [self](const std::string& text) { self->insertText(text); };
    handlers.deleteBackward = [self] {
        if (ui::Window* w = self->window())
            w->deleteBackward();
    };
    handlers.pressReturn = [self] {
        if (ui::Window* w = self->window())
            w->pressReturn();
    };
    handlers.activity = [](bool active) {
        active ? UIApplication::shared().becomeActive() : UIApplication::shared().resignActive();
    };
    handlers.clipboard = [](std::optional<std::string> text) { UIPasteboard::general().setString(std::move(text)); };
    // The window's keys go to the game's keyboard (the pad reads them in its next frame).
    handlers.key = [self](bool down, int32_t code) { self->key(down, code); };
    handlers.mouseButton = [self](bool down, int32_t button) { self->mouseButton(down, button); };
    // Game controllers feed the player's pad and the debug pad.
    handlers.padButtons = [](int pad, const uint8_t* buttons) { Skel_PostPadButtons(pad, buttons); };
    view.SetAppEventHandlers(std::move(handlers));

    UIApplication& application = UIApplication::shared();
    // Sent to the background, the window is minimised; the app then resigns active.
    application.setSuspendHandler([self] {
        DebugLog("[Debug]: app: sent to the background (the window is minimised)\n");
        self->view_->Minimize();
    });
    application.setDelegate(std::move(delegate));
    application.delegate()->didFinishLaunching();
    if (ui::Window* w = app->window())
        w->setTextInputHandler([self](bool on) { self->textInputChanged(on); });
    // As the platform does right after launch.
    application.becomeActive();
    return app;
}

ApplicationHost::~ApplicationHost()
{
    stopGame();
    GUIManager::shared().reset();
    UIApplication::shared().setSuspendHandler(nullptr);
    UIApplication::shared().setDelegate(nullptr);
    EAGLContext::setFactory(nullptr);
    if (view_)
        view_->SetAppEventHandlers({});
    if (frameClock_)
        ui::SetClock(nullptr);
    if (gCurrent == this)
        gCurrent = nullptr;
}

ui::Window* ApplicationHost::window() const
{
    return UIApplication::shared().firstWindow();
}

void ApplicationHost::stopGame()
{
    if (stopped_)
        return;
    stopped_ = true;
    Skel_StopMainThread();
}

bool ApplicationHost::runFrame()
{
    // A screen that keeps the fingers from the game keeps the keys too: what the game holds
    // is let go as the screen comes up, as its fingers are.
    if ((!keysDown_.empty() || !buttonsDown_.empty()) && !GameTakesInput())
        letGoOfGameInput();
    if (frameClock_) {
        // The refresh's period: the game's limit as it stands, 60 a second when unset.
        if (!SkelThreadStarted)
            frameLimit_ = SkelGlobals.maxFps;
        const int limit = frameLimit_ > 0 ? frameLimit_ : 60;
        FrameClock().advance(1.0 / limit);
    }
    if (ui::Window* w = window()) {
        w->update();
        ui::PixelRect dirty = w->render();
        if (!dirty.empty())
            view_->UpdateOverlay(w->pixels(), w->pixelWidth(), w->pixelHeight(), dirty.x, dirty.y, dirty.width,
                                 dirty.height);
    }
    gameDrawn_ = false;
    if (!view_->Refresh())
        return false;
    ++frames_;
    // The frame limit is the game's (its settings change it on the game thread, so it is
    // read only before that thread runs).
    if (!SkelThreadStarted)
        frameLimit_ = SkelGlobals.maxFps;
    if (gameDrawn_)
        pacer_.reset();
    else
        pacer_.wait(frameLimit_);
    return true;
}

void ApplicationHost::DrawFrame()
{
    // While the app is not active the platform stops the game view's draws.
    if (!gCurrent || !UIApplication::shared().isActive())
        return;
    if (ui::Window* w = gCurrent->window())
        if (auto* game = dynamic_cast<GLKViewController*>(w->rootViewController())) {
            gCurrent->gameDrawn_ = true;
            game->displayRefresh();
        }
}

void ApplicationHost::pointer(glview::PointerPhase phase, int64_t pointer, int x, int y)
{
    ui::Window* w = window();
    if (!w)
        return;
    if (phase == glview::PointerPhase::Began) {
        int id = nextTouchId_++;
        pointerIds_[pointer] = id;
        w->touchBegan(id, x, y);
        return;
    }
    auto it = pointerIds_.find(pointer);
    if (it == pointerIds_.end())
        return;
    int id = it->second;
    switch (phase) {
    case glview::PointerPhase::Moved:
        w->touchMoved(id, x, y);
        break;
    case glview::PointerPhase::Ended:
        w->touchEnded(id, x, y);
        pointerIds_.erase(it);
        break;
    default:
        w->touchCancelled(id);
        pointerIds_.erase(it);
        break;
    }
}

void ApplicationHost::insertText(const std::string& utf8)
{
    if (ui::Window* w = window())
        w->insertText(utf8);
}

void ApplicationHost::key(bool down, int32_t code)
{
    if (!down) {
        keysDown_.erase(code);
        Skel_PostKey(0, code);
        return;
    }
    if (!textInput_) {
        if (GameTakesInput() && Skel_PostKey(1, code))
            keysDown_.insert(code);
        return;
    }
    ui::Window* w = window();
    if (!w)
        return;
    if (code == glview::kKeyReturn)
        w->pressReturn();
    else if (code == glview::kKeyBackspace)
        w->deleteBackward();
}

void ApplicationHost::mouseButton(bool down, int32_t button)
{
    if (!down) {
        buttonsDown_.erase(button);
        Skel_PostMouseButton(0, button);
    } else if (!textInput_ && GameTakesInput() && Skel_PostMouseButton(1, button)) {
        buttonsDown_.insert(button);
    }
}

void ApplicationHost::textInputChanged(bool on)
{
    textInput_ = on;
    view_->SetTextInputActive(on);
    if (on)
        letGoOfGameInput();
}

bool ApplicationHost::GameTakesInput() { return GUIManager::shared().canPassTouchesToGame(); }

void ApplicationHost::letGoOfGameInput()
{
    for (int32_t code : keysDown_)
        Skel_PostKey(0, code);
    keysDown_.clear();
    for (int32_t button : buttonsDown_)
        Skel_PostMouseButton(0, button);
    buttonsDown_.clear();
}
