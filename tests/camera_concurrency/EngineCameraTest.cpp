// The game camera drives the engine camera on the headless device: its frame matrix,
// near clip and the engine's own sphere test.

#include <cmath>

#include "src/camera/CamHelpers.h"
#include "src/camera/Camera.h"
#include "src/camera/CameraServices.h"
#include "src/world/Entity.h"
#include "src/world/References.h"
#include "src/fakerw/fake.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

namespace {

using namespace devicetest;

// Stands in for a real view mode, so that Update starts from a pose known in advance. The front
// goes in before BuildUpVector, which takes no arguments and works from the cam's own fields.
void StandAtOneTwoThreeLookingNorth(CCam& cam, CVector&, float)
{
    cam.source = CVector(1.0f, 2.0f, 3.0f);
    cam.front = CVector(0.0f, 1.0f, 0.0f);
    cam.BuildUpVector();
    cam.fov = 70.0f;
}

class TestEntity : public CEntity {
public:
    explicit TestEntity(eEntityType type) { SetType(type); }
};

// A flying player with one ped close by.
class CrowdedSky : public CameraServices {
public:
    CEntity* ped = nullptr;
    CEntity* vehicle = nullptr;
    CVector neighbour{0.0f, 0.0f, 0.0f};
    int32_t neighbourState = 0;
    CEntity* LocalPlayerPed() override { return ped; }
    CEntity* LocalPlayerVehicle() override { return vehicle; }
    int32_t VehicleKind(CEntity*) override { return 3; }  // helicopter
    // Reports the neighbour however far away it is, so the camera has to judge distance and state
    // for itself.
    bool FirstNearbyPed(CEntity*, CVector& position, int32_t& state, bool& present) override
    {
        position = neighbour;
        state = neighbourState;
        present = true;
        return true;
    }
};

// A processor is registered as a plain function and cannot capture a local, so the test passes it
// the height through this global.
float gSkyHeight = 3.0f;
void HoverLookingNorth(CCam& cam, CVector&, float)
{
    cam.source = CVector(1.0f, 2.0f, gSkyHeight);
    cam.front = CVector(0.0f, 1.0f, 0.0f);
    cam.BuildUpVector();
    cam.fov = 70.0f;
}

class EngineCamera : public Gl3DeviceTest {
protected:
    void SetUp() override
    {
        Gl3DeviceTest::SetUp();
        // The camera follows entities through registered references: the pool must exist.
        CReferences::Init();
        near_ = gCameraNearClip;
        far_ = gCameraFarClip;
    }
    void TearDown() override
    {
        gCameraNearClip = near_;
        gCameraFarClip = far_;
        // Lets go of the engine camera while the device still exists, which means before the
        // base's TearDown at the end.
        Frame([] { gCamera.SetRwCamera(nullptr); });
        // Modes 4 and 7 are the ones these tests replace; a test that replaces another mode has to
        // clear it here too.
        CCam_SetProcessor(4, nullptr);
        CCam_SetProcessor(7, nullptr);
        // Comes before Init because the services object is a local of the test body and is already
        // destroyed by now; Init must not ask it anything.
        CameraServices_Set(nullptr);
        gCamera.Init();
        gCamera.matrix.SetIdentity();
        CCam_ResetSharedState();
        Gl3DeviceTest::TearDown();
    }
    float near_ = 0.0f, far_ = 0.0f;
};

TEST_F(EngineCamera, TheUpdateWritesTheFrameAndTheClipDistances)
{
    CCam_SetProcessor(4, StandAtOneTwoThreeLookingNorth);
    // The engine camera is read inside the Frame callback and the copies are checked once it has
    // returned.
    CVector at, up, right, pos;
    float nearClip = 0.0f;
    bool ahead = false, behind = true, attached = false;
    Frame([&] {
        gCamera.SetRwCamera(camera);
        attached = gCamera.rwCameraMatrix.m_attachment == RwCameraGetViewMatrix(camera);
        gCamera.Update();
        RwMatrix* m = RwFrameGetMatrix(RwCameraGetFrame(camera));
        at = CVector(m->at.x, m->at.y, m->at.z);
        up = CVector(m->up.x, m->up.y, m->up.z);
        right = CVector(m->right.x, m->right.y, m->right.z);
        pos = CVector(m->pos.x, m->pos.y, m->pos.z);
        nearClip = RwCameraGetNearClipPlane(camera);
        // Makes IsSphereVisible use the engine's frustum. From (1, 2, 3) looking along +y, the
        // first sphere is 10 units ahead and the second 10 behind. The flag is switched off again
        // in the same callback so that it does not outlast the test.
        gCamera.useEngineFrustumTest = true;
        ahead = gCamera.IsSphereVisible(CVector(1.0f, 12.0f, 3.0f), 0.5f);
        behind = gCamera.IsSphereVisible(CVector(1.0f, -8.0f, 3.0f), 0.5f);
        gCamera.useEngineFrustumTest = false;
    });
    EXPECT_TRUE(attached);
    EXPECT_NEAR(at.y, 1.0f, 1e-5f);
    EXPECT_NEAR(up.z, 1.0f, 1e-5f);
    // Only the size of right.x is fixed here; the next check ties its sign to the game's own
    // matrix.
    EXPECT_NEAR(std::fabs(right.x), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(right.x, gCamera.matrix.right.x);
    EXPECT_FLOAT_EQ(pos.x, 1.0f);
    EXPECT_FLOAT_EQ(pos.y, 2.0f);
    EXPECT_FLOAT_EQ(pos.z, 3.0f);
    EXPECT_FLOAT_EQ(nearClip, 0.9f);
    EXPECT_FLOAT_EQ(gCameraNearClip, 0.9f);
    EXPECT_FLOAT_EQ(gCameraFarClip, 100.0f);
    EXPECT_TRUE(ahead);
    EXPECT_FALSE(behind);
}

TEST_F(EngineCamera, HighFlightLiftsTheNearClipAndAPedCloseAheadPullsItIn)
{
    TestEntity ped(ENTITY_TYPE_PED), heli(ENTITY_TYPE_VEHICLE);
    CrowdedSky sky;
    sky.ped = &ped;
    sky.vehicle = &heli;
    sky.neighbour = CVector(1.0f, 30.0f, 0.0f);  // far off: no pull-in
    CameraServices_Set(&sky);
    CCam_SetProcessor(4, HoverLookingNorth);
    // Both modes use the same pose, so the later switch to mode 7 changes the near clip rule and
    // not the position.
    CCam_SetProcessor(7, HoverLookingNorth);
    float high = 0.0f, low = 0.0f, pulled = 0.0f, dead = 0.0f;
    Frame([&] {
        gCamera.SetRwCamera(camera);
        gCamera.Init();
        // The selection keeps the modes set here.
        gCamera.frozen = true;
        gRequestedCamMode = 4;
        // With k = 1 the near clip doubles from 0.9 to 1.8. Back at height 3, (3 - 55) / 60 is
        // negative and the near clip is the plain 0.9 again.
        gSkyHeight = 115.0f;  // k = (115 - 55) / 60 = 1
        gCamera.Update();
        gCamera.Update();
        high = RwCameraGetNearClipPlane(camera);
        gSkyHeight = 3.0f;
        gCamera.Update();
        low = RwCameraGetNearClipPlane(camera);
        // A sniper's view with a ped 1 unit ahead: the near clip stops short of it.
        gCamera.ActiveCam().mode = 7;
        gRequestedCamMode = 7;
        // The camera is at (1, 2, 3), so the ped is 1 unit in front: 1 - 0.35 = 0.65 is the near
        // clip expected.
        sky.neighbour = CVector(1.0f, 3.0f, 3.0f);
        gCamera.Update();
        pulled = RwCameraGetNearClipPlane(camera);
        // Only the state changes and the ped stays where it is, so the return to 0.9 can come from
        // nothing else.
        sky.neighbourState = 55;  // dead peds are ignored
        gCamera.Update();
        dead = RwCameraGetNearClipPlane(camera);
    });
    EXPECT_FLOAT_EQ(high, 1.8f);
    EXPECT_FLOAT_EQ(low, 0.9f);
    EXPECT_NEAR(pulled, 0.65f, 1e-5f);
    EXPECT_FLOAT_EQ(dead, 0.9f);
    // TearDown does not touch this global, so the test puts the height back itself.
    gSkyHeight = 3.0f;
}

}  // namespace
