// The debug-variable menu.
//
// 1. Registration
// 2. Stepping the selected entry
// 3. Input: the debug pad's channels and pad 0's stick
// 4. Drawing the page

#include "src/renderer/DebugMenu.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "hud/Font.h"
#include "hud/HudScreen.h"
#include "src/core/DebugLog.h"
#include "src/core/Pad.h"

// Closed, on page 1.
DebugMenu gDebugMenu = [] {
    DebugMenu menu{};
    // Page numbers count from 1, while firstVisible and selected are indexes from 0.
    // DebugMenu_Reset brings back this same state.
    menu.page = 1;
    return menu;
}();

// ---- 1. Registration ----

namespace {

// Shared by the DebugMenu_AddVar functions: it fills the common fields and hands back the new slot
// so that the caller can add step, limits and wrap. Null means nothing was added. Only the
// pointers to the name and the variable are stored, so both must outlive the entry.
DebugMenuEntry* DebugMenuAppend(DebugMenu* menu, const char* name, int32_t kind, void* variable)
{
    if (!menu || !name || !variable)
        return nullptr;
    // Compares addresses, not text. Registering through the same name pointer again is ignored,
    // and the first entry keeps its variable and limits.
    for (int32_t i = 0; i < menu->count; ++i)
        if (menu->entries[i].name == name)
            return nullptr;
    if (menu->count >= kDebugMenuCapacity) {
        DebugLog("[Debug]: debug menu full, \"%s\" not added\n", name);
        return nullptr;
    }
    DebugMenuEntry& e = menu->entries[menu->count++];
    // Clears the slot first, so that fields a caller does not set, such as the limits of a flag,
    // hold their defaults.
    e = DebugMenuEntry{};
    e.name = name;
    e.kind = kind;
    e.variable = variable;
    return &e;
}

}  // namespace

void DebugMenu_AddVarU8(DebugMenu* menu, const char* name, uint8_t* variable, uint8_t step, uint8_t minimum,
                        uint8_t maximum, bool wrap)
{
    if (DebugMenuEntry* e = DebugMenuAppend(menu, name, kDebugVarU8, variable)) {
        e->step = step;
        e->minimum = minimum;
        e->maximum = maximum;
        e->wrap = wrap;
    }
}

void DebugMenu_AddVarFloat(DebugMenu* menu, const char* name, float* variable, bool wrap, float step,
                           float minimum, float maximum)
{
    if (DebugMenuEntry* e = DebugMenuAppend(menu, name, kDebugVarFloat, variable)) {
        e->step = step;
        e->minimum = minimum;
        e->maximum = maximum;
        e->wrap = wrap;
    }
}

void DebugMenu_AddVar(DebugMenu* menu, const char* name, bool* variable, bool toggle)
{
    // A flag has no range, so wrap is reused: when set, a step in either direction flips the
    // value; when clear, up sets it and down clears it.
    if (DebugMenuEntry* e = DebugMenuAppend(menu, name, kDebugVarBool, variable))
        e->wrap = toggle;
}

void DebugMenu_AddVarBool8(DebugMenu* menu, const char* name, uint8_t* variable, bool toggle)
{
    if (DebugMenuEntry* e = DebugMenuAppend(menu, name, kDebugVarBool8, variable))
        e->wrap = toggle;
}

// Matches by text, unlike the address check made on registration. The result is an index from 0,
// one less than the number drawn beside the entry, or -1 for null arguments or no match.
int32_t DebugMenu_FindEntry(const DebugMenu* menu, const char* name)
{
    if (!menu || !name)
        return -1;
    for (int32_t i = 0; i < menu->count; ++i)
        if (std::strcmp(menu->entries[i].name, name) == 0)
            return i;
    return -1;
}

void DebugMenu_Toggle(DebugMenu* menu)
{
    if (menu)
        menu->open = menu->open ? 0 : 1;
}

// Drops every entry and the cursor state; the registered variables themselves are not touched.
void DebugMenu_Reset(DebugMenu* menu)
{
    if (!menu)
        return;
    *menu = DebugMenu{};
    menu->page = 1;
}

// ---- 2. Stepping the selected entry ----

namespace {

// The value moved by one step; past a limit it wraps to the other one or stops at it.
// Computed wide, so that a step over the type's end still counts as passing the limit.
template <typename T>
void DebugMenuStepNumber(const DebugMenuEntry& e, bool up)
{
    T* variable = static_cast<T*>(e.variable);
    long double value;
    // The step is narrowed to T and added as T, so the variable moves by ordinary T arithmetic;
    // only the result is widened for the limit tests.
    if constexpr (std::is_floating_point_v<T>)
        value = static_cast<long double>(up ? *variable + static_cast<T>(e.step) : *variable - static_cast<T>(e.step));
    else
        value = up ? static_cast<long double>(*variable) + e.step : static_cast<long double>(*variable) - e.step;
    // Only the limit in the direction of travel is tested, and landing exactly on it is allowed.
    // For a uint8_t at 250 with step 10 and limits 0 to 255, up gives 260, which becomes 0 with
    // wrap and 255 without; the overshoot is not carried over.
    if (up && value > e.maximum)
        value = e.wrap ? e.minimum : e.maximum;
    else if (!up && value < e.minimum)
        value = e.wrap ? e.maximum : e.minimum;
    *variable = static_cast<T>(value);
}

template <typename T>
void DebugMenuStepFlag(const DebugMenuEntry& e, bool up)
{
    T* variable = static_cast<T*>(e.variable);
    if (e.wrap)
        *variable = *variable ? T(0) : T(1);
    else
        *variable = up ? T(1) : T(0);
}

void DebugMenuStep(DebugMenu* menu, bool up)
{
    // The range check also covers an empty menu, where selected 0 is not below count 0.
    if (!menu || menu->selected < 0 || menu->selected >= menu->count)
        return;
    const DebugMenuEntry& e = menu->entries[menu->selected];
    // The kind alone decides what type the untyped variable pointer is cast to, so it must match
    // the type registered; a wider kind would write past the variable.
    switch (e.kind) {
    case kDebugVarI8: DebugMenuStepNumber<int8_t>(e, up); break;
    case kDebugVarI16: DebugMenuStepNumber<int16_t>(e, up); break;
    case kDebugVarI32: DebugMenuStepNumber<int32_t>(e, up); break;
    case kDebugVarI64: DebugMenuStepNumber<int64_t>(e, up); break;
    case kDebugVarU8: DebugMenuStepNumber<uint8_t>(e, up); break;
    case kDebugVarU16: DebugMenuStepNumber<uint16_t>(e, up); break;
    case kDebugVarU32: DebugMenuStepNumber<uint32_t>(e, up); break;
    case kDebugVarU64: DebugMenuStepNumber<uint64_t>(e, up); break;
    case kDebugVarFloat: DebugMenuStepNumber<float>(e, up); break;
    case kDebugVarBool: DebugMenuStepFlag<bool>(e, up); break;
    case kDebugVarBool8: DebugMenuStepFlag<uint8_t>(e, up); break;
    case kDebugVarBool16: DebugMenuStepFlag<uint16_t>(e, up); break;
    case kDebugVarBool32: DebugMenuStepFlag<uint32_t>(e, up); break;
    // Up and down both call the function, and a held channel 14 or 15 calls it again each time
    // input is handled.
    case kDebugVarFunction:
        if (e.function)
            e.function();
        break;
    default: break;
    }
}

}  // namespace

void DebugMenu_Increment(DebugMenu* menu) { DebugMenuStep(menu, true); }
void DebugMenu_Decrement(DebugMenu* menu) { DebugMenuStep(menu, false); }

// ---- 3. Input ----

namespace {

// True only on the frame a channel goes from zero to non-zero, so holding it gives one event.
bool DebugPadNew(const CPad* pad, int32_t channel)
{
    return pad->currentState.channels[channel] != 0 && pad->previousState.channels[channel] == 0;
}

bool DebugPadHeld(const CPad* pad, int32_t channel) { return pad->currentState.channels[channel] != 0; }

}  // namespace

// The cursor moves before the value steps, so when both are pressed in one frame the newly
// selected entry is the one changed. Page turns come last.
void DebugMenu_HandleInput(DebugMenu* menu)
{
    // With no entries, the clamp to count - 1 below would leave selected at -1.
    if (!menu || menu->count <= 0)
        return;
    const CPad* debugPad = CPad::GetPad(1);
    CPad* stick = CPad::GetPad(0);
    // Each stick test keeps its own last value: all four are asked every frame.
    const bool stickDown = stick->StickYJustPositive();
    const bool stickUp = stick->StickYJustNegative();
    const bool stickLeft = stick->StickXJustNegative();
    const bool stickRight = stick->StickXJustPositive();

    // Down stops at the last entry. Leaving the last line of a page makes the new selection the
    // top of the next: were the page size 10, going from entry 9 to 10 would set firstVisible to
    // 10 and add one to page.
    if (DebugPadNew(debugPad, 9) || stickDown) {
        const int32_t old = menu->selected;
        menu->selected = old + 1;
        if (menu->selected >= menu->count) {
            menu->selected = menu->count - 1;
        } else if (old >= menu->firstVisible + kDebugMenuPageSize - 1) {
            menu->firstVisible = menu->selected;
            ++menu->page;
        }
    }
    if (DebugPadNew(debugPad, 8) || stickUp) {
        const int32_t old = menu->selected;
        menu->selected = old - 1;
        // Up from the top line shows the previous page with its last line selected: with a page
        // size of 10, going from entry 10 gives selected 9 and firstVisible 0.
        if (menu->firstVisible >= old) {
            menu->firstVisible = old - kDebugMenuPageSize;
            --menu->page;
        }
        // Up from entry 0 makes selected -1 and firstVisible negative; this puts both back to the
        // start.
        if (menu->firstVisible < 0) {
            menu->selected = menu->firstVisible = 0;
            menu->page = 1;
        }
    }
    // Channels 14 and 15 step on every frame they are held, to run through a range quickly; 10, 11
    // and the stick give one step per push.
    if (DebugPadHeld(debugPad, 14))
        DebugMenu_Decrement(menu);
    if (DebugPadHeld(debugPad, 15))
        DebugMenu_Increment(menu);
    if (DebugPadNew(debugPad, 10) || stickLeft)
        DebugMenu_Decrement(menu);
    if (DebugPadNew(debugPad, 11) || stickRight)
        DebugMenu_Increment(menu);
    if (DebugPadNew(debugPad, 5) && menu->page > 1) {
        const int32_t old = menu->firstVisible;
        menu->firstVisible -= kDebugMenuPageSize;
        --menu->page;
        menu->selected = menu->firstVisible;
        if (old < kDebugMenuPageSize) {
            menu->selected = menu->firstVisible = 0;
            menu->page = 1;
        }
    }
    // pageCount is the value DebugMenu_Process stored on its previous run, since it is updated
    // after input.
    if (DebugPadNew(debugPad, 7) && menu->page < menu->pageCount) {
        const int32_t old = menu->firstVisible;
        menu->firstVisible += kDebugMenuPageSize;
        menu->selected = menu->firstVisible;
        // pageCount includes an empty page when count is an exact multiple of the page size. With
        // size 10 and 20 entries it is 3, and turning from page 2 reaches firstVisible 20, so the
        // turn is undone and the top of page 2 selected.
        if (menu->firstVisible >= menu->count)
            menu->selected = menu->firstVisible = old;
        else
            ++menu->page;
    }
    // Both channels must go down in the same frame. The menu is still drawn once more, as
    // DebugMenu_Process tests open only before input.
    if (DebugPadNew(debugPad, 6) && DebugPadNew(debugPad, 4))
        menu->open = 0;
}

// ---- 4. Drawing ----

bool DebugMenu_FormatEntry(const DebugMenu* menu, int32_t index, char* out, int32_t size)
{
    // DebugMenu_Draw relies on false for an index past the end to stop its loop. Text too long for
    // the buffer is cut and still terminated.
    if (!menu || !out || size <= 0 || index < 0 || index >= menu->count)
        return false;
    const DebugMenuEntry& e = menu->entries[index];
    const int n = index + 1;
    const size_t cap = static_cast<size_t>(size);
    const void* v = e.variable;
    switch (e.kind) {
    case kDebugVarI8: std::snprintf(out, cap, "(%d) %s:I8:%d", n, e.name, *static_cast<const int8_t*>(v)); break;
    case kDebugVarI16: std::snprintf(out, cap, "(%d) %s:I16:%d", n, e.name, *static_cast<const int16_t*>(v)); break;
    case kDebugVarI32: std::snprintf(out, cap, "(%d) %s:I32:%d", n, e.name, *static_cast<const int32_t*>(v)); break;
    case kDebugVarI64:
        std::snprintf(out, cap, "(%d) %s:I64:%lld", n, e.name, static_cast<long long>(*static_cast<const int64_t*>(v)));
        break;
    case kDebugVarU8: std::snprintf(out, cap, "(%d) %s:U8:%d", n, e.name, *static_cast<const uint8_t*>(v)); break;
    case kDebugVarU16: std::snprintf(out, cap, "(%d) %s:U6:%d", n, e.name, *static_cast<const uint16_t*>(v)); break;
    case kDebugVarU32: std::snprintf(out, cap, "(%d) %s:U32:%u", n, e.name, *static_cast<const uint32_t*>(v)); break;
    case kDebugVarU64:
        std::snprintf(out, cap, "(%d) %s:U64:%llu", n, e.name,
                      static_cast<unsigned long long>(*static_cast<const uint64_t*>(v)));
        break;
    case kDebugVarFloat: std::snprintf(out, cap, "(%d) %s:F:%f", n, e.name, double(*static_cast<const float*>(v))); break;
    case kDebugVarBool:
        std::snprintf(out, cap, *static_cast<const bool*>(v) ? "(%d) %s:B:TRUE" : "(%d) %s:B : FALSE", n, e.name);
        break;
    case kDebugVarBool8:
        std::snprintf(out, cap, *static_cast<const uint8_t*>(v) ? "(%d) %s:B8:TRUE" : "(%d) %s:B8:FALSE", n, e.name);
        break;
    case kDebugVarBool16:
        std::snprintf(out, cap, *static_cast<const uint16_t*>(v) ? "(%d) %s:B16:TRUE" : "(%d) %s:B16:FALSE", n,
                      e.name);
        break;
    case kDebugVarBool32:
        std::snprintf(out, cap, *static_cast<const uint32_t*>(v) ? "(%d) %s:B32:TRUE" : "(%d) %s:B32:FALSE", n,
                      e.name);
        break;
    case kDebugVarFunction: std::snprintf(out, cap, "(%d) %s:FUNCTION:call this function?", n, e.name); break;
    // An unknown kind shows its name alone, as the variable's type cannot be told.
    default: std::snprintf(out, cap, "(%d) %s", n, e.name); break;
    }
    return true;
}

void DebugMenu_Draw(DebugMenu* menu)
{
    if (!menu)
        return;
    const HudScreen s = HudCurrentScreen();
    // These font settings are shared rather than owned by the menu, so each one it depends on is
    // set again for every draw.
    CFont::SetBackgroundOff();
    CFont::SetColor(0xFFC8C8C8u);  // (200, 200, 200, 255): red in the lowest byte
    CFont::SetLeftAligned();
    CFont::SetScale(s.SX(0.5f), s.SY(0.6f));
    CFont::SetDropShadowPosition(2);
    CFont::SetDropColor(0xFF000000u);
    CFont::SetProportionalOn();
    CFont::SetWrapx(s.X(640.0f));
    CFont::SetRightJustifyWrap(0.0f);
    CFont::SetBackgroundColor(0x80808080u);  // (128, 128, 128, 128)

    char line[160];
    // AsciiToUnicode is given no size, so this buffer must have at least as many elements as line.
    uint16_t wide[160];
    std::snprintf(line, sizeof line, "PAGE %d", menu->page);
    CFont::AsciiToUnicode(line, wide);
    CFont::SetRightJustifyOn();
    CFont::PrintString(s.X(310.0f), s.SY(30.0f), wide);
    CFont::SetLeftAligned();

    for (int32_t k = 0; k < kDebugMenuPageSize; ++k) {
        const int32_t index = menu->firstVisible + k;
        // Ends a partly filled last page; an empty menu shows just the page heading.
        if (!DebugMenu_FormatEntry(menu, index, line, int32_t(sizeof line)))
            break;
        CFont::AsciiToUnicode(line, wide);
        // The background box marks the selected line, and is switched off again after printing so
        // that the following lines go without it.
        if (index == menu->selected)
            CFont::SetBackgroundOn();
        CFont::PrintString(s.X(30.0f), s.SY(45.0f + 12.0f * float(k)), wide);
        if (index == menu->selected)
            CFont::SetBackgroundOff();
    }
    CFont::SetDropShadowPosition(0);
    // Nothing later in the frame draws the font's batch.
    CFont::FlushBatch();
}

void DebugMenu_Process(DebugMenu* menu)
{
    if (!menu || !menu->open)
        return;
    DebugMenu_HandleInput(menu);
    // Worked out each frame, so entries registered while the menu is open are counted.
    menu->pageCount = menu->count / kDebugMenuPageSize + 1;
    DebugMenu_Draw(menu);
}
