#pragma once
// The ambient people of the streets: counts of the ambient peds by type, spawning on the
// footpath graph in a ring round the local player up to the zone's density, couples in
// formation, chatting rings, drivers for ambient vehicles, the removal of peds that are
// far away, long dead or surplus, and the map objects swapped with their dummies by
// distance. The ped groups (16 models each) come from DATA/PEDGRP.DAT.
// Process-wide; the game's frame calls Update once. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

class CDummyObject;
class CEntity;
class CObject;
class CPed;
class CVehicle;

enum : int32_t {
    kNumPedGroups = 31,
    kPedGroupSize = 16,
    // The zone record's values the population reads: its two ped densities and its group.
    kZoneValuePedDensityA = 0,
    kZoneValuePedDensityB = 13,
    kZoneValuePedGroup = 14,
};

class CPopulation
{
public:
    static void Initialise();
    // Reads the ped groups: one group a line, 16 model names; a line with an unknown name
    // or another count is one log line and leaves its group empty. Returns the groups read.
    static int32_t LoadPedGroups(const char* fileName);
    // Culling, surplus removal, the start-up fill and one spawn attempt when allowed.
    static void Update(bool addPeds);
    static void UpdatePedCount(int32_t pedType, bool removing);
    // An ambient ped of type 4, 5, 6 or 8 in the pool and the world; null otherwise.
    static CPed* AddPed(int32_t pedType, int32_t modelIndex, const CVector& position);
    static CPed* AddPedInCar(CVehicle* vehicle, bool driver);
    static void AddToPopulation(float inner, float outer, float innerOffScreen, float outerOffScreen);
    static int32_t ChooseCivilianModel(int32_t group);
    static int32_t ChooseNextModel(int32_t group);
    // False (both -1) when no couple of the group is found.
    static bool ChooseCouple(int32_t group, int32_t* first, int32_t* second);
    static void AddCouple(int32_t firstType, int32_t firstModel, int32_t secondType, int32_t secondModel,
                          const CVector& position);
    // A ring of 3 to 6 peds chatting in pairs, in area 4 only; fewer than 3 placed: none.
    static void AddGroup(const CVector& position, int32_t group);
    static void RemoveEntity(CEntity* entity);
    // A far object back to its dummy at its first place; a near dummy made an object when
    // nothing of the map overlaps it. The instance cell's link and a stand-in's pointer
    // to the entity follow the swap.
    static void ConvertToDummy(CObject* object);
    static void ConvertToObject(CDummyObject* dummy);
    // No building or object of the map touches the entity's collision model.
    static bool TestSafeForObject(CEntity* entity);
    static bool IsGroundBelowWalkable(const CVector& point);
    static float GetPlayerSpeedFactor();
    static bool IsSunbatherModel(int32_t modelIndex);
    static bool IsOnlookerModel(int32_t modelIndex);
    // The group named by the zone at the point; 0 for a value outside the table.
    static int32_t GroupAt(const CVector& point);
    // Asks the streaming for every model of the group.
    static void RequestGroupModels(int32_t group);

    static int32_t ms_countA;  // types 4 and 6
    static int32_t ms_countB;  // types 5 and 8
    static int32_t ms_countC;  // type 10; not reset by Initialise
    static int32_t ms_excludedCount;
    static int32_t ms_civilianTotal;
    static int32_t ms_total;
    static uint8_t ms_startUpCountdown;
    static int32_t ms_forcedPedType;
    static float ms_densityMultiplier;
    static uint8_t ms_armedPeds;
    static int32_t ms_lastPick;
    static int32_t ms_groups[kNumPedGroups][kPedGroupSize];
    static int32_t ms_numGroups;
};
