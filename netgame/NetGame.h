#pragma once
// The multiplayer game object: one per process, created at the end of game
// initialisation. Owns the transport's client, the connection state and the
// server's address; runs the connection attempts and the packet loop once per
// frame. mainThread only, except GetState (any thread).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "transport/ProtocolSettings.h"

class RakClientInterface;
class NetGameServices;
class CNetPlayerPool;
class CNetVehiclePool;
class CNetPickupPool;
class CNetLabelPool;
class CNetTextDrawPool;
class CNetZonePool;
class CNetServerPedPool;
class CNetObjectPool;
class CNetChatBubblePool;
class WireMixer;
class DatagramScrambler;
struct Packet;

enum : int32_t {
    NETSTATE_IDLE = 0,
    NETSTATE_WAIT_CONNECT = 9,
    NETSTATE_CONNECTING = 13,
    NETSTATE_CONNECTED = 14,
    NETSTATE_AWAIT_JOIN = 15,
    NETSTATE_POOLS_RESET = 18,
};

// The values RPC_SESSION_START stores.
struct NetServerSettings {
    bool flags[8] = {};
    uint32_t values[7] = {};
    float nameTagDrawDistance = 0.0f;
    bool vehiclesStartWithEngineOff = false;
    uint32_t onFootSyncInterval = 30;
    uint32_t inVehicleSyncInterval = 30;
    uint32_t syncValue3 = 30;
    uint32_t syncValue4 = 2;
    char serverName[256] = {};
};

// Where the local player spawns: the record of RPC_SET_SPAWN_INFO (46 bytes: skin at
// offset 1, x, y, z at 6, heading in degrees at 18; the other bytes are the server's).
struct NetSpawnInfo {
    enum { kRecordBytes = 46 };
    uint8_t record[kRecordBytes] = {};
    int32_t Skin() const;
    float X() const;
    float Y() const;
    float Z() const;
    float HeadingDegrees() const;
};

struct NetGameOptions {
    ProtocolSettings protocol;
    // Taken over; null: CreateRakClientInterface with the protocol settings.
    RakClientInterface* client = nullptr;
    // Not owned; null: the logging default.
    NetGameServices* services = nullptr;
    // Game-timer milliseconds; null: CTimer::GetTimeInMilliseconds.
    uint32_t (*now)() = nullptr;
    // Installs the outgoing scrambler and wire mixer in the socket layer (the
    // process's one net game does; a test that installs its own does not).
    bool installOutgoingTransforms = true;
};

class CNetGame {
public:
    static constexpr uint32_t kConnectIntervalMs = 3000;
    // After a lost connection the next attempt comes 15 s later: 12 s + the interval.
    static constexpr uint32_t kReconnectDelayMs = 12000;
    enum { kMaxHostLength = 255, kMaxNameLength = 24 };

    explicit CNetGame(NetGameOptions options);
    ~CNetGame();
    CNetGame(const CNetGame&) = delete;
    CNetGame& operator=(const CNetGame&) = delete;

    void Process();
    int32_t GetState() const { return state.load(std::memory_order_relaxed); }
    void SetState(int32_t value);

    // The app chose a server: stores it and makes a connection attempt due. A host
    // longer than 255 bytes is refused with a log line.
    bool SetServer(const char* host, uint16_t port, uint8_t kind);
    const char* GetServerHost() const { return serverHost; }
    uint16_t GetServerPort() const { return serverPort; }
    uint8_t GetServerKind() const { return serverKind; }

    // The local player's name (Windows-1251, cut to 24 bytes) and id.
    void SetLocalPlayerName(const char* name);
    const char* GetLocalPlayerName() const { return localName; }
    uint16_t GetLocalPlayerId() const { return localId; }
    void SetLocalPlayerId(uint16_t id);
    // Keeps the server's spawn info; ignored (false) when its x and y are both 0.
    bool SetSpawnInfo(const NetSpawnInfo& info);
    bool HasSpawnInfo() const { return hasSpawnInfo; }
    const NetSpawnInfo& GetSpawnInfo() const { return spawnInfo; }
    // Spawns the local player at the spawn info and tells the server (RPC_SPAWNED);
    // nothing without spawn info.
    bool SpawnLocalPlayer();
    bool IsLocalPlayerSpawned() const { return localSpawned; }
    // The local ped died: out of the world until it spawns again.
    void SetLocalPlayerDead() { localSpawned = false; }

    // The logo of the first server chosen (its name in Windows-1251, the badge's place),
    // kept for the game: on the text-draw pool now and on each one made after a reset.
    void SetServerLogo(const char* serverName, float x, float y);

    void ResetPools();
    // Deletes every pool; the accessors answer null until the pools are made again.
    void DestroyPools();
    bool StartVoiceChat();

    // The pools; each exists from construction on except inside ResetPools.
    CNetPlayerPool* GetPlayerPool() const { return playerPool; }
    CNetVehiclePool* GetVehiclePool() const { return vehiclePool; }
    CNetPickupPool* GetPickupPool() const { return pickupPool; }
    CNetLabelPool* GetLabelPool() const { return labelPool; }
    CNetTextDrawPool* GetTextDrawPool() const { return textDrawPool; }
    CNetZonePool* GetZonePool() const { return zonePool; }
    CNetServerPedPool* GetServerPedPool() const { return serverPedPool; }
    CNetObjectPool* GetObjectPool() const { return objectPool; }
    CNetChatBubblePool* GetChatBubblePool() const { return chatBubblePool; }

    RakClientInterface* GetRakClient() { return client; }
    NetGameServices& Services() { return *services; }
    uint32_t Now() const { return now(); }
    uint32_t GetLastConnectionAttempt() const { return lastConnectionAttempt; }
    const NetServerSettings& GetServerSettings() const { return serverSettings; }
    NetServerSettings& ServerSettings() { return serverSettings; }
    const ProtocolSettings& Protocol() const { return protocol; }
    uint8_t clockHour = 12;
    uint8_t clockMinute = 0;
    uint8_t weather = 1;
    // Game-timer ms of the last player-list request.
    uint32_t lastPlayerListRequest = 0;

    // Packet loop and its handlers.
    void UpdateNetwork();
    void OnAuthChallenge(const Packet* packet);
    void OnConnectionAccepted(const Packet* packet);
    void OnConnectionLost();

    // The server's map icons (slots 0 to 99, radar blip handles, 0 = none) and wanted
    // level; both outlive a pool reset (NetWorldCalls.cpp).
    void SetMapIcon(uint32_t slot, float x, float y, float z, uint8_t icon, uint32_t colour, uint8_t type);
    void RemoveMapIcon(uint32_t slot);
    uint32_t GetMapIcon(uint32_t slot) const;
    // The checkpoint (race false) or race checkpoint: one blip and one set of rings each,
    // moved by a second call, taken away by the off call (NetWorldCalls.cpp).
    void SetCheckpoint(bool race, float x, float y, float z, float size);
    void RemoveCheckpoint(bool race);
    uint32_t GetCheckpointBlip(bool race) const { return checkpointBlips[race ? 1 : 0]; }
    void SetWantedLevel(uint16_t level) { wantedLevel = level; }
    uint16_t GetWantedLevel() const { return wantedLevel; }

private:
    void ResetServerFlags();
    void HandlePacket(const Packet* packet);
    void PublishNotice(int32_t notice);
    void CreatePools();

    ProtocolSettings protocol;
    std::unique_ptr<WireMixer> wireMixer;
    std::unique_ptr<DatagramScrambler> scrambler;
    RakClientInterface* client = nullptr;
    NetGameServices* services = nullptr;
    uint32_t (*now)() = nullptr;
    bool ownsTransforms = false;
    std::atomic<int32_t> state{NETSTATE_IDLE};
    // Owned; made and deleted together (NetGamePools.cpp).
    CNetPlayerPool* playerPool = nullptr;
    CNetVehiclePool* vehiclePool = nullptr;
    CNetPickupPool* pickupPool = nullptr;
    CNetLabelPool* labelPool = nullptr;
    CNetTextDrawPool* textDrawPool = nullptr;
    CNetZonePool* zonePool = nullptr;
    CNetServerPedPool* serverPedPool = nullptr;
    CNetObjectPool* objectPool = nullptr;
    CNetChatBubblePool* chatBubblePool = nullptr;
    char serverHost[256] = {};
    uint16_t serverPort = 0;
    uint32_t lastConnectionAttempt = 0;
    uint8_t serverKind = 0;
    NetServerSettings serverSettings;
    char localName[kMaxNameLength + 1] = {};
    uint16_t localId = 0xFFFF;
    // The local player's spawn state; a pool reset starts it afresh.
    NetSpawnInfo spawnInfo;
    bool hasSpawnInfo = false;
    bool localSpawned = false;
    bool voiceThreadsStarted = false;
    // The server logo's name and badge place, once the app has chosen a server.
    bool hasLogo = false;
    std::string logoName;
    float logoX = 0.0f, logoY = 0.0f;
    // Map icons and wanted level.
    uint32_t mapIcons[100] = {};
    uint32_t checkpointBlips[2] = {};
    uint16_t wantedLevel = 0;
};

// The process's net game, or null before it is created (handlers of server calls
// reach it through this).
extern CNetGame* pNetGame;

// Creates the process's net game once (end of game initialisation); later calls keep it.
void NetGame_CreateOnce(NetGameOptions options);
// Whether the local net player spectates (false without a net game). mainThread only.
bool NetGame_LocalPlayerSpectating();
// Any thread: how far the process's net game (pNetGame) has got, for the app's start-up
// and tools, which run on other threads. state is -1 while there is no net game;
// connectionAttempts counts its calls to the transport's Connect.
// notice: the last of the server's (or the transport's) connection notices that ends or
// refuses a connection, cleared when a connection is accepted. othersInGame: the remote
// players whose ped stands in this client's world while it plays (0 when it does not).
enum NetGameNotice : int32_t {
    NETNOTICE_NONE = 0,
    NETNOTICE_KEY_REFUSED,   // the server offered another key than the configured one
    NETNOTICE_SERVER_FULL,
    NETNOTICE_DISCONNECTED,  // the server ended the session
    NETNOTICE_ENTRY_CLOSED,  // the server's entry is closed for now
    NETNOTICE_CONNECTION_LOST,
};
struct NetGameProgress {
    int32_t state = -1;
    uint32_t connectionAttempts = 0;
    int32_t notice = NETNOTICE_NONE;
    uint32_t othersInGame = 0;
    bool localSpawned = false;  // the local player's character is in the game
    bool localSeated = false;   // and sits in a vehicle
    bool cameraPlaced = false;  // and the camera shows the fixed point the server gave
    bool pickupMade = false;    // and a pickup the server made is in its pool
    bool armed = false;         // and the character holds a weapon
    bool airborne = false;      // and the character is in the air on foot (falling or jumping)
    bool playerListIn = false;  // a player list from the server has come in
};
NetGameProgress NetGame_GetProgress();
// The net game's thread, as the server's player list comes in.
void NetGame_PublishPlayerListIn();
// The game files' config/protocol.json, opened through the data folder's resolver (a
// link out of the data folder is refused like any other settings file). Any thread.
// False with ProtocolSettings::Load's sentence (or the refusal) in *reason.
bool NetGame_LoadProtocolSettings(ProtocolSettings* out, std::string* reason);
// The game's way: the protocol settings from the game files' config/protocol.json;
// without them no net game is made (logged) and the game plays offline.
bool NetGame_Initialise();
// Any thread: why NetGame_Initialise made no net game ("" while none was refused):
// ProtocolSettings::Load's sentence, naming the file and what in it is wrong.
std::string NetGame_GetInitialiseError();
void NetGame_ClearInitialiseError();
// The decoded parameters of a server call: integer, bit and float fields in order
// (floats as their bits), texts and raw byte fields in order.
struct NetCallFields {
    std::vector<uint32_t> values;
    std::vector<std::string> texts;
};
// A float field as it came, bit for bit.
float NetGame_FieldFloat(uint32_t bits);
// A decoded call that no handler takes (a layout without one, a custom sub-type of no
// kind): logged (never its texts) and ignored.
void NetGame_UnhandledServerCall(const char* name, const NetCallFields& fields);
void NetGame_RegisterDecodedCalls(RakClientInterface* client);
// The server's custom command (decoded): sub-type 33 switches the full-screen effect,
// 26 sets the route drawn to a fixed target, 15 fits or takes off car parts, the flag
// sub-types go to NetServerFlags.cpp and the rest to NetGame_OnCustomCommand.
void NetGame_OnCustom(const NetCallFields& fields);
// Custom sub-type 26: the route colour (0: no fixed target) and the target.
constexpr uint32_t kCustomRoute = 26;
void NetGame_OnCustomRoute(const NetCallFields& fields);
// The store screen's id: the custom call's remaining counts go to it.
constexpr int kDonateScreenId = 22;
// Custom sub-type 28 as the store reads it: { "t" : 7, "b" : [  id, count, ... ] }.
std::string NetGame_StoreLimitsJson(const NetCallFields& fields);
// The custom call's lists (sub-types 28, 29, 31, 35, 36, decoded) as the JSON text their
// screen receives, and that screen's id (-1 and "" for another sub-type).
std::string NetGame_CustomListJson(const NetCallFields& fields, int* screenId);
// The server's camera calls (decoded): fixed position, look-at point, back behind the
// player and the timed moves, to the game camera.
void NetGame_OnCameraCall(uint8_t id, const NetCallFields& fields);
// The server's dialog (decoded show-dialog call) handed to the app's dialog window.
void NetGame_OnShowDialog(const NetCallFields& fields);
// The server's chat line (decoded), to the chat log unless the server suppressed chat.
void NetGame_OnChatMessage(const NetCallFields& fields);
// Level and ping of each player id, as the server's last player lists gave them.
struct NetPlayerScores {
    int level[1004] = {};
    int ping[1004] = {};
};
NetPlayerScores& NetGame_PlayerScores();
// The player list as the app takes it: the local player first, then every remote player
// present by ascending id, with their levels and pings; the names joined by "|".
struct NetPlayerList {
    std::vector<int> ids, levels, pings;
    std::string names;
};
NetPlayerList NetGame_PlayerList();
// The server's player list (decoded): stores the levels and pings and hands the list to
// the app's player list (event code 1).
void NetGame_OnPlayerList(const NetCallFields& fields);
// The server's text-draw calls (show, hide, set text) and label calls (create, update
// text), decoded, to the text-draw and label pools.
void NetGame_OnTextDrawCall(uint8_t id, const NetCallFields& fields);
void NetGame_OnLabelCall(uint8_t id, const NetCallFields& fields);
// The 63-byte text-draw record with its sizes and places within their ranges
// (NetRanges.h); else false with one log line.
bool NetTextDrawRecord_Check(const std::string& bytes);
// The server's timed screen text (decoded), converted for display, to its style's slot.
void NetGame_OnScreenText(const NetCallFields& fields);
struct RpcParameters;
bool NetGame_DecodeCallForTest(uint8_t id, const RpcParameters* p, NetCallFields* out);
// The server's calls on objects, pickups, zones, chat bubbles, server peds, map icons and
// the wanted level (decoded), to their pools (NetWorldCalls.cpp).
void NetGame_OnWorldCall(uint8_t id, const NetCallFields& fields);
// The server's vehicle calls (create, destroy, put the local player in, take it out),
// decoded, to the vehicle pool and the local ped (NetVehicleCalls.cpp).
void NetGame_OnVehicleCall(uint8_t id, const NetCallFields& fields);
// The custom call's tuning sub-type: a part fitted, or one, one slot's or all taken off.
void NetGame_OnCustomTuning(const NetCallFields& fields);
// The server's player calls (decoded): joined, left, spawned, ped removed, sync reset
// and held, to the player pool (NetPlayerPool.cpp).
void NetGame_OnPlayerCall(uint8_t id, const NetCallFields& fields);
// The server's calls on the local player (decoded): place, facing, skin, area, armour,
// money, speeds, controllable; false for another call (NetLocalPlayerCalls.cpp).
bool NetGame_OnLocalPlayerCall(uint8_t id, const NetCallFields& fields);
// The server's calls that change a vehicle of its pool (decoded): properties, colours and
// parts, engine, lights and locks, health, place, heading, area, trailer link, nitro;
// false for another call (NetVehicleSetCalls.cpp).
bool NetGame_OnVehicleSetCall(uint8_t id, const NetCallFields& fields);
// The server's HUD switch (decoded): hides or shows the HUD and holds or frees the local
// player (NetHudCalls.cpp).
void NetGame_OnHudCall(uint8_t id, const NetCallFields& fields);
// The server's explosion (decoded): at once, with sound, blamed on nobody; a position or
// radius that is not a number is refused with a log line (NetExplosionCall.cpp).
void NetGame_OnExplosion(const NetCallFields& fields);
// The server's audio streams: start one, control one (src/audio/AudioStreaming.h).
void NetGame_OnAudioStreamPlay(const NetCallFields& fields);
void NetGame_OnAudioStreamControl(const NetCallFields& fields);
// The server's clock, weather, player colour and player name calls (decoded): the clock
// hour and minute and the weather kept and applied at once, a colour into the player colour
// table; the name call changes nothing (NetClockCalls.cpp).
void NetGame_OnClockCall(uint8_t id, const NetCallFields& fields);
// The player colour table by player id (0 until the server or a spawn gives one): the name
// tags' and the radar's colour of each player.
uint32_t* NetGame_PlayerColours();
// The server's calls on players' peds (animations, attached objects) and on its own peds
// (health, position, heading; its ped animation calls change nothing), decoded
// (NetPedCalls.cpp).
void NetGame_OnPedCall(uint8_t id, const NetCallFields& fields);
// The server's applied animation for a ped: pending (start it), the animation group and
// the animation id in it, loop, the time limit in ms, the x and y movement locks, freeze
// on the last frame, the blend speed. A request whose animation was not found is not
// pending and names group and animation 0.
struct NetAppliedAnimation {
    bool pending = false;
    int32_t group = 0;
    int32_t animId = 0;
    bool loop = false;
    int32_t time = 0;
    bool lockX = false;
    bool lockY = false;
    bool freeze = false;
    float blend = 0.0f;
};
// The custom call's sub-types that NetGame_OnCustom does not take itself: chat, plates, the
// car's grip flag, the camera fade, the tuning vehicle, the logo and its badge, the chat's
// switch and the lists built for the app's screens; the sub-types without effect. False for
// a sub-type it does not know (NetCustomCall.cpp).
bool NetGame_OnCustomCommand(const NetCallFields& fields);
// Registers every server call's handler with the client.
void NetGame_RegisterRpcs(RakClientInterface* client);
