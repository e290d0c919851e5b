// The server's calls on its objects, pickups, zones, chat bubbles, peds, map icons and
// wanted level: decoded by the call table (ids, places, angles, sizes and distances
// within their ranges) and applied to the pools.
#include <cmath>
#include <cstring>
#include <string>

#include "netgame/NetGame.h"
#include "netgame/NetGameServices.h"
#include "netgame/NetIds.h"
#include "netgame/NetObjectPools.h"
#include "netgame/NetVehiclePool.h"
#include "netgame/NetWorldPools.h"
#include "src/core/DebugLog.h"
#include "src/world/Building.h"
#include "src/world/World.h"

namespace {

// Fields first..first+count-1 as floats.
void WorldCallFloats(const std::vector<uint32_t>& v, size_t first, size_t count, float* out)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = NetGame_FieldFloat(v[first + i]);
}

// Server objects jump: out of the world's lists, moved, back in.
void WorldCallTeleport(CBuilding* object, float x, float y, float z)
{
    CWorld::Remove(object);
    object->GetMatrix().position = CVector(x, y, z);
    object->GetMatrix().UpdateRW();
    object->UpdateRwFrame();
    CWorld::Add(object);
}

void WorldCallOnObjectCreate(CNetGame& game, const std::vector<uint32_t>& v)
{
    // id, model, x, y, z, rx, ry, rz, (u32), (u8), vehicle, (u16)[, offset x, y, z, rotation x, y, z]
    float f[12];
    if (v.size() < 12)
        return;
    WorldCallFloats(v, 2, 6, f);
    const uint32_t id = v[0];
    CNetObjectPool* pool = game.GetObjectPool();
    pool->New(id, static_cast<int32_t>(v[1]), f[0], f[1], f[2], f[3], f[4], f[5], game.Services());
    const uint32_t vehicle = v[10];
    if (vehicle < 1 || vehicle > CNetVehiclePool::kSlots || v.size() < 18)
        return;
    WorldCallFloats(v, 12, 6, f + 6);
    auto* object = static_cast<CBuilding*>(pool->GetAt(id));
    if (!object || !game.GetVehiclePool()->GetAt(vehicle))
        return;
    constexpr float kDegToRad = 3.1415927f / 180.0f;
    object->m_attachedVehicleId = static_cast<uint16_t>(vehicle);
    object->m_attachOffset = CVector(f[6], f[7], f[8]);
    object->m_attachRotation = CVector(f[9] * kDegToRad, f[10] * kDegToRad, f[11] * kDegToRad);
}

void WorldCallOnObjectSetPosition(CNetGame& game, const std::vector<uint32_t>& v)
{
    float f[3];
    if (v.size() < 4)
        return;
    WorldCallFloats(v, 1, 3, f);
    if (auto* object = static_cast<CBuilding*>(game.GetObjectPool()->GetAt(v[0])))
        WorldCallTeleport(object, f[0], f[1], f[2]);
}

void WorldCallOnObjectMove(CNetGame& game, const std::vector<uint32_t>& v)
{
    // id, x, y, z, target x, y, z, speed, target rotation x, y, z
    float f[10];
    if (v.size() < 11)
        return;
    WorldCallFloats(v, 1, 10, f);
    auto* object = static_cast<CBuilding*>(game.GetObjectPool()->GetAt(v[0]));
    if (!object)
        return;
    WorldCallTeleport(object, f[0], f[1], f[2]);
    object->m_targetPosition = CVector(f[3], f[4], f[5]);
    object->m_moveRate = f[6];
    object->m_targetRotation = CVector(f[7], f[8], f[9]);
    object->m_isMoving = 1;
}

void WorldCallOnPickupCreate(CNetGame& game, const std::vector<uint32_t>& v)
{
    // slot; the pickup record: model, type, x, y, z
    if (v.size() < 6)
        return;
    uint8_t record[20];
    std::memcpy(record, &v[1], sizeof record);
    game.GetPickupPool()->Create(v[0], record);
}

void WorldCallOnChatBubble(CNetGame& game, const NetCallFields& fields)
{
    // player, colour, draw distance, duration; the text
    const std::vector<uint32_t>& v = fields.values;
    if (v.size() < 4 || fields.texts.empty())
        return;
    game.GetChatBubblePool()->Set(v[0], v[1], v[3], fields.texts[0].c_str(), NetGame_FieldFloat(v[2]));
}

void WorldCallOnZoneCreate(CNetGame& game, const std::vector<uint32_t>& v)
{
    // id, left, top, right, bottom, colour
    float f[4];
    if (v.size() < 6)
        return;
    WorldCallFloats(v, 1, 4, f);
    game.GetZonePool()->Create(v[0], v[5], f[0], f[1], f[2], f[3]);
}

void WorldCallOnPedCreate(CNetGame& game, const std::vector<uint32_t>& v)
{
    // id, skin, x, y, z, heading, health, invulnerable
    float f[5];
    if (v.size() < 8)
        return;
    WorldCallFloats(v, 2, 5, f);
    game.GetServerPedPool()->New(v[0], static_cast<int32_t>(v[1]), f[0], f[1], f[2], f[3], f[4],
                                 v[7] ? 1.0f : 0.0f, game.Services());
}

void WorldCallOnMapIconSet(CNetGame& game, const std::vector<uint32_t>& v)
{
    // slot, x, y, z, icon, colour, type
    float f[3];
    if (v.size() < 7)
        return;
    WorldCallFloats(v, 1, 3, f);
    game.SetMapIcon(v[0], f[0], f[1], f[2], static_cast<uint8_t>(v[4]), v[5], static_cast<uint8_t>(v[6]));
}

// Checkpoint markers carry fixed ids, one per kind of checkpoint.
constexpr uint32_t kCheckpointMarkerIds[2] = {11092001u, 11092002u};

void WorldCallOnCheckpointSet(CNetGame& game, const std::vector<uint32_t>& v, bool race)
{
    // checkpoint: x, y, z, size; race: (ignored byte), x, y, z, next x, y, z (ignored), size
    float f[8];
    const size_t first = race ? 1 : 0, count = race ? 7 : 4;
    if (v.size() < first + count)
        return;
    WorldCallFloats(v, first, count, f);
    game.SetCheckpoint(race, f[0], f[1], f[2], f[count - 1]);
}

}  // namespace

void NetGame_OnWorldCall(uint8_t id, const NetCallFields& fields)
{
    if (!pNetGame || !pNetGame->GetObjectPool())
        return;
    CNetGame& game = *pNetGame;
    const std::vector<uint32_t>& v = fields.values;
    switch (id) {
    case RPC_OBJECT_CREATE:
        WorldCallOnObjectCreate(game, v);
        break;
    case RPC_OBJECT_SET_POSITION:
        WorldCallOnObjectSetPosition(game, v);
        break;
    case RPC_OBJECT_DESTROY:
        if (!v.empty())
            game.GetObjectPool()->Delete(v[0]);
        break;
    case RPC_OBJECT_MOVE:
        WorldCallOnObjectMove(game, v);
        break;
    case RPC_PICKUP_CREATE:
        WorldCallOnPickupCreate(game, v);
        break;
    case RPC_PICKUP_DESTROY:
        if (!v.empty())
            game.GetPickupPool()->Destroy(v[0]);
        break;
    case RPC_CHAT_BUBBLE:
        WorldCallOnChatBubble(game, fields);
        break;
    case RPC_ZONE_CREATE:
        WorldCallOnZoneCreate(game, v);
        break;
    case RPC_ZONE_DESTROY:
        if (!v.empty())
            game.GetZonePool()->Destroy(v[0]);
        break;
    case RPC_ZONE_FLASH:
        if (v.size() >= 2)
            game.GetZonePool()->Flash(v[0], v[1]);
        break;
    case RPC_ZONE_STOP_FLASH:
        if (!v.empty())
            game.GetZonePool()->StopFlash(v[0]);
        break;
    case RPC_PED_CREATE:
        WorldCallOnPedCreate(game, v);
        break;
    case RPC_PED_DESTROY:
        if (!v.empty())
            game.GetServerPedPool()->Delete(v[0]);
        break;
    case RPC_MAP_ICON_SET:
        WorldCallOnMapIconSet(game, v);
        break;
    case RPC_MAP_ICON_REMOVE:
        if (!v.empty())
            game.RemoveMapIcon(v[0]);
        break;
    case RPC_CHECKPOINT_SET:
        WorldCallOnCheckpointSet(game, v, false);
        break;
    case RPC_RACE_CHECKPOINT_SET:
        WorldCallOnCheckpointSet(game, v, true);
        break;
    case RPC_CHECKPOINT_OFF:
        game.RemoveCheckpoint(false);
        break;
    case RPC_RACE_CHECKPOINT_OFF:
        game.RemoveCheckpoint(true);
        break;
    case RPC_SET_WANTED_LEVEL:
        if (!v.empty())
            game.SetWantedLevel(static_cast<uint16_t>(v[0]));
        break;
    default:
        break;
    }
}

// ---- Map icons ----

void CNetGame::SetMapIcon(uint32_t slot, float x, float y, float z, uint8_t icon, uint32_t colour, uint8_t type)
{
    if (slot >= kNetMapIconSlots)
        return;
    RemoveMapIcon(slot);
    // Types 0 and 2 are the flagged blips, 0 and 1 of kind 4, 2 and 3 of kind 5.
    uint32_t handle = 0;
    if (type <= 3)
        handle = services->AddCoordBlip(type == 0 || type == 2, type < 2 ? 4 : 5, colour, 3, x, y, z);
    if (handle != 0)
        services->SetBlipIcon(handle, icon);
    mapIcons[slot] = handle;
}

void CNetGame::RemoveMapIcon(uint32_t slot)
{
    if (slot >= kNetMapIconSlots)
        return;
    if (mapIcons[slot] != 0)
        services->RemoveBlip(mapIcons[slot]);
    mapIcons[slot] = 0;
}

uint32_t CNetGame::GetMapIcon(uint32_t slot) const { return slot < kNetMapIconSlots ? mapIcons[slot] : 0; }

// ---- Checkpoints ----

void CNetGame::SetCheckpoint(bool race, float x, float y, float z, float size)
{
    RemoveCheckpoint(race);
    uint32_t& blip = checkpointBlips[race ? 1 : 0];
    blip = services->AddCoordBlip(false, 5, 0xFF0000FFu, 2, x, y, z);
    if (blip != 0)
        services->SetBlipIcon(blip, 0);
    if (race)
        services->PlaceCheckpointRings(kCheckpointMarkerIds[1], x, y, z - 1.0f, 255, 37, 37, size);
    else
        services->PlaceCheckpointRings(kCheckpointMarkerIds[0], x, y, z - 1.0f, 238, 0, 0, size);
}

void CNetGame::RemoveCheckpoint(bool race)
{
    uint32_t& blip = checkpointBlips[race ? 1 : 0];
    if (blip != 0)
        services->RemoveBlip(blip);
    blip = 0;
    services->ClearMarkers(kCheckpointMarkerIds[race ? 1 : 0]);
}
