// The client program against the testserver program: a server ped knocked down by the
// player's car gets up after the server has destroyed that car.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

// The player at the wheel of the server's car (vehicle 1) on the street south of the square,
// facing north, W held; a server ped (call 171: the walker's skin, 4.5 m ahead, facing the
// car) stands in its way and is knocked down (not run over: the car is still slow). While he
// lies the server destroys the car (call 165, at the script's mark 50 frames on, some 30
// after the knock), leaving the player on foot with W still held. The ped gets up, and the
// player walks on north. The car stayed the ped's attacker after it was gone, and his get-up
// read its freed slot: the sanitized client stopped there ("downcast of address ... which
// does not point to an object of type 'CVehicle'").
TEST(ClientRunOver, APedKnockedDownByACarTheServerThenDestroysGetsUpAndThePlayGoesOn)
{
    ClientRun run{"client-run-over-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--vehicle",
                                       "400,0,-16,1,0", "--seat-at-rest", "--live-feed", "--call",
                                       "171:00001400000000000000000038c10000803f000034430000c84200"}));
    run.onMark["knocked down"] = {"at 0 call 165:0100"};
    ASSERT_NO_FATAL_FAILURE(
        run.Play("run-over", "1 wait seated 3600\n+10 key W 200\n+50 mark knocked down\n+150 quit\n"));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    WalkAfter walk;
    ASSERT_NO_FATAL_FAILURE(OnFootAfterLine(run.server.output, "testserver: call 165 sent", walk));
    EXPECT_GT(walk.places.back()[1] - walk.places.front()[1], 3.0f) << "on foot, walking north\n" << walk.log;
}

}  // namespace
