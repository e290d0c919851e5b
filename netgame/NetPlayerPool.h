#pragma once
// The participants of the game: the local player (CNetLocalPlayer: its sync records to
// the server) and one remote player per player id 0 to 1003. Owned by CNetGame; made
// and deleted with the other pools. While a pool exists it answers the peds' damage
// seam (which peds are remote players', the damage report) and the weapons' shot
// report, the vehicles' destruction notice, the world's control step of a remote
// player's ped or vehicle (that player's pads, aim and focus swapped in), and takes the
// players' forwarded sync records (on-foot, passenger, aim, shot). mainThread only.
#include <cstdint>
#include <unordered_map>

#include "netgame/NetPoolSlots.h"
#include "src/peds/PlayerPedServices.h"

class CNetRemotePlayer;
class CNetLocalPlayer;
class CNetGame;
class CPed;
class CEntity;
class CVector;
class CColPoint;
class CVehicle;
class NetSyncReceiver;

class CNetPlayerPool : public NetPoolSlots<CNetRemotePlayer, 1004> {
public:
    CNetPlayerPool();
    ~CNetPlayerPool();

    CNetLocalPlayer* GetLocalPlayer() const { return localPlayer; }
    // Makes the remote player of an id with its name (cut to 24 bytes); one already at
    // that id goes first. False (logged) for an id beyond the table.
    bool New(uint32_t id, const char* name);
    // Deletes the remote player of an id with its ped; nothing for a free or bad id.
    void Delete(uint32_t id);
    // Per frame while joined: the local player's records, then every remote player.
    void Process(CNetGame& game);
    // How many remote players have a ped in the world.
    uint32_t CountInWorld() const;
    // The remote player whose ped this is, or null (the local ped and others). Asked for
    // every ped each world step: the ids found are kept by ped and checked on each look-up.
    CNetRemotePlayer* FindByPed(const CPed* ped) const;
    // After the world's passes: every remote player standing on a vehicle rides on it.
    void ApplyRemoteSurfing();
    // A vehicle is being destroyed: every remote player lets go of it.
    void OnVehicleDeleted(const CVehicle* vehicle);

private:
    CNetLocalPlayer* localPlayer = nullptr;
    mutable std::unordered_map<const CPed*, uint16_t> idByPed;  // FindByPed's finds, checked on use
    // The seams this pool answers, as they were before it (put back when it goes).
    int32_t (*savedRemotePlayerId)(const CPed*) = nullptr;
    void (*savedDamageReport)(bool, int32_t, uint32_t, uint32_t, float) = nullptr;
    void (*savedShotSync)(CPed*, CEntity*, const CVector&, const CVector&, const CColPoint*, int32_t) = nullptr;
    NetSyncReceiver* savedReceiver = nullptr;
    void (*savedVehicleDeleted)(CVehicle*) = nullptr;
    bool (*savedBeginControl)(CEntity*) = nullptr;
    void (*savedEndControl)(CEntity*, bool) = nullptr;
    // ---- The enter/exit button's calls ----
    PlayerPedNetCalls savedVehicleCalls;
};
