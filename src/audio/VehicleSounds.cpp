// Vehicle sound families other than the engine, in the order ProcessVehicle runs them:
// road noise, reverse gear, skids, horn, the alarm timer, nitro and the event one-shots.
// Unless a family says otherwise its requests are 3D at the vehicle, held and looping
// from the sample's loop start. mainThread only.
//
//  1. Shared helpers
//  2. Road noise and reverse gear
//  3. Skids
//  4. Horn and alarm timer
//  5. Nitro
//  6. Event one-shots

#include <algorithm>
#include <cmath>

#include "src/audio/AudioManager.h"
#include "src/audio/SampleManager.h"
#include "src/core/DebugLog.h"
#include "src/core/Timer.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/Transmission.h"
#include "src/vehicles/Tyre.h"

// ---- 1. Shared helpers ----

namespace {

// Null for types that are not automobiles; the reverse gear and nitro code use that to drop them.
CAutomobile* AutomobileOf(const VehicleSoundParams& p)
{
    return AudioIsAutomobileType(p.type) ? static_cast<CAutomobile*>(p.vehicle) : nullptr;
}

// A held request looping from the sample's loop start to its end.
void FillLoop(SoundRequest& r, int32_t bank, int32_t sample, int32_t counter, int32_t priority, uint32_t frequency,
              float doppler, float releaseFrames)
{
    // Sets neither volume nor range, which SubmitAtDistance adds. The request is shared between
    // families, so a field left out here would keep the value of the previous sound.
    r.bankIndex = uint8_t(bank);
    r.sampleIndex = sample;
    r.counter = counter;
    r.priority = priority;
    r.frequency = frequency;
    r.is2D = 0;
    r.loopCount = 0;
    r.loopStart = int32_t(SampleManager.GetSampleLoopStart(bank, sample));
    r.loopEnd = -1;
    r.dopplerFactor = doppler;
    r.releaseFrames = releaseFrames;
    r.releasing = 0;
}

void FillOneShot(SoundRequest& r, int32_t bank, int32_t sample, int32_t counter, int32_t priority, uint32_t frequency,
                 float doppler)
{
    // Fills the request as a loop first, then changes the fields that differ. These have to come
    // after the call, which would overwrite them.
    FillLoop(r, bank, sample, counter, priority, frequency, doppler, 0.0f);
    r.loopCount = 1;
    r.loopStart = 0;
    r.releasing = 1;
}

// Picks between two given volumes by the same flag with which the engine code quarters its own.
uint8_t MuffledChoice(const CVehicle& v, uint8_t quiet, uint8_t loud) { return v.GetFlag(31) ? quiet : loud; }

}  // namespace

// ---- 2. Road noise and reverse gear ----

bool CAudioManager::ProcessVehicleRoadNoise(VehicleSoundParams& p)
{
    // False means 95 units or more away, and ProcessVehicle then skips the other looping families.
    // A vehicle that is standing or off the ground returns true, because its horn or engine may
    // still sound.
    if (p.distanceSquared >= 9025.0f)
        return false;
    const VehicleSoundWheels wheels = AudioWheelsOf(p);
    const CTransmission* t = p.transmission;
    if (!wheels.known || !wheels.touching || !t || p.speed == 0.0f)
        return true;
    // Full volume, 30, is reached at half the top speed; at a quarter of it the volume is 15. The
    // absolute value makes reversing sound the same.
    const float r = AudioRatio(std::fabs(p.speed), 0.5f * t->m_maxVelocity);
    const int32_t c = r > 1.0f ? 30 : int32_t(r * 30.0f);
    SetRequestDistance(p.distanceComputed, p.distanceSquared);
    // On this surface another sample is used, and its pitch follows the speed instead of the
    // distance: c at 15 gives 19025, and 30 gives 22050.
    if (wheels.surface == 19) {
        FillLoop(work, 7, 22, 0, 3, uint32_t(c * 6050 / 30 + 16000), 6.0f, 4.0f);
    } else {
        // Pitched up with the listener's distance: 0.75 of the base next to it.
        const float base = float(SampleManager.GetSampleFrequency(7, 21));
        FillLoop(work, 7, 21, 0, 3, uint32_t(base * (0.75f + work.distance / 190.0f)), 6.0f, 4.0f);
    }
    SubmitAtDistance(uint8_t(c), 95.0f);
    return true;
}

void CAudioManager::ProcessReverseGear(VehicleSoundParams& p)
{
    // Needs a running automobile within 30 units that is in gear 0 or has its pedal pulled back.
    CVehicle* v = p.vehicle;
    CAutomobile* car = AutomobileOf(p);
    const CTransmission* t = p.transmission;
    if (p.distanceSquared >= 900.0f || v->m_modelIndex == 457 || !car || !t || !v->GetFlag(VEHICLE_FLAG_ENGINE_ON) ||
        !(v->m_gasPedal < 0.0f || v->m_currentGear == 0))
        return;
    float b = 0.0f;
    if (car->m_driveWheelsOnGround) {
        b = AudioRatio(p.speed, t->m_reverseVelocity);
    } else {
        b = v->m_audio.load;
        // The load is used before the cut, which happens in the first airborne frame when contact
        // existed the frame before.
        if (car->m_prevDriveWheelsOnGround)
            v->m_audio.load *= 0.4f;
    }
    // The cap of 5 holds the frequency at 37000 and the volume at 120 at most. At 0.5 they are
    // 10000 and 12.
    const float m = std::min(std::fabs(b), 5.0f);
    SetRequestDistance(p.distanceComputed, p.distanceSquared);
    const bool pedalBack = v->m_gasPedal < 0.0f;
    // Pedal back and rolling in gear 0 have separate samples and counters, so they count as two
    // different sounds.
    FillLoop(work, 7, pedalBack ? 19 : 20, pedalBack ? 61 : 62, 3, uint32_t(7000.0f + 6000.0f * m), 3.0f, 5.0f);
    SubmitAtDistance(uint8_t(std::min(127, int32_t(m * 24.0f))), 30.0f);
}

// ---- 3. Skids ----

void CAudioManager::ProcessVehicleSkidding(VehicleSoundParams& p)
{
    // Rates each wheel from 0 to 1 and lets the strongest one set pitch and volume, so a car makes
    // one skid sound and not four.
    if (p.distanceSquared >= 1600.0f)
        return;
    const VehicleSoundWheels wheels = AudioWheelsOf(p);
    if (!wheels.known) {
        DebugLog("[Debug]: \n * AUDIOLOG:  ProcessVehicleSkidding() Unsupported vehicle type %d * \n", p.type);
        return;
    }
    const CVehicle* v = p.vehicle;
    const CTransmission* t = p.transmission;
    if (!wheels.touching || !t)
        return;
    const float h = std::fabs(p.speed);
    const float V = t->m_maxVelocity;
    const float L = v->m_audio.load;
    // A load above 0.4 is stretched over the remaining range, so 0.7 counts as about 0.5 and 1 as
    // about 1.
    const float l = L > 0.4f ? (L - 0.4f) * 1.6666666f : L;
    const float byspeed = std::min(AudioRatio(h, V), 1.0f);
    // Turning at 0.05 already gives the full strength of 1.
    const float turn = 20.0f * std::fabs(v->m_turnSpeed.z);
    float f = 0.0f;
    // A car's wheels 0 and 2 are its front, 1 and 3 its rear; a bike's 0 front, 1 rear.
    for (int32_t i = 0; i < wheels.count; ++i) {
        const int32_t s = wheels.states[i];
        if (s == 0)
            continue;
        bool driven = false;
        // A wheel that isn't driven is heard when it skids. A driven one is also heard when fixed,
        // or when spinning under a load above 0.4. With an unknown drive type the continue moves
        // on to the next wheel, so nothing sounds.
        switch (t->m_driveType) {
        case 'R': driven = i == 1 || i == 3; break;
        case 'F': driven = i == 0 || i == 2; break;
        case '4': driven = true; break;
        default: continue;
        }
        float m = 0.0f;
        if (!driven)
            m = s == WHEEL_STATE_SKIDDING ? byspeed : 0.0f;
        else if (s == WHEEL_STATE_FIXED)
            m = std::max(l, h > 0.04f ? byspeed : 0.0f);
        else if (s == WHEEL_STATE_SKIDDING)
            m = byspeed;
        else if (s == WHEEL_STATE_SPINNING && L > 0.4f)
            m = 0.75f * (L - 0.4f) * 1.6666666f;
        // Turning raises every wheel whose state is not 0, even one whose own rating is 0. A
        // strong turn alone is therefore enough for a full skid.
        const float e = turn > 1.0f ? 1.0f : std::max(turn, m);
        f = std::max(f, e);
    }
    if (f <= 0.0f)
        return;
    f = std::min(f, 1.0f);
    SetRequestDistance(p.distanceComputed, p.distanceSquared);
    // The listed surfaces use sample 25 and the rest sample 24, both on counter 3, so a change of
    // surface keeps the same sound identity.
    switch (wheels.surface) {
    case 2: case 3: case 4: case 18: case 19: case 25: case 33:
        FillLoop(work, 7, 25, 3, 8, uint32_t(42000.0f + 6000.0f * f), 3.0f, 3.0f);
        break;
    default:
        // A bike's skid is pitched 2000 higher than a car's at the same strength.
        FillLoop(work, 7, 24, 3, 8, uint32_t(43000.0f + 5000.0f * f) + (wheels.bike ? 2000u : 0u), 3.0f, 3.0f);
        break;
    }
    SubmitAtDistance(uint8_t(f * 30.0f), 40.0f);
}

// ---- 4. Horn and alarm timer ----

namespace {

// Per pattern, the runs of steps (of 0-43) that sound.
struct HornRun {
    // Both ends belong to the run. A last step of 0 marks an unused entry.
    uint8_t first, last;
};
// Rows with fewer than five runs are filled with zeros by the language, which HornStepSounds
// skips.
const HornRun kHornPatterns[8][5] = {
    {{2, 16}, {23, 39}},
    {{2, 41}},
    {{2, 11}, {16, 20}, {24, 42}},
    {{2, 6}, {9, 13}, {17, 26}, {30, 42}},
    {{2, 10}},
    {{2, 4}, {8, 10}},
    {{2, 5}, {10, 12}, {15, 17}, {20, 25}, {31, 41}},
    {{2, 5}, {8, 12}, {16, 21}, {26, 38}},
};

// The remainder keeps the pattern inside the table. In pattern 0, step 10 sounds, while step 20
// falls between the runs and is silent.
bool HornStepSounds(uint8_t pattern, uint32_t step)
{
    for (const HornRun& run : kHornPatterns[pattern % 8])
        if (run.last != 0 && step >= run.first && step <= run.last)
            return true;
    return false;
}

// Both 0 and 0xFFFF count as not running.
bool AlarmRunning(const CVehicle& v) { return v.m_alarmTimer != 0 && v.m_alarmTimer != 0xFFFF; }

}  // namespace

void CAudioManager::ProcessVehicleHorn(VehicleSoundParams& p)
{
    // Several conditions silence the horn before a sample is chosen. Beyond 40 units or without
    // bank 10 it ends first, and the pattern state stays untouched.
    CVehicle* v = p.vehicle;
    if (!BankReady(10) || p.distanceSquared >= 1600.0f)
        return;
    // On siren models a running siren replaces the horn, except for the model indices 7 and 23.
    if (v->m_sirenOn && p.modelIndex != 7 && p.modelIndex != 23 && CVehicle::IsSirenModel(v))
        return;
    // While the alarm runs, ProcessSirenOrAlarm writes to the horn counter, so a non-zero value
    // there doesn't mean that somebody is pressing the horn.
    if (AlarmRunning(*v) && v->GetStatus() != VEHICLE_STATUS_WRECKED)
        return;
    if (v->m_hornTimer == 0)
        return;
    // The player's own horn sounds as long as the counter is not 0; other vehicles honk in a
    // pattern.
    if (v->GetStatus() != VEHICLE_STATUS_PLAYER) {
        // A counter of 44 or more starts a new honk: it picks a pattern and sets the counter to
        // exactly 44, which is step 0. As the counter falls the step rises, so 30 is step 14.
        // Adding the entity index gives neighbouring vehicles different patterns in the same
        // frame.
        if (v->m_hornTimer >= 44) {
            v->m_audio.hornPattern = uint8_t((m_frameCounter + uint32_t(std::max(work.entityIndex, 0))) % 8);
            v->m_hornTimer = 44;
        }
        if (!HornStepSounds(v->m_audio.hornPattern, 44 - v->m_hornTimer))
            return;
    }
    // A horn sound set on the vehicle wins over the model's setting. The setting's low byte is
    // read as signed, so 255 becomes -1 and means no horn.
    const int32_t sample = v->m_hornSound != 0 ? v->m_hornSound : int8_t(VehicleSettings(p.modelIndex).hornSample & 0xFF);
    if (sample < 0)
        return;
    SetRequestDistance(p.distanceComputed, p.distanceSquared);
    FillLoop(work, 10, sample, 4, 2, SampleManager.GetSampleFrequency(10, sample), 5.0f, 4.0f);
    SubmitAtDistance(MuffledChoice(*v, 20, 80), 40.0f);
}

// Queues no sound itself. It works just on vehicles within 110 units whose alarm runs and which
// are not wrecked.
void CAudioManager::ProcessSirenOrAlarm(VehicleSoundParams& p)
{
    CVehicle* v = p.vehicle;
    if (p.distanceSquared >= 12100.0f || !AlarmRunning(*v) || v->GetStatus() == VEHICLE_STATUS_WRECKED)
        return;
    // The horn counter carries the alarm's rhythm; the horn plays a pattern when it stops.
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    if (now > v->m_hornTimer)
        v->m_hornTimer = now + 750;
}

// ---- 5. Nitro ----

void CAudioManager::ProcessNitro(VehicleSoundParams& p)
{
    CAutomobile* car = AutomobileOf(p);
    // Both banks must be ready because the one-shot comes from bank 8 and the loop from bank 7.
    if (!car || !BankReady(8) || !BankReady(7) ||
        p.distanceSquared >= 2500.0f || !car->m_nitroInstalled || car->m_nitroRunEnd == 0 ||
        !car->GetFlag(VEHICLE_FLAG_ENGINE_ON))
        return;
    SetRequestDistance(p.distanceComputed, p.distanceSquared);
    const uint32_t end = car->m_nitroRunEnd, now = CTimer::GetTimeInMilliseconds();
    if (end - now > end - 200u) {
        FillOneShot(work, 8, 83, 5, 1, SampleManager.GetSampleFrequency(8, 83), 0.0f);
        SubmitAtDistance(MuffledChoice(*car, 22, 90), 50.0f);
    }
    // A second request with its own counter, so it sounds alongside the one-shot. It is held by
    // being submitted again each frame while m_nitroRunEnd is not 0.
    FillLoop(work, 7, 26, 6, 2, SampleManager.GetSampleFrequency(7, 26), 0.0f, 4.0f);
    SubmitAtDistance(MuffledChoice(*car, 22, 90), 50.0f);
}

// ---- 6. Event one-shots ----

namespace {

// The row is the model's door sound set and the column is 0 for closing, 1 for opening.
const uint8_t kDoorSamples[5][2] = {{34, 41}, {33, 42}, {33, 40}, {32, 40}, {33, 42}};  // closed, opened

}  // namespace

// Turns the events stored for the current entity into single requests in bank 7. The entity comes
// from work.entityIndex, which must still belong to this vehicle; an index outside the table ends
// the call.
void CAudioManager::ProcessVehicleOneShots(VehicleSoundParams& p)
{
    const int32_t slot = work.entityIndex;
    if (slot < 0 || slot >= kAudioEntityCount)
        return;
    CVehicle* v = p.vehicle;
    const AudioEntity& entity = m_entities[slot];
    // Dropping the sign bit keeps the remainders below from being negative.
    const auto random = [this](int i) { return m_random[i] & 0x7FFFFFFF; };
    for (int i = 0; i < entity.eventCount && i < kAudioEntityEvents; ++i) {
        const int32_t event = entity.events[i];
        // Set afresh for each event, so one event's values can't leak into the next. A frequency
        // still at 0 later means the sample's own rate.
        int32_t sample = 0, counter = 0, priority = 0, emitting = 0;
        float range = 0.0f, doppler = 0.0f, limit = 0.0f;
        uint32_t frequency = 0;
        // Events 0 to 5 close a door and 6 to 11 open one. Closing uses counters 22 to 27 and
        // opening 16 to 21, so different doors don't share one.
        if (event >= 0 && event <= 11) {
            const bool closing = event <= 5;
            // The low byte of the setting is capped at 4, the last row of the table.
            const uint8_t set = uint8_t(std::min<uint32_t>(VehicleSettings(p.modelIndex).doorSoundSet & 0xFF, 4));
            sample = kDoorSamples[set][closing ? 0 : 1];
            counter = closing ? event + 22 : event + 10;
            priority = 3;
            // Closing gives a volume from 122 to 126 and opening one from 117 to 126, so repeated
            // doors differ slightly.
            emitting = closing ? 122 + random(2) % 5 : 117 + random(1) % 10;
            range = 50.0f;
            limit = 2500.0f;
            frequency = v->GetVehicleKind() == VEHICLE_KIND_HELI ? (closing ? 28062u : 23459u)
                                                                 : SampleManager.GetSampleFrequency(7, sample);
            // The offset is scaled to a 32nd of the frequency: for 28062 the bound passed is 876.
            frequency = uint32_t(int32_t(frequency) + RandomSignedOffset(int32_t(frequency / 32)));
        } else if (event == 18) {
            if (v->GetVehicleKind() != VEHICLE_KIND_CAR)
                continue;
            sample = 37, counter = 33, priority = 1, emitting = 60, range = 40.0f, doppler = 2.0f, limit = 1600.0f;
        } else if (event == 19 || event == 20) {
            // These two carry the furthest of the one-shots, which is why ProcessVehicle calls
            // this method even when road noise is out of range.
            sample = event == 19 ? 51 : 52, counter = 110, priority = 1, emitting = 200, range = 140.0f;
            limit = 19600.0f;
        } else if (event == 22 || event == 23) {
            sample = 44, counter = 51, priority = 5, emitting = 55 + random(0) % 15, range = 35.0f, limit = 1225.0f;
        } else {
            continue;
        }
        // In each case limit is the square of range: 35 and 1225, 40 and 1600, 50 and 2500, 140
        // and 19600. A change to one needs a change to the other.
        if (p.distanceSquared >= limit)
            continue;
        if (frequency == 0)
            frequency = SampleManager.GetSampleFrequency(7, sample);
        SetRequestDistance(p.distanceComputed, p.distanceSquared);
        FillOneShot(work, 7, sample, counter, priority, frequency, doppler);
        SubmitAtDistance(uint8_t(emitting), range);
    }
}
