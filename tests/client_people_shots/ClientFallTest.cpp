// The client program against the testserver program, the player in the air: placed 20 m
// over the square by the server he falls as gravity takes him and lands hurt, the server
// hearing of the landing's damage in his records; a jump on the square rises as high as
// the jump's launch carries him.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

// A record of the player on foot the server logged: his place and health.
struct FallRecord {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    unsigned health = 0;
};

std::vector<FallRecord> FallRecordsAfter(const std::string& log, size_t from)
{
    std::vector<FallRecord> records;
    const std::string tag = "testserver: on foot at ";
    for (size_t at = log.find(tag, from); at != std::string::npos; at = log.find(tag, at + 1)) {
        FallRecord r;
        if (std::sscanf(log.c_str() + at + tag.size(), "%f,%f,%f health %u", &r.x, &r.y, &r.z, &r.health) == 4)
            records.push_back(r);
    }
    return records;
}

// The sample walker stands with his position this far above the square's ground (z 0).
constexpr float kStandingZ = 1.04f;

TEST(ClientFall, PlacedTwentyMetresUpThePlayerLandsWithinThreeSecondsHurt)
{
    // 3 s after the spawn the server sets the player's position 20 m over the square
    // (call 12: x 0, y -20, z 21). A fall of 20 m takes some 1.5 s; 3 s of game time
    // after he left the ground he stands on the square again, his health down.
    ClientRun run{"client-fall-test"};
    const std::string feed = run.File("fall-feed.txt");
    std::ofstream(feed) << "at 3 call 12:000000000000a0c10000a841\n";
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--feed", feed}));
    ASSERT_NO_FATAL_FAILURE(run.Play("fall", "1 wait spawned 3600\n+30 wait airborne 3600\n+90 quit\n"));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    const std::string& log = run.server.output;
    const size_t placed = log.find("testserver: call 12 sent");
    ASSERT_NE(placed, std::string::npos) << log;
    const std::vector<FallRecord> records = FallRecordsAfter(log, placed);
    ASSERT_FALSE(records.empty()) << log;
    EXPECT_GT(std::max_element(records.begin(), records.end(),
                               [](const FallRecord& a, const FallRecord& b) { return a.z < b.z; })
                  ->z,
              15.0f)
        << "never seen up high\n"
        << log;
    const FallRecord& last = records.back();
    EXPECT_NEAR(last.z, kStandingZ, 0.1f) << "still in the air 3 s after leaving the ground\n" << log;
    EXPECT_LT(last.health, 100u) << "the landing did not hurt\n" << log;
    EXPECT_GT(last.health, 0u);
    EXPECT_EQ(CountOf(log, "testserver: player died"), 0u) << log;
}

// The height a standing jump rises, from the launch and the physics step: the launch gives
// a player an upward push of 8.5 on his mass of 70 and 0.1 along his heading; each frame
// gravity takes 0.008 a time step from the speed and the air its share (the resistance
// 0.4 / 70), then he moves by the speed. A scripted run's frame is 1/30 s, 5/3 of the
// time step's 1/50 s.
float JumpRise()
{
    const float step = 50.0f / 30.0f;
    const float resistance = 0.4f / 70.0f;
    float up = 8.5f / 70.0f, along = 0.1f, rise = 0.0f;
    for (;;) {
        up -= 0.008f * step;
        const float air = std::pow(1.0f / std::fabs(1.0f + resistance * 0.5f * (up * up + along * along)), step);
        up *= air;
        along *= air;
        if (up <= 0.0f)
            return rise;
        rise += up * step;
    }
}

TEST(ClientFall, AStandingJumpRisesAsHighAsItsLaunchCarries)
{
    ClientRun run{"client-jump-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0"}));
    ASSERT_NO_FATAL_FAILURE(run.Play("jump", "1 wait spawned 3600\n+60 key Space 3\n+60 quit\n"));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    const std::vector<FallRecord> records = FallRecordsAfter(run.server.output, 0);
    ASSERT_GE(records.size(), 3u) << run.server.output;
    float top = -1000.0f;
    for (const FallRecord& r : records)
        top = std::max(top, r.z);
    // The records come a frame or two apart: at the top of the jump its height changes by
    // less than a centimetre a frame.
    EXPECT_NEAR(top - kStandingZ, JumpRise(), 0.08f) << run.server.output;
    EXPECT_NEAR(records.back().z, kStandingZ, 0.05f) << "back on the square";
}

}  // namespace
