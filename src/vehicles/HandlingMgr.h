#pragma once
// The handling manager: the physical constants that every vehicle of a handling id
// shares, read once at start-up from "data/handling.cfg". Main records for every
// vehicle, and records of their own kind for bikes, aircraft and boats, matched to a
// main record by name. The file is untrusted: a line that does not fit its table, lacks
// a column or would divide by zero is logged and skipped. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"
#include "src/vehicles/Transmission.h"

enum : int32_t {
    kHandlingNameSize = 24,  // not terminated when full
    kMaxCarHandling = 500,
    kMaxBikeHandling = 30,
    kMaxFlyingHandling = 30,
    kMaxBoatHandling = 40,
};

struct tHandlingData
{
    char m_name[kHandlingNameSize];
    uint32_t m_id;
    float m_mass;
    float m_invMass;
    float m_turnMass;
    float m_dragMult;
    CVector m_centreOfMass;
    uint8_t m_percentSubmerged;
    float m_buoyancy;
    float m_tractionMult;
    CTransmission m_transmission;
    float m_brakeDecel;
    float m_brakeBias;
    uint8_t m_abs;
    float m_steeringLock;
    float m_tractionLoss;
    float m_tractionBias;
    float m_suspensionForce;
    float m_suspensionDamping;
    float m_suspensionUpper;
    float m_suspensionLower;
    float m_suspensionBias;
    float m_antiDive;
    float m_collisionDamageMult;
    uint32_t m_modelFlags;
    uint32_t m_handlingFlags;
    float m_seatOffset;
    int32_t m_value;
    uint8_t m_frontLights;
    uint8_t m_rearLights;
};

// Model-flags bits read outside the loader.
enum : uint32_t {
    HANDLING_MODEL_CONVERTIBLE = 1u << 11,
    HANDLING_MODEL_BIKE = 1u << 24,
    HANDLING_MODEL_HELI = 1u << 25,
    HANDLING_MODEL_PLANE = 1u << 26,
    HANDLING_MODEL_BOAT = 1u << 27,
};

struct tBikeHandlingData
{
    char m_name[kHandlingNameSize];
    uint32_t m_id;
    float m_values[15];  // bike values 1..15 at 0..14; 5, 11, 12 as sines, 6 in radians
};

struct tFlyingHandlingData
{
    char m_name[kHandlingNameSize];
    uint32_t m_id;
    float m_values[18];  // flying values 1..18 at 0..17
};

struct tBoatHandlingData
{
    char m_name[kHandlingNameSize];
    uint32_t m_id;
    float m_values[14];  // boat values 1..14 at 0..13
};

class CHandlingMgr
{
public:
    // Loads the file and sets the tuning values.
    void Initialise();
    // Reads "handling.cfg" of the data folder into the four blocks, replacing what was
    // loaded before. A missing file leaves every block empty (logged).
    void LoadHandlingData();
    // The handling id of the first main record named so (24 characters compared);
    // 0 when none is.
    int32_t GetHandlingId(const char* name) const;
    // The main record of an id, or null for an id that was not loaded.
    tHandlingData* GetHandlingData(int32_t id);
    // The record of the kind named like main record id, else the kind's first record
    // (zeroed when none of the kind was loaded); null (reported) for an id not loaded.
    tFlyingHandlingData* GetFlyingPointer(int32_t id);
    tBoatHandlingData* GetBoatPointer(int32_t id);
    tBikeHandlingData* GetBikePointer(int32_t id);

    // The main line's columns already read into record, to game units.
    static void ConvertDataToGameUnits(tHandlingData& record);
    static void ConvertBikeDataToGameUnits(tBikeHandlingData& record);

    float m_tuning0 = 0.0f;
    float m_tyreFactor = 0.0f;
    float m_tuning2 = 0.0f;
    float m_tuning3 = 0.0f;
    float m_tuning4 = 0.0f;
    uint32_t m_carCount = 0;
    uint32_t m_bikeCount = 0;
    uint32_t m_flyingCount = 0;
    uint32_t m_boatCount = 0;
    tHandlingData m_cars[kMaxCarHandling];
    tBikeHandlingData m_bikes[kMaxBikeHandling];
    tFlyingHandlingData m_flying[kMaxFlyingHandling];
    tBoatHandlingData m_boats[kMaxBoatHandling];
};

extern CHandlingMgr gHandlingMgr;

// Makes the model loader give every vehicle model the handling id its line names (after
// the link it replaces has stored the rest). The handling file must be loaded first.
void HandlingMgr_InstallFileLoaderLink();
