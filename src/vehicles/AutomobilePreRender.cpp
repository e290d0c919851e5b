// What the car shows each frame: its light patterns and sequences, the lights its state
// asks for, the turn signals, the seen wheel spin, and the model's moving frames.
//  1. Light patterns and sequences
//  2. Light flags and turn signals
//  3. Wheel spin
//  4. The pre-render step: moving parts, lights, wheels
// The effects go through gAutomobileEffectServices; a missing hook draws nothing.

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>

#include "platform/rw/Core.h"
#include "src/core/Clock.h"
#include "src/core/Matrix.h"
#include "src/core/Timer.h"
#include "src/modelinfo/ClumpModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/HandlingMgr.h"

CAutomobileEffectServices gAutomobileEffectServices;

namespace {

constexpr float kPreRenderPi = 3.14159265f;

// Light sequences: steps of a light pattern and its duration; the last step of each is
// marked. Sequences 0 and 4 are the same (4 also swaps the headlight colour).
struct PreRenderLightStep
{
    uint32_t pattern;
    uint32_t ms;
    bool last;
};
constexpr PreRenderLightStep kPreRenderLightFlash[] = {
    {1, 100, false}, {0, 100, false}, {1, 100, false}, {0, 100, true}};
constexpr PreRenderLightStep kPreRenderLightDouble[] = {
    {2, 80, false}, {3, 80, false}, {2, 80, false}, {3, 500, true}};
constexpr PreRenderLightStep kPreRenderLightSides[] = {{0, 80, false}, {3, 80, false}, {0, 80, false},
                                                       {3, 300, false}, {1, 80, false}, {3, 80, false},
                                                       {1, 80, false}, {3, 80, true}};
constexpr PreRenderLightStep kPreRenderLightShow[] = {
    {1, 60, false},  {3, 60, false},  {1, 60, false},  {3, 60, false}, {1, 60, false},  {3, 60, false},
    {0, 60, false},  {3, 60, false},  {0, 350, false}, {1, 60, false}, {0, 50, false},  {1, 50, false},
    {0, 100, false}, {3, 80, false},  {2, 100, false}, {3, 80, false}, {2, 100, false}, {3, 80, false},
    {0, 60, true}};
struct PreRenderLightSequence
{
    const PreRenderLightStep* steps;
    uint8_t count;
};
constexpr PreRenderLightSequence kPreRenderLightSequences[] = {
    {kPreRenderLightFlash, 4}, {kPreRenderLightDouble, 4}, {kPreRenderLightSides, 8}, {kPreRenderLightShow, 19},
    {kPreRenderLightFlash, 4}};
constexpr uint32_t kPreRenderNoColour = 0xFFFFFFFFu;

bool PreRenderIsRotorCar(const CAutomobile& car)
{
    return car.m_handling && ((car.m_handling->m_modelFlags >> 25) & 1u);
}

rw::Clump* PreRenderClumpOf(const CAutomobile& car)
{
    rw::Object* object = car.m_rwObject;
    return object && object->type == rw::OBJTYPE_CLUMP ? reinterpret_cast<rw::Clump*>(object) : nullptr;
}

// Replaces a frame's rotation (and scale) and keeps or moves its position.
void PreRenderPoseFrame(rw::Frame* frame, float sx, float sy, float sz, float rx, float ry, float rz,
                        const CVector* position = nullptr)
{
    if (!frame)
        return;
    CMatrix m(RwFrameGetMatrix(frame), false);
    const CVector pos = position ? *position : m.position;
    m.SetScaleXYZ(sx, sy, sz);
    m.Rotate(rx, ry, rz);
    m.position = pos;
    m.UpdateRW();
    RwFrameUpdateObjects(frame);
}

}  // namespace

// 1. Light patterns and sequences ----------------------------------------------------

void CAutomobile::SetLightPattern(uint32_t pattern)
{
    // Lights 0 front-left, 1 front-right, 2 rear-left, 3 rear-right; status 0 on, 1 off.
    switch (pattern) {
    case 0: m_damage.SetLightStatus(0, 0); m_damage.SetLightStatus(1, 1); break;
    case 1: m_damage.SetLightStatus(1, 0); m_damage.SetLightStatus(0, 1); break;
    case 2: m_damage.SetLightStatus(0, 0); m_damage.SetLightStatus(1, 0); break;
    case 3: m_damage.SetLightStatus(0, 1); m_damage.SetLightStatus(1, 1); break;
    case 4: m_damage.SetLightStatus(2, 0); m_damage.SetLightStatus(3, 0); break;
    case 5: m_damage.SetLightStatus(2, 1); m_damage.SetLightStatus(3, 1); break;
    default: break;
    }
}

void CAutomobile::SetLightSequence(bool active, int32_t sequence)
{
    m_lightSequence.active = active ? 1 : 0;
    m_lightSequence.index = static_cast<uint8_t>(sequence);
    m_lightSequence.step = 0;
    m_lightSequence.nextStepTime = 0;
    if (active) {
        SetFlag(VEHICLE_FLAG_LIGHTS_ON, true);
        // The colour from before the first start survives every later start.
        if (m_savedHeadlightColour != kPreRenderNoColour)
            m_headlightColour = m_savedHeadlightColour;
        m_savedHeadlightColour = m_headlightColour;
        return;
    }
    for (int32_t light = 0; light < 4; ++light)
        m_damage.SetLightStatus(light, 0);
    SetFlag(VEHICLE_FLAG_LIGHTS_ON, false);
    if (m_savedHeadlightColour != kPreRenderNoColour) {
        m_headlightColour = m_savedHeadlightColour;
        m_savedHeadlightColour = kPreRenderNoColour;
    }
}

void CAutomobile::ProcessLightSequence()
{
    CVehicleLightSequence& sequence = m_lightSequence;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    if (!sequence.active || sequence.index >= std::size(kPreRenderLightSequences) || now < sequence.nextStepTime)
        return;
    const PreRenderLightSequence& lights = kPreRenderLightSequences[sequence.index];
    if (sequence.step >= lights.count)
        sequence.step = 0;
    const PreRenderLightStep& step = lights.steps[sequence.step];
    SetFlag(VEHICLE_FLAG_LIGHTS_ON, true);
    SetLightPattern(step.pattern);
    sequence.nextStepTime = now + step.ms;
    if (sequence.index == 4)
        m_headlightColour = sequence.step % 2 == 0 ? 0xFF0000u : 0xFFu;
    sequence.step = step.last ? 0 : static_cast<uint8_t>(sequence.step + 1);
}

// 2. Light flags and turn signals ----------------------------------------------------

void CAutomobile::UpdateLightFlags()
{
    const bool alarm = m_alarmTimer != 0 && m_alarmTimer != 0xFFFF && GetStatus() != VEHICLE_STATUS_WRECKED;
    // The alarm flashes every light on and off by bit 8 of the game time.
    const bool flashA = alarm && !(CTimer::GetTimeInMilliseconds() & 0x100);
    const bool flashB = alarm && !flashA;
    m_lightFlags = 0;
    SetFlag(VEHICLE_FLAG_BRAKE_LIGHTS, m_brakePedal > 0.0f && m_driver);
    const auto intact = [this](int32_t light) { return m_damage.GetLightStatus(light) == 0; };
    if (GetFlag(VEHICLE_FLAG_LIGHTS_ON) || flashA || flashB)
        for (int32_t light = 0; light < 4; ++light)
            if (intact(light))
                m_lightFlags |= static_cast<uint8_t>(1u << light);
    if (GetFlag(VEHICLE_FLAG_BRAKE_LIGHTS)) {
        if (intact(2))
            m_lightFlags |= 4;
        if (intact(3))
            m_lightFlags |= 8;
    }
    switch (m_indicatorState) {
    case 1: m_lightFlags |= 0x20; break;
    case 2: m_lightFlags |= 0x10; break;
    case 3: m_lightFlags |= 0x30; break;
    default: break;
    }
}

void CAutomobile::UpdateTurnLights()
{
    rw::Clump* clump = PreRenderClumpOf(*this);
    if (!clump || !gAutomobileEffectServices.registerEntityCorona)
        return;
    rw::Frame* front = CClumpModelInfo::FindFrameByName(clump, "turnlights_front");
    rw::Frame* rear = CClumpModelInfo::FindFrameByName(clump, "turnlights_rear");
    if (!front || !rear)
        return;
    const rw::V3d& fp = RwFrameGetMatrix(front)->pos;
    const rw::V3d& bp = RwFrameGetMatrix(rear)->pos;
    const CVector F(fp.x, fp.y, fp.z), B(bp.x, bp.y, bp.z);
    const CVector F2(-fp.x, fp.y, fp.z), B2(-bp.x, bp.y, bp.z);
    const uint8_t hour = CClock::GetHours();
    const bool day = hour >= 9 && hour <= 18;
    const float size = day ? 0.3f : 0.4f;
    const float factor = gAutomobileEffectServices.drawDistanceFactor ? gAutomobileEffectServices.drawDistanceFactor()
                                                                      : 1.0f;
    const uint32_t key = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
    CVector f(m_matrix.up.x, m_matrix.up.y, 0.0f);
    const CVector g = f;
    f.Normalise();
    const auto signal = [&](uint32_t id, const CVector& offset, bool isFront) {
        gAutomobileEffectServices.registerEntityCorona(this, key + id, 255, 180, 0, 255, offset, size, 45.0f * factor);
        if (day || !gAutomobileEffectServices.storeLightShadow)
            return;
        const CVector world = MultiplyMatrixVector(m_matrix, offset);
        if (isFront)
            gAutomobileEffectServices.storeLightShadow(this, key + id + 1, world + m_matrix.up * 0.7f, 0.4f * f.x,
                                                       0.4f * f.y, 0.4f * f.y, -0.4f * f.x, 102, 72, 0,
                                                       "headlight1");
        else
            gAutomobileEffectServices.storeLightShadow(this, key + id + 1, world - m_matrix.up * 0.7f, -0.4f * g.x,
                                                       -0.4f * g.y, -0.4f * g.y, 0.4f * g.x, 102, 72, 0,
                                                       "headlight1");
    };
    const auto intact = [this](int32_t light) { return m_damage.GetLightStatus(light) == 0; };
    if (m_lightFlags & 0x10) {
        if (intact(0))
            signal(50, F2, true);
        if (intact(2))
            signal(52, B2, false);
    }
    if (m_lightFlags & 0x20) {
        if (intact(1))
            signal(54, F, true);
        if (intact(3))
            signal(56, B, false);
    }
}

void CAutomobile::UpdateSirenLights()
{
    struct SirenBar
    {
        int32_t model;
        CVector a, b;
        uint8_t c1, c2;
    };
    static const SirenBar kBars[] = {{407, {1.1f, 1.7f, 2.0f}, {-1.1f, 1.7f, 2.0f}, 255, 0},
                                     {416, {1.1f, 0.9f, 1.6f}, {-1.1f, 0.9f, 1.6f}, 255, 255},
                                     {426, {0.7f, -0.4f, 1.0f}, {-0.7f, -0.4f, 1.0f}, 0, 255},
                                     {427, {1.1f, 0.8f, 1.2f}, {-1.1f, 0.8f, 1.2f}, 0, 255}};
    if (!m_sirenOn)
        return;
    const SirenBar* bar = nullptr;
    for (const SirenBar& b : kBars)
        if (b.model == m_modelIndex)
            bar = &b;
    if (!bar)
        return;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    const CAutomobileEffectServices& fx = gAutomobileEffectServices;
    if (fx.addPointLight) {
        float r = 42.0f, g = 0.0f, b = 0.0f;
        if (now & 0x200) {
            r = g = static_cast<float>(bar->c1 / 6);
            b = static_cast<float>(bar->c2 / 6);
        }
        // The light swells in over the first 100 ms of each 512 and fades over the last 100.
        const uint32_t p = now % 512;
        float fade = 1.0f;
        if (p <= 99)
            fade = static_cast<float>(p) / 100.0f;
        else if (p >= 413)
            fade = static_cast<float>(512 - p) / 100.0f;
        fx.addPointLight(m_matrix.position + m_matrix.at * 2.0f, 12.0f, r * fade * 0.02f, g * fade * 0.02f,
                         b * fade * 0.02f);
    }
    const uint32_t key = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
    for (int32_t k = 0; k < 4; ++k) {
        const CVector local = (bar->a * static_cast<float>(k) + bar->b * static_cast<float>(3 - k)) * (1.0f / 3.0f);
        const CVector position = MultiplyMatrixVector(m_matrix, local);
        const uint32_t id = key + 21 + static_cast<uint32_t>(k);
        const uint32_t phase = ((now + 64u * static_cast<uint32_t>(k)) >> 8) % 4;
        if (phase == 2 && fx.registerCorona)
            fx.registerCorona(this, id, bar->c1, bar->c1, bar->c2, 255, position, 0.4f, 50.0f, 1.0f, 0, 0);
        else if (phase == 0 && fx.registerCorona)
            fx.registerCorona(this, id, 255, 0, 0, 255, position, 0.4f, 50.0f, 1.0f, 0, k == 1 ? 2 : 0);
        else if ((phase == 1 || phase == 3) && fx.updateCoronaPosition)
            fx.updateCoronaPosition(id, position);
    }
}

// 3. Wheel spin ----------------------------------------------------------------------

void CAutomobile::UpdateWheelSpin()
{
    const CVehicleModelInfo* info = nullptr;
    if (const CBaseModelInfo* base = CModelInfo::GetModelInfo(m_modelIndex); base && base->m_type == MITYPE_VEHICLE)
        info = static_cast<const CVehicleModelInfo*>(base);
    if (!info)
        return;
    const bool rotor = PreRenderIsRotorCar(*this);
    for (int32_t i = 0; i < kCarWheels; ++i) {
        const bool front = i == 0 || i == 2;
        if (m_wheelContactTimer[i] <= 0.0f || (!front && rotor))
            continue;
        CVector d = m_matrix.up;
        if (front) {
            const CVector local(-std::sin(m_steerAngle), std::cos(m_steerAngle), 0.0f);
            d = m_matrix.right * local.x + m_matrix.up * local.y;
        }
        const CVector v = GetSpeed(m_wheelContacts[i].point - m_matrix.position);
        const float radius = (front ? info->m_wheelScale : info->m_wheelScale2) * 0.5f;
        const float step = CVehicle::GetWheelSpinStep(m_wheelState[i], d, v, radius);
        m_wheelSpeed[i] = step;
        m_wheelRotation[i] += step;
    }
}

// 4. The pre-render step ------------------------------------------------------------

void CAutomobile::PreRender()
{
    // Moving parts of the special models.
    if (m_modelIndex == 432) {
        PreRenderPoseFrame(m_frames[CAR_MISC_A], 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, m_turretAngle);
        PreRenderPoseFrame(m_frames[CAR_MISC_B], 1.0f, 1.0f, 1.0f, m_gunElevation, 0.0f, 0.0f);
    } else if (m_modelIndex == 407) {
        PreRenderPoseFrame(m_frames[CAR_MISC_A], 1.0f, 1.0f, 1.0f, m_gunElevation, 0.0f, m_turretAngle);
    }

    UpdateSirenLights();

    // Lights: tank, remote-controlled car, plane and helicopters have none of their own.
    if (m_modelIndex != 432 && m_modelIndex != 441 && m_modelIndex != 464 && GetVehicleKind() != 3)
        UpdateLightFlags();
    UpdateTurnLights();

    UpdateWheelSpin();

    const CVehicleModelInfo* info = nullptr;
    if (const CBaseModelInfo* base = CModelInfo::GetModelInfo(m_modelIndex); base && base->m_type == MITYPE_VEHICLE)
        info = static_cast<const CVehicleModelInfo*>(base);
    if (!info)
        return;
    const float F = info->m_wheelScale;
    const float R = info->m_wheelScale2;
    const bool noWheelModel = info->m_wheelModelId == -1;
    const float s = m_wheelSize > 0.0f ? m_wheelSize : m_wheelSizeDefault;
    const auto burst = [this](int32_t wheel) { return m_damage.GetWheelStatus(wheel) == 1; };
    const auto wobble = [&](int32_t wheel) { return burst(wheel) ? 0.3f * std::sin(m_wheelRotation[wheel]) : 0.0f; };

    // A pair of wheel frames of one axle: right (frame of wheel r) then left.
    const auto poseAxle = [&](int32_t axle, int32_t rightNode, int32_t rightWheel, int32_t leftNode,
                              int32_t leftWheel, float sx, float sy, float sz, float steer) {
        const float width = m_wheelWidth[axle] != 0.0f ? m_wheelWidth[axle] : 1.0f;
        const float applied = m_appliedWheelOffset[axle];
        const float offset = m_wheelOffset[axle];
        const struct
        {
            int32_t node, wheel;
            float sign;
        } sides[] = {{rightNode, rightWheel, 1.0f}, {leftNode, leftWheel, -1.0f}};
        for (const auto& side : sides) {
            rw::Frame* frame = m_frames[side.node];
            if (!frame)
                continue;
            CMatrix m(RwFrameGetMatrix(frame), false);
            CVector pos = m.position;
            pos.x += side.sign * (offset - applied);
            pos.z = m_wheelPosition[side.wheel];
            m.SetScaleXYZ(sx * width, sy, sz);
            const float angle = m_wheelRotation[side.wheel];
            if (side.sign > 0.0f)
                m.Rotate(angle, 0.0f, steer + wobble(side.wheel));
            else
                m.Rotate(-angle, 0.0f, steer + kPreRenderPi + wobble(side.wheel));
            m.RotateY(side.sign * m_wheelCamber[axle]);
            m.position = pos;
            m.UpdateRW();
            RwFrameUpdateObjects(frame);
        }
        m_appliedWheelOffset[axle] = offset;
    };

    // Rear wheels, for every car.
    if (noWheelModel)
        poseAxle(1, CAR_WHEEL_RB, 3, CAR_WHEEL_LB, 1, R / 0.7f, s * R / F, s * R / F, 0.0f);
    else
        poseAxle(1, CAR_WHEEL_RB, 3, CAR_WHEEL_LB, 1, F, F, F, 0.0f);

    // Middle wheels of the six-wheelers.
    if (rw::Frame* frame = m_frames[CAR_WHEEL_RM]) {
        CVector pos = CMatrix(RwFrameGetMatrix(frame), false).position;
        pos.z = m_wheelPosition[3];
        PreRenderPoseFrame(frame, 1.0f, 1.0f, 1.0f, m_wheelRotation[3], 0.0f, wobble(3), &pos);
    }
    if (rw::Frame* frame = m_frames[CAR_WHEEL_LM]) {
        CVector pos = CMatrix(RwFrameGetMatrix(frame), false).position;
        pos.z = m_wheelPosition[1];
        PreRenderPoseFrame(frame, 1.0f, 1.0f, 1.0f, -m_wheelRotation[1], 0.0f, kPreRenderPi + wobble(1), &pos);
    }

    if (PreRenderIsRotorCar(*this)) {
        // The rotors turn by the rotor speed, the main angle in wheel 1, the tail in 3.
        for (int32_t wheel : {1, 3}) {
            m_wheelRotation[wheel] += CTimer::GetTimeStep() * m_wheelSpeed[1];
            if (m_wheelRotation[wheel] > 2.0f * kPreRenderPi)
                m_wheelRotation[wheel] -= 2.0f * kPreRenderPi;
        }
        const float A = m_wheelRotation[1];
        const float B = m_wheelRotation[3];
        PreRenderPoseFrame(m_frames[CAR_BONNET], 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, A);
        PreRenderPoseFrame(m_frames[CAR_WINDSCREEN], 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, -A);
        PreRenderPoseFrame(m_frames[CAR_BOOT], 1.0f, 1.0f, 1.0f, B, 0.0f, 0.0f);
        PreRenderPoseFrame(m_frames[CAR_BUMP_REAR], 1.0f, 1.0f, 1.0f, -B, 0.0f, 0.0f);
    } else if (m_modelIndex != 432) {
        if (noWheelModel)
            poseAxle(0, CAR_WHEEL_RF, 2, CAR_WHEEL_LF, 0, F / 0.7f, s, s, m_steerAngle);
        else
            poseAxle(0, CAR_WHEEL_RF, 2, CAR_WHEEL_LF, 0, F, F, F, m_steerAngle);
    }
}
