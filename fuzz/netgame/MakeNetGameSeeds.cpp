// Writes the starting corpus of fuzz_netgame_packets into the folder named on the
// command line: a whole join as the test server plays it, every connection notice, a
// refusal, GUI-JSON of the right and of a short length, and session starts with an
// empty and a cut server name, and in the game the server's calls on the local player and
// vehicles and the calls that stage scenes (chat, clock, weather, colours, animations,
// attachments, the server's peds, the custom call's sub-types), whole and cut short.

#include <sys/stat.h>

#include <cstdio>
#include <deque>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fuzz/netgame/NetGameFuzzInput.h"
#include "netgame/NetIds.h"
#include "tools/testserver/JoinScript.h"
#include "tools/testserver/SceneCallScript.h"
#include "transport/BitStream.h"
#include "transport/PacketIds.h"

using namespace netgamefuzz;

namespace {

void AddCall(std::vector<uint8_t>& out, uint8_t id, const BitStream& parameters)
{
    netgamefuzz::AddCall(out, id, parameters.GetData(), static_cast<uint32_t>(parameters.GetNumberOfBitsUsed()));
}

std::vector<uint8_t> Acceptance()
{
    return {PACKET_CONNECTION_ACCEPTED, 127, 0, 0, 1, 0x61, 0x1E, 0, 0, 0x78, 0x56, 0x34, 0x12};
}

std::vector<uint8_t> GuiJson(uint16_t screen, const std::string& text, uint32_t length)
{
    std::vector<uint8_t> out{PACKET_GUI_JSON, static_cast<uint8_t>(screen), static_cast<uint8_t>(screen >> 8)};
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(length >> (8 * i)));
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

bool Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_netgame_seeds <corpus folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    mkdir(dir.c_str(), 0755);
    bool ok = true;

    // The join: challenge (the shipped table's first), acceptance, session start,
    // spawn info, spawn; then a GUI-JSON message in the game.
    std::vector<uint8_t> join{1};  // start connecting
    ProtocolSettings settings;
    if (!ProtocolSettings::Load(GAME_SOURCE_DIR "/config/protocol.json", &settings) || settings.challengeTable.empty())
        return 1;
    const std::string challenge = settings.challengeTable[0].challenge;
    std::vector<uint8_t> challengePacket{PACKET_AUTH_CHALLENGE, static_cast<uint8_t>(challenge.size())};
    challengePacket.insert(challengePacket.end(), challenge.begin(), challenge.end());
    AddPacket(join, challengePacket);
    AddPacket(join, Acceptance());
    BitStream start;
    JoinScript::WriteSessionStart(start, 7, 12, 1, "Test server");
    AddCall(join, RPC_SESSION_START, start);
    BitStream spawnInfo;
    JoinScript::WriteSpawnInfo(spawnInfo, 105, 1480.5f, -1720.25f, 13.5f, 90.0f);
    AddCall(join, RPC_SET_SPAWN_INFO, spawnInfo);
    netgamefuzz::AddCall(join, RPC_SPAWN_NOW, nullptr, 0);
    AddPacket(join, GuiJson(7, "{\"a\":1}", 7));
    ok &= Save(dir + "/join.bin", join);

    // Every connection notice once, from the connecting state and in the game.
    for (uint8_t start : {uint8_t{1}, uint8_t{3}}) {
        std::vector<uint8_t> notices{start};
        for (uint8_t id = PACKET_KEY_MISMATCH; id <= PACKET_MODIFIED; ++id) AddPacket(notices, {id, 0});
        ok &= Save(dir + "/notices-" + std::to_string(start) + ".bin", notices);
    }

    // A timestamped challenge and one not in the table.
    std::vector<uint8_t> stamped{2};
    std::vector<uint8_t> stampedChallenge{PACKET_TIMESTAMP, 1, 2, 3, 4};
    stampedChallenge.insert(stampedChallenge.end(), challengePacket.begin(), challengePacket.end());
    AddPacket(stamped, stampedChallenge);
    AddPacket(stamped, {PACKET_AUTH_CHALLENGE, 5, 'o', 't', 'h', 'e', 'r'});
    ok &= Save(dir + "/challenges.bin", stamped);

    // The refusal, with and without its reason.
    std::vector<uint8_t> refusal{2};
    const uint8_t reason = 3;
    netgamefuzz::AddCall(refusal, RPC_CONNECTION_REFUSED, &reason, 8);
    netgamefuzz::AddCall(refusal, RPC_CONNECTION_REFUSED, nullptr, 0);
    ok &= Save(dir + "/refusal.bin", refusal);

    // GUI-JSON in the game: the right length, one that ends early, one at the limit.
    std::vector<uint8_t> gui{3};
    AddPacket(gui, GuiJson(0xFFFF, "{}", 2));
    AddPacket(gui, GuiJson(7, "{\"short\":1}", 4000));
    AddPacket(gui, GuiJson(7, "x", 4096));
    ok &= Save(dir + "/gui-json.bin", gui);

    // Session starts: an empty server name, and a block cut inside its name.
    std::vector<uint8_t> sessions{2};
    BitStream empty;
    JoinScript::WriteSessionStart(empty, 8, 7, 2, "");
    AddCall(sessions, RPC_SESSION_START, empty);
    BitStream named;
    JoinScript::WriteSessionStart(named, 9, 7, 2, "A longer server name");
    netgamefuzz::AddCall(sessions, RPC_SESSION_START, named.GetData(),
                         static_cast<uint32_t>(named.GetNumberOfBitsUsed()) - 212 * 8 - 32 - 40);
    BitStream zeroSpawn;
    JoinScript::WriteSpawnInfo(zeroSpawn, 1, 0.0f, 0.0f, 5.0f, 0.0f);
    AddCall(sessions, RPC_SET_SPAWN_INFO, zeroSpawn);
    netgamefuzz::AddCall(sessions, RPC_SPAWN_NOW, nullptr, 0);
    ok &= Save(dir + "/sessions.bin", sessions);

    // In the game: the calls on the local player and on vehicles, each with its fields.
    std::vector<uint8_t> calls = join;
    auto call = [&](uint8_t id, std::initializer_list<uint32_t> words, std::initializer_list<int> widths) {
        BitStream s;
        auto width = widths.begin();
        for (uint32_t word : words) {
            const int bits = width != widths.end() ? *width++ : 32;
            uint8_t bytes[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
            s.WriteBits(bytes, bits, true);
        }
        AddCall(calls, id, s);
    };
    const uint32_t one = 0x3F800000, ten = 0x41200000;  // 1.0 and 10.0
    call(RPC_SET_POSITION, {ten, ten, one}, {});
    call(RPC_SET_POSITION_ON_GROUND, {ten, ten, one}, {});
    call(RPC_SET_FACING, {ten}, {});
    call(RPC_SET_SKIN, {7, 105}, {});
    call(RPC_SET_INTERIOR, {3}, {8});
    call(RPC_SET_ARMOUR, {ten}, {});
    call(RPC_GIVE_MONEY, {500}, {});
    call(RPC_RESET_MONEY, {}, {});
    call(RPC_SET_VELOCITY, {one, 0, 0}, {});
    call(RPC_SET_VEHICLE_VELOCITY, {0, one, 0, 0}, {8});
    call(RPC_SET_CONTROLLABLE, {0}, {8});
    call(RPC_VEHICLE_SET_PROPERTY, {1, 14, 80, ten}, {16, 8});
    call(RPC_VEHICLE_SET_PROPERTY, {1, 12, 0}, {16, 8, 8});
    call(RPC_VEHICLE_EVENT, {0, 2, 1, 1009, 0}, {16});
    call(RPC_SET_VEHICLE_PARAMS, {1, 1, 1, 0, 1, 0, 0, 0}, {16, 8, 8, 8, 8, 8, 8, 8});
    call(RPC_VEHICLE_PARAMS_FOR_PLAYER, {1, 0, 1}, {16, 8, 8});
    call(RPC_VEHICLE_SET_POSITION, {1, ten, ten, one}, {16});
    call(RPC_VEHICLE_SET_HEADING, {1, ten}, {16});
    call(RPC_VEHICLE_ATTACH, {2, 1}, {16, 16});
    call(RPC_VEHICLE_DETACH, {2}, {16});
    ok &= Save(dir + "/player-and-vehicle-calls.bin", calls);

    // Scene calls in the game, each whole and then cut in its last byte.
    std::vector<uint8_t> scene{3};
    // A deque keeps each stream where it was made (streams do not move).
    std::deque<std::pair<uint8_t, BitStream>> sceneCalls;
    auto sceneCall = [&sceneCalls](uint8_t id) -> BitStream& {
        sceneCalls.emplace_back(std::piecewise_construct, std::forward_as_tuple(id), std::forward_as_tuple());
        return sceneCalls.back().second;
    };
    TestScene_WriteChatMessage(sceneCall(RPC_CHAT_MESSAGE), 0xFF8800FF, "Hello");
    TestScene_WriteTime(sceneCall(RPC_SET_TIME), 7, 30);
    BitStream_WriteU8(sceneCall(RPC_SET_HOUR), 22);
    BitStream_WriteU8(sceneCall(RPC_SET_WEATHER), 3);
    TestScene_WritePlayerColour(sceneCall(RPC_SET_PLAYER_COLOUR), 12, 0x11223344);
    TestScene_WriteApplyAnimation(sceneCall(RPC_APPLY_ANIMATION), 7, "ped", "walk_civi", 4.0f, true, false, true, false,
                                  2500);
    BitStream_WriteU16(sceneCall(RPC_CLEAR_ANIMATIONS), 7);
    const float offset[3] = {0.1f, 0.2f, 0.3f}, rotation[3] = {0, 90, 0}, scale[3] = {1, 1, 1};
    TestScene_WriteAttachment(sceneCall(RPC_PLAYER_ATTACHMENT), 7, 3, true, 1900, 2, offset, rotation, scale, 1, 2);
    TestScene_WritePedHealth(sceneCall(RPC_PED_SET_HEALTH), 40, 35.0f);
    TestScene_WritePedPosition(sceneCall(RPC_PED_SET_POSITION), 40, 25.0f, 35.0f, 3.0f);
    TestScene_WritePedHeading(sceneCall(RPC_PED_SET_HEADING), 40, 90.0f);
    BitStream_WriteU16(sceneCall(RPC_PED_CLEAR_ANIMATION), 40);
    for (uint8_t sub : {0, 8, 11, 12, 19, 22, 23, 25, 27, 30, 32, 33, 34})
        TestScene_WriteCustomByte(sceneCall(RPC_CUSTOM), sub, 1);
    TestScene_WriteCustomChat(sceneCall(RPC_CUSTOM), 0x00FF00FF, "From the server");
    TestScene_WriteCustomPlate(sceneCall(RPC_CUSTOM), 1, 1, "A 123", "77");
    TestScene_WriteCustomPlate(sceneCall(RPC_CUSTOM), 1, 0, "", "");
    TestScene_WriteCustomFamily(sceneCall(RPC_CUSTOM), {{"Boss", 0, 5, 1}, {"Guard", 0, 2, 0}});
    TestScene_WriteCustomFractions(sceneCall(RPC_CUSTOM), {{"Cadet", 0xFFFFFFFF, 1, 2}});
    TestScene_WriteCustomFamilyIds(sceneCall(RPC_CUSTOM), 3, {{"A", 7, 0, 0}});
    TestScene_WriteCustomTrunk(sceneCall(RPC_CUSTOM), "{ \"t\" : 1", {{12, 3, 65535, ""}, {51, 1, 0, "Note"}});
    BitStream& fade = sceneCall(RPC_CUSTOM);
    BitStream_WriteU8(fade, 13);
    for (uint32_t ms : {500u, 1000u, 500u}) BitStream_WriteU32(fade, ms);
    BitStream& store = sceneCall(RPC_CUSTOM);
    BitStream_WriteU8(store, 28);
    BitStream_WriteU16(store, 1);
    BitStream_WriteU16(store, 3);
    BitStream_WriteU16(store, 10);
    for (const auto& [id, parameters] : sceneCalls) {
        const uint32_t bits = static_cast<uint32_t>(parameters.GetNumberOfBitsUsed());
        netgamefuzz::AddCall(scene, id, parameters.GetData(), bits);
        if (bits > 8) netgamefuzz::AddCall(scene, id, parameters.GetData(), bits - 8);
    }
    ok &= Save(dir + "/scene-calls.bin", scene);
    return ok ? 0 : 1;
}
