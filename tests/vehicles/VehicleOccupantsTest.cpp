/*
 * Checks who may sit in, enter, leave and be rewarded by a vehicle, using real peds and vehicles
 * in the ped fixture's world. The first tests cover seats, the driver link, locks, speed limits
 * for leaving and the alarm timer. The VehicleOccupantRules tests add ped services that answer
 * from a log, so entry gifts, random drivers and passenger reactions can be followed without the
 * real weapon or population code. Vehicles and peds hold registered references to each other, so
 * the tests empty the seats or delete the vehicle before the peds go.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/vehicles/CraneList.h"
#include "src/vehicles/Vehicle.h"
#include "src/vehicles/VehicleOccupants.h"
#include "streaming/Streaming.h"
#include "tests/peds/PedTestSupport.h"

namespace {

// Real peds in the ped fixture's world; each test deletes its vehicle before its peds.
class VehicleOccupantsTest : public PedWorld
{
protected:
    // May return null when no vehicle could be made, which callers check before use. The position
    // (10, 20, 1) is part of the tests: peds are placed relative to it to sit on a certain side or
    // at a certain distance.
    CVehicle* NewVehicle(uint8_t seats)
    {
        CVehicle* vehicle = new CVehicle(1);
        if (vehicle) {
            vehicle->m_maxPassengers = seats;
            vehicle->m_mass = 1000.0f;
            vehicle->m_turnMass = 2000.0f;
            vehicle->SetPosition(CVector(10.0f, 20.0f, 1.0f));
        }
        return vehicle;
    }
    // Tests that change the time step would otherwise hand their value on to the next one.
    void TearDown() override { CTimer::SetTimeStep(1.0f); }
};

TEST_F(VehicleOccupantsTest, SeatNumbersAreCheckedAgainstTheModel)
{
    CVehicle* car = NewVehicle(3);
    ASSERT_NE(car, nullptr);
    CCivilianPed* a = NewPed();
    CCivilianPed* b = NewPed();
    CCivilianPed* c = NewPed();
    ASSERT_TRUE(a && b && c);

    // With three seats the valid numbers are 0 to 2, so 3 is refused although the passenger array
    // is longer. Seat 1 is refused to the second ped because the first row that succeeds has just
    // filled it.
    const struct
    {
        CPed* ped;
        int32_t seat;
        bool seated;
    } tries[] = {{a, 3, false}, {a, -1, false}, {a, 8, false}, {a, 1, true}, {b, 1, false}, {b, 2, true}};
    for (const auto& t : tries)
        EXPECT_EQ(car->AddPassengerToSeat(t.ped, t.seat), t.seated) << "seat " << t.seat;
    EXPECT_EQ(car->m_passengerCount, 2);
    EXPECT_EQ(car->m_passengers[1], a);
    EXPECT_EQ(car->m_passengers[2], b);
    EXPECT_EQ(car->m_passengers[3], nullptr);

    // Any free seat: the first one, whatever number was asked for.
    car->SetFlag(VEHICLE_FLAG_ANY_SEAT, true);
    // The number 3 was refused above, but with the flag set it is ignored and the ped lands in
    // seat 0, the lowest free one.
    EXPECT_TRUE(car->AddPassengerToSeat(c, 3));
    EXPECT_EQ(car->m_passengers[0], c);
    EXPECT_FALSE(car->AddPassenger(c));  // full
    EXPECT_TRUE(car->IsPassenger(b));
    EXPECT_TRUE(car->IsPassengerOfModel(kPedModel));

    car->RemovePassenger(b);
    EXPECT_FALSE(car->IsPassenger(b));
    EXPECT_EQ(car->m_passengerCount, 2);
    // Empties the slots behind the vehicle's back, which leaves the count at 2 until
    // ResetPassengerCount brings it in line with the seats.
    car->m_passengers[0] = car->m_passengers[1] = nullptr;
    car->ResetPassengerCount();
    EXPECT_EQ(car->m_passengerCount, 0);

    CVehicle* noSeats = NewVehicle(0);
    ASSERT_NE(noSeats, nullptr);
    // With no passenger seats there is nothing to search, and a refused ped must not be counted.
    EXPECT_FALSE(noSeats->AddPassenger(a));
    EXPECT_EQ(noSeats->m_passengerCount, 0);
    delete noSeats;
    delete car;
    delete a;
    delete b;
    delete c;
}

TEST_F(VehicleOccupantsTest, DriverIsARegisteredReferenceAndPushesTheVehicle)
{
    CVehicle* bike = NewVehicle(1);
    ASSERT_NE(bike, nullptr);
    bike->m_vehicleType = VEHICLE_TYPE_BIKE;
    CCivilianPed* rider = NewPed();
    ASSERT_NE(rider, nullptr);
    rider->m_mass = 70.0f;
    bike->SetDriver(rider);
    EXPECT_TRUE(bike->IsDriver(rider));
    EXPECT_TRUE(bike->IsDriverOfModel(kPedModel));
    // An empty pointer is not a driver.
    EXPECT_FALSE(bike->IsDriver(nullptr));
    // A bike sinks straight down under its rider's weight.
    EXPECT_NEAR(bike->m_moveSpeed.z, 70.0f * -0.02f / 1000.0f, 1e-7f);

    // A car tilts towards the side its driver sits on.
    CVehicle* car = NewVehicle(3);
    ASSERT_NE(car, nullptr);
    // Placed at x = 9, one unit to the side of the car at x = 10. That offset is the lever that
    // turns the push into a roll about y, while a car gets no straight push at all.
    CCivilianPed* driver = NewPed(PEDTYPE_CIVMALE, 9.0f, 20.0f);
    ASSERT_NE(driver, nullptr);
    car->SetDriver(driver);
    EXPECT_NE(car->m_turnSpeed.y, 0.0f);
    EXPECT_FLOAT_EQ(car->m_moveSpeed.z, 0.0f);

    // The ped going clears the seat.
    delete driver;
    EXPECT_EQ(car->m_driver, nullptr);

    // Losing the driver turns a player's vehicle into an abandoned one, but a wreck keeps its
    // status, even though its seat was empty before the call.
    bike->SetStatus(VEHICLE_STATUS_PLAYER);
    bike->RemoveDriver();
    EXPECT_EQ(bike->m_driver, nullptr);
    EXPECT_EQ(bike->GetStatus(), VEHICLE_STATUS_ABANDONED);
    car->SetStatus(VEHICLE_STATUS_WRECKED);
    car->RemoveDriver();
    EXPECT_EQ(car->GetStatus(), VEHICLE_STATUS_WRECKED);

    // A removed driver keeps no reference into the vehicle.
    rider->ResolveReferences();
    bike->SetDriver(rider);
    EXPECT_NE(rider->m_references, nullptr);
    bike->RemoveDriver();
    EXPECT_EQ(rider->m_references, nullptr);
    delete rider;
    delete bike;
    delete car;
}

// A kind that says which doors have room; no members of its own, so it fits the slot.
class DoorRoomVehicle : public CVehicle
{
public:
    DoorRoomVehicle() : CVehicle(1) {}
    // Bit n of the mask says whether door n has room, so 1 << 9 opens door 9 alone. The mask is
    // static and shared by all instances, which keeps the object at the size of its base.
    bool IsRoomForPedAtDoor(int32_t door, CPed*) override { return (roomAtDoors >> door) & 1u; }
    static inline uint32_t roomAtDoors = 0;
};

// A ped the server seats from far away (a warp) gives the vehicle no turn: the push of his
// sitting down is levered by where he is, and he is put at the vehicle first. Seated from
// 200 m off, the push once tipped the vehicle by a lever of the whole distance.
TEST_F(VehicleOccupantsTest, APedWarpedInFromAfarDoesNotTipTheVehicle)
{
    // The ped beside the car at distance 0 is the control. At 200 the turn speed must be just as
    // close to zero, and the ped must end up at the car's own x, which shows that the move comes
    // before the push.
    for (const float away : {0.0f, 200.0f}) {
        SCOPED_TRACE(away);
        CVehicle* car = NewVehicle(3);
        ASSERT_NE(car, nullptr);
        CCivilianPed* driver = NewPed(PEDTYPE_CIVMALE, 10.0f + away, 20.0f);
        ASSERT_NE(driver, nullptr);
        driver->m_mass = 70.0f;
        driver->m_objective = 18;  // enter as the driver
        driver->WarpIntoVehicle(car, 0);
        ASSERT_TRUE(car->IsDriver(driver));
        EXPECT_LT(car->m_turnSpeed.Magnitude(), 1e-6f);
        EXPECT_NEAR(driver->GetPosition().x, car->GetPosition().x, 1e-4f);
        delete driver;
        delete car;
    }
}

TEST_F(VehicleOccupantsTest, ShuffleMovesOnePassengerOffABlockedDoorsSeat)
{
    CCivilianPed* peds[3] = {NewPed(), NewPed(), NewPed()};
    ASSERT_TRUE(peds[0] && peds[1] && peds[2]);
    DoorRoomVehicle* v = new DoorRoomVehicle;
    ASSERT_NE(v, nullptr);
    // Doors 8, 11 and 9 serve passenger seats 0, 1 and 2, as the door column of the table shows.
    // The order is not that of the seats, so a door can't be worked out by adding to the seat
    // number.
    constexpr uint32_t kAll = (1u << 8) | (1u << 9) | (1u << 11);
    // Room is asked for at the door of the seat being freed, not at the one moved to: seat 2 goes
    // to seat 1 with room at door 9 alone. For a passenger on seat 1, seat 2 is tried before seat
    // 0, and a target is passed over if it is taken, being entered or absent from the model.
    const struct
    {
        const char* what;
        uint8_t seats;     // passenger count of the model
        uint8_t occupied;  // bits of seats 0..2
        // Holds the doors in use as bits: 2 stands for seat 1 and 8 for seat 2. Such a seat is no
        // target, and its occupant doesn't move either, as the row with seat 1's own door busy
        // shows.
        uint8_t entering;  // m_doorsEntering
        uint32_t room;
        bool moved;
        int32_t from, to;
        uint16_t door;
    } cases[] = {
        {"seat 1 to seat 2", 3, 0b010, 0, kAll, true, 1, 2, 9},
        {"seat 1 to seat 0 when 2 is taken", 3, 0b110, 0, 1u << 11, true, 1, 0, 8},
        {"seat 1 to seat 0 when 2 is being entered", 3, 0b010, 8, kAll, true, 1, 0, 8},
        {"seat 1 stays off a model's missing seat 2", 2, 0b010, 0, kAll, true, 1, 0, 8},
        {"seat 2 to seat 1", 3, 0b100, 0, 1u << 9, true, 2, 1, 11},
        {"seat 0 to seat 1", 3, 0b001, 0, 1u << 8, true, 0, 1, 11},
        {"seat 0 to seat 2 when 1 is being entered", 3, 0b001, 2, 1u << 8, true, 0, 2, 9},
        {"no room at seat 0's door", 3, 0b001, 0, 0, false, 0, 0, 0},
        {"seat 1's door busy and nobody else", 3, 0b010, 2, kAll, false, 0, 0, 0},
        {"every seat taken", 3, 0b111, 0, kAll, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        v->m_maxPassengers = c.seats;
        v->m_passengerCount = 0;
        v->m_doorsEntering = c.entering;
        DoorRoomVehicle::roomAtDoors = c.room;
        for (int seat = 0; seat < 3; ++seat) {
            // Seats are written directly instead of through AddPassengerToSeat, so a row can
            // describe any arrangement. The count has to be built alongside; 0b110 gives 2.
            v->m_passengers[seat] = (c.occupied >> seat) & 1 ? peds[seat] : nullptr;
            v->m_passengerCount += (c.occupied >> seat) & 1;
            peds[seat]->m_vehicleDoor = 0;
        }
        EXPECT_EQ(v->ShufflePassengersToMakeSpace(), c.moved) << c.what;
        // A refusal must leave every seat as it was, so a half-finished move would show here.
        if (!c.moved) {
            for (int seat = 0; seat < 3; ++seat)
                EXPECT_EQ(v->m_passengers[seat], (c.occupied >> seat) & 1 ? peds[seat] : nullptr) << c.what;
            continue;
        }
        EXPECT_EQ(v->m_passengers[c.from], nullptr) << c.what;
        EXPECT_EQ(v->m_passengers[c.to], peds[c.from]) << c.what;
        // The moved ped must also get the door of its new seat, or it would later climb out at the
        // old one.
        EXPECT_EQ(peds[c.from]->m_vehicleDoor, c.door) << c.what;
    }
    // The seats were filled by hand, so they are emptied by hand before the vehicle goes. The door
    // mask is static and would otherwise stay set after the test.
    for (CPed*& seat : v->m_passengers)
        seat = nullptr;
    DoorRoomVehicle::roomAtDoors = 0;
    delete v;
    for (CCivilianPed* ped : peds)
        delete ped;
}

TEST_F(VehicleOccupantsTest, LocksOpenForWhomTheirStateSays)
{
    CVehicle* car = NewVehicle(1);
    CCivilianPed* civilian = NewPed(PEDTYPE_CIVMALE);
    CCivilianPed* player = NewPed(PEDTYPE_PLAYER1);
    ASSERT_TRUE(car && civilian && player);
    // States 2, 4, 5 and 7 keep everybody out, and 3 keeps out only the player. The unlisted
    // values 0 and 9 open for both, so a state without a rule of its own counts as unlocked.
    const struct
    {
        uint32_t lock;
        bool civilianOpens, playerOpens;
    } locks[] = {{1, true, true},   {2, false, false}, {3, true, false}, {4, false, false}, {5, false, false},
                 {6, true, true},   {7, false, false}, {0, true, true},  {9, true, true}};
    for (const auto& l : locks) {
        car->m_doorLock = l.lock;
        EXPECT_EQ(car->CanPedOpenLocks(civilian), l.civilianOpens) << "lock " << l.lock;
        EXPECT_EQ(car->CanPedOpenLocks(player), l.playerOpens) << "lock " << l.lock;
    }
    delete car;
    delete civilian;
    delete player;
}

TEST_F(VehicleOccupantsTest, SpeedTestsForGettingInAndOut)
{
    CVehicle* v = NewVehicle(1);
    ASSERT_NE(v, nullptr);
    // Speeds are given squared. A car at 0.03 counts as almost stopped but is too fast to leave
    // unless speed is ignored, and a turn speed of 0.011 blocks leaving even then. On its side a
    // car is never almost stopped here and needs to be nearly still to be left: 0.004 passes and
    // 0.0051 does not. A boat may be left at any speed tried.
    const struct
    {
        const char* what;
        uint32_t type;
        float upZ, speedSq, turn;
        bool ignoreSpeed;
        // Jumping out needs a speed inside a band: squared, 0.05 is too slow, 0.3 is right and 0.6
        // too fast. The car also has to be fairly upright, as an up value of 0.2 rules it out at
        // the same 0.3.
        bool almostStopped, slowToExit, jumpOut;
    } cases[] = {
        {"parked car", VEHICLE_TYPE_CAR, 1.0f, 0.0f, 0.0f, false, true, true, false},
        {"rolling car", VEHICLE_TYPE_CAR, 1.0f, 0.03f, 0.0f, false, true, false, false},
        {"rolling car, speed ignored", VEHICLE_TYPE_CAR, 1.0f, 0.03f, 0.0f, true, true, true, false},
        {"spinning car", VEHICLE_TYPE_CAR, 1.0f, 0.0f, 0.011f, true, true, false, false},
        {"jumpable car", VEHICLE_TYPE_CAR, 1.0f, 0.3f, 0.0f, false, false, false, true},
        {"too fast to jump", VEHICLE_TYPE_CAR, 1.0f, 0.6f, 0.0f, false, false, false, false},
        {"too slow to jump", VEHICLE_TYPE_CAR, 1.0f, 0.05f, 0.0f, false, false, false, false},
        {"car on its side, speed ignored", VEHICLE_TYPE_CAR, 0.0f, 0.0051f, 0.0f, true, false, false, false},
        {"car on its side, still", VEHICLE_TYPE_CAR, 0.0f, 0.004f, 0.0f, true, false, true, false},
        {"bike on its side", VEHICLE_TYPE_BIKE, 0.0f, 0.0f, 0.0f, false, true, true, false},
        {"fast boat", VEHICLE_TYPE_BOAT, 1.0f, 0.3f, 0.5f, false, false, true, true},
        {"tilted car", VEHICLE_TYPE_CAR, 0.2f, 0.3f, 0.0f, false, false, false, false},
    };
    for (const auto& c : cases) {
        v->m_vehicleType = c.type;
        v->m_matrix.at = CVector(0.0f, 0.0f, c.upZ);
        // The table holds squares because the limits are compared with the squared speed; the root
        // turns 0.3 back into a length of about 0.548 along x.
        v->m_moveSpeed = CVector(std::sqrt(c.speedSq), 0.0f, 0.0f);
        v->m_turnSpeed = CVector(0.0f, 0.0f, c.turn);
        EXPECT_EQ(v->IsAlmostStopped(), c.almostStopped) << c.what;
        EXPECT_EQ(v->IsSlowEnoughToExit(c.ignoreSpeed), c.slowToExit) << c.what;
        EXPECT_EQ(v->CanJumpOutMoving(), c.jumpOut) << c.what;
    }
    delete v;
}

TEST_F(VehicleOccupantsTest, AlarmCountsDownByTheFrame)
{
    CVehicle* v = NewVehicle(1);
    ASSERT_NE(v, nullptr);
    // A step takes 20 ms times the time step, so 1000 becomes 980 at step 1 and 950 at 2.5. The
    // values 0 and 65535 stand still, being no running countdown. With 19 left the subtraction
    // would pass below 0, so the timer is set to 0 and the horn silenced; 20 reaches 0 exactly and
    // leaves the horn alone.
    const struct
    {
        uint16_t timer;
        float step;
        uint16_t after;
        bool hornCleared;
    } cases[] = {{0, 1.0f, 0, false},      {65535, 1.0f, 65535, false}, {1000, 1.0f, 980, false},
                 {1000, 2.5f, 950, false}, {19, 1.0f, 0, true},          {20, 1.0f, 0, false}};
    for (const auto& c : cases) {
        v->m_alarmTimer = c.timer;
        // Any value but 0 would do: it lets a cleared horn be told from one that was left running.
        v->m_hornTimer = 45;
        CTimer::SetTimeStep(c.step);
        v->ProcessCarAlarm();
        EXPECT_EQ(v->m_alarmTimer, c.after) << c.timer << " at step " << c.step;
        EXPECT_EQ(v->m_hornTimer == 0, c.hornCleared) << c.timer;
    }
    delete v;
}

// The ped services a test gives the occupant rules, and what they were asked.
struct OccupantServiceLog
{
    std::vector<std::pair<int32_t, int32_t>> given;  // weapon, ammo
    // Kept apart from the given weapons, because a ped that can't take the weapon may be handed
    // its ammunition instead.
    std::vector<std::pair<int32_t, int32_t>> ammo;
    bool canTake = true;
    CPed* newDriver = nullptr;
    int32_t driversAsked = 0;
};
// Lets the capture-free service lambdas reach the log of the running test; set before the services
// are installed and null afterwards.
OccupantServiceLog* gOccupantLog = nullptr;

// Adds services that answer from the log and remembers the player's money and the random state,
// both of which live outside the fixture. TearDown puts them back and then runs the base class's
// own.
class VehicleOccupantRules : public VehicleOccupantsTest
{
protected:
    void SetUp() override
    {
        gOccupantLog = &log;
        CVehiclePedServices services;
        services.canTakeWeapon = [](CPed*, int32_t, bool) { return gOccupantLog->canTake; };
        services.giveWeapon = [](CPed*, int32_t weapon, int32_t ammo) {
            gOccupantLog->given.emplace_back(weapon, ammo);
        };
        services.addAmmo = [](CPed*, int32_t weapon, int32_t ammo) { gOccupantLog->ammo.emplace_back(weapon, ammo); };
        services.addDriverForVehicle = [](CVehicle*) {
            ++gOccupantLog->driversAsked;
            return gOccupantLog->newDriver;
        };
        // Sets the ceiling that the health gift is measured against in these tests.
        services.playerMaxHealth = []() -> uint8_t { return 120; };
        VehiclePedServices_Set(&services);
        moneyBefore = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].money;
        randomState = GetRandomNumberState();
    }
    void TearDown() override
    {
        ResetGiftModelRecords();
        CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped = nullptr;
        CPlayerInfo::Players[CPlayerInfo::FocusPlayer].money = moneyBefore;
        VehiclePedServices_Set(nullptr);
        gOccupantLog = nullptr;
        SetRandomNumberState(randomState);
        VehicleOccupantsTest::TearDown();
    }
    // The weapon models' streaming records as the test found them.
    static void ResetGiftModelRecords()
    {
        // Model 349 goes with the gift of vehicle 426 and 333 with that of 457.
        for (const int32_t model : {333, 349}) {
            CStreamRecord* record = CStreaming::GetRecord(model);
            // A record in a list is unhooked by joining its neighbours to each other before its
            // own links are cleared; the other way round, the neighbours could no longer be
            // reached. Outside a list there is nothing to join, hence the check.
            if (record->InList()) {
                record->next->prev = record->prev;
                record->prev->next = record->next;
                record->next = record->prev = nullptr;
            }
            record->loadState = STREAMSTATE_NOT_LOADED;
            record->flags = 0;
        }
    }
    void MakeLocalPlayer(CPed* ped)
    {
        CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped = reinterpret_cast<CPlayerPed*>(ped);
    }

    OccupantServiceLog log;
    int32_t moneyBefore = 0;
    uint64_t randomState = 0;
};

TEST_F(VehicleOccupantRules, TheLocalPlayersFirstEntryGivesTheModelsGift)
{
    const struct
    {
        int16_t model;
        float health, armour;
        float healthAfter, armourAfter;
        int32_t money;
        bool giftStillDue;
    } cases[] = {
        {416, 50.0f, 0.0f, 70.0f, 0.0f, 0, false},
        {416, 110.0f, 0.0f, 120.0f, 0.0f, 0, false},  // up to the maximum
        {416, 150.0f, 0.0f, 150.0f, 0.0f, 0, false},  // above it stays
        {420, 50.0f, 0.0f, 50.0f, 0.0f, 12, false},
        {486, 50.0f, 0.0f, 50.0f, 0.0f, 12, false},
        {427, 50.0f, 30.0f, 50.0f, 100.0f, 0, false},
        {427, 50.0f, 140.0f, 50.0f, 140.0f, 0, false},
        {426, 50.0f, 0.0f, 50.0f, 0.0f, 0, true},  // given on leaving
        {411, 50.0f, 0.0f, 50.0f, 0.0f, 0, false},
    };
    CCivilianPed* player = NewPed(PEDTYPE_PLAYER1);
    ASSERT_NE(player, nullptr);
    MakeLocalPlayer(player);
    for (const auto& c : cases) {
        // A new vehicle for each row, since the gift flag belongs to the vehicle and is spent by
        // the first entry.
        CVehicle* car = NewVehicle(1);
        ASSERT_NE(car, nullptr);
        car->m_modelIndex = c.model;
        CPlayerInfo::Players[CPlayerInfo::FocusPlayer].money = 1000;
        player->m_health = c.health;
        player->m_armour = c.armour;
        car->SetDriver(player);
        EXPECT_FLOAT_EQ(player->m_health, c.healthAfter) << c.model;
        EXPECT_FLOAT_EQ(player->m_armour, c.armourAfter) << c.model;
        EXPECT_EQ(CPlayerInfo::Players[CPlayerInfo::FocusPlayer].money, 1000 + c.money) << c.model;
        EXPECT_EQ(car->GetFlag(VEHICLE_FLAG_ENTRY_GIFT), c.giftStillDue) << c.model;
        // Once only.
        car->RemoveDriver();
        // The second entry into the same vehicle has to leave the money where the first put it,
        // which rules out earning by getting in and out.
        car->SetDriver(player);
        EXPECT_EQ(CPlayerInfo::Players[CPlayerInfo::FocusPlayer].money, 1000 + c.money) << c.model;
        car->RemoveDriver();
        delete car;
    }

    // Anybody else gets nothing and leaves the gift for the player.
    CCivilianPed* stranger = NewPed();
    ASSERT_NE(stranger, nullptr);
    CVehicle* car = NewVehicle(1);
    ASSERT_NE(car, nullptr);
    car->m_modelIndex = 420;
    CPlayerInfo::Players[CPlayerInfo::FocusPlayer].money = 1000;
    // The flag is looked at only for the local player, so a stranger's entry neither pays nor
    // spends it.
    car->SetDriver(stranger);
    EXPECT_EQ(CPlayerInfo::Players[CPlayerInfo::FocusPlayer].money, 1000);
    EXPECT_TRUE(car->GetFlag(VEHICLE_FLAG_ENTRY_GIFT));
    car->RemoveDriver();
    delete car;
    delete stranger;
    delete player;
}

TEST_F(VehicleOccupantRules, LeavingGiftsNeedTheirWeaponModelLoaded)
{
    CCivilianPed* player = NewPed(PEDTYPE_PLAYER1);
    ASSERT_NE(player, nullptr);
    MakeLocalPlayer(player);
    // Model 426 gives weapon 25 with 5 rounds, or just the rounds if the ped can't take the
    // weapon. Model 457 gives weapon 2 and has no such substitute, so a refusal leaves both lists
    // empty. Without the weapon's model in memory nothing is handed out in either case.
    const struct
    {
        int16_t model;
        bool loaded;
        bool canTake;
        std::vector<std::pair<int32_t, int32_t>> given, ammo;
    } cases[] = {
        {426, true, true, {{25, 5}}, {}},
        {426, true, false, {}, {{25, 5}}},
        {426, false, true, {}, {}},
        {457, true, true, {{2, 1}}, {}},
        {457, true, false, {}, {}},
        {457, false, true, {}, {}},
    };
    for (const auto& c : cases) {
        CStreamRecord* record = CStreaming::GetRecord(c.model == 426 ? 349 : 333);
        record->loadState = c.loaded ? STREAMSTATE_LOADED : STREAMSTATE_NOT_LOADED;
        record->flags = STREAMFLAGS_KEEP_LOADED;
        // Assigned in place, so gOccupantLog goes on pointing to the same object.
        log = OccupantServiceLog{};
        log.canTake = c.canTake;
        CVehicle* car = NewVehicle(1);
        ASSERT_NE(car, nullptr);
        car->m_modelIndex = c.model;
        car->SetDriver(player);
        car->RemoveDriver();
        EXPECT_EQ(log.given, c.given) << c.model << " loaded " << c.loaded << " can take " << c.canTake;
        EXPECT_EQ(log.ammo, c.ammo) << c.model << " loaded " << c.loaded << " can take " << c.canTake;
        // The model may go once the gift is settled.
        EXPECT_EQ((record->flags & STREAMFLAGS_KEEP_LOADED) == 0, c.loaded) << c.model;
        if (c.model == 426) {
            // With the model missing, the gift stays due instead of being lost.
            EXPECT_EQ(car->GetFlag(VEHICLE_FLAG_ENTRY_GIFT), !c.loaded);
            // The second ride gives nothing.
            log.given.clear();
            log.ammo.clear();
            car->SetDriver(player);
            car->RemoveDriver();
            if (c.loaded) {
                EXPECT_TRUE(log.given.empty());
                EXPECT_TRUE(log.ammo.empty());
            }
        }
        delete car;
        // The records are global and outlive the vehicle, so the next row would otherwise begin
        // with this one's load state.
        ResetGiftModelRecords();
    }
    delete player;
}

TEST_F(VehicleOccupantRules, AnAmbientVehicleGetsARandomDriver)
{
    CCivilianPed* made = NewPed();
    ASSERT_NE(made, nullptr);
    made->m_state = PED_STATE_FOLLOW_PATH;
    // The ped the service will hand out. It starts on a path, so the checks below can show that
    // being seated replaces the state with driving and drops the path nodes.
    log.newDriver = made;

    CVehicle* owned = NewVehicle(1);
    ASSERT_NE(owned, nullptr);
    // A vehicle with creator 2 is not an ambient one. The call returns null before the service is
    // asked, so no ped is made in vain.
    owned->m_createdBy = 2;
    EXPECT_EQ(owned->SetUpDriver(), nullptr);
    EXPECT_EQ(log.driversAsked, 0);

    CVehicle* ambient = NewVehicle(1);
    ASSERT_NE(ambient, nullptr);
    EXPECT_EQ(ambient->SetUpDriver(), made);
    EXPECT_EQ(ambient->m_driver, made);
    EXPECT_EQ(made->m_vehicle, ambient);
    EXPECT_EQ(made->m_inVehicle, 1);
    EXPECT_EQ(made->m_state, PED_STATE_DRIVING);
    EXPECT_EQ(made->m_pathNodeCount, 0);
    // With a driver already in place the call returns that ped, and the count of 1 shows that no
    // second one was requested.
    EXPECT_EQ(ambient->SetUpDriver(), made);
    EXPECT_EQ(log.driversAsked, 1);
    EXPECT_TRUE(ambient->HasDriverAndNoPassengers());

    // Both links are registered: the vehicle going clears the ped's, the ped going the vehicle's.
    delete ambient;
    EXPECT_EQ(made->m_vehicle, nullptr);
    CVehicle* again = NewVehicle(1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->SetUpDriver(), made);
    delete made;
    EXPECT_EQ(again->m_driver, nullptr);
    delete again;
    delete owned;
}

TEST_F(VehicleOccupantRules, PassengersReactInTurnAndOnlyTheBackMayStartle)
{
    CCivilianPed* front = NewPed();
    CCivilianPed* acting = NewPed();
    CCivilianPed* back = NewPed();
    CCivilianPed* busy = NewPed();
    ASSERT_TRUE(front && acting && back && busy);
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    bool backStartled = false;
    // Whether the back passenger startles is drawn at random, so 40 fixed seeds are tried:
    // repeatable, yet enough to see both outcomes. The check after the loop fails if startling
    // never came up.
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        SetRandomNumberState(seed);
        CVehicle* car = NewVehicle(4);
        ASSERT_NE(car, nullptr);
        car->AddPassengerToSeat(front, 0);
        car->AddPassengerToSeat(acting, 1);
        car->AddPassengerToSeat(back, 2);
        car->AddPassengerToSeat(busy, 3);
        // This bit marks a ped that must be left alone: it gets neither a timer nor an objective.
        busy->m_pedFlags.b22 = 1;
        for (CPed* ped : {static_cast<CPed*>(front), static_cast<CPed*>(acting), static_cast<CPed*>(back),
                          static_cast<CPed*>(busy)}) {
            ped->m_inVehicle = 1;  // seated: only an occupant takes the leave-car objective
            ped->m_pendingObjective = 0;
        }
        // Clears what the previous seed left on the reused peds. The acting ped is not among them
        // because the call should not touch it at all.
        for (CPed* ped : {static_cast<CPed*>(front), static_cast<CPed*>(back), static_cast<CPed*>(busy)}) {
            ped->m_stateTimer = 0;
            ped->m_objective = 0;
            ped->m_pedFlags.fleeAfterExit = 0;
        }
        CPed* first = front;
        // The acting ped is skipped and the front one gets 1800 ms without being told to flee. The
        // back one either waits between 2100 and 2400 ms or, when startled, 10000 ms and then
        // flees. The pointer to the first ped is used up by the call and comes back null.
        car->SetOccupantsReactionTimers(acting, 0, &first);
        EXPECT_EQ(first, nullptr);
        EXPECT_EQ(front->m_stateTimer, now + 1800);
        EXPECT_EQ(front->m_objective, 16);
        EXPECT_EQ(front->m_objectiveVehicle, car);
        EXPECT_FALSE(front->m_pedFlags.fleeAfterExit);
        EXPECT_EQ(acting->m_stateTimer, 0u);
        EXPECT_EQ(busy->m_stateTimer, 0u);
        EXPECT_EQ(busy->m_objective, 0);
        if (back->m_stateTimer == now + 10000) {
            backStartled = true;
            EXPECT_TRUE(back->m_pedFlags.fleeAfterExit);
            EXPECT_TRUE(back->m_pedFlags.remarkOnPlayerDriver);
        } else {
            EXPECT_GE(back->m_stateTimer, now + 2100);
            EXPECT_LT(back->m_stateTimer, now + 2400);
        }
        EXPECT_EQ(back->m_objective, 16);
        // The peds are used again for the next seed, so they are taken off the seats before the
        // vehicle is deleted.
        for (int32_t seat = 0; seat < 4; ++seat)
            car->m_passengers[seat] = nullptr;
        delete car;
    }
    EXPECT_TRUE(backStartled);

    CVehicle* none = NewVehicle(0);
    ASSERT_NE(none, nullptr);
    CPed* first = front;
    // Even with no seats to go through, the pointer has to come back null, so a caller never acts
    // on a ped left over from before.
    none->SetOccupantsReactionTimers(nullptr, 0, &first);
    EXPECT_EQ(first, nullptr);
    delete none;
    delete front;
    delete acting;
    delete back;
    delete busy;
}

TEST_F(VehicleOccupantRules, WhatKeepsAVehicleFromBeingDeleted)
{
    CCivilianPed* ped = NewPed();
    ASSERT_NE(ped, nullptr);
    enum Seat { kEmpty, kDriver, kPassenger };
    // Creators 1 and 3 may be deleted and 2 and 4 may not. A ped getting in or a door being used
    // for leaving holds the vehicle back, as does a scripted occupant, dead or alive. An ambient
    // occupant holds it back unless driving or dead.
    const struct
    {
        uint8_t createdBy;
        uint8_t gettingIn, exiting;
        Seat seat;
        int32_t state;
        uint8_t origin;
        bool deletable;
    } cases[] = {
        {1, 0, 0, kEmpty, 0, PED_ORIGIN_AMBIENT, true},
        {3, 0, 0, kEmpty, 0, PED_ORIGIN_AMBIENT, true},
        {2, 0, 0, kEmpty, 0, PED_ORIGIN_AMBIENT, false},
        {4, 0, 0, kEmpty, 0, PED_ORIGIN_AMBIENT, false},
        {1, 1, 0, kEmpty, 0, PED_ORIGIN_AMBIENT, false},
        {1, 0, 4, kEmpty, 0, PED_ORIGIN_AMBIENT, false},
        {1, 0, 0, kDriver, PED_STATE_DRIVING, PED_ORIGIN_AMBIENT, true},
        {1, 0, 0, kDriver, PED_STATE_DEAD, PED_ORIGIN_AMBIENT, true},
        {1, 0, 0, kDriver, PED_STATE_EXIT_CAR, PED_ORIGIN_AMBIENT, false},
        {1, 0, 0, kDriver, PED_STATE_DRIVING, PED_ORIGIN_SCRIPTED, false},
        {1, 0, 0, kPassenger, PED_STATE_DRIVING, PED_ORIGIN_AMBIENT, true},
        {1, 0, 0, kPassenger, PED_STATE_IDLE, PED_ORIGIN_AMBIENT, false},
        {1, 0, 0, kPassenger, PED_STATE_DEAD, PED_ORIGIN_SCRIPTED, false},
    };
    for (const auto& c : cases) {
        // Seven seats, so that seat 6 is valid for the passenger rows.
        CVehicle* car = NewVehicle(7);
        ASSERT_NE(car, nullptr);
        car->m_createdBy = c.createdBy;
        car->m_pedsGettingIn = c.gettingIn;
        car->m_doorsExiting = c.exiting;
        ped->m_state = c.state;
        ped->m_origin = c.origin;
        if (c.seat == kDriver)
            car->SetDriver(ped);
        if (c.seat == kPassenger)
            car->AddPassengerToSeat(ped, 6);  // a seat past the first ones counts too
        EXPECT_EQ(car->CanBeDeleted(), c.deletable)
            << "creator " << int(c.createdBy) << " seat " << c.seat << " state " << c.state;
        // No crane ever holds a vehicle back.
        EXPECT_FALSE(CCraneList::IsVehicleTargeted(car));
        // Both removals run for every row, whichever seat was used, so the shared ped is out of
        // the vehicle before it is deleted.
        car->RemoveDriver();
        car->RemovePassenger(ped);
        delete car;
    }
    delete ped;
}

}  // namespace
