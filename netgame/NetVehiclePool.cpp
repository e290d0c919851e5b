// The server's vehicles: the record read with its bounds, the vehicle made from it and
// placed, destroyed again, kept proof against local damage while others own it, and
// moved by the sync records of the players who drive or push them.
//  1. The record
//  2. Making and destroying vehicles
//  3. Per frame
//  4. Sync records applied to vehicles
#include "netgame/NetVehiclePool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "netgame/NetGame.h"
#include "netgame/NetGameServices.h"
#include "netgame/NetLocalPlayer.h"
#include "netgame/NetPlayerPool.h"
#include "netgame/NetRanges.h"
#include "netgame/SyncRecords.h"
#include "src/audio/DMAudio.h"
#include "src/core/CountedLogLine.h"
#include "src/core/DebugLog.h"
#include "src/core/PlayerInfo.h"
#include "netgame/NetTurn.h"
#include "src/core/Quaternion.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/peds/PlayerPed.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/Bike.h"
#include "src/vehicles/Boat.h"
#include "src/vehicles/MonsterTruck.h"
#include "src/vehicles/QuadBike.h"
#include "src/vehicles/Trailer.h"
#include "src/world/Building.h"
#include "src/world/World.h"
#include "streaming/Streaming.h"

// 1. The record ------------------------------------------------------------------------------

namespace {

// Reads little-endian numbers byte by byte, so odd offsets such as 125 need no alignment. It
// checks no bounds: the caller must have tested the record's length first.
struct NetVehicleRecordReader {
    const uint8_t* bytes;
    uint32_t U32(uint32_t at) const
    {
        // The top byte is made unsigned before its shift, since 0x80 or more shifted by 24 does
        // not fit a signed int. The bytes 01 02 00 00 give 513.
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    }
    uint16_t U16(uint32_t at) const { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }
    float F32(uint32_t at) const
    {
        const uint32_t bits = U32(at);
        float value;
        // Copies the bit pattern into the float; a cast would convert the integer's value instead.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
};

// The record's floats by offset, with their kinds.
struct NetVehicleRecordFloat {
    uint32_t at;
    const NetRange* range;
};
// Holds the offset of every float that NetVehicleRecord_Read takes. A float added to the reader
// needs a line here as well, or it goes into the game without a range check.
constexpr NetVehicleRecordFloat kNetVehicleRecordFloats[] = {
    {6, &kNetPlace},          {10, &kNetPlace},          {14, &kNetPlace},          {18, &kNetDegrees},
    {24, &kNetHealth},        {68, &kNetSuspensionForce}, {72, &kNetSuspensionBias}, {76, &kNetWheelSize},
    {80, &kNetTopSpeed},      {84, &kNetAcceleration},   {88, &kNetBraking},        {92, &kNetSteering},
    {112, &kNetWheelCamber},  {116, &kNetWheelCamber},   {125, &kNetWheelOffset},   {129, &kNetWheelOffset},
    {133, &kNetWheelWidth},   {137, &kNetWheelWidth},
};

}  // namespace

bool NetVehicleRecord_Read(const uint8_t* bytes, uint32_t length, NetVehicleRecord* out)
{
    // Only the exact length is accepted, because the reads below use fixed offsets and do not
    // check them.
    if (!bytes || length != NetVehicleRecord::kBytes) {
        DebugLog("[Error]: net game: vehicle record of %u bytes, not %u; refused\n", length, NetVehicleRecord::kBytes);
        return false;
    }
    const NetVehicleRecordReader in{bytes};
    // Filled locally and copied out at the very end, so a refused record leaves the caller's
    // struct untouched.
    NetVehicleRecord r;
    r.id = in.U16(0);
    if (r.id >= CNetVehiclePool::kSlots) {
        CountedLogLine("vehicle id beyond", "[Error]: net game: vehicle record for id %u beyond its pool; refused\n", r.id);
        return false;
    }
    // The floats are checked before any is stored; a single one out of its range refuses the
    // vehicle.
    for (const NetVehicleRecordFloat& f : kNetVehicleRecordFloats)
        if (!NetRange_Check("vehicle record", *f.range, in.F32(f.at)))
            return false;
    r.model = static_cast<int32_t>(in.U32(2));
    r.x = in.F32(6);
    r.y = in.F32(10);
    r.z = in.F32(14);
    r.headingDegrees = in.F32(18);
    r.colour1 = bytes[22];
    r.colour2 = bytes[23];
    r.health = in.F32(24);
    r.components[0] = in.U16(40);
    r.components[1] = in.U16(42);
    // Four values in a row, at offsets 52, 56, 60 and 64.
    for (int i = 0; i < 4; ++i)
        r.toner[i] = in.U32(52 + 4 * i);
    r.suspensionForce = in.F32(68);
    r.suspensionBias = in.F32(72);
    r.wheelSize = in.F32(76);
    r.maxVelocity = in.F32(80);
    r.engineAccel = in.F32(84);
    r.brakeDecel = in.F32(88);
    r.steeringLock = in.F32(92);
    r.headlightColour = in.U32(96);
    for (int i = 0; i < 3; ++i)
        r.neon[i] = in.U32(100 + 4 * i);
    r.wheelCamber[0] = in.F32(112);
    r.wheelCamber[1] = in.F32(116);
    r.lowTraction = bytes[124];
    r.wheelOffset[0] = in.F32(125);
    r.wheelOffset[1] = in.F32(129);
    r.wheelWidth[0] = in.F32(133);
    r.wheelWidth[1] = in.F32(137);
    // Offsets 141, 145, 149 and 153, directly behind the second wheel width.
    for (int i = 0; i < 4; ++i)
        r.materialColours[i] = in.U32(141 + 4 * i);
    r.hornSound = bytes[157];
    r.lightSequence = in.U32(158);
    r.hydraulics = bytes[166];
    r.serverFlag = bytes[167];
    // Read unsigned and then turned signed, so 0xFFFF becomes -1.
    r.engineSound = static_cast<int16_t>(in.U16(168));
    r.lightSequenceOverride = bytes[171];
    *out = r;
    return true;
}

// 2. Making and destroying vehicles ----------------------------------------------------------

namespace {

constexpr int kNetVehicleLoadAttempts = 999;
constexpr float kNetVehicleDegToRad = 3.1415927f / 180.0f;

bool NetVehicleLoadModel(int32_t model)
{
    // Asks again and flushes until the model is in, so the caller waits here. A model already
    // loaded skips the loop, and one that never arrives ends it after 999 rounds.
    for (int attempt = 0; attempt < kNetVehicleLoadAttempts && !CStreaming::IsLoaded(model); ++attempt) {
        CStreaming::RequestModel(model, 8);
        CStreaming::FlushRequests(false);
    }
    return CStreaming::IsLoaded(model);
}

// The proof flags the client keeps on vehicles that others own.
void NetVehicleSetProof(CVehicle* vehicle, bool on)
{
    const uint32_t bit = on ? 1 : 0;
    // The same five bits that the server's ped pool sets on an invulnerable ped. They are written
    // for both states, so a vehicle the player gets into loses them again.
    vehicle->m_flags.bit17 = bit;
    vehicle->m_flags.bit25 = bit;
    vehicle->m_flags.bit26 = bit;
    vehicle->m_flags.bit27 = bit;
    vehicle->m_flags.bit28 = bit;
}

// The vehicle the local ped sits in, null on foot.
CVehicle* NetVehicleOfLocalPed()
{
    CPlayerPed* ped = GetLocalPlayerPed();
    // The ped's vehicle pointer counts only while m_inVehicle is set.
    return ped && ped->m_inVehicle ? ped->m_vehicle : nullptr;
}

// NaN and infinity are kept out of the matrices and speeds, where they would spread through each
// later calculation.
bool NetVehicleFinite(const SyncVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

namespace {

CEntity* NetVehicleOfAttachment(uint16_t id)
{
    // Looks the pool up at each call, so it gives null while there is no net game rather than
    // using a stale pool.
    CNetVehiclePool* pool = pNetGame ? pNetGame->GetVehiclePool() : nullptr;
    return pool ? pool->GetAt(id) : nullptr;
}

}  // namespace

CNetVehiclePool::CNetVehiclePool()
{
    // The earlier lookup is kept so that the destructor can put it back once this pool is gone.
    savedAttachedVehicle = CBuilding::ms_attachedVehicle;
    CBuilding::ms_attachedVehicle = NetVehicleOfAttachment;
}

CNetVehiclePool::~CNetVehiclePool()
{
    // The vehicles go while the lookup is still this pool's; only then is the old one restored.
    for (uint32_t id = 0; id < kSlots; ++id)
        Delete(id);
    CBuilding::ms_attachedVehicle = savedAttachedVehicle;
}

uint16_t CNetVehiclePool::FindId(const CVehicle* vehicle) const
{
    // Without this test a null pointer would match the first empty slot and return its id.
    if (!vehicle)
        return kNoId;
    for (uint32_t id = 0; id < kSlots; ++id)
        if (slots[id] == vehicle)
            return static_cast<uint16_t>(id);
    return kNoId;
}

void CNetVehiclePool::Delete(uint32_t id)
{
    CVehicle* vehicle = GetAt(id);
    if (!vehicle)
        return;
    // Forgets the tuned vehicle with its slot, or the id would point at the next vehicle made
    // there.
    if (tuningVehicleId == id)
        tuningVehicleId = kNoId;
    // The world lets go of the vehicle and its render object is deleted before the destructor
    // runs.
    CWorld::Remove(vehicle);
    vehicle->DeleteRwObject();
    // The slot still names it while its destructor tells the players it goes.
    delete vehicle;
    slots[id] = nullptr;
}

void CNetVehiclePool::New(const NetVehicleRecord& record, NetGameServices& services, bool engineOff)
{
    const uint16_t id = record.id;
    if (id >= kSlots)
        return;
    char line[64];
    // The old vehicle goes before the model is even looked up, so a creation that fails further
    // down leaves the slot empty.
    if (slots[id]) {
        snprintf(line, sizeof line, "Warning: vehicle %u was not deleted", id);
        services.AddChatDebugMessage(line);
        Delete(id);
    }
    CBaseModelInfo* base = CModelInfo::GetModelInfo(record.model);
    // The type is tested here because the cast to CVehicleModelInfo below is unchecked.
    if (!base || base->m_type != MITYPE_VEHICLE) {
        snprintf(line, sizeof line, "Can't find vehicle %d", record.model);
        services.AddChatDebugMessage(line);
        return;
    }
    if (!NetVehicleLoadModel(record.model)) {
        snprintf(line, sizeof line, "Vehicle %d couldn't load in time", record.model);
        services.AddChatDebugMessage(line);
        return;
    }
    auto* info = static_cast<CVehicleModelInfo*>(base);
    // Bikes (parked on their stands), cars and the helicopters the car code drives, boats,
    // and the car's kinds. Planes are only drawn: no record makes one.
    CVehicle* vehicle = nullptr;
    // The model's type picks the class to build. The types that make nothing return from inside
    // the switch, so a null pointer after it means that the vehicle pool had no room.
    switch (info->m_vehicleType) {
    case VEHICLE_TYPE_BIKE:
        if (CBike* bike = new CBike(record.model, 1)) {
            bike->m_bikeFlags |= BIKE_FLAG_ON_STAND;
            vehicle = bike;
        }
        break;
    case VEHICLE_TYPE_CAR:
    case VEHICLE_TYPE_HELI:
        vehicle = new CAutomobile(record.model, 1, true);
        break;
    case VEHICLE_TYPE_BOAT:
        vehicle = new CBoat(record.model, 1);
        break;
    case VEHICLE_TYPE_TRAILER:
        vehicle = new CTrailer(record.model, 1);
        break;
    case VEHICLE_TYPE_QUAD:
        vehicle = new CQuadBike(record.model, 1);
        break;
    case VEHICLE_TYPE_MTRUCK:
        vehicle = new CMonsterTruck(record.model, 1);
        break;
    case VEHICLE_TYPE_PLANE:
        DebugLog("[Debug]: net game: vehicle %u of model %d not made: planes are only drawn\n", id, record.model);
        return;
    default:
        DebugLog("[Error]: net game: vehicle %u of model %d: vehicle type %d is not made by this client\n", id,
                 record.model, info->m_vehicleType);
        return;
    }
    if (!vehicle) {
        CountedLogLine("vehicle pool full", "[Error]: net game: the vehicle pool is full; vehicle %u not made\n", id);
        return;
    }
    // The slot is filled before the vehicle is set up, and nothing below this point gives up, so
    // it is not left half made.
    slots[id] = vehicle;
    vehicle->m_netVehicleId = static_cast<int16_t>(id);
    vehicle->SetStatus(VEHICLE_STATUS_ABANDONED);
    CMatrix& matrix = vehicle->GetMatrix();
    // The position is set before the heading, whose call keeps it.
    matrix.position = CVector(record.x, record.y, record.z);
    // Colours the table lacks would paint with nothing: the vehicle keeps its own.
    if (CVehicleModelInfo::IsKnownColour(record.colour1) && CVehicleModelInfo::IsKnownColour(record.colour2)) {
        // Both colours are taken together: if one is unknown, the vehicle keeps both of its own.
        vehicle->m_colour1 = record.colour1;
        vehicle->m_colour2 = record.colour2;
    } else {
        DebugLog("[Error]: net game: vehicle %u with colours %u and %u beyond the colour table's %d; kept\n", id,
                 record.colour1, record.colour2, CVehicleModelInfo::ms_numColours);
    }
    matrix.SetRotateZKeepPos(record.headingDegrees * kNetVehicleDegToRad);
    vehicle->m_health = record.health;
    // The matrix is passed on to the render side only after position and heading are both in.
    matrix.UpdateRW();
    vehicle->UpdateRwFrame();
    vehicle->m_driver = nullptr;
    vehicle->m_doorLock = CARLOCK_UNLOCKED;
    // Added to the world once it stands at its final place.
    CWorld::Add(vehicle);
    // Made parked, with nobody at the wheel: its engine starts as a driver takes the seat or
    // as the server starts it. With the server's setting it starts only by the server's call.
    vehicle->SetFlag(VEHICLE_FLAG_ENGINE_ON, false);
    if (engineOff)
        vehicle->SetFlag(VEHICLE_FLAG_THROTTLE_CUT, true);
}

// 3. Per frame -------------------------------------------------------------------------------

void CNetVehiclePool::Process(CNetGame& game)
{
    // Others' vehicles are theirs (or the server's) to damage.
    CVehicle* own = NetVehicleOfLocalPed();
    // Null unless the game is connected. The loop then still sets the proof flags but sends no
    // reports.
    CNetLocalPlayer* local =
        game.GetState() == NETSTATE_CONNECTED && game.GetPlayerPool() ? game.GetPlayerPool()->GetLocalPlayer() : nullptr;
    const uint32_t now = game.Now();
    int reports = 0;
    for (uint32_t id = 0; id < kSlots; ++id) {
        CVehicle* vehicle = slots[id];
        if (!vehicle)
            continue;
        // Set anew each frame, so changing vehicles is enough to move the protection from one to
        // the other.
        NetVehicleSetProof(vehicle, vehicle != own);
        // Leaves out the player's own vehicle and trains, and holds back the rest by a limit per
        // frame and a wait per vehicle. The unsigned difference survives the clock's wrap: now 5
        // and last 0xFFFFFFFB give 10.
        if (vehicle == own || !local || vehicle->m_vehicleType == VEHICLE_TYPE_TRAIN ||
            reports >= kUnoccupiedReportsPerFrame || now - lastUnoccupiedReport[id] <= kUnoccupiedReportMs)
            continue;
        if (local->ProcessUnoccupiedSync(game, vehicle)) {
            // The wait starts only after a report was really made; a vehicle with none is tried
            // again next frame. Low ids come first, and their wait then lets higher ids through.
            lastUnoccupiedReport[id] = now;
            ++reports;
        }
    }
}

// 4. Sync records applied to vehicles --------------------------------------------------------

namespace {

// The shape of the corrections: within tolerance nothing changes; beyond the jump limits
// the vehicle is placed; between them the move speed pulls it there by a share of the
// difference per axis.
struct NetVehicleCorrection {
    // Distances per axis, except pull, which is the share of the difference added to the speed.
    float tolerance, jumpXY, jumpZ, pull;
};
// An x difference of 2 adds 0.05 to the x speed; one of 7 is beyond 6 and places the vehicle.
constexpr NetVehicleCorrection kNetVehicleUnoccupiedCorrection{0.05f, 6.0f, 3.0f, 0.025f};
// Pulls harder and allows far less height: a z difference of 0.6 already places the vehicle, where
// the unoccupied limits would still pull.
constexpr NetVehicleCorrection kNetVehicleDriverCorrection{0.05f, 8.0f, 0.5f, 0.06f};

// True when the vehicle was placed (matrix position set in the copy).
bool NetVehiclePullTo(CVehicle* vehicle, CMatrix& matrix, const SyncVec3& target, const NetVehicleCorrection& c,
                      float startAbove)
{
    const CVector at = vehicle->GetMatrix().position;
    const float dx = std::fabs(target.x - at.x), dy = std::fabs(target.y - at.y), dz = std::fabs(target.z - at.z);
    // Nothing happens while all three axes lie within startAbove. Once one is beyond it, the other
    // axes are corrected too if they exceed the smaller tolerance.
    if (dx <= startAbove && dy <= startAbove && dz <= startAbove)
        return false;
    // One axis over its limit is enough to place the vehicle on all three.
    if (dx > c.jumpXY || dy > c.jumpXY || dz > c.jumpZ) {
        // Only the copy moves; the caller must still write it back with NetVehicleTakeMatrix. The
        // speed is left as it was.
        matrix.position = CVector(target.x, target.y, target.z);
        return true;
    }
    // The pull adds to the present speed, so a caller that wants the record's speed as the base
    // must set it beforehand.
    if (dx > c.tolerance)
        vehicle->m_moveSpeed.x += (target.x - at.x) * c.pull;
    if (dy > c.tolerance)
        vehicle->m_moveSpeed.y += (target.y - at.y) * c.pull;
    if (dz > c.tolerance)
        vehicle->m_moveSpeed.z += (target.z - at.z) * c.pull;
    return false;
}

void NetVehicleTakeMatrix(CVehicle* vehicle, const CMatrix& copy)
{
    CMatrix& matrix = vehicle->GetMatrix();
    // Takes the three rows and the position one by one, so whatever else the vehicle's matrix
    // holds stays its own. The render side is then brought up to date.
    matrix.right = copy.right;
    matrix.up = copy.up;
    matrix.at = copy.at;
    matrix.position = copy.position;
    matrix.UpdateRW();
    vehicle->UpdateRwFrame();
}

// The sync form of a rotation back into matrix rows: the sender negates w.
void NetVehicleRotationFromSync(const SyncQuat& q, CMatrix& matrix)
{
    // Negating w alone turns a unit quaternion into its inverse, so this undoes what the sender
    // did. Dropping the sign would turn the vehicle the opposite way.
    CQuaternion rotation(q.x, q.y, q.z, -q.w);
    rotation.Normalise();
    rotation.ToMatrix(matrix);
}

bool NetVehicleQuatFinite(const SyncQuat& q)
{
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

}  // namespace

void CNetVehiclePool::ApplyUnoccupiedSync(const NetUnoccupiedSync& record)
{
    // Id 0 is treated as no vehicle here, although the pool has a slot 0.
    CVehicle* vehicle = record.vehicleId == 0 ? nullptr : GetAt(record.vehicleId);
    if (!vehicle)
        return;
    // One bad number drops the whole record before anything on the vehicle has changed.
    if (!NetVehicleFinite(record.right) || !NetVehicleFinite(record.forward) || !NetVehicleFinite(record.position) ||
        !NetVehicleFinite(record.moveSpeed) || !NetVehicleFinite(record.turnSpeed))
        return;
    // Starts from the present matrix because the record brings only two of the rows; the third,
    // at, keeps its old value.
    CMatrix copy(vehicle->GetMatrix());
    copy.right = CVector(record.right.x, record.right.y, record.right.z);
    copy.up = CVector(record.forward.x, record.forward.y, record.forward.z);
    // The record's speeds go in before the pull, which adds its share on top of them.
    vehicle->m_moveSpeed = CVector(record.moveSpeed.x, record.moveSpeed.y, record.moveSpeed.z);
    vehicle->m_turnSpeed = CVector(record.turnSpeed.x, record.turnSpeed.y, record.turnSpeed.z);
    // Corrects only from 0.1 on: an offset of 0.08 is left alone, while 0.3 on x adds 0.0075 to
    // the x speed. The result is not needed, as a jump is already in the copy.
    NetVehiclePullTo(vehicle, copy, record.position, kNetVehicleUnoccupiedCorrection, 0.1f);
    NetVehicleTakeMatrix(vehicle, copy);
}

void CNetVehiclePool::ApplySoundState(uint16_t id, uint8_t soundState)
{
    CVehicle* vehicle = GetAt(id);
    if (!vehicle)
        return;
    vehicle->m_soundState = soundState;
    // The state is stored for any vehicle, but a sound is queued only for the one the local player
    // sits in: 20 for state 3 and 19 for other states but 0.
    if (soundState != 0 && vehicle == NetVehicleOfLocalPed())
        DMAudio::Instance().QueueEntitySound(vehicle->m_audioEntity, soundState == 3 ? 20 : 19, 1.0f);
}

bool NetVehicle_ApplyDriverRecord(CVehicle* vehicle, const NetDriverSync& record)
{
    // A refused record returns false, the same answer as for a vehicle that was only pulled; true
    // means it was placed.
    if (!vehicle || !NetVehicleFinite(record.position) || !NetVehicleFinite(record.moveSpeed) ||
        !std::isfinite(record.vehicleHealth))
        return false;
    CMatrix copy(vehicle->GetMatrix());
    const CVector speed(record.moveSpeed.x, record.moveSpeed.y, record.moveSpeed.z);
    vehicle->m_moveSpeed = speed;
    // The start distance equals the tolerance, so a driven vehicle is corrected from 0.05 on,
    // sooner than an unoccupied one.
    const bool placed = NetVehiclePullTo(vehicle, copy, record.position, kNetVehicleDriverCorrection,
                                         kNetVehicleDriverCorrection.tolerance);
    if (placed)
        vehicle->m_moveSpeed = speed;
    // Called even when nothing jumped; the copy then still holds the present place, and the pull
    // works through the speed alone. The rotation is left to NetVehicle_TurnTowardRecord.
    NetVehicleTakeMatrix(vehicle, copy);
    vehicle->m_health = record.vehicleHealth;
    return placed;
}

void NetVehicle_TurnTowardRecord(CVehicle* vehicle, const SyncQuat& rotation)
{
    // An all-zero rotation has no length to normalise by, so it is ignored like one that is not
    // finite.
    if (!vehicle || !NetVehicleQuatFinite(rotation) ||
        (rotation.w == 0.0f && rotation.x == 0.0f && rotation.y == 0.0f && rotation.z == 0.0f))
        return;
    CVector& turn = vehicle->m_turnSpeed;
    // Keeps the vehicle's own spin within 0.02 per axis, so that it does not work against the turn
    // made here: 0.05 becomes 0.02 and -0.01 stays.
    turn = CVector(std::clamp(turn.x, -0.02f, 0.02f), std::clamp(turn.y, -0.02f, 0.02f),
                   std::clamp(turn.z, -0.02f, 0.02f));
    CMatrix copy(vehicle->GetMatrix());
    NetVehicleRotationFromSync(rotation, copy);
    CQuaternion target;
    // The target goes through a matrix and back, so that it and the current rotation both come out
    // of FromMatrix and can be blended.
    target.FromMatrix(copy);
    // Each call leaves three quarters of the angle: 40 degrees become 30, then 22.5. It therefore
    // has to be called frame after frame to arrive.
    NetQuarterTurnToward(vehicle->GetMatrix(), target).ToMatrix(copy);
    NetVehicleTakeMatrix(vehicle, copy);
}

void NetVehicle_ApplyTrailerRecord(CVehicle* tractor, CVehicle* trailer, const NetTrailerSync& record)
{
    // A vehicle cannot tow itself, and only the trailer type is accepted; the numbers are checked
    // before the tow link is touched.
    if (!tractor || !trailer || trailer == tractor || trailer->m_vehicleType != VEHICLE_TYPE_TRAILER ||
        !NetVehicleFinite(record.position) || !NetVehicleFinite(record.moveSpeed) ||
        !NetVehicleFinite(record.turnSpeed) || !NetVehicleQuatFinite(record.rotation))
        return;
    // Links only when the trailer hangs on another tractor or none, so a steady stream of records
    // does not hitch it again each time. The tractor drops its present link before it takes this
    // one.
    if (trailer->m_tractor != tractor) {
        tractor->BreakTowLink();
        trailer->SetTowLink(tractor, true);
    }
    CMatrix copy(trailer->GetMatrix());
    // The rotation is taken whole with each record, not by quarters as for the driven vehicle.
    NetVehicleRotationFromSync(record.rotation, copy);
    const CVector at = trailer->GetMatrix().position;
    const float dx = std::fabs(record.position.x - at.x), dy = std::fabs(record.position.y - at.y),
                dz = std::fabs(record.position.z - at.z);
    // Up to 0.5 on every axis the trailer keeps its own speeds and place, and only its rotation
    // follows the record.
    if (dx > 0.5f || dy > 0.5f || dz > 0.5f) {
        trailer->m_turnSpeed = CVector(record.turnSpeed.x, record.turnSpeed.y, record.turnSpeed.z);
        // At 2 units off on x the trailer keeps its move speed and gains 0.05. At 7 it is placed,
        // and only then takes the record's move speed.
        if (NetVehiclePullTo(trailer, copy, record.position, kNetVehicleUnoccupiedCorrection, 0.5f))
            trailer->m_moveSpeed = CVector(record.moveSpeed.x, record.moveSpeed.y, record.moveSpeed.z);
    }
    NetVehicleTakeMatrix(trailer, copy);
}
