#pragma once
// Ped damage: the causes and body parts a hit names, and what a hit asks of the net game,
// the player ped, the vehicles and the effects. CPed::ApplyDamage and its kin are declared
// in Ped.h (PedDamage.cpp). mainThread only.

#include <cstdint>

class CEntity;
class CPed;
class CVehicle;
class CVector;

// Where a bullet or a blow landed.
enum ePedBodyPart : uint32_t {
    PED_BODY_NONE = 0,
    PED_BODY_TORSO = 1,
    PED_BODY_LEFT_ARM = 2,
    PED_BODY_RIGHT_ARM = 3,
    PED_BODY_LEFT_LEG = 4,
    PED_BODY_RIGHT_LEG = 5,
    PED_BODY_HEAD = 6,
    kPedBodyPartLast = 6,
};

// Causes beyond the weapon types (0..46); 47 and 48 are causes without a name.
enum eDamageCause : uint32_t {
    DAMAGE_CAUSE_VEHICLE = 49,
    DAMAGE_CAUSE_RUN_OVER = 50,
    DAMAGE_CAUSE_EXPLOSION = 51,
    DAMAGE_CAUSE_BULLET = 52,
    DAMAGE_CAUSE_DROWNING = 53,
    DAMAGE_CAUSE_FALL = 54,
    kDamageCauseLast = 54,
};

// The ped nodes a hit can take off.
enum : int32_t {
    kPedNodeHead = 2,
    kPedNodeLeftUpperArm = 3,
    kPedNodeRightUpperArm = 4,
    kPedNodeLeftThigh = 7,
    kPedNodeRightThigh = 8,
};

// Each hook is installed by the subsystem that answers it; a null hook answers as noted.
struct CPedDamageServices
{
    // The server's id of the remote player whose ped this is; null or -1: not a remote
    // player's ped (every hit is then applied here).
    int32_t (*remotePlayerId)(const CPed* ped) = nullptr;
    // A hit between the local player and a remote one, for the server to decide; taken
    // is true when the local player was hurt. Amount before any scaling. Null: dropped.
    void (*sendDamageReport)(bool taken, int32_t playerId, uint32_t weaponType, uint32_t bodyPart,
                             float amount) = nullptr;
    // The local player ped's reset flag (clear while its controls are frozen). Null: set.
    bool (*playerResetDone)(const CPed* ped) = nullptr;
    // The local player ped's aggression counter rises by one. Null: nothing.
    void (*bumpAggression)(CPed* ped) = nullptr;
    // The gore setting. Null: on.
    bool (*goreOn)() = nullptr;
    // A particle of a kind at a point (the blood of a removed body part). Null: none.
    void (*addParticle)(int32_t kind, const CVector& position, const CVector& velocity, float size) = nullptr;
    // The bike throws its rider off. Null: the rider stays on, dead.
    void (*knockOffRider)(CVehicle* bike, uint32_t cause, uint32_t direction, CPed* rider) = nullptr;
    // The driving AI of a car whose driver was hurt reacts. Null: nothing.
    void (*carDriverHurt)(CVehicle* car) = nullptr;
    // A ped reacts to the one who hurt it or a fellow occupant. Null: CPed::ReactToAttack.
    void (*reactToAttack)(CPed* ped, CEntity* attacker) = nullptr;
};

// The ped's hit spheres in the world, placed on its bones as they stand (body part in each
// sphere's piece); 0 when it has no skinned model.
class CColSphere;
int32_t PedHitSpheresInWorld(CPed* ped, CColSphere* out, int32_t capacity);

// Null restores the defaults.
void PedDamageServices_Set(const CPedDamageServices* services);
const CPedDamageServices& PedDamageServices_Get();
