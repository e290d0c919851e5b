// The input script: reading it (1), running it frame by frame (2), and the app in the
// host as its target (3).

#include "app/shell/host/InputScript.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string_view>

#include "app/shell/host/ApplicationHost.h"
#include "platform/glview/KeyCodes.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

// Load reads one byte more than this, so a file of exactly this size passes and a longer one is
// caught without being read to its end.
constexpr size_t kMaxScriptBytes = 1 << 20;
constexpr int kDefaultHold = 3;
constexpr int kDefaultWait = 1800;
// Frames and counts beyond this are typing errors, not runs.
constexpr int kMaxFrame = 100000000;

// ---- 1. Reading ----------------------------------------------------------------------------

std::vector<std::string_view> Words(std::string_view line)
{
    // The words are views into the caller's line and last only as long as its characters: in Parse
    // they go stale at the next getline, so a step copies the text it keeps. A run of blanks is
    // one gap, so no word is empty.
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The whole word has to be the number: "12x" leaves a character over and is refused, as are an
// empty word and a value too large for an int. The lower bound is 0 for pixels and +N, 1 for frame
// numbers and holds, so negative numbers fail too.
std::optional<int> Number(std::string_view word, int least)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || value < least || value > kMaxFrame)
        return std::nullopt;
    return value;
}

// The text after the first two words of the line ("WHEN text ..."), as typed.
std::string RestAfterTwoWords(std::string_view line)
{
    // Only one blank after the second word is dropped; further ones belong to the text, so "5 text
    // hi" gives " hi". A line that ends with its second word gives an empty string, which Parse
    // refuses.
    size_t i = 0;
    for (int word = 0; word < 2; ++word) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
    }
    if (i < line.size())
        ++i;  // the one separator
    return std::string(line.substr(i));
}

// A wait's word for how far the game has got; nothing for a screen's class.
std::optional<GameMoment> GameMomentNamed(const std::string& word)
{
    static constexpr std::pair<std::string_view, GameMoment> kMoments[] = {{"playing", GameMoment::Playing},
                                                                          {"spawned", GameMoment::Spawned},
                                                                          {"seated", GameMoment::Seated},
                                                                          {"player", GameMoment::AnotherPlayer},
                                                                          {"placed", GameMoment::CameraPlaced},
                                                                          {"listed", GameMoment::PlayerListIn},
                                                                          {"pickup", GameMoment::PickupMade},
                                                                          {"armed", GameMoment::Armed},
                                                                          {"airborne", GameMoment::Airborne}};
    for (const auto& [name, moment] : kMoments)
        if (word == name)
            return moment;
    return std::nullopt;
}

}  // namespace

// Stops at the first bad line, so the caller gets a whole script or none. Key and button names are
// looked up here, but whether a screen ever comes or a shot can be written shows only when step
// gets there.
std::optional<InputScript> InputScript::Parse(const std::string& text, std::string* error)
{
    InputScript script;
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    auto fail = [&](const std::string& why) -> std::optional<InputScript> {
        if (error)
            *error = "line " + std::to_string(number) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(lines, raw)) {
        ++number;
        // getline drops only the '\n'; with Windows line ends the '\r' would otherwise stick to
        // the last word and spoil a number or a file name.
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        std::string_view line = raw;
        // Settled before the cut at '#', which would take away part of the typed text: "5 text
        // a#b" types a#b, while "5 tap 1 2 # go" loses its comment.
        const bool isText = Words(line).size() >= 2 && Words(line)[1] == "text";
        // A text step keeps its '#'s: they are what is typed.
        if (!isText)
            line = line.substr(0, line.find('#'));
        const std::vector<std::string_view> words = Words(line);
        if (words.empty())
            continue;
        Step step;
        step.line = number;
        std::string_view when = words[0];
        // from_chars takes no '+', so the sign comes off before the number is read. +0 is allowed
        // and runs the step in the same frame as the one before.
        step.relative = when[0] == '+';
        if (step.relative)
            when.remove_prefix(1);
        const auto frame = Number(when, step.relative ? 0 : 1);
        if (!frame)
            return fail("\"" + std::string(words[0]) + "\" is not a frame: a number from 1, or +N after the step before");
        step.when = *frame;
        if (words.size() < 2)
            return fail("a frame with no command");
        const std::string_view command = words[1];
        const size_t args = words.size() - 2;
        // The index counts WHEN and COMMAND too: in "10 tap 5 6 7" the hold is words[4]. A missing
        // word gives the fallback; one that is there but wrong gives nothing, and the command is
        // refused.
        auto optionalFrames = [&](size_t index, int fallback) -> std::optional<int> {
            return words.size() > index ? Number(words[index], 1) : std::optional<int>(fallback);
        };
        if (command == "tap") {
            const auto x = args >= 2 ? Number(words[2], 0) : std::nullopt;
            const auto y = args >= 2 ? Number(words[3], 0) : std::nullopt;
            const auto hold = optionalFrames(4, kDefaultHold);
            if (!x || !y || !hold || args > 3)
                return fail("tap wants X Y [FRAMES]: pixels of the game view, and frames the finger stays down");
            step.kind = Step::Kind::Tap;
            step.x = *x;
            step.y = *y;
            step.frames = *hold;
        } else if (command == "drag") {
            std::optional<int> at[4];
            for (size_t i = 0; i < 4; ++i)
                at[i] = args >= 4 ? Number(words[2 + i], 0) : std::nullopt;
            const auto frames = optionalFrames(6, kDefaultHold);
            if (!at[0] || !at[1] || !at[2] || !at[3] || !frames || args > 5)
                return fail("drag wants X Y TOX TOY [FRAMES]: pixels of the game view where the finger goes down "
                            "and where it lifts, and the frames it moves for");
            step.kind = Step::Kind::Drag;
            step.x = *at[0];
            step.y = *at[1];
            step.toX = *at[2];
            step.toY = *at[3];
            step.frames = *frames;
        } else if (command == "key") {
            const int32_t code = args >= 1 ? glview::KeyCodeNamed(words[2]) : -1;
            const auto hold = optionalFrames(3, kDefaultHold);
            // The count is checked first because the messages after it quote words[2]; mouse keeps
            // the same order.
            if (args < 1 || args > 2)
                return fail("key wants NAME [FRAMES]");
            if (code < 0)
                return fail("no key is named \"" + std::string(words[2]) +
                            "\" (A-Z, 0-9, Up, Down, Left, Right, Shift, Space, Return, Escape, Keypad0, "
                            "KeypadEnter, ...)");
            if (!hold)
                return fail("key " + std::string(words[2]) + ": FRAMES must be a whole number from 1");
            step.kind = Step::Kind::Key;
            step.code = code;
            step.frames = *hold;
        } else if (command == "mouse") {
            const int32_t button = args >= 1 ? glview::MouseButtonNamed(words[2]) : -1;
            const auto hold = optionalFrames(3, kDefaultHold);
            if (args < 1 || args > 2)
                return fail("mouse wants NAME [FRAMES]");
            if (button < 0)
                return fail("no mouse button is named \"" + std::string(words[2]) +
                            "\" (Left, Middle, Right, WheelUp, WheelDown, X1, X2)");
            if (!hold)
                return fail("mouse " + std::string(words[2]) + ": FRAMES must be a whole number from 1");
            step.kind = Step::Kind::Mouse;
            step.code = button;
            step.frames = *hold;
        } else if (command == "text") {
            step.kind = Step::Kind::Text;
            step.text = RestAfterTwoWords(raw);
            if (step.text.empty())
                return fail("text wants the text to type");
        } else if (command == "mark") {
            step.kind = Step::Kind::Mark;
            // Taken from the line without its comment: "5 mark here # note" leaves "here ", and
            // the loop trims the blank before the '#'.
            step.text = RestAfterTwoWords(line);
            while (!step.text.empty() && (step.text.back() == ' ' || step.text.back() == '\t'))
                step.text.pop_back();
            if (step.text.empty())
                return fail("mark wants the text to print");
        } else if (command == "shot") {
            if (args != 1)
                return fail("shot wants FILE (one word)");
            step.kind = Step::Kind::Shot;
            step.text = std::string(words[2]);
        } else if (command == "wait") {
            const auto most = optionalFrames(3, kDefaultWait);
            if (args < 1 || args > 2 || !most)
                return fail("wait wants SCREEN [FRAMES] (a screen's class, playing, spawned, seated, player or placed) and at "
                            "most how many frames");
            step.kind = Step::Kind::Wait;
            // Any word is accepted. One that names no game moment is taken for a screen's class,
            // so a misspelt name comes to light only when the wait runs out.
            step.text = std::string(words[2]);
            step.frames = *most;
        } else if (command == "quit") {
            if (args != 0)
                return fail("quit takes nothing");
            step.kind = Step::Kind::Quit;
        } else {
            return fail("no command \"" + std::string(command) +
                        "\" (tap, drag, key, mouse, text, shot, mark, wait, quit)");
        }
        script.steps_.push_back(std::move(step));
    }
    return script;
}

std::optional<InputScript> InputScript::Load(const std::string& path, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot be read";
        return std::nullopt;
    }
    std::string text(kMaxScriptBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer ends the read early and sets the stream's fail bit, but
    // gcount still tells how many bytes came.
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxScriptBytes) {
        if (error)
            *error = "is over 1 MiB";
        return std::nullopt;
    }
    return Parse(text, error);
}

// ---- 2. Running ----------------------------------------------------------------------------

// Where a drag's finger is at a frame: a step along its line each frame after it went down.
std::pair<int, int> InputScript::DragAt(const Release& drag, int frame)
{
    // In 64 bits: a script's numbers go up to 10^8.
    const int64_t moves = drag.frame - 1 - drag.from;
    // step sets a drag's lift at from + FRAMES + 1, so moves equals FRAMES, is at least 1 and
    // never divides by zero. A drag from x 0 to 100 over 4 frames that goes down at frame 10 lifts
    // at 15: frame 11 gives 25 and frame 14 gives 100.
    const int64_t done = std::clamp<int64_t>(frame - drag.from, 0, moves);
    return {int(drag.fromX + (int64_t{drag.x} - drag.fromX) * done / moves),
            int(drag.fromY + (int64_t{drag.y} - drag.fromY) * done / moves)};
}

// Expects one call a frame with rising numbers, as main makes before each runFrame. It first moves
// or ends what releases_ holds, then runs steps from next_ on until one is not due or a wait is
// not met, so several can run in one frame. A press queues its own end in releases_, and holds
// therefore run out even while the script waits.
InputScript::Status InputScript::step(int frame, InputScriptTarget& target)
{
    // Ends of holds first, so that a tap right after another starts a new finger; a drag's
    // finger moves a step along its line each frame, reaching its end the frame before it
    // lifts.
    for (auto it = releases_.begin(); it != releases_.end();) {
        if (it->frame > frame) {
            if (it->what == Step::Kind::Drag && frame > it->from) {
                const auto [x, y] = DragAt(*it, frame);
                target.touchMove(x, y);
            }
            ++it;
            continue;
        }
        if (it->what == Step::Kind::Tap || it->what == Step::Kind::Drag)
            target.touch(false, it->x, it->y);
        else if (it->what == Step::Kind::Key)
            target.key(false, it->code);
        else
            target.mouseButton(false, it->code);
        it = releases_.erase(it);
    }
    while (next_ < steps_.size()) {
        const Step& s = steps_[next_];
        // A relative step counts from the frame the last one really ran at. If a step for frame 10
        // stands behind a wait met at 50, it runs at 50, and a +5 after it is due at 55. lastRan_
        // starts at 0, so an opening +5 means frame 5.
        const int due = s.relative ? lastRan_ + s.when : s.when;
        if (due > frame)
            break;
        if (s.kind == Step::Kind::Wait) {
            // Zero can mean "no wait" because frames count from 1. The start is kept across calls;
            // set anew each frame, it would never let the wait run out.
            if (waitingSince_ == 0)
                waitingSince_ = frame;
            const std::optional<GameMoment> moment = GameMomentNamed(s.text);
            const bool met = moment ? target.reached(*moment) : target.screenShown(s.text);
            if (!met) {
                // The condition was asked first, so the last frame still counts: a wait of 1800
                // begun at frame 100 succeeds if it is met at 1900 and fails there otherwise.
                if (frame - waitingSince_ >= s.frames) {
                    failure_ = "line " + std::to_string(s.line) + ": waited " + std::to_string(s.frames) +
                               " frames for " + s.text + ", which did not come";
                    return Status::Failed;
                }
                return Status::Running;
            }
            waitingSince_ = 0;
        }
        // A met wait passes here too, so a +N after it counts from the frame it was met at, and
        // steps already due follow in that same frame.
        lastRan_ = frame;
        ++next_;
        switch (s.kind) {
        case Step::Kind::Tap:
        case Step::Kind::Drag:
            // One finger: a tap or drag that starts while the last is still down lifts that
            // first (where it is).
            for (auto it = releases_.begin(); it != releases_.end();)
                if (it->what == Step::Kind::Tap || it->what == Step::Kind::Drag) {
                    // A drag cut short lifts at its point for this frame, not at its end, so the
                    // finger does not jump there.
                    const auto [x, y] = it->what == Step::Kind::Drag ? DragAt(*it, frame) : std::pair(it->x, it->y);
                    target.touch(false, x, y);
                    it = releases_.erase(it);
                } else {
                    ++it;
                }
            target.touch(true, s.x, s.y);
            // A tap of 3 at frame 10 lifts at 13. A drag of 3 gets one frame more: it moves at 11,
            // 12 and 13 and lifts at 14, from the end point it has already reached.
            if (s.kind == Step::Kind::Tap)
                releases_.push_back({frame + s.frames, Step::Kind::Tap, 0, s.x, s.y});
            else
                releases_.push_back({frame + s.frames + 1, Step::Kind::Drag, 0, s.toX, s.toY, frame, s.x, s.y});
            break;
        case Step::Kind::Key:
            target.key(true, s.code);
            releases_.push_back({frame + s.frames, Step::Kind::Key, s.code, 0, 0});
            break;
        case Step::Kind::Mouse:
            target.mouseButton(true, s.code);
            releases_.push_back({frame + s.frames, Step::Kind::Mouse, s.code, 0, 0});
            break;
        case Step::Kind::Text:
            target.typeText(s.text);
            break;
        case Step::Kind::Shot:
            if (!target.writeShot(s.text)) {
                failure_ = "line " + std::to_string(s.line) + ": could not write " + s.text;
                return Status::Failed;
            }
            break;
        case Step::Kind::Mark:
            target.mark(s.text, frame);
            break;
        case Step::Kind::Wait:
            break;
        case Step::Kind::Quit:
            // Leaves releases_ as it is: keys and fingers still held get no lift from the script.
            return Status::Quit;
        }
    }
    // After the last step, holds may still be open, and Running lasts until each is lifted. main
    // does not stop on Finished; later calls find nothing to do.
    return next_ == steps_.size() && releases_.empty() ? Status::Finished : Status::Running;
}

// ---- 3. The app in the host ----------------------------------------------------------------

namespace {

// Searches the controller itself, then its children, then what it presents. A matching name counts
// only when the controller has a window; without one the search goes on below it. Depth grows
// along both kinds of link, and the cap bounds the recursion should they form a loop.
bool ShownIn(const ui::ViewController* vc, const std::string& className, int depth)
{
    if (!vc || depth > 64)
        return false;
    if (className == vc->className() && vc->window())
        return true;
    for (const auto& child : vc->children())
        if (ShownIn(child.get(), className, depth + 1))
            return true;
    return ShownIn(vc->presentedViewController(), className, depth + 1);
}

// Holds the app by reference, so the app has to outlive it; main drops the target before it stops
// the threads. An empty reached_ answers false, and a wait for a game moment then runs out.
class HostInputTarget final : public InputScriptTarget {
public:
    HostInputTarget(ApplicationHost& app, std::function<bool(GameMoment)> reached)
        : app_(app), reached_(std::move(reached))
    {
    }

    void touch(bool down, int x, int y) override
    {
        app_.pointer(down ? glview::PointerPhase::Began : glview::PointerPhase::Ended, kScriptFinger, x, y);
    }
    void touchMove(int x, int y) override { app_.pointer(glview::PointerPhase::Moved, kScriptFinger, x, y); }
    void key(bool down, int32_t code) override { app_.key(down, code); }
    void mouseButton(bool down, int32_t button) override { app_.mouseButton(down, button); }
    void typeText(const std::string& utf8) override { app_.insertText(utf8); }
    bool writeShot(const std::string& path) override { return app_.view().WritePng(path.c_str()); }
    void mark(const std::string& text, int frame) override
    {
        // At once: the tool following the run reads it while the run goes on.
        std::printf("client: mark %s at frame %d\n", text.c_str(), frame);
        std::fflush(stdout);
    }
    bool screenShown(const std::string& className) override
    {
        // Without a window or a root controller the answer is false, and the wait simply goes on.
        const ui::Window* window = app_.window();
        return window && ShownIn(window->rootViewController(), className, 0);
    }
    bool reached(GameMoment moment) override { return reached_ && reached_(moment); }

private:
    // Apart from the window's own pointer ids (the mouse's and the fingers').
    static constexpr int64_t kScriptFinger = INT64_MIN + 1;
    ApplicationHost& app_;
    std::function<bool(GameMoment)> reached_;
};

}  // namespace

std::unique_ptr<InputScriptTarget> MakeHostInputTarget(ApplicationHost& app,
                                                       std::function<bool(GameMoment)> reached)
{
    return std::make_unique<HostInputTarget>(app, std::move(reached));
}
