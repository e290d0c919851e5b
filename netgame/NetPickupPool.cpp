// The server's pickups: handles of the pickup table by slot, and the report of a taken
// pickup to the server.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "netgame/NetGame.h"
#include "netgame/NetGameServices.h"
#include "netgame/NetIds.h"
#include "netgame/NetObjectPools.h"
#include "src/core/CountedLogLine.h"
#include "src/core/DebugLog.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/world/Pickups.h"
#include "transport/BitStream.h"
#include "transport/RakClientInterface.h"

namespace {

// The pickup table reports what the local player took to the game's pickup pool.
void ReportPickupTaken(int32_t handle)
{
    // The table calls a plain function, so the pool is looked up through pNetGame on each call;
    // with no game or pool the report is dropped.
    if (pNetGame && pNetGame->GetPickupPool())
        pNetGame->GetPickupPool()->SendPickedUp(handle);
}

}  // namespace

CNetPickupPool::CNetPickupPool(NetGameServices* services) : services(services)
{
    // Must precede any Destroy, which takes every value but kNoPickup for a live pickup.
    std::fill(std::begin(handles), std::end(handles), kNoPickup);
    CPickups::ms_services.reportTaken = ReportPickupTaken;
}

CNetPickupPool::~CNetPickupPool()
{
    for (uint32_t slot = 0; slot < kSlots; ++slot)
        Destroy(slot);
}

void CNetPickupPool::Create(uint32_t slot, const uint8_t (&record)[20])
{
    if (slot >= kSlots || !services)
        return;
    // Runs before the model checks, so a Create that fails below still leaves the slot empty.
    Destroy(slot);
    int32_t model = 0, type = 0;
    float position[3];
    // Bytes 0 to 3 are the model, 4 to 7 the type and 8 to 19 the position.
    std::memcpy(&model, record, 4);
    std::memcpy(&type, record + 4, 4);
    std::memcpy(position, record + 8, sizeof position);
    char line[64];
    if (!CModelInfo::GetModelInfo(model)) {
        snprintf(line, sizeof line, "Can't find pickup %d", model);
        services->AddChatDebugMessage(line);
        return;
    }
    if (!NetGame_LoadModelNow(model, 8)) {
        snprintf(line, sizeof line, "Model %d couldn't load in time", model);
        services->AddChatDebugMessage(line);
        return;
    }
    handles[slot] = services->AddPickup(model, type, position[0], position[1], position[2]);
    // A full table leaves kNoPickup in the slot, which already means free, so used stays
    // unchanged.
    if (handles[slot] == kNoPickup)
        CountedLogLine("pickup table full", "[Error]: net game: the pickup table is full; pickup %u not made\n", slot);
    else
        ++used;
}

void CNetPickupPool::Destroy(uint32_t slot)
{
    if (slot >= kSlots || handles[slot] == kNoPickup)
        return;
    if (services)
        services->RemovePickup(handles[slot]);
    // Marking the slot free makes a second Destroy return early, so used drops once per pickup.
    handles[slot] = kNoPickup;
    --used;
}

void CNetPickupPool::SendPickedUp(int32_t handle)
{
    // Free slots hold kNoPickup, so the search below would match one of them.
    if (handle == kNoPickup || !pNetGame)
        return;
    // The highest slot that holds the handle.
    uint32_t slot = kSlots;
    // Here slot is one above the index tested: a handle in slot 5 stops the loop at 6, and 0 means
    // not found.
    while (slot > 0 && handles[slot - 1] != handle)
        --slot;
    if (slot == 0)
        return;
    --slot;
    const uint32_t now = pNetGame->Now();
    // Zero means no report yet. The unsigned difference survives the clock's wrap: from 0xFFFFFFF0
    // to 0x10 is 32 ms.
    if (lastTakenMs[slot] != 0 && now - lastTakenMs[slot] <= kTakenReportMs)
        return;
    lastTakenMs[slot] = now;
    BitStream parameters;
    BitStream_WriteU32(parameters, slot);
    const int32_t rpcId = RPC_PICKUP_TAKEN;
    pNetGame->GetRakClient()->Rpc(&rpcId, &parameters, 1, 8, 0, false, UNASSIGNED_NETWORK_OBJECT_ID, nullptr);
}
