#pragma once
// The debug-variable menu: named game variables that subsystems register once at their
// start-up, listed 30 to a page over the game and stepped or toggled with the debug pad
// (pad 1) and pad 0's stick. It draws and reads input only while open; nothing in the
// game opens it: the developer chat command "/debugmenu" does (ChatInput.cpp).
// mainThread only.

#include <cstdint>

enum : int32_t {
    kDebugMenuPageSize = 30,
    // Every registration of the game fits with room to spare; more are refused with a log line.
    kDebugMenuCapacity = 64,
};

// Entry kinds: the variable's type, as the line shows it.
enum DebugMenuKind : int32_t {
    kDebugVarI8 = 0,
    kDebugVarI16 = 1,
    kDebugVarI32 = 2,
    kDebugVarI64 = 3,
    kDebugVarU8 = 4,
    kDebugVarU16 = 5,
    kDebugVarU32 = 6,
    kDebugVarU64 = 7,
    kDebugVarFloat = 8,
    kDebugVarBool = 9,
    kDebugVarBool8 = 10,
    kDebugVarBool16 = 11,
    kDebugVarBool32 = 12,
    kDebugVarFunction = 13,
};

struct DebugMenuEntry {
    const char* name;  // compared by pointer: the same string object is one entry
    int32_t kind;
    void* variable;
    // Numeric kinds: in the variable's range (long double holds every 64-bit value).
    long double step, minimum, maximum;
    bool wrap;  // numeric kinds: wrap at the limits; flag kinds: either key toggles
    void (*function)();
};

struct DebugMenu {
    int32_t count;
    int32_t open;  // 0 at start; closing is the only change the menu makes itself
    int32_t selected;
    int32_t firstVisible;
    int32_t page;  // 1-based
    int32_t pageCount;
    DebugMenuEntry entries[kDebugMenuCapacity];
};

extern DebugMenu gDebugMenu;

// Each adds nothing when the same name string is already there.
void DebugMenu_AddVarU8(DebugMenu* menu, const char* name, uint8_t* variable, uint8_t step, uint8_t minimum,
                        uint8_t maximum, bool wrap);
void DebugMenu_AddVarFloat(DebugMenu* menu, const char* name, float* variable, bool wrap, float step,
                           float minimum, float maximum);
void DebugMenu_AddVar(DebugMenu* menu, const char* name, bool* variable, bool toggle);
void DebugMenu_AddVarBool8(DebugMenu* menu, const char* name, uint8_t* variable, bool toggle);

// Once a frame after the 2D overlay, and from the menu frame: input, then the page.
void DebugMenu_Process(DebugMenu* menu);
void DebugMenu_HandleInput(DebugMenu* menu);
void DebugMenu_Increment(DebugMenu* menu);
void DebugMenu_Decrement(DebugMenu* menu);
void DebugMenu_Draw(DebugMenu* menu);
// The text line of entry index (its number is index + 1); false outside the table.
bool DebugMenu_FormatEntry(const DebugMenu* menu, int32_t index, char* out, int32_t size);
// The entry of that name text, -1 when none.
int32_t DebugMenu_FindEntry(const DebugMenu* menu, const char* name);
// Opens or closes the menu (the developer's binding).
void DebugMenu_Toggle(DebugMenu* menu);
// Empties the menu (tests; the game keeps its entries for the life of the process).
void DebugMenu_Reset(DebugMenu* menu);
