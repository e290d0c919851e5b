// The input script of headless runs: what it refuses (with the line and why), and what it
// does frame by frame against a target that records it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/host/InputScript.h"
#include "platform/glview/KeyCodes.h"

namespace {

// Records what the script did, with the frame it did it at.
class RecordingTarget final : public InputScriptTarget {
public:
    // RunScript counts in this field, so each note carries the frame being stepped. It stays where
    // the run stopped, which lets a test ask when a script ended.
    int frame = 0;
    std::vector<std::string> done;
    std::vector<std::string> shown;
    // The flags below are independent and reached() reads one of them per moment. Setting spawned
    // does not set inGame, so a test has to turn on each moment it wants met.
    bool inGame = false;
    bool othersInGame = false;
    bool spawned = false;
    bool seated = false;
    bool placed = false;
    bool listed = false;
    bool pickup = false;
    bool armed = false;
    bool airborne = false;
    // The answer writeShot() gives. The attempt is noted either way and no file is written, so a
    // test can play out a failed write without touching the disk.
    bool shotsWork = true;

    void touch(bool down, int x, int y) override
    {
        note((down ? "down " : "up ") + std::to_string(x) + "," + std::to_string(y));
    }
    void touchMove(int x, int y) override { note("move " + std::to_string(x) + "," + std::to_string(y)); }
    void key(bool down, int32_t code) override { note((down ? "keydown " : "keyup ") + std::to_string(code)); }
    void mouseButton(bool down, int32_t button) override
    {
        note((down ? "mousedown " : "mouseup ") + std::to_string(button));
    }
    void typeText(const std::string& utf8) override { note("text " + utf8); }
    bool writeShot(const std::string& path) override
    {
        note("shot " + path);
        return shotsWork;
    }
    // The frame the script passes is written beside the recorder's own, so "10: mark ... at 10"
    // shows that the two agree.
    void mark(const std::string& text, int at) override { note("mark " + text + " at " + std::to_string(at)); }
    bool screenShown(const std::string& className) override
    {
        // The whole class name has to match; a part of it does not count as shown.
        return std::find(shown.begin(), shown.end(), className) != shown.end();
    }
    bool reached(GameMoment moment) override
    {
        // There is no default case, so a compiler that warns about unhandled enum values can point
        // at a moment added later. Until it gets a case here, such a moment counts as not reached.
        switch (moment) {
        case GameMoment::Playing: return inGame;
        case GameMoment::Spawned: return spawned;
        case GameMoment::Seated: return seated;
        case GameMoment::AnotherPlayer: return othersInGame;
        case GameMoment::CameraPlaced: return placed;
        case GameMoment::PlayerListIn: return listed;
        case GameMoment::PickupMade: return pickup;
        case GameMoment::Armed: return armed;
        case GameMoment::Airborne: return airborne;
        }
        return false;
    }

private:
    void note(const std::string& what) { done.push_back(std::to_string(frame) + ": " + what); }
};

// A text that does not parse is reported by the EXPECT and the caller still gets a script, the one
// of an empty text. The test then goes on to its own checks instead of reading an empty optional.
InputScript Parsed(const std::string& text)
{
    std::string error;
    std::optional<InputScript> script = InputScript::Parse(text, &error);
    EXPECT_TRUE(script) << error;
    return script ? std::move(*script) : *InputScript::Parse("", nullptr);
}

// Runs frames from..to (inclusive) and returns the last status.
InputScript::Status RunScript(InputScript& script, RecordingTarget& target, int from, int to)
{
    InputScript::Status status = InputScript::Status::Running;
    // The target's frame is the loop counter itself, so it is right before step() makes its notes.
    // The break skips the increment: a script that ends at 13 leaves 13 here, while one still
    // running after the last frame leaves to + 1.
    for (target.frame = from; target.frame <= to; ++target.frame) {
        status = script.step(target.frame, target);
        if (status != InputScript::Status::Running)
            break;
    }
    return status;
}

TEST(InputScript, RefusesWhatItCannotDoWithTheLineAndWhy)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"10 tapp 1 2", "line 1: no command \"tapp\" (tap, drag, key, mouse, text, shot, mark, wait, quit)"},
        {"# a comment\n\nten key W", "line 3: \"ten\" is not a frame"},
        {"0 key W", "line 1: \"0\" is not a frame"},
        {"+x key W", "line 1: \"+x\" is not a frame"},
        {"5", "line 1: a frame with no command"},
        {"5 tap 10", "line 1: tap wants X Y [FRAMES]"},
        {"5 tap 10 -2", "line 1: tap wants X Y [FRAMES]"},
        {"5 tap 10 20 0", "line 1: tap wants X Y [FRAMES]"},
        {"5 drag 10 20 30", "line 1: drag wants X Y TOX TOY [FRAMES]"},
        {"5 drag 10 20 30 -1", "line 1: drag wants X Y TOX TOY [FRAMES]"},
        {"5 drag 10 20 30 40 0", "line 1: drag wants X Y TOX TOY [FRAMES]"},
        {"5 drag 10 20 30 40 4 1", "line 1: drag wants X Y TOX TOY [FRAMES]"},
        {"5 key Jump", "line 1: no key is named \"Jump\""},
        {"5 key W 0", "line 1: key W: FRAMES must be a whole number from 1"},
        {"5 mouse Thumb", "line 1: no mouse button is named \"Thumb\""},
        {"5 mouse", "line 1: mouse wants NAME [FRAMES]"},
        {"5 mouse Right 0", "line 1: mouse Right: FRAMES must be a whole number from 1"},
        {"5 text", "line 1: text wants the text to type"},
        {"5 shot", "line 1: shot wants FILE"},
        {"5 mark", "line 1: mark wants the text to print"},
        {"5 mark  # only a comment", "line 1: mark wants the text to print"},
        {"5 wait", "line 1: wait wants SCREEN [FRAMES]"},
        {"5 quit now", "line 1: quit takes nothing"},
        {"5 key W 999999999999", "line 1: key W: FRAMES must be a whole number from 1"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(InputScript::Parse(c.text, &error)) << c.text;
        // rfind with position 0 can match at the very start alone, so this is a "begins with"
        // test. The message may go on after the listed words without failing the case.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    }
    std::string error;
    // A file that cannot be opened has no line to blame, so this message comes without the "line
    // N" prefix and is compared whole.
    EXPECT_FALSE(InputScript::Load("/nonexistent/script.txt", &error));
    EXPECT_EQ(error, "cannot be read");
}

TEST(InputScript, StepsRunAtTheirFramesAndHoldsEndOnTime)
{
    // "+N" counts from the step before: the tap is at 2, +1 puts W at 3 and +0 puts shift at 3
    // too. With no FRAMES a hold lasts three frames, so the tap lifts at 5 and shift at 6, while W
    // with 4 lifts at 7. Key names are taken in any of the cases used here. The "#1" stays in the
    // typed text, but the comment after the mark is cut off.
    InputScript script = Parsed(
        "# taps, keys, mouse buttons and text\n"
        "2 tap 100 200        # down at 2, up three frames later\n"
        "+1 key W 4\n"
        "+0 key shift\n"
        "8 text Ivan #1\n"
        "9 key Return 1\n"
        "10 shot /tmp/x.png\n"
        "+0 mark move 3 of 9   # the tool's\n"
        "11 key keypadenter 2\n"
        "11 mouse Right 2\n"
        "12 mouse wheelup 1\n");
    RecordingTarget target;
    EXPECT_EQ(RunScript(script, target, 1, 20), InputScript::Status::Finished);
    // The order within a frame is checked too. Releases come before new steps: at 10 Return goes
    // up before the shot. Releases due together follow the order of the presses: at 13 the keypad
    // key and the right button (11 + 2) come before the wheel (12 + 1).
    const std::vector<std::string> expected = {
        "2: down 100,200",
        "3: keydown " + std::to_string('W'),
        "3: keydown " + std::to_string(glview::kKeyLeftShift),
        "5: up 100,200",
        "6: keyup " + std::to_string(glview::kKeyLeftShift),
        "7: keyup " + std::to_string('W'),
        "8: text Ivan #1",
        "9: keydown " + std::to_string(glview::kKeyReturn),
        "10: keyup " + std::to_string(glview::kKeyReturn),
        "10: shot /tmp/x.png",
        "10: mark move 3 of 9 at 10",
        "11: keydown " + std::to_string(glview::kKeyPadEnter),
        "11: mousedown " + std::to_string(glview::kMouseRight),
        "12: mousedown " + std::to_string(glview::kMouseWheelUp),
        "13: keyup " + std::to_string(glview::kKeyPadEnter),
        "13: mouseup " + std::to_string(glview::kMouseRight),
        "13: mouseup " + std::to_string(glview::kMouseWheelUp),
    };
    EXPECT_EQ(target.done, expected);
    EXPECT_EQ(target.frame, 13) << "finished once nothing is held";
}

// A drag's finger goes down where it starts, moves an equal step each frame to its end
// and lifts there the frame after; a tap while it is down lifts it where it is first.
TEST(InputScript, ADragMovesItsFingerAStepAFrameAndATapLiftsIt)
{
    // The first drag covers 40 by -20 in 4 frames, so it moves 10,-5 a frame from 3 to 6 and lifts
    // at 7. The second moves 30 a frame from 10. At 12 it makes its move to 60,0 before the tap
    // lifts it there, so it never gets to 90,0.
    InputScript script = Parsed("2 drag 100 200 140 180 4\n"
                                "10 drag 0 0 90 0 3\n"
                                "+2 tap 5 5 1\n");
    RecordingTarget target;
    // Finished also shows that the drag cut short leaves no finger held, which would keep the
    // script running.
    EXPECT_EQ(RunScript(script, target, 1, 20), InputScript::Status::Finished);
    const std::vector<std::string> expected = {
        "2: down 100,200", "3: move 110,195", "4: move 120,190", "5: move 130,185", "6: move 140,180",
        "7: up 140,180",   "10: down 0,0",    "11: move 30,0",   "12: move 60,0",   "12: up 60,0",
        "12: down 5,5",    "13: up 5,5",
    };
    EXPECT_EQ(target.done, expected);
}

TEST(InputScript, AWaitHoldsTheStepsAfterItAndFailsWhenItRunsOut)
{
    // A wait takes either a screen's class name or the word for a game moment. The first wait may
    // last until frame 51, so running to 30 with no screen shown leaves it waiting, not failed.
    InputScript script = Parsed("1 wait StartViewController 50\n+2 tap 5 6 1\n+1 wait playing 3\n+1 quit\n");
    RecordingTarget target;
    EXPECT_EQ(RunScript(script, target, 1, 30), InputScript::Status::Running);
    EXPECT_TRUE(target.done.empty()) << "nothing before the screen";
    target.shown = {"StartViewController"};
    // The same script goes on, so the frames must continue from the last run. The wait is met at
    // 31, the tap follows at 31 + 2 = 33 and lifts at 34, the frame the second wait also begins.
    // That one is still inside its 3 frames at 36.
    EXPECT_EQ(RunScript(script, target, 31, 36), InputScript::Status::Running);
    // Relative to the frame the wait was met at.
    EXPECT_EQ(target.done, (std::vector<std::string>{"33: down 5,6", "34: up 5,6"}));
    // The next wait began at 34 and allows 3 frames.
    EXPECT_EQ(RunScript(script, target, 37, 37), InputScript::Status::Failed);
    EXPECT_EQ(script.failure(), "line 3: waited 3 frames for playing, which did not come");

    // A wait may leave out FRAMES. Here it is met at once at frame 1, so quit runs at 2, and it
    // reports Quit rather than Finished.
    InputScript again = Parsed("1 wait playing\n+1 quit\n");
    RecordingTarget playing;
    playing.inGame = true;
    EXPECT_EQ(RunScript(again, playing, 1, 10), InputScript::Status::Quit);
    EXPECT_EQ(playing.frame, 2);

    // Playing is not enough for a wait for another player.
    InputScript together = Parsed("1 wait playing\n+1 wait player 4\n+3 shot /tmp/met.png\n");
    RecordingTarget pair;
    pair.inGame = true;
    // The wait for a player begins at 2 and runs out at 2 + 4 = 6, so 5 is the last frame at which
    // it can still be waiting unmet.
    EXPECT_EQ(RunScript(together, pair, 1, 5), InputScript::Status::Running);
    EXPECT_TRUE(pair.done.empty());
    pair.othersInGame = true;
    // Frame 6 is both the limit and the first frame with another player. The wait is met, not
    // failed, so the moment is looked at before the limit. The shot follows at 6 + 3 = 9.
    EXPECT_EQ(RunScript(together, pair, 6, 20), InputScript::Status::Finished);
    EXPECT_EQ(pair.done, std::vector<std::string>{"9: shot /tmp/met.png"}) << "counted from the frame it was met";
    // Nor for the player's character, and the character for its seat in a vehicle.
    InputScript seat = Parsed("1 wait playing\n+1 wait spawned 50\n+1 wait seated 50\n+2 shot /tmp/seated.png\n");
    RecordingTarget joining;
    joining.inGame = true;
    // The wait for the character begins at 2 and is met at 6. The wait for the seat then begins at
    // 7 and is met at 9, which puts the shot at 11.
    EXPECT_EQ(RunScript(seat, joining, 1, 5), InputScript::Status::Running);
    joining.spawned = true;
    EXPECT_EQ(RunScript(seat, joining, 6, 8), InputScript::Status::Running);
    EXPECT_TRUE(joining.done.empty());
    joining.seated = true;
    EXPECT_EQ(RunScript(seat, joining, 9, 20), InputScript::Status::Finished);
    EXPECT_EQ(joining.done, std::vector<std::string>{"11: shot /tmp/seated.png"});
    // Nor for what the server makes or sends after the spawn: the camera it places, its
    // answer to the player list's request, a pickup, a weapon.
    const std::string w = std::to_string('W'), ctrl = std::to_string(glview::kKeyLeftCtrl);
    const struct {
        const char* wait;
        // A pointer to member, so one loop can turn on a different flag of the recorder for each
        // case.
        bool RecordingTarget::*flag;
        const char* step;
        std::vector<std::string> done;
    } kAfterSpawn[] = {
        {"placed", &RecordingTarget::placed, "shot /tmp/placed.png", {"11: shot /tmp/placed.png"}},
        {"listed", &RecordingTarget::listed, "shot /tmp/listed.png", {"11: shot /tmp/listed.png"}},
        {"pickup", &RecordingTarget::pickup, "key W 2", {"11: keydown " + w, "13: keyup " + w}},
        {"armed", &RecordingTarget::armed, "key Ctrl 2", {"11: keydown " + ctrl, "13: keyup " + ctrl}},
        {"airborne", &RecordingTarget::airborne, "shot /tmp/airborne.png", {"11: shot /tmp/airborne.png"}},
    };
    for (const auto& c : kAfterSpawn) {
        SCOPED_TRACE(c.wait);
        InputScript after = Parsed(std::string("1 wait spawned\n+1 wait ") + c.wait + " 50\n+3 " + c.step + "\n");
        RecordingTarget target;
        // The tested flag stays off at first. A wait wrongly met by the spawn would pass at frame
        // 2 and run its step at 5, inside the first run, where the check for an empty record
        // catches it.
        target.inGame = target.spawned = true;
        EXPECT_EQ(RunScript(after, target, 1, 7), InputScript::Status::Running);
        EXPECT_TRUE(target.done.empty());
        target.*c.flag = true;
        // The flag is on from frame 8, so the wait is met there and the step runs at 8 + 3 = 11. A
        // key held for 2 frames goes up at 13.
        EXPECT_EQ(RunScript(after, target, 8, 20), InputScript::Status::Finished);
        EXPECT_EQ(target.done, c.done);
    }
    // The player's own game does not count as another player: with inGame alone the wait from
    // frame 1 runs out at 5.
    InputScript alone = Parsed("1 wait player 4\n+1 quit\n");
    RecordingTarget nobody;
    nobody.inGame = true;
    EXPECT_EQ(RunScript(alone, nobody, 1, 10), InputScript::Status::Failed);
    EXPECT_EQ(alone.failure(), "line 1: waited 4 frames for player, which did not come");
}

TEST(InputScript, AShotThatCannotBeWrittenEndsTheScriptAndAFileIsRead)
{
    // The process id in the name keeps test processes running side by side from sharing the file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("input-script-" + std::to_string(getpid()) + ".txt");
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // Load reads it. The line ends in CR LF, and the exact message checked below shows that the CR
    // does not become part of the path.
    std::ofstream(file) << "1 shot /missing/folder/x.png\r\n";
    std::string error;
    std::optional<InputScript> script = InputScript::Load(file.string(), &error);
    // The file goes before the script runs: stepping needs nothing more from it.
    std::filesystem::remove(file);
    ASSERT_TRUE(script) << error;
    RecordingTarget target;
    target.shotsWork = false;
    EXPECT_EQ(RunScript(*script, target, 1, 5), InputScript::Status::Failed);
    EXPECT_EQ(script->failure(), "line 1: could not write /missing/folder/x.png");
}

}  // namespace
