/*
 * Runs whole gCamera.Update calls with stub processors in place of the real camera modes, then
 * checks what the update adds to the record they fill. gHeading steers the stub view from the test
 * body, and the pad, the vehicle and the wide screen switches are the other inputs. Several checks
 * compare a frame with the one before it, so those tests run a plain Update first. Heading, pad
 * state and the mode name switch are globals that the fixture sets or restores.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CameraTestSupport.h"
#include "src/core/DebugDraw.h"
#include "src/core/Pad.h"
#include "src/world/Entity.h"
#include "src/world/References.h"
#include "tests/support/TestMath.h"
#include "tests/camera/CameraTestEntity.h"

namespace {



class PedAndCar : public CameraServices {
public:
    CEntity* ped = nullptr;
    CEntity* vehicle = nullptr;
    CEntity* LocalPlayerPed() override { return ped; }
    CEntity* LocalPlayerVehicle() override { return vehicle; }
};

// Looks along the heading gHeading from 4 units south of the target.
float gHeading = 0.0f;
// At heading 0 the view runs along +x from 4 units back on x; at pi / 2 it runs along +y from 4
// units back on y. The front is filled in before the source and the up vector are worked out.
void HeadingProcessor(CCam& cam, CVector& target, float)
{
    cam.targetPoint = target;
    cam.front = CVector(std::cos(gHeading), std::sin(gHeading), 0.0f);
    cam.source = target - cam.front * 4.0f;
    cam.BuildUpVector();
    cam.fov = 60.0f;
}

class CameraSteps : public CameraStateGuard {
protected:
    void SetUp() override
    {
        CameraStateGuard::SetUp();
        CReferences::Init();
        // A test writes straight into the pad's state, so a copy is kept for TearDown.
        pad_ = CPad::GetPad(0)->currentState;
        world_.ped = &ped_;
        CameraServices_Set(&world_);
        SetScreen(640, 480);
        gHeading = 0.0f;
        CCam_SetProcessor(4, HeadingProcessor);
        CCam_SetProcessor(16, HeadingProcessor);
        gCamera.Init();
    }
    void TearDown() override
    {
        CPad::GetPad(0)->currentState = pad_;
        gCameraShowModeName = false;
        // Empties the text queue, so a mode name queued here can't count in a later test.
        DebugText_DrawQueued();
        // Members die in reverse order, ped_ and car_ before world_, so its pointers to them are
        // dropped first.
        world_ = PedAndCar{};
        CameraStateGuard::TearDown();
    }
    PedAndCar world_;
    TestEntity ped_{ENTITY_TYPE_PED};
    TestEntity car_{ENTITY_TYPE_VEHICLE};
    CPadState pad_{};
};

TEST_F(CameraSteps, ATurnOfMoreThanPointThreeRadiansIsACut)
{
    struct Step {
        float heading;
        bool cut;
    };
    // Each heading is judged against the frame before: 0.2 to 0.6 turns 0.4 and cuts, while a
    // second 0.6 turns nothing and clears the flag. From -0.6 to 3.0 is a cut even when measured
    // the short way round, about 2.68.
    const Step steps[] = {{0.0f, false}, {0.2f, false}, {0.6f, true}, {0.6f, false}, {-0.6f, true}, {3.0f, true}};
    // Gives the first step a heading to be compared with.
    gCamera.Update();
    for (const Step& s : steps) {
        gHeading = s.heading;
        gCamera.Update();
        EXPECT_EQ(gCamera.cutThisFrame, s.cut) << s.heading;
    }
}

TEST_F(CameraSteps, LookingBehindOnFootTurnsTheOrientationAndCuts)
{
    gHeading = kPi / 2.0f;  // looking along +y: orientation 0
    gCamera.Update();
    EXPECT_NEAR(gCamera.orientation, 0.0f, 1e-5f);
    EXPECT_EQ(gCamera.ActiveCam().lookDirection, 3);
    // Channel 19 held down asks for the view behind; the look direction goes from 3, ahead, to 0.
    CPad::GetPad(0)->currentState.channels[19] = 255;
    gCamera.Update();
    EXPECT_EQ(gCamera.ActiveCam().lookDirection, 0);
    EXPECT_TRUE(gCamera.ActiveCam().lookedBehind);
    EXPECT_TRUE(gCamera.cutThisFrame);
    // The view looks back along -y from the ped's far side; the orientation turned back
    // by pi still names the way the player faces.
    EXPECT_NEAR(gCamera.matrix.up.x, 0.0f, 1e-3f);
    // The matrix keeps the view direction in up. The limit of -0.95 leaves room for a slight tilt.
    EXPECT_LT(gCamera.matrix.up.y, -0.95f);
    // The processor put the source at y = -4, so 4.5 shows that looking behind replaces its
    // position.
    EXPECT_NEAR(gCamera.matrix.position.y, 4.5f, 1e-3f);
    EXPECT_NEAR(gCamera.matrix.position.z, 1.15f, 1e-3f);
    // The remainder folds whole turns away, so an orientation of 2 pi passes as 0.
    EXPECT_NEAR(std::remainder(gCamera.orientation, 2.0f * kPi), 0.0f, 1e-5f);
    CPad::GetPad(0)->currentState.channels[19] = 0;
    gCamera.Update();
    EXPECT_EQ(gCamera.ActiveCam().lookDirection, 3);
    EXPECT_TRUE(gCamera.cutThisFrame);
    EXPECT_NEAR(gCamera.orientation, 0.0f, 1e-5f);
}

TEST_F(CameraSteps, WideScreenSetsTheBarsAndItsOffSwitchClearsThem)
{
    gCamera.Update();  // the bars take the record's view of the frame before
    gCamera.wideScreen = true;
    gCamera.Update();
    EXPECT_FLOAT_EQ(gCamera.wideScreenBarPercent, 30.0f);
    EXPECT_FLOAT_EQ(gCamera.wideScreenRate, 1.0f);
    // The 60 degree view of the first frame times the 30 percent of the bars, which is 18.
    EXPECT_FLOAT_EQ(gCamera.wideScreenValue, 60.0f * 0.3f);
    // The narrower aspect reaches the frustum in the same frame.
    EXPECT_NEAR(Hud_CurrentScreenAspect(), 1.3333334f * 1.6666666f / 1.7777778f, 1e-5f);
    // The off switch is a request: one Update clears wide screen, the bars and the switch itself.
    gCamera.wideScreenOff = true;
    gCamera.Update();
    EXPECT_FALSE(gCamera.wideScreen);
    EXPECT_FALSE(gCamera.wideScreenOff);
    EXPECT_FLOAT_EQ(gCamera.wideScreenBarPercent, 0.0f);
}

TEST_F(CameraSteps, FirstPersonInAnOverturnedVehicleWashesThePictureOut)
{
    world_.vehicle = &car_;
    car_.m_matrix.at = CVector(0.0f, 0.0f, -1.0f);  // upside down
    gCamera.ActiveCam().mode = 16;
    HoldModeForTest(16);
    // Starts from another type, so the 2 checked below must have been written by the update.
    gCamera.filterType = 0;
    gCamera.Update();
    EXPECT_EQ(gCamera.filterRed, 230);
    EXPECT_EQ(gCamera.filterBlue, 230);
    EXPECT_EQ(gCamera.filterAlpha, 215);
    EXPECT_EQ(gCamera.filterType, 2);
    car_.m_matrix.at = CVector(0.0f, 0.0f, 1.0f);
    gCamera.Update();
    // Once the car is upright the tint goes, but the filter type remains 2.
    EXPECT_EQ(gCamera.filterRed, 0);
    EXPECT_EQ(gCamera.filterType, 2);
}

TEST_F(CameraSteps, TheModeNameShowsOnlyWhenAsked)
{
    DebugText_DrawQueued();
    gCamera.Update();
    EXPECT_EQ(DebugText_Count(), 0);
    gCameraShowModeName = true;
    gCamera.Update();
    EXPECT_EQ(DebugText_Count(), 1);
}

// Ignores the target and stands at a fixed place, far from the active record and with a 40 degree
// view against its 60, so a mix-up of the two would show.
void ThirdCamProcessor(CCam& cam, CVector&, float)
{
    cam.source = CVector(50.0f, 0.0f, 10.0f);
    cam.front = CVector(-1.0f, 0.0f, 0.0f);
    cam.BuildUpVector();
    cam.fov = 40.0f;
}

TEST_F(CameraSteps, TheThirdCamReplacesThePictureAndItsViewButNotTheEye)
{
    CCam_SetProcessor(15, ThirdCamProcessor);
    gCamera.cams[2].mode = 15;
    gCamera.useThirdCam = true;
    gCamera.Update();
    EXPECT_FLOAT_EQ(gCamera.matrix.position.x, 50.0f);
    EXPECT_FLOAT_EQ(gCamera.GetForward().x, -1.0f);
    EXPECT_FLOAT_EQ(gCamera.fov, 40.0f);
    // The active record stands 4 units behind the ped at heading 0.
    EXPECT_FLOAT_EQ(gCamera.renderPosition.x, -4.0f);
    // The matrix and view come from the third cam, while renderPosition stays with the active
    // record.
    EXPECT_FLOAT_EQ(gCamera.renderPosition.x, gCamera.ActiveCam().source.x);
}

}  // namespace
