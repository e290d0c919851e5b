// What a player sees of the log without --verbose when the server sends what the client
// cannot take: one line of each kind, its repeats counted.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST(ClientDefaultOutput, ScreenDataTooLongToTakeIsSaidOnceAndItsRepeatsCounted)
{
    ClientRun run{"client-default-output-test"};
    // Three screen messages past the client's 4096-byte buffer, and one that fits after them.
    const std::string big = "{\"l\":\"" + std::string(5000, 'x') + "\"}";
    std::ofstream(run.File("feed.txt")) << "at 1 send 40 " << big << "\n"
                                        << "at 1.2 send 40 " << big << "\n"
                                        << "at 1.4 send 41 " << big << "\n"
                                        << "at 1.6 send 40 {\"c\":1}\n";
    ASSERT_NO_FATAL_FAILURE(run.Start({"--feed", run.File("feed.txt")}));
    const std::string output = run.File("client.out");
    ASSERT_NO_FATAL_FAILURE(run.Play("long", "1 wait spawned 3600\n+120 quit\n", "320x180", output));
    // The last was sent (at 1.6 s) well before the client's end (4 s of frames after the spawn).
    ASSERT_NE(run.server.output.find("GUI-JSON for screen 40 sent (feed line 4)"), std::string::npos)
        << run.server.output;

    std::ifstream in(output);
    const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Count(printed, "[Error]: length >= sizeof(buffGUI) CNetGame (5008 bytes for screen 40)\n"), 1) << printed;
    EXPECT_EQ(Count(printed, "sizeof(buffGUI)"), 2) << printed;
    EXPECT_EQ(Count(printed, "(3 times)"), 1) << printed;
}

}  // namespace
