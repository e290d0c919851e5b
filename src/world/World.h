#pragma once
// The world's spatial index: the square from -4000 to +4000 on x and y cut into 160 by
// 160 sectors of 50 units, each with ten entity lists (a main and an overlap list per
// kind); the three big-building lists by level; the moving list; and the scan code
// that lets a query visiting several sectors test each entity once. List nodes come
// from the pointer-node pool, never from the heap. mainThread only; queries must not
// nest (they share the scan code).

#include <cstddef>
#include <cstdint>

class CColLine;
class CColPoint;
class CEntity;
class CPtrNode;
class CRect;
class CStoredColPoly;
class CVector;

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
    // The node a walk that lets entries leave in their own turn goes on with: a node
    // deleted while it is the one next passes it on to its successor, so an entry that
    // takes out the one after it (the detonator's bombs, a part knocked off) never leaves
    // the walk on a freed node.
    CPtrNode* walkNext = nullptr;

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

    // ---- Line tests (WorldQueries.cpp) ----
    // The sectors a segment crosses are walked from its start towards its end; each
    // entity of the selected kinds is tested once against its model's collision. Points
    // that are not finite are refused (logged): no hit, and not clear.
    //
    // The nearest contact and its entity; false (hit entity null) when nothing is hit or
    // when either end lies outside the grid.
    static bool ProcessLineOfSight(const CVector& start, const CVector& end, CColPoint& point, CEntity*& hitEntity,
                                   bool buildings, bool vehicles, bool peds, bool objects, bool dummies,
                                   bool ignoreSeeThrough, bool ignoreSomeObjects, bool ignoreShootThrough);
    // Stops at the first blocker. Only the sectors the segment crosses over the grid are
    // visited, and sector (0, 0) (what lies past the far edges) when it reaches past them.
    static bool IsLineOfSightClear(const CVector& start, const CVector& end, bool buildings, bool vehicles,
                                   bool peds, bool objects, bool dummies, bool ignoreSeeThrough,
                                   bool ignoreSomeObjects);
    static bool ProcessLineOfSightSector(CSector& sector, const CColLine& line, CColPoint& point, float& minFraction,
                                         CEntity*& hitEntity, bool buildings, bool vehicles, bool peds,
                                         bool objects, bool dummies, bool ignoreSeeThrough, bool ignoreSomeObjects,
                                         bool ignoreShootThrough);
    static bool ProcessLineOfSightSectorList(CPtrList& list, const CColLine& line, CColPoint& point,
                                             float& minFraction, CEntity*& hitEntity, bool ignoreSeeThrough,
                                             bool ignoreSomeObjects, bool ignoreShootThrough);
    static bool IsLineOfSightSectorClear(CSector& sector, const CColLine& line, bool buildings, bool vehicles,
                                         bool peds, bool objects, bool dummies, bool ignoreSeeThrough,
                                         bool ignoreSomeObjects);
    static bool IsLineOfSightSectorListClear(CPtrList& list, const CColLine& line, bool ignoreSeeThrough);
    static bool IsLineOfSightObjectListClear(CPtrList& list, const CColLine& line, bool ignoreSeeThrough,
                                             bool ignoreSomeObjects);

    // ---- Vertical, ground, range and sphere queries (WorldQueries.cpp) ----
    // One sector only, that of (x, y) clamped into the grid.
    static bool ProcessVerticalLine(const CVector& start, float endZ, CColPoint& point, CEntity*& hitEntity,
                                    bool buildings, bool vehicles, bool peds, bool objects, bool dummies,
                                    bool ignoreSeeThrough, CStoredColPoly* poly);
    static bool ProcessVerticalLineSector(CSector& sector, const CColLine& line, CColPoint& point,
                                          CEntity*& hitEntity, bool buildings, bool vehicles, bool peds,
                                          bool objects, bool dummies, bool ignoreSeeThrough, CStoredColPoly* poly);
    // From 1000 down to -1000 through buildings and dummies; 20 when nothing is there.
    static float FindGroundZFor2DCoord(float x, float y);
    // From z down through buildings; 0 (found false) when nothing is there.
    static float FindGroundZFor3DCoord(float x, float y, float z, bool* found);
    // From z up to 1000 through buildings and dummies; 20 (found false) when nothing is.
    static float FindCeilingZFor3DCoord(float x, float y, float z, bool* found);
    // Entities whose position lies strictly within radius of centre (in x and y only
    // with ignoreHeight); at most maxCount are counted and stored (results may be null).
    static void FindObjectsInRange(const CVector& centre, float radius, bool ignoreHeight, int16_t* count,
                                   int16_t maxCount, CEntity** results, bool buildings, bool vehicles, bool peds,
                                   bool objects, bool dummies);
    // The same, with the entity's bounding radius added to the query radius.
    static void FindTouchingObjects(const CVector& centre, float radius, bool ignoreHeight, int16_t* count,
                                    int16_t maxCount, CEntity** results, bool buildings, bool vehicles,
                                    bool peds, bool objects, bool dummies);
    // The first entity whose collision the sphere touches, or null; its nearest contact
    // with the sphere is left in ms_lastSphereContact (point and normal, the normal
    // pointing from the entity towards the sphere's centre). A car also counts when the
    // centre lies within its box's x extent plus the radius of its middle; without a
    // contact its box's point nearest the centre is left.
    static CEntity* TestSphereAgainstWorld(const CVector& centre, float radius, CEntity* ignore, bool buildings,
                                           bool vehicles, bool peds, bool objects, bool dummies,
                                           bool ignoreSomeObjects);

    // Whether a ped could walk from `from` to `to`: heights within maxHeightDiff, a clear
    // line through buildings, and ground under every unit step (at least minSteps)
    // without a drop or rise of more than 1.
    static bool IsGroundWalkableBetween(const CVector& from, const CVector& to, int32_t minSteps,
                                        float maxHeightDiff);
    // After a level loads: sets every dummy of the street-furniture models on the
    // buildings under it (from the last pool slot to the first).
    static void PlaceStreetFurnitureOnGround();
    static void PlaceDummyOnGround(CEntity* dummy);

    // ---- Area effects (WorldAreaEffects.cpp) ----
    // An explosion's push, damage and knock-down on the vehicles, peds and objects of
    // the main lists of the sectors within radius of centre; power scales the push.
    // shortenTimers cuts running bomb timers of the vehicles it reaches to a tenth.
    static void ApplyExplosionToSectors(const CVector& centre, float radius, float power, CEntity* culprit,
                                        bool shortenTimers);
    static void ApplyExplosionToList(CPtrList& list, const CVector& centre, float radius, float power,
                                     CEntity* culprit, bool shortenTimers);
    // Box areas: within halfSize of (x, y) and 5 of z.
    static void IgniteVehiclesInArea(float x, float y, float z, float halfSize, CEntity* culprit);
    static void IgnitePedsInArea(float x, float y, float z, float halfSize, CEntity* culprit);
    static void HurtPedsInArea(CEntity* culprit, float x, float y, float z, float halfSize);
    // Temporary objects, fires, explosions and pickups within radius go; vehicles there
    // are made drivable; all also takes every projectile and permanent shadow.
    static void ClearArea(const CVector& centre, float radius, bool all);
    static void MakeVehiclesDrivableInRange(const CVector& centre, float radius);
    static void StopFlaggedVehicles();
    static void SetFlagOnAllVehicles(bool on);
    static void TriggerRemoteBombs(CEntity* culprit);
    static void AddParticleObjectsOfMap();

    // What the area effects reach of other subsystems; each is filled by the one named
    // (the game's start-up installs them all). A null entry does nothing.
    struct AreaEffectServices
    {
        // weapons: barrels and pumps an explosion reaches go off
        void (*blowUpExplosiveObject)(CEntity* entity) = nullptr;
        // breakable glass: a glass object shatters away from the centre
        void (*glassReactToExplosion)(CEntity* object, const CVector& centre) = nullptr;
        // ped reactions: knocked down for durationMs with the fall animation
        void (*pedKnockDown)(CEntity* ped, int32_t durationMs, int32_t animation) = nullptr;
        // ped reactions: walks towards a point for durationMs
        void (*pedSetSeekPosition)(CEntity* ped, const CVector& position, uint32_t durationMs) = nullptr;
        // projectiles, shadows and pickups of the cleared area
        void (*removeAllProjectiles)() = nullptr;
        void (*detonateRemoteProjectiles)() = nullptr;
        void (*removeAllPermanentShadows)() = nullptr;
        void (*clearPickupsInRange)(const CVector& centre, float radius) = nullptr;
        // particle objects: the map's 2D effects of an entity's model
        void (*addEntityParticleEffects)(CEntity* entity) = nullptr;
    };
    static AreaEffectServices ms_areaEffectServices;

    // ---- The frame's process (WorldProcess.cpp) ----
    // Clears the ignored entity and every switch of the world.
    static void Initialise();
    // One frame of the moving list: animations, control steps, five collision passes,
    // two penetration passes, then the peds placed by what they sit in or follow.
    static void Process();
    // One entity's control step; an entity marked for removal leaves (and is destroyed,
    // unless it is the local player's ped) instead, one that became static leaves the
    // moving list.
    static void ProcessEntity(CEntity* entity);
    // The players' attached objects, once per frame.
    static void UpdatePlayersAttachedObjects();

    // What the process asks of the kinds, the renderer and the net game; each installs
    // its own. A null hook does nothing: no sweep, everything on screen, nobody driven
    // remotely, no ped placed, nothing after the passes.
    struct ProcessHooks
    {
        void (*dropStaleReferences)() = nullptr;  // the ped, vehicle and object pools' sweep
        bool (*isOnScreen)(CEntity* entity) = nullptr;
        // Around an entity's control step: swaps in the pad and aim of the remote player
        // driving it (true when one does) and back afterwards.
        bool (*beginControl)(CEntity* entity) = nullptr;
        void (*endControl)(CEntity* entity, bool remote) = nullptr;
        // Right around an entity's own control step: puts the weapons' second animation
        // sets in place for it (true when it did: the local player in the first-person
        // view), and the first sets back after.
        bool (*useSecondAnimSet)(CEntity* entity) = nullptr;
        void (*restoreAnimSet)() = nullptr;
        // Places a ped sitting in a vehicle or following what it is attached to; true
        // when it was placed.
        bool (*placePed)(CEntity* ped) = nullptr;
        // The net players riding what they stand on, the texture buffers, the focused
        // player's step.
        void (*afterPasses)() = nullptr;
        void (*updatePlayersAttachedObjects)() = nullptr;
    };
    static ProcessHooks ms_processHooks;

    // Set while CWorld::Process runs (its animations, steps and passes): nothing that may be
    // on the stack of a step is destroyed then.
    static bool ms_inProcess;
    // Set only while the second control pass runs.
    static bool ms_secondControlPass;
    // While set, vehicles take no torque from collision impulses. Clear in the first
    // collision pass, set from the second on (and into the next frame).
    static bool ms_noCollisionTorque;
    // Clear in the first penetration pass, set from the second on: a sector test then
    // answers every touching entity and shifts grow.
    static bool ms_secondShiftPass;
    // Switches a caller sets around one line test and clears after it.
    static CEntity* ms_pIgnoredEntity;
    static bool ms_lineIncludesDeadPeds;
    static bool ms_lineIncludesRiders;
    static bool ms_lineIncludesWheels;
    // The contact of the last sphere test that hit (world space); stale after a miss.
    static CColPoint ms_lastSphereContact;
    // The piece of the entity's collision the last TestSphereAgainstWorld touched (0
    // when it touched nothing or a triangle).
    static uint8_t ms_sphereTestPiece;
    // The creator kind of an object (ignore-some-objects keeps kind 1); installed by
    // the objects, every object counts as kind 1 until then.
    using ObjectCreatorKindReader = int32_t (*)(const CEntity* object);
    static ObjectCreatorKindReader ms_objectCreatorKind;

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
