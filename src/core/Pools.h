#pragma once
// The process-wide fixed pools of world objects and a few other records, created once
// at game start and never destroyed, and the handle conversions for the entity kinds
// that other code names across frames. mainThread only.
//
// Pools in creation order with their capacities; a pool joins CPools when the class it
// holds is built.

#include <cstdint>

#include "src/core/templates.h"

class CPtrNode;
class CColModel;
class CEntryInfoNode;
class CBuilding;
class CDummy;
class CDummyObject;
class CEntity;
class CPed;
struct CPedPoolSlot;
class CObject;
class CVehicle;
struct CVehiclePoolSlot;

enum : int32_t {
    kPtrNodePoolSize = 35000,
    kEntryInfoNodePoolSize = 4000,
    kPedPoolSize = 1004,
    kVehiclePoolSize = 512,
    kBuildingPoolSize = 5000,
    kTreadablePoolSize = 1,
    kObjectPoolSize = 400,
    kDummyPoolSize = 6000,
    kAudioScriptObjectPoolSize = 192,
    kColModelPoolSize = 17500,
    kChatLinePoolSize = 100,
    kRemotePlayerPoolSize = 1004,
    kTextLabelPoolSize = 3052,
    kTextDrawPoolSize = 4096,
    kMaterialExtensionPoolSize = 8192,
};

using CPtrNodePool = CPool<CPtrNode>;
using CColModelPool = CPool<CColModel>;
using CEntryInfoNodePool = CPool<CEntryInfoNode>;
using CBuildingPool = CPool<CBuilding>;
// Treadables are buildings counted apart; the one slot is never used by these classes.
using CTreadablePool = CPool<CBuilding>;
// Slots are sized for the dummy object, the only kind of dummy.
using CDummyPool = CPool<CDummy, CDummyObject>;
// Every kind of ped shares the ped pool; a slot fits the largest.
using CPedPool = CPool<CPed, CPedPoolSlot>;
using CObjectPool = CPool<CObject>;
// Every kind of vehicle shares the vehicle pool; a slot fits the largest.
using CVehiclePool = CPool<CVehicle, CVehiclePoolSlot>;

class CPools
{
public:
    // Creates every pool with all slots free. Called once by game initialisation
    // before anything is loaded; a second call does nothing.
    static void Initialise();

    static CPtrNodePool* GetPtrNodePool() { return ms_pPtrNodePool; }
    static CColModelPool* GetColModelPool() { return ms_pColModelPool; }
    static CEntryInfoNodePool* GetEntryInfoNodePool() { return ms_pEntryInfoNodePool; }
    static CBuildingPool* GetBuildingPool() { return ms_pBuildingPool; }
    static CTreadablePool* GetTreadablePool() { return ms_pTreadablePool; }
    static CDummyPool* GetDummyPool() { return ms_pDummyPool; }
    static CPedPool* GetPedPool() { return ms_pPedPool; }
    // The ped of a handle (slot index * 256 + flag byte), or null when it is stale.
    static CPed* GetPed(int32_t handle);
    static int32_t GetPedRef(const CPed* ped);
    // True when a ped entity's address lies in the ped pool, live or not.
    static bool IsInPedPool(const CEntity* entity);
    static CObjectPool* GetObjectPool() { return ms_pObjectPool; }
    // The handle of a live object (-1 for anything else) and the object of a handle.
    static int32_t GetObjectRef(const CObject* object);
    static CObject* GetObject(int32_t handle);
    static CVehiclePool* GetVehiclePool() { return ms_pVehiclePool; }
    // The handle of a live vehicle (-1 for anything else) and the vehicle of a handle.
    static int32_t GetVehicleRef(const CVehicle* vehicle);
    static CVehicle* GetVehicle(int32_t handle);
    // True when a vehicle entity's address lies in the vehicle pool, live or not.
    static bool IsInVehiclePool(const CEntity* entity);

private:
    static CPtrNodePool* ms_pPtrNodePool;
    static CEntryInfoNodePool* ms_pEntryInfoNodePool;
    static CBuildingPool* ms_pBuildingPool;
    static CTreadablePool* ms_pTreadablePool;
    static CDummyPool* ms_pDummyPool;
    static CObjectPool* ms_pObjectPool;
    static CColModelPool* ms_pColModelPool;
    static CPedPool* ms_pPedPool;
    static CVehiclePool* ms_pVehiclePool;
};
