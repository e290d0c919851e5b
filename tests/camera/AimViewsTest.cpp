// The aiming and sight views of the player on foot, chosen by the weapon's camera mode
// through the mode selection: over the shoulder for free aim, the close orbit, the
// zooming scope and the run-about sight, each turning the ped to the view.

#include <gtest/gtest.h>

#include <cmath>

#include "CameraTestSupport.h"
#include "src/core/ControllerConfig.h"
#include "src/core/Pad.h"
#include "src/core/Timer.h"
#include "src/world/Entity.h"
#include "src/world/References.h"
#include "tests/camera/CameraTestEntity.h"

namespace {

constexpr float kAimPi = 3.14159265358979f;

// A ped with a weapon in hand, its heading written back by the views.
class ArmedPed : public CameraServices {
public:
    CEntity* ped = nullptr;
    int32_t weapon = 30;
    float heading = 0.0f;
    int32_t headingWrites = 0;
    float touchX = 0.0f;
    CEntity* LocalPlayerPed() override { return ped; }
    bool PedHoldsWeapon(CEntity*) override { return true; }
    int32_t PedWeaponType(CEntity*) override { return weapon; }
    float PedHeading(CEntity*) override { return heading; }
    void SetPedHeading(CEntity*, float h) override
    {
        heading = h;
        ++headingWrites;
    }
    bool PedHeadPosition(CEntity* e, CVector& out) override
    {
        out = e->GetPosition() + CVector(0.0f, 0.0f, 0.7f);
        return true;
    }
    bool TouchLookDelta(float& dx, float& dy) override
    {
        dx = touchX;
        dy = 0.0f;
        return true;
    }
    bool WorldLineTest(const CVector&, const CVector&, uint32_t, CEntity*, CVector&, CEntity*& e) override
    {
        e = nullptr;
        return false;
    }
    bool LineOfSightClear(const CVector&, const CVector&, uint32_t) override { return true; }
    bool WorldCeilingTest(const CVector&, float, float&) override { return false; }

    // The head the run-about sights collapse, and the look limit they keep to.
    int32_t headCollapses = 0;
    bool lookLimit = false;
    int32_t lookSide = 0;
    float lookHalfAngle = 0.0f;
    void CollapsePedHead(CEntity*) override { ++headCollapses; }
    bool PedLookLimit(CEntity*, int32_t& side, float& halfAngle) override
    {
        side = lookSide;
        halfAngle = lookHalfAngle;
        return lookLimit;
    }
};

class AimViews : public CameraStateGuard {
protected:
    void SetUp() override
    {
        CameraStateGuard::SetUp();
        CReferences::Init();
        SetScreen(640, 480);
        pad_ = CPad::GetPad(0)->currentState;
        world_.ped = &ped_;
        CameraServices_Set(&world_);
        CCam_RegisterBuiltInProcessors();
        ped_.m_matrix.SetRotateZOnly(0.0f);  // faces +y
        ped_.SetPosition(CVector(0.0f, 0.0f, 1.0f));
        savedMs_ = CTimer::GetTimeInMilliseconds();
        savedStep_ = CTimer::GetTimeStep();
        CTimer::SetTimeInMilliseconds(1000);
        CTimer::SetTimeStep(1.0f);
        gCamera.Init();
        gCamera.pedZoomLevel = 2;
        Step();
    }
    void TearDown() override
    {
        CPad::GetPad(0)->currentState = pad_;
        CTimer::SetTimeInMilliseconds(savedMs_);
        CTimer::SetTimeStep(savedStep_);
        world_ = ArmedPed{};
        CameraStateGuard::TearDown();
    }
    void Step()
    {
        CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + 20);
        gCamera.Update();
    }
    void Aim(int16_t weaponMode, int frames)
    {
        gCamera.SetPlayerWeaponMode(weaponMode, 0, 0);
        CPad::GetPad(0)->currentState.channels[6] = 255;  // the target button held
        for (int i = 0; i < frames; ++i)
            Step();
    }

    ArmedPed world_;
    TestEntity ped_{ENTITY_TYPE_PED};
    CPadState pad_{};
    uint32_t savedMs_ = 0;
    float savedStep_ = 1.0f;
};

// Free aim: the view stands behind the ped and to its right, looks the way the ped
// faces, and a drag turns both the view and the ped.
TEST_F(AimViews, FreeAimLooksOverTheRightShoulderAndTheDragTurnsThePed)
{
    Aim(46, 80);
    ASSERT_EQ(gCamera.ActiveMode(), 46);
    const CVector& p = gCamera.matrix.position;
    EXPECT_LT(p.y, -1.0f) << "behind the ped";
    EXPECT_GT(p.x, 0.0f) << "right of it";
    EXPECT_GT(gCamera.matrix.up.y, 0.9f) << "looking the way it faces";
    EXPECT_FLOAT_EQ(gCamera.ActiveCam().fov, 67.0f);
    const float before = world_.heading;
    world_.touchX = 10.0f;
    for (int i = 0; i < 20; ++i)
        Step();
    world_.touchX = 0.0f;
    EXPECT_GT(world_.headingWrites, 0);
    EXPECT_LT(world_.heading, before - 0.1f) << "a drag to the right turns the ped right";
    const float viewHeading = std::atan2(-gCamera.matrix.up.x, gCamera.matrix.up.y);
    EXPECT_NEAR(world_.heading, viewHeading - 0.016f * kAimPi, 0.05f);
}

// The close aim orbit stands 3.5 from the raised target at level pitch, half a unit to
// the right of the view line.
TEST_F(AimViews, CloseAimOrbitsThreeAndAHalfAwayBesideTheViewLine)
{
    Aim(34, 80);
    ASSERT_EQ(gCamera.ActiveMode(), 34);
    const CCam& cam = gCamera.ActiveCam();
    const CVector t = ped_.GetPosition() + CVector(0.0f, 0.0f, 0.7f);
    const float d = (cam.source - t).Magnitude();
    const float expected = std::sqrt(std::pow(1.5f + 2.0f * std::cos(cam.orbitAlpha), 2.0f) + 0.5f * 0.5f + 0.1f * 0.1f);
    EXPECT_NEAR(d, expected, 0.05f);
    EXPECT_FLOAT_EQ(cam.fov, 70.0f);
}

// The sniper scope: the eye at the head, the green filter, and the zoom button narrows
// the view by 1.0255 a frame down to 15.
TEST_F(AimViews, TheSniperScopeSeesFromTheHeadTintsAndZoomsDownToFifteen)
{
    Aim(7, 3);
    ASSERT_EQ(gCamera.ActiveMode(), 7);
    const CCam& cam = gCamera.ActiveCam();
    EXPECT_NEAR(cam.source.z, 1.0f + 0.7f + 0.1f, 1e-3f);
    EXPECT_GT(cam.front.y, 0.99f) << "where the ped faces";
    EXPECT_EQ(gCamera.filterGreen, 255);
    EXPECT_EQ(gCamera.filterAlpha, 120);
    const float before = cam.fov;
    CPad::GetPad(0)->currentState.channels[14] = 255;
    Step();
    EXPECT_NEAR(cam.fov, before / 1.0255f, 1e-3f);
    for (int i = 0; i < 200; ++i)
        Step();
    EXPECT_FLOAT_EQ(cam.fov, 15.0f);
    CPad::GetPad(0)->currentState.channels[14] = 0;
    CPad::GetPad(0)->currentState.channels[16] = 255;
    for (int i = 0; i < 200; ++i)
        Step();
    EXPECT_FLOAT_EQ(cam.fov, 70.0f);
}

// With the zoom bound to the mouse wheel, a notch of the wheel moves the zoom's goal ten
// degrees in and the view eases there, stopping within half a degree.
TEST_F(AimViews, AWheelNotchMovesTheScopesZoomTenDegreesWhenTheZoomIsOnTheWheel)
{
    Aim(7, 3);
    ASSERT_EQ(gCamera.ActiveMode(), 7);
    const CCam& cam = gCamera.ActiveCam();
    const float before = cam.fov;
    gControllerConfig.SetBinding(7, 4, CONTROLLER_MOUSE);  // zoom in: wheel up
    CPad* pad = CPad::GetPad(0);
    pad->currentState.channels[14] = 255;
    pad->currentState.channels[21] = 255;
    Step();
    pad->currentState.channels[14] = 0;
    pad->currentState.channels[21] = 0;
    EXPECT_LT(before - cam.fov, 10.0f) << "eased, not stepped";
    for (int i = 0; i < 200; ++i)
        Step();
    EXPECT_NEAR(cam.fov, before - 10.0f, 0.5f);
    gControllerConfig.ClearBinding(7, CONTROLLER_MOUSE);
}

// The run-about sight: from the eye height, turned by the drag, the pitch stopping at 60
// degrees up.
TEST_F(AimViews, TheRunAboutSightTurnsWithTheDragAndStopsItsPitchAtSixtyDegrees)
{
    HoldModeForTest(42);
    for (int i = 0; i < 3; ++i)
        Step();
    ASSERT_EQ(gCamera.ActiveMode(), 42);
    CCam& cam = gCamera.ActiveCam();
    EXPECT_NEAR(cam.source.z, 1.0f + 0.59f, 1e-3f);
    EXPECT_GT(cam.front.y, 0.99f);
    cam.orbitAlpha = 2.0f;
    world_.touchX = 0.0f;
    Step();
    EXPECT_FLOAT_EQ(cam.orbitAlpha, 1.0471976f);
    EXPECT_GT(world_.headCollapses, 3) << "the ped's own head is collapsed every frame";
}

// A look limit keeps the run-about sight within its half-angle of the side it names: the
// ped faces +y, so side 1 (its left) is -x; a view turned towards +x stops 1 radian from it.
TEST_F(AimViews, TheRunAboutSightKeepsWithinTheLookLimit)
{
    HoldModeForTest(41);
    for (int i = 0; i < 3; ++i)
        Step();
    ASSERT_EQ(gCamera.ActiveMode(), 41);
    CCam& cam = gCamera.ActiveCam();
    world_.lookLimit = true;
    world_.lookHalfAngle = 1.0f;
    const struct {
        int32_t side;
        float turnedTo, limitedTo;
    } cases[] = {{1, 0.0f, kAimPi - 1.0f}, {1, kAimPi - 0.5f, kAimPi - 0.5f}, {0, -0.2f, kAimPi / 2.0f - 1.0f},
                 {3, 0.7f, 0.7f}, {4, 0.3f, 0.3f}};
    for (const auto& c : cases) {
        world_.lookSide = c.side;
        world_.heading = 0.0f;
        ped_.m_matrix.SetRotateZOnly(0.0f);
        cam.orbitBeta = c.turnedTo;
        Step();
        EXPECT_NEAR(cam.orbitBeta, c.limitedTo, 1e-4f) << "side " << c.side << " turned to " << c.turnedTo;
    }
}

}  // namespace
