#pragma once
// Hanging ropes: up to eight chains of 31 points below an anchor that their owner (a
// helicopter) moves each frame. A rope its owner stops holding falls once its release
// time has passed and is dropped below ground level. Simulated only: no pass draws them.
// mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

enum : int32_t { kRopeSlots = 8, kRopePoints = 31 };

struct CRope {
    bool active = false;
    bool held = false;  // registered by its owner since the last update
    const void* owner = nullptr;
    uint32_t releaseTime = 0;  // 0: falls as soon as it is let go
    CVector anchor{0.0f, 0.0f, 0.0f};
    CVector points[kRopePoints];
    CVector anchorVelocity{0.0f, 0.0f, 0.0f};
    CVector velocities[kRopePoints];
};

class CRopeSet {
public:
    static constexpr float kSegment = 0.625f;
    static constexpr uint32_t kTimedHoldMs = 20000;

    static void Initialise();
    // The owner's rope held at (x, y, z) this frame; a new owner takes a free slot.
    // False when all eight are in use.
    static bool Register(const void* owner, bool timed, float x, float y, float z);
    static void SetAnchorSpeed(const void* owner, float vx, float vy, float vz);
    static void Update();
    // Null when the owner has no rope.
    static const CRope* Find(const void* owner);

    static CRope ms_ropes[kRopeSlots];
};
