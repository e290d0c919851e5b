#pragma once
// The sample manager's state beside the object, shared by its sources (SampleManager.cpp:
// device, providers, channels; SoundBanks.cpp: paks, bank lists and the two loader
// threads). Not for use outside src/audio.

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "src/audio/SampleManager.h"

struct SkelThread;
class CStreamPlayer;
class IDecoder;

struct PakEntry {
    uint32_t offset;
    uint32_t size;
    uint8_t compressed;
};

struct SoundInfo {
    int32_t loopStart;  // -1: none
    int32_t unused;
};

struct CPlaybackChannel {
    uint32_t index = 0;
    float reverbSendLevel = 0.0f;
    uint32_t baseRate = 32000;
    uint32_t buffer = 0;
    int32_t loopCount = 1;
    int32_t loopStart = 0;
    int32_t loopEnd = -1;
    int32_t lastSampleOffset = -1;
    bool is2D = false;
};

struct BankRequest {
    uint32_t bank;
    int slot;
};

// The loading thread does not log (the log is mainThread's): a refusal's line travels
// with the result and is logged when the result is applied.
struct BankResult {
    int slot;
    uint8_t state;
    uint32_t bank;
    BankSound* sounds;
    char message[96];
};

struct BankUnload {
    uint8_t state;
    uint32_t bank;
    BankSound* sounds;
};

struct MP3Entry {
    char name[1024];
    uint32_t lengthMs;
    char* linkTarget;  // owned copy, only for a link
    MP3Entry* next;
};

struct SampleManagerState {
    bool initialised = false;
    void* device = nullptr;   // ALCdevice*
    void* context = nullptr;  // ALCcontext*

    // Providers.
    uint8_t providerCount = 0;
    const char* providerNames[kProviderNameCount] = {};
    char providerDisplay[3][256] = {};
    uint32_t providerSources[3] = {};
    bool providerReverb[3] = {};
    int currentProvider = -1;
    int savedProvider = 0;
    bool deviceListBuilt = false;
    std::vector<std::string> deviceNames;
    std::vector<uint32_t> deviceSources;
    std::vector<uint16_t> deviceCaps;
    int defaultDevice = -1;

    // EFX and the device pause.
    bool efxEnabled = false;
    uint32_t effectSlot = 0;
    uint32_t effect = 0;
    bool reverbEax = false, reverbEax3 = false, reverbStandard = false;
    float reverbSendLevel = 0.0f;
    bool hasPause = false;
    void* pauseFn = nullptr;
    void* resumeFn = nullptr;

    // Channels.
    uint32_t channelCount = 0;
    uint32_t sources[kSampleChannelCount] = {};
    uint32_t filters[kSampleChannelCount] = {};
    CPlaybackChannel channels[kSampleChannelCount];
    uint8_t channelVolumes[kSampleChannelCount] = {};
    float channelGains[kSampleChannelCount] = {};
    float channelPitches[kSampleChannelCount] = {};

    // Stream players and their OpenAL names (owned here).
    CStreamPlayer* players[kStreamPlayerCount] = {};
    uint32_t streamSources[6] = {};
    uint32_t streamBuffers[24] = {};

    // Bank set: pak data files, their indexes, the bank bases and SOUNDINF.
    FILE* pakFiles[3] = {};
    uint64_t pakSizes[3] = {};
    std::vector<PakEntry> pakIndexes[3];
    uint32_t bankBase[3] = {};
    uint32_t bankCount = 0;
    std::vector<uint32_t> bankSoundCounts;
    std::vector<uint32_t> bankFirstSound;  // index of each bank's first record below
    std::vector<SoundInfo> soundInfos;
    BankSlot slots[kBankSlotCount] = {};

    // Bank lists under the bank lock; the BankLoading thread waits on the condition.
    std::mutex bankLock;
    std::condition_variable bankWake;
    std::vector<BankRequest> requests;
    std::vector<BankResult> results;
    std::vector<BankUnload> unloads;
    bool bankStop = false;
    SkelThread* bankThread = nullptr;

    // Loader queues under the loader mutex.
    std::mutex loaderLock;
    std::condition_variable loaderWake;
    std::deque<CStreamPlayer*> streamsToFill;
    std::deque<std::pair<IDecoder*, void*>> releases;
    bool loaderStop = false;
    SkelThread* loaderThread = nullptr;

    // MP3 list.
    MP3Entry* mp3List = nullptr;
    int32_t mp3Count = 0;
};

SampleManagerState& SampleManager_State();

// SoundBanks.cpp
bool SoundBanks_StartBankThread();
void SoundBanks_StopBankThread();
void SoundBanks_CloseBankSet();
void SoundBanks_DeleteSoundTable(BankSound* sounds, uint32_t count);
void SoundBanks_DeleteMP3List();
void StartAudioLoader();
void StopAudioLoader();
// Queues a stream player for the loader, or a decoder and buffer to delete off mainThread.
void AudioLoader_PostStream(CStreamPlayer* player);
void AudioLoader_PostRelease(IDecoder* decoder, void* buffer);
// Trims the silence of a decoded bank sound in place (start and byte length).
void SoundBanks_TrimSilence(const int16_t*& data, uint32_t& bytes, int32_t loopStart, uint32_t durationMs);
// Decodes an in-memory MPEG stream; false on failure. Output is malloc'd.
bool SoundBanks_DecodeMp3(const uint8_t* data, uint32_t size, uint8_t** out, uint32_t* bytes, uint32_t* rate,
                          uint32_t* channels);
// The bank set's tables from their bytes; false (one log line) for a bad table.
bool SoundBanks_ParsePakIndex(const std::vector<uint8_t>& data, const char* path, uint64_t pakSize,
                              std::vector<PakEntry>& index);
bool SoundBanks_ParseSoundInfo(const std::vector<uint8_t>& data, SampleManagerState& state);
