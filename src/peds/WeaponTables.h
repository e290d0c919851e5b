#pragma once
// The weapon effects that live longer than a frame, each in a fixed table: the sniper
// rifles' travelling bullets (100), the flame thrower's area shots (100) and the thrown
// or launched projectiles (32, each with its object in the world). The weapons' frame
// updates them in the order shots, explosions, projectiles, bullets. A full table refuses
// a new entry with a log line; types are checked before any table is read by them.
// mainThread only.

#include <cstdint>

#include "src/core/Vector.h"
#include "src/world/Object.h"

class CEntity;
class CPed;

enum : int32_t {
    kMaxBullets = 100,
    kMaxShots = 100,
    kMaxProjectiles = 32,
    // The models of the projectile kinds.
    kProjectileModelGrenade = 342,
    kProjectileModelTearGas = 343,
    kProjectileModelMolotov = 344,
    kProjectileModelRocket = 345,
};

// A bullet of a sniper rifle in flight.
class CBulletInfo
{
public:
    int32_t m_weaponType = 22;
    CEntity* m_source = nullptr;  // a ped or vehicle that is no longer there is cleared
    float m_expiry = 0.0f;        // game ms
    bool m_inUse = false;
    CVector m_position{0.0f, 0.0f, 0.0f};
    CVector m_velocity{0.0f, 0.0f, 0.0f};  // per time step, before the factor 0.5
    int16_t m_damage = 0;

    static void Initialise();
    // False (with a log line) when all slots are busy or the type is unknown. The net
    // game's local ped's shot is reported to the server here, once.
    static bool AddBullet(CEntity* source, int32_t weaponType, const CVector& position, const CVector& velocity);
    static void Update();
    static const CBulletInfo& Slot(int32_t index);
    static int32_t CountInUse();

    // The sniper's trace of this frame (cleared at the start of each update).
    static bool ms_traceOn;
    static CVector ms_traceFrom;
    static CVector ms_traceTo;
};

// A puff of the flame thrower: it drifts, grows and sets what it reaches on fire.
class CShotInfo
{
public:
    int32_t m_weaponType = 22;
    CVector m_position{0.0f, 0.0f, 0.0f};
    CVector m_velocity{0.0f, 0.0f, 0.0f};
    float m_radius = 1.0f;
    CEntity* m_source = nullptr;  // a ped; cleared when it is no longer there
    float m_expiry = 0.0f;        // game ms
    bool m_inUse = false;

    static void Initialise();
    static bool AddShot(CEntity* source, int32_t weaponType, const CVector& start, const CVector& end);
    static void Update();
};

// A thrown or fired projectile's object: a plain object with its own pool kind.
class CProjectile : public CObject
{
public:
    explicit CProjectile(int32_t modelIndex);
};

class CProjectileInfo
{
public:
    int32_t m_weaponType = 0;
    CEntity* m_source = nullptr;  // a ped or vehicle that is no longer there is cleared
    uint32_t m_explodeTime = 0;   // game ms; 0: none
    bool m_inUse = false;
    CVector m_lastPosition{0.0f, 0.0f, 0.0f};

    static void Initialise();
    static CProjectileInfo* GetProjectileInfo(int32_t index);
    static CProjectile* GetProjectileObject(int32_t index);
    // False when nothing was made: an unknown type (logged), a full table or pool.
    static bool AddProjectile(CEntity* source, int32_t weaponType, const CVector& position, float force);
    static void Update();
    // Explodes by type and removes.
    static void RemoveProjectile(int32_t slot);
    // A projectile type's explosion at a point, without an object.
    static void ExplodeAt(CEntity* source, int32_t weaponType, const CVector& position);
    static void DetonateAllBombs();
    static void RemoveAllProjectiles();
    static int32_t CountInUse();
};

// The tables' entry points in CWeapon::ms_services and the world's area effects (the
// projectiles of a cleared area, remote bombs, the explosive objects a blast reaches, the
// peds it knocks down). The game installs them at start-up; tests around what they run.
void WeaponTables_InstallServices(bool install);
// A source that is no longer a live ped or vehicle of its pool becomes null.
void WeaponTables_CheckSource(CEntity*& source);
