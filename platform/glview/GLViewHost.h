#pragma once
// The GL view host: the game view's OpenGL ES 3 context, its drawable and its
// per-refresh draw call. Two back ends sit behind this header: a headless EGL
// context (no display needed; tests and servers) and an SDL2 window (play).
// Game code reaches the machine's GL set-up only through this header.
//
// Threads: the thread that creates a host is its UI thread. The context is current
// there only; every ViewHost method runs there. PostTask, MaxSamples and the group
// markers may be called from any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glview {

// The native draw entry, called once per refresh on the UI thread with the context
// current and the drawable bound (in the app: Skel_DrawFrame).
using DrawCallback = void (*)();

// Touch forwarding as the game expects it: action 0 a finger went down, 2 moved,
// 1 went up; index is the slot (0..2) that changed; then x, y of slots 0, 1, 2 in
// drawable pixels, origin top left, 0, 0 for a free slot (and for the slot whose
// finger just went up). Same shape as Skel_PostMultiTouch.
using TouchCallback = void (*)(int action, int index, int x0, int y0, int x1, int y1, int x2,
                               int y2);

enum class BackendKind { Headless, Window };

// Raw pointer input for an app that hit-tests its own views: one id per pointer while
// it is down (the mouse, or one finger), positions in drawable pixels, top-left origin.
enum class PointerPhase { Began, Moved, Ended, Cancelled };
using PointerCallback = std::function<void(PointerPhase phase, int64_t pointer, int x, int y)>;

// A game controller's report: the pad it feeds (0 the player's, 1 the debug pad) and
// the game's 16 joystick buttons, non-zero when down. Same shape as Skel_PostPadButtons.
using PadButtonsCallback = std::function<void(int pad, const uint8_t* buttons)>;

// What the window reports to an app beyond the game's touches. Unset handlers are
// skipped. All run on the UI thread, from Refresh.
struct AppEventHandlers {
    // When set, pointers go here instead of to the touch-slot callback.
    PointerCallback pointer;
    // System text input (only while SetTextInputActive(true)): typed text (UTF-8),
    // backspace and return.
    std::function<void(const std::string& utf8)> insertText;
    std::function<void()> deleteBackward;
    std::function<void()> pressReturn;
    // The window was minimised or hidden (false), or shown again (true).
    std::function<void(bool active)> activity;
    // The system clipboard changed: its text, or none.
    std::function<void(std::optional<std::string> text)> clipboard;
    // Keyboard: a key went down while no text input runs (repeats are not sent), or went
    // up (always), code as the game's keyboard words count them (KeyCodes.h).
    std::function<void(bool down, int32_t code)> key;
    // Mouse buttons as the game counts them (glview::MouseButton), each press and release;
    // a notch of the wheel is a press and a release of button 4 (up) or 5 (down). The left
    // button is also the pointer above.
    std::function<void(bool down, int32_t button)> mouseButton;
    // Game controllers (GamePads): sent after each poll while a button is held, and once
    // when the last one goes up.
    PadButtonsCallback padButtons;
};

class ViewHost {
public:
    // Headless EGL context (pbuffer, or surfaceless where there is no pbuffer config).
    // Null when no OpenGL ES 3 context can be made.
    static std::unique_ptr<ViewHost> CreateHeadless(int width, int height);
    // SDL2 window with an OpenGL ES 3 context, kept landscape (a portrait size is
    // swapped). Null when there is no display or no context.
    static std::unique_ptr<ViewHost> CreateWindow(int width, int height, const char* title);
    // The window when a display is there, headless otherwise.
    static std::unique_ptr<ViewHost> Create(int width, int height, const char* title);

    ~ViewHost();
    ViewHost(const ViewHost&) = delete;
    ViewHost& operator=(const ViewHost&) = delete;

    BackendKind Kind() const;
    // The drawable's size in pixels (for the window back end the window's pixel size when
    // it was made: a window resized later shows the drawable stretched to it).
    int Width() const;
    int Height() const;

    void SetDrawCallback(DrawCallback draw);
    void SetTouchCallback(TouchCallback touch);
    void SetAppEventHandlers(AppEventHandlers handlers);
    // Starts or stops the system's text input (window; nothing headless).
    void SetTextInputActive(bool active);
    // Sends the view to the background: the window is minimised (headless: there is none);
    // the app hears it through its activity handler (false) at the next refresh.
    void Minimize();
    // The system clipboard's text now, or none (headless: none).
    std::optional<std::string> ClipboardText() const;

    // The app's overlay, composited over every frame after the draw call: RGBA8 with
    // premultiplied alpha, rows top down, width * 4 bytes a row, of the drawable's size.
    // Only (x, y, w, h) changed since the last call. The game's drawable is never drawn
    // over: the composite goes to the framebuffer that is shown.
    void UpdateOverlay(const uint8_t* pixels, int width, int height, int x, int y, int w, int h);

    // One refresh: input (window), the UI thread's queued tasks, the draw call with
    // the drawable bound, then present. Returns false once the window was closed
    // (no draw then).
    bool Refresh();
    // Refreshes until the window closes, or after maxFrames draws when maxFrames > 0.
    // Returns the number of draws made.
    int Run(int maxFrames);

    // What is shown, as RGBA8, top row first: the drawable, with the overlay over it once
    // an overlay was given.
    std::vector<uint8_t> ReadPixels() const;
    // The drawable alone (the game's frame), as RGBA8, top row first.
    std::vector<uint8_t> ReadDrawablePixels() const;
    // Writes ReadPixels() as a PNG file; false (and a log line) on failure.
    bool WritePng(const char* path) const;

    // GL name of the drawable framebuffer object.
    unsigned DrawableFramebuffer() const;

    struct Impl;

private:
    explicit ViewHost(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Queues a task to run on the UI thread before its next draw call. Any thread.
void PostTask(std::function<void()> task);
// Runs the tasks queued so far, in order (the host does this every refresh).
// Tasks posted while it runs wait for the next call.
void RunPendingTasks();

// Binds the drawable framebuffer of the host current on this thread (framebuffer 0
// when there is none). UI thread.
void BindDrawable();

// GL limits and debug markers for threads without a context. MaxSamples is
// GL_MAX_SAMPLES read on the UI thread when the context was made (0 before any).
int MaxSamples();
// The largest drawable side the last context made allows (the smallest of its render
// buffer, texture and viewport limits; 0 before any). A larger drawable is refused.
int MaxDrawableSize();
// Debug group markers: forwarded to GL only on the UI thread and only where the
// driver has the marker extension; no-ops elsewhere.
void PushGroupMarker(const char* label);
void PopGroupMarker();

}  // namespace glview
