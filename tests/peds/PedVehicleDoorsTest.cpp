#include <gtest/gtest.h>

#include <cmath>

#include "src/core/PlayerInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/peds/PedVehicleDoors.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/Bike.h"
#include "src/vehicles/Vehicle.h"
#include "tests/peds/PedVehicleSupport.h"
#include "tests/support/TestCar.h"
#include "tests/support/TestMath.h"

namespace {

// A vehicle kind that says which door positions have room and which doors are locked
// for peds; it keeps no members of its own, so it fits the pool's slot.
class DoorTestVehicle : public CVehicle
{
public:
    DoorTestVehicle() : CVehicle(1) {}
    bool IsRoomForPedAtDoor(int32_t door, CPed*) override { return (roomAtDoors >> door) & 1u; }
    bool IsDoorReady(int32_t) override { return true; }
    static inline uint32_t roomAtDoors = 0;
};

constexpr uint32_t kRoomEverywhere = (1u << 8) | (1u << 9) | (1u << 10) | (1u << 11);

// A car of a model with its front seat at (0.5, 0.4, 0.1) and rear seat at (0.5, -0.8,
// 0.1), standing at (10, 20, 1) facing +y, with room at every door. The peds' package has
// no door animations, so the door chain runs through at once unless a test starts it
// step by step.
class PedVehicleDoors : public PedVehicleWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NE(AddSeatedModel(kCarModel, VEHICLE_TYPE_CAR, {{0.5f, 0.4f, 0.1f}, {0.5f, -0.8f, 0.1f}}, 4), nullptr);
        DoorTestVehicle::roomAtDoors = kRoomEverywhere;
    }

    CVehicle* NewCar()
    {
        CVehicle* car = NewSeatedVehicle(kCarModel, VEHICLE_TYPE_CAR, 3, new DoorTestVehicle);
        if (car)
            car->SetStatus(VEHICLE_STATUS_ABANDONED);
        return car;
    }

    // Plays the ped's animations on by dt seconds, then the world's pass after physics.
    static void Play(CPed* ped, float dt)
    {
        RpAnimBlendClumpUpdateAnimations(ClumpOf(ped), true, dt);
        PedVehicleDoors_PlaceAtDoor(ped);
    }
};

TEST_F(PedVehicleDoors, TheDoorPointsLieBesideTheSeatsOnTheirSides)
{
    CVehicle* car = NewCar();
    ASSERT_NE(car, nullptr);
    struct Case
    {
        uint32_t door;
        CVector expected;
    };
    // No offsets read from the package: the points are the seats, mirrored on the left.
    for (const Case& c : {Case{8, {10.5f, 20.4f, 1.1f}}, Case{9, {10.5f, 19.2f, 1.1f}},
                          Case{10, {9.5f, 20.4f, 1.1f}}, Case{11, {9.5f, 19.2f, 1.1f}}}) {
        SCOPED_TRACE(c.door);
        const CVector at = GetVehicleDoorPosition(car, c.door);
        EXPECT_NEAR(at.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(at.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(at.z, c.expected.z, 1e-4f);
    }
    delete car;
}

TEST_F(PedVehicleDoors, TheDriverDoorChoiceTakesTheNearerDoorWithRoomOrTheDriversForAFollower)
{
    struct Case
    {
        const char* what;
        float pedX;            // the ped stands level with the front seats
        uint32_t room;         // door positions with room
        bool followerInFront;  // passenger seat 0 holds the ped's follower
        uint8_t doorsInUse;
        bool chosen;
        uint32_t door;
    };
    const Case cases[] = {
        {"left side, room", 8.0f, kRoomEverywhere, false, 0, true, 10},
        {"left side, no room there", 8.0f, 1u << 8, false, 0, true, 8},
        {"right side, room", 12.0f, kRoomEverywhere, false, 0, true, 8},
        {"right side, follower in front", 12.0f, kRoomEverywhere, true, 0, true, 10},
        {"right side, right door in use", 12.0f, kRoomEverywhere, false, 0x4, true, 10},
        {"right side, only the driver's has room", 12.0f, 1u << 10, false, 0, true, 10},
        {"no room anywhere", 12.0f, 0, false, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVehicle* car = NewCar();
        CCivilianPed* ped = NewPed(PEDTYPE_CIVMALE, c.pedX, 20.4f);
        CCivilianPed* follower = c.followerInFront ? NewPed() : nullptr;
        ASSERT_TRUE(car && ped);
        DoorTestVehicle::roomAtDoors = c.room;
        car->m_doorsEntering = c.doorsInUse;
        if (follower) {
            follower->SetLeader(ped);
            follower->PutIntoVehicle(car, 1);
        }
        ped->m_vehicleDoor = 0;
        CVector at(-1.0f, -1.0f, -1.0f);
        EXPECT_EQ(ped->ChooseDriverDoor(car, &at), c.chosen);
        EXPECT_EQ(ped->m_vehicleDoor, c.door);
        if (c.chosen) {
            const CVector door = GetVehicleDoorPosition(car, c.door);
            EXPECT_NEAR(at.x, door.x, 1e-4f);
            EXPECT_NEAR(at.y, door.y, 1e-4f);
        } else {
            EXPECT_EQ(at.x, -1.0f) << "output untouched";
        }
        delete car;
        delete ped;
        delete follower;
    }
}

TEST_F(PedVehicleDoors, ThePassengerDoorChoiceTakesTheNearestFreeSeatsDoor)
{
    CVehicle* car = NewCar();
    CCivilianPed* ped = NewPed(PEDTYPE_CIVMALE, 8.0f, 19.0f);  // by the rear left door
    ASSERT_TRUE(car && ped);
    CVector at;
    ASSERT_TRUE(ped->ChoosePassengerDoor(car, &at));
    EXPECT_EQ(ped->m_vehicleDoor, 11);

    // Every passenger seat taken: no door, and the door kept.
    CCivilianPed* sitters[3] = {NewPed(), NewPed(), NewPed()};
    for (int32_t i = 0; i < 3; ++i) {
        ASSERT_NE(sitters[i], nullptr);
        sitters[i]->PutIntoVehicle(car, i + 1);
    }
    ped->m_vehicleDoor = 10;
    EXPECT_FALSE(ped->ChoosePassengerDoor(car, &at));
    EXPECT_EQ(ped->m_vehicleDoor, 10);

    // Model 431 boards by the front right door whatever is free.
    car->m_modelIndex = 431;
    EXPECT_TRUE(ped->ChoosePassengerDoor(car, &at));
    EXPECT_EQ(ped->m_vehicleDoor, 8);
    car->m_modelIndex = kCarModel;
    delete car;
    for (CCivilianPed* p : sitters)
        delete p;
    delete ped;
}

// The whole way in at the driver's door of an empty car: the align, the door opening,
// the climb and the door closing run through (no animations to wait for) and the ped sits
// at the wheel with the door bits given back.
TEST_F(PedVehicleDoors, APedAtTheDriversDoorOfAnEmptyCarEndsAtTheWheel)
{
    CVehicle* car = NewCar();
    CCivilianPed* ped = NewPed(PEDTYPE_CIVMALE, 9.5f, 20.4f);
    ASSERT_TRUE(car && ped);
    SendToDoor(ped, car, 18, 10);
    ped->TryEnterVehicleAtDoor(car);
    EXPECT_TRUE(ped->m_inVehicle);
    EXPECT_EQ(car->m_driver, ped);
    EXPECT_EQ(ped->m_state, PED_STATE_DRIVING);
    EXPECT_EQ(car->m_doorsEntering, 0);
    EXPECT_EQ(car->m_pedsGettingIn, 0);
    EXPECT_FALSE(car->GetFlag(kDoorFlagBeingEntered));
    ped->LeaveVehicleAt(5.0f, 5.0f, 1.0f);
    delete car;
    delete ped;
}

// A locked car: the door-locked animation, then the ped gives up on foot, idle, and the
// door is free again.
TEST_F(PedVehicleDoors, APedAtALockedCarGivesUpOnFoot)
{
    CVehicle* car = NewCar();
    CCivilianPed* ped = NewPed(PEDTYPE_CIVMALE, 9.5f, 20.4f);
    ASSERT_TRUE(car && ped);
    car->m_doorLock = CARLOCK_LOCKED;
    SendToDoor(ped, car, 18, 10);
    ped->TryEnterVehicleAtDoor(car);
    EXPECT_FALSE(ped->m_inVehicle);
    EXPECT_EQ(car->m_driver, nullptr);
    EXPECT_EQ(ped->m_state, PED_STATE_IDLE);
    EXPECT_NE(ped->m_objective, 18);
    EXPECT_EQ(car->m_doorsEntering, 0);
    EXPECT_EQ(car->m_pedsGettingIn, 0);
    EXPECT_TRUE(ped->m_flags.usesCollision);
    delete car;
    delete ped;
}

// A car rolling at 0.3 when its passenger door comes open knocks the ped down.
TEST_F(PedVehicleDoors, ACarRollingPastTheOpenedDoorKnocksThePedDown)
{
    CVehicle* car = NewCar();
    CCivilianPed* ped = NewPed(PEDTYPE_CIVMALE, 10.5f, 20.4f);
    ASSERT_TRUE(car && ped);
    car->m_moveSpeed = CVector(0.0f, 0.3f, 0.0f);
    SendToDoor(ped, car, 17, 8);
    ped->TryEnterVehicleAtDoor(car);
    EXPECT_FALSE(ped->m_inVehicle);
    EXPECT_EQ(ped->m_state, PED_STATE_FALL);
    EXPECT_EQ(car->m_doorsEntering, 0);
    car->m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
    delete car;
    delete ped;
}

// The driver entering by the front right door of a car with a passenger there pulls the
// passenger out, who is dragged out at that door; the driver shuffles across to the wheel.
TEST_F(PedVehicleDoors, ADriverEnteringAtTheRightDoorPullsOutTheFrontPassenger)
{
    CVehicle* car = NewCar();
    CCivilianPed* passenger = NewPed();
    CCivilianPed* ped = NewPed(PEDTYPE_CIVMALE, 10.5f, 20.4f);
    ASSERT_TRUE(car && passenger && ped);
    passenger->PutIntoVehicle(car, 1);
    ASSERT_EQ(car->m_passengers[0], passenger);
    SendToDoor(ped, car, 18, 8);
    ASSERT_TRUE(ped->TryJackOccupant(car));
    EXPECT_EQ(ped->m_state, PED_STATE_DRIVING);
    EXPECT_EQ(car->m_driver, ped);
    EXPECT_EQ(passenger->m_state, PED_STATE_DRAG_FROM_CAR);
    EXPECT_EQ(passenger->m_vehicleDoor, 8);

    // The world's pass after physics takes the pulled-out passenger out of its seat.
    EXPECT_TRUE(PedVehicleDoors_PlaceAtDoor(passenger));
    EXPECT_FALSE(passenger->m_inVehicle);
    EXPECT_EQ(car->m_passengers[0], nullptr);
    EXPECT_NE(passenger->m_state, PED_STATE_DRAG_FROM_CAR);
    EXPECT_EQ(car->m_doorsExiting, 0);
    ped->LeaveVehicleAt(5.0f, 5.0f, 1.0f);
    delete car;
    delete passenger;
    delete ped;
}

// Leaving by the door of the seat: the driver ends on foot beside the driver's door,
// the seat and the door bits free, the car abandoned.
TEST_F(PedVehicleDoors, ADriverLeavesByTheDriversDoorAndStandsBesideIt)
{
    CVehicle* car = NewCar();
    CCivilianPed* ped = NewPed();
    ASSERT_TRUE(car && ped);
    ped->PutIntoVehicle(car, 0);
    ASSERT_EQ(car->m_driver, ped);
    ped->SetExitVehicle(car, 0);
    EXPECT_FALSE(ped->m_inVehicle);
    EXPECT_EQ(car->m_driver, nullptr);
    EXPECT_EQ(ped->m_vehicle, nullptr);
    EXPECT_EQ(car->m_doorsExiting, 0);
    EXPECT_EQ(car->GetStatus(), VEHICLE_STATUS_ABANDONED);
    EXPECT_TRUE(ped->m_flags.usesCollision);
    EXPECT_EQ(ped->m_vehicleDoor, 10);
    delete car;
    delete ped;
}

// A player driving too fast to step out rolls out of the driver's door: the car lets go of it
// 0.07 s into "CAR_rollout_LHS", at the next step when the exit lost hold of the roll still
// playing, or at once when the package lacks the roll. It lands on the ground at the door,
// out of the seat, turned the way the car points, with the car's speed, down until the roll
// has played out and then back to idle.
TEST_F(PedVehicleDoors, APlayerJumpingOutOfAFastCarRollsOutBesideTheDriversDoor)
{
    enum Roll { kPlayed, kLetGo, kMissing };
    for (const Roll roll : {kPlayed, kLetGo, kMissing}) {
        SCOPED_TRACE(roll);
        const bool animated = roll != kMissing;
        if (!animated)
            DropPackagePose("CAR_rollout_LHS");
        CVehicle* car = NewCar();
        CCivilianPed* player = NewPed(PEDTYPE_PLAYER1);
        ASSERT_TRUE(car && player);
        car->GetMatrix().SetRotateZKeepPos(0.5f);
        player->PutIntoVehicle(car, 0);
        ASSERT_EQ(car->m_driver, player);
        const CVector speed(-0.2f, 0.35f, 0.0f);
        car->m_moveSpeed = speed;
        const CVector door = GetVehicleDoorPosition(car, 10);
        player->SetExitVehicle(car, 0);
        if (animated) {
            ASSERT_NE(PedDoor_VehicleAnim(player), nullptr);
            EXPECT_EQ(player->m_vehicleAnim->animId, 139);
            Play(player, 0.05f);
            EXPECT_EQ(car->m_driver, player) << "still in 0.05 s into the roll";
            EXPECT_TRUE(player->m_inVehicle);
            if (roll == kLetGo) {
                player->m_vehicleAnim = nullptr;
                PedVehicleDoors_PlaceAtDoor(player);
            } else {
                Play(player, 0.05f);
            }
        }
        EXPECT_EQ(car->m_driver, nullptr);
        EXPECT_FALSE(player->m_inVehicle);
        EXPECT_EQ(player->m_vehicle, nullptr);
        EXPECT_EQ(player->m_vehicleDoor, 10);
        EXPECT_TRUE(player->m_flags.usesCollision);
        EXPECT_NEAR(player->GetPosition().x, door.x, 1e-3f);
        EXPECT_NEAR(player->GetPosition().y, door.y, 1e-3f);
        EXPECT_NEAR(player->m_heading, 0.5f, 1e-4f);
        EXPECT_NEAR(player->GetMatrix().up.x, -std::sin(0.5f), 1e-4f);
        EXPECT_NEAR(player->m_moveSpeed.x, speed.x, 1e-5f);
        EXPECT_NEAR(player->m_moveSpeed.y, speed.y, 1e-5f);
        EXPECT_EQ(player->m_state, PED_STATE_FALL);
        EXPECT_EQ(player->m_storedState, PED_STATE_IDLE);
        if (roll == kPlayed) {
            // Up 100 ms after the 1 s roll ends, 0.1 s of it played already.
            const uint32_t now = CTimer::GetTimeInMilliseconds();
            EXPECT_NEAR(static_cast<double>(player->m_getUpTime), now + 1000.0, 2.0);
        }
        delete car;
        delete player;
    }
}

// A passenger whose door has no room and whose seat across is taken stays in; a player in
// the same place leaves by the door across.
TEST_F(PedVehicleDoors, APassengerWithoutRoomAtItsDoorStaysUnlessItIsAPlayer)
{
    CVehicle* car = NewCar();
    CCivilianPed* driver = NewPed();
    CCivilianPed* passenger = NewPed();
    ASSERT_TRUE(car && driver && passenger);
    driver->PutIntoVehicle(car, 0);
    passenger->PutIntoVehicle(car, 1);
    DoorTestVehicle::roomAtDoors = 1u << 10;  // only at the driver's door
    passenger->SetExitVehicle(car, 0);
    EXPECT_TRUE(passenger->m_inVehicle);
    EXPECT_EQ(car->m_passengers[0], passenger);
    passenger->LeaveVehicleAt(5.0f, 5.0f, 1.0f);
    driver->LeaveVehicleAt(6.0f, 5.0f, 1.0f);
    delete car;
    delete driver;
    delete passenger;
}

// A ped of type 8 from the population taking the front passenger seat beside the local
// player starts the player's paid ride: its first service in 3 s, its first fee in 1 s, at
// 1000 ms a service; climbing out ends it and costs the player 100 (all of it below 100).
// Another type, a scripted ped, or another driver start nothing and cost nothing.
TEST_F(PedVehicleDoors, AType8PassengerOfTheLocalPlayerStartsAPaidRideAndPaysOnLeaving)
{
    struct Case {
        const char* name;
        int32_t pedType;
        uint8_t origin;
        bool localDriver;
        int32_t money;
        bool ride;
        int32_t moneyAfter;
    };
    const Case cases[] = {
        {"paid ride", PEDTYPE_PROSTITUTE, PED_ORIGIN_AMBIENT, true, 250, true, 150},
        {"paid ride, short of money", PEDTYPE_PROSTITUTE, PED_ORIGIN_AMBIENT, true, 60, true, 0},
        {"scripted", PEDTYPE_PROSTITUTE, PED_ORIGIN_SCRIPTED, true, 250, false, 250},
        {"another type", PEDTYPE_CIVFEMALE, PED_ORIGIN_AMBIENT, true, 250, false, 250},
        {"not the local player", PEDTYPE_PROSTITUTE, PED_ORIGIN_AMBIENT, false, 250, false, 250},
    };
    CPlayerInfo& record = CPlayerInfo::Players[CPlayerInfo::FocusPlayer];
    const CPlayerInfo saved = record;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVehicle* car = NewCar();
        CCivilianPed* driver = NewPed(PEDTYPE_PLAYER1);
        CCivilianPed* ped = NewPed(c.pedType, 10.5f, 20.4f);
        ASSERT_TRUE(car && driver && ped);
        record.ped = c.localDriver ? reinterpret_cast<CPlayerPed*>(driver) : nullptr;
        record.money = c.money;
        driver->PutIntoVehicle(car, 0);
        ped->m_origin = c.origin;
        SendToDoor(ped, car, 17, 8);
        const uint32_t now = CTimer::GetTimeInMilliseconds();
        ped->TryEnterVehicleAtDoor(car);
        ASSERT_EQ(car->m_passengers[0], ped);

        EXPECT_EQ(record.companion == static_cast<CEntity*>(ped), c.ride);
        if (c.ride) {
            EXPECT_EQ(record.companionTimer, now + 3000);
            EXPECT_EQ(record.companionSecondTimer, now + 1000);
            EXPECT_EQ(record.companionRate, 1000u);
        }
        ped->SetExitVehicle(car, 0);
        ASSERT_FALSE(ped->m_inVehicle);
        EXPECT_EQ(record.companion, nullptr);
        EXPECT_EQ(record.money, c.moneyAfter);

        driver->LeaveVehicleAt(6.0f, 5.0f, 1.0f);
        record.ped = nullptr;
        delete car;
        delete driver;
        delete ped;
    }
    record = saved;
}

}  // namespace

namespace {

// A boat of a model with its seat at (0.3, 1.0, 0.5) and a skimmer of the same shape,
// standing at (10, 20, 1) facing +y; the world holds nothing else.
class PedBoatBoarding : public PedVehicleDoors
{
protected:
    static constexpr int32_t kSkimmerModel = 460;

    void SetUp() override
    {
        PedVehicleDoors::SetUp();
        for (int32_t id : {kBoatModel, kSkimmerModel})
            ASSERT_NE(AddSeatedModel(id, VEHICLE_TYPE_BOAT, {.boat = {0.3f, 1.0f, 0.5f}}), nullptr);
    }

    CVehicle* NewBoat(int32_t model = kBoatModel)
    {
        CVehicle* boat = NewSeatedVehicle(model, VEHICLE_TYPE_BOAT, 1, new DoorTestVehicle);
        if (boat)
            boat->SetStatus(VEHICLE_STATUS_ABANDONED);
        return boat;
    }
};

}

// A ped standing on an empty boat, told to drive it, walks over the deck to the wheel
// (the seat's point on the boat's centre line) and takes it; a boat with a driver sends
// a ped back to what it did.
TEST_F(PedBoatBoarding, APedOnTheDeckWalksToTheWheelAndTakesIt)
{
    CVehicle* boat = NewBoat();
    CCivilianPed* ped = NewPed(PEDTYPE_CIVMALE, 11.5f, 18.0f);
    ASSERT_TRUE(boat && ped);
    ped->m_groundEntity = boat;
    ped->SetObjective(18, boat);
    ASSERT_EQ(ped->m_objective, 18);
    ped->ProcessObjective();
    EXPECT_EQ(ped->m_state, PED_STATE_SEEK_IN_BOAT);
    ped->ProcessSeekInBoat();
    EXPECT_FALSE(ped->m_inVehicle);
    EXPECT_NEAR(ped->m_seekPosition.x, 10.0f, 1e-4f);
    EXPECT_NEAR(ped->m_seekPosition.y, 21.0f, 1e-4f);
    EXPECT_EQ(ped->m_moveState, PED_MOVE_WALK);

    // Still on its way, the ped keeps seeking the wheel.
    ped->ProcessObjective();
    EXPECT_EQ(ped->m_state, PED_STATE_SEEK_IN_BOAT);

    ped->SetPosition(CVector(10.1f, 21.0f, 1.5f));
    ped->ProcessSeekInBoat();
    EXPECT_TRUE(ped->m_inVehicle);
    EXPECT_EQ(boat->m_driver, ped);
    EXPECT_EQ(ped->m_state, PED_STATE_DRIVING);

    CCivilianPed* other = NewPed(PEDTYPE_CIVMALE, 10.5f, 19.0f);
    ASSERT_TRUE(other);
    other->SetIdle();
    other->SetRef(other->m_objectiveVehicle, boat);
    other->m_state = PED_STATE_SEEK_IN_BOAT;
    other->m_storedState = PED_STATE_IDLE;
    other->ProcessSeekInBoat();
    EXPECT_EQ(other->m_state, PED_STATE_IDLE);
    other->SetSeekInBoat(boat);
    EXPECT_EQ(other->m_state, PED_STATE_IDLE);

    ped->LeaveVehicleAt(5.0f, 5.0f, 1.0f);
    delete boat;
    delete ped;
    delete other;
}

// Leaving a boat: the driver stands where it sat, on the boat and carried along with it;
// off a capsized boat it stands on the hull; off a skimmer out of the water it is put
// down clear of it. A capsized boat is not boarded.
TEST_F(PedBoatBoarding, LeavingABoatStandsThePedOnItOrBesideASkimmerAshore)
{
    CVehicle* boat = NewBoat();
    CCivilianPed* ped = NewPed();
    ASSERT_TRUE(boat && ped);
    boat->m_moveSpeed = CVector(0.05f, 0.1f, 0.0f);
    ped->PutIntoVehicle(boat, 0);
    ASSERT_EQ(boat->m_driver, ped);
    ped->SetPosition(CVector(10.0f, 21.0f, 1.5f));
    ped->SetObjective(16, boat);
    ped->ProcessObjective();
    EXPECT_FALSE(ped->m_inVehicle);
    EXPECT_EQ(boat->m_driver, nullptr);
    EXPECT_EQ(ped->m_state, PED_STATE_IDLE);
    EXPECT_EQ(ped->m_groundEntity, boat);
    EXPECT_NEAR(ped->m_moveSpeed.x, 0.05f, 1e-6f);
    EXPECT_NEAR(ped->m_moveSpeed.y, 0.1f, 1e-6f);
    EXPECT_NE(ped->m_objective, 16);

    // Capsized: the hull's top, a metre over the seat's height turned over.
    boat->m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
    boat->GetMatrix().right = CVector(-1.0f, 0.0f, 0.0f);
    boat->GetMatrix().at = CVector(0.0f, 0.0f, -1.0f);
    ped->PutIntoVehicle(boat, 0);
    ped->StepOutOfBoat(boat);
    EXPECT_FALSE(ped->m_inVehicle);
    EXPECT_TRUE(ped->m_pedFlags.standing);
    EXPECT_EQ(ped->m_lastGroundEntity, boat);
    EXPECT_NEAR(ped->GetPosition().x, 10.0f, 1e-4f);
    EXPECT_NEAR(ped->GetPosition().y, 20.0f, 1e-4f);
    EXPECT_NEAR(ped->GetPosition().z, 1.5f, 1e-4f);

    ped->ClearObjective();
    ped->SetIdle();
    ped->m_groundEntity = boat;
    ped->SetObjective(18, boat);
    ped->ProcessObjective();
    EXPECT_NE(ped->m_state, PED_STATE_SEEK_IN_BOAT);
    EXPECT_NE(ped->m_objective, 18);

    CVehicle* skimmer = NewBoat(kSkimmerModel);
    ASSERT_TRUE(skimmer);
    skimmer->SetPosition(CVector(30.0f, 20.0f, 1.0f));
    ped->PutIntoVehicle(skimmer, 0);
    ped->StepOutOfBoat(skimmer);
    EXPECT_FALSE(ped->m_inVehicle);
    EXPECT_EQ(skimmer->m_driver, nullptr);
    EXPECT_EQ(ped->m_vehicle, nullptr);
    EXPECT_TRUE(ped->m_pedFlags.a59);
    const CVector away = ped->GetPosition() - skimmer->GetPosition();
    EXPECT_GT(std::hypot(away.x, away.y), 0.5f);

    delete boat;
    delete skimmer;
    delete ped;
}

// The boarding point: the nearest of the three entry points whose seat is free, each a
// step and a half out to the left of the model's point.
TEST_F(PedVehicleDoors, TheBoardingPointIsTheNearestFreeEntry)
{
    constexpr int32_t kTrainModel = 402;
    CVehicleModelInfo* model = CModelInfo::AddVehicleModel(kTrainModel);
    ASSERT_NE(model, nullptr);
    model->m_vehicleType = VEHICLE_TYPE_TRAIN;
    model->m_dummyPositions[2] = CVector(0.0f, 4.0f, 0.0f);
    model->m_dummyPositions[3] = CVector(0.0f, 0.0f, 0.0f);
    model->m_dummyPositions[4] = CVector(0.0f, -4.0f, 0.0f);
    CVehicle* train = NewCar();
    CCivilianPed* seated = NewPed();
    ASSERT_TRUE(train && seated);
    train->m_modelIndex = kTrainModel;
    train->m_vehicleType = VEHICLE_TYPE_TRAIN;
    struct Case {
        float y;
        bool middleTaken;
        uint16_t door;
        float pointY;
    };
    for (const Case& c : {Case{25.0f, false, 2, 24.0f}, Case{20.5f, false, 3, 20.0f}, Case{15.0f, false, 4, 16.0f},
                          Case{20.5f, true, 2, 24.0f}, Case{19.0f, true, 4, 16.0f}}) {
        train->m_passengers[1] = c.middleTaken ? seated : nullptr;
        CCivilianPed* ped = NewPed(PEDTYPE_CIVMALE, 8.0f, c.y);
        ASSERT_TRUE(ped);
        CVector at;
        EXPECT_TRUE(ped->ChooseBoardingPoint(train, &at));
        EXPECT_EQ(ped->m_vehicleDoor, c.door) << c.y << " " << c.middleTaken;
        EXPECT_NEAR(at.x, 8.5f, 1e-4f);
        EXPECT_NEAR(at.y, c.pointY, 1e-4f);
        delete ped;
    }
    train->m_passengers[1] = nullptr;
    delete train;
    delete seated;
}

namespace {

// The driver's remark of a jack comes a second into it (unless another one waits already).
TEST_F(PedVehicleDoors, TheJackersRemarkWaitsASecond)
{
    for (const int32_t waiting : {-1, 150}) {
        SCOPED_TRACE(waiting);
        CVehicle* car = NewCar();
        CCivilianPed* passenger = NewPed();
        CCivilianPed* ped = NewPed(PEDTYPE_CIVMALE, 10.5f, 20.4f);
        ASSERT_TRUE(car && passenger && ped);
        car->m_ai.mission = 1;
        passenger->PutIntoVehicle(car, 1);
        SendToDoor(ped, car, 18, 8);
        if (waiting >= 0)
            ped->SayAfter(waiting, 300);
        const uint32_t now = CTimer::GetTimeInMilliseconds();
        ASSERT_TRUE(ped->TryJackOccupant(car));
        EXPECT_EQ(ped->m_pendingSpeech, waiting >= 0 ? waiting : 122);
        EXPECT_EQ(ped->m_pendingSpeechTime, now + (waiting >= 0 ? 300u : 1000u));
        ped->LeaveVehicleAt(5.0f, 5.0f, 1.0f);
        delete car;
        delete passenger;
        delete ped;
    }
}

// A coach (any free seat, its doors met by the driver): a passenger boarding at the front
// right door takes a free seat past the driver, who stays at the wheel; a passenger leaves
// by the driver's door whatever its seat and turns across the coach.
TEST_F(PedVehicleDoors, ACoachBoardsPastItsDriverAndLetsOutAtTheDriversDoor)
{
    CVehicle* coach = NewCar();
    CCivilianPed* driver = NewPed();
    CCivilianPed* ped = NewPed(PEDTYPE_CIVMALE, 10.5f, 20.4f);
    CCivilianPed* rider = NewPed();
    ASSERT_TRUE(coach && driver && ped && rider);
    coach->SetFlag(kDoorFlagBus, true);
    coach->m_maxPassengers = 8;
    driver->PutIntoVehicle(coach, 0);
    ASSERT_EQ(coach->m_driver, driver);

    SendToDoor(ped, coach, 17, 8);
    ped->TryEnterVehicleAtDoor(coach);
    EXPECT_TRUE(ped->m_inVehicle);
    EXPECT_EQ(coach->m_passengers[0], ped);
    EXPECT_EQ(coach->m_driver, driver);
    EXPECT_NE(driver->m_objective, 16) << "the driver is not sent out";
    EXPECT_EQ(coach->m_doorsEntering, 0);

    rider->PutIntoVehicle(coach, 5);  // a coach seats it in the first free seat
    ASSERT_EQ(coach->m_passengers[1], rider);
    rider->SetExitVehicle(coach, 0);
    EXPECT_EQ(rider->m_vehicleDoor, 10);
    EXPECT_FALSE(rider->m_inVehicle);
    EXPECT_EQ(coach->m_passengers[1], nullptr);
    EXPECT_NEAR(rider->m_heading, kPi / 2.0f, 1e-4f) << "facing across the coach";
    EXPECT_EQ(rider->m_moveState, PED_MOVE_WALK);

    ped->LeaveVehicleAt(5.0f, 5.0f, 1.0f);
    driver->LeaveVehicleAt(6.0f, 5.0f, 1.0f);
    delete coach;
    delete driver;
    delete ped;
    delete rider;
}

// A motorbike of its own kind (the bike code's seat and knock-off rules) with its seats at
// (0, 0.1, 0.4) and (0, -0.4, 0.45); its riders' group is "bikes". The ped package has the
// base group's lift off the side (1 s), the bikes block the jump off the back and the hit
// off the saddle (0.6 s each) when a test asks.
class PedBikeDoors : public PedVehicleDoors
{
protected:
    static constexpr int32_t kBikeModel = 403;
    static constexpr int32_t kBikesGroup = 3;

    void SetUp() override
    {
        PedVehicleDoors::SetUp();
        CVehicleModelInfo* model =
            AddSeatedModel(kBikeModel, VEHICLE_TYPE_BIKE, {{0.0f, 0.1f, 0.4f}, {0.0f, -0.4f, 0.45f}});
        ASSERT_NE(model, nullptr);
        model->m_vehicleAnimGroup = kBikesGroup;
    }

    CBike* NewBike()
    {
        auto* bike = new CBike(kBikeModel, 1);
        NewSeatedVehicle(kBikeModel, VEHICLE_TYPE_BIKE, 1, bike);
        return bike;
    }

    void WithBikeAnimations()
    {
        AddPackagePoses({"BIKE_pickupR"}, 1.0f);
        AddBlockPoses("bikes", {"BIKEs_getoffBACK", "BIKEs_hit"}, 0.6f);
        ASSERT_NE(PedDoor_FindAnim(kBikesGroup, 226), nullptr);
    }

};

// A bike's door points lie beside its seat on a level side axis: on a bike lying on its
// right side they are on the ground either side of it, not one above the other.
TEST_F(PedBikeDoors, TheDoorPointsOfAFallenBikeLieLevelEitherSideOfIt)
{
    CBike* bike = NewBike();
    ASSERT_NE(bike, nullptr);
    bike->SetStatus(VEHICLE_STATUS_ABANDONED);
    CMatrix& m = bike->GetMatrix();
    m.right = CVector(0.0f, 0.0f, 1.0f);
    m.at = CVector(-1.0f, 0.0f, 0.0f);
    tHandlingData handling{};
    handling.m_seatOffset = 0.6f;
    tHandlingData* own = bike->m_handling;
    bike->m_handling = &handling;
    const CVector left = GetVehicleDoorPosition(bike, 10), right = GetVehicleDoorPosition(bike, 8);
    bike->m_handling = own;
    EXPECT_NEAR(left.z, right.z, 1e-4f) << "level";
    EXPECT_NEAR(std::fabs(left.x - right.x), 1.2f, 1e-3f) << "either side, the seat spread out from the seat";
    EXPECT_NEAR(left.y, right.y, 1e-4f);
    delete bike;
}

// A bike lying on its side is lifted first: the door steps hold until the lift passes
// 0.4667 s, when the bike is in hand; a new lift starts with it out of hand.
TEST_F(PedBikeDoors, LiftingAFallenBikeHoldsUntilItIsInHand)
{
    WithBikeAnimations();
    CBike* bike = NewBike();
    CCivilianPed* ped = NewPed(PEDTYPE_CIVMALE, 9.5f, 20.1f);
    ASSERT_TRUE(bike && ped);
    bike->SetStatus(VEHICLE_STATUS_ABANDONED);
    CMatrix& m = bike->GetMatrix();
    m.right = CVector(0.0f, 0.0f, 1.0f);  // on its right side
    m.at = CVector(-1.0f, 0.0f, 0.0f);
    bike->m_bikeFlags |= BIKE_FLAG_PICKED_UP;
    SendToDoor(ped, bike, 18, 10);
    ped->TryEnterVehicleAtDoor(bike);
    ASSERT_EQ(ped->m_state, PED_STATE_ENTER_CAR);
    ASSERT_NE(PedDoor_VehicleAnim(ped), nullptr);
    EXPECT_EQ(ped->m_vehicleAnim->animId, 123);
    EXPECT_FALSE(bike->m_bikeFlags & BIKE_FLAG_PICKED_UP) << "a new lift";

    Play(ped, 0.4f);
    EXPECT_FALSE(bike->m_bikeFlags & BIKE_FLAG_PICKED_UP);
    Play(ped, 0.1f);
    EXPECT_TRUE(bike->m_bikeFlags & BIKE_FLAG_PICKED_UP);
    EXPECT_EQ(ped->m_state, PED_STATE_ENTER_CAR);

    // The lift ends and the ped gets on (no jump-on in the package: at once).
    Play(ped, 0.6f);
    EXPECT_EQ(bike->m_driver, ped);
    ped->LeaveVehicleAt(5.0f, 5.0f, 1.0f);
    delete bike;
    delete ped;
}

// A player alone on a moving bike jumps off the back: the bike throws it off 0.35 s into the
// jump, or at the next pass when the package has no jump. It keeps the bike's speed and
// falls; no door is marked in use.
TEST_F(PedBikeDoors, AJumpOffAMovingBikeEndsWithTheRiderThrownOff)
{
    for (const bool animated : {false, true}) {
        SCOPED_TRACE(animated);
        if (animated)
            WithBikeAnimations();
        CBike* bike = NewBike();
        CCivilianPed* rider = NewPed(PEDTYPE_PLAYER1);
        ASSERT_TRUE(bike && rider);
        rider->PutIntoVehicle(bike, 0);
        ASSERT_EQ(bike->m_driver, rider);
        bike->m_moveSpeed = CVector(0.0f, 0.3f, 0.0f);
        rider->SetExitVehicle(bike, 0);
        EXPECT_EQ(rider->m_state, PED_STATE_EXIT_CAR);
        EXPECT_EQ(rider->m_vehicleDoor, 17);
        EXPECT_EQ(bike->m_doorsExiting, 0);
        EXPECT_TRUE(rider->m_inVehicle);
        if (animated) {
            Play(rider, 0.3f);
            EXPECT_EQ(bike->m_driver, rider) << "still on 0.3 s in";
            Play(rider, 0.1f);
        } else {
            PedVehicleDoors_PlaceAtDoor(rider);
        }
        EXPECT_EQ(bike->m_driver, nullptr);
        EXPECT_FALSE(rider->m_inVehicle);
        EXPECT_EQ(rider->m_vehicle, nullptr);
        EXPECT_EQ(rider->m_state, PED_STATE_FALL);
        EXPECT_NEAR(rider->m_moveSpeed.y, 0.3f, 1e-4f);
        delete bike;
        delete rider;
    }

    // With a pillion behind it the rider may not jump: it stays on.
    CBike* bike = NewBike();
    CCivilianPed* rider = NewPed(PEDTYPE_PLAYER1);
    CCivilianPed* pillion = NewPed();
    ASSERT_TRUE(bike && rider && pillion);
    rider->PutIntoVehicle(bike, 0);
    pillion->PutIntoVehicle(bike, 1);
    ASSERT_EQ(bike->m_passengers[0], pillion);
    bike->m_moveSpeed = CVector(0.0f, 0.3f, 0.0f);
    rider->SetExitVehicle(bike, 0);
    EXPECT_EQ(rider->m_state, PED_STATE_DRIVING);
    EXPECT_EQ(bike->m_driver, rider);
    rider->LeaveVehicleAt(5.0f, 5.0f, 1.0f);
    pillion->LeaveVehicleAt(6.0f, 5.0f, 1.0f);
    delete bike;
    delete rider;
    delete pillion;
}

// A rider pulled off its bike plays the bike group's hit (or none without it) and is thrown
// off: out of the seat, fallen, the door free.
TEST_F(PedBikeDoors, ARiderPulledOffABikeIsThrownOffIt)
{
    for (const bool animated : {false, true}) {
        SCOPED_TRACE(animated);
        if (animated)
            WithBikeAnimations();
        CBike* bike = NewBike();
        CCivilianPed* rider = NewPed();
        ASSERT_TRUE(bike && rider);
        rider->PutIntoVehicle(bike, 0);
        ASSERT_EQ(bike->m_driver, rider);
        rider->SetDraggedOut(bike, 10, false);
        ASSERT_EQ(rider->m_state, PED_STATE_DRAG_FROM_CAR);
        PedVehicleDoors_PlaceAtDoor(rider);
        if (animated) {
            ASSERT_NE(PedDoor_VehicleAnim(rider), nullptr);
            EXPECT_EQ(rider->m_vehicleAnim->animId, 223);
            EXPECT_EQ(bike->m_driver, rider);
            Play(rider, 0.7f);
        }
        EXPECT_EQ(bike->m_driver, nullptr);
        EXPECT_FALSE(rider->m_inVehicle);
        EXPECT_EQ(rider->m_vehicle, nullptr);
        EXPECT_EQ(rider->m_state, PED_STATE_FALL);
        EXPECT_EQ(bike->m_doorsExiting, 0);
        delete bike;
        delete rider;
    }
}

}  // namespace

namespace {

// A real coach (its handling's bus bit, doors on hinges) with a driver, and the coach's
// door animations: the ped opens the front right door, which swings fully open, climbs in
// past the driver, and the coach shuts its doors behind it.
class PedCoachDoors : public PedVehicleDoors
{
protected:
    static constexpr int32_t kCoachModel = 404;

    void SetUp() override
    {
        PedVehicleDoors::SetUp();
        TestSedanHandling(gHandlingMgr.m_cars[0], "VX_COACH").m_modelFlags = 0x2;  // the bus bit
        gHandlingMgr.m_carCount = 1;
        CVehicleModelInfo* model = AddTestCarModel(kCoachModel, coachCol.col,
                                                   {{"door_lf_dummy", -0.9f, 1.0f, 0.2f}, {"door_rf_dummy", 0.9f, 1.0f, 0.2f}});
        ASSERT_NE(model, nullptr);
        model->m_dummyPositions[4] = CVector(0.5f, 0.4f, 0.1f);
        model->m_dummyPositions[5] = CVector(0.5f, -0.8f, 0.1f);
        AddBlockPoses("coach", {"COACH_opnL", "COACH_inL", "COACH_outL"}, 0.5f);
        ASSERT_NE(PedDoor_FindAnim(2, 209), nullptr);
    }
    ~PedCoachDoors() override
    {
        // The coach's clump goes while the engine is up; its collision is the fixture's.
        if (CBaseModelInfo* model = CModelInfo::GetModelInfo(kCoachModel)) {
            model->m_colModel = nullptr;
            model->DeleteRwObject();
        }
    }

    SavedHandling savedHandling;
    TestCarCollision coachCol;
};

TEST_F(PedCoachDoors, APassengerOpensTheDoorClimbsInAndTheCoachShutsItsDoors)
{
    auto* coach = new CAutomobile(kCoachModel, 1, false);
    NewSeatedVehicle(kCoachModel, VEHICLE_TYPE_CAR, 8, coach);
    CCivilianPed* driver = NewPed();
    CCivilianPed* ped = NewPed(PEDTYPE_CIVMALE, 10.5f, 20.4f);
    ASSERT_TRUE(coach && driver && ped);
    ASSERT_TRUE(coach->GetFlag(kDoorFlagBus));
    driver->PutIntoVehicle(coach, 0);

    SendToDoor(ped, coach, 17, 8);
    ped->TryEnterVehicleAtDoor(coach);
    ASSERT_NE(PedDoor_VehicleAnim(ped), nullptr);
    EXPECT_EQ(ped->m_vehicleAnim->animId, 209) << "the coach's door opening";
    Play(ped, 0.6f);
    ASSERT_NE(PedDoor_VehicleAnim(ped), nullptr);
    EXPECT_EQ(ped->m_vehicleAnim->animId, 211) << "climbing in";
    EXPECT_TRUE(coach->IsDoorFullyOpen(3));

    const uint32_t now = CTimer::GetTimeInMilliseconds();
    Play(ped, 0.6f);
    EXPECT_TRUE(ped->m_inVehicle);
    EXPECT_EQ(coach->m_passengers[0], ped);
    EXPECT_EQ(coach->m_driver, driver);
    EXPECT_EQ(coach->m_busDoorTimerEnd, now + 500);

    // Open until the window's last half second; then the closing finds the driver's door
    // shut, which ends the window with both doors closed.
    coach->ProcessAutoBusDoors();
    EXPECT_TRUE(coach->IsDoorFullyOpen(3));
    CTimer::SetTimeInMilliseconds(now + 250);
    coach->ProcessAutoBusDoors();
    EXPECT_TRUE(coach->IsDoorClosed(3));
    CTimer::SetTimeInMilliseconds(now + 600);
    coach->ProcessAutoBusDoors();
    EXPECT_TRUE(coach->IsDoorClosed(3));
    EXPECT_EQ(coach->m_busDoorTimerEnd, 0u);

    CTimer::SetTimeInMilliseconds(now);
    ped->LeaveVehicleAt(5.0f, 5.0f, 1.0f);
    driver->LeaveVehicleAt(6.0f, 5.0f, 1.0f);
    delete coach;
    delete driver;
    delete ped;
}

}  // namespace

namespace {

// Ahead of an upright bike (within 30 degrees of its nose) a bold ped running at it takes
// it from the front (door 18, to kick the rider off); a walker, a ped behind it, or a bike
// lying down get a side door; a ped already set on the front keeps it.
TEST_F(PedBikeDoors, ABoldRunnerAheadOfAnUprightBikeTakesItFromTheFront)
{
    struct Case
    {
        const char* what;
        float y;        // the bike stands at y 20 facing +y
        bool running;
        uint16_t door;  // set before the choice
        bool lying;
        bool front;
    };
    const Case cases[] = {
        {"bold runner ahead", 23.0f, true, 0, false, true},
        {"walker ahead", 23.0f, false, 0, false, false},
        {"bold runner behind", 17.0f, true, 0, false, false},
        {"bold runner ahead, bike down", 23.0f, true, 0, true, false},
        {"walker ahead, set on the front", 23.0f, false, 18, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBike* bike = NewBike();
        CCivilianPed* ped = NewPed(PEDTYPE_CIVMALE, 10.3f, c.y);
        ASSERT_TRUE(bike && ped);
        if (c.lying) {
            bike->GetMatrix().right = CVector(0.0f, 0.0f, 1.0f);
            bike->GetMatrix().at = CVector(-1.0f, 0.0f, 0.0f);
        }
        CPedStats bold = *ped->m_pedStats;
        bold.m_aggression = 80;
        ped->m_pedStats = &bold;
        ped->m_moveState = c.running ? PED_MOVE_RUN : PED_MOVE_WALK;
        ped->m_vehicleDoor = c.door;
        CVector at;
        ped->ChooseDriverDoor(bike, &at);
        EXPECT_EQ(ped->m_vehicleDoor == kDoorBikeFront, c.front) << ped->m_vehicleDoor;
        delete bike;
        delete ped;
    }
}

}  // namespace
