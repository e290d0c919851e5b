#pragma once
// What the camera reads of its neighbours: the local player's ped and vehicle, their
// states and flags, the world's line-of-sight and zone queries and the water height.
// One seam so that each answer is filled in as its subsystem lands and tests can give
// their own. Until then the default object answers as an empty world: no player, no
// vehicle, nothing in the way, no zone flags, water at 0, no sound to
// set. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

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

    // Vehicle type (0 automobile, 1 boat, 3 helicopter, 4 plane, 5 bike ...), -1 unknown.
    virtual int32_t VehicleType(CEntity* vehicle);
    // Vehicle kind from the handling (1 car, 2 bike, 3 helicopter, 4 boat, 5 plane), 0 unknown.
    virtual int32_t VehicleKind(CEntity* vehicle);
    virtual int32_t ModelIndex(CEntity* entity);
    // Move speed in units per time step; zero for entities that do not move.
    virtual CVector MoveSpeed(CEntity* entity);

    // Line of sight against buildings and objects; hit receives the first hit point.
    virtual bool LineOfSightHit(const CVector& from, const CVector& to, CVector& hit);
    // The attribute-zone flags at a point.
    virtual uint32_t AttributeZoneFlagsAt(const CVector& point);
    // The water height for the camera at (x, y).
    virtual float WaterHeightForCamera(float x, float y);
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
