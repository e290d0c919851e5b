#pragma once
// What a game start-up leaves behind in the process, released by the tests that run one.

#include "src/core/PathNodeGame.h"
#include "src/fakerw/fake.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/PlayerPedServices.h"
#include "src/peds/PlayerPedSpawn.h"
#include "src/renderer/WeatherGame.h"
#include "src/touch/TouchWorld.h"
#include "src/vehicles/VehicleAI.h"
#include "src/world/PathNodes.h"
#include "src/world/World.h"
#include "src/world/Zones.h"
#include "src/core/Pools.h"
#include "src/peds/CivilianPed.h"  // the ped pool's slot
#include "streaming/CdStream.h"

inline void ReleaseGameStartUp()
{
    CdStream_Shutdown();  // the archive reader thread
    // The answers the game installs about the local player.
    PlayerPed_InstallWeaponServices(false);
    PlayerPed_InstallPlayerServices(false);
    PlayerPed_InstallHudWorld(false);
    PlayerPed_InstallCameraServices(false);
    TouchWorld_InstallGame(false);
    Weather_InstallGameServices(false);
    PathNodes_InstallGameServices(false);
    VehicleAI_InstallGame(false);
    ThePaths.FreeNodeInfo();
    CWorld::ms_processHooks.dropStaleReferences = nullptr;
    CWorld::ms_processHooks.afterPasses = nullptr;
    CWorld::ms_processHooks.updatePlayersAttachedObjects = nullptr;
    Zones_SetWorld(CZonesWorld{});
    // The local player's ped the start-up made, and any a test left beside it.
    if (CPedPool* peds = CPools::GetPedPool())
        for (int32_t i = peds->GetSize() - 1; i >= 0; --i)
            if (CPed* ped = peds->GetSlot(i)) {
                CWorld::Remove(ped);
                delete ped;
            }
    // The level's texture dictionary, the current one.
    if (RwTexDictionary* current = RwTexDictionaryGetCurrent()) {
        RwTexDictionarySetCurrent(nullptr);
        RwTexDictionaryDestroy(current);
    }
}
