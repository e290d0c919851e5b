/*
 * Holds a pair of floats with the arithmetic for lengths, sums, differences and scaling. The
 * compound operators change the left side in place and return it, while the free ones build a new
 * value.
 */
#pragma once
// The game's 2D vector: screen positions and sizes of the touch controls, map x and y.

#include <cmath>

class CVector2D
{
public:
    float x, y;

    CVector2D() = default;  // not initialised
    constexpr CVector2D(float x_, float y_) : x(x_), y(y_) {}

    float MagnitudeSqr() const { return x * x + y * y; }
    float Magnitude() const { return std::sqrt(MagnitudeSqr()); }

    CVector2D& operator+=(const CVector2D& o) { x += o.x; y += o.y; return *this; }
    CVector2D& operator-=(const CVector2D& o) { x -= o.x; y -= o.y; return *this; }
    CVector2D& operator*=(float s) { x *= s; y *= s; return *this; }
    friend CVector2D operator+(const CVector2D& a, const CVector2D& b) { return CVector2D(a.x + b.x, a.y + b.y); }
    friend CVector2D operator-(const CVector2D& a, const CVector2D& b) { return CVector2D(a.x - b.x, a.y - b.y); }
    friend CVector2D operator*(const CVector2D& a, float s) { return CVector2D(a.x * s, a.y * s); }
    friend CVector2D operator*(float s, const CVector2D& a) { return a * s; }
    // Exact comparison with no tolerance: 0 equals -0, a NaN component makes the result false, and
    // values that differ by rounding count as different.
    friend bool operator==(const CVector2D& a, const CVector2D& b) { return a.x == b.x && a.y == b.y; }
};
