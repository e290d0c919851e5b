// The touch bar's interaction request as the server receives it: a hold on another
// player's ped sends the action call with sub-code 11 and that player's id.

#include "tests/netgame/NetGameTestSupport.h"

#include <cstring>

#include "netgame/NetIds.h"
#include "src/core/Timer.h"
#include "src/core/TouchEventBar.h"
#include "src/skel/apple/EventQueue.h"
#include "src/skel/apple/ios.h"

namespace {

using namespace nettest;

struct PedStandIn {
    int id;
};

// One other player (id 517) standing under the whole screen, in clear sight.
class OnePlayerInFront : public TouchEventBarServices {
public:
    PedStandIn local{1};
    PedStandIn other{2};
    CPed* Local() { return reinterpret_cast<CPed*>(&local); }
    CPed* Other() { return reinterpret_cast<CPed*>(&other); }

    CPed* LocalPed() override { return Local(); }
    int32_t FindPedsInRange(const CVector&, float, CPed** out, int32_t) override
    {
        out[0] = Other();
        return 1;
    }
    bool IsPlayerPed(CPed*) override { return true; }
    bool IsVisible(CPed*) override { return true; }
    int32_t BoundingCorners(CPed*, CVector (&out)[8]) override
    {
        out[0] = CVector(0.0f, 0.0f, 0.0f);
        out[1] = CVector(2000.0f, 2000.0f, 0.0f);
        return 2;
    }
    bool ProjectToScreen(const CVector& world, CVector& screen) override
    {
        screen = world;
        return true;
    }
    bool IsLineOfSightClear(const CVector&, const CVector&) override { return true; }
    bool NetPlayerIdOfPed(CPed* ped, uint16_t& id) override
    {
        if (ped != Other())
            return false;
        id = 517;
        return true;
    }
};

class TouchBarAction : public NetGameFixture {
protected:
    void SetUp() override
    {
        NetGameFixture::SetUp();
        EventQueue_Init();
        for (int frame = 0; frame < 64; ++frame)
            Skel_UpdateTouchState();
        Skel_ResetTouches();
        TouchEventBar_SetServices(&world);
        TouchEventBar::Reset();
    }
    void TearDown() override
    {
        TouchEventBar::Reset();
        TouchEventBar_SetServices(nullptr);
        Skel_PostMultiTouch(kTouchNotTouching, 0, 0, 0, 0, 0, 0, 0);
        EventQueue_Drain();
        for (int frame = 0; frame < 8; ++frame)
            Skel_UpdateTouchState();
        Skel_ResetTouches();
        CTimer::SetTimeInMilliseconds(0);
        NetGameFixture::TearDown();
    }
    // A game frame: the touches and the bar on the game timer, then the transport and
    // the net game.
    void GameFrame()
    {
        CTimer::SetTimeInMilliseconds(VirtualMillis());
        EventQueue_Drain();
        Skel_UpdateTouchState();
        TouchEventBar::Process();
        Frame();
    }

    OnePlayerInFront world;
};

TEST_F(TouchBarAction, HoldOnAPlayerSendsSubCodeElevenAndHisIdOnce)
{
    JoinAndSpawn();
    std::vector<ReceivedCall> actions;
    server->RegisterCall(RPC_ACTION, [&](const ReceivedCall& call) { actions.push_back(call); });

    Skel_PostMultiTouch(kTouchPressed, 0, 640, 360, 0, 0, 0, 0);
    // Frames of 33 ms until the call arrives (the half-second hold and the trip), then the
    // finger goes up: one hold, one call.
    int frames = 0;
    for (; frames < 60 && actions.empty(); ++frames)
        GameFrame();
    EXPECT_GE(frames * 33, 500);
    Skel_PostMultiTouch(kTouchNotTouching, 0, 0, 0, 0, 0, 0, 0);
    for (int i = 0; i < 30; ++i)
        GameFrame();

    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].bitCount, 48u);
    ASSERT_GE(actions[0].parameters.size(), 6u);
    const uint8_t expected[6] = {11, 0, 0, 0, 517 & 0xFF, 517 >> 8};
    EXPECT_EQ(std::memcmp(actions[0].parameters.data(), expected, 6), 0);
}

}  // namespace
