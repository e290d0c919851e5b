// The client program against the testserver program: the server sets the health of a player
// who sits in a vehicle (at the wheel of a car at rest, beside its driver's seat, on a bike
// ridden along, at a boat's wheel) to 0, or to half a point; he dies in his seat, the server
// hears of the death, and he respawns.

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

struct SeatCase {
    const char* name;
    const char* spawn;
    std::vector<std::string> vehicle;  // the server's flags making it and seating the player
    const char* afterSeat;             // script steps once he sits
    const char* health = "00000000";   // the health set, a float's bytes (0.5: "0000003f")
};

void PrintTo(const SeatCase& c, std::ostream* out) { *out << c.name; }

class ClientSeatDeath : public testing::TestWithParam<SeatCase> {};

TEST_P(ClientSeatDeath, HealthSetToNothingInASeatKillsThePlayerThereAndHeRespawns)
{
    const SeatCase& c = GetParam();
    ClientRun run{std::string("client-seat-death-test-") + c.name};
    const std::string feed = run.File("health-feed.txt");
    std::ofstream(feed) << "at 6 call 14:" << c.health << "\n";
    std::vector<std::string> flags = {"--hour", "12", "--weather", "0", "--spawn", c.spawn, "--feed", feed};
    flags.insert(flags.end(), c.vehicle.begin(), c.vehicle.end());
    ASSERT_NO_FATAL_FAILURE(run.Start(flags));
    // The game's frames come at most 30 a second: the call comes within 180 frames of the
    // spawn, the respawn some 120 after the death.
    ASSERT_NO_FATAL_FAILURE(
        run.Play("seated", std::string("1 wait seated 3600\n") + c.afterSeat + "+450 quit\n"));
    ASSERT_TRUE(run.server.WaitForLine("testserver: player 7 spawned again", std::chrono::seconds(10)))
        << "no respawn\n" << run.server.output;
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    const std::string& log = run.server.output;
    EXPECT_EQ(CountOf(log, "testserver: player died of "), 1u) << log;

    // From the call to the death he stays in his seat: no record of him on foot between.
    const size_t called = log.find("testserver: call 14 sent");
    const size_t died = log.find("testserver: player died of ");
    ASSERT_NE(called, std::string::npos) << log;
    ASSERT_NE(died, std::string::npos) << log;
    ASSERT_LT(called, died) << log;
    EXPECT_EQ(log.substr(called, died - called).find("testserver: on foot at "), std::string::npos)
        << "out of his seat before he died\n"
        << log.substr(called, died - called);
}

INSTANTIATE_TEST_SUITE_P(
    Seats, ClientSeatDeath,
    testing::Values(SeatCase{"AtTheWheelOfACarAtRest", "20,0,-20,1,0", {"--vehicle", "400,0,-16,1,0", "--seat-at-rest"}, ""},
                    SeatCase{"BesideTheDriversSeat", "20,0,-20,1,0", {"--vehicle", "400,0,-16,1,0,1"}, ""},
                    SeatCase{"OnABikeRiddenAlong", "20,0,-20,1,0", {"--vehicle", "461,0,-16,1,0", "--seat-at-rest"},
                             "+10 key W 400\n"},
                    SeatCase{"AtABoatsWheel", "20,205,-10,1,0", {"--vehicle", "453,210,-10,0,0,0"}, ""},
                    // Half a point: the bar reads empty, as on foot a ped at 1 or less dies.
                    SeatCase{"AtTheWheelWithHalfAPointLeft", "20,0,-20,1,0", {"--vehicle", "400,0,-16,1,0", "--seat-at-rest"},
                             "", "0000003f"}),
    [](const testing::TestParamInfo<SeatCase>& info) { return std::string(info.param.name); });

}  // namespace
