#pragma once
// The moving scenery of the map (light beams, radar dishes, fans and the blimps) found
// once at game start. Nothing animates or draws them yet: the list is only recorded.
// mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

class CEntity;

enum { kSceneryMoversMax = 48, kSceneryParkingPoints = 40 };

enum eSceneryMoverKind : int16_t {
    SCENERY_MOVER_LIGHT_BEAM = 1,
    SCENERY_MOVER_RADAR_DISH = 2,
    SCENERY_MOVER_FAN = 3,
    SCENERY_MOVER_BLIMP = 4,
};

struct CSceneryMover {
    CSceneryMover* previous;
    CSceneryMover* next;
    CEntity* entity;
    int16_t kind;
    int16_t spare;
    CVector position;
};

// Clears the list, fills the parking points and collects, up to 48, the entities of
// every sector's building list and of the big-building lists whose model is one of the
// moving kinds.
void SceneryMovers_Initialise();
int32_t SceneryMovers_Count();
// Entry n in the order found (null outside 0..count-1).
const CSceneryMover* SceneryMovers_Get(int32_t n);
// Parking point n: (k, 0, -60) with k = n mod 8.
CVector SceneryMovers_ParkingPoint(int32_t n);
