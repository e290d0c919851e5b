#pragma once
// The whole app, headless, with the game thread running and joined to a test server on
// 127.0.0.1 in this process, for tests that have the server open a screen and check what
// the server receives back. The kit's clock moves only when the test steps it, and the
// game runs on a fixed frame time (a frame is one period of its frame limit, as under an
// input script); real time is spent only in bounded waits for the other threads. Programs using it link
// headless_app_with_server (tests/support/CMakeLists.txt).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/GUIManager.h"
#include "app/shell/host/ApplicationHost.h"
#include "app/shell/host/GameServerLink.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/View.h"
#include "tools/testserver/JoinScript.h"
#include "tools/testserver/TestServer.h"

namespace wholeapp {

// The kit's clock, stepped by the test on the UI thread and read on the game thread too
// (it stamps the messages it queues for the UI thread).
class SteppedClock final : public ui::Clock {
public:
    double now() const override { return now_.load(); }
    void set(double seconds) { now_.store(seconds); }

private:
    std::atomic<double> now_{1000.0};
};

// What a screen handed to the native game (Windows-1251 bytes), and whether it was still
// open then.
struct NativePost {
    int guiId;
    std::string json;
    bool screenOpen;
};

// One app, one server and one joined client for the whole program (the app can be
// launched once per process).
struct World {
    SteppedClock clock;
    std::filesystem::path home;
    std::unique_ptr<TestServer> server;
    std::unique_ptr<JoinScript> join;
    std::unique_ptr<ApplicationHost> app;
    std::optional<GameServerLink> link;
    std::vector<NativePost> posts;
    int nextTouch = 1000;  // apart from the host's own pointer ids
    bool sampleWorldMissing = false;
    bool connected = false;     // the net game has been in the game on the server
    std::string connectionEnd;  // why it left the game since (the app has closed every screen)
    // The longest real time between two frames' ends since the client got in: a stall of
    // the test's thread, or of the whole process, shows here when the connection ends.
    std::chrono::steady_clock::time_point lastFrame{};
    double longestFrameGap = 0;
};
extern World* gWorld;

// ---- driving the app ----

// One display refresh of the app and one poll of the server.
bool Frame();
// Frames until the condition holds or the real-time limit passes. Once the client has been
// in the game, a lost or ended connection ends the wait at once with a failure saying so,
// before the condition is asked again: the app has closed (and freed) every screen then.
bool FramesUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(300));
// Why the client's connection to the test server ended since it got into the game; empty
// while it holds.
const std::string& ConnectionEnd();
// Moves the kit's clock forward, running tasks, timers and animations at their due times
// and laying out, as the display refresh would.
void Advance(double seconds);
// Steps the kit's clock until the condition holds (bounded).
bool AdvanceUntil(const std::function<bool()>& done, double step = 0.02, double limit = 120);
ui::View* Find(const std::string& name);
// A finger down on the view's centre and up 50 ms later, as the window gets it. The taps
// take nothing (false) once the connection has ended: the view may be freed.
bool Tap(const ui::View* view);
// The same at a point of the view's own coordinates.
bool TapAt(const ui::View* view, ui::Point point);
// Two taps on the view's centre in one frame, both ended before the window updates again
// (a quick double tap); true when the window took both.
bool DoubleTap(const ui::View* view);
// Text typed into the first responder, as the host's text input hands it over.
void Type(const std::string& utf8);
bool Posted();

// Every log line of every thread while a suite's world runs: Start before LaunchWorld
// (before the other threads log), Stop after EndWorld.
struct WorldLog {
    static void Start();
    static void Stop();
    // Lines holding part.
    static size_t LinesWith(const std::string& part);
    static bool Has(const std::string& part) { return LinesWith(part) > 0; }
};

// ---- the fixture ----

// Derived suites launch the world in SetUpTestSuite (after registering their screens) and
// end it in TearDownTestSuite.
class HeadlessAppWithServer : public testing::Test {
protected:
    // tag names the temporary home folder; join gives the server's join script its
    // spawn and other choices (its acceptance value is the server's). With sampleWorld the
    // build's sample world (as the run command writes it, scrambled) is copied into the home
    // first; every test fails in SetUp when it could not be.
    // The game view is 844 x 390 points unless a size is given; the player joins as
    // "Tester" unless a nickname is given.
    static void LaunchWorld(const std::string& tag, const JoinScriptOptions& join = {}, bool sampleWorld = false,
                            int width = 844, int height = 390, const std::string& nick = "Tester");
    static void EndWorld();
    // The join script's spawn in the open square in the middle of the sample town, facing
    // north.
    static JoinScriptOptions TownSquareSpawn();
    // That spawn, with the server's vehicle of the model at (x, y) and the player at its wheel.
    static JoinScriptOptions TownSquareSpawnAtTheWheel(int32_t model, float x, float y);
    void SetUp() override;

    // The client once it has spawned on the server.
    static const JoinedClient* Joined();
    // GUI-JSON packets for the screen the server received from index `from` on.
    static size_t ReceivedFor(GUIManager::GUIID id, size_t from);
};

// A suite whose tests have the server open screens on the joined client and check what the
// server gets back: each test counts the server's GUI-JSON packets from where they stand
// when it begins, with no screen posts recorded yet.
class ServerOpensScreens : public HeadlessAppWithServer {
protected:
    using GUIID = GUIManager::GUIID;

    void SetUp() override;

    // The server's GUI-JSON packet for the screen, its bytes as given (Windows-1251).
    bool Send(GUIID id, const std::string& json);
    // The same of UTF-8 text, sent in Windows-1251 as the game server writes it.
    bool SendUtf8(GUIID id, const std::string& utf8);

    // The server opens the screen; its controller once the router has made it and the
    // kit's clock has run settle seconds on (null when it does not come).
    template <class T>
    std::shared_ptr<T> Open(GUIID id, const std::string& opening, double settle = 0)
    {
        if (!Send(id, opening) || !FramesUntil([id] { return GUIManager::shared().screen(id) != nullptr; }))
            return nullptr;
        if (settle > 0)
            Advance(settle);
        return Held<T>(id);
    }
    // The open screen, shared: one the app closes under the test stays readable while held.
    template <class T>
    static std::shared_ptr<T> Held(GUIID id)
    {
        return std::dynamic_pointer_cast<T>(GUIManager::shared().interfaces[GUIManager::rawValue(id)]);
    }
    static bool Closed(GUIID id);
    // The UTF-8 packet sent, then frames until the app shows it and the kit's clock has run
    // its animations; a failure says which packet did not show, and why when it knows.
    [[nodiscard]] testing::AssertionResult SendAndShow(GUIID id, const std::string& utf8,
                                                       const std::function<bool()>& shown);
    template <class T>
    static T* ScreenAs(GUIID id)
    {
        return dynamic_cast<T*>(GUIManager::shared().interfaces[GUIManager::rawValue(id)].get());
    }

    // Frames until the server has received count packets for the screen since the test began.
    bool ServerGot(GUIID id, size_t count) const;
    // All the packets the server received since the test began, for any screen.
    size_t ReceivedCount() const;
    const ReceivedGuiJson& Received(size_t k) const;
    // The texts the server received for the screen since the test began, each expected from
    // this client.
    std::vector<std::string> ReceivedTexts(GUIID id) const;

    // Lets the kit's clock run seconds on and ten frames go round, so that a late extra
    // message would arrive.
    static void Settle(double seconds);
    // After settling for settle seconds, the server has received exactly these texts since
    // the test began, all for the screen and from this client; each left the app while its
    // screen was open.
    void ExpectOnlyReceived(GUIID id, const std::vector<std::string>& texts, double settle);

    PeerAddress client{};
    size_t before = 0;
};

}  // namespace wholeapp
