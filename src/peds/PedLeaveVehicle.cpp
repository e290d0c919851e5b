// Leaving a vehicle by its door, being pulled out of it, and standing somewhere
// sensible beside it afterwards.
//  1. Helpers
//  2. Starting to leave (SetExitVehicle) and being pulled out (SetDraggedOut)
//  3. The get-out animation's end and the door behind the ped (OnGetOutAnimFinished)
//  4. The end of leaving (FinishExitingVehicle, OnExitVehicleAnimFinished)
//  5. Pulled-out peds land and react (OnQuickJackedAnimFinished, OnJackedAnimFinished)
//  6. The door rolled shut from inside (OnCloseDoorFromInsideFinished)
//  7. Free spots and ground probes (PlaceClearOfVehicle, PlacePointOnGround, ...)

#include <cmath>
#include <initializer_list>

#include "platform/rw/Clump.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/audio/DMAudio.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/Ped.h"
#include "src/peds/PedStats.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/PedVehicleDoors.h"
#include "src/peds/PlayerPed.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/Bike.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/PathNodes.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "streaming/ColPoint.h"

// 1. Helpers ---------------------------------------------------------------------------

namespace {

// Half of this is the quarter turn that faces a ped sideways from its vehicle, in
// FinishExitingVehicle and LeaveLandBesideVehicle.
constexpr float kLeavePi = 3.14159265f;
// Gap kept between the vehicle's collision box and the spots tried around it. With a box edge at x
// = 1.0 the ped is tried at x = 1.355.
constexpr float kLeaveMargin = 0.355f;

// FinishExitingVehicle acts on two of these: 16 is dropped for the previous objective, 38 kills
// the ped. The other two are handed out as reactions after leaving.
enum : int32_t { kLeaveCar = 16, kLeaveEnterDriver = 18, kLeaveAndDie = 38, kLeaveKillOnFoot = 8 };
enum : int32_t { kLeaveSkimmerModel = 460, kLeaveBoatSeat = 0 };
// A bike's get-off animations, of the bike's group: to the left (doors 10, 11), to the right,
// and the jump off the back of a moving bike (the pillion's door 13, the rider's 17).
enum : uint32_t { kLeaveAnimBikeGetOffLeft = 224, kLeaveAnimBikeGetOffRight = 225, kLeaveAnimBikeJumpOff = 226 };
// Not among the four side doors, so the room check in SetExitVehicle passes them by.
enum : uint32_t { kLeaveBikeJumpPillion = 13, kLeaveBikeJumpRider = 17 };
// A rider hit off a bike: the bike group's hit, then the base group's falls (off the back
// seat, off the front one); the bike throws it off to the front.
enum : uint32_t { kLeaveAnimBikeHit = 223, kLeaveAnimBikeFallOff = 129, kLeaveAnimBikeFallR = 130 };
constexpr uint8_t kLeaveBikeThrowSide = 0;

CPed* LeavePed(void* data) { return static_cast<CPed*>(data); }

// at is the vehicle's upward axis, so its z is 1 when upright and -1 flat on the roof. The limit
// of -0.8 takes in a roof tilted up to about 37 degrees.
bool LeaveUpsideDown(CVehicle* vehicle) { return vehicle->GetMatrix().at.z <= -0.8f; }

// The mask keeps three bits, giving one of eight directions, 0 to 7.
void LeaveWanderRandomly(CPed* ped) { ped->StartWandering(static_cast<uint8_t>(GetRandomNumber() & 7)); }

// The matrix's up axis points to the vehicle's front. A front along +y gives 0 and one along -x
// gives pi/2, so headings grow counterclockwise.
float LeaveHeading(CVehicle* vehicle) { return std::atan2(-vehicle->GetMatrix().up.x, vehicle->GetMatrix().up.y); }

// Sets the present and the wanted heading together, so the ped does not go on turning towards an
// old target. The position is read before the rotation and written back after it, so the turn
// cannot move the ped.
void LeaveFaceHeading(CPed* ped, float heading)
{
    ped->m_heading = heading;
    ped->m_targetHeading = heading;
    const CVector at = ped->GetPosition();
    ped->GetMatrix().SetRotateZ(heading);
    ped->GetMatrix().position = at;
}

// Gives back the door that SetExitVehicle or SetDraggedOut claimed. While the bits stay set,
// SetExitVehicle turns down others at that door of a car. It works from m_vehicleDoor, which must
// still name the claimed door.
void LeaveClearExitBits(CPed* ped, CVehicle* vehicle)
{
    vehicle->m_doorsExiting &= static_cast<uint8_t>(~PedDoor_ExitBits(vehicle, ped->m_vehicleDoor));
}

// Empties the ped's seat through the vehicle; a locked-initially car opens once its driver
// has gone.
void LeaveEmptySeat(CPed* ped, CVehicle* vehicle)
{
    // The driver's case returns early, so the passenger seats are searched just for a ped that is
    // not driving.
    if (vehicle->m_driver == ped) {
        vehicle->RemoveDriver();
        if (vehicle->m_doorLock == CARLOCK_LOCKED_INITIALLY)
            vehicle->m_doorLock = CARLOCK_UNLOCKED;
        return;
    }
    // The loop variable is a reference so that &seat is the address of the seat itself. A copy
    // would unregister the address of a local variable.
    for (CPed*& seat : vehicle->m_passengers)
        if (seat == ped)
            ped->UnregisterReference(reinterpret_cast<CEntity**>(&seat));
    vehicle->RemovePassenger(ped);
}

// Sets the full-body animations running again and leaves the partial ones alone. A ped without a
// clump or without blend data is skipped.
void LeaveResumeFullBodyAnims(CPed* ped)
{
    rw::Clump* clump = PedDoor_Clump(ped);
    CAnimBlendClumpData* data = clump ? RpAnimBlendClumpGetData(clump) : nullptr;
    if (!data)
        return;
    for (CAnimBlendAssociation* a = CAnimBlendAssociation::FromLink(data->link.next); a; a = a->GetNext())
        if (!(a->flags & ASSOC_PARTIAL))
            a->flags |= ASSOC_RUNNING;
}

// Fades out the partial animations, such as a sitting pose. The blend delta is a rate, and -1000
// is steep enough that the fade is over practically at once.
void LeaveFadeVehicleAnims(CPed* ped)
{
    if (rw::Clump* clump = PedDoor_Clump(ped))
        RpAnimBlendClumpSetBlendDeltas(clump, ASSOC_PARTIAL, -1000.0f);
}

// Ends both the door-closing animation and the way out of an overturned car. The association is
// marked for deletion first, then the shared end of leaving runs.
void LeaveFinishCallback(CAnimBlendAssociation* association, void* data)
{
    if (association) {
        association->blendDelta = -1000.0f;
        association->flags |= ASSOC_DELETEFADEDOUT;
    }
    LeavePed(data)->FinishExitingVehicle();
}

}  // namespace

// 2. Starting to leave ----------------------------------------------------------------------

void CPed::SetExitVehicle(CVehicle* vehicle, uint32_t door)
{
    // The work goes in a fixed order: may the ped leave at this speed, which door, is that door
    // busy, is there room beside it, and then set-up and animation. An early return turns the
    // request down and nothing reports that to the caller.
    if (!vehicle || !m_inVehicle)
        return;
    bool jump = false;
    // A ped marked knockDownAfterExit skips the speed test and leaves however fast the vehicle
    // goes. FinishExitingVehicle then knocks it down.
    if (!vehicle->IsSlowEnoughToExit(false) && !m_pedFlags.knockDownAfterExit) {
        const CBike* onBike = PedDoor_IsBike(vehicle) ? dynamic_cast<const CBike*>(vehicle) : nullptr;
        const bool canJump = PedDoor_IsBike(vehicle) ? onBike && onBike->CanJumpOffMoving() : vehicle->CanJumpOutMoving();
        // Jumping from a moving vehicle is kept for the player. Other peds fall into the branch
        // below and stay seated for now.
        if (IsPlayer() && canJump) {
            jump = true;
        } else {
            if (!vehicle->m_driver)
                return;
            // A driver who is not the player zeroes the vehicle's cruise speed and mission. This
            // call still ends without leaving, so it has to be made again once the vehicle is slow
            // enough.
            if (vehicle->m_driver == this && !IsPlayer()) {
                vehicle->m_ai.cruiseSpeed = 0;
                vehicle->m_ai.mission = 0;
            } else if (vehicle->m_driver->IsPlayer()) {
                // A passenger of the player's gets a five second timer and a flag, which
                // FinishExitingVehicle clears.
                m_stateTimer = CTimer::GetTimeInMilliseconds() + 5000;
                m_pedFlags.remarkOnPlayerDriver = 1;
            }
            return;
        }
    }
    // A ped already on its way out must not start again, as that would restart the animation and
    // claim a second door.
    if (m_state == PED_STATE_DRAG_FROM_CAR || m_state == PED_STATE_EXIT_CAR)
        return;
    m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
    m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);

    const bool bike = PedDoor_IsBike(vehicle);
    // Door 0 means choose by seat. Cars: the driver takes LF, seat 1 RF, seat 2 LR and seat 3 RR.
    // From seat 4 on, even seats take RR and odd ones LR. For seat 3 the remainder of -1 by 2 is
    // -1, not 0, so it needs its own test. Everyone on a bus uses LF.
    if (door == 0) {
        const int32_t seat = GetVehicleSeat();
        if (bike)
            door = seat > 0 ? (jump ? 13u : uint32_t{kDoorLR}) : (jump ? 17u : uint32_t{kDoorLF});
        else if (seat <= 0 || PedDoor_IsBus(vehicle))
            door = kDoorLF;
        else if (seat == 1)
            door = kDoorRF;
        else if (seat == 2)
            door = kDoorLR;
        else
            door = (seat - 4) % 2 == 0 ? kDoorRR : (seat == 3 ? kDoorRR : kDoorLR);
    }
    const uint8_t exitBits = PedDoor_ExitBits(vehicle, door);
    const uint8_t enterBits = PedDoor_EnterBits(vehicle, door);
    // Somebody else is leaving by this door. Bikes are let through.
    if (!bike && (vehicle->m_doorsExiting & exitBits))
        return;
    // On a bike the bits are grouped by seat: 0x0a for the back one, 0x05 for the front one.
    // Somebody getting in there has precedence, and a ped whose objective was to leave goes back
    // to its previous objective.
    if (vehicle->m_doorsEntering & (bike ? (door == kDoorRR || door == kDoorLR || door == 13 ? 0x0a : 0x05) : enterBits)) {
        if (m_objective == kLeaveCar)
            RestorePreviousObjective();
        return;
    }
    bool placedClear = false;
    // The range RF to LR holds the four side doors. A jump needs no standing room, so it skips the
    // test.
    if (!jump && door >= kDoorRF && door <= kDoorLR && !vehicle->IsRoomForPedAtDoor(door, this)) {
        // The door straight across, in the same row of seats.
        const uint32_t across = door == kDoorRF ? kDoorLF : door == kDoorLF ? kDoorRF : door == kDoorRR ? kDoorLR : kDoorRR;
        CPed* acrossSeat = PedDoor_Occupant(vehicle, across);
        // Nobody slides over to a door that somebody is getting in by.
        if (vehicle->m_doorsEntering & PedDoor_EnterBits(vehicle, across))
            return;
        // An ordinary ped does not climb over a person sitting on the other side. The player and
        // scripted peds may.
        if (!acrossSeat || acrossSeat == this || IsPlayer() || m_origin == PED_ORIGIN_SCRIPTED)
            door = across;
        // Room is tested again, since the door may have changed. When there is still none, an
        // ordinary ped stays in, while the player or a scripted ped is put at a free spot.
        if (!vehicle->IsRoomForPedAtDoor(door, this)) {
            if (!(IsPlayer() || m_origin == PED_ORIGIN_SCRIPTED))
                return;
            // PlaceClearOfVehicle reads m_vehicleDoor to choose the side to try first, so the door
            // is stored before the call.
            m_vehicleDoor = static_cast<uint16_t>(door);
            placedClear = PlaceClearOfVehicle();
        }
    }
    // On its side the vehicle has no usable door, so the ped is put straight at a free spot. If
    // that fails, the ordinary animations below are used.
    if (!placedClear && vehicle->IsOnSide()) {
        m_vehicleDoor = static_cast<uint16_t>(door);
        placedClear = PlaceClearOfVehicle();
    }

    // Set-up.
    if (m_state == PED_STATE_FLEE_POS) {
        // FinishExitingVehicle returns to this stored state through RestorePreviousState, so a
        // fleeing ped runs on after getting out and others stand idle.
        m_storedState = PED_STATE_FLEE_POS;
        m_storedMoveState = PED_MOVE_RUN;
    } else {
        m_storedState = PED_STATE_IDLE;
        m_storedMoveState = PED_MOVE_STILL;
    }
    // Collision stays off while the animation carries the ped out through the bodywork.
    // FinishExitingVehicle turns it on again.
    m_flags.usesCollision = 0;
    SetRef(m_seekTarget, static_cast<CEntity*>(vehicle));
    m_vehicleDoor = static_cast<uint16_t>(door);
    if (m_state == PED_STATE_FOLLOW_PATH)
        ClearFollowPath();
    m_state = PED_STATE_EXIT_CAR;
    // The old vehicle animation is stopped and let go before m_vehicleAnim is cleared, since
    // nothing here could reach it through the ped afterwards.
    if (PedDoor_VehicleAnim(this)) {
        m_vehicleAnim->flags |= ASSOC_DELETEFADEDOUT;
        m_vehicleAnim->flags &= ~ASSOC_RUNNING;
    }
    m_vehicleAnim = nullptr;
    LeaveFadeVehicleAnims(this);
    m_moveState = PED_MOVE_NONE;
    if (rw::Clump* clump = PedDoor_Clump(this))
        CAnimManager::BlendAnimation(clump, m_animGroup, 3, 100.0f);
    // This applies to a passenger's leaving too, so the vehicle does not drive on while somebody
    // is stepping out.
    vehicle->m_ai.cruiseSpeed = 0;
    m_pedFlags.getInPending = 0;
    if (PedDoor_IsBus(vehicle))
        m_pedFlags.a18 = 1;
    if (vehicle->m_driver == this)
        vehicle->SetStatus(IsPlayer() ? 11 : VEHICLE_STATUS_ABANDONED);

    // The exit animation and its finish.
    if (placedClear) {
        // The ped already stands outside, so there is no animation to wait for. Any further
        // PlaceClearOfVehicle call in there returns at once, as its flag bit is set by now.
        FinishExitingVehicle();
        return;
    }
    const bool right = door == kDoorRF || door == kDoorRR;
    // An overturned car has its own animations. They go straight to the end of leaving, with no
    // door claimed and none shut behind the ped.
    if (PedDoor_IsCar(vehicle) && LeaveUpsideDown(vehicle)) {
        PedDoor_StartAnim(this, 0, right ? 138 : 137, 0.0f, LeaveFinishCallback);
        return;
    }
    if (bike) {
        if (door == kLeaveBikeJumpPillion || door == kLeaveBikeJumpRider) {
            // Jumping off a moving bike, off the back: the bike throws the rider off partway
            // (ProcessExitingVehicle), or at the next pass when the package lacks the jump.
            m_headingRate = 0.0f;
            const int32_t group = PedDoor_BikeGroup(vehicle);
            if (PedDoor_FindAnim(group, kLeaveAnimBikeJumpOff))
                PedDoor_StartAnim(this, group, kLeaveAnimBikeJumpOff, 0.0f, OnAnimRestoreHeadingRate);
            return;
        }
        // Bikes ignore these bits when a ped starts to leave, but they are still set here and
        // cleared at the end like a car's.
        vehicle->m_doorsExiting |= exitBits;
        const uint32_t getOff = right ? kLeaveAnimBikeGetOffRight : kLeaveAnimBikeGetOffLeft;
        PedDoor_StartAnim(this, PedDoor_BikeGroup(vehicle), getOff, 0.0f, OnGetOutAnimFinished);
        return;
    }
    if (jump) {
        // The ped must not turn during the roll. OnAnimRestoreHeadingRate gives the turning rate
        // back when the animation ends.
        m_headingRate = 0.0f;
        const uint32_t roll = right ? kAnimCarRolloutRight : kAnimCarRolloutLeft;
        // Without the roll in the package the car lets go of the ped at once.
        if (PedDoor_IsCar(vehicle) && !PedDoor_FindAnim(0, roll)) {
            // No animation starts on this path, so no callback will restore the rate zeroed above.
            RestoreHeadingRate();
            CAutomobile::RolloutExit(vehicle, kCarRolloutCause, PedDoor_RolloutDoor(roll), this);
            return;
        }
        PedDoor_StartAnim(this, 0, roll, 0.0f, OnAnimRestoreHeadingRate);
        return;
    }
    int32_t group = 0;
    // Picks the get-out by body and door: one animation for both front doors of a bus, a pair for
    // a van's back doors, and otherwise a pair for low or for normal cars.
    uint32_t anim;
    const bool low = PedDoor_IsLow(vehicle);
    if (PedDoor_IsBus(vehicle) && (door == kDoorRF || door == kDoorLF)) {
        group = 2;
        anim = 212;
    } else if (PedDoor_IsVan(vehicle) && (door == kDoorRR || door == kDoorLR)) {
        group = 1;
        anim = right ? 207 : 203;
    } else {
        anim = right ? (low ? 132 : 131) : (low ? 92 : 91);
    }
    if (!m_pedFlags.knockDownAfterExit)
        vehicle->m_doorsExiting |= exitBits;
    // From here control passes through callbacks: OnGetOutAnimFinished, then perhaps a
    // door-closing animation with LeaveFinishCallback, and at last FinishExitingVehicle.
    PedDoor_StartAnim(this, group, anim, 0.0f, OnGetOutAnimFinished);
}

void CPed::SetDraggedOut(CVehicle* vehicle, uint32_t door, bool quick)
{
    // Puts the ped into the dragged state at the door but starts no animation itself. A ped that
    // is getting out by itself can still be pulled out, as just the dragged state is refused.
    if (!vehicle || m_state == PED_STATE_DRAG_FROM_CAR)
        return;
    m_flags.usesCollision = 0;
    m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
    m_storedState = PED_STATE_IDLE;
    m_moveState = PED_MOVE_STILL;
    SetRef(m_seekTarget, static_cast<CEntity*>(vehicle));
    if (PedDoor_IsBike(vehicle)) {
        PedDoor_SetBikeBoarded(vehicle, true);
        // The door passed in is overridden for a bike. The pillion goes by LR, the rider by LF
        // when a pillion sits behind, and a lone rider by the bike's front.
        door = vehicle->m_passengers[0] == this ? kDoorLR : (vehicle->m_passengers[0] ? kDoorLF : kDoorBikeFront);
    } else if (door == kDoorLF && vehicle->m_driver == this) {
        vehicle->SetStatus(IsPlayer() ? 11 : VEHICLE_STATUS_ABANDONED);
    }
    m_vehicleDoor = static_cast<uint16_t>(door);
    LeaveFadeVehicleAnims(this);
    m_moveState = PED_MOVE_NONE;
    PlaceAtVehicleDoor(PedDoor_IsBike(vehicle) ? 3 : 0);
    m_vehicleAnim = nullptr;
    if (m_state == PED_STATE_FOLLOW_PATH)
        ClearFollowPath();
    m_state = PED_STATE_DRAG_FROM_CAR;
    m_pedFlags.getInPending = 0;
    m_pedFlags.a44 = quick;
    LeaveFaceHeading(this, m_heading);
    Say(124);
    // Claims the door until OnExitVehicleAnimFinished clears the bits.
    vehicle->m_doorsExiting |= PedDoor_ExitBits(vehicle, door);
}

void CPed::StepOutOfBoat(CVehicle* boat)
{
    // Leaves in a single call, without an animation. The state is set to idle before
    // FinishExitingVehicle runs, so its reactions for peds in the exit state are not used.
    if (!boat)
        return;
    if (m_state == PED_STATE_FOLLOW_PATH)
        ClearFollowPath();
    m_state = PED_STATE_IDLE;
    LeaveFadeVehicleAnims(this);
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(boat->m_modelIndex);
    // Just vehicle models have dummy positions, so the type is checked before the cast. Any other
    // model counts as a seat at the origin.
    const CVector seat = info && info->m_type == MITYPE_VEHICLE
                             ? static_cast<const CVehicleModelInfo*>(info)->m_dummyPositions[kLeaveBoatSeat]
                             : CVector(0.0f, 0.0f, 0.0f);
    // Kept for the end: FinishExitingVehicle zeroes the ped's own speed, and with the boat's speed
    // set afterwards the ped moves along with the deck.
    const CVector boatSpeed = boat->m_moveSpeed;
    CVector at = GetPosition();
    if (boat->IsUpsideDown()) {
        // Capsized: out on top of the hull.
        at = MultiplyMatrixVector(boat->GetMatrix(), CVector(0.0f, 0.0f, seat.z)) + CVector(0.0f, 0.0f, 1.0f);
        m_vehicleDoor = kDoorRF;
        FinishExitingVehicle();
        m_pedFlags.standing = 1;
        m_groundEntity = boat;
        SetRef(m_lastGroundEntity, static_cast<CEntity*>(boat));
    } else {
        if (boat->m_modelIndex == kLeaveSkimmerModel) {
            if (!boat->m_physicalFlags.isInWater) {
                // A skimmer on land or in the air: down beside it.
                FinishExitingVehicle();
                SetMoveState(PED_MOVE_STILL);
                m_pedFlags.a59 = 1;
                const CMatrix& m = boat->GetMatrix();
                // Starts the ped at standing height above the seat and 0.6 of the way out to it.
                // This spot remains if no clear one is found.
                SetPosition(boat->GetPosition() + m.at * (seat.z + 1.04f) + m.right * (seat.x * 0.6f));
                // FinishExitingVehicle has just cleared m_vehicle, and PlaceClearOfVehicle gives
                // up without it. It is therefore set for this one call and cleared again.
                SetRef(m_vehicle, boat);
                PlaceClearOfVehicle();
                SetRef(m_vehicle, static_cast<CVehicle*>(nullptr));
                return;
            }
            at.z += 2.0f;  // up on the floats
        }
        FinishExitingVehicle();
        m_groundEntity = boat;
        CColPoint hit;
        CEntity* below = nullptr;
        // Looks for a deck within 1.4 below the ped. A deck at z = 5.0 puts the ped at 6.04; with
        // no hit the height stays as it was.
        if (CWorld::ProcessVerticalLine(at, at.z - 1.4f, hit, below, true, true, false, true, false, false, nullptr))
            at.z = hit.point.z + 1.04f;
    }
    // The position is set after FinishExitingVehicle because that may move the ped itself.
    SetPosition(at);
    SetMoveState(PED_MOVE_STILL);
    m_moveSpeed = boatSpeed;
}

void CPed::OnAnimRestoreHeadingRate(CAnimBlendAssociation* association, void* data)
{
    // Ends the jump off a bike and the roll out of a car. The turning rate is restored in either
    // case, but leaving is finished here just when the ped is still in the exit state. If the
    // vehicle has let it go earlier, that work must not be done twice.
    CPed* ped = LeavePed(data);
    ped->RestoreHeadingRate();
    if (association) {
        association->blendDelta = -1000.0f;
        association->flags |= ASSOC_DELETEFADEDOUT;
    }
    if (ped->m_state == PED_STATE_EXIT_CAR)
        ped->FinishExitingVehicle();
}

// 3. The get-out animation's end -------------------------------------------------------------

void CPed::OnGetOutAnimFinished(CAnimBlendAssociation* association, void* data)
{
    // Decides what becomes of the open door: shut it with another animation, or leave it and
    // finish at once.
    CPed* ped = LeavePed(data);
    const int32_t id = association ? association->animId : -1;
    if (association && id != 139 && id != 140) {
        association->blendDelta = -1000.0f;
        association->flags |= ASSOC_DELETEFADEDOUT;
    }
    CVehicle* vehicle = ped->m_vehicle;
    if (!vehicle) {
        ped->FinishExitingVehicle();
        return;
    }
    CVector ground = ped->GetPosition();
    // The probe returns standing height, 1.04 above the ground. A ped at z = 12.0 over ground at
    // 10.0 is 0.96 above the 11.04 it gets, more than 0.5, so it is in the air and does not stop
    // to shut the door. The probe works on a copy and does not move the ped.
    if (!PlacePointOnGround(ground) || ped->GetPosition().z - ground.z > 0.5f) {
        ped->FinishExitingVehicle();
        return;
    }
    vehicle->m_moveSpeed += CVector(0.001f, 0.001f, 0.001f);
    vehicle->m_turnSpeed += CVector(0.001f, 0.001f, 0.001f);
    const uint32_t door = ped->m_vehicleDoor;
    const int32_t component = PedDoor_Component(door);
    if (!PedDoor_IsBus(vehicle))
        vehicle->ProcessOpenDoor(ped, door, 91, 1.0f);

    // When true, the closing animation is skipped. That holds for a bus, a burning vehicle and a
    // car with an engine status above 224.
    bool leaveSwinging = PedDoor_IsBus(vehicle) || vehicle->m_fire ||
                         (PedDoor_IsCar(vehicle) && vehicle->GetEngineStatus() > 224);
    if (ped->IsPlayer()) {
        CPad* pad = CPad::GetPad(0);
        // A player who already presses something does not wait for the closing animation. A
        // disabled pad counts as no input, so the door gets shut.
        if (pad && !pad->disabled && vehicle->m_ai.mission != 6) {
            bool input = pad->IsButton6Held();
            for (int32_t channel : {0, 1, 8, 9, 10, 11})
                input = input || pad->currentState.channels[channel] != 0;
            leaveSwinging = leaveSwinging || input;
        }
    }
    if (!leaveSwinging) {
        if (ped->m_objective != kLeaveAndDie && !vehicle->IsDoorMissing(component)) {
            // A ped about to flee or attack has no time for the door either, so it gets the same
            // status 2 as a door left swinging.
            if (ped->m_pedFlags.fleeAfterExit || ped->m_pedFlags.attackAfterExit) {
                vehicle->SetDoorStatus(component, 2);
                ped->FinishExitingVehicle();
                return;
            }
            const uint32_t close = component == 3 || component == 5 ? 133 : 93;
            PedDoor_StartAnim(ped, 0, close, 0.0f, LeaveFinishCallback);
            return;
        }
    } else if (!vehicle->IsDoorMissing(component) && !PedDoor_IsBus(vehicle)) {
        vehicle->SetDoorStatus(component, 2);
    }
    // Reached with the door left open, with no door there to shut, or by a ped whose objective is
    // to leave and die.
    ped->FinishExitingVehicle();
}

// 4. The end of leaving ------------------------------------------------------------------------

void CPed::FinishExitingVehicle()
{
    // The shared end of leaving. It puts the ped at a free spot, picks what it does next, empties
    // the seat and drops the vehicle last. m_vehicle has to stay set until the end because
    // PlaceClearOfVehicle reads it. Without a vehicle just the ped's own state is tidied.
    CVehicle* vehicle = m_vehicle;
    m_flags.usesCollision = 1;
    m_detourPoint[0] = m_detourPoint[1] = 0.0f;
    m_pedFlags.b1 = 0;
    if (vehicle && PedDoor_IsBoat(vehicle))
        SetPosition(GetPosition() + m_moveSpeed);
    if (m_objective == kLeaveAndDie) {
        m_health = 0.0f;
        StartDying(37, 4.0f, 0.5f);
    } else if (m_objective == kLeaveCar) {
        RestorePreviousObjective();
    }
    m_inVehicle = 0;
    if (vehicle && (PedDoor_IsCar(vehicle) || PedDoor_IsBike(vehicle))) {
        const CVector at = GetPosition();
        // Two spheres of radius 0.4, shifted 0.2 down and up, cover the ped's body from 0.6 below
        // its centre to 0.6 above. The vehicle itself is ignored. The line from the vehicle's
        // centre catches a ped that came out behind a wall.
        CEntity* below = CWorld::TestSphereAgainstWorld(at - CVector(0.0f, 0.0f, 0.2f), 0.4f, vehicle, true, true,
                                                        false, false, false, false);
        CEntity* above = CWorld::TestSphereAgainstWorld(at + CVector(0.0f, 0.0f, 0.2f), 0.4f, vehicle, true, true,
                                                        false, false, false, false);
        if (below || above ||
            !CWorld::IsLineOfSightClear(vehicle->GetPosition(), at, true, false, false, true, false, false, false))
            PlaceClearOfVehicle();
    }

    // A ped still in the driving state never began an exit animation, so it simply becomes idle.
    // From the exit state the stored state returns first, and then one reaction at most follows:
    // flee, a requested leave, attack, or wandering off.
    if (m_state == PED_STATE_DRIVING) {
        m_state = PED_STATE_IDLE;
    } else if (m_state == PED_STATE_EXIT_CAR) {
        RestorePreviousState();
        if (m_pedFlags.fleeAfterExit && vehicle) {
            m_pedFlags.fleeAfterExit = 0;
            SetFleePosition(vehicle->GetPosition().x, vehicle->GetPosition().y, 12000);
            m_pedFlags.followPathNodes = 1;
            m_nextPathNode = nullptr;
            uint16_t remark = 121;
            int32_t move = PED_MOVE_SPRINT;
            // Half the time a ped with a timidity below 71, say 40, runs with remark 144. With 80,
            // or without stats, it sprints with remark 121 whichever way the draw falls.
            if (GetRandomNumber() & 1) {
                const bool timid = m_pedStats && m_pedStats->m_timidity < 71;
                remark = timid ? 144 : 121;
                move = timid ? PED_MOVE_RUN : PED_MOVE_SPRINT;
            }
            SetMoveState(move);
            Say(remark);
            // Once the flight is over the ped wanders along the paths instead of returning to what
            // it did before.
            m_storedState = PED_STATE_WANDER_PATH;
        } else if (m_pedFlags.leaveVehicleRequested) {
            LeaveWanderRandomly(this);
            m_pedFlags.leaveVehicleRequested = 0;
            if (m_pedType == 8)
                SetObjectiveTimer(30000);
            m_storedState = PED_STATE_NONE;
        } else if (m_pedFlags.attackAfterExit) {
            m_pedFlags.attackAfterExit = 0;
            // With a target, half the peds go for the driver's seat again. Both halves first cower
            // for 1500 ms, and the state timer set here runs just as long.
            if (m_objectiveTarget && (GetRandomNumber() & 1) && vehicle) {
                ClearObjective();
                SetObjective(kLeaveEnterDriver, vehicle);
                m_stateTimer = CTimer::GetTimeInMilliseconds() + 1500;
            }
            SetWaitState(WAIT_PLAY_COWER, 1500);
            SetMoveState(PED_MOVE_RUN);
        } else if (!IsPlayer() && m_origin != PED_ORIGIN_SCRIPTED && m_objective == 0 && m_state == PED_STATE_IDLE) {
            LeaveWanderRandomly(this);
        }
    }
    if (PedDoor_VehicleAnim(this)) {
        m_vehicleAnim->blendDelta = -1000.0f;
        m_vehicleAnim->flags |= ASSOC_DELETEFADEDOUT;
    }
    LeaveResumeFullBodyAnims(this);
    m_vehicleAnim = nullptr;
    // A caller that wants the ped to keep moving has to set the speed after this method, as
    // StepOutOfBoat does.
    m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);

    if (vehicle) {
        PedCompanion_Leave(this, vehicle);
        LeaveClearExitBits(this, vehicle);
        // Read before the seat is emptied, because afterwards the vehicle no longer names this ped
        // as its driver.
        const bool wasDriver = vehicle->m_driver == this;
        LeaveEmptySeat(this, vehicle);
        // A bike slower than 0.1 along both x and y counts as left standing. A faster one keeps
        // its status.
        if (wasDriver && PedDoor_IsBike(vehicle) && std::fabs(vehicle->m_moveSpeed.x) < 0.1f &&
            std::fabs(vehicle->m_moveSpeed.y) < 0.1f)
            vehicle->SetStatus(VEHICLE_STATUS_ABANDONED);
        if (PedDoor_IsBus(vehicle) && !LeaveUpsideDown(vehicle) && !vehicle->IsOnSide()) {
            // Turns the ped to face away from the bus. With the bus at heading 0, a ped at LF gets
            // pi/2 and looks left, and one at another door looks right.
            LeaveFaceHeading(this, LeaveHeading(vehicle) + (m_vehicleDoor == kDoorLF ? kLeavePi / 2.0f : -kLeavePi / 2.0f));
            if (!m_pedFlags.knockDownAfterExit)
                SetMoveState(PED_MOVE_WALK);
        }
    }
    if (IsPlayer() && vehicle)
        DMAudio::Instance().OnPlayerExitedVehicle(vehicle);
    RestoreWeaponAfterVehicle();
    // The flag let the ped out at speed. It is cleared before the fall so that the next exit is an
    // ordinary one.
    if (m_pedFlags.knockDownAfterExit) {
        m_pedFlags.knockDownAfterExit = 0;
        KnockDown(1500, 27, true);
    }
    m_pedFlags.onBoat = 0;
    m_lastMoveState = PED_MOVE_NONE;
    m_pedFlags.remarkOnPlayerDriver = 0;
    m_leftVehicleTime = CTimer::GetTimeInMilliseconds();
    SetRef(m_vehicle, static_cast<CVehicle*>(nullptr));
}

void CPed::OnExitVehicleAnimFinished(CAnimBlendAssociation* association, void* data)
{
    // Ends the exits the ped did not choose: hit off a bike, or pulled out. A hit rider is handed
    // to the bike. Others lose their seat here and go on to one of the two landing methods below.
    CPed* ped = LeavePed(data);
    CVehicle* vehicle = ped->m_vehicle;
    // A rider hit off its bike ("BIKEs_hit", or at once without it) falls and the bike lets
    // it go.
    const bool hitOffBike =
        vehicle && PedDoor_IsBike(vehicle) && (!association || association->animId == kLeaveAnimBikeHit);
    if (hitOffBike) {
        const bool back = ped->m_vehicleDoor == kDoorRR || ped->m_vehicleDoor == kDoorLR;
        if (rw::Clump* clump = PedDoor_Clump(ped))
            if (PedDoor_FindAnim(0, back ? kLeaveAnimBikeFallR : kLeaveAnimBikeFallOff))
                CAnimManager::BlendAnimation(clump, 0, back ? kLeaveAnimBikeFallR : kLeaveAnimBikeFallOff, 100.0f);
        // The same grouping by seat as in SetExitVehicle: 0x0a frees the back seat's bits, 0x05
        // the front one's.
        vehicle->m_doorsExiting &= static_cast<uint8_t>(~(back ? 0x0a : 0x05));
        CBike::KnockOffRider(vehicle, BIKE_KNOCK_OFF_PLACED_QUIETLY, kLeaveBikeThrowSide, ped, false);
        return;
    }
    if (association && ped->m_state != 62) {
        ped->m_storedState = PED_STATE_NONE;
        association->blendDelta = -1000.0f;
    }
    LeaveResumeFullBodyAnims(ped);
    ped->m_vehicleAnim = nullptr;
    ped->SetRef(ped->m_seekTarget, static_cast<CEntity*>(nullptr));
    if (vehicle) {
        // The seat is emptied, but m_vehicle stays set. The landing methods need it to place the
        // ped and to choose a reaction, and they clear it themselves.
        LeaveClearExitBits(ped, vehicle);
        LeaveEmptySeat(ped, vehicle);
    }
    ped->m_inVehicle = 0;
    // Animation 77 is the quick pull-out, which ends at another offset than the slow one.
    const bool quick = association && association->animId == 77;
    if (ped->m_objective == kLeaveAndDie) {
        ped->m_health = 0.0f;
        ped->StartDying(37, 1000.0f, 0.5f);
        // A dying ped still has to be landed, as that turns its collision on and puts it on the
        // ground.
        OnJackedAnimFinished(nullptr, ped);
        return;
    }
    ped->RestoreWeaponAfterVehicle();
    ped->m_lastMoveState = PED_MOVE_NONE;
    ped->m_pedFlags.b1 = 0;
    if (quick)
        OnQuickJackedAnimFinished(nullptr, ped);
    else
        OnJackedAnimFinished(nullptr, ped);
}

// 5. Pulled-out peds land and react --------------------------------------------------------------

namespace {

void LeaveLandBesideVehicle(CPed* ped, const CVector& endOffset, bool quick)
{
    // Moves the ped's real position to where the animation ended, then to the ground. If no ground
    // is found, the computed height stays.
    ped->m_flags.usesCollision = 1;
    ped->ResumeAnimPlayback();
    CVector offset = endOffset;
    // The offsets are measured for the left side, so x is mirrored at the right-hand doors: 0.5
    // becomes -0.5.
    if (ped->m_vehicleDoor == kDoorRF || ped->m_vehicleDoor == kDoorRR)
        offset.x = -offset.x;
    CVector at = Multiply3x3(ped->GetMatrix(), offset) + ped->GetPosition();
    PlacePointOnGround(at);
    ped->SetPosition(at);
    ped->m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
    CVehicle* vehicle = ped->m_vehicle;
    if (quick && vehicle)
        LeaveFaceHeading(ped, LeaveHeading(vehicle) - kLeavePi / 2.0f);
    // If the landing spot is blocked, a clear one is searched for. Bikes and door values outside
    // the four side doors are left out.
    if (vehicle && !PedDoor_IsBike(vehicle) && ped->m_vehicleDoor >= kDoorRF && ped->m_vehicleDoor <= kDoorLR &&
        !vehicle->IsRoomForPedAtDoor(ped->m_vehicleDoor, ped))
        ped->PlaceClearOfVehicle();
}

bool LeaveInTransition(const CPed* ped) { return !ped->IsOutsideVehicleTransition(); }

bool LeaveWantsCarBack(const CPed* ped, const CVehicle* vehicle)
{
    // Aggression must be strictly above timidity: 60 against 40 goes after the car, 50 against 50
    // does not. The car must also have the player at the wheel by now.
    const CPedStats* stats = ped->m_pedStats;
    return stats && stats->m_timidity < stats->m_aggression && ped->m_origin != PED_ORIGIN_SCRIPTED &&
           vehicle->m_createdBy != 2 && vehicle->m_driver && vehicle->m_driver->IsPlayer();
}

bool LeaveMustFlee(const CPed* ped, const CVehicle* vehicle)
{
    const CPedStats* stats = ped->m_pedStats;
    CPed* local = GetLocalPlayerPed();
    const bool localEntering = local && local->m_vehicle == vehicle;
    // This is false just for a bold, unscripted ped whose car has no driver yet while the local
    // player's m_vehicle is that car. Such a ped falls through to the callers' last branch and
    // tries to get back in.
    return !stats || stats->m_timidity >= stats->m_aggression || ped->m_origin == PED_ORIGIN_SCRIPTED ||
           vehicle->m_createdBy == 2 || vehicle->m_driver || !localEntering;
}

void LeaveFleeFrom(CPed* ped, const CVehicle* vehicle, uint32_t ms)
{
    ped->SetFleePosition(vehicle->GetPosition().x, vehicle->GetPosition().y, ms);
    ped->m_pedFlags.followPathNodes = 1;
    // Dropping the old node keeps the flight from heading for a point of an earlier route.
    ped->m_nextPathNode = nullptr;
}

}  // namespace

void CPed::OnQuickJackedAnimFinished(CAnimBlendAssociation* /*association*/, void* data)
{
    // Lands the ped on its feet and picks a reaction. Orders given beforehand come first, in the
    // sequence flee, leave, attack, and its temperament decides otherwise.
    CPed* ped = LeavePed(data);
    CVehicle* vehicle = ped->m_vehicle;
    LeaveLandBesideVehicle(ped, gPedVehicleAnimOffsets.quickJacked, true);
    if (LeaveInTransition(ped))
        return;
    ped->SetIdle();
    if (vehicle) {
        if (ped->m_pedFlags.fleeAfterExit) {
            ped->m_pedFlags.fleeAfterExit = 0;
            ped->SetFleePosition(vehicle->GetPosition().x, vehicle->GetPosition().y, 14000);
        } else if (ped->m_pedFlags.leaveVehicleRequested) {
            LeaveWanderRandomly(ped);
            ped->m_pedFlags.leaveVehicleRequested = 0;
        } else if (ped->m_pedFlags.attackAfterExit) {
            ped->m_pedFlags.attackAfterExit = 0;
            // Half the peds with a target fight it on foot. The rest go for the driver's seat if
            // somebody else now sits there, and flee if not.
            if (ped->m_objectiveTarget && (GetRandomNumber() & 1)) {
                if (ped->m_objective != kLeaveKillOnFoot)
                    ped->SetObjective(kLeaveKillOnFoot, ped->m_objectiveTarget);
            } else {
                if (vehicle->m_driver && vehicle->m_driver != ped) {
                    ped->ClearObjective();
                    ped->SetObjective(kLeaveEnterDriver, vehicle);
                } else {
                    LeaveFleeFrom(ped, vehicle, 14000);
                }
                ped->Say(144);
            }
        } else if (LeaveWantsCarBack(ped, vehicle)) {
            ped->SetObjective(kLeaveEnterDriver, vehicle);
        } else if (LeaveMustFlee(ped, vehicle)) {
            LeaveFleeFrom(ped, vehicle, 10000);
            // A timidity above 70 settles it, and below that the draw makes it an even chance.
            const bool scream = (GetRandomNumber() & 1) || (ped->m_pedStats && ped->m_pedStats->m_timidity > 70);
            if (scream) {
                ped->SetMoveState(PED_MOVE_SPRINT);
                ped->Say(121);
            } else {
                ped->Say(144);
            }
        } else {
            ped->SetObjective(kLeaveEnterDriver, vehicle);
        }
    }
    // SetDraggedOut stored the idle state, which would leave the ped standing by the road once its
    // reaction is over.
    if (ped->m_storedState == PED_STATE_IDLE)
        ped->m_storedState = PED_STATE_WANDER_PATH;
    ped->SetRef(ped->m_vehicle, static_cast<CVehicle*>(nullptr));
}

void CPed::OnJackedAnimFinished(CAnimBlendAssociation* /*association*/, void* data)
{
    CPed* ped = LeavePed(data);
    CVehicle* vehicle = ped->m_vehicle;
    // A bike has its own offset, height included. For a car the height is dropped, as the ground
    // probe supplies it.
    CVector offset = vehicle && PedDoor_IsBike(vehicle) ? PedDoor_BikeJumpOn(vehicle) : gPedVehicleAnimOffsets.jacked;
    if (!vehicle || !PedDoor_IsBike(vehicle))
        offset.z = 0.0f;
    LeaveLandBesideVehicle(ped, offset, false);
    if (LeaveInTransition(ped))
        return;
    // A dying or dead ped is landed but neither reacts nor gets up, so just the vehicle reference
    // is dropped.
    if (ped->m_state == PED_STATE_DIE || ped->m_state == PED_STATE_DEAD) {
        ped->SetRef(ped->m_vehicle, static_cast<CVehicle*>(nullptr));
        return;
    }
    bool getUp = true;
    if (ped->IsPlayer() || !vehicle) {
        ped->SetIdle();
    } else if (ped->m_pedFlags.fleeAfterExit) {
        ped->m_pedFlags.fleeAfterExit = 0;
        ped->SetFleePosition(vehicle->GetPosition().x, vehicle->GetPosition().y, 4000);
    } else if (ped->m_pedFlags.leaveVehicleRequested) {
        LeaveWanderRandomly(ped);
        ped->m_pedFlags.leaveVehicleRequested = 0;
    } else if (ped->m_pedFlags.attackAfterExit) {
        ped->m_pedFlags.attackAfterExit = 0;
        // A ped that has a target and wins the draw gets no new order here and goes on with its
        // present objective after getting up.
        if (!(ped->m_objectiveTarget && (GetRandomNumber() & 1))) {
            if (vehicle->m_driver && vehicle->m_driver != ped) {
                ped->ClearObjective();
                ped->SetObjective(kLeaveEnterDriver, vehicle);
            } else {
                if (ped->m_state == PED_STATE_FOLLOW_PATH)
                    ped->ClearFollowPath();
                // The dragged state is cleared before the flight starts, and nothing is stored for
                // the ped to come back to.
                ped->m_state = PED_STATE_NONE;
                ped->m_storedState = PED_STATE_NONE;
                ped->SetFleePosition(vehicle->GetPosition().x, vehicle->GetPosition().y, 4000);
            }
        }
    } else if (LeaveWantsCarBack(ped, vehicle)) {
        ped->SetObjective(kLeaveEnterDriver, vehicle);
    } else if (LeaveMustFlee(ped, vehicle)) {
        if (ped->m_state == PED_STATE_FOLLOW_PATH)
            ped->ClearFollowPath();
        ped->m_state = PED_STATE_NONE;
        ped->m_storedState = PED_STATE_NONE;
        LeaveFleeFrom(ped, vehicle, 10000);
    } else {
        ped->SetObjective(kLeaveEnterDriver, vehicle);
    }
    ped->SetRef(ped->m_vehicle, static_cast<CVehicle*>(nullptr));
    // The slow pull-out leaves the ped on the ground. The player and a ped already in the flee
    // state are not sent through getting up here.
    if (getUp && ped->m_state != PED_STATE_FLEE_POS && !ped->IsPlayer())
        ped->SetGetUp();
}

// 6. The door rolled shut from inside ---------------------------------------------------------------

void CPed::OnCloseDoorFromInsideFinished(CAnimBlendAssociation* association, void* data)
{
    // Works on the left front door alone: its exit bit is freed, and component 2 goes from status
    // 2 to 0. A door with another status, such as a missing one, is left as it is.
    CPed* ped = LeavePed(data);
    if (association) {
        association->blendDelta = -1000.0f;
        association->flags |= ASSOC_DELETEFADEDOUT;
    }
    CVehicle* vehicle = ped->m_vehicle;
    if (!vehicle)
        return;
    vehicle->ProcessOpenDoor(ped, kDoorLF, 86, 1.0f);
    vehicle->m_doorsExiting &= static_cast<uint8_t>(~0x1);
    if (vehicle->GetDoorStatus(2) == 2)
        vehicle->SetDoorStatus(2, 0);
}

// 7. Free spots and ground probes ------------------------------------------------------------------

bool PlacePointOnGround(CVector& point)
{
    // Drops two lines, one at the point and one 0.1 off along x and y, and takes the higher
    // ground. Hits at 10.0 and 10.2 give z = 11.24. The lines start 1.0 above the point, so ground
    // slightly over it is found too. If both miss, the point stays unchanged and the result is
    // false.
    float best = -100.0f;
    for (const CVector& at : {point, point + CVector(0.1f, 0.1f, 0.0f)}) {
        CColPoint hit;
        CEntity* entity = nullptr;
        if (CWorld::ProcessVerticalLine(CVector(at.x, at.y, point.z + 1.0f), point.z - 100.0f, hit, entity, true,
                                        false, false, false, true, false, nullptr))
            best = std::fmax(best, hit.point.z);
    }
    // The start value of -100 means no hit, so ground at -99 or lower is treated as no ground.
    if (best <= -99.0f)
        return false;
    point.z = best + 1.04f;
    return true;
}

CEntity* FindEntityTouchingPoint(const CVector& point)
{
    return CWorld::TestSphereAgainstWorld(point, 0.25f, nullptr, true, true, false, false, false, false);
}

bool IsSpotFreeForPed(const CVector& point, int32_t count, CEntity** out, float radius)
{
    // Negative values ask for the defaults, a radius of 0.75 and two objects. The count is capped
    // at 16, the size of the local array, and an array passed as out must have room for as many as
    // may be found.
    if (radius < 0.0f)
        radius = 0.75f;
    if (count < 0)
        count = 2;
    CEntity* found[16] = {};
    int16_t n = 0;
    CWorld::FindTouchingObjects(point, radius, false, &n, static_cast<int16_t>(count > 16 ? 16 : count), found, false,
                                true, true, false, false);
    for (int16_t i = 0; out && i < n; ++i)
        out[i] = found[i];
    return n == 0;
}

namespace {

// Whether the ped standing at the spot collides with nothing and the way from the
// vehicle to it is clear.
bool LeaveSpotGood(CVehicle* vehicle, const CVector& spot)
{
    // The vehicle itself is left out of the test, since the spots lie close against it.
    if (CWorld::TestSphereAgainstWorld(spot, 0.4f, vehicle, true, true, true, true, false, false))
        return false;
    return CWorld::IsLineOfSightClear(vehicle->GetPosition(), spot, true, false, false, true, false, false, false);
}

}  // namespace

bool CPed::PlaceClearOfVehicle()
{
    CVehicle* vehicle = m_vehicle;
    if (!vehicle)
        return false;
    // Once this bit is set, a further call returns true and leaves the ped where it is. That way
    // FinishExitingVehicle does not move a ped again that SetExitVehicle has already placed.
    if (m_pedFlags.c2 & (1u << 3))
        return true;
    m_flags.usesCollision = 0;
    m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
    bool good = false;
    CVector spot;
    const CMatrix& m = vehicle->GetMatrix();
    if (vehicle->IsOnSide()) {
        const CColModel* col = vehicle->GetColModel();
        const float maxX = col ? col->boundingBox.max.x : 1.0f;
        // With the vehicle on its side, half its width points up. A box reaching x = 0.9 puts the
        // ped 1.94 above the centre, standing on the flank.
        spot = vehicle->GetPosition() + CVector(0.0f, 0.0f, maxX + 1.04f);
        good = LeaveSpotGood(vehicle, spot);
    } else if (m_vehicleDoor) {
        spot = GetVehicleDoorPosition(vehicle, m_vehicleDoor);
        good = LeaveSpotGood(vehicle, spot);
    }
    if (!good) {
        const CColModel* col = vehicle->GetColModel();
        const CVector lo = col ? col->boundingBox.min : CVector(-1.0f, -2.0f, 0.0f);
        const CVector hi = col ? col->boundingBox.max : CVector(1.0f, 2.0f, 1.0f);
        const float side = m_vehicleDoor == kDoorRF || m_vehicleDoor == kDoorRR ? hi.x + kLeaveMargin : lo.x - kLeaveMargin;
        // The ped's place in the vehicle's own axes, so that the first try is level with where it
        // is now.
        const CVector local = Multiply3x3Transposed(GetPosition() - vehicle->GetPosition(), m);
        // At most nine entries are filled, in order of preference: level with the ped, four along
        // its side, behind, in front, and two on the far side.
        CVector tries[11];
        int32_t n = 0;
        tries[n++] = CVector(side, local.y, 0.0f);
        // Spreads four spots evenly from rear to front. A box from y = -2 to 2 gives -2, -0.67,
        // 0.67 and 2.
        for (int32_t k = 0; k < 4; ++k)
            tries[n++] = CVector(side, lo.y + k * (hi.y - lo.y) / 3.0f, 0.0f);
        tries[n++] = CVector(0.0f, lo.y - kLeaveMargin, 0.0f);
        tries[n++] = CVector(0.0f, hi.y + kLeaveMargin, 0.0f);
        tries[n++] = CVector(-side, lo.y, 0.0f);
        tries[n++] = CVector(-side, hi.y, 0.0f);
        for (int32_t i = 0; i < n && !good; ++i) {
            spot = MultiplyMatrixVector(m, tries[i]);
            good = LeaveSpotGood(vehicle, spot);
        }
        // The roof is the last spot tried on the vehicle itself, and just for cars.
        if (!good && PedDoor_IsCar(vehicle)) {
            spot = vehicle->GetPosition() + m.at * (hi.z + 1.04f);
            good = LeaveSpotGood(vehicle, spot);
        }
    }
    m_moveSpeed = m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
    // The vehicle is stopped as well, so it does not roll into a ped just put beside it.
    vehicle->m_moveSpeed = vehicle->m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
    m_flags.usesCollision = 1;
    m_pedFlags.c2 |= (1u << 3);
    if (good) {
        SetPosition(spot);
        return true;
    }
    // Nothing near the vehicle was free, so the ped goes to the nearest footpath node. The
    // distance limit is so large that this can be far away.
    const int32_t node = ThePaths.FindNearestNode(PATH_GRAPH_FOOTPATHS, false, false, false, false, GetPosition().x,
                                                  GetPosition().y, GetPosition().z, 999999.9f);
    // An index outside the footpath range means no node was found. The ped then stays where it is
    // and the caller gets false.
    if (node < ThePaths.GraphFirst(PATH_GRAPH_FOOTPATHS) ||
        node >= ThePaths.GraphFirst(PATH_GRAPH_FOOTPATHS) + ThePaths.GraphCount(PATH_GRAPH_FOOTPATHS))
        return false;
    CVector at = ThePaths.m_nodes[node].GetPlainPosition();
    PlacePointOnGround(at);
    SetPosition(at);
    LeaveFaceHeading(this, LeaveHeading(vehicle));
    return true;
}
