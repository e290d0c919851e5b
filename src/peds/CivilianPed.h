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
    // Threats and car taking (CivilianThreats.cpp).
    void ReactToThreats();
    void FleeFromPosition(const CVector& position, int32_t durationMs, bool walk);
    void FindCarToTake();

    uint8_t m_takesCars = 0;
    int32_t m_carSearchCounter = 0;
    uint8_t m_takeOccupiedCars = 0;
    uint8_t m_takingCar = 0;
    int32_t m_wantedCarModels[kNumWantedCarModels] = {};
};

// One slot of the ped pool: every kind of ped fits in it.
struct CPedPoolSlot
{
    alignas(CCivilianPed) alignas(CPlayerPed) unsigned char
        bytes[sizeof(CCivilianPed) > sizeof(CPlayerPed) ? sizeof(CCivilianPed) : sizeof(CPlayerPed)];
};
