// The voice-chat client's connection side.
//   1. Construction, settings and the net game's calls (mainThread)
//   2. Talking and the frame queues
//   3. The network thread: the state machine in 5 ms turns
//   4. Received packets: every byte is checked before it is used
#include "src/voice/VoiceChatClient.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "hud/ChatLog.h"
#include "src/core/DebugLog.h"
#include "src/voice/VoiceConnection.h"

namespace {

const char kDisconnectedLine[] = "Вы были отключены от голосового чата";
const char kMutedLine[] = "У вас мут голосового чата";
const char kLevelLine[] = "Голосовой чат будет доступен с 2 игрового уровня";

// The hello's last field; the server reads it as the client's voice version.
constexpr uint16_t kHelloVersion = 132;

uint32_t NowMs()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

bool IsOffState(int32_t s)
{
    return s == CVoiceChatClient::kVoiceStateIdle || s == CVoiceChatClient::kVoiceStateConnect ||
           s == CVoiceChatClient::kVoiceStateClosed;
}

}  // namespace

// ---- 1. Construction, settings and the net game's calls ----

CVoiceChatClient::CVoiceChatClient()
{
    VoiceConnection_InitialiseLibrary();
    chat = [](const char* line) { Chat_AddDebugMessage("%s", line); };
}

CVoiceChatClient::~CVoiceChatClient()
{
    stopThreads.store(true);
    if (networkThread.joinable())
        networkThread.join();
    connection.reset();
}

bool CVoiceChatClient::SetServer(const char* host, uint16_t port)
{
    {
        std::lock_guard<std::mutex> guard(serverLock);
        std::snprintf(serverHost, sizeof serverHost, "%.127s", host ? host : "");
        serverPort = port;
    }
    state.store(kVoiceStateConnect);
    return true;
}

void CVoiceChatClient::Reconnect() { state.store(kVoiceStateConnect); }

void CVoiceChatClient::OnServerDisconnect()
{
    if (chat)
        chat(kDisconnectedLine);
    state.store(kVoiceStateClosed);
}

bool CVoiceChatClient::IsDisconnected() const { return IsOffState(state.load()); }

void CVoiceChatClient::StartThreads()
{
    if (networkThread.joinable())
        return;
    networkThread = std::thread([this] { NetworkLoop(); });
}

void CVoiceChatClient::DeliverNotices()
{
    // Several refusals between two frames are one notice.
    if (refusedNotices.exchange(0) > 0 && chat) {
        // A negative level: no player pool, no notice.
        const int level = localLevel ? localLevel() : 0;
        if (level >= 0)
            chat(level > 1 ? kMutedLine : kLevelLine);
    }
}

void CVoiceChatClient::SetSpeakerVolume(int32_t percent)
{
    voiceVolume.store(std::clamp(float(percent) / 100.0f, 0.0f, 1.0f));
}

// ---- 2. Talking and the frame queues ----

void CVoiceChatClient::StartTalking() { talking.store(1); }
void CVoiceChatClient::StopTalking() { talking.store(0); }
void CVoiceChatClient::ToggleTalking()
{
    if (IsTalking())
        StopTalking();
    else
        StartTalking();
}

void CVoiceChatClient::QueueOutgoingFrame(const uint8_t* opus, size_t length)
{
    const uint16_t id = ownId.load();
    if (id == kNoPlayer || !opus || length == 0 || length > kMaxFrameBytes)
        return;
    std::vector<uint8_t> packet(5 + length);
    packet[0] = VOICE_PACKET_FRAME;
    packet[1] = uint8_t(id);
    packet[2] = uint8_t(id >> 8);
    packet[3] = uint8_t(length);
    packet[4] = uint8_t(length >> 8);
    std::memcpy(packet.data() + 5, opus, length);
    std::lock_guard<std::mutex> guard(sendLock);
    sendQueue.push_back(std::move(packet));
}

void CVoiceChatClient::QueueIncomingFrame(uint16_t playerId, std::vector<uint8_t> frame)
{
    std::lock_guard<std::mutex> guard(frameLock);
    incoming.emplace_back(playerId, std::move(frame));
}

std::vector<std::pair<uint16_t, std::vector<uint8_t>>> CVoiceChatClient::TakeIncomingFrames()
{
    std::lock_guard<std::mutex> guard(frameLock);
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> out(std::make_move_iterator(incoming.begin()),
                                                               std::make_move_iterator(incoming.end()));
    incoming.clear();
    return out;
}

// ---- 3. The network thread ----

void CVoiceChatClient::NetworkLoop()
{
    while (!stopThreads.load()) {
        NetworkTurn();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void CVoiceChatClient::StopRecordingFromNetwork()
{
    talking.store(0);
}

void CVoiceChatClient::NetworkTurn()
{
    int32_t s = state.load();
    if (s == kVoiceStateIdle || s == kVoiceStateConnect || s == kVoiceStateWaitGame || s == kVoiceStateClosed)
        StopRecordingFromNetwork();
    if (s == kVoiceStateClosed) {
        connection.reset();  // disconnects with the bye data
        return;
    }
    if (s == kVoiceStateConnect) {
        connection.reset();
        int32_t expected = kVoiceStateConnect;
        state.compare_exchange_strong(expected, kVoiceStateWaitGame);
        return;
    }
    if (s == kVoiceStateWaitGame && gamePlaying.load()) {
        int32_t expected = kVoiceStateWaitGame;
        if (!state.compare_exchange_strong(expected, kVoiceStateConnecting))
            return;
        if (!connection) {
            connection = std::make_unique<CVoiceConnection>();
            connection->SetCallback(&CVoiceChatClient::OnDisconnectEvent, CVoiceConnection::kSlotDisconnect, this);
            connection->SetCallback(&CVoiceChatClient::OnReceiveEvent, CVoiceConnection::kSlotReceive, this);
        }
        char host[128];
        uint16_t port;
        {
            std::lock_guard<std::mutex> guard(serverLock);
            std::memcpy(host, serverHost, sizeof host);
            port = serverPort;
        }
        const uint16_t id = ownId.load();
        if (id != kNoPlayer && connection->Connect(host, port, id)) {
            const uint8_t hello[5] = {VOICE_PACKET_HELLO, uint8_t(id), uint8_t(id >> 8), uint8_t(kHelloVersion),
                                      uint8_t(kHelloVersion >> 8)};
            connection->SendReliable(hello, sizeof hello);
            expected = kVoiceStateConnecting;
            state.compare_exchange_strong(expected, kVoiceStateConnected);
        } else {
            expected = kVoiceStateConnecting;
            state.compare_exchange_strong(expected, kVoiceStateWaitGame);
        }
        return;
    }
    if (s == kVoiceStateConnected) {
        for (;;) {
            std::vector<uint8_t> packet;
            {
                std::lock_guard<std::mutex> guard(sendLock);
                if (sendQueue.empty())
                    break;
                packet = std::move(sendQueue.front());
                sendQueue.pop_front();
            }
            // While the app is in the background the frames are taken but not sent.
            if (appActive.load() && connection)
                connection->SendUnsequenced(packet.data(), packet.size());
        }
        if (connection)
            connection->Service();
    }
}

void CVoiceChatClient::OnDisconnectEvent(const _ENetEvent& event, void* user)
{
    static_cast<CVoiceChatClient*>(user)->OnDisconnect(event.data);
}

void CVoiceChatClient::OnReceiveEvent(const _ENetEvent& event, void* user)
{
    if (event.packet)
        static_cast<CVoiceChatClient*>(user)->OnReceive(event.packet->data, event.packet->dataLength);
}

void CVoiceChatClient::OnDisconnect(uint32_t data)
{
    // A farewell is final; any other loss reconnects through the game wait.
    state.store(data == CVoiceConnection::kByeData ? kVoiceStateIdle : kVoiceStateConnect);
}

// ---- 4. Received packets ----

void CVoiceChatClient::Drop(const char* why, size_t length)
{
    const uint32_t n = dropped.fetch_add(1) + 1;
    // Counted; a flood is logged at its first lines, then every thousandth.
    if (n <= 20 || n % 1000 == 0)
        DebugLog("[Error]: voice chat: packet of %zu bytes dropped: %s (%u dropped so far)\n", length, why, n);
}

void CVoiceChatClient::OnReceive(const uint8_t* data, size_t length)
{
    if (!data || length == 0) {
        Drop("empty", length);
        return;
    }
    switch (data[0]) {
    case VOICE_PACKET_FRAME: {
        if (length < 5) {
            Drop("frame header cut short", length);
            return;
        }
        const uint16_t speaker = ReadU16(data + 1);
        if (speaker == ownId.load())
            return;  // our own voice, echoed
        const uint16_t n = ReadU16(data + 3);
        if (n == 0 || n > kMaxFrameBytes || size_t(5) + n > length) {
            Drop("frame length out of bounds", length);
            return;
        }
        if (speaker >= kPlayerSlots) {
            Drop("speaker id out of range", length);
            return;
        }
        QueueIncomingFrame(speaker, std::vector<uint8_t>(data + 5, data + 5 + n));
        return;
    }
    case VOICE_PACKET_VOLUME: {
        if (length < 4) {
            Drop("volume cut short", length);
            return;
        }
        voiceVolume.store(std::min(float(data[3]) / 100.0f, 1.0f));
        return;
    }
    case VOICE_PACKET_REFUSED: {
        const uint32_t now = NowMs();
        if (!refusedClockSet) {
            // The first refusal only starts the clock.
            refusedClockSet = true;
            refusedClock = now;
            return;
        }
        if (now - refusedClock <= 250)
            return;
        refusedClock = now;
        refusedNotices.fetch_add(1);
        StopRecordingFromNetwork();
        return;
    }
    default:
        return;
    }
}
