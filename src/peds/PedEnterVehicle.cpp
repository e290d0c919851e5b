// Peds put straight into a vehicle seat, held at their seat each frame, and put down
// beside it again.
//  1. Seats and small helpers
//  2. Putting a ped into a seat (PutIntoVehicle, WarpIntoVehicle, SetSittingAnimation)
//  3. The seat position each frame (UpdateSeatPosition)
//  4. Leaving (LeaveVehicleAt, RestoreWeaponAfterVehicle)
//  5. Seat queries and the start of walking to a door
// Walking up to a door and the door animations are in PedVehicleDoors.cpp and
// PedDoorSequence.cpp; the vehicle keeps its seats in src/vehicles/VehicleOccupants.cpp.

#include <cmath>

#include "platform/rw/Clump.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/Timer.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/peds/Ped.h"
#include "src/peds/PedVehicleDoors.h"
#include "src/peds/WeaponInfo.h"
#include "src/vehicles/Bike.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/vehicles/Vehicle.h"
#include "src/vehicles/VehicleOccupants.h"
#include "src/world/World.h"

// 1. Seats and small helpers -----------------------------------------------------------------

namespace {

enum : int32_t {
    kEnterObjectiveAsPassenger = 17,
    kEnterObjectiveAsDriver = 18,
    kEnterNoWeapon = 55,
    kEnterAnimIdleStance = 3,
};

// The model's seat points (vehicle frame).
enum : int32_t { kEnterDummyBoatFrontSeat = 0, kEnterDummyFrontSeat = 4, kEnterDummyRearSeat = 5 };

// Vehicle flag bits read here: side-facing rear seats, any free seat.
enum : int32_t { kEnterVehicleFlagSideSeats = 8 };

// Sitting animations of the ped group and of the bike and quad groups.
enum : uint32_t {
    kEnterAnimCarSit = 106,
    kEnterAnimCarSitLow = 107,
    kEnterAnimCarSitPassenger = 108,
    kEnterAnimCarSitPassengerLow = 109,
    kEnterAnimBoatDrive = 119,
    kEnterAnimBikeRide = 213,
    kEnterAnimBikePassenger = 230,
    kEnterAnimQuadRide = 231,
    kEnterAnimQuadPassenger = 244,
};
enum : uint32_t { kEnterHandlingLowRider = 0x800, kEnterHandlingSitInBoat = 0x400 };
enum : int32_t { kEnterBaseAnimGroup = 0 };

// Animations during which the door placement, not the seat, holds a ped being warped in.
const uint32_t kEnterCarDoorAnims[] = {84, 85, 86, 87, 104, 105, 202, 206, 201, 205, 210, 211, 90};
const uint32_t kEnterBikeMountAnims[] = {220, 221, 222};

rw::Clump* EnterVehicleClump(CPed* ped)
{
    return ped->m_rwObject && ped->m_rwObject->type == rw::OBJTYPE_CLUMP ? reinterpret_cast<rw::Clump*>(ped->m_rwObject)
                                                                         : nullptr;
}

const CVehicleModelInfo* EnterVehicleModel(const CVehicle* vehicle)
{
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(vehicle->m_modelIndex);
    return info && info->m_type == MITYPE_VEHICLE ? static_cast<const CVehicleModelInfo*>(info) : nullptr;
}

bool EnterVehicleIsBike(const CVehicle* vehicle) { return vehicle->m_vehicleType == VEHICLE_TYPE_BIKE; }

// The ped's seat in the vehicle as a registered reference, so that a seat never outlives
// its ped.
void EnterVehicleRegisterSeat(CPed* ped, CPed*& seat)
{
    ped->RegisterReference(reinterpret_cast<CEntity**>(&seat));
}

// Empties the ped's seat: the driver's through the vehicle (which also abandons it), a
// passenger's with its reference.
void EnterVehicleEmptySeat(CPed* ped, CVehicle* vehicle)
{
    if (vehicle->m_driver == ped) {
        vehicle->RemoveDriver();
        return;
    }
    for (CPed*& seat : vehicle->m_passengers)
        if (seat == ped)
            ped->UnregisterReference(reinterpret_cast<CEntity**>(&seat));
    vehicle->RemovePassenger(ped);
}

}  // namespace

// 2. Putting a ped into a seat ---------------------------------------------------------------

void CPed::PutIntoVehicle(CVehicle* vehicle, int32_t seat)
{
    if (!vehicle || seat < 0 || seat > kVehicleMaxPassengers)
        return;
    if (m_inVehicle && m_vehicle)
        LeaveVehicleAt(GetPosition().x, GetPosition().y, GetPosition().z);
    if (seat > 0) {
        CPed* occupant = vehicle->m_passengers[seat - 1];
        if (occupant && occupant != this)
            occupant->LeaveVehicleAt(occupant->GetPosition().x, occupant->GetPosition().y, occupant->GetPosition().z);
    } else if (vehicle->m_driver && vehicle->m_driver->m_inVehicle) {
        return;
    }
    const int32_t objective = seat > 0 ? kEnterObjectiveAsPassenger : kEnterObjectiveAsDriver;
    VehiclePed_SetObjective(this, objective, vehicle);
    if (m_objective != objective && m_state != PED_STATE_DIE && m_state != PED_STATE_DEAD) {
        // The server seats the ped whatever the rules for walking to a vehicle say (a
        // civilian gives up on a boat it does not stand on).
        m_objective = objective;
        SetRef(m_objectiveVehicle, vehicle);
    }
    WarpIntoVehicle(vehicle, seat);
}

void CPed::WarpIntoVehicle(CVehicle* vehicle, int32_t seat)
{
    if (!vehicle || seat < 0 || seat > kVehicleMaxPassengers)
        return;
    m_inVehicle = 1;
    SetRef(m_vehicle, vehicle);
    SetRef(m_objectiveVehicle, vehicle);
    if (m_state == PED_STATE_FOLLOW_PATH)
        ClearFollowPath();
    m_state = PED_STATE_DRIVING;
    m_flags.usesCollision = 0;
    m_pedFlags.inAir = 0;
    m_pedFlags.b1 = 1;

    // The ped is put where the vehicle is before he sits: the seat's push on the vehicle is
    // levered by where he is, and a ped seated from afar would tip it by the whole distance.
    const CVector stood = GetPosition();
    CWorld::Remove(this);
    SetPosition(vehicle->GetPosition());
    CWorld::Add(this);

    bool seated = false;
    if (m_objective == kEnterObjectiveAsPassenger) {
        for (int32_t i = seat > 0 ? seat - 1 : 0; i < vehicle->m_maxPassengers && i < kVehicleMaxPassengers; ++i) {
            if (vehicle->AddPassengerToSeat(this, i)) {
                seated = true;
                break;
            }
            if (seat > 0)
                break;  // the asked seat only
        }
        // The any-seat flag may have put the ped elsewhere: register the seat it got.
        if (seated)
            for (CPed*& slot : vehicle->m_passengers)
                if (slot == this)
                    EnterVehicleRegisterSeat(this, slot);
    } else if (m_objective == kEnterObjectiveAsDriver) {
        vehicle->SetDriver(this);
        seated = true;
    } else {
        return;
    }
    if (!seated) {
        // No seat for the ped after all: it stays on foot where it stood.
        CWorld::Remove(this);
        SetPosition(stood);
        CWorld::Add(this);
        LeaveVehicleAt(stood.x, stood.y, stood.z);
        return;
    }

    const bool driver = vehicle->m_driver == this;
    if (IsPlayer() && driver)
        vehicle->SetStatus(VEHICLE_STATUS_PLAYER);

    for (int32_t bit = VEHICLE_FLAG_DUTY_1; bit <= VEHICLE_FLAG_DUTY_2; ++bit) {
        if (vehicle->GetFlag(bit)) {
            vehicle->SetFlag(bit, false);
            --CVehicle::ms_dutyCount[bit - VEHICLE_FLAG_DUTY_1];
        }
    }

    if (rw::Clump* clump = EnterVehicleClump(this))
        RpAnimBlendClumpSetBlendDeltas(clump, ASSOC_PARTIAL, -1000.0f);
    SetSittingAnimation(vehicle, driver);

    if (m_storedWeaponType == kEnterNoWeapon)
        m_storedWeaponType = m_weapons[m_currentWeaponSlot % kNumPedWeaponSlots].m_type;
    SetCurrentWeaponSlot(GetWeaponSlotOfType(WEAPONTYPE_UNARMED));

    if (vehicle->GetFlag(VEHICLE_FLAG_ANY_SEAT))
        m_pedFlags.a18 = 0;
    m_pedFlags.getInPending = 1;
}

void CPed::SetSittingAnimation(CVehicle* vehicle, bool driver)
{
    rw::Clump* clump = EnterVehicleClump(this);
    if (!vehicle || !clump)
        return;
    const CVehicleModelInfo* model = EnterVehicleModel(vehicle);
    const uint32_t handlingFlags = vehicle->m_handling ? vehicle->m_handling->m_modelFlags : 0;
    // The seated poses of cars and boats are animations of the base group ("man"); a
    // ped's own group (the player's among them) holds only its moves.
    int32_t group = kEnterBaseAnimGroup;
    uint32_t anim;
    switch (vehicle->m_vehicleType) {
    case VEHICLE_TYPE_QUAD:
    case VEHICLE_TYPE_BIKE:
        // Riders' animations live in the vehicle's own group; a model without one (0,
        // the peds' group) has none to play.
        group = model ? static_cast<int32_t>(model->m_vehicleAnimGroup) : 0;
        if (group == 0)
            return;
        if (vehicle->m_vehicleType == VEHICLE_TYPE_QUAD)
            anim = driver ? kEnterAnimQuadRide : kEnterAnimQuadPassenger;
        else
            anim = driver ? kEnterAnimBikeRide : kEnterAnimBikePassenger;
        break;
    case VEHICLE_TYPE_BOAT:
        anim = (handlingFlags & kEnterHandlingSitInBoat) ? kEnterAnimCarSit : kEnterAnimBoatDrive;
        break;
    default:
        if (handlingFlags & kEnterHandlingLowRider)
            anim = driver ? kEnterAnimCarSitLow : kEnterAnimCarSitPassengerLow;
        else
            anim = driver ? kEnterAnimCarSit : kEnterAnimCarSitPassenger;
        break;
    }
    m_vehicleAnim = CAnimManager::BlendAnimation(clump, group, anim, 100.0f);
    // The seated pose holds still: every full-body animation stops playing.
    if (CAnimBlendClumpData* data = RpAnimBlendClumpGetData(clump))
        for (CAnimBlendAssociation* a = CAnimBlendAssociation::FromLink(data->link.next); a; a = a->GetNext())
            if (!(a->flags & ASSOC_PARTIAL))
                a->flags &= ~ASSOC_RUNNING;
}

// 3. The seat position each frame ----------------------------------------------------------

void CPed::UpdateSeatPosition()
{
    CVehicle* vehicle = m_vehicle;
    if (!vehicle)
        return;
    const bool bike = EnterVehicleIsBike(vehicle);
    if (m_pedFlags.getInPending) {
        rw::Clump* clump = EnterVehicleClump(this);
        bool doorAnimRuns = false;
        if (clump) {
            if (bike) {
                for (uint32_t anim : kEnterBikeMountAnims)
                    doorAnimRuns = doorAnimRuns || RpAnimBlendClumpGetAssociation(clump, anim);
            } else {
                for (uint32_t anim : kEnterCarDoorAnims)
                    doorAnimRuns = doorAnimRuns || RpAnimBlendClumpGetAssociation(clump, anim);
            }
        }
        // While the door animations run the door placement holds the ped.
        if (doorAnimRuns) {
            if (!bike)
                m_pedFlags.getInPending = 0;
            PlaceAtVehicleDoor(0);
            return;
        }
        m_pedFlags.getInPending = 0;
    }

    const CVehicleModelInfo* model = EnterVehicleModel(vehicle);
    const bool boat = vehicle->m_vehicleType == VEHICLE_TYPE_BOAT || (model && model->m_vehicleType == VEHICLE_TYPE_BOAT);
    const CVector front = model ? model->m_dummyPositions[boat ? kEnterDummyBoatFrontSeat : kEnterDummyFrontSeat]
                                : CVector(0.0f, 0.0f, 0.0f);
    const CVector rear = model ? model->m_dummyPositions[kEnterDummyRearSeat] : CVector(0.0f, 0.0f, 0.0f);
    const CVector mirroredFront(-front.x, front.y, front.z);
    const CVector mirroredRear(-rear.x, rear.y, rear.z);

    const int32_t seat = GetVehicleSeat();  // 0 driving, n passenger seat n - 1
    CVector offset = front;
    if (seat == 0)
        offset = boat || bike ? front : mirroredFront;
    else if (seat == 1)
        offset = bike ? rear : front;
    else if (seat == 2)
        offset = mirroredRear;
    else if (seat == 3)
        offset = rear;

    // A bike's riders lean with it: its lean matrix carries them.
    CBike* leaning = bike ? dynamic_cast<CBike*>(vehicle) : nullptr;
    CMatrix seatMatrix = leaning ? leaning->GetLeanMatrix() : vehicle->GetMatrix();
    const CVector forward = seatMatrix.up;
    float heading = std::atan2(-forward.x, forward.y);
    CVector position = MultiplyMatrixVector(seatMatrix, offset);

    if (vehicle->GetFlag(kEnterVehicleFlagSideSeats) && (seat == 2 || seat == 3)) {
        const float turn = seat == 2 ? -0.5f * static_cast<float>(M_PI) : 0.5f * static_cast<float>(M_PI);
        heading += turn;
        const float c = std::cos(turn);
        const float s = std::sin(turn);
        const CVector right = seatMatrix.right;
        const CVector up = seatMatrix.up;
        seatMatrix.right = right * c + up * s;
        seatMatrix.up = up * c - right * s;
        if (seat == 2)
            position += forward * 0.6f;
    }
    if (heading > static_cast<float>(M_PI))
        heading -= 2.0f * static_cast<float>(M_PI);
    else if (heading < -static_cast<float>(M_PI))
        heading += 2.0f * static_cast<float>(M_PI);

    m_heading = heading;
    seatMatrix.position = position;
    GetMatrix() = seatMatrix;
}

// 4. Leaving ------------------------------------------------------------------------------

void CPed::LeaveVehicleAt(float x, float y, float z)
{
    CVehicle* vehicle = m_vehicle;
    if (!m_inVehicle || !vehicle)
        return;
    if (z <= -100.0f)
        z = CWorld::FindGroundZFor2DCoord(x, y);
    if (vehicle->GetFlag(VEHICLE_FLAG_ANY_SEAT))
        m_pedFlags.a18 = 1;

    if (vehicle->m_driver == this) {
        EnterVehicleEmptySeat(this, vehicle);
        vehicle->SetStatus(VEHICLE_STATUS_ABANDONED);
        vehicle->SetFlag(VEHICLE_FLAG_ENGINE_ON, false);
        vehicle->m_ai.mission = 0;
        if (vehicle->m_vehicleType != VEHICLE_TYPE_BOAT) {
            vehicle->m_moveSpeed = CVector(0.0f, 0.0f, -0.00001f);
            vehicle->m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
        }
    } else {
        EnterVehicleEmptySeat(this, vehicle);
    }
    if (m_vehicleDoor && (m_state == PED_STATE_EXIT_CAR || m_state == PED_STATE_DRAG_FROM_CAR)) {
        vehicle->m_doorsExiting &= static_cast<uint8_t>(~PedDoor_ExitBits(vehicle, m_vehicleDoor));
        vehicle->ProcessOpenDoor(this, m_vehicleDoor, kNoAnim, 0.0f);
    }
    BlendOutVehicleAnims();

    rw::Clump* clump = EnterVehicleClump(this);
    if (PedDoor_VehicleAnim(this)) {
        m_vehicleAnim->blendDelta = -1000.0f;
        m_vehicleAnim->flags |= ASSOC_DELETEFADEDOUT;
    }
    m_inVehicle = 0;
    SetRef(m_vehicle, static_cast<CVehicle*>(nullptr));
    if (m_state == PED_STATE_FOLLOW_PATH)
        ClearFollowPath();
    m_state = PED_STATE_IDLE;
    m_storedState = PED_STATE_NONE;
    m_flags.usesCollision = 1;
    m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
    RestoreWeaponAfterVehicle();
    m_vehicleAnim = nullptr;
    if (CAnimBlendClumpData* data = clump ? RpAnimBlendClumpGetData(clump) : nullptr)
        for (CAnimBlendAssociation* a = CAnimBlendAssociation::FromLink(data->link.next); a; a = a->GetNext())
            if (!(a->flags & ASSOC_PARTIAL))
                a->flags |= ASSOC_RUNNING;
    m_moveState = PED_MOVE_NONE;
    m_leftVehicleTime = CTimer::GetTimeInMilliseconds();
    if (clump)
        CAnimManager::BlendAnimation(clump, m_animGroup, kEnterAnimIdleStance, 1000.0f);

    CWorld::Remove(this);
    SetPosition(CVector(x, y, z + GetHeightAboveBase()));
    CWorld::Add(this);
}

void CPed::RestoreWeaponAfterVehicle()
{
    if (m_storedWeaponType != kEnterNoWeapon) {
        const CWeaponInfo* unarmed = CWeaponInfo::GetWeaponInfo(WEAPONTYPE_UNARMED);
        if (m_weaponObject && unarmed && m_weaponModelId == unarmed->m_modelId && m_weaponModelId != -1)
            RemoveWeaponModel(m_weaponModelId);
        if (m_weaponModelId == (unarmed ? unarmed->m_modelId : -1))
            m_weaponModelId = -1;
        SetCurrentWeapon(m_storedWeaponType);
        m_storedWeaponType = kEnterNoWeapon;
    }
    m_lookTimer = 0;
}

// 5. Seat queries and the start of walking to a door ----------------------------------------

bool CPed::IsVehiclePassenger() const { return m_vehicle && GetVehicleSeat() > 0; }

void CPed::SetSeekCar(CVehicle* vehicle, uint32_t door)
{
    switch (m_state) {
    case PED_STATE_SEEK_CAR:
    case PED_STATE_DRIVING:
    case PED_STATE_DIE:
    case PED_STATE_DEAD:
    case PED_STATE_CARJACK:
    case PED_STATE_ENTER_CAR:
    case 59:
    case 62:
        return;
    default:
        break;
    }
    StoreCurrentState();
    SetRef(m_seekTarget, static_cast<CEntity*>(vehicle));
    SetRef(m_objectiveVehicle, vehicle);
    SetRef(m_vehicle, vehicle);
    m_vehicleDoor = static_cast<uint16_t>(door);
    m_seekDistance = 0.5f;
    m_state = PED_STATE_SEEK_CAR;
}

void CPed::SetSeekInBoat(CVehicle* boat)
{
    if (!boat || m_state == PED_STATE_SEEK_IN_BOAT || boat->m_driver || !CanAct())
        return;
    StoreCurrentState();
    SetRef(m_objectiveVehicle, boat);
    SetRef(m_vehicle, boat);
    m_seekDistance = 0.5f;
    if (m_state == PED_STATE_FOLLOW_PATH)
        ClearFollowPath();
    m_state = PED_STATE_SEEK_IN_BOAT;
}

// The world's pass that places seated peds after the physics.
bool PedEnterVehicle_PlaceSeatedPed(CEntity* entity)
{
    CPed* ped = static_cast<CPed*>(entity);
    if (PedVehicleDoors_PlaceAtDoor(ped))
        return true;
    if (!ped->m_inVehicle || !ped->m_vehicle || ped->GetVehicleSeat() < 0)
        return false;
    ped->UpdateSeatPosition();
    return true;
}

void PedEnterVehicle_ReleaseSeat(CPed* ped)
{
    if (ped->m_inVehicle && ped->m_vehicle)
        EnterVehicleEmptySeat(ped, ped->m_vehicle);
    ped->m_inVehicle = 0;
    ped->SetRef(ped->m_vehicle, static_cast<CVehicle*>(nullptr));
}

// A vehicle going away puts its occupants down at the point it gives.
void PedEnterVehicle_LeaveGoingVehicle(CPed* ped, CVehicle* /*vehicle*/, const CVector& at)
{
    if (ped)
        ped->LeaveVehicleAt(at.x, at.y, at.z);
}
