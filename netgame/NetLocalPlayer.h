#pragma once
// The player on this device as the server sees it: what it last sent, and the senders
// of its sync records (on foot, passenger, aim, shot) and of the damage report. Owned by
// the player pool; Process runs every frame of a joined game. mainThread only.
#include <cstdint>

#include "netgame/NetVehiclePool.h"
#include "netgame/SyncRecords.h"

class CNetGame;
class CPed;
class CEntity;
class CVector;
class CColPoint;
class CVehicle;
class CPlayerPed;

class CNetLocalPlayer {
public:
    // Unchanged records go out again only after this long (ms).
    static constexpr uint32_t kRepeatMs = 500;
    // The aim record: while aiming or attacking at least kAimActiveMs apart, else after
    // more than kAimIdleMs.
    static constexpr uint32_t kAimActiveMs = 201;
    static constexpr uint32_t kAimIdleMs = 1000;
    // A driver's aim record: after more than kAimIdleMs, or at least kAimQuickVehicleMs
    // apart in the two models whose drivers aim from the seat.
    static constexpr uint32_t kAimQuickVehicleMs = 501;
    static constexpr int32_t kAimQuickModelA = 407;
    static constexpr int32_t kAimQuickModelB = 432;

    explicit CNetLocalPlayer(uint32_t now);

    // The records of this frame while the local player is spawned (on foot, passenger or
    // driver); a death seen here is
    // reported once, and the player spawned again once the game has revived the ped.
    void Process(CNetGame& game);

    // Each sender builds its record from the ped and sends it unless it is the same as
    // the last one sent within kRepeatMs. True when it went out.
    bool SendFootSync(CNetGame& game, CPed* ped);
    // The driver's record of the server vehicle the ped drives; force: whatever the last
    // record (the last record of a driver who died).
    bool SendVehicleSync(CNetGame& game, CPed* ped, bool force = false);
    bool SendPassengerSync(CNetGame& game, CPed* ped);
    void SendAimSync(CNetGame& game, CPed* ped);
    // The towed trailer's place and speeds (sent just before the driver record that names it).
    void SendTrailerSync(CNetGame& game, CVehicle* trailer);
    // A server vehicle nobody drives: the local player reports it when it sits in it (its
    // first taken passenger seat) or, when it is empty, when no remote player's ped is
    // nearer; never beyond 90 units. True when a record went out.
    bool ProcessUnoccupiedSync(CNetGame& game, CVehicle* vehicle);
    void SendUnoccupiedSync(CNetGame& game, CVehicle* vehicle, uint8_t seat);
    // A shot of the local ped: what it hit (null: nothing), where from, the contact
    // (null: none).
    void SendShotSync(CNetGame& game, CEntity* hit, const CVector& origin, const CColPoint* contact,
                      int32_t weaponType);
    // A hit between the local player and a remote one, for the server to decide (taken:
    // the local player was hurt).
    static void SendDamageReport(CNetGame& game, bool taken, uint16_t playerId, float amount, uint32_t weaponType,
                                 uint32_t bodyPart);

    // The record as it would go out now (for the senders and their tests).
    static NetFootSync BuildFootSync(CPed* ped);

    // ---- Entering, leaving, death ----
    // Exit calls closer together than this are not sent (ms).
    static constexpr uint32_t kExitRepeatMs = 1001;
    enum : uint16_t { kNoKiller = 0xFFFF };
    // The local ped starts to enter a server vehicle (nothing for another vehicle).
    static void SendEnterVehicle(CNetGame& game, CVehicle* vehicle, bool passenger);
    // The local ped leaves its server vehicle; at most once per kExitRepeatMs.
    void SendExitVehicle(CNetGame& game);
    // A vehicle goes away: a ped sitting in it is set down where it is, one on its way in
    // (or out) gives the entry up, so nothing of the player points at it afterwards.
    void OnVehicleDeleted(const CVehicle* vehicle);
    // RPC_DEATH with the reason and killer worked out from the ped's last damage.
    static void SendDeath(CNetGame& game, CPed* ped);
    // The reason byte and the killer's player id as the death call carries them.
    static uint8_t DeathReason(CNetGame& game, const CPed* ped, uint16_t* killer);
    bool IsWaitingToRespawn() const { return waitingToRespawn; }

    // ---- Weapons and the interior ----
    // The weapon slots whose type or ammo changed since last sent (on foot); true when
    // the packet went.
    bool SendWeaponsUpdate(CNetGame& game, CPed* ped);
    // RPC_INTERIOR_CHANGED when the game's area differs from the one last sent.
    void ReportInterior(CNetGame& game);

    // ---- Spectating ----
    enum : uint8_t { kSpectateFree = 0, kSpectatePlayer = 1, kSpectateVehicle = 2 };
    // Spectator records at most this often (ms).
    static constexpr uint32_t kSpectatorSyncMs = 101;
    // Switching it off spawns the player again.
    void SetSpectating(CNetGame& game, bool on);
    // Follows a remote player (nothing for one not here) or a server vehicle (whether or
    // not it is here yet) with the camera mode.
    void SpectatePlayer(CNetGame& game, uint16_t playerId, uint8_t cameraMode);
    void SpectateVehicle(uint16_t vehicleId, uint8_t cameraMode);
    bool IsSpectating() const { return spectating; }
    uint8_t GetSpectateType() const { return spectateType; }
    // The spectated remote player's ped while spectating one, else null.
    CPed* GetSpectatedPed(CNetGame& game) const;
    void SendSpectatorSync(CNetGame& game);

    // ---- Surfing (standing on a moving server vehicle) ----
    enum : uint16_t { kNoSurf = 0xFFFF };
    // On-foot frames: the vehicle under the ped becomes the surfed one (or the building or
    // object model under it is noted, + 2000).
    void UpdateSurfTarget(CNetGame& game, CPlayerPed* ped);
    // Per frame, from the world's frame: a ped standing still on the surfed vehicle (not
    // climbing, swimming or in the air) is carried by it, else its place on the vehicle is
    // measured again.
    void UpdateSurfing(CNetGame& game, CPed* ped);
    void ClearSurfing();
    uint16_t GetSurfEntityId() const { return surfEntityId; }
    bool IsSurfing() const { return surfing; }

    // ---- Weapons the server gives ----
    // Weapon types beyond the weapon table are refused (logged) by each.
    // Loads the weapon's model (bounded), gives it with the ammo and arms it; out of the
    // hand while seated. A weapon without a model is ignored.
    static void GiveWeapon(CPed* ped, uint32_t weaponType, uint32_t ammo);
    static void SetAmmo(CPed* ped, uint32_t weaponType, uint32_t ammo);
    // Each slot holding the type becomes the current one in turn; nothing is removed.
    static void SetArmedWeapon(CPed* ped, uint32_t weaponType);

    // ---- Marker gates ----
    // The server's gates: posts (objects of kGatePostModel) with markers (kGateMarkerModel)
    // beside them. True while the vehicle passes a marked post; the action call goes once
    // per passage (the result is kept as the gate-passed flag).
    static constexpr int32_t kGatePostModel = 931;
    static constexpr int32_t kGateMarkerModel = 930;
    bool CheckMarkerGate(CNetGame& game, CVehicle* vehicle);
    // RPC_ACTION with the action code (priority 1, reliable sequenced, channel 0).
    static void SendAction(CNetGame& game, uint32_t code);

private:
    // The on-foot, driver or passenger record and the aim record of this frame.
    void SendModeRecords(CNetGame& game, CPed* ped, bool driving);
    // The spectator's record and camera of this frame.
    void ProcessSpectating(CNetGame& game, CPed* ped);

    uint32_t lastSyncTime;
    uint32_t lastFootSendTime;
    uint32_t lastVehicleSendTime;
    uint32_t lastPassengerSendTime;
    uint32_t lastAimSendTime;
    NetFootSync lastFoot;
    NetDriverSync lastVehicle;
    NetPassengerSync lastPassenger;
    // Death and leaving vehicles.
    bool waitingToRespawn = false;
    bool exitSent = false;
    uint32_t lastExitTime = 0;
    // Weapons by slot and the area, as last sent.
    uint8_t lastWeaponType[13] = {};
    uint32_t lastWeaponAmmo[13] = {};
    uint32_t lastInterior = 0;
    // Spectating: the target is a player or vehicle id (-1 none); a player spectate is
    // suspended while the player has no usable ped.
    bool spectating = false;
    uint8_t spectateCameraMode = 0;
    uint8_t spectateType = kSpectateFree;
    uint8_t suspendedSpectateType = 0;
    int32_t spectateTarget = 0;
    bool spectateCameraPlaced = false;
    uint32_t lastSpectatorSync = 0;
    // Surfing: the vehicle by its id (looked up each time: it may go), the ped's place in
    // its frame, and until when a boat surf lasts without new contact.
    uint16_t surfEntityId = kNoSurf;
    uint32_t surfExpiry = 0;
    bool surfing = false;
    bool surfActive = false;
    float surfOffset[3] = {};
    bool gatePassed = false;
};

// The fourth post of a gate whose three nearest posts (by distance) are p0, p1, p2: the
// corner that completes their parallelogram opposite the longest side's far corner (x and
// y; z of p0).
CVector NetMarkerGate_VirtualPost(const CVector& p0, const CVector& p1, const CVector& p2);

// The pad's axes and the key word the records carry (pad 0).
uint16_t GetLocalKeys(int16_t* leftRight, int16_t* upDown);
