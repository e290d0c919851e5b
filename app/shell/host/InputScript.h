#pragma once
// The input script of a headless run (--input FILE): keys, taps and text at frame numbers,
// so that a run with no one at the keyboard (a test, a CI job) can pass the launcher's
// prompts, enter the game and walk and drive, and take screenshots on the way. Test
// tooling, not a way to play.
//
// One line, one step: WHEN COMMAND [ARGUMENTS]; '#' starts a comment. WHEN is a frame
// number (the client's refreshes count from 1) or +N, N frames after the step before
// ran. Steps run in order, each at the start of its frame (a frame already past runs at
// once). Commands:
//   tap X Y [FRAMES]     a finger down at pixel X,Y of the game view, up FRAMES later (3)
//   key NAME [FRAMES]    a key held down for FRAMES (3); names as glview::KeyCodeNamed
//   mouse NAME [FRAMES]  a mouse button held down for FRAMES (3) for the game's mouse:
//                        Left, Middle, Right, WheelUp, WheelDown, X1, X2
//   text TEXT            TEXT (the rest of the line, UTF-8) typed into the text field
//                        that has the keyboard
//   shot FILE            what is shown, written as a PNG (its folder must exist)
//   mark TEXT            a line "client: mark TEXT at frame N" on the standard output, at
//                        once, so that a tool beside the run follows it frame by frame
//   wait SCREEN [FRAMES] the script waits until a screen of that class is shown (at most
//                        FRAMES, 1800); "wait playing" until the player is in the game,
//                        "wait spawned" until its character is, "wait seated" until that
//                        sits in a vehicle, "wait player" until another player is in it too
//   quit                 ends the run
// UI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ApplicationHost;

// What a script's game waits wait for: the player in the game, its character in it, that
// character seated in a vehicle, another player in the game with this one, the camera at
// the fixed point the server placed it at, the server's player list in, a pickup the
// server made in the game, that character holding a weapon, that character in the air on
// foot (falling or jumping).
enum class GameMoment {
    Playing,
    Spawned,
    Seated,
    AnotherPlayer,
    CameraPlaced,
    PlayerListIn,
    PickupMade,
    Armed,
    Airborne,
};

// What a script acts on: the app as the window would drive it.
class InputScriptTarget {
public:
    virtual ~InputScriptTarget() = default;
    virtual void touch(bool down, int x, int y) = 0;  // one finger of the script's own
    virtual void touchMove(int x, int y) = 0;         // that finger, down, moved to x, y
    virtual void key(bool down, int32_t code) = 0;
    virtual void mouseButton(bool down, int32_t button) = 0;
    virtual void typeText(const std::string& utf8) = 0;
    virtual bool writeShot(const std::string& path) = 0;
    // The script reached a mark at that frame.
    virtual void mark(const std::string& text, int frame) = 0;
    // A view controller of that class is on screen (the window's root, its children and
    // what they present, at any depth).
    virtual bool screenShown(const std::string& className) = 0;
    // How far the game has got (the waits "playing", "spawned", "seated", "player", "placed",
    // "listed", "pickup", "armed" and "airborne").
    virtual bool reached(GameMoment moment) = 0;
};

class InputScript {
public:
    enum class Status { Running, Finished, Quit, Failed };

    // The script in text, or nothing with "line N: why" in *error.
    static std::optional<InputScript> Parse(const std::string& text, std::string* error);
    // The same from a file (at most 1 MiB); *error names what is wrong with the file.
    static std::optional<InputScript> Load(const std::string& path, std::string* error);

    // At the start of refresh `frame` (counting from 1): the steps that are due, and the
    // ends of held keys and fingers. Finished once every step ran and nothing is held;
    // Failed when a wait ran out (failure() says which) or a shot could not be written.
    Status step(int frame, InputScriptTarget& target);
    const std::string& failure() const { return failure_; }

    struct Step {
        enum class Kind { Tap, Drag, Key, Mouse, Text, Shot, Mark, Wait, Quit } kind;
        int line = 0;
        bool relative = false;  // when is frames after the step before ran
        int when = 0;
        int x = 0, y = 0;
        int toX = 0, toY = 0;  // where a drag ends
        int32_t code = 0;     // the key or mouse button
        int frames = 0;       // held for, or waited at most
        std::string text;     // the text, the file, the mark, or the screen waited for
    };
    const std::vector<Step>& steps() const { return steps_; }

private:
    struct Release {
        int frame;
        Step::Kind what;  // Tap, Drag, Key or Mouse
        int32_t code;
        int x, y;             // where the finger lifts
        int from = 0;         // a drag: the frame it began at, from fromX, fromY
        int fromX = 0, fromY = 0;
    };
    static std::pair<int, int> DragAt(const Release& drag, int frame);

    std::vector<Step> steps_;
    size_t next_ = 0;
    int lastRan_ = 0;       // the frame the step before ran at
    int waitingSince_ = 0;  // the frame the current wait began (0: none)
    std::vector<Release> releases_;
    std::string failure_;
};

// The app in the host as a script's target; `reached` says how far the game has got (the
// client's server link).
std::unique_ptr<InputScriptTarget> MakeHostInputTarget(ApplicationHost& app,
                                                       std::function<bool(GameMoment)> reached);
