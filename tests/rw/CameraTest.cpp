/*
 * Checks camera visibility, the current camera and world, and which lights reach an atomic, on an
 * engine started by the base fixture with the world plugin attached. The frustum tests pass
 * bounding spheres through the matrix of the camera's frame and compare the class returned. The
 * later tests link cameras, lights and an atomic's frame by hand and read the world's lists back.
 * Objects are destroyed in the test that made them, a camera or light before the frame it sits on.
 */
#include "RwFixture.h"

#include "platform/rw/Camera.h"
#include "platform/rw/Clump.h"

using namespace rw;

namespace {

class CameraTest : public rwtest::EngineTest {
protected:
    // Worlds, and the links that cameras and lights hold to them, come from this plugin. It has to
    // be attached before such objects are created.
    void attachPlugins() override { ASSERT_TRUE(World::pluginAttach()); }
};

// Turns the result into a word, so a failing row reads "outside" against "boundary" instead of two
// numbers. A value that is neither of those two reads as "inside".
const char* resultName(int r)
{
    return r == Camera::SPHEREOUTSIDE ? "outside" : r == Camera::SPHEREBOUNDARY ? "boundary" : "inside";
}

}  // namespace

// In perspective the half width at depth z is 0.5 z and the half height 0.25 z: at z = 10 they are
// 5 and 2.5, so x = 5 lies on the edge while y = 4 is out. A parallel view keeps 0.5 at every
// depth, so x = 5 is out even at 90. At the near plane, a centre at 0.5 with radius 0.2 reaches
// 0.7 and stays out, but with radius 0.6 it reaches 1.1 and crosses.
TEST_F(CameraTest, FrustumSphereTestTable)
{
    struct Case {
        const char* what;
        int projection;
        // Without an offset the half width at z = 1.5 is 0.75, which would put x = 1.0 outside and
        // x = -0.5 inside. The offset of 1 in the last two rows turns both results around.
        V2d offset;
        Sphere sphere;  // in camera space: x right, y up, z along the view
        int expected;
    };
    // View window (0.5, 0.25), near 1, far 100.
    const Case cases[] = {
        {"ahead, well inside", Camera::PERSPECTIVE, {0, 0}, {{0, 0, 10}, 1}, Camera::SPHEREINSIDE},
        {"behind the camera", Camera::PERSPECTIVE, {0, 0}, {{0, 0, -10}, 1}, Camera::SPHEREOUTSIDE},
        {"closer than the near plane", Camera::PERSPECTIVE, {0, 0}, {{0, 0, 0.5f}, 0.2f}, Camera::SPHEREOUTSIDE},
        {"touching the near plane", Camera::PERSPECTIVE, {0, 0}, {{0, 0, 0.5f}, 0.6f}, Camera::SPHEREBOUNDARY},
        {"beyond the far plane", Camera::PERSPECTIVE, {0, 0}, {{0, 0, 102}, 1}, Camera::SPHEREOUTSIDE},
        {"across the far plane", Camera::PERSPECTIVE, {0, 0}, {{0, 0, 100}, 1}, Camera::SPHEREBOUNDARY},
        {"right of the window", Camera::PERSPECTIVE, {0, 0}, {{8, 0, 10}, 1}, Camera::SPHEREOUTSIDE},
        {"on the right edge", Camera::PERSPECTIVE, {0, 0}, {{5, 0, 10}, 1}, Camera::SPHEREBOUNDARY},
        {"left of the window", Camera::PERSPECTIVE, {0, 0}, {{-8, 0, 10}, 1}, Camera::SPHEREOUTSIDE},
        {"above: the window is narrower in y", Camera::PERSPECTIVE, {0, 0}, {{0, 4, 10}, 1}, Camera::SPHEREOUTSIDE},
        {"below but within x's reach", Camera::PERSPECTIVE, {0, 0}, {{0, -2, 10}, 0.2f}, Camera::SPHEREINSIDE},
        {"window grows with distance", Camera::PERSPECTIVE, {0, 0}, {{40, 0, 90}, 1}, Camera::SPHEREINSIDE},
        {"parallel: window does not grow", Camera::PARALLEL, {0, 0}, {{5, 0, 90}, 1}, Camera::SPHEREOUTSIDE},
        {"parallel: inside the box", Camera::PARALLEL, {0, 0}, {{0.2f, 0.1f, 50}, 0.01f}, Camera::SPHEREINSIDE},
        {"offset shifts the frustum", Camera::PERSPECTIVE, {1, 0}, {{1.0f, 0, 1.5f}, 0.1f}, Camera::SPHEREINSIDE},
        {"offset: the other side is cut", Camera::PERSPECTIVE, {1, 0}, {{-0.5f, 0, 1.5f}, 0.1f}, Camera::SPHEREOUTSIDE},
    };
    // The camera frame: moved and turned, so the table's camera-space spheres are mapped
    // to world space through it.
    Frame* frame = Frame::create();
    frame->rotate({0, 1, 0}, 90, COMBINEREPLACE);
    // Applied after the turn, so the camera stands at exactly (100, 5, -3). Combined the other way
    // round, the offset itself would be turned.
    frame->translate({100, 5, -3}, COMBINEPOSTCONCAT);
    Camera* cam = Camera::create();
    cam->setFrame(frame);
    cam->setViewWindow({0.5f, 0.25f});
    cam->setNearPlane(1);
    cam->setFarPlane(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One camera serves every row, so projection and offset are set again each time; otherwise
        // a row would inherit them from the row before.
        cam->setProjection(c.projection);
        cam->setViewOffset(c.offset);
        // The radius carries over unchanged because the frame turns and moves but does not scale.
        Sphere world = {transformPoint(c.sphere.center, *frame->getLTM()), c.sphere.radius};
        EXPECT_STREQ(resultName(cam->frustumTestSphere(world)), resultName(c.expected));
    }
    cam->destroy();
    frame->destroy();
}

TEST_F(CameraTest, FrustumFollowsTheFrame)
{
    Frame* frame = Frame::create();
    Camera* cam = Camera::create();
    cam->setFrame(frame);
    cam->setFarPlane(50);
    Sphere s = {{0, 0, 20}, 1};
    EXPECT_EQ(cam->frustumTestSphere(s), Camera::SPHEREINSIDE);
    // The camera is not touched after this point: the new answer has to come from the frame's
    // matrix alone. Half a turn about y puts the sphere at z = 20 behind the camera.
    frame->rotate({0, 1, 0}, 180, COMBINEREPLACE);
    EXPECT_EQ(cam->frustumTestSphere(s), Camera::SPHEREOUTSIDE);
    Frame* parent = Frame::create();
    parent->addChild(frame);
    // The parent's half turn adds to the child's, 180 + 180 = 360 degrees, so the camera looks at
    // the sphere again although its own frame did not change.
    parent->rotate({0, 1, 0}, 180, COMBINEREPLACE);
    EXPECT_EQ(cam->frustumTestSphere(s), Camera::SPHEREINSIDE);
    cam->destroy();
    // Takes the child frame along with the parent, so the child must not be destroyed separately.
    parent->destroyHierarchy();
}

TEST_F(CameraTest, UpdateCallbacksMakeTheCameraCurrent)
{
    // Static because the callbacks are plain function pointers, whose lambdas cannot capture
    // locals. The counts are zeroed by assignment, since statics keep their values if the test is
    // repeated in one process.
    static int begun, ended;
    begun = ended = 0;
    World* world = World::create();
    Camera* cam = Camera::create();
    world->addCamera(cam);
    cam->beginUpdateCB = [](Camera* c) {
        begun++;
        return c;
    };
    cam->endUpdateCB = [](Camera* c) {
        ended++;
        return c;
    };
    cam->beginUpdate();
    EXPECT_EQ(Engine::currentCamera(), cam);
    EXPECT_EQ(Engine::currentWorld(), world);
    cam->endUpdate();
    EXPECT_EQ(Engine::currentCamera(), nullptr);
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(ended, 1);
    cam->destroy();
    EXPECT_EQ(world->cameras, nullptr);
    world->destroy();
}

TEST_F(CameraTest, WorldLightsReachAtomicsByKindAndRange)
{
    World* world = World::create();
    Light* ambient = Light::create(Light::AMBIENT);
    ambient->setColor(0.25f, 0.25f, 0.2f);
    Light* sun = Light::create(Light::DIRECTIONAL);
    Light* off = Light::create(Light::DIRECTIONAL);
    // With its flags cleared the light stays in the world but must not be counted, so one
    // directional light is expected below although two were added.
    off->setFlags(0);
    Light* lamp = Light::create(Light::POINT);
    lamp->radius = 2;
    Frame* lampFrame = Frame::create();
    lampFrame->translate({10, 0, 0}, COMBINEREPLACE);
    lamp->setFrame(lampFrame);
    for (Light* l : {ambient, sun, off, lamp})
        world->addLight(l);

    Atomic* a = Atomic::create();
    a->boundingSphere = {{0, 0, 0}, 1};
    Frame* af = Frame::create();
    a->setFrame(af);
    WorldLights lights;
    // The lamp is 10 away and reaches 2 + 1 = 3 at most, so no local light is expected yet. At 2.5
    // the atomic's centre is still beyond the lamp's radius of 2, and its bounding sphere is what
    // brings it into range.
    world->enumerateLights(a, &lights);
    EXPECT_EQ(lights.numAmbients, 1);
    EXPECT_FLOAT_EQ(lights.ambient.blue, 0.2f);
    EXPECT_EQ(lights.numDirectionals, 1);
    EXPECT_EQ(lights.directionals[0], sun);
    EXPECT_EQ(lights.numLocals, 0);
    af->translate({7.5f, 0, 0}, COMBINEREPLACE);  // now 2.5 away: lamp radius 2 + sphere 1
    world->enumerateLights(a, &lights);
    EXPECT_EQ(lights.numLocals, 1);

    a->destroy();
    af->destroy();
    // Destroyed while still in the world. The list must still begin with the ambient light, the
    // first one added.
    sun->destroy();
    EXPECT_EQ(world->globalLights->inWorldNext, ambient);
    // Detaches the lights without destroying them, so the three that remain are destroyed below.
    world->destroy();
    EXPECT_EQ(lamp->world, nullptr);
    for (Light* l : {ambient, off, lamp})
        l->destroy();
    lampFrame->destroy();
}
