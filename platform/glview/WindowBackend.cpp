// Window back end: an SDL2 window with an OpenGL ES 3 context. The game draws into
// the host's framebuffer object; presenting blits it to the window and swaps. Mouse
// (left button) and fingers become the three touch slots; keys and mouse buttons go to
// the app as the game counts them; game controllers feed the game's two pads
// (GamePads). The window is not resizable, so it stays landscape as created; one a window
// manager resizes all the same shows the game's picture stretched to it, and its mouse is
// mapped back to the game's pixels. Keys go by where they sit, whatever the layout.

#include "platform/glview/Backend.h"
#include "platform/glview/GamePads.h"
#include "platform/glview/KeyCodes.h"
#include "platform/glview/TouchSlots.h"
#include "src/core/DebugLog.h"

#include <GLES3/gl3.h>
#include <SDL.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

// Xlib's, declared here: its header's macros (None, Bool, Status) would spill into the
// files built with this one.
struct _XDisplay;
extern "C" int (*XSetIOErrorHandler(int (*handler)(_XDisplay*)))(_XDisplay*);

namespace glview::detail {
namespace {

// The X connection is gone (the server killed, the session closed): nothing more can be
// drawn or read. Xlib's own handler would exit() from the drawing thread while the game's
// threads still run, and the static destructors would tear their state down under them
// (or wait for ever on a condition they wait on); the process ends at once instead.
int DisplayLost(_XDisplay*)
{
    DebugLog("[Error]: glview: the display's connection went away\n");
    std::fflush(nullptr);
    _exit(1);
}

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

// The game's keyboard word of an SDL key, by where the key sits (its scancode) and never by
// the character the layout gives it: under a Cyrillic layout W still walks, and a key keeps
// its word when the layout changes while it is held. Letters are their upper-case codes,
// the digit row and the punctuation keys the characters of a US keyboard, the number pad
// by its keys (Num Lock aside, so its Enter is not Return), the named keys from 1000
// (escape, F1 to F12, then the editing, arrow, pad and modifier keys in the game's order);
// -1 for a key the game has no word for.
int32_t WindowKeyCode(SDL_Scancode scancode)
{
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return 'A' + int32_t(scancode - SDL_SCANCODE_A);
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return '1' + int32_t(scancode - SDL_SCANCODE_1);
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return kKeyF1 + int32_t(scancode - SDL_SCANCODE_F1);
    switch (scancode) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_SPACE: return ' ';
    case SDL_SCANCODE_MINUS: return '-';
    case SDL_SCANCODE_EQUALS: return '=';
    case SDL_SCANCODE_LEFTBRACKET: return '[';
    case SDL_SCANCODE_RIGHTBRACKET: return ']';
    case SDL_SCANCODE_BACKSLASH: return '\\';
    case SDL_SCANCODE_NONUSBACKSLASH: return '\\';
    case SDL_SCANCODE_SEMICOLON: return ';';
    case SDL_SCANCODE_APOSTROPHE: return '\'';
    case SDL_SCANCODE_GRAVE: return '`';
    case SDL_SCANCODE_COMMA: return ',';
    case SDL_SCANCODE_PERIOD: return '.';
    case SDL_SCANCODE_SLASH: return '/';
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
    case SDL_SCANCODE_ESCAPE: return kKeyEscape;
    case SDL_SCANCODE_INSERT: return kKeyInsert;
    case SDL_SCANCODE_DELETE: return kKeyDelete;
    case SDL_SCANCODE_HOME: return kKeyHome;
    case SDL_SCANCODE_END: return kKeyEnd;
    case SDL_SCANCODE_PAGEUP: return kKeyPageUp;
    case SDL_SCANCODE_PAGEDOWN: return kKeyPageDown;
    case SDL_SCANCODE_UP: return kKeyUp;
    case SDL_SCANCODE_DOWN: return kKeyDown;
    case SDL_SCANCODE_LEFT: return kKeyLeft;
    case SDL_SCANCODE_RIGHT: return kKeyRight;
    case SDL_SCANCODE_SCROLLLOCK: return kKeyScrollLock;
    case SDL_SCANCODE_PAUSE: return kKeyPause;
    case SDL_SCANCODE_BACKSPACE: return kKeyBackspace;
    case SDL_SCANCODE_TAB: return kKeyTab;
    case SDL_SCANCODE_CAPSLOCK: return kKeyCapsLock;
    case SDL_SCANCODE_RETURN: return kKeyReturn;
    case SDL_SCANCODE_LSHIFT: return kKeyLeftShift;
    case SDL_SCANCODE_RSHIFT: return kKeyRightShift;
    case SDL_SCANCODE_LCTRL: return kKeyLeftCtrl;
    case SDL_SCANCODE_RCTRL: return kKeyRightCtrl;
    case SDL_SCANCODE_LALT: return kKeyLeftAlt;
    case SDL_SCANCODE_RALT: return kKeyRightAlt;
    case SDL_SCANCODE_LGUI: return kKeyLeftWin;
    case SDL_SCANCODE_RGUI: return kKeyRightWin;
    case SDL_SCANCODE_APPLICATION: return kKeyMenu;
    default: return -1;
    }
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
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && std::strcmp(driver, "x11") == 0)
            XSetIOErrorHandler(DisplayLost);
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            DebugLog("[Error]: glview: no OpenGL ES 3 context (%s)\n", SDL_GetError());
            return false;
        }
        // The game draws at this size for good; a window resized later (by its manager or
        // a full-screen key) shows the picture stretched to it.
        SDL_GL_GetDrawableSize(window_, &gameWidth_, &gameHeight_);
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
        width = gameWidth_;
        height = gameHeight_;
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
        // The mouse comes in the window's units (points on a high-density screen), fingers
        // as shares of the window; the game takes both in its drawable's pixels, whatever
        // size the window has now.
        const int pixelWidth = gameWidth_, pixelHeight = gameHeight_;
        float scaleX = 1.0f, scaleY = 1.0f;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            // Read at each event: a resize may come in the same poll as a click.
            int windowWidth = 0, windowHeight = 0;
            SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
            scaleX = windowWidth > 0 ? float(pixelWidth) / float(windowWidth) : 1.0f;
            scaleY = windowHeight > 0 ? float(pixelHeight) / float(windowHeight) : 1.0f;
            switch (event.type) {
            case SDL_QUIT:
                return false;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                    return false;
                // The key-ups of what is held now go to another window.
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                    LetGoOfHeld(app);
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
                const int32_t button = WindowMouseButton(event.button.button);
                if (button > 0) {
                    down ? void(buttonsHeld_.insert(button)) : void(buttonsHeld_.erase(button));
                    if (app.mouseButton)
                        app.mouseButton(down, button);
                }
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
            case SDL_KEYUP: {
                // Releases pass even while a text field has the keyboard: a key held when
                // typing began must not stay down in the game. A key goes up with the word
                // its key-down sent.
                const SDL_Scancode scancode = event.key.keysym.scancode;
                const auto held = keysHeld_.find(scancode);
                const int32_t code = held != keysHeld_.end() ? held->second : WindowKeyCode(scancode);
                if (held != keysHeld_.end())
                    keysHeld_.erase(held);
                if (app.key && code >= 0)
                    app.key(false, code);
                break;
            }
            case SDL_KEYDOWN: {
                const SDL_Scancode scancode = event.key.keysym.scancode;
                if (!textInput_) {
                    const int32_t code = WindowKeyCode(scancode);
                    if (app.key && !event.key.repeat && code >= 0) {
                        keysHeld_[scancode] = code;
                        app.key(true, code);
                    }
                    break;
                }
                // Typed text comes as text input, in the layout's characters.
                if (scancode == SDL_SCANCODE_BACKSPACE && app.deleteBackward)
                    app.deleteBackward();
                else if ((scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER) && app.pressReturn)
                    app.pressReturn();
                break;
            }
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

    // Every key and mouse button the app was told is down goes up.
    void LetGoOfHeld(const AppEventHandlers& app)
    {
        for (const auto& [scancode, code] : keysHeld_)
            if (app.key)
                app.key(false, code);
        keysHeld_.clear();
        for (int32_t button : buttonsHeld_)
            if (app.mouseButton)
                app.mouseButton(false, button);
        buttonsHeld_.clear();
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
    int gameWidth_ = 0, gameHeight_ = 0;  // the drawable's size, the window's pixels when made
    bool videoStarted_ = false;
    bool controllersStarted_ = false;
    bool textInput_ = false;
    GamePads pads_;
    std::map<SDL_JoystickID, SDL_GameController*> controllers_;
    TouchSlots slots_;
    std::map<SDL_Scancode, int32_t> keysHeld_;  // keys down in the app, with the word each went down as
    std::set<int32_t> buttonsHeld_;             // the game's mouse buttons down in the app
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
