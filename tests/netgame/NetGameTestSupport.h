#pragma once
// A net game and the test server on 127.0.0.1, both stepped by the test on a
// virtual clock (no network threads): the transport's clock in microseconds, the
// game timer in milliseconds, advanced together.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hud/ScreenText.h"
#include "netgame/LocalPlayerView.h"
#include "netgame/NetGame.h"
#include "netgame/NetGameServices.h"
#include "src/core/DebugLog.h"
#include "src/peds/PlayerPed.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "streaming/ColModel.h"
#include "streaming/Streaming.h"
#include "tools/testserver/JoinScript.h"
#include "tools/testserver/TestServer.h"
#include "transport/DatagramScrambler.h"
#include "transport/KitClock.h"
#include "transport/ProtocolSettings.h"
#include "transport/RakClient.h"
#include "transport/SocketLayer.h"
#include "transport/WireMixer.h"

namespace nettest {

inline std::atomic<int64_t> gMicros{0};
inline int64_t VirtualMicros() { return gMicros.load(); }
inline uint32_t VirtualMillis() { return static_cast<uint32_t>(gMicros.load() / 1000); }

// The debug log's lines, for tests that check what is said: such a test sets
// DebugLog_SetSink(CaptureLog) and clears the sink again when it ends.
inline std::vector<std::string> gLog;
inline void CaptureLog(const char* line) { gLog.emplace_back(line); }
inline bool Logged(const std::string& part) {
    for (const auto& line : gLog)
        if (line.find(part) != std::string::npos) return true;
    return false;
}
inline int LogLines(const std::string& part) {
    int n = 0;
    for (const auto& line : gLog) n += line.find(part) != std::string::npos;
    return n;
}

// The chat lines of the connection's course.
inline const std::string kConnecting = "Соединение к KESTREL VALE";
inline const std::string kConnectFailed =
    "Отсутствует соединение. Для решения: попробуйте перезагрузить роутер, либо сменить интернет, либо "
    "воспользоваться VPN";
inline const std::string kLost = "Потеряно соединение к серверу. Переподключение через 15 секунд...";

// Records what the net game asks of its neighbours.
struct RecordingServices : NetGameServices {
    std::vector<std::string> chat;
    // Entity blips made (kind, entity, colour, display) and blips removed.
    struct EntityBlip {
        int kind;
        CEntity* entity;
        unsigned colour;
        int display;
    };
    std::vector<EntityBlip> entityBlips;
    std::vector<unsigned> blipsRemoved;
    unsigned AddEntityBlip(int kind, CEntity* entity, unsigned colour, int display) override {
        entityBlips.push_back({kind, entity, colour, display});
        return static_cast<unsigned>(entityBlips.size()) + 100;
    }
    void RemoveBlip(unsigned handle) override { blipsRemoved.push_back(handle); }
    int closeAll = 0, held = 0, spawns = 0, voiceReconnects = 0, voiceDisconnects = 0, streamsRemoved = 0;
    std::vector<std::pair<int, std::string>> toApp;
    std::vector<int> pauseStates;
    std::vector<std::string> settingsApplied;
    std::vector<int> skins;
    std::string logo;
    float logoX = -1, logoY = -1;
    void SendJsonToApp(int guiId, const char* json) override { toApp.emplace_back(guiId, json); }
    void SetServerLogo(const char* text, float x, float y) override {
        logo = text;
        logoX = x;
        logoY = y;
    }
    void SetPauseMenuState(int state) override { pauseStates.push_back(state); }
    void ApplyGameSettings(const char* json) override { settingsApplied.emplace_back(json); }
    void ShowRegistrationSkin(int skin) override { skins.push_back(skin); }
    std::string voiceHost;
    unsigned voicePort = 0;
    void AddChatDebugMessage(const char* text) override { chat.emplace_back(text); }
    void CloseAllGui() override { ++closeAll; }
    void HoldOutOfGameView() override { ++held; }
    bool VoiceSetServer(const char* host, unsigned short port) override {
        voiceHost = host;
        voicePort = port;
        return true;
    }
    void VoiceDisconnect() override { ++voiceDisconnects; }
    void VoiceReconnect() override { ++voiceReconnects; }
    void RemoveAllAudioStreams() override { ++streamsRemoved; }
    struct SpawnPoint {
        int skin;
        float x, y, z, heading;
    } lastSpawn{};
    void SpawnLocalPlayer(int skin, float x, float y, float z, float heading) override {
        ++spawns;
        lastSpawn = {skin, x, y, z, heading};
    }
    bool SaidChat(const std::string& line) const {
        for (const auto& l : chat)
            if (l == line) return true;
        return false;
    }
};

class NetGameFixture : public testing::Test {
protected:
    static constexpr int64_t kFrameMicros = 33'000;
    static constexpr uint32_t kAcceptance = 0x12345678;

    void SetUp() override {
        ASSERT_TRUE(ProtocolSettings::Load(GAME_SOURCE_DIR "/config/protocol.json", &settings));
        scrambler = std::make_unique<DatagramScrambler>(settings);
        mixer = std::make_unique<WireMixer>(settings);
        SocketLayer::SetOutgoingTransforms(scrambler.get(), mixer.get());
        gMicros = 100'000'000'000;
        KitClock_SetSource(VirtualMicros);
    }
    void TearDown() override {
        game.reset();
        pNetGame = nullptr;
        // A joined game moved the local record to its player id: the next test starts at 0.
        MoveLocalPlayerRecord(0);
        // So is the id and name it published: the next test starts with none, as the game does.
        LocalPlayerView_Publish(kLocalPlayerIdNone, "");
        // The screen texts the server showed go with its game.
        ScreenText_Clear();
        join.reset();
        server.reset();
        SocketLayer::SetOutgoingTransforms(nullptr, nullptr);
        KitClock_SetSource(nullptr);
    }

    // port 0: a free one.
    void StartServer(JoinScriptOptions joinOptions = {}, uint16_t port = 0) {
        TestServerOptions options;
        options.port = port;
        options.networkThread = false;
        options.acceptanceValue = kAcceptance;
        server = std::make_unique<TestServer>(settings);
        if (beforeServerStart) beforeServerStart(*server);
        ASSERT_TRUE(server->Start(options));
        joinOptions.acceptanceValue = kAcceptance;
        join = std::make_unique<JoinScript>(*server, settings, joinOptions);
    }
    // A net game on a client of its own, telling with (default: services) what it asks.
    void StartGame(const char* nickname = "Player_One", NetGameServices* with = nullptr) {
        clientPeer = new RakClient;
        clientPeer->SetProtocolSettings(settings);
        clientPeer->SetNetworkThreadEnabled(false);
        CreateGame(clientPeer, with ? with : &services);
        game->SetLocalPlayerName(nickname);
    }
    // The net game on that client (it takes the client over), on the virtual clock.
    void CreateGame(RakClient* client, NetGameServices* with) {
        NetGameOptions options;
        options.protocol = settings;
        options.client = client;
        options.services = with;
        options.now = VirtualMillis;
        options.installOutgoingTransforms = false;
        // Made as the game makes its net game, so that it is the process's (pNetGame).
        NetGame_CreateOnce(std::move(options));
        game.reset(pNetGame);
    }
    // Joins the test server and waits until the server has the client's spawned call.
    void JoinAndSpawn(JoinScriptOptions joinOptions = {}) {
        StartServer(joinOptions);
        StartGame();
        ChooseServer();
        ASSERT_TRUE(RunUntil(
            [&] {
                return game->GetState() == NETSTATE_CONNECTED && !join->Clients().empty() &&
                       join->Clients()[0].spawned;
            },
            20'000'000));
    }
    // The server is gone at once, without a word to its clients.
    void StopServer() {
        join.reset();
        server.reset();
    }
    PeerAddress Client() const { return join->Clients().at(0).address; }
    void ChooseServer() { ASSERT_TRUE(game->SetServer("127.0.0.1", server->Port(), 1)); }

    // One game frame: the transport passes in 5 ms steps, then the frame runs.
    void Frame() {
        for (int64_t t = 0; t < kFrameMicros; t += 5'000) {
            gMicros += 5'000;
            if (clientPeer->IsActive()) clientPeer->UpdateCycle();
            if (server && serverRuns) {
                server->Pass();
                join->Poll();
            }
        }
        game->Process();
    }
    // The client's packets of an id that reached the server since the last call.
    std::vector<std::vector<uint8_t>> TakeSent(uint8_t id) {
        std::vector<std::vector<uint8_t>> sent;
        auto& others = join->Others();
        for (auto it = others.begin(); it != others.end();) {
            if (!it->data.empty() && it->data[0] == id) {
                sent.push_back(it->data);
                it = others.erase(it);
            } else {
                ++it;
            }
        }
        return sent;
    }
    // Runs the frames: the packets of the id sent meanwhile, and in *expected how many
    // records sent at least (atLeast) or more than ms apart fit in them.
    std::vector<std::vector<uint8_t>> SentOverFrames(uint8_t id, int frames, uint32_t ms, bool atLeast,
                                                     int* expected) {
        const uint32_t start = game->Now();
        for (int i = 0; i < frames; ++i) Frame();
        const uint32_t frameMs = (game->Now() - start) / frames;
        int framesPerRecord = 1;
        while (atLeast ? framesPerRecord * frameMs < ms : framesPerRecord * frameMs <= ms) ++framesPerRecord;
        *expected = frames / framesPerRecord;
        return TakeSent(id);
    }
    // Frames until pred holds (true) or the virtual time runs out.
    template <class Pred>
    bool RunUntil(Pred pred, int64_t virtualMicros) {
        const int64_t end = gMicros + virtualMicros;
        while (gMicros < end) {
            Frame();
            if (pred()) return true;
        }
        return false;
    }

    ProtocolSettings settings;
    std::unique_ptr<DatagramScrambler> scrambler;
    std::unique_ptr<WireMixer> mixer;
    std::unique_ptr<TestServer> server;
    std::unique_ptr<JoinScript> join;
    std::unique_ptr<CNetGame> game;
    RakClient* clientPeer = nullptr;
    RecordingServices services;
    bool serverRuns = true;
    // Runs on each new server before it starts (e.g. to give it its own key pair).
    std::function<void(TestServer&)> beforeServerStart;
};

// A simple model of the id, streamed in, whose collision is a cube of the half size given
// within a sphere of the radius given; the caller keeps the collision model and takes it
// off the model (m_colModel = nullptr) before it goes.
inline CSimpleModelInfo* LoadedBoxModel(int32_t id, CColModel& col, float half, float radius)
{
    col.boundingBox.min = CVector(-half, -half, -half);
    col.boundingBox.max = CVector(half, half, half);
    col.boundingSphere.radius = radius;
    CSimpleModelInfo* model = CModelInfo::AddSimpleModel(id);
    model->m_colModel = &col;
    model->m_bOwnsColModel = false;
    CStreaming::ms_records[id].loadState = STREAMSTATE_LOADED;
    return model;
}

}  // namespace nettest
