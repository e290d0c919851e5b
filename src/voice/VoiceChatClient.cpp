// The voice-chat client's connection side.
//   1. Construction, settings and the net game's calls (mainThread)
//   2. Talking and the frame queues
//   3. The network thread: the state machine in 5 ms turns
//   4. Received packets: every byte is checked before it is used
//   5. The microphone: capture, coding and the recorder
//   6. The playback thread: frames to each speaker's stream, placed in 3D
#include "src/voice/VoiceChatClient.h"

#include <enet/enet.h>
#include <opus/opus.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "hud/ChatLog.h"
#include "src/core/DebugLog.h"
#include "src/audio/StreamLibrary.h"
#include "src/voice/SoundOutput.h"
#include "src/voice/VoiceConnection.h"

namespace {

// Carries speech between the microphone, a voice server and the speakers, on threads that meet in
// locked queues and atomics. Captured samples are cut into frames, Opus-coded and queued for the
// network turn, which sends them while connected; received frames are checked, queued and decoded
// by the playback turn into one stream per speaker. The atomic state steers it all: a request sets
// it to connect, the network turn then waits for the game, dials and says hello, and a loss leads
// back or ends it. Shutdown must join the threads before it frees what they use.
const char kDisconnectedLine[] = "Вы были отключены от голосового чата";
const char kMutedLine[] = "У вас мут голосового чата";
// Says that voice chat opens at game level 2, which is the bound DeliverNotices tests with level >
// 1.
const char kLevelLine[] = "Голосовой чат будет доступен с 2 игрового уровня";

// The hello's last field; the server reads it as the client's voice version.
constexpr uint16_t kHelloVersion = 132;

// The count is cut to 32 bits and wraps after about 49.7 days, so callers should compare times by
// unsigned subtraction, which survives the wrap.
uint32_t NowMs()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Low byte first: the bytes 0x34, 0x12 give 0x1234. The caller must have checked that both bytes
// exist.
uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Waiting for the game is not an off state, so capture and playback turns are let through as soon
// as a connection has been asked for.
bool IsOffState(int32_t s)
{
    return s == CVoiceChatClient::kVoiceStateIdle || s == CVoiceChatClient::kVoiceStateConnect ||
           s == CVoiceChatClient::kVoiceStateClosed;
}

}  // namespace

// ---- 1. Construction, settings and the net game's calls ----

CVoiceChatClient::CVoiceChatClient()
{
    // The line is passed as an argument to "%s", so a percent sign in it is not read as a format.
    chat = [](const char* line) { Chat_AddDebugMessage("%s", line); };
    // On failure there is neither recorder nor encoder; the recording calls and the capture path
    // test for null for this reason.
    if (!VoiceConnection_InitialiseLibrary())
        return;
    // Recorder, encoder and sound output all work at 24000 Hz, so nothing is resampled. Change the
    // three together.
    recorder = std::make_unique<VoiceRecorder>(24000, &CVoiceChatClient::CapturedSamples, this);
    int error = 0;
    encoder = opus_encoder_create(24000, 1, OPUS_APPLICATION_VOIP, &error);
    if (error != OPUS_OK) {
        encoder = nullptr;
        return;
    }
    if (opus_encoder_ctl(encoder, OPUS_SET_BITRATE(16000)) == OPUS_OK) {
        talking.store(0);
        StopRecording();
    }
}

CVoiceChatClient::~CVoiceChatClient() { Shutdown(); }

// Also run by the destructor; a second call finds threads joined and pointers empty, and does
// nothing more.
void CVoiceChatClient::Shutdown()
{
    stopThreads.store(true);
    // Both loops use the connection, the recorder and the streams, so they must have ended before
    // any of these is freed.
    if (networkThread.joinable())
        networkThread.join();
    if (playbackThread.joinable())
        playbackThread.join();
    connection.reset();
    recorder.reset();  // stops the recording thread before the encoder goes
    if (encoder)
        opus_encoder_destroy(encoder);
    encoder = nullptr;
    outputReady.store(false);
    if (outputDevice) {
        {
            // Deleting sources and buffers needs their context current, and the scope must end
            // before the device itself is destroyed.
            VoiceOutputDevice::Scope scope(*outputDevice);
            output.reset();
        }
        outputDevice.reset();
    }
}

bool CVoiceChatClient::SetServer(const char* host, uint16_t port)
{
    {
        std::lock_guard<std::mutex> guard(serverLock);
        std::snprintf(serverHost, sizeof serverHost, "%.127s", host ? host : "");
        serverPort = port;
    }
    // Set after the address is stored, so the network turn that sees the request also finds the
    // new host. An attempt already under way cannot overwrite it, since that attempt changes the
    // state only by compare-and-exchange.
    state.store(kVoiceStateConnect);
    return true;
}

void CVoiceChatClient::Reconnect() { state.store(kVoiceStateConnect); }

// The closed state makes the next network turn drop the connection; SetServer or Reconnect asks
// for a new one.
void CVoiceChatClient::OnServerDisconnect()
{
    if (chat)
        chat(kDisconnectedLine);
    state.store(kVoiceStateClosed);
}

bool CVoiceChatClient::IsDisconnected() const { return IsOffState(state.load()); }

void CVoiceChatClient::StartThreads()
{
    // A joinable network thread marks the pair as started, so a repeated call does not replace
    // running threads.
    if (networkThread.joinable())
        return;
    playbackThread = std::thread([this] { PlaybackLoop(); });
    networkThread = std::thread([this] { NetworkLoop(); });
}

// Turns refusals counted on the network thread into a chat line on the caller's thread. The
// exchange takes the whole count at once, so a refusal arriving meanwhile is kept for the next
// call.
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
    // 150 percent is held at 1.0 and a negative value at 0.
    voiceVolume.store(std::clamp(float(percent) / 100.0f, 0.0f, 1.0f));
}

// ---- 2. Talking and the frame queues ----

void CVoiceChatClient::StartTalking()
{
    talking.store(1);
    QueueRecordingCommand(0);
}
void CVoiceChatClient::StopTalking()
{
    talking.store(0);
    QueueRecordingCommand(1);
}
// Command 0 starts and 1 stops. They are carried out in order by PlaybackTurn, so opening the
// device does not hold up the caller; in an off state they wait in the queue.
void CVoiceChatClient::QueueRecordingCommand(int32_t command)
{
    std::lock_guard<std::mutex> guard(recordingLock);
    recordingCommands.push_back(command);
}
void CVoiceChatClient::ToggleTalking()
{
    if (IsTalking())
        StopTalking();
    else
        StartTalking();
}

// Packs type, speaker id and length, both low byte first, before the Opus bytes: id 258 with 60
// bytes gives 2, 1, 60, 0 after the type. Without an own id, or with an empty or oversized frame,
// nothing is queued.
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

// Empties the queue in one step under the lock, so the slow decoding that follows does not block
// the network thread.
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
    StopRecording();
}

// One step of the connection. It works on a single reading of the state and moves on only by
// compare-and-exchange, so a request made by another thread during the step wins and is handled
// next turn.
void CVoiceChatClient::NetworkTurn()
{
    int32_t s = state.load();
    // Repeated each turn in these states, so a recording started while there is no connection is
    // soon ended again.
    if (s == kVoiceStateIdle || s == kVoiceStateConnect || s == kVoiceStateWaitGame || s == kVoiceStateClosed)
        StopRecordingFromNetwork();
    if (s == kVoiceStateClosed) {
        connection.reset();  // disconnects with the bye data
        return;
    }
    if (s == kVoiceStateConnect) {
        // The old connection is dropped before waiting, so the next attempt builds a new one for
        // the current address.
        connection.reset();
        int32_t expected = kVoiceStateConnect;
        state.compare_exchange_strong(expected, kVoiceStateWaitGame);
        return;
    }
    if (s == kVoiceStateWaitGame && gamePlaying.load()) {
        int32_t expected = kVoiceStateWaitGame;
        if (!state.compare_exchange_strong(expected, kVoiceStateConnecting))
            return;
        // A connection left from a failed attempt is reused, with its callbacks already set.
        if (!connection) {
            connection = std::make_unique<CVoiceConnection>();
            connection->SetCallback(&CVoiceChatClient::OnDisconnectEvent, CVoiceConnection::kSlotDisconnect, this);
            connection->SetCallback(&CVoiceChatClient::OnReceiveEvent, CVoiceConnection::kSlotReceive, this);
        }
        char host[128];
        uint16_t port;
        {
            // Copied out so that the lock is not held during Connect, which would block SetServer.
            std::lock_guard<std::mutex> guard(serverLock);
            std::memcpy(host, serverHost, sizeof host);
            port = serverPort;
        }
        const uint16_t id = ownId.load();
        // The stop flag is handed over so that the attempt can see a shutdown, which waits for
        // this thread to end.
        if (id != kNoPlayer && connection->Connect(host, port, id, &stopThreads)) {
            const uint8_t hello[5] = {VOICE_PACKET_HELLO, uint8_t(id), uint8_t(id >> 8), uint8_t(kHelloVersion),
                                      uint8_t(kHelloVersion >> 8)};
            // Sent before the state becomes connected. Voice frames leave only in that state, so
            // none is handed over ahead of the hello.
            connection->SendReliable(hello, sizeof hello);
            expected = kVoiceStateConnecting;
            state.compare_exchange_strong(expected, kVoiceStateConnected);
        } else {
            expected = kVoiceStateConnecting;
            // Back to waiting: the next turn, about 5 ms later, tries again while the game is
            // still playing.
            state.compare_exchange_strong(expected, kVoiceStateWaitGame);
        }
        return;
    }
    if (s == kVoiceStateConnected) {
        for (;;) {
            std::vector<uint8_t> packet;
            {
                // The lock covers only taking one packet, so the recording side can queue more
                // while this one is sent.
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
    // The old value is returned, hence the + 1: the first drop is number 1. Atomic, as both the
    // network and playback sides report drops.
    const uint32_t n = dropped.fetch_add(1) + 1;
    // Counted; a flood is logged at its first lines, then every thousandth.
    if (n <= 20 || n % 1000 == 0)
        DebugLog("[Error]: voice chat: packet of %zu bytes dropped: %s (%u dropped so far)\n", length, why, n);
}

// Sorts a packet by its first byte. Each case checks its length before reading further, and
// nothing is decoded here: frames are only queued for playback.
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
        // A stated length of 60 needs at least 65 bytes in all. Extra bytes after the frame are
        // allowed and left out of the copy.
        if (n == 0 || n > kMaxFrameBytes || size_t(5) + n > length) {
            Drop("frame length out of bounds", length);
            return;
        }
        // The id later indexes the per-player arrays in PlaybackTurn, so it must be in range
        // before the frame is queued.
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
        // Only the byte at offset 3 counts: 80 gives 0.8 and 150 is held at 1.0. It replaces the
        // value SetSpeakerVolume stores.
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
        // Refusals at 0, 100, 200 and 300 ms: the first starts the clock, the next two are
        // ignored, and the one at 300 counts and restarts it.
        if (now - refusedClock <= 250)
            return;
        refusedClock = now;
        refusedNotices.fetch_add(1);
        // Done directly and not through the command queue, so talking ends on this turn.
        StopRecordingFromNetwork();
        return;
    }
    // Unknown types are ignored without being counted as dropped.
    default:
        return;
    }
}

// ---- 5. The microphone ----

VoiceRecorder::VoiceRecorder(uint32_t rate_, SampleCallback callback_, void* user_)
    : rate(rate_), callback(callback_), user(user_)
{
}

VoiceRecorder::~VoiceRecorder()
{
    // Recording must end while this object still exists, because RecordProc receives it as its
    // user pointer.
    Stop();
    StreamLibrary::RecordFree();
}

bool VoiceRecorder::RecordProc(uint32_t, const int16_t* samples, uint32_t bytes, void* user)
{
    auto* self = static_cast<VoiceRecorder*>(user);
    // The size arrives in bytes and a sample has 16 bits, so 960 bytes are passed on as 480
    // samples.
    if (self->callback)
        self->callback(samples, bytes / 2, self->user);
    return true;
}

void VoiceRecorder::Start()
{
    // Network and playback threads both start or stop recording; the lock keeps the test of the
    // handle and its change together. Handle 0 means not recording, so a second Start changes
    // nothing.
    std::lock_guard<std::mutex> guard(lock);
    if (handle.load() != 0 || !StreamLibrary::RecordInit(-1))
        return;
    handle.store(StreamLibrary::RecordStart(rate, 1, 0, &VoiceRecorder::RecordProc, this));
}

void VoiceRecorder::Stop()
{
    std::lock_guard<std::mutex> guard(lock);
    // Makes Stop cheap when idle, which matters as NetworkTurn may call it every 5 ms.
    if (handle.load() == 0)
        return;
    StreamLibrary::ChannelStopRecord(handle.load());
    StreamLibrary::RecordFree();
    handle.store(0);
}

void CVoiceChatClient::StartRecording()
{
    if (recorder)
        recorder->Start();
}

void CVoiceChatClient::StopRecording()
{
    if (recorder)
        recorder->Stop();
}

void CVoiceChatClient::CapturedSamples(const int16_t* samples, uint32_t count, void* user)
{
    static_cast<CVoiceChatClient*>(user)->OnCapturedSamples(samples, count);
}

// Collects blocks of varying size in a ring and codes them in frames of kFrameSamples; what is
// left over waits for the next block.
void CVoiceChatClient::OnCapturedSamples(const int16_t* samples, uint32_t count)
{
    if (count == 0 || !samples || IsOffState(state.load()))
        return;
    // If the block does not fit, the unread samples are dropped instead of being partly
    // overwritten.
    if (captureRead + kCaptureRing < captureWrite + count) {
        captureWrite = captureRead = 0;
        if (count > kCaptureRing) {
            // A block larger than the whole ring keeps its newest samples.
            samples += count - kCaptureRing;
            count = kCaptureRing;
        }
    }
    for (uint32_t i = 0; i < count; ++i)
        captureRing[(captureWrite + i) % kCaptureRing] = samples[i];
    captureWrite += count;
    int16_t frame[kFrameSamples];
    uint8_t encoded[4000];
    while (captureWrite - captureRead >= kFrameSamples) {
        for (uint32_t i = 0; i < kFrameSamples; ++i)
            frame[i] = captureRing[(captureRead + i) % kCaptureRing];
        captureRead += kFrameSamples;
        // The samples are consumed even when they cannot be sent, so old speech is not transmitted
        // once an id arrives.
        if (ownId.load() == kNoPlayer || !encoder)
            continue;  // taken and dropped
        const opus_int32 n = opus_encode(encoder, frame, int(kFrameSamples), encoded, opus_int32(sizeof encoded));
        if (n < 0)
            return;  // this frame is lost; the rest waits for the next call
        // A frame over kMaxFrameBytes, though it fits the 4000-byte buffer, is refused there.
        QueueOutgoingFrame(encoded, size_t(n));
    }
}

// ---- 6. The playback thread ----

void CVoiceChatClient::InitSoundOutput()
{
    if (outputReady.load())
        return;
    outputDevice = std::make_unique<VoiceOutputDevice>();
    if (!outputDevice->IsOpen()) {
        // No sound device is a normal case: said once, and the voices are dropped unplayed.
        DebugLog("[Error]: voice chat: no sound device, voice runs silent\n");
        // Ready although silent: output stays null, so PlaybackTurn takes frames off the queue and
        // drops them.
        outputReady.store(true);
        return;
    }
    VoiceOutputDevice::Scope scope(*outputDevice);
    output = std::make_unique<CSoundOutput>(24000, 256);
    // Set last, because PlaybackTurn tests this flag before it touches the device or the output.
    outputReady.store(true);
}

// Tells that setup has run; it is also true when no device was found.
bool CVoiceChatClient::HasSoundOutput() const { return outputReady.load(); }

void CVoiceChatClient::ResetPlayer(uint16_t playerId)
{
    if (playerId >= kPlayerSlots)
        return;
    // Queued for the playback thread, since PlaybackTurn reads and clears the mute marks without a
    // lock.
    std::lock_guard<std::mutex> guard(playerCommandLock);
    playerCommands.push_back(playerId);
}

void CVoiceChatClient::SetPlayerPosition(uint16_t playerId, const float p[3])
{
    if (playerId >= kPlayerSlots)
        return;
    // The lock keeps a reader from seeing a point with coordinates from two updates.
    std::lock_guard<std::mutex> guard(positionLock);
    std::memcpy(playerPositions[playerId], p, sizeof playerPositions[playerId]);
}

void CVoiceChatClient::SetListenerPosition(const float p[3])
{
    std::lock_guard<std::mutex> guard(positionLock);
    std::memcpy(listener, p, sizeof listener);
}

// The order right, forward, up decides which component of the stream position each axis yields.
void CVoiceChatClient::SetListenerAxes(const float right[3], const float forward[3], const float up[3])
{
    std::lock_guard<std::mutex> guard(positionLock);
    std::memcpy(axes[0], right, sizeof axes[0]);
    std::memcpy(axes[1], forward, sizeof axes[1]);
    std::memcpy(axes[2], up, sizeof axes[2]);
}

void CVoiceChatClient::PlaybackLoop()
{
    while (!stopThreads.load()) {
        // In an off state whole turns are skipped, so queued frames and commands stay where they
        // are.
        if (!IsOffState(state.load()))
            PlaybackTurn();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void CVoiceChatClient::PlaybackTurn()
{
    // The output's context is current for the whole turn, as decoding, stream deletion and updates
    // all may reach OpenAL.
    std::unique_ptr<VoiceOutputDevice::Scope> scope;
    if (outputReady.load() && outputDevice)
        scope = std::make_unique<VoiceOutputDevice::Scope>(*outputDevice);
    CSoundOutput* out = outputReady.load() ? output.get() : nullptr;
    // 1. Incoming frames.
    for (auto& [speaker, frame] : TakeIncomingFrames()) {
        // The frame has already left the queue, so skipping it here discards it; voices heard
        // while muted or in the background are not played later.
        if (speaker >= kPlayerSlots || !appActive.load() || muted[speaker] || !voiceChatEnabled.load() || !out)
            continue;
        if (VoiceStream* stream = streams[speaker]) {
            // Refreshed even when decoding fails; the eviction below measures silence from this
            // time.
            lastHeard[speaker].store(gameTimeMs.load(), std::memory_order_release);
            if (!stream->Decode(frame.data(), frame.size()))
                Drop("not an Opus frame", frame.size());
            float p[3], l[3], ax[3][3];
            {
                std::lock_guard<std::mutex> guard(positionLock);
                std::memcpy(p, playerPositions[speaker], sizeof p);
                std::memcpy(l, listener, sizeof l);
                std::memcpy(ax, axes, sizeof ax);
            }
            // The offset in world axes is projected on the listener's axes. With the listener at
            // (10, 0, 0), forward along +y and the speaker at (10, 5, 0), the stream is placed at
            // (0, 5, 0).
            const float d[3] = {p[0] - l[0], p[1] - l[1], p[2] - l[2]};
            auto dot = [&](const float* a) { return a[0] * d[0] + a[1] * d[1] + a[2] * d[2]; };
            stream->SetPosition(dot(ax[0]), dot(ax[1]), dot(ax[2]));
            // With the linear clamped model a voice is full up to 5 units, half as loud at 10 and
            // silent from 15.
            stream->SetReferenceDistance(5.0f);
            stream->SetRolloffFactor(1.0f);
            stream->SetMaxDistance(15.0f);
            stream->SetVelocity(0, 0, 0);
            stream->SetDirection(0, 0, 0);
            continue;
        }
        // At most 240 streams exist, below the 256 sources asked for. At the limit, those of
        // speakers unheard for 5000 ms or more are deleted; if none qualifies, the new speaker's
        // frame is dropped.
        if (streamCount > 239) {
            const uint32_t now = gameTimeMs.load();
            for (uint32_t id = 0; id < kPlayerSlots; ++id)
                if (streams[id] && now - lastHeard[id].load() > 4999) {
                    out->DeleteStream(streams[id]);
                    // Cleared together with the deletion, or the next frame from this speaker
                    // would use a freed stream.
                    streams[id] = nullptr;
                    --streamCount;
                }
            if (streamCount > 239)
                continue;
        }
        // The frame that makes the stream is not played.
        streams[speaker] = out->CreateStream();
        ++streamCount;
        // Without this the new stream would look long silent and could be evicted at once.
        lastHeard[speaker].store(gameTimeMs.load(), std::memory_order_release);
    }
    // 2. Recording commands.
    for (;;) {
        int32_t command;
        {
            // The command is copied out so that the lock is free while the recording device is
            // opened or closed.
            std::lock_guard<std::mutex> guard(recordingLock);
            if (recordingCommands.empty())
                break;
            command = recordingCommands.front();
            recordingCommands.pop_front();
        }
        if (command == 0)
            StartRecording();
        else if (command == 1)
            StopRecording();
    }
    // 3. Player commands: mute marks cleared.
    for (;;) {
        uint16_t id;
        {
            std::lock_guard<std::mutex> guard(playerCommandLock);
            if (playerCommands.empty())
                break;
            id = playerCommands.front();
            playerCommands.pop_front();
        }
        if (id < kPlayerSlots)
            muted[id] = false;
    }
    // 4. Streams.
    const float volume = voiceVolume.load();
    for (uint32_t id = 0; id < kPlayerSlots; ++id) {
        VoiceStream* stream = streams[id];
        if (!stream)
            continue;
        if (appActive.load()) {
            stream->SetMasterVolume(volume);
            // A false result needs no handling: unplayed samples stay in the stream and the next
            // turn tries again for a source.
            stream->Update();
        } else {
            // In the background the source goes back to the pool and pending speech is dropped, so
            // nothing old plays on return.
            stream->Stop();
        }
    }
}
