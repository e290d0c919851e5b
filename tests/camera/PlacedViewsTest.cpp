// The behind-vehicle ring, the first-person view, the shoulder view and the wheel view,
// each run on one record with a scripted car or ped.

#include <gtest/gtest.h>

#include <cmath>

#include "src/core/Pad.h"
#include "src/world/Entity.h"
#include "tests/camera/PedAndCarCamera.h"

namespace {

constexpr float kPlacedPi = 3.14159265358979f;

class CarAndDriver : public CameraServices {
public:
    CEntity* ped = nullptr;
    CEntity* car = nullptr;
    bool driving = false;
    float throttle = 0.0f;
    float heading = 0.0f;
    CVector velocity{0.0f, 0.0f, 0.0f};
    CEntity* LocalPlayerPed() override { return ped; }
    CEntity* LocalPlayerVehicle() override { return driving ? car : nullptr; }
    int32_t VehicleType(CEntity* e) override { return e == car ? 0 : -1; }
    int32_t VehicleKind(CEntity* e) override { return e == car ? 1 : 0; }
    CVector MoveSpeed(CEntity* e) override { return e == car ? velocity : CVector(0.0f, 0.0f, 0.0f); }
    float VehicleThrottle(CEntity*) override { return throttle; }
    float PedHeading(CEntity*) override { return heading; }
    void SetPedHeading(CEntity*, float h) override { heading = h; }
    bool CollisionBox(CEntity* e, CVector& min, CVector& max) override
    {
        min = CVector(-1.0f, -2.2f, -0.7f);
        max = CVector(1.0f, 2.2f, 0.7f);
        return e == car;
    }
    bool WorldLineTest(const CVector&, const CVector&, uint32_t, CEntity*, CVector&, CEntity*& e) override
    {
        e = nullptr;
        return false;
    }
    bool WorldCeilingTest(const CVector&, float, float&) override { return false; }

    // The ped's head and what the first-person view asks of its bones.
    int32_t state = 0;
    bool attachedHeadView = false;
    bool leaning = false;
    bool hasHead = false;
    CMatrix head;
    CMatrix turnedTo;
    int32_t turns = 0;
    CVector rootGoal{0.0f, 0.0f, 0.0f};
    float rootAmount = 0.0f;
    int32_t PedState(CEntity*) override { return state; }
    bool PedAttachedHeadView(CEntity*) override { return attachedHeadView; }
    bool PedPlaysLeanAnim(CEntity*) override { return leaning; }
    bool PedHeadMatrix(CEntity*, CMatrix& out) override
    {
        out = head;
        return hasHead;
    }
    void TurnPedHeadTo(CEntity*, const CMatrix& rotation) override
    {
        turnedTo = rotation;
        ++turns;
    }
    void PullPedRootTowards(CEntity*, const CVector& goal, float amount) override
    {
        rootGoal = goal;
        rootAmount = amount;
    }
};

class PlacedViews : public PedAndCarCamera<CarAndDriver> {
protected:
    PlacedViews() : PedAndCarCamera(1000) {}
    void SetUp() override
    {
        PedAndCarCamera::SetUp();
        pad_ = CPad::GetPad(0)->currentState;
        gCamera.Init();
    }
    void TearDown() override
    {
        CPad::GetPad(0)->currentState = pad_;
        PedAndCarCamera::TearDown();
    }

    CPadState pad_{};
};

// Too far or too near, the ring puts the view back at 9.95 or 8.5 on its own bearing, at
// 9.95 x sin 25 degrees above the raised target either way.
TEST_F(PlacedViews, TheBehindVehicleRingKeepsItsDistanceAndHeight)
{
    cam_.mode = 3;
    cam_.SetTargetEntity(&car_);
    const struct {
        CVector from;
        float ring;
    } cases[] = {{{0.0f, -20.0f, 1.0f}, 9.95f}, {{0.0f, -3.0f, 1.0f}, 8.5f}};
    for (const auto& c : cases) {
        cam_.source = c.from;
        CVector t = car_.GetPosition();
        cam_.Process_BehindCar(t, kPlacedPi / 2.0f);
        const float flat = std::hypot(cam_.source.x, cam_.source.y);
        EXPECT_NEAR(flat, c.ring, 1e-3f);
        EXPECT_NEAR(cam_.source.y, -c.ring, 1e-3f) << "on its own bearing";
        EXPECT_NEAR(cam_.source.z, 1.6f + 9.95f * 0.42261827f, 1e-3f);
        EXPECT_NEAR(cam_.fov, 70.0f, 0.0f);
    }
}

// A car driving off at an angle swings the ring behind it at a bounded rate; reversing
// starts no swing.
TEST_F(PlacedViews, TheRingSwingsBehindACarDrivingOffButNotOneReversing)
{
    cam_.mode = 3;
    cam_.SetTargetEntity(&car_);
    car_.m_matrix.SetRotateZOnly(-kPlacedPi / 2.0f);  // faces +x
    world_.velocity = CVector(-0.5f, 0.0f, 0.0f);  // reversing
    cam_.source = CVector(0.0f, -9.0f, 1.0f);
    CVector t = car_.GetPosition();
    for (int i = 0; i < 20; ++i)
        cam_.Process_BehindCar(t, 2.0f * kPlacedPi);
    EXPECT_FALSE(cam_.swingingBehind);
    EXPECT_NEAR(cam_.source.x, 0.0f, 1e-3f);
    world_.velocity = CVector(0.5f, 0.0f, 0.0f);
    for (int i = 0; i < 2000 && (i == 0 || cam_.swingingBehind); ++i)
        cam_.Process_BehindCar(t, 2.0f * kPlacedPi);
    EXPECT_FALSE(cam_.swingingBehind);
    EXPECT_LT(cam_.source.x, -8.0f) << "behind the car, west of it";
}

// In a car with the throttle on and no look input the look offset comes back ahead two
// seconds after the player moved it; reversing it swings to the rear instead.
TEST_F(PlacedViews, FirstPersonInACarRecentresTwoSecondsAfterTheLastLook)
{
    world_.driving = true;
    world_.throttle = 1.0f;
    cam_.mode = 16;
    cam_.previousMode = 16;
    cam_.SetTargetEntity(&ped_);
    CVector t = ped_.GetPosition();
    cam_.Process_FirstPerson(t);
    EXPECT_GT(cam_.front.y, 0.99f) << "ahead";
    // Look behind swings the view to the rear.
    CPadState& keys = CPad::GetPad(0)->currentState;
    keys.channels[5] = keys.channels[7] = 255;
    for (int i = 0; i < 40; ++i) {
        Tick();
        cam_.Process_FirstPerson(t);
    }
    EXPECT_LT(cam_.front.y, -0.99f) << "behind";
    keys.channels[5] = keys.channels[7] = 0;
    for (int i = 0; i < 40; ++i) {
        Tick();
        cam_.Process_FirstPerson(t);
    }
    EXPECT_GT(cam_.front.y, 0.99f) << "ahead again once released";
    EXPECT_NEAR(cam_.fov, 100.0f, 1e-3f);
}

// On foot the ped turns with the view; its heading follows the record's own angle.
TEST_F(PlacedViews, FirstPersonOnFootTurnsThePedWithTheView)
{
    cam_.mode = 16;
    cam_.previousMode = 4;
    cam_.SetTargetEntity(&ped_);
    world_.heading = 0.3f;
    CVector t = ped_.GetPosition();
    cam_.Process_FirstPerson(t);
    EXPECT_NEAR(world_.heading, 0.3f, 1e-4f);
    EXPECT_NEAR(std::atan2(-cam_.front.x, cam_.front.y), 0.3f, 1e-4f);
    EXPECT_NEAR(cam_.fov, 100.0f, 1e-3f);
}

// A head bone at (1, 2, 3) whose first axis runs up the head (world z) and whose second
// looks along -x, as a ped's head bone lies.
CMatrix HeadLookingWest()
{
    CMatrix m;
    m.right = CVector(0.0f, 0.0f, 1.0f);
    m.up = CVector(-1.0f, 0.0f, 0.0f);
    m.at = CVector(0.0f, -1.0f, 0.0f);
    m.position = CVector(1.0f, 2.0f, 3.0f);
    return m;
}

// Getting into a car, or held by its attached record, the view is the head bone's: from
// the eye 0.05 up the head and 0.05 ahead, along the bone's second axis with its first as
// up, whatever the look input. Otherwise (on foot) it is not.
TEST_F(PlacedViews, FirstPersonLooksFromTheHeadBoneWhileGettingInOrHeldByItsRecord)
{
    cam_.mode = 16;
    cam_.previousMode = 16;
    cam_.SetTargetEntity(&ped_);
    world_.hasHead = true;
    world_.head = HeadLookingWest();
    const struct {
        const char* what;
        int32_t state;
        bool attached;
        bool headView;
    } cases[] = {{"getting in", 58, false, true},
                 {"getting out", 42, false, true},
                 {"held by its attached record", 1, true, true},
                 {"standing", 1, false, false}};
    for (const auto& c : cases) {
        world_.state = c.state;
        world_.attachedHeadView = c.attached;
        world_.turns = 0;
        CVector t = ped_.GetPosition();
        cam_.Process_FirstPerson(t);
        if (c.headView) {
            EXPECT_NEAR((cam_.source - CVector(0.95f, 2.0f, 3.05f)).Magnitude(), 0.0f, 1e-5f) << c.what;
            EXPECT_NEAR(cam_.front.x, -1.0f, 1e-5f) << c.what;
            EXPECT_NEAR(cam_.up.z, 1.0f, 1e-5f) << c.what;
            EXPECT_EQ(world_.turns, 0) << c.what << ": the head is left as the animation has it";
        } else {
            EXPECT_EQ(world_.turns, 1) << c.what << ": the head turns with the view";
        }
    }
}

// On foot the head turns to the view's pitch about the ped's heading, and the eye sits in
// the turned head: 0.05 up it and 0.05 ahead, or 0.15 up it while the ped leans.
TEST_F(PlacedViews, FirstPersonOnFootTurnsTheHeadWithThePitchAndSeesFromIt)
{
    cam_.mode = 16;
    cam_.previousMode = 16;
    cam_.SetTargetEntity(&ped_);
    cam_.orbitAlpha = 0.4f;
    world_.heading = kPlacedPi / 2.0f;  // facing -x
    world_.hasHead = true;
    world_.head = HeadLookingWest();
    for (bool leaning : {false, true}) {
        world_.leaning = leaning;
        CVector t = ped_.GetPosition();
        cam_.Process_FirstPerson(t);
        const CMatrix& r = world_.turnedTo;
        EXPECT_NEAR((r.up - CVector(-std::cos(0.4f), 0.0f, std::sin(0.4f))).Magnitude(), 0.0f, 1e-4f) << "ahead";
        EXPECT_NEAR((r.at - CVector(std::sin(0.4f), 0.0f, std::cos(0.4f))).Magnitude(), 0.0f, 1e-4f) << "up";
        EXPECT_NEAR((r.right - CVector(0.0f, 1.0f, 0.0f)).Magnitude(), 0.0f, 1e-4f) << "right";
        const CVector eye = leaning ? CVector(1.0f, 2.0f, 3.15f) : CVector(0.95f, 2.0f, 3.05f);
        EXPECT_NEAR((cam_.source - eye).Magnitude(), 0.0f, 1e-5f) << (leaning ? "leaning" : "upright");
    }
}

// Looking back from a car seat the driver leans over: towards (0.3, 0, 0) looking over the
// right shoulder, by as much as the look has passed the side (all of it once behind).
TEST_F(PlacedViews, LookingBackFromACarSeatLeansTheBody)
{
    world_.driving = true;
    world_.throttle = 1.0f;
    cam_.mode = 16;
    cam_.previousMode = 16;
    cam_.SetTargetEntity(&ped_);
    CVector t = ped_.GetPosition();
    cam_.Process_FirstPerson(t);
    EXPECT_EQ(world_.rootAmount, 0.0f) << "no lean looking ahead";
    CPadState& keys = CPad::GetPad(0)->currentState;
    keys.channels[5] = keys.channels[7] = 255;
    for (int i = 0; i < 40; ++i) {
        Tick();
        cam_.Process_FirstPerson(t);
    }
    keys.channels[5] = keys.channels[7] = 0;
    EXPECT_NEAR((world_.rootGoal - CVector(0.3f, 0.0f, 0.0f)).Magnitude(), 0.0f, 1e-6f);
    EXPECT_NEAR(world_.rootAmount, 1.0f, 1e-4f);
    EXPECT_LT(world_.turnedTo.up.y, -0.99f) << "the head turned behind with the view";
}

// The shoulder view stands 2.419 from the ped, beside the line to the subject point,
// never below the ped's feet level.
TEST_F(PlacedViews, TheShoulderViewLooksPastThePedAtTheSubject)
{
    cam_.mode = 11;
    cam_.SetTargetEntity(&ped_);
    gCamera.SetSubjectPoint(CVector(0.0f, 20.0f, -30.0f));
    CVector t = ped_.GetPosition();
    for (int i = 0; i < 100; ++i)
        cam_.Process_PointOverShoulder(t);
    EXPECT_NEAR(std::hypot(cam_.source.x, cam_.source.y), 2.419f, 0.05f);
    EXPECT_LT(cam_.source.y, 0.0f) << "behind the ped";
    EXPECT_GE(cam_.source.z, 1.0f + 0.5f - 0.5f - 1e-3f);
    EXPECT_GT(cam_.front.y, 0.0f) << "towards the subject";
}

// A wall across the street behind the ped (the plane y = -1.5): the line from the subject
// point to the view meets it, and a sphere touches it where it comes within its radius.
class WallBehindThePed : public CarAndDriver {
public:
    static constexpr float kWallY = -1.5f;
    bool WorldLineTest(const CVector& from, const CVector& to, uint32_t, CEntity*, CVector& hit, CEntity*& e) override
    {
        e = nullptr;
        if ((from.y - kWallY) * (to.y - kWallY) > 0.0f || from.y == to.y)
            return false;
        hit = from + (to - from) * ((from.y - kWallY) / (from.y - to.y));
        return true;
    }
    bool WorldSphereTest(const CVector& centre, float radius, uint32_t, CEntity*, CVector& contact, CVector& normal,
                         CEntity*& e) override
    {
        e = nullptr;
        if (std::fabs(centre.y - kWallY) > radius)
            return false;
        contact = CVector(centre.x, kWallY, centre.z);
        normal = CVector(0.0f, centre.y > kWallY ? 1.0f : -1.0f, 0.0f);
        return true;
    }
};

class ShoulderViewByAWall : public PedAndCarCamera<WallBehindThePed> {
protected:
    ShoulderViewByAWall() : PedAndCarCamera(1000) {}
    void SetUp() override
    {
        PedAndCarCamera::SetUp();
        gCamera.Init();
    }
};

// The wall cuts the line from the subject point to the view behind the ped, and the point
// where the wall is touched lies on the line from the subject through the ped: the side
// angle closes to 0 and the view comes in to half its distance, straight behind the ped
// and in front of the wall, raised by half a unit.
TEST_F(ShoulderViewByAWall, TheShoulderViewMovesInToSeePastAWall)
{
    cam_.mode = 11;
    cam_.SetTargetEntity(&ped_);
    gCamera.SetSubjectPoint(CVector(0.0f, 20.0f, 1.0f));
    CVector t = ped_.GetPosition();
    cam_.Process_PointOverShoulder(t);
    EXPECT_NEAR(std::hypot(cam_.source.x, cam_.source.y), 2.419f * 0.5f, 1e-3f);
    EXPECT_NEAR(cam_.source.x, 0.0f, 1e-3f) << "straight behind the ped";
    EXPECT_GT(cam_.source.y, WallBehindThePed::kWallY) << "in front of the wall";
    EXPECT_GT(cam_.front.y, 0.99f);
}

// The wheel view sits outside the car's left side looking along it, rolling within 0.4.
TEST_F(PlacedViews, TheWheelViewRidesOnTheLeftSideAndRollsSlowly)
{
    cam_.mode = 14;
    cam_.SetTargetEntity(&car_);
    for (uint32_t ms : {0u, 32768u, 65536u, 100000u}) {
        CTimer::SetTimeInMilliseconds(ms);
        EXPECT_TRUE(cam_.Process_Wheel());
        EXPECT_NEAR(cam_.source.x, -1.33f, 1e-3f);
        EXPECT_NEAR(cam_.source.y, -2.3f, 1e-3f);
        EXPECT_GT(cam_.front.y, 0.99f);
        EXPECT_LE(std::fabs(std::asin(std::fmin(std::fabs(cam_.up.x), 1.0f))), 0.4f + 1e-3f);
    }
}

// The fixed view under water tints the screen with the water's colour cut to length 10
// (strength 20, type 2); above the surface, or with no water known, it leaves the filter.
TEST_F(PlacedViews, TheFixedViewUnderWaterTintsTheScreen)
{
    struct Case {
        float sourceZ;
        bool water;
        int32_t red, green, blue, alpha, type;
    };
    // Water surface at 0; colour (30.7, 40.2, 0.9): truncated (30, 40, 0), length 50, so (6, 8, 0).
    const Case cases[] = {
        {-2.0f, true, 6, 8, 0, 20, 2},
        {1.0f, true, 1, 2, 3, 4, 5},
        {-2.0f, false, 1, 2, 3, 4, 5},
    };
    const CCam::WaterQuery saved = CCam::ms_water;
    for (const Case& c : cases) {
        CCam::ms_water.level = c.water ? [](const CVector&, float* level) {
            *level = 0.0f;
            return true;
        }
                                       : [](const CVector&, float*) { return false; };
        CCam::ms_water.colour = [](float* rgb) {
            rgb[0] = 30.7f;
            rgb[1] = 40.2f;
            rgb[2] = 0.9f;
        };
        gCamera.SetScreenFilter(1, 2, 3, 4, 5);
        cam_.fixedSource = CVector(0.0f, -10.0f, c.sourceZ);
        cam_.Process_Fixed(CVector(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(gCamera.filterRed, c.red) << c.sourceZ << " " << c.water;
        EXPECT_EQ(gCamera.filterGreen, c.green);
        EXPECT_EQ(gCamera.filterBlue, c.blue);
        EXPECT_EQ(gCamera.filterAlpha, c.alpha);
        EXPECT_EQ(gCamera.filterType, c.type);
    }
    CCam::ms_water = saved;
    gCamera.ResetScreenFilter();
}

}  // namespace

namespace {

// A boat with a side-view height of 3 and a driver whose bone 17 sits at (0, 0.5, 2).
class BoatAndDriver : public CarAndDriver {
public:
    float sideHeight = 3.0f;
    bool boatRecord = true;
    bool driver = true;
    uint32_t areaFlags = 0;
    bool linked = false;
    int32_t VehicleType(CEntity* e) override { return e == car ? 1 : -1; }
    int32_t VehicleKind(CEntity* e) override { return e == car ? 4 : 0; }
    bool BoatSideViewHeight(CEntity* e, float& h) override
    {
        h = sideHeight;
        return e == car && boatRecord;
    }
    bool VehicleDriverBonePosition(CEntity* e, int32_t node, CVector& out) override
    {
        out = CVector(0.0f, 0.5f, 2.0f);
        return e == car && driver && node == 17;
    }
    uint32_t WorldCurrentAreaFlags() override { return areaFlags; }
    bool PedLinkedToVehicleOrObject(CEntity*) override { return linked; }
};

class BoatViews : public PlacedViews {
protected:
    void SetUp() override
    {
        PlacedViews::SetUp();
        CameraServices_Set(&boat_);
        boat_.ped = &ped_;
        boat_.car = &car_;
    }
    void TearDown() override
    {
        CameraServices_Set(nullptr);
        PlacedViews::TearDown();
    }
    BoatAndDriver boat_;
};

}  // namespace

// Behind a boat the side views look from the boat's own height above it, unless the area
// says otherwise or the boat has no record; the view then keeps its own height.
TEST_F(BoatViews, BehindABoatTheSideViewsLookFromTheBoatsHeight)
{
    const struct {
        bool record;
        uint32_t flags;
        float z;
    } cases[] = {{true, 0u, 1.0f + 3.0f}, {true, 4u, 6.0f}, {false, 0u, 6.0f}, {true, 2u, 1.0f + 3.0f}};
    for (const auto& c : cases) {
        boat_.boatRecord = c.record;
        boat_.areaFlags = c.flags;
        for (bool left : {true, false}) {
            CCam cam_;
            cam_.mode = 22;
            cam_.SetTargetEntity(&car_);
            cam_.source = CVector(0.0f, -10.0f, 6.0f);
            cam_.targetPoint = car_.GetPosition();
            left ? cam_.LookLeft() : cam_.LookRight();
            EXPECT_NEAR(cam_.source.z, c.z, 1e-4f) << c.record << " " << c.flags;
            EXPECT_NEAR(cam_.source.x, left ? 9.0f : -9.0f, 1e-3f) << "beside the boat, looking across it";
            EXPECT_TRUE(left ? cam_.lookedLeft : cam_.lookedRight);
            cam_.SetTargetEntity(nullptr);
        }
    }
}

// In first person in a boat the eye is the driver's, 0.7 (left) or 0.3 (right) along the
// boat's right axis and 0.2 up; without a driver the view only sinks by 0.5.
TEST_F(BoatViews, InFirstPersonTheSideViewsLookFromTheDriversEye)
{
    const struct {
        bool driver, left;
        CVector source;
        float frontX;
    } cases[] = {{true, true, {0.7f, 0.5f, 2.2f}, -1.0f},
                 {true, false, {0.3f, 0.5f, 2.2f}, 1.0f},
                 {false, true, {0.0f, 0.0f, 1.5f}, -1.0f}};
    for (const auto& c : cases) {
        boat_.driver = c.driver;
        CCam cam_;
        cam_.mode = 16;
        cam_.SetTargetEntity(&car_);
        cam_.source = CVector(0.0f, 0.0f, 2.0f);
        c.left ? cam_.LookLeft() : cam_.LookRight();
        EXPECT_NEAR((cam_.source - c.source).Magnitude(), 0.0f, 1e-4f) << c.driver << c.left;
        EXPECT_NEAR(cam_.front.x, c.frontX, 1e-4f);
        cam_.SetTargetEntity(nullptr);
    }
}

// The shoulder view's pitch chases its slope four times slower while the ped rides or
// stands on a vehicle or an object.
TEST_F(BoatViews, TheShoulderViewChasesSlowerOnAVehicle)
{
    float speeds[2] = {};
    for (bool linked : {false, true}) {
        boat_.linked = linked;
        CCam cam_;
        cam_.mode = 11;
        cam_.SetTargetEntity(&ped_);
        gCamera.SetSubjectPoint(CVector(0.0f, 20.0f, -30.0f));
        CVector t = ped_.GetPosition();
        cam_.Process_PointOverShoulder(t);
        speeds[linked] = cam_.orbitAlphaSpeed;
        cam_.SetTargetEntity(nullptr);
    }
    ASSERT_NE(speeds[0], 0.0f);
    EXPECT_NEAR(speeds[1] / speeds[0], 0.035f * 0.0075f / (0.07f * 0.015f), 1e-4f);
}
