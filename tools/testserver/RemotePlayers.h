#pragma once
// Scripted remote players: other players the test server plays itself. Each joins and
// spawns on every client that spawns, walks its path, enters its car, drives and leaves it,
// sending its sync records to the clients as a client's records are forwarded, at the
// rates a client sends them. The script runs from the first client's spawn on.
//
// A player is given as NAME,SKIN,X,Y,Z[:STEP;STEP;...], starting at X,Y,Z; the steps:
//   walk X,Y,Z                   walks there
//   car MODEL,X,Y,Z,HEADING      its car, made on each client with the player
//   score LEVEL,PING             its level and ping in the player list (1 and 0 without)
//   enter                        walks to the car's driver door and gets in
//   drive X,Y,Z[,SPEED]          drives there (at SPEED metres a second)
//   exit                         gets out by the driver door
//   wait SECONDS                 stands (or sits) still
//   again                        starts over with the first step
// docs/test-server.md.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/testserver/SyncRecords.h"
#include "tools/testserver/TestServer.h"
#include "tools/testserver/VehicleScript.h"

// The calls that bring another player to a client: joined (id, name in Windows-1251) and
// spawned (id, skin, place, heading in degrees, and the colour of his name tag and blip,
// 0xRRGGBBAA; 0 keeps the one he has).
void TestServer_WritePlayerJoined(BitStream& out, uint16_t id, const std::string& name);
void TestServer_WritePlayerSpawned(BitStream& out, uint16_t id, int32_t skin, const SyncVector& at, float heading,
                                   uint32_t colour);
// As a game server gives its players colours, this one gives the players it plays one light
// blue, so that a tag's letters stand out from their black rim.
inline constexpr uint32_t kTestServerPlayerColour = 0x33CCFFFFu;
enum : uint8_t {
    kTestCallPlayerJoined = 137,
    kTestCallPlayerLeft = 138,
    kTestCallPlayerSpawned = 32,
    kTestCallEnterVehicle = 26,
    kTestCallExitVehicle = 154,
    kTestCallPlayerList = 155,
};

struct RemoteStep {
    enum class Kind { Walk, Enter, Drive, Exit, Wait, Again } kind = Kind::Wait;
    SyncVector to;
    float speed = 0;  // walk and drive, metres a second
    double seconds = 0;
};

struct RemotePlayerPlan {
    std::string name;  // Windows-1251
    int32_t skin = 20;
    SyncVector start;
    bool hasCar = false;
    int32_t carModel = 400;
    SyncVector carAt;
    float carHeading = 0;  // degrees
    int32_t level = 1, ping = 0;
    std::vector<RemoteStep> steps;

    // The flag's text; none, with what is wrong, when it is unusable.
    static std::optional<RemotePlayerPlan> Parse(const std::string& text, std::string* problem);
};

class RemotePlayers {
public:
    // Speeds in metres a second; the times a ped takes to get in and out of a car.
    static constexpr float kWalkSpeed = 1.4f;
    static constexpr float kDriveSpeed = 8.0f;
    static constexpr double kEnterSeconds = 2.5;
    static constexpr double kExitSeconds = 2.0;
    // Remote players take ids from here up, their cars from kFirstVehicleId up.
    static constexpr uint16_t kFirstPlayerId = 500;
    static constexpr uint16_t kFirstVehicleId = 100;

    RemotePlayers(TestServer& server, std::vector<RemotePlayerPlan> plans);

    // Brings the players (and their cars) to a client that has just spawned.
    void Meet(const PeerAddress& client);
    // Moves the players on to now (seconds on a steady clock) and sends their records to the
    // clients met so far, each kind at its rate: one every sync interval plus a millisecond
    // for each player, an unchanged one at most every 500 ms; after it, on foot or driving,
    // the aim record when a second has passed since the last.
    void Run(double now);
    size_t Count() const { return players.size(); }
    // The players' entries of the player list's answer: id, level, ping each.
    void WriteScores(BitStream& out) const;

private:
    enum class Mode { Foot, Entering, Driving, Exiting };
    struct Player {
        RemotePlayerPlan plan;
        uint16_t id = 0, vehicleId = 0;
        Mode mode = Mode::Foot;
        SyncVector position, carPosition;
        float heading = 0, carHeading = 0;  // radians
        SyncVector velocity;                // metres a second
        size_t step = 0;
        double stepStart = -1;
        SyncVector stepFrom;
        double lastSent = -1e9, lastBuilt = -1e9, lastAim = -1e9;
        std::vector<uint8_t> lastRecord;
    };
    void Advance(Player& p, double now);
    bool StartStep(Player& p, double now);
    SyncVector DoorPoint(const Player& p) const;
    void SendRecord(Player& p, double now);
    void Broadcast(uint8_t call, const BitStream& parameters);
    void WriteSpawned(BitStream& out, const Player& p) const;

    TestServer& server;
    std::vector<Player> players;
    std::vector<PeerAddress> clients;
    double started = -1;
};
