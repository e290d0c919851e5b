// The boat.
//  1. Construction, frames, teleporting
//  2. The pad
//  3. The frame step: wake, status, damage, water, lift, propeller, drag, border,
//     resistance, damping, slam, anchor
//  4. The wake
//  5. The draw

#include "src/vehicles/Boat.h"

#include <algorithm>
#include <cmath>

#include "platform/rw/Clump.h"
#include "platform/rw/Core.h"
#include "src/audio/DMAudio.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/Buoyancy.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/vehicles/VehicleAI.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"

namespace {

constexpr float kBoatPi = 3.14159265f;
constexpr float kBoatDegrees = kBoatPi / 180.0f;
constexpr float kBoatGravity = 0.008f;
// The skimmer's nose-up push per unit of lift, mass and step.
constexpr float kBoatSkimPush = 0.00017f;
constexpr float kBoatBorder = 3900.0f;
constexpr float kBoatParkedRange = 150.0f;
// The hull water mask's height within the collision box (0 its bottom, 1 its top).
constexpr float kBoatMaskHeight = 0.6f;

enum : int32_t {
    kBoatModelSkimmer = 460,
    kBoatModelGunBoat = 430,
    kBoatModelShortFlaps = 484,
    kBoatFlagHandbrake = 5,
    kBoatFlagNoGas = 41,
    kBoatSoundSlam = 26,
    kBoatModelOpenHull = 473,
    kBoatLensDropLimit = 20,
    kBoatSplashObject = 6,
};

// Null for a missing model and for one that isn't a vehicle, so the cast is made only on the right
// type and callers must test the result.
CVehicleModelInfo* BoatModelInfo(int32_t modelIndex)
{
    CBaseModelInfo* info = CModelInfo::GetModelInfo(modelIndex);
    return info && info->m_type == MITYPE_VEHICLE ? static_cast<CVehicleModelInfo*>(info) : nullptr;
}

// Particle kinds of the boat's spray and damage.
enum : int32_t {
    kBoatParticleFire = 27,
    kBoatParticleSmoke = 33,
    kBoatParticleSplash = 46,
    kBoatParticleSpray = 47,
    kBoatParticleThickSmoke = 57,
    kBoatParticleFireSmoke = 58,
};
constexpr float kBoatSprayRange = 70.0f;

// Where the engine's smoke and fire come from, in the model.
CVector BoatEngineOffset(int32_t model)
{
    switch (model) {
    case 453:
        return CVector(2.0f, -1.0f, 0.5f);
    case 452:
        return CVector(0.4f, -2.4f, 0.8f);
    default:
        return CVector(-1.5f, -0.5f, 1.2f);
    }
}

// "up" is the boat's forward axis. The heading is 0 along +y and grows anticlockwise: forward (-1,
// 0) gives a quarter turn.
float BoatHeading(const CMatrix& m) { return std::atan2(-m.up.x, m.up.y); }

// A positive angle turns anticlockwise and so adds to BoatHeading's result; the anchor relies on
// the two agreeing in sign.
CVector BoatTurnAboutZ(const CVector& v, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return CVector(v.x * c - v.y * s, v.x * s + v.y * c, v.z);
}

}  // namespace

// 1. Construction, frames, teleporting -------------------------------------------------

CBoat::CBoat(int32_t modelIndex, uint8_t createdBy) : CVehicle(createdBy)
{
    m_vehicleType = VEHICLE_TYPE_BOAT;
    CVehicleModelInfo* info = BoatModelInfo(modelIndex);
    // A model without info falls back to handling entry 0 and keeps the colours it has.
    const int32_t handlingId = info ? info->m_handlingId : 0;
    m_handling = gHandlingMgr.GetHandlingData(handlingId);
    m_boatHandling = gHandlingMgr.GetBoatPointer(handlingId);
    m_flyingHandling = gHandlingMgr.GetFlyingPointer(handlingId);
    if (info)
        info->PickNextColours(&m_colour1, &m_colour2);
    SetModelIndex(modelIndex);

    // The flap limits are one angle with both signs, 18 or 36 degrees in radians; PreRender clamps
    // against the pair.
    const float flap = (modelIndex == kBoatModelShortFlaps ? 18.0f : 36.0f) * kBoatDegrees;
    m_flapLimits[0] = flap;
    m_flapLimits[1] = -flap;
    if (const tHandlingData* h = m_handling) {
        m_mass = h->m_mass;
        m_turnMass = h->m_turnMass * 0.5f;
        m_centreOfMass = h->m_centreOfMass;
        // A small drag figure is taken as it stands and a larger one is scaled down: 20 becomes 20
        // / 1000 * 0.5 = 0.01.
        m_airResistance = h->m_dragMult <= 0.01f ? h->m_dragMult : h->m_dragMult / 1000.0f * 0.5f;
        m_buoyancy = h->m_buoyancy;
    }
    m_elasticity = 0.1f;
    m_flags.bit34 = 1;
    m_steerAngle = m_gasPedal = m_brakePedal = 0.0f;
    m_lastTime = CTimer::GetTimeInMilliseconds();
    m_timeStamp = m_lastTime;
    SetStatus(VEHICLE_STATUS_AI);
    m_flags.recordsCollisions = 1;
}

CBoat::~CBoat()
{
    // The culprit holds the address of this member, so the reference must be withdrawn before the
    // boat's memory goes away.
    if (m_blowUpCulprit)
        m_blowUpCulprit->UnregisterReference(&m_blowUpCulprit);
    m_blowUpCulprit = nullptr;
}

void CBoat::SetModelIndex(int32_t modelIndex)
{
    CVehicle::SetModelIndex(modelIndex);
    // The frame slots are looked up again after the base class has set the model, since the draw
    // and the node positions go through them.
    FillFrameSlots(m_frames, kBoatNumNodes);
}

void CBoat::GetComponentWorldPosition(int32_t node, CVector& out)
{
    // Slot 0 is refused along with the out of range ones. On refusal the output is left untouched,
    // so the caller must give it a usable value first.
    if (node <= 0 || node >= kBoatNumNodes || !m_frames[node])
        return;
    const RwMatrix* ltm = RwFrameGetLTM(m_frames[node]);
    out = CVector(ltm->pos.x, ltm->pos.y, ltm->pos.z);
}

void CBoat::Teleport(CVector position)
{
    // The boat leaves the world before it moves and rejoins afterwards, so that the world files it
    // under its new position.
    CWorld::Remove(this);
    m_matrix.SetRotateZ(0.0f);
    m_matrix.position = position;
    m_moveSpeed = m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
    // Without this an anchored boat would be turned back to the heading it held before the move.
    m_anchorHeading = kBoatNoAnchorHeading;
    CWorld::Add(this);
}

float CBoat::Column(int32_t c) const
{
    if (!m_boatHandling || c < 2 || c > 15)
        return 0.0f;
    // The loader keeps columns 2 to 8, then 15, then 9 to 14.
    const int32_t slot = c <= 8 ? c - 2 : c == 15 ? 7 : c - 1;
    return m_boatHandling->m_values[slot];
}

// 2. The pad ---------------------------------------------------------------------------

void CBoat::ProcessControlInputs(uint8_t padIndex)
{
    m_padIndex = std::min<uint32_t>(padIndex, 3);
    // The game keeps two pads: a higher index reads none.
    CPad* pad = m_padIndex < 2 ? CPad::GetPad(static_cast<int32_t>(m_padIndex)) : nullptr;
    if (!pad || !m_handling)
        return;
    const float accelerate = static_cast<float>(pad->GetButton16()) / 255.0f;
    const float brake = static_cast<float>(pad->GetButton14()) / 255.0f;
    // The lever closes a tenth of the gap on each call, whatever the time step: full brake from
    // rest gives 0.1, then 0.19. After full reverse is let go it takes 29 calls to fall below
    // 0.05, and only then does the throttle act again.
    m_reverse = std::clamp(m_reverse + (brake - m_reverse) * 0.1f, 0.0f, 1.0f);
    if (m_reverse >= 0.05f) {
        // Reverse is a negative gas pedal of at most -0.3. The throttle keeps its last value
        // meanwhile and takes up from there.
        m_gasPedal = -0.3f * m_reverse;
    } else {
        m_reverse = 0.0f;
        m_throttle = std::clamp(m_throttle + (accelerate - m_throttle) * 0.1f, 0.0f, 1.0f);
        m_gasPedal = m_throttle;
    }
    // On the water the brake button means reverse, so the pedal itself stays at zero.
    m_brakePedal = 0.0f;
    SetFlag(kBoatFlagHandbrake, pad->IsButton15Held() || pad->GetButton6() != 0);
    const float stick = -static_cast<float>(pad->GetSteerAxisX()) / 128.0f;
    m_steerInput = std::clamp(m_steerInput + (stick - m_steerInput) * 0.2f, -1.0f, 1.0f);
    // The input is squared with its sign kept, for fine control near the middle: an input of -0.5
    // with a lock of 30 degrees gives -7.5 degrees, stored in radians.
    m_steerAngle = m_steerInput * std::fabs(m_steerInput) * m_handling->m_steeringLock * kBoatDegrees;
}

// 3. The frame step --------------------------------------------------------------------

void CBoat::ProcessControl()
{
    // Everything below reads the handling, as does ApplyWaterResistance, so a boat without it gets
    // the plain physics step only.
    if (!m_handling) {
        CPhysical::ProcessControl();
        return;
    }
    const tHandlingData& h = *m_handling;
    const float step = CTimer::GetTimeStep();

    // 1. Wake life; a sinking boat loses its buoyancy.
    int32_t alive = 0;
    // AddWakePoint puts the newest point first with a full life, so lives fall along the list. The
    // first one to run out ends the wake, and all behind it is dropped.
    for (int32_t i = 0; i < m_wakeCount && i < kBoatWakePoints; ++i) {
        m_wakeLife[i] -= step;
        if (m_wakeLife[i] <= 0.0f)
            break;
        ++alive;
    }
    m_wakeCount = static_cast<uint16_t>(alive);
    // A hundredth is lost per frame, and step 7 passes what is left to the water forces: after 100
    // frames about 37 percent remains.
    if (m_sinking)
        m_buoyancy *= 0.99f;

    // 2. The vehicle's per-frame services: the fade-in and the alarm.
    UpdateClumpAlpha();
    ProcessCarAlarm();

    // 3. By status.
    const uint8_t status = GetStatus();
    switch (status) {
    case VEHICLE_STATUS_PLAYER:
    case VEHICLE_STATUS_REMOTE:
        m_anchored = 0;
        // Forgetting the heading lets a later anchoring take the direction the boat has at that
        // time.
        m_anchorHeading = kBoatNoAnchorHeading;
        ProcessControlInputs(0);
        if (m_modelIndex == kBoatModelGunBoat)
            UpdateFixedGuns();
        break;
    case VEHICLE_STATUS_AI:
        m_anchored = 0;
        UpdateVehicleAI(this);
        CPhysical::ProcessControl();
        // This case returns before the water step, so the flags that step would work out are set
        // by hand. No wake, damage, fire or propeller is handled for such a boat; one with the hit
        // status goes on through all of them.
        m_waterFlags = BOAT_IN_WATER | BOAT_PROPELLER_IN_WATER;
        m_physicalFlags.isInWater = 1;
        return;
    case VEHICLE_STATUS_AI_HIT:
        m_anchored = 0;
        UpdateVehicleAI(this);
        break;
    case VEHICLE_STATUS_ABANDONED:
    case VEHICLE_STATUS_WRECKED: {
        m_waterFlags = BOAT_IN_WATER | BOAT_PROPELLER_IN_WATER;
        m_physicalFlags.isInWater = 1;
        SetFlag(kBoatFlagHandbrake, false);
        m_brakePedal = 0.5f;
        m_steerAngle = m_gasPedal = 0.0f;
        const CVector focus = GetLocalPlayerFocusPoint();
        // Beyond 150 units from the player's focus the boat is frozen and the rest of the frame
        // skipped, plain physics included. The water flags set above stay on.
        if ((GetPosition() - focus).Magnitude() > kBoatParkedRange) {
            m_moveSpeed = m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
            return;
        }
        break;
    }
    default:
        break;
    }
    if (GetFlag(kBoatFlagNoGas))
        m_gasPedal = 0.0f;

    // 4. Collision damage from anything but a ped.
    if (m_damageEntity && !m_damageEntity->IsPed() && status != VEHICLE_STATUS_WRECKED && m_health >= 250.0f &&
        GetFlag(VEHICLE_FLAG_CAN_BE_DAMAGED)) {
        // The first 25 points cost nothing. A scaled impulse of 100 is halved to 50 for the player
        // and costs (50 - 25) * 0.5 = 12.5; for another boat it costs (100 - 25) * 0.25 = 18.75.
        float d = m_damageImpulse * h.m_collisionDamageMult;
        if (status == VEHICLE_STATUS_PLAYER)
            d *= 0.5f;
        if (d > 25.0f) {
            const float loss = (d - 25.0f) * (status == VEHICLE_STATUS_PLAYER ? 0.5f : 0.25f);
            const bool wasAlive = m_health > 0.0f;
            m_health -= loss;
            // A collision leaves at least 1 health; from there the fire timer below finishes the
            // boat.
            if (wasAlive)
                m_health = std::max(m_health, 1.0f);
            // The old reference is withdrawn before the pointer changes and the new one registered
            // after, since both calls take the address of the same member.
            if (m_blowUpCulprit)
                m_blowUpCulprit->UnregisterReference(&m_blowUpCulprit);
            m_blowUpCulprit = m_damageEntity;
            m_blowUpCulprit->RegisterReference(&m_blowUpCulprit);
        }
    }

    // 5. Damage shows at the engine: smoke when slow, fire below 250; a burning boat
    // (health below 250) goes up after 5 s.
    const CAutomobileEffectServices& fx = gAutomobileEffectServices;
    // Without a camera service the boat's own position stands in, which makes the distance 0 and
    // passes the range tests.
    const CVector camera = fx.cameraPosition ? fx.cameraPosition() : GetPosition();
    if (m_health <= 460.0f && status != VEHICLE_STATUS_WRECKED && fx.addParticle &&
        (GetPosition() - camera).MagnitudeSqr() < 200.0f * 200.0f) {
        const CVector engine = MultiplyMatrixVector(m_matrix, BoatEngineOffset(m_modelIndex));
        const CVector rise(0.0f, 0.0f, 0.02f);
        // Below 250 fire shows on every frame. From there to 460 smoke shows only at speeds under
        // 0.5 and on every other frame, the thicker kind up to 390.
        if (m_health < 250.0f) {
            fx.addParticle(kBoatParticleFire, engine, rise, 0.0f, 0, 0, 0);
            fx.addParticle(kBoatParticleFireSmoke, engine, rise, 0.0f, 0, 0, 0);
        } else if (m_moveSpeed.MagnitudeSqr() < 0.25f && (CTimer::GetFrameCounter() & 1)) {
            fx.addParticle(m_health <= 390.0f ? kBoatParticleThickSmoke : kBoatParticleSmoke, engine, rise, 0.0f, 0, 0,
                           0);
        }
    }
    if (m_health < 250.0f && status != VEHICLE_STATUS_WRECKED) {
        // A step of 1 adds 20, so at that rate the boat blows up on the 251st frame. The cast
        // drops fractions: 20.8 counts as 20. Health back at 250 starts the count afresh.
        m_burnTimer += static_cast<uint32_t>(step * 20.0f);
        if (m_burnTimer > 5000)
            BlowUp(m_blowUpCulprit, false);
    } else {
        m_burnTimer = 0;
    }

    // 6. Gravity and damping; the last collision's contact read first (this clears it).
    const bool grounded = m_damageImpulse > 0.0f && m_damageNormal.z > 0.1f;
    const bool touchedFixed = m_flags.hitFixedThisStep;
    const bool hitByPlayer = m_damageEntity && m_damageEntity == GetLocalPlayerEntity();
    CPhysical::ProcessControl();

    // 7. The water's lift. Each probe point's lift turns the hull at its own point, so a
    // rolled boat is righted by its low side; the whole lift at its centre alone is too
    // weak to right it before it comes to rest rolled.
    CVector point(0.0f, 0.0f, 0.0f), lift(0.0f, 0.0f, 0.0f);
    m_waterFlags = 0;
    bool inWater = false;
    if (gBuoyancy.ComputeBoatWaterForces(this, point, lift, false, m_buoyancy)) {
        // The boat counts as in the water once the lift passes a tenth of its weight over this
        // step. A weaker lift is still applied, but wake, planing and damping stay off.
        if (lift.z > step * m_mass * 0.1f * kBoatGravity) {
            inWater = true;
            m_waterFlags |= BOAT_IN_WATER;
            m_physicalFlags.isInWater = 1;
            if (m_matrix.at.z < -0.6f && std::fabs(m_moveSpeed.x) < 0.05f && std::fabs(m_moveSpeed.y) < 0.05f)
                m_sinking = 1;  // capsized: it sinks
        }
        m_submerged = gBuoyancy.m_volume;
        m_waterPoint = point;
        // A skimmer upside down and nearly still keeps only 3 percent of its lift and so goes
        // down. The cut comes after the test above, so it still counts as in the water.
        if (m_modelIndex == kBoatModelSkimmer && m_matrix.at.z < 0.0f && m_moveSpeed.Magnitude() < 0.05f)
            lift *= 0.03f;
        ApplyMoveForce(lift);
        // A hull that touched something fixed gets no turning from the water, only the lift
        // itself.
        if (!touchedFixed)
            ApplyTurnForce(lift * 0.4f, point);
    } else {
        m_submerged = 0.0f;
    }

    // These are references into the matrix, not copies, so they follow every change made to it
    // during this step.
    const CVector& right = m_matrix.right;
    const CVector& forward = m_matrix.up;
    const CVector& up = m_matrix.at;

    // 8. A skimmer diving nose first into the water is tipped back up and slowed, and
    // kept at it for 300 ms. The push acts above the centre toward the tail, so that
    // the nose rises.
    if (m_modelIndex == kBoatModelSkimmer) {
        // The timer holds the game time at which the push ends, not a remaining length.
        const float now = static_cast<float>(CTimer::GetTimeInMilliseconds());
        if (m_skimTimer > 0.0f && now > m_skimTimer)
            m_skimTimer = 0.0f;
        // Diving needs the nose more than 30 degrees down, a hull not rolled far over, a real
        // fall, and a lift that is there but still less than the weight.
        const bool diving = forward.z < -0.5f && up.z > -0.5f && m_moveSpeed.z < -0.15f && lift.z > 0.01f &&
                            lift.z < kBoatGravity * m_mass;
        if (diving || m_skimTimer > 0.0f) {
            const CVector centre = Multiply3x3(m_matrix, m_centreOfMass);
            ApplyTurnForce(forward * (forward.z * kBoatSkimPush * lift.z * m_mass * step), centre + up);
            // With the flag off the propeller step lays no wake. The local inWater stays as it
            // was, so the later steps still treat the hull as wet.
            m_waterFlags &= static_cast<uint8_t>(~BOAT_IN_WATER);
            ApplyMoveForce(forward * (-0.5f * DotProduct(m_moveSpeed, forward) * m_mass));
            if (diving)
                m_skimTimer = now + 300.0f;
        }
    }
    // Taken after the lift and the skimmer's braking, which both change the speed. The rudder and
    // the handbrake below use this value.
    const float forwardSpeed = DotProduct(m_moveSpeed, forward);

    // 9. Planing lift.
    if (!grounded && inWater && up.z > 0.0f) {
        // Planing needs forward gas: idling or reversing gives none. The skimmer adds 1, so it
        // lifts without gas too, and at a full reverse of -0.3 it still keeps 0.7.
        float gasScale = m_gasPedal > 0.05f ? m_gasPedal : 0.0f;
        if (m_modelIndex == kBoatModelSkimmer)
            gasScale = m_gasPedal + 1.0f;
        float l = m_moveSpeed.MagnitudeSqr() * Column(5) * up.z * step * 0.5f * gasScale * m_mass;
        // The lift grows with the square of the speed, so it is capped, with column 6 as a
        // multiple of the boat's weight.
        l = std::min(l, step * Column(6) * kBoatGravity * m_mass);
        if (l > 0.0f) {
            ApplyMoveForce(up * l);
            ApplyTurnForce(up * l, Multiply3x3(m_matrix, m_centreOfMass) + up * Column(7));
        }
    }

    // 10. The propeller.
    const float horizontal = std::hypot(m_moveSpeed.x, m_moveSpeed.y);
    if (std::fabs(m_gasPedal) > 0.05f || horizontal > 0.01f) {
        if ((m_waterFlags & BOAT_IN_WATER) && m_moveSpeed.Magnitude() > 0.05f)
            AddWakePoint(GetPosition().x, GetPosition().y);
        float share = 1.0f;
        if (status == VEHICLE_STATUS_PLAYER) {
            float bias = h.m_tractionBias;
            // Rudder effect fades with speed for the player: at a speed of 0.5 and a bias of 0.8
            // the share is 0.6. The handbrake halves the bias and so gives 0.8, a tighter turn.
            if (GetFlag(kBoatFlagHandbrake))
                bias *= 0.5f;
            share = std::clamp(1.0f - forwardSpeed * bias, 0.0f, 1.0f);
        }
        const CColModel* col = GetColModel();
        const CVector box = col ? col->boundingBox.min : CVector(0.0f, -1.0f, 0.0f);
        // Columns 2 and 3 place the propeller as shares of the collision box's lower corner, so it
        // moves with the size of the hull.
        const CVector propeller = GetPosition() + Multiply3x3(m_matrix, CVector(0.0f, Column(2) * box.y, Column(3) * box.z));
        // Positive steering makes the turn negative, so the thrust leans to the right; acting
        // behind the centre, it swings the bow to the left.
        const float turn = -share * m_steerAngle;
        const CVector along = forward * std::cos(turn) - right * std::sin(turn);
        const CVector side = right * std::cos(turn) + forward * std::sin(turn);
        float water = 0.0f;
        if (CBuoyancy::GetWaterLevel(propeller.x, propeller.y, propeller.z, &water, true) &&
            water > propeller.z - 0.5f) {
            m_waterFlags |= BOAT_PROPELLER_IN_WATER;
            // The propeller still bites when less than 0.5 above the surface, with the grip
            // growing by the square: 0.2 above gives 0.3 * 0.3 = 0.09, and 0.5 below or deeper
            // gives the full 1.
            const float depth = water - propeller.z + 0.5f;
            const float c = std::min(depth * depth, 1.0f);
            // Spray from the propeller of a boat someone else drives.
            if (m_gasPedal > 0.0f && status != VEHICLE_STATUS_PLAYER && fx.addParticle && m_flags.isVisible &&
                (CTimer::GetFrameCounter() & 1) &&
                (GetPosition() - camera).Magnitude() <
                    kBoatSprayRange * (fx.drawDistanceFactor ? fx.drawDistanceFactor() : 1.0f)) {
                const CVector spray = forward * -0.05f + CVector(0.0f, 0.0f, 0.05f);
                fx.addParticle(kBoatParticleSpray, propeller, spray, 0.0f, 0, 0, 0);
                fx.addParticle(kBoatParticleSplash, propeller, spray * 0.5f, 0.0f, 0, 0, 0);
            }
            if (std::fabs(m_gasPedal) > 0.01f && m_modelIndex != kBoatModelSkimmer) {
                CVector direction = along;
                // A raised bow may turn only a little of the thrust upward, or the propeller would
                // lift the boat off the water.
                direction.z = std::min(direction.z, 0.2f);
                CVector thrust =
                    direction * (c * m_gasPedal * 40.0f * h.m_transmission.m_engineAccel * m_mass * step);
                // On the ground reverse pulls five times as hard, to get the boat off a beach.
                // Downward thrust is dropped and no turning is applied.
                if (grounded) {
                    if (m_gasPedal < 0.0f)
                        thrust *= 5.0f;
                    thrust.z = std::max(thrust.z, 0.0f);
                    ApplyMoveForce(thrust);
                } else {
                    ApplyMoveForce(thrust);
                    const CVector at = propeller - GetPosition() + up * Column(4);
                    ApplyTurnForce(thrust, at);
                    // The sideways part of the thrust also acts, reversed, on the top of the hull,
                    // so that the boat leans into its turn.
                    ApplyTurnForce(right * (h.m_tractionMult * -DotProduct(right, thrust)), up);
                }
            }
        }
        if (std::fabs(m_gasPedal) <= 0.05f && !grounded) {
            // Without thrust the rudder still turns a moving boat a little.
            const float driven = status == VEHICLE_STATUS_PLAYER ? 2.5f : 1.3f;
            // The push needs forward speed and a turned rudder: a sine of 0 gives nothing. The gas
            // term runs from 0.55 with no gas to 0.5 at the limit of 0.05.
            const float size = h.m_tractionLoss * forwardSpeed * m_turnMass * 0.001f * (0.55f - std::fabs(m_gasPedal)) *
                               driven * std::sin(turn) * step;
            const CVector push = side * size;
            // The push carries the turning mass as a factor; dividing it out and putting in the
            // mass gives a sideways drift that suits the boat's weight. The floor of 1 guards the
            // division.
            ApplyMoveForce(push * (1.0f / std::max(m_turnMass, 1.0f)) * m_mass);
            ApplyTurnForce(push, propeller - GetPosition());
        }
    }

    // 11. Water drag sideways, and the handbrake.
    if (h.m_antiDive != 0.0f && inWater) {
        // The axis isn't normalised, so a steep bow weakens the drag: at 60 degrees its length is
        // 0.5, and as it enters twice, a quarter is left.
        const CVector across = CrossProduct(forward, CVector(0.0f, 0.0f, 1.0f));
        const float sideSpeed = DotProduct(m_moveSpeed, across);
        ApplyMoveForce(across * (-0.01f * h.m_antiDive * m_mass * m_submerged * sideSpeed * step));
    }
    // Only forward speed is braked, so the handbrake can't drive the boat backward. The handling
    // figure is used without its sign.
    if (status == VEHICLE_STATUS_PLAYER && GetFlag(kBoatFlagHandbrake) && forwardSpeed > 0.0f && inWater)
        ApplyMoveForce(forward * (-0.1f * std::fabs(h.m_suspensionLower) * m_mass * m_submerged * forwardSpeed * step));

    // 12. The world's border.
    for (int32_t axis = 0; axis < 2; ++axis) {
        // Outward speed is held to a hundredth of the distance left: at 3800 it may be 1.0, at
        // 3890 only 0.1, and from 3900 on 0. The way back in stays free.
        float& speed = axis == 0 ? m_moveSpeed.x : m_moveSpeed.y;
        const float at = axis == 0 ? GetPosition().x : GetPosition().y;
        if (speed > 0.0f)
            speed = std::min(speed, std::max((kBoatBorder - at) * 0.01f, 0.0f));
        else
            speed = std::max(speed, std::min((-kBoatBorder - at) * 0.01f, 0.0f));
    }

    // 13. The water's resistance.
    if (inWater && !grounded && !touchedFixed)
        ApplyWaterResistance();

    // 14. Rotation damping.
    const bool skimming = m_modelIndex == kBoatModelSkimmer && m_skimTimer > 0.0f;
    // While the skimmer is being tipped up, damping would work against the push of step 8, so it
    // is left out.
    if (!skimming && !touchedFixed && inWater) {
        CVector local(DotProduct(m_turnSpeed, right), DotProduct(m_turnSpeed, forward), DotProduct(m_turnSpeed, up));
        // Raising the factor to the power of the step makes the damping independent of the frame
        // rate: 0.9 over a step of 2 gives 0.81. The clamp keeps it from adding spin and keeps the
        // base from going negative.
        local.y *= std::pow(std::clamp(Column(13), 0.0f, 1.0f), step);
        local.z *= std::pow(std::clamp(Column(14), 0.0f, 1.0f), step);
        const float p = local.x;
        m_turnSpeed = right * local.x + forward * local.y + up * local.z;
        // Pitch is damped by a force at the bow, and harder the faster it turns: with column 12 at
        // 1 and a pitch rate of 0.05, 1 / 3.5 - 1 takes off about 71 percent.
        const float f = std::pow(std::clamp(Column(12), 0.0f, 1.0f), step) / (1.0f + 1000.0f * p * p) - 1.0f;
        ApplyTurnForce(up * (m_turnMass * p * f), Multiply3x3(m_matrix, m_centreOfMass) + forward);
    }

    // 15. Slamming into the waves.
    m_slam = static_cast<int16_t>(std::clamp((m_submerged - m_prevSubmerged) * 10000.0f, -32768.0f, 32767.0f));
    if (!grounded && inWater && up.z > 0.0f) {
        // Column 8 scales how hard a wave must hit to be heard; at 0 the boat makes no slam sound.
        // The push below keeps its own fixed limit of 200.
        if (m_slam > 200.0f * Column(8) && Column(8) > 0.0f)
            DMAudio::Instance().QueueEntitySound(m_audioEntity, kBoatSoundSlam, static_cast<float>(m_slam));
        if (m_slam > 200) {
            // A slam of 300 gives 0.003, times mass and step, unless the handling's limit is
            // lower.
            const float down = std::min(static_cast<float>(m_slam) * 0.00001f, h.m_brakeDecel) * m_mass * step;
            const CVector push(0.0f, 0.0f, -down);
            ApplyMoveForce(push);
            ApplyTurnForce(push, m_waterPoint);
        }
    }

    // 16. Spray off both sides of the bow.
    AddBowSpray();

    // 17. Rain on the lens of a player looking out of his own boat.
    if (GetLocalPlayerVehicle() == this && fx.playerFirstPerson && fx.playerFirstPerson() && fx.addCameraRainDrop)
        fx.addCameraRainDrop(kBoatLensDropLimit);

    // 18. The skimmer splashes down as it meets the water.
    if (m_modelIndex == kBoatModelSkimmer && m_prevSubmerged == 0.0f && m_submerged > 0.0f && fx.addSplashObject) {
        CVector at = GetPosition();
        float water = at.z;
        if (CBuoyancy::GetWaterLevel(at.x, at.y, at.z, &water, true))
            at.z = water;
        fx.addSplashObject(kBoatSplashObject, at);
    }

    // 19. This frame's depth for the next.
    m_prevSubmerged = m_submerged;
    if (!inWater) {
        // This also drops the propeller flag, which step 10 may have set while the hull itself had
        // too little lift.
        m_waterFlags = 0;
        m_physicalFlags.isInWater = 0;
    }

    // 20. The skimmer's moving part.
    if (m_modelIndex == kBoatModelSkimmer) {
        const bool driven = status == VEHICLE_STATUS_PLAYER || status == VEHICLE_STATUS_REMOTE;
        // From rest to the full 0.22 takes 220 units of step; running down takes twice as long.
        m_propellerSpeed = driven ? std::min(m_propellerSpeed + 0.001f * step, 0.22f)
                                  : std::max(m_propellerSpeed - 0.0005f * step, 0.0f);
    }

    // 21. An anchored boat keeps its place and heading.
    if (m_anchored) {
        // Only the level speed is stopped, so an anchored boat can still bob on the waves.
        m_moveSpeed.x = m_moveSpeed.y = 0.0f;
        if (m_anchorHeading == kBoatNoAnchorHeading) {
            m_anchorHeading = BoatHeading(m_matrix);
        } else {
            // The first anchored frame only notes the heading; later ones turn all three axes back
            // to it. A difference of nearly a full turn does no harm, since sine and cosine
            // repeat.
            const float turn = m_anchorHeading - BoatHeading(m_matrix);
            if (std::fabs(turn) > 1e-5f) {
                m_matrix.right = BoatTurnAboutZ(m_matrix.right, turn);
                m_matrix.up = BoatTurnAboutZ(m_matrix.up, turn);
                m_matrix.at = BoatTurnAboutZ(m_matrix.at, turn);
            }
        }
    }

    // 22. A boat barely moving stops.
    if (std::fabs(m_moveSpeed.x) < 0.005f && std::fabs(m_moveSpeed.y) < 0.005f && std::fabs(m_moveSpeed.z) < 0.005f &&
        std::fabs(m_turnSpeed.x) < 0.005f && std::fabs(m_turnSpeed.y) < 0.005f && std::fabs(m_turnSpeed.z) < 0.005f &&
        std::fabs(m_gasPedal) <= 0.05f && !hitByPlayer) {
        m_moveSpeed = m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
    }
}

void CBoat::ApplyWaterResistance()
{
    const tHandlingData& h = *m_handling;
    const float step = CTimer::GetTimeStep();
    const float forwardSpeed = DotProduct(m_moveSpeed, m_matrix.up);
    // The divisor grows with the square of both speed and depth, so a fast or deep hull is slowed
    // more. It never goes below 1, so a column's own value is the least resistance there is.
    float k = std::fabs(1.0f + (forwardSpeed * forwardSpeed + 0.05f) * m_mass * (h.m_suspensionForce * 0.001f) *
                                   m_submerged * m_submerged);
    if (m_modelIndex == kBoatModelSkimmer)
        k *= 0.5f;
    k = std::max(k, 1.0f);
    CVector local(DotProduct(m_moveSpeed, m_matrix.right), forwardSpeed, DotProduct(m_moveSpeed, m_matrix.at));
    const float fx = std::pow(std::clamp(Column(9) / k, 0.0f, 1.0f), step * 0.5f);
    const float fy = std::pow(std::clamp(Column(10) / k, 0.0f, 1.0f), step * 0.5f);
    float fz = std::pow(std::clamp(Column(11) / k, 0.0f, 1.0f), step * 0.5f);
    // Downward motion keeps more of its speed, halfway between the factor and 1: 0.8 becomes 0.9,
    // so the hull settles more easily than it rises.
    if (local.z < 0.0f)
        fz = 0.5f + 0.5f * fz;
    // Worked out before local.y is scaled, as it needs the speed that is about to be lost.
    const float forwardLoss = local.y * (1.0f - fy) * m_mass;
    local.x *= fx;
    local.y *= fy;
    local.z *= fz;
    m_moveSpeed = m_matrix.right * local.x + m_matrix.up * local.y + m_matrix.at * local.z;
    // The drag below the hull's centre tips the nose up a little.
    ApplyTurnForce(m_matrix.up * (-forwardLoss * 0.01f), m_matrix.at * -1.0f);
}

// 4. The wake --------------------------------------------------------------------------

void CBoat::AddWakePoint(float x, float y)
{
    const bool player = GetStatus() == VEHICLE_STATUS_PLAYER;
    const uint16_t limit = player ? 31 : m_netVehicleId >= 0 ? 20 : 15;
    if (m_wakeCount > 0 && m_wakeLife[0] > 0.0f) {
        const float dx = m_wakePoints[0][0] - x;
        const float dy = m_wakePoints[0][1] - y;
        // Within 2 units of the newest point, compared squared, no point is added and the wake is
        // cut to its limit. A boat lying still therefore doesn't fill the list with one spot.
        if (dx * dx + dy * dy < 4.0f) {
            m_wakeCount = std::min(m_wakeCount, limit);
            return;
        }
    }
    // Shifting starts at the old end, so each point is copied before it is overwritten. With the
    // list full, the oldest drops out.
    for (int32_t i = kBoatWakePoints - 1; i > 0; --i) {
        m_wakePoints[i][0] = m_wakePoints[i - 1][0];
        m_wakePoints[i][1] = m_wakePoints[i - 1][1];
        m_wakeLife[i] = m_wakeLife[i - 1];
    }
    m_wakePoints[0][0] = x;
    m_wakePoints[0][1] = y;
    m_wakeLife[0] = kBoatWakeLife;
    m_wakeCount = static_cast<uint16_t>(std::min<int32_t>(m_wakeCount + 1, kBoatWakePoints));
}

// 5. The draw --------------------------------------------------------------------------

namespace {

void BoatTurnFrame(rw::Frame* frame, float rx, float ry, float rz)
{
    if (!frame)
        return;
    CMatrix m(RwFrameGetMatrix(frame), false);
    // The angles replace the frame's rotation and don't add to it, so callers pass the whole angle
    // each time. The position is saved and put back so that the part stays on its mount.
    const CVector at = m.position;
    m.SetRotate(rx, ry, rz);
    m.position = at;
    m.UpdateRW();
    RwFrameUpdateObjects(frame);
}

}  // namespace

void CBoat::AddBowSpray()
{
    const CAutomobileEffectServices& fx = gAutomobileEffectServices;
    const CColModel* col = GetColModel();
    const bool firstPerson = GetLocalPlayerVehicle() == this && fx.playerFirstPerson && fx.playerFirstPerson();
    if (!fx.addParticle || !col || firstPerson || !m_flags.isVisible || m_matrix.at.z <= 0.0f ||
        m_moveSpeed.Magnitude() <= 0.05f)
        return;
    const CVector camera = fx.cameraPosition ? fx.cameraPosition() : m_matrix.position;
    const float factor = fx.drawDistanceFactor ? fx.drawDistanceFactor() : 1.0f;
    if ((m_matrix.position - camera).Magnitude() > 70.0f * factor)
        return;
    // Near the bow, a little inside the hull's sides; the spray leaves outward and back.
    const CBox& box = col->boundingBox;
    // A harder slam makes the spray last longer: 300 at rest, 700 for a slam of 400, and 1000 at
    // most.
    const float life = 300.0f + std::clamp(static_cast<float>(m_slam), 0.0f, 700.0f);
    const float speed = m_moveSpeed.Magnitude();
    for (const float side : {1.0f, -1.0f}) {
        CVector at = MultiplyMatrixVector(m_matrix, CVector(side * 0.9f * box.max.x, 0.65f * box.max.y, 0.0f));
        float water = 0.0f;
        // A side whose point has no water, or is more than 3 units from it, throws no spray; the
        // other side is still tried.
        if (!CBuoyancy::GetWaterLevel(at.x, at.y, at.z, &water, true) || std::fabs(at.z - water) > 3.0f)
            continue;
        at.z = water;
        const CVector out = m_matrix.right * (side * 0.1f * speed * 5.0f) - m_moveSpeed * 0.3f +
                            CVector(0.0f, 0.0f, 0.05f + 0.1f * speed);
        // The size grows with speed up to 0.85: a speed of 0.3 gives 0.55 + 0.1 = 0.65.
        const float size = std::min(0.75f, 0.25f + speed) + 0.1f;
        fx.addParticle(46, at, out, size, 0, static_cast<uint32_t>(life), 0);
        fx.addParticle(47, at, out * 0.6f, size * 0.6f, 0, static_cast<uint32_t>(life * 0.6f), 0);
    }
}

void CBoat::PreRender()
{
    const uint8_t status = GetStatus();
    const bool driven = status == VEHICLE_STATUS_PLAYER || status == VEHICLE_STATUS_AI ||
                        status == VEHICLE_STATUS_AI_HIT || status == VEHICLE_STATUS_REMOTE;
    if (m_modelIndex == kBoatModelSkimmer) {
        m_propellerAngle += m_propellerSpeed * CTimer::GetTimeStep();
        // Taking off full turns keeps the angle small, so it doesn't lose precision as it adds up.
        while (m_propellerAngle > 2.0f * kBoatPi)
            m_propellerAngle -= 2.0f * kBoatPi;
        BoatTurnFrame(m_frames[BOAT_MOVING], 0.0f, m_propellerAngle, 0.0f);
        // The skimmer's rudder also tilts, by up to 22 degrees (0.38397247 radians), and keeps its
        // last position once nobody drives.
        if (driven)
            BoatTurnFrame(m_frames[BOAT_RUDDER], 0.0f, 0.38397247f * std::sin(m_steerAngle), -m_steerAngle);
    } else {
        BoatTurnFrame(m_frames[BOAT_RUDDER], 0.0f, 0.0f, -m_steerAngle);
        CPad* pad = m_padIndex < 2 ? CPad::GetPad(static_cast<int32_t>(m_padIndex)) : nullptr;
        const float pitch = driven && pad ? static_cast<float>(pad->GetSteerAxisY()) / 128.0f : 0.0f;
        // Pitch moves both flaps together and steering moves them apart. With both inputs at 0.5
        // and a limit of 36 degrees, the left stays at 0 and the right reaches 36.
        const float flap = std::clamp(pitch * m_flapLimits[0] - m_steerInput * m_flapLimits[0], m_flapLimits[1],
                                      m_flapLimits[0]);
        BoatTurnFrame(m_frames[BOAT_FLAP_LEFT], flap, 0.0f, 0.0f);
        BoatTurnFrame(m_frames[BOAT_FLAP_RIGHT], std::clamp(pitch * m_flapLimits[0] + m_steerInput * m_flapLimits[0],
                                                            m_flapLimits[1], m_flapLimits[0]),
                      0.0f, 0.0f);
        // The gas is used without its sign, so the propeller spins the same way in reverse.
        m_propellerAngle += std::fabs(m_gasPedal) * 0.5f * CTimer::GetTimeStep();
        while (m_propellerAngle > 2.0f * kBoatPi)
            m_propellerAngle -= 2.0f * kBoatPi;
    }
    if (gAutomobileEffectServices.storeVehicleShadow)
        gAutomobileEffectServices.storeVehicleShadow(this, 3, 0.0f);
    CVehicle::PreRender();
}

void CBoat::Render()
{
    // Tested once and kept, so that setup and removal stay paired around the draw.
    const bool clump = m_rwObject && m_rwObject->type == rw::OBJTYPE_CLUMP;
    if (clump)
        SetupRender();
    CEntity::Render();
    if (clump)
        RemoveRender();
    AddHullWaterMask();
}

void CBoat::AddHullWaterMask()
{
    const CAutomobileEffectServices& fx = gAutomobileEffectServices;
    const CColModel* col = GetColModel();
    // The skimmer and model 473 are open to the water.
    if (!fx.queueHullWaterMask || !col || m_modelIndex == kBoatModelSkimmer || m_modelIndex == kBoatModelOpenHull)
        return;
    // Inside the hull's sides at the height of its gunwale, narrower towards the bow.
    const CBox& box = col->boundingBox;
    // A box from -1.0 to 1.5 puts the mask at -1.0 + 0.6 * 2.5 = 0.5.
    const float z = box.min.z + kBoatMaskHeight * (box.max.z - box.min.z);
    const float back = box.min.y * 0.9f, front = box.max.y * 0.75f;
    // The corners run round the outline, from back left to front left; another order would make
    // the four-sided shape cross itself.
    const CVector local[4] = {{box.min.x * 0.9f, back, z},
                              {box.max.x * 0.9f, back, z},
                              {box.max.x * 0.6f, front, z},
                              {box.min.x * 0.6f, front, z}};
    CVector corners[4];
    for (int32_t i = 0; i < 4; ++i)
        corners[i] = MultiplyMatrixVector(m_matrix, local[i]);
    fx.queueHullWaterMask(corners);
}
