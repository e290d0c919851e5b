// Window back end: an SDL2 window with an OpenGL ES 3 context. The game draws into
// the host's framebuffer object; presenting blits it to the window and swaps. Mouse
// (left button) and fingers become the three touch slots. The window is not
// resizable, so it stays landscape as created.

#include "platform/glview/Backend.h"
#include "platform/glview/KeyCodes.h"
#include "platform/glview/TouchSlots.h"
#include "src/core/DebugLog.h"

#include <GLES3/gl3.h>
#include <SDL.h>

#include <cstdint>

namespace glview::detail {
namespace {

// The game's keyboard word of an SDL key: letters upper case, other printable keys as
// they are, the named keys from 1000 (escape, F1 to F12, then the editing, arrow, pad
// and modifier keys in the game's order); -1 for a key the game has no word for.
int32_t WindowKeyCode(SDL_Keycode key)
{
    switch (key) {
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
    case SDLK_BACKSPACE: return kKeyBackspace;
    case SDLK_TAB: return kKeyTab;
    case SDLK_CAPSLOCK: return kKeyCapsLock;
    case SDLK_RETURN: case SDLK_KP_ENTER: return kKeyReturn;
    case SDLK_LSHIFT: return kKeyLeftShift;
    case SDLK_RSHIFT: return kKeyRightShift;
    case SDLK_LCTRL: return kKeyLeftCtrl;
    case SDLK_RCTRL: return kKeyRightCtrl;
    case SDLK_LALT: return kKeyLeftAlt;
    case SDLK_RALT: return kKeyRightAlt;
    default: break;
    }
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return kKeyF1 + static_cast<int32_t>(key - SDLK_F1);
    if (key >= 'a' && key <= 'z')
        return static_cast<int32_t>(key - 'a' + 'A');
    if (key >= ' ' && key < 127)
        return static_cast<int32_t>(key);
    return -1;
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
                if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
                    Pointer(app, touch, PointerPhase::Began, kMousePointer, int(event.button.x * scaleX),
                            int(event.button.y * scaleY));
                break;
            case SDL_MOUSEMOTION:
                if ((event.motion.state & SDL_BUTTON_LMASK) && event.motion.which != SDL_TOUCH_MOUSEID)
                    Pointer(app, touch, PointerPhase::Moved, kMousePointer, int(event.motion.x * scaleX),
                            int(event.motion.y * scaleY));
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
                    Pointer(app, touch, PointerPhase::Ended, kMousePointer, int(event.button.x * scaleX),
                            int(event.button.y * scaleY));
                break;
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
                if (!textInput_ && app.key && WindowKeyCode(event.key.keysym.sym) >= 0)
                    app.key(false, WindowKeyCode(event.key.keysym.sym));
                break;
            case SDL_KEYDOWN:
                if (!textInput_) {
                    if (app.key && !event.key.repeat && WindowKeyCode(event.key.keysym.sym) >= 0)
                        app.key(true, WindowKeyCode(event.key.keysym.sym));
                    break;
                }
                if (event.key.keysym.sym == SDLK_BACKSPACE && app.deleteBackward)
                    app.deleteBackward();
                else if ((event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) &&
                         app.pressReturn)
                    app.pressReturn();
                break;
            case SDL_CLIPBOARDUPDATE:
                if (app.clipboard)
                    app.clipboard(ClipboardText());
                break;
            default:
                break;
            }
        }
        return true;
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
    bool textInput_ = false;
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
