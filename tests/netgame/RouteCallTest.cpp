// The server's route call (custom sub-type 26) on a joined net game: a colour with a
// target fixes the route's end, colour 0 lets go of it, and a target that is not a number
// is refused with one line and changes nothing.

#include "tests/netgame/NetGameTestSupport.h"

#include <cmath>
#include <cstring>

#include "netgame/NetIds.h"
#include "src/world/RouteNodes.h"
#include "transport/BitStream.h"

namespace {

using namespace nettest;

class RouteCall : public NetGameFixture {
protected:
    void SetUp() override
    {
        NetGameFixture::SetUp();
        DebugLog_SetSink(CaptureLog);
        gLog.clear();
    }
    void TearDown() override
    {
        DebugLog_SetSink(nullptr);
        gLog.clear();
        NetGameFixture::TearDown();
        std::memset(gRouteNodes.routeColour, 0, sizeof gRouteNodes.routeColour);
        gRouteNodes.target = CVector(0.0f, 0.0f, 0.0f);
    }
    void SendRoute(uint32_t colour, float x, float y, float z)
    {
        BitStream s;
        BitStream_WriteU8(s, 26);
        BitStream_WriteU32(s, colour);
        if (colour != 0)
            for (float f : {x, y, z}) {
                uint32_t bits;
                std::memcpy(&bits, &f, sizeof bits);
                BitStream_WriteU32(s, bits);
            }
        ASSERT_TRUE(server->SendCall(RPC_CUSTOM, s, Client(), 9));
        for (int i = 0; i < 6; ++i)
            Frame();
    }
    static std::vector<uint8_t> Colour()
    {
        return std::vector<uint8_t>(gRouteNodes.routeColour, gRouteNodes.routeColour + 4);
    }
};

TEST_F(RouteCall, TheServerFixesTheRoutesTargetAndLetsGoOfIt)
{
    JoinAndSpawn();
    // The colour's bytes red, green, blue, alpha as they stand in the call.
    SendRoute(0xFFB24AA5u, 120.0f, -40.0f, 2.5f);
    EXPECT_EQ(Colour(), (std::vector<uint8_t>{165, 74, 178, 255}));
    EXPECT_FLOAT_EQ(gRouteNodes.target.x, 120.0f);
    EXPECT_FLOAT_EQ(gRouteNodes.target.y, -40.0f);
    EXPECT_FLOAT_EQ(gRouteNodes.target.z, 2.5f);

    SendRoute(0x11223344u, NAN, 0.0f, 0.0f);
    EXPECT_EQ(LogLines("RPC_CUSTOM: place of nan"), 1);
    EXPECT_EQ(Colour(), (std::vector<uint8_t>{165, 74, 178, 255}));
    EXPECT_FLOAT_EQ(gRouteNodes.target.x, 120.0f);

    SendRoute(0, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(Colour(), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_FALSE(Logged("RPC_CUSTOM with")) << "left pending";
}

}  // namespace
