#pragma once
// The fixed table of ped route points that the follow-route objective walks along:
// consecutive entries with the same id form one route. Cleared at game start; nothing
// fills it, so a route id finds no points. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

enum : int32_t { kPedRouteTableSize = 200 };

class CPedRouteTable
{
public:
    // Every entry to id -1 at (0, 0, 0).
    static void Clear();
    // Index 0..199; another index reads as an empty entry.
    static int16_t GetRouteId(int32_t index);
    static CVector GetPoint(int32_t index);
};
