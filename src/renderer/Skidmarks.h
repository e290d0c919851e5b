#pragma once
// Tyre marks on the road: each skidding wheel (an owner id per wheel) extends a strip of
// up to 16 points that stays on the ground, fades out and is recycled. 32 fixed marks;
// a new owner finds none free when all are in use. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

namespace rw {
struct Camera;
}

struct CSkidmark {
    enum : uint8_t { kFree = 0, kGrowing = 1, kFading = 2 };
    enum : int32_t { kPoints = 16 };

    CVector points[kPoints];
    float sideX[kPoints];
    float sideY[kPoints];  // the half-width vector at each point
    uintptr_t owner = 0;
    uint32_t lastPointTime = 0;
    uint32_t fadeStart = 0, fadeEnd = 0;
    int32_t kind = 0;  // 0..3: the colour
    int16_t lastPoint = 0;
    uint8_t state = kFree;
    uint8_t extended = 0;  // extended this frame
};

class CSkidmarks
{
public:
    enum : int32_t { kCount = 32 };

    static CSkidmark ms_marks[kCount];

    // Reads "particleskid" from "particle" and frees every mark.
    static void Initialise();
    static void Shutdown();
    // This frame's skid of the owner's wheel at position; heading is the vehicle's forward
    // direction. special (in and out): a new mark is of kind 3; switching it ends the mark.
    static void ExtendMark(uintptr_t owner, const CVector& position, int32_t kind, bool* special, float headingX,
                           float headingY);
    static void Update();
    // Draws the marks the camera can see some of: a mark wholly beyond one side of the
    // current camera's frustum gives no pixel and is left out.
    static void Render();
    // Whether some of the mark's strip lies inside every plane of the camera's frustum
    // (a null camera sees every mark).
    static bool IsInView(const CSkidmark& mark, rw::Camera* camera);
};
