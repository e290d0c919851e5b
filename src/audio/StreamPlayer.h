#pragma once
// A stream player: one decoder played through two OpenAL sources (left, right) fed by four
// rotating buffer pairs that the "AudioLoader" thread fills. Open, Close, Update, Start and
// GetLengthMs run on mainThread; the loader decodes and seeks.

#include <cstdint>
#include <deque>
#include <mutex>

class IDecoder;

class CStreamPlayer {
public:
    CStreamPlayer() = default;
    ~CStreamPlayer();
    CStreamPlayer(const CStreamPlayer&) = delete;
    CStreamPlayer& operator=(const CStreamPlayer&) = delete;

    // The sample manager's two sources and eight buffers for this player.
    void Bind(const uint32_t* sources, const uint32_t* buffers);
    // Picks the decoder by extension; false when already open, unknown or not accepted.
    bool Open(const char* path, uint32_t vbRate);
    uint32_t GetLengthMs();
    void Close();
    void Update();
    void Start();
    bool IsOpen() const { return m_open; }
    bool IsPlaying() const { return m_playing; }
    IDecoder* Decoder() const { return m_decoder; }
    const char* Path() const { return m_path; }
    // Buffer pairs queued on the sources at the last Update.
    int QueuedPairs() const { return m_queuedPairs; }
    int32_t loopCount = 1;

    // The loader's turn: decodes one chunk into each waiting buffer pair.
    void Fill();

private:
    char m_path[512] = {};
    uint32_t m_sources[2] = {};
    uint32_t m_buffers[8] = {};
    bool m_playing = false;
    bool m_open = false;
    bool m_atEnd = false;
    int m_queuedPairs = 0;
    std::mutex m_lock;
    std::deque<int> m_fillQueue;
    std::mutex m_filledLock;
    std::deque<int> m_filledQueue;
    bool m_seekRequested = false;
    uint32_t m_seekMs = 0;
    void* m_sampleBuffer = nullptr;
    uint32_t m_sampleBufferSize = 0;
    IDecoder* m_decoder = nullptr;
};
