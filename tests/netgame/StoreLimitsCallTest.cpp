// The custom call's remaining counts of the store (sub-type 28): sent by the test server to
// a joined net game and read as the text the store screen receives.

#include <nlohmann/json.hpp>

#include "netgame/NetIds.h"
#include "tests/netgame/NetGameTestSupport.h"
#include "transport/BitStream.h"

namespace {

class StoreLimitsCall : public nettest::NetGameFixture {
protected:
    void SendLimits(std::initializer_list<uint16_t> pairs)
    {
        BitStream s;
        BitStream_WriteU8(s, 28);
        BitStream_WriteU16(s, static_cast<uint16_t>(pairs.size() / 2));
        for (uint16_t v : pairs)
            BitStream_WriteU16(s, v);
        ASSERT_TRUE(server->SendCall(RPC_CUSTOM, s, Client(), 9));
        for (int i = 0; i < 6; ++i)
            Frame();
    }
};

TEST_F(StoreLimitsCall, TheCountsReachTheStoreAsItsLimitsRecord)
{
    JoinAndSpawn();
    SendLimits({32, 5, 65535, 0});
    SendLimits({});
    ASSERT_EQ(services.toApp.size(), 2u);
    EXPECT_EQ(services.toApp[0].first, 22);
    EXPECT_EQ(services.toApp[0].second, R"({ "t" : 7, "b" : [  32, 5, 65535, 0 ] })");
    const nlohmann::json first = nlohmann::json::parse(services.toApp[0].second);
    EXPECT_EQ(first["b"], (nlohmann::json{32, 5, 65535, 0}));
    EXPECT_EQ(services.toApp[1].second, R"({ "t" : 7, "b" : [  ] })");
    const nlohmann::json empty = nlohmann::json::parse(services.toApp[1].second);
    EXPECT_EQ(empty, (nlohmann::json{{"t", 7}, {"b", nlohmann::json::array()}}));
}

}  // namespace
