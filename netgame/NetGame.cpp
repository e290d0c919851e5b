#include "netgame/NetGame.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "netgame/AppJson.h"
#include "netgame/LocalPlayerView.h"
#include "netgame/NetGameServices.h"
#include "netgame/VoiceChat.h"
#include "src/audio/AudioStreaming.h"
#include "src/voice/VoiceChatClient.h"
#include "netgame/NetIds.h"
#include "netgame/NetLocalPlayer.h"
#include "netgame/NetObjectPools.h"
#include "netgame/NetPlayerPool.h"
#include "netgame/NetServerFlags.h"
#include "netgame/NetVehiclePool.h"
#include "netgame/NetWorldPools.h"
#include "netgame/SyncPackets.h"
#include "src/camera/Camera.h"
#include "src/camera/ScreenAspect.h"
#include "src/core/CountedLogLine.h"
#include "src/core/DebugLog.h"
#include "src/core/Game.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Timer.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/WeaponInfo.h"
#include "src/skel/apple/AppBridge.h"
#include "src/skel/apple/CasePath.h"
#include "src/skel/apple/ios.h"
#include "src/touch/TouchLayout.h"
#include "src/world/Restart.h"
#include "streaming/CollisionStore.h"
#include "transport/BitStream.h"
#include "transport/DatagramScrambler.h"
#include "transport/PacketIds.h"
#include "transport/RakClientInterface.h"
#include "transport/SocketLayer.h"
#include "transport/WireMixer.h"

CNetGame* pNetGame = nullptr;

namespace {

uint32_t TimerNow() { return CTimer::GetTimeInMilliseconds(); }

bool HoldsAWeapon(const CPed& ped)
{
    for (const CWeapon& weapon : ped.m_weapons)
        if (weapon.m_type != WEAPONTYPE_UNARMED)
            return true;
    return false;
}

// Copies of the process's net game's state and attempt count for other threads.
std::atomic<int32_t> gPublishedState{-1};
std::atomic<uint32_t> gPublishedAttempts{0};
std::atomic<int32_t> gPublishedNotice{NETNOTICE_NONE};
std::atomic<uint32_t> gPublishedOthers{0};
// The local player's character: spawned in the game, and seated in a vehicle.
std::atomic<bool> gPublishedSpawned{false};
std::atomic<bool> gPublishedSeated{false};
std::atomic<bool> gPublishedCameraPlaced{false};
std::atomic<bool> gPublishedPickupMade{false};
// The character holds a weapon (the server gives them: its calls and its pickups).
std::atomic<bool> gPublishedArmed{false};
// The character is in the air on foot, falling or jumping (a fall the server starts by
// placing it high up).
std::atomic<bool> gPublishedAirborne{false};
// A player list from the server has come in.
std::atomic<bool> gPublishedPlayerList{false};

const char kChatConnecting[] = "Соединение к KESTREL VALE";
const char kChatConnectFailed[] =
    "Отсутствует соединение. Для решения: попробуйте перезагрузить роутер, либо сменить интернет, либо "
    "воспользоваться VPN";
const char kChatServerFull[] = "Сервер полон. Повторное соединение...";
const char kChatDisconnected[] = "Вы были отключены от сервера. ";
const char kChatConnectionLost[] = "Потеряно соединение к серверу. Переподключение через 15 секунд...";
const char kChatInitError[] = "Ошибка инициализации системы, перезайдите в игру";
const char kChatNetworkProblem[] = "Возникли проблемы с сетью, перезайдите в игру";
const char kChatEntryClosed[] = "Вход на сервер временно закрыт. Попробуйте зайти в игру через несколько минут";
const char kChatAccepted[] = "Соединено. Подготовка к игре...";

}  // namespace

CNetGame::CNetGame(NetGameOptions options)
    : protocol(std::move(options.protocol)),
      client(options.client),
      services(options.services ? options.services : NetGameServices_Default()),
      now(options.now ? options.now : TimerNow)
{
    CreatePools();
    if (!client)
        client = CreateRakClientInterface(protocol);
    NetGame_RegisterRpcs(client);
    SetState(NETSTATE_IDLE);
    lastConnectionAttempt = now();
    wireMixer = std::make_unique<WireMixer>(protocol);
    if (options.installOutgoingTransforms) {
        scrambler = std::make_unique<DatagramScrambler>(protocol);
        SocketLayer::SetOutgoingTransforms(scrambler.get(), wireMixer.get());
        ownsTransforms = true;
    }
    SetLocalPlayerName(SkelNickname);
}

CNetGame::~CNetGame()
{
    delete client;  // ends its network thread first
    DestroyPools();
    // The refusals' counts not yet written.
    CountedLogLine_Flush();
    if (ownsTransforms)
        SocketLayer::SetOutgoingTransforms(nullptr, nullptr);
    if (pNetGame == this) {
        // The server's flags end with its game: the next one starts without them.
        ResetServerFlags();
        pNetGame = nullptr;
        gPublishedState.store(-1, std::memory_order_release);
        gPublishedAttempts.store(0, std::memory_order_release);
        gPublishedNotice.store(NETNOTICE_NONE, std::memory_order_release);
        gPublishedOthers.store(0, std::memory_order_release);
        gPublishedSpawned.store(false, std::memory_order_release);
        gPublishedSeated.store(false, std::memory_order_release);
        gPublishedCameraPlaced.store(false, std::memory_order_release);
        gPublishedPickupMade.store(false, std::memory_order_release);
        gPublishedArmed.store(false, std::memory_order_release);
        gPublishedAirborne.store(false, std::memory_order_release);
        gPublishedPlayerList.store(false, std::memory_order_release);
    }
}

void CNetGame::PublishNotice(int32_t notice)
{
    if (pNetGame == this)
        gPublishedNotice.store(notice, std::memory_order_release);
}

void CNetGame::SetState(int32_t value)
{
    state.store(value, std::memory_order_relaxed);
    if (pNetGame == this) {
        gPublishedState.store(value, std::memory_order_release);
        // The voice connection waits for the playing state.
        if (CVoiceChatClient* voice = GetVoiceChat())
            voice->SetGamePlaying(value == NETSTATE_CONNECTED);
    }
}

bool CNetGame::SetServer(const char* host, uint16_t port, uint8_t kind)
{
    const size_t length = host ? strnlen(host, kMaxHostLength + 1) : 0;
    if (length == 0 || length > kMaxHostLength) {
        DebugLog("[Error]: net game: server host refused (%zu bytes)\n", length);
        return false;
    }
    memcpy(serverHost, host, length);
    serverHost[length] = '\0';
    serverPort = port;
    serverKind = kind;
    SetState(NETSTATE_WAIT_CONNECT);
    return true;
}

void CNetGame::SetLocalPlayerName(const char* name)
{
    const size_t length = name ? strnlen(name, kMaxNameLength) : 0;
    if (name && name[length] != '\0')
        DebugLog("[Debug]: net game: the nickname is cut to its first %d bytes\n", kMaxNameLength);
    memcpy(localName, name ? name : "", length);
    localName[length] = '\0';
    LocalPlayerView_Publish(localId, localName);
}

void CNetGame::SetLocalPlayerId(uint16_t id)
{
    // The slot of the id becomes the local player's: another slot is free for a remote one.
    if (pNetGame == this)
        MoveLocalPlayerRecord(id);
    localId = id;
    if (pNetGame == this)
        if (CVoiceChatClient* voice = GetVoiceChat())
            voice->SetOwnId(id);
    LocalPlayerView_Publish(localId, localName);
}

namespace {
float RecordFloat(const uint8_t* record, size_t offset)
{
    float value = 0.0f;
    memcpy(&value, record + offset, sizeof value);
    return value;
}
}  // namespace

int32_t NetSpawnInfo::Skin() const
{
    int32_t value = 0;
    memcpy(&value, record + 1, sizeof value);
    return value;
}
float NetSpawnInfo::X() const { return RecordFloat(record, 6); }
float NetSpawnInfo::Y() const { return RecordFloat(record, 10); }
float NetSpawnInfo::Z() const { return RecordFloat(record, 14); }
float NetSpawnInfo::HeadingDegrees() const { return RecordFloat(record, 18); }

bool CNetGame::SetSpawnInfo(const NetSpawnInfo& info)
{
    // The server sends x = y = 0 for "no spawn point yet".
    if (info.X() == 0.0f && info.Y() == 0.0f)
        return false;
    spawnInfo = info;
    hasSpawnInfo = true;
    return true;
}

bool CNetGame::SpawnLocalPlayer()
{
    if (!hasSpawnInfo) {
        DebugLog("[Error]: net game: spawn ordered before any spawn info; not spawned\n");
        return false;
    }
    localSpawned = true;
    // The ground around the spawn is asked for before the player stands on it.
    CCollisionStore::RequestCollisionAround(spawnInfo.X(), spawnInfo.Y());
    // A dead player comes back where the server last spawned it.
    CRestart::ClearHospitalRestartPoints();
    CRestart::AddHospitalRestartPoint(CVector(spawnInfo.X(), spawnInfo.Y(), spawnInfo.Z()), spawnInfo.HeadingDegrees());
    const float heading = spawnInfo.HeadingDegrees() * 3.1415927f / 180.0f;
    services->SpawnLocalPlayer(spawnInfo.Skin(), spawnInfo.X(), spawnInfo.Y(), spawnInfo.Z() + 0.5f, heading);
    // The server counts the player as in the world only from this call on.
    BitStream none;
    const int32_t rpcId = RPC_SPAWNED;
    client->Rpc(&rpcId, &none, 1, 8, 0, false, UNASSIGNED_NETWORK_OBJECT_ID, nullptr);
    return true;
}

void CNetGame::Process()
{
    if (GetState() == NETSTATE_IDLE)
        return;
    services->ApplyClockAndWeather(clockHour, clockMinute, weather);

    const uint32_t t = now();
    if (GetState() == NETSTATE_WAIT_CONNECT && t > lastConnectionAttempt + kConnectIntervalMs) {
        lastConnectionAttempt = t;
        const bool started = client->Connect(serverHost, serverPort, 0, 0, 5);
        if (pNetGame == this)
            gPublishedAttempts.fetch_add(1, std::memory_order_release);
        SetState(NETSTATE_CONNECTING);
        services->AddChatDebugMessage(kChatConnecting);
        if (!started) {
            // The transport could not even start this attempt (no socket, an address it
            // cannot use), so no notice will ever end it: it fails now, as a connection
            // that got no answer does, and the next comes 3000 ms after this one.
            DebugLog("[Error]: net game: no connection to %s:%u could be started\n", serverHost, serverPort);
            services->AddChatDebugMessage(kChatConnectFailed);
            SetState(NETSTATE_WAIT_CONNECT);
        }
    }
    UpdateNetwork();
    // The server's gliding objects, then the chat bubbles over their players.
    if (objectPool)
        objectPool->Process(t);
    if (chatBubblePool)
        chatBubblePool->Process(t);
    // The server's vehicles: proof against local damage unless the local player drives.
    if (vehiclePool)
        vehiclePool->Process(*this);
    // Players: the local player's records out (the driver's too), the remote players'
    // records applied.
    if (playerPool && GetState() == NETSTATE_CONNECTED)
        playerPool->Process(*this);
    if (pNetGame == this) {
        const bool connected = GetState() == NETSTATE_CONNECTED;
        gPublishedOthers.store(playerPool && connected ? playerPool->CountInWorld() : 0, std::memory_order_release);
        const bool spawned = connected && localSpawned;
        const CPed* ped = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
        gPublishedSpawned.store(spawned, std::memory_order_release);
        gPublishedSeated.store(spawned && ped && ped->m_inVehicle, std::memory_order_release);
        gPublishedCameraPlaced.store(spawned && Camera_ServerShotInPlace(), std::memory_order_release);
        gPublishedPickupMade.store(spawned && pickupPool && pickupPool->UsedCount() > 0, std::memory_order_release);
        gPublishedArmed.store(spawned && ped && HoldsAWeapon(*ped), std::memory_order_release);
        const bool airborne = spawned && ped && !ped->m_inVehicle && ped->m_pedFlags.inAir;
        gPublishedAirborne.store(airborne, std::memory_order_release);
    }
    if (GetState() != NETSTATE_CONNECTED)
        services->HoldOutOfGameView();
    GetAudioStreaming()->ReportStreamPositions();
    VoiceChat_Update(*this);
    if (!voiceThreadsStarted) {
        services->VoiceStartThreads();
        voiceThreadsStarted = true;
    }
}

// The server-controlled flags: the interior it put the player in among them.
void CNetGame::ResetServerFlags()
{
    CGame::currArea = 0;
    ScreenEffects_Set(255);
    ResetTouchWidgetFlags();
    NetServerFlags_Reset();
}

void CNetGame::ResetPools()
{
    // A spectator is spawned again, and the players take one last pass before they go.
    if (playerPool) {
        playerPool->GetLocalPlayer()->SetSpectating(*this, false);
        playerPool->Process(*this);
    }
    if (CPlayerPed* ped = GetLocalPlayerPed())
        ped->m_area = 0;
    ResetServerFlags();
    services->ResetChatState();
    DestroyPools();
    CreatePools();
    // The local player is made anew with the pools: the next server sends its spawn info again.
    spawnInfo = NetSpawnInfo{};
    hasSpawnInfo = false;
    localSpawned = false;
    SetState(NETSTATE_POOLS_RESET);
}

bool CNetGame::StartVoiceChat()
{
    return services->VoiceSetServer(serverHost, static_cast<uint16_t>(serverPort + 2));
}

// ---- Packet loop ----

void CNetGame::UpdateNetwork()
{
    while (Packet* packet = client->Receive()) {
        HandlePacket(packet);
        client->ReleasePacket(packet);
    }
}

void CNetGame::HandlePacket(const Packet* packet)
{
    if (!packet->data || packet->length == 0)
        return;
    uint8_t id = packet->data[0];
    if (id == PACKET_TIMESTAMP) {
        if (packet->length < 6)
            return;
        id = packet->data[5];
    }
    switch (id) {
    case PACKET_AUTH_CHALLENGE:
        OnAuthChallenge(packet);
        break;
    case PACKET_KEY_MISMATCH:
        // The transport refused the server's key and closed without a word: the attempt
        // failed, and the next comes after the interval as for any failed attempt.
        DebugLog("[Error]: net game: the server at %s:%u offered another key than the configured one\n", serverHost,
                 serverPort);
        services->AddChatDebugMessage(kChatConnectFailed);
        SetState(NETSTATE_WAIT_CONNECT);
        PublishNotice(NETNOTICE_KEY_REFUSED);
        break;
    case PACKET_CONNECT_FAILED:
        // No answer: whatever an earlier attempt was told no longer says why.
        PublishNotice(NETNOTICE_NONE);
        services->AddChatDebugMessage(kChatConnectFailed);
        SetState(NETSTATE_WAIT_CONNECT);
        break;
    case PACKET_SERVER_FULL:
        services->AddChatDebugMessage(kChatServerFull);
        SetState(NETSTATE_WAIT_CONNECT);
        PublishNotice(NETNOTICE_SERVER_FULL);
        lastConnectionAttempt = 0;
        client->Disconnect(0, 0);
        break;
    case PACKET_DISCONNECTED:
        services->AddChatDebugMessage(kChatDisconnected);
        PublishNotice(NETNOTICE_DISCONNECTED);
        client->Disconnect(2000, 0);
        services->CloseAllGui();
        services->VoiceDisconnect();
        services->RemoveAllAudioStreams();
        break;
    case PACKET_CONNECTION_LOST:
        services->AddChatDebugMessage(kChatConnectionLost);
        PublishNotice(NETNOTICE_CONNECTION_LOST);
        OnConnectionLost();
        break;
    case PACKET_CONNECTION_ACCEPTED:
        PublishNotice(NETNOTICE_NONE);
        OnConnectionAccepted(packet);
        break;
    case PACKET_INIT_ERROR:
        services->AddChatDebugMessage(kChatInitError);
        break;
    case PACKET_NETWORK_PROBLEM:
        services->AddChatDebugMessage(kChatNetworkProblem);
        break;
    case PACKET_ENTRY_CLOSED:
        services->AddChatDebugMessage(kChatEntryClosed);
        PublishNotice(NETNOTICE_ENTRY_CLOSED);
        client->Disconnect(0, 0);
        break;
    case PACKET_GUI_JSON:
        NetGame_OnGuiJsonPacket(packet);
        break;
    default:
        // The forwarded sync records of other players; other ids are not the game's.
        NetGame_HandleSyncPacket(*this, packet);
        break;
    }
}

void CNetGame::OnAuthChallenge(const Packet* packet)
{
    BitStream in(packet->data, static_cast<int>(packet->length), false);
    // A timestamped challenge carries the prefix first.
    if (packet->data[0] == PACKET_TIMESTAMP)
        in.SetReadOffset(5 * 8);
    uint8_t id = 0, n = 0;
    BitStream_ReadU8(in, &id);
    if (!BitStream_ReadU8(in, &n)) {
        DebugLog("[Error]: net game: authentication challenge without its length ignored\n");
        return;
    }
    char text[256] = {};
    if (n > 0 && !in.ReadBytes(reinterpret_cast<uint8_t*>(text), n)) {
        DebugLog("[Error]: net game: authentication challenge shorter than its length (%u) ignored\n", n);
        return;
    }
    const size_t length = strnlen(text, n);
    const ChallengeEntry* entry = nullptr;
    for (const ChallengeEntry& candidate : protocol.challengeTable) {
        if (candidate.challenge.size() == length && memcmp(candidate.challenge.data(), text, length) == 0) {
            entry = &candidate;
            break;
        }
    }
    if (!entry) {
        // No answer exists for it: none is sent (the server then refuses us).
        DebugLog("[Error]: net game: authentication challenge not in the table; no answer sent\n");
        return;
    }
    BitStream out;
    BitStream_WriteU8(out, PACKET_AUTH_CHALLENGE);
    BitStream_WriteU8(out, static_cast<uint8_t>(entry->answer.size()));
    out.WriteBytes(reinterpret_cast<const uint8_t*>(entry->answer.data()), static_cast<int>(entry->answer.size()));
    client->Send(&out, 0, 8, 0);
}

void CNetGame::OnConnectionAccepted(const Packet* packet)
{
    SetState(NETSTATE_AWAIT_JOIN);
    BitStream in(packet->data, static_cast<int>(packet->length), false);
    uint8_t id = 0;
    uint32_t address = 0, challenge = 0;
    uint16_t port = 0, index = 0;
    BitStream_ReadU8(in, &id);
    BitStream_ReadU32(in, &address);
    BitStream_ReadU16(in, &port);
    BitStream_ReadU16(in, &index);
    if (!BitStream_ReadU32(in, &challenge))
        DebugLog("[Error]: net game: connection acceptance without a join challenge\n");

    BitStream join;
    BitStream_WriteU32(join, challenge ^ protocol.joinChallengeConstant);
    BitStream_WriteU8(join, 0);
    BitStream_WriteU32(join, 0);
    BitStream_WriteU8(join, 0);
    const size_t nameLength = strlen(localName);
    BitStream_WriteU8(join, static_cast<uint8_t>(nameLength));
    join.WriteBytes(reinterpret_cast<const uint8_t*>(localName), static_cast<int>(nameLength));
    const int32_t rpcId = RPC_JOIN;
    client->Rpc(&rpcId, &join, 1, 8, 0, false, UNASSIGNED_NETWORK_OBJECT_ID, nullptr);
    services->AddChatDebugMessage(kChatAccepted);
}

void CNetGame::OnConnectionLost()
{
    client->Disconnect(0, 0);
    services->CloseAllGui();
    services->VoiceReconnect();
    services->RemoveAllAudioStreams();
    ResetPools();
    SetState(NETSTATE_WAIT_CONNECT);
    lastConnectionAttempt = now() + kReconnectDelayMs;
}

void NetGame_CreateOnce(NetGameOptions options)
{
    if (pNetGame)
        return;
    pNetGame = new CNetGame(std::move(options));
    gPublishedAttempts.store(0, std::memory_order_release);
    gPublishedNotice.store(NETNOTICE_NONE, std::memory_order_release);
    gPublishedOthers.store(0, std::memory_order_release);
    gPublishedSpawned.store(false, std::memory_order_release);
    gPublishedSeated.store(false, std::memory_order_release);
    gPublishedCameraPlaced.store(false, std::memory_order_release);
    gPublishedPickupMade.store(false, std::memory_order_release);
    gPublishedArmed.store(false, std::memory_order_release);
    gPublishedAirborne.store(false, std::memory_order_release);
    gPublishedPlayerList.store(false, std::memory_order_release);
    gPublishedState.store(pNetGame->GetState(), std::memory_order_release);
}

bool NetGame_LocalPlayerSpectating()
{
    CNetPlayerPool* players = pNetGame ? pNetGame->GetPlayerPool() : nullptr;
    CNetLocalPlayer* local = players ? players->GetLocalPlayer() : nullptr;
    return local && local->IsSpectating();
}

NetGameProgress NetGame_GetProgress()
{
    NetGameProgress progress;
    progress.state = gPublishedState.load(std::memory_order_acquire);
    progress.connectionAttempts = gPublishedAttempts.load(std::memory_order_acquire);
    progress.notice = gPublishedNotice.load(std::memory_order_acquire);
    progress.othersInGame = gPublishedOthers.load(std::memory_order_acquire);
    progress.localSpawned = gPublishedSpawned.load(std::memory_order_acquire);
    progress.localSeated = gPublishedSeated.load(std::memory_order_acquire);
    progress.cameraPlaced = gPublishedCameraPlaced.load(std::memory_order_acquire);
    progress.pickupMade = gPublishedPickupMade.load(std::memory_order_acquire);
    progress.armed = gPublishedArmed.load(std::memory_order_acquire);
    progress.airborne = gPublishedAirborne.load(std::memory_order_acquire);
    progress.playerListIn = gPublishedPlayerList.load(std::memory_order_acquire);
    return progress;
}

void NetGame_PublishPlayerListIn() { gPublishedPlayerList.store(true, std::memory_order_release); }

namespace {

// Why the process's net game was not made; read by the app's start-up on its thread.
std::mutex gInitialiseErrorMutex;
std::string gInitialiseError;

void SetInitialiseError(std::string text)
{
    std::lock_guard<std::mutex> lock(gInitialiseErrorMutex);
    gInitialiseError = std::move(text);
}

}  // namespace

std::string NetGame_GetInitialiseError()
{
    std::lock_guard<std::mutex> lock(gInitialiseErrorMutex);
    return gInitialiseError;
}

void NetGame_ClearInitialiseError() { SetInitialiseError({}); }

bool NetGame_LoadProtocolSettings(ProtocolSettings* out, std::string* reason)
{
    constexpr const char* kFile = "config/protocol.json";
    char* path = CasePath_SettingsFileToOpen(kFile);
    if (!path) {
        if (reason)
            *reason = std::string(GetGameFilePath(kFile)) + " is refused: it leads out of the data folder";
        return false;
    }
    const bool loaded = ProtocolSettings::Load(path, out, reason);
    free(path);
    return loaded;
}

bool NetGame_Initialise()
{
    if (pNetGame)
        return true;
    NetGameOptions options;
    std::string reason;
    // The loader words the refusal (the file, and what in it is wrong).
    if (!NetGame_LoadProtocolSettings(&options.protocol, &reason)) {
        DebugLog("[Error]: net game: no protocol settings; no connection to a server\n");
        SetInitialiseError(reason);
        return false;
    }
    SetInitialiseError({});
    NetGame_CreateOnce(std::move(options));
    return true;
}
