#pragma once
// What the streaming-audio library reads and how it decodes it, on its service thread: a
// stream's bytes come from a file or a web transfer and are decoded as they arrive (WAVE
// by our own parser, MP3 through mpg123's feed interface), so that a stream of any length,
// endless radio among them, plays in bounded memory. Nothing here waits: a read takes what
// has arrived. docs/audio.md, "Server streams".

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/WebClient.h"

namespace streamlib {

// Where a stream's bytes come from.
class StreamInput {
public:
    virtual ~StreamInput() = default;
    // Takes up to n bytes of what has arrived; 0 when nothing has (yet).
    virtual size_t Read(uint8_t* out, size_t n) = 0;
    // The same without taking them.
    virtual size_t Peek(uint8_t* out, size_t n) = 0;
    // How many bytes a read could take now.
    virtual uint64_t Available() const = 0;
    // Nothing more will come: the end of the source, or a failure.
    virtual bool Ended() const = 0;
    // Everything that will come has arrived (reads may still take some).
    virtual bool Arrived() const { return true; }
    virtual bool Failed() const { return false; }
    // The byte of the source the next read returns.
    virtual uint64_t Position() const = 0;
    // Reads on from that byte of the source.
    virtual void Seek(uint64_t byte) = 0;
    // The source's length in bytes, 0 while unknown (or endless).
    virtual uint64_t Size() const = 0;
    // Drops up to n bytes; how many were there.
    size_t Skip(size_t n);
};

// A file, read as the decoder asks.
class FileInput : public StreamInput {
public:
    explicit FileInput(const std::string& path);
    ~FileInput() override;
    bool IsOpen() const { return file_ != nullptr; }
    size_t Read(uint8_t* out, size_t n) override;
    size_t Peek(uint8_t* out, size_t n) override;
    uint64_t Available() const override { return size_ > position_ ? size_ - position_ : 0; }
    bool Ended() const override { return !file_ || position_ >= size_; }
    uint64_t Position() const override { return position_; }
    void Seek(uint64_t byte) override;
    uint64_t Size() const override { return size_; }

private:
    std::FILE* file_ = nullptr;
    uint64_t size_ = 0;
    uint64_t position_ = 0;
};

struct NetSettings {
    std::string agent;  // a secret of the configuration: never logged
    std::string caFile;
    std::chrono::milliseconds timeout{10000};  // to connect, and without data
};

// An http or https transfer into a ring of fixed size, on the service thread's transfer
// set (a CURLM*): when the ring is full the transfer pauses until the decoder has taken
// enough. A start past byte 0 asks for a range; a server that sends the whole body has its
// first bytes dropped.
class NetInput : public StreamInput {
public:
    static constexpr size_t kRingBytes = 256u << 10;

    NetInput(void* multi, NetSettings settings, std::string url);
    ~NetInput() override;  // the transfer is cancelled
    size_t Read(uint8_t* out, size_t n) override;
    size_t Peek(uint8_t* out, size_t n) override;
    uint64_t Available() const override { return count_; }
    bool Ended() const override { return done_ && count_ == 0; }
    bool Arrived() const override { return done_; }
    bool Failed() const override { return failed_; }
    uint64_t Position() const override { return position_; }
    void Seek(uint64_t byte) override;
    uint64_t Size() const override { return size_; }
    // Starts again on another address, from its start (a playlist's entry).
    void Retarget(std::string url);
    // The service thread's transfer set reports this transfer finished.
    void Finished(int curlCode);
    // The failure for the log: the error's name and the status ("timeout, status 200").
    std::string FailureText() const;
    long Status() const { return status_; }

private:
    void Start(uint64_t from);
    void Stop();
    friend struct NetCallbacks;

    void* multi_;
    void* easy_ = nullptr;
    NetSettings settings_;
    std::string url_;
    std::vector<uint8_t> ring_;
    size_t head_ = 0;
    size_t count_ = 0;
    uint64_t position_ = 0;  // of the ring's first byte
    uint64_t size_ = 0;
    uint64_t from_ = 0;      // the byte asked for
    uint64_t dropping_ = 0;  // bytes before it that a whole body brings
    bool answered_ = false;
    bool paused_ = false;
    bool done_ = false;
    bool failed_ = false;
    bool stalled_ = false;
    long status_ = 0;
    foundation::WebError error_ = foundation::WebError::None;
    std::chrono::steady_clock::time_point lastData_;
    int64_t lastCount_ = 0;
};

// What a stream's first bytes are.
enum class StreamKind { NeedMore, Wave, Mp3, Playlist, Unknown };
// `complete`: no more bytes will come.
StreamKind SniffStream(const uint8_t* head, size_t n, bool complete);
// The http and https entries of an M3U or PLS playlist, in order.
std::vector<std::string> ParsePlaylist(std::string_view text);

// Decodes one stream's bytes into interleaved 16-bit samples as they arrive.
class StreamDecoder {
public:
    enum Result { kDecoded, kNeedMore, kEnd, kBad };
    virtual ~StreamDecoder() = default;
    // Reads the header up to the first audio: kDecoded once rate and channels are known.
    virtual Result ReadFormat(StreamInput& in) = 0;
    // Up to maxFrames frames into out (room for two channels); kDecoded when any came.
    virtual Result Decode(StreamInput& in, int16_t* out, size_t maxFrames, size_t* frames) = 0;
    // The input was moved to byte (one Align gave): decoding goes on from there.
    virtual void Restart(const StreamInput& in) = 0;
    // The source byte that the decoded output has reached.
    virtual uint64_t Consumed(const StreamInput& in) const = 0;
    // The nearest byte at or before `byte` where decoding can start.
    virtual uint64_t Align(uint64_t byte) const { return byte; }
    // The most frames one Decode call needs room for at once.
    virtual size_t MinFrames() const { return 1; }
    // Decoding starts on whole blocks of this many bytes from AudioStart.
    virtual uint64_t BlockBytes() const { return 1; }
    uint32_t Rate() const { return rate_; }
    uint32_t Channels() const { return channels_; }
    uint64_t AudioStart() const { return audioStart_; }
    // Source bytes per second of audio; 0 while unknown.
    double BytesPerSecond() const { return bytesPerSecond_; }

protected:
    uint32_t rate_ = 0;
    uint32_t channels_ = 0;
    uint64_t audioStart_ = 0;
    double bytesPerSecond_ = 0;
};

// A decoder for a kind of stream (WAVE or MP3), else null.
std::unique_ptr<StreamDecoder> MakeStreamDecoder(StreamKind kind);

}  // namespace streamlib
