#include "src/vehicles/MonsterTruck.h"

CMonsterTruck::CMonsterTruck(int32_t modelIndex, uint8_t createdBy) : CAutomobile(modelIndex, createdBy, false)
{
    // Built before the type changes: its lines are a car's.
    SetupSuspensionLines();
    m_suspensionLinesBuilt = 1;
    m_vehicleType = VEHICLE_TYPE_MTRUCK;
}
