#pragma once
// The pedestrian entity: every person in the world is a CPed in the ped pool. This
// header holds the ped record shared by all ped code, the two kinds' common class and
// the pool's entry points; CCivilianPed is in CivilianPed.h. The per-frame behaviour
// lives in the other Ped*.cpp files. mainThread only.

#include <cstdint>

#include "src/core/Pools.h"
#include "src/core/Vector.h"
#include "src/peds/Weapon.h"
#include "src/world/Physical.h"
#include "streaming/ColModel.h"

class CAnimBlendAssociation;
class CPed;
class CPedStats;
class CPedUsePoint;
class CVehicle;
struct AnimBlendFrameData;
struct PedTaskSlots;
namespace rw {
struct Atomic;
struct Clump;
struct Matrix;
struct Object;
}

enum : int32_t { kNumPedWeaponSlots = 13, kMaxNearbyPeds = 10, kNumAttachedObjectSlots = 10, kNumPedBones = 20 };

enum ePedState : int32_t {
    PED_STATE_NONE = 0,
    PED_STATE_IDLE = 1,
    PED_STATE_LOOK_ENTITY = 2,
    PED_STATE_LOOK_HEADING = 3,
    PED_STATE_WANDER_PATH = 5,
    PED_STATE_SEEK_POS = 6,
    PED_STATE_SEEK_ENTITY = 7,
    PED_STATE_FLEE_POS = 8,
    PED_STATE_FLEE_ENTITY = 9,
    PED_STATE_FOLLOW_PATH = 11,
    PED_STATE_SNIPER_MODE = 12,
    PED_STATE_ATTACK = 16,
    PED_STATE_FIGHT = 17,
    PED_STATE_CHAT = 20,
    PED_STATE_AIM_GUN = 22,
    PED_STATE_SEEK_CAR = 24,
    PED_STATE_SEEK_IN_BOAT = 25,
    PED_STATE_SOLICIT = 27,
    PED_STATE_BUY_ICE_CREAM = 28,
    PED_STATE_INVESTIGATE = 29,
    PED_STATE_STEP_AWAY = 30,
    PED_STATE_ON_FIRE = 31,
    PED_STATE_HANG_OUT = 36,
    STATES_NO_AI = 37,  // a limit, never a state: above it the ped cannot act
    PED_STATE_JUMP = 40,
    PED_STATE_FALL = 41,
    PED_STATE_GETUP = 42,
    PED_STATE_DIVE_AWAY = 44,
    PED_STATE_TASK = 45,
    PED_STATE_DRIVING = 50,
    PED_STATE_DIE = 54,
    PED_STATE_DEAD = 55,
    PED_STATE_CARJACK = 56,
    PED_STATE_DRAG_FROM_CAR = 57,
    PED_STATE_ENTER_CAR = 58,
    PED_STATE_EXIT_CAR = 60,
};

enum eMoveState : int32_t {
    PED_MOVE_NONE = 0,
    PED_MOVE_STILL = 1,
    PED_MOVE_WALK = 2,
    PED_MOVE_JOG = 3,  // no animation of its own: the running one stays
    PED_MOVE_RUN = 4,
    PED_MOVE_SPRINT = 5,
};

enum eWaitState : int32_t {
    WAIT_NONE = 0,
    WAIT_PAUSE_CROSSROAD = 1,
    WAIT_LOOK_CROSSROAD = 2,
    WAIT_DOUBLE_BACK = 7,
    WAIT_HIT_WALL = 8,
    WAIT_TURN180 = 9,
    WAIT_SURPRISED = 10,
    WAIT_PED_STUCK = 11,
    WAIT_LOOK_ABOUT = 12,
    WAIT_PLAY_DUCK = 13,
    WAIT_PLAY_COWER = 14,
    WAIT_PLAY_TAXI = 15,
    WAIT_PLAY_HANDSUP = 16,
    WAIT_PLAY_HANDSCOWER = 17,
    WAIT_PLAY_CHAT = 18,
    WAIT_FINISH_FLEE = 19,
    WAIT_SIT_DOWN = 20,
    WAIT_SIT_DOWN_RVRS = 21,
    WAIT_SIT_UP = 22,
    WAIT_SIT_IDLE = 23,
    WAIT_USE_ATM = 24,
    WAIT_SUNBATHE_PRE = 25,
    WAIT_SUNBATHE_DOWN = 26,
    WAIT_SUNBATHE_IDLE = 27,
    WAIT_RIOT = 28,
    WAIT_FAST_FALL = 29,
    WAIT_BOMBER = 30,
    WAIT_STRIPPER = 31,
    WAIT_GROUND_ATTACK = 32,
    WAIT_LANCE_SITTING = 33,
    WAIT_HANDSUP_SIMPLE = 34,
};

// Animation id meaning none.
enum : int32_t { kNoAnim = 199 };

// What the ped asks of the ped path network; the path graph installs it at game start
// (src/core/PathNodeGame.cpp). Empty: no wander node is found.
struct CPedPathServices
{
    // The next wander node from lastNode in a direction 0..7 near position; writes the
    // node and the direction taken. False when there is none.
    bool (*nextWanderNode)(void* lastNode, int32_t direction, const CVector& position, void** nextNode,
                           int32_t* directionTaken);
    // A node's position with a lane offset from the ped's seed.
    bool (*nodePosition)(void* node, uint16_t seed, CVector* position);
};

// What look and aim ask of the weapon table, the player ped and the camera; installed
// by them (PedLook.cpp). Empty: no weapon lets the arm aim, a player's aim pitch is 0 and
// its stick heading is not kept, the camera's aim option is off.
struct CPedAimServices
{
    // The flag word of a weapon type's record; bit 1 (0x2): the arm aims the weapon.
    // Null: the weapon table's own flags.
    uint32_t (*weaponFlags)(int32_t weaponType);
    // The player ped's aim pitch (radians), and the reset of its pitch and lock byte.
    float (*playerAimPitch)(const CPed* ped);
    void (*resetPlayerAim)(CPed* ped);
    // The player ped's stored stick heading (radians); null when it keeps none.
    float* (*playerStickHeading)(CPed* ped);
    // The camera's aim option: while set no state counts as the local player's aim state.
    bool (*cameraAimOption)();
};

// Who controls the ped.
enum ePedOrigin : uint8_t { PED_ORIGIN_AMBIENT = 1, PED_ORIGIN_SCRIPTED = 2 };

// The ped flags: word A (64 bits), word B (32), word C (8). Bits without a name are set
// or read by ped code that states them by number.
struct CPedFlags
{
    // word A
    uint64_t standing : 1;             // 0
    uint64_t wasStanding : 1;          // 1
    uint64_t attackHeld : 1;           // 2
    uint64_t keepAiming : 1;           // 3
    uint64_t looking : 1;              // 4
    uint64_t lookHeld : 1;             // 5
    uint64_t headReturning : 1;        // 6
    uint64_t aiming : 1;               // 7
    uint64_t aimEnded : 1;             // 8
    uint64_t aimOnTarget : 1;          // 9
    uint64_t chatAnim : 1;             // 10
    uint64_t inAir : 1;                // 11
    uint64_t knockedOut : 1;           // 12
    uint64_t runToTarget : 1;          // 13
    uint64_t hitObstacle : 1;          // 14
    uint64_t a15 : 1;
    uint64_t a16 : 1;
    uint64_t reactsToEvents : 1;       // 17
    uint64_t a18 : 1;
    uint64_t getInPending : 1;         // 19
    uint64_t turnQuarter : 1;          // 20
    uint64_t componentRemoved : 1;     // 21
    uint64_t a22 : 1;                  // cleared at the start of every update
    uint64_t resumeWander : 1;         // 23
    uint64_t randomFlag24 : 1;         // 24
    uint64_t threatIsObject : 1;       // 25
    uint64_t bleeding : 1;             // 26
    uint64_t a27 : 1;
    uint64_t fallAnimRunning : 1;      // 28
    uint64_t followPathNodes : 1;      // 29
    uint64_t restoreObjective : 1;     // 30
    uint64_t objectiveReached : 1;     // 31
    uint64_t stayPut : 1;              // 32
    uint64_t a33 : 1;
    uint64_t takeCover : 1;            // 34
    uint64_t crouchWalk : 1;           // 35
    uint64_t ducking : 1;              // 36
    uint64_t restoreAfterGetUp : 1;    // 37
    uint64_t bloodyFeet : 1;           // 38
    uint64_t fleeAfterExit : 1;        // 39
    uint64_t leaveVehicleRequested : 1;  // 40
    uint64_t hasFollowers : 1;         // 41
    uint64_t busPassenger : 1;         // 42
    uint64_t a43 : 1;
    uint64_t a44 : 1;
    uint64_t abortAfterDoorAnim : 1;   // 45
    uint64_t aimStarted : 1;           // 46
    uint64_t holdFire : 1;             // 47
    uint64_t groundFound : 1;          // 48
    uint64_t a49 : 1;
    uint64_t a50 : 1;
    uint64_t wanderRetry : 1;          // 51
    uint64_t onBoat : 1;               // 52
    uint64_t knockDownAfterExit : 1;   // 53
    uint64_t attackAfterExit : 1;      // 54
    uint64_t fadingOut : 1;            // 55
    uint64_t fallFromHeight : 1;       // 56
    uint64_t onSurface26 : 1;          // 57
    uint64_t clearObjectivePending : 1;  // 58
    uint64_t a59 : 1;
    uint64_t touchingOwnVehicle : 1;   // 60
    uint64_t carriesMuggedMoney : 1;   // 61
    uint64_t a62 : 1;
    uint64_t shoveArmed : 1;           // 63
    // word B
    uint32_t noBodyPartDamage : 1;     // 0
    uint32_t b1 : 1;
    uint32_t b2 : 1;
    uint32_t knockedDown : 1;          // 3
    uint32_t strafeTurn : 1;           // 4
    uint32_t b5 : 1;
    uint32_t turnAroundOnce : 1;       // 6
    uint32_t b7 : 1;
    uint32_t foundCarToTake : 1;       // 8
    uint32_t countedInFirst : 1;       // 9: in the population's first ped counter
    uint32_t fleeAfterWait : 1;        // 10
    uint32_t wanderAfterWait : 1;      // 11
    uint32_t countedInSecond : 1;      // 12: in the population's second ped counter
    uint32_t b13 : 1;
    uint32_t b14 : 1;                  // photographed by the ped camera
    uint32_t inWater : 1;              // 15
    uint32_t canDrown : 1;             // 16
    uint32_t leaderOutOfRange : 1;     // 17
    uint32_t remarkOnPlayerDriver : 1;  // 18
    uint32_t ignoresPlayerOnBoat : 1;  // 19
    uint32_t lowHeadroom : 1;          // 20
    uint32_t b21 : 1;
    uint32_t b22 : 1;
    uint32_t b23 : 1;
    uint32_t adjustShotHeight : 1;     // 24
    uint32_t exposedToShots : 1;       // 25
    uint32_t b26 : 1;
    uint32_t screamWhileFleeing : 1;   // 27
    uint32_t bumped : 1;               // 28
    uint32_t b29 : 1;
    uint32_t seeThroughObjects : 1;    // 30
    uint32_t b31 : 1;
    // word C
    uint8_t duckWhenThreatened : 1;    // 0
    uint8_t fallFlag : 1;              // 1
    uint8_t c2 : 6;
};

// What the weapon slots ask of a player's record (the player ped installs it): where
// the extra held object of weapon model 362 lives, and the record's copy of the current
// slot. Empty: players keep no extra object and no copy.
struct CPedPlayerWeaponServices
{
    rw::Atomic** (*extraWeaponAtomic)(CPed* ped);
    void (*currentSlotChanged)(CPed* ped, int32_t slot);
};

// An object held on a bone, placed each frame; the object is not in the world.
struct CPedAttachedObject
{
    int32_t boneId = 0;
    CVector offset{0.0f, 0.0f, 0.0f};
    CVector rotation{0.0f, 0.0f, 0.0f};
    CVector scale{0.0f, 0.0f, 0.0f};
    uint32_t values[2] = {};
    CEntity* object = nullptr;  // null = slot empty
};

// Bone overrides written after the frame's animations: the torso and right arm turning
// towards an aim in limited steps per call, the head and hands set to a world
// orientation, a hand placed on a point, a node tilted. Angles in radians. The flag
// word: 0x1 aim reached, 0x2 aim in progress (also the no-head-turning bit the ped's
// model sets), 0x4 aim with the arm as well as the torso. PedBones.cpp.
struct CPedBoneAim
{
    enum : uint32_t { kAimReached = 0x1, kAimInProgress = 0x2, kNoHeadTurning = 0x2, kArmAiming = 0x4 };
    class CPed* owner = nullptr;
    float m_torsoYaw = 0.0f;
    float m_torsoPitch = 0.0f;
    float m_upperArmYaw = 0.0f;
    float m_upperArmPitch = 0.0f;
    float m_forearmYaw = 0.0f;
    float m_forearmTwist = 0.0f;
    uint32_t flags = 0;
    bool m_bonesChanged = false;  // node rotations written since the bone matrices were built

    // One step; false when an angle was held at a limit.
    bool AimInDirection(float yaw, float pitch);
    bool AimAtPoint(const CVector& point);
    void SetHeadRotation(const rw::Matrix& world);
    // hand: bone 24 (right) or 34 (left).
    void ReachWithHand(const CVector& point, int32_t hand);
    void SetHandRotation(const rw::Matrix& world, int32_t hand);
    // Sets a node's rotation about its x axis, then turns it about its z axis (radians).
    void TiltNode(int32_t node, float xAngle, float zAngle);
    static bool IsLookDone() { return true; }
    static bool IsRestoreDone() { return true; }

private:
    bool AimArm(float yaw, float pitch);
    void ApplyTorso();
};

// Forward and backward reaching through `count` joints (moved in place) towards the
// target; per bone (pitch, 0, yaw) in degrees. False when out of reach or unsettled.
bool SolveBoneChain(CVector* joints, int32_t count, const CVector& target, CVector* angles);

struct CPathNode;

// A point of a path built around an entity or through path nodes.
struct CPedRoutePoint
{
    CVector position{0.0f, 0.0f, 0.0f};
    int32_t nodeIndex = 0;
};

// The server's applied animation waiting in or playing on a player's ped: the group and
// animation (checked against the loaded tables by the net game), its options, and the
// game time it started at (PedSpecialAnims.cpp).
struct CPedAppliedAnimRequest
{
    bool active = false;
    int32_t group = 0;
    int32_t animId = 0;
    bool loop = false;
    int32_t timeMs = 0;  // 0: no limit
    bool lockX = false;
    bool lockY = false;
    bool freeze = false;
    float blendDelta = 0.0f;
    uint32_t startTime = 0;
};

class CPed : public CPhysical
{
public:
    // A free slot of the ped pool, or null when all slots are in use.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* ped) noexcept;

    explicit CPed(int32_t pedType);
    ~CPed() override;

    // Once at game start: the ped types and what the peds load besides.
    static void Initialise();

    void SetModelIndex(int32_t modelIndex) override;
    void DeleteRwObject() override;
    // Moves the ped there at rest; a seated ped only takes the position (its seat places it),
    // and a ped out of the world stays out of it.
    void Teleport(CVector position) override;
    // Blends in the animation of a changed move state; once a frame after the state handler.
    virtual void UpdateMoveAnim();
    // Only stores the move state: the animation follows in the next UpdateMoveAnim.
    void SetMoveState(int32_t moveState);

    // The one-level state memory: a temporary state stores what it interrupts.
    void StoreCurrentState();
    void RestorePreviousState();
    // The reset many state changes start with.
    void ResetState();
    void ClearFollowPath();
    void SetIdle();
    // Direction 0..7, 0 = random search start; true when a wander path started.
    bool StartWandering(uint8_t direction);
    // timeMs < 0: the wait state's own time.
    void SetWaitState(int32_t waitState, int32_t timeMs = -1);
    void ClearWaitState();
    void RestoreHeadingRate();
    // anim kNoAnim: no death animation.
    void StartDying(int32_t anim, float delta, float speed);
    // A seated ped left with no health dies where he sits (PedDamage.cpp).
    void DieInSeat();
    bool IsOutsideVehicleTransition() const;
    bool IsStateBelow47() const;

    // Look and aim endings (the head turns back; the arm drops).
    void ClearLookFlag();
    void ClearAimFlag();
    void ClearAimGun();
    // The ped's own limits on head turning (seated, ducking, the two women's groups).
    bool KeepsHeadStill() const;

    void SetPedStats(int32_t statsIndex);

    // Bones (PedBones.cpp). The world matrix of a bone of the clump's hierarchy; null when
    // the hierarchy lacks the bone or the ped has no skinned clump.
    rw::Matrix* GetBoneMatrix(int32_t boneId);
    // The world position of ped node 1..18; false (out untouched) when it has no bone.
    static bool GetBonePosition(CPedBoneAim& aim, CVector& out, int32_t node);
    // Rebuilds the bone matrices from the node rotations.
    void UpdateSkinnedBones();
    // Turns the head bone (node 2) to face a world rotation: its right, forward and up axes.
    static void TurnHeadTo(CPedBoneAim& aim, const rw::Matrix& rotation);
    // Moves the root bone's translation towards goal (in its parent's frame) by the
    // fraction amount.
    void PullRootBoneTowards(const CVector& goal, float amount);
    // Scales the head bone's matrix to a point until the bones are next rebuilt.
    void CollapseHeadBone();

    // Drawing (PedRender.cpp).
    void PreRender() override;
    void Render() override;
    bool SetupLighting() override;
    void RemoveLighting(bool changed) override;
    void RenderWeapon();
    void PlaceHandsOnWheel();
    void UpdateAttachedObjects();

    // True when the pointer is the start of a live pool slot whose ped is in the world
    // or is the local player's ped.
    static bool IsValidPedPointer(const CPed* ped);
    // True when the address lies in the ped pool, live or not.
    static bool IsInItsPool(const CEntity* entity) { return CPools::IsInPedPool(entity); }

    bool IsPlayer() const;
    bool CanAct() const
    {
        return m_state <= STATES_NO_AI && !m_pedFlags.inAir && !m_pedFlags.knockedOut && m_health > 0.0f;
    }

    // Sets a registered reference slot: the old entity forgets it, the new one learns it.
    template <typename T>
    void SetRef(T*& slot, T* entity)
    {
        SetRefSlot(reinterpret_cast<CEntity**>(&slot), entity);
    }
    void SetRefSlot(CEntity** slot, CEntity* entity);

    // Drops this ped from another ped's nearby list, closing the gap.
    void RemoveNearbyPed(const CPed* ped);

    // The ped's frame inside the world's entity processing (PedUpdate.cpp).
    void ProcessControl() override;
    // The model test plus the ground under the feet (PedCollision.cpp).
    int32_t ProcessEntityCollision(CEntity* other, CColPoint* points) override;
    void BuildNearbyPedList();
    // Quicksort of list[first..last] by 3D distance from this ped.
    void SortByDistance(CPed** list, int32_t first, int32_t last);
    void ProcessBuoyancy();
    // A player entering a vehicle gives up when the walk stick moves, at the first point
    // of the enter animation that allows it; any other ped clears the shared cut-off.
    void ProcessVehicleAnimCutOff();
    void UpdateHeading();
    void FollowGroundEntity();
    void ApplyHeading();
    // The reaction to what the last physics step hit, then the push away from it and the
    // recovery when stuck (PedCollision.cpp). False when the update skips the push.
    void ProcessCollisionResponse();
    void ProcessPushAndStuck();
    // The collision processing's reach into the peds; put in place at start-up.
    static void InstallPhysicsHooks();
    static void RemovePhysicsHooks();

    static CPedPathServices ms_pathServices;
    // What the ped's drawing asks of its vehicle, installed by the vehicles (Vehicle.cpp):
    // the vehicle's world matrix, and its clump when the ped is its driver (null otherwise).
    static const rw::Matrix* (*ms_vehicleMatrix)(const CVehicle* vehicle);
    static rw::Clump* (*ms_vehicleDriverClump)(const CVehicle* vehicle, const CPed* ped);
    // Set by the renderer while its secondary scene pass draws (the local player's head shows).
    static bool ms_secondaryScenePass;

    // Weapon slots (WeaponSlots.cpp). The net game calls these with the server's types
    // and slots: a type outside the weapon table or a slot outside 0..12 is one log line
    // and changes nothing. Types without a slot are ignored.
    int32_t GiveWeapon(int32_t type, int32_t ammo);  // the weapon's slot, -1 when not given
    void GiveWeaponWhenLoaded(int32_t type, int32_t ammo);
    void ProcessPendingWeapon();
    void ClearWeapons();
    void SetCurrentWeaponSlot(int32_t slot);  // -1 does nothing
    void SetCurrentWeapon(int32_t type);
    void AddAmmo(int32_t type, int32_t ammo);
    void SetAmmo(int32_t type, int32_t ammo);
    void RemoveWeaponModel(int32_t modelId);  // -1: whatever is held
    // Puts an instance of the model into the hand (model -1: nothing), replacing what is held.
    void CreateWeaponObject(int32_t modelId);
    CWeapon& GetWeapon() { return m_weapons[m_currentWeaponSlot % kNumPedWeaponSlots]; }
    // The destructor's ClearWeapons: the player's record is already gone, so its
    // services are not asked (its own destructor frees its extra object).
    void ReleaseWeaponsOnDestroy();
    static CPedPlayerWeaponServices ms_playerWeaponServices;

    float m_distanceCovered = 0.0f;  // walked since the ground was last found
    CStoredColPoly m_groundTriangle{};  // the last ground triangle, re-tested while it is near
    CPedFlags m_pedFlags{};  // the entity's own flags keep the name m_flags
    uint8_t m_origin = PED_ORIGIN_AMBIENT;
    int32_t m_objective = 0;
    int32_t m_pendingObjective = 0;
    CEntity* m_objectiveTarget = nullptr;    // ref slot
    CVehicle* m_objectiveVehicle = nullptr;  // ref slot
    CVector m_objectivePosition{0.0f, 0.0f, 0.0f};
    float m_objectiveHeading = 0.0f;
    CPed* m_leader = nullptr;  // ref slot
    int32_t m_formation = 0;
    uint32_t m_threatMask = 0;
    CPed* m_threatPed = nullptr;  // ref slot
    float m_eventPosition[2] = {};
    uint32_t m_investigateKind = 0;
    CEntity* m_threatObject = nullptr;  // ref slot
    float m_investigateHeading = 0.0f;
    AnimBlendFrameData* m_boneFrames[kNumPedBones] = {};
    rw::Object* m_weaponObject = nullptr;
    int32_t m_animGroup = 0;
    CAnimBlendAssociation* m_vehicleAnim = nullptr;
    // The clump's animation writes the root's movement here each update; the third
    // component is unused by the ped.
    CVector m_animMoveDelta{0.0f, 0.0f, 0.0f};
    CVector m_doorOffset{0.0f, 0.0f, 0.0f};  // from the ped to its door when the align began
    uint32_t m_alignTimer = 0;                // the align's slide to the door ends (game ms)
    CPedBoneAim m_boneAim;
    float m_detourPoint[2] = {};
    uint32_t m_stuckTimer = 0;
    int32_t m_state = PED_STATE_IDLE;
    int32_t m_storedState = PED_STATE_NONE;
    int32_t m_moveState = PED_MOVE_STILL;
    int32_t m_lastMoveState = PED_MOVE_NONE;
    int32_t m_storedMoveState = PED_MOVE_NONE;
    int32_t m_waitState = 0;
    uint32_t m_waitTimer = 0;
    void* m_pathNodes[8] = {};
    int16_t m_pathNodeCount = 0;
    int16_t m_pathNodeIndex = 0;
    CEntity* m_pathObstacle = nullptr;  // ref slot
    CEntity* m_pathTarget = nullptr;    // ref slot
    uint32_t m_pathEndTime = 0;
    CPedRoutePoint m_customPathPoints[8];
    CPedRoutePoint* m_currentPathPoint = nullptr;
    uint8_t m_wanderDirection = 0;
    void* m_lastPathNode = nullptr;
    void* m_nextPathNode = nullptr;
    CVector m_pathTargetPosition{0.0f, 0.0f, 0.0f};
    float m_pathRadius = 0.0f;
    int32_t m_pathMoveState = 0;
    float m_health = 100.0f;
    float m_armour = 0.0f;
    int16_t m_routeId = -1;
    int16_t m_routeStart = 0;
    int16_t m_routeOffset = 0;
    int16_t m_routeMode = 0;
    int16_t m_routeStep = 0;
    float m_animVelocity[2] = {};
    float m_heading = 0.0f;        // radians
    float m_targetHeading = 0.0f;  // radians
    float m_headingRate = 15.0f;   // degrees per time step
    uint16_t m_vehicleDoor = 10;
    uint16_t m_detourSide = 0;
    CEntity* m_groundEntity = nullptr;
    CVector m_groundOffset{0.0f, 0.0f, 0.0f};
    CEntity* m_lastGroundEntity = nullptr;  // ref slot
    CVector m_seekPosition{0.0f, 0.0f, 0.0f};
    CEntity* m_seekTarget = nullptr;  // ref slot
    CVehicle* m_vehicle = nullptr;
    uint8_t m_inVehicle = 0;
    float m_seekDistance = 1.0f;
    float m_headingTolerance = 0.1f;
    CPedUsePoint* m_attractor = nullptr;  // the use point the ped queues at (PedUsePoint.h)
    int32_t m_attractorQueueIndex = -1;
    int32_t m_pedType = 0;
    CPedStats* m_pedStats = nullptr;
    float m_fleePosition[2] = {};
    CEntity* m_fleeEntity = nullptr;  // ref slot
    uint32_t m_fleeTimer = 0;
    CPed* m_pedToFlee = nullptr;
    CEntity* m_obstacle = nullptr;  // ref slot
    uint32_t m_obstacleTimer = 0;
    // The entity that last hurt or hit the ped (a ref slot: a vehicle deleted while the ped
    // lies would leave it dangling); the physical part's damage entity is the strongest
    // contact of the physics step, a different thing.
    CEntity* m_damageEntity = nullptr;
    CWeapon m_weapons[kNumPedWeaponSlots];
    int32_t m_storedWeaponType = 55;
    int32_t m_pendingWeaponType = 55;
    int32_t m_pendingWeaponAmmo = 0;
    uint8_t m_currentWeaponSlot = 0;
    uint8_t m_weaponAccuracy = 60;
    CEntity* m_attackTarget = nullptr;  // ref slot
    CVector m_stuckPosition{0.0f, 0.0f, 0.0f};
    int32_t m_fightMove = 2;
    int32_t m_lastFightMove = 2;
    uint32_t m_punchCounter = 0;
    uint8_t m_fightCommand = 0;
    int8_t m_strikeState = 0;
    uint8_t m_fightMoving = 0;
    uint8_t m_bleedCounter = 0;
    void* m_fire = nullptr;
    CEntity* m_lookTarget = nullptr;  // ref slot
    // How far the sights may turn from a side of the ped (0 ahead, 1 left, 2 behind, 3
    // right), while m_lookLimit is set: no ped code sets one, the sights only read it.
    CEntity* m_lookLimit = nullptr;
    int32_t m_lookLimitSide = 0;
    float m_lookLimitAngle = 0.0f;
    float m_lookHeading = 0.0f;
    int32_t m_weaponModelId = -1;
    uint32_t m_stateTimer = 0;
    uint32_t m_getUpTime = 0;
    uint32_t m_lookTimer = 0;
    uint32_t m_chatTimer = 0;
    uint32_t m_decisionTimer = 0;
    uint32_t m_cooldownTimer = 0;
    uint32_t m_nextDecisionTime = 0;
    uint32_t m_objectiveTimer = 0;
    uint32_t m_duckTimer = 0;
    uint32_t m_coverTimer = 0;  // in cover or walking to it until (game ms)
    uint32_t m_coverNextAttempt = 0;
    CVehicle* m_coverVehicle = nullptr;  // ref slot: the parked car it takes cover at
    uint32_t m_timeOfDeath = 0;
    uint32_t m_attackStartTime = 0;
    uint32_t m_attackTimeLimit = 0;
    uint8_t m_standStillFrames = 0;
    uint8_t m_bloodPoolDone = 0;
    uint8_t m_removedComponent = 255;
    CPed* m_nearbyPeds[kMaxNearbyPeds] = {};
    uint16_t m_nearbyPedCount = 0;
    int16_t m_voiceVariant = 0;
    uint8_t m_lastDamageWeapon = 255;
    CEntity* m_lastDamageEntity = nullptr;
    uint32_t m_threatKind = 0;
    uint32_t m_threatReactTime = 0;
    uint32_t m_reactionDelay = 0;
    int32_t m_pendingSpeech = -1;
    uint32_t m_pendingSpeechTime = 0;
    uint32_t m_lastCommentTime = 0;
    uint32_t m_commentAllowedTime = 0;
    uint16_t m_lastComment = 205;
    uint16_t m_queuedComment = 205;
    CVector m_guardPosition{0.0f, 0.0f, 0.0f};
    float m_guardRadius = 0.0f;
    CAnimBlendAssociation* m_appliedAnim = nullptr;
    CPedAppliedAnimRequest m_appliedRequest{};
    CPedAttachedObject m_attachedObjects[kNumAttachedObjectSlots];
    PedTaskSlots* m_taskSlots = nullptr;  // owned
    uint8_t m_canShootAhead = 0;
    uint32_t m_leftVehicleTime = 0;
    // What the feet stood on last (surface type) and the normal of a surface-26 ground; a
    // fleeing ped that runs into a wall keeps the wall's horizontal normal here to steer by.
    uint8_t m_surfaceType = 0;
    CVector m_collisionNormal{0.0f, 0.0f, 0.0f};

    // Look and aim (PedLook.cpp). Headings in radians; hold keeps a look until its timer.
    void SetLookHeading(bool hold, bool force, float heading);
    void SetLookAtEntity(CEntity* entity, bool hold, bool force);
    void SetLookTimer(uint32_t ms);
    void SetAimHeading(float heading);
    void SetAimAtEntity(CEntity* entity);
    void UpdateLook();
    void UpdateAim();
    bool CanIkAimCurrentWeapon() const;
    bool IsLocalPlayerAimState() const;
    float GetLocalPlayerAimHeading(float baseHeading);
    static CPedAimServices ms_aimServices;

    // Queries, animation pausing and attached objects (PedQueries.cpp).
    // The quarter of the ped's heading a direction (x, y) falls in: 0 ahead, 1 left,
    // 2 behind, 3 right.
    int32_t GetDirectionQuadrant(float x, float y) const;
    // -1 outside a vehicle or in none of its seats, 0 driving, 1..8 a passenger seat.
    int32_t GetVehicleSeat() const;
    void StopAnimPlayback();
    void ResumeAnimPlayback();
    void ClearAppliedAnimation();
    CVector GetRootBonePosition();
    // The ped's lean animation (186 or 187) when it plays one; null otherwise.
    CAnimBlendAssociation* IsPlayingLeanAnim();
    // Puts an object of the model on the node in the slot (create false: only empties it).
    void SetAttachedObject(bool create, uint32_t slot, int32_t modelId, int32_t boneId, uint32_t value0,
                           uint32_t value1, const CVector& offset, const CVector& rotation, const CVector& scale);

    // Speech (PedSpeech.cpp): comment ids 104..159, lower ones more important.
    void Say(uint16_t comment);
    void ProcessSpeech();
    bool IsDeathCommentQueued() const { return m_queuedComment == 104; }
    // The frame's remarks after the speech step: the one on a player driver, a pending one.
    void ProcessPendingRemarks();

    // Damage (PedDamage.cpp; causes, body parts and the seam in PedDamage.h). Every hurt
    // goes through ApplyDamage: true when the hit killed the ped (its death started) or
    // threw it off a bike. A cause above 54 or a body part above 6 is refused.
    bool ApplyDamage(CEntity* damager, uint32_t weaponType, uint32_t bodyPart, uint32_t direction, float amount);
    void RemoveBodyPart(int32_t node);
    // The head's world height above the ped's position height plus offset.
    bool IsHeadAbove(float offset);
    // A point in the bone space of ped node 1..18 taken to the world (unchanged without it).
    void TransformToNode(CVector& point, int32_t node);

    // A moving vehicle struck the ped (PedHitByVehicle.cpp): a light knock or a heavy hit
    // by the impulse and where the ped stands against the vehicle.
    void HitByVehicle(CVehicle* vehicle, float impulse);
    // Once a frame (PedFootsteps.cpp): step sounds, prints, dust and wakes at the feet.
    void UpdateFootsteps();
    void AddFootSplash(const CVector& foot);
    // Once a frame for a seated ped (PedRideAnims.cpp): the rider's lean and the driver's
    // steering poses.
    void UpdateRideAnims();

    // Seats (PedEnterVehicle.cpp). Seat index 0 drives, n sits in passenger seat n - 1;
    // an index outside 0..8 (as from the server) does nothing.
    void PutIntoVehicle(CVehicle* vehicle, int32_t seat);
    void WarpIntoVehicle(CVehicle* vehicle, int32_t seat);
    void SetSittingAnimation(CVehicle* vehicle, bool driver);
    // Puts a seated ped at its seat of the vehicle as the vehicle stands now.
    void UpdateSeatPosition();
    // z at -100 or below: on the ground at (x, y).
    void LeaveVehicleAt(float x, float y, float z);
    void RestoreWeaponAfterVehicle();
    bool IsVehiclePassenger() const;
    void SetSeekCar(CVehicle* vehicle, uint32_t door);
    // Walking over a boat's deck to its wheel (state 25); nothing while the boat has a driver.
    void SetSeekInBoat(CVehicle* boat);

    // ---- Vehicle doors (PedVehicleDoors.cpp): the door a ped takes, its start there and
    // the placement at the door while the door animations run. Doors: 8 right front, 9
    // right rear, 10 left front (driver), 11 left rear, 18 a bike from the front.
    static void LoadVehicleAnimOffsets();
    // Set the door and its standing point; false (both untouched) when no door has room.
    bool ChooseDriverDoor(CVehicle* vehicle, CVector* position);
    bool ChoosePassengerDoor(CVehicle* vehicle, CVector* position);
    void SeekDriverDoor(CVehicle* vehicle);
    bool IsRoomToExitDriverDoor(CVehicle* vehicle);
    bool TryJackOccupant(CVehicle* vehicle);
    void StartJackAlign(CVehicle* vehicle, uint32_t doorBits);
    void StartEnterAlign(CVehicle* vehicle, uint32_t door, uint32_t doorBits);
    void TryEnterVehicleAtDoor(CVehicle* vehicle);
    // The seek-car state's step: walking to the chosen door and starting there.
    void ProcessSeekCar();
    // The nearest free boarding point (doors 2 to 4) of a vehicle that has them.
    bool ChooseBoardingPoint(CVehicle* vehicle, CVector* position);
    // The seek-in-boat state's step: walking to the wheel and taking it.
    void ProcessSeekInBoat();
    // mode 0 entering or seated transitions, 1 leaving (may fall), 2 leaving at the ped's
    // own ground position, 3 finishing on the ground.
    void PlaceAtVehicleDoor(int32_t mode);
    void ProcessEnteringVehicle();
    void ProcessExitingVehicle();
    void ProcessDraggedOutOfVehicle();
    void BlendOutVehicleAnims();

    // ---- The door animations' chain (PedDoorSequence.cpp); finish callbacks, data is the
    // ped, a null association when the animation was missing.
    static void OpenVehicleDoor(CAnimBlendAssociation* association, void* ped);
    static void OnVehicleDoorOpened(CAnimBlendAssociation* association, void* ped);
    static void OnOccupantPulledOut(CAnimBlendAssociation* association, void* ped);
    static void OnClimbedIn(CAnimBlendAssociation* association, void* ped);
    static void OnVehicleDoorClosed(CAnimBlendAssociation* association, void* ped);
    // The abort of an entry: on foot, idle, the vehicle's door bits given back.
    void ResetLookAndAnims();
    // The end of getting in: the ped takes its seat.
    void SetInVehicle();
    void SelectUnarmedInVehicle();

    // ---- Leaving (PedLeaveVehicle.cpp). door 0: the door of the ped's seat.
    void SetExitVehicle(CVehicle* vehicle, uint32_t door);
    void SetDraggedOut(CVehicle* vehicle, uint32_t door, bool quick);
    void FinishExitingVehicle();
    // Off a boat at once: standing on its deck, or beside a skimmer out of the water.
    void StepOutOfBoat(CVehicle* boat);
    // Moves a ped that left its vehicle to a free spot beside it; true when one was found.
    bool PlaceClearOfVehicle();
    static void OnExitVehicleAnimFinished(CAnimBlendAssociation* association, void* ped);
    static void OnGetOutAnimFinished(CAnimBlendAssociation* association, void* ped);
    static void OnQuickJackedAnimFinished(CAnimBlendAssociation* association, void* ped);
    static void OnJackedAnimFinished(CAnimBlendAssociation* association, void* ped);
    static void OnCloseDoorFromInsideFinished(CAnimBlendAssociation* association, void* ped);
    static void OnAnimRestoreHeadingRate(CAnimBlendAssociation* association, void* ped);

    // Weapon queries (PlayerWeaponControl.cpp). strict: a slot holding another type refuses.
    bool CanTakeWeapon(int32_t weaponType, bool strict) const;
    bool CanFireNow() const;

    // ---- Reactions and state changes (PedReactions.cpp) ----
    // Each refuses silently when the ped cannot take the state (can't act, in the air,
    // dead, seated); a reaction that replaces the state stores it first.
    void SetJump();
    // True when facing the look target (or heading) within 0.05.
    bool TurnToLookTarget();
    void SetLookEntityState(CEntity* entity);
    // force: 0 none, 1 step, 2 cower, 3 and more plain.
    void SetStepAway(CEntity* threat, int32_t force);
    // durationMs -1: stays down; anim kNoAnim: none.
    void KnockDown(int32_t durationMs, int32_t anim, bool force);
    void ProcessFallen();
    void SetGetUp();
    bool ShouldStartFalling();
    void StartFalling();
    void CheckFalling();
    void Land();
    void SetDead();
    bool IsDownOrDead() const;
    void ProcessChat();
    void SetLeader(CPed* leader);
    void ExtendDecisionTimer(uint32_t ms);
    void SetCooldownTimer(uint32_t ms);
    // Blends the ducking animations out; resetTimer also ends the duck timer.
    void ClearDuck(bool resetTimer);
    // Animation finish callbacks; data is the ped.
    static void OnJumpLaunchFinished(CAnimBlendAssociation* association, void* ped);
    static void OnHitWallFinished(CAnimBlendAssociation* association, void* ped);
    static void OnEvasiveAnimFinished(CAnimBlendAssociation* association, void* ped);
    static void OnGetUpFinished(CAnimBlendAssociation* association, void* ped);
    static void OnLandFinished(CAnimBlendAssociation* association, void* ped);

    // ---- Objectives (PedObjectives.cpp) ----
    // Ids 0..54; any other id (as from the server) is one log line and changes nothing,
    // as does a target that is no live entity.
    void SetObjective(int32_t objective);
    // For 7 the entity slot carries a duration in ms instead (SetObjectiveDuration).
    void SetObjective(int32_t objective, CEntity* target);
    void SetObjective(int32_t objective, const CVector& point);
    // Only for the attractor objectives; others do nothing.
    void SetObjective(int32_t objective, const CVector& point, float heading);
    void SetObjectiveDuration(int32_t objective, uint32_t durationMs);
    void SetObjectiveTimer(uint32_t durationMs);
    void SetObjectiveObject(CEntity* entity);
    void RestorePreviousObjective();
    // Car windows (PedSolicit.cpp): the corner to walk round a vehicle blocking the way to
    // a door (target's x and y replaced; false when the way is clear or no corner helps),
    // and the solicit and ice-cream states at the door.
    bool GetDoorApproachPoint(CVector& target, CVehicle* vehicle);
    void SetSolicit(uint32_t duration);
    void SetBuyIceCream();
    void ProcessBuyIceCream();
    void ClearObjective();
    // Once a frame from the ped's update: the objective's step.
    void ProcessObjective();
    static const char* GetObjectiveLabel(int32_t objective);  // null for an unknown id
    // The steps of the objectives that go to a ped (12 to 14) and into a vehicle (17, 18).
    void ProcessGoToPedObjective(CPed* target, const CVector& offset, float distance);
    // The use-point objectives' step (39, 40, 43, 44, 45, 53).
    void ProcessUsePointObjective();
    void ProcessEnterCarObjective();

    // ---- Wait states (PedWaitStates.cpp) ----
    // Once a frame while a wait runs: its animation and timer, its end and follow-up.
    void ProcessWaitState();

    // ---- Seeking as the objectives ask for it (PedSeek.cpp) ----
    void SetSeekPosition(const CVector& position, float arrivalDistance);
    void SetSeekEntity(CEntity* entity, float arrivalDistance);
    // Steers towards the seek position; true on arrival.
    bool Seek();
    // The seek states' step after a civilian's update.
    void ProcessSeekStates();
    // The idle state's frame: still, unless waiting at a door another ped opens.
    void ProcessIdle();
    // The route point being walked to (the index moves on within the arrival distance);
    // false when the route has none left.
    bool GetNextPathPoint(CVector* point);

    // ---- Getting round obstacles (PedSteer.cpp) ----
    // A walking ped that bumped into a car or a small object heads for a corner of its box
    // (a detour point held for a while).
    void SteerAroundEntity(CEntity* obstacle);
    // The way onto a low obstacle ahead is clear; normal: the contact's, or null.
    bool CanStepOnto(const CVector* normal);
    // A route of corner points round the obstacle to the target (or the point), walked in
    // the follow-path state; false when nothing changed or no detour is needed.
    bool SetFollowPath(int32_t moveState, CEntity* obstacle, CEntity* target, uint32_t durationMs,
                       const CVector& at, float radius);
    void SetPathAroundEntity(CEntity* obstacle);
    bool BuildRouteAroundEntity();
    // The follow-path state's frame; a route that ran out gives the stored state back.
    void ProcessFollowPath();

    // ---- Routes and wandering (PedRoutes.cpp) ----
    // Up to 8 footpath nodes towards the path target; without one the ped walks there as
    // a go-to-area objective. Always true.
    bool BuildRouteByPathNodes();
    // The wander state's frame: from footpath node to footpath node.
    void SetWanderPath();
    // The follow-route objective's next entry of the route table (-1: the route ended).
    int32_t GetNextRoutePoint();
    void ProcessFollowRouteObjective(const CVector& own);

    // ---- Threats and wandering behaviour (CivilianThreats.cpp) ----
    // In front, within 40 in 2D and no building in between (1 above both).
    bool CanSeeEntity(CEntity* entity, bool seeThrough);
    void CheckForThreats();
    // The threat kind found (a ped type's flag or an event bit), 0 for none.
    uint32_t ScanForThreats();
    bool CheckEventsNearby(CVector* position);
    void ValidateThreat();
    void WanderRoutine();
    void LookAtNearbyPeds();
    void LookAtExpensiveCar();
    bool ReactToNearbyEffect();
    // Takes up the nearest use point of the map within reach (PedUsePoint.cpp).
    bool UseNearbyUsePoint();
    bool CanChatWith(const CPed* other) const;
    void SetChat(CPed* other, uint32_t ms);
    // Walks over to look at an event (state 29) for ms; kinds as PedInvestigate.cpp lists
    // them. Refused by a ped that cannot act or is scripted.
    void SetInvestigateEvent(int32_t kind, const CVector& position, float stopDistance, uint32_t ms, float heading);
    // The investigate state's frame, and its end.
    void InvestigateEvent();
    void ClearInvestigateEvent();
    // The civilian's step that steers round the ped just ahead.
    void AvoidPedAhead();

    // ---- Leader following (PedLeader.cpp) ----
    // Before the objective each frame: the follower copies what its leader does.
    void UpdateLeaderObjective();
    // Moves an unseen ped up to 20 closer to the entity; true when it moved.
    bool CatchUpWithEntity(CEntity* entity);
    // When the way to the seek point is blocked: the footpath node to head for first
    // (lane offset of the seed), kept as the next path node. False: go straight.
    bool FindPathNodeTowardsSeek(const CVector& seek, CVector* point);
    // Three links deep from start: the node whose way brings the ped nearest the seek
    // point becomes the next path node. toSeekFromStart and toSeekFromPed are 2D.
    void SearchPathNodes(const CPathNode* start, const CPathNode* origin, const CPathNode* firstStep,
                         int32_t depth, const CVector& seek, CVector toSeekFromStart, CVector toSeekFromPed);

    // ---- Fleeing (PedFlee.cpp) ----
    // Run from a point (x, y) or an entity for durationMs; an entity with 0 or less is
    // fled for ever. Silent refusal when the ped cannot act or stays put.
    void SetFleePosition(float x, float y, uint32_t durationMs);
    void SetFleeEntity(CEntity* entity, int32_t durationMs);
    // The flee states' (and the burning ped's) frame; from the state switch of the update.
    void ProcessFleeStates();
    void ProcessFlee(float fromX, float fromY);

    // ---- Burning (PedFire.cpp) ----
    // False in the dying states (54, 55, 56, 58, 59, 62).
    bool IsActiveState() const;
    // A fire reached the player: its first-person weapon view (state 12) ends, and the
    // local player's camera leaves it.
    void OnNearFire();
    // A player ped back to what it did before its fire went out.
    void RestoreAfterFire();

    // ---- Fighting hand to hand (PedFight.cpp) ----
    // command 0: a fresh start; otherwise an AI command byte, or 200 for a gun holder's blow.
    void StartFightAttack(uint8_t command);
    void ChooseAttackPlayer(bool withWeapon);
    // chained: a move that follows a queued command inside a running fight.
    void ChooseAttackAI(uint8_t command, bool chained);
    // The fight state's frame.
    void Fight();
    void FightStrike(const CVector& point, bool withWeapon);
    void FightHitPed(CPed* victim, const CVector& point, int32_t bodyPart);
    // direction: the quadrant 0..3 the blow came from; hit levels as the fight moves'.
    void StartFightDefend(int32_t direction, uint8_t hitLevel, float damage);
    // 0 back to the idle stance, 1 walking on, 2 quickly back to the stance.
    void EndFight(int32_t ending);
    // 1 the target within reach and in front, 2 some other ped, 0 none.
    int32_t FindPedInReach(CPed* target);
    // 1 a standing ped in front, 2 a lying one, 3 a dead one, 0 none.
    int32_t CheckForPedsOnGround();
    static void FinishFightMoveCB(CAnimBlendAssociation* association, void* ped);
    // The victim's answer to an attack: followers, fleeing or fighting back.
    static void ReactToAttack(CPed* victim, CEntity* attacker);

    // ---- Attacking on foot (PedAttackOnFoot.cpp): the kill objectives' steps by the
    // weapon in hand, from the offset to the target. 0 goes on (the move animation
    // follows), 1 is done for this frame, 2 ends the frame before the objective's restore.
    int32_t ProcessMeleeAttack(const CVector& offset);
    int32_t ProcessRangedAttack(const CVector& offset);
    // Ducks for ms unless ducking already (or its timer runs, without force); force
    // extends a running duck.
    void SetDuck(uint32_t ms, bool force);
    // The robbery of objective 37 within 10 of the victim, and the shots at a car of
    // objective 22 (PedObjectives.cpp).
    void ProcessMugObjective(CPed* victim, float distance);
    void ProcessDestroyCarObjective(const CVector& offset, float distance);

    // ---- Guns aimed at peds (PedGunAimedAt.cpp) ----
    // Hands up or cowering within 15 of the aimer; a mugger drops its takings for the
    // local player.
    void ReactToGunAimedAt(CPed* aimer);
    // The ped's heading lies within tolerance (radians) of facing the other ped / point.
    bool IsFacing(const CPed* other, float tolerance) const;
    bool IsFacingPoint(const CVector& point, float tolerance) const;
    // The aim state's frame: the target that sees the gun reacts; the aim follows the heading.
    void ProcessAimGunState();
    // The first slot holding a gun with ammo becomes current; false (bare hands) without one.
    bool SelectFirstGunWithAmmo();
    void ClearLeader();
    // Flees the entity (0 or less: for good) along the footpaths; walk: at walking pace.
    void FleeFromPed(CEntity* entity, int32_t durationMs, bool walk);

    // ---- Groups, formations and ducking (PedAI.cpp) ----
    // Not in a vehicle and neither placed by the server nor kept by it.
    bool IsOnFootAndAmbient() const;
    void SetFormation(int32_t formation);
    // Where the follower stands in its leader's formation (the objective target); its own
    // position without a leader.
    CVector GetFormationPosition();
    // The crouch-move animation (skip: passing those blending out), or null.
    CAnimBlendAssociation* GetCrouchMoveAnim(bool skipBlendingOut);
    // The roll animation and its id; needRunning: null when it does not run.
    CAnimBlendAssociation* GetCrouchRollAnim(bool needRunning, int32_t* animId);
    // Every update while ducking: ends the duck when its time is up or nothing holds it.
    void UpdateDuck();
    // Peds of the victim's type nearby take the attacking player's type as a threat.
    void AlertGroupToAttacker(CEntity* attacker);
    // One step of taking cover beside a parked car against the objective target; true
    // while walking to the cover.
    bool TakeCoverNearTarget();

    // ---- The attack and aim states (PedAttack.cpp); target may be null ----
    // The animation group's package is in memory (a weapon's streams in with its model).
    static bool IsAnimGroupLoaded(int32_t group);
    void SetAimGun(CEntity* target);
    // raise: up or down; isExplicit false: up while the aim request stands.
    void SetWeaponStance(bool raise, bool isExplicit);
    void SetAimFlagFromCamera();
    void SetAttack(CEntity* target);
    // The attack state's frame.
    void Attack();
    void ClearAttack();
    void EndAttackAnim();
    void ClearWeaponAnims(float delta);
    // Finish callbacks of the fire and reload animations; data is the ped.
    static void FinishAttack(CAnimBlendAssociation* association, void* ped);
    static void FinishReloadCB(CAnimBlendAssociation* association, void* ped);

    // ---- Out of the normal flow (PedSpecialAnims.cpp): removal, the special model swap,
    // the wait states' special animations, the use-point objective, the server's
    // applied animation ----
    void MarkForRemoval() override;
    // Takes the ped out of the world while the special model streams in; End puts it back.
    void BeginSpecialModelSwap(const char* modelName);
    void EndSpecialModelSwap();
    // A random one of count animations from first of the group, never the one fading out.
    void PlayRandomGroupAnim(int32_t group, int32_t firstAnim, int32_t count);
    void EndChat();
    // What the use point hands a ped that walks up to it (queue place and heading).
    void SetAttractorObjective(CPedUsePoint* point, const CVector& position, int32_t queueIndex, float heading,
                               uint32_t durationMs);
    // A remark after delayMs unless one is already pending.
    void SayAfter(int32_t remark, uint32_t delayMs);
    bool IsClimbing() const;
    bool IsJumping() const { return m_state == PED_STATE_JUMP; }
    bool IsSwimmingOrInAir() const;
    // The server's applied animation: kept for the player's frame, which starts it and ends
    // it by its time (UpdateAppliedAnimation). An inactive request changes nothing.
    void SetAppliedAnimation(const CPedAppliedAnimRequest& request);
    void SetAppliedAnimationTime(int32_t timeMs);
    void UpdateAppliedAnimation();
    bool IsAppliedAnimationBlocking() const;
    static void OnAppliedAnimFinished(CAnimBlendAssociation* association, void* ped);
    static void OnAppliedAnimDeleted(CAnimBlendAssociation* association, void* ped);
    // Wait animation callbacks: finished (the wait goes on to its next step), finished
    // early (the ped gets up and flees the local player), and the heading rate only.
    static void OnWaitAnimFinished(CAnimBlendAssociation* association, void* ped);
    static void OnWaitAnimFinishedEarly(CAnimBlendAssociation* association, void* ped);
};

// The world's placing pass for a seated ped (true when placed), and what a vehicle that
// goes away does with its occupants; CPed::InstallPhysicsHooks puts both in place.
bool PedEnterVehicle_PlaceSeatedPed(CEntity* entity);
void PedEnterVehicle_LeaveGoingVehicle(CPed* ped, CVehicle* vehicle, const CVector& at);
// Empties the ped's seat and lets go of its vehicle (the ped's destruction).
void PedEnterVehicle_ReleaseSeat(CPed* ped);

// The heading from point 2 towards point 1 (PedQueries.cpp).
float GetHeadingBetweenPoints(float x1, float y1, float x2, float y2);
// The compass octant 0..7 of an offset, clockwise from +y (PedLeader.cpp).
int32_t GetDirectionOctant(float dx, float dy);

// ---- Tasks: the task record, swimming and climbing (src/peds/tasks/) ----
// The task record is PedTaskSlots (tasks/PedTaskSlots.h): five task slots and the ped's
// event queue.

// The peds' shared state, cleared at game start (PedUpdate.cpp): the nearby-ped scratch
// list and the walk stick's enter-animation cut-off (1 while a cut waits for its point).
void PedState_Initialise();
uint8_t PedState_VehicleAnimCutOff();
