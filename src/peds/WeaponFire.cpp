// Firing a weapon by its type, the per-frame state step and the weapon system's frame.
// The instant-hit line shot and what it hits are in InstantHit.cpp.
//
// 1. Tables: reload sound lead times and points
// 2. CWeapon::Fire
// 3. The branches: projectiles and throws, area effect, sniper, camera-aimed shot, ped camera
// 4. CWeapon::Update and CWeapon::UpdateWeapons

#include <algorithm>
#include <cmath>

#include "gl3/Device.h"
#include "hud/Sprite2d.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Raster.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/animation/RpAnimBlend.h"
#include "src/audio/DMAudio.h"
#include "src/camera/Camera.h"
#include "src/core/EventList.h"
#include "src/core/HookRegistry.h"
#include "src/core/Pad.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/Explosion.h"
#include "src/peds/Ped.h"
#include "src/peds/WeaponInfo.h"
#include "src/peds/WeaponTables.h"
#include "src/renderer/SpecialFX.h"
#include "src/world/Pickups.h"
#include "src/world/World.h"
#include "streaming/ColPoint.h"

// Turns a pull of the trigger into a shot and steps the weapon's state afterwards. Fire settles
// the origin, checks state and ammunition, picks a branch by weapon type and, if the branch
// succeeds, takes a round and sets m_state and m_timer. Update reads those same fields each frame
// to play reload sounds, refill the clip and make the weapon ready, so Fire depends on Update
// being run between shots. The camera, the local player and most effects are reached through the
// hooks in ms_services. ms_shotStart keeps the last origin worked out for a caller that gave none.
CVector CWeapon::ms_shotStart{0.0f, 0.0f, 0.0f};
// Value-initialised, so a hook that is not installed is null. The calls in this file test the
// pointer first and then fall back to the game camera or drop the effect.
CWeaponServices CWeapon::ms_services{};
GAME_HOOK_TABLE("CWeapon::ms_services", CWeaponServices, CWeapon::ms_services, cameraMode, cameraFirstPersonLook, cameraView,
                playerControlledCamera, cameraAimFlagSet, aimRay, localPlayerPed, netLocalPed, fastReload, aimSpread,
                sendShotSync, pedApplyDamage, vehicleApplyWeaponDamage, addProjectile, addShot, addBullet, detonateBombs,
                addExplosion, netObjectNear, heliHitByShotLine, heliSegmentNear, heliPointNear, planePointNear,
                burstParticlesInFront);
uint32_t CWeapon::ms_lastNetObjectShotTime = 0;

// 1. Tables ------------------------------------------------------------------------------

namespace {

// ms before the timer ends at which the reload (or pump) sound plays.
constexpr uint16_t kWeaponFireReloadLead[kNumWeaponTypes] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    // 0-15
    0,   250, 250, 650, 650, 650, 400, 400, 400, 400, 300, 300, 423, 423, 400,       // 16-30
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    // 31-46
};

// Camera modes in which the player's aimed weapons fire.
bool WeaponFireAimMode(int32_t mode, bool with44, bool with45)
{
    // Modes 44 and 45 are the caller's choice: the player's rocket launcher accepts neither, the
    // sniper rifle only 45, and the camera-aimed shot both.
    switch (mode) {
    case 7: case 8: case 34: case 39: case 40: case 42:
        return true;
    case 44:
        return with44;
    case 45:
        return with45;
    default:
        return false;
    }
}

int32_t WeaponFireCameraMode()
{
    return CWeapon::ms_services.cameraMode ? CWeapon::ms_services.cameraMode() : gCamera.ActiveCam().mode;
}

CPed* WeaponFireLocalPlayer()
{
    // Without the hook there is no local player: comparisons with a real ped fail, and every
    // shooter takes the path meant for others.
    return CWeapon::ms_services.localPlayerPed ? CWeapon::ms_services.localPlayerPed() : nullptr;
}

bool WeaponFireCameraView(CVector* position, CVector* front)
{
    // The hook may refuse, so callers must check the result before using the vectors. The front is
    // passed on as it comes; callers that need unit length normalise it themselves.
    if (CWeapon::ms_services.cameraView)
        return CWeapon::ms_services.cameraView(position, front);
    *position = gCamera.ActiveCam().source;
    *front = gCamera.ActiveCam().front;
    return true;
}

void WeaponFireSound(int32_t audioEntity, int32_t event, float parameter)
{
    // A negative audio entity means there is nothing to play the sound from.
    if (audioEntity >= 0)
        DMAudio::Instance().QueueEntitySound(audioEntity, event, parameter);
}

// Event 4 (a shot was fired) by a ped about itself, or by a vehicle about its driver.
void WeaponFireShotEvent(CEntity* shooter, CPed* driver)
{
    if (shooter->IsPed())
        CEventList::RegisterEvent(4, EVENT_ENTITY_PED, shooter, shooter, 1000);
    else if (shooter->IsVehicle() && driver)
        CEventList::RegisterEvent(4, EVENT_ENTITY_VEHICLE, shooter, driver, 1000);
}

float WeaponFireHeading(const CEntity* entity)
{
    // The matrix's up vector is the entity's forward axis here. Forward (-1, 0) gives atan2(1, 0),
    // a quarter turn, and (-sin h, cos h) turns a heading back into a direction.
    const CVector& forward = entity->m_matrix.up;
    return std::atan2(-forward.x, forward.y);
}

}  // namespace

bool WeaponPlayerControlledCamera()
{
    if (CWeapon::ms_services.playerControlledCamera)
        return CWeapon::ms_services.playerControlledCamera();
    return gCamera.ActiveCam().IsPlayerControlledMode();
}

bool WeaponAimRay(float range, const CVector& muzzle, CVector* start, CVector* end)
{
    // The hook can refuse, and then start and end must not be relied on; the game camera's path
    // reports success.
    if (CWeapon::ms_services.aimRay)
        return CWeapon::ms_services.aimRay(range, muzzle, start, end);
    gCamera.GetAimRay(*start, *end, range, muzzle.x, muzzle.y, muzzle.z);
    return true;
}

uint32_t WeaponReloadSoundLead(int32_t type)
{
    // The lead is subtracted from m_timer: type 19 with a timer ending at 5000 sounds at 5000 -
    // 650 = 4350. An unknown type has no lead.
    return CWeaponInfo::IsValidWeaponType(type) ? kWeaponFireReloadLead[type] : 0;
}

float WeaponReloadSoundPoint(int32_t animGroup)
{
    // The result is a fraction of the reload animation's length, so group 16 with a 2 second
    // animation sounds at 1.4 seconds.
    switch (animGroup) {
    case 14: return 0.5f;
    case 16: case 22: case 28: return 0.7f;
    default: return 0.75f;
    }
}

bool CWeapon::IsLocalPlayerAimingSlot4(const CPed* ped) const
{
    if (!ped || ped != WeaponFireLocalPlayer() || !ms_services.cameraAimFlagSet || !ms_services.cameraAimFlagSet())
        return false;
    // The answer comes from the ped's current slot, not from this record. The remainder keeps the
    // index inside the weapon array.
    const int32_t type = ped->m_weapons[ped->m_currentWeaponSlot % kNumPedWeaponSlots].m_type;
    return CWeaponInfo::IsValidWeaponType(type) && CWeaponInfo::GetWeaponInfo(type)->m_slot == 4;
}

// 2. CWeapon::Fire -------------------------------------------------------------------------

bool CWeapon::Fire(CEntity* shooter, const CVector* source)
{
    // A slot's type may come from the server: a type outside the table fires nothing.
    if (!shooter || !CWeaponInfo::IsValidWeaponType(m_type))
        return false;
    CWeaponInfo* info = GetInfo();
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    CPed* ped = shooter->IsPed() ? static_cast<CPed*>(shooter) : nullptr;
    CPed* localPlayer = WeaponFireLocalPlayer();
    const bool isLocalPlayer = ped && ped == localPlayer;

    CVector start;
    // Without a source the shot starts 0.6 up the shooter's own z axis. A given source leaves
    // ms_shotStart at its earlier value.
    if (source) {
        start = *source;
    } else {
        ms_shotStart = MultiplyMatrixVector(shooter->m_matrix, CVector(0.0f, 0.0f, 0.6f));
        start = ms_shotStart;
    }
    // Moves the origin 0.15 forward along the shooter's heading; at heading 0 that is (0, 0.15,
    // 0).
    if (m_offsetShot) {
        const float h = WeaponFireHeading(shooter);
        start = start + CVector(-std::sin(h) * 0.15f, std::cos(h) * 0.15f, 0.0f);
    }
    if (ped) {
        const int32_t mode = WeaponFireCameraMode();
        const bool firstPersonLook = ms_services.cameraFirstPersonLook && ms_services.cameraFirstPersonLook();
        CVector camPosition, camFront;
        // Uses the same angle convention as WeaponFireHeading. This comes before the state check,
        // so even a refused shot turns the ped's target heading.
        if (mode != 46 && !(mode == 16 && firstPersonLook) && WeaponFireCameraView(&camPosition, &camFront))
            ped->m_targetHeading = std::atan2(-camFront.x, camFront.y);
    }

    // Relies on the order of the state values: those above FIRING refuse the shot. FIRING itself
    // passes and m_timer is not looked at, so the pace of fire is up to the caller.
    if (m_state > WEAPONSTATE_FIRING)
        return false;

    // Melee leaves before the ammunition code, so it needs no rounds. The timer and the sound
    // start only on entering FIRING; further calls during the same swing go straight to FireMelee.
    if (info->m_fireType == WEAPON_FIRE_MELEE) {
        if (m_state != WEAPONSTATE_FIRING) {
            m_timer = now + info->m_reloadTime;
            m_state = WEAPONSTATE_FIRING;
            if (ped && m_type != WEAPONTYPE_CHAINSAW)
                WeaponFireSound(ped->m_audioEntity, 188, static_cast<float>(m_type * 256));
        }
        return FireMelee(shooter, start);
    }

    // m_ammoTotal includes the rounds in the clip, which is why both drop with each shot. An empty
    // clip with rounds left is refilled on the spot: 7 rounds and a clip size of 17 give a clip of
    // 7.
    if (m_ammoInClip <= 0) {
        if (m_ammoTotal <= 0 || m_state == WEAPONSTATE_RELOADING)
            return false;
        m_ammoInClip = std::min(m_ammoTotal, info->m_clipSize);
    }

    bool fired = false;
    // False makes the timer end at once instead of after m_shotPause.
    bool shotPause = true;
    switch (m_type) {
    case WEAPONTYPE_GRENADE:
    case WEAPONTYPE_TEARGAS:
    case WEAPONTYPE_MOLOTOV:
    case WEAPONTYPE_FREEFALL_BOMB: {
        // A local player's spread of 8 gives 8 * 0.0375 = 0.3, the same as the default. Other peds
        // throw by distance: a target 30 units away gives 0.4, with 0.2 the floor up to 20 units
        // and 1 the ceiling from 60.
        float force = 0.3f;
        if (isLocalPlayer) {
            const float* spread = ms_services.aimSpread ? ms_services.aimSpread(ped) : nullptr;
            force = spread ? *spread * 0.0375f : 0.3f;
        } else if (ped && ped->m_seekTarget) {
            const float distance = (ped->m_seekTarget->GetPosition() - ped->GetPosition()).Magnitude();
            force = std::clamp((distance - 10.0f) * 0.02f, 0.2f, 1.0f);
        }
        fired = FireProjectile(shooter, start, force);
        if (m_type == WEAPONTYPE_FREEFALL_BOMB && ped) {
            // The bomb leaves a detonator in the hand. The slot that held the bomb may be
            // the detonator's, so nothing of this record is touched after the swap.
            const int32_t slot = ped->GiveWeapon(WEAPONTYPE_DETONATOR, 1);
            if (slot >= 0)
                ped->m_weapons[slot].m_state = WEAPONSTATE_READY;
            ped->SetCurrentWeapon(WEAPONTYPE_DETONATOR);
            // If this record now holds the detonator, the steps after the switch would charge its
            // round for the throw. A detonator in some other slot leaves this record to pay as
            // usual.
            if (slot == GetWeaponSlotOfType(m_type) && &ped->m_weapons[slot] == this)
                return fired;
        }
        break;
    }
    case WEAPONTYPE_PISTOL:
    case WEAPONTYPE_PISTOL_SILENCED:
    case WEAPONTYPE_DESERT_EAGLE:
    case WEAPONTYPE_MICRO_UZI:
    case WEAPONTYPE_MP5:
    case WEAPONTYPE_AK47:
    case WEAPONTYPE_M4:
    case WEAPONTYPE_TEC9:
    case WEAPONTYPE_COUNTRYRIFLE:
    case WEAPONTYPE_MINIGUN:
    case WEAPONTYPE_CAMERA: {
        const int32_t mode = WeaponFireCameraMode();
        // Only the local player has a camera to aim along; other shooters in the same camera mode
        // use the line from the muzzle.
        if ((mode == 44 || mode == 34) && isLocalPlayer) {
            fired = FireFromCamera(shooter);
        } else {
            fired = FireInstantHit(shooter, start);
            shotPause = false;
        }
        break;
    }
    case WEAPONTYPE_SNIPERRIFLE:
    case WEAPONTYPE_SNIPERRIFLE_ALT:
        fired = isLocalPlayer ? FireSniper(shooter) : FireInstantHit(shooter, start);
        break;
    case WEAPONTYPE_SHOTGUN:
    case WEAPONTYPE_SAWNOFF:
    case WEAPONTYPE_SPAS12:
        fired = FireInstantHit(shooter, start);
        break;
    case WEAPONTYPE_RLAUNCHER:
        // A ped that is not a player holds its rocket when the target is closer than 8 units.
        // Returning here spends no round.
        if (ped && !ped->IsPlayer() && ped->m_seekTarget &&
            (ped->m_seekTarget->GetPosition() - ped->GetPosition()).Magnitude() < 8.0f)
            return false;
        fired = FireProjectile(shooter, start, 0.0f);
        break;
    case WEAPONTYPE_FTHROWER:
    case WEAPONTYPE_EXTINGUISHER:
        fired = FireAreaEffect(shooter, start);
        break;
    case WEAPONTYPE_DETONATOR:
        if (ms_services.detonateBombs)
            ms_services.detonateBombs(shooter);
        m_state = WEAPONSTATE_FIRING;
        // Set to 1 so that the shared step below brings it to 0 whatever it held before.
        m_ammoInClip = 1;
        fired = true;
        break;
    case WEAPONTYPE_PED_CAMERA:
        fired = FirePedCamera(shooter);
        break;
    default:
        return false;
    }
    // A refusing branch costs nothing: ammunition, state and timer are changed only after this
    // point.
    if (!fired)
        return false;

    if (ped) {
        if (m_type != WEAPONTYPE_PED_CAMERA) {
            ped->m_pedFlags.a22 = true;  // fired this frame
            if (ped->IsPlayer() && ped->m_seekTarget && ped->m_seekTarget->IsPed())
                ped->Say(117);
        }
        WeaponFireSound(ped->m_audioEntity, 57, 0.0f);
    }

    if (m_ammoInClip > 0)
        --m_ammoInClip;
    if (m_ammoTotal > 0) {
        --m_ammoTotal;
        // A weapon run dry takes the empty pickups of its slot with it.
        if (m_ammoTotal == 0)
            CPickups::RemoveEmptyWeaponPickups(m_type);
    }
    // Must come before m_state is overwritten: READY here means this is the first flame of a
    // burst, and later shots of the burst do not queue the sound again.
    if (m_state == WEAPONSTATE_READY && m_type == WEAPONTYPE_FTHROWER && ped)
        WeaponFireSound(ped->m_audioEntity, 60, 0.0f);
    m_state = WEAPONSTATE_FIRING;

    // The clip is refilled by Update when the timer runs out, not here. A fast reload takes a
    // quarter of the time, 500 ms instead of 2000. With no rounds left the timer keeps its old
    // value and Update finds the weapon empty.
    if (m_ammoInClip == 0) {
        if (m_ammoTotal != 0) {
            m_state = WEAPONSTATE_RELOADING;
            const bool fast = isLocalPlayer && ms_services.fastReload && ms_services.fastReload();
            m_timer = now + (fast ? info->m_reloadTime / 4 : info->m_reloadTime);
        } else if (WeaponFireCameraMode() == 45) {
            // The last photograph: the held button must not carry into the next mode.
            CPad::GetPad(0)->Clear(false);
        }
        return true;
    }
    // Without a pause the timer equals now, so the first Update at a later time makes the weapon
    // ready again.
    m_timer = shotPause ? now + info->m_shotPause : now;
    return true;
}

// 3. The branches --------------------------------------------------------------------------

bool CWeapon::FireProjectile(CEntity* shooter, const CVector& start, float force)
{
    CPed* ped = shooter->IsPed() ? static_cast<CPed*>(shooter) : nullptr;
    const CVector& forward = shooter->m_matrix.up;
    const CVector& position = shooter->GetPosition();
    CVector from = start;
    CVector to;
    CVector launch;
    int32_t projectileType = m_type;
    // A rocket starts one step ahead along the camera's front for a player, or along the body's
    // forward axis for anyone else. A player outside the aiming modes fires nothing and keeps the
    // round.
    if (m_type == WEAPONTYPE_RLAUNCHER) {
        projectileType = WEAPONTYPE_ROCKET;
        if (ped && ped->IsPlayer()) {
            CVector camPosition, camFront;
            if (!WeaponFireAimMode(WeaponFireCameraMode(), false, false) || !WeaponFireCameraView(&camPosition, &camFront))
                return false;
            launch = start + camFront;
        } else {
            launch = start + forward;
        }
        to = launch;
    } else {
        // A throw never starts behind the hand's reach in front of the shooter.
        launch = start;
        // A start only 0.1 ahead of the shooter's centre is pushed 0.2 further, to 0.3.
        const float ahead = DotProduct(start - position, forward);
        if (ahead < 0.3f)
            launch = start + forward * (0.3f - ahead);
        // The tested line begins level with the shooter's centre, so a wall between body and hand
        // is noticed. With the hand 0.3 ahead and above the centre, it runs from 0 to 0.9 ahead.
        from = launch - forward * DotProduct(launch - position, forward);
        to = launch.z > position.z ? launch + forward * 0.6f : launch;
    }

    if (CWorld::IsLineOfSightClear(from, to, true, true, false, true, false, false, false)) {
        if (ms_services.addProjectile)
            ms_services.addProjectile(shooter, projectileType, launch, force);
    } else if (m_type == WEAPONTYPE_GRENADE && ped) {
        // A grenade with no room in front is dropped one unit behind without force. If the
        // half-unit sphere there touches something as well, it goes off at the launch point.
        const CVector behind = position - forward - CVector(0.0f, 0.0f, 0.4f);
        if (CWorld::TestSphereAgainstWorld(behind, 0.5f, nullptr, false, false, true, false, false, false)) {
            if (ms_services.addExplosion)
                ms_services.addExplosion(nullptr, shooter, 0, launch, 0);
        } else if (ms_services.addProjectile) {
            ms_services.addProjectile(shooter, projectileType, behind, 0.0f);
        }
    } else if ((m_type == WEAPONTYPE_MOLOTOV || m_type == WEAPONTYPE_RLAUNCHER) && ms_services.addExplosion) {
        // No projectile is made in this case: the explosion happens at once, kind 1 for a molotov
        // and 2 for a rocket.
        ms_services.addExplosion(nullptr, shooter, m_type == WEAPONTYPE_MOLOTOV ? 1 : 2, launch, 0);
    }
    WeaponFireShotEvent(shooter, nullptr);
    // A blocked throw or rocket also counts as fired, so Fire still takes the round.
    return true;
}

bool CWeapon::FireAreaEffect(CEntity* shooter, const CVector& start)
{
    const CWeaponInfo* info = GetInfo();
    CPed* ped = shooter->IsPed() ? static_cast<CPed*>(shooter) : nullptr;
    const bool isLocalPlayer = ped && ped == WeaponFireLocalPlayer();
    CVector from = start;
    CVector direction;
    CVector end;
    // The range test also protects the division below. If any condition fails, the flame follows
    // the body's heading.
    if (isLocalPlayer && WeaponPlayerControlledCamera() && info->m_range > 0.0f &&
        WeaponAimRay(info->m_range, start, &from, &end)) {
        // Dividing by the range makes the direction unit length: a ray of (0, 5, 0) at range 5
        // gives (0, 1, 0). The heading path uses half that length, which also shortens its
        // particles and the reach of the object test.
        direction = (end - from) * (1.0f / info->m_range);
    } else {
        const float h = WeaponFireHeading(shooter);
        direction = CVector(-std::sin(h) * 0.5f, std::cos(h) * 0.5f, 0.0f);
        end = from + direction;
    }
    // The extinguisher adds no shot; its spray here is particles and the report for server
    // objects.
    if (m_type != WEAPONTYPE_EXTINGUISHER && ms_services.addShot)
        ms_services.addShot(shooter, m_type, from, end);
    AddAreaEffectMuzzleParticles(m_type, from, direction * 0.7f);
    if (isLocalPlayer && m_type == WEAPONTYPE_FTHROWER) {
        // Ambient peds near the flame run from it.
        for (int32_t i = 0; i < ped->m_nearbyPedCount && i < kMaxNearbyPeds; ++i) {
            CPed* near = ped->m_nearbyPeds[i];
            // Peds already fleeing are skipped, so their flight is not restarted on every frame of
            // flame.
            if (near && near->m_origin == PED_ORIGIN_AMBIENT && near->CanAct() && near->m_state != PED_STATE_FLEE_ENTITY)
                near->SetFleeEntity(ped, 10000);
        }
    }
    if (isLocalPlayer && ms_services.netObjectNear) {
        // A server object in the flame or spray is the server's to burn or wet: reported
        // at most every 500 ms.
        CEntity* object = ms_services.netObjectNear(from + direction, 1.5f);
        const uint32_t now = CTimer::GetTimeInMilliseconds();
        // The unsigned difference stays right when the clock wraps. The time stamp is static, so
        // the pause is shared by every weapon record.
        if (object && now - ms_lastNetObjectShotTime > 500) {
            if (ms_services.sendShotSync)
                ms_services.sendShotSync(ped, object, from, end, nullptr, m_type);
            ms_lastNetObjectShotTime = now;
        }
    }
    return true;
}

bool CWeapon::FireSniper(CEntity* shooter)
{
    CVector camPosition, camFront;
    // Refusing here leaves the ammunition untouched, since Fire takes a round only on success.
    if (!WeaponFireAimMode(WeaponFireCameraMode(), false, true) || !WeaponFireCameraView(&camPosition, &camFront))
        return false;
    camFront.Normalise();
    // The bullet leaves from the camera, not from the muzzle position Fire worked out. The front
    // was normalised so that its velocity is exactly 16 in length. No hit is settled here.
    if (ms_services.addBullet)
        ms_services.addBullet(shooter, m_type, camPosition, camFront * 16.0f);
    if (ms_services.burstParticlesInFront && shooter->IsPed())
        ms_services.burstParticlesInFront(static_cast<const CPed*>(shooter), camPosition);
    // The local player's rifle kicks the view.
    if (shooter->IsPed() && shooter == WeaponFireLocalPlayer())
        gCamera.AddShakeUnscaled(0.2f);
    WeaponFireShotEvent(shooter, nullptr);
    return true;
}

bool CWeapon::FireFromCamera(CEntity* shooter)
{
    CVector camPosition, camFront;
    if (!WeaponFireAimMode(WeaponFireCameraMode(), true, true) || !WeaponFireCameraView(&camPosition, &camFront))
        return false;
    camFront.Normalise();
    const CVector end = camPosition + camFront * GetInfo()->m_range;
    CColPoint contact{};
    CEntity* hit = nullptr;
    // These are global switches read by the line test. The shooter is ignored because the line
    // starts at the camera and could otherwise stop at the shooter's own body. They are put back
    // straight after the test so that later tests do not inherit them.
    CWorld::ms_pIgnoredEntity = shooter;
    CWorld::ms_lineIncludesDeadPeds = true;
    CWorld::ms_lineIncludesRiders = true;
    CWorld::ms_lineIncludesWheels = true;
    CWorld::ProcessLineOfSight(camPosition, end, contact, hit, true, true, true, true, true, false, false, true);
    CWorld::ms_lineIncludesDeadPeds = false;
    CWorld::ms_lineIncludesRiders = false;
    CWorld::ms_lineIncludesWheels = false;
    CWorld::ms_pIgnoredEntity = nullptr;
    // The trace is drawn to the full range, even when the line hit something nearer.
    CSpecialFX::AddBulletTrace(camPosition, end, m_type, shooter);
    CPed* ped = shooter->IsPed() ? static_cast<CPed*>(shooter) : nullptr;
    // Runs before ProcessHit, which is given the same contact.
    if (hit && hit->IsVehicle())
        RefineVehicleHit(hit, contact, camPosition, end);
    // A player's ped other than the local one shows its trace but settles no hit here.
    if (hit && (!ped || !ped->IsPlayer() || ped == WeaponFireLocalPlayer()))
        ProcessHit(shooter, hit, camPosition, end, contact);
    // Skipped when a hook supplies the view, as the angles changed below belong to the game
    // camera.
    if (ped && ped == WeaponFireLocalPlayer() && !ms_services.cameraView) {
        // Recoil: the game camera's aim angles jump by a small random amount.
        float k = m_type == WEAPONTYPE_AK47 ? 0.00015f
                  : (m_type == WEAPONTYPE_M4 || m_type == WEAPONTYPE_CAMERA) ? 0.0003f
                                                                             : 0.0002f;
        if (ped->m_pedFlags.ducking)
            k *= 0.3f;
        CCam& cam = gCamera.ActiveCam();
        // The random term runs from -64 to 63, so an AK47 moves each angle by at most 64 * 0.00015
        // = 0.0096, and by 0.3 of that when ducking.
        cam.alpha += static_cast<float>((GetRandomNumber() & 127) - 64) * k;
        cam.beta += static_cast<float>((GetRandomNumber() & 127) - 64) * k;
    }
    return true;
}

bool CWeapon::FirePedCamera(CEntity*)
{
    // The flash, then the photograph marks every ped it caught: within 125 units, inside
    // the middle 80 % of the screen and in plain view.
    if (WeaponFireCameraMode() != 45)
        return false;
    CSpecialFX::StartCameraFlash();
    CVector position, front;
    // The flash has already started, so a missing view still counts as a picture taken and costs a
    // round.
    if (!WeaponFireCameraView(&position, &front))
        return true;
    // Fired in the game's step: the scene camera's picture, as the projection takes it.
    const rw::Camera* camera = ProjectWorldToScreen_Camera();
    int32_t screenWidth = 0, screenHeight = 0;
    rw::gl3::screenSpaceSize(camera, &screenWidth, &screenHeight);
    const float width = float(screenWidth), height = float(screenHeight);
    // Starting two units ahead keeps things right at the camera from blocking the sight lines.
    const CVector eye = position + front * 2.0f;
    CPedPool* pool = CPools::GetPedPool();
    for (int32_t i = 0; pool && i < pool->GetSize(); ++i) {
        CPed* ped = pool->GetSlot(i);
        if (!ped || (ped->GetPosition() - position).Magnitude() >= 125.0f)
            continue;
        CVector screen;
        float w = 0.0f, h = 0.0f;
        if (!ProjectWorldToScreen(ped->GetPosition() + CVector(0.0f, 0.0f, 0.8f), &screen, &w, &h, 0))
            continue;
        // On a screen 640 wide, x must lie between 64 and 576.
        if (!(screen.x > 0.1f * width && screen.x < 0.9f * width && screen.y > 0.1f * height &&
              screen.y < 0.9f * height))
            continue;
        CColPoint contact{};
        CEntity* hit = nullptr;
        // A ped is caught when the line meets nothing, or when the first thing it meets is that
        // ped.
        if (CWorld::ProcessLineOfSight(eye, ped->GetPosition(), contact, hit, true, true, true, true, false, false,
                                       false, false) &&
            hit != ped)
            continue;
        ped->m_pedFlags.b14 = true;  // photographed
    }
    return true;
}

// 4. Update ----------------------------------------------------------------------------------

void CWeapon::Update(int32_t audioEntity, CPed* ped)
{
    if (!CWeaponInfo::IsValidWeaponType(m_type))
        return;
    const CWeaponInfo* info = GetInfo();
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // The frame windows join end to end, so a moment falls in just one of them. With frames at 100
    // and 133, a moment at 133 belongs to this frame and not to the next.
    const uint32_t previous = CTimer::GetPreviousTimeInMilliseconds();
    // The moment `at` fell within this frame: after the previous frame and not after now.
    auto reachedThisFrame = [&](uint32_t at) { return at > previous && at <= now; };

    switch (m_state) {
    case WEAPONSTATE_FIRING:
        // The range test relies on the shotgun types being consecutive. This is their pump sound
        // between shots; other types make no sound in this state.
        if (m_type >= WEAPONTYPE_SHOTGUN && m_type <= WEAPONTYPE_SPAS12 && audioEntity >= 0 &&
            reachedThisFrame(m_timer - WeaponReloadSoundLead(m_type)))
            WeaponFireSound(audioEntity, 58, 0.0f);
        // The comparison is strict, so a timer equal to now waits one more frame. Melee weapons
        // have no use for ammunition and go back to READY even with none.
        if (now > m_timer) {
            if (info->m_fireType != WEAPON_FIRE_MELEE && m_ammoTotal == 0)
                m_state = WEAPONSTATE_OUT_OF_AMMO;
            else
                m_state = WEAPONSTATE_READY;
        }
        break;
    case WEAPONSTATE_RELOADING: {
        bool byAnimation = false;
        // Weapons with reload animations take the sound from the animation, unless a fast reload
        // makes the clock decide.
        if (ped && (info->m_flags & WEAPONFLAG_RELOAD_ANIMS)) {
            const bool fast = ped->IsPlayer() && ms_services.fastReload && ms_services.fastReload();
            byAnimation = !fast;
        }
        CAnimBlendAssociation* anim = nullptr;
        if (byAnimation && ped->m_rwObject) {
            rw::Clump* clump = reinterpret_cast<rw::Clump*>(ped->m_rwObject);
            // Either of two animations may be the one playing; 248 is tried only if 247 is absent.
            anim = RpAnimBlendClumpGetAssociation(clump, 247);
            if (!anim)
                anim = RpAnimBlendClumpGetAssociation(clump, 248);
        }
        if (byAnimation) {
            if (anim && anim->hierarchy && anim->blendAmount > 0.2f) {
                const float length = anim->hierarchy->m_totalLength;
                const float point = WeaponReloadSoundPoint(info->m_animGroup) * length;
                // True only in the step that crosses the point: time 1.52 after a step of 0.03
                // passes 1.5, so the sound plays once.
                if (anim->currentTime >= point && anim->currentTime - anim->timeStep < point)
                    WeaponFireSound(audioEntity, 58, static_cast<float>(m_type));
                // Holding the timer at now or later stops the reload from ending before nine
                // tenths of the animation, 1.8 seconds of a 2 second one. A timer that ends later
                // is kept.
                if (anim->currentTime < 0.9f * length)
                    m_timer = std::max(m_timer, now);
            }
        } else if (reachedThisFrame(m_timer - WeaponReloadSoundLead(m_type))) {
            WeaponFireSound(audioEntity, 58, static_cast<float>(m_type));
        }
        if (now > m_timer) {
            // The total already includes the clip, so nothing is subtracted: 3 rounds left with a
            // clip size of 17 give a clip of 3.
            if (m_ammoTotal != 0)
                m_ammoInClip = std::min(m_ammoTotal, info->m_clipSize);
            m_state = WEAPONSTATE_READY;
        }
        break;
    }
    case WEAPONSTATE_HIT_LANDED:
        // This state lasts only until the next Update, whatever the timer says.
        m_state = WEAPONSTATE_READY;
        break;
    // READY and OUT_OF_AMMO have no way out here, so a weapon that ran dry stays that way until
    // other code changes its state.
    default:
        break;
    }
}

// Steps only the shared lists of shots, explosions, projectiles and bullets. It touches no weapon
// record, so each weapon still needs its own Update.
void CWeapon::UpdateWeapons()
{
    CShotInfo::Update();
    CExplosion::Update();
    CProjectileInfo::Update();
    CBulletInfo::Update();
}
