/*
 * Turns throttle and speed into a drive acceleration through a table of gears. SetupGears must
 * fill the table first, since both other methods read their shift speeds from it. ChooseGearSimple
 * only follows the speed, while CalculateDriveForce also weighs the throttle, engine inertia,
 * boost and the gear's speed limit. The gear and the two inertia values belong to the caller and
 * carry over from frame to frame; the record itself keeps only the last velocity.
 */
#include "src/vehicles/Transmission.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "src/core/Timer.h"

void CTransmission::SetupGears()
{
    std::memset(m_gears, 0, sizeof m_gears);
    // The loader keeps the count within the table; a record set up by hand is cut.
    const int32_t n = std::min<int32_t>(static_cast<int8_t>(m_gearCount), kMaxGears - 1);
    // The count is read as signed, so zero or a value above 127 leaves just the reverse entry and
    // the down speed of gear 1.
    if (n >= 1) {
        for (int32_t i = 1; i <= n; ++i) {
            m_gears[i].maxVelocity = static_cast<float>(i) / static_cast<float>(n) * m_maxVelocity;
            const float previous = m_gears[i - 1].maxVelocity;
            const float current = m_gears[i].maxVelocity;
            if (i < n) {
                // Shifting down happens at a lower speed than shifting up, so a gear does not
                // flutter. With five gears and a top speed of 1.0, gear 2 shifts up at 0.333 and
                // gear 3 shifts down at 0.284.
                m_gears[i + 1].changeDownVelocity = previous + (current - previous) * 0.42f;
                m_gears[i].changeUpVelocity = previous + (current - previous) * 0.6667f;
            } else {
                m_gears[i].changeUpVelocity = m_maxVelocity;
            }
        }
    }
    // Written after the loop, because gear 1 takes the zero left here as its lower bound.
    m_gears[0].maxVelocity = m_reverseVelocity;
    m_gears[0].changeDownVelocity = m_reverseVelocity;
    m_gears[0].changeUpVelocity = -0.01f;
    m_gears[1].changeDownVelocity = -0.01f;
}

void CTransmission::ChooseGearSimple(float velocity, uint8_t& gear)
{
    m_lastVelocity = velocity;
    const int32_t n = std::min<int32_t>(static_cast<int8_t>(m_gearCount), kMaxGears - 1);
    const int32_t g = std::min<int32_t>(gear, kMaxGears - 1);
    if (velocity > m_gears[g].changeUpVelocity) {
        // The top gear stays in place however fast the vehicle goes.
        if (g < n)
            gear = static_cast<uint8_t>(g + 1);
    } else if (velocity < m_gears[g].changeDownVelocity && g > 0) {
        gear = static_cast<uint8_t>(g - 1);
    }
}

float CTransmission::CalculateDriveForce(float throttle, uint8_t& gear, float velocity, float& inertiaRatio,
                                         float& inertiaFactor, int32_t driveWheelsOnGround, int32_t boostMode)
{
    const int32_t n = std::min<int32_t>(static_cast<int8_t>(m_gearCount), kMaxGears - 1);
    if (gear > kMaxGears - 1)
        gear = static_cast<uint8_t>(kMaxGears - 1);
    bool shifted = false;
    // Repeats until the gear fits the speed, so one call can shift several gears.
    for (;;) {
        if (velocity < m_reverseVelocity || velocity > m_maxVelocity)
            return 0.0f;
        m_lastVelocity = velocity;
        const tGear& current = m_gears[gear];
        if (velocity > current.changeUpVelocity) {
            // Reverse is left only with positive throttle; likewise gear 1 below drops into
            // reverse only with negative throttle.
            if ((gear == 0 && throttle <= 0.0f) || gear >= n)
                break;
            ++gear;
        } else if (velocity < current.changeDownVelocity && gear != 0) {
            if (gear == 1 && throttle >= 0.0f)
                break;
            --gear;
        } else {
            break;
        }
        // The frame of a shift runs without boost and without the inertia step.
        shifted = true;
        boostMode = 0;
        driveWheelsOnGround = 0;
    }

    float gearFactor = 1.0f;
    // A single gear keeps the factor 1, which also avoids dividing by n - 1 = 0.
    if (n != 1) {
        if (gear == 0) {
            gearFactor = 4.5f;
        } else {
            const float k = (m_flagsCopy & 1u) ? 5.0f : (m_flagsCopy & 2u) ? 4.0f : 3.0f;
            // Falls from 1 in first gear to 0 in the top one. With five gears and k = 3 the factor
            // is 4 in gear 1, 1.75 in gear 3 and 1 in gear 5.
            const float slope = 1.0f - static_cast<float>(gear - 1) / static_cast<float>(n - 1);
            gearFactor = slope * slope * k + 1.0f;
        }
    }
    float boost = 1.0f;
    float limitScale = 1.0f;
    if (boostMode == 1) {
        boost = 1.2f;
        limitScale = 1.2f;
    } else if (boostMode == 2) {
        boost = 2.0f;
    }
    const float step = CTimer::GetTimeStep();
    float accel = throttle * gearFactor * m_engineAccel * boost * 0.4f * step;

    if (!shifted) {
        if (driveWheelsOnGround != 0) {
            // A third of one gear's width, which keeps the ratio above zero at a standstill. For
            // five gears and a top speed of 1.0 it is 0.067, so gear 1 starts at 0.067 / 0.2 =
            // 0.33.
            const float s = m_maxVelocity / static_cast<float>(std::max(n, 1)) * 0.3333f;
            float ratio;
            if (gear == 0) {
                ratio = (velocity - s) / (m_gears[0].changeDownVelocity - s);
            } else if (gear == 1) {
                ratio = (velocity + s) / (m_gears[1].changeUpVelocity + s);
            } else {
                const tGear& g = m_gears[gear];
                const float span = g.changeUpVelocity - g.changeDownVelocity;
                ratio = span != 0.0f ? (velocity - g.changeDownVelocity) / span : 1.0f;
            }
            float change = ratio - inertiaRatio;
            if (boostMode == 2)
                change *= 0.5f;
            else if (boostMode == 1)
                change *= 0.75f;
            change *= 0.75f * m_engineInertia;
            // A rising ratio costs force and a falling one is capped at no loss. The floor on the
            // step avoids dividing by zero.
            const float target =
                std::clamp(1.0f - change / std::pow(std::max(step, 0.01f), 0.9f), 0.1f, 1.0f);
            inertiaRatio = ratio;
            // Moves 15 percent of the way to the target per call: from 1.0 with a target of 0.85
            // it becomes 0.9775.
            inertiaFactor = 0.85f * inertiaFactor + 0.15f * target;
            accel *= inertiaFactor;
        } else {
            // The loader refuses a zero inertia; a record made by hand spins up at once.
            const float spinUp = m_engineInertia > 0.0f ? std::fabs(throttle) / m_engineInertia * step * 0.1f : 1.0f;
            inertiaRatio = std::min(inertiaRatio + spinUp, 1.0f);
            // With no driven wheel down the factor falls to its floor, so drive builds up
            // gradually after landing.
            inertiaFactor = 0.1f;
        }
    }

    const float limit = m_gears[gear].maxVelocity * limitScale;
    // Past the gear's limit, in either direction, the force fades to nothing over 0.05: with a
    // limit of 0.4, a speed of 0.41 keeps 80 percent.
    if ((limit < 0.0f && velocity < limit) || (limit > 0.0f && velocity > limit))
        accel *= 1.0f - std::min(std::fabs(velocity - limit) / 0.05f, 1.0f);
    return accel;
}
