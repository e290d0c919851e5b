#pragma once
// The weapon in one of a ped's 13 slots (also a vehicle's gun): its type, state, rounds
// and timer, firing by type (WeaponFire.cpp) and the instant-hit line shot
// (InstantHit.cpp). mainThread only.

#include <cstdint>

#include "src/core/Vector.h"
#include "src/core/Vector2D.h"

class CColPoint;
class CEntity;
class CObject;
class CPed;
class CVehicle;
class CWeaponInfo;

// What firing asks of the camera, the player, the net game and the tables of shots,
// projectiles and explosions. The game installs its answers at start-up; tests give their own.
// Empty: the game camera's mode, view and aim ray; no local player, no session (nothing reported),
// no fast reload, hits on peds change nothing, nothing is launched.
struct CWeaponServices
{
    int32_t (*cameraMode)();
    bool (*cameraFirstPersonLook)();
    // The active camera's position and normalised front; false when there is none.
    bool (*cameraView)(CVector* position, CVector* front);
    bool (*playerControlledCamera)();
    // One of the first two flag bytes of the active camera's aim state is set; null: none.
    bool (*cameraAimFlagSet)();
    // The aim ray over range from the muzzle: the camera's crosshair ray, or the one of the
    // view the local player stored while it aims along the camera.
    bool (*aimRay)(float range, const CVector& muzzle, CVector* start, CVector* end);
    CPed* (*localPlayerPed)();
    // The net game's local ped: its shots are reported and its hits applied.
    CPed* (*netLocalPed)();
    bool (*fastReload)();
    // The local player's aim spread; null when the ped keeps none.
    float* (*aimSpread)(CPed* player);
    // CNetLocalPlayer::SendShotSync: the shot report to the server.
    void (*sendShotSync)(CPed* shooter, CEntity* hit, const CVector& start, const CVector& end,
                         const CColPoint* contact, int32_t weaponType);
    // CPed::ApplyDamage: direction is the quadrant 0..3 the shot came from.
    bool (*pedApplyDamage)(CPed* ped, CEntity* damager, int32_t weaponType, int32_t bodyPart, int32_t direction,
                           float amount);
    // CVehicle::ApplyWeaponDamage at a contact point.
    void (*vehicleApplyWeaponDamage)(CVehicle* vehicle, CEntity* damager, int32_t weaponType, float amount,
                                     const CVector& point);
    bool (*addProjectile)(CEntity* shooter, int32_t weaponType, const CVector& at, float force);
    bool (*addShot)(CEntity* shooter, int32_t weaponType, const CVector& start, const CVector& end);
    bool (*addBullet)(CEntity* shooter, int32_t weaponType, const CVector& position, const CVector& velocity);
    void (*detonateBombs)(CEntity* shooter);
    // exploding: the entity that blows up (a shot pump), or null; delayMs 0: at once.
    void (*addExplosion)(CEntity* exploding, CEntity* cause, int32_t type, const CVector& at, uint32_t delayMs);
    // The first network object (ids 0..999) within radius of a point; null when none.
    CEntity* (*netObjectNear)(const CVector& point, float radius);
    // CHeli::HitByShotLine: whether a tracked helicopter stops a shot line (the hit point
    // written then); null: none does.
    bool (*heliHitByShotLine)(const CVector& start, const CVector& end, CVector* hitPoint, float margin);
    // CHeli::TestSegmentNearHelis: a sniper trace that passes a tracked helicopter's pilot;
    // CHeli::TestPointNearHelis and CPlane::TestPointNearPlanes: a rocket near a tracked
    // helicopter or a plane. Null: none is near.
    bool (*heliSegmentNear)(const CVector& start, const CVector& end);
    bool (*heliPointNear)(const CVector& point);
    bool (*planePointNear)(const CVector& point);
    // CParticle::BurstKindInFront: the particles a sniper shot passes burst; null: none.
    void (*burstParticlesInFront)(const CPed* shooter, const CVector& point);
};

enum eWeaponState : int32_t {
    WEAPONSTATE_READY = 0,
    WEAPONSTATE_FIRING = 1,
    WEAPONSTATE_RELOADING = 2,
    WEAPONSTATE_OUT_OF_AMMO = 3,
    WEAPONSTATE_HIT_LANDED = 4,
};

struct CWeapon
{
    int32_t m_type = 0;  // 0 = empty slot
    int32_t m_state = WEAPONSTATE_READY;
    int32_t m_ammoInClip = 0;
    int32_t m_ammoTotal = 0;  // the clip included; at most 99999
    uint32_t m_timer = 0;     // game time in ms at which the state may end
    bool m_offsetShot = false;  // the shot starts 0.15 further along the heading

    // Puts a weapon of type (0..46) into the slot with ammo rounds, fills the clip,
    // references its models and sets the type's reload time.
    void Initialise(int32_t type, int32_t ammo);
    // The same for a vehicle's gun: no model references, no reload time.
    void Reset(int32_t type, int32_t ammo);
    // Drops the references Initialise took and empties the slot.
    void Shutdown();
    // Refills the clip from the total; the state stays.
    void Reload();

    CWeaponInfo* GetInfo() const;
    bool IsTypeMelee() const;
    bool HasAmmo() const;
    bool IsLongWeapon() const;

    // Start-up of the weapon system: the weapon table, then the tables of shots,
    // explosions, projectiles and bullets.
    static void InitialiseWeapons();

    // Firing (WeaponFire.cpp). source: the muzzle, or null for the shooter's matrix
    // applied to (0, 0, 0.6). False when the weapon could not fire.
    bool Fire(CEntity* shooter, const CVector* source);
    // The per-frame state step of a ped's current weapon or a vehicle's gun (ped null).
    void Update(int32_t audioEntity, CPed* ped);
    bool FireProjectile(CEntity* shooter, const CVector& start, float force);
    // A melee weapon's blow at the strike point (MeleeHit.cpp); always true.
    bool FireMelee(CEntity* attacker, const CVector& point);
    bool FireAreaEffect(CEntity* shooter, const CVector& start);
    bool FireSniper(CEntity* shooter);
    bool FireFromCamera(CEntity* shooter);
    bool FirePedCamera(CEntity* shooter);
    bool IsLocalPlayerAimingSlot4(const CPed* ped) const;
    static void UpdateWeapons();

    // Instant-hit shots (InstantHit.cpp). False only when a ped hit its own leader.
    bool FireInstantHit(CEntity* shooter, const CVector& start);
    void ProcessHit(CEntity* shooter, CEntity* hit, const CVector& start, const CVector& end,
                    const CColPoint& contact);
    // A hit vehicle's occupants exposed to shots, each a sphere of radius 0.2: the last
    // one the line meets becomes the hit.
    static void RefineVehicleHit(CEntity*& hit, CColPoint& contact, const CVector& start, const CVector& end);
    // A ped's shot raised or lowered towards the nearest ped within 22.5 degrees of its
    // heading whose line from the start is clear of buildings.
    static void AdjustTargetHeightForPeds(CEntity* shooter, const CVector& start, CVector& end);
    // A vehicle gun's shot raised or lowered onto the nearest vehicle or ped near its line
    // (not the vehicle, nor ignored).
    static void AdjustTargetHeight(CEntity* vehicle, CEntity* ignored, const CVector& start, CVector& end);
    // A helicopter gun's auto-aim: the end moved onto the ped in front nearest the line
    // (by angle for the gunships 425, 447 and 469), when near enough.
    static void AimAtNearestPed(CPed* player, CEntity* shooter, const CVector& start, CVector& end);
    // One shot of a vehicle's fixed gun: damage in the name of nobody, as MICRO_UZI.
    static void FireVehicleShot(const CVector& start, const CVector& end, float damage);
    // A machine gun's flash at the muzzle: a light, flash particles ahead, above, below and
    // beside the line, and a puff of smoke.
    static void AddMuzzleFlash(const CVector& start, const CVector& end);
    // A spent shell thrown from position along direction (horizontal); nothing without a
    // shooter. Its kind tells a new place from the last one's.
    static void AddGunShell(CEntity* shooter, const CVector& position, const CVector2D& direction, float size);
    // The particles of the area-effect weapons' muzzle: five, each 0.7 times the speed of
    // the one before.
    static void AddAreaEffectMuzzleParticles(int32_t weaponType, const CVector& start, const CVector& velocity);
    // barrel4, petrolpump and washgaspump explode once when shot.
    static void BlowUpHitGasPump(CEntity* entity);
    // A shot's hit on an object: a fixed or near-unbreakable one takes 50 damage (when its
    // damage effect allows), any other is pushed by -push along the normal, uprooted
    // first when its uproot limit is spent.
    static void ShotHitObject(CObject* object, const CVector& normal, float push);
    // The one-shot at a shot's contact with what has no audio entity of its own: 52 a
    // building, 53 an object, 54 a dummy; vehicles and peds sound through their entities.
    static void PlayPositionalHitSound(const CEntity* hit, const CVector& at);

    // The aiming camera's red dot (WeaponEffects.cpp): where the camera's line meets the
    // world within the weapon's range, and its size on screen; false when none shows.
    static bool GetLaserPoint(const CWeapon& weapon, CVector& point, float& size);
    // The crosshair ray of a stored view (rows: position, front, up) through the point
    // nearest the muzzle; while the look-behind button is held, straight along the
    // player's forward axis from the muzzle.
    static bool GetAimRayFromStoredCamera(CVector& start, CVector& end, float range, const CVector& muzzle,
                                          const CVector rows[3], const CEntity* player);

    // The start point used when Fire is given none: one for all callers.
    static CVector ms_shotStart;
    static CWeaponServices ms_services;
    // When the flame or spray last reported a network object it reached (ms).
    static uint32_t ms_lastNetObjectShotTime;
};

// Where the shots' positional one-shots go (52 building, 53 object, 54 dummy, 55 splash):
// the audio's one-frame script sounds unless a test listens.
using WeaponSoundAtSink = void (*)(int16_t sound, const CVector& at);
extern WeaponSoundAtSink gWeaponSoundAtSink;

// The lead time of the reload sound before a weapon's timer ends, ms; 0 outside the table.
uint32_t WeaponReloadSoundLead(int32_t type);
// The fraction of the reload animation at which its sound plays, by animation group.
float WeaponReloadSoundPoint(int32_t animGroup);
// The camera's answers through CWeapon::ms_services, else from the game camera.
bool WeaponPlayerControlledCamera();
bool WeaponAimRay(float range, const CVector& muzzle, CVector* start, CVector* end);
