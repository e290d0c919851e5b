// Sound request queues and channel scheduling: the audio manager's requests compete for
// the request channels by priority and volume, carry over while they release, fade with
// distance, follow their sources and carry Doppler. mainThread only; no allocation.
//
//  1. Queues and the work record's helpers
//  2. Submit
//  3. Carry over and the distance fade
//  4. Channel update

#include <algorithm>
#include <cmath>
#include <cstring>

#include "src/audio/AudioManager.h"
#include "src/audio/SampleManager.h"
#include "src/core/Timer.h"

// Ranks sound requests and maps the best of them onto a fixed set of sample channels. Callers fill
// the shared record `work` and submit it to the active one of two queues; the other queue holds
// the previous round, from which CarryOverSounds resubmits what was not requested again. It
// therefore has to run after the new submissions, and it overwrites `work`. UpdateChannels then
// matches the active queue against m_channels, stops what is no longer wanted and starts the rest
// in rank order. The flags and release counts it writes back into the queue decide what the next
// carry over keeps.
bool AudioManager_OwnerPosition(const AudioEntity& entity, CVector* position);
bool AudioManager_LineOfSightClear(const CVector& from, const CVector& to);

// ---- 1. Queues and helpers ----

void CAudioManager::ClearRequestQueues()
{
    for (SoundQueue& queue : m_queues) {
        queue.count = 0;
        // The channel count is one past the last valid request slot, so it marks an order entry as
        // unused.
        std::memset(queue.order, m_requestChannelCount, sizeof(queue.order));
    }
}

void CAudioManager::ResetChannelRecords()
{
    // Only the records go back to their defaults; no channel is stopped here.
    for (SoundRequest& record : m_channels)
        record = SoundRequest{};
}

uint8_t CAudioManager::VolumeAtDistance(uint8_t emittingVolume, float maxDistance, float distance) const
{
    if (maxDistance <= 0.0f)
        return 0;
    // Full volume holds within the first fifth of the range, then falls with the square of the
    // range left. Emitting 100 with maximum 50 at distance 30 gives a ratio of 20 / 40 = 0.5 and a
    // volume of 25.
    if (distance < maxDistance / 5.0f)
        return emittingVolume;
    if (distance >= maxDistance)
        return 0;
    const float ratio = (maxDistance - distance) / (maxDistance - maxDistance / 5.0f);
    return uint8_t(std::min(127.0f, float(emittingVolume) * ratio * ratio));
}

float CAudioManager::ListenerDistanceSquared(const CVector& point) const
{
    const float dx = point.x - m_listenerPosition.x;
    const float dy = point.y - m_listenerPosition.y;
    // Height counts for a fifth: a point 10 units above the listener is as near as one 2 units to
    // the side. Distances compared with a request's maximum have to come from here to agree.
    const float dz = 0.2f * (point.z - m_listenerPosition.z);
    return dx * dx + dy * dy + dz * dz;
}

void CAudioManager::SetRequestDistance(bool& flag, float squaredDistance)
{
    // The flag lets several requests for one source share a single square root; the caller must
    // clear it when the source or `work` changes.
    if (flag)
        return;
    work.distance = squaredDistance > 0.0f ? std::sqrt(squaredDistance) : 0.0f;
    flag = true;
}

void CAudioManager::SetListener(const CVector& position, const CVector& right, const CVector& up, const CVector& at)
{
    m_listenerPosition = position;
    m_listenerRows[0] = right;
    m_listenerRows[1] = up;
    m_listenerRows[2] = at;
}

CVector CAudioManager::ToListenerSpace(const CVector& point) const
{
    const CVector d(point.x - m_listenerPosition.x, point.y - m_listenerPosition.y, point.z - m_listenerPosition.z);
    float out[3];
    // A dot product with each listener row: x runs along right, y along up and z along at.
    for (int i = 0; i < 3; ++i)
        out[i] = d.x * m_listenerRows[i].x + d.y * m_listenerRows[i].y + d.z * m_listenerRows[i].z;
    return CVector(out[0], out[1], out[2]);
}

int32_t CAudioManager::RandomSignedOffset(int32_t n)
{
    if (n == 0)
        return 0;
    const int32_t entry = m_random[uint32_t(m_randomTotal + n) % 5u];
    // The double modulo brings a negative table entry into 0 to n - 1 for a positive n: entry -7
    // with n = 5 gives -2, then 3. An odd result also flips the sign kept for later calls, and the
    // running total moves the next table index.
    const int32_t c = (entry % n + n) % n;
    m_randomTotal += c;
    if (c & 1)
        m_randomSign = !m_randomSign;
    return m_randomSign ? c : -c;
}

// ---- 2. Submit ----

void CAudioManager::SubmitInto(SoundQueue& queue)
{
    const uint8_t n = m_requestChannelCount;
    const uint32_t volume = std::min<uint32_t>(work.volume, 127);
    // Lower ranks first. Priority 3 at volume 100 gives 27 * 3 = 81, at volume 20 it gives 321.
    // Volume is capped at 127 so that the unsigned subtraction can't wrap, and a negative priority
    // counts as 0.
    work.finalPriority = (127 - volume) * uint32_t(std::max(0, work.priority));
    int listed = 0;
    uint8_t index = 0;
    if (queue.count < n) {
        index = queue.count++;
        listed = index;
    } else {
        // In a full queue the last entry in order is the weakest. Its slot is reused only for a
        // strictly better request, so on a tie the one already queued stays.
        index = queue.order[n - 1];
        if (queue.requests[index].finalPriority <= work.finalPriority)
            return;
        listed = n - 1;
    }
    work.finished = 0;
    queue.requests[index] = work;
    int at = listed;
    // The strict comparison puts a new request behind its equals, keeping the order of submission
    // among them.
    for (int i = 0; i < listed; ++i)
        if (queue.requests[queue.order[i]].finalPriority > work.finalPriority) {
            at = i;
            break;
        }
    // Only the slot indices move, the requests stay where they are. Going from the back copies
    // each index before it is overwritten; in a full queue the evicted entry's place is the one
    // overwritten.
    for (int i = listed; i > at; --i)
        queue.order[i] = queue.order[i - 1];
    queue.order[at] = index;
}

void CAudioManager::SubmitSoundRequest() { SubmitInto(m_queues[m_activeQueue]); }

// ---- 3. Carry over and the distance fade ----

void CAudioManager::CarryOverSounds()
{
    const SoundQueue& last = m_queues[m_activeQueue ^ 1];
    const SoundQueue& active = m_queues[m_activeQueue];
    const float step = CTimer::GetTimeStep() / 1.6666666f;
    for (int i = 0; i < last.count; ++i) {
        SoundRequest r = last.requests[last.order[i]];
        if (r.finished)
            continue;
        bool again = false;
        // The active queue grows during the outer loop, so a sound carried over earlier in it
        // counts as present too.
        for (int j = 0; j < active.count && !again; ++j) {
            const SoundRequest& a = active.requests[active.order[j]];
            again = a.entityIndex == r.entityIndex && a.counter == r.counter;
        }
        if (again)
            continue;

        CVector position;
        // The index range is tested before m_entities is read. Requests that fail any of these
        // tests keep their old position and distance but can still be carried over.
        if (!r.is2D && r.counter <= 255 && r.entityIndex >= 0 && r.entityIndex < kAudioEntityCount &&
            m_entities[r.entityIndex].used && m_entities[r.entityIndex].type == 0 &&
            m_entities[r.entityIndex].owner && AudioManager_OwnerPosition(m_entities[r.entityIndex], &position)) {
            const float oldDistance = r.distance;
            r.position = position;
            r.distance = std::sqrt(ListenerDistanceSquared(position));
            if (r.sampleIndex == 487 || r.sampleIndex == 488) {
                r.emittingVolume = AudioManager_LineOfSightClear(m_listenerPosition, position) ? 127 : 31;
                r.volume = VolumeAtDistance(r.emittingVolume, r.maxDistance, r.distance);
            } else if (r.distance >= r.maxDistance) {
                r.volume = 0;  // out of range: never louder than at the maximum distance
            } else {
                // Rescales the old volume by the square of the change in range left. With maximum
                // 100, moving from 50 to 75 gives 25 / 50, a scale of 0.25, so volume 80 becomes
                // 20. Moving closer gives a scale above 1, hence the caps at 127.
                const float ratio = (r.maxDistance - r.distance) / (r.maxDistance - oldDistance);
                const float scale = ratio * ratio;
                // An old distance at the maximum would have divided by zero, and one beyond it
                // gives a negative ratio that squaring hides; both leave the volume alone.
                if (scale > 0.0f && oldDistance < r.maxDistance) {
                    // Steps below 1 are left alone, which keeps the -1 that means "not worked out
                    // yet".
                    if (r.volumeStep >= 1)
                        r.volumeStep = int8_t(std::min(127.0f, r.volumeStep * scale));
                    if (r.emittingVolumeStep >= 1)
                        r.emittingVolumeStep = int8_t(std::min(127.0f, r.emittingVolumeStep * scale));
                    r.volume = uint8_t(std::min(127.0f, r.volume * scale));
                }
            }
            if (r.volume == 0)
                r.releaseFrames = 0.0f;
        }
        if (r.releaseFrames <= 0.0f)
            continue;
        // A sound with a loop count plays at its volume while its frames run down; one with count
        // 0 has no end of its own and is faded out instead.
        if (r.loopCount != 0) {
            r.releaseFrames = std::max(0.0f, r.releaseFrames - step);
        } else {
            if (r.volumeStep == -1) {
                // Spreads the volume left over the frames left: 60 over 20 frames is 3 a frame.
                // The division is sound because requests without release frames were dropped
                // above. UpdateChannels puts the step back to -1 on requests it plays, so it is
                // then worked out again from what remains.
                r.volumeStep = int8_t(std::clamp(float(r.volume) / r.releaseFrames, 1.0f, 127.0f));
                r.emittingVolumeStep = int8_t(std::clamp(float(r.emittingVolume) / r.releaseFrames, 1.0f, 127.0f));
            }
            const float volumeDrop = r.volumeStep * step;
            const float emittingDrop = r.emittingVolumeStep * step;
            // The sound ends once a drop would use up either volume; going on would wrap the
            // unsigned value round to a loud one.
            if (volumeDrop >= r.volume || emittingDrop >= r.emittingVolume)
                continue;
            r.volume = uint8_t(r.volume - int(volumeDrop));
            r.emittingVolume = uint8_t(r.emittingVolume - int(emittingDrop));
            r.releaseFrames = std::max(0.0f, r.releaseFrames - step);
        }
        // A larger priority number ranks lower, so a carried sound gradually yields its place to
        // fresh requests, up to 20.
        if (m_fifthFrame && r.priority <= 19)
            ++r.priority;
        // Left set, this flag would make UpdateChannels unmark the channel the sound plays on, and
        // so stop it.
        r.releasing = 0;
        work = r;
        SubmitSoundRequest();
    }
}

void CAudioManager::FadeDistantSounds()
{
    SoundQueue& active = m_queues[m_activeQueue];
    for (int i = 0; i < active.count; ++i) {
        SoundRequest& r = active.requests[i];
        if (r.is2D || r.distance <= 0.75f * r.maxDistance)
            continue;
        // Fades linearly over the last quarter of the range: with maximum 100 at distance 90, 10 /
        // 25 leaves 40 of an emitting volume of 100. It scales the stored value, so a second call
        // on the same queue would fade it twice.
        const float left = std::max(0.0f, r.maxDistance - r.distance);
        r.emittingVolume = uint8_t(float(r.emittingVolume) * left / (0.25f * r.maxDistance));
    }
}

// ---- 4. Channel update ----

namespace {

uint32_t ScaledFrequency(float scale, uint32_t frequency) { return uint32_t(scale * float(frequency)); }

}  // namespace

void CAudioManager::UpdateChannels()
{
    SoundQueue& active = m_queues[m_activeQueue];
    const int n = m_requestChannelCount;
    const float scale = CTimer::GetIsPaused() ? 1.0f : CTimer::GetTimeScale();
    for (int i = 0; i < n; ++i)
        active.requests[i].processed = 0;
    for (int k = 0; k < n; ++k)
        m_channels[k].processed = 0;

    // First pass: requests already sounding, matched by entity, counter and sample, update their
    // channel without restarting it.
    for (int i = 0; i < active.count; ++i) {
        SoundRequest& r = active.requests[active.order[i]];
        if (r.sampleIndex == kNoSample)
            continue;
        for (int k = 0; k < n; ++k) {
            SoundRequest& ch = m_channels[k];
            if (ch.entityIndex != r.entityIndex || ch.counter != r.counter || ch.sampleIndex != r.sampleIndex)
                continue;
            // One-shots are polled for their end every other frame, alternating channels.
            if (r.loopCount != 0 && (uint32_t(k) & 1) == (m_frameCounter & 1)) {
                if (!SampleManager.IsChannelPlaying(k)) {
                    // Marking the request finished keeps the last pass from starting it again and
                    // CarryOverSounds from resubmitting it.
                    r.finished = ch.finished = 1;
                    ch.sampleIndex = kNoSample;
                    ch.entityIndex = kNoAudioEntity;
                    continue;
                }
                // The sound outlasted its estimated length; CarryOverSounds drops requests with no
                // release frames, which would cut it off.
                if (r.releaseFrames == 0.0f)
                    r.releaseFrames = 1.0f;
            }
            r.processed = ch.processed = 1;
            r.volumeStep = -1;
            if (r.releasing) {
                r.processed = ch.processed = 0;
                continue;
            }
            if (r.is2D) {
                ch.frequency = r.frequency;
                SampleManager.SetChannelFrequency(k, ScaledFrequency(scale, r.frequency));
                SampleManager.SetChannelEmittingVolume(k, r.emittingVolume);
            } else {
                // The channel still holds the distance of its last update, which the Doppler shift
                // needs, so it is read before being replaced.
                const float oldDistance = ch.distance;
                ch.distance = r.distance;
                if (r.dopplerFactor != 0.0f && !m_cameraSwitched && r.distance != oldDistance) {
                    const float v = r.dopplerFactor * (r.distance - oldDistance) / float(m_framesPerSecond);
                    // Keeps the divisor positive. A growing distance makes v positive and lowers
                    // the frequency.
                    if (m_speedOfSound > std::fabs(v))
                        r.frequency = uint32_t(m_speedOfSound * float(r.frequency) /
                                               (m_speedOfSound + std::clamp(v, -1.5f, 1.5f)));
                }
                // Limits the jump per update: from 22050 towards 11025 the channel goes to 16050
                // first. The signed 64-bit difference keeps a falling frequency from wrapping.
                const int64_t frequencyMove = std::clamp<int64_t>(int64_t(r.frequency) - ch.frequency, -6000, 6000);
                ch.frequency = uint32_t(int64_t(ch.frequency) + frequencyMove);
                SampleManager.SetChannelFrequency(k, ScaledFrequency(scale, ch.frequency));
                // At most 10 a turn, so going from 100 to 60 takes four updates.
                const int volumeMove = std::clamp(int(r.emittingVolume) - int(ch.emittingVolume), -10, 10);
                ch.emittingVolume = uint8_t(ch.emittingVolume + volumeMove);
                SampleManager.SetChannelEmittingVolume(k, ch.emittingVolume);
                const CVector p = ToListenerSpace(r.position);
                SampleManager.SetChannel3DPosition(k, p.x, p.y, p.z);
                SampleManager.SetChannel3DDistances(k, r.maxDistance, 0.25f * r.maxDistance);
            }
            SampleManager.SetChannelReverbFlag(k, r.reverb != 0);
            break;
        }
    }

    // Second pass: channels no request claimed are stopped before the last pass looks for free
    // ones, so they can be reused in the same update.
    for (int k = 0; k < n; ++k) {
        SoundRequest& ch = m_channels[k];
        if (ch.sampleIndex != kNoSample && !ch.processed) {
            SampleManager.StopChannel(k);
            ch.sampleIndex = kNoSample;
            ch.entityIndex = kNoAudioEntity;
        }
    }

    // Last pass: going by rank gives the remaining channels to the strongest requests first.
    for (int i = 0; i < active.count; ++i) {
        SoundRequest& r = active.requests[active.order[i]];
        if (r.processed || r.finished || r.sampleIndex < 0 || r.sampleIndex >= kNoSample || r.entityIndex < 0 ||
            r.entityIndex >= kAudioEntityCount || !m_entities[r.entityIndex].used)
            continue;
        int k = 0;
        while (k < n && m_channels[k].processed)
            ++k;
        // Estimates the play time in frames: 7350 samples at 22050 Hz and 30 frames a second are
        // 735 a frame, so 10 + 1 = 11. It is set before the check for a free channel, so a request
        // that finds none can still be carried over.
        if (r.loopCount != 0) {
            const uint32_t perFrame = r.frequency / m_framesPerSecond;
            if (perFrame < 1)
                continue;
            const uint32_t length = SampleManager.GetSampleLength(r.bankIndex, r.sampleIndex);
            r.releaseFrames = float(uint64_t(r.loopCount) * length / perFrame + 1);
        }
        if (k >= n)
            continue;
        SoundRequest& ch = m_channels[k];
        ch = r;
        if (SampleManager.InitialiseChannel(k, r.sampleIndex, r.bankIndex)) {
            SampleManager.SetChannelFrequency(k, ScaledFrequency(scale, r.frequency));
            SampleManager.SetChannelEmittingVolume(k, r.emittingVolume);
            SampleManager.SetChannelLoopPoints(k, r.loopStart, r.loopEnd);
            SampleManager.SetChannelLoopCount(k, r.loopCount);
            SampleManager.SetChannelReverbFlag(k, r.reverb != 0);
            if (r.is2D) {
                // Pan becomes a sideways position in listener space: 63 is the centre, 0 lies at
                // -1000 and 126 at 1000. The large maximum distance set next puts the near
                // distance at 25000, well beyond those positions.
                const float x = r.pan == 63 ? 0.0f : (float(r.pan) - 63.0f) * 1000.0f / 63.0f;
                ch.maxDistance = 100000.0f;
                SampleManager.SetChannel3DPosition(k, x, 0.0f, 0.0f);
            } else {
                const CVector p = ToListenerSpace(r.position);
                SampleManager.SetChannel3DPosition(k, p.x, p.y, p.z);
            }
            SampleManager.SetChannel3DDistances(k, ch.maxDistance, 0.25f * ch.maxDistance);
            SampleManager.StartChannel(k);
        }
        r.processed = ch.processed = 1;
        r.volumeStep = -1;
    }

    for (int k = 0; k < n; ++k)
        if (m_channels[k].processed && m_channels[k].sampleIndex != kNoSample)
            SampleManager.SetChannelFrequency(k, ScaledFrequency(scale, m_channels[k].frequency));
}
