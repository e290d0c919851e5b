// Flight control: the pad turned into the forces and torques that fly a four-wheeled
// vehicle.
//  1. Inputs and helpers
//  2. The fixed wing (thrust, drift, yaw, roll, levelling, pitch, lift, damping, limits)
//  3. The rotor (damping, lift, levelling, inputs, drift, yaw, damping)
//
// Every constant comes from the flying handling record; value k of the record is
// m_values[k - 1]. Forces are per step (× mass × time step) unless a step says not.
// Stateless: only the move and turn speeds change.

#include "src/vehicles/Flying.h"

#include <algorithm>
#include <cmath>

#include "src/core/HookRegistry.h"
#include "src/core/Pad.h"
#include "src/core/Timer.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/vehicles/Vehicle.h"
#include "streaming/ColModel.h"

CFlyingControlServices gFlyingControlServices;
GAME_HOOK_TABLE("CFlyingControlServices", CFlyingControlServices, gFlyingControlServices, touchSwitchesBothOn);

namespace {

// 1. Inputs and helpers ----------------------------------------------------------------

constexpr float kFlightPi = 3.14159265f;

// A second-stick axis that is pushed replaces the first stick's, unless both touch
// switches keep the second stick for the camera.
bool FlightSecondStickAllowed()
{
    return !(gFlyingControlServices.touchSwitchesBothOn && gFlyingControlServices.touchSwitchesBothOn());
}

bool FlightSecondStickPushed(int16_t axis) { return std::abs(axis) > 1 && FlightSecondStickAllowed(); }

float FlightThrottle(CPad& pad) { return static_cast<float>(pad.GetButton16() - pad.GetButton14()) / 255.0f; }

float FlightLookSide(CPad& pad) { return pad.GetLookLeft() ? -1.0f : pad.GetLookRight() ? 1.0f : 0.0f; }

// A per-step damping base raised to the time step; a base that is not a number or is
// negative (a bad handling line) damps nothing.
float FlightDamp(float base, float step)
{
    const float value = std::pow(base, step);
    return std::isfinite(value) && base >= 0.0f ? value : 1.0f;
}

float FlightClampSym(float value, float limit) { return std::max(-limit, std::min(value, limit)); }

bool FlightFinite(const CVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The stick's diagonal reaches the same deflection as its axes: the angle folded into
// the quarter around the x axis, and the axes scaled by 1 / cos of it.
float FlightDiagonalScale(float x, float y)
{
    float a = std::atan2(y, x);
    if (a > kFlightPi / 4.0f && a <= 3.0f * kFlightPi / 4.0f)
        a -= kFlightPi / 2.0f;
    else if (a > 3.0f * kFlightPi / 4.0f)
        a -= kFlightPi;
    else if (a > -3.0f * kFlightPi / 4.0f && a < -kFlightPi / 4.0f)
        a += kFlightPi / 2.0f;
    else if (a <= -3.0f * kFlightPi / 4.0f)
        a += kFlightPi;
    return 1.0f / std::cos(a);
}

}  // namespace

// 2. The fixed wing --------------------------------------------------------------------

namespace {

void FlyFixedWing(CVehicle& v, const float* value)
{
    CPad& pad = *CPad::GetPad(0);
    const float s = CTimer::GetTimeStep();
    const float m = v.m_mass;
    const float inertia = v.m_turnMass;
    const CVector right = v.m_matrix.right;
    const CVector fwd = v.m_matrix.up;
    const CVector up = v.m_matrix.at;

    const float x = static_cast<float>(pad.GetSteerAxisX()) / 128.0f;
    float y = static_cast<float>(pad.GetSteerAxisY()) / 128.0f;
    const int16_t rightY = pad.GetRightAxisY();
    if (FlightSecondStickPushed(rightY))
        y = -static_cast<float>(rightY) / 128.0f;
    const float diagonal = FlightDiagonalScale(x, y);
    const float stickX = x * diagonal;
    const float stickY = -y * diagonal;

    const float forwardSpeed = DotProduct(v.m_moveSpeed, fwd);
    const CColModel* col = v.GetColModel();
    const CVector tail = fwd * (col ? col->boundingBox.min.y : 0.0f);

    // Thrust, with a drag that grows with the speed and a stronger brake backwards.
    const float throttle = FlightThrottle(pad);
    const float thrust = forwardSpeed > 0.0f || throttle > 0.0f
                             ? throttle - value[1] * forwardSpeed
                             : std::min(throttle - 8.0f * value[1] * forwardSpeed, 0.0f);
    v.ApplyMoveForce(fwd * (value[0] * thrust * m * s));

    const float drift = DotProduct(v.m_moveSpeed, right);
    v.ApplyMoveForce(right * (value[4] * -drift * std::fabs(drift) * m * s));

    float tailSide = DotProduct(v.GetSpeed(tail), right);
    v.ApplyTurnForce(right * ((value[3] * -tailSide * std::fabs(tailSide) + value[2] * stickX * forwardSpeed) *
                              inertia * s),
                     tail);

    const float roll = stickX + 0.5f * FlightLookSide(pad);
    v.ApplyTurnForce(right * (roll * value[5] * forwardSpeed * inertia * s), up);

    // Wings level themselves; the torque is a restoring spring, not scaled by the step.
    CVector horizon(fwd.y, -fwd.x, 0.0f);
    if (up.z <= 0.0f)
        horizon = -horizon;
    const float levelling = right.z > 0.0f ? -value[6] : value[6];
    v.ApplyTurnForce(right * (levelling * (1.0f - DotProduct(right, horizon)) * (1.0f - std::fabs(fwd.z)) * inertia),
                     up);

    tailSide = DotProduct(v.GetSpeed(tail), up);
    v.ApplyTurnForce(up * ((value[8] * -tailSide * std::fabs(tailSide) + value[7] * stickY * forwardSpeed) *
                           inertia * s),
                     tail);

    // Lift grows with the square of the forward speed and falls with the climb; high up
    // it is capped just under gravity so the plane cannot climb for ever.
    const float climb = DotProduct(v.m_moveSpeed, up) / std::max(v.m_moveSpeed.Magnitude(), 0.01f);
    float lift = forwardSpeed * forwardSpeed * (value[9] - value[10] * climb) * m * s;
    if (lift > 0.008f * m * s && v.GetPosition().z > 50.0f)
        lift = 0.0072f * m * s;
    v.ApplyMoveForce(up * lift);

    const CVector& w = v.m_turnSpeed;
    const float rateRight = DotProduct(w, right);
    const float rateForward = DotProduct(w, fwd);
    const float rateUp = DotProduct(w, up);
    const float d13 = FlightDamp(value[12], s);
    const float d14 = FlightDamp(value[13], s);
    const float d15 = FlightDamp(value[14], s);
    v.m_turnSpeed = Multiply3x3(v.m_matrix, CVector(rateRight * d13, rateForward, rateUp * d15));
    const float rollDamp = rateForward * d14 / (1.0f + value[16] * rateForward * rateForward) - rateForward;
    v.ApplyTurnForce(up * (-rollDamp * inertia), right + Multiply3x3(v.m_matrix, v.m_centreOfMass));

    if (v.m_moveSpeed.MagnitudeSqr() > 2.25f)
        v.m_moveSpeed *= 1.5f / v.m_moveSpeed.Magnitude();
    if (v.m_turnSpeed.MagnitudeSqr() > 0.04f)
        v.m_turnSpeed *= 0.2f / v.m_turnSpeed.Magnitude();
}

// 3. The rotor -------------------------------------------------------------------------

void FlyRotor(CVehicle& v, uint32_t kind, const float* value)
{
    const float s = CTimer::GetTimeStep();
    v.m_moveSpeed *= FlightDamp(value[11], s);
    const uint8_t status = v.GetStatus();
    if (status != VEHICLE_STATUS_PLAYER && status != VEHICLE_STATUS_REMOTE)
        return;

    CPad& pad = *CPad::GetPad(0);
    const float m = v.m_mass;
    const float inertia = v.m_turnMass;
    const CVector right = v.m_matrix.right;
    const CVector fwd = v.m_matrix.up;
    const CVector up = v.m_matrix.at;
    const float z = v.GetPosition().z;

    // Lift set by the throttle, fading above the ceiling; descending counts double.
    const float climb = DotProduct(v.m_moveSpeed, up);
    float throttle = FlightThrottle(pad);
    if (throttle < 0.0f)
        throttle *= 2.0f;
    float lift;
    if (kind == FLIGHT_KIND_SMALL_ROTOR) {
        v.ApplyMoveForce(0.0f, 0.0f, 0.004f * m * s);
        lift = 0.45f + value[0] * throttle - value[1] * climb;
        if (z > 300.0f)
            lift *= 10.0f / (z - 200.0f);
    } else {
        lift = 0.95f + value[0] * throttle - value[1] * climb;
        if (z > 600.0f)
            lift *= 10.0f / (z - 500.0f);
    }
    v.ApplyMoveForce(up * (0.008f * lift * m * s));

    // Self-levelling; upside down it pushes with the full limit.
    const float limit = value[9];
    float levelRight, levelForward;
    if (up.z > 0.0f) {
        levelRight = FlightClampSym(right.z, limit);
        levelForward = FlightClampSym(fwd.z, limit);
    } else {
        levelRight = right.z < 0.0f ? -limit : limit;
        levelForward = fwd.z < 0.0f ? -limit : limit;
    }
    v.ApplyTurnForce(up * (-value[10] * levelRight * inertia * s), right);
    v.ApplyTurnForce(up * (-value[10] * levelForward * inertia * s), fwd);

    float roll = -static_cast<float>(pad.GetSteerAxisX()) / 128.0f;
    float yaw = FlightLookSide(pad);
    const int16_t rightX = pad.GetRightAxisX();
    if (FlightSecondStickPushed(rightX))
        yaw = static_cast<float>(rightX) / 128.0f;
    float pitch = static_cast<float>(pad.GetSteerAxisY()) / 128.0f;
    const int16_t rightY = pad.GetRightAxisY();
    if (FlightSecondStickPushed(rightY))
        pitch = -static_cast<float>(rightY) / 128.0f;
    if (pad.IsButton18Held()) {
        // Hover: lean against the drift instead of following the stick.
        pitch = std::clamp(value[8] * DotProduct(v.m_moveSpeed, fwd), -200.0f, 1.3f);
        roll = std::clamp(value[6] * DotProduct(v.m_moveSpeed, right), -200.0f, 1.3f);
        yaw = 0.0f;
    }
    v.ApplyTurnForce(up * (pitch * value[7] * inertia * s), fwd);
    v.ApplyTurnForce(up * (roll * value[5] * inertia * s), right);

    const float drift = DotProduct(v.m_moveSpeed, right);
    v.ApplyMoveForce(right * (value[4] * -drift * std::fabs(drift) * m * s));
    v.ApplyTurnForce(right * ((value[3] * -drift * std::fabs(drift) + yaw * value[2]) * inertia * s), -fwd);
    v.ApplyTurnForce(fwd * (yaw * value[2] * inertia * s), right);

    const CVector& w = v.m_turnSpeed;
    const float rateRight = DotProduct(w, right);
    const float rateForward = DotProduct(w, fwd);
    const float rateUp = DotProduct(w, up);
    const float d13 = FlightDamp(value[12], s);
    const float d14 = FlightDamp(value[13], s);
    const float d15 = FlightDamp(value[14], s);
    const float yawDamp = FlightDamp(d15 / (1.0f + value[17] * rateUp * rateUp), s);
    v.m_turnSpeed = Multiply3x3(v.m_matrix, CVector(rateRight * d13, rateForward * d14, rateUp * yawDamp));
    const float extra = rateUp * yawDamp - rateUp;
    v.ApplyTurnForce(right * (-extra * inertia), fwd + Multiply3x3(v.m_matrix, v.m_centreOfMass));
}

}  // namespace

void CVehicle::ApplyFlyingControl(uint32_t kind)
{
    if (!m_flyingHandling || kind > FLIGHT_KIND_ROTOR || !(m_mass > 0.0f) || !(m_turnMass > 0.0f))
        return;
    const CVector moveBefore = m_moveSpeed;
    const CVector turnBefore = m_turnSpeed;
    const float* value = m_flyingHandling->m_values;
    if (kind == FLIGHT_KIND_FIXED_WING)
        FlyFixedWing(*this, value);
    else if (kind == FLIGHT_KIND_SMALL_ROTOR || kind == FLIGHT_KIND_ROTOR)
        FlyRotor(*this, kind, value);
    // A record that drives the speeds to infinity or NaN is not flown this frame.
    if (!FlightFinite(m_moveSpeed) || !FlightFinite(m_turnSpeed)) {
        m_moveSpeed = moveBefore;
        m_turnSpeed = turnBefore;
    }
}
