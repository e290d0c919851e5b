// What happens to a ped: it jumps, turns to look, steps out of the way, is knocked down
// and gets up, falls and lands, dies for good and chats; with the finish callbacks of
// the animations these start. The states entered here are run by the ped's frame
// (PedUpdate.cpp). Times are game times in ms. mainThread only.
//
// 1. Helpers
// 2. Jumping
// 3. Looking
// 4. Stepping away
// 5. Knock-downs and getting up
// 6. Falling and landing
// 7. Ducking's end
// 8. Death, chat and small services

#include <cmath>
#include <initializer_list>

#include "platform/rw/Clump.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/audio/DMAudio.h"
#include "src/core/EventList.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/peds/PedVehicleDoors.h"
#include "src/peds/PedFootsteps.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/WeaponInfo.h"
#include "src/peds/tasks/TaskSimpleClimb.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/World.h"
#include "src/world/Zones.h"
#include "streaming/ColModel.h"
#include "streaming/ColPoint.h"
#include "streaming/Collision.h"

// 1. Helpers --------------------------------------------------------------------------

namespace {

// Runs a ped's short physical reactions as states that end on their own. Jumps, side steps and
// get-ups share one pattern: store the current state, set the new one, blend an animation in and
// let its finish callback restore the stored state. When no animation can be had, the callback is
// called directly with a null association, so the ped doesn't stay stuck in the state. Knock-downs
// instead set a get-up time, which ProcessFallen waits for before calling SetGetUp. Flight is
// tracked by inAir and knockedOut, from take-off or StartFalling through CheckFalling to Land and
// OnLandFinished.
constexpr float kReactPi = 3.14159265f;
constexpr uint32_t kReactNever = 0xFFFFFFFFu;

// Ids passed to the clump lookups and blends below. 186 and 187 are also the two ids that
// CPed::IsPlayingLeanAnim looks for, so a change here has to be matched there.
enum : uint32_t {
    kReactAnimRunCivi = 1,
    kReactAnimSprintPanic = 2,
    kReactAnimIdleStance = 3,
    kReactAnimIdleChat = 11,
    kReactAnimIdleTaxi = 12,
    kReactAnimHitWall = 42,
    kReactAnimBikeFallR = 130,
    kReactAnimRollOutLeft = 139,
    kReactAnimRollOutRight = 140,
    kReactAnimGetUp = 141,
    kReactAnimGetUpFront = 144,
    kReactAnimJumpLaunch = 145,
    kReactAnimJumpGlide = 146,
    kReactAnimFallFall = 148,
    kReactAnimFallGlide = 149,
    kReactAnimFallLand = 150,
    kReactAnimFallCollapse = 151,
    kReactAnimFallBack = 152,
    kReactAnimFallFront = 153,
    kReactAnimEvasiveStep = 154,
    kReactAnimScratch = 156,
    kReactAnimDrown = 160,
    kReactAnimDuckDown = 161,
    kReactAnimDuckLow = 162,
    kReactAnimWeaponCrouch = 163,
    kReactAnimHandsCower = 166,
    kReactAnimGunCrouchBwd = 179,
    kReactAnimGunCrouchFwd = 180,
    kReactAnimCrouchRollL = 186,
    kReactAnimCrouchRollR = 187,
    kReactAnimWeaponCrouched = 246,
};
// Association flags beyond the animation's own: lying on the front, and chat gestures.
enum : uint32_t { kReactAssocOnFront = 0x1000, kReactAssocGesture = 0x200 };
// The crouched set of a weapon's animations.
constexpr uint32_t kReactWeaponCrouchedSet = 0x2000;
enum : int32_t { kReactSurfaceSteepSlope = 26, kReactThreatModelRunning = 441, kReactVehicleTypeBike = 5 };
enum : int32_t { kReactSoundLand = 37, kReactSoundCollapse = 38 };

rw::Clump* ReactClump(CPed* ped)
{
    return ped->m_rwObject && ped->m_rwObject->type == rw::OBJTYPE_CLUMP ? reinterpret_cast<rw::Clump*>(ped->m_rwObject)
                                                                        : nullptr;
}

// Null means either that the ped has no clump or that the animation isn't on it; callers treat
// both as not playing.
CAnimBlendAssociation* ReactAnim(CPed* ped, uint32_t id)
{
    rw::Clump* clump = ReactClump(ped);
    return clump ? RpAnimBlendClumpGetAssociation(clump, id) : nullptr;
}

// The result is null for a ped without a clump. Callers that hang a finish callback on it must
// handle that by calling the callback themselves, or the state they entered would have nothing to
// end it.
CAnimBlendAssociation* ReactBlend(CPed* ped, int32_t group, uint32_t id, float delta)
{
    rw::Clump* clump = ReactClump(ped);
    return clump ? CAnimManager::BlendAnimation(clump, group, id, delta) : nullptr;
}

CAnimBlendAssociation* ReactAdd(CPed* ped, uint32_t id)
{
    rw::Clump* clump = ReactClump(ped);
    return clump ? CAnimManager::AddAnimation(clump, 0, id) : nullptr;
}

void ReactFadePartials(CPed* ped, float delta)
{
    if (rw::Clump* clump = ReactClump(ped))
        RpAnimBlendClumpSetBlendDeltas(clump, ASSOC_PARTIAL, delta);
}

// Uses the low 16 bits, so the result lies in [0, 1): the largest value is 65535 / 65536.
float ReactFraction() { return static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f; }

// Limited, wrapped into [-pi, pi) and moved to lie within pi of the current heading.
float ReactNearHeading(float wanted, float current)
{
    // The limit bounds the wrapping loops below to a few turns even for the 999999 placeholder
    // written to m_lookHeading: that becomes 25, then four full turns come off and leave about
    // -0.13.
    wanted = std::fmax(-25.0f, std::fmin(25.0f, wanted));
    while (wanted >= kReactPi)
        wanted -= 2.0f * kReactPi;
    while (wanted < -kReactPi)
        wanted += 2.0f * kReactPi;
    // Picks the shorter way round. With wanted 3.0 and current -3.0 the gap is 6.0, so wanted
    // becomes about -3.28 and the ped turns 0.28 back instead of nearly a full circle. One shift
    // is enough as long as current lies within a full turn of zero.
    if (wanted - current > kReactPi)
        wanted -= 2.0f * kReactPi;
    else if (current - wanted > kReactPi)
        wanted += 2.0f * kReactPi;
    return wanted;
}

// The heading from `from` that faces `to`.
float ReactHeadingTo(const CVector& from, const CVector& to)
{
    // The points go in as target first, which gives atan2(-dx, dy). That matches the forward
    // vector (-sin h, cos h) used in this file: a target at +y gives 0, one at -x gives about pi /
    // 2.
    return GetHeadingBetweenPoints(to.x, to.y, from.x, from.y);
}

// The frame's random spread of a non-player's get-up time.
uint32_t ReactSeedSpread(const CPed* ped) { return (CTimer::GetFrameCounter() + ped->m_randomSeed) % 1000; }

void ReactQueueSound(CPed* ped, int32_t sound)
{
    DMAudio::Instance().QueueEntitySound(ped->m_audioEntity, sound, 1.0f);
}

}  // namespace

// 2. Jumping --------------------------------------------------------------------------

void CPed::SetJump()
{
    // A ledge ahead within reach is climbed instead.
    if (Climb_TryStart(this))
        return;
    // A launch animation still on the clump also blocks a new jump, even when the state has
    // already moved on.
    if (m_inVehicle || m_state == PED_STATE_JUMP || ReactAnim(this, kReactAnimJumpLaunch))
        return;
    if (m_surfaceType == kReactSurfaceSteepSlope) {
        const CVector forward(-std::sin(m_heading), std::cos(m_heading), 0.0f);
        // On a steep slope the jump is refused when the ped faces into it: a negative dot product
        // means forward points against the surface normal. Facing downhill or along the slope
        // still allows the jump.
        if (forward.x * m_collisionNormal.x + forward.y * m_collisionNormal.y + forward.z * m_collisionNormal.z < 0.0f)
            return;
    }
    // Has to come before m_state is overwritten, because OnHitWallFinished and OnLandFinished go
    // back to the stored state when the jump ends.
    if (m_state <= STATES_NO_AI)
        StoreCurrentState();
    if (m_state == PED_STATE_FOLLOW_PATH)
        ClearFollowPath();
    m_state = PED_STATE_JUMP;
    m_targetHeading = m_heading;
    CAnimBlendAssociation* launch = ReactBlend(this, 0, kReactAnimJumpLaunch, 8.0f);
    if (launch)
        launch->SetFinishCallback(OnJumpLaunchFinished, this);
    else
        OnJumpLaunchFinished(nullptr, this);  // no take-off to wait for
}

// Second half of the jump: checks for room ahead, then either lifts the ped off or plays the wall
// hit. Runs as the launch animation's finish callback, or straight from SetJump with a null
// association.
void CPed::OnJumpLaunchFinished(CAnimBlendAssociation* association, void* data)
{
    CPed* ped = static_cast<CPed*>(data);
    // Something else may have taken the ped out of the jump while the launch played, for example a
    // knock-down. It must not be thrown into the air then.
    if (ped->m_state != PED_STATE_JUMP)
        return;
    const CVector forward(-std::sin(ped->m_heading), std::cos(ped->m_heading), 0.0f);
    const CColModel* col = ped->GetColModel();
    // The height of the probes follows the third collision sphere. A model with fewer than three
    // spheres is probed from the ped's own position instead.
    const float centre = col && col->numSpheres >= 3 ? col->spheres[2].center.z : 0.0f;
    const CVector first = ped->GetPosition() + forward * 0.09f + CVector(0.0f, 0.0f, centre + 0.35f);
    // The second probe lies 0.15 further ahead and 0.15 higher than the first, so the pair covers
    // the path the body takes as it rises.
    const CVector second = first + forward * 0.15f + CVector(0.0f, 0.0f, 0.15f);
    const bool room = !CWorld::TestSphereAgainstWorld(first, 0.25f, ped, true, true, false, true, false, false) &&
                      !CWorld::TestSphereAgainstWorld(second, 0.25f, ped, true, true, false, true, false, false);
    // A player box the local player stands in, while its flag holds there, forbids the launch.
    const bool forbidden =
        (CAttributeZones::ms_playerAttributes & ATTRZONE_PLAYER_BOX) != 0 && FindAttributeBoxAtPlayer() != nullptr;
    if (!room || forbidden) {
        if (association)
            association->flags |= ASSOC_DELETEFADEDOUT;
        CAnimBlendAssociation* wall = ReactBlend(ped, 0, kReactAnimHitWall, 8.0f);
        // Stays set until OnHitWallFinished clears it. The ped also remains in the jump state
        // until then, which is why that callback must run even without an animation.
        ped->m_pedFlags.knockedOut = 1;
        if (wall) {
            // The animation must not fade by itself at its end; OnHitWallFinished starts the fade
            // and marks it for deletion.
            wall->flags &= ~ASSOC_FADEOUTWHENDONE;
            wall->SetFinishCallback(OnHitWallFinished, ped);
        } else {
            OnHitWallFinished(nullptr, ped);
        }
        return;
    }
    // Minimum forward speed, taken from how far the fastest move animation is blended in. A full
    // sprint gives 0.17 + 0.05 = 0.22, a full run 0.1 + 0.07 = 0.17, and a walking or standing ped
    // 0.1. Sprint is looked up first, so it wins while both are blending.
    float speed = 0.1f;
    if (CAnimBlendAssociation* sprint = ReactAnim(ped, kReactAnimSprintPanic))
        speed = 0.17f + 0.05f * sprint->blendAmount;
    else if (CAnimBlendAssociation* run = ReactAnim(ped, kReactAnimRunCivi))
        speed = 0.1f + 0.07f * run->blendAmount;
    const CPed* target =
        ped->m_objectiveTarget && ped->m_objectiveTarget->IsPed() ? static_cast<const CPed*>(ped->m_objectiveTarget) : nullptr;
    // The stronger lift goes to players and also to a ped whose objective target is a player, so a
    // pursuer can clear what the player cleared.
    ped->ApplyMoveForce(0.0f, 0.0f, ped->IsPlayer() || (target && target->IsPlayer()) ? 8.5f : 4.5f);
    const float horizontal = std::sqrt(ped->m_moveSpeed.x * ped->m_moveSpeed.x + ped->m_moveSpeed.y * ped->m_moveSpeed.y);
    // A ped already faster than the minimum and not standing on an entity keeps its own velocity.
    // Otherwise the horizontal speed is replaced, and the speed of a vehicle or object underfoot
    // is added so that the ped is carried along with it.
    if (horizontal < speed || ped->m_groundEntity) {
        ped->m_moveSpeed.x = forward.x * speed;
        ped->m_moveSpeed.y = forward.y * speed;
        if (ped->m_groundEntity && (ped->m_groundEntity->IsVehicle() || ped->m_groundEntity->IsObject())) {
            const CPhysical* ground = static_cast<const CPhysical*>(ped->m_groundEntity);
            ped->m_moveSpeed.x += ground->m_moveSpeed.x;
            ped->m_moveSpeed.y += ground->m_moveSpeed.y;
        }
    }
    ped->m_pedFlags.standing = 0;
    ped->m_pedFlags.inAir = 1;
    // A blend delta this steep drops the launch almost at once, so it doesn't mix with the glide
    // added next.
    if (association)
        association->blendDelta = -1000.0f;
    ReactAdd(ped, kReactAnimJumpGlide);
    // A bloody print at each foot, and the feet dry faster for the take-off.
    if (ped->m_pedFlags.bloodyFeet) {
        PedFootsteps_AddBloodPrint(ped, true);
        PedFootsteps_AddBloodPrint(ped, false);
        // While the ped lives, m_timeOfDeath serves as the countdown for bloody feet. Each
        // take-off costs 40: from 100 it goes to 60, then 20, and the next jump clears both the
        // counter and the flag. Testing against 40 first keeps the subtraction from passing below
        // zero.
        if (ped->m_timeOfDeath <= 40) {
            ped->m_timeOfDeath = 0;
            ped->m_pedFlags.bloodyFeet = 0;
        } else {
            ped->m_timeOfDeath -= 40;
        }
    }
}

void CPed::OnHitWallFinished(CAnimBlendAssociation* association, void* data)
{
    CPed* ped = static_cast<CPed*>(data);
    if (association) {
        association->blendDelta = -4.0f;
        association->flags |= ASSOC_DELETEFADEDOUT;
    }
    // The state is restored only if the ped is still jumping, so a state entered during the wall
    // hit survives.
    if (ped->m_state == PED_STATE_JUMP)
        ped->RestorePreviousState();
    ped->m_pedFlags.knockedOut = 0;
}

// 3. Looking --------------------------------------------------------------------------

bool CPed::TurnToLookTarget()
{
    float wanted = m_lookHeading;
    // A target's direction is worked out again on each call, so a moving target is followed;
    // without a target the stored m_lookHeading is used.
    if (m_lookTarget)
        wanted = ReactHeadingTo(GetPosition(), m_lookTarget->GetPosition());
    wanted = ReactNearHeading(wanted, m_heading);
    m_targetHeading = wanted;
    m_lookHeading = wanted;
    // Closes a fifth of the remaining angle per call and reports true once within 0.05 rad. From
    // 1.0 rad off the gap goes 0.8, 0.64 and so on; after fourteen turns it is about 0.044, and
    // the fifteenth call returns true.
    if (std::fabs(m_heading - wanted) > 0.05f) {
        m_heading -= 0.2f * (m_heading - wanted);
        return false;
    }
    return true;
}

void CPed::SetLookEntityState(CEntity* entity)
{
    if (!CanAct())
        return;
    StoreCurrentState();
    m_state = PED_STATE_LOOK_ENTITY;
    // The state has already changed by now, so the ped enters it even when there is no entity or
    // the look timer is still running; only the new look target is refused.
    if (entity && CTimer::GetTimeInMilliseconds() > m_lookTimer) {
        SetRef(m_lookTarget, entity);
        m_pedFlags.looking = 1;
        // A placeholder. With a look target set, TurnToLookTarget replaces it with the real
        // heading before it is used.
        m_lookHeading = 999999.0f;
        m_lookTimer = 0;
    }
}

// 4. Stepping away --------------------------------------------------------------------

void CPed::SetStepAway(CEntity* threat, int32_t force)
{
    // Only a living ped on the ground, in a state up to STATES_NO_AI and not already stepping
    // away, can react.
    if (!threat || m_state == PED_STATE_STEP_AWAY || m_state > STATES_NO_AI || m_pedFlags.inAir || m_health <= 0.0f)
        return;
    bool forced = force > 0;
    // Without force, players are never moved and other peds only if they react to events.
    if (!forced && (IsPlayer() || !m_pedFlags.reactsToEvents))
        return;
    const CVector threatAt = threat->GetPosition();
    const float towards = ReactHeadingTo(GetPosition(), threatAt);
    // Angle between the ped's heading and the direction to the threat, from 0 (straight ahead) to
    // pi (right behind).
    float d = std::fabs(ReactNearHeading(towards, m_heading) - m_heading);
    d = std::fmin(d, kReactPi);
    bool horn = false;
    if (threat->IsVehicle()) {
        const CVehicle* car = static_cast<const CVehicle*>(threat);
        // A sounding car horn counts as force for non-players: they react even with the car behind
        // them and skip both the random choice and the spoken line below. For a player it only
        // lifts the angle test.
        horn = car->m_vehicleType == VEHICLE_TYPE_CAR && car->m_hornSound != 0;
        if (horn && !IsPlayer())
            forced = true;
    }
    const bool running = threat->m_modelIndex == kReactThreatModelRunning;
    // A threat more than a quarter turn off the heading goes unnoticed unless it is forced, sounds
    // a horn or has the listed model.
    if (d > kReactPi / 2.0f && !running && !forced && !horn)
        return;

    const uint32_t now = CTimer::GetTimeInMilliseconds();
    if (now > m_lookTimer) {
        SetRef(m_lookTarget, threat);
        m_pedFlags.looking = 1;
        m_pedFlags.lookHeld = 1;
        m_lookHeading = 999999.0f;
        m_lookTimer = 0;
        if (m_state != PED_STATE_DRIVING && m_state != PED_STATE_DRAG_FROM_CAR && !KeepsHeadStill())
            m_boneAim.flags &= ~CPedBoneAim::kNoHeadTurning;
    }

    uint32_t anim = kReactAnimIdleTaxi;
    float heading = towards;
    // An unforced ped takes this branch half the time. Otherwise it keeps the defaults: it turns
    // to face the threat and plays the other animation.
    if ((GetRandomNumber() & 1) || forced || running) {
        CVector speed(0.0f, 0.0f, 0.0f);
        if (threat->IsVehicle() || threat->IsPed() || threat->IsObject())
            speed = static_cast<const CPhysical*>(threat)->m_moveSpeed;
        const float travel = std::atan2(-speed.x, speed.y);
        // The sign tells on which side of the threat's path the ped stands. Take a threat at the
        // origin moving along +y, so travel is 0, and a ped at (5, 10): towards is about 2.68,
        // side about -0.46, and the heading becomes pi / 2, facing -x across the path. A ped at
        // (-5, 10) gets -pi / 2 and faces +x. A threat at rest counts as travelling along heading
        // 0.
        const float side = ReactNearHeading((towards + kReactPi) - travel, 0.0f);
        // Force up to 1 gives the step and 2 the cower; anything higher gives no animation, so the
        // ped only turns.
        anim = force <= 1 ? kReactAnimEvasiveStep : force == 2 ? kReactAnimHandsCower : uint32_t(kNoAnim);
        heading = side > 0.0f ? travel - kReactPi / 2.0f : travel + kReactPi / 2.0f;
    }
    // Leaves before the state is stored, so repeated calls don't restart the same animation. The
    // look target set above stays in place.
    if (anim != kNoAnim && ReactAnim(this, anim))
        return;
    CAnimBlendAssociation* step = anim != kNoAnim ? ReactBlend(this, 0, anim, 8.0f) : nullptr;
    if (!forced)
        Say(143);
    m_heading = ReactNearHeading(heading, m_heading);
    ClearAimFlag();
    if (IsPlayer() && ms_aimServices.resetPlayerAim)
        ms_aimServices.resetPlayerAim(this);
    StoreCurrentState();
    m_state = PED_STATE_STEP_AWAY;
    if (step) {
        step->flags &= ~ASSOC_DELETEFADEDOUT;
        step->SetFinishCallback(OnEvasiveAnimFinished, this);
    } else {
        OnEvasiveAnimFinished(nullptr, this);  // nothing to play: the turn is the whole step
    }
}

void CPed::OnEvasiveAnimFinished(CAnimBlendAssociation* association, void* data)
{
    CPed* ped = static_cast<CPed*>(data);
    // An association that fades out by itself needs no handling here; one that doesn't is faded
    // and marked for deletion below, unless the ped has been arrested meanwhile.
    if (!association || (association->flags & ASSOC_FADEOUTWHENDONE)) {
        ped->ClearLookFlag();
    } else {
        if (ped->m_state == 62)  // arrested
            return;
        association->flags |= ASSOC_DELETEFADEDOUT;
        if (association->blendDelta >= 0.0f)
            association->blendDelta = -4.0f;
        ped->ClearLookFlag();
    }
    if (ped->m_state == PED_STATE_STEP_AWAY)
        ped->RestorePreviousState();
}

// 5. Knock-downs and getting up -------------------------------------------------------

void CPed::KnockDown(int32_t durationMs, int32_t anim, bool force)
{
    if (!CanAct() && !(force && m_state != PED_STATE_DIE && m_state != PED_STATE_DEAD))
        return;
    ClearLookFlag();
    ClearAimFlag();
    if (IsPlayer() && ms_aimServices.resetPlayerAim)
        ms_aimServices.resetPlayerAim(this);
    StoreCurrentState();
    if (m_state == PED_STATE_FOLLOW_PATH)
        ClearFollowPath();
    m_state = PED_STATE_FALL;
    // The knock-down takes him out of his move animation: once up, the move state he has
    // then must blend it in again, not read as already playing.
    m_lastMoveState = PED_MOVE_NONE;

    CAnimBlendAssociation* association = nullptr;
    // With no animation asked for, a player who is already rolling out of a vehicle keeps that
    // roll, and its remaining time decides when he gets up.
    if (anim == kNoAnim) {
        if (IsPlayer()) {
            association = ReactAnim(this, kReactAnimRollOutLeft);
            if (!association)
                association = ReactAnim(this, kReactAnimRollOutRight);
        }
    } else if (anim >= 0) {
        association = ReactAnim(this, static_cast<uint32_t>(anim));
        // An animation that is still on the clump is rewound and blended in from zero instead of
        // being added a second time.
        if (association) {
            association->SetCurrentTime(0.0f);
            association->blendAmount = 0.0f;
            association->blendDelta = 8.0f;
            association->flags |= ASSOC_RUNNING;
        } else {
            association = ReactBlend(this, 0, static_cast<uint32_t>(anim), 8.0f);
        }
        if (association && anim == static_cast<int32_t>(kReactAnimBikeFallR))
            association->SetCurrentTime(0.4f);
    }

    const float now = static_cast<float>(CTimer::GetTimeInMilliseconds());
    // A duration of -1 keeps the ped down until something else changes m_getUpTime or calls
    // SetGetUp.
    if (durationMs == -1) {
        m_getUpTime = kReactNever;
    } else if (association) {
        const float length = association->hierarchy ? association->hierarchy->m_totalLength * 1000.0f : 0.0f;
        float at;
        // At time 50000 with a 1.2 s animation, a non-player with duration 1000 and spread 250 may
        // rise at 52450. A player's duration is ignored: he may rise at 51700, or, with 0.5 s of a
        // roll-out already played, at 50800.
        if (!IsPlayer()) {
            at = now + length + static_cast<float>(durationMs) + static_cast<float>(ReactSeedSpread(this));
        } else {
            const bool rollOut = association->animId == kReactAnimRollOutLeft || association->animId == kReactAnimRollOutRight;
            at = rollOut ? now + length - 1000.0f * association->currentTime + 100.0f : now + length + 500.0f;
        }
        m_getUpTime = static_cast<uint32_t>(at);
    } else {
        m_getUpTime = static_cast<uint32_t>(now + static_cast<float>(durationMs) +
                                            static_cast<float>(ReactSeedSpread(this)) + 1000.0f);
    }
    m_pedFlags.knockedDown = 1;
}

void CPed::ProcessFallen()
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // The time alone isn't enough: a ped still in the air stays down until it stands on something.
    if (m_getUpTime != kReactNever && now > m_getUpTime && m_pedFlags.standing) {
        SetGetUp();
        return;
    }
    const bool marked = m_pedFlags.fallFlag || m_pedFlags.fallFromHeight;
    if (!IsPlayer() || !marked || m_pedFlags.standing) {
        // First frame on the ground after a marked fall. The fall animation is sped up to finish
        // quickly and the marks are cleared so this happens once; without one, the marks go when
        // the partial animation has stopped running.
        if (marked && m_pedFlags.standing && !m_pedFlags.wasStanding) {
            CAnimBlendAssociation* fall = ReactAnim(this, kReactAnimFallBack);
            if (!fall)
                fall = ReactAnim(this, kReactAnimFallFront);
            if (fall) {
                m_pedFlags.fallFlag = 0;
                m_pedFlags.fallFromHeight = 0;
                fall->speed = 3.0f;
                if (IsPlayer())
                    Say(107);
            } else {
                rw::Clump* clump = ReactClump(this);
                CAnimBlendAssociation* partial = clump ? RpAnimBlendClumpGetAssociationByFlag(clump, ASSOC_PARTIAL) : nullptr;
                if (partial && !(partial->flags & ASSOC_RUNNING)) {
                    m_pedFlags.fallFlag = 0;
                    m_pedFlags.fallFromHeight = 0;
                }
            }
        }
        return;
    }
    // A player in a long fall: the fall animation loops while in the air.
    rw::Clump* clump = ReactClump(this);
    CAnimBlendAssociation* partial = clump ? RpAnimBlendClumpGetAssociationByFlag(clump, ASSOC_PARTIAL) : nullptr;
    CAnimBlendAssociation* loop = partial;
    if (!loop || (loop->animId != kReactAnimFallBack && loop->animId != kReactAnimFallFront)) {
        loop = ReactAnim(this, kReactAnimFallBack);
        if (!loop)
            loop = ReactAnim(this, kReactAnimFallFront);
        if (!loop) {
            // The knock-down animation is allowed to play through most of its length first. After
            // 80 percent of it, for instance 0.8 s of 1.0 s, the matching front or back fall is
            // blended in, and later calls loop that one.
            if (partial && partial->hierarchy && partial->currentTime > 0.8f * partial->hierarchy->m_totalLength)
                ReactBlend(this, 0, (partial->flags & kReactAssocOnFront) ? kReactAnimFallFront : kReactAnimFallBack,
                           8.0f);
            return;
        }
    }
    // Restarts the loop only on the frame whose step crosses 0.667 s: at 0.68 with a step of 0.02
    // the previous time was 0.66, so it rewinds. A fall that is fading out or barely blended in is
    // left alone.
    if (loop->blendAmount > 0.3f && loop->blendDelta >= 0.0f && loop->currentTime > 0.667f &&
        loop->currentTime - loop->timeStep <= 0.667f) {
        loop->SetCurrentTime(0.0f);
        loop->flags |= ASSOC_RUNNING;
    }
}

void CPed::SetGetUp()
{
    // restoreAfterGetUp is set once the way is clear and the ped starts to rise. The get-up state
    // without it means an earlier call was blocked, so that case goes on and tries again.
    if (!IsActiveState() || (m_state == PED_STATE_GETUP && m_pedFlags.restoreAfterGetUp))
        return;
    CVector head;
    // The ped counts as lying when the head is at least 0.3 below its position, or when the bone
    // can't be read. With health below 1 it then dies instead of rising.
    const bool lying = !GetBonePosition(m_boneAim, head, 2) || head.z <= GetPosition().z - 0.3f;
    if (m_health < 1.0f && lying) {
        m_health = 0.0f;
        StartDying(kNoAnim, 4.0f, 0.0f);
        return;
    }
    // Applied once, then cleared, so that blocked attempts don't turn the ped again.
    if (m_pedFlags.turnQuarter) {
        m_heading = ReactNearHeading(m_heading, m_heading) - kReactPi / 2.0f;
        m_pedFlags.turnQuarter = 0;
    }
    // Repeated attempts find the state already set. Storing again would put the get-up state
    // itself in the slot that RestorePreviousState uses.
    if (m_state != PED_STATE_GETUP) {
        StoreCurrentState();
        if (m_state == PED_STATE_FOLLOW_PATH)
            ClearFollowPath();
        m_state = PED_STATE_GETUP;
    }

    bool blocked = false;
    if (CEntity* touching = FindEntityTouchingPoint(GetPosition())) {
        blocked = touching->IsBuilding() ||
                  (touching->IsVehicle() && static_cast<CVehicle*>(touching)->m_vehicleType != kReactVehicleTypeBike);
    }
    if (!blocked && m_damageEntity && m_damageEntity->IsVehicle() &&
        static_cast<CVehicle*>(m_damageEntity)->m_vehicleType != kReactVehicleTypeBike) {
        // The full collision test is costly, so each ped runs it on one frame in eight, spread by
        // its random seed. On the other seven frames the vehicle is simply taken to block.
        if ((CTimer::GetFrameCounter() + m_randomSeed) % 8 != 3) {
            blocked = true;
        } else {
            CColModel* own = GetColModel();
            CColModel* theirs = m_damageEntity->GetColModel();
            CColPoint points[128];
            blocked = own && theirs &&
                      CCollision::ProcessColModels(GetMatrix(), *own, m_damageEntity->GetMatrix(), *theirs, points,
                                                   nullptr, nullptr) > 0;
        }
    }
    if (blocked) {
        // Keeps the ped in the get-up state but lets the next call past the check at the top. Each
        // blocked call also hurts a player by the frame's time step; others are hurt only while
        // the first pad is disabled.
        m_pedFlags.restoreAfterGetUp = 0;
        if (IsPlayer())
            ApplyDamage(nullptr, 50, 0, 0, CTimer::GetTimeStep());
        else if (CPad::GetPad(0)->disabled)
            ApplyDamage(nullptr, 50, 0, 0, 1000.0f);
        return;
    }

    SetRefSlot(&m_damageEntity, nullptr);
    m_pedFlags.fallFromHeight = 0;
    m_pedFlags.fallFlag = 0;
    m_pedFlags.restoreAfterGetUp = 1;
    // A leftover sprint would carry on under the get-up, so it is replaced by the run if one is
    // present, otherwise by the idle stance.
    if (CAnimBlendAssociation* sprint = ReactAnim(this, kReactAnimSprintPanic)) {
        ReactBlend(this, m_animGroup, ReactAnim(this, kReactAnimRunCivi) ? kReactAnimRunCivi : kReactAnimIdleStance, 8.0f);
        sprint->flags |= ASSOC_DELETEFADEDOUT;
    }
    rw::Clump* clump = ReactClump(this);
    // An animation that left the ped on its front carries its own flag, which selects the matching
    // way to rise.
    uint32_t anim = clump && RpAnimBlendClumpGetAssociationByFlag(clump, kReactAssocOnFront) ? kReactAnimGetUpFront
                                                                                           : kReactAnimGetUp;
    if (m_waitState == WAIT_SUNBATHE_IDLE) {
        m_headingRate = 0.0f;
        anim = kReactAnimGetUp;
    }
    CAnimBlendAssociation* getUp = ReactBlend(this, 0, anim, 1000.0f);
    if (getUp)
        getUp->SetFinishCallback(OnGetUpFinished, this);
    else
        OnGetUpFinished(nullptr, this);  // nothing to play: up at once
}

void CPed::OnGetUpFinished(CAnimBlendAssociation* association, void* data)
{
    CPed* ped = static_cast<CPed*>(data);
    if (ped->m_state == PED_STATE_GETUP)
        ReactFadePartials(ped, -1000.0f);
    ped->m_pedFlags.knockedDown = 0;
    if (association)
        association->blendDelta = -1000.0f;
    // Must come before the move state is chosen below, since that reads the restored state: a ped
    // that was fleeing runs on, others stand still.
    if (ped->m_state == PED_STATE_GETUP)
        ped->RestorePreviousState();
    // Reactions put off until the ped was up. Fleeing goes before wandering, and each flag is
    // cleared once used.
    if (ped->m_pedFlags.fleeAfterWait && ped->m_pedToFlee) {
        ped->SetFleeEntity(ped->m_pedToFlee, 10000);
        ped->Say(121);
        ped->m_pedFlags.fleeAfterWait = 0;
        ped->m_pedToFlee = nullptr;
    } else if (ped->m_pedFlags.wanderAfterWait) {
        ped->ClearObjective();
        ped->StartWandering(static_cast<uint8_t>(GetRandomNumber() & 7));
        ped->m_pedFlags.wanderAfterWait = 0;
    } else {
        ped->SetMoveState(ped->m_state == PED_STATE_FLEE_POS || ped->m_state == PED_STATE_FLEE_ENTITY ? PED_MOVE_RUN
                                                                                                      : PED_MOVE_STILL);
        ped->UpdateMoveAnim();
    }
    ped->m_pedFlags.restoreAfterGetUp = 0;
}

// 6. Falling and landing --------------------------------------------------------------

bool CPed::ShouldStartFalling()
{
    const auto& hooks = CWorld::ms_processHooks;
    // Peds off screen don't begin to fall, and neither do those in vehicles.
    if ((hooks.isOnScreen && !hooks.isOnScreen(this)) || m_inVehicle)
        return false;
    CColPoint point;
    CEntity* hit = nullptr;
    const CVector at = GetPosition();
    if (CWorld::ProcessVerticalLine(at, at.z - 1.54f, point, hit, true, true, false, true, false, false, nullptr))
        return false;
    // A jumping ped with no ground within 1.54 below it falls without a further test. Others must
    // also fail the sphere test, which finds an edge beside the thin vertical line and keeps a ped
    // standing on a ledge.
    if (m_state == PED_STATE_JUMP)
        return true;
    return !CWorld::TestSphereAgainstWorld(at - CVector(0.0f, 0.0f, 1.04f), 0.15f, this, true, true, false, true,
                                           false, false);
}

void CPed::StartFalling()
{
    if (m_pedFlags.inAir)
        return;
    m_pedFlags.inAir = 1;
    // The duck timer is kept, because the fall, not the ped, ends the ducking.
    if (m_pedFlags.ducking)
        ClearDuck(false);
    if (m_state == PED_STATE_AIM_GUN)
        ClearAimGun();
    ReactBlend(this, 0, kReactAnimFallGlide, 4.0f);
    if (m_state == PED_STATE_FIGHT)
        EndFight(0);
    if (m_state == PED_STATE_ATTACK)
        ClearAimGun();
}

void CPed::CheckFalling()
{
    CColPoint point;
    CEntity* hit = nullptr;
    const CVector at = GetPosition();
    if (CWorld::ProcessVerticalLine(at, at.z - 4.04f, point, hit, true, true, false, true, false, false, nullptr)) {
        // Ground within 4.04 stops the long-fall animation from starting, but the landing waits
        // until the gap is under 1.3 or the ped stands. A fall starts only with more than 1.54 of
        // clear space, so the two limits don't trigger each other.
        if (at.z - point.point.z < 1.3f || m_pedFlags.standing)
            Land();
        return;
    }
    if (m_state == 38)  // abseiling
        return;
    // The long fall begins once the ped is really dropping, not on the way up. Land looks for this
    // animation to tell a hard landing from a light one.
    if (!ReactAnim(this, kReactAnimFallFall) && m_moveSpeed.z < -0.1f)
        ReactBlend(this, 0, kReactAnimFallFall, 4.0f);
}

void CPed::Land()
{
    if (m_state == PED_STATE_DIE || m_state == PED_STATE_DEAD)
        return;
    CAnimBlendAssociation* landing = nullptr;
    if (ReactAnim(this, kReactAnimFallFall)) {
        // After a long fall into water there is no landing at all; inAir stays set.
        if (m_pedFlags.inWater)
            return;
        ReactFadePartials(this, -1000.0f);
        landing = ReactAdd(this, kReactAnimFallCollapse);
        ReactQueueSound(this, kReactSoundCollapse);
        if (IsPlayer())
            Say(107);
    } else {
        ReactFadePartials(this, -1000.0f);
        landing = ReactAdd(this, kReactAnimFallLand);
        ReactQueueSound(this, kReactSoundLand);
    }
    m_pedFlags.inAir = 0;
    // Holds until OnLandFinished clears it.
    m_pedFlags.knockedOut = 1;
    if (landing)
        landing->SetFinishCallback(OnLandFinished, this);
    else
        OnLandFinished(nullptr, this);  // nothing to play: on its feet at once
}

void CPed::OnLandFinished(CAnimBlendAssociation* association, void* data)
{
    CPed* ped = static_cast<CPed*>(data);
    if (association)
        association->blendDelta = -1000.0f;
    ped->m_pedFlags.knockedOut = 0;
    // This is where a successful jump ends: the state stored by SetJump comes back only now, after
    // take-off, flight and landing.
    if (ped->m_state == PED_STATE_JUMP)
        ped->RestorePreviousState();
}

// 7. Ducking's end --------------------------------------------------------------------

void CPed::ClearDuck(bool resetTimer)
{
    auto fadeOut = [](CAnimBlendAssociation* a) {
        a->flags |= ASSOC_DELETEFADEDOUT;
        a->blendDelta = -4.0f;
    };
    const int32_t type = GetWeapon().m_type;
    // The type is checked first because only a valid one may be used to fetch the weapon's info.
    if (CWeaponInfo::IsValidWeaponType(type) && (CWeaponInfo::GetWeaponInfo(type)->m_flags & kReactWeaponCrouchedSet))
        if (CAnimBlendAssociation* a = ReactAnim(this, kReactAnimWeaponCrouched))
            fadeOut(a);
    for (uint32_t id : {kReactAnimDuckDown, kReactAnimDuckLow, kReactAnimWeaponCrouch})
        if (CAnimBlendAssociation* a = ReactAnim(this, id)) {
            fadeOut(a);
            break;
        }
    for (uint32_t id : {kReactAnimGunCrouchFwd, kReactAnimGunCrouchBwd, kReactAnimCrouchRollL, kReactAnimCrouchRollR}) {
        CAnimBlendAssociation* a = ReactAnim(this, id);
        // An animation already fading out is passed over, so the search goes on to one that is
        // still active.
        if (a && a->blendDelta >= 0.0f) {
            fadeOut(a);
            break;
        }
    }
    m_pedFlags.ducking = 0;
    if (resetTimer)
        m_duckTimer = 0;
}

// 8. Death, chat and small services ---------------------------------------------------

void CPed::SetDead()
{
    // A drowned ped keeps its collision; other bodies lose it.
    if (!ReactAnim(this, kReactAnimDrown))
        m_flags.usesCollision = 0;
    m_health = 0.0f;
    if (m_state == PED_STATE_FOLLOW_PATH)
        ClearFollowPath();
    else if (m_state == PED_STATE_DRIVING)
        m_flags.isVisible = 0;
    m_state = PED_STATE_DEAD;
    m_vehicleAnim = nullptr;
    SetRefSlot(&m_damageEntity, nullptr);
    RemoveWeaponModel(-1);
    m_currentWeaponSlot = 0;
    CEventList::RegisterEvent(5, EVENT_ENTITY_PED, this, nullptr, 250);
    // The local player's weapon animations are left as they are.
    if (this != GetLocalPlayerPed())
        ClearWeaponAnims(-1000.0f);
    // From here on the field holds the real time of death. bloodyFeet is cleared just below so the
    // value isn't taken for the footprint countdown.
    m_timeOfDeath = CTimer::GetTimeInMilliseconds();
    m_bloodPoolDone = 0;
    m_pedFlags.bloodyFeet = 0;
    m_pedFlags.b1 = 0;
    CEventList::RegisterEvent(6, EVENT_ENTITY_PED, this, nullptr, 1000);
}

bool CPed::IsDownOrDead() const
{
    return m_state == PED_STATE_FALL || m_state == PED_STATE_DIVE_AWAY || m_state == PED_STATE_DIE ||
           m_state == PED_STATE_DEAD;
}

void CPed::ProcessChat()
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    auto endChat = [this]() { EndChat(); };
    if (m_pedFlags.looking && TurnToLookTarget())
        ClearLookFlag();
    if (!m_lookTarget || !m_lookTarget->IsPed()) {
        endChat();
        return;
    }
    CPed* partner = static_cast<CPed*>(m_lookTarget);
    if (partner->m_state != PED_STATE_CHAT) {
        endChat();
        // The ped won't be due for another chat for 30 seconds.
        m_chatTimer = now + 30000;
        // A partner who went for someone leaves the ped to answer that one.
        if ((partner->m_objective == 8 || partner->m_objective == 10) && partner->m_objectiveTarget)
            ReactToAttack(this, partner->m_objectiveTarget);
        return;
    }
    const int32_t r = GetRandomNumber() & 0xFFFF;
    if (m_pedFlags.chatAnim) {
        // r runs from 0 to 65535, so a talking ped has a chance of 512 in 65536, or 1 in 128, per
        // call to stop its gesture. Otherwise it keeps speaking.
        if (r >= 512) {
            Say(158);
        } else if (CAnimBlendAssociation* chat = ReactAnim(this, kReactAnimIdleChat)) {
            chat->blendDelta = -4.0f;
            chat->flags |= ASSOC_DELETEFADEDOUT;
            m_pedFlags.chatAnim = 0;
        } else {
            m_pedFlags.chatAnim = 0;
        }
    } else {
        rw::Clump* clump = ReactClump(this);
        auto gesturing = [clump]() { return clump && RpAnimBlendClumpGetAssociationByFlag(clump, kReactAssocGesture); };
        // A scratch is rare, 20 in 65536 per call. The gesture check is repeated afterwards
        // because a scratch just started may itself count as one, and then the talk animation
        // waits.
        if (r < 20 && !gesturing())
            ReactBlend(this, 0, kReactAnimScratch, 4.0f);
        if (!gesturing()) {
            // A random start within the first 3 seconds keeps two talking peds from moving in
            // step.
            if (CAnimBlendAssociation* chat = ReactBlend(this, 0, kReactAnimIdleChat, 4.0f))
                chat->SetCurrentTime(3.0f * ReactFraction());
            m_pedFlags.chatAnim = 1;
            Say(158);
        }
    }
    if (m_chatTimer != 0 && now > m_chatTimer) {
        endChat();
        m_chatTimer = now + 30000;
    }
}

void CPed::SetLeader(CPed* leader)
{
    SetRef(m_leader, leader);
    if (leader)
        leader->m_pedFlags.hasFollowers = 1;
}

void CPed::ExtendDecisionTimer(uint32_t ms)
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // Does nothing while a decision is still pending. Otherwise the wait starts after any running
    // cooldown: at 10000 with the cooldown ending at 12000, 500 ms gives 12500.
    if (now > m_decisionTimer)
        m_decisionTimer = (now > m_cooldownTimer ? now : m_cooldownTimer) + ms;
}

void CPed::SetCooldownTimer(uint32_t ms)
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // A running cooldown is neither extended nor shortened: at 10000 with one ending at 10500,
    // asking for 2000 leaves 10500.
    if (now > m_cooldownTimer)
        m_cooldownTimer = now + ms;
}
