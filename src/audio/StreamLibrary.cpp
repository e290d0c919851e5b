// The streaming-audio library on OpenAL Soft, with its own decoders and web transfers.
//   1. The device and its context (a thread context of ours, so that the sample
//      manager's current context is left alone)
//   2. The service thread: transfers, decoding, buffer queues
//   3. Opening and freeing
//   4. Channel calls
//   5. Recording: a thread delivering the capture device's or a file's samples
#include "src/audio/StreamLibrary.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/WebClient.h"
#include "src/audio/AudioDecoders.h"
#include "src/audio/StreamSources.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/Thread.h"

namespace {

using streamlib::StreamDecoder;
using Clock = std::chrono::steady_clock;

// Each stream queues this many buffers of a quarter second each on its source.
constexpr int kQueueBuffers = 4;
// A playlist's text is read whole up to this size; its first entries are tried in turn.
constexpr size_t kMaxPlaylistBytes = 64u << 10;
constexpr size_t kMaxPlaylistEntries = 4;

struct QueuedBuffer {
    ALuint buffer = 0;
    uint32_t bytes = 0;
    uint64_t sourceStart = 0;  // the source bytes its audio was decoded from
    uint64_t sourceEnd = 0;
};

enum class OpenState { kOpening, kReady, kFailed };

struct Stream {
    uint32_t handle = 0;
    uint32_t flags = 0;
    std::string path;  // a file, or
    std::string url;   // an address
    uint64_t startOffset = 0;

    // Under the library's lock.
    OpenState open = OpenState::kOpening;
    bool closing = false;
    bool played = false;
    bool paused = false;
    bool wantPlay = false;  // plays whenever it has audio
    bool ended = false;     // everything decoded has been played
    bool loop = false;
    bool atStart = true;    // nothing played since it was put at its start
    ALuint source = 0;
    ALuint buffers[kQueueBuffers] = {};
    std::vector<ALuint> freeBuffers;
    std::deque<QueuedBuffer> queued;  // as the source's queue holds them
    uint32_t rate = 0;
    uint32_t channels = 0;  // of the output
    double bytesPerSecond = 0;
    uint64_t startPoint = 0;  // the source byte the stream's audio starts at
    uint64_t alignStep = 1;   // seeks land on whole blocks from the first audio byte
    uint64_t audioStart = 0;
    uint64_t fileBytes = 0;
    uint64_t nextSource = 0;  // where the next queued buffer's audio starts
    bool seekPending = false;
    uint64_t seekTo = 0;
    uint32_t generation = 0;  // counts seeks: audio decoded before one is dropped

    // The service thread's own.
    std::unique_ptr<streamlib::StreamInput> input;
    streamlib::NetInput* net = nullptr;
    std::unique_ptr<StreamDecoder> decoder;
    bool formatKnown = false;
    bool decodeDone = false;
    bool brokeOffLogged = false;
    std::vector<int16_t> scratch;
    size_t bufferFrames = 0;
    bool readingPlaylist = false;
    std::string playlist;
    std::vector<std::string> entries;
    size_t entry = 0;
    Clock::time_point openStarted;
};

struct Library {
    std::recursive_mutex lock;
    std::condition_variable_any changed;  // a stream opened, failed or went
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::map<uint32_t, std::shared_ptr<Stream>> streams;
    uint32_t nextHandle = 1;
    std::string agent;
    std::string caFile;
    uint32_t timeoutMs = 10000;
    float rolloff = 1.0f;
    float doppler = 1.0f;
    // Up: the library may open streams. The device opens with the first stream, so that a
    // game that plays none keeps the output to the sound effects alone.
    bool up = false;
    bool stopping = false;  // Free is joining the service thread
    float listener[12] = {0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 1};  // position, velocity, front, top
    std::thread service;
    CURLM* multi = nullptr;
};

Library& Lib()
{
    static Library library;
    return library;
}

thread_local StreamLibrary::ErrorCode tLastError = StreamLibrary::kOk;

// The thread-context entry points, looked up by name.
PFNALCSETTHREADCONTEXTPROC gSetThreadContext = nullptr;
PFNALCGETTHREADCONTEXTPROC gGetThreadContext = nullptr;

// ---- 1. The device and its context ----

// Makes the library's context current on this thread for the scope, then puts back
// whatever the thread had.
class ContextScope {
public:
    explicit ContextScope(Library& l) : guard(l.lock)
    {
        if (!l.context)
            return;
        previous = gGetThreadContext();
        ok = gSetThreadContext(l.context);
    }
    ~ContextScope()
    {
        if (ok)
            gSetThreadContext(previous);
    }
    bool ok = false;

private:
    std::lock_guard<std::recursive_mutex> guard;
    ALCcontext* previous = nullptr;
};

// A stream the channel calls may use: opened, not being freed.
Stream* Find(Library& l, uint32_t handle)
{
    auto it = l.streams.find(handle);
    if (it == l.streams.end() || it->second->open != OpenState::kReady || it->second->closing)
        return nullptr;
    return it->second.get();
}

void ApplyListener(Library& l)
{
    alListener3f(AL_POSITION, l.listener[0], l.listener[1], l.listener[2]);
    alListener3f(AL_VELOCITY, l.listener[3], l.listener[4], l.listener[5]);
    alListenerfv(AL_ORIENTATION, l.listener + 6);
}

void Wake(Library& l)
{
    if (l.multi)
        curl_multi_wakeup(l.multi);
}

void ServiceLoop();

// Opens the device and its context, and starts the service thread, with the first stream.
bool EnsureService(Library& l)
{
    std::lock_guard<std::recursive_mutex> guard(l.lock);
    if (!l.up || l.stopping)
        return false;
    if (l.service.joinable())
        return true;
    if (!l.context) {
        l.device = alcOpenDevice(nullptr);
        if (!l.device) {
            DebugLog("[Error]: audio streams: no output device\n");
            tLastError = StreamLibrary::kErrorDevice;
            return false;
        }
        l.context = alcCreateContext(l.device, nullptr);
        if (!l.context) {
            DebugLog("[Error]: audio streams: the output device gives no context\n");
            tLastError = StreamLibrary::kErrorDevice;
            alcCloseDevice(l.device);
            l.device = nullptr;
            return false;
        }
        ContextScope scope(l);
        // Level falls with the inverse of the distance past the minimum, down to the maximum.
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        alDopplerFactor(l.doppler);
        ApplyListener(l);
    }
    // The transfer library is set up before the thread that uses it.
    foundation::WebClientGlobalInit();
    if (!l.multi)
        l.multi = curl_multi_init();
    if (!l.multi)
        return false;
    l.service = std::thread(ServiceLoop);
    return true;
}

// ---- 2. The service thread ----

bool IsNetwork(const Stream& s) { return s.net != nullptr; }

// Takes the played buffers off the source.
void ReclaimLocked(Stream& s)
{
    ALint processed = 0;
    alGetSourcei(s.source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && !s.queued.empty(); --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(s.source, 1, &buffer);
        s.freeBuffers.push_back(s.queued.front().buffer);
        s.queued.pop_front();
    }
}

// A source that ran dry is stopped with every buffer played: they go, and it is made ready
// for new ones (a stopped source would count them as played at once).
void RestStoppedLocked(Stream& s)
{
    ALint state = AL_STOPPED;
    alGetSourcei(s.source, AL_SOURCE_STATE, &state);
    if (state != AL_STOPPED)
        return;
    ReclaimLocked(s);
    alSourceRewind(s.source);
}

// Drops everything queued; decoding goes on from sourceByte. `reported` is where the
// position report stands until the first new audio plays.
void SeekLocked(Library& l, Stream& s, uint64_t sourceByte, uint64_t reported)
{
    alSourceStop(s.source);
    alSourcei(s.source, AL_BUFFER, 0);
    alSourceRewind(s.source);
    for (const QueuedBuffer& q : s.queued)
        s.freeBuffers.push_back(q.buffer);
    s.queued.clear();
    ++s.generation;
    s.seekPending = true;
    s.seekTo = sourceByte;
    s.nextSource = reported;
    s.ended = false;
    s.atStart = sourceByte == s.startPoint;
    Wake(l);
}

// Everything of a stream goes; one that was opening has failed.
void Destroy(Library& l, Stream& s)
{
    s.net = nullptr;
    s.input.reset();  // cancels its transfer
    s.decoder.reset();
    {
        ContextScope scope(l);
        if (scope.ok && s.source) {
            alSourceStop(s.source);
            alSourcei(s.source, AL_BUFFER, 0);
            alDeleteSources(1, &s.source);
            alDeleteBuffers(kQueueBuffers, s.buffers);
        }
        s.source = 0;
        s.queued.clear();
        s.freeBuffers.clear();
        if (s.open == OpenState::kOpening)
            s.open = OpenState::kFailed;
        auto it = l.streams.find(s.handle);
        if (it != l.streams.end() && it->second.get() == &s)
            l.streams.erase(it);
    }
    l.changed.notify_all();
}

// An opening that failed: network streams say why (the address is never logged, it may
// carry a key of its owner).
void FailOpening(Library& l, Stream& s, const char* reason)
{
    if (IsNetwork(s)) {
        if (reason)
            DebugLog("[Error]: audio streams: a network stream could not be fetched (%s); stopped\n", reason);
        else
            DebugLog("[Error]: audio streams: a network stream is no sound we play; stopped\n");
    }
    Destroy(l, s);
}

// The source, its buffers and the input.
bool StartStream(Library& l, Stream& s)
{
    {
        ContextScope scope(l);
        if (!scope.ok)
            return false;
        alGetError();
        alGenSources(1, &s.source);
        alGenBuffers(kQueueBuffers, s.buffers);
        if (alGetError() != AL_NO_ERROR)
            return false;
        s.freeBuffers.assign(s.buffers, s.buffers + kQueueBuffers);
        alSourcei(s.source, AL_LOOPING, AL_FALSE);
        alSourcei(s.source, AL_SOURCE_RELATIVE, (s.flags & StreamLibrary::k3D) ? AL_FALSE : AL_TRUE);
        alSource3f(s.source, AL_POSITION, 0, 0, 0);
        alSourcef(s.source, AL_REFERENCE_DISTANCE, 1.0f);
        alSourcef(s.source, AL_MAX_DISTANCE, 1000.0f);
        alSourcef(s.source, AL_ROLLOFF_FACTOR, l.rolloff);
    }
    s.openStarted = Clock::now();
    if (!s.url.empty()) {
        streamlib::NetSettings settings;
        {
            std::lock_guard<std::recursive_mutex> guard(l.lock);
            settings.agent = l.agent;
            settings.caFile = l.caFile;
            settings.timeout = std::chrono::milliseconds(l.timeoutMs);
        }
        auto net = std::make_unique<streamlib::NetInput>(l.multi, settings, s.url);
        s.net = net.get();
        s.input = std::move(net);
        return true;
    }
    auto file = std::make_unique<streamlib::FileInput>(s.path);
    if (!file->IsOpen())
        return false;
    s.input = std::move(file);
    return true;
}

// A network failure while opening: the playlist's next entry, else the end of it.
StreamDecoder::Result NextEntryOrFail(Library& l, Stream& s, const std::string& reason)
{
    if (s.entry + 1 < s.entries.size()) {
        s.decoder.reset();
        s.net->Retarget(s.entries[++s.entry]);
        s.openStarted = Clock::now();
        return StreamDecoder::kNeedMore;
    }
    FailOpening(l, s, reason.c_str());
    return StreamDecoder::kBad;
}

// Up to the stream's format: what the bytes are, a playlist's entry, the header.
// kBad: the stream has been failed (and destroyed).
StreamDecoder::Result Prepare(Library& l, Stream& s)
{
    streamlib::StreamInput& in = *s.input;
    if (s.net && s.net->Failed() && s.net->Available() == 0 && !s.readingPlaylist)
        return NextEntryOrFail(l, s, s.net->FailureText());
    if (s.readingPlaylist) {
        uint8_t chunk[4096];
        while (const size_t got = in.Read(chunk, sizeof chunk)) {
            s.playlist.append(reinterpret_cast<const char*>(chunk), got);
            if (s.playlist.size() > kMaxPlaylistBytes) {
                FailOpening(l, s, nullptr);
                return StreamDecoder::kBad;
            }
        }
        if (!in.Ended())
            return StreamDecoder::kNeedMore;
        if (s.net->Failed()) {
            FailOpening(l, s, s.net->FailureText().c_str());
            return StreamDecoder::kBad;
        }
        s.entries = streamlib::ParsePlaylist(s.playlist);
        if (s.entries.size() > kMaxPlaylistEntries)
            s.entries.resize(kMaxPlaylistEntries);
        s.playlist.clear();
        s.readingPlaylist = false;
        if (s.entries.empty()) {
            FailOpening(l, s, nullptr);
            return StreamDecoder::kBad;
        }
        s.entry = 0;
        s.net->Retarget(s.entries[0]);
        s.openStarted = Clock::now();
        return StreamDecoder::kNeedMore;
    }
    if (!s.decoder) {
        uint8_t head[64];
        const size_t got = in.Peek(head, sizeof head);
        const streamlib::StreamKind kind = streamlib::SniffStream(head, got, in.Arrived());
        if (kind == streamlib::StreamKind::NeedMore)
            return StreamDecoder::kNeedMore;
        // Playlists of addresses only; an entry that is itself a playlist is not followed.
        if (kind == streamlib::StreamKind::Playlist && s.net && s.entries.empty()) {
            s.readingPlaylist = true;
            return Prepare(l, s);
        }
        s.decoder = streamlib::MakeStreamDecoder(kind);
        if (!s.decoder) {
            if (s.net && s.entry + 1 < s.entries.size())
                return NextEntryOrFail(l, s, "");
            FailOpening(l, s, nullptr);
            return StreamDecoder::kBad;
        }
    }
    const StreamDecoder::Result result = s.decoder->ReadFormat(in);
    if (result == StreamDecoder::kNeedMore && s.net && s.net->Failed())
        return NextEntryOrFail(l, s, s.net->FailureText());
    if (result != StreamDecoder::kDecoded) {
        if (result == StreamDecoder::kNeedMore)
            return result;
        FailOpening(l, s, nullptr);
        return StreamDecoder::kBad;
    }
    StreamDecoder& d = *s.decoder;
    s.formatKnown = true;
    s.bufferFrames = std::max<size_t>(d.Rate() / 4, d.MinFrames());
    s.scratch.assign(s.bufferFrames * 2, 0);
    {
        std::lock_guard<std::recursive_mutex> guard(l.lock);
        s.rate = d.Rate();
        s.channels = (s.flags & StreamLibrary::kMono) ? 1 : d.Channels();
        s.bytesPerSecond = d.BytesPerSecond();
        s.audioStart = d.AudioStart();
        s.alignStep = d.BlockBytes();
        s.startPoint = d.Align(std::max<uint64_t>(s.startOffset, d.AudioStart()));
        s.fileBytes = in.Size();
        s.nextSource = s.startOffset;
    }
    // The start offset is a byte of the source: playback starts there.
    if (s.startOffset > d.AudioStart()) {
        in.Seek(s.startPoint);
        d.Restart(in);
    }
    return StreamDecoder::kDecoded;
}

// Puts the decoded frames on the source, unless a seek came since they were decoded.
void QueueDecoded(Library& l, Stream& s, uint32_t generation, size_t frames, uint64_t sourceEnd)
{
    ContextScope scope(l);
    if (!scope.ok || s.generation != generation || s.freeBuffers.empty())
        return;
    RestStoppedLocked(s);
    const ALuint buffer = s.freeBuffers.back();
    s.freeBuffers.pop_back();
    const uint32_t bytes = uint32_t(frames * 2 * s.channels);
    alBufferData(buffer, s.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, s.scratch.data(), ALsizei(bytes),
                 ALsizei(s.rate));
    alSourceQueueBuffers(s.source, 1, &buffer);
    s.queued.push_back({buffer, bytes, s.nextSource, sourceEnd});
    s.nextSource = sourceEnd;
}

// Decodes into the free buffers until they are full, the input has nothing more for now,
// or the stream's audio ends (a looping stream starts over).
void DecodeAhead(Library& l, Stream& s, uint32_t generation)
{
    StreamDecoder& d = *s.decoder;
    const uint32_t inChannels = d.Channels();
    bool loopedEmpty = false;
    while (!s.decodeDone) {
        uint32_t outChannels = 0;
        bool loop = false;
        bool opening = false;
        {
            std::lock_guard<std::recursive_mutex> guard(l.lock);
            if (s.generation != generation || s.freeBuffers.empty())
                return;
            outChannels = s.channels;
            loop = s.loop;
            opening = s.open == OpenState::kOpening;
        }
        size_t frames = 0;
        StreamDecoder::Result result = StreamDecoder::kDecoded;
        while (s.bufferFrames - frames >= d.MinFrames()) {
            size_t got = 0;
            result = d.Decode(*s.input, s.scratch.data() + frames * inChannels, s.bufferFrames - frames, &got);
            frames += got;
            if (result != StreamDecoder::kDecoded)
                break;
        }
        if (outChannels == 1 && inChannels == 2)
            for (size_t i = 0; i < frames; ++i)
                s.scratch[i] = int16_t((int32_t(s.scratch[2 * i]) + s.scratch[2 * i + 1]) / 2);
        if (frames > 0) {
            QueueDecoded(l, s, generation, frames, d.Consumed(*s.input));
            loopedEmpty = false;
        }
        if (result == StreamDecoder::kDecoded)
            continue;
        const bool brokeOff = s.net && s.net->Failed();
        if (result == StreamDecoder::kNeedMore && !brokeOff)
            return;
        if (brokeOff || result == StreamDecoder::kBad) {
            // While opening, the opening fails instead (Settle).
            if (IsNetwork(s) && !s.brokeOffLogged && !opening) {
                s.brokeOffLogged = true;
                DebugLog("[Error]: audio streams: a network stream broke off (%s); it ends\n",
                         brokeOff ? s.net->FailureText().c_str() : "no sound we play");
            }
            s.decodeDone = true;
            return;
        }
        // The end: a looping stream starts over from its start (unless it holds no audio).
        if (!loop || loopedEmpty) {
            s.decodeDone = true;
            return;
        }
        loopedEmpty = true;
        s.input->Seek(s.startPoint);
        d.Restart(*s.input);
        std::lock_guard<std::recursive_mutex> guard(l.lock);
        if (s.generation == generation)
            s.nextSource = s.startOffset;
    }
}

// Plays on after a stall, marks the end, and decides an opening.
void Settle(Library& l, Stream& s)
{
    bool failed = false;
    {
        ContextScope scope(l);
        if (!scope.ok)
            return;
        if (s.wantPlay && !s.paused) {
            ALint state = AL_STOPPED;
            alGetSourcei(s.source, AL_SOURCE_STATE, &state);
            if (state != AL_PLAYING) {
                RestStoppedLocked(s);
                if (!s.queued.empty())
                    alSourcePlay(s.source);
            }
        }
        if (s.decodeDone && s.queued.empty())
            s.ended = true;
        // A transfer that fails before the stream has its first second fails the opening.
        if (s.open == OpenState::kOpening && s.net && s.net->Failed() && s.formatKnown) {
            failed = true;
        } else if (s.open == OpenState::kOpening) {
            // A server that trickles is given twice the time-out (a stall fails the
            // transfer after one): then what has a format plays on as it comes.
            const bool prebuffered = s.freeBuffers.empty() || s.decodeDone;
            const bool late = Clock::now() - s.openStarted > 2 * std::chrono::milliseconds(l.timeoutMs);
            if (prebuffered || late) {
                failed = s.queued.empty() && (s.decodeDone || !s.formatKnown);
                if (!failed) {
                    s.open = OpenState::kReady;
                    l.changed.notify_all();
                }
            }
        }
    }
    if (failed) {
        std::string reason;
        if (s.net)
            reason = s.net->Failed() ? s.net->FailureText() : "timeout, status " + std::to_string(s.net->Status());
        FailOpening(l, s, s.decodeDone && !(s.net && s.net->Failed()) ? nullptr : reason.c_str());
    }
}

void Service(Library& l, Stream& s)
{
    bool seek = false;
    uint64_t seekTo = 0;
    uint32_t generation = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(l.lock);
        if (s.closing) {
            Destroy(l, s);
            return;
        }
        seek = s.seekPending;
        seekTo = s.seekTo;
        s.seekPending = false;
        generation = s.generation;
    }
    if (!s.input && !StartStream(l, s)) {
        Destroy(l, s);
        return;
    }
    if (seek && s.formatKnown) {
        s.input->Seek(seekTo);
        s.decoder->Restart(*s.input);
        s.decodeDone = false;
    }
    {
        ContextScope scope(l);
        if (scope.ok)
            ReclaimLocked(s);
    }
    if (!s.formatKnown) {
        const StreamDecoder::Result result = Prepare(l, s);
        if (result == StreamDecoder::kBad)
            return;
        if (result == StreamDecoder::kNeedMore) {
            Settle(l, s);
            return;
        }
    }
    DecodeAhead(l, s, generation);
    Settle(l, s);
}

// Runs from the first stream until Free: every transfer and every stream's decoding.
void ServiceLoop()
{
    Thread_SetCurrentName("AudioStreams");
    Library& l = Lib();
    CURLM* multi = nullptr;
    std::vector<std::shared_ptr<Stream>> streams;
    for (;;) {
        {
            std::lock_guard<std::recursive_mutex> guard(l.lock);
            if (l.stopping)
                break;
            multi = l.multi;
            streams.clear();
            for (auto& [handle, s] : l.streams)
                streams.push_back(s);
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            void* input = nullptr;
            const CURLcode code = message->data.result;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &input);
            if (input)
                static_cast<streamlib::NetInput*>(input)->Finished(code);
        }
        for (const auto& s : streams)
            Service(l, *s);
        // A turn every 10 ms while streams play (a buffer lasts 250 ms); without streams
        // it sleeps until woken.
        curl_multi_poll(multi, nullptr, 0, streams.empty() ? 1000 : 10, nullptr);
    }
    // The library stops: every stream goes, and an opening waiting for its answer hears it.
    {
        std::lock_guard<std::recursive_mutex> guard(l.lock);
        streams.clear();
        for (auto& [handle, s] : l.streams)
            streams.push_back(s);
    }
    for (const auto& s : streams)
        Destroy(l, *s);
}

// ---- 3. Opening and freeing ----

// Waits for the service thread's answer on the stream's opening.
uint32_t Open(std::string path, std::string url, uint32_t startOffset, uint32_t flags)
{
    Library& l = Lib();
    std::unique_lock<std::recursive_mutex> guard(l.lock);
    if (!EnsureService(l))
        return 0;
    // Streams being freed still hold their memory: an opening waits for them to go.
    auto live = [&] {
        return size_t(std::count_if(l.streams.begin(), l.streams.end(), [](const auto& e) { return !e.second->closing; }));
    };
    l.changed.wait(guard, [&] { return !l.up || l.stopping || l.streams.size() < StreamLibrary::kMaxStreams ||
                                       live() >= StreamLibrary::kMaxStreams; });
    if (!l.up || l.stopping)
        return 0;
    if (l.streams.size() >= StreamLibrary::kMaxStreams) {
        DebugLog("[Error]: audio streams: %u streams play already, the most at once; one more is refused\n",
                 StreamLibrary::kMaxStreams);
        tLastError = StreamLibrary::kErrorLimit;
        return 0;
    }
    auto s = std::make_shared<Stream>();
    s->path = std::move(path);
    s->url = std::move(url);
    s->startOffset = startOffset;
    s->flags = flags;
    while (l.streams.count(l.nextHandle) || l.nextHandle == 0)
        ++l.nextHandle;
    s->handle = l.nextHandle++;
    l.streams[s->handle] = s;
    Wake(l);
    l.changed.wait(guard, [&] { return s->open != OpenState::kOpening; });
    return s->open == OpenState::kReady ? s->handle : 0;
}

bool IsWebAddress(const char* url)
{
    auto startsWith = [&](const char* prefix) {
        for (size_t i = 0; prefix[i]; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i])
                return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

}  // namespace

namespace StreamLibrary {

bool Init()
{
    Library& l = Lib();
    std::lock_guard<std::recursive_mutex> guard(l.lock);
    if (l.up)
        return true;
    if (!alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context")) {
        DebugLog("[Error]: audio streams: the output has no thread contexts\n");
        return false;
    }
    gSetThreadContext = reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
    gGetThreadContext = reinterpret_cast<PFNALCGETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcGetThreadContext"));
    if (!gSetThreadContext || !gGetThreadContext)
        return false;
    // The audio library asserts at exit on a device left open; the game's own shut-down
    // frees the library first, this is for whoever does not.
    static const bool closedAtExit = std::atexit([] { StreamLibrary::Free(); }) == 0;
    (void)closedAtExit;
    l.up = true;
    return true;
}

void Free()
{
    Library& l = Lib();
    std::thread service;
    {
        std::lock_guard<std::recursive_mutex> guard(l.lock);
        l.up = false;
        l.stopping = true;
        service = std::move(l.service);
        Wake(l);
    }
    l.changed.notify_all();
    if (service.joinable())
        service.join();
    std::lock_guard<std::recursive_mutex> guard(l.lock);
    // The service thread has closed every stream.
    if (l.multi) {
        curl_multi_cleanup(l.multi);
        l.multi = nullptr;
    }
    if (l.context) {
        alcDestroyContext(l.context);
        alcCloseDevice(l.device);
        l.context = nullptr;
        l.device = nullptr;
    }
    l.stopping = false;
}

bool IsUp()
{
    Library& l = Lib();
    std::lock_guard<std::recursive_mutex> guard(l.lock);
    return l.up;
}

ErrorCode ErrorGetCode() { return tLastError; }

bool Set3DFactors(float distance, float rolloff, float doppler)
{
    Library& l = Lib();
    ContextScope scope(l);
    if (!l.up || distance <= 0)
        return false;
    l.rolloff = rolloff;
    l.doppler = doppler;
    if (!scope.ok)
        return true;
    alDopplerFactor(doppler);
    for (auto& [handle, s] : l.streams)
        if (s->source)
            alSourcef(s->source, AL_ROLLOFF_FACTOR, rolloff);
    return true;
}

void Set3DPosition(const StreamVector& p, const StreamVector& v, const StreamVector& front, const StreamVector& top)
{
    Library& l = Lib();
    ContextScope scope(l);
    const float values[12] = {p.x, p.y, p.z, v.x, v.y, v.z, front.x, front.y, front.z, top.x, top.y, top.z};
    std::copy(std::begin(values), std::end(values), l.listener);
    if (scope.ok)
        ApplyListener(l);
}

// OpenAL applies each change as it is made.
void Apply3D() {}

void SetNetAgent(const std::string& agent)
{
    std::lock_guard<std::recursive_mutex> guard(Lib().lock);
    Lib().agent = agent;
}

void SetNetTimeoutMs(uint32_t ms)
{
    std::lock_guard<std::recursive_mutex> guard(Lib().lock);
    Lib().timeoutMs = std::max<uint32_t>(ms, 1000);
}

void SetNetCaFile(const std::string& file)
{
    std::lock_guard<std::recursive_mutex> guard(Lib().lock);
    Lib().caFile = file;
}

uint32_t StreamCreateFile(const char* path, uint32_t startOffset, uint32_t flags)
{
    tLastError = kErrorOpen;
    if (!path || !IsUp())
        return 0;
    const uint32_t handle = Open(path, "", startOffset, flags);
    if (handle)
        tLastError = kOk;
    return handle;
}

uint32_t StreamCreateURL(const char* url, uint32_t startOffset, uint32_t flags)
{
    tLastError = kErrorOpen;
    if (!url || !IsUp())
        return 0;
    if (!IsWebAddress(url)) {
        DebugLog("[Error]: audio streams: only http and https addresses are played\n");
        return 0;
    }
    const uint32_t handle = Open("", url, startOffset, flags);
    if (handle)
        tLastError = kOk;
    return handle;
}

void StreamFree(uint32_t handle)
{
    Library& l = Lib();
    ContextScope scope(l);
    Stream* s = Find(l, handle);
    if (!s)
        return;
    // Silent at once; the service thread lets go of the rest.
    if (scope.ok)
        alSourceStop(s->source);
    s->closing = true;
    Wake(l);
}

// ---- 4. Channel calls ----

void ChannelSet3DAttributes(uint32_t handle, float minDistance, float maxDistance)
{
    Library& l = Lib();
    ContextScope scope(l);
    Stream* s = Find(l, handle);
    if (!s || !scope.ok)
        return;
    // Negative values leave the setting as it is.
    if (minDistance >= 0)
        alSourcef(s->source, AL_REFERENCE_DISTANCE, minDistance);
    if (maxDistance >= 0)
        alSourcef(s->source, AL_MAX_DISTANCE, maxDistance);
}

void ChannelPlay(uint32_t handle, bool restart)
{
    Library& l = Lib();
    ContextScope scope(l);
    Stream* s = Find(l, handle);
    if (!s || !scope.ok)
        return;
    if (restart && !s->atStart)
        SeekLocked(l, *s, s->startPoint, s->startOffset);
    s->atStart = false;
    s->played = true;
    s->paused = false;
    s->wantPlay = true;
    RestStoppedLocked(*s);
    if (!s->queued.empty())
        alSourcePlay(s->source);
}

void ChannelPause(uint32_t handle)
{
    Library& l = Lib();
    ContextScope scope(l);
    Stream* s = Find(l, handle);
    if (!s || !scope.ok)
        return;
    s->paused = true;
    alSourcePause(s->source);
}

void ChannelSetPosition(uint32_t handle, uint64_t bytes)
{
    Library& l = Lib();
    ContextScope scope(l);
    Stream* s = Find(l, handle);
    if (!s || !scope.ok)
        return;
    // Decoded bytes to source bytes: exact for WAVE, by the bit rate for MP3.
    const double seconds = double(bytes / (2ull * s->channels)) / s->rate;
    uint64_t source = s->startPoint + uint64_t(seconds * s->bytesPerSecond);
    source = s->audioStart + (source - s->audioStart) / s->alignStep * s->alignStep;
    SeekLocked(l, *s, source, bytes == 0 ? s->startOffset : source);
}

uint64_t ChannelSeconds2Bytes(uint32_t handle, double seconds)
{
    Library& l = Lib();
    std::lock_guard<std::recursive_mutex> guard(l.lock);
    Stream* s = Find(l, handle);
    if (!s || !(seconds > 0))
        return 0;
    return uint64_t(seconds * s->rate) * 2ull * s->channels;
}

void ChannelSetVolume(uint32_t handle, float volume)
{
    Library& l = Lib();
    ContextScope scope(l);
    if (Stream* s = Find(l, handle); s && scope.ok)
        alSourcef(s->source, AL_GAIN, std::clamp(volume, 0.0f, 1.0f));
}

void ChannelSetLoop(uint32_t handle, bool loop)
{
    Library& l = Lib();
    std::lock_guard<std::recursive_mutex> guard(l.lock);
    if (Stream* s = Find(l, handle))
        s->loop = loop;
}

void ChannelSet3DPosition(uint32_t handle, const StreamVector& p)
{
    Library& l = Lib();
    ContextScope scope(l);
    if (Stream* s = Find(l, handle); s && scope.ok)
        alSource3f(s->source, AL_POSITION, p.x, p.y, p.z);
}

ActiveState ChannelIsActive(uint32_t handle)
{
    Library& l = Lib();
    ContextScope scope(l);
    Stream* s = Find(l, handle);
    if (!s || !scope.ok || !s->played)
        return kStopped;
    if (s->paused)
        return kPaused;
    if (s->ended)
        return kStopped;
    ALint state = AL_STOPPED;
    alGetSourcei(s->source, AL_SOURCE_STATE, &state);
    // Waiting for data to arrive.
    return state == AL_PLAYING ? kPlaying : kStalled;
}

uint64_t StreamGetFilePosition(uint32_t handle)
{
    Library& l = Lib();
    ContextScope scope(l);
    Stream* s = Find(l, handle);
    if (!s || !scope.ok)
        return 0;
    // A stream that has run out stands at the end of its source.
    if (s->ended)
        return s->fileBytes ? s->fileBytes : s->nextSource;
    if (s->queued.empty())
        return s->nextSource;
    ALint state = AL_STOPPED;
    alGetSourcei(s->source, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED)
        return s->queued.back().sourceEnd;
    ALint offset = 0;
    alGetSourcei(s->source, AL_BYTE_OFFSET, &offset);
    uint64_t at = uint64_t(std::max<ALint>(offset, 0));
    for (const QueuedBuffer& q : s->queued) {
        if (at < q.bytes)
            return q.sourceStart + uint64_t(double(q.sourceEnd - q.sourceStart) * double(at) / double(q.bytes));
        at -= q.bytes;
    }
    return s->queued.back().sourceEnd;
}

}  // namespace StreamLibrary

// ---- 5. Recording ----

namespace {

struct Recorder {
    std::mutex lock;  // guards everything below but the thread's own loop state
    bool initialised = false;
    std::string sourceFile;
    ALCdevice* capture = nullptr;
    std::thread thread;
    std::atomic<bool> stop{false};
    uint32_t handle = 0;
    uint32_t nextHandle = 1;
};

Recorder& Rec()
{
    static Recorder recorder;
    return recorder;
}

// Delivers 10 ms chunks at the real pace, from the file (then silence) or the device.
void RecordLoop(uint32_t handle, uint32_t rate, StreamLibrary::RecordProc proc, void* user, std::string file,
                ALCdevice* device)
{
    Recorder& r = Rec();
    const uint32_t chunk = std::max<uint32_t>(rate / 100, 1);
    std::vector<int16_t> samples;
    size_t at = 0;
    if (!file.empty()) {
        CWavFile wav(file.c_str());
        std::vector<int16_t> buffer(size_t(wav.GetRate() / 4 + 1) * std::max<uint32_t>(wav.GetChannelCount(), 1));
        if (wav.IsOpen() && wav.GetChannelCount() == 1 && wav.GetRate() == rate)
            while (const uint32_t bytes = wav.DecodeChunk(buffer.data()))
                samples.insert(samples.end(), buffer.begin(), buffer.begin() + bytes / 2);
        else
            DebugLog("[Error]: recording: the source file is no 16-bit mono WAVE at %u Hz\n", rate);
    }
    std::vector<int16_t> out(chunk);
    auto next = std::chrono::steady_clock::now();
    while (!r.stop.load()) {
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
        uint32_t count = chunk;
        if (device) {
            ALCint available = 0;
            alcGetIntegerv(device, ALC_CAPTURE_SAMPLES, 1, &available);
            count = std::min<uint32_t>(uint32_t(std::max(available, 0)), chunk * 4);
            out.resize(std::max<uint32_t>(count, 1));
            if (count > 0)
                alcCaptureSamples(device, out.data(), ALCsizei(count));
        } else {
            for (uint32_t i = 0; i < chunk; ++i)
                out[i] = at < samples.size() ? samples[at++] : 0;
        }
        if (count > 0 && !proc(handle, out.data(), count * 2, user))
            break;
    }
}

}  // namespace

namespace StreamLibrary {

void SetRecordSourceFile(const std::string& path)
{
    std::lock_guard<std::mutex> guard(Rec().lock);
    Rec().sourceFile = path;
}

bool RecordInit(int)
{
    Recorder& r = Rec();
    std::lock_guard<std::mutex> guard(r.lock);
    if (r.initialised)
        return true;
    r.initialised = !r.sourceFile.empty() || alcIsExtensionPresent(nullptr, "ALC_EXT_CAPTURE");
    return r.initialised;
}

uint32_t RecordStart(uint32_t rate, uint32_t channels, uint32_t, RecordProc proc, void* user)
{
    Recorder& r = Rec();
    std::lock_guard<std::mutex> guard(r.lock);
    if (!r.initialised || r.handle != 0 || !proc || channels != 1 || rate == 0)
        return 0;
    ALCdevice* device = nullptr;
    if (r.sourceFile.empty()) {
        device = alcCaptureOpenDevice(nullptr, rate, AL_FORMAT_MONO16, ALCsizei(rate / 2));
        if (!device)
            return 0;
        alcCaptureStart(device);
    }
    r.capture = device;
    r.handle = r.nextHandle++;
    r.stop = false;
    r.thread = std::thread(RecordLoop, r.handle, rate, proc, user, r.sourceFile, device);
    return r.handle;
}

void ChannelStopRecord(uint32_t handle)
{
    Recorder& r = Rec();
    std::thread thread;
    ALCdevice* device = nullptr;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        if (handle == 0 || handle != r.handle)
            return;
        r.stop = true;
        thread = std::move(r.thread);
        device = r.capture;
        r.capture = nullptr;
        r.handle = 0;
    }
    if (thread.joinable())
        thread.join();
    if (device) {
        alcCaptureStop(device);
        alcCaptureCloseDevice(device);
    }
}

void RecordFree()
{
    uint32_t handle;
    {
        std::lock_guard<std::mutex> guard(Rec().lock);
        handle = Rec().handle;
    }
    ChannelStopRecord(handle);
    std::lock_guard<std::mutex> guard(Rec().lock);
    Rec().initialised = false;
}

}  // namespace StreamLibrary
