#pragma once
// The audio manager: the audio entities and their event queues, the two sound-request
// queues, the channel records and the per-frame order of the sound processing. One
// static instance (AudioManager); mainThread only, no locks.

#include <cstddef>
#include <cstdint>

#include "src/core/Vector.h"

enum {
    kAudioEntityCount = 250,
    kAudioEventCount = 204,  // ids 0..203
    kAudioEventEmpty = 205,
    kAudioEntityEvents = 4,
    kSoundQueueSize = 47,
    kScriptObjectListSize = 40,
    kScriptObjectPoolSize = 192,
    kNoAudioEntity = -5,
    kNoSample = 490,
};

struct SoundRequest {
    int32_t entityIndex = kNoAudioEntity;
    int32_t counter = 0;
    int32_t sampleIndex = kNoSample;
    uint8_t bankIndex = 3;
    uint8_t is2D = 0;
    int32_t priority = 5;
    uint32_t frequency = 0;
    uint8_t volume = 0;
    float distance = 0.0f;
    int32_t loopCount = 1;
    int32_t loopStart = 0;
    int32_t loopEnd = -1;
    uint8_t emittingVolume = 0;
    float dopplerFactor = 0.0f;
    float maxDistance = 200.0f;
    uint8_t releasing = 0;
    CVector position{0.0f, 0.0f, 0.0f};
    uint8_t reverb = 0;
    uint8_t pan = 63;
    float releaseFrames = 0.0f;
    uint8_t processed = 0;
    uint8_t finished = 0;
    uint32_t finalPriority = 0;
    int8_t volumeStep = -1;
    int8_t emittingVolumeStep = -1;
};

struct AudioEntity {
    int32_t type = 0;
    void* owner = nullptr;
    uint8_t used = 0;
    uint8_t active = 0;
    int16_t events[kAudioEntityEvents] = {kAudioEventEmpty, kAudioEventEmpty, kAudioEventEmpty, kAudioEventEmpty};
    float eventParams[kAudioEntityEvents] = {};
    uint8_t eventCount = 0;
};

struct SoundQueue {
    SoundRequest requests[kSoundQueueSize];
    uint8_t order[kSoundQueueSize];
    uint8_t count = 0;
};

// A one-shot sound at a world position, from a fixed pool; lives for one frame once played.
struct CAudioScriptObject {
    int16_t soundId = 69;
    CVector position{0.0f, 0.0f, 0.0f};
    int32_t entity = kNoAudioEntity;

    void Reset();
    // A free slot of the pool, searched from after the last one taken; null when full.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* object);
    static int32_t FreeCount();
};

// The per-entity processing of one entity type; it reads the entity's events and fills
// and submits requests through the manager's work record.
class CAudioManager;
using AudioEntityHandler = void (*)(CAudioManager& manager, int32_t slot);
// The current world position of an entity's owner (type 0 re-positioning); false: none.
using AudioOwnerPosition = bool (*)(const AudioEntity& entity, CVector* position);
// Whether the line between two points is clear of buildings.
using AudioLineOfSight = bool (*)(const CVector& from, const CVector& to);

class CAudioManager {
public:
    CAudioManager();
    ~CAudioManager();

    void Initialise();
    void Terminate();
    bool IsInitialised() const { return m_initialised; }
    void Service();
    void ProcessSounds();
    void RestartTiming(uint32_t time);
    int8_t SelectProvider(uint8_t index);

    int32_t CreateAudioEntity(int32_t type, void* owner);
    void DestroyAudioEntity(int32_t slot);
    void SetAudioEntityActive(int32_t slot, bool active);
    void QueueEntitySound(int32_t slot, int32_t event, float parameter);
    // Creates an active type-4 entity owned by the object and queues its sound; false when
    // no entity took the object (the caller keeps it).
    bool PlayScriptObject(CAudioScriptObject* object);

    // Requests (SoundRequests.cpp).
    SoundRequest work;
    void SubmitSoundRequest();
    void DropSoundRequest() {}
    void CarryOverSounds();
    void FadeDistantSounds();
    void UpdateChannels();
    void ClearRequestQueues();
    void ResetChannelRecords();
    uint8_t VolumeAtDistance(uint8_t emittingVolume, float maxDistance, float distance) const;
    float ListenerDistanceSquared(const CVector& point) const;
    void SetRequestDistance(bool& flag, float squaredDistance);
    CVector ToListenerSpace(const CVector& point) const;
    int32_t RandomSignedOffset(int32_t n);

    // The listener: the camera's position and its placement rows (right, up, at).
    void SetListener(const CVector& position, const CVector& right, const CVector& up, const CVector& at);
    const CVector& ListenerPosition() const { return m_listenerPosition; }
    // The camera switched its view this frame: no Doppler on that frame.
    void SetCameraJustSwitched(bool switched) { m_cameraSwitched = switched; }

    // Seams to the per-entity processing and the world.
    static void SetEntityHandler(int32_t type, AudioEntityHandler handler);
    static void SetOwnerPosition(AudioOwnerPosition callback);
    static void SetLineOfSight(AudioLineOfSight callback);

    // Read access for the processing and for tests.
    const AudioEntity& Entity(int32_t slot) const { return m_entities[slot]; }
    int32_t EntityCount() const { return m_entityCount; }
    int32_t EntityListAt(int32_t i) const { return m_entityList[i]; }
    const SoundQueue& Queue(int index) const { return m_queues[index]; }
    uint8_t ActiveQueue() const { return m_activeQueue; }
    const SoundRequest& ChannelRecord(int k) const { return m_channels[k]; }
    uint8_t RequestChannelCount() const { return m_requestChannelCount; }
    uint32_t FrameCounter() const { return m_frameCounter; }
    bool FifthFrame() const { return m_fifthFrame; }
    bool PausedNow() const { return m_pausedNow; }
    bool PausedLastFrame() const { return m_pausedLastFrame; }
    int32_t RandomTable(int i) const { return m_random[i]; }
    int32_t ScriptObjectCount() const { return m_scriptCount; }
    bool TimerResetPending() const { return m_timerReset; }
    uint32_t TimerResetTime() const { return m_timerResetTime; }

private:
    void ProcessAudioEntity(int32_t slot);
    void SubmitInto(SoundQueue& queue);

    bool m_initialised = false;
    bool m_fifthFrame = false;
    uint8_t m_requestChannelCount = kSoundQueueSize;
    float m_speedOfSound = 8.575f;
    bool m_timerReset = false;
    uint32_t m_timerResetTime = 0;
    uint8_t m_activeQueue = 0;
    SoundQueue m_queues[2];
    SoundRequest m_channels[kSoundQueueSize];
    AudioEntity m_entities[kAudioEntityCount];
    int32_t m_entityList[kAudioEntityCount];
    int32_t m_entityCount = 0;
    int32_t m_scriptList[kScriptObjectListSize] = {};
    int32_t m_scriptCount = 0;
    int32_t m_random[5] = {};
    uint8_t m_framesPerSecond = 40;
    bool m_pausedNow = false;
    bool m_pausedLastFrame = false;
    uint32_t m_frameCounter = 0;
    int32_t m_randomTotal = 0;
    bool m_randomSign = true;
    CVector m_listenerPosition{0.0f, 0.0f, 0.0f};
    CVector m_listenerRows[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    bool m_cameraSwitched = false;
};

extern CAudioManager AudioManager;

// A one-shot sound at a world position through a script sound object.
void PlayScriptSoundAt(int16_t soundId, const CVector& position);
