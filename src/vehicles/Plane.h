#pragma once
// The plane: only ever drawn. The preview pictures make one, pre-render and draw it, and
// delete it within one call, so it is never stepped and never collides. It has its frames,
// its lights and its turning propellers. Beside it the plane unit's start-up and frame
// steps and its rocket test. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"
#include "src/vehicles/Vehicle.h"

// Plane node ids: slots of CPlane::m_frames (0 and 1 turn as propellers).
enum : int32_t {
    PLANE_PROPELLER_Z = 0,
    PLANE_PROPELLER_X = 1,
    PLANE_WHEEL_FRONT = 2,
    PLANE_WHEEL_REAR = 3,
    kPlaneNumNodes = 4,
    // The one model whose wheel frames are its propellers.
    kPlanePropellerModel = 435,
};

inline constexpr float kPlanePropellerStep = 6.28f / 13.0f;

class CPlane : public CVehicle
{
public:
    CPlane(int32_t modelIndex, uint8_t createdBy);
    ~CPlane() override;

    void SetModelIndex(int32_t modelIndex) override;
    void DeleteRwObject() override;
    // Never in the world during a world step.
    void ProcessControl() override {}
    void PreRender() override;
    void Render() override;

    // Start-up: every requested model loaded at once.
    static void InitPlanes();
    static void UpdatePlanes() {}
    // Asked by the rockets: no plane is ever near.
    static bool TestPointNearPlanes(const CVector&) { return false; }

    rw::Frame* m_frames[kPlaneNumNodes] = {};
    float m_propellerAngle = 0.0f;

private:
    void FillFrames();
};

static_assert(sizeof(CPlane) <= sizeof(CVehiclePoolSlot), "grow CVehiclePoolSlot for CPlane");
