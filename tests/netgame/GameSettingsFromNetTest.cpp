// What the net game hands to the game: the server's hour and weather reach the clock
// and the weather, and settings posted on the pause menu change the game's settings,
// with a net game joined to the test server on the virtual clock.

#include <string>
#include <vector>

#include "netgame/AppJson.h"
#include "netgame/NetIds.h"
#include "src/core/Clock.h"
#include "src/core/DebugLog.h"
#include "src/core/GameSettings.h"
#include "src/core/RenderOptions.h"
#include "src/renderer/Weather.h"
#include "src/skel/apple/MainThread.h"
#include "tests/netgame/NetGameTestSupport.h"

namespace {

using namespace nettest;

// Records as the fixture's services do, and applies settings as the game's do.
struct ApplyingServices : RecordingServices {
    void ApplyGameSettings(const char* json) override
    {
        RecordingServices::ApplyGameSettings(json);
        NetGameServices::ApplyGameSettings(json);
    }
};

class NetGameToGame : public NetGameFixture
{
protected:
    void SetUp() override
    {
        NetGameFixture::SetUp();
        hours_ = CClock::GetHours();
        minutes_ = CClock::GetMinutes();
        scale_ = RenderOptions::resolutionScale;
        maxFps_ = SkelGlobals.maxFps;
        gLog.clear();
        DebugLog_SetSink(CaptureLog);
    }
    void TearDown() override
    {
        NetGameFixture::TearDown();
        DebugLog_SetSink(nullptr);
        CClock::SetTime(hours_, minutes_);
        Weather_Init();
        GameSettings::Reset();
        RenderOptions::resolutionScale = scale_;
        SkelGlobals.maxFps = maxFps_;
    }
    // Joins with services that apply what they are handed.
    void JoinApplying(JoinScriptOptions options = {})
    {
        StartServer(options);
        StartGame("Player_One", &applying);
        ChooseServer();
    }

    ApplyingServices applying;

private:
    uint8_t hours_ = 0, minutes_ = 0;
    float scale_ = 1.0f;
    int32_t maxFps_ = 30;
};

TEST_F(NetGameToGame, SessionStartHourAndWeatherReachTheClockAndTheWeather)
{
    JoinScriptOptions options;
    options.answerJoin = false;  // the test sends its own session start
    JoinApplying(options);
    ASSERT_TRUE(RunUntil([&] { return !join->Clients().empty() && !join->Clients()[0].nickname.empty(); },
                         20'000'000));
    CClock::SetTime(3, 30);
    Weather_Init();
    BitStream start;
    JoinScript::WriteSessionStart(start, 3, 21, 4, "S");
    server->SendCall(RPC_SESSION_START, start, Client(), 8);
    ASSERT_TRUE(RunUntil([&] { return game->GetState() == NETSTATE_CONNECTED; }, 2'000'000));
    Frame();
    EXPECT_EQ(CClock::GetHours(), 21);
    EXPECT_EQ(CClock::GetMinutes(), 0);
    EXPECT_EQ(CWeather::NewWeatherType, 4);
    EXPECT_EQ(CWeather::OldWeatherType, 4);

    // Any of the time cycle's 22 weathers is taken; values the clock and the weather cannot
    // take are refused, the weather's once.
    struct Case {
        int hour, minute, weather;
        uint8_t hours, minutes;
        uint16_t type;
    } cases[] = {{23, 59, 8, 23, 59, 8},   {24, 0, 22, 23, 59, 8}, {7, 60, -1, 23, 59, 8},
                 {0, 0, 21, 0, 0, 21}, {0, 0, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        NetGameServices_Default()->ApplyClockAndWeather(c.hour, c.minute, c.weather);
        EXPECT_EQ(CClock::GetHours(), c.hours) << c.hour;
        EXPECT_EQ(CClock::GetMinutes(), c.minutes) << c.minute;
        EXPECT_EQ(CWeather::NewWeatherType, c.type) << c.weather;
    }
    EXPECT_TRUE(Logged("weather 22 unknown"));
    EXPECT_FALSE(Logged("weather 8 unknown"));
    EXPECT_TRUE(Logged("time 24:0 refused"));
}

// The test server's own session start carries the hour and weather it is given (neither
// its defaults nor the game's start values).
TEST_F(NetGameToGame, TheJoinScriptsHourAndWeatherReachTheClockAndTheWeather)
{
    CClock::SetTime(3, 30);
    Weather_Init();
    JoinScriptOptions options;
    options.hour = 21;
    options.weather = 4;
    JoinApplying(options);
    ASSERT_TRUE(RunUntil([&] { return game->GetState() == NETSTATE_CONNECTED; }, 20'000'000));
    Frame();
    EXPECT_EQ(CClock::GetHours(), 21);
    EXPECT_EQ(CClock::GetMinutes(), 0);
    EXPECT_EQ(CWeather::NewWeatherType, 4);
    EXPECT_EQ(CWeather::OldWeatherType, 4);
}

TEST_F(NetGameToGame, PauseMenuSettingsChangeTheGameAndBadOnesChangeNothing)
{
    JoinApplying();
    ASSERT_TRUE(RunUntil([&] { return applying.spawns > 0 && game->GetState() == NETSTATE_CONNECTED; },
                         20'000'000));
    SkelGlobals.maxFps = 60;
    RenderOptions::resolutionScale = 1.0f;
    ProcessIncomingJson(DIALOG_PAUSEMENU,
                        R"({"b":3,"s":{"res":50,"water":2,"refl":1,"shad":2,"dd":3,"fps":20,"ssaa":0,)"
                        R"("carcontrols":0,"effect":1,"camSensX":2,"camSensY":3}})");
    Frame();
    EXPECT_FLOAT_EQ(RenderOptions::resolutionScale, 0.5f);
    EXPECT_FLOAT_EQ(GameSettings::drawDistanceFactor, 1.1f);
    EXPECT_EQ(SkelGlobals.maxFps, 20);
    EXPECT_EQ(GameSettings::shadowQuality, 2);
    EXPECT_FLOAT_EQ(GameSettings::camSensY, 3.0f);

    // Wrong types, out of range, not an object, cut short: all kept, each said, and
    // the game goes on.
    const char* bad[] = {
        R"({"b":4,"s":{"res":"big","dd":9,"fps":true}})",
        R"({"b":4,"s":7})",
        R"({"b":4,"s":[1,2]})",
        R"({"b":4,"s":{"res":75,"dd":)",
    };
    for (const char* text : bad) {
        ProcessIncomingJson(DIALOG_PAUSEMENU, text);
        Frame();
        EXPECT_FLOAT_EQ(RenderOptions::resolutionScale, 0.5f) << text;
        EXPECT_FLOAT_EQ(GameSettings::drawDistanceFactor, 1.1f) << text;
        EXPECT_EQ(SkelGlobals.maxFps, 20) << text;
    }
    EXPECT_TRUE(Logged("\"res\" is not a number"));
    EXPECT_TRUE(Logged("\"dd\" out of range"));
    EXPECT_TRUE(Logged("\"fps\" is not a number"));
    EXPECT_TRUE(Logged("not a JSON object"));
    EXPECT_EQ(game->GetState(), NETSTATE_CONNECTED);
}

}  // namespace
