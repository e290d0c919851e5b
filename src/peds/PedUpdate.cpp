// The ped's frame (CPed::ProcessControl) and the civilian's (CCivilianPed::ProcessControl),
// with the per-frame helpers that belong to no other file. The collision response and the
// stuck recovery are in PedCollision.cpp. mainThread only.
//
// 1. Helpers
// 2. CPed::ProcessControl, in the order of the frame
// 3. Nearby peds
// 4. Water, heading and the move speed from the animation
// 5. CCivilianPed::ProcessControl

#include <algorithm>
#include <cmath>

#include "platform/rw/Clump.h"
#include "platform/rw/Core.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/animation/RpAnimBlend.h"
#include "src/camera/Camera.h"
#include "src/core/FrontEndSettings.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/core/PtrNode.h"
#include "src/core/Timer.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/Ped.h"
#include "src/peds/PedUsePoint.h"
#include "src/peds/PedRouteTable.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/tasks/PedTaskSlots.h"
#include "src/peds/tasks/TaskSimpleSwim.h"
#include "src/renderer/Shadows.h"
#include "src/rw/EntityVisibility.h"
#include "src/vehicles/AutomobileDamage.h"
#include "src/vehicles/Buoyancy.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/World.h"

// 1. Helpers --------------------------------------------------------------------------

namespace {

constexpr float kPedUpdatePi = 3.14159265f;
// Beyond this many the scratch list is cut to its nearest ten.
constexpr int32_t kPedUpdateScratchSize = 50;
constexpr float kPedUpdateNearbyRange = 30.0f;
// The world's scale of distances; the world has no other yet.
constexpr float kPedUpdateWorldScale = 1.0f;

CPed* gPedUpdateScratch[kPedUpdateScratchSize];
int32_t gPedUpdateScratchCount = 0;
// Set once the walk stick asked to leave an enter animation that cannot stop at once; it
// ends the entry at the animation's next point where it can. Shared by all peds.
uint8_t gPedVehicleAnimCutOff = 0;

// Enter animations the walk stick can cut short, by what the cut does.
bool PedUpdateIsAlignOrDoorAnim(int32_t id)
{
    return id == 82 || id == 83 || id == 94 || id == 95 || id == 98 || id == 99;
}
bool PedUpdateIsLatchingAnim(int32_t id)
{
    return id == 80 || id == 96 || id == 200 || id == 204 || id == 208 || id == 209;
}

// A player entering a vehicle gives it up when the walk stick moves: at once where the
// animation allows, else at the end of the animation (m_abortAfterDoorAnim) or at the
// last moment of the get-in animation (76) where the ped can still step away.
void PedUpdateVehicleAnimCutOff(CPed* ped)
{
    CAnimBlendAssociation* anim = ped->m_vehicleAnim;
    const int32_t id = anim->animId;
    const float left = anim->hierarchy ? anim->hierarchy->m_totalLength - anim->currentTime : 0.0f;
    CPad* pad = CPad::GetPad(0);
    if (pad && !pad->disabled && (pad->currentState.channels[0] != 0 || pad->currentState.channels[1] != 0)) {
        if (PedUpdateIsAlignOrDoorAnim(id)) {
            ped->m_pedFlags.abortAfterDoorAnim = 1;
            gPedVehicleAnimCutOff = 0;
        } else if (PedUpdateIsLatchingAnim(id)) {
            if (ped->m_vehicle && ped->m_vehicle->m_driver)
                gPedVehicleAnimCutOff = 1;
            else
                ped->m_pedFlags.abortAfterDoorAnim = 1;
        } else if (id == 76 && left > 0.75f) {
            gPedVehicleAnimCutOff = 1;
        }
    }
    if (gPedVehicleAnimCutOff != 1)
        return;
    // Ending the entry puts the previous objective back.
    if (id == 76 && left >= 0.75f && left <= 0.78f) {
        ped->ResetLookAndAnims();
    } else if (id == 82 || id == 83 || id == 98 || id == 99) {
        ped->m_pedFlags.abortAfterDoorAnim = 1;
    }
}

// Clamped to +-25 and wrapped into [-pi, pi).
float PedUpdateLimitAngle(float angle)
{
    angle = std::fmax(-25.0f, std::fmin(25.0f, angle));
    while (angle >= kPedUpdatePi)
        angle -= 2.0f * kPedUpdatePi;
    while (angle < -kPedUpdatePi)
        angle += 2.0f * kPedUpdatePi;
    return angle;
}

rw::Clump* PedUpdateClump(CPed* ped)
{
    if (!ped->m_rwObject || ped->m_rwObject->type != rw::OBJTYPE_CLUMP)
        return nullptr;
    return reinterpret_cast<rw::Clump*>(ped->m_rwObject);
}

bool PedUpdateIsDyingOrDead(const CPed* ped)
{
    return ped->m_state == PED_STATE_DIE || ped->m_state == PED_STATE_DEAD;
}

constexpr int32_t kPedUpdateVehicleTypeBoat = 1;
constexpr int32_t kPedUpdateHeadBone = 5;

// The camera's aim views: the free aim over the shoulder and the close aim orbits.
constexpr int32_t kPedUpdateCamFreeAim = 46;
constexpr int32_t kPedUpdateCamCloseAim = 34;
constexpr int32_t kPedUpdateCamCloseAimAlt = 44;
// The idle stance, and the animations during which the stick makes no strafe turn: the
// fight stance (49), idle_tired (9) and the weapon group's 248.
constexpr uint32_t kPedUpdateAnimIdle = 3;
constexpr uint32_t kPedUpdateNoStrafeAnims[] = {49, 9, 248};
constexpr float kPedUpdateStrafeTurnLimit = 0.87266463f;  // 50 degrees

float PedUpdateDistance2D(const CVector& a, const CVector& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Riders of bikes count among the nearby peds; other passengers do not. The vehicle is
// a physical (the vehicle class is declared only here).
bool PedUpdateRidesBike(const CPed* ped)
{
    enum : int32_t { kVehicleTypeBike = 5 };
    const CPhysical* vehicle = reinterpret_cast<const CPhysical*>(ped->m_vehicle);
    return vehicle && CPhysical::ms_vehicleType && CPhysical::ms_vehicleType(vehicle) == kVehicleTypeBike;
}

// The physics step's bookkeeping for a ped that skips it.
void PedUpdateSkipPhysics(CPed* ped)
{
    CPhysical* body = ped;
    body->m_numCollisionRecords = 0;
    body->m_damageImpulse = 0.0f;
    body->m_damagePiece = 0;
    if (body->m_damageEntity) {
        body->m_damageEntity->UnregisterReference(&body->m_damageEntity);
        body->m_damageEntity = nullptr;
    }
    ped->m_flags.hasContacted = 0;
    ped->m_flags.inSafePosition = 0;
    ped->m_flags.bit16 = 0;
    ped->m_flags.hasCollided = 0;
    ped->m_flags.hitFixedThisStep = 0;
    ped->m_movePush = CVector(0.0f, 0.0f, 0.0f);
    ped->m_turnPush = CVector(0.0f, 0.0f, 0.0f);
}

// The dead state the dying ends in. The death events, the weapon object and the weapon
// animations join when they exist.
// A ped stepping into a blood pool looks at the body, unless the camera is the player's
// to turn or aims.
bool PedUpdateMayLookAtBody(const CPed* ped)
{
    if (ped->IsPlayer() || ped->m_pedFlags.looking || ped->m_state == PED_STATE_ATTACK)
        return false;
    const CCam& cam = gCamera.ActiveCam();
    switch (cam.mode) {
    case 7:
    case 8:
    case 16:
    case 34:
    case 44:
    case 45: return false;
    default: return !cam.IsPlayerControlledMode();
    }
}

// The dead ped's blood pool: how far it has spread after t ms.
float PedUpdateBloodPoolRadius(uint32_t t)
{
    if (t < 2000)
        return 0.0f;
    if (t > 7000)
        return 0.75f;
    return 0.75f * static_cast<float>(t - 2000) / 5000.0f;
}

// The dead ped's pool after t ms (above 2000): growing under the body until 7000, then
// left once as a lasting mark.
void PedUpdateBloodPool(CPed* ped, uint32_t t)
{
    rw::Texture* texture = CShadows::GetTexture(CShadows::kBloodPool);
    const CVector& at = ped->GetPosition();
    if (t < 7000) {
        const float size = PedUpdateBloodPoolRadius(t);
        CShadows::StoreStaticShadow(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ped)) + 17,
                                    static_cast<uint8_t>(ShadowBlend::Darken), texture, at, 0.0f, size, size, 0.0f,
                                    255, 255, 0, 0, 4.0f, 1.0f, 40.0f, 0.0f, false);
    } else if (!ped->m_bloodPoolDone) {
        ped->m_bloodPoolDone = 1;
        CShadows::AddPermanentShadow(static_cast<uint8_t>(ShadowBlend::Darken), texture, at, 0.0f, 0.75f, 0.75f, 0.0f,
                                     255, 255, 0, 0, 4.0f, 40000);
    }
}

// A drop of blood under a bleeding ped, every fourth frame and only near the camera.
void PedUpdateBloodDrop(CPed* ped)
{
    if ((CTimer::GetFrameCounter() & 3) != 0)
        return;
    const CVector& at = ped->GetPosition();
    if ((at - gCamera.GetPosition()).MagnitudeSqr() >= 50.0f * 50.0f)
        return;
    const float dx = static_cast<float>(static_cast<int32_t>(GetRandomNumber() & 127) - 64) * 0.007f;
    const float dy = static_cast<float>(static_cast<int32_t>(GetRandomNumber() & 127) - 64) * 0.007f;
    const uint32_t lifetime = 2000 + (GetRandomNumber() & 4095);
    const float size = 0.15f + static_cast<float>(GetRandomNumber() & 127) * 0.0015f;
    CShadows::AddPermanentShadow(static_cast<uint8_t>(ShadowBlend::Darken), CShadows::GetTexture(CShadows::kBloodPool),
                                 at + CVector(dx, dy, 1.0f), 0.0f, size, size, 0.0f, 255, 255, 0, 0, 4.0f, lifetime);
}

// A full scratch list keeps its nearest ten, in order. Each distance is taken once: in a
// crowd this runs every 39 peds of the scan.
void PedUpdateKeepNearest(const CPed* ped)
{
    struct Keyed {
        float distance;
        CPed* ped;
    };
    Keyed keyed[kPedUpdateScratchSize];
    const int32_t count = gPedUpdateScratchCount;
    for (int32_t i = 0; i < count; ++i)
        keyed[i] = {(gPedUpdateScratch[i]->GetPosition() - ped->GetPosition()).MagnitudeSqr(), gPedUpdateScratch[i]};
    std::partial_sort(keyed, keyed + kMaxNearbyPeds, keyed + count,
                      [](const Keyed& a, const Keyed& b) { return a.distance < b.distance; });
    for (int32_t i = 0; i < kMaxNearbyPeds; ++i)
        gPedUpdateScratch[i] = keyed[i].ped;
    gPedUpdateScratchCount = kMaxNearbyPeds;
}

}  // namespace

// 2. CPed::ProcessControl -------------------------------------------------------------

void PedState_Initialise()
{
    gPedVehicleAnimCutOff = 0;
    gPedUpdateScratchCount = 0;
    CPedRouteTable::Clear();
}

uint8_t PedState_VehicleAnimCutOff()
{
    return gPedVehicleAnimCutOff;
}

void CPed::ProcessVehicleAnimCutOff()
{
    if (IsPlayer() && (m_state == PED_STATE_CARJACK || m_state == PED_STATE_ENTER_CAR) && m_vehicleAnim)
        PedUpdateVehicleAnimCutOff(this);
    else
        gPedVehicleAnimCutOff = 0;
}

void CPed::ProcessControl()
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    const float step = CTimer::GetTimeStep();
    const uint32_t frameAndSeed = CTimer::GetFrameCounter() + m_randomSeed;

    if (frameAndSeed % 32 == 0)
        DropStaleReferences();

    if (rw::Clump* clump = PedUpdateClump(this)) {
        const int32_t alpha = EntityVisibility_GetClumpAlpha(clump);
        if (m_pedFlags.fadingOut)
            EntityVisibility_SetClumpAlpha(clump, alpha < 9 ? 0 : alpha - 8);
        else if (alpha <= 254)
            EntityVisibility_SetClumpAlpha(clump, alpha >= 239 ? 255 : alpha + 16);
    }

    m_pedFlags.a22 = 0;
    m_pedFlags.c2 &= ~(1u << 3);  // flag C bit 5
    BuildNearbyPedList();

    m_physicalFlags.isInWater = 0;
    m_pedFlags.inWater = 0;
    ProcessBuoyancy();

    if (m_state == PED_STATE_DEAD) {
        ProcessVehicleWheelsOverPed(this);
        if (Settings_BloodOption() && !m_pedFlags.inWater) {
            const uint32_t sinceDeath = now - m_timeOfDeath;
            const float r = PedUpdateBloodPoolRadius(sinceDeath);
            for (int32_t i = 0; i < m_nearbyPedCount && i < kMaxNearbyPeds; ++i) {
                CPed* other = m_nearbyPeds[i];
                if (!other || PedUpdateIsDyingOrDead(other))
                    continue;
                if ((other->GetPosition() - GetPosition()).Magnitude() < r) {
                    other->m_timeOfDeath = 200;  // the footprint count while alive
                    other->m_pedFlags.bloodyFeet = 1;
                    if (PedUpdateMayLookAtBody(other)) {
                        other->SetLookAtEntity(this, true, false);
                        other->m_lookTimer = std::max(other->m_lookTimer, now + 500);
                    }
                }
            }
            if (sinceDeath > 2000)
                PedUpdateBloodPool(this, sinceDeath);
        }
        if (IsDeathCommentQueued())
            ProcessSpeech();
        if (m_pedFlags.inWater) {
            m_pedFlags.standing = 0;
            m_pedFlags.wasStanding = 0;
            CPhysical::ProcessControl();
        }
        return;
    }

    m_pedFlags.wasStanding = 0;
    if (m_pedFlags.standing && m_groundEntity && m_groundEntity->m_flags.inSafePosition) {
        m_flags.bit16 = 1;
        return;
    }

    const bool still = std::fabs(m_distanceTravelled) < 0.01f * step;
    if (!CanAct() || m_waitState != WAIT_NONE || !still ||
        (m_lastMoveState != PED_MOVE_WALK && m_lastMoveState != PED_MOVE_RUN && m_lastMoveState != PED_MOVE_SPRINT))
        m_standStillFrames = 0;
    else if (m_standStillFrames < 50)
        ++m_standStillFrames;

    if (m_health <= 1.0f && m_state <= STATES_NO_AI && !m_pedFlags.inAir && !m_pedFlags.knockedOut)
        StartDying(13, 4.0f, 0.0f);
    // A ped in a seat dies at the health a ped on foot does: below a point the bar is empty.
    else if (m_health <= 1.0f && m_state == PED_STATE_DRIVING && m_inVehicle && m_vehicle)
        DieInSeat();

    m_pedFlags.touchingOwnVehicle = 0;
    if (m_pedFlags.standing)
        m_pedFlags.bumped = 0;

    const CPhysical* body = this;
    const bool collided = (body->m_damageEntity && body->m_damageImpulse > 0.0f) || (IsPlayer() && m_flags.isStuck);
    // A ped waiting at its use point is held there.
    const bool held = m_attractor && CPedUsePointRegistry::Get()->HasPedArrived(this, m_attractor);
    if (m_flags.usesCollision && m_state != PED_STATE_DIE && collided && !held) {
        if (m_standStillFrames == 50 && CanAct())
            SetWaitState(WAIT_PED_STUCK);
        else
            ProcessCollisionResponse();
        ProcessPushAndStuck();
    } else {
        m_pedFlags.hitObstacle = 0;
        m_pedFlags.touchingOwnVehicle = 0;
        if (m_stuckTimer <= 500 && m_pedFlags.inAir) {
            if (m_stuckTimer != 0)
                --m_stuckTimer;
        } else if (m_stuckTimer <= 1000) {
            m_stuckTimer = 0;
        }
    }

    if (m_pedFlags.ducking)
        UpdateDuck();

    if (m_pedFlags.wanderRetry) {
        if (m_state == PED_STATE_DRIVING) {
            m_pedFlags.leaveVehicleRequested = 1;
            m_pedFlags.wanderRetry = 0;
        } else if (CanAct()) {
            ResetState();
            StartWandering(m_wanderDirection);
            m_pedFlags.wanderRetry = 0;
        }
    }

    if (!m_pedFlags.standing && m_moveSpeed.z > 0.25f)
        m_moveSpeed *= std::pow(0.95f, step);

    const bool idleStanding = m_pedFlags.standing && !IsPlayer() && m_moveSpeed == CVector(0.0f, 0.0f, 0.0f) &&
                              m_moveState < PED_MOVE_WALK && m_animMoveDelta == CVector(0.0f, 0.0f, 0.0f) &&
                              m_state != PED_STATE_JUMP && !m_pedFlags.inAir && !m_groundEntity;
    if (idleStanding)
        PedUpdateSkipPhysics(this);
    else
        CPhysical::ProcessControl();

    if (m_state == PED_STATE_DIE && !m_pedFlags.fallAnimRunning) {
        // In water is the physical's flag: the ped's own is never set for a dying ped, and
        // a drowned one sinking in open water would otherwise die for ever.
        if ((m_pedFlags.standing && (!m_groundEntity || IsPlayer())) || m_physicalFlags.isInWater ||
            m_pedFlags.inWater || !m_flags.usesCollision)
            SetDead();
        SetRef(m_groundEntity, static_cast<CEntity*>(nullptr));
        return;
    }

    ProcessPendingWeapon();
    if (m_taskSlots)
        PedTaskSlots_Process(m_taskSlots);
    UpdateFootsteps();

    if (m_state != PED_STATE_DEAD) {
        UpdateHeading();
        ApplyHeading();
    }
    FollowGroundEntity();

    // A swimmer does not jump, and does not fall.
    const bool swimming = m_taskSlots && PedTaskSlots_GetSimpleTaskKind2(m_taskSlots);
    const CPhysical* touched = this;
    if (m_state == PED_STATE_JUMP && swimming) {
        m_state = PED_STATE_IDLE;
    } else if (m_state <= STATES_NO_AI && CanAct() && !m_pedFlags.standing && touched->m_numCollisionRecords == 0 &&
               !swimming && ShouldStartFalling()) {
        StartFalling();
        m_pedFlags.lowHeadroom = 0;
    }

    if (m_pedFlags.lowHeadroom &&
        !CWorld::TestSphereAgainstWorld(GetPosition() + CVector(0.0f, 0.0f, 0.9f), 0.2f, this, true, true, false,
                                        true, false, false))
        m_pedFlags.lowHeadroom = 0;

    ProcessObjective();

    // The head's return is immediate.
    if (m_pedFlags.aiming) {
        UpdateAim();
    } else if (m_pedFlags.aimEnded) {
        m_pedFlags.aimEnded = 0;
        if (m_pedFlags.looking)
            m_boneAim.flags &= ~CPedBoneAim::kNoHeadTurning;
    }
    if (m_pedFlags.looking) {
        UpdateLook();
    } else if (m_pedFlags.headReturning) {
        m_pedFlags.headReturning = 0;
        if (KeepsHeadStill())
            m_boneAim.flags |= CPedBoneAim::kNoHeadTurning;
        else
            m_boneAim.flags &= ~CPedBoneAim::kNoHeadTurning;
    }

    if (m_pedFlags.inAir && m_moveSpeed.z < 0.0f && !m_pedFlags.fallAnimRunning && m_state != PED_STATE_DIE &&
        m_state != PED_STATE_DEAD)
        CheckFalling();

    if (m_pedFlags.turnQuarter && m_state != PED_STATE_FALL && m_state != PED_STATE_GETUP) {
        m_heading -= kPedUpdatePi / 2.0f;
        m_targetHeading -= kPedUpdatePi / 2.0f;
        m_pedFlags.turnQuarter = 0;
    }

    if (m_waitState != WAIT_NONE)
        ProcessWaitState();

    ProcessVehicleAnimCutOff();

    switch (m_state) {
    case PED_STATE_LOOK_ENTITY:
    case PED_STATE_LOOK_HEADING: TurnToLookTarget(); break;
    case PED_STATE_CHAT: ProcessChat(); break;
    case PED_STATE_FALL: ProcessFallen(); break;
    case PED_STATE_GETUP: SetGetUp(); break;
    case PED_STATE_FIGHT: Fight(); break;
    case PED_STATE_ATTACK: Attack(); break;
    case PED_STATE_AIM_GUN: ProcessAimGunState(); break;
    case PED_STATE_IDLE: ProcessIdle(); break;
    case PED_STATE_WANDER_PATH: SetWanderPath(); break;
    case PED_STATE_FOLLOW_PATH: ProcessFollowPath(); break;
    case PED_STATE_INVESTIGATE: InvestigateEvent(); break;
    case PED_STATE_BUY_ICE_CREAM: ProcessBuyIceCream(); break;
    case PED_STATE_FLEE_POS:
    case PED_STATE_FLEE_ENTITY:
    case PED_STATE_ON_FIRE: ProcessFleeStates(); break;
    case PED_STATE_DRIVING:
        if (!m_vehicle) {
            m_inVehicle = 0;
            m_state = PED_STATE_IDLE;
            return;
        }
        UpdateRideAnims();
        // A crew that finds the local player standing on its boat sees it off.
        if (!IsPlayer() && m_vehicle->m_vehicleType == VEHICLE_TYPE_BOAT &&
            (m_origin != PED_ORIGIN_SCRIPTED || !m_pedFlags.ignoresPlayerOnBoat)) {
            CPed* player = GetLocalPlayerPed();
            if (player && player->m_groundEntity == m_vehicle) {
                SetObjective(50, player);
                Say(124);
            }
        }
        break;
    default: break;  // the other states' handlers join with their behaviour
    }

    UpdateMoveAnim();

    // Blood drops: while the ped bleeds, and for the frames the counter has left.
    const bool bleedFrame = m_bleedCounter > 0;
    if (bleedFrame)
        --m_bleedCounter;
    if ((m_pedFlags.bleeding || bleedFrame) && Settings_BloodOption())
        PedUpdateBloodDrop(this);

    ProcessSpeech();

    if (m_inVehicle && !m_vehicle)
        m_inVehicle = 0;
    ProcessPendingRemarks();
}

// 3. Nearby peds ----------------------------------------------------------------------

void CPed::SortByDistance(CPed** list, int32_t first, int32_t last)
{
    while (first < last) {
        const CVector& here = GetPosition();
        const auto distance = [&](const CPed* p) { return (p->GetPosition() - here).MagnitudeSqr(); };
        const float pivot = distance(list[(first + last) / 2]);
        int32_t i = first;
        int32_t j = last;
        while (i <= j) {
            while (distance(list[i]) < pivot)
                ++i;
            while (distance(list[j]) > pivot)
                --j;
            if (i <= j) {
                CPed* swap = list[i];
                list[i++] = list[j];
                list[j--] = swap;
            }
        }
        // The smaller side recurses so the stack stays shallow.
        if (j - first < last - i) {
            SortByDistance(list, first, j);
            first = i;
        } else {
            SortByDistance(list, i, last);
            last = j;
        }
    }
}

void CPed::BuildNearbyPedList()
{
    const float range = kPedUpdateNearbyRange * kPedUpdateWorldScale;
    if ((CTimer::GetFrameCounter() + m_randomSeed) % 16 == 0) {
        const CVector centre = GetBoundCentre();
        const float half = 20.0f * kPedUpdateWorldScale;
        const int32_t x0 = std::max(CWorld::GetSectorIndexX(centre.x - half), 0);
        const int32_t x1 = std::min(CWorld::GetSectorIndexX(centre.x + half), kNumSectorsX - 1);
        const int32_t y0 = std::max(CWorld::GetSectorIndexY(centre.y - half), 0);
        const int32_t y1 = std::min(CWorld::GetSectorIndexY(centre.y + half), kNumSectorsY - 1);
        gPedUpdateScratchCount = 0;
        int32_t dead = 0;
        CWorld::AdvanceScanCode();
        for (int32_t y = y0; y <= y1; ++y) {
            for (int32_t x = x0; x <= x1; ++x) {
                CSector* sector = CWorld::GetSector(x, y);
                for (int32_t list : {SECTOR_PEDS, SECTOR_PEDS_OVERLAP}) {
                    for (CPtrNode* node = sector->m_lists[list].first; node; node = node->m_next) {
                        CPed* other = static_cast<CPed*>(node->m_item);
                        if (other == this || other->m_scanCode == CWorld::GetCurrentScanCode())
                            continue;
                        other->m_scanCode = CWorld::GetCurrentScanCode();
                        if (other->m_inVehicle && !PedUpdateRidesBike(other))
                            continue;
                        if (PedUpdateDistance2D(other->GetPosition(), GetPosition()) >= range)
                            continue;
                        if (PedUpdateIsDyingOrDead(other)) {
                            if (dead >= 4)
                                continue;
                            ++dead;
                        }
                        gPedUpdateScratch[gPedUpdateScratchCount++] = other;
                        if (gPedUpdateScratchCount == kPedUpdateScratchSize - 1)
                            PedUpdateKeepNearest(this);
                    }
                }
            }
        }
        if (gPedUpdateScratchCount > 1)
            SortByDistance(gPedUpdateScratch, 0, gPedUpdateScratchCount - 1);
        const int32_t kept = std::min<int32_t>(gPedUpdateScratchCount, kMaxNearbyPeds);
        for (int32_t i = 0; i < kMaxNearbyPeds; ++i)
            m_nearbyPeds[i] = i < kept ? gPedUpdateScratch[i] : nullptr;
        m_nearbyPedCount = static_cast<uint16_t>(kept);
        gPedUpdateScratchCount = 0;
    }

    for (int32_t i = 0; i < m_nearbyPedCount && i < kMaxNearbyPeds;) {
        CPed* other = m_nearbyPeds[i];
        if (IsValidPedPointer(other) && PedUpdateDistance2D(other->GetPosition(), GetPosition()) <= range) {
            ++i;
            continue;
        }
        for (int32_t j = i; j + 1 < kMaxNearbyPeds; ++j)
            m_nearbyPeds[j] = m_nearbyPeds[j + 1];
        m_nearbyPeds[kMaxNearbyPeds - 1] = nullptr;
        --m_nearbyPedCount;
    }
}

// 4. Water, heading and the move speed from the animation -----------------------------

void CPed::ProcessBuoyancy()
{
    if (m_inVehicle)
        return;
    const bool dying = m_state == PED_STATE_DIE || m_state == PED_STATE_DEAD;
    const float scale = m_mass * (dying ? 1.1f : 1.8f) / 125.0f;
    CVector point, force;
    CTaskSimpleSwim* swim = PedTaskSlots_GetSimpleTaskKind2(m_taskSlots);
    if (!gBuoyancy.ComputeWaterForces(this, point, force, scale)) {
        m_physicalFlags.isInWater = 0;
        if (swim)
            swim->m_timeInShallows = 1000.0f;
        return;
    }
    m_physicalFlags.isInWater = 1;
    ApplyMoveForce(force * 0.6f);
    const CVector& at = GetPosition();
    float level = at.z;
    CBuoyancy::GetWaterLevel(at.x, at.y, at.z, &level, true);
    const float step = CTimer::GetTimeStep();
    const bool lifted = force.z / m_mass > step / 125.0f || level - at.z > 0.6f;
    if (lifted && !dying) {
        m_pedFlags.standing = 0;
        m_pedFlags.inWater = 1;
        if (!IsPlayer())
            PedEventQueue_AddEvent(m_taskSlots, CEventInWater(0.75f));
        else if (swim)
            swim->m_timeInShallows = 0.0f;
        else if (!PedTaskSlots_GetSimpleTaskKind3(m_taskSlots))
            PedEventQueue_AddEvent(m_taskSlots, CEventInWater(force.z / (step * m_mass / 125.0f)));
        const float damping = std::pow(0.9f, step);
        m_moveSpeed.x *= damping;
        m_moveSpeed.y *= damping;
        if (m_moveSpeed.z < 0.0f)
            m_moveSpeed.z *= damping;
        return;
    }
    // Standing in shallow water counts towards the swim's end; wading, the player holds
    // its breath while its head is under.
    if (m_pedFlags.standing && swim) {
        swim->m_timeInShallows += step;
    } else if (IsPlayer()) {
        const rw::Matrix* head = GetBoneMatrix(kPedUpdateHeadBone);
        if (head && head->pos.z < level)
            static_cast<CPlayerPed*>(this)->UpdateBreath(true, 1.0f);
    }
}

namespace {

// The local player aiming in one of the camera's aim views: the stick, folded to the front
// or the back, within 50 degrees of the heading makes a strafe turn. Elsewhere the stick
// heading is forgotten.
void PedUpdateLocalPlayerAimTurn(CPed* ped)
{
    const int32_t mode = gCamera.ActiveMode();
    const bool aimView = mode == kPedUpdateCamFreeAim || mode == kPedUpdateCamCloseAim ||
                         mode == kPedUpdateCamCloseAimAlt;
    if (!aimView || CTimer::GetIsPaused() || !ped->IsLocalPlayerAimState()) {
        CPedAimServices& aim = CPed::ms_aimServices;
        if (float* stick = aim.playerStickHeading ? aim.playerStickHeading(ped) : nullptr)
            *stick = 0.0f;
        return;
    }
    float d = PedUpdateLimitAngle(ped->GetLocalPlayerAimHeading(ped->m_heading) - ped->m_heading);
    rw::Clump* clump = PedUpdateClump(ped);
    const CAnimBlendAssociation* idle = clump ? RpAnimBlendClumpGetAssociation(clump, kPedUpdateAnimIdle) : nullptr;
    bool still = idle && idle->blendAmount >= 0.5f;
    for (const uint32_t anim : kPedUpdateNoStrafeAnims)
        still = still || (clump && RpAnimBlendClumpGetAssociation(clump, anim));
    if (still || ped->m_pedFlags.ducking)
        return;
    // Folded by half a turn, d lies within a quarter turn of the heading.
    if (d > kPedUpdatePi / 2.0f)
        d -= kPedUpdatePi;
    else if (d < -kPedUpdatePi / 2.0f)
        d += kPedUpdatePi;
    if (std::fabs(d) <= kPedUpdateStrafeTurnLimit)
        ped->m_pedFlags.strafeTurn = 1;
}

}  // namespace

void CPed::UpdateHeading()
{
    if (CanAct()) {
        m_heading = PedUpdateLimitAngle(m_heading);
        float target = PedUpdateLimitAngle(m_targetHeading);
        if (target - m_heading > kPedUpdatePi)
            target -= 2.0f * kPedUpdatePi;
        else if (m_heading - target > kPedUpdatePi)
            target += 2.0f * kPedUpdatePi;
        m_targetHeading = target;
        const float limit = CTimer::GetTimeStep() * m_headingRate * kPedUpdatePi / 180.0f;
        const float d = target - m_heading;
        m_heading = std::fabs(d) <= limit ? target : m_heading + (d > 0.0f ? limit : -limit);
    }
    const float c = std::cos(m_heading);
    const float s = std::sin(m_heading);
    const float step = std::fmax(CTimer::GetTimeStep(), 0.01f);
    m_animVelocity[0] = (m_animMoveDelta.x * c - m_animMoveDelta.y * s) / step;
    m_animVelocity[1] = (m_animMoveDelta.x * s + m_animMoveDelta.y * c) / step;
    if (static_cast<const void*>(this) == static_cast<const void*>(GetLocalPlayerPed()))
        PedUpdateLocalPlayerAimTurn(this);
}

void CPed::FollowGroundEntity()
{
    if (!m_pedFlags.standing)
        return;
    m_matrix.SetRotateZOnly(m_heading);
    const CVector anim(m_animVelocity[0], m_animVelocity[1], 0.0f);
    if (m_groundEntity && (m_groundEntity->IsVehicle() || m_groundEntity->IsObject())) {
        CPhysical* ground = static_cast<CPhysical*>(m_groundEntity);
        const CVector offset = GetPosition() - CVector(0.0f, 0.0f, 1.04f) - ground->GetPosition();
        const float step = CTimer::GetTimeStep();
        const bool boat = ground->IsVehicle() && CPhysical::ms_vehicleType &&
                          CPhysical::ms_vehicleType(ground) == kPedUpdateVehicleTypeBoat;
        const bool dying = m_state == PED_STATE_DIE;
        CVector wanted;
        if (boat && !IsPlayer()) {
            // A deck carries its crew with it, turning included.
            wanted = anim + ground->m_moveSpeed + CrossProduct(ground->m_turnSpeed, offset);
            m_moveSpeed.z = ground->m_moveSpeed.z - ground->m_turnSpeed.MagnitudeSqr() * offset.z * step;
        } else {
            wanted = anim + ground->GetSpeed(offset);
        }
        const float limit = (dying && ground->IsVehicle() ? 0.002f : 0.01f) * step;
        CVector change(wanted.x - m_moveSpeed.x, wanted.y - m_moveSpeed.y, 0.0f);
        const bool limited = ground->m_flags.status != 1 && !(boat && !dying);
        if (limited && change.Magnitude() > limit)
            change = change * (limit / change.Magnitude());
        m_moveSpeed.x += change.x;
        m_moveSpeed.y += change.y;
        const float turn = ground->m_turnSpeed.z * step;
        m_heading += turn;
        m_targetHeading += turn;
    } else if (m_surfaceType == 26 && (m_collisionNormal.x != 0.0f || m_collisionNormal.y != 0.0f)) {
        CVector speed = anim + CVector(m_collisionNormal.x, m_collisionNormal.y, 0.0f) * 0.02f;
        const CVector n = CVector(m_collisionNormal.x, m_collisionNormal.y, 0.0f);
        const float into = speed.x * n.x + speed.y * n.y;
        if (into < 0.0f)
            speed = speed - n * (into / n.MagnitudeSqr());
        m_moveSpeed = CVector(speed.x, speed.y, -0.001f);
    } else {
        m_moveSpeed.x = anim.x;
        m_moveSpeed.y = anim.y;
    }
}

void CPed::ApplyHeading()
{
    if (CanAct() && m_health > 0.0f)
        m_matrix.SetRotateZOnly(m_heading);
}

// 5. CCivilianPed::ProcessControl -----------------------------------------------------

void CCivilianPed::ProcessControl()
{
    CPed::ProcessControl();
    if (m_flags.bit16 || PedUpdateIsDyingOrDead(this))
        return;
    GetWeapon().Update(m_audioEntity, this);
    const CWorld::ProcessHooks& hooks = CWorld::ms_processHooks;
    if (m_state == PED_STATE_WANDER_PATH && (!hooks.isOnScreen || hooks.isOnScreen(this)))
        WanderRoutine();
    if (m_state == PED_STATE_SOLICIT)
        UpdateSolicit();
    if (m_state == PED_STATE_DRIVING)
        UpdateCompanion();
    ProcessSeekStates();
    if (CanAct())
        ReactToThreats();
    if (m_origin == PED_ORIGIN_AMBIENT)
        FindCarToTake();
    if (m_animVelocity[0] != 0.0f || m_animVelocity[1] != 0.0f)
        AvoidPedAhead();
}
