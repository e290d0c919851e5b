// The blow of a melee weapon (a bat, a knife, the chainsaw...): CWeapon::Fire makes it at
// the strike point in front of the attacker. It hurts the peds of the attacker's nearby
// list whose hit spheres the point reaches, knocks them back or down, then damages the
// first car it touches. Fists are the fight moves' business (PedFight.cpp). mainThread only.
//
// 1. Helpers
// 2. Peds
// 3. Cars

#include <cmath>

#include "src/core/EventList.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/peds/PedDamage.h"
#include "src/peds/PedStats.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/Weapon.h"
#include "src/peds/WeaponInfo.h"
#include "src/renderer/Glass.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/Object.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"

// 1. Helpers --------------------------------------------------------------------------

namespace {

enum : int32_t { kMeleeEventPedHit = 1, kMeleeEventCut = 17, kMeleeEventShot = 4, kMeleeEventMs = 2000 };
enum : int32_t {
    kMeleeParticleSpark = 0,
    kMeleeParticleSparkSmall = 1,
    kMeleeParticleBlood = 6,
    kMeleeParticleBloodDrop = 8,
    kMeleeParticleChainsawDust = 81,
};
enum : int32_t { kMeleeObjectDamageKindFirst = 20 };
constexpr float kMeleeChainsawObjectDamage = 200.0f;
// The victim's quadrant is added to the knock-down animation, so quadrant 2 plays 25 + 2 = 27. The
// four directional animations must stay consecutive and in quadrant order.
enum : int32_t { kMeleeKnockDownAnim = 25, kMeleeAnimGroupBat = 10 };
enum : int32_t { kMeleeObjectiveFlee = 3, kMeleeObjectiveKill = 8 };
// Size of the stack array each victim's spheres are copied into. It is passed on as the capacity,
// so spheres past the sixteenth are never tested.
constexpr int32_t kMeleeMaxSpheres = 16;

// The set takes in clubs, bat and cue along with the blades, and leaves the chainsaw out. In
// FireMelee it decides the ground-level hit, the double damage to players, the extra blood, the
// felling of ordinary peds and the longer knock-down, so adding a type here changes all five.
bool MeleeIsSharp(int32_t type)
{
    return type == WEAPONTYPE_GOLFCLUB || type == WEAPONTYPE_NIGHTSTICK || type == WEAPONTYPE_KNIFE ||
           type == WEAPONTYPE_BASEBALLBAT || type == WEAPONTYPE_POOLCUE || type == WEAPONTYPE_KATANA;
}

// Swung weapons that break glass (types 2, 3 and 5 to 9).
bool MeleeBreaksGlass(int32_t type) { return type == 2 || type == 3 || (type >= 5 && type <= 9); }

bool MeleeGoreOn()
{
    // With no goreOn service installed, gore counts as on.
    const auto gore = PedDamageServices_Get().goreOn;
    return !gore || gore();
}

void MeleeParticle(int32_t kind, const CVector& at, const CVector& velocity)
{
    // Without a particle service the effect is silently dropped, and the blow itself goes on as
    // usual.
    if (const auto add = PedDamageServices_Get().addParticle)
        add(kind, at, velocity, 0.0f);
}

// Maps a random byte evenly onto -range to +range, both ends included. With range 0.05, byte 0
// gives -0.05, byte 51 gives (0.2 * 2 - 1) * 0.05 = -0.03 and byte 255 gives +0.05.
float MeleeSpread(float range) { return (static_cast<float>(GetRandomNumber() & 0xFF) / 255.0f * 2.0f - 1.0f) * range; }

// The chainsaw's teeth on metal or stone: four pairs of sparks flying off the contact and
// a puff of dust.
void MeleeChainsawSparks(const CVector& at)
{
    for (int32_t i = 0; i < 4; ++i) {
        // The upward part stays between 0.01 and 0.05, so sparks always leave upwards. Both sparks
        // of a pair share this direction, the second at half speed.
        const CVector velocity(MeleeSpread(0.05f), MeleeSpread(0.05f), 0.03f + MeleeSpread(0.02f));
        MeleeParticle(kMeleeParticleSparkSmall, at, velocity);
        MeleeParticle(kMeleeParticleSpark, at, velocity * 0.5f);
    }
    MeleeParticle(kMeleeParticleChainsawDust, at, CVector(0.0f, 0.0f, 0.0f));
}

void MeleeTakeCollisionSlot(CPed* attacker, CEntity* hit)
{
    // Only an empty slot is filled. When one swing strikes several peds and then a car, the first
    // of them stays recorded, and so does anything that was there before the blow.
    if (!attacker->m_collisionRecords[0])
        attacker->m_collisionRecords[0] = hit;
}

// The people in a car the local player struck: the car drives off, or the driver turns on
// the player or runs, and the passengers run one after another.
void MeleeCarOccupantsAnswer(CAutomobile* car, CPed* player)
{
    if (car->GetStatus() == VEHICLE_STATUS_AI)
        return;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    CPed* driver = car->m_driver;
    // Mode 3 is kept once set. Otherwise a car with flags equal to 1 drives off about half the
    // time, and the random number is drawn only in that case.
    const bool driveOff = car->m_ai.drivingMode == 3 || (car->m_ai.flags == 1 && (GetRandomNumber() & 0xFFFF) > 32766);
    if (driveOff) {
        // A driver already holding objective 3, 8 or 16 keeps the car's mode and speed as they
        // are.
        if (driver && driver->m_objective != 3 && driver->m_objective != 8 && driver->m_objective != 16) {
            // The speed is raised only on entering mode 3, so repeated blows don't compound it.
            // The cap keeps the result inside a byte: 100 becomes 150, while 200 would be 300 and
            // becomes 255.
            if (car->m_ai.drivingMode != 3)
                car->m_ai.cruiseSpeed = static_cast<uint8_t>(std::fmin(255.0f, car->m_ai.cruiseSpeed * 1.5f));
            car->m_ai.drivingMode = 3;
        }
        // A car in this case gives no one a new objective, even when the driver was missing or
        // left alone above.
        return;
    }
    bool driverAnswered = false;
    if (driver && driver->m_origin != PED_ORIGIN_SCRIPTED) {
        const CPedStats* stats = driver->m_pedStats;
        // The driver fights only when aggression is strictly greater than timidity. A tie, or a
        // driver without stats, means running.
        if (stats && stats->m_timidity < stats->m_aggression) {
            driver->SetObjective(kMeleeObjectiveKill, player);
            driver->m_objectiveTimer = now + 10000;
            driver->m_pendingObjective = kMeleeObjectiveKill;
        } else {
            driver->SetObjective(kMeleeObjectiveFlee);
        }
        driver->m_stateTimer = now + 200;
        driverAnswered = true;
    }
    // Staggers the answers by 200 ms. At now = 1000 an answering driver gets 1200 and the
    // passengers 1400, 1600 and so on; without one the passengers start at 1200. Empty seats and
    // scripted passengers don't advance k, so they leave no gap.
    const uint32_t first = driverAnswered ? 400 : 200;
    uint32_t k = 0;
    for (CPed* passenger : car->m_passengers) {
        if (!passenger || passenger->m_origin == PED_ORIGIN_SCRIPTED)
            continue;
        passenger->SetObjective(kMeleeObjectiveFlee);
        passenger->m_stateTimer = now + first + 200 * k++;
    }
}

// The spheres a blow is tested against: on the bones for a ped lying or sitting, else
// the ped's own collision model where it stands.
int32_t MeleeVictimSpheres(CPed* victim, CColSphere* out, int32_t capacity)
{
    // In these poses the body is not where the upright collision model would put it. A dying ped
    // counts only while its fall animation runs.
    const bool onBones = victim->m_state == PED_STATE_FALL ||
                         (victim->m_state == PED_STATE_DIE && victim->m_pedFlags.fallAnimRunning) ||
                         victim->m_waitState == WAIT_SIT_IDLE || victim->m_waitState == WAIT_SUNBATHE_IDLE;
    if (!onBones) {
        const CColModel* model = victim->GetColModel();
        // A ped whose model is missing or has no spheres falls through to the bone spheres below.
        if (model && model->spheres && model->numSpheres > 0) {
            int32_t count = 0;
            for (int32_t i = 0; i < model->numSpheres && count < capacity; ++i, ++count) {
                out[count] = model->spheres[i];
                // The copy above keeps the radius and the other fields; only the centre has to be
                // moved from model space to the world.
                out[count].center = MultiplyMatrixVector(victim->m_matrix, model->spheres[i].center);
            }
            return count;
        }
    }
    return PedHitSpheresInWorld(victim, out, capacity);
}

}  // namespace

// 2. Peds ------------------------------------------------------------------------------

bool CWeapon::FireMelee(CEntity* attacker, const CVector& point)
{
    // Every path of this method returns true, so the result says nothing about a hit. A landed
    // blow shows in m_state instead.
    if (!attacker || !attacker->IsPed() || !CWeaponInfo::IsValidWeaponType(m_type))
        return true;
    auto* ped = static_cast<CPed*>(attacker);
    const CWeaponInfo& info = *GetInfo();
    const bool sharp = MeleeIsSharp(m_type);
    const bool chainsaw = m_type == WEAPONTYPE_CHAINSAW;
    CPed* localPlayer = GetLocalPlayerPed();
    const bool byLocalPlayer = ped == localPlayer;
    if (byLocalPlayer && MeleeBreaksGlass(m_type))
        CGlass::HitGlassAtPoint(ped, point.x, point.y, point.z, info.m_hitRadius);
    // Registered before any target is looked for, so a chainsaw swing that meets nothing raises it
    // too.
    if (byLocalPlayer && chainsaw)
        CEventList::RegisterEvent(kMeleeEventShot, EVENT_ENTITY_PED, ped, ped, 1000);

    // Read only at the end, where it keeps a wall or object from being recorded when something
    // else was struck.
    bool struck = false;  // a ped or a car took the blow
    // The loop doesn't stop at the first victim, so one swing can hurt several peds.
    for (int32_t i = 0; i < ped->m_nearbyPedCount && i < kMaxNearbyPeds; ++i) {
        CPed* victim = ped->m_nearbyPeds[i];
        if (!victim || victim == ped)
            continue;
        // Peds of the attacker's own type are spared unless sought as a target; the leader is
        // spared even then. One blow in 32 lands on them anyway.
        const bool spared = (victim->m_pedType == ped->m_pedType && victim != ped->m_seekTarget) || victim == ped->m_leader;
        if (spared && (GetRandomNumber() & 31) != 0)
            continue;
        if (victim->m_state == PED_STATE_DRIVING && m_type <= WEAPONTYPE_BRASSKNUCKLE)
            continue;
        const bool dead = victim->m_state == PED_STATE_DIE || victim->m_state == PED_STATE_DEAD;
        // A ped without collision is normally passed over, but the dying, the dead and those in
        // PED_STATE_DRIVING can still be struck.
        if (!victim->m_flags.usesCollision && !dead && victim->m_state != PED_STATE_DRIVING)
            continue;
        // Cheap rejection by the bounding sphere, before the individual spheres are built.
        if ((point - victim->GetPosition()).Magnitude() > victim->GetBoundRadius() + info.m_hitRadius)
            continue;
        CColSphere spheres[kMeleeMaxSpheres];
        const int32_t count = MeleeVictimSpheres(victim, spheres, kMeleeMaxSpheres);
        // Takes the first sphere within reach in array order, not the nearest. It points into this
        // pass's local array.
        const CColSphere* reached = nullptr;
        for (int32_t s = 0; s < count && !reached; ++s)
            if ((spheres[s].center - point).Magnitude() < info.m_hitRadius + spheres[s].radius)
                reached = &spheres[s];
        if (!reached || (victim->IsPlayer() && victim->m_state == PED_STATE_GETUP))
            continue;

        // Seven tenths of the way from the strike point to the sphere's centre. Only the blood
        // particles use it.
        const CVector hitPoint = point + (reached->center - point) * 0.7f;
        const CVector& from = ped->GetPosition();
        const CVector& to = victim->GetPosition();
        const int32_t q = victim->GetDirectionQuadrant(from.x - to.x, from.y - to.y);
        MeleeTakeCollisionSlot(ped, victim);

        // A bike rider is handed to the knock-off service and the pass ends here: the damage,
        // blood, hit state and event below are not reached, though the collision slot is already
        // taken.
        if (victim->m_inVehicle && victim->m_vehicle && victim->m_vehicle->m_vehicleType == VEHICLE_TYPE_BIKE) {
            CVehicle* bike = victim->m_vehicle;
            if (const auto knockOff = PedDamageServices_Get().knockOffRider)
                knockOff(bike, static_cast<uint32_t>(m_type), static_cast<uint32_t>(q), victim);
            CPed* answers = bike->m_driver ? bike->m_driver : bike->m_passengers[0];
            if (answers)
                CPed::ReactToAttack(answers, ped);
            continue;
        }

        const bool down = victim->m_state == PED_STATE_FALL || dead || victim->m_waitState == WAIT_SUNBATHE_IDLE;
        if (!dead) {
            CPed::ReactToAttack(victim, ped);
            victim->StartFightDefend(q, sharp && down ? HITLEVEL_GROUND : HITLEVEL_HIGH, 10.0f);
        }

        // Kept from before ApplyDamage so the knock-down test below can see whether this blow took
        // health across 30.
        const float healthBefore = victim->m_health;
        if (!dead) {
            float damage = static_cast<float>(info.m_damage);
            // The two bonuses don't stack. A damage of 20 becomes 70 while the attacking player's
            // time scale is active, whoever the victim is; otherwise a sharp weapon deals a player
            // 40.
            if (ped->IsPlayer() && static_cast<CPlayerPed*>(ped)->m_timeScaleActive)
                damage *= 3.5f;
            else if (sharp && victim->IsPlayer())
                damage *= 2.0f;
            victim->ApplyDamage(ped, static_cast<uint32_t>(m_type), PED_BODY_NONE, static_cast<uint32_t>(q), damage);
        }

        if (MeleeGoreOn()) {
            CVector velocity = reached->center - point;
            const float length = velocity.Magnitude();
            // Scales the direction to a length of about 0.316. When the point lies exactly on the
            // centre the vector stays zero, which avoids a division by zero.
            if (length > 0.0f)
                velocity = velocity * (1.0f / (length * std::sqrt(10.0f)));
            for (int32_t k = 0; k < 3; ++k)
                MeleeParticle(kMeleeParticleBlood, hitPoint, velocity);
            if (sharp)
                for (int32_t k = 0; k < 2; ++k)
                    MeleeParticle(kMeleeParticleBlood, hitPoint, velocity);
            if (info.m_animGroup == kMeleeAnimGroupBat)
                for (int32_t k = 0; k < 3; ++k)
                    MeleeParticle(kMeleeParticleBloodDrop, hitPoint,
                                  velocity + ped->m_matrix.at * 0.1f + ped->m_matrix.right * 0.05f);
        }

        // The push is levelled to the horizontal, its upward part being added separately. If both
        // stand on the same spot it stays zero and the victim is only lifted.
        CVector away = to - from;
        away.z = 0.0f;
        const float awayLength = away.Magnitude();
        if (awayLength > 0.0f)
            away = away * (1.0f / awayLength);
        // The state is read afresh after ApplyDamage, so a victim this blow sent into
        // PED_STATE_DIE is pushed here, as well as one already dying.
        if (victim->m_state == PED_STATE_DIE) {
            victim->m_pedFlags.standing = 0;
            const float side = chainsaw ? 1.0f : 5.0f;
            const float up = chainsaw ? 1.0f : 3.0f;
            victim->ApplyMoveForce(away.x * side, away.y * side, up);
        } else if (!dead && victim->m_state != PED_STATE_FALL && victim->m_health > 0.0f) {
            // True only for the blow that crosses 30: 40 to 25 drops the victim, 25 to 10 does
            // not, and neither does landing on exactly 30.
            const bool dropped = healthBefore > 30.0f && victim->m_health < 30.0f;
            const bool felling = (sharp || m_type == WEAPONTYPE_BRASSKNUCKLE) && !victim->IsPlayer();
            if (dropped || felling) {
                victim->m_pedFlags.standing = 0;
                const float side = chainsaw ? 2.0f : 5.0f;
                const float up = chainsaw ? 2.0f : 3.0f;
                victim->ApplyMoveForce(away.x * side, away.y * side, up);
                victim->KnockDown(sharp && victim->IsPlayer() ? 3000 : 1500, kMeleeKnockDownAnim + q, false);
                // Makes the victim the attacker's target, so a ped of the same type is no longer
                // spared by the next blow, unless it is the leader.
                ped->SetRef(ped->m_seekTarget, static_cast<CEntity*>(victim));
            }
        }

        m_state = WEAPONSTATE_HIT_LANDED;
        struck = true;
        // The chainsaw counts as cutting here although MeleeIsSharp leaves it out.
        const bool cuts = m_type == WEAPONTYPE_KNIFE || m_type == WEAPONTYPE_KATANA || chainsaw;
        CEventList::RegisterEvent(cuts ? kMeleeEventCut : kMeleeEventPedHit, EVENT_ENTITY_PED, victim, ped,
                                  kMeleeEventMs);
    }

    // 3. Cars ----------------------------------------------------------------------------
    CEntity* touched =
        CWorld::TestSphereAgainstWorld(point, info.m_hitRadius, ped, false, true, false, false, false, false);
    // The sphere test leaves the struck piece in a static, so it is copied at once, before another
    // test can overwrite it.
    const uint8_t piece = CWorld::ms_sphereTestPiece;
    if (touched && touched->IsVehicle() && static_cast<CVehicle*>(touched)->m_vehicleType == VEHICLE_TYPE_CAR) {
        auto* car = static_cast<CAutomobile*>(touched);
        m_state = WEAPONSTATE_HIT_LANDED;
        struck = true;
        if (byLocalPlayer)
            CEventList::RegisterEvent(kMeleeEventPedHit, EVENT_ENTITY_VEHICLE, car, ped, kMeleeEventMs);
        const float scale = car->m_handling ? car->m_handling->m_collisionDamageMult : 1.0f;
        // With a multiplier of 1 and a weapon damage of 40, a blow costs 0.4, or 0.03 with the
        // chainsaw. A car without handling data uses 1.
        const float amount = scale * static_cast<float>(info.m_damage) * (chainsaw ? 0.00075f : 0.01f);
        const float healthBefore = car->m_health;
        car->ApplyPieceDamage(piece, amount);
        if (chainsaw)
            MeleeChainsawSparks(point);
        // The attacker is credited only when the piece damage really lowered the car's health.
        if (car->m_health < healthBefore) {
            car->m_lastDamageWeapon = static_cast<uint8_t>(m_type);
            car->m_lastDamager = ped;
        }
        MeleeTakeCollisionSlot(ped, car);
        // The occupants answer only when the blow comes from the weapon the local player currently
        // holds.
        if (byLocalPlayer && &ped->GetWeapon() == this)
            MeleeCarOccupantsAnswer(car, ped);
    }

    // 4. The chainsaw on walls and things ------------------------------------------------
    if (!chainsaw)
        return true;
    CEntity* solid = CWorld::TestSphereAgainstWorld(point, info.m_hitRadius, ped, true, false, false, true, false, false);
    if (!solid)
        return true;
    MeleeChainsawSparks(point);
    // Sparks fly off a solid surface in any case, but it takes the hit state and collision slot
    // only when no ped or car was struck before it.
    if (!struck) {
        m_state = WEAPONSTATE_HIT_LANDED;
        MeleeTakeCollisionSlot(ped, solid);
    }
    if (solid->IsObject()) {
        auto* object = static_cast<CObject*>(solid);
        if (object->m_collisionDamageEffect >= kMeleeObjectDamageKindFirst)
            object->ApplyDamage(kMeleeChainsawObjectDamage);
    }
    return true;
}
