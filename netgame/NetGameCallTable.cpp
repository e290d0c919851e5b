// The server's calls decoded against their layouts: each is decoded in full, with
// bounds (a short block, an id beyond its pool, an over-long text or a number outside
// its kind's range, NetRanges.h, is refused with a log line before anything of the call
// is applied), and the decoded fields go to the handler of its kind; a layout with no
// handler is logged and ignored (NetGame_UnhandledServerCall). The show-dialog call has
// its handler here: the decoded dialog goes to the app; the
// camera calls go to the game camera; the text-draw, label and screen-text calls go
// to their pools and slots (NetTextPools.cpp).
//
// Sections: the field reader; fixed layouts (a token string per call); calls
// whose layout depends on their own fields (a decoder function per call); the
// table; registration.
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "hud/ChatLog.h"
#include "hud/TextDraw.h"
#include "netgame/LocalPlayerView.h"
#include "netgame/NetGame.h"
#include "netgame/NetGameServices.h"
#include "netgame/NetIds.h"
#include "netgame/NetObjectPools.h"
#include "netgame/NetPlayerPool.h"
#include "netgame/NetRanges.h"
#include "netgame/NetRemotePlayer.h"
#include "netgame/NetServerFlags.h"
#include "netgame/NetTextPools.h"
#include "netgame/NetVehiclePool.h"
#include "netgame/NetWorldPools.h"
#include "src/camera/Camera.h"
#include "src/camera/ScreenAspect.h"
#include "src/core/CountedLogLine.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/AppBridge.h"
#include "src/world/RouteNodes.h"
#include "transport/BitStream.h"
#include "transport/HuffmanStringCodec.h"
#include "transport/RakClientInterface.h"
#include "transport/RpcHandlerTable.h"

namespace {

// ---- Field reader ----

// Reads one call's fields in order into NetCallFields. The first failure logs
// its one line and every later read fails too, so a decoder can chain reads.
class FieldReader {
public:
    FieldReader(const char* callName, const RpcParameters* p, NetCallFields* out)
        : name(callName),
          bits(p->input ? p->numberOfBitsOfData : 0),
          in(p->input, p->input ? static_cast<int>((p->numberOfBitsOfData + 7) / 8) : 0, false),
          fields(out)
    {
        in.SetBitsUsed(static_cast<int>(bits));
    }

    bool Ok() const { return ok; }
    uint32_t UnreadBits() const { return static_cast<uint32_t>(in.GetNumberOfUnreadBits()); }

    // An n-bit field (1 to 32), kept in values.
    bool Unsigned(int width, uint32_t* value = nullptr)
    {
        uint32_t v = 0;
        if (!Read(width, &v))
            return false;
        fields->values.push_back(v);
        if (value)
            *value = v;
        return true;
    }
    bool U8(uint32_t* value = nullptr) { return Unsigned(8, value); }
    bool U16(uint32_t* value = nullptr) { return Unsigned(16, value); }
    bool U32(uint32_t* value = nullptr) { return Unsigned(32, value); }
    // A float the handler does not use: any bits.
    bool F32() { return Unsigned(32); }
    bool Bit(uint32_t* value = nullptr) { return Unsigned(1, value); }
    // A length or other field that is not kept.
    bool Length(int width, uint32_t* value) { return Read(width, value); }
    // A value taken from inside a raw field.
    void Keep(uint32_t value) { fields->values.push_back(value); }

    // A float of the range's kind, kept as its bits: one that is not a number or lies
    // outside the range is refused.
    bool Float(const NetRange& range)
    {
        uint32_t bits = 0;
        if (!Read(32, &bits))
            return false;
        float value;
        std::memcpy(&value, &bits, sizeof value);
        if (!range.Holds(value)) {
            if (Stop())
                NetRange_LogRefusal(name, range, value);
            return false;
        }
        fields->values.push_back(bits);
        return true;
    }
    bool Floats(int count, const NetRange& range)
    {
        for (int i = 0; i < count; ++i)
            if (!Float(range))
                return false;
        return true;
    }
    // A whole number of the given width within the range.
    bool Int(int width, const NetIntRange& range, uint32_t* value = nullptr)
    {
        uint32_t v = 0;
        if (!Read(width, &v))
            return false;
        if (!range.Holds(v)) {
            if (Stop())
                NetRange_LogRefusal(name, range, v);
            return false;
        }
        fields->values.push_back(v);
        if (value)
            *value = v;
        return true;
    }
    // A check of a value decoded from inside a raw field (a record's own reader logs).
    bool Accept(bool held)
    {
        if (!held)
            Stop();
        return held;
    }

    // An id of the given width that must index a pool of poolSize slots.
    bool Id(int width, uint32_t poolSize, uint32_t* value = nullptr)
    {
        uint32_t v = 0;
        if (!Read(width, &v) || !CheckId(v, poolSize))
            return false;
        fields->values.push_back(v);
        if (value)
            *value = v;
        return true;
    }
    bool CheckId(uint32_t id, uint32_t poolSize)
    {
        if (id < poolSize)
            return true;
        if (Stop())
            CountedLogLine(name, "[Error]: net game: %s: id %u beyond its pool of %u; call ignored\n", name, id, poolSize);
        return false;
    }

    // count raw bytes, kept in texts.
    bool Raw(uint32_t count, std::string* copy = nullptr)
    {
        if (!ok)
            return false;
        if (count > UnreadBits() / 8)
            return Short();
        std::string raw(count, '\0');
        if (!ReadBytes(raw.data(), count))
            return false;
        if (copy)
            *copy = raw;
        fields->texts.push_back(std::move(raw));
        return true;
    }

    // A text with a lengthBits-bit length: one longer than max is refused.
    bool Text(int lengthBits, uint32_t max)
    {
        uint32_t length = 0;
        if (!Read(lengthBits, &length))
            return false;
        if (length > max)
            return OverLong(length, max);
        return Raw(length);
    }
    // A text whose length counts as at most clamp; the bytes after the clamped
    // length belong to the following fields (what the server's peers expect).
    bool ClampedText(int lengthBits, uint32_t clamp)
    {
        uint32_t length = 0;
        if (!Read(lengthBits, &length))
            return false;
        return Raw(length < clamp ? length : clamp);
    }
    // A text read whole and cut to keep bytes (its buffer's room).
    bool CutText(int lengthBits, uint32_t keep)
    {
        uint32_t length = 0;
        if (!Read(lengthBits, &length))
            return false;
        if (length > UnreadBits() / 8)
            return Short();
        std::string text(length, '\0');
        if (!ReadBytes(text.data(), length))
            return false;
        if (text.size() > keep)
            text.resize(keep);
        fields->texts.push_back(std::move(text));
        return true;
    }
    // A Huffman-coded text decoded into a buffer of capacity bytes (a longer text
    // is cut to capacity - 1).
    bool Huffman(int capacity)
    {
        if (!ok)
            return false;
        HuffmanStringCodec* codec = HuffmanStringCodec::Instance();
        if (!codec) {
            if (Stop())
                DebugLog("[Error]: net game: %s: no text codec; call ignored\n", name);
            return false;
        }
        std::vector<char> text(static_cast<size_t>(capacity));
        if (!codec->DecodeString(text.data(), capacity, in, 0))
            return Short();
        fields->texts.emplace_back(text.data());
        return true;
    }

    bool OverLong(uint32_t length, uint32_t max)
    {
        if (Stop())
            DebugLog("[Error]: net game: %s: text of %u bytes over its limit of %u; call ignored\n", name, length,
                     max);
        return false;
    }
    bool Short()
    {
        if (Stop())
            DebugLog("[Error]: net game: %s: parameter block too short (%u bits); call ignored\n", name, bits);
        return false;
    }

private:
    // True for the first failure only: a call logs one line.
    bool Stop()
    {
        const bool first = ok;
        ok = false;
        return first;
    }
    bool Read(int width, uint32_t* out)
    {
        *out = 0;
        if (!ok)
            return false;
        if (width == 1) {
            if (in.GetNumberOfUnreadBits() < 1)
                return Short();
            *out = static_cast<uint32_t>(in.ReadBit());
            return true;
        }
        uint8_t bytes[4] = {};
        if (!in.ReadBits(bytes, width, true))
            return Short();
        *out = static_cast<uint32_t>(bytes[0]) | bytes[1] << 8 | bytes[2] << 16 |
               static_cast<uint32_t>(bytes[3]) << 24;
        return true;
    }
    bool ReadBytes(char* out, uint32_t count)
    {
        if (!ok)
            return false;
        if (count == 0)
            return true;
        if (count > UnreadBits() / 8 || !in.ReadBytes(reinterpret_cast<uint8_t*>(out), static_cast<int>(count)))
            return Short();
        return true;
    }

    const char* name;
    uint32_t bits;
    BitStream in;
    NetCallFields* fields;
    bool ok = true;
};

// ---- Fixed layouts ----

// Tokens: u8 u16 u32 s32 bit; f32 (a float the handler does not use); bN (N raw bytes);
// sN/M (text with an N-bit length, refused above M bytes); sN<M (text read whole, cut to M
// bytes); hN (Huffman text into an N-byte buffer); pool ids: player vehicle pickup32 label
// textdraw zone ped object icon8 player32 vehicle32 (u16, or u32/u8 as named, below the
// pool's size); textdrawrecord (the 63-byte text-draw record, its sizes and places
// bounded); and the numbers with a range of their own, below.
struct PoolBound {
    const char* token;
    int bits;
    uint32_t size;
};
const PoolBound kPools[] = {
    {"player", 16, CNetPlayerPool::kSlots},     {"player32", 32, CNetPlayerPool::kSlots},
    {"vehicle", 16, CNetVehiclePool::kSlots},   {"vehicle32", 32, CNetVehiclePool::kSlots},
    {"pickup32", 32, CNetPickupPool::kSlots},   {"label", 16, CNetLabelPool::kSlots},
    {"textdraw", 16, CNetTextDrawPool::kSlots}, {"zone", 16, CNetZonePool::kSlots},
    {"ped", 16, CNetServerPedPool::kSlots},     {"object", 16, CNetObjectPool::kSlots},
    {"icon8", 8, kNetMapIconSlots},
};

// The server's numbers by kind (their ranges: NetRanges.h). Floats are 32 bits; whole
// numbers have the width given.
struct RangedToken {
    const char* token;
    const NetRange* range;
    const NetIntRange* whole;
    int bits;
};
const RangedToken kRangedTokens[] = {
    {"place", &kNetPlace, nullptr, 32},
    {"angle", &kNetDegrees, nullptr, 32},
    {"speed", &kNetSpeed, nullptr, 32},
    {"offset", &kNetOffset, nullptr, 32},
    {"glide", &kNetGlideSpeed, nullptr, 32},
    {"health", &kNetHealth, nullptr, 32},
    {"distance", &kNetDistance, nullptr, 32},
    {"size", &kNetSize, nullptr, 32},
    {"radius", &kNetRadius, nullptr, 32},
    {"scale", &kNetScale, nullptr, 32},
    {"blend", &kNetBlend, nullptr, 32},
    {"weather", nullptr, &kNetWeather, 8},
    {"hour", nullptr, &kNetHour, 8},
    {"minute", nullptr, &kNetMinute, 8},
    {"mapicon", nullptr, &kNetMapIcon, 8},
    {"explosion", nullptr, &kNetExplosionType, 32},
};

bool DecodeLayout(FieldReader& in, const char* layoutText, const char* callName)
{
    const std::string layout = layoutText;
    size_t pos = 0;
    while (in.Ok() && pos < layout.size()) {
        size_t end = layout.find(' ', pos);
        if (end == std::string::npos)
            end = layout.size();
        const std::string token = layout.substr(pos, end - pos);
        pos = end + 1;
        if (token == "u8" || token == "u16" || token == "u32" || token == "s32" || token == "f32" || token == "bit") {
            in.Unsigned(token == "bit" ? 1 : token == "u8" ? 8 : token == "u16" ? 16 : 32);
            continue;
        }
        const RangedToken* ranged = nullptr;
        for (const RangedToken& r : kRangedTokens)
            if (token == r.token)
                ranged = &r;
        if (ranged) {
            ranged->range ? in.Float(*ranged->range) : in.Int(ranged->bits, *ranged->whole);
            continue;
        }
        const PoolBound* pool = nullptr;
        for (const PoolBound& b : kPools)
            if (token == b.token)
                pool = &b;
        if (pool) {
            in.Id(pool->bits, pool->size);
        } else if (token == "textdrawrecord") {
            std::string record;
            in.Raw(sizeof(TextDrawData), &record) && in.Accept(NetTextDrawRecord_Check(record));
        } else if (token.size() > 1 && token[0] == 'b' && std::isdigit(static_cast<unsigned char>(token[1]))) {
            in.Raw(static_cast<uint32_t>(std::stoul(token.substr(1))));
        } else if (token.size() > 1 && token[0] == 'h' && std::isdigit(static_cast<unsigned char>(token[1]))) {
            in.Huffman(std::stoi(token.substr(1)));
        } else if (token[0] == 's' && token.find('/') != std::string::npos) {
            in.Text(std::stoi(token.substr(1)), static_cast<uint32_t>(std::stoul(token.substr(token.find('/') + 1))));
        } else if (token[0] == 's' && token.find('<') != std::string::npos) {
            in.CutText(std::stoi(token.substr(1)), static_cast<uint32_t>(std::stoul(token.substr(token.find('<') + 1))));
        } else {
            DebugLog("[Error]: net game: %s: bad layout token\n", callName);
            return false;
        }
    }
    return in.Ok();
}

// ---- Layouts that depend on their own fields ----

constexpr uint32_t kPlayers = CNetPlayerPool::kSlots;
constexpr uint32_t kVehicles = CNetVehiclePool::kSlots;

// Plate kinds with two texts and with one (the others carry none).
bool PlateLines(uint32_t kind)
{
    return kind == 1 || kind == 4 || kind == 5 || kind == 7;
}
bool PlateLine(uint32_t kind)
{
    return kind == 2 || kind == 3;
}

// values: vehicle id (from the record), component count, the components, plate
// kind; texts: the 172-byte record, remap name, the plate texts the kind carries
// (each cut to 31 bytes). The record is read with its own bounds (NetVehicleRecord_Read).
// A remap name of 32 bytes or more ends the call after the components (texts then holds
// the record alone): the vehicle is still made, its remap and plate are not read.
bool DecodeVehicleCreate(FieldReader& in)
{
    std::string record;
    if (!in.Raw(172, &record))
        return false;
    const uint32_t id = static_cast<uint8_t>(record[0]) | static_cast<uint8_t>(record[1]) << 8;
    if (!in.CheckId(id, kVehicles))
        return false;
    NetVehicleRecord read;
    if (!in.Accept(NetVehicleRecord_Read(reinterpret_cast<const uint8_t*>(record.data()),
                                         static_cast<uint32_t>(record.size()), &read)))
        return false;
    in.Keep(id);
    uint32_t count = 0, remapLength = 0, kind = 0;
    if (!in.U8(&count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!in.U16())
            return false;
    if (!in.Length(8, &remapLength))
        return false;
    if (remapLength >= 32) {
        DebugLog("[Error]: net game: RPC_VEHICLE_CREATE: remap name of %u bytes over its limit of 31; remap and "
                 "plate not read\n",
                 remapLength);
        return true;
    }
    if (!(in.Raw(remapLength) && in.U8(&kind)))
        return false;
    const int lines = PlateLines(kind) ? 2 : PlateLine(kind) ? 1 : 0;
    for (int i = 0; i < lines; ++i)
        if (!in.CutText(8, 31))
            return false;
    return true;
}

bool DecodeShowDialog(FieldReader& in, NetCallFields& out)
{
    // values: dialog id, style; texts: title (cut length 163), both buttons (127),
    // and the body unless the title is empty (then nothing more is read).
    if (!(in.U16() && in.U8() && in.ClampedText(8, 163) && in.ClampedText(8, 127) && in.ClampedText(8, 127)))
        return false;
    if (out.texts[0].empty())
        return true;
    return in.Huffman(4096);
}

bool DecodePlayerList(FieldReader& in)
{
    // Whole 80-bit entries: player id, level, ping; spare bits are ignored.
    const uint32_t entries = in.UnreadBits() / 80;
    for (uint32_t i = 0; i < entries; ++i)
        if (!(in.Id(16, kPlayers) && in.U32() && in.U32()))
            return false;
    return true;
}

bool DecodeObjectCreate(FieldReader& in)
{
    // Attachment offset and rotation follow for attached vehicle ids 1 to 2000
    // (2000 has no vehicle, but its fields are on the wire).
    uint32_t vehicle = 0;
    if (!(in.Id(16, CNetObjectPool::kSlots) && in.U32() && in.Floats(3, kNetPlace) && in.Floats(3, kNetDegrees) &&
          in.U32() && in.U8() && in.U16(&vehicle) && in.U16()))
        return false;
    if (vehicle >= 1 && vehicle <= kVehicles)
        return in.Floats(3, kNetOffset) && in.Floats(3, kNetDegrees);
    return true;
}

bool DecodeAttachTarget(FieldReader& in, uint32_t kind)
{
    switch (kind) {
    case 0:
        return in.Floats(3, kNetPlace);
    case 1:
        return in.Id(16, kPlayers);
    case 2:
        return in.Id(16, kVehicles);
    default:
        return true;
    }
}

bool DecodeAudioStreamPlay(FieldReader& in)
{
    uint32_t positioned = 0, kind = 0;
    if (!(in.U32() && in.Text(8, 255) && in.U32() && in.Float(kNetVolume) && in.Bit(&positioned)))
        return false;
    return !positioned || (in.U8(&kind) && DecodeAttachTarget(in, kind));
}

bool DecodeAudioStreamControl(FieldReader& in)
{
    uint32_t operation = 0;
    if (!(in.U32() && in.U8(&operation)))
        return false;
    switch (operation) {
    case 1:
        return in.U8();
    case 2:
        return in.Float(kNetVolume);
    case 3:
        return in.Float(kNetSeconds);
    case 4:
        return in.Floats(3, kNetPlace);
    case 5:
        return in.Id(16, kPlayers);
    case 6:
        return in.Id(16, kVehicles);
    case 7:
        return in.Bit();
    default:
        return true;
    }
}

// A tuning property's floats by property (the vehicle record's ranges).
const NetRange* TuningPropertyRange(uint32_t property)
{
    switch (property) {
    case 1: return &kNetSuspensionForce;
    case 2: return &kNetSuspensionBias;
    case 3: return &kNetWheelSize;
    case 4: return &kNetTopSpeed;
    case 5: return &kNetAcceleration;
    case 6: return &kNetBraking;
    case 7: return &kNetSteering;
    case 10: return &kNetWheelCamber;
    case 16: return &kNetWheelOffset;
    case 17: return &kNetWheelWidth;
    default: return nullptr;
    }
}

bool DecodeVehicleSetProperty(FieldReader& in)
{
    uint32_t property = 0;
    if (!(in.Id(16, kVehicles) && in.U8(&property)))
        return false;
    switch (property) {
    case 0:
    case 18:
        return in.U32() && in.U32() && in.U32() && in.U32();
    case 1: case 2: case 3: case 4: case 5: case 6: case 7:
        return in.Float(*TuningPropertyRange(property));
    case 8:
    case 19:
        return in.U32();
    case 9:
        return in.U32() && in.U32() && in.U32();
    case 10:
    case 16:
    case 17:
        return in.Floats(2, *TuningPropertyRange(property));
    case 12:
        return in.Text(8, 31);  // remap name
    case 14:
        return in.Int(32, kNetFuel) && in.Float(kNetMileage);
    case 15:
    case 21:
    case 22:
    case 23:
        return in.U8();
    case 24:
        return in.U16();
    default:
        return true;  // no value
    }
}

// values[0] is the sub-type; "text8" fields (u8 length, at most 255 bytes) go to texts.
bool DecodeCustom(FieldReader& in)
{
    uint32_t sub = 0;
    if (!in.U8(&sub))
        return false;
    uint32_t n = 0, kind = 0;
    switch (sub) {
    case 0: case 8: case 11: case 12: case 19: case 22: case 23: case 25: case 27:
    case 30: case 32: case 33: case 34:
        return in.U8();
    case 1:
        // A chat line: refused from 128000 bytes on.
        if (!(in.U32() && in.Length(32, &n)))
            return false;
        if (n >= 128000)
            return in.OverLong(n, 127999);
        return in.Raw(n);
    case 5:
        return in.Id(16, kVehicles) && in.U8();
    case 6:
        return in.Id(16, kPlayers) && in.U8();
    case 7:
        if (!(in.Id(16, kVehicles) && in.U8(&kind)))
            return false;
        if (PlateLines(kind))
            return in.Text(8, 255) && in.Text(8, 255);
        return !PlateLine(kind) || in.Text(8, 255);
    case 13:
        return in.U32() && in.U32() && in.U32();
    case 14:
    case 18:  // the tuning vehicle id: stored, 0xFFFF = none
        return in.U16();
    case 15:
        return in.U8() && in.Id(16, kVehicles) && in.U16();
    case 16:
        // The HUD switch works without its fields: a missing bit counts as 0.
        if (in.UnreadBits() == 0)
            return in.Ok();
        return in.Bit() && (in.UnreadBits() < 32 || in.U32());
    case 17:
        return in.U16() && in.U8();
    case 21:
        return in.U16() && in.U32();
    case 24:
        return in.U8() && in.U8();
    case 26:
        return in.U32(&n) && (n == 0 || in.Floats(3, kNetPlace));
    case 28:
        if (!in.U16(&n))
            return false;
        for (uint32_t i = 0; i < n; ++i)
            if (!(in.U16() && in.U16()))
                return false;
        return true;
    case 29:
        if (!in.U16(&n))
            return false;
        for (uint32_t i = 0; i < n; ++i)
            if (!(in.Text(8, 255) && in.U8() && in.U8()))
                return false;
        return true;
    case 31:
        if (!in.U16(&n))
            return false;
        for (uint32_t i = 0; i < n; ++i)
            if (!(in.U32() && in.Text(8, 255) && in.U8() && in.U8()))
                return false;
        return true;
    case 35:
        if (!(in.U8() && in.U16(&n)))
            return false;
        for (uint32_t i = 0; i < n; ++i)
            if (!(in.Text(8, 255) && in.U32()))
                return false;
        return true;
    case 36:
        // Trunk items: kind, b, then a text for kinds 51 to 53 and 59, else a u16.
        if (!(in.Text(8, 255) && in.U16(&n)))
            return false;
        for (uint32_t i = 0; i < n; ++i) {
            if (!(in.U16(&kind) && in.U16()))
                return false;
            const bool text = (kind >= 51 && kind <= 53) || kind == 59;
            if (!(text ? in.Text(8, 255) : in.U16()))
                return false;
        }
        return true;
    default:
        return true;  // sub-types without fields or effect
    }
}

// ---- The table ----

enum class Special { None, VehicleCreate, ShowDialog, PlayerList, ObjectCreate, AudioPlay, AudioControl,
                     VehicleProperty, Custom, Chat, Camera, TextDraw, Label, ScreenText, World, Vehicle,
                     Player, Hud, Explosion, Clock, PedCall };

struct CallLayout {
    uint8_t id;
    const char* name;
    const char* layout;
    Special special;
};

#define CALL(id, layout) {id, #id, layout, Special::None}
#define SPECIAL(id, kind) {id, #id, "", Special::kind}
// A fixed layout whose fields go to the camera.
#define CAMERA_CALL(id, layout) {id, #id, layout, Special::Camera}
// Fixed layouts whose fields go to the text-draw and label pools.
#define TEXTDRAW_CALL(id, layout) {id, #id, layout, Special::TextDraw}
#define LABEL_CALL(id, layout) {id, #id, layout, Special::Label}
// Fixed layouts whose fields go to the object, pickup, zone, bubble and ped pools.
#define WORLD_CALL(id, layout) {id, #id, layout, Special::World}
// Fixed layouts whose fields go to the vehicle pool and the local ped.
#define VEHICLE_CALL(id, layout) {id, #id, layout, Special::Vehicle}
// Fixed layouts whose fields go to the player pool and the local player.
#define PLAYER_CALL(id, layout) {id, #id, layout, Special::Player}
// Fixed layouts whose fields go to the HUD (NetHudCalls.cpp).
#define HUD_CALL(id, layout) {id, #id, layout, Special::Hud}
// Fixed layouts whose fields go to the clock, the weather and the players' colours and names
// (NetClockCalls.cpp).
#define CLOCK_CALL(id, layout) {id, #id, layout, Special::Clock}
// Fixed layouts whose fields go to the players' and the server's peds (NetPedCalls.cpp).
#define PED_CALL(id, layout) {id, #id, layout, Special::PedCall}

// In registration order; RPC_SESSION_START, RPC_SPAWN_NOW, RPC_CONNECTION_REFUSED
// and RPC_SET_SPAWN_INFO have their handlers (NetGameRpc.cpp).
const CallLayout kCalls[] = {
    // A name longer than a player's 24 characters is cut to them.
    PLAYER_CALL(RPC_PLAYER_JOINED, "player u32 u8 s8<24"),
    PLAYER_CALL(RPC_PLAYER_LEFT, "player u8"),
    // Colour 0xRRGGBBAA and the line, to the chat log.
    {RPC_CHAT_MESSAGE, "RPC_CHAT_MESSAGE", "u32 s32/512", Special::Chat},
    CLOCK_CALL(RPC_SET_WEATHER, "weather"),
    CLOCK_CALL(RPC_SET_HOUR, "hour"),
    CLOCK_CALL(RPC_SET_TIME, "hour minute"),
    PLAYER_CALL(RPC_PLAYER_SPAWNED, "player u8 u32 place place place f32 u32 u8 bit"),
    PLAYER_CALL(RPC_PLAYER_PED_REMOVE, "player"),
    WORLD_CALL(RPC_CHECKPOINT_SET, "place place place size"),
    WORLD_CALL(RPC_CHECKPOINT_OFF, ""),
    WORLD_CALL(RPC_RACE_CHECKPOINT_SET, "u8 place place place f32 f32 f32 size"),
    WORLD_CALL(RPC_RACE_CHECKPOINT_OFF, ""),
    SPECIAL(RPC_VEHICLE_CREATE, VehicleCreate),
    VEHICLE_CALL(RPC_VEHICLE_DESTROY, "vehicle"),
    PLAYER_CALL(RPC_ENTER_VEHICLE, "player vehicle u8"),
    PLAYER_CALL(RPC_EXIT_VEHICLE, "player u16"),
    SPECIAL(RPC_SHOW_DIALOG, ShowDialog),
    // slot; model, type, x, y, z
    WORLD_CALL(RPC_PICKUP_CREATE, "pickup32 s32 s32 place place place"),
    WORLD_CALL(RPC_PICKUP_DESTROY, "pickup32"),
    LABEL_CALL(RPC_LABEL_CREATE, "label u32 place place place distance u8 u16 u16 h2049"),
    LABEL_CALL(RPC_LABEL_UPDATE_TEXT, "label u32 h4096"),
    WORLD_CALL(RPC_CHAT_BUBBLE, "player u32 distance u32 s8/255"),
    SPECIAL(RPC_PLAYER_LIST, PlayerList),
    VEHICLE_CALL(RPC_VEHICLE_EVENT, "u16 u32 vehicle32 u32 u32"),
    VEHICLE_CALL(RPC_VEHICLE_DAMAGE, "vehicle u32 u32 u16 u16"),
    PLAYER_CALL(RPC_PLAYER_SYNC_RESET, "player"),
    WORLD_CALL(RPC_PED_CREATE, "ped u32 place place place angle health bit"),
    WORLD_CALL(RPC_PED_DESTROY, "ped"),
    PED_CALL(RPC_PED_ANIMATION, "ped s8/255 s8/255 f32 bit bit bit bit u32"),
    PED_CALL(RPC_PED_SET_HEADING, "ped angle"),
    PED_CALL(RPC_PED_SET_POSITION, "ped place place place"),
    PED_CALL(RPC_PED_SET_HEALTH, "ped health"),
    PED_CALL(RPC_PED_CLEAR_ANIMATION, "u16"),
    PLAYER_CALL(RPC_SET_POSITION, "place place place"),
    PLAYER_CALL(RPC_GIVE_WEAPON, "u32 u32"),
    PLAYER_CALL(RPC_RESET_WEAPONS, ""),
    PLAYER_CALL(RPC_SET_AMMO, "u8 u16"),
    // Text-draw texts are cut to their buffers: 1023 bytes shown, 799 set.
    TEXTDRAW_CALL(RPC_TEXTDRAW_SHOW, "textdraw textdrawrecord s16<1023"),
    TEXTDRAW_CALL(RPC_TEXTDRAW_HIDE, "textdraw"),
    TEXTDRAW_CALL(RPC_TEXTDRAW_SET_TEXT, "textdraw s16<799"),
    HUD_CALL(RPC_HUD_HIDE, "u8 u32"),
    CAMERA_CALL(RPC_CAMERA_SET_POSITION, "place place place"),
    CAMERA_CALL(RPC_CAMERA_LOOK_AT, "place place place"),
    PLAYER_CALL(RPC_SET_FACING, "angle"),
    PLAYER_CALL(RPC_SET_SKIN, "player32 u32"),
    CAMERA_CALL(RPC_CAMERA_BEHIND, ""),
    PLAYER_CALL(RPC_SET_INTERIOR, "u8"),
    PLAYER_CALL(RPC_SET_HEALTH, "health"),
    PLAYER_CALL(RPC_SET_ARMOUR, "health"),
    VEHICLE_CALL(RPC_PUT_IN_VEHICLE, "vehicle u8"),
    PLAYER_CALL(RPC_GIVE_MONEY, "s32"),
    PLAYER_CALL(RPC_RESET_MONEY, ""),
    VEHICLE_CALL(RPC_VEHICLE_SET_STATE_BYTE, "vehicle u8"),
    VEHICLE_CALL(RPC_REMOVE_FROM_VEHICLE, ""),
    VEHICLE_CALL(RPC_SET_VEHICLE_HEALTH, "vehicle health"),
    VEHICLE_CALL(RPC_VEHICLE_SET_POSITION, "vehicle place place place"),
    VEHICLE_CALL(RPC_VEHICLE_SET_HEADING, "vehicle angle"),
    PLAYER_CALL(RPC_SET_VEHICLE_VELOCITY, "u8 speed speed speed"),
    PLAYER_CALL(RPC_SET_VELOCITY, "speed speed speed"),
    VEHICLE_CALL(RPC_VEHICLE_CLEAR_NITRO, "vehicle u16"),
    {RPC_SCREEN_TEXT, "RPC_SCREEN_TEXT", "u32 u32 s32/512", Special::ScreenText},
    PED_CALL(RPC_APPLY_ANIMATION, "player s8/255 s8/255 blend bit bit bit bit u32"),
    PED_CALL(RPC_CLEAR_ANIMATIONS, "player"),
    // Position, type and radius (-1: the type's own), to the explosions.
    {RPC_EXPLOSION, "RPC_EXPLOSION", "place place place explosion radius", Special::Explosion},
    CLOCK_CALL(RPC_SET_PLAYER_COLOUR, "player u32"),
    CLOCK_CALL(RPC_SET_PLAYER_NAME, "player s8/24 u8"),
    // The z sent is not used.
    PLAYER_CALL(RPC_SET_POSITION_ON_GROUND, "place place f32"),
    WORLD_CALL(RPC_MAP_ICON_SET, "icon8 place place place mapicon u32 u8"),
    WORLD_CALL(RPC_MAP_ICON_REMOVE, "icon8"),
    PLAYER_CALL(RPC_SET_SPECTATING, "u8"),
    PLAYER_CALL(RPC_PLAYER_FORCE_STATE, "player"),
    PLAYER_CALL(RPC_SPECTATE_PLAYER, "player u8"),
    PLAYER_CALL(RPC_SPECTATE_VEHICLE, "vehicle u8"),
    VEHICLE_CALL(RPC_VEHICLE_PARAMS_FOR_PLAYER, "vehicle u8 u8"),
    VEHICLE_CALL(RPC_SET_VEHICLE_PARAMS, "vehicle u8 u8 u8 u8 u8 u8 u8"),
    CAMERA_CALL(RPC_CAMERA_MOVE, "bit place place place place place place u32 u8"),
    WORLD_CALL(RPC_ZONE_CREATE, "zone place place place place u32"),
    WORLD_CALL(RPC_ZONE_DESTROY, "zone"),
    WORLD_CALL(RPC_ZONE_FLASH, "zone u32"),
    WORLD_CALL(RPC_ZONE_STOP_FLASH, "zone"),
    SPECIAL(RPC_OBJECT_CREATE, ObjectCreate),
    WORLD_CALL(RPC_OBJECT_SET_POSITION, "object place place place f32"),
    WORLD_CALL(RPC_OBJECT_DESTROY, "object"),
    WORLD_CALL(RPC_OBJECT_MOVE, "object place place place place place place glide angle angle angle"),
    WORLD_CALL(RPC_SET_WANTED_LEVEL, "u8"),
    PLAYER_CALL(RPC_SET_CONTROLLABLE, "u8"),
    PLAYER_CALL(RPC_SET_ARMED_WEAPON, "u32"),
    PED_CALL(RPC_PLAYER_ATTACHMENT,
             "player u32 bit u32 u32 offset offset offset angle angle angle scale scale scale u32 u32"),
    VEHICLE_CALL(RPC_VEHICLE_ATTACH, "vehicle vehicle"),
    VEHICLE_CALL(RPC_VEHICLE_DETACH, "vehicle"),
    SPECIAL(RPC_AUDIO_STREAM_PLAY, AudioPlay),
    SPECIAL(RPC_AUDIO_STREAM_CONTROL, AudioControl),
    SPECIAL(RPC_VEHICLE_SET_PROPERTY, VehicleProperty),
    SPECIAL(RPC_CUSTOM, Custom),
};

#undef CALL
#undef SPECIAL
#undef CAMERA_CALL
#undef TEXTDRAW_CALL
#undef LABEL_CALL
#undef WORLD_CALL
#undef HUD_CALL
#undef CLOCK_CALL
#undef PED_CALL

const CallLayout* Find(uint8_t id)
{
    for (const CallLayout& c : kCalls)
        if (c.id == id)
            return &c;
    return nullptr;
}

// Decodes one call; false (with a log line) on any bound.
bool Decode(const CallLayout& call, const RpcParameters* p, NetCallFields* out)
{
    FieldReader in(call.name, p, out);
    switch (call.special) {
    case Special::None:
    case Special::Chat:
    case Special::Camera:
    case Special::TextDraw:
    case Special::Label:
    case Special::ScreenText:
    case Special::World:
    case Special::Vehicle:
    case Special::Player:
    case Special::Hud:
    case Special::Explosion:
    case Special::Clock:
    case Special::PedCall:
        return DecodeLayout(in, call.layout, call.name);
    case Special::VehicleCreate:
        return DecodeVehicleCreate(in);
    case Special::ShowDialog:
        return DecodeShowDialog(in, *out);
    case Special::PlayerList:
        return DecodePlayerList(in);
    case Special::ObjectCreate:
        return DecodeObjectCreate(in);
    case Special::AudioPlay:
        return DecodeAudioStreamPlay(in);
    case Special::AudioControl:
        return DecodeAudioStreamControl(in);
    case Special::VehicleProperty:
        return DecodeVehicleSetProperty(in);
    case Special::Custom:
        return DecodeCustom(in);
    }
    return false;
}

// ---- Registration ----

// The transport dispatches every call to one function per id; the call id is not
// passed, so each id gets its own trampoline.
template <uint8_t Id>
void OnDecodedCall(RpcParameters* p)
{
    const CallLayout* call = Find(Id);
    NetCallFields fields;
    if (!call || !Decode(*call, p, &fields))
        return;
    if (call->special == Special::ShowDialog)
        NetGame_OnShowDialog(fields);
    else if (call->special == Special::PlayerList)
        NetGame_OnPlayerList(fields);
    else if (call->special == Special::Chat)
        NetGame_OnChatMessage(fields);
    else if (call->special == Special::Custom)
        NetGame_OnCustom(fields);
    else if (call->special == Special::Camera)
        NetGame_OnCameraCall(Id, fields);
    else if (call->special == Special::TextDraw)
        NetGame_OnTextDrawCall(Id, fields);
    else if (call->special == Special::Label)
        NetGame_OnLabelCall(Id, fields);
    else if (call->special == Special::ScreenText)
        NetGame_OnScreenText(fields);
    else if (call->special == Special::World || call->special == Special::ObjectCreate)
        NetGame_OnWorldCall(Id, fields);
    else if (call->special == Special::Vehicle || call->special == Special::VehicleCreate ||
             call->special == Special::VehicleProperty)
        NetGame_OnVehicleCall(Id, fields);
    else if (call->special == Special::Player)
        NetGame_OnPlayerCall(Id, fields);
    else if (call->special == Special::Hud)
        NetGame_OnHudCall(Id, fields);
    else if (call->special == Special::Explosion)
        NetGame_OnExplosion(fields);
    else if (call->special == Special::AudioPlay)
        NetGame_OnAudioStreamPlay(fields);
    else if (call->special == Special::AudioControl)
        NetGame_OnAudioStreamControl(fields);
    else if (call->special == Special::Clock)
        NetGame_OnClockCall(Id, fields);
    else if (call->special == Special::PedCall)
        NetGame_OnPedCall(Id, fields);
    else
        NetGame_UnhandledServerCall(call->name, fields);
}

template <size_t... I>
constexpr auto MakeTrampolines(std::index_sequence<I...>)
{
    return std::array<RpcFunction, sizeof...(I)>{&OnDecodedCall<static_cast<uint8_t>(I)>...};
}
const auto kTrampolines = MakeTrampolines(std::make_index_sequence<256>{});

}  // namespace

void NetGame_UnhandledServerCall(const char* name, const NetCallFields& fields)
{
    DebugLog("[Error]: net game: %s with %zu values and %zu texts has no handler; ignored\n", name,
             fields.values.size(), fields.texts.size());
}

void NetGame_OnChatMessage(const NetCallFields& fields)
{
    // values: colour; texts: the line (bounded to 512 bytes by its decoder).
    if (fields.values.empty() || fields.texts.empty() || Chat_View().suppressed)
        return;
    Chat_AddMessage(fields.values[0], fields.texts[0].c_str());
}

void NetGame_OnCustomRoute(const NetCallFields& fields)
{
    // values: sub-type, colour (its bytes red, green, blue, alpha in stream order), then the
    // target's three floats (as bits) when the colour is not 0.
    const uint32_t colour = fields.values[1];
    if (colour == 0) {
        std::memset(gRouteNodes.routeColour, 0, sizeof gRouteNodes.routeColour);
        return;
    }
    // The decoder has bounded the target to the world.
    float target[3] = {};
    for (size_t i = 0; i < 3; ++i)
        target[i] = 2 + i < fields.values.size() ? NetGame_FieldFloat(fields.values[2 + i]) : 0.0f;
    for (size_t i = 0; i < 4; ++i)
        gRouteNodes.routeColour[i] = static_cast<uint8_t>(colour >> (8 * i));
    gRouteNodes.target = CVector(target[0], target[1], target[2]);
}

void NetGame_OnCustom(const NetCallFields& fields)
{
    // values[0] is the sub-type; the flag and command sub-types follow below.
    if (fields.values.size() >= 2 && fields.values[0] == 33) {
        // The full-screen effect: 255 off, another index on.
        ScreenEffects_Set(static_cast<uint8_t>(fields.values[1]));
        return;
    }
    if (fields.values.size() >= 2 && fields.values[0] == 28) {
        // The store's remaining counts: values are the sub-type, the pair count, then the pairs.
        if (pNetGame)
            pNetGame->Services().SendJsonToApp(kDonateScreenId, NetGame_StoreLimitsJson(fields).c_str());
        return;
    }
    if (fields.values.size() >= 2 && fields.values[0] == kCustomRoute) {
        NetGame_OnCustomRoute(fields);
        return;
    }
    if (fields.values.size() >= 4 && fields.values[0] == 15) {
        NetGame_OnCustomTuning(fields);
        return;
    }
    if (NetGame_OnCustomFlags(fields, pNetGame ? pNetGame->GetLocalPlayerId() : uint16_t(kLocalPlayerIdNone)))
        return;
    if (NetGame_OnCustomCommand(fields))
        return;
    NetGame_UnhandledServerCall("RPC_CUSTOM", fields);
}

std::string NetGame_StoreLimitsJson(const NetCallFields& fields)
{
    int screen = -1;
    return NetGame_CustomListJson(fields, &screen);
}

namespace {

// A 32-bit float field as it came, bit for bit.
float CameraCallFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

void NetGame_OnCameraCall(uint8_t id, const NetCallFields& fields)
{
    // The decoder has checked each layout's length; the camera refuses values that are
    // not numbers.
    const std::vector<uint32_t>& v = fields.values;
    switch (id) {
    case RPC_CAMERA_SET_POSITION:
        if (v.size() >= 3)
            Camera_OnServerSetPosition(CameraCallFloat(v[0]), CameraCallFloat(v[1]), CameraCallFloat(v[2]));
        break;
    case RPC_CAMERA_LOOK_AT:
        if (v.size() >= 3)
            Camera_OnServerLookAt(CameraCallFloat(v[0]), CameraCallFloat(v[1]), CameraCallFloat(v[2]));
        break;
    case RPC_CAMERA_BEHIND:
        Camera_OnServerBehind();
        break;
    case RPC_CAMERA_MOVE:
        if (v.size() >= 9) {
            const float from[3] = {CameraCallFloat(v[1]), CameraCallFloat(v[2]), CameraCallFloat(v[3])};
            const float to[3] = {CameraCallFloat(v[4]), CameraCallFloat(v[5]), CameraCallFloat(v[6])};
            // The bit set moves the position, clear the look-at point.
            Camera_OnServerMove(v[0] == 0, from, to, v[7], static_cast<uint8_t>(v[8]));
        }
        break;
    default:
        break;
    }
}

void NetGame_OnShowDialog(const NetCallFields& fields)
{
    // values: dialog id, style; texts: title, first button, second button, body. An
    // empty title shows nothing (its body was never read).
    if (fields.values.size() < 2 || fields.texts.size() < 3 || fields.texts[0].empty())
        return;
    const std::string body = fields.texts.size() > 3 ? fields.texts[3] : std::string();
    OnDialogIncoming(static_cast<int>(fields.values[0]), static_cast<int>(fields.values[1]), fields.texts[0].c_str(),
                     body.c_str(), fields.texts[1].c_str(), fields.texts[2].c_str());
}

static_assert(sizeof NetPlayerScores::level / sizeof(int) == kPlayers, "one score per player id");

NetPlayerScores& NetGame_PlayerScores()
{
    static NetPlayerScores scores;
    return scores;
}

void NetGame_OnPlayerList(const NetCallFields& fields)
{
    // values: (player id, level, ping) per entry; the decoder has bounded every id.
    NetPlayerScores& scores = NetGame_PlayerScores();
    for (size_t i = 0; i + 2 < fields.values.size(); i += 3) {
        const uint32_t id = fields.values[i];
        if (id >= kPlayers)
            continue;
        scores.level[id] = static_cast<int>(fields.values[i + 1]);
        scores.ping[id] = static_cast<int>(fields.values[i + 2]);
    }
    if (!pNetGame)
        return;
    NetGame_PublishPlayerListIn();
    const NetPlayerList list = NetGame_PlayerList();
    OnTabEvent(static_cast<uint32_t>(list.ids.size()), list.ids.data(), list.names.c_str(), list.levels.data(),
               list.pings.data(), 1);
}

NetPlayerList NetGame_PlayerList()
{
    NetPlayerList list;
    if (!pNetGame)
        return list;
    // The local player first, then every remote player present by ascending id.
    const NetPlayerScores& scores = NetGame_PlayerScores();
    const uint16_t local = pNetGame->GetLocalPlayerId();
    list.ids.push_back(local);
    list.levels.push_back(local < kPlayers ? scores.level[local] : 0);
    list.pings.push_back(local < kPlayers ? scores.ping[local] : 0);
    list.names = pNetGame->GetLocalPlayerName();
    if (const CNetPlayerPool* pool = pNetGame->GetPlayerPool())
        for (uint32_t id = 0; id < kPlayers; ++id)
            if (const CNetRemotePlayer* player = pool->GetAt(id)) {
                list.ids.push_back(static_cast<int>(id));
                list.levels.push_back(scores.level[id]);
                list.pings.push_back(scores.ping[id]);
                list.names += "|";
                list.names += player->GetName();
            }
    return list;
}

void NetGame_RegisterDecodedCalls(RakClientInterface* client)
{
    static int32_t ids[sizeof kCalls / sizeof kCalls[0]];
    for (size_t i = 0; i < sizeof kCalls / sizeof kCalls[0]; ++i) {
        ids[i] = kCalls[i].id;
        client->RegisterRpc(&ids[i], kTrampolines[kCalls[i].id]);
    }
}

bool NetGame_DecodeCallForTest(uint8_t id, const RpcParameters* p, NetCallFields* out)
{
    const CallLayout* call = Find(id);
    return call && Decode(*call, p, out);
}
