#pragma once
// The game's 3D vector: points, directions, normals and speeds in world or model space.

#include <cmath>

class CVector
{
public:
    float x, y, z;

    CVector() = default;  // not initialised, like the game's other plain records
    constexpr CVector(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    float MagnitudeSqr() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(MagnitudeSqr()); }
    // Unit length. When the squared length is not positive (zero, or so small that it
    // underflows) only x is set, to 1; y and z are left as they were.
    void Normalise()
    {
        const float sq = MagnitudeSqr();
        if (sq > 0.0f) {
            const float inv = 1.0f / std::sqrt(sq);
            x *= inv;
            y *= inv;
            z *= inv;
        } else {
            x = 1.0f;
        }
    }

    CVector& operator+=(const CVector& o) { x += o.x; y += o.y; z += o.z; return *this; }
    CVector& operator-=(const CVector& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    CVector& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    CVector operator-() const { return CVector(-x, -y, -z); }
    friend CVector operator+(const CVector& a, const CVector& b) { return CVector(a.x + b.x, a.y + b.y, a.z + b.z); }
    friend CVector operator-(const CVector& a, const CVector& b) { return CVector(a.x - b.x, a.y - b.y, a.z - b.z); }
    friend CVector operator*(const CVector& a, float s) { return CVector(a.x * s, a.y * s, a.z * s); }
    friend CVector operator*(float s, const CVector& a) { return a * s; }
    friend bool operator==(const CVector& a, const CVector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
};

inline float DotProduct(const CVector& a, const CVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline CVector CrossProduct(const CVector& a, const CVector& b)
{
    return CVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
