/*
 * Carries JSON messages between the app's screens and the game server. ProcessIncomingJson takes a
 * message from a screen, acts on some kinds locally and sends the others on as a GUI-JSON packet;
 * NetGame_OnGuiJsonPacket takes such packets from the server and hands their text to the app
 * through the game's services. Text is converted to UTF-8 only to be parsed, and what goes to the
 * server is the original Windows-1251 bytes. Both directions work on the global pNetGame and drop
 * the message when it is null; the incoming packet also needs a connected state.
 */
#include "netgame/AppJson.h"

#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "transport/Cp1251Text.h"
#include "netgame/NetGame.h"
#include "netgame/NetGameServices.h"
#include "netgame/NetIds.h"
#include "netgame/NetVehiclePool.h"
#include "netgame/TuningPreview.h"
#include "src/core/PlayerInfo.h"
#include "src/core/CountedLogLine.h"
#include "src/core/DebugLog.h"
#include "transport/BitStream.h"
#include "transport/RakClientInterface.h"

namespace {

using nlohmann::json;

// Least time between two player-list requests to the server.
constexpr uint32_t kPlayerListIntervalMs = 3000;

// Writes a one-byte packet id, a two-byte screen id, a four-byte length and then the text without
// its terminator, so a 7-byte text makes a 14-byte packet. NetGame_OnGuiJsonPacket reads the same
// layout, so the two must change together.
void Forward(CNetGame& game, int guiId, const char* text)
{
    const size_t length = strlen(text);
    BitStream out;
    BitStream_WriteU8(out, PACKET_GUI_JSON);
    BitStream_WriteU16(out, static_cast<uint16_t>(guiId));
    BitStream_WriteU32(out, static_cast<uint32_t>(length));
    out.WriteBytes(reinterpret_cast<const uint8_t*>(text), static_cast<int>(length));
    game.GetRakClient()->Send(&out, 2, 8, 0);
    DebugLog("[Debug]: finish send\n");
}

// Reads an integer key; false when it is missing or not an integer.
bool GetInt(const json& object, const char* key, int64_t* out)
{
    // A string, a boolean or a number written as 1.0 also counts as not an integer. On failure out
    // is untouched, so callers keep their initial value.
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        return false;
    *out = it->get<int64_t>();
    return true;
}

// Integers are accepted too; a missing key or a value that is no number gives 0.
float GetFloatOr0(const json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<float>() : 0.0f;
}

// All the required fields are checked before the game is touched, so a refused choice leaves the
// current server settings as they were.
void ChooseServer(CNetGame& game, const json& message)
{
    int64_t kind = 0, port = 0;
    const auto host = message.find("i");
    if (!GetInt(message, "b", &kind) || !GetInt(message, "p", &port) || host == message.end() ||
        !host->is_string()) {
        DebugLog("[Error]: server choice without its kind, host or port; ignored\n");
        return;
    }
    // Checked while still 64 bits wide, since the later cast to 16 bits would turn 65536 into 0.
    if (port < 1 || port > 65535) {
        DebugLog("[Error]: server choice with port %lld refused\n", static_cast<long long>(port));
        return;
    }
    std::string hostCp1251;
    // A JSON string may hold an escaped NUL, and c_str() would then cut the host short at it, so
    // such a host is refused.
    if (!ConvertUtf8ToCp1251(host->get<std::string>(), &hostCp1251) ||
        hostCp1251.size() > CNetGame::kMaxHostLength || hostCp1251.find('\0') != std::string::npos) {
        DebugLog("[Error]: server choice with an unusable host refused\n");
        return;
    }
    std::string logo;
    const auto u = message.find("u");
    // The logo is optional: one that is missing, not a string or not convertible becomes empty and
    // does not stop the choice.
    if (u != message.end() && u->is_string() && !ConvertUtf8ToCp1251(u->get<std::string>(), &logo))
        logo.clear();
    game.GetRakClient()->SetPassword("");
    game.SetServer(hostCp1251.c_str(), static_cast<uint16_t>(port), static_cast<uint8_t>(kind));
    game.Services().SetServerLogo(logo.c_str(), GetFloatOr0(message, "2x"), GetFloatOr0(message, "2y"));
}

void RequestPlayerList(CNetGame& game, const json& message)
{
    int64_t t = 0;
    if (!GetInt(message, "t", &t) || t != 1)
        return;
    const uint32_t now = game.Now();
    // Unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFF00 to
    // 0x00000100 is 512 ms. A request that comes too soon is dropped, not queued, and does not
    // restart the interval.
    if (now - game.lastPlayerListRequest < kPlayerListIntervalMs)
        return;
    game.lastPlayerListRequest = now;
    BitStream none;
    const int32_t id = RPC_PLAYER_LIST;
    game.GetRakClient()->Rpc(&id, &none, 1, 8, 0, false, UNASSIGNED_NETWORK_OBJECT_ID, nullptr);
}

// States 0, 1, 2 and 5 only set the menu state, 4 only applies the settings in "s", and 3 does
// both by falling through. Other values are ignored.
void PauseMenu(CNetGame& game, const json& message)
{
    int64_t b = 0;
    if (!GetInt(message, "b", &b)) {
        DebugLog("[Error]: pause-menu message without its state; ignored\n");
        return;
    }
    const auto s = message.find("s");
    switch (b) {
    case 0:
    case 1:
    case 2:
    case 5:
        game.Services().SetPauseMenuState(static_cast<int>(b));
        break;
    case 3:
        game.Services().SetPauseMenuState(3);
        [[fallthrough]];
    case 4:
        // The dumped string is a temporary that dies at the end of this statement, so its pointer
        // is good only during the call.
        if (s != message.end())
            game.Services().ApplyGameSettings(s->dump().c_str());
        break;
    default:
        break;
    }
}

}  // namespace

// A message either returns from its own case, handled or refused, or leaves the switch with break
// and reaches the Forward at the end.
void ProcessIncomingJson(int guiId, const char* text)
{
    if (!text)
        return;
    CNetGame* game = pNetGame;
    if (!game) {
        // The text may carry a password or a code typed on a screen: never log it.
        DebugLog("[Debug]: ProcessIncomingJson: no net game, message for screen %d (%zu bytes) dropped\n", guiId,
                 strlen(text));
        return;
    }
    DebugLog("[Debug]: incoming id %d\n", guiId);
    const std::string utf8 = ConvertCp1251ToUtf8(text);
    // The limit applies to the converted text, which can be longer than the original: a Cyrillic
    // letter grows from one byte to two.
    if (utf8.size() >= kAppJsonUtf8BufferSize) {
        DebugLog("[Error]: message for screen %d too long (%zu bytes); dropped\n", guiId, utf8.size());
        return;
    }
    // With exceptions turned off here, malformed text gives a discarded value instead of throwing,
    // which the next test catches.
    const json message = json::parse(utf8, nullptr, false);
    if (message.is_discarded() || !message.is_object()) {
        // Length only: screens post passwords and codes.
        DebugLog("[Debug]: Error decoding json (%zu bytes)\n", utf8.size());
        return;
    }
    int64_t c = 0;
    // Tested before the switch, so "c" equal to 1 sends the message to the server even for screens
    // otherwise handled locally.
    if (GetInt(message, "c", &c) && c == 1) {
        Forward(*game, guiId, text);
        return;
    }
    switch (guiId) {
    case DIALOG_CHOOSE_SERVER:
        ChooseServer(*game, message);
        return;
    case DIALOG_PLAYER_LIST:
        RequestPlayerList(*game, message);
        return;
    case DIALOG_REGISTRATION: {
        int64_t t = 0, skin = 0;
        // Only t equal to -1 is a local skin preview, and it never goes to the server, even with a
        // bad skin. Any other registration message is forwarded.
        if (GetInt(message, "t", &t) && t == -1) {
            if (GetInt(message, "i", &skin) && skin >= 0 && skin <= 0xFFFF)
                game->Services().ShowRegistrationSkin(static_cast<int>(skin));
            else
                DebugLog("[Error]: registration preview without a usable skin; ignored\n");
            return;
        }
        break;
    }
    case DIALOG_PAUSEMENU:
        PauseMenu(*game, message);
        return;
    case DIALOG_TUNING: {
        // The server's tuning vehicle, else the local player's; without one it is the server's.
        CNetVehiclePool* pool = game->GetVehiclePool();
        // When a tuning vehicle id is set but the pool has no such vehicle, the result is null;
        // the player's own vehicle is not used instead, and the message goes to the server.
        CVehicle* vehicle = pool && pool->tuningVehicleId != CNetVehiclePool::kNoId
                                ? pool->GetAt(pool->tuningVehicleId)
                                : GetLocalPlayerVehicle();
        if (vehicle && ProcessTuningJson(vehicle, message))
            return;
        break;
    }
    default:
        break;
    }
    Forward(*game, guiId, text);
}

void NetGame_OnGuiJsonPacket(const Packet* packet)
{
    CNetGame* game = pNetGame;
    if (!game || game->GetState() != NETSTATE_CONNECTED)
        return;
    BitStream in(packet->data, static_cast<int>(packet->length), false);
    uint8_t id = 0;
    uint16_t screen = 0;
    uint32_t length = 0;
    // Read only to step past the packet id; its value is not used.
    BitStream_ReadU8(in, &id);
    if (!BitStream_ReadU16(in, &screen) || !BitStream_ReadU32(in, &length)) {
        DebugLog("[Error]: GUI-JSON packet without its header; dropped\n");
        return;
    }
    // A length equal to the buffer size is refused too, which leaves at least one zero byte to end
    // the text.
    if (length >= kGuiJsonBufferSize) {
        // A screen's data the player never sees: shown by default, repeats counted.
        CountedLogLine("GUI-JSON too long", "[Error]: length >= sizeof(buffGUI) CNetGame (%u bytes for screen %u)\n",
                       length, screen);
        return;
    }
    static char buffer[kGuiJsonBufferSize];
    // The buffer is static and reused, so without this the tail of a longer earlier message would
    // follow a shorter one.
    memset(buffer, 0, sizeof buffer);
    // A packet that ends early is handed on with what arrived; the rest stays zero.
    const uint32_t arrived = static_cast<uint32_t>(in.GetNumberOfUnreadBits() / 8);
    // The smaller of the two keeps the read within what was received and, as length was checked
    // above, within the buffer.
    const uint32_t take = length < arrived ? length : arrived;
    if (take < length)
        DebugLog("[Debug]: GUI-JSON packet shorter than its length (%u bytes of %u)\n", take, length);
    if (take > 0)
        in.ReadBytes(reinterpret_cast<uint8_t*>(buffer), static_cast<int>(take));
    // Runs even when no text bytes arrived, handing on an empty string. Screen ids above 32767
    // turn negative in the cast: 0xFFFF becomes -1.
    game->Services().SendJsonToApp(static_cast<int16_t>(screen), buffer);
}
