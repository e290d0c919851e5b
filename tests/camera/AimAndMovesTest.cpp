// Where the player aims (the crosshair ray and pitch, the look queries, the weapon's
// mode) and the server's timed moves of the position and the look-at point.

#include <gtest/gtest.h>

#include <cmath>

#include "CameraTestSupport.h"
#include "src/core/Pad.h"
#include "src/core/Timer.h"
#include "src/world/Entity.h"
#include "src/world/References.h"

namespace {

class AimedPed : public CEntity {
public:
    AimedPed() { SetType(ENTITY_TYPE_PED); }
};

class Aim : public CameraStateGuard {
protected:
    void SetUp() override
    {
        CameraStateGuard::SetUp();
        CReferences::Init();
        pad_ = *CPad::GetPad(0);
        savedMs_ = CTimer::GetTimeInMilliseconds();
        SetScreen(640, 480);
        gCamera.Init();
    }
    void TearDown() override
    {
        *CPad::GetPad(0) = pad_;
        CTimer::SetTimeInMilliseconds(savedMs_);
        CameraStateGuard::TearDown();
    }
    // The active record at the origin looking along front with the given view.
    static void Look(const CVector& front, float fov)
    {
        CCam& cam = gCamera.ActiveCam();
        cam.source = CVector(0.0f, 0.0f, 0.0f);
        cam.front = front;
        cam.BuildUpVector();
        cam.fov = fov;
    }
    CPad pad_;
    uint32_t savedMs_ = 0;
};

TEST_F(Aim, AtTheScreenCentreTheRayRunsAlongTheFrontThroughTheNearestPoint)
{
    gCrosshairX = gCrosshairY = 0.5f;
    struct Case {
        CVector front;
        float pitch;
    };
    const Case cases[] = {
        {{0.0f, 1.0f, 0.0f}, 0.0f},
        {{0.0f, 0.8660254f, 0.5f}, -0.5235988f},
        {{0.6f, 0.0f, -0.8f}, 0.9272952f},
    };
    for (const Case& c : cases) {
        Look(c.front, 70.0f);
        EXPECT_NEAR(gCamera.GetAimPitch(), c.pitch, 1e-5f);
        CVector start, end;
        ASSERT_TRUE(gCamera.GetAimRay(start, end, 100.0f, 3.0f, 4.0f, 5.0f));
        CVector d = end - start;
        EXPECT_NEAR(d.Magnitude(), 100.0f, 1e-3f);
        d.Normalise();
        EXPECT_NEAR(DotProduct(d, gCamera.ActiveCam().front), 1.0f, 1e-5f);
        // The start is the point of the ray nearest to the shooter's point.
        EXPECT_NEAR(DotProduct(CVector(3.0f, 4.0f, 5.0f) - start, d), 0.0f, 1e-4f);
    }
    // A front a hair above straight up is clamped before asin.
    gCamera.ActiveCam().front = CVector(0.0f, 0.0f, 1.0000001f);
    EXPECT_NEAR(gCamera.GetAimPitch(), -1.5707964f, 1e-5f);
}

TEST_F(Aim, TheOffCentreCrosshairTiltsTheRayUpAndRight)
{
    Look(CVector(0.0f, 1.0f, 0.0f), 70.0f);
    CVector start, end;
    ASSERT_TRUE(gCamera.GetAimRay(start, end, 10.0f, 0.0f, 0.0f, 0.0f));
    const CVector d = end - start;
    // Up by tan(70 x 0.07 x 0.9 deg), right by tan(4/3 x 70 x 0.03 x 0.9 deg), before normalising.
    const float up = std::tan(70.0f * 0.07f * 0.9f * 3.14159265f / 180.0f);
    const float right = std::tan(4.0f / 3.0f * 70.0f * 0.03f * 0.9f * 3.14159265f / 180.0f);
    EXPECT_NEAR(d.z / d.y, up, 1e-4f);
    EXPECT_NEAR(d.x / d.y, right, 1e-4f);
    EXPECT_NEAR(gCamera.GetAimPitch(), -(70.0f * 0.07f * 0.9f * 3.14159265f / 180.0f), 1e-5f);
    // Looking behind with the aim channel held: along the target's forward from the point.
    AimedPed ped;
    gCamera.ActiveCam().SetTargetEntity(&ped);
    ped.m_matrix.up = CVector(1.0f, 0.0f, 0.0f);
    CPad* pad = CPad::GetPad(0);
    pad->disabled = 0;
    pad->currentState.channels[19] = 255;
    EXPECT_FALSE(gCamera.GetAimRay(start, end, 10.0f, 1.0f, 2.0f, 3.0f));
    EXPECT_NEAR((start - CVector(1.0f, 2.0f, 3.0f)).Magnitude(), 0.0f, 1e-6f);
    EXPECT_NEAR((end - CVector(11.0f, 2.0f, 3.0f)).Magnitude(), 0.0f, 1e-5f);
    gCamera.ActiveCam().SetTargetEntity(nullptr);
}

TEST_F(Aim, LookAndWeaponQueriesAnswerByMode)
{
    struct Look {
        uint16_t mode;
        int32_t direction;
        int32_t answer;
        bool forward, aside;
    };
    const Look looks[] = {
        {4, 0, 0, false, false},  {16, 3, 3, true, false}, {16, 1, 1, false, true},
        {18, 2, 2, false, false}, {22, 0, 0, false, false}, {3, 1, 3, false, false},
    };
    for (const Look& l : looks) {
        gCamera.ActiveCam().mode = l.mode;
        gCamera.ActiveCam().lookDirection = l.direction;
        EXPECT_EQ(gCamera.GetLookDirection(), l.answer) << l.mode;
        EXPECT_EQ(gCamera.IsFirstPersonLookingForward(), l.forward) << l.mode;
        EXPECT_EQ(gCamera.IsFirstPersonLookingAside(), l.aside) << l.mode;
    }
    for (int16_t mode = 0; mode <= 46; ++mode) {
        gCamera.filterType = 0;
        gCamera.SetPlayerWeaponMode(mode, 2, 3);
        const bool aim = mode == 7 || mode == 8 || mode == 34 || mode == 44 || mode == 45;
        EXPECT_EQ(gCamera.IsWeaponAimMode(), aim) << mode;
        EXPECT_EQ(gCamera.playerWeaponMinZoom, 2);
        EXPECT_EQ(gCamera.playerWeaponMaxZoom, 3);
        EXPECT_EQ(gCamera.filterType, 2);
    }
}

TEST_F(Aim, TimedMovesEaseFromStartToEndAndHoldTheLastValue)
{
    const CVector from(0.0f, 0.0f, 0.0f), to(10.0f, 0.0f, 0.0f);
    CTimer::SetTimeInMilliseconds(1000);
    gCamera.StartPositionInterpolation(from, to, 1000, 1);
    struct Step {
        uint32_t ms;
        float x;
        bool active;
    };
    // 0.5 + 0.5 sin(270 - 180 t degrees), with pi as 3.1416.
    const Step steps[] = {{1000, 0.0f, true}, {1250, 1.4644661f, true}, {1500, 5.0f, true},
                          {1750, 8.5355339f, true}, {2000, 8.5355339f, false}};
    for (const Step& s : steps) {
        CTimer::SetTimeInMilliseconds(s.ms);
        gCamera.positionInterp.active = 0;
        gCamera.ProcessInterpolations();
        EXPECT_NEAR(gCamera.positionInterp.current.x, s.x, 2e-3f) << s.ms;
        EXPECT_EQ(gCamera.positionInterp.active != 0, s.active) << s.ms;
    }
    // Linear, 1 ms long, held: it ends on the next frame and stays where it was.
    gCamera.StartLookAtInterpolation(from, to, 1, 0);
    gCamera.lookAtInterp.hold = 1;
    gCamera.ProcessInterpolations();
    EXPECT_FLOAT_EQ(gCamera.lookAtInterp.current.x, 0.0f);
    CTimer::SetTimeInMilliseconds(2001);
    gCamera.lookAtInterp.active = 0;
    gCamera.ProcessInterpolations();
    EXPECT_TRUE(gCamera.lookAtInterp.active);
    EXPECT_FLOAT_EQ(gCamera.lookAtInterp.current.x, 0.0f);
    gCamera.ClearServerCameraState();
    EXPECT_FALSE(gCamera.lookAtInterp.hold);
    EXPECT_EQ(gCamera.lookAtInterp.eased, 1);
}

TEST_F(Aim, TheMovesPlaceTheServersFixedView)
{
    CCam_RegisterBuiltInProcessors();
    CTimer::SetTimeInMilliseconds(5000);
    Camera_OnServerSetPosition(0.0f, -10.0f, 5.0f);
    Camera_OnServerLookAt(0.0f, 0.0f, 5.0f);
    const float from[3] = {0.0f, -10.0f, 5.0f}, to[3] = {0.0f, -20.0f, 5.0f};
    Camera_OnServerMove(false, from, to, 1000, 7);  // an unknown ease byte still eases
    EXPECT_EQ(gCamera.positionInterp.eased, 2);
    gCamera.Update();
    EXPECT_NEAR(gCamera.matrix.position.y, -10.0f, 1e-4f);
    CTimer::SetTimeInMilliseconds(5500);
    gCamera.Update();
    EXPECT_NEAR(gCamera.matrix.position.y, -15.0f, 2e-3f);
    EXPECT_NEAR(gCamera.GetForward().y, 1.0f, 1e-5f);
    // Past the end the hold keeps the value of the last frame before it.
    CTimer::SetTimeInMilliseconds(7000);
    gCamera.Update();
    EXPECT_NEAR(gCamera.matrix.position.y, -15.0f, 2e-3f);
    // The look-at point swings from one side to the other; the camera stays put.
    const float left[3] = {-10.0f, 0.0f, 5.0f}, right[3] = {10.0f, 0.0f, 5.0f};
    Camera_OnServerMove(true, left, right, 1000, 2);
    gCamera.Update();
    EXPECT_LT(gCamera.GetForward().x, -0.4f);
    CTimer::SetTimeInMilliseconds(7999);
    gCamera.Update();
    EXPECT_GT(gCamera.GetForward().x, 0.4f);
    CTimer::SetTimeInMilliseconds(9000);
    gCamera.Update();
    EXPECT_GT(gCamera.GetForward().x, 0.4f);
    EXPECT_NEAR(gCamera.matrix.position.y, -15.0f, 2e-3f);
    // Times below 1 ms and points that are not numbers change nothing.
    const float bad[3] = {NAN, 0.0f, 0.0f};
    const uint32_t end = gCamera.lookAtInterp.endTime;
    Camera_OnServerMove(true, left, right, 0, 1);
    Camera_OnServerMove(true, bad, right, 100, 1);
    Camera_OnServerSetPosition(INFINITY, 0.0f, 0.0f);
    Camera_OnServerLookAt(0.0f, NAN, 0.0f);
    EXPECT_EQ(gCamera.lookAtInterp.endTime, end);
    EXPECT_FLOAT_EQ(gCamera.fixedPosition.y, -20.0f);
    EXPECT_FLOAT_EQ(gCamera.fixedLookAt.x, 10.0f);
}

}  // namespace
