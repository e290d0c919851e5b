// The local player's records to the server.
//  1. Keys and the records built from the ped
//  2. Per frame: which record goes out, and when
//  3. The senders (duplicate suppression), the shot report and the damage report
//  4. Entering and leaving vehicles, death
//  5. Weapons and the interior
//  6. Spectating
//  7. Surfing
//  8. Marker gates
//  9. Weapons the server gives
#include "netgame/NetLocalPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "netgame/NetGame.h"
#include "netgame/NetIds.h"
#include "netgame/NetObjectPools.h"
#include "netgame/NetPlayerPool.h"
#include "netgame/NetRemotePlayer.h"
#include "netgame/NetVehiclePool.h"
#include "src/camera/Camera.h"
#include "src/camera/ScreenAspect.h"
#include "src/core/Game.h"
#include "src/core/DebugLog.h"
#include "src/core/Matrix.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Quaternion.h"
#include "src/core/Timer.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/WeaponInfo.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/RouteNodes.h"
#include "src/world/RouteReport.h"
#include "src/world/World.h"
#include "streaming/ColPoint.h"
#include "transport/BitStream.h"
#include "transport/RakClientInterface.h"

namespace {

// Sequenced sending does not repeat lost packets, which suits records that carry a whole state.
// The senders make up for a loss by sending an unchanged record again once kRepeatMs has passed.
constexpr int kLocalSyncPriority = 1;
constexpr int kLocalSyncUnreliableSequenced = 7;
// A trailer on the hitch has entity status 12 or 13: the status bits above the lowest.
constexpr uint32_t kLocalTowedStatusPair = 6;
// Unoccupied vehicles farther than this from the local player are left to others.
constexpr float kUnoccupiedRange = 90.0f;

// Health and armour as the records carry them: the integer part, within a byte.
uint8_t LocalStatByte(float value)
{
    // Written as a negated comparison so that NaN also ends up as 0. Converting a negative or NaN
    // float to uint8_t would be undefined behaviour.
    if (!(value > 0.0f))
        return 0;
    // The fraction is cut, not rounded: 99.9 becomes 99 and 0.5 becomes 0, while 300 is held at
    // 255.
    return value >= 255.0f ? 255 : static_cast<uint8_t>(value);
}

SyncVec3 LocalVec(const CVector& v) { return {v.x, v.y, v.z}; }

// The ped's rotation as the records carry it: w, x, y, z with w negated.
SyncQuat LocalRotation(const CMatrix& m)
{
    // Negating w alone gives the inverse rotation up to overall sign, so whoever reads the record
    // has to negate w again to get this rotation back.
    CQuaternion q;
    q.FromMatrix(m);
    q.Normalise();
    return {-q.w, q.x, q.y, q.z};
}

// A change below this on every component keeps the last record's rotation, so that
// numeric noise does not make an unchanged record look new.
void LocalKeepStableRotation(SyncQuat* now, const SyncQuat& last)
{
    // The comparison is with the last record sent, not with the last frame. A slow turn therefore
    // adds up until one component has moved by 0.00001, and then it goes out.
    if (std::fabs(now->w - last.w) < 0.00001f && std::fabs(now->x - last.x) < 0.00001f &&
        std::fabs(now->y - last.y) < 0.00001f && std::fabs(now->z - last.z) < 0.00001f)
        *now = last;
}

// Compares two records in their written form, so padding inside the structs cannot make equal
// records look different.
template <class Record>
bool LocalSameBytes(const Record& a, const Record& b)
{
    BitStream left, right;
    SyncRecord_Write(left, a);
    SyncRecord_Write(right, b);
    return left.GetNumberOfBytesUsed() == right.GetNumberOfBytesUsed() &&
           memcmp(left.GetData(), right.GetData(), static_cast<size_t>(left.GetNumberOfBytesUsed())) == 0;
}

// Writes the packet id as one byte, then the record. Without a client nothing is sent and nothing
// is reported, and the callers still note the record as their last one.
template <class Record>
void LocalSendRecord(CNetGame& game, uint8_t packetId, const Record& record)
{
    BitStream out;
    BitStream_WriteU8(out, packetId);
    SyncRecord_Write(out, record);
    if (RakClientInterface* client = game.GetRakClient())
        client->Send(&out, kLocalSyncPriority, kLocalSyncUnreliableSequenced, 0);
}

// Finds the pool slot by a linear search. A null vehicle is ruled out explicitly, since it would
// otherwise match a slot for which GetAt gives null. Failure is kSyncNoId here, while code that
// calls the pool's FindId tests for the pool's own kNoId.
uint16_t LocalVehicleId(CNetGame& game, const CEntity* vehicle)
{
    if (CNetVehiclePool* pool = game.GetVehiclePool())
        for (uint32_t id = 0; id < CNetVehiclePool::kSlots; ++id)
            if (vehicle && static_cast<const CEntity*>(pool->GetAt(id)) == vehicle)
                return static_cast<uint16_t>(id);
    return kSyncNoId;
}

// The player-info slots that hold a ped: each adds 1 ms to the send interval.
uint32_t LocalPedsPresent()
{
    uint32_t count = 0;
    for (int32_t i = 0; i < kPlayerInfoCount; ++i)
        if (CPlayerInfo::Players[i].ped)
            ++count;
    return count;
}

// Sends the float's bit pattern unchanged. The memcpy avoids reading a float through an integer
// pointer, which C++ does not allow.
void LocalWriteFloat(BitStream& out, float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    BitStream_WriteU32(out, bits);
}

}  // namespace

// 1. Keys and records -----------------------------------------------------------------

uint16_t GetLocalKeys(int16_t* leftRight, int16_t* upDown)
{
    // The stick axes come back through the two pointers and the buttons as a bit mask, of which
    // bits 1, 2, 3, 5 and 7 can be set here. Every record type that carries keys gets them from
    // this function, so a change of a bit changes all of them.
    CPad* pad = CPad::GetPad(0);
    *leftRight = pad->GetWalkAxisX();
    *upDown = pad->GetWalkAxisY();
    uint16_t keys = 0;
    if (pad->IsButton18Held() || pad->IsButton18JustPressed())
        keys |= 1u << 1;
    if (pad->GetButton17() != 0)
        keys |= 1u << 2;
    if (pad->GetButton16() != 0)
        keys |= 1u << 3;
    // This bit follows a fresh press and not a held button, so it can vanish before the regular
    // interval ends. SendModeRecords treats changed keys as a reason to send at once.
    if (pad->IsButton14JustPressed())
        keys |= 1u << 5;
    if (pad->IsButton6Held())
        keys |= 1u << 7;
    return keys;
}

// Builds a record from the ped alone. The surf id is left at 0, because SendFootSync fills it in
// from the state kept by UpdateSurfTarget.
NetFootSync CNetLocalPlayer::BuildFootSync(CPed* ped)
{
    NetFootSync r;
    r.keys = GetLocalKeys(&r.leftRight, &r.upDown);
    r.position = LocalVec(ped->GetPosition());
    r.rotation = LocalRotation(ped->GetMatrix());
    r.health = LocalStatByte(ped->m_health);
    r.armour = LocalStatByte(ped->m_armour);
    // Keeps six bits, so the record can hold weapon types 0 to 63.
    r.weapon = static_cast<uint8_t>(ped->GetWeapon().m_type) & 0x3F;
    r.specialAction = ped->m_pedFlags.ducking ? 1 : 0;
    r.moveSpeed = LocalVec(ped->m_moveSpeed);
    r.surfId = 0;
    return r;
}

// 2. Per frame ------------------------------------------------------------------------

CNetLocalPlayer::CNetLocalPlayer(uint32_t now)
    : lastSyncTime(now), lastFootSendTime(now), lastVehicleSendTime(now), lastPassengerSendTime(now),
      lastAimSendTime(now), lastSpectatorSync(now)
{
}

// Runs one frame. An unspawned player can only respawn or spectate. A spawned one reports weapons,
// then death, then spectates or goes on to the gate and lane checks, the mode records and the
// interior. The early returns matter: a death ends the frame before any ordinary record is built.
void CNetLocalPlayer::Process(CNetGame& game)
{
    CPed* ped = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    // waitingToRespawn is cleared only when SpawnLocalPlayer succeeds, so a refused spawn is tried
    // again on the next frame.
    if (!game.IsLocalPlayerSpawned()) {
        // Back in the world once the game has brought the ped back to life.
        if (waitingToRespawn && ped && game.GetState() == NETSTATE_CONNECTED &&
            CPlayerInfo::Players[CPlayerInfo::FocusPlayer].playState == 0 && ped->m_health > 0.0f &&
            game.SpawnLocalPlayer())
            waitingToRespawn = false;
        else if (spectating && ped)
            ProcessSpectating(game, ped);
        return;
    }
    if (!ped)
        return;
    // Weapon changes made inside a vehicle are not lost: the comparison table stays as it was, so
    // they are found once the ped is on foot again.
    if (!ped->m_inVehicle)
        SendWeaponsUpdate(game, ped);
    const bool driving = ped->m_inVehicle && ped->m_vehicle && ped->m_vehicle->m_driver == ped;
    // waitingToRespawn makes this a one-time step, since the ped can stay in the dead state for
    // many frames. A driver's last vehicle record is forced out ahead of the death report even if
    // it equals the previous one.
    if (!waitingToRespawn && ped->m_state == PED_STATE_DEAD) {
        if (driving)
            SendVehicleSync(game, ped, true);
        SendDeath(game, ped);
        game.SetLocalPlayerDead();
        waitingToRespawn = true;
        return;
    }
    if (spectating) {
        ProcessSpectating(game, ped);
        return;
    }
    // gatePassed still holds the previous result while CheckMarkerGate runs, and that is how the
    // check tells a new passage from one already reported. It keeps its value while the player is
    // not driving one of the accepted vehicle types.
    if (driving) {
        const int32_t type = ped->m_vehicle->m_vehicleType;
        if (type != VEHICLE_TYPE_BOAT && type != VEHICLE_TYPE_HELI && type != VEHICLE_TYPE_PLANE)
            gatePassed = CheckMarkerGate(game, ped->m_vehicle);
    }
    if (CheckOncomingLane(&gRouteNodes, ped->m_inVehicle ? ped->m_vehicle : nullptr, game.Now()))
        SendAction(game, kOncomingActionCode);
    SendModeRecords(game, ped, driving);
    ReportInterior(game);
}

// Picks one record type by mode and decides whether it is due, then does the same for the aim
// record with a timer of its own. The senders may still drop a record that repeats the last one.
void CNetLocalPlayer::SendModeRecords(CNetGame& game, CPed* ped, bool driving)
{
    const uint32_t now = game.Now();
    // A ped in a vehicle that is neither its driver nor a passenger is treated as on foot, with
    // the on-foot interval and record.
    const bool passenger = !driving && ped->m_inVehicle && ped->IsVehiclePassenger();
    const NetServerSettings& settings = game.GetServerSettings();
    // The interval grows with the number of peds: a setting of 40 with 25 peds gives 65, so a
    // record without new input goes out from the 66th millisecond on.
    const uint32_t interval =
        (driving || passenger ? settings.inVehicleSyncInterval : settings.onFootSyncInterval) + LocalPedsPresent();
    int16_t leftRight, upDown;
    const uint16_t keys = GetLocalKeys(&leftRight, &upDown);
    // Input changes go out at once, in every mode compared with the last on-foot record
    // sent: a driver steering or accelerating builds a record every frame.
    const bool inputChanged = keys != lastFoot.keys || upDown != lastFoot.upDown || leftRight != lastFoot.leftRight;
    // Has to come before SendFootSync, which copies the surf id and offset that this call settles.
    if (!driving && !passenger)
        UpdateSurfTarget(game, static_cast<CPlayerPed*>(ped));
    // The unsigned subtraction stays right when the clock wraps: with now at 5 and the last time
    // at 0xFFFFFFFB the difference is 10.
    if (now - lastSyncTime > interval || inputChanged) {
        if (driving)
            SendVehicleSync(game, ped);
        else if (passenger)
            SendPassengerSync(game, ped);
        else
            SendFootSync(game, ped);
        // Set even if the sender dropped the record as a repeat, so an idle player builds a record
        // once per interval and not on every frame.
        lastSyncTime = now;
    }
    // Passengers send no aim records.
    if (passenger)
        return;
    const uint32_t since = now - lastAimSendTime;
    bool aimDue;
    if (driving) {
        const int32_t model = ped->m_vehicle->m_modelIndex;
        // These two models use the short aim interval for as long as they are driven. Drivers of
        // other models use the idle interval, whatever the ped is doing.
        const bool aimsFromSeat = model == kAimQuickModelA || model == kAimQuickModelB;
        aimDue = aimsFromSeat ? since >= kAimQuickVehicleMs : since > kAimIdleMs;
    } else {
        const bool aiming = ped->m_state == PED_STATE_ATTACK || ped->m_state == PED_STATE_AIM_GUN;
        aimDue = aiming ? since >= kAimActiveMs : since > kAimIdleMs;
    }
    if (aimDue)
        SendAimSync(game, ped);
}

// 3. Senders --------------------------------------------------------------------------

bool CNetLocalPlayer::SendFootSync(CNetGame& game, CPed* ped)
{
    const uint32_t now = game.Now();
    NetFootSync record = BuildFootSync(ped);
    // In the record 0 means no surfing, so the internal kNoSurf is translated here. Objects and
    // vehicles share this one field, and UpdateSurfTarget keeps their id ranges apart.
    record.surfId = surfEntityId == kNoSurf ? 0 : surfEntityId;
    if (surfing)
        record.surfOffset = {surfOffset[0], surfOffset[1], surfOffset[2]};
    // Must come before the byte comparison, or rotation noise alone would make each record count
    // as new.
    LocalKeepStableRotation(&record.rotation, lastFoot.rotation);
    // An unchanged record is held back until more than kRepeatMs has passed since the last one
    // sent, then it goes out again.
    if (now - lastFootSendTime <= kRepeatMs && LocalSameBytes(record, lastFoot))
        return false;
    LocalSendRecord(game, PACKET_FOOT_SYNC, record);
    // lastFoot has a second use: SendModeRecords compares the current input with it in every mode.
    lastFoot = record;
    lastFootSendTime = now;
    return true;
}

// Returns whether a record went out. The force flag skips only the duplicate test; a missing
// connection, an unknown vehicle or a value that is not finite still stops the record.
bool CNetLocalPlayer::SendVehicleSync(CNetGame& game, CPed* ped, bool force)
{
    const uint32_t now = game.Now();
    CVehicle* vehicle = ped->m_vehicle;
    CNetVehiclePool* pool = game.GetVehiclePool();
    if (game.GetState() != NETSTATE_CONNECTED || !vehicle || !pool)
        return false;
    NetDriverSync record;
    record.vehicleId = pool->FindId(vehicle);
    if (record.vehicleId == CNetVehiclePool::kNoId)
        return false;
    record.keys = GetLocalKeys(&record.leftRight, &record.upDown);
    const CMatrix& matrix = vehicle->GetMatrix();
    record.rotation = LocalRotation(matrix);
    LocalKeepStableRotation(&record.rotation, lastVehicle.rotation);
    record.position = LocalVec(matrix.position);
    record.moveSpeed = LocalVec(vehicle->m_moveSpeed);
    record.vehicleHealth = vehicle->m_health;
    record.driverHealth = LocalStatByte(ped->m_health);
    record.driverArmour = LocalStatByte(ped->m_armour);
    // A trailer unknown to the pool is sent as 0, but the local variable keeps kNoId. The test
    // before SendTrailerSync relies on that: an id other than kNoId proves that m_trailer is not
    // null.
    const uint16_t trailer = vehicle->m_trailer ? pool->FindId(vehicle->m_trailer) : CNetVehiclePool::kNoId;
    record.trailerId = trailer == CNetVehiclePool::kNoId ? 0 : trailer;
    // A record that is not all numbers would be refused by every reader.
    const float floats[] = {record.position.x, record.position.y, record.position.z, record.moveSpeed.x,
                            record.moveSpeed.y, record.moveSpeed.z, record.vehicleHealth, record.rotation.w};
    // Returns before lastVehicle and its send time are touched, so a refused record leaves no
    // trace in the later duplicate tests.
    for (float value : floats)
        if (!std::isfinite(value))
            return false;
    if (!force && now - lastVehicleSendTime <= kRepeatMs && LocalSameBytes(record, lastVehicle))
        return false;
    // A trailer on the hitch (status 12 or 13) goes first, with each driver record.
    if (trailer != CNetVehiclePool::kNoId && (vehicle->m_trailer->m_flags.status >> 1) == kLocalTowedStatusPair)
        SendTrailerSync(game, vehicle->m_trailer);
    LocalSendRecord(game, PACKET_VEHICLE_SYNC, record);
    lastVehicle = record;
    lastVehicleSendTime = now;
    return true;
}

// Works like the on-foot sender, with its own last record and time, so changing modes does not mix
// the comparisons. A vehicle without a pool id yields no record.
bool CNetLocalPlayer::SendPassengerSync(CNetGame& game, CPed* ped)
{
    const uint32_t now = game.Now();
    NetPassengerSync record;
    record.vehicleId = LocalVehicleId(game, ped->m_vehicle);
    if (record.vehicleId == kSyncNoId)
        return false;
    // The seat is held to seven bits, so the top bit of the byte stays clear.
    record.seat = static_cast<uint8_t>(ped->GetVehicleSeat()) & 0x7F;
    record.health = LocalStatByte(ped->m_health);
    record.armour = LocalStatByte(ped->m_armour);
    record.keys = GetLocalKeys(&record.leftRight, &record.upDown);
    record.position = LocalVec(ped->GetPosition());
    if (now - lastPassengerSendTime <= kRepeatMs && LocalSameBytes(record, lastPassenger))
        return false;
    LocalSendRecord(game, PACKET_PASSENGER_SYNC, record);
    lastPassenger = record;
    lastPassengerSendTime = now;
    return true;
}

// Has no duplicate test of its own. SendVehicleSync calls it after its own test, so the trailer
// goes out at the driver record's pace.
void CNetLocalPlayer::SendTrailerSync(CNetGame& game, CVehicle* trailer)
{
    CNetVehiclePool* pool = game.GetVehiclePool();
    const uint16_t id = pool && trailer ? pool->FindId(trailer) : CNetVehiclePool::kNoId;
    if (id == CNetVehiclePool::kNoId)
        return;
    NetTrailerSync record;
    record.trailerId = id;
    const CMatrix& matrix = trailer->GetMatrix();
    record.position = LocalVec(matrix.position);
    record.rotation = LocalRotation(matrix);
    record.moveSpeed = LocalVec(trailer->m_moveSpeed);
    record.turnSpeed = LocalVec(trailer->m_turnSpeed);
    LocalSendRecord(game, PACKET_TRAILER_SYNC, record);
}

// Decides whether this client speaks for the vehicle and returns true if it does. The checks aim
// at a single reporter: a driver rules the vehicle out, then the first passenger decides, then the
// distance.
bool CNetLocalPlayer::ProcessUnoccupiedSync(CNetGame& game, CVehicle* vehicle)
{
    // A driver pointer alone is not enough. While that ped is not yet in the vehicle, it still
    // counts as unoccupied.
    if (!vehicle || (vehicle->m_driver && vehicle->m_driver->m_inVehicle))
        return false;
    const CVector local = GetLocalPlayerPosition();
    // This is the full 3D distance, and exactly 90 is still accepted. The value is used again
    // below to compare with the other players.
    const float distance = (vehicle->GetPosition() - local).Magnitude();
    if (distance > kUnoccupiedRange)
        return false;
    CPed* localPed = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    // Seats are sent counted from 1, because 0 stands for an empty vehicle: the passenger at index
    // 1 is reported as seat 2.
    for (int32_t seat = 0; seat < kVehicleMaxPassengers; ++seat)
        if (CPed* passenger = vehicle->m_passengers[seat]) {
            // The first taken seat decides: only its sitter reports the vehicle.
            if (passenger != localPed)
                return false;
            SendUnoccupiedSync(game, vehicle, static_cast<uint8_t>(seat + 1));
            return true;
        }
    // An empty vehicle is reported by the player nearest to it; a tie is ours.
    if (CNetPlayerPool* players = game.GetPlayerPool())
        for (uint32_t id = 0; id < CNetPlayerPool::kSlots; ++id) {
            // Slots without a player or without a ped do not compete. With the local player 40
            // units away, a remote ped at 35 ends the search and nothing is sent.
            const CNetRemotePlayer* remote = players->GetAt(id);
            const CPed* ped = remote ? remote->GetPed() : nullptr;
            if (ped && (vehicle->GetPosition() - ped->GetPosition()).Magnitude() < distance)
                return false;
        }
    SendUnoccupiedSync(game, vehicle, 0);
    return true;
}

void CNetLocalPlayer::SendUnoccupiedSync(CNetGame& game, CVehicle* vehicle, uint8_t seat)
{
    CNetVehiclePool* pool = game.GetVehiclePool();
    const uint16_t id = pool && vehicle ? pool->FindId(vehicle) : CNetVehiclePool::kNoId;
    if (id == CNetVehiclePool::kNoId)
        return;
    NetUnoccupiedSync record;
    record.vehicleId = id;
    record.seat = seat;
    // The matrix field called up supplies the record's forward axis. Only two axes are sent; for a
    // pure rotation the third follows from their cross product.
    const CMatrix& matrix = vehicle->GetMatrix();
    record.right = LocalVec(matrix.right);
    record.forward = LocalVec(matrix.up);
    record.position = LocalVec(matrix.position);
    record.moveSpeed = LocalVec(vehicle->m_moveSpeed);
    record.turnSpeed = LocalVec(vehicle->m_turnSpeed);
    record.health = vehicle->m_health;
    LocalSendRecord(game, PACKET_UNOCCUPIED_SYNC, record);
}

void CNetLocalPlayer::SendAimSync(CNetGame& game, CPed* ped)
{
    const CCam& cam = gCamera.ActiveCam();
    NetAimSync record;
    record.cameraMode = static_cast<uint8_t>(cam.mode);
    record.front = LocalVec(cam.front);
    record.source = LocalVec(cam.source);
    // Maps a field of view of 35 to 70 onto 0 to 63: 52.5 gives 31.5, stored as 31. Values outside
    // are clamped, and NaN fails the first comparison and becomes 0.
    float zoom = (cam.fov - 35.0f) / 35.0f * 63.0f;
    zoom = zoom > 0.0f ? (zoom < 63.0f ? zoom : 63.0f) : 0.0f;
    const CWeapon& weapon = ped->GetWeapon();
    // 3 means reloading. Otherwise the value is the number of rounds in the clip, capped at 2, so
    // 0 is empty, 1 is the last round and 2 is two or more.
    const uint32_t weaponState =
        weapon.m_state == WEAPONSTATE_RELOADING ? 3u : (weapon.m_ammoInClip < 2 ? uint32_t(weapon.m_ammoInClip) : 2u);
    // Zoom takes the low six bits and the weapon state the top two: zoom 31 with state 2 gives 31
    // + 128 = 159.
    record.zoomAndWeaponState = static_cast<uint8_t>((static_cast<uint32_t>(zoom) & 0x3F) | (weaponState << 6));
    // Only the low eight bits of the product are kept: an aspect of 1.25 gives 318, which is sent
    // as 62. The step through uint32_t is needed because converting a float beyond 255 straight to
    // uint8_t is undefined.
    record.aspect = static_cast<uint8_t>(static_cast<uint32_t>(255.0f * Hud_CurrentScreenAspect()) & 0xFF);
    LocalSendRecord(game, PACKET_AIM_SYNC, record);
    lastAimSendTime = game.Now();
}

// Sends one record per call, without a timer or duplicate test, since two equal shots are still
// two shots. A hit on nothing, or on a building outside the object pool, leaves the record's
// default hit type and id.
void CNetLocalPlayer::SendShotSync(CNetGame& game, CEntity* hit, const CVector& origin, const CColPoint* contact,
                                   int32_t weaponType)
{
    NetShotSync record;
    if (hit && hit->IsPed()) {
        record.hitType = NetShotSync::kHitPed;
        const CNetRemotePlayer* player =
            game.GetPlayerPool() ? game.GetPlayerPool()->FindByPed(static_cast<CPed*>(hit)) : nullptr;
        // A ped that belongs to no remote player is still reported as a ped hit, with kSyncNoId as
        // its id.
        record.hitId = player ? player->GetId() : kSyncNoId;
    } else if (hit && hit->IsVehicle()) {
        record.hitType = NetShotSync::kHitVehicle;
        record.hitId = LocalVehicleId(game, hit);
    } else if (hit && hit->IsBuilding() && game.GetObjectPool()) {
        for (uint32_t id = 0; id < CNetObjectPool::kSlots; ++id)
            if (game.GetObjectPool()->GetAt(id) == hit) {
                record.hitType = NetShotSync::kHitObject;
                record.hitId = static_cast<uint16_t>(id);
            }
    }
    record.origin = LocalVec(origin);
    // The contact is sent in world space and, if something was hit, also in that entity's own
    // space. The second form stays meaningful when the entity has moved by the time the record is
    // read.
    if (contact) {
        record.hitPoint = LocalVec(contact->point);
        if (hit)
            record.hitPointLocal = LocalVec(MultiplyMatrixVector(Invert(hit->GetMatrix()), contact->point));
    }
    record.weapon = static_cast<uint8_t>(weaponType);
    LocalSendRecord(game, PACKET_SHOT_SYNC, record);
}

void CNetLocalPlayer::SendDamageReport(CNetGame& game, bool taken, uint16_t playerId, float amount,
                                       uint32_t weaponType, uint32_t bodyPart)
{
    // The first field is a single bit, so the fields after it do not start on byte boundaries. A
    // reader has to take them in exactly this order and width.
    BitStream out;
    if (taken)
        out.WriteBitOne();
    else
        out.WriteBitZero();
    BitStream_WriteU16(out, playerId);
    LocalWriteFloat(out, amount);
    BitStream_WriteU32(out, weaponType);
    BitStream_WriteU32(out, bodyPart);
    // Rpc takes the id by address, which is why it needs a named variable here and in the other
    // senders.
    const int32_t rpcId = RPC_DAMAGE;
    if (RakClientInterface* client = game.GetRakClient())
        client->Rpc(&rpcId, &out, 1, 9, 0, false, UNASSIGNED_NETWORK_OBJECT_ID, nullptr);
}

// 4. Entering and leaving vehicles, death ---------------------------------------------

void CNetLocalPlayer::SendEnterVehicle(CNetGame& game, CVehicle* vehicle, bool passenger)
{
    // A vehicle outside the pool has no id the server could use, so entering it is not reported.
    const uint16_t id = LocalVehicleId(game, vehicle);
    if (id == kSyncNoId)
        return;
    BitStream out;
    BitStream_WriteU16(out, id);
    BitStream_WriteU8(out, passenger ? 1 : 0);
    const int32_t rpcId = RPC_ENTER_VEHICLE;
    if (RakClientInterface* client = game.GetRakClient())
        client->Rpc(&rpcId, &out, 1, 10, 0, false, UNASSIGNED_NETWORK_OBJECT_ID, nullptr);
}

// Takes the vehicle from the ped, so it has to be called while the ped still points at the vehicle
// it is leaving.
void CNetLocalPlayer::SendExitVehicle(CNetGame& game)
{
    CPed* ped = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    const uint16_t id = ped ? LocalVehicleId(game, ped->m_vehicle) : kSyncNoId;
    const uint32_t now = game.Now();
    // exitSent lets the first exit through whatever lastExitTime holds at the start. Dropped calls
    // do not update the time, so repeated calls cannot stretch the waiting period.
    if (id == kSyncNoId || (exitSent && now - lastExitTime < kExitRepeatMs))
        return;
    exitSent = true;
    lastExitTime = now;
    BitStream out;
    BitStream_WriteU16(out, id);
    const int32_t rpcId = RPC_EXIT_VEHICLE;
    if (RakClientInterface* client = game.GetRakClient())
        client->Rpc(&rpcId, &out, 1, 10, 0, false, UNASSIGNED_NETWORK_OBJECT_ID, nullptr);
}

// Turns the ped's last damage into a reason and a killer. The killer starts as kNoKiller and is
// replaced only by the id of a remote player, so an ordinary ped as damager leaves the death
// without a killer.
uint8_t CNetLocalPlayer::DeathReason(CNetGame& game, const CPed* ped, uint16_t* killer)
{
    enum : uint8_t { kReasonNoPed = 55, kReasonRunOver = 50, kReasonRunOverByDriver = 54, kReasonLastWeapon = 43,
                     kReasonCollapse = 51 };
    *killer = kNoKiller;
    if (!ped)
        return kReasonNoPed;
    CNetPlayerPool* pool = game.GetPlayerPool();
    auto remoteIdOf = [&](const CPed* who) -> uint16_t {
        const CNetRemotePlayer* player = pool && who ? pool->FindByPed(who) : nullptr;
        return player ? player->GetId() : uint16_t(kNoKiller);
    };
    // A vehicle as damager stands for its driver, if it has one. A driverless vehicle names
    // nobody.
    const CEntity* damager = ped->m_lastDamageEntity;
    const CPed* damagerDriver = damager && damager->IsVehicle() ? static_cast<const CVehicle*>(damager)->m_driver
                                                                : nullptr;
    const uint8_t type = ped->m_lastDamageWeapon;
    // Types 0 to 42 and 51 keep their own number as the reason and may name a killer, either the
    // damaging ped itself or the driver of the damaging vehicle.
    if (type < kReasonLastWeapon || type == kReasonCollapse) {
        if (damager && damager->IsPed())
            *killer = remoteIdOf(static_cast<const CPed*>(damager));
        else if (damagerDriver)
            *killer = remoteIdOf(damagerDriver);
        return type;
    }
    // Type 50 stays 50 if the vehicle had no driver. With a driver it becomes 54, even if that
    // driver is no remote player and the killer remains kNoKiller.
    if (type == kReasonRunOver) {
        if (!damagerDriver)
            return kReasonRunOver;
        *killer = remoteIdOf(damagerDriver);
        return kReasonRunOverByDriver;
    }
    // What is left, 43 to 49 and everything from 52 up, is passed on as it is and without a
    // killer.
    return type;
}

void CNetLocalPlayer::SendDeath(CNetGame& game, CPed* ped)
{
    uint16_t killer = kNoKiller;
    const uint8_t reason = DeathReason(game, ped, &killer);
    BitStream out;
    BitStream_WriteU8(out, reason);
    BitStream_WriteU16(out, killer);
    const int32_t rpcId = RPC_DEATH;
    if (RakClientInterface* client = game.GetRakClient())
        client->Rpc(&rpcId, &out, 1, 8, 0, false, UNASSIGNED_NETWORK_OBJECT_ID, nullptr);
}

// 5. Weapons and the interior ---------------------------------------------------------

bool CNetLocalPlayer::SendWeaponsUpdate(CNetGame& game, CPed* ped)
{
    // The packet is a header of five bytes followed by four bytes for each changed slot, so two
    // changed slots make 13 bytes. No count is written; the length tells how many entries follow.
    BitStream out;
    BitStream_WriteU8(out, PACKET_WEAPONS_UPDATE);
    BitStream_WriteU16(out, 0xFFFF);
    BitStream_WriteU16(out, 0xFFFF);
    bool changed = false;
    for (int slot = 0; slot < kNumPedWeaponSlots; ++slot) {
        const CWeapon& weapon = ped->m_weapons[slot];
        const uint8_t type = static_cast<uint8_t>(weapon.m_type);
        const uint32_t ammo = static_cast<uint32_t>(weapon.m_ammoTotal);
        if (type == lastWeaponType[slot] && ammo == lastWeaponAmmo[slot])
            continue;
        // The table is updated while the packet is built, so each change is reported once. It is
        // what keeps this call, made on every frame on foot, from sending without need.
        lastWeaponType[slot] = type;
        lastWeaponAmmo[slot] = ammo;
        BitStream_WriteU8(out, static_cast<uint8_t>(slot));
        BitStream_WriteU8(out, type);
        BitStream_WriteU16(out, static_cast<uint16_t>(ammo));
        changed = true;
    }
    if (!changed)
        return false;
    if (RakClientInterface* client = game.GetRakClient())
        client->Send(&out, 1, 6, 0);
    return true;
}

void CNetLocalPlayer::ReportInterior(CNetGame& game)
{
    // Compared on every frame but sent only when the area differs from the last one reported.
    const uint32_t area = static_cast<uint32_t>(CGame::currArea);
    if (area == lastInterior)
        return;
    lastInterior = area;
    BitStream out;
    BitStream_WriteU8(out, static_cast<uint8_t>(area));
    const int32_t rpcId = RPC_INTERIOR_CHANGED;
    if (RakClientInterface* client = game.GetRakClient())
        client->Rpc(&rpcId, &out, 1, 8, 0, false, UNASSIGNED_NETWORK_OBJECT_ID, nullptr);
}

// 6. Spectating -----------------------------------------------------------------------

void CNetLocalPlayer::SetSpectating(CNetGame& game, bool on)
{
    // Ending the spectator mode spawns the player again. Switching it off when it is already off
    // spawns nothing but still resets the state below.
    if (spectating && !on)
        game.SpawnLocalPlayer();
    // Everything about the target is cleared, so a target has to be chosen after this call and not
    // before it.
    spectating = on;
    spectateType = kSpectateFree;
    suspendedSpectateType = 0;
    spectateTarget = -1;
    spectateCameraPlaced = false;
}

void CNetLocalPlayer::SpectatePlayer(CNetGame& game, uint16_t playerId, uint8_t cameraMode)
{
    // The camera mode is taken over even if the player is unknown; the target and the placed
    // camera then stay as they were.
    spectateCameraMode = cameraMode;
    if (!game.GetPlayerPool() || !game.GetPlayerPool()->GetAt(playerId))
        return;
    spectateType = kSpectatePlayer;
    suspendedSpectateType = 0;
    spectateTarget = playerId;
    spectateCameraPlaced = false;
}

void CNetLocalPlayer::SpectateVehicle(uint16_t vehicleId, uint8_t cameraMode)
{
    // The vehicle is not looked up here. If the pool does not have it yet, ProcessSpectating tries
    // again on each frame until it does.
    spectateCameraMode = cameraMode;
    spectateType = kSpectateVehicle;
    suspendedSpectateType = 0;
    spectateTarget = vehicleId;
    spectateCameraPlaced = false;
}

CPed* CNetLocalPlayer::GetSpectatedPed(CNetGame& game) const
{
    // A suspended target also gives null, because its spectate type is then the free one.
    if (!spectating || spectateType != kSpectatePlayer || spectateTarget < 0 || !game.GetPlayerPool())
        return nullptr;
    const CNetRemotePlayer* player = game.GetPlayerPool()->GetAt(static_cast<uint32_t>(spectateTarget));
    return player ? player->GetPed() : nullptr;
}

void CNetLocalPlayer::SendSpectatorSync(CNetGame& game)
{
    const uint32_t now = game.Now();
    // Limits this record to one per kSpectatorSyncMs, and changed input does not speed it up. The
    // camera's position is sent because the ped itself is parked away from the view.
    if (now - lastSpectatorSync < kSpectatorSyncMs)
        return;
    lastSpectatorSync = now;
    NetSpectatorSync record;
    record.keys = GetLocalKeys(&record.leftRight, &record.upDown);
    record.cameraPosition = LocalVec(gCamera.GetPosition());
    BitStream out;
    BitStream_WriteU8(out, PACKET_SPECTATOR_SYNC);
    SyncRecord_Write(out, record);
    if (RakClientInterface* client = game.GetRakClient())
        client->Send(&out, 1, 6, 0);
}

// Parks the ped, checks that the watched player can still be watched, then places the camera once.
// Afterwards spectateCameraPlaced ends the frame early until a new target or a lost one clears it.
void CNetLocalPlayer::ProcessSpectating(CNetGame& game, CPed* ped)
{
    SendSpectatorSync(game);
    // The ped waits out of sight above the camera.
    ped->m_health = 100.0f;
    const CVector above = gCamera.GetPosition() + CVector(0.0f, 0.0f, 20.0f);
    // The ped leaves the world before its position changes and is added again afterwards, so the
    // world does not hold it under an outdated place. In a vehicle it is left alone; the free
    // camera below takes it out first.
    if (!ped->m_inVehicle) {
        CWorld::Remove(ped);
        ped->GetMatrix().position = above;
        ped->GetMatrix().UpdateRW();
        ped->UpdateRwFrame();
        CWorld::Add(ped);
    }

    CNetPlayerPool* players = game.GetPlayerPool();
    const CNetRemotePlayer* player = nullptr;
    // A player gone from the pool is given up for good. One who is merely dead or without a ped is
    // suspended: spectateTarget stays, and the camera goes free in this same frame.
    if (spectateType == kSpectatePlayer && spectateTarget >= 0) {
        player = players ? players->GetAt(static_cast<uint32_t>(spectateTarget)) : nullptr;
        if (!player) {
            spectateType = kSpectateFree;
            suspendedSpectateType = 0;
            spectateCameraPlaced = false;
        } else if (!player->GetPed() || player->GetState() == CNetRemotePlayer::kStateNone ||
                   player->GetState() == CNetRemotePlayer::kStateDead) {
            spectateType = kSpectateFree;
            suspendedSpectateType = 1;
            spectateCameraPlaced = false;
        }
    }
    // With the camera in place the only work left is to watch for a suspended player's return. The
    // camera is then switched right here, so the placed flag can stay set.
    if (spectateCameraPlaced) {
        if (suspendedSpectateType == 1 && spectateTarget >= 0 && players) {
            const CNetRemotePlayer* back = players->GetAt(static_cast<uint32_t>(spectateTarget));
            if (back && back->GetPed() && back->GetState() != CNetRemotePlayer::kStateNone) {
                spectateType = kSpectatePlayer;
                suspendedSpectateType = 0;
                gCamera.SetTargetEntity(back->GetPed(), spectateCameraMode, 2, 1);
            }
        }
        return;
    }
    // A case that finds no target returns with spectateCameraPlaced still false, which makes the
    // next frame try again.
    switch (spectateType) {
    case kSpectateVehicle: {
        CVehicle* vehicle = game.GetVehiclePool() && spectateTarget >= 0
                                ? game.GetVehiclePool()->GetAt(static_cast<uint32_t>(spectateTarget))
                                : nullptr;
        if (!vehicle)
            return;
        gCamera.SetTargetEntity(vehicle, spectateCameraMode, 2, 1);
        break;
    }
    case kSpectatePlayer:
        if (!player || !player->GetPed())
            return;
        gCamera.SetTargetEntity(player->GetPed(), spectateCameraMode, 2, 1);
        break;
    default:
        // Leaving the vehicle lets the next frame park the ped above the camera, which is skipped
        // for a ped in a vehicle.
        if (ped->m_inVehicle && ped->m_vehicle)
            ped->LeaveVehicleAt(0.0f, 0.0f, 10.0f);
        gCamera.SetFixedCamPosition(CVector(50.0f, 50.0f, 50.0f), CVector(0.0f, 0.0f, 0.0f));
        gCamera.SwitchToFixedMode(CVector(60.0f, 60.0f, 60.0f), 2, 1);
        break;
    }
    spectateCameraPlaced = true;
}

// 7. Surfing --------------------------------------------------------------------------

namespace {

// Used with a strict comparison, so 3000 ms after leaving still counts as recent and 3001 does
// not.
constexpr uint32_t kSurfRecentExitMs = 3001;
constexpr uint32_t kSurfBoatHoldMs = 2000;
constexpr float kSurfNearDistance = 30.0f;
// These two models are accepted as a surf vehicle without a driver and at any distance.
constexpr int32_t kSurfAlwaysModelA = 569;
constexpr int32_t kSurfAlwaysModelB = 570;
// Ped states in which the ped is not carried: going to a car or a boat, jumping, jacking
// or entering a car.
constexpr int32_t kSurfNotCarriedStates[] = {24, 25, 40, 56, 58};

}  // namespace

// Has to run while the vehicle is still valid, since the ped may have to leave it. Only the local
// ped is handled, and only if it points at this vehicle.
void CNetLocalPlayer::OnVehicleDeleted(const CVehicle* vehicle)
{
    CPed* ped = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    if (!vehicle || !ped || ped->m_vehicle != vehicle)
        return;
    if (ped->m_inVehicle) {
        // The ped gets out at its own present position, so losing the vehicle does not move it
        // elsewhere. A ped that points at the vehicle without being inside only has its look and
        // animations reset.
        const CVector at = ped->GetPosition();
        ped->LeaveVehicleAt(at.x, at.y, at.z);
    } else {
        ped->ResetLookAndAnims();
    }
}

// The id and the offset stay as they are. UpdateSurfTarget, which runs ahead of each on-foot
// record, settles the id again.
void CNetLocalPlayer::ClearSurfing()
{
    surfing = false;
    surfActive = false;
}

// Chooses what the ped stands on: an accepted vehicle below it, a vehicle held for a short time
// after contact was lost, or else an object. It only sets the target; UpdateSurfing moves the ped
// or measures its offset.
void CNetLocalPlayer::UpdateSurfTarget(CNetGame& game, CPlayerPed* ped)
{
    CNetVehiclePool* vehicles = game.GetVehiclePool();
    if (!vehicles || !ped)
        return;
    const uint32_t now = game.Now();
    bool refusedAsJustLeft = false;
    CVehicle* below = ped->GetVehicleBelow();
    const uint16_t belowId = below ? vehicles->FindId(below) : CNetVehiclePool::kNoId;
    // Id 0 is excluded because the on-foot record uses 0 for no surfing. Bikes are not surfed.
    if (below && belowId >= 1 && belowId != CNetVehiclePool::kNoId && below->m_vehicleType != VEHICLE_TYPE_BIKE) {
        const CVector from = spectating ? gCamera.GetPosition() : ped->GetPosition();
        const float distance = (below->GetPosition() - from).Magnitude();
        const bool boat = below->m_vehicleType == VEHICLE_TYPE_BOAT;
        // Keeps a player who has just stepped out from being attached to a vehicle below. Boats
        // are exempt, as one leaves them by standing on them.
        const bool justLeft = !boat && CTimer::GetTimeInMilliseconds() - ped->m_leftVehicleTime < kSurfRecentExitMs;
        const int32_t model = below->m_modelIndex;
        // A vehicle without a driver is accepted within 30 units, measured from the camera while
        // spectating and from the ped otherwise.
        if (!justLeft && (below->m_driver || model == kSurfAlwaysModelA || distance < kSurfNearDistance ||
                          model == kSurfAlwaysModelB)) {
            surfEntityId = belowId;
            // Boats keep their surfer for 2000 ms after the last contact. For other vehicles the
            // expiry is the present time, so the hold ends on the next update without contact.
            surfExpiry = now + (boat ? kSurfBoatHoldMs : 0);
            if (!surfing) {
                // Its place on the vehicle, measured before it is carried.
                surfing = true;
                // With surfActive off, UpdateSurfing cannot carry the ped and has to measure.
                // Without this first measurement the ped could be carried to an offset left from
                // an earlier ride.
                surfActive = false;
                UpdateSurfing(game, ped);
            }
            surfing = true;
            surfActive = true;
            return;
        }
        refusedAsJustLeft = justLeft;
    }
    if (surfing) {
        // The signed difference stays right across a clock wrap. A vehicle refused as just left
        // ends the surfing at once, even within the hold time.
        if (static_cast<int32_t>(now - surfExpiry) >= 0 || refusedAsJustLeft) {
            surfing = false;
            surfActive = false;
            surfOffset[0] = surfOffset[1] = surfOffset[2] = 0.0f;
            surfEntityId = kNoSurf;
        } else {
            // During the hold time the vehicle may disappear from the pool. Carrying is then
            // switched off, but the target is kept until it expires.
            surfActive = vehicles->GetAt(surfEntityId) != nullptr;
        }
        return;
    }
    // Objects are sent as their model plus kSyncSurfObjectBase, which sets them apart from vehicle
    // ids. A negative model means there is no object below.
    const int32_t model = ped->GetObjectModelBelow();
    surfEntityId = model < 0 ? uint16_t(kNoSurf) : static_cast<uint16_t>(model + kSyncSurfObjectBase);
    surfActive = false;
}

// Does one of two opposite things: a resting ped is put at its stored place on the vehicle, a
// moving one has its place measured anew. The offset therefore continues from wherever the player
// stopped walking.
void CNetLocalPlayer::UpdateSurfing(CNetGame& game, CPed* ped)
{
    CVehicle* vehicle = surfing && game.GetVehiclePool() ? game.GetVehiclePool()->GetAt(surfEntityId) : nullptr;
    if (!vehicle || !ped)
        return;
    CPad* pad = CPad::GetPad(0);
    // A ped climbing, swimming or in the air moves by itself; it is measured again instead.
    bool carried = surfActive && pad->GetWalkAxisX() == 0 && pad->GetWalkAxisY() == 0 && !ped->m_inVehicle &&
                   !ped->IsClimbing() && !ped->IsSwimmingOrInAir();
    // A single match with the list is enough to stop the carrying.
    for (int32_t state : kSurfNotCarriedStates)
        carried = carried && ped->m_state != state;
    if (carried) {
        const CVector at = MultiplyMatrixVector(vehicle->GetMatrix(), CVector(surfOffset[0], surfOffset[1],
                                                                                surfOffset[2]));
        CWorld::Remove(ped);
        ped->GetMatrix().position = at;
        ped->GetMatrix().UpdateRW();
        ped->UpdateRwFrame();
        CWorld::Add(ped);
        return;
    }
    // The inverse matrix gives the place relative to the vehicle. With an unturned vehicle at (10,
    // 0, 5) and the ped at (11, 2, 6) the offset is (1, 2, 1); when the vehicle is at (20, 0, 5),
    // the carrying step puts the ped at (21, 2, 6).
    const CVector local = MultiplyMatrixVector(Invert(vehicle->GetMatrix()), ped->GetPosition());
    surfOffset[0] = local.x;
    surfOffset[1] = local.y;
    surfOffset[2] = local.z;
}

// 8. Marker gates ---------------------------------------------------------------------

namespace {

constexpr float kGateNearestPost = 20.0f;
constexpr float kGateMarkerReach = 1.0f;

// A post with its horizontal distance to the vehicle, which is the sorting key. The entity is
// borrowed from the object pool and used only within one check.
struct GatePost {
    CVector position;
    CEntity* entity;  // null: the virtual fourth post
    float distance;
};

float GateDistance2D(const CVector& a, const CVector& b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

// Completes a parallelogram from three corners. The two posts farthest apart form the diagonal, so
// the missing corner is their sum minus the third post. With (0, 0), (4, 0) and (4, 3) the longest
// side is 5, between the first and the last, which gives (0, 3). The height is simply that of the
// first post.
CVector NetMarkerGate_VirtualPost(const CVector& p0, const CVector& p1, const CVector& p2)
{
    const float d01 = GateDistance2D(p0, p1), d12 = GateDistance2D(p1, p2), d02 = GateDistance2D(p0, p2);
    CVector corner;
    if (d01 >= d12 && d01 >= d02)
        corner = p0 + p1 - p2;
    else if (d12 >= d02)
        corner = p1 + p2 - p0;
    else
        corner = p0 + p2 - p1;
    corner.z = p0.z;
    return corner;
}

void CNetLocalPlayer::SendAction(CNetGame& game, uint32_t code)
{
    BitStream out;
    BitStream_WriteU32(out, code);
    const int32_t rpcId = RPC_ACTION;
    if (RakClientInterface* client = game.GetRakClient())
        client->Rpc(&rpcId, &out, 1, 10, 0, false, UNASSIGNED_NETWORK_OBJECT_ID, nullptr);
}

// Returns the new value for gatePassed and reads the old one on the way. The pool is searched
// afresh on each call, so moved or deleted posts need no bookkeeping.
bool CNetLocalPlayer::CheckMarkerGate(CNetGame& game, CVehicle* vehicle)
{
    CNetObjectPool* objects = game.GetObjectPool();
    if (!objects || !vehicle)
        return false;
    const CVector at = vehicle->GetPosition();
    std::vector<GatePost> posts;
    std::vector<CVector> markers;
    for (uint32_t id = 0; id < CNetObjectPool::kSlots; ++id) {
        CEntity* object = objects->GetAt(id);
        if (!object)
            continue;
        if (object->m_modelIndex == kGatePostModel)
            posts.push_back({object->GetPosition(), object, GateDistance2D(object->GetPosition(), at)});
        else if (object->m_modelIndex == kGateMarkerModel)
            markers.push_back(object->GetPosition());
    }
    if (posts.empty() || markers.empty())
        return false;
    const auto byDistance = [](const GatePost& a, const GatePost& b) { return a.distance < b.distance; };
    std::sort(posts.begin(), posts.end(), byDistance);
    // The list is sorted, so if the nearest post is beyond 20 units all of them are.
    if (posts[0].distance > kGateNearestPost)
        return false;
    // A fourth post more than twice as far away as the third is taken to belong to another gate:
    // with the third at 8, one at 17 is passed over and a virtual corner is added. The second sort
    // puts that corner in its place by distance.
    if (posts.size() == 3 || (posts.size() >= 4 && posts[3].distance > 2.0f * posts[2].distance)) {
        const CVector corner = NetMarkerGate_VirtualPost(posts[0].position, posts[1].position, posts[2].position);
        posts.push_back({corner, nullptr, GateDistance2D(corner, at)});
        std::sort(posts.begin(), posts.end(), byDistance);
    }
    const size_t count = posts.size() < 4 ? posts.size() : 4;
    for (size_t i = 0; i < count; ++i) {
        const GatePost& post = posts[i];
        // The virtual post has no matrix to measure against. It still counts below, where the
        // extent of the gate is worked out.
        if (!post.entity)
            continue;
        // From here on positions are in the post's own axes, so the test works for a gate turned
        // any way.
        const CMatrix inverse = Invert(post.entity->GetMatrix());
        const CVector local = MultiplyMatrixVector(inverse, at);
        if (local.x <= 0.0f || local.y >= 0.0f)
            continue;
        // The gate reaches along negative y as far as the farthest of the other posts. If the
        // others lie at y = 0 and y = -6, the vehicle has to be between -6 and 0. With a single
        // post the range is empty and nothing passes.
        float lowest = 0.0f;
        for (size_t j = 0; j < count; ++j)
            if (j != i)
                lowest = std::min(lowest, MultiplyMatrixVector(inverse, posts[j].position).y);
        if (!(local.y > lowest && local.x < 1.0f))
            continue;
        // The first post the vehicle is beside decides.
        const CVector localSpeed = Multiply3x3(inverse, vehicle->m_moveSpeed);
        // A marker belongs to a post if it lies within 1 unit on both x and y; height does not
        // matter.
        bool marked = false;
        for (const CVector& marker : markers)
            marked = marked || (std::fabs(marker.x - post.position.x) <= kGateMarkerReach &&
                                std::fabs(marker.y - post.position.y) <= kGateMarkerReach);
        // The vehicle is within 1 unit on the positive x side here, so a negative x speed means
        // that it is moving towards the post's plane.
        if (localSpeed.x < 0.0f && marked) {
            // The action goes out on the first frame of a passage only; the result true suppresses
            // it on the frames that follow.
            if (!gatePassed) {
                SendAction(game, 0);
            }
            return true;
        }
        // Beside a post but not crossing, or without a marker, the old result is kept. A vehicle
        // that stops in the gate and moves on is therefore not reported twice.
        return gatePassed;
    }
    // Away from every post the flag drops, which readies the gate for the next passage.
    return false;
}

// 9. Weapons the server gives -----------------------------------------------------------

namespace {

// Has to be asked before the type is used as an index into the weapon table. The text in what
// serves only the log line.
bool LocalWeaponKnown(uint32_t weaponType, const char* what)
{
    if (weaponType < kSyncWeaponTypes)
        return true;
    DebugLog("[Error]: net game: %s: weapon %u beyond the weapon table; ignored\n", what, weaponType);
    return false;
}

}  // namespace

void CNetLocalPlayer::GiveWeapon(CPed* ped, uint32_t weaponType, uint32_t ammo)
{
    if (!ped || !LocalWeaponKnown(weaponType, "RPC_GIVE_WEAPON"))
        return;
    // The table entry is read only after the range check above, as the type comes from the server.
    const int32_t model = CWeaponInfo::GetWeaponInfo(static_cast<int32_t>(weaponType))->m_modelId;
    if (model < 1) {
        DebugLog("[Error]: net game: weapon %u has no model in this world's weapon table; not given\n", weaponType);
        return;
    }
    // The model has to be loaded before the ped gets the weapon. On failure the ped keeps what it
    // had.
    if (!NetGame_LoadModelNow(model, 0)) {
        DebugLog("[Error]: net game: weapon %u did not load; not given\n", weaponType);
        return;
    }
    // The bound is applied before the change to a signed type, so 4294967295 becomes 99999 and not
    // a negative count.
    const int32_t bounded = ammo > 99999u ? 99999 : static_cast<int32_t>(ammo);
    const int32_t slot = ped->GiveWeapon(static_cast<int32_t>(weaponType), bounded);
    // The weapon just given also becomes the one in hand. In a vehicle its model is then removed
    // again.
    ped->SetCurrentWeaponSlot(slot);
    if (ped->m_inVehicle)
        ped->RemoveWeaponModel(-1);
}

void CNetLocalPlayer::SetAmmo(CPed* ped, uint32_t weaponType, uint32_t ammo)
{
    if (ped && LocalWeaponKnown(weaponType, "RPC_SET_AMMO"))
        ped->SetAmmo(static_cast<int32_t>(weaponType), static_cast<int32_t>(ammo & 0xFFFF));
}

void CNetLocalPlayer::SetArmedWeapon(CPed* ped, uint32_t weaponType)
{
    if (!ped || !LocalWeaponKnown(weaponType, "RPC_SET_ARMED_WEAPON"))
        return;
    // If the ped does not carry the weapon no slot matches, and the current one stays selected.
    for (int32_t slot = 0; slot < kNumPedWeaponSlots; ++slot)
        if (ped->m_weapons[slot].m_type == static_cast<int32_t>(weaponType))
            ped->SetCurrentWeaponSlot(slot);
}
