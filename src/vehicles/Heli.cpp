// The helicopter class and the tracked-helicopter table.

#include "src/vehicles/Heli.h"

CHeli* CHeli::ms_tracked[CHeli::kTrackedHelis] = {};
int16_t CHeli::ms_randomHeliCount = 0;
uint32_t CHeli::ms_generationTimer = 0;
uint8_t CHeli::ms_flags[2] = {};

CHeli::CHeli(int32_t modelIndex, uint8_t createdBy) : CVehicle(createdBy)
{
    m_vehicleType = VEHICLE_TYPE_HELI;
    SetModelIndex(modelIndex);
}

void CHeli::ResetTrackedHelis()
{
    for (CHeli*& heli : ms_tracked)
        heli = nullptr;
    ms_randomHeliCount = 0;
    ms_generationTimer = 0;
    ms_flags[0] = ms_flags[1] = 0;
}

// Nothing fills the table, so there is nothing to fly, light or hit.
void CHeli::UpdateTrackedHelis() {}

void CHeli::DrawTrackedHeliLights() {}

void CHeli::PreRenderSearchLights() {}

bool CHeli::HitByShotLine(const CVector&, const CVector&, CVector*, float) { return false; }

bool CHeli::TestPointNearHelis(const CVector&) { return false; }

bool CHeli::TestSegmentNearHelis(const CVector&, const CVector&) { return false; }
