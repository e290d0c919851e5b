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

// The sound settings of one vehicle model (audio/CONFIG/vehicleAudioSettings.cfg and
// audio/CONFIG/enginesfx.dat); the values no sound reads are kept as read.
struct VehicleAudioSettings {
    int32_t value1 = 0;
    int16_t accelBank = 0;  // -1 none
    int16_t idleBank = 0;   // -1 none
    int32_t value4 = 0;
    float value5 = 0.0f;
    float value6 = 0.0f;
    uint32_t hornSample = 0;  // low byte: the horn sample of bank slot 10
    float value8 = 0.0f;
    uint16_t doorSoundSet = 0;  // low byte 0-3: the door sample pair
    int32_t value10 = 0;
    int32_t value11 = 0;
    int32_t value12 = 0;
    float value13 = 0.0f;
};

// One of the 200 engine bank slots (sample-manager slot 12 + index), shared by count.
struct EngineBankSlot {
    uint16_t bank = 0xFFFF;  // 0xFFFF empty
    uint16_t users = 0;
};

class CVehicle;
class CPed;
class CEntity;
class CTransmission;

// Built once per vehicle per frame for every vehicle sound family.
struct VehicleSoundParams {
    int32_t type = 0;  // 0 car, 1 boat, 3 heli, 4 plane, 5 bike, 6 monster truck, 7 trailer, 8 quad
    bool distanceComputed = false;
    float distanceSquared = 0.0f;
    CVehicle* vehicle = nullptr;
    CTransmission* transmission = nullptr;  // null without a handling record
    int32_t modelIndex = 0;                 // model id - 400
    float speed = 0.0f;                     // signed forward speed
};

struct PedSoundParams {
    bool distanceComputed = false;
    float distanceSquared = 0.0f;
    CPed* ped = nullptr;
};

// A collision as reported by the physics; remembered ones keep entities, surfaces and count.
struct AudioCollision {
    CEntity* entity1 = nullptr;
    CEntity* entity2 = nullptr;
    uint8_t surface1 = 0;
    uint8_t surface2 = 0;
    float impulse = 0.0f;
    float speed = 0.0f;
    CVector position{0.0f, 0.0f, 0.0f};
    float distanceSquared = 0.0f;
    int32_t repeatCount = 0;
};

enum { kAudioCollisionSlots = 10 };

struct AudioCollisionQueue {
    AudioCollision staging;
    AudioCollision queued[kAudioCollisionSlots];
    uint8_t order[kAudioCollisionSlots];  // nearest first; 10 = empty
    uint8_t count = 0;
    AudioCollision remembered[kAudioCollisionSlots];
    uint16_t oneShotCounter = 28;  // 28-254
};

enum {
    kVehicleAudioModelFirst = 400,
    kVehicleAudioModelCount = 20000,  // model ids 400-20399
    kEngineBankSlotCount = 200,
    kEngineBankSlotFirst = 12,
    kLentEngineChannels = 4,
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

// a / b, or 0 for a divisor of 0: a missing handling value must not poison a volume.
inline float AudioRatio(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

// Vehicle types that are automobiles to the sound: cars, monster trucks, quad bikes.
inline bool AudioIsAutomobileType(int32_t type) { return type == 0 || type == 6 || type == 8; }

// The wheel values the vehicle sounds read, from the automobile's four wheels or the
// bike's two (0 front, 1 rear); none for the other kinds.
struct VehicleSoundWheels {
    bool known = false;  // an automobile type or a bike
    bool bike = false;
    uint8_t touching = 0;          // wheels on the ground
    uint8_t driveWheelsDown = 0;   // driven wheels on the ground
    uint8_t loadDecay = 0;         // the driven wheels were down the frame before
    int32_t count = 0;
    const int32_t* states = nullptr;  // count wheel states 0-3
    uint8_t surface = 0;              // under the first wheel that touches, 0 when none
};
VehicleSoundWheels AudioWheelsOf(const VehicleSoundParams& params);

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

    // Vehicle sounds (VehicleAudio.cpp, VehicleEngineSounds.cpp, VehicleSounds.cpp).
    void LoadVehicleAudioSettings();
    void ProcessVehicle(CVehicle* vehicle);
    void ReleaseEngineBank(int32_t slot);
    void SetEntityAudioFlag(CVehicle* vehicle);
    void PreviewHorn(int32_t sample);
    void PreviewEngineSound(int32_t sound);
    bool ClaimEngineBank(int16_t bank, int16_t& slot);
    bool ProcessVehicleEngine(VehicleSoundParams& params);
    bool ProcessDrivenVehicleEngine(VehicleSoundParams& params, CVehicle* vehicle);
    void StopVehicleEngineChannel(CVehicle* vehicle);
    bool ProcessVehicleRoadNoise(VehicleSoundParams& params);
    void ProcessReverseGear(VehicleSoundParams& params);
    void ProcessVehicleSkidding(VehicleSoundParams& params);
    void ProcessVehicleHorn(VehicleSoundParams& params);
    void ProcessSirenOrAlarm(VehicleSoundParams& params);
    void ProcessNitro(VehicleSoundParams& params);
    void ProcessVehicleOneShots(VehicleSoundParams& params);
    void ProcessCarBombTick(VehicleSoundParams& params);
    const VehicleAudioSettings& VehicleSettings(int32_t modelIndex) const;
    const EngineBankSlot& EngineBank(int32_t index) const { return m_engineBanks[index]; }
    CVehicle* LentEngineChannelHolder(int32_t n) const { return m_lentEngineChannels[n]; }
    // The first channel after the request channels: the local player's engine.
    int32_t EngineChannel() const { return m_requestChannelCount; }

    // Collisions (CollisionSounds.cpp).
    void ReportCollision(CEntity* entity1, CEntity* entity2, uint8_t surface1, uint8_t surface2, float impulse,
                         float speed);
    void ProcessCollisionQueue();
    void ResetCollisionQueue();
    void PlayCollisionSounds(const AudioCollision& collision);
    static float GetCollisionImpactRatio(uint8_t surface, float impulse);
    const AudioCollisionQueue& CollisionQueue() const { return m_collisions; }

    // Peds (PedSounds.cpp).
    void ProcessPedEntity(CPed* ped);
    void ProcessPedSounds(PedSoundParams& params);
    uint8_t TakePedSoundCounter();

    // Dispatch and the world tables (AudioEntityDispatch.cpp).
    void ProcessPauseState();
    void CreateServiceEntities();
    void DestroyServiceEntities();
    void ResetPedSoundTimers(uint32_t time);
    void ProcessExplosionsEntity();
    void ProcessFiresEntity();
    int32_t ServiceEntity(int32_t n) const { return m_serviceEntities[n]; }
    // Whether a bank slot's sounds can play; a slot left empty is logged once.
    bool BankReady(int32_t slot);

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

    void ProcessAudioEntity(int32_t slot);

private:
    void SubmitInto(SoundQueue& queue);
    // Submits work when the distance volume of its emitting volume is not 0.
    bool SubmitAtDistance(uint8_t emittingVolume, float range);
    void ReleaseLentEngineChannel(CVehicle* vehicle);
    void StopEngineChannelOf(CVehicle* vehicle, bool localVehicle);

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
    EngineBankSlot m_engineBanks[kEngineBankSlotCount];
    CVehicle* m_lentEngineChannels[kLentEngineChannels] = {};
    AudioCollisionQueue m_collisions;
    uint8_t m_pedSoundCounter = 21;
    bool m_missingBankLogged[212] = {};
    // Fires, collisions, front end, projectiles and type 10; -5 when destroyed.
    int32_t m_serviceEntities[5] = {kNoAudioEntity, kNoAudioEntity, kNoAudioEntity, kNoAudioEntity, kNoAudioEntity};
};

extern CAudioManager AudioManager;

// A one-shot sound at a world position through a script sound object.
void PlayScriptSoundAt(int16_t soundId, const CVector& position);
