// The client program against the testserver program: a motorbike parked on its stand and
// got onto on foot (the enter key) or by the server (its put-in call) rides off upright with
// the throttle held, as a bike the server seats at its create does; a bike its rider got off
// stands on its wheels; a bike the server destroys while the player gets on leaves him on foot.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

// A driver record of vehicle 1 the server logged: its place and how far its up axis points up.
struct RideRecord {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float up = 0.0f;
};

std::vector<RideRecord> RideRecords(const std::string& log)
{
    std::vector<RideRecord> records;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("testserver: driver of vehicle 1 at ");
        RideRecord r;
        unsigned health = 0;
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at, "testserver: driver of vehicle 1 at %f,%f,%f health %u up %f", &r.x, &r.y,
                        &r.z, &health, &r.up) == 5)
            records.push_back(r);
    }
    return records;
}

// The bike stands on its stand 6 m north of the player, facing north; once the player sits
// on it (however he got there) W is held for 150 frames, some 40 m of riding.
struct BoardingCase {
    const char* name;
    int model;
    bool enterKey;  // else the server's put-in call seats him
};

void PrintTo(const BoardingCase& c, std::ostream* out) { *out << c.name; }

class ClientBike : public testing::TestWithParam<BoardingCase> {};

TEST_P(ClientBike, AParkedBikeGotOntoRidesOffUprightWithTheThrottleHeld)
{
    const BoardingCase& c = GetParam();
    ClientRun run{std::string("client-bike-test-") + c.name};
    std::vector<std::string> flags = {"--hour",  "12", "--weather", "0", "--spawn", "20,0,-20,1,0",
                                      "--vehicle", std::to_string(c.model) + ",3,-14,1,0"};
    std::string script = "1 wait spawned 3600\n";
    if (c.enterKey) {
        script += "+30 key F\n";
    } else {
        // Vehicle 1, seat 0 (the rider's), 3 s after the spawn.
        const std::string feed = run.File("put-in-feed.txt");
        std::ofstream(feed) << "at 3 call 70:010000\n";
        flags.insert(flags.end(), {"--feed", feed});
    }
    ASSERT_NO_FATAL_FAILURE(run.Start(flags));
    ASSERT_NO_FATAL_FAILURE(run.Play("ride", script + "+1 wait seated 900\n+10 key W 150\n+150 quit\n"));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;

    const std::vector<RideRecord> records = RideRecords(run.server.output);
    ASSERT_FALSE(records.empty()) << "never rode\n" << run.server.output;
    // Upright all the way to 30 m north of the stand: a bike that rears up and falls over
    // under throttle goes no farther than some 11 m, on its side or its back.
    const float start = records.front().y;
    bool rode = false;
    float lowestUp = 1.0f;
    std::ostringstream ride;
    for (const RideRecord& r : records) {
        ride << r.x << "," << r.y << "," << r.z << " up " << r.up << "\n";
        if (r.y - start >= 30.0f) {
            rode = true;
            break;
        }
        lowestUp = std::min(lowestUp, r.up);
    }
    EXPECT_TRUE(rode) << "did not ride 30 m from " << start << "\n" << ride.str();
    EXPECT_GT(lowestUp, 0.9f) << "not upright on the way\n" << ride.str();
}

INSTANTIATE_TEST_SUITE_P(Boardings, ClientBike,
                         testing::Values(BoardingCase{"EnterKey461", 461, true},
                                         BoardingCase{"PutInCall522", 522, false}),
                         [](const testing::TestParamInfo<BoardingCase>& info) { return std::string(info.param.name); });

// The player getting onto a parked bike 2.5 m beside him (the enter key) when the server
// destroys it (call 165, at the script's mark 25 frames after the key): he is left on foot
// and walks on with W, the way he faces. His entry ended inside the bike's deletion and cleared the
// bike's boarding flag on its own part, already gone: the sanitized client stopped there
// ("downcast of address ... which does not point to an object of type 'CBike'").
TEST(ClientBikeGone, ABikeTheServerDestroysWhileThePlayerGetsOnLeavesHimWalking)
{
    ClientRun run{"client-bike-gone-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--vehicle",
                                       "461,2.5,-19.5,1,0", "--live-feed"}));
    run.onMark["getting on"] = {"at 0 call 165:0100"};
    ASSERT_NO_FATAL_FAILURE(
        run.Play("gone", "1 wait spawned 3600\n+30 key F\n+25 mark getting on\n+30 key W 90\n+100 quit\n"));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    WalkAfter walk;
    ASSERT_NO_FATAL_FAILURE(OnFootAfterLine(run.server.output, "testserver: call 165 sent", walk));
    const auto& from = walk.places.front();
    const auto& to = walk.places.back();
    EXPECT_GT(std::hypot(to[0] - from[0], to[1] - from[1]), 3.0f) << "on foot, walking\n" << walk.log;
}

// The bike the player got on and off again, as the client reports it to the server once he
// is on foot: still on its wheels, upright, where he left it.
TEST(ClientBikeLeft, ABikeItsRiderGotOffStandsOnItsWheels)
{
    ClientRun run{"client-bike-left-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--vehicle",
                                       "461,3,-14,1,0"}));
    ASSERT_NO_FATAL_FAILURE(
        run.Play("on-and-off", "1 wait spawned 3600\n+30 key F\n+1 wait seated 900\n+60 key F\n+240 quit\n"));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;

    // The reports after the ride (the first driver record on), the last of them at rest.
    const std::string& log = run.server.output;
    const size_t rode = log.find("testserver: driver of vehicle 1 at ");
    ASSERT_NE(rode, std::string::npos) << "never got on\n" << log;
    std::vector<std::string> reports;
    std::istringstream lines(log.substr(rode));
    for (std::string line; std::getline(lines, line);)
        if (const size_t at = line.find("testserver: unoccupied vehicle 1 at "); at != std::string::npos)
            reports.push_back(line.substr(at));
    ASSERT_GE(reports.size(), 3u) << "no reports of the bike left\n" << log;
    float x = 0.0f, y = 0.0f, z = 0.0f, upX = 0.0f, upY = 0.0f, upZ = 0.0f;
    ASSERT_EQ(std::sscanf(reports.back().c_str(), "testserver: unoccupied vehicle 1 at %f,%f,%f up %f,%f,%f", &x, &y,
                          &z, &upX, &upY, &upZ),
              6)
        << reports.back();
    EXPECT_GT(upZ, 0.95f) << "fallen: " << reports.back();
    EXPECT_NEAR(x, 3.0f, 0.5f) << reports.back();
    EXPECT_NEAR(y, -14.0f, 0.5f) << reports.back();
}

}  // namespace
