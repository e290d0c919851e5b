// The test server's feed as a test or a tool writes it: a call as long as the transport
// sends (a full server's player list is over 4 KiB), a call of any bit count, and lines
// given while it runs (--live-feed), each reaching the joined client.

#include <cstdio>
#include <string>

#include "netgame/NetIds.h"
#include "tests/netgame/NetGameTestSupport.h"
#include "tools/testserver/GuiJsonFeed.h"

namespace {

using namespace nettest;

// The player list call's entries (id, level, ping) in hexadecimal, for ids first to last.
std::string PlayerListHex(uint32_t first, uint32_t last)
{
    std::string hex;
    char bytes[32];
    for (uint32_t id = first; id <= last; ++id) {
        const uint32_t level = id + 1, ping = 7;
        std::snprintf(bytes, sizeof bytes, "%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x", id & 0xFF, id >> 8,
                      level & 0xFF, (level >> 8) & 0xFF, 0, 0, ping, 0, 0, 0);
        hex += bytes;
    }
    return hex;
}

class TestServerFeed : public NetGameFixture {
protected:
    void TearDown() override
    {
        NetGame_PlayerScores() = {};
        NetGameFixture::TearDown();
    }
    // Frames, the feed run on the virtual clock each, until the score of the id is in.
    bool ScoreArrives(GuiJsonFeed& feed, uint32_t id, int level)
    {
        return RunUntil(
            [&] {
                feed.Run(*join, double(gMicros.load()) / 1e6);
                return NetGame_PlayerScores().level[id] == level;
            },
            20'000'000);
    }
};

}  // namespace

// A full server's player list, 1004 entries of 10 bytes, goes as one call from the feed.
TEST_F(TestServerFeed, ACallOverFourKibibytesGoesWholeFromTheFeed)
{
    JoinAndSpawn();
    const std::string hex = PlayerListHex(0, 1003);
    ASSERT_GT(hex.size() / 2, 4096u);
    std::string problem;
    std::optional<GuiJsonFeed> feed = GuiJsonFeed::Parse("at 0 call 155:" + hex + "\n", &problem);
    ASSERT_TRUE(feed) << problem;
    EXPECT_TRUE(ScoreArrives(*feed, 1003, 1004)) << "the last entry arrives";
    EXPECT_EQ(NetGame_PlayerScores().level[500], 501);
    EXPECT_EQ(NetGame_PlayerScores().ping[1003], 7);
}

// The transport's own limit bounds a call, not the test server's: the largest call it can
// send is taken and one byte more refused; a bit count sends part of the last byte.
TEST_F(TestServerFeed, ACallIsBoundedByTheTransportAndMayEndInsideAByte)
{
    TestServerCall call;
    EXPECT_TRUE(JoinScript::ParseCall("93:" + std::string(2 * JoinScript::kLargestCallBytes, 'a'), &call));
    EXPECT_EQ(call.parameters.size(), JoinScript::kLargestCallBytes);
    EXPECT_GT(JoinScript::kLargestCallBytes, size_t{2} << 20) << "the transport sends over 2 MiB in one message";
    EXPECT_FALSE(JoinScript::ParseCall("93:" + std::string(2 * JoinScript::kLargestCallBytes + 2, 'a'), &call));

    ASSERT_TRUE(JoinScript::ParseCall("83:0180/9", &call));
    EXPECT_EQ(call.bits, 9);
    EXPECT_EQ(call.parameters, (std::vector<uint8_t>{0x01, 0x80}));
    ASSERT_TRUE(JoinScript::ParseCall("83:01", &call));
    EXPECT_EQ(call.bits, -1) << "every bit of the bytes";
    for (const char* text : {"83:0180/8", "83:0180/17", "83:01/", "83:01/x", "83:/1", "83:01/-1"})
        EXPECT_FALSE(JoinScript::ParseCall(text, &call)) << text;
}

// Lines given while the server runs: an `at` line goes that many seconds after it came,
// to the client spawned by then; a line the feed refuses is refused here too.
TEST_F(TestServerFeed, ALiveLineIsSentItsSecondsAfterItCame)
{
    JoinAndSpawn();
    GuiJsonFeed feed;
    std::string problem;
    EXPECT_FALSE(feed.AddLive("at 0 call 155:0", 0, &problem));
    EXPECT_EQ(problem.rfind("line 1: the call is not ID:HEX", 0), 0u) << problem;
    const double now = double(gMicros.load()) / 1e6;
    ASSERT_TRUE(feed.AddLive("at 2 call 155:" + PlayerListHex(9, 9), now, &problem)) << problem;
    for (int i = 0; i < 30; ++i) {
        feed.Run(*join, double(gMicros.load()) / 1e6);
        Frame();
    }
    EXPECT_EQ(NetGame_PlayerScores().level[9], 0) << "not before its 2 s";
    EXPECT_TRUE(ScoreArrives(feed, 9, 10));
}
