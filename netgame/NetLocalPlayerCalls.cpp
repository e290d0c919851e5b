// The server's calls on the local player: its place, facing, skin, area, armour, money,
// speeds and whether it may move. The call table has bounded the places, angles, speeds
// and amounts. Each does nothing while there is no local ped (before the first spawn).
// mainThread only (inside the client's receive).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "netgame/NetGame.h"
#include "netgame/NetGameServices.h"
#include "netgame/NetIds.h"
#include "netgame/NetObjectPools.h"
#include "netgame/NetPlayerPool.h"
#include "netgame/NetRemotePlayer.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/core/DebugLog.h"
#include "src/core/Game.h"
#include "src/core/PlayerInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/peds/PlayerPed.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/World.h"
#include "streaming/Streaming.h"

namespace {

constexpr float kLocalCallDegrees = 3.14159265f / 180.0f;
// An applied animation with this association flag stays when the player is freed.
constexpr uint16_t kLocalCallKeepAnimFlag = 0x400;

float LocalCallFloat(const std::vector<uint32_t>& v, size_t i)
{
    return i < v.size() ? NetGame_FieldFloat(v[i]) : 0.0f;
}

// Three floats from index i; false when the call has fewer.
bool LocalCallVector(const std::vector<uint32_t>& v, size_t i, CVector* out)
{
    *out = CVector(LocalCallFloat(v, i), LocalCallFloat(v, i + 1), LocalCallFloat(v, i + 2));
    return v.size() >= i + 3;
}

CPlayerInfo& LocalCallInfo() { return CPlayerInfo::Players[CPlayerInfo::FocusPlayer]; }

void LocalCallSetSkin(uint32_t playerId, uint32_t skinValue)
{
    const int32_t skin = static_cast<int32_t>(skinValue);
    char line[64];
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(skin);
    if (!info) {
        snprintf(line, sizeof line, "Can't find skin %d", skin);
        pNetGame->Services().AddChatDebugMessage(line);
        return;
    }
    if (info->m_type != MITYPE_PED) {
        DebugLog("[Error]: net game: RPC_SET_SKIN: model %d is no ped; refused\n", skin);
        return;
    }
    if (playerId == pNetGame->GetLocalPlayerId()) {
        if (!NetGame_LoadModelNow(skin, STREAMFLAGS_URGENT)) {
            snprintf(line, sizeof line, "Skin %d couldn't load in time", skin);
            pNetGame->Services().AddChatDebugMessage(line);
            return;
        }
        if (CPlayerPed* ped = GetLocalPlayerPed())
            ped->SetSkin(skin);
        return;
    }
    // Another player's ped takes it in its next Process, once loaded.
    CNetPlayerPool* pool = pNetGame->GetPlayerPool();
    CNetRemotePlayer* player = pool ? pool->GetAt(playerId) : nullptr;
    if (!player || !player->GetPed())
        return;
    CStreaming::RequestModel(skin, 0);
    player->SetSkin(static_cast<uint16_t>(skin));
}

void LocalCallSetControllable(CPlayerPed* ped, bool controllable)
{
    LocalCallInfo().SetControlFrozen(!controllable);
    ped->m_physicalFlags.frozen = controllable ? 0 : 1;
    if (!controllable || ped->m_inVehicle)
        return;
    if (ped->m_appliedAnim && !(ped->m_appliedAnim->flags & kLocalCallKeepAnimFlag))
        ped->ClearAppliedAnimation();
    ped->Teleport(ped->GetPosition());
}

}  // namespace

bool NetGame_OnLocalPlayerCall(uint8_t id, const NetCallFields& fields)
{
    const std::vector<uint32_t>& v = fields.values;
    CPlayerPed* ped = GetLocalPlayerPed();
    CVector at;
    switch (id) {
    case RPC_SET_POSITION:
        if (!ped || !LocalCallVector(v, 0, &at))
            return true;
        if (ped->m_inVehicle && ped->m_vehicle) {
            const CVector here = ped->GetPosition();
            ped->LeaveVehicleAt(here.x, here.y, here.z);
        }
        ped->Teleport(at);
        return true;
    case RPC_SET_POSITION_ON_GROUND:
        // The z sent is not used: the ground's height there.
        if (!ped || !LocalCallVector(v, 0, &at))
            return true;
        at.z = CWorld::FindGroundZFor2DCoord(at.x, at.y) + 1.5f;
        ped->Teleport(at);
        return true;
    case RPC_SET_FACING: {
        const float heading = LocalCallFloat(v, 0) * kLocalCallDegrees;
        if (!ped)
            return true;
        ped->m_heading = ped->m_targetHeading = heading;
        ped->m_matrix.SetRotateZOnly(heading);
        ped->m_matrix.UpdateRW();
        ped->UpdateRwFrame();
        return true;
    }
    case RPC_SET_SKIN:
        // player id (bounded to the pool), skin
        if (pNetGame && v.size() >= 2)
            LocalCallSetSkin(v[0], v[1]);
        return true;
    case RPC_SET_INTERIOR:
        if (!ped || v.empty())
            return true;
        ped->m_area = static_cast<uint8_t>(v[0]);
        CGame::currArea = static_cast<int32_t>(v[0] & 0xFF);
        CStreaming::RemoveEntityRwObjects(CGame::currArea);
        CStreaming::LoadAllCollisionNow(ped->GetPosition().x, ped->GetPosition().y);
        return true;
    case RPC_SET_ARMOUR:
        if (ped && !v.empty())
            ped->m_armour = LocalCallFloat(v, 0);
        return true;
    case RPC_GIVE_MONEY:
        if (ped && !v.empty()) {
            // Kept within the 32-bit range instead of wrapping round.
            const int64_t sum = int64_t(LocalCallInfo().money) + int32_t(v[0]);
            LocalCallInfo().money = int32_t(sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : sum);
        }
        return true;
    case RPC_RESET_MONEY:
        if (ped)
            LocalCallInfo().money = 0;
        return true;
    case RPC_SET_VELOCITY:
        if (ped && LocalCallVector(v, 0, &at))
            ped->m_moveSpeed = at;
        return true;
    case RPC_SET_VEHICLE_VELOCITY:
        // A leading byte nobody reads, then the speed.
        if (!LocalCallVector(v, 1, &at))
            return true;
        if (CVehicle* vehicle = GetLocalPlayerVehicle())
            vehicle->m_moveSpeed = at;
        return true;
    case RPC_SET_CONTROLLABLE:
        if (ped && !v.empty())
            LocalCallSetControllable(ped, v[0] != 0);
        return true;
    default:
        return false;
    }
}
