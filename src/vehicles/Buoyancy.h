#pragma once
// The one buoyancy calculator that everything able to float asks (cars, bikes, boats,
// world objects, peds): a 3 by 3 grid of probe points over the underside of the
// entity's collision box is compared with the water level, giving a lift and the point
// it acts at. Every call overwrites every member; one caller at a time, mainThread only.

#include <cstdint>

#include "src/core/Matrix.h"

class CPhysical;

// Where the water is. The water level installs it; until then there is no water
// anywhere. A null hook answers as no water (level) or a flat surface (normal).
struct CWaterLevelQuery
{
    // True and the water height at x, y; false where there is no water.
    bool (*getWaterLevel)(float x, float y, float z, float* level, bool flag) = nullptr;
    // The unit normal of the water surface at x, y.
    CVector (*getWaterNormal)(float x, float y) = nullptr;
};

class CBuoyancy
{
public:
    CBuoyancy();

    // The generic lift. False when there is no water at the entity's position, or no
    // collision box to probe. Otherwise point (relative to the position, world axes)
    // and force (z only) are filled when a probe point is under water, and the result
    // is true when one is, or when the entity is a boat.
    bool ComputeWaterForces(CPhysical* entity, CVector& point, CVector& force, float scale);
    // The boat's: per-model grid weights, the lift of each probe point damped by the
    // hull's speed into the water and added to forceAccumulator.z; unless skipApply the
    // boat also gets each point's push as a turn.
    bool ComputeBoatWaterForces(CPhysical* entity, CVector& point, CVector& forceAccumulator, bool skipApply,
                                float scale);

    // The water level at a point through the installed query.
    static bool GetWaterLevel(float x, float y, float z, float* level, bool flag);
    static CVector GetWaterNormal(float x, float y);
    static CWaterLevelQuery ms_water;

    CVector m_position{0.0f, 0.0f, 0.0f};
    CMatrix m_matrix;
    CVector m_base{0.0f, 0.0f, 0.0f};
    float m_waterLevel = 0.0f;
    float m_scale = 0.0f;
    CVector m_boxMax{0.0f, 0.0f, 0.0f};
    CVector m_boxMin{0.0f, 0.0f, 0.0f};
    float m_probeCount = 1.0f;
    uint8_t m_inWater = 0;
    CVector m_step{0.0f, 0.0f, 0.0f};
    CVector m_stepRatio{0.0f, 0.0f, 0.0f};
    float m_steps = 2.0f;
    uint8_t m_isBoat = 0;
    float m_volume = 0.0f;
    CVector m_centre{0.0f, 0.0f, 0.0f};

private:
    bool SetUp(CPhysical* entity, float scale, bool waterFlag);
};

extern CBuoyancy gBuoyancy;
