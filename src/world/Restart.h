#pragma once
// The points where the player's character comes back after death (hospital points) or
// arrest (police points), each with a heading in degrees, and the choice of one for a
// position. The net game keeps the hospital list to the server's last spawn point.
// mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

enum : int32_t { kMaxRestartPoints = 8 };

class CRestart {
public:
    // Both lists empty and zeroed.
    static void Initialise();
    // Appended; a point past the eighth, or one that is not a number, is logged and left out.
    static void AddHospitalRestartPoint(const CVector& position, float heading);
    static void ClearHospitalRestartPoints();
    // The point to use from position: the nearest in the same zone, else the nearest of
    // all, within 4000 units; else the nearest footpath node with heading 0.
    static void FindClosestHospitalRestartPoint(const CVector& position, CVector* point, float* heading);
    static void FindClosestPoliceRestartPoint(const CVector& position, CVector* point, float* heading);

    // The path graph's nearest footpath node to a point (its position in world units);
    // false when there is none. Installed by the path nodes; null: no path graph.
    static bool (*ms_findNearestFootpathNode)(const CVector& position, CVector* node);

    static CVector ms_hospitalPoints[kMaxRestartPoints];
    static float ms_hospitalHeadings[kMaxRestartPoints];
    static uint16_t ms_hospitalCount;
    static CVector ms_policePoints[kMaxRestartPoints];
    static float ms_policeHeadings[kMaxRestartPoints];
    static uint16_t ms_policeCount;
};
