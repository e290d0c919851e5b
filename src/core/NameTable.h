#pragma once
// A fixed-capacity table of named entries with two 32-bit values each, looked up by
// name without regard to letter case. The streaming keeps the game archive's directory
// in one (15000 entries) and finds files in it by name. One thread at a time.

#include <cstdint>

enum { kNameTableNameSize = 24, kNameTableMaxCapacity = 1 << 20 };

struct NameTableEntry {
    int32_t first;
    int32_t second;
    char name[kNameTableNameSize];  // NUL-terminated
};

struct NameTable {
    NameTableEntry* entries = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;  // entries in use, filled in order by the owner
};

// Allocates capacity entries (count 0), freeing any earlier ones. Null, with the table
// left empty, for a capacity outside 1..kNameTableMaxCapacity or a failed allocation.
NameTable* NameTable_Init(NameTable* table, int32_t capacity);
void NameTable_Shutdown(NameTable* table);

// Appends an entry. A name of 24 characters or more, or a full table, is logged and
// refused: cutting a name could make it answer for another file.
bool NameTable_Add(NameTable* table, const char* name, int32_t first, int32_t second);

// The first entry whose name equals name ignoring case gives true and both values;
// otherwise false and the outputs are untouched.
bool NameTable_Find(const NameTable* table, const char* name, int32_t* first, int32_t* second);
