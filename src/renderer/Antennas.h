#pragma once
// Flexible antennas: whatever carries one (a car's whip) registers it each frame with its
// base and the direction it stands in; its six points follow the base on springs, so the
// whip bends back as the car pulls away and sways when it stops, and are drawn as a thin
// dark line in the effects pass. Eight slots keyed by id; one not registered between two
// updates is freed. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

struct CAntenna {
    enum : int32_t { kPoints = 6 };
    bool active = false;
    bool registered = false;  // since the last update
    uint32_t id = 0;
    float segment = 0.0f;  // length between two points
    CVector direction{0.0f, 0.0f, 1.0f};
    CVector points[kPoints];
    CVector speeds[kPoints];
};

class CAntennas {
public:
    enum : int32_t { kCount = 8 };
    static CAntenna ms_antennas[kCount];

    static void Initialise();
    // The antenna of id this frame: from base along direction (a unit vector), length
    // long. A new id takes a free slot, standing straight; none is taken when all eight are
    // in use.
    static void RegisterOne(uint32_t id, const CVector& direction, const CVector& base, float length);
    // Frees the antennas not registered since the last update and swings the others by
    // the frame's time step.
    static void Update();
    static void Render();
    // Null when id has no antenna.
    static const CAntenna* Find(uint32_t id);
};
