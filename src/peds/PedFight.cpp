// Fighting hand to hand (the fight state): the choice of moves for players and AI peds,
// the frame of a fight, the strike test against the victims' hit spheres, the blow and
// the victim's reaction, and the end of a fight. The moves themselves are the table of
// FightData.h. Times are game times in ms, animation times in seconds. mainThread only.
//
// 1. Helpers
// 2. Queries: peds in reach, peds on the ground
// 3. Starting a fight and choosing moves
// 4. The fight's frame
// 5. Strikes and blows
// 6. The victim's reaction
// 7. The end of a fight
// 8. Reactions to an attacker

#include <cmath>
#include <initializer_list>

#include "platform/rw/Clump.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/audio/DMAudio.h"
#include "src/core/EventList.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/PedModelInfo.h"
#include "src/peds/FightData.h"
#include "src/peds/Ped.h"
#include "src/peds/PedDamage.h"
#include "src/peds/PedStats.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/WeaponInfo.h"
#include "src/renderer/Glass.h"
#include "src/renderer/SpecialFX.h"
#include "src/core/PlayerInfo.h"
#include "streaming/ColModel.h"

// 1. Helpers --------------------------------------------------------------------------

namespace {

constexpr float kFightPi = 3.14159265f;
constexpr float kFightDeg30 = 0.5235988f;
constexpr float kFightDeg45 = 0.7853982f;
constexpr float kFightDeg55 = 0.9599311f;
constexpr float kFightDeg60 = 1.0471976f;

enum : uint32_t {
    kFightAnimIdleStance = 3,
    kFightAnimWalkStart = 4,
    kFightAnimRunStop = 5,
    kFightAnimRunStopR = 6,
    // First of four consecutive ids: StartFightDefend adds the hit direction (0 to 3) to it, so 29
    // to 32 must stay the partial reactions for the four sides.
    kFightAnimShotPartial = 29,
    kFightAnimHitBack = 35,
    kFightAnimFloorHit = 37,
    kFightAnimHitHead = 40,
    kFightAnimHitWalk = 41,
    kFightAnimFloorHitFront = 43,
    kFightAnimIdle = 49,
    kFightAnimToIdle = 50,
    kFightAnimGroundKick = 69,
    kFightAnimShuffleBack = 71,
    kFightAnimWeaponIdle = 248,
};
// Fall animations a blow ends in.
enum : int32_t { kFightFallFront = 17, kFightFallFrontLow = 18, kFightFallByDirection = 25 };
enum : int32_t { kFightCommentHit = 139, kFightCommentHurt = 140 };
// kFightSoundSilent is a marker, not a sound to play: FightHitPed starts from it, finds it in its
// table, and queues nothing when it is the result.
enum : int32_t { kFightSoundSwing = 188, kFightSoundSilent = 205, kFightSoundBatHit = 53, kFightSoundBatHard = 52 };
enum : int32_t { kFightEventPedHit = 1, kFightEventPedCut = 17, kFightEventMs = 2000 };
enum : int32_t { kFightParticleBlood = 6, kFightParticleBloodDrop = 8, kFightParticleSpray = 76 };
enum : uint32_t { kFightAssocOnFront = 0x1000 };
enum : int32_t { kFightWeaponAnimGroupBat = 10 };
// Bits tested in m_behaviourFlags of the ped's stats. ChooseAttackAI tests 0x40, 0x01, 0x02 and
// 0x04 in that order to pick an opening move by distance; 0x20 makes a victim go down from a blow
// it survives in FightHitPed.
enum : uint16_t {
    kFightStatsHits01 = 0x01,
    kFightStatsHits02 = 0x02,
    kFightStatsHits04 = 0x04,
    kFightStatsFalls = 0x20,
    kFightStatsHits40 = 0x40,
};

// A player's chained combo step since its fight started: at most one.
bool gFightComboStepTaken = false;

// Yields null both for a ped without a render object and for an object of another type. The
// helpers below pass that null on, so a ped with no clump still goes through the fight logic, just
// without animations.
rw::Clump* FightClump(CPed* ped)
{
    return ped->m_rwObject && ped->m_rwObject->type == rw::OBJTYPE_CLUMP ? reinterpret_cast<rw::Clump*>(ped->m_rwObject)
                                                                        : nullptr;
}

CAnimBlendAssociation* FightAnim(CPed* ped, uint32_t id)
{
    rw::Clump* clump = FightClump(ped);
    return clump ? RpAnimBlendClumpGetAssociation(clump, id) : nullptr;
}

CAnimBlendAssociation* FightBlend(CPed* ped, int32_t group, uint32_t id, float delta)
{
    rw::Clump* clump = FightClump(ped);
    return clump ? CAnimManager::BlendAnimation(clump, group, id, delta) : nullptr;
}

// Brings an angle into the range from -pi up to but not including pi by whole turns. 3.5 becomes
// about -2.78, and pi itself becomes -pi.
float FightWrap(float angle)
{
    while (angle >= kFightPi)
        angle -= 2.0f * kFightPi;
    while (angle < -kFightPi)
        angle += 2.0f * kFightPi;
    return angle;
}

// The absolute angle between the ped's heading and the direction towards other.
float FightAngleTo(const CPed* ped, const CEntity* other, float* headingOut = nullptr)
{
    const CVector& a = ped->GetPosition();
    const CVector& b = other->GetPosition();
    const float towards = GetHeadingBetweenPoints(b.x, b.y, a.x, a.y);
    if (headingOut)
        *headingOut = towards;
    // The difference of two wrapped angles can itself lie outside the range, so it is wrapped
    // again before the sign is dropped. With a heading of 3.0 and a direction of -3.0 the raw
    // difference is -6.0, which would look like a ped behind; wrapped it is about 0.28, nearly
    // straight ahead.
    return std::fabs(FightWrap(towards - FightWrap(ped->m_heading)));
}

// CheckForPedsOnGround and ChooseAttackPlayer spell out the same four states for themselves, so a
// state added here has to be added there too or the queries will disagree about who is down.
bool FightIsDown(const CPed* ped)
{
    return ped->m_state == PED_STATE_FALL || ped->m_state == PED_STATE_GETUP || ped->m_state == PED_STATE_DIE ||
           ped->m_state == PED_STATE_DEAD;
}

// With no gore service installed gore counts as on. Besides the blood this decides whether peds on
// the ground can be chosen for a kick and whether the dead react to one.
bool FightGoreOn()
{
    const auto gore = PedDamageServices_Get().goreOn;
    return !gore || gore();
}

void FightParticle(int32_t kind, const CVector& at, const CVector& velocity)
{
    if (const auto add = PedDamageServices_Get().addParticle)
        add(kind, at, velocity, 0.0f);
}

// A negative audio entity means the ped has no handle to queue on, and the sound is dropped. The
// meaning of the parameter is up to the caller, who packs the weapon type into it as a multiple of
// 256.
void FightSound(CPed* ped, int32_t event, float parameter)
{
    if (ped->m_audioEntity >= 0)
        DMAudio::Instance().QueueEntitySound(ped->m_audioEntity, event, parameter);
}

int32_t FightWeaponType(CPed* ped) { return ped->GetWeapon().m_type; }

// Null for a type outside the weapon table, which keeps the lookup within bounds. Callers must
// have a fallback, as FightStrike does with the move's own strike radius.
const CWeaponInfo* FightWeaponInfo(CPed* ped)
{
    const int32_t type = FightWeaponType(ped);
    return type >= 0 && type < kNumWeaponTypes ? CWeaponInfo::GetWeaponInfo(type) : nullptr;
}

int32_t FightWeaponAnimGroup(CPed* ped)
{
    const CWeaponInfo* info = FightWeaponInfo(ped);
    return info ? info->m_animGroup : kWeaponNoAnimGroup;
}

// Both headings are set, so the ped faces the new way at once and no difference is left between
// the current and the wanted heading to turn through.
void FaceEntity(CPed* ped, float heading)
{
    ped->m_heading = heading;
    ped->m_targetHeading = heading;
}

// Blends in a move's animation the way a fight starts one; null without an animation.
CAnimBlendAssociation* FightStartMoveAnim(CPed* ped, int32_t move, float delta)
{
    const CFightMove& m = CFightMove::ms_moves[move];
    if (m.m_animId == kNoAnim)
        return nullptr;
    const int32_t weaponGroup = FightWeaponAnimGroup(ped);
    // Moves from FIGHTMOVE_MELEE1 upwards take their animation from the weapon's group, the ones
    // before it from group 0. The order of the move enumeration therefore matters: a bare-handed
    // move inserted after MELEE1 would be looked up in the weapon's group.
    const int32_t group = move >= FIGHTMOVE_MELEE1 ? weaponGroup : 0;
    CAnimBlendAssociation* association = FightBlend(ped, group, static_cast<uint32_t>(m.m_animId), delta);
    if (!association)
        return nullptr;
    const int32_t type = FightWeaponType(ped);
    // Weapons of the bat animation group keep their animation's own speed in the melee moves,
    // except those from golf club to shovel and the katana, which are sped up to 1.15 like the
    // other moves.
    const bool slowBat = move >= FIGHTMOVE_MELEE1 && weaponGroup == kFightWeaponAnimGroupBat &&
                         !((type >= WEAPONTYPE_GOLFCLUB && type <= WEAPONTYPE_SHOVEL) || type == WEAPONTYPE_KATANA);
    if (move < FIGHTMOVE_MELEE1 || !slowBat)
        association->speed = 1.15f;
    // A player's move skips its first 0.08 seconds, so it answers the button sooner than the same
    // move of an AI ped.
    if (ped->IsPlayer())
        association->SetCurrentTime(0.08f);
    // This callback is how Fight learns that the move is over: it sets m_strikeState to -2. A move
    // started without it has to be ended by some other path.
    association->SetFinishCallback(CPed::FinishFightMoveCB, ped);
    return association;
}

}  // namespace

// 2. Queries: peds in reach, peds on the ground ----------------------------------------

int32_t CPed::FindPedInReach(CPed* target)
{
    // Answers 1 when the given target is in reach, 2 when no target was given and some ped is, and
    // 0 otherwise. In reach means within 1.6 for a long weapon or 1.1 for others, and less than 60
    // degrees off the heading.
    const float reach = GetWeapon().m_type != 0 && GetWeapon().IsLongWeapon() ? 1.6f : 1.1f;
    m_heading = FightWrap(m_heading);
    for (int32_t i = 0; i < m_nearbyPedCount; ++i) {
        CPed* other = m_nearbyPeds[i];
        if (!other || (target && other != target))
            continue;
        if ((other->GetPosition() - GetPosition()).Magnitude() > reach)
            continue;
        // A ped that is down or diving away ends the whole search with 0, whatever its angle, even
        // if another ped further along the list could be reached.
        if (FightIsDown(other) || other->m_state == PED_STATE_DIVE_AWAY)
            return 0;
        if (FightAngleTo(this, other) < kFightDeg60)
            return target ? 1 : 2;
    }
    return 0;
}

// Sums up the peds within 2.0 ahead of this one: 2 for a living one lying with its head low, 3 for
// a dead one, 1 for one standing, 0 for nobody or with gore off. Lying outranks dead, and dead
// outranks standing. Fight reads 1 as a reason to keep on fighting.
int32_t CPed::CheckForPedsOnGround()
{
    if (!FightGoreOn())
        return 0;
    bool lying = false;
    bool dead = false;
    bool standing = false;
    constexpr float kDeg75 = 1.3089969f;
    constexpr float kDeg65 = 1.1344640f;
    constexpr float kDeg35 = 0.6108652f;
    for (int32_t i = 0; i < m_nearbyPedCount; ++i) {
        CPed* other = m_nearbyPeds[i];
        if (!other)
            continue;
        const float distance = (other->GetPosition() - GetPosition()).Magnitude();
        if (distance >= 2.0f)
            continue;
        const float d = FightAngleTo(this, other);
        const bool down = other->m_state == PED_STATE_FALL || other->m_state == PED_STATE_GETUP ||
                          other->m_state == PED_STATE_DIE || other->m_state == PED_STATE_DEAD;
        if (!down) {
            // The closer a standing ped, the wider the angle that counts. At 1.0 a ped 50 degrees
            // off passes the second test and ends the search; at 1.5 it fails all four and is
            // merely remembered as standing. Ending here means that peds later in the list are not
            // looked at, so the answer depends on those seen so far.
            if ((distance < 0.8f && d < kDeg75) || (distance < 1.3f && d < kFightDeg55) ||
                (distance < 1.7f && d < kDeg35) || d < kFightDeg30)
                return lying ? 2 : dead ? 3 : 1;
            if (d < kDeg75)
                standing = true;
        } else if (d < kDeg65) {
            if (other->m_state == PED_STATE_DEAD)
                dead = true;
            else if (!other->IsHeadAbove(-0.6f))
                lying = true;
        }
    }
    return lying ? 2 : dead ? 3 : standing ? 1 : 0;
}

// 3. Starting a fight and choosing moves ------------------------------------------------

void CPed::StartFightAttack(uint8_t command)
{
    if (!CanAct())
        return;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // A command other than 0 has to wait for the ped's decision timer; command 0 starts the fight
    // stance regardless of it.
    if (command != 0 && now < m_decisionTimer)
        return;
    // A ped already fighting just has its command noted. Fight takes it up when the current move
    // allows, so an attack in progress is not cut short by a new one.
    if (m_state == PED_STATE_FIGHT) {
        m_fightCommand = command;
        return;
    }
    // The stored state is what RestorePreviousState goes back to when the fight ends. Aiming is
    // left out, so the ped does not return to aiming from the fight.
    if (m_state != PED_STATE_AIM_GUN)
        StoreCurrentState();

    if (m_waitState != WAIT_NONE) {
        ClearWaitState();
        RestoreHeadingRate();
    }
    if (FightAnim(this, kFightAnimRunStop) || FightAnim(this, kFightAnimRunStopR))
        RestoreHeadingRate();
    SetMoveState(PED_MOVE_NONE);
    FightBlend(this, 0, kFightAnimIdle, 1000.0f);
    m_lastFightMove = FIGHTMOVE_IDLE;

    if (IsPlayer())
        ChooseAttackPlayer(false);
    else
        ChooseAttackAI(command, false);
    // The path has to be cleared while the state still says it is being followed; after the next
    // assignment this test could not succeed.
    if (m_state == PED_STATE_FOLLOW_PATH)
        ClearFollowPath();
    m_state = PED_STATE_FIGHT;
    m_fightCommand = 0;

    // Without a move to play the ped stands in the fight idle for 2000 ms, after which Fight ends
    // the fight through this same timer.
    if (m_fightMove == FIGHTMOVE_NULL || m_fightMove == FIGHTMOVE_IDLE)
        m_waitTimer = now + 2000;
    else
        FightStartMoveAnim(this, m_fightMove, 8.0f);

    m_strikeState = 0;
    m_fightMoving = 0;
    // Set here so that a player's fight survives its first frame: Fight ends it as soon as it
    // finds this flag cleared.
    m_pedFlags.attackHeld = 1;
    if (IsPlayer())
        gFightComboStepTaken = false;
}

// Sorts the peds within 2.7 into three candidates and uses the first kind found: one to strike,
// one on the ground to kick, one to step towards. Failing all three the player swings at the air.
// The ped is turned at once to face the chosen candidate. Without withWeapon the choice is made as
// if bare-handed, whatever is carried.
void CPed::ChooseAttackPlayer(bool withWeapon)
{
    static constexpr int32_t kCombo[3] = {FIGHTMOVE_COMBO_A1, FIGHTMOVE_COMBO_A3, FIGHTMOVE_COMBO_A2};
    const int32_t weaponType = withWeapon ? FightWeaponType(this) : 0;
    const CWeaponInfo* info = FightWeaponInfo(this);
    const float reach = weaponType == 0 || !info ? 2.0f : info->m_range;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    const bool gore = FightGoreOn();
    // Successive bare-handed attacks go through A1, A3 and A2. The counter is incremented here and
    // reduced modulo 3 at the end of the method, so after the third it is back at 0.
    const auto nextCombo = [this] {
        const int32_t move = m_punchCounter < 3 ? kCombo[m_punchCounter] : FIGHTMOVE_IDLE;
        ++m_punchCounter;
        return move;
    };

    CPed* strike = nullptr;
    float strikeHeading = 0.0f;
    float strikeDistance = 0.0f;
    CPed* ground = nullptr;
    bool groundFallback = false;
    float groundHeading = 0.0f;
    CPed* stepIn = nullptr;
    float stepInHeading = 0.0f;

    for (int32_t i = 0; i < m_nearbyPedCount; ++i) {
        CPed* other = m_nearbyPeds[i];
        if (!other)
            continue;
        const float distance = (other->GetPosition() - GetPosition()).Magnitude();
        if (distance > 2.7f)
            continue;
        float heading = 0.0f;
        const float d = FightAngleTo(this, other, &heading);
        const bool down = other->m_state == PED_STATE_FALL || other->m_state == PED_STATE_GETUP ||
                          other->m_state == PED_STATE_DIE || other->m_state == PED_STATE_DEAD;
        if (down || other->m_waitState == WAIT_SUNBATHE_IDLE) {
            if (gore && distance < 1.2f && d < kFightDeg55) {
                const bool dying = other->m_state == PED_STATE_DIE || other->m_state == PED_STATE_DEAD;
                if (dying) {
                    // A dead or dying ped is kept as a fallback: a living one lying with its head
                    // low replaces it, wherever in the list it comes. Among several of the same
                    // kind the first one found stays.
                    if (!ground) {
                        ground = other;
                        groundFallback = true;
                        groundHeading = heading;
                    }
                } else if (!other->IsHeadAbove(-0.3f) && (!ground || groundFallback)) {
                    ground = other;
                    groundFallback = false;
                    groundHeading = heading;
                }
            } else if (distance > 1.4f && d < kFightDeg30 && !stepIn) {
                stepIn = other;
                stepInHeading = heading;
            }
            continue;
        }
        const bool againstMe = (other->m_objective == 8 || other->m_objective == 9) && other->m_objectiveTarget == this;
        // While the player is moving the cone is 45 degrees to either side for everyone. Standing,
        // it narrows to 30 degrees, but a ped whose objective 8 or 9 is aimed at the player counts
        // from any side, so an attacker from behind can be answered.
        const bool inCone = m_fightMoving ? d <= kFightDeg45 : (d <= kFightDeg30 || againstMe);
        if (!inCone)
            continue;
        if (distance <= reach) {
            // The one that is due to act soonest (not long overdue) is struck first.
            const auto due = [now](const CPed* p) { return p->m_decisionTimer + 100 > now; };
            // At a time of 10000, a ped with a timer of 9950 counts as due (10050 is later than
            // now) while one with 9800 does not. A due ped displaces one that is not, and between
            // two due peds the smaller timer wins. If none is due the first ped found remains.
            if (!strike || (due(other) && (!due(strike) || other->m_decisionTimer < strike->m_decisionTimer))) {
                strike = other;
                strikeHeading = heading;
                strikeDistance = distance;
            }
        } else if (d < kFightDeg30 && !stepIn) {
            stepIn = other;
            stepInHeading = heading;
        }
    }

    if (strike) {
        if (weaponType == 0) {
            m_fightMove = nextCombo();
        } else if (strikeDistance < 0.75f && m_state == PED_STATE_FIGHT) {
            m_fightMove = FIGHTMOVE_COMBO_A2;
        } else {
            // An armed player closes in when the victim is in the outer part of the weapon's range
            // and swings when it is nearer. For a range of 2.0 the line is at 1.5, so a victim at
            // 1.6 brings a shuffle forward and one at 1.2 a swing. The pool cue swings from 0.85
            // of its range.
            const float far = weaponType == WEAPONTYPE_POOLCUE ? 0.85f : 0.75f;
            m_fightMove = strikeDistance >= far * reach ? FIGHTMOVE_SHUFFLE_F : FIGHTMOVE_MELEE1;
        }
        FaceEntity(this, strikeHeading);
        Say(kFightCommentHit);
    } else if (ground) {
        m_fightMove = weaponType == 0 ? FIGHTMOVE_GROUNDKICK : FIGHTMOVE_MELEE2;
        FaceEntity(this, groundHeading);
        SetLookAtEntity(ground, true, false);
        m_lookTimer += 1500;
    } else if (stepIn) {
        m_fightMove = FIGHTMOVE_SHUFFLE_F;
        FaceEntity(this, stepInHeading);
        SetLookAtEntity(stepIn, true, false);
        m_lookTimer += 1500;
    } else {
        m_fightMove = weaponType == 0 ? nextCombo() : FIGHTMOVE_MELEE1;
    }
    m_punchCounter %= 3;
}

void CPed::ChooseAttackAI(uint8_t command, bool chained)
{
    const int32_t weaponType = FightWeaponType(this);
    // An armed ped opens the fight with this one move, without looking at its target, its distance
    // or the command. The choice by distance begins with the chained call that Fight makes once
    // that move has ended.
    if (weaponType > WEAPONTYPE_BRASSKNUCKLE && !chained) {
        m_fightMove = FIGHTMOVE_COMBO_A3;
        return;
    }
    CPed* target = m_objectiveTarget && m_objectiveTarget->IsPed() ? static_cast<CPed*>(m_objectiveTarget) : nullptr;
    // FIGHTMOVE_IDLE is the answer for nothing to do. Fight then drops the command and leaves the
    // ped in its stance.
    if (command == 0 || !target) {
        m_fightMove = FIGHTMOVE_IDLE;
        return;
    }
    float heading = 0.0f;
    FightAngleTo(this, target, &heading);
    FaceEntity(this, heading);
    const float distance = (target->GetPosition() - GetPosition()).Magnitude();
    const bool down = FightIsDown(target);
    const uint16_t flags = m_pedStats ? m_pedStats->m_behaviourFlags : 0;

    if (!down) {
        if (chained) {
            const CWeaponInfo* info = FightWeaponInfo(this);
            const bool melee = info && info->m_fireType == WEAPON_FIRE_MELEE;
            // A melee weapon's swings alternate: after MELEE1 comes MELEE2, and after any other
            // move MELEE1 again. From 2.0 on the ped steps closer instead.
            if (distance < 2.0f)
                m_fightMove = m_fightMove == FIGHTMOVE_MELEE1 && melee ? FIGHTMOVE_MELEE2 : FIGHTMOVE_MELEE1;
            else
                m_fightMove = FIGHTMOVE_SHUFFLE_F;
        } else if (flags & kFightStatsHits40) {
            // The order of these tests settles what a ped with several bits does. With just 0x04
            // set, a target at 1.2 gets A3, one at 1.7 gets A2, and one at 2.3 makes the ped step
            // closer. With just 0x02 set, a target at 0.9 gets A2 and one at 1.2 gets A3.
            m_fightMove = distance < 2.0f ? FIGHTMOVE_COMBO_A2 : FIGHTMOVE_SHUFFLE_F;
        } else if (flags & kFightStatsHits01) {
            m_fightMove = distance < 1.4f ? FIGHTMOVE_COMBO_A3 : FIGHTMOVE_SHUFFLE_F;
        } else if ((flags & kFightStatsHits02) && distance < 0.95f) {
            m_fightMove = FIGHTMOVE_COMBO_A2;
        } else if (distance < 1.4f) {
            m_fightMove = FIGHTMOVE_COMBO_A3;
        } else if ((flags & kFightStatsHits04) && distance < 2.0f) {
            m_fightMove = FIGHTMOVE_COMBO_A2;
        } else {
            m_fightMove = FIGHTMOVE_SHUFFLE_F;
        }
        return;
    }
    // Players on the ground are not kicked by AI peds. Others have to be dead or have their head
    // low, so a ped that has nearly got up is spared and the attacker waits in its stance.
    const bool kickable = FightGoreOn() && !target->IsPlayer() &&
                          (target->m_state == PED_STATE_DEAD || !target->IsHeadAbove(-0.3f));
    m_fightMove = distance < 1.2f && kickable ? FIGHTMOVE_GROUNDKICK : FIGHTMOVE_IDLE;
}

// 4. The fight's frame ----------------------------------------------------------------

void CPed::FinishFightMoveCB(CAnimBlendAssociation* association, void* data)
{
    auto* ped = static_cast<CPed*>(data);
    if (!association || !ped)
        return;
    const int32_t move = ped->m_fightMove;
    if (move < 0 || move >= kNumFightMoves)
        return;
    const int32_t anim = CFightMove::ms_moves[move].m_animId;
    // Animations of earlier moves may finish while a newer one plays, so the finished animation
    // has to belong to the current move before the move is declared over. The shuffle is accepted
    // under two ids since it may play either forwards or back.
    if (association->animId == anim || (move == FIGHTMOVE_SHUFFLE_F && association->animId == kFightAnimShuffleBack)) {
        ped->m_strikeState = -2;
        association->blendDelta = -1000.0f;
    }
}

// Runs one frame of the fight, steered by m_strikeState: 0 for a fresh move, 1 once it has been
// tested in its strike window without a hit, -1 after a hit, -2 when its animation has finished.
// While the animation plays the frame deals with strikes and combo steps; after it, the frame
// picks the next move, steps closer, idles or ends the fight.
void CPed::Fight()
{
    const int32_t w = FightWeaponType(this);
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    const bool player = IsPlayer();
    if (m_fightMove < 0 || m_fightMove >= kNumFightMoves)
        m_fightMove = FIGHTMOVE_IDLE;

    // The move table is shared by all peds, so the strike windows of the melee moves are written
    // for this ped's weapon before they are read below. Without this a ped would strike at the
    // times of whichever armed ped was handled last.
    if (w != 0) {
        if (const CWeaponInfo* info = FightWeaponInfo(this)) {
            CFightMove::ms_moves[FIGHTMOVE_MELEE1].m_startFire = info->m_animFireTime;
            CFightMove::ms_moves[FIGHTMOVE_MELEE1].m_endFire = info->m_animLoopEnd;
            for (int32_t move : {FIGHTMOVE_MELEE2, FIGHTMOVE_MELEE3}) {
                CFightMove::ms_moves[move].m_startFire = info->m_anim2FireTime;
                CFightMove::ms_moves[move].m_endFire = info->m_anim2LoopEnd;
            }
        }
    }

    if (m_fightMove == FIGHTMOVE_NULL)
        return;
    if (m_fightMove == FIGHTMOVE_IDLE2NORM) {
        m_fightMove = FIGHTMOVE_NULL;
        RestorePreviousState();
        return;
    }
    const CFightMove& move = CFightMove::ms_moves[m_fightMove];
    CAnimBlendAssociation* association = nullptr;
    if (m_fightMove != FIGHTMOVE_IDLE && move.m_animId != kNoAnim) {
        association = FightAnim(this, static_cast<uint32_t>(move.m_animId));
        if (!association && m_fightMove == FIGHTMOVE_SHUFFLE_F)
            association = FightAnim(this, kFightAnimShuffleBack);
    }

    // The katana's swing leaves a streak around its strike window; the streak follows
    // the local player's own blade.
    if (association && w == WEAPONTYPE_KATANA && this == GetLocalPlayerPed() &&
        (m_fightMove == FIGHTMOVE_MELEE1 || m_fightMove == FIGHTMOVE_MELEE2)) {
        const float t = association->currentTime;
        if (t >= move.m_startFire - 0.2f && t <= move.m_endFire + 0.2f)
            CSpecialFX::AddPlayerWeaponStreak(w);
    }

    // A player who no longer holds the attack leaves the fight at once. The move's animation is
    // stopped, faded out and marked for deletion, and EndFight goes over to walking if the player
    // was moving or to a quick return to idle if not.
    if (!m_pedFlags.attackHeld && player) {
        if (association) {
            association->blendDelta = -1000.0f;
            association->flags &= ~ASSOC_RUNNING;
            association->flags |= ASSOC_DELETEFADEDOUT;
        }
        EndFight(m_fightMoving ? 1 : 2);
        return;
    }

    if (association && m_strikeState >= -1) {
        if (move.m_hitLevel == HITLEVEL_NULL)
            return;
        const float t = association->currentTime;
        const bool inWindow = t > move.m_startFire && t <= move.m_endFire;
        if (m_fightMove == FIGHTMOVE_GROUNDKICK && m_fightCommand != 0 && inWindow) {
            CAnimBlendAssociation* kick = FightAnim(this, kFightAnimGroundKick);
            if (kick && kick->currentTime >= move.m_loopEnd && kick->blendAmount > 0.9f && kick->blendDelta >= 0.0f) {
                kick->SetCurrentTime(move.m_loopStart);
                m_fightCommand = 0;
                m_strikeState = -1;
            }
        }
        if (inWindow && m_strikeState >= 0) {
            // The swing is heard in the one frame in which the animation passes the start of the
            // window. With a start of 0.30 and steps of 0.03, a time of 0.32 came from 0.29 and
            // sounds, and the following 0.35 came from 0.32 and does not. Bare-handed AI peds
            // swing silently.
            if ((w != 0 || player) && t - association->timeStep <= move.m_startFire)
                FightSound(this, kFightSoundSwing, static_cast<float>(w * 256));
            const int32_t node = m_fightMove == FIGHTMOVE_COMBO_A1 || m_fightMove == FIGHTMOVE_COMBO_A2 ? 5
                                 : m_fightMove == FIGHTMOVE_GROUNDKICK                                    ? 10
                                                                                                          : 6;
            // The strike point is the origin of the node that the move hits with, carried to where
            // the animation has put it this frame. The test therefore follows the swing through
            // the window frame by frame.
            CVector point(0.0f, 0.0f, 0.0f);
            TransformToNode(point, node);
            FightStrike(point, w != 0);
            m_fightCommand = 0;
            return;
        }
        if (t > move.m_endFire && FightWeaponAnimGroup(this) != kFightWeaponAnimGroupBat)
            association->speed = 1.15f;
        // A bare-handed player who presses again late enough in a move goes straight into the
        // follow-up, once per fight. The follow-up is simply the next entry of the move table, so
        // the order of its entries is part of the combo.
        if (player && w == 0 && !gFightComboStepTaken && m_fightCommand != 0 && move.m_comboFollow > 0.0f &&
            t > move.m_comboFollow && m_fightMove + 1 < kNumFightMoves) {
            m_lastFightMove = m_fightMove;
            ++m_fightMove;
            const CFightMove& next = CFightMove::ms_moves[m_fightMove];
            if (next.m_animId != kNoAnim) {
                if (CAnimBlendAssociation* chained = FightBlend(this, 0, static_cast<uint32_t>(next.m_animId), 8.0f)) {
                    chained->SetFinishCallback(FinishFightMoveCB, this);
                    // The follow-up skips its first tenth to join smoothly with the move before
                    // it; an animation of 0.8 seconds starts at 0.08.
                    if (chained->hierarchy)
                        chained->SetCurrentTime(chained->hierarchy->m_totalLength * 0.1f);
                    chained->speed = 1.15f;
                }
            }
            m_fightCommand = 0;
            gFightComboStepTaken = true;
        }
        return;
    }

    // The move has ended.
    if (w == 0 && FightWeaponType(this) >= WEAPONTYPE_GOLFCLUB) {
        EndFight(2);
        return;
    }
    if (m_fightCommand != 0) {
        if (!player)
            Say(kFightCommentHit);
        if (m_fightMove != FIGHTMOVE_IDLE)
            m_lastFightMove = m_fightMove;
        // Has to be read before a new move is started, because m_strikeState is set back to 0
        // further down.
        const bool wasEnding = m_strikeState == -2;
        if (player)
            ChooseAttackPlayer(w != 0);
        else
            ChooseAttackAI(m_fightCommand, true);
        if (m_fightMove == FIGHTMOVE_IDLE) {
            m_fightCommand = 0;
            return;
        }
        // Looked up before the move is started, since afterwards the animation would be found in
        // any case. It shows whether the same move is being repeated on an animation that is still
        // there.
        CAnimBlendAssociation* still = nullptr;
        if (CFightMove::ms_moves[m_fightMove].m_animId != kNoAnim)
            still = FightAnim(this, static_cast<uint32_t>(CFightMove::ms_moves[m_fightMove].m_animId));
        CAnimBlendAssociation* started = FightStartMoveAnim(this, m_fightMove, 8.0f);
        // A repeated move may be handed the finished animation instead of a new one, so it is set
        // running again. An AI ped's is rewound to the start here; a player's has already been put
        // at 0.08 by FightStartMoveAnim.
        if (wasEnding && started && still == started && started->currentTime != 0.0f) {
            started->flags |= ASSOC_RUNNING;
            if (!player)
                started->SetCurrentTime(0.0f);
        }
        m_fightCommand = 0;
        m_strikeState = 0;
        return;
    }
    if (m_fightMoving) {
        // A ped that was moving takes one shuffle towards a standing opponent. If that shuffle has
        // just been made, or there is no one standing ahead, the fight is over.
        if (m_fightMove == FIGHTMOVE_SHUFFLE_F || CheckForPedsOnGround() != 1) {
            EndFight(2);
            return;
        }
        m_lastFightMove = m_fightMove;
        m_fightMove = FIGHTMOVE_SHUFFLE_F;
        const uint32_t anim = static_cast<uint32_t>(CFightMove::ms_moves[FIGHTMOVE_SHUFFLE_F].m_animId);
        CAnimBlendAssociation* shuffle = FightAnim(this, anim);
        // A shuffle still on the clump is rewound and blended back in, because FinishFightMoveCB
        // has left it fading out. Otherwise a new one is started.
        if (shuffle) {
            shuffle->SetCurrentTime(0.0f);
            shuffle->blendDelta = 4.0f;
            shuffle->flags |= ASSOC_RUNNING;
        } else {
            shuffle = FightBlend(this, 0, anim, 32.0f);
        }
        if (shuffle)
            shuffle->SetFinishCallback(FinishFightMoveCB, this);
        m_fightCommand = 0;
        m_strikeState = 0;
        m_fightMoving = 0;
        return;
    }
    if (m_fightMove == FIGHTMOVE_IDLE) {
        if (now > m_waitTimer)
            EndFight(0);
        return;
    }
    // A finished move with no further command falls back to the idle stance. The fight then ends
    // if nothing comes within 500 ms for a player or 2000 ms for an AI ped.
    m_lastFightMove = m_fightMove;
    m_fightMove = FIGHTMOVE_IDLE;
    m_waitTimer = now + (player ? 500 : 2000);
}

// 5. Strikes and blows ------------------------------------------------------------------

int32_t PedHitSpheresInWorld(CPed* victim, CColSphere* out, int32_t capacity)
{
    rw::Clump* clump = FightClump(victim);
    // A victim without a clump or a ped model yields no spheres, and FightStrike then finds no
    // body part to hit on it.
    if (!clump || victim->m_modelIndex < 0)
        return 0;
    CBaseModelInfo* info = CModelInfo::GetModelInfo(victim->m_modelIndex);
    if (!info || info->m_type != MITYPE_PED)
        return 0;
    // The skeleton's matrices are in the world already: the spheres are too.
    CColModel* model = static_cast<CPedModelInfo*>(info)->UpdateHitSpheresForClump(clump);
    if (!model || !model->spheres)
        return 0;
    // Copies at most capacity spheres into the caller's array, so a model with more of them cannot
    // overrun it.
    int32_t count = 0;
    for (int32_t i = 0; i < model->numSpheres && count < capacity; ++i)
        out[count++] = model->spheres[i];
    return count;
}

namespace {

// The body part of the first sphere within reach of the point, or -1.
int32_t FightSphereReached(const CColSphere* spheres, int32_t count, const CVector& point, float reach)
{
    // The first sphere touched wins, not the nearest, so the order of the spheres decides which
    // body part is reported where they overlap. A reach of 0.3 against a radius of 0.2 touches at
    // a distance of 0.49 but not at 0.51.
    for (int32_t i = 0; i < count; ++i)
        if ((spheres[i].center - point).Magnitude() < reach + spheres[i].radius)
            return spheres[i].piece;
    return -1;
}

}  // namespace

// Tests the strike point against the nearby peds and lands a blow on those it touches. A
// bare-handed strike that misses gets a second test at a point pushed further out. One call can
// hit several victims, but since a hit sets m_strikeState to -1 later frames of the same move do
// nothing.
void CPed::FightStrike(const CVector& point, bool withWeapon)
{
    if (m_strikeState == -1)
        return;
    const CFightMove& move = CFightMove::ms_moves[m_fightMove % kNumFightMoves];
    const CWeaponInfo* info = FightWeaponInfo(this);
    const float r = withWeapon && info ? info->m_hitRadius : move.m_strikeRadius;
    // Widens the bounding test alone; the body spheres are still tested with the plain radius.
    const float extra = !withWeapon && FightWeaponType(this) >= WEAPONTYPE_GOLFCLUB ? 0.1f : 0.0f;
    const CPed* localPlayer = GetLocalPlayerPed();
    // A ped set on the local player hits no one else, so others standing in the way of its blows
    // are not hurt.
    const bool onlyLocalPlayer = localPlayer && m_objectiveTarget == localPlayer;
    if (withWeapon && this == localPlayer && FightWeaponType(this) != 0)
        CGlass::HitGlassAtPoint(this, point.x, point.y, point.z, r);

    for (int32_t i = 0; i < m_nearbyPedCount && i < kMaxNearbyPeds; ++i) {
        CPed* victim = m_nearbyPeds[i];
        if (!victim || victim == this)
            continue;
        // Peds without collision are passed over, among them those seated by WarpIntoVehicle,
        // which clears the flag. The dead are let through so that they can be kicked.
        if (!victim->m_flags.usesCollision && victim->m_state != PED_STATE_DEAD)
            continue;
        if (onlyLocalPlayer && victim != localPlayer)
            continue;
        CColSphere spheres[kNumPedHitSpheres];
        const int32_t count = PedHitSpheresInWorld(victim, spheres, kNumPedHitSpheres);
        const float bound = r + victim->GetBoundRadius() + extra;
        if ((victim->GetBoundCentre() - point).Magnitude() < bound) {
            const int32_t part = FightSphereReached(spheres, count, point, r);
            if (part >= 0) {
                FightHitPed(victim, point, part);
                // A victim hit at the strike point must not be tested again at the extended one,
                // or a single blow could land on it twice.
                continue;
            }
        }
        if (withWeapon)
            continue;
        const CVector& here = GetPosition();
        const CVector toVictim = victim->GetPosition() - here;
        const CVector toPoint = point - here;
        // The sign of this dot product tells whether the victim is on the side the blow goes to.
        // One beside or behind the ped is not hit by the lengthened strike.
        if (toVictim.x * toPoint.x + toVictim.y * toPoint.y + toVictim.z * toPoint.z <= 0.0f)
            continue;
        CVector extended;
        // The reach value is used in two ways. For a ground kick it is a distance added along the
        // ped's forward axis; for other moves it is a factor on the offset from the ped, so a fist
        // 0.5 away with a value of 1.5 is tested at 0.75. The height of the point is kept in the
        // second case.
        if (m_fightMove == FIGHTMOVE_GROUNDKICK)
            extended = point + m_matrix.up * move.m_extendReach;
        else
            extended = CVector(here.x + toPoint.x * move.m_extendReach, here.y + toPoint.y * move.m_extendReach, point.z);
        if ((victim->GetBoundCentre() - extended).Magnitude() < bound) {
            const int32_t part = FightSphereReached(spheres, count, extended, move.m_strikeRadius);
            if (part >= 0)
                FightHitPed(victim, extended, part);
        }
    }
    // Just a fresh move is marked as tested; a -1 set by FightHitPed above has to stay, or the
    // move could hit again in the next frame.
    if (m_strikeState == 0)
        m_strikeState = 1;
    m_stuckPosition = point;
}

// Lands one blow, in an order that matters: the victim's answer and reaction first, since the
// sound is chosen by the reaction; then the damage; then the knock-down, which depends on the
// health lost; and the push last, because it applies to a victim that is dying or no longer
// standing.
void CPed::FightHitPed(CPed* victim, const CVector& point, int32_t bodyPart)
{
    if (victim->IsPlayer() && victim->m_state == PED_STATE_GETUP)
        return;
    const int32_t move = m_fightMove % kNumFightMoves;
    const CFightMove& m = CFightMove::ms_moves[move];
    const int32_t weaponType = FightWeaponType(this);
    const bool player = IsPlayer();

    // The random factor is 2 or 3, so a move with a damage of 4 gives 9 or 13. An AI ped's result
    // is then scaled by its stats, and brass knuckles make 13.5 of the 9.
    float damage = static_cast<float>(((GetRandomNumber() & 1) | 2) * m.m_damage + 1);
    if (player && static_cast<CPlayerPed*>(this)->m_timeScaleActive)
        damage = 20.0f;
    else if (!player && m_pedStats)
        damage *= m_pedStats->m_meleeDamageScale;
    bool forceDown = false;
    if (weaponType == WEAPONTYPE_BRASSKNUCKLE &&
        (move == FIGHTMOVE_PUNCH || (move >= FIGHTMOVE_COMBO_A1 && move <= FIGHTMOVE_COMBO_A3))) {
        damage *= 1.5f;
        forceDown = true;
    }

    const CVector& at = GetPosition();
    const CVector& to = victim->GetPosition();
    const int32_t direction = victim->GetDirectionQuadrant(at.x - to.x, at.y - to.y);
    ReactToAttack(victim, this);
    const bool armed = weaponType >= WEAPONTYPE_GOLFCLUB && !victim->IsPlayer();
    // The 101 is passed for the choice of reaction and is not taken from the victim's health;
    // ApplyDamage below gets the real figure. From the front it selects the body hit, as any value
    // of 6 or more does.
    victim->StartFightDefend(direction, m.m_hitLevel, armed ? 101.0f : damage);

    // The blow's sound by the victim's situation.
    const int32_t group = FightWeaponAnimGroup(this);
    int32_t sound = kFightSoundSilent;
    if (weaponType != 0 && group == kFightWeaponAnimGroupBat && move >= FIGHTMOVE_MELEE1) {
        sound = move == FIGHTMOVE_MELEE3 ? kFightSoundBatHard : kFightSoundBatHit;
    } else if (move >= FIGHTMOVE_PUNCH && move <= FIGHTMOVE_GROUNDKICK) {
        // Rows are the attacker's move counted from FIGHTMOVE_PUNCH to FIGHTMOVE_GROUNDKICK,
        // columns the victim's current move counted from FIGHTMOVE_HITFRONT. The table must grow
        // with either range of the enumeration, or the lookup leaves it.
        static constexpr int32_t kTable[7][10] = {
            {39, 48, 43, 43, 48, 48, 42, 43, 45, 42},
            {205, 205, 205, 205, 205, 205, 205, 205, 205, 205},
            {205, 205, 205, 205, 205, 205, 205, 205, 205, 205},
            {48, 48, 48, 48, 39, 49, 39, 40, 45, 40},
            {48, 48, 48, 48, 48, 48, 42, 43, 45, 48},
            {48, 48, 48, 48, 48, 48, 42, 43, 45, 42},
            {48, 48, 48, 48, 48, 48, 42, 43, 45, 42},
        };
        // A victim in none of the listed moves uses the first column, as if hit from the front,
        // unless it is down or dead and counts as hit on the floor.
        int32_t column = 0;
        if (victim->m_fightMove >= FIGHTMOVE_HITFRONT && victim->m_fightMove <= FIGHTMOVE_MELEE3)
            column = victim->m_fightMove - FIGHTMOVE_HITFRONT;
        else if (victim->IsDownOrDead())
            column = FIGHTMOVE_HITONFLOOR - FIGHTMOVE_HITFRONT;
        sound = kTable[move - FIGHTMOVE_PUNCH][column];
    }
    if (sound != kFightSoundSilent)
        FightSound(victim, sound, static_cast<float>(weaponType * 256 + 3));

    m_strikeState = -1;
    if (m.m_animId != kNoAnim)
        if (CAnimBlendAssociation* own = FightAnim(this, static_cast<uint32_t>(m.m_animId)))
            own->speed = 1.0f;

    const bool dying = victim->m_state == PED_STATE_DIE || victim->m_state == PED_STATE_DEAD;
    // Read before the damage is applied, so that the knock-down below can tell whether this blow
    // took the health past 30.
    const float healthBefore = victim->m_health;
    if (!dying)
        victim->ApplyDamage(this, WEAPONTYPE_UNARMED, static_cast<uint32_t>(bodyPart), static_cast<uint32_t>(direction),
                            3.0f * damage);

    if (FightGoreOn()) {
        const CVector along = (point - at) * 0.1f;
        if (weaponType != 0 && group == kFightWeaponAnimGroupBat && move >= FIGHTMOVE_MELEE1) {
            const int32_t drops = player ? 4 : 2;
            for (int32_t i = 0; i < drops; ++i)
                FightParticle((GetRandomNumber() & 3) == 0 ? kFightParticleSpray : kFightParticleBloodDrop, point,
                              along);
        } else if (m.m_hitLevel > HITLEVEL_MEDIUM) {
            for (int32_t i = 0; i < 4; ++i)
                FightParticle(kFightParticleBlood, point, along);
        }
    }

    if (victim->m_state != PED_STATE_FALL && victim->m_state != PED_STATE_DIE && victim->m_state != PED_STATE_DEAD &&
        victim->m_health > 0.0f) {
        // The blow that crosses 30 knocks the victim down: from 45 to 18 counts, from 25 to 10
        // does not, as it was below already.
        const bool dropped = healthBefore > 30.0f && victim->m_health < 30.0f;
        const bool weak = victim->m_pedStats && (victim->m_pedStats->m_behaviourFlags & kFightStatsFalls);
        if (dropped || (player && weaponType > WEAPONTYPE_BRASSKNUCKLE) || forceDown || weak) {
            // The fall animation follows from the side of the blow, 25 for the front up to 28.
            // Clearing the standing flag afterwards lets the push below act on the victim in this
            // same blow.
            victim->KnockDown(0, kFightFallByDirection + direction, false);
            victim->m_pedFlags.standing = 0;
        }
    }

    if (victim->m_state == PED_STATE_DIE || !victim->m_pedFlags.standing) {
        CVector push = to - at;
        push.z = 0.0f;
        const float length = push.Magnitude();
        // Attacker and victim may share the same x and y; the division is then skipped and the
        // push goes straight up.
        if (length > 0.0f)
            push = push * (1.0f / length);
        push.z = 1.0f;
        // The force depends on the victim's situation. With a damage of 9 a standing victim just
        // knocked down gets 0.6 times 9, or 5.4; a ground kick is capped at 4 and gives 2.4; a
        // dying victim has it doubled to 18, capped at 14, and gets 8.4.
        float f = damage;
        if (move == FIGHTMOVE_GROUNDKICK)
            f = std::fmin(0.6f * damage, 4.0f);
        else if (victim->m_state == PED_STATE_DIE && damage < 20.0f)
            f = std::fmin(2.0f * damage, 14.0f);
        victim->ApplyMoveForce(push * (0.6f * f));
    }

    const bool cuts = weaponType == WEAPONTYPE_KNIFE || weaponType == WEAPONTYPE_KATANA ||
                      weaponType == WEAPONTYPE_CHAINSAW;
    CEventList::RegisterEvent(cuts ? kFightEventPedCut : kFightEventPedHit, EVENT_ENTITY_PED, victim, this,
                              kFightEventMs);
}

// 6. The victim's reaction ----------------------------------------------------------------

void CPed::StartFightDefend(int32_t direction, uint8_t hitLevel, float damage)
{
    const bool player = IsPlayer();
    // The dead react solely to blows at ground level, and not with gore off: a twitch chosen by
    // which way the body lies, and blood from the head. Nothing about the ped's state or move
    // changes.
    if (m_state == PED_STATE_DEAD) {
        if (!FightGoreOn() || hitLevel != HITLEVEL_GROUND)
            return;
        rw::Clump* clump = FightClump(this);
        const bool onFront = clump && RpAnimBlendClumpGetAssociationByFlag(clump, kFightAssocOnFront);
        const uint32_t anim = onFront ? kFightAnimFloorHitFront
                                      : static_cast<uint32_t>(CFightMove::ms_moves[FIGHTMOVE_HITONFLOOR].m_animId);
        if (CAnimBlendAssociation* hit = FightBlend(this, 0, anim, 8.0f)) {
            hit->SetCurrentTime(0.0f);
            hit->flags |= ASSOC_RUNNING;
        }
        CVector head(0.0f, -0.2f, 0.0f);
        TransformToNode(head, kPedNodeHead);
        for (int32_t i = 0; i < 4; ++i)
            FightParticle(kFightParticleBlood, head, CVector(0.0f, 0.0f, 0.1f));
        return;
    }
    // A falling ped stays in its fall; a low-lying one twitches from a ground kick. No fight
    // stance is entered, since the ped is not on its feet.
    if (m_state == PED_STATE_FALL) {
        if (hitLevel == HITLEVEL_GROUND && !IsHeadAbove(-0.3f)) {
            rw::Clump* clump = FightClump(this);
            const bool onFront = clump && RpAnimBlendClumpGetAssociationByFlag(clump, kFightAssocOnFront);
            if (CAnimBlendAssociation* hit =
                    FightBlend(this, 0, onFront ? kFightAnimFloorHitFront : kFightAnimFloorHit, 8.0f))
                hit->flags |= ASSOC_DELETEFADEDOUT;
        }
        return;
    }
    if (!CanAct())
        return;

    // A player on the run or a surprised AI ped is not drawn into a fight stance. It flinches,
    // ducks or goes down, and this branch returns without touching m_fightMove.
    const bool moving = player && m_state != PED_STATE_FIGHT && static_cast<CPlayerPed*>(this)->m_moveInput > 1.0f;
    if (moving || (!player && m_waitState == WAIT_SURPRISED)) {
        const bool levelFall = hitLevel == HITLEVEL_LOW || hitLevel == HITLEVEL_HIGH;
        // A player goes on to the heavier reactions in 1 case of 8. An AI ped does in 9 of 16:
        // half the time by the first draw, and in an eighth of the rest by the second. Blows at
        // other levels than low or high stay with the light reaction.
        const bool draw = player ? (GetRandomNumber() & 7) == 0
                                 : ((GetRandomNumber() & 1) == 0 || (GetRandomNumber() & 7) == 0);
        if (!(levelFall && draw)) {
            if (player || (GetRandomNumber() & 1) == 0) {
                if (CAnimBlendAssociation* partial =
                        FightBlend(this, 0, kFightAnimShotPartial + static_cast<uint32_t>(direction & 3), 8.0f)) {
                    partial->SetCurrentTime(0.0f);
                    partial->flags |= ASSOC_RUNNING;
                }
                Say(kFightCommentHurt);
            } else {
                SetWaitState(WAIT_PLAY_DUCK, 1000 + (GetRandomNumber() % 2000));
                Say(kFightCommentHurt);
            }
            return;
        }
        uint32_t partialAnim = 0;
        int32_t fall = -1;
        // Each test draws afresh, so a blow from the front that is not low gives the walking hit
        // in half the cases, the head hit in a quarter and a fall in the last quarter. From the
        // sides the ped falls without a draw, and from behind in half the cases.
        if (direction == 1)
            fall = 26;
        else if (direction == 3)
            fall = 28;
        else if (direction == 0 && hitLevel == HITLEVEL_LOW)
            fall = kFightFallFrontLow;
        else if (direction == 0 && (GetRandomNumber() & 1) == 0)
            partialAnim = kFightAnimHitWalk;
        else if (direction == 0 && (GetRandomNumber() & 1) == 0)
            partialAnim = kFightAnimHitHead;
        else if (direction == 0)
            fall = kFightFallFront;
        else if ((GetRandomNumber() & 1) == 0)
            partialAnim = kFightAnimHitBack;
        else
            fall = 27;
        if (fall >= 0) {
            KnockDown(500, fall, false);
            Say(kFightCommentHurt);
            return;
        }
        if (CAnimBlendAssociation* partial = FightBlend(this, 0, partialAnim, 8.0f)) {
            partial->SetCurrentTime(0.0f);
            partial->flags |= ASSOC_RUNNING;
        }
        Say(kFightCommentHurt);
        return;
    }

    Say(kFightCommentHurt);
    int32_t move = FIGHTMOVE_HITFRONT;
    if (hitLevel == HITLEVEL_GROUND) {
        move = FIGHTMOVE_HITONFLOOR;
    } else if (hitLevel == HITLEVEL_LOW && direction == 2) {
        // A low blow from behind fells any AI ped, but a player just half the time and with health
        // under 30. A player who stays up keeps the default front reaction.
        if (!player || (m_health < 30.0f && (GetRandomNumber() & 1) == 0)) {
            KnockDown(1000, 27, false);
            return;
        }
    } else if (hitLevel == HITLEVEL_LOW) {
        if (!player && m_health < 30.0f && (GetRandomNumber() & 1) == 0) {
            KnockDown(1000, kFightFallFrontLow, false);
            return;
        }
    } else if (direction == 3) {
        move = FIGHTMOVE_HITRIGHT;
    } else if (direction == 2) {
        move = FIGHTMOVE_HITBACK;
    } else if (direction == 1) {
        move = FIGHTMOVE_HITLEFT;
    } else {
        move = damage < 6.0f ? FIGHTMOVE_HITFRONT : FIGHTMOVE_HITBODY;
    }
    // Overrides the choice above: a ped getting up whose head is still low is hit as if lying,
    // since a standing reaction would jerk it upright.
    if (m_state == PED_STATE_GETUP && !IsHeadAbove(0.0f))
        move = FIGHTMOVE_HITONFLOOR;

    m_fightMove = move;
    const uint32_t anim = static_cast<uint32_t>(CFightMove::ms_moves[move].m_animId);
    // Already fighting, the ped just changes over to the hit animation. The pending command and
    // the movement are dropped, so a blow interrupts what it was about to do.
    if (m_state == PED_STATE_FIGHT) {
        if (CAnimBlendAssociation* hit = FightBlend(this, 0, anim, 8.0f)) {
            hit->SetCurrentTime(0.0f);
            if (player)
                hit->speed = 1.2f;
            hit->SetFinishCallback(FinishFightMoveCB, this);
        }
        m_fightCommand = 0;
        m_fightMoving = 0;
    } else if (player && FightWeaponType(this) > WEAPONTYPE_BRASSKNUCKLE) {
        if (CAnimBlendAssociation* hit = FightBlend(this, 0, anim, 4.0f)) {
            hit->SetCurrentTime(0.0f);
            hit->speed = 1.2f;
        }
    } else {
        // Attacking and aiming are not stored, so after the fight the ped goes back to the state
        // stored before them.
        if (m_state != PED_STATE_ATTACK && m_state != PED_STATE_AIM_GUN)
            StoreCurrentState();
        if (m_waitState != WAIT_NONE)
            ClearWaitState();
        if (m_state == PED_STATE_FOLLOW_PATH)
            ClearFollowPath();
        if (rw::Clump* clump = FightClump(this))
            RpAnimBlendClumpSetBlendDeltas(clump, ASSOC_REPEAT, -8.0f);
        SetMoveState(PED_MOVE_NONE);
        // The idle is put at full weight at once, leaving the hit animation started below a
        // settled pose to blend over while the looping animations fade out.
        if (CAnimBlendAssociation* idle = FightBlend(this, 0, kFightAnimIdle, 8.0f))
            idle->SetBlend(1.0f, 0.0f);
        m_state = PED_STATE_FIGHT;
        m_lastFightMove = FIGHTMOVE_IDLE;
        m_strikeState = 0;
        if (CAnimBlendAssociation* hit = FightBlend(this, 0, anim, 8.0f))
            hit->SetFinishCallback(FinishFightMoveCB, this);
        m_pedFlags.attackHeld = 1;
    }

    // A ped that has been hit gives its place among the player's attackers back.
    if (!player && m_objectiveTarget && m_objectiveTarget->IsPed() &&
        static_cast<CPed*>(m_objectiveTarget)->IsPlayer())
        static_cast<CPlayerPed*>(m_objectiveTarget)->ReleaseAttackerSlot(this);
}

// 7. The end of a fight -------------------------------------------------------------------

void CPed::EndFight(int32_t ending)
{
    // Calls outside the fight state do nothing, so the stored state is not restored a second time
    // over a newer one.
    if (m_state != PED_STATE_FIGHT)
        return;
    m_fightMove = FIGHTMOVE_NULL;
    m_punchCounter = 0;
    RestorePreviousState();
    CAnimBlendAssociation* idle = FightAnim(this, kFightAnimIdle);
    if (!idle)
        idle = FightAnim(this, kFightAnimWeaponIdle);
    if (idle)
        idle->flags |= ASSOC_DELETEFADEDOUT;
    const int32_t group = m_animGroup;
    // Ending 1 goes over into walking, with the walk start blended in faster than the idle stance.
    // The others play the return to idle, at double speed for ending 2 and at its own speed for 0.
    if (ending == 1) {
        FightBlend(this, group, kFightAnimIdleStance, 1.0f);
        FightBlend(this, group, kFightAnimWalkStart, 8.0f);
    } else {
        FightBlend(this, group, kFightAnimIdleStance, 8.0f);
        CAnimBlendAssociation* back = FightBlend(this, 0, kFightAnimToIdle, 8.0f);
        if (back && ending == 2)
            back->speed = 2.0f;
    }
    m_waitTimer = 0;
}

// 8. Reactions to an attacker -------------------------------------------------------------

void CPed::ReactToAttack(CPed* victim, CEntity* attacker)
{
    if (!victim || !attacker)
        return;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    if (victim->IsPlayer() && attacker->IsPed()) {
        // The player's followers set on the attacker.
        if (victim->m_objective != 8 && victim->m_objective != 9) {
            for (int32_t i = 0; i < victim->m_nearbyPedCount && i < kMaxNearbyPeds; ++i) {
                CPed* follower = victim->m_nearbyPeds[i];
                // Followers join in when their aggression exceeds their timidity; equal values
                // keep them out. A follower whose objective timer is not yet set gets 30 seconds,
                // while one already running is left alone.
                if (!follower || follower == victim || follower->m_leader != victim || !follower->m_pedStats ||
                    follower->m_pedStats->m_timidity >= follower->m_pedStats->m_aggression)
                    continue;
                follower->SetObjective(8, attacker);
                if (follower->m_objectiveTimer == 0)
                    follower->m_objectiveTimer = now + 30000;
            }
        }
        victim->SetLookAtEntity(attacker, true, false);
        victim->SetLookTimer(700);
        return;
    }
    // A seated victim's car answers through the driving AI, which owns that reaction.
    if (victim->m_state == PED_STATE_DRIVING)
        return;
    if (!victim->CanAct())
        return;
    // Peds under script control stay as they are unless marked to react, and no ped turns on its
    // own leader.
    if ((victim->m_origin == PED_ORIGIN_SCRIPTED && !victim->m_pedFlags.reactsToEvents) || attacker == victim->m_leader ||
        !attacker->IsPed())
        return;
    if (victim->m_leader && victim->m_leader == GetLocalPlayerPed())
        return;
    auto* a = static_cast<CPed*>(attacker);
    const bool attackerMelee = a->GetWeapon().IsTypeMelee();
    // A ped with this flag set marks the time for cover against a ranged attacker and does no
    // more. Against a melee attacker it goes on to the choice between running and fighting below,
    // past the ducking branch.
    if (victim->m_pedFlags.takeCover) {
        if (!attackerMelee) {
            victim->m_coverTimer = now;
            return;
        }
    } else if (victim->m_pedFlags.stayPut || victim->m_pedFlags.crouchWalk) {
        const float f = static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f;
        victim->SetDuck(1000 + static_cast<uint32_t>(2000.0f * f), false);
        return;
    }
    const CPedStats* vs = victim->m_pedStats;
    const CPedStats* as = a->m_pedStats;
    if (victim->m_waitState != WAIT_STRIPPER) {
        const int32_t aggression = as ? as->m_aggression : 50;
        const int32_t timidity = vs ? vs->m_timidity : 50;
        // The bolder the attacker, the less timidity it takes to run. Against an aggression of 60
        // a timidity of 50 is enough, as 40 is less than 50; against 50 it is not, so two peds
        // without stats, both taken as 50, stand their ground.
        if (100 - aggression < timidity) {
            victim->SetObjective(10, a);
            victim->SetMoveState(PED_MOVE_RUN);
            if (attackerMelee)
                victim->Say(144);
            return;
        }
        // Peds sharing the same stats entry do not strike back at one another.
        if (vs && vs == as)
            return;
        // A victim with a melee weapon, or bare hands if those count as one, does not stand up to
        // a ranged attacker but runs.
        if (!attackerMelee && victim->GetWeapon().IsTypeMelee()) {
            victim->SetObjective(10, a);
            victim->SetMoveState(PED_MOVE_RUN);
            return;
        }
    } else {
        victim->ClearWaitState();
    }
    victim->SetObjective(8, a);
    // The answer is limited to 20 seconds unless the ped's objective already has a time of its
    // own.
    if (victim->m_objectiveTimer == 0)
        victim->m_objectiveTimer = now + 20000;
}
