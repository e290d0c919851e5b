// Window back end: an SDL2 window with an OpenGL ES 3 context. The game draws into
// the host's framebuffer object; presenting blits it to the window and swaps. Mouse
// (left button) and fingers become the three touch slots; keys and mouse buttons go to
// the app as the game counts them; game controllers feed the game's two pads
// (GamePads). The window is not resizable, so it stays landscape as created.

#include "platform/glview/Backend.h"
#include "platform/glview/GamePads.h"
#include "platform/glview/KeyCodes.h"
#include "platform/glview/TouchSlots.h"
#include "src/core/DebugLog.h"

#include <GLES3/gl3.h>
#include <SDL.h>

#include <cstdint>
#include <map>

namespace glview::detail {
namespace {

// The game's joystick button (1 to 16) of a controller button, 0 for none. Chosen by the
// pad words the game gives them: the face buttons fire (17), sprint or accelerate (16),
// jump or brake (14) and enter (15); the shoulders look left (5) and right (7); back (4)
// and start (6) together close the debug menu; guide changes the view (13); the sticks'
// buttons 18 and 19; the d-pad its four words 8, 11, 9, 10.
int JoystickButton(int controllerButton)
{
    switch (controllerButton) {
    case SDL_CONTROLLER_BUTTON_Y: return 1;
    case SDL_CONTROLLER_BUTTON_X: return 2;
    case SDL_CONTROLLER_BUTTON_A: return 3;
    case SDL_CONTROLLER_BUTTON_B: return 4;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return 5;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return 6;
    case SDL_CONTROLLER_BUTTON_BACK: return 7;
    case SDL_CONTROLLER_BUTTON_START: return 8;
    case SDL_CONTROLLER_BUTTON_GUIDE: return 9;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return 10;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return 11;
    case SDL_CONTROLLER_BUTTON_MISC1: return 12;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return 13;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return 14;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return 15;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return 16;
    default: return 0;
    }
}

// The game's keyboard word of an SDL key: the number pad by where its keys sit (Num Lock
// and the layout aside, so its Enter is not Return), letters upper case, other printable
// keys as they are, the named keys from 1000 (escape, F1 to F12, then the editing, arrow,
// pad and modifier keys in the game's order); -1 for a key the game has no word for.
int32_t WindowKeyCode(const SDL_Keysym& key)
{
    switch (key.scancode) {
    case SDL_SCANCODE_KP_DIVIDE: return kKeyPadDivide;
    case SDL_SCANCODE_KP_MULTIPLY: return kKeyPadTimes;
    case SDL_SCANCODE_KP_MINUS: return kKeyPadMinus;
    case SDL_SCANCODE_KP_PLUS: return kKeyPadPlus;
    case SDL_SCANCODE_KP_ENTER: return kKeyPadEnter;
    case SDL_SCANCODE_KP_1: return kKeyPadEnd;
    case SDL_SCANCODE_KP_2: return kKeyPadDown;
    case SDL_SCANCODE_KP_3: return kKeyPadPageDown;
    case SDL_SCANCODE_KP_4: return kKeyPadLeft;
    case SDL_SCANCODE_KP_5: return kKeyPad5;
    case SDL_SCANCODE_KP_6: return kKeyPadRight;
    case SDL_SCANCODE_KP_7: return kKeyPadHome;
    case SDL_SCANCODE_KP_8: return kKeyPadUp;
    case SDL_SCANCODE_KP_9: return kKeyPadPageUp;
    case SDL_SCANCODE_KP_0: return kKeyPadInsert;
    case SDL_SCANCODE_KP_PERIOD: return kKeyPadDelete;
    case SDL_SCANCODE_NUMLOCKCLEAR: return kKeyNumLock;
    default: break;
    }
    switch (key.sym) {
    case SDLK_ESCAPE: return kKeyEscape;
    case SDLK_INSERT: return kKeyInsert;
    case SDLK_DELETE: return kKeyDelete;
    case SDLK_HOME: return kKeyHome;
    case SDLK_END: return kKeyEnd;
    case SDLK_PAGEUP: return kKeyPageUp;
    case SDLK_PAGEDOWN: return kKeyPageDown;
    case SDLK_UP: return kKeyUp;
    case SDLK_DOWN: return kKeyDown;
    case SDLK_LEFT: return kKeyLeft;
    case SDLK_RIGHT: return kKeyRight;
    case SDLK_SCROLLLOCK: return kKeyScrollLock;
    case SDLK_PAUSE: return kKeyPause;
    case SDLK_BACKSPACE: return kKeyBackspace;
    case SDLK_TAB: return kKeyTab;
    case SDLK_CAPSLOCK: return kKeyCapsLock;
    case SDLK_RETURN: return kKeyReturn;
    case SDLK_LSHIFT: return kKeyLeftShift;
    case SDLK_RSHIFT: return kKeyRightShift;
    case SDLK_LCTRL: return kKeyLeftCtrl;
    case SDLK_RCTRL: return kKeyRightCtrl;
    case SDLK_LALT: return kKeyLeftAlt;
    case SDLK_RALT: return kKeyRightAlt;
    case SDLK_LGUI: return kKeyLeftWin;
    case SDLK_RGUI: return kKeyRightWin;
    case SDLK_APPLICATION: return kKeyMenu;
    default: break;
    }
    if (key.sym >= SDLK_F1 && key.sym <= SDLK_F12)
        return kKeyF1 + static_cast<int32_t>(key.sym - SDLK_F1);
    if (key.sym >= 'a' && key.sym <= 'z')
        return static_cast<int32_t>(key.sym - 'a' + 'A');
    if (key.sym >= ' ' && key.sym < 127)
        return static_cast<int32_t>(key.sym);
    return -1;
}

// The game's mouse button of an SDL one; -1 for a button the game has no number for.
int32_t WindowMouseButton(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return kMouseLeft;
    case SDL_BUTTON_MIDDLE: return kMouseMiddle;
    case SDL_BUTTON_RIGHT: return kMouseRight;
    case SDL_BUTTON_X1: return kMouseX1;
    case SDL_BUTTON_X2: return kMouseX2;
    default: return -1;
    }
}

// Finger ids come from the touch device; the mouse gets an id no finger uses.
constexpr int64_t kMousePointer = INT64_MIN;

class SdlBackend final : public Backend {
public:
    ~SdlBackend() override
    {
        if (context_)
            SDL_GL_DeleteContext(context_);
        if (window_)
            SDL_DestroyWindow(window_);
        for (auto& [id, controller] : controllers_)
            SDL_GameControllerClose(controller);
        if (controllersStarted_)
            SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        if (videoStarted_) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            // The last user shuts SDL down whole (its D-Bus connection included).
            if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
                SDL_Quit();
        }
    }

    bool Init(int width, int height, const char* title)
    {
        // Each input arrives once: no mouse events made from fingers or back.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            DebugLog("[Debug]: glview: no video (%s)\n", SDL_GetError());
            return false;
        }
        videoStarted_ = true;
        // Game controllers are optional: without them the window still plays by touch.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
            controllersStarted_ = true;
        else
            DebugLog("[Debug]: glview: no game controllers (%s)\n", SDL_GetError());
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // The drawable has its own depth; the window needs colour only.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        window_ = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
        if (!window_) {
            DebugLog("[Error]: glview: no window (%s)\n", SDL_GetError());
            return false;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            DebugLog("[Error]: glview: no OpenGL ES 3 context (%s)\n", SDL_GetError());
            return false;
        }
        SDL_GL_SetSwapInterval(1);
        // Text input runs only while the app has a text field focused.
        SDL_StopTextInput();
        return true;
    }

    void SetTextInputActive(bool active) override
    {
        textInput_ = active;
        active ? SDL_StartTextInput() : SDL_StopTextInput();
    }

    // The window manager iconifies it and SDL reports the window minimised.
    void Minimize() override { SDL_MinimizeWindow(window_); }

    std::optional<std::string> ClipboardText() const override
    {
        if (!SDL_HasClipboardText())
            return std::nullopt;
        char* text = SDL_GetClipboardText();
        if (!text)
            return std::nullopt;
        std::string copy = text;
        SDL_free(text);
        return copy;
    }

    BackendKind Kind() const override { return BackendKind::Window; }

    bool MakeCurrent() override
    {
        if (SDL_GL_MakeCurrent(window_, context_) != 0) {
            DebugLog("[Error]: glview: SDL_GL_MakeCurrent failed (%s)\n", SDL_GetError());
            return false;
        }
        return true;
    }

    void DrawableSize(int& width, int& height) const override
    {
        SDL_GL_GetDrawableSize(window_, &width, &height);
    }

    // A pointer to the app's handler or through the touch slots to the game.
    void Pointer(const AppEventHandlers& app, TouchCallback touch, PointerPhase phase, int64_t id, int x, int y)
    {
        if (app.pointer) {
            app.pointer(phase, id, x, y);
            return;
        }
        switch (phase) {
        case PointerPhase::Began:
            slots_.Began(id, x, y, touch);
            break;
        case PointerPhase::Moved:
            slots_.Moved(id, x, y, touch);
            break;
        default:
            slots_.Ended(id, touch);
            break;
        }
    }

    bool PollEvents(TouchCallback touch, const AppEventHandlers& app) override
    {
        int pixelWidth = 0, pixelHeight = 0, windowWidth = 0, windowHeight = 0;
        SDL_GL_GetDrawableSize(window_, &pixelWidth, &pixelHeight);
        SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
        const float scaleX = windowWidth > 0 ? float(pixelWidth) / float(windowWidth) : 1.0f;
        const float scaleY = windowHeight > 0 ? float(pixelHeight) / float(windowHeight) : 1.0f;

        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            switch (event.type) {
            case SDL_QUIT:
                return false;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                    return false;
                if (app.activity && (event.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                                     event.window.event == SDL_WINDOWEVENT_HIDDEN))
                    app.activity(false);
                if (app.activity && (event.window.event == SDL_WINDOWEVENT_RESTORED ||
                                     event.window.event == SDL_WINDOWEVENT_SHOWN))
                    app.activity(true);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (event.button.which == SDL_TOUCH_MOUSEID)
                    break;
                const bool down = event.type == SDL_MOUSEBUTTONDOWN;
                if (event.button.button == SDL_BUTTON_LEFT)
                    Pointer(app, touch, down ? PointerPhase::Began : PointerPhase::Ended, kMousePointer,
                            int(event.button.x * scaleX), int(event.button.y * scaleY));
                if (app.mouseButton && WindowMouseButton(event.button.button) > 0)
                    app.mouseButton(down, WindowMouseButton(event.button.button));
                break;
            }
            case SDL_MOUSEMOTION:
                if ((event.motion.state & SDL_BUTTON_LMASK) && event.motion.which != SDL_TOUCH_MOUSEID)
                    Pointer(app, touch, PointerPhase::Moved, kMousePointer, int(event.motion.x * scaleX),
                            int(event.motion.y * scaleY));
                break;
            case SDL_MOUSEWHEEL: {
                // A notch is a click of the wheel's button: pressed and let go.
                const int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
                if (event.wheel.which == SDL_TOUCH_MOUSEID || notches == 0 || !app.mouseButton)
                    break;
                const int32_t button = notches > 0 ? kMouseWheelUp : kMouseWheelDown;
                app.mouseButton(true, button);
                app.mouseButton(false, button);
                break;
            }
            case SDL_FINGERDOWN:
                Pointer(app, touch, PointerPhase::Began, event.tfinger.fingerId,
                        int(event.tfinger.x * float(pixelWidth)), int(event.tfinger.y * float(pixelHeight)));
                break;
            case SDL_FINGERMOTION:
                Pointer(app, touch, PointerPhase::Moved, event.tfinger.fingerId,
                        int(event.tfinger.x * float(pixelWidth)), int(event.tfinger.y * float(pixelHeight)));
                break;
            case SDL_FINGERUP:
                Pointer(app, touch, PointerPhase::Ended, event.tfinger.fingerId,
                        int(event.tfinger.x * float(pixelWidth)), int(event.tfinger.y * float(pixelHeight)));
                break;
            case SDL_TEXTINPUT:
                if (textInput_ && app.insertText)
                    app.insertText(event.text.text);
                break;
            case SDL_KEYUP:
                // Releases pass even while a text field has the keyboard: a key held when
                // typing began must not stay down in the game.
                if (app.key && WindowKeyCode(event.key.keysym) >= 0)
                    app.key(false, WindowKeyCode(event.key.keysym));
                break;
            case SDL_KEYDOWN:
                if (!textInput_) {
                    if (app.key && !event.key.repeat && WindowKeyCode(event.key.keysym) >= 0)
                        app.key(true, WindowKeyCode(event.key.keysym));
                    break;
                }
                if (event.key.keysym.sym == SDLK_BACKSPACE && app.deleteBackward)
                    app.deleteBackward();
                else if ((event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) &&
                         app.pressReturn)
                    app.pressReturn();
                break;
            case SDL_CONTROLLERDEVICEADDED:
                OpenController(event.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                CloseController(event.cdevice.which);
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                pads_.Button(event.cbutton.which, JoystickButton(event.cbutton.button),
                             event.type == SDL_CONTROLLERBUTTONDOWN);
                break;
            case SDL_CLIPBOARDUPDATE:
                if (app.clipboard)
                    app.clipboard(ClipboardText());
                break;
            default:
                break;
            }
        }
        pads_.Report(app.padButtons);
        return true;
    }

    // A controller came (by device index): it feeds the first free pad, or is let go.
    void OpenController(int deviceIndex)
    {
        SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
        if (!controller)
            return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        if (controllers_.count(id)) {
            SDL_GameControllerClose(controller);  // opened twice: one reference is enough
            return;
        }
        const int pad = pads_.Attach(id);
        if (pad < 0) {
            DebugLog("[Debug]: glview: a third game controller is not used\n");
            SDL_GameControllerClose(controller);
            return;
        }
        controllers_[id] = controller;
    }

    // A controller went (by instance id).
    void CloseController(SDL_JoystickID id)
    {
        auto it = controllers_.find(id);
        if (it == controllers_.end())
            return;
        pads_.Detach(id);
        SDL_GameControllerClose(it->second);
        controllers_.erase(it);
    }

    void Present(unsigned framebuffer, int width, int height) override
    {
        // The blit obeys the scissor test, which the game may have left on.
        GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        if (scissor)
            glDisable(GL_SCISSOR_TEST);
        int windowWidth = 0, windowHeight = 0;
        SDL_GL_GetDrawableSize(window_, &windowWidth, &windowHeight);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, width, height, 0, 0, windowWidth, windowHeight,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        SDL_GL_SwapWindow(window_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        if (scissor)
            glEnable(GL_SCISSOR_TEST);
    }

    void* GetProcAddress(const char* name) override { return SDL_GL_GetProcAddress(name); }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool videoStarted_ = false;
    bool controllersStarted_ = false;
    bool textInput_ = false;
    GamePads pads_;
    std::map<SDL_JoystickID, SDL_GameController*> controllers_;
    TouchSlots slots_;
};

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend(int width, int height, const char* title)
{
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        DebugLog("[Error]: glview: bad window size %dx%d\n", width, height);
        return nullptr;
    }
    auto backend = std::make_unique<SdlBackend>();
    if (!backend->Init(width, height, title))
        return nullptr;
    return backend;
}

}  // namespace glview::detail
