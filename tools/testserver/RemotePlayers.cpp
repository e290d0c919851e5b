/*
 * Plays scripted players that have no client of their own, so that connected clients see them
 * walk, drive and use a car. A text plan is parsed and checked once into a list of steps, and each
 * plan becomes a player with its own player and vehicle ids. Meet introduces the players to a
 * client and adds it to the list that later calls and records go to. Run, given the current time
 * in seconds, moves each player along its steps by elapsed time and then sends its sync and aim
 * records. Until Meet has added a first client, Run does nothing and the scripts' clock stands
 * still.
 */
#include "tools/testserver/RemotePlayers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "src/core/DebugLog.h"
#include "tools/testserver/Cp1251Text.h"
#include "tools/testserver/JoinScript.h"
#include "transport/BitStream.h"

namespace {

constexpr int kRecordReliability = 7;  // unreliable sequenced, as clients send them
constexpr double kUnchangedRecordSeconds = 0.5;
constexpr float kStepsPerSecond = 50.0f;  // move speeds are in units per 1/50 s
constexpr int16_t kWalkAxis = -64;        // the stick pushed half forward: a walk
constexpr int16_t kRunAxis = -128;        // pushed all the way: a run
// The aim record: at most every second; the camera behind the walker or the car, level,
// in the on-foot view (mode 4) or the chase view (mode 18).
constexpr double kAimSeconds = 1.0;
constexpr uint8_t kFootCameraMode = 4, kCarCameraMode = 18;
constexpr float kFootCameraBack = 3.5f, kFootCameraUp = 1.0f, kCarCameraBack = 6.0f, kCarCameraUp = 2.0f;
// The driver door's outside, in the car's frame (right, forward).
constexpr float kDoorRight = -1.6f, kDoorForward = 0.4f;

// Reads exactly "X,Y,Z" with each value from -4000 to 4000. The point may already be partly
// overwritten when this returns false, so callers give up the whole plan then.
bool ReadPoint(const std::string& text, SyncVector* v)
{
    char tail = 0;
    // The extra %c catches anything after the third number: "1,2,3" converts three items, while
    // "1,2,3x" converts four and is refused.
    if (std::sscanf(text.c_str(), "%f,%f,%f%c", &v->x, &v->y, &v->z, &tail) != 3)
        return false;
    // %f also accepts "nan" and "inf", and a NaN would pass both range comparisons, hence the
    // separate finite test.
    for (float c : {v->x, v->y, v->z})
        if (!std::isfinite(c) || c < -4000.0f || c > 4000.0f)
            return false;
    return true;
}

float Distance(const SyncVector& a, const SyncVector& b)
{
    return std::hypot(b.x - a.x, b.y - a.y, b.z - a.z);
}

SyncVector Lerp(const SyncVector& a, const SyncVector& b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// The heading that faces from a to b (0 faces +y), or keep when they are one point.
float HeadingTowards(const SyncVector& a, const SyncVector& b, float keep)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    // Radians, growing counterclockwise: going towards +x (dx 1, dy 0) gives atan2(-1, 0), about
    // -1.57. The height difference plays no part, so a purely vertical move keeps the old heading.
    return dx == 0 && dy == 0 ? keep : std::atan2(-dx, dy);
}

}  // namespace

void TestServer_WritePlayerJoined(BitStream& out, uint16_t id, const std::string& name)
{
    // The length travels in one byte, so a longer name is cut to 255 bytes to keep the count and
    // the bytes after it in step.
    const size_t length = std::min<size_t>(name.size(), 255);
    BitStream_WriteU16(out, id);
    BitStream_WriteU32(out, 0);
    BitStream_WriteU8(out, 0);
    BitStream_WriteU8(out, static_cast<uint8_t>(length));
    out.WriteBytes(reinterpret_cast<const uint8_t*>(name.data()), static_cast<int>(length));
}

// The heading is written as given. Players keep theirs in radians, and WriteSpawned converts to
// degrees before calling this.
void TestServer_WritePlayerSpawned(BitStream& out, uint16_t id, int32_t skin, const SyncVector& at, float heading,
                                   uint32_t colour)
{
    BitStream_WriteU16(out, id);
    BitStream_WriteU8(out, 0);
    BitStream_WriteU32(out, static_cast<uint32_t>(skin));
    for (float v : {at.x, at.y, at.z, heading})
        SyncRecords_WriteFloat(out, v);
    BitStream_WriteU32(out, colour);
    BitStream_WriteU8(out, 0);
    out.WriteBitZero();
}

// ---- the flag ----

std::optional<RemotePlayerPlan> RemotePlayerPlan::Parse(const std::string& text, std::string* problem)
{
    // Stores the reason and yields the empty result in one expression, so problem must point to a
    // string whenever the text may be refused.
    const auto fail = [problem](const std::string& why) {
        *problem = why;
        return std::nullopt;
    };
    RemotePlayerPlan plan;
    // Without a colon, substr takes the whole text as the head and the plan gets no steps: the
    // player then just stands at its start.
    const size_t colon = text.find(':');
    const std::string head = text.substr(0, colon);
    const size_t comma = head.find(',');
    if (comma == std::string::npos || comma == 0)
        return fail("no NAME,SKIN,X,Y,Z");
    // The name is converted before it is measured, so the limit of 24 counts Windows-1251 bytes,
    // one per character, not the longer UTF-8 form.
    const std::optional<std::string> name = TestServer_Cp1251FromUtf8(head.substr(0, comma));
    if (!name || name->size() > 24)
        return fail("the name is over 24 characters or has characters without a Windows-1251 form");
    plan.name = *name;
    int skin = 0;
    char tail = 0;
    // The first read gets the skin and proves there are three numbers and nothing after them.
    // ReadPoint then reads the part after the skin's comma again to apply its finite and range
    // checks to the start.
    if (std::sscanf(head.c_str() + comma + 1, "%d,%f,%f,%f%c", &skin, &plan.start.x, &plan.start.y, &plan.start.z,
                    &tail) != 4 ||
        skin < 0 || skin > 19999 || !ReadPoint(head.substr(head.find(',', comma + 1) + 1), &plan.start))
        return fail("no SKIN,X,Y,Z after the name");
    plan.skin = skin;

    // Follows whether the player would be in the car at this point of the script, so that steps in
    // an impossible order are refused here and Advance need not check for them.
    bool driving = false;
    std::istringstream steps(colon == std::string::npos ? std::string() : text.substr(colon + 1));
    // A final ';' adds no step, but an empty one between two ';' fails as an unknown word. Spaces
    // are not trimmed, so a step must start right after its ';'.
    for (std::string step; std::getline(steps, step, ';');) {
        const size_t space = step.find(' ');
        const std::string word = step.substr(0, space);
        const std::string value = space == std::string::npos ? std::string() : step.substr(space + 1);
        RemoteStep s;
        if (word == "walk" || word == "drive") {
            s.kind = word == "walk" ? RemoteStep::Kind::Walk : RemoteStep::Kind::Drive;
            // A drive may end with its speed: X,Y,Z,SPEED.
            std::string point = value;
            s.speed = s.kind == RemoteStep::Kind::Walk ? RemotePlayers::kWalkSpeed : RemotePlayers::kDriveSpeed;
            // Three commas mean a fourth number, the speed: "10,20,3,15" drives to 10,20,3 at 15
            // units per second. A walk with a fourth number is left whole and fails in ReadPoint.
            if (s.kind == RemoteStep::Kind::Drive && std::count(value.begin(), value.end(), ',') == 3) {
                const size_t last = value.rfind(',');
                point = value.substr(0, last);
                char* end = nullptr;
                s.speed = std::strtof(value.c_str() + last + 1, &end);
                // The range is tested in the positive and then negated so that a NaN fails too. An
                // empty speed reads as 0 and falls below the minimum.
                if (!end || *end || !(s.speed >= 0.5f && s.speed <= 50.0f))
                    return fail("\"" + step + "\": a speed not from 0.5 to 50");
            }
            if (!ReadPoint(point, &s.to))
                return fail("\"" + step + "\": no X,Y,Z");
            if (driving != (s.kind == RemoteStep::Kind::Drive))
                return fail("\"" + step + "\": " + (driving ? "walks while in the car" : "drives while on foot"));
        } else if (word == "car") {
            int model = 0;
            // The car is a property of the plan, not a timed step: it may stand anywhere in the
            // list, adds nothing to steps and can be given once. Its heading is in degrees.
            if (plan.hasCar || std::sscanf(value.c_str(), "%d,%f,%f,%f,%f%c", &model, &plan.carAt.x, &plan.carAt.y,
                                           &plan.carAt.z, &plan.carHeading, &tail) != 5 ||
                model < 400 || model > 19999 || !std::isfinite(plan.carHeading))
                return fail("\"" + step + "\": not the one car MODEL,X,Y,Z,HEADING");
            plan.carModel = model;
            plan.hasCar = true;
            continue;
        } else if (word == "score") {
            // Like the car, this sets values of the plan and takes no turn in the script; if
            // repeated, the last one counts.
            if (std::sscanf(value.c_str(), "%d,%d%c", &plan.level, &plan.ping, &tail) != 2 || plan.level < 0 ||
                plan.ping < 0)
                return fail("\"" + step + "\": not LEVEL,PING of 0 or more");
            continue;
        } else if (word == "enter" || word == "exit") {
            s.kind = word == "enter" ? RemoteStep::Kind::Enter : RemoteStep::Kind::Exit;
            // True for "enter" when already driving and for "exit" when on foot, the two cases to
            // refuse.
            if (driving == (word == "enter"))
                return fail("\"" + step + "\": " + (driving ? "already in the car" : "not in the car"));
            driving = !driving;
        } else if (word == "wait") {
            s.kind = RemoteStep::Kind::Wait;
            char* end = nullptr;
            s.seconds = std::strtod(value.c_str(), &end);
            if (value.empty() || *end || !(s.seconds >= 0 && s.seconds <= 3600))
                return fail("\"" + step + "\": not a time from 0 to 3600 seconds");
        } else if (word == "again") {
            s.kind = RemoteStep::Kind::Again;
            // Every round begins on foot, as the order check above assumed for the first one.
            // Steps written after "again" are parsed but not reached, since it goes back to the
            // first step.
            if (driving)
                return fail("\"again\" while in the car");
        } else {
            return fail("\"" + step + "\": no such step");
        }
        plan.steps.push_back(s);
    }
    // Checked after the loop because the car may be listed later in the text than the step that
    // enters it.
    const bool entersCar =
        std::any_of(plan.steps.begin(), plan.steps.end(), [](const RemoteStep& s) { return s.kind == RemoteStep::Kind::Enter; });
    if (entersCar && !plan.hasCar)
        return fail("\"enter\" with no car");
    return plan;
}

// ---- the players ----

RemotePlayers::RemotePlayers(TestServer& s, std::vector<RemotePlayerPlan> plans) : server(s)
{
    uint16_t index = 0;
    for (RemotePlayerPlan& plan : plans) {
        Player p;
        // Player and vehicle ids both count up from their first id by the plan's place in the
        // list. A plan without a car still uses up its vehicle id, so the two stay paired.
        p.id = static_cast<uint16_t>(kFirstPlayerId + index);
        p.vehicleId = static_cast<uint16_t>(kFirstVehicleId + index);
        p.position = plan.start;
        p.carPosition = plan.carAt;
        // Headings are kept in radians from here on, 90 degrees becoming about 1.57, and are
        // turned back into degrees for the create and spawn calls.
        p.carHeading = plan.carHeading * 3.14159265f / 180.0f;
        p.plan = std::move(plan);
        players.push_back(std::move(p));
        ++index;
    }
}

void RemotePlayers::WriteSpawned(BitStream& out, const Player& p) const
{
    // Anyone not on foot counts as seated, including a player still getting in or out, and is
    // placed at the car, because position stays at the door during a drive.
    const bool seated = p.mode != Mode::Foot;
    TestServer_WritePlayerSpawned(out, p.id, p.plan.skin, seated ? p.carPosition : p.position,
                                  (seated ? p.carHeading : p.heading) * 180.0f / 3.14159265f,
                                  kTestServerPlayerColour);
}

void RemotePlayers::WriteScores(BitStream& out) const
{
    // Ten bytes per player (id, level, ping) with no count in front.
    for (const Player& p : players) {
        BitStream_WriteU16(out, p.id);
        BitStream_WriteU32(out, static_cast<uint32_t>(p.plan.level));
        BitStream_WriteU32(out, static_cast<uint32_t>(p.plan.ping));
    }
}

// Introduces every player to a client once; a second call for the same address does nothing. The
// places sent are the current ones, so a client arriving in the middle of a script sees the
// players where they are by then.
void RemotePlayers::Meet(const PeerAddress& client)
{
    if (std::find(clients.begin(), clients.end(), client) != clients.end())
        return;
    clients.push_back(client);
    for (const Player& p : players) {
        // The vehicle goes out ahead of its player, whose enter call and driver records will name
        // it by id.
        if (p.plan.hasCar) {
            TestVehicle car;
            car.id = p.vehicleId;
            car.model = p.plan.carModel;
            car.x = p.carPosition.x;
            car.y = p.carPosition.y;
            car.z = p.carPosition.z;
            car.heading = p.carHeading * 180.0f / 3.14159265f;
            BitStream create;
            TestVehicle_WriteCreate(create, TestVehicle_Record(car));
            server.SendCall(kTestCallVehicleCreate, create, client, 8);
        }
        BitStream joined;
        TestServer_WritePlayerJoined(joined, p.id, p.plan.name);
        server.SendCall(kTestCallPlayerJoined, joined, client, 8);
        BitStream spawned;
        WriteSpawned(spawned, p);
        server.SendCall(kTestCallPlayerSpawned, spawned, client, 8);
        DebugLog("[Debug]: testserver: remote player %u joined and spawned at %.2f,%.2f,%.2f\n", p.id, p.position.x,
                 p.position.y, p.position.z);
    }
}

void RemotePlayers::Broadcast(uint8_t call, const BitStream& parameters)
{
    for (const PeerAddress& client : clients)
        server.SendCall(call, parameters, client, 8);
}

SyncVector RemotePlayers::DoorPoint(const Player& p) const
{
    // Turns the door's offset by the car's heading. With the car at 10,20 and heading 0 the door
    // is at 8.4,20.4; at 90 degrees it is at 9.6,18.4. The height is the player's own.
    const float c = std::cos(p.carHeading), s = std::sin(p.carHeading);
    return {p.carPosition.x + kDoorRight * c - kDoorForward * s, p.carPosition.y + kDoorRight * s + kDoorForward * c,
            p.position.z};
}

// Begins the current step at the given time, which may lie before the present when Advance catches
// up. Returns false past the last step and then changes nothing.
bool RemotePlayers::StartStep(Player& p, double now)
{
    if (p.step >= p.plan.steps.size())
        return false;
    p.stepStart = now;
    const RemoteStep& s = p.plan.steps[p.step];
    // Movement is worked out from this fixed starting point, not from the previous tick, so errors
    // do not add up and the path does not depend on how often Run is called.
    p.stepFrom = s.kind == RemoteStep::Kind::Drive ? p.carPosition : p.position;
    // Getting out is announced as the step begins, while getting in waits until Advance has
    // brought the player to the door.
    if (s.kind == RemoteStep::Kind::Exit) {
        BitStream exit;
        BitStream_WriteU16(exit, p.id);
        BitStream_WriteU16(exit, p.vehicleId);
        Broadcast(kTestCallExitVehicle, exit);
        p.mode = Mode::Exiting;
        p.velocity = {};
        DebugLog("[Debug]: testserver: remote player %u gets out of vehicle %u\n", p.id, p.vehicleId);
    }
    return true;
}

// Brings the player to where its script has it at this time. One call may finish several steps, at
// most 64; what is left waits for the next call.
void RemotePlayers::Advance(Player& p, double now)
{
    // A script whose steps take no time (an "again" alone) stops after a round.
    for (int guard = 0; guard < 64; ++guard) {
        if (p.step >= p.plan.steps.size() || (p.stepStart < 0 && !StartStep(p, now)))
            return;  // done: it stays where it is
        const RemoteStep& s = p.plan.steps[p.step];
        const double t = now - p.stepStart;
        double length = 0;  // the step's time
        switch (s.kind) {
        case RemoteStep::Kind::Walk:
        case RemoteStep::Kind::Drive: {
            const bool walk = s.kind == RemoteStep::Kind::Walk;
            // 30 units at 15 per second take 2 seconds, so at 0.5 seconds the player is a quarter
            // of the way. When it is already there the length is 0, the branch below is skipped
            // and nothing is divided by zero.
            length = Distance(p.stepFrom, s.to) / s.speed;
            SyncVector& at = walk ? p.position : p.carPosition;
            float& heading = walk ? p.heading : p.carHeading;
            heading = HeadingTowards(p.stepFrom, s.to, heading);
            if (t < length) {
                at = Lerp(p.stepFrom, s.to, static_cast<float>(t / length));
                p.velocity = {(s.to.x - p.stepFrom.x) / static_cast<float>(length),
                              (s.to.y - p.stepFrom.y) / static_cast<float>(length),
                              (s.to.z - p.stepFrom.z) / static_cast<float>(length)};
                return;
            }
            at = s.to;
            break;
        }
        case RemoteStep::Kind::Enter: {
            // To the door on foot, then the time the ped takes to get in.
            const SyncVector door = DoorPoint(p);
            const double walk = Distance(p.stepFrom, door) / kWalkSpeed;
            length = walk + kEnterSeconds;
            if (t < walk) {
                p.heading = HeadingTowards(p.stepFrom, door, p.heading);
                p.position = Lerp(p.stepFrom, door, static_cast<float>(t / walk));
                p.velocity = {(door.x - p.stepFrom.x) / static_cast<float>(walk),
                              (door.y - p.stepFrom.y) / static_cast<float>(walk), 0};
                return;
            }
            // The mode lets the enter call go out once, on the first tick at or after reaching the
            // door. It comes before the test for the step's end, so a late tick that skips the
            // whole step still sends it.
            if (p.mode == Mode::Foot) {
                p.position = door;
                p.velocity = {};
                p.mode = Mode::Entering;
                BitStream enter;
                BitStream_WriteU16(enter, p.id);
                BitStream_WriteU16(enter, p.vehicleId);
                BitStream_WriteU8(enter, 0);  // as the driver
                Broadcast(kTestCallEnterVehicle, enter);
                DebugLog("[Debug]: testserver: remote player %u gets into vehicle %u\n", p.id, p.vehicleId);
            }
            if (t < length)
                return;
            p.mode = Mode::Driving;
            break;
        }
        case RemoteStep::Kind::Exit:
            length = kExitSeconds;
            if (t < length)
                return;
            p.mode = Mode::Foot;
            // The car may have moved since the player got in, so the door is worked out anew from
            // where it stands now.
            p.position = DoorPoint(p);
            p.heading = p.carHeading;
            break;
        case RemoteStep::Kind::Wait:
            p.velocity = {};
            length = s.seconds;
            if (t < length)
                return;
            break;
        case RemoteStep::Kind::Again:
            // The increment below wraps this round to 0, the first step. The player is not moved
            // back to its start: the new round sets out from where it stands.
            p.step = static_cast<size_t>(-1);
            break;
        }
        // The step is done: the next starts when it ended, so no time is lost between them.
        p.velocity = {};
        // A step of 2 seconds begun at 10 ends at 12 even if this tick comes at 12.3; the next one
        // is then already 0.3 seconds in.
        const double ended = p.stepStart + length;
        ++p.step;
        if (!StartStep(p, ended))
            return;
    }
}

void RemotePlayers::SendRecord(Player& p, double now)
{
    BitStream out;
    // Velocity is kept per second, but the records want it per 1/50 s: 5 units per second goes out
    // as 0.1.
    const SyncVector speed{p.velocity.x / kStepsPerSecond, p.velocity.y / kStepsPerSecond,
                           p.velocity.z / kStepsPerSecond};
    const bool moving = p.velocity.x != 0 || p.velocity.y != 0 || p.velocity.z != 0;
    if (p.mode == Mode::Foot) {
        FootRecord r;
        // A walk faster than a walk is a run.
        const bool running = p.step < p.plan.steps.size() && p.plan.steps[p.step].kind == RemoteStep::Kind::Walk &&
                             p.plan.steps[p.step].speed > kWalkSpeed;
        // The walk to the car door belongs to an Enter step, so it counts as a walk, not a run.
        r.upDown = moving ? (running ? kRunAxis : kWalkAxis) : 0;
        r.position = p.position;
        r.rotation = SyncRecords_Heading(p.heading);
        r.moveSpeed = speed;
        SyncRecords_WriteFoot(out, p.id, r);
    } else if (p.mode == Mode::Driving) {
        DriverRecord r;
        r.vehicleId = p.vehicleId;
        r.position = p.carPosition;
        r.rotation = SyncRecords_Heading(p.carHeading);
        r.moveSpeed = speed;
        SyncRecords_WriteDriver(out, p.id, r);
    } else {
        return;  // getting in or out: the client sends nothing meanwhile
    }
    const std::vector<uint8_t> bytes(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
    // A moving player's record differs each time and goes out at once; an identical one is
    // repeated only after more than half a second. The last record is shared by all clients, so a
    // new one may wait that long for a standing player's first record.
    if (bytes != p.lastRecord || now - p.lastSent > kUnchangedRecordSeconds) {
        p.lastRecord = bytes;
        p.lastSent = now;
        for (const PeerAddress& client : clients)
            server.SendPacket(out, client, kRecordReliability, 1);
    }
    // Its camera, as a client not aiming reports it: once a second or more seldom.
    if (now - p.lastAim <= kAimSeconds)
        return;
    p.lastAim = now;
    const bool driving = p.mode == Mode::Driving;
    const float heading = driving ? p.carHeading : p.heading;
    const SyncVector& at = driving ? p.carPosition : p.position;
    const float back = driving ? kCarCameraBack : kFootCameraBack, up = driving ? kCarCameraUp : kFootCameraUp;
    AimRecord aim;
    aim.cameraMode = driving ? kCarCameraMode : kFootCameraMode;
    // Heading 0 looks along +y. For a walker at 10,20,1 that puts the camera 3.5 behind and 1
    // above, at 10,16.5,2.
    aim.front = {-std::sin(heading), std::cos(heading), 0.0f};
    aim.source = {at.x - aim.front.x * back, at.y - aim.front.y * back, at.z + up};
    BitStream record;
    SyncRecords_WriteAim(record, p.id, aim);
    for (const PeerAddress& client : clients)
        server.SendPacket(record, client, kRecordReliability, 1);
}

void RemotePlayers::Run(double now)
{
    if (clients.empty())
        return;
    // The scripts' time starts at the first Run that has a client, so the opening steps are not
    // played to nobody.
    if (started < 0)
        started = now;
    // A client's interval grows a millisecond with each player it sees.
    const size_t seen = clients.size() + players.size();
    for (Player& p : players) {
        if (p.stepStart < 0 && p.step == 0)
            StartStep(p, started);
        Advance(p, now);
        const uint32_t base = p.mode == Mode::Foot ? JoinScript::kFootSyncIntervalMs : JoinScript::kVehicleSyncIntervalMs;
        // With one client and three players the interval is 40 + 4 = 44 ms. This is the least time
        // between records; the real gap also depends on how often Run is called. Movement in
        // Advance is not held back by it.
        if (now - p.lastBuilt >= (base + seen) / 1000.0) {
            p.lastBuilt = now;
            SendRecord(p, now);
        }
    }
}
