// The quad bike.
//  1. Construction
//  2. The frame step: the local rider's roll and pitch damping, then the car's
//  3. The front suspension arms
//  4. The rider's lean input

#include "src/vehicles/QuadBike.h"

#include <algorithm>
#include <cmath>

#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/vehicles/HandlingMgr.h"

// 1. Construction --------------------------------------------------------------------

CQuadBike::CQuadBike(int32_t modelIndex, uint8_t createdBy) : CAutomobile(modelIndex, createdBy, false)
{
    const CBaseModelInfo* base = CModelInfo::GetModelInfo(modelIndex);
    const auto* info = base && base->m_type == MITYPE_VEHICLE ? static_cast<const CVehicleModelInfo*>(base) : nullptr;
    m_bikeHandling = gHandlingMgr.GetBikePointer(info ? info->m_handlingId : 0);
    m_vehicleType = VEHICLE_TYPE_QUAD;
    m_seatKind = info ? info->m_vehicleAnimGroup : 0;
    // Built with the type set: the lines stand further out than a car's.
    SetupSuspensionLines();
    m_suspensionLinesBuilt = 1;
    m_steerAngle = 0.0f;
}

// 2. The frame step ------------------------------------------------------------------

void CQuadBike::ProcessControl()
{
    if (GetStatus() == VEHICLE_STATUS_PLAYER && GetLocalPlayerVehicle() == this) {
        const float step = CTimer::GetTimeStep();
        const float pitchRate = DotProduct(m_turnSpeed, m_matrix.right);
        const float rollRate = DotProduct(m_turnSpeed, m_matrix.up);
        const float kRoll = std::pow(0.995f / (1.0f + rollRate * rollRate), step);
        const float kPitch = std::pow(0.995f, step);
        const CVector centre = Multiply3x3(m_matrix, m_centreOfMass);
        // A fast roll is damped harder than a slow one.
        ApplyTurnForce(m_matrix.at * (m_turnMass * rollRate * (1.0f - kRoll)), centre + m_matrix.right);
        ApplyTurnForce(m_matrix.at * (m_turnMass * pitchRate * (kPitch - 1.0f)), centre + m_matrix.up);
    }
    CAutomobile::ProcessControl();
}

// 3. The front suspension arms -------------------------------------------------------

void CQuadBike::PreRender()
{
    CAutomobile::PreRender();
    const CBaseModelInfo* base = CModelInfo::GetModelInfo(m_modelIndex);
    if (!base || base->m_type != MITYPE_VEHICLE)
        return;
    CVector wheel;
    static_cast<const CVehicleModelInfo*>(base)->GetFramePosition(0, wheel);
    // Each arm points from the body to its wheel's height; both pivot at the left wheel's x.
    const struct {
        int32_t node;
        float angle;
    } arms[] = {{CAR_WING_LF, std::atan2(m_wheelPosition[0] - wheel.z, std::fabs(wheel.x))},
                {CAR_WING_RF, -std::atan2(m_wheelPosition[2] - wheel.z, std::fabs(wheel.x))}};
    for (const auto& arm : arms) {
        rw::Frame* frame = m_frames[arm.node];
        if (!frame)
            continue;
        CMatrix m(RwFrameGetMatrix(frame), false);
        m.SetRotateYOnly(arm.angle);
        m.UpdateRW();
        RwFrameUpdateObjects(frame);
    }
}

// 4. The rider's lean input ----------------------------------------------------------

void CQuadBike::ProcessControlInputs(uint8_t pad)
{
    CAutomobile::ProcessControlInputs(pad);
    CPad* p = CPad::GetPad(pad);
    if (!p)
        return;
    const float target = (-static_cast<float>(p->GetSteerAxisY()) + static_cast<float>(p->GetRightAxisY())) / 128.0f;
    m_pitchInput += (target - m_pitchInput) * 0.2f * CTimer::GetTimeStep();
    m_pitchInput = std::clamp(m_pitchInput, -1.0f, 1.0f);
}
