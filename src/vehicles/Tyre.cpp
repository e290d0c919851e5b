// Tyre forces: what one touching wheel does to its vehicle each frame.
//  1. Shared helpers (slide split, automatic brake, the push and its turn)
//  2. Car wheels
//  3. Bike wheels
//  4. Drawn wheel spin
//
// Forces here are per step: the grip limit is the kind's traction times the time step,
// and the result goes straight into the move and turn speeds.

#include <algorithm>
#include <cmath>

#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/vehicles/Tyre.h"
#include "src/vehicles/Vehicle.h"

namespace {

// 1. Shared helpers -------------------------------------------------------------------

enum : int32_t { kTyreModelLightBrake = 441 };  // the small car whose free wheels brake less

// The share of one wheel in a slide: the slide divided among the wheels that touch. A
// kind that reports no touching wheel still gets its whole slide, never a division by 0.
float TyreShare(float speed, int32_t wheelsOnGround)
{
    return speed / static_cast<float>(std::max(wheelsOnGround, 1));
}

float TyreRandomFraction() { return static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f; }

bool TyreGasSpinStatus(const CVehicle& vehicle)
{
    const uint8_t status = vehicle.GetStatus();
    return status == VEHICLE_STATUS_PLAYER || status == VEHICLE_STATUS_GAS_SPIN;
}

// The brake of a wheel that rolls with neither gas nor brake: a small drag so that a
// car left alone comes to rest. It grows with the tyre factor and falls with mass.
float TyreAutoBrake(const CVehicle& vehicle, bool bikeWheel)
{
    const float factor = gHandlingMgr.m_tyreFactor;
    const float handlingMass = vehicle.m_handling->m_mass;
    float brake = 0.0f;
    if (!bikeWheel) {
        if (vehicle.m_vehicleType == VEHICLE_TYPE_BIKE)
            brake = factor * 0.6f / (handlingMass + 200.0f);
        else if (handlingMass > 0.0f)
            brake = factor / handlingMass;
        if (brake > 500.0f)
            brake *= 0.1f;
        else if (vehicle.m_modelIndex == kTyreModelLightBrake)
            brake *= 0.2f;
        return brake * CTimer::GetTimeStep() / 0.85f;
    }
    if (vehicle.m_vehicleType == VEHICLE_TYPE_BIKE) {
        brake = factor * 0.6f / (handlingMass + 200.0f);
    } else {
        const float mass = vehicle.m_mass > 0.0f ? vehicle.m_mass : 1.0f;
        brake = (vehicle.m_modelIndex == kTyreModelLightBrake && handlingMass >= 500.0f ? factor * 0.2f : factor) /
                mass;
    }
    return brake * CTimer::GetTimeStep() / 1.6666666f;
}

// The forward force of a wheel that is not driven: the slide along it, held by the
// brake; a brake stronger than the grip locks the wheel when it still moves.
float TyreRollingForce(CVehicle& vehicle, float forwardSpeed, int32_t wheelsOnGround, bool braking, float brake,
                       float limit, bool bikeWheel, int32_t& state)
{
    if (forwardSpeed == 0.0f)
        return 0.0f;
    float force = -TyreShare(forwardSpeed, wheelsOnGround);
    float b = brake;
    if (!braking && std::fabs(vehicle.m_gasPedal) < 0.01f)
        b = TyreAutoBrake(vehicle, bikeWheel);
    if (b > limit && std::fabs(forwardSpeed) > 0.005f)
        state = WHEEL_STATE_FIXED;
    else
        force = std::clamp(force, -b, b);
    return force;
}

// The impulse that changes the speed of the contact point by force (a speed change per
// unit mass): the point's effective mass along the force's direction.
CVector TyreContactImpulse(const CVehicle& vehicle, const CVector& force, const CVector& contactPoint)
{
    const float size = force.Magnitude();
    if (!(size > 0.0f))
        return CVector(0.0f, 0.0f, 0.0f);
    const CVector dir = force * (1.0f / size);
    const float arm = CrossProduct(contactPoint, dir).MagnitudeSqr();
    const float invMass = 1.0f / vehicle.m_mass + arm / vehicle.m_turnMass;
    if (!std::isfinite(invMass) || invMass <= 0.0f)
        return CVector(0.0f, 0.0f, 0.0f);
    return dir * (size / invMass);
}

bool TyreForcesUsable(const CVehicle& vehicle)
{
    return vehicle.m_handling && vehicle.m_mass > 0.0f && vehicle.m_turnMass > 0.0f;
}

}  // namespace

// 2. Car wheels ------------------------------------------------------------------------

void CVehicle::ProcessWheel(const CVector& forward, const CVector& right, const CVector& contactSpeed,
                            const CVector& contactPoint, int32_t wheelsOnGround, int32_t wheelIndex,
                            float driveForce, float brake, float grip, int32_t& wheelState, int32_t tyreStatus)
{
    if (!TyreForcesUsable(*this))
        return;
    const float sideSpeed = DotProduct(contactSpeed, right);
    const float forwardSpeed = DotProduct(contactSpeed, forward);
    const bool braking = brake != 0.0f;
    const bool driving = driveForce != 0.0f && !braking;
    const bool skiddingBefore = wheelState != WHEEL_STATE_NORMAL;
    const float tractionLoss = m_handling->m_tractionLoss;
    const float gasFade = 1.0f - 0.2f * std::fabs(m_gasPedal);

    float limit = CTimer::GetTimeStep() * grip;
    if (skiddingBefore) {
        limit *= tractionLoss;
        if (wheelState == WHEEL_STATE_SPINNING && TyreGasSpinStatus(*this))
            limit *= gasFade;
    }
    wheelState = WHEEL_STATE_NORMAL;

    float side = 0.0f;
    if (sideSpeed != 0.0f) {
        side = -TyreShare(sideSpeed, wheelsOnGround);
        if (tyreStatus == WHEEL_TYRE_BURST)
            side += std::min(forwardSpeed, 0.3f) * (0.13f - 0.26f * TyreRandomFraction());
    }

    float fwd;
    if (driving) {
        fwd = driveForce;
        side = std::clamp(side, -limit, limit);
    } else {
        fwd = TyreRollingForce(*this, forwardSpeed, wheelsOnGround, braking, brake, limit, false, wheelState);
    }

    const float sq = fwd * fwd + side * side;
    if (sq > limit * limit) {
        if (wheelState != WHEEL_STATE_FIXED) {
            if (braking) {
                wheelState = WHEEL_STATE_SKIDDING;
            } else {
                const bool fastFront = (wheelIndex == 0 || wheelIndex == 2) && forwardSpeed > 0.15f;
                const float spinShare = fastFront ? 0.6f : 0.3f;
                wheelState = std::fabs(driveForce) > spinShare * limit ? WHEEL_STATE_SPINNING : WHEEL_STATE_SKIDDING;
            }
        }
        float gripFactor = skiddingBefore ? 1.0f : tractionLoss;
        if (wheelState == WHEEL_STATE_SPINNING && !skiddingBefore && TyreGasSpinStatus(*this))
            gripFactor = tractionLoss * gasFade;
        const float scale = limit * gripFactor / std::sqrt(sq);
        fwd *= scale;
        side *= scale;
    }

    if (fwd == 0.0f && side == 0.0f)
        return;
    const CVector push = forward * fwd + right * side;
    CVector turn = push;
    float antiDive = m_handling->m_antiDive;
    if (antiDive > 0.0f) {
        if (!braking)
            antiDive *= 0.5f;
        turn = push - forward * (antiDive * fwd);
    }
    ApplyMoveForce(push * m_mass);
    ApplyTurnForce(TyreContactImpulse(*this, turn, contactPoint), contactPoint);
}

// 3. Bike wheels -----------------------------------------------------------------------

void CVehicle::ProcessBikeWheel(const CVector& forward, const CVector& right, const CVector& contactSpeed,
                                const CVector& contactPoint, int32_t wheelsOnGround, int32_t wheelIndex,
                                float driveForce, float brake, float grip, float sideLimit, int32_t& wheelState,
                                int32_t wheelKind, int32_t tyreStatus)
{
    if (!TyreForcesUsable(*this))
        return;
    const float sideSpeed = DotProduct(contactSpeed, right);
    const float forwardSpeed = DotProduct(contactSpeed, forward);
    const bool braking = brake != 0.0f;
    const float drive = braking ? 0.0f : driveForce;
    const bool driving = drive != 0.0f;
    const bool skiddingBefore = wheelState != WHEEL_STATE_NORMAL;
    const float tractionLoss = m_handling->m_tractionLoss;

    float limit = CTimer::GetTimeStep() * grip;
    if (skiddingBefore)
        limit *= tractionLoss;
    wheelState = WHEEL_STATE_NORMAL;

    float side = 0.0f;
    if (wheelKind != 2 && wheelKind != 3 && sideSpeed != 0.0f) {
        side = -TyreShare(sideSpeed, wheelsOnGround);
        if (tyreStatus == WHEEL_TYRE_BURST)
            side += std::min(forwardSpeed, 0.12f) * (0.05f - 0.1f * TyreRandomFraction());
    }

    float fwd;
    if (driving) {
        fwd = drive;
        side = std::clamp(side, -limit, limit);
    } else {
        fwd = TyreRollingForce(*this, forwardSpeed, wheelsOnGround, braking, brake, limit, true, wheelState);
    }

    const float sq = fwd * fwd + side * side;
    const float gripFactor = skiddingBefore ? 1.0f : tractionLoss;
    if (sq > limit * limit) {
        if (wheelState != WHEEL_STATE_FIXED)
            wheelState = driving && forwardSpeed < 0.2f ? WHEEL_STATE_SPINNING : WHEEL_STATE_SKIDDING;
        const float scale = limit * gripFactor / std::sqrt(sq);
        fwd *= scale;
        side *= scale * std::min(sideLimit, 1.0f);
    } else if (sideLimit < 1.0f) {
        // Within the grip the side force alone gives way, so the bike does not roll over.
        const float sideGrip = limit * sideLimit * gripFactor;
        const float room = sideGrip * sideGrip - fwd * fwd;
        if (room <= 0.0f)
            side = 0.0f;
        else if (side * side > room)
            side = std::copysign(std::sqrt(room), side);
    }

    if (fwd == 0.0f && side == 0.0f)
        return;
    const CVector push = forward * fwd + right * side;
    ApplyMoveForce(push * m_mass);
    const CVector impulse = TyreContactImpulse(*this, push, contactPoint);
    const CVector& axisRight = m_matrix.right;
    const CVector& axisForward = m_matrix.up;
    const float across = DotProduct(impulse, axisRight);
    const float along = DotProduct(contactPoint, axisForward);
    // The sideways part acts at the wheel's line along the bike, so it steers the bike
    // without rolling it; the rear wheel braking or reversing leaves the rest out.
    const bool rearHeld = wheelIndex == 1 && (braking || m_gasPedal < 0.0f);
    if (!rearHeld)
        ApplyTurnForce((impulse - axisRight * across) * 2.0f,
                       contactPoint - axisRight * DotProduct(contactPoint, axisRight));
    ApplyTurnForce(axisRight * across, axisForward * along);
}

// 4. Drawn wheel spin ------------------------------------------------------------------

float CVehicle::GetWheelSpinStep(int32_t wheelState, const CVector& forward, const CVector& contactSpeed,
                                 float wheelRadius)
{
    const float step = CTimer::GetTimeStep();
    if (wheelState == WHEEL_STATE_SPINNING)
        return -1.1f * step;
    if (wheelState == WHEEL_STATE_FIXED || !(wheelRadius > 0.0f))
        return 0.0f;
    return -DotProduct(forward, contactSpeed) / wheelRadius * step;
}
