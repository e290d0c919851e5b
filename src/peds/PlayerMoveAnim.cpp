// The player's move animations: the control calls one of six blends each frame, which
// turn the requested speed (m_moveInput), the move state, the walk stick and the stamina
// into weights of the idle, walk, run, sprint, stop, strafe, crouch and gun-walk
// animations. The time-scale effect ends here when its time is up. mainThread only.
//
// 1. Helpers
// 2. On foot
// 3. First person
// 4. Crouching
// 5. With a gun

#include <cmath>
#include <initializer_list>

#include "platform/rw/Clump.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/camera/Camera.h"
#include "src/core/Pad.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/Weapon.h"
#include "src/peds/WeaponInfo.h"
#include "src/peds/tasks/PedTaskSlots.h"
#include "src/world/World.h"

// 1. Helpers --------------------------------------------------------------------------

namespace {

// Ids as the clump lookup takes them, unsigned; an association's animId is compared as a signed
// value, which is why the idle checks further down cast to int32_t.
enum : uint32_t {
    kMoveWalk = 0,
    kMoveRun = 1,
    kMoveSprint = 2,
    kMoveIdle = 3,
    kMoveWalkStart = 4,
    kMoveRunStop = 5,
    kMoveRunStopR = 6,
    kMoveIdleTired = 9,
    kMoveStrafeLeft = 46,
    kMoveWalkBack = 47,
    kMoveStrafeRight = 48,
    kMoveFightIdle = 49,
    kMoveDuckDown = 161,
    kMoveWeaponCrouch = 163,
    kMoveGunStand = 178,
    kMoveGunCrouchBwd = 179,
    kMoveGunCrouchFwd = 180,
    kMoveGunBwd = 181,
    kMoveGunFwd = 182,
    kMoveGunLeft = 183,
    kMoveGunRight = 184,
    kMoveRollLeft = 186,
    kMoveRollRight = 187,
    kMoveWeaponFire = 245,
    kMoveWeaponCrouchFire = 246,
    kMoveWeaponFourth = 248,
};
// Group 0 supplies the tired idle, the run stops, the strafes, the backward walk and the crouch
// and gun sets whatever the ped's own group is. Idle, walk start, walk, run and sprint come from
// m_animGroup instead.
enum : int32_t { kMoveGroupMan = 0, kMoveCamFirstPerson = 16, kMoveCamFixed = 15 };

// The object's type is tested before the cast because m_rwObject is only a generic object pointer.
// No object and a wrong type both answer null, and each of the six updates leaves at once on null.
rw::Clump* PlayerMoveClump(CPed* ped)
{
    if (!ped->m_rwObject)
        return nullptr;
    if (ped->m_rwObject->type != rw::OBJTYPE_CLUMP) {
        AssertFailed("RwObjectGetType(m_rwObject) == rpCLUMP", "src/entities/Entity", 160, "GetClump");
        return nullptr;
    }
    return reinterpret_cast<rw::Clump*>(ped->m_rwObject);
}

CAnimBlendAssociation* PlayerMoveGet(rw::Clump* clump, uint32_t id) { return RpAnimBlendClumpGetAssociation(clump, id); }

// Only the sign of the rate counts: an association held at a rate of 0 is not fading, even when
// its weight is 0.
bool PlayerMoveFading(const CAnimBlendAssociation* a) { return a->blendDelta < 0.0f; }

// Starts a fade that ends in deletion, so callers look the id up again each frame and keep no
// pointer. Null is accepted, which lets a lookup's result be passed straight in.
void PlayerMoveFadeOut(CAnimBlendAssociation* a, float delta = -4.0f)
{
    if (!a)
        return;
    a->flags |= ASSOC_DELETEFADEDOUT;
    a->blendDelta = delta;
}

// Removes the association at once, with no fade. A pointer the caller still holds to it is dead
// afterwards and must be cleared or left unread.
void PlayerMoveDelete(rw::Clump* clump, uint32_t id)
{
    if (CAnimBlendAssociation* a = PlayerMoveGet(clump, id))
        delete a;
}

// Delete callback of the run stops: the void pointer is the ped given to SetDeleteCallback, and
// the call undoes the zero heading rate set when the stop began.
void PlayerMoveRestoreHeadingRate(CAnimBlendAssociation*, void* ped) { static_cast<CPed*>(ped)->RestoreHeadingRate(); }

// A time 2500 to just under 4000 ms ahead. With the low 16 random bits at 32768 the fraction is
// 0.5, so the result is now + 2500 + 750 = now + 3250.
uint32_t PlayerMoveIdleTimer()
{
    return CTimer::GetTimeInMilliseconds() +
           static_cast<uint32_t>(2500.0f + 1500.0f * static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f);
}

// The current weapon's walking speed with a gun, its reload state and whether it has
// reload animations; bare hands (or a type outside the table) answer 1, no and no.
const CWeaponInfo* PlayerMoveWeaponInfo(const CPlayerPed* ped)
{
    // The remainder keeps a slot number past the end inside m_weapons, and the type is checked
    // before it is used to look up the weapon table.
    const int32_t type = ped->m_weapons[ped->m_currentWeaponSlot % kNumPedWeaponSlots].m_type;
    return CWeaponInfo::IsValidWeaponType(type) ? CWeaponInfo::GetWeaponInfo(type) : nullptr;
}
float PlayerMoveWeaponAnimSpeed(const CPlayerPed* ped)
{
    const CWeaponInfo* info = PlayerMoveWeaponInfo(ped);
    return info ? info->m_animSpeed : 1.0f;
}
bool PlayerMoveWeaponReloading(const CPlayerPed* ped)
{
    return ped->m_weapons[ped->m_currentWeaponSlot % kNumPedWeaponSlots].m_state == WEAPONSTATE_RELOADING;
}
bool PlayerMoveWeaponHasReloadAnims(const CPlayerPed* ped)
{
    const CWeaponInfo* info = PlayerMoveWeaponInfo(ped);
    return info && (info->m_flags & WEAPONFLAG_RELOAD_ANIMS);
}

// The camera mode describes the local player's view, so this test keeps it from switching any
// other player's ped to the first-person blends.
bool PlayerMoveIsLocal(const CPlayerPed* ped) { return GetLocalPlayerInfoForPed(ped) != nullptr; }

// In these four states the third-person blends are used even in first person: they work from
// m_moveInput alone, while the first-person ones also read the walk stick.
bool PlayerMoveInSeekState(int32_t state)
{
    return state == PED_STATE_SEEK_POS || state == PED_STATE_SEEK_ENTITY || state == PED_STATE_SEEK_CAR ||
           state == PED_STATE_SEEK_IN_BOAT;
}

// Blends id in at delta unless it is present and not fading; answers it.
CAnimBlendAssociation* PlayerMoveEnsure(rw::Clump* clump, int32_t group, uint32_t id, float delta)
{
    // A fading association counts as absent, so it is asked for again before it disappears. One
    // that is staying is returned untouched, which makes the call fit for every frame.
    CAnimBlendAssociation* a = PlayerMoveGet(clump, id);
    if (a && !PlayerMoveFading(a))
        return a;
    return CAnimManager::BlendAnimation(clump, group, id, delta);
}

// The stick's share on one side: blend amount |v| / 127.
float PlayerMoveShare(int16_t v) { return std::fabs(static_cast<float>(v)) / 127.0f; }

}  // namespace

bool CPlayerPed::IsTired()
{
    // Stamina of exactly 0 is not tired yet. The world test comes last so that it runs only for an
    // exhausted ped that is not aiming; touching anything within 0.5 of the ped's position rules
    // the tired pose out.
    return m_stamina < 0.0f && !m_pedFlags.aiming &&
           !CWorld::TestSphereAgainstWorld(GetPosition(), 0.5f, nullptr, true, false, false, false, false, false);
}

// 2. On foot --------------------------------------------------------------------------

void CPlayerPed::UpdateOnFootMoveAnims()
{
    rw::Clump* clump = PlayerMoveClump(this);
    if (!clump)
        return;
    // The server's animation holds the move animations until it ends; one that has played
    // out without looping is forgotten (left to fade) and walking takes over.
    if (IsAppliedAnimationBlocking()) {
        // A looping animation holds the ped for as long as it is applied; a single one holds it
        // until its time reaches the length. At 1.1 of 1.2 seconds this returns, at 1.2 it goes on
        // to the release below.
        CAnimBlendAssociation* applied = m_appliedAnim;
        if ((applied->flags & ASSOC_REPEAT) || applied->currentTime < applied->hierarchy->m_totalLength)
            return;
        applied->callbackType = kAssocCallbackNone;  // its end no longer concerns the ped
        m_appliedAnim = nullptr;
        m_appliedRequest = CPedAppliedAnimRequest{};
    }
    // A swim drives its own strokes.
    if (PedTaskSlots_GetSimpleTaskKind2(m_taskSlots))
        return;
    if (PlayerMoveIsLocal(this) && gCamera.ActiveMode() == kMoveCamFirstPerson && !PlayerMoveInSeekState(m_state)) {
        UpdateFirstPersonMoveAnims();
        return;
    }
    const int32_t group = m_animGroup;

    // The gun walks are deleted outright, so none of their weight mixes with the walk and run
    // weights set below.
    for (uint32_t id : {kMoveGunBwd, kMoveGunFwd, kMoveGunLeft, kMoveGunRight})
        PlayerMoveDelete(clump, id);
    // A one-time request: whichever of walk, run and sprint are present go back to their first
    // frame, and the flag is cleared so that the next frame does not rewind them again.
    if (m_pedFlags.a50) {
        for (uint32_t id : {kMoveWalk, kMoveRun, kMoveSprint})
            if (CAnimBlendAssociation* a = PlayerMoveGet(clump, id))
                a->SetCurrentTime(0.0f);
        m_pedFlags.a50 = 0;
    }
    // From here on idle means the first standing pose found, the plain one before the others. Its
    // presence is what later tells a ped starting to move from one already moving.
    CAnimBlendAssociation* idle = PlayerMoveGet(clump, kMoveIdle);
    for (uint32_t id : {kMoveIdleTired, kMoveFightIdle, kMoveWeaponFourth, kMoveGunStand})
        if (!idle)
            idle = PlayerMoveGet(clump, id);

    // Becomes false only for a ped standing with no effect running. A standing ped with the effect
    // on must still reach section 9, because the effect's end is noticed there.
    bool timeScaleStep = true;
    CAnimBlendAssociation* stop = PlayerMoveGet(clump, kMoveRunStop);
    if (!stop)
        stop = PlayerMoveGet(clump, kMoveRunStopR);
    // A sprint still on the clump keeps zero input out of the standing case. Letting go of the
    // stick in a sprint therefore reaches the moving case, where the run stop is started.
    CAnimBlendAssociation* sprint = PlayerMoveGet(clump, kMoveSprint);

    // A run stop goes through three phases. While it runs, nothing else is touched; when it has
    // played out, it is exchanged for an idle; once it is fading, the standing or moving case
    // takes over, and moving deletes what is left of it.
    if (stop && (stop->flags & ASSOC_RUNNING)) {
        // Only the time scale while the stop plays.
    } else if (stop && !PlayerMoveFading(stop)) {
        stop->flags |= ASSOC_DELETEFADEDOUT;
        // The stop leaves at 8 while the idle arrives at 8, so the two weights keep adding up to
        // 1. Turning is given back already here, before the faded stop is deleted.
        stop->SetBlend(1.0f, -8.0f);
        RestoreHeadingRate();
        if (!idle) {
            const bool tired = IsTired();
            idle = CAnimManager::BlendAnimation(clump, tired ? kMoveGroupMan : group, tired ? kMoveIdleTired : kMoveIdle,
                                                8.0f);
            m_waitTimer = PlayerMoveIdleTimer();
        }
        if (idle)
            idle->SetBlend(0.0f, 8.0f);
    } else if (m_moveInput == 0.0f && !sprint) {
        // 6. Standing.
        if (!idle || !(idle->flags & ASSOC_REPEAT)) {
            // Reached with no idle at all or with a standing pose that does not loop, which would
            // otherwise run out and leave the ped without a pose.
            const bool tired = IsTired();
            idle = CAnimManager::BlendAnimation(clump, tired ? kMoveGroupMan : group, tired ? kMoveIdleTired : kMoveIdle,
                                                4.0f);
            m_waitTimer = PlayerMoveIdleTimer();
        }
        CAnimBlendAssociation* tiredIdle = PlayerMoveGet(clump, kMoveIdleTired);
        // This test comes before the state check, so a recovered or aiming ped drops the tired
        // idle even while attacking or fighting.
        if (tiredIdle && (m_stamina > 0.0f || m_pedFlags.aiming)) {
            CAnimManager::BlendAnimation(clump, group, kMoveIdle, 4.0f);
        } else if (m_state != PED_STATE_ATTACK && m_state != PED_STATE_FIGHT && m_state != PED_STATE_AIM_GUN && idle) {
            // Tiredness is asked again each frame, as stamina and surroundings change while the
            // ped stands. Attack, fight and aim states are passed over so that their own poses are
            // not replaced by an idle.
            const bool tired = IsTired();
            if (tired && idle->animId != int32_t(kMoveIdleTired))
                CAnimManager::BlendAnimation(clump, kMoveGroupMan, kMoveIdleTired, 4.0f);
            else if (!tired && idle->animId != int32_t(kMoveIdle))
                CAnimManager::BlendAnimation(clump, group, kMoveIdle, 4.0f);
        }
        m_moveState = PED_MOVE_STILL;
        timeScaleStep = m_timeScaleActive;
    } else {
        // 7. Starting to move from an idle.
        if (idle) {
            // Leaving an idle puts the walk start in at full weight, with walk and run rewound so
            // that they begin at their first frame when it ends.
            CAnimBlendAssociation* start = PlayerMoveGet(clump, kMoveWalkStart);
            if (!start)
                start = CAnimManager::AddAnimation(clump, group, kMoveWalkStart);
            if (start)
                start->blendAmount = 1.0f;
            for (uint32_t id : {kMoveWalk, kMoveRun})
                if (CAnimBlendAssociation* a = PlayerMoveGet(clump, id))
                    a->SetCurrentTime(0.0f);
            // The idles go at once, since the start already carries the whole pose. The old sprint
            // goes with them, and its pointer must be cleared because the sprint tests below read
            // it.
            for (uint32_t id : {kMoveIdle, kMoveIdleTired, kMoveFightIdle, kMoveWeaponFourth, kMoveSprint})
                PlayerMoveDelete(clump, id);
            sprint = nullptr;
            // A start from an idle counts as a walk even if a sprint was asked for this frame, so
            // no sprint stamina is spent on it.
            m_moveState = PED_MOVE_WALK;
        }
        // 8. Moving.
        for (uint32_t id : {kMoveRunStop, kMoveRunStopR})
            if (CAnimBlendAssociation* a = PlayerMoveGet(clump, id)) {
                // Only a fading stop can get here, as the earlier cases catch the others. The
                // heading rate is restored so that the ped can turn on its first moving frame.
                RestoreHeadingRate();
                delete a;
            }
        // Walk and run are both kept present for the whole movement, at weight 0 when unused. The
        // branches below can then set either weight without asking whether it exists.
        CAnimBlendAssociation* walk = PlayerMoveGet(clump, kMoveWalk);
        if (!walk && (walk = CAnimManager::AddAnimation(clump, group, kMoveWalk)))
            walk->blendAmount = 0.0f;
        CAnimBlendAssociation* run = PlayerMoveGet(clump, kMoveRun);
        if (!run && (run = CAnimManager::AddAnimation(clump, group, kMoveRun)))
            run->blendAmount = 0.0f;
        if (!walk || !run)
            return;
        CAnimBlendAssociation* start = PlayerMoveGet(clump, kMoveWalkStart);
        // The walk start has played out: it goes, and walk and run, held at their first frame
        // until now, are set running together so that they stay in step.
        if (start && !(start->flags & ASSOC_RUNNING)) {
            delete start;
            start = nullptr;
            walk->flags |= ASSOC_RUNNING;
            run->flags |= ASSOC_RUNNING;
        }
        // Below zero stamina a sprint already playing may go on down to -150, but a new or fading
        // one is refused. At -40 a sprint in progress continues, while the same -40 after easing
        // off gives only a run.
        if (m_moveState == PED_MOVE_SPRINT && m_stamina < 0.0f &&
            (m_stamina <= -150.0f || !sprint || PlayerMoveFading(sprint)))
            m_moveState = PED_MOVE_STILL;

        const float m = m_moveInput;
        // A sprint ends either because the state is no longer sprint or because the input fell
        // below 0.4; which of the two decides how it is taken out.
        const bool endingSprint = sprint && (m_moveState != PED_MOVE_SPRINT || m < 0.4f);
        if (endingSprint) {
            // A sprint without weight is not seen, so it needs no stop or crossfade: the steep
            // rate and the delete flag simply get rid of it.
            if (sprint->blendAmount == 0.0f) {
                sprint->blendDelta = -1000.0f;
                sprint->flags |= ASSOC_DELETEFADEDOUT;
            } else if (!PlayerMoveFading(sprint) || sprint->blendAmount >= 0.8f) {
                // Reached by a sprint not yet fading or still at 0.8 weight or more. A fading one
                // at 0.85 with input 0.2 still gets a run stop; at 0.5 it has become too much of a
                // run and only fades faster.
                if (m < 0.4f) {
                    // The stop by the foot the sprint is on; no turning until it is gone.
                    const bool firstHalf = sprint->currentTime < sprint->hierarchy->m_totalLength * 0.5f;
                    // The half picks the matching stop: in a sprint 0.6 seconds long, 0.2 selects
                    // kMoveRunStop and 0.45 selects kMoveRunStopR.
                    if (CAnimBlendAssociation* s =
                            CAnimManager::AddAnimation(clump, kMoveGroupMan, firstHalf ? kMoveRunStop : kMoveRunStopR)) {
                        s->blendAmount = 1.0f;
                        s->SetDeleteCallback(PlayerMoveRestoreHeadingRate, this);
                    }
                    m_headingRate = 0.0f;
                    sprint->blendDelta = -1000.0f;
                    sprint->flags |= ASSOC_DELETEFADEDOUT;
                    // Walk and run are paused at weight 0 with no rate, so the stop alone shapes
                    // the body. They are set running again when the next walk start ends.
                    for (CAnimBlendAssociation* a : {walk, run}) {
                        a->flags &= ~ASSOC_RUNNING;
                        a->SetBlend(0.0f, 0.0f);
                    }
                } else if (!PlayerMoveFading(sprint)) {
                    // With input of 0.4 or more the sprint eases into the run at equal and
                    // opposite rates, slowly enough that a sprint resumed soon after can turn the
                    // fade round.
                    sprint->flags |= ASSOC_DELETEFADEDOUT;
                    sprint->blendDelta = -1.0f;
                    run->blendDelta = 1.0f;
                }
            } else if (m < 1.0f) {
                // This sprint is already fading and below 0.8; with less than run input the
                // remaining exchange is hurried from a rate of 1 to 8.
                sprint->blendDelta = -8.0f;
                run->blendDelta = 8.0f;
            }
        } else if (start) {
            // Repeated each frame while the walk start plays, so that walk and run neither advance
            // nor add weight to it.
            for (CAnimBlendAssociation* a : {walk, run}) {
                a->flags &= ~ASSOC_RUNNING;
                a->blendAmount = 0.0f;
            }
        } else if (m_moveState == PED_MOVE_SPRINT) {
            // A new sprint blends in over a full run. One caught while fading is turned round
            // instead, keeping its place in the stride and its remaining weight.
            if (!sprint) {
                walk->blendAmount = 0.0f;
                run->blendAmount = 1.0f;
                CAnimManager::BlendAnimation(clump, group, kMoveSprint, 2.0f);
            } else if (PlayerMoveFading(sprint)) {
                sprint->blendDelta = 2.0f;
                run->blendDelta = -2.0f;
            }
            // On foot, stamina is spent only in this branch, so the walk start, the run stop and
            // the fade out of a sprint cost nothing.
            UseSprintStamina();
        } else if (m < 1.0f) {
            // The zero rates matter as much as the weights: they cancel a crossfade left over from
            // a sprint, which would otherwise go on moving the weights.
            walk->SetBlend(1.0f, 0.0f);
            run->SetBlend(0.0f, 0.0f);
            m_moveState = PED_MOVE_WALK;
        } else if (m < 2.0f) {
            // Between 1 and 2 the weights cross linearly and add up to 1: an input of 1.25 gives
            // walk 0.75 and run 0.25. The state is already run at exactly 1, where the run's
            // weight is still 0.
            walk->SetBlend(2.0f - m, 0.0f);
            run->SetBlend(m - 1.0f, 0.0f);
            m_moveState = PED_MOVE_RUN;
        } else {
            walk->SetBlend(0.0f, 0.0f);
            run->SetBlend(1.0f, 0.0f);
            m_moveState = PED_MOVE_RUN;
        }
    }

    // 9. Time scale.
    if (!timeScaleStep)
        return;
    if (m_timeScaleActive) {
        float speed = 2.0f;
        // The end is noticed only when this update runs. That last pass also gives the four move
        // animations speed 1 again, after which the flag keeps this block from running.
        if (CTimer::GetTimeInMilliseconds() > m_timeScaleEnd) {
            m_timeScaleActive = false;
            CTimer::SetTimeScale(1.0f);
            speed = 1.0f;
        } else {
            // The clock is set to a third every frame while the effect lasts. The doubled
            // animation speed makes up part of that slowdown for the player's own steps.
            CTimer::SetTimeScale(1.0f / 3.0f);
        }
        for (uint32_t id : {kMoveWalkStart, kMoveWalk, kMoveRun, kMoveSprint})
            if (CAnimBlendAssociation* a = PlayerMoveGet(clump, id))
                a->speed = speed;
    } else if (CAnimBlendAssociation* s = PlayerMoveGet(clump, kMoveSprint)) {
        s->speed = gCamera.ActiveMode() == kMoveCamFixed ? 0.7f : 1.0f;
    }
}

// 3. First person ---------------------------------------------------------------------

void CPlayerPed::UpdateFirstPersonMoveAnims()
{
    rw::Clump* clump = PlayerMoveClump(this);
    if (!clump)
        return;
    CPad* pad = CPad::GetPad(0);
    // Both axes are scaled by 127. Negative y is forward and negative x is left, as the branches
    // below use them.
    const int16_t x = pad->GetWalkAxisX();
    const int16_t y = pad->GetWalkAxisY();
    const int32_t group = m_animGroup;
    CAnimBlendAssociation* sprint = PlayerMoveGet(clump, kMoveSprint);
    // The on-foot rule for an exhausted sprint, except that here a stamina of exactly 0 already
    // refuses a new one. Still only means "not sprinting" for the rest of this method.
    if (m_moveState == PED_MOVE_SPRINT && m_stamina <= 0.0f &&
        (m_stamina <= -150.0f || !sprint || PlayerMoveFading(sprint)))
        m_moveState = PED_MOVE_STILL;
    const bool sprinting = m_moveState == PED_MOVE_SPRINT;

    // Without input all six movements fade and the idle comes in at twice their rate. The method
    // must leave here, or the stick code below would set the fading weights again.
    if (m_moveInput == 0.0f) {
        for (uint32_t id : {kMoveRun, kMoveStrafeLeft, kMoveStrafeRight, kMoveWalkBack, kMoveSprint, kMoveWalk})
            PlayerMoveFadeOut(PlayerMoveGet(clump, id));
        PlayerMoveEnsure(clump, group, kMoveIdle, 8.0f);
        return;
    }
    const float ay = std::fabs(static_cast<float>(y));
    const float ax = std::fabs(static_cast<float>(x));
    if (y >= 1) {
        CAnimBlendAssociation* back = PlayerMoveGet(clump, kMoveWalkBack);
        if (!back)
            back = CAnimManager::BlendAnimation(clump, kMoveGroupMan, kMoveWalkBack, 4.0f);
        if (back) {
            back->speed = 1.0f;
            // The weight follows the stick directly: y at 64 gives 64 / 127, about 0.5. The
            // forward animations drop to 0 but stay on the clump.
            back->blendAmount = ay / 127.0f;
        }
        for (uint32_t id : {kMoveWalk, kMoveRun, kMoveSprint})
            if (CAnimBlendAssociation* a = PlayerMoveGet(clump, id))
                a->blendAmount = 0.0f;
    } else if (y < 0) {
        // The forward part of the deflection; y is below 0 here, so the divisor cannot be 0. With
        // x = 50 and y = -100 it is 100 / 150, about 0.67.
        const float share = ay / (ax + ay);
        if (sprinting) {
            if (CAnimBlendAssociation* s = PlayerMoveEnsure(clump, group, kMoveSprint, 4.0f)) {
                s->speed = 1.0f;
                s->blendAmount = share;
            }
            PlayerMoveFadeOut(PlayerMoveGet(clump, kMoveRun));
            PlayerMoveFadeOut(PlayerMoveGet(clump, kMoveWalk));
            UseSprintStamina();
        } else if (ay / 127.0f > 0.6f || ax / 127.0f > 0.5f) {
            // A run needs more than 0.6 forward or more than 0.5 sideways. Straight ahead, y = -80
            // gives 0.63 and runs, while y = -60 gives 0.47 and walks.
            if (CAnimBlendAssociation* r = PlayerMoveEnsure(clump, group, kMoveRun, 2.0f)) {
                r->speed = 1.0f;
                r->blendAmount = share;
            }
            PlayerMoveFadeOut(PlayerMoveGet(clump, kMoveWalk));
        } else {
            // The walk reaches full weight at 0.3 of the stick: y = -19 gives 0.15 / 0.3, about
            // half, and y = -39 is already capped at 1.
            if (CAnimBlendAssociation* w = PlayerMoveEnsure(clump, group, kMoveWalk, 2.0f))
                w->blendAmount = std::fmin(ay / 127.0f / 0.3f, 1.0f);
            PlayerMoveFadeOut(PlayerMoveGet(clump, kMoveRun));
        }
        if (!sprinting)
            PlayerMoveFadeOut(PlayerMoveGet(clump, kMoveSprint));
        PlayerMoveFadeOut(PlayerMoveGet(clump, kMoveWalkBack));
    } else {
        for (uint32_t id : {kMoveWalkBack, kMoveRun, kMoveSprint, kMoveWalk})
            if (CAnimBlendAssociation* a = PlayerMoveGet(clump, id))
                a->blendAmount = 0.0f;
    }

    // With x at 0 this picks the right side, but neither name is read then: the last branch
    // silences both strafes.
    const uint32_t side = x < 0 ? kMoveStrafeLeft : kMoveStrafeRight;
    const uint32_t other = x < 0 ? kMoveStrafeRight : kMoveStrafeLeft;
    if (x != 0) {
        CAnimBlendAssociation* strafe = PlayerMoveGet(clump, side);
        if (!strafe)
            strafe = CAnimManager::BlendAnimation(clump, kMoveGroupMan, side, 4.0f);
        // The strafe is laid over whatever the y axis chose. There is no separate sideways sprint,
        // so the same animation is played half as fast again.
        if (strafe) {
            strafe->blendAmount = ax / 127.0f;
            strafe->speed = sprinting ? 1.5f : 1.0f;
        }
        // The forward branch has already paid for a sprint with y below 0, so this charges only
        // the sideways and backward ones and no frame pays twice.
        if (sprinting && y >= 0)
            UseSprintStamina();
        if (CAnimBlendAssociation* a = PlayerMoveGet(clump, other))
            a->blendAmount = 0.0f;
    } else {
        for (uint32_t id : {kMoveStrafeLeft, kMoveStrafeRight})
            if (CAnimBlendAssociation* a = PlayerMoveGet(clump, id))
                a->blendAmount = 0.0f;
    }
}

// 4. Crouching ------------------------------------------------------------------------

void CPlayerPed::UpdateCrouchMoveAnims()
{
    rw::Clump* clump = PlayerMoveClump(this);
    if (!clump)
        return;
    if (PlayerMoveIsLocal(this) && gCamera.ActiveMode() == kMoveCamFirstPerson && !PlayerMoveInSeekState(m_state)) {
        UpdateFirstPersonCrouchMoveAnims();
        return;
    }
    CAnimBlendAssociation* rollL = PlayerMoveGet(clump, kMoveRollLeft);
    CAnimBlendAssociation* rollR = PlayerMoveGet(clump, kMoveRollRight);
    // A roll in progress must finish undisturbed, and so must a reload. A roll that is already
    // fading does not hold the crouch back.
    const bool rolling = (rollL && !PlayerMoveFading(rollL)) || (rollR && !PlayerMoveFading(rollR));
    if (rolling || PlayerMoveWeaponReloading(this))
        return;
    if (m_moveInput > 0.0f) {
        CAnimBlendAssociation* pose = PlayerMoveGet(clump, kMoveDuckDown);
        if (!pose)
            pose = PlayerMoveGet(clump, kMoveWeaponCrouch);
        // Any roll still present at this point is fading, so the crouch pose is blended in to
        // receive the body from it. Without a roll the pose gives way to the crouched walk.
        if (rollL || rollR)
            CAnimManager::BlendAnimation(clump, kMoveGroupMan, kMoveWeaponCrouch, 4.0f);
        else
            PlayerMoveFadeOut(pose);
        PlayerMoveFadeOut(rollL);
        PlayerMoveFadeOut(rollR);
        CAnimBlendAssociation* walk = PlayerMoveGet(clump, kMoveGunCrouchFwd);
        if (!walk && (walk = CAnimManager::BlendAnimation(clump, kMoveGroupMan, kMoveGunCrouchFwd, 4.0f)))
            walk->blendAmount = 1.0f;
        // Input 1 plays the crouched walk at 0.75 speed and input 2 at full speed.
        if (walk)
            walk->speed = 0.5f + 0.25f * m_moveInput;
    } else {
        CAnimBlendAssociation* pose = PlayerMoveGet(clump, kMoveDuckDown);
        if (!pose)
            pose = PlayerMoveGet(clump, kMoveWeaponCrouch);
        // Either crouch pose will do as long as it is staying. The flag is removed from a new one
        // so that it holds its last frame instead of fading when it has played out.
        if (!pose || PlayerMoveFading(pose))
            if (CAnimBlendAssociation* a = CAnimManager::BlendAnimation(clump, kMoveGroupMan, kMoveWeaponCrouch, 4.0f))
                a->flags &= ~ASSOC_FADEOUTWHENDONE;
    }
}

void CPlayerPed::UpdateFirstPersonCrouchMoveAnims()
{
    rw::Clump* clump = PlayerMoveClump(this);
    if (!clump)
        return;
    CPad* pad = CPad::GetPad(0);
    const int16_t x = pad->GetWalkAxisX();
    const int16_t y = pad->GetWalkAxisY();
    const bool moving = m_moveInput > 0.0f;
    CAnimBlendAssociation* pose = PlayerMoveGet(clump, kMoveDuckDown);
    if (!pose)
        pose = PlayerMoveGet(clump, kMoveWeaponCrouch);
    // A pose created while already moving starts with no weight, so it does not flash up over the
    // crouched walk.
    if (!pose && (pose = CAnimManager::BlendAnimation(clump, kMoveGroupMan, kMoveWeaponCrouch, 4.0f)) && moving)
        pose->SetBlend(0.0f, 0.0f);
    // Without the delete flag the pose survives at weight 0 during movement and can be raised
    // again when the ped stops.
    if (pose)
        pose->flags &= ~(ASSOC_DELETEFADEDOUT | ASSOC_FADEOUTWHENDONE);
    if (!moving) {
        for (uint32_t id : {kMoveGunCrouchFwd, kMoveStrafeLeft, kMoveStrafeRight, kMoveWalkBack})
            PlayerMoveFadeOut(PlayerMoveGet(clump, id));
        // The pose is brought back only from zero weight; one with weight left keeps the rate it
        // has.
        if (pose && pose->blendAmount <= 0.0f)
            pose->blendDelta = 4.0f;
        return;
    }
    if (pose && pose->blendDelta >= 0.0f)
        pose->blendDelta = -4.0f;
    // Creates an animation only when it is to have weight, but lowers an existing one to 0 as
    // well. The zero rate leaves the weight exactly where the stick puts it.
    const auto place = [clump](uint32_t id, float amount) {
        CAnimBlendAssociation* a = PlayerMoveGet(clump, id);
        if (!a && amount > 0.0f)
            a = CAnimManager::BlendAnimation(clump, kMoveGroupMan, id, 4.0f);
        if (a) {
            a->speed = 1.0f;
            a->SetBlend(amount, 0.0f);
        }
    };
    // One direction on each axis gets a share and its opposite gets 0. The axes are independent: x
    // = -64 and y = -127 give strafe left 0.5 and forward 1.
    place(kMoveWalkBack, y > 0 ? PlayerMoveShare(y) : 0.0f);
    place(kMoveGunCrouchFwd, y < 0 ? PlayerMoveShare(y) : 0.0f);
    place(kMoveStrafeLeft, x < 0 ? PlayerMoveShare(x) : 0.0f);
    place(kMoveStrafeRight, x > 0 ? PlayerMoveShare(x) : 0.0f);
}

// 5. With a gun -----------------------------------------------------------------------

void CPlayerPed::UpdateGunMoveAnims()
{
    rw::Clump* clump = PlayerMoveClump(this);
    if (!clump || IsAppliedAnimationBlocking())
        return;
    CPad* pad = CPad::GetPad(0);
    const int16_t x = pad->GetWalkAxisX();
    const int16_t y = pad->GetWalkAxisY();
    if (m_moveInput > 0.0f && !PlayerMoveGet(clump, kMoveWeaponFourth)) {
        const float speed = PlayerMoveWeaponAnimSpeed(this);
        // Works like the crouched version, but plays at the weapon's own speed and writes only the
        // weight, leaving the blend rate as it is.
        const auto place = [clump, speed](uint32_t id, float amount) {
            CAnimBlendAssociation* a = PlayerMoveGet(clump, id);
            if (!a && amount > 0.0f)
                a = CAnimManager::BlendAnimation(clump, kMoveGroupMan, id, 0.5f);
            if (a) {
                a->speed = speed;
                a->blendAmount = amount;
            }
        };
        place(kMoveGunBwd, y > 0 ? PlayerMoveShare(y) : 0.0f);
        place(kMoveGunFwd, y < 0 ? PlayerMoveShare(y) : 0.0f);
        place(kMoveGunLeft, x < 0 ? PlayerMoveShare(x) : 0.0f);
        place(kMoveGunRight, x > 0 ? PlayerMoveShare(x) : 0.0f);
        return;
    }
    // Reached when standing, or while kMoveWeaponFourth is on the clump, which stops the gun walk
    // even with the stick held.
    for (uint32_t id : {kMoveGunBwd, kMoveGunFwd, kMoveGunLeft, kMoveGunRight})
        PlayerMoveFadeOut(PlayerMoveGet(clump, id));
    // Both are partial: blending the raised gun in would fade out the fire animation
    // that holds the arm up for the shot (and the next shot's blend fade it again, each
    // frame), so it waits while one plays.
    for (uint32_t id : {kMoveWeaponFire, kMoveWeaponCrouchFire})
        if (const CAnimBlendAssociation* fire = PlayerMoveGet(clump, id); fire && !PlayerMoveFading(fire))
            return;
    PlayerMoveEnsure(clump, kMoveGroupMan, kMoveGunStand, 4.0f);
}

void CPlayerPed::UpdateCrouchGunMoveAnims()
{
    rw::Clump* clump = PlayerMoveClump(this);
    if (!clump)
        return;
    // The first-person crouch may have left strafes behind; this blend has none of its own, so
    // they are faded before anything else is decided.
    PlayerMoveFadeOut(PlayerMoveGet(clump, kMoveStrafeLeft));
    PlayerMoveFadeOut(PlayerMoveGet(clump, kMoveStrafeRight));
    CAnimBlendAssociation* fwd = PlayerMoveGet(clump, kMoveGunCrouchFwd);
    CAnimBlendAssociation* bwd = PlayerMoveGet(clump, kMoveGunCrouchBwd);
    if (m_moveInput <= 0.0f) {
        PlayerMoveFadeOut(fwd);
        PlayerMoveFadeOut(bwd);
        return;
    }
    const bool reloading = PlayerMoveWeaponReloading(this);
    // A reload with its own animations stops the crawl here. A reload without them may still turn
    // into a roll, but goes no further than the later reloading test.
    if (PlayerMoveGet(clump, kMoveWeaponFourth) || (PlayerMoveWeaponHasReloadAnims(this) && reloading)) {
        PlayerMoveFadeOut(fwd);
        PlayerMoveFadeOut(bwd);
        return;
    }
    CPad* pad = CPad::GetPad(0);
    const float x = pad->GetWalkAxisX();
    const float y = pad->GetWalkAxisY();
    const float ax = std::fabs(x), ay = std::fabs(y);
    CAnimBlendAssociation* rollL = PlayerMoveGet(clump, kMoveRollLeft);
    CAnimBlendAssociation* rollR = PlayerMoveGet(clump, kMoveRollRight);
    const bool rollPlaying = (rollL && (rollL->flags & ASSOC_RUNNING)) || (rollR && (rollR->flags & ASSOC_RUNNING));
    // A roll needs at least 85% of the deflection sideways and a stick length of at least 108.
    // With x = 120 and y = 10 the share is 0.92 and the length 120.4, so it rolls; x = 100 alone
    // is too short.
    if (ax + ay > 0.0f && ax / (ax + ay) >= 0.85f && std::sqrt(x * x + y * y) / 60.0f >= 1.8f) {
        PlayerMoveFadeOut(PlayerMoveGet(clump, kMoveWeaponCrouchFire));
        PlayerMoveFadeOut(PlayerMoveGet(clump, kMoveWeaponCrouch));
        for (CAnimBlendAssociation* a : {fwd, bwd})
            if (a) {
                // The crawl leaves at double the usual rate and is rewound.
                PlayerMoveFadeOut(a, -8.0f);
                a->SetCurrentTime(0.0f);
            }
        // The stick is usually still held during the roll, so a running one must not be started
        // again each frame.
        if (!rollPlaying)
            CAnimManager::BlendAnimation(clump, kMoveGroupMan, x > 0.0f ? kMoveRollRight : kMoveRollLeft, 8.0f);
        return;
    }
    // Even a fading roll blocks the crawl, so the crouch poses and crawl weights stay as they are
    // until it is gone.
    if (m_state == PED_STATE_ATTACK || reloading || rollL || rollR)
        return;
    PlayerMoveFadeOut(PlayerMoveGet(clump, kMoveWeaponCrouchFire));
    PlayerMoveFadeOut(PlayerMoveGet(clump, kMoveWeaponCrouch));
    // Forward also covers sideways movement too weak for a roll, as y is then 0. The opposite
    // crawl fades while the chosen one is created only if missing.
    if (y <= 0.0f) {
        PlayerMoveFadeOut(bwd);
        if (!fwd)
            fwd = CAnimManager::BlendAnimation(clump, kMoveGroupMan, kMoveGunCrouchFwd, 4.0f);
        if (fwd)
            fwd->speed = 0.5f + 0.25f * m_moveInput;
    } else {
        PlayerMoveFadeOut(fwd);
        if (!bwd)
            CAnimManager::BlendAnimation(clump, kMoveGroupMan, kMoveGunCrouchBwd, 4.0f);
    }
}
