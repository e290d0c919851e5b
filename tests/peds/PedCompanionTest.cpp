// The local player's paid companion: riding beside the player at the wheel, the ped's own
// frame serves when its timer is due (by the ground under the car, whether it stands
// still and has a closed roof, the player's money and the rate) and charges a fee a second.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/core/PlayerInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/peds/PedSpeech.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/world/Building.h"
#include "tests/peds/PedVehicleSupport.h"
#include "tests/support/FlatFloor.h"

namespace {

// A floor of two triangles at z = 0 round the origin, its surface set per case, and a car
// standing on it at the origin with the player at the wheel and the companion beside it.
class PedCompanion : public PedVehicleWorld
{
protected:
    static constexpr int32_t kFloorModel = 901;

    void SetUp() override
    {
        ASSERT_NE(AddSeatedModel(kCarModel, VEHICLE_TYPE_CAR, {{0.5f, 0.4f, 0.1f}, {0.5f, -0.8f, 0.1f}}), nullptr);
        CSimpleModelInfo* info = CModelInfo::AddSimpleModel(kFloorModel);
        info->m_colModel = &ground.col;
        info->m_bOwnsColModel = false;
        floor = new CBuilding;
        floor->SetType(ENTITY_TYPE_BUILDING);
        floor->SetModelIndexNoCreate(kFloorModel);
        floor->SetPosition(CVector(0, 0, 0));
        CWorld::Add(floor);
    }

    void TearDown() override
    {
        CWorld::Remove(floor);
        delete floor;
        CModelInfo::GetModelInfo(kFloorModel)->m_colModel = nullptr;
        ground.col.RemoveTrianglePlanes();
        record = saved;
    }

    void SetFloorSurface(uint8_t surface)
    {
        for (CColTriangle& t : ground.triangles)
            t.surface = surface;
    }

    CPlayerInfo& record = CPlayerInfo::Players[CPlayerInfo::FocusPlayer];
    const CPlayerInfo saved = record;
    CBuilding* floor = nullptr;
    FlatFloor ground{20.0f};
};

constexpr int32_t kNoRate = -1;  // the rate is not looked at

// Each case runs one frame of the companion with its service due (or not) and the fee's
// second due (or not).
TEST_F(PedCompanion, TheRideServesWaitsOrEndsByTheGroundTheCarTheMoneyAndTheRate)
{
    enum Driver { kLocalPlayer, kCivilian, kPlayerOnFoot };
    struct Case {
        const char* name;
        uint8_t surface;
        bool moving, openRoof;
        Driver driver;
        bool serviceDue, secondDue;
        int32_t money;
        uint32_t rate;
        // Expected: the ride goes on (else the ped leaves with objective 16), the remarks
        // queued (205 none), the rate and the next service (ms from now; 0: unchanged),
        // the driver's health, the money.
        bool goesOn;
        uint16_t pedSays, driverSays;
        int32_t wantRate;
        uint32_t wantTimer;
        float wantHealth;
        int32_t wantMoney;
        bool rocked;
    };
    const Case cases[] = {
        {"on the road, not begun", 1, false, false, kLocalPlayer, true, false, 500, 1000, true, 205, 205, 1200, 3000, 90, 500, false},
        {"on the road, under way", 1, false, false, kLocalPlayer, true, false, 500, 600, true, 205, 205, 250, 3000, 90, 500, false},
        {"no ground at all", 0, false, false, kLocalPlayer, true, false, 500, 250, true, 205, 205, 1200, 3000, 90, 500, false},
        {"moving off the road", 4, true, false, kLocalPlayer, true, false, 500, 1000, true, 205, 205, 1200, 3000, 90, 500, false},
        {"served, fast", 4, false, false, kLocalPlayer, true, false, 500, 1000, true, 129, 129, 970, 1000, 91, 500, true},
        {"served, slowing", 4, false, false, kLocalPlayer, true, false, 500, 340, true, 129, 129, 330, 340, 91, 500, true},
        {"served, the last", 4, false, false, kLocalPlayer, true, false, 500, 260, true, 129, 129, 250, 3000, 91, 500, true},
        {"served at the rate's end", 4, false, false, kLocalPlayer, true, false, 500, 250, false, 129, 128, kNoRate, 0, 90, 500, true},
        {"served without money", 4, false, false, kLocalPlayer, true, false, 9, 700, false, 129, 128, kNoRate, 0, 90, 9, true},
        {"an open roof", 4, false, true, kLocalPlayer, true, false, 500, 700, false, 205, 128, kNoRate, 0, 125, 500, false},
        {"a civilian at the wheel", 4, false, false, kCivilian, true, false, 500, 700, false, 205, 205, kNoRate, 0, 90, 500, false},
        {"the player not driving", 4, false, false, kPlayerOnFoot, true, false, 500, 700, false, 205, 205, kNoRate, 0, 90, 500, false},
        {"a second's fee", 4, false, false, kLocalPlayer, false, true, 50, 700, true, 205, 205, 700, 0, 90, 49, false},
        {"a fee it cannot pay", 4, false, false, kLocalPlayer, false, true, 1, 700, true, 205, 205, 250, 0, 90, 1, false},
        {"nothing due", 4, false, false, kLocalPlayer, false, false, 50, 700, true, 205, 205, 700, 0, 90, 50, false},
    };
    tHandlingData convertible{};
    convertible.m_modelFlags = HANDLING_MODEL_CONVERTIBLE;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFloorSurface(c.surface);
        if (c.surface == 0)
            CWorld::Remove(floor);  // nothing under the car
        CVehicle* car = NewSeatedVehicle(kCarModel, VEHICLE_TYPE_CAR, 3);
        CCivilianPed* driver = NewPed(c.driver == kCivilian ? PEDTYPE_CIVMALE : PEDTYPE_PLAYER1);
        CCivilianPed* ped = NewPed(PEDTYPE_PROSTITUTE);
        ASSERT_TRUE(car && driver && ped);
        car->SetPosition(CVector(0.0f, 0.0f, 1.0f));
        if (c.openRoof)
            car->m_handling = &convertible;
        if (c.moving)
            car->m_moveSpeed = CVector(0.0f, 0.02f, 0.0f);
        record.ped = reinterpret_cast<CPlayerPed*>(c.driver == kCivilian ? nullptr : driver);
        driver->PutIntoVehicle(car, 0);
        ped->PutIntoVehicle(car, 1);
        ped->UpdateSeatPosition();
        ASSERT_EQ(ped->m_state, PED_STATE_DRIVING);
        if (c.driver == kPlayerOnFoot)
            driver->m_state = PED_STATE_EXIT_CAR;
        ped->SetLeader(driver);
        driver->m_health = 90.0f;
        ped->m_queuedComment = driver->m_queuedComment = kPedCommentNone;
        const uint32_t now = CTimer::GetTimeInMilliseconds();
        ped->SetRef(record.companion, static_cast<CEntity*>(ped));
        record.money = c.money;
        record.maxHealth = 100;
        record.companionRate = c.rate;
        record.companionTimer = c.serviceDue ? now - 1 : now + 500;
        record.companionSecondTimer = c.secondDue ? now - 1 : now + 500;
        const uint32_t timerBefore = record.companionTimer;
        const CVector turnBefore = car->m_turnSpeed;
        const CVector offset = ped->GetPosition() - car->GetPosition();
        ASSERT_GT(offset.x, 0.1f) << "seated on the right";

        ped->ProcessControl();

        EXPECT_EQ(record.companion == static_cast<CEntity*>(ped), c.goesOn);
        if (c.goesOn) {
            EXPECT_EQ(ped->m_leader, driver);
            EXPECT_EQ(record.companionRate, static_cast<uint32_t>(c.wantRate));
            EXPECT_EQ(record.companionTimer, c.wantTimer ? now + c.wantTimer : timerBefore);
        } else {
            EXPECT_EQ(ped->m_objective, 16) << "leaves the car";
            EXPECT_TRUE(ped->m_pedFlags.leaveVehicleRequested);
            EXPECT_EQ(ped->m_leader, nullptr);
        }
        if (c.secondDue && c.goesOn) {
            EXPECT_EQ(record.companionSecondTimer, now + 1000);
        }
        EXPECT_EQ(ped->m_queuedComment, c.pedSays);
        EXPECT_EQ(driver->m_queuedComment, c.driverSays);
        EXPECT_FLOAT_EQ(driver->m_health, c.wantHealth);
        EXPECT_EQ(record.money, c.wantMoney);
        // Pressed down at the companion's seat by 0.8 to 1.2 times the car's mass: it rolls
        // about its length, the right side down.
        const CVector turn = car->m_turnSpeed - turnBefore;
        const float push = turn.y * car->m_turnMass / offset.x;
        if (c.rocked) {
            EXPECT_GE(push, 0.8f * car->m_mass);
            EXPECT_LT(push, 1.2f * car->m_mass);
        } else {
            EXPECT_EQ(turn.MagnitudeSqr(), 0.0f) << "the car rocks";
        }

        ped->SetRef(record.companion, static_cast<CEntity*>(nullptr));
        record.ped = nullptr;
        driver->LeaveVehicleAt(5.0f, 5.0f, 1.0f);
        ped->LeaveVehicleAt(6.0f, 5.0f, 1.0f);
        delete car;
        delete driver;
        delete ped;
        if (c.surface == 0)
            CWorld::Add(floor);
    }
}

}  // namespace
