/*
 * Keeps ambient peds around the local player's focus point and swaps the map's dummies for objects
 * near it and back again far from it. Update drives both: it culls objects, converts dummies,
 * culls peds, refreshes the totals and then makes one spawn attempt, which may end in a single
 * ped, a couple or a chatting ring. Spawning draws models from the group table that LoadPedGroups
 * fills, by the zone's group number, and stops at a maximum compared with the last refreshed
 * totals. Initialise looks models up by name, so the model infos must exist before it runs.
 * Entities leave through RemoveEntity, except the dummies that ConvertToObject deletes itself.
 */
#include "src/peds/Population.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/rw/Clump.h"
#include "src/camera/Camera.h"
#include "src/core/Clock.h"
#include "src/core/DebugLog.h"
#include "src/core/Game.h"
#include "src/core/PlayerInfo.h"
#include "src/core/PtrNode.h"
#include "src/core/Pools.h"
#include "src/core/Random.h"
#include "src/core/RenderOptions.h"
#include "src/core/Timer.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/ModelInfoServices.h"
#include "src/modelinfo/PedModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/PedDataFile.h"
#include "src/peds/PedType.h"
#include "src/peds/PedVehicleDoors.h"
#include "src/renderer/Weather.h"
#include "src/rw/EntityVisibility.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/Building.h"
#include "src/world/Dummy.h"
#include "src/world/Object.h"
#include "src/world/PathNodes.h"
#include "src/world/World.h"
#include "src/world/Zones.h"
#include "streaming/ColPoint.h"
#include "streaming/Collision.h"
#include "streaming/Streaming.h"

// Running counts moved by UpdatePedCount: A takes ped types 4 and 6, B takes 5 and 8, C takes 10.
// The spawn limit does not read them directly but through the totals made by PopRefreshTotals.
int32_t CPopulation::ms_countA = 0;
int32_t CPopulation::ms_countB = 0;
int32_t CPopulation::ms_countC = 0;
int32_t CPopulation::ms_excludedCount = 0;
int32_t CPopulation::ms_civilianTotal = 0;
int32_t CPopulation::ms_total = 0;
// Counts Update calls before the first fill: from 2, the first call only lowers it to 1, the
// second reaches 0 and fills the surroundings, and later calls make one attempt apiece.
uint8_t CPopulation::ms_startUpCountdown = 2;
// From 1 upwards it replaces the model's own ped type for single spawns; AddPed still refuses
// types other than 4, 5, 6 and 8.
int32_t CPopulation::ms_forcedPedType = -1;
float CPopulation::ms_densityMultiplier = 1.0f;
// While nonzero, AddPed hands a random weapon from kPopArmedWeapons to new peds of types 4 and 5.
uint8_t CPopulation::ms_armedPeds = 0;
// Index of the last pick within a group's row, 0 to 15. ChooseNextModel steps on from it, so the
// two choosing methods must work on the same group in turn.
int32_t CPopulation::ms_lastPick = 0;
// One row of model ids per group, -1 where nothing was loaded. Picks mask a random number with 15,
// so a row must hold at least 16 entries.
int32_t CPopulation::ms_groups[kNumPedGroups][kPedGroupSize] = {};
// One past the highest row stored; rows below it can still be -1 when their line in the file was
// bad.
int32_t CPopulation::ms_numGroups = 0;

namespace {

constexpr int32_t kPopSunbathers[] = {17, 18, 19, 20, 38, 39, 40, 41, 57, 58, 59, 60};
constexpr int32_t kPopOnlookers[] = {47, 52, 58, 60};
// Being listed is not enough: ChooseCouple also wants ped type 4 for the first partner and type 5
// for the second.
constexpr int32_t kPopFirstPartners[] = {11, 12, 15, 16, 19, 20, 26, 27, 28, 29, 30, 33, 34,
                                         37, 39, 41, 42, 45, 46, 47, 48, 51, 52, 55, 56, 58,
                                         60, 61, 62, 64, 66, 68, 69, 72, 73, 74, 76, 78};
constexpr int32_t kPopSecondPartners[] = {9,  10, 13, 14, 17, 18, 21, 22, 23, 24, 25, 31, 32, 35, 36, 38, 40, 43,
                                          44, 49, 50, 53, 54, 57, 59, 63, 65, 67, 70, 71, 75, 77, 79, 80, 81};
// Indexed by a random number masked with 3, so the length must stay four unless that mask changes
// too.
constexpr int32_t kPopArmedWeapons[4] = {22, 3, 2, 32};
// Peds with these stats are spawned singly only over a walkable surface, and pair up only with a
// partner that has the same stats.
constexpr int32_t kPopStatsGroundOnly = 28;
// The area whose people stand about in chatting rings.
constexpr int32_t kPopGroupArea = 4;

template <size_t N>
bool PopListed(const int32_t (&list)[N], int32_t model)
{
    return std::find(list, list + N, model) != list + N;
}

// Keeps the low 16 bits, so the result runs from 0 up to 65535/65536 and never reaches 1.
float PopFraction() { return static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f; }

// Null for an unknown id, including the -1 of an empty group entry, and for a model that is not a
// ped. Callers rely on this to reject bad picks.
const CPedModelInfo* PopPedInfo(int32_t model)
{
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
    return info && info->m_type == MITYPE_PED ? static_cast<const CPedModelInfo*>(info) : nullptr;
}

// A model info can exist while its geometry is not streamed in. AddPed does not test for this, so
// the spawning methods ask here first.
bool PopModelLoaded(int32_t model)
{
    CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
    return info && info->GetRwObject() != nullptr;
}

float PopDistance2D(const CVector& a, const CVector& b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool PopSphereVisible(const CVector& centre, float radius) { return gCamera.IsSphereVisible(centre, radius); }

// The surface under the point: a vertical line from 2 above to 2 below; -1 for none.
int32_t PopSurfaceBelow(const CVector& point)
{
    CColPoint hit{};
    CEntity* entity = nullptr;
    // Starting 2 above the point lets a spot lying slightly under the surface still find it.
    if (!CWorld::ProcessVerticalLine(CVector(point.x, point.y, point.z + 2.0f), point.z - 2.0f, hit, entity, true,
                                     false, false, true, false, false, nullptr))
        return -1;
    return hit.surfaceB;
}

bool PopWalkableSurface(int32_t surface) { return surface == 1 || surface == 5; }

// The object's type is checked before the cast, since an entity's render object need not be a
// clump.
rw::Clump* PopClump(CEntity* entity)
{
    return entity->m_rwObject && entity->m_rwObject->type == rw::OBJTYPE_CLUMP
               ? reinterpret_cast<rw::Clump*>(entity->m_rwObject)
               : nullptr;
}

void PopSetAlpha(CPed* ped, int32_t alpha)
{
    if (rw::Clump* clump = PopClump(ped))
        EntityVisibility_SetClumpAlpha(clump, alpha);
}

// Without a clump the answer is 0, which PopCullPeds takes as fully faded, so such a ped is
// removed as soon as it is marked for fading.
int32_t PopGetAlpha(CPed* ped)
{
    rw::Clump* clump = PopClump(ped);
    return clump ? EntityVisibility_GetClumpAlpha(clump) : 0;
}

// A zone value outside the table falls back to group 0 instead of indexing past the rows.
int32_t PopGroupIndex(int32_t group) { return group >= 0 && group < kNumPedGroups ? group : 0; }

// Carries the row number from one PopGroupRow call to the next.
struct PopGroupReading {
    int32_t line = 0;
};

// Stores one row of model names as ids. A bad row still uses up its number, so later groups keep
// theirs: if the second row is bad, ms_groups[1] stays -1, the third row goes to index 2 and
// ms_numGroups becomes 3.
bool PopGroupRow(const char* row, void* context)
{
    auto* reading = static_cast<PopGroupReading*>(context);
    const int32_t index = reading->line++;
    if (index >= kNumPedGroups) {
        DebugLog("[Error]: Too many ped groups, LoadPedGroups, Population\n");
        return false;
    }
    // Ids are gathered here first, so a row that fails halfway leaves the table untouched.
    int32_t models[kPedGroupSize];
    int32_t count = 0;
    bool bad = false;
    char word[kPedDataWordSize];
    const char* p = row;
    int consumed = 0;
    // The width of 31 leaves room for the terminator in a 32-byte word, so kPedDataWordSize must
    // not drop below 32. The %n count moves the pointer past the word just read.
    while (std::sscanf(p, "%31s%n", word, &consumed) == 1) {
        p += consumed;
        int32_t id = -1;
        // The count is tested first, so a name too many marks the row bad before anything is
        // written past the array.
        if (count >= kPedGroupSize || !CModelInfo::FindByName(word, &id) || !PopPedInfo(id)) {
            bad = true;
            break;
        }
        models[count++] = id;
    }
    if (bad || count != kPedGroupSize) {
        DebugLog("[Error]: Bad ped group line %d, LoadPedGroups, Population\n", index + 1);
        return true;
    }
    std::memcpy(CPopulation::ms_groups[index], models, sizeof models);
    CPopulation::ms_numGroups = std::max(CPopulation::ms_numGroups, index + 1);
    return true;
}

// The first ambient ped on foot farthest from the camera.
CPed* PopFarthestAmbientPed()
{
    CPedPool* pool = CPools::GetPedPool();
    const CVector camera = gCamera.GetPosition();
    CPed* farthest = nullptr;
    // Below any real distance, so even a ped exactly at the camera can be chosen.
    float best = -1.0f;
    for (int32_t i = 0; i < pool->GetSize(); ++i) {
        CPed* ped = pool->GetSlot(i);
        if (!ped || ped->IsPlayer() || !ped->IsOnFootAndAmbient())
            continue;
        const float d = (ped->GetPosition() - camera).Magnitude();
        if (d > best) {
            best = d;
            farthest = ped;
        }
    }
    return farthest;
}

int32_t PopFreePedSlots()
{
    CPedPool* pool = CPools::GetPedPool();
    return pool->GetSize() - pool->GetUsedCount();
}

// Marks bodies and distant visible peds for fading, and removes those whose alpha has reached 0.
// Distant peds out of view go at once, since nobody sees them vanish. The player and peds in
// vehicles are left alone.
void PopCullPeds()
{
    CPedPool* pool = CPools::GetPedPool();
    const CVector focus = GetLocalPlayerFocusPoint();
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // Scaled by the same two factors as the spawn distances in Update, whose outer edge is 50
    // where this is 51, so a new ped does not start beyond the limit. With a detail multiplier of
    // 1 it is 51 on foot and 76.5 at the top speed factor of 1.5.
    const float limit = 51.0f * CPopulation::GetPlayerSpeedFactor() * ModelInfoServices_GetLodMultiplier();
    for (int32_t i = pool->GetSize() - 1; i >= 0; --i) {
        CPed* ped = pool->GetSlot(i);
        if (!ped || ped->IsPlayer() || !ped->IsOnFootAndAmbient() || ped->m_inVehicle)
            continue;
        // Bodies lie for 30 seconds before fading, however near the player is.
        if (ped->m_state == PED_STATE_DEAD && now - ped->m_timeOfDeath > 30000)
            ped->m_pedFlags.fadingOut = 1;
        if (ped->m_pedFlags.fadingOut) {
            if (PopGetAlpha(ped) == 0)
                CPopulation::RemoveEntity(ped);
            continue;
        }
        if (PopDistance2D(ped->GetPosition(), focus) > limit) {
            if (PopSphereVisible(ped->GetPosition(), 2.0f))
                ped->m_pedFlags.fadingOut = 1;
            else
                CPopulation::RemoveEntity(ped);
        }
    }
}

// Models with their own rules, looked up once the level is loaded; -1 when absent.
int32_t gPopRoadworkBarrierModel = -1;
int32_t gPopBeachballModel = -1;
int32_t gPopBuoyModel = -1;

// Callers must guard against the -1, since an entity's model index could otherwise match an absent
// name.
int32_t PopModelNamed(const char* name)
{
    int32_t id = -1;
    return CModelInfo::FindByName(name, &id) ? id : -1;
}

// The slice of a pool's slots this frame takes: a thirty-second, by the frame counter.
void PopSlice(int32_t size, int32_t* first, int32_t* last)
{
    // Neighbouring slices share a bound, so rounding loses no slot: with 350 slots, slice 0 covers
    // 0 to 9 and slice 31 covers 339 to 349. A slot is therefore looked at once in 32 frames.
    const int32_t slice = static_cast<int32_t>(CTimer::GetFrameCounter() % 32);
    *first = size * slice / 32;
    *last = size * (slice + 1) / 32;
}

// A level-of-detail stand-in keeps a plain pointer to the entity it hides: it follows the
// swap from dummy to object and back.
void PopRetargetHiding(CEntity* from, CEntity* to)
{
    // Must run while both entities still exist and before the old one is deleted, or the pointers
    // held here would be left dangling.
    if (CBuildingPool* buildings = CPools::GetBuildingPool())
        for (int32_t i = 0; i < buildings->GetSize(); ++i)
            if (CBuilding* b = buildings->GetSlot(i); b && b->m_hidingEntity == from)
                b->m_hidingEntity = to;
    if (CDummyPool* dummies = CPools::GetDummyPool())
        for (int32_t i = 0; i < dummies->GetSize(); ++i)
            if (CDummy* d = dummies->GetSlot(i); d && d->m_hidingEntity == from)
                d->m_hidingEntity = to;
}

// Objects far from the focus: temporary ones go, the map's ones turn back into dummies.
void PopCullObjects(const CVector& focus)
{
    CObjectPool* pool = CPools::GetObjectPool();
    if (!pool)
        return;
    int32_t first = 0, last = 0;
    PopSlice(pool->GetSize(), &first, &last);
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    for (int32_t i = first; i < last; ++i) {
        CObject* object = pool->GetSlot(i);
        if (!object || !object->IsRemovable())
            continue;
        const float r = (object->GetPosition() - focus).Magnitude();
        if (object->m_creator == OBJECT_CREATOR_TEMPORARY) {
            const int32_t model = object->m_modelIndex;
            // The test for a nonnegative model keeps an object without one from matching a name
            // that was not found.
            const bool lasting = model >= 0 && (model == gPopRoadworkBarrierModel || model == gPopBeachballModel);
            // A lasting object ignores view and removal time and goes only beyond 120. Another
            // temporary one at distance 30 goes when out of view, and in view stays until its
            // removal time passes or it is more than 51 away.
            const bool go = lasting ? r > 120.0f
                                    : r > 51.0f || (r > 25.0f && !PopSphereVisible(object->GetBoundCentre(),
                                                                                    object->GetBoundRadius())) ||
                                          (object->m_removalTime != 0 && now > object->m_removalTime);
            if (go)
                CPopulation::RemoveEntity(object);
            continue;
        }
        if (r <= 80.0f)
            continue;
        const CVector start = object->m_startMatrix.position;
        // The object may have been knocked far from where it began. If its start is still within
        // 80, the dummy put back there could be turned into an object again by PopConvertDummies.
        if ((start - focus).Magnitude() <= 80.0f)
            continue;
        // Not while something stands where the dummy would come back.
        CEntity* touching[4] = {};
        int16_t count = 0;
        CWorld::FindTouchingObjects(start, object->GetBoundRadius(), false, &count, 4, touching, false, true, true,
                                    true, false);
        bool clear = true;
        // The object itself may be found at its own start position, so only something else blocks
        // the swap.
        for (int16_t k = 0; k < count; ++k)
            clear = clear && touching[k] == object;
        if (clear)
            CPopulation::ConvertToDummy(object);
    }
}

// The map's dummies near the focus become objects that can be knocked about.
void PopConvertDummies(const CVector& focus)
{
    CDummyPool* pool = CPools::GetDummyPool();
    if (!pool)
        return;
    int32_t first = 0, last = 0;
    PopSlice(pool->GetSize(), &first, &last);
    for (int32_t i = first; i < last; ++i) {
        CDummy* dummy = pool->GetSlot(i);
        if (!dummy || !CDummy::IsInPool(dummy))
            continue;
        // Dummies marked 13 are taken in whatever area is current; others must belong to it.
        if (dummy->m_area != 13 && dummy->m_area != CGame::currArea)
            continue;
        // Strictly under 80 here and strictly over 80 in PopCullObjects, so an entity sitting at
        // exactly 80 does not flip back and forth.
        if ((dummy->GetPosition() - focus).Magnitude() < 80.0f)
            CPopulation::ConvertToObject(static_cast<CDummyObject*>(dummy));
    }
}

// The totals are a snapshot, so this must run before AddToPopulation compares them with the
// maximum. With A 10, B 8, C 2 and one excluded, the civilian total is 18 and the total 19.
void PopRefreshTotals()
{
    CPopulation::ms_civilianTotal = CPopulation::ms_countA + CPopulation::ms_countB;
    CPopulation::ms_total =
        CPopulation::ms_countA + CPopulation::ms_countB + CPopulation::ms_countC - CPopulation::ms_excludedCount;
}

}  // namespace

// Resets the spawning state but leaves the group table as LoadPedGroups filled it.
void CPopulation::Initialise()
{
    DebugLog("[Debug]: Initialising CPopulation...\n");
    ms_countA = ms_countB = 0;
    ms_excludedCount = 0;
    ms_civilianTotal = ms_total = 0;
    ms_startUpCountdown = 2;
    ms_forcedPedType = -1;
    ms_densityMultiplier = 1.0f;
    ms_armedPeds = 0;
    ms_lastPick = 0;
    gPopRoadworkBarrierModel = PopModelNamed("roadworkbarrier1");
    gPopBeachballModel = PopModelNamed("beachball");
    gPopBuoyModel = PopModelNamed("buoy");
    DebugLog("[Debug]: CPopulation ready\n");
}

// Returns how many rows were stored, which can be fewer than ms_numGroups when some lines were
// bad.
int32_t CPopulation::LoadPedGroups(const char* fileName)
{
    for (auto& group : ms_groups)
        std::fill(group, group + kPedGroupSize, -1);
    ms_numGroups = 0;
    PopGroupReading reading;
    PedDataFile_ForEachRow(fileName, PopGroupRow, &reading);
    int32_t read = 0;
    // Rows are stored whole or not at all, so the first entry tells for the entire row.
    for (int32_t g = 0; g < ms_numGroups; ++g)
        read += ms_groups[g][0] >= 0 ? 1 : 0;
    return read;
}

// Call it once with removing false and once with true for the same type, or the counts drift.
// Types 0 to 3, 7 and 9 are accepted without being counted; numbers outside 0 to 10 are logged.
void CPopulation::UpdatePedCount(int32_t pedType, bool removing)
{
    const int32_t step = removing ? -1 : 1;
    switch (pedType) {
    case 4:
    case 6: ms_countA += step; break;
    case 5:
    case 8: ms_countB += step; break;
    case 10: ms_countC += step; break;
    default:
        if (pedType < 0 || pedType > 10)
            DebugLog("[Error]: Unknown ped type, UpdatePedCount, Population\n");
        break;
    }
}

// Creates the ped and puts it into the world. Returns null for a type other than 4, 5, 6 or 8, for
// a model that is not a ped, or when the pool is full, so callers must test the result.
CPed* CPopulation::AddPed(int32_t pedType, int32_t modelIndex, const CVector& position)
{
    if (pedType != 4 && pedType != 5 && pedType != 6 && pedType != 8) {
        DebugLog("[Error]: Unknown ped type, AddPed, Population\n");
        return nullptr;
    }
    if (!PopPedInfo(modelIndex))
        return nullptr;
    CCivilianPed* ped = new CCivilianPed(pedType, modelIndex);
    if (!ped)
        return nullptr;  // the pool is full
    ped->SetPosition(position);
    CWorld::Add(ped);
    if ((pedType == 4 || pedType == 5) && ms_armedPeds) {
        const int32_t weapon = kPopArmedWeapons[GetRandomNumber() & 3];
        ped->GiveWeaponWhenLoaded(weapon, 25001);
        ped->SetCurrentWeapon(weapon);
    }
    return ped;
}

// Chooses an occupant by vehicle model first, then from the ped group. Returns null without a
// vehicle or when AddPed fails.
CPed* CPopulation::AddPedInCar(CVehicle* vehicle, bool driver)
{
    if (!vehicle)
        return nullptr;
    const int32_t vm = vehicle->m_modelIndex;
    int32_t model = -1;
    int32_t type = 4;
    // These vehicles give model 0 to driver and passengers alike; 506 does so only when the lowest
    // bit of its first flag byte is set. The next list applies to drivers only, so passengers
    // there come from the group.
    const bool special = vm == 426 || vm == 427 || vm == 430 || vm == 432 || vm == 433 || vm == 490 ||
                         (vm == 506 && (vehicle->m_vehicleFlags[0] & 1));
    if (special) {
        model = 0;
    } else if (driver && (vm == 420 || vm == 438 || vm == 458 || vm == 486)) {
        model = 28;
    } else {
        const CBaseModelInfo* vinfo = CModelInfo::GetModelInfo(vm);
        const int32_t vclass = vinfo && vinfo->m_type == MITYPE_VEHICLE
                                   ? static_cast<const CVehicleModelInfo*>(vinfo)->m_vehicleClass
                                   : 0;
        // The group comes from where the player is, not from where the vehicle is.
        const int32_t group = GroupAt(GetLocalPlayerPosition());
        int32_t candidate = ChooseCivilianModel(group);
        // Starts at a random entry and steps along the row, so the tries cover different entries
        // instead of drawing the same one twice.
        for (int32_t tries = 0; tries < kPedGroupSize && model < 0; ++tries) {
            bool taken = vehicle->m_driver && vehicle->m_driver->m_modelIndex == candidate;
            for (CPed* passenger : vehicle->m_passengers)
                taken = taken || (passenger && passenger->m_modelIndex == candidate);
            const CPedModelInfo* info = PopPedInfo(candidate);
            // The model must be loaded, must not match anyone already in the vehicle, and must
            // have the bit of the vehicle's class set: class 3 needs bit value 8.
            if (info && PopModelLoaded(candidate) && !taken && (info->m_carFlags & (1u << vclass)))
                model = candidate;
            else
                candidate = ChooseNextModel(group);
        }
        if (model < 0)
            model = 7;
        const CPedModelInfo* info = PopPedInfo(model);
        if (!info || !PopModelLoaded(model))
            model = 7;
        // Read again because the model may just have been replaced by the fallback; the type has
        // to match the final model.
        info = PopPedInfo(model);
        type = info ? static_cast<int32_t>(info->m_pedType) : 4;
    }
    CPed* ped = AddPed(type, model, vehicle->GetPosition());
    if (!ped)
        return nullptr;
    ped->CEntity::m_flags.usesCollision = 0;  // entity flag bit 8
    // With ms_armedPeds set, AddPed may have armed the ped, and the weapon model is taken off
    // before the sitting pose.
    if (ped->GetWeapon().m_type != 0)
        ped->RemoveWeaponModel(-1);
    ped->SetSittingAnimation(vehicle, driver);
    return ped;
}

// Widens spawn and cull distances as the player drives faster. Only horizontal speed counts: up to
// 0.1 gives 1, 0.4 gives 1.3, and 0.6 or more gives 1.5. On foot it is 1.
float CPopulation::GetPlayerSpeedFactor()
{
    CVehicle* vehicle = GetLocalPlayerVehicle();
    if (!vehicle)
        return 1.0f;
    const CVector v = vehicle->m_moveSpeed;
    return std::clamp(1.0f + std::hypot(v.x, v.y) - 0.1f, 1.0f, 1.5f);
}

bool CPopulation::IsSunbatherModel(int32_t modelIndex) { return PopListed(kPopSunbathers, modelIndex); }
bool CPopulation::IsOnlookerModel(int32_t modelIndex) { return PopListed(kPopOnlookers, modelIndex); }

int32_t CPopulation::GroupAt(const CVector& point)
{
    CZoneInfo zone{};
    CZones::FindInfoZoneAt(point, &zone);
    return PopGroupIndex(zone.values[kZoneValuePedGroup]);
}

void CPopulation::RequestGroupModels(int32_t group)
{
    for (int32_t model : ms_groups[PopGroupIndex(group)])
        if (model >= 0)
            CStreaming::RequestModel(model, 4);
}

// In rain it draws up to seven times for a model that is not a sunbather, then accepts whatever
// the last draw gives. An unfilled row yields -1, which callers catch through PopPedInfo.
int32_t CPopulation::ChooseCivilianModel(int32_t group)
{
    const int32_t* models = ms_groups[PopGroupIndex(group)];
    if (CWeather::Rain > 0.1f) {
        for (int32_t i = 0; i < 7; ++i) {
            const int32_t index = static_cast<int32_t>(GetRandomNumber() & 15);
            if (!IsSunbatherModel(models[index])) {
                ms_lastPick = index;
                return models[index];
            }
        }
    }
    ms_lastPick = static_cast<int32_t>(GetRandomNumber() & 15);
    return models[ms_lastPick];
}

int32_t CPopulation::ChooseNextModel(int32_t group)
{
    const int32_t* models = ms_groups[PopGroupIndex(group)];
    int32_t index = (ms_lastPick + 1) & 15;
    // Steps past sunbathers in rain. The bound lets a row made up only of sunbathers end the loop
    // as well, and the mask wraps 15 round to 0.
    if (CWeather::Rain > 0.1f)
        for (int32_t looked = 1; looked < 15 && IsSunbatherModel(models[index]); ++looked)
            index = (index + 1) & 15;
    ms_lastPick = index;
    return models[index];
}

// The first partner is drawn at random in up to eight tries; the second is the first fitting entry
// in row order. On failure both outputs stay -1.
bool CPopulation::ChooseCouple(int32_t group, int32_t* first, int32_t* second)
{
    *first = *second = -1;
    const int32_t* models = ms_groups[PopGroupIndex(group)];
    int32_t a = -1;
    for (int32_t i = 0; i < 8 && a < 0; ++i) {
        const int32_t m = models[GetRandomNumber() & 15];
        const CPedModelInfo* info = PopPedInfo(m);
        if (info && PopListed(kPopFirstPartners, m) && info->m_pedType == 4)
            a = m;
    }
    if (a < 0)
        return false;
    const CPedModelInfo* ai = PopPedInfo(a);
    for (int32_t i = 0; i < kPedGroupSize; ++i) {
        const int32_t m = models[i];
        const CPedModelInfo* info = PopPedInfo(m);
        if (!info || !PopListed(kPopSecondPartners, m) || info->m_pedType != 5 || info->m_animGroup != ai->m_animGroup)
            continue;
        // Either both partners have the ground-only stats or neither has.
        if ((info->m_pedStats == kPopStatsGroundOnly) != (ai->m_pedStats == kPopStatsGroundOnly))
            continue;
        *first = a;
        *second = m;
        return true;
    }
    return false;
}

// Places both partners at one spot, then moves the second to its formation place. If a stranger
// stands there, both are taken out again.
void CPopulation::AddCouple(int32_t firstType, int32_t firstModel, int32_t secondType, int32_t secondModel,
                            const CVector& position)
{
    const float s = GetPlayerSpeedFactor();
    // A spot in view must be at least 40 away, more at speed, so that the pair does not appear in
    // front of the player.
    if (PopSphereVisible(position, 1.5f) && PopDistance2D(position, GetLocalPlayerPosition()) < 40.0f * s)
        return;
    const CPedModelInfo* info = PopPedInfo(firstModel);
    const float radius = info && info->m_colModel ? info->m_colModel->boundingSphere.radius : 0.75f;
    if (!IsSpotFreeForPed(position, -1, nullptr, radius))
        return;
    CVector at = position;
    bool found = false;
    // Raises the spot to 1 above the ground when it lies lower, and never lowers it.
    const float ground = CWorld::FindGroundZFor3DCoord(at.x, at.y, at.z + 2.0f, &found);
    if (found)
        at.z = std::max(at.z, ground + 1.0f);
    if (!PopModelLoaded(firstModel))
        return;
    CPed* first = AddPed(firstType, firstModel, at);
    if (!first)
        return;
    first->SetObjective(0);
    first->StartWandering(static_cast<uint8_t>(GetRandomNumber() & 7));
    first->m_pedFlags.hasFollowers = 1;
    // New peds start at alpha 0 so that they do not pop into view.
    PopSetAlpha(first, 0);
    if (!PopModelLoaded(secondModel))
        return;  // the first walks alone
    CPed* second = AddPed(secondType, secondModel, at);
    if (!second)
        return;
    // The objective and formation come before the position is asked for, since the place is
    // relative to the first ped.
    second->SetObjective(15, first);
    second->SetFormation(7);
    CVector place = second->GetFormationPosition();
    place.z = CWorld::FindGroundZFor3DCoord(place.x, place.y, place.z + 2.0f, &found) + 1.04f;
    if (!found)
        place.z = at.z;
    second->SetPosition(place);
    // Three slots are enough: the couple can fill two of them, so a stranger still shows up in the
    // third.
    CEntity* near[3] = {};
    IsSpotFreeForPed(place, 3, near, -1.0f);
    bool onlyCouple = true;
    for (CEntity* e : near)
        onlyCouple = onlyCouple && (!e || e == first || e == second);
    if (onlyCouple) {
        PopSetAlpha(second, 0);
    } else {
        RemoveEntity(second);
        RemoveEntity(first);
    }
}

// Makes one attempt and may quietly add nothing. The first pair of distances bounds spots on
// screen, the second pair those off screen.
void CPopulation::AddToPopulation(float inner, float outer, float innerOffScreen, float outerOffScreen)
{
    const CVector focus = GetLocalPlayerFocusPoint();
    CZoneInfo zone{};
    CZones::FindInfoZoneAt(focus, &zone);
    const int32_t group = PopGroupIndex(zone.values[kZoneValuePedGroup]);
    // Keeps the square root below defined. Rain of 0.25 scales the maximum by 0.6, and rain of 1
    // by 0.2.
    const float rain = std::max(0.0f, CWeather::Rain);
    const CPlayerInfo& player = CPlayerInfo::Players[CPlayerInfo::FocusPlayer];
    float maximum = (1.0f - 0.8f * std::sqrt(rain)) * RenderOptions::pedRange * ms_densityMultiplier *
                    player.densityFactor *
                    static_cast<float>(zone.values[kZoneValuePedDensityA] + zone.values[kZoneValuePedDensityB]);
    // Area 0 is capped by the first range entry, the other areas by the second.
    maximum = std::min(maximum, static_cast<float>(Game_PedRanges[CGame::currArea == 0 ? 0 : 1]));
    if (static_cast<float>(ms_total) >= maximum)
        return;

    int32_t model = -1, partner = -1;
    // About one attempt in twenty goes for a couple.
    const bool couple = PopFraction() > 0.95f;
    if (!couple)
        model = ChooseCivilianModel(group);
    else if (!ChooseCouple(group, &model, &partner))
        return;
    const CPedModelInfo* info = PopPedInfo(model);
    if (!info)
        return;
    const int32_t type = ms_forcedPedType >= 1 ? ms_forcedPedType : static_cast<int32_t>(info->m_pedType);

    CVector point;
    CPathNode* a = nullptr;
    CPathNode* b = nullptr;
    float along = 0.0f;
    if (!ThePaths.PickPedSpawnPoint(focus.x, focus.y, inner, outer, innerOffScreen, outerOffScreen, nullptr, &point,
                                    &a, &b, &along))
        return;
    // The lower rate of the two nodes decides, with a chance of (rate + 1) in 16: rate 0 passes
    // once in 16, rate 7 half the time, rate 15 always.
    const uint32_t rate = std::min(a->SpawnRate(), b->SpawnRate());
    if (rate < (GetRandomNumber() & 15))
        return;
    // Half of these attempts become a ring. The model chosen above is dropped then, as AddGroup
    // picks its own.
    if (CGame::currArea == kPopGroupArea && type >= 4 && type <= 6 && PopFraction() < 0.5f) {
        AddGroup(point, group);
        return;
    }
    if (couple) {
        AddCouple(4, model, 5, partner, point);
        return;
    }
    if (!PopModelLoaded(model))
        return;
    point.z += 0.7f;
    if (!IsSpotFreeForPed(point, -1, nullptr, -1.0f))
        return;
    const float s = GetPlayerSpeedFactor();
    // Ground-only peds skip this view test but must pass the surface test that follows.
    if (PopSphereVisible(point, 2.0f) && PopDistance2D(point, GetLocalPlayerPosition()) < 40.0f * s &&
        info->m_pedStats != kPopStatsGroundOnly)
        return;
    if (info->m_pedStats == kPopStatsGroundOnly && !PopWalkableSurface(PopSurfaceBelow(point)))
        return;
    CPed* ped = AddPed(type, model, point);
    if (!ped)
        return;
    const int32_t surface = PopSurfaceBelow(point);
    // Both hours are included, so sunbathing can start from 10:00 until 18:59, and only when it is
    // completely dry.
    if (IsSunbatherModel(model) && (surface == 34 || surface == 18) && CClock::GetHours() >= 10 &&
        CClock::GetHours() <= 18 && CWeather::Rain <= 0.0f) {
        // The ped is already in the world and may find itself. With company within 2 it falls
        // through and wanders instead.
        CEntity* near[3] = {};
        IsSpotFreeForPed(point, 3, near, 2.0f);
        bool alone = true;
        for (CEntity* e : near)
            alone = alone && (!e || e == ped);
        if (alone) {
            ped->m_heading = ped->m_targetHeading = PopFraction() * 6.2831855f - 3.1415927f;
            ped->SetWaitState(WAIT_SUNBATHE_IDLE);
            PopSetAlpha(ped, 0);
            return;
        }
    }
    ped->StartWandering(static_cast<uint8_t>(GetRandomNumber() & 7));
    PopSetAlpha(ped, 0);
}

// Tries for three to six peds on a ring and drops places that do not suit. A ring that ends up
// with fewer than three is removed whole.
void CPopulation::AddGroup(const CVector& position, int32_t group)
{
    if (CGame::currArea != kPopGroupArea)
        return;
    const int32_t n = 3 + static_cast<int32_t>(GetRandomNumber() & 3);
    // The chord between neighbours is the radius times the root of 2(1 - cos step). For four peds
    // the step is a quarter turn, the cosine 0 and the radius 0.707, which gives a chord of 1.
    const float step = 6.2831855f / static_cast<float>(n);
    // Neighbours on the ring stand 1 apart.
    const float radius = std::sqrt(0.5f / (1.0f - std::cos(step)));
    const float s = GetPlayerSpeedFactor();
    if (PopSphereVisible(position, radius) && PopDistance2D(position, GetLocalPlayerPosition()) < 40.0f * s)
        return;
    if (!IsSpotFreeForPed(position, -1, nullptr, radius))
        return;
    // Six matches the largest n above. Places can be skipped, so the array is filled by made and
    // not by j.
    CPed* peds[6] = {};
    int32_t made = 0;
    CVector first;
    for (int32_t j = 0; j < n; ++j) {
        // Shifts the place by up to a fifth of a step either way, so neighbours stay at least 0.6
        // of a step apart. The radius varies by a fifth as well.
        const float angle = step * (static_cast<float>(j) + PopFraction() * 0.4f - 0.2f);
        const float r = radius * (1.0f + PopFraction() * 0.4f - 0.2f);
        CVector at(position.x + r * std::cos(angle), position.y + r * std::sin(angle), position.z);
        bool found = false;
        const float ground = CWorld::FindGroundZFor3DCoord(at.x, at.y, at.z + 2.0f, &found);
        if (!found)
            continue;
        at.z = ground + 1.0f;
        const int32_t model = ChooseCivilianModel(group);
        const CPedModelInfo* info = PopPedInfo(model);
        if (!info || !PopModelLoaded(model))
            continue;
        // Members already placed are expected nearby; any other ped rules the place out.
        CEntity* near[6] = {};
        IsSpotFreeForPed(at, 6, near, -1.0f);
        bool clear = true;
        for (CEntity* e : near)
            clear = clear && !(e && e->IsPed() && std::find(peds, peds + made, e) == peds + made);
        if (!clear)
            continue;
        // Later members must stand within 1 in height of the first and see it, so that nobody
        // chats through a wall or from a ledge.
        if (made > 0 && (std::fabs(at.z - first.z) > 1.0f ||
                         !CWorld::IsLineOfSightClear(at, first, true, false, false, true, false, false, false)))
            continue;
        CPed* ped = AddPed(static_cast<int32_t>(info->m_pedType), model, at);
        if (!ped)
            continue;
        if (made == 0)
            first = at;
        // Both headings are set together so the ped has no turn left to make, and the matrix is
        // brought into line with them.
        ped->m_heading = ped->m_targetHeading = GetHeadingBetweenPoints(position.x, position.y, at.x, at.y);
        ped->m_matrix.SetRotateZOnly(ped->m_heading);
        PopSetAlpha(ped, 0);
        peds[made++] = ped;
    }
    if (made < 3) {
        for (int32_t i = 0; i < made; ++i)
            RemoveEntity(peds[i]);
        return;
    }
    // Paired from both ends; an odd one out in the middle hangs about facing the first.
    for (int32_t a = 0, b = made - 1; a < b; ++a, --b) {
        // With five peds, 0 chats with 4 and 1 with 3, which leaves 2 for the branch below.
        peds[a]->SetChat(peds[b], 100000);
        peds[b]->SetChat(peds[a], 100000);
    }
    if (made % 2 == 1) {
        CPed* middle = peds[made / 2];
        const CVector at = middle->GetPosition();
        middle->m_heading = middle->m_targetHeading = GetHeadingBetweenPoints(first.x, first.y, at.x, at.y);
        middle->m_matrix.SetRotateZOnly(middle->m_heading);
        middle->m_state = PED_STATE_HANG_OUT;
    }
    peds[0]->m_pedFlags.hasFollowers = 1;
    for (int32_t i = 1; i < made; ++i)
        peds[i]->SetLeader(peds[0]);
}

// Culling comes before adding, so slots freed now can be used at once. With addPeds false the
// culling and totals still run, and so does the start-up fill.
void CPopulation::Update(bool addPeds)
{
    const CVector focus = GetLocalPlayerFocusPoint();
    PopCullObjects(focus);
    PopConvertDummies(focus);
    PopCullPeds();
    // Keeps a few slots free for others: one frame in eight, with seven or fewer left, the
    // farthest ambient ped goes even if it is in view.
    if (CTimer::GetFrameCounter() % 8 == 5 && PopFreePedSlots() <= 7)
        if (CPed* ped = PopFarthestAmbientPed())
            RemoveEntity(ped);
    const float s = GetPlayerSpeedFactor();
    if (ms_startUpCountdown != 0) {
        // The totals follow each attempt of the fill, so that it stops at the maximum.
        if (--ms_startUpCountdown == 0)
            for (int32_t i = 0; i < 100; ++i) {
                PopRefreshTotals();
                AddToPopulation(10.0f, 50.0f * s, 10.0f, 50.0f * s);
            }
        return;
    }
    PopRefreshTotals();
    if (addPeds) {
        // With both factors at 1, peds appear 40 to 50 away on screen and 15 to 25 away off
        // screen. The detail multiplier stretches only the on-screen pair.
        const float d = ModelInfoServices_GetLodMultiplier();
        AddToPopulation(40.0f * d * s, 50.0f * d * s, 25.0f * s - 10.0f, 25.0f * s);
    }
}

// Takes ownership and deletes. The world's lists hold plain pointers, so the entity must leave
// them first; the caller's pointer is dead afterwards.
void CPopulation::RemoveEntity(CEntity* entity)
{
    if (!entity)
        return;
    CWorld::Remove(entity);
    delete entity;
}

// Puts the dummy back where the object began, not where it was knocked to. The dummy is made
// first, so a failed allocation changes nothing.
void CPopulation::ConvertToDummy(CObject* object)
{
    if (!object)
        return;
    auto* dummy = new CDummyObject(object);
    if (!dummy)
        return;  // the dummy pool is full: the object stays
    dummy->m_matrix = object->m_startMatrix;
    dummy->m_matrix.UpdateRW();
    dummy->UpdateRwFrame();
    // The instance cell that made the dummy removes it with the cell.
    dummy->m_dummyLink = object->m_dummyLink;
    // Has to precede the removal, which deletes the object.
    PopRetargetHiding(object, dummy);
    RemoveEntity(object);
    CWorld::Add(dummy);
}

// Does nothing while something solid overlaps the dummy, so the swap can be tried again on a later
// pass.
void CPopulation::ConvertToObject(CDummyObject* dummy)
{
    if (!dummy || !TestSafeForObject(dummy))
        return;
    auto* object = new CObject(dummy);
    if (!object)
        return;  // the object pool is full: the dummy stays
    PopRetargetHiding(dummy, object);
    // The dummy leaves the world before the object enters it, so the two are never there together.
    CWorld::Remove(dummy);
    delete dummy;
    CWorld::Add(object);
    // The second test keeps a missing buoy model, -1, from matching.
    if (object->m_modelIndex == gPopBuoyModel && gPopBuoyModel >= 0) {
        // Buoys bob on the water from the moment they are objects.
        object->SetIsStatic(false);
        object->m_flags.bit34 = 1;
        object->m_moveSpeed = CVector(0.0f, 0.0f, -0.001f);
        object->AddToMovingList();
    }
}

// True when no building or object touches the entity's collision model, or when it has none. Peds
// and vehicles are not looked at.
bool CPopulation::TestSafeForObject(CEntity* entity)
{
    CColModel* col = entity ? entity->GetColModel() : nullptr;
    if (!col)
        return true;
    const CVector centre = entity->GetBoundCentre();
    const float radius = col->boundingSphere.radius;
    // Clamped because a sphere at the edge of the map reaches past the sector grid.
    const int32_t x0 = std::max(CWorld::GetSectorIndexX(centre.x - radius), 0);
    const int32_t x1 = std::min(CWorld::GetSectorIndexX(centre.x + radius), static_cast<int32_t>(kNumSectorsX) - 1);
    const int32_t y0 = std::max(CWorld::GetSectorIndexY(centre.y - radius), 0);
    const int32_t y1 = std::min(CWorld::GetSectorIndexY(centre.y + radius), static_cast<int32_t>(kNumSectorsY) - 1);
    // An entity can be listed in several sectors; stamping it with a fresh scan code has it tested
    // only once.
    CWorld::AdvanceScanCode();
    const uint16_t scan = CWorld::GetCurrentScanCode();
    // One contact per sphere of the entity's model, as the model test writes them.
    CColPoint contacts[128];
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            CSector* sector = CWorld::GetSector(x, y);
            if (!sector)
                continue;
            for (int32_t list : {SECTOR_BUILDINGS, SECTOR_BUILDINGS_OVERLAP, SECTOR_OBJECTS, SECTOR_OBJECTS_OVERLAP})
                for (CPtrNode* node = sector->m_lists[list].first; node; node = node->m_next) {
                    auto* other = static_cast<CEntity*>(node->m_item);
                    if (!other || other == entity || other->m_scanCode == scan)
                        continue;
                    other->m_scanCode = scan;
                    CColModel* otherCol = other->GetColModel();
                    if (!otherCol)
                        continue;
                    // The cheap sphere test spares most of the model tests.
                    if ((other->GetBoundCentre() - centre).Magnitude() >= other->GetBoundRadius() + radius)
                        continue;
                    if (CCollision::ProcessColModels(entity->GetMatrix(), *col, other->GetMatrix(), *otherCol, contacts,
                                                     nullptr, nullptr) > 0)
                        return false;
                }
        }
    return true;
}

bool CPopulation::IsGroundBelowWalkable(const CVector& point)
{
    const int32_t surface = PopSurfaceBelow(point);
    // Clearing bit 4 folds 5 onto 1, so surfaces 1 and 5 pass, the same pair as in
    // PopWalkableSurface; 3 stays 3 and fails. A miss gives -1 and is refused first.
    return surface >= 0 && (surface & ~4) == 1;
}
