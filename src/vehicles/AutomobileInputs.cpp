// One pad turned into the car's driving inputs for the frame: handbrake, smoothed
// steering (stick or touch drag), gas and brake with the standing burnout, the steer
// angle, the erratic wobble and a disabled pad's hold.

#include <cmath>
#include <cstdlib>

#include "src/core/Pad.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/HandlingMgr.h"

namespace {

constexpr float kInputsPi = 3.14159265f;
constexpr float kInputsDisabledTopSpeed = 0.28f;

// Set when a touch drag last moved the steering, cleared when the stick did; shared by
// every car like the touch itself.
bool gInputsDragLatch = false;

int32_t InputsPedAnimation(const CPed* ped)
{
    return CAutomobile::ms_services.pedAnimation ? CAutomobile::ms_services.pedAnimation(ped) : -1;
}

}  // namespace

void CAutomobile::ProcessControlInputs(uint8_t padIndex)
{
    CPad* pad = CPad::GetPad(padIndex);
    const float step = CTimer::GetTimeStep();
    const float forwardSpeed = DotProduct(m_moveSpeed, m_matrix.up);

    // Handbrake: channel 15 unless the driver's animation owns the button.
    bool handbrake;
    const int32_t animation = m_driver ? InputsPedAnimation(m_driver) : -1;
    if (pad->IsButton15Held() && (animation < 0 || (animation != 139 && animation != 140)))
        handbrake = true;
    else
        handbrake = pad->GetButton6() != 0;
    SetFlag(VEHICLE_FLAG_HANDBRAKE, handbrake);

    // Steering input, smoothed towards the stick or moved by the drag.
    const bool touchOn = ms_services.touchControlsOn && ms_services.touchControlsOn();
    const bool dragToCamera = ms_services.dragSteersCamera && ms_services.dragSteersCamera();
    const float drag = ms_services.steerDrag ? ms_services.steerDrag() : 0.0f;
    const int16_t stickX = pad->GetSteerAxisX();
    float v;
    const auto stickRule = [&]() {
        v = m_steerInput + ((-static_cast<float>(stickX) / 128.0f) - m_steerInput) * 0.2f * step;
        gInputsDragLatch = false;
    };
    if (touchOn && !dragToCamera) {
        if (drag != 0.0f) {
            v = m_steerInput - 0.0035f * drag;
            gInputsDragLatch = true;
            if (std::fabs(v) < 0.35f)
                v *= std::pow(0.975f, step);  // a small input settles back to straight
        } else if (stickX != 0 || !gInputsDragLatch) {
            stickRule();
        } else {
            v = m_steerInput;  // the wheel stays where the drag left it
        }
    } else {
        stickRule();
    }
    m_steerInput = std::fmax(-1.0f, std::fmin(v, 1.0f));

    // Pedals.
    const int32_t accelerate = pad->GetButton16();
    const int32_t brake = pad->GetButton14();
    const float p = static_cast<float>(accelerate - brake) / 255.0f;
    if (std::fabs(forwardSpeed) < 0.01f) {
        const bool burnout =
            GetFlag(VEHICLE_FLAG_ENGINE_ON) &&
            ((accelerate > 150 && brake > 150) || (pad->GetButton6() != 0 && !pad->IsButton15Held()));
        if (burnout) {
            m_gasPedal = 1.0f;
            m_brakePedal = 1.0f;
            m_burnout = 1;
        } else {
            m_gasPedal = p;
            m_brakePedal = 0.0f;
        }
    } else if (forwardSpeed * p < 0.0f) {
        m_gasPedal = 0.0f;
        m_brakePedal = std::fabs(p);
    } else {
        m_gasPedal = p;
        m_brakePedal = 0.0f;
    }

    // The square law gives fine control near the centre.
    const float lock = m_handling ? m_handling->m_steeringLock : 0.0f;
    m_steerAngle = m_steerInput * std::fabs(m_steerInput) * (lock * kInputsPi / 180.0f);

    if (GetFlag(VEHICLE_FLAG_ERRATIC)) {
        const int32_t k = (GetRandomNumber() & 0xFFFF) % 10;
        switch (m_inputState) {
        case 2:
            m_steerAngle -= 0.05f;
            if (k <= 1)
                m_inputState = 0;
            break;
        case 1:
            m_steerAngle += 0.05f;
            if (k <= 1)
                m_inputState = 0;
            break;
        case 0:
            m_inputState = k <= 1 ? 1 : k <= 3 ? 2 : 0;
            break;
        default:
            break;
        }
    } else {
        m_inputState = 0;
    }

    if (pad->disabled != 0) {
        SetFlag(VEHICLE_FLAG_HANDBRAKE, true);
        m_gasPedal = 0.0f;
        m_brakePedal = 1.0f;
        const float speed = m_moveSpeed.Magnitude();
        if (speed > kInputsDisabledTopSpeed)
            m_moveSpeed *= kInputsDisabledTopSpeed / speed;
    }
}

// The drag latch is shared by every car; tests and a new session start it clear.
void Automobile_ResetInputLatch() { gInputsDragLatch = false; }
