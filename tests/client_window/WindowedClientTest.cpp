// The client program as a player starts it, in an SDL2 window on the X display, joined to
// the testserver program: real X key events (xdotool, through the X server's test input)
// walk the player north (W), turn it right (W and D) and on (W), the server seats it in the
// car once it walked a few metres, and W drives the car. The server's on-foot and driver
// records say so; captures of the window as X shows it hold the town (little of the
// picture in the colour the view is cleared to) and the touch controls of each state in
// their textures' colours at their layout places. Under a Russian keyboard layout the keys
// still act by where they sit and typed text is Cyrillic; a window resized by its manager
// still takes its clicks where the picture shows the controls. Each wait is for an event (a server record,
// an output line) and ends in the client's frames, counted by its records, never in time: a
// clock limit only ends a hang.

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/renderer/TimeCycle.h"
#include "tests/support/ClientProgramRuns.h"
#include "tests/support/DialogCalls.h"
#include "tests/support/WindowTestDisplay.h"
#include "tools/worldgen/SampleTimeCycle.h"
#include "tools/worldgen/SampleWorld.h"
#include "tools/worldgen/TouchTextures.h"

namespace {

using namespace clientruns;

constexpr int kWidth = 640, kHeight = 360;

// A program's exit code and standard output (xdotool's window ids).
struct ToolRun {
    int status = -1;
    std::string out;
};
ToolRun RunTool(const std::vector<std::string>& args)
{
    ToolRun run;
    int fds[2];
    if (pipe(fds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (!failed) {
        char buffer[256];
        ssize_t n;
        while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
            run.out.append(buffer, static_cast<size_t>(n));
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(fds[0]);
    return run;
}

// Only a hang guard: a client that neither sends records nor ends.
constexpr std::chrono::seconds kHang(600);

// An X server of the test's own (Xvfb), for a client whose display is taken away; killed
// (and reaped) on destruction when still running.
class OwnXServer {
public:
    ~OwnXServer() { Kill(); }
    // Its display name (":N"), empty when none started.
    std::string Start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return "";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", nullptr};
        const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        if (!failed) {
            // Xvfb writes the number once it takes clients; one that dies closes the pipe.
            char c;
            while (read(fds[0], &c, 1) == 1 && c != '\n')
                number += c;
        } else {
            pid = -1;
        }
        close(fds[0]);
        return number.empty() ? "" : ":" + number;
    }
    void Kill()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }

private:
    pid_t pid = -1;
};

// The client program with its standard output in a file; killed (and reaped) on
// destruction when still running.
class ClientProcess {
public:
    ~ClientProcess()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // display: the X display the client gets (its DISPLAY); empty, the test's own.
    bool Start(const std::vector<std::string>& args, const std::string& outPath, const std::string& display = "")
    {
        output = outPath;
        std::vector<char*> argv = {const_cast<char*>(CLIENT_PATH)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // As for every run of the whole app, no leak check in a sanitized build.
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0 && (display.empty() || std::strncmp(*e, "DISPLAY=", 8) != 0))
                environment.emplace_back(*e);
        if (!display.empty())
            environment.push_back("DISPLAY=" + display);
        const char* asan = getenv("ASAN_OPTIONS");
        environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
        std::vector<char*> envp;
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const int failed = posix_spawn(&pid, CLIENT_PATH, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed)
            pid = -1;
        return !failed;
    }
    bool Running() const { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }
    // Waits for it to end by itself; its wait status, or -1 when it hangs.
    int Ended()
    {
        int status = 0;
        const auto deadline = Clock::now() + kHang;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (Clock::now() >= deadline)
                return -1;
            usleep(20'000);
        }
        pid = -1;
        return status;
    }
    std::string Output() const
    {
        std::ifstream in(output);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Asks it to end as an interrupt does; its exit code, or -1 when it hangs.
    int Stop()
    {
        if (pid <= 0)
            return -1;
        kill(pid, SIGTERM);
        int status = 0;
        const auto deadline = Clock::now() + std::chrono::seconds(600);
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (Clock::now() >= deadline)
                return -1;
            usleep(20'000);
        }
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_t pid = -1;

private:
    std::string output;
};

// The places the server's lines give after the tag ("on foot at ", "driver of vehicle 1 at ").
std::vector<std::array<float, 3>> Places(const std::string& output, const std::string& tag)
{
    std::vector<std::array<float, 3>> places;
    for (size_t at = output.find(tag); at != std::string::npos; at = output.find(tag, at + 1)) {
        std::array<float, 3> p{};
        if (std::sscanf(output.c_str() + at + tag.size(), "%f,%f,%f", &p[0], &p[1], &p[2]) == 3)
            places.push_back(p);
    }
    return places;
}
const std::string kOnFoot = "testserver: on foot at ";
const std::string kDriver = "testserver: driver of vehicle 1 at ";

// The client's on-foot and driver records the server logged. The client sends at most one a
// frame, so a count of them is a count of the client's frames, as slow as a busy machine
// runs it.
size_t Records(const std::string& output)
{
    size_t n = 0;
    for (const std::string* tag : {&kOnFoot, &kDriver})
        for (size_t at = output.find(*tag); at != std::string::npos; at = output.find(*tag, at + 1))
            ++n;
    return n;
}
// Whether the last on-foot record holds the forward-back axis (a walking key is down).
bool LastOnFootHeld(const std::string& output)
{
    const size_t at = output.rfind(kOnFoot);
    if (at == std::string::npos)
        return false;
    const size_t end = output.find('\n', at);
    return output.substr(at, end == std::string::npos ? std::string::npos : end - at).find("up-down held") !=
           std::string::npos;
}

// A walk of a few metres, a turn or a car's start from rest: a few seconds of the game, a
// few hundred frames at most.
constexpr size_t kMoveRecords = 600;
// What the client does at once (a key let go, a click answered): a record goes out with a
// change of keys, and one a second when nothing changes.
constexpr size_t kReplyRecords = 100;


// The window's pixels as the X server shows them.
struct WindowPicture {
    int width = 0, height = 0;
    std::vector<std::array<int, 3>> pixels;
    std::array<int, 3> At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
// An X error (a window that went or left the screen) leaves the capture empty; the default
// handler would end the program.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

WindowPicture CaptureWindow(Display* display, Window window)
{
    WindowPicture picture;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return picture;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                              AllPlanes, ZPixmap);
    if (!image)
        return picture;
    picture.width = attributes.width;
    picture.height = attributes.height;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            const auto channel = [p](unsigned long mask) {
                int shift = 0;
                while (mask && !(mask & 1)) {
                    mask >>= 1;
                    ++shift;
                }
                return mask ? int(((p >> shift) & mask) * 255 / mask) : 0;
            };
            picture.pixels.push_back({channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask)});
        }
    XDestroyImage(image);
    return picture;
}

// A touch control's texture fill expected where the shipped layout places the control:
// 640 x 480 reference units from the anchored edges, scaled by the window's height / 480.
// The point is the disc's fill above its glyph.
struct ControlLook {
    const char* control;  // the layout's name
    const char* texture;  // the texture the game shows there in this state
};
struct ControlPoint {
    int x = -1, y = -1;
    std::array<int, 3> fill{};
};
ControlPoint ExpectedControl(const ControlLook& look)
{
    ControlPoint point;
    const nlohmann::json layout = nlohmann::json::parse(SampleWorld_TouchLayoutFile());
    const double scale = kHeight / 480.0;
    for (const nlohmann::json& c : layout["config"]) {
        if (c["name"] != look.control)
            continue;
        const double w = c["width"].get<double>() * scale, h = c["height"].get<double>() * scale;
        const double left = c["anchorX"] == "right" ? kWidth - c["x"].get<double>() * scale : c["x"].get<double>() * scale;
        const double top = c["anchorY"] == "bottom" ? kHeight - c["y"].get<double>() * scale : c["y"].get<double>() * scale;
        point.x = int(left + w / 2);
        point.y = int(top + h * 0.15);
    }
    const uint32_t fill = SampleWorld_TouchTextureFill(look.texture);
    point.fill = {int(fill >> 16 & 255), int(fill >> 8 & 255), int(fill & 255)};
    return point;
}

// What a capture must show: every control's fill at its place (within 10 a channel), and
// the town: below the horizon at most a tenth of the picture in the sky's colours (the view
// is cleared to the sky's bottom colour), above it sky and buildings both.
struct PictureCheck {
    std::vector<std::string> faults;
    bool Passed() const { return faults.empty(); }
};
PictureCheck CheckPicture(const WindowPicture& picture, const std::vector<ControlLook>& controls)
{
    PictureCheck check;
    if (picture.width != kWidth || picture.height != kHeight) {
        check.faults.push_back("no capture of " + std::to_string(kWidth) + " x " + std::to_string(kHeight) + " (" +
                               std::to_string(picture.width) + " x " + std::to_string(picture.height) + ")");
        return check;
    }
    for (const ControlLook& look : controls) {
        const ControlPoint point = ExpectedControl(look);
        if (point.x < 0) {
            check.faults.push_back(std::string("no layout place for ") + look.control);
            continue;
        }
        const std::array<int, 3> seen = picture.At(point.x, point.y);
        for (int c = 0; c < 3; ++c)
            if (std::abs(seen[size_t(c)] - point.fill[size_t(c)]) > 10) {
                char line[160];
                std::snprintf(line, sizeof line, "%s (%s) at %d,%d: %d,%d,%d, not %d,%d,%d", look.control, look.texture,
                              point.x, point.y, seen[0], seen[1], seen[2], point.fill[0], point.fill[1], point.fill[2]);
                check.faults.push_back(line);
                break;
            }
    }
    TimeCycleInputs in;
    in.hour = 12;
    in.minute = 1;
    CTimeCycle::UpdateWith(in);
    const auto skyLike = [](const std::array<int, 3>& p) {
        for (int c = 0; c < 3; ++c) {
            const int lo = std::min(CTimeCycle::ms_current.skyTop[c], CTimeCycle::ms_current.skyBottom[c]);
            const int hi = std::max(CTimeCycle::ms_current.skyTop[c], CTimeCycle::ms_current.skyBottom[c]);
            if (p[size_t(c)] < lo - 8 || p[size_t(c)] > hi + 8)
                return false;
        }
        return true;
    };
    const auto skyShare = [&](int from, int to) {
        int n = 0;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < kWidth; ++x)
                n += skyLike(picture.At(x, y));
        return double(n) / (double(to - from) * kWidth);
    };
    const double below = skyShare(kHeight / 2, kHeight), above = skyShare(0, kHeight / 3);
    if (below > 0.1)
        check.faults.push_back("below the horizon " + std::to_string(int(below * 100)) + "% is in the sky's colours");
    if (above < 0.1 || above > 0.9)
        check.faults.push_back("above the horizon " + std::to_string(int(above * 100)) +
                               "% is in the sky's colours, not sky and buildings both");
    return check;
}

class WindowedClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!WindowTestHasDisplay())
            WINDOW_TEST_UNAVAILABLE("no display");
        display = XOpenDisplay(nullptr);
        if (!display)
            WINDOW_TEST_UNAVAILABLE("the display cannot be opened");
        XSetErrorHandler(IgnoreXError);
        if (RunTool({"xdotool", "version"}).status != 0)
            WINDOW_TEST_UNAVAILABLE("no xdotool to send X key events (scripts/setup.sh installs it)");
        const std::string text = SampleTimeCycle_Json();
        ASSERT_TRUE(CTimeCycle::LoadFromText(text.c_str(), text.size()));
    }
    void TearDown() override
    {
        // No key or button stays down on the display for the next program.
        if (window) {
            for (const std::string& key : held)
                RunTool({"xdotool", "keyup", key});
            for (int button : heldButtons)
                RunTool({"xdotool", "mouseup", std::to_string(button)});
            for (KeySym sym : heldSyms)
                XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), False, CurrentTime);
        }
        // The display's keyboard as the next test expects it: the US layout alone.
        if (layoutsSet) {
            XkbLockGroup(display, XkbUseCoreKbd, 0);
            XSync(display, False);
            RunTool({"setxkbmap", "-layout", "us"});
        }
        if (display)
            XCloseDisplay(display);
        CTimeCycle::ms_current = TimeCycleCurrent{};
    }

    // Waits (reading the server) until done() holds; the window is given the keyboard focus
    // again whenever another window took it. The limit only ends a hang.
    bool Until(const std::function<bool()>& done, std::chrono::seconds limit = kHang)
    {
        const auto deadline = Clock::now() + limit;
        auto nextFocusCheck = Clock::now();
        while (Clock::now() < deadline) {
            server.ReadAvailable();
            if (done())
                return true;
            if (!client.Running())
                return false;
            if (window && Clock::now() >= nextFocusCheck) {
                Focus();
                nextFocusCheck = Clock::now() + std::chrono::milliseconds(300);
            }
            usleep(50'000);
        }
        return false;
    }
    // Lets the client play this many more frames (its records).
    void AwaitRecords(size_t records)
    {
        server.ReadAvailable();
        const size_t last = Records(server.output) + records;
        Until([&] { return Records(server.output) >= last; });
    }
    // Waits until done() holds, for at most this many more of the client's records (frames).
    bool WithinRecords(const std::function<bool()>& done, size_t records)
    {
        server.ReadAvailable();
        const size_t last = Records(server.output) + records;
        return Until([&] { return done() || Records(server.output) >= last; }) && done();
    }
    // A window losing the focus lets go of its keys: the held ones are pressed again once
    // it has it back.
    void Focus()
    {
        const std::string id = std::to_string(window);
        if (RunTool({"xdotool", "getwindowfocus"}).out == id + "\n")
            return;
        RunTool({"xdotool", "windowfocus", "--sync", id});
        for (const std::string& key : held) {
            RunTool({"xdotool", "keyup", key});
            RunTool({"xdotool", "keydown", key});
        }
        for (KeySym sym : heldSyms) {
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), False, CurrentTime);
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), True, CurrentTime);
        }
        XSync(display, False);
    }
    // The key that sits where the US layout has this Latin keysym, pressed or let go through
    // the X server's test input as it is (xdotool would switch the layout's group to the
    // keysym's own): under another group it types that group's character.
    bool RawKey(KeySym sym, bool down)
    {
        Focus();
        const KeyCode code = XKeysymToKeycode(display, sym);
        if (code == 0)
            return false;
        if (down)
            heldSyms.push_back(sym);
        else
            heldSyms.erase(std::remove(heldSyms.begin(), heldSyms.end(), sym), heldSyms.end());
        const bool sent = XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
        XSync(display, False);
        return sent;
    }
    bool RawTap(KeySym sym) { return RawKey(sym, true) && RawKey(sym, false); }
    // Two layouts on the display, US and Russian, as a player who types in both has them.
    bool SetLayouts()
    {
        layoutsSet = true;
        return RunTool({"setxkbmap", "-layout", "us,ru"}).status == 0;
    }
    // Switches the keyboard to the layout's group (0 US, 1 Russian) as the layout key does,
    // and waits until the X server has it.
    bool SwitchLayout(int group)
    {
        XkbLockGroup(display, XkbUseCoreKbd, unsigned(group));
        XSync(display, False);
        XkbStateRec state;
        return XkbGetState(display, XkbUseCoreKbd, &state) == Success && state.locked_group == group;
    }
    // A click of the left button at the window's pixel, the window raised to get it.
    bool Click(int x, int y)
    {
        XRaiseWindow(display, window);
        XSync(display, False);
        return RunTool({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x),
                        std::to_string(y)})
                       .status == 0 &&
               RunTool({"xdotool", "click", "1"}).status == 0;
    }
    bool Key(const char* action, const char* key)
    {
        Focus();
        if (std::strcmp(action, "keydown") == 0)
            held.push_back(key);
        else
            held.erase(std::remove(held.begin(), held.end(), key), held.end());
        return RunTool({"xdotool", action, key}).status == 0;
    }
    // A key pressed and let go 30 ms later, quicker than the game's frames come.
    bool Tap(const char* key)
    {
        Focus();
        const bool down = RunTool({"xdotool", "keydown", key}).status == 0;
        usleep(30'000);
        return RunTool({"xdotool", "keyup", key}).status == 0 && down;
    }
    // A mouse button ("mousedown" or "mouseup", X's button number) with the pointer over the
    // window's middle, the window raised so that it gets the press.
    bool Mouse(const char* action, int button)
    {
        XRaiseWindow(display, window);
        XSync(display, False);
        if (std::strcmp(action, "mousedown") == 0)
            heldButtons.push_back(button);
        else
            heldButtons.erase(std::remove(heldButtons.begin(), heldButtons.end(), button), heldButtons.end());
        return RunTool({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(kWidth / 2),
                        std::to_string(kHeight / 3)})
                       .status == 0 &&
               RunTool({"xdotool", action, std::to_string(button)}).status == 0;
    }

    // The testserver program with these flags and the client program joined to it in a
    // window, from the data home; returns once the player's on-foot records arrive and the
    // window is found and moved to the screen's bottom right corner, clear of other test
    // windows.
    void Launch(const std::filesystem::path& home, const std::vector<std::string>& serverFlags)
    {
        ASSERT_TRUE(server.Start(serverFlags));
        port = ListeningPort(server);
        ASSERT_GT(port, 0) << server.output;
        const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
        ASSERT_TRUE(client.Start({"--size", size, "--nick", "Window_Tester", "--data-home", home.string(), "--server",
                                  "127.0.0.1:" + std::to_string(port)},
                                 (home / "client.out").string()));

        ASSERT_TRUE(Until([&] { return client.Output().find("client: game view") != std::string::npos; }))
            << client.Output();
        ASSERT_NE(client.Output().find("client: game view " + size + ", in a window"), std::string::npos)
            << client.Output();
        // The player stands in the town: its on-foot records arrive.
        ASSERT_TRUE(Until([&] { return Places(server.output, kOnFoot).size() >= 3; })) << server.output << client.Output();

        // The client's window (its process id is on it), shown before the game played.
        ToolRun found;
        ASSERT_TRUE(WithinRecords(
            [&] {
                found = RunTool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(client.pid)});
                return found.status == 0 && !found.out.empty();
            },
            kMoveRecords));
        window = Window(std::strtoul(found.out.c_str(), nullptr, 10));
        ASSERT_NE(window, 0u);
        const Screen* screen = DefaultScreenOfDisplay(display);
        ASSERT_TRUE(screen->width >= kWidth && screen->height >= kHeight) << "a screen too small for the window";
        RunTool({"xdotool", "windowmove", "--sync", std::to_string(window), std::to_string(screen->width - kWidth),
                 std::to_string(screen->height - kHeight)});
    }
    // Captures until the picture passes or the client has drawn a hundred more frames (of
    // its records); the last check.
    PictureCheck Picture(const std::vector<ControlLook>& controls)
    {
        PictureCheck check;
        WithinRecords(
            [&] {
                XRaiseWindow(display, window);
                XSync(display, False);
                check = CheckPicture(CaptureWindow(display, window), controls);
                return check.Passed();
            },
            100);
        return check;
    }

    Display* display = nullptr;
    Window window = 0;
    std::vector<std::string> held;  // keys the test holds down
    std::vector<int> heldButtons;   // mouse buttons the test holds down
    std::vector<KeySym> heldSyms;   // keys the test holds down through the test input
    bool layoutsSet = false;        // the display's layouts were changed
    TestServerProcess server;
    ClientProcess client;
    int port = 0;
};

TEST_F(WindowedClient, KeysWalkThePlayerAndDriveTheCarAndTheWindowShowsTheTownAndTheControls)
{
    const clienttest::TempHome temp{"client-window-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    // The walker spawns facing north with the car to its right; ten metres on foot seat it:
    // room for the walk, the turn and the frames the client plays while this test reacts.
    ASSERT_NO_FATAL_FAILURE(Launch(home, {"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--vehicle",
                                          "400,3,-20,1,0", "--seat-after", "10"}));
    const std::array<float, 3> spawn = Places(server.output, kOnFoot).back();
    EXPECT_NEAR(spawn[0], 0.0f, 1.0f);
    EXPECT_NEAR(spawn[1], -20.0f, 1.0f);

    const PictureCheck onFoot = Picture({{"accelerate", "sprint"}, {"aim_melee_gun", "punch"}});
    for (const std::string& fault : onFoot.faults)
        ADD_FAILURE() << "on foot: " << fault;

    // W walks north.
    ASSERT_TRUE(Key("keydown", "w"));
    EXPECT_TRUE(WithinRecords([&] { return Places(server.output, kOnFoot).back()[1] > spawn[1] + 2.5f; },
                              kMoveRecords))
        << "walked north: " << server.output;
    const std::array<float, 3> walked = Places(server.output, kOnFoot).back();
    EXPECT_NEAR(walked[0], spawn[0], 1.0f) << "straight on";
    // With D as well the walker turns right (east); on with W alone until the server seats it.
    ASSERT_TRUE(Key("keydown", "d"));
    EXPECT_TRUE(WithinRecords([&] { return Places(server.output, kOnFoot).back()[0] > walked[0] + 1.0f; },
                              kMoveRecords))
        << "turned right: " << server.output;
    ASSERT_TRUE(Key("keyup", "d"));
    EXPECT_TRUE(WithinRecords([&] { return !Places(server.output, kDriver).empty(); }, kMoveRecords))
        << "seated after walking: " << server.output;
    ASSERT_TRUE(Key("keyup", "w"));
    EXPECT_NE(server.output.find("testserver: player put into vehicle 1"), std::string::npos);

    // In the driver seat of the car where it was made (its first driver record: W was still
    // held for the frames until this test let go); W drives it north.
    ASSERT_TRUE(WithinRecords([&] { return Places(server.output, kDriver).size() >= 3; }, kMoveRecords));
    const std::array<float, 3> seated = Places(server.output, kDriver).front();
    EXPECT_NEAR(seated[0], 3.0f, 1.0f);
    EXPECT_NEAR(seated[1], -20.0f, 1.0f);
    const std::array<float, 3> parked = Places(server.output, kDriver).back();
    ASSERT_TRUE(Key("keydown", "w"));
    EXPECT_TRUE(WithinRecords([&] { return Places(server.output, kDriver).back()[1] > parked[1] + 5.0f; },
                              kMoveRecords))
        << "driven north: " << server.output;
    const PictureCheck driving =
        Picture({{"accelerate", "accelerate"}, {"brake", "brake"}, {"handbrake", "handbrake"}, {"horn", "horn"}});
    ASSERT_TRUE(Key("keyup", "w"));
    for (const std::string& fault : driving.faults)
        ADD_FAILURE() << "driving: " << fault;
    EXPECT_NEAR(Places(server.output, kDriver).back()[0], parked[0], 1.5f) << "straight on";

    // Asked to end, the client says where it was.
    EXPECT_EQ(client.Stop(), 0);
    window = 0;
    EXPECT_NE(client.Output().find("client: ran "), std::string::npos) << client.Output();
    EXPECT_NE(client.Output().find("in the game on 127.0.0.1:" + std::to_string(port) + "."), std::string::npos)
        << client.Output();
}

// Keys and buttons of a desktop keyboard and mouse beyond the letters, by real X events.
// The number pad's Enter is not Enter: beside the car it does not enter it (it cycles the
// weapon, and the player has none). settings.ini binds walking forward to the right mouse
// button and to a lower-case w, and walking left to the number pad's 4: each walks.
TEST_F(WindowedClient, TheNumberPadTheMouseAndLowerCaseBindingsReachTheGame)
{
    const clienttest::TempHome temp{"client-window-keys-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    std::ofstream(home / "files" / "settings.ini")
        << "[Bindings]\nGO_FORWARD = kbd:w, mouse:RIGHT\nGO_LEFT = kbd:PADLEFT\n";
    // The walker spawns facing north with the car to its right.
    ASSERT_NO_FATAL_FAILURE(
        Launch(home, {"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--vehicle", "400,3,-20,1,0"}));

    // Held for a few of the client's frames (its records): a press it cannot miss.
    ASSERT_TRUE(Key("keydown", "KP_Enter"));
    server.ReadAvailable();
    const size_t pressedAt = Records(server.output);
    ASSERT_TRUE(Until([&] { return Records(server.output) >= pressedAt + 5; }));
    ASSERT_TRUE(Key("keyup", "KP_Enter"));

    const std::array<float, 3> start = Places(server.output, kOnFoot).back();
    ASSERT_TRUE(Mouse("mousedown", 3));
    EXPECT_TRUE(WithinRecords([&] { return Places(server.output, kOnFoot).back()[1] > start[1] + 2.5f; },
                              kMoveRecords))
        << "the right button walked north: " << server.output;
    ASSERT_TRUE(Mouse("mouseup", 3));

    const std::array<float, 3> walked = Places(server.output, kOnFoot).back();
    ASSERT_TRUE(Key("keydown", "w"));
    EXPECT_TRUE(WithinRecords([&] { return Places(server.output, kOnFoot).back()[1] > walked[1] + 2.5f; },
                              kMoveRecords))
        << "kbd:w walked on: " << server.output;
    const std::array<float, 3> further = Places(server.output, kOnFoot).back();
    ASSERT_TRUE(Key("keydown", "KP_4"));
    EXPECT_TRUE(WithinRecords([&] { return Places(server.output, kOnFoot).back()[0] < further[0] - 1.0f; },
                              kMoveRecords))
        << "kbd:PADLEFT turned it left: " << server.output;
    ASSERT_TRUE(Key("keyup", "KP_4"));
    ASSERT_TRUE(Key("keyup", "w"));

    EXPECT_TRUE(Places(server.output, kDriver).empty()) << "the number pad's Enter entered the car";
    EXPECT_EQ(client.Stop(), 0);
    window = 0;
}

// A key tapped for 30 ms, which a frame of the game may never see held, still acts: Return
// beside the car gets the player in, and Return again gets him out, twice over. The player's stored
// settings hold the game to 5 frames a second, as a slow machine would draw them, so that
// most taps fall between two frames.
TEST_F(WindowedClient, AQuickKeyTapActs)
{
    const clienttest::TempHome temp{"client-window-tap-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    std::ofstream(home / "UserDefaults.json")
        << R"({"settings":{"reflection":0,"shadowQuality":0,"farOfDrawing":0,"effectQuality":0,"waterQuality":0,)"
           R"("fps":5,"fxaa":false,"control":0,"joysens":1,"camSensX":1,"camSensY":1,"backView":0,"speakervol":0,)"
           R"("mutemicro":0,"showspeakers":false,"showvoicechat":false}})";
    // The walker spawns facing north with the car 3 m to its right.
    ASSERT_NO_FATAL_FAILURE(
        Launch(home, {"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--vehicle", "400,3,-20,1,0"}));

    // In and out twice: four taps, each of which must act.
    for (int round = 0; round < 2; ++round) {
        const size_t driverBefore = Places(server.output, kDriver).size();
        ASSERT_TRUE(Tap("Return"));
        ASSERT_TRUE(Until([&] { return Places(server.output, kDriver).size() > driverBefore + 2; },
                          std::chrono::seconds(120)))
            << "round " << round << ": a tap of Return got the player into the car: " << server.output;
        const size_t onFootBefore = Places(server.output, kOnFoot).size();
        ASSERT_TRUE(Tap("Return"));
        ASSERT_TRUE(Until([&] { return Places(server.output, kOnFoot).size() > onFootBefore + 2; },
                          std::chrono::seconds(120)))
            << "round " << round << ": a tap of Return got the player out: " << server.output;
    }
    EXPECT_EQ(client.Stop(), 0);
    window = 0;
}

// A player with a Latin and a Cyrillic layout, as most who type Russian have, by real key
// events of the keys' places: under the Russian layout W (where "ц" sits) walks; a W
// pressed under the US layout and let go under the Russian one stops the walk; and the
// server's input dialog typed into under the Russian layout gets Cyrillic.
TEST_F(WindowedClient, UnderARussianLayoutKeysActWhereTheySitAndTypedTextIsCyrillic)
{
    const clienttest::TempHome temp{"client-window-layout-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    ASSERT_TRUE(SetLayouts()) << "setxkbmap (scripts/setup.sh installs it) set no US and Russian layouts";
    // The walker faces north; the dialog comes once it walked 14 m.
    ASSERT_NO_FATAL_FAILURE(Launch(home, {"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--call",
                                          InputDialogCall("Name", "Type your name:"), "--calls-after", "8"}));

    // W under the Russian layout.
    ASSERT_TRUE(SwitchLayout(1));
    const std::array<float, 3> spawn = Places(server.output, kOnFoot).back();
    ASSERT_TRUE(RawKey(XK_w, true));
    EXPECT_TRUE(WithinRecords([&] { return Places(server.output, kOnFoot).back()[1] > spawn[1] + 2.5f; },
                              kMoveRecords))
        << "W under the Russian layout walked: " << server.output;
    ASSERT_TRUE(RawKey(XK_w, false));
    EXPECT_TRUE(WithinRecords([&] { return !LastOnFootHeld(server.output); }, kMoveRecords))
        << "W under the Russian layout let go";

    // W down under the US layout, up under the Russian one.
    ASSERT_TRUE(SwitchLayout(0));
    const std::array<float, 3> stood = Places(server.output, kOnFoot).back();
    ASSERT_TRUE(RawKey(XK_w, true));
    EXPECT_TRUE(WithinRecords([&] { return Places(server.output, kOnFoot).back()[1] > stood[1] + 1.0f; },
                              kMoveRecords))
        << "W under the US layout walked: " << server.output;
    ASSERT_TRUE(SwitchLayout(1));
    ASSERT_TRUE(RawKey(XK_w, false));
    EXPECT_TRUE(WithinRecords([&] { return !LastOnFootHeld(server.output); }, kReplyRecords))
        << "W let go under the Russian layout stopped the walk: " << server.output;
    // It slows to a stand and stays (walking on covers some 0.5 m a record).
    server.ReadAvailable();
    const size_t letGo = Places(server.output, kOnFoot).size();
    ASSERT_TRUE(Until([&] { return Places(server.output, kOnFoot).size() >= letGo + 60; }));
    const std::vector<std::array<float, 3>> after = Places(server.output, kOnFoot);
    EXPECT_LT(std::hypot(after.back()[0] - after[letGo - 1][0], after.back()[1] - after[letGo - 1][1]), 1.5f)
        << "it walked on: " << server.output;
    EXPECT_FALSE(LastOnFootHeld(server.output));

    // On under the US layout until the dialog comes; its field typed into under the Russian
    // layout: the keys of "ghbdtn" are "привет" there.
    ASSERT_TRUE(SwitchLayout(0));
    ASSERT_TRUE(RawKey(XK_w, true));
    ASSERT_TRUE(WithinRecords([&] { return server.output.find("testserver: calls sent after") != std::string::npos; },
                              3 * kMoveRecords))
        << server.output;
    ASSERT_TRUE(RawKey(XK_w, false));
    // The dialog's field (its middle at 320, 183) takes the keyboard once it shows.
    AwaitRecords(60);
    ASSERT_TRUE(Click(320, 183));
    AwaitRecords(10);
    ASSERT_TRUE(SwitchLayout(1));
    for (KeySym key : {XK_g, XK_h, XK_b, XK_d, XK_t, XK_n})
        ASSERT_TRUE(RawTap(key));
    // Its OK button sends the field's text.
    AwaitRecords(10);
    ASSERT_TRUE(Click(275, 228));
    EXPECT_TRUE(WithinRecords([&] { return server.output.find("\"привет\"") != std::string::npos; }, kMoveRecords))
        << server.output;

    EXPECT_EQ(client.Stop(), 0);
    window = 0;
}

// The X server goes away under a windowed client (its display killed, as a closed remote
// session or a crashed server does): the client ends by itself, and what it tears down on
// the way out is sound (no sanitizer report).
TEST_F(WindowedClient, AClientWhoseDisplayGoesAwayEndsWithoutAFault)
{
    const clienttest::TempHome temp{"client-window-lost-display-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    OwnXServer own;
    const std::string ownDisplay = own.Start();
    ASSERT_FALSE(ownDisplay.empty()) << "no Xvfb (scripts/setup.sh installs it)";
    ASSERT_TRUE(server.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0"}));
    port = ListeningPort(server);
    ASSERT_GT(port, 0) << server.output;
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    ASSERT_TRUE(client.Start({"--size", size, "--nick", "Window_Tester", "--data-home", home.string(), "--server",
                              "127.0.0.1:" + std::to_string(port)},
                             (home / "client.out").string(), ownDisplay));
    ASSERT_TRUE(Until([&] { return client.Output().find("client: game view " + size + ", in a window") !=
                                   std::string::npos; }))
        << client.Output();
    ASSERT_TRUE(Until([&] { return Places(server.output, kOnFoot).size() >= 3; })) << server.output << client.Output();

    own.Kill();
    const int status = client.Ended();
    ASSERT_NE(status, -1) << "the client hangs without its display: " << client.Output();
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ": "
                                   << client.Output();
    const std::string out = client.Output();
    EXPECT_NE(out.find("glview: the display's connection went away"), std::string::npos) << out;
    for (const char* report : {"AddressSanitizer", "UndefinedBehaviorSanitizer", "runtime error:"})
        EXPECT_EQ(out.find(report), std::string::npos) << out;
}

// The window resized by its manager (or a full-screen key) shows the game stretched to it:
// a click where the inventory's close mark is drawn closes it, at a smaller size and a
// larger. The server reopens the inventory each time it hears it closed.
TEST_F(WindowedClient, AfterTheWindowIsResizedAClickOnTheDrawnCloseMarkClosesTheInventory)
{
    const clienttest::TempHome temp{"client-window-resize-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    // The run command's inventory (the sample feed's), opened at the spawn and again at
    // each close.
    std::string inventory;
    {
        std::ifstream sample(GAME_SOURCE_DIR "/tools/testserver/sample-feed.txt");
        const std::string opening = "at 5 send 33 ";
        for (std::string line; std::getline(sample, line);)
            if (line.compare(0, opening.size(), opening) == 0)
                inventory = line.substr(opening.size());
    }
    ASSERT_FALSE(inventory.empty());
    const std::filesystem::path feed = home / "feed.txt";
    std::ofstream(feed) << "at 0 send 33 " << inventory << "\non 33 \"t\":16 send 33 " << inventory << "\n";
    ASSERT_NO_FATAL_FAILURE(
        Launch(home, {"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--feed", feed.string()}));
    const std::string closed = "for screen 33: {\"t\":16}";
    // The inventory shows: its "Использовать" button's orange where it lies, 548, 270 of
    // the game's 640 x 360, at the window's size.
    const auto inventoryShown = [&](int width, int height) {
        XRaiseWindow(display, window);
        XSync(display, False);
        const WindowPicture picture = CaptureWindow(display, window);
        if (picture.width != width || picture.height != height)
            return false;
        const std::array<int, 3> p = picture.At(width * 548 / 640, height * 270 / 360);
        return p[0] > 200 && p[1] < 130 && p[2] < 70;
    };
    ASSERT_TRUE(WithinRecords([&] { return inventoryShown(kWidth, kHeight); }, kMoveRecords));
    RunTool({"xdotool", "windowmove", "--sync", std::to_string(window), "0", "0"});

    // The close mark where the inventory draws it: 618, 20 of the game's 640 x 360.
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{480, 270}, Size{960, 540}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        const size_t closes = CountOf(server.output, closed);
        ASSERT_EQ(RunTool({"xdotool", "windowsize", "--sync", std::to_string(window), std::to_string(size.width),
                           std::to_string(size.height)})
                      .status,
                  0);
        // Shown at the new size, the picture stretched to it.
        ASSERT_TRUE(WithinRecords([&] { return inventoryShown(size.width, size.height); }, kMoveRecords));
        ASSERT_TRUE(Click(size.width * 618 / 640, size.height * 20 / 360));
        EXPECT_TRUE(WithinRecords([&] { return CountOf(server.output, closed) > closes; }, kReplyRecords))
            << "the click on the close mark closed the inventory: " << server.output;
        // The server opens it again.
        AwaitRecords(60);
    }
    EXPECT_EQ(client.Stop(), 0);
    window = 0;
}

}  // namespace
