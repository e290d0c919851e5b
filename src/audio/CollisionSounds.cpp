// Collision sounds: the physics reports contacts during the world update; a frame's reports
// are kept nearest first (ten at most) and compared once per frame with the contacts
// remembered from the frame before, so that a lasting contact sounds once, as it starts.
// mainThread only.

#include <algorithm>
#include <cmath>

#include "src/audio/AudioManager.h"
#include "src/audio/SampleManager.h"
#include "src/core/Timer.h"
#include "src/world/Entity.h"

namespace {

// One past the last slot index, so it can mark an empty place in the order list without naming a
// slot.
enum { kCollisionEntity = 1, kNoCollision = kAudioCollisionSlots };

// The comparison depends on order: the same two entities reported the other way round, or touching
// with another surface, count as a different contact.
bool SamePair(const AudioCollision& a, const AudioCollision& b)
{
    return a.entity1 == b.entity1 && a.entity2 == b.entity2 && a.surface1 == b.surface1 && a.surface2 == b.surface2;
}

}  // namespace

void CAudioManager::ResetCollisionQueue()
{
    m_collisions = AudioCollisionQueue{};
    // Zero would name slot 0, so the order list needs the marker in each place.
    std::fill(std::begin(m_collisions.order), std::end(m_collisions.order), uint8_t(kNoCollision));
}

// Grows linearly from 0 at an impulse of 10 to 1 at 60 and above; 35 gives 0.5.
float CAudioManager::GetCollisionImpactRatio(uint8_t surface, float impulse)
{
    // Only the default surface sounds; the others' thresholds would make no sound.
    if (surface != 0 || impulse <= 10.0f)
        return 0.0f;
    return (std::min(impulse, 60.0f) - 10.0f) / 50.0f;
}

void CAudioManager::ReportCollision(CEntity* entity1, CEntity* entity2, uint8_t surface1, uint8_t surface2,
                                    float impulse, float speed)
{
    // A contact is too weak only when both impulse and speed are tiny; either one alone keeps it.
    if (!m_initialised || m_serviceEntities[kCollisionEntity] < 0 || CTimer::GetIsUserPaused() ||
        (impulse < 0.01f && speed < 0.0016f) || !entity1 || !entity2)
        return;
    CVector point1, point2;
    // A building's own position is not used: the other entity's position stands for both points,
    // so the middle falls on that entity.
    if (entity1->IsBuilding()) {
        point1 = point2 = entity2->GetPosition();
    } else {
        point1 = entity1->GetPosition();
        point2 = entity2->IsBuilding() ? point1 : entity2->GetPosition();
    }
    const CVector middle((point1.x + point2.x) * 0.5f, (point1.y + point2.y) * 0.5f, (point1.z + point2.z) * 0.5f);
    const float d = ListenerDistanceSquared(middle);
    // Squared distance: 3600 is the square of the 60 units used as the range when the sound is
    // played.
    if (d >= 3600.0f)
        return;
    AudioCollisionQueue& q = m_collisions;
    q.staging = AudioCollision{entity1, entity2, surface1, surface2, impulse, speed, middle, d, 0};

    // Records stay in their slots and only the order list is sorted. When all slots are taken, the
    // farthest record's slot is reused, and a report no nearer than that one is dropped.
    uint8_t slot = 0;
    if (q.count < kAudioCollisionSlots) {
        slot = q.count++;
    } else {
        slot = q.order[kAudioCollisionSlots - 1];
        if (!(d < q.queued[slot].distanceSquared))
            return;
        q.order[kAudioCollisionSlots - 1] = kNoCollision;  // the farthest makes room
    }
    q.queued[slot] = q.staging;
    int at = 0;
    // With 100 and 400 queued, a report at 225 stops at index 1 and 400 moves to index 2. The last
    // place is empty by now, so the shift loses nothing.
    while (at < kAudioCollisionSlots && q.order[at] != kNoCollision && q.queued[q.order[at]].distanceSquared < d)
        ++at;
    for (int i = kAudioCollisionSlots - 1; i > at; --i)
        q.order[i] = q.order[i - 1];
    q.order[at] = slot;
}

// Works in three passes: match the reports with the remembered contacts, forget the remembered
// ones not reported this frame, then play the unmatched reports, nearest first.
void CAudioManager::ProcessCollisionQueue()
{
    AudioCollisionQueue& q = m_collisions;
    work.entityIndex = m_serviceEntities[kCollisionEntity];
    bool queuedMatched[kAudioCollisionSlots] = {};
    bool rememberedMatched[kAudioCollisionSlots] = {};
    for (int i = 0; i < q.count; ++i) {
        const uint8_t slot = q.order[i];
        if (slot >= kAudioCollisionSlots)
            continue;
        for (int r = 0; r < kAudioCollisionSlots; ++r) {
            AudioCollision& remembered = q.remembered[r];
            if (!remembered.entity1 || !SamePair(remembered, q.queued[slot]))
                continue;
            // Both sides are marked: the report stays silent and the remembered contact survives
            // the next pass.
            queuedMatched[slot] = rememberedMatched[r] = true;
            q.queued[slot].repeatCount = ++remembered.repeatCount;
            break;
        }
    }
    // Stays -1 only if all ten remembered contacts were matched, which takes all ten reports, so
    // no new contact is left then.
    int freeSlot = -1;
    for (int r = 0; r < kAudioCollisionSlots; ++r)
        if (!rememberedMatched[r]) {
            // A contact missing for one frame is forgotten and sounds again when it returns.
            q.remembered[r] = AudioCollision{};
            if (freeSlot < 0)
                freeSlot = r;
        }
    for (int i = 0; i < q.count; ++i) {
        const uint8_t slot = q.order[i];
        if (slot >= kAudioCollisionSlots || queuedMatched[slot])
            continue;
        if (freeSlot >= 0) {
            // Every new contact of the frame lands here: the last one is remembered.
            AudioCollision& remembered = q.remembered[freeSlot];
            remembered = AudioCollision{};
            remembered.entity1 = q.queued[slot].entity1;
            remembered.entity2 = q.queued[slot].entity2;
            remembered.surface1 = q.queued[slot].surface1;
            remembered.surface2 = q.queued[slot].surface2;
            remembered.repeatCount = 1;
        }
        PlayCollisionSounds(q.queued[slot]);
    }
    // Only the order and the count are cleared; the remembered contacts must last until the next
    // frame.
    std::fill(std::begin(q.order), std::end(q.order), uint8_t(kNoCollision));
    q.count = 0;
}

void CAudioManager::PlayCollisionSounds(const AudioCollision& collision)
{
    if (!BankReady(9))
        return;
    // Each side with an audible surface makes its own request.
    for (int side = 0; side < 2; ++side) {
        const uint8_t surface = side == 0 ? collision.surface1 : collision.surface2;
        // The cast truncates: impulse 35 gives 20, while 11 gives 0.8, hence 0 and no sound. The
        // loudest is 40.
        const uint8_t emitting = uint8_t(GetCollisionImpactRatio(surface, collision.impulse) * 40.0f);
        if (emitting == 0)
            continue;
        work.distance = std::sqrt(std::max(collision.distanceSquared, 0.0f));
        const uint8_t volume = VolumeAtDistance(emitting, 60.0f, work.distance);
        if (volume == 0)
            continue;
        // The mask clears the sign bit, so the remainder is never negative and the sample lies in
        // 20 to 28.
        const int32_t sample = 20 + (m_random[1] & 0x7FFFFFFF) % 9;
        work.bankIndex = 9;
        work.sampleIndex = sample;
        work.frequency = SampleManager.GetSampleFrequency(9, sample);
        work.counter = m_collisions.oneShotCounter;
        // After 254 the counter goes back to 28. It advances per request, so the two sides of one
        // contact get different values.
        if (++m_collisions.oneShotCounter >= 255)
            m_collisions.oneShotCounter = 28;
        work.position = collision.position;
        work.is2D = 0;
        work.priority = 11;
        work.loopCount = 1;
        work.loopStart = 0;
        work.loopEnd = -1;
        work.emittingVolume = emitting;
        work.volume = volume;
        work.dopplerFactor = 4.0f;
        work.maxDistance = 60.0f;
        work.releasing = 1;
        work.releaseFrames = 0.0f;
        SubmitSoundRequest();
    }
}
