#pragma once
// The distance between two places, seen from above.

#include <cmath>

#include "src/core/Vector.h"

inline float Distance2D(const CVector& a, const CVector& b) { return std::hypot(a.x - b.x, a.y - b.y); }
