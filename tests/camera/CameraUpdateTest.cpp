/*
 * Drives the game camera frame by frame against a scripted world and checks the target it picks,
 * the matrix it builds and the figures it derives from the view. The fixture installs OnePedWorld
 * as the camera's services, and small processors registered for a mode place the view at points
 * the tests can predict. Those processors are plain functions, so what they need beyond their
 * arguments lives in globals. Two tests skip the whole camera step and run a single camera record
 * through Process(). Entities are lent to the world by raw pointer, so a test clears that pointer
 * before the entity dies.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "CameraTestSupport.h"
#include "src/camera/CamHelpers.h"
#include "src/core/GameSettings.h"
#include "src/world/Entity.h"
#include "src/world/References.h"
#include "tests/camera/CameraTestEntity.h"

namespace {


// A world with one local ped, optionally driving a vehicle.
class OnePedWorld : public CameraServices {
public:
    // Not owned. Null means no such entity, which is how a test takes the ped or vehicle away.
    CEntity* ped = nullptr;
    CEntity* vehicle = nullptr;
    int32_t vehicleType = 0;
    CVector speed{0.0f, 0.0f, 0.0f};
    CEntity* LocalPlayerPed() override { return ped; }
    CEntity* LocalPlayerVehicle() override { return vehicle; }
    int32_t VehicleType(CEntity*) override { return vehicleType; }
    CVector MoveSpeed(CEntity*) override { return speed; }
};

// The rows must have unit length and be mutually perpendicular, each within 1e-4 to allow for
// float rounding.
bool IsOrthonormal(const CMatrix& m)
{
    const CVector rows[3] = {m.right, m.up, m.at};
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(rows[i].Magnitude() - 1.0f) > 1e-4f)
            return false;
        // Starting at i + 1 visits the three distinct pairs once: 0-1, 0-2 and 1-2.
        for (int j = i + 1; j < 3; ++j)
            if (std::fabs(DotProduct(rows[i], rows[j])) > 1e-4f)
                return false;
    }
    return true;
}

// Orbits the target at 5 units, turning a little more each frame, looking at it.
float gOrbitAngle = 0.0f;
void OrbitProcessor(CCam& cam, CVector& target, float)
{
    gOrbitAngle += 0.05f;
    cam.targetPoint = target;
    // The radius of 5 is horizontal; with the 1.5 of height the camera is about 5.22 from the
    // target, and front is set to that length rather than to 1.
    cam.source = target + CVector(5.0f * std::cos(gOrbitAngle), 5.0f * std::sin(gOrbitAngle), 1.5f);
    cam.front = target - cam.source;
    cam.BuildUpVector();
    cam.fov = 70.0f;
}

// Only the position is bad here; front and up are valid, so a refusal has to come from checking
// the source.
void NanProcessor(CCam& cam, CVector&, float)
{
    cam.source = CVector(NAN, 0.0f, 0.0f);
    cam.front = CVector(0.0f, 1.0f, 0.0f);
    cam.up = CVector(0.0f, 0.0f, 1.0f);
    cam.fov = 70.0f;
}

// A global because a processor's signature has no room for it; set it before the update that
// should use it.
float gNarrowFov = 20.0f;
void NarrowProcessor(CCam& cam, CVector& target, float)
{
    // The offset is constant, so the camera moves exactly as far as its target does each frame.
    cam.source = target - CVector(0.0f, 4.0f, 0.0f);
    cam.front = CVector(0.0f, 1.0f, 0.0f);
    cam.BuildUpVector();
    cam.fov = gNarrowFov;
}

class CameraUpdate : public CameraStateGuard {
protected:
    void SetUp() override
    {
        // The base saves the screen size, so it must run before SetScreen changes it.
        CameraStateGuard::SetUp();
        CReferences::Init();
        drawDistance_ = GameSettings::drawDistanceFactor;
        CameraServices_Set(&world_);
        SetScreen(640, 480);
    }
    void TearDown() override
    {
        GameSettings::drawDistanceFactor = drawDistance_;
        // The base detaches world_ and resets the camera, which is why world_ is a fixture member:
        // it is still alive at this point.
        CameraStateGuard::TearDown();
        gOrbitAngle = 0.0f;
    }
    OnePedWorld world_;
    float drawDistance_ = 0.0f;
};

TEST_F(CameraUpdate, AnEmptyWorldLeavesNoTargetAndAnOrthonormalMatrix)
{
    // Replaces the fixture's world, so the camera runs with no services at all.
    CameraServices_Set(nullptr);
    gCamera.Init();
    for (int frame = 0; frame < 3; ++frame) {
        gCamera.Update();
        EXPECT_EQ(gCamera.targetEntity, nullptr);
        EXPECT_TRUE(IsOrthonormal(gCamera.matrix));
    }
}

TEST_F(CameraUpdate, TheCameraTracksAWalkingPedWithAnOrthonormalMatrix)
{
    TestEntity ped(ENTITY_TYPE_PED);
    world_.ped = &ped;
    CCam_SetProcessor(4, OrbitProcessor);
    // Init comes after the ped is in place because it already picks the target, before any Update.
    gCamera.Init();
    ASSERT_EQ(gCamera.targetEntity, &ped);
    for (int frame = 0; frame < 60; ++frame) {
        ped.SetPosition(CVector(0.1f * frame, 2.0f + 0.05f * frame, 10.0f));
        gCamera.Update();
        ASSERT_TRUE(IsOrthonormal(gCamera.matrix)) << frame;
        const CCam& cam = gCamera.ActiveCam();
        EXPECT_EQ(cam.targetEntity, &ped);
        EXPECT_FLOAT_EQ(gCamera.matrix.position.x, cam.source.x);
        EXPECT_FLOAT_EQ(gCamera.renderPosition.y, cam.source.y);
        CVector toPed = ped.GetPosition() - gCamera.matrix.position;
        toPed.Normalise();
        // A dot product above 0.9999 means the view points within about 0.8 degrees of the ped.
        EXPECT_GT(DotProduct(toPed, gCamera.GetForward()), 0.9999f) << frame;
        EXPECT_FLOAT_EQ(gCamera.fov, 70.0f);
    }
    // Beta is the bearing of the camera seen from the ped.
    const CVector d = gCamera.ActiveCam().source - ped.GetPosition();
    EXPECT_NEAR(gCamera.ActiveCam().beta, AngleFromXY(d.x, d.y), 1e-5f);
    // The ped is local and dies before TearDown runs, so the world must let go of it first.
    world_.ped = nullptr;
}

TEST_F(CameraUpdate, APlacementThatIsNotANumberIsRefused)
{
    TestEntity ped(ENTITY_TYPE_PED);
    world_.ped = &ped;
    CCam_SetProcessor(4, OrbitProcessor);
    gCamera.Init();
    // One good frame gives the camera a placement to fall back on.
    gCamera.Update();
    const CMatrix before = gCamera.matrix;
    CCam_SetProcessor(4, NanProcessor);
    gCamera.Update();
    EXPECT_TRUE(IsOrthonormal(gCamera.matrix));
    // NaN equals nothing, so this also fails if the bad position reached the matrix.
    EXPECT_FLOAT_EQ(gCamera.matrix.position.x, before.position.x);
    EXPECT_FLOAT_EQ(gCamera.matrix.up.y, before.up.y);
    EXPECT_TRUE(std::isfinite(gCamera.lodMultiplier));
    EXPECT_TRUE(std::isfinite(gCamera.averageSpeed));
    world_.ped = nullptr;
}

TEST_F(CameraUpdate, TheTargetIsTheVehicleWhileDrivingAndClearsWhenItGoes)
{
    // Held by unique_ptr so that the test can destroy each entity at a chosen moment.
    auto ped = std::make_unique<TestEntity>(ENTITY_TYPE_PED);
    auto car = std::make_unique<TestEntity>(ENTITY_TYPE_VEHICLE);
    world_.ped = ped.get();
    world_.vehicle = car.get();
    world_.vehicleType = 5;
    gCamera.Init();
    EXPECT_EQ(gCamera.targetEntity, car.get());
    gCamera.Update();
    gCamera.Update();
    EXPECT_TRUE(gCamera.targetIsBike);
    world_.vehicle = nullptr;
    // Kept only to compare addresses; it is never dereferenced after the car is destroyed.
    const CEntity* gone = car.get();
    EXPECT_EQ(gCamera.cams[1].targetEntity, gone);
    car.reset();
    EXPECT_EQ(gCamera.targetEntity, nullptr);  // the registered references were cleared
    for (const CCam& cam : gCamera.cams)
        EXPECT_NE(cam.targetEntity, gone);
    gCamera.Update();
    EXPECT_EQ(gCamera.targetEntity, ped.get());
    world_.ped = nullptr;
    ped.reset();
    EXPECT_EQ(gCamera.targetEntity, nullptr);
}

TEST_F(CameraUpdate, AFollowedVehicleDrivesTheSpeedFactorBothWays)
{
    TestEntity car(ENTITY_TYPE_VEHICLE);
    car.m_matrix.up = CVector(0.0f, 1.0f, 0.0f);
    world_.vehicle = &car;
    gCamera.Init();
    world_.speed = CVector(0.0f, 2.0f, 0.0f);
    // The factor approaches its value gradually, so 200 frames let it settle. Equal speeds do not
    // give equal factors: 2 forward ends at 1, 2 backward at -0.5.
    for (int frame = 0; frame < 200; ++frame)
        gCamera.Update();
    EXPECT_NEAR(gCamera.ActiveCam().vehicleSpeedFactor, 1.0f, 1e-3f);
    world_.speed = CVector(0.0f, -2.0f, 0.0f);
    for (int frame = 0; frame < 200; ++frame)
        gCamera.Update();
    EXPECT_NEAR(gCamera.ActiveCam().vehicleSpeedFactor, -0.5f, 1e-3f);
    world_.vehicle = nullptr;
}

TEST_F(CameraUpdate, TheLodMultiplierIsCappedBeforeTheDrawDistance)
{
    TestEntity ped(ENTITY_TYPE_PED);
    world_.ped = &ped;
    CCam_SetProcessor(4, NarrowProcessor);
    GameSettings::drawDistanceFactor = 0.5f;
    struct Case {
        float fov, lod;
    };
    // The values fit 70 / fov, capped at 2.2, then scaled by the draw distance of 0.5. For 20
    // degrees, 3.5 is capped to 2.2 and gives 1.1; capping last would give 1.75. For 35 degrees, 2
    // gives 1.
    const Case cases[] = {{20.0f, 2.2f * 0.5f}, {70.0f, 0.5f}, {35.0f, 1.0f}};
    for (const Case& c : cases) {
        gNarrowFov = c.fov;
        gCamera.Update();
        EXPECT_NEAR(gCamera.lodMultiplier, c.lod, 1e-5f) << c.fov;
        EXPECT_FLOAT_EQ(gCamera.lodMultiplierCopy, gCamera.lodMultiplier);
    }
    world_.ped = nullptr;
}

TEST_F(CameraUpdate, AverageSpeedIsTheMeanStepOverFourFrames)
{
    TestEntity ped(ENTITY_TYPE_PED);
    world_.ped = &ped;
    gNarrowFov = 70.0f;
    CCam_SetProcessor(4, NarrowProcessor);
    gCamera.Init();
    // Eight frames are enough for the four-frame window to hold only steps of 0.5, with the jump
    // to the first placement gone from it.
    for (int frame = 0; frame < 8; ++frame) {
        ped.SetPosition(CVector(0.0f, 0.5f * frame, 0.0f));
        gCamera.Update();
    }
    EXPECT_NEAR(gCamera.averageSpeed, 0.5f, 1e-5f);
    world_.ped = nullptr;
}

TEST_F(CameraUpdate, TheModeTableRunsKeepsOrResetsThePlacement)
{
    CCam_SetProcessor(18, NarrowProcessor);
    for (int mode = 0; mode <= 50; ++mode) {
        CCam& cam = gCamera.cams[1];
        // Every round starts from a fresh record with marker values, so whatever differs after
        // Process() was done by this mode.
        cam.Init();
        cam.mode = static_cast<uint16_t>(mode);
        cam.source = CVector(1.0f, 2.0f, 3.0f);
        cam.front = CVector(1.0f, 0.0f, 0.0f);
        cam.up = CVector(0.0f, 0.0f, 1.0f);
        cam.Process();
        const CamDispatch kind = CCam_DispatchKind(mode);
        EXPECT_EQ(gLastProcessedMode, mode);
        if (mode == 18) {
            EXPECT_EQ(kind, CamDispatch::Processor);
            // The processor turned front from the marker's +x to +y, which shows that it ran.
            EXPECT_FLOAT_EQ(cam.front.y, 1.0f);
        } else if (kind == CamDispatch::Origin) {
            EXPECT_FLOAT_EQ(cam.source.x, 0.0f) << mode;
            EXPECT_FLOAT_EQ(cam.front.y, 1.0f) << mode;
            EXPECT_FLOAT_EQ(cam.up.z, 1.0f) << mode;
        } else {
            EXPECT_EQ(kind, CamDispatch::Keep) << mode;
            EXPECT_FLOAT_EQ(cam.source.x, 1.0f) << mode;
            EXPECT_FLOAT_EQ(cam.front.x, 1.0f) << mode;
        }
    }
    const int origin[] = {0, 5, 10, 13, 19, 20, 21, 24, 25, 26, 27, 30, 31, 47, 50};
    for (int mode : origin)
        EXPECT_EQ(CCam_DispatchKind(mode), CamDispatch::Origin) << mode;
    // Mode 4 belongs here because this test registers no processor for it; a registered one
    // changes the kind, as with 18.
    for (int mode : {1, 2, 12, 37, 4, 46})
        EXPECT_EQ(CCam_DispatchKind(mode), CamDispatch::Keep) << mode;
}

TEST_F(CameraUpdate, TheCheckCounterRunsOneToNineAndFlagsFrameOne)
{
    CCam& cam = gCamera.cams[1];
    cam.Init();
    int due = 0;
    for (int frame = 0; frame < 18; ++frame) {
        cam.Process();
        EXPECT_GE(cam.checkCounter, 1);
        EXPECT_LE(cam.checkCounter, 9);
        due += cam.visibilityCheckDue;
    }
    // Any 18 consecutive frames cover the nine-step cycle twice, so the result does not depend on
    // where the counter starts.
    EXPECT_EQ(due, 2);
}

TEST_F(CameraUpdate, WithTheReferencePoolUsedUpTheCameraFollowsNothingRatherThanADanglingPed)
{
    auto ped = std::make_unique<TestEntity>(ENTITY_TYPE_PED);
    world_.ped = ped.get();
    CReference* saved = CReferences::pEmptyList;
    // An empty free list means the camera cannot register a reference, and an unregistered pointer
    // would not be cleared when the ped dies.
    CReferences::pEmptyList = nullptr;  // every node in use
    gCamera.Init();
    gCamera.Update();
    // The list goes back before the checks, so later frames and tests have nodes again.
    CReferences::pEmptyList = saved;
    EXPECT_EQ(gCamera.targetEntity, nullptr);
    for (const CCam& cam : gCamera.cams)
        EXPECT_EQ(cam.targetEntity, nullptr);
    EXPECT_TRUE(IsOrthonormal(gCamera.matrix));
    // With nodes free again the next frame takes the ped.
    gCamera.Update();
    EXPECT_EQ(gCamera.targetEntity, ped.get());
    world_.ped = nullptr;
    ped.reset();
    // This time the reference was registered, so destroying the ped clears it.
    EXPECT_EQ(gCamera.targetEntity, nullptr);
}

}  // namespace
