// Ped sounds: footsteps, the second foot-contact pair, melee hits, shots and reloads, each
// a one-shot request from the events the ped code queued on its audio entity this frame.
// mainThread only.

#include <algorithm>

#include "src/audio/AudioManager.h"
#include "src/audio/SampleManager.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/Ped.h"
#include "src/peds/PlayerPed.h"

namespace {

struct SampleChoice {
    int32_t bank;
    int32_t sample;
};

// Footstep bank and sample by the surface under the ped.
SampleChoice FootstepSample(uint8_t surface, const int32_t (&random)[5])
{
    // The random values must not be negative, or the remainders would be negative sample numbers;
    // the caller masks them. On surface 2, a random[1] of 13 gives bank 1, sample 3.
    switch (surface) {
    case 2: case 25: return {1, random[1] % 5};
    case 3: case 4: return {2, random[4] % 5};
    case 6: case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 27: case 28:
        return {3, random[0] % 5};
    case 18: return {4, random[4] % 4};
    case 19: return {6, random[3] % 5};
    case 20: case 21: case 22: return {5, random[2] % 5};
    // Starts at 1: samples 0 and 6 of this bank serve events 38 and 37.
    default: return {0, 1 + random[2] % 5};
    }
}

// The offset is added to the frequency of the row's sample. The event's parameter can replace that
// sample later.
struct MeleeSound {
    int16_t event;
    int16_t sample;
    int16_t frequencyOffset;
};
// Each event that the melee branch accepts needs a row here, because the search result is used
// without a check for a miss. A new event must be added in both places.
const MeleeSound kMeleeSounds[] = {{39, 40, 1000},  {40, 40, 1500}, {41, 40, 2000}, {42, 41, 2500},
                                   {186, 41, 2500}, {43, 41, 3000}, {44, 41, 1500}, {45, 42, -2000},
                                   {46, 42, 1000},  {47, 42, 0},    {48, 43, 2000}, {187, 43, 2000},
                                   {49, 43, 1500},  {50, 43, 1000}};

// The volume is the base plus a random number below volumeRandomMod, taken from the random value
// that volumeRandomIndex selects. In each row the sum stays within 127.
struct ShotSound {
    int16_t sample;
    int16_t priority;
    int16_t volumeBase;
    int16_t volumeRandomIndex;  // -1: no random part
    int16_t volumeRandomMod;
    int16_t fixedDisplacement;  // 0: base / 32
};

// Fills the result only when it returns true; a weapon type without a row makes no shot sound.
// Close to the listener the sample after the listed one is played too, so changing a sample number
// changes that pair.
bool ShotSoundOf(int32_t weaponType, ShotSound& out)
{
    switch (weaponType) {
    case 19: case 35: out = {68, 1, 80, 0, 20, 0}; return true;
    case 22: out = {18, 3, 90, 1, 10, 0}; return true;
    case 24: out = {6, 3, 127, -1, 1, 0}; return true;
    case 25: case 26: case 27: out = {26, 3, 100, 2, 10, 0}; return true;
    case 29: out = {3, 3, 70, 3, 15, 1000}; return true;
    case 30: out = {3, 3, 90, 3, 15, 0}; return true;
    case 31: out = {4, 3, 90, 3, 15, 1000}; return true;
    case 32: out = {0, 3, 70, 3, 15, 500}; return true;
    case 33: out = {22, 3, 127, -1, 1, 0}; return true;
    case 34: case 44: out = {23, 3, 110, 4, 10, 0}; return true;
    case 42: out = {9, 3, 90, 3, 15, 1000}; return true;
    default: return false;
    }
}

}  // namespace

// Hands out the current value and steps on, with 60 followed by 21. The range stays clear of the
// fixed values 1 and 2 used by the foot events.
uint8_t CAudioManager::TakePedSoundCounter()
{
    const uint8_t value = m_pedSoundCounter;
    if (++m_pedSoundCounter >= 61)
        m_pedSoundCounter = 21;
    return value;
}

// The caller must have set work.entityIndex, which selects the event list read next. The squared
// distance is taken once and tested against the limit of each event.
void CAudioManager::ProcessPedEntity(CPed* ped)
{
    if (!ped)
        return;
    PedSoundParams params;
    params.ped = ped;
    work.position = ped->GetPosition();
    params.distanceSquared = ListenerDistanceSquared(work.position);
    ProcessPedSounds(params);
}

void CAudioManager::ProcessPedSounds(PedSoundParams& p)
{
    const int32_t slot = work.entityIndex;
    if (slot < 0 || slot >= kAudioEntityCount || !p.ped)
        return;
    CPed* ped = p.ped;
    int32_t random[5];
    // Copied once with the sign bit cleared, so remainders are never negative. Events handled in
    // the same call share these five values: two footsteps on one surface get the same sample.
    for (int i = 0; i < 5; ++i)
        random[i] = m_random[i] & 0x7FFFFFFF;
    const AudioEntity& entity = m_entities[slot];
    for (int i = 0; i < entity.eventCount && i < kAudioEntityEvents; ++i) {
        const int32_t event = entity.events[i];
        const float parameter = entity.eventParams[i];
        int32_t bank = 0, sample = 0, priority = 0, emitting = 0, counter = 0;
        int32_t frequency = 0;
        float limit = 0.0f, range = 0.0f;
        bool shot = false;

        // Bank 0 must be ready even when the surface selects another bank, which is then checked
        // as well.
        if (event == 35 || event == 36) {
            if (ped->m_pedFlags.inAir || !BankReady(0))
                continue;
            const SampleChoice choice = FootstepSample(ped->m_surfaceType, random);
            if (!BankReady(choice.bank))
                continue;
            bank = choice.bank, sample = choice.sample;
            // Gives 1 for event 35 and 2 for event 36.
            counter = event - 34;
            const int32_t base = int32_t(SampleManager.GetSampleFrequency(bank, sample));
            // The spread follows the sample: a base of 17000 passes 1000 as the displacement.
            frequency = base + RandomSignedOffset(base / 17);
            emitting = 45 + random[3] % 15;
            // Footsteps of peds other than the local player start at half volume.
            if (ped != reinterpret_cast<CPed*>(GetLocalPlayerPed()))
                emitting /= 2;
            // Integer steps, applied after the halving above: another ped at 50 drops to 25, and
            // state 2 makes that 6 and turns a frequency of 22050 into 19845.
            switch (ped->m_moveState) {
            case 5: frequency = frequency * 12 / 10; break;
            case 4: emitting /= 2, frequency = frequency * 11 / 10; break;
            case 2: emitting /= 4, frequency = frequency * 9 / 10; break;
            default: break;
            }
            // The limit is compared with a squared distance, so in each branch it must be the
            // square of the range, here 20 and 400.
            priority = 5, limit = 400.0f, range = 20.0f;
        } else if (event == 37 || event == 38) {
            // Skipped for a ped in a vehicle, which takes both the flag and the pointer. Both
            // banks must be ready, whichever one is used.
            if (ped->m_pedFlags.inAir || (ped->m_inVehicle && ped->m_vehicle) || !BankReady(0) ||
                !BankReady(6))
                continue;
            if (ped->m_surfaceType == 19)
                bank = 6, sample = random[3] % 5;
            else
                bank = 0, sample = event == 37 ? 6 : 0;
            counter = 1;
            const int32_t base = int32_t(SampleManager.GetSampleFrequency(bank, sample));
            frequency = base + RandomSignedOffset(base / 17);
            emitting = 80 + random[3] % 20;
            priority = 2, limit = 900.0f, range = 30.0f;
        } else if ((event >= 39 && event <= 50) || event == 186 || event == 187) {
            if (!BankReady(8))
                continue;
            const MeleeSound* melee =
                std::find_if(std::begin(kMeleeSounds), std::end(kMeleeSounds), [event](const MeleeSound& m) { return m.event == event; });
            bank = 8, sample = melee->sample;
            frequency = int32_t(SampleManager.GetSampleFrequency(8, sample)) + melee->frequencyOffset;
            // The parameter packs two numbers: 259 is 0x103, so the low byte is 3 and the rest is
            // 1. Zero and negative values become 0, since converting a negative float to unsigned
            // is undefined.
            const uint32_t value = parameter > 0.0f ? uint32_t(parameter) : 0u;
            // With a low byte other than 3 the row's sample and offset are both dropped for one of
            // samples 20 to 25 at its own varied frequency.
            if ((value & 0xFF) != 3) {
                sample = 20 + random[4] % 6;
                const int32_t base = int32_t(SampleManager.GetSampleBaseFrequency(sample));
                frequency = base + RandomSignedOffset(base / 16);
            } else if ((value >> 8) == 1 && (ped->m_fightMove == 1 || ped->m_fightMove == 6 || ped->m_state == 16)) {
                // Against a ped the sample is fixed at 78; otherwise it is 78 or 79.
                const bool pedTarget = ped->m_attackTarget && ped->m_attackTarget->IsPed();
                sample = pedTarget ? 78 : 78 + random[3] % 2;
            }
            counter = TakePedSoundCounter();
            emitting = 100 + random[3] % 26;
            priority = 3, limit = 900.0f, range = 30.0f;
        } else if (event == 57) {
            ShotSound s;
            // The result is uninitialised until the lookup succeeds, so this test must come before
            // any use of it.
            if (!BankReady(8) || !ShotSoundOf(ped->GetWeapon().m_type, s))
                continue;
            bank = 8, sample = s.sample, priority = s.priority;
            // The index is tested first because -1 would read outside the array. Type 22 gives 90
            // to 99.
            emitting = s.volumeBase + (s.volumeRandomIndex >= 0 ? random[s.volumeRandomIndex] % s.volumeRandomMod : 0);
            const int32_t base = int32_t(SampleManager.GetSampleFrequency(8, sample));
            // Without a fixed displacement the spread is a 32nd of the base: 32000 gives 1000.
            frequency = base + RandomSignedOffset(s.fixedDisplacement ? s.fixedDisplacement : base / 32);
            counter = TakePedSoundCounter();
            limit = 14400.0f, range = 120.0f;
            shot = true;
        } else if (event == 58) {
            if (!BankReady(8))
                continue;
            // The weapon type comes with the event, unlike a shot, which reads the ped's current
            // weapon.
            const int32_t type = int32_t(parameter);
            int32_t extra = 0;
            switch (type) {
            case 19: case 25: case 26: case 27: case 33: case 35: sample = 32; break;
            case 22: case 24: sample = 31, extra = RandomSignedOffset(300); break;
            case 28: case 29: case 30: case 31: case 32: case 41: sample = 31; break;
            case 34: case 44: sample = 51; break;
            // This continues the event loop, not the switch, so an unlisted type makes no sound.
            default: continue;
            }
            bank = 8;
            frequency = int32_t(SampleManager.GetSampleFrequency(8, sample)) + extra + RandomSignedOffset(300);
            counter = TakePedSoundCounter();
            emitting = 75, priority = 5, limit = 900.0f, range = 30.0f;
        } else {
            continue;
        }
        if (!(p.distanceSquared < limit))
            continue;
        // Must come before the volume is computed and the close-range test, which both read
        // work.distance.
        SetRequestDistance(p.distanceComputed, p.distanceSquared);
        const uint8_t volume = VolumeAtDistance(uint8_t(std::clamp(emitting, 0, 127)), range, work.distance);
        if (volume == 0)
            continue;
        work.bankIndex = uint8_t(bank);
        work.sampleIndex = sample;
        work.counter = counter;
        work.priority = priority;
        // An offset can take the frequency below zero, which would turn into a huge unsigned
        // number; 1 is the floor.
        work.frequency = uint32_t(std::max(frequency, 1));
        work.loopCount = 1;
        work.loopStart = 0;
        work.loopEnd = -1;
        work.emittingVolume = uint8_t(std::clamp(emitting, 0, 127));
        work.volume = volume;
        work.maxDistance = range;
        work.dopplerFactor = 0.0f;
        work.releasing = 1;
        work.releaseFrames = 0.0f;
        work.position = ped->GetPosition();
        // For shots the range is 120, so the pair is used within 24 units.
        if (shot && work.distance < range / 5.0f) {
            // Close by, a left and right pair instead of one 3D sound.
            work.is2D = 1;
            work.pan = 0;
            SubmitSoundRequest();
            work.sampleIndex = sample + 1;
            work.pan = 127;
            // The second half gets a counter of its own, so the two requests differ in more than
            // sample and pan.
            work.counter = TakePedSoundCounter();
            SubmitSoundRequest();
            // The request record is reused and the 3D branch does not set the pan, so the middle
            // value is put back here.
            work.pan = 63;
        } else {
            // Needed because an earlier shot in the same loop may have left the record marked as
            // 2D.
            work.is2D = 0;
            SubmitSoundRequest();
        }
    }
}
