// The per-entity step of the audio service: the pause handling before the entities, the
// dispatcher by entity type, the audio manager's own service entities, and the sounds of
// the explosion and fire tables. mainThread only.
//
//  1. Pause state
//  2. Dispatch
//  3. Service entities and the ped sound timers
//  4. Explosions and fires

#include <algorithm>

#include "src/audio/AudioManager.h"
#include "src/audio/SampleManager.h"
#include "src/core/DebugLog.h"
#include "src/core/FireManager.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Timer.h"
#include "src/peds/Explosion.h"
#include "src/peds/PlayerPed.h"
#include "src/vehicles/Vehicle.h"

// Turns live game objects into sound requests, one entity slot at a time. ProcessSounds calls
// ProcessPauseState once and then ProcessAudioEntity for each listed slot, which picks the
// processing by entity type or hands over to a registered handler. The explosion and fire steps
// walk their tables, fill the shared request `work` and pass it on with SubmitAtDistance, so each
// must set the fields it relies on before submitting. The service entities made here give those
// tables and the other ownerless sources a slot, and they must exist before the first frame is
// processed.
AudioEntityHandler AudioManager_EntityHandler(int32_t type);

namespace {

// Indexes into m_serviceEntities, in the same order as the types array of CreateServiceEntities:
// index 0 is type 2, index 4 is type 10. Changing one order without the other makes the names
// point at the wrong entity.
enum { kFiresEntity, kCollisionsEntity, kFrontEndEntity, kProjectilesEntity, kType10Entity };

}  // namespace

// ---- 1. Pause state ----

void CAudioManager::ProcessPauseState()
{
    if (!m_pausedNow) {
        // On foot with no remote focus: the local player's engine channel goes quiet.
        const CPlayerPed* ped = GetLocalPlayerPed();
        // The focus index is clamped so that an out-of-range value still reads an existing record.
        const CPlayerInfo& info = CPlayerInfo::Players[std::clamp(CPlayerInfo::FocusPlayer, 0, kPlayerInfoCount - 1)];
        const int32_t slot = ped ? ped->m_audioEntity : -1;
        if (ped && slot >= 0 && slot < kAudioEntityCount && m_entities[slot].used && ped->m_state != 56 &&
            ped->m_state != 58 && !ped->m_inVehicle && !info.remoteTarget)
            SampleManager.StopChannel(EngineChannel());
    }
    // True on the first paused frame only. ProcessSounds has already stopped the channels by then,
    // so raising the volumes here brings no old sound back.
    if (m_pausedNow && !m_pausedLastFrame) {
        SampleManager.SetEffectsVolume(127);
        SampleManager.SetMusicVolume(127);
    }
}

// ---- 2. Dispatch ----

void CAudioManager::ProcessAudioEntity(int32_t slot)
{
    if (slot < 0 || slot >= kAudioEntityCount)
        return;
    const AudioEntity& entity = m_entities[slot];
    if (!entity.active || entity.type < 0 || entity.type > 10)
        return;
    // Set once for the whole entity: the explosion and fire steps fill the rest of `work` but
    // leave this field as it is.
    work.entityIndex = slot;
    const bool paused = m_pausedNow;
    // Decides who may run at all, before handlers are looked up: a handler registered for type 5,
    // 8 or 9 is therefore not reached, and one for type 6 must cope with being called while
    // paused.
    switch (entity.type) {
    case 6:
        break;  // the front end runs while paused
    case 5:
    case 8:
    case 9:
        return;
    default:
        if (paused)
            return;
        break;
    }
    // A registered processing (tests) takes the place of the built-in one.
    if (AudioEntityHandler handler = AudioManager_EntityHandler(entity.type)) {
        handler(*this, slot);
        return;
    }
    switch (entity.type) {
    case 0: {
        auto* owner = static_cast<CEntity*>(entity.owner);
        if (owner && owner->IsPed())
            ProcessPedEntity(static_cast<CPed*>(owner));
        else if (owner && owner->IsVehicle())
            ProcessVehicle(static_cast<CVehicle*>(owner));
        break;
    }
    case 1:
        ProcessExplosionsEntity();
        break;
    case 2:
        ProcessFiresEntity();
        break;
    default:
        // Weather, script objects, front end, projectiles and type 10 make no sound.
        break;
    }
}

// Callers skip their sound when this is false and ask again on a later frame. The message appears
// once per empty slot until CreateServiceEntities clears the flags; a slot that is neither loaded
// nor empty is refused silently.
bool CAudioManager::BankReady(int32_t slot)
{
    if (SampleManager.IsBankSlotLoaded(slot))
        return true;
    if (slot >= 0 && slot < kBankSlotCount && SampleManager.GetBankSlot(slot).state == kBankSlotEmpty &&
        !m_missingBankLogged[slot]) {
        m_missingBankLogged[slot] = true;
        DebugLog("[Debug]: audio: bank slot %d is not loaded: its sounds are skipped\n", int(slot));
    }
    return false;
}

// ---- 3. Service entities and the ped sound timers ----

void CAudioManager::CreateServiceEntities()
{
    const int32_t types[5] = {2, 5, 6, 7, 10};
    // The fires entity is owned by the fire table; the others need an owner only to be made.
    void* owners[5] = {&gFireManager, this, this, this, this};
    for (int i = 0; i < 5; ++i) {
        m_serviceEntities[i] = CreateAudioEntity(types[i], owners[i]);
        if (m_serviceEntities[i] >= 0)
            SetAudioEntityActive(m_serviceEntities[i], true);
    }
    std::fill(std::begin(m_lentEngineChannels), std::end(m_lentEngineChannels), nullptr);
    std::fill(std::begin(m_missingBankLogged), std::end(m_missingBankLogged), false);
    ResetPedSoundTimers(CTimer::GetTimeInMilliseconds());
}

void CAudioManager::DestroyServiceEntities()
{
    // Runs while the manager still counts as initialised, because DestroyAudioEntity does nothing
    // otherwise. Each stored index is then reset so that it cannot name a slot later given to
    // another owner.
    for (int i : {kType10Entity, kFiresEntity, kCollisionsEntity, kFrontEndEntity, kProjectilesEntity}) {
        DestroyAudioEntity(m_serviceEntities[i]);
        m_serviceEntities[i] = kNoAudioEntity;
    }
}

void CAudioManager::ResetPedSoundTimers(uint32_t time)
{
    for (int32_t i = 0; i < m_entityCount; ++i) {
        const AudioEntity& entity = m_entities[m_entityList[i]];
        auto* owner = static_cast<CEntity*>(entity.owner);
        if (!entity.active || entity.type != 0 || !owner || !owner->IsPed())
            continue;
        auto* ped = static_cast<CPed*>(owner);
        ped->m_lastCommentTime = time;
        // The mask drops the sign bit, so the remainder lies in 0 to 2999. With m_random[0] = -1
        // the masked value is 2147483647 and the delay 2647 ms. The same random value serves every
        // ped in one call, so they all get the same allowed time.
        ped->m_commentAllowedTime = time + uint32_t((m_random[0] & 0x7FFFFFFF) % 3000);
    }
    SampleManager.StopChannel(48);
}

// ---- 4. Explosions and fires ----

void CAudioManager::ProcessExplosionsEntity()
{
    // Leaving before the loop keeps the m_makeSound marks, so an explosion still alive when the
    // bank arrives can be heard then.
    if (!BankReady(11))
        return;
    for (int32_t n = 0; n < kMaxExplosions; ++n) {
        CExplosion& e = CExplosion::Slot(n);
        if (e.m_counter == 0 || e.m_makeSound != 1)
            continue;
        // Cleared before the distance test: an explosion out of range now stays silent even if the
        // listener comes closer later.
        e.m_makeSound = 0;
        int32_t sample = 3;
        float range = 200.0f;
        switch (e.m_type) {
        case 0: case 2: case 9: case 10: sample = 1; break;
        case 8: case 11: sample = 3; break;
        case 1: sample = 2, range = 150.0f; break;
        default: sample = 3; break;
        }
        int32_t frequency = int32_t(SampleManager.GetSampleFrequency(11, sample)) + RandomSignedOffset(1000);
        // Multiplying before dividing keeps the integer precision: 22050 becomes 17640.
        if (e.m_type == 6)
            frequency = frequency * 8 / 10;
        work.position = e.m_position;
        const float d2 = ListenerDistanceSquared(e.m_position);
        // Both sides are squared, so a range of 200 compares against 40000; a sound exactly at the
        // range is dropped.
        if (d2 >= range * range)
            continue;
        bool computed = false;
        SetRequestDistance(computed, d2);
        work.bankIndex = 11;
        work.sampleIndex = sample;
        work.counter = n;
        work.priority = 0;
        // A frequency of zero or less is raised to 1, since a negative value would turn into a
        // huge unsigned one.
        work.frequency = uint32_t(std::max(frequency, 1));
        work.is2D = 0;
        work.loopCount = 1;
        work.loopStart = 0;
        work.loopEnd = -1;
        work.dopplerFactor = 2.0f;
        work.releasing = 1;
        work.releaseFrames = 0.0f;
        SubmitAtDistance(127, range);
    }
}

// Unlike explosions, a burning fire submits its sound again on each processed frame while it is
// active and in range.
void CAudioManager::ProcessFiresEntity()
{
    for (int32_t n = 0; n < kMaxFires; ++n) {
        CFire& fire = gFireManager.fires[n];
        if (!fire.active)
            continue;
        const int32_t base = int32_t(SampleManager.GetSampleFrequency(11, 0));
        float range = 80.0f;
        int32_t priority = 8, emitting = 80, frequency = base;
        // The null test has to come first, as the later branches call methods on the entity. Fires
        // are detuned by table index so that several do not sound identical: with base 22050, fire
        // 3 on a ped gets 22050 + 3 * 344 = 23082, and on a building 17640 + 3 * 275 = 18465.
        if (!fire.entity) {
            frequency = base;
        } else if (fire.entity->IsPed()) {
            range = 25.0f, priority = 10, emitting = 60, frequency = base + n * (base / 64);
        } else if (fire.entity->IsBuilding()) {
            priority = 6, emitting = 100, frequency = 8 * base / 10 + n * (base / 80);
        } else {
            frequency = base + n * (base / 64);
        }
        const float d2 = ListenerDistanceSquared(fire.position);
        // This skip comes before justStarted is looked at, so a fire that starts out of range
        // keeps its ignition sound until the listener is near enough, provided it still burns.
        if (d2 >= range * range)
            continue;
        // Position and distance are set once and serve both the burning and the ignition request
        // below.
        work.position = fire.position;
        bool computed = false;
        SetRequestDistance(computed, d2);
        // Tested here and not at the top, because the ignition sound comes from bank 0 and can
        // play without bank 11.
        if (BankReady(11)) {
            work.bankIndex = 11;
            work.sampleIndex = 0;
            work.counter = n;
            work.priority = priority;
            work.frequency = uint32_t(std::max(frequency, 1));
            work.is2D = 0;
            work.loopCount = 0;
            work.loopStart = int32_t(SampleManager.GetSampleLoopStart(11, 0));
            work.loopEnd = -1;
            work.dopplerFactor = 2.0f;
            work.releaseFrames = 10.0f;
            work.releasing = 0;
            SubmitAtDistance(uint8_t(emitting), range);
        }
        if (fire.justStarted) {
            fire.justStarted = false;
            // Strength becomes a volume of 0 to 100: 0.5 gives 50, and anything below 0.01
            // truncates to 0 and submits nothing. The mark is already cleared, so an ignition
            // skipped for that or for a missing bank is not retried.
            const int32_t ignition = int32_t(std::clamp(fire.strength, 0.0f, 1.0f) * 100.0f);
            if (ignition == 0 || !BankReady(0))
                continue;
            work.bankIndex = 0;
            work.sampleIndex = 223;
            // The offset separates this request from the burning one of the same fire: fire 3 uses
            // 3 there and 43 here.
            work.counter = n + 40;
            work.priority = 9;
            work.frequency = uint32_t(19591 + 306 * n);
            work.is2D = 0;
            work.loopCount = 0;
            work.loopStart = int32_t(SampleManager.GetSampleLoopStartOffset(223));
            work.loopEnd = SampleManager.GetSampleLoopEndOffset(223);
            work.dopplerFactor = 2.0f;
            work.releaseFrames = 10.0f;
            work.releasing = 0;
            SubmitAtDistance(uint8_t(ignition), range);
        }
    }
}
