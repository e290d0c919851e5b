#pragma once
// Ambient peds of the population and the peds the server places. mainThread only.

#include <cstdint>

#include "src/peds/Ped.h"
#include "src/peds/PlayerPed.h"

enum : int32_t { kNumWantedCarModels = 16 };

class CCivilianPed : public CPed
{
public:
    CCivilianPed(int32_t pedType, int32_t modelIndex);
    ~CCivilianPed() override;

    void ProcessControl() override;
    // Each frame in the solicit state: waits at the door, then follows the driver or gives up.
    void UpdateSolicit();
    // Each frame while riding as the local player's paid companion: its services and fees.
    void UpdateCompanion();
    // Threats and car taking (CivilianThreats.cpp).
    void ReactToThreats();
    void FleeFromPosition(const CVector& position, int32_t durationMs, bool walk);
    void FindCarToTake();

    uint8_t m_takesCars = 0;
    int32_t m_carSearchCounter = 0;
    uint8_t m_takeOccupiedCars = 0;
    uint8_t m_takingCar = 0;
    int32_t m_wantedCarModels[kNumWantedCarModels] = {};

private:
    void ServeCompanion(uint32_t now);
    // Off the ride: the ped leaves the car; the driver says goodbye with `remark`.
    void EndCompanion(bool remark);
};

// The local player's paid ride (PedSolicit.cpp): an ambient ped of type 8 taking a seat in
// the local player's vehicle starts it; leaving a vehicle ends it, and leaving the local
// player's costs the player 100.
void PedCompanion_Board(CPed* ped, CVehicle* vehicle);
void PedCompanion_Leave(CPed* ped, CVehicle* vehicle);

// One slot of the ped pool: every kind of ped fits in it.
struct CPedPoolSlot
{
    alignas(CCivilianPed) alignas(CPlayerPed) unsigned char
        bytes[sizeof(CCivilianPed) > sizeof(CPlayerPed) ? sizeof(CCivilianPed) : sizeof(CPlayerPed)];
};
