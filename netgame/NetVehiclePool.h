#pragma once
// The server's vehicles by id 0 to 1999. Owned by CNetGame; mainThread only.
#include <cstdint>

#include "netgame/NetPoolSlots.h"

#include "netgame/SyncRecords.h"

class CEntity;
class CNetGame;
class CVehicle;
class NetGameServices;

// The fields of the server's 172-byte vehicle record that the client uses (the rest is
// the server's). Read with NetVehicleRecord_Read; all little-endian.
struct NetVehicleRecord {
    static constexpr uint32_t kBytes = 172;
    uint16_t id = 0;
    int32_t model = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float headingDegrees = 0.0f;
    uint8_t colour1 = 0, colour2 = 0;
    float health = 1000.0f;
    uint16_t components[2] = {};
    uint32_t toner[4] = {};
    float suspensionForce = 0.0f, suspensionBias = 0.0f;
    float wheelSize = 0.0f;
    float maxVelocity = 0.0f;
    float engineAccel = 0.0f;
    float brakeDecel = 0.0f;
    float steeringLock = 0.0f;
    uint32_t headlightColour = 0;
    uint32_t neon[3] = {};
    float wheelCamber[2] = {};
    uint8_t lowTraction = 0;
    float wheelOffset[2] = {};
    float wheelWidth[2] = {};
    uint32_t materialColours[4] = {};
    uint8_t hornSound = 0;
    uint32_t lightSequence = 0;
    uint8_t hydraulics = 0;
    uint8_t serverFlag = 0;
    int16_t engineSound = -1;
    uint8_t lightSequenceOverride = 0;
};

// False (one log line) for a record of another length, an id of 2000 or more or a float
// outside its kind's range (NetRanges.h: the place, heading, health and tuning values).
bool NetVehicleRecord_Read(const uint8_t* bytes, uint32_t length, NetVehicleRecord* out);

class CNetVehiclePool : public NetPoolSlots<CVehicle, 2000> {
public:
    static constexpr uint16_t kNoId = 0xFFFF;

    CNetVehiclePool();
    ~CNetVehiclePool();

    // The id of the first slot holding the vehicle; kNoId when it is not the server's.
    uint16_t FindId(const CVehicle* vehicle) const;
    CVehicle* const* GetSlots() const { return slots; }

    // Makes the record's vehicle (a car of its model) and places it; an id in use is
    // replaced after a chat warning. A model without model info, one that does not load
    // in time or one that is not a car makes nothing (chat line or log line).
    void New(const NetVehicleRecord& record, NetGameServices& services, bool engineOff);
    // Takes the vehicle out of the world and destroys it; nothing for a free id.
    void Delete(uint32_t id);
    // Per frame: the local player's vehicle takes damage, the others are proof against it;
    // the local player reports up to three unoccupied vehicles (each at most every 500 ms).
    void Process(CNetGame& game);

    // The unoccupied record of another player: the vehicle turns to its axes and speeds,
    // and is pulled (or, far off, put) to its position.
    void ApplyUnoccupiedSync(const NetUnoccupiedSync& record);
    // The server's sound state for a vehicle: stored on it; for the local player's car a
    // state other than 0 also sounds (event 20 for state 3, else 19).
    void ApplySoundState(uint16_t id, uint8_t soundState);

    // The vehicle the tuning screens work on; kNoId none.
    uint16_t tuningVehicleId = kNoId;

    static constexpr uint32_t kUnoccupiedReportMs = 500;
    static constexpr int kUnoccupiedReportsPerFrame = 3;

private:
    // Game time (ms) of the last unoccupied report of each id.
    uint32_t lastUnoccupiedReport[kSlots] = {};
    // The buildings' attached-vehicle seam as it was before this pool.
    CEntity* (*savedAttachedVehicle)(uint16_t) = nullptr;
};

// What a remote driver's records do to its vehicle (the remote player calls them).
// On the frame a driver record arrives: the vehicle takes its speed and health and is
// pulled (or, far off, put) to its position; true when it was put there.
bool NetVehicle_ApplyDriverRecord(CVehicle* vehicle, const NetDriverSync& record);
// Each frame: a quarter of the remaining turn toward the record's rotation, the turn
// speed held within 0.02 on each axis.
void NetVehicle_TurnTowardRecord(CVehicle* vehicle, const SyncQuat& rotation);
// The trailer record of the tractor's driver: the trailer is hitched to the tractor (its
// old link broken first), turned to the record and pulled or put to its position. Nothing
// for a vehicle that is not a trailer.
void NetVehicle_ApplyTrailerRecord(CVehicle* tractor, CVehicle* trailer, const NetTrailerSync& record);
