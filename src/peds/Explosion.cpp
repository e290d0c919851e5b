// The explosion slots.
//
// 1. Type settings
// 2. Starting an explosion
// 3. The frame's update and removal

#include "src/peds/Explosion.h"

#include <cmath>

#include "src/audio/DMAudio.h"
#include "src/camera/Camera.h"
#include "src/core/DebugLog.h"
#include "src/core/EventList.h"
#include "src/core/FireManager.h"
#include "src/core/HookRegistry.h"
#include "src/core/Timer.h"
#include "src/vehicles/Buoyancy.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/Entity.h"
#include "src/world/References.h"
#include "src/world/World.h"

// Each entry may be null and is tested before it is called, so explosions work without marks or
// effects.
CExplosion::Services CExplosion::ms_services;
GAME_HOOK_TABLE("CExplosion::ms_services", CExplosion::Services, CExplosion::ms_services, scorchMark, startEffects, frameEffects);

namespace {

// A slot is free exactly when its m_counter is 0. Whoever frees one must also clear m_culprit and
// m_victim through SetRegisteredReference.
CExplosion gExplosions[kMaxExplosions];
// The audio entity through which the sound reads the slots (made once the audio runs).
int32_t gExplosionAudioEntity = -1;

// 1. Type settings -----------------------------------------------------------------------

struct ExplosionType {
    // The starting radius; Update makes it grow while the blast is visible.
    float radius;
    // 0 means the blast never pushes or damages through ExplosionAct, as for the molotov, which
    // works by fire instead.
    float force;
    uint32_t visibleMs;
    int32_t eventMs;  // event 13 at the point for this long
};

// Types 0..11: grenade, molotov, rocket, three vehicle blasts, two large, then medium,
// pump, medium and small blasts.
constexpr ExplosionType kExplosionTypes[kExplosionTypeLast + 1] = {
    {9.0f, 300.0f, 750, 250},   {6.0f, 0.0f, 3000, 0},      {10.0f, 300.0f, 750, 250},
    {9.0f, 300.0f, 4250, 1000}, {9.0f, 300.0f, 4250, 1000}, {9.0f, 300.0f, 4250, 1000},
    {6.0f, 300.0f, 750, 1000},  {12.0f, 500.0f, 750, 1000}, {10.0f, 150.0f, 750, 250},
    {7.0f, 150.0f, 750, 250},   {10.0f, 150.0f, 750, 250},  {8.0f, 50.0f, 750, 250},
};
constexpr float kExplosionExpansion = 0.5f;
constexpr float kMolotovFireStrength = 1.8f;
constexpr float kMolotovFireHalfSize = 6.0f;
constexpr float kMolotovDrownedDepth = 6.0f;
enum : int32_t { kExplosionEvent = 13, kExplosionAudioEntityType = 1 };

// Types whose blast cuts running bomb timers short.
bool ExplosionShortensTimers(uint32_t type)
{
    return type == 2 || type == 4 || type == 8 || type == 9 || type == 10 || type == 11;
}

bool ExplosionIsVehicleBlast(uint32_t type) { return type >= 3 && type <= 5; }

void ExplosionAct(const CExplosion& e)
{
    CWorld::ApplyExplosionToSectors(e.m_position, e.m_radius, e.m_force, e.m_culprit,
                                    ExplosionShortensTimers(e.m_type));
}

// Probes from 5 units above, so a point slightly below the surface still finds the ground; without
// any ground the point's own height is used.
float ExplosionGroundBelow(const CVector& at)
{
    bool found = false;
    const float z = CWorld::FindGroundZFor3DCoord(at.x, at.y, at.z + 5.0f, &found);
    return found ? z : at.z;
}

}  // namespace

// Indexes past the end wrap, so kMaxExplosions gives slot 0; the index must not be negative.
CExplosion& CExplosion::Slot(int32_t index) { return gExplosions[index % kMaxExplosions]; }

void CExplosion::Initialise()
{
    DebugLog("[Debug]: Initialising CExplosion...\n");
    for (CExplosion& e : gExplosions) {
        // References are released before the slot is overwritten; afterwards the pointers would be
        // gone and their registrations could not be undone.
        SetRegisteredReference(e.m_culprit, nullptr);
        SetRegisteredReference(e.m_victim, nullptr);
        e = CExplosion{};
    }
    // The handle outlives Shutdown, so a second Initialise does not create another audio entity;
    // after a failure the handle stays negative and the next call tries again.
    if (gExplosionAudioEntity < 0) {
        gExplosionAudioEntity = DMAudio::Instance().CreateAudioEntity(kExplosionAudioEntityType, gExplosions);
        if (gExplosionAudioEntity >= 0)
            DMAudio::Instance().SetAudioEntityActive(gExplosionAudioEntity, true);
    }
    DebugLog("[Debug]: CExplosion ready\n");
}

void CExplosion::Shutdown()
{
    for (CExplosion& e : gExplosions) {
        SetRegisteredReference(e.m_culprit, nullptr);
        SetRegisteredReference(e.m_victim, nullptr);
        e.m_counter = 0;
    }
}

// 2. Starting an explosion ----------------------------------------------------------------

bool CExplosion::AddExplosion(CEntity* victim, CEntity* culprit, uint32_t type, const CVector& position,
                              uint32_t delayMs, bool makeSound, float size)
{
    // Comes before the search for a slot, so the mark is made even when the call then fails.
    if (ms_services.scorchMark)
        ms_services.scorchMark(position);
    CExplosion* slot = nullptr;
    for (CExplosion& e : gExplosions)
        if (e.m_counter == 0) {
            slot = &e;
            break;
        }
    if (!slot) {
        DebugLog("[Error]: All %d explosions in use, AddExplosion, Explosion\n", int32_t(kMaxExplosions));
        return false;
    }

    CExplosion& e = *slot;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    e.m_type = type;
    e.m_position = position;
    e.m_radius = 1.0f;
    e.m_expansion = 0.0f;
    e.m_force = 0.0f;
    e.m_groundZ = 0.0f;
    e.m_visibleUntil = 0.0f;
    SetRegisteredReference(e.m_culprit, culprit);
    SetRegisteredReference(e.m_victim, victim);
    e.m_counter = 1;
    e.m_audioActive = 1;
    e.m_floatingVehicle = 0;
    e.m_makeSound = makeSound ? 1 : 0;
    e.m_nextSmokeTime = static_cast<float>(now);
    // 0 means the blast has already struck; any other value is the time at which Update lets it
    // strike.
    e.m_startTime = delayMs ? now + delayMs : 0;

    // An undefined type keeps its slot with no force and no visible time, so Update frees it as
    // soon as any delay is over. The return also keeps the type from indexing past the settings
    // table.
    if (type > kExplosionTypeLast) {
        DebugLog("[Debug]: Undefined explosion type, AddExplosion, Explosion");
        return true;
    }
    if (type == kExplosionTypeMolotov) {
        // A bottle that breaks under shallow water makes no fire at all.
        float level = 0.0f;
        // A point 3 units under the surface gives up its slot here; one 7 units under is past the
        // limit and goes on like a dry one.
        if (CBuoyancy::GetWaterLevel(position.x, position.y, position.z, &level, true) && position.z < level &&
            level - position.z < kMolotovDrownedDepth) {
            e.m_counter = 0;
            SetRegisteredReference(e.m_culprit, nullptr);
            SetRegisteredReference(e.m_victim, nullptr);
            return false;
        }
    }
    const ExplosionType& settings = kExplosionTypes[type];
    // Only grenades accept a size from the caller, and -1 asks for the table's radius.
    e.m_radius = type == kExplosionTypeGrenade && size != -1.0f ? size : settings.radius;
    e.m_expansion = kExplosionExpansion;
    e.m_force = settings.force;
    // The delay is added in, so a blast due in 500 ms still gets its full time: at 10000 a grenade
    // lasts until 11250.
    e.m_visibleUntil = static_cast<float>(now + delayMs + settings.visibleMs);
    if (victim && victim->IsVehicle() && static_cast<CVehicle*>(victim)->m_vehicleType == VEHICLE_TYPE_BOAT)
        e.m_floatingVehicle = 1;

    // A burning vehicle's event carries the vehicle itself, so CheckEventsNearby can store it as
    // the threat object. Without a vehicle as victim, these types fall through to an event at the
    // position.
    if (ExplosionIsVehicleBlast(type) && victim && victim->IsVehicle()) {
        CEventList::RegisterEvent(kExplosionEvent, EVENT_ENTITY_VEHICLE, victim, culprit, settings.eventMs);
    } else if (settings.eventMs > 0) {
        const float z = type == kExplosionTypeGrenade ? ExplosionGroundBelow(position) : position.z;
        CEventList::RegisterEventAtPosition(kExplosionEvent, settings.eventMs, position.x, position.y, z);
    }
    if (type == kExplosionTypeMolotov) {
        const CVector ground(position.x, position.y, ExplosionGroundBelow(position));
        Fires_StartAtPosition(&gFireManager, false, ground.x, ground.y, ground.z, kMolotovFireStrength);
    }
    // The slot is fully set up by now, so the hook can read its radius, force and times.
    if (ms_services.startEffects)
        ms_services.startEffects(e);

    if (e.m_force != 0.0f && e.m_startTime == 0)
        ExplosionAct(e);
    gCamera.AddShake(type == kExplosionTypeMolotov ? 0.2f : 0.6f, position.x, position.y, position.z);
    return true;
}

// 3. The frame's update and removal ---------------------------------------------------------

void CExplosion::Update()
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    for (int32_t i = 0; i < kMaxExplosions; ++i) {
        CExplosion& e = gExplosions[i];
        if (e.m_counter == 0)
            continue;
        // A waiting blast neither grows nor shows effects. On the frame it strikes it uses its
        // starting radius, and growth begins on the next update.
        if (e.m_startTime != 0) {
            if (now >= e.m_startTime) {
                e.m_startTime = 0;
                if (e.m_force != 0.0f)
                    ExplosionAct(e);
            }
            continue;
        }
        e.m_radius += e.m_expansion * CTimer::GetTimeStep();
        // Signed, so that a time already past gives a negative number and frees the slot below.
        const int32_t left = static_cast<int32_t>(e.m_visibleUntil - static_cast<float>(now));
        if (e.m_type == kExplosionTypeMolotov) {
            const CVector& p = e.m_position;
            CWorld::IgnitePedsInArea(p.x, p.y, p.z, kMolotovFireHalfSize, e.m_culprit);
            CWorld::IgniteVehiclesInArea(p.x, p.y, p.z, kMolotovFireHalfSize, e.m_culprit);
            // The ground is looked up once, on the first update after the start, since the counter
            // moves past 1 at the end of that update.
            if (e.m_counter == 1)
                e.m_groundZ = ExplosionGroundBelow(p);
        }
        if (ms_services.frameEffects)
            ms_services.frameEffects(e, i);
        if (left > 0) {
            // Stops at 255, because a counter that wrapped round to 0 would mark a running blast
            // as free.
            if (e.m_counter < 255)
                ++e.m_counter;
        } else {
            e.m_counter = 0;
            SetRegisteredReference(e.m_culprit, nullptr);
            SetRegisteredReference(e.m_victim, nullptr);
        }
    }
}

// Also removes blasts still waiting for their delay, so they never strike. Fires and events they
// have already started are not touched here.
void CExplosion::RemoveAllInArea(const CVector& position, float radius)
{
    for (CExplosion& e : gExplosions) {
        if (e.m_counter == 0)
            continue;
        if ((e.m_position - position).Magnitude() < radius) {
            e.m_counter = 0;
            SetRegisteredReference(e.m_culprit, nullptr);
            SetRegisteredReference(e.m_victim, nullptr);
        }
    }
}
