// The chat across a lost connection: the switches the server and the player turned off
// are on again after the reset, the stored lines stay, and the server's lines show
// again once the player has rejoined.

#include <string>

#include "hud/ChatLog.h"
#include "hud/ImGuiOverlay.h"
#include "netgame/NetIds.h"
#include "tests/netgame/NetGameTestSupport.h"
#include "transport/BitStream.h"

namespace {

class ChatReconnect : public nettest::NetGameFixture {
protected:
    void SetUp() override
    {
        nettest::NetGameFixture::SetUp();
        ImGuiOverlay_Initialise();
        Chat_Clear();
    }
    void TearDown() override
    {
        Chat_Clear();
        ImGuiOverlay_Shutdown();
        nettest::NetGameFixture::TearDown();
    }
    void SendChatLine(const std::string& text)
    {
        BitStream call;
        BitStream_WriteU32(call, 0xffffffffu);
        BitStream_WriteU32(call, static_cast<uint32_t>(text.size()));
        call.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
        server->SendCall(RPC_CHAT_MESSAGE, call, Client(), 8);
    }
    static bool HasLine(const std::string& text)
    {
        for (const auto& line : Chat_Lines())
            if (line.size() == 1 && line[0].text == text)
                return true;
        return false;
    }
};

TEST_F(ChatReconnect, ALostConnectionTurnsTheChatBackOnAndKeepsItsLines)
{
    JoinAndSpawn();
    SendChatLine("before");
    ASSERT_TRUE(RunUntil([] { return HasLine("before"); }, 5'000'000));

    // Hidden by the player, disabled and suppressed by the server: its lines are dropped.
    ChatLogView& v = Chat_View();
    v.shown = v.enabled = false;
    v.suppressed = true;
    SendChatLine("dropped");
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_FALSE(HasLine("dropped"));

    const uint16_t port = server->Port();
    StopServer();
    // The port stays held until the restart, so that no other socket takes it.
    int silent = SocketLayer::CreateBoundSocket(port, false, "127.0.0.1");
    ASSERT_GE(silent, 0);
    struct CloseSilent {
        int& socket;
        ~CloseSilent()
        {
            if (socket >= 0)
                SocketLayer::CloseSocket(socket);
        }
    } closeSilent{silent};
    ASSERT_TRUE(RunUntil([&] { return services.SaidChat(nettest::kLost); }, 60'000'000));
    EXPECT_TRUE(v.shown);
    EXPECT_TRUE(v.enabled);
    EXPECT_FALSE(v.suppressed);
    EXPECT_TRUE(HasLine("before"));

    SocketLayer::CloseSocket(silent);
    silent = -1;
    ASSERT_NO_FATAL_FAILURE(StartServer({}, port));
    ASSERT_TRUE(RunUntil(
        [&] { return game->GetState() == NETSTATE_CONNECTED && !join->Clients().empty() && join->Clients()[0].spawned; },
        30'000'000));
    SendChatLine("after");
    ASSERT_TRUE(RunUntil([] { return HasLine("after"); }, 5'000'000));
    EXPECT_TRUE(HasLine("before"));
}

}  // namespace
