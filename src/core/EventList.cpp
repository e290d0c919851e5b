/*
 * Holds world events in a fixed array of 64 records, where type 0 marks a free slot. Both register
 * calls first look for a matching record and renew its expiry; failing that, they fill the first
 * free slot or drop the event. Update frees slots by time or by state, so it has to run regularly
 * for new events to find room. Lookups hand out slot indices, which name the same event only until
 * that slot is freed and filled again.
 */
#include "src/core/EventList.h"

#include "src/core/DebugLog.h"
#include "src/core/HookRegistry.h"
#include "src/core/Timer.h"

#include <cmath>

namespace {

constexpr float kFindRadius = 60.0f;

// The address of a slot's cause is handed to registerReference, so records must stay where they
// are in memory.
CEvent gEvents[kEventListSize];
// Slots below the hint are in use until the next update frees any.
int32_t gFirstFreeHint = 0;
CEventListWorld gWorld{};
GAME_HOOK_TABLE("CEventListWorld", CEventListWorld, gWorld, getPoolRef, getPosition, registerReference);

// Expiry is compared by signed difference, so that events registered just before the
// 32-bit game time wraps do not all expire at once.
bool HasExpired(uint32_t now, uint32_t expiry) { return static_cast<int32_t>(now - expiry) > 0; }

// Starts at the hint instead of slot 0, which is valid because slots are freed only where the hint
// is also reset to 0.
int32_t FindFreeSlot()
{
    for (int32_t i = gFirstFreeHint; i < kEventListSize; ++i) {
        if (gEvents[i].type == 0)
            return i;
    }
    return -1;
}

int32_t InitialState(int32_t type)
{
    return type == EVENT_TYPE_SHORT_LIVED ? EVENT_STATE_NEW_SHORT_LIVED : EVENT_STATE_NORMAL;
}

}  // namespace

void CEventList::SetWorld(const CEventListWorld& world) { gWorld = world; }

void CEventList::Initialise()
{
    DebugLog("[Debug]: Initialising CEventList...");
    for (CEvent& event : gEvents)
        event = CEvent{};
    gFirstFreeHint = 0;
}

void CEventList::Update()
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    gFirstFreeHint = 0;
    for (CEvent& event : gEvents) {
        if (event.type == 0)
            continue;
        // An event still lives at its exact expiry time: with expiry 1000 it stays at 1000 and is
        // freed at 1001.
        if (HasExpired(now, event.expiry) || event.state == EVENT_STATE_SEEN_ONCE) {
            event.type = 0;
            event.state = EVENT_STATE_NORMAL;
        } else if (event.state == EVENT_STATE_NEW_SHORT_LIVED) {
            event.state = EVENT_STATE_SEEN_ONCE;
        }
    }
}

void CEventList::RegisterEvent(int32_t type, int32_t entityKind, CEntity* entity, CEntity* cause,
                               int32_t lifetimeMs)
{
    int32_t ref = 0;
    switch (entityKind) {
    case EVENT_ENTITY_PED:
    case EVENT_ENTITY_VEHICLE:
    case EVENT_ENTITY_OBJECT:
        // Without the hook or an entity the reference stays 0, so two such events of one type and
        // kind count as the same event.
        if (gWorld.getPoolRef && entity)
            ref = gWorld.getPoolRef(entityKind, entity);
        break;
    default:
        DebugLog("[Error]: Undefined entity type, RegisterEvent, EventList");
        break;
    }

    // The sum may wrap: 0xFFFFFF00 + 1000 gives 0x2E8, and HasExpired still sees 1000 ms left.
    const uint32_t expiry = CTimer::GetTimeInMilliseconds() + static_cast<uint32_t>(lifetimeMs);
    // A renewal changes the expiry alone. Position, cause and state stay, so a short-lived event
    // already seen once still goes at the next update.
    for (CEvent& event : gEvents) {
        if (event.type == type && event.entityKind == entityKind && event.entityRef == ref) {
            event.expiry = expiry;
            return;
        }
    }

    const int32_t index = FindFreeSlot();
    if (index < 0)
        return;
    gFirstFreeHint = index;
    CEvent& event = gEvents[index];
    event.type = type;
    event.entityKind = entityKind;
    event.entityRef = ref;
    event.expiry = expiry;
    event.x = event.y = event.z = 0.0f;
    if (gWorld.getPosition && entity)
        gWorld.getPosition(entity, &event.x, &event.y, &event.z);
    event.cause = cause;
    if (cause && gWorld.registerReference)
        gWorld.registerReference(cause, &event.cause);
    event.state = InitialState(type);
}

void CEventList::RegisterEventAtPosition(int32_t type, int32_t lifetimeMs, float x, float y, float z)
{
    const uint32_t expiry = CTimer::GetTimeInMilliseconds() + static_cast<uint32_t>(lifetimeMs);
    for (CEvent& event : gEvents) {
        // Coordinates must be exactly equal; a point slightly off takes a slot of its own.
        if (event.type == type && event.entityKind == EVENT_ENTITY_NONE && event.x == x &&
            event.y == y && event.z == z) {
            event.expiry = expiry;
            return;
        }
    }

    const int32_t index = FindFreeSlot();
    if (index < 0)
        return;
    gFirstFreeHint = index;
    CEvent& event = gEvents[index];
    // The slot's cause is left as it was: position events do not use it.
    event.type = type;
    event.entityKind = EVENT_ENTITY_NONE;
    event.entityRef = 0;
    event.x = x;
    event.y = y;
    event.z = z;
    event.expiry = expiry;
    event.state = InitialState(type);
}

bool CEventList::FindClosestEvent(int32_t type, float x, float y, float z, int32_t* outIndex)
{
    int32_t found = -1;
    // Starting at the radius makes one strict test serve as both range limit and nearest search.
    // On failure outIndex is left unwritten.
    float closest = kFindRadius;
    for (int32_t i = 0; i < kEventListSize; ++i) {
        const CEvent& event = gEvents[i];
        if (event.type != type)
            continue;
        const float dx = event.x - x;
        const float dy = event.y - y;
        const float dz = event.z - z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (distance < closest) {
            closest = distance;
            found = i;
        }
    }
    if (found < 0)
        return false;
    if (outIndex)
        *outIndex = found;
    return true;
}

void CEventList::MarkForRemoval(int32_t index)
{
    GAME_ASSERT(index >= 0 && index < kEventListSize);
    if (index < 0 || index >= kEventListSize)
        return;
    // A slot already seen once is left alone, since setting it back would let it live one update
    // longer.
    if (gEvents[index].state != EVENT_STATE_SEEN_ONCE)
        gEvents[index].state = EVENT_STATE_NEW_SHORT_LIVED;
}

// The reference is to the live slot, so its contents can change with later updates or
// registrations.
const CEvent& CEventList::GetEvent(int32_t index)
{
    static const CEvent kNone{};
    if (index < 0 || index >= kEventListSize)
        return kNone;
    return gEvents[index];
}
