// The server's calls that change a vehicle after its create: one tuning property at a
// time, colours and parts, engine, lights and locks, health, place, heading, area, the
// trailer link and the nitro. The call table has bounded every value (NetRanges.h); a call
// for an id without a vehicle does nothing. mainThread only.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "netgame/NetGame.h"
#include "netgame/NetGameServices.h"
#include "netgame/NetIds.h"
#include "netgame/NetVehiclePool.h"
#include "src/audio/DMAudio.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/vehicles/Vehicle.h"

namespace {

// NetGame_OnVehicleSetCall is the way in: it sorts out the call ids handled here, finds the
// vehicle in the pool and passes it on with the raw fields. The helpers above it check how many
// fields the call has before reading them, so a short call leaves the value it was meant to set as
// it was. Most effects are plain writes to the vehicle or its handling overrides, a few with a
// unit change on the way. The rest go through the vehicle's own methods, the game services or the
// audio queue.
constexpr uint32_t kVehicleSetMaxComponent = 3499;
constexpr uint32_t kVehicleSetNoMaxVelocityBoost = 1u << 24;
// A flag number passed to SetFlag, unlike the constant above, which is a mask tested with &
// against the handling flags.
constexpr int32_t kVehicleSetThrottleCutBit = 41;
constexpr int32_t kVehicleSetEngineStartSound = 18;
constexpr float kVehicleSetDegrees = 3.14159265f / 180.0f;

// count floats from index i; false when the call has fewer.
bool VehicleSetFloats(const std::vector<uint32_t>& v, size_t i, size_t count, float* out)
{
    // The size is checked before anything is written, so out keeps its old contents when this
    // returns false.
    if (v.size() < i + count)
        return false;
    for (size_t k = 0; k < count; ++k)
        out[k] = NetGame_FieldFloat(v[i + k]);
    return true;
}

bool VehicleSetIsAutomobile(const CVehicle* vehicle)
{
    // The caller casts to CAutomobile on the strength of this test, so a type may be listed only
    // if its vehicles really are of that class.
    const uint32_t type = vehicle->m_vehicleType;
    return type == VEHICLE_TYPE_CAR || type == VEHICLE_TYPE_MTRUCK || type == VEHICLE_TYPE_TRAILER ||
           type == VEHICLE_TYPE_QUAD;
}

// values: vehicle id, property, then the property's values; texts: a remap name.
void VehicleSetProperty(CVehicle* vehicle, const NetCallFields& fields)
{
    const std::vector<uint32_t>& v = fields.values;
    if (v.size() < 2)
        return;
    const uint32_t property = v[1];
    CVehicleHandlingOverrides& o = vehicle->m_handlingOverrides;
    float f[2] = {};
    switch (property) {
    case 0:
        if (v.size() >= 6)
            vehicle->SetCustomColours(v[2], v[3], v[4], v[5]);
        break;
    case 1:
        if (!VehicleSetFloats(v, 2, 1, f))
            break;
        // Compares with the force still stored, so it must come before the assignment below. A
        // higher force kicks the body up by 0.02, a lower or equal one down.
        vehicle->m_moveSpeed.z += f[0] > o.suspensionForce ? 0.02f : -0.02f;
        o.suspensionForce = f[0];
        vehicle->m_suspensionLinesBuilt = 0;
        break;
    case 2:
        if (!VehicleSetFloats(v, 2, 1, f))
            break;
        o.suspensionBias = f[0];
        vehicle->m_suspensionLinesBuilt = 0;
        // Unlike the force above, a new bias gives the same upward kick whichever way it changed.
        vehicle->m_moveSpeed.z += 0.02f;
        break;
    case 3:
        if (VehicleSetFloats(v, 2, 1, f))
            vehicle->m_wheelSize = f[0];
        break;
    case 4:
        if (!VehicleSetFloats(v, 2, 1, f))
            break;
        // A value of 0 switches the override off. Otherwise the speed is divided by about 180 and,
        // unless the handling flag forbids it, raised by a fifth: 180 becomes about 1.0, then 1.2.
        // A vehicle without handling data gets the raise too.
        o.hasMaxVelocity = f[0] > 0.0f ? 1 : 0;
        o.maxVelocity = f[0] * 0.0055556f;
        if (!vehicle->m_handling || !(vehicle->m_handling->m_handlingFlags & kVehicleSetNoMaxVelocityBoost))
            o.maxVelocity *= 1.2f;
        break;
    case 5:
        if (VehicleSetFloats(v, 2, 1, f)) {
            // Four-wheel drive gets half the factor of the other drive types: 20 becomes 0.0008
            // with it and 0.0016 without. Missing handling data counts as not four-wheel drive.
            const bool fourWheelDrive =
                vehicle->m_handling && vehicle->m_handling->m_transmission.m_driveType == '4';
            o.engineAccel = f[0] * 0.00016f * (fourWheelDrive ? 0.25f : 0.5f);
        }
        break;
    case 6:
        if (VehicleSetFloats(v, 2, 1, f))
            o.brakeDecel = f[0] * 0.0004f;
        break;
    case 7:
        if (VehicleSetFloats(v, 2, 1, f))
            o.steeringLock = f[0];
        break;
    case 8:
        // Swaps the lowest and third bytes and keeps the other two, so 0x11223344 is stored as
        // 0x11443322.
        if (v.size() >= 3)
            vehicle->m_headlightColour = (v[2] & 0xFF00FF00u) | (v[2] & 0xFFu) << 16 | (v[2] >> 16 & 0xFFu);
        break;
    case 9:
        // Takes as many colours as the call carries, up to three; the remaining ones keep their
        // old values.
        for (size_t i = 0; i < 3 && 2 + i < v.size(); ++i)
            vehicle->m_neonColours[i] = v[2 + i];
        break;
    case 10:
        if (VehicleSetFloats(v, 2, 2, f)) {
            vehicle->m_wheelCamber[0] = f[0];
            vehicle->m_wheelCamber[1] = f[1];
        }
        break;
    // Going through c_str cuts the text at its first zero byte, so a text that begins with one
    // counts as empty.
    case 12: {
        // The decoder refused a name over 31 bytes; an empty one takes the remap off.
        const std::string name = fields.texts.empty() ? std::string() : std::string(fields.texts[0].c_str());
        vehicle->SetRemapTexture(name.empty() ? nullptr : name.c_str());
        break;
    }
    case 14:
        // Fuel as a whole number, the distance reading as a float.
        if (v.size() >= 4) {
            vehicle->m_fuel = static_cast<float>(v[2]);
            vehicle->m_mileage = NetGame_FieldFloat(v[3]);
        }
        break;
    case 15:
        if (v.size() >= 3)
            vehicle->m_hornSound = static_cast<uint8_t>(v[2]);
        break;
    case 16:
        if (VehicleSetFloats(v, 2, 2, f)) {
            vehicle->m_wheelOffset[0] = f[0];
            vehicle->m_wheelOffset[1] = f[1];
        }
        break;
    case 17:
        // A width of 0 is stored as 1.0, for each of the two values on its own.
        if (VehicleSetFloats(v, 2, 2, f)) {
            vehicle->m_wheelWidth[0] = f[0] == 0.0f ? 1.0f : f[0];
            vehicle->m_wheelWidth[1] = f[1] == 0.0f ? 1.0f : f[1];
        }
        break;
    case 18:
        for (size_t i = 0; i < 4 && 2 + i < v.size(); ++i)
            vehicle->m_materialColours[i] = v[2 + i];
        break;
    // Values 0 to 4 pass true with their number; 5 and up pass false, still with the number.
    case 19:
        if (v.size() >= 3)
            vehicle->SetLightSequence(v[2] < 5, static_cast<int32_t>(v[2]));
        break;
    case 21:
        if (v.size() < 3)
            break;
        vehicle->m_hydraulicsInstalled = v[2] != 0 ? 1 : 0;
        // Only switching hydraulics off resets the suspension, and the type test has to come
        // before the cast.
        if (!v[2] && VehicleSetIsAutomobile(vehicle))
            static_cast<CAutomobile*>(vehicle)->ResetHydraulicSuspension();
        break;
    case 22:
        if (v.size() >= 3)
            vehicle->m_serverFlag = v[2] != 0 ? 1 : 0;
        break;
    case 23:
        if (v.size() < 3)
            break;
        // The two branches are not opposites: a nonzero value also starts the engine and lifts the
        // throttle cut, while 0 clears only the launch state and leaves a running engine on.
        if (v[2]) {
            vehicle->SetFlag(VEHICLE_FLAG_ENGINE_ON, true);
            vehicle->SetFlag(kVehicleSetThrottleCutBit, false);
            vehicle->m_launchState = 1;
        } else {
            vehicle->m_launchState = 0;
        }
        break;
    case 24:
        if (v.size() >= 3)
            vehicle->m_engineSound = static_cast<int16_t>(v[2]);
        break;
    default:
        break;  // properties without a value
    }
}

// values: (ignored), kind, vehicle id, value 1, value 2.
void VehicleSetEvent(CVehicle* vehicle, const std::vector<uint32_t>& v)
{
    // Both values must be present even for kind 2, which reads just the first. Kinds other than 2
    // and 3 do nothing.
    if (v.size() < 5)
        return;
    if (v[1] == 3) {
        vehicle->m_colour1 = static_cast<uint8_t>(v[3]);
        vehicle->m_colour2 = static_cast<uint8_t>(v[4]);
    } else if (v[1] == 2) {
        const uint32_t component = v[3];
        // Components 1008 to 1010 become nitro kinds 0 to 2, so 1009 gives kind 1. They are also
        // attached as ordinary parts below.
        if (component >= 1008 && component <= 1010) {
            vehicle->m_nitroInstalled = 1;
            vehicle->m_nitroKind = static_cast<uint8_t>(component - 1008);
        }
        if (component <= kVehicleSetMaxComponent)
            pNetGame->Services().AttachCarMod(vehicle, static_cast<int>(component));
    }
}

// values: vehicle id, engine, lights, (ignored), doors locked, three ignored.
void VehicleSetParams(CVehicle* vehicle, const std::vector<uint32_t>& v)
{
    if (v.size() < 5)
        return;
    vehicle->m_doorLock = v[4] ? CARLOCK_LOCKED : CARLOCK_UNLOCKED;
    if (v[1] == 0) {
        vehicle->SetFlag(VEHICLE_FLAG_ENGINE_ON, false);
        vehicle->SetFlag(kVehicleSetThrottleCutBit, true);
    } else {
        // Read before the flag changes; otherwise a repeated call on a running engine could not be
        // told from a fresh start, and the start sound would be wrong.
        const bool wasRunning = vehicle->GetFlag(VEHICLE_FLAG_ENGINE_ON);
        vehicle->SetFlag(kVehicleSetThrottleCutBit, false);
        vehicle->SetFlag(VEHICLE_FLAG_ENGINE_ON, (v[1] & 1) != 0);
        if (!wasRunning)
            DMAudio::Instance().QueueEntitySound(vehicle->m_audioEntity, kVehicleSetEngineStartSound, 1.0f);
    }
    vehicle->SetFlag(VEHICLE_FLAG_LIGHTS_ON, (v[2] & 1) != 0);
}

}  // namespace

// True means that the id is handled here, not that anything changed: a missing vehicle or a short
// call also returns true.
bool NetGame_OnVehicleSetCall(uint8_t id, const NetCallFields& fields)
{
    const std::vector<uint32_t>& v = fields.values;
    // The vehicle id leads every layout but the event's, where it is the third field.
    const size_t at = id == RPC_VEHICLE_EVENT ? 2 : 0;
    // Runs before the vehicle lookup, so a foreign id gets false even when there is no pool. A new
    // call needs a case both here and in the switch below.
    switch (id) {
    case RPC_VEHICLE_SET_PROPERTY:
    case RPC_VEHICLE_EVENT:
    case RPC_VEHICLE_PARAMS_FOR_PLAYER:
    case RPC_SET_VEHICLE_PARAMS:
    case RPC_VEHICLE_CLEAR_NITRO:
    case RPC_VEHICLE_SET_STATE_BYTE:
    case RPC_SET_VEHICLE_HEALTH:
    case RPC_VEHICLE_SET_POSITION:
    case RPC_VEHICLE_SET_HEADING:
    case RPC_VEHICLE_ATTACH:
    case RPC_VEHICLE_DETACH:
    case RPC_VEHICLE_DAMAGE:
        break;
    default:
        return false;
    }
    // Without a game or a pool, or with too few fields to hold the id, the vehicle stays null and
    // the call ends as handled.
    CNetVehiclePool* pool = pNetGame ? pNetGame->GetVehiclePool() : nullptr;
    CVehicle* vehicle = pool && v.size() > at ? pool->GetAt(v[at]) : nullptr;
    if (!vehicle)
        return true;
    float f[3] = {};
    switch (id) {
    case RPC_VEHICLE_SET_PROPERTY:
        VehicleSetProperty(vehicle, fields);
        break;
    case RPC_VEHICLE_EVENT:
        VehicleSetEvent(vehicle, v);
        break;
    case RPC_VEHICLE_PARAMS_FOR_PLAYER:
        // vehicle id, (ignored), doors locked
        if (v.size() >= 3)
            vehicle->m_doorLock = v[2] ? CARLOCK_LOCKED : CARLOCK_UNLOCKED;
        break;
    case RPC_SET_VEHICLE_PARAMS:
        VehicleSetParams(vehicle, v);
        break;
    case RPC_VEHICLE_CLEAR_NITRO:
        vehicle->m_nitroInstalled = 0;
        break;
    // The byte is stored as the vehicle's area.
    case RPC_VEHICLE_SET_STATE_BYTE:
        if (v.size() >= 2)
            vehicle->m_area = static_cast<uint8_t>(v[1]);
        break;
    case RPC_SET_VEHICLE_HEALTH:
        if (VehicleSetFloats(v, 1, 1, f))
            vehicle->m_health = f[0];
        break;
    case RPC_VEHICLE_SET_POSITION:
        if (VehicleSetFloats(v, 1, 3, f))
            vehicle->Teleport(CVector(f[0], f[1], f[2]));
        break;
    case RPC_VEHICLE_SET_HEADING:
        if (!VehicleSetFloats(v, 1, 1, f))
            break;
        // The heading arrives in degrees and is turned to radians: 90 becomes about 1.571. The
        // matrix is set first because the two updates after it work from the new turn.
        vehicle->m_matrix.SetRotateZOnly(f[0] * kVehicleSetDegrees);
        vehicle->m_matrix.UpdateRW();
        vehicle->UpdateRwFrame();
        break;
    case RPC_VEHICLE_ATTACH: {
        // trailer id, towing vehicle id
        CVehicle* car = v.size() >= 2 ? pool->GetAt(v[1]) : nullptr;
        // The first id must be a trailer and the second a plain car; the other automobile types
        // cannot tow through this call.
        if (car && car != vehicle && vehicle->m_vehicleType == VEHICLE_TYPE_TRAILER &&
            car->m_vehicleType == VEHICLE_TYPE_CAR)
            vehicle->SetTowLink(car, true);
        break;
    }
    case RPC_VEHICLE_DETACH:
        // The id here is the trailer's; a call naming the towing car does nothing.
        if (vehicle->m_vehicleType == VEHICLE_TYPE_TRAILER)
            vehicle->BreakTowLink();
        break;
    default:
        break;  // the damage words: read, never applied
    }
    return true;
}
