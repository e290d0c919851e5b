// The local player's driver record: built from the server vehicle the local ped drives
// and sent to the server at the in-vehicle rate.
#include <cmath>
#include <cstring>

#include "netgame/NetGame.h"
#include "netgame/NetLocalPlayer.h"
#include "netgame/NetVehiclePool.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Quaternion.h"
#include "src/peds/PlayerPed.h"
#include "src/vehicles/Vehicle.h"
#include "transport/BitStream.h"
#include "transport/RakClientInterface.h"

namespace {

// Process lets a record through a row of gates: the local ped must drive a server vehicle, the
// interval must have passed or the keys changed, the checked floats must be finite, and the record
// must differ from the last one sent or be due for a repeat. Between calls the sender keeps the
// last record sent and two clocks, one for building records and one for sending them.
constexpr uint32_t kDriverSyncRepeatMs = 500;

uint8_t DriverSyncByte(float value)
{
    // Written as a negated test so that NaN also gives 0. Fractions are cut off: 99.9 becomes 99.
    if (!(value > 0.0f))
        return 0;
    return value >= 255.0f ? 255 : static_cast<uint8_t>(value);
}

int32_t DriverSyncPedCount()
{
    int32_t count = 0;
    for (const CPlayerInfo& info : CPlayerInfo::Players)
        count += info.ped != nullptr;
    return count;
}

bool DriverSyncSameBytes(const NetDriverSync& a, const NetDriverSync& b)
{
    // Compares the written form rather than the structs, so padding bytes cannot make equal
    // records look different.
    BitStream left, right;
    SyncRecord_Write(left, a);
    SyncRecord_Write(right, b);
    return left.GetNumberOfBitsUsed() == right.GetNumberOfBitsUsed() &&
           std::memcmp(left.GetData(), right.GetData(), static_cast<size_t>(left.GetNumberOfBytesUsed())) == 0;
}

}  // namespace

bool CNetDriverSyncSender::Process(CNetGame& game, uint32_t now, bool force)
{
    if (!started) {
        started = true;
        lastSyncMs = lastSentMs = now;
    }
    CPlayerPed* ped = GetLocalPlayerPed();
    if (game.GetState() != NETSTATE_CONNECTED || !ped || !ped->m_inVehicle || !ped->m_vehicle ||
        ped->m_vehicle->m_driver != ped)
        return false;
    CVehicle* vehicle = ped->m_vehicle;
    const uint16_t id = game.GetVehiclePool()->FindId(vehicle);
    if (id == CNetVehiclePool::kNoId)
        return false;

    NetDriverSync record;
    record.vehicleId = id;
    record.keys = GetLocalKeys(&record.leftRight, &record.upDown);
    // Each player with a ped adds 1 to the interval, so a setting of 40 with 10 peds gives 50.
    const uint32_t interval = game.GetServerSettings().inVehicleSyncInterval + DriverSyncPedCount();
    const bool changed = !sentAny || record.keys != last.keys || record.leftRight != last.leftRight ||
                         record.upDown != last.upDown;
    // The unsigned difference stays right when the clock wraps. Changed keys skip the wait, and so
    // does the first record.
    if (!force && now - lastSyncMs <= interval && !changed)
        return false;
    // Moved even if nothing is sent below, so an unchanged record is not rebuilt on every call.
    lastSyncMs = now;

    const CMatrix& matrix = vehicle->GetMatrix();
    CQuaternion q;
    q.FromMatrix(matrix);
    q.Normalise();
    // Only w changes sign, which for a unit quaternion describes the inverse rotation; a reader
    // has to allow for that.
    record.rotation = {-q.w, q.x, q.y, q.z};
    // Numeric noise alone does not make a new record.
    if (sentAny && std::fabs(record.rotation.w - last.rotation.w) < 0.00001f &&
        std::fabs(record.rotation.x - last.rotation.x) < 0.00001f &&
        std::fabs(record.rotation.y - last.rotation.y) < 0.00001f &&
        std::fabs(record.rotation.z - last.rotation.z) < 0.00001f)
        record.rotation = last.rotation;
    record.position = {matrix.position.x, matrix.position.y, matrix.position.z};
    record.moveSpeed = {vehicle->m_moveSpeed.x, vehicle->m_moveSpeed.y, vehicle->m_moveSpeed.z};
    record.vehicleHealth = vehicle->m_health;
    record.driverHealth = DriverSyncByte(ped->m_health);
    record.driverArmour = DriverSyncByte(ped->m_armour);
    const uint16_t trailer = game.GetVehiclePool()->FindId(vehicle->m_trailer);
    // Without a server trailer the field is 0, not kNoId.
    record.trailerId = trailer == CNetVehiclePool::kNoId ? 0 : trailer;

    // A record that is not all numbers would be refused by every reader.
    const float floats[] = {record.position.x, record.position.y, record.position.z, record.moveSpeed.x,
                            record.moveSpeed.y, record.moveSpeed.z, record.vehicleHealth, record.rotation.w};
    for (float value : floats)
        if (!std::isfinite(value))
            return false;
    // A parked vehicle's identical record is held back until more than 500 ms have passed since
    // the last send.
    if (!force && sentAny && now - lastSentMs <= kDriverSyncRepeatMs && DriverSyncSameBytes(record, last))
        return false;
    BitStream out;
    BitStream_WriteU8(out, PACKET_VEHICLE_SYNC);
    SyncRecord_Write(out, record);
    game.GetRakClient()->Send(&out, 1, 7, 0);
    // Copied only after a send, so later comparisons run against what was last sent.
    last = record;
    lastSentMs = now;
    sentAny = true;
    return true;
}
