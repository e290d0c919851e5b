// Running away from a point or an entity for a time, along the footpath graph when it
// offers a way, else straight away; then back to what the ped did before. mainThread only.
//
// 1. Helpers
// 2. Starting to flee
// 3. The flee states' frame

#include <cmath>

#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"

// 1. Helpers --------------------------------------------------------------------------

namespace {

constexpr float kFleePi = 3.14159265f;
// Squared distance from the fled entity under which a flight that ran out goes on.
constexpr float kFleeStillNear2 = 900.0f;
// The time a chosen path direction holds, and an obstacle is steered round (ms).
constexpr uint32_t kFleeDirectionHoldMs = 2000;
constexpr float kFleeObstacleMs = 2500.0f;

bool FleePassed(uint32_t timer) { return CTimer::GetTimeInMilliseconds() > timer; }

// A heading kept within 25 rad, wrapped into [-pi, pi), then moved by 2 pi to lie within
// pi of the reference heading.
float FleeHeadingNear(float heading, float reference)
{
    heading = std::fmax(-25.0f, std::fmin(25.0f, heading));
    while (heading >= kFleePi)
        heading -= 2.0f * kFleePi;
    while (heading < -kFleePi)
        heading += 2.0f * kFleePi;
    if (heading - reference > kFleePi)
        heading -= 2.0f * kFleePi;
    else if (reference - heading > kFleePi)
        heading += 2.0f * kFleePi;
    return heading;
}

// The heading that faces from (fromX, fromY) through the ped at `at`.
float FleeHeadingAway(const CVector& at, float fromX, float fromY)
{
    return GetHeadingBetweenPoints(at.x, at.y, fromX, fromY);
}

// The compass octant 0..7 of a heading: 45 degree sectors centred on multiples of 45.
int32_t FleeOctant(float heading)
{
    float h = std::fmod(heading, 2.0f * kFleePi);
    if (h < 0.0f)
        h += 2.0f * kFleePi;
    float a = std::fmod(2.0f * kFleePi + kFleePi / 8.0f - h, 2.0f * kFleePi);
    if (a < 0.0f)
        a += 2.0f * kFleePi;
    return static_cast<int32_t>(a / (kFleePi / 4.0f)) & 7;
}

}  // namespace

// 2. Starting to flee -----------------------------------------------------------------

void CPed::SetFleePosition(float x, float y, uint32_t durationMs)
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    if (now < m_stuckTimer || m_state > STATES_NO_AI || m_pedFlags.inAir || m_health <= 0.0f ||
        m_pedFlags.stayPut)
        return;
    if (m_state != PED_STATE_FLEE_ENTITY) {
        StoreCurrentState();
        if (m_state == PED_STATE_FOLLOW_PATH)
            ClearFollowPath();
        m_state = PED_STATE_FLEE_POS;
        SetMoveState(PED_MOVE_RUN);
        m_fleePosition[0] = x;
        m_fleePosition[1] = y;
    }
    m_pedFlags.followPathNodes = 1;
    m_nextPathNode = nullptr;
    m_fleeTimer = now + durationMs;
    m_targetHeading = FleeHeadingNear(FleeHeadingAway(GetPosition(), x, y), m_heading);
}

void CPed::SetFleeEntity(CEntity* entity, int32_t durationMs)
{
    if (m_state > STATES_NO_AI || m_pedFlags.inAir || m_health <= 0.0f || !entity || m_pedFlags.stayPut)
        return;
    StoreCurrentState();
    if (m_state == PED_STATE_FOLLOW_PATH)
        ClearFollowPath();
    m_state = PED_STATE_FLEE_ENTITY;
    m_pedFlags.followPathNodes = 1;
    SetMoveState(PED_MOVE_RUN);
    SetRef(m_fleeEntity, entity);
    m_fleeTimer = durationMs < 1 ? 0 : CTimer::GetTimeInMilliseconds() + static_cast<uint32_t>(durationMs);
    const CVector& from = entity->GetPosition();
    m_targetHeading = FleeHeadingNear(FleeHeadingAway(GetPosition(), from.x, from.y), m_heading);
}

// 3. The flee states' frame -----------------------------------------------------------

void CPed::ProcessFleeStates()
{
    float x = m_fleePosition[0];
    float y = m_fleePosition[1];
    if (m_state == PED_STATE_FLEE_ENTITY) {
        if (!m_fleeEntity) {
            m_pedFlags.screamWhileFleeing = 0;
            SetIdle();
            return;
        }
        // Kept in the flee position so that a stuck ped goes on from where the entity was.
        if (FleePassed(m_stuckTimer)) {
            m_fleePosition[0] = x = m_fleeEntity->GetPosition().x;
            m_fleePosition[1] = y = m_fleeEntity->GetPosition().y;
        }
    } else if (m_state == PED_STATE_ON_FIRE && m_fleeEntity) {
        x = m_fleeEntity->GetPosition().x;
        y = m_fleeEntity->GetPosition().y;
    } else if (m_state != PED_STATE_FLEE_POS && m_state != PED_STATE_ON_FIRE) {
        return;
    }
    ProcessFlee(x, y);
}

void CPed::ProcessFlee(float fromX, float fromY)
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    const CVector at = GetPosition();

    // The end of the flight.
    if (m_fleeTimer != 0 && now > m_fleeTimer) {
        const float dx = at.x - fromX;
        const float dy = at.y - fromY;
        if (m_state == PED_STATE_FLEE_ENTITY && dx * dx + dy * dy < kFleeStillNear2) {
            m_fleeTimer = now + 5000;
        } else {
            m_pedFlags.screamWhileFleeing = 0;
            const int32_t moveState = m_moveState;
            RestorePreviousState();
            if (m_state == PED_STATE_FLEE_ENTITY) {
                // Nothing was stored and going idle keeps the flee state: leave it here,
                // or a flight that ran out would go on for ever.
                SetRef(m_fleeEntity, static_cast<CEntity*>(nullptr));
                m_state = PED_STATE_NONE;
                SetIdle();
            }
            m_pedFlags.followPathNodes = 0;
            m_chatTimer = 0;
            m_fleeTimer = 0;
            if (m_objective == 10 || m_objective == 11) {
                m_pedFlags.a33 = 0;
                RestorePreviousObjective();
            }
            if ((m_state == PED_STATE_IDLE || m_state == PED_STATE_WANDER_PATH) && (GetRandomNumber() & 1))
                SetWaitState(moveState <= PED_MOVE_WALK ? WAIT_LOOK_CROSSROAD : WAIT_FINISH_FLEE);
            return;
        }
    }

    if (m_pedFlags.screamWhileFleeing && (CTimer::GetFrameCounter() + m_randomSeed) % 8 == 0) {
        Say(121);
        m_pedFlags.screamWhileFleeing = 0;
    }

    if (m_pedFlags.followPathNodes) {
        void* reached = nullptr;
        int32_t d = -1;
        if (FleePassed(m_stuckTimer) && FleePassed(m_obstacleTimer) && m_nextPathNode) {
            if (FleePassed(m_chatTimer))
                d = FleeOctant(FleeHeadingAway(at, fromX, fromY));
            const int32_t kept = d >= 0 && m_wanderDirection < d ? m_wanderDirection + 8 : m_wanderDirection;
            const int32_t off = kept - d;
            if (d >= 0 && off >= 3 && off <= 5) {
                // The node ahead lies behind the flight: search again from here.
                m_lastPathNode = m_nextPathNode;
                m_nextPathNode = nullptr;
            } else if (ms_pathServices.nodePosition &&
                       ms_pathServices.nodePosition(m_nextPathNode, m_randomSeed, &m_seekPosition)) {
                const int32_t moveState = m_moveState;
                if (moveState == PED_MOVE_RUN)
                    m_pedFlags.runToTarget = 1;
                if (Seek()) {
                    reached = m_lastPathNode;
                    m_lastPathNode = m_nextPathNode;
                    m_nextPathNode = nullptr;
                }
                m_pedFlags.runToTarget = 0;
                SetMoveState(moveState);
            } else {
                m_nextPathNode = nullptr;
            }
        }
        if (m_nextPathNode)
            return;
        if (d < 0)
            d = FleeOctant(FleeHeadingAway(at, fromX, fromY));
        void* next = nullptr;
        int32_t g = d;
        if (ms_pathServices.nextWanderNode && ms_pathServices.nextWanderNode(m_lastPathNode, d, at, &next, &g) &&
            next && next != reached && next != m_lastPathNode) {
            g &= 7;
            if ((d < g ? d + 8 : d) - g != 4) {
                m_nextPathNode = next;
                m_wanderDirection = static_cast<uint8_t>(g);
                m_chatTimer = now + kFleeDirectionHoldMs;
                return;
            }
        }
        // No usable node: straight away until the next flight starts.
        m_pedFlags.followPathNodes = 0;
        SetMoveState(PED_MOVE_RUN);
        ProcessFlee(fromX, fromY);
        return;
    }

    if ((m_state == PED_STATE_FLEE_ENTITY || m_state == PED_STATE_ON_FIRE) && FleePassed(m_stuckTimer))
        m_targetHeading = FleeHeadingNear(FleeHeadingAway(at, fromX, fromY), m_heading);

    // Round an obstacle: first along its contact normal, then back to the flee heading.
    if (!FleePassed(m_obstacleTimer) && m_obstacle) {
        const float f = static_cast<float>(m_obstacleTimer - now) * 2.0f / kFleeObstacleMs;
        const CVector& o = m_obstacle->GetPosition();
        const float v = FleeHeadingNear(FleeHeadingAway(at, o.x, o.y), m_heading);
        const float w = FleeHeadingNear(GetHeadingBetweenPoints(m_collisionNormal.x, m_collisionNormal.y, 0.0f, 0.0f), v);
        float target;
        if (f <= 1.0f) {
            const float mean = FleeHeadingNear((v + w) * 0.5f, m_targetHeading);
            target = (1.0f - f) * m_targetHeading + f * mean;
        } else if (f <= 1.5f) {
            target = v * (1.0f - 2.0f * (f - 1.0f)) + w * 2.0f * (f - 1.0f);
        } else {
            target = w;
        }
        m_heading = FleeHeadingNear(m_heading, 0.0f);
        m_targetHeading = FleeHeadingNear(target, m_heading);
    }
}
