// The streaming-audio library on OpenAL Soft, with the decoders of the sound files and the
// web client for network streams.
//   1. The device and its context (a thread context of ours, so that the sample
//      manager's current context is left alone)
//   2. Opening: files and downloads decoded into one buffer per stream
//   3. Channel calls
//   4. Recording: a thread delivering the capture device's or a file's samples
#include "src/audio/StreamLibrary.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/WebClient.h"
#include "src/audio/AudioDecoders.h"
#include "src/core/DebugLog.h"

namespace {

// A stream's decoded audio stays in memory: longer input is cut here (about six
// minutes of 44100 Hz stereo).
constexpr uint64_t kMaxDecodedBytes = 64ull << 20;
// A download larger than this is refused before decoding.
constexpr size_t kMaxDownloadBytes = 32u << 20;

struct Stream {
    ALuint source = 0;
    ALuint buffer = 0;
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint64_t decodedBytes = 0;
    uint64_t fileBytes = 0;
    uint64_t startOffset = 0;  // file bytes skipped at the start
    bool played = false;
};

struct Library {
    std::recursive_mutex lock;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::map<uint32_t, Stream> streams;
    uint32_t nextHandle = 1;
    std::string agent;
    std::string caFile;
    uint32_t timeoutMs = 10000;
    float rolloff = 1.0f;
    float doppler = 1.0f;
    // Up: the library may open streams. The device opens with the first stream, so that a
    // game that plays none keeps the output to the sound effects alone.
    bool up = false;
    float listener[12] = {0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 1};  // position, velocity, front, top
};

Library& Lib()
{
    static Library library;
    return library;
}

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

Stream* Find(Library& l, uint32_t handle)
{
    auto it = l.streams.find(handle);
    return it == l.streams.end() ? nullptr : &it->second;
}

// ---- 2. Opening ----

struct Decoded {
    std::vector<int16_t> samples;  // interleaved
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint64_t fileBytes = 0;
};

bool LooksLikeMp3(const uint8_t* head, size_t n)
{
    if (n >= 3 && std::memcmp(head, "ID3", 3) == 0)
        return true;
    return n >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;
}

// Decodes the whole file (from its start offset) into 16-bit samples; mono when asked.
bool DecodeFile(const char* path, uint32_t startOffset, bool mono, Decoded* out)
{
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size == 0)
        return false;
    uint8_t head[4] = {};
    size_t got = 0;
    if (FILE* f = std::fopen(path, "rb")) {
        got = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
    }
    std::unique_ptr<IDecoder> decoder;
    if (got == 4 && std::memcmp(head, "RIFF", 4) == 0)
        decoder = std::make_unique<CWavFile>(path);
    else if (LooksLikeMp3(head, got))
        decoder = std::make_unique<CMP3File>(path);
    else
        return false;
    if (!decoder->IsOpen() || decoder->GetRate() == 0 || decoder->GetChannelCount() == 0 ||
        decoder->GetChannelCount() > 2)
        return false;
    const uint32_t channels = decoder->GetChannelCount();
    const uint32_t outChannels = mono ? 1 : channels;
    out->rate = decoder->GetRate();
    out->channels = outChannels;
    out->fileBytes = size;
    // A chunk is a quarter second per channel, planar.
    std::vector<int16_t> chunk(size_t(out->rate / 4 + 1) * channels);
    const uint64_t maxSamples = kMaxDecodedBytes / 2;
    for (;;) {
        const uint32_t bytes = decoder->DecodeChunk(chunk.data());
        if (bytes == 0)
            break;
        const size_t frames = std::min<size_t>(bytes / 2 / channels, chunk.size() / channels);
        for (size_t i = 0; i < frames; ++i) {
            if (outChannels == 1 && channels == 2)
                out->samples.push_back(int16_t((int32_t(chunk[i]) + chunk[frames + i]) / 2));
            else
                for (uint32_t c = 0; c < channels; ++c)
                    out->samples.push_back(chunk[c * frames + i]);
        }
        if (out->samples.size() >= maxSamples) {
            DebugLog("[Error]: audio streams: %s is longer than a stream holds; cut\n", path);
            out->samples.resize(maxSamples);
            break;
        }
    }
    // The start offset is a byte of the file: playback starts as far into the audio.
    if (startOffset > 0 && startOffset < size) {
        const size_t frames = out->samples.size() / outChannels;
        const size_t skip = size_t(double(frames) * double(startOffset) / double(size));
        out->samples.erase(out->samples.begin(), out->samples.begin() + std::ptrdiff_t(skip * outChannels));
    } else if (startOffset >= size) {
        out->samples.clear();
    }
    return !out->samples.empty();
}

void ApplyListener(Library& l)
{
    alListener3f(AL_POSITION, l.listener[0], l.listener[1], l.listener[2]);
    alListener3f(AL_VELOCITY, l.listener[3], l.listener[4], l.listener[5]);
    alListenerfv(AL_ORIENTATION, l.listener + 6);
}

// Opens the device and its context with the first stream.
bool EnsureDevice(Library& l)
{
    std::lock_guard<std::recursive_mutex> guard(l.lock);
    if (l.context)
        return true;
    if (!l.up)
        return false;
    l.device = alcOpenDevice(nullptr);
    if (!l.device) {
        DebugLog("[Error]: audio streams: no output device\n");
        return false;
    }
    l.context = alcCreateContext(l.device, nullptr);
    if (!l.context) {
        alcCloseDevice(l.device);
        l.device = nullptr;
        return false;
    }
    // The audio library asserts at exit on a device left open; the game never frees
    // the library itself.
    static const bool closedAtExit = std::atexit([] { StreamLibrary::Free(); }) == 0;
    (void)closedAtExit;
    ContextScope scope(l);
    // Level falls with the inverse of the distance past the minimum, down to the maximum.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alDopplerFactor(l.doppler);
    ApplyListener(l);
    return true;
}

uint32_t MakeStream(Decoded& decoded, uint32_t startOffset, uint32_t flags)
{
    Library& l = Lib();
    if (!EnsureDevice(l))
        return 0;
    ContextScope scope(l);
    if (!scope.ok)
        return 0;
    alGetError();
    Stream s;
    alGenBuffers(1, &s.buffer);
    alGenSources(1, &s.source);
    if (alGetError() != AL_NO_ERROR) {
        if (s.buffer)
            alDeleteBuffers(1, &s.buffer);
        return 0;
    }
    alBufferData(s.buffer, decoded.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, decoded.samples.data(),
                 ALsizei(decoded.samples.size() * 2), ALsizei(decoded.rate));
    alSourcei(s.source, AL_BUFFER, ALint(s.buffer));
    alSourcei(s.source, AL_LOOPING, (flags & StreamLibrary::kLoop) ? AL_TRUE : AL_FALSE);
    alSourcei(s.source, AL_SOURCE_RELATIVE, (flags & StreamLibrary::k3D) ? AL_FALSE : AL_TRUE);
    alSource3f(s.source, AL_POSITION, 0, 0, 0);
    alSourcef(s.source, AL_REFERENCE_DISTANCE, 1.0f);
    alSourcef(s.source, AL_MAX_DISTANCE, 1000.0f);
    alSourcef(s.source, AL_ROLLOFF_FACTOR, l.rolloff);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &s.source);
        alDeleteBuffers(1, &s.buffer);
        return 0;
    }
    s.rate = decoded.rate;
    s.channels = decoded.channels;
    s.decodedBytes = decoded.samples.size() * 2;
    s.fileBytes = decoded.fileBytes;
    s.startOffset = std::min<uint64_t>(startOffset, decoded.fileBytes);
    const uint32_t handle = l.nextHandle++;
    if (l.nextHandle == 0)
        l.nextHandle = 1;
    l.streams[handle] = s;
    return handle;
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
    l.up = true;
    return true;
}

void Free()
{
    Library& l = Lib();
    std::lock_guard<std::recursive_mutex> guard(l.lock);
    l.up = false;
    if (!l.context)
        return;
    {
        ContextScope scope(l);
        for (auto& [handle, s] : l.streams) {
            alSourceStop(s.source);
            alDeleteSources(1, &s.source);
            alDeleteBuffers(1, &s.buffer);
        }
        l.streams.clear();
    }
    alcDestroyContext(l.context);
    alcCloseDevice(l.device);
    l.context = nullptr;
    l.device = nullptr;
}

bool IsUp()
{
    Library& l = Lib();
    std::lock_guard<std::recursive_mutex> guard(l.lock);
    return l.up;
}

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
    // Applied to every stream as it is placed.
    for (auto& [handle, s] : l.streams)
        alSourcef(s.source, AL_ROLLOFF_FACTOR, rolloff);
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
    if (!path || !IsUp())
        return 0;
    Decoded decoded;
    if (!DecodeFile(path, startOffset, (flags & kMono) != 0, &decoded))
        return 0;
    return MakeStream(decoded, startOffset, flags);
}

uint32_t StreamCreateURL(const char* url, uint32_t startOffset, uint32_t flags)
{
    if (!url || !IsUp())
        return 0;
    if (!IsWebAddress(url)) {
        DebugLog("[Error]: audio streams: only http and https addresses are played\n");
        return 0;
    }
    foundation::WebSessionSettings settings;
    {
        std::lock_guard<std::recursive_mutex> guard(Lib().lock);
        settings.userAgent = Lib().agent;
        settings.caFile = Lib().caFile;
        const long seconds = long((Lib().timeoutMs + 999) / 1000);
        settings.connectTimeoutSeconds = seconds;
        settings.stallSeconds = seconds;
    }
    settings.maxBodyBytes = kMaxDownloadBytes;
    foundation::WebSession session(settings);
    const foundation::WebResponse answer = session.get(url);
    if (!answer.ok()) {
        // The address may carry a key of its owner: only the outcome is logged.
        DebugLog("[Error]: audio streams: a network stream could not be fetched (%s, status %ld); stopped\n",
                 foundation::WebErrorName(answer.error), answer.status);
        return 0;
    }
    // The decoders read files: the download goes through a private temporary one.
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    char name[64];
    static std::atomic<uint32_t> counter{0};
    std::snprintf(name, sizeof name, "netstream-%ld-%u", long(::getpid()), counter.fetch_add(1));
    const std::filesystem::path file = dir / name;
    uint32_t handle = 0;
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        const bool written = std::fwrite(answer.body.data(), 1, answer.body.size(), f) == answer.body.size();
        std::fclose(f);
        Decoded decoded;
        if (written && DecodeFile(file.c_str(), startOffset, (flags & kMono) != 0, &decoded))
            handle = MakeStream(decoded, startOffset, flags);
        else
            DebugLog("[Error]: audio streams: a network stream is no sound we play; stopped\n");
    }
    std::filesystem::remove(file, ec);
    return handle;
}

void StreamFree(uint32_t handle)
{
    Library& l = Lib();
    ContextScope scope(l);
    Stream* s = Find(l, handle);
    if (!s || !scope.ok)
        return;
    alSourceStop(s->source);
    alDeleteSources(1, &s->source);
    alDeleteBuffers(1, &s->buffer);
    l.streams.erase(handle);
}

// ---- 3. Channel calls ----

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
    if (restart)
        alSourceRewind(s->source);
    alSourcePlay(s->source);
    s->played = true;
}

void ChannelPause(uint32_t handle)
{
    Library& l = Lib();
    ContextScope scope(l);
    if (Stream* s = Find(l, handle); s && scope.ok)
        alSourcePause(s->source);
}

void ChannelSetPosition(uint32_t handle, uint64_t bytes)
{
    Library& l = Lib();
    ContextScope scope(l);
    Stream* s = Find(l, handle);
    if (!s || !scope.ok)
        return;
    const uint64_t frameBytes = 2ull * s->channels;
    bytes = std::min(bytes - bytes % frameBytes, s->decodedBytes - frameBytes);
    alSourcei(s->source, AL_BYTE_OFFSET, ALint(bytes));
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
    ContextScope scope(l);
    if (Stream* s = Find(l, handle); s && scope.ok)
        alSourcei(s->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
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
    if (!s || !scope.ok)
        return kStopped;
    ALint state = AL_STOPPED;
    alGetSourcei(s->source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING)
        return kPlaying;
    if (state == AL_PAUSED)
        return kPaused;
    return kStopped;
}

uint64_t StreamGetFilePosition(uint32_t handle)
{
    Library& l = Lib();
    ContextScope scope(l);
    Stream* s = Find(l, handle);
    if (!s || !scope.ok || s->decodedBytes == 0)
        return 0;
    ALint offset = 0;
    alGetSourcei(s->source, AL_BYTE_OFFSET, &offset);
    ALint state = AL_STOPPED;
    alGetSourcei(s->source, AL_SOURCE_STATE, &state);
    // A stream that has run out stands at the end of its file.
    if (state == AL_STOPPED && s->played)
        return s->fileBytes;
    const double played = double(std::max<ALint>(offset, 0)) / double(s->decodedBytes);
    return s->startOffset + uint64_t(played * double(s->fileBytes - s->startOffset));
}

}  // namespace StreamLibrary

// ---- 4. Recording ----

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
