// The client's --server address and its link to the net game: the server choice is
// posted once the net game exists, and the link says when the player is in the game
// and when the server cannot be reached. The net game and the test server run on
// the virtual clock of the net game tests.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/shell/GamePost.h"
#include "app/shell/host/GameServerLink.h"
#include "netgame/AppJson.h"
#include "netgame/NetGame.h"
#include "tests/netgame/NetGameTestSupport.h"
#include "tools/screenharness/ScreenHarness.h"
#include "transport/SocketLayer.h"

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

// The server choice opens at the end of loading, before or after the link picks: either
// way the pick closes it, as a tap on it would.
TEST_F(GameServerLinkTest, ThePickClosesTheServerChoiceWhetherItOpenedBeforeOrAfter) {
    using GUIID = GUIManager::GUIID;
    struct Choice : ui::ViewController, GUIInterface {
        Choice() { guiId = GUIID::DIALOG_CHOOSE_SERVER; }
        void receiveJSON(const std::string&) override {}
    };
    for (const bool openFirst : {true, false}) {
        SCOPED_TRACE(openFirst);
        uiharness::ScreenHarness h;
        h.setFactory([](GUIID, const std::string&) { return std::make_shared<Choice>(); });
        StartGame();
        GameServerLink link(*ParseGameServerAddress("127.0.0.1:7777"));
        if (openFirst)
            h.route(GUIID::DIALOG_CHOOSE_SERVER, R"({"o":1})");
        link.Poll();
        h.settle();
        ASSERT_EQ(h.posts().size(), 1u);
        EXPECT_EQ(h.posts()[0].guiId, 11);
        if (!openFirst) {
            h.route(GUIID::DIALOG_CHOOSE_SERVER, R"({"o":1})");
            ASSERT_NE(h.screen(GUIID::DIALOG_CHOOSE_SERVER), nullptr);
            link.Poll();
            h.settle();
        }
        EXPECT_EQ(h.screen(GUIID::DIALOG_CHOOSE_SERVER), nullptr);
        link.Poll();
        EXPECT_EQ(h.posts().size(), 1u);
        game.reset();
        pNetGame = nullptr;
    }
}

TEST_F(GameServerLinkTest, AHostNameIsPostedAsTheAddressItResolvedToAndNamedAsGiven) {
    StartGame();
    GameServerAddress address = *ParseGameServerAddress("localhost:7777");
    const HostLookup lookup = SocketLayer::LookUpHost(address.host.c_str());
    ASSERT_TRUE(lookup.Found()) << lookup.error;
    address.resolved = lookup.dotted;
    ASSERT_EQ(address.resolved, "127.0.0.1");
    GameServerLink link(address);
    link.Poll();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].second, "{\"b\":0,\"i\":\"127.0.0.1\",\"p\":7777}");
    EXPECT_EQ(link.summary(), "still joining the game server at localhost:7777");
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

// The server ends the session (its notice leaves the net game's state as it was): the link
// no longer says the player is in the game, and its summary says the server ended it.
TEST_F(GameServerLinkTest, SaysWhenTheServerEndsTheSession) {
    StartServer();
    StartGame();
    const std::string address = "127.0.0.1:" + std::to_string(server->Port());
    GameServerLink link(*ParseGameServerAddress(address));
    ASSERT_TRUE(RunLinked(link, [&] { return link.inGame(); }, 20'000'000));
    const std::vector<PeerAddress> clients = server->Connections();
    ASSERT_EQ(clients.size(), 1u);
    server->Disconnect(clients[0], true);
    ASSERT_TRUE(RunLinked(link, [&] { return !link.inGame(); }, 5'000'000));
    EXPECT_EQ(game->GetState(), NETSTATE_CONNECTED) << "the notice leaves the state as it was";
    EXPECT_EQ(link.summary(), "was in the game on " + address + " until the server ended the session");
}

// A server that will not let the client in says why, and the link does not take it for one
// that gives no answer.
TEST_F(GameServerLinkTest, SaysWhyTheServerRefusedTheConnection) {
    // A refused key fails the attempt and the next comes; a closed entry leaves the net
    // game where it was.
    const struct {
        const char* what;
        std::function<void(TestServer&)> before, after;
        uint32_t attempts;
        std::string summary;
    } cases[] = {
        {"another key",
         [](TestServer& s) { s.Peer().EnableSecureConnections(nullptr, nullptr, nullptr, nullptr); }, nullptr, 3,
         ": it offered another key than the protocol settings name"},
        {"a password", nullptr, [](TestServer& s) { s.Peer().SetIncomingPassword("sesame", 6); }, 1,
         ": its entry is closed for now"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        beforeServerStart = c.before;
        StartServer();
        if (c.after) c.after(*server);
        StartGame();
        const std::string address = "127.0.0.1:" + std::to_string(server->Port());
        GameServerLink link(*ParseGameServerAddress(address));
        ASSERT_TRUE(RunLinked(
            link,
            [&] {
                const NetGameProgress progress = NetGame_GetProgress();
                return progress.notice != NETNOTICE_NONE && progress.connectionAttempts >= c.attempts;
            },
            30'000'000));
        // Long enough for a second attempt to fail.
        RunLinked(link, [] { return false; }, 4'000'000);
        EXPECT_FALSE(link.inGame());
        EXPECT_FALSE(link.unreachable());
        EXPECT_EQ(link.summary(), "could not join the game server at " + address + c.summary);
        game.reset();
        pNetGame = nullptr;
        StopServer();
    }
}

TEST(Nickname, WhatTheServerCannotReceiveIsRefusedAndALongNameIsCutWithAWord) {
    const std::string cyrillic24 = "Иван_Петров_Сидоров_Ната";  // 24 characters, 44 bytes of UTF-8
    const struct {
        std::string given;
        bool ok;
        std::string nickname;
        std::string message;  // a part of it; "" for none
    } cases[] = {
        {"Player_One", true, "Player_One", ""},
        {cyrillic24, true, cyrillic24, ""},  // 24 on the wire though longer in UTF-8
        {cyrillic24 + "ша", true, cyrillic24, "cut to its first 24 characters"},
        {std::string(30, 'a'), true, std::string(24, 'a'), "cut to its first 24 characters"},
        {"", false, "", "empty"},
        {"Player_日本", false, "", "cannot receive"},
        {"\xFF\xFE", false, "", "cannot receive"},  // not UTF-8 at all
    };
    for (const auto& c : cases) {
        std::string nickname = "unchanged", message;
        ASSERT_EQ(CheckNickname(c.given, &nickname, &message), c.ok) << c.given;
        if (c.ok) {
            EXPECT_EQ(nickname, c.nickname) << c.given;
        }
        if (c.message.empty()) {
            EXPECT_EQ(message, "") << c.given;
        } else {
            EXPECT_NE(message.find(c.message), std::string::npos) << c.given << ": " << message;
        }
    }
}

// A data folder whose protocol settings file the test breaks in each way.
class RefusedProtocolSettings : public testing::Test {
protected:
    void SetUp() override {
        home = std::filesystem::temp_directory_path() / ("link-settings-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(home / "files" / "config");
        const char* old = getenv("KESTREL_DATA_HOME");
        if (old) oldHome = old;
        setenv("KESTREL_DATA_HOME", home.c_str(), 1);
    }
    void TearDown() override {
        if (oldHome) setenv("KESTREL_DATA_HOME", oldHome->c_str(), 1);
        else unsetenv("KESTREL_DATA_HOME");
        NetGame_ClearInitialiseError();
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
        std::filesystem::remove(Outside(), ec);
    }
    std::filesystem::path File() const { return home / "files" / "config" / "protocol.json"; }
    std::filesystem::path Outside() const { return home.string() + "-outside.json"; }
    void Write(const std::string& bytes) {
        std::ofstream(File(), std::ios::binary | std::ios::trunc) << bytes;
    }
    std::filesystem::path home;
    std::optional<std::string> oldHome;
};

TEST_F(RefusedProtocolSettings, TheLinkFailsAtOnceAndSaysWhatIsWrongWithTheFile) {
    std::ifstream shipped(GAME_SOURCE_DIR "/config/protocol.json", std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
    std::string badChunks = good;
    const size_t at = badChunks.find("\"chunkCount\"");
    ASSERT_NE(at, std::string::npos);
    badChunks.replace(badChunks.find(':', at) + 1, badChunks.find_first_of(",}", at) - badChunks.find(':', at) - 1,
                      " 0");
    const struct {
        const char* what;
        std::function<void()> make;
        std::string why;
    } cases[] = {
        {"missing", [] {}, " cannot be opened: No such file"},
        {"empty", [&] { Write(""); }, ": the file is empty"},
        {"cut short", [&] { Write(good.substr(0, good.size() / 2)); }, ": the file ends before its JSON is complete"},
        {"random bytes", [&] { Write(std::string("\x8f\x01\xfe garbage \x00\x13", 15)); },
         ": the file holds binary data, not JSON text"},
        {"a list", [&] { Write("[1, 2]"); }, ": the file holds a list, not a JSON object"},
        {"a folder", [&] { std::filesystem::create_directory(File()); }, " is a directory"},
        {"too large", [&] { Write(std::string((1 << 20) + 1, ' ')); }, " is 1048577 bytes; a settings file is at most 1 MiB"},
        // The value is named, not only said to be refused.
        {"a refused value", [&] { Write(badChunks); }, ": wireMixer.chunkCount must be at least 1"},
        // Opened as every settings file is: a good file behind a link out of the data folder is refused.
        {"a link out of the data folder",
         [&] {
             std::ofstream(Outside(), std::ios::binary | std::ios::trunc) << good;
             std::filesystem::create_symlink(Outside(), File());
         },
         " is refused: it leads out of the data folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        std::filesystem::remove_all(File(), ec);
        c.make();
        ASSERT_FALSE(NetGame_Initialise());
        ASSERT_EQ(pNetGame, nullptr);
        GameServerLink link(*ParseGameServerAddress("127.0.0.1:7777"));
        link.Poll();
        ASSERT_TRUE(link.failed());
        EXPECT_FALSE(link.posted());
        const std::string expected = "the protocol settings file " + File().string() + c.why;
        EXPECT_EQ(link.failure().rfind(expected, 0), 0u) << link.failure();
        EXPECT_EQ(link.summary().rfind("could not join the game server at 127.0.0.1:7777: " + expected, 0), 0u)
            << link.summary();
    }
}

// A link that stays inside the data folder is one of its files.
TEST_F(RefusedProtocolSettings, ALinkInsideTheDataFolderIsFollowed) {
    std::filesystem::copy_file(GAME_SOURCE_DIR "/config/protocol.json", home / "files" / "config" / "mine.json");
    std::filesystem::create_symlink("mine.json", File());
    std::string failure;
    EXPECT_TRUE(CheckProtocolSettingsForJoin(&failure)) << failure;
}

}  // namespace
