// The world's queries over the sector grid.
//
// 1. Shared helpers: refusing bad input, sector indices, the segment walk
// 2. Line of sight: nearest contact and clear-or-not
// 3. Vertical lines and heights
// 4. Range queries and the sphere test
// 5. Walkable ground and street furniture

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/rw/Clump.h"
#include "src/core/DebugLog.h"
#include "src/core/HookRegistry.h"
#include "src/core/Pools.h"
#include "src/core/Matrix.h"
#include "src/core/PtrNode.h"
#include "src/core/Vector.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/PedModelInfo.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/peds/Ped.h"
#include "src/rw/RwHelper.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/Dummy.h"
#include "src/world/Entity.h"
#include "src/world/Physical.h"
#include "src/world/SectorCells.h"
#include "src/world/WorldQueries.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "streaming/ColPoint.h"
#include "streaming/Collision.h"

CEntity* CWorld::ms_pIgnoredEntity = nullptr;
bool CWorld::ms_lineIncludesDeadPeds = false;
uint8_t CWorld::ms_sphereTestPiece = 0;
bool CWorld::ms_lineIncludesRiders = false;
bool CWorld::ms_lineIncludesWheels = false;
CColPoint CWorld::ms_lastSphereContact{};
CWorld::ObjectCreatorKindReader CWorld::ms_objectCreatorKind = nullptr;
GAME_HOOK("CWorld::ms_objectCreatorKind", CWorld::ms_objectCreatorKind);

// 1. Shared helpers -----------------------------------------------------------------

bool WorldQueryClipSegment(float ax, float ay, float bx, float by, float left, float top, float right, float bottom,
                           float* t0, float* t1)
{
    float lo = 0.0f, hi = 1.0f;
    const float ps[4] = {ax - bx, bx - ax, ay - by, by - ay};
    const float qs[4] = {ax - left, right - ax, ay - top, bottom - ay};
    for (int32_t i = 0; i < 4; ++i) {
        if (ps[i] == 0.0f) {
            if (qs[i] < 0.0f)
                return false;
            continue;
        }
        const float r = qs[i] / ps[i];
        if (ps[i] < 0.0f) {
            if (r > hi)
                return false;
            lo = std::fmax(lo, r);
        } else {
            if (r < lo)
                return false;
            hi = std::fmin(hi, r);
        }
    }
    *t0 = lo;
    *t1 = hi;
    return true;
}

namespace {

// Room for a vehicle's wheels in the line tests' wheel model: four, or six with middle wheels.
constexpr int32_t kWorldQueryWheelSpheres = 6;

bool WorldQueryFinite(const CVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool WorldQueryRefuses(const char* query, const CVector& a, const CVector& b)
{
    if (WorldQueryFinite(a) && WorldQueryFinite(b))
        return false;
    DebugLog("[Error]: %s refused a point that is not finite\n", query);
    return true;
}

int32_t WorldQueryClamp(int32_t i) { return i < 0 ? 0 : (i >= kNumSectorsX ? kNumSectorsX - 1 : i); }

bool WorldQueryInGrid(int32_t i) { return i >= 0 && i < kNumSectorsX; }

// A float sector index truncated toward zero, saturating far outside the map (and NaN)
// instead of an undefined conversion.
int32_t WorldQueryTruncate(float f)
{
    if (!(f > -1.0e6f))
        return -1000000;
    if (f > 1.0e6f)
        return 1000000;
    return static_cast<int32_t>(f);
}

int32_t WorldQueryCreatorKind(const CEntity* object)
{
    return CWorld::ms_objectCreatorKind ? CWorld::ms_objectCreatorKind(object) : 1;
}


// Cuts the segment to the part whose sector indices can be 0..159: x and y from -4050
// (truncation toward zero still gives index 0 down there) to 4000. False when no part
// is left. Ends already inside are kept exactly.
bool WorldQueryClipToGrid(CVector& start, CVector& end)
{
    constexpr float kLow = kWorldMin - kSectorSize;
    constexpr float kHigh = kWorldMin + kSectorSize * static_cast<float>(kNumSectorsX);
    const CVector d = end - start;
    float t0 = 0.0f, t1 = 1.0f;
    if (!WorldQueryClipSegment(start.x, start.y, end.x, end.y, kLow, kLow, kHigh, kHigh, &t0, &t1))
        return false;
    const CVector s = start;
    if (t0 > 0.0f)
        start = s + d * t0;
    if (t1 < 1.0f)
        end = s + d * t1;
    return true;
}

// Visits the sectors the segment crosses, from its start towards its end, each once,
// as (column, row); stops when visit answers false and then answers false itself.
// Only the part of the segment over the grid is walked, and indices are clamped
// against rounding, so a segment leaving the map visits only the real sectors it
// crosses: nothing wraps to another sector and nothing indexes outside the grid.
template <typename Visit>
bool WorldQueryWalkSegment(CVector start, CVector end, Visit&& visit)
{
    if (!WorldQueryClipToGrid(start, end))
        return true;
    const int32_t sx = CWorld::GetSectorIndexX(start.x), sy = CWorld::GetSectorIndexY(start.y);
    const int32_t ex = CWorld::GetSectorIndexX(end.x), ey = CWorld::GetSectorIndexY(end.y);
    auto column = [&](int32_t x, int32_t fromRow, int32_t toRow) {
        const int32_t r0 = WorldQueryClamp(fromRow), r1 = WorldQueryClamp(toRow);
        const int32_t step = r0 <= r1 ? 1 : -1;
        for (int32_t r = r0;; r += step) {
            if (!visit(x, r))
                return false;
            if (r == r1)
                return true;
        }
    };
    if (sx == ex)
        return column(WorldQueryClamp(sx), sy, ey);
    if (sy == ey) {
        const int32_t c0 = WorldQueryClamp(sx), c1 = WorldQueryClamp(ex);
        const int32_t step = c0 <= c1 ? 1 : -1;
        for (int32_t c = c0;; c += step) {
            if (!visit(c, WorldQueryClamp(sy)))
                return false;
            if (c == c1)
                return true;
        }
    }
    const float slope = (end.y - start.y) / (end.x - start.x);
    auto rowAt = [&](float x) { return WorldQueryTruncate(((x - start.x) * slope + start.y - kWorldMin) / kSectorSize); };
    auto edge = [](int32_t k) { return static_cast<float>(k) * kSectorSize + kWorldMin; };
    if (start.x < end.x) {
        for (int32_t k = WorldQueryClamp(sx); k <= WorldQueryClamp(ex); ++k) {
            const int32_t entry = k == sx ? sy : rowAt(edge(k));
            const int32_t exit = k == ex ? ey : rowAt(edge(k + 1));
            if (!column(k, entry, exit))
                return false;
        }
    } else {
        for (int32_t k = WorldQueryClamp(sx); k >= WorldQueryClamp(ex); --k) {
            const int32_t entry = k == sx ? sy : rowAt(edge(k + 1));
            const int32_t exit = k == ex ? ey : rowAt(edge(k));
            if (!column(k, entry, exit))
                return false;
        }
    }
    return true;
}

// Whether a line of sight is stopped by an entity met for the first time in this query
// (marked as met); one the query ignores stops nothing.
bool WorldQueryLineBlockedBy(CEntity* entity, const CColLine& line, bool ignoreSeeThrough, bool ignoreSomeObjects)
{
    entity->m_scanCode = CWorld::GetCurrentScanCode();
    if (entity == CWorld::ms_pIgnoredEntity || (ignoreSomeObjects && WorldQueryCreatorKind(entity) != 1))
        return false;
    CColModel* col = entity->GetColModel();
    return col && CCollision::TestLineAgainstColModel(line, entity->m_matrix, *col, ignoreSeeThrough, false);
}

// Marks the entity for this query; false when it was already visited.
bool WorldQueryVisit(CEntity* entity)
{
    if (entity->m_scanCode == CWorld::GetCurrentScanCode())
        return false;
    entity->m_scanCode = CWorld::GetCurrentScanCode();
    return true;
}

}  // namespace

// What a line meets of an entity. A ped with a skinned clump is met by its hit spheres
// on the bones' current pose, which name the body part struck; a ped without bones to
// place them on (no engine object, or a clump with no animation hierarchy) falls back
// to its model's plain collision rather than spheres heaped at its origin.
CColModel* WorldQueryLineColModel(CEntity* entity)
{
    if (!entity->IsPed() || !entity->m_rwObject)
        return entity->GetColModel();
    if (entity->m_rwObject->type != rw::OBJTYPE_CLUMP) {
        AssertFailed("RwObjectGetType(m_rwObject) == rpCLUMP", "src/entities/Entity", 160, "GetClump");
        return entity->GetColModel();
    }
    CBaseModelInfo* info = entity->m_modelIndex < 0 ? nullptr : CModelInfo::GetModelInfo(entity->m_modelIndex);
    if (!info || info->m_type != MITYPE_PED)
        return entity->GetColModel();
    auto* clump = reinterpret_cast<rw::Clump*>(entity->m_rwObject);
    if (!GetClumpAnimHierarchy(clump))
        return entity->GetColModel();
    CColModel* hit = static_cast<CPedModelInfo*>(info)->UpdateHitSpheres(clump);
    return hit ? hit : entity->GetColModel();
}

// 2. Line of sight ------------------------------------------------------------------

bool CWorld::ProcessLineOfSight(const CVector& start, const CVector& end, CColPoint& point, CEntity*& hitEntity,
                                bool buildings, bool vehicles, bool peds, bool objects, bool dummies,
                                bool ignoreSeeThrough, bool ignoreSomeObjects, bool ignoreShootThrough)
{
    hitEntity = nullptr;
    if (WorldQueryRefuses("ProcessLineOfSight", start, end))
        return false;
    AdvanceScanCode();
    if (!WorldQueryInGrid(GetSectorIndexX(start.x)) || !WorldQueryInGrid(GetSectorIndexY(start.y)) ||
        !WorldQueryInGrid(GetSectorIndexX(end.x)) || !WorldQueryInGrid(GetSectorIndexY(end.y)))
        return false;
    CColLine line;
    line.Set(start, end);
    float fraction = 1.0f;
    WorldQueryWalkSegment(start, end, [&](int32_t x, int32_t y) {
        ProcessLineOfSightSector(*GetSector(x, y), line, point, fraction, hitEntity, buildings, vehicles, peds,
                                 objects, dummies, ignoreSeeThrough, ignoreSomeObjects, ignoreShootThrough);
        return true;
    });
    return fraction < 1.0f;
}

bool CWorld::IsLineOfSightClear(const CVector& start, const CVector& end, bool buildings, bool vehicles, bool peds,
                                bool objects, bool dummies, bool ignoreSeeThrough, bool ignoreSomeObjects)
{
    if (WorldQueryRefuses("IsLineOfSightClear", start, end))
        return false;
    AdvanceScanCode();
    CColLine line;
    line.Set(start, end);
    // Buildings and dummies are asked sector by sector; vehicles, peds and objects through
    // the cells the line passes, each of those met that stands in a sector passed.
    static std::vector<std::pair<int32_t, int32_t>> passed;
    passed.clear();
    auto clear = [&](int32_t x, int32_t y) {
        passed.emplace_back(x, y);
        return IsLineOfSightSectorClear(*GetSector(x, y), line, buildings, false, false, false, dummies, ignoreSeeThrough,
                                        false);
    };
    if (!WorldQueryWalkSegment(start, end, clear))
        return false;
    // Entities beyond the grid's far edges are kept in sector (0, 0) (see
    // ForEachSectorOfRect); a segment reaching past 159 looks there once as well.
    if ((GetSectorIndexX(start.x) >= kNumSectorsX || GetSectorIndexX(end.x) >= kNumSectorsX ||
         GetSectorIndexY(start.y) >= kNumSectorsY || GetSectorIndexY(end.y) >= kNumSectorsY) &&
        !clear(0, 0))
        return false;
    static std::vector<const SectorCells::Filed*> met;
    const auto cellsClear = [&](int32_t list, bool someObjects) {
        met.clear();
        SectorCells::Along(list, start, end, met);
        for (const SectorCells::Filed* filed : met) {
            CEntity* entity = filed->entity;
            if (entity->m_scanCode == GetCurrentScanCode() || !entity->m_flags.usesCollision)
                continue;
            bool inPassed = false;
            for (size_t i = 0; i < passed.size() && !inPassed; ++i)
                inPassed = filed->InSector(passed[i].first, passed[i].second);
            if (inPassed && WorldQueryLineBlockedBy(entity, line, ignoreSeeThrough, someObjects))
                return false;
        }
        return true;
    };
    return (!vehicles || cellsClear(SECTOR_VEHICLES, false)) && (!peds || cellsClear(SECTOR_PEDS, false)) &&
           (!objects || cellsClear(SECTOR_OBJECTS, ignoreSomeObjects));
}

bool CWorld::ProcessLineOfSightSector(CSector& sector, const CColLine& line, CColPoint& point, float& minFraction,
                                      CEntity*& hitEntity, bool buildings, bool vehicles, bool peds, bool objects,
                                      bool dummies, bool ignoreSeeThrough, bool ignoreSomeObjects,
                                      bool ignoreShootThrough)
{
    // The dead-ped and rider switches reach the ped lists only.
    const bool deadPeds = ms_lineIncludesDeadPeds;
    const bool riders = ms_lineIncludesRiders;
    ms_lineIncludesDeadPeds = false;
    ms_lineIncludesRiders = false;
    const float before = minFraction;
    auto pair = [&](int32_t mainList, bool someObjects) {
        ProcessLineOfSightSectorList(sector.m_lists[mainList], line, point, minFraction, hitEntity, ignoreSeeThrough,
                                     someObjects, ignoreShootThrough);
        ProcessLineOfSightSectorList(sector.m_lists[mainList + 1], line, point, minFraction, hitEntity,
                                     ignoreSeeThrough, someObjects, ignoreShootThrough);
    };
    if (buildings)
        pair(SECTOR_BUILDINGS, false);
    if (vehicles)
        pair(SECTOR_VEHICLES, false);
    if (peds) {
        ms_lineIncludesDeadPeds = deadPeds;
        ms_lineIncludesRiders = riders;
        pair(SECTOR_PEDS, false);
        ms_lineIncludesDeadPeds = false;
        ms_lineIncludesRiders = false;
    }
    if (objects)
        pair(SECTOR_OBJECTS, ignoreSomeObjects);
    if (dummies)
        pair(SECTOR_DUMMIES, false);
    ms_lineIncludesDeadPeds = deadPeds;
    ms_lineIncludesRiders = riders;
    return minFraction < before;
}

// Peds are tested with their hit spheres. In a ped list the dead-ped switch adds dead peds
// and the rider switch peds riding bikes and boats, collision or not; in a vehicle list the
// wheel switch adds each vehicle's wheels, built into a model of their own.
bool CWorld::ProcessLineOfSightSectorList(CPtrList& list, const CColLine& line, CColPoint& point,
                                          float& minFraction, CEntity*& hitEntity, bool ignoreSeeThrough,
                                          bool ignoreSomeObjects, bool ignoreShootThrough)
{
    static CColSphere wheelSpheres[kWorldQueryWheelSpheres];
    static CColModel wheelModel;
    const auto* first = list.first ? static_cast<const CEntity*>(list.first->m_item) : nullptr;
    const bool wheels = ms_lineIncludesWheels && first && first->IsVehicle();
    const bool deadPeds = ms_lineIncludesDeadPeds && first && first->IsPed();
    const bool riders = ms_lineIncludesRiders && first && first->IsPed();
    if (wheels) {
        wheelModel.ownsArrays = false;
        wheelModel.spheres = wheelSpheres;
        wheelModel.numSpheres = 0;
    }
    float fraction = minFraction;
    for (CPtrNode* node = list.first; node; node = node->m_next) {
        auto* entity = static_cast<CEntity*>(node->m_item);
        if (entity->m_scanCode == GetCurrentScanCode() || entity == ms_pIgnoredEntity)
            continue;
        if (!(entity->m_flags.usesCollision || deadPeds || riders) ||
            (ignoreSomeObjects && WorldQueryCreatorKind(entity) != 1))
            continue;
        entity->m_scanCode = GetCurrentScanCode();
        bool tested = entity->m_flags.usesCollision;
        if (!tested && entity->IsPed()) {
            const auto* ped = static_cast<const CPed*>(entity);
            const CVehicle* ridden = ped->m_inVehicle ? ped->m_vehicle : nullptr;
            tested = (deadPeds && ped->m_state == PED_STATE_DEAD) ||
                     (riders && ridden &&
                      (ridden->m_vehicleType == VEHICLE_TYPE_BOAT || ridden->m_vehicleType == VEHICLE_TYPE_BIKE));
        }
        const float beforeBody = fraction;
        if (tested) {
            CColModel* col = WorldQueryLineColModel(entity);
            if (col && CCollision::ProcessLineAgainstColModel(line, entity->m_matrix, *col, point, fraction,
                                                              ignoreSeeThrough, ignoreShootThrough))
                hitEntity = entity;
        }
        if (!wheels || !entity->IsVehicle())
            continue;
        auto* vehicle = static_cast<CVehicle*>(entity);
        if (!vehicle->BuildWheelColModel(&wheelModel, true))
            continue;
        CColPoint wheelPoint{};
        float wheelFraction = beforeBody;
        if (!CCollision::ProcessLineAgainstColModel(line, vehicle->m_matrix, wheelModel, wheelPoint, wheelFraction,
                                                    false, ignoreShootThrough))
            continue;
        bool take = wheelFraction < fraction;
        if (!take) {
            // Along the vehicle's right axis, a wheel on the near side beats a body contact
            // on the far side.
            const CVector& right = vehicle->m_matrix.right;
            const float d = DotProduct(line.p1 - line.p0, right);
            const float s = DotProduct(point.point - vehicle->m_matrix.position, right);
            take = (d < -0.85f && s > 0.0f) || (d > 0.85f && s < 0.0f);
        }
        if (take) {
            fraction = wheelFraction;
            point = wheelPoint;
            hitEntity = vehicle;
        }
    }
    if (!(fraction < minFraction))
        return false;
    minFraction = fraction;
    return true;
}

bool CWorld::IsLineOfSightSectorClear(CSector& sector, const CColLine& line, bool buildings, bool vehicles,
                                      bool peds, bool objects, bool dummies, bool ignoreSeeThrough,
                                      bool ignoreSomeObjects)
{
    auto pairClear = [&](int32_t mainList) {
        return IsLineOfSightSectorListClear(sector.m_lists[mainList], line, ignoreSeeThrough) &&
               IsLineOfSightSectorListClear(sector.m_lists[mainList + 1], line, ignoreSeeThrough);
    };
    if (buildings && !pairClear(SECTOR_BUILDINGS))
        return false;
    if (vehicles && !pairClear(SECTOR_VEHICLES))
        return false;
    if (peds && !pairClear(SECTOR_PEDS))
        return false;
    if (objects && (!IsLineOfSightObjectListClear(sector.m_lists[SECTOR_OBJECTS], line, ignoreSeeThrough,
                                                  ignoreSomeObjects) ||
                    !IsLineOfSightObjectListClear(sector.m_lists[SECTOR_OBJECTS_OVERLAP], line, ignoreSeeThrough,
                                                  ignoreSomeObjects)))
        return false;
    if (dummies && !pairClear(SECTOR_DUMMIES))
        return false;
    return true;
}

bool CWorld::IsLineOfSightSectorListClear(CPtrList& list, const CColLine& line, bool ignoreSeeThrough)
{
    return IsLineOfSightObjectListClear(list, line, ignoreSeeThrough, false);
}

// An entity that uses collision but has no collision model is not tested.
bool CWorld::IsLineOfSightObjectListClear(CPtrList& list, const CColLine& line, bool ignoreSeeThrough,
                                          bool ignoreSomeObjects)
{
    for (CPtrNode* node = list.first; node; node = node->m_next) {
        auto* entity = static_cast<CEntity*>(node->m_item);
        if (entity->m_scanCode == GetCurrentScanCode() || !entity->m_flags.usesCollision)
            continue;
        if (WorldQueryLineBlockedBy(entity, line, ignoreSeeThrough, ignoreSomeObjects))
            return false;
    }
    return true;
}

// 3. Vertical lines and heights -----------------------------------------------------

bool CWorld::ProcessVerticalLine(const CVector& start, float endZ, CColPoint& point, CEntity*& hitEntity,
                                 bool buildings, bool vehicles, bool peds, bool objects, bool dummies,
                                 bool ignoreSeeThrough, CStoredColPoly* poly)
{
    const CVector end(start.x, start.y, endZ);
    if (WorldQueryRefuses("ProcessVerticalLine", start, end))
        return false;
    AdvanceScanCode();
    CColLine line;
    line.Set(start, end);
    CSector& sector = *GetSector(WorldQueryClamp(GetSectorIndexX(start.x)), WorldQueryClamp(GetSectorIndexY(start.y)));
    return ProcessVerticalLineSector(sector, line, point, hitEntity, buildings, vehicles, peds, objects, dummies,
                                     ignoreSeeThrough, poly);
}

bool CWorld::ProcessVerticalLineSector(CSector& sector, const CColLine& line, CColPoint& point, CEntity*& hitEntity,
                                       bool buildings, bool vehicles, bool peds, bool objects, bool dummies,
                                       bool ignoreSeeThrough, CStoredColPoly* poly)
{
    float fraction = 1.0f;
    const bool kinds[5] = {buildings, vehicles, peds, objects, dummies};
    static constexpr int32_t kLists[5] = {SECTOR_BUILDINGS, SECTOR_VEHICLES, SECTOR_PEDS, SECTOR_OBJECTS,
                                          SECTOR_DUMMIES};
    for (int32_t k = 0; k < 5; ++k) {
        if (!kinds[k])
            continue;
        for (int32_t l = kLists[k]; l <= kLists[k] + 1; ++l) {
            for (CPtrNode* node = sector.m_lists[l].first; node; node = node->m_next) {
                auto* entity = static_cast<CEntity*>(node->m_item);
                if (entity->m_scanCode == GetCurrentScanCode() || !entity->m_flags.usesCollision)
                    continue;
                entity->m_scanCode = GetCurrentScanCode();
                CColModel* col = entity->GetColModel();
                if (col && CCollision::ProcessVerticalLineAgainstColModel(line, entity->m_matrix, *col, point,
                                                                          fraction, ignoreSeeThrough, false, poly))
                    hitEntity = entity;
            }
        }
    }
    return fraction < 1.0f;
}

float CWorld::FindGroundZFor2DCoord(float x, float y)
{
    CColPoint point;
    CEntity* entity = nullptr;
    if (ProcessVerticalLine(CVector(x, y, 1000.0f), -1000.0f, point, entity, true, false, false, false, true, false,
                            nullptr))
        return point.point.z;
    return 20.0f;
}

float CWorld::FindGroundZFor3DCoord(float x, float y, float z, bool* found)
{
    CColPoint point;
    CEntity* entity = nullptr;
    const bool hit =
        ProcessVerticalLine(CVector(x, y, z), -1000.0f, point, entity, true, false, false, false, false, false, nullptr);
    if (found)
        *found = hit;
    return hit ? point.point.z : 0.0f;
}

float CWorld::FindCeilingZFor3DCoord(float x, float y, float z, bool* found)
{
    CColPoint point;
    CEntity* entity = nullptr;
    const bool hit =
        ProcessVerticalLine(CVector(x, y, z), 1000.0f, point, entity, true, false, false, false, true, false, nullptr);
    if (found)
        *found = hit;
    return hit ? point.point.z : 20.0f;
}

// 4. Range queries and the sphere test ----------------------------------------------

namespace {

// Every selected list of the sectors around centre +- radius (rows outer, columns
// inner, both ascending, clamped into the grid); visit(entity) answers false to stop.
template <typename Visit>
void WorldQueryForEachInBox(const CVector& centre, float radius, const bool kinds[5], Visit&& visit)
{
    const int32_t x0 = WorldQueryClamp(CWorld::GetSectorIndexX(centre.x - radius));
    const int32_t x1 = WorldQueryClamp(CWorld::GetSectorIndexX(centre.x + radius));
    const int32_t y0 = WorldQueryClamp(CWorld::GetSectorIndexY(centre.y - radius));
    const int32_t y1 = WorldQueryClamp(CWorld::GetSectorIndexY(centre.y + radius));
    static constexpr int32_t kLists[5] = {SECTOR_BUILDINGS, SECTOR_VEHICLES, SECTOR_PEDS, SECTOR_OBJECTS,
                                          SECTOR_DUMMIES};
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            for (int32_t k = 0; k < 5; ++k) {
                if (!kinds[k])
                    continue;
                for (int32_t l = kLists[k]; l <= kLists[k] + 1; ++l)
                    for (CPtrNode* node = CWorld::GetSector(x, y)->m_lists[l].first; node; node = node->m_next)
                        if (!visit(static_cast<CEntity*>(node->m_item), kLists[k]))
                            return;
            }
}

float WorldQueryDistance(const CVector& a, const CVector& b, bool ignoreHeight)
{
    const CVector d = a - b;
    return ignoreHeight ? d.x * d.x + d.y * d.y : d.MagnitudeSqr();
}

// Squared distance against a squared reach: negative or non-finite radii find nothing.
void WorldQueryCollect(const char* query, const CVector& centre, float radius, bool ignoreHeight, bool touching,
                       int16_t* count, int16_t maxCount, CEntity** results, const bool kinds[5])
{
    int16_t found = 0;
    if (!WorldQueryRefuses(query, centre, CVector(radius, 0.0f, 0.0f))) {
        CWorld::AdvanceScanCode();
        WorldQueryForEachInBox(centre, radius, kinds, [&](CEntity* entity, int32_t) {
            if (!WorldQueryVisit(entity))
                return true;
            const float reach = touching ? radius + entity->GetBoundRadius() : radius;
            if (WorldQueryDistance(centre, entity->GetPosition(), ignoreHeight) < reach * reach && reach > 0.0f &&
                found < maxCount) {
                if (results)
                    results[found] = entity;
                ++found;
            }
            return true;
        });
    }
    if (count)
        *count = found;
}

// The query's one sphere at the origin, shared by every sphere test; its contact.
CColSphere gWorldQuerySphere;
CColModel gWorldQuerySphereModel;
CColPoint gWorldQuerySphereContacts[1];

// A car: a vehicle of kind 0 (every vehicle while no vehicle code reads the kinds).
bool WorldQueryIsCar(const CEntity* entity)
{
    return entity->IsVehicle() &&
           (!CPhysical::ms_vehicleType || CPhysical::ms_vehicleType(static_cast<const CPhysical*>(entity)) == 0);
}

// The contact a sphere test reports for an entity it counts as touched without touching
// its collision: the point of the entity's box nearest the centre, the normal from the
// entity's middle towards the centre.
CColPoint WorldQueryBoxContact(const CEntity& entity, const CBox& box, const CVector& centre, float radius)
{
    const CVector local = MultiplyMatrixVector(Invert(entity.m_matrix), centre);
    const CVector nearest(std::clamp(local.x, box.min.x, box.max.x), std::clamp(local.y, box.min.y, box.max.y),
                          std::clamp(local.z, box.min.z, box.max.z));
    CColPoint contact{};
    contact.point = MultiplyMatrixVector(entity.m_matrix, nearest);
    contact.depth = radius - (centre - contact.point).Magnitude();
    contact.normal = centre - entity.GetBoundCentre();
    if (contact.normal.Magnitude() > 0.0f)
        contact.normal.Normalise();
    else
        contact.normal = CVector(0.0f, 0.0f, 1.0f);
    return contact;
}

CColModel& WorldQuerySphereModel(float radius)
{
    gWorldQuerySphere.Set(radius, CVector(0.0f, 0.0f, 0.0f), 0, 0);
    CColModel& model = gWorldQuerySphereModel;
    model.ownsArrays = false;
    model.spheres = &gWorldQuerySphere;
    model.numSpheres = 1;
    model.boundingSphere.center = CVector(0.0f, 0.0f, 0.0f);
    model.boundingSphere.radius = radius;
    model.boundingBox.min = CVector(-radius, -radius, -radius);
    model.boundingBox.max = CVector(radius, radius, radius);
    return model;
}

}  // namespace

void CWorld::FindObjectsInRange(const CVector& centre, float radius, bool ignoreHeight, int16_t* count,
                                int16_t maxCount, CEntity** results, bool buildings, bool vehicles, bool peds,
                                bool objects, bool dummies)
{
    const bool kinds[5] = {buildings, vehicles, peds, objects, dummies};
    WorldQueryCollect("FindObjectsInRange", centre, radius, ignoreHeight, false, count, maxCount, results, kinds);
}

void CWorld::FindTouchingObjects(const CVector& centre, float radius, bool ignoreHeight, int16_t* count,
                                 int16_t maxCount, CEntity** results, bool buildings, bool vehicles, bool peds,
                                 bool objects, bool dummies)
{
    const bool kinds[5] = {buildings, vehicles, peds, objects, dummies};
    WorldQueryCollect("FindTouchingObjects", centre, radius, ignoreHeight, true, count, maxCount, results, kinds);
}

CEntity* CWorld::TestSphereAgainstWorld(const CVector& centre, float radius, CEntity* ignore, bool buildings,
                                        bool vehicles, bool peds, bool objects, bool dummies, bool ignoreSomeObjects)
{
    if (WorldQueryRefuses("TestSphereAgainstWorld", centre, CVector(radius, 0.0f, 0.0f)))
        return nullptr;
    AdvanceScanCode();
    const bool kinds[5] = {buildings, vehicles, peds, objects, dummies};
    CColModel& sphere = WorldQuerySphereModel(radius);
    CMatrix at;
    at.SetTranslate(centre.x, centre.y, centre.z);
    CEntity* hit = nullptr;
    ms_sphereTestPiece = 0;
    WorldQueryForEachInBox(centre, radius, kinds, [&](CEntity* entity, int32_t list) {
        if (!WorldQueryVisit(entity))
            return true;
        if (entity == ignore || !entity->m_flags.usesCollision)
            return true;
        if (ignoreSomeObjects && list == SECTOR_OBJECTS && WorldQueryCreatorKind(entity) != 1)
            return true;
        CColModel* col = entity->GetColModel();
        const float d = (centre - entity->GetBoundCentre()).Magnitude();
        if (!col || !(d < entity->GetBoundRadius() + radius))
            return true;
        if (CCollision::ProcessColModels(at, sphere, entity->m_matrix, *col, gWorldQuerySphereContacts, nullptr,
                                         nullptr) > 0) {
            ms_lastSphereContact = gWorldQuerySphereContacts[0];
            ms_lastSphereContact.depth = gWorldQuerySphereContacts[0].depth;
            ms_sphereTestPiece = gWorldQuerySphereContacts[0].pieceB;
        } else if (WorldQueryIsCar(entity) && d < col->boundingBox.max.x + radius) {
            // A car counts as touched anywhere within its half width (plus the radius) of
            // its middle, gaps between its collision volumes included.
            const CColPoint contact = WorldQueryBoxContact(*entity, col->boundingBox, centre, radius);
            ms_lastSphereContact = contact;
            ms_lastSphereContact.depth = contact.depth;
            ms_sphereTestPiece = 0;
        } else {
            return true;
        }
        hit = entity;
        return false;
    });
    return hit;
}

// 5. Walkable ground and street furniture -------------------------------------------

namespace {

// A vertical line through buildings only; the contact's z when something is hit.
bool WorldQueryBuildingBelow(const CVector& from, float endZ, float* z)
{
    CColPoint point;
    CEntity* hit = nullptr;
    if (!CWorld::ProcessVerticalLine(from, endZ, point, hit, true, false, false, false, false, false, nullptr))
        return false;
    *z = point.point.z;
    return true;
}

}  // namespace

// Water is not modelled yet: the step over water (a vertical from the water level up
// to the higher point must meet a building) joins with the water level.
bool CWorld::IsGroundWalkableBetween(const CVector& from, const CVector& to, int32_t minSteps, float maxHeightDiff)
{
    if (WorldQueryRefuses("IsGroundWalkableBetween", from, to))
        return false;
    if (std::fabs(from.z - to.z) > maxHeightDiff ||
        !IsLineOfSightClear(from, to, true, false, false, false, false, false, false))
        return false;
    const float distance = (to - from).Magnitude();
    // Bounded: steps are one unit apart and no walk is longer than the map.
    const float steps = std::fmin(std::fmax(distance, static_cast<float>(minSteps)), 20000.0f);
    const uint32_t count = steps > 0.0f ? static_cast<uint32_t>(steps) : 0u;
    if (count == 0)
        return true;
    CVector dir = to - from;
    dir.Normalise();
    float ground;
    if (!WorldQueryBuildingBelow(from, from.z - 5.0f, &ground))
        return false;
    for (uint32_t i = 1; i < count; ++i) {
        const CVector at = from + dir * static_cast<float>(i);
        float z;
        if (!WorldQueryBuildingBelow(CVector(at.x, at.y, ground + 0.5f), ground - 1.5f, &z) ||
            std::fabs(z - (ground + 0.5f)) > 1.0f)
            return false;
        ground = z;
    }
    return true;
}

namespace {

// Street furniture set on the ground at its position, and lamps and signals set by
// the foot of their post.
constexpr const char* kWorldQueryFurnitureAtPosition[] = {
    "parkingmeter", "phonebooth1",   "wastebin",     "bin1",          "postbox1",      "newsstand1",
    "trafficcone",  "dump1",         "roadworkbarrier1", "bussign1",  "noparkingsign1", "phonesign",
    "fire_hydrant", "bollardlight",  "parktable1",   "parkingmeterg", "telgrphpole02", "parkbench1",
    "veg_tree3",    "veg_treea1",    "veg_treeb1",   "veg_treea3",    "veg_palm04",    "veg_palwee02",
    "veg_palmkbb11", "veg_palmkb4",  "veg_palm02",   "veg_palmkb3",   "veg_palmbig14", "veg_palm01",
};
constexpr const char* kWorldQueryFurnitureByPost[] = {
    "lamppost1", "lamppost2", "lamppost3", "MTraffic1", "MTraffic2", "mlamppost", "Streetlamp1", "Streetlamp2",
};

// Whether id is the id the named-model table holds for one of the names.
template <size_t N>
bool WorldQueryIsNamedModel(int32_t id, const char* const (&names)[N])
{
    if (id < 0)
        return false;
    for (int32_t i = 0; i < kNumSpecialModels; ++i) {
        const char* name = CSpecialModels::GetName(i);
        if (!name || CSpecialModels::ms_aModelIds[i] != id)
            continue;
        for (const char* wanted : names)
            if (std::strcmp(name, wanted) == 0)
                return true;
    }
    return false;
}

}  // namespace

void CWorld::PlaceDummyOnGround(CEntity* dummy)
{
    CColModel* col = dummy->GetColModel();
    if (!col)
        return;
    const int32_t id = dummy->m_modelIndex;
    const char* const buoy[] = {"bouy"};
    CMatrix& m = dummy->m_matrix;
    if (WorldQueryIsNamedModel(id, buoy)) {
        const float h = col->boundingBox.max.z - col->boundingBox.min.z;
        m.position.z = 6.0f - 0.3f * h;
    } else {
        const bool atPosition = WorldQueryIsNamedModel(id, kWorldQueryFurnitureAtPosition);
        const bool byPost = !atPosition && WorldQueryIsNamedModel(id, kWorldQueryFurnitureByPost);
        if (!atPosition && !byPost)
            return;
        const float base = col->boundingBox.min.z;
        const float drop = std::fmax(col->boundingBox.max.z - base, 2.0f);
        CVector test = m.position;
        if (byPost && col->numBoxes == 1) {
            const CColBox& box = col->boxes[0];
            test = MultiplyMatrixVector(
                m, CVector((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, box.min.z));
        } else if (byPost && col->numSpheres > 0) {
            int32_t lowest = -1;
            float lowestZ = 1000.0f;
            for (int32_t i = 0; i < col->numSpheres; ++i)
                if (col->spheres[i].center.z < lowestZ) {
                    lowestZ = col->spheres[i].center.z;
                    lowest = i;
                }
            if (lowest >= 0)
                test = MultiplyMatrixVector(m, col->spheres[lowest].center);
        }
        float ground = 0.0f;
        if (!WorldQueryBuildingBelow(CVector(test.x, test.y, m.position.z + drop), -1000.0f, &ground))
            ground = 0.0f;
        m.position.z = ground - base;
    }
    m.UpdateRW();
    dummy->UpdateRwFrame();
}

void CWorld::PlaceStreetFurnitureOnGround()
{
    CDummyPool* pool = CPools::GetDummyPool();
    if (!pool)
        return;
    for (int32_t i = pool->GetSize() - 1; i >= 0; --i)
        if (CDummy* dummy = pool->GetSlot(i))
            PlaceDummyOnGround(dummy);
}
