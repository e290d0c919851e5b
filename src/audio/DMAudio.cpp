#include "src/audio/DMAudio.h"

#include "src/audio/AudioManager.h"
#include "src/audio/SampleManager.h"

namespace {

uint8_t ClampVolume(uint32_t volume) { return uint8_t(volume > 127 ? 127 : volume); }

}  // namespace

DMAudio& DMAudio::Instance()
{
    static DMAudio instance;
    return instance;
}

void DMAudio::Initialise() { AudioManager.Initialise(); }
void DMAudio::Terminate() { AudioManager.Terminate(); }
void DMAudio::Service() { AudioManager.Service(); }
bool DMAudio::IsAudioInitialised() const { return AudioManager.IsInitialised(); }

void DMAudio::SetPaused(bool paused)
{
    if (paused == m_paused)
        return;
    SampleManager.SetDevicePaused(paused);
    // The server streams mute and restore here once they exist.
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
    return AudioManager.IsInitialised() ? SampleManager.GetProviderCount() : 0;
}

int8_t DMAudio::FindPreferredProvider()
{
    return AudioManager.IsInitialised() ? SampleManager.FindPreferredProvider() : int8_t(-1);
}

int8_t DMAudio::SelectProvider(uint8_t index) { return AudioManager.SelectProvider(index); }

void DMAudio_SetVolumeScales(uint8_t musicVolume, uint8_t effectsVolume)
{
    DMAudio::Instance().SetMusicVolumeScale(musicVolume);
    DMAudio::Instance().SetEffectsVolumeScale(effectsVolume);
}
