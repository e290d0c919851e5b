#pragma once
// Ped types: each of the 11 type records has its own bit in the 32-bit ped-flag space
// and two masks of such bits, the types it treats as threats and those it steps aside
// from. Filled once from DATA/PED.DAT at start-up and kept for the run. mainThread only.

#include <cstdint>

enum ePedType : int32_t {
    PEDTYPE_PLAYER1 = 0,
    PEDTYPE_PLAYER2 = 1,
    PEDTYPE_PLAYER3 = 2,
    PEDTYPE_PLAYER4 = 3,
    PEDTYPE_CIVMALE = 4,
    PEDTYPE_CIVFEMALE = 5,
    PEDTYPE_CRIMINAL = 6,
    PEDTYPE_7 = 7,  // no name leads here
    PEDTYPE_PROSTITUTE = 8,
    PEDTYPE_SPECIAL = 9,
    PEDTYPE_10 = 10,  // no name leads here
    NUM_PEDTYPES = 11,
};

class CPedType
{
public:
    // Resets the records to their defaults and reads DATA/PED.DAT.
    static void Initialise();
    static void LoadPedData();

    // The type number of a name, or NUM_PEDTYPES (logged) for a name that has none.
    static int32_t GetTypeByName(const char* name);
    // The flag bit of a name, or 0.
    static uint32_t GetFlagByName(const char* name);

    // The record of a type number; null outside 0..10.
    static const CPedType* Get(int32_t type);
    // The record's fields; 0 for a type number outside 0..10.
    static uint32_t GetFlag(int32_t type);
    static uint32_t GetThreats(int32_t type);
    static uint32_t GetAvoids(int32_t type);
    static bool IsPlayerType(int32_t type) { return type >= PEDTYPE_PLAYER1 && type <= PEDTYPE_PLAYER4; }

    uint32_t m_flag = 1;
    float m_values[5] = {};  // the row's numbers; the first three divided by 50
    uint32_t m_threats = 0;
    uint32_t m_avoids = 0;

private:
    static CPedType ms_apPedTypes[NUM_PEDTYPES];
};
