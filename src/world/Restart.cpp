// Restart points: the hospital and police lists and the choice of the nearest.

#include "src/world/Restart.h"

#include <cmath>

#include "src/core/DebugLog.h"
#include "src/core/HookRegistry.h"
#include "src/world/Zones.h"

// Headings run parallel to the points, index for index, and only entries below a list's count are
// restart points.
CVector CRestart::ms_hospitalPoints[kMaxRestartPoints];
float CRestart::ms_hospitalHeadings[kMaxRestartPoints];
uint16_t CRestart::ms_hospitalCount = 0;
CVector CRestart::ms_policePoints[kMaxRestartPoints];
float CRestart::ms_policeHeadings[kMaxRestartPoints];
uint16_t CRestart::ms_policeCount = 0;
bool (*CRestart::ms_findNearestFootpathNode)(const CVector&, CVector*) = nullptr;
GAME_HOOK("CRestart::ms_findNearestFootpathNode", CRestart::ms_findNearestFootpathNode);

namespace {

// Nothing farther than 4000 units is chosen.
constexpr float kRestartFarthestSquared = 16000000.0f;

// The index of the chosen point, or -1. Of equal distances the later point wins.
int32_t ClosestRestartPoint(const CVector& position, const CVector* points, uint16_t count)
{
    // A point in the position's own zone beats a nearer one elsewhere: with one at 3000 units
    // inside the zone and one at 100 outside it, the first pass keeps 9000000 and returns the
    // former.
    const int32_t wantedZone = CZones::FindZoneAt(position);
    int32_t best = -1;
    float bestDistance = kRestartFarthestSquared;
    for (int32_t i = 0; i < count; ++i) {
        if (CZones::FindZoneAt(points[i]) != wantedZone)
            continue;
        const float d = (points[i] - position).MagnitudeSqr();
        // A distance of exactly 4000 units still passes. One that is not a number fails the
        // comparison, so best stays -1.
        if (bestDistance >= d) {
            bestDistance = d;
            best = i;
        }
    }
    if (best >= 0 || count == 0)
        return best;
    bestDistance = kRestartFarthestSquared;
    // Reached only when the zone has no point within range; now every point counts, whatever its
    // zone.
    for (int32_t i = 0; i < count; ++i) {
        const float d = (points[i] - position).MagnitudeSqr();
        if (bestDistance >= d) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Both outputs are written on either path, so neither may be null; kind goes only into the log
// line.
void FindClosest(const CVector& position, const CVector* points, const float* headings, uint16_t count,
                 const char* kind, CVector* point, float* heading)
{
    const int32_t chosen = ClosestRestartPoint(position, points, count);
    if (chosen >= 0) {
        *point = points[chosen];
        *heading = headings[chosen];
        return;
    }
    // Without a path graph the player comes back where it is.
    CVector node = position;
    if (CRestart::ms_findNearestFootpathNode)
        CRestart::ms_findNearestFootpathNode(position, &node);
    *point = node;
    *heading = 0.0f;
    DebugLog("Couldn't find a %s restart zone near the player %f %f %f->%f %f %f\n", kind, position.x, position.y,
             position.z, node.x, node.y, node.z);
}

}  // namespace

// Leaves the installed footpath callback alone, so the order of the two does not matter.
void CRestart::Initialise()
{
    ms_hospitalCount = 0;
    ms_policeCount = 0;
    for (int32_t i = 0; i < kMaxRestartPoints; ++i) {
        ms_hospitalPoints[i] = ms_policePoints[i] = CVector(0.0f, 0.0f, 0.0f);
        ms_hospitalHeadings[i] = ms_policeHeadings[i] = 0.0f;
    }
}

void CRestart::AddHospitalRestartPoint(const CVector& position, float heading)
{
    // Tested before anything is stored: a NaN coordinate could never win the search, and a NaN
    // heading would be handed on to the caller.
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z) ||
        !std::isfinite(heading)) {
        DebugLog("[Error]: restart: a hospital point that is not a number; left out\n");
        return;
    }
    // The count is also the next free index, so at 8 a write would land past the arrays.
    if (ms_hospitalCount >= kMaxRestartPoints) {
        DebugLog("[Error]: restart: more than %d hospital points; (%.1f, %.1f, %.1f) left out\n", kMaxRestartPoints,
                 position.x, position.y, position.z);
        return;
    }
    ms_hospitalPoints[ms_hospitalCount] = position;
    ms_hospitalHeadings[ms_hospitalCount] = heading;
    ++ms_hospitalCount;
}

// The old entries stay in the arrays but out of reach: searches stop at the count, and the next
// point added overwrites index 0.
void CRestart::ClearHospitalRestartPoints() { ms_hospitalCount = 0; }

void CRestart::FindClosestHospitalRestartPoint(const CVector& position, CVector* point, float* heading)
{
    FindClosest(position, ms_hospitalPoints, ms_hospitalHeadings, ms_hospitalCount, "hospital", point, heading);
}

void CRestart::FindClosestPoliceRestartPoint(const CVector& position, CVector* point, float* heading)
{
    FindClosest(position, ms_policePoints, ms_policeHeadings, ms_policeCount, "police", point, heading);
}
