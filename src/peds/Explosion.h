#pragma once
// The world's explosions: 48 fixed slots, each an explosion that acts on the world once
// (at once or after its delay) through the world's explosion pass, then stays visible
// for its type's time. Weapons, vehicles, pickups and the server's explosion call start
// them. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

class CEntity;

enum : int32_t {
    kMaxExplosions = 48,
    kExplosionTypeGrenade = 0,
    kExplosionTypeMolotov = 1,
    kExplosionTypeRocket = 2,
    kExplosionTypeLast = 11,  // 0..11 are defined
};

class CExplosion
{
public:
    uint32_t m_type = 0;
    CVector m_position{0.0f, 0.0f, 0.0f};
    float m_radius = 1.0f;
    float m_expansion = 0.0f;  // radius growth per time step
    CEntity* m_culprit = nullptr;  // registered reference
    CEntity* m_victim = nullptr;   // the exploding entity; registered reference
    float m_visibleUntil = 0.0f;   // game ms
    uint8_t m_counter = 0;         // 0: the slot is free; frames while visible
    uint8_t m_audioActive = 0;
    uint8_t m_floatingVehicle = 0;
    uint8_t m_makeSound = 1;
    float m_nextSmokeTime = 0.0f;  // game ms
    uint32_t m_startTime = 0;      // game ms; 0 once it has acted (or acts at once)
    float m_force = 0.0f;
    float m_groundZ = 0.0f;

    static void Initialise();
    // Drops every slot's references (the game's end).
    static void Shutdown();
    // False when every slot is busy or a molotov broke under shallow water (less than 6
    // deep). size replaces a grenade's radius unless -1.
    static bool AddExplosion(CEntity* victim, CEntity* culprit, uint32_t type, const CVector& position,
                             uint32_t delayMs, bool makeSound, float size);
    // Once a frame, from the weapons' update.
    static void Update();
    // Frees every slot in use closer than radius to the point.
    static void RemoveAllInArea(const CVector& position, float radius);

    static CExplosion& Slot(int32_t index);

    // The looks of an explosion (scorch mark, start particles, each frame's particles,
    // coronas and lights), filled by world rendering; a null entry shows nothing.
    struct Services
    {
        void (*scorchMark)(const CVector& position) = nullptr;
        void (*startEffects)(const CExplosion& explosion) = nullptr;
        void (*frameEffects)(const CExplosion& explosion, int32_t slot) = nullptr;
    };
    static Services ms_services;
};
