// The client program against the testserver program at the edge of the sample town's
// ground, where the sea begins (x 200): a swimmer heading into the quay is stopped by its
// wall or climbs it and never sinks under the ground; a boat destroyed under its driver
// leaves him swimming, held by the quay in the same way; a boat driven onto the shore stays
// on it; and a player put over the void beyond the town's ground falls out of the world and
// is brought back to the nearest pavement by the game's reset, unhurt.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"
#include "tools/worldgen/SampleEffects.h"

namespace {

using namespace clientruns;

std::string Describe(const PlayerRecord& r)
{
    return (r.driving ? "driving at " : "on foot at ") + std::to_string(r.x) + "," + std::to_string(r.y) + "," +
           std::to_string(r.z);
}

// A walker stands with his position this far above the ground (z 0); swimming he floats
// with it under the surface, at most a metre and a half below it.
constexpr float kStandingZ = 1.04f;
constexpr float kSwimmingLowest = kSampleWaterLevel - 1.5f;

// The swimmer's records from his first on foot: in the sea at the surface, or up on the
// quay standing on its ground; never under the ground, never sinking.
void ExpectSwimmerHeldByTheQuay(const std::vector<PlayerRecord>& records, size_t from)
{
    for (size_t k = from; k < records.size(); ++k) {
        const PlayerRecord& r = records[k];
        const bool underTheGround = r.x < kSampleWaterWest && std::fabs(r.z - kStandingZ) > 0.2f;
        if (r.driving || r.z < kSwimmingLowest || underTheGround) {
            ADD_FAILURE() << "record " << k << " " << Describe(r)
                          << (r.driving ? ": driving" : underTheGround ? ": under the ground" : ": sinking");
            break;
        }
    }
    const PlayerRecord& last = records.back();
    EXPECT_TRUE(last.x >= kSampleWaterWest || last.z > 0.5f) << "ended " << Describe(last);
    // He got there: at the wall (his body's half a metre off it) or over it.
    EXPECT_LT(last.x, kSampleWaterWest + 1.0f) << "never reached the quay: " << Describe(last);
}

TEST(ClientQuay, ASwimmerHeadingIntoTheQuayIsStoppedByItsWallOrClimbsIt)
{
    // In the sea 5 m east of the quay, facing north-west, W held: he meets the wall at
    // about (200, 32).
    ClientRun run{"client-quay-swim-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,205,27,0.5,45"}));
    ASSERT_NO_FATAL_FAILURE(run.Play("swim", "1 wait spawned 3600\n+30 key W 450\n+460 quit\n"));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    const std::vector<PlayerRecord> records = PlayerRecords(run.server.output);
    ASSERT_GE(records.size(), 10u) << run.server.output;
    ExpectSwimmerHeldByTheQuay(records, 0);
}

TEST(ClientQuay, ABoatDestroyedUnderItsDriverLeavesHimSwimmingAndTheQuayHoldsHim)
{
    // The boat sets off 4 m out from the quay, north-west towards it with W held, and the
    // server destroys it under the driver 2 s after the spawn; he swims on into the quay.
    // Whenever the destroy comes, as the boat sets off (a client drawing few frames a
    // second has driven little in the server's 2 s), at sea or at the quay, he ends a
    // swimmer at the quay within the W held.
    ClientRun run{"client-quay-boat-test"};
    const std::string feed = run.File("destroy-feed.txt");
    std::ofstream(feed) << "at 2 call 165:0100\n";
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,204,-14,1,45", "--vehicle",
                                       "453,204,-10,0,45,0", "--feed", feed}));
    ASSERT_NO_FATAL_FAILURE(run.Play("destroyed", "1 wait seated 3600\n+10 key W 450\n+460 quit\n"));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    const std::vector<PlayerRecord> records = PlayerRecords(run.server.output);
    size_t swimming = 0;
    while (swimming < records.size() && !(swimming > 0 && records[swimming - 1].driving && !records[swimming].driving))
        ++swimming;
    ASSERT_LT(swimming, records.size()) << "never out of the boat\n" << run.server.output;
    // He leaves the seat above the water and drops into it; from the surface on he swims.
    while (swimming < records.size() && records[swimming].z > kSampleWaterLevel)
        ++swimming;
    ASSERT_LT(swimming, records.size()) << run.server.output;
    ExpectSwimmerHeldByTheQuay(records, swimming);
}

TEST(ClientQuay, ABoatDrivenWestOntoTheShoreStaysOnIt)
{
    // The boat 25 m out in the sea, heading west to the town's shore, W held: it runs into
    // the quay and stays at it or on it, never under the ground's edge.
    ClientRun run{"client-quay-shore-test"};
    ASSERT_NO_FATAL_FAILURE(
        run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,225,10,1,90", "--vehicle", "453,225,10,0,90,0"}));
    ASSERT_NO_FATAL_FAILURE(run.Play("shore", "1 wait seated 3600\n+10 key W 400\n+410 quit\n"));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    const std::vector<PlayerRecord> records = PlayerRecords(run.server.output);
    size_t seated = 0;
    while (seated < records.size() && !records[seated].driving)
        ++seated;
    ASSERT_GE(records.size(), seated + 10) << run.server.output;
    float west = 1000.0f;
    for (size_t k = seated; k < records.size(); ++k) {
        const PlayerRecord& r = records[k];
        // Afloat it rides half a metre under the ground's top; never lower than its keel.
        if (!r.driving || r.z < kSampleWaterLevel - 0.5f) {
            ADD_FAILURE() << "record " << k << " " << Describe(r) << (r.driving ? ": fell" : ": out of the boat");
            break;
        }
        west = std::min(west, r.x);
    }
    // The boat is 6 m long: its middle stops 3 m off the wall, or nearer as its bow rides up.
    EXPECT_LT(west, kSampleWaterWest + 4.0f) << "never reached the shore";
    EXPECT_GT(records.back().x, kSampleWaterWest - 3.0f) << Describe(records.back());
}

TEST(ClientQuay, APlayerFallenOutOfTheWorldIsBroughtBackToTheNearestPavementUnhurt)
{
    // 3 s after the spawn the server puts the player 5 m over the void west of the town's
    // ground (call 12: -300, -20, 5). He falls; once he is out of the world the game's reset
    // fades out and brings him back at the footpath node nearest to where he fell, on the
    // west pavement of the town's south-west block, with no death.
    ClientRun run{"client-quay-void-test"};
    const std::string feed = run.File("void-feed.txt");
    std::ofstream(feed) << "at 3 call 12:000096c30000a0c10000a040\n";
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--feed", feed}));
    ASSERT_NO_FATAL_FAILURE(run.Play("void", "1 wait spawned 3600\n+30 wait airborne 3600\n+330 quit\n"));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    const std::string& log = run.server.output;
    const size_t placed = log.find("testserver: call 12 sent");
    ASSERT_NE(placed, std::string::npos) << log;
    const std::vector<PlayerRecord> records = PlayerRecords(log.substr(placed));
    ASSERT_FALSE(records.empty()) << log;
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const PlayerRecord& r) { return r.z < -100.0f; }))
        << "never out of the world\n"
        << log;
    const PlayerRecord& last = records.back();
    EXPECT_NEAR(last.z, kStandingZ, 0.1f) << "not back on the ground: " << Describe(last) << "\n" << log;
    EXPECT_LT(std::max(std::fabs(last.x), std::fabs(last.y)), 200.0f) << "not in the town: " << Describe(last);
    EXPECT_EQ(last.health, 100u);
    EXPECT_EQ(CountOf(log, "testserver: player died"), 0u) << log;
}

}  // namespace
