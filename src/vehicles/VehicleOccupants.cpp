// The vehicle's side of peds getting in and out: seats, locks, speed tests, the alarm.
//  1. Seating and unseating
//  2. Queries
//  3. Speed tests and the alarm

#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/vehicles/Vehicle.h"

namespace {

// The small push a ped gives the vehicle as it sits down; a passenger's is ten times a
// driver's.
void PushBySeatedPed(CVehicle& vehicle, const CPed& ped, bool driver)
{
    const CVector offset(ped.GetPosition().x - vehicle.GetPosition().x,
                         ped.GetPosition().y - vehicle.GetPosition().y, 0.0f);
    if (vehicle.m_vehicleType == VEHICLE_TYPE_BIKE) {
        if (driver)
            vehicle.ApplyMoveForce(vehicle.m_matrix.at * (ped.m_mass * -0.02f));
        else
            vehicle.ApplyTurnForce(vehicle.m_matrix.at * (ped.m_mass * -0.02f), vehicle.m_matrix.up * -0.1f);
        return;
    }
    vehicle.ApplyTurnForce(CVector(0.0f, 0.0f, ped.m_mass * (driver ? -0.02f : -0.2f)), offset);
}

CEntity** OccupantReferenceSlot(CPed*& seat) { return reinterpret_cast<CEntity**>(&seat); }

}  // namespace

// 1. Seating and unseating ---------------------------------------------------------

void CVehicle::SetDriver(CPed* ped)
{
    if (!ped)
        return;
    if (m_driver)
        m_driver->UnregisterReference(OccupantReferenceSlot(m_driver));
    m_driver = ped;
    ped->RegisterReference(OccupantReferenceSlot(m_driver));
    PushBySeatedPed(*this, *ped, true);
}

void CVehicle::RemoveDriver()
{
    if (GetStatus() != VEHICLE_STATUS_WRECKED)
        SetStatus(VEHICLE_STATUS_ABANDONED);
    if (m_driver)
        m_driver->UnregisterReference(OccupantReferenceSlot(m_driver));
    m_driver = nullptr;
}

bool CVehicle::AddPassenger(CPed* ped)
{
    if (!ped)
        return false;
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
        m_passengers[seat] = nullptr;
        if (m_passengerCount > 0)
            --m_passengerCount;
        return;
    }
}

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

bool CVehicle::ShufflePassengersToMakeSpace()
{
    if (m_passengerCount >= m_maxPassengers)
        return false;
    // Free: empty, a seat of this model, and nobody on the way in through its door.
    const auto seatFree = [this](int32_t seat) {
        return seat < m_maxPassengers && !m_passengers[seat] && !(m_doorsEntering & kOccupantSeatDoors[seat].busyBit);
    };
    const auto doorFree = [this](int32_t seat) {
        return m_passengers[seat] && !(m_doorsEntering & kOccupantSeatDoors[seat].busyBit);
    };
    const auto move = [this](int32_t from, int32_t to) {
        m_passengers[to] = m_passengers[from];
        m_passengers[from] = nullptr;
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

bool CVehicle::IsAlmostStopped() const
{
    const float upZ = m_matrix.at.z;
    const bool standing = m_vehicleType == VEHICLE_TYPE_BIKE || upZ < -0.1f || upZ > 0.1f;
    return standing && m_moveSpeed.MagnitudeSqr() <= 0.04f && m_turnSpeed.MagnitudeSqr() <= 0.04f;
}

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

bool CVehicle::CanJumpOutMoving() const
{
    const float speedSq = m_moveSpeed.MagnitudeSqr();
    return m_matrix.at.z >= 0.3f && speedSq >= 0.1f && speedSq <= 0.5f;
}

void CVehicle::ProcessCarAlarm()
{
    if (m_alarmTimer == 0 || m_alarmTimer == 65535)
        return;
    const float step = CTimer::GetTimeStep();
    const uint32_t frameMs = step > 0.0f ? static_cast<uint32_t>(step / 50.0f * 1000.0f) : 0;
    if (m_alarmTimer < frameMs) {
        m_alarmTimer = 0;
        m_hornTimer = 0;
    } else {
        m_alarmTimer = static_cast<uint16_t>(m_alarmTimer - frameMs);
    }
}
