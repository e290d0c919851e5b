#pragma once
// Ped stats: 31 records of temperament, turning speed and damage scaling, one chosen
// per ped model by name. Filled from DATA/PEDSTATS.DAT during the once-only start-up,
// before any ped model is loaded; reset by Shutdown. mainThread only.

#include <cstdint>

enum : int32_t { kNumPedStats = 31, kPedStatsNameSize = 24 };

class CPedStats
{
public:
    static void Initialise();
    static void Shutdown();
    static void LoadPedStats();

    // The first record whose name equals name exactly; 0 when none does.
    static int32_t GetIndexByName(const char* name);
    // The record of an index; indices outside 0..30 give record 0.
    static CPedStats* Get(int32_t index);

    int32_t m_id = 0;
    char m_name[kPedStatsNameSize] = {};
    float m_spareValue = 20.0f;
    float m_turnRate = 7.5f;  // degrees per time step; 15 for every record a row fills
    int8_t m_timidity = 50;
    int8_t m_aggression = 50;
    int8_t m_composure = 50;
    int8_t m_appeal = 50;
    float m_meleeDamageScale = 1.0f;
    float m_damageTakenScale = 1.0f;
    uint16_t m_behaviourFlags = 0;

private:
    static CPedStats ms_apPedStats[kNumPedStats];
};

// The object-type loader's ped lines name a ped type and a stats record: this link
// turns both into numbers on the ped model. Keeps every other link as it is.
void PedData_InstallFileLoaderLink();
