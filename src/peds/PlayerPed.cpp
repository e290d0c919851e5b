// CPlayerPed: construction and creation for a player index, the world membership calls,
// the reset, the skin, stamina, breath, the time-scale effect, the stats counter and the
// attacker positions. The frame's control is in PlayerControl.cpp, the move animations
// in PlayerMoveAnim.cpp. mainThread only.
//
// 1. Construction and creation
// 2. Reset, skin and remote pad
// 3. Stamina, breath, time scale, target, stats counter
// 4. Attacker positions

#include "src/peds/PlayerPed.h"

#include <cmath>

#include "platform/rw/Clump.h"
#include "src/animation/RpAnimBlend.h"
#include "src/camera/Camera.h"
#include "src/core/DebugLog.h"
#include "src/core/FireManager.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/peds/PedDamage.h"
#include "src/peds/PedStats.h"
#include "src/peds/PedType.h"
#include "src/peds/WeaponEffects.h"
#include "src/renderer/DebugMenu.h"
#include "src/world/World.h"
#include "streaming/Streaming.h"

// The debug menu is given the addresses of this flag and the next one, so both have to outlive
// every player ped.
bool CPlayerPed::ms_debugPlayerPed = false;
bool CPlayerPed::ms_tweakVehicleHandling = false;
bool CPlayerPed::ms_noNearbyReactions = false;
bool CPlayerPed::ms_lockLatch = false;

namespace {

// The two no-drown models neither lose breath nor take drowning damage under water; UpdateBreath
// treats them as if they were at the surface.
enum : int32_t { kPlayerModel = 0, kPlayerAnimGroup = 39, kModelNoDrownA = 5344, kModelNoDrownB = 5348 };
constexpr float kPlayerBreathFull = 1250.0f;
// The move animations compare stamina with the same -150 written out as a number, so a change here
// has to be made there too.
constexpr float kPlayerStaminaFloor = -150.0f;
constexpr float kPlayerPedPi = 3.14159265f;

// At least 0 and always below 1, the largest result being 65535 / 65536.
float PlayerPedRandomUnit() { return static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f; }

// An index without model info answers false as well, so callers need no separate null test.
bool PlayerPedIsPedModel(int32_t modelIndex)
{
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(modelIndex);
    return info && info->m_type == MITYPE_PED;
}

// The local player's infinite-sprint byte: nothing in this game ever sets it.
bool PlayerPedInfiniteSprint() { return false; }

}  // namespace

// 1. Construction and creation --------------------------------------------------------

CPlayerPed::CPlayerPed() : CPed(PEDTYPE_PLAYER1)
{
    m_moveInput = 0.0f;
    m_swimSpeed = 0.0f;
    // Without the player model (a data set that has none) the ped waits for its skin.
    if (PlayerPedIsPedModel(kPlayerModel))
        SetModelIndex(kPlayerModel);
    // Stamina, move input and the model must be in place before ResetState, which ends by running
    // the on-foot animations and does not refill stamina itself.
    m_stamina = m_staminaMax = 150.0f;
    ResetState();
    m_currentWeaponSlot = 0;
    m_selectedWeaponSlot = 0;
    m_standingStill = false;
    m_stillSince = 0;
    SetRef(m_attackTarget, static_cast<CEntity*>(nullptr));
    if (m_state == PED_STATE_FOLLOW_PATH)
        ClearFollowPath();
    m_state = PED_STATE_IDLE;
    m_breath = kPlayerBreathFull;
    // -1 marks an empty handle.
    for (int32_t& handle : m_targetObjects)
        handle = -1;
}

CPlayerPed::~CPlayerPed()
{
    // The minigun's barrel lives in the player block, which the CPed destructor can no
    // longer reach: the hand is emptied here while the block is still ours.
    if (m_weaponExtraAtomic)
        RemoveWeaponModel(-1);
    // A slot holding the ped itself means "blocked" and was not registered as a reference, so it
    // is only cleared. Real attackers have to be let go through SetRef.
    for (CPed*& attacker : m_attackers) {
        if (attacker && attacker != this)
            SetRef(attacker, static_cast<CPed*>(nullptr));
        attacker = nullptr;
    }
    SetRef(m_attackTarget, static_cast<CEntity*>(nullptr));
}

CPlayerPed* CPlayerPed::CreateForPlayer(int32_t index)
{
    if (index < 0 || index >= kPlayerInfoCount) {
        DebugLog("[Error]: player index %d out of range, CreateForPlayer, PlayerPed\n", index);
        return nullptr;
    }
    CPlayerPed* ped = new CPlayerPed;
    if (!ped) {
        DebugLog("[Error]: ped pool full, CreateForPlayer, PlayerPed\n");
        return nullptr;
    }
    CPlayerInfo& info = CPlayerInfo::Players[index];
    info.ped = ped;
    // The record's address is registered with the ped so that the pointer can be cleared when the
    // ped goes. Code that moves the record must therefore unregister it first.
    ped->RegisterReference(reinterpret_cast<CEntity**>(&info.ped));
    // The position is kept aside and written back after the rotation is set, and the ped enters
    // the world only once it is placed.
    const CVector position = ped->GetPosition();
    ped->m_matrix.SetRotateZOnly(0.0f);
    ped->m_matrix.position = position;
    ped->m_heading = ped->m_targetHeading = 0.0f;
    CWorld::Add(ped);
    ped->m_weaponAccuracy = 100;
    // Once: the menu keeps one entry per name string, whichever player is made next.
    DebugMenu_AddVar(&gDebugMenu, "Debug PlayerPed", &CPlayerPed::ms_debugPlayerPed, true);
    DebugMenu_AddVar(&gDebugMenu, "Tweak Vehicle Handling", &CPlayerPed::ms_tweakVehicleHandling, true);
    return ped;
}

// Only takes the ped out of the world. The record keeps its pointer, which is how
// AddPlayerPedToWorld can put the same ped back.
void RemovePlayerPedFromWorld(int32_t index)
{
    if (index < 0 || index >= kPlayerInfoCount)
        return;
    if (CPlayerPed* ped = CPlayerInfo::Players[index].ped)
        CWorld::Remove(ped);
}

void AddPlayerPedToWorld(int32_t index)
{
    if (index < 0 || index >= kPlayerInfoCount)
        return;
    if (CPlayerPed* ped = CPlayerInfo::Players[index].ped)
        CWorld::Add(ped);
}

void MoveLocalPlayerRecord(int32_t index)
{
    // A reference to the focus index, not a copy. It still selects the source record below, so it
    // is changed only as the very last step.
    int32_t& local = CPlayerInfo::FocusPlayer;
    if (index < 0 || index >= kPlayerInfoCount || index == local)
        return;
    CPlayerInfo& source = CPlayerInfo::Players[local];
    CPlayerInfo& target = CPlayerInfo::Players[index];
    // The target's old ped is merely detached here, neither deleted nor taken out of the world.
    if (target.ped) {
        target.ped->UnregisterReference(reinterpret_cast<CEntity**>(&target.ped));
        target.ped = nullptr;
    }
    target.DeleteTexture();
    // The registered address belongs to the old record, so the ped is unregistered before the copy
    // and registered again under the new one. The source pointer is emptied first, so the copy
    // carries no unregistered pointer across.
    CPlayerPed* ped = source.ped;
    if (ped)
        ped->UnregisterReference(reinterpret_cast<CEntity**>(&source.ped));
    source.ped = nullptr;
    target = source;
    target.ped = ped;
    if (ped)
        ped->RegisterReference(reinterpret_cast<CEntity**>(&target.ped));
    source.texture = nullptr;  // the target's now
    source.textureName[0] = '\0';
    source.Init();
    local = index;
}

// The null test is needed because an empty local record also holds null and would otherwise match
// a null ped.
CPlayerInfo* GetLocalPlayerInfoForPed(const CPed* ped)
{
    CPlayerInfo& local = CPlayerInfo::Players[CPlayerInfo::FocusPlayer];
    return ped && static_cast<const void*>(local.ped) == static_cast<const void*>(ped) ? &local : nullptr;
}

// 2. Reset, skin and remote pad -------------------------------------------------------

void CPlayerPed::ResetState()
{
    m_timeScaleEnd = 0;
    m_timeScaleActive = false;
    // The time scale is global: making or resetting any player's ped puts the whole game back to
    // normal speed.
    CTimer::SetTimeScale(1.0f);

    m_seekPosition = CVector(0.0f, 0.0f, 0.0f);
    SetRef(m_seekTarget, static_cast<CEntity*>(nullptr));
    m_objective = 0;
    m_pendingObjective = 0;
    m_fleePosition[0] = m_fleePosition[1] = 0.0f;
    SetRef(m_fleeEntity, static_cast<CEntity*>(nullptr));
    m_fleeTimer = 0;

    m_flags.usesCollision = 1;
    ClearAimFlag();
    ClearLookFlag();
    m_pedFlags.keepAiming = 0;
    m_pedFlags.a18 = 1;

    if (m_fire) {
        Fires_ExtinguishSlot(static_cast<CFire*>(m_fire));
        m_fire = nullptr;
    }
    // With every animation gone, the on-foot update further down builds the idle afresh and
    // nothing of the old movement is carried over.
    if (m_rwObject && m_rwObject->type == rw::OBJTYPE_CLUMP)
        RpAnimBlendClumpRemoveAllAssociations(reinterpret_cast<rw::Clump*>(m_rwObject));

    // The path is released while the state still says that one is being followed; after the next
    // assignment this could no longer be told.
    if (m_state == PED_STATE_FOLLOW_PATH)
        ClearFollowPath();
    m_state = PED_STATE_IDLE;
    SetMoveState(PED_MOVE_STILL);
    m_storedState = PED_STATE_NONE;

    m_animGroup = kPlayerAnimGroup;
    m_moveInput = 0.0f;
    m_selectedWeaponSlot = 0;
    m_pedFlags.fallAnimRunning = 0;
    // Group and input are set before this call on purpose of order: zero input with no sprint on
    // the clump takes the standing case, which gives the ped its idle at once.
    UpdateOnFootMoveAnims();

    m_resetDone = true;
    if (m_pedStats)
        m_pedStats->m_aggression = 50;
    m_lookStickHeading = 0.0f;
}

// Nothing on the ped changes until the new model is known to be loaded, so each failure leaves the
// old skin in place.
bool CPlayerPed::SetSkin(int32_t modelIndex)
{
    if (modelIndex < 0 || modelIndex >= kNumModelInfos || !PlayerPedIsPedModel(modelIndex)) {
        DebugLog("[Error]: skin %d is no ped model, SetSkin, PlayerPed\n", modelIndex);
        return false;
    }
    CBaseModelInfo* info = CModelInfo::GetModelInfo(modelIndex);
    if (!info->GetRwObject()) {
        // The flush makes the load happen now, so the object can be tested again straight
        // afterwards instead of on a later frame.
        CStreaming::RequestModel(modelIndex, STREAMFLAGS_DEPENDENT);
        CStreaming::FlushRequests(false);
    }
    if (!info->GetRwObject()) {
        DebugLog("[Error]: skin %d could not be loaded, SetSkin, PlayerPed\n", modelIndex);
        return false;
    }
    // The placement is saved across the exchange of the object. Only the four vectors are written
    // back, which leaves the rest of m_matrix as the new object set it.
    const CMatrix placement = m_matrix;
    DeleteRwObject();
    SetModelIndex(modelIndex);
    m_matrix.right = placement.right;
    m_matrix.up = placement.up;
    m_matrix.at = placement.at;
    m_matrix.position = placement.position;
    m_matrix.UpdateRW();
    UpdateRwFrame();
    // The player keeps the player's moves whatever the model's own group.
    m_animGroup = kPlayerAnimGroup;
    m_lastMoveState = PED_MOVE_NONE;
    // The new clump starts without move animations, so they are set up here and not left to the
    // next frame.
    UpdateOnFootMoveAnims();
    return true;
}

void CPlayerPed::SetRemotePadState(const CPadState& state)
{
    // The first state received is stored as the previous one too, so buttons already held do not
    // look like a change.
    m_remotePadPrevious = m_hasRemotePad ? m_remotePad : state;
    m_remotePad = state;
    m_hasRemotePad = true;
}

// 3. Stamina, breath, time scale, target, stats counter -------------------------------

void CPlayerPed::UseSprintStamina()
{
    const float step = CTimer::GetTimeStep();
    // The floor is tested before the subtraction, so stamina can end up to one step below it. At
    // the floor or during the time-scale effect no sprint time is gathered either.
    if (m_stamina > kPlayerStaminaFloor && !PlayerPedInfiniteSprint() && !m_timeScaleActive) {
        m_stamina -= step;
        m_sprintTime += step;
    }
    // Every 500 units of paid sprinting raise the maximum by 10, until it reaches 1000. From the
    // initial 150 that takes 85 raises.
    if (m_sprintTime >= 500.0f) {
        m_sprintTime = 0.0f;
        if (m_staminaMax < 1000.0f)
            m_staminaMax += 10.0f;
    }
}

void CPlayerPed::UpdateBreath(bool underwater, float rate)
{
    const float t = CTimer::GetTimeStep() * rate;
    if (underwater && m_modelIndex != kModelNoDrownA && m_modelIndex != kModelNoDrownB) {
        if (m_breath > 0.0f && m_pedFlags.canDrown)
            m_breath = std::fmax(0.0f, m_breath - t);
        else
            ApplyDamage(nullptr, DAMAGE_CAUSE_DROWNING, 0, 0, CTimer::GetTimeStep());
    } else if (m_breath < kPlayerBreathFull) {
        // Breath returns at twice the rate it drains.
        m_breath += 2.0f * t;
    }
    m_breathDrained = false;
}

void CPlayerPed::StartTimeScaleEffect()
{
    m_timeScaleActive = true;
    // 20 seconds on the game clock. The slowdown itself begins with the next on-foot update, which
    // reads the flag set above.
    m_timeScaleEnd = CTimer::GetTimeInMilliseconds() + 20000;
    m_stamina = m_staminaMax;
}

void CPlayerPed::ClearTimeScaleEffect()
{
    // The active flag stays set. With the end at 0, the next on-foot update finds the time past
    // it, clears the flag and returns the animations to speed 1.
    if (m_timeScaleActive && m_timeScaleEnd != 0) {
        m_timeScaleEnd = 0;
        CTimer::SetTimeScale(1.0f);
    }
}

void CPlayerPed::ClearTarget()
{
    // The screen filter and the crosshair belong to the local view, so another player's ped must
    // not reset them; it only stops aiming.
    if (m_pedType == PEDTYPE_PLAYER1 && GetLocalPlayerInfoForPed(this)) {
        SetRef(m_attackTarget, static_cast<CEntity*>(nullptr));
        gCamera.ResetScreenFilter();
        CWeaponEffects::ClearCrosshair();
    }
    ClearAimGun();
}

void CPlayerPed::BumpStatsCounter(bool wrap)
{
    if (!m_pedStats)
        return;
    int8_t& c = m_pedStats->m_aggression;
    // Without wrap the counter climbs to 52 and stays. With wrap it goes on to 55 and then starts
    // again at 46: 54, 55, 46, 47.
    if (c < 52 || (wrap && c <= 54))
        ++c;
    else if (wrap)
        c = 46;
}

// 4. Attacker positions ---------------------------------------------------------------

namespace {

// Slot k lies k * 60 degrees clockwise from +y, in world axes and not turned with the ped.
// ClaimAttackerSlot computes its preferred slot from this order.
constexpr float kAttackerDirections[kNumPlayerAttackers][2] = {
    {0.0f, 1.0f}, {0.8660254f, 0.5f}, {0.8660254f, -0.5f}, {0.0f, -1.0f}, {-0.8660254f, -0.5f}, {-0.8660254f, 0.5f}};

}  // namespace

// A slot out of range answers the ped's own position. Slot 1 at radius 2 lies about 1.73 in x and
// 1 in y away from it.
CVector CPlayerPed::GetAttackerPosition(int32_t slot, float radius) const
{
    CVector p = GetPosition();
    if (slot < 0 || slot >= kNumPlayerAttackers)
        return p;
    p.x += kAttackerDirections[slot][0] * radius;
    p.y += kAttackerDirections[slot][1] * radius;
    return p;
}

void CPlayerPed::UpdateAttackerSlots()
{
    // One slot is tested every fourth frame, so a full round of six takes 24 frames. The random
    // seed spreads the tests of different peds over the frames.
    if ((CTimer::GetFrameCounter() + m_randomSeed - 1) % 4 == 0) {
        const int32_t slot = m_nextAttackerCheck >= 0 && m_nextAttackerCheck < kNumPlayerAttackers ? m_nextAttackerCheck : 0;
        const CVector point = GetAttackerPosition(slot, 2.0f);
        CPed*& occupant = m_attackers[slot];
        const bool sightBlocked =
            !CWorld::IsLineOfSightClear(GetPosition(), point, true, true, false, true, false, false, false);
        CEntity* touching = nullptr;
        if (!sightBlocked) {
            // The slot's own attacker is left out of the test, or it would count as the obstacle
            // that blocks its place.
            CEntity* ignore = occupant && occupant != this ? occupant : nullptr;
            touching = CWorld::TestSphereAgainstWorld(point, 0.4f, ignore, true, true, false, true, false, false);
        }
        if (sightBlocked || touching) {
            if (occupant != this) {
                SetRef(occupant, static_cast<CPed*>(nullptr));
                occupant = this;  // blocked: not a reference
            }
        } else if (occupant == this) {
            // Plain assignment is enough, since the blocked mark was not registered as a
            // reference.
            occupant = nullptr;
        }
        m_nextAttackerCheck = static_cast<int16_t>(slot == kNumPlayerAttackers - 1 ? 0 : slot + 1);
    }

    int32_t blocked = 0;
    for (int32_t slot = 0; slot < kNumPlayerAttackers; ++slot) {
        CPed*& occupant = m_attackers[slot];
        if (occupant == this) {
            ++blocked;
            continue;
        }
        if (!occupant)
            continue;
        const CVector point = GetAttackerPosition(slot, 2.0f);
        const CVector d = occupant->GetPosition() - point;
        const int32_t objective = occupant->m_objective;
        const bool killing = objective == 8 || objective == 9 || objective == 50;
        // An attacker loses its slot when it is dead, has another target or objective, or stands
        // more than 3.5 from its place (12.25 is 3.5 squared). Unlike the obstacle test, this runs
        // for all slots on every call.
        if (occupant->m_state == PED_STATE_DEAD || occupant->m_objectiveTarget != this || !killing ||
            d.MagnitudeSqr() > 12.25f)
            SetRef(occupant, static_cast<CPed*>(nullptr));
    }
    // Slots held by attackers do not count: the flag is set only when obstacles block all six.
    m_surrounded = blocked == kNumPlayerAttackers;
}

int32_t CPlayerPed::ClaimAttackerSlot(CPed* attacker, float dx, float dy, uint32_t* latest)
{
    uint32_t last = 0;
    bool anyFree = false;
    for (int32_t slot = 0; slot < kNumPlayerAttackers; ++slot) {
        CPed* occupant = m_attackers[slot];
        // An attacker that already has a slot keeps it, and its timer is left alone. The argument
        // must be a real ped, because null would match an empty slot.
        if (occupant == attacker) {
            if (latest)
                *latest = 0;
            return slot;
        }
        if (!occupant)
            anyFree = true;
        else if (occupant != this && occupant->m_decisionTimer > last)
            last = occupant->m_decisionTimer;
    }
    if (latest)
        *latest = last;
    if (!anyFree)
        return -1;

    // Negating dx and dy gives the direction from player to attacker, and 30 degrees more centres
    // each sector on its slot. With dx = dy = -2 the angle is 45 + 30 = 75, and 75 / 60 rounds
    // down to slot 1.
    float a = std::atan2(-dx, -dy) + kPlayerPedPi / 6.0f;
    while (a < 0.0f)
        a += 2.0f * kPlayerPedPi;
    while (a >= 2.0f * kPlayerPedPi)
        a -= 2.0f * kPlayerPedPi;
    int32_t preferred = static_cast<int32_t>(std::floor(a / (kPlayerPedPi / 3.0f)));
    // Rounding in the division could give 6 for an angle just under the full circle.
    if (preferred >= kNumPlayerAttackers)
        preferred = kNumPlayerAttackers - 1;
    int32_t chosen = -1;
    if (!m_attackers[preferred]) {
        chosen = preferred;
    } else {
        // Starts above any possible distance, so the free slot known to exist is always taken. On
        // a tie the lower number wins: with 3 taken and 2 and 4 free, 2 is chosen.
        int32_t best = kNumPlayerAttackers + 1;
        for (int32_t slot = 0; slot < kNumPlayerAttackers; ++slot) {
            const int32_t distance = slot > preferred ? slot - preferred : preferred - slot;
            if (!m_attackers[slot] && distance < best) {
                best = distance;
                chosen = slot;
            }
        }
    }
    SetRef(m_attackers[chosen], attacker);
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // Attackers are staggered behind the latest one waiting. With now = 10000, last = 10400 and a
    // fraction of 0.5 the new timer is 10400 + 1500 = 11900; with nobody waiting it is 500 to 1000
    // ms from now.
    if (last > now)
        attacker->m_decisionTimer = last + static_cast<uint32_t>(1000.0f + 1000.0f * PlayerPedRandomUnit());
    else
        attacker->m_decisionTimer = now + static_cast<uint32_t>(500.0f + 500.0f * PlayerPedRandomUnit());
    return chosen;
}

void CPlayerPed::ReleaseAttackerSlot(CPed* attacker)
{
    // The ped itself is refused because it stands for a blocked slot, which only the obstacle test
    // may free.
    if (!attacker || attacker == this)
        return;
    for (CPed*& occupant : m_attackers)
        if (occupant == attacker) {
            SetRef(occupant, static_cast<CPed*>(nullptr));
            // One match is enough, as claiming hands an attacker its existing slot and not a
            // second one.
            break;
        }
    attacker->m_decisionTimer = 0;
}
