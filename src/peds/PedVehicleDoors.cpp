// A ped at a vehicle's door: which door it takes, where it stands there, how it starts
// there, and where it is held while the door animations run.
//  1. Door tables and small helpers
//  2. Animation end offsets and door points
//  3. Choosing a door
//  4. Starting at the door (jack, enter)
//  5. The seek-car state
//  6. The placement at the door and the three per-frame steps
// The animation chain at the door is in PedDoorSequence.cpp, leaving in PedLeaveVehicle.cpp.

#include <cmath>
#include <initializer_list>

#include "platform/rw/Clump.h"
#include "src/animation/AnimBlendAssocGroup.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/audio/DMAudio.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/peds/Ped.h"
#include "src/peds/PedStats.h"
#include "src/peds/PedVehicleDoors.h"
#include "src/peds/PlayerPed.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/Bike.h"
#include "src/vehicles/CraneList.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/World.h"

// 1. Door tables and small helpers -----------------------------------------------------

PedVehicleAnimOffsets gPedVehicleAnimOffsets;

namespace {

constexpr float kDoorPi = 3.14159265f;

// Values of m_objective that this code tests; they are compared one by one, so their order here
// carries no meaning.
enum : int32_t {
    kDoorEnterPassenger = 17,
    kDoorEnterDriver = 18,
    kDoorKillOnFoot = 8,
    kDoorKillAnyMeans = 9,
    kDoorSolicit = 31,
    kDoorBuyIceCream = 34,
};

// Model seat points (vehicle frame).
enum : int32_t { kDoorDummyBoatSeat = 0, kDoorDummyFrontSeat = 4, kDoorDummyRearSeat = 5, kDoorBoardingFirst = 2 };

// A rider pushed off a bike is heard: the elbows and the kick, and their sounds.
enum : int32_t { kAnimBikeKickOff = 222, kAnimBikeElbowR = 127, kAnimBikeElbowL = 128 };
// A jump off the back of a moving bike (the pillion's door 13, the rider's 17): the bike
// throws the rider off partway, as it does a rider knocked off by a kick (placed off, then a
// fall to the front).
enum : uint32_t { kDoorBikeJumpPillion = 13, kDoorBikeJumpRider = 17, kAnimBikeJumpOff = 226 };
constexpr uint32_t kBikeJumpOffCause = BIKE_KNOCK_OFF_PLACED_QUIETLY;
constexpr uint8_t kBikeJumpOffSide = 0;
enum : uint32_t { kAnimBikeHit = 223 };
// Lifting a fallen bike (the base group's 123 to 126): the bike is in hand this far in (s).
enum : int32_t { kAnimBikePickupR = 123, kAnimBikePullupL = 126 };
constexpr float kBikePickUpHoldTime = 0.4667f;
enum : int32_t { kSoundBikeElbow = 186, kSoundBikeKick = 187 };

enum : int32_t { kDoorJackRemark = 122 };
constexpr uint32_t kDoorJackRemarkDelayMs = 1000;

// A train takes passengers only in this status.
constexpr uint8_t kDoorTrainStatusBoarding = 7;

// Align animations of the base group.
enum : uint32_t { kAnimAlignLHS = 78, kAnimAlignRHS = 94 };

// Null for a model index that is unknown or whose info isn't a vehicle's, so the static cast stays
// valid. The callers below then fall back to a zero seat point or animation group 0.
const CVehicleModelInfo* DoorModel(const CVehicle* vehicle)
{
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(vehicle->m_modelIndex);
    return info && info->m_type == MITYPE_VEHICLE ? static_cast<const CVehicleModelInfo*>(info) : nullptr;
}

// Sideways distance added between seat and standing point, scaled by the blend in
// GetPedDoorOffset; zero for a vehicle without handling data.
float DoorSeatSpread(const CVehicle* vehicle) { return vehicle->m_handling ? vehicle->m_handling->m_seatOffset : 0.0f; }

// Brings an angle into -pi to pi, one full turn per pass: 3.5 becomes 3.5 - 6.283 = -2.783. Both
// ends are kept as they are. Heading differences must pass through here before they are compared
// or scaled, or a ped would turn the long way round.
float DoorWrap(float a)
{
    while (a > kDoorPi)
        a -= 2.0f * kDoorPi;
    while (a < -kDoorPi)
        a += 2.0f * kDoorPi;
    return a;
}

// The matrix's up axis is the one that points forward along the ground (at is the vertical one).
// Forward along +y gives 0, forward along -x gives pi/2, so headings grow to the left.
float DoorHeadingOf(const CMatrix& m) { return std::atan2(-m.up.x, m.up.y); }

float DoorGround2(const CVector& a, const CVector& b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

bool DoorRoom(CVehicle* vehicle, uint32_t door, CPed* ped) { return vehicle->IsRoomForPedAtDoor(door, ped); }

}  // namespace

// Door number to vehicle component, as IsDoorReady and IsDoorFullyOpen take it. Any door not named
// here, door 0 included, shares component 3 with the right front door.
int32_t PedDoor_Component(uint32_t door)
{
    switch (door) {
    case kDoorRR: return 5;
    case kDoorLF: return 2;
    case kDoorLR: return 4;
    default: return 3;
    }
}

// The bits a ped claims in m_doorsEntering while it uses the door; two peds collide when their
// bits overlap. A result of 0 claims nothing, and TryEnterVehicleAtDoor then skips the door's own
// checks.
uint8_t PedDoor_EnterBits(const CVehicle* vehicle, uint32_t door)
{
    if (PedDoor_IsBike(vehicle)) {
        // Indexed from door 9: door 11 reads entry 2, which is 10 (2 and 8), and door 16 reads
        // entry 7, which is 0. Each nonzero entry joins a left and a right bit, because both sides
        // of a bike lead to the same seat and only one ped may climb on to it.
        static constexpr uint8_t kBikeBits[] = {10, 5, 10, 5, 5, 5, 0, 0, 0, 5};
        return door >= 9 && door <= 18 ? kBikeBits[door - 9] : 5;
    }
    // Without passenger seats both left doors claim bits 1 and 2 together, so a ped at one of them
    // shuts out a ped at the other.
    const bool noSeats = vehicle->m_maxPassengers == 0;
    switch (door) {
    case kDoorLF: return noSeats ? 3 : 1;
    case kDoorLR: return noSeats ? 3 : 2;
    case kDoorRF: return 4;
    case kDoorRR: return 8;
    default: return 0;
    }
}

// Not the mirror of PedDoor_EnterBits: a vehicle without passenger seats gets no joined left bits
// here, and a bike door outside the listed ones gives 0 where entering gives 5.
uint8_t PedDoor_ExitBits(const CVehicle* vehicle, uint32_t door)
{
    if (PedDoor_IsBike(vehicle))
        return door == kDoorRR || door == kDoorLR ? 0x0a : (door >= kDoorRF && door <= kDoorLR) || door == 18 ? 0x05 : 0;
    switch (door) {
    case kDoorRF: return 4;
    case kDoorRR: return 8;
    case kDoorLF: return 1;
    case kDoorLR: return 2;
    default: return 0;
    }
}

// The ped to be pulled out at this door. On a bus that is the driver whatever the door; on a bike
// the rear doors give the pillion and all others the rider. Cars seat passengers 0, 1 and 2 at
// right front, left rear and right rear, the same order ChoosePassengerDoor uses.
CPed* PedDoor_Occupant(const CVehicle* vehicle, uint32_t door)
{
    if (PedDoor_IsBus(vehicle))
        return vehicle->m_driver;
    if (PedDoor_IsBike(vehicle))
        return door == kDoorRR || door == kDoorLR ? vehicle->m_passengers[0] : vehicle->m_driver;
    switch (door) {
    case kDoorRF: return vehicle->m_passengers[0];
    case kDoorRR: return vehicle->m_passengers[2];
    case kDoorLF: return vehicle->m_driver;
    case kDoorLR: return vehicle->m_passengers[1];
    default: return nullptr;
    }
}

bool PedDoor_IsLeftSide(uint32_t door) { return door == kDoorLF || door == kDoorLR; }
bool PedDoor_IsBike(const CVehicle* vehicle) { return vehicle->m_vehicleType == VEHICLE_TYPE_BIKE; }
bool PedDoor_IsBoat(const CVehicle* vehicle) { return vehicle->m_vehicleType == VEHICLE_TYPE_BOAT; }
bool PedDoor_IsCar(const CVehicle* vehicle) { return vehicle->m_vehicleType == VEHICLE_TYPE_CAR; }
bool PedDoor_IsLow(const CVehicle* vehicle) { return vehicle->GetFlag(kDoorFlagLow); }
bool PedDoor_IsBus(const CVehicle* vehicle) { return vehicle->GetFlag(kDoorFlagBus); }
bool PedDoor_IsVan(const CVehicle* vehicle) { return vehicle->GetFlag(kDoorFlagVan); }

int32_t PedDoor_BikeGroup(const CVehicle* vehicle)
{
    const CVehicleModelInfo* model = PedDoor_IsBike(vehicle) ? DoorModel(vehicle) : nullptr;
    return model ? static_cast<int32_t>(model->m_vehicleAnimGroup) : 0;
}

void PedDoor_SetBikeBoarded(CVehicle* vehicle, bool boarded)
{
    // A bike being deleted is a bike no more (its own part is gone): the entry it ends
    // leaves it as it is.
    CBike* bike = PedDoor_IsBike(vehicle) ? dynamic_cast<CBike*>(vehicle) : nullptr;
    if (!bike)
        return;
    if (boarded)
        bike->m_bikeFlags |= BIKE_FLAG_UPRIGHT_ASSIST;
    else
        bike->m_bikeFlags &= static_cast<uint8_t>(~BIKE_FLAG_UPRIGHT_ASSIST);
}

// The type test must come before the cast, since m_rwObject may be something other than a clump.
// Null means the ped has nothing to animate.
rw::Clump* PedDoor_Clump(CPed* ped)
{
    return ped->m_rwObject && ped->m_rwObject->type == rw::OBJTYPE_CLUMP ? reinterpret_cast<rw::Clump*>(ped->m_rwObject)
                                                                         : nullptr;
}

CAnimBlendAssociation* PedDoor_FindAnim(int32_t group, uint32_t anim)
{
    CAnimBlendAssocGroup* assocGroup = CAnimManager::GetAnimAssocGroup(group);
    return assocGroup ? assocGroup->FindOwnAnimation(anim) : nullptr;
}

// Starts a door animation and records it in m_vehicleAnim. A positive delta blends it in,
// otherwise it is added outright.
CAnimBlendAssociation* PedDoor_StartAnim(CPed* ped, int32_t group, uint32_t anim, float delta,
                                         AnimBlendCallback finish)
{
    rw::Clump* clump = PedDoor_Clump(ped);
    CAnimBlendAssociation* association = nullptr;
    if (clump && PedDoor_FindAnim(group, anim))
        association = delta > 0.0f ? CAnimManager::BlendAnimation(clump, group, anim, delta)
                                   : CAnimManager::AddAnimation(clump, group, anim);
    ped->m_vehicleAnim = association;
    // When the animation can't be started the finish callback runs at once with a null
    // association, so the chain at the door still moves on. It runs before this function returns:
    // callers must expect the ped's state, and even its m_vehicle, to have changed by then.
    if (!association) {
        if (finish)
            finish(nullptr, ped);
        return nullptr;
    }
    // Played once, not looped, so that it comes to an end and its finish callback can fire.
    association->flags &= ~ASSOC_REPEAT;
    association->flags |= ASSOC_RUNNING;
    if (finish)
        association->SetFinishCallback(finish, ped);
    return association;
}

// The recorded animation may have been deleted by its clump, so the pointer is only compared with
// the clump's live list and not read until found there. If it is missing, m_vehicleAnim is
// cleared. Code that reads m_vehicleAnim directly must call this first and get a non-null answer.
CAnimBlendAssociation* PedDoor_VehicleAnim(CPed* ped)
{
    CAnimBlendAssociation* anim = ped->m_vehicleAnim;
    if (!anim)
        return nullptr;
    rw::Clump* clump = PedDoor_Clump(ped);
    CAnimBlendClumpData* data = clump ? RpAnimBlendClumpGetData(clump) : nullptr;
    if (data)
        for (CAnimBlendAssociation* a = CAnimBlendAssociation::FromLink(data->link.next); a; a = a->GetNext())
            if (a == anim)
                return anim;
    ped->m_vehicleAnim = nullptr;
    return nullptr;
}

float PedDoor_AnimTime(const CAnimBlendAssociation* association)
{
    return association ? association->currentTime : 0.0f;
}

float PedDoor_AnimLength(const CAnimBlendAssociation* association)
{
    return association && association->hierarchy ? association->hierarchy->m_totalLength : 0.0f;
}

const CVector& PedDoor_BikeJumpOn(const CVehicle* bike)
{
    const CVehicleModelInfo* model = DoorModel(bike);
    const uint32_t group = model ? model->m_vehicleAnimGroup : 0;
    // Groups 4 to 6 use slots 1 to 3 and every other group slot 0: group 5 reads slot 2, which
    // LoadVehicleAnimOffsets filled from group 3 + 2 = 5.
    return gPedVehicleAnimOffsets.bikeJumpOn[group >= 4 && group <= 6 ? group - 3 : 0];
}

// 2. Animation end offsets and door points -------------------------------------------------

namespace {

// How far an animation carries the ped: the translation in the last key frame of its first
// sequence, the root. An animation that is missing, empty or has no translation gives a zero
// offset, so the door points then lie at the seat plus its spread.
CVector DoorAnimEndOffset(int32_t group, uint32_t anim)
{
    CAnimBlendAssociation* association = PedDoor_FindAnim(group, anim);
    CAnimBlendHierarchy* hierarchy = association ? association->hierarchy : nullptr;
    if (!hierarchy || hierarchy->m_numSequences <= 0 || !hierarchy->m_sequences)
        return CVector(0.0f, 0.0f, 0.0f);
    CAnimBlendSequence& root = hierarchy->m_sequences[0];
    if (!root.HasTranslation() || root.m_numFrames <= 0 || !root.m_keyFrames)
        return CVector(0.0f, 0.0f, 0.0f);
    return root.GetKeyFrameTrans(root.m_numFrames - 1)->translation;
}

}  // namespace

void CPed::LoadVehicleAnimOffsets()
{
    // These offsets are what the door points are worked out from, so this has to run after the
    // animation groups are loaded and before a ped heads for a door.
    PedVehicleAnimOffsets& o = gPedVehicleAnimOffsets;
    o.jacked = DoorAnimEndOffset(0, 74);
    o.getin = DoorAnimEndOffset(0, 84);
    o.getinLow = DoorAnimEndOffset(0, 85);
    o.quickJacked = DoorAnimEndOffset(0, 77);
    o.vanBack = DoorAnimEndOffset(1, 201);
    o.idle = DoorAnimEndOffset(0, 136);
    for (int32_t i = 0; i < 4; ++i)
        o.bikeJumpOn[i] = DoorAnimEndOffset(3 + i, 220);
    o.bikeKick = DoorAnimEndOffset(5, 222);
    o.loaded = true;
}

// Where the ped stands for a door, found by stepping back from the seat by the distance the
// animation covers. Mind the frame of the result: for a bike it is already a world position, for
// other vehicles it is in the vehicle's frame and still needs the matrix. Blend 1 stands out by
// the full seat spread, 0 leaves the spread out.
CVector GetPedDoorOffset(CVehicle* vehicle, uint32_t door, float blend)
{
    const CVehicleModelInfo* model = DoorModel(vehicle);
    const bool boat = PedDoor_IsBoat(vehicle);
    const CVector front =
        model ? model->m_dummyPositions[boat ? kDoorDummyBoatSeat : kDoorDummyFrontSeat] : CVector(0.0f, 0.0f, 0.0f);
    const CVector rear = model ? model->m_dummyPositions[kDoorDummyRearSeat] : CVector(0.0f, 0.0f, 0.0f);
    const PedVehicleAnimOffsets& o = gPedVehicleAnimOffsets;
    if (PedDoor_IsBike(vehicle)) {
        CVector seat = door == kDoorRR || door == kDoorLR ? rear : front;
        if (door == kDoorBikeFront)
            return MultiplyMatrixVector(vehicle->GetMatrix(), seat + o.bikeKick);
        // Beside the seat by the jump-on offset and the seat spread, on the bike's level side
        // axis, shifted as far as the bike leans.
        const CVector& jump = PedDoor_BikeJumpOn(vehicle);
        const float e = jump.x + DoorSeatSpread(vehicle) * blend;
        const bool left = PedDoor_IsLeftSide(door);
        if (left)
            seat.x = -seat.x;
        CVector at;
        CBike::GetDoorPosition(vehicle, at, CVector(left ? -e : e, -jump.y, -jump.z), seat);
        return at;
    }
    // Doors other than the four sides, such as door 0 of a boat, have no standing point of their
    // own and use the seat itself.
    if (door < kDoorRF || door > kDoorLR)
        return front;
    const CVector seat = door == kDoorRF || door == kDoorLF ? front : rear;
    CVector s;
    float a;
    // The rear doors of a van are entered with an animation of its own, whose end offset already
    // covers the way; the seat spread is not added and blend has no effect.
    if ((door == kDoorRR || door == kDoorLR) && PedDoor_IsVan(vehicle)) {
        s = o.vanBack;
        a = 0.0f;
    } else {
        s = PedDoor_IsLow(vehicle) ? o.getinLow : o.getin;
        a = DoorSeatSpread(vehicle) * blend;
    }
    // The left side is the right side mirrored. With seat.x 0.5, spread 0.3 and animation 0.2 the
    // right door gives 0.5 + 0.3 + 0.2 = 1.0 and the left -(0.5 + 0.3) - 0.2 = -1.0.
    const float x = PedDoor_IsLeftSide(door) ? -(seat.x + a) - s.x : seat.x + a + s.x;
    return CVector(x, seat.y - s.y, seat.z - s.z);
}

// The world position for every kind of vehicle: bike side doors come back from GetPedDoorOffset
// already in world space and must not be multiplied by the matrix again.
CVector GetPedDoorPoint(CVehicle* vehicle, uint32_t door, float blend)
{
    if (PedDoor_IsBike(vehicle)) {
        if (door == kDoorBikeFront) {
            const CVehicleModelInfo* model = DoorModel(vehicle);
            const CVector seat = model ? model->m_dummyPositions[kDoorDummyFrontSeat] : CVector(0.0f, 0.0f, 0.0f);
            const CVector& k = gPedVehicleAnimOffsets.bikeKick;
            return MultiplyMatrixVector(vehicle->GetMatrix(), CVector(seat.x - k.x, seat.y + k.y, seat.z - k.z));
        }
        return GetPedDoorOffset(vehicle, door, blend);
    }
    return MultiplyMatrixVector(vehicle->GetMatrix(), GetPedDoorOffset(vehicle, door, blend));
}

CVector GetVehicleDoorPosition(CVehicle* vehicle, uint32_t door) { return GetPedDoorPoint(vehicle, door, 1.0f); }

// 3. Choosing a door ----------------------------------------------------------------------

bool CPed::ChooseDriverDoor(CVehicle* vehicle, CVector* position)
{
    if (!vehicle)
        return false;
    // On success the chosen door goes into m_vehicleDoor and its place into position; on false
    // both are left untouched.
    const CVector own = GetPosition();
    if (PedDoor_IsBike(vehicle)) {
        // Kicking the rider off from the front is only tried when the bike stands nearly level: a
        // right.z of 0.1 is a lean of about 6 degrees.
        if (m_objective != kDoorEnterPassenger && std::fabs(vehicle->GetMatrix().right.z) < 0.1f) {
            const CVector d = own - vehicle->GetPosition();
            const float toPed = std::atan2(-d.x, d.y);
            // Angle between where the bike points and where the ped stands. For a bike at heading
            // 0 and a ped at (1, 3) from it, this is atan2(-1, 3) = -0.32, inside the 30 degrees
            // (0.52) asked below; at (3, 3) it is -0.79 and the side doors are used.
            const float off = DoorWrap(toPed - DoorHeadingOf(vehicle->GetMatrix()));
            // A player running at it, or a bold walker running at it, kicks the rider off.
            const CPlayerPed* player = IsPlayer() ? dynamic_cast<const CPlayerPed*>(this) : nullptr;
            const bool fast = IsPlayer() ? player && player->m_moveInput > 1.5f
                                         : m_pedStats && m_moveState == PED_MOVE_RUN && m_pedStats->m_aggression > 65;
            // Once the front has been chosen it is kept even if the ped slows down, so the choice
            // doesn't flip while he runs up.
            if (std::fabs(off) < kDoorPi / 6.0f &&
                (m_vehicleDoor == kDoorBikeFront || (m_vehicleDoor == 0 && fast))) {
                m_vehicleDoor = kDoorBikeFront;
                *position = GetPedDoorPoint(vehicle, kDoorBikeFront, 1.0f);
                return true;
            }
        }
    }
    const CVector left = GetVehicleDoorPosition(vehicle, kDoorLF);
    const CVector right = GetVehicleDoorPosition(vehicle, kDoorRF);
    auto take = [&](uint32_t door, const CVector& at) {
        m_vehicleDoor = static_cast<uint16_t>(door);
        *position = at;
        return true;
    };
    // The nearer side is tried first and the other only when there is no room; at equal distance
    // the right side counts as nearer.
    if (DoorGround2(own, left) < DoorGround2(own, right)) {
        if (DoorRoom(vehicle, kDoorLF, nullptr))
            return take(kDoorLF, left);
        if (DoorRoom(vehicle, kDoorRF, nullptr))
            return take(kDoorRF, right);
        return false;
    }
    if (DoorRoom(vehicle, kDoorRF, nullptr)) {
        // Bit 4 is the right front door's: somebody is already getting in there, so a ped on that
        // side walks round to the driver's door.
        bool preferDriver = (vehicle->m_doorsEntering & 0x4) != 0;
        if (!PedDoor_IsBike(vehicle)) {
            const CPed* front = vehicle->m_passengers[0];
            // A front passenger who follows this ped, or is marked busPassenger, is not to be
            // disturbed, so the driver's door is preferred here too.
            if (front && (front->m_leader == this || front->m_pedFlags.busPassenger))
                preferDriver = true;
            if (vehicle->m_createdBy == 2 && m_objective == kDoorEnterDriver)
                preferDriver = true;
        }
        // Only a preference: without room on the left the ped still takes the right door.
        if (preferDriver && DoorRoom(vehicle, kDoorLF, nullptr))
            return take(kDoorLF, left);
        return take(kDoorRF, right);
    }
    if (DoorRoom(vehicle, kDoorLF, nullptr))
        return take(kDoorLF, left);
    return false;
}

bool CPed::ChoosePassengerDoor(CVehicle* vehicle, CVector* position)
{
    if (!vehicle)
        return false;
    // Model 431 is boarded at the right front door with no test for a free seat or for room.
    if (vehicle->m_modelIndex == 431) {
        m_vehicleDoor = kDoorRF;
        *position = GetVehicleDoorPosition(vehicle, kDoorRF);
        return true;
    }
    const CVector own = GetPosition();
    struct Candidate
    {
        bool ok = false;
        CVector at{0.0f, 0.0f, 0.0f};
    } c8, c9, c11;
    auto consider = [&](Candidate& c, uint32_t door, uint8_t bit, bool seatFree) {
        // A door counts only if its seat is free, nobody is climbing in through it and there is
        // room to stand beside it.
        if (seatFree && !(vehicle->m_doorsEntering & bit) && DoorRoom(vehicle, door, nullptr)) {
            c.ok = true;
            c.at = GetVehicleDoorPosition(vehicle, door);
        }
    };
    if (PedDoor_IsBike(vehicle)) {
        // The one pillion seat can be reached from either side. A ped already climbing on holds
        // bits 2 and 8 together, which rules out both.
        if (!vehicle->m_passengers[0]) {
            consider(c11, kDoorLR, 0x2, true);
            consider(c9, kDoorRR, 0x8, true);
        }
    } else {
        consider(c8, kDoorRF, 0x4, !vehicle->m_passengers[0]);
        const CVehicleModelInfo* model = DoorModel(vehicle);
        // Passengers 1 and 2 are offered only when the model has rear doors of its own.
        if (model && model->m_numDoors >= 4) {
            consider(c11, kDoorLR, 0x2, !vehicle->m_passengers[1]);
            consider(c9, kDoorRR, 0x8, !vehicle->m_passengers[2]);
        }
    }
    if (!c8.ok && !c9.ok && !c11.ok) {
        // No door is usable now; the passengers are asked to shift so that a later call may find a
        // seat.
        vehicle->ShufflePassengersToMakeSpace();
        return false;
    }
    uint32_t best = kDoorRF;
    CVector bestAt = c8.ok ? c8.at : CVector(0.0f, 0.0f, 0.0f);
    if (c11.ok && DoorGround2(own, c11.at) < DoorGround2(own, bestAt)) {
        best = kDoorLR;
        bestAt = c11.at;
    }
    if (c9.ok && DoorGround2(own, c9.at) < DoorGround2(own, bestAt)) {
        best = kDoorRR;
        bestAt = c9.at;
    }
    m_vehicleDoor = static_cast<uint16_t>(best);
    *position = bestAt;
    return true;
}

void CPed::SeekDriverDoor(CVehicle* vehicle)
{
    // Without a usable door the earlier seek position, distance and move state all stay as they
    // were.
    CVector at;
    if (!ChooseDriverDoor(vehicle, &at))
        return;
    m_seekPosition = at;
    m_seekDistance = 0.5f;
    SetMoveState(PED_MOVE_RUN);
}

bool CPed::IsRoomToExitDriverDoor(CVehicle* vehicle)
{
    if (!vehicle)
        return false;
    // The room test takes the door's own standing point; the exit animation's end lies
    // beyond it by this offset.
    return DoorRoom(vehicle, kDoorLF, this);
}

// 4. Starting at the door -------------------------------------------------------------------

bool CPed::TryJackOccupant(CVehicle* vehicle)
{
    // False from any of these tests leaves ped and vehicle unchanged, so the caller may simply try
    // again later.
    if (!vehicle || PedDoor_IsBoat(vehicle) || m_health <= 0.0f)
        return false;
    CPed* occupant = PedDoor_Occupant(vehicle, m_vehicleDoor);
    if (!occupant)
        return false;
    // Players, killers and scripted peds may jack any vehicle. Others are kept off vehicles with
    // m_createdBy 2 or model index -2.
    if (!(IsPlayer() || m_objective == kDoorKillOnFoot || m_objective == kDoorKillAnyMeans ||
          m_origin == PED_ORIGIN_SCRIPTED || (vehicle->m_createdBy != 2 && vehicle->m_modelIndex != -2)))
        return false;
    // The occupant must be settled in the driving state, not already on the way out, and this ped
    // must not be busy with a jack or another door animation.
    if (occupant->m_state != PED_STATE_DRIVING || m_state == PED_STATE_CARJACK || PedDoor_VehicleAnim(this))
        return false;
    const int32_t component = PedDoor_Component(m_vehicleDoor);
    if (!vehicle->IsDoorReady(component) && !vehicle->IsDoorFullyOpen(component))
        return false;
    const uint8_t bits = PedDoor_EnterBits(vehicle, m_vehicleDoor);
    // The vehicle-wide flag and the door bits both have to be clear; StartJackAlign then claims
    // both.
    if (vehicle->GetFlag(kDoorFlagBeingEntered) || (vehicle->m_doorsEntering & bits))
        return false;
    StartJackAlign(vehicle, bits);
    return true;
}

namespace {

// What the two align starts share (steps 1 and 3).
void DoorAlignSetUp(CPed* ped, CVehicle* vehicle, uint8_t bits, bool storeState)
{
    // A ped coming from a seek state passes false here, so seeking is not stored as the state to
    // go back to afterwards.
    if (storeState)
        ped->StoreCurrentState();
    ped->SetRef(ped->m_objectiveVehicle, vehicle);
    // m_vehicle is set although the ped is not inside yet; m_inVehicle tells the two apart. The
    // per-frame steps below depend on m_vehicle to hold the ped at the door.
    ped->SetRef(ped->m_vehicle, vehicle);
    if (ped->m_state == PED_STATE_FOLLOW_PATH)
        ped->ClearFollowPath();
    // The count and the door bits are claims on the vehicle, and whatever ends the entry has to
    // give them back. Until then other peds find the door taken.
    ++vehicle->m_pedsGettingIn;
    vehicle->m_doorsEntering |= bits;
}

void DoorAlignFinish(CPed* ped, CVehicle* vehicle, bool jack)
{
    const CVector door = GetVehicleDoorPosition(vehicle, ped->m_vehicleDoor);
    // Door minus ped at the start. Over the next 600 ms PlaceAtVehicleDoor subtracts a shrinking
    // share of it, so the ped glides to the door instead of jumping there.
    ped->m_doorOffset = door - ped->GetPosition();
    ped->m_alignTimer = CTimer::GetTimeInMilliseconds() + 600;
    // The ped is about to be placed right against the bodywork, where collision would push him
    // away.
    ped->m_flags.usesCollision = 0;
    // Bikes have no align animation: the next link of the chain runs at once, inside this call.
    if (PedDoor_IsBike(vehicle)) {
        if (!jack)
            vehicle->m_ai.cruiseSpeed = 0;
        CPed::OpenVehicleDoor(nullptr, ped);
        return;
    }
    float height = door.z - ped->GetPosition().z;
    if (!jack && (height < 0.0f || PedDoor_IsBus(vehicle)))
        height = 0.0f;
    const bool left = PedDoor_IsLeftSide(ped->m_vehicleDoor);
    // A jack uses the align animation of the door's own side, an entry that of the opposite side.
    uint32_t anim = jack ? (left ? kAnimAlignLHS : kAnimAlignRHS) : (left ? kAnimAlignRHS : kAnimAlignLHS);
    // Doors more than 4.4 units above the ped use the following animation, for example 79 in place
    // of 78.
    if (height > 4.4f)
        ++anim;
    PedDoor_StartAnim(ped, 0, anim, 4.0f, CPed::OpenVehicleDoor);
}

}  // namespace

void CPed::StartJackAlign(CVehicle* vehicle, uint32_t doorBits)
{
    // This must run before m_state changes, because the argument tests the state the ped comes
    // from.
    DoorAlignSetUp(this, vehicle, static_cast<uint8_t>(doorBits), m_state != PED_STATE_SEEK_CAR);
    m_state = PED_STATE_CARJACK;
    vehicle->SetFlag(kDoorFlagBeingEntered, true);
    // The jacker's remark comes a second into the jack (kept when another waits already).
    if (vehicle->m_ai.mission == 1)
        SayAfter(kDoorJackRemark, kDoorJackRemarkDelayMs);
    // Last, because on a bike this runs OpenVehicleDoor immediately and the state and flags must
    // be in place by then.
    DoorAlignFinish(this, vehicle, true);
}

void CPed::StartEnterAlign(CVehicle* vehicle, uint32_t door, uint32_t doorBits)
{
    // Boats have no door to align with: the ped is seated in the same call, and no callback
    // follows the animation.
    if (PedDoor_IsBoat(vehicle)) {
        DoorAlignSetUp(this, vehicle, static_cast<uint8_t>(doorBits),
                       m_state != PED_STATE_SEEK_CAR && m_state != PED_STATE_SEEK_IN_BOAT);
        m_vehicleDoor = static_cast<uint16_t>(door);
        m_state = PED_STATE_ENTER_CAR;
        // Handling flag 0x400 picks animation 106 instead of 119. PlaceAtVehicleDoor counts 106 as
        // already sitting, while 119 still blends towards the seat.
        const bool sit = vehicle->m_handling && (vehicle->m_handling->m_modelFlags & 0x400);
        PedDoor_StartAnim(this, 0, sit ? 106 : 119, 100.0f, nullptr);
        SetInVehicle();
        m_pedFlags.b1 = 1;
        return;
    }
    DoorAlignSetUp(this, vehicle, static_cast<uint8_t>(doorBits),
                   m_state != PED_STATE_SEEK_CAR && m_state != PED_STATE_SEEK_IN_BOAT);
    m_pedFlags.a15 = 0;
    m_vehicleDoor = static_cast<uint16_t>(door);
    m_state = PED_STATE_ENTER_CAR;
    // Going for the wheel through the right front door claims the whole vehicle, not just that
    // door's bit, so TryJackOccupant and TryEnterVehicleAtDoor turn other peds away meanwhile.
    if (door == kDoorRF && m_objective == kDoorEnterDriver && !PedDoor_IsBike(vehicle))
        vehicle->SetFlag(kDoorFlagBeingEntered, true);
    DoorAlignFinish(this, vehicle, false);
}

void CPed::TryEnterVehicleAtDoor(CVehicle* vehicle)
{
    if (!vehicle)
        return;
    // A vehicle a crane holds is given up.
    if (CCraneList::IsEntityInActiveRecord(vehicle)) {
        RestorePreviousState();
        RestorePreviousObjective();
        return;
    }
    const int32_t component = PedDoor_Component(m_vehicleDoor);
    const uint8_t bits = PedDoor_EnterBits(vehicle, m_vehicleDoor);
    // A ped getting out blocks the door just as one getting in does.
    const bool doorFree = !(vehicle->m_doorsEntering & bits) && !(vehicle->m_doorsExiting & bits);
    // The door's condition matters only on cars; other vehicle types, and doors without bits, are
    // always usable.
    const bool doorUsable =
        bits == 0 || vehicle->IsDoorReady(component) || vehicle->IsDoorFullyOpen(component) || !PedDoor_IsCar(vehicle);
    if (CanAct() && m_health > 0.0f && doorFree && !vehicle->GetFlag(kDoorFlagBeingEntered) && !PedDoor_VehicleAnim(this) &&
        doorUsable) {
        StartEnterAlign(vehicle, m_vehicleDoor, bits);
        return;
    }
    // The state is left alone, so a ped still seeking the vehicle stands here and tries again on a
    // later frame.
    SetMoveState(PED_MOVE_STILL);
}

// 5. The seek-car state --------------------------------------------------------------------

void CPed::ProcessSeekCar()
{
    // The goal is m_objectiveVehicle; m_vehicle is only set once the ped starts at the door.
    CVehicle* vehicle = m_objectiveVehicle;
    if (!vehicle) {
        RestorePreviousState();
        return;
    }
    CVector door;
    bool found = false;
    if (m_objective == kDoorEnterPassenger && !PedDoor_IsBike(vehicle)) {
        // A passenger who recently gave up stands and waits until the decision timer runs out.
        if (m_decisionTimer > CTimer::GetTimeInMilliseconds()) {
            SetMoveState(PED_MOVE_STILL);
            return;
        }
        if (vehicle->m_vehicleType == VEHICLE_TYPE_TRAIN) {
            if (vehicle->GetStatus() != kDoorTrainStatusBoarding) {
                RestorePreviousObjective();
                RestorePreviousState();
                return;
            }
            found = ChooseBoardingPoint(vehicle, &door);
        } else {
            found = ChoosePassengerDoor(vehicle, &door);
        }
        // A full vehicle ends the objective. With seats left but no usable door the ped stands
        // still, and the general case for no door below decides what happens.
        if (!found) {
            m_pedFlags.a15 = 1;
            if (vehicle->m_passengerCount >= vehicle->m_maxPassengers) {
                RestorePreviousObjective();
                RestorePreviousState();
                return;
            }
            SetMoveState(PED_MOVE_STILL);
        }
    } else if (PedDoor_IsBike(vehicle) || m_vehicleDoor == 0 || m_objective == kDoorEnterDriver) {
        found = ChooseDriverDoor(vehicle, &door);
    } else if (IsRoomToExitDriverDoor(vehicle)) {
        door = GetVehicleDoorPosition(vehicle, m_vehicleDoor);
        found = true;
    } else {
        SetMoveState(PED_MOVE_STILL);
    }
    if (!found) {
        // Only a player or a scripted ped goes on without a door, and only to a driverless vehicle
        // whose locks he can open and whose m_createdBy isn't 2. He then heads for its centre.
        if (!(IsPlayer() || m_origin == PED_ORIGIN_SCRIPTED) || vehicle->m_createdBy == 2 || vehicle->m_driver ||
            !vehicle->CanPedOpenLocks(this)) {
            RestorePreviousState();
            // A player drops the objective; another ped keeps it and sets the decision timer 30
            // seconds ahead.
            if (IsPlayer())
                ClearObjective();
            else
                m_decisionTimer = CTimer::GetTimeInMilliseconds() + 30000;
            SetMoveState(PED_MOVE_STILL);
            return;
        }
        door = vehicle->GetPosition();
    }
    const bool detour = GetDoorApproachPoint(door, vehicle);
    m_seekPosition = door;
    const float c = DoorGround2(door, GetPosition());
    const bool moving = std::fabs(vehicle->m_moveSpeed.x) > 0.01f || std::fabs(vehicle->m_moveSpeed.y) > 0.01f;
    // The distance is squared, so 4.0 is 2 units. A ped 3 units (9.0) from a driven, moving
    // vehicle runs; within 2 units he walks unless told to run; otherwise he keeps his pace.
    if (m_pedFlags.runToTarget || (vehicle->m_driver && c > 4.0f && moving))
        SetMoveState(PED_MOVE_RUN);
    else if (c < 4.0f)
        SetMoveState(PED_MOVE_WALK);
    // Somebody is already using the chosen door. The ped still walks up, but waits beside it once
    // he arrives.
    const bool opening = m_vehicleDoor >= kDoorRF && m_vehicleDoor <= kDoorLR &&
                         (vehicle->m_doorsEntering & PedDoor_EnterBits(vehicle, m_vehicleDoor));
    m_pedFlags.a15 = opening;

    const bool arrived = Seek();
    // Reaching a detour point is not reaching the door. The door must also lie between 0.5 below
    // and 2.0 above the ped, so standing underneath a vehicle on a higher level doesn't count.
    if (!arrived || detour || door.z < GetPosition().z - 0.5f || door.z > GetPosition().z + 2.0f)
        return;
    m_heading = m_targetHeading;
    if (m_pedFlags.a15) {
        SetMoveState(PED_MOVE_STILL);
        return;
    }
    vehicle->SetIsStatic(false);
    // These two objectives end at the door: the ped deals with the driver from outside and does
    // not get in.
    if (m_objective == kDoorBuyIceCream || m_objective == kDoorSolicit) {
        if (m_objective == kDoorBuyIceCream)
            SetBuyIceCream();
        else
            SetSolicit(1000);
        return;
    }
    // Too many peds already getting in, or a vehicle that has moved off again, ends the seeking.
    if (vehicle->m_pedsGettingIn > vehicle->m_maxPassengers || !vehicle->IsAlmostStopped()) {
        RestorePreviousState();
        return;
    }
    switch (vehicle->GetStatus()) {
    case VEHICLE_STATUS_WRECKED: SetIdle(); return;
    case VEHICLE_STATUS_ABANDONED: {
        // In an abandoned vehicle the left front door is not checked for an occupant; the ped goes
        // straight to entering there.
        CPed* occupant = m_vehicleDoor == kDoorRF || m_vehicleDoor == kDoorRR || m_vehicleDoor == kDoorLR
                             ? PedDoor_Occupant(vehicle, m_vehicleDoor)
                             : nullptr;
        if (occupant && occupant != this && !occupant->m_pedFlags.busPassenger) {
            TryJackOccupant(vehicle);
            return;
        }
        TryEnterVehicleAtDoor(vehicle);
        return;
    }
    case VEHICLE_STATUS_PLAYER:
    case VEHICLE_STATUS_AI:
    case VEHICLE_STATUS_AI_HIT:
    case 11: {
        // On a bus, or in a car driven by the ped's own leader, the occupant is left in place and
        // the ped just gets in.
        if (PedDoor_IsBus(vehicle) || (m_leader && vehicle->m_driver == m_leader)) {
            TryEnterVehicleAtDoor(vehicle);
            return;
        }
        CPed* occupant = PedDoor_Occupant(vehicle, m_vehicleDoor);
        if (occupant && occupant != this) {
            // Taking the wheel through another door leaves the driver for later; he is marked now
            // to run off when he does get out.
            if (m_objective == kDoorEnterDriver && m_vehicleDoor != kDoorLF && vehicle->m_driver)
                vehicle->m_driver->m_pedFlags.fleeAfterExit = 1;
            TryJackOccupant(vehicle);
            return;
        }
        TryEnterVehicleAtDoor(vehicle);
        return;
    }
    default: return;
    }
}

bool CPed::ChooseBoardingPoint(CVehicle* vehicle, CVector* position)
{
    if (!vehicle)
        return false;
    const CVehicleModelInfo* model = DoorModel(vehicle);
    const CVector own = GetPosition();
    CVector points[3];
    float distance[3];
    for (int32_t i = 0; i < 3; ++i) {
        // The model's entry points 2 to 4, a step out to the left; point k boards seat k - 2.
        const CVector local = model ? model->m_dummyPositions[kDoorBoardingFirst + i] : CVector(0.0f, 0.0f, 0.0f);
        points[i] = MultiplyMatrixVector(vehicle->GetMatrix(), CVector(local.x - 1.5f, local.y, local.z));
        // A taken seat counts as 999 units away, so a free one nearer than that wins.
        const bool taken = i < kVehicleMaxPassengers && vehicle->m_passengers[i];
        distance[i] = taken ? 999.0f : std::sqrt(DoorGround2(own, points[i]));
    }
    const float a = distance[0], b = distance[1], c = distance[2];
    int32_t pick;
    // Picks the smallest of three: with 3, 2 and 5, a > b and c > b give point 1, stored as door
    // 3. On a tie between the first and another point the first wins.
    if (a > b)
        pick = c > b ? 1 : 2;
    else
        pick = c < a ? 2 : 0;
    m_vehicleDoor = static_cast<uint16_t>(kDoorBoardingFirst + pick);
    *position = points[pick];
    return true;
}

void CPed::ProcessSeekInBoat()
{
    CVehicle* boat = m_objectiveVehicle;
    // Only an empty helm is sought; once somebody else drives the boat the ped gives up.
    if (!boat || boat->m_driver) {
        RestorePreviousState();
        return;
    }
    const CVehicleModelInfo* model = DoorModel(boat);
    const CVector seat = model ? model->m_dummyPositions[kDoorDummyBoatSeat] : CVector(0.0f, 0.0f, 0.0f);
    m_seekPosition = MultiplyMatrixVector(boat->GetMatrix(), CVector(0.0f, seat.y, seat.z));
    SetMoveState(PED_MOVE_WALK);
    if (Seek()) {
        // Door 0 has no bits, so the tests for a free and usable door pass and StartEnterAlign
        // takes its boat branch.
        m_vehicleDoor = 0;
        TryEnterVehicleAtDoor(boat);
    }
}

// 6. The placement at the door and the per-frame steps -------------------------------------

void CPed::PlaceAtVehicleDoor(int32_t mode)
{
    // Mode 0 holds the ped at the door without speed, mode 1 lets him drop to the door point's
    // height, mode 2 starts from his own position instead of the door point, and mode 3 leaves his
    // place alone apart from lifting him out of the ground.
    CVehicle* vehicle = m_vehicle;
    if (!vehicle)
        return;
    const bool bike = PedDoor_IsBike(vehicle);
    CAnimBlendAssociation* anim = PedDoor_VehicleAnim(this);
    const uint32_t id = anim ? static_cast<uint32_t>(anim->animId) : static_cast<uint32_t>(kNoAnim);
    const float t = PedDoor_AnimTime(anim);
    const float T = PedDoor_AnimLength(anim);
    if (mode != 2 && !m_pedFlags.getInPending) {
        // A ped already in a sitting animation is not placed, unless getInPending was set earlier.
        // Any other animation sets that flag, after which this test is skipped for as long as it
        // stays set.
        const bool sitting = bike ? (id == 213 || id == 230) : (id >= 106 && id <= 109);
        if (sitting) {
            RestoreHeadingRate();
            return;
        }
        m_pedFlags.getInPending = 1;
    }
    if (mode == 3) {
        RestoreHeadingRate();
        CVector probe = GetPosition();
        if (PlacePointOnGround(probe)) {
            CVector at = GetPosition();
            // 2.857143 is 1 / 0.35. For animation 226 the lift grows to its full size at 0.35 s,
            // the moment after which ProcessExitingVehicle has the rider thrown off. Animation 223
            // uses the share played instead: at 17.5 percent it lifts by half the gap.
            if ((id == 139 || id == 140) && probe.z > at.z)
                at.z = probe.z;
            else if (id == 226 && probe.z > at.z)
                at.z += 2.857143f * t * (probe.z - at.z);
            else if (id == 223 && probe.z > at.z && T > 0.0f)
                at.z += 2.857143f * (t / T) * (probe.z - at.z);
            SetPosition(at);
        }
        return;
    }
    if (mode == 0)
        m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
    // An up axis this low means the vehicle is tipped over by more than about 143 degrees.
    const bool upsideDown = vehicle->GetMatrix().at.z <= -0.8f;
    const bool bus = PedDoor_IsBus(vehicle);
    const float h = DoorHeadingOf(vehicle->GetMatrix());
    const uint32_t door = m_vehicleDoor;
    // Normally the ped faces the way the vehicle does. Bus doors turn him a quarter to the side,
    // the right doors of an overturned vehicle turn him round, and at the front of a bike he faces
    // the rider.
    float wanted = h;
    if (door == kDoorLF || door == kDoorLR)
        wanted = upsideDown ? h : bus ? h - kDoorPi / 2.0f : h;
    else if (door == kDoorRF || door == kDoorRR)
        wanted = upsideDown ? h - kDoorPi : bus ? h + kDoorPi / 2.0f : h;
    else
        wanted = upsideDown ? h : bus ? h + kDoorPi / 2.0f : door == kDoorBikeFront ? h + kDoorPi : h;

    // The blend along the door line and the height rule.
    float a = bike ? 0.0f : (m_inVehicle ? 0.0f : 1.0f);
    // Here a is the blend for GetPedDoorPoint, 1 out at the door and 0 at the seat, and d is the
    // share of a height difference to cover, used as the rule says.
    float d = 0.0f;
    enum { kNone, kLerp, kRise } rule = kNone;
    if (anim && T > 0.0f) {
        const float along = t / T;
        const float back = (T - t) / T;
        // Leaving animations move a from 0 to 1, getting in moves it back from 1 to 0, and some
        // stay at one end. Ids not listed keep the value set above.
        switch (id) {
        case 72: case 73: case 74: case 75: case 201: case 205:
            a = along;
            // The height waits for the first 30 percent and then catches up: at 65 percent played,
            // d is 0.35 / 0.7 = 0.5.
            d = std::fmax(a - 0.3f, 0.0f) / 0.7f;
            rule = kLerp;
            break;
        case 77: case 91: case 92: case 131: case 132:
            a = along;
            d = std::fmax(a - 0.5f, 0.0f) * 2.0f;
            rule = kLerp;
            break;
        case 84: case 100:
            a = back;
            if (bus) {
                d = std::fmin(along, 0.5f) * 2.0f;
                rule = kRise;
            }
            break;
        case 76: case 85: case 101: case 119: a = back; break;
        // Starts halfway out and reaches the seat at half the length: with T 2.0 and t 0.5 this is
        // (1.0 - 0.5) / 2.0 = 0.25.
        case 90: a = std::fmax(0.5f * T - t, 0.0f) / T; break;
        case 93: case 133: case 208: case 209: case 210: case 211: case 212: a = 1.0f; break;
        case 137: case 138: case 203: case 207: case 224: case 225: a = along; break;
        case 86: case 87: case 102: case 103: case 104: case 105: a = 0.0f; break;
        default: break;
        }
    }

    CVector target = mode == 2 ? GetPosition() : GetPedDoorPoint(vehicle, door, a);
    if (mode != 2) {
        // Afloat there is no ground to stand on, so the door point keeps the boat's own height,
        // raised by 1 when it has capsized.
        if (vehicle->m_physicalFlags.isInWater && PedDoor_IsBoat(vehicle)) {
            if (upsideDown)
                target.z += 1.0f;
        } else {
            PlacePointOnGround(target);
        }
    }
    float z = target.z;
    const float pedZ = GetPosition().z;
    if (mode == 1 || mode == 2) {
        if (bus && !upsideDown) {
            z = pedZ;
        } else {
            // One frame of falling. With the ped at 10.0 and v at -0.1, a target of 9.5 gives 9.9
            // and the speed is kept; a target of 9.95 would be passed, so he is set down on it and
            // stops.
            const float v = m_moveSpeed.z - 0.008f * CTimer::GetTimeStep();
            if (target.z <= pedZ + v) {
                m_moveSpeed = CVector(0.0f, 0.0f, v);
                z = pedZ + v;
            } else {
                m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
                z = target.z;
            }
        }
    }
    const float o = z;
    // Only a bus in mode 1 gets here with the target above: its height was held at the ped's. In
    // the other cases z is at or above the target already.
    if (target.z > o) {
        if (rule == kLerp)
            z = o + d * (target.z - o);
        else
            z = target.z;
    }
    if (mode == 0 && o > pedZ) {
        // Climbing into a bus: each frame covers the share d of what is left, from the ped's
        // current height. At a quarter of the animation d is 0.5, so from 1.0 towards 2.0 he goes
        // to 1.5. From halfway on d is 1.
        if (rule == kRise)
            z = pedZ + d * (o - pedZ);
        else if (m_state == PED_STATE_CARJACK || m_state == PED_STATE_ENTER_CAR)
            z = std::fmax(target.z, pedZ);
    }
    CVector position(target.x, target.y, z);

    float heading = wanted;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    if (m_alignTimer > now && (!PedDoor_IsBoat(vehicle) || m_pedFlags.onBoat)) {
        // f falls from 1 to 0 over the 600 ms. At 1 the whole door offset is taken off, which is
        // where the ped stood when he started; with 300 ms left half of it remains.
        const float f = static_cast<float>(m_alignTimer - now) / 600.0f;
        heading = wanted + f * DoorWrap(m_heading - wanted);
        position.x -= f * m_doorOffset.x;
        position.y -= f * m_doorOffset.y;
        m_doorOffset.z = 0.0f;
    } else {
        m_doorOffset = CVector(0.0f, 0.0f, 0.0f);
    }
    heading = DoorWrap(heading);
    m_heading = heading;
    m_targetHeading = heading;

    CMatrix& m = GetMatrix();
    // Only a ped marked as inside, close to the seat of an upright vehicle that isn't a bike, goes
    // on to take its tilt. Everyone else stands upright at the computed position.
    if (a > 0.2f || upsideDown || bike || !m_inVehicle) {
        m.SetRotateZ(heading);
        m.position = position;
        return;
    }
    // Close to the seat the ped takes the vehicle's orientation (its pitch and roll),
    // turned about its up axis to the wanted heading.
    const CMatrix& vm = vehicle->GetMatrix();
    // Bikes have left above, so this offset is in the vehicle's frame and the matrix may be
    // applied to it.
    const CVector offset = GetPedDoorOffset(vehicle, door, 0.0f);
    const float turn = DoorWrap(heading - h);
    const float c = std::cos(turn), s = std::sin(turn);
    // The copy supplies the vertical axis, which the turn leaves alone. For a quarter turn right
    // becomes the vehicle's up and up becomes its negated right.
    m = vm;
    m.right = vm.right * c + vm.up * s;
    m.up = vm.up * c - vm.right * s;
    m.position = MultiplyMatrixVector(vm, offset);
}

void CPed::ProcessEnteringVehicle()
{
    CVehicle* vehicle = m_vehicle;
    if (!vehicle) {
        // The vehicle went (the server destroyed it) while the ped stepped up to its door or
        // opened it: the entry ends and the ped stands where he is. Only a wreck or his own
        // death at the door kills him.
        ResetLookAndAnims();
        return;
    }
    if (vehicle->GetStatus() == VEHICLE_STATUS_WRECKED || m_health <= 0.0f) {
        if (rw::Clump* clump = PedDoor_Clump(this))
            RpAnimBlendClumpSetBlendDeltas(clump, ASSOC_PARTIAL, -1000.0f);
        StartDying(13, 4.0f, 1.0f);
        return;
    }
    // The door swings with the share of the animation played, from 0 to 1. Reading m_vehicleAnim
    // is sound only because PedDoor_VehicleAnim has just confirmed it.
    if (vehicle->CanPedOpenLocks(this) && m_vehicleDoor && PedDoor_VehicleAnim(this))
        vehicle->ProcessOpenDoor(this, m_vehicleDoor, static_cast<uint32_t>(m_vehicleAnim->animId),
                                 PedDoor_AnimLength(m_vehicleAnim) > 0.0f
                                     ? m_vehicleAnim->currentTime / PedDoor_AnimLength(m_vehicleAnim)
                                     : 0.0f);
    m_pedFlags.inAir = 0;
    PlaceAtVehicleDoor(0);
    // Lifting a fallen bike: nothing more until the ped has it in hand.
    CBike* bike = PedDoor_IsBike(vehicle) ? dynamic_cast<CBike*>(vehicle) : nullptr;
    if (bike && bike->GetStatus() == VEHICLE_STATUS_ABANDONED) {
        const CAnimBlendAssociation* anim = PedDoor_VehicleAnim(this);
        if (!(bike->m_bikeFlags & BIKE_FLAG_PICKED_UP) && anim && anim->animId >= kAnimBikePickupR &&
            anim->animId <= kAnimBikePullupL) {
            // The ped waits out this frame as well; from the next one the flag lets the steps
            // below run.
            if (anim->currentTime > kBikePickUpHoldTime)
                bike->m_bikeFlags |= BIKE_FLAG_PICKED_UP;
            return;
        }
    }
    // The push off a bike is heard as its animation passes 0.4 s.
    if (m_state == PED_STATE_CARJACK && PedDoor_VehicleAnim(this)) {
        const CAnimBlendAssociation* anim = m_vehicleAnim;
        // True in the single frame that passes 0.4 s, so the sound is queued once: 0.42 with a
        // step of 0.03 came from 0.39, while the next frame at 0.45 came from 0.42.
        const bool crossed = anim->currentTime > 0.4f && anim->currentTime - anim->timeStep <= 0.4f;
        int32_t sound = -1;
        if (anim->animId == kAnimBikeKickOff)
            sound = kSoundBikeKick;
        else if (anim->animId == kAnimBikeElbowR || anim->animId == kAnimBikeElbowL)
            sound = kSoundBikeElbow;
        if (crossed && sound >= 0)
            DMAudio::Instance().QueueEntitySound(m_audioEntity, sound, 3.0f);
    }
}

void CPed::ProcessExitingVehicle()
{
    CVehicle* vehicle = m_vehicle;
    if (!vehicle)
        return;
    const bool bike = PedDoor_IsBike(vehicle);
    CAnimBlendAssociation* anim = PedDoor_VehicleAnim(this);
    if (!anim) {
        // A jump off a bike whose package lacks the jump: thrown off now.
        if (m_inVehicle && bike && (m_vehicleDoor == kDoorBikeJumpPillion || m_vehicleDoor == kDoorBikeJumpRider)) {
            CBike::KnockOffRider(vehicle, kBikeJumpOffCause, kBikeJumpOffSide, this, false);
            return;
        }
        // A roll-out still playing after the exit let go of it.
        if (m_inVehicle && PedDoor_IsCar(vehicle)) {
            rw::Clump* clump = PedDoor_Clump(this);
            for (const uint32_t roll : {kAnimCarRolloutLeft, kAnimCarRolloutRight}) {
                if (clump && RpAnimBlendClumpGetAssociation(clump, roll)) {
                    CAutomobile::RolloutExit(vehicle, kCarRolloutCause, PedDoor_RolloutDoor(roll), this);
                    return;
                }
            }
        }
        PlaceAtVehicleDoor(0);
        return;
    }
    // t in seconds; the door follows the animation's share played.
    const uint32_t c = static_cast<uint32_t>(anim->animId);
    const float t = anim->currentTime;
    const float T = PedDoor_AnimLength(anim);
    if (c == kAnimBikeJumpOff) {
        if (t > 0.35f && bike)
            CBike::KnockOffRider(vehicle, kBikeJumpOffCause, kBikeJumpOffSide, this, false);
        else
            PlaceAtVehicleDoor(3);
        return;
    }
    if (c == kAnimCarRolloutLeft || c == kAnimCarRolloutRight) {
        // The roll-out is held only for its first 0.07 s; then RolloutExit takes over.
        if (t > 0.07f && PedDoor_IsCar(vehicle))
            CAutomobile::RolloutExit(vehicle, kCarRolloutCause, PedDoor_RolloutDoor(c), this);
        else
            PlaceAtVehicleDoor(3);
        return;
    }
    vehicle->ProcessOpenDoor(this, m_vehicleDoor, c, T > 0.0f ? t / T : 0.0f);
    // From 0.3 s on the ped may drop to the ground. Animations 93 and 133, an overturned vehicle
    // and model index -2 let him drop from the start.
    const bool fall = vehicle->GetMatrix().at.z <= -0.8f || t > 0.3f || c == 93 || c == 133 || vehicle->m_modelIndex == -2;
    PlaceAtVehicleDoor(fall ? 1 : 0);
    // Only a ped still getting out knocks others over; the calls above may have changed his state.
    if (m_state != PED_STATE_EXIT_CAR)
        return;
    for (uint16_t i = 0; i < m_nearbyPedCount; ++i) {
        // The first ped found within 0.2 units settles it and no further ones are looked at. A
        // player in the way is spared unless this ped is out to kill, and nobody is knocked down
        // before 0.4 s.
        CPed* other = m_nearbyPeds[i];
        if (!other || DoorGround2(other->GetPosition(), GetPosition()) >= 0.04f)
            continue;
        if (other->IsPlayer() && m_objective != kDoorKillOnFoot && m_objective != kDoorKillAnyMeans)
            return;
        if (t > 0.4f && other->CanAct())
            other->KnockDown(1000, 25, true);
        return;
    }
}

void CPed::ProcessDraggedOutOfVehicle()
{
    CVehicle* vehicle = m_vehicle;
    if (!vehicle)
        return;
    const bool bike = PedDoor_IsBike(vehicle);
    // The first frame of being dragged out: pick the animation by door and by low or normal car,
    // and start it. Later frames find it running and go on below.
    if (!PedDoor_VehicleAnim(this)) {
        if (rw::Clump* clump = PedDoor_Clump(this))
            CAnimManager::BlendAnimation(clump, m_animGroup, 3, 1000.0f);
        const bool low = PedDoor_IsLow(vehicle);
        uint32_t anim = 0;
        if (m_vehicleDoor == kDoorRF || m_vehicleDoor == kDoorRR)
            anim = low ? 73 : 72;
        else if (m_vehicleDoor == kDoorLF && m_pedFlags.a44)
            anim = 77;
        else if (m_vehicleDoor == kDoorLF || m_vehicleDoor == kDoorLR)
            anim = low ? 75 : 74;
        // A rider is hit off the bike ("BIKEs_hit" of the bike's group).
        if (bike)
            PedDoor_StartAnim(this, PedDoor_BikeGroup(vehicle), kAnimBikeHit, 4.0f, OnExitVehicleAnimFinished);
        else if (anim)
            PedDoor_StartAnim(this, 0, anim, 4.0f, OnExitVehicleAnimFinished);
        // If the animation was missing, the exit callback has already run inside PedDoor_StartAnim
        // and the ped may have no vehicle any more.
        if (m_vehicle)
            PlaceAtVehicleDoor(bike ? 3 : 0);
        return;
    }
    const float t = m_vehicleAnim->currentTime;  // seconds
    if (m_vehicleAnim->animId == kAnimBikeHit) {
        PlaceAtVehicleDoor(3);
    } else if (t > 1.4f) {
        // After 1.4 s the ped keeps his own position and is no longer tied to the door, which may
        // move away with the vehicle.
        PlaceAtVehicleDoor(2);
    } else {
        m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
        PlaceAtVehicleDoor(0);
    }
    // The door is driven by time rather than by an animation: 5 * t reaches 1 after 0.2 s. Placing
    // the ped doesn't guarantee the vehicle, hence the second test.
    if (m_objective == 38 && m_vehicle)
        m_vehicle->ProcessOpenDoor(this, m_vehicleDoor, kNoAnim, 5.0f * t);
}

void CPed::BlendOutVehicleAnims()
{
    rw::Clump* clump = PedDoor_Clump(this);
    CAnimBlendClumpData* data = clump ? RpAnimBlendClumpGetData(clump) : nullptr;
    if (!data)
        return;
    for (CAnimBlendAssociation* a = CAnimBlendAssociation::FromLink(data->link.next); a; a = a->GetNext()) {
        const int32_t id = a->animId;
        // Counts as a vehicle animation by flag, by being the recorded one or by its id range.
        // m_vehicleAnim is only compared here, so a stale pointer does no harm.
        const bool vehicleAnim = (a->flags & 0x2000) || a == m_vehicleAnim || (id >= 72 && id <= 140) ||
                                 (id >= 200 && id <= 226);
        if (!vehicleAnim)
            continue;
        // The large negative delta takes the weight to zero almost at once, and the flag has the
        // association deleted then. Nothing is removed inside this loop, so walking the list stays
        // valid.
        a->flags |= ASSOC_DELETEFADEDOUT;
        a->blendDelta = -1000.0f;
    }
}

// The world's pass after physics: the ped states held at a door.
bool PedVehicleDoors_PlaceAtDoor(CPed* ped)
{
    // True means the ped was handled by a door step this frame, false that he isn't held at a
    // door.
    switch (ped->m_state) {
    case PED_STATE_CARJACK:
    case PED_STATE_ENTER_CAR:
        // Already seated although the state hasn't changed yet: he is not to be pulled back to the
        // door.
        if (ped->m_inVehicle)
            return false;
        ped->ProcessEnteringVehicle();
        return true;
    case PED_STATE_EXIT_CAR: ped->ProcessExitingVehicle(); return true;
    case PED_STATE_DRAG_FROM_CAR: ped->ProcessDraggedOutOfVehicle(); return true;
    default: break;
    }
    // The vehicle vanished with the ped inside; he is marked as outside again and his partial
    // animations, such as sitting, are faded out.
    if (ped->m_inVehicle && !ped->m_vehicle) {
        ped->m_inVehicle = 0;
        if (rw::Clump* clump = PedDoor_Clump(ped))
            RpAnimBlendClumpSetBlendDeltas(clump, ASSOC_PARTIAL, -1000.0f);
    }
    return false;
}
