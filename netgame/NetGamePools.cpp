// The net game's pools: created together, destroyed together.
#include "netgame/NetGame.h"
#include "netgame/NetObjectPools.h"
#include "netgame/NetPlayerPool.h"
#include "netgame/NetTextPools.h"
#include "netgame/NetVehiclePool.h"
#include "netgame/NetWorldPools.h"

void CNetGame::CreatePools()
{
    playerPool = new CNetPlayerPool;
    vehiclePool = new CNetVehiclePool;
    pickupPool = new CNetPickupPool(services);
    labelPool = new CNetLabelPool;
    textDrawPool = new CNetTextDrawPool;
    zonePool = new CNetZonePool;
    serverPedPool = new CNetServerPedPool;
    objectPool = new CNetObjectPool;
    chatBubblePool = new CNetChatBubblePool;
}

void CNetGame::DestroyPools()
{
    delete playerPool;
    delete vehiclePool;
    delete pickupPool;
    delete labelPool;
    delete textDrawPool;
    delete zonePool;
    delete serverPedPool;
    delete objectPool;
    delete chatBubblePool;
    playerPool = nullptr;
    vehiclePool = nullptr;
    pickupPool = nullptr;
    labelPool = nullptr;
    textDrawPool = nullptr;
    zonePool = nullptr;
    serverPedPool = nullptr;
    objectPool = nullptr;
    chatBubblePool = nullptr;
}
