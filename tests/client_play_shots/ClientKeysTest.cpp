// The client program against the testserver program, keys held by an input script: W walks
// the player north, the server's input dialog comes after a few metres, and once its field
// takes the keyboard the player stops, although the script holds W on past the quit.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"
#include "tests/support/DialogCalls.h"

namespace {

using namespace clientruns;

TEST(ClientKeys, AKeyHeldWhenATextFieldTakesTheKeyboardIsLetGo)
{
    // The walker in the town square facing north; the dialog once it walked two metres.
    ClientRun run{"client-keys-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--call",
                                       InputDialogCall("Password", "Type the password:"), "--calls-after", "2"}));

    // W held for 900 frames, past the quit; the dialog's placeholder tapped once it shows
    // (the field takes the keyboard); 300 frames more to walk.
    ASSERT_NO_FATAL_FAILURE(run.Play("keys",
                                     "1 wait spawned 3600\n+30 key W 900\n+1 wait UIHostingController 900\n"
                                     "+15 tap 320 183\n+300 quit\n",
                                     "640x360"));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    const std::string& log = run.server.output;

    const size_t called = log.find("testserver: calls sent after ");
    ASSERT_NE(called, std::string::npos) << "W walked the player to the dialog: " << log;
    // Each on-foot record after the call: its place and whether it holds the forward axis.
    // A change of keys goes out at once, so the first record without it is where the game
    // let go of W, however many frames the dialog took to come.
    struct Record {
        float x, y;
        bool held;
    };
    std::vector<Record> after;
    const std::string tag = "testserver: on foot at ";
    for (size_t at = log.find(tag, called); at != std::string::npos; at = log.find(tag, at + 1)) {
        float x = 0, y = 0, z = 0;
        if (std::sscanf(log.c_str() + at + tag.size(), "%f,%f,%f", &x, &y, &z) == 3)
            after.push_back({x, y, log.compare(log.find('\n', at) - 12, 12, "up-down held") == 0});
    }
    ASSERT_GE(after.size(), 3u) << log;
    EXPECT_TRUE(after.front().held) << "W walks it on after the call: " << log;
    size_t letGo = 0;
    while (letGo < after.size() && after[letGo].held)
        ++letGo;
    ASSERT_LT(letGo, after.size()) << "W is let go before the quit: " << log;
    // From there it only slows to a stand (some 0.7 m from a run, whatever the load: the
    // records keep the game's time) and stays; running on it would cover a third of a metre
    // a record.
    const Record& last = after.back();
    EXPECT_LT(std::hypot(last.x - after[letGo].x, last.y - after[letGo].y), 1.5f)
        << "it walked on once typing began: " << log;
    const Record& before = after[after.size() - 3];
    EXPECT_LT(std::hypot(last.x - before.x, last.y - before.y), 0.1f) << "it stands at the end: " << log;
}

}  // namespace
