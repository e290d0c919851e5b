/*
 * Checks the basic life of a physical body: its starting flags, the control step, forces,
 * integration, collision records and its places in the world's lists. The control step joins
 * pushes and gravity to the speeds and clears what the last step recorded; the integration calls
 * then move the body. Other tests follow what a body holds outside itself, namely list nodes,
 * sector entries and references, and check that these are given back. The pools and the timer are
 * shared, so the fixture compares or resets them around a test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "src/core/Timer.h"
#include "src/world/Building.h"
#include "src/world/Physical.h"
#include "streaming/ColPoint.h"
#include "tests/world/WorldTestSupport.h"

namespace {


// Steps of one game frame (time step 1) in a world of box-model entities.
class Physicals : public WorldFixture
{
protected:
    Physicals()
    {
        CTimer::Initialise();
        entriesBefore = CPools::GetEntryInfoNodePool()->GetUsedCount();
    }
    // Runs after the test's local bodies are gone, so an entry node that one of them failed to
    // return shows up here. The vehicle timer callback is static and is cleared for the next test.
    ~Physicals() override
    {
        EXPECT_EQ(CPools::GetEntryInfoNodePool()->GetUsedCount(), entriesBefore);
        CPhysical::ms_vehicleCollisionTimer = nullptr;
        CTimer::Initialise();
    }

    // Returns its argument so that a test can set a flag or the position in the same statement.
    static CPhysical& Object(CPhysical& p)
    {
        p.SetType(ENTITY_TYPE_OBJECT);
        p.SetModelIndexNoCreate(kBoxModel);
        return p;
    }

    int32_t entriesBefore = 0;
};

TEST_F(Physicals, ANewPhysicalFallsWithGravityAndUsesCollision)
{
    CPhysical p;
    EXPECT_EQ(p.m_audioEntity, -5);
    EXPECT_TRUE(p.m_flags.usesCollision);
    uint16_t flags;
    static_assert(sizeof(flags) == sizeof(p.m_physicalFlags));
    // The flags are compared as one word, so a further flag set by default would fail the test as
    // well.
    std::memcpy(&flags, &p.m_physicalFlags, sizeof(flags));
    EXPECT_EQ(flags, 2);
    EXPECT_EQ(p.m_forceScale, 1.0f);
    EXPECT_EQ(p.m_movingListNode, nullptr);
}

// Above 0.1 the air resistance works as a power: 0.5 halves 2 to 1 and 4 to 2. At 0.1 or less it
// grows with the speed, 2 / (1 + 0.1 x 2) = 2 / 1.2, and the turn speed keeps 0.99. The pushes
// must be zero after the step even where they were dropped, or they would act again in the next
// one.
TEST_F(Physicals, TheStepAppliesGravityPushesAndDampingByItsRules)
{
    struct Case
    {
        const char* name;
        std::function<void(CPhysical&)> setUp;
        CVector move, turn;
    };
    const Case cases[] = {
        {"gravity, no drag", [](CPhysical&) {}, {0, 0, -0.008f}, {0, 0, 0}},
        {"pushes join the speeds",
         [](CPhysical& p) {
             p.m_movePush = CVector(1, 0, 0);
             p.m_turnPush = CVector(0, 0, 1);
         },
         {1, 0, -0.008f},
         {0, 0, 0.99f}},
        {"z rotation only: no gravity, pushes dropped",
         [](CPhysical& p) {
             p.m_physicalFlags.zRotationOnly = 1;
             p.m_movePush = CVector(1, 0, 0);
         },
         {0, 0, 0},
         {0, 0, 0}},
        {"power damping above 0.1",
         [](CPhysical& p) {
             p.m_airResistance = 0.5f;
             p.m_physicalFlags.affectedByGravity = 0;
             p.m_moveSpeed = CVector(2, 0, 0);
             p.m_turnSpeed = CVector(0, 0, 4);
         },
         {1, 0, 0},
         {0, 0, 2}},
        {"speed damping at 0.1 exactly",
         [](CPhysical& p) {
             p.m_airResistance = 0.1f;
             p.m_physicalFlags.affectedByGravity = 0;
             p.m_moveSpeed = CVector(2, 0, 0);
             p.m_turnSpeed = CVector(0, 0, 1);
         },
         {2.0f / 1.2f, 0, 0},
         {0, 0, 0.99f}},
        {"status 14 skips the speed damping",
         [](CPhysical& p) {
             p.m_airResistance = 0.1f;
             p.m_flags.status = 14;
             p.m_physicalFlags.affectedByGravity = 0;
             p.m_moveSpeed = CVector(2, 0, 0);
             p.m_turnSpeed = CVector(0, 0, 1);
         },
         {2, 0, 0},
         {0, 0, 1}},
    };
    for (const Case& c : cases) {
        CPhysical p;
        Object(p);
        c.setUp(p);
        p.ProcessControl();
        ExpectNear(p.m_moveSpeed, c.move, std::string(c.name) + " move");
        ExpectNear(p.m_turnSpeed, c.turn, std::string(c.name) + " turn");
        ExpectNear(p.m_movePush, CVector(0, 0, 0), c.name);
        ExpectNear(p.m_turnPush, CVector(0, 0, 0), c.name);
    }
}

// With status 2 the step leaves speeds, waiting pushes, collision records and the damage record as
// they are, and clears only the flags that describe a single frame. The same body with status 0
// then loses its records, which shows that the status made the difference.
TEST_F(Physicals, Status2KeepsEverythingButTheFrameFlags)
{
    CPhysical p, other;
    Object(p).m_flags.status = 2;
    Object(other);
    p.m_flags.recordsCollisions = 1;
    p.RecordCollision(&other);
    p.SetDamagedPieceRecord(3, 50.0f, &other, CVector(0, 0, 1));
    p.m_moveSpeed = CVector(1, 2, 3);
    p.m_movePush = CVector(4, 5, 6);
    p.m_flags.hasContacted = p.m_flags.inSafePosition = p.m_flags.bit16 = p.m_flags.hitFixedThisStep = 1;
    p.m_physicalFlags.isInWater = 1;
    p.ProcessControl();
    EXPECT_EQ(p.m_moveSpeed, CVector(1, 2, 3));
    EXPECT_EQ(p.m_movePush, CVector(4, 5, 6));
    EXPECT_EQ(p.m_numCollisionRecords, 1);
    EXPECT_TRUE(p.m_flags.hasCollided);
    EXPECT_EQ(p.m_damageEntity, &other);
    EXPECT_FALSE(p.m_flags.hasContacted || p.m_flags.inSafePosition || p.m_flags.bit16 ||
                 p.m_flags.hitFixedThisStep || p.m_physicalFlags.isInWater);

    p.m_flags.status = 0;  // a normal step clears the records and the damage record
    p.ProcessControl();
    EXPECT_EQ(p.m_numCollisionRecords, 0);
    EXPECT_FALSE(p.m_flags.hasCollided);
    EXPECT_EQ(p.m_damageEntity, nullptr);
    EXPECT_EQ(p.m_damageImpulse, 0.0f);
}

// Gravity is off, since it would add speed at each step and the ped would not count as still. Ten
// steps raise the count to 10; the eleventh finds it full, makes the ped static and leaves the
// count there. A push of 0.00001 is too small to keep it awake and is wiped.
TEST_F(Physicals, APedStandingStillBecomesStaticOnTheEleventhStep)
{
    CPhysical ped;
    ped.SetType(ENTITY_TYPE_PED);
    ped.m_physicalFlags.affectedByGravity = 0;
    for (int32_t step = 1; step <= 10; ++step) {
        ped.ProcessControl();
        ASSERT_FALSE(ped.m_flags.isStatic) << step;
        EXPECT_EQ(ped.m_restFrames, step);
    }
    ped.m_movePush = CVector(0, 0, 1e-5f);
    ped.ProcessControl();
    EXPECT_TRUE(ped.m_flags.isStatic);
    EXPECT_EQ(ped.m_restFrames, 10);
    EXPECT_EQ(ped.m_movePush, CVector(0, 0, 0));

    CPhysical walker;  // a moving ped starts counting again
    walker.SetType(ENTITY_TYPE_PED);
    walker.m_restFrames = 5;
    walker.m_moveSpeed = CVector(0.1f, 0, 0);
    walker.ProcessControl();
    EXPECT_EQ(walker.m_restFrames, 0);
    EXPECT_FALSE(walker.m_flags.isStatic);
}

// The move change is (0, 2, 2) / 2 = (0, 1, 1) and the turn change (0, -2, 2) / 4 = (0, -0.5,
// 0.5). Infinite mass stops only the move part, while z rotation only also alters the lever and
// the force.
TEST_F(Physicals, ForcesAndImpulsesHonourMassAndTheFlags)
{
    struct Case
    {
        const char* name;
        bool infiniteMass, zRotationOnly;
        CVector moveAfterForce, turnAfterTurnForce, moveAfterImpulse, turnAfterImpulse;
    };
    // Mass 2, turn mass 4, centre of mass (0, 0, 1); force (0, 2, 2) at offset (1, 0, 1).
    // r = (1, 0, 0): r x F = (0, -2, 2); with z dropped r = (1, 0, -1), F = (0, 2, 0): (2, 0, 2).
    const Case cases[] = {
        {"plain", false, false, {0, 1, 1}, {0, -0.5f, 0.5f}, {0, 1, 1}, {0, -0.5f, 0.5f}},
        {"infinite mass", true, false, {0, 0, 0}, {0, -0.5f, 0.5f}, {0, 0, 0}, {0, -0.5f, 0.5f}},
        {"z rotation only", false, true, {0, 0, 0}, {0.5f, 0, 0.5f}, {0, 0, 0}, {0.5f, 0, 0.5f}},
    };
    for (const Case& c : cases) {
        CPhysical p;
        p.m_mass = 2.0f;
        p.m_turnMass = 4.0f;
        p.m_centreOfMass = CVector(0, 0, 1);
        p.m_physicalFlags.infiniteMass = c.infiniteMass;
        p.m_physicalFlags.zRotationOnly = c.zRotationOnly;
        const CVector force(0, 2, 2), offset(1, 0, 1);
        p.ApplyMoveForce(force);
        ExpectNear(p.m_moveSpeed, c.moveAfterForce, std::string(c.name) + " move force");
        p.ApplyTurnForce(force, offset);
        ExpectNear(p.m_turnSpeed, c.turnAfterTurnForce, std::string(c.name) + " turn force");

        // A fresh body takes the same force as one impulse, which must match the two separate
        // calls above.
        CPhysical q;
        q.m_mass = 2.0f;
        q.m_turnMass = 4.0f;
        q.m_centreOfMass = CVector(0, 0, 1);
        q.m_physicalFlags.infiniteMass = c.infiniteMass;
        q.m_physicalFlags.zRotationOnly = c.zRotationOnly;
        q.ApplyImpulseAtPoint(true, force, offset);
        ExpectNear(q.m_moveSpeed, c.moveAfterImpulse, std::string(c.name) + " impulse move");
        ExpectNear(q.m_turnSpeed, c.turnAfterImpulse, std::string(c.name) + " impulse turn");
        // With false the offset is ignored, however far from the centre it lies.
        q.ApplyImpulseAtPoint(false, force, CVector(5, 5, 5));
        ExpectNear(q.m_turnSpeed, c.turnAfterImpulse, std::string(c.name) + " no turn");
    }
}

// The axes turn first, and the position is then corrected with the turned centre of mass, so the
// body swings about that centre and not about its origin. The point speed is (0, 0, 2) + (0, 0,
// 0.1) x (1, 0, 0) = (0, 0.1, 2).
TEST_F(Physicals, IntegrationMovesAndTurnsAboutTheCentreOfMassUnlessFrozen)
{
    CPhysical p;
    p.SetPosition(CVector(10, 0, 0));
    p.m_centreOfMass = CVector(1, 0, 0);
    p.m_moveSpeed = CVector(0, 0, 2);
    p.m_turnSpeed = CVector(0, 0, 0.1f);
    p.ApplyMoveSpeed();
    p.ApplyTurnSpeed();
    // a x (turned -com) = (0.1 z) x (-1, -0.1, 0) = (0.01, -0.1, 0)
    ExpectNear(p.GetPosition(), CVector(10.01f, -0.1f, 2), "position");
    ExpectNear(p.m_matrix.right, CVector(1, 0.1f, 0), "right");
    ExpectNear(p.m_matrix.up, CVector(-0.1f, 1, 0), "forward");
    ExpectNear(p.GetSpeed(CVector(1, 0, 0)), CVector(0, 0.1f, 2), "point speed");

    // A frozen body loses its speeds instead of keeping them for later, and its position stays.
    p.m_physicalFlags.frozen = 1;
    p.ApplyMoveSpeed();
    p.ApplyTurnSpeed();
    EXPECT_EQ(p.m_moveSpeed, CVector(0, 0, 0));
    EXPECT_EQ(p.m_turnSpeed, CVector(0, 0, 0));
    ExpectNear(p.GetPosition(), CVector(10.01f, -0.1f, 2), "frozen position");
}

// A repeated partner takes no second slot, and the seventh finds the six slots full. That seventh
// partner is still marked as having collided, although no record of it is kept.
TEST_F(Physicals, CollisionRecordsKeepEachPartnerOnceAndAtMostSix)
{
    CTimer::SetTimeInMilliseconds(4242);
    CPhysical p;
    p.m_flags.recordsCollisions = 1;
    CPhysical others[7];
    p.RecordCollision(&others[0]);
    p.RecordCollision(&others[0]);
    EXPECT_EQ(p.m_numCollisionRecords, 1);
    for (int32_t i = 1; i < 7; ++i)
        p.RecordCollision(&others[i]);
    EXPECT_EQ(p.m_numCollisionRecords, 6);
    EXPECT_FALSE(p.GetHasCollidedWith(&others[6]));
    EXPECT_TRUE(others[6].m_flags.hasCollided);
    EXPECT_EQ(p.m_lastCollisionTime, 4242u);
    EXPECT_TRUE(p.GetHasCollidedWith(&others[5]));

    // The slots now hold 0, 1, 0, 3, 4, 5. Removing partner 0 closes both gaps and keeps the
    // order, which leaves 1, 3, 4, 5.
    p.m_collisionRecords[2] = &others[0];  // the same partner twice: both go
    p.RemoveCollisionRecord(&others[0]);
    EXPECT_EQ(p.m_numCollisionRecords, 4);
    EXPECT_EQ(p.m_collisionRecords[0], &others[1]);
    EXPECT_EQ(p.m_collisionRecords[3], &others[5]);

    CPhysical quiet;  // without recordsCollisions nothing is recorded
    quiet.RecordCollision(&p);
    EXPECT_EQ(quiet.m_numCollisionRecords, 0);
    EXPECT_FALSE(quiet.GetHasCollidedWith(&p));
}

// The damage record registers a reference on the struck body, which takes one from the free count.
// The inner scope makes the striker go first, so its destructor has to undo that while the struck
// body still exists.
TEST_F(Physicals, ABodyGoneGivesBackTheReferenceItsDamageRecordHeld)
{
    const int32_t freeBefore = CReferences::GetFreeCount();
    CPhysical struck;
    {
        CPhysical striker;
        striker.SetDamagedPieceRecord(1, 5.0f, &struck, CVector(0, 0, 1));
        EXPECT_EQ(CReferences::GetFreeCount(), freeBefore - 1);
    }
    // Nothing of the striker is left on the struck body to be cleared when it goes.
    EXPECT_EQ(struck.m_references, nullptr);
    EXPECT_EQ(CReferences::GetFreeCount(), freeBefore);
}

int16_t gVehicleTimers[2];
CPhysical* gVehicles[2];
// The callback captures nothing, so it finds the timer by comparing with the globals above.
int16_t* PhysicalTestTimer(CPhysical* vehicle) { return vehicle == gVehicles[0] ? &gVehicleTimers[0] : &gVehicleTimers[1]; }

// A timer of -1 is unset and becomes 15000, while the running 300 is kept. Neither vehicle has
// recordsCollisions set, so the timers do not depend on that flag.
TEST_F(Physicals, TwoVehiclesSetEachOthersCollisionTimerOnlyWhereItWasUnset)
{
    CPhysical a, b;
    a.SetType(ENTITY_TYPE_VEHICLE);
    b.SetType(ENTITY_TYPE_VEHICLE);
    gVehicles[0] = &a;
    gVehicles[1] = &b;
    gVehicleTimers[0] = -1;
    gVehicleTimers[1] = 300;
    a.RecordCollision(&b);  // no vehicles yet: nothing to set
    EXPECT_EQ(gVehicleTimers[0], -1);
    CPhysical::ms_vehicleCollisionTimer = PhysicalTestTimer;
    a.RecordCollision(&b);
    EXPECT_EQ(gVehicleTimers[0], 15000);
    EXPECT_EQ(gVehicleTimers[1], 300);
}

// The body keeps a pointer to its own list node, so a null pointer means it is not listed. That
// makes a second add or remove harmless. The node count at the end shows that the sector lists and
// the moving list gave back what they took.
TEST_F(Physicals, TheMovingListHoldsMovingPhysicalsByTheirOwnNode)
{
    struct Case
    {
        const char* name;
        bool isStatic, neverMoves, listed;
    };
    const Case cases[] = {
        {"moving", false, false, true},
        {"static", true, false, false},
        {"never moves", false, true, false},
    };
    for (const Case& c : cases) {
        CPhysical p;
        Object(p).m_flags.isStatic = c.isStatic;
        p.m_flags.neverMoves = c.neverMoves;
        CWorld::Add(&p);
        EXPECT_EQ(CWorld::GetMovingEntityList().CountItem(&p), c.listed ? 1 : 0) << c.name;
        EXPECT_EQ(p.m_movingListNode != nullptr, c.listed) << c.name;
        p.AddToMovingList();  // a second call adds no second node
        EXPECT_LE(CWorld::GetMovingEntityList().CountItem(&p), 1) << c.name;
        CWorld::Remove(&p);
        EXPECT_EQ(CWorld::GetMovingEntityList().CountItem(&p), 0) << c.name;
        EXPECT_EQ(p.m_movingListNode, nullptr) << c.name;
        p.RemoveFromMovingList();  // nothing to do
    }
    EXPECT_EQ(CPools::GetPtrNodePool()->GetUsedCount(), nodesBefore);
}

// Sectors are 50 units wide and sector 80 starts at 0. At x = 49.5 a radius of 1.7 reaches past
// 50, so the body is also filed in sector 81, in the overlap list because its centre is not there.
// At 175 it lies in sector 83 alone, and one of its two nodes goes back to the pool.
TEST_F(Physicals, RefilingMovesEntriesWithTheEntityAndReusesNodes)
{
    CPhysical p;
    Object(p).SetPosition(CVector(25, 25, 0));  // inside sector (80, 80), radius ~1.7
    // A static body has no moving list node, so the node counts below come from the sectors alone.
    p.m_flags.isStatic = true;
    CWorld::Add(&p);
    EXPECT_EQ(CountIn(80, 80, SECTOR_OBJECTS, &p), 1);
    EXPECT_EQ(p.m_entryInfoList.Count(), 1);

    p.SetPosition(CVector(49.5f, 25, 0));  // straddles into sector (81, 80)
    p.RelinkInSectors();
    EXPECT_EQ(CountIn(80, 80, SECTOR_OBJECTS, &p), 1);
    EXPECT_EQ(CountIn(81, 80, SECTOR_OBJECTS_OVERLAP, &p), 1);
    EXPECT_EQ(p.m_entryInfoList.Count(), 2);

    p.SetPosition(CVector(175, 25, 0));  // well inside sector (83, 80)
    const int32_t nodesInUse = CPools::GetPtrNodePool()->GetUsedCount();
    p.RelinkInSectors();
    EXPECT_EQ(CountIn(80, 80, SECTOR_OBJECTS, &p), 0);
    EXPECT_EQ(CountIn(81, 80, SECTOR_OBJECTS_OVERLAP, &p), 0);
    EXPECT_EQ(CountIn(83, 80, SECTOR_OBJECTS, &p), 1);
    EXPECT_EQ(p.m_entryInfoList.Count(), 1);
    EXPECT_EQ(CPools::GetPtrNodePool()->GetUsedCount(), nodesInUse - 1);

    CWorld::Remove(&p);
    EXPECT_EQ(CountIn(83, 80, SECTOR_OBJECTS, &p), 0);
    EXPECT_EQ(p.m_entryInfoList.Count(), 0);
}

// Both entities use the same model with a sphere of radius 1, so they touch when their centres are
// less than 2 apart: not at 5, but at 1.5. A building sets the fixed-hit flag, another physical
// does not.
TEST_F(Physicals, TouchingABuildingRecordsTheHitAndMarksAFixedHit)
{
    // The box model gets one sphere so that it has something to collide with.
    CColSphere sphere;
    sphere.Set(1.0f, CVector(0, 0, 0), 0, 0);
    col.spheres = &sphere;
    col.numSpheres = 1;
    col.ownsArrays = false;

    CPhysical p;
    Object(p).m_flags.recordsCollisions = 1;
    CBuilding building;
    building.SetType(ENTITY_TYPE_BUILDING);
    building.SetModelIndexNoCreate(kBoxModel);
    CColPoint points[1];

    building.SetPosition(CVector(5, 0, 0));
    EXPECT_EQ(p.ProcessEntityCollision(&building, points), 0);
    EXPECT_FALSE(p.m_flags.hitFixedThisStep || p.m_flags.hasCollided);

    building.SetPosition(CVector(1.5f, 0, 0));
    EXPECT_EQ(p.ProcessEntityCollision(&building, points), 1);
    EXPECT_TRUE(p.m_flags.hitFixedThisStep);
    EXPECT_TRUE(building.m_flags.hasCollided);
    EXPECT_TRUE(p.GetHasCollidedWith(&building));

    CPhysical other;  // another physical records this one back
    Object(other).m_flags.recordsCollisions = 1;
    other.SetPosition(CVector(0, 1.5f, 0));
    // Cleared so that the check below tells whether the hit on a physical sets it.
    p.m_flags.hitFixedThisStep = 0;
    EXPECT_EQ(p.ProcessEntityCollision(&other, points), 1);
    EXPECT_FALSE(p.m_flags.hitFixedThisStep);
    EXPECT_TRUE(other.GetHasCollidedWith(&p));
    // The sphere is a local, so the shared model must drop it before the test returns.
    col.spheres = nullptr;
    col.numSpheres = 0;
}

}  // namespace
