#pragma once
// What a spinning rotor reaches beyond the vehicle (Rotor.cpp): the blade test's peds,
// particles and the car's rotor speed, and the rotor wash's light. Each service installs
// its own hook; a null hook answers as an empty game: no rotor speed, the ped model's
// own collision, nobody attached, quadrant 0, no damage, no blood, nothing on screen, no
// particles and black light. mainThread only.

#include <cstdint>

class CColModel;
class CEntity;
class CPed;
class CVector;
class CVehicle;

struct CRotorServices
{
    // The rotor speed of a car (wheel 1's spin speed), null for a vehicle without one.
    float* (*rotorSpeed)(CVehicle* vehicle) = nullptr;
    // The ped's hit spheres brought up to its pose.
    CColModel* (*pedColModel)(CPed* ped) = nullptr;
    // The ped hangs on another entity (and is not to be pushed).
    bool (*pedIsAttached)(CPed* ped) = nullptr;
    // The quarter (0 to 3) of the ped's heading that the direction dx, dy falls in.
    int32_t (*pedDirectionQuadrant)(CPed* ped, float dx, float dy) = nullptr;
    void (*pedApplyDamage)(CPed* ped, CEntity* damager, int32_t weapon, int32_t bodyPart, int32_t direction,
                           float amount) = nullptr;
    bool (*bloodEnabled)() = nullptr;
    bool (*isOnScreen)(CEntity* entity) = nullptr;
    // colour: red, green, blue, alpha, or null for the kind's own; rotation and param
    // are the extended call's integers (0 for the plain call).
    void (*addParticle)(int32_t kind, const CVector& position, const CVector& velocity, float size,
                        const uint8_t* colour, int32_t rotationA, int32_t rotationB, int32_t param) = nullptr;
    // The time cycle's current directional colour and second ambient colour (0 to 1).
    void (*washLight)(CVector& directional, CVector& ambient) = nullptr;
};

extern CRotorServices gRotorServices;

// Particle kinds the rotor throws.
enum : int32_t {
    ROTOR_PARTICLE_SPARK = 0,
    ROTOR_PARTICLE_DEBRIS = 1,
    ROTOR_PARTICLE_BLOOD = 7,
    ROTOR_PARTICLE_FOAM = 31,
    ROTOR_PARTICLE_SPRAY = 46,
    ROTOR_PARTICLE_DUST = 55,
    ROTOR_PARTICLE_BLOOD_DROP = 76,
};

// The weapon the blades count as when they hurt a ped.
enum : int32_t { WEAPON_ROTOR_BLADES = 50 };
