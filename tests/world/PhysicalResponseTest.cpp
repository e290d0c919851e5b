/*
 * Checks how a physical body answers contacts with other bodies and with fixed things. The tests
 * build most contacts by hand and set the speeds beforehand, so the expected numbers follow from
 * mass, normal and closing speed. Direct responses change the speeds at once, the averaged
 * response fills sums that the caller divides and adds, and friction goes into pushes that the
 * next control step adds. The last test joins these calls in one loop over a real collision floor.
 * Ped state and sparks come through static callbacks, which the tests set and then clear.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "src/core/Timer.h"
#include "src/world/Building.h"
#include "src/world/Physical.h"
#include "streaming/ColPoint.h"
#include "tests/support/FlatFloor.h"
#include "tests/world/WorldTestSupport.h"

namespace {


// The normal points towards the body whose method is called, so a negative speed along it means
// closing. The first surface stays 0 unless a test changes it on the result.
CColPoint Contact(const CVector& point, const CVector& normal, uint8_t surfaceB = 0)
{
    CColPoint c;
    c.point = point;
    c.normal = normal;
    c.surfaceA = 0;
    c.pieceA = 0;
    c.surfaceB = surfaceB;
    c.pieceB = 0;
    c.depth = 0.0f;
    return c;
}

// The timer and the torque switch are shared by the whole program, so they are reset for the tests
// that follow. The expected values assume a time step of 1.
class PhysicalResponse : public WorldFixture
{
protected:
    PhysicalResponse() { CTimer::Initialise(); }
    ~PhysicalResponse() override
    {
        CTimer::Initialise();
        CWorld::ms_noCollisionTorque = false;
    }

    // Turn mass equals mass, which keeps the effective mass easy to work out by hand.
    static void Body(CPhysical& p, eEntityType type, float mass = 10.0f)
    {
        p.SetType(type);
        p.m_mass = mass;
        p.m_turnMass = mass;
    }
};

int32_t gResponsePedState = 0;
int32_t PhysicalResponseTestPedState(const CPhysical*) { return gResponsePedState; }

// The contact at x = 1 lies on the line between the centres at 0 and 2, so the push has no lever.
// With masses 10 and 30 and no elasticity both end at 10 x 1 / 40 = 0.25; with elasticity 1 equal
// masses swap speeds.
TEST_F(PhysicalResponse, TwoBodiesMeetAtTheirMassWeightedCommonSpeed)
{
    struct Case
    {
        const char* name;
        float massB, elasticity;
        CVector afterA, afterB;
    };
    // A moves at +1 along x into B at rest; the normal points from B to A (-x).
    const Case cases[] = {
        {"equal, inelastic", 10.0f, 0.0f, {0.5f, 0, 0}, {0.5f, 0, 0}},
        {"equal, elastic", 10.0f, 1.0f, {0, 0, 0}, {1, 0, 0}},
        {"three times heavier", 30.0f, 0.0f, {0.25f, 0, 0}, {0.25f, 0, 0}},
    };
    for (const Case& c : cases) {
        CPhysical a, b;
        Body(a, ENTITY_TYPE_OBJECT);
        Body(b, ENTITY_TYPE_OBJECT, c.massB);
        a.m_elasticity = b.m_elasticity = c.elasticity;
        b.SetPosition(CVector(2, 0, 0));
        a.m_moveSpeed = CVector(1, 0, 0);
        float impulseA = 0.0f, impulseB = 0.0f;
        ASSERT_TRUE(a.ApplyCollision(&b, Contact(CVector(1, 0, 0), CVector(-1, 0, 0)), impulseA, impulseB)) << c.name;
        ExpectNear(a.m_moveSpeed, c.afterA, std::string(c.name) + " A");
        ExpectNear(b.m_moveSpeed, c.afterB, std::string(c.name) + " B");
        EXPECT_NEAR(impulseA, impulseB, 1e-4f) << c.name;  // equal and opposite
        EXPECT_EQ(a.m_turnSpeed, CVector(0, 0, 0)) << c.name;  // a head-on push turns nothing
        // This call starts from the speeds the first one left, which are equal or parting.
        EXPECT_FALSE(a.ApplyCollision(&b, Contact(CVector(1, 0, 0), CVector(-1, 0, 0)), impulseA, impulseB))
            << c.name << ": no longer closing";
    }
}

// In state 0, B backing away at -0.5 still leaves A stopped at 0, while B coming at 0.3 carries A
// along at 0.3. In state 11 A's mass counts twice, so it keeps going at -20 / 30 = -0.667.
TEST_F(PhysicalResponse, BetweenTwoWalkingBodiesOnlyTheFirstIsPushed)
{
    struct Case
    {
        int32_t state;
        float speedB;
        float afterA;  // along the normal (+x); A comes at -1
    };
    // Mass 10 each. State 11: (2 x 10 x -1 + 10 x speedB) / 30; otherwise max(speedB, 0).
    const Case cases[] = {{0, 0.0f, 0.0f}, {0, -0.5f, 0.0f}, {0, 0.3f, 0.3f}, {11, 0.0f, -2.0f / 3.0f}};
    CPhysical::ms_pedState = PhysicalResponseTestPedState;
    for (const Case& c : cases) {
        gResponsePedState = c.state;
        CPhysical a, b;
        Body(a, ENTITY_TYPE_PED);
        Body(b, ENTITY_TYPE_PED);
        a.m_flags.pedPhysics = b.m_flags.pedPhysics = 1;
        a.m_flags.hitFixedThisStep = 1;  // lands on the common speed exactly
        a.m_moveSpeed = CVector(-1, 0, 0);
        b.m_moveSpeed = CVector(c.speedB, 0, 0);
        float impulseA = 0.0f, impulseB = 123.0f;
        ASSERT_TRUE(a.ApplyCollision(&b, Contact(CVector(0, 0, 0), CVector(1, 0, 0)), impulseA, impulseB));
        EXPECT_NEAR(a.m_moveSpeed.x, c.afterA, 1e-5f) << c.state << " " << c.speedB;
        EXPECT_EQ(b.m_moveSpeed, CVector(c.speedB, 0, 0));
        EXPECT_EQ(impulseB, 123.0f);  // not written
    }
    // The callback is static and would otherwise stay set for later tests.
    CPhysical::ms_pedState = nullptr;
}

// A struck static vehicle is woken: it loses the flag, gets a node in the moving list and takes
// speed. A static object refuses the hit, so the call returns false and nothing about it changes.
TEST_F(PhysicalResponse, AStruckStaticBodyStartsMovingButAStaticObjectWaitsForTheObjects)
{
    for (eEntityType type : {ENTITY_TYPE_VEHICLE, ENTITY_TYPE_OBJECT}) {
        CPhysical a, b;
        Body(a, ENTITY_TYPE_OBJECT);
        Body(b, type);
        b.m_flags.isStatic = true;
        b.SetPosition(CVector(2, 0, 0));
        a.m_moveSpeed = CVector(1, 0, 0);
        float impulseA = 0.0f, impulseB = 0.0f;
        const bool answered = a.ApplyCollision(&b, Contact(CVector(1, 0, 0), CVector(-1, 0, 0)), impulseA, impulseB);
        const bool vehicle = type == ENTITY_TYPE_VEHICLE;
        EXPECT_EQ(answered, vehicle);
        EXPECT_EQ(static_cast<bool>(b.m_flags.isStatic), !vehicle);
        EXPECT_EQ(b.m_movingListNode != nullptr, vehicle);
        EXPECT_EQ(CWorld::GetMovingEntityList().CountItem(&b), vehicle ? 1 : 0);
        EXPECT_EQ(b.m_moveSpeed.x > 0.0f, vehicle);
        // The list node points at a local body, so it has to go before the body does.
        b.RemoveFromMovingList();
    }
}

// At elasticity 0.5 a closing speed of 1 gives (1 + 0.5) x 1 = 1.5. A closing speed of 0.01 counts
// as resting and gets only 0.98 x 0.01 = 0.0098, so there is no bounce. A vehicle gets 1.8 until
// it has hit something fixed in the step, then the plain 1.5.
TEST_F(PhysicalResponse, AveragedResponseDependsOnTheKindAndOnRest)
{
    struct Case
    {
        const char* name;
        eEntityType type;
        bool hitFixed;
        CVector speed;
        CVector moveChange;  // of a body of mass 10, elasticity 0.5, hit from below at its centre
        bool answered;
    };
    const Case cases[] = {
        {"object bouncing", ENTITY_TYPE_OBJECT, false, {0, 0, -1}, {0, 0, 1.5f}, true},
        {"object at rest", ENTITY_TYPE_OBJECT, false, {0, 0, -0.01f}, {0, 0, 0.0098f}, true},
        {"vehicle before a fixed hit", ENTITY_TYPE_VEHICLE, false, {0, 0, -1}, {0, 0, 1.8f}, true},
        {"vehicle after a fixed hit", ENTITY_TYPE_VEHICLE, true, {0, 0, -1}, {0, 0, 1.5f}, true},
        {"separating", ENTITY_TYPE_OBJECT, false, {0, 0, 1}, {0, 0, 0}, false},
    };
    CBuilding building;
    building.SetType(ENTITY_TYPE_BUILDING);
    for (const Case& c : cases) {
        CPhysical p;
        Body(p, c.type);
        p.m_elasticity = 0.5f;
        p.m_flags.hitFixedThisStep = c.hitFixed;
        p.m_moveSpeed = c.speed;
        // The response adds to these sums, so they have to start at zero.
        CVector move(0, 0, 0), turn(0, 0, 0);
        float impulse = 0.0f;
        EXPECT_EQ(p.ApplyCollisionAveraged(&building, Contact(CVector(0, 0, -1), CVector(0, 0, 1)), impulse, move,
                                           turn),
                  c.answered)
            << c.name;
        ExpectNear(move, c.moveChange, c.name);
        ExpectNear(turn, CVector(0, 0, 0), c.name);  // the push goes through the centre
        EXPECT_EQ(p.m_moveSpeed, c.speed) << c.name;  // only the changes are written
    }
}

// The turn change is (1, 0, -1) x (0, 0, 5) / 10 = (0, -0.5, 0). A vehicle takes 0.8 of it, -0.4,
// while the reported impulse is 5 for both kinds.
TEST_F(PhysicalResponse, AnOffCentreHitTurnsTheBodyAndAVehicleTakesLessTurn)
{
    for (eEntityType type : {ENTITY_TYPE_OBJECT, ENTITY_TYPE_VEHICLE}) {
        CPhysical p;
        Body(p, type);
        p.m_moveSpeed = CVector(0, 0, -1);
        CVector move(0, 0, 0), turn(0, 0, 0);
        float impulse = 0.0f;
        CBuilding building;
        building.SetType(ENTITY_TYPE_BUILDING);
        ASSERT_TRUE(
            p.ApplyCollisionAveraged(&building, Contact(CVector(1, 0, -1), CVector(0, 0, 1)), impulse, move, turn));
        // m_eff = 1 / (1/10 + 1/10) = 5: impulse 5, force (0, 0, 5) at (1, 0, -1).
        EXPECT_FLOAT_EQ(impulse, 5.0f);
        const float turnScale = type == ENTITY_TYPE_VEHICLE ? 0.8f : 1.0f;
        ExpectNear(turn, CVector(0, -0.5f * turnScale, 0), type == ENTITY_TYPE_VEHICLE ? "vehicle" : "object");
    }
}

// The ped closes at 0.2 with mass 70, an impulse of 14, and loses only the speed along the normal.
// The contact is off its centre, yet a ped physics body gets no turn.
TEST_F(PhysicalResponse, ResponseWithStaticAppliesAtOnceAndPedPhysicsOnlyMoves)
{
    CPhysical ped;
    Body(ped, ENTITY_TYPE_PED, 70.0f);
    ped.m_flags.pedPhysics = 1;
    ped.m_moveSpeed = CVector(-0.2f, 0.1f, 0);
    float impulse = 0.0f;
    ASSERT_TRUE(ped.ApplyCollisionWithStatic(Contact(CVector(-0.5f, 0, 1), CVector(1, 0, 0)), impulse));
    EXPECT_FLOAT_EQ(impulse, 14.0f);
    ExpectNear(ped.m_moveSpeed, CVector(0, 0.1f, 0), "ped");
    EXPECT_EQ(ped.m_turnSpeed, CVector(0, 0, 0));

    CPhysical fixed;
    Body(fixed, ENTITY_TYPE_OBJECT);
    // With infinite mass the contact still counts as answered, though the speed stays. In the last
    // call the normal is turned round, so the same speed is separating.
    fixed.m_physicalFlags.infiniteMass = 1;
    fixed.m_moveSpeed = CVector(0, 0, -1);
    EXPECT_TRUE(fixed.ApplyCollisionWithStatic(Contact(CVector(0, 0, -1), CVector(0, 0, 1)), impulse));
    EXPECT_EQ(fixed.m_moveSpeed, CVector(0, 0, -1));
    EXPECT_FALSE(fixed.ApplyCollisionWithStatic(Contact(CVector(0, 0, -1), CVector(0, 0, -1)), impulse));
}

// The -0.3 runs along the normal and plays no part. Limit 1 takes 1 / 10 = 0.1, limit 5 just stops
// the slide, and limit 100 is cut to the same 0.5.
TEST_F(PhysicalResponse, FrictionSlowsButNeverReversesAPedPhysicsBody)
{
    struct Case
    {
        float limit;
        float pushX;
    };
    // Tangential speed 0.5 along x, mass 10, time step 1: the change is -limit/10, at most -0.5.
    const Case cases[] = {{1.0f, -0.1f}, {5.0f, -0.5f}, {100.0f, -0.5f}};
    for (const Case& c : cases) {
        CPhysical ped;
        Body(ped, ENTITY_TYPE_PED);
        ped.m_flags.pedPhysics = 1;
        ped.m_moveSpeed = CVector(0.5f, 0, -0.3f);
        ASSERT_TRUE(ped.ApplyFriction(c.limit, Contact(CVector(0, 0, -1), CVector(0, 0, 1))));
        ExpectNear(ped.m_movePush, CVector(c.pushX, 0, 0), "limit " + std::to_string(c.limit));
    }
    CPhysical still;
    Body(still, ENTITY_TYPE_OBJECT);
    still.m_moveSpeed = CVector(0, 0, -1);  // no tangential motion, nothing to rub
    EXPECT_FALSE(still.ApplyFriction(1.0f, Contact(CVector(0, 0, -1), CVector(0, 0, 1))));
    EXPECT_EQ(still.m_movePush, CVector(0, 0, 0));
}

// Sparks of a scrape: four at the contact, thrown along the slide at a quarter of its
// speed, when a body (not a walker) slides faster than 0.1 with a surface of the hard group
// (group 1) against anything but surfaces 2 and 4.
std::vector<std::pair<CVector, CVector>> gSparks;

// The first row meets the conditions for sparks and the others break one each. Surface 6 is of the
// hard group, surface 0 is not.
TEST_F(PhysicalResponse, AFastScrapeOfHardGroundThrowsFourSparksAlongIt)
{
    struct Case {
        const char* name;
        float speed;
        uint8_t surfaceA, surfaceB;
        size_t sparks;
    };
    const Case cases[] = {
        {"hard on surface 1", 1.0f, 6, 1, 4}, {"too slow", 0.05f, 6, 1, 0},   {"not of the hard group", 1.0f, 0, 1, 0},
        {"on surface 2", 1.0f, 6, 2, 0},      {"on surface 4", 1.0f, 6, 4, 0},
    };
    CPhysical::ms_collisionHooks.frictionSpark = [](const CVector& point, const CVector& velocity) {
        gSparks.emplace_back(point, velocity);
    };
    for (const Case& c : cases) {
        gSparks.clear();
        CPhysical body;
        Body(body, ENTITY_TYPE_VEHICLE);
        body.m_moveSpeed = CVector(c.speed, 0, 0);
        CColPoint contact = Contact(CVector(0, 0, -1), CVector(0, 0, 1), c.surfaceB);
        contact.surfaceA = c.surfaceA;
        ASSERT_TRUE(body.ApplyFriction(1.0f, contact)) << c.name;
        ASSERT_EQ(gSparks.size(), c.sparks) << c.name;
        for (const auto& [point, velocity] : gSparks) {
            ExpectNear(point, CVector(0, 0, -1), c.name);
            ExpectNear(velocity, CVector(c.speed * 0.25f, 0, 0), c.name);
        }
    }
    CPhysical::ms_collisionHooks.frictionSpark = nullptr;
}

// The limit of 100 would allow a change of 10 on mass 10, so it is the common speed that bounds
// both pushes.
TEST_F(PhysicalResponse, FrictionPairsShareTheirSlidingSpeedButSkipVehiclesAgainstPeds)
{
    CPhysical a, b;
    Body(a, ENTITY_TYPE_PED);
    Body(b, ENTITY_TYPE_PED);
    a.m_flags.pedPhysics = b.m_flags.pedPhysics = 1;
    a.m_moveSpeed = CVector(1, 0, 0);
    const CColPoint c = Contact(CVector(0, 0, 0), CVector(0, 0, 1));
    ASSERT_TRUE(a.ApplyFrictionPair(&b, 100.0f, c));
    ExpectNear(a.m_movePush, CVector(-0.5f, 0, 0), "a");  // both end at the common speed 0.5
    ExpectNear(b.m_movePush, CVector(0.5f, 0, 0), "b");

    for (bool pedFirst : {true, false}) {
        CPhysical ped, vehicle;
        Body(ped, ENTITY_TYPE_PED);
        ped.m_flags.pedPhysics = 1;
        Body(vehicle, ENTITY_TYPE_VEHICLE);
        ped.m_moveSpeed = vehicle.m_moveSpeed = CVector(pedFirst ? 1.0f : -1.0f, 0, 0);
        CPhysical& first = pedFirst ? ped : vehicle;
        CPhysical& second = pedFirst ? vehicle : ped;
        EXPECT_FALSE(first.ApplyFrictionPair(&second, 100.0f, c)) << pedFirst;
        EXPECT_EQ(ped.m_movePush, CVector(0, 0, 0));
        EXPECT_EQ(vehicle.m_movePush, CVector(0, 0, 0));
    }
}

// A turn step adds to the axes without renormalising them, so a turn of 0.01 and its reverse leave
// an error near 0.0001. The position and axis are therefore compared loosely, the speeds exactly.
TEST_F(PhysicalResponse, UndoMoveStepTakesTheBodyBackAndKeepsItsSpeeds)
{
    CPhysical p;
    Body(p, ENTITY_TYPE_OBJECT);
    p.SetPosition(CVector(1, 2, 3));
    p.m_moveSpeed = CVector(0.5f, 0, -0.25f);
    p.m_turnSpeed = CVector(0, 0, 0.01f);
    p.m_flags.inSafePosition = 1;
    const CMatrix before = p.m_matrix;
    p.ApplyTurnSpeed();
    p.ApplyMoveSpeed();
    p.UndoMoveStep();
    ExpectNear(p.GetPosition(), before.position, "position", 1e-3f);
    ExpectNear(p.m_matrix.right, before.right, "right", 1e-3f);
    EXPECT_EQ(p.m_moveSpeed, CVector(0.5f, 0, -0.25f));
    EXPECT_EQ(p.m_turnSpeed, CVector(0, 0, 0.01f));
    EXPECT_FALSE(p.m_flags.inSafePosition);
}

// Gravity of 0.008 a step covers the fall of 2.5 in about 25 steps, so most of the 300 are left
// for settling.
TEST_F(PhysicalResponse, ABodyDroppedOnACollisionFloorComesToRestOnIt)
{
    // The floor: a building of two big triangles at z = 0. The body: one sphere of 0.5.
    FlatFloor ground(20.0f);
    CSimpleModelInfo* floorModel = CModelInfo::AddSimpleModel(901);
    floorModel->m_colModel = &ground.col;
    // The collision model is a local of this test, so the model info must not own it; the sphere
    // below is lent to the box model in the same way.
    floorModel->m_bOwnsColModel = false;

    CColSphere sphere;
    sphere.Set(0.5f, CVector(0, 0, 0), 0, 0);
    col.spheres = &sphere;
    col.numSpheres = 1;
    col.ownsArrays = false;
    SetBox(CVector(-0.5f, -0.5f, -0.5f), CVector(0.5f, 0.5f, 0.5f));

    CBuilding floor;
    floor.SetType(ENTITY_TYPE_BUILDING);
    floor.SetModelIndexNoCreate(901);
    CPhysical body;
    Body(body, ENTITY_TYPE_OBJECT);
    body.SetModelIndexNoCreate(kBoxModel);
    body.m_elasticity = 0.3f;
    body.SetPosition(CVector(0, 0, 3));
    body.m_moveSpeed = CVector(0.05f, 0, 0);  // a little sideways motion for friction to take

    // Fixed steps of the order the world runs them: the physics step, the contacts and
    // their averaged response, friction, then integration.
    float lowest = 3.0f;
    float zAt250 = 0.0f;
    for (int32_t step = 0; step < 300; ++step) {
        // Gravity goes in first, so that the contact response can cancel it before the body is
        // moved. Friction left in the push by the step before joins the speed here too.
        body.ProcessControl();
        CColPoint points[1];
        const int32_t n = body.ProcessEntityCollision(&floor, points);
        CVector move(0, 0, 0), turn(0, 0, 0);
        int32_t answered = 0;
        for (int32_t i = 0; i < n; ++i) {
            float impulse;
            if (body.ApplyCollisionAveraged(&floor, points[i], impulse, move, turn))
                ++answered;
        }
        // The check also keeps the average from dividing by zero. A friction limit of 0.5 on mass
        // 10 allows 0.05 a step, enough to take the whole sideways speed at once.
        if (answered > 0) {
            body.m_moveSpeed += move * (1.0f / static_cast<float>(answered));
            body.m_turnSpeed += turn * (1.0f / static_cast<float>(answered));
            for (int32_t i = 0; i < n; ++i)
                body.ApplyFriction(0.5f, points[i]);
        }
        body.ApplyMoveSpeed();
        body.ApplyTurnSpeed();
        body.m_matrix.Orthonormalise();
        lowest = std::fmin(lowest, body.GetPosition().z);
        // The 49 steps after this one creep about 0.008 in all, within the 0.01 allowed below.
        if (step == 250)
            zAt250 = body.GetPosition().z;
    }
    // Nothing here pushes a body out of what it entered, so it may stay as deep as the
    // one step it landed with (about 0.2 after a fall of 2.5): never through the floor.
    EXPECT_GT(lowest, 0.3f);
    EXPECT_GT(body.GetPosition().z, 0.3f);
    EXPECT_LE(body.GetPosition().z, 0.5f);
    // A resting bounce keeps 2% of the closing speed: a creep of 0.00016 a step that
    // only the push out of penetration stops.
    EXPECT_NEAR(body.GetPosition().z, zAt250, 0.01f);
    // Friction of the last step is still in the push, so only the sum shows the real motion.
    EXPECT_LT((body.m_moveSpeed + body.m_movePush).Magnitude(), 0.005f);
    EXPECT_LT(std::fabs(body.m_moveSpeed.x + body.m_movePush.x), 0.002f);  // friction took the slide

    // Both models point at locals of this test and must let go of them before it returns.
    col.spheres = nullptr;
    col.numSpheres = 0;
    floorModel->m_colModel = nullptr;
    ground.col.RemoveTrianglePlanes();
}

}  // namespace
