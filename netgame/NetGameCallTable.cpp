// The server's calls whose handlers belong to subsystems still to come: each is
// decoded in full against its layout, with bounds (a short block, an id beyond
// its pool or an over-long text is refused with a log line), and the decoded
// fields are handed to NetGame_PendingServerCall until its handler lands.
#include <array>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "netgame/NetGame.h"
#include "src/core/DebugLog.h"
#include "transport/BitStream.h"
#include "transport/RakClientInterface.h"
#include "transport/RpcHandlerTable.h"

namespace {

// Layout tokens: u8 u16 u32 s32 f32 bit; bN (N raw bytes); sN/M (text with an
// N-bit length, at most M bytes); pool ids: player vehicle pickup32 label textdraw
// zone ped object icon8 (u16, or u32/u8 as named, below the pool's size).
struct CallLayout {
    int32_t id;
    const char* name;
    const char* layout;
};

const CallLayout kCalls[] = {
    {137, "RPC_PLAYER_JOINED", "player u32 u8 s8/24"},
    {138, "RPC_PLAYER_LEFT", "player u8"},
    {93, "RPC_CHAT_MESSAGE", "u32 s32/512"},
    {152, "RPC_SET_WEATHER", "u8"},
    {94, "RPC_SET_HOUR", "u8"},
    {29, "RPC_SET_TIME", "u8 u8"},
    {32, "RPC_PLAYER_SPAWNED", "player u8 u32 f32 f32 f32 f32 u32 u8 bit"},
    {163, "RPC_PLAYER_PED_REMOVE", "player"},
    {107, "RPC_CHECKPOINT_SET", "f32 f32 f32 f32"},
    {37, "RPC_CHECKPOINT_OFF", ""},
    {38, "RPC_RACE_CHECKPOINT_SET", "u8 f32 f32 f32 f32 f32 f32 f32"},
    {39, "RPC_RACE_CHECKPOINT_OFF", ""},
    {165, "RPC_VEHICLE_DESTROY", "vehicle"},
    {26, "RPC_ENTER_VEHICLE", "player vehicle u8"},
    {154, "RPC_EXIT_VEHICLE", "player u16"},
    {95, "RPC_PICKUP_CREATE", "pickup32 b20"},
    {63, "RPC_PICKUP_DESTROY", "pickup32"},
    {59, "RPC_CHAT_BUBBLE", "player u32 f32 u32 s8/255"},
    {96, "RPC_VEHICLE_EVENT", "u16 u32 u32 u32 u32"},
    {106, "RPC_VEHICLE_DAMAGE", "vehicle u32 u32 u16 u16"},
    {166, "RPC_PLAYER_SYNC_RESET", "player"},
    {171, "RPC_PED_CREATE", "ped u32 f32 f32 f32 f32 f32 bit"},
    {172, "RPC_PED_DESTROY", "ped"},
    {173, "RPC_PED_ANIMATION", "ped s8/255 s8/255 f32 bit bit bit bit u32"},
    {175, "RPC_PED_SET_HEADING", "ped f32"},
    {176, "RPC_PED_SET_POSITION", "ped b12"},
    {178, "RPC_PED_SET_HEALTH", "ped f32"},
    {174, "RPC_PED_CLEAR_ANIMATION", "u16"},
    {12, "RPC_SET_POSITION", "f32 f32 f32"},
    {22, "RPC_GIVE_WEAPON", "u32 u32"},
    {21, "RPC_RESET_WEAPONS", ""},
    {145, "RPC_SET_AMMO", "u8 u16"},
    {135, "RPC_TEXTDRAW_HIDE", "textdraw"},
    {105, "RPC_TEXTDRAW_SET_TEXT", "textdraw s16/4096"},
    {83, "RPC_HUD_HIDE", "u8 u32"},
    {68, "RPC_SET_SPAWN_INFO", "b46"},
    {157, "RPC_CAMERA_SET_POSITION", "f32 f32 f32"},
    {158, "RPC_CAMERA_LOOK_AT", "f32 f32 f32"},
    {19, "RPC_SET_FACING", "f32"},
    {153, "RPC_SET_SKIN", "player32 u32"},
    {162, "RPC_CAMERA_BEHIND", ""},
    {156, "RPC_SET_INTERIOR", "u8"},
    {14, "RPC_SET_HEALTH", "f32"},
    {66, "RPC_SET_ARMOUR", "f32"},
    {70, "RPC_PUT_IN_VEHICLE", "vehicle u8"},
    {18, "RPC_GIVE_MONEY", "s32"},
    {20, "RPC_RESET_MONEY", ""},
    {65, "RPC_VEHICLE_SET_STATE_BYTE", "vehicle u8"},
    {71, "RPC_REMOVE_FROM_VEHICLE", ""},
    {147, "RPC_SET_VEHICLE_HEALTH", "vehicle f32"},
    {159, "RPC_VEHICLE_SET_POSITION", "vehicle f32 f32 f32"},
    {160, "RPC_VEHICLE_SET_HEADING", "vehicle f32"},
    {91, "RPC_SET_VEHICLE_VELOCITY", "u8 f32 f32 f32"},
    {90, "RPC_SET_VELOCITY", "f32 f32 f32"},
    {57, "RPC_VEHICLE_CLEAR_NITRO", "vehicle u16"},
    {73, "RPC_SCREEN_TEXT", "u32 u32 s32/512"},
    {86, "RPC_APPLY_ANIMATION", "player s8/255 s8/255 f32 bit bit bit bit u32"},
    {87, "RPC_CLEAR_ANIMATIONS", "player"},
    {79, "RPC_EXPLOSION", "f32 f32 f32 u32 f32"},
    {72, "RPC_SET_PLAYER_COLOUR", "player u32"},
    {11, "RPC_SET_PLAYER_NAME", "player s8/24 u8"},
    {13, "RPC_SET_POSITION_ON_GROUND", "f32 f32 f32"},
    {56, "RPC_MAP_ICON_SET", "icon8 f32 f32 f32 u8 u32 u8"},
    {144, "RPC_MAP_ICON_REMOVE", "icon8"},
    {124, "RPC_SET_SPECTATING", "u8"},
    {255, "RPC_PLAYER_FORCE_STATE", "player"},
    {126, "RPC_SPECTATE_PLAYER", "player u8"},
    {127, "RPC_SPECTATE_VEHICLE", "vehicle u8"},
    {161, "RPC_VEHICLE_PARAMS_FOR_PLAYER", "vehicle u8 u8"},
    {24, "RPC_SET_VEHICLE_PARAMS", "vehicle u8 u8 u8 u8 u8 u8 u8"},
    {82, "RPC_CAMERA_MOVE", "bit f32 f32 f32 f32 f32 f32 u32 u8"},
    {108, "RPC_ZONE_CREATE", "zone f32 f32 f32 f32 u32"},
    {120, "RPC_ZONE_DESTROY", "zone"},
    {121, "RPC_ZONE_FLASH", "zone u32"},
    {85, "RPC_ZONE_STOP_FLASH", "zone"},
    {45, "RPC_OBJECT_SET_POSITION", "object f32 f32 f32 f32"},
    {47, "RPC_OBJECT_DESTROY", "object"},
    {99, "RPC_OBJECT_MOVE", "object f32 f32 f32 f32 f32 f32 f32 f32 f32 f32"},
    {133, "RPC_SET_WANTED_LEVEL", "u8"},
    {15, "RPC_SET_CONTROLLABLE", "u8"},
    {67, "RPC_SET_ARMED_WEAPON", "u32"},
    {113, "RPC_PLAYER_ATTACHMENT", "player u32 bit u32 u32 f32 f32 f32 f32 f32 f32 f32 f32 f32 u32 u32"},
    {148, "RPC_VEHICLE_ATTACH", "vehicle vehicle"},
    {149, "RPC_VEHICLE_DETACH", "vehicle"},
};

struct PoolBound {
    const char* token;
    int bits;
    uint32_t size;
};
const PoolBound kPools[] = {
    {"player", 16, 1004}, {"player32", 32, 1004}, {"vehicle", 16, 2000}, {"pickup32", 32, 4096},
    {"label", 16, 3052},  {"textdraw", 16, 4096}, {"zone", 16, 1024},    {"ped", 16, 1000},
    {"object", 16, 1000}, {"icon8", 8, 100},
};

const CallLayout* Find(uint8_t id)
{
    for (const CallLayout& c : kCalls)
        if (static_cast<uint8_t>(c.id) == id) return &c;
    return nullptr;
}

bool ReadUnsigned(BitStream& in, int bits, uint32_t* out)
{
    *out = 0;
    if (bits == 1) {
        if (in.GetNumberOfUnreadBits() < 1) return false;
        *out = static_cast<uint32_t>(in.ReadBit());
        return true;
    }
    uint8_t bytes[4] = {};
    if (!in.ReadBits(bytes, bits, true)) return false;
    *out = static_cast<uint32_t>(bytes[0]) | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return true;
}

// Decodes one call against its layout; false (with a log line) on any bound.
bool Decode(const CallLayout& call, const RpcParameters* p, NetCallFields* out)
{
    const int bytes = p->input ? static_cast<int>((p->numberOfBitsOfData + 7) / 8) : 0;
    BitStream in(p->input, bytes, false);
    in.SetBitsUsed(p->input ? static_cast<int>(p->numberOfBitsOfData) : 0);
    const std::string layout = call.layout;
    size_t pos = 0;
    while (pos < layout.size()) {
        size_t end = layout.find(' ', pos);
        if (end == std::string::npos) end = layout.size();
        const std::string token = layout.substr(pos, end - pos);
        pos = end + 1;
        uint32_t value = 0;
        if (token == "u8" || token == "u16" || token == "u32" || token == "s32" || token == "f32" || token == "bit") {
            const int bits = token == "bit" ? 1 : token == "u8" ? 8 : token == "u16" ? 16 : 32;
            if (!ReadUnsigned(in, bits, &value)) goto shortBlock;
            out->values.push_back(value);
        } else if (token[0] == 'b') {
            const int n = std::stoi(token.substr(1));
            std::string raw(static_cast<size_t>(n), '\0');
            if (!in.ReadBytes(reinterpret_cast<uint8_t*>(raw.data()), n)) goto shortBlock;
            out->texts.push_back(std::move(raw));
        } else if (token[0] == 's' && token.find('/') != std::string::npos) {
            const int lengthBits = std::stoi(token.substr(1));
            const uint32_t max = static_cast<uint32_t>(std::stoul(token.substr(token.find('/') + 1)));
            if (!ReadUnsigned(in, lengthBits, &value)) goto shortBlock;
            if (value > max) {
                DebugLog("[Error]: net game: %s: text of %u bytes over its limit of %u; call ignored\n", call.name,
                         value, max);
                return false;
            }
            std::string text(value, '\0');
            if (value && !in.ReadBytes(reinterpret_cast<uint8_t*>(text.data()), static_cast<int>(value)))
                goto shortBlock;
            out->texts.push_back(std::move(text));
        } else {
            const PoolBound* pool = nullptr;
            for (const PoolBound& b : kPools)
                if (token == b.token) pool = &b;
            if (!pool) {
                DebugLog("[Error]: net game: %s: bad layout token\n", call.name);
                return false;
            }
            if (!ReadUnsigned(in, pool->bits, &value)) goto shortBlock;
            if (value >= pool->size) {
                DebugLog("[Error]: net game: %s: id %u beyond its pool of %u; call ignored\n", call.name, value,
                         pool->size);
                return false;
            }
            out->values.push_back(value);
        }
    }
    return true;
shortBlock:
    DebugLog("[Error]: net game: %s: parameter block too short (%u bits); call ignored\n", call.name,
             p->numberOfBitsOfData);
    return false;
}

// The transport dispatches every call to one function per id; the call id is not
// passed, so each id gets its own trampoline.
template <uint8_t Id>
void OnPendingCall(RpcParameters* p)
{
    const CallLayout* call = Find(Id);
    NetCallFields fields;
    if (call && Decode(*call, p, &fields))
        NetGame_PendingServerCall(call->name, fields);
}

template <size_t... I>
constexpr auto MakeTrampolines(std::index_sequence<I...>)
{
    return std::array<RpcFunction, sizeof...(I)>{&OnPendingCall<static_cast<uint8_t>(I)>...};
}
const auto kTrampolines = MakeTrampolines(std::make_index_sequence<256>{});

}  // namespace

void NetGame_PendingServerCall(const char* name, const NetCallFields& fields)
{
    DebugLog("[DBG-2]: net game: %s with %zu values and %zu texts (no handler yet)\n", name, fields.values.size(),
             fields.texts.size());
}

void NetGame_RegisterPendingCalls(RakClientInterface* client)
{
    static int32_t ids[sizeof kCalls / sizeof kCalls[0]];
    for (size_t i = 0; i < sizeof kCalls / sizeof kCalls[0]; ++i) {
        ids[i] = kCalls[i].id;
        client->RegisterRpc(&ids[i], kTrampolines[static_cast<uint8_t>(kCalls[i].id)]);
    }
}

bool NetGame_DecodeCallForTest(uint8_t id, const RpcParameters* p, NetCallFields* out)
{
    const CallLayout* call = Find(id);
    return call && Decode(*call, p, out);
}
