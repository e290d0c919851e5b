#pragma once
// The world's spatial index: the square from -4000 to +4000 on x and y cut into 160 by
// 160 sectors of 50 units, each with ten entity lists (a main and an overlap list per
// kind); the three big-building lists by level; the moving list; and the scan code
// that lets a query visiting several sectors test each entity once. List nodes come
// from the pointer-node pool, never from the heap. mainThread only; queries must not
// nest (they share the scan code).

#include <cstddef>
#include <cstdint>

class CEntity;
class CPtrNode;
class CRect;

enum : int32_t {
    kNumSectorsX = 160,
    kNumSectorsY = 160,
    kNumLevels = 3,
};
constexpr float kWorldMin = -4000.0f;
constexpr float kSectorSize = 50.0f;

// A singly-headed, doubly linked list of pointer nodes; new nodes go at the head.
class CPtrList
{
public:
    CPtrNode* first = nullptr;

    // A new node for item at the head; null (nothing linked) when the node pool is empty.
    CPtrNode* InsertItem(void* item);
    // Unlinks and frees every node naming item; returns how many there were.
    int32_t RemoveItem(void* item);
    // Unlinks and frees one node of this list.
    void DeleteNode(CPtrNode* node);
    // Frees every node.
    void Flush();
    bool IsEmpty() const { return first == nullptr; }
    int32_t CountItem(const void* item) const;
    int32_t Count() const;
};

enum eSectorList : int32_t {
    SECTOR_BUILDINGS = 0,
    SECTOR_BUILDINGS_OVERLAP,
    SECTOR_OBJECTS,
    SECTOR_OBJECTS_OVERLAP,
    SECTOR_VEHICLES,
    SECTOR_VEHICLES_OVERLAP,
    SECTOR_PEDS,
    SECTOR_PEDS_OVERLAP,
    SECTOR_DUMMIES,
    SECTOR_DUMMIES_OVERLAP,
    NUM_SECTOR_LISTS
};

class CSector
{
public:
    CPtrList m_lists[NUM_SECTOR_LISTS];
};

// Where a dummy (later a physical) is linked: which list, the node there, the sector.
class CEntryInfoNode
{
public:
    CPtrList* m_list;
    CPtrNode* m_listNode;
    CSector* m_sector;
    CEntryInfoNode* m_prev;
    CEntryInfoNode* m_next;

    // Null when the entry-info pool is full (or before the pools exist).
    static void* operator new(size_t) noexcept;
    static void operator delete(void* node) noexcept;
};

class CEntryInfoList
{
public:
    CEntryInfoNode* first = nullptr;

    // Links a new entry at the head; false when the pool is empty.
    bool InsertItem(CPtrList* list, CPtrNode* node, CSector* sector);
    // Unlinks every entry from its sector list (freeing the pointer nodes) and frees it.
    void Flush();
    bool IsEmpty() const { return first == nullptr; }
    int32_t Count() const;
};

class CWorld
{
public:
    // Entities enter and leave the world only through these two.
    static void Add(CEntity* entity);
    static void Remove(CEntity* entity);

    // Empties every list (nodes back to their pool) and resets the scan code; the
    // entities themselves are not destroyed.
    static void ShutDown();
    static void ResetScanCounters() { ms_nCurrentScanCode = 0; }

    static void AdvanceScanCode();
    static void ClearScanCodes();
    static uint16_t GetCurrentScanCode() { return ms_nCurrentScanCode; }

    // Truncated toward zero, so -4020 still gives 0; indices outside 0..159 are the
    // caller's to handle. Values far outside the map saturate instead of overflowing.
    static int32_t GetSectorIndexX(float x);
    static int32_t GetSectorIndexY(float y);
    // The sector of valid indices; indices outside 0..159 are clamped into the grid.
    static CSector* GetSector(int32_t x, int32_t y);
    static CPtrList& GetBigBuildingList(int32_t level);
    static CPtrList& GetMovingEntityList() { return ms_listMovingEntityPtrs; }

    // Visits every sector a bound rectangle covers, rows outer, columns inner, telling
    // whether it is the sector of the rectangle's centre. Rows and columns beyond 159
    // fold to sector (0, 0); negative ones have no sector and are skipped.
    using SectorVisitor = void (*)(CSector* sector, bool isCentre, void* context);
    static void ForEachSectorOfRect(const CRect& rect, SectorVisitor visit, void* context);

    // Called before an entity goes away: forgets it in the collision records and
    // stand-on links of the peds, vehicles and objects.
    static void RemoveEntityReferences(CEntity* entity);

private:
    static CSector ms_aSectors[kNumSectorsY * kNumSectorsX];
    static CPtrList ms_bigBuildingsList[kNumLevels];
    static CPtrList ms_listMovingEntityPtrs;
    static uint16_t ms_nCurrentScanCode;
};

// The set-up steps of game start: empty lists and a fresh scan code, the reference free
// list and the zones.
void WorldLists_Initialise();

// Installs the event list's reach into the world (positions, registered references).
void World_InstallEventListHooks();
