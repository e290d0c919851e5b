/*
 * Checks how CObject behaves: slot allocation in the object pool, uprooting on impact, collision
 * damage effects, swinging doors, buoyancy, the beach ball and clean-up of temporary objects. The
 * fixture swaps in service hooks that record sounds, particles, hydrant jets and money scatters in
 * globals, which the tests then compare with tables of expected results. Objects made through the
 * fixture are listed there and deleted at teardown, where the pool must come out empty. A test
 * that lets an object be deleted earlier therefore has to take it off the list first. Creator
 * fields and the count of temporary objects are set by hand and must agree with each other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "src/core/PlayerInfo.h"
#include "src/core/Timer.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/world/Object.h"
#include "tests/core/PlayerServicesTestSupport.h"
#include "streaming/ColPoint.h"
#include "tests/world/WorldTestSupport.h"

namespace {

// The service lambdas below capture nothing, so what they observe has to land in globals. Ids are
// kept in call order, which lets one vector comparison check both which effects fired and how
// often.
std::vector<int32_t> gObjectSounds;
std::vector<int32_t> gObjectParticleEffects;
int32_t gHydrantJets = 0;
int32_t gMoneyScatters = 0;

// Keeps global state from leaking between tests: the constructor puts timer, special models,
// recorders and services into a known state, and the destructor undoes what a test changed.
class Objects : public WorldFixture
{
protected:
    Objects()
    {
        CTimer::Initialise();
        CSpecialModels::Reset();
        gObjectSounds.clear();
        gObjectParticleEffects.clear();
        gHydrantJets = gMoneyScatters = 0;
        CObject::ms_services.playScriptSound = [](int32_t sound, const CVector&) { gObjectSounds.push_back(sound); };
        CObject::ms_services.damageParticles = [](CObject&, int32_t effect, float) {
            gObjectParticleEffects.push_back(effect);
        };
        CObject::ms_services.spawnHydrantJet = [](const CVector&) { ++gHydrantJets; };
        CObject::ms_services.scatterMoney = [](const CVector&, int32_t) { ++gMoneyScatters; };
        // Saved because the counter belongs to the global player record. Tests check the
        // difference from this value, and the destructor writes it back.
        damageBefore = Focus().damageCaused;
    }
    ~Objects() override
    {
        // Remove also runs here for objects that a test never added to the world, since Make alone
        // does not add them.
        for (CObject* object : made) {
            CWorld::Remove(object);
            delete object;
        }
        // Catches an object that was neither listed in made nor deleted by its test, and so would
        // still occupy a slot in the next one.
        EXPECT_EQ(CPools::GetObjectPool()->GetUsedCount(), 0);
        Focus().damageCaused = damageBefore;
        CObject::ms_nNoTempObjects = 0;
        // Without this the recording lambdas would stay installed for whatever test runs next in
        // the same process.
        CObject::ResetServices();
        CSpecialModels::Reset();
        CTimer::Initialise();
    }

    // Looks up the focus index on every call and returns a reference, so writes reach the global
    // record and a test that changes FocusPlayer changes which record is meant.
    static CPlayerInfo& Focus() { return CPlayerInfo::Players[CPlayerInfo::FocusPlayer]; }

    // Makes a box-model object owned by the fixture but not yet in the world. With a full pool and
    // no temporary object to give up, new yields null; nothing is listed then and the caller gets
    // the null.
    CObject* Make(float x = 0.0f, float y = 0.0f, float z = 0.0f)
    {
        CObject* object = new CObject(kBoxModel, false);
        if (object) {
            object->SetPosition(CVector(x, y, z));
            made.push_back(object);
        }
        return object;
    }
    // Drops the pointer without deleting the object. Call it before the object is deleted, by the
    // test or by the pool making room, or teardown would delete the same address twice.
    void Forget(CObject* object) { std::erase(made, object); }

    std::vector<CObject*> made;
    int32_t damageBefore = 0;
};

TEST_F(Objects, AFullPoolGivesUpItsFirstTemporaryObjectOnly)
{
    CObjectPool* pool = CPools::GetObjectPool();
    ASSERT_EQ(pool->GetSize(), 400);
    // Fills all 400 slots with game objects, so the next allocation can succeed only by evicting
    // something.
    for (int32_t i = 0; i < 400; ++i)
        ASSERT_NE(Make(), nullptr) << i;
    EXPECT_EQ(new CObject(kBoxModel, false), nullptr);  // game objects are never given up

    // Two temporary objects: the lower slot is given up, its reuse count advances.
    CObject* first = pool->GetSlot(120);
    CObject* second = pool->GetSlot(300);
    // Writing the creator directly does not touch the counter, so the next line sets it to 2 to
    // match the two objects.
    first->m_creator = second->m_creator = OBJECT_CREATOR_TEMPORARY;
    CObject::ms_nNoTempObjects = 2;
    const uint8_t reuse = pool->GetReuseCount(120);
    // The slot is about to be reused at the same address. If first stayed listed, made would hold
    // that address twice once Make adds the new object.
    Forget(first);
    CObject* fresh = Make();
    ASSERT_EQ(fresh, pool->GetSlot(120));
    // The reuse count has seven bits and wraps: 5 becomes 6, while 127 becomes 128 & 0x7F = 0.
    EXPECT_EQ(pool->GetReuseCount(120), (reuse + 1) & 0x7F);
    EXPECT_EQ(fresh->m_creator, OBJECT_CREATOR_GAME);
    // One of the two temporary objects was evicted, so the count drops from 2 to 1; the one in
    // slot 300 is left alone.
    EXPECT_EQ(CObject::ms_nNoTempObjects, 1);
    EXPECT_EQ(pool->GetSlot(300), second);
    EXPECT_EQ(second->m_creator, OBJECT_CREATOR_TEMPORARY);
}

// A body whose control step makes an object, as a car's knocks a part off.
class ObjectMakingStep : public CPhysical
{
public:
    explicit ObjectMakingStep(int32_t model) : model(model)
    {
        SetType(ENTITY_TYPE_VEHICLE);
        m_flags.status = 3;
        m_physicalFlags.affectedByGravity = 0;
    }
    // Replaces the normal control step entirely, so the allocation is the one thing that happens
    // while the world is processing this body.
    void ProcessControl() override
    {
        made = new CObject(model, false);
        // Tells a step that ran and got null apart from a step that never ran, since made is null
        // in both cases.
        tried = true;
    }
    int32_t model;
    CObject* made = nullptr;
    bool tried = false;
};

// Inside the world's frame (a car's step knocking a part off) a full pool gives up no
// temporary object: it may be the entity whose step is on the stack, or the one the walk
// goes on with. Nothing is made, and the temporary object is still there; outside the frame
// it makes room as before.
TEST_F(Objects, AFullPoolGivesUpNoTemporaryObjectInsideTheWorldsFrame)
{
    CObjectPool* pool = CPools::GetObjectPool();
    for (int32_t i = 0; i < 400; ++i)
        ASSERT_NE(Make(), nullptr) << i;
    CObject* temporary = pool->GetSlot(120);
    temporary->m_creator = OBJECT_CREATOR_TEMPORARY;
    CObject::ms_nNoTempObjects = 1;
    const uint8_t reuse = pool->GetReuseCount(120);

    // The car lives on the stack and the world refers to it after Add, so it must be removed again
    // before the test returns.
    ObjectMakingStep car(kBoxModel);
    car.SetModelIndexNoCreate(kBoxModel);
    CWorld::Add(&car);
    CWorld::Process();
    CWorld::Remove(&car);
    // If the world had skipped the car, the null check below would pass without testing anything.
    ASSERT_TRUE(car.tried);
    EXPECT_EQ(car.made, nullptr);
    EXPECT_EQ(pool->GetSlot(120), temporary);
    EXPECT_EQ(pool->GetReuseCount(120), reuse);
    EXPECT_EQ(temporary->m_creator, OBJECT_CREATOR_TEMPORARY);
    EXPECT_EQ(CObject::ms_nNoTempObjects, 1);

    // The same eviction refused during the step is expected to work now, so the old pointer has to
    // leave the list before Make reuses slot 120.
    Forget(temporary);
    CObject* fresh = Make();
    EXPECT_EQ(fresh, pool->GetSlot(120)) << "outside the frame the temporary object makes room";
}

TEST_F(Objects, AnObjectAtAHandleNeverTakesASlotInUse)
{
    CObjectPool* pool = CPools::GetObjectPool();
    CObject* a = Make(1, 2, 3);
    CObject* b = Make();
    // Handles are taken while both objects live; handleB is used again after b is gone, to ask for
    // the very slot it names.
    const int32_t handleA = CPools::GetObjectRef(a);
    const int32_t handleB = CPools::GetObjectRef(b);

    // In use, outside the pool, or no handle at all: refused, nothing changes.
    for (int32_t handle : {handleA, handleA + 5, -1, 400 * 256, 0x7FFFFFFF, int32_t(0x80000000)})
        EXPECT_EQ(new (handle) CObject(kBoxModel, false), nullptr) << handle;
    EXPECT_EQ(CPools::GetObject(handleA), a);
    EXPECT_FLOAT_EQ(a->GetPosition().x, 1.0f);
    EXPECT_EQ(pool->GetUsedCount(), 2);

    // A freed slot comes back under the old handle; the cursor rests at the first free slot.
    Forget(b);
    // Frees the slot while handleB keeps its old value. Forget came first, so teardown will not
    // delete b again.
    delete b;
    CObject* again = new (handleB) CObject(kBoxModel, false);
    ASSERT_NE(again, nullptr);
    // Placement new bypasses Make, so the object has to be listed by hand to be deleted at
    // teardown.
    made.push_back(again);
    EXPECT_EQ(CPools::GetObjectRef(again), handleB);
    EXPECT_EQ(CPools::GetObject(handleB), again);
    int32_t firstFree = 0;
    // Needs no bound, because just two slots are in use here and the scan must meet a free one.
    while (!pool->GetIsFree(firstFree))
        ++firstFree;
    EXPECT_EQ(pool->GetSearchHint(), firstFree);
    EXPECT_EQ(pool->GetUsedCount(), 2);
}

TEST_F(Objects, ABodyUprootsAStaticObjectAboveItsLimit)
{
    // One impact per row. The outcome depends on the impulse, mass times speed along the normal,
    // compared with uprootLimit, and on the immovable and stuck settings that override that
    // comparison.
    struct Case {
        const char* name;
        bool ped;          // a walking body of mass 80 at speed 1, else a vehicle of mass 1000 at 0.1
        float uprootLimit;
        bool immovable;    // object data of the immovable mass
        bool stuck;
        bool uprooted;
        float speedAfter;  // the body's speed along x after the response
        int32_t damage;    // added to the player's damage counter
    };
    // The vehicle brings 1000 x 0.1 = 100, which stays under a limit of 150 but passes 50. The
    // walker brings 80 x 1 = 80, under 100 but over 50. A stuck vehicle uproots even at 100
    // against 150, and an immovable object holds even at 100 against 50.
    const Case cases[] = {
        {"vehicle below the limit", false, 150.0f, false, false, false, 0.0f, 0},
        {"vehicle above the limit", false, 50.0f, false, false, true, 0.0f, 0},
        {"stuck vehicle", false, 150.0f, false, true, true, 0.0f, 0},
        {"vehicle against an immovable object", false, 50.0f, true, false, false, 0.0f, 0},
        {"walker below the limit", true, 100.0f, false, false, false, 0.0f, 0},
        {"walker above the limit", true, 50.0f, false, false, true, 0.0f, 2},
        {"walker against an immovable object", true, 50.0f, true, false, false, 0.0f, 0},
    };
    for (const Case& c : cases) {
        CObject* object = Make(2, 0, 0);
        object->m_mass = object->m_turnMass = 100.0f;
        object->m_uprootLimit = c.uprootLimit;
        if (c.immovable) {
            object->m_physicalFlags.infiniteMass = 1;
            object->m_physicalFlags.immovableInCollisions = 1;
        }
        CWorld::Add(object);
        // A loose object would take the ordinary two-body path, and the uproot limit would not be
        // exercised.
        ASSERT_TRUE(object->m_flags.isStatic);

        CPhysical body;
        body.SetType(c.ped ? ENTITY_TYPE_PED : ENTITY_TYPE_VEHICLE);
        body.m_flags.pedPhysics = c.ped;
        body.m_flags.isStuck = c.stuck;
        body.m_mass = c.ped ? 80.0f : 1000.0f;
        body.m_turnMass = 1.0e6f;
        body.m_moveSpeed = CVector(c.ped ? 1.0f : 0.1f, 0.0f, 0.0f);
        CColPoint contact{};
        // The contact sits at the body's own centre, so the impulse has no lever arm on the body
        // and its full mass counts. That keeps the expected impulse at exactly mass times speed.
        contact.point = body.GetPosition();
        // Points from the object back towards the body, against its motion along +x.
        contact.normal = CVector(-1.0f, 0.0f, 0.0f);
        float impulseA = 0.0f, impulseB = 0.0f;
        EXPECT_TRUE(body.ApplyCollision(object, contact, impulseA, impulseB)) << c.name;

        if (!c.uprooted) {  // a loosened object answers as a moving body instead
            EXPECT_FLOAT_EQ(impulseA, c.ped ? 80.0f : 100.0f) << c.name;
        }
        EXPECT_EQ(!object->m_flags.isStatic, c.uprooted) << c.name;
        // Uprooting must enter the object in the moving list exactly once; an object that held
        // must not be in it.
        EXPECT_EQ(CWorld::GetMovingEntityList().CountItem(object), c.uprooted ? 1 : 0) << c.name;
        // A walker can loosen an object without marking it damaged; in these cases the mark comes
        // with vehicles alone.
        EXPECT_EQ(static_cast<bool>(object->m_objectFlags.isDamaged), c.uprooted && !c.ped) << c.name;
        if (c.uprooted)
            EXPECT_GT(object->m_moveSpeed.x, 0.0f) << c.name;  // pushed on by the moving cases
        else
            EXPECT_NEAR(body.m_moveSpeed.x, c.speedAfter, 1e-6f) << c.name;
        EXPECT_EQ(Focus().damageCaused - damageBefore, c.damage) << c.name;
        // Puts the counter back so the next row's difference starts from zero; a walker's
        // uprooting adds 2.
        Focus().damageCaused = damageBefore;
        CWorld::Remove(object);
        Forget(object);
        delete object;
    }
}

TEST_F(Objects, KnockedStreetFurnitureMarksItselfOnce)
{
    // Ties the hydrant name to the box model, so the object made next is treated as a hydrant. The
    // fixture resets this mapping afterwards.
    CSpecialModels::MatchName("fire_hydrant", kBoxModel);
    CObject* hydrant = Make(2, 0, 0);
    hydrant->m_uprootLimit = 10.0f;
    CWorld::Add(hydrant);
    for (int32_t hit = 0; hit < 2; ++hit) {
        // The first hit loosens the hydrant, so it is made static again to let the second hit
        // uproot it too. The damaged mark stays set between hits, and the jet count must stay at
        // 1.
        hydrant->SetIsStatic(true);
        CPhysical car;
        car.SetType(ENTITY_TYPE_VEHICLE);
        car.m_mass = car.m_turnMass = 1000.0f;
        car.m_moveSpeed = CVector(0.1f, 0.0f, 0.0f);
        CColPoint contact{};
        contact.point = car.GetPosition();
        contact.normal = CVector(-1.0f, 0.0f, 0.0f);
        float impulseA = 0.0f, impulseB = 0.0f;
        car.ApplyCollision(hydrant, contact, impulseA, impulseB);
        EXPECT_FALSE(hydrant->m_flags.isStatic);
        EXPECT_TRUE(hydrant->m_objectFlags.isDamaged);
    }
    EXPECT_EQ(gHydrantJets, 1);
    EXPECT_EQ(gMoneyScatters, 0);
}

TEST_F(Objects, DamageEffectsFollowTheirRules)
{
    // One damage rule per row: the effect code and earlier damage go in, and the resulting flags
    // and recorded effect ids come out.
    struct Case {
        const char* name;
        uint8_t effect;
        bool damagedBefore;
        float impulse;
        bool damagedAfter;
        bool vanished;
        std::vector<int32_t> sounds;
        std::vector<int32_t> particles;
    };
    // The threshold is exclusive: an impulse of 150.0 does nothing and 150.1 damages. Effect 21
    // needs two hits to vanish, 20 goes at the first, and 3 reports its sound and particles on the
    // first hit but not again.
    const Case cases[] = {
        {"at the threshold", 1, false, 150.0f, false, false, {}, {}},
        {"over the threshold", 1, false, 150.1f, true, false, {}, {}},
        {"first hit shows the damage", 21, false, 200.0f, true, false, {}, {}},
        {"second hit vanishes", 21, true, 200.0f, true, true, {}, {}},
        {"glass cracks once", 3, false, 200.0f, true, false, {63}, {3}},
        {"cracked glass stays", 3, true, 200.0f, true, false, {}, {}},
        {"vanishing", 20, false, 200.0f, false, true, {}, {}},
        {"wooden burst", 50, false, 200.0f, false, true, {62}, {50}},
        {"silent burst", 132, false, 200.0f, false, true, {}, {132}},
        {"no rule", 7, false, 200.0f, false, false, {}, {}},
    };
    for (const Case& c : cases) {
        gObjectSounds.clear();
        gObjectParticleEffects.clear();
        CObject* object = Make();
        object->m_collisionDamageEffect = c.effect;
        object->m_damageMultiplier = 1.0f;
        object->m_flags.hasBeenDamaged = c.damagedBefore;
        object->m_flags.isVisible = 1;
        CWorld::Add(object);
        // The object is made loose, listed as moving and given speed, so that vanishing has
        // something to undo: it must end static, off the list and at speed 0.
        object->SetIsStatic(false);
        object->AddToMovingList();
        object->m_moveSpeed = CVector(1.0f, 0.0f, 0.0f);

        object->ApplyDamage(c.impulse);
        EXPECT_EQ(static_cast<bool>(object->m_flags.hasBeenDamaged), c.damagedAfter) << c.name;
        // A vanished object is not deleted. It loses collision and visibility but keeps its slot,
        // which is why the loop still deletes it.
        EXPECT_EQ(!object->m_flags.usesCollision, c.vanished) << c.name;
        EXPECT_EQ(!object->m_flags.isVisible, c.vanished) << c.name;
        EXPECT_EQ(static_cast<bool>(object->m_flags.isStatic), c.vanished) << c.name;
        EXPECT_EQ(CWorld::GetMovingEntityList().CountItem(object), c.vanished ? 0 : 1) << c.name;
        EXPECT_FLOAT_EQ(object->m_moveSpeed.x, c.vanished ? 0.0f : 1.0f) << c.name;
        EXPECT_EQ(gObjectSounds, c.sounds) << c.name;
        EXPECT_EQ(gObjectParticleEffects, c.particles) << c.name;
        CWorld::Remove(object);
        Forget(object);
        delete object;
    }
}

TEST_F(Objects, ASwingingDoorTurnsBackSlowlyAndRestsAtItsHeading)
{
    CObject* door = Make(5, 5, 0);
    door->m_physicalFlags.zRotationOnly = 1;
    door->m_physicalFlags.affectedByGravity = 0;
    door->m_airResistance = 0.99f;
    door->SetIsStatic(false);  // records the rest heading 0
    EXPECT_FLOAT_EQ(door->m_restHeading, 0.0f);
    CWorld::Add(door);

    const float step = CTimer::GetTimeStep();
    // 40 degrees is about 0.698 radians, well away from the rest heading of 0, so the door counts
    // as swung open.
    door->m_matrix.SetRotateZOnly(40.0f * 3.14159265f / 180.0f);
    door->ProcessControl();
    EXPECT_TRUE(door->m_objectFlags.hasSwungOpen);
    // The turn speed is negative, back towards rest, and is scaled by 0.3 rather than by the full
    // 0.698. With a time step of 1 it would be -0.0006.
    EXPECT_NEAR(door->m_turnSpeed.z, -0.3f * step * 0.002f, 1e-7f);
    EXPECT_FALSE(door->m_flags.isStatic);

    // Within 0.01 of the rest heading and turning slowly: static and still.
    door->m_matrix.SetRotateZOnly(0.005f);
    door->m_turnSpeed = CVector(0.0f, 0.0f, 0.001f);
    door->ProcessControl();
    EXPECT_TRUE(door->m_flags.isStatic);
    EXPECT_FLOAT_EQ(door->m_turnSpeed.z, 0.0f);
    // Coming to rest at 0.005 must not move the rest heading, or the door would drift a little
    // with every swing.
    EXPECT_FLOAT_EQ(door->m_restHeading, 0.0f);
}

TEST_F(Objects, AnObjectTakesOverItsDummyAndFloatsInWater)
{
    CDummyObject* dummy = new CDummyObject();
    ASSERT_NE(dummy, nullptr);
    dummy->SetModelIndexNoCreate(kBoxModel);
    dummy->m_matrix.SetRotateZ(0.5f);
    dummy->SetPosition(CVector(7.0f, 8.0f, 9.0f));
    dummy->m_level = 2;
    dummy->m_area = 4;
    CObject* object = new CObject(dummy);
    ASSERT_NE(object, nullptr);
    made.push_back(object);
    // The dummy is gone before the checks, so the values read below must be the object's own
    // copies.
    delete dummy;
    EXPECT_EQ(object->m_modelIndex, kBoxModel);
    EXPECT_FLOAT_EQ(object->GetPosition().y, 8.0f);
    EXPECT_FLOAT_EQ(object->m_startMatrix.position.z, 9.0f);
    // The start matrix takes the dummy's rotation as well as its position; cos(0.5) is about
    // 0.878.
    EXPECT_FLOAT_EQ(object->m_startMatrix.up.y, std::cos(0.5f));
    EXPECT_EQ(object->m_level, 2);
    EXPECT_EQ(object->m_area, 4);
    EXPECT_EQ(object->m_creator, OBJECT_CREATOR_GAME);
    EXPECT_TRUE(object->m_flags.isStatic);
    // The object has not been loosened yet and holds no real heading; compare the door test, where
    // SetIsStatic(false) records one.
    EXPECT_FLOAT_EQ(object->m_restHeading, -1001.0f);

    // Lifted by the water: no longer static, pushed up, both speeds damped.
    CObject::ms_services.computeWaterForces = [](CObject&, float, CVector& impulse, CVector& point) {
        // With a mass of 1 this impulse adds a speed of 2 upwards, and a point at zero offset
        // gives no spin.
        impulse = CVector(0.0f, 0.0f, 2.0f);
        point = CVector(0.0f, 0.0f, 0.0f);
        return true;
    };
    CWorld::Add(object);
    object->m_mass = 1.0f;
    object->m_airResistance = 0.99f;
    object->m_physicalFlags.affectedByGravity = 0;
    object->ProcessControl();
    // Damping is applied per time step, so a step of 1 leaves 2 x 0.97 = 1.94 of the upward speed.
    const float damping = std::pow(0.97f, CTimer::GetTimeStep());
    EXPECT_TRUE(object->m_physicalFlags.isInWater);
    EXPECT_FALSE(object->m_flags.isStatic);
    EXPECT_NEAR(object->m_moveSpeed.z, 2.0f * damping, 1e-5f);
}

// The local player on foot, moving along +x at a speed the test sets.
class BeachBallPlayer : public ScriptedPlayerServices
{
public:
    CVector speed{0.3f, 0.0f, 0.0f};
    CVector EntityMoveSpeed(CEntity*) override { return speed; }
};

TEST_F(Objects, TheBeachBallCountsHeadersUpTo250AndKicksOnlyACountStarted)
{
    PlayerStateGuard guard;
    BeachBallPlayer player;
    // The services are handed over by address, so player must outlive the control steps below.
    PlayerServices_Set(&player);
    CPlayerInfo::FocusPlayer = 0;
    CPlayerInfo::Players[0].ped = FakePed();
    CSpecialModels::MatchName("beachball", kBoxModel);
    CObject* ball = Make(0.0f, 0.0f, 10.0f);
    CWorld::Add(ball);
    ball->SetIsStatic(false);
    ball->m_physicalFlags.affectedByGravity = 0;
    ball->m_airResistance = 0.99f;

    struct Case {
        const char* name;
        float playerZ;
        CVector ballSpeed;
        uint8_t before, after;
        bool bounced;
    };
    // The ball is at height 10: a player at 9.2 is 0.8 below and heads it, one at 10.5 kicks it.
    // The count goes from 249 to 250 and stays there, but 255 is past the limit and wraps to 0 in
    // its byte. A kick at count 0 still bounces the ball without starting a count.
    const Case cases[] = {
        {"header", 9.2f, {0, 0, -0.1f}, 0, 1, true},
        {"header to the limit", 9.2f, {0, 0, -0.1f}, 249, 250, true},
        {"header at the limit", 9.2f, {0, 0, -0.1f}, 250, 250, true},
        {"header past the wrap", 9.2f, {0, 0, -0.1f}, 255, 0, true},
        {"rising ball over the head", 9.2f, {0, 0, 0.1f}, 7, 7, false},
        {"kick of a count not started", 10.5f, {0, 0, 0}, 0, 0, true},
        {"kick of a started count", 10.5f, {0, 0, 0}, 3, 4, true},
    };
    for (const Case& c : cases) {
        gObjectSounds.clear();
        player.pedPosition = CVector(0.0f, 0.0f, c.playerZ);
        // One ball serves all the rows, so its count and speeds are set afresh before each step.
        ball->m_bounceCount = c.before;
        ball->m_moveSpeed = c.ballSpeed;
        ball->m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
        ball->ProcessControl();
        EXPECT_EQ(ball->m_bounceCount, c.after) << c.name;
        EXPECT_EQ(gObjectSounds, c.bounced ? std::vector<int32_t>{65} : std::vector<int32_t>{}) << c.name;
        // Separates kicks from headers by the player's height relative to the ball's 10; a kick
        // has an exact expected speed, a header just a minimum upward one.
        if (c.bounced && c.playerZ > 10.0f) {
            EXPECT_NEAR(ball->m_moveSpeed.x, 0.4f, 1e-5f) << c.name;  // along the player's way
            EXPECT_NEAR(ball->m_moveSpeed.z, 0.12f, 1e-5f) << c.name;
        } else if (c.bounced) {
            EXPECT_GE(ball->m_moveSpeed.z, 0.2f) << c.name;
        }
    }
    // A player too slow kicks nothing.
    player.speed = CVector(0.05f, 0.0f, 0.0f);
    player.pedPosition = CVector(0.0f, 0.0f, 10.5f);
    ball->m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
    ball->m_bounceCount = 3;
    gObjectSounds.clear();
    ball->ProcessControl();
    EXPECT_EQ(ball->m_bounceCount, 3);
    EXPECT_TRUE(gObjectSounds.empty());
}

TEST_F(Objects, TeleportKeepsSpeedsAndTemporaryObjectsGoNearAPoint)
{
    CObject* moving = Make(0, 0, 0);
    CWorld::Add(moving);
    moving->SetIsStatic(false);
    moving->m_moveSpeed = CVector(0.5f, 0.0f, 0.0f);
    moving->m_turnSpeed = CVector(0.0f, 0.0f, 0.2f);
    moving->Teleport(CVector(300.0f, 40.0f, 2.0f));
    EXPECT_FLOAT_EQ(moving->GetPosition().x, 300.0f);
    EXPECT_FLOAT_EQ(moving->m_moveSpeed.x, 0.5f);
    EXPECT_FLOAT_EQ(moving->m_turnSpeed.z, 0.2f);
    EXPECT_TRUE(CObject::IsInPool(moving));
    EXPECT_TRUE(IsEntityInItsPool(moving));

    CObject* nearTemp = Make(10, 0, 0);
    CObject* farTemp = Make(30, 0, 0);
    CObject* nearGame = Make(11, 0, 0);
    for (CObject* o : {nearTemp, farTemp, nearGame})
        CWorld::Add(o);
    // Distances from the origin are 10, 30 and 11 against a radius of 20. Only nearTemp is both
    // temporary and in range; nearGame is in range but was made by the game.
    nearTemp->m_creator = farTemp->m_creator = OBJECT_CREATOR_TEMPORARY;
    CObject::ms_nNoTempObjects = 2;
    // The removal call deletes this object itself, so the fixture must no longer own it.
    Forget(nearTemp);
    CObject::RemoveTemporaryObjectsNear(CVector(0, 0, 0), 20.0f);
    // Four objects were made and one removed, leaving moving, farTemp and nearGame.
    EXPECT_EQ(CPools::GetObjectPool()->GetUsedCount(), 3);
    EXPECT_EQ(CObject::ms_nNoTempObjects, 1);
    EXPECT_TRUE(CObject::IsInPool(farTemp));
    EXPECT_TRUE(CObject::IsInPool(nearGame));
    EXPECT_FALSE(CObject::IsInPool(nullptr));
}

}  // namespace
