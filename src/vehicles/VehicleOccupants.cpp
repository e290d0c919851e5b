// The vehicle's side of peds getting in and out: seats, locks, speed tests, the alarm.
//  1. Seating and unseating
//  2. Queries
//  3. Speed tests and the alarm
//  4. The ped services
//  5. Gifts of the first entry and on leaving
//  6. Driver set-up, reactions of the passengers, deletion

#include "src/vehicles/VehicleOccupants.h"

#include "src/audio/DMAudio.h"
#include "src/core/HookRegistry.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/peds/Ped.h"
#include "src/vehicles/Vehicle.h"
#include "streaming/Streaming.h"

namespace {
// Moves peds in and out of a vehicle's seats, decides when they may open, leave or jump from it,
// and hands out the gifts tied to some models. SetDriver and RemoveDriver keep the driver slot
// registered with the ped, while the passenger methods keep m_passengers and m_passengerCount in
// step. The gifts hang on the driver's changes and carry their state between entry and exit in
// VEHICLE_FLAG_ENTRY_GIFT. Work on peds goes through gVehiclePedServices, a table whose entries
// may be empty, so callers test an entry before using it.
void GiveFirstEntryGift(CVehicle& vehicle, CPed& ped);
void GiveLeavingGift(CVehicle& vehicle, CPed& ped);
}  // namespace

namespace {

// The small push a ped gives the vehicle as it sits down; a passenger's is ten times a
// driver's.
void PushBySeatedPed(CVehicle& vehicle, const CPed& ped, bool driver)
{
    // The height difference is left out, so the push acts level with the vehicle's centre and tips
    // it towards the ped's side.
    const CVector offset(ped.GetPosition().x - vehicle.GetPosition().x,
                         ped.GetPosition().y - vehicle.GetPosition().y, 0.0f);
    // On a bike both pushes use the same factor and follow the bike's own up axis (at), so they
    // stay right when it leans. The passenger's acts 0.1 behind the centre and pitches the bike.
    if (vehicle.m_vehicleType == VEHICLE_TYPE_BIKE) {
        if (driver)
            vehicle.ApplyMoveForce(vehicle.m_matrix.at * (ped.m_mass * -0.02f));
        else
            vehicle.ApplyTurnForce(vehicle.m_matrix.at * (ped.m_mass * -0.02f), vehicle.m_matrix.up * -0.1f);
        return;
    }
    // A ped of mass 70 pushes down with 1.4 as driver and 14 as passenger.
    vehicle.ApplyTurnForce(CVector(0.0f, 0.0f, ped.m_mass * (driver ? -0.02f : -0.2f)), offset);
}

CEntity** OccupantReferenceSlot(CPed*& seat) { return reinterpret_cast<CEntity**>(&seat); }

// A driver taking the seat starts the engine (a driver getting out stops it), unless the
// server has switched it off: then only the server's call starts it.
void StartEngineForDriver(CVehicle& vehicle)
{
    if (!vehicle.GetFlag(VEHICLE_FLAG_THROTTLE_CUT))
        vehicle.SetFlag(VEHICLE_FLAG_ENGINE_ON, true);
}

}  // namespace

// 1. Seating and unseating ---------------------------------------------------------

void CVehicle::SetDriver(CPed* ped)
{
    // A null ped leaves the present driver in place; emptying the seat is the job of RemoveDriver.
    if (!ped)
        return;
    // The old driver must let go of the slot before it is overwritten, because the same address is
    // registered with the new ped next.
    if (m_driver)
        m_driver->UnregisterReference(OccupantReferenceSlot(m_driver));
    m_driver = ped;
    ped->RegisterReference(OccupantReferenceSlot(m_driver));
    StartEngineForDriver(*this);
    GiveFirstEntryGift(*this, *ped);
    PushBySeatedPed(*this, *ped, true);
    DMAudio::Instance().SetEntityAudioFlag(this);
}

void CVehicle::RemoveDriver()
{
    // A wreck stays a wreck, or losing its driver would make it look like a merely abandoned
    // vehicle.
    if (GetStatus() != VEHICLE_STATUS_WRECKED)
        SetStatus(VEHICLE_STATUS_ABANDONED);
    // The gift needs the ped, so it comes before the pointer is cleared.
    if (m_driver)
        GiveLeavingGift(*this, *m_driver);
    if (m_driver)
        m_driver->UnregisterReference(OccupantReferenceSlot(m_driver));
    m_driver = nullptr;
    DMAudio::Instance().SetEntityAudioFlag(this);
}

// Takes the lowest empty seat. The ped must not hold a seat already, since the search looks just
// for empty seats and the count rises with each success.
bool CVehicle::AddPassenger(CPed* ped)
{
    if (!ped)
        return false;
    // m_maxPassengers is the limit of this vehicle, and kVehicleMaxPassengers the size of the
    // array; the loop must respect both.
    for (int32_t seat = 0; seat < m_maxPassengers && seat < kVehicleMaxPassengers; ++seat) {
        if (m_passengers[seat])
            continue;
        m_passengers[seat] = ped;
        ++m_passengerCount;
        PushBySeatedPed(*this, *ped, false);
        return true;
    }
    return false;
}

bool CVehicle::AddPassengerToSeat(CPed* ped, int32_t seat)
{
    if (!ped)
        return false;
    // With this flag the requested seat is ignored, even one out of range, and the first empty
    // seat is used.
    if (GetFlag(VEHICLE_FLAG_ANY_SEAT))
        return AddPassenger(ped);
    if (seat < 0 || seat >= m_maxPassengers || seat >= kVehicleMaxPassengers || m_passengers[seat])
        return false;
    m_passengers[seat] = ped;
    ++m_passengerCount;
    PushBySeatedPed(*this, *ped, false);
    return true;
}

void CVehicle::RemovePassenger(CPed* ped)
{
    if (!ped)
        return;
    for (int32_t seat = 0; seat < m_maxPassengers && seat < kVehicleMaxPassengers; ++seat) {
        if (m_passengers[seat] != ped)
            continue;
        // The other passengers don't move up, so the array can have gaps and the number of
        // passengers says nothing about which seats are taken.
        m_passengers[seat] = nullptr;
        // The guard keeps a count that is already 0 from going below it.
        if (m_passengerCount > 0)
            --m_passengerCount;
        return;
    }
}

// Brings the count back to 0 when seats were emptied without RemovePassenger. If even one
// passenger is left, the count stays as it is.
void CVehicle::ResetPassengerCount()
{
    if (m_passengerCount == 0)
        return;
    for (CPed* passenger : m_passengers)
        if (passenger)
            return;
    m_passengerCount = 0;
}

namespace {

// The door of each of the first three passenger seats and its busy bit.
constexpr struct
{
    uint16_t door;
    uint8_t busyBit;
} kOccupantSeatDoors[3] = {{8, 4}, {11, 2}, {9, 8}};

}  // namespace

// Moves one passenger to another seat so that a newcomer can use the door left behind. It
// considers seats 1, 2 and 0 in that order, and the first that passes its tests decides the
// result: if that passenger has nowhere to go, the rest aren't tried. With seat 1 taken and seat 2
// free, the passenger goes to seat 2 and gets door 9. The count doesn't change, as nobody gets in
// or out.
bool CVehicle::ShufflePassengersToMakeSpace()
{
    if (m_passengerCount >= m_maxPassengers)
        return false;
    // Free: empty, a seat of this model, and nobody on the way in through its door.
    const auto seatFree = [this](int32_t seat) {
        return seat < m_maxPassengers && !m_passengers[seat] && !(m_doorsEntering & kOccupantSeatDoors[seat].busyBit);
    };
    // Despite its name, this wants a passenger in the seat and nobody entering by its door. That
    // also guarantees that move has a ped to work on.
    const auto doorFree = [this](int32_t seat) {
        return m_passengers[seat] && !(m_doorsEntering & kOccupantSeatDoors[seat].busyBit);
    };
    const auto move = [this](int32_t from, int32_t to) {
        m_passengers[to] = m_passengers[from];
        m_passengers[from] = nullptr;
        // The ped's door has to follow the seat, or it would still name the one being freed.
        m_passengers[to]->m_vehicleDoor = kOccupantSeatDoors[to].door;
        return true;
    };
    const auto moveToFirstFree = [&](int32_t from, int32_t first, int32_t second) {
        if (seatFree(first))
            return move(from, first);
        if (seatFree(second))
            return move(from, second);
        return false;
    };
    // The room is checked at the door being vacated, because that is where the newcomer has to
    // stand.
    if (doorFree(1) && IsRoomForPedAtDoor(kOccupantSeatDoors[1].door, nullptr))
        return moveToFirstFree(1, 2, 0);
    if (doorFree(2) && IsRoomForPedAtDoor(kOccupantSeatDoors[2].door, nullptr))
        return moveToFirstFree(2, 1, 0);
    if (doorFree(0)) {
        if (!IsRoomForPedAtDoor(kOccupantSeatDoors[0].door, nullptr))
            return false;
        return moveToFirstFree(0, 1, 2);
    }
    return false;
}

// 2. Queries -----------------------------------------------------------------------

bool CVehicle::IsDriver(const CPed* ped) const { return ped && ped == m_driver; }

bool CVehicle::IsPassenger(const CPed* ped) const
{
    // Without this test a null ped would match the first empty seat.
    if (!ped)
        return false;
    for (const CPed* passenger : m_passengers)
        if (passenger == ped)
            return true;
    return false;
}

bool CVehicle::IsDriverOfModel(int32_t modelIndex) const { return m_driver && m_driver->m_modelIndex == modelIndex; }

bool CVehicle::IsPassengerOfModel(int32_t modelIndex) const
{
    for (const CPed* passenger : m_passengers)
        if (passenger && passenger->m_modelIndex == modelIndex)
            return true;
    return false;
}

// A null ped counts as a non-player and gets past the player-only lock. Lock values not listed
// here leave the doors open to everyone.
bool CVehicle::CanPedOpenLocks(const CPed* ped) const
{
    switch (m_doorLock) {
    case CARLOCK_LOCKED:
    case CARLOCK_LOCKED_PLAYER_INSIDE:
    case CARLOCK_LOCKED_INITIALLY:
    case CARLOCK_SKIP_SHUT_DOORS:
        return false;
    case CARLOCK_LOCKOUT_PLAYER_ONLY:
        return !(ped && ped->IsPlayer());
    default:
        return true;
    }
}

// 3. Speed tests and the alarm -----------------------------------------------------

namespace {

// Tests each axis by itself, not the length of the vector: a turn of 0.009 on all three axes
// passes a limit of 0.01, though its length is about 0.016. The inclusive form also accepts a part
// exactly at the limit.
bool TurnComponentsBelow(const CVector& turn, float limit, bool inclusive)
{
    const float parts[3] = {turn.x, turn.y, turn.z};
    for (const float part : parts) {
        const float size = part < 0.0f ? -part : part;
        if (inclusive ? size > limit : size >= limit)
            return false;
    }
    return true;
}

}  // namespace

// The speeds are compared squared, so 0.04 stands for 0.2. A vehicle lying on its side, with the
// height of its up axis within 0.1 of zero, doesn't count as stopped, but one on its roof can. A
// bike skips that test.
bool CVehicle::IsAlmostStopped() const
{
    const float upZ = m_matrix.at.z;
    const bool standing = m_vehicleType == VEHICLE_TYPE_BIKE || upZ < -0.1f || upZ > 0.1f;
    return standing && m_moveSpeed.MagnitudeSqr() <= 0.04f && m_turnSpeed.MagnitudeSqr() <= 0.04f;
}

// 0.005 is a squared speed, about 0.07. The flag waives the moving speed but not the turning
// speed, and a boat that isn't on its side may be left at any speed.
bool CVehicle::IsSlowEnoughToExit(bool ignoreSpeed) const
{
    const float upZ = m_matrix.at.z;
    if (upZ < -0.1f || upZ > 0.1f) {
        if (m_vehicleType == VEHICLE_TYPE_BOAT)
            return true;
        return (m_moveSpeed.MagnitudeSqr() <= 0.005f || ignoreSpeed) && TurnComponentsBelow(m_turnSpeed, 0.01f, true);
    }
    // On its side the speed counts whatever the flag says.
    return m_moveSpeed.MagnitudeSqr() < 0.005f && TurnComponentsBelow(m_turnSpeed, 0.01f, false);
}

// The squared limits mean a speed from about 0.32 to 0.71, and the up axis may lean about 72
// degrees at most. The range begins well above the limit for an ordinary exit, so at speeds in
// between neither test passes unless the caller ignores speed or the vehicle is a boat.
bool CVehicle::CanJumpOutMoving() const
{
    const float speedSq = m_moveSpeed.MagnitudeSqr();
    return m_matrix.at.z >= 0.3f && speedSq >= 0.1f && speedSq <= 0.5f;
}

void CVehicle::ProcessCarAlarm()
{
    // 0 means no alarm, and 65535 is a value that doesn't count down.
    if (m_alarmTimer == 0 || m_alarmTimer == 65535)
        return;
    const float step = CTimer::GetTimeStep();
    const uint32_t frameMs = step > 0.0f ? static_cast<uint32_t>(step / 50.0f * 1000.0f) : 0;
    // The comparison comes first because the timer is unsigned: 30 less 50 would wrap to a large
    // value instead of ending the alarm. The horn stops along with it.
    if (m_alarmTimer < frameMs) {
        m_alarmTimer = 0;
        m_hornTimer = 0;
    } else {
        m_alarmTimer = static_cast<uint16_t>(m_alarmTimer - frameMs);
    }
}

// 4. The ped services ---------------------------------------------------------------

namespace {

CVehiclePedServices gVehiclePedServices;
GAME_HOOK_TABLE("CVehiclePedServices", CVehiclePedServices, gVehiclePedServices, addDriverForVehicle, setObjective,
                say, canTakeWeapon, giveWeapon, addAmmo, setDead, playerMaxHealth, playerMaxArmour,
                raiseVehicleDamageStats, cameraInWeaponAimMode, playerShotsSpareParts);

bool OccupantIsLocalPlayer(const CPed& ped)
{
    return static_cast<const void*>(&ped) == static_cast<const void*>(GetLocalPlayerPed());
}

}  // namespace

void VehiclePedServices_Set(const CVehiclePedServices* services)
{
    // The table is copied, so the caller's own may go away afterwards. Null puts every service
    // back to its default.
    gVehiclePedServices = services ? *services : CVehiclePedServices{};
}

// Gives the live table, not a copy, so a reference kept by a caller sees later changes.
const CVehiclePedServices& VehiclePedServices_Get() { return gVehiclePedServices; }

// When the service is set it replaces the ped's own SetObjective completely; the two are never
// both called.
void VehiclePed_SetObjective(CPed* ped, int32_t objective, CVehicle* vehicle)
{
    if (!ped)
        return;
    if (gVehiclePedServices.setObjective) {
        gVehiclePedServices.setObjective(ped, objective, vehicle);
        return;
    }
    if (vehicle)
        ped->SetObjective(objective, static_cast<CEntity*>(vehicle));
    else
        ped->SetObjective(objective);
}

// Without the service the ped simply stays silent.
void VehiclePed_Say(CPed* ped, int32_t comment)
{
    if (ped && gVehiclePedServices.say)
        gVehiclePedServices.say(ped, comment);
}

// 5. Gifts of the first entry and on leaving ----------------------------------------

namespace {

enum : int32_t {
    kGiftWeaponModelKnife = 333,  // the weapon model of weapon 2
    kGiftWeaponModelShotgun = 349,  // the weapon model of weapon 25
    kGiftWeaponKnife = 2,
    kGiftWeaponShotgun = 25,
};

// Without the service the answer is no, which also means no weapon is given.
bool OccupantCanTakeWeapon(CPed& ped, int32_t weapon)
{
    return gVehiclePedServices.canTakeWeapon && gVehiclePedServices.canTakeWeapon(&ped, weapon, true);
}

void GiveFirstEntryGift(CVehicle& vehicle, CPed& ped)
{
    if (!vehicle.GetFlag(VEHICLE_FLAG_ENTRY_GIFT) || !OccupantIsLocalPlayer(ped))
        return;
    // Cleared before the gift is handed out, so a second entry gives nothing. Model 426 sets it
    // again below, because its gift is still to come.
    vehicle.SetFlag(VEHICLE_FLAG_ENTRY_GIFT, false);
    switch (vehicle.m_modelIndex) {
    case 416: {
        const float maximum = gVehiclePedServices.playerMaxHealth ? gVehiclePedServices.playerMaxHealth() : 100.0f;
        // A health already above the maximum stays where it is.
        if (ped.m_health < maximum)
            ped.m_health = ped.m_health + 20.0f < maximum ? ped.m_health + 20.0f : maximum;
        break;
    }
    case 420:
    case 438:
    case 458:
    case 486: {
        CPlayerInfo& player = CPlayerInfo::Players[CPlayerInfo::FocusPlayer];
        // Compares against the maximum less 12, so the sum is never formed when it would go over
        // the top.
        player.money = player.money > kPlayerInfoMaxMoney - 12 ? kPlayerInfoMaxMoney : player.money + 12;
        break;
    }
    case 426:
        // The shotgun comes on leaving; its model loads meanwhile.
        CStreaming::RequestModel(kGiftWeaponModelShotgun, STREAMFLAGS_KEEP_LOADED);
        vehicle.SetFlag(VEHICLE_FLAG_ENTRY_GIFT, true);
        break;
    case 427: {
        const float maximum = gVehiclePedServices.playerMaxArmour ? gVehiclePedServices.playerMaxArmour() : 100.0f;
        // Fills the armour to the maximum and, like the health above, never lowers it.
        if (ped.m_armour < maximum)
            ped.m_armour = maximum;
        break;
    }
    case 457:
        if (!(ped.IsPlayer() && OccupantCanTakeWeapon(ped, kGiftWeaponKnife)))
            CStreaming::RequestModel(kGiftWeaponModelKnife, STREAMFLAGS_KEEP_LOADED);
        break;
    default:
        break;
    }
}

// Hands over a gift when its weapon model is loaded at this moment, and then gives up the hold on
// that model. If the shotgun's model isn't ready, the entry flag stays set, so the next entry
// requests it again and the next exit can still give it.
void GiveLeavingGift(CVehicle& vehicle, CPed& ped)
{
    if (!OccupantIsLocalPlayer(ped))
        return;
    if (vehicle.m_modelIndex == 457 && CStreaming::IsLoaded(kGiftWeaponModelKnife)) {
        if (OccupantCanTakeWeapon(ped, kGiftWeaponKnife) && gVehiclePedServices.giveWeapon)
            gVehiclePedServices.giveWeapon(&ped, kGiftWeaponKnife, 1);
        CStreaming::MarkModelRemovable(kGiftWeaponModelKnife);
    } else if (vehicle.m_modelIndex == 426 && CStreaming::IsLoaded(kGiftWeaponModelShotgun)) {
        if (vehicle.GetFlag(VEHICLE_FLAG_ENTRY_GIFT)) {
            if (OccupantCanTakeWeapon(ped, kGiftWeaponShotgun)) {
                if (gVehiclePedServices.giveWeapon)
                    gVehiclePedServices.giveWeapon(&ped, kGiftWeaponShotgun, 5);
            } else if (gVehiclePedServices.addAmmo) {
                gVehiclePedServices.addAmmo(&ped, kGiftWeaponShotgun, 5);
            }
            // Cleared whichever way it went, so leaving the vehicle again doesn't repeat the gift.
            vehicle.SetFlag(VEHICLE_FLAG_ENTRY_GIFT, false);
        }
        CStreaming::MarkModelRemovable(kGiftWeaponModelShotgun);
    }
}

}  // namespace

// 6. Driver set-up, reactions of the passengers, deletion ---------------------------

CPed* CVehicle::SetUpDriver()
{
    if (m_driver)
        return m_driver;
    if (m_createdBy != 1 || !gVehiclePedServices.addDriverForVehicle)
        return nullptr;
    CPed* ped = gVehiclePedServices.addDriverForVehicle(this);
    if (!ped)
        return nullptr;
    m_driver = ped;
    ped->RegisterReference(OccupantReferenceSlot(m_driver));
    StartEngineForDriver(*this);
    ped->SetRef(ped->m_vehicle, this);
    ped->m_inVehicle = 1;
    // The path must be cleared while the state still says the ped is following one; the next
    // assignment overwrites that state.
    if (ped->m_state == PED_STATE_FOLLOW_PATH)
        ped->ClearFollowPath();
    ped->m_state = PED_STATE_DRIVING;
    return ped;
}

// A wreck and a model with class byte 255 also give false. When the model info can't be found, the
// class test is skipped and the answer is true.
bool CVehicle::HasDriverAndNoPassengers() const
{
    if (!m_driver || m_passengerCount != 0 || GetStatus() == VEHICLE_STATUS_WRECKED)
        return false;
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(m_modelIndex);
    return !(info && info->m_type == MITYPE_VEHICLE && static_cast<const CVehicleModelInfo*>(info)->m_classByte == 255);
}

// Sends the passengers out one after another when ped acts on the vehicle, and may make some of
// them flee. The argument first is just set to null here, so callers get no passenger back through
// it.
void CVehicle::SetOccupantsReactionTimers(CPed* ped, int32_t /*unused*/, CPed** first)
{
    if (first)
        *first = nullptr;
    if (m_maxPassengers == 0)
        return;
    CPed* reacting[kVehicleMaxPassengers] = {};
    CPed* startled[kVehicleMaxPassengers] = {};
    int32_t reactingCount = 0;
    int32_t startledCount = 0;
    const bool byDriver = ped && ped == m_driver;
    for (int32_t seat = 0; seat < m_maxPassengers && seat < kVehicleMaxPassengers; ++seat) {
        CPed* passenger = m_passengers[seat];
        // The acting ped itself is passed over, so it isn't ordered out by its own action.
        if (!passenger || passenger == ped || passenger->m_pedFlags.b22)
            continue;
        reacting[reactingCount++] = passenger;
        // The front passenger sees who it is unless the driver is the one acting.
        if (seat != 0 || byDriver)
            startled[startledCount++] = passenger;
    }

    const uint32_t now = CTimer::GetTimeInMilliseconds();
    float delay = 1800.0f;
    for (int32_t i = 0; i < reactingCount; ++i) {
        // The first waits 1800 ms, and each one after that 300 to just under 600 ms longer. With a
        // draw of 0.5 the second gets 2250 ms. The cast drops fractions so that the delays stay
        // whole milliseconds.
        reacting[i]->m_stateTimer = now + static_cast<uint32_t>(delay);
        VehiclePed_SetObjective(reacting[i], 16, this);
        const float u = static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f;
        delay = static_cast<float>(static_cast<int32_t>(delay + 300.0f + 300.0f * u));
    }

    if (m_vehicleType != VEHICLE_TYPE_CAR || startledCount == 0)
        return;
    // One draw decides for the whole group, and a little under half the time they go on to the
    // loop below.
    if ((GetRandomNumber() & 0xFFFF) > 32766)
        return;
    for (int32_t i = 0; i < startledCount; ++i) {
        CPed* passenger = startled[i];
        // Ped types 5 and 8 skip the second draw, but they still depend on the group's draw above.
        // The others flee about one time in four overall.
        const bool always = passenger->m_pedType == 5 || passenger->m_pedType == 8;
        if (!always && (GetRandomNumber() & 0xFFFF) > 32766)
            continue;
        // Replaces the staggered timer set above, so a startled passenger waits 10 seconds from
        // now.
        passenger->m_stateTimer = now + 10000;
        passenger->m_pedFlags.fleeAfterExit = 1;
        passenger->m_pedFlags.remarkOnPlayerDriver = 1;
    }
}

// Refuses while a ped is getting in or a door is in use for getting out, since those peds still
// need the vehicle. A scripted occupant blocks deletion too, as does one that is neither driving
// nor dead. Empty seats don't matter.
bool CVehicle::CanBeDeleted() const
{
    if (m_pedsGettingIn || m_doorsExiting)
        return false;
    const auto holds = [](const CPed* ped) {
        return ped && (ped->m_origin == PED_ORIGIN_SCRIPTED ||
                       (ped->m_state != PED_STATE_DRIVING && ped->m_state != PED_STATE_DEAD));
    };
    if (holds(m_driver))
        return false;
    for (const CPed* passenger : m_passengers)
        if (holds(passenger))
            return false;
    // Vehicles with these two m_createdBy values are kept even when nobody is inside.
    return m_createdBy != 2 && m_createdBy != 4;
}
