#include <gtest/gtest.h>

#include <cmath>

#include "CameraTestSupport.h"
#include "src/core/Timer.h"
#include "src/world/Entity.h"
#include "src/world/References.h"
#include "tests/camera/CameraTestEntity.h"

namespace {


class PedWithWall : public CameraServices {
public:
    CEntity* ped = nullptr;
    bool wall = false;
    CVector wallHit{0.0f, 0.0f, 0.0f};
    CVector lastFrom{0.0f, 0.0f, 0.0f};
    CEntity* LocalPlayerPed() override { return ped; }
    bool LineOfSightHit(const CVector& from, const CVector&, CVector& hit) override
    {
        lastFrom = from;
        if (wall)
            hit = wallHit;
        return wall;
    }
};

// The new record: 6 behind and 2 above its target, looking at it.
void BehindProcessor(CCam& cam, CVector& target, float)
{
    cam.targetPoint = target;
    cam.source = target + CVector(0.0f, -6.0f, 2.0f);
    cam.front = target - cam.source;
    cam.BuildUpVector();
    cam.fov = 80.0f;
}

class CameraBlend : public CameraStateGuard {
protected:
    void SetUp() override
    {
        CameraStateGuard::SetUp();
        CReferences::Init();
        savedMs_ = CTimer::GetTimeInMilliseconds();
        world_.ped = &ped_;
        CameraServices_Set(&world_);
        SetScreen(640, 480);
        ped_.SetPosition(CVector(0.0f, 0.0f, 0.0f));
        CCam_SetProcessor(18, BehindProcessor);
        gCamera.Init();
        gCamera.followsPlayer = false;  // keeps the target and the rules of a plain blend
        gCamera.ActiveCam().mode = 18;
        // The old record sat 10 to the side looking at (0, 0, 1) with a 60 degree view.
        gCamera.transitionActive = true;
        gCamera.transitionStartTime = 10000;
        gCamera.transitionDuration = 1000;
        gCamera.transitionTargetDuration = 1000;
        gCamera.transitionSource = CVector(10.0f, 0.0f, 2.0f);
        gCamera.transitionTarget = CVector(0.0f, 0.0f, 1.0f);
        gCamera.transitionUp = CVector(0.0f, 0.0f, 1.0f);
        gCamera.transitionStartFov = 60.0f;
    }
    void TearDown() override
    {
        world_.ped = nullptr;
        CTimer::SetTimeInMilliseconds(savedMs_);
        CameraStateGuard::TearDown();
    }
    void FrameAt(uint32_t ms)
    {
        CTimer::SetTimeInMilliseconds(ms);
        gCamera.Update();
    }
    TestEntity ped_{ENTITY_TYPE_PED};
    PedWithWall world_;
    uint32_t savedMs_ = 0;
};

TEST_F(CameraBlend, TheSourceHoldsThroughTheCarryThenEasesToTheNewRecord)
{
    struct Step {
        uint32_t ms;
        float x, y, fov;
        bool active;
    };
    // Source x from 10 to 0 and y from 0 to -6 over the blend phase (t 0.25 .. 1),
    // halfway at t = 0.625; the view from 60 to 80.
    const Step steps[] = {
        {10000, 10.0f, 0.0f, 60.0f, true}, {10250, 10.0f, 0.0f, 60.0f, true}, {10625, 5.0f, -3.0f, 70.0f, true},
        {11000, 0.0f, -6.0f, 80.0f, true}, {11001, 0.0f, -6.0f, 80.0f, false},
    };
    for (const Step& s : steps) {
        FrameAt(s.ms);
        EXPECT_NEAR(gCamera.matrix.position.x, s.x, 1e-3f) << s.ms;
        EXPECT_NEAR(gCamera.matrix.position.y, s.y, 1e-3f) << s.ms;
        EXPECT_NEAR(gCamera.fov, s.fov, 1e-3f) << s.ms;
        EXPECT_EQ(gCamera.transitionActive, s.active) << s.ms;
        const CMatrix& m = gCamera.matrix;
        EXPECT_NEAR(m.up.Magnitude(), 1.0f, 1e-4f);
        EXPECT_NEAR(DotProduct(m.up, m.at), 0.0f, 1e-4f);
        EXPECT_NEAR(DotProduct(m.right, m.at), 0.0f, 1e-4f);
    }
}

TEST_F(CameraBlend, TheOldChangeCarriesOnAndFadesOutOverTheCarryPhase)
{
    gCamera.transitionSourceCarry = CVector(0.0f, 4.0f, 0.0f);
    gCamera.transitionFovCarry = 10.0f;
    struct Step {
        uint32_t ms;
        float y, fov;
    };
    // The carry ends on the old values themselves: cos ease from 1 at t 0 to 0 at t 0.25.
    const Step steps[] = {{10000, 4.0f, 70.0f}, {10125, 2.0f, 65.0f}, {10250, 0.0f, 60.0f}};
    for (const Step& s : steps) {
        FrameAt(s.ms);
        EXPECT_NEAR(gCamera.matrix.position.y, s.y, 1e-3f) << s.ms;
        EXPECT_NEAR(gCamera.fov, s.fov, 1e-3f) << s.ms;
    }
}

TEST_F(CameraBlend, ZeroFractionsJumpStraightToTheirEndValues)
{
    gCamera.sourceCarryFraction = 0.0f;
    gCamera.sourceBlendFraction = 0.0f;
    gCamera.targetCarryFraction = 0.0f;
    gCamera.targetBlendFraction = 0.0f;
    FrameAt(10000);
    EXPECT_NEAR(gCamera.matrix.position.x, 0.0f, 1e-4f);
    EXPECT_NEAR(gCamera.matrix.position.y, -6.0f, 1e-4f);
    EXPECT_NEAR(gCamera.fov, 80.0f, 1e-4f);
}

TEST_F(CameraBlend, UnderThePlayersControlTheSourceKeepsItsDistanceAndClearsWalls)
{
    gCamera.followsPlayer = true;
    HoldModeForTest(18);
    gCamera.transitionSource = CVector(0.5f, 0.0f, 2.0f);  // too close to the target
    gCamera.transitionTarget = CVector(0.0f, 0.0f, 0.0f);
    CCam_SetProcessor(18, [](CCam& cam, CVector& target, float) {
        cam.targetPoint = target;
        cam.source = target + CVector(0.5f, 0.0f, 2.0f);
        cam.front = target - cam.source;
        cam.BuildUpVector();
        cam.fov = 70.0f;
    });
    FrameAt(10500);
    const CVector& at = gCamera.matrix.position;
    EXPECT_NEAR(std::sqrt(at.x * at.x + at.y * at.y), 1.3f, 1e-4f);
    // A wall between the ped and the new source: the camera stands at the hit.
    world_.wall = true;
    world_.wallHit = CVector(0.2f, 0.0f, 1.0f);
    FrameAt(10600);
    EXPECT_NEAR(gCamera.matrix.position.x, 0.2f, 1e-5f);
    EXPECT_NEAR(gCamera.matrix.position.z, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(world_.lastFrom.x, ped_.GetPosition().x);
    // A hit that is not a number is not used.
    world_.wallHit = CVector(NAN, 0.0f, 0.0f);
    FrameAt(10700);
    EXPECT_TRUE(std::isfinite(gCamera.matrix.position.x));
}

}  // namespace
