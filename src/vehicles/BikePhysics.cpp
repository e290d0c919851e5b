// The bike's frame step and what it calls.
//  1. The pad turned into pedals, steering and the rider's lean
//  2. The frame step, in the order of the frame:
//     resets, status, stand, pitch and roll damping, rest, move, suspension, wheels, lean,
//     brake wobble, wheel travel, horn, burning, uprighting, wheelie hold
//  3. Collisions: the lines against another entity, collision damage
//  4. Water and tyres
// The body is held upright by the uprighting torque; the lean the rider shows is drawn
// only (m_leanAngle, BikePreRender.cpp).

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
#include "src/modelinfo/ModelInfo.h"
#include "src/peds/Ped.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/Bike.h"
#include "src/vehicles/Buoyancy.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/vehicles/Tyre.h"
#include "src/vehicles/VehicleAI.h"
#include "streaming/ColModel.h"
#include "streaming/Collision.h"
#include "streaming/SurfaceTable.h"

namespace {

constexpr float kBikePhysicsPi = 3.14159265f;
constexpr float kBikeDegrees = kBikePhysicsPi / 180.0f;
constexpr float kBikeStandSteer = 0.34906587f;  // 20 degrees
constexpr float kBikeStandLean = 0.2617994f;    // 15 degrees
constexpr float kBikeControlledCentreZ = 0.1f;  // centre of mass z under control (the built one)

// Several number ranges share this enum: flags for GetFlag and SetFlag, a status, a surface,
// sounds, an animation and a spoken comment. Values from different ranges have nothing to do with
// each other.
enum : int32_t {
    kBikeFlagHandbrake = 5,
    kBikeFlagErratic = 12,
    kBikeFlagHeld = 20,
    kBikeFlagMovedByCollision = 25,
    kBikeFlagGearChanging = 30,
    kBikeFlagOnMovingGround = 34,
    kBikeFlagThrottleCut = 41,
    kBikeStatusStopping = 11,
    kBikeSurfaceTyre = 29,
    kBikeSoundBump = 13,
    kBikeSoundBumpBurst = 14,
    kBikeSoundTyreBurst = 15,
    kBikeAnimHop = 218,  // the rider's hop, of the bike's animation group
    kBikeFlagReducedDamage = 16,
    kBikeCommentKnocked = 145,  // the rider's complaint at a driven vehicle that hit the bike
};

// The bike record's column c (of the handling file's bike line); 0 without a record.
float Column(const CBike& bike, int32_t c)
{
    // Columns count from 2, so column 2 is m_values[0] and column 16 is m_values[14]; a number
    // outside that range also gives 0.
    return bike.m_bikeHandling && c >= 2 && c <= 16 ? bike.m_bikeHandling->m_values[c - 2] : 0.0f;
}

// Dividing by 65536 keeps the result below 1, which the integer draw for burst tyres relies on.
float BikeRandomFraction() { return static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f; }

}  // namespace

// 1. The pad -------------------------------------------------------------------------

void CBike::ProcessControlInputs(uint8_t padIndex)
{
    // Turns the pad into smoothed steering and lean inputs first, then pedals by the direction of
    // travel. The erratic flag and a disabled pad come last because they overwrite what was worked
    // out before.
    CPad* pad = CPad::GetPad(padIndex);
    if (!pad || !m_handling)
        return;
    const float step = CTimer::GetTimeStep();
    SetFlag(kBikeFlagHandbrake, pad->IsButton15Held() || pad->GetButton6() != 0);

    // The sign is turned because a positive steer angle points the front wheel towards the bike's
    // -x side.
    const float stick = -static_cast<float>(pad->GetSteerAxisX()) / 128.0f;
    // Closes a fifth of the gap per unit of time step: a full stick from rest gives 0.2, then
    // 0.36, then 0.488. A step longer than 5 would overshoot, which the clamp catches.
    m_steerInput += (stick - m_steerInput) * 0.2f * step;
    m_steerInput = std::clamp(m_steerInput, -1.0f, 1.0f);

    const float lean = -static_cast<float>(pad->GetSteerAxisY()) / 128.0f;
    m_pitchInput += (lean - m_pitchInput) * 0.2f * step;
    m_pitchInput = std::clamp(m_pitchInput, -1.0f, 1.0f);

    const float accelerate = static_cast<float>(pad->GetButton16());
    const float brake = static_cast<float>(pad->GetButton14());
    const float v = (accelerate - brake) / 255.0f;
    const float forward = DotProduct(m_moveSpeed, m_matrix.up);
    // Below this speed the bike counts as standing, so a pedal means the direction to start in and
    // not braking.
    if (std::fabs(forward) < 0.01f) {
        if (accelerate > 150.0f && brake > 150.0f) {
            // Both pedals hard at a standstill: a burnout on the spot.
            m_gasPedal = accelerate / 255.0f;
            m_brakePedal = brake / 255.0f;
            // ProcessControl clears this at the start of each step, so a burnout lasts just as
            // long as both pedals are held.
            m_burnout = 1;
        } else {
            m_gasPedal = v;
            m_brakePedal = 0.0f;
        }
    } else if ((forward > 0.0f && v < 0.0f) || (forward < 0.0f && v > 0.0f)) {
        // A pedal against the motion brakes. Rolling forward with the brake fully down gives gas 0
        // and brake 1; once the speed is under 0.01 the same pedal becomes gas -1 and the bike
        // reverses.
        m_gasPedal = 0.0f;
        m_brakePedal = std::fabs(v);
    } else {
        m_gasPedal = v;
        m_brakePedal = 0.0f;
    }
    // Squaring with the sign kept makes small inputs finer. Half input with a lock of 35 gives
    // 0.25 * 35 = 8.75 degrees, about 0.153 radians.
    m_steerAngle = m_steerInput * std::fabs(m_steerInput) * m_handling->m_steeringLock * kBikeDegrees;

    if (GetFlag(kBikeFlagErratic)) {
        const uint32_t now = CTimer::GetTimeInMilliseconds();
        // Full gas for 12288 ms, then none for 4096 ms, over and over. The steering bias below
        // changes side every 2048 ms.
        m_gasPedal = (now & 0x3000) == 0x3000 ? 0.0f : 1.0f;
        m_brakePedal = 0.0f;
        SetFlag(kBikeFlagHandbrake, false);
        m_steerAngle += (now & 0x800) ? 0.08f : -0.03f;
    }
    if (pad->disabled) {
        SetFlag(kBikeFlagHandbrake, true);
        m_gasPedal = 0.0f;
        m_brakePedal = 1.0f;
        const float speed = m_moveSpeed.Magnitude();
        // Caps the speed at once by scaling the whole vector, which keeps its direction: 0.56 is
        // halved to 0.28.
        if (speed > 0.28f)
            m_moveSpeed *= 0.28f / speed;
    }
}

// 2. The frame step ------------------------------------------------------------------

void CBike::ProcessControl()
{
    if (!m_handling)
        return;
    tHandlingData& h = *m_handling;
    const float step = CTimer::GetTimeStep();

    if (gAutomobileEffectServices.blowAwayRubbish)
        gAutomobileEffectServices.blowAwayRubbish(this);

    // 1. Resets.
    m_leanMatrixDone = 0;
    // Burnout and hop are one-step marks. They are cleared before the pad and the hop step below
    // get their chance to set them again.
    m_burnout = 0;
    m_bikeFlags &= static_cast<uint8_t>(~BIKE_FLAG_HOPPED);
    SetFlag(VEHICLE_FLAG_COLLISION_PROCESSED, false);
    SetFlag(kBikeFlagOnMovingGround, false);
    ProcessCarAlarm();
    ActivateBombWhenEntered();
    UpdateClumpAlpha();

    // 2. By status.
    const uint8_t status = GetStatus();
    // Set where the bike is being ridden or brought to a stop. It decides the height of the centre
    // of mass, the strength of the uprighting torque, where the drawn lean comes from and whether
    // the stand goes up.
    bool fullControl = false;
    switch (status) {
    case VEHICLE_STATUS_PLAYER: {
        m_bikeFlags &= static_cast<uint8_t>(~BIKE_FLAG_UPRIGHT_ASSIST);
        // Under the player the centre of mass is the controlled one (the rider lean below
        // moves only its y): a bike that stood parked had the high one of the uncontrolled
        // statuses, which rears it up and over under throttle. Set here, the first step of
        // the player's status has it whichever way he got on (the enter key, a server seat).
        m_centreOfMass.x = h.m_centreOfMass.x;
        m_centreOfMass.z = kBikeControlledCentreZ;
        // The local rider being pulled off or getting off no longer steers (in this status
        // the driver is the local player).
        if (!m_driver || (m_driver->m_state != PED_STATE_DRAG_FROM_CAR && m_driver->m_state != PED_STATE_EXIT_CAR)) {
            // The inputs must come before the lean, which reads the pitch input, gas, brake and
            // handbrake they set.
            ProcessControlInputs(0);
            ApplyRiderLean();
        }
        // Comes after the pad because the drag depends on the gas pedal. The line ratios it looks
        // at are those left by a collision pass since the last step reset them to 1.
        ApplySandDrag();
        if (CPad::GetPad(0)->IsButton17JustPressed())
            ActivateBomb();
        fullControl = true;
        break;
    }
    case 1:
        fullControl = true;
        break;
    case VEHICLE_STATUS_AI: {
        // On rails: the plain physical step, both wheels taken as on the ground.
        UpdateVehicleAI(this);
        // This case returns early, so what the later steps would do is done here by hand: contact
        // state, gear, wheel spin, horn timer and the clearing of the frame's marks.
        CPhysical::ProcessControl();
        m_linesOnGround = 2;
        // The old value moves to slot 1 before slot 0 is overwritten; the other order would lose
        // last step's contact.
        m_rearOnGround[1] = m_rearOnGround[0];
        m_rearOnGround[0] = 2;
        const float forward = DotProduct(m_matrix.up, m_moveSpeed);
        h.m_transmission.ChooseGearSimple(forward, m_currentGear);
        const CVehicleModelInfo* info = static_cast<const CVehicleModelInfo*>(CModelInfo::GetModelInfo(m_modelIndex));
        // Half the wheel scale serves as the radius. Rolling forward is a negative angle: a speed
        // of 0.5 on a radius of 0.3 turns the wheel by -1.67 radians per unit of time.
        const float radius = info ? info->m_wheelScale * 0.5f : 0.5f;
        for (float& angle : m_wheelRotation)
            angle += step * -forward / radius;
        if (m_hornTimer)
            --m_hornTimer;
        SetFlag(kBikeFlagMovedByCollision, false);
        SetFlag(kBikeFlagGearChanging, false);
        m_bikeFlags &= static_cast<uint8_t>(~BIKE_FLAG_CLEARED);
        return;
    }
    case VEHICLE_STATUS_AI_HIT:
        UpdateVehicleAI(this);
        UpdateDriverComment();
        m_bikeFlags &= static_cast<uint8_t>(~BIKE_FLAG_CLEARED);
        // A held bike is stopped with brake and handbrake and keeps its upright-assist flag;
        // otherwise the flag is dropped, as full control holds the bike up anyway.
        if (GetFlag(kBikeFlagHeld)) {
            m_gasPedal = 0.0f;
            m_brakePedal = 1.0f;
            SetFlag(kBikeFlagHandbrake, true);
        } else {
            m_bikeFlags &= static_cast<uint8_t>(~BIKE_FLAG_UPRIGHT_ASSIST);
        }
        fullControl = true;
        break;
    case VEHICLE_STATUS_ABANDONED: {
        m_brakePedal = m_gasPedal = 0.0f;
        const bool onStand = m_bikeFlags & BIKE_FLAG_ON_STAND;
        // Above a speed of 0.1 an abandoned bike off its stand rolls on freely; slower, or on the
        // stand, the handbrake holds it.
        SetFlag(kBikeFlagHandbrake, m_moveSpeed.MagnitudeSqr() < 0.010000001f || onStand);
        if (m_alarmTimer == 0 || m_alarmTimer == 0xFFFF)
            m_hornTimer = 0;
        if (m_driver || m_passengerCount || GetFlag(kBikeFlagHeld)) {
            // On the stand it does not count as controlled, since full control would put the stand
            // up near the end of the step.
            fullControl = !onStand;
            if (GetFlag(kBikeFlagHeld)) {
                m_gasPedal = 0.0f;
                m_brakePedal = 1.0f;
                SetFlag(kBikeFlagHandbrake, true);
            }
        }
        break;
    }
    case VEHICLE_STATUS_WRECKED:
        m_brakePedal = 0.05f;
        SetFlag(kBikeFlagHandbrake, true);
        m_steerAngle = m_gasPedal = 0.0f;
        break;
    case kBikeStatusStopping: {
        // Coasts without pedals until the speed is under 0.1, then brake and handbrake go on
        // together.
        const bool slow = m_moveSpeed.MagnitudeSqr() < 0.010000001f;
        SetFlag(kBikeFlagHandbrake, slow);
        m_brakePedal = slow ? 1.0f : 0.0f;
        m_steerAngle = m_gasPedal = 0.0f;
        fullControl = true;
        break;
    }
    default:
        break;
    }

    // 3. Tilted off its stand.
    if ((m_bikeFlags & BIKE_FLAG_ON_STAND) && (std::fabs(m_matrix.right.z) > 0.35f || std::fabs(m_matrix.up.z) > 0.5f))
        m_bikeFlags &= static_cast<uint8_t>(~BIKE_FLAG_ON_STAND);
    // Any one of full control, upright assist or the stand gives the bike roll damping and the
    // uprighting torque. Without all three it is free to fall over.
    const bool held = fullControl || (m_bikeFlags & (BIKE_FLAG_UPRIGHT_ASSIST | BIKE_FLAG_ON_STAND));

    // 4. Pitch and roll damping.
    if (held) {
        // The spin split into its part about the right axis (pitch) and its part about the forward
        // axis (roll).
        const float p = DotProduct(m_turnSpeed, m_matrix.right);
        const float r = DotProduct(m_turnSpeed, m_matrix.up);
        float pitchBase = 0.9995f;
        float pitchCoefficient = 1.0f;
        if (status == VEHICLE_STATUS_PLAYER) {
            // Contact timers are used and not ratios: they run on for 4 units of time after the
            // last touch, so a short skip does not switch the damping.
            const bool front = m_wheelContactTimer[0] > 0.0f || m_wheelContactTimer[1] > 0.0f;
            const bool rear = m_wheelContactTimer[2] > 0.0f || m_wheelContactTimer[3] > 0.0f;
            if (!front) {
                pitchCoefficient = 100.0f;
                // On the rear wheel alone the pitch is damped least at the angle of column 12 and
                // more away from it, which lets a wheelie settle there. With a column of 0.5 and a
                // nose at 0.3 the base is 0.9995 - 0.05 = 0.9495.
                pitchBase = rear && m_matrix.up.z > 0.0f
                                ? 0.9995f - std::min(std::fabs(Column(*this, 12) - m_matrix.up.z) * 0.25f, 0.07f)
                                : 0.98f;
            } else if (!rear) {
                // On the front wheel alone it is the other way round: damping is strongest at
                // column 13's angle, with a factor of 0.9, and has eased to 1 once the difference
                // reaches a third.
                pitchCoefficient = 100.0f;
                if (m_matrix.up.z < 0.0f)
                    pitchBase = 0.9995f * (0.9f + std::min(std::fabs(Column(*this, 13) - m_matrix.up.z) * 0.3f, 0.1f));
            }
        }
        // The share of spin kept over this step. Raising it to the time step makes the result
        // independent of the frame rate, and the squared term brakes a fast spin harder than a
        // slow one.
        const float fp = std::pow(pitchBase / (1.0f + pitchCoefficient * p * p), step);
        const float fr = std::pow(0.9f / (1.0f + 1000.0f * r * r), step);
        const CVector centre = Multiply3x3(m_matrix, m_centreOfMass);
        // Force along the bike's up axis at one unit from the centre makes a pure turn. The signs
        // of the two calls differ because right cross up-axis points backwards, while forward
        // cross up-axis points right.
        ApplyTurnForce(m_matrix.at * (-(fr - 1.0f) * r * m_turnMass), centre + m_matrix.right);
        ApplyTurnForce(m_matrix.at * ((fp - 1.0f) * p * m_turnMass), centre + m_matrix.up);
    }
    // Outside the player's status the centre of mass is set anew each step, so a rider's lean does
    // not linger. Without full control its height comes from column 11.
    if (status != VEHICLE_STATUS_PLAYER)
        m_centreOfMass = CVector(h.m_centreOfMass.x, h.m_centreOfMass.y,
                                 fullControl ? kBikeControlledCentreZ : Column(*this, 11));

    // 5. Rest detection for parked and wrecked bikes.
    bool rests = false;
    if ((status == VEHICLE_STATUS_ABANDONED || status == VEHICLE_STATUS_WRECKED) &&
        !(m_bikeFlags & BIKE_FLAG_UPRIGHT_ASSIST)) {
        const bool wrecked = status == VEHICLE_STATUS_WRECKED;
        // Averaging with the previous value smooths out single-step jitter, which would otherwise
        // keep resetting the rest counter.
        m_averageMoveSpeed = (m_averageMoveSpeed + m_moveSpeed) * 0.5f;
        m_averageTurnSpeed = (m_averageTurnSpeed + m_turnSpeed) * 0.5f;
        const float moveLimit = (wrecked ? 0.006f : 0.003f) * step;
        const float turnLimit = (wrecked ? 0.0015f : 0.0009f) * step;
        // A bike with no speed at all rests at once, but needs a rear contact as well; otherwise
        // one at zero speed in the air would hang there.
        const bool still = m_moveSpeed.MagnitudeSqr() == 0.0f && m_turnSpeed.MagnitudeSqr() == 0.0f &&
                           (m_wheelRatio[2] < 1.0f || m_wheelRatio[3] < 1.0f || m_rearOnGround[0]);
        if (still) {
            rests = true;
        } else if (m_averageMoveSpeed.MagnitudeSqr() <= moveLimit * moveLimit &&
                   m_averageTurnSpeed.MagnitudeSqr() <= turnLimit * turnLimit &&
                   m_damageImpulse < (wrecked ? 0.015f : 0.005f)) {
            // Ten quiet steps in a row are needed. The counter stops at 10, so its 8 bits cannot
            // wrap.
            m_restCounter = static_cast<uint8_t>(std::min(m_restCounter + 1, 10));
            rests = m_restCounter >= 10;
        } else {
            m_restCounter = 0;
        }
        if (rests) {
            m_moveSpeed = m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
        }
    } else {
        m_restCounter = 0;
    }

    // 6. Standing on something that moves.
    for (CEntity* ground : m_groundEntity)
        if (ground)
            SetFlag(kBikeFlagOnMovingGround, true);

    // 7. Collision damage; a resting bike goes on at the end of the step.
    ProcessCollisionDamage();
    // Taken after the damage and before any movement; ProcessLean reads the sideways acceleration
    // from the change since this point.
    const CVector speedBefore = m_moveSpeed;
    if (rests) {
        m_flags.hasCollided = 0;
        m_flags.hitFixedThisStep = 0;
        // Cleared after ProcessCollisionDamage has read it; clearing it earlier would lose the
        // hit.
        m_damageImpulse = 0.0f;
        if (m_bikeFlags & BIKE_FLAG_ON_STAND) {
            // A resting bike skips the wheel step, so the bars turn to their stand angle here, one
            // degree per unit of time.
            m_frontWheelSteer = std::min(m_frontWheelSteer + kBikeDegrees * step, kBikeStandSteer);
            const float f = std::pow(0.97f, step);
            // Closes 3 percent of the gap per unit of time. The body's own roll is taken off the
            // target, so the drawn bike ends at the stand's 15 degrees on a slope too.
            m_leanState = m_leanState * f + (1.0f - f) * -(std::asin(std::clamp(m_matrix.right.z, -1.0f, 1.0f)) +
                                                           kBikeStandLean);
            m_leanAngle = m_leanState;
        }
    } else {
        // 8. Move and collide, unless the collision step did so already.
        if (!GetFlag(kBikeFlagMovedByCollision)) {
            // Each try starts from the same saved pose but with the speeds as the previous try
            // left them. If all five collide, the bike stays where it was.
            const CMatrix saved = m_matrix;
            for (int32_t tries = 0; tries < 5; ++tries) {
                ApplyMoveSpeed();
                ApplyTurnSpeed();
                if (!TestCollisionInSectors())
                    break;
                m_matrix = saved;
            }
            m_flags.inSafePosition = 1;
        }

        // 9. Without a rider the front wheel falls to the side it leans.
        if (!held) {
            const float target = m_matrix.right.z < 0.0f ? 0.43633232f : -0.43633232f;
            // The steering moves by at most half a degree per unit of time, so going from straight
            // to the 25 degree target takes 50 units.
            m_steerAngle += std::clamp(target - m_steerAngle, -0.008726646f * step, 0.008726646f * step);
        }

        // 10. The rider's hop: less air resistance while it lifts, and a kick up at speed.
        const float airResistance = m_airResistance;
        if (status == VEHICLE_STATUS_PLAYER && m_driver) {
            rw::Object* object = m_driver->m_rwObject;
            CAnimBlendAssociation* hop =
                object && object->type == rw::OBJTYPE_CLUMP
                    ? RpAnimBlendClumpGetAssociation(reinterpret_cast<rw::Clump*>(object), kBikeAnimHop)
                    : nullptr;
            // The lift counts while the animation weighs more than half and its time lies between
            // 0.06 and 0.14.
            if (hop && hop->blendAmount > 0.5f && hop->currentTime > 0.06f && hop->currentTime < 0.14f) {
                m_airResistance *= 0.6f;
                if (m_gasPedal > 0.5f && DotProduct(m_moveSpeed, m_matrix.up) > 0.25f) {
                    ApplyMoveForce(m_matrix.at * (m_mass * 0.2f * 0.008f * step));
                    m_bikeFlags |= BIKE_FLAG_HOPPED;
                }
            }
        }

        // 11. Gravity, damping and water.
        CPhysical::ProcessControl();
        // Puts back the value saved before the hop; without this the factor of 0.6 would build up
        // from step to step.
        m_airResistance = airResistance;
        ProcessBuoyancy();

        // 12 to 18. Suspension, drive and the two wheels.
        ProcessSuspensionAndWheels(speedBefore);
    }

    // 20. The lean shown.
    if (!rests)
        ProcessLean(speedBefore, fullControl);

    // 21. A hard brake on the front wheel sets up a wobble.
    const bool frontTouches = m_wheelRatio[0] < 1.0f || m_wheelRatio[1] < 1.0f || m_wheelContactTimer[0] > 0.0f;
    const float forward = DotProduct(m_moveSpeed, m_matrix.up);
    if (!rests && frontTouches && m_brakePedal - m_gasPedal > 0.9f && forward > 0.02f &&
        !GetFlag(kBikeFlagHandbrake)) {
        // The phase grows by a random 0.1 to 0.2 per unit of time, so the swing is uneven. While
        // it is above 0 the front wheel's sideways grip is also cut on some surface groups.
        m_wobblePhase += (0.5f + 0.5f * BikeRandomFraction()) * 0.2f * step;
        const float k = m_rearOnGround[0] ? 0.013f : 0.003f;
        const float q = forward < 0.5f ? 0.5f : 0.2f;
        // The sideways push acts at the rear contact, which makes the tail swing. It is more than
        // four times as strong with the rear on the ground, and weaker from a speed of 0.5
        // upwards.
        ApplyTurnForce(m_matrix.right * (std::sin(m_wobblePhase) * m_turnMass * k * q * step),
                       m_wheelContacts[3].point - GetPosition());
    } else {
        m_wobblePhase = 0.0f;
    }

    // 22. Wheel travel.
    if (const CColModel* col = GetColModel(); col && col->lines && col->numLines >= kBikeLines) {
        for (int32_t w = 0; w < kBikeWheels; ++w) {
            // The line with the smaller ratio is the more compressed one and stands for the wheel.
            const int32_t line = m_wheelRatio[2 * w] < m_wheelRatio[2 * w + 1] ? 2 * w : 2 * w + 1;
            const float ratio = m_wheelRatio[line];
            const float target =
                ratio < 1.0f ? col->lines[line].p0.z - ratio * m_suspensionTravel[line] : col->lines[line].p0.z;
            // Three quarters of the gap close per step, whatever its length: 0.08 becomes 0.02,
            // then 0.005.
            m_wheelPosition[w] += (target - m_wheelPosition[w]) * 0.75f;
        }
    }

    // 23. Horn.
    if (status != VEHICLE_STATUS_PLAYER) {
        // A running alarm keeps the timer from counting down here, except on a wreck.
        if (m_hornTimer && (m_alarmTimer == 0 || m_alarmTimer == 0xFFFF || status == VEHICLE_STATUS_WRECKED))
            --m_hornTimer;
    } else if (m_alarmTimer == 0 || m_alarmTimer == 0xFFFF) {
        m_hornTimer = CPad::GetPad(0)->IsButton18Held() ? 1 : 0;
    }

    // 24. Burning below health 250: it blows up after five seconds.
    if (m_health < 250.0f && status != VEHICLE_STATUS_WRECKED) {
        // One unit of time step is 20 ms, so 5000 ms take about 250 units. The fraction is cut
        // off: a step of 1.66 adds 33.
        m_burnTimer += static_cast<uint32_t>(step / 50.0f * 1000.0f);
        if (m_burnTimer > 5000) {
            // Slot 40: the bike's own does nothing; the vehicle's wreck path destroys it.
            BlowUp(m_damageCulprit, false);
            // The rest of the step is skipped, as it would go on treating the bike as intact.
            return;
        }
    } else {
        // Health back at 250 or more starts the countdown afresh.
        m_burnTimer = 0;
    }

    // 25. Bumps: a line that sprang out fast knocks; the ratios are handed on.
    const bool bumpsHeard = status == VEHICLE_STATUS_PLAYER || status == VEHICLE_STATUS_AI_HIT;
    for (int32_t i = 0; i < kBikeLines; ++i) {
        // Positive when the ratio fell, that is when the spring was pressed in since last step:
        // from 0.9 to 0.5 gives 0.4, which is heard and also passed on with the sound.
        const float drop = m_prevWheelRatio[i] - m_wheelRatio[i];
        if (bumpsHeard && drop > 0.3f && m_moveSpeed.MagnitudeSqr() > 0.04f)
            DMAudio::Instance().QueueEntitySound(m_audioEntity, m_tyreStatus[i / 2] ? kBikeSoundBumpBurst
                                                                                   : kBikeSoundBump,
                                                 drop);
        m_prevWheelRatio[i] = m_wheelRatio[i];
        // A ratio of 1 means no hit. The next collision pass starts from it, and a leftover value
        // would count as a touch; wheel travel and bumps must therefore be done before this.
        m_wheelRatio[i] = 1.0f;
    }

    // 26. The frame's marks end; a bike left alone and barely moving stops.
    SetFlag(kBikeFlagMovedByCollision, false);
    SetFlag(kBikeFlagGearChanging, false);
    if (m_physicalFlags.frozen) {
        m_moveSpeed = m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
    } else if (!rests && !m_driver && std::fabs(m_moveSpeed.x) < 0.005f && std::fabs(m_moveSpeed.y) < 0.005f &&
               std::fabs(m_moveSpeed.z) < 0.005f && (m_bikeFlags & BIKE_FLAG_ON_STAND)) {
        // An empty bike on its stand stops as soon as each part of its speed is below 0.005,
        // without waiting for the rest counter.
        m_moveSpeed = m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
    }

    // 27. Held upright on the ground's normal; the stand's lean is only drawn.
    if (held) {
        CVector n = m_groundNormal;
        // Keeps the normal from lying flat, so a wall does not pull the bike over sideways: (1, 0,
        // 0) becomes about (0.96, 0, 0.29).
        n.z = std::max(n.z, 0.3f);
        n.Normalise();
        // The right axis is at right angles to the normal when the bike is upright, so this is 0
        // then and grows with the tilt. The torque is in proportion to it.
        const float d = std::clamp(DotProduct(m_matrix.right, n), -1.0f, 1.0f);
        const CVector centre = Multiply3x3(m_matrix, m_centreOfMass);
        ApplyTurnForce(m_matrix.at * (d * (fullControl ? -0.07f : -0.1f) * m_turnMass * step),
                       centre + m_matrix.right);
        if (fullControl)
            m_bikeFlags &= static_cast<uint8_t>(~BIKE_FLAG_ON_STAND);
    }

    // 28. Wheelie and nose-down hold, and the front wheel's steer torque.
    if (status == VEHICLE_STATUS_PLAYER) {
        const bool front = m_wheelContactTimer[0] > 0.0f || m_wheelContactTimer[1] > 0.0f;
        const bool rear = m_wheelContactTimer[2] > 0.0f || m_wheelContactTimer[3] > 0.0f;
        const float speed = m_moveSpeed.Magnitude();
        const CVector centre = Multiply3x3(m_matrix, m_centreOfMass);
        float factor = 0.0f;
        if (!front && rear && m_matrix.up.z > 0.0f) {
            // The error between the wanted nose height and the present one. Past 0.15 the pull
            // fades and is gone at 0.3; on the other side it fades from -0.08 to nothing at -0.15.
            // An error of 0.2 acts as 0.1, so a bike far off the balance point is let go.
            float e = Column(*this, 12) - m_matrix.up.z;
            if (e > 0.15f)
                e = std::max(0.3f - e, 0.0f);
            else if (e < -0.08f)
                e = std::min(-0.15f - e, 0.0f);
            // The hold grows with speed up to 0.1 and is absent at a standstill, so a stopped bike
            // cannot balance on one wheel.
            factor = std::min(speed, 0.1f);
            ApplyTurnForce(m_matrix.at * (m_turnMass * step * 0.5f * e * Column(*this, 15) * factor),
                           centre + m_matrix.up);
        } else if (front && !rear && m_matrix.up.z < 0.0f) {
            // The same idea on the front wheel, but with even limits: full up to 0.15 either way,
            // gone at 0.3. The speed factor here reaches its most, 0.5, at a speed of 0.2.
            float e = Column(*this, 13) - m_matrix.up.z;
            if (e > 0.15f)
                e = std::max(0.3f - e, 0.0f);
            else if (e < -0.15f)
                e = std::min(-0.3f - e, 0.0f);
            factor = std::min(speed * 5.0f, 1.0f) * 0.5f;
            ApplyTurnForce(m_matrix.at * (m_turnMass * step * e * Column(*this, 16) * factor), centre + m_matrix.up);
        }
        // The factor is above 0 only if one of the two holds ran on a moving bike, so this
        // steering torque belongs to riding on one wheel.
        if (factor > 0.0f)
            ApplyTurnForce(m_matrix.right * (factor * step * m_frontWheelSteer * Column(*this, 14) * m_turnMass),
                           centre + m_matrix.up);
    }
}

// Shifts the centre of mass along the bike and, where the state of the wheels allows it, adds a
// pitch torque. The sign of the input picks the columns: 2 and 3 for leaning forward, 4 and 5 for
// leaning back.
void CBike::ApplyRiderLean()
{
    const tHandlingData& h = *m_handling;
    const float input = m_pitchInput;
    const bool forward = input > 0.0f;
    // Worked out from the handling's own value each time, so the shift does not add up over the
    // steps.
    m_centreOfMass.y = h.m_centreOfMass.y + input * Column(*this, forward ? 2 : 4);
    const bool onGround = m_linesOnGround > 0;
    // Leaning forward turns the bike only in the air. Leaning back also works on the ground,
    // unless brake or handbrake is on. The ground count is the one from the last wheel step.
    if (forward ? onGround : (onGround && (m_brakePedal > 0.0f || GetFlag(kBikeFlagHandbrake))))
        return;
    // A positive input gives a negative force at the front, which lowers the nose. The speed
    // factor stops growing at 0.1, and a standing bike gets no torque.
    float t = -input * m_turnMass * Column(*this, forward ? 3 : 5) * std::min(m_moveSpeed.Magnitude(), 0.1f);
    // Pulling the nose up needs throttle: without gas 30 percent of the torque is left on model
    // 468 and 50 percent on the others; full gas gives all of it.
    if (!forward)
        t *= m_modelIndex == 468 ? m_gasPedal * 0.7f + 0.3f : m_gasPedal * 0.5f + 0.5f;
    const CVector point = Multiply3x3(m_matrix, CVector(m_centreOfMass.x, -m_centreOfMass.y, m_centreOfMass.z));
    ApplyTurnForce(m_matrix.at * (t * CTimer::GetTimeStep()), point + m_matrix.up);
}

// Works in a fixed order: ratios, springs, contact speeds, dampers, drive, contact timers, steer,
// then the tyre forces. Each stage uses what the ones before it left, down to the springs and
// dampers having already changed the bike's speed.
void CBike::ProcessSuspensionAndWheels(const CVector& /*speedBefore*/)
{
    const tHandlingData& h = *m_handling;
    const float step = CTimer::GetTimeStep();
    const uint8_t status = GetStatus();
    const CColModel* col = GetColModel();
    if (!col || !col->lines || col->numLines < kBikeLines)
        return;
    float forward = DotProduct(m_moveSpeed, m_matrix.up);

    // 12. Hit fractions become spring ratios: 1 fully extended, 0 fully compressed.
    CVector points[kBikeLines];
    CVector dirs[kBikeLines];
    for (int32_t i = 0; i < kBikeLines; ++i) {
        float& ratio = m_wheelRatio[i];
        const float travel = m_suspensionTravel[i];
        // Part of the line lies outside the spring's travel. With a length of 0.5 and a travel of
        // 0.2, k is 0.4: a hit at 0.8 becomes 0.5, one at 0.6 becomes 0, and a nearer one goes
        // negative. It is done in place, so a second pass would spoil the value.
        if (travel > 0.0f && m_lineLength[i] > 0.0f && ratio < 1.0f) {
            const float k = travel / m_lineLength[i];
            ratio = (ratio - (1.0f - k)) / k;
        }
        const uint8_t tyre = m_tyreStatus[i / 2];
        // In tyre state 2 the wheel's lines count as touching nothing, so it gets no spring and no
        // fresh contact.
        if (tyre == 2) {
            ratio = 1.0f;
        } else if (tyre == 1 && ratio < 1.0f && travel > 0.0f) {
            // A burst tyre sits lower because its ratio is raised. Odd lines get this each step;
            // even ones by a draw that succeeds each time at low speed and about 72 percent of the
            // time at a speed of 1 (100 out of 138), which makes the wheel rattle.
            const bool bump = (i % 2) != 0 || static_cast<int32_t>(BikeRandomFraction() *
                                                                  (static_cast<int32_t>(std::fabs(forward) * 40.0f) + 98)) < 100;
            if (bump)
                ratio = std::min(ratio + (m_lineLength[i] - travel) * 0.3f / travel, 1.0f);
        }
        dirs[i] = Multiply3x3(m_matrix, col->lines[i].p1 - col->lines[i].p0);
        dirs[i].Normalise();
        // Points are relative to the bike's position. A line without a hit uses its lower end, so
        // that a speed can be worked out for it as well.
        points[i] = ratio < 1.0f ? m_wheelContacts[i].point - GetPosition() : Multiply3x3(m_matrix, col->lines[i].p1);
    }

    // 13. Springs, and the ground's effect kinds.
    m_wheelSurfaceFx[0] = m_wheelSurfaceFx[1] = 0;
    m_wheelMarkFlags[2] = m_wheelMarkFlags[3] = 0;
    for (int32_t i = 0; i < kBikeLines; ++i) {
        if (!(m_wheelRatio[i] < 1.0f))
            continue;
        CColPoint& contact = m_wheelContacts[i];
        // The bias splits the spring force between front and rear; a bias of 0.6 leaves 0.4 for
        // the rear lines.
        const float bias = i < 2 ? h.m_suspensionBias : 1.0f - h.m_suspensionBias;
        // On ground that is not too steep the contact normal goes into the spring force. Against
        // steeper faces just the line's direction is used.
        if (contact.normal.z > 0.35f)
            ApplySpringForce(dirs[i], points[i], contact.normal, h.m_suspensionForce, m_wheelRatio[i], bias);
        else
            ApplySpringForceAlongLine(dirs[i], points[i], h.m_suspensionForce, m_wheelRatio[i], bias);
        const int32_t surface = contact.surfaceB;
        const int32_t w = i / 2;
        if (surface == 2 || surface == 4 || (w == 1 && surface == 34)) {
            m_wheelSurfaceFx[w] = 1;
        } else if (surface == 18 || surface == 33) {
            m_wheelSurfaceFx[w] = 2;
            // Index 2 + w puts the rear wheel's flag in slot 3, the one AddRearTyreMarks reads.
            m_wheelMarkFlags[2 + w] = 1;
        }
    }

    // 14. Contact speeds and dampers.
    const auto contactSpeed = [&](int32_t i) {
        // Speed is measured against whatever vehicle or object carries the line. On a moving truck
        // a standing bike thus has no speed to damp or grip against.
        CVector speed = GetSpeed(points[i]);
        if (CEntity* ground = m_groundEntity[i])
            if (ground->IsVehicle() || ground->IsObject())
                speed -= static_cast<CPhysical*>(ground)->GetSpeed(m_groundContactOffset[i]);
        return speed;
    };
    CVector speeds[kBikeLines];
    // All speeds are taken before the first damper acts, so no damper sees the effect of another
    // and their order does not matter.
    for (int32_t i = 0; i < kBikeLines; ++i)
        speeds[i] = contactSpeed(i);
    for (int32_t i = 0; i < kBikeLines; ++i) {
        if (!(m_wheelRatio[i] < 1.0f))
            continue;
        const CVector& n = m_wheelContacts[i].normal;
        ApplyWheelDampening(n.z > 0.35f ? -n : dirs[i], points[i], speeds[i], h.m_suspensionDamping);
    }
    for (int32_t i = 0; i < kBikeLines; ++i) {
        // Measured again, because the dampers changed the motion and the tyre forces need the new
        // values. This is the last use of the ground entities, so their references are dropped in
        // the same loop.
        speeds[i] = contactSpeed(i);
        if (m_groundEntity[i])
            m_groundEntity[i]->UnregisterReference(&m_groundEntity[i]);
        m_groundEntity[i] = nullptr;
    }

    // 15. Drive.
    if (GetFlag(kBikeFlagThrottleCut))
        m_gasPedal = 0.0f;
    forward = DotProduct(m_moveSpeed, m_matrix.up);
    // The rear lines alone count here, as the drive goes to the rear wheel.
    const int32_t driveOnGround = m_wheelContactTimer[2] > 0.0f || m_wheelContactTimer[3] > 0.0f ? 1 : 0;
    float drive = m_handling->m_transmission.CalculateDriveForce(m_gasPedal, m_currentGear, forward, m_driveInertia[0],
                                                                 m_driveInertia[1], driveOnGround, 0);
    drive /= m_forceScale;

    // 16. Brake and traction shares of the two wheels.
    const bool even = status != VEHICLE_STATUS_PLAYER && status != VEHICLE_STATUS_REMOTE &&
                      (h.m_handlingFlags & 8u);
    // The two shares add up to 2, so an even split is 1 and 1. A brake bias of 0.6 gives 1.2 in
    // front and 0.8 at the rear.
    const float brakeFront = even ? 1.0f : 2.0f * h.m_brakeBias;
    const float brakeRear = even ? 1.0f : 2.0f * (1.0f - h.m_brakeBias);
    const float tractionFront = even ? 1.0f : 2.0f * h.m_tractionBias;
    const float tractionRear = even ? 1.0f : 2.0f - tractionFront;
    const float brakeForce = m_brakePedal * h.m_brakeDecel * step;

    // 17. Which lines touch.
    m_linesOnGround = 0;
    CVector normal(0.0f, 0.0f, 0.0f);
    int32_t touching = 0;
    // Last step's rear contact moves to slot 1 before the loop works out the new one.
    m_rearOnGround[1] = m_rearOnGround[0];
    m_rearOnGround[0] = 0;
    for (int32_t i = 0; i < kBikeLines; ++i) {
        // A touch sets the timer to 4 and it runs down with the time step, so a wheel counts as on
        // the ground for a moment after it lifts.
        if (m_wheelRatio[i] < 1.0f)
            m_wheelContactTimer[i] = 4.0f;
        else
            m_wheelContactTimer[i] = std::max(m_wheelContactTimer[i] - step, 0.0f);
        if (m_wheelContactTimer[i] > 0.0f) {
            normal += m_wheelContacts[i].normal;
            ++touching;
            if (i >= 2)
                m_rearOnGround[0] = 1;
        }
    }
    // Counts wheels and not lines, so the result is 0, 1 or 2.
    m_linesOnGround = static_cast<uint8_t>((m_wheelContactTimer[0] > 0.0f || m_wheelContactTimer[1] > 0.0f) +
                                           (m_wheelContactTimer[2] > 0.0f || m_wheelContactTimer[3] > 0.0f));
    if (touching) {
        normal.Normalise();
        // Contacts facing well against the bike's own up axis are turned round, so the stored
        // normal does not point down through the bike.
        if (DotProduct(normal, m_matrix.at) < -0.5f)
            normal = -normal;
        m_groundNormal = normal;
    } else {
        // In the air the world's up takes over, and the uprighting torque then levels the bike to
        // the horizon.
        m_groundNormal = CVector(0.0f, 0.0f, 1.0f);
    }

    // 18. The wheels. The front's steer is what its grip allows at this speed.
    const float t = m_tractionScale * 0.004f * h.m_tractionMult * 0.25f;
    const bool frontOn = m_wheelContactTimer[0] > 0.0f || m_wheelContactTimer[1] > 0.0f;
    const bool rearOn = m_wheelContactTimer[2] > 0.0f || m_wheelContactTimer[3] > 0.0f;
    const bool parked = (m_bikeFlags & BIKE_FLAG_ON_STAND) && status != VEHICLE_STATUS_PLAYER &&
                        !(m_bikeFlags & BIKE_FLAG_UPRIGHT_ASSIST);
    if (parked) {
        m_frontWheelSteer = std::min(m_frontWheelSteer + 0.02617994f * step, kBikeStandSteer);
    } else if (std::fabs(m_moveSpeed.x) < 0.01f && std::fabs(m_moveSpeed.y) < 0.01f && m_steerAngle == 0.0f) {
        // Nearly at rest and with no steering, the bars swing back to the middle by 4 percent per
        // unit of time.
        m_frontWheelSteer *= std::pow(0.96f, step);
    } else {
        float limit = 1.0f;
        if (forward > 0.01f && frontOn && status == VEHICLE_STATUS_PLAYER && h.m_steeringLock > 0.0f) {
            // Works on a copy, so that setting the tyre surface for the friction lookup leaves the
            // stored contact alone.
            CColPoint tyre = m_wheelContacts[m_wheelRatio[0] < m_wheelRatio[1] ? 0 : 1];
            tyre.surfaceA = kBikeSurfaceTyre;
            float g = t * CSurfaceTable::GetSurfaceFriction(tyre) * 4.0f * Column(*this, 9);
            const int32_t group = CSurfaceTable::GetSurfaceGroup(tyre.surfaceB);
            if (group == 3 || group == 4)
                g *= Column(*this, 10);
            // The angle whose sideways demand the grip can meet falls with the square of the
            // speed. With g 0.02 and a speed of 0.5 the asin of 0.08 is 0.08 radians; over a lock
            // of 35 degrees (0.611) the limit is 0.13.
            limit = std::asin(std::min(g / (forward * forward), 1.0f)) / (h.m_steeringLock * kBikeDegrees);
            // Steering whose sign matches the current lean state is allowed twice the angle, so
            // 0.13 becomes 0.26, still capped at full lock.
            if (m_steerAngle * m_leanState > 0.0f)
                limit *= 2.0f;
            limit = std::min(limit, 1.0f);
        }
        m_frontWheelSteer = m_steerAngle * limit;
    }

    // Each wheel uses the more compressed of its lines, else the one that touched last.
    const auto wheelAxes = [&](int32_t w, CVector& fwd, CVector& side) {
        const int32_t a = 2 * w, b = 2 * w + 1;
        const int32_t line = m_wheelRatio[a] != m_wheelRatio[b]          ? (m_wheelRatio[a] < m_wheelRatio[b] ? a : b)
                             : m_wheelContactTimer[a] >= m_wheelContactTimer[b] ? a
                                                                                : b;
        // A contact that was never filled has a zero normal, which would give no usable side axis;
        // the bike's up axis stands in for it.
        const CVector n = m_wheelContacts[line].normal.MagnitudeSqr() > 0.0f ? m_wheelContacts[line].normal : m_matrix.at;
        const float steer = w == 0 ? m_frontWheelSteer : 0.0f;
        fwd = Multiply3x3(m_matrix, CVector(-std::sin(steer), std::cos(steer), 0.0f));
        // Taking out the part along the normal lays the rolling direction in the ground plane, so
        // drive and brake do not push into the ground or off it.
        fwd -= n * DotProduct(fwd, n);
        fwd.Normalise();
        side = CrossProduct(fwd, n);
        side.Normalise();
        return line;
    };
    const auto frontWheel = [&]() {
        if (!frontOn) {
            // In the air the front wheel loses 5 percent of its spin per step, whatever the step's
            // length.
            m_wheelSpeed[0] *= 0.95f;
            m_wheelRotation[0] += m_wheelSpeed[0];
            return;
        }
        CVector fwd, side;
        const int32_t line = wheelAxes(0, fwd, side);
        CColPoint tyre = m_wheelContacts[line];
        tyre.surfaceA = kBikeSurfaceTyre;
        float grip = t * CSurfaceTable::GetSurfaceFriction(tyre) * tractionFront;
        if (m_tyreStatus[0] == 1)
            grip *= 0.4f;
        float lateral = 1.0f;
        // While the brake wobble runs, the front holds less sideways: 0.7 on group 2, 0.9 on
        // groups 1 and 3.
        if (m_wobblePhase > 0.0f) {
            const int32_t group = CSurfaceTable::GetSurfaceGroup(tyre.surfaceB);
            lateral = group == 1 ? 0.9f : group == 2 ? 0.7f : group == 3 ? 0.9f : 1.0f;
        }
        ProcessBikeWheel(fwd, side, speeds[line], points[line], 2, 0, 0.0f, brakeForce * brakeFront, grip, lateral,
                         m_wheelState[0], rearOn ? 0 : 2, m_tyreStatus[0]);
        // In sand at low sideways speed the front's spinning and skidding states are turned back
        // to normal; ApplySandDrag sets this mark earlier in the step.
        if (m_slowInSand && (m_wheelState[0] == WHEEL_STATE_SPINNING || m_wheelState[0] == WHEEL_STATE_SKIDDING))
            m_wheelState[0] = WHEEL_STATE_NORMAL;
    };
    const auto rearWheel = [&]() {
        if (!rearOn) {
            // In the air the rear spins up under drive and down without it.
            m_wheelSpeed[1] = std::clamp(m_wheelSpeed[1] + (drive > 0.0f ? -0.2f : 0.1f), -2.0f, 2.0f);
            // Spin is negative when rolling forward, so drive takes it downwards, and it is held
            // within 2 either way.
            m_wheelRotation[1] += m_wheelSpeed[1];
            return;
        }
        CVector fwd, side;
        const int32_t line = wheelAxes(1, fwd, side);
        CColPoint tyre = m_wheelContacts[line];
        tyre.surfaceA = kBikeSurfaceTyre;
        float grip = t * CSurfaceTable::GetSurfaceFriction(tyre) * tractionRear;
        if (m_tyreStatus[1] == 1)
            grip *= 0.4f;
        float brake = brakeForce * brakeRear;
        float wheelDrive = drive;
        if (GetFlag(kBikeFlagHandbrake)) {
            m_tractionBoost = 1.0f;
            // Far more force than the pedal share would give, 12000 per unit of time, which is
            // meant to stop the wheel outright. Drive is cut and any saved-up traction boost is
            // lost.
            brake = step / 1.6666666f * 20000.0f;  // locked
            wheelDrive = 0.0f;
        } else if (m_burnout) {
            // The bike pivots on its front wheel by the steer.
            ApplyTurnForce(m_matrix.right * (0.0007f * m_turnMass * m_steerAngle * step), points[line]);
            // With no grip and no brake the rear spins freely under drive. The front still gets
            // its brake share, which keeps the bike on the spot.
            grip = 0.0f;
            brake = 0.0f;
        } else {
            grip *= m_tractionBoost;
        }
        ProcessBikeWheel(fwd, side, speeds[line], points[line], 2, 1, wheelDrive, brake, grip, 1.0f, m_wheelState[1],
                         0, m_tyreStatus[1]);
        // Holding a burnout saves up extra grip for the start: 500 units of time take the boost
        // from 1 to 1.5, and 3 is the most. It acts once the burnout ends, then fades by half a
        // percent per unit.
        if (m_burnout && m_wheelState[1] == WHEEL_STATE_SPINNING)
            m_tractionBoost = std::min(m_tractionBoost + 0.001f * step, 3.0f);
        else if (m_tractionBoost > 1.0f)
            m_tractionBoost = 1.0f + (m_tractionBoost - 1.0f) * std::pow(0.995f, step);
        if (m_wheelState[1] == WHEEL_STATE_SPINNING && m_gasPedal < 0.0f)
            m_wheelState[1] = WHEEL_STATE_NORMAL;
    };
    // This handling bit lets the rear wheel act first. The contact speeds were measured for both
    // beforehand, so neither call gets speeds changed by the other.
    if (h.m_handlingFlags & 0x800000u) {
        rearWheel();
        frontWheel();
    } else {
        frontWheel();
        rearWheel();
    }
}

void CBike::ApplySandDrag()
{
    m_slowInSand = 0;
    bool sand = false;
    // One line touching a surface of group 4 is enough for the drag.
    for (int32_t i = 0; i < kBikeLines; ++i)
        sand = sand || (m_wheelRatio[i] < 1.0f && CSurfaceTable::GetSurfaceGroup(m_wheelContacts[i].surfaceB) == 4);
    if (!sand)
        return;
    // Motion along the bike's own up axis is left out, so the drag does not hold back bounces or
    // falls.
    CVector drag = m_moveSpeed - m_matrix.at * DotProduct(m_moveSpeed, m_matrix.at);
    if (m_gasPedal > 0.3f) {
        // Under more than 0.3 gas the forward part is spared too and just the sideways slide is
        // slowed, so the bike can still pull itself through.
        drag -= m_matrix.up * DotProduct(drag, m_matrix.up);
        m_slowInSand = drag.Magnitude() < 0.3f;
    }
    // Takes 2 percent of the remaining speed per unit of time.
    ApplyMoveForce(drag * (-m_mass * 0.02f * CTimer::GetTimeStep()));
}

// Gives the lean that is drawn and does not turn the body. It follows cornering when ridden, the
// stand when parked, and dies away when the bike is free to fall.
void CBike::ProcessLean(const CVector& speedBefore, bool fullControl)
{
    const float step = CTimer::GetTimeStep();
    const float animOffset = 0.0f;  // the rider's lean animation's share
    if (fullControl || (m_bikeFlags & BIKE_FLAG_UPRIGHT_ASSIST)) {
        m_groundRight = CrossProduct(m_matrix.up, m_groundNormal);
        m_groundRight.Normalise();
        float a;
        const float lock = m_handling->m_steeringLock * kBikeDegrees;
        // The sideways change of speed over this step is the pull the rider leans against; its
        // sign picks the side.
        if (m_linesOnGround > 0)
            a = DotProduct(m_moveSpeed - speedBefore, m_groundRight);
        else
            a = lock > 0.0f ? step * (m_steerAngle / lock) * 0.5f * -0.008f : 0.0f;
        // Dividing by the step turns a change of speed into an acceleration. In the air the step
        // cancels out: full steering gives -0.5, a lean of about -0.52 radians. The floor of 0.01
        // guards against a step of zero.
        a /= std::max(step, 0.01f) * 0.008f;
        // Column 6 is the largest sine of the lean, and a burst front tyre cuts it to 40 percent.
        // The clamp also keeps a hard knock from sending asin a value outside its range.
        const float most = Column(*this, 6) * (m_tyreStatus[0] == 1 ? 0.4f : 1.0f);
        a = std::clamp(a, -most, most);
        // Column 8 is the share of the old lean kept per unit of time: the nearer to 1, the slower
        // the lean follows.
        const float f = std::pow(Column(*this, 8), step);
        m_leanState = (std::asin(a) - animOffset) * (1.0f - f) + f * m_leanState;
    } else if (m_bikeFlags & BIKE_FLAG_ON_STAND) {
        const float f = std::pow(0.97f, step);
        m_leanState = m_leanState * f +
                      (1.0f - f) * -(animOffset + std::asin(std::clamp(m_matrix.right.z, -1.0f, 1.0f)) + kBikeStandLean);
    } else {
        // Here the body itself tips over, so the drawn lean fades by 5 percent per unit of time
        // and is not added to the fall.
        m_leanState *= std::pow(0.95f, step);
    }
    m_leanAngle = m_leanState;
}

// 3. Collisions ----------------------------------------------------------------------

void CBike::ProcessCollision()
{
    // The collision step moves the bike this frame; the control step must not again.
    SetFlag(kBikeFlagMovedByCollision, true);
    CPhysical::ProcessCollision();
}

// Tests the body and the four wheel lines together. Line hits go into the bike's members, and the
// count returned covers body contacts, so 0 can come back although a wheel found ground.
int32_t CBike::ProcessEntityCollision(CEntity* other, CColPoint* points)
{
    if (GetStatus() != VEHICLE_STATUS_AI)
        SetFlag(VEHICLE_FLAG_COLLISION_PROCESSED, true);
    CColModel* mine = GetColModel();
    CColModel* theirs = other->GetColModel();
    if (!mine || !theirs)
        return 0;
    // Wheel lines are not tested against a ped, so the suspension does not stand on people; the
    // body still collides with them.
    const bool lines = !m_physicalFlags.skipLineCollision && !m_physicalFlags.beingShifted && !other->IsPed() &&
                       mine->numLines >= kBikeLines;
    CColPoint lineContacts[16];
    float fractions[16];
    // Seeded with the nearest hit so far, so each entity is compared with what earlier ones in the
    // same pass left. Entries past the bike's lines stay at 1, no hit.
    for (int32_t i = 0; i < 16; ++i)
        fractions[i] = i < kBikeLines ? m_wheelRatio[i] : 1.0f;
    const int32_t count = CCollision::ProcessColModels(m_matrix, *mine, other->m_matrix, *theirs, points,
                                                       lines ? lineContacts : nullptr, lines ? fractions : nullptr);
    bool lineHit = false;
    if (lines) {
        // The |= does not stop at the first hit, so each line gets its chance to store a contact.
        for (int32_t i = 0; i < kBikeLines; ++i)
            lineHit |= TakeWheelLineContact(other, fractions[i], lineContacts[i], m_wheelRatio[i], m_wheelContacts[i],
                                            m_groundEntity[i], m_groundContactOffset[i]);
    }
    if (count == 0 && !lineHit)
        return 0;
    RecordCollision(other);
    // The contact is noted on both sides, but just for kinds that derive from CPhysical, which the
    // cast needs.
    if (other->IsVehicle() || other->IsPed() || other->IsObject())
        static_cast<CPhysical*>(other)->RecordCollision(this);
    if (other->IsBuilding() || other->m_flags.isStatic || other->m_flags.neverMoves)
        m_flags.hitFixedThisStep = 1;
    return count;
}

// Uses one impulse in two ways: scaled by mass to decide whether the riders are thrown, and
// unscaled for the loss of health.
void CBike::ProcessCollisionDamage()
{
    const float impulse = m_damageImpulse;
    if (!(impulse > 0.0f) || !(m_mass > 0.0f) || !GetFlag(VEHICLE_FLAG_CAN_BE_DAMAGED))
        return;
    const uint8_t status = GetStatus();
    // An impulse of 50 on a mass of 200 gives 200, or 130 under the player. The value for health
    // does not depend on the mass and is halved for the player.
    float q = impulse * 800.0f / m_mass;
    if (status == VEHICLE_STATUS_PLAYER)
        q *= 0.65f;
    else if (status == VEHICLE_STATUS_AI && m_createdBy == 2)
        q *= 0.4f;
    float d = status == VEHICLE_STATUS_PLAYER ? impulse * 0.5f : impulse;
    if (d > 20.0f)
        m_bikeFlags &= static_cast<uint8_t>(~BIKE_FLAG_ON_STAND);

    // Riders: a hard knock, by how it meets the bike, throws them off.
    if (m_driver && m_driver->m_state == PED_STATE_DRIVING && q > 10.0f) {
        const CVector& n = m_damageNormal;
        const float h = std::fabs(DotProduct(n, m_matrix.up));
        const float up = DotProduct(n, m_matrix.at);
        const float m = h > 0.85f ? up : 0.0f;
        const float l = h > 0.85f ? 0.6f + 7.0f * m * m : 0.6f;
        const bool bmx = m_modelIndex == 468;
        // Weighs the knock by direction. A pure side hit counts 0.45, so 200 becomes 90 and the
        // rider stays. Nearly head-on the weight rises with the upward part: 0.9 forward and 0.43
        // up give about 1.7, so 200 becomes some 345 and passes the 125 limit. Model 468 takes
        // frontal hits more lightly.
        q *= -std::min(up, 0.0f) * 1.5f + (bmx ? 0.0375f : 0.05f) * std::max(up, 0.0f) + h * (bmx ? 0.65f * l : l) +
             std::fabs(DotProduct(n, m_matrix.right)) * 0.45f;
        if (q > 125.0f) {
            const uint8_t side = DotProduct(n, m_matrix.right) > 0.0f ? 1 : 3;
            for (CPed* rider : {m_driver, m_passengers[0]}) {
                if (!rider)
                    continue;
                rider->ApplyDamage(m_damageEntity, BIKE_KNOCK_OFF_COLLISION, 0, side, q * 0.05f);
                // The damage may already have parted the rider from the bike, so he is knocked off
                // only if he is still on it.
                if (rider->m_vehicle == this)
                    KnockOffRider(this, BIKE_KNOCK_OFF_COLLISION, side, rider, false);
            }
        }
    }

    // Health.
    if (d > 25.0f && status != VEHICLE_STATUS_WRECKED) {
        // The first 25 cost nothing, so small bumps leave the health alone.
        d = (d - 25.0f) * m_handling->m_collisionDamageMult;
        CEntity* culprit = m_damageEntity;
        if (d > 5.0f && m_driver && culprit && culprit->IsVehicle() && static_cast<CVehicle*>(culprit)->m_driver)
            m_driver->Say(kBikeCommentKnocked);
        const bool reduced = GetFlag(kBikeFlagReducedDamage);
        // From a scaled hit of 40 a bike loses 10, the player's own 20, and one hit by the local
        // player's vehicle about 26.7. With the reduced flag it is 6.7 for the player and 3.3 for
        // others.
        float loss = d * 0.25f;
        if (status == VEHICLE_STATUS_PLAYER)
            loss = reduced ? d / 6.0f : d * 0.5f;
        else if (reduced)
            loss = d / 12.0f;
        else if (culprit && culprit == GetLocalPlayerVehicle())
            loss = d / 1.5f;
        const float before = m_health;
        m_health -= loss;
        // One hit does not bring the health to zero or below. It stops at 1, which is under 250,
        // so the bike burns first and ProcessControl blows it up later.
        if (before > 0.0f && m_health <= 0.0f)
            m_health = 1.0f;
        // Runs on the first drop below 250 only, as the flag is then set; later hits neither
        // restart the countdown nor change who is blamed.
        if (m_health < 250.0f && !(m_bikeFlags & BIKE_FLAG_BURNING)) {
            m_bikeFlags |= BIKE_FLAG_BURNING;
            m_burnTimer = 0;
            if (m_damageCulprit)
                m_damageCulprit->UnregisterReference(&m_damageCulprit);
            m_damageCulprit = m_damageEntity;
            if (m_damageCulprit)
                m_damageCulprit->RegisterReference(&m_damageCulprit);
        }
    }
}

// 4. Water and tyres -----------------------------------------------------------------

void CBike::ProcessBuoyancy()
{
    CVector point, force;
    // Without any water force the in-water flag is cleared and nothing else changes.
    if (!gBuoyancy.ComputeWaterForces(this, point, force, m_buoyancy)) {
        m_physicalFlags.isInWater = 0;
        return;
    }
    const float step = CTimer::GetTimeStep();
    ApplyMoveForce(force);
    ApplyTurnForce(force, point);
    // Compares the water's upward force with the bike's mass times 0.008 over the step, so values
    // at different frame rates can be held against the same limits. The floor on the step avoids
    // dividing by zero.
    const float l = force.z / (std::max(step, 0.01f) * m_mass * 0.008f);
    // The deeper the bike, the stronger the drag: at a level of 1 it keeps 95 percent of its speed
    // and spin per unit of time.
    const float keep = std::pow(1.0f - 0.05f * l, step);
    m_moveSpeed *= keep;
    m_turnSpeed *= keep;
    bool anyLineFree = false;
    for (float ratio : m_wheelRatio)
        anyLineFree |= ratio == 1.0f;
    // Between 0.4 and 0.8 the bike counts as in water only if a wheel line has no ground, so
    // riding through shallows does not throw the riders.
    if (l > 0.8f || (l > 0.4f && anyLineFree)) {
        m_physicalFlags.isInWater = 1;
        // Limits sinking to 0.1 and leaves upward motion alone.
        m_moveSpeed.z = std::max(m_moveSpeed.z, -0.1f);
        for (CPed* rider : {m_driver, m_passengers[0]}) {
            if (!rider)
                continue;
            // The stay-on flag spares riders who are not players; a player comes off either way.
            if (rider->IsPlayer() || !(m_bikeFlags & BIKE_FLAG_STAY_ON_IN_WATER))
                KnockOffRider(this, BIKE_KNOCK_OFF_WATER, 0, rider, false);
        }
    } else {
        m_physicalFlags.isInWater = 0;
    }
}

// As a car's: the no-bullet-panels flag holds off only the random bursts of body shots.
void CBike::BurstTyre(uint8_t position, bool push)
{
    const int32_t wheel = position == kBikeTyreFront ? 0 : position == kBikeTyreRear ? 1 : -1;
    // Positions other than the two tyres are ignored, and a tyre that is already damaged does not
    // burst again.
    if (wheel < 0 || m_tyreStatus[wheel] != 0)
        return;
    m_tyreStatus[wheel] = 1;
    DMAudio::Instance().QueueEntitySound(m_audioEntity, kBikeSoundTyreBurst, 0.0f);
    if (GetStatus() == VEHICLE_STATUS_AI) {
        // The on-rails step skips the wheel code, where a burst tyre loses grip and sinks, so the
        // bike changes to the status that runs full physics.
        SetStatus(VEHICLE_STATUS_AI_HIT);
        InitTimers();
    }
    if (push) {
        // Two separate draws between -0.02 and 0.02, one for a sideways shove and one for a twist,
        // so the bike may swerve to either side.
        const float r1 = -0.02f + 0.04f * BikeRandomFraction();
        const float r2 = -0.02f + 0.04f * BikeRandomFraction();
        ApplyMoveForce(m_matrix.right * (m_mass * r1));
        ApplyTurnForce(m_matrix.right * (m_turnMass * r2), m_matrix.up);
    }
}
