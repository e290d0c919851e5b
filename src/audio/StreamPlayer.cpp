// Stream players: opening by extension, length, close, and the buffer-pair rotation
// between mainThread (Update) and the "AudioLoader" thread (Fill).

#include "src/audio/StreamPlayer.h"

#include <AL/al.h>

#include <cstdlib>
#include <cstring>

#include "src/audio/AudioDecoders.h"
#include "src/audio/SampleManagerState.h"
#include "src/skel/apple/CasePath.h"

// Plays a decoded stream through two OpenAL sources, left and right, by cycling four pairs of
// buffers. Open makes the decoder and a scratch buffer, Bind supplies the OpenAL ids, and Start
// marks the pairs free and posts the player to the loader. Fill decodes into free pairs and passes
// their numbers through m_filledQueue to Update, which queues them on the sources, starts playback
// and returns played pairs through m_fillQueue. m_lock guards m_fillQueue, m_filledLock the other
// queue.
CStreamPlayer::~CStreamPlayer()
{
    Close();
}

// Copies as many ids as the members hold, so both arrays must be at least that long. Start does
// nothing until the first buffer id is nonzero.
void CStreamPlayer::Bind(const uint32_t* sources, const uint32_t* buffers)
{
    std::memcpy(m_sources, sources, sizeof(m_sources));
    std::memcpy(m_buffers, buffers, sizeof(m_buffers));
}

bool CStreamPlayer::Open(const char* path, uint32_t vbRate)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // An open player is refused, not replaced: Close comes first.
    if (m_open || !path)
        return false;
    m_seekRequested = false;
    m_playing = false;
    m_atEnd = false;
    loopCount = 1;
    // Data paths resolve inside the data folder; the MP3 scan hands whole paths.
    char* resolved = path[0] != '/' && Skel_GetDataDirectory()[0] ? CasePath_PathToOpen(path, true) : nullptr;
    const char* use = resolved ? resolved : path;
    // A length equal to the array size is refused too, since the terminator needs a byte.
    if (std::strlen(use) >= sizeof(m_path)) {
        std::free(resolved);
        return false;
    }
    std::snprintf(m_path, sizeof(m_path), "%s", use);
    std::free(resolved);
    if (m_decoder) {
        delete m_decoder;
        m_decoder = nullptr;
    }
    m_decoder = Decoder_ForPath(m_path, vbRate);
    if (!m_decoder || !m_decoder->IsOpen())
        return false;
    // A quarter second of sound: at 44100 Hz, stereo and 2 bytes a sample, 2 * 2 * 11025 = 44100
    // bytes.
    const uint32_t size = m_decoder->GetBytesPerSample() * m_decoder->GetChannelCount() * (m_decoder->GetRate() / 4);
    std::free(m_sampleBuffer);
    m_sampleBuffer = size ? std::malloc(size) : nullptr;
    m_sampleBufferSize = m_sampleBuffer ? size : 0;
    m_open = true;
    return true;
}

uint32_t CStreamPlayer::GetLengthMs()
{
    if (!m_open || !m_decoder)
        return 0;
    m_decoder->FinishOpen();
    const uint32_t rate = m_decoder->GetRate();
    return rate ? uint32_t(float(m_decoder->GetLengthInSamples()) * 1000.0f / float(rate)) : 0;
}

void CStreamPlayer::Close()
{
    bool wasOpen = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        wasOpen = m_open;
        if (m_open) {
            for (uint32_t source : m_sources) {
                if (!source)
                    continue;
                ALint state = AL_STOPPED;
                alGetSourcei(source, AL_SOURCE_STATE, &state);
                // OpenAL unqueues only processed buffers; stopping the source marks its whole
                // queue processed, so the loop below can empty it.
                if (state != AL_STOPPED)
                    alSourceStop(source);
                ALint queued = 0;
                alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
                for (ALint i = 0; i < queued; ++i) {
                    ALuint buffer = 0;
                    alSourceUnqueueBuffers(source, 1, &buffer);
                }
            }
            m_playing = false;
            m_open = false;
            m_fillQueue.clear();
            std::lock_guard<std::mutex> filled(m_filledLock);
            m_filledQueue.clear();
        }
    }
    IDecoder* decoder = m_decoder;
    void* buffer = m_sampleBuffer;
    m_decoder = nullptr;
    m_sampleBuffer = nullptr;
    m_sampleBufferSize = 0;
    // A failed Open can leave a decoder while m_open is false; that one is deleted here, while one
    // that was in use goes to the loader for release.
    if (wasOpen) {
        AudioLoader_PostRelease(decoder, buffer);
    } else {
        delete decoder;
        std::free(buffer);
    }
}

void CStreamPlayer::Start()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_open || m_playing || !m_buffers[0])
            return;
        m_fillQueue.clear();
        for (int pair = 0; pair < 4; ++pair)
            m_fillQueue.push_back(pair);
        m_playing = true;
    }
    AudioLoader_PostStream(this);
}

void CStreamPlayer::Fill()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_open || !m_decoder || !m_sampleBuffer)
        return;
    if (m_seekRequested) {
        m_decoder->SeekMs(m_seekMs);
        m_seekRequested = false;
        m_atEnd = false;
    }
    const uint32_t channels = m_decoder->GetChannelCount();
    while (!m_fillQueue.empty() && !m_atEnd) {
        const uint32_t bytes = m_decoder->DecodeChunk(m_sampleBuffer);
        // The pair is not yet popped, so it stays free for the refill after a rewind.
        if (bytes == 0) {
            m_atEnd = true;
            break;
        }
        const int pair = m_fillQueue.front();
        m_fillQueue.pop_front();
        // Stereo chunks hold all left samples, then all right: 44100 bytes split into 22050 for
        // each source. Mono gives both sources the same data.
        const uint32_t half = channels == 2 ? bytes / 2 : bytes;
        const uint8_t* data = static_cast<const uint8_t*>(m_sampleBuffer);
        alBufferData(m_buffers[pair * 2], AL_FORMAT_MONO16, data, ALsizei(half), ALsizei(m_decoder->GetRate()));
        alBufferData(m_buffers[pair * 2 + 1], AL_FORMAT_MONO16, channels == 2 ? data + half : data, ALsizei(half),
                     ALsizei(m_decoder->GetRate()));
        std::lock_guard<std::mutex> filled(m_filledLock);
        m_filledQueue.push_back(pair);
    }
}

void CStreamPlayer::Update()
{
    if (!m_open || !m_sources[0])
        return;
    bool refill = false;
    {
        // This lock is dropped before m_lock is taken below; Fill and Close take m_lock first, so
        // nesting them the other way here could deadlock.
        std::lock_guard<std::mutex> filled(m_filledLock);
        while (!m_filledQueue.empty()) {
            const int pair = m_filledQueue.front();
            m_filledQueue.pop_front();
            alSourceQueueBuffers(m_sources[0], 1, &m_buffers[pair * 2]);
            alSourceQueueBuffers(m_sources[1], 1, &m_buffers[pair * 2 + 1]);
        }
    }
    ALint processed = 0, queued = 0, state = AL_STOPPED;
    alGetSourcei(m_sources[0], AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; ++i) {
        ALuint left = 0, right = 0;
        alSourceUnqueueBuffers(m_sources[0], 1, &left);
        alSourceUnqueueBuffers(m_sources[1], 1, &right);
        // The left buffer's id tells which pair has finished; the right source is unqueued in step
        // with it.
        for (int pair = 0; pair < 4; ++pair) {
            if (m_buffers[pair * 2] == left) {
                std::lock_guard<std::mutex> lock(m_lock);
                m_fillQueue.push_back(pair);
                refill = true;
            }
        }
    }
    alGetSourcei(m_sources[0], AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(m_sources[0], AL_SOURCE_STATE, &state);
    m_queuedPairs = queued;
    // Also restarts sources that ran dry and stopped before new buffers came. One call starts
    // both, keeping left and right together.
    if (m_playing && queued > 0 && state != AL_PLAYING) {
        const ALuint both[2] = {m_sources[0], m_sources[1]};
        alSourcePlayv(2, both);
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_playing && m_atEnd && queued == 0) {
            // A count of 3 plays three times (3, 2, 1, then stop); 0 repeats without end. The
            // rewind itself happens in Fill.
            if (loopCount != 1) {
                if (loopCount > 1)
                    --loopCount;
                m_seekRequested = true;
                m_seekMs = 0;
                m_atEnd = false;
                refill = true;
            } else {
                m_playing = false;
            }
        }
    }
    if (refill)
        AudioLoader_PostStream(this);
}
