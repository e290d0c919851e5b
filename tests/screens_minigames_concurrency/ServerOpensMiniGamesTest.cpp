// The job mini-games in the whole app, headless, with the game thread running and joined
// to a test server on 127.0.0.1 in this process: the server opens each game with its
// GUI-JSON packet, the test plays it by taps on the kit's clock to a pass and to a fail,
// and the server must receive the game's result once. The kit's clock moves only when
// the test steps it; real time is spent only in bounded waits for the other threads.
//
//   1. driving the app: frames, the stepped clock, taps
//   2. playing each game, and the table of the four
//   3. the fixture: one app, one server, one joined client

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/minigames/HaxViewController.h"
#include "app/screens/minigames/MiniGameKit.h"
#include "app/screens/minigames/PipesViewController.h"
#include "app/screens/minigames/ViewControllerForSawmill.h"
#include "app/screens/minigames/WireButtons.h"
#include "app/screens/minigames/WiresViewController.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/GUIManager.h"
#include "app/shell/GamePost.h"
#include "app/shell/host/ApplicationHost.h"
#include "app/shell/host/GameServerLink.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/UserDefaults.h"
#include "platform/ui/Window.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ios.h"
#include "tests/screens_minigames/PipesTestSupport.h"
#include "tools/testserver/JoinScript.h"
#include "tools/testserver/TestServer.h"

using GUIID = GUIManager::GUIID;

namespace {

// The kit's clock, stepped by the test on the UI thread and read on the game thread too
// (it stamps the messages it queues for the UI thread).
class SteppedClock final : public ui::Clock {
public:
    double now() const override { return now_.load(); }
    void set(double seconds) { now_.store(seconds); }

private:
    std::atomic<double> now_{1000.0};
};

// What a screen handed to the native game, and whether it was still open then.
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
};
World* gWorld = nullptr;

using RealClock = std::chrono::steady_clock;

// ---- 1. driving the app ----

// One display refresh of the app and one poll of the server.
bool Frame()
{
    if (!gWorld->app->runFrame())
        return false;
    if (gWorld->link)
        gWorld->link->Poll();
    gWorld->join->Poll();
    return true;
}

// Frames until the condition holds or the real-time limit passes.
bool FramesUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30))
{
    const auto deadline = RealClock::now() + limit;
    while (!done()) {
        if (RealClock::now() >= deadline || !Frame() || Skel_MainThreadFinished())
            return done();
    }
    return true;
}

// Moves the kit's clock forward, running tasks, timers and animations at their due
// times and laying out, as the display refresh would.
void Advance(double seconds)
{
    ui::Window& window = *gWorld->app->window();
    const double target = gWorld->clock.now() + seconds;
    for (int guard = 0; guard < 100000; ++guard) {
        const double next = ui::MainQueue::nextDueTime();
        if (next < 0 || next > target)
            break;
        if (next > gWorld->clock.now())
            gWorld->clock.set(next);
        window.update();
    }
    gWorld->clock.set(target);
    window.update();
}

// Steps the kit's clock until the condition holds (bounded).
bool AdvanceUntil(const std::function<bool()>& done, double step = 0.02, double limit = 120)
{
    for (double spent = 0; spent < limit; spent += step) {
        if (done())
            return true;
        Advance(step);
    }
    return done();
}

ui::View* Find(const std::string& name) { return gWorld->app->window()->viewWithName(name); }

// A finger down on the view's centre and up 50 ms later, as the window gets it.
bool Tap(const ui::View* view)
{
    if (!view)
        return false;
    ui::Window& window = *gWorld->app->window();
    window.update();
    const ui::Rect f = view->convertRectTo(view->bounds(), nullptr);
    const double x = f.midX() * window.scale(), y = f.midY() * window.scale();
    const int id = gWorld->nextTouch++;
    const bool taken = window.touchBegan(id, x, y);
    Advance(0.05);
    window.touchEnded(id, x, y);
    window.update();
    return taken;
}

bool Posted() { return !gWorld->posts.empty(); }

// ---- 2. playing each game ----

void PlaySawmill(const std::shared_ptr<ui::ViewController>& vc, bool pass)
{
    auto s = std::dynamic_pointer_cast<ViewControllerForSawmill>(vc);
    ASSERT_NE(s, nullptr);
    const auto marks = s->allMarks;
    ASSERT_EQ(marks.size(), 6u);
    // A pass hits every mark as the edge reaches it; a fail lets every one go by.
    for (size_t k = 0; pass && k < marks.size(); ++k) {
        ASSERT_TRUE(AdvanceUntil([&] { return s->fillEdge() >= marks[k]->frame().minX() + 3; }, 0.01));
        ASSERT_TRUE(Tap(Find("sawButton")));
    }
    ASSERT_TRUE(AdvanceUntil(Posted));
}

void PlayHacking(const std::shared_ptr<ui::ViewController>& vc, bool pass)
{
    auto s = std::dynamic_pointer_cast<HaxViewController>(vc);
    ASSERT_NE(s, nullptr);
    // Each column's target (or another symbol) once it has scrolled a little.
    for (int k = 0; k < 6 && !s->isFinished(); ++k) {
        Advance(0.45);
        std::string symbol = s->correctData.substr(0, s->correctData.size() - 1);
        if (!pass)
            symbol = symbol == "A" ? "B" : "A";
        ASSERT_TRUE(Tap(Find("key_" + symbol)));
    }
    ASSERT_TRUE(AdvanceUntil(Posted));
}

int WirePartner(const WireViewController& s, int left)
{
    for (int r = 0; r < 5; ++r)
        if (s.rightButtons[r]->lineColor == s.leftButtons[left]->lineColor)
            return r;
    return -1;
}

void PlayWires(const std::shared_ptr<ui::ViewController>& vc, bool pass)
{
    auto s = std::dynamic_pointer_cast<WireViewController>(vc);
    ASSERT_NE(s, nullptr);
    // A pass joins all five wires; a fail joins one and lets the clock run out.
    for (int k = 0; k < (pass ? 5 : 1); ++k) {
        const int right = WirePartner(*s, k);
        ASSERT_GE(right, 0);
        ASSERT_TRUE(Tap(Find("left" + std::to_string(k))));
        Advance(0.2);
        ASSERT_TRUE(Tap(Find("right" + std::to_string(right))));
        Advance(0.2);
    }
    ASSERT_TRUE(AdvanceUntil(Posted, 0.05));
}

void PlayPipes(const std::shared_ptr<ui::ViewController>& vc, bool pass)
{
    ASSERT_NE(std::dynamic_pointer_cast<PipesViewController>(vc), nullptr);
    // A pass lays the whole pipeline and lets the water run through it; a fail leaves
    // the last cell empty and gives up with the exit button.
    const auto& steps = PipesViewController::solution();
    for (size_t i = 0; i + (pass ? 0 : 1) < steps.size(); ++i) {
        const std::string cell = "cell" + std::to_string(steps[i].cell);
        ASSERT_TRUE(Tap(Find(steps[i].pipe.type == PipeType::line ? "choiceLine" : "choiceCorner")));
        Advance(0.15);
        ASSERT_TRUE(Tap(Find(cell)));
        Advance(0.15);
        for (int t = PipeQuarterTurns(steps[i].pipe); t > 0; --t) {
            ASSERT_TRUE(Tap(Find(cell)));
            Advance(0.35);  // apart, so two taps are not one double tap
        }
    }
    if (!pass) {
        ASSERT_TRUE(Tap(Find("exitButton")));
    }
    ASSERT_TRUE(AdvanceUntil(Posted, 0.05));
}

struct Outcome {
    std::string opening;  // what the server sends to open the game
    std::string result;   // what it must receive back
};

struct GameCase {
    const char* name;
    GUIID id;
    void (*play)(const std::shared_ptr<ui::ViewController>&, bool pass);
    Outcome pass, fail;
};

const GameCase kGames[] = {
    {"sawmill", GUIID::DIALOG_SAWMILL, PlaySawmill, {R"({"o":1})", R"({"t":0,"r":1})"},
     {R"({"o":1})", R"({"t":0,"r":0})"}},
    // Seed 1 gets wrong symbols detected before the sixth column.
    {"hacking", GUIID::DIALOG_HACK, PlayHacking, {R"({"o":1,"i":30})", R"({"t":0})"},
     {R"({"o":1,"i":30})", R"({"t":3})"}},
    {"wires", GUIID::DIALOG_WIRES, PlayWires, {R"({"o":1,"i":30})", R"({"t":0,"a":5})"},
     {R"({"o":1,"i":3})", R"({"t":0,"a":1})"}},
    {"pipes", GUIID::DIALOG_PIPES, PlayPipes, {R"({"o":1})", R"({"r":1})"}, {R"({"o":1})", R"({"r":0})"}},
};

// ---- 3. the fixture ----

class ServerOpensMiniGames : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        gWorld = new World;
        World& w = *gWorld;
        ui::SetClock(&w.clock);
        w.home = std::filesystem::temp_directory_path() / ("minigames-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(w.home / "files" / "config");
        for (const auto& entry : std::filesystem::directory_iterator(GAME_SOURCE_DIR "/config"))
            std::filesystem::copy_file(entry.path(), w.home / "files" / "config" / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        setenv("KESTREL_DATA_HOME", w.home.c_str(), 1);
        ui::UserDefaults::standard().setStorePath("");

        ProtocolSettings settings;
        if (!ProtocolSettings::Load(GAME_SOURCE_DIR "/config/protocol.json", &settings))
            return;
        TestServerOptions serverOptions;
        serverOptions.acceptanceValue = 0x5EED1234;
        w.server = std::make_unique<TestServer>(settings);
        if (!w.server->Start(serverOptions))
            return;
        JoinScriptOptions joinOptions;
        joinOptions.acceptanceValue = serverOptions.acceptanceValue;
        w.join = std::make_unique<JoinScript>(*w.server, settings, joinOptions);

        RegisterMiniGameScreens();
        // The native path, watched: each post is recorded with whether its screen was
        // still open, then handed to the native game as the app does.
        SetGamePostSink([](int id, const std::string& cp1251) {
            const auto gid = GUIManager::caseForRawValue(id);
            gWorld->posts.push_back({id, cp1251, gid && GUIManager::shared().screen(*gid) != nullptr});
            Skel_PostJson(id, cp1251.c_str());
        });
        ApplicationOptions options;
        options.width = 844;
        options.height = 390;
        options.headless = true;
        w.app = ApplicationHost::launch(options, std::make_shared<AppDelegate>(AppDelegate::LaunchSettings{"Tester", "{}"}));
        if (!w.app)
            return;
        const auto address = ParseGameServerAddress("127.0.0.1:" + std::to_string(w.server->Port()));
        if (address)
            w.link.emplace(*address);
        FramesUntil([] { return Joined() != nullptr; }, std::chrono::seconds(60));
    }

    static void TearDownTestSuite()
    {
        World& w = *gWorld;
        w.app.reset();
        SetGamePostSink(nullptr);
        w.link.reset();
        w.join.reset();
        w.server.reset();
        ui::SetClock(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(w.home, ec);
        delete gWorld;
        gWorld = nullptr;
    }

    void SetUp() override
    {
        if (!gWorld->server || !gWorld->join)
            FAIL() << "the test server did not start";
        if (!gWorld->app)
            GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
        ASSERT_NE(Joined(), nullptr) << "the client did not join the test server";
    }

    // The client once it has spawned on the server.
    static const JoinedClient* Joined()
    {
        for (const JoinedClient& c : gWorld->join->Clients())
            if (c.spawned)
                return &c;
        return nullptr;
    }

    static size_t ReceivedFor(GUIID id, size_t from)
    {
        const auto& all = gWorld->join->GuiJsonReceived();
        size_t n = 0;
        for (size_t i = from; i < all.size(); ++i)
            n += all[i].screen == GUIManager::rawValue(id);
        return n;
    }
};

}  // namespace

TEST_F(ServerOpensMiniGames, EachGamePlayedToAPassAndAFailSendsTheServerOneResultBeforeItCloses)
{
    const PeerAddress client = Joined()->address;
    const uint64_t seed = 1;
    for (const GameCase& game : kGames) {
        for (bool pass : {true, false}) {
            SCOPED_TRACE(std::string(game.name) + (pass ? " to a pass" : " to a fail"));
            const Outcome& outcome = pass ? game.pass : game.fail;
            const int raw = GUIManager::rawValue(game.id);
            const size_t before = gWorld->join->GuiJsonReceived().size();
            gWorld->posts.clear();
            minigames::SeedRandom(seed);

            ASSERT_TRUE(gWorld->join->SendGuiJson(client, static_cast<uint16_t>(raw), outcome.opening));
            ASSERT_TRUE(FramesUntil([&] { return GUIManager::shared().screen(game.id) != nullptr; }))
                << "the server's packet opens the game";
            const std::shared_ptr<ui::ViewController> screen = GUIManager::shared().interfaces[raw];
            game.play(screen, pass);
            if (HasFatalFailure())
                return;

            ASSERT_EQ(gWorld->posts.size(), 1u);
            EXPECT_EQ(gWorld->posts[0].guiId, raw);
            EXPECT_EQ(gWorld->posts[0].json, outcome.result);
            EXPECT_TRUE(gWorld->posts[0].screenOpen) << "the result leaves before the screen closes";
            ASSERT_TRUE(FramesUntil([&] { return ReceivedFor(game.id, before) > 0; })) << "the server gets it";
            EXPECT_EQ(GUIManager::shared().screen(game.id), nullptr) << "the game closed itself";
            // Nothing more, however long the game's clocks would have run.
            Advance(60);
            for (int i = 0; i < 10; ++i)
                ASSERT_TRUE(Frame());
            EXPECT_EQ(gWorld->posts.size(), 1u);
            const auto& received = gWorld->join->GuiJsonReceived();
            ASSERT_EQ(received.size(), before + 1) << "the server gets one GUI-JSON packet";
            EXPECT_EQ(received[before].screen, raw);
            EXPECT_EQ(received[before].text, outcome.result);
            EXPECT_EQ(received[before].sender, client);
        }
    }
}
