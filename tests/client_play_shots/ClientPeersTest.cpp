// The client program against the testserver program's peers: its GUI-JSON feed opens the
// inventory, whose items the client finds in the web catalogues in the data folder (as a run
// with --nick has them), the input script taps it and the server prints the text it sent; a
// scripted remote player walks past the player and drives off, its name tag over it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

// The inventory's first menu tab ("Инвентарь") at 640 x 360.
constexpr int kFirstTabX = 31, kFirstTabY = 21;

TEST(ClientPeers, TheFeedOpensTheInventoryWithTheCataloguesItemsAndTheServerPrintsWhatItsTabSentThenOpensTheStore)
{
    const clienttest::TempHome temp{"client-feed-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    // The run command's feed: the inventory 5 s after the spawn; its first tab answered with
    // the store.
    TestServerProcess server;
    ASSERT_TRUE(server.Start({"--feed", GAME_SOURCE_DIR "/tools/testserver/sample-feed.txt"}));
    const int port = ListeningPort(server);
    ASSERT_GT(port, 0) << server.output;

    // The sample catalogues where the run command puts them for a run with --nick.
    for (const auto& file : std::filesystem::recursive_directory_iterator(GAME_SOURCE_DIR "/tools/webapi/sample")) {
        const std::filesystem::path relative = file.path().lexically_relative(GAME_SOURCE_DIR "/tools/webapi/sample");
        if (file.is_regular_file() && *relative.begin() != "sandbox") {
            std::filesystem::create_directories((home / "web" / relative).parent_path());
            std::filesystem::copy_file(file.path(), home / "web" / relative);
        }
    }

    const std::string script = (home / "tap.txt").string(), shot = (home / "store.png").string();
    const std::string inventory = (home / "inventory.png").string();
    {
        std::ofstream out(script);
        out << "1 wait playing 3600\n"
            << "+1 wait InventoryViewController 1800\n"
            << "+20 shot " << inventory << "\n"
            << "+1 tap " << kFirstTabX << " " << kFirstTabY << "\n"
            << "+1 wait MainDonateViewController 900\n"
            << "+10 shot " << shot << "\n"
            << "+1 quit\n";
    }
    ASSERT_NO_FATAL_FAILURE(RunClientWithInput(home, port, script, "", "640x360"));
    // The server prints as it goes: each line is awaited (the deadline only ends a hang).
    ASSERT_TRUE(server.WaitFor("for screen 33: {\"t\":10}", std::chrono::seconds(30))) << server.output;
    EXPECT_TRUE(server.WaitFor("GUI-JSON for screen 33 sent (feed line 4)", std::chrono::seconds(30))) << server.output;
    EXPECT_TRUE(server.WaitFor("GUI-JSON for screen 22 sent (feed line 5)", std::chrono::seconds(30))) << server.output;
    EXPECT_TRUE(std::filesystem::exists(shot));
    // The items the feed sends are the catalogue's: their cells show pictures and counts
    // (an item the catalogue lacks is not shown at all).
    const ShotImage grid = LoadShot(inventory, 640, 360);
    ASSERT_NE(grid, nullptr);
    int counts = 0;
    for (int y = 15; y < 165; ++y)
        for (int x = 242; x < 450; ++x) {
            const unsigned char* p = grid.get() + (static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 4;
            counts += p[0] > 180 && p[1] < 110 && p[2] < 60;  // the count badges' orange
        }
    EXPECT_GT(counts, 200) << "the inventory shows no items";
}

// Where a colour shows in a shot, out of the HUD's and the chat's corners: its pixels'
// count and their centre.
struct Spot {
    int count = 0;
    double x = 0, y = 0;
};
Spot SpotOf(const std::string& path, bool (*match)(const unsigned char*))
{
    constexpr int kWidth = 640, kHeight = 360;
    Spot s;
    const ShotImage picture = LoadShot(path, kWidth, kHeight);
    if (!picture)
        return s;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        const int x = i % kWidth, y = i / kWidth;
        const bool corners = y < 70 || (x < 180 && y < 130) || x > 560 || (x < 120 && y > 300);
        if (corners || !match(picture.get() + static_cast<size_t>(i) * 4))
            continue;
        ++s.count;
        s.x += x;
        s.y += y;
    }
    if (s.count > 0) {
        s.x /= s.count;
        s.y /= s.count;
    }
    return s;
}
// The name tag's bars: their frames and backs are the one pure black on screen.
bool TagBars(const unsigned char* p) { return p[0] <= 3 && p[1] <= 3 && p[2] <= 3; }
// The biker skin's yellow jacket, lit or in shade.
bool BikerJacket(const unsigned char* p)
{
    return p[0] > 60 && p[1] > 45 && p[2] < 30 && p[0] - p[2] > 50 && p[1] - p[2] > 40 && p[0] >= p[1];
}

TEST(ClientPeers, AScriptedRemotePlayerWalksPastAndDrivesOffWithItsNameTagOverIt)
{
    const clienttest::TempHome temp{"client-remote-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    // The player stands in the square facing north (the default spawn). Another player, a
    // biker, walks from left to right 14 m ahead of it, gets into the car parked there, drives
    // off north and back, gets out and walks back, again and again.
    TestServerProcess server;
    ASSERT_TRUE(server.Start({"--hour", "12", "--weather", "0", "--remote-player",
                              "Petr_Sidorov,100,-6,-6,1:car 401,8,-2,0.8,0;walk 6,-6,1;enter;drive 8,60,0.8;wait 1;"
                              "drive 8,-2,0.8;exit;walk -6,-6,1;again"}));
    const int port = ListeningPort(server);
    ASSERT_GT(port, 0) << server.output;

    constexpr int kShots = 40, kEvery = 15;
    const std::string script = (home / "watch.txt").string();
    {
        std::ofstream out(script);
        out << "1 wait playing 3600\n";
        for (int k = 0; k < kShots; ++k)
            out << "+" << kEvery << " shot " << (home / ("shot" + std::to_string(k) + ".png")).string() << "\n";
        out << "+1 quit\n";
    }
    ASSERT_NO_FATAL_FAILURE(RunClientWithInput(home, port, script, "", "640x360"));
    ASSERT_TRUE(server.WaitFor("remote player 500 joined and spawned", std::chrono::seconds(5))) << server.output;
    if (const char* keep = std::getenv("CLIENT_PEERS_SHOTS"))
        for (int k = 0; k < kShots; ++k)
            std::filesystem::copy_file(home / ("shot" + std::to_string(k) + ".png"),
                                       std::filesystem::path(keep) / ("shot" + std::to_string(k) + ".png"),
                                       std::filesystem::copy_options::overwrite_existing);

    // Walking, the biker is right under his tag; in the car the tag goes on without him.
    std::vector<Spot> walking, driving;
    for (int k = 0; k < kShots; ++k) {
        const std::string path = (home / ("shot" + std::to_string(k) + ".png")).string();
        const Spot tag = SpotOf(path, TagBars);
        if (tag.count < 40)
            continue;
        const Spot jacket = SpotOf(path, BikerJacket);
        if (jacket.count < 40)
            driving.push_back(tag);
        else if (std::fabs(jacket.x - tag.x) < 25 && jacket.y > tag.y && jacket.y - tag.y < 80)
            walking.push_back(jacket);
    }
    const auto span = [](const std::vector<Spot>& spots) {
        double lo = 1e9, hi = -1e9;
        for (const Spot& s : spots) {
            lo = std::min(lo, s.x);
            hi = std::max(hi, s.x);
        }
        return spots.empty() ? 0.0 : hi - lo;
    };
    ASSERT_GE(walking.size(), 2u) << "the biker is seen under his tag in few shots";
    EXPECT_GT(span(walking), 100) << "the biker did not walk across";
    ASSERT_GE(driving.size(), 2u) << "the tag is seen without the biker (in the car) in few shots";
    EXPECT_GT(span(driving), 40) << "the car did not drive off";
}

}  // namespace
