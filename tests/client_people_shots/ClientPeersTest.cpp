// The client program against the testserver program's peers: its GUI-JSON feed opens the
// inventory, whose items the client finds in the web catalogues in the data folder (as a run
// with --nick has them), its glasses facing the player, its VIP badge's word readable, the input script taps it and the server
// prints the text it sent, and the store it opens keeps its offers' titles clear of their sale
// badges; the store's reward pass shows the catalogue's levels and tasks as the feed answers
// it, its task lists scrolling under their titles; the feed's give-money call shows on the HUD; a
// scripted remote player walks past the player and drives off, its name tag over it; a
// biker far down the road is not drawn while a near one is; two clients on one server see
// each other crouch, walk and drive a car with its trailer, turning.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

// The inventory's last menu tab ("Магазин") at 640 x 360, on the tabs' second row.
constexpr int kStoreTabX = 170, kStoreTabY = 43;

// The sample catalogues where the run command puts them for a run with --nick.
void PutSampleCatalogues(const std::filesystem::path& home)
{
    for (const auto& file : std::filesystem::recursive_directory_iterator(GAME_SOURCE_DIR "/tools/webapi/sample")) {
        const std::filesystem::path relative = file.path().lexically_relative(GAME_SOURCE_DIR "/tools/webapi/sample");
        if (file.is_regular_file() && *relative.begin() != "sandbox") {
            std::filesystem::create_directories((home / "web" / relative).parent_path());
            std::filesystem::copy_file(file.path(), home / "web" / relative);
        }
    }
}

TEST(ClientPeers, TheFeedOpensTheInventoryWithTheCataloguesItemsAndTheServerPrintsWhatItsTabSentThenOpensTheStore)
{
    // The run command's feed: the inventory 5 s after the spawn; its "Магазин" tab answered
    // with the store.
    ClientRun run{"client-feed-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--feed", GAME_SOURCE_DIR "/tools/testserver/sample-feed.txt"}));
    const std::filesystem::path& home = run.home;
    PutSampleCatalogues(home);

    const std::string shot = run.File("store.png"), inventory = run.File("inventory.png");
    ASSERT_NO_FATAL_FAILURE(run.Play("tap",
                                     "1 wait spawned 3600\n"
                                     "+1 wait InventoryViewController 1800\n"
                                     "+20 shot " + inventory + "\n"
                                     "+1 tap " + std::to_string(kStoreTabX) + " " + std::to_string(kStoreTabY) + "\n"
                                     "+1 wait MainDonateViewController 900\n"
                                     "+10 shot " + shot + "\n"
                                     "+1 quit\n",
                                     "640x360"));
    // The server prints as it goes: each line is awaited (the deadline only ends a hang).
    TestServerProcess& server = run.server;
    ASSERT_TRUE(server.WaitFor("for screen 33: {\"t\":14}", std::chrono::seconds(30))) << server.output;
    EXPECT_TRUE(server.WaitFor("GUI-JSON for screen 33 sent (feed line 4)", std::chrono::seconds(30))) << server.output;
    EXPECT_TRUE(server.WaitFor("GUI-JSON for screen 22 sent (feed line 5)", std::chrono::seconds(30))) << server.output;
    EXPECT_TRUE(std::filesystem::exists(shot));
    KeepShot(inventory, "inventory.png");
    KeepShot(shot, "store.png");
    // The items the feed sends are the catalogue's: their cells show pictures and counts
    // (an item the catalogue lacks is not shown at all).
    const ShotImage grid = LoadShot(inventory, 640, 360);
    ASSERT_NE(grid, nullptr);
    const Pixels counts = CountPixels(grid.get(), 640, {242, 15, 450, 165}, [](const unsigned char* p) {
        return p[0] > 180 && p[1] < 110 && p[2] < 60;  // the count badges' orange
    });
    EXPECT_GT(counts.count, 200) << "the inventory shows no items";
    // The glasses (grid slot 7: the fourth column's second cell, its picture above the
    // count) face the player level: their lenses and rims, lighter than the cell, lie side
    // by side, much wider than high (they were turned a quarter, a column of gold dots).
    const Pixels glasses = CountPixels(grid.get(), 640, {396, 66, 440, 93}, [](const unsigned char* p) {
        return std::max({p[0], p[1], p[2]}) > 100;
    });
    ASSERT_GT(glasses.count, 40) << "the glasses";
    EXPECT_GE(glasses.maxX - glasses.minX + 1, 2 * (glasses.maxY - glasses.minY + 1))
        << "the glasses span " << glasses.maxX - glasses.minX + 1 << " across and "
        << glasses.maxY - glasses.minY + 1 << " down";

    // The feed's player has no VIP: the badge right of the nick and level reads "БЕЗ VIP",
    // its letters (light grey, a touch of blue) standing as high as capitals of the least
    // readable size or more (5.6 of 8 points, 5 pixels at this window's 0.875 pixels a
    // point, and a row of their blended edge).
    const Pixels word = CountPixels(grid.get(), 640, {140, 30, 240, 85}, [](const unsigned char* p) {
        return std::abs(p[0] - 190) < 30 && std::abs(p[1] - 190) < 30 && std::abs(p[2] - 200) < 30 && p[2] > p[0];
    });
    const int wordHeight = word.count > 20 ? word.maxY - word.minY + 1 : 0;
    EXPECT_GE(wordHeight, 6) << "the VIP badge's word stands " << wordHeight << " pixels high (" << word.count
                             << " of its pixels)";

    // The offers: each card's sale badge (its "АКЦИЯ" on the badges' pure red) stands on the
    // title's line, the card's plain face between it and the title's letters at least 5
    // pixels wide on every row (about 5.7 points; the badge's own blended edge not counted).
    const ShotImage store = LoadShot(shot, 640, 360);
    ASSERT_NE(store, nullptr);
    const auto pureRed = [](const unsigned char* p) { return p[0] > 220 && p[1] < 40 && p[2] < 40; };
    std::vector<Pixels> badges;
    for (int x0 = 150; x0 < 640;) {
        const Pixels column = CountPixels(store.get(), 640, {x0, 100, x0 + 1, 170}, pureRed);
        if (column.count == 0) {
            ++x0;
            continue;
        }
        int x1 = x0 + 1;
        while (x1 < 640 && CountPixels(store.get(), 640, {x1, 100, x1 + 1, 170}, pureRed).count > 0)
            ++x1;
        badges.push_back(CountPixels(store.get(), 640, {x0, 100, x1, 170}, pureRed));
        x0 = x1;
    }
    ASSERT_EQ(badges.size(), 3u) << "the offers' sale badges";
    const auto face = [&](int x, int y) {
        const unsigned char* p = store.get() + (static_cast<size_t>(y) * 640 + x) * 4;
        return std::abs(p[0] - 77) <= 12 && std::abs(p[1] - 88) <= 12 && std::abs(p[2] - 119) <= 12;  // #4D5877
    };
    for (const Pixels& badge : badges) {
        int gap = INT_MAX;
        for (int y = badge.minY; y <= badge.maxY; ++y) {
            int x = badge.minX - 2;
            while (x > 0 && face(x, y))
                --x;
            gap = std::min(gap, badge.minX - 2 - x);
        }
        EXPECT_GE(gap, 5) << "the title before the sale badge at x " << badge.minX << " comes within " << gap
                          << " pixels of it";
    }
}

// The store's reward pass as the run command plays it: the feed answers the pass tab and its
// tasks section, and the level cards and the task lists are the catalogue's (the header alone
// comes from the feed): the strip's cards show their prizes (the KC coins' gold, the money's
// green), the task lists their cards (the progress bars' green, the done tasks' yellow).
bool PrizeColour(const unsigned char* p)
{
    const bool gold = p[0] > 200 && p[1] > 150 && p[2] < 70;
    const bool green = p[1] > 120 && p[0] < 110 && p[2] < 120 && p[1] - p[0] > 50;
    return gold || green;
}
bool TaskCardColour(const unsigned char* p)
{
    const bool bar = p[1] > 200 && p[0] < 170 && p[2] < 120;
    const bool done = p[0] > 220 && p[1] > 160 && p[1] < 210 && p[2] < 40;
    return bar || done;
}

TEST(ClientPeers, TheStoresRewardPassShowsTheCataloguesLevelsAndTasksAsTheFeedAnswersIt)
{
    ClientRun run{"client-pass-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--feed", GAME_SOURCE_DIR "/tools/testserver/sample-feed.txt"}));
    PutSampleCatalogues(run.home);
    // At 640 x 360: the store's "KESTREL PASS" tab and the pass page's "ЗАДАНИЯ"; then a
    // finger drags each task list up.
    const std::string pass = run.File("pass.png"), tasks = run.File("pass-tasks.png"),
                      scrolled = run.File("pass-tasks-scrolled.png");
    ASSERT_NO_FATAL_FAILURE(run.Play("pass",
                                     "1 wait spawned 3600\n"
                                     "+1 wait InventoryViewController 1800\n"
                                     "+1 tap " + std::to_string(kStoreTabX) + " " + std::to_string(kStoreTabY) + "\n"
                                     "+1 wait MainDonateViewController 900\n"
                                     "+10 tap 224 16\n"
                                     "+60 shot " + pass + "\n"
                                     "+1 tap 357 77\n"
                                     "+60 shot " + tasks + "\n"
                                     "+1 drag 340 325 340 175 20\n"
                                     "+40 drag 135 325 135 175 20\n"
                                     "+40 shot " + scrolled + "\n"
                                     "+1 quit\n",
                                     "640x360"));
    TestServerProcess& server = run.server;
    EXPECT_TRUE(server.WaitFor("for screen 22: {\"t\":-2}", std::chrono::seconds(30))) << server.output;
    EXPECT_TRUE(server.WaitFor("GUI-JSON for screen 22 sent (feed line 8)", std::chrono::seconds(30))) << server.output;
    EXPECT_TRUE(server.WaitFor("GUI-JSON for screen 22 sent (feed line 9)", std::chrono::seconds(30))) << server.output;
    KeepShot(pass, "pass.png");
    KeepShot(tasks, "pass-tasks.png");
    KeepShot(scrolled, "pass-tasks-scrolled.png");

    const ShotImage strip = LoadShot(pass, 640, 360);
    ASSERT_NE(strip, nullptr);
    // The premium line's cards and the standard line's, under the header.
    for (const Box cards : {Box{171, 155, 604, 223}, Box{171, 258, 604, 327}})
        EXPECT_GT(CountPixels(strip.get(), 640, cards, PrizeColour).count, 1000)
            << "the level cards from y " << cards.y0 << " show no prizes";
    const ShotImage lists = LoadShot(tasks, 640, 360);
    ASSERT_NE(lists, nullptr);
    // The marathon's list and the season's.
    for (const Box list : {Box{50, 160, 222, 360}, Box{265, 160, 420, 360}})
        EXPECT_GT(CountPixels(lists.get(), 640, list, TaskCardColour).count, 1500)
            << "the task list from x " << list.x0 << " shows no tasks";

    // Scrolled, the cards end at the lists' titles: the title strips (the rows the titles
    // wholly cover, clear of the scroll indicators at their edges) are as they were before
    // the drags, while the lists under them have moved. The lists' top edge (row 124) lies
    // part way through a pixel, which the list and its title each cover only in part: a card
    // scrolled under the title shows there faintly, and which card depends on how far the
    // flick carried the list, so that row is left out.
    const ShotImage moved = LoadShot(scrolled, 640, 360);
    ASSERT_NE(moved, nullptr);
    const auto changed = [&](Box box) {
        return CountPixels(moved.get(), 640, box, [&](const unsigned char* p, int x, int y) {
                   const unsigned char* before = lists.get() + (static_cast<size_t>(y) * 640 + x) * 4;
                   return std::abs(p[0] - before[0]) > 24 || std::abs(p[1] - before[1]) > 24 ||
                          std::abs(p[2] - before[2]) > 24;
               })
            .count;
    };
    struct Title {
        const char* list;
        Box strip, cards;
    };
    for (const Title& title : {Title{"marathon", {46, 125, 229, 161}, {46, 166, 229, 355}},
                               Title{"season", {260, 125, 593, 161}, {260, 166, 593, 355}}}) {
        EXPECT_GT(changed(title.cards), 2000) << "the " << title.list << " list did not scroll";
        EXPECT_LT(changed(title.strip), 10) << "cards over the " << title.list << " list's title";
    }
}

// The run command's feed gives the player the cash its inventory shows: the give-money call
// goes out at the spawn, ahead of the inventory, and the HUD's money reads "25.000", not "0".
TEST(ClientPeers, TheRunCommandsFeedGivesThePlayerTheCashItsInventoryShowsAndTheHudShowsIt)
{
    ClientRun run{"client-feed-money-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--feed", GAME_SOURCE_DIR "/tools/testserver/sample-feed.txt"}));
    PutSampleCatalogues(run.home);
    // The inventory comes after the call on the same ordered channel; its "✕" (1237, 40 at
    // 1280 x 720) goes back to the game.
    const std::string hud = run.File("hud-money.png");
    ASSERT_NO_FATAL_FAILURE(run.Play("money",
                                     "1 wait spawned 3600\n"
                                     "+1 wait InventoryViewController 1800\n"
                                     "+20 tap 1237 40\n"
                                     "+60 shot " + hud + "\n"
                                     "+1 quit\n",
                                     "1280x720"));
    TestServerProcess& server = run.server;
    EXPECT_TRUE(server.WaitFor("call 18 sent with 4 parameter bytes", std::chrono::seconds(30))) << server.output;
    EXPECT_TRUE(server.WaitFor("GUI-JSON for screen 33 sent (feed line", std::chrono::seconds(30))) << server.output;
    KeepShot(hud, "hud-money.png");

    // The money's white digits, centred on the plate (640 x 480 reference units, 1.5 pixels
    // each), some 10 pixels high: "0" is one digit, 8 pixels wide; "25.000" six characters,
    // near 50.
    const ShotImage picture = LoadShot(hud, 1280, 720);
    ASSERT_NE(picture, nullptr);
    const Pixels digits = CountPixels(picture.get(), 1280, {60, 46, 200, 78}, [](const unsigned char* p) {
        return p[0] > 150 && p[1] > 150 && p[2] > 150;
    });
    ASSERT_GT(digits.count, 8) << "no money on the HUD";
    EXPECT_GT(digits.maxX - digits.minX, 35) << "the HUD's money is narrower than \"25.000\"";
}

// Where a colour shows in a 640 x 360 shot, out of the HUD's and the chat's corners: its
// pixels' count and their centre.
Pixels SpotOf(const std::string& path, bool (*match)(const unsigned char*))
{
    const ShotImage picture = LoadShot(path, 640, 360);
    if (!picture)
        return {};
    return CountPixels(picture.get(), 640, {0, 70, 561, 360}, [match](const unsigned char* p, int x, int y) {
        const bool corners = (x < 180 && y < 130) || (x < 120 && y > 300);
        return !corners && match(p);
    });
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
    // The player stands in the square facing north (the default spawn). Another player, a
    // biker, walks from left to right 14 m ahead of it, gets into the car parked there, drives
    // off north and back, gets out and walks back, again and again.
    ClientRun run{"client-remote-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--remote-player",
                                       "Petr_Sidorov,100,-6,-6,1:car 401,8,-2,0.8,0;walk 6,-6,1;enter;"
                                       "drive 8,60,0.8;wait 1;drive 8,-2,0.8;exit;walk -6,-6,1;again"}));

    constexpr int kShots = 40, kEvery = 15;
    std::vector<std::string> shots;
    ASSERT_NO_FATAL_FAILURE(run.Play(
        "watch", "1 wait spawned 3600\n" + run.ShotSteps("shot", kShots, kEvery, kEvery, shots) + "+1 quit\n",
        "640x360"));
    ASSERT_TRUE(run.server.WaitFor("remote player 500 joined and spawned", std::chrono::seconds(5)))
        << run.server.output;
    if (const char* keep = std::getenv("CLIENT_PEERS_SHOTS"))
        for (const std::string& path : shots)
            std::filesystem::copy_file(path, std::filesystem::path(keep) / std::filesystem::path(path).filename(),
                                       std::filesystem::copy_options::overwrite_existing);

    // Walking, the biker is right under his tag; in the car the tag goes on without him.
    std::vector<Pixels> walking, driving;
    for (const std::string& path : shots) {
        const Pixels tag = SpotOf(path, TagBars);
        if (tag.count < 40)
            continue;
        const Pixels jacket = SpotOf(path, BikerJacket);
        if (jacket.count < 40)
            driving.push_back(tag);
        else if (std::fabs(jacket.x - tag.x) < 25 && jacket.y > tag.y && jacket.y - tag.y < 80)
            walking.push_back(jacket);
    }
    const auto span = [](const std::vector<Pixels>& spots) {
        double lo = 1e9, hi = -1e9;
        for (const Pixels& s : spots) {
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

// Peds are drawn only within their distance of the camera (about 50 m at the default draw
// distance): of two bikers standing still on the road ahead, the one 30 m off shows, the
// one 85 m off does not (though the world around it does).
TEST(ClientPeers, ABikerFarDownTheRoadIsNotDrawnWhileANearOneIs)
{
    ClientRun run{"client-far-ped-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--remote-player",
                                       "Near_Biker,100,-3,10,1:wait 600", "--remote-player",
                                       "Far_Biker,100,4,65,1:wait 600"}));
    const std::string shot = run.File("road.png");
    ASSERT_NO_FATAL_FAILURE(run.Play("look", "1 wait spawned 3600\n+120 shot " + shot + "\n+1 quit\n", "640x360"));
    ASSERT_TRUE(run.server.WaitFor("remote player 501 joined and spawned", std::chrono::seconds(5)))
        << run.server.output;
    const ShotImage picture = LoadShot(shot, 640, 360);
    ASSERT_TRUE(picture) << "no shot";
    // The near biker stands left of the middle, the far one right of it.
    const int nearJacket = CountPixels(picture.get(), 640, {180, 70, 320, 300}, BikerJacket).count;
    const int farJacket = CountPixels(picture.get(), 640, {320, 70, 560, 300}, BikerJacket).count;
    EXPECT_GT(nearJacket, 20) << "the near biker is not drawn";
    EXPECT_EQ(farJacket, 0) << "the biker 85 m off is drawn";
}

// On a small screen (640 x 360) the name tag over a player standing ahead still shows his
// health bar's red fill, not only its black frame.
bool HealthFill(const unsigned char* p)
{
    return std::abs(p[0] - 185) <= 25 && std::abs(p[1] - 34) <= 20 && std::abs(p[2] - 40) <= 20;
}

TEST(ClientPeers, ANameTagsHealthBarShowsItsFillOnASmallScreen)
{
    ClientRun run{"client-tag-bar-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--remote-player",
                                       "Near_Biker,100,-3,10,1:wait 600"}));
    const std::string shot = run.File("tag.png");
    ASSERT_NO_FATAL_FAILURE(run.Play("look", "1 wait spawned 3600\n+120 shot " + shot + "\n+1 quit\n", "640x360"));
    ASSERT_TRUE(run.server.WaitFor("remote player 500 joined and spawned", std::chrono::seconds(5)))
        << run.server.output;
    KeepShot(shot, "tag.png");
    const ShotImage picture = LoadShot(shot, 640, 360);
    ASSERT_TRUE(picture) << "no shot";
    // The tag over the biker, left of the middle; the bar is 24 pixels across.
    const Pixels frame = CountPixels(picture.get(), 640, {180, 70, 320, 250}, TagBars);
    ASSERT_GT(frame.count, 20) << "no name tag over the biker";
    const Pixels fill = CountPixels(picture.get(), 640, {frame.minX, frame.minY, frame.maxX + 1, frame.maxY + 1},
                                    HealthFill);
    EXPECT_GE(fill.count, 40) << "the health bar's fill is " << fill.count << " pixels in its frame from "
                              << frame.minX << "," << frame.minY << " to " << frame.maxX << "," << frame.maxY;
}

// The tractors' purple, the trailers' teal and the police uniform's blue, as the noon light shows them.
bool Purple(const unsigned char* p) { return p[2] > 150 && p[0] > 110 && p[2] - p[1] > 60 && p[0] - p[1] > 25; }
bool Teal(const unsigned char* p) { return p[1] > 120 && p[2] > 120 && p[0] < 110 && p[1] - p[0] > 60; }
bool PoliceBlue(const unsigned char* p) { return p[2] > 40 && p[2] - p[0] > 25 && p[2] - p[1] > 20 && p[0] < 50; }

// How wide a ped's body shows on a half of a shot: the rows of its clothes' colour, across
// them that colour or its dark sleeves and hands within 20 pixels of the clothes' middle;
// -1 when it is not seen.
int BodyWidth(const std::string& path, bool leftHalf, bool (*clothes)(const unsigned char*))
{
    constexpr int kWidth = 640, kHeight = 360;
    const ShotImage picture = LoadShot(path, kWidth, kHeight);
    if (!picture)
        return -1;
    const auto at = [&](int x, int y) {
        return picture.get() + (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
    };
    const int x0 = leftHalf ? 150 : 360, x1 = leftHalf ? 280 : 480;
    int count = 0, sumX = 0, top = kHeight, bottom = -1;
    for (int y = 150; y < 260; ++y)
        for (int x = x0; x < x1; ++x)
            if (clothes(at(x, y))) {
                ++count;
                sumX += x;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (count < 10)
        return -1;
    const int middle = sumX / count;
    int left = kWidth, right = -1;
    for (int y = top; y <= bottom; ++y)
        for (int x = middle - 20; x <= middle + 20; ++x) {
            const unsigned char* p = at(x, y);
            if (clothes(p) || std::max({p[0], p[1], p[2]}) < 45) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    return right - left;
}

// A client's player crouches from frame 40 and stays down, so its own last shot shows it
// crouching; the other client shows it as wide in several of its shots from frame 75 on
// (the two clients' frames need not keep step, and one that ends first leaves the other's
// game).
void ExpectSeesTheOtherCrouch(const std::vector<std::string>& own, const std::vector<std::string>& watcher,
                              bool ownLeftHalf, bool (*clothes)(const unsigned char*), const std::string& viewer)
{
    ASSERT_FALSE(own.empty());
    const int itself = BodyWidth(own.back(), ownLeftHalf, clothes);
    ASSERT_GT(itself, 0) << "the crouching client's last shot";
    std::string widths;
    int alike = 0;
    for (size_t k = 14; k < watcher.size(); ++k) {
        const int seen = BodyWidth(watcher[k], ownLeftHalf, clothes);
        widths += std::to_string(seen) + " ";
        alike += seen > 0 && std::abs(seen - itself) <= 3;
    }
    EXPECT_GE(alike, 3) << viewer << " does not see the other crouch: " << itself << " wide in its own, seen " << widths;
}

// What one client shows of the other on the other's half of the screen (the first's is the
// west, left half): its ped, its tractor and its trailer, out of the HUD, the touch buttons
// and the dashboard.
struct PeerSeen {
    Pixels ped, tractor, trailer;
};
PeerSeen SeenOnHalf(const std::string& path, bool leftHalf, bool (*ped)(const unsigned char*))
{
    const ShotImage picture = LoadShot(path, 640, 360);
    if (!picture)
        return {};
    const Box half = leftHalf ? Box{0, 70, 320, 360} : Box{320, 70, 640, 360};
    const auto seen = [&](bool (*test)(const unsigned char*)) {
        return CountPixels(picture.get(), 640, half, [test](const unsigned char* p, int x, int y) {
            const bool hud = (x < 180 && y < 130) || (x > 490 && y > 110 && y < 310) ||
                             (y > 290 && x > 180 && x < 420) || (x < 110 && y > 310);
            return !hud && test(p);
        });
    };
    return {seen(ped), seen(Purple), seen(Teal)};
}

// Across one client's shots: the other walked (its ped seen moving up and down the screen),
// drove (its tractor and trailer both moved far, together) and turned (the rig's direction,
// trailer to tractor, turned a good way, in no sudden jump between shots).
void ExpectSeesTheOtherWalkAndDrive(const std::vector<std::string>& shots, bool leftHalf,
                                    bool (*ped)(const unsigned char*), const std::string& viewer)
{
    std::vector<PeerSeen> seen;
    for (const std::string& shot : shots)
        seen.push_back(SeenOnHalf(shot, leftHalf, ped));
    std::ostringstream table;
    double pedLow = 1e9, pedHigh = -1e9;
    int pedShots = 0;
    for (size_t k = 0; k < seen.size(); ++k) {
        const PeerSeen& s = seen[k];
        table << k << ": ped " << s.ped.count << " @" << s.ped.x << "," << s.ped.y << " tractor " << s.tractor.count
              << " @" << s.tractor.x << "," << s.tractor.y << " trailer " << s.trailer.count << " @" << s.trailer.x
              << "," << s.trailer.y << "\n";
        if (s.ped.count >= 10) {
            ++pedShots;
            pedLow = std::min(pedLow, s.ped.y);
            pedHigh = std::max(pedHigh, s.ped.y);
        }
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_GE(pedShots, 5) << viewer << " hardly sees the other's ped\n" << table.str();
    EXPECT_GT(pedHigh - pedLow, 25) << viewer << " does not see the other walk\n" << table.str();

    // Driving: the farthest the rig got from where it stood, its two parts together.
    // Where it stood: the first shot that shows it (a client's first frames in the game may
    // not draw the world yet).
    const auto shown = std::find_if(seen.begin(), seen.end(),
                                    [](const PeerSeen& s) { return s.tractor.count >= 30 && s.trailer.count >= 100; });
    ASSERT_NE(shown, seen.end()) << viewer << " never sees the other's rig\n" << table.str();
    const PeerSeen& parked = *shown;
    double tractorMoved = 0, trailerMoved = 0, apart = 0;
    const double hitched = std::hypot(parked.tractor.x - parked.trailer.x, parked.tractor.y - parked.trailer.y);
    std::vector<double> directions;
    std::vector<Pixels> tractors;  // where the tractor was at each direction
    for (const PeerSeen& s : seen) {
        if (s.tractor.count >= 30)
            tractorMoved = std::max(tractorMoved, std::hypot(s.tractor.x - parked.tractor.x, s.tractor.y - parked.tractor.y));
        if (s.trailer.count >= 100)
            trailerMoved = std::max(trailerMoved, std::hypot(s.trailer.x - parked.trailer.x, s.trailer.y - parked.trailer.y));
        if (s.tractor.count >= 30 && s.trailer.count >= 100) {
            const double between = std::hypot(s.tractor.x - s.trailer.x, s.tractor.y - s.trailer.y);
            apart = std::max(apart, between);
            // A viewer that stalled takes the trailer's records as they come, each placing or
            // pulling the trailer, but only the last driver record a frame, its tractor pulled
            // after it by a share until it lags by more than the jump limit: for those shots
            // the trailer lies over the tractor, and the line between them is no heading.
            if (between < 0.5 * hitched)
                continue;
            directions.push_back(std::atan2(s.tractor.y - s.trailer.y, s.tractor.x - s.trailer.x) * 180.0 / 3.14159265);
            tractors.push_back(s.tractor);
        }
    }
    EXPECT_GT(tractorMoved, 60) << viewer << " does not see the other's tractor drive off\n" << table.str();
    EXPECT_GT(trailerMoved, 60) << viewer << " does not see the other's trailer go with it\n" << table.str();
    EXPECT_LT(apart, 90) << viewer << " sees the other's trailer left behind\n" << table.str();
    // The shots come every few of the viewer's frames, whatever pace the other plays at: a
    // smooth turn spreads over several of them, a snap falls into one. The rig turns only as
    // it drives, so a turn is judged against the tractor's move between the two shots: a
    // viewer slower than the other sees both grow together (some 40 degrees over 30 pixels),
    // a crawl turns a few degrees over a few pixels. More than two degrees a pixel, and more
    // than a small part of the whole turn, is a snap made on the spot or nearly so.
    constexpr double kDegreesPerPixel = 2.0;
    double turned = 0, jump = 0;
    std::ostringstream steps;
    for (size_t k = 1; k < directions.size(); ++k) {
        turned = std::max(turned, std::fabs(std::remainder(directions[k] - directions.front(), 360.0)));
        const double moved = std::hypot(tractors[k].x - tractors[k - 1].x, tractors[k].y - tractors[k - 1].y);
        const double turn = std::fabs(std::remainder(directions[k] - directions[k - 1], 360.0));
        steps << k << ": " << static_cast<int>(turn) << " deg over " << static_cast<int>(moved) << " px\n";
        if (turn > kDegreesPerPixel * moved)
            jump = std::max(jump, turn);
    }
    EXPECT_GT(turned, 45) << viewer << " does not see the other's rig turn\n" << table.str();
    EXPECT_LT(jump, 0.4 * turned) << viewer << " sees the other's rig turn in a jump\n"
                                  << table.str() << "between shots with the rig in both:\n"
                                  << steps.str();
}

// Two clients on one server, side by side in the square under one camera looking north: the
// first (player 0, the biker) stands west, the second (player 1, in police blue) east, each
// beside a tractor with its trailer hitched (purple tractors, teal trailers).
struct PeerRun {
    std::string name;
    std::vector<std::string> shots;
    std::string output;
};
constexpr int kPeerShotEvery = 5;
using PeerActions = std::vector<std::pair<int, std::string>>;

// The script of a run: the actions, each at a frame after this client's camera stands where
// the server placed it and both players are in the game, and a shot every kPeerShotEvery
// frames. The second client starts only once the first has joined: counted from its own
// start of play, the first would act long before the second could see it on a loaded
// machine.
std::string PeerScript(const std::filesystem::path& home, PeerRun& run, const PeerActions& actions, int shots)
{
    const std::string script = (home / (run.name + ".txt")).string();
    std::ofstream out(script);
    out << "1 wait placed 3600\n+1 wait player 30000\n";
    int frame = 0;
    size_t next = 0;
    for (int k = 0; k < shots; ++k) {
        const int at = (k + 1) * kPeerShotEvery;
        for (; next < actions.size() && actions[next].first <= at; ++next) {
            out << "+" << actions[next].first - frame << " " << actions[next].second << "\n";
            frame = actions[next].first;
        }
        run.shots.push_back((home / (run.name + std::to_string(k) + ".png")).string());
        out << "+" << at - frame << " shot " << run.shots.back() << "\n";
        frame = at;
    }
    out << "+1 quit\n";
    run.output = (home / (run.name + "-output.txt")).string();
    return script;
}

// The server with the two players' spawns (the first's west, the second's east) under the
// camera (X,Y,Z looking at X,Y,Z) and the extra flags; the two clients play their actions
// and end.
void RunTwoPeers(const std::filesystem::path& home, TestServerProcess& server, const std::string& camera,
                 const std::vector<std::string>& extra, PeerRun& first, const PeerActions& firstActions,
                 PeerRun& second, const PeerActions& secondActions, int shots)
{
    for (const char* name : {"first", "second"})
        ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home / name));
    std::vector<std::string> flags = {"--hour",  "12",           "--weather", "0", "--player-id", "0",
                                      "--players", "2",          "--spawn",   "100,-8,-15,1,0",
                                      "--spawn", "280,8,-15,1,0", "--camera", camera};
    flags.insert(flags.end(), extra.begin(), extra.end());
    ASSERT_TRUE(server.Start(flags));
    const int port = ListeningPort(server);
    ASSERT_GT(port, 0) << server.output;
    const std::string serverArg = "127.0.0.1:" + std::to_string(port);

    const std::string firstScript = PeerScript(home, first, firstActions, shots);
    const std::string secondScript = PeerScript(home, second, secondActions, shots);
    const auto start = [&](PeerRun& run, const std::string& script, const char* nick) {
        const std::string data = (home / run.name).string();
        return std::make_unique<clienttest::RunningProgram>(
            std::vector<const char*>{CLIENT_PATH, "--headless", "--size", "640x360", "--input", script.c_str(),
                                     "--nick", nick, "--data-home", data.c_str(), "--server", serverArg.c_str()},
            run.output, clienttest::ChildEnvironment({}, false));
    };
    // The first joins first, so it is player 0 with the first spawn.
    auto firstClient = start(first, firstScript, "Ivan_Pervov");
    ASSERT_TRUE(server.WaitFor("join from port", std::chrono::seconds(300))) << server.output;
    auto secondClient = start(second, secondScript, "Petr_Vtorov");
    // The server's output is read while they play, so that it never waits on its pipe.
    const auto deadline = Clock::now() + std::chrono::seconds(900);
    while ((!firstClient->exitStatus() || !secondClient->exitStatus()) && Clock::now() < deadline) {
        server.ReadAvailable();
        usleep(50'000);
    }
    ASSERT_TRUE(server.WaitForArrivals()) << server.output;
    for (auto* client : {firstClient.get(), secondClient.get()}) {
        const std::optional<int> status = client->exitStatus();
        ASSERT_TRUE(status) << "a client did not end in time";
        ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "a client failed";
    }
    if (const char* keep = std::getenv("CLIENT_PEERS_SHOTS"))
        for (const PeerRun* run : {&first, &second})
            for (const std::string& shot : run->shots)
                std::filesystem::copy_file(shot, std::filesystem::path(keep) / std::filesystem::path(shot).filename(),
                                           std::filesystem::copy_options::overwrite_existing);
}

TEST(ClientPeers, TwoClientsSeeEachOtherWalkAndDriveATractorWithItsTrailerTurningSmoothly)
{
    const clienttest::TempHome temp{"client-two-peers-test"};
    const std::filesystem::path& home = temp.path();
    TestServerProcess server;
    PeerRun first{"first", {}, {}}, second{"second", {}, {}};
    // Each walks north and back, gets in, pulls off and turns left at once. Vehicles are drawn
    // only within some 39 units of the camera (at the first draw-distance setting), so the
    // camera stands nearer than the crouch's and the drive is short: each rig stays within
    // about 37 units. Both turn left so that each stays in its half of the screen: the first
    // out west, the second towards the middle (a right turn takes the second into the HUD
    // area on the right that the counts leave out).
    // The other client shows the driver climbing in at its own pace, and until its copy of him
    // sits in the tractor it takes no driver records: a tractor driven off before that is left
    // to its trailer's records to drag it about, then pulled after them. In a good run that
    // seat comes some 50 frames before the drive; so each drives off only 240 of its frames
    // after it sits in its own tractor (its climb-in some 75 frames), which a client drawing
    // a fifth of the other's frames still shows him seated for.
    const PeerActions actions = {{60, "key W 40"},          {105, "key S 40"},  {160, "key F 10"},
                                 {170, "wait seated 1800"}, {410, "key W 45"}, {413, "key A 45"}};
    ASSERT_NO_FATAL_FAILURE(RunTwoPeers(home, server, "0,-38,22,0,-6,0",
                                        {"--vehicle", "403,-6,-17,0.8,0", "--vehicle-colours", "5,5",
                                         "--vehicle", "435,-6,-22.75,0.9,0", "--vehicle-colours", "7,7",
                                         "--vehicle", "403,10,-17,0.8,0", "--vehicle-colours", "5,5",
                                         "--vehicle", "435,10,-22.75,0.9,0", "--vehicle-colours", "7,7",
                                         "--call", "148:02000100", "--call", "148:04000300"},
                                        first, actions, second, actions, 210));

    // The server brought each to the other and passed their records and calls on.
    const size_t firstJoin = server.output.find("join from port ");
    ASSERT_NE(firstJoin, std::string::npos);
    const int firstPort = std::atoi(server.output.c_str() + firstJoin + 15);
    const size_t secondJoin = server.output.find("join from port ", firstJoin + 1);
    ASSERT_NE(secondJoin, std::string::npos);
    const int secondPort = std::atoi(server.output.c_str() + secondJoin + 15);
    EXPECT_EQ(CountOf(server.output, " brought to 1 other players"), 1u);
    EXPECT_EQ(CountOf(server.output, "player 0 enters vehicle 1, told the others"), 1u);
    EXPECT_EQ(CountOf(server.output, "player 1 enters vehicle 3, told the others"), 1u);
    for (int port : {firstPort, secondPort}) {
        const std::string from = "127.0.0.1:" + std::to_string(port) + " sent message ";
        for (int record : {207, 200, 210})
            EXPECT_GT(CountOf(server.output, from + std::to_string(record) + " "), 3u) << record << " from " << port;
    }
    // The second (player 1) sees player 0, the biker, on the west half; the first sees the
    // second in police blue on the east half.
    ExpectSeesTheOtherWalkAndDrive(second.shots, true, BikerJacket, "the second client");
    ExpectSeesTheOtherWalkAndDrive(first.shots, false, PoliceBlue, "the first client");
}

// The same two players each crouch (Tab) and stay down: each client shows the other
// crouching as the other's own client shows it.
TEST(ClientPeers, TwoClientsSeeEachOtherCrouch)
{
    const clienttest::TempHome temp{"client-two-peers-crouch-test"};
    const std::filesystem::path& home = temp.path();
    TestServerProcess server;
    PeerRun first{"first", {}, {}}, second{"second", {}, {}};
    const PeerActions crouch = {{40, "key Tab"}};
    ASSERT_NO_FATAL_FAILURE(RunTwoPeers(home, server, "0,-42,24,0,-8,0", {}, first, crouch, second, crouch, 50));
    ExpectSeesTheOtherCrouch(first.shots, second.shots, true, BikerJacket, "the second client");
    ExpectSeesTheOtherCrouch(second.shots, first.shots, false, PoliceBlue, "the first client");
}

}  // namespace
