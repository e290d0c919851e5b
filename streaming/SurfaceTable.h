#pragma once
// Grip between surfaces: surface types fold into six adhesion groups, whose pairwise
// adhesion comes from DATA\SURFACE.DAT; rain changes grip per surface type.
// Loaded once at start, read-only afterwards. mainThread only.

#include <cstdint>

class CColPoint;

enum { kNumAdhesiveGroups = 6 };

class CSurfaceTable
{
public:
    // Reads the six rows of the adhesion table; a missing file leaves it all 0.
    static void LoadSurfaceTable(const char* path);
    static int32_t GetSurfaceGroup(int32_t surfaceType);
    static float GetSurfaceFriction(const CColPoint& colPoint);
    static float GetSurfaceWetGripFactor(int32_t surfaceType);
    static bool IsSurfaceType2or18or33(int32_t surfaceType);

    // [group][group], symmetric.
    static float ms_aAdhesiveLimitTable[kNumAdhesiveGroups][kNumAdhesiveGroups];
};

// Ground that softens a fall (the ped's landing damage is halved on it).
inline bool IsSoftSurface(int32_t surfaceType) { return CSurfaceTable::IsSurfaceType2or18or33(surfaceType); }
