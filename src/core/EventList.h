#pragma once
// The world-wide board of things that just happened (shots, fights, fires, explosions,
// vehicles in trouble) that peds may react to. Producers register an event with a type,
// the entity it concerns or a position, and a lifetime in game ms; ped logic asks for
// the nearest event of a type. mainThread only.

#include <cstdint>

class CEntity;

enum { kEventListSize = 64 };

// Kinds of subject of an event.
enum eEventEntity : int32_t {
    EVENT_ENTITY_NONE = 0,  // an event at a position
    EVENT_ENTITY_PED = 1,
    EVENT_ENTITY_VEHICLE = 2,
    EVENT_ENTITY_OBJECT = 3,
};

// States of a slot: normal events expire by time; short-lived ones are removed by the
// second update after they were registered (or marked), whatever their lifetime.
enum eEventState : int32_t {
    EVENT_STATE_NORMAL = 0,
    EVENT_STATE_SEEN_ONCE = 1,
    EVENT_STATE_NEW_SHORT_LIVED = 2,
};

// Type 4 (a shot) is the short-lived one.
enum { EVENT_TYPE_SHORT_LIVED = 4 };

struct CEvent
{
    int32_t type;        // 0 = free slot
    int32_t entityKind;  // eEventEntity
    int32_t entityRef;   // the entity's pool reference; 0 for a position event
    CEntity* cause;      // registered reference: null once that entity is deleted
    float x, y, z;
    uint32_t expiry;     // game ms after which the event goes
    int32_t state;       // eEventState
};

// What the event list needs of the world's entities. The world installs these once its
// pools exist; until then entity events carry reference 0 at the origin and no cause
// reference is registered.
struct CEventListWorld
{
    // Pool reference (slot index x 256 + the slot's flag byte) of a ped, vehicle or
    // object, by kind 1, 2 or 3.
    int32_t (*getPoolRef)(int32_t kind, CEntity* entity);
    // The entity's current position.
    void (*getPosition)(const CEntity* entity, float* x, float* y, float* z);
    // Registers *slot with the entity so that it becomes null when the entity is deleted.
    void (*registerReference)(CEntity* entity, CEntity** slot);
};

class CEventList
{
public:
    // Logs and clears all slots.
    static void Initialise();
    // Once a frame: frees expired events and ages short-lived ones.
    static void Update();
    // An event about an entity; the same type, kind and entity only renews the expiry.
    // A full list drops the event.
    static void RegisterEvent(int32_t type, int32_t entityKind, CEntity* entity, CEntity* cause,
                              int32_t lifetimeMs);
    // An event at a point; the same type at the same point only renews the expiry.
    static void RegisterEventAtPosition(int32_t type, int32_t lifetimeMs, float x, float y, float z);
    // The nearest event of the type closer than 60 units; ties keep the lower slot.
    static bool FindClosestEvent(int32_t type, float x, float y, float z, int32_t* outIndex);
    // The slot goes at the second update from now (or earlier by time).
    static void MarkForRemoval(int32_t index);

    // Slot 0 to 63 (another index gives an empty record).
    static const CEvent& GetEvent(int32_t index);

    static void SetWorld(const CEventListWorld& world);
};
