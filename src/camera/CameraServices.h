#pragma once
// What the camera reads of its neighbours: the local player's ped and vehicle, their
// states and flags, the world's line-of-sight and zone queries and the water height.
// One seam: the game installs its answers at start-up (the player ped's, PlayerPedSpawn.cpp)
// and tests give their own. Without them the default object answers as an empty world: no player, no
// vehicle, nothing in the way, no zone flags, water at 0, no sound to
// set. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

class CMatrix;
class CEntity;

class CameraServices {
public:
    virtual ~CameraServices() = default;

    // The local player's ped, and the vehicle it drives (null on foot or with no ped).
    virtual CEntity* LocalPlayerPed();
    virtual CEntity* LocalPlayerVehicle();
    // The vehicle the ped is about to enter (its entry target, else its current vehicle
    // while entering); null when none.
    virtual CEntity* PedEntryVehicle(CEntity* ped);
    // The ped's state number (53, 56, 57, 58, 60, 62 matter to the camera); 0 unknown.
    virtual int32_t PedState(CEntity* ped);
    // The vehicle's lock check lets the ped in.
    virtual bool PedMayEnter(CEntity* ped, CEntity* vehicle);
    // The ped's stance flag (bit 36 of its flags): the followed point sinks.
    virtual bool PedStanceFlag(CEntity* ped);
    // The ped runs a simple task of type 3; bone0 receives the world position of bone 0.
    virtual bool PedRunsSimpleTask3(CEntity* ped, CVector& bone0);
    // The ped is attached to another entity.
    virtual bool PedIsAttached(CEntity* ped);
    // The ped's current weapon slot holds a weapon.
    virtual bool PedHoldsWeapon(CEntity* ped);
    // The first entry of the ped's nearby-ped list: false when the list is empty.
    virtual bool FirstNearbyPed(CEntity* ped, CVector& position, int32_t& state, bool& present);
    // The ped's nearby-ped list: its length and its entries (null for an empty entry).
    virtual int32_t NearbyPedCount(CEntity* ped);
    virtual CEntity* NearbyPed(CEntity* ped, int32_t index);
    // The ped's current heading (radians; it faces (-sin h, cos h)); the aim and the
    // switches turn it, writing the current and the wanted heading.
    virtual float PedHeading(CEntity* ped);
    virtual void SetPedHeading(CEntity* ped, float heading);
    // The ped's counter byte (the follow camera lowers its pitch only from 2 on).
    virtual int32_t PedCounterByte(CEntity* ped);
    // The ped's simplest task when it is a simple task of type 2: its variant and its
    // animation id; false otherwise.
    virtual bool PedSimpleTask2(CEntity* ped, int32_t& variant, int32_t& animation);
    // The weapon type in the ped's current slot (0 unarmed) and bit 1 of its weapon
    // data's flag byte.
    virtual int32_t PedWeaponType(CEntity* ped);
    virtual bool PedWeaponFlagBit1(CEntity* ped);
    // The ped the ped's control has locked on to; null when none.
    virtual CEntity* PedTargetPed(CEntity* ped);
    // The world position of the ped's head bone; false when it has none.
    virtual bool PedHeadPosition(CEntity* ped, CVector& out);
    // The ped's bones brought up to date and its head bone's world matrix (the bone's first
    // axis runs up the head, its second ahead); false without a head bone.
    virtual bool PedHeadMatrix(CEntity* ped, CMatrix& out);
    // Turns the ped's head bone to face a world rotation (its right, forward and up axes)
    // and brings the bones up to date.
    virtual void TurnPedHeadTo(CEntity* ped, const CMatrix& rotation);
    // The ped plays one of its lean animations (186, 187).
    virtual bool PedPlaysLeanAnim(CEntity* ped);
    // Pulls the translation of the ped's root bone towards goal by the fraction amount.
    virtual void PullPedRootTowards(CEntity* ped, const CVector& goal, float amount);
    // The ped's attached record hands the first-person view to its head bone (bits 6 and
    // 7 of its flag word clear, the ped's action code not 272).
    virtual bool PedAttachedHeadView(CEntity* ped);
    // Collapses the ped's head bone to a point (scaled by zero), so that its own head
    // never fills a view from inside it.
    virtual void CollapsePedHead(CEntity* ped);
    // The ped's look limit: a side (0 ahead, 1 its left, 2 behind, 3 its right) and the
    // half-angle (radians) the view may turn from it; false without one.
    virtual bool PedLookLimit(CEntity* ped, int32_t& side, float& halfAngle);
    // The local net player is spectating.
    virtual bool LocalPlayerSpectating();
    // The touch look's movement this frame (pad 0), and whether the settings let it act.
    virtual bool TouchLookDelta(float& dx, float& dy);

    // Vehicle type (0 automobile, 1 boat, 3 helicopter, 4 plane, 5 bike ...), -1 unknown.
    virtual int32_t VehicleType(CEntity* vehicle);
    // Vehicle kind from the handling (1 car, 2 bike, 3 helicopter, 4 boat, 5 plane), 0 unknown.
    virtual int32_t VehicleKind(CEntity* vehicle);
    virtual int32_t ModelIndex(CEntity* entity);
    // Move speed in units per time step; zero for entities that do not move.
    virtual CVector MoveSpeed(CEntity* entity);
    // Turn speed (radians per time step about each world axis); zero when it does not turn.
    virtual CVector TurnSpeed(CEntity* entity);
    // The entity's collision box in its own frame; false when its model has none.
    virtual bool CollisionBox(CEntity* entity, CVector& min, CVector& max);
    // The trailer a vehicle tows (hitched), or null.
    virtual CEntity* VehicleTrailer(CEntity* vehicle);
    // Wheels touching the ground (0 for vehicles without wheels or unknown).
    virtual int32_t VehicleWheelsOnGround(CEntity* vehicle);
    // Height of the vehicle's centre above the road under it.
    virtual float VehicleHeightAboveRoad(CEntity* vehicle);
    // The driver's objective; -1 without a driver.
    virtual int32_t VehicleDriverObjective(CEntity* vehicle);
    // The throttle the driver gives (-1 reverse .. 1 forward).
    virtual float VehicleThrottle(CEntity* vehicle);
    // The height above the boat the side views look from (its boat handling record);
    // false for a vehicle without one.
    virtual bool BoatSideViewHeight(CEntity* vehicle, float& height);
    // The vehicle's driver seated, posed and its bone node's world position; false
    // without a driver or bone.
    virtual bool VehicleDriverBonePosition(CEntity* vehicle, int32_t node, CVector& out);
    // The ped rides or stands on a vehicle or an object (the shoulder view chases slower).
    virtual bool PedLinkedToVehicleOrObject(CEntity* ped);
    // The world's current-area flags (bit 2: no boat side-view height).
    virtual uint32_t WorldCurrentAreaFlags();

    // Nothing of the kinds between the two points (dummies skipped, see-through and
    // camera-ignoring surfaces let through).
    virtual bool LineOfSightClear(const CVector& from, const CVector& to, uint32_t kinds);
    // Line of sight against buildings and objects; hit receives the first hit point.
    virtual bool LineOfSightHit(const CVector& from, const CVector& to, CVector& hit);
    // The kinds of entity a world test looks at.
    enum : uint32_t { kBuildings = 1, kVehicles = 2, kPeds = 4, kObjects = 8 };
    // The nearest hit of the line on an entity of the kinds, skipping ignore: the hit
    // point and the entity. The default asks the world.
    virtual bool WorldLineTest(const CVector& from, const CVector& to, uint32_t kinds, CEntity* ignore, CVector& hit,
                               CEntity*& entity);
    // A sphere touching an entity of the kinds, skipping ignore: the contact point and
    // the contact normal (pointing from the entity towards the sphere's centre). The
    // default touches nothing; the game's services ask the world.
    virtual bool WorldSphereTest(const CVector& centre, float radius, uint32_t kinds, CEntity* ignore,
                                 CVector& contact, CVector& normal, CEntity*& entity);
    // The first surface above from up to topZ: its height. The default asks the world.
    virtual bool WorldCeilingTest(const CVector& from, float topZ, float& hitZ);
    // A sphere touching an entity of the kinds, skipping ignore. The default asks the world.
    virtual bool SphereTouchesWorld(const CVector& centre, float radius, uint32_t kinds, CEntity* ignore);
    // The ground below (x, y, z) and the first surface above it (buildings); false when
    // none is found. The defaults ask the world.
    virtual bool GroundZ(const CVector& at, float& z);
    virtual bool CeilingZ(const CVector& at, float& z);
    // Objects and dummies whose position lies within radius of centre in x and y: at most
    // max of them into out; the count. The default asks the world.
    virtual int32_t ObjectsAndDummiesInRange(const CVector& centre, float radius, CEntity** out, int32_t max);
    // The world position of the ped's bone node (1 the spine); false without one.
    virtual bool PedBonePosition(CEntity* ped, int32_t node, CVector& out);
    // The ped is a player's.
    virtual bool PedIsPlayer(CEntity* ped);
    // The vehicle's driver; null without one.
    virtual CEntity* VehicleDriver(CEntity* vehicle);
    // The vehicle pool: its slot count and the vehicle in a slot (null when free).
    virtual int32_t VehiclePoolSize();
    virtual CEntity* VehiclePoolSlot(int32_t slot);
    // The first bit of the vehicle's flags (a law enforcer).
    virtual bool VehicleFlagBit0(CEntity* vehicle);
    // The entity's bounding sphere lies in the view. The default asks the camera's frustum.
    virtual bool EntityOnScreen(CEntity* entity);
    // The height (top minus bottom) of the vehicle model's collision box; 0 unknown.
    virtual float VehicleBoxHeight(CEntity* vehicle);
    // The attribute-zone flags at a point.
    virtual uint32_t AttributeZoneFlagsAt(const CVector& point);
    // The water height for the camera at (x, y).
    virtual float WaterHeightForCamera(float x, float y);
    // Queues a front-end sound (the camera's change sound is 179).
    virtual void PlayFrontEndSound(int32_t sound, int32_t parameter);
    // The sound effects' and the music's master volumes, 0..127.
    virtual void SetSoundVolumes(int32_t effects, int32_t music);
};

// Null restores the default.
void CameraServices_Set(CameraServices* services);
CameraServices& CameraServices_Get();

// Registers slot as a reference to entity and says whether it took: with the reference
// pool used up it does not, and the camera then lets the entity go rather than keep a
// pointer nothing would clear (logged). Buildings never go and need no reference.
bool CameraFollowThroughReference(CEntity* entity, CEntity** slot);
