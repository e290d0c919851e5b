// Investigating an event (state 29): an ambient ped walks over to what it noticed, stops at a
// distance, looks at it a while (scratches its head, glances about, chats) and goes back to
// what it did. Times are game ms; m_chatTimer holds the investigation's end, and after it
// the pause before the next one. mainThread only.
//
// Event kinds: 6, 9, 10 look with a gesture; 7, 13 stand and glance; 20, 22 stand at the spot
// facing the given heading (22: a building's effect point). Kinds up to 18 end with a
// turn about, kinds up to 19 run to a far spot, kinds 14 to 21 keep off other peds there.

#include <cmath>

#include "platform/rw/Clump.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/FrontEndSettings.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"

namespace {

enum : uint32_t {
    kInvestigateAnimIdleStance = 3,
    kInvestigateAnimIdle7 = 7,
    kInvestigateAnimIdle8 = 8,
    kInvestigateAnimIdleChat = 11,
    kInvestigateAnimScratch = 156,
    kInvestigateAnimRoadCross = 157,
    kInvestigateAnimHandsCower = 166,
};
constexpr uint16_t kInvestigateComment = 156;

rw::Clump* InvestigateClump(CPed* ped)
{
    return ped->m_rwObject && ped->m_rwObject->type == rw::OBJTYPE_CLUMP ? reinterpret_cast<rw::Clump*>(ped->m_rwObject)
                                                                        : nullptr;
}

CAnimBlendAssociation* InvestigateAnim(CPed* ped, uint32_t id)
{
    rw::Clump* clump = InvestigateClump(ped);
    return clump ? RpAnimBlendClumpGetAssociation(clump, id) : nullptr;
}

void InvestigateBlend(CPed* ped, int32_t group, uint32_t id)
{
    if (rw::Clump* clump = InvestigateClump(ped))
        CAnimManager::BlendAnimation(clump, group, id, 4.0f);
}

// Fades it out (delta -8), removed once faded; false when it does not play.
bool InvestigateFade(CPed* ped, uint32_t id)
{
    CAnimBlendAssociation* a = InvestigateAnim(ped, id);
    if (!a)
        return false;
    a->blendDelta = -8.0f;
    a->flags |= ASSOC_DELETEFADEDOUT;
    return true;
}

// A time in [low, low + range) ms from now.
uint32_t InvestigateTimer(uint32_t low, uint32_t range)
{
    const float fraction = static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f;
    return CTimer::GetTimeInMilliseconds() + low + static_cast<uint32_t>(fraction * static_cast<float>(range));
}

bool InvestigateOneIn(uint32_t n) { return GetRandomNumber() % n == 0; }

// Another ped near the ped stands within 0.4 of the spot.
bool InvestigateSpotTaken(const CPed* ped, float x, float y)
{
    for (int32_t i = 0; i < ped->m_nearbyPedCount && i < kMaxNearbyPeds; ++i) {
        const CPed* other = ped->m_nearbyPeds[i];
        if (!other || other == ped)
            continue;
        const CVector at = other->GetPosition();
        if ((at.x - x) * (at.x - x) + (at.y - y) * (at.y - y) < 0.4f * 0.4f)
            return true;
    }
    return false;
}

}  // namespace

void CPed::SetInvestigateEvent(int32_t kind, const CVector& position, float stopDistance, uint32_t ms, float heading)
{
    // One event at a time: a second one would keep the first from ever ending.
    if (!CanAct() || m_origin == PED_ORIGIN_SCRIPTED || m_state == PED_STATE_INVESTIGATE)
        return;
    StoreCurrentState();
    m_pedFlags.resumeWander = 0;
    if (m_state == PED_STATE_FOLLOW_PATH)
        ClearFollowPath();
    m_state = PED_STATE_INVESTIGATE;
    m_chatTimer = CTimer::GetTimeInMilliseconds() + ms;
    m_investigateKind = static_cast<uint32_t>(kind);
    m_eventPosition[0] = position.x;
    m_eventPosition[1] = position.y;
    m_seekDistance = stopDistance;
    m_investigateHeading = heading;
    if (kind < 20)
        InvestigateBlend(this, 0, kInvestigateAnimHandsCower);
    else
        m_lookTimer = 0;
}

void CPed::InvestigateEvent()
{
    if (m_waitState == WAIT_TURN180)
        return;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    const uint32_t kind = m_investigateKind;
    if (now > m_chatTimer) {
        if (m_chatTimer == 0) {
            ClearInvestigateEvent();
        } else {
            if (kind <= 18)
                SetWaitState(WAIT_TURN180);
            m_chatTimer = 0;
        }
        return;
    }

    const CVector own = GetPosition();
    const float ex = m_eventPosition[0], ey = m_eventPosition[1];
    const float d = std::sqrt((ex - own.x) * (ex - own.x) + (ey - own.y) * (ey - own.y));
    if (d > m_seekDistance) {
        m_seekPosition = CVector(ex, ey, own.z);
        Seek();
        if (kind <= 19 && d > m_seekDistance + 5.0f)
            SetMoveState(PED_MOVE_RUN);
        else if (kind >= 14 && kind <= 21 && d < 1.2f && InvestigateSpotTaken(this, ex, ey))
            SetMoveState(PED_MOVE_STILL);
        else
            SetMoveState(PED_MOVE_WALK);
        return;
    }

    m_targetHeading = GetHeadingBetweenPoints(ex, ey, own.x, own.y);
    SetMoveState(PED_MOVE_STILL);
    if (now <= m_lookTimer)
        return;
    switch (kind) {
    case 6:
    case 9:
    case 10:
        if (!InvestigateAnim(this, kInvestigateAnimRoadCross)) {
            if (InvestigateOneIn(4)) {
                ClearInvestigateEvent();
                return;
            }
            ClearLookFlag();
            InvestigateBlend(this, 0, kInvestigateAnimRoadCross);
            m_lookTimer = InvestigateTimer(1000, 1500);
            Say(kInvestigateComment);
        } else {
            InvestigateFade(this, kInvestigateAnimRoadCross);
            if (m_threatObject)
                SetLookAtEntity(m_threatObject, true, false);
            m_lookTimer = InvestigateTimer(1500, 2500);
        }
        break;
    case 7:
    case 13:
        if (m_pedFlags.randomFlag24) {
            if (InvestigateAnim(this, kInvestigateAnimIdle7)) {
                InvestigateBlend(this, m_animGroup, kInvestigateAnimIdleStance);
                m_lookTimer = InvestigateTimer(1000, 1500);
            } else if (InvestigateOneIn(4)) {
                m_chatTimer = 0;
            } else {
                InvestigateBlend(this, 0, kInvestigateAnimIdle7);
                m_lookTimer = InvestigateTimer(2500, 2500);
                if (!gGermanLanguageFlag)
                    Say(kInvestigateComment);
            }
            break;
        }
        {
            // The first of the stance, variant 8 and the scratch that plays decides what follows.
            const bool coin = (GetRandomNumber() & 1) != 0;
            if (InvestigateAnim(this, kInvestigateAnimIdleStance)) {
                InvestigateBlend(this, 0, coin ? kInvestigateAnimScratch : kInvestigateAnimIdle8);
                m_lookTimer = InvestigateTimer(1500, 2500);
            } else if (InvestigateAnim(this, kInvestigateAnimIdle8)) {
                InvestigateFade(this, kInvestigateAnimIdle8);
                if (coin)
                    InvestigateBlend(this, m_animGroup, kInvestigateAnimIdleStance);
                else
                    InvestigateBlend(this, 0, kInvestigateAnimScratch);
                m_lookTimer = InvestigateTimer(1000, 1500);
            } else {
                if (coin)
                    InvestigateBlend(this, m_animGroup, kInvestigateAnimIdleStance);
                else
                    InvestigateBlend(this, 0, kInvestigateAnimIdle8);
                m_lookTimer = InvestigateTimer(1000, 1500);
            }
            if (!gGermanLanguageFlag)
                Say(kInvestigateComment);
        }
        break;
    case 20:
    case 22:
        m_targetHeading = m_investigateHeading;
        if (m_lookTimer != 0) {
            if (InvestigateFade(this, kInvestigateAnimRoadCross)) {
                InvestigateBlend(this, 0, kind == 20 ? kInvestigateAnimIdleChat : kInvestigateAnimScratch);
                m_lookTimer = InvestigateTimer(2000, 3000);
            } else {
                InvestigateFade(this, kInvestigateAnimIdleChat) || InvestigateFade(this, kInvestigateAnimScratch);
                ClearInvestigateEvent();
            }
        } else {
            InvestigateBlend(this, 0, kInvestigateAnimRoadCross);
            m_lookTimer = InvestigateTimer(1000, 1500);
        }
        break;
    default: break;
    }
}

void CPed::ClearInvestigateEvent()
{
    for (uint32_t id : {kInvestigateAnimRoadCross, kInvestigateAnimScratch, kInvestigateAnimIdle8, kInvestigateAnimIdleChat})
        if (InvestigateFade(this, id))
            break;
    if (m_investigateKind > 13)
        m_chatTimer = CTimer::GetTimeInMilliseconds() + 15000;
    m_pedFlags.threatIsObject = 0;
    SetRef(m_threatObject, static_cast<CEntity*>(nullptr));
    ClearLookFlag();
    RestorePreviousState();
    if (m_moveState <= PED_MOVE_STILL)
        SetMoveState(PED_MOVE_WALK);
}
