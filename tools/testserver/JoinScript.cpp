/*
 * Plays the server's side of a join for test clients and keeps a record per address. Poll drives
 * it: the call handlers run inside server.Poll, and the packets are handled after it. A client's
 * record goes from connection or join, where it gets a player id, through session start and ready
 * to the spawn order, and the scripted calls go out on its first ordered spawn. The records lie in
 * a vector that grows as clients come, so a pointer to one must not be kept past a new connection
 * or join. The Write functions lay out call parameters at fixed offsets and in a fixed order.
 */
#include "tools/testserver/JoinScript.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "src/core/DebugLog.h"
#include "tools/testserver/Cp1251Text.h"
#include "transport/PacketIds.h"

namespace {
// This and kGuiJson are the first byte of a packet; the kCall values are ids of calls, which
// arrive through the handlers instead.
constexpr uint8_t kAuthChallenge = 12;
constexpr uint8_t kCallJoin = 54;
constexpr uint8_t kCallSpawned = 52;
constexpr uint8_t kCallSetSpawnInfo = 68;
constexpr uint8_t kCallSessionReady = 128;
constexpr uint8_t kCallSpawnNow = 129;
constexpr uint8_t kCallCameraSetPosition = 157;
constexpr uint8_t kCallCameraLookAt = 158;
constexpr uint8_t kCallSessionStart = 139;
constexpr uint8_t kGuiJson = 252;
// The key of the client's router that a GUI-JSON message sets: "o" (open) or "c" (close)
// present and not null in a JSON object; none for any other message. Such a message of the
// client's own (the plate screen's {"t":1,"c":3} names a country) echoed back would open or
// close its screen.
const char* RouterKeyOf(const std::vector<uint8_t>& packet) {
    constexpr size_t kHeader = 7;  // 252, u16 screen, u32 length
    if (packet.size() <= kHeader) return nullptr;
    const std::optional<std::string> text = TestServer_Utf8FromCp1251(std::string(packet.begin() + kHeader, packet.end()));
    if (!text) return nullptr;
    // With exceptions turned off, bad JSON gives a discarded value, which is not an object and so
    // ends at the next check.
    const nlohmann::json message = nlohmann::json::parse(*text, nullptr, false);
    if (!message.is_object()) return nullptr;
    // "o" is looked for first, so a message that sets both keys is reported as opening.
    for (const char* key : {"o", "c"})
        if (message.contains(key) && !message[key].is_null()) return key;
    return nullptr;
}
JoinedClient NewClient(const PeerAddress& a) {
    JoinedClient c;
    c.address = a;
    return c;
}
}  // namespace

// The handlers capture this object's address, so it must stay where it was built for as long as
// the server may call them.
JoinScript::JoinScript(TestServer& s, const ProtocolSettings& p, JoinScriptOptions o)
    : server(s), settings(p), options(std::move(o))
{
    server.RegisterCall(kCallJoin, [this](const ReceivedCall& c) { OnJoin(c); });
    server.RegisterCall(kCallSessionReady, [this](const ReceivedCall& c) { OnReady(c); });
    server.RegisterCall(kCallSpawned, [this](const ReceivedCall& c) { OnSpawned(c); });
}

// The pointer leads into the vector and is lost when a record is added; null for an address
// without one.
JoinedClient* JoinScript::Find(const PeerAddress& address)
{
    for (JoinedClient& c : clients)
        if (c.address == address) return &c;
    return nullptr;
}

int JoinScript::Poll()
{
    const int n = server.Poll();
    for (ReceivedPacket& p : server.TakePackets()) {
        if (p.data.empty()) continue;
        if (p.data[0] == PACKET_NEW_CONNECTION) {
            // Calls run inside server.Poll, so the join may already have made the entry.
            if (!Find(p.sender)) clients.push_back(NewClient(p.sender));
            // An index below 0 or past the table means that no challenge is sent.
            if (options.challengeIndex >= 0 &&
                options.challengeIndex < static_cast<int>(settings.challengeTable.size())) {
                const std::string& text = settings.challengeTable[options.challengeIndex].challenge;
                BitStream out;
                BitStream_WriteU8(out, kAuthChallenge);
                BitStream_WriteU8(out, static_cast<uint8_t>(text.size()));
                out.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
                server.SendPacket(out, p.sender, 8, 0);
            }
            // Moved last, since the lines above still read the sender from it.
            others.push_back(std::move(p));
        } else if (p.data[0] == kAuthChallenge) {
            JoinedClient* c = Find(p.sender);
            // The two arms of the choice differ in kind, so the result is a temporary string,
            // which the reference keeps alive for the rest of the block.
            const std::string& expected =
                options.challengeIndex >= 0 && options.challengeIndex < static_cast<int>(settings.challengeTable.size())
                    ? settings.challengeTable[options.challengeIndex].answer
                    : std::string();
            // The answer must be the id, a length byte and exactly that many bytes: one of 5
            // letters makes a packet of 7 with 5 in its second byte. The size is compared before
            // memcmp, which would otherwise read past a short packet.
            const bool ok = p.data.size() >= 2 && p.data[1] == expected.size() && p.data.size() == 2 + expected.size() &&
                            std::memcmp(p.data.data() + 2, expected.data(), expected.size()) == 0;
            // A right answer from an address without a record counts as a bad one too.
            if (c && ok) c->challengeAnswered = true;
            else ++badAnswers;
        } else if (p.data[0] == kGuiJson) {
            // Comes before the packet is moved to the others. One that RecordGuiJson refuses is
            // still echoed when echoing is on, and still kept with the others.
            RecordGuiJson(p);
            const char* routerKey = options.echoGuiJson ? RouterKeyOf(p.data) : nullptr;
            if (routerKey)
                DebugLog("[Debug]: testserver: GUI-JSON from port %u not echoed: its \"%s\" would %s its screen\n",
                         p.sender.port, routerKey, routerKey[0] == 'o' ? "open" : "close");
            if (options.echoGuiJson && !routerKey) {
                BitStream echo;
                echo.WriteBytes(p.data.data(), static_cast<int>(p.data.size()));
                server.SendPacket(echo, p.sender, 8, 2);
            }
            others.push_back(std::move(p));
        } else {
            others.push_back(std::move(p));
        }
    }
    return n;
}

void JoinScript::RecordGuiJson(const ReceivedPacket& p)
{
    // 252, u16 screen, u32 length, then exactly that many bytes.
    constexpr size_t kHeader = 7;
    // The length is little-endian in bytes 3 to 6; a packet too short to hold them gets 0 without
    // being read there. The size_t casts keep the top byte's shift out of int's sign bit.
    const size_t length = p.data.size() < kHeader
                              ? 0
                              : (size_t(p.data[3]) | size_t(p.data[4]) << 8 | size_t(p.data[5]) << 16 |
                                 size_t(p.data[6]) << 24);
    // Missing and surplus bytes are both refused. The bytes 252, 5, 0, 2, 0, 0, 0 and "{}" pass: 9
    // - 7 is the 2 stated, and the screen is 5.
    if (p.data.size() < kHeader || length != p.data.size() - kHeader) {
        DebugLog("[Error]: testserver: GUI-JSON packet of %zu bytes does not hold its length, refused\n",
                 p.data.size());
        return;
    }
    ReceivedGuiJson r;
    r.sender = p.sender;
    r.screen = static_cast<uint16_t>(p.data[1] | p.data[2] << 8);
    r.text.assign(p.data.begin() + kHeader, p.data.end());
    guiJson.push_back(std::move(r));
}

// A length of 0 or more is written in place of the text's size while the bytes stay as they are,
// so a test can send a header that does not match: a text of 5 with length 9 says 9 and carries 5.
// A negative one gives the true size.
bool JoinScript::SendGuiJson(const PeerAddress& to, uint16_t screen, const std::string& text, int64_t length)
{
    BitStream out;
    BitStream_WriteU8(out, kGuiJson);
    BitStream_WriteU16(out, screen);
    BitStream_WriteU32(out, static_cast<uint32_t>(length >= 0 ? length : static_cast<int64_t>(text.size())));
    out.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
    return server.SendPacket(out, to, 8, 2);
}

void JoinScript::OnJoin(const ReceivedCall& call)
{
    // No record is added after this point, so the pointer stays good while the loops below run
    // over the same vector.
    JoinedClient* c = Find(call.sender);
    if (!c) {
        clients.push_back(NewClient(call.sender));
        c = &clients.back();
    }
    BitStream in(call.parameters.data(), static_cast<int>(call.parameters.size()), false);
    // A call may end inside a byte; the bit count sets the end of the reading, not the count of
    // bytes.
    in.SetBitsUsed(static_cast<int>(call.bitCount));
    uint32_t mixed = 0, zero32 = 0;
    uint8_t zero8a = 0, zero8b = 0, length = 0;
    // A call cut short leaves the record without a new nickname or id and gets no answer.
    if (!BitStream_ReadU32(in, &mixed) || !BitStream_ReadU8(in, &zero8a) || !BitStream_ReadU32(in, &zero32) ||
        !BitStream_ReadU8(in, &zero8b) || !BitStream_ReadU8(in, &length))
        return;
    std::string name(length, '\0');
    if (length && !in.ReadBytes(reinterpret_cast<uint8_t*>(name.data()), length)) return;
    c->nickname = name;
    // A client that joins again on the same connection keeps its id.
    if (c->playerId == 0xFFFF) c->playerId = FreePlayerId(call.sender);
    // XOR with the same constant undoes itself: for an acceptance value of 5 and a constant of 3
    // the right client sends 6, and 6 ^ 3 is 5. The result is noted and logged; a wrong one does
    // not stop the join here.
    c->joinChallengeValid = (mixed ^ settings.joinChallengeConstant) == options.acceptanceValue;
    DebugLog("[Debug]: testserver: join from port %u, nickname of %zu bytes, challenge %s\n", call.sender.port,
             name.size(), c->joinChallengeValid ? "right" : "wrong");
    if (!options.answerJoin) return;
    // 0xFFFF marks a record without an id yet. With playersToStart at 2, the first client to join
    // is held back here and the second one's join starts both.
    size_t joined = 0;
    for (const JoinedClient& other : clients)
        joined += other.playerId != 0xFFFF;
    if (joined < options.playersToStart) return;
    // This one starts (again, when it joined again); those held back for it start with it.
    for (JoinedClient& other : clients)
        if (&other == c || (other.playerId != 0xFFFF && !other.sessionStarted))
            StartSession(other);
}

// The mark set at the end keeps a later client's join from starting this session again; the
// client's own new join does so regardless.
void JoinScript::StartSession(JoinedClient& c)
{
    BitStream start;
    WriteSessionStart(start, c.playerId, options.hour, options.weather, options.serverName);
    server.SendCall(kCallSessionStart, start, c.address, 8);
    c.sessionStarted = true;
}

uint16_t JoinScript::FreePlayerId(const PeerAddress& joining)
{
    // The lowest id from the first one on that no other connected client holds; the
    // ids of clients that left are free again, so ids stay inside the player pool.
    const std::vector<PeerAddress> connected = server.Connections();
    // A record counts while its address is among the connected ones. The joining client's own
    // record is passed over, so it does not block an id for itself.
    const auto held = [&](uint16_t id) {
        for (const JoinedClient& c : clients) {
            if (c.playerId != id || c.address == joining) continue;
            for (const PeerAddress& a : connected)
                if (a == c.address) return true;
        }
        return false;
    };
    // With ids from 1 on and connected clients holding 1 and 3, this gives 2.
    for (uint16_t id = options.playerId; id < kPlayerSlots; ++id)
        if (!held(id)) return id;
    // With no id free the first one is given out again, and two clients then share it.
    return options.playerId;
}

void JoinScript::OnReady(const ReceivedCall& call)
{
    JoinedClient* c = Find(call.sender);
    if (!c) return;
    c->sessionReady = true;
    // With the option off, the client stays ready and unspawned until OrderSpawn is called for it.
    if (options.spawnOnReady)
        OrderSpawn(*c);
}

void JoinScript::OrderSpawn(JoinedClient& c)
{
    // The client's place in the vector picks its spawn, so c must be an element of clients and not
    // a copy.
    const size_t index = static_cast<size_t>(&c - clients.data());
    JoinScriptOptions::Spawn spawn{options.spawnSkin, options.spawnX, options.spawnY, options.spawnZ,
                                   options.spawnHeading};
    // The first client takes the main spawn and the later ones the list, the last place serving
    // for the rest: with two later spawns, index 1 takes the first, 2 the second, and 5 gives
    // min(5, 2) - 1 = 1, the second again.
    if (index > 0 && !options.laterSpawns.empty())
        spawn = options.laterSpawns[std::min(index, options.laterSpawns.size()) - 1];
    c.skin = spawn.skin;
    c.spawnAt[0] = spawn.x;
    c.spawnAt[1] = spawn.y;
    c.spawnAt[2] = spawn.z;
    BitStream info;
    WriteSpawnInfo(info, spawn.skin, spawn.x, spawn.y, spawn.z, spawn.heading);
    // Must go ahead of the spawn order, which has no parameters of its own to say where.
    server.SendCall(kCallSetSpawnInfo, info, c.address, 8);
    BitStream none;
    server.SendCall(kCallSpawnNow, none, c.address, 8);
    c.spawnOrdered = true;
}

void JoinScript::OnSpawned(const ReceivedCall& call)
{
    JoinedClient* c = Find(call.sender);
    if (!c) return;
    // Counts each such call from a known client, also one that came without an order or after the
    // first spawn.
    ++c->spawnedCalls;
    // A client calls this again when it respawns; returning here keeps the scripted calls from
    // being sent twice.
    if (c->spawned) {
        DebugLog("[Debug]: testserver: player %u spawned again\n", c->playerId);
        return;
    }
    // A spawn nobody ordered leaves the client unspawned, so the GUI-JSON feed, which looks at
    // this mark, sends it no timed entries.
    if (!c->spawnOrdered) return;
    c->spawned = true;
    DebugLog("[Debug]: testserver: player %u spawned\n", c->playerId);
    if (options.placeCamera) {
        const std::pair<uint8_t, const float*> calls[] = {{kCallCameraSetPosition, options.cameraFrom},
                                                          {kCallCameraLookAt, options.cameraAt}};
        for (const auto& [id, p] : calls) {
            BitStream point;
            for (int i = 0; i < 3; ++i) {
                uint32_t bits = 0;
                // Copies the float's bits unchanged into an integer, since the stream helper takes
                // a u32.
                std::memcpy(&bits, &p[i], sizeof bits);
                BitStream_WriteU32(point, bits);
            }
            server.SendCall(id, point, call.sender, 8);
        }
    }
    if (options.createPickup) {
        BitStream create;
        WritePickupCreate(create, 0, options.pickupModel, options.pickupType, options.pickupX, options.pickupY,
                          options.pickupZ);
        server.SendCall(kTestCallPickupCreate, create, call.sender, 8);
    }
    if (options.giveWeapon) {
        BitStream give;
        BitStream_WriteU32(give, options.weaponType);
        BitStream_WriteU32(give, options.weaponAmmo);
        server.SendCall(kTestCallGiveWeapon, give, call.sender, 8);
    }
    if (options.setCheckpoint) {
        BitStream checkpoint;
        WriteCheckpoint(checkpoint, options.checkpoint);
        server.SendCall(kTestCallCheckpointSet, checkpoint, call.sender, 8);
    }
    if (options.setMapIcon) {
        BitStream icon;
        WriteMapIcon(icon, options.mapIconSlot, options.mapIconAt, options.mapIcon, options.mapIconColour,
                     options.mapIconType);
        server.SendCall(kTestCallMapIconSet, icon, call.sender, 8);
    }
    // The vehicle is created before the calls that name its id, the tuning and the seat. A
    // negative removeComponent or seat leaves that call out, and moreVehicles are sent just when
    // this first one is.
    if (options.createVehicle) {
        BitStream create;
        TestVehicle_WriteCreate(create, TestVehicle_Record(options.vehicle), options.vehicleTrailer);
        server.SendCall(kTestCallVehicleCreate, create, call.sender, 8);
        if (options.removeComponent >= 0) {
            BitStream tuning;
            TestVehicle_WriteTuning(tuning, 3, options.vehicle.id, static_cast<uint16_t>(options.removeComponent));
            server.SendCall(kTestCallCustom, tuning, call.sender, 8);
        }
        if (options.vehicle.seat >= 0) {
            BitStream putIn;
            TestVehicle_WritePutIn(putIn, options.vehicle.id, static_cast<uint8_t>(options.vehicle.seat));
            server.SendCall(kTestCallPutInVehicle, putIn, call.sender, 8);
        }
        for (const TestVehicle& more : options.moreVehicles) {
            BitStream another;
            TestVehicle_WriteCreate(another, TestVehicle_Record(more));
            server.SendCall(kTestCallVehicleCreate, another, call.sender, 8);
        }
    }
    // Comes after the staged calls, so that a scripted call can refer to the pickup or vehicle
    // made above.
    SendCalls(options.callsAfterSpawn, call.sender);
    for (const auto& [screen, text] : options.guiJsonAfterSpawn)
        SendGuiJson(call.sender, screen, text);
    for (int i = 0; i < options.textDraws; ++i) {
        BitStream show;
        WriteTextDrawShow(show, static_cast<uint16_t>(i));
        server.SendCall(kTestCallTextDrawShow, show, call.sender, 8);
    }
    if (options.textDraws > 0)
        DebugLog("[Debug]: testserver: %d text draws shown\n", options.textDraws);
}

void JoinScript::WriteTextDrawShow(BitStream& show, uint16_t id, bool onCanvas)
{
    // The record's 63 bytes: boxed (flag 0), letters 0.3 x 1.2, white on half-black,
    // outlined, style 1, ten to a row of the 640 x 448 canvas, forty rows.
    uint8_t record[63] = {};
    // Copied by bytes because the offsets, such as 1 and 5, are not aligned for a float.
    const auto putFloat = [&record](int at, float f) { std::memcpy(record + at, &f, 4); };
    record[0] = 1;
    putFloat(1, 0.3f);
    putFloat(5, 1.2f);
    std::memset(record + 9, 255, 4);
    // The box ends at its right edge on the canvas, 60 past the text's start.
    const float x = onCanvas ? float(id % 10) * 64.0f : 700.0f;
    // Columns are 64 apart and boxes 60 wide, which leaves a gap of 4. Off the canvas x is 700,
    // beyond its right edge at 640.
    putFloat(13, x + 60.0f);
    putFloat(17, 12.0f);
    record[24] = 128;
    record[26] = 1;
    record[31] = 1;
    putFloat(33, x);
    // Id 47 stands in column 7 of row 4, at 448 by 44. Id 400 comes back to row 0, over id 0.
    putFloat(37, float(id / 10 % 40) * 11.0f);
    char text[32];
    // The longest text, with 65535, has 22 characters, so it fits the buffer and the returned
    // length is what was written.
    const int length = std::snprintf(text, sizeof text, "Text_draw_number_%u", unsigned(id));
    BitStream_WriteU16(show, id);
    show.WriteBytes(record, sizeof record);
    BitStream_WriteU16(show, static_cast<uint16_t>(length));
    show.WriteBytes(reinterpret_cast<const uint8_t*>(text), length);
}

void JoinScript::SendCalls(const std::vector<TestServerCall>& calls, const PeerAddress& to)
{
    for (const TestServerCall& scripted : calls) {
        // A negative bit count stands for whole bytes: 3 bytes give 24 bits, while the same 3 with
        // a count of 20 send 20.
        const uint32_t bits = scripted.bits >= 0 ? static_cast<uint32_t>(scripted.bits)
                                                 : static_cast<uint32_t>(scripted.parameters.size() * 8);
        // A call that cannot be sent is logged, and the ones after it are still tried.
        if (!server.SendCallBytes(scripted.id, scripted.parameters.empty() ? nullptr : scripted.parameters.data(),
                                  bits, to, 8))
            DebugLog("[Error]: testserver: call %u with %zu parameter bytes not sent\n", scripted.id,
                     scripted.parameters.size());
        else if (bits % 8)
            DebugLog("[Debug]: testserver: call %u sent with %u parameter bits\n", scripted.id, bits);
        else
            DebugLog("[Debug]: testserver: call %u sent with %zu parameter bytes\n", scripted.id,
                     scripted.parameters.size());
    }
}

// Reads ID:HEX with an optional /BITS. The output is written on success alone, so a refused text
// leaves the caller's call as it was.
bool JoinScript::ParseCall(const std::string& text, TestServerCall* out)
{
    const size_t colon = text.find(':');
    // The colon must follow one to three characters, which also keeps the id's sum below at 999 or
    // less.
    if (colon == std::string::npos || colon == 0 || colon > 3)
        return false;
    int id = 0;
    for (size_t i = 0; i < colon; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        id = id * 10 + (text[i] - '0');
    }
    const size_t slash = text.find('/', colon + 1);
    const std::string hex = text.substr(colon + 1, slash == std::string::npos ? std::string::npos : slash - colon - 1);
    // Empty hex is allowed: "52:" is a call without parameters.
    if (id > 255 || hex.size() % 2 != 0 || hex.size() / 2 > kLargestCallBytes)
        return false;
    auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    TestServerCall call;
    call.id = static_cast<uint8_t>(id);
    call.parameters.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]), low = digit(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        // The first digit is the high half: "4A" gives 4 << 4 | 10, which is 74.
        call.parameters.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    if (slash != std::string::npos) {
        const std::string count = text.substr(slash + 1);
        // At most nine digits, and digits alone, so that stoll cannot throw.
        if (count.empty() || count.size() > 9 || count.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const int64_t bits = std::stoll(count);
        const int64_t most = static_cast<int64_t>(call.parameters.size()) * 8;
        // The count must end inside the last byte. Two bytes take 9 to 16; 8 is refused, as the
        // second byte would carry nothing. Without bytes, 0 is the one count that passes.
        if (bits > most || bits <= most - 8)
            return false;
        call.bits = bits;
    }
    *out = std::move(call);
    return true;
}

void JoinScript::WritePickupCreate(BitStream& out, uint32_t slot, int32_t model, int32_t type, float x, float y,
                                   float z)
{
    BitStream_WriteU32(out, slot);
    // The record is the model at 0, the type at 4 and the three floats from 8 to 19, in the
    // machine's own byte order.
    uint8_t record[20];
    const float at[3] = {x, y, z};
    std::memcpy(record, &model, 4);
    std::memcpy(record + 4, &type, 4);
    std::memcpy(record + 8, at, sizeof at);
    out.WriteBytes(record, sizeof record);
}

void JoinScript::WriteSpawnInfo(BitStream& out, int32_t skin, float x, float y, float z, float heading)
{
    // The skin lies at 1 to 4 and the place and heading at 6 to 21; the bytes between and after
    // stay zero. memcpy is needed as 1 and 6 are not aligned.
    uint8_t record[46] = {};
    std::memcpy(record + 1, &skin, 4);
    const float floats[4] = {x, y, z, heading};
    std::memcpy(record + 6, floats, sizeof floats);
    out.WriteBytes(record, sizeof record);
}

void JoinScript::WriteSessionStart(BitStream& out, uint16_t playerId, uint8_t hour, uint8_t weather,
                                   const std::string& serverName)
{
    // The flags take a single bit, and nothing in the stream names a field. Adding, dropping or
    // swapping a write shifts or changes what the client reads from there on.
    auto bit = [&](bool b) { b ? out.WriteBitOne() : out.WriteBitZero(); };
    for (int i = 0; i < 4; ++i) bit(false);
    BitStream_WriteU32(out, 0);
    bit(false);
    const float distance = 70.0f;
    uint32_t distanceBits = 0;
    std::memcpy(&distanceBits, &distance, 4);
    BitStream_WriteU32(out, distanceBits);
    bit(false);
    bit(false);
    bit(false);
    BitStream_WriteU32(out, 0);
    BitStream_WriteU16(out, playerId);
    bit(false);
    BitStream_WriteU32(out, 0);
    BitStream_WriteU8(out, hour);
    BitStream_WriteU8(out, weather);
    BitStream_WriteU32(out, 0);
    bit(false);
    BitStream_WriteU32(out, 0);
    bit(false);
    for (uint32_t v : {kFootSyncIntervalMs, kVehicleSyncIntervalMs, 30u, 2u, 0u}) BitStream_WriteU32(out, v);
    // The length goes out in one byte, so a longer name is cut: one of 300 bytes sends its first
    // 255.
    const size_t n = serverName.size() > 255 ? 255 : serverName.size();
    BitStream_WriteU8(out, static_cast<uint8_t>(n));
    out.WriteBytes(reinterpret_cast<const uint8_t*>(serverName.data()), static_cast<int>(n));
    // These zero bytes and the u32 after them come behind the name, so their place moves with its
    // length.
    const uint8_t scratch[212] = {};
    out.WriteBytes(scratch, sizeof scratch);
    BitStream_WriteU32(out, 0);
}

namespace {

// Sends the float's bits as they are: 1.0 goes out as 0x3F800000.
void WriteFloatBits(BitStream& out, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    BitStream_WriteU32(out, bits);
}

}  // namespace

// The array parameter is a plain pointer, so the caller must give four readable floats; nothing
// checks it.
void JoinScript::WriteCheckpoint(BitStream& out, const float checkpoint[4])
{
    for (int i = 0; i < 4; ++i)
        WriteFloatBits(out, checkpoint[i]);
}

// The call comes to 19 bytes: the slot, 12 for the place, the icon, 4 for the colour and the type.
void JoinScript::WriteMapIcon(BitStream& out, uint8_t slot, const float at[3], uint8_t icon, uint32_t colour,
                              uint8_t type)
{
    BitStream_WriteU8(out, slot);
    for (int i = 0; i < 3; ++i)
        WriteFloatBits(out, at[i]);
    BitStream_WriteU8(out, icon);
    BitStream_WriteU32(out, colour);
    BitStream_WriteU8(out, type);
}
