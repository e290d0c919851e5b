/*
 * Keeps named pairs of integers in one heap block and finds them by scanning from the front. Add
 * and Find refuse a table without entries, so NameTable_Init must succeed first;
 * NameTable_Shutdown brings the table back to that empty state. Add does not look for an existing
 * name, so of two equal names the earlier one answers.
 */
#include "src/core/NameTable.h"

#include <cctype>
#include <cstring>
#include <new>

#include "src/core/DebugLog.h"

NameTable* NameTable_Init(NameTable* table, int32_t capacity)
{
    if (!table)
        return nullptr;
    // Frees the old block first, so each failure below leaves an empty table. The struct must
    // already hold a valid or null entries pointer.
    NameTable_Shutdown(table);
    if (capacity < 1 || capacity > kNameTableMaxCapacity) {
        DebugLog("[Error]: name table: capacity %d is out of range\n", capacity);
        return nullptr;
    }
    // The trailing parentheses zero the entries; nothrow turns a failed allocation into a null.
    table->entries = new (std::nothrow) NameTableEntry[static_cast<size_t>(capacity)]();
    if (!table->entries) {
        DebugLog("[Error]: name table: %d entries could not be allocated\n", capacity);
        return nullptr;
    }
    table->capacity = capacity;
    return table;
}

void NameTable_Shutdown(NameTable* table)
{
    if (!table)
        return;
    delete[] table->entries;
    table->entries = nullptr;
    table->capacity = 0;
    table->count = 0;
}

bool NameTable_Add(NameTable* table, const char* name, int32_t first, int32_t second)
{
    if (!table || !table->entries || !name)
        return false;
    // Reads at most 24 characters of name; 23 is the longest length accepted, which leaves room
    // for the NUL.
    const size_t length = strnlen(name, kNameTableNameSize);
    if (length >= kNameTableNameSize) {
        DebugLog("[Error]: name table: name \"%.*s...\" is longer than %d characters, not added\n",
                 kNameTableNameSize - 1, name, kNameTableNameSize - 1);
        return false;
    }
    if (table->count < 0 || table->count >= table->capacity) {
        DebugLog("[Error]: name table: full at %d entries, \"%s\" not added\n", table->capacity, name);
        return false;
    }
    NameTableEntry& entry = table->entries[table->count++];
    entry.first = first;
    entry.second = second;
    memcpy(entry.name, name, length + 1);
    return true;
}

bool NameTable_Find(const NameTable* table, const char* name, int32_t* first, int32_t* second)
{
    if (!table || !table->entries || !name)
        return false;
    // Entries may have been filled by hand: trust neither the count nor the NULs.
    const int32_t count = table->count < table->capacity ? table->count : table->capacity;
    for (int32_t i = 0; i < count; ++i) {
        const char* entryName = table->entries[i].name;
        size_t k = 0;
        // The end of name needs no test of its own: its NUL differs from the entry's character and
        // stops the loop.
        while (k < kNameTableNameSize && entryName[k] != '\0' &&
               toupper(static_cast<unsigned char>(entryName[k])) == toupper(static_cast<unsigned char>(name[k])))
            ++k;
        const bool entryEnded = k == kNameTableNameSize || entryName[k] == '\0';
        // Both must end together, so "car" does not match "cars".
        if (entryEnded && name[k] == '\0') {
            if (first)
                *first = table->entries[i].first;
            if (second)
                *second = table->entries[i].second;
            return true;
        }
    }
    return false;
}
