// The touch bar through the whole client: a finger held on another player's character
// sends the server the action call for that player.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

TEST(ClientTouchBar, AFingerHeldOnAnotherPlayerSendsTheActionCallForHim)
{
    const clienttest::TempHome temp{"client-touch-bar-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    // The player stands in the square facing north (the default spawn); another player
    // stands still a little ahead and to the right of it.
    TestServerProcess server;
    ASSERT_TRUE(server.Start({"--hour", "12", "--weather", "0", "--remote-player", "Petr_Sidorov,100,1.5,-16,1"}));
    const int port = ListeningPort(server);
    ASSERT_GT(port, 0) << server.output;

    // Fingers held for a second each over the part of the screen where he stands: the
    // ones that miss him let go after 100 ms.
    const std::string script = (home / "hold.txt").string();
    {
        std::ofstream out(script);
        out << "1 wait playing 3600\n+60 shot " << (home / "before.png").string() << "\n";
        for (int y = 200; y <= 275; y += 25)
            for (int x = 380; x <= 440; x += 20)
                out << "+40 tap " << x << " " << y << " 30\n";
        out << "+10 quit\n";
    }
    ASSERT_NO_FATAL_FAILURE(RunClientWithInput(home, port, script, "", "640x360"));
    if (const char* keep = std::getenv("CLIENT_TOUCH_BAR_SHOT"))
        std::filesystem::copy_file(home / "before.png", keep, std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(server.WaitFor("remote player 500 joined and spawned", std::chrono::seconds(5))) << server.output;
    EXPECT_TRUE(server.WaitFor("testserver: action 11 with player 500", std::chrono::seconds(5))) << server.output;
    // Nobody else is under a finger.
    EXPECT_EQ(CountOf(server.output, "testserver: action "), CountOf(server.output, "action 11 with player 500"));
}

}  // namespace
