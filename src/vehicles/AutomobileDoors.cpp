// The car's hinged parts posed on its model's frames, the component queries of the
// vehicle interface and the collision model of its wheels.
//  1. Components: world position, presence, rotation
//  2. Opening a door and following a ped's door animation
//  3. Door queries the ped code asks, and a ped rolled out of the car
//  4. Loose doors swinging, all doors at once
//  5. The wheels' collision model

#include <cmath>
#include <cstdio>

#include "src/animation/AnimManager.h"
#include "src/audio/DMAudio.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/peds/Ped.h"
#include "src/rw/EntityVisibility.h"
#include "src/vehicles/Automobile.h"
#include "src/peds/PedVehicleDoors.h"
#include "src/world/World.h"
#include "streaming/ColPoint.h"
#include "src/world/Object.h"

namespace {


// Poses a car's hinged parts by turning model frames to match their CDoor hinges, and answers
// queries about doors, components and the space beside them. Ped animations reach a hinge through
// ProcessOpenDoor and whole-car opening or closing through DoorsSetAll; both end in OpenDoor,
// which moves the hinge, updates draw flags and sounds, then poses the frame. Loose doors take
// another path, where the hinge moves itself and is posed afterwards. Hinge angles and damage
// status are shared state: a missing door counts as ready and fully open, and the animation and
// all-door paths skip it. The wheel collision builder stands apart and only reads frames and model
// data.
enum : int32_t {
    kRolloutCauseJump = 55,
    kRolloutIdleStance = 3,
    kRolloutFallOther = 13,
};

enum : int32_t {
    kDoorStatusSwinging = 2,
    kDoorStatusMissing = 3,
    // Sound ids are these bases plus the door index, so door 2 shuts with sound 2 and opens with
    // sound 8. With six doors the shut ids end at 5, just below the first open id.
    kDoorSoundShutBase = 0,  // + door index
    kDoorSoundOpenBase = 6,  // + door index
    kDoorWheelSurface = 23,
    kDoorWheelColSpheres = 6,
};

constexpr float kDoorDegToRad = 3.14159265f / 180.0f;
constexpr float kDoorBonnetFlyOffSpeed = 0.4f;

// Door position (node 8 to 11) to door index; -1 for other positions.
int32_t DoorIndexAtPosition(int32_t position)
{
    switch (position) {
    case CAR_DOOR_RF: return 3;
    case CAR_DOOR_RR: return 5;
    case CAR_DOOR_LF: return 2;
    case CAR_DOOR_LR: return 4;
    // Callers treat -1 differently: the position queries answer false, while ProcessOpenDoor falls
    // back to door 3.
    default: return -1;
    }
}

// The bit a ped getting in through the door sets in m_doorsEntering.
uint8_t DoorEnteringBit(int32_t door)
{
    static constexpr uint8_t kBits[kCarDoors] = {0, 0, 1, 4, 2, 8};
    return door >= 0 && door < kCarDoors ? kBits[door] : 0;
}

bool DoorIndexValid(int32_t door) { return door >= 0 && door < kCarDoors; }

// Casts each object on the frame to an atomic, so it must only be used on frames that carry
// atomics. Returning the object keeps RwFrameForAllObjects going; a null return would stop it at
// the first one.
rw::Object* DoorSetAtomicFlagCb(rw::Object* object, void* bits)
{
    EntityVisibility_SetAtomicFlag(reinterpret_cast<RpAtomic*>(object), *static_cast<uint32_t*>(bits));
    return object;
}

rw::Object* DoorClearAtomicFlagCb(rw::Object* object, void* bits)
{
    EntityVisibility_ClearAtomicFlag(reinterpret_cast<RpAtomic*>(object), *static_cast<uint32_t*>(bits));
    return object;
}

void DoorSetFrameAtomicsFlag(rw::Frame* frame, uint32_t bits, bool on)
{
    // The callbacks get the address of the local parameter, which is enough because the walk
    // finishes before this function returns.
    RwFrameForAllObjects(frame, on ? DoorSetAtomicFlagCb : DoorClearAtomicFlagCb, &bits);
}

// Rotation by three angles in radians, keeping the frame's position.
void DoorSetFrameRotation(rw::Frame* frame, float x, float y, float z)
{
    CMatrix m(RwFrameGetMatrix(frame), false);
    // The position is saved and put back around SetRotate, so the part turns about its own pivot
    // instead of moving. UpdateRW then writes the result to the frame's matrix, and
    // RwFrameUpdateObjects marks the frame so that its world matrix is recalculated.
    const CVector position = m.position;
    m.SetRotate(x, y, z);
    m.position = position;
    m.UpdateRW();
    RwFrameUpdateObjects(frame);
}

// Only the hinge's own axis gets its angle and the other two stay zero, so the pose replaces the
// frame's earlier rotation rather than adding to it. An axis outside 0 to 2 leaves the part
// unrotated.
void DoorPoseFrame(rw::Frame* frame, const CDoor& door)
{
    float angles[3] = {0.0f, 0.0f, 0.0f};
    if (door.m_axis >= 0 && door.m_axis < 3)
        angles[door.m_axis] = door.m_angle;
    DoorSetFrameRotation(frame, angles[0], angles[1], angles[2]);
}

// The window of animation time in which a ped's animation moves the door.
struct DoorAnimWindow
{
    // Start and end are on the same scale as the time given to ProcessOpenDoor. The door travels
    // its full range between them, towards open or shut as the flag says.
    float start;
    float end;
    bool opening;
};

// The windows of an animation id (at most two); the count, 0 for animations that move
// no door. Id 98, 99 (open at once) and 199 (follow the time) are handled apart.
int32_t DoorAnimWindows(uint32_t anim, DoorAnimWindow* out)
{
    switch (anim) {
    case 76: case 80: case 96: out[0] = {0.41f, 0.89f, true}; return 1;
    case 86: case 87: case 102: case 103: out[0] = {0.2f, 0.45f, false}; return 1;
    case 88: case 89:
        // These clips open the door and then shut it. The windows must stay in time order, because
        // ProcessOpenDoor searches from the last one backwards.
        out[0] = {0.1f, 0.6f, true};
        out[1] = {0.6f, 0.95f, false};
        return 2;
    case 91: case 92: case 131: case 132: out[0] = {0.06f, 0.43f, true}; return 1;
    case 93: case 133: out[0] = {0.1f, 0.23f, false}; return 1;
    case 200: case 204: out[0] = {0.37f, 0.55f, true}; return 1;
    case 202: case 206: out[0] = {0.5f, 0.8f, false}; return 1;
    case 203: case 207: out[0] = {0.5f, 0.6f, true}; return 1;
    case 208: case 209: out[0] = {0.66f, 0.8f, true}; return 1;
    case 212: out[0] = {0.0f, 0.3f, true}; return 1;
    default: return 0;
    }
}

}  // namespace

// 1. Components ----------------------------------------------------------------------

void CAutomobile::GetComponentWorldPosition(int32_t node, CVector& out)
{
    // With a bad or absent node the function returns without touching out, so the caller keeps
    // whatever was in it.
    rw::Frame* frame = node >= 0 && node < kCarNumNodes ? m_frames[node] : nullptr;
    if (!frame) {
        std::printf("CarNode missing: %d %d\n", static_cast<int>(m_modelIndex), static_cast<int>(node));
        return;
    }
    // The world matrix includes the parent frames, unlike the frame's own matrix, which is
    // relative to its parent.
    const RwMatrix* ltm = RwFrameGetLTM(frame);
    out = CVector(ltm->pos.x, ltm->pos.y, ltm->pos.z);
}

bool CAutomobile::IsComponentPresent(int32_t node)
{
    return node >= 0 && node < kCarNumNodes && m_frames[node] != nullptr;
}

// Takes degrees, so 90 becomes about 1.571 radians. The angles are absolute and replace the
// earlier rotation; an absent node is ignored.
void CAutomobile::SetComponentRotation(int32_t node, float x, float y, float z)
{
    if (IsComponentPresent(node))
        DoorSetFrameRotation(m_frames[node], x * kDoorDegToRad, y * kDoorDegToRad, z * kDoorDegToRad);
}

// 2. Opening a door ------------------------------------------------------------------

void CAutomobile::OpenDoor(CPed* /*ped*/, int32_t node, int32_t door, float ratio, bool sound)
{
    if (!IsComponentPresent(node) || !DoorIndexValid(door))
        return;
    rw::Frame* frame = m_frames[node];
    CDoor& hinge = m_doors[door];
    // Read before the hinge moves, since both the draw flag and the choice of sound depend on the
    // change from shut to open or back.
    const bool wasClosed = hinge.IsClosed();
    // A shut door is drawn only from the side it faces; an open one from everywhere.
    if (wasClosed)
        DoorSetFrameAtomicsFlag(frame, VISIBILITY_NO_FACING_TEST, false);
    hinge.Open(ratio);
    // A door that was shut and stays shut gets neither the flag nor a sound, so repeated calls
    // with ratio 0 stay silent.
    if (wasClosed && hinge.m_angle != hinge.GetShutAngle()) {
        DoorSetFrameAtomicsFlag(frame, VISIBILITY_NO_FACING_TEST, true);
        if (sound)
            DMAudio::Instance().QueueEntitySound(m_audioEntity, kDoorSoundOpenBase + door, 0.0f);
    }
    // Shutting an open door also latches a loose one: its status goes from swinging to 0, and
    // ProcessSwingingDoor then leaves it alone.
    if (ratio == 0.0f && !wasClosed) {
        if (m_damage.GetDoorStatus(door) == kDoorStatusSwinging)
            m_damage.SetDoorStatus(door, 0);
        if (sound)
            DMAudio::Instance().QueueEntitySound(m_audioEntity, kDoorSoundShutBase + door, 0.0f);
    }
    DoorPoseFrame(frame, hinge);
}

void CAutomobile::ProcessOpenDoor(CPed* ped, uint32_t node, uint32_t anim, float time)
{
    int32_t door = DoorIndexAtPosition(static_cast<int32_t>(node));
    // A node that is not one of the four door positions drives hinge 3, but the frame posed is
    // still that of the node passed in.
    if (door < 0)
        door = 3;
    if (IsDoorMissing(door))
        return;
    const int32_t frameNode = static_cast<int32_t>(node);
    if (anim == 98 || anim == 99) {
        OpenDoor(ped, frameNode, door, 1.0f, true);
        return;
    }
    if (anim == 199) {
        // Here the time itself is the open ratio, so 0.25 means a quarter open.
        OpenDoor(ped, frameNode, door, time, true);
        return;
    }
    DoorAnimWindow windows[2];
    const int32_t count = DoorAnimWindows(anim, windows);
    // The last window the time has reached decides.
    for (int32_t i = count - 1; i >= 0; --i) {
        const DoorAnimWindow& w = windows[i];
        if (time < w.start)
            continue;
        // Past the window the door is put at its end position, even if no call landed inside the
        // window. Later calls repeat this without a new sound, because the door is already there.
        if (time > w.end) {
            OpenDoor(ped, frameNode, door, w.opening ? 1.0f : 0.0f, true);
            return;
        }
        // For animation 88 at time 0.35, along is 0.25 / 0.5 = 0.5, so the door goes to half open.
        // At 0.7 the shutting window applies: along is 0.1 / 0.35, about 0.29, and the target is
        // about 0.71.
        const float along = (time - w.start) / (w.end - w.start);
        const float current = m_doors[door].GetOpenRatio();
        // The door only moves in the window's direction. One already further open is not pulled
        // back by an opening clip, nor is one nearly shut pushed out again by a closing clip.
        if (w.opening && along > current)
            OpenDoor(ped, frameNode, door, along, true);
        else if (!w.opening && 1.0f - along < current)
            OpenDoor(ped, frameNode, door, 1.0f - along, true);
        return;
    }
}

// 3. Door queries ----------------------------------------------------------------------

bool CAutomobile::IsDoorReady(int32_t door)
{
    if (!DoorIndexValid(door))
        return false;
    if (m_doors[door].IsClosed() || IsDoorMissing(door))
        return true;
    // A side door standing open is ready only while no ped is getting in through it. Doors 0 and 1
    // have no entering bit and are ready whatever their state.
    if (door >= 2)
        return (m_doorsEntering & DoorEnteringBit(door)) == 0;
    return true;
}

bool CAutomobile::IsDoorFullyOpen(int32_t door)
{
    if (!DoorIndexValid(door))
        return false;
    return m_doors[door].IsFullyOpen() || IsDoorMissing(door);
}

bool CAutomobile::IsDoorClosed(int32_t door)
{
    return DoorIndexValid(door) && m_doors[door].IsClosed();
}

// An index out of range answers false, meaning not missing, so a false result does not prove that
// the door exists.
bool CAutomobile::IsDoorMissing(int32_t door)
{
    return DoorIndexValid(door) && m_damage.GetDoorStatus(door) == kDoorStatusMissing;
}

bool CAutomobile::IsDoorReadyAtPosition(int32_t position)
{
    const int32_t door = DoorIndexAtPosition(position);
    return door >= 0 && IsDoorReady(door);
}

bool CAutomobile::IsDoorMissingAtPosition(int32_t position)
{
    const int32_t door = DoorIndexAtPosition(position);
    return door >= 0 && IsDoorMissing(door);
}

bool CAutomobile::IsOpenTopCar()
{
    return (m_modelIndex == 480 || m_modelIndex == 439) && m_extras[0] != 0 && m_extras[1] != 0;
}

uint8_t CAutomobile::GetDoorStatus(int32_t door) const { return m_damage.GetDoorStatus(door); }

void CAutomobile::SetDoorStatus(int32_t door, uint8_t status)
{
    if (DoorIndexValid(door))
        m_damage.SetDoorStatus(door, status);
}

uint8_t CAutomobile::GetEngineStatus() const { return m_damage.GetEngineStatus(); }

// Room for a ped at a door position: the way from the seat to a little beyond the door's
// standing point is clear, nothing else stands there, and there is ground below and
// headroom above it.
bool CAutomobile::IsRoomForPedAtDoor(int32_t position, CPed* /*ped*/)
{
    if (position < CAR_DOOR_RF || position > CAR_DOOR_LR)
        return false;
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(m_modelIndex);
    const CVehicleModelInfo* model =
        info && info->m_type == MITYPE_VEHICLE ? static_cast<const CVehicleModelInfo*>(info) : nullptr;
    const bool front = position == CAR_DOOR_RF || position == CAR_DOOR_LF;
    const bool left = position == CAR_DOOR_LF || position == CAR_DOOR_LR;
    // The model stores one seat position per row, and the left one is its mirror image in x.
    // Without vehicle model data the line starts from the car's origin.
    CVector seat = model ? model->m_dummyPositions[front ? 4 : 5] : CVector(0.0f, 0.0f, 0.0f);
    if (left)
        seat.x = -seat.x;
    CVector s = MultiplyMatrixVector(GetMatrix(), seat);
    CVector d = GetVehicleDoorPosition(this, static_cast<uint32_t>(position));
    // When the car lies on its roof both points are raised by half a unit before testing.
    if (GetMatrix().at.z < 0.0f) {
        s.z += 0.5f;
        d.z += 0.5f;
    }
    const CVector along = d - s;
    const float length = along.Magnitude();
    // The line runs 0.6 past the door point: a length of 1.0 is scaled by 1.6. When seat and door
    // coincide the length is zero, and the door point is used to avoid dividing by it.
    const CVector e = length > 0.0f ? s + along * ((length + 0.6f) / length) : d;
    if (!CWorld::IsLineOfSightClear(s, e, true, false, false, true, false, false, false))
        return false;
    const CVector above = d + CVector(0.0f, 0.0f, 0.5f);
    // Passing this keeps the car itself from counting as the obstacle beside its own door.
    if (CWorld::TestSphereAgainstWorld(above, 0.6f, this, true, true, false, true, false, false))
        return false;
    CColPoint point;
    CEntity* hit = nullptr;
    bool ceiling = false;
    float ceilingZ = 0.0f;
    if (CWorld::ProcessVerticalLine(above, 1000.0f, point, hit, true, true, false, true, true, false, nullptr)) {
        ceiling = true;
        ceilingZ = point.point.z;
        // With the door point at height 10, above is at 10.5, so a surface between 10.5 and 11.1
        // leaves too little headroom. A higher one is kept for the comparison with the ground
        // below.
        if (ceilingZ > above.z && ceilingZ < above.z + 0.6f)
            return false;
    }
    hit = nullptr;
    if (!CWorld::ProcessVerticalLine(above, -1000.0f, point, hit, true, true, false, true, true, false, nullptr))
        return false;
    return !ceiling || point.point.z <= ceilingZ;
}

void CAutomobile::RolloutExit(CVehicle* car, uint32_t cause, uint32_t door, CPed* ped)
{
    // Nothing happens unless the ped is still in this very car, so a late call cannot move a ped
    // that has since left or changed vehicles.
    if (!car || !ped || ped->m_vehicle != car)
        return;
    ped->m_vehicleDoor = static_cast<uint16_t>(door);
    if (ped->m_state == PED_STATE_FOLLOW_PATH)
        ped->ClearFollowPath();
    ped->m_state = PED_STATE_IDLE;
    if (rw::Clump* clump = PedDoor_Clump(ped))
        CAnimManager::BlendAnimation(clump, ped->m_animGroup, kRolloutIdleStance, 100.0f);

    // Out on the ground at the door; the leaving step moves it clear when that spot is blocked.
    CVector at = GetVehicleDoorPosition(car, door);
    // Where no ground is found the ped keeps its own height and takes only x and y from the door.
    if (!PlacePointOnGround(at))
        at.z = ped->GetPosition().z;
    ped->SetPosition(at);
    const CVector carSpeed = car->m_moveSpeed;
    ped->FinishExitingVehicle();
    ped->SetMoveState(PED_MOVE_STILL);

    // Facing the way the car points, turned round when it lies on its roof.
    const float heading = car->GetHeadingForLeavingPed();
    // Current and target heading are set together so the ped does not start turning. The matrix is
    // rotated in place, which keeps the position chosen above.
    ped->m_heading = ped->m_targetHeading = heading;
    ped->GetMatrix().SetRotateZKeepPos(heading);

    // Causes 0 and 55 carry the car's speed over to the ped, set after the exit has finished. Any
    // other cause knocks the ped down with fall 13 and does not hand over the speed.
    if (cause == 0 || cause == kRolloutCauseJump) {
        ped->m_moveSpeed = carSpeed;
        // Down without a fall of its own: the roll-out plays on and the ped gets up after it.
        if (cause == kRolloutCauseJump)
            ped->KnockDown(1000, kNoAnim, false);
    } else {
        ped->KnockDown(1000, kRolloutFallOther, false);
    }
    ped->m_leftVehicleTime = CTimer::GetTimeInMilliseconds();
}

// 4. Loose doors, all doors ------------------------------------------------------------

void CAutomobile::ProcessSwingingDoor(int32_t node, int32_t door)
{
    if (!DoorIndexValid(door) || m_damage.GetDoorStatus(door) != kDoorStatusSwinging || !IsComponentPresent(node))
        return;
    CDoor& hinge = m_doors[door];
    // The hinge is advanced before the frame is posed, so the drawn angle is this step's and not
    // the last one's.
    hinge.Process(*this);
    DoorPoseFrame(m_frames[node], hinge);

    // Only door 0 can tear off here, and only at forward speed: up is the car's forward axis, so
    // reversing gives a negative product and never passes the limit.
    if (door != 0 || hinge.m_state != 1 || DotProduct(m_moveSpeed, m_matrix.up) <= kDoorBonnetFlyOffSpeed)
        return;
    CObject* part = SpawnFlyingComponent(CAR_BONNET, 3);
    // The bonnet leaves the car even when no flying part could be spawned, which is why part is
    // tested afterwards.
    DetachBonnet();
    if (part) {
        const float side = (GetRandomNumber() & 1) ? 0.1f : -0.1f;
        // At forward speed 0.5 the part keeps 0.2 of it, gains 0.5 upwards and drifts 0.1 to a
        // random side. It falls behind the car while rising, and the turn force makes it tumble.
        part->m_moveSpeed = m_moveSpeed * 0.4f + m_matrix.right * side + m_matrix.at * 0.5f;
        part->ApplyTurnForce(m_matrix.at * 10.0f, m_matrix.up);
    }
}

namespace {

// Door 2, and doors 3 to 5 as far as the model has doors, to one ratio.
void DoorsSetAll(CAutomobile& car, float ratio)
{
    struct DoorNode
    {
        // minDoors is the lowest door count at which the entry is used: a two-door model gets
        // doors 2 and 3, one with three or more gets all four. OpenDoor ignores entries whose node
        // has no frame.
        int32_t door, node, minDoors;
    };
    static constexpr DoorNode kDoorNodes[] = {{2, CAR_DOOR_LF, 0}, {3, CAR_DOOR_RF, 2}, {4, CAR_DOOR_LR, 3},
                                              {5, CAR_DOOR_RR, 3}};
    const CBaseModelInfo* base = CModelInfo::GetModelInfo(car.m_modelIndex);
    // Without vehicle model data the count is 0, which leaves only door 2 to be moved.
    const int32_t doors =
        base && base->m_type == MITYPE_VEHICLE ? static_cast<const CVehicleModelInfo*>(base)->m_numDoors : 0;
    for (const DoorNode& d : kDoorNodes)
        if (doors >= d.minDoors && !car.IsDoorMissing(d.door))
            car.OpenDoor(nullptr, d.node, d.door, ratio, true);
}

}  // namespace

void CAutomobile::CloseAllDoors() { DoorsSetAll(*this, 0.0f); }

void CAutomobile::OpenAllDoors() { DoorsSetAll(*this, 1.0f); }

// 5. The wheels' collision model ---------------------------------------------------------

bool CAutomobile::BuildWheelColModel(CColModel* model, bool /*withTyres*/)
{
    const int32_t kind = GetVehicleKind();
    if (!model || kind == VEHICLE_KIND_HELI || kind == VEHICLE_KIND_PLANE)
        return false;
    const CBaseModelInfo* base = CModelInfo::GetModelInfo(m_modelIndex);
    const CColModel* own = GetColModel();
    if (!base || base->m_type != MITYPE_VEHICLE || !own || !model->spheres)
        return false;
    const CVehicleModelInfo* info = static_cast<const CVehicleModelInfo*>(base);
    model->boundingSphere = own->boundingSphere;
    model->boundingBox = own->boundingBox;

    struct WheelSphere
    {
        int32_t node;
        uint8_t piece;
        bool front;
    };
    // The middle wheels come last so that a count of 4 leaves them out. They share pieces 15 and
    // 16 with the rear wheels, so a hit on either reports the same piece.
    static constexpr WheelSphere kWheels[kDoorWheelColSpheres] = {
        {CAR_WHEEL_LF, 13, true},   {CAR_WHEEL_LB, 15, false}, {CAR_WHEEL_RF, 14, true},
        {CAR_WHEEL_RB, 16, false},  {CAR_WHEEL_LM, 15, false}, {CAR_WHEEL_RM, 16, false},
    };
    // Both middle frames are needed; a car with just one is treated as four-wheeled.
    const bool middle = m_frames[CAR_WHEEL_LM] && m_frames[CAR_WHEEL_RM];
    const int32_t count = middle ? 6 : 4;
    for (int32_t i = 0; i < count; ++i) {
        const WheelSphere& w = kWheels[i];
        CVector at(0.0f, 0.0f, 0.0f);
        if (rw::Frame* frame = m_frames[w.node])
            at = CVector(frame->matrix.pos.x, frame->matrix.pos.y, frame->matrix.pos.z);
        // The wheel scale is a diameter, so 0.7 gives a radius of 0.35. Middle wheels use the rear
        // scale.
        const float radius = (w.front ? info->m_wheelScale : info->m_wheelScale2) * 0.5f;
        model->spheres[i].Set(radius, at, kDoorWheelSurface, w.piece);
    }
    model->numSpheres = static_cast<int16_t>(count);
    return true;
}
