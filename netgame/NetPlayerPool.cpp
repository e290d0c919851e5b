// The player pool: the remote players by id, the local player, the seams the pool
// answers while it exists, the players' sync records and the server's player calls.
//  1. The pool
//  2. Seams: the peds' damage, the weapons' shot report, the sync receiver, the world's
//     control step of a remote player's ped or vehicle (its pad and aim swapped in)
//  3. The server's player calls
#include "netgame/NetPlayerPool.h"

#include <cmath>
#include <cstring>
#include <string>
#include <typeinfo>

#include "netgame/NetGame.h"
#include "netgame/NetGameServices.h"
#include "netgame/NetIds.h"
#include "netgame/NetLocalPlayer.h"
#include "netgame/NetRemotePlayer.h"
#include "netgame/SyncPackets.h"
#include "netgame/VoiceChat.h"
#include "src/camera/Camera.h"
#include "src/core/CountedLogLine.h"
#include "src/core/DebugLog.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/PedDamage.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/PlayerPedServices.h"
#include "src/peds/Weapon.h"
#include "src/vehicles/Vehicle.h"
#include "src/voice/VoiceChatClient.h"
#include "src/world/World.h"

// 1. The pool -------------------------------------------------------------------------

namespace {

// Takes the players' records; vehicles' records go on to the receiver that was there
// before (the vehicle pool's).
class PlayerSyncReceiver : public NetSyncReceiver {
public:
    NetSyncReceiver* next = nullptr;

    static CNetRemotePlayer* Player(uint16_t id)
    {
        return pNetGame && pNetGame->GetPlayerPool() ? pNetGame->GetPlayerPool()->GetAt(id) : nullptr;
    }
    void OnFootSync(uint16_t id, const NetFootSync& record, uint32_t stamp) override
    {
        if (CNetRemotePlayer* player = Player(id))
            player->StoreOnFootSync(record, stamp, pNetGame->Now());
    }
    void OnPassengerSync(uint16_t id, const NetPassengerSync& record) override
    {
        if (CNetRemotePlayer* player = Player(id))
            player->StorePassengerSync(record, pNetGame->Now());
    }
    void OnAimSync(uint16_t id, const NetAimSync& record) override
    {
        if (CNetRemotePlayer* player = Player(id))
            player->StoreAimSync(record);
    }
    void OnShotSync(uint16_t id, const NetShotSync& record) override
    {
        if (CNetRemotePlayer* player = Player(id))
            player->ApplyShotSync(record);
    }
    // A driver's and its trailer's records move vehicles through their remote player
    // only: those of an id with no player here change nothing.
    void OnVehicleSync(uint16_t id, const NetDriverSync& record, uint32_t stamp) override
    {
        if (CNetRemotePlayer* player = Player(id))
            player->StoreDriverSync(record, stamp, pNetGame->Now());
    }
    // An empty car's record moves it only when it comes from a player here.
    void OnUnoccupiedSync(uint16_t id, const NetUnoccupiedSync& record) override
    {
        if (!Player(id)) {
            CountedLogLine("unoccupied record of no player",
                           "[Error]: net game: unoccupied record of vehicle %u from player id %u, who is not in the "
                           "game; dropped\n",
                           record.vehicleId, id);
            return;
        }
        if (next)
            next->OnUnoccupiedSync(id, record);
    }
    void OnTrailerSync(uint16_t id, const NetTrailerSync& record) override
    {
        if (CNetRemotePlayer* player = Player(id))
            player->ApplyTrailerSync(record);
    }
    void OnVehicleSoundState(uint16_t vehicleId, uint8_t soundState) override
    {
        if (next)
            next->OnVehicleSoundState(vehicleId, soundState);
    }
};

// One for the process: a receiver put on top of it later never points at a freed one.
PlayerSyncReceiver gPlayerSyncReceiver;

int32_t PlayerPoolRemoteId(const CPed* ped)
{
    const CNetRemotePlayer* player =
        pNetGame && pNetGame->GetPlayerPool() ? pNetGame->GetPlayerPool()->FindByPed(ped) : nullptr;
    return player ? player->GetId() : -1;
}

void PlayerPoolDamageReport(bool taken, int32_t playerId, uint32_t weaponType, uint32_t bodyPart, float amount)
{
    if (pNetGame && playerId >= 0 && playerId < static_cast<int32_t>(CNetPlayerPool::kSlots))
        CNetLocalPlayer::SendDamageReport(*pNetGame, taken, static_cast<uint16_t>(playerId), amount, weaponType,
                                          bodyPart);
}

void PlayerPoolShotSync(CPed* shooter, CEntity* hit, const CVector& start, const CVector&, const CColPoint* contact,
                        int32_t weaponType)
{
    // Only our own ped's shots are reported (not a remote ped's, which holds the focus
    // while its control step fires).
    if (!pNetGame || !pNetGame->GetPlayerPool() || !shooter ||
        static_cast<const CPed*>(GetOwnPlayerPed()) != shooter)
        return;
    pNetGame->GetPlayerPool()->GetLocalPlayer()->SendShotSync(*pNetGame, hit, start, contact, weaponType);
}

// The enter/exit button's calls to the server.
void PlayerPoolEnterVehicle(CVehicle* vehicle, bool passenger)
{
    if (pNetGame && pNetGame->GetPlayerPool())
        CNetLocalPlayer::SendEnterVehicle(*pNetGame, vehicle, passenger);
}

void PlayerPoolVehicleDeleted(CVehicle* vehicle)
{
    if (pNetGame && pNetGame->GetPlayerPool())
        pNetGame->GetPlayerPool()->OnVehicleDeleted(vehicle);
}

// A teleported local ped no longer stands on the vehicle it surfed.
void PlayerPoolPedTeleported(CPed* ped)
{
    if (pNetGame && pNetGame->GetPlayerPool() && ped && static_cast<const CPed*>(GetOwnPlayerPed()) == ped)
        pNetGame->GetPlayerPool()->GetLocalPlayer()->ClearSurfing();
}

void PlayerPoolExitVehicle(CVehicle*)
{
    if (pNetGame && pNetGame->GetPlayerPool())
        pNetGame->GetPlayerPool()->GetLocalPlayer()->SendExitVehicle(*pNetGame);
}

// The world's control step of a remote player's ped, or of a vehicle a remote player
// drives: pad 0 holds that player's pads, the active camera record its aim and the focus
// its id for the length of the step; afterwards ours come back and its ped's position is
// corrected towards its record (the step has just set the move speed from the animation).
struct RemoteControlSwap {
    bool active = false;
    uint16_t playerId = 0;
    CPadState current{}, previous{};
    bool aimLent = false;
    // The camera's heading, while an on-foot player's stick is turned into its record's heading.
    bool orientationLent = false;
    float orientation = 0.0f;
    int32_t focus = 0;
    uint16_t mode = 0;
    CVector front, source;
    float fov = 0.0f;
    // The remote ped's own weapon control turns these (recoil, its weapon view); our
    // camera keeps its own.
    float alpha = 0.0f, beta = 0.0f;
    int16_t weaponMode = 0, weaponMinZoom = 0, weaponMaxZoom = 0;
    float weaponModeDuration = 0.0f;
};
RemoteControlSwap gRemoteSwap;

CNetRemotePlayer* PlayerPoolDrivingPlayer(CEntity* entity)
{
    CNetPlayerPool* pool = pNetGame ? pNetGame->GetPlayerPool() : nullptr;
    if (!pool || !entity)
        return nullptr;
    const CPed* ped = nullptr;
    if (entity->IsPed())
        ped = static_cast<const CPed*>(entity);
    else if (entity->IsVehicle())
        ped = static_cast<const CVehicle*>(entity)->m_driver;
    if (!ped || !ped->IsPlayer() || ped == static_cast<const CPed*>(GetOwnPlayerPed()))
        return nullptr;
    return pool->FindByPed(ped);
}

bool PlayerPoolBeginControl(CEntity* entity)
{
    if (gRemoteSwap.active)
        return false;  // steps do not nest; a nested one runs on what is swapped in
    CNetRemotePlayer* player = PlayerPoolDrivingPlayer(entity);
    if (!player)
        return false;
    RemoteControlSwap& swap = gRemoteSwap;
    CPad* pad = CPad::GetPad(0);
    swap.current = pad->currentState;
    swap.previous = pad->previousState;
    pad->currentState = player->GetPadState();
    pad->previousState = player->GetPrevPadState();
    swap.aimLent = player->GetPed() && player->GetId() < kPlayerInfoCount;
    if (swap.aimLent) {
        const CCam& cam = gCamera.ActiveCam();
        swap.mode = cam.mode;
        swap.front = cam.front;
        swap.source = cam.source;
        swap.fov = cam.fov;
        swap.alpha = cam.alpha;
        swap.beta = cam.beta;
        swap.weaponMode = gCamera.playerWeaponMode;
        swap.weaponMinZoom = gCamera.playerWeaponMinZoom;
        swap.weaponMaxZoom = gCamera.playerWeaponMaxZoom;
        swap.weaponModeDuration = gCamera.playerWeaponModeDuration;
        swap.focus = CPlayerInfo::FocusPlayer;
        CPlayerInfo::LentFocusOwner = swap.focus;
        CPlayerInfo::FocusPlayer = player->GetId();
        player->ApplyAim();
    }
    // The ped turns the stick into a heading relative to the camera's: the watching camera
    // is not the player's, so the stick is read against the heading its record gives.
    float heading = 0.0f;
    swap.orientationLent = entity->IsPed() && player->RecordHeading(&heading);
    if (swap.orientationLent) {
        swap.orientation = gCamera.orientation;
        gCamera.orientation = PlayerStickHeading(pad->GetWalkAxisX(), pad->GetWalkAxisY()) - heading;
    }
    swap.playerId = player->GetId();
    swap.active = true;
    return true;
}

void PlayerPoolEndControl(CEntity*, bool remote)
{
    RemoteControlSwap& swap = gRemoteSwap;
    if (!remote || !swap.active)
        return;
    CPad* pad = CPad::GetPad(0);
    pad->currentState = swap.current;
    pad->previousState = swap.previous;
    if (swap.aimLent) {
        CPlayerInfo::FocusPlayer = swap.focus;
        CPlayerInfo::LentFocusOwner = -1;
        CCam& cam = gCamera.ActiveCam();
        cam.mode = swap.mode;
        cam.front = swap.front;
        cam.source = swap.source;
        cam.fov = swap.fov;
        cam.alpha = swap.alpha;
        cam.beta = swap.beta;
        gCamera.playerWeaponMode = swap.weaponMode;
        gCamera.playerWeaponMinZoom = swap.weaponMinZoom;
        gCamera.playerWeaponMaxZoom = swap.weaponMaxZoom;
        gCamera.playerWeaponModeDuration = swap.weaponModeDuration;
    }
    if (swap.orientationLent)
        gCamera.orientation = swap.orientation;
    swap.active = false;
    CNetPlayerPool* pool = pNetGame ? pNetGame->GetPlayerPool() : nullptr;
    if (CNetRemotePlayer* player = pool ? pool->GetAt(swap.playerId) : nullptr)
        player->CorrectPosition(pNetGame->Now());
}

}  // namespace

CNetPlayerPool::CNetPlayerPool()
{
    localPlayer = new CNetLocalPlayer(pNetGame ? pNetGame->Now() : 0);

    CPedDamageServices damage = PedDamageServices_Get();
    savedRemotePlayerId = damage.remotePlayerId;
    savedDamageReport = damage.sendDamageReport;
    damage.remotePlayerId = PlayerPoolRemoteId;
    damage.sendDamageReport = PlayerPoolDamageReport;
    PedDamageServices_Set(&damage);
    savedShotSync = CWeapon::ms_services.sendShotSync;
    CWeapon::ms_services.sendShotSync = PlayerPoolShotSync;
    PlayerPedNetCalls vehicleCalls;
    vehicleCalls.enterVehicle = PlayerPoolEnterVehicle;
    vehicleCalls.exitVehicle = PlayerPoolExitVehicle;
    vehicleCalls.pedTeleported = PlayerPoolPedTeleported;
    savedVehicleCalls = PlayerPed_SetNetCalls(vehicleCalls);
    savedVehicleDeleted = CVehicle::ms_services.vehicleDeleted;
    CVehicle::ms_services.vehicleDeleted = PlayerPoolVehicleDeleted;
    savedBeginControl = CWorld::ms_processHooks.beginControl;
    savedEndControl = CWorld::ms_processHooks.endControl;
    CWorld::ms_processHooks.beginControl = PlayerPoolBeginControl;
    CWorld::ms_processHooks.endControl = PlayerPoolEndControl;
    // Only over the plain default: a receiver someone installed (a test's) keeps the records.
    const NetSyncReceiver& current = NetSync_Receiver();
    if (typeid(current) == typeid(NetSyncReceiver)) {
        savedReceiver = NetSync_SetReceiver(&gPlayerSyncReceiver);
        gPlayerSyncReceiver.next = savedReceiver;
    }
}

CNetPlayerPool::~CNetPlayerPool()
{
    for (uint32_t id = 0; id < kSlots; ++id)
        Delete(id);
    delete localPlayer;

    CPedDamageServices damage = PedDamageServices_Get();
    damage.remotePlayerId = savedRemotePlayerId;
    damage.sendDamageReport = savedDamageReport;
    PedDamageServices_Set(&damage);
    CWeapon::ms_services.sendShotSync = savedShotSync;
    PlayerPed_SetNetCalls(savedVehicleCalls);
    CVehicle::ms_services.vehicleDeleted = savedVehicleDeleted;
    CWorld::ms_processHooks.beginControl = savedBeginControl;
    CWorld::ms_processHooks.endControl = savedEndControl;
    if (savedReceiver && &NetSync_Receiver() == &gPlayerSyncReceiver) {
        NetSync_SetReceiver(savedReceiver);
        gPlayerSyncReceiver.next = nullptr;
    }
}

void CNetPlayerPool::OnVehicleDeleted(const CVehicle* vehicle)
{
    if (localPlayer)
        localPlayer->OnVehicleDeleted(vehicle);
    for (CNetRemotePlayer* player : slots)
        if (player)
            player->OnVehicleDeleted(vehicle);
}

bool CNetPlayerPool::New(uint32_t id, const char* name)
{
    if (id >= kSlots) {
        CountedLogLine("player id beyond", "[Error]: net game: player id %u beyond its pool; not made\n", id);
        return false;
    }
    Delete(id);
    slots[id] = new CNetRemotePlayer(static_cast<uint16_t>(id), name);
    NetGame_PlayerScores().level[id] = 0;
    NetGame_PlayerScores().ping[id] = 0;
    return true;
}

void CNetPlayerPool::Delete(uint32_t id)
{
    CNetRemotePlayer* player = GetAt(id);
    if (!player)
        return;
    delete player;
    slots[id] = nullptr;
    // The voice forgets whatever it kept of him.
    if (CVoiceChatClient* voice = GetVoiceChat())
        voice->ResetPlayer(static_cast<uint16_t>(id));
}

void CNetPlayerPool::Process(CNetGame& game)
{
    localPlayer->Process(game);
    const uint32_t now = game.Now();
    for (uint32_t id = 0; id < kSlots; ++id)
        if (CNetRemotePlayer* player = slots[id])
            player->Process(now);
}

uint32_t CNetPlayerPool::CountInWorld() const
{
    uint32_t n = 0;
    for (const CNetRemotePlayer* player : slots)
        n += player && player->GetPed();
    return n;
}

void CNetPlayerPool::ApplyRemoteSurfing()
{
    for (CNetRemotePlayer* player : slots)
        if (player)
            player->ApplySurfing();
}

CNetRemotePlayer* CNetPlayerPool::FindByPed(const CPed* ped) const
{
    if (!ped)
        return nullptr;
    // A kept id holds while its player still has this ped (players and peds come and go
    // without the pool being asked); else the slots are searched.
    const auto kept = idByPed.find(ped);
    if (kept != idByPed.end()) {
        CNetRemotePlayer* player = slots[kept->second];
        if (player && static_cast<const CPed*>(player->GetPed()) == ped)
            return player;
        idByPed.erase(kept);
    }
    for (uint32_t id = 0; id < kSlots; ++id)
        if (CNetRemotePlayer* player = slots[id]; player && static_cast<const CPed*>(player->GetPed()) == ped) {
            if (idByPed.size() >= 2 * kSlots)
                idByPed.clear();  // ids of peds long gone
            idByPed.emplace(ped, static_cast<uint16_t>(id));
            return player;
        }
    return nullptr;
}

// 3. The server's player calls --------------------------------------------------------

namespace {

// The camera mode of the server's spectate mode byte.
uint8_t PlayerPoolSpectateMode(uint32_t serverMode, uint8_t otherwise)
{
    const uint8_t mode = static_cast<uint8_t>(serverMode);
    return mode == 2 ? 15 : mode == 3 ? 14 : otherwise;
}

}  // namespace

void NetGame_OnPlayerCall(uint8_t id, const NetCallFields& fields)
{
    if (NetGame_OnLocalPlayerCall(id, fields))
        return;
    CNetPlayerPool* pool = pNetGame ? pNetGame->GetPlayerPool() : nullptr;
    CPed* localPed = GetLocalPlayerPed();
    if (pool && id == RPC_RESET_WEAPONS) {
        if (localPed)
            localPed->ClearWeapons();
        return;
    }
    if (id == RPC_SET_HEALTH) {
        // The ped's own step makes a ped at 1 or less die; the game logic then respawns it.
        if (localPed && !fields.values.empty())
            localPed->m_health = NetGame_FieldFloat(fields.values[0]);
        return;
    }
    // Most layouts start with the player id, bounded to the pool by the decoder (the
    // spectating and weapon calls: below).
    if (!pool || fields.values.empty())
        return;
    const uint32_t playerId = fields.values[0];
    CNetRemotePlayer* player = pool->GetAt(playerId);
    auto asFloat = [&](size_t i) {
        float value = 0.0f;
        if (i < fields.values.size())
            memcpy(&value, &fields.values[i], sizeof value);
        return value;
    };
    switch (id) {
    case RPC_PLAYER_JOINED:
        if (playerId == pNetGame->GetLocalPlayerId()) {
            DebugLog("[Error]: net game: player joined with the local player's id %u; ignored\n", playerId);
            return;
        }
        pool->New(playerId, fields.texts.empty() ? "" : fields.texts[0].c_str());
        return;
    case RPC_PLAYER_LEFT:
        pool->Delete(playerId);
        return;
    case RPC_PLAYER_SPAWNED: {
        // player, u8, skin, x, y, z, facing, colour, u8, bit.
        if (!player || fields.values.size() < 8)
            return;
        const int32_t skin = static_cast<int32_t>(fields.values[2]);
        if (!player->Spawn(skin, fields.values[7], asFloat(3), asFloat(4), asFloat(5)) && player->GetPed()) {
            char line[64];
            snprintf(line, sizeof line, "Can't find skin %d", skin);
            pNetGame->Services().AddChatDebugMessage(line);
        }
        return;
    }
    case RPC_PLAYER_PED_REMOVE:
        if (player)
            player->RemovePed();
        return;
    case RPC_PLAYER_SYNC_RESET:
        if (player)
            player->ResetSync();
        return;
    case RPC_PLAYER_FORCE_STATE:
        if (player)
            player->ForceHeld();
        return;
    case RPC_ENTER_VEHICLE:
        // player, vehicle (bounded to its pool), passenger flag.
        if (player && fields.values.size() >= 3)
            player->EnterVehicle(static_cast<uint16_t>(fields.values[1]), fields.values[2] != 0);
        return;
    case RPC_GIVE_WEAPON:
        // weapon, ammo
        if (fields.values.size() >= 2)
            CNetLocalPlayer::GiveWeapon(localPed, fields.values[0], fields.values[1]);
        return;
    case RPC_SET_AMMO:
        // weapon, ammo
        if (fields.values.size() >= 2)
            CNetLocalPlayer::SetAmmo(localPed, fields.values[0], fields.values[1]);
        return;
    case RPC_SET_ARMED_WEAPON:
        CNetLocalPlayer::SetArmedWeapon(localPed, fields.values[0]);
        return;
    case RPC_SET_SPECTATING:
        // on
        pool->GetLocalPlayer()->SetSpectating(*pNetGame, fields.values[0] != 0);
        return;
    case RPC_SPECTATE_PLAYER:
        // player, the server's mode: 2 and 3 are camera modes 15 and 14, the rest 4
        if (fields.values.size() >= 2)
            pool->GetLocalPlayer()->SpectatePlayer(*pNetGame, static_cast<uint16_t>(playerId),
                                                   PlayerPoolSpectateMode(fields.values[1], 4));
        return;
    case RPC_SPECTATE_VEHICLE:
        // vehicle (bounded to its pool), the server's mode: the rest is camera mode 18
        if (fields.values.size() >= 2)
            pool->GetLocalPlayer()->SpectateVehicle(static_cast<uint16_t>(fields.values[0]),
                                                    PlayerPoolSpectateMode(fields.values[1], 18));
        return;
    case RPC_EXIT_VEHICLE:
        // player, vehicle id (not needed: the player's own vehicle is left).
        if (player)
            player->ExitVehicle();
        return;
    default:
        return;
    }
}
