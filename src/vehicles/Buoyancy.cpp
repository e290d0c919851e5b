// The buoyancy calculator.
//  1. The water query
//  2. Set-up: the box to probe (boats' boxes adjusted by model)
//  3. The generic lift
//  4. The boat's lift
//
// Depths are measured against the entity's own height: a probe point at depth d below
// the water adds |d - box minimum z|, clamped at the box's height, so a box entirely
// under water gives a volume of 1 and the lift is volume x scale x time step.

#include "src/vehicles/Buoyancy.h"

#include <algorithm>
#include <cmath>

#include "src/core/HookRegistry.h"
#include "src/core/Timer.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/Physical.h"
#include "streaming/ColModel.h"

// Works out the lift that water gives a body, and the point it acts at, from water heights under a
// three by three grid spread over its collision box. Both force routes begin with SetUp, which
// loads the box, matrix and steps into the shared members and clears the sums. The grid walk then
// adds each wet point to m_volume and m_centre, and the centre is turned to world axes at the end.
// The generic route makes one force from the total volume, while the boat route makes a force per
// point and can turn the entity during the walk.
CBuoyancy gBuoyancy;
CWaterLevelQuery CBuoyancy::ms_water;
GAME_HOOK_TABLE("CBuoyancy::ms_water", CWaterLevelQuery, CBuoyancy::ms_water, getWaterLevel, getWaterNormal);

namespace {

// Has to stay one more than the m_steps value that SetUp writes. The loops count with this, while
// the step size and the volume divisor come from m_steps, so changing one alone misses the far
// edge or skews the volume.
enum : int32_t { kBuoyancyGridSide = 3 };  // m_steps + 1 probe points a side

// How a boat model's hull differs from its collision box: scales of the box's y ends
// and shifts of its z ends.
struct BuoyancyHullAdjust
{
    int16_t model;
    float maxYScale, minYScale, minZShift, maxZShift;
};

// A y scale moves its end away from or towards the model's origin. Model 406 with y from -5 to 5
// and z from -1 to 1 is probed as y -4.5 to 4.5 and z -1.2 to 1.25.
const BuoyancyHullAdjust kBuoyancyHullAdjusts[] = {
    {406, 0.9f, 0.9f, -0.2f, 0.25f}, {446, 0.9f, 0.9f, 0.0f, 0.0f},  {452, 1.25f, 0.83f, 0.0f, 0.0f},
    {453, 1.0f, 0.9f, 0.0f, 0.0f},   {454, 1.3f, 0.82f, -0.2f, 0.0f}, {472, 1.1f, 0.9f, -0.3f, 0.0f},
    {473, 1.3f, 0.9f, -0.2f, 0.0f},  {484, 1.3f, 0.9f, 0.0f, 0.0f},  {493, 1.1f, 0.9f, 0.0f, 0.0f},
};
enum : int16_t { kBuoyancySymmetricHull = 460 };

// Grid weights, rear row first, each row left to right.
const float kBuoyancyWeightsWide[9] = {0.7f, 0.9f, 0.7f, 0.95f, 1.0f, 0.95f, 0.6f, 0.7f, 0.6f};
const float kBuoyancyWeightsSpeed[9] = {0.65f, 0.85f, 0.65f, 0.85f, 1.1f, 0.85f, 0.65f, 0.95f, 0.65f};
const float kBuoyancyWeightsLong[9] = {0.55f, 0.95f, 0.55f, 0.75f, 1.1f, 0.75f, 0.3f, 0.8f, 0.3f};
// The low middle column leaves nearly all the lift to the two sides.
const float kBuoyancyWeightsCatamaran[9] = {0.9f, 0.3f, 0.9f, 1.0f, 0.5f, 1.0f, 0.95f, 0.4f, 0.95f};
const float kBuoyancyWeightsDefault[9] = {0.75f, 0.9f, 0.75f, 0.95f, 1.0f, 0.95f, 0.4f, 0.7f, 0.4f};

// The default table answers for all other models, so the caller has nine weights to index even for
// an entity that is not a boat.
const float* BuoyancyBoatWeights(int32_t model)
{
    switch (model) {
    case 446: case 452: case 485:
        return kBuoyancyWeightsWide;
    case 472: case 473:
        return kBuoyancyWeightsSpeed;
    case 484:
        return kBuoyancyWeightsLong;
    case 406:
        return kBuoyancyWeightsCatamaran;
    default:
        return kBuoyancyWeightsDefault;
    }
}

// Changes the caller's box in place. SetUp passes its own copy, so the collision model shared by
// other entities keeps its size.
void BuoyancyAdjustHull(int32_t model, CVector& boxMin, CVector& boxMax)
{
    if (model == kBuoyancySymmetricHull) {
        // The old maximum is kept because both ends derive from it: y from -3 to 4 becomes -4 to
        // 4.8, and the box's own minimum is dropped.
        const float maxY = boxMax.y;
        boxMax.y = maxY * 1.2f;
        boxMin.y = -maxY;
        return;
    }
    for (const BuoyancyHullAdjust& adjust : kBuoyancyHullAdjusts) {
        if (adjust.model != model)
            continue;
        boxMax.y *= adjust.maxYScale;
        boxMin.y *= adjust.minYScale;
        boxMin.z += adjust.minZShift;
        boxMax.z += adjust.maxZShift;
        return;
    }
    // Reached just by models without a table row, since a match returns above. A y range of -4 to
    // 4 becomes -3.6 to 4.2.
    boxMax.y *= 1.05f;
    boxMin.y *= 0.9f;
}

bool BuoyancyIsBoat(const CPhysical* entity)
{
    return entity->IsVehicle() && static_cast<const CVehicle*>(entity)->m_vehicleType == VEHICLE_TYPE_BOAT;
}

}  // namespace

// 1. The water query -------------------------------------------------------------------

CBuoyancy::CBuoyancy() { m_matrix.SetIdentity(); }

bool CBuoyancy::GetWaterLevel(float x, float y, float z, float* level, bool flag)
{
    if (!ms_water.getWaterLevel)
        return false;
    float found = 0.0f;
    // A height that is not finite counts as no water, because a single one would spread through
    // the running sums. The caller's level is written on success alone.
    if (!ms_water.getWaterLevel(x, y, z, &found, flag) || !std::isfinite(found))
        return false;
    *level = found;
    return true;
}

CVector CBuoyancy::GetWaterNormal(float x, float y)
{
    // With the upward normal, the boat's damping sees vertical speed only and its turning pushes
    // point straight up.
    return ms_water.getWaterNormal ? ms_water.getWaterNormal(x, y) : CVector(0.0f, 0.0f, 1.0f);
}

// 2. Set-up ----------------------------------------------------------------------------

bool CBuoyancy::SetUp(CPhysical* entity, float scale, bool waterFlag)
{
    m_steps = 2.0f;
    const CVector& position = entity->GetPosition();
    float level = 0.0f;
    // The water at the entity's own position decides whether there is any work at all. On this
    // exit the box and sums still hold the previous call's values, so the callers return at once.
    if (!GetWaterLevel(position.x, position.y, position.z, &level, waterFlag))
        return false;
    const CColModel* col = entity->GetColModel();
    if (!col)
        return false;
    m_matrix = entity->m_matrix;
    m_isBoat = BuoyancyIsBoat(entity) ? 1 : 0;
    m_boxMax = col->boundingBox.max;
    m_boxMin = col->boundingBox.min;
    if (m_isBoat)
        BuoyancyAdjustHull(entity->m_modelIndex, m_boxMin, m_boxMax);
    // A box without height has no volume to fill.
    if (!(m_boxMax.z > m_boxMin.z))
        return false;

    // Two steps span the box, so x from -1 to 1 is probed at -1, 0 and 1. The z step is not
    // walked; it only feeds the ratio below.
    m_step = (m_boxMax - m_boxMin) * (1.0f / m_steps);
    float largest = m_step.x;
    if (m_step.z > m_step.x && m_step.z > m_step.y)
        largest = m_step.z;
    else if (m_step.y > m_step.x && m_step.y > m_step.z)
        largest = m_step.y;
    m_stepRatio = largest > 0.0f ? m_step * (1.0f / largest) : CVector(1.0f, 1.0f, 1.0f);
    m_inWater = 0;
    // Starts at 1, not 0, because it is the divisor for the next wet point. The first one then
    // gets a share of 1 and replaces the zero centre outright.
    m_probeCount = 1.0f;
    m_volume = 0.0f;
    m_centre = CVector(0.0f, 0.0f, 0.0f);
    m_position = position;
    m_scale = scale;
    m_base = CVector(0.0f, 0.0f, position.z);
    m_waterLevel = level;
    return true;
}

// 3. The generic lift ------------------------------------------------------------------

bool CBuoyancy::ComputeWaterForces(CPhysical* entity, CVector& point, CVector& force, float scale)
{
    if (!entity || !SetUp(entity, scale, true))
        return false;
    // Whole grid steps rather than an accumulated float, so the far edge is always
    // probed and a box flat along an axis cannot stall the walk.
    if (m_boxMin.x <= m_boxMax.x && m_boxMin.y <= m_boxMax.y) {
        for (int32_t ix = 0; ix < kBuoyancyGridSide; ++ix) {
            const float x = m_boxMin.x + m_step.x * static_cast<float>(ix);
            for (int32_t iy = 0; iy < kBuoyancyGridSide; ++iy) {
                const float y = m_boxMin.y + m_step.y * static_cast<float>(iy);
                // The probe lies in the plane through the entity's origin, turned with the body,
                // so a tilted hull has some points lower than others. p is an offset in world
                // axes.
                const CVector p = Multiply3x3(m_matrix, CVector(x, y, 0.0f));
                float water = 0.0f;
                if (!GetWaterLevel(m_position.x + p.x, m_position.y + p.y, m_position.z, &water, true))
                    continue;
                // With box z from -1 to 1 and water 0.5 below the probe, depth is -0.5, the fill
                // is 0.5 and the middle of the wet part is at -0.75. Deep water is clamped to a
                // depth of 1, a fill of 2.
                float depth = water - (p.z + m_position.z);
                depth = std::min(depth, m_boxMax.z);
                if (depth < m_boxMin.z)
                    continue;
                float fill = std::fabs(depth - m_boxMin.z);
                if (m_isBoat)
                    fill *= fill;
                m_volume += fill;
                const float height = (depth + m_boxMin.z) * 0.5f * m_stepRatio.z;
                // A running mean over wet points: values 2 and then 4 give 2, then 4 x 0.5 + 2 x
                // 0.5 = 3. The count must rise after the shares are taken.
                const float a = 1.0f / m_probeCount;
                const float b = 1.0f - a;
                m_centre.z = fill * height * a + b * m_centre.z;
                m_centre.x = fill * x * m_stepRatio.x * a + b * m_centre.x;
                m_centre.y = fill * y * m_stepRatio.y * a + b * m_centre.y;
                m_probeCount += 1.0f;
                m_inWater = 1;
            }
        }
    }
    const float side = m_steps + 1.0f;
    // Divides by all nine points, wet or not, so a half-dry grid gives less lift. For a box 2
    // high, nine fills of 2 make 18 / 18 = 1; a boat's squared fills can exceed that.
    m_volume /= (m_boxMax.z - m_boxMin.z) * side * side;
    // Point and force are left untouched here though a boat still gets true, so the caller has to
    // give them starting values.
    if (!m_inWater)
        return m_isBoat != 0;

    point = Multiply3x3(m_matrix, m_centre);
    float lift = m_volume * scale * CTimer::GetTimeStep();
    // A body already rising fast keeps only what its own momentum does not supply.
    const float rising = entity->m_mass * entity->m_moveSpeed.z;
    // With a lift of 10, an upward momentum of 30 leaves it whole, while 45 passes the limit of 40
    // and brings it to 0.
    if (rising > 4.0f * lift)
        lift = std::max(lift - rising, 0.0f);
    force = CVector(0.0f, 0.0f, lift);
    return true;
}

// 4. The boat's lift -------------------------------------------------------------------

bool CBuoyancy::ComputeBoatWaterForces(CPhysical* entity, CVector& point, CVector& forceAccumulator,
                                       bool skipApply, float scale)
{
    // The entity's flag goes with the query at its centre only; the grid queries below pass true.
    if (!entity || !SetUp(entity, scale, entity->m_flags.bit34 != 0))
        return false;
    const float* weights = BuoyancyBoatWeights(entity->m_modelIndex);
    const float side = m_steps + 1.0f;
    const float perPoint = 1.0f / ((m_boxMax.z - m_boxMin.z) * side * side);
    // Stays 0 without a handling record, which makes the damping factor 1 and leaves the lift as
    // it is.
    float damping = 0.0f;
    if (entity->IsVehicle()) {
        const tHandlingData* handling = static_cast<const CVehicle*>(entity)->m_handling;
        if (handling)
            damping = handling->m_suspensionDamping;
    }
    if (m_boxMin.x <= m_boxMax.x && m_boxMin.y <= m_boxMax.y) {
        for (int32_t ix = 0; ix < kBuoyancyGridSide; ++ix) {
            const float x = m_boxMin.x + m_step.x * static_cast<float>(ix);
            for (int32_t iy = 0; iy < kBuoyancyGridSide; ++iy) {
                const float y = m_boxMin.y + m_step.y * static_cast<float>(iy);
                const CVector p = Multiply3x3(m_matrix, CVector(x, y, 0.0f));
                float water = 0.0f;
                if (!GetWaterLevel(m_position.x + p.x, m_position.y + p.y, m_position.z, &water, true))
                    continue;
                float depth = water - (p.z + m_position.z);
                if (depth < m_boxMin.z)
                    continue;
                const CVector normal = GetWaterNormal(m_position.x + p.x, m_position.y + p.y);
                depth = std::min(depth, m_boxMax.z);
                // Rows run along y and columns along x, so ix 2 with iy 0 reads the third weight.
                const float weight = weights[iy * kBuoyancyGridSide + ix];
                // The weight acts twice for a boat: a fill of 0.5 at weight 0.7 drops to 0.2, then
                // (0.7 x 0.2) squared gives 0.0196.
                float fill = std::fabs(depth - m_boxMin.z) + (weight - 1.0f);
                // Must come before the squaring, which would turn a negative fill into lift. A
                // fill of 0.2 at weight 0.7 ends at -0.1 and is skipped.
                if (fill < 0.0f)
                    continue;
                if (m_isBoat)
                    fill = weight * fill * (weight * fill);
                m_volume += fill;
                const float height = (depth + m_boxMin.z) * 0.5f * m_stepRatio.z;
                const float a = 1.0f / m_probeCount;
                const float b = 1.0f - a;
                m_centre.z = fill * height * a + b * m_centre.z;
                m_centre.x = fill * x * m_stepRatio.x * a + b * m_centre.x;
                m_centre.y = fill * y * m_stepRatio.y * a + b * m_centre.y;
                m_probeCount += 1.0f;
                m_inWater = 1;

                // The hull moving into the water along its normal takes lift away, so
                // the boat does not bounce.
                float lift = fill * perPoint * scale * CTimer::GetTimeStep();
                const float into = DotProduct(entity->GetSpeed(p), normal);
                // At damping 0.1, a speed of 2 along the normal gives a factor of 0.8 and 2
                // against it gives 1.2. The floor of 0 keeps a fast rise from turning lift into a
                // downward pull.
                lift *= std::max(1.0f - into * damping, 0.0f);
                // Added to what the caller passed in, never reset here. The upward force takes the
                // whole lift, while the turning push follows the slope of the water.
                forceAccumulator.z += lift;
                if (!skipApply)
                    entity->ApplyTurnForce(normal * lift, p);
            }
        }
    }
    // The forces were already given out point by point, so this only leaves the share in the
    // member. With no wet point the centre is zero, and so is the point written next.
    m_volume *= perPoint;
    point = Multiply3x3(m_matrix, m_centre);
    return m_isBoat != 0 || m_inWater != 0;
}
