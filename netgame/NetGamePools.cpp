// The net game's pools: created together, destroyed together; a new text-draw pool gets the
// server logo again.
#include "netgame/NetGame.h"
#include "netgame/NetObjectPools.h"
#include "netgame/NetPlayerPool.h"
#include "netgame/NetTextPools.h"
#include "netgame/NetVehiclePool.h"
#include "netgame/NetWorldPools.h"

// Every pointer is overwritten without deleting what it held, so DestroyPools has to run before a
// second call.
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
    // The logo may have been chosen before this pool existed, or been shown by a pool since
    // deleted; the stored name and place are replayed into the new one.
    if (hasLogo)
        textDrawPool->SetServerLogo(logoName.c_str(), serverKind, logoX, logoY);
}

void CNetGame::SetServerLogo(const char* serverName, float x, float y)
{
    if (hasLogo)
        return;  // the first server chosen keeps its logo, as the pool does
    hasLogo = true;
    // A null name is stored as empty text, so c_str() above and below always has something to
    // point at.
    logoName = serverName ? serverName : "";
    logoX = x;
    logoY = y;
    if (textDrawPool)
        textDrawPool->SetServerLogo(logoName.c_str(), serverKind, x, y);
}

// The logo fields are left alone, which is what lets the next CreatePools show the logo again.
// Clearing the pointers makes a repeated call harmless and lets SetServerLogo see that there is no
// pool.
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
