// A remote player: its records, its ped and how the records drive the ped.
//  1. Records in (StoreOnFootSync, StorePassengerSync, StoreAimSync, ApplyShotSync)
//  2. Per frame (Process, CorrectPosition, the rotation smoothing, the pads)
//  3. The ped (Spawn, RemovePed, ResetSync, SetCurrentWeapon)
//  4. Entering and leaving vehicles
#include "netgame/NetRemotePlayer.h"

#include <cmath>
#include <cstring>

#include "netgame/NetGame.h"
#include "netgame/NetGameServices.h"
#include "netgame/NetLocalPlayer.h"
#include "netgame/NetObjectPools.h"
#include "netgame/NetPlayerPool.h"
#include "netgame/NetVehiclePool.h"
#include "src/camera/Camera.h"
#include "src/core/DebugLog.h"
#include "src/core/Matrix.h"
#include "src/core/PlayerInfo.h"
#include "netgame/NetTurn.h"
#include "src/core/Quaternion.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/WeaponInfo.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/World.h"
#include "streaming/Streaming.h"

namespace {

// The pad channels the key word's bits are read from (Pad.cpp's default layout).
struct RemoteKeyChannel {
    uint16_t bit;
    int channel;
};
// Each pair copies one key bit to one channel as 0 or 1. A key word of 0x0A has bits 1 and 3 set,
// so channels 18 and 16 become 1 and the other listed channels 0. Bits without an entry here are
// dropped.
constexpr RemoteKeyChannel kRemoteKeyChannels[] = {{1u << 1, 18}, {1u << 2, 17}, {1u << 3, 16}, {1u << 5, 14},
                                                   {1u << 7, 6}};

// Takes the ped out of the world sectors, puts it at the point and back in.
void RemotePlaceAt(CPed* ped, const CVector& position)
{
    // The ped must leave its sectors while its old position still stands and be added again after
    // the move, or the sector lists would no longer match where it is. The two update calls in
    // between carry the new place over to the RenderWare side.
    CWorld::Remove(ped);
    ped->GetMatrix().position = position;
    ped->GetMatrix().UpdateRW();
    ped->UpdateRwFrame();
    CWorld::Add(ped);
}

// The blip on a remote ped: kind ped, white, shown on the radar and the map.
constexpr int kRemoteBlipKindPed = 2;
constexpr unsigned kRemoteBlipColour = 0xFFFFFFFFu;
constexpr int kRemoteBlipDisplay = 2;

// Narrowed to the width of the weapon byte in the sync records, so the two compare directly in
// SetCurrentWeapon.
uint8_t RemoteWeaponType(CPed* ped) { return static_cast<uint8_t>(ped->GetWeapon().m_type); }

}  // namespace

CNetRemotePlayer::CNetRemotePlayer(uint16_t playerId, const char* playerName) : id(playerId)
{
    // The name buffer starts zeroed and its last byte is never written, so the text stays
    // terminated: a 30-character name keeps its first 24. A null name leaves it empty.
    if (playerName)
        strncpy(name, playerName, sizeof name - 1);
    pad.Clear();
    prevPad.Clear();
}

CNetRemotePlayer::~CNetRemotePlayer() { RemovePed(); }

// 1. Records in -----------------------------------------------------------------------

void CNetRemotePlayer::StoreOnFootSync(const NetFootSync& record, uint32_t stamp, uint32_t now)
{
    // The ped is taken out of its vehicle before the record is stored, because both the crouch
    // step below and Process apply on-foot data only to a ped that is not in one.
    recordStamp = stamp;
    if (ped && ped->m_inVehicle && ped->m_vehicle)
        ped->LeaveVehicleAt(ped->GetPosition().x, ped->GetPosition().y, ped->GetPosition().z);
    EndVehicleLink();
    footSync = record;
    newRecord = kRecordOnFoot;
    state = kStateOnFoot;
    health = record.health;
    armour = record.armour;
    lastRecordTime = now;
    // Special action 1: the player crouches (with the second crouch walk) for up to a
    // minute, each record holding it on; any other stands a crouching ped up.
    if (ped && !ped->m_inVehicle) {
        if (record.specialAction == 1) {
            ped->m_pedFlags.crouchWalk = 1;
            ped->SetDuck(kCrouchMs, true);
        } else if (ped->m_pedFlags.ducking) {
            ped->ClearDuck(true);
        }
    }
}

// The vehicle is looked up first, so a record for an unknown vehicle leaves the state and the
// record time alone and does not count against staleness.
void CNetRemotePlayer::StorePassengerSync(const NetPassengerSync& record, uint32_t now)
{
    CNetVehiclePool* vehicles = pNetGame ? pNetGame->GetVehiclePool() : nullptr;
    CVehicle* vehicle = vehicles ? vehicles->GetAt(record.vehicleId) : nullptr;
    if (!vehicle)
        return;  // no such vehicle here: the record changes nothing
    passenger = 1;
    passengerSync = record;
    vehicleId = record.vehicleId;
    // The top bit is masked off and the low seven hold the seat: 0x82 gives seat 2. Seat 0 is the
    // driver's, so the check below never puts a passenger there.
    seat = record.seat & 0x7F;
    health = record.health;
    armour = record.armour;
    newRecord = kRecordPassenger;
    // Not while it is seated, entering or leaving already.
    if (ped && seat >= 1) {
        const int32_t s = ped->m_state;
        if (s != PED_STATE_DRIVING && s != PED_STATE_CARJACK && s != PED_STATE_DRAG_FROM_CAR &&
            s != PED_STATE_ENTER_CAR && s != PED_STATE_EXIT_CAR)
            ped->PutIntoVehicle(vehicle, seat);
    }
    state = kStatePassenger;
    lastRecordTime = now;
}

void CNetRemotePlayer::StoreAimSync(const NetAimSync& record)
{
    if (!ped)
        return;
    aimSync = record;
    CWeapon& weapon = ped->GetWeapon();
    // The top two bits hold the weapon state, the low six the zoom that ApplyAim reads. 0xBF gives
    // state 2 and zoom 63. State 3 means reloading; 2 means at least two rounds, so a clip of 30
    // stays and a clip of 1 becomes 2; states 0 and 1 are the clip count itself.
    const uint8_t weaponState = record.zoomAndWeaponState >> 6;
    if (weaponState == 3)
        weapon.m_state = WEAPONSTATE_RELOADING;
    else if (weaponState == 2)
        weapon.m_ammoInClip = weapon.m_ammoInClip < 2 ? 2 : weapon.m_ammoInClip;
    else
        weapon.m_ammoInClip = weaponState;
}

// Of the shot record just the weapon is used here, so that the ped holds what it fired.
void CNetRemotePlayer::ApplyShotSync(const NetShotSync& record) { SetCurrentWeapon(record.weapon); }

void CNetRemotePlayer::ApplyTrailerSync(const NetTrailerSync& record)
{
    CNetVehiclePool* vehicles = pNetGame ? pNetGame->GetVehiclePool() : nullptr;
    // 0xFFFF marks a player without a vehicle, so there is nothing to tow with.
    if (!vehicles || vehicleId == 0xFFFF)
        return;
    NetVehicle_ApplyTrailerRecord(vehicles->GetAt(vehicleId), vehicles->GetAt(record.trailerId), record);
}

// 2. Per frame ------------------------------------------------------------------------

void CNetRemotePlayer::Process(uint32_t now)
{
    // Leaving here keeps newRecord set, so a record that arrives before the ped exists is still
    // pending when Process first runs with one.
    if (!ped || state == kStateNone)
        return;
    // Tried again each frame until the ped wears the wanted skin. The swap waits for the model to
    // load and for the ped to finish getting into a vehicle or carjacking.
    if (ped->m_modelIndex != skin) {
        const bool changing = ped->m_state == PED_STATE_CARJACK || ped->m_state == PED_STATE_ENTER_CAR;
        if (CStreaming::ms_records[skin].loadState == STREAMSTATE_LOADED && !changing)
            ped->SetSkin(skin);
        else
            CStreaming::RequestModel(skin, 0);
    }
    if (state == kStateOnFoot) {
        if (newRecord == kRecordOnFoot && !ped->m_inVehicle) {
            SetCurrentWeapon(footSync.weapon);
            // The target outlives this frame: CorrectPosition keeps steering towards it until the
            // next record replaces it.
            targetPos[0] = footSync.position.x;
            targetPos[1] = footSync.position.y;
            targetPos[2] = footSync.position.z;
            targetMoveSpeed[0] = footSync.moveSpeed.x;
            targetMoveSpeed[1] = footSync.moveSpeed.y;
            targetMoveSpeed[2] = footSync.moveSpeed.z;
            ped->m_moveSpeed = CVector(targetMoveSpeed[0], targetMoveSpeed[1], targetMoveSpeed[2]);
            // A ped riding a vehicle gets its place from the vehicle's matrix in ApplySurfing.
            // Teleporting it to the record's world position as well would make the two fight.
            const bool surfsVehicle = footSync.surfId >= 1 && footSync.surfId <= kSyncSurfObjectBase;
            if (!surfsVehicle && std::fabs(targetPos[0]) < kMaxTargetCoord &&
                std::fabs(targetPos[1]) < kMaxTargetCoord && std::fabs(targetPos[2]) < kMaxTargetCoord) {
                const CVector& at = ped->GetPosition();
                positionError[0] = std::fabs(targetPos[0] - at.x);
                positionError[1] = std::fabs(targetPos[1] - at.y);
                positionError[2] = std::fabs(targetPos[2] - at.z);
                // Small errors are left to CorrectPosition, larger ones jump. An error of 1.5 on x
                // is steered away, while 1.2 on z teleports, as height has the tighter limit of 1.
                if (positionError[0] > 2.0f || positionError[1] > 2.0f || positionError[2] > 1.0f)
                    RemotePlaceAt(ped, CVector(targetPos[0], targetPos[1], targetPos[2]));
            }
        }
        if (!ped->m_inVehicle) {
            SmoothOnFootRotation();
            SetPadFromRecord(footSync.leftRight, footSync.upDown, footSync.keys);
            EndVehicleLink();
            const SyncVec3& speed = footSync.moveSpeed;
            // A recorded speed of exactly zero means standing still, so leftover motion is removed
            // each frame and not just when the record arrives.
            if (speed.x == 0.0f && speed.y == 0.0f && speed.z == 0.0f)
                ped->m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
            const uint32_t since = now - lastRecordTime;
            if (since > kStaleMs)
                stale = true;
            // The sticks are cleared in the stored record itself, so the following frames also
            // build a pad without movement from it. The ped is put back at its recorded place each
            // frame until a new record resets the time.
            if (since > kHaltMs) {
                footSync.leftRight = 0;
                footSync.upDown = 0;
                ped->m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
                RemotePlaceAt(ped, CVector(footSync.position.x, footSync.position.y, footSync.position.z));
            }
        } else {
            ClearPads();
        }
    } else if (state == kStateDriver) {
        // Null when the ped is not seated in the recorded vehicle yet or the local player drives
        // it. The vehicle is then left alone, but the pads below are still set.
        CVehicle* vehicle = DrivenVehicle();
        if (vehicle) {
            // A new record moves the vehicle, and a local player standing on it is carried along
            // in the same step. Between records the vehicle runs on its own physics, except that a
            // recorded speed of zero holds it still.
            if (newRecord == kRecordDriver) {
                if (NetVehicle_ApplyDriverRecord(vehicle, driverSync))
                    CarryLocalSurfer(vehicle);
            } else if (driverSync.moveSpeed.x == 0.0f && driverSync.moveSpeed.y == 0.0f &&
                     driverSync.moveSpeed.z == 0.0f)
                vehicle->m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
            // Also on a record's frame: records that come every frame still turn the car.
            NetVehicle_TurnTowardRecord(vehicle, driverSync.rotation);
        }
        if (ped->m_inVehicle)
            SetPadFromRecord(driverSync.leftRight, driverSync.upDown, driverSync.keys);
        else
            ClearPads();
    } else if (state == kStatePassenger) {
        // Passengers have no motion of their own to apply, so just the age of the record is
        // measured.
        if (now - lastRecordTime > kStaleMs)
            stale = true;
    } else {
        // Held and dead players end up here, with pads and move speed cleared each frame.
        ClearPads();
    }
    // Marks the record as used, so it is applied in one frame only. When several arrive between
    // two frames, the last one stored wins.
    newRecord = kRecordNone;
    // Local damage never kills a remote ped: its death comes from the server.
    if (state != kStateDead)
        ped->m_health = 255.0f;
    // An age of exactly kStaleMs neither sets nor clears the flag: the checks above need more,
    // this one less.
    if (now - lastRecordTime < kStaleMs)
        stale = false;
}

void CNetRemotePlayer::CorrectPosition(uint32_t now)
{
    if (!ped || state != kStateOnFoot || ped->m_inVehicle)
        return;
    if (footSync.surfId >= 1 && footSync.surfId < kSyncSurfObjectBase)
        return;
    // Past the halt time Process pins the ped to its recorded place, and steering here would push
    // it off again.
    if (stale && now - lastRecordTime > kHaltMs)
        return;
    const SyncVec3& speed = footSync.moveSpeed;
    // A ped recorded as standing still must not creep towards its target.
    if (speed.x == 0.0f && speed.y == 0.0f && speed.z == 0.0f)
        return;
    for (float coord : targetPos)
        if (std::fabs(coord) >= kMaxTargetCoord)
            return;
    const CVector& at = ped->GetPosition();
    const float current[3] = {at.x, at.y, at.z};
    float* move[3] = {&ped->m_moveSpeed.x, &ped->m_moveSpeed.y, &ped->m_moveSpeed.z};
    for (int axis = 0; axis < 3; ++axis) {
        // A tenth of the remaining distance is added to the speed on each axis, then the result is
        // held within 0.25 either way. With 1.5 to go and a speed of 0.15, the sum 0.30 becomes
        // 0.25; with 0.5 to go and 0.05, it is 0.10. Differences up to 0.00001 add nothing.
        const float difference = targetPos[axis] - current[axis];
        if (std::fabs(difference) > 0.00001f)
            *move[axis] += difference * 0.1f;
        if (*move[axis] > 0.25f)
            *move[axis] = 0.25f;
        if (*move[axis] < -0.25f)
            *move[axis] = -0.25f;
    }
}

// Must run after the vehicle has moved for the frame, otherwise the ped trails behind by one step.
void CNetRemotePlayer::ApplySurfing()
{
    if (!ped || state != kStateOnFoot || footSync.surfId < 1 || footSync.surfId >= kSyncSurfObjectBase)
        return;
    CNetVehiclePool* vehicles = pNetGame ? pNetGame->GetVehiclePool() : nullptr;
    CVehicle* vehicle = vehicles ? vehicles->GetAt(footSync.surfId) : nullptr;
    const SyncVec3& offset = footSync.surfOffset;
    // An offset beyond 100 on any axis is not believed, and the ped stays where it is.
    if (!vehicle || std::fabs(offset.x) > 100.0f || std::fabs(offset.y) > 100.0f || std::fabs(offset.z) > 100.0f)
        return;
    // The offset is in the vehicle's own axes, so the ped turns and tilts along with it. On an
    // upright vehicle at (100, 200, 10), an offset of (0, 0, 1) puts the ped at (100, 200, 11).
    RemotePlaceAt(ped, MultiplyMatrixVector(vehicle->GetMatrix(), CVector(offset.x, offset.y, offset.z)));
}

// Overwrites the active camera record without saving it, so a caller that needs the old values has
// to copy them beforehand and put them back.
void CNetRemotePlayer::ApplyAim() const
{
    CCam& cam = gCamera.ActiveCam();
    // 53 is the sender's free aim over the shoulder, which is our 46.
    cam.mode = aimSync.cameraMode == 53 ? 46 : aimSync.cameraMode;
    cam.front = CVector(aimSync.front.x, aimSync.front.y, aimSync.front.z);
    cam.source = CVector(aimSync.source.x, aimSync.source.y, aimSync.source.z);
    // The six zoom bits spread over 35 to 70 degrees: 0 gives 35, 21 about 46.7 and 63 gives 70.
    cam.fov = 35.0f + 35.0f * static_cast<float>(aimSync.zoomAndWeaponState & 0x3F) / 63.0f;
}

bool CNetRemotePlayer::RecordHeading(float* heading) const
{
    const SyncQuat& q = footSync.rotation;
    // An all-zero quaternion is what a fresh record holds. It is no rotation and could not be
    // normalised.
    if (q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 0.0f)
        return false;
    // The w is negated exactly as in SmoothOnFootRotation. The two must stay alike, or the heading
    // reported here would turn the opposite way from the ped.
    CQuaternion rotation(q.x, q.y, q.z, -q.w);
    rotation.Normalise();
    // The heading is read from the forward row: (0, 1) gives 0 and (-1, 0) gives a quarter turn,
    // about 1.571. The result lies between -pi and pi, unlike the 0 to 2 pi range the smoothing
    // stores.
    CMatrix matrix;
    rotation.ToMatrix(matrix);
    *heading = std::atan2(-matrix.up.x, matrix.up.y);
    return true;
}

void CNetRemotePlayer::SmoothOnFootRotation()
{
    // A quarter of the remaining turn per frame, then the heading alone is kept.
    CQuaternion target(footSync.rotation.x, footSync.rotation.y, footSync.rotation.z, -footSync.rotation.w);
    if (target.x == 0.0f && target.y == 0.0f && target.z == 0.0f && target.w == 0.0f)
        return;  // no rotation sent yet
    CMatrix rotation;
    NetQuarterTurnToward(ped->GetMatrix(), target).ToMatrix(rotation);
    // Goes through degrees to bring the angle into 0 to 360: -90 becomes 270, stored as about
    // 4.712 radians.
    float heading = std::atan2(-rotation.up.x, rotation.up.y) * 180.0f / 3.1415927f;
    if (heading < 0.0f)
        heading += 360.0f;
    if (heading > 360.0f)
        heading -= 360.0f;
    heading = heading * 3.1415927f / 180.0f;
    // Both headings get the same value, so the ped has no turn of its own left to make against the
    // smoothed one.
    ped->m_heading = heading;
    ped->m_targetHeading = heading;
    // Rebuilding the matrix from the heading drops any pitch or roll in the record and keeps the
    // position.
    ped->GetMatrix().SetRotateZKeepPos(heading);
    ped->GetMatrix().UpdateRW();
}

// Needs a ped, which Process has checked before calling. The id alone is not enough: the ped must
// really sit in that vehicle, since records can name it while the ped is still getting in.
CVehicle* CNetRemotePlayer::DrivenVehicle() const
{
    CNetVehiclePool* vehicles = pNetGame ? pNetGame->GetVehiclePool() : nullptr;
    CVehicle* vehicle = vehicles && vehicleId != 0xFFFF ? vehicles->GetAt(vehicleId) : nullptr;
    if (!vehicle || !ped->m_inVehicle || ped->m_vehicle != vehicle)
        return nullptr;
    // The local player's own car is its own to move.
    const CPlayerPed* local = GetLocalPlayerPed();
    return local && local->m_inVehicle && local->m_vehicle == vehicle && vehicle->m_driver == local ? nullptr
                                                                                                  : vehicle;
}

void CNetRemotePlayer::CarryLocalSurfer(CVehicle* vehicle)
{
    CNetPlayerPool* players = pNetGame ? pNetGame->GetPlayerPool() : nullptr;
    CNetVehiclePool* vehicles = pNetGame ? pNetGame->GetVehiclePool() : nullptr;
    CNetLocalPlayer* local = players ? players->GetLocalPlayer() : nullptr;
    // Compared by pool lookup, so nothing happens when the local player stands on some other
    // vehicle.
    if (local && vehicles && local->IsSurfing() && vehicles->GetAt(local->GetSurfEntityId()) == vehicle)
        local->UpdateSurfing(*pNetGame, GetLocalPlayerPed());
}

// The move speed goes with the pads, so a ped without input does not slide on. Works without a ped
// too, in which case only the stored pads are cleared.
void CNetRemotePlayer::ClearPads()
{
    prevPad = pad;
    pad.Clear();
    prevPad.Clear();
    if (ped) {
        ped->SetRemotePadState(pad);
        ped->m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
    }
}

// Needs a ped. Channels 0 and 1 take the stick values as sent, and channels that no entry of the
// key table names stay zero.
void CNetRemotePlayer::SetPadFromRecord(int16_t leftRight, int16_t upDown, uint16_t keys)
{
    prevPad = pad;
    pad.Clear();
    prevPad.Clear();
    pad.channels[0] = leftRight;
    pad.channels[1] = upDown;
    for (const RemoteKeyChannel& key : kRemoteKeyChannels)
        pad.channels[key.channel] = (keys & key.bit) ? 1 : 0;
    ped->SetRemotePadState(pad);
}

// Clears the passenger mark but keeps vehicleId. Callers that forget the vehicle altogether set
// the id to 0xFFFF themselves.
void CNetRemotePlayer::EndVehicleLink()
{
    passenger = 0;
}

// 3. The ped --------------------------------------------------------------------------

uint32_t CNetRemotePlayer::GetColour() const
{
    return id < CNetPlayerPool::kSlots ? NetGame_PlayerColours()[id] : 0;
}

bool CNetRemotePlayer::Spawn(int32_t skinModel, uint32_t newColour, float x, float y, float z)
{
    // A second spawn replaces the first: the old ped and its blip go before any check can fail.
    RemovePed();
    if (id >= kPlayerInfoCount || static_cast<int32_t>(id) == CPlayerInfo::FocusPlayer) {
        // The slot of the id is the local player's record: no remote ped there.
        DebugLog("[Error]: net game: remote player %u shares the local player's slot; no ped\n", id);
        return false;
    }
    if (!SyncRecord_InWorld(x, y, z)) {
        DebugLog("[Error]: net game: remote player %u spawned outside the world; no ped\n", id);
        return false;
    }
    CPlayerPed* made = CPlayerPed::CreateForPlayer(id);
    if (!made)
        return false;
    ped = made;
    // The new ped is taken out of the world while its position changes, for the same reason as in
    // RemotePlaceAt.
    RemovePlayerPedFromWorld(id);
    ped->GetMatrix().position = CVector(x, y, z);
    ped->GetMatrix().UpdateRW();
    ped->UpdateRwFrame();
    AddPlayerPedToWorld(id);
    ped->m_stamina = ped->m_staminaMax = 999999.0f;
    // Colour 0 means no change, so the table keeps its earlier entry.
    if (newColour != 0)
        NetGame_PlayerColours()[id] = newColour;
    // Returning false from here on does not mean there is no ped: it exists with its default
    // model, but has no blip and the skin field is unchanged.
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(skinModel);
    if (!info || info->m_type != MITYPE_PED)
        return false;
    skin = static_cast<uint16_t>(skinModel);
    // A skin not loaded yet is swapped in by Process once it is.
    if (CStreaming::ms_records[skin].loadState == STREAMSTATE_LOADED)
        ped->SetSkin(skin);
    else
        CStreaming::RequestModel(skin, 0);
    if (pNetGame)
        blip = pNetGame->Services().AddEntityBlip(kRemoteBlipKindPed, ped, kRemoteBlipColour, kRemoteBlipDisplay);
    return true;
}

void CNetRemotePlayer::RemovePed()
{
    // Makes repeated calls harmless, as Spawn and the destructor both call this whether or not a
    // ped exists.
    if (!ped)
        return;
    CWorld::Remove(ped);
    delete ped;  // its player-info record forgets it (a registered reference)
    if (id < kPlayerInfoCount && CPlayerInfo::Players[id].ped == ped)
        CPlayerInfo::Players[id].ped = nullptr;
    ped = nullptr;
    EndVehicleLink();
    if (blip != 0 && pNetGame)
        pNetGame->Services().RemoveBlip(blip);
    blip = 0;
}

void CNetRemotePlayer::ResetSync()
{
    recordStamp = 0;
    footSync = NetFootSync{};
    passengerSync = NetPassengerSync{};
    aimSync = NetAimSync{};
    vehicleId = 0xFFFF;
    EndVehicleLink();
    seat = 0;
    ClearPads();
    if (ped) {
        ClearPads();
        RemotePlaceAt(ped, ped->GetPosition());
        // The zero health lasts because the state becomes dead below, and Process refills the
        // health in any other state but that and none.
        ped->m_health = 0.0f;
        ped->StartDying(13, 4.0f, 0.0f);
    }
    state = kStateDead;
}

void CNetRemotePlayer::ForceHeld()
{
    if (state == kStateHeld)
        return;
    state = kStateHeld;
}

void CNetRemotePlayer::SetCurrentWeapon(uint8_t weapon)
{
    // Process calls this for each new on-foot record, so the usual case of an unchanged weapon has
    // to end without effect.
    if (!ped || weapon >= kSyncWeaponTypes)
        return;
    if (weapon == 0) {
        ped->ClearWeapons();
        return;
    }
    const int32_t model = CWeaponInfo::GetWeaponInfo(weapon)->m_modelId;
    // Weapons without a model of their own are not put in the hand.
    if (model < 1)
        return;
    // Bounded: a model that does not load leaves the hand as it is.
    if (!NetGame_LoadModelNow(model, 0)) {
        DebugLog("[Error]: net game: weapon %u of remote player %u did not load\n", weapon, id);
        return;
    }
    // Giving the weapon only when it differs keeps repeated records from adding ammunition or
    // disturbing the clip that StoreAimSync sets.
    if (RemoteWeaponType(ped) != weapon) {
        const int32_t slot = ped->GiveWeapon(weapon, 9999);
        ped->SetCurrentWeaponSlot(slot);
    }
}

// 4. Entering and leaving vehicles ----------------------------------------------------

void CNetRemotePlayer::EnterVehicle(uint16_t newVehicleId, bool asPassenger)
{
    CNetVehiclePool* vehicles = pNetGame ? pNetGame->GetVehiclePool() : nullptr;
    CVehicle* vehicle = vehicles ? vehicles->GetAt(newVehicleId) : nullptr;
    if (!vehicle) {
        DebugLog("[Error]: net game: remote player %u: no vehicle %u to enter\n", id, newVehicleId);
        return;
    }
    // Objectives 17 and 18 are the two given below, so a repeated call does not restart a ped
    // already on its way to a door.
    if (!ped || ped->m_inVehicle || ped->m_objective == 17 || ped->m_objective == 18)
        return;
    // The ped walks to a door and gets in as a local ped would; the seat follows from
    // the door it takes.
    ClearPads();
    // 17 sends it in as passenger, 18 as driver. vehicleId and seat are not set here; the next
    // passenger or driver record fills them.
    ped->SetObjective(asPassenger ? 17 : 18, vehicle);
}

void CNetRemotePlayer::ExitVehicle()
{
    // Only a ped fully seated is told to get out. One still climbing in gets no order, but the
    // link and the id are dropped all the same.
    if (ped && ped->m_inVehicle && ped->m_vehicle && ped->m_state == PED_STATE_DRIVING) {
        ClearPads();
        ped->SetObjective(16, ped->m_vehicle);
    }
    EndVehicleLink();
    vehicleId = 0xFFFF;
}

void CNetRemotePlayer::OnVehicleDeleted(const CVehicle* vehicle)
{
    CNetVehiclePool* vehicles = pNetGame ? pNetGame->GetVehiclePool() : nullptr;
    // The id is matched through the pool, so this has to run while the pool still holds the
    // vehicle; afterwards the lookup would not find it and the player would keep a dead id.
    if (!vehicle || vehicleId == 0xFFFF || !vehicles || vehicles->GetAt(vehicleId) != vehicle)
        return;
    if (ped && ped->m_inVehicle && ped->m_vehicle == vehicle) {
        const CVector at = ped->GetPosition();
        ped->LeaveVehicleAt(at.x, at.y, at.z);
    }
    EndVehicleLink();
    vehicleId = 0xFFFF;
}

void CNetRemotePlayer::StoreDriverSync(const NetDriverSync& record, uint32_t stamp, uint32_t now)
{
    recordStamp = stamp;
    driverSync = record;
    // Set before the lookup and before SetState, which reads it to find the vehicle being taken
    // over. If the vehicle is unknown, the record and id are kept, but state, health and record
    // time stay as they were.
    vehicleId = record.vehicleId;
    CNetVehiclePool* vehicles = pNetGame ? pNetGame->GetVehiclePool() : nullptr;
    CVehicle* vehicle = vehicles ? vehicles->GetAt(record.vehicleId) : nullptr;
    if (!vehicle)
        return;
    seat = 0;
    passenger = 0;
    health = record.driverHealth;
    armour = record.driverArmour;
    newRecord = kRecordDriver;
    // The local ped gets out first, so that the driver's seat is free.
    if (state != kStateDriver) {
        // Runs on the change to driver only, so later records of the same drive do not throw the
        // local ped out again.
        SetState(kStateDriver, state);
        state = kStateDriver;
    }
    if (ped) {
        // A ped already seated or in the middle of getting in or out is left alone, since placing
        // it now would cut across that sequence.
        const int32_t s = ped->m_state;
        if (s != PED_STATE_DRIVING && s != PED_STATE_CARJACK && s != PED_STATE_DRAG_FROM_CAR &&
            s != PED_STATE_ENTER_CAR && s != PED_STATE_EXIT_CAR)
            ped->PutIntoVehicle(vehicle, 0);
    }
    lastRecordTime = now;
}

void CNetRemotePlayer::SetState(uint8_t newState, uint8_t oldState)
{
    if (oldState != kStateOnFoot || newState != kStateDriver)
        return;
    CPlayerPed* local = GetLocalPlayerPed();
    CNetVehiclePool* vehicles = pNetGame ? pNetGame->GetVehiclePool() : nullptr;
    // Acts only when the local ped is the driver of this very vehicle; as a passenger it keeps its
    // seat.
    if (!local || !vehicles || !local->m_inVehicle || !local->m_vehicle || local->m_vehicle->m_driver != local ||
        local->m_vehicle != vehicles->GetAt(vehicleId))
        return;
    const CVector at = local->GetPosition();
    local->LeaveVehicleAt(at.x, at.y, at.z);
}
