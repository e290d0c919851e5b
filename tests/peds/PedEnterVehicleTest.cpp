#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "src/core/DebugLog.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Timer.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/peds/PedStats.h"
#include "src/peds/PedVehicleDoors.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/WeaponInfo.h"
#include "src/vehicles/Vehicle.h"
#include "src/vehicles/VehicleAI.h"
#include "src/world/World.h"
#include "tests/peds/PedVehicleSupport.h"
#include "tests/support/TestMath.h"

namespace {


// Real peds and base vehicles of a model whose front seat point is (0.4, 0.3, 0.2) and
// rear seat point (0.45, -0.9, 0.25), a boat seat at (0.1, 1.5, 0.6). Each test deletes
// its vehicles before its peds unless it says otherwise.
class PedEnterVehicle : public PedVehicleWorld
{
protected:
    void SetUp() override
    {
        const PedVehicleSeats seats{{0.4f, 0.3f, 0.2f}, {0.45f, -0.9f, 0.25f}, {0.1f, 1.5f, 0.6f}};
        ASSERT_NE(AddSeatedModel(kCarModel, VEHICLE_TYPE_CAR, seats), nullptr);
        ASSERT_NE(AddSeatedModel(kBoatModel, VEHICLE_TYPE_BOAT, seats), nullptr);
    }

    CVehicle* NewVehicle(int32_t model = kCarModel, uint32_t type = VEHICLE_TYPE_CAR, uint8_t seats = 3)
    {
        return NewSeatedVehicle(model, type, seats);
    }

    // Turns the vehicle to a heading (radians, anticlockwise from +y) at a position.
    static void Place(CVehicle* vehicle, float heading, const CVector& at)
    {
        CMatrix& m = vehicle->GetMatrix();
        m.right = CVector(std::cos(heading), std::sin(heading), 0.0f);
        m.up = CVector(-std::sin(heading), std::cos(heading), 0.0f);
        m.at = CVector(0.0f, 0.0f, 1.0f);
        m.position = at;
    }

    static void ExpectNear(const CVector& a, const CVector& b)
    {
        EXPECT_NEAR(a.x, b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
        EXPECT_NEAR(a.z, b.z, 1e-4f);
    }

    static float WrapAngle(float a)
    {
        while (a > kPi)
            a -= 2.0f * kPi;
        while (a < -kPi)
            a += 2.0f * kPi;
        return a;
    }
};

TEST_F(PedEnterVehicle, ASeatedPedKeepsItsSeatWhileTheVehicleMoves)
{
    struct Case
    {
        const char* name;
        int32_t model;
        uint32_t type;
        bool sideSeats;
        int32_t seat;
        CVector offset;    // in the vehicle's frame
        float turn;        // heading against the vehicle's
    };
    const Case cases[] = {
        {"car driver, left", kCarModel, VEHICLE_TYPE_CAR, false, 0, {-0.4f, 0.3f, 0.2f}, 0.0f},
        {"car front passenger, right", kCarModel, VEHICLE_TYPE_CAR, false, 1, {0.4f, 0.3f, 0.2f}, 0.0f},
        {"car rear left", kCarModel, VEHICLE_TYPE_CAR, false, 2, {-0.45f, -0.9f, 0.25f}, 0.0f},
        {"car rear right", kCarModel, VEHICLE_TYPE_CAR, false, 3, {0.45f, -0.9f, 0.25f}, 0.0f},
        {"seventh passenger seat", kCarModel, VEHICLE_TYPE_CAR, false, 7, {0.4f, 0.3f, 0.2f}, 0.0f},
        {"side seats, left faces right", kCarModel, VEHICLE_TYPE_CAR, true, 2, {-0.45f, -0.3f, 0.25f}, -kPi / 2},
        {"side seats, right faces left", kCarModel, VEHICLE_TYPE_CAR, true, 3, {0.45f, -0.9f, 0.25f}, kPi / 2},
        {"boat driver, unmirrored", kBoatModel, VEHICLE_TYPE_BOAT, false, 0, {0.1f, 1.5f, 0.6f}, 0.0f},
        {"bike rider, unmirrored", kCarModel, VEHICLE_TYPE_BIKE, false, 0, {0.4f, 0.3f, 0.2f}, 0.0f},
        {"bike pillion, rear", kCarModel, VEHICLE_TYPE_BIKE, false, 1, {0.45f, -0.9f, 0.25f}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVehicle* vehicle = NewVehicle(c.model, c.type, 8);
        CCivilianPed* ped = NewPed();
        ASSERT_TRUE(vehicle && ped);
        vehicle->SetFlag(8, c.sideSeats);
        ped->PutIntoVehicle(vehicle, c.seat);
        ASSERT_EQ(ped->GetVehicleSeat(), c.seat);
        EXPECT_EQ(ped->m_state, PED_STATE_DRIVING);
        EXPECT_FALSE(ped->m_flags.usesCollision);
        EXPECT_EQ(ped->m_objective, c.seat == 0 ? 18 : 17);

        // The vehicle drives off and turns; each frame the ped is found in its seat.
        const float headings[] = {0.0f, 0.7f, 2.5f, -1.9f};
        for (int32_t frame = 0; frame < 4; ++frame) {
            const float heading = headings[frame];
            const CVector at(10.0f + 3.0f * frame, 20.0f - 2.0f * frame, 1.0f + 0.5f * frame);
            Place(vehicle, heading, at);
            CWorld::Process();
            const CMatrix& m = vehicle->GetMatrix();
            const CVector expected = at + m.right * c.offset.x + m.up * c.offset.y + m.at * c.offset.z;
            ExpectNear(ped->GetPosition(), expected);
            EXPECT_NEAR(WrapAngle(ped->m_heading - heading - c.turn), 0.0f, 1e-4f);
            const CVector facing = ped->GetMatrix().up;
            EXPECT_NEAR(WrapAngle(std::atan2(-facing.x, facing.y) - heading - c.turn), 0.0f, 1e-4f);
        }
        delete vehicle;
        delete ped;
    }
}

TEST_F(PedEnterVehicle, PuttingIntoAnOccupiedSeat)
{
    CVehicle* car = NewVehicle();
    CVehicle* other = NewVehicle();
    CCivilianPed* driver = NewPed();
    CCivilianPed* passenger = NewPed();
    CCivilianPed* ped = NewPed();
    ASSERT_TRUE(car && other && driver && passenger && ped);

    // Passenger seat 0 taken: its occupant is put down where it sits, the ped takes it.
    passenger->PutIntoVehicle(car, 1);
    passenger->SetPosition(CVector(12.0f, 21.0f, 1.5f));
    ped->PutIntoVehicle(car, 1);
    EXPECT_EQ(car->m_passengers[0], ped);
    EXPECT_FALSE(passenger->m_inVehicle);
    EXPECT_EQ(passenger->m_vehicle, nullptr);
    EXPECT_EQ(passenger->m_state, PED_STATE_IDLE);
    EXPECT_NEAR(passenger->GetPosition().x, 12.0f, 1e-4f);
    EXPECT_EQ(car->m_passengerCount, 1);

    // A seated driver keeps the wheel; the ped leaves its passenger seat and stays on foot.
    driver->PutIntoVehicle(car, 0);
    ASSERT_EQ(car->m_driver, driver);
    ped->PutIntoVehicle(car, 0);
    EXPECT_EQ(car->m_driver, driver);
    EXPECT_EQ(driver->GetVehicleSeat(), 0);
    EXPECT_FALSE(ped->m_inVehicle);
    EXPECT_EQ(car->m_passengers[0], nullptr);

    // Seat numbers the vehicle lacks (or out of range) leave the ped on foot.
    for (int32_t seat : {-1, 9, 100, 5}) {
        SCOPED_TRACE(seat);
        ped->PutIntoVehicle(other, seat);
        EXPECT_FALSE(ped->m_inVehicle);
        EXPECT_EQ(ped->m_vehicle, nullptr);
        EXPECT_EQ(other->m_passengerCount, 0);
    }
    delete car;
    delete other;
    delete driver;
    delete passenger;
    delete ped;
}

// A boat's crew turns on the local player standing on its deck (objective 50, remark 124,
// and the next frame the stats of record 7); a scripted crew only when it is not told to
// leave the player be.
TEST_F(PedEnterVehicle, ABoatsCrewTurnsOnThePlayerStandingOnItsDeck)
{
    const struct
    {
        const char* what;
        int32_t model;
        uint32_t type;
        bool playerOnBoard;
        bool scripted;
        bool ignoresPlayer;
        bool turns;
    } cases[] = {
        {"ambient crew, player on deck", kBoatModel, VEHICLE_TYPE_BOAT, true, false, true, true},
        {"ambient crew, player ashore", kBoatModel, VEHICLE_TYPE_BOAT, false, false, true, false},
        {"scripted crew told to ignore", kBoatModel, VEHICLE_TYPE_BOAT, true, true, true, false},
        {"scripted crew on watch", kBoatModel, VEHICLE_TYPE_BOAT, true, true, false, true},
        {"car, player on the roof", kCarModel, VEHICLE_TYPE_CAR, true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CVehicle* vehicle = NewVehicle(c.model, c.type, 2);
        CCivilianPed* ped = NewPed();
        CPlayerPed* player = CPlayerPed::CreateForPlayer(CPlayerInfo::FocusPlayer);
        ASSERT_TRUE(vehicle && ped && player);
        ped->PutIntoVehicle(vehicle, 1);
        ASSERT_EQ(ped->m_state, PED_STATE_DRIVING);
        ped->m_origin = c.scripted ? PED_ORIGIN_SCRIPTED : PED_ORIGIN_AMBIENT;
        ped->m_pedFlags.ignoresPlayerOnBoat = c.ignoresPlayer;
        player->m_groundEntity = c.playerOnBoard ? vehicle : nullptr;
        ped->ProcessControl();
        EXPECT_EQ(ped->m_objective == 50 && ped->m_objectiveTarget == player, c.turns);
        EXPECT_EQ(ped->m_queuedComment == 124 || ped->m_lastComment == 124, c.turns);
        ped->ProcessControl();
        EXPECT_EQ(ped->m_pedStats == CPedStats::Get(7), c.turns) << "the boat killer's stats";
        player->m_groundEntity = nullptr;
        CWorld::Remove(player);
        delete player;
        delete vehicle;
        delete ped;
    }
}

TEST_F(PedEnterVehicle, APlayerAtTheWheelTakesTheVehicleOver)
{
    const struct
    {
        int32_t pedType;
        int32_t seat;
        uint8_t status;
    } cases[] = {
        {PEDTYPE_PLAYER1, 0, VEHICLE_STATUS_PLAYER},
        {PEDTYPE_PLAYER1, 1, VEHICLE_STATUS_AI},
        {PEDTYPE_CIVMALE, 0, VEHICLE_STATUS_AI},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pedType * 10 + c.seat);
        CVehicle* car = NewVehicle();
        CCivilianPed* ped = NewPed(c.pedType);
        ASSERT_TRUE(car && ped);
        car->SetStatus(VEHICLE_STATUS_AI);
        car->SetFlag(VEHICLE_FLAG_DUTY_1, true);
        ++CVehicle::ms_dutyCount[0];
        const int32_t duty = CVehicle::ms_dutyCount[0];
        ped->PutIntoVehicle(car, c.seat);
        EXPECT_EQ(car->GetStatus(), c.status);
        EXPECT_FALSE(car->GetFlag(VEHICLE_FLAG_DUTY_1));
        EXPECT_EQ(CVehicle::ms_dutyCount[0], duty - 1);
        delete car;
        delete ped;
    }
}

TEST_F(PedEnterVehicle, LeavingPutsThePedDownBesideTheVehicle)
{
    struct Case
    {
        const char* name;
        uint32_t type;
        int32_t seat;
        float z;  // -100: the ground
        bool vehicleStops;
    };
    const Case cases[] = {
        {"car driver", VEHICLE_TYPE_CAR, 0, 1.0f, true},
        {"car passenger", VEHICLE_TYPE_CAR, 2, 1.0f, false},
        {"boat driver", VEHICLE_TYPE_BOAT, 0, 1.0f, false},
        {"on the ground", VEHICLE_TYPE_CAR, 1, -100.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVehicle* vehicle = NewVehicle(kCarModel, c.type);
        CCivilianPed* ped = NewPed();
        ASSERT_TRUE(vehicle && ped);
        vehicle->SetStatus(VEHICLE_STATUS_AI);
        ped->PutIntoVehicle(vehicle, c.seat);
        ASSERT_EQ(ped->GetVehicleSeat(), c.seat);
        vehicle->m_moveSpeed = CVector(0.3f, 0.0f, 0.0f);

        ped->LeaveVehicleAt(8.5f, 20.0f, c.z);
        EXPECT_FALSE(ped->m_inVehicle);
        EXPECT_EQ(ped->m_vehicle, nullptr);
        EXPECT_EQ(ped->m_state, PED_STATE_IDLE);
        EXPECT_EQ(ped->m_storedState, PED_STATE_NONE);
        EXPECT_TRUE(ped->m_flags.usesCollision);
        EXPECT_EQ(ped->GetVehicleSeat(), -1);
        EXPECT_EQ(vehicle->m_driver, nullptr);
        EXPECT_EQ(vehicle->m_passengerCount, 0);
        const float ground = c.z <= -100.0f ? CWorld::FindGroundZFor2DCoord(8.5f, 20.0f) : c.z;
        ExpectNear(ped->GetPosition(), CVector(8.5f, 20.0f, ground + ped->GetHeightAboveBase()));
        EXPECT_FLOAT_EQ(vehicle->m_moveSpeed.x, c.vehicleStops ? 0.0f : 0.3f);
        EXPECT_EQ(vehicle->GetStatus(), c.seat == 0 ? VEHICLE_STATUS_ABANDONED : VEHICLE_STATUS_AI);
        // Placing seated peds passes it by now.
        CWorld::Process();
        EXPECT_NEAR(ped->GetPosition().x, 8.5f, 0.1f);
        delete vehicle;
        delete ped;
    }
}

// A seated ped whose model changes (as a skin change does: the clump goes, the model's
// comes) sits on with the seated animation of its new clump; getting out stops that one.
TEST_F(PedEnterVehicle, ASkinChangeWhileSeatedRebindsTheSeatedAnimationToTheNewClump)
{
    CVehicle* car = NewVehicle();
    CCivilianPed* ped = NewPed();
    ASSERT_TRUE(car && ped);
    ped->PutIntoVehicle(car, 0);
    ASSERT_NE(ped->m_vehicleAnim, nullptr);
    ASSERT_EQ(RpAnimBlendClumpGetAssociation(ClumpOf(ped), 106), ped->m_vehicleAnim);

    ped->DeleteRwObject();
    ped->SetModelIndex(kPedModel);
    ASSERT_NE(ClumpOf(ped), nullptr);
    ASSERT_NE(ped->m_vehicleAnim, nullptr);
    EXPECT_EQ(RpAnimBlendClumpGetAssociation(ClumpOf(ped), 106), ped->m_vehicleAnim);

    ped->LeaveVehicleAt(8.5f, 20.0f, 1.0f);
    EXPECT_EQ(ped->m_vehicleAnim, nullptr);
    EXPECT_FALSE(ped->m_inVehicle);
    delete car;
    delete ped;
}

// Whatever the ped's own group (the player's holds only its five moves), the seated pose
// of a car is the base group's: no group lookup fails and the sitting animation plays.
TEST_F(PedEnterVehicle, APedOfThePlayersGroupSitsWithTheBaseGroupsSeatedPose)
{
    static std::string enterLog;
    enterLog.clear();
    DebugLog_SetSink([](const char* line) { enterLog += line; });
    CVehicle* car = NewVehicle();
    CCivilianPed* ped = NewPed();
    ASSERT_TRUE(car && ped);
    ped->m_animGroup = 39;
    for (int32_t seat : {0, 1}) {
        SCOPED_TRACE(seat);
        ped->PutIntoVehicle(car, seat);
        ASSERT_NE(ped->m_vehicleAnim, nullptr);
        EXPECT_EQ(ped->m_vehicleAnim->animId, seat == 0 ? 106 : 108);
        EXPECT_EQ(RpAnimBlendClumpGetAssociation(ClumpOf(ped), seat == 0 ? 106u : 108u), ped->m_vehicleAnim);
        ped->LeaveVehicleAt(8.5f, 20.0f, 1.0f);
    }
    DebugLog_SetSink(nullptr);
    EXPECT_EQ(enterLog.find("ASSERT"), std::string::npos) << enterLog;
    EXPECT_EQ(enterLog.find("firstAnimId"), std::string::npos) << enterLog;
    delete car;
    delete ped;
}

TEST_F(PedEnterVehicle, TheWeaponIsPutAwayInsideAndTakenOutAfter)
{
    CVehicle* car = NewVehicle();
    CCivilianPed* ped = NewPed();
    ASSERT_TRUE(car && ped);
    const int32_t pistolSlot = GetWeaponSlotOfType(WEAPONTYPE_PISTOL);
    ASSERT_GE(pistolSlot, 0);
    ped->m_weapons[pistolSlot].m_type = WEAPONTYPE_PISTOL;
    ped->m_currentWeaponSlot = static_cast<uint8_t>(pistolSlot);
    ped->m_lookTimer = 5000;

    ped->PutIntoVehicle(car, 1);
    EXPECT_EQ(ped->m_storedWeaponType, WEAPONTYPE_PISTOL);
    EXPECT_EQ(ped->m_currentWeaponSlot, GetWeaponSlotOfType(WEAPONTYPE_UNARMED));

    ped->LeaveVehicleAt(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(ped->m_storedWeaponType, 55);
    EXPECT_EQ(ped->m_currentWeaponSlot, pistolSlot);
    EXPECT_EQ(ped->m_lookTimer, 0u);
    delete car;
    delete ped;
}

TEST_F(PedEnterVehicle, SeatsAndPedsForgetEachOtherWhicheverGoesFirst)
{
    // The ped goes: its seat empties and the vehicle keeps no reference into it.
    for (int32_t seat : {0, 2}) {
        SCOPED_TRACE(seat);
        CVehicle* car = NewVehicle();
        CCivilianPed* ped = NewPed();
        ASSERT_TRUE(car && ped);
        ped->PutIntoVehicle(car, seat);
        delete ped;
        EXPECT_EQ(car->m_driver, nullptr);
        EXPECT_EQ(car->m_passengers[1], nullptr);
        EXPECT_EQ(car->m_references, nullptr);
        delete car;
    }

    // The vehicle goes: its occupants are put down where it stood.
    CVehicle* car = NewVehicle();
    CCivilianPed* driver = NewPed();
    CCivilianPed* passenger = NewPed();
    ASSERT_TRUE(car && driver && passenger);
    driver->PutIntoVehicle(car, 0);
    passenger->PutIntoVehicle(car, 3);
    delete car;
    for (CPed* p : {static_cast<CPed*>(driver), static_cast<CPed*>(passenger)}) {
        EXPECT_FALSE(p->m_inVehicle);
        EXPECT_EQ(p->m_vehicle, nullptr);
        EXPECT_EQ(p->m_state, PED_STATE_IDLE);
        EXPECT_NEAR(p->GetPosition().x, 10.0f, 1e-4f);
    }
    delete driver;
    delete passenger;
}

TEST_F(PedEnterVehicle, OnlyPassengersArePassengers)
{
    CVehicle* car = NewVehicle();
    CCivilianPed* driver = NewPed();
    CCivilianPed* passenger = NewPed();
    CCivilianPed* walker = NewPed();
    ASSERT_TRUE(car && driver && passenger && walker);
    driver->PutIntoVehicle(car, 0);
    passenger->PutIntoVehicle(car, 2);
    EXPECT_FALSE(driver->IsVehiclePassenger());
    EXPECT_TRUE(passenger->IsVehiclePassenger());
    EXPECT_FALSE(walker->IsVehiclePassenger());
    // Walking to a door is not being a passenger; a seated ped does not start walking.
    walker->SetSeekCar(car, 10);
    EXPECT_EQ(walker->m_state, PED_STATE_SEEK_CAR);
    EXPECT_EQ(walker->m_vehicle, car);
    EXPECT_FALSE(walker->IsVehiclePassenger());
    passenger->SetSeekCar(car, 8);
    EXPECT_EQ(passenger->m_state, PED_STATE_DRIVING);
    delete car;
    delete driver;
    delete passenger;
    delete walker;
}

}  // namespace

namespace {

// A ped soliciting at the right front window waits there while its talk runs; when it
// is over, a player who can pay (more than 100) gets the ped as a follower of the
// driver, one who cannot loses it. The civilian's own frame runs the wait.
TEST_F(PedEnterVehicle, ASolicitAtTheWindowEndsWithTheDriverLedOnlyWhenThePlayerCanPay)
{
    struct RestoreMoney {
        int32_t saved = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].money;
        ~RestoreMoney() { CPlayerInfo::Players[CPlayerInfo::FocusPlayer].money = saved; }
    } restore;
    for (const int32_t money : {500, 100}) {
        SCOPED_TRACE(money);
        CPlayerInfo::Players[CPlayerInfo::FocusPlayer].money = money;
        CVehicle* car = NewVehicle();
        CCivilianPed* driver = NewPed();
        CCivilianPed* ped = NewPed();
        ASSERT_TRUE(car && driver && ped);
        car->SetStatus(VEHICLE_STATUS_AI);
        driver->PutIntoVehicle(car, 0);
        Place(car, 0.0f, CVector(10.0f, 20.0f, 1.0f));
        ped->SetPosition(GetPedDoorPoint(car, 8, 0.0f));
        ped->SetRef(ped->m_objectiveVehicle, car);
        ped->m_vehicleDoor = 8;
        ped->m_heading = kPi / 2.0f;  // facing the car's side
        const uint32_t start = CTimer::GetTimeInMilliseconds();
        ped->SetSolicit(1000);
        ASSERT_EQ(ped->m_state, PED_STATE_SOLICIT);

        for (uint32_t t = 50; t <= 900; t += 50) {
            CTimer::SetTimeInMilliseconds(start + t);
            ped->ProcessControl();
        }
        EXPECT_EQ(ped->m_state, PED_STATE_SOLICIT) << "still talking";
        EXPECT_EQ(ped->m_leader, nullptr);
        CTimer::SetTimeInMilliseconds(start + 1100);
        ped->ProcessControl();
        if (money > 100) {
            EXPECT_EQ(ped->m_leader, driver);
            EXPECT_TRUE(driver->m_pedFlags.hasFollowers);
            EXPECT_EQ(ped->m_objectiveVehicle, car);
        } else {
            EXPECT_EQ(ped->m_leader, nullptr);
            EXPECT_EQ(ped->m_objectiveVehicle, nullptr);
        }
        CTimer::SetTimeInMilliseconds(start);
        delete car;
        delete driver;
        delete ped;
    }
}

// The window states are refused to a ped without a vehicle to go to, and soliciting to a
// ped still facing away from the car.
TEST_F(PedEnterVehicle, TheWindowStatesNeedAVehicleAndSolicitingNeedsThePedToFaceIt)
{
    CVehicle* car = NewVehicle();
    CCivilianPed* ped = NewPed();
    ASSERT_TRUE(car && ped);
    Place(car, 0.0f, CVector(10.0f, 20.0f, 1.0f));
    ped->SetBuyIceCream();
    ped->SetSolicit(1000);
    EXPECT_EQ(ped->m_state, PED_STATE_IDLE);
    ped->SetRef(ped->m_objectiveVehicle, car);
    ped->m_vehicleDoor = 8;
    ped->m_heading = -kPi / 2.0f;  // facing away
    ped->SetSolicit(1000);
    EXPECT_EQ(ped->m_state, PED_STATE_IDLE);
    ped->SetBuyIceCream();
    EXPECT_EQ(ped->m_state, PED_STATE_BUY_ICE_CREAM);
    delete car;
    delete ped;
}

// A driver that dies leaves its seat and is taken out of the world; a bike's rider and the
// player stay seated.
TEST_F(PedEnterVehicle, ADeadDriverLeavesItsSeatUnlessItRidesABikeOrIsThePlayer)
{
    struct Case {
        const char* what;
        uint32_t type;
        int32_t pedType;
        bool leaves;
    };
    for (const Case& c : {Case{"car driver", VEHICLE_TYPE_CAR, PEDTYPE_CIVMALE, true},
                          Case{"bike rider", VEHICLE_TYPE_BIKE, PEDTYPE_CIVMALE, false},
                          Case{"player driver", VEHICLE_TYPE_CAR, PEDTYPE_PLAYER1, false}}) {
        SCOPED_TRACE(c.what);
        CVehicle* car = NewVehicle(kCarModel, c.type, 1);
        CCivilianPed* ped = NewPed(c.pedType);
        ASSERT_TRUE(car && ped);
        ped->PutIntoVehicle(car, 0);
        ASSERT_EQ(ped->m_state, PED_STATE_DRIVING);
        ped->StartDying(kNoAnim, 4.0f, 0.0f);
        EXPECT_EQ(ped->m_state, PED_STATE_DIE);
        EXPECT_EQ(ped->CEntity::m_flags.isMarkedForRemoval, c.leaves);
        EXPECT_EQ(car->m_driver == nullptr, c.leaves);
        EXPECT_EQ(ped->m_vehicle == nullptr, c.leaves);
        delete ped;
        delete car;
    }
}

// A bus's passengers told to leave go one after another, 1.2 s apart by seat; a car's all
// at once. A scripted ped getting into a car while the controls are off has 14 s for it.
TEST_F(PedEnterVehicle, BusPassengersLeaveBySeatAndAHeldSceneGivesAScriptedPassengerTime)
{
    CTimer::SetTimeInMilliseconds(50000);
    for (const bool bus : {true, false}) {
        SCOPED_TRACE(bus);
        CVehicle* car = NewVehicle(kCarModel, VEHICLE_TYPE_CAR, 3);
        car->SetFlag(kDoorFlagBus, bus);
        CCivilianPed* riders[3] = {NewPed(), NewPed(), NewPed()};
        for (int32_t i = 0; i < 3; ++i) {
            riders[i]->PutIntoVehicle(car, i + 1);
            ASSERT_EQ(car->m_passengers[i], riders[i]);
        }
        for (int32_t i = 0; i < 3; ++i) {
            riders[i]->m_stateTimer = 0;
            riders[i]->SetObjective(16, car);
            EXPECT_EQ(riders[i]->m_stateTimer, bus ? 50000u + 1200u * uint32_t(i) : 0u) << i;
        }
        for (CCivilianPed* rider : riders)
            delete rider;
        delete car;
    }

    struct RestorePad {
        uint16_t saved = CPad::GetPad(0)->disabled;
        ~RestorePad() { CPad::GetPad(0)->disabled = saved; }
    } restore;
    for (const bool scripted : {true, false})
        for (const bool held : {true, false}) {
            SCOPED_TRACE(std::to_string(scripted) + " " + std::to_string(held));
            CPad::GetPad(0)->disabled = held ? 1 : 0;
            CVehicle* car = NewVehicle();
            CCivilianPed* ped = NewPed();
            ped->m_origin = scripted ? PED_ORIGIN_SCRIPTED : PED_ORIGIN_AMBIENT;
            ped->SetObjective(17, car);
            EXPECT_EQ(ped->m_objective, 17);
            EXPECT_EQ(ped->m_objectiveTimer, scripted && held ? 64000u : 0u);
            delete ped;
            delete car;
        }
}

// Going to an area by any means in a car drives the car there (remembered as recently
// used); within 20 of the point the driver stops the car and gets out, to go on on foot.
TEST_F(PedEnterVehicle, AnAreaReachedByCarIsDrivenToAndLeftWithin20)
{
    CVehicle* car = NewVehicle();
    CCivilianPed* driver = NewPed();
    ASSERT_TRUE(car && driver);
    car->SetStatus(VEHICLE_STATUS_AI);
    driver->PutIntoVehicle(car, 0);
    driver->ClearObjective();  // seated
    const CVector area(10.0f, 120.0f, 1.0f);
    driver->SetObjective(23, area);
    ASSERT_EQ(driver->m_objective, 23);
    driver->ProcessObjective();
    EXPECT_TRUE(car->m_ai.mission == 8 || car->m_ai.mission == 9) << int(car->m_ai.mission);
    EXPECT_FLOAT_EQ(car->m_ai.destination.y, 120.0f);
    EXPECT_GT(car->m_ai.cruiseSpeed, 0);
    EXPECT_TRUE(gVehicleAI.recent[0] == car || gVehicleAI.recent[1] == car);
    EXPECT_EQ(driver->m_objective, 23) << "80 away: still driving";

    Place(car, 0.0f, CVector(10.0f, 105.0f, 1.0f));
    driver->ProcessObjective();
    EXPECT_EQ(driver->m_objective, 16);
    EXPECT_EQ(driver->m_pendingObjective, 23);
    EXPECT_EQ(car->m_ai.cruiseSpeed, 0);

    for (CVehicle*& recent : gVehicleAI.recent)
        if (recent == car)
            recent = nullptr;
    driver->SetRef(driver->m_vehicle, static_cast<CVehicle*>(nullptr));
    car->RemoveDriver();
    driver->m_inVehicle = 0;
    delete driver;
    delete car;
}

// A player that bumps into a slow car looks round at it: held for 1.3 s, roused and ready to
// shove with its fists when someone drives the car; a glance of 0.5 s at an empty one.
TEST_F(PedEnterVehicle, APlayerBumpingASlowCarLooksAtItLongerWhenItIsDriven)
{
    CPlayerPed* const savedPlayer = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    for (const bool driven : {true, false}) {
        SCOPED_TRACE(driven);
        CTimer::SetTimeInMilliseconds(70000);
        CVehicle* car = NewVehicle();
        CCivilianPed* driver = driven ? NewPed() : nullptr;
        if (driver)
            driver->PutIntoVehicle(car, 0);
        CPlayerPed* player = CPlayerPed::CreateForPlayer(CPlayerInfo::FocusPlayer);
        ASSERT_NE(player, nullptr);
        player->SetPosition(CVector(10.0f, 17.0f, 1.0f));
        player->m_pedFlags.standing = 1;
        player->m_pedFlags.inAir = 0;
        CPedStats stats{};
        player->m_pedStats = &stats;
        const int8_t aggression = stats.m_aggression;
        CPhysical& body = *player;  // the collision's record, not the ped's remembered car
        body.m_damageEntity = car;
        body.m_damageNormal = CVector(0.0f, -1.0f, 0.0f);
        player->ProcessCollisionResponse();
        EXPECT_TRUE(player->m_pedFlags.looking);
        EXPECT_EQ(player->m_lookTarget, car);
        EXPECT_EQ(player->m_lookTimer, 70000u + (driven ? 1300u : 500u));
        EXPECT_EQ(bool(player->m_pedFlags.shoveArmed), driven) << "fists in hand";
        EXPECT_EQ(stats.m_aggression, aggression + (driven ? 1 : 0)) << "roused";
        CWorld::Remove(player);
        delete player;
        delete driver;
        delete car;
    }
    CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped = savedPlayer;
}

// The local player stuck in the air between two things: the jump button gets it out (its
// stuck count starts afresh from where it is); without it a jump in progress ends and it
// waits to be put down.
TEST_F(PedEnterVehicle, TheLocalPlayerStuckInTheAirJumpsOutOrIsHeld)
{
    CPlayerPed* const savedPlayer = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    CPad& pad = *CPad::GetPad(0);
    const CPad savedPad = pad;
    // Frames of 1/50 s, whatever step a test before left: the stuck count is in frames.
    const float savedStep = CTimer::GetTimeStep();
    CTimer::SetTimeStep(1.0f);
    for (const bool jump : {true, false}) {
        SCOPED_TRACE(jump);
        CPlayerPed* player = CPlayerPed::CreateForPlayer(CPlayerInfo::FocusPlayer);
        ASSERT_NE(player, nullptr);
        CPedStats stats{};
        player->m_pedStats = &stats;
        player->SetPosition(CVector(10.0f, 17.0f, 5.0f));
        player->m_pedFlags.inAir = 1;
        player->m_pedFlags.standing = 0;
        player->m_pedFlags.wasStanding = 0;
        player->m_state = jump ? PED_STATE_IDLE : PED_STATE_JUMP;
        player->m_stuckTimer = 200;  // still for four seconds
        player->m_stuckPosition = player->GetPosition();
        static_cast<CPhysical&>(*player).m_numCollisionRecords = 2;
        // Not the frame that looks for the ground below.
        player->m_randomSeed = static_cast<uint16_t>((8 - (CTimer::GetFrameCounter() + 3) % 8 + 1) % 8);
        pad.previousState.Clear();
        pad.currentState.Clear();
        if (jump)
            pad.currentState.channels[14] = 255;
        player->ProcessPushAndStuck();
        if (jump) {
            EXPECT_EQ(player->m_stuckTimer, 0u) << "counted afresh";
        } else {
            EXPECT_EQ(player->m_state, PED_STATE_IDLE);
            EXPECT_EQ(player->m_stuckTimer, 201u);
        }
        static_cast<CPhysical&>(*player).m_numCollisionRecords = 0;
        CWorld::Remove(player);
        delete player;
    }
    pad = savedPad;
    CTimer::SetTimeStep(savedStep);
    CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped = savedPlayer;
}

// A buyer at the van's window chats with its driver for 8 s (both of them), then goes on
// its way; at a van without a driver it gives up at once. Neither stays at the window.
TEST_F(PedEnterVehicle, ABuyerAtTheVansWindowChatsWithTheDriverOrGivesUp)
{
    for (const bool withDriver : {true, false}) {
        SCOPED_TRACE(withDriver);
        CVehicle* car = NewVehicle();
        CCivilianPed* driver = withDriver ? NewPed() : nullptr;
        CCivilianPed* ped = NewPed();
        ASSERT_TRUE(car && ped);
        if (driver)
            driver->PutIntoVehicle(car, 0);
        Place(car, 0.0f, CVector(10.0f, 20.0f, 1.0f));
        ped->SetPosition(GetPedDoorPoint(car, 8, 0.0f));
        ped->m_pedFlags.standing = 1;  // at the window
        ped->SetObjective(34, car);
        ped->SetBuyIceCream();
        ASSERT_EQ(ped->m_state, PED_STATE_BUY_ICE_CREAM);
        const uint32_t start = CTimer::GetTimeInMilliseconds();
        CTimer::SetTimeInMilliseconds(start + 50);
        ped->ProcessControl();
        if (withDriver) {
            EXPECT_EQ(ped->m_state, PED_STATE_CHAT);
            EXPECT_EQ(driver->m_state, PED_STATE_CHAT);
            EXPECT_EQ(ped->m_lookTarget, driver);
            EXPECT_EQ(ped->m_chatTimer, start + 50 + 8000);
            // The chat over, the buyer's errand ends.
            CTimer::SetTimeInMilliseconds(start + 8100);
            ped->ProcessControl();
            EXPECT_EQ(ped->m_objective, 0);
            EXPECT_NE(ped->m_state, PED_STATE_BUY_ICE_CREAM);
            EXPECT_NE(ped->m_state, PED_STATE_CHAT);
        } else {
            // No path to wander here: it stands.
            EXPECT_EQ(ped->m_state, PED_STATE_IDLE);
            EXPECT_EQ(ped->m_objective, 0);
            EXPECT_EQ(ped->m_objectiveVehicle, nullptr);
        }
        CTimer::SetTimeInMilliseconds(start);
        delete car;
        delete driver;
        delete ped;
    }
}

}  // namespace

namespace {

// A car standing between the ped and the left front door sends the ped to the car's
// front-left corner first (its box grown by 0.5); with the way clear the door stays the
// target. The car faces +y at (10, 20); the ped stands 6 to its left.
TEST_F(PedEnterVehicle, ACarInTheWayToTheDoorSendsThePedRoundTheNearCorner)
{
    CColModel col;
    col.ownsArrays = false;
    CColBox box;
    box.Set(CVector(-1.0f, -2.0f, 0.0f), CVector(1.0f, 2.0f, 1.5f), 0, 0);
    col.boxes = &box;
    col.numBoxes = 1;
    col.boundingBox.min = box.min;
    col.boundingBox.max = box.max;
    col.boundingSphere.center = CVector(0.0f, 0.0f, 0.75f);
    col.boundingSphere.radius = 2.8f;
    CBaseModelInfo* model = CModelInfo::GetModelInfo(kCarModel);
    model->m_colModel = &col;

    CVehicle* car = NewVehicle();
    CVehicle* blocker = NewVehicle();
    CCivilianPed* ped = NewPed();
    ASSERT_TRUE(car && blocker && ped);
    Place(car, 0.0f, CVector(10.0f, 20.0f, 1.0f));
    Place(blocker, 0.0f, CVector(6.5f, 20.0f, 0.0f));
    ped->SetPosition(CVector(4.0f, 20.0f, 1.0f));
    ped->m_vehicleDoor = 10;
    const CVector door(9.0f, 20.3f, 1.0f);

    CVector target = door;
    EXPECT_FALSE(ped->GetDoorApproachPoint(target, car)) << "nothing in the way";
    EXPECT_EQ(target, door);
    CWorld::Add(blocker);
    EXPECT_TRUE(ped->GetDoorApproachPoint(target, car));
    EXPECT_NEAR(target.x, 8.5f, 1e-4f);
    EXPECT_NEAR(target.y, 22.5f, 1e-4f);
    EXPECT_EQ(target.z, door.z);
    CWorld::Remove(blocker);

    model->m_colModel = nullptr;
    delete blocker;
    delete car;
    delete ped;
}

}  // namespace
