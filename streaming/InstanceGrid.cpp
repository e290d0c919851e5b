// The instance files and the deferred instance grid.
//
// 1. What the grid asks of streaming and the collision store
// 2. Cells and records
// 3. The instance file
// 4. One instance: a building or a dummy
// 5. Loading and unloading cells
// 6. The frame: cells around the camera, the unload pass, the ped-model sweep

#include "streaming/InstanceGrid.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "src/core/DebugLog.h"
#include "src/core/HookRegistry.h"
#include "src/core/Pools.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/world/Building.h"
#include "src/world/Dummy.h"
#include "src/world/Object.h"
#include "src/world/World.h"
#include "src/world/Zones.h"
#include "streaming/ColModel.h"
#include "streaming/CollisionStore.h"
#include "streaming/FileLoader.h"
#include "streaming/FileMgr.h"
#include "streaming/Streaming.h"
#include "streaming/StreamingServices.h"

// Turns the placed-model lines of instance files into world entities only while the camera is near
// them. LoadScene checks each line and files it as a plain record under the cell of its position;
// no entity exists yet. Each frame the cells around the camera are marked and filled through
// CreateInstance, then a pass over the whole grid destroys the entities of loaded cells left
// unmarked. An entity is tied to its cell by the cell's address in this static array. Loading must
// precede unloading within a frame, because the unload pass consumes the marks that loading sets.
CInstanceCell InstanceGrid::ms_cells[kInstanceGridSize * kInstanceGridSize];
int32_t InstanceGrid::ms_pedSweepCursor = 0;

// 1. Streaming and the collision store ---------------------------------------------------

namespace {

bool InstanceGridHasFileData(int32_t id) { return CStreaming::HasFileData(id); }
// Kept records (keep-loaded or keep-owned) are never removed by the grid.
bool InstanceGridModelIsKept(int32_t id)
{
    const CStreamRecord* record = CStreaming::GetRecord(id);
    // An id without a record counts as kept, so UnloadCell never asks streaming to remove it.
    return !record || (record->flags & STREAMFLAGS_KEPT) != 0;
}
// A ped model that is loaded (or on its way) and not kept loaded.
bool InstanceGridPedModelRemovable(int32_t id)
{
    const CStreamRecord* record = CStreaming::GetRecord(id);
    return record && !(record->flags & STREAMFLAGS_KEEP_LOADED) && record->loadState != STREAMSTATE_NOT_LOADED;
}
void InstanceGridRemoveModel(int32_t id) { CStreaming::RemoveModel(id); }
CRect* InstanceGridCollisionArea(int32_t slot) { return CCollisionStore::GetArea(slot); }

bool InstanceGridCameraPosition(CVector* position)
{
    CVector forward;
    return Streaming_GetLinks().getCamera(position, &forward);
}

}  // namespace

// 2. Cells and records -------------------------------------------------------------------

int32_t InstanceGrid::CellIndex(float coordinate)
{
    const float cell = (coordinate - static_cast<float>(-4000)) / static_cast<float>(kInstanceCellSize);
    // The range is tested before the cast because converting a NaN or an out-of-range float to an
    // integer is undefined. With 200-unit cells, 150 gives 20.75 and column 20, while 4000 gives
    // exactly 40 and is already off the grid.
    if (cell > -1.0f && cell < static_cast<float>(kInstanceGridSize))
        return static_cast<int32_t>(cell);  // toward zero: -0.5 is column 0
    return cell <= -1.0f ? -1 : kInstanceGridSize;
}

CInstanceCell* InstanceGrid::GetCell(int32_t x, int32_t y)
{
    if (x < 0 || x >= kInstanceGridSize || y < 0 || y >= kInstanceGridSize)
        return nullptr;
    return &ms_cells[x * kInstanceGridSize + y];  // column by column
}

bool InstanceGrid::AddInstance(const CInstanceRecord& record)
{
    CInstanceCell* cell = GetCell(CellIndex(record.x), CellIndex(record.y));
    if (!cell) {
        DebugLog("[Debug]: instance of model %d at (%.0f, %.0f) lies off the map, dropped\n", record.modelId,
                 static_cast<double>(record.x), static_cast<double>(record.y));
        return false;
    }
    if (cell->count >= kInstanceCellCapacity) {
        DebugLog("[Debug]: instance of model %d at (%.0f, %.0f): its cell is full, dropped\n", record.modelId,
                 static_cast<double>(record.x), static_cast<double>(record.y));
        return false;
    }
    // Only the record is stored. If the cell is already loaded, LoadCell returns early for it, so
    // the new instance appears only after the cell has been unloaded and loaded again.
    cell->records.push_back(record);
    cell->count = cell->records.size();
    return true;
}

// Resets the bookkeeping only: entities already built from a loaded cell are not destroyed here,
// and with loaded at 0 the unload pass will no longer look for them.
void InstanceGrid::Clear()
{
    for (CInstanceCell& cell : ms_cells) {
        cell.loaded = 0;
        cell.count = 0;
        cell.firstBuilding = cell.lastBuilding = cell.firstDummy = cell.lastDummy = 0;
        cell.seen = 0;
        // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
        std::vector<CInstanceRecord>().swap(cell.records);
    }
    ms_pedSweepCursor = 0;
}

// 3. The instance file -------------------------------------------------------------------

namespace {

enum { kInstanceFieldSize = 256 };  // no field of a normalised line is longer

bool InstanceRecordIsFinite(const CInstanceRecord& r)
{
    for (float f : {r.x, r.y, r.z, r.rx, r.ry, r.rz, r.rw})
        if (!std::isfinite(f))
            return false;
    return true;
}

}  // namespace

void (*CFileLoader::ms_sceneCarLine)(const char* line) = nullptr;
GAME_HOOK("CFileLoader::ms_sceneCarLine", CFileLoader::ms_sceneCarLine);

// Reads the file as a small state machine: outside a section only a known four-letter header has
// an effect, inside one each line is data until "end". Only "inst" lines become records here;
// "cars" lines go to the hook when one is set, and lines of the other sections are skipped.
void CFileLoader::LoadScene(const char* path)
{
    DebugLog("[Debug]: Creating objects from %s...\n", path);
    const int32_t file = CFileManager::OpenFile(path, "rb");
    if (!file)
        return;
    static constexpr const char* kSceneSections[] = {"inst", "zone", "cull", "occl", "pick", "path", "cars"};
    const char* section = nullptr;
    while (const char* line = ReadDataLine(file)) {
        if (*line == '\0' || *line == '#')
            continue;
        if (!section) {
            for (const char* known : kSceneSections)
                if (strncmp(line, known, 4) == 0)
                    section = known;
            continue;
        }
        if (strncmp(line, "end", 3) == 0) {
            section = nullptr;
            continue;
        }
        if (strcmp(section, "cars") == 0 && ms_sceneCarLine) {
            ms_sceneCarLine(line);
            continue;
        }
        if (strcmp(section, "inst") != 0)
            continue;
        CInstanceRecord record{};
        char name[kInstanceFieldSize];
        int32_t unused = 0;
        // All eleven values must parse or the line is skipped; the last one is read only to make
        // up that count. The width 255 leaves room for the terminator in name.
        if (sscanf(line, "%d %255s %d %f %f %f %f %f %f %f %d", &record.modelId, name, &record.interior, &record.x,
                   &record.y, &record.z, &record.rx, &record.ry, &record.rz, &record.rw, &unused) < 11)
            continue;
        // The %f conversion accepts "nan" and "inf" as numbers, so a line can parse completely and
        // still hold a placement that would spoil the matrix.
        if (!InstanceRecordIsFinite(record)) {
            DebugLog("[Debug]: instance of model %d has no finite placement, dropped\n", record.modelId);
            continue;
        }
        CBaseModelInfo* info = CModelInfo::GetModelInfo(record.modelId);
        if (!info) {
            DebugLog("[Debug]: NO SUCH OBJECT %d\n", record.modelId);
            continue;
        }
        // Set before the collision test, so a model counts as placed even when its instance is
        // then dropped for lack of a collision model.
        info->m_isPlaced = 1;
        if (info->m_colModel)
            InstanceGrid::AddInstance(record);
        else
            DebugLog("[Debug]: no col %d\n", record.modelId);
    }
    CFileManager::CloseFile(file);
    DebugLog("[Debug]: Finished loading IPL\n");
}

// 4. One instance ------------------------------------------------------------------------

namespace {

bool InstanceIsSimpleKind(const CBaseModelInfo* info)
{
    return info->m_type == MITYPE_SIMPLE || info->m_type == MITYPE_TIME || info->m_type == MITYPE_WEAPON;
}

void InstanceGridPlace(CEntity* entity, const CInstanceRecord& record)
{
    RwMatrix* engine = RwMatrixCreate();
    if (!engine)
        return;
    // A quaternion a little off unit length must not make acos fail.
    const float w = std::fmin(1.0f, std::fmax(-1.0f, record.rw));
    const RwV3d axis = {record.rx, record.ry, record.rz};
    const RwV3d position = {record.x, record.y, record.z};
    // The quaternion's w is the cosine of half the angle, and the sign is turned round for the
    // engine's rotation. For w = 0.7071 acos gives 45 degrees, so the matrix turns by -90. The
    // rotation replaces the matrix contents and must come first; the translation is then applied
    // after it, so the position itself is not rotated.
    RwMatrixRotate(engine, &axis, -(2.0f * std::acos(w)) * 180.0f / 3.14159265f, rwCOMBINEREPLACE);
    RwMatrixTranslate(engine, &position, rwCOMBINEPOSTCONCAT);
    const CMatrix placed(engine, true);  // copies the rows, destroys the engine matrix
    entity->m_matrix = placed;
}

}  // namespace

// Builds one entity: a dummy when the model has object data, otherwise a building. Null means an
// unknown model or a full pool, and LoadCell then goes on to the next record. A missing collision
// model or missing file data is only logged. The caller sets the link to the cell.
CEntity* CFileLoader::CreateInstance(const CInstanceRecord& record)
{
    CBaseModelInfo* info = CModelInfo::GetModelInfo(record.modelId);
    if (!info) {
        DebugLog("[Debug]: Cannot find object %d\n", record.modelId);
        return nullptr;
    }
    if (!info->m_colModel)
        DebugLog("[Debug]: no col %d\n", record.modelId);
    if (!InstanceGridHasFileData(record.modelId))
        DebugLog("[Debug]: Not in cdimage %s\n", info->GetModelName());

    const CVector position(record.x, record.y, record.z);
    if (info->m_objectDataIndex != -1) {
        CDummyObject* dummy = new CDummyObject();
        if (!dummy) {
            DebugLog("[Debug]: dummy pool full, instance of model %d dropped\n", record.modelId);
            return nullptr;
        }
        dummy->SetModelIndexNoCreate(record.modelId);
        InstanceGridPlace(dummy, record);
        CWorld::Add(dummy);
        dummy->m_level = static_cast<uint8_t>(CZones::FindZoneAt(position));
        dummy->m_area = static_cast<uint8_t>(record.interior);
        return dummy;
    }

    CBuilding* building = new CBuilding();
    if (!building) {
        DebugLog("[Debug]: building pool full, instance of model %d dropped\n", record.modelId);
        return nullptr;
    }
    building->SetModelIndexNoCreate(record.modelId);
    InstanceGridPlace(building, record);
    building->m_level = static_cast<uint8_t>(CZones::FindZoneAt(position));
    building->m_area = static_cast<uint8_t>(record.interior);
    // The flags exist only in CSimpleModelInfo, so the type is checked before the cast. Weapon
    // models share that class but are left out of this step.
    if (info->m_type == MITYPE_SIMPLE || info->m_type == MITYPE_TIME) {
        const uint16_t flags = static_cast<CSimpleModelInfo*>(info)->m_flags;
        if (flags & SIMPLE_BIG_BUILDING)
            building->SetLevelFromModel();
        if (flags & 0x0100)
            building->m_flags.bit35 = true;
    }
    // A model whose largest drawing distance is below 2 is hidden, yet it is still added to the
    // world and keeps its collision.
    if (InstanceIsSimpleKind(info) && static_cast<CSimpleModelInfo*>(info)->GetLargestLodDistance() < 2.0f)
        building->m_flags.isVisible = false;
    CWorld::Add(building);

    if (const CColModel* col = info->m_colModel) {
        // A building with real collision shapes stretches the area of its collision slot over its
        // own bounds, so the area covers every such building created so far. Slot 0, the generic
        // one, is left out. A collision model with no shapes switches collision off for the
        // building instead.
        if (col->numSpheres > 0 || col->numBoxes > 0 || col->numTriangles > 0) {
            if (col->colStoreSlot != 0)
                if (CRect* area = InstanceGridCollisionArea(col->colStoreSlot)) {
                    const CRect bounds = building->GetBoundRect();
                    area->ContainPoint(bounds.left, bounds.top);
                    area->ContainPoint(bounds.right, bounds.bottom);
                }
        } else {
            building->m_flags.usesCollision = false;
        }
        // Uses the lowest point of the unrotated model box: at height 3 with a box bottom of -5
        // the sum is -2, which is below sea level.
        if (building->GetPosition().z + col->boundingBox.min.z < 0.0f)
            building->m_flags.belowSeaLevel = true;
    }
    return building;
}

// 5. Loading and unloading cells ---------------------------------------------------------

namespace {

// The address works as an identifier because the cells sit in a static array and never move.
uint64_t InstanceCellLink(const CInstanceCell* cell) { return reinterpret_cast<uintptr_t>(cell); }

// Stretches the range to include index; a negative index is ignored. Cells start at 0..0, so
// noting slots 40 and 75 leaves 0..75. The range is not narrowed on unload, which is why the walk
// must also compare links.
void InstanceCellWiden(int16_t& first, int16_t& last, int32_t index)
{
    if (index < 0)
        return;
    if (index < first)
        first = static_cast<int16_t>(index);
    if (index > last)
        last = static_cast<int16_t>(index);
}

void InstanceCellNote(CInstanceCell& cell, CEntity* entity)
{
    entity->m_dummyLink = InstanceCellLink(&cell);
    if (entity->IsDummy())
        InstanceCellWiden(cell.firstDummy, cell.lastDummy,
                          CPools::GetDummyPool()->GetJustIndex(static_cast<CDummy*>(entity)));
    else if (entity->IsBuilding())
        InstanceCellWiden(cell.firstBuilding, cell.lastBuilding,
                          CPools::GetBuildingPool()->GetJustIndex(static_cast<CBuilding*>(entity)));
}

}  // namespace

void InstanceGrid::LoadCell(int32_t x, int32_t y)
{
    CInstanceCell* cell = GetCell(x, y);
    if (!cell)
        return;
    // Set even when the cell is already loaded: this mark is what keeps the cell through the
    // unload pass of the same frame.
    cell->seen = 1;
    if (cell->loaded)
        return;
    // Set before the records are built, so a record whose entity could not be made is not tried
    // again until the cell has been unloaded and reloaded.
    cell->loaded = 1;
    for (const CInstanceRecord& record : cell->records) {
        CEntity* entity = CFileLoader::CreateInstance(record);
        if (!entity)
            continue;
        InstanceCellNote(*cell, entity);
        CBaseModelInfo* info = CModelInfo::GetModelInfo(record.modelId);
        if (!info || !InstanceIsSimpleKind(info))
            continue;
        const int32_t lodId = static_cast<CSimpleModelInfo*>(info)->m_lodModelId;
        const CBaseModelInfo* lod = lodId != 0 ? CModelInfo::GetModelInfo(lodId) : nullptr;
        if (!lod || !lod->m_colModel)
            continue;
        // The level-of-detail model gets the same position, rotation and interior; only the model
        // id differs. It is noted under the same cell, so both entities disappear together.
        CInstanceRecord lodRecord = record;
        lodRecord.modelId = lodId;
        if (CEntity* lodEntity = CFileLoader::CreateInstance(lodRecord)) {
            lodEntity->m_hidingEntity = entity;
            InstanceCellNote(*cell, lodEntity);
        }
    }
}

// Keeps a marked cell but clears its mark, so a cell must be marked again by LoadCell every frame
// to survive. A cell loaded in one frame and not reached in the next is destroyed in that next
// frame.
void InstanceGrid::UnloadCell(int32_t x, int32_t y)
{
    CInstanceCell* cell = GetCell(x, y);
    if (!cell)
        return;
    if (cell->seen) {
        cell->seen = 0;
        return;
    }
    if (!cell->loaded)
        return;
    cell->loaded = 0;
    const uint64_t link = InstanceCellLink(cell);

    CBuildingPool* buildings = CPools::GetBuildingPool();
    for (int32_t i = cell->firstBuilding; buildings && i <= cell->lastBuilding; ++i) {
        CBuilding* building = buildings->GetSlot(i);
        // The slot range can contain buildings of other cells, so only the link decides ownership.
        if (!building || building->m_dummyLink != link)
            continue;
        // The id is saved because the building is gone when its model is examined. Testing the
        // count after the delete leaves only the remaining users, and the model is removed only
        // when there are none and its record is not kept.
        const int32_t modelId = building->m_modelIndex;
        CWorld::Remove(building);
        delete building;
        const CBaseModelInfo* info = CModelInfo::GetModelInfo(modelId);
        if (info && info->m_refCount == 0 && !InstanceGridModelIsKept(modelId))
            InstanceGridRemoveModel(modelId);
    }
    // Objects made from this cell's dummies carry its link and go with it.
    CObjectPool* objects = CPools::GetObjectPool();
    // Cells record no slot range for objects, so the whole pool is walked.
    for (int32_t i = 0; objects && i < objects->GetSize(); ++i) {
        CObject* object = objects->GetSlot(i);
        if (!object || object->m_dummyLink != link)
            continue;
        CWorld::Remove(object);
        delete object;
    }
    CDummyPool* dummies = CPools::GetDummyPool();
    for (int32_t i = 0; dummies && i < dummies->GetSize(); ++i) {
        CDummy* dummy = dummies->GetSlot(i);
        if (!dummy || dummy->m_dummyLink != link)
            continue;
        CWorld::Remove(dummy);
        delete dummy;
    }
}

// 6. The frame ---------------------------------------------------------------------------

void InstanceGrid::Update()
{
    CVector camera(0.0f, 0.0f, 0.0f);
    // Without a camera position the whole frame step is skipped: nothing is loaded or unloaded and
    // the ped sweep does not advance.
    if (!InstanceGridCameraPosition(&camera))
        return;
    UpdateAround(camera);
}

void InstanceGrid::UpdateAround(const CVector& position)
{
    const float step = static_cast<float>(kInstanceCellSize);
    const int32_t cx = CellIndex(position.x), cy = CellIndex(position.y);
    // Neighbours are found by shifting the position one cell size. At x = 150 the columns are 19,
    // 20 and 21. At the border an index may be -1 or 40, which LoadCell ignores, or repeat: x =
    // -3950 gives column 0 for both centre and left, and the second load merely sets the mark
    // again.
    const int32_t left = CellIndex(position.x - step), right = CellIndex(position.x + step);
    const int32_t below = CellIndex(position.y - step), above = CellIndex(position.y + step);
    LoadCell(cx, cy);
    LoadCell(cx, above);
    LoadCell(cx, below);
    LoadCell(right, cy);
    LoadCell(right, above);
    LoadCell(right, below);
    LoadCell(left, cy);
    LoadCell(left, above);
    LoadCell(left, below);

    // Must follow the loads above; run first, it would find the marks already cleared by the
    // previous frame and destroy the cells still in use.
    for (int32_t x = 0; x < kInstanceGridSize; ++x)
        for (int32_t y = 0; y < kInstanceGridSize; ++y)
            UnloadCell(x, y);

    // Ped models nothing uses any more, a hundred ids a frame; the last id checked is
    // where the next frame starts.
    int32_t id = ms_pedSweepCursor;
    int32_t last = id;
    // Starting from 0, one frame checks ids 0 to 99 and the next 99 to 198, so the sweep advances
    // by 99 ids a frame.
    for (int32_t checked = 0; checked < kInstancePedSweepStep && id < kNumModelInfos; ++checked, ++id) {
        last = id;
        const CBaseModelInfo* info = CModelInfo::GetModelInfo(id);
        if (info && info->m_type == MITYPE_PED && info->m_refCount == 0 && InstanceGridPedModelRemovable(id))
            InstanceGridRemoveModel(id);
    }
    // Once the last model id has been checked the sweep starts over from 0, even if fewer than a
    // hundred ids were checked in this frame.
    ms_pedSweepCursor = (id >= kNumModelInfos || last == kNumModelInfos - 1) ? 0 : last;
}
