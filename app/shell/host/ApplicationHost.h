#pragma once
// The app in the GL view host: the platform's application loop for this machine. It
// makes the game view's host (an SDL2 window, or headless), sets the main screen from
// the drawable's size, installs the app's resources, launches the application with its
// delegate, and then, once per display refresh: runs the main queue and layout, draws
// the game view when it is the root and the app is active, and composites the app's
// overlay over the game frame. Pointers, text input, the clipboard and minimising go
// to the app, keys and mouse buttons to the game. UI thread (the thread that launches it).

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/shell/host/FramePacer.h"
#include "platform/glview/GLViewHost.h"

class UIApplicationDelegate;
namespace ui {
class Window;
}

struct ApplicationOptions {
    int width = 1280;  // drawable pixels, landscape
    int height = 720;
    bool headless = false;
    // The clock and sleep of the refreshes that draw no game frame (tests give their own).
    FramePacer::Hooks pacing;
    // The UI kit's clock (its timers, animations, scrolling) moves one period of the
    // game's frame limit a refresh instead of with the wall clock, as the game's own time
    // does in a scripted run: a loaded machine plays the screens as an idle one does.
    bool frameClock = false;
};

class ApplicationHost {
public:
    // Null (logged) when no OpenGL ES 3 context can be made.
    static std::unique_ptr<ApplicationHost> launch(const ApplicationOptions& options,
                                                   std::shared_ptr<UIApplicationDelegate> delegate);
    // Ends the game thread and tears the app down before the GL context goes.
    ~ApplicationHost();
    ApplicationHost(const ApplicationHost&) = delete;
    ApplicationHost& operator=(const ApplicationHost&) = delete;

    // One display refresh; false once the window was closed. A refresh that drew no game
    // frame then waits out the game's frame limit.
    bool runFrame();
    // Ends the game thread (serving its draw calls meanwhile); idempotent.
    void stopGame();

    glview::ViewHost& view() { return *view_; }
    ui::Window* window() const;
    int frames() const { return frames_; }
    bool frameClock() const { return frameClock_; }

    // Input as the window hands it over (an input script's too); positions in drawable
    // pixels. A pointer goes to the window, which hit-tests the screens.
    void pointer(glview::PointerPhase phase, int64_t pointer, int x, int y);
    // Text typed into the text field that has the keyboard.
    void insertText(const std::string& utf8);
    // A key (glview::KeyCode): while a text field has the keyboard, Return and Backspace
    // go to it and other keys nowhere, as the window does; else to the game's keyboard,
    // unless a screen keeps the fingers from the game (GUIManager::canPassTouchesToGame).
    // A release always reaches the game.
    void key(bool down, int32_t code);
    // A mouse button (glview::MouseButton) for the game's mouse: pressed while no text
    // field has the keyboard and the screens let fingers through to the game; a release
    // always reaches the game.
    void mouseButton(bool down, int32_t button);
    bool textInputActive() const { return textInput_; }

private:
    ApplicationHost() = default;
    static void DrawFrame();
    // A text field took the keyboard (true) or gave it back: once typing starts, every key
    // and button the game holds is let go, as the game gets none while it lasts.
    void textInputChanged(bool on);
    // Whether the screens let the fingers, and so the keys, through to the game.
    static bool GameTakesInput();
    // Every key and button the game was told is down is let go.
    void letGoOfGameInput();

    std::unique_ptr<glview::ViewHost> view_;
    std::map<int64_t, int> pointerIds_;  // host pointer -> window touch id
    int nextTouchId_ = 1;
    int frames_ = 0;
    bool stopped_ = false;
    bool frameClock_ = false;
    FramePacer pacer_;
    bool gameDrawn_ = false;  // this refresh's draw call drew the game view
    bool textInput_ = false;  // a text field has the keyboard
    std::set<int32_t> keysDown_;     // keys the game was told are down
    std::set<int32_t> buttonsDown_;  // mouse buttons the game was told are down
    int frameLimit_ = 0;      // the game's limit, read while no game thread can change it
};
