// The client program against the testserver program: the player drives the sample car off
// the town's east shore into the sea, holds his breath at the wheel until it runs out and
// drowns; the server hears of the death by drowning (cause 53) with no killer.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

TEST(ClientDrowning, ThePlayerDrivingIntoTheSeaDrownsAtTheWheelAndTheServerHearsOfIt)
{
    // At the wheel of the sample car near the east shore, facing the sea.
    ClientRun run{"client-drowning-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,185,0,1,270", "--vehicle",
                                       "400,185,0,1,270,0"}));
    ASSERT_NO_FATAL_FAILURE(run.Play("drive-into-the-sea", "1 wait spawned 3600\n+30 key W 300\n+2400 quit\n"));
    run.server.ReadAvailable();
    const std::string& log = run.server.output;
    EXPECT_EQ(CountOf(log, "testserver: player died of 53, killer 65535"), 1u) << log;
}

}  // namespace
