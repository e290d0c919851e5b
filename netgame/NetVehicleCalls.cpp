// The server's vehicle calls: a vehicle made from its record with its tuning, plate and
// remap; destroyed; the local player put into one and taken out. The call table has
// decoded and bounded the fields; the record is read with its own bounds here.
#include <cstring>
#include <string>

#include "netgame/NetGame.h"
#include "netgame/NetGameServices.h"
#include "netgame/NetIds.h"
#include "netgame/NetVehiclePool.h"
#include "src/camera/Camera.h"
#include "src/core/DebugLog.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/PlayerPed.h"
#include "src/vehicles/CarMod.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/vehicles/Vehicle.h"
#include "streaming/Streaming.h"

namespace {

// The highest component id that the calls here pass on for fitting or removing.
constexpr uint32_t kVehicleCallMaxComponent = 3499;
constexpr uint32_t kVehicleCallHandlingNoMaxVelocityBoost = 1u << 24;

void VehicleCallFit(NetGameServices& services, CVehicle* vehicle, uint32_t component)
{
    // Id 0 marks an empty place in a component list and is skipped along with ids above the limit.
    if (component >= 1 && component <= kVehicleCallMaxComponent)
        services.AttachCarMod(vehicle, static_cast<int>(component));
}

// The record's tuning values, in the order the server's clients apply them.
void VehicleCallApplyRecord(CVehicle* v, const NetVehicleRecord& r)
{
    const uint32_t h = r.headlightColour;
    // Swaps the lowest byte with the third and keeps the other two: 0x11223344 becomes 0x11443322.
    v->m_headlightColour = (h & 0xFF00FF00u) | (h & 0xFFu) << 16 | (h >> 16 & 0xFFu);
    v->m_serverFlag = r.serverFlag ? 1 : 0;
    std::memcpy(v->m_materialColours, r.materialColours, sizeof v->m_materialColours);
    CVehicleHandlingOverrides& o = v->m_handlingOverrides;
    o.suspensionForce = r.suspensionForce;
    o.suspensionBias = r.suspensionBias;
    // Cleared once the new suspension values are stored, so that lines built with the old ones no
    // longer count as built.
    v->m_suspensionLinesBuilt = 0;
    // A top speed of 0 means no override, so the model's own stays in force.
    o.hasMaxVelocity = r.maxVelocity > 0.0f ? 1 : 0;
    // The factor is 1/180: a record value of 180 becomes about 1.0, and about 1.2 after the boost
    // below.
    o.maxVelocity = r.maxVelocity * 0.0055556f;
    // A vehicle without handling data gets the boost too; only the flag prevents it.
    if (!v->m_handling || !(v->m_handling->m_handlingFlags & kVehicleCallHandlingNoMaxVelocityBoost))
        o.maxVelocity *= 1.2f;
    // The drive type is the character '4', not the number.
    const bool fourWheelDrive = v->m_handling && v->m_handling->m_transmission.m_driveType == '4';
    // Four-wheel drive gets half the figure of the others: 10 becomes 0.0004 instead of 0.0008.
    o.engineAccel = r.engineAccel * 0.00016f * (fourWheelDrive ? 0.25f : 0.5f);
    o.brakeDecel = r.brakeDecel * 0.0004f;
    o.steeringLock = r.steeringLock;
    for (int i = 0; i < 2; ++i) {
        // A width of 0 stands for unset and becomes 1, as the wheels would otherwise have no
        // width.
        v->m_wheelWidth[i] = r.wheelWidth[i] == 0.0f ? 1.0f : r.wheelWidth[i];
        v->m_wheelCamber[i] = r.wheelCamber[i];
        v->m_wheelOffset[i] = r.wheelOffset[i];
    }
    v->m_wheelSize = r.wheelSize;
    std::memcpy(v->m_neonColours, r.neon, sizeof v->m_neonColours);
    // Sequences 0 to 4 switch the lights on, and so does the override, which then forces index 2.
    // With 7 and no override they stay off.
    v->m_lightSequence.active = (r.lightSequence < 5 || r.lightSequenceOverride) ? 1 : 0;
    v->m_lightSequence.index = static_cast<uint8_t>(r.lightSequenceOverride ? 2 : r.lightSequence);
    v->m_hornSound = r.hornSound;
    v->m_engineSound = r.engineSound;
    v->m_hydraulicsInstalled = r.hydraulics ? 1 : 0;
    v->m_lowTraction = r.lowTraction ? 1 : 0;
}

// values: vehicle id, component count, the components[, plate kind]; texts: the record[,
// remap name, plate texts]. Without the remap name the server's name was too long.
void VehicleCallCreate(CNetGame& game, const NetCallFields& fields)
{
    const std::vector<uint32_t>& v = fields.values;
    NetVehicleRecord record;
    // Two values are needed at least, because the component count is read from v[1].
    if (fields.texts.empty() || v.size() < 2 ||
        !NetVehicleRecord_Read(reinterpret_cast<const uint8_t*>(fields.texts[0].data()),
                               static_cast<uint32_t>(fields.texts[0].size()), &record))
        return;
    NetGameServices& services = game.Services();
    CNetVehiclePool* pool = game.GetVehiclePool();
    pool->New(record, services, game.GetServerSettings().vehiclesStartWithEngineOff);
    // New returns nothing, so its success is read from the slot. New clears an old vehicle out of
    // the slot before it can fail, so whatever is found here is the new one.
    CVehicle* vehicle = pool->GetAt(record.id);
    if (!vehicle)
        return;
    const uint32_t count = v[1];
    // A list shorter than its count stops here: the vehicle stays in the world, without
    // components, tuning or plate.
    if (v.size() < 2 + count)
        return;
    for (uint32_t i = 0; i < count; ++i)
        VehicleCallFit(services, vehicle, v[2 + i]);
    // The record's own two components come after the list. Ids 1008 to 1010 also set the nitro
    // kind 0 to 2, so 1009 gives kind 1.
    for (uint16_t component : record.components) {
        VehicleCallFit(services, vehicle, component);
        if (component >= 1008 && component <= 1010) {
            vehicle->m_nitroInstalled = 1;
            vehicle->m_nitroKind = static_cast<uint8_t>(component - 1008);
        }
    }
    vehicle->SetCustomColours(record.toner[0], record.toner[1], record.toner[2], record.toner[3]);
    VehicleCallApplyRecord(vehicle, record);
    // The plate kind sits right behind the components, at index 2 + count. Without it or the remap
    // name the vehicle keeps its tuning but gets neither plate nor remap.
    if (fields.texts.size() < 2 || v.size() < 3 + count) {
        char line[64];
        snprintf(line, sizeof line, "Error trying to read remap name. Vehid %u", record.id);
        services.AddChatDebugMessage(line);
        return;
    }
    uint8_t kind = static_cast<uint8_t>(v[2 + count]);
    if (kind == 0)
        kind = 6;
    // Stands in for plate texts that were not sent. It is a named local because the two references
    // below may refer to it until SetPlate returns.
    const std::string empty;
    const std::string& first = fields.texts.size() > 2 ? fields.texts[2] : empty;
    const std::string& second = fields.texts.size() > 3 ? fields.texts[3] : empty;
    vehicle->SetPlate(kind, first.data(), static_cast<int32_t>(first.size()), second.data(),
                      static_cast<int32_t>(second.size()));
    const std::string& remap = fields.texts[1];
    const std::string remapName(remap.c_str());  // up to its first zero byte
    if (!remapName.empty())
        vehicle->SetRemapTexture(remapName.c_str());
    vehicle->ResetPlateTexture();
}

// Seat 0 drives, seat n sits in passenger seat n - 1 of the model's seats.
void VehicleCallPutIn(CNetGame& game, uint32_t id, uint32_t seat)
{
    CVehicle* vehicle = game.GetVehiclePool()->GetAt(id);
    if (!vehicle) {
        DebugLog("[Error]: net game: RPC_PUT_IN_VEHICLE: no vehicle %u; ignored\n", id);
        return;
    }
    // Seat 0 is the driver's, so a vehicle with 3 passenger seats takes 0 to 3 and refuses 4.
    if (seat > vehicle->m_maxPassengers) {
        DebugLog("[Error]: net game: RPC_PUT_IN_VEHICLE: seat %u beyond the %u of vehicle %u; ignored\n", seat,
                 vehicle->m_maxPassengers, id);
        return;
    }
    if (CPlayerPed* ped = GetLocalPlayerPed())
        ped->PutIntoVehicle(vehicle, static_cast<int32_t>(seat));
}

}  // namespace

void NetGame_OnVehicleCall(uint8_t id, const NetCallFields& fields)
{
    if (!pNetGame)
        return;
    CNetGame& game = *pNetGame;
    const std::vector<uint32_t>& v = fields.values;
    switch (id) {
    case RPC_VEHICLE_CREATE:
        VehicleCallCreate(game, fields);
        break;
    case RPC_VEHICLE_DESTROY:
        // The vehicle models nothing uses any more are unloaded at once.
        if (!v.empty())
            game.GetVehiclePool()->Delete(v[0]);
        // Repeats until the streaming finds no further model to unload. It runs after the delete,
        // when the destroyed vehicle no longer uses its model.
        while (CStreaming::RemoveUnusedVehicleModel()) {
        }
        break;
    case RPC_PUT_IN_VEHICLE:
        // vehicle id, seat
        if (v.size() >= 2)
            VehicleCallPutIn(game, v[0], v[1]);
        // The camera goes back behind the player in every case.
        Camera_OnServerBehind();
        break;
    case RPC_REMOVE_FROM_VEHICLE:
        if (CPlayerPed* ped = GetLocalPlayerPed(); ped && ped->m_inVehicle && ped->m_vehicle) {
            // A copy of the position, taken before the ped leaves, so it is put out at the spot
            // where it sat.
            const CVector at = ped->GetPosition();
            ped->LeaveVehicleAt(at.x, at.y, at.z);
        }
        break;
    default:
        NetGame_OnVehicleSetCall(id, fields);
        break;
    }
}

void NetGame_OnCustomTuning(const NetCallFields& fields)
{
    // values: sub-type, mode, vehicle id, value.
    const std::vector<uint32_t>& v = fields.values;
    if (!pNetGame || v.size() < 4)
        return;
    CVehicle* vehicle = pNetGame->GetVehiclePool()->GetAt(v[2]);
    if (!vehicle)
        return;
    NetGameServices& services = pNetGame->Services();
    const uint32_t mode = v[1], value = v[3];
    switch (mode) {
    case 0:
        if (value <= kVehicleCallMaxComponent)
            services.AttachCarMod(vehicle, static_cast<int>(value));
        break;
    case 1:
        // Mode 1 strips the vehicle: it walks the upgrade slots and removes each fitted component
        // by its id.
        for (const CVehicleUpgradeSlot& slot : vehicle->m_upgrades)
            if (slot.component)
                services.RemoveCarMod(vehicle, slot.component->uniqueId);
        break;
    case 2:
        // In mode 2 the value is a slot number, in mode 3 a component id: 3 means whatever sits in
        // slot 3 here, but component 3 there.
        if (value < kVehicleUpgradeSlots && vehicle->m_upgrades[value].component)
            services.RemoveCarMod(vehicle, vehicle->m_upgrades[value].component->uniqueId);
        break;
    case 3:
        if (value <= kVehicleCallMaxComponent)
            services.RemoveCarMod(vehicle, static_cast<int>(value));
        break;
    default:
        break;
    }
}
