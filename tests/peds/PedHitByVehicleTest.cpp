// A moving car strikes a ped: the light knock and the heavy hits (run over, thrown over the
// bonnet, swiped from the side, struck by a reversing car) by where the ped stands against
// the car's box, with their damage, the ped's new speed and the push back on the car; and
// the physics' hook that hands the hit over.

#include <gtest/gtest.h>

#include <cmath>

#include "src/core/Random.h"
#include "src/peds/PedDamage.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/Physical.h"
#include "tests/peds/PedFigureWorld.h"

namespace {

// A car 2 wide and 4 long (box x -1..1, y -2..2, z 0..1.5) at the origin facing +y.
class PedHitByVehicle : public PedFigureWorld
{
protected:
    // The id is registered afresh in SetUp and given to the car. One test swaps it for -1 to make
    // a vehicle without a model, then puts it back.
    static constexpr int32_t kCarModel = 400;

    // Builds the target geometry by hand so that the positions in the tables can be read against
    // round numbers. The ped at heading 0 faces +y like the car, and standing is set because the
    // tests check that a knock clears it.
    void SetUp() override
    {
        // Saved before anything can draw, since NextDrawHas overwrites the generator's state and
        // later tests would otherwise depend on it.
        savedRandom = GetRandomNumberState();
        box.Set(CVector(-1.0f, -2.0f, 0.0f), CVector(1.0f, 2.0f, 1.5f), 0, 0);
        // The box array is a member of the fixture, not a heap block, so the collision model must
        // not own it.
        col.ownsArrays = false;
        col.boxes = &box;
        col.numBoxes = 1;
        col.boundingBox.min = box.min;
        col.boundingBox.max = box.max;
        col.boundingSphere.center = CVector(0.0f, 0.0f, 0.75f);
        col.boundingSphere.radius = 2.8f;
        CVehicleModelInfo* model = CModelInfo::AddVehicleModel(kCarModel);
        ASSERT_NE(model, nullptr);
        model->m_vehicleType = VEHICLE_TYPE_CAR;
        model->m_colModel = &col;
        car = new CVehicle(1);
        ASSERT_NE(car, nullptr);
        car->m_modelIndex = kCarModel;
        car->m_vehicleType = VEHICLE_TYPE_CAR;
        car->m_mass = 1400.0f;
        car->m_turnMass = 2000.0f;
        car->SetPosition(CVector(0.0f, 0.0f, 1.0f));
        ped->m_pedStats = &unitStats;
        ped->m_pedFlags.standing = 1;
        ped->m_heading = 0.0f;
    }
    void TearDown() override
    {
        // The car goes first, while the collision model that its model info points to is still a
        // living member.
        delete car;
        SetRandomNumberState(savedRandom);
    }

    // The next draw of the generator has (number & mask) == value.
    static void NextDrawHas(int32_t mask, int32_t value)
    {
        // Tries states from 1 upwards on a copy and installs the first fitting one unstepped, so
        // the next real draw repeats the same step and yields the wanted bits. The value must lie
        // within the mask: a value of 4 with mask 3 would keep the loop running. Call it right
        // before the code under test, because a draw in between would use up the prepared one.
        for (uint64_t state = 1;; ++state) {
            uint64_t probe = state;
            if ((RandomNumber_Step(probe) & mask) == value) {
                SetRandomNumberState(state);
                return;
            }
        }
    }

    CColBox box;
    CColModel col;
    CVehicle* car = nullptr;
    CPedStats unitStats;
    uint64_t savedRandom = 0;
};

TEST_F(PedHitByVehicle, ALightKnockNeedsEnoughImpulseAndHurtsForThirty)
{
    struct Case {
        const char* what;
        float impulse;
        float normalZ;
        bool player;
        bool knocked;
    };
    // The rows bracket the limits: a civilian withstands 5 but not 7, a player withstands 7 but
    // not 11. A normal pointing down lets the same impulse of 5 knock the ped over.
    const Case cases[] = {
        {"5 against a flat normal", 5.0f, 0.0f, false, false},
        {"5 from above", 5.0f, -0.9f, false, true},
        {"7 at a civilian", 7.0f, 0.0f, false, true},
        {"7 at a player", 7.0f, 0.0f, true, false},
        {"11 at a player", 11.0f, 0.0f, true, true},
        {"40 at a player: never more than the light knock", 40.0f, 0.0f, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Half a unit ahead of the box, whose front face is at y 2.
        CCivilianPed* p = NewPed(c.player ? PEDTYPE_PLAYER2 : PEDTYPE_CIVMALE, 0.0f, 2.5f);
        ASSERT_NE(p, nullptr);
        p->m_pedStats = &unitStats;
        p->m_pedFlags.standing = 1;
        p->m_collisionNormal = CVector(0.0f, 0.0f, c.normalZ);
        // Set again in each pass, as a knock in the previous one has slowed the car. A knocked ped
        // gets 0.75 * 0.2 = 0.15 of it.
        car->m_moveSpeed = CVector(0.0f, 0.2f, 0.0f);
        p->HitByVehicle(car, c.impulse);
        EXPECT_EQ(p->m_state == PED_STATE_FALL, c.knocked);
        if (c.knocked) {
            EXPECT_EQ(p->m_lastDamageWeapon, DAMAGE_CAUSE_VEHICLE);
            EXPECT_LT(p->m_health, 100.0f);
            EXPECT_GE(p->m_health, 70.0f) << "30 before scaling";
            EXPECT_FALSE(p->m_pedFlags.standing);
            EXPECT_NEAR(p->m_moveSpeed.y, 0.15f, 1e-5f) << "three quarters of the car's speed";
            EXPECT_LT(car->m_moveSpeed.y, 0.2f) << "the car is pushed back";
        } else {
            EXPECT_EQ(p->m_health, 100.0f);
            EXPECT_FLOAT_EQ(car->m_moveSpeed.y, 0.2f);
        }
        delete p;
    }
}

// 150 against 30 before the player's scaling: five times the hurt.
TEST_F(PedHitByVehicle, APlayerStruckByAVehicleWithoutAModelTakesFiveTimesTheLightKnock)
{
    // Indexed by withModel: slot 0 holds the loss without a model, slot 1 the loss with one.
    float lost[2] = {};
    for (int32_t withModel = 0; withModel < 2; ++withModel) {
        SCOPED_TRACE(withModel);
        CCivilianPed* p = NewPed(PEDTYPE_PLAYER2, 0.0f, 2.5f);
        ASSERT_NE(p, nullptr);
        p->m_pedStats = &unitStats;
        // High enough that neither loss is cut short by health running out; from 100, an unscaled
        // 150 could not be measured in full.
        p->m_health = 400.0f;
        car->m_modelIndex = withModel ? kCarModel : -1;
        car->m_moveSpeed = CVector(0.0f, 0.2f, 0.0f);
        p->HitByVehicle(car, 20.0f);
        lost[withModel] = 400.0f - p->m_health;
        EXPECT_EQ(p->m_state, PED_STATE_FALL);
        EXPECT_EQ(p->m_moveSpeed.y, withModel ? 0.15f : 0.0f) << "without a model the ped keeps its own speed";
        delete p;
    }
    // Without this check two zero losses would satisfy the ratio below. Comparing the losses with
    // each other also keeps the player's scaling out of the test, since it divides out.
    EXPECT_GT(lost[1], 0.0f);
    EXPECT_NEAR(lost[0], 5.0f * lost[1], 1e-3f);
}

// Each row uses an impulse of 13 on a civilian, enough for the heavy hit, so only the position,
// the direction of travel and the random draw choose the outcome.
TEST_F(PedHitByVehicle, AHeavyHitRunsOverThrowsOverOrSwipesByWhereThePedStands)
{
    struct Case {
        const char* what;
        // The car sits unturned at the origin, so these x and y are world coordinates too.
        CVector at;      // the ped, in the car's frame
        float speed;     // the car's along its forward axis
        int32_t k;       // the draw's low two bits
        uint32_t cause;
        bool thrown;
    };
    // Straight ahead, the draw decides: at the same spot and speed, k 0 and 2 throw the ped while
    // k 1 runs it over. The side rows both use k 1, and there the distance along the car decides:
    // level with the middle counts as run over, near the front corner as a plain vehicle hit.
    const Case cases[] = {
        {"ahead, k 0: over the bonnet", {0.0f, 2.3f, 0.0f}, 0.3f, 0, DAMAGE_CAUSE_VEHICLE, true},
        {"ahead, k 1: run over", {0.0f, 2.3f, 0.0f}, 0.3f, 1, DAMAGE_CAUSE_RUN_OVER, false},
        {"ahead, k 2, far along: over the bonnet", {0.0f, 2.3f, 0.0f}, 0.3f, 2, DAMAGE_CAUSE_VEHICLE, true},
        {"under the nose, k 3: run over", {0.0f, 0.05f, 0.0f}, 0.3f, 3, DAMAGE_CAUSE_RUN_OVER, false},
        {"beside the middle: swiped under", {1.3f, 0.0f, 0.0f}, 0.3f, 1, DAMAGE_CAUSE_RUN_OVER, false},
        {"beside the front corner: swiped", {1.3f, 1.9f, 0.0f}, 0.3f, 1, DAMAGE_CAUSE_VEHICLE, false},
        {"behind a reversing car", {0.0f, -2.3f, 0.0f}, -0.3f, 1, DAMAGE_CAUSE_VEHICLE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCivilianPed* p = NewPed(PEDTYPE_CIVMALE, c.at.x, c.at.y);
        ASSERT_NE(p, nullptr);
        p->m_pedStats = &unitStats;
        p->m_pedFlags.standing = 1;
        // Height 1 matches the car's own, which makes the ped's z in the car's frame 0 as the
        // table says.
        p->SetPosition(CVector(c.at.x, c.at.y, 1.0f));
        car->m_moveSpeed = CVector(0.0f, c.speed, 0.0f);
        // Comes after NewPed and the placing, so that nothing done there can use up the prepared
        // draw.
        NextDrawHas(3, c.k);
        p->HitByVehicle(car, 13.0f);
        EXPECT_EQ(p->m_lastDamageWeapon, c.cause);
        EXPECT_LE(p->m_health, 0.0f) << "1000 damage";
        EXPECT_TRUE(p->m_state == PED_STATE_DIE || p->m_state == PED_STATE_DEAD);
        EXPECT_EQ(p->m_pedFlags.fallFromHeight != 0, c.thrown);
        if (c.thrown) {
            EXPECT_GT(p->m_moveSpeed.z, 0.0f) << "thrown up over the bonnet";
        }
        // A run-over ped is dragged along flat: at speed 0.3 it leaves with 0.27 forward and no
        // lift.
        if (c.cause == DAMAGE_CAUSE_RUN_OVER) {
            EXPECT_NEAR(p->m_moveSpeed.y, 0.9f * c.speed, 1e-5f);
            EXPECT_EQ(p->m_moveSpeed.z, 0.0f);
        }
        // The change in the car's speed must point against the direction to the ped. For the ped
        // ahead that means a negative y push, for the one behind a reversing car a positive y
        // push, and for the one beside the middle a negative x push, as its y is 0.
        const CVector push = car->m_moveSpeed - CVector(0.0f, c.speed, 0.0f);
        EXPECT_LT(DotProduct(push, CVector(c.at.x, c.at.y, 0.0f)), 0.0f) << "the car is pushed away from the ped";
        delete p;
    }
}

TEST_F(PedHitByVehicle, ADownedPedOnlyRemembersTheCarAndADeadOneNothing)
{
    // An impulse of 30 is far above the 13 that kills a standing civilian, so unchanged health,
    // state and car speed show that the ped's state alone stops the hit.
    for (int32_t state : {PED_STATE_FALL, PED_STATE_DIE, PED_STATE_DEAD}) {
        SCOPED_TRACE(state);
        CCivilianPed* p = NewPed(PEDTYPE_CIVMALE, 0.0f, 2.3f);
        ASSERT_NE(p, nullptr);
        p->m_state = state;
        car->m_moveSpeed = CVector(0.0f, 0.3f, 0.0f);
        p->HitByVehicle(car, 30.0f);
        EXPECT_EQ(p->m_health, 100.0f);
        EXPECT_EQ(p->m_state, state);
        EXPECT_EQ(p->m_damageEntity, state == PED_STATE_DEAD ? nullptr : static_cast<CEntity*>(car));
        EXPECT_FLOAT_EQ(car->m_moveSpeed.y, 0.3f);
        delete p;
    }
}

// The collision step hands a car's hit on a ped to the ped.
TEST_F(PedHitByVehicle, ThePhysicsHookReachesThePed)
{
    // Asserted, not expected, because the test calls through this pointer below.
    ASSERT_NE(CPhysical::ms_collisionHooks.pedHitByVehicle, nullptr);
    ped->SetPosition(CVector(0.0f, 2.3f, 1.0f));
    ped->m_collisionNormal = CVector(0.0f, 0.0f, 0.0f);
    car->m_moveSpeed = CVector(0.0f, 0.1f, 0.0f);
    // With a flat normal, 8 lies above the light knock at 7 and below the heavy hit at 13. The
    // ped's unit stats leave the damage unscaled, so health ends at exactly 100 - 30 = 70.
    CPhysical::ms_collisionHooks.pedHitByVehicle(ped, car, 8.0f);
    EXPECT_EQ(ped->m_state, PED_STATE_FALL);
    EXPECT_EQ(ped->m_health, 70.0f);
}

}  // namespace
