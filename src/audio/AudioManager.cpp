// The audio manager core: entities, event queues, script sound objects and the per-frame
// order. The request queues and channel scheduling are in SoundRequests.cpp.
//
//  1. Event priorities and the seams
//  2. Construction, Initialise, Terminate
//  3. Service and ProcessSounds
//  4. Entities and events
//  5. Script sound objects

#include "src/audio/AudioManager.h"

#include <cstring>
#include <new>

#include "src/audio/SampleManager.h"
#include "src/core/HookRegistry.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"

// Keeps the table of audio entities and drives one audio frame from it. Game code creates an
// entity for an owner, activates it and queues events on it; Service then samples the pause state
// and ProcessSounds visits the entities, clears their events and updates the channels. Two request
// queues alternate between frames, so a slot freed in one frame can still be named by an older
// request. Script sounds are entities that last a single frame, with their objects taken from a
// fixed pool. Apart from registering callbacks, little works before Initialise succeeds, as most
// calls check m_initialised first.
CAudioManager AudioManager;

// ---- 1. Event priorities and the seams ----

namespace {

// (last event id of a run, its priority): lower values stand earlier in an entity's queue.
const uint8_t kEventPriorityRuns[][2] = {
    {12, 3},  {13, 5},  {14, 4},  {15, 2},  {17, 5},  {18, 3},  {19, 5},  {21, 2},  {23, 1},  {24, 3},
    {25, 1},  {27, 3},  {31, 1},  {34, 4},  {35, 3},  {48, 1},  {49, 6},  {55, 1},  {56, 3},  {57, 4},
    {58, 2},  {60, 0},  {62, 6},  {73, 0},  {74, 1},  {75, 2},  {76, 1},  {97, 0},  {99, 1},  {102, 0},
    {103, 3}, {106, 1}, {107, 9}, {110, 0}, {111, 1}, {113, 2}, {115, 0}, {116, 2}, {119, 3}, {120, 5},
    {125, 1}, {127, 2}, {128, 1}, {136, 2}, {137, 3}, {138, 4}, {139, 7}, {140, 1}, {141, 4}, {142, 3},
    {143, 4}, {146, 2}, {147, 3}, {148, 1}, {149, 2}, {150, 1}, {151, 3}, {152, 5}, {153, 3}, {154, 4},
    {155, 6}, {156, 4}, {157, 6}, {158, 3}, {164, 0}, {165, 3}, {166, 1}, {183, 0}, {188, 1}, {189, 3},
    {191, 1}, {192, 2}, {194, 1}, {199, 0}, {201, 3}, {202, 1}, {203, 0}};

// Takes the first run whose last id is not below the event, so the table must stay in ascending
// order. Event 16 passes the runs ending at 12 to 15 and stops at {17, 5}, giving 5. Ids above 203
// fall through to 0, the most urgent value.
uint8_t EventPriority(int32_t event)
{
    for (const auto& run : kEventPriorityRuns)
        if (event <= run[0])
            return run[1];
    return 0;
}

// These callbacks live outside the manager, so they survive Terminate and a later Initialise.
AudioEntityHandler gAudioEntityHandlers[11] = {};
AudioOwnerPosition gAudioOwnerPosition = nullptr;
AudioLineOfSight gAudioLineOfSight = nullptr;
GAME_HOOK("AudioOwnerPosition", gAudioOwnerPosition);
GAME_HOOK("AudioLineOfSight", gAudioLineOfSight);

}  // namespace

// Passing null gives the type back to its built-in processing; types outside 0 to 10 are ignored.
void CAudioManager::SetEntityHandler(int32_t type, AudioEntityHandler handler)
{
    if (type >= 0 && type <= 10)
        gAudioEntityHandlers[type] = handler;
}

void CAudioManager::SetOwnerPosition(AudioOwnerPosition callback) { gAudioOwnerPosition = callback; }
void CAudioManager::SetLineOfSight(AudioLineOfSight callback) { gAudioLineOfSight = callback; }

AudioEntityHandler AudioManager_EntityHandler(int32_t type)
{
    return type >= 0 && type <= 10 ? gAudioEntityHandlers[type] : nullptr;
}

// With no callback registered this returns false and leaves *position untouched, so the caller
// must test the result before using it.
bool AudioManager_OwnerPosition(const AudioEntity& entity, CVector* position)
{
    return gAudioOwnerPosition && gAudioOwnerPosition(entity, position);
}

// Without a callback every line counts as clear, so sounds are not treated as blocked.
bool AudioManager_LineOfSightClear(const CVector& from, const CVector& to)
{
    return !gAudioLineOfSight || gAudioLineOfSight(from, to);
}

// ---- 2. Construction, Initialise, Terminate ----

CAudioManager::CAudioManager()
{
    // kAudioEntityCount is one past the last slot and marks an unused list place;
    // ProcessAudioEntity rejects it.
    for (int32_t& slot : m_entityList)
        slot = kAudioEntityCount;
    ClearRequestQueues();
    ResetChannelRecords();
    ResetCollisionQueue();
}

CAudioManager::~CAudioManager()
{
    if (m_initialised)
        Terminate();
}

void CAudioManager::Initialise()
{
    if (m_initialised)
        return;
    // The flag is raised before the rest of the setup because Terminate and CreateAudioEntity,
    // both used below, do nothing without it.
    m_initialised = SampleManager.Initialise();
    if (!m_initialised)
        return;
    const uint32_t n = SampleManager.GetChannelCount();
    // The sample manager is already running at this point, so the way out goes through Terminate,
    // which shuts it down and clears the flag.
    if (n < 2) {
        Terminate();
        return;
    }
    // The five channels after the request channels belong to the per-entity processing;
    // the last one, 48, is stopped on timer resets.
    m_requestChannelCount = uint8_t(n - 5);
    // A restart after Terminate begins with nothing queued or playing.
    ClearRequestQueues();
    ResetChannelRecords();
    ResetCollisionQueue();
    // The sample manager starts with empty bank slots: so do the engine entries.
    for (EngineBankSlot& entry : m_engineBanks)
        entry = EngineBankSlot{};
    m_pedSoundCounter = 21;
    // Comes after the queues are cleared: CreateAudioEntity scans them, and leftover requests
    // would keep free slots from being used.
    CreateServiceEntities();
}

void CAudioManager::Terminate()
{
    if (!m_initialised)
        return;
    // Must run before the entity table is wiped and while m_initialised is still set, or
    // DestroyAudioEntity would return at once.
    DestroyServiceEntities();
    for (AudioEntity& entity : m_entities)
        entity = AudioEntity{};
    for (int32_t& slot : m_entityList)
        slot = kAudioEntityCount;
    m_entityCount = 0;
    m_scriptCount = 0;
    for (int bank = 0; bank < 2; ++bank)
        if (SampleManager.IsSfxBankLoaded(bank))
            SampleManager.UnloadSfxBank(bank);
    SampleManager.Terminate();
    // The next start draws its offsets as a fresh manager would.
    m_randomTotal = 0;
    m_randomSign = true;
    // Nor is it paused: a pause seen before the stop must not silence the next start.
    m_pausedNow = m_pausedLastFrame = false;
    // Cleared last, since the steps above depend on it.
    m_initialised = false;
}

// ---- 3. Service and ProcessSounds ----

void CAudioManager::Service()
{
    // Drawn before the timer reset below, which takes its delay from m_random[0].
    for (int32_t& value : m_random)
        value = GetRandomNumber();
    // Carries out the ped part of RestartTiming, put off until the first Service call after it.
    if (m_timerReset) {
        m_timerReset = false;
        ResetPedSoundTimers(m_timerResetTime);
    }
    if (!m_initialised)
        return;
    // The old value is saved before the new one is read, so "paused now, not last frame" holds for
    // just one frame per pause.
    m_pausedLastFrame = m_pausedNow;
    m_pausedNow = CTimer::GetIsUserPaused();
    ProcessSounds();
}

void CAudioManager::ProcessSounds()
{
    // Calls in which no time passed do not advance the count and leave m_fifthFrame as it was;
    // otherwise it is true on counts 0, 5, 10 and so on.
    if (CTimer::GetTicksThisFrame() >= 1) {
        m_fifthFrame = m_frameCounter % 5 == 0;
        ++m_frameCounter;
    }
    if (m_pausedNow && !m_pausedLastFrame) {
        for (int c = 0; c < kSampleChannelCount; ++c)
            SampleManager.StopChannel(c);
        ClearRequestQueues();
        ResetChannelRecords();
    }
    // Switches to the other queue and empties only that one; the requests of the previous frame
    // stay readable in the queue left behind.
    m_activeQueue ^= 1;
    SoundQueue& active = m_queues[m_activeQueue];
    active.count = 0;
    std::memset(active.order, m_requestChannelCount, sizeof(active.order));

    ProcessPauseState();
    for (int32_t i = 0; i < m_entityCount; ++i) {
        const int32_t slot = m_entityList[i];
        ProcessAudioEntity(slot);
        // Events last for one pass only: those of an inactive entity, or of one skipped because of
        // a pause, are dropped here too and do not pile up.
        m_entities[slot].eventCount = 0;
    }
    ProcessCollisionQueue();
    CarryOverSounds();
    FadeDistantSounds();
    UpdateChannels();
    SampleManager.Service();

    // Script entities are removed after the channels are updated, so their requests have had this
    // frame to take effect. Destroying the entity leaves its owner alone, hence the separate
    // delete and the clearing of the pointer.
    for (int32_t i = 0; i < m_scriptCount; ++i) {
        const int32_t slot = m_scriptList[i];
        auto* object = static_cast<CAudioScriptObject*>(m_entities[slot].owner);
        if (object) {
            object->Reset();
            delete object;
        }
        m_entities[slot].owner = nullptr;
        DestroyAudioEntity(slot);
    }
    m_scriptCount = 0;
}

// Silences everything at once but only notes the new time; the ped timers follow in the next
// Service. Both volumes stay at 0 here, and SampleManager.Service is called directly so that it
// need not wait for the next frame.
void CAudioManager::RestartTiming(uint32_t time)
{
    if (!m_initialised)
        return;
    m_timerReset = true;
    m_timerResetTime = time;
    ClearRequestQueues();
    ResetChannelRecords();
    SampleManager.StopChannel(48);
    SampleManager.SetEffectsVolume(0);
    SampleManager.SetMusicVolume(0);
    SampleManager.Service();
}

int8_t CAudioManager::SelectProvider(uint8_t index)
{
    if (!m_initialised)
        return -1;
    // The bound is inclusive: with 49 channels m_requestChannelCount is 44, so channels 0 to 44
    // stop, which are the request channels and the first of the five after them.
    for (int c = 0; c <= m_requestChannelCount; ++c)
        SampleManager.StopChannel(c);
    ClearRequestQueues();
    ResetChannelRecords();
    const int8_t selected = SampleManager.SelectProvider(index);
    const uint32_t n = SampleManager.GetChannelCount();
    if (selected > 0 && n >= 2)
        m_requestChannelCount = uint8_t(n - 5);
    return selected;
}

// ---- 4. Entities and events ----

int32_t CAudioManager::CreateAudioEntity(int32_t type, void* owner)
{
    // Failures come back as negative codes, -4 not initialised, -2 no owner, -1 type above 10 and
    // -3 no usable slot, so callers need only test the sign. Callers activate the new entity
    // themselves with SetAudioEntityActive.
    if (!m_initialised)
        return -4;
    if (!owner)
        return -2;
    if (type > 10)
        return -1;
    // Slots still named by queued requests although freed: a new owner must not inherit
    // the old owner's sounds.
    bool named[kAudioEntityCount] = {};
    // Both queues count, and requests are reached through `order`, whose first `count` places are
    // the filled ones.
    for (const SoundQueue& queue : m_queues)
        for (int i = 0; i < queue.count; ++i) {
            const int32_t e = queue.requests[queue.order[i]].entityIndex;
            if (e >= 0 && e < kAudioEntityCount && !m_entities[e].used)
                named[e] = true;
        }
    for (int32_t slot = 0; slot < kAudioEntityCount; ++slot) {
        if (m_entities[slot].used || named[slot])
            continue;
        AudioEntity& entity = m_entities[slot];
        entity = AudioEntity{};
        entity.used = 1;
        entity.type = type;
        entity.owner = owner;
        // Appending keeps the list in creation order, which is the order ProcessSounds visits.
        m_entityList[m_entityCount++] = slot;
        return slot;
    }
    return -3;
}

// Releases the slot but not the owner, which the caller still has to deal with. A second call for
// the same slot does nothing, because `used` is already 0.
void CAudioManager::DestroyAudioEntity(int32_t slot)
{
    if (!m_initialised || slot < 0 || slot >= kAudioEntityCount || !m_entities[slot].used)
        return;
    m_entities[slot].used = 0;
    for (int32_t i = 0; i < m_entityCount; ++i) {
        if (m_entityList[i] != slot)
            continue;
        // Closing the gap by shifting preserves the visiting order: {4, 7, 9} without 7 becomes
        // {4, 9}, and the freed last place gets the unused mark.
        for (int32_t j = i; j + 1 < m_entityCount; ++j)
            m_entityList[j] = m_entityList[j + 1];
        m_entityList[--m_entityCount] = kAudioEntityCount;
        break;
    }
}

void CAudioManager::SetAudioEntityActive(int32_t slot, bool active)
{
    if (!m_initialised || slot < 0 || slot >= kAudioEntityCount || !m_entities[slot].used)
        return;
    m_entities[slot].active = active;
}

void CAudioManager::QueueEntitySound(int32_t slot, int32_t event, float parameter)
{
    if (!m_initialised || slot < 0 || slot >= kAudioEntityCount || event < 0 || event >= kAudioEventCount ||
        !m_entities[slot].used)
        return;
    AudioEntity& entity = m_entities[slot];
    // A script entity holds a single event, ignores the parameter and is listed for removal at the
    // end of the frame. When the list is full eventCount stays 0, which PlayScriptObject reads as
    // failure.
    if (entity.type == 4) {
        if (m_scriptCount >= kScriptObjectListSize)
            return;
        entity.events[0] = int16_t(event);
        entity.eventCount = 1;
        m_scriptList[m_scriptCount++] = slot;
        return;
    }
    const uint8_t priority = EventPriority(event);
    // Finds the place before the first less urgent event, so equal priorities keep their arrival
    // order. Event 15 (priority 2) goes ahead of a waiting 14 (priority 4), while a second 14 goes
    // behind it.
    int at = entity.eventCount;
    for (int i = 0; i < entity.eventCount; ++i)
        if (EventPriority(entity.events[i]) > priority) {
            at = i;
            break;
        }
    // The queue is full and nothing in it is less urgent, so the new event is dropped.
    if (at >= kAudioEntityEvents)
        return;
    // In a full queue the shift starts at the final place, so the last and least urgent event is
    // overwritten. Moving from the back copies each entry before it is replaced.
    const int last = std::min<int>(entity.eventCount, kAudioEntityEvents - 1);
    for (int i = last; i > at; --i) {
        entity.events[i] = entity.events[i - 1];
        entity.eventParams[i] = entity.eventParams[i - 1];
    }
    entity.events[at] = int16_t(event);
    entity.eventParams[at] = parameter;
    if (entity.eventCount < kAudioEntityEvents)
        ++entity.eventCount;
}

// ---- 5. Script sound objects ----

namespace {

CAudioScriptObject* gScriptPool = nullptr;
bool gScriptUsed[kScriptObjectPoolSize] = {};
int32_t gScriptLast = -1;

}  // namespace

// Runs both before an object goes back to the pool and before a new one is filled in, so values
// from an earlier sound do not carry over.
void CAudioScriptObject::Reset()
{
    soundId = 69;
    position = CVector(0.0f, 0.0f, 0.0f);
    entity = kNoAudioEntity;
}

// Being noexcept, it may return null when all places are taken, and the new expression then yields
// null without constructing anything. The search begins after the place given out last and wraps
// round, so a place just freed is not reused at once unless the others are taken.
void* CAudioScriptObject::operator new(size_t) noexcept
{
    if (!gScriptPool)
        gScriptPool = static_cast<CAudioScriptObject*>(::operator new(sizeof(CAudioScriptObject) * kScriptObjectPoolSize));
    for (int32_t n = 1; n <= kScriptObjectPoolSize; ++n) {
        const int32_t i = (gScriptLast + n) % kScriptObjectPoolSize;
        if (!gScriptUsed[i]) {
            gScriptUsed[i] = true;
            gScriptLast = i;
            return &gScriptPool[i];
        }
    }
    return nullptr;
}

// Only marks the place as free; the pool's memory stays allocated. Pointers outside the pool are
// ignored.
void CAudioScriptObject::operator delete(void* object)
{
    if (!object || !gScriptPool)
        return;
    const ptrdiff_t i = static_cast<CAudioScriptObject*>(object) - gScriptPool;
    if (i >= 0 && i < kScriptObjectPoolSize)
        gScriptUsed[i] = false;
}

int32_t CAudioScriptObject::FreeCount()
{
    int32_t n = 0;
    for (bool used : gScriptUsed)
        n += !used;
    return n;
}

// On true the manager owns the object and ProcessSounds deletes it at the end of the frame; on
// false it still belongs to the caller.
bool CAudioManager::PlayScriptObject(CAudioScriptObject* object)
{
    const int32_t slot = CreateAudioEntity(4, object);
    if (slot < 0)
        return false;
    SetAudioEntityActive(slot, true);
    QueueEntitySound(slot, object->soundId, 0.0f);
    // Also the case when soundId is not a valid event id, since QueueEntitySound then returns
    // without queueing.
    if (m_entities[slot].eventCount == 0) {
        // The frame's script list is full: the entity goes now, the caller keeps the object.
        m_entities[slot].owner = nullptr;
        DestroyAudioEntity(slot);
        return false;
    }
    return true;
}

void PlayScriptSoundAt(int16_t soundId, const CVector& position)
{
    if (!AudioManager.IsInitialised())
        return;
    auto* object = new CAudioScriptObject;  // null when the pool is full
    if (!object)
        return;
    object->Reset();
    object->soundId = soundId;
    object->position = position;
    if (!AudioManager.PlayScriptObject(object))
        delete object;
}
