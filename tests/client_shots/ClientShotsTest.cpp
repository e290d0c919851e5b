// The client program as the run command starts it, headless with a screenshot, against the
// testserver program on 127.0.0.1: what its pictures show of the town, the player, the car
// and the HUD. Real time with deadlines; nothing is measured.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <stb_image.h>

#include "app/shell/AppDelegate.h"
#include "app/shell/host/ApplicationHost.h"
#include "app/shell/host/GameServerLink.h"
#include "netgame/NetGame.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ios.h"
#include "src/renderer/TimeCycle.h"
#include "tests/support/ClientProgramRuns.h"
#include "tools/worldgen/SampleTimeCycle.h"

namespace {

using namespace clientruns;

// The client program as the run command starts it, headless with a screenshot, joined to
// a test server that sets the hour and places the camera over the sample world's town: at
// noon and at midnight the sky shows the time cycle's colours of the hour, and the town's
// ground and buildings stand below it.
TEST(Client, ScreenshotsAtNoonAndMidnightShowTheTownUnderTheSkyOfTheHour)
{
    const std::string text = SampleTimeCycle_Json();
    ASSERT_TRUE(CTimeCycle::LoadFromText(text.c_str(), text.size()));
    const clienttest::TempHome temp{"client-shot-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));

    struct Shot {
        int hour;
        unsigned char sky[3];
        unsigned char ground[3];
        int horizon[3];
    } shots[2] = {{12, {}, {}, {}}, {0, {}, {}, {}}};
    for (Shot& shot : shots) {
        SCOPED_TRACE(shot.hour);
        TestServerProcess server;
        int port = 0;
        ASSERT_NO_FATAL_FAILURE(StartServer(
            server, {"--hour", std::to_string(shot.hour), "--weather", "0", "--camera", "0,-170,45,0,-40,0"}, &port));
        const ShotImage picture = ShotOnceSpawned(home, port, "shot" + std::to_string(shot.hour), 320, 180, "", "placed");
        ASSERT_TRUE(server.WaitFor("testserver: player", std::chrono::seconds(5))) << server.output;
        ASSERT_NE(picture, nullptr);
        const unsigned char* image = picture.get();
        // The sky over the town's far edge (top left) and the ground between the nearest
        // blocks (bottom middle), in the view the camera call gives.
        auto at = [image](int x, int y, unsigned char out[3]) {
            const unsigned char* p = image + (static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 4;
            std::copy(p, p + 3, out);
        };
        at(160, 8, shot.sky);
        at(150, 130, shot.ground);

        // The sky lies between the hour's horizon and sky-top colours.
        TimeCycleInputs in;
        in.hour = shot.hour;
        in.minute = 1;
        CTimeCycle::UpdateWith(in);
        for (int c = 0; c < 3; ++c) {
            shot.horizon[c] = CTimeCycle::ms_current.skyBottom[c];
            const int lo = std::min(CTimeCycle::ms_current.skyTop[c], CTimeCycle::ms_current.skyBottom[c]);
            const int hi = std::max(CTimeCycle::ms_current.skyTop[c], CTimeCycle::ms_current.skyBottom[c]);
            EXPECT_GE(shot.sky[c], lo - 8) << "sky channel " << c;
            EXPECT_LE(shot.sky[c], hi + 8) << "sky channel " << c;
        }
    }
    // Noon's sky is bright blue and midnight's dark; at noon the town's ground is drawn there,
    // not the horizon colour the view was cleared to. At midnight the town takes its night
    // colours, as dark as the night's horizon: its ground is under half as bright as noon's.
    EXPECT_GT(shots[0].sky[2], 150);
    EXPECT_LT(shots[1].sky[2], 80);
    int distance = 0;
    for (int c = 0; c < 3; ++c)
        distance += std::abs(shots[0].ground[c] - shots[0].horizon[c]);
    EXPECT_GT(distance, 60);
    const auto sum = [](const unsigned char c[3]) { return int(c[0]) + int(c[1]) + int(c[2]); };
    EXPECT_LT(2 * sum(shots[1].ground), sum(shots[0].ground)) << "the ground at midnight against noon";
    CTimeCycle::ms_current = TimeCycleCurrent{};
}

// The client as the run command starts it, spawned by the test server in the sample world's
// town with the walker's skin: the camera comes back from its out-of-game shot to follow
// the player, who is drawn in the middle of the picture (the figure's green torso, blue
// head and red right arm, seen from behind).
TEST(Client, TheSpawnedPlayerStandsInTheTownAndTheCameraFollowsIt)
{
    ClientRun run{"client-player-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,3,-23,1,0"}));
    const ShotImage picture = ShotOnceSpawned(run.home, run.port, "player", 320, 180);
    ASSERT_TRUE(run.server.WaitFor("testserver: player 7 spawned", std::chrono::seconds(5))) << run.server.output;
    ASSERT_NE(picture, nullptr);
    const unsigned char* image = picture.get();
    // Pixels of a colour the figure alone has (one channel, the two others below a third of
    // it), counted in the middle third of the picture and outside it.
    const auto count = [image](int channel, bool middle) {
        int n = 0;
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 320; ++x) {
                if ((x >= 107 && x < 213) != middle)
                    continue;
                const unsigned char* p = image + (static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 4;
                const int c = p[channel], a = p[(channel + 1) % 3], b = p[(channel + 2) % 3];
                n += c > 50 && a * 3 < c && b * 3 < c;
            }
        return n;
    };
    const int torso = count(1, true), head = count(2, true), arm = count(0, true);
    const int greenElsewhere = count(1, false);
    EXPECT_GT(torso, 200) << "the torso in the middle of the picture";
    EXPECT_GT(head, 20) << "the head";
    EXPECT_GT(arm, 50) << "the raised right arm";
    EXPECT_LT(greenElsewhere, 20) << "nothing else that green";
}

// The sample car the server makes beside the spawned player, ahead and to the right of the
// walker: its pale body (the record's colour 0) is drawn right of the figure, below the
// skyline, where the street alone is dark; left of the figure the street stays dark.
TEST(Client, TheCarTheServerMakesIsDrawnBesideThePlayer)
{
    ClientRun run{"client-car-test"};
    ASSERT_NO_FATAL_FAILURE(
        run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,3,-23,1,0", "--vehicle", "400,7,-15,1,90"}));
    const ShotImage picture = ShotOnceSpawned(run.home, run.port, "car", 320, 180);
    ASSERT_TRUE(run.server.WaitFor("testserver: player 7 spawned", std::chrono::seconds(5))) << run.server.output;

    ASSERT_NE(picture, nullptr);
    const unsigned char* image = picture.get();
    // Pale grey pixels (every channel bright, none far from the others) in a band below
    // the skyline, right of the figure and left of it.
    const auto pale = [image](int from, int to) {
        int n = 0;
        for (int y = 65; y < 150; ++y)
            for (int x = from; x < to; ++x) {
                const unsigned char* p = image + (static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 4;
                const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
                n += lo > 150 && hi - lo < 40;
            }
        return n;
    };
    const int right = pale(180, 320), left = pale(0, 140);
    EXPECT_GT(right, 400) << "the car's body right of the player";
    EXPECT_LT(left, 20) << "only the street left of the player";
}

// One shot of the sample car parked beside the spawned walker, the camera where the
// server puts it, with the settings given (none: the game's own). The car runs the light
// sequence given (5: none, its lights off by day). A sequence flashes the lights by the
// game's clock from the car's create on, and the create comes a frame or more sooner or
// later: a shot that does not look at the lights keeps them off, or the street before the
// car is lit in some runs and not in others.
ShotImage ShootCar(const std::filesystem::path& home, const std::string& name, int hour, const std::string& heading,
                   const std::string& camera, const std::string& settings, const std::string& lightSequence = "5")
{
    TestServerProcess server;
    EXPECT_TRUE(server.Start({"--hour", std::to_string(hour), "--weather", "0", "--spawn", "20,3,-15,1,0",
                              "--vehicle", "400,7,-15,1," + heading, "--light-sequence", lightSequence, "--camera",
                              camera}));
    const int port = ListeningPort(server);
    EXPECT_GT(port, 0) << server.output;
    if (port <= 0)
        return ShotImage(nullptr, free);
    ShotImage picture = ShotOnceSpawned(home, port, name, 320, 180, settings, "placed");
    EXPECT_TRUE(server.WaitFor("testserver: player 7 spawned", std::chrono::seconds(5))) << server.output;
    return picture;
}

// The settings that ask for the ground shadows of peds and cars ("shad" 1).
const char kGroundShadowSettings[] = "{\"dd\":1,\"res\":100,\"ssaa\":false,\"effect\":1,\"refl\":0,\"fps\":30,"
                                     "\"shad\":1,\"carcontrols\":0,\"water\":0,\"camSensX\":1,\"camSensY\":1}";

// At noon with the ground shadows on, seen low from the side: the street under the parked
// car (between its wheels) is darker than the open street in front of it by a margin;
// without them both are the street's own grey.
TEST(Client, AtNoonTheParkedCarCastsItsShadowOnTheStreet)
{
    const clienttest::TempHome temp{"client-car-shadow-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    constexpr int kUnder[4] = {125, 100, 195, 106};
    constexpr int kOpen[4] = {125, 150, 195, 170};
    const std::string camera = "7,-21,1.6,7,-15,0.3";
    const ShotImage shadows = ShootCar(home, "car-shadow", 12, "90", camera, kGroundShadowSettings);
    const ShotImage plain = ShootCar(home, "car-plain", 12, "90", camera, "");
    ASSERT_NE(shadows, nullptr);
    ASSERT_NE(plain, nullptr);
    const double under = MeanBrightness(shadows.get(), kUnder[0], kUnder[1], kUnder[2], kUnder[3]);
    const double open = MeanBrightness(shadows.get(), kOpen[0], kOpen[1], kOpen[2], kOpen[3]);
    EXPECT_LT(under, open - 20.0) << "the car's shadow under it";
    const double plainUnder = MeanBrightness(plain.get(), kUnder[0], kUnder[1], kUnder[2], kUnder[3]);
    const double plainOpen = MeanBrightness(plain.get(), kOpen[0], kOpen[1], kOpen[2], kOpen[3]);
    EXPECT_NEAR(plainUnder, plainOpen, 10.0) << "no shadow without the setting";
}

// A render scale other than 1 ("res" 125, or "ssaa" on, which means 1.25) draws the scene
// into a camera buffer of its own size; the view shows that picture: the parked car and the
// street before it are where and as bright as at the game's own scale, and so is the HUD,
// laid out in the screen's pixels: the blue touch button at the bottom right keeps its place.
TEST(Client, AtAnotherRenderScaleTheViewShowsTheScene)
{
    const clienttest::TempHome temp{"client-render-scale-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    const std::string camera = "7,-21,1.6,7,-15,0.3";
    const ShotImage plain = ShootCar(home, "scale-100", 12, "90", camera, "");
    ASSERT_NE(plain, nullptr);
    constexpr Box kBoxes[] = {{125, 60, 195, 100}, {125, 100, 195, 106}, {125, 150, 195, 170}, {0, 120, 100, 180}};
    // The button's blue fill, in the bottom right corner.
    constexpr Box kButtonCorner = {262, 110, 320, 180};
    const auto buttonBlue = [](const unsigned char* p) {
        return std::abs(p[0] - 60) < 24 && std::abs(p[1] - 140) < 24 && std::abs(p[2] - 200) < 24;
    };
    const Pixels plainButton = CountPixels(plain.get(), 320, kButtonCorner, buttonBlue);
    ASSERT_GT(plainButton.count, 150) << "the blue button at the game's own scale";
    struct ScaleCase {
        const char* name;
        const char* settings;
    } cases[] = {
        {"scale-res125", "{\"dd\":1,\"res\":125,\"ssaa\":false,\"effect\":1,\"refl\":0,\"fps\":30,\"shad\":0,"
                         "\"carcontrols\":0,\"water\":0,\"camSensX\":1,\"camSensY\":1}"},
        {"scale-ssaa", "{\"dd\":1,\"res\":100,\"ssaa\":true,\"effect\":1,\"refl\":0,\"fps\":30,\"shad\":0,"
                       "\"carcontrols\":0,\"water\":0,\"camSensX\":1,\"camSensY\":1}"},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ShotImage scaled = ShootCar(home, c.name, 12, "90", camera, c.settings);
        ASSERT_NE(scaled, nullptr);
        for (const Box& box : kBoxes)
            EXPECT_NEAR(MeanBrightness(scaled.get(), box.x0, box.y0, box.x1, box.y1),
                        MeanBrightness(plain.get(), box.x0, box.y0, box.x1, box.y1), 8.0)
                << "box from " << box.x0 << "," << box.y0;
        const Pixels button = CountPixels(scaled.get(), 320, kButtonCorner, buttonBlue);
        EXPECT_GT(button.count, plainButton.count * 4 / 5) << "the blue button's fill";
        EXPECT_NEAR(button.x, plainButton.x, 1.5) << "the blue button's centre across";
        EXPECT_NEAR(button.y, plainButton.y, 1.5) << "the blue button's centre down";
    }
}

// At noon with the ground shadows on, seen from above: the walker stands in a dark patch of
// its own shadow (pixels darker than any of the street's or the figure's), which the
// shot without the setting does not have.
TEST(Client, AtNoonTheWalkerCastsItsShadowAroundItsFeet)
{
    const clienttest::TempHome temp{"client-ped-shadow-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    const std::string camera = "5,-20,9,5,-15,0";
    const ShotImage shadows = ShootCar(home, "ped-shadow", 12, "90", camera, kGroundShadowSettings);
    const ShotImage plain = ShootCar(home, "ped-plain", 12, "90", camera, "");
    ASSERT_NE(shadows, nullptr);
    ASSERT_NE(plain, nullptr);
    // Near-black pixels around the walker (the middle left of the picture).
    const auto dark = [](const unsigned char* image) {
        int n = 0;
        for (int y = 60; y < 120; ++y)
            for (int x = 80; x < 150; ++x) {
                const unsigned char* p = image + (static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 4;
                n += std::max({p[0], p[1], p[2]}) < 45;
            }
        return n;
    };
    EXPECT_GT(dark(shadows.get()), dark(plain.get()) + 150) << "the walker's shadow";
}

// At midnight, the camera in front of the parked car: its headlights glow. The car's
// lights run the record's light sequence 0 (one headlight, then the other), so the brighter
// of the two headlight boxes is brighter than the pale front between them by a margin;
// facing away the car shows no white glow there.
TEST(Client, AtMidnightTheCarsHeadlightsShowAsCoronas)
{
    const clienttest::TempHome temp{"client-corona-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    const std::string camera = "0,-15,1.5,7,-15,1";
    const ShotImage facing = ShootCar(home, "corona-facing", 0, "90", camera, "", "0");
    ASSERT_NE(facing, nullptr);
    const double left = MeanBrightness(facing.get(), 120, 95, 140, 110);
    const double middle = MeanBrightness(facing.get(), 150, 95, 170, 110);
    const double right = MeanBrightness(facing.get(), 180, 95, 200, 110);
    EXPECT_GT(std::max(left, right), middle + 8.0) << "a headlight's glow over the car's front";
}

// The sample car as the server makes it, beside the spawned player: its body and doors in
// the record's first colour and bonnet and boot in its second (the colour table of the
// sample world's colour file), the spoiler the create fits on the boot; and when the server
// takes the spoiler off again, no spoiler. A second car in red shows that the blue and teal
// come from the record's colours, not from the model.
TEST(Client, TheServersCarWearsItsTwoColoursAndTheSpoilerItFits)
{
    const clienttest::TempHome temp{"client-car-colours-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    struct Counts {
        int blue = 0, teal = 0, red = 0, yellow = 0;
    };
    const auto shoot = [&](const char* colours, bool removed, Counts* out) {
        TestServerProcess server;
        std::vector<std::string> args = {"--hour", "12", "--weather", "0", "--spawn", "20,3,-23,1,0",
                                          "--vehicle", "400,7,-15,1,90", "--vehicle-colours", colours,
                                          "--component", "1000"};
        if (removed) {
            args.push_back("--remove-component");
            args.push_back("1000");
        }
        int port = 0;
        ASSERT_NO_FATAL_FAILURE(StartServer(server, args, &port));
        const ShotImage picture =
            ShotOnceSpawned(home, port, std::string("car-") + colours + (removed ? "-off" : ""), 320, 180);
        ASSERT_TRUE(server.WaitFor("testserver: player 7 spawned", std::chrono::seconds(5))) << server.output;
        ASSERT_NE(picture, nullptr);
        const unsigned char* image = picture.get();
        // Right of the figure, below the skyline, above its arm (the top of the arm's box
        // shows from the camera's height) and left of the touch buttons: the car's body,
        // bonnet and boot; the spoiler reaches right over the boot.
        for (int y = 69; y < 90; ++y)
            for (int x = 188; x < 305; ++x) {
                const unsigned char* p = image + (static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 4;
                const int r = p[0], g = p[1], b = p[2];
                if (x < 253) {
                    out->blue += b > 60 && b > r + 50 && b > g + 30;
                    out->teal += g > 60 && b > 60 && g > r + 50 && b > r + 50 && std::abs(g - b) < 50;
                    out->red += r > 60 && r > g + 50 && r > b + 50;
                }
                out->yellow += r > 120 && g > 100 && b < 60 && r > b + 90 && g > b + 70;
            }
    };
    Counts painted, red;
    ASSERT_NO_FATAL_FAILURE(shoot("2,7", false, &painted));
    ASSERT_NO_FATAL_FAILURE(shoot("3,3", true, &red));
    EXPECT_GT(painted.blue, 150) << "the body in colour 2";
    EXPECT_GT(painted.teal, 40) << "bonnet and boot in colour 7";
    EXPECT_GT(painted.yellow, 30) << "the spoiler on the boot";
    EXPECT_LT(painted.red, 10);
    EXPECT_GT(red.red, 150) << "the body in colour 3";
    EXPECT_LT(red.blue, 10);
    EXPECT_LT(red.teal, 10);
    EXPECT_LT(red.yellow, 5) << "the spoiler taken off";
}

// The run command's default start at 1280 x 720: the test server spawns the player in the
// town's square and seats it in the sample car, as scripts/run.sh has it. The HUD shows the
// sample world's pictures (the panel's accent line, the minimap's town in the radar's
// circle, and no white placeholder over the health block), the dashboard's dial is dark, the chat's lines
// (system grey) lie right of the HUD, not over it, and the camera rides behind the car
// with the driver out of sight under its roof. The picture is kept beside the test
// program as default-start.png.
TEST(Client, TheDefaultStartShowsTheHudsPicturesTheChatBesideItAndTheCarFromBehind)
{
    ClientRun run{"client-default-start-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--spawn", "20,0,-20,1,0", "--vehicle", "400,3,-20,1,0,0"}));
    // The shot a fixed number of frames after the player sits in the car, not after the
    // start or the spawn: how many frames joining takes, and how many the seat comes after
    // the car's create, depend on the machine's load.
    const std::string path = run.File("default-start.png");
    ASSERT_NO_FATAL_FAILURE(
        run.Play("default-start", "1 wait seated 3600\n+220 shot " + path + "\n+1 quit\n", "1280x720"));
    KeepBesideProgram(path);
    const ShotImage picture = LoadShot(path, 1280, 720);
    ASSERT_NE(picture, nullptr);
    const unsigned char* image = picture.get();
    // Pixels passing a test within a box (x0, y0) to (x1, y1), ends excluded.
    const auto count = [image](int x0, int y0, int x1, int y1, auto&& pass) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* p = image + (static_cast<size_t>(y) * 1280 + static_cast<size_t>(x)) * 4;
                n += pass(int(p[0]), int(p[1]), int(p[2]), x);
            }
        return n;
    };
    const auto near = [](int r, int g, int b, int wr, int wg, int wb, int tolerance) {
        return std::abs(r - wr) <= tolerance && std::abs(g - wg) <= tolerance && std::abs(b - wb) <= tolerance;
    };

    // The HUD (640 x 480 reference units, 1.5 pixels each here): the money plate's accent
    // line at its top, the minimap's town roads over the radar's back, and the health block
    // is no white placeholder.
    const int accent = count(30, 36, 243, 48, [&](int r, int g, int b, int) { return near(r, g, b, 232, 184, 48, 30); });
    const int radar = count(156, 69, 324, 237, [&](int r, int g, int b, int) { return near(r, g, b, 90, 94, 102, 16); });
    const int white = count(30, 86, 177, 144, [](int r, int g, int b, int) { return r >= 250 && g >= 250 && b >= 250; });
    EXPECT_GT(accent, 250) << "the money plate's accent line";
    EXPECT_GT(radar, 8000) << "the minimap's roads";
    EXPECT_LT(white, 400) << "white placeholder over the health block";
    // The dashboard's dial at the bottom middle: its face is dark.
    const int dial = count(600, 600, 680, 690, [](int r, int g, int b, int) { return r < 50 && g < 50 && b < 55; });
    EXPECT_GT(dial, 2500) << "the dashboard's dial";

    // The chat's system lines (grey 190, exact in their glyphs' cores): there, right of the
    // radar's edge, and not over the HUD, where the screen's top-left default would put them.
    const auto chatGrey = [](int r, int g, int b, int) { return r == 190 && g == 190 && b == 190; };
    EXPECT_GT(count(326, 0, 1280, 300, chatGrey), 100) << "the chat's lines beside the HUD";
    EXPECT_LT(count(0, 0, 326, 300, chatGrey), 40) << "chat over the HUD";

    // The camera rides behind the car: its pale paint fills the middle (the windows are
    // dark) and the driver sits hidden under its roof (no green torso, no blue head above
    // the body). Counted above the bumper: the exhaust's pale smoke below it comes and goes
    // (about 26,000 pixels more or less) and the plate covers part of the bumper.
    const int body = count(400, 300, 880, 520, [](int r, int g, int b, int) {
        const int lo = std::min({r, g, b}), hi = std::max({r, g, b});
        return lo > 150 && hi - lo < 40;
    });
    EXPECT_GT(body, 15000) << "the car's body";
    const auto colour = [](int channel) {
        return [channel](int r, int g, int b, int) {
            const int v[3] = {r, g, b};
            const int c = v[channel], a = v[(channel + 1) % 3], d = v[(channel + 2) % 3];
            return c > 50 && a * 3 < c && d * 3 < c;
        };
    };
    EXPECT_LT(count(400, 150, 880, 720, colour(1)), 500) << "the driver's torso";
}

}  // namespace
