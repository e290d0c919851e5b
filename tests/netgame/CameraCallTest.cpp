// The server's camera calls over the wire from the test server: the camera stands where
// it is told, looks at the point, moves over a time and goes back behind the player;
// values that are not numbers are refused. And the shot held while not in the game.

#include "tests/netgame/NetGameTestSupport.h"

#include <cmath>
#include <cstring>

#include "netgame/NetIds.h"
#include "src/camera/Cam.h"
#include "src/camera/CamHelpers.h"
#include "src/camera/Camera.h"
#include "src/core/Timer.h"
#include "transport/BitStream.h"

namespace {

using namespace nettest;

void WriteFloat(BitStream& s, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    BitStream_WriteU32(s, bits);
}

class CameraCall : public NetGameFixture {
protected:
    void SetUp() override
    {
        NetGameFixture::SetUp();
        savedMs_ = CTimer::GetTimeInMilliseconds();
        CCam_RegisterBuiltInProcessors();
        gCamera.Init();
    }
    void TearDown() override
    {
        gCamera.Init();
        gCamera.matrix.SetIdentity();
        CCam_ResetSharedState();
        for (int mode = 0; mode < kNumCameraModes; ++mode)
            CCam_SetProcessor(mode, nullptr);
        DebugLog_SetSink(nullptr);
        gLog.clear();
        CTimer::SetTimeInMilliseconds(savedMs_);
        NetGameFixture::TearDown();
    }
    uint32_t savedMs_ = 0;
    void Send(uint8_t id, const BitStream& call)
    {
        server->SendCall(id, call, Client(), 8);
        for (int i = 0; i < 20; ++i)
            Frame();
        gCamera.Update();
    }
    void SendPoint(uint8_t id, float x, float y, float z)
    {
        BitStream call;
        WriteFloat(call, x);
        WriteFloat(call, y);
        WriteFloat(call, z);
        Send(id, call);
    }
    static CVector Towards(const CVector& from, const CVector& to)
    {
        CVector d = to - from;
        d.Normalise();
        return d;
    }
};

TEST_F(CameraCall, TheServerPlacesTheCameraLooksAtTheTargetMovesItAndGivesItBack)
{
    JoinAndSpawn();
    const CVector place(100.0f, 200.0f, 30.0f), target(110.0f, 190.0f, 25.0f);
    SendPoint(RPC_CAMERA_SET_POSITION, place.x, place.y, place.z);
    SendPoint(RPC_CAMERA_LOOK_AT, target.x, target.y, target.z);
    EXPECT_EQ(gCamera.ActiveMode(), 15);
    EXPECT_FALSE(gCamera.followsPlayer);
    EXPECT_NEAR((gCamera.matrix.position - place).Magnitude(), 0.0f, 1e-3f);
    EXPECT_NEAR(DotProduct(gCamera.GetForward(), Towards(place, target)), 1.0f, 1e-5f);

    // A timed move of the position, flag set: from the place to 20 further up.
    BitStream move;
    move.WriteBitOne();
    for (float v : {place.x, place.y, place.z, place.x, place.y, place.z + 20.0f})
        WriteFloat(move, v);
    BitStream_WriteU32(move, 100000);
    BitStream_WriteU8(move, 1);
    Send(RPC_CAMERA_MOVE, move);
    EXPECT_EQ(gCamera.positionInterp.endTime - gCamera.positionInterp.startTime, 100000u);
    // Halfway through the time the eased move is halfway up.
    CTimer::SetTimeInMilliseconds(gCamera.positionInterp.startTime + 50000);
    gCamera.Update();
    EXPECT_NEAR(gCamera.matrix.position.z, place.z + 10.0f, 0.01f);
    EXPECT_NEAR(DotProduct(gCamera.GetForward(), Towards(gCamera.matrix.position, target)), 1.0f, 1e-5f);

    // Back behind the player: the moves are cleared and the player's view returns.
    Send(RPC_CAMERA_BEHIND, BitStream());
    EXPECT_TRUE(gCamera.followsPlayer);
    EXPECT_EQ(gCamera.serverControl, 0);
    EXPECT_FALSE(gCamera.positionInterp.hold);
    EXPECT_EQ(gCamera.positionInterp.endTime, 0u);
    EXPECT_EQ(gCamera.ActiveMode(), 4);
}

// The move's bit picks the look-at point when clear; a time of 0 starts nothing; a mode
// beyond 2 counts as 2.
TEST_F(CameraCall, AMoveWithTheBitClearMovesTheLookAtPoint)
{
    JoinAndSpawn();
    struct Case {
        uint32_t ms;
        uint8_t mode;
        bool starts;
    };
    for (const Case& c : {Case{0, 1, false}, Case{800, 7, true}}) {
        gCamera.lookAtInterp = {};
        gCamera.positionInterp = {};
        BitStream move;
        move.WriteBitZero();
        for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f})
            WriteFloat(move, v);
        BitStream_WriteU32(move, c.ms);
        BitStream_WriteU8(move, c.mode);
        Send(RPC_CAMERA_MOVE, move);
        EXPECT_EQ(gCamera.positionInterp.endTime, 0u) << c.ms;
        EXPECT_EQ(gCamera.lookAtInterp.endTime - gCamera.lookAtInterp.startTime, c.ms) << c.ms;
        EXPECT_EQ(gCamera.lookAtInterp.hold != 0, c.starts) << c.ms;
        if (c.starts) {
            EXPECT_FLOAT_EQ(gCamera.lookAtInterp.to.z, 6.0f);
            EXPECT_EQ(gCamera.lookAtInterp.eased, 2);
        }
    }
}

TEST_F(CameraCall, PointsThatAreNotNumbersAreRefusedWithALogLine)
{
    JoinAndSpawn();
    DebugLog_SetSink(CaptureLog);
    SendPoint(RPC_CAMERA_SET_POSITION, 1.0f, 2.0f, 3.0f);
    SendPoint(RPC_CAMERA_SET_POSITION, NAN, 2.0f, 3.0f);
    SendPoint(RPC_CAMERA_LOOK_AT, 4.0f, INFINITY, 6.0f);
    EXPECT_FLOAT_EQ(gCamera.fixedPosition.x, 1.0f);
    EXPECT_FALSE(gCamera.lookAtFixedPoint);
    EXPECT_TRUE(gCamera.followsPlayer);
    EXPECT_TRUE(Logged("RPC_CAMERA_SET_POSITION: place of nan"));
    EXPECT_TRUE(Logged("RPC_CAMERA_LOOK_AT: place of inf"));
    // A look-at move with a non-number end point starts nothing.
    BitStream move;
    move.WriteBitZero();
    for (float v : {0.0f, 0.0f, 0.0f, 1.0f, -INFINITY, 1.0f})
        WriteFloat(move, v);
    BitStream_WriteU32(move, 500);
    BitStream_WriteU8(move, 2);
    Send(RPC_CAMERA_MOVE, move);
    EXPECT_EQ(gCamera.lookAtInterp.endTime, 0u);
    EXPECT_FALSE(gCamera.lookAtInterp.hold);
}

TEST_F(CameraCall, OutOfTheGameTheCameraHoldsItsFixedShot)
{
    NetGameServices plain;
    plain.HoldOutOfGameView();
    gCamera.Update();
    EXPECT_EQ(gCamera.ActiveMode(), 15);
    const CVector at(427.63f, 242.1f, 12.9f);
    EXPECT_NEAR((gCamera.matrix.position - at).Magnitude(), 0.0f, 1e-3f);
    EXPECT_NEAR(DotProduct(gCamera.GetForward(), Towards(at, CVector(424.2f, 245.7f, 13.2f))), 1.0f, 1e-5f);
}

}  // namespace
