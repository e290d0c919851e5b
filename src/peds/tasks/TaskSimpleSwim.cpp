// The in-water task and the swim task.
//
// 1. The in-water task
// 2. The swim's frame and its leaving
// 3. Animations
// 4. The player's steering
// 5. Motion and depth
// 6. The body's orientation when drawn

#include "src/peds/tasks/TaskSimpleSwim.h"

#include <algorithm>
#include <cmath>

#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/camera/Camera.h"
#include "src/core/FrontEndSettings.h"
#include "src/core/HookRegistry.h"
#include "src/core/Pad.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/tasks/PedTaskSlots.h"
#include "src/peds/tasks/TaskSimpleClimb.h"
#include "src/vehicles/Buoyancy.h"
#include "streaming/Streaming.h"

namespace {

constexpr float kSwimPi = 3.14159265f;
constexpr float kSwimMaxPitch = 1.3962635f;  // 80 degrees
constexpr int32_t kSwimGroup = 110;
// Stands in m_swimAnim for "no animation"; the leaving code compares against it before looking up
// something to fade.
constexpr int32_t kSwimNoAnim = 199;
// Each id belongs to one group: tread and climb jump are blended from group 0, 348 to 353 from
// kSwimGroup, and the last two from the ped's own m_animGroup. Mixing them up would ask a group
// for an id it is not used with here.
enum : uint32_t {
    kSwimAnimTread = 191,
    kSwimAnimClimbJump = 193,
    kSwimAnimBreast = 348,
    kSwimAnimCrawl = 349,
    kSwimAnimDiveUnder = 350,
    kSwimAnimUnder = 351,
    kSwimAnimGlide = 352,
    kSwimAnimJumpOut = 353,
    kSwimMoveGroupWalk = 0,
    kSwimMoveGroupIdle = 3,
};

// Null when the ped has no render object or it is not a clump. SwimAssoc passes that null on, so
// lookups through it need no check of their own; direct BlendAnimation calls do.
rw::Clump* SwimClump(CPed* ped)
{
    return ped->m_rwObject && ped->m_rwObject->type == rw::OBJTYPE_CLUMP ? reinterpret_cast<rw::Clump*>(ped->m_rwObject)
                                                                        : nullptr;
}

CAnimBlendAssociation* SwimAssoc(rw::Clump* clump, uint32_t id)
{
    return clump ? RpAnimBlendClumpGetAssociation(clump, id) : nullptr;
}

// Gives 0 without a hierarchy, so callers that divide by the length have to test it first.
float SwimLength(const CAnimBlendAssociation* assoc) { return assoc->hierarchy ? assoc->hierarchy->m_totalLength : 0.0f; }

float SwimBlend(rw::Clump* clump, uint32_t id)
{
    const CAnimBlendAssociation* assoc = SwimAssoc(clump, id);
    return assoc ? assoc->blendAmount : 0.0f;
}

// Brings an angle into [-pi, pi): 3.5 becomes 3.5 - 6.2832 = -2.7832, and exactly pi becomes -pi.
// Heading differences go through here so that a turn takes the short way round.
float SwimWrap(float angle)
{
    while (angle >= kSwimPi)
        angle -= 2.0f * kSwimPi;
    while (angle < -kSwimPi)
        angle += 2.0f * kSwimPi;
    return angle;
}

// False means there is no level to use; callers read level only after a true result.
bool SwimWaterLevel(const CVector& at, float& level) { return CBuoyancy::GetWaterLevel(at.x, at.y, at.z, &level, true); }

// Multiplied by factor^step, or 0 once inside +-0.01.
void SwimDamp(float& value, float factor, float step)
{
    // The power makes the decay independent of the frame rate: one step of 2 equals two steps of
    // 1, so 0.5 at factor 0.95 ends at 0.45125 either way. The cut to 0 ends a tail that would
    // otherwise go on shrinking.
    value = std::fabs(value) < 0.01f ? 0.0f : value * std::pow(factor, step);
}

// The throttle rises to its goal by at most 0.07 a step and falls to it at once.
float SwimRise(float throttle, float goal, float step)
{
    // With step 1, throttle 0.2 and goal 1.0 give 0.27; goal 0.1 gives 0.1 straight away.
    return goal > throttle ? std::min(goal, throttle + 0.07f * step) : goal;
}

// The camera's heading, turned about unless it looks forward.
float SwimCameraHeading()
{
    const CVector& f = gCamera.ActiveCam().front;
    // Heading 0 points along +y and grows towards -x: a front of (0, 1) gives 0, (-1, 0) gives
    // pi/2.
    const float heading = std::atan2(-f.x, f.y);
    return SwimWrap(gCamera.GetLookDirection() == 3 ? heading : heading + kSwimPi);
}

// How hard to turn towards the target heading: ten times the error, within +-1.
float SwimTurnTowards(const CPed* ped)
{
    // The result saturates once the error reaches 0.1 radians; an error of 0.05 gives 0.5, so the
    // turn eases out near the target.
    return std::clamp(10.0f * SwimWrap(ped->m_heading - ped->m_targetHeading), -1.0f, 1.0f);
}

// Works per call, not per time step. A rate of 0.05 needs 77 calls to fall to the 0.001 limit and
// become 0; a negative rate would become 0 at once.
void SwimDecay(float& rate)
{
    rate *= 0.95f;
    if (rate <= 0.001f)
        rate = 0.0f;
}

}  // namespace

// While this is null no dive is requested by input; the steering tests the pointer before calling
// it.
bool (*CTaskSimpleSwim::ms_diveHeld)() = nullptr;
GAME_HOOK("CTaskSimpleSwim::ms_diveHeld", CTaskSimpleSwim::ms_diveHeld);

// 1. The in-water task -------------------------------------------------------------------

CTask* CTaskComplexInWater::CreateFirstSubTask(CPed*) { return new CTaskSimpleSwim(); }

// Only a swim that found a ledge has a successor, the climb; in the other cases null is returned.
// The ledge is read from the swim task, so that task must still exist here.
CTask* CTaskComplexInWater::CreateNextSubTask(CPed* ped)
{
    if (!m_subTask || m_subTask->GetTaskType() != TASK_SIMPLE_SWIM)
        return nullptr;
    auto* swim = static_cast<CTaskSimpleSwim*>(m_subTask);
    if (!swim->m_climbOutEntity)
        return nullptr;
    // The swim clears this flag on its steps in the water, so it has to be set again for the
    // climb.
    ped->m_pedFlags.inAir = 1;
    CVector edge;
    float heading;
    // The stored edge may be in the entity's own frame, so it is converted before heights are
    // compared, while the climb task is given the unconverted values. An edge 1.0 above the ped
    // starts at stage 2, one 1.6 above at stage 1.
    Climb_ToWorld(swim->m_climbOutEntity, swim->m_climbOutEdge, swim->m_climbOutHeading, edge, heading);
    const int32_t stage = edge.z - ped->GetPosition().z < kClimbLowLedgeHeight ? 2 : 1;
    return new CTaskSimpleClimb(swim->m_climbOutEntity, swim->m_climbOutEdge, swim->m_climbOutHeading, stage);
}

// 2. The swim's frame and its leaving -------------------------------------------------------

CTaskSimpleSwim::~CTaskSimpleSwim()
{
    // The address of this member was registered with the entity, so it must be withdrawn before
    // the task's memory goes.
    if (m_climbOutEntity)
        m_climbOutEntity->UnregisterReference(&m_climbOutEntity);
    // The reference taken when the block was found loaded goes with the task.
    if (m_animBlock >= 0)
        CAnimManager::RemoveAnimBlockRefWithoutDelete(m_animBlock);
}

bool CTaskSimpleSwim::MakeAbortable(CPed* ped, int32_t priority, const CEventNew*)
{
    // Other priorities are refused with nothing changed, and the swim goes on.
    if (priority != 2)
        return false;
    rw::Clump* clump = SwimClump(ped);
    // Deltas of this size finish the blend practically at once, so the ped is in its idle with the
    // stroke gone when the next task takes over.
    if (clump)
        CAnimManager::BlendAnimation(clump, ped->m_animGroup, kSwimMoveGroupIdle, 1000.0f);
    ped->m_moveState = PED_MOVE_STILL;
    if (m_swimAnim != kSwimNoAnim)
        if (CAnimBlendAssociation* assoc = SwimAssoc(clump, uint32_t(m_swimAnim)))
            assoc->blendDelta = -1000.0f;
    ped->RestoreHeadingRate();
    return true;
}

// True ends the swim: a ledge was found, the ped left the water or entered a vehicle, or it died
// during the breath update. Otherwise the order matters: steering picks the state, the animations
// act on it and may change it, and the motion then reads the resulting state, blend amounts and
// pitch.
bool CTaskSimpleSwim::ProcessPed(CPed* ped)
{
    rw::Clump* clump = SwimClump(ped);
    // Set by ProcessAnims in an earlier step. Ending here hands over to CreateNextSubTask, which
    // takes the ledge from this task.
    if (m_climbOutEntity) {
        if (clump)
            CAnimManager::BlendAnimation(clump, ped->m_animGroup, kSwimMoveGroupIdle, 8.0f);
        ped->m_moveState = PED_MOVE_STILL;
        return true;
    }
    if (m_timeInShallows > 15.0f || ped->m_inVehicle) {
        ped->m_moveState = PED_MOVE_STILL;
        if (m_swimAnim != kSwimNoAnim) {
            if (CAnimBlendAssociation* assoc = SwimAssoc(clump, uint32_t(m_swimAnim))) {
                // The climb jump plays to its end before fading, while any other swim animation
                // starts to fade now.
                if (assoc->animId == int16_t(kSwimAnimClimbJump))
                    assoc->flags |= ASSOC_FADEOUTWHENDONE;
                else
                    assoc->blendDelta = -4.0f;
            }
        }
        if (!ped->m_inVehicle && clump) {
            // A ped that was stroking keeps going on land: crawl turns into a run and breaststroke
            // into a walk, both starting from the walk animation. From other states it stands
            // idle, with the still state set above.
            if (m_swimAnim == int32_t(kSwimAnimCrawl) || m_swimAnim == int32_t(kSwimAnimBreast)) {
                ped->m_moveState = m_swimAnim == int32_t(kSwimAnimCrawl) ? PED_MOVE_RUN : PED_MOVE_WALK;
                CAnimManager::BlendAnimation(clump, ped->m_animGroup, kSwimMoveGroupWalk, 4.0f);
            } else {
                CAnimManager::BlendAnimation(clump, ped->m_animGroup, kSwimMoveGroupIdle, 4.0f);
            }
        }
        ped->RestoreHeadingRate();
        return true;
    }
    ped->m_pedFlags.inAir = 0;
    if (ped->IsPlayer()) {
        auto* player = static_cast<CPlayerPed*>(ped);
        ProcessControlInput(player);
        // Taken after the steering, so a dive begun in this step already uses breath.
        const bool under = m_swimState == SWIM_DIVE_UNDER || m_swimState == SWIM_UNDERWATER;
        float rate = 1.0f;
        // The harder the underwater stroke works, the faster breath is used: fully blended at
        // speed 1.2 gives a rate of 2.2, against 1 when the stroke is absent.
        if (under)
            if (const CAnimBlendAssociation* assoc = SwimAssoc(clump, kSwimAnimUnder))
                rate += assoc->blendAmount * assoc->speed;
        player->UpdateBreath(under, rate);
        // Out of breath he may have drowned in this very step: dying took the swim out of
        // its slot (deleted once the step returns), and a dead ped is not swum on.
        if (!PedTaskSlots_Holds(ped->m_taskSlots, this))
            return true;
        ped->m_moveState = PED_MOVE_NONE;
    }
    ProcessAnims(ped);
    ProcessMotion(ped);
    return false;
}

// 3. Animations ---------------------------------------------------------------------------

void CTaskSimpleSwim::ProcessAnims(CPed* ped)
{
    rw::Clump* clump = SwimClump(ped);
    if (!clump)
        return;
    // The tread is the base under the strokes. Until it has reached full blend once, m_entered
    // stays 0 and no stroke starts.
    CAnimBlendAssociation* tread = SwimAssoc(clump, kSwimAnimTread);
    if (!m_entered) {
        if (tread && tread->blendAmount >= 1.0f) {
            m_entered = 1;
        } else if (!tread) {
            tread = CAnimManager::BlendAnimation(clump, 0, kSwimAnimTread, 8.0f);
            if (tread && tread->blendAmount >= 1.0f)
                m_entered = 1;
            // The walk or run the ped came in with would go on carrying it under the
            // strokes (they are partial, and the move animations leave a swimmer alone):
            // the idle takes their place, so only the swim's own animations move it.
            CAnimManager::BlendAnimation(clump, ped->m_animGroup, kSwimMoveGroupIdle, 8.0f);
        }
        // Other partial animations (a reload, a hit) go; the tread is partial itself and stays.
        for (CAnimBlendAssociation* a = RpAnimBlendClumpGetFirstAssociation(clump); a; a = a->GetNext())
            if ((a->flags & ASSOC_PARTIAL) && a != tread)
                a->blendDelta = -8.0f;
        // A player who enters more than 2.0 below the surface, after a deep fall for example,
        // skips the tread and the dive and begins underwater.
        float level;
        if (ped->IsPlayer() && m_swimState == SWIM_TREAD && SwimWaterLevel(ped->GetPosition(), level) &&
            level - ped->GetPosition().z > 2.0f)
            m_swimState = SWIM_UNDERWATER;
    } else if (tread && tread->blendAmount < 1.0f && tread->blendDelta <= 0.0f) {
        // Back to full by its own delta: blending it anew would fade the stroke that is
        // playing (both are partial), and a faded stroke is never started again.
        tread->blendDelta = (1.0f - tread->blendAmount) * 8.0f;
        tread->flags &= ~uint16_t(ASSOC_DELETEFADEDOUT);
    }

    // The request is repeated each step until the block is loaded. The reference is then taken
    // once, guarded by m_animsLoaded, and m_animBlock remembers which one the destructor must give
    // back.
    if (!m_animsLoaded) {
        const int32_t block = CAnimManager::GetAnimBlockIndex(CAnimManager::GetAnimBlockName(kSwimGroup));
        const CAnimBlock* entry = CAnimManager::GetAnimBlock(block);
        if (entry && entry->isLoaded) {
            CAnimManager::AddAnimBlockRef(block);
            m_animBlock = block;
            m_animsLoaded = 1;
        } else if (entry) {
            CStreaming::RequestModel(block + kAnimBlockStreamingIdBase, 7);
        }
    }
    // Until both are true only the tread plays; ProcessControlInput makes the same test and
    // ignores the pad.
    if (!m_entered || !m_animsLoaded)
        return;

    // Blends an animation in only when it is not the current one, otherwise just looks it up. Null
    // means it could not be started or has since gone, and the breaststroke, crawl and dive cases
    // then fall back to treading. m_swimAnim is set even when the blend gives null, so that the
    // tread case sees a change and resets it.
    auto start = [&](uint32_t id, float delta) -> CAnimBlendAssociation* {
        CAnimBlendAssociation* a = SwimAssoc(clump, id);
        if (m_swimAnim != int32_t(id)) {
            a = CAnimManager::BlendAnimation(clump, kSwimGroup, id, delta);
            m_swimAnim = int32_t(id);
        }
        return a;
    };
    const bool player = ped->IsPlayer();
    switch (m_swimState) {
    case SWIM_TREAD:
        // Done once on the change to treading. Each stroke fades at its own rate and absent ones
        // are skipped; the tread itself is kept up by the code above.
        if (m_swimAnim != int32_t(kSwimAnimTread)) {
            const std::pair<uint32_t, float> fades[] = {{kSwimAnimBreast, 1.0f},    {kSwimAnimCrawl, 1.0f},
                                                        {kSwimAnimDiveUnder, 4.0f}, {kSwimAnimUnder, 2.0f},
                                                        {kSwimAnimGlide, 2.0f},     {kSwimAnimJumpOut, 4.0f},
                                                        {kSwimAnimClimbJump, 4.0f}};
            for (const auto& [id, by] : fades)
                if (CAnimBlendAssociation* a = SwimAssoc(clump, id))
                    a->blendDelta = -by;
            m_swimAnim = int32_t(kSwimAnimTread);
        }
        break;
    case SWIM_BREAST:
        if (CAnimBlendAssociation* a = start(kSwimAnimBreast, 2.0f)) {
            if (player)
                a->speed = static_cast<CPlayerPed*>(ped)->m_swimSpeed;
        } else {
            m_swimState = SWIM_TREAD;
        }
        break;
    case SWIM_CRAWL:
        if (CAnimBlendAssociation* a = start(kSwimAnimCrawl, 2.0f))
            a->speed = 1.0f;
        else
            m_swimState = SWIM_TREAD;
        break;
    case SWIM_DIVE_UNDER:
        if (CAnimBlendAssociation* a = start(kSwimAnimDiveUnder, 8.0f)) {
            // An exact comparison: it relies on the animation's time stopping at its total length.
            if (a->currentTime == SwimLength(a))
                m_swimState = SWIM_UNDERWATER;
        } else {
            m_swimState = SWIM_TREAD;
        }
        break;
    case SWIM_UNDERWATER: {
        CAnimBlendAssociation* under = SwimAssoc(clump, kSwimAnimUnder);
        // Three phases share this state. A negative m_pitchRate marks the entry: the last branch
        // starts the stroke and sets the marker, the middle one waits for full blend and picks the
        // starting pitch, and from then on this branch switches between stroke and glide by the
        // sprint factor.
        if ((m_swimAnim == int32_t(kSwimAnimUnder) || m_swimAnim == int32_t(kSwimAnimGlide)) && m_pitchRate >= 0.0f) {
            const float sprint = player ? static_cast<CPlayerPed*>(ped)->GetSprintSwimFactor() : 0.0f;
            const uint32_t id = sprint >= 1.0f ? kSwimAnimUnder : kSwimAnimGlide;
            CAnimBlendAssociation* a = SwimAssoc(clump, id);
            if (!a || a->blendDelta < 0.0f || a->blendAmount == 0.0f)
                a = CAnimManager::BlendAnimation(clump, kSwimGroup, id, 4.0f);
            // A new stroke begins only when the last has run out, and takes the sprint factor of
            // that moment, so the speed does not jump in mid-stroke.
            if (a && id == kSwimAnimUnder && a->currentTime == SwimLength(a)) {
                a->Start(0.0f);
                a->speed = std::max(sprint, 0.7f);
            }
            m_swimAnim = int32_t(id);
        } else if (under) {
            if (m_pitchRate < 0.0f && under->blendAmount >= 0.99f) {
                // The marker tells where the ped came from: -1, after a dive, starts it 35 degrees
                // nose down; -2, from the tread or no animation, starts it at the full 80 degrees
                // up.
                m_pitch = m_pitchRate > -2.0f ? -0.6108652f : kSwimMaxPitch;
                m_pitchRate = 0.0f;
            }
        } else {
            CAnimManager::BlendAnimation(clump, kSwimGroup, kSwimAnimUnder, 1000.0f);
            // ProcessMotion leaves the pitch alone while this is negative, so the entry is not
            // disturbed before the stroke has blended in.
            m_pitchRate = m_swimAnim == kSwimNoAnim || m_swimAnim == int32_t(kSwimAnimTread) ? -2.0f : -1.0f;
            m_swimAnim = int32_t(kSwimAnimUnder);
        }
        break;
    }
    case SWIM_JUMP_OUT:
        if (m_swimAnim != int32_t(kSwimAnimClimbJump) && m_swimAnim != int32_t(kSwimAnimJumpOut)) {
            CAnimManager::BlendAnimation(clump, kSwimGroup, kSwimAnimJumpOut, 8.0f);
            m_swimAnim = int32_t(kSwimAnimJumpOut);
            // The push is one-off and weaker for heavier peds: a mass of 80 gives 0.05. It
            // survives because ProcessMotion does not rewrite the speed in this state.
            ped->m_moveSpeed.z = 4.0f / ped->m_mass;
            CVector edge;
            float heading = 0.0f;
            uint8_t surface = 0;
            CEntity* ledge = CTaskSimpleClimb::FindClimbTarget(ped, edge, heading, surface);
            CVector worldEdge;
            float worldHeading;
            if (ledge)
                Climb_ToWorld(ledge, edge, heading, worldEdge, worldHeading);
            // The ledge is looked for once, on the first step of the jump. Without one within
            // reach, the jump simply plays out and returns to treading.
            if (ledge && worldEdge.z - ped->GetPosition().z <= kClimbMaxLedgeHeight) {
                // An older reference must be withdrawn before the pointer is overwritten, as it is
                // registered by this member's address.
                if (m_climbOutEntity)
                    m_climbOutEntity->UnregisterReference(&m_climbOutEntity);
                m_climbOutEntity = ledge;
                ledge->RegisterReference(&m_climbOutEntity);
                m_climbOutEdge = edge;
                m_climbOutHeading = heading;
            }
        } else if (m_swimAnim == int32_t(kSwimAnimJumpOut)) {
            if (CAnimBlendAssociation* a = SwimAssoc(clump, kSwimAnimJumpOut)) {
                // Looks one animation step ahead, so the change to the climb jump comes no later
                // than a quarter of the way through: at 0.25 for a length of 1.0.
                if (a->currentTime + a->timeStep >= SwimLength(a) * 0.25f) {
                    if (CAnimBlendAssociation* jump = CAnimManager::BlendAnimation(clump, 0, kSwimAnimClimbJump, 8.0f))
                        jump->flags |= ASSOC_FADEOUTWHENDONE;
                    m_swimAnim = int32_t(kSwimAnimClimbJump);
                }
            } else {
                m_swimState = SWIM_TREAD;
            }
        } else {
            float level;
            const bool known = SwimWaterLevel(ped->GetPosition(), level);
            // The jump is over when its animation has gone or the ped is more than 0.5 under
            // again. Where no water level is known, only the animation decides.
            if (!SwimAssoc(clump, kSwimAnimClimbJump) || (known && level - ped->GetPosition().z > 0.5f))
                m_swimState = SWIM_TREAD;
        }
        break;
    default: break;
    }
}

// 4. The player's steering --------------------------------------------------------------------

void CTaskSimpleSwim::ProcessControlInput(CPed* ped)
{
    // The cast holds because ProcessPed calls this for players only. The throttle is the player's
    // own m_swimSpeed, which also sets the breaststroke's playing speed.
    auto* player = static_cast<CPlayerPed*>(ped);
    float& throttle = player->m_swimSpeed;
    if (!m_entered || !m_animsLoaded) {
        throttle = 0.0f;
        return;
    }
    CPad* pad = CPad::GetPad(0);
    const float step = CTimer::GetTimeStep();
    const float x = pad->GetWalkAxisX() / 128.0f;
    const float y = pad->GetWalkAxisY() / 128.0f;
    const float m = std::sqrt(x * x + y * y);
    // Depends on the order of the states: tread, breaststroke and crawl must be numbered before
    // the others.
    const bool onSurface = m_swimState <= SWIM_CRAWL;
    const bool stickSteering = Settings_SteeringStyle() != 0;

    // Tested first, so a dive wins over a jump and over stroking. The minimum drops a positive
    // pitch rate but keeps a negative entry marker.
    if (ms_diveHeld && ms_diveHeld()) {
        m_swimState = SWIM_DIVE_UNDER;
        throttle = 0.0f;
        m_pitchRate = std::min(m_pitchRate, 0.0f);
    } else if (onSurface && pad->IsButton14JustPressed()) {
        m_swimState = SWIM_JUMP_OUT;
    } else if (onSurface) {
        float t = x;
        if (!stickSteering) {
            // Towards where the camera looks; the stick only sets the throttle.
            ped->m_targetHeading = SwimCameraHeading();
            throttle = SwimRise(throttle, -y, step);
            t = SwimTurnTowards(ped);
        } else if (m > 0.0f) {
            ped->m_targetHeading = SwimWrap(ped->m_targetHeading + x * step * -0.03f);
            // From treading only a forward push starts the ped moving. Once it swims, sideways
            // stick keeps the speed and pulling back lowers it: x 0.8, y 0.6 gives m 1.0 and goal
            // 0.4.
            const float goal = m_swimState == SWIM_TREAD ? -y : y > 0.0f ? m - y : m;
            throttle = SwimRise(throttle, std::max(goal, 0.0f), step);
        } else {
            // Letting go slows the ped gradually: from 1.0 it takes about ten steps of 1 to drop
            // out of the breaststroke at 0.5.
            throttle = std::max(0.0f, throttle - 0.05f * step);
        }
        // Together with the damping below, a full turn held at step 1 settles at a bend of 0.92,
        // since (0.92 + 0.08) * 0.92 = 0.92.
        m_bendB += t * step * 0.08f;
        if (m_swimState == SWIM_CRAWL) {
            m_roll += t * step * 0.04f;
            const CVector& at = ped->GetPosition();
            const CVector& f = ped->m_matrix.up;
            // The crawling body follows the waves. The matrix's up vector is the ped's forward, so
            // the two samples lie 2 apart; water 0.2 higher ahead gives a pitch of about 0.1. If
            // either sample finds no water, the pitch stays.
            float ahead, behind;
            if (SwimWaterLevel(at + f, ahead) && SwimWaterLevel(at - f, behind))
                m_pitch = std::atan2(ahead - behind, 2.0f);
        } else if (m_swimState == SWIM_BREAST) {
            m_bendA += std::fabs(x) * step * 0.04f;
        }
        // Sprinting gives the crawl whatever the throttle; otherwise more than 0.5 is needed for
        // the breaststroke.
        m_swimState = player->IsSprintSwimming() ? SWIM_CRAWL : throttle > 0.5f ? SWIM_BREAST : SWIM_TREAD;
    } else if (m_swimState == SWIM_UNDERWATER) {
        float u = 0.0f, p = 0.0f, drive = 0.0f;
        if (!stickSteering) {
            ped->m_targetHeading = SwimCameraHeading();
            u = SwimTurnTowards(ped);
            const bool forward = gCamera.GetLookDirection() == 3;
            // The clamp keeps a slightly overlong front vector from giving asin a value outside
            // its domain. Looking any other way than forward aims for level.
            const float up = forward ? std::asin(std::clamp(gCamera.ActiveCam().front.z, -1.0f, 1.0f)) : 0.0f;
            p = std::clamp(10.0f * (up - m_pitch), -1.0f, 1.0f);
        } else if (m > 0.0f) {
            // Only the stick's direction counts underwater, not how far it is pushed; m above 0
            // also rules out dividing by zero.
            u = x / m;
            ped->m_targetHeading = SwimWrap(ped->m_targetHeading + u * step * -0.03f);
            p = -y / m;
        }
        m_roll += u * step * 0.04f;
        m_bendB += u * step * 0.08f;
        // While ProcessMotion is levelling the body near the surface the rate is not 0, and then
        // only nose-up input is accepted.
        if (m_pitchRate == 0.0f || p > 0.0f)
            m_pitch += p * step / 50.0f;
        if (!stickSteering || m > 0.0f) {
            // Equals -0.08 times twice the roll, held within +-1: a roll of 0.25 gives -0.04, so a
            // banked turn bends the spine a little too.
            const float k = 2.0f * m_roll < -1.0f ? 0.08f : -0.08f * std::min(2.0f * m_roll, 1.0f);
            drive = p + u * k;
        }
        m_bendA += std::max(drive, -1.0f) * step * -0.08f;
        // Without input the nose drifts slowly upwards. The limit of 80 degrees keeps the cosine
        // in ProcessMotion positive, so a stroke still carries the ped forward.
        m_pitch = std::clamp(m_pitch + step / 1000.0f, -kSwimMaxPitch, kSwimMaxPitch);
    }

    SwimDamp(m_roll, 0.95f, step);
    // In the crawl the waves set the pitch and underwater the steering does; damping it there
    // would work against them.
    if (m_swimState != SWIM_CRAWL && m_swimState != SWIM_UNDERWATER)
        SwimDamp(m_pitch, 0.95f, step);
    // Both bends are tested together: while either is above 0.01 both decay, and only then are
    // both set to 0.
    if (std::fabs(m_bendA) > 0.01f || std::fabs(m_bendB) > 0.01f) {
        const float f = m_swimState == SWIM_DIVE_UNDER || m_swimState == SWIM_JUMP_OUT ? 0.95f : 0.92f;
        m_bendA *= std::pow(f, step);
        m_bendB *= std::pow(f, step);
    } else {
        m_bendA = 0.0f;
        m_bendB = 0.0f;
    }
}

// 5. Motion and depth ----------------------------------------------------------------------

void CTaskSimpleSwim::ProcessMotion(CPed* ped)
{
    rw::Clump* clump = SwimClump(ped);
    // The floor keeps the divisions by step below from dividing by zero.
    const float step = std::fmax(CTimer::GetTimeStep(), 0.0001f);
    const CVector d = ped->m_animMoveDelta;
    const CVector& right = ped->m_matrix.right;
    const CVector& forward = ped->m_matrix.up;
    // How far the surface should lie above the ped's position; negative means the height is not
    // held.
    float w = -1.0f;
    CVector move = right * d.x + forward * d.y;
    switch (m_swimState) {
    case SWIM_TREAD:
    case SWIM_BREAST:
    case SWIM_CRAWL: {
        const float breast = SwimBlend(clump, kSwimAnimBreast);
        const float crawl = SwimBlend(clump, kSwimAnimCrawl);
        // Weighted by the blends, so the body rises smoothly as strokes cross-fade: half tread and
        // half crawl give 0.275 + 0.1 = 0.375.
        w = 0.55f * (1.0f - breast - crawl) + 0.4f * breast + 0.2f * crawl;
        break;
    }
    case SWIM_DIVE_UNDER:
        if (const CAnimBlendAssociation* dive = SwimAssoc(clump, kSwimAnimDiveUnder)) {
            const float length = SwimLength(dive);
            // The sinking grows with the dive's progress, from 0 at the start to 0.2 at the end.
            move.z = length > 0.0f ? -0.2f * dive->currentTime / length : 0.0f;
        }
        break;
    case SWIM_UNDERWATER:
        move = right * d.x + forward * (d.y * std::cos(m_pitch));
        // The stroke's forward travel is split by the pitch, and 0.01 of lift is added on each
        // step.
        move.z += d.y * std::sin(m_pitch) + 0.01f;
        break;
    case SWIM_JUMP_OUT: {
        const CAnimBlendAssociation* a = SwimAssoc(clump, kSwimAnimClimbJump);
        if (!a)
            a = SwimAssoc(clump, kSwimAnimJumpOut);
        // Returning here and below skips the speed rewrite, so the jump keeps its momentum; the
        // small lift is added only while the animation is still running.
        if (!a || a->currentTime >= SwimLength(a) || (a->blendDelta < 0.0f && a->blendAmount < 1.0f))
            return;
        if (!ped->m_physicalFlags.infiniteMass)
            ped->m_moveSpeed.z += 0.3f * 0.008f * step;
        return;
    }
    default: return;
    }

    // The animation's travel in this step becomes the speed, replacing the previous one, so
    // nothing carries over from step to step.
    ped->m_moveSpeed = move * (1.0f / step);

    const CVector& at = ped->GetPosition();
    float level;
    if (SwimWaterLevel(at + ped->m_moveSpeed * step, level)) {
        if (m_swimState == SWIM_UNDERWATER && m_pitchRate >= 0.0f) {
            // Deep means at least 0.65 of water above. Nearer the surface, a pitch over 45 degrees
            // ends the underwater swim in a tread; a flatter one is first raised towards that
            // angle.
            const bool deep = level >= at.z + 0.65f;
            if (deep || m_pitch <= 0.7854f) {
                if (m_pitch >= 0.0f) {
                    if (deep) {
                        SwimDecay(m_pitchRate);
                    } else {
                        if (m_pitchRate > 0.025f)
                            m_pitchRate *= 0.95f;
                        else
                            m_pitchRate = std::min(m_pitchRate + step / 500.0f, 0.025f);
                        m_pitch += m_pitchRate * step;
                        // The target depth follows the pitch: 0.2 when level, rising to 0.4625 at
                        // 45 degrees.
                        w = (m_pitch * 4.0f / kSwimPi) * 0.35f * 0.75f + 0.2f;
                    }
                } else {
                    // With the nose down more water is needed to count as deep: at a pitch of -0.5
                    // the surface must be about 1.13 above. Closer than that, the rate grows and
                    // brings the nose up.
                    if (at.z - std::sin(m_pitch) + 0.65f <= level)
                        SwimDecay(m_pitchRate);
                    else
                        m_pitchRate = std::min(m_pitchRate + step / 500.0f, 0.05f);
                    m_pitch += m_pitchRate * step;
                }
            } else {
                m_swimState = SWIM_TREAD;
                m_pitchRate = 0.0f;
            }
        }
        if (w > 0.0f) {
            // Steers towards the speed that would reach the target height in this step, capped at
            // 0.1 * step, and changes the speed by at most step / 50. At step 1, a gap of 0.3
            // gives goal 0.1, and a speed of 0 becomes 0.02.
            const float goal = std::clamp((level - (at.z + w)) / step, -0.1f * step, 0.1f * step);
            const float most = step / 50.0f;
            ped->m_moveSpeed.z += std::clamp(goal - ped->m_moveSpeed.z, -most, most);
        }
    }
    // The lowest depth: the ped is put back at -69 and loses only its downward speed, so it can
    // still rise.
    if (at.z < -69.0f) {
        ped->m_matrix.position.z = -69.0f;
        if (ped->m_moveSpeed.z < 0.0f)
            ped->m_moveSpeed.z = 0.0f;
    }
}

// 6. The body's orientation when drawn ---------------------------------------------------------

void CTaskSimpleSwim::ApplyBodyOrientation(CPed* ped) const
{
    rw::Clump* clump = SwimClump(ped);
    if (!clump)
        return;
    ped->m_boneAim.TiltNode(1, m_bendB, m_bendA);  // node 1: Spine1
    // The placement is written afresh first, so the tilt never adds up over frames.
    ped->m_matrix.UpdateRW();
    if (rw::Frame* frame = clump->getFrame()) {
        // Roll turns about the forward axis and pitch about the right one, in degrees as
        // RenderWare expects. Preconcat applies them in the body's own space, so swapping the two
        // gives another pose when both are non-zero.
        frame->matrix.rotate({0.0f, 1.0f, 0.0f}, m_roll * (180.0f / kSwimPi), rw::COMBINEPRECONCAT);
        frame->matrix.rotate({1.0f, 0.0f, 0.0f}, m_pitch * (180.0f / kSwimPi), rw::COMBINEPRECONCAT);
    }
    // Has to come last, after the frame's matrix has been turned.
    ped->UpdateRwFrame();
}
