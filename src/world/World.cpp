// The sector grid, the world-wide lists, the scan code, and the world's add and remove.
//
// 1. Pointer lists and entry-info lists
// 2. Sector indices
// 3. Add and remove
// 4. Scan codes, shutdown, game-start steps

#include "src/world/World.h"

#include <cmath>

#include "src/audio/DMAudio.h"
#include "src/core/EventList.h"
#include "src/core/Pools.h"
#include "src/core/PtrNode.h"
#include "src/core/Rect.h"
#include "src/peds/Ped.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/Entity.h"
#include "src/world/Object.h"
#include "src/world/SectorCells.h"
#include "src/world/Physical.h"
#include "src/world/References.h"
#include "src/world/Zones.h"

// Stored row by row: sector (x, y) is at y * kNumSectorsX + x.
CSector CWorld::ms_aSectors[kNumSectorsY * kNumSectorsX];
CPtrList CWorld::ms_bigBuildingsList[kNumLevels];
CPtrList CWorld::ms_listMovingEntityPtrs;
bool CWorld::ms_noCollisionTorque = false;
uint16_t CWorld::ms_nCurrentScanCode = 0;

// 1. Pointer lists and entry-info lists ---------------------------------------------

CPtrNode* CPtrList::InsertItem(void* item)
{
    CPtrNode* node = new CPtrNode;
    if (!node)
        return nullptr;
    node->m_item = item;
    node->m_prev = nullptr;
    node->m_next = first;
    if (first)
        first->m_prev = node;
    first = node;
    return node;
}

// The node must belong to this list: a node without a predecessor is taken for the head, and first
// is moved on.
void CPtrList::DeleteNode(CPtrNode* node)
{
    // Done while the node can still be read, so that a walk under way goes on with a live node or
    // null.
    if (node == walkNext)
        walkNext = node->m_next;
    if (node->m_prev)
        node->m_prev->m_next = node->m_next;
    else
        first = node->m_next;
    if (node->m_next)
        node->m_next->m_prev = node->m_prev;
    delete node;
}

int32_t CPtrList::RemoveItem(void* item)
{
    int32_t removed = 0;
    for (CPtrNode* node = first; node;) {
        // Read before the node can be freed. The walk goes on to the end after a match, so
        // duplicates go as well.
        CPtrNode* next = node->m_next;
        if (node->m_item == item) {
            DeleteNode(node);
            ++removed;
        }
        node = next;
    }
    return removed;
}

void CPtrList::Flush()
{
    // Going through DeleteNode also carries walkNext along to null if it named a node of this
    // list.
    while (first)
        DeleteNode(first);
}

int32_t CPtrList::CountItem(const void* item) const
{
    int32_t count = 0;
    for (CPtrNode* node = first; node; node = node->m_next)
        count += node->m_item == item ? 1 : 0;
    return count;
}

int32_t CPtrList::Count() const
{
    int32_t count = 0;
    for (CPtrNode* node = first; node; node = node->m_next)
        ++count;
    return count;
}

// Being noexcept, a null return makes the new expression yield null without touching memory; the
// check in CEntryInfoList::InsertItem depends on that.
void* CEntryInfoNode::operator new(size_t) noexcept
{
    CEntryInfoNodePool* pool = CPools::GetEntryInfoNodePool();
    return pool ? pool->New() : nullptr;
}

void CEntryInfoNode::operator delete(void* node) noexcept
{
    if (CEntryInfoNodePool* pool = CPools::GetEntryInfoNodePool())
        pool->Delete(static_cast<CEntryInfoNode*>(node));
}

bool CEntryInfoList::InsertItem(CPtrList* list, CPtrNode* node, CSector* sector)
{
    CEntryInfoNode* entry = new CEntryInfoNode;
    // Nothing is undone on failure: the pointer node stays linked in its list, and the caller has
    // to deal with it.
    if (!entry)
        return false;
    entry->m_list = list;
    entry->m_listNode = node;
    entry->m_sector = sector;
    entry->m_prev = nullptr;
    entry->m_next = first;
    if (first)
        first->m_prev = entry;
    first = entry;
    return true;
}

void CEntryInfoList::Flush()
{
    // Takes the entry off the head before freeing it. Each pointer node must still be linked in
    // the list its entry names, because DeleteNode reads its neighbours and then frees it.
    while (CEntryInfoNode* entry = first) {
        first = entry->m_next;
        entry->m_list->DeleteNode(entry->m_listNode);
        delete entry;
    }
}

int32_t CEntryInfoList::Count() const
{
    int32_t count = 0;
    for (CEntryInfoNode* entry = first; entry; entry = entry->m_next)
        ++count;
    return count;
}

// 2. Sector indices -----------------------------------------------------------------

namespace {

// (coordinate + 4000) / 50 truncated toward zero; NaN and values beyond any map go to
// a far index instead of an undefined conversion.
int32_t WorldSectorIndex(float coordinate)
{
    float f = (coordinate - kWorldMin) / kSectorSize;
    // Written as a negation because comparisons with NaN are false, which sends NaN to the low
    // end. In the normal range, 125 gives 4125 / 50 = 82.5 and so index 82, while -4050 is the
    // first whole step below the grid and gives -1.
    if (!(f > -1.0e6f))
        f = -1.0e6f;
    else if (f > 1.0e6f)
        f = 1.0e6f;
    return static_cast<int32_t>(f);
}

int32_t WorldClampSector(int32_t i, int32_t count) { return i < 0 ? 0 : (i >= count ? count - 1 : i); }

// Peds and vehicles carry an audio entity; neither kind exists yet.
int32_t WorldAudioEntityOf(const CEntity*) { return -1; }

}  // namespace

int32_t CWorld::GetSectorIndexX(float x) { return WorldSectorIndex(x); }
int32_t CWorld::GetSectorIndexY(float y) { return WorldSectorIndex(y); }

CSector* CWorld::GetSector(int32_t x, int32_t y)
{
    // Each index is clamped by itself: (200, 3) becomes (159, 3), entry 3 * 160 + 159 = 639.
    return &ms_aSectors[WorldClampSector(y, kNumSectorsY) * kNumSectorsX + WorldClampSector(x, kNumSectorsX)];
}

// Levels come from the map zones (always 0 today); anything else would index past the
// three lists, so it is taken as level 0.
CPtrList& CWorld::GetBigBuildingList(int32_t level)
{
    return ms_bigBuildingsList[level >= 0 && level < kNumLevels ? level : 0];
}

// Ranges are cut one past the grid on each side: every folded cell names sector (0, 0),
// so the cut changes no membership, and a wild bound cannot make the walk run for
// millions of cells.
void CWorld::ForEachSectorOfRect(const CRect& rect, SectorVisitor visit, void* context)
{
    // SectorCells::File cuts with the same limits so that Filed::InSector agrees with this walk;
    // change both together.
    auto cut = [](int32_t i) { return i < -1 ? -1 : (i > kNumSectorsX ? kNumSectorsX : i); };
    const int32_t x0 = cut(GetSectorIndexX(rect.left));
    const int32_t x1 = cut(GetSectorIndexX(rect.right));
    const int32_t y0 = cut(GetSectorIndexY(rect.top));
    const int32_t y1 = cut(GetSectorIndexY(rect.bottom));
    // The centre is cut like the edges, so it can match a folded cell. If it falls in a negative
    // row or column, no visit is marked as centre.
    const int32_t cx = cut(GetSectorIndexX((rect.left + rect.right) * 0.5f));
    const int32_t cy = cut(GetSectorIndexY((rect.top + rect.bottom) * 0.5f));
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) {
            if (x < 0 || y < 0)
                continue;
            // One call can visit sector (0, 0) several times: column 160 over rows 10 to 12 gives
            // three visits, so visitors must cope with repeats.
            const bool folded = x >= kNumSectorsX || y >= kNumSectorsY;
            visit(GetSector(folded ? 0 : x, folded ? 0 : y), x == cx && y == cy, context);
        }
    }
}

// 3. Add and remove -----------------------------------------------------------------

namespace {

bool WorldTakesPartInProcess(const CEntity* entity)
{
    return !entity->IsBuilding() && !entity->IsDummy() && !entity->m_flags.isStatic && !entity->m_flags.neverMoves;
}

}  // namespace

void CWorld::Add(CEntity* entity)
{
    if (entity->IsVehicle() || entity->IsPed())
        DMAudio::Instance().SetAudioEntityActive(WorldAudioEntityOf(entity), true);
    // Big buildings go into their level's list instead of the sector lists. Remove picks the list
    // from m_level again, so the level must not change in between.
    if (entity->m_flags.isBigBuilding)
        GetBigBuildingList(entity->m_level).InsertItem(entity);
    else
        entity->Add();
    if (WorldTakesPartInProcess(entity)) {
        // A physical remembers its node so that leaving the list needs no search.
        if (CPhysical* physical = dynamic_cast<CPhysical*>(entity))
            physical->AddToMovingList();
        else
            ms_listMovingEntityPtrs.InsertItem(entity);
    }
}

void CWorld::Remove(CEntity* entity)
{
    if (entity->IsVehicle() || entity->IsPed())
        DMAudio::Instance().SetAudioEntityActive(WorldAudioEntityOf(entity), false);
    if (entity->m_flags.isBigBuilding)
        GetBigBuildingList(entity->m_level).RemoveItem(entity);
    else
        entity->Remove();
    // Asked of a physical whatever its flags say now, since it may have turned static after it was
    // added. Other entities are searched for in the list only if they pass the same test as in
    // Add.
    if (CPhysical* physical = dynamic_cast<CPhysical*>(entity))
        physical->RemoveFromMovingList();
    else if (WorldTakesPartInProcess(entity))
        ms_listMovingEntityPtrs.RemoveItem(entity);
}

// Walks the ped, vehicle and object pools, passing over empty slots, pools that do not exist and
// the entity itself. A link left behind would point at an entity that is gone.
void CWorld::RemoveEntityReferences(CEntity* entity)
{
    if (CPedPool* peds = CPools::GetPedPool())
        for (int32_t i = peds->GetSize() - 1; i >= 0; --i)
            if (CPed* ped = peds->GetSlot(i); ped && ped != entity) {
                ped->RemoveCollisionRecord(entity);
                if (ped->m_groundEntity == entity)
                    ped->m_groundEntity = nullptr;
            }
    if (CVehiclePool* vehicles = CPools::GetVehiclePool())
        for (int32_t i = vehicles->GetSize() - 1; i >= 0; --i)
            if (CVehicle* vehicle = vehicles->GetSlot(i); vehicle && vehicle != entity) {
                vehicle->RemoveCollisionRecord(entity);
                vehicle->RemoveRefsToVehicle(entity);
            }
    if (CObjectPool* objects = CPools::GetObjectPool())
        for (int32_t i = objects->GetSize() - 1; i >= 0; --i)
            if (CObject* object = objects->GetSlot(i); object && object != entity)
                object->RemoveCollisionRecord(entity);
}

// 4. Scan codes, shutdown, game-start steps -----------------------------------------

void CWorld::AdvanceScanCode()
{
    // The code has 16 bits, so 65535 wraps to 0. Old stamps could then equal codes handed out
    // again, so they are wiped first. The count resumes at 1 because wiped entities carry 0 and
    // would otherwise look already tested.
    if (++ms_nCurrentScanCode == 0) {
        ClearScanCodes();
        ms_nCurrentScanCode = 1;
    }
}

// Main lists only: whatever is in an overlap list is in some sector's main list too.
void CWorld::ClearScanCodes()
{
    static constexpr int32_t kMainLists[] = {SECTOR_BUILDINGS, SECTOR_VEHICLES, SECTOR_PEDS, SECTOR_OBJECTS,
                                             SECTOR_DUMMIES};
    // Goes through all 160 * 160 = 25600 sectors, a cost AdvanceScanCode meets once in 65535
    // steps.
    for (CSector& sector : ms_aSectors)
        for (int32_t list : kMainLists)
            for (CPtrNode* node = sector.m_lists[list].first; node; node = node->m_next)
                static_cast<CEntity*>(node->m_item)->m_scanCode = 0;
}

void CWorld::ShutDown()
{
    for (CPtrList& list : ms_bigBuildingsList)
        list.Flush();
    ms_listMovingEntityPtrs.Flush();
    for (int32_t s = kNumSectorsX * kNumSectorsY - 1; s >= 0; --s)
        for (int32_t l = NUM_SECTOR_LISTS - 1; l >= 0; --l)
            ms_aSectors[s].m_lists[l].Flush();
    // Resets the filing pointer inside each filed entity, so the entities must outlive this call.
    SectorCells::Clear();
    ms_nCurrentScanCode = 0;
}

// Leaves the lists and the scan code alone: as statics they start out empty and zero, and ShutDown
// brings them back to that.
void WorldLists_Initialise()
{
    CObject::InstallCollisionHooks();
    CReferences::Init();
    CAttributeZones::Init();
    CZones::Init();
}

namespace {

void WorldEventPosition(const CEntity* entity, float* x, float* y, float* z)
{
    const CVector& p = entity->GetPosition();
    *x = p.x;
    *y = p.y;
    *z = p.z;
}

void WorldEventRegisterReference(CEntity* entity, CEntity** slot) { entity->RegisterReference(slot); }

// Gives 0 for a null entity, for a kind that does not match the entity and for one outside its
// pool, so callers see a single value for no reference.
int32_t WorldEventPoolRef(int32_t kind, CEntity* entity)
{
    if (!entity)
        return 0;
    int32_t ref = -1;
    // Type and pool membership are tested before the cast and the lookup; the order of the
    // conditions matters, as each guards the next.
    if (kind == EVENT_ENTITY_PED && entity->IsPed() && CPed::IsInItsPool(entity))
        ref = CPools::GetPedRef(static_cast<CPed*>(entity));
    else if (kind == EVENT_ENTITY_VEHICLE && CPools::IsInVehiclePool(entity))
        ref = CPools::GetVehicleRef(static_cast<const CVehicle*>(entity));
    else if (kind == EVENT_ENTITY_OBJECT && entity->IsObject() && CPools::GetObjectPool() &&
             CPools::GetObjectPool()->Contains(static_cast<const CObject*>(entity)))
        ref = CPools::GetObjectRef(static_cast<const CObject*>(entity));
    // Covers both the -1 set above and a negative answer from the pool lookups.
    return ref < 0 ? 0 : ref;
}

}  // namespace

void World_InstallEventListHooks()
{
    // Value-initialised, so a hook that is not assigned below stays null.
    CEventListWorld hooks{};
    hooks.getPoolRef = WorldEventPoolRef;
    hooks.getPosition = WorldEventPosition;
    hooks.registerReference = WorldEventRegisterReference;
    CEventList::SetWorld(hooks);
}
