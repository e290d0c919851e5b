// The debug-variable menu: entries kept once per name string, stepped within their
// limits, paged 30 at a time by the debug pad, and shown as their kind's line.

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "src/core/Pad.h"
#include "src/renderer/DebugMenu.h"

namespace {

// Each test gets its own menu but drives it through the game's global pads, so those are put to
// rest both before and after a test.
class DebugMenuInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        menu = std::make_unique<DebugMenu>();
        DebugMenu_Reset(menu.get());
        // A closed menu ignores the pad, so it has to be opened before any press can act.
        menu->open = 1;
        Neutral();
    }
    void TearDown() override { Neutral(); }

    // A frame with nothing pressed: the pads' states and the stick tests' memories
    // left at rest.
    void Neutral()
    {
        for (int n = 0; n < 2; ++n) {
            CPad::GetPad(n)->currentState.Clear();
            CPad::GetPad(n)->previousState.Clear();
        }
        CPad* pad0 = CPad::GetPad(0);
        // Called for their side effect, with the results dropped. Each test remembers the last
        // stick position, and a push left over from an earlier test would hide the first push of
        // the next.
        pad0->StickYJustPositive();
        pad0->StickYJustNegative();
        pad0->StickXJustPositive();
        pad0->StickXJustNegative();
    }
    // The debug pad's channels pressed this frame (none the frame before), one menu frame.
    void Press(std::initializer_list<int> channels)
    {
        CPad* pad = CPad::GetPad(1);
        // A press is a channel that is down now and was up the frame before, so the previous state
        // must be empty.
        pad->previousState.Clear();
        pad->currentState.Clear();
        for (int c : channels)
            pad->currentState.channels[c] = 255;
        DebugMenu_Process(menu.get());
        pad->currentState.Clear();
        // The second frame runs with the channels released, so one call is a whole press and the
        // same channel can be pressed again by the next call.
        DebugMenu_Process(menu.get());
    }
    // Adds n flags named "v0".. with their own strings.
    void AddFlags(int n)
    {
        for (int i = 0; i < n; ++i) {
            // The menu tells entries apart by the address of the name. A short string may keep its
            // characters inside the std::string object, which would move when the vector grows, so
            // each one is held on the heap.
            names.push_back(std::make_unique<std::string>("v" + std::to_string(i)));
            DebugMenu_AddVar(menu.get(), names.back()->c_str(), &flags[i], true);
        }
    }

    std::unique_ptr<DebugMenu> menu;
    std::vector<std::unique_ptr<std::string>> names;
    // Sized for a full menu. AddFlags indexes it directly, so n must not exceed the capacity.
    bool flags[kDebugMenuCapacity] = {};
};

TEST_F(DebugMenuInput, TheSameNameStringIsOneEntryAndADifferentStringWithItsTextIsAnother)
{
    static const char kName[] = "Freeze time";
    char copy[sizeof kName];
    // Same text at another address, which the menu takes for a different name.
    std::memcpy(copy, kName, sizeof kName);
    bool a = false, b = false;
    DebugMenu_AddVar(menu.get(), kName, &a, true);
    DebugMenu_AddVar(menu.get(), kName, &b, true);
    EXPECT_EQ(menu->count, 1);
    // The second call with the same name is ignored as a whole: the entry still points at a and is
    // not redirected to b.
    EXPECT_EQ(menu->entries[0].variable, &a);
    DebugMenu_AddVar(menu.get(), copy, &b, true);
    EXPECT_EQ(menu->count, 2);
}

TEST_F(DebugMenuInput, AFullMenuRefusesFurtherEntries)
{
    AddFlags(kDebugMenuCapacity);
    bool extra = false;
    DebugMenu_AddVar(menu.get(), "one too many", &extra, true);
    EXPECT_EQ(menu->count, kDebugMenuCapacity);
    EXPECT_EQ(DebugMenu_FindEntry(menu.get(), "one too many"), -1);
}

TEST_F(DebugMenuInput, NumbersStepWithinTheirLimitsAndWrapOrStop)
{
    // A wrapped step lands on the opposite limit and does not carry the excess over: 9995 + 10 is
    // 10005, past 10000, and gives -10000 and not a value 5 above it.
    struct Case {
        const char* name;
        bool wrap;
        float start, step, minimum, maximum;
        bool up;
        float expected;
    } cases[] = {
        {"float past the top wraps to the bottom", true, 9995.0f, 10.0f, -10000.0f, 10000.0f, true, -10000.0f},
        {"float past the bottom wraps to the top", true, -9995.0f, 10.0f, -10000.0f, 10000.0f, false, 10000.0f},
        {"float past the top stops there", false, 9995.0f, 10.0f, -10000.0f, 10000.0f, true, 10000.0f},
        {"float inside the range steps", true, 0.0f, 10.0f, -10000.0f, 10000.0f, false, -10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the menu makes this row's variable entry 0, the selected one, which is the
        // entry that the step calls act on.
        DebugMenu_Reset(menu.get());
        float value = c.start;
        DebugMenu_AddVarFloat(menu.get(), c.name, &value, c.wrap, c.step, c.minimum, c.maximum);
        if (c.up)
            DebugMenu_Increment(menu.get());
        else
            DebugMenu_Decrement(menu.get());
        EXPECT_FLOAT_EQ(value, c.expected);
    }

    // The hour of day: 23 + 1 is 0, 0 - 1 is 23; without wrap an 8-bit 250 + 10 stops at
    // 255 (not past the type's end).
    DebugMenu_Reset(menu.get());
    uint8_t hour = 23, big = 250;
    DebugMenu_AddVarU8(menu.get(), "Time (hour of day)", &hour, 1, 0, 23, true);
    // 250 + 10 is 260, which cut to 8 bits would be 4 and look as if it were within the limits.
    // The expected 255 needs the sum checked before it is narrowed.
    DebugMenu_AddVarU8(menu.get(), "byte", &big, 10, 0, 255, false);
    DebugMenu_Increment(menu.get());
    EXPECT_EQ(hour, 0);
    DebugMenu_Decrement(menu.get());
    EXPECT_EQ(hour, 23);
    menu->selected = 1;
    DebugMenu_Increment(menu.get());
    EXPECT_EQ(big, 255);
}

TEST_F(DebugMenuInput, FlagsToggleOrSetAndClearAndFunctionsAreCalled)
{
    bool toggled = false, drawHud = true;
    uint8_t update = 0;
    // The last argument picks the behaviour of a flag: with true either direction flips it, with
    // false an increment sets it and a decrement clears it.
    DebugMenu_AddVar(menu.get(), "toggled", &toggled, true);
    DebugMenu_AddVar(menu.get(), "Draw HUD", &drawHud, false);
    DebugMenu_AddVarBool8(menu.get(), "UPDATE PLAYER COORD", &update, true);
    DebugMenu_Decrement(menu.get());
    EXPECT_TRUE(toggled) << "either key flips a toggle";
    DebugMenu_Decrement(menu.get());
    EXPECT_FALSE(toggled);
    menu->selected = 1;
    DebugMenu_Increment(menu.get());
    // The second step in the same direction tells setting from flipping, since a toggle would be
    // back to false by now.
    DebugMenu_Increment(menu.get());
    EXPECT_TRUE(drawHud) << "right sets";
    DebugMenu_Decrement(menu.get());
    DebugMenu_Decrement(menu.get());
    EXPECT_FALSE(drawHud) << "left clears";
    menu->selected = 2;
    DebugMenu_Increment(menu.get());
    EXPECT_EQ(update, 1);

    static int calls = 0;
    // The counter is static so that the lambda can use it without a capture. Its initialiser runs
    // once per process, so a repeated run of the test needs this reset.
    calls = 0;
    // Entry 2 is turned into a function entry in place and is still the selected one, so both
    // steps below reach the function.
    menu->entries[2].kind = kDebugVarFunction;
    menu->entries[2].function = [] { ++calls; };
    DebugMenu_Increment(menu.get());
    DebugMenu_Decrement(menu.get());
    EXPECT_EQ(calls, 2);
}

TEST_F(DebugMenuInput, EachKindShowsItsLine)
{
    // The signed values do not fit the next narrower type: -300 needs more than 8 bits, 70000 more
    // than 16 and -5000000000 more than 32. Read at too small a width they would print as other
    // numbers.
    int8_t i8 = -3;
    int16_t i16 = -300;
    int32_t i32 = 70000;
    int64_t i64 = -5000000000LL;
    uint16_t u16 = 65535;
    uint64_t u64 = 10000000000ULL;
    float f = 1.5f;
    bool off = false, on = true;
    uint8_t b8 = 1;
    uint32_t b32 = 0;
    const struct {
        int32_t kind;
        void* variable;
        const char* line;
    } cases[] = {
        {kDebugVarI8, &i8, "(1) x:I8:-3"},
        {kDebugVarI16, &i16, "(2) x:I16:-300"},
        {kDebugVarI32, &i32, "(3) x:I32:70000"},
        {kDebugVarI64, &i64, "(4) x:I64:-5000000000"},
        {kDebugVarU16, &u16, "(5) x:U6:65535"},
        {kDebugVarU64, &u64, "(6) x:U64:10000000000"},
        {kDebugVarFloat, &f, "(7) x:F:1.500000"},
        {kDebugVarBool, &on, "(8) x:B:TRUE"},
        {kDebugVarBool, &off, "(9) x:B : FALSE"},
        {kDebugVarBool8, &b8, "(10) x:B8:TRUE"},
        {kDebugVarBool32, &b32, "(11) x:B32:FALSE"},
        {kDebugVarFunction, &b32, "(12) x:FUNCTION:call this function?"},
    };
    for (const auto& c : cases) {
        // Written straight into the array because all twelve share the name "x", and the add
        // functions keep a single entry per name string.
        DebugMenuEntry& e = menu->entries[menu->count++];
        e = DebugMenuEntry{};
        e.name = "x";
        e.kind = c.kind;
        e.variable = c.variable;
    }
    char line[128];
    for (int32_t i = 0; i < menu->count; ++i) {
        // Asserted, as the buffer would otherwise be compared without having been filled.
        ASSERT_TRUE(DebugMenu_FormatEntry(menu.get(), i, line, int32_t(sizeof line)));
        EXPECT_STREQ(line, cases[i].line);
    }
    // The count is one past the last index and must be refused.
    EXPECT_FALSE(DebugMenu_FormatEntry(menu.get(), menu->count, line, int32_t(sizeof line)));
}

TEST_F(DebugMenuInput, TheDebugPadMovesThroughEntriesAndPagesAndStepsTheSelectedOne)
{
    // One entry more than a page of 30 holds, so the second page has a single line.
    AddFlags(31);
    DebugMenu_Process(menu.get());
    EXPECT_EQ(menu->pageCount, 2) << "31 entries give 2 pages";

    Press({7});  // page down
    EXPECT_EQ(menu->page, 2);
    // Pages are numbered from 1 but entries from 0, so page 2 begins at entry 30.
    EXPECT_EQ(menu->selected, 30);
    EXPECT_EQ(menu->firstVisible, 30);
    Press({7});  // no third page
    EXPECT_EQ(menu->page, 2);
    Press({9});  // the last entry stays selected
    EXPECT_EQ(menu->selected, 30);
    Press({8});  // back over the page's top
    EXPECT_EQ(menu->selected, 29);
    // The view moves back by a whole page, to entry 0, and not by one line.
    EXPECT_EQ(menu->firstVisible, 0);
    EXPECT_EQ(menu->page, 1);
    Press({8});
    EXPECT_EQ(menu->selected, 28);
    Press({5});  // page up on page 1 does nothing
    EXPECT_EQ(menu->selected, 28);

    Press({11});  // right flips the selected flag
    EXPECT_TRUE(flags[28]);
    Press({10});
    EXPECT_FALSE(flags[28]);

    // Down past the page's last line opens the next page at the new selection.
    Press({9});
    Press({9});
    EXPECT_EQ(menu->selected, 30);
    EXPECT_EQ(menu->firstVisible, 30);
    EXPECT_EQ(menu->page, 2);
    Press({5});
    // Page up selects the first entry of the page it opens, not the entry 29 that was passed on
    // the way down.
    EXPECT_EQ(menu->selected, 0);
    EXPECT_EQ(menu->page, 1);

    // Up from the first entry stays there.
    Press({8});
    EXPECT_EQ(menu->selected, 0);
    EXPECT_EQ(menu->firstVisible, 0);
    EXPECT_EQ(menu->page, 1);
}

TEST_F(DebugMenuInput, PadZerosStickStepsAndBothShoulderButtonsClose)
{
    AddFlags(3);
    CPad* pad0 = CPad::GetPad(0);
    pad0->currentState.channels[1] = 100;  // the movement stick down
    DebugMenu_Process(menu.get());
    EXPECT_EQ(menu->selected, 1);
    DebugMenu_Process(menu.get());
    EXPECT_EQ(menu->selected, 1) << "only the push moves";
    // A frame with the stick centred ends the first push, so the next frame holds a sideways push
    // and nothing else.
    pad0->currentState.channels[1] = 0;
    DebugMenu_Process(menu.get());
    pad0->currentState.channels[0] = 100;  // right
    DebugMenu_Process(menu.get());
    EXPECT_TRUE(flags[1]);
    pad0->currentState.channels[0] = 0;
    DebugMenu_Process(menu.get());

    // The held step buttons act every frame while held.
    CPad* pad1 = CPad::GetPad(1);
    pad1->currentState.channels[15] = 255;
    // Down in the previous frame too, which makes this a hold and not a new press.
    pad1->previousState.channels[15] = 255;
    DebugMenu_Process(menu.get());
    DebugMenu_Process(menu.get());
    DebugMenu_Process(menu.get());
    // The flag was true, so three frames take it to false, true and false. A button acting only on
    // its press would have left it true.
    EXPECT_FALSE(flags[1]) << "three flips";
    pad1->currentState.Clear();
    pad1->previousState.Clear();

    Press({6});
    EXPECT_EQ(menu->open, 1);
    // Channel 6 alone left the menu open; it takes 4 in the same frame to close it.
    Press({6, 4});
    EXPECT_EQ(menu->open, 0);
    // Closed, it takes no input.
    Press({9});
    // An open menu of three entries would have moved on to 2.
    EXPECT_EQ(menu->selected, 1);
}

TEST_F(DebugMenuInput, AnEmptyMenuTakesInputWithoutSelectingAnything)
{
    Press({9});
    Press({11});
    // The selection rests at 0 even though there is no entry 0, so the step on channel 11 must
    // cope with a selection that names nothing.
    EXPECT_EQ(menu->selected, 0);
    EXPECT_EQ(menu->count, 0);
}

}  // namespace
