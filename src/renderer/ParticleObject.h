#pragma once
// Particle objects: invisible emitters placed in the world (a spraying hydrant, a
// burning building, a boat's splash, a map model's smoke) that hand particles to the
// particle pool every few frames while the camera is near. 70 fixed records in three
// intrusive lists: close (emitting), far (looked at once every 32 frames) and free.
// No allocation. mainThread only.

#include <cstdint>

#include "src/core/Matrix.h"
#include "src/core/Vector.h"
#include "src/renderer/Particle.h"

inline constexpr int32_t kNumParticleObjects = 70;
inline constexpr int32_t kNumHydrantSounds = 8;

enum eParticleObjectState : uint16_t {
    POBJECTSTATE_INITIALISED = 0,
    POBJECTSTATE_CLOSE = 1,
    POBJECTSTATE_FAR = 2,
    POBJECTSTATE_FREE = 3,
};

enum eParticleObjectType : uint32_t {
    POBJECT_FIRE_HYDRANT = 5,
    POBJECT_BOAT_SPLASH = 6,
    POBJECT_BIKE_SPLASH = 7,
    POBJECT_BUILDING_FIRE = 10,
    POBJECT_SINGLE_BURST = 19,
};

// What the objects need of sound; a null hook is silence.
// While set, particle objects never leave the close list for being far from the camera.
extern uint8_t KeepParticleObjectsClose;

struct CParticleObjectServices
{
    int32_t (*createAudioEntity)(int32_t type, void* owner) = nullptr;
    void (*setAudioEntityActive)(int32_t id, bool active) = nullptr;
    void (*destroyAudioEntity)(int32_t id) = nullptr;
};

class CParticleObject
{
public:
    CMatrix m_placement;
    CParticleObject* m_next = nullptr;
    CParticleObject* m_prev = nullptr;
    CParticle* m_particle = nullptr;
    uint32_t m_removeTime = 0;
    uint32_t m_type = 0;
    uint32_t m_particleType = 0;
    uint8_t m_cycles = 0;
    uint8_t m_skipFrames = 0;
    uint16_t m_frameCounter = 0;
    uint16_t m_state = POBJECTSTATE_INITIALISED;
    CVector m_target;
    float m_spread = 0.0f;
    float m_size = 0.0f;
    RwRGBA8 m_colour;
    uint8_t m_removeWhenFar = 0;
    int8_t m_creationChance = 0;

    static void Initialise();
    static CParticleObject* Spawn(uint32_t type, const CVector& position, const CVector& target, uint32_t lifetimeMs,
                                  RwRGBA8 colour, bool removeWhenFar, float size);
    static CParticleObject* SpawnAtPoint(uint32_t type, const CVector& position, bool removeWhenFar);
    static CParticleObject* SpawnSized(uint32_t type, const CVector& position, bool removeWhenFar, float size);
    static CParticleObject* SpawnTowards(uint32_t type, const CVector& position, const CVector& target,
                                         bool removeWhenFar, float size);
    static void Remove(CParticleObject* object);
    static void UpdateAll();
    static void UpdateClose(CParticleObject* object);
    static void UpdateFar(CParticleObject* object);
    static void ReleaseHydrantSound(CParticleObject* object);

    // Counts per list, and a record by its index (tests, the benchmark).
    static int32_t CountInState(uint16_t state);
    static const CParticleObject& Record(int32_t index);

    static CParticleObjectServices ms_services;
    static int32_t ms_hydrantSoundIds[kNumHydrantSounds];
    static CParticleObject* ms_hydrantSoundOwners[kNumHydrantSounds];
};
