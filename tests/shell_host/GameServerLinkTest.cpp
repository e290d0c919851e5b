// The client's --server address and its link to the net game: the server choice is
// posted once the net game exists, and the link says when the player is in the game
// and when the server cannot be reached. The net game and the test server run on
// the virtual clock of the net game tests.

#include "app/shell/GamePost.h"
#include "app/shell/host/GameServerLink.h"
#include "netgame/AppJson.h"
#include "tests/netgame/NetGameTestSupport.h"

namespace {

using namespace nettest;

TEST(GameServerAddress, TakesHostColonPortAndRefusesEverythingElse) {
    const std::string longest(255, 'a');
    struct Case {
        std::string text;
        bool ok;
        std::string host;
        uint16_t port;
    } cases[] = {
        {"127.0.0.1:7777", true, "127.0.0.1", 7777},
        {"game-1.example.net:1", true, "game-1.example.net", 1},
        {longest + ":65535", true, longest, 65535},
        {longest + "a:7777", false, "", 0},         // host too long
        {"", false, "", 0},
        {"127.0.0.1", false, "", 0},                // no port
        {":7777", false, "", 0},                    // no host
        {"127.0.0.1:", false, "", 0},
        {"127.0.0.1:0", false, "", 0},
        {"127.0.0.1:65536", false, "", 0},
        {"127.0.0.1:0007777", false, "", 0},        // more digits than a port has
        {"127.0.0.1:77a", false, "", 0},
        {"127.0.0.1:-1", false, "", 0},
        {"::1:7777", false, "", 0},                 // IPv6: the transport speaks IPv4 only
        {"a b:7777", false, "", 0},
        {"a\",\"p\":1,\"x\":\"y:7777", false, "", 0},  // would change the choice message
    };
    for (const Case& c : cases) {
        const auto parsed = ParseGameServerAddress(c.text);
        ASSERT_EQ(parsed.has_value(), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(parsed->host, c.host);
        EXPECT_EQ(parsed->port, c.port);
        EXPECT_EQ(parsed->text(), c.text);
    }
}

class GameServerLinkTest : public NetGameFixture {
protected:
    void SetUp() override {
        NetGameFixture::SetUp();
        SetGamePostSink([this](int guiId, const std::string& text) { posts.emplace_back(guiId, text); });
    }
    void TearDown() override {
        SetGamePostSink(nullptr);
        NetGameFixture::TearDown();
    }
    // What the game thread does with a posted message when it drains its events.
    void DeliverPosts() {
        for (; delivered < posts.size(); ++delivered)
            ProcessIncomingJson(posts[delivered].first, posts[delivered].second.c_str());
    }
    template <class Pred>
    bool RunLinked(GameServerLink& link, Pred pred, int64_t virtualMicros) {
        return RunUntil(
            [&] {
                DeliverPosts();
                link.Poll();
                return pred();
            },
            virtualMicros);
    }
    std::vector<std::pair<int, std::string>> posts;
    size_t delivered = 0;
};

TEST_F(GameServerLinkTest, PostsTheServerChoiceOnceTheNetGameExistsAndSaysWhenThePlayerIsInTheGame) {
    StartServer();
    const std::string address = "127.0.0.1:" + std::to_string(server->Port());
    GameServerLink link(*ParseGameServerAddress(address));
    link.Poll();
    EXPECT_TRUE(posts.empty()) << "no net game yet: the message would be dropped";
    EXPECT_FALSE(link.posted());

    StartGame();
    link.Poll();
    link.Poll();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].first, 11);
    EXPECT_EQ(posts[0].second, "{\"b\":0,\"i\":\"127.0.0.1\",\"p\":" + std::to_string(server->Port()) + "}");

    ASSERT_TRUE(RunLinked(link, [&] { return link.inGame(); }, 20'000'000));
    EXPECT_EQ(game->GetState(), NETSTATE_CONNECTED);
    EXPECT_STREQ(game->GetServerHost(), "127.0.0.1");
    EXPECT_FALSE(link.unreachable());
    EXPECT_EQ(link.summary(), "in the game on " + address);
    EXPECT_EQ(posts.size(), 1u);

    StopServer();
    ASSERT_TRUE(RunLinked(link, [&] { return !link.inGame(); }, 60'000'000));
    EXPECT_EQ(link.summary(), "was in the game on " + address + " until the connection was lost");
}

TEST_F(GameServerLinkTest, SaysWhenTheServerCannotBeReached) {
    StartServer();
    const uint16_t silentPort = server->Port();
    StopServer();  // nobody answers on that port now
    StartGame();
    GameServerLink link(*ParseGameServerAddress("127.0.0.1:" + std::to_string(silentPort)));
    ASSERT_TRUE(RunLinked(link, [&] { return link.unreachable(); }, 30'000'000));
    EXPECT_GE(NetGame_GetProgress().connectionAttempts, 2u);
    EXPECT_EQ(link.summary(), "could not reach the game server at 127.0.0.1:" + std::to_string(silentPort));
    EXPECT_TRUE(services.SaidChat(
        "Отсутствует соединение. Для решения: попробуйте перезагрузить роутер, либо сменить интернет, либо "
        "воспользоваться VPN"));
}

}  // namespace
