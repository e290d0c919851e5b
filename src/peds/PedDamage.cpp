// Ped damage: CPed::ApplyDamage and the body parts a hit takes off.
//  1. The seam and small helpers
//  2. Hits between players, refusals and scaling
//  3. The reaction: animation, blend and forced death
//  4. Armour, health and death on foot
//  5. Death in a vehicle
//  6. Body parts and bone queries
// The death itself (StartDying) is in PedStates.cpp; the vehicle's seats in
// src/vehicles/VehicleOccupants.cpp.

#include "src/peds/PedDamage.h"

#include <cmath>
#include <cstdio>

#include "platform/rw/Clump.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/Bones.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/DebugLog.h"
#include "src/core/HookRegistry.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/peds/PedStats.h"
#include "src/peds/WeaponInfo.h"
#include "src/vehicles/Vehicle.h"
#include "src/vehicles/VehicleOccupants.h"
#include "src/world/World.h"

// 1. The seam and small helpers ------------------------------------------------------------

namespace {

// The peds answer attacks themselves unless a test or host puts another answer in.
CPedDamageServices PedDamageDefaults()
{
    // Only the attack reaction gets a default. Each of the other hooks is tested before it is
    // called, so leaving one unset is allowed.
    CPedDamageServices defaults;
    defaults.reactToAttack = [](CPed* ped, CEntity* attacker) { CPed::ReactToAttack(ped, attacker); };
    return defaults;
}

CPedDamageServices gPedDamageServices = PedDamageDefaults();
GAME_HOOK_TABLE("CPedDamageServices", CPedDamageServices, gPedDamageServices, remotePlayerId, sendDamageReport,
                playerResetDone, bumpAggression, goreOn, addParticle, knockOffRider, carDriverHurt, reactToAttack);

// Animation ids of the reactions.
enum : int32_t {
    kDamageAnimShotFront = 13,
    kDamageAnimShotFace = 17,
    kDamageAnimShotStomach = 18,
    kDamageAnimShotArmL = 19,
    kDamageAnimShotArmR = 20,
    kDamageAnimShotLegL = 21,
    kDamageAnimShotLegR = 22,
    kDamageAnimKnockLeft = 23,
    kDamageAnimKnockRight = 24,
    kDamageAnimSkidFront = 25,
    kDamageAnimSpinR = 26,
    kDamageAnimSkidBack = 27,
    kDamageAnimSpinL = 28,
    kDamageAnimFloorHit = 37,
    kDamageAnimFloorHitFront = 43,
    kDamageAnimRollOut = 139,
    kDamageAnimDrown = 160,
};

// Association flags the fall and get-up reactions look for.
enum : uint32_t { kDamageAssocPartial = 0x10, kDamageAssocFrontDown = 0x1000 };

enum : int32_t { kDamageParticleBloodSpurt = 76, kDamageParticleBlood = 7 };

// The status of a car whose dead driver leaves it braking to a stop.
enum : uint8_t { kPedDamageVehicleStopping = 11 };

bool PedDamageIsLocalPlayer(const CEntity* entity)
{
    // The null test keeps a hit without an attacker from matching when there is no local player
    // either. The addresses are compared raw, so this relies on CEntity sitting at the start of
    // the player object.
    return entity && static_cast<const void*>(entity) == static_cast<const void*>(GetLocalPlayerPed());
}

bool PedDamageIsLocalPlayerOrVehicle(const CEntity* entity)
{
    return entity && (PedDamageIsLocalPlayer(entity) ||
                      static_cast<const void*>(entity) == static_cast<const void*>(GetLocalPlayerVehicle()));
}

CPlayerInfo* PedDamageLocalPlayerInfo()
{
    // The focus index can be out of range, so every caller has to cope with a null result.
    if (CPlayerInfo::FocusPlayer < 0 || CPlayerInfo::FocusPlayer >= kPlayerInfoCount)
        return nullptr;
    return &CPlayerInfo::Players[CPlayerInfo::FocusPlayer];
}

int32_t PedDamageRemoteId(const CPed* ped)
{
    // Without the hook every ped gives -1, so ApplyDamage handles hits between players like any
    // other hit.
    return gPedDamageServices.remotePlayerId ? gPedDamageServices.remotePlayerId(ped) : -1;
}

// A missing hook counts as gore on.
bool PedDamageGoreOn() { return !gPedDamageServices.goreOn || gPedDamageServices.goreOn(); }

rw::Clump* PedDamageClump(CPed* ped)
{
    // The cast is valid only for a clump. Any other render object gives null, which callers treat
    // as having no animations to look at.
    return ped->m_rwObject && ped->m_rwObject->type == rw::OBJTYPE_CLUMP ? reinterpret_cast<rw::Clump*>(ped->m_rwObject)
                                                                         : nullptr;
}

// The knock-back of a hit from a side: 0 front, 1 left, 2 back, 3 right.
int32_t PedDamageAnimByDirection(uint32_t direction)
{
    switch (direction) {
    case 0: return kDamageAnimSkidFront;
    case 1: return kDamageAnimSpinR;
    case 2: return kDamageAnimSkidBack;
    case 3: return kDamageAnimSpinL;
    default: return kDamageAnimShotFront;
    }
}

void PedDamageCountKill(bool killerIsLocalPlayer)
{
    if (!killerIsLocalPlayer)
        return;
    if (CPlayerInfo* info = PedDamageLocalPlayerInfo()) {
        info->hitCount += 10;
        info->killWeight += 5.0f;
    }
}

// What the reaction step decides.
struct PedDamageReaction
{
    // These defaults stand unless a branch of the choice overwrites them. The first three values
    // are what StartDying receives if the hit kills.
    int32_t anim = kDamageAnimShotFront;
    float delta = 4.0f;
    float speed = 0.0f;
    // Kills the ped on foot or in a seat, however much health the damage would have left.
    bool forceDeath = false;
    // The ped is proof against this cause. ApplyDamage then returns before armour or health is
    // touched.
    bool refused = false;
};

}  // namespace

void PedDamageServices_Set(const CPedDamageServices* services)
{
    // The table is copied, so the caller's struct need not outlive the call. Null puts the
    // defaults back.
    gPedDamageServices = services ? *services : PedDamageDefaults();
    // A table without an attack reaction gets the default one, so switching the reaction off takes
    // a function that does nothing, not an empty entry.
    if (!gPedDamageServices.reactToAttack)
        gPedDamageServices.reactToAttack = PedDamageDefaults().reactToAttack;
}

const CPedDamageServices& PedDamageServices_Get() { return gPedDamageServices; }

// 2. Hits between players, refusals and scaling ---------------------------------------------

namespace {

// The remote player on the other side of a hit that involves the local player, or -1.
int32_t PedDamageOtherRemotePlayer(CPed* victim, CEntity* damager, bool* taken)
{
    // Our own ped, also while a remote player's control step holds the focus.
    const CEntity* local = reinterpret_cast<const CEntity*>(GetOwnPlayerPed());
    // Returning -1 means the hit is worked out here. `taken` is written only on the paths that
    // find our own ped in the hit.
    if (!damager || !local)
        return -1;
    if (victim == local) {
        // For a vehicle the driver answers for the hit; passengers are not looked at.
        const CPed* other = nullptr;
        if (damager->IsPed() && static_cast<CPed*>(damager)->IsPlayer())
            other = static_cast<CPed*>(damager);
        else if (damager->IsVehicle() && static_cast<CVehicle*>(damager)->m_driver &&
                 static_cast<CVehicle*>(damager)->m_driver->IsPlayer())
            other = static_cast<CVehicle*>(damager)->m_driver;
        *taken = true;
        // Our own ped can be the driver of the vehicle that hit him, and such a hit must not be
        // reported as coming from another player.
        return other && other != victim ? PedDamageRemoteId(other) : -1;
    }
    if (damager == local && victim->IsPlayer()) {
        *taken = false;
        return PedDamageRemoteId(victim);
    }
    return -1;
}

// Reaction to a bullet of cause `cause` (a bullet cause, the victim not bullet-proof).
void PedDamageBulletReaction(CPed* victim, uint32_t cause, uint32_t bodyPart, uint32_t direction,
                             PedDamageReaction& r)
{
    // Players and peds with this flag return before the limb code, so a bullet neither takes a
    // part off nor forces their death. Only the pump shotgun's animation follows the side of the
    // hit.
    if (victim->IsPlayer() || victim->m_pedFlags.noBodyPartDamage) {
        r.anim = cause == WEAPONTYPE_SHOTGUN ? PedDamageAnimByDirection(direction) : kDamageAnimShotFront;
        return;
    }
    bool limbShot;
    switch (cause) {
    case WEAPONTYPE_AK47:
    case WEAPONTYPE_M4:
    case WEAPONTYPE_SNIPERRIFLE:
    case WEAPONTYPE_SNIPERRIFLE_ALT:
        limbShot = true;
        break;
    case WEAPONTYPE_SHOTGUN:
        // The low three bits are zero for one value in eight, such as 8 or 16. The other seven
        // throw the ped according to the side he was hit from.
        limbShot = (GetRandomNumber() & 7) == 0;
        if (!limbShot) {
            r.anim = PedDamageAnimByDirection(direction);
            return;
        }
        break;
    default:
        // One value in sixteen goes for the limb; the rest play the plain front reaction.
        limbShot = (GetRandomNumber() & 15) == 0;
        break;
    }
    if (!limbShot) {
        r.anim = kDamageAnimShotFront;
        return;
    }
    // Stays -1 for the torso and unknown parts. They still get an animation but lose nothing, so
    // the death is not forced.
    int32_t node = -1;
    switch (bodyPart) {
    case PED_BODY_TORSO: r.anim = kDamageAnimShotStomach; break;
    case PED_BODY_LEFT_ARM: node = kPedNodeLeftUpperArm; r.anim = kDamageAnimShotArmL; break;
    case PED_BODY_RIGHT_ARM: node = kPedNodeRightUpperArm; r.anim = kDamageAnimShotArmR; break;
    case PED_BODY_LEFT_LEG: node = kPedNodeLeftThigh; r.anim = kDamageAnimShotLegL; break;
    case PED_BODY_RIGHT_LEG: node = kPedNodeRightThigh; r.anim = kDamageAnimShotLegR; break;
    case PED_BODY_HEAD: node = kPedNodeHead; r.anim = kDamageAnimShotFace; break;
    default: r.anim = kDamageAnimShotFront; break;
    }
    if (node >= 0) {
        victim->RemoveBodyPart(node);
        // A ped with 100 health hit in the left arm for 10 dies here, though 90 would be left.
        // This is set even when RemoveBodyPart returns early because gore is off.
        r.forceDeath = true;
    }
}

void PedDamageVehicleReaction(CPed* victim, CEntity* damager, uint32_t cause, uint32_t bodyPart,
                              PedDamageReaction& r)
{
    // A ped already diving away gets the sideways knocks in place of the two spins.
    const bool diving = victim->m_state == PED_STATE_DIVE_AWAY;
    switch (GetRandomNumber() & 3) {
    case 0: r.anim = kDamageAnimSkidFront; break;
    case 1: r.anim = diving ? kDamageAnimKnockLeft : kDamageAnimSpinR; break;
    // The only one of the four random outcomes that looks at the body part.
    case 2:
        r.anim = bodyPart == PED_BODY_LEFT_ARM                                          ? kDamageAnimKnockLeft
                 : bodyPart == PED_BODY_TORSO || bodyPart == PED_BODY_RIGHT_ARM ? kDamageAnimKnockRight
                                                                                 : kDamageAnimSkidBack;
        break;
    default: r.anim = diving ? kDamageAnimKnockRight : kDamageAnimSpinL; break;
    }
    // Without a damager or a body part the blend values stay at their defaults of 4 and 0.
    if (!damager || bodyPart == PED_BODY_NONE)
        return;
    float s = 0.0f;
    // Only these kinds are cast to CPhysical to read a move speed. Anything else counts as
    // standing still, which gives a delta of 4.
    if (damager->IsPed() || damager->IsVehicle() || damager->IsObject()) {
        const CVector& v = static_cast<CPhysical*>(damager)->m_moveSpeed;
        s = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    }
    // A move speed of 0.5 gives a delta of 8 with speed left at 0 for a vehicle hit. For being run
    // over it gives a delta of 10 and a speed of 9.
    if (cause == DAMAGE_CAUSE_VEHICLE) {
        r.delta = 4.0f + 8.0f * s;
    } else {
        r.delta = 4.0f + 12.0f * s;
        r.speed = 1.0f + 16.0f * s;
    }
}

// The explosion's gore: random bits pick the parts that come off.
void PedDamageBlowApart(CPed* victim, float damage, PedDamageReaction& r)
{
    // Parts come off only if the blast will kill by the same limit ApplyDamage uses, less than 1
    // health left. With 50 health and 20 armour, 69 damage takes nothing off and 69.5 does.
    if (!PedDamageGoreOn() || victim->IsPlayer() || victim->m_inVehicle ||
        !(damage + 1.0f > victim->m_health + victim->m_armour))
        return;
    // One number decides all five parts, a bit for each. A value ending in binary 00101 takes the
    // left upper arm and the head, and one ending in five zeros takes nothing.
    const int32_t bits = GetRandomNumber();
    static const int32_t kBlownNodes[5] = {kPedNodeLeftUpperArm, kPedNodeRightThigh, kPedNodeHead,
                                           kPedNodeRightUpperArm, kPedNodeLeftThigh};
    for (int32_t bit = 0; bit < 5; ++bit)
        if (bits & (1 << bit))
            victim->RemoveBodyPart(kBlownNodes[bit]);
    // Read back from the flag because RemoveBodyPart may decline, for instance when the bone has
    // no frame.
    r.forceDeath = victim->m_pedFlags.componentRemoved;
}

// 3. The reaction: animation, blend and forced death --------------------------------------

PedDamageReaction PedDamageChooseReaction(CPed* victim, CEntity* damager, uint32_t cause, uint32_t bodyPart,
                                          uint32_t direction, float damage)
{
    PedDamageReaction r;
    rw::Clump* clump = PedDamageClump(victim);
    // A falling ped returns before the switch on the cause, so neither the proof flags nor the
    // limb code applies to him.
    if (victim->m_state == PED_STATE_FALL) {
        CAnimBlendAssociation* a = clump ? RpAnimBlendClumpGetAssociationByFlag(clump, kDamageAssocPartial) : nullptr;
        if (!a) {
            r.anim = kDamageAnimShotFront;
        } else if (a->flags & ASSOC_RUNNING) {
            // A fall animation that is blending in or holding is left to play, so no new one is
            // chosen. A negative delta means it is fading out, and a new reaction may start.
            r.anim = a->blendDelta >= 0.0f ? int32_t{kNoAnim} : int32_t{kDamageAnimShotFront};
        } else {
            // The fall has stopped running, so the ped is on the ground and gets a floor hit. The
            // flag on the association tells which way he lies.
            r.anim = (a->flags & kDamageAssocFrontDown) ? kDamageAnimFloorHitFront : kDamageAnimFloorHit;
            r.delta = 8.0f;
            r.speed = 0.5f;
        }
        return r;
    }
    // While getting up, a ped counts as lying as long as his head is low. With his position at z
    // 10, a head at 9.6 is below the 9.7 limit and gives a floor hit. A missing head matrix also
    // counts as low.
    if (victim->m_state == PED_STATE_GETUP && !victim->IsHeadAbove(-0.3f)) {
        const bool front = clump && RpAnimBlendClumpGetAssociationByFlag(clump, kDamageAssocFrontDown);
        r.anim = front ? kDamageAnimFloorHitFront : kDamageAnimFloorHit;
        r.delta = 8.0f;
        r.speed = 0.5f;
        return r;
    }

    const CEntityFlags& proof = victim->m_flags;
    switch (cause) {
    case WEAPONTYPE_UNARMED:
    case WEAPONTYPE_BRASSKNUCKLE:
        // The animation is chosen even when the hit is refused. That does no harm, since the
        // caller drops the whole result.
        r.refused = proof.bit28;
        r.anim = PedDamageAnimByDirection(direction);
        break;
    case WEAPONTYPE_GOLFCLUB:
    case WEAPONTYPE_NIGHTSTICK:
    case WEAPONTYPE_KNIFE:
    case WEAPONTYPE_BASEBALLBAT:
    case WEAPONTYPE_SHOVEL:
    case WEAPONTYPE_POOLCUE:
    case WEAPONTYPE_KATANA:
    case WEAPONTYPE_CHAINSAW:
        r.refused = proof.bit28;
        // The local player check comes first because it is what makes the cast to CPed valid.
        if (PedDamageIsLocalPlayer(damager) && static_cast<CPed*>(damager)->m_fightMove == 16)
            r.anim = kDamageAnimShotFace;
        else if (PedDamageIsLocalPlayer(damager) && static_cast<CPed*>(damager)->m_fightMove == 17)
            r.anim = kDamageAnimShotStomach;
        else
            r.anim = PedDamageAnimByDirection(direction);
        break;
    case WEAPONTYPE_GRENADE:
    case WEAPONTYPE_RLAUNCHER:
    case DAMAGE_CAUSE_EXPLOSION:
        r.refused = proof.bit17;
        // This has to wait for the proof test: it changes the ped at once, and a later refusal
        // would not put the parts back.
        if (!r.refused)
            PedDamageBlowApart(victim, damage, r);
        r.anim = PedDamageAnimByDirection(direction);
        break;
    case WEAPONTYPE_MOLOTOV:
        r.refused = proof.bit17;
        r.anim = PedDamageAnimByDirection(direction);
        break;
    case WEAPONTYPE_PISTOL:
    case WEAPONTYPE_SHOTGUN:
    case WEAPONTYPE_SAWNOFF:
    case WEAPONTYPE_SPAS12:
    case WEAPONTYPE_MICRO_UZI:
    case WEAPONTYPE_MP5:
    case WEAPONTYPE_AK47:
    case WEAPONTYPE_M4:
    case WEAPONTYPE_TEC9:
    case WEAPONTYPE_COUNTRYRIFLE:
    case WEAPONTYPE_SNIPERRIFLE:
    case WEAPONTYPE_MINIGUN:
    case WEAPONTYPE_SNIPERRIFLE_ALT:
    case DAMAGE_CAUSE_BULLET:
        r.refused = proof.bit25;
        // As with explosions, a bullet-proof ped must not reach code that can take a limb off.
        if (!r.refused)
            PedDamageBulletReaction(victim, cause, bodyPart, direction, r);
        break;
    case WEAPONTYPE_FTHROWER:
        r.refused = proof.bit26;
        r.anim = kDamageAnimShotFront;
        break;
    case DAMAGE_CAUSE_VEHICLE:
    case DAMAGE_CAUSE_RUN_OVER:
        r.refused = proof.bit27;
        if (!r.refused)
            PedDamageVehicleReaction(victim, damager, cause, bodyPart, r);
        break;
    // No proof flag is read for drowning. ApplyDamage has already turned away peds that cannot
    // drown.
    case DAMAGE_CAUSE_DROWNING:
        r.anim = kDamageAnimDrown;
        break;
    case DAMAGE_CAUSE_FALL:
        r.refused = proof.bit27;
        r.anim = PedDamageAnimByDirection(direction);
        break;
    default:
        r.anim = kDamageAnimShotFront;
        break;
    }
    return r;
}

}  // namespace

// 4. Armour, health and death on foot ------------------------------------------------------

namespace {
bool PedDamageDieInVehicle(CPed* victim, CEntity* damager, uint32_t cause, uint32_t direction,
                           const PedDamageReaction& r);
}

// True means a death on foot, by drowning in a seat or on a bike. False covers refused hits, hits
// survived and deaths in other vehicles. Most refusals come before the reaction is chosen, because
// choosing it can already remove body parts.
bool CPed::ApplyDamage(CEntity* damager, uint32_t weaponType, uint32_t bodyPart, uint32_t direction, float amount)
{
    // The causes and parts come from the server too: nothing past the known ones is used.
    if (weaponType > kDamageCauseLast || bodyPart > kPedBodyPartLast) {
        DebugLog("[Error]: Damage of cause %u on body part %u refused, Ped\n", weaponType, bodyPart);
        return false;
    }
    // A NaN would fail the comparisons below, including the one that lets the ped survive, and so
    // end as a death.
    if (!std::isfinite(amount))
        return false;

    // The server decides fights between players: such a hit only goes there.
    bool taken = false;
    const int32_t otherPlayer = PedDamageOtherRemotePlayer(this, damager, &taken);
    // The hit is dropped here even when no report hook is set, so neither side's health changes
    // locally.
    if (otherPlayer >= 0) {
        if (gPedDamageServices.sendDamageReport)
            gPedDamageServices.sendDamageReport(taken, otherPlayer, weaponType, bodyPart, amount);
        return false;
    }

    CPlayerInfo* info = PedDamageLocalPlayerInfo();
    const bool victimIsLocal = PedDamageIsLocalPlayer(this);
    // Uses the raw amount, before scaling, and runs before the refusals below, so a hit that is
    // later refused still counts.
    if (amount > 3.0f && PedDamageIsLocalPlayer(damager) && !victimIsLocal && info)
        ++info->hitCount;

    if (victimIsLocal) {
        if (gPedDamageServices.playerResetDone && !gPedDamageServices.playerResetDone(this))
            return false;  // frozen
        if ((weaponType == WEAPONTYPE_FTHROWER || weaponType == WEAPONTYPE_MOLOTOV) && info && info->fireProof)
            return false;
        if (gPedDamageServices.bumpAggression)
            gPedDamageServices.bumpAggression(this);
    }

    // A ped who is dying or dead must not be started on his death a second time.
    if (m_state == PED_STATE_DIE || m_state == PED_STATE_DEAD)
        return false;
    if (weaponType == DAMAGE_CAUSE_DROWNING && !m_pedFlags.canDrown)
        return false;
    // A ped without collision cannot be hit, with two exceptions: drowning, and a ped driving in a
    // vehicle, who can be hurt in his seat.
    if (!m_flags.usesCollision && weaponType != DAMAGE_CAUSE_DROWNING &&
        !(m_inVehicle && m_vehicle && m_state == PED_STATE_DRIVING))
        return false;
    // With this flag, only the local player, his vehicle, drowning and explosions can hurt the
    // ped.
    if (m_flags.bit29 && !PedDamageIsLocalPlayerOrVehicle(damager) && weaponType != DAMAGE_CAUSE_DROWNING &&
        weaponType != DAMAGE_CAUSE_EXPLOSION)
        return false;

    // A hit of 30 costs a player 9.9. Another ped takes it times the scale in his stats, so 45 at
    // a scale of 1.5, or unchanged if he has no stats.
    float damage = IsPlayer() ? amount * 0.33f : amount * (m_pedStats ? m_pedStats->m_damageTakenScale : 1.0f);

    if (!IsPlayer() && (weaponType == WEAPONTYPE_KNIFE || weaponType == WEAPONTYPE_POOLCUE ||
                        weaponType == WEAPONTYPE_KATANA || weaponType == WEAPONTYPE_CHAINSAW))
        m_bleedCounter = 200;

    // Gets the scaled damage before armour is taken off, because the explosion check compares it
    // with health and armour together.
    const PedDamageReaction r = PedDamageChooseReaction(this, damager, weaponType, bodyPart, direction, damage);
    if (r.refused)
        return false;

    // Armour first (never against drowning).
    if (weaponType != DAMAGE_CAUSE_DROWNING && m_armour != 0.0f) {
        if (victimIsLocal && info)
            info->lastArmourDamageTime = CTimer::GetTimeInMilliseconds();
        // With 20 armour, a hit of 30 uses up the armour and passes 10 on to health. When the two
        // are equal, both end at zero.
        if (m_armour > damage) {
            m_armour -= damage;
            damage = 0.0f;
        } else {
            damage -= m_armour;
            m_armour = 0.0f;
        }
    }
    // A hit the armour soaked up entirely leaves the last weapon and attacker as they were.
    if (damage > 0.0f) {
        if (victimIsLocal && info)
            info->lastHealthDamageTime = CTimer::GetTimeInMilliseconds();
        m_lastDamageWeapon = static_cast<uint8_t>(weaponType);
        SetRefSlot(&m_lastDamageEntity, damager);
    }

    // A ped rolling out of a vehicle is never killed by the landing.
    rw::Clump* clump = PedDamageClump(this);
    if (weaponType == DAMAGE_CAUSE_FALL && clump && RpAnimBlendClumpGetAssociation(clump, kDamageAnimRollOut)) {
        // From 100 health a landing of 97 would leave 3, so health is set to 5 instead. A ped with
        // 4 health keeps his 4. Landings that leave 5 or more are subtracted normally below.
        if (m_health >= 1.0f && m_health - damage < 5.0f) {
            if (m_health > 5.0f)
                m_health = 5.0f;
            return false;
        }
    }

    // The limit is 1, not 0: from 10 health a hit of 9 leaves 1 and the ped lives, while 9.5
    // kills.
    if (m_health - damage >= 1.0f && !r.forceDeath) {
        m_health -= damage;
        return false;
    }

    // Health has not been lowered yet; the vehicle code sets it itself, depending on the vehicle
    // and its speed.
    if (m_inVehicle)
        return PedDamageDieInVehicle(this, damager, weaponType, direction, r);

    m_health = 0.0f;
    StartDying(r.anim, r.delta, r.speed);
    // On foot, being killed by the local player's vehicle counts as his kill too.
    if (PedDamageIsLocalPlayerOrVehicle(damager)) {
        PedDamageCountKill(true);
        SetRef(m_threatPed, reinterpret_cast<CPed*>(GetLocalPlayerPed()));
    }
    if (weaponType == DAMAGE_CAUSE_DROWNING)
        m_pedFlags.inAir = false;
    return true;
}

// 5. Death in a vehicle ---------------------------------------------------------------------

// Health set to nothing in a seat (the server's set-health call) is no hit: the ped dies in
// his seat as a drowning occupant does, with no animation, the car he drives stopping (a car
// someone else drives is left to its driver). Dead, the net game reports it; a player then
// respawns.
void CPed::DieInSeat()
{
    m_health = 0.0f;
    // Only a car driven by the local player gets the stopping status; for any other ped in a seat
    // the vehicle is left alone.
    if (m_vehicle && m_vehicle->m_driver == this && PedDamageIsLocalPlayer(this))
        m_vehicle->SetStatus(kPedDamageVehicleStopping);
    StartDying(kNoAnim, 4.0f, 0.0f);
}

namespace {

bool PedDamageDieInVehicle(CPed* victim, CEntity* damager, uint32_t cause, uint32_t direction,
                           const PedDamageReaction& r)
{
    CVehicle* vehicle = victim->m_vehicle;
    if (cause == DAMAGE_CAUSE_DROWNING) {
        victim->m_health = 0.0f;
        if (vehicle && PedDamageIsLocalPlayer(victim))
            vehicle->SetStatus(11);
        victim->StartDying(kNoAnim, 4.0f, 0.0f);
        return true;
    }
    // The ped is flagged as in a vehicle but has none to die in, so he is kept alive at 1 health.
    if (!vehicle) {
        victim->m_health = 1.0f;
        return false;
    }

    const bool onBike = vehicle->m_vehicleType == VEHICLE_TYPE_BIKE;
    if (onBike) {
        // StartDying is not called here for a bike; taking the rider off is left to the hook.
        victim->m_health = 0.0f;
        if (gPedDamageServices.knockOffRider)
            gPedDamageServices.knockOffRider(vehicle, cause, direction, victim);
    } else {
        if (vehicle->GetVehicleKind() == VEHICLE_KIND_CAR && vehicle->m_driver == victim) {
            // Only a car still in the plain AI state changes, so further hits do not start its
            // timers again.
            if (vehicle->GetStatus() == VEHICLE_STATUS_AI) {
                vehicle->SetStatus(VEHICLE_STATUS_AI_HIT);
                vehicle->InitTimers();
            }
            if (gPedDamageServices.carDriverHurt)
                gPedDamageServices.carDriverHurt(vehicle);
        }
        // In a slow enough car the victim is not killed here. He is left with 1 health and false
        // is returned, so he is still alive to carry out the objective.
        if (vehicle->IsSlowEnoughToExit(false)) {
            VehiclePed_SetObjective(victim, 38, vehicle);  // leave the car and die
        } else {
            victim->m_health = 0.0f;
            if (vehicle->m_driver == victim)
                vehicle->SetStatus(VEHICLE_STATUS_ABANDONED);
            victim->StartDying(r.anim, r.delta, r.speed);
            // Inside a car only a hit by the local ped himself counts as a kill, not one by his
            // vehicle, and killing himself does not count.
            PedDamageCountKill(PedDamageIsLocalPlayer(damager) && damager != victim);
        }
    }

    if (damager) {
        if (gPedDamageServices.reactToAttack) {
            // The driver is kept apart from the passenger list, so he is told separately below.
            // The victim is left out in both places.
            for (CPed* occupant : vehicle->m_passengers)
                if (occupant && occupant != victim)
                    gPedDamageServices.reactToAttack(occupant, damager);
            if (vehicle->m_driver && vehicle->m_driver != victim)
                gPedDamageServices.reactToAttack(vehicle->m_driver, damager);
        }
        if (PedDamageIsLocalPlayerOrVehicle(damager))
            victim->SetRef(victim->m_threatPed, reinterpret_cast<CPed*>(GetLocalPlayerPed()));
    }
    if (onBike)
        return true;
    victim->m_health = 1.0f;
    return false;
}

}  // namespace

// 6. Body parts and bone queries ------------------------------------------------------------

void CPed::RemoveBodyPart(int32_t node)
{
    // The range is tested first so that the frame lookup cannot read outside the array. Node 0 is
    // refused as well.
    if (node < 1 || node >= kNumPedBones || !m_boneFrames[node]) {
        std::printf("Trying to remove ped component\n");
        return;
    }
    // With gore off the flag stays unset too, so an explosion does not force a death through it.
    if (!PedDamageGoreOn())
        return;
    const auto& hooks = CWorld::ms_processHooks;
    // Only the blood depends on the ped being on screen; the part is marked as removed either way.
    // A missing screen test counts as visible.
    if ((!hooks.isOnScreen || hooks.isOnScreen(this)) && gPedDamageServices.addParticle) {
        CVector at = GetPosition();
        GetBonePosition(m_boneAim, at, node);
        gPedDamageServices.addParticle(kDamageParticleBloodSpurt, at, CVector(0.0f, 0.0f, 0.0f), 0.1f);
        for (int32_t i = 0; i < 16; ++i)
            gPedDamageServices.addParticle(kDamageParticleBlood, at, CVector(0.0f, 0.0f, 0.03f), 0.0f);
    }
    m_pedFlags.componentRemoved = true;
    // There is room for one node, so when an explosion takes several parts the last one removed is
    // the one remembered.
    m_removedComponent = static_cast<uint8_t>(node);
}

bool CPed::IsHeadAbove(float offset)
{
    const rw::Matrix* head = GetBoneMatrix(ConvertPedNode2BoneTag(kPedNodeHead));
    // False also when the head bone has no matrix, so callers cannot tell a low head from a
    // missing one.
    return head && head->pos.z > GetPosition().z + offset;
}

void CPed::TransformToNode(CVector& point, int32_t node)
{
    // On a node outside 1 to 18, or one without a matrix, the point is left as it came in, still
    // in the bone's own space.
    if (node < 1 || node > 18)
        return;
    const rw::Matrix* m = GetBoneMatrix(ConvertPedNode2BoneTag(node));
    if (!m)
        return;
    // Each result needs all three old coordinates, so they are copied before the point is
    // overwritten. For example, (1, 0, 0) becomes the bone's position plus its right axis.
    const CVector p = point;
    point = CVector(m->right.x * p.x + m->up.x * p.y + m->at.x * p.z + m->pos.x,
                    m->right.y * p.x + m->up.y * p.y + m->at.y * p.z + m->pos.y,
                    m->right.z * p.x + m->up.z * p.y + m->at.z * p.z + m->pos.z);
}
