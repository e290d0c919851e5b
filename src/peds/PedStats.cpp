// Ped stats: the 31 records, the PEDSTATS.DAT reader and the object-type loader's link.

#include "src/peds/PedStats.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "src/core/DebugLog.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/PedModelInfo.h"
#include "src/peds/PedDataFile.h"
#include "src/peds/PedType.h"
#include "streaming/FileLoaderLinks.h"

CPedStats CPedStats::ms_apPedStats[kNumPedStats];

void CPedStats::Initialise()
{
    DebugLog("[Debug]: Initialising CPedStats...\n");
    for (CPedStats& record : ms_apPedStats)
        record = CPedStats{};
    DebugLog("[Debug]: Loading pedstats data...\n");
    LoadPedStats();
    DebugLog("[Debug]: CPedStats ready\n");
}

// The records are fixed storage: shutting down puts them back to their defaults.
void CPedStats::Shutdown()
{
    DebugLog("[Debug]: Shutting down CPedStats...\n");
    for (CPedStats& record : ms_apPedStats)
        record = CPedStats{};
    DebugLog("[Debug]: CPedStats shut down\n");
}

int32_t CPedStats::GetIndexByName(const char* name)
{
    if (!name)
        return 0;
    for (int32_t i = 0; i < kNumPedStats; ++i)
        if (std::strcmp(ms_apPedStats[i].m_name, name) == 0)  // names always end inside the field
            return i;
    return 0;
}

CPedStats* CPedStats::Get(int32_t index)
{
    return &ms_apPedStats[index >= 0 && index < kNumPedStats ? index : 0];
}

namespace {

struct PedStatsLoadState
{
    CPedStats* records;
    int32_t next;
};

// Bounds of the row's decimal numbers (columns 2, 3, 8 and 9): a row outside them is
// refused whole. A negative damage scale would heal with every hit. The integers keep
// only their low 8 or 16 bits, so any integer gives a value of its field.
struct PedStatsFloatBounds {
    float low, high;
};
constexpr PedStatsFloatBounds kPedStatsFloatBounds[4] = {{-1000.0f, 1000.0f}, {-1000.0f, 1000.0f},
                                                         {0.0f, 100.0f}, {0.0f, 100.0f}};

// Column 3 and the numbers after the name: the floats and integers of the row in their
// order, stopping at the first field that is no number. Returns the fields read, or -1
// (with the 1-based column in *badColumn) for a number out of its bounds.
int32_t PedStatsReadFields(const char* text, float floats[4], long ints[5], int32_t* badColumn)
{
    // Column types after the name: f f d d d d f f d.
    static constexpr bool kIsFloat[] = {true, true, false, false, false, false, true, true, false};
    int32_t read = 0;
    int32_t f = 0;
    int32_t d = 0;
    for (bool isFloat : kIsFloat) {
        char* end = nullptr;
        errno = 0;
        if (isFloat) {
            const float value = std::strtof(text, &end);
            if (end == text)
                break;
            if (!std::isfinite(value) || value < kPedStatsFloatBounds[f].low || value > kPedStatsFloatBounds[f].high) {
                *badColumn = read + 2;
                return -1;
            }
            floats[f++] = value;
        } else {
            const long value = std::strtol(text, &end, 10);
            if (end == text)
                break;
            if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
                *badColumn = read + 2;
                return -1;
            }
            ints[d++] = value;
        }
        text = end;
        ++read;
    }
    return read;
}

int8_t PedStatsByte(long value) { return static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF)); }

bool PedStatsRow(const char* row, void* context)
{
    auto& state = *static_cast<PedStatsLoadState*>(context);
    if (state.next >= kNumPedStats) {
        DebugLog("[Error]: PEDSTATS.DAT holds more than %d rows; the rest dropped\n", kNumPedStats);
        return false;
    }
    const char* nameEnd = row;
    while (*nameEnd != '\0' && static_cast<unsigned char>(*nameEnd) > ' ')
        ++nameEnd;
    const size_t length = static_cast<size_t>(nameEnd - row);
    if (length >= kPedStatsNameSize) {
        DebugLog("[Error]: PEDSTATS.DAT row with a name longer than %d characters; dropped\n",
                 kPedStatsNameSize - 1);
        return true;
    }
    // Fields a short row does not give keep the record's defaults.
    const CPedStats defaults{};
    float floats[4] = {defaults.m_spareValue, 0.0f, defaults.m_meleeDamageScale, defaults.m_damageTakenScale};
    long ints[5] = {defaults.m_timidity, defaults.m_aggression, defaults.m_composure, defaults.m_appeal,
                    defaults.m_behaviourFlags};
    int32_t badColumn = 0;
    const int32_t read = PedStatsReadFields(nameEnd, floats, ints, &badColumn);
    if (read < 0) {
        DebugLog("[Error]: PEDSTATS.DAT row %.*s: column %d not finite or out of range; dropped\n",
                 static_cast<int>(length), row, badColumn);
        return true;
    }
    if (read < 9)
        DebugLog("[Error]: PEDSTATS.DAT row %.*s holds %d of 10 fields; the rest keep their defaults\n",
                 static_cast<int>(length), row, read + 1);

    CPedStats& record = state.records[state.next];
    record.m_id = state.next;
    std::memset(record.m_name, 0, sizeof record.m_name);
    std::memcpy(record.m_name, row, length);
    record.m_spareValue = floats[0];
    record.m_turnRate = 15.0f;  // column 3 (floats[1]) is read and not used
    record.m_timidity = PedStatsByte(ints[0]);
    record.m_aggression = PedStatsByte(ints[1]);
    record.m_composure = PedStatsByte(ints[2]);
    record.m_appeal = PedStatsByte(ints[3]);
    record.m_meleeDamageScale = floats[2];
    record.m_damageTakenScale = floats[3];
    record.m_behaviourFlags = static_cast<uint16_t>(ints[4] & 0xFFFF);
    ++state.next;
    return true;
}

decltype(FileLoaderLinks::setPedData) gPedDataPreviousLink = nullptr;

void PedDataSetPedData(CBaseModelInfo* info, const PedObjectLine& line)
{
    if (gPedDataPreviousLink)
        gPedDataPreviousLink(info, line);
    if (!info || info->m_type != MITYPE_PED)
        return;
    auto* ped = static_cast<CPedModelInfo*>(info);
    ped->m_pedType = static_cast<uint32_t>(CPedType::GetTypeByName(line.pedType));
    ped->m_pedStats = static_cast<uint32_t>(CPedStats::GetIndexByName(line.pedStats));
}

}  // namespace

void CPedStats::LoadPedStats()
{
    PedStatsLoadState state{ms_apPedStats, 0};
    PedDataFile_ForEachRow("PEDSTATS.DAT", PedStatsRow, &state);
}

void PedData_InstallFileLoaderLink()
{
    FileLoaderLinks links = FileLoader_GetLinks();
    if (links.setPedData == PedDataSetPedData)
        return;
    gPedDataPreviousLink = links.setPedData;
    links.setPedData = PedDataSetPedData;
    FileLoader_SetLinks(links);
}
