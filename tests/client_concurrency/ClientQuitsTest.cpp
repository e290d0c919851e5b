// Quitting the client program while it downloads the game files and while the payment
// provider's request is in flight: a hostile web server (tests/support/HostileWebPeer.h)
// plays the launcher's web API, the download server and the payment provider. The client
// gets SIGTERM as a closed window or an interrupt would end it, and must end by itself with
// success, keeping the files it finished with their dates. The deadline only ends a hang.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/ClientProcesses.h"
#include "tests/support/HostileWebPeer.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;
using Answer = HostileWebPeer::Answer;
using nlohmann::json;

namespace {

using testfiles::ReadFile;

void Rewrite(const fs::path& file, const json& changes)
{
    json settings = json::parse(ReadFile(file));
    settings.update(changes);
    testfiles::WriteFile(file, settings.dump(2));
}

class ClientQuits : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.start());
        clienttest::CopyConfigInto(home, GAME_SOURCE_DIR "/config");
        const std::string web = peer.baseUrl();
        Rewrite(home / "files/config/launcher.json",
                {{"primaryBaseAddress", web}, {"backupBaseAddress", web}, {"downloadBaseAddress", web + "cdn/"},
                 {"stallSeconds", 600}});  // only the quit ends a transfer
        Rewrite(home / "files/config/store.json",
                {{"storeServerAddress", web}, {"paymentProviderAddress", web + "sandbox/"}});
        peer.answer("servers.json", Answer::whole(ReadFile(GAME_SOURCE_DIR "/tools/webapi/sample/servers.json")));
        // The payment provider trickles its answer to the app's first request: it never stalls.
        peer.answer("sandbox/unfinished", Answer::trickle(std::string(4000, ' '), std::chrono::milliseconds(100)));
        // The update prompt's "Загрузить" at 640 x 360.
        testfiles::WriteFile(script, "1 wait AcceptViewController\n+10 tap 403 203\n");
    }

    // The game files: a small one served whole, then the large one as given.
    void serveGameFiles(Answer large, uint64_t largeSize)
    {
        peer.answer("cdn/api.json",
                    Answer::whole(json::array({{{"name", "a.bin"}, {"path", "files/"}, {"size", 4}, {"date", 11}},
                                               {{"name", "large.bin"}, {"path", "files/"}, {"size", largeSize}, {"date", 12}}})
                                      .dump()));
        peer.answer("cdn/files/a.bin", Answer::whole("aaaa"));
        peer.answer("cdn/files/large.bin", std::move(large));
    }

    // The client until the large file is on its way, then SIGTERM: it ends with success, the
    // finished file and its date kept, nothing of the large one left, both requests in
    // flight given up.
    void quitDuringTheDownload()
    {
        const std::string output = (temp.path() / "client.out").string();
        clienttest::RunningProgram client({CLIENT_PATH, "--headless", "--size", "640x360", "--data-home", home.c_str(),
                                           "--input", script.c_str()},
                                          output, clienttest::ChildEnvironment({}, false));
        ASSERT_TRUE(client.started());
        const auto started = peer.waitForSent("cdn/files/large.bin", 3, std::chrono::seconds(180));
        ASSERT_TRUE(started && !started->ended) << ReadFile(output);
        ASSERT_TRUE(peer.waitForSent("sandbox/unfinished", 1));
        client.signal(SIGTERM);
        const std::optional<int> status = client.waitForExit(std::chrono::seconds(30));
        ASSERT_TRUE(status) << "the client was still running 30 s after SIGTERM\n" << ReadFile(output);
        ASSERT_TRUE(WIFEXITED(*status)) << ReadFile(output);
        EXPECT_EQ(WEXITSTATUS(*status), 0) << ReadFile(output);

        EXPECT_EQ(ReadFile(home / "files/a.bin"), "aaaa");
        const json defaults = json::parse(ReadFile(home / "UserDefaults.json"), nullptr, false);
        ASSERT_TRUE(defaults.is_object()) << ReadFile(home / "UserDefaults.json");
        EXPECT_EQ(defaults.value("files/a.bin", ""), "11");
        EXPECT_FALSE(defaults.contains("files/large.bin"));
        EXPECT_FALSE(fs::exists(home / "files/large.bin"));
        EXPECT_FALSE(fs::exists(home / "files/.partial-download"));
        for (const char* path : {"cdn/files/large.bin", "sandbox/unfinished"}) {
            const auto seen = peer.waitForEnd(path);
            ASSERT_TRUE(seen) << path;
            EXPECT_TRUE(seen->clientHungUp) << path;
            EXPECT_FALSE(seen->allSent) << path;
        }
    }

    const clienttest::TempHome temp{"client-quits-test"};
    const fs::path home = temp.path() / "home";
    const fs::path script = temp.path() / "accept.txt";
    HostileWebPeer peer;
};

// An honest large file, sent at a steady pace that takes far longer than the test.
TEST_F(ClientQuits, DuringAnHonestLargeDownload)
{
    constexpr uint64_t kSize = 64u << 20;
    serveGameFiles(Answer::paced(std::string(kSize, 'L'), 32 * 1024, std::chrono::milliseconds(50)), kSize);
    quitDuringTheDownload();
}

// A file whose server sends its first bytes and then nothing, well inside the stall limit.
TEST_F(ClientQuits, DuringAStalledDownload)
{
    constexpr uint64_t kSize = 1u << 20;
    serveGameFiles(Answer::stall(std::string(kSize, 'S'), 1000), kSize);
    quitDuringTheDownload();
}

// A file that trickles in a byte every 100 ms: the stall rule never ends it.
TEST_F(ClientQuits, DuringATricklingDownload)
{
    serveGameFiles(Answer::trickle(std::string(3000, 'T'), std::chrono::milliseconds(100)), 3000);
    quitDuringTheDownload();
}

}  // namespace
