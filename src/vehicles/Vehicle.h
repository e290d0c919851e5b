#pragma once
// The base of every vehicle kind (cars and their variants, bikes, boats, helicopters,
// planes): the members the kinds share, the vehicle pool's allocation, construction and
// destruction, and the virtual operations with the base behaviour each kind may replace.
// The kinds' own members follow these; a pool slot fits the largest kind. mainThread only.

#include <cstdint>

#include "src/modelinfo/VehicleModelInfo.h"  // eVehicleType
#include "src/world/Physical.h"

class CPed;
class CVehicle;
class CFire;
class CColModel;
class CColPoint;
class CPtrList;
struct tHandlingData;
struct tFlyingHandlingData;
namespace rw {
struct Atomic;
struct Clump;
struct Frame;
struct Texture;
}  // namespace rw

// How a vehicle looks and sounds to the HUD, camera, audio and peds (from its handling).
enum eVehicleKind : int32_t {
    VEHICLE_KIND_CAR = 1,
    VEHICLE_KIND_BIKE = 2,
    VEHICLE_KIND_HELI = 3,
    VEHICLE_KIND_BOAT = 4,
    VEHICLE_KIND_PLANE = 5,
};

// Status values (entity flag bits 3 to 7) that vehicle code compares or stores.
enum : uint8_t {
    VEHICLE_STATUS_PLAYER = 0,
    VEHICLE_STATUS_AI = 2,
    VEHICLE_STATUS_AI_HIT = 3,
    VEHICLE_STATUS_ABANDONED = 4,
    VEHICLE_STATUS_WRECKED = 5,
    VEHICLE_STATUS_REMOTE = 10,
    VEHICLE_STATUS_TOWED = 12,
    VEHICLE_STATUS_DROP_TOW = 13,
};

// Bits of the vehicle's 48-bit flag word that the base gives a meaning.
enum : int32_t {
    VEHICLE_FLAG_LAW_ENFORCER = 0,
    VEHICLE_FLAG_DUTY_1 = 1,
    VEHICLE_FLAG_DUTY_2 = 2,
    VEHICLE_FLAG_ENGINE_ON = 4,
    VEHICLE_FLAG_LIGHTS_ON = 6,
    VEHICLE_FLAG_ENTRY_GIFT = 7,
    VEHICLE_FLAG_ANY_SEAT = 9,
    VEHICLE_FLAG_COLLISION_PROCESSED = 13,  // this frame's collision step ran; the kinds clear it
    VEHICLE_FLAG_FADING = 19,
    VEHICLE_FLAG_CAN_BE_DAMAGED = 21,
    VEHICLE_FLAG_BOUNCY = 26,          // twice the elasticity once a collision step meets something
    VEHICLE_FLAG_KEEP_PROCESSING = 27,  // the collision step tests it even while it stands still
    VEHICLE_FLAG_NO_BULLET_PANELS = 32,
    VEHICLE_FLAG_BOMB_KIND = 37,  // 3 bits
    VEHICLE_FLAG_HAD_DRIVER = 40,
    VEHICLE_FLAG_THROTTLE_CUT = 41,  // the server switched the engine off: no gas, and only its call restarts it
    VEHICLE_FLAG_BRAKE_LIGHTS = 42,
    kVehicleFlagBits = 48,
};

// Door lock states (m_doorLock); other values open for everybody.
enum : uint32_t {
    CARLOCK_UNLOCKED = 1,
    CARLOCK_LOCKED = 2,
    CARLOCK_LOCKOUT_PLAYER_ONLY = 3,
    CARLOCK_LOCKED_PLAYER_INSIDE = 4,
    CARLOCK_LOCKED_INITIALLY = 5,
    CARLOCK_FORCE_SHUT_DOORS = 6,
    CARLOCK_SKIP_SHUT_DOORS = 7,
};

enum : int32_t {
    kVehicleMaxPassengers = 8,
    kVehicleUpgradeSlots = 45,
    kVehiclePlateTextSize = 32,
};

// The driving-AI state: the mission and temporary action the vehicle AI decides
// (VehicleAI.h) and what the driving code reads of them. Times are game ms.
struct CAutoPilot
{
    int32_t route[6] = {};
    uint32_t curveDurationMs = 1000;
    uint32_t stuckSince = 0;         // slow and colliding since
    uint32_t tempActionEndTime = 0;
    int8_t currentDirection = 1;
    int8_t nextDirection = 1;
    uint8_t mission = 0;
    uint8_t drivingMode = 0;  // the driving style: 0, 2 and 4 matter to the AI
    float maxTrafficSpeed = 10.0f;
    uint8_t cruiseSpeed = 10;
    float speedScale = 1.0f;
    uint8_t flags = 0;  // bits 0 to 4; 0x10: every arrival test passes
    uint8_t slowdownDistance = 20;
    int32_t target = 0;
    int32_t targetSecondary = 0;
    uint8_t tempAction = 0;  // 0 none, 1 wait, 2 back off, 5 driver hurt, 9 and 10 swerve
    uint32_t lastMovingTime = 0;
    int8_t speedFactorKind = 0;
    float speedFactor = 1.0f;
    uint8_t arriveDistance = 10;  // world units
    CVector destination{0.0f, 0.0f, 0.0f};
    CVehicle* targetVehicle = nullptr;
    uint16_t playerStoppedTimer = 0;  // ms
};

struct CCarMod;

// One attachment slot of the car modifications (CarMod.h): a part's atomic, or a wheel
// set's four, and the attached record.
struct CVehicleUpgradeSlot
{
    rw::Atomic* atomic = nullptr;
    rw::Atomic* wheels[4] = {};
    CCarMod* component = nullptr;
};

// Per-vehicle handling values set by the server's tuning; below 0 (engine acceleration:
// not above 0) the shared record's value is used.
struct CVehicleHandlingOverrides
{
    float suspensionForce = -1.0f;
    float suspensionBias = -1.0f;
    float engineAccel = -1.0f;
    float brakeDecel = -1.0f;
    float steeringLock = -1.0f;
    uint8_t hasMaxVelocity = 0;
    float maxVelocity = -1.0f;
};

struct CVehicleLightSequence
{
    uint8_t active = 0;
    uint8_t index = 5;
    uint8_t step = 0;
    uint32_t nextStepTime = 0;
};

// What the sound keeps per vehicle between frames; written by the audio code only.
struct CVehicleAudio
{
    int16_t audioAccelBankSlot = -1;  // bank slot 12-211, -1 not yet claimed
    int16_t audioIdleBankSlot = -1;
    int16_t audioLastAccelerate = 0;  // last frame's accelerate value 0-255
    uint8_t audioGear = 1;            // the gear whose run-up the engine is in
    uint8_t audioLastFlag5 = 0;
    uint32_t audioRevCounter = 0;  // 0 gear run-ups, 1-800 top-gear revving
    uint8_t audioGearReset = 1;
    uint8_t audioResetRequest = 0;  // a ped got in or out
    int16_t audioEngineChannelSlot = 0;  // 1-4: holds a lent engine channel
    uint8_t hornPattern = 0;             // 0-7, chosen as a horn press starts
    float load = 0.0f;                   // smoothed towards |gas pedal|
    float previousSpeed = 0.0f;          // last frame's forward speed
};

// What destruction and construction tell the rest of the game. The game installs them
// once its services exist; a null hook does nothing.
struct CVehicleServices
{
    // created true from the constructor, false from the destructor.
    void (*updateTypeCounts)(CVehicle* vehicle, bool created) = nullptr;
    void (*removeBlips)(int32_t vehicleHandle) = nullptr;
    // Puts a seated ped down at the point as its vehicle goes.
    void (*pedLeaveVehicle)(CPed* ped, CVehicle* vehicle, const CVector& at) = nullptr;
    // The net game's players drop their links to the vehicle.
    void (*vehicleDeleted)(CVehicle* vehicle) = nullptr;
};

class CVehicle : public CPhysical
{
public:
    explicit CVehicle(uint8_t createdBy);
    ~CVehicle() override;

    // The vehicle pool: null when every slot is taken (the creator gives up).
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* vehicle) noexcept;

    void SetModelIndex(int32_t modelIndex) override;
    // The clump's frames by their ids (the model's frame table gave them): frames[id] for
    // ids 1 to count - 1, the rest null. A model without a clump is an assertion.
    void FillFrameSlots(rw::Frame** frames, int32_t count);
    // A wheel line's contact nearer than the wheel's ratio becomes the wheel's: its ratio,
    // the contact without depth, and the vehicle or object it stands on (held by reference,
    // with the contact's offset from it); a building becomes the entity below. True when
    // taken.
    bool TakeWheelLineContact(CEntity* other, float fraction, const CColPoint& contact, float& ratio,
                              CColPoint& wheelContact, CEntity*& ground, CVector& groundOffset);
    void DeleteRwObject() override;
    void ProcessControl() override { CPhysical::ProcessControl(); }
    bool SetupLighting() override;
    void RemoveLighting(bool changed) override;

    // Slots the kinds replace; the base does nothing or answers no.
    virtual bool SetTowLink(CVehicle* /*tractor*/, bool /*placeNow*/) { return false; }
    virtual bool GetTowHitchPosition(CVector& /*out*/, bool /*always*/, CVehicle* /*trailer*/) { return false; }
    virtual bool GetTowBarPosition(CVector& /*out*/, bool /*always*/, CVehicle* /*tractor*/) { return false; }
    virtual bool BreakTowLink() { return false; }
    virtual void ProcessControlInputs(uint8_t /*pad*/) {}
    virtual void GetComponentWorldPosition(int32_t /*component*/, CVector& /*out*/) {}
    virtual bool IsComponentPresent(int32_t /*component*/) { return false; }
    // Angles in degrees.
    virtual void SetComponentRotation(int32_t /*component*/, float /*x*/, float /*y*/, float /*z*/) {}
    virtual void OpenDoor(CPed* /*ped*/, int32_t /*component*/, int32_t /*door*/, float /*ratio*/, bool /*sound*/) {}
    virtual void ProcessOpenDoor(CPed* /*ped*/, uint32_t /*component*/, uint32_t /*anim*/, float /*time*/) {}
    virtual bool IsDoorReady(int32_t /*door*/) { return false; }
    virtual bool IsDoorFullyOpen(int32_t /*door*/) { return false; }
    virtual bool IsDoorClosed(int32_t /*door*/) { return false; }
    virtual bool IsDoorMissing(int32_t /*door*/) { return false; }
    virtual bool IsDoorReadyAtPosition(int32_t /*position*/) { return false; }
    virtual bool IsDoorMissingAtPosition(int32_t /*position*/) { return false; }
    virtual bool IsOpenTopCar() { return false; }
    // A door component's damage status (0 closed, 2 swinging, 3 missing) and the engine's;
    // kinds without door damage answer 0 and keep nothing.
    virtual uint8_t GetDoorStatus(int32_t /*door*/) const { return 0; }
    virtual void SetDoorStatus(int32_t /*door*/, uint8_t /*status*/) {}
    virtual uint8_t GetEngineStatus() const { return 0; }
    virtual void RemoveRefsToVehicle(CEntity* /*entity*/) {}
    virtual void BlowUp(CEntity* /*culprit*/, bool /*inAir*/) {}
    virtual bool BuildWheelColModel(CColModel* /*model*/, bool /*withTyres*/) { return false; }
    virtual void BurstTyre(uint8_t /*component*/, bool /*physicalEffect*/) {}
    // A shot crossed the windscreen's glass: its panel takes the damage (cars); false when
    // this kind keeps no panels.
    virtual bool DamageWindscreenByShot() { return false; }
    virtual bool IsRoomForPedAtDoor(int32_t /*door*/, CPed* /*ped*/) { return false; }
    // Nothing but this vehicle on the line from a point ahead of the nose back to it.
    virtual bool IsClearAhead();
    // Nothing but this vehicle on the line from 3 above its roof down to its centre: a
    // ped does not go for a car something stands or lies on.
    virtual bool IsClearAbove();
    // Minus the lowest z of the collision box.
    virtual float GetHeightAboveRoad();
    virtual void UpdateDriverComment() {}
    // Hand the vehicle's own look to its shared model before a draw, and take it back
    // after (VehicleAppearance.cpp).
    virtual void SetupRender();
    virtual void RemoveRender();
    virtual void SetLightSequence(bool /*active*/, int32_t /*sequence*/) {}

    // Occupants (VehicleOccupants.cpp). Seats are filled and emptied only here and by
    // destruction; the driver is a registered reference, passenger seats are not.
    void SetDriver(CPed* ped);
    // Status 4 (abandoned) unless wrecked; the driver seat empties.
    void RemoveDriver();
    // The first empty seat below m_maxPassengers; false when there is none.
    bool AddPassenger(CPed* ped);
    // A seat number from outside (the server, the ped code) is checked against the
    // model's seats; with the any-seat flag the first free seat is taken instead.
    bool AddPassengerToSeat(CPed* ped, int32_t seat);
    void RemovePassenger(CPed* ped);
    void ResetPassengerCount();
    // Moves one passenger to another free seat so that a blocked door's seat comes
    // free; false when nobody could move.
    bool ShufflePassengersToMakeSpace();
    bool IsDriver(const CPed* ped) const;
    bool IsPassenger(const CPed* ped) const;
    bool IsDriverOfModel(int32_t modelIndex) const;
    bool IsPassengerOfModel(int32_t modelIndex) const;
    bool CanPedOpenLocks(const CPed* ped) const;
    // Speed tests before a ped gets in, gets out or jumps out.
    bool IsAlmostStopped() const;
    bool IsSlowEnoughToExit(bool ignoreSpeed) const;
    bool CanJumpOutMoving() const;
    // Counts the alarm down by this frame's milliseconds; 0 and 65535 stay.
    void ProcessCarAlarm();

    // The AI's timers restart: mission 1, no temporary action (VehicleAI.cpp).
    void InitTimers();

    // From the handling record's model flags: bike, else helicopter, plane, boat, car.
    int32_t GetVehicleKind() const;
    bool IsUpsideDown() const;
    bool IsOnSide() const;
    // The heading the vehicle points along, turned half round when its roof (or a bike's
    // back) faces down, in -pi..pi: the way a ped leaving it faces.
    float GetHeadingForLeavingPed() const;
    bool HasClosedRoof() const;
    bool IsSphereTouching(float x, float y, float z, float radius) const;
    static bool IsSirenModel(const CVehicle* vehicle);
    static bool IsReservedModel(const CVehicle* vehicle);
    // A live vehicle: in the pool and a plane or linked into the world's sectors.
    static bool IsValidPointer(const CVehicle* vehicle);
    // The audio's per-vehicle choice byte for a model.
    static uint8_t ChooseAudioChoice(int32_t modelIndex);
    // What the physics and the peds read of vehicles through their seams: a vehicle's type
    // (boats, bikes), its world matrix, its clump for its own driver, and what collision
    // reads and marks (tow links, flags, wheel compressions, the collision timer and the
    // trailer's mass). Put in at game start (on) and taken out at its end (off).
    static void InstallWorldHooks(bool on);

    bool GetFlag(int32_t bit) const;
    void SetFlag(int32_t bit, bool on);
    uint8_t GetBombKind() const;
    void SetBombKind(uint8_t kind);
    // Bit 0 of the flag word, counted in ms_lawEnforcerCount.
    void SetLawEnforcer(bool on);
    uint8_t GetStatus() const { return static_cast<uint8_t>(m_flags.status); }
    void SetStatus(uint8_t status) { m_flags.status = status & 31; }

    // ---- Tyres, flight, rotors, tow links and fixed guns (Tyre.cpp, Flying.cpp,
    // Rotor.cpp, TowLink.cpp). mainThread, inside the kinds' control steps.
    // One touching wheel's grip force: forward and right are the wheel's directions,
    // contactPoint is relative to the centre of mass, wheelsOnGround shares the slide
    // among the touching wheels, wheelIndex 0 and 2 are front wheels; wheelState
    // (eWheelState) is last frame's on entry and this frame's on return.
    void ProcessWheel(const CVector& forward, const CVector& right, const CVector& contactSpeed,
                      const CVector& contactPoint, int32_t wheelsOnGround, int32_t wheelIndex, float driveForce,
                      float brake, float grip, int32_t& wheelState, int32_t tyreStatus);
    // The bike's: sideLimit below 1 keeps the side force from rolling it over; wheel
    // kinds 2 and 3 take no side force.
    void ProcessBikeWheel(const CVector& forward, const CVector& right, const CVector& contactSpeed,
                          const CVector& contactPoint, int32_t wheelsOnGround, int32_t wheelIndex, float driveForce,
                          float brake, float grip, float sideLimit, int32_t& wheelState, int32_t wheelKind,
                          int32_t tyreStatus);
    // The change of a drawn wheel's spin angle this frame.
    static float GetWheelSpinStep(int32_t wheelState, const CVector& forward, const CVector& contactSpeed,
                                  float wheelRadius);
    // The pad turned into flight forces: kind 1 fixed wing, 2 and 6 rotor.
    void ApplyFlyingControl(uint32_t kind);
    // The rotor disc (centre cx, cy, cz in matrix's space, radius) against the world's
    // sectors; axisCode picks the rotor axis (3 and 9 up, 4 and 8 forward, 5 and 7 right).
    int32_t TestRotorBlades(const CMatrix& matrix, uint32_t axisCode, float cx, float cy, float cz, float radius,
                            float damageFactor);
    int32_t TestRotorBladesInList(CPtrList& list, CColModel& blade, const CMatrix& matrix, uint32_t axisCode,
                                  float damageFactor);
    // Dust or spray thrown on the ground or water below a hovering rotor.
    void DoRotorWash(int32_t count, float radius, float groundZ);
    // Run on the towed vehicle: keeps its hitch on the tractor's bar, or breaks the link.
    void ApplyTowHitchImpulse(bool raw, bool positionPass);
    // Run on the tractor: its share of the link's impulse; never breaks the link.
    void ApplyTowBarImpulse(bool raw, bool positionPass);
    void UpdateFixedGuns();
    void FireFixedGunPair();

    static CVehicleServices ms_services;
    static int32_t ms_lawEnforcerCount;
    static int32_t ms_dutyCount[2];  // flag bits 1 and 2

    tHandlingData* m_handling = nullptr;
    tFlyingHandlingData* m_flyingHandling = nullptr;
    CAutoPilot m_ai;
    uint8_t m_colour1 = 0;
    uint8_t m_colour2 = 0;
    uint8_t m_extras[2] = {255, 255};
    uint16_t m_alarmTimer = 0;  // ms left; 65535 endless
    CPed* m_driver = nullptr;  // registered reference
    CPed* m_passengers[kVehicleMaxPassengers] = {};
    uint8_t m_passengerCount = 0;
    uint8_t m_pedsGettingIn = 0;
    uint8_t m_pedsInCover = 0;  // peds taking cover beside it, counted by the peds
    uint8_t m_doorsEntering = 0;
    uint8_t m_doorsExiting = 0;
    uint8_t m_maxPassengers = kVehicleMaxPassengers;
    CEntity* m_entityBelow = nullptr;
    CFire* m_fire = nullptr;
    float m_steerAngle = 0.0f;
    float m_gasPedal = 0.0f;
    float m_brakePedal = 0.0f;
    float m_driveInertia[2] = {0.0f, 0.0f};  // ratio and factor of the gear box
    uint8_t m_createdBy = 0;
    uint8_t m_vehicleFlags[6] = {};  // 48 bits, see VEHICLE_FLAG_*
    uint8_t m_gunBurstLeft = 0;
    CVehicle* m_tractor = nullptr;
    CVehicle* m_trailer = nullptr;
    float m_health = 1000.0f;
    uint8_t m_currentGear = 1;  // 0 reverse
    float m_gearChangeCount = 0.0f;
    CEntity* m_bombOwner = nullptr;
    uint32_t m_timeStamp = 0;
    uint32_t m_gunFiringTime = 0;
    int16_t m_bombTimer = 0;
    int16_t m_collisionTimer = -1;  // 15000 from its first vehicle-to-vehicle collision
    CEntity* m_bombCulprit = nullptr;
    float m_frontGroundZ = 0.0f;
    float m_rearGroundZ = 0.0f;
    uint32_t m_doorLock = 1;
    uint8_t m_lastDamageWeapon = 255;
    CEntity* m_lastDamager = nullptr;
    uint8_t m_audioChoice = 0;
    uint32_t m_hornTimer = 0;
    uint8_t m_sirenOn = 0;
    int8_t m_commentDelay = 0;
    int8_t m_inputState = 0;
    float m_steerInput = 0.0f;
    uint32_t m_vehicleType = VEHICLE_TYPE_CAR;  // eVehicleType; each kind stores its own
    int16_t m_netVehicleId = -1;
    uint8_t m_lightFlags = 0;
    uint8_t m_serverFlag = 0;
    // 255 on the focus player's vehicle, 0 on what it tows; a marked train hides with the
    // attribute zones' marked entities.
    uint8_t m_marker = 0;
    // Asked to stop so that the player can get out, until m_exitRequestTime.
    bool m_exitRequested = false;
    uint32_t m_exitRequestTime = 0;
    uint8_t m_plateKind = 6;
    char m_plateText[2][kVehiclePlateTextSize] = {};
    rw::Texture* m_plateTexture = nullptr;
    uint8_t m_indicatorState = 0;
    rw::Texture* m_remapTexture = nullptr;
    CVehicleUpgradeSlot m_upgrades[kVehicleUpgradeSlots];
    float m_wheelSizeDefault = 1.0f;  // a wheel set's model wheel scale while one is attached
    uint8_t m_hornSound = 0;     // the tuned horn sample, 0 none (net game)
    int16_t m_engineSound = -1;  // the tuned engine sound, -1 none (net game)
    uint8_t m_soundState = 0;    // the server's sound state for the vehicle (net game)
    CVehicleAudio m_audio;
    uint8_t m_suspensionLinesBuilt = 0;
    CVehicleHandlingOverrides m_handlingOverrides;
    uint32_t m_tonerColours[4] = {};
    rw::Texture* m_tonerTexture = nullptr;
    uint8_t m_tonerAlpha = 255;
    uint32_t m_headlightColour = 0xFFFFFFFFu;
    float m_wheelCamber[2] = {0.0f, 0.0f};
    float m_wheelOffset[2] = {0.0f, 0.0f};
    float m_wheelWidth[2] = {1.0f, 1.0f};
    float m_wheelSize = 0.0f;
    uint8_t m_lowTraction = 0;
    float m_appliedWheelOffset[2] = {0.0f, 0.0f};
    uint32_t m_materialColours[4] = {};
    uint32_t m_neonColours[3] = {};
    CVehicleLightSequence m_lightSequence;
    rw::Atomic* m_extraAtomics[4] = {};
    uint32_t m_towHoldTimer = 0;
    // Dashboard: fuel (5 until the server sets it) and odometer as the server sets them, and
    // the launch start's mode (0 normal, 1 armed by the server, 2 counting down, 3 boosting).
    float m_fuel = 5.0f;
    float m_mileage = 0.0f;
    int32_t m_launchState = 0;

    // Occupant rules (VehicleOccupants.cpp): the ped and player services they use are in
    // VehicleOccupants.h.
    // A random driver from the population for an ambient vehicle without one.
    CPed* SetUpDriver();
    bool HasDriverAndNoPassengers() const;
    // Staggered reactions of the passengers other than ped; *first is cleared.
    void SetOccupantsReactionTimers(CPed* ped, int32_t unused, CPed** first);
    // Whether the population may remove the vehicle now.
    bool CanBeDeleted() const;

    // Damage and bombs (VehicleDamage.cpp).
    void ApplyWeaponDamage(CEntity* damager, int32_t weaponType, float amount, float hitX, float hitY);
    // A car or bike set alight: its driver cries out.
    void OnCatchFire();
    void EnsureDrivable();
    void KillPedsInVehicle();
    // 0 front-left, 1 front-right, 2 rear-left, 3 rear-right (a bike: 0 front, 2 rear).
    int32_t GetHitSide(float x, float y) const;
    void ActivateBomb();
    void ActivateBombWhenEntered();
    void ProcessDelayedExplosion();
    // The car kinds keep the engine's damage status: weapon damage below 250 health
    // sets it burning with the damager as culprit, and making the car drivable puts it out.
    virtual void StartBurning(CEntity* /*culprit*/) {}
    virtual void StopBurning() {}

    // Appearance (VehicleAppearance.cpp); the renderer's side is in VehicleAppearance.h.
    void SetCustomColours(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4);
    void SetRemapTexture(const char* name);
    void ResetPlateTexture();
    // Plate kind and texts from outside; each text is cut to 31 bytes and at the first
    // zero or control byte.
    void SetPlate(uint8_t kind, const char* first, int32_t firstLength, const char* second, int32_t secondLength);
    void UpdateClumpAlpha();
    // Turns the "steering_wheel" (else "zk_steering") frame by the steer angle.
    void UpdateSteeringWheel();
    // The frames the car's look asks for by name each frame, looked for once per clump (a
    // search of every frame by name is too dear for each car each frame).
    struct NamedFrames {
        rw::Frame* steeringWheel = nullptr;
        rw::Frame* turnLightsFront = nullptr;
        rw::Frame* turnLightsRear = nullptr;
    };
    const NamedFrames& NamedFramesOf(rw::Clump* clump);
    // Before the clump goes: a clump made later may take its address.
    void ForgetNamedFrames()
    {
        m_namedFramesClump = nullptr;
        m_namedFrames = NamedFrames{};
    }
    static void SetAtomicAlpha(rw::Atomic* atomic, int32_t alpha);
    void CreateExtraAtomics(uint32_t mask);
    void RemoveExtraAtomics();
    // Coronas of the sun's reflection on a plain car's flat top triangles.
    void DoSunGlare();

    // Net game: tuning the server fitted, written only by the net game; the touch layout
    // shows the nitro and hydraulics buttons by them.
    uint8_t m_nitroInstalled = 0;
    uint8_t m_nitroKind = 0;  // component id - 1008
    uint8_t m_hydraulicsInstalled = 0;

    // The clump the named frames were looked for in (none: not yet) and what was found.
    rw::Clump* m_namedFramesClump = nullptr;
    NamedFrames m_namedFrames;
};

// One slot of the vehicle pool: every kind of vehicle fits in it (each kind checks).
enum : size_t { kVehicleKindExtraBytes = 2048 };
struct CVehiclePoolSlot
{
    alignas(CVehicle) unsigned char bytes[sizeof(CVehicle) + kVehicleKindExtraBytes];
};
