#pragma once
// The gear box of a main handling record: the gear table built once at load time and
// the per-frame drive force with its gear shifts. Speeds are game units per step
// (km/h / 180). mainThread only.

#include <cstdint>

struct tGear
{
    float maxVelocity;
    float changeUpVelocity;
    float changeDownVelocity;
};

class CTransmission
{
public:
    enum : int32_t { kMaxGears = 6 };  // gear 0 is reverse, then up to five forward

    // Builds the table from m_gearCount, m_maxVelocity and m_reverseVelocity.
    void SetupGears();
    // One shift at most towards the gear the velocity belongs to; stores the velocity.
    void ChooseGearSimple(float velocity, uint8_t& gear);
    // The drive acceleration of this frame (along the forward axis). Shifts gear as the
    // speed demands and updates the two engine-inertia values unless it shifted.
    // boostMode: 1 a little more force and speed, 2 double force.
    float CalculateDriveForce(float throttle, uint8_t& gear, float velocity, float& inertiaRatio,
                              float& inertiaFactor, int32_t driveWheelsOnGround, int32_t boostMode);

    tGear m_gears[kMaxGears];
    char m_driveType;
    char m_engineType;
    uint8_t m_gearCount;
    uint32_t m_flagsCopy;
    float m_engineAccel;
    float m_engineInertia;
    float m_maxVelocity;
    float m_topGearVelocity;
    float m_reverseVelocity;
    float m_lastVelocity;
};
