// The voice output on OpenAL.
//   1. The output's device and context
//   2. CSoundOutput: the source pool
//   3. VoiceStream: decoding into the ring, and the playback turn
#include "src/voice/SoundOutput.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <opus/opus.h>

#include <algorithm>

#include "src/core/DebugLog.h"

namespace {

// Plays decoded speech through OpenAL on a context bound to the calling thread, leaving the
// process-wide context in place. Opus bytes enter a VoiceStream through Decode, which writes
// samples to its ring; repeated Update calls move them into buffers on a source borrowed from
// CSoundOutput and give the source back once playback has run dry. The streams share one list of
// free sources, so a voice may have to wait for one. The context must be current whenever OpenAL
// is reached, destructors included.
PFNALCSETTHREADCONTEXTPROC SetThreadContext()
{
    static auto fn = reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
    return fn;
}
PFNALCGETTHREADCONTEXTPROC GetThreadContext()
{
    static auto fn = reinterpret_cast<PFNALCGETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcGetThreadContext"));
    return fn;
}

// The most samples one Opus frame decodes to.
constexpr int kMaxDecodedSamples = 8196;

}  // namespace

// ---- 1. The output's device and context ----

VoiceOutputDevice::VoiceOutputDevice()
{
    // Without both thread-context calls the device stays closed, because nothing else here could
    // make the context current for one thread only.
    if (!SetThreadContext() || !GetThreadContext())
        return;
    ALCdevice* d = alcOpenDevice(nullptr);
    if (!d)
        return;
    // As many sources as the voices may need.
    const ALCint attributes[] = {ALC_MONO_SOURCES, 256, ALC_STEREO_SOURCES, 1, 0};
    // The mono count matters because OpenAL positions only mono buffers in 3D.
    ALCcontext* c = alcCreateContext(d, attributes);
    if (!c) {
        // The members are still null here, so the destructor would not close this device.
        alcCloseDevice(d);
        return;
    }
    device = d;
    context = c;
}

VoiceOutputDevice::~VoiceOutputDevice()
{
    if (!context)
        return;
    // This thread lets go of the context before it is destroyed; other threads must have ended
    // their scopes by now.
    if (GetThreadContext()() == context)
        SetThreadContext()(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context));
    alcCloseDevice(static_cast<ALCdevice*>(device));
}

VoiceOutputDevice::Scope::Scope(const VoiceOutputDevice& d)
{
    if (!d.context)
        return;
    // This may be null; restoring null makes the thread follow the process-wide context again.
    previous = GetThreadContext()();
    set = SetThreadContext()(static_cast<ALCcontext*>(d.context));
}

VoiceOutputDevice::Scope::~Scope()
{
    // The flag stays false when the device never opened or the switch failed, and then there is
    // nothing to undo.
    if (set)
        SetThreadContext()(static_cast<ALCcontext*>(previous));
}

// ---- 2. CSoundOutput ----

CSoundOutput::CSoundOutput(uint32_t rate_, uint32_t count) : rate(rate_)
{
    if (!alcGetCurrentContext() && !(GetThreadContext() && GetThreadContext()())) {
        AssertFailed("false", "src/voice/CSoundOutput", 9, "CSoundOutput");
        return;
    }
    alGetError();
    // Running out early is accepted: if the 101st request fails, the pool simply holds 100
    // sources.
    while (sources.size() < count) {
        ALuint s = 0;
        alGenSources(1, &s);
        if (alGetError() != AL_NO_ERROR)
            break;
        sources.push_back(s);
    }
    freeSources.assign(sources.begin(), sources.end());
    // Linear and clamped, for every source of this context.
    alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
}

CSoundOutput::~CSoundOutput()
{
    // Streams go first, since each may hold a source and its destructor calls back into this
    // object's ReleaseSource.
    streams.clear();
    if (!sources.empty())
        alDeleteSources(ALsizei(sources.size()), sources.data());
}

// The pool keeps ownership. The pointer stays valid while other streams come and go, until
// DeleteStream or the end of the pool.
VoiceStream* CSoundOutput::CreateStream()
{
    streams.push_back(std::make_unique<VoiceStream>(*this));
    return streams.back().get();
}

// Destroying the stream also returns its source. The caller must clear its own pointer; an unknown
// pointer matches nothing.
void CSoundOutput::DeleteStream(VoiceStream* stream)
{
    streams.remove_if([stream](const std::unique_ptr<VoiceStream>& s) { return s.get() == stream; });
}

bool CSoundOutput::AcquireSource(uint32_t* source)
{
    if (freeSources.empty())
        return false;
    *source = freeSources.front();
    freeSources.pop_front();
    return true;
}

void CSoundOutput::ReleaseSource(uint32_t source) { freeSources.push_back(source); }

// ---- 3. VoiceStream ----

VoiceStream::VoiceStream(CSoundOutput& out) : output(out), ring(kRingSamples)
{
    alGetError();
    alGenBuffers(kBufferCount, buffers);
    if (alGetError() != AL_NO_ERROR) {
        // Zeros mark the failure for the destructor, which tests buffers[0].
        std::fill(std::begin(buffers), std::end(buffers), 0u);
        return;  // no decoder: the speaker's frames are ignored
    }
    freeBuffers.assign(std::begin(buffers), std::end(buffers));
    int error = 0;
    decoder = opus_decoder_create(opus_int32(output.Rate()), 1, &error);
    if (error != OPUS_OK)
        decoder = nullptr;
}

VoiceStream::~VoiceStream()
{
    // OpenAL refuses to delete a buffer that is still queued, so the source's queue is detached
    // first.
    if (hasSource)
        ReleaseSource();
    if (buffers[0])
        alDeleteBuffers(kBufferCount, buffers);
    if (decoder)
        opus_decoder_destroy(decoder);
}

// The write and read counts wrap only when indexing, so their difference is the pending amount
// even when the ring is full. With 262000 samples pending, a frame of 480 would make 262480, over
// the ring's 262144, so only the new 480 remain.
void VoiceStream::Write(const int16_t* samples, size_t n)
{
    // Too far behind: everything pending is dropped and filling starts again.
    if (read + kRingSamples < write + n)
        write = read = 0;
    n = std::min<size_t>(n, kRingSamples);
    for (size_t i = 0; i < n; ++i)
        ring[(write + i) % kRingSamples] = samples[i];
    write += n;
}

bool VoiceStream::Decode(const uint8_t* bytes, size_t length)
{
    // True, so that the caller does not count the frame as malformed.
    if (!decoder)
        return true;
    // A frame that does not parse as Opus, or would decode to more than we take, is refused.
    const int samples = opus_packet_get_nb_samples(bytes, opus_int32(length), opus_int32(output.Rate()));
    if (samples <= 0 || samples > kMaxDecodedSamples)
        return false;
    int16_t pcm[kMaxDecodedSamples];
    const int n = opus_decode(decoder, bytes, opus_int32(length), pcm, kMaxDecodedSamples, 0);
    if (n < 0)
        return false;
    Write(pcm, size_t(n));
    return true;
}

void VoiceStream::ApplyVector(int param, const float v[3])
{
    if (hasSource)
        alSource3f(source, param, v[0], v[1], v[2]);
}

bool VoiceStream::ApplySourceSettings()
{
    // OpenAL keeps an error until it is read; clearing it makes the result speak of the calls
    // below only.
    alGetError();
    // Rewinding allows the queue to be detached and keeps a former borrower's stopped state from
    // being taken for this stream's.
    alSourceRewind(source);
    alSourcei(source, AL_LOOPING, AL_FALSE);
    alSourcei(source, AL_BUFFER, 0);
    alSource3f(source, AL_POSITION, position[0], position[1], position[2]);
    alSource3f(source, AL_VELOCITY, velocity[0], velocity[1], velocity[2]);
    alSource3f(source, AL_DIRECTION, direction[0], direction[1], direction[2]);
    alSourcef(source, AL_MAX_DISTANCE, maxDistance);
    alSourcef(source, AL_REFERENCE_DISTANCE, referenceDistance);
    alSourcef(source, AL_ROLLOFF_FACTOR, rolloff);
    alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
    return alGetError() == AL_NO_ERROR;
}

void VoiceStream::ReleaseSource()
{
    if (!hasSource)
        return;
    // Stopping marks the whole queue as processed, which lets AL_BUFFER 0 detach it.
    alSourceStop(source);
    // Buffers still queued come back to the free list before the source is lent again.
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    alSourcei(source, AL_BUFFER, 0);
    // Assigned rather than appended: some of the 16 may already be in the list, and a duplicate
    // would be handed out twice.
    if (queued > 0)
        freeBuffers.assign(std::begin(buffers), std::end(buffers));
    output.ReleaseSource(source);
    hasSource = false;
    playing = false;
    started = false;
}

void VoiceStream::Stop()
{
    if (hasSource) {
        alSourceStop(source);
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        alSourcei(source, AL_BUFFER, 0);
        freeBuffers.assign(std::begin(buffers), std::end(buffers));
        output.ReleaseSource(source);
        hasSource = playing = started = false;
    }
    // Unlike ReleaseSource, this also discards the samples not yet queued, so old speech is not
    // heard later.
    read = write;
}

// One playback turn. It returns false when no source is free or OpenAL reports an error; samples
// not yet taken from the ring stay for the next turn.
bool VoiceStream::Update()
{
    if (!hasSource) {
        if (Pending() == 0)
            return true;
        if (!output.AcquireSource(&source))
            return false;
        hasSource = true;
        started = false;
        if (!ApplySourceSettings()) {
            ReleaseSource();
            return false;
        }
        // The source may still carry its last borrower's gain, so it is written whether or not
        // gainDirty is set.
        alSourcef(source, AL_GAIN, volume * master);
        playing = false;
    }
    if (gainDirty) {
        alSourcef(source, AL_GAIN, volume * master);
        gainDirty = false;
    }
    alGetError();
    ALint sourceState = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &sourceState);
    if (alGetError() != AL_NO_ERROR)
        return false;
    playing = sourceState == AL_PLAYING;
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    if (alGetError() != AL_NO_ERROR) {
        ReleaseSource();
        return false;
    }
    auto unqueueProcessed = [&] {
        for (ALint i = 0; i < processed; ++i) {
            ALuint b = 0;
            alSourceUnqueueBuffers(source, 1, &b);
            freeBuffers.push_back(b);
        }
        processed = 0;
    };
    if (Pending() == 0) {
        // A source that has played out and one still filling are both silent; started tells them
        // apart, and only the first is given back.
        if (!playing && started) {
            unqueueProcessed();
            ReleaseSource();
            return true;
        }
        pitch = 1.0f;
    } else {
        // A backlog plays a little faster until it has drained.
        pitch = Pending() > kCatchUpSamples ? 1.05f : 1.0f;
    }
    alSourcef(source, AL_PITCH, pitch);
    if (alGetError() != AL_NO_ERROR) {
        ReleaseSource();
        return false;
    }
    // Played buffers are recovered before filling, or the loop below would soon find no free one.
    unqueueProcessed();
    int16_t chunk[kBufferSamples];
    while (Pending() > 0 && !freeBuffers.empty()) {
        const ALuint b = freeBuffers.front();
        freeBuffers.pop_front();
        // 10000 pending samples become buffers of 4096, 4096 and 1808; the short one is queued at
        // once instead of waiting to be filled.
        const uint32_t n = uint32_t(std::min<uint64_t>(Pending(), kBufferSamples));
        for (uint32_t i = 0; i < n; ++i)
            chunk[i] = ring[(read + i) % kRingSamples];
        read += n;
        alBufferData(b, AL_FORMAT_MONO16, chunk, ALsizei(n * 2), ALsizei(output.Rate()));
        alSourceQueueBuffers(source, 1, &b);
        ++queuedSinceStart;
        if (alGetError() != AL_NO_ERROR) {
            ReleaseSource();
            return false;
        }
    }
    // The threshold counts buffers, whatever their length: a new voice waits for ten as a cushion
    // against uneven arrival.
    if (playing || queuedSinceStart < kStartBuffers)
        return true;
    alSourcePlay(source);
    queuedSinceStart = 0;
    started = true;
    if (alGetError() != AL_NO_ERROR) {
        ReleaseSource();
        return false;
    }
    return true;
}

void VoiceStream::SetPosition(float x, float y, float z)
{
    position[0] = x, position[1] = y, position[2] = z;
    ApplyVector(AL_POSITION, position);
}
void VoiceStream::SetVelocity(float x, float y, float z)
{
    velocity[0] = x, velocity[1] = y, velocity[2] = z;
    ApplyVector(AL_VELOCITY, velocity);
}
void VoiceStream::SetDirection(float x, float y, float z)
{
    direction[0] = x, direction[1] = y, direction[2] = z;
    ApplyVector(AL_DIRECTION, direction);
}
void VoiceStream::SetReferenceDistance(float d)
{
    referenceDistance = d;
    if (hasSource)
        alSourcef(source, AL_REFERENCE_DISTANCE, d);
}
void VoiceStream::SetMaxDistance(float d)
{
    maxDistance = d;
    if (hasSource)
        alSourcef(source, AL_MAX_DISTANCE, d);
}
void VoiceStream::SetRolloffFactor(float f)
{
    rolloff = f;
    if (hasSource)
        alSourcef(source, AL_ROLLOFF_FACTOR, f);
}
void VoiceStream::SetVolume(float v)
{
    // Only marked here, as the gain is the product of both volumes; the next Update writes it.
    if (v != volume)
        gainDirty = true;
    volume = v;
}
void VoiceStream::SetMasterVolume(float v)
{
    if (v != master)
        gainDirty = true;
    master = v;
}
