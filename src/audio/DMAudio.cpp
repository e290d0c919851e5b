/*
 * Connects the game with three separate sound outputs: the effects manager, the server streams and
 * the voice chat. Initialise starts them in that order and, if the effects came up, installs the
 * callbacks through which physics reports contacts and the manager asks for positions and clear
 * lines. Terminate takes the callbacks out before it closes the effects and the streams. In
 * between, Service drives streams and effects each frame, and most other calls pass straight to a
 * manager.
 */
#include "src/audio/DMAudio.h"

#include <cstdlib>

#include "netgame/VoiceChat.h"
#include "src/audio/AudioManager.h"
#include "src/audio/AudioStreaming.h"
#include "src/audio/SampleManager.h"
#include "src/vehicles/Vehicle.h"
#include "src/voice/VoiceChatClient.h"
#include "src/world/Physical.h"
#include "src/world/World.h"

namespace {

// Clamps before narrowing: 300 cast directly to eight bits would become 44, while here it becomes
// 127.
uint8_t ClampVolume(uint32_t volume) { return uint8_t(volume > 127 ? 127 : volume); }

// Adapts the physics callback to the manager, which takes surfaces as eight-bit values.
void ReportCollisionSound(CEntity* a, CEntity* b, int32_t surfaceA, int32_t surfaceB, float impulse, float speed)
{
    AudioManager.ReportCollision(a, b, uint8_t(surfaceA), uint8_t(surfaceB), impulse, speed);
}

// The current position of a type-0 entity's owner, a ped or a vehicle.
bool EntityOwnerPosition(const AudioEntity& entity, CVector* position)
{
    // Only a type-0 owner may be cast to an entity. On false the caller's position is left
    // untouched.
    if (entity.type != 0 || !entity.owner)
        return false;
    *position = static_cast<const CEntity*>(entity.owner)->GetPosition();
    return true;
}

// The two sounds heard louder in the open: buildings alone block the line.
bool BuildingsLeaveLineClear(const CVector& from, const CVector& to)
{
    return CWorld::IsLineOfSightClear(from, to, true, false, false, false, false, false, false);
}

}  // namespace

DMAudio& DMAudio::Instance()
{
    // Built on the first call, so it exists before Initialise can register the exit step and is
    // destroyed only after that step has run.
    static DMAudio instance;
    return instance;
}

void DMAudio::Initialise()
{
    // A failure here does not return at once: the streams and the voice below must still get their
    // start.
    AudioManager.Initialise();
    // The server streams have an output of their own: they start without the effects.
    GetAudioStreaming()->Initialise();
    // The voice has an output of its own too.
    if (CVoiceChatClient* voice = GetVoiceChat())
        voice->InitSoundOutput();
    // The audio closes at process exit, before the audio library's own clean-up, which
    // asserts on a device left open. What that step uses is made before it is registered,
    // so it is still there when the step runs.
    static const bool closesAtExit = [] {
        StreamTaskQueue::Instance();
        // Exit steps run in reverse order of registration, mixed with the destructors of static
        // objects. The enclosing static makes this registration happen once, however often
        // Initialise is called.
        return std::atexit([] { DMAudio::Instance().Terminate(); }) == 0;
    }();
    (void)closesAtExit;
    // Without the effects manager the callbacks stay unset, so physics has nothing to report to.
    if (!AudioManager.IsInitialised())
        return;
    CPhysical::ms_collisionHooks.reportCollision = ReportCollisionSound;
    CAudioManager::SetOwnerPosition(EntityOwnerPosition);
    CAudioManager::SetLineOfSight(BuildingsLeaveLineClear);
}

void DMAudio::Terminate()
{
    // Removed before the manager closes, so no contact reaches it afterwards. The comparison
    // leaves a callback installed by other code in place.
    if (CPhysical::ms_collisionHooks.reportCollision == ReportCollisionSound)
        CPhysical::ms_collisionHooks.reportCollision = nullptr;
    CAudioManager::SetOwnerPosition(nullptr);
    CAudioManager::SetLineOfSight(nullptr);
    // The effects, then the server streams; each only when it is up.
    AudioManager.Terminate();
    GetAudioStreaming()->Shutdown();
}

void DMAudio::SetListener(const CVector& position, const CVector& right, const CVector& forward, const CVector& up)
{
    AudioManager.SetListener(position, right, forward, up);
}

void DMAudio::LoadVehicleAudioSettings() { AudioManager.LoadVehicleAudioSettings(); }
void DMAudio::SetEntityAudioFlag(CVehicle* vehicle) { AudioManager.SetEntityAudioFlag(vehicle); }
void DMAudio::PreviewHorn(int32_t sample) { AudioManager.PreviewHorn(sample); }
void DMAudio::PreviewEngineSound(int32_t sound) { AudioManager.PreviewEngineSound(sound); }

// The vehicle must not be null. Its two bank slots are read for the release before they are
// overwritten with -1, after which the vehicle no longer names banks it has given back.
void DMAudio::ReleaseVehicleAudio(CVehicle* vehicle)
{
    CVehicleAudio& audio = vehicle->m_audio;
    AudioManager.ReleaseEngineBank(audio.audioAccelBankSlot);
    AudioManager.ReleaseEngineBank(audio.audioIdleBankSlot);
    audio.audioAccelBankSlot = audio.audioIdleBankSlot = -1;
    AudioManager.StopVehicleEngineChannel(vehicle);
}
// Runs both parts whether or not the effects came up, since the streams can be up alone.
void DMAudio::Service()
{
    GetAudioStreaming()->Process();
    AudioManager.Service();
}
bool DMAudio::IsAudioInitialised() const { return AudioManager.IsInitialised(); }

void DMAudio::SetPaused(bool paused)
{
    // The flag starts as false, so a first call with false does nothing, and repeated calls do not
    // pause or resume the streams again.
    if (paused == m_paused)
        return;
    // Pausing the sample manager's device does not cover the server streams, which have their own
    // output and are told separately.
    SampleManager.SetDevicePaused(paused);
    if (paused)
        GetAudioStreaming()->PauseStreams();
    else
        GetAudioStreaming()->ResumeStreams();
    m_paused = paused;
}

int32_t DMAudio::CreateAudioEntity(int32_t type, void* owner) { return AudioManager.CreateAudioEntity(type, owner); }
void DMAudio::DestroyAudioEntity(int32_t slot) { AudioManager.DestroyAudioEntity(slot); }
void DMAudio::SetAudioEntityActive(int32_t slot, bool active) { AudioManager.SetAudioEntityActive(slot, active); }

void DMAudio::QueueEntitySound(int32_t slot, int32_t event, float parameter)
{
    AudioManager.QueueEntitySound(slot, event, parameter);
}

void DMAudio::QueueFrontEndSound(int32_t event, uint32_t parameter)
{
    // The parameter travels as a float, which holds whole numbers exactly up to 16,777,216; larger
    // ones may be rounded.
    AudioManager.QueueEntitySound(m_frontEndEntity, event, float(parameter));
}

void DMAudio::PlayScriptObject(CAudioScriptObject* object) { AudioManager.PlayScriptObject(object); }

void DMAudio::SetEffectsVolumeScale(uint32_t volume) { SampleManager.SetEffectsVolumeScale(ClampVolume(volume)); }
void DMAudio::SetMusicVolumeScale(uint32_t volume) { SampleManager.SetMusicVolumeScale(ClampVolume(volume)); }
void DMAudio::SetVolumeSetting3(uint32_t volume) { SampleManager.SetVolumeSetting3(ClampVolume(volume)); }
void DMAudio::SetEffectsVolume(uint32_t volume) { SampleManager.SetEffectsVolume(ClampVolume(volume)); }
void DMAudio::SetMusicVolume(uint32_t volume) { SampleManager.SetMusicVolume(ClampVolume(volume)); }

uint8_t DMAudio::GetProviderCount() const
{
    // While the effects are not up the sample manager is not asked: the count is 0, and the
    // preferred provider below is -1.
    return AudioManager.IsInitialised() ? SampleManager.GetProviderCount() : 0;
}

int8_t DMAudio::FindPreferredProvider()
{
    return AudioManager.IsInitialised() ? SampleManager.FindPreferredProvider() : int8_t(-1);
}

int8_t DMAudio::SelectProvider(uint8_t index) { return AudioManager.SelectProvider(index); }

// Music comes first, then effects. Both go through the clamping setters, so values from 128 to 255
// become 127.
void DMAudio_SetVolumeScales(uint8_t musicVolume, uint8_t effectsVolume)
{
    DMAudio::Instance().SetMusicVolumeScale(musicVolume);
    DMAudio::Instance().SetEffectsVolumeScale(effectsVolume);
}
