#pragma once
// Another participant of the game as this client shows it: the last sync records the
// server forwarded for it and a player ped driven by them (its pad from the records,
// its position corrected towards the record's and teleported when too far off). Made
// by the player-joined call, its ped by the player-spawned call. The ped's own damage
// never kills it: its death comes from the server (ResetSync). mainThread only.
#include <cstdint>

#include "netgame/SyncRecords.h"
#include "src/core/Pad.h"

class CPlayerPed;
class CVehicle;

class CNetRemotePlayer {
public:
    enum : uint8_t {
        kStateNone = 0,
        kStateHeld = 9,  // held by the server: no records apply
        kStateOnFoot = 17,
        kStatePassenger = 18,
        kStateDriver = 19,
        kStateDead = 32,
    };
    enum : uint8_t { kRecordNone = 0, kRecordOnFoot = 1, kRecordDriver = 2, kRecordPassenger = 3 };
    // Stale after this long without a record; on foot, it stands at its last recorded
    // place after kHaltMs.
    static constexpr uint32_t kStaleMs = 1500;
    static constexpr uint32_t kHaltMs = 3000;
    // A crouch record keeps the ped ducking this long (each record holds it on).
    static constexpr uint32_t kCrouchMs = 60000;
    // Targets at or beyond this magnitude are not followed.
    static constexpr float kMaxTargetCoord = 3000.0f;

    CNetRemotePlayer(uint16_t id, const char* name);
    ~CNetRemotePlayer();
    CNetRemotePlayer(const CNetRemotePlayer&) = delete;
    CNetRemotePlayer& operator=(const CNetRemotePlayer&) = delete;

    uint16_t GetId() const { return id; }
    const char* GetName() const { return name; }
    CPlayerPed* GetPed() const { return ped; }
    uint8_t GetState() const { return state; }
    float GetHealth() const { return health; }
    float GetArmour() const { return armour; }
    bool IsStale() const { return stale; }
    uint16_t GetSkin() const { return skin; }
    // The skin the ped takes in the next Process once its model is loaded.
    void SetSkin(uint16_t model) { skin = model; }
    // The player colour table's entry of the id (NetGame_PlayerColours).
    uint32_t GetColour() const;
    const CPadState& GetPadState() const { return pad; }
    const CPadState& GetPrevPadState() const { return prevPad; }
    const NetFootSync& GetFootSync() const { return footSync; }
    const NetPassengerSync& GetPassengerSync() const { return passengerSync; }
    const NetAimSync& GetAimSync() const { return aimSync; }
    uint16_t GetVehicleId() const { return vehicleId; }
    uint8_t GetSeat() const { return seat; }
    uint32_t GetBlip() const { return blip; }

    // Record intake (records already checked by their readers). now: game time in ms.
    void StoreOnFootSync(const NetFootSync& record, uint32_t stamp, uint32_t now);
    void StorePassengerSync(const NetPassengerSync& record, uint32_t now);
    void StoreAimSync(const NetAimSync& record);
    void ApplyShotSync(const NetShotSync& record);
    // The trailer this player's vehicle tows: hitched to it and moved as the record says.
    void ApplyTrailerSync(const NetTrailerSync& record);

    // Per frame: the record that arrived is applied, the pads set, staleness measured.
    void Process(uint32_t now);
    // Nudges the on-foot ped's move speed towards the record's position: after the ped's
    // control step, which sets the move speed from its animation.
    void CorrectPosition(uint32_t now);
    // An on-foot ped standing on a vehicle (its record's surf id) is put at the record's
    // offset on that vehicle; after the world's passes.
    void ApplySurfing();
    // The aim record written into the active camera record (mode, front, source, field of
    // view), for the length of the world's control step of this player's ped or vehicle.
    void ApplyAim() const;
    // The body heading (radians) its on-foot record gives; false before it has sent one.
    bool RecordHeading(float* heading) const;

    // A ped of the skin at the point (the player-info slot of the id holds it). A skin
    // without model info leaves the ped with its default model (chat line by the caller).
    bool Spawn(int32_t skinModel, uint32_t newColour, float x, float y, float z);
    void RemovePed();
    // The server says the player died or was reset: it dies here until its next record.
    void ResetSync();
    // The server holds the player (state 9); pads stay cleared.
    void ForceHeld();
    // The weapon in the ped's hand (0 clears all); loaded when needed, bounded.
    void SetCurrentWeapon(uint8_t weapon);

    // ---- Entering and leaving vehicles (the server's calls) ----
    // The ped takes a seat of the vehicle: the driver's, or the first free passenger
    // seat. Nothing without the vehicle or the ped, or while the ped sits in one.
    void EnterVehicle(uint16_t newVehicleId, bool asPassenger);
    // The ped gets out beside its vehicle; the vehicle link ends in every case.
    void ExitVehicle();
    // A driver record: the ped takes the driver's seat of the record's vehicle (its
    // motion is the vehicle pool's); a player that was on foot throws the local ped out
    // of that vehicle.
    void StoreDriverSync(const NetDriverSync& record, uint32_t stamp, uint32_t now);
    const NetDriverSync& GetDriverSync() const { return driverSync; }
    // The vehicle is going (its destructor, while the vehicle pool still holds it): the
    // player forgets its id and the link to it.
    void OnVehicleDeleted(const CVehicle* vehicle);

private:
    // Only on foot to driver does something: the local ped leaves the vehicle taken over.
    void SetState(uint8_t newState, uint8_t oldState);
    void ClearPads();
    void SetPadFromRecord(int16_t leftRight, int16_t upDown, uint16_t keys);
    void SmoothOnFootRotation();
    // The vehicle this player drives when its ped sits in it (not the local player's car).
    CVehicle* DrivenVehicle() const;
    // The local player standing on the vehicle is carried with it now, as the world's frame
    // would carry him after its passes: a vehicle put far ahead by a late record has left
    // nothing under him by then.
    static void CarryLocalSurfer(CVehicle* vehicle);
    void EndVehicleLink();

    uint16_t skin = 7;
    CPlayerPed* ped = nullptr;
    char name[25] = {};
    uint16_t id = 0xFFFF;
    NetFootSync footSync;
    NetPassengerSync passengerSync;
    NetAimSync aimSync;
    uint8_t state = kStateNone;
    uint8_t newRecord = kRecordNone;
    float targetPos[3] = {};
    float targetMoveSpeed[3] = {};
    float positionError[3] = {};
    float health = 0.0f;
    float armour = 0.0f;
    uint16_t vehicleId = 0xFFFF;
    uint8_t seat = 0;
    uint8_t passenger = 0;
    uint32_t recordStamp = 0;
    CPadState pad{};
    CPadState prevPad{};
    uint32_t lastRecordTime = 0;
    bool stale = false;
    // Driving.
    NetDriverSync driverSync;
    // The radar blip on the ped (the services' handle; 0 none).
    uint32_t blip = 0;
};
