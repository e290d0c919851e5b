// The client program against the testserver program: a molotov the server breaks at the
// player's feet sets the player alight, and the fire on him hurts him, as the health of
// his on-foot records tells the server.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

// The health of each on-foot record the server logged from the offset on.
std::vector<int> FootHealthAfter(const std::string& log, size_t from)
{
    std::vector<int> health;
    const std::string tag = "testserver: on foot at ";
    for (size_t at = log.find(tag, from); at != std::string::npos; at = log.find(tag, at + 1)) {
        float x = 0, y = 0, z = 0;
        int h = 0;
        if (std::sscanf(log.c_str() + at + tag.size(), "%f,%f,%f health %d", &x, &y, &z, &h) == 4)
            health.push_back(h);
    }
    return health;
}

TEST(ClientFire, AMolotovAtThePlayersFeetSetsHimAlightAndTheFireHurtsHim)
{
    const clienttest::TempHome temp{"client-fire-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    // The player on the street south of the square; once he stands there, a molotov
    // (explosion type 1, radius 5) at his place (0, -25, 1).
    TestServerProcess server;
    ASSERT_TRUE(server.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-25,1,0", "--calls-after", "0",
                              "--call", "79:000000000000c8c10000803f010000000000a040"}));
    const int port = ListeningPort(server);
    ASSERT_GT(port, 0) << server.output;

    const std::string script = (home / "fire.txt").string();
    {
        std::ofstream out(script);
        out << "1 wait playing 3600\n+240 quit\n";
    }
    ASSERT_NO_FATAL_FAILURE(RunClientWithInput(home, port, script));
    server.ReadAvailable();
    const std::string& log = server.output;

    const size_t called = log.find("testserver: calls sent after");
    ASSERT_NE(called, std::string::npos) << log;
    const std::vector<int> before = FootHealthAfter(log.substr(0, called), 0);
    ASSERT_FALSE(before.empty()) << log;
    EXPECT_EQ(before.back(), 100) << "unhurt before the molotov";
    const std::vector<int> after = FootHealthAfter(log, called);
    ASSERT_FALSE(after.empty()) << log;
    // Only a fire on the player hurts him: the molotov itself has no blast.
    EXPECT_LT(*std::min_element(after.begin(), after.end()), 90) << log.substr(called);
}

}  // namespace
