#pragma once
// A contact between two collision volumes. Side A is the volume that was moved or
// cast, side B the one that was hit; surfaces index the surface table.

#include <cstdint>

#include "src/core/Vector.h"

class CColPoint
{
public:
    CVector point;
    CVector normal;  // sphere contacts: from B towards A's centre; lines: the hit surface's
    uint8_t surfaceA;
    uint8_t pieceA;
    uint8_t surfaceB;
    uint8_t pieceB;
    float depth;  // penetration of sphere contacts; lines leave it alone

    CColPoint() = default;
    CColPoint(const CColPoint&) = default;
    // Copies everything but depth: callers keep their own best-so-far depth.
    CColPoint& operator=(const CColPoint& other)
    {
        point = other.point;
        normal = other.normal;
        surfaceA = other.surfaceA;
        pieceA = other.pieceA;
        surfaceB = other.surfaceB;
        pieceB = other.pieceB;
        return *this;
    }
};
