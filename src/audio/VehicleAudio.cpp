// Vehicle audio settings, the shared engine bank slots, the per-frame vehicle sound order
// and the tuning screens' previews. The engine is in VehicleEngineSounds.cpp, the other
// families in VehicleSounds.cpp. mainThread only.
//
//  1. The settings table and its two files
//  2. Engine bank slots
//  3. ProcessVehicle: the families in order
//  4. Previews

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "src/audio/AudioManager.h"
#include "src/audio/SampleManager.h"
#include "src/core/DebugLog.h"
#include "src/core/PlayerInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/skel/apple/CasePath.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/Bike.h"
#include "src/vehicles/HandlingMgr.h"

// ---- 1. The settings table and its two files ----

namespace {

// Indexed by model id minus kVehicleAudioModelFirst. VehicleSettings takes that reduced index, not
// the raw id.
VehicleAudioSettings gVehicleAudioSettings[kVehicleAudioModelCount];

bool InModelRange(int32_t id) { return id >= kVehicleAudioModelFirst && id < kVehicleAudioModelFirst + kVehicleAudioModelCount; }

// Parses one line into a local record and copies it to the table last, so a line with a missing
// field, an unknown name or an id out of range leaves the table as it was.
void ReadSettingsLine(const char* line)
{
    char name[300];
    VehicleAudioSettings r;
    int32_t discarded2 = 0, discarded3 = 0, horn = 0, doors = 0;
    // The width 299 plus the terminator fits name. Horn and door set go through int32_t because %d
    // writes a full int, while their fields have other types.
    if (std::sscanf(line, "%299s %d %d %d %d %f %f %d %f %d %d %d %d %f", name, &r.value1, &discarded2, &discarded3,
                    &r.value4, &r.value5, &r.value6, &horn, &r.value8, &doors, &r.value10, &r.value11, &r.value12,
                    &r.value13) != 14)
        return;
    r.hornSample = uint32_t(horn);
    r.doorSoundSet = uint16_t(doors);
    // A model named in this file starts with no engine banks. The second file has to supply them,
    // or ClaimEngineBank refuses the -1.
    r.accelBank = -1;
    r.idleBank = -1;
    int32_t id = -1;
    if (!CModelInfo::FindByName(name, &id) || !InModelRange(id))
        return;
    gVehicleAudioSettings[id - kVehicleAudioModelFirst] = r;
}

}  // namespace

// Clears the table, reads the named records, then adds the bank numbers. The order matters:
// ReadSettingsLine replaces a whole record and sets both banks to -1, so reading the engine file
// first would lose its numbers.
void CAudioManager::LoadVehicleAudioSettings()
{
    for (VehicleAudioSettings& record : gVehicleAudioSettings)
        record = VehicleAudioSettings{};
    FILE* file = CasePath_Open("audio/CONFIG/vehicleAudioSettings.cfg", "r");
    if (!file)
        return;  // every model keeps bank 0 for both engine banks
    char line[300];
    while (std::fgets(line, sizeof line, file)) {
        // Tested before the comment skip below, which would otherwise swallow the end marker
        // because it also starts with a semicolon.
        if (std::strncmp(line, ";the end", 8) == 0)
            break;
        if (line[0] == ';')
            continue;
        ReadSettingsLine(line);
    }
    std::fclose(file);

    FILE* engines = CasePath_Open("audio/CONFIG/enginesfx.dat", "r");
    if (!engines)
        return;
    // The numbers count from 1 within the engine pak.
    const int32_t first = int32_t(SampleManager.GetBankBase(2));
    while (std::fgets(line, sizeof line, engines)) {
        int32_t model = 0, idle = 0, accel = 0;
        // This file gives the model as a number rather than a name, so the range check alone
        // protects the table index below.
        if (line[0] == '#' || std::sscanf(line, "%d %d %d", &model, &idle, &accel) != 3 || !InModelRange(model))
            continue;
        VehicleAudioSettings& r = gVehicleAudioSettings[model - kVehicleAudioModelFirst];
        // With first at 100, number 1 in the file becomes bank 100 and number 5 becomes 104. The
        // file lists idle before accelerate.
        r.idleBank = int16_t(idle + first - 1);
        r.accelBank = int16_t(accel + first - 1);
    }
    std::fclose(engines);
}

// Takes the index already reduced by kVehicleAudioModelFirst. An index out of range gets a shared
// record whose banks are -1, so callers need no null check and the engine code finds no bank to
// claim. Both possible results are static, so the reference stays valid.
const VehicleAudioSettings& CAudioManager::VehicleSettings(int32_t modelIndex) const
{
    static const VehicleAudioSettings kNone = [] {
        VehicleAudioSettings r;
        r.accelBank = r.idleBank = -1;
        return r;
    }();
    if (modelIndex < 0 || modelIndex >= kVehicleAudioModelCount)
        return kNone;
    return gVehicleAudioSettings[modelIndex];
}

// ---- 2. Engine bank slots ----

bool CAudioManager::ClaimEngineBank(int16_t bank, int16_t& slot)
{
    // A negative number means the model has no such bank. On each false return the caller's slot
    // is left alone, so a slot still at -1 leads to another attempt on the next call.
    if (bank < 0)
        return false;
    // An entry whose count fell to 0 keeps its bank loaded for the next user.
    for (int32_t i = 0; i < kEngineBankSlotCount; ++i)
        if (m_engineBanks[i].bank == uint16_t(bank)) {
            // Each successful claim adds one user, so it needs one ReleaseEngineBank to make the
            // slot reusable.
            ++m_engineBanks[i].users;
            slot = int16_t(kEngineBankSlotFirst + i);
            return true;
        }
    // Runs after the search for a loaded copy has failed, so a bank is not loaded twice. The first
    // slot without users is taken, even if it still holds another bank.
    for (int32_t i = 0; i < kEngineBankSlotCount; ++i) {
        if (m_engineBanks[i].users != 0)
            continue;
        const int32_t sampleSlot = kEngineBankSlotFirst + i;
        SampleManager.UnloadBankSlot(sampleSlot);
        if (!SampleManager.LoadBank(uint32_t(bank), sampleSlot)) {
            // The old bank is already unloaded here. Keeping its number in the entry would let the
            // first loop hand out a slot without that bank's data.
            m_engineBanks[i] = EngineBankSlot{};
            return false;
        }
        m_engineBanks[i] = EngineBankSlot{uint16_t(bank), 1};
        slot = int16_t(sampleSlot);
        return true;
    }
    return false;  // all 200 in use: retried next frame
}

// Lowers the count without unloading anything; the bank goes when ClaimEngineBank needs the slot.
// A slot outside the range, such as -1, is ignored, and the test for zero users keeps the count
// from wrapping.
void CAudioManager::ReleaseEngineBank(int32_t slot)
{
    const int32_t i = slot - kEngineBankSlotFirst;
    if (i < 0 || i >= kEngineBankSlotCount || m_engineBanks[i].users == 0)
        return;
    --m_engineBanks[i].users;
}

// Leaves a request that ProcessDrivenVehicleEngine consumes on its next run, putting the engine
// sound back to gear 1 with no revs.
void CAudioManager::SetEntityAudioFlag(CVehicle* vehicle)
{
    if (m_initialised && vehicle)
        vehicle->m_audio.audioResetRequest = 1;
}

// ---- 3. ProcessVehicle: the families in order ----

namespace {

// The load moves towards |gas pedal| by at most +0.09 / -0.07 a frame.
void SmoothLoad(CVehicle& vehicle)
{
    const float target = std::fabs(vehicle.m_gasPedal);
    float& load = vehicle.m_audio.load;
    // From 0.5, a full pedal gives 0.59 and a released one 0.43. The min and max stop the load at
    // the target instead of letting it swing around it.
    load = target > load ? std::min(target, load + 0.09f) : std::max(target, load - 0.07f);
}

// These models skip the looping families in ProcessVehicle but still get their event one-shots.
bool IsModelFamilyWithoutSound(int32_t model) { return model == 441 || model == 464 || model == 465 || model == 501; }

}  // namespace

// Brings cars and bikes into one form so that the sound families need not cast. A null vehicle or
// another type returns the default record, which is why callers test known before using the rest.
VehicleSoundWheels AudioWheelsOf(const VehicleSoundParams& p)
{
    VehicleSoundWheels w;
    if (!p.vehicle)
        return w;
    if (AudioIsAutomobileType(p.type)) {
        const auto* car = static_cast<const CAutomobile*>(p.vehicle);
        w.known = true;
        w.touching = car->m_wheelsOnGround;
        w.driveWheelsDown = car->m_driveWheelsOnGround;
        // Contact in the frame before. Together with no contact now it marks the first airborne
        // frame, when the families cut the load.
        w.loadDecay = car->m_prevDriveWheelsOnGround;
        w.count = kCarWheels;
        // Points into the vehicle itself, so the result must not be kept longer than the vehicle.
        w.states = car->m_wheelState;
        // The first wheel with a ratio below 1 decides the surface for the whole car; later wheels
        // are not looked at.
        for (int32_t i = 0; i < kCarWheels; ++i)
            if (car->m_wheelRatio[i] < 1.0f) {
                w.surface = car->m_wheelContacts[i].surfaceB;
                break;
            }
    } else if (p.type == VEHICLE_TYPE_BIKE) {
        const auto* bike = static_cast<const CBike*>(p.vehicle);
        w.known = w.bike = true;
        w.touching = bike->m_linesOnGround;
        // The rear wheel drives; its flag of the frame before is the load's decay.
        w.driveWheelsDown = bike->m_rearOnGround[0];
        w.loadDecay = bike->m_rearOnGround[1];
        w.count = kBikeWheels;
        w.states = bike->m_wheelState;
        // The bike's ratios are spent by its frame step: a live contact timer says touching.
        for (int32_t i = 0; i < kBikeLines; ++i)
            if (bike->m_wheelContactTimer[i] > 0.0f) {
                w.surface = bike->m_wheelContacts[i].surfaceB;
                break;
            }
    }
    return w;
}

// Fills one parameter record and hands it to the families in turn. Bank 7 is required up front
// because road noise, skids and the one-shots take their samples from it.
void CAudioManager::ProcessVehicle(CVehicle* vehicle)
{
    if (!vehicle || !BankReady(7))
        return;
    VehicleSoundParams p;
    p.vehicle = vehicle;
    p.type = int32_t(vehicle->m_vehicleType);
    work.position = vehicle->GetPosition();
    p.distanceSquared = ListenerDistanceSquared(work.position);
    p.modelIndex = vehicle->m_modelIndex - kVehicleAudioModelFirst;
    // Stays null without a handling record; the families that need gears or top speed check for
    // that.
    p.transmission = vehicle->m_handling ? &vehicle->m_handling->m_transmission : nullptr;
    // AI vehicles use their cruise speed, so 15 counts as 0.3. Others use the movement along one
    // matrix axis, which is signed: the engine code treats negative values as reversing.
    if (vehicle->GetStatus() == VEHICLE_STATUS_AI)
        p.speed = 0.02f * float(vehicle->m_ai.cruiseSpeed);
    else
        p.speed = DotProduct(vehicle->m_moveSpeed, vehicle->m_matrix.up);

    switch (p.type) {
    case VEHICLE_TYPE_CAR:
    case VEHICLE_TYPE_MTRUCK:
    case VEHICLE_TYPE_QUAD: {
        // Comes before the families because the reverse, skid and engine code read the load.
        SmoothLoad(*vehicle);
        const int32_t kind = vehicle->GetVehicleKind();
        // Model vehicles, helicopter-like kinds (rotor, flat tyre, engine damage), boats
        // and planes have families that make no sound.
        if (!IsModelFamilyWithoutSound(vehicle->m_modelIndex) && kind != VEHICLE_KIND_HELI &&
            kind != VEHICLE_KIND_BOAT && kind != VEHICLE_KIND_PLANE && ProcessVehicleRoadNoise(p)) {
            // Road noise returns false from 95 units on, so it also serves as the outer range
            // limit for this whole group.
            ProcessReverseGear(p);
            ProcessVehicleSkidding(p);
            ProcessVehicleHorn(p);
            ProcessSirenOrAlarm(p);
            ProcessCarBombTick(p);
            ProcessVehicleEngine(p);
            ProcessNitro(p);
        }
        // Kept outside the range test above, since events 19 and 20 carry 140 units.
        ProcessVehicleOneShots(p);
        // Stored after the engine has run, because the engine compares the current speed with this
        // value to tell whether the vehicle is gaining or losing speed.
        vehicle->m_audio.previousSpeed = p.speed;
        break;
    }
    case VEHICLE_TYPE_BOAT:
    case VEHICLE_TYPE_HELI:
    case VEHICLE_TYPE_PLANE:
        ProcessVehicleOneShots(p);
        break;
    case VEHICLE_TYPE_BIKE:
        // Wet-road noise, the car-bomb tick, engine damage and the flat tyre make no sound.
        SmoothLoad(*vehicle);
        if (ProcessVehicleRoadNoise(p)) {
            ProcessVehicleSkidding(p);
            ProcessVehicleHorn(p);
            ProcessSirenOrAlarm(p);
            ProcessVehicleEngine(p);
            ProcessNitro(p);
        }
        ProcessVehicleOneShots(p);
        vehicle->m_audio.previousSpeed = p.speed;
        break;
    default:
        break;
    }
}

// Makes no sound. It just logs the two vehicle types when the engine is on and the listener is
// within 40 units.
void CAudioManager::ProcessCarBombTick(VehicleSoundParams& p)
{
    if ((p.type == VEHICLE_TYPE_MTRUCK || p.type == VEHICLE_TYPE_QUAD) &&
        p.vehicle->GetFlag(VEHICLE_FLAG_ENGINE_ON) && p.distanceSquared < 1600.0f)
        DebugLog("[Debug]: \n * AUDIOLOG:  ProcessCarBombTick()  Unsupported vehicle type %d * \n", p.type);
}

// ---- 4. Previews ----

namespace {

// Drives a channel directly, past the request queue, and plays the sample once. Nothing is set up
// if the channel can't be initialised.
void StartPreview(int32_t channel, int32_t sample, int32_t slot, uint32_t volume, float far, float near)
{
    if (!SampleManager.InitialiseChannel(channel, sample, slot))
        return;
    SampleManager.SetChannelLoopCount(channel, 1);
    SampleManager.SetChannelLoopPoints(channel, int32_t(SampleManager.GetSampleLoopStart(slot, sample)), -1);
    SampleManager.SetChannelEmittingVolume(channel, volume);
    // Positional at the player: in listener space, the player's offset from the camera.
    const CVector at = AudioManager.ToListenerSpace(GetLocalPlayerPosition());
    SampleManager.SetChannel3DPosition(channel, at.x, at.y, at.z);
    SampleManager.SetChannel3DDistances(channel, far, near);
    SampleManager.SetChannelFrequency(channel, SampleManager.GetSampleFrequency(slot, sample));
    SampleManager.StartChannel(channel);
}

}  // namespace

void CAudioManager::PreviewHorn(int32_t sample)
{
    if (!m_initialised)
        return;
    // This is also the channel lent to the vehicle with slot 1, so whatever plays there is stopped
    // first.
    const int32_t channel = EngineChannel() + 1;
    if (SampleManager.IsChannelPlaying(channel))
        SampleManager.StopChannel(channel);
    // Sample 0 just stops the running preview, as 0 also means no horn of its own in
    // ProcessVehicleHorn.
    if (sample != 0)
        StartPreview(channel, sample, 10, 80, 40.0f, 10.0f);
}

void CAudioManager::PreviewEngineSound(int32_t sound)
{
    if (!m_initialised)
        return;
    const int32_t channel = EngineChannel() + 1;
    if (SampleManager.IsChannelPlaying(channel))
        SampleManager.StopChannel(channel);
    // A negative number just stops the preview. The offset matches the gear-down sound of the
    // engine code: sound 3 is sample 48 in bank 7.
    if (sound >= 0)
        StartPreview(channel, sound + 45, 7, 60, 50.0f, 12.5f);
}
