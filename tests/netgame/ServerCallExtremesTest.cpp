// Every server call with numbers, each number sent at its extremes (+-1e30, +-1e38, not a
// number, +-infinity, 0, -1 and the integer limits) to a joined client whose player drives
// a server car beside another player, a server ped and a server object: each call is
// applied or refused with at most one log line, nothing crashes, and after the world's
// next steps every vehicle, ped and object is finite and inside the world.

#include "tests/netgame/NetVehicleWorld.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "netgame/NetIds.h"
#include "netgame/NetLocalPlayer.h"
#include "netgame/SyncRecords.h"
#include "src/camera/Camera.h"
#include "src/core/Game.h"
#include "src/core/Timer.h"
#include "src/world/Building.h"
#include "transport/BitStream.h"
#include "transport/HuffmanStringCodec.h"
#include "transport/RpcHandlerTable.h"

namespace {

// Shared by the object, pickup and attachment calls, so SetUp has to load this model before the
// first of them is dispatched.
constexpr int32_t kExtremesBoxModel = 1337;  // the server's object and pickup
// The car the local player drives. EnsureWorld makes it again under this id when a case has
// removed it.
constexpr uint16_t kExtremesCar = 1;
// Made by the "vehicle create" shape and not by EnsureWorld, so the calls that use it depend on
// their place in the list of shapes.
constexpr uint16_t kExtremesSecondCar = 2;
// Made by the "server ped" shape; the heading, place, health and animation calls that follow act
// on it until "server ped destroyed".
constexpr uint16_t kExtremesPed = 4;
constexpr uint16_t kExtremesObject = 5;

// A field of a call as the server writes it: a number with the value it has when another
// field is at its extreme, or a text.
enum class Kind : uint8_t { U8, U16, U32, F32, Bit, Text8, Text16, Text32, Huffman, Raw };
// One double serves every numeric kind because it holds each 32-bit integer and each float
// exactly. The text is used by the text kinds and by Raw, whose value stays 0.
struct Field {
    Kind kind;
    double value = 0;
    std::string text;
};
// These builders keep the shape table close to the wire layout: the name gives the width, the
// argument the ordinary value, and the order in a list is the order on the wire.
Field U8(uint32_t v) { return {Kind::U8, double(v), {}}; }
Field U16(uint32_t v) { return {Kind::U16, double(v), {}}; }
Field U32(uint32_t v) { return {Kind::U32, double(v), {}}; }
Field F32(float v) { return {Kind::F32, double(v), {}}; }
Field Bit(bool v) { return {Kind::Bit, v ? 1.0 : 0.0, {}}; }
Field Text8(const std::string& t) { return {Kind::Text8, 0, t}; }
Field Text16(const std::string& t) { return {Kind::Text16, 0, t}; }
Field Text32(const std::string& t) { return {Kind::Text32, 0, t}; }
Field Coded(const std::string& t) { return {Kind::Huffman, 0, t}; }
// The explicit length lets the string hold zero bytes. Raw is not a number, so the test sends
// these bytes unchanged in every case.
Field Zeros(size_t n) { return {Kind::Raw, 0, std::string(n, '\0')}; }
// Depends on the order of Kind: the numeric kinds come first and end with Bit. Write depends on
// the same order for the kinds from Text8 on, so a new kind must go on the right side of that
// border.
bool IsNumber(const Field& f) { return f.kind <= Kind::Bit; }

// The integer values are those where a signed and an unsigned reading part: a byte 0x80 is 128 or
// -128, and 0xFF is 255 or -1. The 32-bit list adds 0x7FFFFFFF, the largest signed value.
std::vector<double> Extremes(Kind kind)
{
    switch (kind) {
    case Kind::U8: return {0, 0x80, 0xFF};
    case Kind::U16: return {0, 0x8000, 0xFFFF};
    case Kind::U32: return {0, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
    case Kind::Bit: return {0, 1};
    // 1e38 still fits a float, whose limit is about 3.4e38, but its square does not. It can
    // therefore pass a check for finite input and overflow in later arithmetic. Text kinds would
    // land here too, but the test filters them out with IsNumber.
    default: return {1e30, -1e30, 1e38, -1e38, std::nan(""), INFINITY, -INFINITY, 0.0, -1.0};
    }
}

// Writes one field, with the value passed in place of the field's own, so the same field can go
// out ordinary or extreme. Text and raw kinds ignore the value.
void Write(BitStream& s, const Field& f, double value)
{
    // Converting a negative below -1, a NaN or an oversized double to an unsigned integer is
    // undefined in C++, so a float field never takes this path. The integer extremes all fit 32
    // bits.
    const uint32_t whole = f.kind == Kind::F32 ? 0 : static_cast<uint32_t>(value);
    switch (f.kind) {
    case Kind::U8: BitStream_WriteU8(s, static_cast<uint8_t>(whole)); break;
    case Kind::U16: BitStream_WriteU16(s, static_cast<uint16_t>(whole)); break;
    case Kind::U32: BitStream_WriteU32(s, whole); break;
    case Kind::F32: {
        const float single = static_cast<float>(value);
        uint32_t bits;
        // The float travels as its bit pattern in a 32-bit word, so NaN and the infinities arrive
        // as such: 1.0f is written as 0x3F800000.
        std::memcpy(&bits, &single, sizeof bits);
        BitStream_WriteU32(s, bits);
        break;
    }
    // Takes a single bit, so the fields after it need not start on a byte boundary.
    case Kind::Bit: whole ? s.WriteBitOne() : s.WriteBitZero(); break;
    // The text cases write just the length here; the characters follow after the switch. The
    // length is cut to the prefix's width, so a Text8 must stay within 255 characters.
    case Kind::Text8: BitStream_WriteU8(s, static_cast<uint8_t>(f.text.size())); break;
    case Kind::Text16: BitStream_WriteU16(s, static_cast<uint16_t>(f.text.size())); break;
    case Kind::Text32: BitStream_WriteU32(s, static_cast<uint32_t>(f.text.size())); break;
    case Kind::Huffman:
        // Returns at once, because Huffman also sorts after Text8 and the shared tail below would
        // append the plain characters a second time.
        HuffmanStringCodec::Instance()->EncodeString(f.text.data(), static_cast<int>(f.text.size()), s, 0);
        return;
    // Raw bytes have no length prefix; the tail writes them as they are.
    case Kind::Raw: break;
    }
    if (f.kind >= Kind::Text8 && !f.text.empty())
        s.WriteBytes(reinterpret_cast<const uint8_t*>(f.text.data()), static_cast<int>(f.text.size()));
}

// One call with its fields in wire order. The name and the field's index appear in the failure
// message, so index 0 is the first field written.
struct Shape {
    uint8_t id;
    const char* what;
    std::vector<Field> fields;
};

// Three separate float fields, so each coordinate goes to its extremes alone while the other two
// keep ordinary values.
std::vector<Field> Place(float x, float y, float z) { return {F32(x), F32(y), F32(z)}; }
// Flattens the parts in the order given, which lets a table row mix single fields with places and
// whole records.
std::vector<Field> Join(std::initializer_list<std::vector<Field>> parts)
{
    std::vector<Field> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The 172-byte vehicle record of a car at (x, y, z), as its fields.
std::vector<Field> VehicleRecordFields(uint16_t id, float x, float y, float z)
{
    // The widths have to add up to 172 bytes: the id, model and place take 2 + 4 + 12 = 18, and
    // the rest the other 154. A field with the wrong width shifts everything behind it, and the
    // extremes would then hit other fields than the message names.
    return Join({{U16(id), U32(kCar)}, Place(x, y, z),
                 {F32(0), U8(1), U8(1), F32(1000), Zeros(12), U16(0), U16(0), Zeros(8), U32(0), U32(0), U32(0),
                  U32(0), F32(-1), F32(-1), F32(0), F32(0), F32(0), F32(0), F32(-1), U32(0), U32(0), U32(0), U32(0),
                  F32(0), F32(0), Zeros(4), U8(0), F32(0), F32(0), F32(0), F32(0), U32(0), U32(0), U32(0), U32(0),
                  U8(0), U32(5), Zeros(4), U8(0), U8(0), U16(0xFFFF), U8(0), U8(0)}});
}

// Every server call that carries numbers, with values of this world: the local player
// (self), another player (kRemotePlayer), the driven car, a second car, a server ped and an
// object.
std::vector<Shape> Shapes(uint16_t self)
{
    const uint32_t skin = NetVehiclePedWorld::kPedModel, car = kExtremesCar, remote = kRemotePlayer;
    // The order matters, because the test walks the list in one world. A call that makes something
    // comes before those that use it, and the one that destroys it comes after them, as with the
    // ped, the object, the zone and the second car. One id may have several rows where a selector
    // field changes the meaning of the rest.
    std::vector<Shape> shapes = {
        {RPC_SESSION_START, "session start",
         {Bit(0), Bit(0), Bit(0), Bit(0), U32(0), Bit(0), F32(70), Bit(0), Bit(0), Bit(0), U32(0), U16(self), Bit(0),
          U32(0), U8(12), U8(1), U32(0), Bit(0), U32(0), Bit(0), U32(30), U32(30), U32(30), U32(2), U32(0), U8(0),
          Zeros(212), U32(0)}},
        {RPC_PLAYER_JOINED, "player joined", {U16(remote), U32(0), U8(0), Text8("Remote")}},
        {RPC_CHAT_MESSAGE, "chat line", {U32(0xFFFFFFFF), Text32("hello")}},
        {RPC_SET_WEATHER, "weather", {U8(1)}},
        {RPC_SET_HOUR, "hour", {U8(12)}},
        {RPC_SET_TIME, "time", {U8(12), U8(30)}},
        {RPC_PLAYER_SPAWNED, "player spawned",
         Join({{U16(remote), U8(0), U32(skin)}, Place(6, 0, 1), {F32(0), U32(0), U8(0), Bit(0)}})},
        {RPC_CHECKPOINT_SET, "checkpoint", Join({Place(10, 10, 1), {F32(2)}})},
        {RPC_RACE_CHECKPOINT_SET, "race checkpoint", Join({{U8(0)}, Place(10, 10, 1), Place(20, 20, 1), {F32(2)}})},
        {RPC_VEHICLE_CREATE, "vehicle create",
         Join({VehicleRecordFields(kExtremesSecondCar, 10, 0, 1), {U8(0), U8(0), U8(0)}})},
        {RPC_ENTER_VEHICLE, "enter vehicle", {U16(remote), U16(kExtremesSecondCar), U8(0)}},
        {RPC_EXIT_VEHICLE, "exit vehicle", {U16(remote), U16(kExtremesSecondCar)}},
        {RPC_SHOW_DIALOG, "dialog", {U16(1), U8(0), Text8(""), Text8("OK"), Text8("")}},
        {RPC_PICKUP_CREATE, "pickup", Join({{U32(6), U32(kExtremesBoxModel), U32(2)}, Place(3, 3, 1)})},
        {RPC_PICKUP_DESTROY, "pickup destroyed", {U32(6)}},
        {RPC_LABEL_CREATE, "label",
         Join({{U16(3), U32(0xFFFFFFFF)}, Place(1, 1, 2), {F32(50), U8(0), U16(0xFFFF), U16(car), Coded("label")}})},
        {RPC_LABEL_UPDATE_TEXT, "label text", {U16(3), U32(0xFF0000FF), Coded("text")}},
        {RPC_CHAT_BUBBLE, "chat bubble", {U16(remote), U32(0xFFFFFFFF), F32(20), U32(3000), Text8("hi")}},
        {RPC_PLAYER_LIST, "player list", {U16(remote), U32(3), U32(50)}},
        {RPC_VEHICLE_EVENT, "vehicle colours", {U16(0), U32(3), U32(car), U32(1), U32(2)}},
        {RPC_VEHICLE_EVENT, "vehicle part", {U16(0), U32(2), U32(car), U32(1010), U32(0)}},
        {RPC_VEHICLE_DAMAGE, "vehicle damage", {U16(car), U32(0), U32(0), U16(0), U16(0)}},
        {RPC_PLAYER_SYNC_RESET, "sync reset", {U16(remote)}},
        {RPC_PED_CREATE, "server ped",
         Join({{U16(kExtremesPed), U32(skin)}, Place(-5, 5, 1), {F32(90), F32(100), Bit(0)}})},
        {RPC_PED_ANIMATION, "server ped animation",
         {U16(kExtremesPed), Text8("ped"), Text8("walk_civi"), F32(4), Bit(0), Bit(0), Bit(0), Bit(0), U32(0)}},
        {RPC_PED_SET_HEADING, "server ped heading", {U16(kExtremesPed), F32(45)}},
        {RPC_PED_SET_POSITION, "server ped place", Join({{U16(kExtremesPed)}, Place(-5, 6, 1)})},
        {RPC_PED_SET_HEALTH, "server ped health", {U16(kExtremesPed), F32(50)}},
        {RPC_PED_CLEAR_ANIMATION, "server ped animation cleared", {U16(kExtremesPed)}},
        {RPC_PED_DESTROY, "server ped destroyed", {U16(kExtremesPed)}},
        {RPC_SET_POSITION, "position", Place(2, 2, 1)},
        {RPC_GIVE_WEAPON, "weapon", {U32(22), U32(50)}},
        {RPC_SET_AMMO, "ammo", {U8(22), U16(10)}},
        {RPC_TEXTDRAW_SHOW, "text draw",
         {U16(1), U8(0), F32(0.5f), F32(1), U32(0xFFFFFFFF), F32(100), F32(20), U32(0), U8(0), U8(0), U32(0), U8(1),
          U8(0), F32(100), F32(100), U16(0), F32(0), F32(0), F32(0), F32(1), U16(0), U16(0), Text16("text")}},
        {RPC_TEXTDRAW_SET_TEXT, "text draw text", {U16(1), Text16("new")}},
        {RPC_TEXTDRAW_HIDE, "text draw hidden", {U16(1)}},
        {RPC_HUD_HIDE, "hud", {U8(0), U32(0)}},
        {RPC_SET_SPAWN_INFO, "spawn info", Join({{U8(0), U32(skin), U8(0)}, Place(1, 1, 1), {F32(0), Zeros(24)}})},
        {RPC_CAMERA_SET_POSITION, "camera position", Place(0, -10, 5)},
        {RPC_CAMERA_LOOK_AT, "camera look-at", Place(0, 0, 1)},
        {RPC_SET_FACING, "facing", {F32(90)}},
        {RPC_SET_SKIN, "skin", {U32(self), U32(skin)}},
        {RPC_SET_INTERIOR, "area", {U8(0)}},
        {RPC_SET_HEALTH, "health", {F32(100)}},
        {RPC_SET_ARMOUR, "armour", {F32(50)}},
        {RPC_PUT_IN_VEHICLE, "put in vehicle", {U16(car), U8(0)}},
        {RPC_GIVE_MONEY, "money", {U32(100)}},
        {RPC_VEHICLE_SET_STATE_BYTE, "vehicle area", {U16(car), U8(0)}},
        {RPC_SET_VEHICLE_HEALTH, "vehicle health", {U16(car), F32(900)}},
        {RPC_VEHICLE_SET_POSITION, "vehicle place", Join({{U16(car)}, Place(0, 1, 1)})},
        {RPC_VEHICLE_SET_HEADING, "vehicle heading", {U16(car), F32(10)}},
        {RPC_SET_VEHICLE_VELOCITY, "vehicle speed", Join({{U8(0)}, Place(0, 0.5f, 0)})},
        {RPC_SET_VELOCITY, "speed", Place(0, 0.2f, 0)},
        {RPC_VEHICLE_CLEAR_NITRO, "nitro", {U16(car), U16(0)}},
        {RPC_SCREEN_TEXT, "screen text", {U32(1), U32(3000), Text32("text")}},
        {RPC_APPLY_ANIMATION, "animation",
         {U16(self), Text8("ped"), Text8("walk_civi"), F32(4), Bit(0), Bit(0), Bit(0), Bit(0), U32(1000)}},
        {RPC_CLEAR_ANIMATIONS, "animations cleared", {U16(remote)}},
        {RPC_EXPLOSION, "explosion", Join({Place(30, 30, 1), {U32(2), F32(-1)}})},
        {RPC_SET_PLAYER_COLOUR, "player colour", {U16(remote), U32(0xFF00FFFF)}},
        {RPC_SET_PLAYER_NAME, "player name", {U16(remote), Text8("Name"), U8(0)}},
        {RPC_SET_POSITION_ON_GROUND, "position on the ground", Place(2, 2, 0)},
        {RPC_MAP_ICON_SET, "map icon", Join({{U8(3)}, Place(5, 5, 0), {U8(10), U32(0xFFFFFFFF), U8(1)}})},
        {RPC_MAP_ICON_REMOVE, "map icon removed", {U8(3)}},
        {RPC_SET_SPECTATING, "spectating", {U8(0)}},
        {RPC_PLAYER_FORCE_STATE, "force state", {U16(remote)}},
        {RPC_SPECTATE_PLAYER, "spectate player", {U16(remote), U8(2)}},
        {RPC_SPECTATE_VEHICLE, "spectate vehicle", {U16(car), U8(2)}},
        {RPC_VEHICLE_PARAMS_FOR_PLAYER, "vehicle lock", {U16(car), U8(0), U8(0)}},
        {RPC_SET_VEHICLE_PARAMS, "vehicle params", {U16(car), U8(1), U8(1), U8(0), U8(0), U8(0), U8(0), U8(0)}},
        {RPC_CAMERA_MOVE, "camera move", Join({{Bit(1)}, Place(0, -10, 5), Place(0, -5, 5), {U32(1000), U8(1)}})},
        {RPC_ZONE_CREATE, "zone", Join({{U16(2)}, Place(-10, -10, 10), {F32(10), U32(0xFF0000FF)}})},
        {RPC_ZONE_FLASH, "zone flash", {U16(2), U32(0x00FF00FF)}},
        {RPC_ZONE_STOP_FLASH, "zone flash stopped", {U16(2)}},
        {RPC_ZONE_DESTROY, "zone destroyed", {U16(2)}},
        {RPC_OBJECT_CREATE, "object",
         Join({{U16(kExtremesObject), U32(kExtremesBoxModel)}, Place(8, 8, 0.5f), Place(0, 0, 90),
               {U32(0), U8(0), U16(car), U16(0)}, Place(0, 0, 1), Place(0, 0, 0)})},
        {RPC_OBJECT_SET_POSITION, "object place", Join({{U16(kExtremesObject)}, Place(8, 9, 0.5f), {F32(0)}})},
        {RPC_OBJECT_MOVE, "object move",
         Join({{U16(kExtremesObject)}, Place(8, 8, 0.5f), Place(8, 12, 0.5f), {F32(2)}, Place(0, 0, 45)})},
        {RPC_OBJECT_DESTROY, "object destroyed", {U16(kExtremesObject)}},
        {RPC_SET_WANTED_LEVEL, "wanted level", {U8(2)}},
        {RPC_SET_CONTROLLABLE, "controllable", {U8(1)}},
        {RPC_SET_ARMED_WEAPON, "armed weapon", {U32(22)}},
        {RPC_PLAYER_ATTACHMENT, "attached object",
         Join({{U16(self), U32(3), Bit(1), U32(kExtremesBoxModel), U32(2)}, Place(0, 0, 0.3f), Place(0, 90, 0),
               Place(1, 1, 1), {U32(0xFF0000FF), U32(0)}})},
        {RPC_VEHICLE_ATTACH, "trailer attached", {U16(kExtremesSecondCar), U16(car)}},
        {RPC_VEHICLE_DETACH, "trailer detached", {U16(kExtremesSecondCar)}},
        {RPC_AUDIO_STREAM_PLAY, "stream",
         Join({{U32(3), Text8("a.mp3"), U32(0), F32(1), Bit(1), U8(0)}, Place(1, 1, 1)})},
        {RPC_AUDIO_STREAM_CONTROL, "stream volume", {U32(3), U8(2), F32(0.5f)}},
        {RPC_AUDIO_STREAM_CONTROL, "stream time", {U32(3), U8(3), F32(10)}},
        {RPC_AUDIO_STREAM_CONTROL, "stream place", Join({{U32(3), U8(4)}, Place(2, 2, 2)})},
        {RPC_VEHICLE_DESTROY, "vehicle destroyed", {U16(kExtremesSecondCar)}},
        {RPC_CONNECTION_REFUSED, "connection refused", {U8(1)}},
    };
    // The tuning properties with values, and the custom call's sub-types with numbers.
    const std::vector<std::vector<Field>> properties = {
        {U8(0), U32(1), U32(2), U32(3), U32(4)}, {U8(1), F32(1.5f)},  {U8(2), F32(0.5f)},   {U8(3), F32(0.8f)},
        {U8(4), F32(180)},                       {U8(5), F32(20)},    {U8(6), F32(10)},     {U8(7), F32(30)},
        {U8(8), U32(0xFF00FF00)},                {U8(9), U32(1), U32(2), U32(3)},          {U8(10), F32(-0.1f), F32(0)},
        {U8(12), Text8("remap")},                {U8(14), U32(80), F32(12345)},            {U8(15), U8(2)},
        {U8(16), F32(0.05f), F32(-0.05f)},       {U8(17), F32(1.2f), F32(0)},              {U8(18), U32(1), U32(2), U32(3), U32(4)},
        {U8(19), U32(2)},                        {U8(21), U8(1)},     {U8(22), U8(1)},      {U8(23), U8(1)},
        {U8(24), U16(7)},
    };
    // The car's id goes in front of each property, so field 0 is the car and field 1 the property
    // number. Both are numbers and go to their extremes as well, which also sends property numbers
    // 0x80 and 0xFF that the table does not list.
    for (const auto& p : properties)
        shapes.push_back({RPC_VEHICLE_SET_PROPERTY, "tuning property", Join({{U16(car)}, p})});
    // The first byte picks the sub-type and is itself taken to its extremes, so the remaining
    // fields also arrive under sub-types they were not written for.
    const std::vector<std::vector<Field>> customs = {
        {U8(0), U8(0)},
        {U8(1), U32(0xFF0000FF), Text32("line")},
        {U8(5), U16(car), U8(1)},
        {U8(6), U16(self), U8(1)},
        {U8(7), U16(car), U8(2), Text8("A1")},
        {U8(13), U32(100), U32(100), U32(100)},
        {U8(15), U8(0), U16(car), U16(1010)},
        {U8(16), Bit(1), U32(0)},
        {U8(17), U16(1), U8(1)},
        {U8(18), U16(car)},
        {U8(21), U16(1), U32(2)},
        {U8(24), U8(1), U8(2)},
        Join({{U8(26), U32(0xFFB24AA5)}, Place(100, 100, 0)}),
        {U8(28), U16(1), U16(3), U16(10)},
        {U8(29), U16(1), Text8("Family"), U8(1), U8(2)},
        {U8(31), U16(1), U32(4), Text8("Fraction"), U8(1), U8(2)},
        {U8(33), U8(255)},
        {U8(35), U8(1), U16(1), Text8("A"), U32(7)},
        {U8(36), Text8("{}"), U16(1), U16(7), U16(1), U16(9)},
    };
    for (const auto& c : customs)
        shapes.push_back({RPC_CUSTOM, "custom call", c});
    return shapes;
}

// What every entity of the world must be: finite, placed inside it, moving and turning
// finitely; "" when all are.
std::string WorldFault()
{
    // Gathers the faults of all three pools instead of stopping at the first, so one message shows
    // everything a case has upset.
    std::ostringstream fault;
    const auto finite = [](const CVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    // The finite check comes first and the world's bounds are tested just for a finite matrix,
    // since a comparison with NaN says nothing useful about a place.
    const auto entity = [&](const CEntity& e, const char* kind) {
        const CMatrix& m = e.m_matrix;
        if (!finite(m.right) || !finite(m.up) || !finite(m.at) || !finite(m.position))
            fault << kind << " " << e.m_modelIndex << " with a matrix that is not finite; ";
        else if (!SyncRecord_InWorld(m.position.x, m.position.y, m.position.z))
            fault << kind << " " << e.m_modelIndex << " outside the world at " << m.position.x << ","
                  << m.position.y << "," << m.position.z << "; ";
    };
    // Adds speed, spin and health to the matrix check, so one entity can give two entries.
    const auto physical = [&](const CPhysical& p, const char* kind, float health) {
        entity(p, kind);
        if (!finite(p.m_moveSpeed) || !finite(p.m_turnSpeed) || !std::isfinite(health))
            fault << kind << " " << p.m_modelIndex << " moving, turning or hurt by no number; ";
    };
    CVehiclePool* vehicles = CPools::GetVehiclePool();
    // A free slot gives null and is passed over.
    for (int32_t i = 0; i < vehicles->GetSize(); ++i)
        if (const CVehicle* v = vehicles->GetSlot(i))
            physical(*v, "vehicle", v->m_health);
    // Health and armour go in as one sum: if either is NaN or infinite the sum is not finite
    // either, since even infinity plus minus infinity is NaN.
    CPedPool* peds = CPools::GetPedPool();
    for (int32_t i = 0; i < peds->GetSize(); ++i)
        if (const CPed* p = peds->GetSlot(i))
            physical(*p, "ped", p->m_health + p->m_armour);
    // Buildings are checked for matrix and place alone, without speed or health.
    CBuildingPool* buildings = CPools::GetBuildingPool();
    for (int32_t i = 0; i < buildings->GetSize(); ++i)
        if (const CBuilding* b = buildings->GetSlot(i))
            entity(*b, "object");
    return fault.str();
}

// Keeps one joined client for all the cases. EnsureWorld repairs what the last case broke,
// Dispatch hands a call straight to its handler, and Steps lets the world act on the result.
class ServerCallExtremes : public NetVehicles {
protected:
    // The pickups stay in this test's hands.
    struct Services : VehicleServices {
        // Gives the same handle for every pickup and ignores model and place, so extreme values in
        // the pickup call go no further than this.
        int AddPickup(int, int, float, float, float) override { return 1; }
        void RemovePickup(int) override {}
    };

    void SetUp() override
    {
        NetVehicles::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the lines below would run on a half-built world.
        if (HasFatalFailure())
            return;
        LoadedBoxModel(kExtremesBoxModel, box, 0.5f, 0.9f);
        CTimer::SetTimeStep(1.0f);
        // This is the fixture's inherited Join, which hides the free function of the same name
        // that joins field lists.
        Join({}, &services);
        // The server's number for this client is known after joining, which is why Shapes takes it
        // as an argument.
        self = game->GetLocalPlayerId();
    }
    void TearDown() override
    {
        CGame::currArea = 0;  // the area call's extremes leave another
        // The model table outlives the fixture while the box is its member, so the pointer is
        // cleared before the box goes away. The load state goes back with it, so that a later test
        // does not take the model for a loaded one.
        CModelInfo::GetModelInfo(kExtremesBoxModel)->m_colModel = nullptr;
        CStreaming::ms_records[kExtremesBoxModel].loadState = STREAMSTATE_NOT_LOADED;
        NetVehicles::TearDown();
    }

    // The call handed to its handler as the client's receive does.
    void Dispatch(uint8_t id, const BitStream& s)
    {
        RpcHandlerTable* table = clientPeer->GetRpcHandlerTable(UNASSIGNED_ADDRESS);
        // A call without a handler fails the assertion, which leaves Dispatch but not the test
        // body that called it.
        const RpcHandlerRecord* record = table ? table->RecordAt(table->IndexOf(id)) : nullptr;
        ASSERT_TRUE(record && record->handler) << int(id);
        // The length is given in bits, because a call with Bit fields can end inside a byte.
        RpcParameters p{const_cast<uint8_t*>(s.GetData()), static_cast<uint32_t>(s.GetNumberOfBitsUsed()),
                        UNASSIGNED_ADDRESS, nullptr, nullptr};
        // The handler runs within this call, so an error line it writes is already in the log when
        // Dispatch returns.
        record->handler(&p);
    }
    // Writes the whole call with at most one field replaced. The index is optional because 0 is a
    // valid field; with none given, each field goes out with its ordinary value.
    void Dispatch(const Shape& shape, std::optional<size_t> at = std::nullopt, double value = 0)
    {
        BitStream s;
        for (size_t i = 0; i < shape.fields.size(); ++i)
            Write(s, shape.fields[i], at && *at == i ? value : shape.fields[i].value);
        Dispatch(shape.id, s);
    }

    // The world every case starts from: in the game, not spectating, the other player on
    // foot beside the local player's car with the local player at its wheel, at rest.
    void EnsureWorld()
    {
        // Calls such as "connection refused" can move the game out of the connected state, so this
        // is put right before any repair call is dispatched.
        if (game->GetState() != NETSTATE_CONNECTED)
            game->SetState(NETSTATE_CONNECTED);
        CNetLocalPlayer* local = game->GetPlayerPool()->GetLocalPlayer();
        if (local->IsSpectating())
            local->SetSpectating(*game, false);
        CNetRemotePlayer* remote = game->GetPlayerPool()->GetAt(kRemotePlayer);
        // Joining has to come before spawning. A player who is still known but has lost the ped
        // gets the spawn call alone.
        if (!remote || !remote->GetPed()) {
            BitStream joined, spawned;
            if (!remote) {
                RemotePlayer_WriteJoined(joined, kRemotePlayer, "Remote");
                Dispatch(RPC_PLAYER_JOINED, joined);
            }
            RemotePlayer_WriteSpawned(spawned, kRemotePlayer, NetVehiclePedWorld::kPedModel, 6.0f, 0.0f, 1.0f);
            Dispatch(RPC_PLAYER_SPAWNED, spawned);
        }
        CVehicle* car = At(kExtremesCar);
        if (!car) {
            TestVehicle v;
            v.id = kExtremesCar;
            v.model = kCar;
            BitStream create;
            TestVehicle_WriteCreate(create, TestVehicle_Record(v));
            Dispatch(RPC_VEHICLE_CREATE, create);
            // Looked up again after the create call. It may still be null, so the uses below test
            // it.
            car = At(kExtremesCar);
        }
        CPlayerPed* ped = CPlayerInfo::Players[0].ped;
        // Done just when the player is not already in this car. A player sitting in another
        // vehicle leaves that one first and is then put at the wheel by the server's own call.
        if (car && ped && ped->m_vehicle != car) {
            if (ped->m_inVehicle)
                ped->LeaveVehicleAt(3.0f, 0.0f, 1.0f);
            BitStream putIn;
            TestVehicle_WritePutIn(putIn, kExtremesCar, 0);
            Dispatch(RPC_PUT_IN_VEHICLE, putIn);
        }
        // The world has no floor: whatever fell in the last case's steps stands again, at rest.
        const auto standUp = [](CPhysical& p) {
            // Keeps x and y and resets the height alone: something that fell to (6, 0, -3) stands
            // at (6, 0, 1) again.
            const CVector at = p.GetPosition();
            p.Teleport(CVector(at.x, at.y, 1.0f));
            p.m_moveSpeed = p.m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
        };
        CVehiclePool* vehicles = CPools::GetVehiclePool();
        for (int32_t i = 0; i < vehicles->GetSize(); ++i)
            if (CVehicle* v = vehicles->GetSlot(i))
                standUp(*v);
        CPedPool* peds = CPools::GetPedPool();
        // A ped in a vehicle is left out, because its place follows from the vehicle it sits in.
        for (int32_t i = 0; i < peds->GetSize(); ++i)
            if (CPed* p = peds->GetSlot(i); p && !p->m_inVehicle)
                standUp(*p);
        // Comes after the general pass, which keeps x, y and rotation; the driven car must also
        // return to the origin with heading 0.
        if (car) {
            car->Teleport(CVector(0.0f, 0.0f, 1.0f));
            car->m_matrix.SetRotateZOnly(0.0f);
        }
    }

    // The world's next steps after a call, as the game runs them.
    void Steps()
    {
        // Two steps, so that a bad speed present in the first has a chance to show in a place by
        // the second. The clock is moved by hand, 20 ms a step and 40 ms in all.
        for (int i = 0; i < 2; ++i) {
            CWorld::Process();
            CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + 20);
        }
        game->Process();
    }

    // Join is given the address of this member, so it has to live as long as the joined game,
    // which TearDown ends before the members are destroyed.
    Services services;
    CColModel box;
    uint16_t self = 0;
};

// The test world's car models have no texture dictionary and its weapons no models: the
// lines that say so when a car is made or a weapon given are not the call's.
bool CallError(const std::string& line)
{
    // The exceptions are matched by their wording, so rewording either of those log lines makes it
    // count as an error of the call.
    return line.find("[Error]") != std::string::npos && line.find("texture dictionary slot -1") == std::string::npos &&
           line.find("has no model in this world's weapon table") == std::string::npos;
}
// Counts over the whole log, so the caller clears the log first to get the count for one case.
int ErrorCount()
{
    int n = 0;
    for (const std::string& line : gLog)
        n += CallError(line);
    return n;
}
// The call's error lines logged from the index on, joined.
std::string ErrorLines(size_t from = 0)
{
    std::string out;
    for (size_t i = from; i < gLog.size(); ++i)
        if (CallError(gLog[i]))
            out += gLog[i];
    return out;
}

TEST_F(ServerCallExtremes, EveryNumberAtItsExtremesIsAppliedOrRefusedWithOneLineAndTheWorldStaysFinite)
{
    // Faults are collected rather than asserted on the spot, so one bad call does not hide those
    // after it.
    std::vector<std::string> faults;
    size_t cases = 0, refused = 0;
    for (const Shape& shape : Shapes(self)) {
        // Each call as it should be first: no line, and the world as it was.
        EnsureWorld();
        // Cleared after EnsureWorld, whose own repair calls may log. The ordinary call then has to
        // pass without an error line; this also makes the things that later shapes refer to.
        gLog.clear();
        Dispatch(shape);
        Steps();
        if (ErrorCount() > 0)
            faults.push_back(std::string(shape.what) + " as it should be: " + ErrorLines());
        for (size_t i = 0; i < shape.fields.size(); ++i) {
            if (!IsNumber(shape.fields[i]))
                continue;
            // One field at a time: a call of three floats, such as "position", gives 3 x 9 = 27
            // cases.
            for (double value : Extremes(shape.fields[i].kind)) {
                EnsureWorld();
                gLog.clear();
                Dispatch(shape, i, value);
                // Taken before the steps, to tell the handler's own lines from those the world
                // writes afterwards.
                const int lines = ErrorCount();
                // An index into the full log, not a count of errors, since ErrorLines starts
                // reading from a log position.
                const size_t logged = gLog.size();
                if (game->GetState() != NETSTATE_CONNECTED)
                    game->SetState(NETSTATE_CONNECTED);  // a refusal: back in, not parked out of the world
                Steps();
                ++cases;
                // Counts the cases that logged an error line; a call dropped silently is not
                // counted here.
                refused += lines > 0;
                std::ostringstream where;
                where << shape.what << " (call " << int(shape.id) << "), field " << i << " = " << value;
                // One line is a proper refusal and none means applied or silently dropped, so just
                // two or more are a fault.
                if (lines > 1)
                    faults.push_back(where.str() + ": " + ErrorLines());
                // With one line from the call and two after the steps, the second came from the
                // world: a bad value was let in and noticed too late.
                if (ErrorCount() > lines)
                    faults.push_back(where.str() + ": the world's steps logged " + ErrorLines(logged));
                if (const std::string fault = WorldFault(); !fault.empty())
                    faults.push_back(where.str() + ": " + fault);
            }
        }
    }
    // Keeps the test from passing on nothing, for instance if the shapes came back empty or the
    // numeric filter skipped the fields.
    EXPECT_GT(cases, 1000u);
    // Shows that refusals are really being logged and recognised; if CallError matched nothing,
    // the checks on line counts would pass without testing anything.
    EXPECT_GT(refused, 100u);
    // Prints the first 40 faults to keep the output readable; the check below still gives the full
    // number.
    for (size_t i = 0; i < faults.size() && i < 40; ++i)
        ADD_FAILURE() << faults[i];
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults";
}

}  // namespace
