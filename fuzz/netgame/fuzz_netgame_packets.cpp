// The net game's packet loop and its handled calls, fed any sequence of transport
// messages and server calls (input: fuzz/netgame/NetGameFuzzInput.h): the connection
// notices, the authentication challenge, the acceptance and join, the session start,
// spawn info and spawn, the refusal and GUI-JSON. One net game for the whole run on a
// client without a network; each input starts it over from a chosen state.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "fuzz/netgame/NetGameFuzzInput.h"
#include "netgame/NetGame.h"
#include "netgame/NetGameServices.h"
#include "src/core/DebugLog.h"
#include "transport/HuffmanStringCodec.h"
#include "transport/RakClient.h"
#include "transport/RpcHandlerTable.h"

namespace {

void Quiet(const char*) {}

uint32_t gNow = 100000;
uint32_t Now() { return gNow; }

// Hands the game the messages of the input; remembers the call handlers so that calls
// are dispatched as the transport would, inside Receive.
struct FuzzClient : RakClient {
    std::deque<std::vector<uint8_t>> queued;
    std::vector<uint8_t> current;
    Packet packet{};
    std::map<int32_t, RpcFunction> handlers;

    bool Connect(const char*, uint16_t, uint16_t, uint32_t, int) override { return true; }
    void Disconnect(uint32_t, uint8_t) override {}
    void RegisterRpc(const int32_t* id, RpcFunction handler) override { handlers[*id] = handler; }
    Packet* Receive() override
    {
        if (queued.empty())
            return nullptr;
        current = std::move(queued.front());
        queued.pop_front();
        packet = Packet{0xFFFF, UNASSIGNED_ADDRESS, static_cast<uint32_t>(current.size()),
                        static_cast<uint32_t>(current.size() * 8), current.data(), false};
        return &packet;
    }
    void ReleasePacket(Packet*) override {}
};

// Every neighbour a no-op: only the net game's own handling is under test.
struct SilentServices : NetGameServices {
    void AddChatDebugMessage(const char*) override {}
    void CloseAllGui() override {}
    bool VoiceSetServer(const char*, unsigned short) override { return true; }
    void SpawnLocalPlayer(int, float, float, float, float) override {}
    void SendJsonToApp(int, const char* json) override
    {
        // The text must be a terminated string inside its buffer.
        volatile size_t n = strlen(json);
        (void)n;
    }
    void SetServerLogo(const char*, float, float) override {}
    void SetPauseMenuState(int) override {}
    void ApplyGameSettings(const char*) override {}
    void ShowRegistrationSkin(int) override {}
};

FuzzClient* gClient = nullptr;

CNetGame& Game()
{
    static CNetGame* game = [] {
        DebugLog_SetSink(Quiet);
        HuffmanStringCodec::AddReference();
        NetGameOptions options;
        ProtocolSettings::Load(GAME_SOURCE_DIR "/config/protocol.json", &options.protocol);
        gClient = new FuzzClient;
        gClient->SetNetworkThreadEnabled(false);
        options.client = gClient;
        static SilentServices services;
        options.services = &services;
        options.now = Now;
        options.installOutgoingTransforms = false;
        NetGame_CreateOnce(std::move(options));
        return pNetGame;
    }();
    return *game;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CNetGame& game = Game();
    if (size < 1)
        return 0;
    game.ResetPools();
    game.SetServer("127.0.0.1", 7777, 0);
    game.SetState(netgamefuzz::kStartStates[data[0] % std::size(netgamefuzz::kStartStates)]);
    gClient->queued.clear();
    size_t at = 1;
    while (at < size) {
        const uint8_t kind = data[at++];
        if (kind == netgamefuzz::kRecordPacket) {
            if (size - at < 2)
                break;
            const size_t n = std::min<size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
            at += 2;
            gClient->queued.emplace_back(data + at, data + at + n);
            at += n;
        } else if (kind == netgamefuzz::kRecordCall) {
            if (size - at < 3)
                break;
            const int32_t id = data[at];
            uint32_t bits = data[at + 1] | (data[at + 2] << 8);
            at += 3;
            const size_t bytes = std::min<size_t>((bits + 7) / 8, size - at);
            bits = std::min<uint32_t>(bits, static_cast<uint32_t>(bytes * 8));
            // A private copy of exactly the parameter bytes, so that an over-read shows.
            std::vector<uint8_t> copy(data + at, data + at + bytes);
            at += bytes;
            auto handler = gClient->handlers.find(id);
            if (handler != gClient->handlers.end()) {
                RpcParameters p{copy.empty() ? nullptr : copy.data(), bits, UNASSIGNED_ADDRESS, gClient, nullptr};
                handler->second(&p);
            }
        } else {
            break;
        }
        gNow += 1000;  // every fourth frame a due attempt is made
        game.Process();
    }
    return 0;
}
