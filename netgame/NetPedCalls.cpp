// The server's calls on players' peds (applied animations, attached objects) and on its own
// peds (health, position, heading). Decoded by the call table (ids, places, angles, offsets,
// scales and blends within their ranges). mainThread only (inside the client's receive).
#include <cmath>
#include <cstring>
#include <strings.h>

#include "hud/ChatLog.h"
#include "netgame/NetGame.h"
#include "netgame/NetGameServices.h"
#include "netgame/NetIds.h"
#include "netgame/NetPlayerPool.h"
#include "netgame/NetRemotePlayer.h"
#include "netgame/NetWorldPools.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimManager.h"
#include "src/core/DebugLog.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/PlayerPed.h"
#include "src/world/World.h"
#include "streaming/Streaming.h"

namespace {

// Fields first..first+count-1 as floats (the decoder has bounded them).
void PedCallFloats(const std::vector<uint32_t>& v, size_t first, size_t count, float* out)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = NetGame_FieldFloat(v[first + i]);
}

// The local ped for the local player's id, else the remote player's ped; null when the
// player is not here or has no ped.
CPed* PedCallFindPlayerPed(uint32_t playerId)
{
    if (!pNetGame)
        return nullptr;
    if (playerId == pNetGame->GetLocalPlayerId())
        return CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    const CNetPlayerPool* pool = pNetGame->GetPlayerPool();
    const CNetRemotePlayer* player = pool ? pool->GetAt(playerId) : nullptr;
    return player ? player->GetPed() : nullptr;
}

// Out of the world's sectors, at the point with no speed, back in.
void PedCallTeleport(CPed* ped, const CVector& position)
{
    CWorld::Remove(ped);
    ped->m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
    ped->m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
    ped->GetMatrix().position = position;
    ped->GetMatrix().UpdateRW();
    ped->UpdateRwFrame();
    CWorld::Add(ped);
}

void PedCallApplyAnimation(const NetCallFields& fields)
{
    // values: player id, blend, flags 1 to 4, time; texts: library, animation name.
    const std::vector<uint32_t>& v = fields.values;
    if (v.size() < 7 || fields.texts.size() < 2)
        return;
    const float blend = NetGame_FieldFloat(v[1]);
    const char* library = fields.texts[0].c_str();
    const char* name = fields.texts[1].c_str();
    CPed* ped = PedCallFindPlayerPed(v[0]);
    if (!ped)
        return;
    const int32_t blockIndex = CAnimManager::GetAnimBlockIndex(library);
    CAnimBlock* block = CAnimManager::GetAnimBlock(blockIndex);
    if (!block) {
        DebugLog("[Error]: net game: RPC_APPLY_ANIMATION: no animation library %.32s; the ped is left as it was\n",
                 library);
        return;
    }
    // The first group of that block that holds the animation; group 0 when none does.
    int32_t group = 0;
    for (int32_t g = 0; g < kNumAnimAssocGroups; ++g) {
        const char* blockName = CAnimManager::GetAnimBlockName(g);
        if (blockName && strcasecmp(blockName, library) == 0 && CAnimManager::GetAnimAssociation(g, name)) {
            group = g;
            break;
        }
    }
    if (!block->isLoaded) {
        // Streamed in now; the server's next call plays it.
        if (CStreaming::IsInitialised()) {
            CStreaming::RequestModel(kAnimBlockStreamingIdBase + blockIndex, STREAMFLAGS_WANTED);
            CStreaming::FlushRequests(false);
        }
        return;
    }
    CAnimManager::AddAnimBlockRef(blockIndex);
    NetAppliedAnimation request;
    request.group = group;
    if (const CAnimBlendAssociation* association = CAnimManager::GetAnimAssociation(group, name)) {
        request.pending = true;
        request.animId = association->animId;
        request.loop = v[2] != 0;
        request.time = static_cast<int32_t>(v[6]);
        request.lockX = v[3] != 0;
        request.lockY = v[4] != 0;
        request.freeze = v[5] != 0;
        request.blend = blend;
    } else {
        if (std::strncmp(name, "null", 4) != 0) {
            Chat_AddDebugMessage("Cant find animation association %s", name);
            DebugLog("[Error]: net game: RPC_APPLY_ANIMATION: no animation %.32s in %.32s; the ped is left as it "
                     "was\n",
                     name, library);
        }
        request.group = 0;
    }
    pNetGame->Services().HandAppliedAnimationToPed(ped, request);
}

void PedCallClearAnimations(const NetCallFields& fields)
{
    // values: player id.
    CPed* ped = fields.values.empty() ? nullptr : PedCallFindPlayerPed(fields.values[0]);
    if (!ped)
        return;
    const CVector position = ped->GetPosition();
    // The server's animation ends with the rest: a request left waiting for its animation
    // would blend it in again over every move the player makes.
    ped->ClearAppliedAnimation();
    if (ped->m_inVehicle && ped->m_vehicle)
        ped->LeaveVehicleAt(position.x, position.y, position.z);
    else
        ped->ResetLookAndAnims();
    pNetGame->Services().HandAppliedAnimationTimeToPed(ped, 2);
    PedCallTeleport(ped, ped->GetPosition());
}

void PedCallAttachment(const NetCallFields& fields)
{
    // values: player id, slot, attach, model, bone, offset, rotation, scale (3 each), colours.
    const std::vector<uint32_t>& v = fields.values;
    float f[9];
    if (v.size() < 16)
        return;
    PedCallFloats(v, 5, 9, f);
    CPed* ped = PedCallFindPlayerPed(v[0]);
    if (!ped)
        return;
    ped->SetAttachedObject(v[2] != 0, v[1], static_cast<int32_t>(v[3]), static_cast<int32_t>(v[4]), v[14], v[15],
                           CVector(f[0], f[1], f[2]), CVector(f[3], f[4], f[5]), CVector(f[6], f[7], f[8]));
}

CCivilianPed* PedCallServerPed(uint32_t id)
{
    return pNetGame && pNetGame->GetServerPedPool() ? pNetGame->GetServerPedPool()->GetAt(id) : nullptr;
}

}  // namespace

void NetGame_OnPedCall(uint8_t id, const NetCallFields& fields)
{
    const std::vector<uint32_t>& v = fields.values;
    float f[3];
    switch (id) {
    case RPC_APPLY_ANIMATION:
        PedCallApplyAnimation(fields);
        return;
    case RPC_CLEAR_ANIMATIONS:
        PedCallClearAnimations(fields);
        return;
    case RPC_PLAYER_ATTACHMENT:
        PedCallAttachment(fields);
        return;
    case RPC_PED_SET_HEALTH:
        // values: ped id, health.
        if (v.size() >= 2)
            if (CCivilianPed* ped = PedCallServerPed(v[0]))
                ped->m_health = NetGame_FieldFloat(v[1]);
        return;
    case RPC_PED_SET_POSITION:
        // values: ped id, x, y, z.
        if (v.size() < 4)
            return;
        PedCallFloats(v, 1, 3, f);
        if (CCivilianPed* ped = PedCallServerPed(v[0]))
            PedCallTeleport(ped, CVector(f[0], f[1], f[2]));
        return;
    case RPC_PED_SET_HEADING:
        // values: ped id, heading in degrees.
        if (v.size() >= 2)
            if (CCivilianPed* ped = PedCallServerPed(v[0])) {
                const float heading = NetGame_FieldFloat(v[1]) * 3.1415927f / 180.0f;
                ped->m_heading = heading;
                ped->m_targetHeading = heading;
                ped->GetMatrix().SetRotateZKeepPos(heading);
                ped->GetMatrix().UpdateRW();
                ped->UpdateRwFrame();
            }
        return;
    case RPC_PED_ANIMATION:
    case RPC_PED_CLEAR_ANIMATION:
        // Read in full by the decoder; the server's peds play no animation of its choice.
    default:
        return;
    }
}
