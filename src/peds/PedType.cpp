// Ped types: the fixed name table, the records and the PED.DAT reader.
//
// 1. Names
// 2. Records
// 3. PED.DAT

#include "src/peds/PedType.h"

#include <cstdlib>
#include <cstring>

#include "src/core/DebugLog.h"
#include "src/peds/PedDataFile.h"

// 1. Names ----------------------------------------------------------------------------

namespace {

// A name leads to its record and its flag separately, so two names can fill one record yet carry
// different bits: CIVMALE and COP both give type 4, but flags 0x10 and 0x40.
struct PedTypeName
{
    const char* name;
    int32_t type;  // NUM_PEDTYPES: a flag without a type record
    uint32_t flag;
};

// Several names share record 4; the last five are flags only.
constexpr PedTypeName kPedTypeNames[] = {
    {"PLAYER1", 0, 0x1},          {"PLAYER2", 1, 0x2},          {"PLAYER3", 2, 0x4},
    {"PLAYER4", 3, 0x8},          {"CIVMALE", 4, 0x10},         {"CIVFEMALE", 5, 0x20},
    {"COP", 4, 0x40},             {"GANG1", 4, 0x10},           {"GANG2", 4, 0x10},
    {"GANG3", 4, 0x10},           {"GANG4", 4, 0x10},           {"GANG5", 4, 0x10},
    {"GANG6", 4, 0x10},           {"GANG7", 4, 0x10},           {"GANG8", 4, 0x10},
    {"GANG9", 4, 0x10},           {"EMERGENCY", 4, 0x10},       {"FIREMAN", 4, 0x10},
    {"CRIMINAL", 6, 0x40000},     {"SPECIAL", 9, 0x80000},      {"PROSTITUTE", 8, 0x20000},
    {"GUN", NUM_PEDTYPES, 0x100000},       {"COP_CAR", NUM_PEDTYPES, 0x200000},
    {"FAST_CAR", NUM_PEDTYPES, 0x400000},  {"EXPLOSION", NUM_PEDTYPES, 0x800000},
    {"DEADPEDS", NUM_PEDTYPES, 0x2000000},
};

// Scans the table in order for an exact, case-sensitive match; a null name and an unknown one both
// give null, which the two lookups below turn into their own failure values.
const PedTypeName* PedTypeFindName(const char* name)
{
    if (!name)
        return nullptr;
    for (const PedTypeName& entry : kPedTypeNames)
        if (std::strcmp(entry.name, name) == 0)
            return &entry;
    return nullptr;
}

}  // namespace

int32_t CPedType::GetTypeByName(const char* name)
{
    const PedTypeName* entry = PedTypeFindName(name);
    // A flag-only name such as GUN is found in the table but still fails here, and is logged just
    // as an unknown word is.
    if (!entry || entry->type == NUM_PEDTYPES) {
        DebugLog("[Error]: Unknown ped type, Pedtype\n");
        return NUM_PEDTYPES;
    }
    return entry->type;
}

// Flag-only names succeed here, so a threat list can hold GUN (0x100000) although GetTypeByName
// rejects it. An unknown name gives 0 without a log line.
uint32_t CPedType::GetFlagByName(const char* name)
{
    const PedTypeName* entry = PedTypeFindName(name);
    return entry ? entry->flag : 0;
}

// 2. Records --------------------------------------------------------------------------

CPedType CPedType::ms_apPedTypes[NUM_PEDTYPES];

void CPedType::Initialise()
{
    DebugLog("[Debug]: Initialising CPedType...\n");
    // The reset must come before the load: a record that no row reaches, such as 7 or 10, keeps
    // these defaults.
    for (CPedType& record : ms_apPedTypes)
        record = CPedType{};
    DebugLog("[Debug]: Loading ped data...\n");
    LoadPedData();
    DebugLog("[Debug]: CPedType ready\n");
}

// NUM_PEDTYPES, the failure value of GetTypeByName, falls outside the range too, so its result can
// be passed on unchecked and the getters below answer 0.
const CPedType* CPedType::Get(int32_t type)
{
    return type >= 0 && type < NUM_PEDTYPES ? &ms_apPedTypes[type] : nullptr;
}

uint32_t CPedType::GetFlag(int32_t type)
{
    const CPedType* record = Get(type);
    return record ? record->m_flag : 0;
}

uint32_t CPedType::GetThreats(int32_t type)
{
    const CPedType* record = Get(type);
    return record ? record->m_threats : 0;
}

uint32_t CPedType::GetAvoids(int32_t type)
{
    const CPedType* record = Get(type);
    return record ? record->m_avoids : 0;
}

// 3. PED.DAT --------------------------------------------------------------------------

namespace {

struct PedTypeLoadState
{
    // The record array is private to CPedType, so LoadPedData hands it to the row callback through
    // this pointer.
    CPedType* records;
    CPedType* current;  // the record of the last valid type row; null before one
};

// The OR of the flags of the blank-separated names in text; words that are no flag
// name (or too long to be one) add nothing.
uint32_t PedTypeFlagsOfList(const char* text)
{
    uint32_t mask = 0;
    while (*text != '\0') {
        while (*text == ' ')
            ++text;
        const char* end = text;
        while (*end != '\0' && *end != ' ')
            ++end;
        const size_t length = static_cast<size_t>(end - text);
        // Trailing blanks leave an empty word at the end of the text, which the length test drops.
        if (length > 0 && length < kPedDataWordSize) {
            char word[kPedDataWordSize];
            std::memcpy(word, text, length);
            word[length] = '\0';
            // "COP GUN" gives 0x40 | 0x100000 = 0x100040; a repeated name changes nothing.
            mask |= CPedType::GetFlagByName(word);
        }
        text = end;
    }
    return mask;
}

// Reads up to count numbers after the first word; returns how many were numbers.
int32_t PedTypeReadNumbers(const char* text, float* out, int32_t count)
{
    int32_t read = 0;
    while (read < count) {
        char* end = nullptr;
        const float value = std::strtof(text, &end);
        // strtof leaves end at its start when it finds no number, which covers both the end of the
        // row and a word that is not numeric.
        if (end == text)
            break;
        out[read++] = value;
        text = end;
    }
    return read;
}

// Handles one row: Threat and Avoid rows fill a mask of the record chosen by the latest type row,
// so row order matters. Any other first word is taken as a type name.
bool PedTypeRow(const char* row, void* context)
{
    auto& state = *static_cast<PedTypeLoadState*>(context);
    const char* wordEnd = row;
    // The cast keeps bytes above 127 from turning negative where char is signed, which would end
    // the word early.
    while (*wordEnd != '\0' && static_cast<unsigned char>(*wordEnd) > ' ')
        ++wordEnd;
    const size_t length = static_cast<size_t>(wordEnd - row);
    if (length >= kPedDataWordSize) {
        DebugLog("[Error]: PED.DAT row starts with a word longer than %d characters; dropped\n",
                 kPedDataWordSize - 1);
        state.current = nullptr;  // its Threat and Avoid rows belong to no record
        return true;
    }
    char word[kPedDataWordSize];
    std::memcpy(word, row, length);
    word[length] = '\0';

    const bool isThreat = std::strcmp(word, "Threat") == 0;
    if (isThreat || std::strcmp(word, "Avoid") == 0) {
        if (!state.current)
            return true;
        // A row holding just the keyword has nothing after its terminator to read, so it sets the
        // mask to 0. The mask is assigned, not merged: a second Threat row for the same record
        // replaces the first.
        const uint32_t mask = *wordEnd == '\0' ? 0 : PedTypeFlagsOfList(wordEnd + 1);
        (isThreat ? state.current->m_threats : state.current->m_avoids) = mask;
        return true;
    }

    const int32_t type = CPedType::GetTypeByName(word);
    if (type >= NUM_PEDTYPES) {
        // Without this, the Threat and Avoid rows after an unknown name would overwrite the masks
        // of the preceding type.
        state.current = nullptr;
        return true;
    }
    float values[5] = {};
    const int32_t read = PedTypeReadNumbers(wordEnd, values, 5);
    if (read < 5)
        DebugLog("[Error]: PED.DAT row %s holds %d of 5 numbers; the rest read as 0\n", word, read);
    CPedType& record = state.records[type];
    // The flag follows the row's name, not the record: for names sharing record 4, the last row
    // read decides its flag and numbers.
    record.m_flag = CPedType::GetFlagByName(word);
    for (int32_t i = 0; i < 5; ++i)
        record.m_values[i] = i < 3 ? values[i] / 50.0f : values[i];
    state.current = &record;
    return true;
}

}  // namespace

void CPedType::LoadPedData()
{
    PedTypeLoadState state{ms_apPedTypes, nullptr};
    PedDataFile_ForEachRow("PED.DAT", PedTypeRow, &state);
}
