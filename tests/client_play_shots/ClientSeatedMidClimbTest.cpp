// The client program against the testserver program: a player the server seats in a car
// while he climbs a wall drives it.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

// The player faces the town's south wall (W and the jump key: he climbs it) when the server
// seats him at the wheel of a truck parked behind him (call 70, at the script's mark as the
// climb begins). Seated, he drives with W. The seated animation the seat gave him was
// deleted under him by the climb's end, and the car's controls read it each frame from the
// ped's pointer (the sanitized client stopped with a heap-use-after-free).
TEST(ClientSeatedMidClimb, APlayerSeatedInACarWhileHeClimbsDrivesIt)
{
    ClientRun run{"client-seated-mid-climb-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,-26.29,-29.6,1,180",
                                       "--vehicle", "444,-22.29,-27,1,0", "--live-feed"}));
    run.onMark["climbing"] = {"at 0 call 70:010000"};
    ASSERT_NO_FATAL_FAILURE(run.Play("seated-mid-climb", "1 wait spawned 3600\n+30 key W 61\n+2 key Space 10\n"
                                                         "+13 mark climbing\n+60 key W 150\n+160 quit\n"));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    const std::string& log = run.server.output;
    const size_t seated = log.find("testserver: call 70 sent");
    ASSERT_NE(seated, std::string::npos) << log;
    EXPECT_NE(log.find("testserver: driver of vehicle 1 at ", seated), std::string::npos) << "never drove\n"
                                                                                          << log.substr(seated);
}

}  // namespace
