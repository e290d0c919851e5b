// Vehicle engine sounds: the simple loop of driverless engines and the gear-change model of
// driven ones. Gear run-ups play once on a dedicated channel (the local player's C0, or one
// of four lent to other driven vehicles) so that each plays start to end and restarts
// exactly at a gear change; idle, cruise, rev and gear-down sounds go through the
// request queue. mainThread only.
//
//  1. Channels
//  2. ProcessVehicleEngine (driverless)
//  3. ProcessDrivenVehicleEngine

#include <algorithm>
#include <cmath>

#include "src/audio/AudioManager.h"
#include "src/audio/SampleManager.h"
#include "src/core/DebugLog.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Timer.h"
#include "src/peds/PlayerPed.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/Bike.h"
#include "src/vehicles/Transmission.h"
#include "src/vehicles/Tyre.h"

namespace {

// Bit numbers for GetFlag and SetFlag, not masks.
enum : int32_t {
    kFlagBit5 = 5,
    kFlagRunUpStarted = 30,  // cleared when a run-up starts
    kFlagMuffled = 31,
    kFlagEngineSilenced = 41,
};

// These models bypass the gear run-ups: the driven code pins them to their top gear and keeps them
// in the rev loop while they accelerate.
bool IsSpecialEngineModel(int32_t model) { return model == 448 || model == 462; }

// Clamps before narrowing, so a computed volume below 0 or above 255 can't wrap in the byte. The
// muffle flag leaves a quarter: 110 becomes 27.
uint8_t Muffled(const CVehicle& v, int32_t volume)
{
    volume = std::clamp(volume, 0, 255);
    return uint8_t(v.GetFlag(kFlagMuffled) ? volume / 4 : volume);
}

void LogUnrecognisedType(int32_t type)
{
    DebugLog("[Debug]:  ** AUDIOLOG: Unrecognised vehicle type %d in ProcessVehicleEngine() * \n", type);
}

}  // namespace

// ---- 1. Channels ----

void CAudioManager::ReleaseLentEngineChannel(CVehicle* vehicle)
{
    // A reference, so the reset at the end reaches the vehicle. Slot n stands for channel
    // EngineChannel() + n and table entry n - 1, and 0 means no channel is lent.
    int16_t& slot = vehicle->m_audio.audioEngineChannelSlot;
    if (slot >= 1 && slot <= kLentEngineChannels) {
        SampleManager.StopChannel(EngineChannel() + slot);
        m_lentEngineChannels[slot - 1] = nullptr;
    }
    // Outside the test on purpose, so a value out of range also ends up as no channel.
    slot = 0;
}

// The local player's channel is reserved and is merely stopped. Another vehicle also gives its
// channel back, so it may get a different one on its next driven frame.
void CAudioManager::StopEngineChannelOf(CVehicle* vehicle, bool localVehicle)
{
    if (localVehicle)
        SampleManager.StopChannel(EngineChannel());
    else
        ReleaseLentEngineChannel(vehicle);
}

void CAudioManager::StopVehicleEngineChannel(CVehicle* vehicle)
{
    if (!m_initialised || !vehicle)
        return;
    // Does nothing for a null vehicle or before initialisation. The channel has to be stopped
    // while the slot number is still known; the sweep below clears table entries but stops no
    // sound.
    StopEngineChannelOf(vehicle, vehicle == GetLocalPlayerVehicle());
    // A destroyed vehicle must not stay in the lent table under any slot.
    for (CVehicle*& holder : m_lentEngineChannels)
        if (holder == vehicle)
            holder = nullptr;
}

// ---- 2. ProcessVehicleEngine (driverless) ----

bool CAudioManager::ProcessVehicleEngine(VehicleSoundParams& p)
{
    // Returns false when the listener is 50 units or more away or a bank is not available yet, and
    // true when the engine was handled, even if that means silence. Vehicles with a driver branch
    // off once the banks are ready.
    CVehicle* v = p.vehicle;
    if (p.distanceSquared >= 2500.0f)
        return false;
    // Run-ups play on their own channel outside the queue, so leaving out a request would not
    // silence them; the channel must be stopped directly.
    if (v == GetLocalPlayerVehicle() && v->GetFlag(kFlagEngineSilenced)) {
        SampleManager.StopChannel(EngineChannel());
        return true;
    }
    if (!v->GetFlag(VEHICLE_FLAG_ENGINE_ON))
        return true;
    CVehicleAudio& a = v->m_audio;
    const VehicleAudioSettings& settings = VehicleSettings(p.modelIndex);
    // A negative slot means not claimed yet. The slot is kept in the vehicle, so the claim is
    // counted once and not on each frame. If the idle claim below fails, the accelerate slot is
    // still kept for the next try.
    if (a.audioAccelBankSlot < 0 && !ClaimEngineBank(settings.accelBank, a.audioAccelBankSlot))
        return false;
    if (a.audioIdleBankSlot < 0 && !ClaimEngineBank(settings.idleBank, a.audioIdleBankSlot))
        return false;
    if (!BankReady(a.audioAccelBankSlot) || !BankReady(a.audioIdleBankSlot))
        return false;
    SetRequestDistance(p.distanceComputed, p.distanceSquared);
    if (v->m_driver) {
        ProcessDrivenVehicleEngine(p, v);
        return true;
    }

    // The engine's effort, near 0 at rest and near 1 when working hard. It sets the volume and,
    // for AI vehicles, the choice between the idle and accelerate loops.
    float b = 0.0f;
    int32_t emitting = 75;
    const CTransmission* t = p.transmission;
    if (t) {
        const VehicleSoundWheels wheels = AudioWheelsOf(p);
        if (!wheels.known) {
            LogUnrecognisedType(p.type);
            return true;
        }
        const int32_t model = v->m_modelIndex;
        if (wheels.driveWheelsDown) {
            float e = 0.0f;
            // With this flag the wheel states are ignored: a standing vehicle gets 0.9 and a
            // moving one 0.
            if (v->GetFlag(kFlagBit5)) {
                e = p.speed == 0.0f ? 0.9f : 0.0f;
            } else if (!IsSpecialEngineModel(model) && v->GetStatus() != VEHICLE_STATUS_AI) {
                // A spinning driven wheel: a bike's one counts double a car's.
                const bool front = t->m_driveType == 'F', rear = t->m_driveType == 'R', all = t->m_driveType == '4';
                // A rear-driven car with both rear wheels spinning reaches 0.2, and so does a
                // four-wheel-driven one with all four spinning at 0.05 each.
                const float driven = wheels.bike ? 0.2f : 0.1f, shared = wheels.bike ? 0.1f : 0.05f;
                for (int32_t i = 0; i < wheels.count; ++i) {
                    const bool frontWheel = i == 0 || i == 2;
                    if (wheels.states[i] != WHEEL_STATE_SPINNING)
                        continue;
                    if ((rear && !frontWheel) || (front && frontWheel))
                        e += driven;
                    else if (all)
                        e += shared;
                }
            }
            const float top = t->m_maxVelocity;
            if (top > 0.0f) {
                if (!IsSpecialEngineModel(model)) {
                    // Keeps the index inside m_gears even if the vehicle reports a higher gear.
                    const int32_t g = std::min<int32_t>(v->m_currentGear, CTransmission::kMaxGears - 1);
                    if (g > 0) {
                        // Pulling away below the first change-up speed counts as strong slip even
                        // if no wheel spins, so the engine answers to the load rather than the
                        // still low speed.
                        if (e == 0.0f && v->GetStatus() != VEHICLE_STATUS_AI && p.speed < t->m_gears[1].changeUpVelocity)
                            e = 0.7f;
                        // The slip share e weights the load and the rest weights the speed gained
                        // above the gear's change-down point. With e at 0.7 and a full load the
                        // first term is about 0.665.
                        b = 0.95f * e * a.load +
                            (1.0f - e) * 2.5f * std::min(p.speed - t->m_gears[g].changeDownVelocity, 1.0f) / top;
                    } else {
                        // In gear 0 the effort is 1 at the change-down speed and falls as the
                        // speed moves away from it.
                        b = 1.0f - std::fabs(AudioRatio(p.speed - t->m_gears[0].changeDownVelocity, t->m_reverseVelocity));
                    }
                } else {
                    b = p.speed / top > 1.0f ? 1.0f : 0.0f;
                }
            }
        } else {
            // Without ground contact the load alone counts. It is read before the cut below, so
            // the drop to 0.4 of its value is heard a frame later.
            b = a.load;
            if (wheels.loadDecay)
                a.load *= 0.4f;
        }
        // Effort 0 gives 75, 0.375 gives 82, and 0.75 or more gives 90. The floor of -5 gives -25,
        // which Muffled turns into 0.
        emitting = b >= 0.75f ? 90 : 75 + int32_t(15.0f * std::max(b, -5.0f) / 0.75f);
    }
    const uint8_t emittingVolume = Muffled(*v, emitting);
    const uint8_t volume = VolumeAtDistance(emittingVolume, 50.0f, work.distance);
    if (volume == 0)
        return true;
    // AI vehicles are judged by the effort computed above and others by the pedal, so a negative
    // pedal selects the idle loop too.
    const bool idle = (v->GetStatus() == VEHICLE_STATUS_AI ? b : v->m_gasPedal) < 0.02f;
    const int32_t slot = idle ? a.audioIdleBankSlot : a.audioAccelBankSlot;
    // The two loops have separate counters, the same numbers the driven model uses for its idle
    // and cruise loops.
    work.counter = idle ? 52 : 2;
    work.sampleIndex = 1;
    work.bankIndex = uint8_t(slot);
    work.is2D = 0;
    work.priority = 3;
    work.frequency = SampleManager.GetSampleFrequency(slot, 1);
    work.loopCount = 0;
    work.loopStart = int32_t(SampleManager.GetSampleLoopStart(slot, 1));
    work.loopEnd = -1;
    work.emittingVolume = emittingVolume;
    work.volume = volume;
    work.dopplerFactor = 6.0f;
    work.maxDistance = 50.0f;
    work.releasing = 0;
    work.releaseFrames = 8.0f;
    SubmitSoundRequest();
    return true;
}

// ---- 3. ProcessDrivenVehicleEngine ----

namespace {

// A held, endlessly looping engine request at the vehicle, through the queue.
void FillEngineLoop(SoundRequest& r, int32_t counter, int32_t sample, int32_t slot, uint32_t frequency,
                    uint8_t emittingVolume)
{
    // Leaves the volume unset; the caller finishes the request with SubmitAtDistance.
    r.counter = counter;
    r.sampleIndex = sample;
    r.bankIndex = uint8_t(slot);
    r.is2D = 0;
    r.priority = 0;
    r.frequency = frequency;
    r.loopCount = 0;
    r.loopStart = int32_t(SampleManager.GetSampleLoopStart(slot, sample));
    r.loopEnd = -1;
    r.emittingVolume = emittingVolume;
    r.dopplerFactor = 6.0f;
    r.maxDistance = 50.0f;
    r.releasing = 0;
    r.releaseFrames = 8.0f;
}

}  // namespace

// Expects the rest of the work request, including its distance, to be filled in. At volume 0
// nothing is queued and the result is false.
bool CAudioManager::SubmitAtDistance(uint8_t emittingVolume, float range)
{
    work.emittingVolume = emittingVolume;
    work.maxDistance = range;
    work.volume = VolumeAtDistance(emittingVolume, range, work.distance);
    if (work.volume == 0)
        return false;
    SubmitSoundRequest();
    return true;
}

// The pedals choose the path. Below 1 the vehicle coasts on the idle loop, with a gear-down sound
// just after release; a running rev counter keeps the top-gear rev loop; gentle driving gets the
// cruise loop; hard acceleration plays the run-ups. Each of these paths ends in finish(), which
// stores the values the next frame compares with.
bool CAudioManager::ProcessDrivenVehicleEngine(VehicleSoundParams& p, CVehicle* v)
{
    CVehicleAudio& a = v->m_audio;
    const CTransmission* t = p.transmission;
    const bool local = v == GetLocalPlayerVehicle();
    const int32_t c0 = EngineChannel();

    int32_t channel = -1;
    if (local) {
        channel = c0;
    } else {
        // Takes the first free lent channel. If none is free the slot stays 0 and channel stays
        // -1: the run-ups are then silent, while the queued loops still work.
        if (a.audioEngineChannelSlot < 1 || a.audioEngineChannelSlot > kLentEngineChannels) {
            a.audioEngineChannelSlot = 0;
            for (int32_t n = 0; n < kLentEngineChannels; ++n)
                if (!m_lentEngineChannels[n]) {
                    m_lentEngineChannels[n] = v;
                    a.audioEngineChannelSlot = int16_t(n + 1);
                    break;
                }
        }
        if (a.audioEngineChannelSlot > 0)
            channel = c0 + a.audioEngineChannelSlot;
    }
    // Read once before anything is stopped, so below it tells whether a run-up was sounding when
    // this frame began.
    const bool playing = channel >= 0 && SampleManager.IsChannelPlaying(channel);

    // Set by SetEntityAudioFlag and cleared here. The gear reset makes the next hard acceleration
    // choose its gear afresh.
    if (a.audioResetRequest) {
        a.audioGearReset = 1;
        a.audioResetRequest = 0;
        a.audioLastAccelerate = 0;
        a.audioGear = 1;
        a.audioRevCounter = 0;
        a.audioLastFlag5 = 0;
    }

    // Accelerate and brake, 0-255.
    int32_t A = 0, B = 0;
    // A vehicle that matches none of these cases, such as one with an AI driver, keeps 0 for both
    // pedals and takes the coasting path unless it is in a burnout.
    const CPlayerPed* localPed = GetLocalPlayerPed();
    if (localPed && localPed->m_state == 60) {
        A = int32_t(std::clamp(v->m_gasPedal, 0.0f, 1.0f) * 255.0f);
        B = int32_t(std::clamp(v->m_brakePedal, 0.0f, 1.0f) * 255.0f);
    } else if (local) {
        A = CPad::GetPad(0)->GetButton16();
        B = CPad::GetPad(0)->GetButton14();
    } else if (v->m_driver && reinterpret_cast<CEntity*>(v->m_driver) != GetLocalPlayerEntity() &&
               v->GetStatus() == VEHICLE_STATUS_REMOTE) {
        // A remote player's pedals arrive with its vehicle's sync.
        A = int32_t(std::clamp(v->m_gasPedal, 0.0f, 1.0f) * 255.0f);
        B = int32_t(std::clamp(v->m_brakePedal, 0.0f, 1.0f) * 255.0f);
    }
    const bool automobile = AudioIsAutomobileType(p.type);
    auto* car = automobile ? static_cast<CAutomobile*>(v) : nullptr;
    // Replaces the real pedal, even a full one. The value 100 is above the coasting limit and
    // below the 150 a run-up needs, so a burnout can't start one.
    if (car && car->m_burnout)
        A = 100;
    const VehicleSoundWheels wheels = AudioWheelsOf(p);

    const bool special = IsSpecialEngineModel(v->m_modelIndex);
    int32_t G = v->m_currentGear;
    // The counter is set to 1 each frame, so submitRev can raise it to 2 at most and the pitch
    // stays within two steps. With flag 5 the pedals and the last pedal value are cleared, which
    // leads to plain idle without a gear-down sound.
    if (special && t) {
        G = t->m_gearCount;
        a.audioGear = uint8_t(G);
        if (v->GetFlag(kFlagBit5)) {
            A = B = 0;
            a.audioRevCounter = 0;
            a.audioLastAccelerate = 0;
        } else {
            a.audioRevCounter = 1;
        }
    }
    if (!wheels.known || !t) {
        // Without a handling record there is no gear model.
        LogUnrecognisedType(p.type);
        return true;
    }

    const float S = p.speed;
    // Pitch offset for slopes: climbing lowers it and descending raises it. A climb ratio of 0.1
    // gives about -1500, and the clamp holds it within about 3000 either way. The speed test
    // avoids dividing by zero; in reverse the ratio changes sign, so the offset is turned back.
    float P0 = 0.0f;
    if (S != 0.0f) {
        P0 = float(int32_t(std::clamp(v->m_moveSpeed.z / S, -0.2f, 0.2f) * 3000.0f * -5.0f));
        if (S < -0.001f)
            P0 = -P0;
    }
    // A bike's hop lifts the pitch.
    if (wheels.bike && (static_cast<const CBike*>(v)->m_bikeFlags & BIKE_FLAG_HOPPED))
        P0 += 1400.0f;
    // Speed measure that is full at half the top speed: with a top speed of 1, a speed of 0.25
    // gives 0.5. Reversing gives 0.
    const float O = std::clamp(AudioRatio(2.0f * S, t->m_maxVelocity), 0.0f, 1.0f);
    const bool wheelsDown = wheels.driveWheelsDown != 0;
    const bool bit5 = v->GetFlag(kFlagBit5);
    const int32_t accelSlot = a.audioAccelBankSlot, idleSlot = a.audioIdleBankSlot;

    // Stops the dedicated channel first so that a run-up and the idle loop don't overlap. The idle
    // is quieter the larger x is: 110 at 0, 90 at 0.5 and 70 at 1, before muffling.
    auto submitIdle = [&](float x) {
        StopEngineChannelOf(v, local);
        FillEngineLoop(work, 52, 1, idleSlot, SampleManager.GetSampleFrequency(idleSlot, 1),
                       Muffled(*v, 110 - int32_t(40.0f * x)));
        SubmitAtDistance(work.emittingVolume, 50.0f);
        a.audioGear = uint8_t(G == 0 ? 1 : G);
    };
    // The counter climbs one step a frame while the pedal is at 220 or more and the speed holds,
    // up to 800. Otherwise it sinks, but not below 3. Each step adds 27 to the frequency, so 100
    // steps add 2700. The floor of 1 stops a negative sum from turning into a huge unsigned
    // frequency.
    auto submitRev = [&] {
        if (A < 220 || S + 0.001f < a.previousSpeed) {
            if (a.audioRevCounter >= 4)
                --a.audioRevCounter;
        } else if (a.audioRevCounter <= 799) {
            ++a.audioRevCounter;
        }
        StopEngineChannelOf(v, local);
        const int32_t frequency =
            int32_t(P0) + int32_t(a.audioRevCounter) * 27 + int32_t(SampleManager.GetSampleFrequency(accelSlot, 1));
        FillEngineLoop(work, 64, 1, accelSlot, uint32_t(std::max(frequency, 1)), 60);
        SubmitAtDistance(60, 50.0f);
    };
    // With start set, the channel is loaded with sample 0 of the accelerate bank; without it, the
    // position, distances and pitch of the running sample are refreshed. Calls without start are
    // made while playing is true, which implies a valid channel.
    auto startOrUpdateRunUp = [&](bool start) {
        const CVector at = ToListenerSpace(v->GetPosition());
        if (start) {
            v->SetFlag(kFlagRunUpStarted, false);
            if (channel < 0)
                return;
            if (!SampleManager.InitialiseChannel(channel, 0, accelSlot))
                return;
            SampleManager.SetChannelLoopCount(channel, 1);
            SampleManager.SetChannelLoopPoints(channel, int32_t(SampleManager.GetSampleLoopStart(accelSlot, 0)), -1);
        }
        SampleManager.SetChannelEmittingVolume(channel, 60);
        SampleManager.SetChannel3DPosition(channel, at.x, at.y, at.z);
        SampleManager.SetChannel3DDistances(channel, 50.0f, 12.5f);
        // The time scale is applied here by hand: at half speed the run-up plays at half its
        // frequency and lasts twice as long.
        SampleManager.SetChannelFrequency(
            channel, uint32_t(CTimer::GetTimeScale() * float(SampleManager.GetSampleFrequency(accelSlot, 0))));
        // Also restarts a sample that ran out after playing was read.
        if (start || !SampleManager.IsChannelPlaying(channel))
            SampleManager.StartChannel(channel);
    };
    // Must come after the branches have used last frame's pedal and flag, or a release of the
    // pedal would go unnoticed.
    auto finish = [&] {
        a.audioLastAccelerate = int16_t(A);
        a.audioLastFlag5 = bit5 ? 1 : 0;
    };

    // Pedal released. Reversing, the first frame after release and continued coasting each find
    // their own x, which then sets the idle volume.
    if (A < 1) {
        float x = 0.0f;
        if (S < -0.001f) {
            // Cuts the run-up short and asks for a new gear choice, because the stored sound gear
            // no longer matches the vehicle.
            if (playing) {
                StopEngineChannelOf(v, local);
                a.audioGearReset = 1;
            }
            if (wheelsDown && !bit5)
                x = wheels.bike ? 0.0f : std::min(AudioRatio(S, t->m_reverseVelocity), 1.0f);
            else
                x = a.load;
            a.load = std::max(x, 0.0f);
        } else if (a.audioLastAccelerate >= 1) {
            if (playing) {
                StopEngineChannelOf(v, local);
                a.audioGearReset = 1;
            }
            a.audioRevCounter = 0;
            bool straightToIdle = false;
            // On the ground the sound follows the speed, unless the vehicle is almost standing
            // with a load above 0.2. In that case, and in the air, 0.6 of the load is used, so an
            // engine revved at a standstill still drops audibly.
            if (wheelsDown && !bit5 && (S >= 0.01f || a.load <= 0.2f)) {
                x = O;
            } else if (special) {
                x = 0.0f;
                straightToIdle = true;
            } else {
                x = 0.6f * a.load;
                a.load = x;
            }
            // Small values give no gear-down sound. The range 0.05 to 1 is stretched to 0 to 1: x
            // at 0.525 gives q about 0.5, which adds about 1000 to the frequency and makes the
            // volume about 52.
            if (!straightToIdle && x > 0.05f) {
                // The gear-down one-shot.
                const float q = (x - 0.05f) / 0.95f;
                StopEngineChannelOf(v, local);
                // An engine sound of -1 means none is fitted, so the model's own sample 2 is used.
                // Otherwise sound n is sample n + 45 in bank 7.
                const bool tuned = v->m_engineSound != -1;
                const int32_t slot = tuned ? 7 : accelSlot;
                const int32_t sample = tuned ? v->m_engineSound + 45 : 2;
                work.counter = 63;
                work.sampleIndex = sample;
                work.bankIndex = uint8_t(slot);
                work.is2D = 0;
                work.priority = 0;
                work.frequency = uint32_t(q * 2000.0f) + SampleManager.GetSampleFrequency(accelSlot, 2);
                work.loopCount = 1;
                work.loopStart = int32_t(SampleManager.GetSampleLoopStart(slot, sample));
                work.loopEnd = -1;
                work.dopplerFactor = 6.0f;
                work.releasing = 0;
                work.releaseFrames = 0.0f;
                SubmitAtDistance(Muffled(*v, 40 + int32_t(25.0f * q)), 50.0f);
            }
        } else {
            x = O;
        }
        // Queued in the same frame as a gear-down sound, so the idle loop is already there when
        // the one-shot ends. It refills the shared request and must follow that submission.
        submitIdle(x);
        finish();
        return true;
    }

    const int32_t gears = t->m_gearCount;
    // Keeps revving in the top two gears or above while the pedal is hard down, unbraked and on
    // the ground. Otherwise it clears the counter, so the next frame goes back to the normal
    // paths.
    auto revOrStop = [&] {
        if (special || (A >= 150 && wheelsDown && B == 0 && !bit5 && G >= gears - 1)) {
            submitRev();
            return true;
        }
        a.audioRevCounter = 0;
        return false;
    };
    // A non-zero counter means the run-ups are finished and the rev loop has taken over. The gear
    // reset is set here so that a later run-up starts from the real gear.
    if (a.audioRevCounter != 0) {
        a.audioGearReset = 1;
        if (playing)
            SampleManager.StopChannel(channel);
        revOrStop();
        finish();
        return true;
    }
    // In gear 1 or below the speed must also have risen by 0.01 since the last frame, so pressing
    // the pedal against a wall gives the cruise loop and no run-up.
    const bool hard = A >= 150 && wheelsDown && !bit5 && B == 0 && !(G <= 1 && S - a.previousSpeed < 0.01f);
    if (!hard) {
        const bool stateBit = p.type == 0 && (car->m_carFlags & 0x80) != 0;
        // Unbraked on the ground the load follows the speed. It is cut to 0.6 of its value when
        // contact was lost this frame or flag 5 has just come on; the stored last flag keeps that
        // from repeating each frame.
        if (((wheelsDown && (!bit5 || stateBit)) || (!wheelsDown && stateBit)) && B == 0)
            a.load = O;
        else if ((!wheelsDown && wheels.loadDecay) || (bit5 && !a.audioLastFlag5 && wheelsDown))
            a.load *= 0.6f;
        if (playing)
            a.audioGearReset = 1;
        StopEngineChannelOf(v, local);
        // The cruise loop is sample 0 of the idle bank. Its volume runs from 60 to 85 with the
        // load, so 0.5 gives 72 before muffling.
        FillEngineLoop(work, 2, 0, idleSlot, SampleManager.GetSampleFrequency(idleSlot, 0),
                       Muffled(*v, 60 + int32_t(25.0f * a.load)));
        SubmitAtDistance(work.emittingVolume, 50.0f);
        finish();
        return true;
    }

    // Hard acceleration: the gear run-ups.
    if (a.audioGearReset) {
        // Starts one gear below the real one: gear 4 gives 3, and gears 0 to 2 give 1.
        if (!(a.audioGear == 1 && G == 2))
            a.audioGear = uint8_t(G < 3 ? 1 : G - 1);
        a.audioGearReset = 0;
        // A run-up that is still sounding is updated and not started again.
        startOrUpdateRunUp(!playing);
    } else if (playing) {
        startOrUpdateRunUp(false);
    } else if (a.audioGear >= gears - 1) {
        // The last run-up has ended. With five gears and a start at 1, the run-ups for 1 to 4 play
        // and then the rev loop begins; the counter at 1 keeps the next frames in it. If its
        // conditions don't hold, revOrStop clears the counter again.
        a.audioRevCounter = 1;
        v->SetFlag(kFlagRunUpStarted, false);
        a.audioGearReset = 1;
        if (playing)
            SampleManager.StopChannel(channel);
        revOrStop();
    } else {
        // The sound gear advances when a run-up ends, not when the vehicle really changes gear, so
        // each sample plays to its end.
        ++a.audioGear;
        startOrUpdateRunUp(true);
    }
    finish();
    return true;
}
