// What a ped does about what it touches: its collision test with the ground under the
// feet, the reaction to what the last physics step hit, the push away from it and the
// recovery of a ped stuck in the air or lying down; and the hooks that let collision
// processing read the peds. The frame that calls these is in PedUpdate.cpp. mainThread only.
//
// 1. Helpers
// 2. The collision test and the ground under the feet
// 3. The collision response
// 4. The push and the stuck recovery
// 5. The physics hooks

#include <algorithm>
#include <cmath>

#include "platform/rw/Clump.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/RpAnimBlend.h"
#include "src/audio/DMAudio.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/peds/PedStats.h"
#include "src/peds/PlayerPed.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/PathNodes.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "streaming/ColPoint.h"
#include "streaming/Collision.h"
#include "streaming/SurfaceTable.h"

// 1. Helpers --------------------------------------------------------------------------

namespace {

constexpr float kPedCollisionPi = 3.14159265f;
constexpr int32_t kPedHornFleeMs = 4000;
// The ped's position lies this far above its feet.
constexpr float kPedCollisionFootOffset = 1.04f;
constexpr float kPedCollisionFeetSphere = 0.52f;
// On a boat the deck may sit this far below the position and still count as ground.
constexpr float kPedCollisionBoatTolerance = 3.12f;
constexpr int32_t kPedCollisionBoat = 1;       // vehicle type
constexpr uint32_t kPedCollisionFallCause = 54;
constexpr uint16_t kPedCollisionRemarkLanding = 107;
constexpr uint16_t kPedCollisionRemarkStruck = 105;
constexpr uint16_t kPedCollisionRemarkLightHit = 106;
constexpr int32_t kPedCollisionSoundVehicleHit = 167;

enum : uint32_t {
    kPedCollisionAnimRun = 1,
    kPedCollisionAnimSprint = 2,
    kPedCollisionAnimJumpGlide = 146,
    kPedCollisionAnimKnockDown = 25,  // + direction quadrant
    kPedCollisionAnimSkidBack = 27,
    kPedCollisionAnimFallFall = 148,
    kPedCollisionAnimFallGlide = 149,
};

rw::Clump* PedCollisionClump(CPed* ped)
{
    if (!ped->m_rwObject || ped->m_rwObject->type != rw::OBJTYPE_CLUMP)
        return nullptr;
    return reinterpret_cast<rw::Clump*>(ped->m_rwObject);
}

float PedCollisionAnimBlend(CPed* ped, uint32_t animId)
{
    rw::Clump* clump = PedCollisionClump(ped);
    CAnimBlendAssociation* assoc = clump ? RpAnimBlendClumpGetAssociation(clump, animId) : nullptr;
    return assoc ? assoc->blendAmount : -1.0f;
}

void PedCollisionStopAnim(CPed* ped, uint32_t animId)
{
    rw::Clump* clump = PedCollisionClump(ped);
    if (CAnimBlendAssociation* assoc = clump ? RpAnimBlendClumpGetAssociation(clump, animId) : nullptr)
        assoc->blendDelta = -3.0f;
}

// Whether the ped stands beside the vehicle's long side (not off either end of its box);
// then *towards is the vehicle's speed along its side axis towards the ped, and a vehicle
// sliding sideways at a ped with its back to it makes the ped step away.
bool PedCollisionSideSlide(CPed* ped, CVehicle* vehicle, float* towards)
{
    const CColModel* col = vehicle->GetColModel();
    if (!col)
        return false;
    const CVector& lo = col->boundingBox.min;
    const CVector& hi = col->boundingBox.max;
    const CMatrix& m = vehicle->m_matrix;
    const CVector local = (lo + hi) * 0.5f;
    const CVector centre = m.position + m.right * local.x + m.up * local.y + m.at * local.z;
    CVector toPed = ped->GetPosition() - centre;
    toPed.z = 0.0f;
    const float length = toPed.Magnitude();
    CVector forward(m.up.x, m.up.y, 0.0f);
    CVector right(m.right.x, m.right.y, 0.0f);
    if (length <= 0.0f || forward.Magnitude() <= 0.0f || right.Magnitude() <= 0.0f)
        return false;
    forward.Normalise();
    right.Normalise();
    const float diagonal = std::atan2(hi.x - lo.x, hi.y - lo.y);
    const float angle = std::acos(std::clamp(DotProduct(forward, toPed) / length, -1.0f, 1.0f));
    if (angle <= diagonal || angle >= kPedCollisionPi - diagonal)
        return false;
    const CVector side = DotProduct(toPed, right) >= 0.0f ? right : right * -1.0f;
    const CVector& speed = vehicle->m_moveSpeed;
    *towards = DotProduct(speed, side);
    const CVector pedForward(-std::sin(ped->m_heading), std::cos(ped->m_heading), 0.0f);
    if (std::fabs(DotProduct(speed, forward)) < 0.1f && *towards > 0.0f && DotProduct(pedForward, side) > 0.0f &&
        speed.MagnitudeSqr() > 0.01f)
        ped->SetStepAway(vehicle, 1);
    return true;
}

// The heading that faces from `from` towards `to` (heading h faces (-sin h, cos h)).
float PedCollisionHeadingTo(const CVector& from, const CVector& to)
{
    return std::atan2(-(to.x - from.x), to.y - from.y);
}

float PedCollisionFraction() { return static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f; }

// The footpath node nearest to a point 4 m out from a wall; none when the graph has no
// footpath nodes or the node sits on a zero x or y.
CPathNode* PedCollisionNodeOffWall(const CVector& at, const CVector& normal)
{
    const CVector off = at + CVector(normal.x, normal.y, 0.0f) * 4.0f;
    const int32_t index = ThePaths.FindNearestNode(PATH_GRAPH_FOOTPATHS, false, false, false, false, off.x, off.y,
                                                   off.z, 999999.9f);
    const int32_t first = ThePaths.GraphFirst(PATH_GRAPH_FOOTPATHS);
    if (index < first || index >= first + ThePaths.GraphCount(PATH_GRAPH_FOOTPATHS))
        return nullptr;
    CPathNode& node = ThePaths.m_nodes[index];
    return node.x == 0 || node.y == 0 ? nullptr : &node;
}

// The landing of a ped put on ground by the stuck recovery.
void PedCollisionLand(CPed* ped) { ped->Land(); }

// Puts the feet on ground at z, only downwards for a ped under a low ceiling.
void PedCollisionPutFeetAt(CPed* ped, float groundZ)
{
    const float z = groundZ + kPedCollisionFootOffset;
    if (ped->m_pedFlags.lowHeadroom) {
        if (z < ped->GetPosition().z) {
            ped->m_matrix.position.z = z;
            ped->m_pedFlags.lowHeadroom = 0;
        }
    } else {
        ped->m_matrix.position.z = z;
    }
}

// A hard landing hurts: a fast run into the ground or a fall. Half on soft surfaces.
void PedCollisionLandingDamage(CPed* ped, CEntity* ground, uint8_t surface)
{
    const CVector& v = ped->m_moveSpeed;
    const float s = std::sqrt(v.x * v.x + v.y * v.y);
    const bool idle = ped->m_state == PED_STATE_IDLE;
    const float h = idle ? 0.66f : 0.33f;
    const float fall = idle ? -0.375f : -0.25f;
    if (((s > h && !ped->m_pedFlags.bumped) || v.z < fall) && ground != ped->m_damageEntity) {
        const float run = std::fmax(s - 0.25f, 0.0f) * 100.0f;
        float damage = run;
        if (v.z < -0.25f)
            damage += (-0.25f - v.z) * 150.0f;
        const bool moving = std::fabs(v.x) > 0.01f || std::fabs(v.y) > 0.01f;
        const uint32_t part = moving ? uint32_t(ped->GetDirectionQuadrant(-v.x, -v.y)) : 2u;
        if (IsSoftSurface(surface))
            damage *= 0.5f;
        ped->ApplyDamage(ground, kPedCollisionFallCause, part, 0, damage);
        if (ped->IsPlayer() && run > 5.0f)
            ped->Say(kPedCollisionRemarkLanding);
    } else if (PedCollisionAnimBlend(ped, kPedCollisionAnimFallFall) >= 0.0f &&
               v.z < -0.016f * CTimer::GetTimeStep()) {
        ped->ApplyDamage(ground, kPedCollisionFallCause, 2, 0, 15.0f);
    }
}

// The vertical probe under the feet; it starts lower and reaches further for a ped that
// stood last pass, so a step down keeps it on the ground.
CColLine PedCollisionGroundLine(const CPed* ped)
{
    const float d = -0.15f * CTimer::GetTimeStep();
    const bool was = ped->m_pedFlags.wasStanding;
    const CVector& p = ped->GetPosition();
    CColLine line;
    line.Set(was ? p - CVector(0.0f, 0.0f, 0.25f) : p,
             p - CVector(0.0f, 0.0f, kPedCollisionFootOffset - (was ? d : 0.0f)));
    return line;
}

// The cheap ground test of a pass's first contact: while the ped stays near where it
// last found ground, the kept triangle answers instead of every model under it. The
// local player's ped always takes the full test.
void PedCollisionGroundFromCache(CPed* ped)
{
    const float trusted = ped->m_state == PED_STATE_WANDER_PATH ? 2.0f : 1.0f;
    const bool local = static_cast<const void*>(ped) == static_cast<const void*>(GetLocalPlayerPed());
    if (ped->m_distanceCovered < trusted && !local) {
        CColPoint hit;
        if (CCollision::ProcessVerticalLineCached(PedCollisionGroundLine(ped), hit, ped->m_groundTriangle)) {
            ped->m_pedFlags.groundFound = 1;
            ped->m_pedFlags.standing = 1;
            PedCollisionPutFeetAt(ped, hit.point.z);
            ped->m_moveSpeed.z = 0.0f;
            return;
        }
    }
    ped->m_groundTriangle.valid = false;
    ped->m_distanceCovered = 0.0f;
    ped->m_pedFlags.onSurface26 = 0;
}

bool PedCollisionIsFixed(const CEntity* entity)
{
    return entity->IsBuilding() || entity->m_flags.isStatic || entity->m_flags.neverMoves;
}

// A player looks round at a slow car it bumps: when it is free to and someone drives the
// car, the look is held and the player is roused (a fist or a melee weapon in hand makes
// ready to shove); otherwise a glance. Players never aim with a zoom here.
void PedCollisionPlayerLooksAtCar(CPed* player, CVehicle* car, uint32_t now)
{
    if (player->m_pedFlags.inAir)
        return;
    if (player->CanAct() && !player->m_pedFlags.looking && now > player->m_lookTimer && car->m_driver) {
        static_cast<CPlayerPed*>(player)->BumpStatsCounter(false);
        player->SetLookAtEntity(car, true, false);
        player->m_lookTimer = std::max(player->m_lookTimer, now + 1300);
        const uint8_t slot = player->m_currentWeaponSlot;
        if (slot == 1 || slot == 3 || slot == 5 || player->GetWeapon().m_type == 0)
            player->m_pedFlags.shoveArmed = 1;
    } else {
        player->SetLookAtEntity(car, false, false);
        player->m_lookTimer = std::max(player->m_lookTimer, now + 500);
    }
}

}  // namespace

// 2. The collision test and the ground under the feet ---------------------------------

int32_t CPed::ProcessEntityCollision(CEntity* other, CColPoint* points)
{
    if (!m_flags.usesCollision && !m_physicalFlags.justCheckingCollision)
        return 0;
    CColModel* mine = GetColModel();
    CColModel* theirs = other->GetColModel();
    if (!mine || !theirs)
        return 0;

    bool touched = false;
    const float step = CTimer::GetTimeStep();
    const bool groundHandling =
        !m_physicalFlags.skipLineCollision && !m_physicalFlags.beingShifted && !other->IsPed();
    if (groundHandling) {
        if (!m_flags.collisionProcessed) {
            SetRef(m_groundEntity, static_cast<CEntity*>(nullptr));
            if (m_pedFlags.standing) {
                m_pedFlags.standing = 0;
                m_pedFlags.wasStanding = 1;
            }
            m_flags.collisionProcessed = 1;
            m_distanceCovered += std::sqrt(m_moveSpeed.x * m_moveSpeed.x + m_moveSpeed.y * m_moveSpeed.y) * step;
            m_pedFlags.groundFound = 0;
            PedCollisionGroundFromCache(this);
        }
        const float d = -0.15f * step;
        const bool was = m_pedFlags.wasStanding;
        const bool onBoat = m_pedFlags.onBoat;
        const float feetDrop = kPedCollisionFeetSphere - (was ? d : 0.0f) - (onBoat ? 2.0f * d : 0.0f);
        const CVector feet = GetPosition() - CVector(0.0f, 0.0f, feetDrop);
        const float reach =
            other->GetBoundRadius() + kPedCollisionFeetSphere - d + (onBoat && was ? std::fabs(d) : 0.0f);
        if (!m_pedFlags.groundFound && (feet - other->GetBoundCentre()).MagnitudeSqr() < reach * reach) {
            const CColLine line = PedCollisionGroundLine(this);
            const CVector& p = GetPosition();
            CColPoint hit;
            float fraction = 1.0f;
            bool found = CCollision::ProcessVerticalLineAgainstColModel(line, other->m_matrix, *theirs, hit, fraction,
                                                                        false, false, &m_groundTriangle);
            if (!found && onBoat && was) {
                // A rocking deck may have dropped just out of reach: look once more, lower.
                CColLine lower;
                lower.Set(line.p1, line.p1 + CVector(0.0f, 0.0f, d));
                fraction = 1.0f;
                found = CCollision::ProcessVerticalLineAgainstColModel(lower, other->m_matrix, *theirs, hit, fraction,
                                                                       false, false, &m_groundTriangle);
            }
            if (!found) {
                m_pedFlags.onBoat = 0;
            } else {
                if (!was || hit.point.z + kPedCollisionFootOffset > p.z ||
                    (onBoat && hit.point.z + kPedCollisionBoatTolerance > p.z)) {
                    if (other->IsVehicle() || other->IsObject()) {
                        SetRef(m_groundEntity, other);
                        m_groundOffset = hit.point - other->GetPosition();
                        SetRef(m_lastGroundEntity, other);
                        // A carrier moves under the feet: its triangle is stale by the next pass.
                        m_groundTriangle.valid = false;
                        m_pedFlags.onBoat =
                            other->IsVehicle() && static_cast<CVehicle*>(other)->m_vehicleType == kPedCollisionBoat;
                    } else {
                        SetRef(m_lastGroundEntity, other);
                        m_pedFlags.onBoat = 0;
                        m_pedFlags.a59 = 0;
                    }
                    PedCollisionPutFeetAt(this, hit.point.z);
                    m_surfaceType = hit.surfaceB;
                    if (hit.surfaceB == 26) {
                        m_pedFlags.onSurface26 = 1;
                        m_collisionNormal = hit.normal;
                    }
                }
                if (!was)
                    PedCollisionLandingDamage(this, other, hit.surfaceB);
                m_moveSpeed.z = 0.0f;
                m_pedFlags.standing = 1;
                touched = true;
            }
        }
    }

    int32_t n = CCollision::ProcessColModels(m_matrix, *mine, other->m_matrix, *theirs, points, nullptr, nullptr);
    // By a box's edge or corner the sphere-box test passes a sphere that does not reach the
    // box (its contact has no depth). Kept, such a contact would undo every move of a ped
    // walking past a car's corner and hold it there for good; it is dropped.
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i)
        if (points[i].depth > 0.0f)
            points[kept++] = points[i];
    n = kept;
    if (touched || n >= 1) {
        RecordCollision(other);
        if (other->IsVehicle() || other->IsPed() || other->IsObject())
            static_cast<CPhysical*>(other)->RecordCollision(this);
    }
    const bool fixed = PedCollisionIsFixed(other);
    if (n >= 1 && fixed)
        m_flags.hitFixedThisStep = 1;
    if (fixed && m_pedFlags.wasStanding) {
        // Against walls the contact pushes sideways at full strength.
        for (int32_t i = 0; i < n; ++i) {
            CVector& normal = points[i].normal;
            const float h = std::sqrt(normal.x * normal.x + normal.y * normal.y);
            if (h > 0.0f) {
                normal.x /= h;
                normal.y /= h;
            }
            const float m = normal.Magnitude();
            if (m > 0.0f)
                normal = normal * (1.0f / m);
            if (points[i].surfaceB == 26)
                m_pedFlags.onSurface26 = 1;
        }
    }
    return n;
}

// 3. The collision response -----------------------------------------------------------

void CPed::ProcessCollisionResponse()
{
    CPhysical& body = *this;
    CEntity* hit = body.m_damageEntity;
    if (!hit)
        return;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    const CVector& normal = body.m_damageNormal;

    if (hit->IsVehicle()) {
        if (hit == reinterpret_cast<CEntity*>(m_vehicle))
            m_pedFlags.touchingOwnVehicle = 1;
        CPhysical* vehicle = static_cast<CPhysical*>(hit);
        if (CPhysical::ms_vehicleType && CPhysical::ms_vehicleType(vehicle) == 1)
            return;
        if (vehicle->m_moveSpeed.MagnitudeSqr() <= 0.0025f) {
            // A slow vehicle: stepped onto, or walked round.
            if (CanAct()) {
                if (IsPlayer()) {
                    static constexpr int32_t kGoing[] = {18, 24, 25, 39, 40, 43, 44, 45, 49, 53};
                    bool going = false;
                    for (int32_t objective : kGoing)
                        going = going || m_objective == objective;
                    if (!going) {
                        PedCollisionPlayerLooksAtCar(this, static_cast<CVehicle*>(hit), now);
                        return;
                    }
                } else if (m_groundEntity == hit) {
                    if (std::fabs(m_heading - m_targetHeading) < 0.01f && CanStepOnto(nullptr))
                        SetJump();
                    return;
                }
                // While the local player's horn time lasts an ambient ped walks away from
                // the player's car. A ped seeking a car steers round it and sets that time.
                // A route is planned only by a ped walking to a point or an entity: any
                // other has no goal to route to (its seek point is stale) and is pushed
                // along the car.
                CPlayerInfo* local = CPlayerInfo::FocusPlayer >= 0 && CPlayerInfo::FocusPlayer < kPlayerInfoCount
                                         ? &CPlayerInfo::Players[CPlayerInfo::FocusPlayer]
                                         : nullptr;
                const bool hornFlee = !IsPlayer() && m_origin == PED_ORIGIN_AMBIENT && vehicle->m_flags.status == 0 &&
                                      local && now < local->hornTime && now > m_stuckTimer;
                if (m_pedFlags.inWater)
                    return;
                if (hornFlee) {
                    if (m_state != PED_STATE_FLEE_ENTITY || m_fleeEntity != hit) {
                        SetFleeEntity(hit, kPedHornFleeMs);
                        SetMoveState(PED_MOVE_WALK);
                        m_pedFlags.followPathNodes = 0;
                    }
                } else if (m_moveState > PED_MOVE_STILL) {
                    if (m_state == PED_STATE_SEEK_CAR) {
                        SteerAroundEntity(hit);
                        if (local)
                            local->hornTime = m_stuckTimer;
                    } else if (m_state == PED_STATE_WANDER_PATH || m_state == PED_STATE_SEEK_POS ||
                               m_state == PED_STATE_SEEK_ENTITY || m_state == PED_STATE_FOLLOW_PATH) {
                        SetPathAroundEntity(hit);
                    }
                }
            }
            return;
        }
        // A fast one: the impact sounds, a ped is struck; a player walking away from it
        // takes the part of the push its own step carried off.
        float impulse = body.m_damageImpulse;
        if (IsPlayer() && m_pedFlags.standing) {
            const CVector forward(-std::sin(m_heading), std::cos(m_heading), 0.0f);
            const float w = m_animMoveDelta.y * DotProduct(forward, normal);
            if (w < 0.0f)
                impulse = std::max(0.0f, impulse + w * m_mass);
        }
        if (impulse > m_mass / 20.0f)
            DMAudio::Instance().QueueEntitySound(vehicle->m_audioEntity, kPedCollisionSoundVehicleHit, impulse);
        const float healthBefore = m_health;
        const bool lightHit = IsPlayer() && std::min(impulse, 20.0f) > 5.0f && std::min(impulse, 20.0f) <= 13.0f;
        if (!IsPlayer()) {
            HitByVehicle(static_cast<CVehicle*>(vehicle), impulse);
        } else {
            if (std::min(impulse, 20.0f) > 13.0f)
                Say(kPedCollisionRemarkStruck);
            // Beside the car's long side, a car sliding sideways at the player's back makes it
            // step off; towards the player faster than a nudge: knocked down.
            float towards = 0.0f;
            if (!PedCollisionSideSlide(this, static_cast<CVehicle*>(vehicle), &towards)) {
                CVector away = GetPosition() - vehicle->GetPosition();
                const float length = away.Magnitude();
                towards = length > 0.0f ? DotProduct(away, vehicle->m_moveSpeed) / length : 0.0f;
            }
            if (towards <= 0.1f) {
                if (m_state != PED_STATE_FIGHT) {
                    SetLookAtEntity(hit, true, false);
                    m_lookTimer = std::max(m_lookTimer, now + 700);
                }
            } else if (m_state != PED_STATE_FALL && m_state != PED_STATE_GETUP) {
                m_pedFlags.standing = 0;
                const int32_t q = GetDirectionQuadrant(-vehicle->m_moveSpeed.x, -vehicle->m_moveSpeed.y);
                KnockDown(1000, kPedCollisionAnimKnockDown + q, false);
                ApplyDamage(hit, 49, q, q, vehicle->m_modelIndex == -1 ? 20.0f : 50.0f);
                Say(kPedCollisionRemarkStruck);
            }
        }
        if (hit != m_damageEntity) {
            m_pedFlags.bumped = 1;
            if (lightHit && m_health < healthBefore)
                Say(kPedCollisionRemarkLightHit);
        }
        return;
    }
    if (hit->IsPed()) {
        // Bumping into a player: a remark, and the player looks round at who it was (a
        // ped has no driver to hold the look longer for, as a car would).
        auto* other = static_cast<CPed*>(hit);
        if (other->IsPlayer()) {
            Say(158);
            if (m_moveState >= PED_MOVE_WALK && other->CanAct() && !other->m_pedFlags.looking &&
                now > other->m_lookTimer) {
                other->SetLookAtEntity(this, false, false);
                if (other->m_lookTimer < now + 500)
                    other->m_lookTimer = now + 500;
            }
        }
        return;
    }
    if (!hit->IsBuilding() && !hit->IsObject())
        return;

    if (!IsPlayer()) {
        const CColModel* col = hit->GetColModel();
        const bool small = col && col->boundingBox.max.x - col->boundingBox.min.x < 6.0f &&
                           col->boundingBox.max.y - col->boundingBox.min.y < 6.0f;
        if (hit->IsObject() || small) {
            SteerAroundEntity(hit);
            m_pedFlags.hitObstacle = 1;
            return;
        }
        const CVector forward(-std::sin(m_heading), std::cos(m_heading), 0.0f);
        CVector into(-normal.x, -normal.y, 0.0f);
        const float intoLength = into.Magnitude();
        if (intoLength > 0.0f)
            into = into * (1.0f / intoLength);
        const float o = std::acos(std::fmax(-1.0f, std::fmin(1.0f, forward.x * into.x + forward.y * into.y)));

        CPed* target = m_objectiveTarget && m_objectiveTarget->IsPed() ? static_cast<CPed*>(m_objectiveTarget) : nullptr;
        if (m_state == PED_STATE_FOLLOW_PATH) {
            if (forward.x * normal.x + forward.y * normal.y + forward.z * normal.z < -0.866f && CanStepOnto(&normal))
                SetJump();
        } else if ((m_objective == 8 || m_objective == 12) && target) {
            if (!target->IsPlayer() || (o >= 0.34906587f && m_standStillFrames < 11)) {
                SetRef(m_lookTarget, static_cast<CEntity*>(target));
                TurnToLookTarget();
            } else if (CanStepOnto(&normal)) {
                SetJump();
            } else {
                SetWaitState(m_objective == 8 ? WAIT_LOOK_ABOUT : WAIT_PLAY_TAXI);
                m_headingRate = 0.0f;
                SetLookAtEntity(target, true, false);
                if (m_lookTimer < now + 3000)
                    m_lookTimer = now + 3000;
                Say(159);
            }
        } else {
            const bool runAnim = PedCollisionAnimBlend(this, kPedCollisionAnimRun) > 0.9f ||
                                 PedCollisionAnimBlend(this, kPedCollisionAnimSprint) > 0.9f;
            if (o < 0.2617994f && m_waitState == WAIT_NONE &&
                (m_lastMoveState == PED_MOVE_RUN || m_lastMoveState == PED_MOVE_SPRINT) && normal.z < 0.3f &&
                runAnim)
                SetWaitState(WAIT_HIT_WALL);

            if (m_state == PED_STATE_FLEE_ENTITY && (o < 0.43633232f || m_standStillFrames > 10)) {
                SetRef(m_obstacle, hit);
                m_obstacleTimer = now + 2500;
                if (m_waitState != WAIT_HIT_WALL)
                    SetWaitState(WAIT_TURN180);
                m_stuckTimer = now + 5000;
                // The flight steers along this wall's normal while it goes round it.
                m_collisionNormal = CVector(normal.x, normal.y, 0.0f);
                ProcessFleeStates();
            } else if (m_state == PED_STATE_FLEE_POS) {
                // Away from what it ran into as well.
                const uint32_t fleeBefore = m_fleeTimer;
                SetFleePosition(hit->GetPosition().x, hit->GetPosition().y, 5000);
                if (m_fleeTimer != fleeBefore)
                    m_stuckTimer = now + 500;
            } else if (o < 1.0471976f) {
                const float oldTarget = m_targetHeading;
                const CVector& p = GetPosition();
                const bool attacker = m_objective == 8 || m_objective == 9;
                CPathNode* node = attacker ? nullptr : PedCollisionNodeOffWall(p, normal);
                const CVector nodeAt =
                    node ? node->GetPosition(static_cast<uint8_t>(m_randomSeed)) : CVector(0.0f, 0.0f, 0.0f);
                if (attacker) {
                    // An attacker edges round the wall: a quick turn towards the way off it
                    // (twice its stats' rate, which is in degrees), then it aims halfway there.
                    const float off = PedCollisionHeadingTo(CVector(0.0f, 0.0f, 0.0f), normal);
                    const float away = m_heading + std::remainder(off - m_heading, 2.0f * kPedCollisionPi);
                    const float rate = m_pedStats ? m_pedStats->m_turnRate : 15.0f;
                    const float turn = 2.0f * rate * kPedCollisionPi / 180.0f;
                    m_heading += std::clamp(away - m_heading, -turn, turn);
                    m_stuckTimer = now + 200;
                    m_targetHeading = (m_heading + away) * 0.5f;
                } else if (m_state == PED_STATE_FOLLOW_PATH && m_currentPathPoint) {
                    m_targetHeading = PedCollisionHeadingTo(p, m_currentPathPoint->position);
                } else if (node && (m_state == PED_STATE_SEEK_POS || m_state == PED_STATE_SEEK_CAR) &&
                           (nodeAt.x - p.x) * (m_seekPosition.x - p.x) + (nodeAt.y - p.y) * (m_seekPosition.y - p.y) <
                               0.0f) {
                    // The node lies back from the seek point: face the wanted heading at once.
                    m_heading = m_targetHeading;
                    m_pedFlags.hitObstacle = 1;
                    return;
                } else if (node) {
                    if (m_state == PED_STATE_WANDER_PATH)
                        m_nextPathNode = node;
                    m_targetHeading = PedCollisionHeadingTo(p, nodeAt);
                } else {
                    // No node to make for: a point off the wall, a little at random.
                    const float rx = PedCollisionFraction() * 2.0f - 1.0f;
                    const float ry = PedCollisionFraction() * 2.0f - 1.0f;
                    const CVector aim = p + CVector(normal.x, normal.y, 0.0f) * 3.0f + CVector(rx, ry, 0.0f);
                    m_targetHeading = PedCollisionHeadingTo(p, aim);
                    m_stuckTimer = now + 500;
                }
                if (m_targetHeading - m_heading > kPedCollisionPi)
                    m_targetHeading -= 2.0f * kPedCollisionPi;
                else if (m_heading - m_targetHeading > kPedCollisionPi)
                    m_targetHeading += 2.0f * kPedCollisionPi;
                if (m_targetHeading == oldTarget && m_stuckTimer < now) {
                    m_targetHeading += kPedCollisionPi / 2.0f;
                    m_stuckTimer = now + 200;
                }
                if (m_state != PED_STATE_WANDER_PATH && m_state != PED_STATE_FLEE_ENTITY)
                    m_nextPathNode = nullptr;
            }
        }
    }
    m_pedFlags.hitObstacle = 1;
}

// 4. The push and the stuck recovery --------------------------------------------------

void CPed::ProcessPushAndStuck()
{
    CPhysical& body = *this;
    const CVector normal = body.m_damageNormal;
    const float step = CTimer::GetTimeStep();

    if (!m_pedFlags.inAir && m_state != PED_STATE_JUMP && body.m_damageImpulse > 0.0f) {
        const float k = m_pedFlags.standing ? 0.5f : 4.0f;
        ApplyMoveForce(normal.x * k, normal.y * k, 0.0f);
    }

    if ((m_pedFlags.standing || m_pedFlags.wasStanding || m_state != PED_STATE_FALL) && !m_pedFlags.inAir) {
        if (m_stuckTimer <= 1000)
            m_stuckTimer = 0;
        return;
    }
    const bool dying = m_state == PED_STATE_DIE || m_state == PED_STATE_DEAD;
    if (!((m_pedFlags.inAir && !dying) || (m_state == PED_STATE_FALL && !m_pedFlags.standing)))
        return;

    if (m_stuckTimer == 0 || m_stuckTimer > 1000) {
        m_stuckPosition = GetPosition();
        m_stuckTimer = 0;
    }
    ++m_stuckTimer;
    const float counter = static_cast<float>(m_stuckTimer);
    const CVector d = GetPosition() - m_stuckPosition;
    const float s = std::fmax(step, 0.01f);
    const bool moving = counter <= 12.5f / s || d.MagnitudeSqr() >= 0.01f * counter;
    const bool longStill = counter > 25.0f / s && std::fabs(d.z) < counter / 250.0f;

    bool stuck = false;
    if (body.m_numCollisionRecords > 1 && longStill) {
        stuck = true;
    } else if (body.m_numCollisionRecords == 1 && body.m_collisionRecords[0] &&
               body.m_collisionRecords[0]->IsBuilding() && longStill) {
        // Hanging on an edge: down to the ground on the lower side.
        CVector side(-d.y, d.x, 1.0f);
        side = side * (1.0f / side.Magnitude());
        const CVector& p = GetPosition();
        float groundZ[2] = {-20.0f, -20.0f};
        bool found[2] = {false, false};
        for (int32_t i = 0; i < 2; ++i) {
            const float sign = i == 0 ? 1.0f : -1.0f;
            CColPoint point;
            CEntity* entity = nullptr;
            if (CWorld::ProcessVerticalLine(p + side * sign, -20.0f, point, entity, true, false, false, false, false,
                                            false, nullptr)) {
                groundZ[i] = point.point.z;
                found[i] = point.point.z > p.z - kPedCollisionFootOffset && point.point.z < 500.0f;
            }
        }
        for (int32_t i = 0; i < 2; ++i) {
            if (found[i] && !m_pedFlags.lowHeadroom) {
                m_matrix.position.z = groundZ[i] + kPedCollisionFootOffset;
                PedCollisionLand(this);
                m_pedFlags.standing = 1;
                break;
            }
        }
        const CVector away = groundZ[0] <= groundZ[1] ? side : CVector(-side.x, -side.y, side.z);
        ApplyMoveForce(away.x * 4.0f, away.y * 4.0f, 4.0f);
        if (!IsPlayer())
            m_matrix.position += CVector(away.x, away.y, 0.0f) * 0.25f;
        if (away.x != 0.0f || away.y != 0.0f) {
            m_heading = std::atan2(-away.x, away.y);
            m_targetHeading = m_heading;
            m_matrix.SetRotateZOnly(m_heading);
        }
        if (m_state != PED_STATE_FALL && !m_pedFlags.fallAnimRunning)
            KnockDown(1000, kPedCollisionAnimSkidBack, true);
        m_pedFlags.inAir = 0;
    } else if (!moving) {
        stuck = true;
    } else if (normal.z > 0.4f) {
        if (m_state == PED_STATE_JUMP) {
            if (m_waitTimer > 2000)
                m_waitTimer = 0;
            else if (m_waitTimer <= 999)
                m_waitTimer += static_cast<uint32_t>(step / 50.0f * 1000.0f);
        }
        const float k = m_state == PED_STATE_JUMP && m_waitTimer < 300 ? -4.0f : 2.0f;
        ApplyMoveForce(normal.x * k, normal.y * k, 0.0f);
    }

    if (!stuck)
        return;
    if ((CTimer::GetFrameCounter() + m_randomSeed + 3) % 8 != 0) {
        // The local player may jump out of it, the way its stick points; a player that does
        // not is held where it is.
        CPad* pad = CPad::GetPad(0);
        const bool local = IsPlayer() && pad && CPlayerInfo::FocusPlayer >= 0 &&
                           CPlayerInfo::FocusPlayer < kPlayerInfoCount &&
                           this == CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
        if (local) {
            const int16_t x = pad->GetWalkAxisX(), y = pad->GetWalkAxisY();
            if (x != 0 || y != 0)
                static_cast<CPlayerPed*>(this)->StickTargetHeading(x, y);
        }
        if (local && m_state != PED_STATE_JUMP && pad->IsButton14JustPressed()) {
            SetJump();
            m_stuckTimer = 0;
            m_stuckPosition = GetPosition();
            return;
        }
        PedCollisionStopAnim(this, kPedCollisionAnimJumpGlide);
        PedCollisionStopAnim(this, kPedCollisionAnimFallGlide);
        if (IsPlayer() && m_state == PED_STATE_JUMP)
            m_state = PED_STATE_IDLE;
        return;
    }
    CColPoint point;
    CEntity* entity = nullptr;
    const CVector start = GetPosition() + CVector(0.0f, 0.0f, 0.5f);
    if (CWorld::ProcessVerticalLine(start, GetPosition().z - kPedCollisionFootOffset, point, entity, true, true,
                                    false, true, false, false, nullptr)) {
        PedCollisionPutFeetAt(this, point.point.z);
        PedCollisionLand(this);
        m_pedFlags.standing = 1;
    }
}

// 5. The physics hooks ----------------------------------------------------------------

namespace {

CPed* PedOfPhysical(CPhysical* body) { return static_cast<CPed*>(body); }

void PedCollisionInfoOf(CPhysical* body, CPedCollisionInfo& info)
{
    const CPed* ped = PedOfPhysical(body);
    info.standingNow = ped->m_pedFlags.standing;
    info.standingBefore = ped->m_pedFlags.wasStanding;
}

CEntity* PedStandingOn(const CPhysical* body)
{
    const CPed* ped = static_cast<const CPed*>(body);
    if (!ped->m_pedFlags.standing)
        return nullptr;
    return ped->m_groundEntity ? ped->m_groundEntity : ped->m_lastGroundEntity;
}

bool PedIsPlayerPhysical(const CPhysical* body) { return static_cast<const CPed*>(body)->IsPlayer(); }

int32_t PedStateOf(const CPhysical* body) { return static_cast<const CPed*>(body)->m_state; }

void PedStruckByVehicle(CPhysical* ped, CPhysical* vehicle, float impulse)
{
    static_cast<CPed*>(ped)->HitByVehicle(static_cast<CVehicle*>(vehicle), impulse);
}

}  // namespace

void CPed::InstallPhysicsHooks()
{
    CPhysical::ms_collisionHooks.pedInfo = PedCollisionInfoOf;
    CPhysical::ms_collisionHooks.pedHitByVehicle = PedStruckByVehicle;
    CPhysical::ms_pedStandingOn = PedStandingOn;
    CPhysical::ms_pedIsPlayer = PedIsPlayerPhysical;
    CPhysical::ms_pedState = PedStateOf;
    CWorld::ms_processHooks.placePed = PedEnterVehicle_PlaceSeatedPed;
    CVehicle::ms_services.pedLeaveVehicle = PedEnterVehicle_LeaveGoingVehicle;
}

void CPed::RemovePhysicsHooks()
{
    CPhysical::ms_collisionHooks.pedInfo = nullptr;
    CPhysical::ms_collisionHooks.pedHitByVehicle = nullptr;
    CPhysical::ms_pedStandingOn = nullptr;
    CPhysical::ms_pedIsPlayer = nullptr;
    CPhysical::ms_pedState = nullptr;
    CWorld::ms_processHooks.placePed = nullptr;
    CVehicle::ms_services.pedLeaveVehicle = nullptr;
}
