// What a player sees of the log without --verbose: when the server sends what the client
// cannot take, one line of each kind, its repeats counted; and nothing when all goes well.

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

// A run that joins its server straight away (no launcher, no web API) shows no error line
// as it loads and plays: the loading's server choice asked the web API it does not have.
TEST(ClientDefaultOutput, AJoinStraightToTheServerPrintsNoErrorLine)
{
    ClientRun run{"client-direct-join-output-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({}));
    const std::string output = run.File("client.out");
    ASSERT_NO_FATAL_FAILURE(run.Play("join", "1 wait spawned 3600\n+60 quit\n", "320x180", output));
    std::ifstream in(output);
    int errors = 0;
    std::string all;
    for (std::string line; std::getline(in, line);) {
        all += line + "\n";
        // The test machine has no sound device: each sound part says so once.
        errors += line.rfind("[Error]", 0) == 0 && line.find("no audio output") == std::string::npos &&
                  line.find("no sound device") == std::string::npos;
    }
    EXPECT_EQ(errors, 0) << all;
}

}  // namespace
