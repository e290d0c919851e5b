#pragma once
// The voice-chat client: its own connection to the game server's voice port (the game
// port plus 2), the voice packets, and the network thread that runs the connection's
// state machine in 5 ms turns. Threads: mainThread (construction, settings, the net
// game's calls, the touch controls), the network thread, and the recording and playback
// threads of the voice itself. Shared data is atomic or behind one mutex per queue.
// docs/voice-chat.md.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CVoiceConnection;
class CSoundOutput;
class VoiceOutputDevice;
class VoiceStream;
struct OpusEncoder;
struct _ENetEvent;

// The microphone: installs its client's sample callback; destroying it frees the device.
class VoiceRecorder {
public:
    using SampleCallback = void (*)(const int16_t* samples, uint32_t count, void* user);
    VoiceRecorder(uint32_t rate, SampleCallback callback, void* user);
    ~VoiceRecorder();
    uint32_t Rate() const { return rate; }
    void Start();
    void Stop();
    bool IsRecording() const { return handle.load() != 0; }

private:
    static bool RecordProc(uint32_t handle, const int16_t* samples, uint32_t bytes, void* user);
    uint32_t rate;
    SampleCallback callback;
    void* user;
    std::mutex lock;  // start and stop come from the playback and network threads
    std::atomic<uint32_t> handle{0};
};

enum : uint8_t {
    VOICE_PACKET_HELLO = 1,
    VOICE_PACKET_FRAME = 244,
    VOICE_PACKET_VOLUME = 245,
    VOICE_PACKET_REFUSED = 246,
};

class CVoiceChatClient {
public:
    enum : int32_t {
        kVoiceStateIdle = 0,
        kVoiceStateConnect = 4,
        kVoiceStateWaitGame = 9,
        kVoiceStateConnecting = 13,
        kVoiceStateConnected = 14,
        kVoiceStateClosed = 20,
    };
    static constexpr uint16_t kNoPlayer = 0xFFFF;
    static constexpr uint32_t kPlayerSlots = 1004;
    // The largest Opus frame a packet may carry; longer ones are refused.
    static constexpr uint16_t kMaxFrameBytes = 1275;

    CVoiceChatClient();
    ~CVoiceChatClient();
    // Stops the threads and closes the voice's audio device; what is left answers as a
    // client that never started. The audio library asserts at exit on a device left open.
    void Shutdown();
    CVoiceChatClient(const CVoiceChatClient&) = delete;
    CVoiceChatClient& operator=(const CVoiceChatClient&) = delete;

    // ---- The connection (mainThread) ----
    // Copies at most 127 characters of the host; asks for a (re)connection.
    bool SetServer(const char* host, uint16_t port);
    void Reconnect();
    // The game server closed the game connection: a chat notice, then closed for good.
    void OnServerDisconnect();
    bool IsDisconnected() const;
    // The net game's playing state; the first connect waits for it.
    void SetGamePlaying(bool playing) { gamePlaying.store(playing); }
    void SetOwnId(uint16_t id) { ownId.store(id); }
    uint16_t GetOwnId() const { return ownId.load(); }
    // Starts the playback and network threads once; they run until the client is destroyed.
    void StartThreads();
    // mainThread, every frame: the chat notices the network thread left.
    void DeliverNotices();
    // The level of the local player, for the refused notice (mainThread); negative while
    // there is no player pool.
    using LevelSource = std::function<int()>;
    void SetLocalLevelSource(LevelSource source) { localLevel = std::move(source); }
    // The chat line a notice becomes (mainThread); by default the chat log's debug line.
    using ChatSink = std::function<void(const char* line)>;
    void SetChatSink(ChatSink sink) { chat = std::move(sink); }

    // ---- Talking (touch controls, mainThread) ----
    void ToggleTalking();
    void StartTalking();
    void StopTalking();
    bool IsTalking() const { return talking.load() != 0; }

    // ---- Frames ----
    // The capture side: one encoded frame to send (any thread).
    void QueueOutgoingFrame(const uint8_t* opus, size_t length);
    // The network thread: a frame of another player, handed over.
    void QueueIncomingFrame(uint16_t playerId, std::vector<uint8_t> frame);
    // Takes the frames received so far (the playback side).
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> TakeIncomingFrames();
    // Packets waiting for the network thread.
    size_t OutgoingQueued()
    {
        std::lock_guard<std::mutex> guard(sendLock);
        return sendQueue.size();
    }
    // Bad packets dropped so far.
    uint32_t DroppedPackets() const { return dropped.load(); }

    // ---- Capture, playback and positions ----
    // The audio manager's start: the voice output (its own device, 256 sources).
    void InitSoundOutput();
    bool HasSoundOutput() const;
    // Recording thread: samples of the microphone.
    void OnCapturedSamples(const int16_t* samples, uint32_t count);
    // Playback thread (or the network thread): by command.
    void StartRecording();
    void StopRecording();
    // The net game, when a remote player goes: clears his mute mark.
    void ResetPlayer(uint16_t playerId);
    // mainThread, every frame: positions, the camera's axes and the game time.
    void SetPlayerPosition(uint16_t playerId, const float position[3]);
    void SetListenerPosition(const float position[3]);
    void SetListenerAxes(const float right[3], const float forward[3], const float up[3]);
    void SetGameTime(uint32_t ms) { gameTimeMs.store(ms); }
    // Game time of the last frame played for the player; 0 never (any thread).
    uint32_t LastHeard(uint16_t playerId) const
    {
        return playerId < kPlayerSlots ? lastHeard[playerId].load(std::memory_order_acquire) : 0;
    }
    // One turn of the playback thread (the thread runs it every 5 ms).
    void PlaybackTurn();
    int32_t StreamCount() const { return streamCount; }
    VoiceStream* StreamOf(uint16_t playerId) const { return playerId < kPlayerSlots ? streams[playerId] : nullptr; }

    // ---- Settings (mainThread) ----
    void SetSpeakerVolume(int32_t percent);
    float GetVoiceVolume() const { return voiceVolume.load(); }
    void SetMicAutoMuteSeconds(int32_t seconds) { autoMuteSeconds = seconds < 0 ? 0u : uint32_t(seconds); }
    uint32_t GetMicAutoMuteSeconds() const { return autoMuteSeconds; }
    void SetShowSpeakers(bool show) { showSpeakers = show; }
    bool GetShowSpeakers() const { return showSpeakers; }
    void SetVoiceChatEnabled(bool enabled) { voiceChatEnabled.store(enabled); }
    bool IsVoiceChatEnabled() const { return voiceChatEnabled.load(); }

    // 1 while the app is in the foreground: written by the pause and resume handlers.
    std::atomic<bool> appActive{true};
    std::atomic<int32_t> state{kVoiceStateIdle};

    // ---- The network thread's turn and the event handlers (network thread) ----
    void NetworkTurn();
    void OnDisconnect(uint32_t data);
    void OnReceive(const uint8_t* data, size_t length);

private:
    static void OnDisconnectEvent(const _ENetEvent& event, void* user);
    static void OnReceiveEvent(const _ENetEvent& event, void* user);
    void NetworkLoop();
    void PlaybackLoop();
    static void CapturedSamples(const int16_t* samples, uint32_t count, void* user);
    void QueueRecordingCommand(int32_t command);
    void Drop(const char* why, size_t length);
    void StopRecordingFromNetwork();

    std::atomic<int32_t> talking{0};
    std::atomic<uint16_t> ownId{kNoPlayer};
    std::atomic<bool> gamePlaying{false};
    std::atomic<float> voiceVolume{1.0f};
    std::atomic<bool> voiceChatEnabled{true};
    std::atomic<uint32_t> dropped{0};
    uint32_t autoMuteSeconds = 30;
    bool showSpeakers = true;

    std::mutex serverLock;
    char serverHost[128] = {};
    uint16_t serverPort = 0;

    std::unique_ptr<CVoiceConnection> connection;  // network thread only

    std::mutex sendLock;
    std::deque<std::vector<uint8_t>> sendQueue;
    std::mutex frameLock;
    std::deque<std::pair<uint16_t, std::vector<uint8_t>>> incoming;

    // The refused notice: the network thread stamps it, mainThread says it.
    uint32_t refusedClock = 0;
    bool refusedClockSet = false;
    std::atomic<int32_t> refusedNotices{0};
    LevelSource localLevel;
    ChatSink chat;

    // Capture: the recording thread's alone.
    OpusEncoder* encoder = nullptr;
    std::unique_ptr<VoiceRecorder> recorder;
    static constexpr uint32_t kCaptureRing = 100000;
    static constexpr uint32_t kFrameSamples = 480;
    std::vector<int16_t> captureRing = std::vector<int16_t>(kCaptureRing);
    uint64_t captureWrite = 0, captureRead = 0;

    // Playback: the playback thread's alone, but the last-heard times.
    std::unique_ptr<VoiceOutputDevice> outputDevice;
    std::unique_ptr<CSoundOutput> output;
    std::atomic<bool> outputReady{false};
    VoiceStream* streams[kPlayerSlots] = {};
    std::atomic<uint32_t> lastHeard[kPlayerSlots] = {};
    bool muted[kPlayerSlots] = {};
    int32_t streamCount = 0;
    std::atomic<uint32_t> gameTimeMs{0};

    // Positions: written on mainThread, copied under the lock by the playback thread.
    std::mutex positionLock;
    float playerPositions[kPlayerSlots][3] = {};
    float listener[3] = {};
    float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // right, forward, up

    std::mutex recordingLock;
    std::deque<int32_t> recordingCommands;
    std::mutex playerCommandLock;
    std::deque<uint16_t> playerCommands;

    std::atomic<bool> stopThreads{false};
    std::thread playbackThread;
    std::thread networkThread;
};
