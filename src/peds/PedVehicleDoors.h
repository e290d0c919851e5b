#pragma once
// What the ped's door code shares between its files (PedVehicleDoors.cpp,
// PedDoorSequence.cpp, PedLeaveVehicle.cpp): the door positions' components and bits,
// the occupant met at a door, the vehicle's layout flags and the animation starter.
// mainThread only.

#include <cstdint>

#include "src/animation/AnimBlendAssociation.h"
#include "src/vehicles/Vehicle.h"

class CPed;
namespace rw {
struct Clump;
}

// Door positions a ped uses: 8 right front, 9 right rear, 10 left front (driver), 11 left
// rear, 18 a bike from the front.
enum : uint32_t { kDoorRF = 8, kDoorRR = 9, kDoorLF = 10, kDoorLR = 11, kDoorBikeFront = 18 };

// Vehicle flag bits the door code reads: side-facing rear seats (the van's rear doors),
// coach layout (any free seat, every door meets the driver), low car, a ped has been in.
enum : int32_t {
    kDoorFlagVan = 8,
    kDoorFlagBus = VEHICLE_FLAG_ANY_SEAT,
    kDoorFlagLow = 11,
    kDoorFlagEntered = 18,
    kDoorFlagBeingEntered = 20,  // the car is held still while a ped uses a door
};

// A player jumping out of a moving car rolls out ("CAR_rollout_LHS", both ids): 139 from
// the left (driver's) side, 140 from the right; the car lets go of it with cause 55.
enum : uint32_t { kAnimCarRolloutLeft = 139, kAnimCarRolloutRight = 140, kCarRolloutCause = 55 };
inline uint32_t PedDoor_RolloutDoor(uint32_t anim) { return anim == kAnimCarRolloutLeft ? kDoorLF : kDoorRF; }

// The car's door component (hinge index) of a door position.
int32_t PedDoor_Component(uint32_t door);
// The bits a ped getting in at the door sets in the vehicle's doors-entering byte.
uint8_t PedDoor_EnterBits(const CVehicle* vehicle, uint32_t door);
// The bits of the doors-exiting byte; a bike uses pairs.
uint8_t PedDoor_ExitBits(const CVehicle* vehicle, uint32_t door);
// The ped met at the door: the seat behind it, or the driver on a coach.
CPed* PedDoor_Occupant(const CVehicle* vehicle, uint32_t door);
bool PedDoor_IsLeftSide(uint32_t door);
bool PedDoor_IsBike(const CVehicle* vehicle);
bool PedDoor_IsBoat(const CVehicle* vehicle);
bool PedDoor_IsCar(const CVehicle* vehicle);
bool PedDoor_IsLow(const CVehicle* vehicle);
bool PedDoor_IsBus(const CVehicle* vehicle);
bool PedDoor_IsVan(const CVehicle* vehicle);
// The animation group a bike's riders use (its model's), 0 for other vehicles.
int32_t PedDoor_BikeGroup(const CVehicle* vehicle);
// The bike held upright while a ped gets on (nothing for other vehicles).
void PedDoor_SetBikeBoarded(CVehicle* vehicle, bool boarded);

rw::Clump* PedDoor_Clump(CPed* ped);
// The group's template of an animation, or null (quietly) when the group or the
// animation is not there.
CAnimBlendAssociation* PedDoor_FindAnim(int32_t group, uint32_t anim);
// Blends (or adds, delta 0) an animation with a finish callback and keeps it as the ped's
// vehicle animation. An animation the package lacks holds nobody: the callback runs at
// once and the answer is null.
CAnimBlendAssociation* PedDoor_StartAnim(CPed* ped, int32_t group, uint32_t anim, float delta,
                                         AnimBlendCallback finish);
// The ped's vehicle animation while it still plays on the ped's clump; a pointer to an
// association that has gone is dropped (null).
CAnimBlendAssociation* PedDoor_VehicleAnim(CPed* ped);
// The animation's progress: its time and its length (both 0 without one).
float PedDoor_AnimTime(const CAnimBlendAssociation* association);
float PedDoor_AnimLength(const CAnimBlendAssociation* association);

// Where a ped stands at a door: the world point, the blend (0..1) moving it from the seat
// side out to the door's outer point. The offset form answers the vehicle-frame offset for
// cars and the world point for bikes.
CVector GetPedDoorPoint(CVehicle* vehicle, uint32_t door, float blend);
CVector GetPedDoorOffset(CVehicle* vehicle, uint32_t door, float blend);
// The standing point at a door, the seat spread taken in full.
CVector GetVehicleDoorPosition(CVehicle* vehicle, uint32_t door);

// Ground and space probes. The point's z becomes the ground height plus 1.04 when ground
// was found.
bool PlacePointOnGround(CVector& point);
// The first building or vehicle touching a small sphere at the point, or null.
CEntity* FindEntityTouchingPoint(const CVector& point);
// Vehicles and peds touching a sphere at the point (radius -1: 0.75; count -1: 2);
// true when there are none.
bool IsSpotFreeForPed(const CVector& point, int32_t count, CEntity** out, float radius);

// The world's pass after physics for peds held at a door (entering, leaving, dragged
// out); true when the ped was placed.
bool PedVehicleDoors_PlaceAtDoor(CPed* ped);

// Vehicle animation end offsets (root translation at the last key), read once.
struct PedVehicleAnimOffsets
{
    CVector jacked, getin, getinLow, quickJacked, vanBack, idle;
    CVector bikeJumpOn[4];  // groups "bikes", "bikev", "bikeh", "biked"
    CVector bikeKick;
    bool loaded = false;
};
extern PedVehicleAnimOffsets gPedVehicleAnimOffsets;
// The jump-on offset of the bike's animation group (the "bikes" one for others).
const CVector& PedDoor_BikeJumpOn(const CVehicle* bike);
