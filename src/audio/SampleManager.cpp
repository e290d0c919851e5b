// The sample manager's device, providers and channels. Banks and the loader threads are
// in SoundBanks.cpp, the stream players in StreamPlayer.cpp.
//
//  1. State and OpenAL entry points
//  2. Device list and providers
//  3. Initialise and Terminate
//  4. Channels
//  5. Volumes, sample queries, Service and pause

#include "src/audio/SampleManager.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <cmath>
#include <cstring>
#include <strings.h>

#include "src/audio/SampleManagerState.h"
#include "src/audio/StreamPlayer.h"
#include "src/core/DebugLog.h"

// ---- 1. State and OpenAL entry points ----

CSampleManager SampleManager;

namespace {

// Never destroyed: the audio manager's static teardown may still reach it at exit.
SampleManagerState& gSampleState = *new SampleManagerState;
// When set, Initialise opens this device instead of the enumerated default. The pointer is kept as
// given, so the string has to stay alive until Initialise has run. Loopback mode ignores it.
const char* gSampleDeviceNameForTest = nullptr;
// Makes Initialise open a loopback device, whose mixed output is pulled with RenderForTest instead
// of being played.
bool gSampleLoopbackForTest = false;

// The EFX entry points used, looked up by name.
struct EfxFunctions {
    LPALGENEFFECTS genEffects;
    LPALDELETEEFFECTS deleteEffects;
    LPALISEFFECT isEffect;
    LPALEFFECTI effecti;
    LPALGENFILTERS genFilters;
    LPALDELETEFILTERS deleteFilters;
    LPALFILTERI filteri;
    LPALFILTERF filterf;
    LPALGENAUXILIARYEFFECTSLOTS genSlots;
    LPALDELETEAUXILIARYEFFECTSLOTS deleteSlots;
    LPALISAUXILIARYEFFECTSLOT isSlot;
    LPALAUXILIARYEFFECTSLOTI sloti;
};
// Entries can be null when the library lacks them. The calls through this table sit behind
// efxEnabled, which Initialise sets only if LoadEfxFunctions found the whole table.
EfxFunctions gEfx = {};

// Looks up the whole table even after a miss and succeeds only if no entry is null, so callers
// test one flag instead of single pointers.
bool LoadEfxFunctions()
{
    gEfx.genEffects = reinterpret_cast<LPALGENEFFECTS>(alGetProcAddress("alGenEffects"));
    gEfx.deleteEffects = reinterpret_cast<LPALDELETEEFFECTS>(alGetProcAddress("alDeleteEffects"));
    gEfx.isEffect = reinterpret_cast<LPALISEFFECT>(alGetProcAddress("alIsEffect"));
    gEfx.effecti = reinterpret_cast<LPALEFFECTI>(alGetProcAddress("alEffecti"));
    gEfx.genFilters = reinterpret_cast<LPALGENFILTERS>(alGetProcAddress("alGenFilters"));
    gEfx.deleteFilters = reinterpret_cast<LPALDELETEFILTERS>(alGetProcAddress("alDeleteFilters"));
    gEfx.filteri = reinterpret_cast<LPALFILTERI>(alGetProcAddress("alFilteri"));
    gEfx.filterf = reinterpret_cast<LPALFILTERF>(alGetProcAddress("alFilterf"));
    gEfx.genSlots = reinterpret_cast<LPALGENAUXILIARYEFFECTSLOTS>(alGetProcAddress("alGenAuxiliaryEffectSlots"));
    gEfx.deleteSlots = reinterpret_cast<LPALDELETEAUXILIARYEFFECTSLOTS>(alGetProcAddress("alDeleteAuxiliaryEffectSlots"));
    gEfx.isSlot = reinterpret_cast<LPALISAUXILIARYEFFECTSLOT>(alGetProcAddress("alIsAuxiliaryEffectSlot"));
    gEfx.sloti = reinterpret_cast<LPALAUXILIARYEFFECTSLOTI>(alGetProcAddress("alAuxiliaryEffectSloti"));
    return gEfx.genEffects && gEfx.deleteEffects && gEfx.isEffect && gEfx.effecti && gEfx.genFilters &&
           gEfx.deleteFilters && gEfx.filteri && gEfx.filterf && gEfx.genSlots && gEfx.deleteSlots && gEfx.isSlot &&
           gEfx.sloti;
}

// The state keeps the device as an untyped pointer; this gives it back its type. Null while no
// device is open.
ALCdevice* Device() { return static_cast<ALCdevice*>(gSampleState.device); }

bool ValidChannel(int channel) { return channel >= 0 && channel < kSampleChannelCount; }

// Compares the tail of text with suffix, ignoring case. The length test comes first so that the
// start of the tail cannot fall before text. For "OPENAL SOFT EAX" (15 characters) and " EAX" (4),
// the comparison starts at offset 11.
bool EndsWithNoCase(const char* text, const char* suffix)
{
    const size_t n = std::strlen(text), m = std::strlen(suffix);
    return n >= m && strcasecmp(text + n - m, suffix) == 0;
}

// ---- 2. Device list and providers ----

uint32_t CountDeviceSources()
{
    // Finds how many sources the current context can give by creating them one at a time until an
    // error or 256, then deleting them again. A context must be current, and sources already in
    // existence lower the result.
    ALuint ids[256];
    int made = 0;
    // Clears any older error, so that the first check in the loop sees only the result of its own
    // alGenSources.
    alGetError();
    while (made < 256) {
        alGenSources(1, &ids[made]);
        if (alGetError() != AL_NO_ERROR)
            break;
        ++made;
    }
    // alDeleteSources deletes nothing if it rejects one name in the batch, so after an error the
    // names are deleted one by one.
    alDeleteSources(made, ids);
    if (alGetError() != AL_NO_ERROR)
        for (int i = 0; i < made; ++i)
            alDeleteSources(1, &ids[i]);
    return uint32_t(made);
}

// Opens the listed devices in turn with a temporary context and records name, capability bits and
// source count at the same index of three parallel vectors. Devices that fail to open or give no
// context are left out. It leaves no context current, so it has to run before Initialise makes its
// own.
void BuildDeviceList()
{
    SampleManagerState& s = gSampleState;
    // Set before the extension test, so a library without enumeration is not asked again by a
    // later Initialise.
    s.deviceListBuilt = true;
    if (!alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT"))
        return;
    const char* list = alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER);
    const char* defaultName = alcGetString(nullptr, ALC_DEFAULT_ALL_DEVICES_SPECIFIER);
    // The list is a run of null-terminated names closed by an empty one, so stepping by length
    // plus one reaches the next name. The limit of 64 counts recorded devices, not tried ones.
    for (const char* name = list; name && *name && s.deviceNames.size() < 64; name += std::strlen(name) + 1) {
        ALCdevice* device = alcOpenDevice(name);
        if (!device)
            continue;
        ALCcontext* context = alcCreateContext(device, nullptr);
        // The AL extension queries and CountDeviceSources below work on the current context, not
        // on a device argument, so the context must be made current first.
        if (context && alcMakeContextCurrent(context)) {
            const char* deviceName = alcGetString(device, ALC_ALL_DEVICES_SPECIFIER);
            if (deviceName && *deviceName) {
                // Bit 0 is capture, bit 1 EFX, and entry n of alExtensions takes bit n + 2. EAX2.0
                // is entry 3 and so bit 5 (0x20); EAX5.0 is entry 6 and so bit 8 (0x100).
                // BuildProviders tests these positions, so the order of the array matters.
                uint16_t caps = 0;
                if (alcIsExtensionPresent(device, "ALC_EXT_CAPTURE"))
                    caps |= 1 << 0;
                if (alcIsExtensionPresent(device, "ALC_EXT_EFX"))
                    caps |= 1 << 1;
                const char* alExtensions[] = {"AL_EXT_OFFSET", "AL_EXT_LINEAR_DISTANCE", "AL_EXT_EXPONENT_DISTANCE",
                                              "EAX2.0",        "EAX3.0",                 "EAX4.0",
                                              "EAX5.0",        "EAX-RAM"};
                for (int bit = 0; bit < 8; ++bit)
                    if (alIsExtensionPresent(alExtensions[bit]))
                        caps |= uint16_t(1 << (bit + 2));
                // The name from the list is stored, not deviceName, because it is what
                // alcOpenDevice accepted and what defaultName is compared with.
                s.deviceNames.emplace_back(name);
                s.deviceCaps.push_back(caps);
                s.deviceSources.push_back(CountDeviceSources());
                if (defaultName && std::strcmp(defaultName, name) == 0)
                    s.defaultDevice = int(s.deviceNames.size()) - 1;
            }
        }
        // The context is released from use before it is destroyed, and destroyed before its device
        // is closed. This also runs when no context could be made.
        alcMakeContextCurrent(nullptr);
        if (context)
            alcDestroyContext(context);
        alcCloseDevice(device);
    }
}

// Derives the provider list from one device, the default or else the first recorded. The providers
// differ in name only: they share that device's source count and reverb flag. With no recorded
// device the count stays 0 and savedProvider is left as it was.
void BuildProviders()
{
    SampleManagerState& s = gSampleState;
    s.providerCount = 0;
    // Entries past providerCount stay null, which is what GetProviderName then returns for them.
    for (const char*& name : s.providerNames)
        name = nullptr;
    if (s.deviceNames.empty())
        return;
    const int device = s.defaultDevice >= 0 ? s.defaultDevice : 0;
    const uint16_t caps = s.deviceCaps[size_t(device)];
    const char* names[3] = {"OPENAL SOFT", "OPENAL SOFT EAX", "OPENAL SOFT EAX3"};
    // 0x1E0 is bits 5 to 8 of the capability word, EAX2.0 to EAX5.0. Either one of those or a
    // library that knows the EAX reverb effect is enough to offer the two EAX names as well.
    const bool reverb = alGetEnumValue("AL_EFFECT_EAXREVERB") != 0 || (caps & 0x1E0) != 0;
    s.providerCount = reverb ? 3 : 1;
    for (int i = 0; i < s.providerCount; ++i) {
        std::snprintf(s.providerDisplay[i], sizeof(s.providerDisplay[i]), "%s", names[i]);
        s.providerSources[i] = s.deviceSources[size_t(device)];
        s.providerReverb[i] = reverb;
        // Points into the state's own buffer, which is not freed before exit, so callers may hold
        // the pointer. The text can be rewritten by a later Initialise.
        s.providerNames[i] = s.providerDisplay[i];
    }
    // Makes the first provider the one that Initialise selects at its end.
    s.savedProvider = 0;
}

}  // namespace

SampleManagerState& SampleManager_State() { return gSampleState; }

void CSampleManager::SetDeviceNameForTest(const char* name) { gSampleDeviceNameForTest = name; }
void CSampleManager::SetLoopbackForTest(bool loopback) { gSampleLoopbackForTest = loopback; }

// Pulls mixed audio from the loopback device. Initialise asks for stereo 16-bit output at 32000
// Hz, so out needs two values per frame: 100 frames fill 200 values. Zero frames are accepted.
bool CSampleManager::RenderForTest(int16_t* out, int frames)
{
    if (!gSampleLoopbackForTest || !Device() || frames < 0)
        return false;
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(Device(), "alcRenderSamplesSOFT"));
    if (!render)
        return false;
    render(Device(), out, frames);
    return true;
}

bool CSampleManager::IsInitialised() const { return gSampleState.initialised; }
uint32_t CSampleManager::GetChannelCount() const { return gSampleState.channelCount; }
uint8_t CSampleManager::GetProviderCount() const { return gSampleState.providerCount; }

const char* CSampleManager::GetProviderName(int index) const
{
    return index >= 0 && index < kProviderNameCount ? gSampleState.providerNames[index] : nullptr;
}

// Makes a provider current by choosing the reverb flags that go with its name and silencing the
// channels' reverb sends. Choosing the current provider again returns at once and leaves effect
// and sends untouched.
bool CSampleManager::SetCurrentProvider(int index)
{
    SampleManagerState& s = gSampleState;
    if (index == s.currentProvider)
        return true;
    s.currentProvider = index;
    // The effect is set to the null type and detached from the slot first, so nothing of the
    // former provider's reverb is heard while the flags change.
    if (s.efxEnabled) {
        if (gEfx.isEffect(s.effect))
            gEfx.effecti(s.effect, AL_EFFECT_TYPE, AL_EFFECT_NULL);
        if (gEfx.isSlot(s.effectSlot))
            gEfx.sloti(s.effectSlot, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
    }
    if (index < 0 || index >= s.providerCount)
        return false;
    s.reverbEax = s.reverbEax3 = s.reverbStandard = false;
    const bool deviceEfx = Device() && alcIsExtensionPresent(Device(), "ALC_EXT_EFX");
    const char* name = s.providerDisplay[index];
    if (deviceEfx) {
        // The leading space keeps the two tests apart: "OPENAL SOFT EAX3" does not end in " EAX".
        // EAX3 sets both flags, so code that asks for reverbEax covers both EAX providers.
        if (EndsWithNoCase(name, " EAX3"))
            s.reverbEax = s.reverbEax3 = true;
        else if (EndsWithNoCase(name, " EAX"))
            s.reverbEax = true;
        else
            s.reverbStandard = true;
        // No reverb environment is applied: the effect keeps the null type.
        if (s.efxEnabled)
            gEfx.sloti(s.effectSlot, AL_EFFECTSLOT_EFFECT, ALint(s.effect));
    }
    // Stops before the last channel, which gets no reverb send.
    if (s.efxEnabled)
        for (int c = 0; c < kSampleChannelCount - 1; ++c)
            SetReverbSend(c, 0.0f);
    return true;
}

// Clamps the index to the last provider, so 7 with three providers selects 2, and returns the
// provider now current or -1 if there are none.
int8_t CSampleManager::SelectProvider(uint8_t index)
{
    SampleManagerState& s = gSampleState;
    if (s.providerCount == 0)
        return -1;
    const int previous = s.currentProvider;
    const int wanted = index >= s.providerCount ? s.providerCount - 1 : index;
    if (!SetCurrentProvider(wanted) && previous >= 0 && previous < s.providerCount)
        SetCurrentProvider(previous);
    return int8_t(s.currentProvider);
}

// Tries the saved provider first, then one named exactly "OPENAL SOFT" without regard to case. The
// provider is made current as part of the search; -1 means not initialised or no match.
int8_t CSampleManager::FindPreferredProvider()
{
    SampleManagerState& s = gSampleState;
    if (!s.initialised)
        return -1;
    if (s.savedProvider >= 0 && s.savedProvider < s.providerCount && SetCurrentProvider(s.savedProvider))
        return int8_t(s.savedProvider);
    for (int i = 0; i < s.providerCount; ++i)
        if (strcasecmp(s.providerDisplay[i], "OPENAL SOFT") == 0 && SetCurrentProvider(i))
            return int8_t(i);
    return -1;
}

// ---- 3. Initialise and Terminate ----

void CSampleManager::ResetState()
{
    SampleManagerState& s = gSampleState;
    // 127 is full volume. Volumes set before Initialise are lost here.
    m_effectsVolumeScale = m_musicVolumeScale = m_effectsVolume = m_musicVolume = 127;
    m_volumeByte6 = 0;
    m_multiLoopCount = 0;
    m_devicePaused = false;
    // No valid index equals -1, so the first SetCurrentProvider after this is not taken for a
    // repeat and does its full work.
    s.currentProvider = -1;
    s.reverbEax = s.reverbEax3 = s.reverbStandard = false;
    s.reverbSendLevel = 0.0f;
    s.channelCount = 0;
    // Null until Initialise opens them, so a Terminate after an early failure skips the context
    // and device cleanup.
    s.device = s.context = nullptr;
    s.bankBase[0] = s.bankBase[1] = s.bankBase[2] = 0;
    for (BankSlot& slot : s.slots)
        slot = BankSlot{kBankSlotEmpty, kNoBankNumber, nullptr};
    for (int c = 0; c < kSampleChannelCount; ++c) {
        s.channelVolumes[c] = 0;
        s.channelGains[c] = 0.0f;
        s.channelPitches[c] = 1.0f;
        s.channels[c] = CPlaybackChannel{};
        s.channels[c].index = uint32_t(c);
    }
}

// Brings up players, loader, device, sources, banks and provider in that order. The failure exits
// go through Terminate, which copes with a half-built state, so a failed call can be tried again.
// A call while already initialised changes nothing and returns true.
bool CSampleManager::Initialise()
{
    SampleManagerState& s = gSampleState;
    if (s.initialised)
        return true;
    // Kept aside, as EFX is enabled only once the opened device is known to support it.
    const bool efxFunctions = LoadEfxFunctions();

    for (CStreamPlayer*& player : s.players)
        player = new CStreamPlayer();
    StartAudioLoader();
    ResetState();

    if (!s.deviceListBuilt)
        BuildDeviceList();
    BuildProviders();
    // Takes the enumerated source count, capped at kSampleChannelMax. Zero here means no provider
    // was found, and the count is then measured on the real context below.
    s.channelCount = s.providerCount ? std::min<uint32_t>(s.providerSources[0], kSampleChannelMax) : 0;

    const char* deviceName = nullptr;
    // The name chosen for tests wins over the enumerated default. If neither exists the name stays
    // null, which makes alcOpenDevice pick the system's default device.
    if (gSampleDeviceNameForTest)
        deviceName = gSampleDeviceNameForTest;
    else if (!s.deviceNames.empty())
        deviceName = s.deviceNames[size_t(s.defaultDevice >= 0 ? s.defaultDevice : 0)].c_str();
    if (gSampleLoopbackForTest) {
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        s.device = open ? open(nullptr) : nullptr;
    } else {
        s.device = alcOpenDevice(deviceName);
    }
    if (s.device) {
        // A loopback device is told its output format too; on others the list ends before it.
        const ALCint format = gSampleLoopbackForTest ? ALC_FORMAT_CHANNELS_SOFT : 0;
        const ALCint attributes[] = {ALC_FREQUENCY, 32000, ALC_MONO_SOURCES, 54,
                                     ALC_STEREO_SOURCES, 1, format, ALC_STEREO_SOFT,
                                     ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, 0};
        s.context = alcCreateContext(Device(), attributes);
        if (s.context)
            alcMakeContextCurrent(static_cast<ALCcontext*>(s.context));
    }
    // Without a device there is no context and no extension string: audio stays off.
    const char* extensions = s.context ? alGetString(AL_EXTENSIONS) : nullptr;
    // Loop points are required because StartChannel writes them to buffers with
    // AL_LOOP_POINTS_SOFT.
    if (!extensions || !std::strstr(extensions, "AL_SOFT_loop_points")) {
        DebugLog("[Error]: no audio output: the OpenAL device or its loop points are unavailable\n");
        Terminate();
        return false;
    }
    // Has to run before the stream and channel sources are created below, since those would be
    // missing from the count.
    if (!s.channelCount)
        s.channelCount = std::min<uint32_t>(CountDeviceSources(), kSampleChannelMax);

    // The listener stays at the origin, facing +y with +z up. The sources are set relative to it,
    // so moving a sound means changing the source and not the listener.
    alListenerf(AL_GAIN, 1.0f);
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    const ALfloat orientation[6] = {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    alListenerfv(AL_ORIENTATION, orientation);
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);

    if (alcIsExtensionPresent(Device(), "ALC_EXT_EFX")) {
        // Needs the functions, a provider and that provider's reverb flag. With no enumerated
        // provider reverb stays off even if the device supports EFX.
        s.efxEnabled = efxFunctions && s.providerCount && s.providerReverb[0];
        if (s.efxEnabled) {
            gEfx.genSlots(1, &s.effectSlot);
            gEfx.genEffects(1, &s.effect);
        }
    }
    if (alcIsExtensionPresent(Device(), "ALC_SOFT_pause_device")) {
        s.pauseFn = alcGetProcAddress(Device(), "alcDevicePauseSOFT");
        s.resumeFn = alcGetProcAddress(Device(), "alcDeviceResumeSOFT");
        // Both functions must exist, so a device that could be paused but not resumed is not
        // paused at all.
        s.hasPause = s.pauseFn && s.resumeFn;
    }

    alGenSources(6, s.streamSources);
    // Player p owns two sources from p * 2 and eight buffers from p * 8: player 1 gets sources 2
    // and 3 and buffers 8 to 15. Bind is given pointers into the state arrays, so they are filled
    // first.
    for (int p = 0; p < kStreamPlayerCount; ++p) {
        alGenBuffers(8, &s.streamBuffers[p * 8]);
        for (int k = 0; k < 2; ++k) {
            const ALuint source = s.streamSources[p * 2 + k];
            alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
            alSourcef(source, AL_GAIN, 1.0f);
        }
        s.players[p]->Bind(&s.streamSources[p * 2], &s.streamBuffers[p * 8]);
    }

    alGenSources(kSampleChannelCount, s.sources);
    // alGenSources makes the whole set or none. Zero marks a channel without a source, and the
    // channel methods test for it before touching OpenAL.
    if (alGetError() != AL_NO_ERROR)
        std::memset(s.sources, 0, sizeof(s.sources));
    if (s.efxEnabled)
        gEfx.genFilters(kSampleChannelCount, s.filters);
    for (int c = 0; c < kSampleChannelCount; ++c) {
        if (!s.sources[c])
            continue;
        alSourcei(s.sources[c], AL_SOURCE_RELATIVE, AL_TRUE);
        if (s.efxEnabled)
            alSource3i(s.sources[c], AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, 0, AL_FILTER_NULL);
    }
    // Channel 48 is held at the listener's position with full gain, for sound that has no place in
    // the world.
    s.channels[48].is2D = true;
    if (s.sources[48]) {
        alSource3f(s.sources[48], AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(s.sources[48], AL_GAIN, 1.0f);
    }
    if (s.efxEnabled) {
        gEfx.sloti(s.effectSlot, AL_EFFECTSLOT_EFFECT, ALint(s.effect));
        for (int c = 0; c < kSampleChannelCount - 1; ++c)
            SetReverbSend(c, 0.0f);
    }

    // The music file is probed as the game always has; its length is not used.
    if (s.players[0]->Open("AUDIO\\MUSIC\\WILD.VB", 32000) || s.players[0]->Open("AUDIO\\WILD.ADF", 32000))
        s.players[0]->GetLengthMs();
    s.players[0]->Close();

    if (!LoadSfxBanks()) {
        Terminate();
        return false;
    }
    if (!SoundBanks_StartBankThread()) {
        Terminate();
        return false;
    }
    // Set ahead of the last steps because they depend on it; if a bank fails to load, Terminate
    // clears it again.
    s.initialised = true;  // the loading thread and LoadBank read it
    // ResetState zeroed bankBase, so it is read only now, after LoadSfxBanks. The second numbers
    // of the pairs cover 0 to 11 once each. If b were 100, the entry {b + 1, 11} would become
    // LoadBank(101, 11).
    const uint32_t b = s.bankBase[1];
    const uint32_t startBanks[12][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {6, 5},
                                        {b, 9}, {b + 1, 11}, {b + 2, 10}, {b + 3, 6}, {b + 4, 7}, {b + 5, 8}};
    for (const auto& start : startBanks) {
        if (!LoadBank(start[0] & 0xFFFF, int(start[1]))) {
            Terminate();
            return false;
        }
    }
    for (CStreamPlayer* player : s.players)
        player->Close();
    // Without a provider neither the selection nor FindMP3s runs, yet Initialise still succeeds.
    if (s.savedProvider >= 0 && s.savedProvider < s.providerCount) {
        SetCurrentProvider(s.savedProvider);
        FindMP3s();
    }
    return true;
}

// Undoes Initialise from any stage it reached: null players, a missing context and a missing
// device are each skipped. The order matters, as OpenAL objects need the context, the context
// needs the device, and threads must not outlive what they use.
void CSampleManager::Terminate()
{
    SampleManagerState& s = gSampleState;
    for (CStreamPlayer* player : s.players)
        if (player)
            player->Close();
    // The loading thread ends first: it reads the paks and tables released below and
    // makes buffers on the context destroyed below.
    SoundBanks_StopBankThread();
    if (s.context) {
        for (int c = 0; c < kSampleChannelCount; ++c) {
            if (!s.sources[c])
                continue;
            alSourceStop(s.sources[c]);
            // Detaches the sound buffer, since OpenAL refuses to delete a buffer that is still
            // attached to a source. ReleaseBanks comes later for that reason.
            ResetChannel(c);
            // Clears the send, because an effect slot still used by a source cannot be deleted
            // below.
            if (s.efxEnabled)
                alSource3i(s.sources[c], AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, 0, AL_FILTER_NULL);
        }
        if (s.efxEnabled) {
            gEfx.effecti(s.effect, AL_EFFECT_TYPE, AL_EFFECT_NULL);
            gEfx.deleteEffects(1, &s.effect);
            gEfx.sloti(s.effectSlot, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
            gEfx.deleteSlots(1, &s.effectSlot);
        }
        alDeleteBuffers(24, s.streamBuffers);
        alDeleteSources(6, s.streamSources);
        alDeleteSources(kSampleChannelCount, s.sources);
        if (s.efxEnabled)
            gEfx.deleteFilters(kSampleChannelCount, s.filters);
        // Runs while the context is still current, after the sources that could hold bank buffers
        // are gone.
        ReleaseBanks();
        alcMakeContextCurrent(nullptr);
        alcSuspendContext(static_cast<ALCcontext*>(s.context));
        alcDestroyContext(static_cast<ALCcontext*>(s.context));
    }
    if (s.device)
        alcCloseDevice(Device());
    // With the source names zeroed, channel calls that arrive after Terminate find no source and
    // return without touching OpenAL.
    std::memset(s.sources, 0, sizeof(s.sources));
    std::memset(s.filters, 0, sizeof(s.filters));
    std::memset(s.streamSources, 0, sizeof(s.streamSources));
    std::memset(s.streamBuffers, 0, sizeof(s.streamBuffers));
    s.device = s.context = nullptr;
    s.efxEnabled = false;
    s.effect = s.effectSlot = 0;
    s.hasPause = false;
    s.reverbEax = s.reverbEax3 = s.reverbStandard = false;
    s.reverbSendLevel = 0.0f;
    m_multiLoopCount = 0;

    SoundBanks_DeleteMP3List();
    // The count is forced to zero after logging, so leftovers are not carried into the next
    // Initialise.
    if (s.mp3Count != 0) {
        DebugLog("[DBG-2]: %s\n", "Not all MP3 entries were deleted");
        s.mp3Count = 0;
    }
    // The loader is stopped before the players are deleted, the reverse of the order in
    // Initialise.
    StopAudioLoader();
    for (CStreamPlayer*& player : s.players) {
        delete player;
        player = nullptr;
    }
    SoundBanks_CloseBankSet();
    s.initialised = false;
}

// ---- 4. Channels ----

void CSampleManager::ResetChannel(int channel)
{
    SampleManagerState& s = gSampleState;
    CPlaybackChannel& c = s.channels[channel];
    // OpenAL rejects a change of buffer on a playing source, so callers stop the source before
    // coming here. The channel's volume is not reset and carries over to the next sound.
    if (s.sources[channel]) {
        alSourcei(s.sources[channel], AL_LOOPING, AL_FALSE);
        alSourcei(s.sources[channel], AL_BUFFER, 0);
    }
    // m_multiLoopCount is the number of channels whose loopCount is above 1. It has to be lowered
    // before loopCount is overwritten below.
    if (c.loopCount > 1)
        --m_multiLoopCount;
    c.buffer = 0;
    c.loopCount = 1;
    c.loopStart = 0;
    c.loopEnd = -1;
    // Below any real offset, so the first poll in UpdateLoopCount cannot mistake its reading for a
    // wrap.
    c.lastSampleOffset = -1;
    c.baseRate = 32000;
    c.reverbSendLevel = 0.0f;
}

// Chooses the sound for a channel without attaching or playing it; StartChannel does that. Loop
// points, loop count and frequency are reset here, so they must be set between this call and
// StartChannel. Once the channel and slot have been accepted, a later failure still leaves the
// channel reset.
bool CSampleManager::InitialiseChannel(int channel, int sound, int slot)
{
    SampleManagerState& s = gSampleState;
    if (!ValidChannel(channel) || !IsBankSlotLoaded(slot))
        return false;
    if (IsChannelPlaying(channel)) {
        DebugLogWithLocation("src/audio/core/sampman", 1859, "InitialiseChannel", "Stopping channel %d - really!!!",
                             channel);
        alSourceStop(s.sources[channel]);
    }
    ResetChannel(channel);
    if (!s.sources[channel])
        return false;
    const BankSlot& bankSlot = s.slots[slot];
    const uint32_t count = GetBankSoundCount(bankSlot.bank);
    if (sound < 0 || uint32_t(sound) >= count || !bankSlot.sounds)
        return false;
    CPlaybackChannel& c = s.channels[channel];
    c.buffer = bankSlot.sounds[sound].buffer;
    // A sound without a rate is taken as 32000 Hz, which also keeps SetChannelFrequency from
    // dividing by zero.
    c.baseRate = bankSlot.sounds[sound].rate ? bankSlot.sounds[sound].rate : 32000;
    c.loopStart = 0;
    c.loopEnd = -1;
    alSourcef(s.sources[channel], AL_PITCH, 1.0f);
    s.channelPitches[channel] = 1.0f;
    return true;
}

void CSampleManager::StartChannel(int channel)
{
    SampleManagerState& s = gSampleState;
    if (!ValidChannel(channel) || !s.sources[channel] || !s.channels[channel].buffer)
        return;
    CPlaybackChannel& c = s.channels[channel];
    // A start of 0 or -1 means no loop points of its own, and the buffer is left as it is. Loop
    // points belong to the buffer rather than the source, and OpenAL accepts them only while no
    // source has the buffer attached, so they are written before the attach below.
    if (c.loopStart != 0 && c.loopStart != -1) {
        const ALint points[2] = {c.loopStart, c.loopEnd};
        alBufferiv(c.buffer, AL_LOOP_POINTS_SOFT, points);
    }
    alSourcei(s.sources[channel], AL_BUFFER, ALint(c.buffer));
    alSourcePlay(s.sources[channel]);
}

// Stops before resetting, as the buffer can only be detached from a stopped source. The reset
// drops the sound too, so StartChannel does nothing until InitialiseChannel is called again.
void CSampleManager::StopChannel(int channel)
{
    SampleManagerState& s = gSampleState;
    if (!ValidChannel(channel) || !s.sources[channel])
        return;
    alSourceStop(s.sources[channel]);
    ResetChannel(channel);
}

// A paused source counts as not playing, and so does an invalid channel or one without a source.
bool CSampleManager::IsChannelPlaying(int channel) const
{
    const SampleManagerState& s = gSampleState;
    if (!ValidChannel(channel) || !s.sources[channel])
        return false;
    ALint state = AL_STOPPED;
    alGetSourcei(s.sources[channel], AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void CSampleManager::ApplyChannelGain(int channel)
{
    SampleManagerState& s = gSampleState;
    // Three factors of up to 127 are multiplied and shifted by 14, which roughly divides by 127
    // twice. Volume 64 at full scales gives 1032256 >> 14 = 63, a gain of about 0.496. Full volume
    // gives 125 and not 127, and volume 1 rounds down to silence.
    const uint32_t level = (uint32_t(s.channelVolumes[channel]) * m_effectsVolume * m_effectsVolumeScale) >> 14;
    s.channelGains[channel] = float(level) / 127.0f;
    if (s.sources[channel])
        alSourcef(s.sources[channel], AL_GAIN, s.channelGains[channel]);
}

// Volumes above 127 are cut to 127, so 200 is stored as 127. The unscaled value is kept, which
// lets the effects volume setters recompute the gain later.
void CSampleManager::SetChannelEmittingVolume(int channel, uint32_t volume)
{
    if (!ValidChannel(channel) || !gSampleState.sources[channel])
        return;
    gSampleState.channelVolumes[channel] = uint8_t(volume > 127 ? 127 : volume);
    ApplyChannelGain(channel);
}

uint8_t CSampleManager::GetChannelVolume(int channel) const
{
    return ValidChannel(channel) ? gSampleState.channelVolumes[channel] : 0;
}

float CSampleManager::GetChannelGain(int channel) const
{
    return ValidChannel(channel) ? gSampleState.channelGains[channel] : 0.0f;
}

float CSampleManager::GetChannelPitch(int channel) const
{
    return ValidChannel(channel) ? gSampleState.channelPitches[channel] : 0.0f;
}

// Pitch is the wanted rate over the sound's own: 22050 for a 32000 Hz sound gives about 0.689. The
// base rate comes from InitialiseChannel, which also puts the pitch back to 1, so call this
// afterwards.
void CSampleManager::SetChannelFrequency(int channel, uint32_t frequency)
{
    SampleManagerState& s = gSampleState;
    if (!ValidChannel(channel) || !s.sources[channel])
        return;
    const float pitch = float(frequency) / float(s.channels[channel].baseRate);
    s.channelPitches[channel] = pitch;
    alSourcef(s.sources[channel], AL_PITCH, pitch);
}

void CSampleManager::SetChannel3DPosition(int channel, float x, float y, float z)
{
    // The x axis is mirrored for OpenAL: a caller's x of 5 is passed as -5. The position is
    // relative to the listener.
    if (ValidChannel(channel) && gSampleState.sources[channel])
        alSource3f(gSampleState.sources[channel], AL_POSITION, -x, y, z);
}

// Under the clamped inverse model with rolloff 1, gain is reference divided by distance: a
// reference of 10 gives 0.5 at distance 20. Nearer than the reference it stays at 1, and past
// maximum it stops falling rather than reaching silence.
void CSampleManager::SetChannel3DDistances(int channel, float maximum, float reference)
{
    const ALuint source = ValidChannel(channel) ? gSampleState.sources[channel] : 0;
    if (!source)
        return;
    alSourcef(source, AL_MAX_DISTANCE, maximum);
    alSourcef(source, AL_REFERENCE_DISTANCE, reference);
    alSourcef(source, AL_MAX_GAIN, 1.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
}

// Only stores the points. StartChannel hands them to the buffer, so a change while the channel
// plays has no effect on the current sound.
void CSampleManager::SetChannelLoopPoints(int channel, int32_t start, int32_t end)
{
    if (!ValidChannel(channel) || !gSampleState.sources[channel])
        return;
    gSampleState.channels[channel].loopStart = start;
    gSampleState.channels[channel].loopEnd = end;
}

// A count of 1 plays once, 0 loops without end, and 2 or more is counted down by UpdateLoopCount.
// Only the last kind enters m_multiLoopCount: going from 1 to 3 raises it, from 3 to 0 lowers it,
// and from 3 to 2 leaves it alone.
void CSampleManager::SetChannelLoopCount(int channel, int32_t count)
{
    SampleManagerState& s = gSampleState;
    if (!ValidChannel(channel) || !s.sources[channel])
        return;
    CPlaybackChannel& c = s.channels[channel];
    if (c.loopCount <= 1 && count >= 2)
        ++m_multiLoopCount;
    else if (c.loopCount >= 2 && count <= 1)
        --m_multiLoopCount;
    alSourcei(s.sources[channel], AL_LOOPING, count != 1 ? AL_TRUE : AL_FALSE);
    c.loopCount = count;
}

// Sets how much of a channel feeds the reverb slot, using the channel's own low-pass filter. The
// channel number is not checked here, so callers pass a valid one.
void CSampleManager::SetReverbSend(int channel, float level)
{
    SampleManagerState& s = gSampleState;
    if (!s.efxEnabled || !s.sources[channel])
        return;
    s.channels[channel].reverbSendLevel = level;
    // The level goes through hundredths of a decibel and back: 0.5 becomes -602, then a gain of
    // about 0.5. Levels of 0.00001 or less skip the logarithm, which has no value at zero, and
    // give a gain of exactly 0.
    const int mB = level > 0.00001f ? int(2000.0f * std::log10(level)) : -10000;
    const float gain = mB <= -10000 ? 0.0f : std::pow(10.0f, float(std::min(mB, 0)) / 2000.0f);
    const float gainHf = mB <= -10000 ? 0.0f : std::pow(10.0f, float(mB) / 2000.0f);
    gEfx.filteri(s.filters[channel], AL_FILTER_TYPE, AL_FILTER_LOWPASS);
    gEfx.filterf(s.filters[channel], AL_LOWPASS_GAIN, gain);
    gEfx.filterf(s.filters[channel], AL_LOWPASS_GAINHF, gainHf);
    // A source copies the filter's settings when the filter is attached, so it has to be attached
    // again after each change.
    alSource3i(s.sources[channel], AL_AUXILIARY_SEND_FILTER, ALint(s.effectSlot), 0, ALint(s.filters[channel]));
}

void CSampleManager::SetChannelReverbFlag(int channel, bool reverb)
{
    SampleManagerState& s = gSampleState;
    // EAX3 sets reverbEax as well, so these two flags cover the three kinds of provider.
    if (!ValidChannel(channel) || !s.efxEnabled || !(s.reverbEax || s.reverbStandard))
        return;
    gEfx.sloti(s.effectSlot, AL_EFFECTSLOT_EFFECT, ALint(s.effect));
    SetReverbSend(channel, reverb ? s.reverbSendLevel : 0.0f);
}

// Counts finished passes of a channel with a loop count of 2 or more. OpenAL does not report a
// wrap, so one is inferred when the sample offset is lower than at the last poll. This needs
// Service to run several times per loop. Callers make sure the channel has a source.
void CSampleManager::UpdateLoopCount(int channel)
{
    SampleManagerState& s = gSampleState;
    CPlaybackChannel& c = s.channels[channel];
    const ALuint source = s.sources[channel];
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // A stopped source cannot wrap again, so the channel leaves the count here and Service no
    // longer polls it.
    if (state == AL_STOPPED) {
        DebugLog("[Debug]: Looping channels(%d in this case) shouldn't report AL_STOPPED, but nvm\n", channel);
        alSourcei(source, AL_LOOPING, AL_FALSE);
        --m_multiLoopCount;
        c.loopCount = 1;
        return;
    }
    ALint offset = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    // With a count of 3 and offsets 100, 900, 50, the drop to 50 lowers it to 2. The next drop
    // makes it 1 and turns looping off, so the pass then under way is the last and the sound plays
    // three times in total.
    if (offset < c.lastSampleOffset) {
        --c.loopCount;
        if (c.loopCount == 1) {
            alSourcei(source, AL_LOOPING, AL_FALSE);
            --m_multiLoopCount;
        }
    }
    c.lastSampleOffset = offset;
}

// ---- 5. Volumes, sample queries, Service and pause ----

void CSampleManager::SetEffectsVolumeScale(uint8_t volume)
{
    // Kept even before initialisation, though ResetState then puts it back to 127. Channels that
    // are silent or not playing keep their old gain until their next SetChannelEmittingVolume.
    m_effectsVolumeScale = volume;
    if (!gSampleState.initialised)
        return;
    for (int c = 0; c < kSampleChannelCount; ++c)
        if (gSampleState.channelVolumes[c] && IsChannelPlaying(c))
            ApplyChannelGain(c);
}

void CSampleManager::SetEffectsVolume(uint8_t volume)
{
    m_effectsVolume = volume;
    if (!gSampleState.initialised)
        return;
    for (int c = 0; c < kSampleChannelCount; ++c)
        if (gSampleState.channelVolumes[c] && IsChannelPlaying(c))
            ApplyChannelGain(c);
}

uint32_t CSampleManager::GetSampleFrequency(int slot, int sound) const
{
    // The slot is tested first because the bank lookup after it indexes the slot array. A bad slot
    // or sound gives 32000, a rate callers can still compute with.
    if (!IsBankSlotLoaded(slot) || sound < 0 || uint32_t(sound) >= GetBankSoundCount(gSampleState.slots[slot].bank))
        return 32000;
    return gSampleState.slots[slot].sounds[sound].rate;
}

uint32_t CSampleManager::GetSampleLength(int slot, int sound) const
{
    if (!IsBankSlotLoaded(slot) || sound < 0 || uint32_t(sound) >= GetBankSoundCount(gSampleState.slots[slot].bank))
        return 0;
    const BankSound& bankSound = gSampleState.slots[slot].sounds[sound];
    // Length is in bytes and samples are 16-bit, so a mono frame takes 2 bytes and a stereo frame
    // 4: 88200 bytes are 44100 mono or 22050 stereo frames.
    return bankSound.length / (2u * (bankSound.channels == 2 ? 2u : 1u));
}

uint32_t CSampleManager::GetSampleLoopStart(int slot, int sound) const
{
    const SampleManagerState& s = gSampleState;
    if (!IsBankSlotLoaded(slot) || sound < 0 || uint32_t(sound) >= GetBankSoundCount(s.slots[slot].bank))
        return 0;
    // soundInfos is one table for the banks together, so the bank's first index is added: sound 3
    // of a bank starting at 120 is entry 123. A negative start is reported as 0, which
    // StartChannel treats as no loop points.
    const int32_t start = s.soundInfos[s.bankFirstSound[s.slots[slot].bank] + uint32_t(sound)].loopStart;
    return start < 0 ? 0 : uint32_t(start);
}

// These three ignore their argument and return fixed values. The loop offsets 0 and -1 make
// StartChannel leave the buffer's loop points alone.
uint32_t CSampleManager::GetSampleBaseFrequency(int) const { return 22050; }
uint32_t CSampleManager::GetSampleLoopStartOffset(int) const { return 0; }
int32_t CSampleManager::GetSampleLoopEndOffset(int) const { return -1; }

// Has to be called regularly: open streams, counted loops and finished bank loads move forward
// here.
void CSampleManager::Service()
{
    SampleManagerState& s = gSampleState;
    for (CStreamPlayer* player : s.players)
        if (player && player->IsOpen())
            player->Update();
    // Skipped when no channel has a counted loop. Otherwise the scan ends once it has met as many
    // such channels as m_multiLoopCount says exist, without querying the rest.
    if (m_multiLoopCount) {
        int counted = 0;
        for (int c = 0; c < kSampleChannelCount && counted < m_multiLoopCount; ++c) {
            if (!s.sources[c] || s.channels[c].loopCount < 2)
                continue;
            ++counted;
            UpdateLoopCount(c);
        }
    }
    ApplyBankResults();
}

// Pauses or resumes the whole device, streams included. Where the device has no pause support
// nothing happens, and m_devicePaused keeps its old value.
void CSampleManager::SetDevicePaused(bool paused)
{
    SampleManagerState& s = gSampleState;
    if (!s.hasPause || !s.device)
        return;
    if (paused)
        reinterpret_cast<LPALCDEVICEPAUSESOFT>(s.pauseFn)(Device());
    else
        reinterpret_cast<LPALCDEVICERESUMESOFT>(s.resumeFn)(Device());
    m_devicePaused = paused;
}
