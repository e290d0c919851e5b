// The particle objects' lists, their spawning by type and their per-frame emission.

#include "src/renderer/ParticleObject.h"

#include <algorithm>

#include <initializer_list>

#include "src/core/DebugLog.h"
#include "src/core/HookRegistry.h"
#include "src/core/Random.h"

// Runs a fixed pool of emitters that add particles frame after frame. Each record is in exactly
// one of three linked lists, close, far or free, and its m_state says which. Initialise must come
// first, since it fills the free list; Spawn then takes a record from there, sets it up from a
// per-type table and puts it on the close list. UpdateAll visits every close object each frame to
// emit, retire or demote it, and a slice of the far ones to bring them back. Hydrants also hold
// one of a few sound slots, given up when Free retires them.
CParticleObjectServices CParticleObject::ms_services;
GAME_HOOK_TABLE("CParticleObject::ms_services", CParticleObjectServices, CParticleObject::ms_services, createAudioEntity,
                setAudioEntityActive, destroyAudioEntity);
// A slot is free when its id is -5. Each slot needs its own -5 here, as an element left out would
// start at 0 and look taken. The owners array runs parallel to this one.
int32_t CParticleObject::ms_hydrantSoundIds[kNumHydrantSounds] = {-5, -5, -5, -5, -5, -5, -5, -5};
CParticleObject* CParticleObject::ms_hydrantSoundOwners[kNumHydrantSounds] = {};

namespace {

constexpr float kParticleObjectRangeSquared = 10000.0f;  // 100 units, horizontally
constexpr int32_t kParticleObjectNoSound = -5;

// Records are never allocated or destroyed, only moved between the lists, so a pointer kept after
// an object is freed may later refer to a different one.
CParticleObject gParticleObjects[kNumParticleObjects];
CParticleObject* gCloseList = nullptr;
CParticleObject* gFarList = nullptr;
CParticleObject* gFreeList = nullptr;

CParticleObject*& ListOf(uint16_t state)
{
    // A state other than close or far is taken as free.
    return state == POBJECTSTATE_CLOSE ? gCloseList : state == POBJECTSTATE_FAR ? gFarList : gFreeList;
}

void Unlink(CParticleObject* object, CParticleObject*& head)
{
    // An object without a predecessor is taken to be the head, so passing a list the object is not
    // in would overwrite that list's head.
    if (object->m_prev)
        object->m_prev->m_next = object->m_next;
    else
        head = object->m_next;
    if (object->m_next)
        object->m_next->m_prev = object->m_prev;
    object->m_next = object->m_prev = nullptr;
}

void PushFront(CParticleObject* object, CParticleObject*& head)
{
    object->m_prev = nullptr;
    object->m_next = head;
    if (head)
        head->m_prev = object;
    head = object;
}

void MoveTo(CParticleObject* object, uint16_t state)
{
    // The old list is found from m_state, so the state has to be correct before the call and is
    // changed only after both list operations.
    Unlink(object, ListOf(object->m_state));
    PushFront(object, ListOf(state));
    object->m_state = state;
}

void Free(CParticleObject* object)
{
    // The sound goes first, while the record still belongs to this hydrant; once on the free list
    // it can be handed out again.
    if (object->m_type == POBJECT_FIRE_HYDRANT)
        CParticleObject::ReleaseHydrantSound(object);
    MoveTo(object, POBJECTSTATE_FREE);
}

// Without a clock the time is 0, and then nothing expires.
uint32_t Now() { return CParticle::ms_services.timeMs ? CParticle::ms_services.timeMs() : 0; }

CVector ParticleObjectCameraPosition()
{
    return CParticle::ms_services.cameraPosition ? CParticle::ms_services.cameraPosition() : CVector();
}

// A removal time of 0 means no expiry. The comparison is strict, so an object is still alive in
// the very millisecond it names.
bool Expired(const CParticleObject* object) { return object->m_removeTime != 0 && Now() > object->m_removeTime; }

float HorizontalDistanceSquared(const CVector& a, const CVector& b)
{
    // Height is ignored, so an object far above or below the camera still counts as close.
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

int32_t Random16() { return GetRandomNumber() & 0xFFFF; }
float RandomUnit() { return float(Random16()) / 65536.0f; }

// Each non-zero component moved by up to the spread either way.
CVector Jittered(const CVector& v, float spread)
{
    CVector out = v;
    // Zero components stay zero, which keeps a straight direction straight: (0, 0, 0.1) with a
    // spread of 0.02 varies in z alone, from 0.08 to 0.12.
    for (float* c : {&out.x, &out.y, &out.z})
        if (*c != 0.0f)
            *c += spread * (2.0f * RandomUnit() - 1.0f);
    return out;
}

bool TriesToEmit(int8_t chance)
{
    if (chance == 0)
        return true;
    const int32_t value = Random16();
    // The sign chooses the sense. A positive chance leaves out one draw in that many, so 8 emits
    // about 7 times in 8 and 2 about half the time. A negative one emits on one draw in that many,
    // so -4 would emit about one time in 4.
    if (chance > 0)
        return value % chance != 0;
    return value % -chance == 0;
}

// Burning smoke and flames: type 9 and the building fire (10) differ in the flame's
// speed and size and the number of smoke puffs.
void EmitFire(const CParticleObject* o, float speedScale, float sizeScale, int32_t puffs, float puffRise)
{
    const CVector& p = o->m_placement.position;
    const float s = o->m_size;
    // The flame climbs at 0.0125 to 0.1 times the object's size and speedScale; its sideways speed
    // is the target's.
    CParticle::AddParticle(13, p, CVector(o->m_target.x, o->m_target.y, speedScale * s * (0.0125f + RandomUnit() * (0.1f - 0.0125f))),
                           sizeScale * s);
    for (int32_t i = 0; i < puffs; ++i) {
        const float dx = s * (-0.625f + 1.25f * RandomUnit());
        const float dy = s * (-0.625f + 1.25f * RandomUnit());
        // Smoke starts above the flame. At size 1 that is 0.625 to 2.5 units up for type 9, whose
        // puffRise is 1.875, and up to 3.5 for the building fire with 2.875.
        const float dz = s * (0.625f + puffRise * RandomUnit());
        CParticle::AddParticle(59, p + CVector(dx, dy, dz), o->m_target, 0.0f);
    }
}

void EmitHydrant(const CParticleObject* o)
{
    const CVector& p = o->m_placement.position;
    const CVector d = ParticleObjectCameraPosition() - p;
    // Nothing is emitted with the camera within 5 units (25 squared). Height counts here, unlike
    // in the range tests of the update.
    if (d.x * d.x + d.y * d.y + d.z * d.z <= 25.0f)
        return;
    // Four droplets, two on either side of the centre along x, each with its own extra rise of
    // 0.004 to 0.008.
    for (float side : {0.01f, 0.01f, -0.01f, -0.01f}) {
        const CVector velocity = o->m_target + CVector(0.0f, 0.0f, 0.004f + 0.004f * RandomUnit());
        CParticle::AddParticleEx(46, p + CVector(side, 0.0f, 0.0f), velocity, o->m_colour, 0, 0, 1,
                                 0.005f + 0.0025f * RandomUnit(), 300);
    }
    for (int32_t i = 0; i < o->m_cycles; ++i)
        CParticle::AddParticleEx(int32_t(o->m_particleType), p, o->m_target, o->m_colour);
}

// The boat's and the bike rider's splash: a ring of spray and foam, then four drops
// thrown up high.
struct SplashShape
{
    bool boat;
    // Distances from the centre: ring for the spray and foam, drops for the four high drops, which
    // start closer in.
    float ring, drops;
};
constexpr SplashShape kBoatSplash{true, 2.0f, 1.25f};
constexpr SplashShape kBikeSplash{false, 0.75f, 0.5f};

void EmitSplash(const CParticleObject* o, const SplashShape& shape)
{
    const CVector& p = o->m_placement.position;
    const CVector& t = o->m_target;
    // Drawn once so that the boat's whole ring shares one spray size; the bike rider's ring draws
    // a size per particle.
    const float sprayOnce = 1.0f + 1.5f * RandomUnit();
    // Each table entry is mirrored by the four sign pairs, giving 12 places with one spray and one
    // foam particle each. With the four drops that makes 28 particles per emission.
    for (int32_t entry : {0, 90, 180}) {
        const float c = CParticle::CosTable(entry), sn = CParticle::SinTable(entry);
        for (float sx : {1.0f, -1.0f})
            for (float sy : {1.0f, -1.0f}) {
                const CVector at = p + CVector(sx * shape.ring * c, sy * shape.ring * sn, 0.0f);
                CVector velocity;
                // The boat's ring gets a random sideways push that may point inwards as well as
                // outwards, whereas the rider's always follows the side it starts on.
                if (shape.boat)
                    velocity = t + CVector(sx * c * (RandomUnit() - 0.5f), sy * sn * (RandomUnit() - 0.5f),
                                           0.01f + 0.02f * RandomUnit());
                else
                    velocity = t + CVector(sx * 0.05f * c, sy * 0.05f * sn, 0.04f + 0.04f * RandomUnit());
                const float spray = shape.boat ? sprayOnce : 0.1f + 0.7f * RandomUnit();
                CParticle::AddParticleEx(68, at, velocity, RwRGBA8{255, 255, 255, 196}, 0, 0, 0, spray);
                const float foam = shape.boat ? 0.0f : 0.1f + 0.4f * RandomUnit();
                CParticle::AddParticleEx(46, at, velocity, o->m_colour, 0, 0, 0, foam);
            }
    }
    // The drops reuse the last entry of the ring at the smaller radius, one per sign pair.
    const float c = CParticle::CosTable(180), sn = CParticle::SinTable(180);
    for (float sx : {1.0f, -1.0f})
        for (float sy : {1.0f, -1.0f}) {
            const CVector at = p + CVector(sx * shape.drops * c, sy * shape.drops * sn, 0.0f);
            CVector velocity;
            float size = 0.0f;
            if (shape.boat) {
                // The boat's drops rise at 0.26 to 0.53, roughly ten times its ring's 0.01 to
                // 0.03. The rider's rise at 0.05 to 0.25.
                velocity = t + CVector(sx * c * (0.2f * RandomUnit() - 0.1f), sy * sn * (0.2f * RandomUnit() - 0.1f),
                                       0.26f + 0.27f * RandomUnit());
            } else {
                velocity = t + CVector(sx * c * (0.5f * RandomUnit() - 0.25f), sy * sn * (0.5f * RandomUnit() - 0.25f),
                                       0.05f + 0.2f * RandomUnit());
                size = 0.4f + 0.6f * RandomUnit();
            }
            CParticle::AddParticleEx(46, at, velocity, o->m_colour, 0, 0, 0, size);
        }
}

// Types 17 and 18 keep one big particle alive and stream small ones from it.
void EmitPersistent(CParticleObject* o)
{
    const CVector& t = o->m_target;
    const float s = o->m_size;
    const bool trailing = o->m_type == 18;
    // The first emission only creates the big particle and returns; small ones start with the
    // next. While m_particle is null each emission tries again.
    if (!o->m_particle) {
        o->m_particle = trailing ? CParticle::AddParticle(42, o->m_placement.position, t, s)
                                 : CParticle::AddParticle(42, o->m_placement.position, t * 1.2f, 1.2f * s);
        return;
    }
    for (int32_t i = 0; i < o->m_cycles; ++i) {
        if (trailing) {
            // The negative factor sends the small ones backwards, at 0.8 of the speed the big one
            // was given.
            CParticle::AddParticle(60, o->m_particle->m_vecPosition, t * -0.8f, 1.5f * s);
        } else {
            CVector velocity = t;
            // The change is relative, up to 35 percent either way: 0.1 becomes 0.065 to 0.135 and
            // a zero stays zero.
            for (float* c : {&velocity.x, &velocity.y, &velocity.z})
                *c += *c * 0.35f * (2.0f * RandomUnit() - 1.0f);
            CParticle::AddParticle(60, o->m_placement.position, velocity, s);
        }
    }
}

void Emit(CParticleObject* o)
{
    const CVector& p = o->m_placement.position;
    const CVector& t = o->m_target;
    const float s = o->m_size;
    // Types with a look of their own are handled by a case; the rest fall to the default, which
    // emits m_cycles particles of the kind in the spawn table.
    switch (o->m_type) {
    case 9:
        EmitFire(o, 1.0f, 1.0f, 1, 1.875f);
        return;
    case POBJECT_BUILDING_FIRE:
        EmitFire(o, 0.7f, 0.8f, 4, 2.875f);
        return;
    case 13:
        // Two entries times four sign pairs give eight particles on a tiny ring, each moving
        // outwards along its own offset.
        for (int32_t entry : {0, 180}) {
            const float c = CParticle::CosTable(entry), sn = CParticle::SinTable(entry);
            for (float sx : {1.0f, -1.0f})
                for (float sy : {1.0f, -1.0f}) {
                    const CVector at = p + CVector(sx * 0.015f * c, sy * 0.015f * sn, 0.0f);
                    const CVector velocity = t + CVector(sx * 0.015f * c, sy * 0.015f * sn, 0.004f + 0.004f * RandomUnit());
                    CParticle::AddParticleEx(26, at, velocity, o->m_colour, 0, 0, 1, 0.001f + 0.004f * RandomUnit(), 1000);
                }
        }
        return;
    case POBJECT_FIRE_HYDRANT:
        EmitHydrant(o);
        return;
    case POBJECT_BOAT_SPLASH:
        EmitSplash(o, kBoatSplash);
        return;
    case POBJECT_BIKE_SPLASH:
        EmitSplash(o, kBikeSplash);
        return;
    case 8:
        for (int32_t i = 0; i < o->m_cycles; ++i) {
            // Places are spread over a square reaching m_size either way from the centre, all at
            // the object's height.
            const CVector at = p + CVector(s * (2.0f * RandomUnit() - 1.0f), s * (2.0f * RandomUnit() - 1.0f), 0.0f);
            // The lowest random bit picks between the two kinds, so each comes up about half the
            // time.
            const bool big = Random16() & 1;
            CParticle::AddParticleEx(big ? 38 : 36, at, CVector(), o->m_colour, 0, 0, 0, big ? 0.12f : 0.1f);
        }
        return;
    case 17:
    case 18:
        EmitPersistent(o);
        return;
    case 14:
        for (int32_t i = 0; i < 3; ++i)
            CParticle::AddParticleEx(46, p, t, o->m_colour, 0, 0, 1, 0.001f, 1000);
        return;
    case 15:
        // The rotation speed is cut towards zero to a whole number from -6 to 5. Everything
        // between -1 and 1 becomes 0, so 0 comes up about twice as often as its neighbours.
        for (int32_t i = 0; i < o->m_cycles; ++i)
            CParticle::AddParticle(int32_t(o->m_particleType), p, Jittered(t, o->m_spread), s,
                                   int32_t(12.0f * RandomUnit() - 6.0f));
        return;
    default:
        for (int32_t i = 0; i < o->m_cycles; ++i)
            CParticle::AddParticleEx(int32_t(o->m_particleType), p, o->m_spread != 0.0f ? Jittered(t, o->m_spread) : t,
                                     o->m_colour, 0, 0, 0, s);
        return;
    }
}

struct SpawnRow
{
    uint32_t particleType;
    // cycles is the number of particles per emission where the emitter uses it; skipFrames is the
    // number of frames from one try to the next.
    uint8_t cycles, skipFrames;
    // Read by TriesToEmit: 0 emits at every try, and the sign matters.
    int8_t chance;
};

// Per type 0 .. 19: the particle type, cycles, skip frames and creation chance.
constexpr SpawnRow kSpawnRows[20] = {
    {30, 1, 3, 8}, {31, 1, 1, 8}, {30, 1, 3, 8}, {31, 1, 1, 8}, {30, 1, 3, 8},  // 0-4
    {49, 1, 1, 0}, {46, 0, 1, 0}, {46, 0, 1, 0}, {26, 15, 2, 0}, {13, 1, 2, 2},   // 5-9
    {13, 1, 2, 4}, {20, 1, 1, 0}, {21, 1, 1, 0}, {49, 1, 1, 0}, {49, 1, 1, 0},    // 10-14
    {42, 1, 3, 2}, {60, 1, 1, 2}, {13, 1, 1, 0}, {13, 1, 2, 8}, {43, 1, 1, 0},    // 15-19
};

}  // namespace

// While non-zero, close objects are neither demoted nor freed for distance. Far ones still wait
// for the camera to come within range.
uint8_t KeepParticleObjectsClose = 0;

void CParticleObject::Initialise()
{
    gCloseList = gFarList = gFreeList = nullptr;
    // Counting down and pushing to the front leaves record 0 at the head of the free list. Records
    // still in use are taken back too.
    for (int32_t i = kNumParticleObjects - 1; i >= 0; --i) {
        PushFront(&gParticleObjects[i], gFreeList);
        gParticleObjects[i].m_state = POBJECTSTATE_FREE;
    }
}

CParticleObject* CParticleObject::Spawn(uint32_t type, const CVector& position, const CVector& target,
                                        uint32_t lifetimeMs, RwRGBA8 colour, bool removeWhenFar, float size)
{
    // The pool does not grow and no older object is pushed out, so callers must be ready for null.
    CParticleObject* o = gFreeList;
    if (!o) {
        DebugLog("Error: No particle objects available!\n");
        return nullptr;
    }
    MoveTo(o, POBJECTSTATE_CLOSE);
    o->m_type = type;
    o->m_placement.position = position;
    o->m_target = target;
    // These defaults are what a type outside the table keeps: one cycle, a try every frame and no
    // chance test.
    o->m_cycles = 1;
    o->m_skipFrames = 1;
    o->m_frameCounter = 0;
    o->m_creationChance = 0;
    o->m_removeWhenFar = removeWhenFar;
    o->m_particle = nullptr;
    const uint32_t now = Now();
    // A lifetime of 0 gives a removal time of 0, which means the object does not expire.
    o->m_removeTime = lifetimeMs ? now + lifetimeMs : 0;
    // An alpha of 0 marks that no colour was given, so only the alpha has to be cleared.
    if (colour.alpha)
        o->m_colour = colour;
    else
        o->m_colour.alpha = 0;
    o->m_size = size;
    o->m_spread = 0.0f;
    // The check guards the table, which has rows for types 0 to 19.
    if (type >= 20)
        return o;

    const SpawnRow& row = kSpawnRows[type];
    o->m_particleType = row.particleType;
    o->m_cycles = row.cycles;
    o->m_skipFrames = row.skipFrames;
    o->m_creationChance = row.chance;
    switch (type) {
    case 4:
        o->m_colour = RwRGBA8{16, 16, 16, 255};
        break;
    case POBJECT_FIRE_HYDRANT:
        o->m_target = CVector(0.0f, 0.0f, 0.3f);
        // A hydrant runs for 5 seconds whatever lifetime was asked for, and its direction is fixed
        // as well.
        o->m_removeTime = now + 5000;
        // The first free slot is used. With all of them taken the hydrant still sprays, but
        // without sound.
        for (int32_t i = 0; i < kNumHydrantSounds; ++i) {
            if (ms_hydrantSoundIds[i] != kParticleObjectNoSound)
                continue;
            // A failed entity leaves the slot free rather than holding it for ever.
            const int32_t id = ms_services.createAudioEntity ? ms_services.createAudioEntity(9, o) : -1;
            // The owner is stored along with the id, because ReleaseHydrantSound finds the slot by
            // its owner.
            if (id >= 0) {
                ms_hydrantSoundIds[i] = id;
                if (ms_services.setAudioEntityActive)
                    ms_services.setAudioEntityActive(id, true);
                ms_hydrantSoundOwners[i] = o;
            }
            break;
        }
        break;
    case 9: case 10: case 11: case 12:
        // The caller's target is dropped for these types; for the fires EmitFire supplies the rise
        // itself.
        o->m_target = CVector();
        break;
    case 13:
        o->m_target = CVector(0.0f, 0.0f, 0.1f);
        break;
    case 15:
        // The spread is read at emission, where Jittered applies it to the direction.
        o->m_spread = 0.01f;
        break;
    case 16:
        o->m_spread = 0.02f;
        break;
    case 17: case 18:
        o->m_spread = 0.1f;
        break;
    case POBJECT_SINGLE_BURST:
        // The removal time is the present moment, so the object goes at the first update with a
        // later clock reading, after its emission there.
        o->m_removeTime = now;
        break;
    default:
        break;
    }
    return o;
}

CParticleObject* CParticleObject::SpawnAtPoint(uint32_t type, const CVector& position, bool removeWhenFar)
{
    // The three short forms differ only in target and size. They give no lifetime, so their
    // objects last until removed or, with removeWhenFar, left behind.
    return Spawn(type, position, CVector(), 0, RwRGBA8{}, removeWhenFar, 0.0f);
}

CParticleObject* CParticleObject::SpawnSized(uint32_t type, const CVector& position, bool removeWhenFar, float size)
{
    return Spawn(type, position, CVector(), 0, RwRGBA8{}, removeWhenFar, size);
}

CParticleObject* CParticleObject::SpawnTowards(uint32_t type, const CVector& position, const CVector& target,
                                               bool removeWhenFar, float size)
{
    return Spawn(type, position, target, 0, RwRGBA8{}, removeWhenFar, size);
}

void CParticleObject::Remove(CParticleObject* object)
{
    if (object->m_state == POBJECTSTATE_CLOSE || object->m_state == POBJECTSTATE_FAR)
        MoveTo(object, POBJECTSTATE_FREE);
}

void CParticleObject::UpdateAll()
{
    for (CParticleObject* o = gCloseList; o;) {
        // The successor is read first, because the update may move the object to another list and
        // rewrite its links.
        CParticleObject* next = o->m_next;
        UpdateClose(o);
        o = next;
    }
    const uint32_t frame = CParticle::ms_services.frameCounter ? CParticle::ms_services.frameCounter() : 0;
    int32_t index = 0;
    // Far objects take turns over 32 frames to save work. In frame 100 k is 4, so of 70 far
    // objects those at 4, 36 and 68 are checked.
    const int32_t k = int32_t(frame % 32);
    for (CParticleObject* o = gFarList; o; ++index) {
        CParticleObject* next = o->m_next;
        if (index % 32 == k)
            UpdateFar(o);
        o = next;
    }
}

void CParticleObject::UpdateClose(CParticleObject* o)
{
    // Distance is tested before emission, so an object out of range adds nothing in the frame it
    // is demoted or freed.
    if (!KeepParticleObjectsClose &&
        HorizontalDistanceSquared(o->m_placement.position, ParticleObjectCameraPosition()) > kParticleObjectRangeSquared) {
        if (o->m_removeWhenFar)
            Free(o);
        else
            MoveTo(o, POBJECTSTATE_FAR);
        return;
    }
    // With skipFrames at 3 every third update tries to emit; 0 and 1 both mean every update. The
    // counter restarts even if the chance test then fails.
    if (++o->m_frameCounter >= o->m_skipFrames) {
        o->m_frameCounter = 0;
        if (TriesToEmit(o->m_creationChance))
            Emit(o);
    }
    // Tested after the emission, so an object whose time has run out still gets its try this
    // frame.
    if (Expired(o))
        Free(o);
}

void CParticleObject::UpdateFar(CParticleObject* o)
{
    // Far objects are looked at one frame in 32, so they can outlive their removal time a little.
    if (Expired(o)) {
        Free(o);
        return;
    }
    // Strictly less here and strictly greater in UpdateClose, so an object at exactly 100 units
    // stays on the list it is on.
    if (HorizontalDistanceSquared(o->m_placement.position, ParticleObjectCameraPosition()) < kParticleObjectRangeSquared)
        MoveTo(o, POBJECTSTATE_CLOSE);
}

void CParticleObject::ReleaseHydrantSound(CParticleObject* object)
{
    for (int32_t i = 0; i < kNumHydrantSounds; ++i) {
        // An object that got no slot matches nothing, so calling this for a silent hydrant does no
        // harm.
        if (ms_hydrantSoundOwners[i] != object)
            continue;
        if (ms_services.destroyAudioEntity)
            ms_services.destroyAudioEntity(ms_hydrantSoundIds[i]);
        // The slot is cleared even when there is no destroy hook, so it can be used again.
        ms_hydrantSoundIds[i] = kParticleObjectNoSound;
        ms_hydrantSoundOwners[i] = nullptr;
    }
}

int32_t CParticleObject::CountInState(uint16_t state)
{
    int32_t count = 0;
    // Counts from the states of the whole pool, not by walking a list.
    for (const CParticleObject& o : gParticleObjects)
        count += o.m_state == state;
    return count;
}

const CParticleObject& CParticleObject::Record(int32_t index)
{
    // An index out of range gives the first or last record instead of reading outside the pool.
    return gParticleObjects[std::clamp(index, 0, kNumParticleObjects - 1)];
}
