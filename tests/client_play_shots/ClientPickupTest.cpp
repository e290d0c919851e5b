// The client program against the testserver program with a pickup in the sample world's
// town: the pickup is drawn where the server made it, the player walking over it reports
// the take once and the pickup goes, and the server's health call then kills the player,
// who comes back at the server's spawn through the game logic. A server's shotgun pickup
// arms the player who walks into it, and the shots he fires then are the shotgun's; the
// shop's shotgun is refused to a player without its price. The server makes its pickup
// once it hears of the spawn, so a slow server's pickup comes any number of frames after
// it: the scripts count from the pickup's coming (wait pickup). A shop's pickup shows its
// price over it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"
#include "tools/worldgen/SampleWorld.h"
#include "tools/worldgen/WeaponModels.h"

namespace {

using namespace clientruns;

// Pixels of the pickup's magenta in a 320 x 180 picture (-1: no picture).
int PickupPixels(const std::string& path)
{
    const ShotImage picture = LoadShot(path);
    return picture ? CountPixels(picture.get(), 320, {0, 0, 320, 180}, PickupMagenta).count : -1;
}

TEST(ClientPickup, AServerPickupIsDrawnTakenOnceAndTheKilledPlayerRespawnsAtTheServersSpawn)
{
    // The player on the street south of the town's middle, facing north; a once-only
    // pickup (type 3) three units ahead, on the ground.
    const std::string pickup = std::to_string(kSampleWorldPickupId) + ",3,3,-20,0.5";
    ClientRun run{"client-pickup-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,3,-23,1,0", "--pickup",
                                       pickup, "--health-after-pickup", "0"}));

    const std::string before = run.File("before.png"), after = run.File("after.png");
    ASSERT_NO_FATAL_FAILURE(run.Play("walk", "1 wait spawned 3600\n"
                                             "+1 wait pickup\n"
                                             "+45 shot " + before + "\n"
                                             "+1 key W 90\n"
                                             "+30 shot " + after + "\n"
                                             "+420 quit\n"));
    ASSERT_TRUE(run.server.WaitFor("testserver: player 7 spawned again", std::chrono::seconds(5)))
        << run.server.output;
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    const std::string& log = run.server.output;

    // Drawn before the walk, gone after it.
    EXPECT_GT(PickupPixels(before), 10);
    EXPECT_EQ(PickupPixels(after), 0);
    // One take reported, however many frames the player stood on it.
    EXPECT_EQ(CountOf(log, "testserver: pickup 0 taken"), 1u) << log;
    // Killed by the health call, back where the server spawned it: the on-foot records
    // after the second spawn are at the spawn point.
    ASSERT_NE(log.find("testserver: health set to 0.0"), std::string::npos);
    const size_t respawned = log.find("testserver: player 7 spawned again");
    ASSERT_LT(log.find("testserver: health set to 0.0"), respawned);
    const size_t lastFoot = log.rfind("on foot at ");
    ASSERT_NE(lastFoot, std::string::npos);
    ASSERT_GT(lastFoot, respawned) << "no on-foot record after the respawn";
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + lastFoot, "on foot at %f,%f,%f", &x, &y, &z), 3);
    EXPECT_LT(std::hypot(x - 3.0f, y + 23.0f), 1.5f) << x << "," << y;
}

// The player on the street, facing north, walks a second into a shotgun pickup two metres
// ahead and then holds the fire key. The server's pickup-taken call and its shot records
// tell what the walk gave him: the shotgun (weapon 25) or nothing (his fists fire no shot).
TEST(ClientPickup, AShotgunPickupArmsThePlayerAndTheShopSellsItOnlyForItsPrice)
{
    struct Case {
        const char* what;
        const char* type;   // 3 once-only, 1 the shop's (1200 for the shotgun)
        const char* money;  // the server's give-money call's bytes, none for no money
        bool taken;
    };
    const Case cases[] = {
        {"a once-only shotgun", "3", nullptr, true},
        {"the shop's shotgun without money", "1", nullptr, false},
        {"the shop's shotgun with its price", "1", "b0040000", true},
    };
    const std::string model = std::to_string(kSampleWorldShotgunId);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClientRun run{"client-pickup-weapon-test"};
        std::vector<std::string> flags = {"--hour",   "12", "--weather", "0", "--spawn", "20,0,-20,1,0",
                                          "--pickup", model + "," + c.type + ",0,-18,1.2"};
        if (c.money) {
            flags.push_back("--call");
            flags.push_back(std::string("18:") + c.money);
        }
        ASSERT_NO_FATAL_FAILURE(run.Start(flags));
        ASSERT_NO_FATAL_FAILURE(run.Play(
            "walk-and-fire", "1 wait spawned 3600\n+1 wait pickup\n+45 key W 50\n+80 key Ctrl 40\n+80 quit\n"));
        ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
        const std::string& log = run.server.output;
        EXPECT_EQ(CountOf(log, "testserver: pickup 0 taken"), c.taken ? 1u : 0u) << log;
        if (c.taken)
            EXPECT_GE(CountOf(log, "testserver: shot of weapon 25 "), 1u) << log;
        else
            EXPECT_EQ(CountOf(log, "testserver: shot of weapon "), 0u) << log;
    }
}

// A shop's shotgun (type 1, 1200) lies 4 m ahead of the player, 8 m from the camera: its
// price tag, "$1200" in the shotgun's yellow (255, 227, 79) at the alpha of its distance,
// floats over it. The once-only shotgun (type 3) has no price and no tag. The tag is queued
// as the entities are made ready to draw, before the camera's picture is begun: there the
// projection has only the game camera to go by.
TEST(ClientPickup, AShopPickupShowsItsPriceOverIt)
{
    struct Case {
        const char* what;
        const char* type;
        bool tagged;
    };
    const Case cases[] = {{"the shop's shotgun", "1", true}, {"a once-only shotgun", "3", false}};
    const std::string model = std::to_string(kSampleWorldShotgunId);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClientRun run{"client-pickup-tag-test"};
        ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--pickup",
                                           model + "," + c.type + ",1.5,-16,1.2"}));
        const std::string shot = run.File("tag.png");
        ASSERT_NO_FATAL_FAILURE(run.Play("tag", "1 wait spawned 3600\n+1 wait pickup\n+45 shot " + shot + "\n+1 quit\n",
                                         "640x360"));
        KeepShot(shot, std::string("pickup-tag-") + c.type + ".png");
        const ShotImage picture = LoadShot(shot, 640, 360);
        ASSERT_TRUE(picture);
        // Where the pickup lies, ahead and a little right of the player: the tag's yellow
        // over the grey street and the sky, red and green above blue as no colour of the
        // town is at noon (its bricks are red over green).
        const Pixels tag = CountPixels(picture.get(), 640, {200, 100, 520, 200}, [](const unsigned char* p) {
            return p[0] > p[2] + 18 && p[1] > p[2] + 14 && std::abs(int(p[0]) - int(p[1])) < 30;
        });
        if (c.tagged) {
            // Five glyphs side by side (some 80 x 16 pixels at this size): a line far wider
            // than tall.
            EXPECT_GT(tag.count, 80) << shot;
            EXPECT_GT(tag.maxX - tag.minX, 50) << shot;
            EXPECT_GT(tag.maxX - tag.minX, 3 * (tag.maxY - tag.minY)) << shot;
        } else {
            EXPECT_LT(tag.count, 5) << shot;
        }
    }
}

}  // namespace
