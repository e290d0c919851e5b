// Suspension and wheel forces: one wheel's contact turned into speed changes of the
// body. Every force scales with the time step (at most 3) and the body's mass; the
// callers run them four times per vehicle per frame.

#include <algorithm>
#include <cmath>

#include "src/core/Timer.h"
#include "src/world/Physical.h"

namespace {

float SuspensionStep() { return std::min(CTimer::GetTimeStep(), 3.0f); }

// The spring force of a compression, weakened for heavy bodies.
float SuspensionSpringForce(const CPhysical& body, float fraction, float strength, float bias)
{
    float force = (1.0f - fraction) * body.m_mass * SuspensionStep() * strength * bias * 0.016f;
    if (body.m_physicalFlags.isHeavy)
        force *= 0.75f;
    return force;
}

}  // namespace

bool CPhysical::ApplySpringForce(const CVector& dir, const CVector& point, CVector& normal, float strength,
                                 float fraction, float bias)
{
    float force = 0.0f;
    return ApplySuspensionSpring(dir, point, normal, force, strength, fraction, bias);
}

bool CPhysical::ApplySuspensionSpring(const CVector& dir, const CVector& point, CVector& normal, float& force,
                                      float strength, float fraction, float bias)
{
    if (!(1.0f - fraction > 0.0f))
        return true;
    // The spring pushes against the line, whichever way the contact's normal faces.
    if (DotProduct(dir, normal) > 0.0f)
        normal = -normal;
    force = SuspensionSpringForce(*this, fraction, strength, bias);
    ApplyImpulseAtPoint(true, normal * force, point);
    return true;
}

bool CPhysical::ApplySpringForceAlongLine(const CVector& dir, const CVector& point, float strength, float fraction,
                                          float bias)
{
    if (!(1.0f - fraction > 0.0f))
        return true;
    const float force = 2.0f * (1.0f - fraction) * m_mass * -0.008f * SuspensionStep() * strength * bias;
    ApplyImpulseAtPoint(true, dir * force, point);
    return true;
}

bool CPhysical::DampSuspension(const CVector& normal, const CVector& point, const CVector& reference, float strength,
                               float limit)
{
    const float speed = DotProduct(GetSpeed(point), normal);
    float q = SuspensionStep() * strength;
    if (m_physicalFlags.isHeavy)
        q *= 2.0f;
    q = std::clamp(q, -0.25f, 0.25f);
    const float wanted = -q * DotProduct(reference, normal);
    // Never carries the normal speed past zero in the damper's own direction.
    float change = wanted;
    if (wanted > 0.0f && speed + wanted > 0.0f)
        change = speed >= 0.0f ? 0.0f : -speed;
    else if (wanted < 0.0f && speed + wanted < 0.0f)
        change = speed <= 0.0f ? 0.0f : -speed;

    const CVector lever = point - Multiply3x3(m_matrix, m_centreOfMass);
    const float effectiveMass = 1.0f / (1.0f / m_mass + CrossProduct(lever, normal).MagnitudeSqr() / m_turnMass);
    const float impulse = std::min(change * effectiveMass * 3.0f, 0.999f * std::fabs(limit));
    ApplyImpulseAtPoint(true, normal * impulse, point);
    return true;
}

bool CPhysical::ApplyWheelDampening(const CVector& normal, const CVector& point, const CVector& wheelSpeed,
                                    float strength)
{
    const float speed = DotProduct(GetSpeed(point), normal);
    if (speed == 0.0f)
        return true;
    float force = (DotProduct(wheelSpeed, normal) + speed) * strength * 0.5f * m_mass * SuspensionStep() * -0.53f;
    if (m_physicalFlags.isHeavy)
        force *= 2.0f;
    // No more than the body can take at that lever without reversing.
    const float most = std::min(m_turnMass / (m_mass * (point.MagnitudeSqr() + 1.0f) * 2.0f), 1.0f);
    const float ratio = std::fabs(force / (speed * m_mass));
    if (most < ratio)
        force *= most / ratio;
    ApplyImpulseAtPoint(true, normal * force, point);
    return true;
}
