/*
 * Simulates hanging ropes in a fixed table of slots, each tied to an owner pointer. An owner calls
 * Register before each Update to pin the anchor, then SetAnchorSpeed if the rope should inherit
 * motion when let go. Update moves the points from the anchor down and clears the held mark, so a
 * rope not registered again counts as released at the next Update.
 */
#include "src/renderer/Ropes.h"

#include <cmath>

#include "src/core/Timer.h"

CRope CRopeSet::ms_ropes[kRopeSlots];

namespace {

CRope* RopeOf(const void* owner)
{
    for (CRope& rope : CRopeSet::ms_ropes)
        if (rope.active && rope.owner == owner)
            return &rope;
    return nullptr;
}

}  // namespace

void CRopeSet::Initialise()
{
    for (CRope& rope : ms_ropes)
        rope = CRope{};
}

const CRope* CRopeSet::Find(const void* owner) { return RopeOf(owner); }

bool CRopeSet::Register(const void* owner, bool timed, float x, float y, float z)
{
    CRope* rope = RopeOf(owner);
    if (!rope) {
        // Only a new owner reaches this search. A known owner keeps its points, and its release
        // time is not renewed.
        for (CRope& slot : ms_ropes)
            if (!slot.active) {
                rope = &slot;
                break;
            }
        if (!rope)
            return false;
        rope->owner = owner;
        rope->releaseTime = timed ? CTimer::GetTimeInMilliseconds() + kTimedHoldMs : 0;
        // Stacked at the anchor, every other point a segment above it.
        for (int32_t i = 0; i < kRopePoints; ++i) {
            rope->points[i] = CVector(x, y, (i % 2 == 0) ? z + kSegment : z);
            rope->velocities[i] = CVector(0.0f, 0.0f, 0.0f);
        }
        rope->active = true;
    }
    rope->anchor = CVector(x, y, z);
    // Registering clears the anchor's speed, so SetAnchorSpeed has to follow Register to have any
    // effect.
    rope->anchorVelocity = CVector(0.0f, 0.0f, 0.0f);
    rope->held = true;
    return true;
}

void CRopeSet::SetAnchorSpeed(const void* owner, float vx, float vy, float vz)
{
    if (CRope* rope = RopeOf(owner))
        rope->anchorVelocity = CVector(vx, vy, vz);
}

void CRopeSet::Update()
{
    const float step = CTimer::GetTimeStep();
    if (step <= 0.0f)
        return;
    // Damping is scaled to the step: 0.85 for a step of 1, 0.7225 for a step of 2.
    const float damping = std::pow(0.85f, step);
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    for (CRope& rope : ms_ropes) {
        if (!rope.active)
            continue;
        if (!rope.held && now > rope.releaseTime) {
            rope.anchorVelocity.z -= 0.0015f * step;
            rope.anchor.x += rope.anchorVelocity.x * step;
            rope.anchor.y += rope.anchorVelocity.y * step;
            rope.anchor.z += rope.anchorVelocity.z * step;
        }
        const CVector* previous = &rope.anchor;
        for (int32_t i = 0; i < kRopePoints; ++i) {
            CVector& p = rope.points[i];
            const CVector old = p;
            p.x += damping * rope.velocities[i].x * step;
            p.y += damping * rope.velocities[i].y * step;
            p.z += damping * rope.velocities[i].z * step - 0.05f * step;
            // Back onto the segment's sphere around the point above.
            const float dx = p.x - previous->x, dy = p.y - previous->y, dz = p.z - previous->z;
            const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (length > 0.0f) {
                const float k = kSegment / length;
                p = CVector(previous->x + dx * k, previous->y + dy * k, previous->z + dz * k);
            } else {
                p = CVector(previous->x, previous->y, previous->z - kSegment);
            }
            // Speed is taken from the corrected position, so the segment's pull carries into the
            // next update. The early return on a zero step protects this division.
            rope.velocities[i] = CVector((p.x - old.x) / step, (p.y - old.y) / step, (p.z - old.z) / step);
            previous = &p;
        }
        if (!rope.held && rope.anchor.z < 0.0f)
            rope.active = false;
        rope.held = false;
    }
}
