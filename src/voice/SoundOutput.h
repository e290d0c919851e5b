#pragma once
// The voice output: a pool of OpenAL sources and one VoiceStream per speaking player, which
// decodes the player's Opus frames into a sample ring and streams the ring through 16
// buffers on a source it borrows only while it has audio to play. Used only on the voice
// playback thread, with the output's context current on it (VoiceOutputContext).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <vector>

class CSoundOutput;
struct OpusDecoder;

class VoiceStream {
public:
    static constexpr uint32_t kRingSamples = 0x40000;
    static constexpr uint32_t kBufferCount = 16;
    static constexpr uint32_t kBufferSamples = 4096;
    static constexpr uint32_t kStartBuffers = 10;
    static constexpr uint64_t kCatchUpSamples = 131072;

    explicit VoiceStream(CSoundOutput& output);
    ~VoiceStream();
    VoiceStream(const VoiceStream&) = delete;
    VoiceStream& operator=(const VoiceStream&) = delete;

    bool Decode(const uint8_t* bytes, size_t length);
    // Appends decoded samples as Decode does (tests and Decode itself).
    void Write(const int16_t* samples, size_t count);
    bool Update();
    void Stop();
    void ReleaseSource();
    bool ApplySourceSettings();

    void SetPosition(float x, float y, float z);
    void SetVelocity(float x, float y, float z);
    void SetDirection(float x, float y, float z);
    void SetReferenceDistance(float d);
    void SetMaxDistance(float d);
    void SetRolloffFactor(float f);
    void SetVolume(float v);
    void SetMasterVolume(float v);
    void SetGainOffset(float v) { gainOffset = v; }

    uint64_t Pending() const { return write - read; }
    bool HasSource() const { return hasSource; }
    bool IsPlaying() const { return playing; }
    bool HasDecoder() const { return decoder != nullptr; }
    float Pitch() const { return pitch; }
    uint32_t QueuedSinceStart() const { return queuedSinceStart; }

private:
    void ApplyVector(int param, const float v[3]);
    CSoundOutput& output;
    std::vector<int16_t> ring;
    uint64_t write = 0, read = 0;
    uint32_t buffers[kBufferCount] = {};
    std::deque<uint32_t> freeBuffers;
    OpusDecoder* decoder = nullptr;
    uint32_t source = 0;
    bool hasSource = false, playing = false, started = false;
    uint32_t queuedSinceStart = 0;
    float position[3] = {}, velocity[3] = {}, direction[3] = {};
    float referenceDistance = 0.0f, maxDistance = 100.0f, rolloff = 1.0f;
    float volume = 1.0f, master = 1.0f, gainOffset = 0.0f;
    float pitch = 1.0f;
    bool gainDirty = true;
};

class CSoundOutput {
public:
    // Generates up to count sources on the current context; none without one.
    CSoundOutput(uint32_t rate, uint32_t count);
    ~CSoundOutput();
    CSoundOutput(const CSoundOutput&) = delete;
    CSoundOutput& operator=(const CSoundOutput&) = delete;

    VoiceStream* CreateStream();
    void DeleteStream(VoiceStream* stream);
    bool AcquireSource(uint32_t* source);
    void ReleaseSource(uint32_t source);

    uint32_t Rate() const { return rate; }
    size_t SourceCount() const { return sources.size(); }
    size_t FreeSources() const { return freeSources.size(); }

private:
    uint32_t rate;
    std::vector<uint32_t> sources;
    std::deque<uint32_t> freeSources;
    std::list<std::unique_ptr<VoiceStream>> streams;
};

// The voice output's own device and context, made current on a thread while a scope of
// it lives (the sample manager's context is left as it is).
class VoiceOutputDevice {
public:
    VoiceOutputDevice();  // the default output device; IsOpen tells
    ~VoiceOutputDevice();
    bool IsOpen() const { return context != nullptr; }
    class Scope {
    public:
        explicit Scope(const VoiceOutputDevice& device);
        ~Scope();

    private:
        void* previous = nullptr;
        bool set = false;
    };

private:
    void* device = nullptr;
    void* context = nullptr;
};
