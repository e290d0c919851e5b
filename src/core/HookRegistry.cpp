/*
 * Builds a report of which hooks still hold their start-up value. Constructing a Registration
 * links it into one shared list; HookRegistry_Entries walks that list, sorts the tables by name
 * and lets each append its entries' states. The list of default names and the log are both made
 * from such a snapshot, taken afresh on each call.
 */
#include "src/core/HookRegistry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "src/core/DebugLog.h"

namespace hook_registry {

namespace {

// Constant-initialised: registrations made during static initialisation find it ready.
const Registration* gFirst = nullptr;

}  // namespace

// next_ takes the old head before gFirst moves on, so the list runs from the newest registration
// to the oldest.
Registration::Registration(const char* name) : name_(name), next_(gFirst) { gFirst = this; }

const Registration* First() { return gFirst; }

void CheckMethods(const char* table, const std::vector<Method>& methods)
{
    for (const Method& method : methods)
        if (method.slot < 0) {
            fprintf(stderr, "hook registry: %s::%s is not a virtual function\n", table, method.name);
            std::abort();
        }
}

bool SameSlot(const void* now, const void* start, ptrdiff_t slot)
{
    // In this ABI a polymorphic object begins with the pointer to its virtual table, so the
    // object's first word is read as an array of function addresses.
    const void* const* nowTable = *static_cast<const void* const* const*>(now);
    const void* const* startTable = *static_cast<const void* const* const*>(start);
    // A derived class has a table of its own, but a slot it does not override holds the base's
    // address and still counts as default.
    return nowTable == startTable || nowTable[slot] == startTable[slot];
}

}  // namespace hook_registry

std::vector<HookEntryState> HookRegistry_Entries()
{
    std::vector<const hook_registry::Registration*> tables;
    for (const hook_registry::Registration* r = hook_registry::First(); r; r = r->Next())
        tables.push_back(r);
    // Tables sharing a name keep their list order, the newest first.
    std::stable_sort(tables.begin(), tables.end(), [](const auto* a, const auto* b) {
        return std::string_view(a->Name()) < std::string_view(b->Name());
    });
    std::vector<HookEntryState> entries;
    for (const hook_registry::Registration* table : tables)
        table->Visit(entries);
    return entries;
}

std::vector<std::string> HookRegistry_Defaults()
{
    std::vector<std::string> names;
    for (const HookEntryState& state : HookRegistry_Entries())
        if (state.atDefault)
            names.push_back(*state.entry ? std::string(state.table) + "." + state.entry : std::string(state.table));
    return names;
}

void HookRegistry_LogDefaults()
{
    const std::vector<HookEntryState> entries = HookRegistry_Entries();
    size_t defaults = 0;
    // One line per table; a long table goes on over further lines (the log cuts a line at
    // its buffer's size).
    std::string line;
    const char* table = nullptr;
    auto flush = [&] {
        if (!line.empty())
            DebugLog("[Debug]: hooks at their default: %s\n", line.c_str());
        line.clear();
    };
    for (const HookEntryState& state : entries) {
        if (!state.atDefault)
            continue;
        ++defaults;
        // The length is tested before a name is added, so a line can pass 300 characters by one
        // name.
        if (!table || std::string_view(table) != state.table || line.size() > 300) {
            flush();
            table = state.table;
            line = table;
            if (*state.entry)
                line += ":";
        }
        if (*state.entry) {
            line += " ";
            line += state.entry;
        }
    }
    // The last table's line is still pending when the loop ends; with no defaults at all this logs
    // nothing.
    flush();
    DebugLog("[Debug]: hooks: %zu of %zu entries at their default\n", defaults, entries.size());
}
