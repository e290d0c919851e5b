#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "src/core/Timer.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/world/Building.h"
#include "src/world/Physical.h"
#include "streaming/ColPoint.h"
#include "tests/world/PhysicalWorldSupport.h"

namespace {

// ---- Collision processing of a frame ----

using PhysicalCollision = PhysicalWorld;

TEST_F(PhysicalCollision, ABodyDroppedOnAFloorComesToRestOnItNotInIt)
{
    CBuilding& floor = AddFloor();
    for (eEntityType kind : {ENTITY_TYPE_VEHICLE, ENTITY_TYPE_PED}) {
        CPhysical& body = AddBody(kind, kBallModel, CVector(0, 0, 3));
        float lowest = 3.0f;
        for (int32_t frame = 0; frame < 300; ++frame) {
            CWorld::Process();
            lowest = std::fmin(lowest, body.GetPosition().z);
        }
        // The ball's radius is 0.5: it may dip while landing but ends on the floor.
        EXPECT_GT(lowest, 0.3f) << int(kind);
        EXPECT_NEAR(body.GetPosition().z, 0.5f, 0.01f) << int(kind);
        EXPECT_LT(body.m_moveSpeed.Magnitude(), 0.01f) << int(kind);
        EXPECT_TRUE(body.GetHasCollidedWith(&floor) || body.m_flags.hasCollided || body.m_flags.isStatic)
            << int(kind);
        RemoveBodies();
    }
}

TEST_F(PhysicalCollision, TwoBodiesPushedTogetherSeparate)
{
    AddFloor();
    CPhysical& a = AddBody(ENTITY_TYPE_VEHICLE, kBallModel, CVector(-0.3f, 0, 0.5f));
    CPhysical& b = AddBody(ENTITY_TYPE_VEHICLE, kBallModel, CVector(0.3f, 0, 0.5f));
    a.m_moveSpeed = CVector(0.02f, 0, 0);
    b.m_moveSpeed = CVector(-0.02f, 0, 0);
    for (int32_t frame = 0; frame < 100; ++frame)
        CWorld::Process();
    const float apart = (a.GetPosition() - b.GetPosition()).Magnitude();
    EXPECT_GT(apart, 0.98f);  // two radii of 0.5
    EXPECT_LT(a.GetPosition().x, b.GetPosition().x);
}

TEST_F(PhysicalCollision, AFastBodyStopsAtAThinWallInsteadOfPassingThrough)
{
    CBuilding& wall = AddWall(5.0f);
    CPhysical& body = AddBody(ENTITY_TYPE_VEHICLE, kBallModel, CVector(3.5f, 0, 0));
    body.m_physicalFlags.affectedByGravity = 0;
    body.m_moveSpeed = CVector(2.4f, 0, 0);  // one whole step would land beyond the wall
    body.ProcessControl();
    body.ProcessCollision();
    // A hit in a sub-step keeps the body where the frame began.
    EXPECT_EQ(body.GetPosition(), CVector(3.5f, 0, 0));
    EXPECT_FALSE(body.m_flags.inSafePosition);
    EXPECT_TRUE(body.m_flags.hasCollided);
    EXPECT_TRUE(wall.m_flags.hasCollided);

    // The same speed with nothing in the way moves the whole step.
    wall.m_flags.usesCollision = 0;
    body.m_moveSpeed = CVector(2.4f, 0, 0);
    body.ProcessCollision();
    EXPECT_NEAR(body.GetPosition().x, 5.9f, 1e-4f);
    EXPECT_TRUE(body.m_flags.inSafePosition);
    EXPECT_NEAR(body.m_distanceTravelled, 2.4f, 1e-4f);
}

// A loose object meets whatever lies in its way: the ground it falls on, other objects,
// vehicles and peds.
TEST_F(PhysicalCollision, ObjectsMeetBuildingsObjectsVehiclesAndPeds)
{
    for (const eEntityType type :
         {ENTITY_TYPE_BUILDING, ENTITY_TYPE_OBJECT, ENTITY_TYPE_VEHICLE, ENTITY_TYPE_PED}) {
        CEntity* other = type == ENTITY_TYPE_BUILDING ? static_cast<CEntity*>(new CBuilding)
                                                       : static_cast<CEntity*>(new CPhysical);
        other->SetType(type);
        other->SetModelIndexNoCreate(kBallModel);
        other->SetPosition(CVector(0.6f, 0, 0));
        other->m_flags.isStatic = 1;
        CWorld::Add(other);
        CPhysical& object = AddBody(ENTITY_TYPE_OBJECT, kBallModel, CVector(0, 0, 0));
        object.m_physicalFlags.affectedByGravity = 0;
        object.m_moveSpeed = CVector(0.01f, 0, 0);
        object.ProcessCollision();
        EXPECT_TRUE(object.m_flags.hasCollided) << int(type);
        EXPECT_FALSE(object.m_flags.inSafePosition) << int(type);
        CWorld::Remove(other);
        delete other;
        RemoveBodies();
    }
}

// Objects as the objects' hook describes them.
struct ObjectRecord
{
    CPhysical* object = nullptr;
    CObjectCollisionInfo info;
    CEntity* ignored = nullptr;
    float damage = 0.0f;
};
ObjectRecord gObject;

void CollisionTestObjectInfo(CPhysical* object, CObjectCollisionInfo& info)
{
    if (object != gObject.object)
        return;
    info = gObject.info;
    info.ignoredEntity = &gObject.ignored;
}

void CollisionTestObjectDamage(CPhysical* object, float impulse)
{
    if (object == gObject.object)
        gObject.damage = impulse;
}

TEST_F(PhysicalCollision, FastBodiesMoveInSubStepsByTheirKind)
{
    // Every test of the frame advances the scan code once: n sub-steps are n tests.
    struct Case
    {
        const char* what;
        eEntityType kind;
        int32_t model;
        uint8_t status;
        float distance;  // along x this frame
        int32_t special;
        bool player, standing;
        int32_t tests;
    };
    const Case cases[] = {
        {"car 0.5", ENTITY_TYPE_VEHICLE, kWallModel, 3, 0.5f, 0, false, false, 2},
        {"car 0.5, status 0", ENTITY_TYPE_VEHICLE, kWallModel, 0, 0.5f, 0, false, false, 3},
        {"car 0.7", ENTITY_TYPE_VEHICLE, kWallModel, 3, 0.7f, 0, false, false, 3},
        {"car 0.5 within its box: one contact-only test", ENTITY_TYPE_VEHICLE, kBallModel, 3, 0.5f, 0, false, false,
         1},
        {"ped 0.29", ENTITY_TYPE_PED, kBallModel, 3, 0.29f, 0, false, false, 1},
        {"player 0.1", ENTITY_TYPE_PED, kBallModel, 3, 0.1f, 0, true, false, 2},
        {"player 0.1 standing on something", ENTITY_TYPE_PED, kBallModel, 3, 0.1f, 0, true, true, 4},
        {"object 0.5", ENTITY_TYPE_OBJECT, kBallModel, 3, 0.5f, 0, false, false, 2},
        {"object of response 5, 0.2", ENTITY_TYPE_OBJECT, kBallModel, 3, 0.2f, 5, false, false, 3},
    };
    static bool player = false, standing = false;
    static CBuilding* ground = nullptr;
    CPhysical::ms_pedIsPlayer = [](const CPhysical*) { return player; };
    CPhysical::ms_pedStandingOn = [](const CPhysical*) { return standing ? static_cast<CEntity*>(ground) : nullptr; };
    CPhysical::ms_collisionHooks.objectInfo = CollisionTestObjectInfo;
    CBuilding unlinked;
    ground = &unlinked;
    for (const Case& c : cases) {
        player = c.player;
        standing = c.standing;
        CPhysical& body = AddBody(c.kind, c.model, CVector(25, 25, 0));
        gObject = {};
        gObject.object = &body;
        gObject.info.specialCollisionResponse = c.special;
        body.m_flags.status = c.status;
        body.m_physicalFlags.affectedByGravity = 0;
        body.m_moveSpeed = CVector(c.distance, 0, 0);
        const uint16_t before = CWorld::GetCurrentScanCode();
        body.ProcessCollision();
        EXPECT_EQ(CWorld::GetCurrentScanCode() - before, c.tests) << c.what;
        EXPECT_NEAR(body.GetPosition().x, 25.0f + c.distance, 1e-5f) << c.what;
        EXPECT_TRUE(body.m_flags.inSafePosition) << c.what;
        RemoveBodies();
    }
    ground = nullptr;
    player = standing = false;
}

TEST_F(PhysicalCollision, ALeaningLightPoleIsPassedThroughAndRemembersWhoUntilTheyPart)
{
    struct Case
    {
        float poleUpZ;
        bool passedThrough;
    };
    for (const Case& c : {Case{0.5f, true}, Case{1.0f, false}}) {
        gObject = {};
        CPhysical::ms_collisionHooks.objectInfo = CollisionTestObjectInfo;
        CPhysical& pole = AddBody(ENTITY_TYPE_OBJECT, kBallModel, CVector(0.6f, 0, 0));
        pole.m_matrix.at = CVector(std::sqrt(1.0f - c.poleUpZ * c.poleUpZ), 0, c.poleUpZ);
        gObject.object = &pole;
        gObject.info.isLightPole = true;
        CPhysical& car = AddBody(ENTITY_TYPE_VEHICLE, kBallModel, CVector(0, 0, 0));
        car.m_physicalFlags.affectedByGravity = 0;
        car.m_moveSpeed = CVector(0.01f, 0, 0);
        car.m_flags.status = 3;

        car.ProcessCollision();
        EXPECT_EQ(car.m_flags.inSafePosition != 0, c.passedThrough) << c.poleUpZ;
        EXPECT_EQ(gObject.ignored, c.passedThrough ? &car : nullptr) << c.poleUpZ;
        EXPECT_EQ(car.m_physicalFlags.skipLineCollision != 0, false);  // cleared again at the end

        // Apart again: the pole forgets the car.
        car.SetPosition(CVector(-5, 0, 0));
        car.RelinkInSectors();
        pole.SetPosition(CVector(-3.0f, 0, 0));
        pole.RelinkInSectors();
        car.ProcessCollision();
        EXPECT_EQ(gObject.ignored, nullptr) << c.poleUpZ;
        RemoveBodies();
    }
}

// A ped's pass-through slot, read through its own hook: the pair passes through while they
// touch, from either side, and the link is forgotten by the first scan that meets them apart.
TEST_F(PhysicalCollision, APedsPassThroughSlotLetsThePairPassUntilTheyPart)
{
    static CEntity* pedSlot = nullptr;
    static CPhysical* ped = nullptr;
    CPhysical::ms_collisionHooks.pedIgnoredSlot = [](CPhysical* body) { return body == ped ? &pedSlot : nullptr; };
    for (const bool pedMoves : {true, false}) {
        CPhysical& standing = AddBody(pedMoves ? ENTITY_TYPE_VEHICLE : ENTITY_TYPE_PED, kBallModel, CVector(0.6f, 0, 0));
        CPhysical& moving = AddBody(pedMoves ? ENTITY_TYPE_PED : ENTITY_TYPE_VEHICLE, kBallModel, CVector(0, 0, 0));
        ped = pedMoves ? &moving : &standing;
        CPhysical* other = pedMoves ? &standing : &moving;
        moving.m_physicalFlags.affectedByGravity = 0;
        moving.m_moveSpeed = CVector(0.01f, 0, 0);
        moving.m_flags.status = 3;
        const auto touches = [&]() {
            moving.SetPosition(CVector(0, 0, 0));
            moving.RelinkInSectors();
            moving.m_flags.inSafePosition = 0;
            moving.ProcessCollision();
            return !moving.m_flags.inSafePosition;
        };

        pedSlot = nullptr;
        EXPECT_TRUE(touches()) << pedMoves;  // no link: they meet
        pedSlot = other;
        EXPECT_FALSE(touches()) << pedMoves;  // linked: passed through
        EXPECT_EQ(pedSlot, other) << pedMoves;

        // Apart: the link goes at the next scan, and then they meet again.
        moving.SetPosition(CVector(-3.0f, 0, 0));
        moving.RelinkInSectors();
        moving.ProcessCollision();
        EXPECT_EQ(pedSlot, nullptr) << pedMoves;
        EXPECT_TRUE(touches()) << pedMoves;
        RemoveBodies();
    }
    ped = nullptr;
}

// A step of several tests walks the lists whole once and then only what it may meet: what
// its bound sphere (the balls' 0.87) reaches only after the first test (1.78 away there)
// is still met (0.95 away at the last), from one sector or two.
TEST_F(PhysicalCollision, WhatAStepReachesOnlyAtItsLastTestIsMet)
{
    struct Case
    {
        const char* what;
        eEntityType kind;
        bool player, standing;
        float start, distance, target;  // along x; the target a ball as the body
        bool meets;
    };
    const Case cases[] = {
        {"player, 4 tests", ENTITY_TYPE_PED, true, false, 25.0f, 1.1f, 27.05f, true},
        {"player standing, 8 tests", ENTITY_TYPE_PED, true, true, 25.0f, 1.1f, 27.05f, true},
        {"object, 4 tests", ENTITY_TYPE_OBJECT, false, false, 25.0f, 1.1f, 27.05f, true},
        {"player, 4 tests, in two sectors", ENTITY_TYPE_PED, true, false, -0.2f, 1.1f, 1.85f, true},
        {"player, 4 tests, out of reach", ENTITY_TYPE_PED, true, false, 25.0f, 1.1f, 27.15f, false},
    };
    static bool player = false, standing = false;
    static CBuilding* ground = nullptr;
    CBuilding unlinked;
    ground = &unlinked;
    CPhysical::ms_pedIsPlayer = [](const CPhysical*) { return player; };
    CPhysical::ms_pedStandingOn = [](const CPhysical*) { return standing ? static_cast<CEntity*>(ground) : nullptr; };
    for (const Case& c : cases) {
        player = c.player;
        standing = c.standing;
        CPhysical& target = AddBody(ENTITY_TYPE_VEHICLE, kBallModel, CVector(c.target, 25, 0));
        target.m_physicalFlags.affectedByGravity = 0;
        CPhysical& body = AddBody(c.kind, kBallModel, CVector(c.start, 25, 0));
        body.m_physicalFlags.affectedByGravity = 0;
        body.m_moveSpeed = CVector(c.distance, 0, 0);
        body.ProcessCollision();
        EXPECT_EQ(body.m_flags.inSafePosition == 0, c.meets) << c.what;
        EXPECT_FLOAT_EQ(body.GetPosition().x, c.meets ? c.start : c.start + c.distance) << c.what;
        EXPECT_EQ(target.m_moveSpeed.x > 0.0f, c.meets) << c.what;
        RemoveBodies();
    }
    ground = nullptr;
    player = standing = false;
}

// Two objects linked both ways and far apart: each test forgets one side, so the other side
// goes at the step's next test, as when every test walks the lists whole.
TEST_F(PhysicalCollision, AStepForgetsBothSidesOfAFarLinkOverItsTests)
{
    static CPhysical* objects[2] = {};
    static CEntity* slots[2] = {};
    CPhysical::ms_collisionHooks.objectInfo = [](CPhysical* object, CObjectCollisionInfo& info) {
        for (int32_t i = 0; i < 2; ++i)
            if (object == objects[i])
                info.ignoredEntity = &slots[i];
    };
    CPhysical& moving = AddBody(ENTITY_TYPE_OBJECT, kBallModel, CVector(25, 25, 0));
    CPhysical& far = AddBody(ENTITY_TYPE_OBJECT, kBallModel, CVector(35, 25, 0));
    objects[0] = &moving;
    objects[1] = &far;
    slots[0] = &far;
    slots[1] = &moving;
    moving.m_physicalFlags.affectedByGravity = 0;
    moving.m_moveSpeed = CVector(0.6f, 0, 0);  // two tests
    moving.ProcessCollision();
    EXPECT_EQ(slots[0], nullptr);
    EXPECT_EQ(slots[1], nullptr);
    EXPECT_TRUE(moving.m_flags.inSafePosition);
    RemoveBodies();
    objects[0] = objects[1] = nullptr;
}

TEST_F(PhysicalCollision, ASectorTestAnswersEveryTouchOnlyInTheSecondShiftPass)
{
    for (bool second : {false, true}) {
        CWorld::ms_secondShiftPass = second;
        // All in the middle of one sector: a test of several sectors ends at the first
        // that answers anyway.
        CPhysical& left = AddBody(ENTITY_TYPE_VEHICLE, kBallModel, CVector(24.1f, 25, 0));
        CPhysical& right = AddBody(ENTITY_TYPE_VEHICLE, kBallModel, CVector(25.9f, 25, 0));
        CPhysical& middle = AddBody(ENTITY_TYPE_VEHICLE, kBallModel, CVector(25, 25, 0));
        left.m_moveSpeed = CVector(0.05f, 0, 0);
        right.m_moveSpeed = CVector(-0.05f, 0, 0);
        for (CPhysical* p : {&left, &right, &middle})
            p->m_physicalFlags.affectedByGravity = 0;
        EXPECT_TRUE(middle.TestCollisionInSectors());
        const int32_t struck = (left.m_moveSpeed.x < 0.05f ? 1 : 0) + (right.m_moveSpeed.x > -0.05f ? 1 : 0);
        EXPECT_EQ(struck, second ? 2 : 1) << second;
        RemoveBodies();
    }
}

// Peds and vehicles as their hooks describe them.
struct KindRecord
{
    int32_t initTimers = 0;
    CPhysical* hitPed = nullptr;
    CPhysical* hitBy = nullptr;
    int32_t processedFlags = 0;
    int32_t sounds = 0;
};
KindRecord gKinds;

TEST_F(PhysicalCollision, ContactSetsOffTheKindsReactions)
{
    gKinds = {};
    CPhysical::ms_collisionHooks.vehicleInitTimers = [](CPhysical*) { ++gKinds.initTimers; };
    CPhysical::ms_collisionHooks.pedHitByVehicle = [](CPhysical* ped, CPhysical* vehicle, float) {
        gKinds.hitPed = ped;
        gKinds.hitBy = vehicle;
    };
    CPhysical::ms_collisionHooks.vehicleSetCollisionProcessed = [](CPhysical*) { ++gKinds.processedFlags; };
    CPhysical::ms_collisionHooks.objectInfo = CollisionTestObjectInfo;
    CPhysical::ms_collisionHooks.objectApplyDamage = CollisionTestObjectDamage;
    CPhysical::ms_collisionHooks.reportCollision = [](CEntity*, CEntity*, int32_t, int32_t, float, float) {
        ++gKinds.sounds;
    };
    gObject = {};

    // A car in the simple state wakes up (and wakes the car it meets) on contact.
    CPhysical& parked = AddBody(ENTITY_TYPE_VEHICLE, kBallModel, CVector(0.9f, 0, 0));
    parked.m_flags.status = 2;
    CPhysical& car = AddBody(ENTITY_TYPE_VEHICLE, kBallModel, CVector(0, 0, 0));
    car.m_flags.status = 2;
    car.ProcessCollision();
    EXPECT_EQ(car.m_flags.status, 3);
    EXPECT_EQ(parked.m_flags.status, 3);
    EXPECT_EQ(gKinds.initTimers, 2);
    EXPECT_TRUE(car.m_flags.inSafePosition);
    RemoveBodies();

    // A car running into a ped tells the ped; one running hard into a breakable object
    // hands the blow to the object.
    // The second-shift switch lets one test answer both, which sit in one sector.
    CWorld::ms_secondShiftPass = true;
    CPhysical& ped = AddBody(ENTITY_TYPE_PED, kBallModel, CVector(25.9f, 25, 0));
    CPhysical& object = AddBody(ENTITY_TYPE_OBJECT, kBallModel, CVector(24.1f, 25, 0));
    gObject.object = &object;
    gObject.info.collisionDamageEffect = 1;
    for (CPhysical* p : {&ped, &object})
        p->m_physicalFlags.affectedByGravity = 0;
    CPhysical& driver = AddBody(ENTITY_TYPE_VEHICLE, kBallModel, CVector(25, 25, 0));
    driver.m_physicalFlags.affectedByGravity = 0;
    driver.m_flags.status = 3;
    driver.m_moveSpeed = CVector(0.2f, 0, 0);
    EXPECT_TRUE(driver.TestCollisionInSectors());
    EXPECT_EQ(gKinds.hitPed, &ped);
    EXPECT_EQ(gKinds.hitBy, &driver);
    driver.m_moveSpeed = CVector(-3.0f, 0, 0);
    driver.m_mass = 1500.0f;
    driver.m_turnMass = 1500.0f;
    EXPECT_TRUE(driver.TestCollisionInSectors());
    EXPECT_GT(gObject.damage, 20.0f);
    EXPECT_GE(gKinds.sounds, 2);
}

TEST_F(PhysicalCollision, ASwingingObjectStopsAtItsLimitAndSwingsBackAtAFifth)
{
    CPhysical::ms_collisionHooks.objectInfo = CollisionTestObjectInfo;
    gObject = {};
    CPhysical& door = AddBody(ENTITY_TYPE_OBJECT, kBallModel, CVector(0, 0, 0));
    gObject.object = &door;
    gObject.info.restHeading = 0.0f;
    gObject.info.specialCollisionResponse = 6;
    door.m_physicalFlags.affectedByGravity = 0;
    door.m_physicalFlags.infiniteMass = 1;  // turns about its origin
    const float limit = 0.6f * 3.14159265f;
    door.m_matrix.SetRotateZOnly(limit - 0.05f);
    door.m_turnSpeed = CVector(0, 0, 0.1f);
    door.ProcessCollision();
    // Half the step up to the limit, then back at -0.02 for the other half.
    EXPECT_NEAR(door.m_turnSpeed.z, -0.02f, 1e-6f);
    const float heading = std::atan2(-door.m_matrix.up.x, door.m_matrix.up.y);
    EXPECT_NEAR(heading, limit - 0.01f, 1e-3f);
    EXPECT_EQ(CTimer::GetTimeStep(), 1.0f);
}

// ---- Penetration ----

using PhysicalPenetration = PhysicalWorld;

TEST_F(PhysicalPenetration, ShiftsByTheWeightedNormalsAndTheDeepestContact)
{
    struct Case
    {
        bool second;
        float shift;
    };
    AddFloor();
    for (const Case& c : {Case{false, 0.14f}, Case{true, 0.19f}}) {
        CWorld::ms_secondShiftPass = c.second;
        // Two spheres of 0.5, each 0.1 into the floor.
        CPhysical& body = AddBody(ENTITY_TYPE_OBJECT, kTwinModel, CVector(0, 0, 0.4f));
        CWorld::AdvanceScanCode();
        EXPECT_TRUE(body.ShiftOutOfSectorList(body.m_entryInfoList.first->m_sector->m_lists));
        EXPECT_NEAR(body.GetPosition().z, 0.4f + c.shift, 1e-5f) << c.second;
        RemoveBodies();
    }
}

TEST_F(PhysicalPenetration, SimpleStateBodiesAreNeverShifted)
{
    AddFloor();
    CPhysical& body = AddBody(ENTITY_TYPE_VEHICLE, kBallModel, CVector(0, 0, 0.3f));
    body.m_flags.status = 2;
    body.ProcessPenetration();
    EXPECT_EQ(body.GetPosition().z, 0.3f);
    EXPECT_TRUE(body.m_flags.inSafePosition);

    body.m_flags.status = 3;
    body.m_flags.inSafePosition = 0;
    body.ProcessPenetration();
    EXPECT_GT(body.GetPosition().z, 0.3f);
    EXPECT_TRUE(body.m_flags.inSafePosition);
}

TEST_F(PhysicalPenetration, ALeaningLampPostPushesNoVehicleOut)
{
    CSpecialModels::MatchName("lamppost1", kBallModel);
    for (float upZ : {0.6f, 1.0f}) {
        CPhysical& lamp = AddBody(ENTITY_TYPE_OBJECT, kBallModel, CVector(0.6f, 0, 0));
        lamp.m_matrix.at = CVector(std::sqrt(1.0f - upZ * upZ), 0, upZ);
        CPhysical& car = AddBody(ENTITY_TYPE_VEHICLE, kTwinModel, CVector(0, 0, 0));
        CWorld::AdvanceScanCode();
        EXPECT_EQ(car.ShiftOutOfSectorList(car.m_entryInfoList.first->m_sector->m_lists), upZ > 0.66f) << upZ;
        RemoveBodies();
    }
}

TEST_F(PhysicalPenetration, TwoVehiclesArePushedApartAlongTheirCentresButNeverDownwardsWhenLevel)
{
    struct Case
    {
        CVector other;  // this car sits at the origin; both are balls of 0.5
        CVector shift;
    };
    // Centres 0.5 apart: one contact of depth 0.5 gives 0.6 along its normal; the pair
    // term adds half the depth along the line from the other car, unless that points
    // down more steeply than the level car's own axes (then it is flattened to nothing).
    const Case cases[] = {{CVector(0.5f, 0, 0), CVector(-0.85f, 0, 0)}, {CVector(0, 0, 0.5f), CVector(0, 0, -0.6f)}};
    for (const Case& c : cases) {
        AddBody(ENTITY_TYPE_VEHICLE, kBallModel, c.other);
        CPhysical& car = AddBody(ENTITY_TYPE_VEHICLE, kBallModel, CVector(0, 0, 0));
        CWorld::AdvanceScanCode();
        EXPECT_TRUE(car.ShiftOutOfSectorList(car.m_entryInfoList.first->m_sector->m_lists));
        EXPECT_NEAR(car.GetPosition().x, c.shift.x, 1e-4f) << c.other.x;
        EXPECT_NEAR(car.GetPosition().z, c.shift.z, 1e-4f) << c.other.z;
        RemoveBodies();
    }
}

TEST_F(PhysicalPenetration, APedSlidesOffABoatSidewaysAndABoatPushesAPedAside)
{
    // The boat's ball sits 0.5 along x and 0.5 below the ped's: one contact of depth
    // 1 - 0.7071 along n = (-0.7071, 0, 0.7071), and the horizontal term is the depth
    // over 1 - |n.z|, i.e. exactly 1.
    CPhysical::ms_vehicleType = [](const CPhysical*) { return 1; };
    const float depth = 1.0f - std::sqrt(0.5f);
    const float along = depth * 1.2f * std::sqrt(0.5f);
    {
        CPhysical& boat = AddBody(ENTITY_TYPE_VEHICLE, kBallModel, CVector(0.5f, 0, -0.5f));
        CPhysical& ped = AddBody(ENTITY_TYPE_PED, kBallModel, CVector(0, 0, 0));
        CWorld::AdvanceScanCode();
        EXPECT_TRUE(ped.ShiftOutOfSectorList(ped.m_entryInfoList.first->m_sector->m_lists));
        EXPECT_NEAR(ped.GetPosition().x, -along - 1.0f, 1e-4f);
        EXPECT_NEAR(ped.GetPosition().z, along, 1e-4f);
        EXPECT_EQ(boat.GetPosition(), CVector(0.5f, 0, -0.5f));
        RemoveBodies();
    }
    {
        CPhysical& ped = AddBody(ENTITY_TYPE_PED, kBallModel, CVector(0.5f, 0, 0.5f));
        CPhysical& boat = AddBody(ENTITY_TYPE_VEHICLE, kBallModel, CVector(0, 0, 0));
        CWorld::AdvanceScanCode();
        EXPECT_TRUE(boat.ShiftOutOfSectorList(boat.m_entryInfoList.first->m_sector->m_lists));
        EXPECT_NEAR(boat.GetPosition().x, -along, 1e-4f);
        EXPECT_NEAR(ped.GetPosition().x, 1.5f, 1e-4f);  // moved at once, sideways only
        EXPECT_NEAR(ped.GetPosition().z, 0.5f, 1e-6f);
        RemoveBodies();
    }
    CPhysical::ms_vehicleType = nullptr;
}

}  // namespace
