// The client program against the testserver program, headless at 1280 x 720, with a
// map icon and a checkpoint from the server: the minimap shows the town's roads around
// the player with the player's mark at its centre and the server's blip; the checkpoint's
// rings stand in the street ahead; the pause menu's map shows the whole town and the
// blip. A second program run drives the car and brakes hard: the street behind it keeps
// the skid marks that a run without braking does not leave. Pictures are kept beside the
// test program to look at after a run. Under the photo camera's viewfinder no radar is
// drawn.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace clientruns;

// Pixels of a picture of the given width passing a test within (x0, y0) to (x1, y1).
template <typename Test>
int CountIn(const ShotImage& image, int width, int x0, int y0, int x1, int y1, Test&& pass)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = image.get() + (static_cast<size_t>(y) * size_t(width) + size_t(x)) * 4;
            n += pass(int(p[0]), int(p[1]), int(p[2]));
        }
    return n;
}

bool NearColour(int r, int g, int b, int wr, int wg, int wb, int tolerance)
{
    return std::abs(r - wr) <= tolerance && std::abs(g - wg) <= tolerance && std::abs(b - wb) <= tolerance;
}

// The client at 1280 x 720 driven by the script, against the server started with args.
void RunBigClient(const std::filesystem::path& home, const std::vector<std::string>& serverArgs,
                  const std::string& script, const std::string& scriptName)
{
    TestServerProcess server;
    ASSERT_TRUE(server.Start(serverArgs));
    const int port = ListeningPort(server);
    ASSERT_GT(port, 0) << server.output;
    const std::string input = (home / scriptName).string();
    std::ofstream(input) << script;
    const std::string serverArg = "127.0.0.1:" + std::to_string(port);
    RunClientProgram({CLIENT_PATH, "--headless", "--size", "1280x720", "--input", input.c_str(), "--nick",
                      "Shot_Tester", "--data-home", home.c_str(), "--server", serverArg.c_str(), nullptr});
}

// The player on foot on the street x = 50, facing north; a map icon (no sprite: a square
// in palette red) in the town's north-west corner, off the minimap (it sits on the rim);
// the checkpoint (size 4) 14 units ahead. The
// radar is the pause control: a tap on it opens the pause menu, whose map tile opens the
// full-screen map.
constexpr int kMapTileX = 1040, kMapTileY = 200;

TEST(RadarShots, TheRadarTheCheckpointAndThePausedMapShowWhatTheServerSet)
{
    const clienttest::TempHome temp{"client-radar-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    const std::string street = (home / "radar-street.png").string();
    const std::string map = (home / "radar-map.png").string();
    const std::string script = "1 wait spawned 3600\n+90 shot " + street + "\n+1 tap 240 153\n" +
                               "+1 wait PauseScreenViewController 600\n+30 tap " + std::to_string(kMapTileX) + " " +
                               std::to_string(kMapTileY) + "\n+60 shot " + map + "\n+1 quit\n";
    ASSERT_NO_FATAL_FAILURE(RunBigClient(home,
                                         {"--hour", "12", "--weather", "0", "--spawn", "20,50,-30,1,0",
                                          "--map-icon", "3,-170,150,1,0,FFFFFFFF,1", "--checkpoint", "50,-16,1,4"},
                                         script, "radar-script.txt"));
    KeepBesideProgram(street);
    KeepBesideProgram(map);

    const ShotImage shot = LoadShot(street, 1280, 720);
    ASSERT_NE(shot, nullptr);
    // The minimap: 150 pixels from (165, 78), its centre (240, 153).
    const auto red = [](int r, int g, int b) { return NearColour(r, g, b, 0xB4, 0x19, 0x1D, 24); };
    const auto road = [](int r, int g, int b) { return NearColour(r, g, b, 90, 94, 102, 16); };
    const auto mark = [](int r, int g, int b) { return r > 220 && g > 220 && b > 220; };
    EXPECT_GT(CountIn(shot, 1280, 165, 78, 315, 228, road), 3000) << "the town's roads around the player";
    EXPECT_GT(CountIn(shot, 1280, 228, 141, 252, 165, mark), 12) << "the player's mark at the centre";
    // The icon's square on the rim towards the north-west (220 west, 180 north: the rim's
    // point (-0.77, 0.63) is pixel (182, 106)), and the checkpoint's blip just north.
    EXPECT_GT(CountIn(shot, 1280, 170, 94, 195, 118, red), 30) << "the server's blip";
    EXPECT_GT(CountIn(shot, 1280, 230, 135, 250, 152, red), 30) << "the checkpoint's blip";
    // The rings in the street ahead: a red no other thing in the town has (the bricks'
    // red carries half as much green), in the view's middle below the HUD's corner.
    const auto ring = [](int r, int g, int b) { return r > 100 && r > 3 * g && r > 3 * b; };
    EXPECT_GT(CountIn(shot, 1280, 400, 200, 880, 600, ring), 2000) << "the checkpoint's rings";

    const ShotImage paused = LoadShot(map, 1280, 720);
    ASSERT_NE(paused, nullptr);
    // The map: 1280 pixels for 6000 units from the top left; the town (-200..200) spans
    // 597..683 on both axes, the blip at (-170, 150) lies at (604, 608), clear of the
    // player's arrow.
    const auto town = [](int r, int g, int b) {
        return NearColour(r, g, b, 90, 94, 102, 16) || NearColour(r, g, b, 0xA8, 0x9C, 0x8C, 16) ||
               NearColour(r, g, b, 0xC8, 0xCE, 0xD6, 16);
    };
    EXPECT_GT(CountIn(paused, 1280, 597, 597, 683, 683, town), 2500) << "the town on the map";
    EXPECT_GT(CountIn(paused, 1280, 594, 598, 614, 618, red), 20) << "the blip on the map";
    EXPECT_LT(CountIn(paused, 1280, 165, 78, 315, 228, road), 500) << "no minimap over the map";
}

// The server puts the player in an interior: the minimap shows no town around the player,
// only the disc and the player's mark at its centre.
TEST(RadarShots, InsideAnInteriorTheRadarShowsNoTown)
{
    const clienttest::TempHome temp{"client-radar-interior-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    const std::string inside = (home / "radar-interior.png").string();
    const std::string script = "1 wait spawned 3600\n+90 shot " + inside + "\n+1 quit\n";
    // Call 156 sets the interior: 1.
    ASSERT_NO_FATAL_FAILURE(RunBigClient(
        home, {"--hour", "12", "--weather", "0", "--spawn", "20,50,-30,1,0", "--call", "156:01"}, script,
        "radar-interior-script.txt"));
    KeepBesideProgram(inside);
    const ShotImage shot = LoadShot(inside, 1280, 720);
    ASSERT_NE(shot, nullptr);
    // The disc's grid lines come within 16 of the roads' grey: a closer match tells them apart.
    const auto road = [](int r, int g, int b) { return NearColour(r, g, b, 90, 94, 102, 10); };
    const auto mark = [](int r, int g, int b) { return r > 220 && g > 220 && b > 220; };
    EXPECT_LT(CountIn(shot, 1280, 195, 108, 285, 198, road), 150) << "no town's roads on the minimap";
    EXPECT_GT(CountIn(shot, 1280, 228, 141, 252, 165, mark), 12) << "the player's mark at the centre";
}

// The server hides the HUD: the panel, the disc and the minimap's map go, the player's mark
// with them, but the blips stay where the radar last put them (the map icon and the
// checkpoint, both within the radar's square).
TEST(RadarShots, TheBlipsStayWhileTheServerHidesTheHud)
{
    const clienttest::TempHome temp{"client-radar-hidden-hud-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    const std::string hidden = (home / "radar-hidden-hud.png").string();
    const std::string script = "1 wait spawned 3600\n+90 shot " + hidden + "\n+1 quit\n";
    // Call 83 with 1 hides the HUD.
    ASSERT_NO_FATAL_FAILURE(RunBigClient(home,
                                         {"--hour", "12", "--weather", "0", "--spawn", "20,50,-30,1,0", "--map-icon",
                                          "3,-170,150,1,0,FFFFFFFF,1", "--checkpoint", "50,-16,1,4", "--call",
                                          "83:0100000000"},
                                         script, "radar-hidden-hud-script.txt"));
    KeepBesideProgram(hidden);
    const ShotImage shot = LoadShot(hidden, 1280, 720);
    ASSERT_NE(shot, nullptr);
    const auto red = [](int r, int g, int b) { return NearColour(r, g, b, 0xB4, 0x19, 0x1D, 24); };
    const auto road = [](int r, int g, int b) { return NearColour(r, g, b, 90, 94, 102, 10); };
    const auto mark = [](int r, int g, int b) { return r > 220 && g > 220 && b > 220; };
    EXPECT_GT(CountIn(shot, 1280, 165, 78, 315, 228, red), 60) << "the two blips";
    EXPECT_LT(CountIn(shot, 1280, 165, 78, 315, 228, road), 150) << "no map under them";
    EXPECT_LT(CountIn(shot, 1280, 228, 141, 252, 165, mark), 4) << "no player's mark";
}

// The server gives the photo camera (weapon 43) and sets a map icon; the target button
// (Delete) held brings its viewfinder, and the viewfinder is all the HUD draws: the
// minimap's roads, rim and the icon's blip, seen there before, are gone, while the
// viewfinder's white corners stand about the centre.
TEST(RadarShots, UnderTheCamerasViewfinderNoRadarIsDrawn)
{
    ClientRun run{"client-radar-viewfinder-test"};
    ASSERT_NO_FATAL_FAILURE(
        run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--weapon", "43,36", "--map-icon",
                   "3,-170,150,1,0,FFFFFFFF,1"}));
    const std::string rest = run.File("camera-rest.png"), aim = run.File("camera-viewfinder.png");
    const std::string output = run.File("client-output.txt");
    ASSERT_NO_FATAL_FAILURE(run.Play("viewfinder",
                                     "1 wait spawned 3600\n+1 wait armed\n"
                                     "+60 shot " + rest + "\n+1 key Delete 120\n+60 shot " + aim +
                                         "\n+80 quit\n",
                                     "640x360", output));
    KeepBesideProgram(rest);
    KeepBesideProgram(aim);
    EXPECT_EQ(CountOf(testfiles::ReadFile(output), "weapon 43 has no model"), 0u);
    const ShotImage before = LoadShot(rest, 640, 360), after = LoadShot(aim, 640, 360);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    // The minimap's disc at 640 x 360, left of the viewfinder's top-left corner.
    const auto road = [](int r, int g, int b) { return NearColour(r, g, b, 90, 94, 102, 12); };
    const auto white = [](int r, int g, int b) { return std::min({r, g, b}) > 225; };
    EXPECT_GT(CountIn(before, 640, 78, 35, 152, 120, road), 1500) << "the minimap's roads before the aim";
    EXPECT_GT(CountIn(before, 640, 78, 35, 152, 120, white), 200) << "its rim";
    const auto red = [](int r, int g, int b) { return NearColour(r, g, b, 0xB4, 0x19, 0x1D, 24); };
    // The map icon's blip on the rim, its 3 x 4 red square at about 92, 48.
    EXPECT_GT(CountIn(before, 640, 84, 40, 102, 60, red), 8) << "the server's blip before the aim";
    EXPECT_LT(CountIn(after, 640, 78, 35, 152, 120, road), 150) << "no minimap under the viewfinder";
    EXPECT_LT(CountIn(after, 640, 78, 35, 152, 120, white), 20) << "no rim";
    EXPECT_LT(CountIn(after, 640, 84, 40, 102, 60, red), 3) << "no blip";
    EXPECT_GT(CountIn(after, 640, 155, 55, 215, 100, white), 300) << "the viewfinder's top-left corner";
}

// Skid marks: the sedan driven north on the street x = 50 at full throttle, then braked
// hard and left standing; the street behind it, seen by the chase view below the car and
// beside the dashboard, holds two dark strips. A run that lets the car roll to a stop
// leaves none.
void ShootBraking(const std::filesystem::path& home, const std::string& name, bool brake)
{
    const std::string path = (home / name).string();
    const std::string script = std::string("1 wait seated 3600\n+60 key W 100\n") +
                               (brake ? "+100 key S 40\n+130" : "+270") + " shot " + path + "\n+1 quit\n";
    ASSERT_NO_FATAL_FAILURE(RunBigClient(home,
                                         {"--hour", "12", "--weather", "0", "--spawn", "20,50,-120,1,0", "--vehicle",
                                          "400,50,-120,1,0,0"},
                                         script, name + ".txt"));
    KeepBesideProgram(path);
}

TEST(RadarShots, BrakingHardLeavesSkidMarksOnTheStreet)
{
    const clienttest::TempHome temp{"client-skid-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    ASSERT_NO_FATAL_FAILURE(ShootBraking(home, "braked.png", true));
    ASSERT_NO_FATAL_FAILURE(ShootBraking(home, "coasted.png", false));
    const ShotImage braked = LoadShot((home / "braked.png").string(), 1280, 720);
    const ShotImage coasted = LoadShot((home / "coasted.png").string(), 1280, 720);
    ASSERT_NE(braked, nullptr);
    ASSERT_NE(coasted, nullptr);
    // The marks are near black over the street's grey: left of the dashboard's fuel gauge
    // and right of its ring button, where the rear wheels' tracks reach the picture's foot.
    const auto dark = [](int r, int g, int b) { return std::max({r, g, b}) < 40; };
    const auto tracks = [&](const ShotImage& image) {
        return CountIn(image, 1280, 380, 660, 470, 720, dark) + CountIn(image, 1280, 780, 680, 850, 720, dark);
    };
    EXPECT_GT(tracks(braked), tracks(coasted) + 1500) << "skid marks behind the braked car";
}

}  // namespace
