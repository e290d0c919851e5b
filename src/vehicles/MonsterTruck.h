#pragma once
// The monster truck: a car with its own type number and nothing else of its own. Rules
// that ask for a plain car (type 0) pass it by. mainThread only.

#include "src/vehicles/Automobile.h"

class CMonsterTruck : public CAutomobile
{
public:
    CMonsterTruck(int32_t modelIndex, uint8_t createdBy);
};

static_assert(sizeof(CMonsterTruck) <= sizeof(CVehiclePoolSlot), "grow CVehiclePoolSlot for CMonsterTruck");
