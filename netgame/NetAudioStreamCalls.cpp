// The server's audio-stream calls: start a stream (2D, at a point, on a player or on a
// vehicle) and control one. Decoded and bounded by the call table; floats are checked here.
#include <cmath>

#include "netgame/NetGame.h"
#include "netgame/NetPlayerPool.h"
#include "netgame/NetRemotePlayer.h"
#include "netgame/NetVehiclePool.h"
#include "src/audio/AudioStreaming.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/PlayerPed.h"
#include "src/vehicles/Vehicle.h"

namespace {

// The ped of a player id: the local player's own, or a remote player's (null when absent).
CEntity* PlayerTarget(uint32_t id)
{
    if (!pNetGame)
        return nullptr;
    if (id == pNetGame->GetLocalPlayerId())
        return GetLocalPlayerPed();
    CNetPlayerPool* players = pNetGame->GetPlayerPool();
    CNetRemotePlayer* player = players ? players->GetAt(id) : nullptr;
    return player ? player->GetPed() : nullptr;
}

// Null without a net game, without a vehicle pool or when the pool has nothing at the id, so
// callers test one result for all three.
CEntity* VehicleTarget(uint32_t id)
{
    CNetVehiclePool* vehicles = pNetGame ? pNetGame->GetVehiclePool() : nullptr;
    return vehicles ? vehicles->GetAt(id) : nullptr;
}

// The decoder has bounded the point to the world.
bool ReadPoint(const NetCallFields& f, size_t at, CVector* out)
{
    // Needs three values from at on: a play call (at = 5) must carry eight, a control call (at =
    // 2) five. On false, out is left as it was.
    if (f.values.size() < at + 3)
        return false;
    *out = CVector(NetGame_FieldFloat(f.values[at]), NetGame_FieldFloat(f.values[at + 1]),
                   NetGame_FieldFloat(f.values[at + 2]));
    return true;
}

}  // namespace

void NetGame_OnAudioStreamPlay(const NetCallFields& f)
{
    // values: id, start offset, volume, positioned, then the target kind and its fields.
    CAudioStreaming* streaming = GetAudioStreaming();
    if (!streaming->IsUp() || f.values.size() < 4 || f.texts.empty())
        return;
    const int32_t id = int32_t(f.values[0]);
    const int32_t offset = int32_t(f.values[1]);
    const float volume = NetGame_FieldFloat(f.values[2]);
    const bool positioned = f.values[3] != 0;
    // 0xFF matches none of the kinds tested below, so a call that is not positioned, or lacks the
    // kind, gets neither a point nor a target.
    const uint32_t kind = positioned && f.values.size() > 4 ? f.values[4] : 0xFFu;
    const char* name = f.texts[0].c_str();
    CVector point(0, 0, 0);
    // Read before the old stream is removed, so a call with too few coordinates leaves a stream
    // already under this id alone.
    if (positioned && kind == 0 && !ReadPoint(f, 5, &point))
        return;
    // An id names one stream at a time. The old one goes even when the new one is only queued
    // below or cannot be created.
    if (CAudioStream* old = streaming->FindStream(id))
        streaming->RemoveStream(old);
    CEntity* target = nullptr;
    if (positioned && (kind == 1 || kind == 2)) {
        const uint32_t targetId = f.values.size() > 5 ? f.values[5] : 0xFFFFu;
        target = kind == 1 ? PlayerTarget(targetId) : VehicleTarget(targetId);
        // The player or vehicle is not there yet, so no stream is made now: the whole request is
        // queued under the target's id, cut to 16 bits.
        if (!target) {
            if (kind == 1)
                streaming->QueueForPlayer(uint16_t(targetId), id, offset, name, volume);
            else
                streaming->QueueForVehicle(uint16_t(targetId), id, offset, name, volume);
            return;
        }
    }
    CAudioStream* stream = streaming->CreateStream(id, name, offset, positioned);
    if (!stream)
        return;
    // Place and volume are set before Play, so the stream does not start without them.
    if (target)
        stream->AttachToEntity(target);
    else if (positioned && kind == 0)
        stream->Set3dPosition(point);
    stream->SetVolume(volume);
    stream->Play();
}

void NetGame_OnAudioStreamControl(const NetCallFields& f)
{
    // values: id, action, then the action's fields.
    CAudioStreaming* streaming = GetAudioStreaming();
    if (!streaming->IsUp() || f.values.size() < 2)
        return;
    const int32_t id = int32_t(f.values[0]);
    const uint32_t action = f.values[1];
    // Id -1 (0xFFFFFFFF in the values) means every stream, but only for action 0; it is handled
    // before the lookup, which returns early when no stream has the id.
    if (action == 0 && id == -1) {
        streaming->RemoveAllStreams();
        return;
    }
    CAudioStream* stream = streaming->FindStream(id);
    if (!stream)
        return;
    // A missing field reads as 0: action 1 then plays, and action 7 turns looping off.
    const uint32_t arg = f.values.size() > 2 ? f.values[2] : 0;
    switch (action) {
    case 0:
        streaming->RemoveStream(stream);
        break;
    case 1:
        if (arg == 0)
            stream->Play();
        else if (arg == 1)
            stream->Pause(false);
        else if (arg == 2)
            stream->Stop();
        else if (arg == 3)
            stream->Resume();
        break;
    case 2:
    case 3: {
        // The field holds a float's bits, not a whole number: 0x3F800000 is 1.0.
        const float value = NetGame_FieldFloat(arg);
        if (action == 2)
            stream->SetVolume(value);
        else
            stream->SetTimePos(value);
        break;
    }
    case 4: {
        CVector point;
        if (ReadPoint(f, 2, &point))
            stream->Set3dPosition(point);
        break;
    }
    case 5:
        if (pNetGame && (arg == pNetGame->GetLocalPlayerId() ||
                         (pNetGame->GetPlayerPool() && pNetGame->GetPlayerPool()->GetAt(arg))))
            stream->AttachToEntity(PlayerTarget(arg));
        break;
    case 6:
        if (CEntity* vehicle = VehicleTarget(arg))
            stream->AttachToEntity(vehicle);
        break;
    case 7:
        stream->Loop(arg != 0);
        break;
    default:
        break;
    }
}
