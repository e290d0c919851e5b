// Server calls whose handlers come later: decoded in full with bounds, refused
// with a log line when short, out of their pool or over-long.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netgame/NetGame.h"
#include "src/core/DebugLog.h"
#include "tests/netgame/NetGameTestSupport.h"
#include "transport/BitStream.h"
#include "transport/RpcHandlerTable.h"

namespace {

std::vector<std::string> gLog;
void CaptureLog(const char* line) { gLog.emplace_back(line); }

struct Block {
    BitStream s;
    RpcParameters Params() {
        return RpcParameters{s.GetData(), static_cast<uint32_t>(s.GetNumberOfBitsUsed()), UNASSIGNED_ADDRESS,
                             nullptr, nullptr};
    }
};

TEST(ServerCallTable, DecodesAWholeBlockInItsLayoutOrder) {
    Block b;  // RPC_CHAT_BUBBLE: player, colour, distance, duration, u8 text
    BitStream_WriteU16(b.s, 1003);
    BitStream_WriteU32(b.s, 0xFF00FF00);
    BitStream_WriteU32(b.s, 0x42C80000);
    BitStream_WriteU32(b.s, 5000);
    BitStream_WriteU8(b.s, 3);
    b.s.WriteBytes(reinterpret_cast<const uint8_t*>("\xCF\xF0\xE8"), 3);
    RpcParameters p = b.Params();
    NetCallFields f;
    ASSERT_TRUE(NetGame_DecodeCallForTest(59, &p, &f));
    EXPECT_EQ(f.values, (std::vector<uint32_t>{1003, 0xFF00FF00, 0x42C80000, 5000}));
    EXPECT_EQ(f.texts, (std::vector<std::string>{"\xCF\xF0\xE8"}));
}

TEST(ServerCallTable, RefusesShortBlocksIdsBeyondTheirPoolAndOverLongTexts) {
    struct Case {
        const char* what;
        uint8_t id;
        std::vector<uint8_t> bytes;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"vehicle id 2000", 165, {0xD0, 0x07}, "beyond its pool of 2000"},
        {"player id 1004", 138, {0xEC, 0x03, 0x00}, "beyond its pool of 1004"},
        {"map icon slot 100", 144, {100}, "beyond its pool of 100"},
        {"object id 1000", 47, {0xE8, 0x03}, "beyond its pool of 1000"},
        {"one byte of a u16", 165, {0x01}, "too short"},
        {"text shorter than its length", 11, {0x01, 0x00, 5, 'a', 'b'}, "too short"},
        {"name over 24 bytes", 11, {0x01, 0x00, 25}, "over its limit of 24"},
        {"screen text over 512 bytes", 73, {0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x02, 0, 0}, "over its limit of 512"},
        {"empty block for a call with fields", 29, {}, "too short"},
    };
    DebugLog_SetSink(CaptureLog);
    for (const Case& c : cases) {
        gLog.clear();
        Block b;
        if (!c.bytes.empty()) b.s.WriteBytes(c.bytes.data(), static_cast<int>(c.bytes.size()));
        RpcParameters p = b.Params();
        NetCallFields f;
        EXPECT_FALSE(NetGame_DecodeCallForTest(c.id, &p, &f)) << c.what;
        ASSERT_EQ(gLog.size(), 1u) << c.what;
        EXPECT_NE(gLog[0].find(c.logged), std::string::npos) << c.what << ": " << gLog[0];
        EXPECT_EQ(gLog[0].rfind("[Error]: ", 0), 0u) << c.what;
    }
    DebugLog_SetSink(nullptr);
}

class ServerCallsOverTheWire : public nettest::NetGameFixture {};

TEST_F(ServerCallsOverTheWire, ACallFromTheServerReachesItsStandInOrIsRefused) {
    JoinAndSpawn();
    gLog.clear();
    DebugLog_SetSink(CaptureLog);
    BitStream good;
    BitStream_WriteU8(good, 7);
    BitStream_WriteU8(good, 30);
    server->SendCall(29, good, Client(), 8);  // RPC_SET_TIME
    BitStream bad;
    BitStream_WriteU16(bad, 4000);
    server->SendCall(165, bad, Client(), 8);  // RPC_VEHICLE_DESTROY
    for (int i = 0; i < 30; ++i) Frame();
    DebugLog_SetSink(nullptr);
    bool standIn = false, refused = false;
    for (const auto& l : gLog) {
        standIn |= l.find("RPC_SET_TIME with 2 values") != std::string::npos;
        refused |= l.find("RPC_VEHICLE_DESTROY: id 4000 beyond its pool") != std::string::npos;
    }
    EXPECT_TRUE(standIn);
    EXPECT_TRUE(refused);
}

}  // namespace
