/*
 * Tests the start-up states, frame pacing and event handling of the main loop against a clock
 * moved by hand. The fixture points CTimer at gFakeNowMs and saves globals that a start-up may
 * change; TearDown releases what the start-up made and puts them back. The pacing tests restart
 * the timer, advance the fake clock and ask whether a frame is due or how long to sleep. The
 * start-up tests store parameters with Skel_SetStartParams, set gGameState, then run
 * Skel_MainLoopTurn and read the state it leaves, so both must be set before the turn.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "netgame/NetGame.h"
#include "src/camera/Camera.h"
#include "src/core/FrontEndSettings.h"
#include "src/core/Game.h"
#include "src/core/Timer.h"
#include "src/renderer/ColourCycle.h"
#include "src/skel/apple/EventQueue.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ReEvent.h"
#include "src/skel/apple/ios.h"
#include "tests/core/GameStartUpCleanup.h"
#include "tests/core/SettingsTestSupport.h"

namespace {

// In milliseconds. Only the code here moves it, so elapsed times are exact and no test has to
// wait.
double gFakeNowMs = 0.0;
double FakeNow() { return gFakeNowMs; }

// Each test leaves the process as it found it: game initialisation may make the net
// game (when the data folder holds protocol settings), which later tests must not see.
class GameStatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gFakeNowMs = 1000.0;
        // Installed before CTimer::Initialise, so the timer starts from the fake 1000 ms and not
        // from a real clock.
        CTimer::SetTimeSource(FakeNow);
        CTimer::Initialise();
        EventQueue_Init();
        // Kept so that TearDown can tell a net game made during the test from one that was there
        // before.
        netGame_ = pNetGame;
        startParams_ = SkelStartParams;
        memcpy(nickname_, SkelNickname, sizeof nickname_);
        byteI_ = FrontEndSettings.byteI;
        appHome_.emplace("gamestates");
        ASSERT_FALSE(appHome_->Path().empty());
    }
    void TearDown() override
    {
        // Comes first, so the archive reader thread is shut down before appHome_.reset() gives up
        // the app home.
        ReleaseGameStartUp();
        CTimer::SetTimeSource(nullptr);
        gGameState = GS_START_UP;
        SkelGlobals.maxFps = 30;
        // A net game that existed before the test is left alone; only one made since SetUp is
        // deleted.
        if (pNetGame && pNetGame != netGame_)
            delete pNetGame;  // clears pNetGame
        SkelStartParams = startParams_;
        memcpy(SkelNickname, nickname_, sizeof nickname_);
        FrontEndSettings.byteI = byteI_;
        EventQueue_Init();
        appHome_.reset();
    }

private:
    CNetGame* netGame_ = nullptr;
    SkelStartParamsRecord startParams_{};
    char nickname_[kSkelNicknameSize] = {};
    uint8_t byteI_ = 0;
    // Optional so that SetUp can make it and TearDown can end it at a chosen point, after the
    // release, and not with the fixture's destructor.
    std::optional<TempAppHome> appHome_;
};

struct PacingCase {
    int maxFps;
    double elapsedMs;
    bool due;
};

TEST_F(GameStatesTest, AFrameIsDueOnlyWhenMoreThanItsPeriodHasPassed)
{
    // The period is 1000 / fps in whole milliseconds and has to be exceeded: at 30 fps it is 33,
    // so 33 ms is too early and 34 is due. A rate of zero or below is paced like 60 fps, a period
    // of 16.
    const PacingCase cases[] = {
        {30, 33, false}, {30, 34, true},  {60, 16, false}, {60, 17, true},  {1, 1000, false},
        {1, 1001, true}, {0, 16, false},  {0, 17, true},   {-5, 16, false}, {-5, 17, true},
    };
    for (const PacingCase& c : cases) {
        // The fake clock keeps running from case to case, so the timer is restarted here and
        // elapsedMs counts from this moment.
        CTimer::Initialise();
        CTimer::Update();
        SkelGlobals.maxFps = c.maxFps;
        gFakeNowMs += c.elapsedMs;
        EXPECT_EQ(Skel_FrameIsDue(), c.due) << "fps " << c.maxFps << " after " << c.elapsedMs << " ms";
    }
}

struct IdleSleepCase {
    int state;
    bool surfaceLost;
    int maxFps;
    double elapsedMs;
    uint32_t sleepUs;
};

// Between frames the loop sleeps until a millisecond before the next is due, not in turns
// of 10 microseconds; before the game plays, with the surface lost and in that last
// millisecond it takes the short turns.
TEST_F(GameStatesTest, TheLoopSleepsUntilAMillisecondBeforeTheNextFrameIsDue)
{
    // Expected sleep is the period less the whole milliseconds gone: 10.5 ms into a 30 fps frame
    // counts as 10, so 33 - 10 gives 23000 microseconds. At 33 ms nothing is left and the short
    // turn of 10 is used, as it is for a late frame.
    const IdleSleepCase cases[] = {
        {GS_PLAYING_GAME, false, 30, 0, 33000},   {GS_PLAYING_GAME, false, 30, 10.5, 23000},
        {GS_PLAYING_GAME, false, 30, 32, 1000},   {GS_PLAYING_GAME, false, 30, 33, 10},
        {GS_PLAYING_GAME, false, 30, 34, 10},     {GS_PLAYING_GAME, false, 30, 500, 10},
        {GS_PLAYING_GAME, false, 60, 0, 16000},   {GS_PLAYING_GAME, false, 0, 0, 16000},
        {GS_PLAYING_GAME, false, 1000, 0, 1000},  {GS_PLAYING_GAME, true, 30, 0, 10},
        {GS_INIT_ONCE, false, 30, 0, 10},         {GS_START_UP, false, 30, 0, 10},
    };
    for (const IdleSleepCase& c : cases) {
        CTimer::Initialise();
        CTimer::Update();
        gGameState = c.state;
        SkelSurfaceLost = c.surfaceLost;
        SkelGlobals.maxFps = c.maxFps;
        gFakeNowMs += c.elapsedMs;
        EXPECT_EQ(Skel_IdleSleepMicroseconds(), c.sleepUs)
            << "state " << c.state << (c.surfaceLost ? ", surface lost" : "") << ", fps " << c.maxFps << " after "
            << c.elapsedMs << " ms";
        // Woken so, the frame is not yet due; a frame late, it is.
        if (c.sleepUs > 10 && !c.surfaceLost) {
            // Microseconds to milliseconds. For the 10.5 ms case this reaches 33.5 ms, still not
            // over the period of 33 in whole milliseconds; one more makes 34.5 and the frame is
            // due.
            gFakeNowMs += c.sleepUs / 1000.0;
            EXPECT_FALSE(Skel_FrameIsDue()) << "fps " << c.maxFps << " after " << c.elapsedMs << " ms";
            gFakeNowMs += 1.0;
            EXPECT_TRUE(Skel_FrameIsDue()) << "fps " << c.maxFps << " after " << c.elapsedMs << " ms";
        }
    }
    // TearDown does not restore this flag, so the test puts it back itself.
    SkelSurfaceLost = false;
}

TEST_F(GameStatesTest, CommandLineAndQuitEventsFollowTheDefaults)
{
    EXPECT_EQ(Skel_HandleEvent(SKEL_COMMAND_LINE, const_cast<char*>("-vms")), kSkelEventDone);
    // Cleared first, so that the check below can only pass if the event sets it.
    gAnimViewerFlag = false;
    EXPECT_EQ(Skel_HandleEvent(SKEL_COMMAND_LINE, const_cast<char*>("-animviewer")), kSkelEventDone);
    EXPECT_TRUE(gAnimViewerFlag);
    EXPECT_TRUE(gModelViewerActive) << "the camera's model viewer starts";
    gAnimViewerFlag = false;
    // TearDown does not touch the model viewer, so it is switched off here for later tests.
    Camera_SetModelViewer(false);
    // An unknown or null argument makes a known event fail, which differs from an unknown event:
    // 999 below is reported as not handled.
    EXPECT_EQ(Skel_HandleEvent(SKEL_COMMAND_LINE, const_cast<char*>("-x")), kSkelEventFailed);
    EXPECT_EQ(Skel_HandleEvent(SKEL_COMMAND_LINE, nullptr), kSkelEventFailed);

    SkelGlobals.quit = 0;
    Skel_HandleEvent(SKEL_QUIT, nullptr);
    EXPECT_EQ(SkelGlobals.quit, 1);
    SkelGlobals.quit = 0;
    EXPECT_EQ(Skel_HandleEvent(SKEL_CLOSE_CHECK, nullptr), kSkelEventDone);
    EXPECT_EQ(Skel_HandleEvent(999, nullptr), kSkelEventNotHandled);
}

TEST_F(GameStatesTest, SettingsFrameRateIsTakenOnlyWhenUsable)
{
    struct Case {
        const char* json;
        int expected;
    } cases[] = {
        {R"({"fps":30})", 30}, {R"({"fps":0})", 60},   {R"({"fps":-4})", 60},
        {R"({"fps":"x"})", 60}, {"not json", 60},       {R"({"res":100})", 60},
    };
    for (const Case& c : cases) {
        // Set to 60 before each case, so an expected 60 means the settings left the rate alone. A
        // zero, negative, non-numeric or absent fps, or text that is not JSON, still lets the
        // initialisation return 1.
        SkelGlobals.maxFps = 60;
        EXPECT_EQ(InitialiseOnceWithSettings(c.json), 1);
        EXPECT_EQ(SkelGlobals.maxFps, c.expected) << c.json;
    }
}

std::vector<int32_t> gSeenInState;
void RecordState(int* value)
{
    // Packs the state at the time of the call and the event's value into one number; the value
    // must stay below 100 to keep them apart.
    gSeenInState.push_back(gGameState * 100 + *value);
}

TEST_F(GameStatesTest, StatesMoveForwardOneStepPerTurnAndEventsPostedBeforeInitAreHandledThere)
{
    Skel_SetStartParams(1280, 720, "Nick", R"({"fps":30})", 0.0f);
    gGameState = GS_START_UP;
    gSeenInState.clear();

    Skel_MainLoopTurn();
    EXPECT_EQ(gGameState, GS_INIT_ONCE);
    Skel_MainLoopTurn();
    EXPECT_EQ(gGameState, GS_INIT_GAME);
    EXPECT_EQ(SkelGlobals.maxFps, 30);

    // Posted during initialisation: drained in state 8, before any frame.
    EventQueue_Post(new ReEvent<int>(RecordState, 7));
    // The recorded state is still GS_INIT_GAME although the turn ends in GS_PLAYING_GAME, which
    // shows that the queue is drained before the state moves on.
    Skel_MainLoopTurn();
    EXPECT_EQ(gGameState, GS_PLAYING_GAME);
    // Fatal on failure, because the next line reads element 0.
    ASSERT_EQ(gSeenInState.size(), 1u);
    EXPECT_EQ(gSeenInState[0], GS_INIT_GAME * 100 + 7);
}

// A time or colour cycle the game cannot read ends start-up in state 5 with one line
// saying why: the state does not move on to the game's stages and the game is told to quit.
// Without a colour cycle file at all the game starts, its filter the identity, and says so
// in one line.
TEST_F(GameStatesTest, AMissingOrShortTimeOrColourCycleStopsStartUpWithAMessage)
{
    const std::string data = std::string(getenv("KESTREL_DATA_HOME")) + "/files/data/";
    const std::string timeCycle = SampleTimeCycle_Json();
    const std::string colourCycle = SampleColourCycle_Text();
    struct Case {
        const char* file;
        std::string text;  // empty: the file is missing
        bool stops;
        const char* logged;
    } const cases[] = {
        {"timecyc.json", "", true, "[Error]: start-up stopped: the time cycle (data/timecyc.json)"},
        {"timecyc.json", timeCycle.substr(0, timeCycle.size() / 2), true,
         "[Error]: start-up stopped: the time cycle (data/timecyc.json)"},
        {"colorcycle.dat", colourCycle.substr(0, colourCycle.size() / 2), true,
         "[Error]: start-up stopped: the colour cycle (data/colorcycle.dat)"},
        {"colorcycle.dat", "", false, "[Debug]: colour cycle: data/colorcycle.dat is missing"},
    };
    for (const Case& c : cases) {
        // Each case starts from whole sample files and then damages one. Without this the colour
        // cycle cases would meet the time cycle cut in half by the second case.
        ASSERT_TRUE(SampleTimeCycle_Write(std::string(getenv("KESTREL_DATA_HOME")) + "/files"));
        // Removed in every case; an empty text then leaves the file missing, while the others
        // write half of the sample.
        std::filesystem::remove(data + c.file);
        if (!c.text.empty())
            std::ofstream(data + c.file, std::ios::binary) << c.text;
        Skel_SetStartParams(1280, 720, "Nick", R"({"fps":30})", 0.0f);
        // Entered directly, so a single turn runs the stage that reads the cycles.
        gGameState = GS_INIT_ONCE;
        SkelGlobals.quit = 0;
        LogCapture log;
        Skel_MainLoopTurn();
        EXPECT_EQ(gGameState, c.stops ? GS_INIT_ONCE : GS_INIT_GAME) << c.file << " " << c.text.size();
        EXPECT_EQ(SkelGlobals.quit, c.stops ? 1 : 0);
        int said = 0, aboutTheCycle = 0;
        for (const std::string& line : LogCapture::Lines()) {
            // Adds 1 for each line that holds the text, so the check for exactly 1 also catches a
            // message logged twice.
            said += line.find(c.logged) != std::string::npos;
            aboutTheCycle += line.find("colour cycle") != std::string::npos;
        }
        EXPECT_EQ(said, 1) << c.file << " " << c.text.size() << "\n" << log.All();
        if (!c.stops) {
            EXPECT_EQ(aboutTheCycle, 1) << log.All();
            // Three rows of four: the ones at indices 0, 5 and 10 pass each colour through, and
            // the fourth column adds nothing.
            const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
            float filter[12];
            ColourCycle_GetFilter(filter);
            for (int i = 0; i < 12; ++i)
                EXPECT_NEAR(filter[i], identity[i], 1e-6f) << i;
        }
        // A stopped case leaves quit at 1, so it is cleared before the next case or test.
        SkelGlobals.quit = 0;
        Skel_ResetMainThreadForTest();
    }
    ASSERT_TRUE(SampleTimeCycle_Write(std::string(getenv("KESTREL_DATA_HOME")) + "/files"));
}

}  // namespace
