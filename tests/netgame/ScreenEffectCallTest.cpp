// The server's custom command that switches the full-screen effect overlay, over the
// wire from the test server, and the pool reset that switches it off.

#include "tests/netgame/NetGameTestSupport.h"

#include "netgame/NetIds.h"
#include "src/camera/ScreenAspect.h"
#include "transport/BitStream.h"

namespace {

using namespace nettest;

class ScreenEffectCall : public NetGameFixture {
protected:
    void TearDown() override
    {
        ScreenEffects_Reset();
        NetGameFixture::TearDown();
    }
    void SendEffect(uint8_t index)
    {
        BitStream call;
        BitStream_WriteU8(call, 33);
        BitStream_WriteU8(call, index);
        server->SendCall(RPC_CUSTOM, call, Client(), 8);
        for (int i = 0; i < 30; ++i)
            Frame();
    }
};

TEST_F(ScreenEffectCall, TheServerSwitchesTheOverlayOnAndOffAndAPoolResetClearsIt)
{
    JoinAndSpawn();
    ASSERT_FALSE(ScreenEffects_Active());
    SendEffect(3);
    EXPECT_TRUE(ScreenEffects_Active());
    EXPECT_EQ(ScreenEffects_Index(), 3);
    SendEffect(255);
    EXPECT_FALSE(ScreenEffects_Active());
    // An index past the four overlays is on but draws nothing.
    SendEffect(9);
    EXPECT_TRUE(ScreenEffects_Active());
    EXPECT_EQ(ScreenEffects_Index(), 9);
    game->ResetPools();
    EXPECT_FALSE(ScreenEffects_Active());
}

}  // namespace
