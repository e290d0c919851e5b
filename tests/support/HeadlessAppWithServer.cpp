/*
 * Runs the whole client without a display against a test server in the same process, and drives it
 * by app frames, touches, typed text and server messages. LaunchWorld builds the one World that
 * gWorld points to, and EndWorld takes it down; the helpers use gWorld unchecked, so they may run
 * only between the two. Frame and FramesUntil step the client and poll the server's side in real
 * time, while Advance moves only the UI's manual clock and polls nothing. ConnectionEnd remembers
 * a lost session, so waits and taps after it fail at once. ServerOpensScreens compares what the
 * client posted with what the server received since the test began.
 */
#include "tests/support/HeadlessAppWithServer.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "app/shell/AppDelegate.h"
#include "app/shell/GamePost.h"
#include "netgame/NetGame.h"
#include "platform/foundation/WebWorkers.h"
#include "platform/ui/Cp1251.h"
#include "platform/ui/UserDefaults.h"
#include "platform/ui/Window.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ios.h"
#include "tests/support/SampleWorldFiles.h"
#include "tools/worldgen/SampleTimeCycle.h"

namespace wholeapp {

World* gWorld = nullptr;

namespace {
using RealClock = std::chrono::steady_clock;
}

bool Frame()
{
    if (!gWorld->app->runFrame())
        return false;
    // The link is empty until LaunchWorld has launched the app and parsed the server's address.
    if (gWorld->link)
        gWorld->link->Poll();
    gWorld->join->Poll();
    const auto now = RealClock::now();
    // Gaps count only once the client is in, so a slow start-up does not show in the longest gap
    // that ConnectionEnd reports.
    if (gWorld->connected && gWorld->lastFrame != RealClock::time_point{})
        gWorld->longestFrameGap =
            std::max(gWorld->longestFrameGap, std::chrono::duration<double>(now - gWorld->lastFrame).count());
    gWorld->lastFrame = now;
    return true;
}

// Empty while the session stands or has not begun. The first reason found is stored and returned
// from then on, so the test failure is added once, however often the waits ask.
const std::string& ConnectionEnd()
{
    World& w = *gWorld;
    if (!w.connectionEnd.empty())
        return w.connectionEnd;
    const NetGameProgress progress = NetGame_GetProgress();
    // The call that first sees the connected state only marks it; ends are looked for from the
    // next call on. A client still joining is therefore not reported as having left.
    if (!w.connected) {
        w.connected = progress.state == NETSTATE_CONNECTED;
        return w.connectionEnd;
    }
    // The notice is published before the game thread closes the screens, the state after.
    if (progress.notice == NETNOTICE_CONNECTION_LOST)
        w.connectionEnd = "the client lost its connection to the test server";
    else if (progress.notice == NETNOTICE_DISCONNECTED || progress.notice == NETNOTICE_ENTRY_CLOSED)
        w.connectionEnd = "the test server ended the client's session (notice " + std::to_string(progress.notice) + ")";
    else if (progress.state != NETSTATE_CONNECTED)
        w.connectionEnd = "the client left the game (net game state " + std::to_string(progress.state) + ")";
    // A server that still holds the connection the client lost did not acknowledge for the
    // transport's timeout (its network thread not run): the server went silent, not the client.
    if (!w.connectionEnd.empty())
        ADD_FAILURE() << w.connectionEnd << ", every screen closed (the longest time between two frames since it got in: "
                      << std::lround(w.longestFrameGap * 1000) << " ms; datagrams the server could not decode: "
                      << w.server->UndecodableDatagrams() << "; the server still holds "
                      << w.server->Connections().size() << " connection(s))";
    return w.connectionEnd;
}

// Asks done() before each frame, so a condition that already holds costs no frame. A connection
// end wins over done(): if both come with the same frame, the result is false. The limit is real
// time, looked at between frames, so it cannot cut short a frame that hangs.
bool FramesUntil(const std::function<bool()>& done, std::chrono::seconds limit)
{
    const auto deadline = RealClock::now() + limit;
    if (!ConnectionEnd().empty())
        return false;
    while (!done()) {
        // When frames can no longer run, done() is asked one last time, since the last frame may
        // have fulfilled it.
        if (RealClock::now() >= deadline || !Frame() || Skel_MainThreadFinished())
            return ConnectionEnd().empty() && done();
        if (!ConnectionEnd().empty())
            return false;
    }
    return true;
}

// Moves the manual clock by way of each due time in the main queue, so queued work meets the time
// it was set for and not the end of the span. From 10.0, Advance(0.3) with work due at 10.1 and
// 10.5 updates the window at 10.1, then at 10.3, and leaves the later work queued.
void Advance(double seconds)
{
    ui::Window& window = *gWorld->app->window();
    const double target = gWorld->clock.now() + seconds;
    // The bound ends the loop if work keeps queueing more work within the span.
    for (int guard = 0; guard < 100000; ++guard) {
        const double next = ui::MainQueue::nextDueTime();
        if (next < 0 || next > target)
            break;
        // Work already overdue runs at the present time; the clock is not set back to it.
        if (next > gWorld->clock.now())
            gWorld->clock.set(next);
        window.update();
    }
    gWorld->clock.set(target);
    window.update();
}

// Checks before each step and once after the last. The steps are whole, so the time spent may pass
// the limit: a step of 0.1 with a limit of 0.25 advances up to 0.3 seconds. The step must be above
// zero, or the loop cannot run out.
bool AdvanceUntil(const std::function<bool()>& done, double step, double limit)
{
    for (double spent = 0; spent < limit; spent += step) {
        if (done())
            return true;
        Advance(step);
    }
    return done();
}

ui::View* Find(const std::string& name) { return gWorld->app->window()->viewWithName(name); }

namespace {
// A finger down at the window pixel and up 50 ms later.
bool TouchAtPixel(double x, double y)
{
    ui::Window& window = *gWorld->app->window();
    // Each touch takes a fresh id, so no two touches of a world are mistaken for one.
    const int id = gWorld->nextTouch++;
    const bool taken = window.touchBegan(id, x, y);
    Advance(0.05);
    window.touchEnded(id, x, y);
    window.update();
    return taken;
}

// The window pixel of the view's centre, after the window has laid out.
ui::Point CentrePixel(const ui::View& view)
{
    ui::Window& window = *gWorld->app->window();
    window.update();
    // Converting to a null view gives window points, while touches are given in pixels: a centre
    // at (100, 50) with a scale of 2 is touched at (200, 100).
    const ui::Rect f = view.convertRectTo(view.bounds(), nullptr);
    return {f.midX() * window.scale(), f.midY() * window.scale()};
}
}  // namespace

// A null view gives false, so the result of Find can be passed straight in. False also means that
// the session has ended or that the window did not take the touch.
bool Tap(const ui::View* view)
{
    if (!view || !ConnectionEnd().empty())
        return false;
    const ui::Point p = CentrePixel(*view);
    return TouchAtPixel(p.x, p.y);
}

// The point is in the view's own coordinates, in points; the window is updated first so that it is
// converted with the current layout.
bool TapAt(const ui::View* view, ui::Point point)
{
    if (!view || !ConnectionEnd().empty())
        return false;
    ui::Window& window = *gWorld->app->window();
    window.update();
    const ui::Point p = view->convertPointTo(point, nullptr);
    return TouchAtPixel(p.x * window.scale(), p.y * window.scale());
}

// Both taps fall at the same moment of the manual clock and on the same pixel, as nothing is
// advanced or measured again between them.
bool DoubleTap(const ui::View* view)
{
    if (!view || !ConnectionEnd().empty())
        return false;
    const ui::Point p = CentrePixel(*view);
    ui::Window& window = *gWorld->app->window();
    bool taken = true;
    for (int i = 0; i < 2; ++i) {
        const int id = gWorld->nextTouch++;
        // The touch stands before `&& taken` so that the second tap is sent even if the first was
        // not taken.
        taken = window.touchBegan(id, p.x, p.y) && taken;
        window.touchEnded(id, p.x, p.y);
    }
    window.update();
    return taken;
}

void Type(const std::string& utf8)
{
    ui::Window& window = *gWorld->app->window();
    window.insertText(utf8);
    window.update();
}

bool Posted() { return !gWorld->posts.empty(); }

JoinScriptOptions HeadlessAppWithServer::TownSquareSpawn()
{
    JoinScriptOptions join;
    join.spawnX = 3.0f;
    join.spawnY = -23.0f;
    join.spawnZ = 1.0f;
    join.spawnHeading = 0.0f;
    return join;
}

// The on-foot spawn stays set beside the vehicle; the position given here is the vehicle's alone.
JoinScriptOptions HeadlessAppWithServer::TownSquareSpawnAtTheWheel(int32_t model, float x, float y)
{
    JoinScriptOptions join = TownSquareSpawn();
    join.createVehicle = true;
    join.vehicle.model = model;
    join.vehicle.x = x;
    join.vehicle.y = y;
    join.vehicle.z = 1.0f;
    join.vehicle.seat = 0;
    return join;
}

// Returns early when a part fails and reports nothing itself: the members left null tell SetUp
// whether to fail or skip. gWorld is set first because Frame, the post sink and the waits below
// all reach the world through it.
void HeadlessAppWithServer::LaunchWorld(const std::string& tag, const JoinScriptOptions& join, bool sampleWorld,
                                         int width, int height, const std::string& nick)
{
    gWorld = new World;
    World& w = *gWorld;
    ui::SetClock(&w.clock);
    // The process id keeps test programs that run at the same time out of each other's files.
    w.home = std::filesystem::temp_directory_path() / (tag + "-" + std::to_string(getpid()));
    if (sampleWorld)
        w.sampleWorldMissing = !CopySampleWorldFiles(w.home / "files");
    std::filesystem::create_directories(w.home / "files" / "config");
    for (const auto& entry : std::filesystem::directory_iterator(GAME_SOURCE_DIR "/config"))
        std::filesystem::copy_file(entry.path(), w.home / "files" / "config" / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    // Start-up stops without the time cycle (the sample colour cycle comes with it).
    SampleTimeCycle_Write((w.home / "files").string());
    // Set before the launch, so that the client finds its data in the temporary directory just
    // filled.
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
    JoinScriptOptions joinOptions = join;
    // The join script must expect the same value as the server was started with, whatever the
    // caller's options held.
    joinOptions.acceptanceValue = serverOptions.acceptanceValue;
    w.join = std::make_unique<JoinScript>(*w.server, settings, joinOptions);

    // The native path, watched: each post is recorded with whether its screen was still
    // open, then handed to the native game as the app does.
    SetGamePostSink([](int id, const std::string& cp1251) {
        // The screen is looked up before the post is handed on, so the record shows its state at
        // the moment of posting. An id that is no known screen is recorded as not open.
        const auto gid = GUIManager::caseForRawValue(id);
        gWorld->posts.push_back({id, cp1251, gid && GUIManager::shared().screen(*gid) != nullptr});
        Skel_PostJson(id, cp1251.c_str());
    });
    // The game runs on a fixed frame time, as the client does under an input script: each
    // of its frames is one period of its frame limit of game time, so what the scene holds
    // after n frames does not follow the machine's load.
    SkelFixedFrameTime = true;
    ApplicationOptions options;
    options.width = width;
    options.height = height;
    options.headless = true;
    w.app = ApplicationHost::launch(options, std::make_shared<AppDelegate>(AppDelegate::LaunchSettings{nick, "{}"}));
    if (!w.app)
        return;
    const auto address = ParseGameServerAddress("127.0.0.1:" + std::to_string(w.server->Port()));
    if (address)
        w.link.emplace(*address);
    // The deadline only ends a hang: a thread-sanitized client on a busy machine may take minutes.
    FramesUntil([] { return Joined() != nullptr; }, std::chrono::seconds(300));
    ConnectionEnd();
}

// Also ends a world whose launch stopped halfway, since resetting an empty member does nothing.
// The app goes first, while the clock, the post sink and the server it uses still stand.
void HeadlessAppWithServer::EndWorld()
{
    World& w = *gWorld;
    w.app.reset();
    SkelFixedFrameTime = false;
    foundation::WebWorkers::shutDown();
    // The sink writes to gWorld->posts, so it is removed before the world is deleted.
    SetGamePostSink(nullptr);
    w.link.reset();
    // The join script was built on a reference to the server, so it goes before the server does.
    w.join.reset();
    w.server.reset();
    // The UI holds a pointer to the world's own clock and must let go of it before the world is
    // deleted.
    ui::SetClock(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(w.home, ec);
    delete gWorld;
    gWorld = nullptr;
}

// The checks follow the order of the launch: Joined() goes through the join script, so that must
// be known to exist first.
void HeadlessAppWithServer::SetUp()
{
    if (gWorld->sampleWorldMissing)
        FAIL() << "the build's sample world could not be copied";
    if (!gWorld->server || !gWorld->join)
        FAIL() << "the test server did not start";
    if (!gWorld->app)
        GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
    ASSERT_NE(Joined(), nullptr) << "the client did not join the test server";
    // A client that once spawned may still be listed after its session ended, so the stored reason
    // is checked too.
    ASSERT_TRUE(gWorld->connectionEnd.empty()) << "in an earlier test, " << gWorld->connectionEnd;
}

const JoinedClient* HeadlessAppWithServer::Joined()
{
    for (const JoinedClient& c : gWorld->join->Clients())
        if (c.spawned)
            return &c;
    return nullptr;
}

// Counts from index `from` of the list of everything received; a start at or past the end gives 0.
size_t HeadlessAppWithServer::ReceivedFor(GUIManager::GUIID id, size_t from)
{
    const auto& all = gWorld->join->GuiJsonReceived();
    size_t n = 0;
    for (size_t i = from; i < all.size(); ++i)
        n += all[i].screen == GUIManager::rawValue(id);
    return n;
}

namespace {
std::mutex gWorldLogMutex;
std::vector<std::string>* gWorldLogLines = nullptr;
// The null check drops a line that arrives before Start or after Stop has deleted the list.
void KeepWorldLogLine(const char* text)
{
    std::lock_guard<std::mutex> lock(gWorldLogMutex);
    if (gWorldLogLines)
        gWorldLogLines->push_back(text);
}
}  // namespace

// Starting again throws away the lines kept so far.
void WorldLog::Start()
{
    {
        std::lock_guard<std::mutex> lock(gWorldLogMutex);
        delete gWorldLogLines;
        gWorldLogLines = new std::vector<std::string>;
    }
    DebugLog_SetSink(KeepWorldLogLine);
}

// The sink is removed before the list is deleted; a line already on its way then waits for the
// mutex and finds the null pointer.
void WorldLog::Stop()
{
    DebugLog_SetSink(nullptr);
    std::lock_guard<std::mutex> lock(gWorldLogMutex);
    delete gWorldLogLines;
    gWorldLogLines = nullptr;
}

// Counts lines, not occurrences: a line holding the part twice counts once. After Stop the result
// is 0, so count before stopping.
size_t WorldLog::LinesWith(const std::string& part)
{
    std::lock_guard<std::mutex> lock(gWorldLogMutex);
    size_t n = 0;
    if (gWorldLogLines)
        for (const auto& line : *gWorldLogLines)
            n += line.find(part) != std::string::npos;
    return n;
}

void ServerOpensScreens::SetUp()
{
    HeadlessAppWithServer::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function; without this
    // check Joined() could be null on the next line.
    if (IsSkipped() || HasFatalFailure())
        return;
    client = Joined()->address;
    // The server's list runs on through all tests of the world, so each test keeps its starting
    // index: with 5 messages already there, Received(0) is element 5. The client's posts are
    // simply cleared.
    before = gWorld->join->GuiJsonReceived().size();
    gWorld->posts.clear();
}

bool ServerOpensScreens::Send(GUIID id, const std::string& json)
{
    return gWorld->join->SendGuiJson(client, static_cast<uint16_t>(GUIManager::rawValue(id)), json);
}

// False if the text has no CP1251 form, as well as when sending fails.
bool ServerOpensScreens::SendUtf8(GUIID id, const std::string& utf8)
{
    const auto text = ui::cp1251::fromUtf8(utf8);
    return text && Send(id, *text);
}

// True at once if the screen is not open yet, so wait for it to show before waiting for it to
// close.
bool ServerOpensScreens::Closed(GUIID id)
{
    return FramesUntil([id] { return GUIManager::shared().screen(id) == nullptr; });
}

testing::AssertionResult ServerOpensScreens::SendAndShow(GUIID id, const std::string& utf8,
                                                         const std::function<bool()>& shown)
{
    if (!SendUtf8(id, utf8))
        return testing::AssertionFailure() << "not sent: " << utf8;
    if (!FramesUntil(shown)) {
        testing::AssertionResult failure = testing::AssertionFailure() << "not shown: " << utf8;
        if (!ConnectionEnd().empty())
            failure << " (" << ConnectionEnd() << ")";
        return failure;
    }
    // Lets the UI work due in the first 0.3 seconds after showing run before the test touches the
    // screen.
    Advance(0.3);
    return testing::AssertionSuccess();
}

// At least `count` messages are enough here; ExpectOnlyReceived is the check that there are no
// more.
bool ServerOpensScreens::ServerGot(GUIID id, size_t count) const
{
    return FramesUntil([&] { return ReceivedFor(id, before) >= count; });
}

size_t ServerOpensScreens::ReceivedCount() const { return gWorld->join->GuiJsonReceived().size() - before; }

// k counts from the test's start and is not checked, so it must be below ReceivedCount().
const ReceivedGuiJson& ServerOpensScreens::Received(size_t k) const
{
    return gWorld->join->GuiJsonReceived()[before + k];
}

std::vector<std::string> ServerOpensScreens::ReceivedTexts(GUIID id) const
{
    std::vector<std::string> out;
    const auto& all = gWorld->join->GuiJsonReceived();
    for (size_t i = before; i < all.size(); ++i)
        if (all[i].screen == GUIManager::rawValue(id)) {
            EXPECT_EQ(all[i].sender, client);
            out.push_back(all[i].text);
        }
    return out;
}

// First runs the UI work due in the span, then ten app frames, which also poll the server's side,
// so that a late or surplus post can turn up. A failure here returns only from this function, so
// callers wrap it in ASSERT_NO_FATAL_FAILURE.
void ServerOpensScreens::Settle(double seconds)
{
    Advance(seconds);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(Frame());
}

// Checks both ends, the client's posts and the server's messages, in order and byte for byte, so
// the texts must be in CP1251. Both counts take in every screen, so a message from another one
// fails the test too.
void ServerOpensScreens::ExpectOnlyReceived(GUIID id, const std::vector<std::string>& texts, double settle)
{
    ASSERT_NO_FATAL_FAILURE(Settle(settle));
    const int raw = GUIManager::rawValue(id);
    // The counts must match before the loop, which indexes the posts by the expected texts.
    ASSERT_EQ(gWorld->posts.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(gWorld->posts[i].guiId, raw);
        EXPECT_EQ(gWorld->posts[i].json, texts[i]);
        EXPECT_TRUE(gWorld->posts[i].screenOpen) << texts[i] << " leaves before the screen closes";
    }
    ASSERT_EQ(ReceivedCount(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(Received(i).screen, raw);
        EXPECT_EQ(Received(i).text, texts[i]);
        EXPECT_EQ(Received(i).sender, client);
    }
}

}  // namespace wholeapp
