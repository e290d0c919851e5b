#pragma once
// Sound-file decoders: each turns one file into signed 16-bit PCM, a quarter second at a
// time, planar (all of channel 0, then all of channel 1). Made and closed on mainThread;
// decoding, seeking and deleting happen on the thread that decodes.

#include <cstddef>
#include <cstdint>
#include <cstdio>

class IDecoder {
public:
    virtual ~IDecoder() = default;
    virtual bool IsOpen() const = 0;
    virtual void FinishOpen() {}
    virtual uint32_t GetBytesPerSample() const { return 2; }
    virtual uint32_t GetLengthInSamples() = 0;  // per channel
    virtual uint32_t GetRate() const = 0;
    virtual uint32_t GetChannelCount() const = 0;
    virtual void SeekMs(uint32_t ms) = 0;
    virtual uint32_t TellMs() = 0;
    // Writes at most rate / 4 samples per channel; returns the bytes written, 0 at the end.
    virtual uint32_t DecodeChunk(void* buffer) = 0;
};

// RIFF WAVE: 16-bit PCM or IMA ADPCM (format 0x11, 0x69 read as 0x11).
class CWavFile : public IDecoder {
public:
    explicit CWavFile(const char* path);
    ~CWavFile() override;
    bool IsOpen() const override { return m_open; }
    uint32_t GetLengthInSamples() override { return m_totalSamples; }
    uint32_t GetRate() const override { return m_rate; }
    uint32_t GetChannelCount() const override { return m_channels; }
    void SeekMs(uint32_t ms) override;
    uint32_t TellMs() override;
    uint32_t DecodeChunk(void* buffer) override;

private:
    bool ReadHeader(const char* path);
    void Close();
    uint32_t DecodeAdpcm(int16_t* out);
    FILE* m_file = nullptr;
    bool m_open = false;
    uint16_t m_format = 0;
    uint32_t m_channels = 0;
    uint32_t m_rate = 0;
    uint32_t m_blockAlign = 0;
    uint32_t m_samplesPerBlock = 1;
    long m_dataStart = 0;
    uint32_t m_totalSamples = 0;
    uint32_t m_samplesRead = 0;
    uint8_t* m_block = nullptr;
};

// MP3 through mpg123; the file opens on the first FinishOpen.
class CMP3File : public IDecoder {
public:
    explicit CMP3File(const char* path, bool finishNow = true);
    ~CMP3File() override;
    bool IsOpen() const override { return m_open; }
    void FinishOpen() override;
    uint32_t GetLengthInSamples() override;
    uint32_t GetRate() const override { return m_rate; }
    uint32_t GetChannelCount() const override { return m_channels; }
    void SeekMs(uint32_t ms) override;
    uint32_t TellMs() override;
    uint32_t DecodeChunk(void* buffer) override;

protected:
    bool OpenHandle();  // reads the format and fixes the output to it
    void* m_handle = nullptr;  // mpg123_handle*
    char* m_path = nullptr;
    bool m_open = false;
    bool m_finished = false;
    uint32_t m_rate = 0;
    uint32_t m_channels = 0;
};

// MP3 stored with every byte combined with one key byte; read through callbacks.
class CADFFile : public CMP3File {
public:
    explicit CADFFile(const char* path) : CMP3File(path, false) { FinishOpen(); }
    ~CADFFile() override;
    void FinishOpen() override;
    FILE* File() const { return m_file; }
    static constexpr uint8_t kKey = 0x22;

private:
    FILE* m_file = nullptr;
};

// Raw PlayStation ADPCM, two channels interleaved in 8192-byte blocks, rate from the caller.
class CVbFile : public IDecoder {
public:
    CVbFile(const char* path, uint32_t rate);
    ~CVbFile() override;
    bool IsOpen() const override { return m_file != nullptr; }
    uint32_t GetLengthInSamples() override { return m_blocks * 14336; }
    uint32_t GetRate() const override { return m_rate; }
    uint32_t GetChannelCount() const override { return 2; }
    void SeekMs(uint32_t ms) override;
    uint32_t TellMs() override;
    uint32_t DecodeChunk(void* buffer) override;
    uint32_t CurrentBlock() const { return m_block; }
    uint32_t CurrentFrame() const { return m_frame; }

private:
    bool LoadBlock();
    void DecodeFrame(int channel, int16_t* out);
    FILE* m_file = nullptr;
    uint32_t m_rate = 0;
    uint32_t m_blocks = 0;
    uint32_t m_block = 0;
    uint32_t m_frame = 0;
    bool m_loaded = false;
    uint8_t m_data[2][8192] = {};
    double m_history[2][2] = {};
};

// A quiet mpg123 handle (an mpg123_handle*) that gives signed 16-bit samples at the rate
// and channel count (one or two) of what it decodes; null when none could be made.
void* Mp3_NewSigned16Handle();

// One IMA ADPCM block of a WAVE file (a 4-byte header per channel, then groups of eight
// 4-bit samples per channel) into samplesPerBlock samples per channel: sample i of channel
// c goes to out[i * frameStride + c * channelStride].
void ImaAdpcm_DecodeBlock(const uint8_t* block, uint32_t channels, uint32_t samplesPerBlock, int16_t* out,
                          size_t frameStride, size_t channelStride);

// Decoder for a path by its extension (".wav", ".mp3", ".adf", ".vb", any case), or null.
IDecoder* Decoder_ForPath(const char* path, uint32_t vbRate);
