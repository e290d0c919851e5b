// The feet of a walking ped: step sounds at fixed points of the walk cycle, bloody and
// sandy prints, dust on dry ground, splashes in the rain, wakes in shallow water, and the
// slips of the one ped kind that skates. Steps come from animation time crossings, so each
// fires once per cycle whatever the frame rate. mainThread only.
//
// 1. Helpers
// 2. CPed::UpdateFootsteps
// 3. CPed::AddFootSplash

#include <algorithm>
#include <cmath>

#include "platform/rw/Clump.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/animation/RpAnimBlend.h"
#include "src/audio/DMAudio.h"
#include "src/core/HookRegistry.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/peds/PedFootsteps.h"
#include "src/peds/PedStats.h"
#include "src/renderer/Particle.h"
#include "src/renderer/Shadows.h"
#include "src/renderer/Weather.h"
#include "src/renderer/WeatherServices.h"
#include "streaming/SurfaceTable.h"

// Turns the blended walk animations of a ped into sounds sent through a replaceable sink, prints
// laid with CShadows and puffs made with CParticle. UpdateFootsteps drives it: it first dries the
// blood on the feet, stops for a ped that is off the ground or has no clump, then looks for a step
// and handles skaters apart from other peds. The landing prints depend on whether a step was found
// in the same call, while the wakes come last and do not. The blood left on the feet is kept on
// the ped, as a count in m_timeOfDeath paired with the bloodyFeet flag, and the two have to change
// together.
PedFootstepSink gPedFootstepSink = PedFootsteps_QueueOnAudioEntity;
GAME_HOOK("PedFootstepSink", gPedFootstepSink);

// The default sink. Steps call through gPedFootstepSink and not this function, so swapping the
// pointer diverts the sounds and leaves prints and particles as they are.
void PedFootsteps_QueueOnAudioEntity(CPed* ped, int32_t sound, float parameter)
{
    DMAudio::Instance().QueueEntitySound(ped->m_audioEntity, sound, parameter);
}

// 1. Helpers --------------------------------------------------------------------------

namespace {

constexpr int32_t kFootstepSoundLeft = 35;
constexpr int32_t kFootstepSoundRight = 36;
constexpr int32_t kFootstepSoundSkate = 189;
constexpr int32_t kFootstepSkaterStats = 28;
constexpr int32_t kFootstepNodeLeftFoot = 9;
constexpr int32_t kFootstepNodeRightFoot = 10;
constexpr int32_t kFootstepSurfaceShallowWater = 19;
constexpr int32_t kFootstepAnimSkidBack = 27;  // "KO_skid_back"
constexpr uint32_t kFootstepBloodPrintMs = 3000;
constexpr uint32_t kFootstepSandPrintMs = 5000;
// Seconds into the walk cycle at which the left foot lands; the right foot lands half a cycle
// later.
constexpr float kFootstepCrossing = 1.0f / 15.0f;
// Association flags from the group table: a walk cycle, and a move that does not hold
// the feet back.
constexpr uint16_t kFootstepFlagWalkCycle = 0x100;
constexpr uint16_t kFootstepFlagFreeFeet = 0x400;

enum : int32_t {
    kFootstepParticleDust = 53,
    kFootstepParticleSplash = 38,
    kFootstepParticleWake = 46,
    kFootstepParticleSpray = 68,
};

// The mask keeps 16 bits, so the result lies in [0, 1) and never reaches 1; FootstepJitter maps it
// to [-half, half).
float FootstepFraction() { return static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f; }
float FootstepJitter(float half) { return (2.0f * FootstepFraction() - 1.0f) * half; }

bool FootstepIsSand(int32_t surface) { return surface == 18 || surface == 33; }

// Both sand surfaces, 18 and 33, are in this list too, so one dry step of a player there leaves a
// print and raises dust.
bool FootstepRaisesDust(int32_t surface)
{
    return surface == 1 || surface == 3 || surface == 5 || surface == 18 || surface == 33 || surface == 34;
}

bool FootstepRaining()
{
    return CWeather::Rain > 0.1f && !Weather_Services().NoRainZone();
}

// t crossed `at` in this frame (t is the time now, s the last step).
bool FootstepCrossed(float t, float s, float at) { return t >= at && t - s < at; }

// The foot's world point, or the feet under the ped when it has no bones.
CVector FootstepFootPosition(CPed* ped, int32_t node)
{
    CVector foot;
    // Without a bone position the foot is taken 1 m below the ped's own position, the same point
    // for either foot.
    if (!CPed::GetBonePosition(ped->m_boneAim, foot, node))
        foot = ped->GetPosition() - CVector(0.0f, 0.0f, 1.0f);
    return foot;
}

// Moves the print 0.2 ahead of the foot's point along the heading and 0.1 down. Heading 0 faces
// +y, hence the (-sin, cos) pair.
CVector FootstepPrintPosition(CPed* ped, int32_t node)
{
    const CVector forward(-std::sin(ped->m_heading), std::cos(ped->m_heading), 0.0f);
    return FootstepFootPosition(ped, node) + forward * 0.2f - CVector(0.0f, 0.0f, 0.1f);
}

// Only draws: the blood count is left alone, so that PedFootsteps_AddBloodPrint can share it with
// FootstepBloodPrint.
void FootstepBloodShadow(CPed* ped, int32_t node, float sideFactor)
{
    const CVector forward(-std::sin(ped->m_heading), std::cos(ped->m_heading), 0.0f);
    const CVector right = ped->m_matrix.right;
    CShadows::AddPermanentShadow(1, CShadows::GetTexture(CShadows::kBloodPool), FootstepPrintPosition(ped, node),
                                 forward.x * 0.26f, forward.y * 0.26f, right.x * sideFactor, right.y * sideFactor,
                                 255, 255, 0, 0, 4.0f, kFootstepBloodPrintMs);
}

// A print in blood: the count of prints left drops by 20, and the feet dry at 0.
void FootstepBloodPrint(CPed* ped, int32_t node, float sideFactor)
{
    FootstepBloodShadow(ped, node, sideFactor);
    // The test comes before the subtraction so that the count stops at 0 and the flag is cleared
    // with it. A count of 50 goes to 30, 10 and then 0, which gives three prints if nothing else
    // drains it.
    if (ped->m_timeOfDeath <= 20) {
        ped->m_timeOfDeath = 0;
        ped->m_pedFlags.bloodyFeet = 0;
    } else {
        ped->m_timeOfDeath -= 20;
    }
}

void FootstepSandPrint(CPed* ped, int32_t node, float sideFactor)
{
    const CVector forward(-std::sin(ped->m_heading), std::cos(ped->m_heading), 0.0f);
    const CVector right = ped->m_matrix.right;
    // The forward axis is negated here, unlike in the blood print, so the texture lies the other
    // way round along the foot.
    CShadows::AddPermanentShadow(1, CShadows::GetTexture(CShadows::kPed), FootstepPrintPosition(ped, node),
                                 forward.x * -0.26f, forward.y * -0.26f, right.x * sideFactor, right.y * sideFactor,
                                 120, 250, 250, 50, 4.0f, kFootstepSandPrintMs);
}

// A ped without stats counts as an ordinary walker.
bool FootstepIsSkater(const CPed* ped) { return ped->m_pedStats && ped->m_pedStats->m_id == kFootstepSkaterStats; }

// Wakes round a ped wading through shallow water, and the splash of a jump there.
void FootstepWakes(CPed* ped)
{
    const CVector speed = ped->m_moveSpeed;
    const float v = std::sqrt(speed.x * speed.x + speed.y * speed.y);
    // Height speed is left out of v, and only even frames emit, which halves the number of
    // particles.
    if (v > 0.13f && (CTimer::GetFrameCounter() & 1) == 0) {
        const CVector forward(-std::sin(ped->m_heading), std::cos(ped->m_heading), 0.0f);
        const CVector at = ped->GetPosition() + forward * 0.3f - CVector(0.0f, 0.0f, 1.2f);
        // The particles drift against the movement at three quarters of its speed and rise by 0.01
        // to 0.03.
        const CVector velocity(-0.75f * speed.x, -0.75f * speed.y, 0.01f + FootstepFraction() * 0.02f);
        // The size grows with speed up to 0.75. At v = 0.2 it is 0.4: the spray gets 0.4 and the
        // wake half of that, 0.2.
        const float size = std::clamp(2.0f * v, 0.25f, 0.75f);
        CParticle::AddParticle(kFootstepParticleWake, at, velocity, size / 2.0f);
        RwRGBA8 white;
        white.red = white.green = white.blue = 255;
        white.alpha = 196;
        CParticle::AddParticleEx(kFootstepParticleSpray, at, velocity, white, 0, 0, 0, size);
    }
    // Depends on neither the speed nor the frame parity above, so it adds particles on each call
    // made in the jump state.
    if (ped->m_state == PED_STATE_JUMP) {
        const CVector at = ped->GetPosition() - CVector(0.0f, 0.0f, 0.1f);
        const CVector up(0.0f, 0.075f, 0.0f);
        CParticle::AddParticle(kFootstepParticleWake, at, up, 0.005f);
        const CVector spray(up.x + FootstepJitter(0.05f), up.y + FootstepJitter(0.05f),
                            up.z - (0.025f + FootstepFraction() * 0.025f));
        CParticle::AddParticle(kFootstepParticleSpray, at, spray, 0.5f);
    }
}

}  // namespace

void PedFootsteps_AddBloodPrint(CPed* ped, bool leftFoot)
{
    FootstepBloodShadow(ped, leftFoot ? kFootstepNodeLeftFoot : kFootstepNodeRightFoot, leftFoot ? 0.14f : 0.1f);
}

// 2. CPed::UpdateFootsteps ------------------------------------------------------------

void CPed::UpdateFootsteps()
{
    // Feet also dry with time, by one per call, and this stands before the ground check so that
    // they dry in the air as well. A count of 300 or more holds still until prints bring it down:
    // 310 becomes 290 after one print and then drains by itself.
    if (m_pedFlags.bloodyFeet && m_timeOfDeath >= 1 && m_timeOfDeath <= 299) {
        if (--m_timeOfDeath == 0)
            m_pedFlags.bloodyFeet = 0;
    }
    if (!m_pedFlags.standing)
        return;
    // The type is checked before the cast because an object that is not a clump has no animation
    // list to walk.
    rw::Clump* clump = m_rwObject && m_rwObject->type == rw::OBJTYPE_CLUMP ? reinterpret_cast<rw::Clump*>(m_rwObject)
                                                                          : nullptr;
    if (!clump)
        return;

    // The step timing follows the last walk cycle in the list (a run blended with a walk
    // steps with the run).
    CAnimBlendAssociation* stepAnim = nullptr;
    float movement = 0.0f, other = 0.0f;
    for (CAnimBlendAssociation* a = RpAnimBlendClumpGetFirstAssociation(clump); a; a = a->GetNext()) {
        if (a->flags & kFootstepFlagWalkCycle) {
            // Overwritten on each match, so the last walk cycle gives the timing while the blend
            // amounts of all of them add up.
            stepAnim = a;
            movement += a->blendAmount;
        } else if (!(a->flags & kFootstepFlagFreeFeet)) {
            // Collects the weight of moves that hold the feet back; those with the free feet flag
            // count for neither sum.
            other += a->blendAmount;
        }
    }

    bool stepped = false;
    // A walk at 0.3 blended with a run at 0.4 makes 0.7 and steps; a lone walk faded down to 0.4
    // makes no step.
    if (stepAnim && movement > 0.5f && other < 1.0f) {
        const float t = stepAnim->currentTime;
        const float s = stepAnim->timeStep;
        if (!FootstepIsSkater(this)) {
            // With no hierarchy the length is 0, both landing points fall together at 1/15 s, and
            // the left foot takes the step because it is tested first.
            const float length = stepAnim->hierarchy ? stepAnim->hierarchy->m_totalLength : 0.0f;
            int32_t node = 0;
            // The time before this frame is t - s. With t = 0.08 and s = 0.033 it was 0.047, below
            // 0.067, so the foot lands now; on the next frame it is 0.08 and the test fails, which
            // keeps the step from repeating.
            if (FootstepCrossed(t, s, kFootstepCrossing)) {
                gPedFootstepSink(this, kFootstepSoundLeft, 1.0f);
                node = kFootstepNodeLeftFoot;
            } else if (FootstepCrossed(t, s, length / 2.0f + kFootstepCrossing)) {
                gPedFootstepSink(this, kFootstepSoundRight, 1.0f);
                node = kFootstepNodeRightFoot;
            }
            if (node != 0) {
                stepped = true;
                const bool left = node == kFootstepNodeLeftFoot;
                if (m_pedFlags.bloodyFeet)
                    FootstepBloodPrint(this, node, left ? 0.14f : 0.1f);
                if (FootstepIsSand(m_surfaceType))
                    FootstepSandPrint(this, node, left ? 0.1f : 0.14f);
                // Dust is for players on dry ground only, whereas in the rain any walking ped
                // splashes, but just with the right foot, once per cycle.
                if (!FootstepRaining()) {
                    if (IsPlayer() && FootstepRaisesDust(m_surfaceType)) {
                        const CVector foot = FootstepFootPosition(this, node);
                        for (int32_t i = 0; i < 4; ++i)
                            CParticle::AddParticle(kFootstepParticleDust,
                                                   foot + CVector(FootstepJitter(0.1f), FootstepJitter(0.1f), 0.0f),
                                                   CVector(0.0f, 0.0f, 0.0f));
                    }
                } else if (!left) {
                    AddFootSplash(FootstepFootPosition(this, node));
                }
            }
        } else {
            // Skates: slow on sticky ground, slippery elsewhere and now and then a fall.
            const int32_t n = stepAnim->animId;
            // The group sets the slowdown, the chance of a fall and whether the skates sound. All
            // of it runs on each call while the walk plays, not once per stride.
            const int32_t group = CSurfaceTable::GetSurfaceGroup(m_surfaceType);
            int32_t volume = 127;
            if (group == 5) {
                m_animMoveDelta *= 0.3f;
            } else if (group == 4) {
                // One chance in 64 on each call; group 3 below has one in 128. The move is scaled
                // down only when the ped stays up.
                if ((GetRandomNumber() & 63) == 0)
                    KnockDown(0, kFootstepAnimSkidBack, false);
                else
                    m_animMoveDelta *= 0.2f;
            } else if (group == 3) {
                if ((GetRandomNumber() & 127) == 0)
                    KnockDown(0, kFootstepAnimSkidBack, false);
                else
                    m_animMoveDelta *= 0.5f;
                // Applies whether or not the ped fell, so group 3 sounds at about half the usual
                // 127.
                volume = 63;
            }
            const float push = n != 0 ? 1.0f / 3.0f : 8.0f / 15.0f;
            // Two sounds per cycle: one on the first frame past time 0 and one at the push, which
            // comes later for animation 0 (8/15 s) than for others (1/3 s). Groups 4 and 5 are
            // silent.
            if (group != 4 && group != 5 && ((t > 0.0f && t - s <= 0.0f) || FootstepCrossed(t, s, push))) {
                // Packs two values into the one parameter, with the volume in the low byte:
                // animation 1 at volume 63 gives 319. The volume must stay below 256 or it would
                // spill into the animation id.
                gPedFootstepSink(this, kFootstepSoundSkate, static_cast<float>(n * 256 + volume));
                stepped = true;
            }
        }
    }

    // A player who just landed leaves both prints at once.
    if (!stepped && IsPlayer() && m_pedFlags.knockedOut) {
        if (m_pedFlags.bloodyFeet) {
            FootstepBloodPrint(this, kFootstepNodeLeftFoot, 0.14f);
            // Asked again because the left print may have used up the blood: a count of 15 drops
            // to 0 and the right foot leaves nothing, while 45 goes to 25 and then 5.
            if (m_pedFlags.bloodyFeet)
                FootstepBloodPrint(this, kFootstepNodeRightFoot, 0.1f);
        }
        if (!FootstepIsSkater(this) && FootstepIsSand(m_surfaceType)) {
            FootstepSandPrint(this, kFootstepNodeLeftFoot, 0.14f);
            FootstepSandPrint(this, kFootstepNodeRightFoot, 0.14f);
        }
    }

    // Reached whether or not a foot landed, but only for a ped on the ground with a clump, given
    // the early returns above.
    if (m_surfaceType == kFootstepSurfaceShallowWater)
        FootstepWakes(this);
}

// 3. CPed::AddFootSplash --------------------------------------------------------------

void CPed::AddFootSplash(const CVector& foot)
{
    // Used to drift the four drops slowly backwards from the foot, against the way the ped faces
    // and not the way it moves.
    const CVector forward(-std::sin(m_heading), std::cos(m_heading), 0.0f);
    RwRGBA8 grey;
    grey.red = grey.green = grey.blue = grey.alpha = 32;
    for (int32_t i = 0; i < 4; ++i)
        CParticle::AddParticleEx(kFootstepParticleSplash, foot + CVector(FootstepJitter(0.1f), FootstepJitter(0.1f), 0.0f),
                                 forward * -0.05f, grey, 0, 0, GetRandomNumber() & 1, 0.15f, 200);
}
