// The wait states' frame: a short pause laid over the ped's state runs its animation and
// timer, ends and starts its follow-up. Starting and clearing a wait are in
// PedStates.cpp. Times are game times in ms. mainThread only.

#include <cmath>
#include <cstring>

#include "platform/rw/Clump.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/Clock.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/peds/PedUsePoint.h"
#include "src/peds/PedStats.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/Population.h"
#include "src/renderer/Weather.h"
#include "src/vehicles/Vehicle.h"

namespace {

constexpr float kWaitPi = 3.14159265f;

enum : uint32_t {
    kWaitAnimIdleStance = 3,
    kWaitAnimIdleHbhb = 8,
    kWaitAnimIdleTired = 9,
    kWaitAnimIdleChat = 11,
    kWaitAnimIdleTaxi = 12,
    kWaitAnimHitWall = 42,
    kWaitAnimScratch = 156,
    kWaitAnimRoadCross = 157,
    kWaitAnimTurn180 = 158,
    kWaitAnimDuckDown = 161,
    kWaitAnimHandsUp = 165,
    kWaitAnimHandsCower = 166,
};
// Each set takes seven consecutive ids: 258 to 264 for the riot, 265 to 271 for the strip, so the
// two ranges touch but do not overlap.
enum : int32_t { kWaitAnimRiotFirst = 258, kWaitAnimStripFirst = 265 };
constexpr uint16_t kWaitRemarkCheer = 150;
// The threat kinds a sitting or sunbathing ped gets up and flees from.
constexpr uint32_t kWaitThreatsToFlee = 0x100000 | 0x800000 | 0x2000000;

// The local player's car heading for the ped: within 5 of its line in the next 8 s.
bool WaitPlayerCarCrosses(const CPed* ped)
{
    // Without a local player, or with one on foot, there is no car to judge and the answer is
    // false.
    const CPlayerPed* player = GetLocalPlayerPed();
    const CVehicle* car = player && player->m_inVehicle ? player->m_vehicle : nullptr;
    if (!car)
        return false;
    // The factor 50 turns the car's speed into units per second, so that t below comes out in
    // seconds.
    const CVector v = car->m_moveSpeed * 50.0f;
    const float vv = DotProduct(v, v);
    // A standing car has no line of travel, and its zero speed would be the divisor below.
    if (vv <= 0.0f)
        return false;
    const CVector from = car->GetPosition();
    // Projects the ped onto the car's line, giving the time at which the car is nearest. With the
    // car at the origin, v (10, 0, 0) and the ped at (40, 3, 0), t is 400 / 100 = 4 s and the gap
    // is 3, so it counts as crossing. A ped behind the car gets a negative t and is left out.
    const float t = DotProduct(ped->GetPosition() - from, v) / vv;
    return t > 0.0f && t < 8.0f && (ped->GetPosition() - (from + v * t)).Magnitude() < 5.0f;
}

// The animation group that plays a block's animations; -1 when none does.
int32_t WaitGroupOfBlock(const char* block)
{
    for (int32_t g = 0; g < kNumAnimAssocGroups; ++g) {
        const char* name = CAnimManager::GetAnimGroupName(g);
        if (name && std::strcmp(name, block) == 0)
            return g;
    }
    // Callers test for this and start no animation in that frame.
    return -1;
}

rw::Clump* WaitClump(CPed* ped)
{
    // The type is checked before the cast because only an object of clump type may be read as one.
    // The helpers below pass the null on, so a ped without a clump simply plays nothing.
    return ped->m_rwObject && ped->m_rwObject->type == rw::OBJTYPE_CLUMP ? reinterpret_cast<rw::Clump*>(ped->m_rwObject)
                                                                        : nullptr;
}

CAnimBlendAssociation* WaitAnim(CPed* ped, uint32_t id)
{
    rw::Clump* clump = WaitClump(ped);
    return clump ? RpAnimBlendClumpGetAssociation(clump, id) : nullptr;
}

CAnimBlendAssociation* WaitBlend(CPed* ped, int32_t group, uint32_t id, float delta)
{
    rw::Clump* clump = WaitClump(ped);
    return clump ? CAnimManager::BlendAnimation(clump, group, id, delta) : nullptr;
}

// Does nothing when the animation is not playing. Otherwise the negative delta drains its blend
// and the flag has the association deleted once it has faded out; -4 takes twice as long as the
// default -8.
void WaitFade(CPed* ped, uint32_t id, float delta = -8.0f)
{
    if (CAnimBlendAssociation* a = WaitAnim(ped, id)) {
        a->blendDelta = delta;
        a->flags |= ASSOC_DELETEFADEDOUT;
    }
}

// Wraps an angle into -pi (included) to pi (excluded) by whole turns: 4.0 becomes about -2.28.
float WaitNormalised(float heading)
{
    while (heading >= kWaitPi)
        heading -= 2.0f * kWaitPi;
    while (heading < -kWaitPi)
        heading += 2.0f * kWaitPi;
    return heading;
}

// A fraction from 0 up to, but never reaching, 1: the low 16 bits 0x4000 give 0.25.
float WaitFraction() { return static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f; }

// A remark for every strip animation a nearby ped within 10 plays.
void WaitCheerStrippers(CPed* ped)
{
    // Bounded by the array's size as well as by the count, so a larger count cannot read past the
    // array.
    for (uint16_t i = 0; i < ped->m_nearbyPedCount && i < kMaxNearbyPeds; ++i) {
        CPed* other = ped->m_nearbyPeds[i];
        if (!other || (other->GetPosition() - ped->GetPosition()).MagnitudeSqr() > 10.0f * 10.0f)
            continue;
        for (int32_t anim = kWaitAnimStripFirst; anim < kWaitAnimStripFirst + 7; ++anim)
            if (WaitAnim(other, static_cast<uint32_t>(anim)))
                ped->Say(kWaitRemarkCheer);
    }
}

}  // namespace

void CPed::ProcessWaitState()
{
    // A dying or dead ped loses its wait before any case can start a follow-up. The early return
    // skips the restore at the end, so it is done here.
    if (m_state == PED_STATE_DIE || m_state == PED_STATE_DEAD) {
        ClearWaitState();
        RestoreHeadingRate();
        return;
    }
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // Taken once, with a strict comparison: a wait set to end at 5000 is still running at 5000 and
    // has passed at 5001. A case that moves the timer does not change this answer until the next
    // frame.
    const bool passed = m_waitTimer < now;
    // Pins an obstacle timer that is still running to 2500 ms from now, so it cannot run out
    // during the wait. One that has already expired is left alone.
    auto keepObstacleTimer = [this, now]() {
        if (m_obstacleTimer > now)
            m_obstacleTimer = now + 2500;
    };

    switch (m_waitState) {
    case WAIT_PAUSE_CROSSROAD:
        if (passed) {
            // Decided before ClearWaitState, so that nothing the clearing does to the timer can
            // affect it. Half of the timed pauses go on to look; one whose timer is 0 never does.
            const bool look = (GetRandomNumber() & 1) && m_waitTimer != 0;
            ClearWaitState();
            if (look)
                SetWaitState(WAIT_LOOK_CROSSROAD);
            WaitFade(this, kWaitAnimIdleHbhb);
        }
        break;
    case WAIT_LOOK_CROSSROAD:
        if (passed) {
            ClearWaitState();
            WaitFade(this, kWaitAnimRoadCross);
        }
        break;
    case WAIT_DOUBLE_BACK:
        if (passed) {
            ClearWaitState();
            SetMoveState(PED_MOVE_WALK);
        } else if (m_waitTimer - now > 2000 && m_waitTimer - now < 2500) {
            // Starts the scratch once. With 2300 ms left, taking 500 off leaves 1800, which is
            // outside the 2000 to 2500 window, so the next frame does not start it again. The
            // unsigned subtraction cannot wrap, as this branch runs only while the timer is not
            // behind now.
            m_waitTimer -= 500;
            WaitBlend(this, 0, kWaitAnimScratch, 4.0f);
        }
        break;
    case WAIT_HIT_WALL:
        if (passed)
            ClearWaitState();
        else
            keepObstacleTimer();
        break;
    case WAIT_TURN180:
        if (passed) {
            ClearWaitState();
            // The half turn is put into the heading only when the wait ends, not during it.
            m_heading += kWaitPi;
            if (m_state == PED_STATE_INVESTIGATE)
                ClearInvestigateEvent();
        } else {
            keepObstacleTimer();
        }
        break;
    case WAIT_SURPRISED:
        if (passed) {
            // The wait ends only once the wall-hit animation has gone. While it still plays, the
            // scratch is blended in and the check comes round again after 5 s.
            if (!WaitAnim(this, kWaitAnimHitWall)) {
                ClearWaitState();
            } else {
                WaitBlend(this, 0, kWaitAnimScratch, 4.0f);
                m_waitTimer = now + 5000;
            }
        }
        break;
    case WAIT_PED_STUCK:
        if (passed) {
            // Finds which of the stuck animations is still on the clump; the first match in this
            // order wins.
            CAnimBlendAssociation* playing = nullptr;
            for (uint32_t id : {kWaitAnimIdleTired, kWaitAnimTurn180, kWaitAnimScratch, kWaitAnimRoadCross})
                if ((playing = WaitAnim(this, id)))
                    break;
            if (playing) {
                // A partial animation lies over others and can fade out by itself. A full one is
                // replaced by the idle stance of the ped's own group, so the body keeps a pose
                // while the old one goes.
                if (playing->flags & ASSOC_PARTIAL) {
                    playing->blendDelta = -8.0f;
                    playing->flags |= ASSOC_DELETEFADEDOUT;
                } else {
                    playing->flags |= ASSOC_DELETEFADEDOUT;
                    WaitBlend(this, m_animGroup, kWaitAnimIdleStance, 4.0f);
                }
                // A finished turn is this state's own way out: the ped takes the new heading,
                // walks on and starts counting still frames afresh. The break leaves the switch,
                // so no further animation is picked.
                if (playing->animId == kWaitAnimTurn180) {
                    m_heading = WaitNormalised(m_heading + kWaitPi);
                    ClearWaitState();
                    SetMoveState(PED_MOVE_WALK);
                    m_lastMoveState = PED_MOVE_NONE;
                    m_standStillFrames = 0;
                    break;
                }
            }
            static const uint32_t kChoices[4] = {kWaitAnimRoadCross, kWaitAnimIdleTired, kWaitAnimScratch,
                                                 kWaitAnimTurn180};
            // The mask gives each of the four an equal chance. Any pick but the turn leads to
            // another round when the timer runs out.
            WaitBlend(this, 0, kChoices[GetRandomNumber() & 3], 4.0f);
            // Between 1500 and just under 5000 ms: a fraction of 0.5 gives 3250.
            m_waitTimer = now + static_cast<uint32_t>(1500.0f + WaitFraction() * 3500.0f);
        }
        break;
    case WAIT_LOOK_ABOUT:
        if (passed) {
            ClearWaitState();
            WaitFade(this, kWaitAnimIdleHbhb);
        }
        break;
    case WAIT_PLAY_TAXI:
        if ((m_objective == 8 || m_objective == 12) && m_objectiveTarget) {
            // Set again on each frame, so the ped keeps facing its target until the wait ends.
            SetRef(m_lookTarget, m_objectiveTarget);
            TurnToLookTarget();
        }
        [[fallthrough]];
    case WAIT_PLAY_DUCK:
    case WAIT_PLAY_COWER:
    case WAIT_PLAY_CHAT:
        if (passed) {
            // The four states share this ending, so the animation to fade is worked out from the
            // state while it is still set.
            const uint32_t anim = m_waitState == WAIT_PLAY_DUCK    ? kWaitAnimDuckDown
                                  : m_waitState == WAIT_PLAY_COWER ? kWaitAnimHandsCower
                                  : m_waitState == WAIT_PLAY_CHAT  ? kWaitAnimIdleChat
                                                                   : kWaitAnimIdleTaxi;
            WaitFade(this, anim, -4.0f);
            if (m_attractor && m_objective == 54) {
                CPedUsePointRegistry::Get()->DeregisterPed(this, m_attractor);
                m_pedFlags.c2 |= 1u << 2;  // flag word C bit 4
            }
            ClearWaitState();
        }
        break;
    case WAIT_PLAY_HANDSUP:
    case WAIT_PLAY_HANDSCOWER: {
        const uint32_t anim = m_waitState == WAIT_PLAY_HANDSUP ? kWaitAnimHandsUp : kWaitAnimHandsCower;
        CAnimBlendAssociation* hands = WaitAnim(this, anim);
        // The look target serves as the threat only if it is a ped; anything else is just faced.
        CPed* threat = m_lookTarget && m_lookTarget->IsPed() ? static_cast<CPed*>(m_lookTarget) : nullptr;
        // Any one of these ends the pose: the threat no longer has an attack target, the ped
        // itself is fleeing or attacking, the time is up, or the animation has gone.
        if ((threat && !threat->m_attackTarget) || m_state == PED_STATE_FLEE_ENTITY || m_state == PED_STATE_ATTACK ||
            passed || !hands) {
            ClearWaitState();
            m_waitTimer = 0;
            if (threat && m_state != PED_STATE_FLEE_ENTITY && m_state != PED_STATE_ATTACK) {
                // A ped without stats counts as 50. The flee test below weighs both: aggression 70
                // against timidity 40 gives 30 < 40 and the ped flees, while 50 against 50 gives
                // 50 < 50, which fails, and it takes objective 8 for 20 s. A ped flagged to duck
                // never reaches this test.
                const int32_t aggression = threat->m_pedStats ? threat->m_pedStats->m_aggression : 50;
                const int32_t timidity = m_pedStats ? m_pedStats->m_timidity : 50;
                if (m_pedFlags.duckWhenThreatened) {
                    // A duck already under way is cleared first, so the new one starts with its
                    // full 10 s.
                    if (m_pedFlags.ducking)
                        ClearDuck(false);
                    SetDuck(10000, true);
                } else if (100 - aggression < timidity) {
                    SetObjective(10, threat);
                    if (m_state == PED_STATE_FLEE_POS || m_state == PED_STATE_FLEE_ENTITY) {
                        // Only when the objective has really put the ped into a flee state; the
                        // old path node is dropped so that an earlier route is not carried on.
                        m_pedFlags.followPathNodes = 1;
                        m_nextPathNode = nullptr;
                    }
                    SetMoveState(PED_MOVE_RUN);
                    Say(144);
                } else {
                    SetObjective(8, threat);
                    SetObjectiveTimer(20000);
                }
            }
            // Null when the missing animation was itself the reason for ending.
            if (hands) {
                hands->blendDelta = -4.0f;
                hands->flags |= ASSOC_DELETEFADEDOUT;
            }
        } else if (m_lookTarget) {
            TurnToLookTarget();
        }
        break;
    }
    case WAIT_FINISH_FLEE:
        if (passed) {
            if (!WaitAnim(this, kWaitAnimIdleTired)) {
                ClearWaitState();
            } else {
                // The tired animation gives way to the idle stance, then a 2 s look around
                // follows. The old wait is cleared before the new one is set.
                WaitFade(this, kWaitAnimIdleTired);
                WaitBlend(this, m_animGroup, kWaitAnimIdleStance, 4.0f);
                ClearWaitState();
                SetWaitState(WAIT_LOOK_CROSSROAD, 2000);
            }
        }
        break;
    case WAIT_SIT_DOWN:
        if (passed) {
            ClearWaitState();
            SetWaitState(WAIT_SIT_IDLE);
        }
        break;
    case WAIT_SIT_UP:
        if (passed) {
            // The use point is held until the ped has finished getting up, and only then given
            // back.
            if (m_attractor)
                CPedUsePointRegistry::Get()->DeregisterPed(this, m_attractor);
            ClearWaitState();
            // Carries out the flight that the sitting state noted when it saw a threat. Flag and
            // ped are then reset, so a later getting up does not repeat it.
            if (m_pedFlags.fleeAfterWait && m_pedToFlee) {
                SetFleeEntity(m_pedToFlee, 10000);
                m_pedFlags.fleeAfterWait = 0;
                m_pedToFlee = nullptr;
                Say(121);
            }
        }
        break;
    case WAIT_SIT_IDLE:
        if (m_pedFlags.turnAroundOnce) {
            // Current and target heading are set together, so the ped does not turn back towards
            // the old one. Dropping the flag makes this happen once.
            m_heading = m_targetHeading = WaitNormalised(m_heading) + kWaitPi;
            m_pedFlags.turnAroundOnce = 0;
        }
        if (!passed) {
            // A car to flee from, or a threat seen from the seat, stands the ped up to flee.
            const bool fleeCar = m_fleeEntity && m_fleeEntity->IsVehicle();
            if (!fleeCar && !(ScanForThreats() & kWaitThreatsToFlee))
                break;
            // The flight is only noted here; the getting-up state starts it when its time is over.
            // A ped whose sitting time has simply run out skips this and gets up without a new
            // reason to flee.
            m_nextPathNode = nullptr;
            m_pedToFlee = m_threatPed;
            m_pedFlags.fleeAfterWait = 1;
        }
        ClearWaitState();
        SetWaitState(WAIT_SIT_UP);
        break;
    case WAIT_USE_ATM:
        if (passed)
        {
            if (m_attractor)
                CPedUsePointRegistry::Get()->DeregisterPed(this, m_attractor);
            ClearWaitState();
        }
        break;
    case WAIT_SUNBATHE_IDLE:
        // The timer alone does not end the sunbathing: without b26, an expired timer still goes on
        // to the weather and threat checks.
        if (passed && m_pedFlags.b26) {
            m_nextPathNode = nullptr;
            m_pedFlags.wanderAfterWait = 1;
        } else if (CWeather::Rain <= 0.1f && (CClock::GetHours() < 19 || WaitFraction() < 0.005f)) {
            // A threat, or the local player's car coming its way, gets it up to flee.
            if (ScanForThreats() & kWaitThreatsToFlee)
                m_pedToFlee = m_threatPed;
            else if (WaitPlayerCarCrosses(this))
                m_pedToFlee = GetLocalPlayerPed();
            else
                break;  // sunbathing on
            m_nextPathNode = nullptr;
            m_pedFlags.fleeAfterWait = 1;
        } else {
            // Rain, or the evening: up and away.
            m_nextPathNode = nullptr;
            m_pedFlags.wanderAfterWait = 1;
        }
        // Reached by each way of ending the sunbathing; a ped that stays has already left the
        // switch.
        SetGetUp();
        ClearWaitState();
        break;
    case WAIT_RIOT:
        // No timer ends a riot wait here; fighting or fleeing does.
        if (m_state == PED_STATE_ATTACK || m_state == PED_STATE_FLEE_ENTITY) {
            ClearWaitState();
            break;
        }
        if (const int32_t riot = WaitGroupOfBlock("riot"); riot >= 0)
            PlayRandomGroupAnim(riot, kWaitAnimRiotFirst, 7);
        // Tried on each frame, with a one in four chance for an onlooker model that can act.
        if (CanAct() && WaitFraction() < 0.25f && CPopulation::IsOnlookerModel(m_modelIndex))
            WaitCheerStrippers(this);
        break;
    case WAIT_STRIPPER:
        if (const int32_t strip = WaitGroupOfBlock("strip"); strip >= 0)
            PlayRandomGroupAnim(strip, kWaitAnimStripFirst, 7);
        break;
    case WAIT_BOMBER:
    case WAIT_HANDSUP_SIMPLE:
        if (passed)
            ClearWaitState();
        break;
    default: break;  // no processing of their own
    }

    // Covers the cases above that ended the wait without a follow-up. Where a new wait was set,
    // the state is no longer WAIT_NONE and the heading rate is left as it is.
    if (m_waitState == WAIT_NONE)
        RestoreHeadingRate();
}
