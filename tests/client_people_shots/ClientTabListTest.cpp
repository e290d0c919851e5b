// The client program against the testserver program with two scripted remote players: the
// player opens the chat, types "/tab" on the chat's keyboard and sends it; the player list
// opens and asks the server for a fresh list, showing the player and both others with the
// levels and pings the server answered, and its search for the end of the longer nick finds
// that player's row.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

// At 640 x 360: the chat area, and the chat keyboard's keys (its panel the lower 55% of the
// screen in five rows, the input line first; the Latin layout's keys a tenth of the width).
constexpr const char* kChatArea = "200 60";
constexpr const char* kKeySlash = "32 340";  // row 4, first
constexpr const char* kKeyT = "288 221";     // row 1, fifth
constexpr const char* kKeyA = "64 261";      // row 2, half a key in
constexpr const char* kKeyB = "384 300";     // row 3, after the wide shift key
constexpr const char* kKeyEnter = "608 340";  // row 4, last
// The player list at 640 x 360: its search field, and its rows' nick column.
constexpr const char* kSearchField = "320 46";
constexpr int kNickLeft = 112, kNickRight = 312;
constexpr int kLevelLeft = 312, kLevelRight = 480;  // "N уровень"
constexpr int kPingLeft = 488, kPingRight = 600;    // "N ms"
constexpr int kFirstRowTop = 107;
constexpr double kRowHeight = 27.5;

bool RowText(const unsigned char* p) { return std::min({p[0], p[1], p[2]}) > 190; }

// A column's white text in each of the first four rows.
std::vector<Pixels> ColumnRows(const std::string& path, int left, int right)
{
    std::vector<Pixels> rows;
    const ShotImage shot = LoadShot(path, 640, 360);
    if (!shot)
        return rows;
    for (int k = 0; k < 4; ++k) {
        const int top = kFirstRowTop + static_cast<int>(k * kRowHeight);
        rows.push_back(CountPixels(shot.get(), 640, {left, top, right, top + 26}, RowText));
    }
    return rows;
}
std::vector<Pixels> NickRows(const std::string& path) { return ColumnRows(path, kNickLeft, kNickRight); }

TEST(ClientTabList, SlashTabTypedInTheChatListsTheOthersWithTheirFullNicknamesLevelsAndPings)
{
    ClientRun run{"client-tab-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--remote-player",
                                       "Константин_Владимирович,100,-6,8,1:score 27,9;wait 600", "--remote-player",
                                       "Red_Fox,101,6,8,1:score 345,250;wait 600"}));
    const std::string list = run.File("tab-list.png"), found = run.File("tab-found.png");
    std::string steps = "1 wait spawned 3600\n+1 wait player 3000\n+30 tap " + std::string(kChatArea) + "\n";
    for (const char* key : {kKeySlash, kKeyT, kKeyA, kKeyB, kKeyEnter})
        steps += "+8 tap " + std::string(key) + "\n";
    steps += "+1 wait TabViewController 600\n+1 wait listed 600\n+30 shot " + list + "\n+1 tap " + kSearchField +
             "\n+10 text владимирович\n+20 shot " + found + "\n+1 quit\n";
    ASSERT_NO_FATAL_FAILURE(run.Play("tab", steps, "640x360"));
    KeepShot(list, "tab-list.png");
    KeepShot(found, "tab-found.png");
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    EXPECT_GE(CountOf(run.server.output, "called 155 with 0 bits"), 1u)
        << "the list asks the server for a fresh one\n" << run.server.output;
    EXPECT_GE(CountOf(run.server.output, "player list of 3 players sent"), 1u) << run.server.output;

    // The player and the two others, one row each.
    const std::vector<Pixels> all = NickRows(list);
    ASSERT_EQ(all.size(), 4u);
    for (int k = 0; k < 3; ++k)
        EXPECT_GT(all[k].count, 40) << "row " << k << " has no nick";
    EXPECT_EQ(all[3].count, 0) << "a fourth row";
    // The server's levels (1 for the player, 27 and 345) and the others' pings (9 and 250 ms),
    // left-aligned: each digit more ends the cell more than half a digit (about 7 pixels)
    // further right. Without the answer each row reads "0 уровень" and "0 ms".
    const std::vector<Pixels> levels = ColumnRows(list, kLevelLeft, kLevelRight),
                              pings = ColumnRows(list, kPingLeft, kPingRight);
    ASSERT_EQ(levels.size(), 4u);
    ASSERT_EQ(pings.size(), 4u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_GT(levels[k].count, 40) << "row " << k << " has no level";
        EXPECT_GT(pings[k].count, 20) << "row " << k << " has no ping";
    }
    EXPECT_GT(levels[1].maxX - levels[0].maxX, 4) << "level 27 ends where level 1 does";
    EXPECT_GT(levels[2].maxX - levels[1].maxX, 4) << "level 345 ends where level 27 does";
    EXPECT_GT(pings[2].maxX - pings[1].maxX, 8) << "ping 250 ends where ping 9 does";
    // The search for the end of the long nick finds that player alone, its nick drawn as wide.
    const std::vector<Pixels> search = NickRows(found);
    ASSERT_EQ(search.size(), 4u);
    EXPECT_GT(search[0].count, 40) << "the search finds no one";
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(search[k].count, 0) << "row " << k << " found too";
    EXPECT_EQ(search[0].minX, all[1].minX) << "the found nick starts elsewhere";
    EXPECT_EQ(search[0].maxX, all[1].maxX) << "the found nick ends elsewhere";
}

}  // namespace
