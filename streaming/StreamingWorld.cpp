// The streaming that the world drives: models requested around the camera by sector,
// engine objects of sectors left behind dropped, the big buildings and island LOD
// models of a level, a change of level or area, and a whole scene loaded at once.
// The rest of CStreaming lives in Streaming.cpp. mainThread only.
//
// Sections:
//   1. State and helpers
//   2. Requests around a position
//   3. Dropping and making engine objects
//   4. Big buildings, levels and the island LOD models
//   5. Scene loading and the change of level or area
//   6. Special characters

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "src/core/DebugLog.h"
#include "src/core/NameTable.h"
#include "src/core/Clock.h"
#include "src/core/Game.h"
#include "src/core/Pools.h"
#include "src/core/PtrNode.h"
#include "src/core/Timer.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/modelinfo/TimeModelInfo.h"
#include "src/renderer/Radar.h"
#include "src/rw/TxdStore.h"
#include "src/world/Building.h"
#include "src/world/Dummy.h"
#include "src/world/Entity.h"
#include "src/world/World.h"
#include "src/world/Zones.h"
#include "streaming/Streaming.h"
#include "streaming/StreamingServices.h"

// ---- 1. State and helpers ----

int32_t CStreaming::ms_dropSectorX;
// With ms_dropSectorX, the sector DropFarSectorObjects has worked up to. It outlives the call, so
// the next call walks from here to the new sector and drops what lies behind each step.
int32_t CStreaming::ms_dropSectorY;

namespace {

constexpr float kSceneRequestReach = 80.0f;        // half the side of the square scanned
constexpr float kSceneMaxRequestDistanceSq = 6400.0f;  // 80 units, whatever the LOD distance
// An entity with this area number passes the area test whatever CGame::currArea is.
constexpr int32_t kSceneEveryArea = 13;
constexpr int32_t kSceneWaitingRequests = 5;  // stop scanning while the renderer waits on more
// The nearest ring dropped is 2 sectors behind. The same number keeps an overlapping building
// whose own sector is less than 2 away on both axes.
constexpr int32_t kSceneDropNear = 2;
constexpr int32_t kSceneDropFar = 10;
constexpr int32_t kSceneAwayReach = 3;

// Overlap lists name an entity in sectors other than its own, so one scan can meet it several
// times; the scan code makes it count once.
constexpr eSectorList kSceneRequestLists[] = {SECTOR_BUILDINGS, SECTOR_BUILDINGS_OVERLAP, SECTOR_OBJECTS,
                                              SECTOR_DUMMIES};

bool SceneIsFinite(const CVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// True tells the caller to give up. A NaN or infinite coordinate gives no meaningful sector index,
// so each entry point that takes a position asks this before any sector arithmetic.
bool SceneRefusePosition(const CVector& position, const char* what)
{
    if (SceneIsFinite(position))
        return false;
    DebugLog("[Error]: streaming: %s refused a position that is not finite\n", what);
    return true;
}

// A position off the grid maps to the nearest border sector, so the result can go straight to
// CWorld::GetSector.
int32_t SceneSectorX(float x) { return std::clamp(CWorld::GetSectorIndexX(x), 0, kNumSectorsX - 1); }
int32_t SceneSectorY(float y) { return std::clamp(CWorld::GetSectorIndexY(y), 0, kNumSectorsY - 1); }
bool SceneInGrid(int32_t x, int32_t y) { return x >= 0 && x < kNumSectorsX && y >= 0 && y < kNumSectorsY; }

bool SceneInCurrentArea(const CEntity* e) { return e->m_area == CGame::currArea || e->m_area == kSceneEveryArea; }

// Marks the entity with the current scan code; true when it may be streamed for.
bool SceneEligible(CEntity* e)
{
    // The mark is set before the other tests, so an entity refused here is also skipped when
    // another list names it in the same scan. A scan must start with CWorld::AdvanceScanCode, or
    // the marks of the last one still count.
    const uint16_t code = CWorld::GetCurrentScanCode();
    if (e->m_scanCode == code)
        return false;
    e->m_scanCode = code;
    return !e->m_flags.skipStreamingScan && SceneInCurrentArea(e) && e->m_flags.isVisible && !e->m_flags.bit44;
}

// A time model outside its hours is not wanted now.
bool SceneOutOfHours(const CBaseModelInfo* mi)
{
    // Only a time model has the two hour fields, so the type has to be tested before the cast.
    if (mi->m_type != MITYPE_TIME)
        return false;
    const CTimeModelInfo* time = static_cast<const CTimeModelInfo*>(mi);
    return !CClock::IsHourInRange(static_cast<uint8_t>(time->m_timeOn), static_cast<uint8_t>(time->m_timeOff));
}

// Makes no distance test: it serves the sector that holds the position, where everything eligible
// is wanted.
void SceneRequestAllOf(CPtrList& list, int32_t flags)
{
    for (CPtrNode* node = list.first; node; node = node->m_next) {
        CEntity* e = static_cast<CEntity*>(node->m_item);
        if (!SceneEligible(e))
            continue;
        const CBaseModelInfo* mi = CModelInfo::GetModelInfo(e->m_modelIndex);
        if (mi && !SceneOutOfHours(mi))
            CStreaming::RequestModel(e->m_modelIndex, flags);
    }
}

// An entity being rendered keeps its engine object, since the renderer is still using it.
bool SceneMayDrop(const CEntity* e) { return !e->m_flags.skipStreamingScan && !e->m_flags.isBeingRendered; }

// Deletes the engine objects of a sector's static lists (droppable entities only).
void SceneDeleteSectorLists(int32_t x, int32_t y, std::initializer_list<eSectorList> lists)
{
    // The indices are not checked here; callers pass only sectors inside the grid.
    CSector* sector = CWorld::GetSector(x, y);
    for (eSectorList list : lists)
        for (CPtrNode* node = sector->m_lists[list].first; node; node = node->m_next) {
            CEntity* e = static_cast<CEntity*>(node->m_item);
            if (SceneMayDrop(e))
                e->DeleteRwObject();
        }
}

// One sector left behind: overlapping buildings are kept while their own sector is
// near the camera's.
void SceneDropSector(int32_t x, int32_t y, int32_t cameraX, int32_t cameraY)
{
    // The rings of DropFarSectorObjects run past the map's edge, so sectors outside the grid are
    // expected and skipped.
    if (!SceneInGrid(x, y))
        return;
    CSector* sector = CWorld::GetSector(x, y);
    for (eSectorList list : kSceneRequestLists)
        for (CPtrNode* node = sector->m_lists[list].first; node; node = node->m_next) {
            CEntity* e = static_cast<CEntity*>(node->m_item);
            if (!SceneMayDrop(e))
                continue;
            if (list == SECTOR_BUILDINGS_OVERLAP) {
                if (!e->m_rwObject)
                    continue;
                // An overlapping building is judged by the sector of its own position, not by the
                // one being dropped. With the camera in 20,20 a building centred in 21,19 differs
                // by 1 and 1 and stays, though it also reaches into a sector left behind; one
                // centred in 22,20 goes.
                const int32_t ex = SceneSectorX(e->GetPosition().x);
                const int32_t ey = SceneSectorY(e->GetPosition().y);
                if (std::abs(ex - cameraX) < kSceneDropNear && std::abs(ey - cameraY) < kSceneDropNear)
                    continue;
            }
            e->DeleteRwObject();
        }
}

// Drops the entity's engine object and the model when nothing else holds it.
void SceneRemoveObjectAndModel(CEntity* e)
{
    // The object goes first, so a reference given up with it is already off the count read below.
    // While others still hold the model, the count is not 0 and the model stays.
    e->DeleteRwObject();
    const CBaseModelInfo* mi = CModelInfo::GetModelInfo(e->m_modelIndex);
    if (mi && mi->m_refCount == 0)
        CStreaming::RemoveModel(e->m_modelIndex);
}

// Visits the used slots from the last to the first; free slots come back null and are passed over.
// Treadables have a pool of their own, which callers that need them walk separately.
template <typename Visit>
void SceneForEachBuilding(Visit visit)
{
    CBuildingPool* pool = CPools::GetBuildingPool();
    if (!pool)
        return;
    for (int32_t i = pool->GetSize() - 1; i >= 0; --i)
        if (CBuilding* b = pool->GetSlot(i))
            visit(b);
}

bool SceneIsIslandLod(const CEntity* e)
{
    // Unset island ids can be negative, so an entity with a negative model index must not be
    // allowed to match one.
    return e->m_modelIndex >= 0 &&
           (e->m_modelIndex == CStreaming::ms_islandLodMainland || e->m_modelIndex == CStreaming::ms_islandLodBeach);
}

// The big buildings a level asks for: every one but the island LOD buildings when the
// island mode streams islands (1, 2), else those of the level.
bool SceneBigBuildingOfLevel(const CEntity* e, int32_t level, int32_t islandMode)
{
    if (!e->m_flags.isBigBuilding)
        return false;
    // With island mode 1 and level 2, an ordinary big building of level 1 is still wanted, while
    // an island LOD building is wanted only if its own level is 2. In mode 0 the level decides for
    // both.
    if (islandMode != 0 && !SceneIsIslandLod(e))
        return true;
    return e->m_level == level;
}

void SceneRequestIslandLod(int32_t level)
{
    // Levels other than 1 and 2 give -1 and request nothing, so callers may pass level 0.
    const int32_t id = CStreaming::IslandLodModelOf(level);
    if (id >= 0)
        CStreaming::RequestModel(id, STREAMFLAGS_KEEP_LOADED);
}

}  // namespace

int32_t CStreaming::IslandLodModelOf(int32_t level)
{
    return level == 1 ? ms_islandLodMainland : level == 2 ? ms_islandLodBeach : -1;
}

// ---- 2. Requests around a position ----

void CStreaming::RequestModelsAround(const CVector& position, int32_t flags)
{
    if (SceneRefusePosition(position, "requests around"))
        return;
    // The unclamped indices are kept for the off-grid test below. Clamped at once, a square
    // covering columns -5 to -2 would become column 0 and request models that are not near.
    const int32_t rawMinX = CWorld::GetSectorIndexX(position.x - kSceneRequestReach);
    const int32_t rawMaxX = CWorld::GetSectorIndexX(position.x + kSceneRequestReach);
    const int32_t rawMinY = CWorld::GetSectorIndexY(position.y - kSceneRequestReach);
    const int32_t rawMaxY = CWorld::GetSectorIndexY(position.y + kSceneRequestReach);
    // Lets SceneEligible accept each entity once more; without a new code, everything marked by
    // the previous scan would be skipped.
    CWorld::AdvanceScanCode();
    // A square wholly off the grid covers no sector.
    if (rawMaxX < 0 || rawMinX >= kNumSectorsX || rawMaxY < 0 || rawMinY >= kNumSectorsY)
        return;
    const int32_t minX = std::max(rawMinX, 0), maxX = std::min(rawMaxX, kNumSectorsX - 1);
    const int32_t minY = std::max(rawMinY, 0), maxY = std::min(rawMaxY, kNumSectorsY - 1);
    // Clamped, so a position just outside the grid still has a centre sector on the border to
    // measure from.
    const int32_t cx = SceneSectorX(position.x), cy = SceneSectorY(position.y);
    const StreamingLinks& links = Streaming_GetLinks();
    for (int32_t y = minY; y <= maxY; ++y)
        for (int32_t x = minX; x <= maxX; ++x) {
            // Tested before each sector: with a model missing and six or more requests queued, the
            // remaining sectors are left for a later call, so that the queue can drain first.
            if (links.isModelMissing() && ms_queuedCount > kSceneWaitingRequests)
                return;
            // Squared distance counted in sectors. An offset of 3,0 gives 9 and 2,2 gives 8, both
            // scanned; 3,1 gives 10 and is skipped, which rounds off the corners of the square.
            const int32_t d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            CSector* sector = CWorld::GetSector(x, y);
            if (d2 == 0) {
                for (eSectorList list : kSceneRequestLists)
                    SceneRequestAllOf(sector->m_lists[list], flags);
            } else if (d2 <= 9) {
                for (eSectorList list : kSceneRequestLists)
                    RequestSectorListModels(sector->m_lists[list], flags, position.x, position.y,
                                            position.x - kSceneRequestReach, position.y - kSceneRequestReach,
                                            position.x + kSceneRequestReach, position.y + kSceneRequestReach);
            }
        }
}

// Requests a list's models by distance from x, y, inside the given rectangle. Entities are marked
// as they are met, so one that is too far is not looked at again in this scan.
void CStreaming::RequestSectorListModels(CPtrList& list, int32_t flags, float x, float y, float minX, float minY,
                                         float maxX, float maxY)
{
    for (CPtrNode* node = list.first; node; node = node->m_next) {
        CEntity* e = static_cast<CEntity*>(node->m_item);
        if (!SceneEligible(e))
            continue;
        const CBaseModelInfo* mi = CModelInfo::GetModelInfo(e->m_modelIndex);
        if (!mi)
            continue;
        // Clumps, vehicles and peds are requested wherever they stand in the sector, before the
        // hours, rectangle and distance tests.
        if (mi->m_type == MITYPE_CLUMP || mi->m_type == MITYPE_VEHICLE || mi->m_type == MITYPE_PED) {
            RequestModel(e->m_modelIndex, flags);
            continue;
        }
        if (SceneOutOfHours(mi))
            continue;
        const CVector& at = e->GetPosition();
        // Strictly inside: an entity exactly on the border is left out. Written as a negated test,
        // it also skips a position with a NaN coordinate.
        if (!(at.x > minX && at.x < maxX && at.y > minY && at.y < maxY))
            continue;
        float reachSq = kSceneMaxRequestDistanceSq;
        // Only these types are read as CSimpleModelInfo for a LOD distance; other types keep the
        // full 80 units. A LOD distance of 50 gives 2500, so an entity 40,40 away (3200) is not
        // requested. One of 300 gives 90000, cut to 6400, and the same entity is requested.
        if (mi->m_type == MITYPE_SIMPLE || mi->m_type == MITYPE_TIME || mi->m_type == MITYPE_WEAPON) {
            const float lod = static_cast<const CSimpleModelInfo*>(mi)->GetLargestLodDistance();
            reachSq = std::min(lod * lod, kSceneMaxRequestDistanceSq);
        }
        const float dx = at.x - x, dy = at.y - y;
        if (dx * dx + dy * dy < reachSq)
            RequestModel(e->m_modelIndex, flags);
    }
}

// ---- 3. Dropping and making engine objects ----

void CStreaming::DropFarSectorObjects(const CVector& position)
{
    if (SceneRefusePosition(position, "far-object dropping"))
        return;
    // While the position stays in the same sector, neither loop runs and the call costs almost
    // nothing.
    const int32_t sx = SceneSectorX(position.x), sy = SceneSectorY(position.y);
    // Columns first, one step at a time, then rows; "behind" is against the travel.
    while (ms_dropSectorX != sx) {
        // Going from column 10 to 12, back is -1: columns 8 down to 0 are dropped, with the rows
        // widening from 2 either side at column 8 to 10 either side at column 0. The next step
        // starts from column 11.
        const int32_t back = sx < ms_dropSectorX ? 1 : -1;
        for (int32_t r = kSceneDropNear; r <= kSceneDropFar; ++r)
            for (int32_t y = ms_dropSectorY - r; y <= ms_dropSectorY + r; ++y)
                SceneDropSector(ms_dropSectorX + back * r, y, ms_dropSectorX, ms_dropSectorY);
        // Moves one sector towards the goal, which both ends the loop and makes the next pass
        // measure from the new place. A jump over many sectors therefore sweeps every step
        // between.
        ms_dropSectorX -= back;
    }
    // Runs after the columns, so ms_dropSectorX already holds the new column and the rows are
    // dropped around it.
    while (ms_dropSectorY != sy) {
        const int32_t back = sy < ms_dropSectorY ? 1 : -1;
        for (int32_t r = kSceneDropNear; r <= kSceneDropFar; ++r)
            for (int32_t x = ms_dropSectorX - r; x <= ms_dropSectorX + r; ++x)
                SceneDropSector(x, ms_dropSectorY + back * r, ms_dropSectorX, ms_dropSectorY);
        ms_dropSectorY -= back;
    }
}

// Covers all six static lists of every sector, the object and dummy overlaps included. Entities
// that SceneMayDrop refuses keep their objects, so callers cannot count on none being left.
void CStreaming::DeleteAllRwObjects()
{
    for (int32_t y = 0; y < kNumSectorsY; ++y)
        for (int32_t x = 0; x < kNumSectorsX; ++x)
            SceneDeleteSectorLists(x, y,
                                   {SECTOR_BUILDINGS, SECTOR_BUILDINGS_OVERLAP, SECTOR_OBJECTS,
                                    SECTOR_OBJECTS_OVERLAP, SECTOR_DUMMIES, SECTOR_DUMMIES_OVERLAP});
}

void CStreaming::DeleteRwObjectsAwayFrom(const CVector& position)
{
    if (SceneRefusePosition(position, "deleting objects away"))
        return;
    const int32_t px = SceneSectorX(position.x), py = SceneSectorY(position.y);
    for (int32_t y = 0; y < kNumSectorsY; ++y) {
        // A sector is cleared only when its row and its column are both more than 3 away. From
        // 20,20 sector 30,24 is cleared, while 30,22 keeps its objects.
        if (std::abs(y - py) <= kSceneAwayReach)
            continue;
        for (int32_t x = 0; x < kNumSectorsX; ++x)
            if (std::abs(x - px) > kSceneAwayReach)
                SceneDeleteSectorLists(x, y,
                                       {SECTOR_BUILDINGS, SECTOR_BUILDINGS_OVERLAP, SECTOR_OBJECTS,
                                        SECTOR_OBJECTS_OVERLAP, SECTOR_DUMMIES, SECTOR_DUMMIES_OVERLAP});
    }
}

void CStreaming::CreateObjectsAround(const CVector& position)
{
    if (SceneRefusePosition(position, "making objects around"))
        return;
    // Needs no scan code: an entity named by several lists has its object after the first meeting
    // and fails the m_rwObject test at the next. LoadScene flushes the requests first, so that the
    // models are there when the objects are made.
    const int32_t minX = SceneSectorX(position.x - kSceneRequestReach);
    const int32_t maxX = SceneSectorX(position.x + kSceneRequestReach);
    const int32_t minY = SceneSectorY(position.y - kSceneRequestReach);
    const int32_t maxY = SceneSectorY(position.y + kSceneRequestReach);
    for (int32_t y = minY; y <= maxY; ++y)
        for (int32_t x = minX; x <= maxX; ++x) {
            CSector* sector = CWorld::GetSector(x, y);
            for (eSectorList list : kSceneRequestLists)
                for (CPtrNode* node = sector->m_lists[list].first; node; node = node->m_next) {
                    CEntity* e = static_cast<CEntity*>(node->m_item);
                    if (SceneInCurrentArea(e) && !e->m_rwObject)
                        e->CreateRwObject();
                }
        }
}

// ---- 4. Big buildings, levels and the island LOD models ----

void CStreaming::RequestBigBuildings(int32_t level)
{
    const int32_t mode = Streaming_GetLinks().islandMode();
    // Short-range big buildings are left out because no position is known here to test them
    // against; RequestBigBuildingsAround handles those.
    SceneForEachBuilding([&](CBuilding* b) {
        if (!b->m_flags.bigBuildingShortRange && SceneBigBuildingOfLevel(b, level, mode))
            RequestModel(b->m_modelIndex, STREAMFLAGS_KEEP_LOADED);
    });
    // Mode 2 keeps no island LOD model, and RemoveUnusedIslands drops both in that mode.
    if (mode != 2)
        SceneRequestIslandLod(level);
}

void CStreaming::RequestBigBuildingsAround(int32_t level, const CVector& position)
{
    if (SceneRefusePosition(position, "big buildings around"))
        return;
    const StreamingLinks& links = Streaming_GetLinks();
    const int32_t mode = links.islandMode();
    SceneForEachBuilding([&](CBuilding* b) {
        if (!SceneBigBuildingOfLevel(b, level, mode))
            return;
        // A long-range building is visible from afar, so its model is kept loaded. A short-range
        // one is requested only within draw range and without the keep flag, so it can be let go
        // again.
        if (!b->m_flags.bigBuildingShortRange)
            RequestModel(b->m_modelIndex, STREAMFLAGS_KEEP_LOADED);
        else if (links.isEntityInDrawRange(b, position))
            RequestModel(b->m_modelIndex, 0);
    });
    if (mode != 2)
        SceneRequestIslandLod(level);
}

void CStreaming::RemoveLevelObjects(int32_t level)
{
    // Shared by the three pools below. An entity being rendered is passed over and keeps both its
    // object and its model.
    auto removeOf = [level](CEntity* e) {
        if (e->m_level == level && !e->m_flags.isBeingRendered)
            SceneRemoveObjectAndModel(e);
    };
    SceneForEachBuilding(removeOf);
    if (CTreadablePool* pool = CPools::GetTreadablePool())
        for (int32_t i = pool->GetSize() - 1; i >= 0; --i)
            if (CBuilding* b = pool->GetSlot(i))
                removeOf(b);
    if (CDummyPool* pool = CPools::GetDummyPool())
        for (int32_t i = pool->GetSize() - 1; i >= 0; --i)
            if (CDummy* d = pool->GetSlot(i))
                removeOf(d);
}

void CStreaming::RemoveBigBuildingsOfOtherLevels(int32_t level)
{
    // In modes 1 and 2 the ordinary big buildings of every level stay, matching
    // SceneBigBuildingOfLevel, and only the island LODs are sorted out below. In mode 0 a level of
    // 0 removes those of both 1 and 2.
    if (Streaming_GetLinks().islandMode() == 0)
        for (int32_t other : {1, 2}) {
            if (level == other)
                continue;
            SceneForEachBuilding([other](CBuilding* b) {
                if (b->m_flags.isBigBuilding && b->m_level == other && !b->m_flags.isBeingRendered)
                    SceneRemoveObjectAndModel(b);
            });
        }
    RemoveUnusedIslands(level);
}

void CStreaming::RemoveUnusedIslands(int32_t level)
{
    // Looked up each time: the pool is walked rarely (level changes and scene loads),
    // and a building remembered from an earlier world could be gone.
    CBuilding* mainland = nullptr;
    CBuilding* beach = nullptr;
    // Only finds the two buildings; removal waits until the walk is over. The tests for 0 or more
    // keep an unset id from matching a building without a model.
    SceneForEachBuilding([&](CBuilding* b) {
        if (ms_islandLodMainland >= 0 && b->m_modelIndex == ms_islandLodMainland)
            mainland = b;
        else if (ms_islandLodBeach >= 0 && b->m_modelIndex == ms_islandLodBeach)
            beach = b;
    });
    auto remove = [](CBuilding* b) {
        if (!b)
            return;
        if (b->m_flags.isBeingRendered) {
            DebugLog("[Debug]: Didn't delete island because it was being rendered\n");
            return;
        }
        SceneRemoveObjectAndModel(b);
    };
    // Mode 2 drops both islands whatever the level. Otherwise the other level's LOD goes and the
    // current level's stays; level 0 drops neither.
    if (Streaming_GetLinks().islandMode() == 2) {
        remove(mainland);
        remove(beach);
    } else if (level == 1) {
        remove(beach);
    } else if (level == 2) {
        remove(mainland);
    }
}

// ---- 5. Scene loading and the change of level or area ----

void CStreaming::LoadScene(const CVector& position)
{
    if (SceneRefusePosition(position, "scene loading"))
        return;
    const StreamingLinks& links = Streaming_GetLinks();
    const int32_t level = CZones::FindZoneAt(position);
    DebugLog("[Debug]: Start load scene\n");
    CRadar::OnSceneLoad(position);

    CStreamRecord* prev = nullptr;
    // Cancels, from the end of the queue, requests without a wanted flag, so the flushes below do
    // not spend time on the place left behind. The previous link is read first because RemoveModel
    // can take the record off the list.
    for (CStreamRecord* r = ms_requestedEnd.prev; r != &ms_requestedStart; r = prev) {
        prev = r->prev;
        if ((r->flags & STREAMFLAGS_WANTED) == 0)
            RemoveModel(IdOf(r));
    }
    // A mark left from the old place could make RequestModelsAround stop before it has scanned the
    // new one.
    links.clearModelMissing();
    DeleteAllRwObjects();
    // A position that belongs to no level leaves the current level as it was.
    if (level != 0)
        CGame::currLevel = level;

    // Depends on currLevel being set just above. Old big buildings go before the new ones are
    // requested, which frees their memory for the load.
    RemoveBigBuildingsOfOtherLevels(CGame::currLevel);
    RequestBigBuildingsAround(CGame::currLevel, position);
    // Big buildings of level 0 belong to no single level, so they are wanted as well as those of
    // the current one.
    RequestBigBuildingsAround(0, position);
    RemoveUnusedIslands(CGame::currLevel);
    // Loads the big building models now, because the loop below makes objects from them.
    FlushRequests(false);

    // When the current level is 0 the list is walked twice; the second pass finds the objects
    // already made. The range test protects the lookup of the list by level.
    for (int32_t lvl : {CGame::currLevel, 0}) {
        if (lvl < 0 || lvl >= kNumLevels)
            continue;
        for (CPtrNode* node = CWorld::GetBigBuildingList(lvl).first; node; node = node->m_next) {
            CEntity* e = static_cast<CEntity*>(node->m_item);
            if (e->m_flags.bigBuildingShortRange && !e->m_rwObject && links.isEntityInDrawRange(e, position))
                e->CreateRwObject();
        }
    }

    // The order matters: request, flush, then make objects. The scene flag marks these requests
    // while they load and is taken off every record at the end, so it does not linger into normal
    // streaming.
    RequestModelsAround(position, STREAMFLAGS_SCENE_REQUEST);
    FlushRequests(false);
    CreateObjectsAround(position);
    for (CStreamRecord& r : ms_records)
        r.flags &= static_cast<uint8_t>(~STREAMFLAGS_SCENE_REQUEST);
    DebugLog("[Debug]: End load scene\n");
}

void CStreaming::HandleLevelChange()
{
    const int32_t level = CZones::GetCurrentLevel();
    // Level 0 means between levels: the old level stays current until another one is really
    // entered.
    if (level == 0 || level == CGame::currLevel)
        return;
    const StreamingLinks& links = Streaming_GetLinks();
    const int32_t mode = links.islandMode();
    // The load below blocks, and its time must not count as game time. Nothing returns between
    // here and EndPause, and a new early exit would have to end the pause too.
    CTimer::BeginPause();
    CGame::currLevel = level;
    if (mode == 0) {
        links.setEffectsVolume(0);
        links.stopPadVibration();
        links.serviceAudio();
        // Mode 0 holds one level at a time: everything of the level being left is removed before
        // the new one loads, so the two need not fit in memory together.
        RemoveBigBuildingsOfOtherLevels(level);
        if (level != 1)
            RemoveLevelObjects(1);
        if (level != 2)
            RemoveLevelObjects(2);
    }
    links.loadSplash(level);
    if (mode == 1) {
        // Mode 1 only swaps the island LOD: the new level's is requested and the other one
        // dropped. Mode 2 has nothing to swap.
        RemoveUnusedIslands(level);
        SceneRequestIslandLod(level);
    } else if (mode == 0) {
        CVector camera, forward;
        // Without a camera there is no position to test draw range from, so no big buildings are
        // requested here.
        if (links.getCamera(&camera, &forward))
            RequestBigBuildingsAround(level, camera);
    }
    FlushRequests(false);
    CTimer::EndPause();
    // Only mode 0 silenced the effects, so only mode 0 restores them.
    if (mode == 0)
        links.setEffectsVolume(127);
}

void CStreaming::RemoveEntityRwObjects(int32_t newArea)
{
    // Must be called before CGame::currArea changes, since equal areas mean there is nothing to
    // do.
    if (newArea == kSceneEveryArea || newArea == CGame::currArea)
        return;
    auto process = [](CEntity* e) {
        // Long-range big buildings keep their objects across areas. For the rest the entity's own
        // area is not looked at: each object goes, and those of the new area have to be made
        // again.
        if (!e->m_rwObject || (e->m_flags.isBigBuilding && !e->m_flags.bigBuildingShortRange))
            return;
        // Reached only by short-range big buildings. Their model is requested before the object
        // goes, so it is asked for even when the entity is being rendered and keeps its object.
        if (e->m_flags.isBigBuilding)
            RequestModel(e->m_modelIndex, 0);
        if (!e->m_flags.isBeingRendered)
            e->DeleteRwObject();
    };
    SceneForEachBuilding(process);
    if (CTreadablePool* pool = CPools::GetTreadablePool())
        for (int32_t i = pool->GetSize() - 1; i >= 0; --i)
            if (CBuilding* b = pool->GetSlot(i))
                process(b);
    if (CDummyPool* pool = CPools::GetDummyPool())
        for (int32_t i = pool->GetSize() - 1; i >= 0; --i)
            if (CDummy* d = pool->GetSlot(i))
                process(d);
}

// ---- 6. Special characters ----

void CStreaming::RequestSpecialChar(int32_t id, const char* name, int32_t flags)
{
    CBaseModelInfo* mi = StreamId_IsModel(id) ? CModelInfo::GetModelInfo(id) : nullptr;
    // strnlen stops at kModelNameSize, so an unterminated name is not read beyond that. A length
    // equal to the limit leaves no room for the terminator and is refused.
    const size_t length = name ? strnlen(name, kModelNameSize) : 0;
    if (!mi || length == 0 || length >= kModelNameSize) {
        DebugLog("[Error]: streaming: special model %d refused\n", id);
        return;
    }
    // The slot already carries this character, compared without case, so its model and objects
    // stay and only the request is made.
    if (strcasecmp(mi->GetModelName(), name) == 0) {
        RequestModel(id, flags);
        return;
    }
    // Objects still built from the old model have to go before the slot is given another one.
    if (mi->m_refCount > 0)
        Streaming_GetLinks().removeObjectsOfModel(id);

    char oldName[kModelNameSize];
    // Copied because SetModelName replaces the text, while the old name is still needed to find
    // its dictionary.
    std::memcpy(oldName, mi->GetModelName(), sizeof(oldName));
    oldName[kModelNameSize - 1] = '\0';
    mi->SetModelName(name);
    // The old model's dictionary outlives the removal: the new model may share it.
    const int32_t oldTxd = oldName[0] != '\0' ? CTxdStore::FindSlotByName(oldName) : -1;
    if (oldTxd >= 0) {
        // The extra reference keeps the count above 0 while RemoveModel lets go of its own; it is
        // given back straight after.
        CTxdStore::AddRef(oldTxd);
        RemoveModel(id);
        CTxdStore::DecrementRef(oldTxd);
    } else {
        RemoveModel(id);
    }

    int32_t position = 0, size = 0;
    const bool found = NameTable_Find(&ms_directory, name, &position, &size);
    // Cleared only after RemoveModel, which still sees the old slot. The dictionary is then chosen
    // by name, with "generic" when none is registered under the new one.
    mi->m_txdSlot = -1;
    mi->SetTexDictionary(CTxdStore::FindSlotByName(name) >= 0 ? name : "generic");
    if (found) {
        // Points the record at the new character's data. This has to happen before RequestModel,
        // which queues a read from that place.
        ms_records[id].position = static_cast<uint32_t>(position);
        ms_records[id].size = static_cast<uint32_t>(size);
    }
    RequestModel(id, flags);
}
