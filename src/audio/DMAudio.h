#pragma once
// The one entry object through which the game reaches sound: thin entry points that
// forward to the audio manager (AudioManager.h) and the sample manager. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

struct CAudioScriptObject;
class CVehicle;

class DMAudio {
public:
    static DMAudio& Instance();

    // Also arranges for Terminate at process exit (once).
    void Initialise();
    // The effects' manager, then the server streams; what is not up is left. Safe to
    // run again.
    void Terminate();
    // Once per frame from the game loop.
    void Service();
    bool IsAudioInitialised() const;

    // The listener for the frame: the camera's position and its right, forward and up rows.
    void SetListener(const CVector& position, const CVector& right, const CVector& forward, const CVector& up);

    // Pauses or resumes all audio (the output device); acts only when the state changes.
    void SetPaused(bool paused);
    bool IsPaused() const { return m_paused; }

    // The timer hands over the game time (ms) when it is initialised; the manager's own
    // timers count from it.
    void RestartTiming(uint32_t time);
    uint32_t GetTimerBase() const { return m_timerBase; }

    int32_t CreateAudioEntity(int32_t type, void* owner);
    void DestroyAudioEntity(int32_t slot);
    void SetAudioEntityActive(int32_t slot, bool active);
    void QueueEntitySound(int32_t slot, int32_t event, float parameter);
    void QueueFrontEndSound(int32_t event, uint32_t parameter);
    void PlayScriptObject(CAudioScriptObject* object);
    // The entity that front-end sounds are queued on (-5 until one is made).
    void SetFrontEndEntity(int32_t slot) { m_frontEndEntity = slot; }

    // Vehicles: the settings files at game start; a ped got in or out; a vehicle goes
    // (its engine banks are given back and its engine channel stopped).
    void LoadVehicleAudioSettings();
    void SetEntityAudioFlag(CVehicle* vehicle);
    void OnPlayerExitedVehicle(CVehicle*) {}
    void ReleaseVehicleAudio(CVehicle* vehicle);
    // The tuning screens' previews: a horn sample (0 only stops), an engine sound (-1 only stops).
    void PreviewHorn(int32_t sample);
    void PreviewEngineSound(int32_t sound);

    // Volumes 0..127 (larger values are clamped).
    void SetEffectsVolumeScale(uint32_t volume);
    void SetMusicVolumeScale(uint32_t volume);
    void SetVolumeSetting3(uint32_t volume);
    void SetEffectsVolume(uint32_t volume);
    void SetMusicVolume(uint32_t volume);

    uint8_t GetProviderCount() const;
    int8_t FindPreferredProvider();
    int8_t SelectProvider(uint8_t index);

    // Called at start-up and by the event handler; they have no effect.
    void SetSpeakerConfig(int32_t) {}
    void SetDynamicAcousticModelingStatus(bool) {}
    void SetStereoAudio(bool) {}
    void SurfaceChanged(bool) {}

private:
    bool m_paused = false;
    uint32_t m_timerBase = 0;
    int32_t m_frontEndEntity = -5;
};

// The settings files' link: hands the music and effects volume scales to the manager.
void DMAudio_SetVolumeScales(uint8_t musicVolume, uint8_t effectsVolume);
