// The streaming-audio library's inputs and decoders (see StreamSources.h).
//   1. Files
//   2. Web transfers into a ring
//   3. Telling what a stream is; playlists
//   4. WAVE
//   5. MP3 through mpg123's feed interface
#include "src/audio/StreamSources.h"

#include <curl/curl.h>
#include <mpg123.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "src/audio/AudioDecoders.h"

namespace streamlib {

// Works through Read, so the position and ring bookkeeping of each input stay right. It stops at
// the first empty read and may return less than n, even 0. Callers therefore keep the remainder in
// skipLeft_ or tagLeft_ and come back for it.
size_t StreamInput::Skip(size_t n)
{
    uint8_t scratch[4096];
    size_t skipped = 0;
    while (skipped < n) {
        const size_t got = Read(scratch, std::min(sizeof scratch, n - skipped));
        if (got == 0)
            break;
        skipped += got;
    }
    return skipped;
}

// ---- 1. Files ----

FileInput::FileInput(const std::string& path)
{
    file_ = std::fopen(path.c_str(), "rbe");
    struct stat info {};
    // Only a regular file is kept, because st_size becomes the end that Available, Ended and Seek
    // work with. A directory or a device leaves file_ null, which reads as an ended, empty input.
    if (file_ && (fstat(fileno(file_), &info) != 0 || !S_ISREG(info.st_mode))) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (file_)
        size_ = uint64_t(info.st_size);
}

FileInput::~FileInput()
{
    if (file_)
        std::fclose(file_);
}

size_t FileInput::Read(uint8_t* out, size_t n)
{
    if (!file_)
        return 0;
    const size_t got = std::fread(out, 1, n, file_);
    position_ += got;
    // After a short read Ended turns true and Available falls to 0, even when the size taken at
    // opening promised more.
    if (got < n)
        position_ = size_;  // a file that shrank ends here
    return got;
}

size_t FileInput::Peek(uint8_t* out, size_t n)
{
    if (!file_)
        return 0;
    // The read moves the stdio position, so it is put back to position_ afterwards. The seek also
    // clears the end-of-file flag that a short peek sets.
    const size_t got = std::fread(out, 1, n, file_);
    fseeko(file_, off_t(position_), SEEK_SET);
    return got;
}

void FileInput::Seek(uint64_t byte)
{
    // A target past the end is clamped to the size, so the input then simply reports Ended.
    position_ = std::min(byte, size_);
    if (file_)
        fseeko(file_, off_t(position_), SEEK_SET);
}

// ---- 2. Web transfers ----

namespace {
// A paused transfer goes on once the ring has this much room (more than libcurl hands
// over at once).
constexpr size_t kResumeRoom = 64u << 10;
// The socket's receive buffer: what the system holds for a stream besides the ring.
constexpr int kSocketBuffer = 256 << 10;

bool Delivers(long status) { return status == 200 || status == 206; }
}  // namespace

// The callbacks libcurl makes while the transfer set is driven. The user pointer is the NetInput
// itself, so its transfer must be stopped before the object goes away.
struct NetCallbacks {
    static size_t OnWrite(char* data, size_t size, size_t count, void* user)
    {
        auto* in = static_cast<NetInput*>(user);
        const size_t n = size * count;
        // Runs once per transfer, on the first body bytes. libcurl hands over a paused chunk a
        // second time, and answered_ keeps that from setting dropping_ anew.
        if (!in->answered_) {
            in->answered_ = true;
            curl_easy_getinfo(static_cast<CURL*>(in->easy_), CURLINFO_RESPONSE_CODE, &in->status_);
            if (!Delivers(in->status_))
                return 0;  // an error page is no sound: the transfer ends
            // A server that ignores the range sends the whole body: its first bytes go.
            in->dropping_ = in->status_ == 206 ? 0 : in->from_;
            // A 206 reply gives only the length of the remainder, so the start is added: from_
            // 1000 and length 500 make a size of 1500. A missing or zero length leaves size_ at 0,
            // meaning unknown.
            curl_off_t length = -1;
            curl_easy_getinfo(static_cast<CURL*>(in->easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (length > 0)
                in->size_ = (in->status_ == 206 ? in->from_ : 0) + uint64_t(length);
        }
        // With from_ at 20000 and a whole body in chunks of 16384, the first chunk is dropped
        // entirely and leaves 3616 to drop. The second then loses 3616 bytes and keeps 12768.
        const size_t dropped = size_t(std::min<uint64_t>(in->dropping_, n));
        const size_t keep = n - dropped;
        // This test must come before any change to dropping_, count_ or the ring. After a pause
        // libcurl delivers the same chunk again in full, so a partly stored chunk would be heard
        // twice.
        if (keep > in->ring_.size() - in->count_) {
            in->paused_ = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        in->dropping_ -= dropped;
        const uint8_t* from = reinterpret_cast<const uint8_t*>(data) + dropped;
        // Takes at most two passes: one up to the end of the ring and one from its start. With the
        // write point at 260000 in the ring of 262144, the first piece is at most 2144 bytes.
        // Unread bytes are not overwritten, since the room was checked above.
        for (size_t left = keep; left > 0;) {
            const size_t tail = (in->head_ + in->count_) % in->ring_.size();
            const size_t piece = std::min(left, in->ring_.size() - tail);
            std::memcpy(in->ring_.data() + tail, from, piece);
            in->count_ += piece;
            from += piece;
            left -= piece;
        }
        // The dropped bytes count as handled too; any other count would make libcurl abort the
        // transfer.
        return n;
    }

    // Any bytes received keep the transfer alive; a transfer we paused is never stalled.
    static int OnProgress(void* user, curl_off_t, curl_off_t now, curl_off_t, curl_off_t)
    {
        auto* in = static_cast<NetInput*>(user);
        const auto clock = std::chrono::steady_clock::now();
        if (now != in->lastCount_ || in->paused_) {
            in->lastCount_ = now;
            in->lastData_ = clock;
        } else if (clock - in->lastData_ > in->settings_.timeout) {
            // The flag is set before the abort so that Finished can report a timeout. libcurl
            // itself only says that a callback stopped the transfer. Start sets lastData_, so a
            // server that never answers is caught as well.
            in->stalled_ = true;
            return 1;
        }
        return 0;
    }

    // libcurl calls this between creating the socket and connecting it, when the buffer size can
    // still shape the TCP window that is offered. A refused size is ignored and the transfer goes
    // on.
    static int OnSocket(void*, curl_socket_t fd, curlsocktype)
    {
        const int bytes = kSocketBuffer;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
        return CURL_SOCKOPT_OK;
    }
};

NetInput::NetInput(void* multi, NetSettings settings, std::string url)
    : multi_(multi), settings_(std::move(settings)), url_(std::move(url)), ring_(kRingBytes)
{
    Start(0);
}

NetInput::~NetInput() { Stop(); }

// Resets everything that belongs to one transfer and throws away what the ring held. Any earlier
// handle must have gone through Stop first, because easy_ is overwritten here. The position is
// already `from` before the server has answered.
void NetInput::Start(uint64_t from)
{
    head_ = count_ = 0;
    position_ = from_ = from;
    dropping_ = 0;
    size_ = 0;
    answered_ = paused_ = done_ = failed_ = stalled_ = false;
    status_ = 0;
    error_ = foundation::WebError::None;
    lastData_ = std::chrono::steady_clock::now();
    lastCount_ = 0;
    CURL* easy = curl_easy_init();
    if (!easy) {
        // No transfer was added, so Finished will not be called for it. The end state is set here,
        // or the reader would wait forever.
        done_ = failed_ = true;
        error_ = foundation::WebError::Transport;
        return;
    }
    easy_ = easy;
    const long timeoutMs = long(settings_.timeout.count());
    curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is not followed: its status is not one that Delivers accepts, so the transfer
    // ends as failed with that status in FailureText.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings_.caFile.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, settings_.caFile.c_str());
    if (!settings_.agent.empty())
        curl_easy_setopt(easy, CURLOPT_USERAGENT, settings_.agent.c_str());
    // Limits only the connecting phase. There is no limit on the whole transfer, which would cut
    // off an endless stream; silence after connecting is caught by OnProgress.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    // Each transfer has a connection of its own, closed with it.
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, NetCallbacks::OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, NetCallbacks::OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    // libcurl leaves the progress callback uncalled unless this is 0, and the stall check lives
    // there.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, NetCallbacks::OnSocket);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    // An open-ended range, such as "5000-" for byte 5000. libcurl copies the string, so the
    // temporary may die after the call.
    if (from > 0)
        curl_easy_setopt(easy, CURLOPT_RANGE, (std::to_string(from) + "-").c_str());
    curl_multi_add_handle(static_cast<CURLM*>(multi_), easy);
}

// Does nothing without a handle, so Finished, Seek and the destructor can each call it. The handle
// must leave the transfer set before it is cleaned up.
void NetInput::Stop()
{
    if (!easy_)
        return;
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(easy_));
    curl_easy_cleanup(static_cast<CURL*>(easy_));
    easy_ = nullptr;
}

// Always makes a new request, even when the byte is already in the ring. The buffered bytes are
// lost and done_ and failed_ are cleared, so an ended input can be read again.
void NetInput::Seek(uint64_t byte)
{
    Stop();
    Start(byte);
}

void NetInput::Retarget(std::string url)
{
    url_ = std::move(url);
    Stop();
    Start(0);
}

void NetInput::Finished(int curlCode)
{
    // A reply without a body never reaches OnWrite, so its status is still to be fetched, and that
    // must happen before Stop frees the handle.
    if (!answered_ && easy_)
        curl_easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_RESPONSE_CODE, &status_);
    // When OnWrite refuses an error page, libcurl reports a write error. That case is kept out of
    // this branch: a 404 with a body ends as failed with error_ None, and the status tells the
    // reason. A 200 with an empty body is no failure.
    if (curlCode != CURLE_OK && !(answered_ && !Delivers(status_))) {
        failed_ = true;
        error_ = stalled_ || curlCode == CURLE_OPERATION_TIMEDOUT ? foundation::WebError::Timeout
                                                                   : foundation::WebError::Transport;
    } else if (!Delivers(status_)) {
        failed_ = true;
    }
    done_ = true;
    // Removing the handle invalidates the libcurl message that announced the end, so the caller
    // must not use that message after this call. Bytes still in the ring stay readable.
    Stop();
}

std::string NetInput::FailureText() const
{
    return std::string(foundation::WebErrorName(error_)) + ", status " + std::to_string(status_);
}

size_t NetInput::Peek(uint8_t* out, size_t n)
{
    n = std::min(n, count_);
    for (size_t i = 0; i < n; ++i)
        out[i] = ring_[(head_ + i) % ring_.size()];
    return n;
}

size_t NetInput::Read(uint8_t* out, size_t n)
{
    n = std::min(n, count_);
    for (size_t done = 0; done < n;) {
        const size_t piece = std::min(n - done, ring_.size() - head_);
        std::memcpy(out + done, ring_.data() + head_, piece);
        head_ = (head_ + piece) % ring_.size();
        done += piece;
    }
    count_ -= n;
    position_ += n;
    // Resuming waits for kResumeRoom so that the transfer doesn't stop and go with every small
    // read. count_ and paused_ must be up to date first, because curl_easy_pause may call OnWrite
    // before it returns, and that may pause again.
    if (paused_ && easy_ && ring_.size() - count_ >= kResumeRoom) {
        paused_ = false;
        lastData_ = std::chrono::steady_clock::now();
        curl_easy_pause(static_cast<CURL*>(easy_), CURLPAUSE_CONT);
    }
    return n;
}

// ---- 3. Telling what a stream is ----

namespace {

// Only `text` is lowered, so `prefix` has to be given in lower case. The cast matters because
// std::tolower is undefined for negative char values.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

bool IsWebEntry(std::string_view text) { return StartsWithNoCase(text, "http://") || StartsWithNoCase(text, "https://"); }

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// Enough of a text's start to tell a playlist.
constexpr size_t kSniffBytes = 64;

}  // namespace

// The binary signatures are tested first, and text only when none fits. NeedMore is returned only
// while `complete` is false, so a short stream that has ended always gets a final answer.
StreamKind SniffStream(const uint8_t* head, size_t n, bool complete)
{
    if (n < 4 && !complete)
        return StreamKind::NeedMore;
    if (n >= 4 && std::memcmp(head, "RIFF", 4) == 0) {
        if (n < 12)
            return complete ? StreamKind::Unknown : StreamKind::NeedMore;
        return std::memcmp(head + 8, "WAVE", 4) == 0 ? StreamKind::Wave : StreamKind::Unknown;
    }
    if (n >= 3 && std::memcmp(head, "ID3", 3) == 0)
        return StreamKind::Mp3;
    // An MPEG audio frame starts with eleven set bits: all of the first byte and the top three of
    // the second. FF FB passes, since FB & E0 is E0.
    if (n >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0)
        return StreamKind::Mp3;
    // Text may begin with a byte order mark and blank space, so a playlist is judged only on 64
    // bytes or on everything there is.
    if (n < kSniffBytes && !complete)
        return StreamKind::NeedMore;
    std::string_view text(reinterpret_cast<const char*>(head), n);
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    text = Trim(text);
    if (StartsWithNoCase(text, "[playlist]") || StartsWithNoCase(text, "#") || IsWebEntry(text))
        return StreamKind::Playlist;
    return StreamKind::Unknown;
}

// The first line that isn't empty decides the format: "[playlist]" means PLS, anything else is
// read as M3U. Entries that are not web addresses, such as relative paths, are left out, and
// duplicates stay.
std::vector<std::string> ParsePlaylist(std::string_view text)
{
    std::vector<std::string> entries;
    bool pls = false;
    bool first = true;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        // The last line may lack a newline. npos + 1 would wrap to 0 and remove nothing, so that
        // case takes the whole rest and ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (first && line.substr(0, 3) == "\xEF\xBB\xBF")
            line = Trim(line.substr(3));
        if (line.empty())
            continue;
        if (first)
            pls = StartsWithNoCase(line, "[playlist]");
        first = false;
        if (pls) {
            // FileN=address
            const size_t equals = line.find('=');
            if (equals == std::string_view::npos || !StartsWithNoCase(line, "file"))
                continue;
            line = Trim(line.substr(equals + 1));
        } else if (line.front() == '#') {
            continue;
        }
        if (IsWebEntry(line))
            entries.emplace_back(line);
    }
    return entries;
}

// ---- 4. WAVE ----

namespace {

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24)); }

// Chunks before the audio (lists, markers) that a stream may skip over in all.
constexpr uint64_t kMaxSkippedHeader = 1u << 20;

// Walks the chunks as a resumable parser. Headers are peeked and consumed only once they are
// complete, and the members remember the progress, so ReadFormat can return kNeedMore at any point
// and be called again.
class WaveDecoder : public StreamDecoder {
public:
    Result ReadFormat(StreamInput& in) override
    {
        while (!inData_) {
            while (skipLeft_ > 0) {
                const size_t skipped = in.Skip(size_t(std::min<uint64_t>(skipLeft_, 1u << 16)));
                if (skipped == 0)
                    return in.Arrived() ? kBad : kNeedMore;
                skipLeft_ -= skipped;
            }
            uint8_t header[48];
            const size_t need = riffRead_ ? 8 : 12;
            if (in.Peek(header, need) < need)
                return in.Arrived() ? kBad : kNeedMore;
            if (!riffRead_) {
                if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
                    return kBad;
                in.Skip(12);
                riffRead_ = true;
                continue;
            }
            const uint32_t length = Le32(header + 4);
            if (std::memcmp(header, "fmt ", 4) == 0) {
                // The upper limit of 40 also keeps the chunk with its 8-byte header within the 48
                // bytes of `header`.
                if (length < 16 || length > 40)
                    return kBad;
                if (in.Peek(header, 8 + length) < 8 + length)
                    return in.Arrived() ? kBad : kNeedMore;
                if (!ReadFmt(header + 8))
                    return kBad;
                // RIFF pads chunks of odd length with one byte that the length doesn't count,
                // hence length & 1 here and below.
                in.Skip(8 + length + (length & 1));
            } else if (std::memcmp(header, "data", 4) == 0) {
                if (!fmtRead_)
                    return kBad;
                in.Skip(8);
                audioStart_ = in.Position();
                // A length of 0 or all ones: a WAVE written as it plays, without an end.
                dataEnd_ = length == 0 || length == 0xFFFFFFFFu ? 0 : audioStart_ + length;
                inData_ = true;
            } else {
                // The total runs over all skipped chunks, so many small ones reach the limit as
                // well. The sum is made in 64 bits, as a length near 4 GiB would wrap in 32.
                skipped_ += 8ull + length + (length & 1);
                if (skipped_ > kMaxSkippedHeader)
                    return kBad;
                // Includes the 8 header bytes, which so far were only peeked.
                skipLeft_ = 8ull + length + (length & 1);
            }
        }
        return kDecoded;
    }

    Result Decode(StreamInput& in, int16_t* out, size_t maxFrames, size_t* frames) override
    {
        *frames = 0;
        // A partial block at the end of the data is dropped.
        if (DataLeft(in) < blockAlign_)
            return kEnd;
        if (format_ == 1) {
            // Rounds down to whole frames: with 1003 bytes available in 16-bit stereo, 1000 are
            // read and give 250 frames. The samples go into `out` unconverted, which relies on a
            // little-endian machine.
            const uint64_t bytes = std::min<uint64_t>({uint64_t(maxFrames) * blockAlign_, DataLeft(in), in.Available()});
            const size_t whole = size_t(bytes / blockAlign_ * blockAlign_);
            if (whole == 0)
                return in.Arrived() ? kEnd : kNeedMore;
            in.Read(reinterpret_cast<uint8_t*>(out), whole);
            *frames = whole / blockAlign_;
            return kDecoded;
        }
        // Blocks are decoded only whole. The caller must offer at least MinFrames frames, or the
        // loop never runs and the result is kNeedMore although data is there.
        while (*frames + samplesPerBlock_ <= maxFrames && DataLeft(in) >= blockAlign_ &&
               in.Available() >= blockAlign_) {
            in.Read(block_.data(), blockAlign_);
            ImaAdpcm_DecodeBlock(block_.data(), channels_, samplesPerBlock_, out + *frames * channels_, channels_, 1);
            *frames += samplesPerBlock_;
        }
        if (*frames > 0)
            return kDecoded;
        return in.Arrived() || DataLeft(in) < blockAlign_ ? kEnd : kNeedMore;
    }

    // Nothing to reset: PCM frames and ADPCM blocks each decode on their own, and the data left is
    // worked out from the input's position.
    void Restart(const StreamInput&) override {}
    uint64_t Consumed(const StreamInput& in) const override { return in.Position(); }
    // With the audio at byte 44 and blocks of 4, byte 51 becomes 44 + 7 / 4 * 4 = 48. A byte past
    // the data isn't clamped; DataLeft is then 0 and Decode returns kEnd.
    uint64_t Align(uint64_t byte) const override
    {
        if (byte <= audioStart_)
            return audioStart_;
        return audioStart_ + (byte - audioStart_) / blockAlign_ * blockAlign_;
    }
    size_t MinFrames() const override { return samplesPerBlock_; }
    uint64_t BlockBytes() const override { return blockAlign_; }

private:
    uint64_t DataLeft(const StreamInput& in) const
    {
        if (dataEnd_ == 0)
            return UINT64_MAX;
        return dataEnd_ > in.Position() ? dataEnd_ - in.Position() : 0;
    }

    bool ReadFmt(const uint8_t* p)
    {
        format_ = Le16(p);
        channels_ = Le16(p + 2);
        rate_ = Le32(p + 4);
        blockAlign_ = Le16(p + 12);
        const uint16_t bits = Le16(p + 14);
        if (channels_ < 1 || channels_ > 2 || rate_ < 1000 || rate_ > 192000)
            return false;
        if (format_ == 1) {
            if (bits != 16)
                return false;
            // For PCM the block size is computed from the channels, and the one in the header is
            // ignored.
            blockAlign_ = channels_ * 2;
            samplesPerBlock_ = 1;
        } else if (format_ == 0x11 || format_ == 0x69) {
            format_ = 0x11;
            // Larger blocks than any encoder writes would make the decode buffers large.
            if (blockAlign_ < channels_ * 4 + 4 || blockAlign_ > 4096)
                return false;
            // A mono block of 512 bytes gives 512 * 2 - 7 = 1017 samples. These need 127 groups of
            // 4 bytes after the 4-byte header, exactly 512. A block of 37 gives 67 samples and 9
            // groups, so 40 bytes, and is refused: decoding it would read past block_.
            samplesPerBlock_ = (blockAlign_ / channels_) * 2 - 7;
            const uint32_t groups = (samplesPerBlock_ - 1 + 7) / 8;
            if (channels_ * 4 + groups * channels_ * 4 > blockAlign_)
                return false;
            block_.resize(blockAlign_);
        } else {
            return false;
        }
        // The source rate rather than the decoded one: 22050 Hz with 512 bytes per 1017 samples is
        // about 11101 bytes per second.
        bytesPerSecond_ = double(rate_) * blockAlign_ / samplesPerBlock_;
        fmtRead_ = true;
        return true;
    }

    bool riffRead_ = false;
    bool fmtRead_ = false;
    bool inData_ = false;
    uint64_t skipLeft_ = 0;
    uint64_t skipped_ = 0;
    uint16_t format_ = 0;
    uint32_t blockAlign_ = 1;
    uint32_t samplesPerBlock_ = 1;
    uint64_t dataEnd_ = 0;  // 0: to the end of the input
    std::vector<uint8_t> block_;
};

// ---- 5. MP3 ----

// Input fed but not yet decoded that mpg123 may hold: past it, the bytes are no MP3.
constexpr long kMaxHeldInput = 256 << 10;
constexpr size_t kFeedBytes = 16u << 10;

// mpg123 is asked first, and Feed passes on more input only when it reports a need for it.
// ReadFormat must have returned kDecoded before Decode or Restart is used, since only ReadFormat
// checks for a null handle.
class Mp3Decoder : public StreamDecoder {
public:
    Mp3Decoder()
    {
        handle_ = static_cast<mpg123_handle*>(Mp3_NewSigned16Handle());
        if (handle_ && mpg123_open_feed(handle_) != MPG123_OK) {
            mpg123_delete(handle_);
            handle_ = nullptr;
        }
    }
    ~Mp3Decoder() override
    {
        if (handle_)
            mpg123_delete(handle_);
    }

    Result ReadFormat(StreamInput& in) override
    {
        if (!handle_)
            return kBad;
        if (const Result tag = SkipTag(in); tag != kDecoded)
            return tag == kEnd ? kBad : tag;
        for (;;) {
            long rate = 0;
            int channels = 0, encoding = 0;
            const int result = mpg123_getformat(handle_, &rate, &channels, &encoding);
            if (result == MPG123_OK) {
                if (rate <= 0 || channels < 1 || channels > 2)
                    return kBad;
                rate_ = uint32_t(rate);
                channels_ = uint32_t(channels);
                ReadBitrate();
                return kDecoded;
            }
            if (result != MPG123_NEED_MORE)
                return kBad;
            // Input that ends before any format was found is no playable stream, so kEnd becomes
            // kBad here; in Decode it is a normal end.
            if (const Result fed = Feed(in); fed != kDecoded)
                return fed == kEnd ? kBad : fed;
        }
    }

    Result Decode(StreamInput& in, int16_t* out, size_t maxFrames, size_t* frames) override
    {
        *frames = 0;
        // Each pass either gives samples, takes more input or ends; the bound is a guard.
        for (int pass = 0; pass < 64; ++pass) {
            size_t done = 0;
            const int result =
                mpg123_read(handle_, reinterpret_cast<unsigned char*>(out), maxFrames * channels_ * 2, &done);
            // Samples are handed out before the result is looked at, because mpg123 can return
            // some together with a request for more input. That condition shows up again on the
            // next call.
            if (done > 0) {
                *frames = done / (2 * channels_);
                if (bytesPerSecond_ == 0)
                    ReadBitrate();
                return kDecoded;
            }
            // mpg123 also announces a format that is the same as before, for instance after
            // Restart, so only a real difference ends the stream.
            if (result == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg123_getformat(handle_, &rate, &channels, &encoding);
                if (uint32_t(rate) != rate_ || uint32_t(channels) != channels_)
                    return kBad;  // a stream that changes its format midway ends there
                continue;
            }
            if (result == MPG123_DONE)
                return kEnd;
            if (result == MPG123_NEED_MORE) {
                if (const Result fed = Feed(in); fed != kDecoded)
                    return fed;
                continue;
            }
            if (result != MPG123_OK)
                return kBad;
        }
        return kNeedMore;
    }

    // Reopening the feed discards input and decoder state from the old place. base_ and fed_ start
    // over with it, or Consumed would mix the two positions.
    void Restart(const StreamInput& in) override
    {
        mpg123_close(handle_);
        mpg123_open_feed(handle_);
        base_ = in.Position();
        fed_ = 0;
    }

    // With base_ 1000, 32768 bytes fed and 5000 still held, the decoded output has reached byte
    // 28768.
    uint64_t Consumed(const StreamInput&) const override
    {
        const uint64_t held = uint64_t(Held());
        return base_ + (fed_ > held ? fed_ - held : 0);
    }
    uint64_t Align(uint64_t byte) const override { return std::max(byte, audioStart_); }

private:
    long Held() const
    {
        long held = 0;
        double unused = 0;
        mpg123_getstate(handle_, MPG123_BUFFERFILL, &held, &unused);
        return held;
    }

    Result Feed(StreamInput& in)
    {
        // mpg123 goes on asking for input while it searches for a frame, so data without one would
        // pile up without this limit.
        if (Held() > kMaxHeldInput)
            return kBad;
        const size_t got = in.Read(feed_, sizeof feed_);
        if (got == 0)
            return in.Arrived() ? kEnd : kNeedMore;
        mpg123_feed(handle_, feed_, got);
        fed_ += got;
        return kDecoded;
    }

    // An ID3v2 tag at the start is skipped here: mpg123's feed would hold all of it.
    Result SkipTag(StreamInput& in)
    {
        if (!tagChecked_) {
            uint8_t header[10];
            const size_t got = in.Peek(header, sizeof header);
            if (got < sizeof header && !in.Arrived())
                return kNeedMore;
            tagChecked_ = true;
            const bool syncSafe = got == sizeof header && ((header[6] | header[7] | header[8] | header[9]) & 0x80) == 0;
            if (syncSafe && std::memcmp(header, "ID3", 3) == 0) {
                // Each size byte carries 7 bits: 00 00 02 01 is 2 * 128 + 1 = 257. The 10-byte
                // header isn't counted in it, nor is the 10-byte footer that flag 0x10 announces,
                // so 267 or 277 bytes are skipped.
                const uint64_t size = (uint64_t(header[6]) << 21) | (header[7] << 14) | (header[8] << 7) | header[9];
                tagLeft_ = 10 + size + ((header[5] & 0x10) ? 10 : 0);
            }
        }
        while (tagLeft_ > 0) {
            const size_t skipped = in.Skip(size_t(std::min<uint64_t>(tagLeft_, 1u << 16)));
            if (skipped == 0)
                return in.Arrived() ? kEnd : kNeedMore;
            tagLeft_ -= skipped;
        }
        // ReadFormat comes through here on every call. Once bytes have been fed the input stands
        // past the start of the audio, so the start is recorded only before the first feed.
        if (fed_ == 0)
            audioStart_ = base_ = in.Position();
        return kDecoded;
    }

    void ReadBitrate()
    {
        mpg123_frameinfo info{};
        // mpg123 gives the bitrate in kilobits per second, and 1000 / 8 = 125 turns it into bytes:
        // 128 becomes 16000. While it is unknown the value stays 0, and Decode tries again.
        if (mpg123_info(handle_, &info) == MPG123_OK && info.bitrate > 0)
            bytesPerSecond_ = info.bitrate * 125.0;
    }

    mpg123_handle* handle_ = nullptr;
    bool tagChecked_ = false;
    uint64_t tagLeft_ = 0;
    uint64_t base_ = 0;  // the source byte where feeding began
    uint64_t fed_ = 0;
    unsigned char feed_[kFeedBytes];
};

}  // namespace

std::unique_ptr<StreamDecoder> MakeStreamDecoder(StreamKind kind)
{
    if (kind == StreamKind::Wave)
        return std::make_unique<WaveDecoder>();
    if (kind == StreamKind::Mp3)
        return std::make_unique<Mp3Decoder>();
    return nullptr;
}

}  // namespace streamlib
