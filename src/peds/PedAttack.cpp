// Using the weapon in hand (the attack state) and pointing a gun (the aim state): the
// gun's stance animations, the fire animation with its loop and fire times, the frame in
// which the weapon fires (CWeapon::Fire does the firing), melee blows chained while the
// attack is held, and the reload. Times are the weapon's, in seconds of its animation;
// game times in ms. mainThread only.
//
// 1. Helpers
// 2. Aiming and the gun's stance
// 3. Starting an attack
// 4. The attack's frame
// 5. Finishing and clearing

#include <cmath>

#include "platform/rw/Clump.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/animation/AnimManager.h"
#include "src/animation/Bones.h"
#include "src/animation/RpAnimBlend.h"
#include "src/audio/DMAudio.h"
#include "src/camera/Cam.h"
#include "src/camera/Camera.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/peds/FightData.h"
#include "src/peds/Ped.h"
#include "src/peds/PedDamage.h"
#include "src/peds/PedStats.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/Weapon.h"
#include "src/peds/WeaponInfo.h"
#include "src/renderer/SpecialFX.h"
#include "src/world/Object.h"
#include "src/world/World.h"
#include "streaming/ColPoint.h"

// 1. Helpers --------------------------------------------------------------------------

namespace {

// Several ids serve twice. 245 and 246 are the standing and crouched fire of a gun but the two
// alternating blows of a melee weapon. 247 is a reload, yet also the blow SetAttack starts for
// fists and the fire animation of weapons with kAttackFlagFireWithReload.
enum : uint32_t {
    kAttackAnimIdleStance = 3,
    kAttackAnimGroundAttack = 69,
    kAttackAnimCrouch = 163,
    kAttackAnimGunLower = 177,
    kAttackAnimGunStand = 178,
    kAttackAnimFire = 245,
    kAttackAnimFireCrouched = 246,
    kAttackAnimReload = 247,
    kAttackAnimReloadCrouched = 248,
    kAttackAnimFireOther = 249,
};
enum : uint32_t {
    kAttackFlagTargeting = 0x1,
    kAttackFlagArmAims = 0x2,
    kAttackFlagFireWithReload = 0x100,
    kAttackFlagReloadPair = 0x1000,
    kAttackFlagCrouchedSet = 0x2000,
    kAttackFlagResumeAfterReload = 0x4000,
};
enum : int32_t { kAttackSoundEnd = 59, kAttackSoundBlowLanded = 52, kAttackSoundPunchLanded = 48 };
enum : int32_t { kAttackStyleAttack1 = 0, kAttackStyleAttack2 = 1, kAttackStyleGround = 3 };

// Null when the ped has no render object or one of another type; the helpers below pass that on as
// "no animation".
rw::Clump* AttackClump(CPed* ped)
{
    return ped->m_rwObject && ped->m_rwObject->type == rw::OBJTYPE_CLUMP ? reinterpret_cast<rw::Clump*>(ped->m_rwObject)
                                                                        : nullptr;
}

CAnimBlendAssociation* AttackAnim(CPed* ped, uint32_t id)
{
    rw::Clump* clump = AttackClump(ped);
    return clump ? RpAnimBlendClumpGetAssociation(clump, id) : nullptr;
}

// Refuses with null when the group's animation block is not loaded, so a result must be tested
// before use.
CAnimBlendAssociation* AttackBlend(CPed* ped, int32_t group, uint32_t id, float delta)
{
    rw::Clump* clump = AttackClump(ped);
    return clump && CPed::IsAnimGroupLoaded(group) ? CAnimManager::BlendAnimation(clump, group, id, delta) : nullptr;
}

// The raised-gun pose comes in beside the fire animation: added rather than blended, so
// that the fire animation it shares the upper body with is not faded for it.
CAnimBlendAssociation* AttackAddGunStand(CPed* ped, float amount, float delta)
{
    rw::Clump* clump = AttackClump(ped);
    CAnimBlendAssociation* stand = clump ? CAnimManager::AddAnimation(clump, 0, kAttackAnimGunStand) : nullptr;
    // The caller picks how it enters: SetWeaponStance passes 1.0 and 0.0 for full weight at once,
    // SetAttack 0.0 and 8.0 for a rise from nothing.
    if (stand)
        stand->SetBlend(amount, delta);
    return stand;
}

// An association on its way out is still attached and still found by id, so the stance code treats
// it as absent with this test.
bool AttackFading(const CAnimBlendAssociation* a) { return a->blendDelta < 0.0f; }

// False without a hierarchy, since there is no length to compare with.
bool AttackAtEnd(const CAnimBlendAssociation* a)
{
    return a->hierarchy && a->currentTime >= a->hierarchy->m_totalLength;
}

// An invalid weapon type falls back to the entry of type 0, which lets callers use the result
// without a test.
const CWeaponInfo* AttackInfo(CPed* ped)
{
    const int32_t type = ped->GetWeapon().m_type;
    return CWeaponInfo::IsValidWeaponType(type) ? CWeaponInfo::GetWeaponInfo(type) : CWeaponInfo::GetWeaponInfo(0);
}

// The second float of a fight style's attack record: a melee weapon's loop end.
float AttackStyleEnd(const CWeaponInfo& info, int32_t attack, float fallback)
{
    // A weapon without a fight style uses the caller's fallback, its own loop end.
    const CFightStyle* style = CFightStyle::Get(info.m_fightStyle);
    return style ? style->m_attacks[attack].m_times[1] : fallback;
}

// Both flags are needed: ducking alone is a plain duck, from which SetAttack refuses to start.
bool AttackCrouched(const CPed* ped) { return ped->m_pedFlags.ducking && ped->m_pedFlags.crouchWalk; }

// A negative audio entity means the ped has no sound source, and the event is dropped.
void AttackSound(CPed* ped, int32_t event, float parameter)
{
    if (ped->m_audioEntity >= 0)
        DMAudio::Instance().QueueEntitySound(ped->m_audioEntity, event, parameter);
}

bool AttackIsLocalPlayer(const CPed* ped) { return ped && ped == GetLocalPlayerPed(); }

}  // namespace

// Goes from the group to its block's name, from there to the block, and counts a missing name or
// block as not loaded.
bool CPed::IsAnimGroupLoaded(int32_t group)
{
    const char* name = CAnimManager::GetAnimBlockName(group);
    const CAnimBlock* block = name ? CAnimManager::GetAnimBlock(CAnimManager::GetAnimBlockIndex(name)) : nullptr;
    return block && block->isLoaded;
}

// 2. Aiming and the gun's stance --------------------------------------------------------

void CPed::SetAimGun(CEntity* target)
{
    // A null target leaves the present look and aim untouched; Attack relies on this when it falls
    // back to aiming after a shot. With a target, both are set even if the state change below is
    // refused.
    if (target) {
        SetLookAtEntity(target, true, false);
        SetAimAtEntity(target);
        SetLookTimer(0xFFFFFFFFu);
    }
    const CWeaponInfo* info = AttackInfo(this);
    // Already aiming, ducking as a non-player, or holding a weapon of animation group 0: the
    // stance is left alone.
    if (m_state == PED_STATE_AIM_GUN || (m_pedFlags.ducking && !IsPlayer()) || m_waitState == WAIT_PLAY_DUCK ||
        info->m_animGroup == 0)
        return;
    // An attack is not stored, so the state remembered from before it survives, and clearing the
    // aim later returns to that. Storing must come before m_state is overwritten.
    if (m_state != PED_STATE_ATTACK)
        StoreCurrentState();
    if (m_state == PED_STATE_FOLLOW_PATH)
        ClearFollowPath();
    m_state = PED_STATE_AIM_GUN;
    m_pedFlags.keepAiming = 1;
    SetMoveState(PED_MOVE_STILL);
    SetWeaponStance(true, true);
    if (target && !IsPlayer())
        Say(139);
}

// Undoes SetAimGun. The state is left before the stance is put away, so step 6 of SetWeaponStance
// plays the lowering animation only if the restored state is itself aiming or attacking.
void CPed::ClearAimGun()
{
    ClearLookFlag();
    ClearAimFlag();
    m_pedFlags.keepAiming = 0;
    if (m_state == PED_STATE_AIM_GUN || m_state == PED_STATE_ATTACK) {
        m_state = PED_STATE_IDLE;
        RestorePreviousState();
    }
    SetWeaponStance(false, true);
}

// An explicit call raises or lowers as told. Any other call refreshes the stance from keepAiming
// and ignores raise; it may fade the fire pose but does not fade the raised-gun pose. It needs
// repeated calls, because a fire animation started in one call is held at its loop start in a
// later one.
void CPed::SetWeaponStance(bool raise, bool isExplicit)
{
    const CWeaponInfo* info = AttackInfo(this);
    const int32_t group = info->m_animGroup;
    const bool up = isExplicit ? raise : m_pedFlags.keepAiming;

    // 1. The fire animation attached now.
    CAnimBlendAssociation* fire = AttackAnim(this, kAttackAnimFire);
    float loopStart = info->m_animLoopStart;
    // The crouched fire animation takes over only when the standing one is absent or fading, and
    // brings its own loop start, which step 7 needs.
    if ((!fire || AttackFading(fire)) && (info->m_flags & kAttackFlagCrouchedSet)) {
        if (CAnimBlendAssociation* crouched = AttackAnim(this, kAttackAnimFireCrouched)) {
            fire = crouched;
            loopStart = info->m_anim2LoopStart;
        }
    }
    // Remembered here because step 4 may replace fire; step 5 needs to know whether the ped was in
    // the crouched fire pose on entry.
    CAnimBlendAssociation* crouchedAtEntry = fire && fire->animId == static_cast<int16_t>(kAttackAnimFireCrouched) ? fire : nullptr;

    // 2. Room ahead to shoot: nothing but street lights and signals within 1.5 in front.
    m_canShootAhead = 1;
    {
        // The ray starts 0.6 above the ped's position and runs along up, the forward axis of this
        // matrix.
        const CVector from = GetPosition() + CVector(0.0f, 0.0f, 0.6f);
        const CVector to = from + m_matrix.up * 1.5f;
        CColPoint point{};
        CEntity* hit = nullptr;
        // Whatever the ray hits blocks the gun unless it is an object marked as a light pole. With
        // no hit the flag stays set.
        if (CWorld::ProcessLineOfSight(from, to, point, hit, true, true, false, true, false, false, false, false) &&
            hit && !(hit->IsObject() && static_cast<CObject*>(hit)->m_objectFlags.isLightPole))
            m_canShootAhead = 0;
        if (IsAppliedAnimationBlocking())
            m_canShootAhead = 0;  // the server's animation holds the arms
    }

    // 3. The raised gun.
    CAnimBlendAssociation* stand = AttackAnim(this, kAttackAnimGunStand);
    if (up) {
        // Not raised while ducking, as the pose is meant for a standing ped, and not while an
        // applied animation blocks.
        if ((!stand || AttackFading(stand)) && !m_pedFlags.ducking && !IsAppliedAnimationBlocking()) {
            AttackAddGunStand(this, 1.0f, 0.0f);
        }
    } else if (isExplicit && stand && !AttackFading(stand)) {
        stand->blendDelta = -4.0f;
        stand->flags |= ASSOC_DELETEFADEDOUT;
    }

    // 4. The fire pose held at the loop's start, or 5. put away.
    if (up && m_canShootAhead) {
        if (AttackCrouched(this) && (info->m_flags & kAttackFlagCrouchedSet)) {
            CAnimBlendAssociation* crouched = AttackAnim(this, kAttackAnimFireCrouched);
            if (!crouched || AttackFading(crouched)) {
                // A crouched player who is moving gets the crouch animation in place of the fire
                // pose, which would otherwise be started over his movement.
                if (IsPlayer() && static_cast<CPlayerPed*>(this)->m_moveInput > 0.0f) {
                    if (!AttackAnim(this, kAttackAnimCrouch))
                        AttackBlend(this, 0, kAttackAnimCrouch, 8.0f);
                } else {
                    fire = AttackBlend(this, group, kAttackAnimFireCrouched, 4.0f);
                    loopStart = info->m_anim2LoopStart;
                }
            }
        } else {
            CAnimBlendAssociation* own = AttackAnim(this, kAttackAnimFire);
            // While animation 161 or the crouch is still attached, the standing fire pose waits,
            // so the two do not pull the body different ways.
            if ((!own || AttackFading(own)) && !AttackAnim(this, 161) && !AttackAnim(this, kAttackAnimCrouch)) {
                fire = AttackBlend(this, group, kAttackAnimFire, 4.0f);
                loopStart = info->m_animLoopStart;
            }
        }
    } else {
        if (crouchedAtEntry && !AttackFading(crouchedAtEntry) && GetWeapon().m_state != WEAPONSTATE_RELOADING) {
            if (CAnimBlendAssociation* crouch = AttackBlend(this, 0, kAttackAnimCrouch, 8.0f)) {
                // Jumped to its last frame and stopped: the ped is already down, and playing it
                // from the start would make him crouch again. During a reload this is left out.
                if (crouch->hierarchy)
                    crouch->SetCurrentTime(crouch->hierarchy->m_totalLength);
                crouch->flags &= ~ASSOC_RUNNING;
            }
        }
        CAnimBlendAssociation* own = AttackAnim(this, kAttackAnimFire);
        if (own && !AttackFading(own)) {
            own->blendDelta = -4.0f;
            own->flags |= ASSOC_DELETEFADEDOUT;
        }
        // Nothing is left to hold, so step 7 is skipped.
        fire = nullptr;
    }

    // 6. Put away explicitly.
    if (isExplicit && !raise) {
        m_canShootAhead = 0;
        if (m_state == PED_STATE_AIM_GUN || m_state == PED_STATE_ATTACK)
            AttackBlend(this, 0, kAttackAnimGunLower, 8.0f);
    }

    // 7. Held at the start of the loop, ready to fire.
    if (fire && fire->currentTime > 0.4f * loopStart) {
        fire->SetCurrentTime(loopStart);
        fire->flags &= ~ASSOC_RUNNING;
        if (info->m_flags & kAttackFlagArmAims)
            m_boneAim.flags |= CPedBoneAim::kArmAiming;
        else
            m_boneAim.flags &= ~CPedBoneAim::kArmAiming;
    }
}

// Takes the aim from the ped's own m_heading, then refreshes the stance according to keepAiming.
void CPed::SetAimFlagFromCamera()
{
    SetAimHeading(m_heading);
    SetWeaponStance(false, false);
}

// 3. Starting an attack ------------------------------------------------------------------

void CPed::SetAttack(CEntity* target)
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // No attack before the decision timer has run out, while surprised, or from a duck that is not
    // a crouch walk.
    if (now < m_decisionTimer || m_waitState == WAIT_SURPRISED || (m_pedFlags.ducking && !m_pedFlags.crouchWalk))
        return;
    CWeapon& weapon = GetWeapon();
    const CWeaponInfo& info = *AttackInfo(this);
    const int32_t type = weapon.m_type;
    const int32_t group = info.m_animGroup;
    const bool player = IsPlayer();
    auto* self = player ? static_cast<CPlayerPed*>(this) : nullptr;
    const bool melee = info.m_fireType == WEAPON_FIRE_MELEE;

    if (info.m_flags & kAttackFlagReloadPair) {
        CAnimBlendAssociation* reload = AttackAnim(this, kAttackAnimReload);
        if (!reload)
            reload = AttackAnim(this, kAttackAnimReloadCrouched);
        // A running reload must finish before a new attack. attackHeld is rewritten here: it is
        // set only for a player already attacking whose m_fireHeld is clear, and FinishReloadCB
        // reads it to decide whether to go on firing.
        if (reload && (reload->flags & ASSOC_RUNNING)) {
            m_pedFlags.attackHeld = player && m_state == PED_STATE_ATTACK && !self->m_fireHeld;
            return;
        }
    }

    // An unarmed non-player fights properly when fighting already, when slower than a walk, or
    // when his stats carry bit 0x40. Otherwise he falls through to the single blow below.
    if (type == WEAPONTYPE_UNARMED && !player &&
        (m_state == PED_STATE_FIGHT || m_moveState < PED_MOVE_WALK ||
         (m_pedStats && (m_pedStats->m_behaviourFlags & 0x40)))) {
        StartFightAttack(static_cast<uint8_t>(GetRandomNumber() & 0xFF));
        return;
    }

    // Catches the player's fists, a melee weapon used at full movement input, and the unarmed
    // non-players left over from above. The move state is not changed, so the blow does not stop a
    // ped in motion.
    if ((player && type == WEAPONTYPE_UNARMED) || (player && self->m_moveInput >= 1.0f && melee) ||
        (!player && type == WEAPONTYPE_UNARMED)) {
        if (m_state == PED_STATE_ATTACK)
            return;
        if (m_state == PED_STATE_FOLLOW_PATH)
            ClearFollowPath();
        m_state = PED_STATE_ATTACK;
        m_pedFlags.attackHeld = 0;
        if (CAnimBlendAssociation* blow = AttackBlend(this, group, kAttackAnimReload, 8.0f)) {
            blow->flags |= ASSOC_RUNNING;
            // A blend may return an association that is already attached and played out; without
            // the rewind it would have nothing left to play.
            if (AttackAtEnd(blow))
                blow->SetCurrentTime(0.0f);
            blow->SetFinishCallback(FinishAttack, this);
        }
        return;
    }

    SetRef(m_seekTarget, target);
    if (target) {
        SetRef(m_lookTarget, target);
        SetAimAtEntity(target);
    } else if (AttackIsLocalPlayer(this) && !self->m_aimPitchValid && gCamera.ActiveCam().IsPlayerControlledMode()) {
        SetAimHeading(m_heading);
    } else if (info.m_flags & kAttackFlagArmAims) {
        SetAimHeading(m_heading);
    }

    // During an attack a further call just marks it as held; Attack reads the mark to repeat the
    // shot or chain the next blow. The target and the aim were updated above, so a held attack can
    // still change target.
    if (m_state == PED_STATE_ATTACK) {
        m_pedFlags.attackHeld = 1;
        return;
    }

    // A non-player does not strike a ped who cannot act. He looks at him instead, and the look is
    // extended by 100 ms only when it has run out.
    if (!player && target && target->IsPed() && !static_cast<CPed*>(target)->CanAct()) {
        auto* down = static_cast<CPed*>(target);
        if (type == WEAPONTYPE_BASEBALLBAT && down->m_state == PED_STATE_GETUP)
            SetWaitState(WAIT_SURPRISED);
        SetLookAtEntity(target, true, true);
        if (m_lookTimer < now)
            m_lookTimer = now + 100;
        return;
    }

    if (player)
        CPad::GetPad(0)->LatchButton17();

    if (info.m_fireType == WEAPON_FIRE_INSTANT_HIT || type == WEAPONTYPE_FTHROWER) {
        const int32_t mode = gCamera.ActiveCam().mode;
        if (mode != 34 && mode != 7 && mode != 39 && mode != 42) {
            CPed* targetPed = target && target->IsPed() ? static_cast<CPed*>(target) : nullptr;
            const int32_t found = FindPedInReach(targetPed);
            // Someone within reach stops the shot. A result of 1 always leads to a fist attack;
            // other results do so only without a target, and for a non-player only without an
            // objective vehicle. Otherwise this call does nothing more.
            if (found != 0) {
                ClearAimFlag();
                // Too close to shoot: fists instead.
                if (found == 1 || (!target && (player || !m_objectiveVehicle))) {
                    StartFightAttack(200);
                    return;
                }
                return;
            }
        }
    }

    // The target stored above is kept only for weapons that can follow one.
    if (!(info.m_flags & kAttackFlagTargeting))
        SetRef(m_seekTarget, static_cast<CEntity*>(nullptr));
    // Coming from the aim, the state from before it is already stored; storing again would make
    // the ped return to aiming as his old state.
    if (m_state != PED_STATE_AIM_GUN)
        StoreCurrentState();
    if (m_state == PED_STATE_FOLLOW_PATH)
        ClearFollowPath();
    m_state = PED_STATE_ATTACK;
    SetMoveState(PED_MOVE_NONE);

    // The crouched animation comes first, so a crouched ped with a weapon of both flags uses it
    // and not the reload id.
    uint32_t anim = kAttackAnimFire;
    if (AttackCrouched(this) && (info.m_flags & kAttackFlagCrouchedSet))
        anim = kAttackAnimFireCrouched;
    else if (info.m_flags & kAttackFlagFireWithReload)
        anim = kAttackAnimReload;
    CAnimBlendAssociation* running = AttackAnim(this, anim);
    // The same id may still be attached from another weapon's group. It is faded out almost at
    // once, so the new weapon's version takes over.
    if (running && running->groupId != group) {
        running->blendDelta = -1000.0f;
        running->flags |= ASSOC_DELETEFADEDOUT;
    }
    // A melee blow comes in practically at full weight and plays 15 per cent faster; a gun blends
    // in from its present pose.
    CAnimBlendAssociation* fire = AttackBlend(this, group, anim, melee ? 1000.0f : 8.0f);
    if (fire) {
        if (melee)
            fire->speed = 1.15f;
        fire->flags |= ASSOC_RUNNING;
        // An animation that has played out is rewound. A gun held by SetWeaponStance at its loop
        // start is not at its end, so it carries on from there and fires without raising the arm
        // again.
        if (AttackAtEnd(fire))
            fire->SetCurrentTime(0.0f);
        fire->SetFinishCallback(FinishAttack, this);
    }
    if (!AttackAnim(this, kAttackAnimGunStand))
        AttackAddGunStand(this, 0.0f, 8.0f);
}

// 4. The attack's frame -------------------------------------------------------------------

void CPed::Attack()
{
    CWeapon& weapon = GetWeapon();
    const CWeaponInfo& info = *AttackInfo(this);
    const int32_t type = weapon.m_type;
    const int32_t group = info.m_animGroup;
    const bool player = IsPlayer();
    auto* self = player ? static_cast<CPlayerPed*>(this) : nullptr;
    const bool melee = info.m_fireType == WEAPON_FIRE_MELEE;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // Read once at the top because attackHeld is rewritten further down. An unexpired cooldown
    // counts as holding, which keeps the attack alive between shots.
    const bool heldAtStart = m_pedFlags.attackHeld || now < m_cooldownTimer;
    bool fired = false;

    if ((info.m_flags & kAttackFlagTargeting) && AttackIsLocalPlayer(this) &&
        gCamera.ActiveCam().IsPlayerControlledMode())
        SetAimHeading(m_heading);

    // 2. The running fire animation and its times.
    float a = info.m_animLoopStart;
    float b = info.m_animFireTime;
    float c = melee ? AttackStyleEnd(info, kAttackStyleAttack1, info.m_animLoopEnd) : info.m_animLoopEnd;
    CAnimBlendAssociation* fire = nullptr;
    if (!m_pedFlags.ducking) {
        fire = AttackAnim(this, kAttackAnimFire);
    } else if ((info.m_flags & kAttackFlagCrouchedSet) && m_pedFlags.crouchWalk) {
        fire = AttackAnim(this, kAttackAnimFireCrouched);
        a = info.m_anim2LoopStart;
        b = info.m_anim2FireTime;
        c = melee ? AttackStyleEnd(info, kAttackStyleAttack2, info.m_anim2LoopEnd) : info.m_anim2LoopEnd;
    }

    // 3. A reload of its own animation runs first.
    bool reloadRan = false;
    if (info.m_flags & kAttackFlagReloadPair) {
        CAnimBlendAssociation* reload = AttackAnim(this, kAttackAnimReload);
        if (!reload)
            reload = AttackAnim(this, kAttackAnimReloadCrouched);
        // A running reload stops the rest of the frame; a non-player, or a player with m_fireHeld
        // set, also leaves the attack. Once stopped it is faded out, and reloadRan keeps step 12
        // from starting another in the same frame.
        if (reload) {
            reloadRan = true;
            if (reload->flags & ASSOC_RUNNING) {
                if (!player || self->m_fireHeld)
                    ClearAttack();
                return;
            }
            reload->blendDelta = -8.0f;
            reload->flags |= ASSOC_DELETEFADEDOUT;
        }
    }

    // 4. No fire animation: a melee weapon's other blow, the ground attack, or a new one.
    if (!fire) {
        // For melee the id of the crouched fire is the second blow and is used standing too, with
        // the second set of times and the end from the matching style record.
        if (melee && (fire = AttackAnim(this, kAttackAnimFireCrouched)) != nullptr) {
            a = info.m_anim2LoopStart;
            b = info.m_anim2FireTime;
            c = AttackStyleEnd(info, kAttackStyleAttack2, info.m_anim2LoopEnd);
        } else if ((fire = AttackAnim(this, kAttackAnimGroundAttack)) != nullptr) {
            a = info.m_anim2LoopStart;
            b = info.m_anim2FireTime;
            c = AttackStyleEnd(info, kAttackStyleGround, info.m_anim2LoopEnd);
        }
    }
    if (!fire) {
        if ((info.m_flags & kAttackFlagFireWithReload) && AttackAnim(this, kAttackAnimReload))
            return;
        // Nothing is playing, held or cooling down, so the attack is over. FinishAttack is called
        // directly, without an association.
        if (!m_pedFlags.attackHeld && now > m_cooldownTimer) {
            FinishAttack(nullptr, this);
            return;
        }
        // With a thrown weapon, a player whose m_fireHeld is clear does not begin another throw.
        if (info.m_fireType == WEAPON_FIRE_PROJECTILE && player && !self->m_fireHeld)
            return;
        uint32_t anim = kAttackAnimFire;
        if (AttackCrouched(this) && (info.m_flags & kAttackFlagCrouchedSet))
            anim = kAttackAnimFireCrouched;
        else if (melee && (GetRandomNumber() & 1))
            anim = kAttackAnimFireCrouched;
        fire = AttackBlend(this, group, anim, 8.0f);
        if (!fire)
            return;
        fire->flags |= ASSOC_RUNNING;
        if (AttackAtEnd(fire))
            fire->SetCurrentTime(0.0f);
        fire->SetFinishCallback(FinishAttack, this);
        if (player) {
            self->m_aimSpread = 0.0f;
            self->m_fireHeld = false;
        }
    }

    // t and t - step are the animation's times now and one frame ago. Comparing both with a moment
    // tells whether it was crossed in this frame, so an event there happens once per pass.
    const float t = fire->currentTime;
    const float step = fire->timeStep;
    // 5. The arm drops once the shot's pose is left behind.
    if (t > 0.4f * a && t - step <= 0.4f * a && !(player && self->m_aimPitchValid))
        m_boneAim.flags &= ~CPedBoneAim::kArmAiming;

    // 7. The fire frame.
    if ((fire->flags & ASSOC_RUNNING) && t >= b && t - step < b) {
        // With b = 0.30 and a step of 0.04, a time of 0.32 fires because the last one was 0.28.
        // The next frame, 0.36 after 0.32, does not. Testing t >= b alone would fire in every
        // later frame.
        CVector point = info.m_fireOffset;
        const int32_t node = group == 8 && fire->animId == static_cast<int16_t>(kAttackAnimFireCrouched) ? 10 : 6;
        // A model without the hand's bone fires from its own frame.
        if (melee || group == 11 || group == 12 || !GetBoneMatrix(ConvertPedNode2BoneTag(node)))
            point = MultiplyMatrixVector(m_matrix, point);
        else
            TransformToNode(point, node);
        // The point has been brought into world space by one of the two branches above.
        weapon.Fire(this, &point);
        fired = true;
        // The thing thrown has left the hand, so its model goes too.
        if (type == WEAPONTYPE_GRENADE || type == WEAPONTYPE_TEARGAS || type == WEAPONTYPE_MOLOTOV ||
            type == WEAPONTYPE_FREEFALL_BOMB)
            RemoveWeaponModel(-1);
        if (melee && weapon.m_state == WEAPONSTATE_HIT_LANDED) {
            const int32_t sound = group >= 10 && group <= 13 ? kAttackSoundBlowLanded : kAttackSoundPunchLanded;
            AttackSound(this, sound, static_cast<float>(type * 256));
            // A blow that lands while held is to be followed by another in step 12. Step 13 clears
            // attackHeld in this same frame, so the callback could find the attack unheld and end
            // it first.
            if (heldAtStart)
                fire->SetFinishCallback(nullptr, nullptr);
        }
    } else if (fire->speed < 1.0f) {
        // A slowed animation returns to normal speed outside the fire frame; the 1.15 of melee
        // blows is left as it is.
        fire->speed = 1.0f;
    }

    // 10. The local player's club, bat or katana streaks through its swing.
    if (this == GetLocalPlayerPed() &&
        (type == WEAPONTYPE_GOLFCLUB || type == WEAPONTYPE_BASEBALLBAT || type == WEAPONTYPE_KATANA)) {
        // A loop end of 98 or more is not used as the end of the streak, which would then go on
        // for the whole animation. With b = 0.2 the streak stops at about 0.67 instead.
        const float end = c >= 98.0f ? b + 0.46666667f : c;
        if (t >= a && t <= end)
            CSpecialFX::AddPlayerWeaponStreak(type);
    }

    // 11. Sprinting away cancels the swing once it may break.
    if (player && CPad::GetPad(0)->IsButton16Held() && !fired && !heldAtStart && t > info.m_animBreakTime) {
        fire->blendDelta = -4.0f;
        FinishAttack(fire, this);
        return;
    }

    // 12. The end of the loop.
    if (t > c || (!(fire->flags & ASSOC_RUNNING) && info.m_fireType != WEAPON_FIRE_PROJECTILE)) {
        const bool reloading = weapon.m_state == WEAPONSTATE_RELOADING;
        // The weapon is reloading and has a reload animation of its own. It starts here once, the
        // hold and the cooldown are cleared, and step 3 takes over in the next frames.
        if (reloading && (info.m_flags & kAttackFlagReloadPair) && !reloadRan) {
            if (CAnimBlendAssociation* reload = AttackBlend(
                    this, group, m_pedFlags.ducking ? kAttackAnimReloadCrouched : kAttackAnimReload, 8.0f))
                reload->SetFinishCallback(FinishReloadCB, this);
            ClearLookFlag();
            ClearAimFlag();
            m_pedFlags.attackHeld = 0;
            m_cooldownTimer = now;
            AttackSound(this, kAttackSoundEnd, static_cast<float>(type));
            return;
        }
        // The margin of two steps matters for a stopped animation, whose time may lie just short
        // of c. Reloading ends the repetition, except for the minigun.
        if (heldAtStart && t >= c - 2.0f * step && (!reloading || type == WEAPONTYPE_MINIGUN)) {
            if (melee) {
                const auto gore = PedDamageServices_Get().goreOn;
                // Without the service, gore counts as on.
                const bool goreOn = !gore || gore();
                CAnimBlendAssociation* next = nullptr;
                if (goreOn && CheckForPedsOnGround() > 1) {
                    // The ground attack comes from the ped's own animation group, not from the
                    // weapon's.
                    next = AttackBlend(this, m_animGroup, kAttackAnimGroundAttack, 8.0f);
                } else {
                    // The two blows alternate: after 245 comes 246, and after 246 comes 245.
                    const uint32_t other =
                        fire->animId == static_cast<int16_t>(kAttackAnimFire) ? kAttackAnimFireCrouched : kAttackAnimFire;
                    next = AttackBlend(this, group, other, 8.0f);
                }
                if (next) {
                    next->SetCurrentTime(0.0f);
                    next->flags |= ASSOC_RUNNING;
                    next->SetFinishCallback(FinishAttack, this);
                }
            } else {
                // Only the stretch from a to c repeats. With a = 0.2, b = 0.3 and c = 0.5, each
                // pass goes back to 0.2 and crosses 0.3 again, which fires the next shot without
                // raising the gun anew.
                fire->SetCurrentTime(a);
                fire->flags |= ASSOC_RUNNING;
            }
        } else if (player && m_pedFlags.aiming && m_attackTarget && !reloading) {
            // The pose is frozen at the loop's end and the player returns to aiming at the same
            // target.
            fire->SetCurrentTime(c);
            fire->flags &= ~ASSOC_RUNNING;
            SetAimGun(m_attackTarget);
        } else {
            // The end sound belongs to the frame in which c is crossed; without this test it would
            // sound again in each later frame.
            if (t - step <= c)
                AttackSound(this, kAttackSoundEnd, static_cast<float>(type));
            // The flamethrower's pose is faded here at once instead of playing on to its end.
            if (type == WEAPONTYPE_FTHROWER) {
                fire->flags &= ~ASSOC_RUNNING;
                fire->blendDelta = -4.0f;
            }
            if ((fire->flags & ASSOC_RUNNING) && m_pedFlags.keepAiming)
                SetAimGun(nullptr);
        }
    }

    // 13. The attack stays held only until the shot of this swing.
    m_pedFlags.attackHeld = t <= b && !fired && heldAtStart;
}

// 5. Finishing and clearing -----------------------------------------------------------------

void CPed::FinishAttack(CAnimBlendAssociation* association, void* data)
{
    // Serves as finish callback, as delete callback in EndAttackAnim, and as a plain call from
    // Attack, so the association may be null and data is the ped.
    auto* ped = static_cast<CPed*>(data);
    if (!ped)
        return;
    const CWeaponInfo& info = *AttackInfo(ped);
    const int32_t group = info.m_animGroup;
    // The ped may have left the attack before its animation ended; a late callback must not
    // disturb the new state.
    if (ped->m_state != PED_STATE_ATTACK)
        return;
    // Crouched, a held attack simply goes on: Attack starts the next animation itself.
    if (AttackCrouched(ped)) {
        if (!ped->m_pedFlags.attackHeld)
            ped->ClearAttack();
        return;
    }
    if (info.m_fireType == WEAPON_FIRE_MELEE && ped->m_pedFlags.attackHeld) {
        CAnimBlendAssociation* ground = AttackAnim(ped, kAttackAnimGroundAttack);
        // A ground attack that is nearly at full weight or still coming in is the next blow
        // already, so no other is started over it.
        if (ground && (ground->blendAmount > 0.95f || ground->blendDelta > 0.0f))
            return;
        // Without an association this is false, and the chain starts with the first blow.
        const bool afterFirst = association && association->animId == static_cast<int16_t>(kAttackAnimFire);
        if (CAnimBlendAssociation* next =
                AttackBlend(ped, group, afterFirst ? kAttackAnimFireCrouched : kAttackAnimFire, 8.0f)) {
            next->SetCurrentTime(0.0f);
            next->speed = 1.15f;
            next->flags |= ASSOC_RUNNING;
            next->SetFinishCallback(FinishAttack, ped);
        }
        return;
    }
    // For group 8 the standing fire animation ends the attack even when it is held, and is faded
    // out explicitly.
    if (association && association->animId == static_cast<int16_t>(kAttackAnimFire) && group == 8) {
        association->blendDelta = -8.0f;
        association->flags |= ASSOC_DELETEFADEDOUT;
        ped->ClearAttack();
        return;
    }
    if (!ped->m_pedFlags.attackHeld)
        ped->ClearAttack();
}

// Ends a reload started by Attack. The attack resumes at once only for a standing ped whose weapon
// allows it and whose attack is still held; otherwise nothing is started here.
void CPed::FinishReloadCB(CAnimBlendAssociation*, void* data)
{
    auto* ped = static_cast<CPed*>(data);
    if (!ped || ped->m_state == PED_STATE_DIE || ped->m_state == PED_STATE_DEAD)
        return;
    const CWeaponInfo& info = *AttackInfo(ped);
    if (!AttackCrouched(ped) && (info.m_flags & kAttackFlagResumeAfterReload) && ped->m_pedFlags.attackHeld) {
        if (CAnimBlendAssociation* fire = AttackBlend(ped, info.m_animGroup, kAttackAnimFire, 8.0f)) {
            fire->flags |= ASSOC_RUNNING;
            fire->SetFinishCallback(FinishAttack, ped);
            // Starts 0.04 before the loop: a loop start of 0.5 gives 0.46, and one of 0.02 is held
            // at 0. This skips the raising of the gun but still passes the loop start. An
            // animation already inside the loop keeps its time.
            if (AttackAtEnd(fire) || fire->currentTime < info.m_animLoopStart)
                fire->SetCurrentTime(std::fmax(info.m_animLoopStart - 0.04f, 0.0f));
        }
    }
}

// Breaks off the attack softly. The fire animation is stopped and faded, and FinishAttack runs
// when it is deleted, so the ped stays in the attack state until then. With nothing to fade, the
// state is cleared immediately.
void CPed::EndAttackAnim()
{
    CAnimBlendAssociation* fire = AttackAnim(this, kAttackAnimFire);
    if (!fire)
        fire = AttackAnim(this, kAttackAnimFireCrouched);
    if (!fire) {
        ClearAttack();
        return;
    }
    fire->blendDelta = -8.0f;
    fire->flags &= ~ASSOC_RUNNING;
    fire->flags |= ASSOC_DELETEFADEDOUT;
    fire->SetDeleteCallback(FinishAttack, this);
}

void CPed::ClearAttack()
{
    // A ducking non-player and a ped playing a duck keep the attack state; the caller cannot rely
    // on it being gone afterwards.
    if (m_state != PED_STATE_ATTACK || (m_pedFlags.ducking && !IsPlayer()) || m_waitState == WAIT_PLAY_DUCK)
        return;
    const bool aimMode = AttackIsLocalPlayer(this) && gCamera.IsWeaponAimMode();
    // Falls back to aiming rather than to the old state. A reload prevents this when only
    // keepAiming asks for it, but not when the local player's camera is in weapon aim mode.
    if (aimMode || (m_pedFlags.keepAiming && GetWeapon().m_state != WEAPONSTATE_RELOADING)) {
        m_state = PED_STATE_AIM_GUN;
        m_pedFlags.keepAiming = 1;
        SetMoveState(PED_MOVE_STILL);
        SetWeaponStance(true, true);
        return;
    }
    if (m_objective == 0)
        RestorePreviousState();
    else
        SetIdle();
    ClearLookFlag();
    ClearAimFlag();
    m_pedFlags.keepAiming = 0;
    // The restored state may itself be aiming or attacking. Forcing idle here makes sure the
    // attack really ends, and keeps step 6 of SetWeaponStance from playing the lowering animation.
    if (m_state == PED_STATE_AIM_GUN || m_state == PED_STATE_ATTACK)
        m_state = PED_STATE_IDLE;
    SetWeaponStance(false, true);
}

// Takes the weapon animations off the ped. The delta must be negative: it is the fading rate, and
// its opposite is the rate at which the replacement comes in, so -8 fades one out while the other
// rises at 8.
void CPed::ClearWeaponAnims(float delta)
{
    const auto fade = [this, delta](uint32_t id, uint32_t incoming, int32_t incomingGroup) {
        CAnimBlendAssociation* anim = AttackAnim(this, id);
        if (!anim)
            return false;
        anim->blendDelta = delta;
        anim->flags |= ASSOC_DELETEFADEDOUT;
        // An incoming id of 0 means that nothing replaces the faded animation.
        if (incoming != 0)
            AttackBlend(this, incomingGroup, incoming, -delta);
        return true;
    };
    fade(kAttackAnimGunStand, kAttackAnimIdleStance, m_animGroup);
    fade(kAttackAnimFire, kAttackAnimIdleStance, m_animGroup);
    // The crouched fire gives way to the crouch from group 0, so the ped stays down instead of
    // standing up as after the standing fire.
    fade(kAttackAnimFireCrouched, kAttackAnimCrouch, 0);
    fade(kAttackAnimFireOther, 0, 0);
    fade(kAttackAnimReload, 0, 0);
    CAnimBlendAssociation* crouchedReload = AttackAnim(this, kAttackAnimReloadCrouched);
    if (crouchedReload) {
        const bool partial = crouchedReload->flags & ASSOC_PARTIAL;
        fade(kAttackAnimReloadCrouched, 0, 0);
        // A crouched reload that was not partial gets the idle stance in its place; a partial one
        // is faded without a replacement.
        if (!partial)
            AttackBlend(this, m_animGroup, kAttackAnimIdleStance, -delta);
    }
}
