// The client program against the testserver program: the server destroys the car the player
// is getting into, as he steps up to its door or opens it; he is not killed, keeps his
// health and walks on.

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

struct FootRecord {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    unsigned health = 0;
};

// The on-foot records the server logged after the line holding from.
std::vector<FootRecord> FootRecordsAfter(const std::string& log, const std::string& from)
{
    std::vector<FootRecord> records;
    const size_t start = log.find(from);
    if (start == std::string::npos)
        return records;
    std::istringstream lines(log.substr(start));
    for (std::string line; std::getline(lines, line);) {
        FootRecord r;
        const size_t at = line.find("testserver: on foot at ");
        if (at != std::string::npos && std::sscanf(line.c_str() + at, "testserver: on foot at %f,%f,%f health %u",
                                                   &r.x, &r.y, &r.z, &r.health) == 4)
            records.push_back(r);
    }
    return records;
}

// How far from his spawn (0, -20) the player is when the server destroys the car parked at
// (3, -14), facing north: he walks up to its left front door some 5.9 m off, steps into
// place there (to 6.15 m) and opens the door (to 6.33 m) before he climbs in.
struct DestroyMoment {
    const char* name;
    const char* metres;
};

void PrintTo(const DestroyMoment& m, std::ostream* out) { *out << m.name; }

class ClientVehicleGone : public testing::TestWithParam<DestroyMoment> {};

TEST_P(ClientVehicleGone, ACarDestroyedAtItsDoorLeavesThePlayerStandingUnhurtToWalkOn)
{
    const DestroyMoment& m = GetParam();
    ClientRun run{std::string("client-vehicle-gone-test-") + m.name};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--vehicle",
                                       "400,3,-14,1,0", "--call", "165:0100", "--calls-after", m.metres}));
    // F, then, well after the entry would have ended, W for two seconds.
    ASSERT_NO_FATAL_FAILURE(run.Play("enter", "1 wait spawned 3600\n+30 key F\n+150 key W 60\n+90 quit\n"));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    const std::string& log = run.server.output;
    ASSERT_EQ(CountOf(log, "testserver: call 165 sent"), 1u) << "the car was not destroyed\n" << log;
    EXPECT_EQ(CountOf(log, "testserver: player died of "), 0u) << log;
    EXPECT_EQ(CountOf(log, "testserver: driver of vehicle"), 0u) << "got in\n" << log;

    const std::vector<FootRecord> after = FootRecordsAfter(log, "testserver: call 165 sent");
    ASSERT_GE(after.size(), 10u) << log;
    for (const FootRecord& r : after)
        EXPECT_EQ(r.health, 100u) << "at " << r.x << "," << r.y << "," << r.z;
    // He stood by the door (y -14) and walked on north from there.
    EXPECT_GT(after.back().y, after.front().y + 5.0f)
        << "did not walk on from " << after.front().x << "," << after.front().y << " (at " << after.back().x << ","
        << after.back().y << ")";
    EXPECT_GT(after.front().y, -15.0f) << "not at the door when the car went";
}

INSTANTIATE_TEST_SUITE_P(Moments, ClientVehicleGone,
                         testing::Values(DestroyMoment{"SteppingUpToTheDoor", "6.0"},
                                         DestroyMoment{"OpeningTheDoor", "6.25"}),
                         [](const testing::TestParamInfo<DestroyMoment>& info) { return std::string(info.param.name); });

}  // namespace
