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
// AutomobileSpecial.cpp      bus doors, collision damage, hydraulics, water, nitro, siren
// AutomobilePreRender.cpp    light patterns and sequences, the lights and wheels seen
// AutomobileTow.cpp          hitch and tow bar points, making and breaking tow links
// mainThread only.

#include <cstdint>

#include "src/vehicles/Vehicle.h"
#include "src/vehicles/VehicleDamage.h"
#include "streaming/ColModel.h"
#include "streaming/ColPoint.h"

class CPad;
class CPed;

// Car node ids: slots of CAutomobile::m_frames, filled from the clump by frame id.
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
    VEHICLE_FLAG_HELD = 20,
    VEHICLE_FLAG_OWN_COL_MODEL = 22,
    VEHICLE_FLAG_MOVED_BY_COLLISION = 25,
    VEHICLE_FLAG_GEAR_CHANGING = 30,
    VEHICLE_FLAG_ON_MOVING_GROUND = 34,
};

// What the car reads of the touch controls, the player, the camera and the effects. A
// null hook answers as noted: no touch steering, no animation, never airborne, no
// camera mode, no remote-controlled car, and the blow-up makes the car blast of the
// explosion table.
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
    // The explosion and its effects when a car blows up; null: the car blast.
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
    // The engine catches fire (status 225) with the culprit to blame for the blow-up;
    // making the car drivable brings a burning engine back to 215 and the burn timer to 0.
    void StartBurning(CEntity* culprit) override;
    void StopBurning() override;
    float GetHeightAboveRoad() override { return m_heightAboveRoad; }

    virtual void ResetSuspension();
    virtual void SetupSuspensionLines();
    // The trailer's step after the car's; nothing for the car itself.
    virtual void ProcessSuspension() {}

    // ---- Towing (AutomobileTow.cpp). The towed car's hitch is its front; placeNow
    // moves it onto the tractor's bar at once, otherwise the link pulls it there.
    bool SetTowLink(CVehicle* tractor, bool placeNow) override;
    bool GetTowHitchPosition(CVector& out, bool always, CVehicle* other) override;
    bool GetTowBarPosition(CVector& out, bool always, CVehicle* other) override;
    bool BreakTowLink() override;
    // Levels the car between the ground under its nose and tail, at its rest height.
    void PlaceOnRoadProperly();
    // The frame step's tow links: the towed car pulls on its tractor and keeps its hitch.
    void ProcessTowLinks();
    // Both references of the link made, and both vehicles re-listed as moving.
    void LinkTo(CVehicle* tractor);
    // Both references of the link dropped; the status stays.
    void UnlinkTractor();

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
    uint8_t GetDoorStatus(int32_t door) const override;
    void SetDoorStatus(int32_t door, uint8_t status) override;
    uint8_t GetEngineStatus() const override;
    bool IsRoomForPedAtDoor(int32_t door, CPed* ped) override;
    // A ped thrown out of a moving car (cause 55 a jump, 0 put out quietly, others knocked
    // out): out of its seat, standing on the ground at the door, idle, turned the way the
    // car points, with the car's speed; a jump and other causes knock it down.
    static void RolloutExit(CVehicle* car, uint32_t cause, uint32_t door, CPed* ped);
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
    // The windscreen panel one step worse, a second step when that made it cracked (2);
    // then OnWindscreenHit and the damage look.
    bool DamageWindscreenByShot() override;
    // A blow at a collision piece of the car: its collision damage there, then the
    // damage look.
    void ApplyPieceDamage(uint16_t piece, float amount);
    // Every part shows the look of its damage status: the damaged form of a part
    // damaged but still on, the intact form of an intact one; a missing part is left
    // as it is.
    void UpdateDamageLook();
    // Called when the windscreen panel takes a shot's damage; the car has nothing to add.
    void OnWindscreenHit() {}
    // The node's drawn part as a loose world object of the part kind; null when no
    // part may be thrown now.
    class CObject* SpawnFlyingComponent(int32_t node, uint32_t kind);
    void AddCollisionDebris(const CVector& point, float impulse);
    // The flying bonnet, or null when it stayed on.
    class CObject* RemoveBonnetAfterHit();
    // The bonnet gone: its damaged or intact look hidden, its status missing.
    void DetachBonnet();
    void Fix();
    void RemoveRefsToVehicle(CEntity* vehicle) override;
    void UpdateDriverComment() override;
    // Whether a wheel of another car of the list (a sector list) touches the small
    // remote-controlled car's box; each entity is looked at once per scan code.
    // Where a burning engine's flames rise, in the world.
    CVector FirePoint() const;
    // Whether a wheel of a car near the small remote-controlled car touches its box.
    bool RcCarTouchesVehicle();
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

    // ---- Special controls and the pre-render step (AutomobileSpecial.cpp,
    // AutomobilePreRender.cpp). mainThread only.
    // The bus's front doors close over the last 500 ms of the window.
    void ProcessAutoBusDoors();
    // A ped used a bus door: the doors stay open for duration ms (at least 1000);
    // started: the window began 500 ms ago.
    void SetBusDoorTimer(uint32_t duration, bool started);
    // Collision damage: impulse 0 takes last step's collision; a melee hit passes its own.
    void VehicleDamage(float impulse, uint16_t piece);
    void HydraulicControl();
    // The fire truck's cannon and the tank's turret, aimed by the camera or the right
    // stick; only the local player's vehicle.
    void FireTruckControl();
    void TankControl();
    // Back to the shared suspension lines (hydraulics removed or the driver left).
    void ResetHydraulicSuspension();
    void ProcessBuoyancy();
    void Teleport(CVector position) override;
    // The drive step's nitro mode this frame (2 boosting, 0 not).
    int32_t ProcessNitro();
    // The horn button's history: the horn, or a short press toggling the siren.
    void ProcessSirenHorn(CPad* pad);
    void UpdateTurnLights();
    // 0 left front on, 1 right front on, 2 both front on, 3 both off, 4 rear on, 5 rear off.
    void SetLightPattern(uint32_t pattern);
    // The light sequence's next step, when it is due (end of the frame step).
    void ProcessLightSequence();
    void SetLightSequence(bool active, int32_t sequence) override;
    void PreRender() override;
    // Rebuilds m_lightFlags and the brake-light flag from the lights, alarm and pedals.
    void UpdateLightFlags();
    // The seen wheel spin of the wheels that touch.
    void UpdateWheelSpin();
    // The light bar of the emergency models while their siren is on.
    void UpdateSirenLights();
    // Head, tail and brake light coronas and the pools they throw.
    void UpdateVehicleLights();
    void AddExhaust();
    // Ground particles from one wheel by its surface; true for the kinds that also smoke.
    bool AddWheelParticles(const CColPoint& contact, bool slow);
    // Dust, smoke, skid marks and sparks from the wheels.
    void AddWheelEffects(float forwardSpeed);
    // Engine smoke and sparks by health.
    void AddDamageSmoke();
    // The neon glow under the body and the shadow.
    void AddNeonAndShadow();
    // The rotors' dust near the ground and their turn.
    void UpdateRotors();
    // Rain splashing on the body of a slow car.
    void AddRainOnBody(float forwardSpeed);
    // The toner film fades from inside the player's car in first-person view.
    void UpdateTonerAlpha();

    uint32_t m_lastTankShotTime = 0;  // game ms
    uint32_t m_nitroRunEnd = 0;  // game ms; 0 while no run is active
    uint32_t m_savedHeadlightColour = 0xFFFFFFFFu;  // before a light sequence; ~0 none

protected:
    // Lines after the four wheels' that the collision step also finds (a trailer's legs):
    // their ratios start from and return to the kind's array, the contacts to its own.
    // Such kinds keep their lines off other vehicles too.
    virtual int32_t SupportLineCount() const { return 0; }
    virtual float* SupportLineRatios() { return nullptr; }
    virtual CColPoint* SupportLineContacts() { return nullptr; }
};

// One corona: the effect services read texture, flare and flag bytes from their tables.
struct CAutomobileCorona
{
    uint32_t id = 0;
    uint8_t r = 0, g = 0, b = 0, a = 255;
    CVector position{0.0f, 0.0f, 0.0f};
    float size = 0.0f;
    float drawDistance = 0.0f;
    float angle = 0.0f;
    float secondSize = 0.0f;
    int32_t texture = 0;
    int32_t flare = 0;
    uint8_t flags[4] = {};
};

// The effects the special controls and the pre-render step hand on. A null hook draws
// nothing.
struct CAutomobileEffectServices
{
    // A corona kept attached to the car at offset (model space) this frame.
    void (*registerEntityCorona)(CAutomobile* car, uint32_t id, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                                 const CVector& offset, float size, float drawDistance) = nullptr;
    // A corona at a world position this frame (cars and bikes).
    void (*registerCorona)(CVehicle* vehicle, const CAutomobileCorona& corona) = nullptr;
    // Keeps a corona registered earlier where it is, at a new position.
    void (*updateCoronaPosition)(uint32_t id, const CVector& position) = nullptr;
    // A point light of colour r, g, b (0..1) and radius at position.
    void (*addPointLight)(const CVector& position, float radius, float r, float g, float b) = nullptr;
    // A light pool on the ground.
    void (*storeLightShadow)(CVehicle* vehicle, uint32_t id, const CVector& centre, float frontX, float frontY,
                             float sideX, float sideY, uint8_t r, uint8_t g, uint8_t b, const char* texture) = nullptr;
    // The camera's draw-distance factor (1 when null).
    float (*drawDistanceFactor)() = nullptr;
    // The camera's position (null: at the car, so the lights are seen from nowhere).
    CVector (*cameraPosition)() = nullptr;
    // The camera's look direction while in a car: 1 left, 2 right, 3 forward (0 when null).
    int32_t (*cameraLookDirection)() = nullptr;
    // A particle of a type of the particle table; life 0 and colour 0 (0xRRGGBBAA) are the
    // type's own.
    void (*addParticle)(int32_t type, const CVector& position, const CVector& velocity, float size,
                        int32_t startFrame, uint32_t lifeMs, uint32_t colour) = nullptr;
    // Whether rain falls where the car is (null: wherever it rains).
    bool (*rainReaches)(const CAutomobile* car) = nullptr;
    // Whether the local player's ped looks through its own eyes (null: no).
    bool (*playerFirstPerson)() = nullptr;
    // The flexible antenna of id from base along the up axis.
    void (*registerAntenna)(uint32_t id, const CVector& up, const CVector& base, float length) = nullptr;
    // The vehicle's shadow on the ground (kind 2 rotor car, 4 the plane, 1 a bike with its
    // lean, 0 others), when the shadows setting asks for it.
    void (*storeVehicleShadow)(CVehicle* vehicle, int32_t kind, float bikeLean) = nullptr;
    // A bike's light beam for this frame: type 4 to 7 in front, 8 to 11 behind, along the
    // bike's up, right and forward axes.
    void (*addBrightLight)(uint8_t type, uint8_t r, uint8_t g, uint8_t b, const CVector& position, const CVector& up,
                           const CVector& right, const CVector& forward) = nullptr;
    // Extends the skid mark of id at point; the service makes blood marks while *bloody
    // is set and clears it.
    void (*extendSkidMark)(uintptr_t id, const CVector& point, float forwardX, float forwardY, int32_t kind,
                           uint8_t* bloody) = nullptr;
    // The active camera's front vector (null: the cannons are aimed by the stick).
    CVector (*cameraFront)() = nullptr;
    // The fire truck's water from the nozzle this frame.
    void (*waterCannon)(CAutomobile* car, const CVector& nozzle, const CVector& velocity) = nullptr;
    // The tank's shell from the muzzle to where it hits: explosion, trail, flash, smoke.
    void (*tankShot)(CAutomobile* car, const CVector& muzzle, const CVector& target) = nullptr;
    // Once a frame for every car and bike: litter near it blows away along its wake.
    void (*blowAwayRubbish)(CVehicle* vehicle) = nullptr;
    // While it rains, a rain drop on the camera's lens at a random spot when fewer than
    // limit are there (null: none).
    void (*addCameraRainDrop)(int32_t limit) = nullptr;
    // A splash particle object of type at a point on the water (null: none).
    void (*addSplashObject)(int32_t type, const CVector& position) = nullptr;
    // A quad (world corners, in order round it) written to depth only after this frame's
    // vehicles, so that the water drawn later stays out of a boat's hull (null: none).
    void (*queueHullWaterMask)(const CVector corners[4]) = nullptr;
};
extern CAutomobileEffectServices gAutomobileEffectServices;

// Clears the touch steering's drag latch, shared by every car (a new session, tests).
void Automobile_ResetInputLatch();

// Every kind must fit the pool's slot.
static_assert(sizeof(CAutomobile) <= sizeof(CVehiclePoolSlot), "grow CVehiclePoolSlot for CAutomobile");
