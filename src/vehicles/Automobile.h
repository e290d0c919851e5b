#pragma once
// The four-wheeled vehicle: cars, vans, trucks, buses, the special cars, and the
// helicopters and planes driven by the car code. Its own members follow CVehicle's; the
// monster truck, the quad bike and the trailer derive from it. Per-wheel arrays are
// indexed 0 front-left, 1 rear-left, 2 front-right, 3 rear-right.
//
// Automobile.cpp             construction, the model's frames, the small slots
// AutomobileDoors.cpp        doors, components and the wheels' collision model
// AutomobileDamage.cpp       blowing up, loose parts, tyres, repair, wheels over peds
// AutomobileRender.cpp       the draw
// AutomobileInputs.cpp       the pad turned into gas, brake, handbrake and steering
// AutomobileSuspension.cpp   the suspension lines, their contacts, springs and dampers
// AutomobilePhysics.cpp      the frame step and the axles
// mainThread only.

#include <cstdint>

#include "src/vehicles/Vehicle.h"
#include "src/vehicles/VehicleDamage.h"
#include "streaming/ColModel.h"
#include "streaming/ColPoint.h"

class CPed;

// Car node ids: slots of CAutomobile::m_frames, filled from the clump by frame name.
enum eCarNodes : int32_t {
    CAR_NODE_NONE = 0,
    CAR_CHASSIS = 1,
    CAR_WHEEL_RF = 2,
    CAR_WHEEL_RM = 3,
    CAR_WHEEL_RB = 4,
    CAR_WHEEL_LF = 5,
    CAR_WHEEL_LM = 6,
    CAR_WHEEL_LB = 7,
    CAR_DOOR_RF = 8,
    CAR_DOOR_RR = 9,
    CAR_DOOR_LF = 10,
    CAR_DOOR_LR = 11,
    CAR_BUMP_FRONT = 12,
    CAR_BUMP_REAR = 13,
    CAR_WING_RF = 14,
    CAR_WING_LF = 15,
    CAR_BONNET = 16,
    CAR_BOOT = 17,
    CAR_WINDSCREEN = 18,
    CAR_EXHAUST = 19,
    CAR_MISC_A = 20,
    CAR_MISC_B = 21,
    CAR_MISC_C = 22,
    CAR_MISC_D = 23,
    kCarNumNodes = 25,
};

enum : int32_t {
    kCarWheels = 4,
    kCarDoors = 6,  // bonnet, boot, front-left, front-right, rear-left, rear-right
    kCarReservedRandoms = 6,
};

// Bits of m_carFlags.
enum : uint16_t {
    CAR_FLAG_TAXI_LIGHT = 1u << 0,
    CAR_FLAG_BIT4 = 1u << 4,
    CAR_FLAG_TOUGH = 1u << 5,  // component damage takes half the impulse
    CAR_FLAG_BIT6 = 1u << 6,
    CAR_FLAG_STUCK_ON_LOOSE_GROUND = 1u << 7,
    CAR_FLAG_HELI_FALLING = 1u << 8,
};

// Vehicle flag bits the car's own code gives a meaning (besides the base's).
enum : int32_t {
    VEHICLE_FLAG_HANDBRAKE = 5,
    VEHICLE_FLAG_ERRATIC = 12,
    VEHICLE_FLAG_COLLIDED = 13,
    VEHICLE_FLAG_HELD = 20,
    VEHICLE_FLAG_OWN_COL_MODEL = 22,
    VEHICLE_FLAG_MOVED_BY_COLLISION = 25,
    VEHICLE_FLAG_GEAR_CHANGING = 30,
    VEHICLE_FLAG_ON_MOVING_GROUND = 34,
    VEHICLE_FLAG_THROTTLE_CUT = 41,
};

// What the car reads of the touch controls, the player, the camera and the effects. A
// null hook answers as noted: no touch steering, no animation, never airborne, no
// camera mode, no remote-controlled car, and the blow-up makes no explosion.
struct CAutomobileServices
{
    // The first switch turns the touch controls on, the second gives the screen drag to
    // the camera instead of the steering.
    bool (*touchControlsOn)() = nullptr;
    bool (*dragSteersCamera)() = nullptr;
    // Pad 0's horizontal drag of the steering touch this frame (pixels).
    float (*steerDrag)() = nullptr;
    // The ped's current animation id, -1 for none.
    int32_t (*pedAnimation)(const CPed* ped) = nullptr;
    // Milliseconds during which the local player's car had at most two wheels down.
    uint32_t (*playerAirborneMs)() = nullptr;
    // The camera's mode (16 first person).
    int32_t (*cameraMode)() = nullptr;
    // The car the local player drives by remote control, null for none.
    CVehicle* (*playerRemoteVehicle)() = nullptr;
    // The explosion and its effects when a car blows up.
    void (*blowUp)(CVehicle* car, CEntity* culprit) = nullptr;
};

class CAutomobile : public CVehicle
{
public:
    // setupSuspension: build the suspension lines now; otherwise the first frame does.
    CAutomobile(int32_t modelIndex, uint8_t createdBy, bool setupSuspension);
    ~CAutomobile() override;

    void SetModelIndex(int32_t modelIndex) override;
    void ProcessControl() override;
    // Marks the frame's collision move, so that the control step does not move again.
    void ProcessCollision() override;
    // The body against another entity, and the four suspension lines with it.
    int32_t ProcessEntityCollision(CEntity* other, CColPoint* points) override;
    void ProcessControlInputs(uint8_t pad) override;
    void BlowUp(CEntity* culprit, bool inAir) override;
    float GetHeightAboveRoad() override { return m_heightAboveRoad; }

    virtual void ResetSuspension();
    virtual void SetupSuspensionLines();
    // The trailer's step after the car's; nothing for the car itself.
    virtual void ProcessSuspension() {}

    // The frame step; not virtual, run by ProcessControl.
    void ProcessPhysics();
    // One axle's tyre forces; steer below -100 means the pair does not steer.
    void ProcessCarWheelPair(int32_t first, int32_t second, const CVector* contactSpeeds,
                             const CVector* contactPoints, bool front, float steer, float traction, float drive,
                             float brake);
    // The frame step's suspension parts (AutomobileSuspension.cpp): the springs and
    // dampers from this frame's line hits, giving the forward speed and per wheel the
    // contact point (from the position) and its speed; the wheels' travel; the bump
    // sounds, which also hand the ratios on to the next frame.
    void ProcessSuspensionBlock(float& forwardSpeed, CVector* contactPoints, CVector* contactSpeeds);
    void UpdateWheelTravel();
    void ProcessBumpSounds();
    // The collision model the suspension lines live in (the car's own with hydraulics).
    CColModel* GetSuspensionColModel();
    bool IsWheelDriven(int32_t wheel) const;

    // ---- Doors, components and the wheels' collision model (AutomobileDoors.cpp).
    // Nodes are eCarNodes; doors index m_doors (0 bonnet, 1 boot, 2 front-left,
    // 3 front-right, 4 rear-left, 5 rear-right); positions are door nodes 8 to 11.
    void GetComponentWorldPosition(int32_t node, CVector& out) override;
    bool IsComponentPresent(int32_t node) override;
    void SetComponentRotation(int32_t node, float x, float y, float z) override;
    // ped is unused; sound false keeps the open and shut sounds quiet.
    void OpenDoor(CPed* ped, int32_t node, int32_t door, float ratio, bool sound) override;
    // time is the ped's animation time, 0 to 1.
    void ProcessOpenDoor(CPed* ped, uint32_t node, uint32_t anim, float time) override;
    bool IsDoorReady(int32_t door) override;
    bool IsDoorFullyOpen(int32_t door) override;
    bool IsDoorClosed(int32_t door) override;
    bool IsDoorMissing(int32_t door) override;
    bool IsDoorReadyAtPosition(int32_t position) override;
    bool IsDoorMissingAtPosition(int32_t position) override;
    bool IsOpenTopCar() override;
    // Wheel spheres into model (room for 6 spheres); false for helicopters and planes.
    bool BuildWheelColModel(CColModel* model, bool withTyres) override;
    // A loose (status 2) door swung by the car's motion; a bonnet that swung wide open
    // at speed flies off. Run for each door before the draw.
    void ProcessSwingingDoor(int32_t node, int32_t door);
    void CloseAllDoors();
    void OpenAllDoors();

    // ---- Render, collision and damage effects (AutomobileRender.cpp,
    // AutomobileDamage.cpp).
    void Render() override;
    // A rotor car's blade alphas (0 to 255) at a rotor speed: the still blades' and the
    // blurred disc's.
    static void GetRotorBladeAlphas(float rotorSpeed, int32_t& still, int32_t& fast);
    // position: 13 to 16 name the tyres (front-left, front-right, rear-left,
    // rear-right), lower values the wheel index.
    void BurstTyre(uint8_t position, bool push) override;
    // The node's drawn part as a loose world object of the part kind; null when no
    // part may be thrown now.
    class CObject* SpawnFlyingComponent(int32_t node, uint32_t kind);
    void AddCollisionDebris(const CVector& point, float impulse);
    void RemoveBonnetAfterHit();
    // The bonnet gone: its damaged or intact look hidden, its status missing.
    void DetachBonnet();
    void Fix();
    void RemoveRefsToVehicle(CEntity* vehicle) override;
    void UpdateDriverComment() override;
    // Whether a wheel of another car of the list (a sector list) touches the small
    // remote-controlled car's box; each entity is looked at once per scan code.
    static bool RcCarTouchesVehicleInList(CAutomobile* rcCar, CPtrList& list);

    static CAutomobileServices ms_services;

    CVehicleDamage m_damage;
    CDoor m_doors[kCarDoors];
    rw::Frame* m_frames[kCarNumNodes] = {};
    CColPoint m_wheelContacts[kCarWheels] = {};
    float m_wheelRatio[kCarWheels] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_prevWheelRatio[kCarWheels] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_wheelContactTimer[kCarWheels] = {};
    float m_reservedTwenty = 20.0f;
    int32_t m_skidMarkType[kCarWheels] = {};
    uint8_t m_skidMarkBloody[kCarWheels] = {};
    uint8_t m_wheelOnSand[kCarWheels] = {};
    float m_wheelRotation[kCarWheels] = {};
    float m_wheelPosition[kCarWheels] = {};
    float m_wheelSpeed[kCarWheels] = {};
    uint8_t m_reservedByte = 0;
    uint16_t m_carFlags = CAR_FLAG_BIT4 | CAR_FLAG_BIT6;
    uint16_t m_burnout = 0;
    uint16_t m_hydraulicsState = 0;
    uint32_t m_busDoorTimerEnd = 0;
    uint32_t m_busDoorTimerStart = 0;
    float m_suspensionTravel[kCarWheels] = {};
    float m_lineLength[kCarWheels] = {};
    float m_heightAboveRoad = 0.0f;
    float m_rearHeightAboveRoad = 0.0f;
    float m_tractionScale = 1.0f;
    float m_tractionBoost = 1.0f;
    float m_velocityChangeForAudio = 0.0f;
    float m_reservedRandoms[kCarReservedRandoms] = {};
    float m_burnTimer = 0.0f;  // ms
    CEntity* m_wheelGroundEntity[kCarWheels] = {};  // registered references
    CVector m_wheelGroundOffset[kCarWheels] = {};
    CEntity* m_damageCulprit = nullptr;  // registered reference
    float m_turretAngle = 0.0f;
    float m_gunElevation = 0.05f;
    float m_reservedMinusOne = -1.0f;
    float m_rotorAngle = 0.0f;
    uint8_t m_wheelsOnGround = 0;
    uint8_t m_driveWheelsOnGround = 0;
    uint8_t m_prevDriveWheelsOnGround = 0;
    int32_t m_wheelState[kCarWheels] = {};
    uint16_t m_towArmPosition = 0;
    CColModel m_colModel;
    // Whether the loose-ground drag acted this frame (it silences the bump sounds).
    bool m_looseGroundDrag = false;
};

// Clears the touch steering's drag latch, shared by every car (a new session, tests).
void Automobile_ResetInputLatch();

// Every kind must fit the pool's slot.
static_assert(sizeof(CAutomobile) <= sizeof(CVehiclePoolSlot), "grow CVehiclePoolSlot for CAutomobile");
