#pragma once
// Model ids that other code treats specially (street furniture that can be knocked
// over, lamps, cranes, garage doors, pickups, beach props, sky models), filled by name
// while the object-type files load. mainThread only.

#include <cstdint>

enum { kNumSpecialModels = 146 };

class CSpecialModels
{
public:
    // Every entry back to -1.
    static void Reset();
    // Stores id in the first entry whose name equals name exactly (case counts); a
    // name that matches none changes nothing.
    static void MatchName(const char* name, int16_t id);
    // The entry's name, or null for the unnamed ones (89, 99, 102) and indices outside.
    static const char* GetName(int32_t index);
    // The entry of a name (exact), or -1.
    static int32_t FindIndex(const char* name);

    static int16_t ms_aModelIds[kNumSpecialModels];
};
