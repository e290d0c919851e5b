// The net game with the transport's network threads running (client and test
// server on 127.0.0.1), and another thread reading the state as the voice chat does.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "netgame/NetGame.h"
#include "netgame/NetGameServices.h"
#include "src/skel/apple/Thread.h"
#include "tools/testserver/JoinScript.h"
#include "tools/testserver/TestServer.h"
#include "transport/DatagramScrambler.h"
#include "transport/ProtocolSettings.h"
#include "transport/SocketLayer.h"
#include "transport/WireMixer.h"

namespace {

std::atomic<uint32_t> gGameMs{1'000'000};
uint32_t GameMs() { return gGameMs.load(); }

struct CountingServices : NetGameServices {
    int spawns = 0;
    void AddChatDebugMessage(const char*) override {}
    void SpawnLocalPlayer(int, float, float, float, float) override { ++spawns; }
};

TEST(NetGameThreaded, JoinsWithNetworkThreadsWhileAnotherThreadReadsTheState) {
    ProtocolSettings settings;
    ASSERT_TRUE(ProtocolSettings::Load(GAME_SOURCE_DIR "/config/protocol.json", &settings));
    TestServerOptions serverOptions;
    serverOptions.acceptanceValue = 0xCAFE;
    TestServer server(settings);
    ASSERT_TRUE(server.Start(serverOptions));
    JoinScriptOptions joinOptions;
    joinOptions.acceptanceValue = 0xCAFE;
    JoinScript join(server, settings, joinOptions);

    CountingServices services;
    NetGameOptions options;
    options.protocol = settings;
    options.services = &services;
    options.now = GameMs;
    CNetGame game(std::move(options));  // installs the outgoing transforms itself
    pNetGame = &game;
    game.SetLocalPlayerName("Threaded");
    ASSERT_TRUE(game.SetServer("127.0.0.1", server.Port(), 0));

    std::atomic<bool> stop{false};
    std::atomic<int> sawConnected{0};
    std::thread voice([&] {
        while (!stop.load()) {
            if (game.GetState() == NETSTATE_CONNECTED) sawConnected.store(1);
            std::this_thread::yield();
        }
    });
    // At most 10 s of real time; the game clock steps 3.1 s per frame so attempts are due.
    for (int frame = 0; frame < 1000 && services.spawns == 0; ++frame) {
        gGameMs += frame < 2 ? 3100 : 10;
        game.Process();
        join.Poll();
        Skel_Sleep(10'000);
    }
    for (int i = 0; i < 200 && sawConnected.load() == 0; ++i) Skel_Sleep(10'000);
    // The challenge's answer may still be on its way when the spawn ends the loop above.
    for (int i = 0; i < 200 && (join.Clients().empty() || !join.Clients()[0].challengeAnswered); ++i) {
        join.Poll();
        Skel_Sleep(10'000);
    }
    stop = true;
    voice.join();
    pNetGame = nullptr;
    EXPECT_EQ(services.spawns, 1);
    EXPECT_EQ(game.GetState(), NETSTATE_CONNECTED);
    EXPECT_EQ(sawConnected.load(), 1);
    ASSERT_FALSE(join.Clients().empty());
    EXPECT_EQ(join.Clients()[0].nickname, "Threaded");
    EXPECT_TRUE(join.Clients()[0].challengeAnswered);
}

}  // namespace
