#pragma once
// The water vehicle: floats by the buoyancy calculator, pushed by a propeller below the
// hull while the propeller is in the water, steered by turning that push, lifted onto the
// plane at speed and slowed by the water per axis. It leaves a wake trail.
//
// Boat.cpp      construction, frames, the pad, the frame step, the wake, the draw
// mainThread only.

#include <cstdint>

#include "src/core/Matrix.h"
#include "src/vehicles/Vehicle.h"

struct tBoatHandlingData;

// Boat node ids: slots of CBoat::m_frames.
enum eBoatNodes : int32_t {
    BOAT_MOVING = 1,
    BOAT_WINDSCREEN = 2,
    BOAT_RUDDER = 3,
    BOAT_FLAP_LEFT = 4,
    BOAT_FLAP_RIGHT = 5,
    BOAT_REARFLAP_LEFT = 6,
    BOAT_REARFLAP_RIGHT = 7,
    kBoatNumNodes = 8,
};

enum : int32_t {
    kBoatWakePoints = 32,
    // Bits of m_waterFlags.
    BOAT_IN_WATER = 0x01,
    BOAT_PROPELLER_IN_WATER = 0x02,
};

inline constexpr float kBoatNoAnchorHeading = -9999.99f;
inline constexpr float kBoatWakeLife = 150.0f;

class CBoat : public CVehicle
{
public:
    CBoat(int32_t modelIndex, uint8_t createdBy);
    ~CBoat() override;

    void SetModelIndex(int32_t modelIndex) override;
    void ProcessControl() override;
    void Teleport(CVector position) override;
    void PreRender() override;
    void Render() override;
    void ProcessControlInputs(uint8_t pad) override;
    void GetComponentWorldPosition(int32_t node, CVector& out) override;
    bool IsComponentPresent(int32_t) override { return true; }
    // A boat does not blow up.
    void BlowUp(CEntity*, bool) override {}

    // A wake point at x, y (newest first); one within 2 of the newest only trims the count.
    void AddWakePoint(float x, float y);
    // The per-axis slowing of a boat in the water.
    void ApplyWaterResistance();
    // Spray off both sides of the bow of a boat under way, at the water's level.
    void AddBowSpray();
    // The quad inside the hull that keeps the water out of it, handed to the renderer.
    void AddHullWaterMask();
    // The boat record's column c (2 to 15 of the handling file's "%" line); 0 without one.
    float Column(int32_t c) const;

    float m_propellerAngle = 0.0f;
    float m_propellerSpeed = 0.0f;
    rw::Frame* m_frames[kBoatNumNodes] = {};
    float m_flapLimits[2] = {0.0f, 0.0f};
    tBoatHandlingData* m_boatHandling = nullptr;
    uint8_t m_waterFlags = 0;
    uint8_t m_anchored = 1;
    float m_anchorHeading = kBoatNoAnchorHeading;
    uint32_t m_lastTime = 0;
    CEntity* m_blowUpCulprit = nullptr;  // registered reference
    float m_skimTimer = 0.0f;
    float m_throttle = 0.0f;
    float m_reverse = 0.0f;
    uint32_t m_padIndex = 0;
    float m_submerged = 7.0f;
    CVector m_waterPoint{0.0f, 0.0f, 0.0f};
    float m_prevSubmerged = 7.0f;
    int16_t m_slam = 0;
    uint16_t m_wakeCount = 0;
    float m_wakePoints[kBoatWakePoints][2] = {};
    float m_wakeLife[kBoatWakePoints] = {};
    uint32_t m_burnTimer = 0;  // ms burning below health 250
    uint8_t m_sinking = 0;     // capsized and still: the buoyancy fades
};

static_assert(sizeof(CBoat) <= sizeof(CVehiclePoolSlot), "grow CVehiclePoolSlot for CBoat");
