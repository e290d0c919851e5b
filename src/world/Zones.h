#pragma once
// Named boxes that divide the map. Map zones give every position a level; info zones
// give it population values that change with the hour. Attribute boxes give positions
// flags and a wanted-level drop for the camera and the player. Only the defaults made
// at start exist: no loader adds zones, so every query falls back to them. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

class CEntity;

enum eZoneType : int32_t {
    ZONE_INFO = 2,
    ZONE_MAP = 3,
};

enum : int32_t {
    kNumMapZones = 39,
    kNumInfoZones = 169,
    kNumZoneInfos = 338,
    kNumZoneInfoValues = 15,
    kNumAttributeZones = 704,
};

struct CZone
{
    char name[8];
    float minx, miny, minz;
    float maxx, maxy, maxz;
    int32_t type;
    int32_t level;
    int16_t zoneInfoDay;
    int16_t zoneInfoNight;
    CZone* child;
    CZone* parent;
    CZone* next;
};

// Population values; the peds and vehicles give them their meaning. Value 14 (index 13)
// is unsigned.
struct CZoneInfo
{
    int16_t values[kNumZoneInfoValues];
};

class CZones
{
public:
    static void Init();
    // The level of the map zone holding the point (bounds included).
    static int32_t FindZoneAt(const CVector& point);
    // Per frame: the level at the local player becomes the current level.
    static void Update();
    static int32_t GetCurrentLevel() { return ms_currentLevel; }
    // The population record of the point at the current hour, blended between day and
    // night in the evening (19-22) and the morning (5-8).
    static void FindInfoZoneAt(const CVector& point, CZoneInfo* out);

    static CZone ms_mapZones[kNumMapZones];
    static uint16_t ms_numMapZones;
    static CZone ms_infoZones[kNumInfoZones];
    static uint16_t ms_numInfoZones;
    static CZoneInfo ms_zoneInfos[kNumZoneInfos];
    static uint16_t ms_numZoneInfos;

private:
    static int32_t ms_currentLevel;
};

struct CAttributeZone
{
    int16_t minx, maxx, miny, maxy, minz, maxz;
    int16_t attributes;
    int16_t wantedLevelDrop;
};

enum : int32_t {
    ATTRZONE_PLAYER_BOX = 2,
    ATTRZONE_SHOW_MARKED = 0x80,
};

class CAttributeZones
{
public:
    static void Init();
    // Per frame: the camera's attributes on frames 2 mod 8, the player's on 6 mod 8.
    static void Update();
    // OR of the flags of every box holding the point; the largest drop into *drop.
    static int32_t FindAttributesForCoors(float x, float y, float z, int32_t* drop = nullptr);
    static void SetMarkedEntitiesVisible(bool visible);

    static CAttributeZone ms_zones[kNumAttributeZones];
    static int32_t ms_numZones;
    static int32_t ms_cameraAttributes;
    static int32_t ms_playerAttributes;
    static int32_t ms_wantedLevelDrop;
    static bool ms_markedHidden;
};

// The first player box (flag 2) holding the local player, or null.
CAttributeZone* FindAttributeBoxAtPlayer();

// Where the zones read the local player's and the camera's positions. Until the player
// and camera subsystems install theirs, both are the origin.
struct CZonesWorld
{
    CVector (*getLocalPlayerPosition)();
    CVector (*getCameraPosition)();
};
void Zones_SetWorld(const CZonesWorld& world);
