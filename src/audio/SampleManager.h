#pragma once
// The sample manager: the OpenAL output of the game's sound effects. One device and one
// context, 49 channels (one source each, numbered 0 to 48), the 212 bank slots that the
// "BankLoading" thread fills, and three stream players served by the "AudioLoader" thread.
// Every member runs on mainThread. OpenAL types stay inside the audio sources.

#include <cstdint>

enum {
    kSampleChannelCount = 49,    // channels 0..48; 48 is the 2D channel
    kSampleChannelMax = 48,      // at most this many are offered to the audio manager
    kBankSlotCount = 212,        // 0 main, 1-6 footsteps, 7-11 families, 12-211 engines
    kSampleTableSize = 489,
    kProviderNameCount = 64,
    kStreamPlayerCount = 3,
    kNoBankNumber = 0xFFFF,
};

// One sound of a loaded bank: the PCM handed to OpenAL and its buffer (0: no data).
struct BankSound {
    uint32_t length;  // bytes
    uint32_t rate;    // Hz
    uint32_t buffer;
    uint8_t channels;  // 1, or 2 for a stereo sound uploaded as stereo
};

// State: 0 empty, 1 loading, 2 loaded.
struct BankSlot {
    uint8_t state;
    uint32_t bank;
    BankSound* sounds;
};

enum { kBankSlotEmpty = 0, kBankSlotLoading = 1, kBankSlotLoaded = 2 };

class CSampleManager {
public:
    // Opens the device and context, builds channels and players, loads the bank set and
    // requests the start-up banks. True at once when initialised; on failure everything
    // made is released and false returned.
    bool Initialise();
    void Terminate();
    bool IsInitialised() const;

    uint32_t GetChannelCount() const;
    uint8_t GetProviderCount() const;
    // Display name of provider i, null past the count.
    const char* GetProviderName(int index) const;
    // An index past the end selects the last provider; returns the provider now current.
    int8_t SelectProvider(uint8_t index);
    int8_t FindPreferredProvider();

    // Volumes 0..127. Only the effects pair changes what is heard.
    void SetEffectsVolumeScale(uint8_t volume);
    void SetEffectsVolume(uint8_t volume);
    void SetMusicVolumeScale(uint8_t volume) { m_musicVolumeScale = volume; }
    void SetVolumeSetting3(uint8_t volume) { m_volumeSetting3 = volume; }
    void SetMusicVolume(uint8_t volume) { m_musicVolume = volume; }
    uint8_t GetEffectsVolumeScale() const { return m_effectsVolumeScale; }
    uint8_t GetEffectsVolume() const { return m_effectsVolume; }
    uint8_t GetMusicVolumeScale() const { return m_musicVolumeScale; }
    uint8_t GetMusicVolume() const { return m_musicVolume; }

    // Channel operations; each does nothing (false / 0) for a channel without a source.
    bool InitialiseChannel(int channel, int sound, int slot);
    void StartChannel(int channel);
    void StopChannel(int channel);
    bool IsChannelPlaying(int channel) const;
    void SetChannelEmittingVolume(int channel, uint32_t volume);
    void SetChannelFrequency(int channel, uint32_t frequency);
    // Listener space; the source goes to (-x, y, z).
    void SetChannel3DPosition(int channel, float x, float y, float z);
    void SetChannel3DDistances(int channel, float maximum, float reference);
    void SetChannelLoopPoints(int channel, int32_t start, int32_t end);
    // 1 plays once, 0 loops endlessly, n > 1 plays n passes.
    void SetChannelLoopCount(int channel, int32_t count);
    void SetChannelReverbFlag(int channel, bool reverb);
    uint8_t GetChannelVolume(int channel) const;
    // The gain last given to the channel's source (for the audio manager's tests).
    float GetChannelGain(int channel) const;
    float GetChannelPitch(int channel) const;
    int32_t GetMultiLoopCount() const { return m_multiLoopCount; }

    // Slot-based queries: defaults (32000, 0, 0) while the slot is not loaded.
    uint32_t GetSampleFrequency(int slot, int sound) const;
    uint32_t GetSampleLength(int slot, int sound) const;  // 16-bit samples
    uint32_t GetSampleLoopStart(int slot, int sound) const;
    // The fixed sample table: 22050, 0 and -1 for every sample number.
    uint32_t GetSampleBaseFrequency(int sample) const;
    uint32_t GetSampleLoopStartOffset(int sample) const;
    int32_t GetSampleLoopEndOffset(int sample) const;

    // Bank slots (SoundBanks.cpp).
    bool LoadSfxBanks();
    bool LoadBank(uint32_t bank, int slot);
    void UnloadBankSlot(int slot);
    bool IsBankSlotLoaded(int slot) const;
    uint32_t GetBankBase(int pak) const;
    uint32_t GetBankCount() const;
    // Number of sounds of bank b per SOUNDINF.DAT, 0 for an unknown bank.
    uint32_t GetBankSoundCount(uint32_t bank) const;
    const BankSlot& GetBankSlot(int slot) const;
    void UnloadSfxBank(int) {}
    bool IsSfxBankLoaded(int) const { return false; }
    // Scans the MP3 folder; the entry count after the scan.
    void FindMP3s();
    int32_t GetMP3Count() const;

    void Service();
    void SetDevicePaused(bool paused);
    bool IsDevicePaused() const { return m_devicePaused; }

    // The three empty operations the audio manager's facade forwards.
    void SetSpeakerConfig(int) {}
    void SetDynamicAcousticModelingStatus(bool) {}
    void SetStereoAudio(bool) {}

    // Tests: the next Initialise opens this device name instead of the provider's (null
    // restores the provider's), so a device that cannot be opened can be shown.
    static void SetDeviceNameForTest(const char* name);
    // Tests: the next Initialise opens a device that mixes only when asked (RenderForTest),
    // so a recording follows the frames, not the wall clock; false restores the provider's.
    static void SetLoopbackForTest(bool loopback);
    // Tests on that device: mixes the next frames (16-bit stereo at 32000 Hz) into out;
    // false without it.
    static bool RenderForTest(int16_t* out, int frames);

private:
    uint8_t m_effectsVolumeScale = 127;
    uint8_t m_musicVolumeScale = 127;
    uint8_t m_volumeSetting3 = 0;
    uint8_t m_effectsVolume = 127;
    uint8_t m_musicVolume = 127;
    uint8_t m_volumeByte6 = 0;
    int32_t m_multiLoopCount = 0;
    bool m_devicePaused = false;

    void ResetChannel(int channel);
    void ApplyChannelGain(int channel);
    void UpdateLoopCount(int channel);
    bool SetCurrentProvider(int index);
    void SetReverbSend(int channel, float level);
    void ResetState();
    void ApplyBankResults();
    void ReleaseBanks();
    friend struct SampleManagerAccess;
};

extern CSampleManager SampleManager;
