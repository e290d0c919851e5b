// The view of the player on foot, following a scripted stand-in ped through the
// camera's services: where it stands, what it looks at, how it swings, how wide it sees.

#include <gtest/gtest.h>

#include <cmath>

#include "CameraTestSupport.h"
#include "src/world/Entity.h"
#include "src/world/References.h"

namespace {

class FollowedPed : public CEntity {
public:
    FollowedPed() { SetType(ENTITY_TYPE_PED); }
};

// A ped that walks where the test says, in an empty world.
class WalkingPed : public CameraServices {
public:
    CEntity* ped = nullptr;
    CVector velocity{0.0f, 0.0f, 0.0f};
    float touchX = 0.0f;
    CEntity* LocalPlayerPed() override { return ped; }
    CVector MoveSpeed(CEntity* e) override { return e == ped ? velocity : CVector(0.0f, 0.0f, 0.0f); }
    bool WorldLineTest(const CVector&, const CVector&, uint32_t, CEntity*, CVector&, CEntity*& e) override
    {
        e = nullptr;
        return false;
    }
    bool WorldCeilingTest(const CVector&, float, float&) override { return false; }
    bool TouchLookDelta(float& dx, float& dy) override
    {
        dx = touchX;
        dy = 0.0f;
        return true;
    }
};


class FollowPed : public CameraStateGuard {
protected:
    void SetUp() override
    {
        CameraStateGuard::SetUp();
        CReferences::Init();
        SetScreen(640, 480);
        world_.ped = &ped_;
        CameraServices_Set(&world_);
        CCam_RegisterBuiltInProcessors();
        FaceAlong(CVector(0.0f, 1.0f, 0.0f));
        ped_.SetPosition(CVector(10.0f, 20.0f, 1.0f));
        gCamera.Init();
    }
    void TearDown() override
    {
        world_.ped = nullptr;
        CameraStateGuard::TearDown();
    }
    void FaceAlong(const CVector& forward)
    {
        ped_.m_matrix.up = forward;
        ped_.m_matrix.right = CrossProduct(forward, CVector(0.0f, 0.0f, 1.0f));
        ped_.m_matrix.at = CVector(0.0f, 0.0f, 1.0f);
    }
    // One frame: the ped moves by its velocity, then the camera runs.
    void Step()
    {
        ped_.SetPosition(ped_.GetPosition() + world_.velocity);
        gCamera.Update();
    }
    static void ExpectOrthonormal(const CMatrix& m, int frame)
    {
        EXPECT_NEAR(m.right.Magnitude(), 1.0f, 1e-4f) << frame;
        EXPECT_NEAR(m.up.Magnitude(), 1.0f, 1e-4f) << frame;
        EXPECT_NEAR(m.at.Magnitude(), 1.0f, 1e-4f) << frame;
        EXPECT_NEAR(DotProduct(m.right, m.up), 0.0f, 1e-4f) << frame;
        EXPECT_NEAR(DotProduct(m.right, m.at), 0.0f, 1e-4f) << frame;
        EXPECT_NEAR(DotProduct(m.up, m.at), 0.0f, 1e-4f) << frame;
    }
    // The horizontal part of the view, normalised.
    static CVector Flat(const CVector& v)
    {
        CVector f(v.x, v.y, 0.0f);
        f.Normalise();
        return f;
    }
    FollowedPed ped_;
    WalkingPed world_;
};

TEST_F(FollowPed, AWalkingPedIsTrackedFromBehindWithAnOrthonormalMatrix)
{
    struct Leg {
        CVector direction;
        int frames;
    };
    // North, then a right turn to the east, then back west: the long way round.
    const Leg legs[] = {{{0.0f, 1.0f, 0.0f}, 150}, {{1.0f, 0.0f, 0.0f}, 250}, {{-1.0f, 0.0f, 0.0f}, 300}};
    int frame = 0;
    for (const Leg& leg : legs) {
        FaceAlong(leg.direction);
        world_.velocity = leg.direction * 0.1f;
        float lastBeta = gCamera.ActiveCam().orbitBeta;
        for (int i = 0; i < leg.frames; ++i, ++frame) {
            Step();
            ExpectOrthonormal(gCamera.matrix, frame);
            // The swing: at most 0.2 a time step once the first frame has seeded it.
            float turn = gCamera.ActiveCam().orbitBeta - lastBeta;
            WrapAngle(turn);
            if (frame > 0) {
                EXPECT_LE(std::fabs(turn), 0.2f + 1e-4f) << frame;
            }
            lastBeta = gCamera.ActiveCam().orbitBeta;
            // It always looks at the point 0.6 above the ped.
            const CVector looked = ped_.GetPosition() + CVector(0.0f, 0.0f, 0.6f);
            const CVector toLooked = looked - gCamera.matrix.position;
            EXPECT_NEAR(DotProduct(gCamera.GetForward(), toLooked), toLooked.Magnitude(), 1e-3f) << frame;
        }
        // Settled behind the ped, looking the way it walks.
        EXPECT_GT(DotProduct(Flat(gCamera.GetForward()), leg.direction), 0.99f) << frame;
        EXPECT_EQ(gCamera.ActiveMode(), 4);
    }
}

TEST_F(FollowPed, TheDistanceSpringsToEachZoomLevelsTuning)
{
    struct Case {
        int32_t level;
        float distance;
    };
    // Three times the tuning value of the level (0.75, 1.0, 1.45 in record 0).
    const Case cases[] = {{1, 2.25f}, {2, 3.0f}, {3, 4.35f}};
    for (const Case& c : cases) {
        gCamera.pedZoomLevel = c.level;
        for (int i = 0; i < 600; ++i)
            Step();
        EXPECT_NEAR(gCamera.ActiveCam().maxDistance, c.distance, 0.02f) << c.level;
        EXPECT_FLOAT_EQ(gCamera.ActiveCam().minDistance, 3.5f);
        const CVector looked = ped_.GetPosition() + CVector(0.0f, 0.0f, 0.6f);
        EXPECT_NEAR((gCamera.matrix.position - looked).Magnitude(), c.distance, 0.02f) << c.level;
    }
}

TEST_F(FollowPed, StandingStillTheViewDoesNotSwingWhenThePedTurns)
{
    for (int i = 0; i < 20; ++i)
        Step();
    const float beta = gCamera.ActiveCam().orbitBeta;
    FaceAlong(CVector(1.0f, 0.0f, 0.0f));
    for (int i = 0; i < 50; ++i)
        Step();
    EXPECT_NEAR(gCamera.ActiveCam().orbitBeta, beta, 1e-4f);
    // A request to align puts it behind the ped's new heading.
    gCamera.headingResetPending = true;
    Step();
    EXPECT_NEAR(std::cos(gCamera.ActiveCam().orbitBeta), -1.0f, 1e-3f);
}

TEST_F(FollowPed, RunningWidensTheViewUpTo100AndItRelaxesBackAt098)
{
    world_.velocity = CVector(0.0f, 3.0f, 0.0f);
    float highest = 0.0f;
    for (int i = 0; i < 40; ++i) {
        Step();
        highest = std::fmax(highest, gCamera.ActiveCam().fov);
    }
    EXPECT_FLOAT_EQ(highest, 100.0f);
    world_.velocity = CVector(0.0f, 0.0f, 0.0f);
    float before = gCamera.ActiveCam().fov;
    for (int i = 0; i < 5; ++i) {
        Step();
        EXPECT_NEAR(gCamera.ActiveCam().fov - 70.0f, (before - 70.0f) * 0.98f, 1e-3f);
        before = gCamera.ActiveCam().fov;
    }
    EXPECT_GE(gCamera.ActiveCam().fov, 70.0f);
}

TEST_F(FollowPed, AfterATouchLookThePitchHoldsFor50TimeSteps)
{
    for (int i = 0; i < 200; ++i)
        Step();
    // A swipe turns the view; the player left the pitch high.
    const float beta = gCamera.ActiveCam().orbitBeta;
    world_.touchX = 0.5f;
    Step();
    world_.touchX = 0.0f;
    float turned = gCamera.ActiveCam().orbitBeta - beta;
    WrapAngle(turned);
    EXPECT_LT(turned, -1e-4f);
    gCamera.ActiveCam().orbitAlpha = 0.5f;
    // The ped climbs: the automatic pitch would follow it, but not while the hold lasts.
    world_.velocity = CVector(0.0f, 0.0f, 0.05f);
    for (int i = 0; i < 49; ++i) {
        Step();
        EXPECT_NEAR(gCamera.ActiveCam().orbitAlpha, 0.5f, 1e-4f) << i;
    }
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_GT(gCamera.ActiveCam().orbitAlpha, 0.5f + 1e-3f);
    for (int i = 0; i < 300; ++i) {
        Step();
        // Never outside about -89 to +45 degrees.
        EXPECT_GE(gCamera.ActiveCam().orbitAlpha, -1.553343f);
        EXPECT_LE(gCamera.ActiveCam().orbitAlpha, 0.7853982f);
    }
}

}  // namespace
