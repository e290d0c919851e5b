/*
 * Answers which box of the map a position lies in, by linear scans of fixed static tables. Zone
 * lookups return one zone, whose level or day and night record indices give the result, while
 * attribute lookups merge the boxes that overlap at the point. The two Init calls put the tables
 * and cached results into their starting state, so they come before the queries. The Update calls
 * read positions through gZonesWorld and cache the level, attributes and wanted-level drop. A
 * change in the camera's attributes can also switch the visibility of marked entities in the
 * pools.
 */
#include "src/world/Zones.h"

#include <cstring>
#include <initializer_list>

#include "src/core/Clock.h"
#include "src/core/HookRegistry.h"
#include "src/core/Pools.h"
#include "src/core/Timer.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/Building.h"

CZone CZones::ms_mapZones[kNumMapZones];
uint16_t CZones::ms_numMapZones;
CZone CZones::ms_infoZones[kNumInfoZones];
uint16_t CZones::ms_numInfoZones;
CZoneInfo CZones::ms_zoneInfos[kNumZoneInfos];
uint16_t CZones::ms_numZoneInfos;
int32_t CZones::ms_currentLevel;

CAttributeZone CAttributeZones::ms_zones[kNumAttributeZones];
int32_t CAttributeZones::ms_numZones;
int32_t CAttributeZones::ms_cameraAttributes;
int32_t CAttributeZones::ms_playerAttributes;
int32_t CAttributeZones::ms_wantedLevelDrop;
// The visibility last applied to the marked entities; Update compares against it so that the pools
// are swept only when the answer changes.
bool CAttributeZones::ms_markedHidden;

namespace {

CVector ZonesOrigin() { return CVector(0.0f, 0.0f, 0.0f); }
CZonesWorld gZonesWorld{ZonesOrigin, ZonesOrigin};
GAME_HOOK_TABLE("CZonesWorld", CZonesWorld, gZonesWorld, getLocalPlayerPosition, getCameraPosition);

constexpr int16_t kZoneInfoDefaults[kNumZoneInfoValues] = {10,  111, 222,  333, 444, 555, 666, 777,
                                                           888, 1000, 500, 1000, 50, 12, 0};

void ZonesMakeDefault(CZone& zone, const char* name, int32_t type)
{
    // Clearing first leaves level, both record indices and the links at zero, so a default zone
    // has level 0 and uses population record 0 day and night.
    std::memset(&zone, 0, sizeof zone);
    // The name holds 8 bytes: the seven letters of CITYINF still leave room for the terminator,
    // but an eighth letter would not.
    std::strncpy(zone.name, name, sizeof zone.name);
    zone.minx = -2400.0f;
    zone.miny = -2000.0f;
    zone.minz = -500.0f;
    zone.maxx = 1600.0f;
    zone.maxy = 2000.0f;
    zone.maxz = 500.0f;
    zone.type = type;
}

bool ZonesHolds(const CZone& zone, const CVector& p)
{
    return zone.minx <= p.x && p.x <= zone.maxx && zone.miny <= p.y && p.y <= zone.maxy && zone.minz <= p.z &&
           p.z <= zone.maxz;
}

// Zone 0 covers the map; the others, from index 1 up, win in table order.
const CZone& ZonesFind(const CZone* zones, uint16_t count, const CVector& p)
{
    for (uint16_t i = 1; i < count; ++i)
        if (ZonesHolds(zones[i], p))
            return zones[i];
    // Zone 0's bounds are not tested, so a point outside the map, or a count of 0 or 1, also ends
    // here and callers need no failure case.
    return zones[0];
}

// Edges count as inside, so a point on the shared edge of two boxes is in both. Every int16_t
// converts to float exactly.
bool AttributeBoxHolds(const CAttributeZone& box, float x, float y, float z)
{
    return float(box.minx) <= x && x <= float(box.maxx) && float(box.miny) <= y && y <= float(box.maxy) &&
           float(box.minz) <= z && z <= float(box.maxz);
}

const CZoneInfo& ZoneInfoAt(int16_t index)
{
    // Checked against the table's capacity; an index outside it falls back to record 0 instead of
    // reading past the array.
    return CZones::ms_zoneInfos[index >= 0 && index < kNumZoneInfos ? index : 0];
}

}  // namespace

void Zones_SetWorld(const CZonesWorld& world)
{
    // A null member goes back to the origin, so the queries can call both pointers without testing
    // them.
    gZonesWorld.getLocalPlayerPosition = world.getLocalPlayerPosition ? world.getLocalPlayerPosition : ZonesOrigin;
    gZonesWorld.getCameraPosition = world.getCameraPosition ? world.getCameraPosition : ZonesOrigin;
}

void CZones::Init()
{
    // Every record gets the defaults, not just the first, so any index ZoneInfoAt accepts yields
    // filled values.
    for (CZoneInfo& info : ms_zoneInfos)
        std::memcpy(info.values, kZoneInfoDefaults, sizeof info.values);
    ms_numZoneInfos = 1;
    for (CZone& zone : ms_infoZones)
        std::memset(&zone, 0, sizeof zone);
    for (CZone& zone : ms_mapZones) {
        std::memset(&zone, 0, sizeof zone);
        zone.type = ZONE_MAP;
    }
    // Slot 0 must be filled after the clearing loops, which would otherwise wipe it.
    ZonesMakeDefault(ms_infoZones[0], "CITYINF", ZONE_INFO);
    ZonesMakeDefault(ms_mapZones[0], "THEMAP", ZONE_MAP);
    ms_numInfoZones = 1;
    ms_numMapZones = 1;
    ms_currentLevel = 0;
}

int32_t CZones::FindZoneAt(const CVector& point) { return ZonesFind(ms_mapZones, ms_numMapZones, point).level; }

void CZones::Update() { ms_currentLevel = FindZoneAt(gZonesWorld.getLocalPlayerPosition()); }

void CZones::FindInfoZoneAt(const CVector& point, CZoneInfo* out)
{
    const CZone& zone = ZonesFind(ms_infoZones, ms_numInfoZones, point);
    const CZoneInfo& day = ZoneInfoAt(zone.zoneInfoDay);
    const CZoneInfo& night = ZoneInfoAt(zone.zoneInfoNight);
    const double hour = double(CClock::GetHours());
    if (CClock::IsHourInRange(8, 19)) {
        *out = day;
    } else if (CClock::IsHourInRange(22, 5)) {
        *out = night;
    } else {
        // Weights in thirds of the blend's three hours. Thirds are not exact in binary:
        // a tiny bias away from zero keeps a blend of equal values (or 2/3 of 300) from
        // truncating one short.
        double dayWeight, nightWeight;
        // At hour 20 the night weighs 1/3 and the day 2/3, so a day value of 100 and a night value
        // of 400 give 200. In the morning the weights run the other way: at hour 6 the day weighs
        // 1/3.
        if (CClock::IsHourInRange(19, 22)) {
            nightWeight = (hour - 19.0) / 3.0;
            dayWeight = 1.0 - nightWeight;
        } else {
            dayWeight = (hour - 5.0) / 3.0;
            nightWeight = 1.0 - dayWeight;
        }
        for (int32_t i = 0; i < kNumZoneInfoValues - 1; ++i) {
            // The bits of value 13 are read as unsigned, so a stored -1536 counts as 64000. The
            // result goes back through uint16_t because converting a double above 32767 straight
            // to int16_t is undefined.
            const bool isUnsigned = i == 13;
            const double d = isUnsigned ? double(uint16_t(day.values[i])) : double(day.values[i]);
            const double n = isUnsigned ? double(uint16_t(night.values[i])) : double(night.values[i]);
            double v = d * dayWeight + n * nightWeight;
            v += v < 0.0 ? -1.0e-6 : 1.0e-6;
            out->values[i] = isUnsigned ? int16_t(uint16_t(v)) : int16_t(v);
        }
    }
    // The last value is never blended but taken whole from one record: at hour 6 it is already the
    // day's, at hour 20 already the night's.
    out->values[14] = CClock::IsHourInRange(5, 19) ? day.values[14] : night.values[14];
}

void CAttributeZones::Init()
{
    // A count of zero puts the old boxes out of reach without clearing them. Resetting
    // ms_markedHidden touches no entity; it only records them as visible.
    ms_numZones = 0;
    ms_cameraAttributes = 0;
    ms_playerAttributes = 0;
    ms_wantedLevelDrop = 0;
    ms_markedHidden = false;
}

// Boxes with flags 2 and 0x80 and drops 1 and 3 over the same point give 0x82 and a drop of 3.
// With no box both results are 0, and a negative drop never counts.
int32_t CAttributeZones::FindAttributesForCoors(float x, float y, float z, int32_t* drop)
{
    int32_t attributes = 0;
    int32_t largestDrop = 0;
    for (int32_t i = 0; i < ms_numZones && i < kNumAttributeZones; ++i) {
        const CAttributeZone& box = ms_zones[i];
        if (!AttributeBoxHolds(box, x, y, z))
            continue;
        attributes |= box.attributes;
        if (box.wantedLevelDrop > largestDrop)
            largestDrop = box.wantedLevelDrop;
    }
    if (drop)
        *drop = largestDrop;
    return attributes;
}

void CAttributeZones::Update()
{
    // The two scans take different frames of each eight, and a cached result stands until its turn
    // comes round again.
    switch (CTimer::GetFrameCounter() % 8) {
    case 2: {
        const CVector camera = gZonesWorld.getCameraPosition();
        ms_cameraAttributes = FindAttributesForCoors(camera.x, camera.y, camera.z);
        const bool show = (ms_cameraAttributes & ATTRZONE_SHOW_MARKED) != 0;
        if (!show != ms_markedHidden) {
            SetMarkedEntitiesVisible(show);
            ms_markedHidden = !show;
        }
        break;
    }
    case 6: {
        const CVector player = gZonesWorld.getLocalPlayerPosition();
        ms_playerAttributes = FindAttributesForCoors(player.x, player.y, player.z, &ms_wantedLevelDrop);
        break;
    }
    default: break;
    }
}

// Buildings and treadables with flag bit 35, and trains with their marker byte set, last
// slot first.
void CAttributeZones::SetMarkedEntitiesVisible(bool visible)
{
    for (CPool<CBuilding>* pool : {CPools::GetBuildingPool(), CPools::GetTreadablePool()}) {
        if (!pool)
            continue;
        // A slot can come back null, so each is tested before its flags are read.
        for (int32_t i = pool->GetSize() - 1; i >= 0; --i) {
            CBuilding* building = pool->GetSlot(i);
            if (building && building->m_flags.bit35)
                building->m_flags.isVisible = visible;
        }
    }
    if (CVehiclePool* vehicles = CPools::GetVehiclePool())
        for (int32_t i = vehicles->GetSize() - 1; i >= 0; --i) {
            CVehicle* vehicle = vehicles->GetSlot(i);
            if (vehicle && vehicle->m_vehicleType == VEHICLE_TYPE_TRAIN && vehicle->m_marker != 0)
                vehicle->m_flags.isVisible = visible;
        }
}

// Scans at the player's present position instead of using the cached attributes, so the answer
// does not wait for Update. The pointer leads into the static table itself, so writes through it
// change the box.
CAttributeZone* FindAttributeBoxAtPlayer()
{
    const CVector p = gZonesWorld.getLocalPlayerPosition();
    for (int32_t i = 0; i < CAttributeZones::ms_numZones && i < kNumAttributeZones; ++i) {
        CAttributeZone& box = CAttributeZones::ms_zones[i];
        if ((box.attributes & ATTRZONE_PLAYER_BOX) && AttributeBoxHolds(box, p.x, p.y, p.z))
            return &box;
    }
    return nullptr;
}
