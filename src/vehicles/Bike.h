#pragma once
// The two-wheeled vehicle: motorbikes and bicycles. Two wheels on four suspension lines
// (two per wheel, side by side), the bike handling record, a lean that is drawn apart from
// the body's orientation, and riders who sit in the open.
//
// Bike.cpp          construction, the model's frames, the suspension lines, small slots
// BikePhysics.cpp   the pad, the frame step, collisions, damage, water, tyres
// BikePreRender.cpp wheel spin, forks, swing arm and lean drawn
// BikeRiders.cpp    riders thrown off, seat points, room to get on, the rider's comments
// mainThread only.

#include <cstdint>

#include "src/core/Matrix.h"
#include "src/vehicles/Vehicle.h"
#include "streaming/ColPoint.h"

class CPed;
struct tBikeHandlingData;

// Bike node ids: slots of CBike::m_frames, filled from the clump by frame id.
enum eBikeNodes : int32_t {
    BIKE_NODE_NONE = 0,
    BIKE_CHASSIS = 1,
    BIKE_FORKS_FRONT = 2,
    BIKE_FORKS_REAR = 3,
    BIKE_WHEEL_FRONT = 4,
    BIKE_WHEEL_REAR = 5,
    BIKE_MUDGUARD = 6,
    BIKE_HANDLEBARS = 7,
    kBikeNumNodes = 8,
};

enum : int32_t {
    kBikeLines = 4,  // 0, 1 the front wheel's; 2, 3 the rear's
    kBikeWheels = 2,
    kBikeTyreFront = 13,  // BurstTyre's positions
    kBikeTyreRear = 15,
};

// Bits of m_bikeFlags.
enum : uint8_t {
    BIKE_FLAG_PICKED_UP = 0x01,  // a ped lifting the bike off its side has it in hand
    BIKE_FLAG_STAY_ON_IN_WATER = 0x04,
    BIKE_FLAG_UPRIGHT_ASSIST = 0x08,
    BIKE_FLAG_ON_STAND = 0x10,
    BIKE_FLAG_HOPPED = 0x20,
    BIKE_FLAG_BURNING = 0x40,
    BIKE_FLAG_CLEARED = 0x80,
};

// Knock-off causes (the ped code passes the same numbers as its damage kinds).
enum : uint32_t {
    BIKE_KNOCK_OFF_PLACED = 0,
    BIKE_KNOCK_OFF_COLLISION = 49,
    BIKE_KNOCK_OFF_WATER = 53,
    BIKE_KNOCK_OFF_HEAVY_HIT = 54,
    BIKE_KNOCK_OFF_PLACED_QUIETLY = 55,
};

class CBike : public CVehicle
{
public:
    CBike(int32_t modelIndex, uint8_t createdBy);
    ~CBike() override;

    void SetModelIndex(int32_t modelIndex) override;
    void ProcessControl() override;
    void ProcessCollision() override;
    int32_t ProcessEntityCollision(CEntity* other, CColPoint* points) override;
    void Teleport(CVector position) override;
    void PreRender() override;
    void Render() override;
    void ProcessControlInputs(uint8_t pad) override;
    void GetComponentWorldPosition(int32_t node, CVector& out) override;
    bool IsComponentPresent(int32_t node) override;
    // Angles in degrees.
    void SetComponentRotation(int32_t node, float x, float y, float z) override;
    // A bike has no doors: always ready, never open or closed, always missing.
    bool IsDoorReady(int32_t) override { return true; }
    bool IsDoorFullyOpen(int32_t) override { return false; }
    bool IsDoorClosed(int32_t) override { return false; }
    bool IsDoorMissing(int32_t) override { return true; }
    void RemoveRefsToVehicle(CEntity* vehicle) override;
    // A bike goes through the vehicle's common wreck path instead.
    void BlowUp(CEntity*, bool) override {}
    bool BuildWheelColModel(CColModel* model, bool withTyres) override;
    // position: kBikeTyreFront or kBikeTyreRear.
    void BurstTyre(uint8_t position, bool push) override;
    bool IsRoomForPedAtDoor(int32_t door, CPed* ped) override;
    float GetHeightAboveRoad() override { return m_heightAboveRoad; }
    void UpdateDriverComment() override;

    void SetupSuspensionLines();
    void ProcessCollisionDamage();
    void ProcessBuoyancy();
    // The body with the drawn lean: for the draw, the lights and the riders' seats.
    const CMatrix& GetLeanMatrix();
    // What a wheel throws up from the ground of its contact (slow: below 90 along).
    void AddWheelParticles(const CColPoint& contact, bool slow);
    // The engine's smoke below health 650.
    void AddDamageSmoke();
    // Sand under a wheel holds the bike back; with the throttle open it also slows it
    // along its way (slow in sand below 0.3).
    void ApplySandDrag();

    // ---- Riders (BikeRiders.cpp).
    // Puts the ped off the bike by cause and side (0 front, 1 and 2 one side, 3 the other);
    // true when it found a free spot.
    static bool KnockOffRider(CVehicle* bike, uint32_t cause, uint8_t side, CPed* ped, bool flee);
    // A rider may jump off while moving: alone on it and fast enough.
    bool CanJumpOffMoving() const;
    // The ped code's hook for a rider its damage threw off (PedDamage.h); put in at game
    // start (on) and taken out at its end.
    static void InstallPedHooks(bool on);
    // A seat point turned with the bike's lean; offset is the ped code's own.
    static void GetDoorPosition(const CVehicle* bike, CVector& out, const CVector& offset, const CVector& seat);

    rw::Frame* m_frames[kBikeNumNodes] = {};
    uint8_t m_leanMatrixDone = 0;
    CMatrix m_leanMatrix;
    CVector m_groundNormal{0.0f, 0.0f, 1.0f};
    CVector m_groundRight{1.0f, 0.0f, 0.0f};
    tBikeHandlingData* m_bikeHandling = nullptr;
    uint32_t m_seatKind = 0;
    uint8_t m_tyreStatus[kBikeWheels] = {};  // front, rear: 0 intact, 1 burst, 2 missing
    CColPoint m_wheelContacts[kBikeLines] = {};
    float m_wheelRatio[kBikeLines] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_prevWheelRatio[kBikeLines] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_wheelContactTimer[kBikeLines] = {};  // 4 while touching, then down to 0
    int32_t m_wheelSurfaceFx[kBikeWheels] = {};  // 0 none, 1 loose ground, 2 sand
    uint8_t m_wheelMarkFlags[4] = {};            // 2, 3: front and rear on sand this frame
    uint8_t m_slowInSand = 0;                    // the front wheel neither spins nor skids
    float m_wheelRotation[kBikeWheels] = {};
    float m_wheelSpeed[kBikeWheels] = {};
    float m_wheelPosition[kBikeWheels] = {};  // along the suspension, smoothed
    float m_wheelBaseZ[kBikeWheels] = {};
    float m_suspensionTravel[kBikeLines] = {};
    float m_lineLength[kBikeLines] = {};
    float m_heightAboveRoad = 0.0f;
    float m_tractionScale = 1.0f;
    float m_swingArmLength = 0.0f;
    float m_forkOffset[2] = {};  // y, z of forks_front in the model
    float m_forkRakeTan = 0.0f;
    float m_frontWheelSteer = 0.0f;  // radians
    float m_leanAngle = 0.0f;        // drawn, radians, positive leans right
    float m_leanState = 0.0f;
    float m_pitchInput = 0.0f;  // rider's lean forward (positive) or back, -1..1
    // The rider's posed lean (-1 left .. 1 right) and body (-1 back .. 1 forward), smoothed
    // by the ped's ride animations; the stunt flag marks a wheelie or stoppie past its mark.
    float m_riderLean = 0.0f;
    float m_riderBody = 0.0f;
    uint8_t m_riderStunt = 0;
    uint8_t m_bikeFlags = 0;
    uint16_t m_burnout = 0;
    float m_tractionBoost = 1.0f;  // 1 to 3 in a burnout
    float m_wobblePhase = 0.0f;
    uint32_t m_burnTimer = 0;  // ms burning below health 250
    CEntity* m_groundEntity[kBikeLines] = {};  // registered references, cleared each frame
    CVector m_groundContactOffset[kBikeLines] = {};
    CEntity* m_damageCulprit = nullptr;  // registered reference
    uint8_t m_linesOnGround = 0;         // wheels touching: 0 to 2
    uint8_t m_rearOnGround[2] = {};      // this frame, the previous
    int32_t m_wheelState[kBikeWheels] = {};
    uint8_t m_restCounter = 0;
    CVector m_averageMoveSpeed{0.0f, 0.0f, 0.0f};
    CVector m_averageTurnSpeed{0.0f, 0.0f, 0.0f};

private:
    // The pre-render's effects (BikeEffects.cpp).
    void AddRearTyreMarks();
    void ProcessBikeLights();
    void AddWheelEffects();
    void AddExhaust();
    void ProcessSuspensionAndWheels(const CVector& speedBefore);
    void ProcessLean(const CVector& speedBefore, bool fullControl);
    void ApplyRiderLean();
};

static_assert(sizeof(CBike) <= sizeof(CVehiclePoolSlot), "grow CVehiclePoolSlot for CBike");
