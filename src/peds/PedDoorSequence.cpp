// Getting in at a vehicle door: the chain of animations from the align at the door to
// the seat, each step the finish callback of the animation the previous one started.
//  1. Helpers
//  2. At the door: open, find it locked, jack, or climb in (OpenVehicleDoor)
//  3. The door is open (OnVehicleDoorOpened), the occupant is out (OnOccupantPulledOut)
//  4. Climbed in (OnClimbedIn), door closed (OnVehicleDoorClosed)
//  5. The abort (ResetLookAndAnims)
//  6. Taking the seat (SetInVehicle, SelectUnarmedInVehicle)

#include <cmath>
#include <initializer_list>

#include "platform/rw/Clump.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Timer.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/Ped.h"
#include "src/peds/PedStats.h"
#include "src/peds/PedVehicleDoors.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/WeaponInfo.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/Bike.h"
#include "src/vehicles/Vehicle.h"
#include "src/vehicles/VehicleAI.h"
#include "src/vehicles/VehicleOccupants.h"

// 1. Helpers ----------------------------------------------------------------------------

namespace {

// Objective values as stored in m_objective. Telling 18 from 17 matters most: SetInVehicle takes
// seat 0 for an entering driver and looks for a passenger seat otherwise, and OnOccupantPulledOut
// goes on to the seat just for 18.
enum : int32_t { kSeqLeaveCar = 16, kSeqEnterPassenger = 17, kSeqEnterDriver = 18, kSeqLeaveAndDie = 38 };
// Door statuses handed to SetDoorStatus. A door is marked swinging once it has been opened or
// climbed through, and OnVehicleDoorClosed turns that one status back to closed, so a door in
// another state is left as it is.
enum : int32_t { kSeqDoorSwinging = 2, kSeqDoorClosed = 0 };
enum : uint32_t { kSeqAnimKoSpinL = 28, kSeqAnimKoSpinR = 26 };
constexpr uint32_t kSeqCoachDoorsCloseMs = 1000;
// Getting on a bike: the base group's pick-ups and elbows, the bike group's jump-ons and kick.
enum : uint32_t {
    // The suffix is opposite to the door: a ped at the left front door plays the R animation, one
    // at the right front door the L animation.
    kSeqAnimBikePickupR = 123,
    kSeqAnimBikePickupL = 124,
    kSeqAnimBikePullupR = 125,
    kSeqAnimBikePullupL = 126,
    kSeqAnimBikeElbowR = 127,
    kSeqAnimBikeElbowL = 128,
    kSeqAnimBikeJumpOnR = 220,
    kSeqAnimBikeJumpOnL = 221,
    kSeqAnimBikeKick = 222,
};

CPed* SeqPed(void* data) { return static_cast<CPed*>(data); }

// Every step first stops the animation that finished.
void SeqStop(CAnimBlendAssociation* association)
{
    // Null is a normal argument: a step that has no animation to wait for calls the next callback
    // directly with nullptr, as OpenVehicleDoor does for a door that is already open.
    if (association) {
        association->blendDelta = -1000.0f;
        association->flags |= ASSOC_DELETEFADEDOUT;
    }
}

// The vehicle is gone or wrecked: the chain stops silently. A ped no longer at the door
// is put back on its feet.
CVehicle* SeqVehicle(CPed* ped)
{
    // Callers must return at once on null, since the ped may already have been reset. With no
    // vehicle, or a wrecked one, nothing is touched here. A ped that is already DRIVING is not
    // reset either, because a late callback would otherwise pull a seated ped into the idle state.
    CVehicle* vehicle = ped->m_vehicle;
    if (!vehicle || vehicle->GetStatus() == VEHICLE_STATUS_WRECKED)
        return nullptr;
    if (ped->m_state != PED_STATE_CARJACK && ped->m_state != PED_STATE_ENTER_CAR) {
        if (ped->m_state != PED_STATE_DRIVING)
            ped->ResetLookAndAnims();
        return nullptr;
    }
    return vehicle;
}

// The ped in the seat behind a door once it is open; a coach's front left door meets its
// driver only for a ped coming to drive (passengers board past the driver).
CPed* SeqSeatOccupant(const CVehicle* vehicle, uint32_t door, bool asDriver)
{
    // On a bike the door alone decides. In a car the answer for the front doors also depends on
    // asDriver, so the caller has to pass what the ped came for.
    if (PedDoor_IsBike(vehicle))
        return PedDoor_Occupant(vehicle, door);
    switch (door) {
    case kDoorRF:
        // Three outcomes at the right front door: the front passenger if there is one; with that
        // seat empty, the driver for a ped coming to drive, as he is the one in its way; and null
        // for a ped that just wants the passenger seat.
        return vehicle->m_passengers[0] || !asDriver ? vehicle->m_passengers[0] : vehicle->m_driver;
    case kDoorRR: return vehicle->m_passengers[2];
    case kDoorLF: return PedDoor_IsBus(vehicle) && !asDriver ? nullptr : vehicle->m_driver;
    case kDoorLR: return vehicle->m_passengers[1];
    default: return nullptr;
    }
}

// The limit is on the length of the speed vector, so sliding sideways or falling counts as much as
// driving. At exactly 0.2 the vehicle still counts as standing.
bool SeqMoving(const CVehicle* vehicle) { return vehicle->m_moveSpeed.Magnitude() > 0.2f; }

void SeqSetDoorStatus(CVehicle* vehicle, int32_t component, uint8_t status)
{
    if (PedDoor_IsCar(vehicle))
        vehicle->SetDoorStatus(component, status);
}

uint8_t SeqDoorStatus(CVehicle* vehicle, int32_t component)
{
    // A vehicle that is no car reports 0, which equals kSeqDoorClosed, so the test for a swinging
    // door in OnVehicleDoorClosed fails for it and nothing is written.
    return PedDoor_IsCar(vehicle) ? vehicle->GetDoorStatus(component) : 0;
}

void SeqKnockDownAtDoor(CPed* ped)
{
    // The door is read before the reset so that the fall's side does not depend on what the reset
    // leaves behind. The knock-down has to come after it, because ResetLookAndAnims ends in
    // SetIdle for a living ped and would cancel the fall.
    const uint32_t door = ped->m_vehicleDoor;
    ped->ResetLookAndAnims();
    ped->KnockDown(1000, PedDoor_IsLeftSide(door) ? kSeqAnimKoSpinL : kSeqAnimKoSpinR, true);
}

// Returns the animation id and writes its group to *group; the two belong together, as an id is
// looked up in that group. Bikes, a van's rear doors and buses have groups of their own,
// everything else uses group 0. A low car entered at the right front door gives 101, an ordinary
// one 100.
uint32_t SeqClimbInAnim(const CVehicle* vehicle, uint32_t door, int32_t* group)
{
    *group = 0;
    const bool right = door == kDoorRF || door == kDoorRR;
    if (PedDoor_IsBike(vehicle)) {
        *group = PedDoor_BikeGroup(vehicle);
        return right ? kSeqAnimBikeJumpOnL : kSeqAnimBikeJumpOnR;
    }
    if (PedDoor_IsVan(vehicle) && (door == kDoorRR || door == kDoorLR)) {
        *group = 1;
        return right ? 205 : 201;
    }
    if (PedDoor_IsBus(vehicle)) {
        *group = 2;
        return right ? 211 : 210;
    }
    const bool low = PedDoor_IsLow(vehicle);
    return right ? (low ? 101 : 100) : (low ? 85 : 84);
}

// Any stick or button input on the player's pad.
bool SeqPadGivesUp(CPed* ped)
{
    if (!ped->IsPlayer())
        return false;
    // A missing or disabled pad counts as no input, so a player whose controls are off carries on
    // into the seat.
    CPad* pad = CPad::GetPad(0);
    if (!pad || pad->disabled)
        return false;
    for (int32_t channel : {0, 1, 8, 9, 10, 11})
        if (pad->currentState.channels[channel] != 0)
            return true;
    return false;
}

// A bike: picked up off its side, jumped on, or its rider kicked or elbowed off first.
void SeqBikeAtDoor(CPed* ped, CVehicle* bike, uint32_t door)
{
    // Picks one animation, its group and the callback that follows, then starts them at the end.
    // An abandoned bike has no rider to deal with; otherwise the occupant of the seat behind the
    // door decides. The early returns leave before the bike is marked as boarded.
    const int32_t group = PedDoor_BikeGroup(bike);
    const bool left = PedDoor_IsLeftSide(door);
    const uint32_t jumpOn = door == kDoorLF ? kSeqAnimBikeJumpOnR : kSeqAnimBikeJumpOnL;
    const CMatrix& m = bike->GetMatrix();
    CPed* rider = nullptr;
    uint32_t anim;
    int32_t animGroup = group;
    float delta = 0.0f;
    AnimBlendCallback next = CPed::OnClimbedIn;
    if (bike->GetStatus() == VEHICLE_STATUS_ABANDONED) {
        if (door == kDoorBikeFront) {
            anim = kSeqAnimBikeKick;
            delta = 6.0f;
        } else if (std::fabs(m.right.z) >= 0.5f || m.at.z <= 0.0f) {
            // right.z is about the sine of the bike's lean, so 0.5 is a lean of some 30 degrees;
            // at.z at or below zero means it is tipped right over. With right.z at 0.7 the bike
            // lies on its left side: a ped on the left gets the pick-up (123), one on the right
            // the pull-up (126).
            animGroup = 0;
            if (left)
                anim = m.right.z > 0.0f ? kSeqAnimBikePickupR : kSeqAnimBikePullupR;
            else
                anim = m.right.z < 0.0f ? kSeqAnimBikePickupL : kSeqAnimBikePullupL;
            next = CPed::OnVehicleDoorOpened;
            // A new lift starts with the bike not yet in hand.
            if (auto* lifted = dynamic_cast<CBike*>(bike))
                lifted->m_bikeFlags &= static_cast<uint8_t>(~BIKE_FLAG_PICKED_UP);
        } else {
            anim = jumpOn;
        }
    } else {
        CPed* occupant = door == kDoorBikeFront || door == kDoorLF || door == kDoorRF ? bike->m_driver
                                                                                    : bike->m_passengers[0];
        if (door == kDoorBikeFront) {
            // A kick from the front needs a rider who is properly seated. One who is already on
            // his way off, or no rider at all, ends the attempt.
            if (!occupant || occupant->m_state != PED_STATE_DRIVING || occupant->m_pedFlags.busPassenger) {
                ped->ResetLookAndAnims();
                return;
            }
            anim = kSeqAnimBikeKick;
            delta = 6.0f;
            rider = occupant;
        } else if (!occupant || occupant == ped) {
            anim = jumpOn;
        } else if (SeqMoving(bike)) {
            // The moving test stands behind the empty-seat test: a ped can still jump onto a free
            // seat of a rolling bike, but trying to elbow someone off it throws the ped down.
            SeqKnockDownAtDoor(ped);
            return;
        } else if (occupant->m_state != PED_STATE_DRIVING || occupant->m_pedFlags.busPassenger) {
            ped->ResetLookAndAnims();
            return;
        } else {
            animGroup = 0;
            anim = left ? kSeqAnimBikeElbowR : kSeqAnimBikeElbowL;
            next = CPed::OnOccupantPulledOut;
            rider = occupant;
        }
    }
    // Set once the attempt is certain to go ahead. ResetLookAndAnims takes the mark off again if a
    // later step aborts.
    PedDoor_SetBikeBoarded(bike, true);
    // The rider is off before the way on starts: without the animation it runs at once.
    if (rider) {
        // The pillion is looked up before the driver is dragged off, while the seats still show
        // who sat where. When the driver goes the pillion goes too, unless the pillion is the ped
        // doing the jacking.
        CPed* pillion = rider == bike->m_driver ? bike->m_passengers[0] : nullptr;
        rider->SetDraggedOut(bike, door, false);
        if (pillion && pillion != ped)
            pillion->SetDraggedOut(bike, kDoorLR, false);
    }
    PedDoor_StartAnim(ped, animGroup, anim, delta, next);
}

}  // namespace

// 2. At the door ----------------------------------------------------------------------------

void CPed::OpenVehicleDoor(CAnimBlendAssociation* association, void* data)
{
    // Decides what the ped does at the door and which callback comes next. Opening normally leads
    // to OnVehicleDoorOpened, while the ways in that need no separate opening lead straight to
    // OnClimbedIn. Bikes branch off before PedDoor_Component is asked for a door part.
    CPed* ped = SeqPed(data);
    SeqStop(association);
    CVehicle* vehicle = SeqVehicle(ped);
    if (!vehicle)
        return;
    const uint32_t door = ped->m_vehicleDoor;
    if (door == 0 || ped->m_health <= 0.0f) {
        ped->ResetLookAndAnims();
        return;
    }
    if (PedDoor_IsBike(vehicle)) {
        SeqBikeAtDoor(ped, vehicle, door);
        return;
    }
    const int32_t component = PedDoor_Component(door);
    const bool left = PedDoor_IsLeftSide(door);
    if (vehicle->IsDoorMissing(component) || vehicle->IsDoorFullyOpen(component)) {
        vehicle->m_ai.cruiseSpeed = 0;
        // No opening animation is needed, but someone may have to be moved first: when jacking, or
        // at the right front door with a driver and no passengers. OnVehicleDoorOpened handles
        // that, so it is called directly; everyone else climbs in at once.
        if (ped->m_state == PED_STATE_CARJACK ||
            (vehicle->m_passengerCount == 0 && door == kDoorRF && vehicle->m_driver)) {
            OnVehicleDoorOpened(nullptr, ped);
            return;
        }
        int32_t group;
        const uint32_t climb = SeqClimbInAnim(vehicle, door, &group);
        PedDoor_StartAnim(ped, group, climb, 0.0f, OnClimbedIn);
        return;
    }
    if (!vehicle->CanPedOpenLocks(ped)) {
        // The flag carries the refusal across the animation: the ped tries the handle (81 left, 97
        // right), and OnVehicleDoorOpened then finds the flag, gives up the objective and clears
        // it. The vehicle's cruise speed is not zeroed on this path.
        ped->m_pedFlags.abortAfterDoorAnim = 1;
        PedDoor_StartAnim(ped, 0, left ? 81 : 97, 0.0f, OnVehicleDoorOpened);
        return;
    }
    vehicle->m_ai.cruiseSpeed = 0;
    if (left) {
        if (PedDoor_IsVan(vehicle) && door == kDoorLR) {
            PedDoor_StartAnim(ped, 1, 200, 0.0f, OnVehicleDoorOpened);
        } else if (PedDoor_IsBus(vehicle)) {
            PedDoor_StartAnim(ped, 2, 208, 0.0f, OnVehicleDoorOpened);
        } else if (ped->m_objective == kSeqEnterDriver && vehicle->m_driver && door == kDoorLF &&
                   !PedDoor_IsLow(vehicle) && vehicle->m_driver->m_origin != PED_ORIGIN_SCRIPTED &&
                   vehicle->m_driver->m_state == PED_STATE_DRIVING) {
            // One animation covers opening, pulling out and climbing in, so OnVehicleDoorOpened
            // and OnOccupantPulledOut are skipped. The driver is dragged out here unless
            // SetOccupantsReactionTimers named him in first. Low cars, scripted drivers and
            // drivers not settled in the seat take the ordinary way below.
            CPed* driver = vehicle->m_driver;
            CPed* first = nullptr;
            vehicle->SetOccupantsReactionTimers(ped, 0, &first);
            if (first != driver)
                driver->SetDraggedOut(vehicle, door, true);
            PedDoor_StartAnim(ped, 0, 76, 0.0f, OnClimbedIn);
        } else if (vehicle->IsOpenTopCar() && !vehicle->m_driver && ped->m_objective == kSeqEnterDriver &&
                   door == kDoorLF) {
            // The ped gets in without opening the door. OnClimbedIn recognises id 90 and does not
            // mark the door as swinging.
            PedDoor_StartAnim(ped, 0, 90, 0.0f, OnClimbedIn);
        } else {
            PedDoor_StartAnim(ped, 0, 80, 0.0f, OnVehicleDoorOpened);
        }
        return;
    }
    if (PedDoor_IsVan(vehicle) && door == kDoorRR)
        PedDoor_StartAnim(ped, 1, 204, 0.0f, OnVehicleDoorOpened);
    else if (PedDoor_IsBus(vehicle))
        PedDoor_StartAnim(ped, 2, 209, 0.0f, OnVehicleDoorOpened);
    else
        PedDoor_StartAnim(ped, 0, 96, 0.0f, OnVehicleDoorOpened);
}

// 3. The door is open ------------------------------------------------------------------------

void CPed::OnVehicleDoorOpened(CAnimBlendAssociation* association, void* data)
{
    // Runs when the opening animation ends, or directly if the door was open already. The checks
    // go from giving up, through marking the door open, to the moving test, so a ped thrown down
    // by a moving vehicle leaves the door swinging behind it.
    CPed* ped = SeqPed(data);
    SeqStop(association);
    CVehicle* vehicle = SeqVehicle(ped);
    if (!vehicle)
        return;
    const uint32_t door = ped->m_vehicleDoor;
    const int32_t component = PedDoor_Component(door);
    CPed* occupant = SeqSeatOccupant(vehicle, door, ped->m_objective == kSeqEnterDriver);
    if (ped->m_health <= 0.0f || (occupant && occupant->IsPlayer() && CPad::GetPad(0)->disabled)) {
        ped->ResetLookAndAnims();
        return;
    }
    if (ped->m_pedFlags.abortAfterDoorAnim) {
        // After a failed try at a locked door the door stays shut. It is marked as swinging just
        // when the ped is able to open the locks at this moment.
        if (vehicle->CanPedOpenLocks(ped) && !vehicle->IsDoorMissing(component))
            SeqSetDoorStatus(vehicle, component, kSeqDoorSwinging);
        ped->RestorePreviousObjective();
        ped->ResetLookAndAnims();
        ped->m_pedFlags.abortAfterDoorAnim = 0;
        return;
    }
    if (!vehicle->IsDoorMissing(component))
        SeqSetDoorStatus(vehicle, component, kSeqDoorSwinging);
    if (SeqMoving(vehicle)) {
        SeqKnockDownAtDoor(ped);
        return;
    }
    vehicle->ProcessOpenDoor(ped, door, 80, 1.0f);
    if (ped->m_state == PED_STATE_ENTER_CAR || PedDoor_IsBus(vehicle)) {
        // A ped that wants the front passenger seat does not drag its occupant out; it orders the
        // occupant to leave and starts climbing in straight away.
        if (PedDoor_IsCar(vehicle) && ped->m_objective != kSeqEnterDriver && door == kDoorRF && occupant &&
            occupant != ped)
            occupant->SetObjective(kSeqLeaveCar, vehicle);
        int32_t group;
        const uint32_t climb = SeqClimbInAnim(vehicle, door, &group);
        PedDoor_StartAnim(ped, group, climb, 0.0f, OnClimbedIn);
        return;
    }
    // Jacking.
    if (vehicle->GetMatrix().at.z < 0.0f) {
        // A vehicle with its up axis pointing down is not jacked. The test comes after the plain
        // entry above, which is not held back by it.
        ped->ResetLookAndAnims();
        return;
    }
    const bool low = PedDoor_IsLow(vehicle);
    if (!occupant || occupant == ped) {
        int32_t group;
        const uint32_t climb = SeqClimbInAnim(vehicle, door, &group);
        PedDoor_StartAnim(ped, group, climb, 0.0f, OnClimbedIn);
        return;
    }
    const bool right = !PedDoor_IsLeftSide(door);
    if (right && occupant->m_pedFlags.busPassenger) {
        PedDoor_StartAnim(ped, 0, low ? 101 : 100, 0.0f, OnClimbedIn);
        return;
    }
    // An occupant who is not in the driving state is already leaving or being moved, so dragging
    // him out as well is refused.
    if (occupant->m_state != PED_STATE_DRIVING || (!right && occupant->m_pedFlags.busPassenger)) {
        ped->ResetLookAndAnims();
        return;
    }
    CPed* first = nullptr;
    vehicle->SetOccupantsReactionTimers(ped, 0, &first);
    // SetOccupantsReactionTimers reports one occupant through first. If that is the one in this
    // seat, no second SetDraggedOut is issued for him.
    if (first != occupant)
        occupant->SetDraggedOut(vehicle, door, false);
    PedDoor_StartAnim(ped, 0, right ? (low ? 99 : 98) : (low ? 83 : 82), 0.0f, OnOccupantPulledOut);
}

void CPed::OnOccupantPulledOut(CAnimBlendAssociation* association, void* data)
{
    // The seat has just been emptied, and this is where a jacking can stop short: stick or button
    // input from the player leaves him standing outside, as does any objective other than entering
    // as driver.
    CPed* ped = SeqPed(data);
    SeqStop(association);
    CVehicle* vehicle = SeqVehicle(ped);
    if (!vehicle)
        return;
    if (ped->m_pedFlags.abortAfterDoorAnim) {
        ped->RestorePreviousObjective();
        ped->ResetLookAndAnims();
        ped->m_pedFlags.abortAfterDoorAnim = 0;
        return;
    }
    if (SeqPadGivesUp(ped)) {
        ped->RestorePreviousObjective();
        ped->ResetLookAndAnims();
        return;
    }
    if (ped->m_objective != kSeqEnterDriver) {
        ped->ResetLookAndAnims();
        return;
    }
    int32_t group;
    const uint32_t climb = SeqClimbInAnim(vehicle, ped->m_vehicleDoor, &group);
    PedDoor_StartAnim(ped, group, climb, 0.0f, OnClimbedIn);
}

// 4. Climbed in, door closed ------------------------------------------------------------------

void CPed::OnClimbedIn(CAnimBlendAssociation* association, void* data)
{
    CPed* ped = SeqPed(data);
    // Kept for the comparison with 90 below. A direct call has no association and gives -1, which
    // counts as having used the door.
    const int32_t finished = association ? association->animId : -1;
    SeqStop(association);
    CVehicle* vehicle = SeqVehicle(ped);
    if (!vehicle)
        return;
    ped->SelectUnarmedInVehicle();
    const uint32_t door = ped->m_vehicleDoor;
    const int32_t component = PedDoor_Component(door);
    CPad* pad = CPad::GetPad(0);
    // A local player at the free driver's seat who holds one of these two channels fully down
    // (255) is seated at once. The closing animation is left out and the door stays swinging.
    const bool skipDoor = ped == static_cast<CPed*>(GetLocalPlayerPed()) && !vehicle->m_driver && door == kDoorLF &&
                          pad && (pad->currentState.channels[14] == 255 || pad->currentState.channels[16] == 255);
    if (skipDoor || PedDoor_IsBike(vehicle)) {
        if (skipDoor && finished != 90 && !vehicle->IsDoorMissing(2))
            SeqSetDoorStatus(vehicle, 2, kSeqDoorSwinging);
        ped->SetInVehicle();
        return;
    }
    const bool openTopDriverDoor = vehicle->IsOpenTopCar() && door == kDoorLF;
    if (!openTopDriverDoor && !vehicle->IsDoorMissing(component))
        SeqSetDoorStatus(vehicle, component, kSeqDoorSwinging);

    CPed* driver = vehicle->m_driver;
    // The driver is still aboard, so the ped came in some other way than by dragging him out. On a
    // bus he is told to leave and the ped is seated in the same call; in a car this matters for a
    // ped that came through a passenger door.
    if (driver && driver != ped && (ped->m_objective == kSeqEnterDriver || ped->m_state == PED_STATE_CARJACK)) {
        if (PedDoor_IsBus(vehicle)) {
            driver->SetObjective(kSeqLeaveCar, vehicle);
            if (driver->IsPlayer())
                vehicle->SetStatus(11);
            driver->m_pedFlags.knockDownAfterExit = 1;
            vehicle->SetFlag(kDoorFlagBeingEntered, false);
            ped->SetInVehicle();
            if (ped->m_objective == 8 || ped->m_objective == 9)
                ped->SetObjective(kSeqLeaveCar, vehicle);
            ped->m_stateTimer = CTimer::GetTimeInMilliseconds() + 400;
            return;
        }
        if (door != kDoorLF) {
            if (!driver->IsPlayer()) {
                driver->m_pedFlags.followPathNodes = 1;
                driver->m_nextPathNode = nullptr;
            }
            // The driver flees when his timidity is at least his aggression (50 against 50 flees),
            // when he is scripted, or when the vehicle's m_createdBy is 2. Otherwise, also when he
            // has no stats, he is set on the ped that threw him out.
            const CPedStats* stats = driver->m_pedStats;
            if ((stats && stats->m_timidity >= stats->m_aggression) || driver->m_origin == PED_ORIGIN_SCRIPTED ||
                vehicle->m_createdBy == 2) {
                driver->m_pedFlags.fleeAfterExit = 1;
            } else {
                driver->m_pedFlags.attackAfterExit = 1;
                driver->SetObjective(8, ped);
            }
            driver->SetObjective(kSeqLeaveCar, vehicle);
            driver->Say(124);
        }
    }
    if (openTopDriverDoor || vehicle->IsDoorMissing(component) || PedDoor_IsBus(vehicle)) {
        // With no door to pull shut the closing step runs directly, as it still has to choose
        // between taking this seat and sliding across.
        OnVehicleDoorClosed(nullptr, ped);
        return;
    }
    const bool right = !PedDoor_IsLeftSide(door);
    if (PedDoor_IsVan(vehicle) && (door == kDoorRR || door == kDoorLR)) {
        PedDoor_StartAnim(ped, 1, right ? 206 : 202, 0.0f, OnVehicleDoorClosed);
        return;
    }
    const bool low = PedDoor_IsLow(vehicle);
    PedDoor_StartAnim(ped, 0, right ? (low ? 103 : 102) : (low ? 87 : 86), 0.0f, OnVehicleDoorClosed);
}

namespace {

void SeqTakeSeat(CAnimBlendAssociation* association, void* data)
{
    // End of the slide across to the driver's seat. It does without SeqVehicle because
    // SetInVehicle itself turns away a missing or wrecked vehicle and a dying ped.
    SeqStop(association);
    SeqPed(data)->SetInVehicle();
}

}  // namespace

void CPed::OnVehicleDoorClosed(CAnimBlendAssociation* association, void* data)
{
    CPed* ped = SeqPed(data);
    SeqStop(association);
    CVehicle* vehicle = SeqVehicle(ped);
    if (!vehicle)
        return;
    const uint32_t door = ped->m_vehicleDoor;
    const int32_t component = PedDoor_Component(door);
    if (!PedDoor_IsBus(vehicle)) {
        vehicle->ProcessOpenDoor(ped, door, 86, 1.0f);
        if (SeqDoorStatus(vehicle, component) == kSeqDoorSwinging)
            SeqSetDoorStatus(vehicle, component, kSeqDoorClosed);
    }
    const bool passengerDoor = door == kDoorRF || door == kDoorRR || door == kDoorLR;
    // The ped came to drive but entered by a passenger door, so it has to slide across first.
    if (ped->m_objective != kSeqEnterPassenger && passengerDoor && PedDoor_IsCar(vehicle) &&
        !PedDoor_IsBus(vehicle) && vehicle->m_maxPassengers > 0) {
        CPed* driver = vehicle->m_driver;
        // A driver already ordered out does not block the slide. OnClimbedIn gives him objective
        // 16 when the ped comes in by another door, so driverStays is then false.
        const bool driverStays = driver && driver != ped && driver->m_objective != kSeqLeaveCar &&
                                 driver->m_objective != kSeqLeaveAndDie;
        if (door == kDoorRF && ((vehicle->m_doorsEntering & 0x1) || driverStays ||
                                !vehicle->IsRoomForPedAtDoor(kDoorLF, nullptr))) {
            // The driver's seat cannot be had, so the ped takes the passenger seat and is told to
            // leave at once. m_objective is written before SetInVehicle, which reads it to pick
            // the seat, and the being-entered flag is cleared here because SetInVehicle does that
            // for a driver alone.
            vehicle->SetFlag(kDoorFlagBeingEntered, false);
            ped->m_objective = kSeqEnterPassenger;
            ped->SetInVehicle();
            ped->SetObjective(kSeqLeaveCar, vehicle);
            ped->m_pedFlags.followPathNodes = 1;
            if (!ped->IsPlayer())
                ped->m_pedFlags.fleeAfterExit = 1;
            ped->m_nextPathNode = nullptr;
            return;
        }
        PedDoor_StartAnim(ped, 0, PedDoor_IsLow(vehicle) ? 105 : 104, 0.0f, SeqTakeSeat);
        return;
    }
    ped->SetInVehicle();
}

// 5. The abort --------------------------------------------------------------------------------

void CPed::ResetLookAndAnims()
{
    // Undoes what getting in has claimed: the animation, the count of peds getting in, the door
    // bits, the being-entered flag and the objective. The flag test must precede
    // RestorePreviousObjective, since it reads the objective that call replaces.
    if (PedDoor_VehicleAnim(this)) {
        m_vehicleAnim->blendDelta = -1000.0f;
        m_vehicleAnim->flags |= ASSOC_DELETEFADEDOUT;
    }
    ResumeAnimPlayback();
    rw::Clump* clump = PedDoor_Clump(this);
    if (clump && !RpAnimBlendClumpGetAssociation(clump, 3))
        CAnimManager::BlendAnimation(clump, m_animGroup, 3, 100.0f);
    if (CVehicle* vehicle = m_vehicle) {
        if (m_objective == kSeqEnterDriver || m_state == PED_STATE_CARJACK)
            vehicle->SetFlag(kDoorFlagBeingEntered, false);
        if (vehicle->m_pedsGettingIn > 0)
            --vehicle->m_pedsGettingIn;
        if (m_objective == kSeqEnterPassenger || m_objective == kSeqEnterDriver)
            RestorePreviousObjective();
        if (PedDoor_IsBike(vehicle)) {
            // The masks clear two bits at once: 0xfa drops 0x01 and 0x04 for the front doors, 0xf5
            // drops 0x02 and 0x08 for the others. A value of 0x05 at the left front door becomes
            // 0.
            vehicle->m_doorsEntering &= m_vehicleDoor == kDoorRF || m_vehicleDoor == kDoorLF ? 0xfa : 0xf5;
            PedDoor_SetBikeBoarded(vehicle, false);
        }
        else
            vehicle->m_doorsEntering &= static_cast<uint8_t>(~PedDoor_EnterBits(vehicle, m_vehicleDoor));
        // OpenVehicleDoor stopped the vehicle by setting its cruise speed to 0. A driverless one
        // with m_createdBy 1 gets a speed back, so that it is not left at zero after a failed
        // entry.
        if (vehicle->m_ai.cruiseSpeed == 0 && vehicle->m_createdBy == 1 && !vehicle->m_driver)
            vehicle->m_ai.cruiseSpeed = 17;
    }
    m_flags.usesCollision = 1;
    if (m_state != PED_STATE_DIE && m_state != PED_STATE_DEAD) {
        SetIdle();
    } else if (PedDoor_VehicleAnim(this)) {
        // A dying ped is not put into idle. Its animation is halted and fades at -4, replacing the
        // abrupt -1000 set at the top.
        m_vehicleAnim->blendDelta = -4.0f;
        m_vehicleAnim->flags &= ~ASSOC_RUNNING;
        m_vehicleAnim->flags |= ASSOC_DELETEFADEDOUT;
    }
    m_vehicleAnim = nullptr;
}

// 6. Taking the seat ---------------------------------------------------------------------------

void CPed::SetInVehicle()
{
    // Last step of the chain: clears the way, releases the claims on the vehicle, works out a seat
    // number and lets WarpIntoVehicle do the seating. Each way out before that call leaves the ped
    // unseated.
    CVehicle* vehicle = m_vehicle;
    if (!vehicle)
        return;
    const bool asDriver = m_objective == kSeqEnterDriver || m_state == PED_STATE_CARJACK;
    CPed* driver = vehicle->m_driver;
    if (driver && driver != this && driver->m_state == PED_STATE_DRIVING && !PedDoor_IsBus(vehicle) &&
        driver->m_objective == kSeqLeaveCar && asDriver) {
        // The old driver has been told to leave but still sits there. An ordinary ped gives up,
        // and so does anyone facing a player. A player or scripted ped forces the seat free: a
        // scripted driver is set down beside the vehicle, any other is left dead.
        if ((!IsPlayer() && m_origin != PED_ORIGIN_SCRIPTED) || driver->IsPlayer()) {
            ResetLookAndAnims();
            return;
        }
        if (driver->m_origin == PED_ORIGIN_SCRIPTED) {
            driver->FinishExitingVehicle();
            driver->PlaceClearOfVehicle();
        } else {
            driver->FinishExitingVehicle();
            driver->SetDead();
        }
        if (vehicle->m_driver == driver)
            vehicle->RemoveDriver();
    }
    if (vehicle->GetStatus() == VEHICLE_STATUS_WRECKED || m_state == PED_STATE_DIE || m_state == PED_STATE_DEAD)
        return;
    m_inVehicle = 1;
    if (asDriver)
        vehicle->SetFlag(kDoorFlagBeingEntered, false);
    if (vehicle->m_pedsGettingIn > 0)
        --vehicle->m_pedsGettingIn;
    if (IsPlayer())
        static_cast<CPlayerPed*>(this)->ClearTimeScaleEffect();

    // The seat: the server's seating does the rest (seat, weapon, sitting animation).
    int32_t seat = 0;
    if (!asDriver) {
        // Seat 0 is the driver, seat n is m_passengers[n - 1], and -1 means none was found. On a
        // bus with the first two passenger slots taken and the third free, the loop stops at i = 2
        // and gives seat 3.
        seat = -1;
        if (PedDoor_IsBike(vehicle)) {
            seat = 1;
        } else if (PedDoor_IsBus(vehicle)) {
            for (int32_t i = 0; i < vehicle->m_maxPassengers && i < kVehicleMaxPassengers; ++i)
                if (!vehicle->m_passengers[i]) {
                    seat = i + 1;
                    break;
                }
        } else {
            switch (m_vehicleDoor) {
            case kDoorRF: seat = 1; break;
            case kDoorLR: seat = 2; break;
            case kDoorRR: seat = 3; break;
            default:
                for (int32_t i = 0; i < vehicle->m_maxPassengers && i < kVehicleMaxPassengers; ++i)
                    if (!vehicle->m_passengers[i]) {
                        seat = i + 1;
                        break;
                    }
                break;
            }
        }
        // The seat belonging to the door may have been filled meanwhile. No other seat is tried
        // then; the ped is put back outside further down.
        if (seat > 0 && vehicle->m_passengers[seat - 1] && vehicle->m_passengers[seat - 1] != this)
            seat = -1;
    }
    // Cleared before WarpIntoVehicle so that the test after that call shows whether the ped was
    // really seated.
    m_inVehicle = 0;
    const uint8_t bits = PedDoor_EnterBits(vehicle, m_vehicleDoor);
    vehicle->m_doorsEntering &= static_cast<uint8_t>(~bits);
    // The last ped aboard a coach starts its doors closing.
    if (PedDoor_IsBus(vehicle) && vehicle->m_doorsEntering == 0)
        if (auto* coach = PedDoor_IsCar(vehicle) ? dynamic_cast<CAutomobile*>(vehicle) : nullptr)
            coach->SetBusDoorTimer(kSeqCoachDoorsCloseMs, true);
    if (seat < 0 || (asDriver && vehicle->m_driver && vehicle->m_driver != this)) {
        LeaveVehicleAt(GetPosition().x, GetPosition().y, GetPosition().z);
        m_flags.usesCollision = 1;
        SetIdle();
        SetRef(m_vehicle, static_cast<CVehicle*>(nullptr));
        return;
    }
    // Read now, because the status is set anew once the ped is in. It decides whether leftover
    // speed is wiped when a driver takes over.
    const bool wasStatic = vehicle->GetStatus() == VEHICLE_STATUS_AI;
    m_vehicleAnim = nullptr;
    m_pedFlags.bloodyFeet = 0;
    m_objective = asDriver ? kSeqEnterDriver : kSeqEnterPassenger;
    WarpIntoVehicle(vehicle, seat);
    if (!m_inVehicle)
        return;
    PedCompanion_Board(this, vehicle);
    if (asDriver) {
        if (wasStatic)
            vehicle->m_moveSpeed = vehicle->m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
        vehicle->SetStatus(IsPlayer() ? VEHICLE_STATUS_PLAYER : VEHICLE_STATUS_AI_HIT);
    }
    // The objective of getting in is reached.
    if (m_pendingObjective == 8 || m_pendingObjective == 12 || m_pendingObjective == 25 || m_pendingObjective == 49)
        m_pendingObjective = 0;
    RestorePreviousObjective();
    // A player's boat, and any other vehicle of his that is not a mission's, is one of the
    // recent vehicles the pool's relief spares.
    if (IsPlayer() && (PedDoor_IsBoat(vehicle) || vehicle->m_createdBy != 2))
        RememberRecentVehicle(vehicle);
    if (IsPlayer() && vehicle->m_createdBy != 2)
        vehicle->SetFlag(kDoorFlagEntered, true);
    m_pedFlags.getInPending = 1;
}

void CPed::SelectUnarmedInVehicle()
{
    // The weapon in hand is remembered just while the stored type is 55. A second call therefore
    // cannot overwrite it with the unarmed type that the first call selected.
    if (m_storedWeaponType == 55)
        m_storedWeaponType = m_weapons[m_currentWeaponSlot % kNumPedWeaponSlots].m_type;
    SetCurrentWeaponSlot(GetWeaponSlotOfType(WEAPONTYPE_UNARMED));
}
