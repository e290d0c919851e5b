// The chase view of the player's car, and the look steps, through the whole camera step:
// a scripted car in an empty world (or one with a wall) drives where the test says.

#include <gtest/gtest.h>

#include <cmath>

#include "CameraTestSupport.h"
#include "src/core/Pad.h"
#include "src/core/Timer.h"
#include "src/world/Entity.h"
#include "src/world/References.h"
#include "src/core/DebugLog.h"
#include "tests/camera/CameraTestEntity.h"
#include <string>
#include <vector>

namespace {

constexpr float kChasePi = 3.14159265358979f;

// The player's ped sits in the car; the car's box is 2 wide, 4.4 long and 1.4 high.
class DrivenCar : public CameraServices {
public:
    CEntity* ped = nullptr;
    CEntity* car = nullptr;
    CVector velocity{0.0f, 0.0f, 0.0f};
    bool wall = false;  // a wall across y = wallY
    float wallY = 0.0f;
    CEntity* LocalPlayerPed() override { return ped; }
    CEntity* LocalPlayerVehicle() override { return car; }
    int32_t VehicleType(CEntity* e) override { return e == car ? 0 : -1; }
    int32_t VehicleKind(CEntity* e) override { return e == car ? 1 : 0; }
    int32_t ModelIndex(CEntity*) override { return 400; }
    CVector MoveSpeed(CEntity* e) override { return e == car ? velocity : CVector(0.0f, 0.0f, 0.0f); }
    bool CollisionBox(CEntity* e, CVector& min, CVector& max) override
    {
        if (e != car)
            return false;
        min = CVector(-1.0f, -2.2f, -0.7f);
        max = CVector(1.0f, 2.2f, 0.7f);
        return true;
    }
    int32_t VehicleWheelsOnGround(CEntity*) override { return 4; }
    bool WorldLineTest(const CVector& from, const CVector& to, uint32_t kinds, CEntity*, CVector& hit,
                       CEntity*& e) override
    {
        e = nullptr;
        if (!wall || !(kinds & kBuildings) || (from.y - wallY) * (to.y - wallY) >= 0.0f)
            return false;
        const float t = (wallY - from.y) / (to.y - from.y);
        hit = from + (to - from) * t;
        return true;
    }
    bool WorldCeilingTest(const CVector&, float, float&) override { return false; }
};

class ChaseView : public CameraStateGuard {
protected:
    void SetUp() override
    {
        CameraStateGuard::SetUp();
        CReferences::Init();
        SetScreen(640, 480);
        pad_ = CPad::GetPad(0)->currentState;
        world_.ped = &ped_;
        world_.car = &car_;
        CameraServices_Set(&world_);
        CCam_RegisterBuiltInProcessors();
        FaceAlong(CVector(0.0f, 1.0f, 0.0f));
        car_.SetPosition(CVector(0.0f, 0.0f, 1.0f));
        ped_.SetPosition(CVector(0.0f, 0.0f, 1.0f));
        savedMs_ = CTimer::GetTimeInMilliseconds();
        savedStep_ = CTimer::GetTimeStep();
        CTimer::SetTimeInMilliseconds(1000);
        CTimer::SetTimeStep(1.0f);
        gCamera.Init();
    }
    void TearDown() override
    {
        CPad::GetPad(0)->currentState = pad_;
        CTimer::SetTimeInMilliseconds(savedMs_);
        CTimer::SetTimeStep(savedStep_);
        world_ = DrivenCar{};
        CameraStateGuard::TearDown();
    }
    void FaceAlong(CVector forward)
    {
        forward.Normalise();
        car_.m_matrix.up = forward;
        car_.m_matrix.right = CrossProduct(forward, CVector(0.0f, 0.0f, 1.0f));
        car_.m_matrix.at = CVector(0.0f, 0.0f, 1.0f);
    }
    // One frame (20 ms, one time step): the car moves by its velocity, then the camera runs.
    void Step()
    {
        CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + 20);
        car_.SetPosition(car_.GetPosition() + world_.velocity);
        gCamera.Update();
    }
    // The view's heading in the ground plane (math convention).
    static float ViewHeading() { return std::atan2(gCamera.matrix.up.y, gCamera.matrix.up.x); }

    DrivenCar world_;
    TestEntity ped_{ENTITY_TYPE_PED};
    TestEntity car_{ENTITY_TYPE_VEHICLE};
    CPadState pad_{};
    uint32_t savedMs_ = 0;
    float savedStep_ = 1.0f;
};

TEST_F(ChaseView, InACarTheViewRidesBehindAndAboveItLookingAlongIt)
{
    for (int i = 0; i < 80; ++i)
        Step();
    EXPECT_EQ(gCamera.ActiveMode(), 18);
    const CVector& p = gCamera.matrix.position;
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    EXPECT_LT(p.y, -5.0f) << "behind the car";
    EXPECT_GT(p.z, 1.0f) << "above it";
    EXPECT_NEAR(ViewHeading(), kChasePi / 2.0f, 0.01f);
    EXPECT_LT(gCamera.matrix.up.z, 0.0f) << "looking down at it";
}

// The car drives north, then turns east and drives on: the view swings round behind it
// at a bounded rate and ends behind it again.
TEST_F(ChaseView, RoundACornerTheViewSwingsBehindTheCarAgain)
{
    world_.velocity = CVector(0.0f, 0.6f, 0.0f);
    for (int i = 0; i < 80; ++i)
        Step();
    EXPECT_NEAR(ViewHeading(), kChasePi / 2.0f, 0.01f);
    FaceAlong(CVector(1.0f, 0.0f, 0.0f));
    world_.velocity = CVector(0.6f, 0.0f, 0.0f);
    float last = ViewHeading();
    for (int i = 0; i < 200; ++i) {
        Step();
        float change = ViewHeading() - last;
        WrapAngle(change);
        // The rate is at most 0.2 radians a time step, smoothed.
        EXPECT_LE(std::fabs(change), 0.21f) << i;
        last = ViewHeading();
    }
    EXPECT_NEAR(ViewHeading(), 0.0f, 0.05f);
    const CVector d = car_.GetPosition() - gCamera.matrix.position;
    EXPECT_GT(d.x, 4.0f) << "behind the car, west of it";
    EXPECT_NEAR(d.y, 0.0f, 0.5f);
}

TEST_F(ChaseView, AParkedCarDoesNotSwingTheView)
{
    for (int i = 0; i < 80; ++i)
        Step();
    const float before = ViewHeading();
    FaceAlong(CVector(1.0f, 1.0f, 0.0f));
    for (int i = 0; i < 50; ++i)
        Step();
    EXPECT_NEAR(ViewHeading(), before, 1e-4f);
}

TEST_F(ChaseView, SpeedWidensTheViewUpTo100AndItRelaxesTo70)
{
    world_.velocity = CVector(0.0f, 5.0f, 0.0f);
    for (int i = 0; i < 60; ++i)
        Step();
    EXPECT_FLOAT_EQ(gCamera.ActiveCam().fov, 100.0f);
    world_.velocity = CVector(0.0f, 0.0f, 0.0f);
    Step();
    EXPECT_NEAR(gCamera.ActiveCam().fov, 70.0f + 30.0f * std::pow(0.98f, CTimer::GetTimeStep()), 1e-3f);
}

TEST_F(ChaseView, AWallBehindTheCarPullsTheViewInFrontOfIt)
{
    for (int i = 0; i < 80; ++i)
        Step();
    ASSERT_LT(gCamera.matrix.position.y, -3.0f);
    world_.wall = true;
    world_.wallY = -3.0f;
    Step();
    EXPECT_NEAR(gCamera.matrix.position.y, -3.0f, 1e-3f);
}

// Look behind (both look keys) from behind the car puts the view in front of it looking
// back; look left looks across the car to its left (from its right side), never from
// below the roof's edge.
TEST_F(ChaseView, TheLookKeysTurnTheViewBehindAndToTheSide)
{
    for (int i = 0; i < 80; ++i)
        Step();
    CPadState& keys = CPad::GetPad(0)->currentState;
    keys.channels[5] = keys.channels[7] = 255;
    Step();
    EXPECT_EQ(gCamera.ActiveCam().lookDirection, 0);
    EXPECT_GT(gCamera.matrix.position.y, 5.0f) << "in front of the car";
    EXPECT_LT(gCamera.matrix.up.y, -0.9f) << "looking back at it";
    keys.channels[7] = 0;
    Step();
    Step();
    EXPECT_EQ(gCamera.ActiveCam().lookDirection, 1);
    EXPECT_GT(gCamera.matrix.position.x, 5.0f) << "right of the car";
    EXPECT_GE(gCamera.matrix.position.z, 1.0f + 0.7f + 0.1f - 1e-3f);
    EXPECT_LT(gCamera.matrix.up.x, -0.9f) << "looking to the car's left";
    keys.channels[5] = 0;
    Step();
    EXPECT_EQ(gCamera.ActiveCam().lookDirection, 3);
    EXPECT_LT(gCamera.matrix.position.y, -3.0f) << "behind the car again at once";
}

// An upside-down car, and a car standing where the view is, leave a matrix of numbers:
// the view keeps its last good placement.
TEST_F(ChaseView, AnUpsideDownCarOrOneOnTheViewKeepsTheMatrixANumber)
{
    for (int i = 0; i < 80; ++i)
        Step();
    car_.m_matrix.at = CVector(0.0f, 0.0f, -1.0f);
    car_.m_matrix.right = -car_.m_matrix.right;
    for (int i = 0; i < 5; ++i)
        Step();
    const auto finite = [](const CVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    EXPECT_TRUE(finite(gCamera.matrix.position) && finite(gCamera.matrix.up) && finite(gCamera.matrix.at));
    car_.SetPosition(CVector(NAN, 0.0f, 1.0f));
    const CVector before = gCamera.matrix.position;
    Step();
    Step();
    EXPECT_TRUE(finite(gCamera.matrix.position) && finite(gCamera.matrix.up));
    EXPECT_EQ(gCamera.matrix.position, before);
    car_.SetPosition(CVector(0.0f, 10.0f, 1.0f));
    for (int i = 0; i < 80; ++i)
        Step();
    EXPECT_TRUE(finite(gCamera.matrix.position));
    EXPECT_LT(gCamera.matrix.position.y, 10.0f) << "it follows the car again";
}

// A mode whose processor places the view nowhere (a target on the view itself, a look
// vector of no length) keeps the record's last good placement and says so once a run.
std::vector<std::string> gChaseLog;
int gNowhereFrames = 0;
void NowhereProcessor(CCam& cam, CVector& target, float)
{
    if (gNowhereFrames-- > 0) {
        cam.source = target;
        cam.front = target - cam.source;  // no direction
        cam.up = CVector(NAN, 0.0f, 1.0f);
        return;
    }
    cam.source = target - CVector(0.0f, 5.0f, 0.0f);
    cam.front = CVector(0.0f, 1.0f, 0.0f);
    cam.BuildUpVector();
    cam.fov = 70.0f;
}

TEST_F(ChaseView, APlacementWithNoDirectionKeepsTheLastGoodOneAndLogsOnceARun)
{
    CCam_SetProcessor(18, NowhereProcessor);
    for (int i = 0; i < 80; ++i)
        Step();
    const CVector good = gCamera.ActiveCam().source;
    gChaseLog.clear();
    DebugLog_SetSink([](const char* text) { gChaseLog.emplace_back(text); });
    gNowhereFrames = 5;
    for (int i = 0; i < 5; ++i) {
        Step();
        EXPECT_EQ(gCamera.ActiveCam().source, good) << i;
        EXPECT_EQ(gCamera.ActiveCam().front, CVector(0.0f, 1.0f, 0.0f)) << i;
    }
    Step();  // a good frame ends the run
    gNowhereFrames = 2;
    Step();
    Step();
    DebugLog_SetSink(nullptr);
    int lines = 0;
    for (const std::string& line : gChaseLog)
        lines += line.find("placed the view nowhere") != std::string::npos;
    EXPECT_EQ(lines, 2) << "one line for each run of bad frames";
    EXPECT_TRUE(std::isfinite(gCamera.matrix.up.x) && std::isfinite(gCamera.matrix.at.x));
}

}  // namespace
