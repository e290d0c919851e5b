// Instant-hit shots: the line from the muzzle to a point at the weapon's range, tested
// against the world at once, and what the first thing on it takes.
//
// 1. Helpers: the line test with its switches, the spread, the quadrant
// 2. CWeapon::FireInstantHit
// 3. CWeapon::ProcessHit
// 4. Occupants of a hit vehicle, exploding pumps
// 5. Aim helpers: the target raised or lowered towards a ped near the line
// 6. A vehicle's fixed gun
// 7. Muzzle effects: flashes, smoke and shells
//
// Shots between the local player and remote players are the server's to judge: the
// local ped's shot is reported (CWeaponServices::sendShotSync) and its hits go to
// CPed::ApplyDamage, which sends the damage report instead of hurting a remote ped; a
// remote player's ped fires for show only and never damages anything on this client.

#include <algorithm>
#include <cmath>

#include "platform/rw/Engine.h"
#include "src/audio/AudioManager.h"
#include "src/audio/DMAudio.h"
#include "src/camera/Camera.h"
#include "src/core/EventList.h"
#include "src/core/HookRegistry.h"
#include "src/core/Pad.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/peds/PedDamage.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/WeaponInfo.h"
#include "src/renderer/Glass.h"
#include "src/renderer/Particle.h"
#include "src/renderer/Renderer.h"
#include "src/renderer/SpecialFX.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimManager.h"
#include "src/core/Matrix.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/vehicles/Buoyancy.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/Object.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "streaming/ColPoint.h"
#include "streaming/Collision.h"

// 1. Helpers ---------------------------------------------------------------------------------

namespace {

// Fires shots that land in the same frame. FireInstantHit chooses the line by who shoots and how
// the shooter aims, tests it once through InstantHitLine, shows trace and muzzle effects, and
// hands the first entity struck to ProcessHit, which deals out damage, reactions, sounds and pump
// explosions. FireVehicleShot is a shorter path of its own for a fixed gun, with the same line
// test and quadrant. Damage, network reports and the local player come through the hooks of
// ms_services, which are checked for null before use. The line switches in CWorld are shared with
// other line tests and are set only around one test.
constexpr float kInstantHitSpreadFactor = 2.5f;
constexpr float kInstantHitSpreadDistance = 5.0f;
// A ped thrown down by a shot: for this long, by the fall animation of the quadrant hit.
constexpr int32_t kInstantHitKnockDownMs = 1500;
constexpr int32_t kInstantHitFallAnim = 25;
constexpr int32_t kInstantHitWeaponBone = 24;  // the right hand holds the weapon
constexpr uint8_t kInstantHitFirstTyrePiece = 13, kInstantHitLastTyrePiece = 16;
constexpr uint8_t kInstantHitGlassSurface = 7;
constexpr int32_t kInstantHitGlassSound = 12;
constexpr int16_t kInstantHitSoundBuilding = 52, kInstantHitSoundObject = 53, kInstantHitSoundDummy = 54;
constexpr int16_t kInstantHitSoundSplash = 55;
constexpr int32_t kInstantHitParticleBuildingDust = 20, kInstantHitParticleSplash = 47;
// A vehicle gun's flash at its muzzle, its tracer along the shot and the blood of a ped it hits.
constexpr int32_t kInstantHitParticleVehicleFlash = 15, kInstantHitParticleTracer = 56;
constexpr int32_t kInstantHitParticleBloodDrop = 6;
constexpr int32_t kInstantHitParticleSpark = 0, kInstantHitParticleFlash = 16, kInstantHitParticleSmoke = 18;
constexpr int32_t kInstantHitParticleShell = 71, kInstantHitParticleShellAgain = 72;
constexpr int32_t kInstantHitParticleFlame = 14, kInstantHitParticleSpray = 30;
// The muzzle's light: a short warm glow around the gun.
constexpr float kInstantHitMuzzleLightRadius = 3.0f;
// A shot pump goes off this long after the hit.
constexpr uint32_t kInstantHitGasPumpDelayMs = 100;

// The result is from 0 up to but not including 1, in steps of 1/65536. Code below relies on 1
// never coming up, as in the shell's spin.
float InstantHitRandom() { return static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f; }

// The ped played on this machine, used for camera aiming and spread. Null without the service, and
// then no ped matches it.
CPed* InstantHitLocalPlayer()
{
    return CWeapon::ms_services.localPlayerPed ? CWeapon::ms_services.localPlayerPed() : nullptr;
}

// The ped whose shots are reported to the server. It comes from a different hook than the local
// player and decides two things: whether a shot is sent, and whether a player ped's hit is
// processed here.
CPed* InstantHitNetLocalPed()
{
    return CWeapon::ms_services.netLocalPed ? CWeapon::ms_services.netLocalPed() : nullptr;
}

// The line test of a shot; the switches hold only for this one test.
bool InstantHitLine(const CVector& start, const CVector& end, CColPoint& contact, CEntity*& hit, bool deadPeds,
                    bool riders, bool wheels, CEntity* ignored)
{
    // These are globals that other line tests read too. They are cleared after the call, before
    // the result is looked at, so a hit and a miss both leave them off.
    CWorld::ms_pIgnoredEntity = ignored;
    CWorld::ms_lineIncludesDeadPeds = deadPeds;
    CWorld::ms_lineIncludesRiders = riders;
    CWorld::ms_lineIncludesWheels = wheels;
    hit = nullptr;
    const bool found =
        CWorld::ProcessLineOfSight(start, end, contact, hit, true, true, true, true, true, false, false, true);
    CWorld::ms_lineIncludesDeadPeds = false;
    CWorld::ms_lineIncludesRiders = false;
    CWorld::ms_lineIncludesWheels = false;
    CWorld::ms_pIgnoredEntity = nullptr;
    // Callers test hit alone, so a failed test must not leave an entity behind in it.
    if (!found)
        hit = nullptr;
    return found && hit;
}

// The target moved along the line to exactly range from the start.
CVector InstantHitAtRange(const CVector& start, const CVector& target, float range)
{
    const CVector line = target - start;
    // The floor keeps the division from reaching zero: when start and target coincide, the result
    // is simply start. For a target 5 away and a range of 30 the line is stretched 6 times.
    const float distance = std::max(line.Magnitude(), 0.01f);
    return start + line * (range / distance);
}

// The local player's spread: the target moves at random by the aim spread, then the
// spread grows by the shot's damage.
void InstantHitPlayerSpread(CPed* player, const CWeaponInfo& info, const CVector& start, CVector& target)
{
    // This points at the live spread, which the end of the function raises. Without it, or at
    // accuracy 100, the target stays where it is.
    float* spread = CWeapon::ms_services.aimSpread ? CWeapon::ms_services.aimSpread(player) : nullptr;
    if (player->m_weaponAccuracy == 100 || !spread)
        return;
    const float distance = std::max((target - start).Magnitude(), 0.01f);
    // Spread shrinks beyond 5 units. With spread 0.1, accuracy 60 and distance 30, jitter is 2.5 *
    // 0.1 * 0.1667 * 40 = 1.67, which moves x by up to 0.25. Both callers pass a target already at
    // the weapon's range, so the distance here is that range and not the distance to the victim.
    float jitter = kInstantHitSpreadFactor * *spread * std::min(1.0f, kInstantHitSpreadDistance / distance) *
                   static_cast<float>(100 - player->m_weaponAccuracy);
    if (player->m_pedFlags.ducking)
        jitter *= 0.4f;
    target.x += (InstantHitRandom() * 0.3f - 0.15f) * jitter;
    target.y += (InstantHitRandom() * 0.3f - 0.15f) * jitter;
    target.z += (InstantHitRandom() * 0.4f - 0.2f) * jitter;
    // Growth comes after the target was moved, so a shot pays for earlier shots and not for
    // itself. A damage of 25 adds 1.0.
    if (player->m_weaponAccuracy <= 99)
        *spread += static_cast<float>(info.m_damage) * 0.04f;
}

// The quadrant of a point around the ped: 0 in front, 1 left, 2 behind, 3 right.
int32_t InstantHitQuadrant(const CPed* ped, const CVector& from)
{
    const CVector offset = from - ped->GetPosition();
    // Headings are 0 along +y and grow to the left. For a ped with heading 0, a shot from +x gives
    // -90 degrees and quadrant 3, one from -x gives +90 and quadrant 1.
    float angle = std::atan2(-offset.x, offset.y) - ped->m_heading;
    // The difference of two angles can leave the half-turn range, and the quadrant limits below
    // hold only within it.
    while (angle < -3.14159265f)
        angle += 6.2831853f;
    while (angle >= 3.14159265f)
        angle -= 6.2831853f;
    if (angle > 0.7853982f && angle <= 2.3561945f)
        return 1;
    if (angle < -0.7853982f && angle >= -2.3561945f)
        return 3;
    // The borders lie at 45 and 135 degrees; exactly 45 on either side still counts as front.
    // Callers add the result to a first animation number, so the order of the four values must
    // match the animations.
    return std::fabs(angle) <= 0.7853982f ? 0 : 2;
}

// Helicopters with guns: 425 aims within 30 degrees, 447 and 469 within 10.
bool InstantHitIsGunship(int32_t model) { return model == 425 || model == 447 || model == 469; }

CPed* InstantHitDriver(CEntity* entity)
{
    return entity && entity->IsVehicle() ? static_cast<CVehicle*>(entity)->m_driver : nullptr;
}

// Where a line first meets a sphere, as a fraction of the line; false when it misses.
bool InstantHitLineSphere(const CVector& start, const CVector& end, const CVector& centre, float radius,
                          float* fraction)
{
    // Solves for the point where the distance to the centre equals the radius, with the halved
    // form of the quadratic. From x 0 to 10 with a sphere of 0.2 at x 5: a is 100, b is -50, c is
    // 24.96, the discriminant 4 and the fraction 0.48.
    const CVector d = end - start;
    const CVector f = start - centre;
    const float a = DotProduct(d, d);
    // A line without length has no direction, and a is the divisor below.
    if (a <= 0.0f)
        return false;
    const float b = DotProduct(f, d);
    const float c = DotProduct(f, f) - radius * radius;
    const float disc = b * b - a * c;
    if (disc < 0.0f)
        return false;
    // The nearer of the two crossings. When the line starts inside the sphere this root is
    // negative, so that counts as a miss.
    const float t = (-b - std::sqrt(disc)) / a;
    if (t < 0.0f || t > 1.0f)
        return false;
    *fraction = t;
    return true;
}

void InstantHitSound(int32_t audioEntity, int32_t event, float parameter)
{
    // A negative number means the entity has no audio entity, and nothing is queued.
    if (audioEntity >= 0)
        DMAudio::Instance().QueueEntitySound(audioEntity, event, parameter);
}

void InstantHitMuzzleEffects(int32_t type, const CWeaponInfo& info, CEntity* shooter, const CVector& start,
                             const CVector& target);
void InstantHitMuzzleLight(const CVector& at);

}  // namespace

// 2. CWeapon::FireInstantHit ------------------------------------------------------------------

bool CWeapon::FireInstantHit(CEntity* shooter, const CVector& start)
{
    if (!shooter || !CWeaponInfo::IsValidWeaponType(m_type))
        return false;
    const CWeaponInfo& info = *GetInfo();
    CPed* ped = shooter->IsPed() ? static_cast<CPed*>(shooter) : nullptr;
    CPed* localPlayer = InstantHitLocalPlayer();
    const bool reports = ped && ped == InstantHitNetLocalPed();
    // The heading is taken from the shooter's forward axis, which is named up in these matrices.
    // Its slope is lost, so lines built from h are level.
    const float h = std::atan2(-shooter->m_matrix.up.x, shooter->m_matrix.up.y);

    // from is where the tested line begins and can be moved by the camera branch; start stays at
    // the muzzle for the flash and shells.
    CVector from = start;
    CVector target;
    CColPoint contact{};
    CEntity* hit = nullptr;
    const bool playerCamera = WeaponPlayerControlledCamera();

    // One of five lines is chosen here: at a target with the arm on it, at a target before that,
    // along the player's camera, from a gunship, or straight ahead. The order matters, since a ped
    // with an attack target never reaches the camera branch.
    if (ped && ped->m_attackTarget) {
        CEntity* aimed = ped->m_attackTarget;
        if (ped->m_boneAim.flags & CPedBoneAim::kAimReached) {
            // The entity's position serves as the aim point for anything but a ped, whose bone
            // position replaces it.
            target = aimed->GetPosition();
            if (aimed->IsPed()) {
                CPed::GetBonePosition(static_cast<CPed*>(aimed)->m_boneAim, target, 1);
                static_cast<CPed*>(aimed)->ReactToGunAimedAt(ped);
            }
            // Stretching the line to full range lets it pass through the target and strike what is
            // behind when the target is missed. It also fixes the distance at which the inaccuracy
            // below is applied.
            target = InstantHitAtRange(from, target, info.m_range);
            if (ped == localPlayer) {
                InstantHitPlayerSpread(ped, info, from, target);
            } else if (ped->m_weaponAccuracy <= 99) {
                float inaccuracy = static_cast<float>(100 - ped->m_weaponAccuracy);
                if (aimed == localPlayer) {
                    const float speed = std::min(localPlayer->m_moveSpeed.Magnitude(), 0.33f);
                    // The factor comes out as 0 or 1. Standing still gives trunc(0.8) = 0, so the
                    // local player is shot at without scatter; from a speed of about 0.22 the sum
                    // passes 1 and the full inaccuracy applies. The cap of 0.33 keeps it from
                    // reaching 2.
                    inaccuracy *= std::trunc(speed * 0.3f * 100.0f / 33.0f + 0.8f);
                }
                // The offsets apply at the far end of the line. Accuracy 60 gives 40, so x and y
                // move by up to 8 and z by up to 4.
                target.x += (InstantHitRandom() * 0.4f - 0.2f) * inaccuracy;
                target.y += (InstantHitRandom() * 0.4f - 0.2f) * inaccuracy;
                target.z += (InstantHitRandom() * 0.2f - 0.1f) * inaccuracy;
            }
            InstantHitLine(from, target, contact, hit, ped == localPlayer, true, false, nullptr);
            if (reports && ms_services.sendShotSync)
                ms_services.sendShotSync(ped, hit, from, target, hit ? &contact : nullptr, m_type);
        } else {
            // Not aimed yet: straight out of the hand along the weapon bone's x axis.
            target = from + CVector(-std::sin(h), std::cos(h), 0.0f) * info.m_range;
            if (const rw::Matrix* bone = ped->GetBoneMatrix(kInstantHitWeaponBone))
                target = CVector(bone->pos.x, bone->pos.y, bone->pos.z) +
                         CVector(bone->right.x, bone->right.y, bone->right.z) * info.m_range;
            InstantHitLine(from, target, contact, hit, false, true, false, nullptr);
        }
    } else if (ped && ped == localPlayer && playerCamera) {
        CVector rayEnd;
        // The camera ray may begin away from the muzzle. It replaces from, and its far end only
        // gives the direction for the next steps.
        WeaponAimRay(info.m_range, start, &from, &rayEnd);
        // Aiming along a stored view before the arm is on it: straight out of the hand.
        if (CPlayerPed::ms_cameraAimSwitch && !(ped->m_boneAim.flags & CPedBoneAim::kAimReached)) {
            if (const rw::Matrix* bone = ped->GetBoneMatrix(kInstantHitWeaponBone))
                rayEnd = CVector(bone->pos.x, bone->pos.y, bone->pos.z) +
                         CVector(bone->right.x, bone->right.y, bone->right.z) * info.m_range;
        }
        // The end is measured from the muzzle, while the test below starts at the camera ray's own
        // start.
        target = InstantHitAtRange(start, rayEnd, info.m_range);
        if (ped->m_weaponAccuracy <= 99)
            InstantHitPlayerSpread(ped, info, start, target);
        // This is the only line in the file that asks for wheels, and it also takes in dead peds
        // and riders.
        InstantHitLine(from, target, contact, hit, true, true, true, nullptr);
        if (reports && ms_services.sendShotSync)
            ms_services.sendShotSync(ped, hit, from, target, hit ? &contact : nullptr, m_type);
        // This follows the report, which was sent with the vehicle as the hit. From here on hit
        // may be an occupant, and ProcessHit then takes the ped's path instead of the vehicle's.
        if (hit && hit->IsVehicle())
            RefineVehicleHit(hit, contact, from, target);
    } else if (InstantHitIsGunship(shooter->m_modelIndex)) {
        CVector direction = shooter->m_matrix.up;
        float spread = 0.6f;
        // With status 0 the nose's direction is first pulled onto a ped near it, and the scatter
        // is smaller: 0.3 for model 425 and 0.1 for the other two, against 0.6 otherwise.
        if (shooter->m_flags.status == 0) {
            CVector aimed = from + direction * info.m_range;
            AimAtNearestPed(localPlayer, shooter, from, aimed);
            direction = aimed - from;
            direction.Normalise();
            spread = shooter->m_modelIndex == 425 ? 0.3f : 0.1f;
        }
        // The scatter is added to a direction of length 1: at 0.6, x and y move by up to 0.12 and
        // z by up to 0.06. Normalising again afterwards keeps the line exactly as long as the
        // range.
        direction.x += (InstantHitRandom() * 0.4f - 0.2f) * spread;
        direction.y += (InstantHitRandom() * 0.4f - 0.2f) * spread;
        direction.z += (InstantHitRandom() * 0.2f - 0.1f) * spread;
        direction.Normalise();
        target = from + direction * info.m_range;
        // The line may start inside the gunship's own hull, so the shooter is left out of the
        // test.
        InstantHitLine(from, target, contact, hit, false, true, false, shooter);
    } else {
        target = from + CVector(-std::sin(h), std::cos(h), 0.0f) * info.m_range;
        if (ped && ms_services.burstParticlesInFront)
            ms_services.burstParticlesInFront(ped, from);
        if (ped && ped->m_pedFlags.adjustShotHeight &&
            !(ped == localPlayer && (info.m_flags & WEAPONFLAG_NO_AUTO_TARGET_HEIGHT)))
            AdjustTargetHeightForPeds(ped, from, target);
        // A shooter that is not a ped is ignored by the line so that it cannot hit itself. For a
        // ped nothing is ignored.
        InstantHitLine(from, target, contact, hit, false, true, false, ped ? nullptr : shooter);
        if (reports && ms_services.sendShotSync)
            ms_services.sendShotSync(ped, hit, from, target, hit ? &contact : nullptr, m_type);
    }

    // Outside an aimed ped's shot the line is offered to the tracked helicopters.
    if (!(ped && ped->m_attackTarget) && ms_services.heliHitByShotLine) {
        CVector heliHit;
        if (ms_services.heliHitByShotLine(from, target, &heliHit, 4.0f))
            for (int32_t i = 0; i < 16; ++i)
                CParticle::AddParticle(kInstantHitParticleSpark, heliHit, CVector(0.0f, 0.0f, 0.0f));
    }

    // The trace runs to the end of the line and not to the contact. It is drawn before the leader
    // check, so a shot that ends there still shows its trace but no flash.
    CSpecialFX::AddBulletTrace(from, target, m_type, shooter);

    // A ped never shoots its own leader: no hit, no event.
    if (ped && hit && hit == ped->m_leader)
        return false;
    // The shot is announced as an event even when it struck nothing. A vehicle's shot is announced
    // only with a driver, whom the event names as the one responsible.
    if (ped)
        CEventList::RegisterEvent(4, EVENT_ENTITY_PED, ped, ped, 1000);
    else if (CPed* driver = InstantHitDriver(shooter))
        CEventList::RegisterEvent(4, EVENT_ENTITY_VEHICLE, shooter, driver, 1000);

    // The flash stays at the muzzle, whichever line the shot took.
    InstantHitMuzzleEffects(m_type, *GetInfo(), shooter, start, start + (target - from));

    // Other players' peds fire for show: their hits are the server's to judge.
    if (hit && (!ped || !ped->IsPlayer() || ped == InstantHitNetLocalPed()))
        ProcessHit(shooter, hit, from, target, contact);
    // True means a shot was fired, not that it struck something.
    return true;
}

// 3. CWeapon::ProcessHit ----------------------------------------------------------------------

void CWeapon::ProcessHit(CEntity* shooter, CEntity* hit, const CVector& start, const CVector&,
                         const CColPoint& contact)
{
    if (!hit || !CWeaponInfo::IsValidWeaponType(m_type))
        return;
    const CWeaponInfo& info = *GetInfo();
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    CPed* shooterPed = shooter && shooter->IsPed() ? static_cast<CPed*>(shooter) : nullptr;

    // A ped's missed shots make it aim again.
    if (shooterPed && !shooterPed->IsPlayer() && shooterPed->m_attackTarget && shooterPed->m_attackTarget != hit) {
        const CVector toTarget = shooterPed->m_attackTarget->GetPosition() - shooterPed->GetPosition();
        const CVector toContact = contact.point - shooterPed->GetPosition();
        const float targetDistance = toTarget.Magnitude();
        const float contactDistance = toContact.Magnitude();
        // Below 0.1 either length would make the cosine meaningless, so the ped's aim is left as
        // it is.
        if (targetDistance >= 0.1f && contactDistance >= 0.1f) {
            const float cosine = DotProduct(toTarget, toContact) / (targetDistance * contactDistance);
            // The shot counts as well aimed when it went within 45 degrees of the target and at
            // least 99 percent as far. With the target 20 away, a wall struck at 8 falls short of
            // 19.8 and makes the ped aim again.
            if (cosine > 0.35f && cosine >= 0.7071068f && contactDistance >= 0.99f * targetDistance) {
                shooterPed->m_pedFlags.aimStarted = false;
                shooterPed->m_attackStartTime = 0;
            } else {
                shooterPed->m_pedFlags.aimStarted = true;
                shooterPed->m_cooldownTimer = 0;
                shooterPed->m_attackStartTime = now;
                const uint32_t extend = targetDistance < 10.0f ? 1500 : 3000;
                // Taking the later of the timer and now stops an expired timer from eating the
                // extension. At now 10000 with a timer of 4000 and a far target, the result is
                // 13000.
                shooterPed->m_decisionTimer = std::max(shooterPed->m_decisionTimer, now) + extend;
            }
        }
    }

    // Glass is offered the hit before the entity's kind is looked at, so it has had its turn
    // whichever branch follows.
    CGlass::HitGlassObject(hit, contact.point.x, contact.point.y, contact.point.z);

    // A vehicle's shot is charged to its driver when there is one. The ped branch below depends on
    // this, because it accepts only a ped as the damager.
    CEntity* damager = shooter;
    if (CPed* driver = InstantHitDriver(shooter))
        damager = driver;
    if (hit->IsPed()) {
        CPed* victim = static_cast<CPed*>(hit);
        // A ped that is already dying or dead, or that struck itself, takes no damage and raises
        // no event, but the sound and voice after this block still play.
        if (victim != damager && victim->m_state != PED_STATE_DIE && victim->m_state != PED_STATE_DEAD && damager &&
            damager->IsPed()) {
            // The side is judged from the start of the line, which for a camera shot need not be
            // where the shooter stands.
            const int32_t quadrant = InstantHitQuadrant(victim, start);
            if (victim->CanAct() && !victim->m_pedFlags.ducking) {
                // This compares a range of weapon numbers, so it holds only while the shotguns
                // stay next to each other in the enum.
                const bool shotgun = m_type >= WEAPONTYPE_SHOTGUN && m_type <= WEAPONTYPE_SPAS12;
                const bool heavy = m_type == WEAPONTYPE_DESERT_EAGLE || m_type == WEAPONTYPE_CAMERA;
                // Shotguns throw any exposed victim, players included, while the two heavy weapons
                // throw only peds that are not players.
                if (victim->m_pedFlags.exposedToShots && (shotgun || (heavy && !victim->IsPlayer()))) {
                    // Thrown back, away from the shooter, and down.
                    CVector away = damager->GetPosition() - victim->GetPosition();
                    // The height difference is dropped so that the push is level. The vector
                    // points towards the shooter, hence the factor of -5 below, and the added 5
                    // upwards makes the throw rise at 45 degrees.
                    away.z = 0.0f;
                    away.Normalise();
                    victim->ApplyMoveForce(away * -5.0f + CVector(0.0f, 0.0f, 5.0f));
                    victim->m_pedFlags.standing = false;
                    // The fall matches the side struck: quadrant 3 plays animation 28. In the
                    // branch below, the flinch uses 29 to 32 in the same way.
                    victim->KnockDown(kInstantHitKnockDownMs, kInstantHitFallAnim + quadrant, false);
                } else if (!victim->IsPlayer() && victim->m_rwObject) {
                    victim->EndAttackAnim();
                    if (CAnimBlendAssociation* reaction = CAnimManager::AddAnimation(
                            reinterpret_cast<rw::Clump*>(victim->m_rwObject), 0, 29 + quadrant)) {
                        // The flinch starts with no weight and fades in, so the pose does not
                        // jump.
                        reaction->blendAmount = 0.0f;
                        reaction->blendDelta = 8.0f;
                    }
                }
            }
            // Damage is outside the reaction test, so a ducking ped, or one that cannot act, is
            // hurt without being thrown or flinching.
            if (ms_services.pedApplyDamage)
                ms_services.pedApplyDamage(victim, damager, m_type, contact.pieceB, quadrant,
                                           static_cast<float>(info.m_damage));
            CEventList::RegisterEvent(11, EVENT_ENTITY_PED, victim, damager, 10000);
        }
        InstantHitSound(victim->m_audioEntity, 63, 1.0f);
        victim->Say(108);
    } else if (hit->IsVehicle()) {
        // Tyres (pieces 13 to 16) burst, with a push; any other piece takes the weapon's
        // damage. The sparks and dust come with the particles.
        CVehicle* vehicle = reinterpret_cast<CVehicle*>(hit);
        if (contact.pieceB >= kInstantHitFirstTyrePiece && contact.pieceB <= kInstantHitLastTyrePiece)
            vehicle->BurstTyre(contact.pieceB, true);
        else if (ms_services.vehicleApplyWeaponDamage)
            ms_services.vehicleApplyWeaponDamage(vehicle, damager, m_type, static_cast<float>(info.m_damage),
                                                 contact.point);
        // A ped holding its place in cover gives it up when its shot lands on a vehicle that is
        // not its target. The cover timer is set 15 seconds ahead.
        if (shooterPed && shooterPed->m_pedFlags.stayPut && shooterPed->m_pedFlags.takeCover &&
            shooterPed->m_attackTarget != hit) {
            shooterPed->m_pedFlags.stayPut = false;
            shooterPed->m_coverTimer = now + 15000;
        }
        InstantHitSound(static_cast<CPhysical*>(hit)->m_audioEntity, 64, 1.0f);
    } else if (hit->IsObject() && CObject::IsInPool(static_cast<CObject*>(hit))) {
        ShotHitObject(static_cast<CObject*>(hit), contact.normal, 4.0f);
    }
    // Every kind of hit comes through here, but peds and vehicles get no sound from this call.
    // Theirs were queued in the branches above.
    PlayPositionalHitSound(hit, contact.point);
    BlowUpHitGasPump(hit);
}

// A pointer, so that the sounds can be redirected through the hook of the same name. It may be
// null; both places that use it check first.
WeaponSoundAtSink gWeaponSoundAtSink = PlayScriptSoundAt;
GAME_HOOK("WeaponSoundAtSink", gWeaponSoundAtSink);

void CWeapon::PlayPositionalHitSound(const CEntity* hit, const CVector& at)
{
    if (!hit || !gWeaponSoundAtSink)
        return;
    if (hit->IsBuilding())
        gWeaponSoundAtSink(kInstantHitSoundBuilding, at);
    else if (hit->IsObject())
        gWeaponSoundAtSink(kInstantHitSoundObject, at);
    else if (hit->IsDummy())
        gWeaponSoundAtSink(kInstantHitSoundDummy, at);
}

void CWeapon::ShotHitObject(CObject* object, const CVector& normal, float push)
{
    // Objects that cannot be moved take a fixed damage of 50 in place of a push, and only when
    // their collision effect is above 19.
    if (object->m_physicalFlags.infiniteMass || object->m_damageMultiplier >= 99.9f) {
        if (object->m_collisionDamageEffect > 19)
            object->ApplyDamage(50.0f);
        return;
    }
    bool pushable = object->m_flags.isStatic || object->m_flags.neverMoves;
    if (!pushable && object->m_uprootLimit <= 0.0f) {
        object->m_flags.isStatic = false;
        object->AddToMovingList();
        pushable = object->m_flags.isStatic || object->m_flags.neverMoves;
    }
    if (pushable)
        object->ApplyMoveForce(normal * -push);
}

// 4. Occupants of a hit vehicle, exploding pumps -----------------------------------------------

void CWeapon::RefineVehicleHit(CEntity*& hit, CColPoint& contact, const CVector& start, const CVector& end)
{
    if (!hit || !hit->IsVehicle())
        return;
    CVehicle* vehicle = static_cast<CVehicle*>(hit);
    // Later places overwrite earlier ones: the driver first, then the passengers.
    CPed* places[1 + kVehicleMaxPassengers];
    places[0] = vehicle->m_driver;
    for (int32_t i = 0; i < kVehicleMaxPassengers; ++i)
        places[1 + i] = vehicle->m_passengers[i];
    for (CPed* occupant : places) {
        // Only occupants exposed to shots can be picked out; an empty seat is a null entry and is
        // skipped here too.
        if (!occupant || !occupant->m_pedFlags.exposedToShots)
            continue;
        const CVector centre = occupant->GetPosition() + CVector(0.0f, 0.0f, 0.1f);
        float fraction = 0.0f;
        // The test runs over the whole line and not just up to the bodywork, because an occupant
        // sits behind the contact first found. The sphere is small, 0.2 around a point just above
        // the ped's position.
        if (InstantHitLineSphere(start, end, centre, 0.2f, &fraction)) {
            hit = occupant;
            contact.point = start + (end - start) * fraction;
            contact.normal = contact.point - centre;
            contact.normal.Normalise();
        }
    }
    // The windscreen is tried only when no occupant was picked out, and only on cars.
    if (hit != vehicle || vehicle->m_vehicleType != VEHICLE_TYPE_CAR)
        return;
    // A shot from ahead and not from below may cross the windscreen's glass (surface 7)
    // in the vehicle's own space.
    const CVector line = end - start;
    const CMatrix& m = vehicle->GetMatrix();
    if (!(DotProduct(line, m.up) < 0.0f && DotProduct(line, m.at) <= 0.0f))
        return;
    CColModel* model = vehicle->GetColModel();
    if (!model || model->numTriangles <= 0 || !model->vertices)
        return;
    CColLine local;
    // Subtracting the position and multiplying by the transposed rotation undoes the vehicle's
    // placement. For an unrotated car at (100, 50, 0), a start at (100, 60, 1) becomes (0, 10, 1),
    // in the same space as the model's vertices.
    local.Set(Multiply3x3Transposed(start - m.position, m), Multiply3x3Transposed(end - m.position, m));
    // The loop reads trianglePlanes by index, so they have to be built before it.
    model->EnsureTrianglePlanes();
    for (int32_t i = 0; i < model->numTriangles; ++i) {
        const CColTriangle& triangle = model->triangles[i];
        if (triangle.surface != kInstantHitGlassSurface ||
            !CCollision::TestLineTriangle(local, model->vertices, triangle, model->trianglePlanes[i]))
            continue;
        // The glass sound depends on the call reporting damage. The return after it ends the
        // search at the first glass triangle crossed, so one shot damages the windscreen at most
        // once.
        if (vehicle->DamageWindscreenByShot())
            InstantHitSound(vehicle->m_audioEntity, kInstantHitGlassSound, 0.0f);
        return;
    }
}

void CWeapon::BlowUpHitGasPump(CEntity* entity)
{
    if (!entity || !entity->IsObject() || !CObject::IsInPool(static_cast<CObject*>(entity)))
        return;
    CObject* object = static_cast<CObject*>(entity);
    // A name that is not found leaves its number at -1. The test for a negative model below keeps
    // an object without a model from matching it.
    int32_t barrel = -1, pump = -1, washPump = -1;
    CModelInfo::FindByName("barrel4", &barrel);
    CModelInfo::FindByName("petrolpump", &pump);
    CModelInfo::FindByName("washgaspump", &washPump);
    const int32_t model = object->m_modelIndex;
    if (model < 0 || (model != barrel && model != pump && model != washPump))
        return;
    // Each pump goes up once: the object's damaged bit (0x40) marks it.
    if (object->m_objectFlags.isDamaged)
        return;
    // The mark is set before the explosion is requested, so another hit during the delay does not
    // start a second one.
    object->m_objectFlags.isDamaged = true;
    if (ms_services.addExplosion) {
        CPed* player = ms_services.localPlayerPed ? ms_services.localPlayerPed() : nullptr;
        ms_services.addExplosion(object, player, 9, object->GetPosition() + CVector(0.0f, 0.0f, 0.5f),
                                 kInstantHitGasPumpDelayMs);
    }
    object->m_moveSpeed.z += model == barrel ? 0.55f : 0.45f;
    // The sideways kick is random, from -128 to 127 times 0.0002, about 0.026 at most either way.
    object->m_moveSpeed.x += static_cast<float>((GetRandomNumber() & 0xFF) - 128) * 0.0002f;
    object->m_moveSpeed.y += static_cast<float>((GetRandomNumber() & 0xFF) - 128) * 0.0002f;
    // An object at rest has to be released and put on the moving list, or the speed just given
    // would not carry it anywhere.
    if (object->m_flags.isStatic || object->m_flags.neverMoves) {
        object->SetIsStatic(false);
        object->AddToMovingList();
    }
}

// 5. Aim helpers -------------------------------------------------------------------------------

void CWeapon::AdjustTargetHeightForPeds(CEntity* shooter, const CVector& start, CVector& end)
{
    if (!shooter || !shooter->IsPed())
        return;
    const CPed* shooterPed = static_cast<const CPed*>(shooter);
    const CVector line = end - start;
    const float length = line.Magnitude();
    CEntity* found[15];
    int16_t count = 0;
    // The search covers a sphere around the muzzle as wide as the line is long, so it also brings
    // in peds behind the shooter. The turn test below removes those. At most 15 are considered.
    CWorld::FindObjectsInRange(start, length, false, &count, 15, found, false, false, true, false, false);
    const CPed* best = nullptr;
    float bestDistance = 9000.0f;
    for (int16_t i = 0; i < count && i < 15; ++i) {
        const CPed* ped = static_cast<const CPed*>(found[i]);
        if (!ped || ped == shooterPed)
            continue;
        const uint32_t status = ped->m_flags.status;
        if (status >= 5 && status <= 9)
            continue;
        const CVector offset = ped->GetPosition() - shooterPed->GetPosition();
        // The turn is the angle between the shooter's heading and the ped, wrapped to half a turn.
        // The limit below is 22.5 degrees to either side.
        float turn = std::atan2(-offset.x, offset.y) - shooterPed->m_heading;
        while (turn < -3.14159265f)
            turn += 6.2831853f;
        while (turn >= 3.14159265f)
            turn -= 6.2831853f;
        if (std::fabs(turn) > 0.3926991f)
            continue;
        const float horizontal = std::sqrt(offset.x * offset.x + offset.y * offset.y);
        // Peds too steeply above or below are left out: one 4 units higher must be more than 6
        // away. This also rules out a horizontal distance of 0, which would be a divisor later.
        // Among the rest the nearest wins.
        if (std::fabs(offset.z) * 1.5f >= horizontal || horizontal >= bestDistance)
            continue;
        best = ped;
        bestDistance = horizontal;
    }
    if (!best || bestDistance <= 0.0f)
        return;
    // Only the nearest ped is checked for a clear view. If something is in the way, the height
    // stays as it was and no other ped is tried.
    if (!CWorld::IsLineOfSightClear(start, best->GetPosition(), true, false, false, false, false, false, false))
        return;
    const float lineHorizontal = std::sqrt(line.x * line.x + line.y * line.y);
    const float aimZ = best->GetPosition().z + (best->m_pedFlags.ducking ? -0.5f : 0.3f);
    // The height difference is scaled up to the line's end so that the line passes the ped at
    // aimZ. From height 1 to an aim of 3 at distance 10, a line of 50 ends at 1 + 5 * 2 = 11. Only
    // z changes, so the direction seen from above is kept.
    end.z = start.z + (lineHorizontal / bestDistance) * (aimZ - start.z);
}

void CWeapon::AdjustTargetHeight(CEntity* vehicle, CEntity* ignored, const CVector& start, CVector& end)
{
    if (!vehicle)
        return;
    const CVector line = end - start;
    const float length = line.Magnitude();
    const float lineHorizontal = std::sqrt(line.x * line.x + line.y * line.y);
    // Both lengths are divisors further down, so a line straight up or down is left alone.
    if (!(length > 0.0f) || !(lineHorizontal > 0.0f))
        return;
    const float rise = line.z / length;
    CEntity* found[15];
    int16_t count = 0;
    CWorld::FindObjectsInRange(start, length, false, &count, 15, found, false, true, true, false, false);
    const CEntity* best = nullptr;
    float bestDistance = 9000.0f, bestHorizontal = 0.0f;
    for (int16_t i = 0; i < count && i < 15; ++i) {
        const CEntity* e = found[i];
        if (!e || e == vehicle || e == ignored)
            continue;
        const uint32_t status = e->m_flags.status;
        if ((status >= 6 && status <= 9) || (e->IsVehicle() && e->m_flags.bit20))
            continue;
        const CVector offset = e->GetPosition() - vehicle->GetPosition();
        const float d = std::sqrt(offset.x * offset.x + offset.y * offset.y);
        const float m = vehicle->GetPosition().z - (e->GetPosition().z + d * rise);
        if (d <= 3.0f * std::fabs(m))
            continue;
        // How far the entity stands beside the line, seen from above.
        const float sx = e->GetPosition().x - start.x, sy = e->GetPosition().y - start.y;
        // The cross product divided by the line's length gives the distance to the side. For a
        // line along x of length 10 and an entity at (4, 2) from its start, it is 20 / 10 = 2.
        const float beside = std::fabs(sx * line.y - sy * line.x) / lineHorizontal;
        if (beside >= 3.0f * e->GetBoundRadius())
            continue;
        const float distance = std::sqrt(d * d + m * m);
        if (distance < bestDistance) {
            best = e;
            bestDistance = distance;
            // The horizontal distance is kept beside the one used for ranking, because the slope
            // at the end needs the flat distance.
            bestHorizontal = d;
        }
    }
    if (!best || !(bestHorizontal > 0.0f))
        return;
    // The same proportion as for peds, aimed 0.3 above the entity's position. A fixed gun gains
    // height this way but is not turned sideways.
    end.z = start.z + (lineHorizontal / bestHorizontal) * (best->GetPosition().z + 0.3f - start.z);
}

// 6. A vehicle's fixed gun -----------------------------------------------------------------------

void CWeapon::FireVehicleShot(const CVector& start, const CVector& end, float damage)
{
    const auto add = PedDamageServices_Get().addParticle;
    if (add)
        add(kInstantHitParticleVehicleFlash, start, CVector(0.0f, 0.0f, 0.0f), 0.0f);
    InstantHitMuzzleLight(start);
    CColPoint contact{};
    CEntity* hit = nullptr;
    const bool struck = InstantHitLine(start, end, contact, hit, false, false, false, nullptr);
    // The tracer moves at 15 percent of the line for each step and is added whether or not the
    // shot struck.
    if (add)
        add(kInstantHitParticleTracer, start, (end - start) * 0.15f, 0.0f);
    if (!struck) {
        // Short of anything over water: a splash on the surface below the line's end.
        float level = 0.0f;
        if (CBuoyancy::GetWaterLevel(end.x, end.y, end.z + 10.0f, &level, true)) {
            const CVector surface(end.x, end.y, level);
            if (add)
                add(kInstantHitParticleSplash, surface, CVector(0.0f, 0.0f, 0.0f), 0.0f);
            if (gWeaponSoundAtSink)
                gWeaponSoundAtSink(kInstantHitSoundSplash, surface);
        }
        return;
    }
    if (hit->IsBuilding() && add)
        add(kInstantHitParticleBuildingDust, contact.point, CVector(0.0f, 0.0f, 0.01f), 0.0f);
    PlayPositionalHitSound(hit, contact.point);
    if (hit->IsVehicle()) {
        // The gun has no owner to charge, so the damage is passed with a null damager and under
        // the micro Uzi's number. Code that receives it has to accept null.
        if (ms_services.vehicleApplyWeaponDamage)
            ms_services.vehicleApplyWeaponDamage(static_cast<CVehicle*>(hit), nullptr, WEAPONTYPE_MICRO_UZI, damage,
                                                 contact.point);
        InstantHitSound(static_cast<CPhysical*>(hit)->m_audioEntity, 64, 1.0f);
    } else if (hit->IsPed()) {
        CPed* victim = static_cast<CPed*>(hit);
        // A body already dying or dead takes nothing more from this shot: no flinch, no damage, no
        // blood and no voice.
        if (victim->m_state == PED_STATE_DIE || victim->m_state == PED_STATE_DEAD)
            return;
        const int32_t quadrant = InstantHitQuadrant(victim, start);
        if (victim->m_rwObject) {
            if (CAnimBlendAssociation* reaction = CAnimManager::AddAnimation(
                    reinterpret_cast<rw::Clump*>(victim->m_rwObject), 0, 29 + quadrant)) {
                reaction->blendAmount = 0.0f;
                reaction->blendDelta = 8.0f;
            }
        }
        if (ms_services.pedApplyDamage)
            ms_services.pedApplyDamage(victim, nullptr, WEAPONTYPE_MICRO_UZI, contact.pieceB, quadrant, damage);
        const auto gore = PedDamageServices_Get().goreOn;
        const auto onScreen = CWorld::ms_processHooks.isOnScreen;
        // A missing gore or screen hook counts as yes, so blood is left out only when a hook says
        // no.
        if (add && (!gore || gore()) && (!onScreen || onScreen(victim)))
            for (int32_t i = 0; i < 4; ++i)
                add(kInstantHitParticleBloodDrop, victim->GetPosition() + CVector(0.0f, 0.0f, 0.8f),
                    CVector(InstantHitRandom() * 0.2f - 0.1f, InstantHitRandom() * 0.2f - 0.1f,
                            InstantHitRandom() * 0.2f - 0.1f),
                    0.0f);
        InstantHitSound(victim->m_audioEntity, 63, 1.0f);
        victim->Say(108);
    }
}

void CWeapon::AimAtNearestPed(CPed* player, CEntity* shooter, const CVector& start, CVector& end)
{
    if (!shooter)
        return;
    const CVector line = end - start;
    const float length = line.Magnitude();
    if (length <= 0.0f)
        return;
    const CVector unit = line * (1.0f / length);
    const bool gunship = InstantHitIsGunship(shooter->m_modelIndex);
    CEntity* found[15];
    int16_t count = 0;
    CWorld::FindObjectsInRange(start, length, false, &count, 15, found, false, false, true, false, false);
    const CPed* best = nullptr;
    float bestScore = 1.0e30f;
    for (int16_t i = 0; i < count && i < 15; ++i) {
        const CPed* ped = static_cast<const CPed*>(found[i]);
        // The player is passed over, so the help never pulls the aim onto the one who gets it.
        if (!ped || ped == player || ped->m_state == PED_STATE_DIE || ped->m_state == PED_STATE_DEAD)
            continue;
        if (ped->m_inVehicle && static_cast<const CEntity*>(ped->m_vehicle) == shooter)
            continue;
        const CVector offset = ped->GetPosition() - start;
        // The distance along the line to the point nearest the ped. Zero or less means the ped is
        // level with or behind the muzzle.
        const float along = DotProduct(offset, unit);
        if (along <= 0.0f)
            continue;
        // The basic score is the distance beside the line, and the lowest score wins.
        float score = (offset - unit * along).Magnitude();
        // For a gunship the distance beside the line is weighed against how far the ped is: 6
        // beside at 40 away scores 0.15. The floor of 5 keeps the divisor from becoming tiny. For
        // other shooters, peds far from the player score worse instead.
        if (gunship)
            score /= std::max((ped->GetPosition() - shooter->GetPosition()).Magnitude(), 5.0f);
        else if (player)
            score += 0.15f * (ped->GetPosition() - player->GetPosition()).Magnitude();
        if (score < bestScore) {
            bestScore = score;
            best = ped;
        }
    }
    // The limits are in the units of the score: a ratio for gunships, a distance for the rest. A
    // score of 0.15 passes for all three gunship models. With no ped under the limit, end is left
    // untouched.
    const float limit = shooter->m_modelIndex == 425 ? 0.5773503f : gunship ? 0.1763270f : 2.5f;
    if (!best || bestScore >= limit)
        return;
    CVector onto = best->GetPosition() - start;
    onto.Normalise();
    // The line is turned onto the ped's position but keeps its old length.
    end = start + onto * length;
}

// 7. Muzzle effects ----------------------------------------------------------------------------

namespace {

// Every second machine-gun shot shows its flash.
bool gInstantHitFlashToggle = false;
// Where the last shell was thrown from: a new place gives the first shell kind.
CVector gInstantHitLastShellPlace(0.0f, 0.0f, 0.0f);

CVector2D InstantHitFlatDirection(const CVector& start, const CVector& end)
{
    CVector2D d(end.x - start.x, end.y - start.y);
    const float length = d.Magnitude();
    // A line straight up or down has no flat direction, so the x axis stands in and the effects
    // still get a direction of length 1.
    return length > 0.0f ? d * (1.0f / length) : CVector2D(1.0f, 0.0f);
}

void InstantHitMuzzleLight(const CVector& at)
{
    AddPointLight(0, 0, 0, at, CVector(0.0f, 0.0f, 0.0f), kInstantHitMuzzleLightRadius, 1.0f, 0.8f, 0.4f);
}

// The shooter's muzzle by its weapon: the single-shot guns' three flashes, smoke and a
// shell; the machine guns' big flash every second shot; the small machine guns' row of
// flashes.
void InstantHitMuzzleEffects(int32_t type, const CWeaponInfo& info, CEntity* shooter, const CVector& start,
                             const CVector& target)
{
    const CVector2D d = InstantHitFlatDirection(start, target);
    const CVector along(d.x, d.y, 0.0f);
    // Points to the right of the shot: for a shot along +y it is +x. The shells fly this way.
    const CVector2D side(d.y, -d.x);
    const CVector zero(0.0f, 0.0f, 0.0f);
    switch (type) {
    case WEAPONTYPE_PISTOL:
    case WEAPONTYPE_DESERT_EAGLE:
    case WEAPONTYPE_COUNTRYRIFLE:
    case WEAPONTYPE_SNIPERRIFLE:
    case WEAPONTYPE_SNIPERRIFLE_ALT: {
        InstantHitMuzzleLight(start);
        CVector at = start;
        // Only these kinds are read as CPhysical, which holds the speed. A moving shooter's flash
        // is set ahead by one and a half steps of its motion, so it does not trail behind the gun.
        if (shooter && (shooter->IsPed() || shooter->IsVehicle() || shooter->IsObject())) {
            const CVector speed = static_cast<CPhysical*>(shooter)->m_moveSpeed;
            if (speed.MagnitudeSqr() > 0.0f)
                at += speed * 1.5f;
        }
        CParticle::AddParticle(kInstantHitParticleFlash, at, zero, 0.06f);
        at += along * 0.06f;
        CParticle::AddParticle(kInstantHitParticleFlash, at, zero, 0.04f);
        at += along * 0.04f;
        CParticle::AddParticle(kInstantHitParticleFlash, at, zero, 0.02f);
        CParticle::AddParticle(kInstantHitParticleSmoke, start, along * 0.1f, 0.005f);
        CParticle::AddParticle(kInstantHitParticleSmoke, start, along * 0.15f, 0.015f);
        CParticle::AddParticle(kInstantHitParticleSmoke, start, along * 0.2f, 0.025f);
        CWeapon::AddGunShell(shooter, start - along * 0.2f, side, 0.015f);
        break;
    }
    case WEAPONTYPE_AK47:
    case WEAPONTYPE_M4:
    case WEAPONTYPE_MINIGUN:
    case WEAPONTYPE_CAMERA:
        // The switch is shared by every shooter, so two guns firing in turn can change which shots
        // show a flash. A weapon with a shot pause above 49 shows it on each shot regardless.
        gInstantHitFlashToggle = !gInstantHitFlashToggle;
        if (info.m_shotPause > 49 || gInstantHitFlashToggle) {
            CWeapon::AddMuzzleFlash(start, target);
            CWeapon::AddGunShell(shooter, start - along * 0.65f, side, 0.02f);
        }
        break;
    case WEAPONTYPE_MICRO_UZI:
    case WEAPONTYPE_MP5:
    case WEAPONTYPE_TEC9: {
        InstantHitMuzzleLight(start);
        static constexpr float kSizes[] = {0.07f, 0.05f, 0.04f, 0.03f, 0.03f, 0.02f, 0.01f};
        static constexpr float kSteps[] = {0.06f, 0.04f, 0.04f, 0.03f, 0.03f, 0.02f};
        CVector at = start;
        for (int32_t i = 0; i < 7; ++i) {
            CParticle::AddParticle(kInstantHitParticleFlash, at, zero, kSizes[i]);
            // There are seven flashes but six gaps, so the last one must not read a step. Together
            // the steps put it 0.22 ahead of the muzzle.
            if (i < 6)
                at += along * kSteps[i];
        }
        CParticle::AddParticle(kInstantHitParticleSmoke, start, along * (0.05f + 0.2f * InstantHitRandom()), 0.0f);
        CWeapon::AddGunShell(shooter, start - along * 0.2f, side, 0.015f);
        break;
    }
    default: break;
    }
}

}  // namespace

// Builds a star of flashes: three along the shot, then pairs above and below and to both sides of
// a point 0.1 behind the muzzle, mostly smaller with distance. It sets the light itself, so
// callers do not add one.
void CWeapon::AddMuzzleFlash(const CVector& start, const CVector& end)
{
    const CVector2D d = InstantHitFlatDirection(start, end);
    const CVector along(d.x, d.y, 0.0f);
    const CVector side(d.y, -d.x, 0.0f);
    const CVector zero(0.0f, 0.0f, 0.0f);
    InstantHitMuzzleLight(start);
    CVector at = start;
    for (float size : {0.08f, 0.06f, 0.06f}) {
        CParticle::AddParticle(kInstantHitParticleFlash, at, zero, size);
        at += along * 0.06f;
    }
    const CVector back = start - along * 0.1f;
    static constexpr float kOffsets[] = {0.04f, 0.08f, 0.11f};
    static constexpr float kUpSizes[] = {0.04f, 0.02f, 0.02f};
    for (int32_t i = 0; i < 3; ++i) {
        CParticle::AddParticle(kInstantHitParticleFlash, back + CVector(0.0f, 0.0f, kOffsets[i]), zero, kUpSizes[i]);
        CParticle::AddParticle(kInstantHitParticleFlash, back - CVector(0.0f, 0.0f, kOffsets[i]), zero, kUpSizes[i]);
    }
    static constexpr float kSideOffsets[] = {0.06f, 0.10f, 0.13f};
    static constexpr float kSideSizes[] = {0.04f, 0.03f, 0.02f};
    for (int32_t i = 0; i < 3; ++i) {
        CParticle::AddParticle(kInstantHitParticleFlash, back + side * kSideOffsets[i], zero, kSideSizes[i]);
        CParticle::AddParticle(kInstantHitParticleFlash, back - side * kSideOffsets[i], zero, kSideSizes[i]);
    }
    CParticle::AddParticle(kInstantHitParticleSmoke, start, along * (0.05f + 0.2f * InstantHitRandom()), 0.0f);
}

void CWeapon::AddGunShell(CEntity* shooter, const CVector& position, const CVector2D& direction, float size)
{
    if (!shooter)
        return;
    const CVector velocity(direction.x * 0.05f, direction.y * 0.05f, 0.02f + 0.06f * InstantHitRandom());
    // Cutting off the fraction gives 0 to 39, so the spin is from -20 to 19.
    const int32_t spin = static_cast<int32_t>(InstantHitRandom() * 40.0f) - 20;
    const CVector& from = shooter->GetPosition();
    // The sum of the differences along the three axes, cheaper than a true distance and enough for
    // a threshold.
    const float moved = std::fabs(from.x - gInstantHitLastShellPlace.x) + std::fabs(from.y - gInstantHitLastShellPlace.y) +
                        std::fabs(from.z - gInstantHitLastShellPlace.z);
    int32_t kind = kInstantHitParticleShellAgain;
    // The place is renewed only here, so small steps add up until they pass 1.5 from the stored
    // point. It is one place for all shooters: two peds standing apart and firing in turn both
    // keep getting the first kind.
    if (moved > 1.5f) {
        kind = kInstantHitParticleShell;
        gInstantHitLastShellPlace = from;
    }
    CParticle::AddParticle(kind, position, velocity, size, spin);
}

void CWeapon::AddAreaEffectMuzzleParticles(int32_t weaponType, const CVector& start, const CVector& velocity)
{
    // Any weapon other than the flame thrower gets the spray.
    const int32_t kind = weaponType == WEAPONTYPE_FTHROWER ? kInstantHitParticleFlame : kInstantHitParticleSpray;
    CVector v = velocity;
    for (int32_t i = 0; i < 5; ++i) {
        CParticle::AddParticle(kind, start, v);
        // The five particles start at one point with speeds of 1, 0.7, 0.49, 0.343 and 0.24 of the
        // given one, so they string out into a jet as they move.
        v = v * 0.7f;
    }
}

bool CWeapon::GetAimRayFromStoredCamera(CVector& start, CVector& end, float range, const CVector& muzzle,
                                        const CVector rows[3], const CEntity* player)
{
    // While this button is held the stored view is not used: the line runs from the muzzle along
    // the player's forward axis, and false tells the caller so. Without a player, start and end
    // are the same point, a line without length.
    if (CPad::GetPad(0)->IsButton19Held()) {
        start = muzzle;
        end = player ? muzzle + player->m_matrix.up * range : muzzle;
        return false;
    }
    gCamera.AimRayOfView(rows[0], rows[1], rows[2], muzzle, range, start, end);
    return true;
}
