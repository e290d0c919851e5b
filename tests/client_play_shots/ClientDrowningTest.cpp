// The client program against the testserver program: the player drives the sample car off
// the town's east shore into the sea, holds his breath at the wheel until it runs out and
// drowns; the server hears of the death by drowning (cause 53) with no killer. On foot, the
// player walks into the sea and holds the touch dive button until he drowns in the swim.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"
#include "tests/support/QuayDive.h"
#include "tools/worldgen/SampleEffects.h"

namespace {

using namespace clientruns;

// The player's records in the server's log before its first death line (all of them when
// there is none).
std::vector<PlayerRecord> RecordsBeforeDeath(const std::string& log)
{
    return PlayerRecords(log, "testserver: player died of ");
}

// In the sea: past the town's last ground tile, the car's origin down below the road (on
// the road it stands 0.75 above it).
bool InTheSea(const PlayerRecord& r) { return r.x > kSampleWaterWest && r.z < 0.0f; }

TEST(ClientDrowning, ThePlayerDrivingIntoTheSeaDrownsAtTheWheelAndTheServerHearsOfIt)
{
    // The server seats the player in the sample car near the east shore, facing the sea;
    // the script counts from the seat.
    ClientRun run{"client-drowning-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,185,0,1,270", "--vehicle",
                                       "400,185,0,1,270,0"}));
    ASSERT_NO_FATAL_FAILURE(run.Play("drive-into-the-sea", "1 wait seated 3600\n+30 key W 300\n+2400 quit\n"));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    const std::string& log = run.server.output;
    EXPECT_EQ(CountOf(log, "testserver: player died of "), 1u) << log;
    EXPECT_EQ(CountOf(log, "testserver: player died of 53, killer 65535"), 1u) << log;

    // From his first record at the wheel to the death he never leaves it: the car takes him
    // off the shore unhurt, and only out in the sea does his health fall.
    const std::vector<PlayerRecord> records = RecordsBeforeDeath(log);
    size_t seated = 0;
    while (seated < records.size() && !records[seated].driving)
        ++seated;
    ASSERT_LT(seated, records.size()) << "never at the wheel\n" << log;
    bool hurt = false;
    for (size_t k = seated; k < records.size(); ++k) {
        const PlayerRecord& r = records[k];
        SCOPED_TRACE(testing::Message() << "record " << k << " at " << r.x << "," << r.y << "," << r.z << " health "
                                        << r.health);
        EXPECT_TRUE(r.driving) << "out of the car before the death";
        if (r.health < 100) {
            EXPECT_TRUE(InTheSea(r)) << "hurt out of the sea";
            hurt = true;
        }
    }
    const PlayerRecord& last = records.back();
    EXPECT_TRUE(last.driving && InTheSea(last)) << "the last record before the death, at " << last.x << "," << last.y
                                                << "," << last.z;
    EXPECT_TRUE(hurt) << "his health never fell at the wheel";
}

// Walked off the shore into the sea and held under by the dive button, the swimmer's breath
// runs out and he drowns inside the swim's own step (which used to free the running swim
// under itself and crash the client). The server hears of the death and spawns him again,
// and the client ends well, with no sanitizer report.
TEST(ClientDrowning, ThePlayerDivingInTheSeaUntilHisBreathRunsOutDrownsAndIsSpawnedAgain)
{
    ClientRun run{"client-dive-drowning-test"};
    ASSERT_NO_FATAL_FAILURE(WalkOffTheQuayAndDive(run, "dive-until-drowned", 240, 1500, 1200));
    const std::string& log = run.server.output;
    EXPECT_EQ(CountOf(log, "testserver: player died of "), 1u) << log;
    EXPECT_EQ(CountOf(log, "testserver: player died of 53, killer 65535"), 1u) << log;
    const size_t death = log.find("testserver: player died of ");
    ASSERT_NE(death, std::string::npos);
    EXPECT_NE(log.find(" spawned again", death), std::string::npos) << "no respawn after the death\n" << log;

    // On foot all the way, hurt only out in the sea under its surface.
    const std::vector<PlayerRecord> records = RecordsBeforeDeath(log);
    ASSERT_FALSE(records.empty()) << log;
    bool hurt = false;
    for (const PlayerRecord& r : records) {
        EXPECT_FALSE(r.driving);
        if (r.health < 100) {
            EXPECT_TRUE(InTheSea(r)) << "hurt at " << r.x << "," << r.y << "," << r.z;
            hurt = true;
        }
    }
    EXPECT_TRUE(hurt) << "his health never fell";
}

}  // namespace
