#pragma once
// The quad bike: a car ridden like a bike. It keeps the bike handling record and the seat
// kind for the rider's animation, a lean input the rider pushes forward and back, front
// suspension arms that follow the front wheels, and roll and pitch damping while the local
// player rides it. mainThread only.

#include "src/vehicles/Automobile.h"

struct tBikeHandlingData;

class CQuadBike : public CAutomobile
{
public:
    CQuadBike(int32_t modelIndex, uint8_t createdBy);

    void ProcessControl() override;
    void PreRender() override;
    void ProcessControlInputs(uint8_t pad) override;

    tBikeHandlingData* m_bikeHandling = nullptr;
    uint32_t m_seatKind = 0;
    // Kept by the rider's animation: the steer it reads and its smoothed steer and pitch.
    float m_riderAnimValues[3] = {};
    float m_pitchInput = 0.0f;  // lean forward (positive) or back, -1..1
    uint8_t m_riderAnimFlag = 0;
};

static_assert(sizeof(CQuadBike) <= sizeof(CVehiclePoolSlot), "grow CVehiclePoolSlot for CQuadBike");
