// The bike before and during its draw.
//  1. The lean matrix: the body turned by the drawn lean
//  2. Wheel spin and the frames: forks, handlebars, swing arm, wheels, chassis
//  3. The draw

#include <algorithm>
#include <cmath>

#include "platform/rw/Clump.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/Bike.h"
#include "src/vehicles/Tyre.h"
#include "streaming/ColModel.h"

namespace {

// Rebuilds a frame's rotation from rows, keeping (or moving) its position.
void BikePoseFrame(rw::Frame* frame, const CMatrix& rotation, const CVector* position = nullptr)
{
    if (!frame)
        return;
    CMatrix m(RwFrameGetMatrix(frame), false);
    const CVector at = position ? *position : m.position;
    m.right = rotation.right;
    m.up = rotation.up;
    m.at = rotation.at;
    m.position = at;
    m.UpdateRW();
    RwFrameUpdateObjects(frame);
}

// A rotation about a unit axis by angle.
CMatrix BikeAxisRotation(const CVector& axis, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    CMatrix m;
    m.right = CVector(t * axis.x * axis.x + c, t * axis.x * axis.y + s * axis.z, t * axis.x * axis.z - s * axis.y);
    m.up = CVector(t * axis.x * axis.y - s * axis.z, t * axis.y * axis.y + c, t * axis.y * axis.z + s * axis.x);
    m.at = CVector(t * axis.x * axis.z + s * axis.y, t * axis.y * axis.z - s * axis.x, t * axis.z * axis.z + c);
    m.position = CVector(0.0f, 0.0f, 0.0f);
    return m;
}

}  // namespace

// 1. The lean matrix -----------------------------------------------------------------

const CMatrix& CBike::GetLeanMatrix()
{
    if (!m_leanMatrixDone) {
        // The body rolled about its forward axis by the lean, at the same position.
        CMatrix lean = BikeAxisRotation(m_matrix.up, m_leanAngle);
        m_leanMatrix.right = Multiply3x3(lean, m_matrix.right);
        m_leanMatrix.up = m_matrix.up;
        m_leanMatrix.at = Multiply3x3(lean, m_matrix.at);
        m_leanMatrix.position = m_matrix.position;
        m_leanMatrixDone = 1;
    }
    return m_leanMatrix;
}

// 2. Wheel spin and the frames -------------------------------------------------------

void CBike::PreRender()
{
    const CBaseModelInfo* base = CModelInfo::GetModelInfo(m_modelIndex);
    const auto* info = base && base->m_type == MITYPE_VEHICLE ? static_cast<const CVehicleModelInfo*>(base) : nullptr;
    const CColModel* col = GetColModel();
    if (!info || !col || !col->lines || col->numLines < kBikeLines) {
        CVehicle::PreRender();
        return;
    }
    const float step = CTimer::GetTimeStep();

    // Marks, lights, what the wheels throw up, smoke and the shadow.
    AddRearTyreMarks();
    ProcessBikeLights();
    AddWheelEffects();
    AddDamageSmoke();
    if (gAutomobileEffectServices.storeVehicleShadow)
        gAutomobileEffectServices.storeVehicleShadow(this, 1, m_leanAngle);

    // Wheel spin of the wheels that touch: the contact point's speed along the wheel.
    for (int32_t w = 0; w < kBikeWheels; ++w) {
        if (!(m_wheelContactTimer[2 * w] > 0.0f || m_wheelContactTimer[2 * w + 1] > 0.0f))
            continue;
        const float scale = w == 0 ? info->m_wheelScale : info->m_wheelScale2;
        const int32_t line = m_prevWheelRatio[2 * w] < m_prevWheelRatio[2 * w + 1] ? 2 * w : 2 * w + 1;
        const float ratio = std::min(m_prevWheelRatio[2 * w], m_prevWheelRatio[2 * w + 1]);
        const CVector centre(col->lines[line].p0.x, col->lines[line].p0.y,
                             col->lines[line].p0.z - m_suspensionTravel[line] * ratio - 0.5f * scale);
        const CVector speed = GetSpeed(Multiply3x3(m_matrix, centre));
        const float steer = w == 0 ? m_frontWheelSteer : 0.0f;
        const CVector along = Multiply3x3(m_matrix, CVector(-std::sin(steer), std::cos(steer), 0.0f));
        float spin = -DotProduct(along, speed) / (scale * 0.5f) * step;
        if (w == 1 && m_wheelState[1] == WHEEL_STATE_SPINNING)
            spin = -1.1f * step;
        else if (w == 1 && m_wheelState[1] == WHEEL_STATE_FIXED)
            spin = 0.0f;
        m_wheelSpeed[w] = spin;
        m_wheelRotation[w] += spin;
    }

    // The front fork turns about its raked axis; the bars with it only with nobody holding them.
    const float rake = std::atan(m_forkRakeTan);
    CVector steerAxis(0.0f, std::sin(rake), -std::cos(rake));
    steerAxis.Normalise();
    const CMatrix fork = BikeAxisRotation(steerAxis, -m_frontWheelSteer);
    BikePoseFrame(m_frames[BIKE_FORKS_FRONT], fork);
    const uint8_t status = GetStatus();
    CMatrix unity;
    unity.SetRotateZ(0.0f);
    BikePoseFrame(m_frames[BIKE_HANDLEBARS],
                  status == VEHICLE_STATUS_ABANDONED || status == VEHICLE_STATUS_WRECKED ? fork : unity);

    // The swing arm pivots with the rear suspension.
    if (m_swingArmLength > 0.0f) {
        CMatrix arm;
        arm.SetRotateX(-std::asin(std::clamp((m_wheelPosition[1] - m_wheelBaseZ[1]) / m_swingArmLength, -1.0f, 1.0f)));
        BikePoseFrame(m_frames[BIKE_FORKS_REAR], arm);
    }

    // The front wheel slides along the raked fork as it compresses; the mudguard with it.
    const float frontY = -m_forkRakeTan * (m_wheelPosition[0] - m_wheelBaseZ[0]) +
                         0.5f * (col->lines[0].p0.y + col->lines[1].p0.y) - m_forkOffset[0];
    const CVector frontAt(0.0f, frontY, m_wheelPosition[0] - m_forkOffset[1]);
    CMatrix wheel;
    wheel.SetRotateX(m_wheelRotation[0]);
    if (m_tyreStatus[0] == 1)
        wheel.RotateZ(0.05f * std::sin(m_wheelRotation[0]));
    // Only a wheel hung on the fork slides along it; one hung elsewhere keeps its place.
    const auto onFork = [&](rw::Frame* frame) {
        return frame && m_frames[BIKE_FORKS_FRONT] && RwFrameGetParent(frame) == m_frames[BIKE_FORKS_FRONT];
    };
    if (onFork(m_frames[BIKE_WHEEL_FRONT]))
        BikePoseFrame(m_frames[BIKE_WHEEL_FRONT], wheel, &frontAt);
    else
        BikePoseFrame(m_frames[BIKE_WHEEL_FRONT], wheel);
    if (onFork(m_frames[BIKE_MUDGUARD]))
        BikePoseFrame(m_frames[BIKE_MUDGUARD], unity, &frontAt);
    wheel.SetRotateX(m_wheelRotation[1]);
    if (m_tyreStatus[1] == 1)
        wheel.RotateZ(0.07f * std::sin(m_wheelRotation[1]));
    BikePoseFrame(m_frames[BIKE_WHEEL_REAR], wheel);

    // The chassis shows the lean, lifted so that the tyres stay on the ground.
    if (rw::Frame* chassis = m_frames[BIKE_CHASSIS]) {
        CMatrix lean;
        lean.SetRotateX(-0.05f * std::fabs(m_leanAngle));
        lean.RotateY(m_leanAngle);
        CMatrix m(RwFrameGetMatrix(chassis), false);
        const CVector at(m.position.x, m.position.y,
                         0.9f * (1.0f - std::cos(m_leanAngle)) * col->boundingBox.min.z);
        BikePoseFrame(chassis, lean, &at);
    }
    AddExhaust();
    CVehicle::PreRender();
}

// 3. The draw ------------------------------------------------------------------------

void CBike::Render()
{
    const bool clump = m_rwObject && m_rwObject->type == rw::OBJTYPE_CLUMP;
    if (clump)
        SetupRender();
    CEntity::Render();
    if (clump)
        RemoveRender();
}
