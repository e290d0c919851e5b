#pragma once
// The damage a car keeps per part (engine, wheels, doors, lights, panels) and the hinge
// that swings its bonnet, boot and doors. The vehicle's weapon damage and bombs are
// CVehicle members (VehicleDamage.cpp). mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

class CVehicle;

enum : int32_t {
    kVehicleDamageWheels = 4,
    kVehicleDamageDoors = 6,  // bonnet, boot, front-left, front-right, rear-left, rear-right
    kVehicleDamageLights = 16,
    kVehicleDamagePanels = 8,
    kVehicleDamageComponents = 18,
};

// The components ApplyDamage takes: 0 body, 1-4 wheels, 5 bonnet, 6 boot, 7-10 doors,
// 11-15 panels 0-4 each with its light, 16-17 panels 5-6.
enum : int32_t {
    VEHICLE_COMPONENT_BODY = 0,
    VEHICLE_COMPONENT_WHEEL_FIRST = 1,
    VEHICLE_COMPONENT_BONNET = 5,
    VEHICLE_COMPONENT_BOOT = 6,
    VEHICLE_COMPONENT_DOOR_FIRST = 7,
    VEHICLE_COMPONENT_PANEL_FIRST = 11,
    VEHICLE_COMPONENT_PANEL5 = 16,
};

// Damage factors by damage kind (0 panels 5-6, 1 wheels, 2 doors, 3 bonnet, 4 boot,
// 5 panels with lights, 6 body); entry 8 is also the buoyancy's scratch factor.
extern const float kVehicleDamageFactors[9];

class CVehicleDamage
{
public:
    CVehicleDamage() = default;

    void ResetDamageStatus();
    uint8_t GetEngineStatus() const { return m_engineStatus; }
    // At most 250; from 225 the engine burns.
    void SetEngineStatus(uint32_t status);
    // Out-of-range parts read 0 and are never written.
    uint8_t GetWheelStatus(int32_t wheel) const;
    void SetWheelStatus(int32_t wheel, uint8_t status);
    uint8_t GetDoorStatus(int32_t door) const;
    void SetDoorStatus(int32_t door, uint8_t status);
    uint32_t GetLightStatus(int32_t light) const;
    void SetLightStatus(int32_t light, uint32_t status);
    uint32_t GetPanelStatus(int32_t panel) const;
    void SetPanelStatus(int32_t panel, uint32_t status);
    // One step further unless already at 3; whether it changed.
    bool ProgressPanelDamage(int32_t panel);
    // The hit of a component with an intensity; true when the part took a step (or the
    // hit was hard enough but the part was already at its worst).
    bool ApplyDamage(int32_t component, float intensity);
    // A blown-up car.
    void SetWreckedStatus();

    float m_scale = 0.5f;
    uint8_t m_engineStatus = 0;  // 0 sound .. 250
    uint8_t m_wheelStatus[kVehicleDamageWheels] = {};  // 0 intact, 1 burst, 2 missing
    uint8_t m_doorStatus[kVehicleDamageDoors] = {};    // 0 intact, 2 swinging, 3 missing
    uint32_t m_lightStatus = 0;  // 2 bits per light; 1 broken
    uint32_t m_panelStatus = 0;  // 4 bits per panel; 0..3
    uint8_t m_flag = 1;
};

// A hinged part: its angle swings with the body's motion between two limits.
class CDoor
{
public:
    CDoor() = default;

    // ratio 0..1 of the full opening; 1 or more opens fully.
    void Open(float ratio);
    // The limit of larger magnitude (the open one on a tie), and of smaller (the closed one).
    float GetFullAngle() const;
    float GetShutAngle() const;
    float GetOpenRatio() const;
    bool IsFullyOpen() const;
    bool IsClosed() const;
    // One frame's swing from the change of the vehicle's motion.
    void Process(const CVehicle& vehicle);

    float m_openAngle = 0.0f;
    float m_closedAngle = 0.0f;
    uint8_t m_direction = 0;
    int8_t m_axis = 0;  // 0 x (bonnet, boot), 2 z (doors); others never swing
    uint8_t m_state = 0;  // 0 free, 1 at the upper limit, 2 at the lower
    float m_angle = 0.0f;
    float m_prevAngle = 0.0f;
    float m_angularSpeed = 0.0f;
    CVector m_lastSpeed{0.0f, 0.0f, 0.0f};
};
