#pragma once
// The game server's side of joining, on top of a TestServer: on each new
// connection it sends the authentication challenge, checks the answer, checks
// the join call's mixed challenge, keeps the nickname, answers with the session
// start (giving each player its own id) and, once the client reports ready, sends
// the spawn info and the spawn order; the join is done when the client's spawned
// call arrives. Tests drive it with Poll; other calls and packets stay scriptable
// on the server.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/testserver/TestServer.h"
#include "transport/ReliabilityLayer.h"
#include "tools/testserver/VehicleScript.h"

// A server call and its parameter bits, as a script sends it.
struct TestServerCall {
    uint8_t id = 0;
    std::vector<uint8_t> parameters;  // left-aligned bits
    int64_t bits = -1;                // how many of them go; below 0 all the bytes' bits
};

struct JoinScriptOptions {
    // Index into the protocol's challenge table; -1 sends no challenge.
    int challengeIndex = 0;
    uint32_t acceptanceValue = 0;  // must equal TestServerOptions::acceptanceValue
    uint16_t playerId = 7;   // the first client's; each later one gets the next
    bool answerJoin = true;  // false: the join is recorded, no session start is sent
    bool spawnOnReady = true;
    // The spawn info sent before the spawn order: skin, position, heading in degrees.
    // By default the sample world's walker in the open square in the middle of the sample
    // town, facing north, so a plain run shows a whole player in the town.
    int32_t spawnSkin = 20;
    float spawnX = 0.0f, spawnY = -20.0f, spawnZ = 1.0f, spawnHeading = 0.0f;
    // Spawns of the later clients, in the order they joined: the second client takes the
    // first of these, and so on; the last serves the rest. Empty: all take the one above.
    struct Spawn {
        int32_t skin = 20;
        float x = 0, y = 0, z = 0, heading = 0;
    };
    std::vector<Spawn> laterSpawns;
    // The session starts wait until this many clients have joined, then go to all of them,
    // so that their games start side by side.
    size_t playersToStart = 1;
    std::string serverName = "Test server";
    // The session start's clock hour (0-23) and weather type (0-5), sent as they are.
    uint8_t hour = 12;
    uint8_t weather = 1;
    // GUI-JSON packets go back to their sender unchanged, but for those the client's router
    // would take for an open or a close ("o" or "c" set).
    bool echoGuiJson = false;
    // Once a client has spawned: the camera placed at cameraFrom looking at cameraAt.
    bool placeCamera = false;
    float cameraFrom[3] = {0, 0, 0}, cameraAt[3] = {0, 0, 0};
    // Vehicles: once a client has spawned, this vehicle is made (and the player put into
    // it when its seat is 0 or more).
    bool createVehicle = false;
    TestVehicle vehicle;
    TestVehicleTrailer vehicleTrailer;  // its components fitted with the create
    std::vector<TestVehicle> moreVehicles;  // made after it, each with its own id
    // A car modification taken off the vehicle right after the create; -1 none.
    int32_t removeComponent = -1;
    // Pickups: once a client has spawned, this pickup is made in slot 0.
    bool createPickup = false;
    int32_t pickupModel = 0, pickupType = 0;
    float pickupX = 0, pickupY = 0, pickupZ = 0;
    // Once a client has spawned: this weapon with this ammo is given to the player.
    bool giveWeapon = false;
    uint32_t weaponType = 0, weaponAmmo = 0;
    // Once a client has spawned: the checkpoint at x, y, z of this size.
    bool setCheckpoint = false;
    float checkpoint[4] = {0, 0, 0, 0};
    // Once a client has spawned: a map icon in this slot (0-99) at x, y, z with icon,
    // colour (0xRRGGBBAA) and type (0-3).
    bool setMapIcon = false;
    uint8_t mapIconSlot = 0, mapIcon = 0, mapIconType = 0;
    uint32_t mapIconColour = 0;
    float mapIconAt[3] = {0, 0, 0};
    // Once a client has spawned, after all of the above: these calls, in order.
    std::vector<TestServerCall> callsAfterSpawn;
    // Once a client has spawned: these GUI-JSON packets (screen id, text as given), in order.
    std::vector<std::pair<uint16_t, std::string>> guiJsonAfterSpawn;
    // Once a client has spawned: this many text draws (ids from 0), boxed and outlined
    // lines of about twenty letters spread over the canvas.
    int textDraws = 0;
};

enum : uint8_t {
    kTestCallTextDrawShow = 134,
    kTestCallPickupCreate = 95,
    kTestCallPickupTaken = 131,
    kTestCallAction = 98,  // a 32-bit sub-code, then its parameters
    kTestCallSetHealth = 14,
    kTestCallDeath = 53,  // the dying player's reason (8 bits) and killer (16 bits)
    kTestCallDamage = 115,  // taken (1 bit), the other player, amount, weapon, body part
    kTestCallGiveWeapon = 22,
    kTestCallCheckpointSet = 107,
    kTestCallMapIconSet = 56,
};

struct JoinedClient {
    PeerAddress address{};
    bool challengeAnswered = false;  // with the table's answer
    bool joinChallengeValid = false;
    std::string nickname;            // bytes as sent (Windows-1251)
    uint16_t playerId = 0xFFFF;      // given in the session start
    bool sessionStarted = false;     // the session start sent
    bool sessionReady = false;
    bool spawnOrdered = false;       // spawn info and spawn order sent
    int32_t skin = 0;                // the spawn info's skin and place
    float spawnAt[3] = {0, 0, 0};
    int spawnedCalls = 0;            // spawned calls the client sent
    bool spawned = false;            // at least one spawned call arrived after the order
};

// A GUI-JSON packet a client sent, as the server received it.
struct ReceivedGuiJson {
    PeerAddress sender{};
    uint16_t screen = 0;
    std::string text;  // bytes as sent (Windows-1251)
};

class JoinScript {
public:
    // The sync intervals the session start gives clients, in milliseconds.
    static constexpr uint32_t kFootSyncIntervalMs = 40;
    static constexpr uint32_t kVehicleSyncIntervalMs = 40;

    JoinScript(TestServer& server, const ProtocolSettings& settings, JoinScriptOptions options = {});

    // Polls the server; packets the script does not consume are kept in Others().
    int Poll();
    const std::vector<JoinedClient>& Clients() const { return clients; }
    JoinedClient* Find(const PeerAddress& address);
    std::vector<ReceivedPacket>& Others() { return others; }
    int BadAnswers() const { return badAnswers; }
    // Every GUI-JSON packet clients sent whose length matches its bytes, in arrival order
    // (the packets stay in Others() too); a malformed one is logged and left out.
    const std::vector<ReceivedGuiJson>& GuiJsonReceived() const { return guiJson; }
    // The calls, in order, each with its parameter bytes (logged).
    void SendCalls(const std::vector<TestServerCall>& calls, const PeerAddress& to);
    // A GUI-JSON packet (252, u16 screen, u32 length, the bytes); length overrides the
    // real one when given (to test the client's bounds).
    bool SendGuiJson(const PeerAddress& to, uint16_t screen, const std::string& text, int64_t length = -1);

    // The most parameter bytes a call can carry: the transport sends a message in at most
    // 4096 parts of a plain datagram's room less a reliable ordered part's header, and the
    // call's own header (its id and packed bit count) takes up to 7 bytes of that. A
    // connection with less room (secured) refuses a call that does not fit it, with a line.
    static constexpr size_t kLargestCallBytes =
        size_t{ReliabilityLayer::kMaxSplitCount} * (ReliabilityLayer::kMaxDatagramSizeLimit - 28 - 20) - 7;
    // "ID:HEX[/BITS]": a call id 0 to 255 and its parameter bytes as hexadecimal digits (an
    // even number of them, at most kLargestCallBytes bytes; none for a call without
    // parameters); BITS, when given, how many of their bits go (the last byte's first
    // ones), more than the bytes less one hold and at most all of them. False for anything else.
    static bool ParseCall(const std::string& text, TestServerCall* out);
    // The session-start block as the server writes it.
    static void WriteSessionStart(BitStream& out, uint16_t playerId, uint8_t hour, uint8_t weather,
                                  const std::string& serverName);
    // The 46-byte spawn info record: skin at 1, x, y, z at 6, heading at 18.
    static void WriteSpawnInfo(BitStream& out, int32_t skin, float x, float y, float z, float heading);
    // The pickup-create call: slot, model, type and place.
    static void WritePickupCreate(BitStream& out, uint32_t slot, int32_t model, int32_t type, float x, float y, float z);
    // The text-draw show call of the --text-draws load: text draw id, boxed and outlined,
    // "Text_draw_number_ID", ten to a row of the canvas (or, not on the canvas, past its
    // right edge).
    static void WriteTextDrawShow(BitStream& out, uint16_t id, bool onCanvas = true);
    // The checkpoint call: x, y, z and size.
    static void WriteCheckpoint(BitStream& out, const float checkpoint[4]);
    // The map icon call: slot, x, y, z, icon, colour and type.
    static void WriteMapIcon(BitStream& out, uint8_t slot, const float at[3], uint8_t icon, uint32_t colour,
                             uint8_t type);

private:
    void OnJoin(const ReceivedCall& call);
    void OnReady(const ReceivedCall& call);
    void OnSpawned(const ReceivedCall& call);
    void OrderSpawn(JoinedClient& client);
    void StartSession(JoinedClient& client);
    void RecordGuiJson(const ReceivedPacket& packet);
    uint16_t FreePlayerId(const PeerAddress& joining);
    static constexpr uint16_t kPlayerSlots = 1004;  // the client's player pool

    TestServer& server;
    ProtocolSettings settings;
    JoinScriptOptions options;
    std::vector<JoinedClient> clients;
    std::vector<ReceivedPacket> others;
    std::vector<ReceivedGuiJson> guiJson;
    int badAnswers = 0;
};
