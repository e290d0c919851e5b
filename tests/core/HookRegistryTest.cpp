/*
 * Checks that the hook registry can tell, entry by entry, a hook still at its default from one
 * that was replaced. The tables below cover the forms a hook can take: fields of a struct, a
 * single pointer, a service object with virtual methods, and a struct reached through a pointer.
 * The macros register them under names starting with "zz.", which the tests use to pick them out
 * of the registry. Each test changes the globals directly and reads the result back through the
 * registry; TearDown restores the defaults, since the tables are shared by all the tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "src/core/DebugLog.h"
#include "src/core/HookRegistry.h"

namespace {

int DefaultCount() { return 0; }
// Same signature as DefaultCount, so only the function's address tells the two apart.
int OtherCount() { return 7; }

// A table as the subsystems keep them: function pointers and std::functions, some with
// defaults, some empty.
struct TestHooks {
    int (*count)() = DefaultCount;
    void (*touch)() = nullptr;
    // A lambda has a type of its own, so the one put in by a test differs in type from this
    // default.
    std::function<int()> answer = [] { return 1; };
    std::function<void()> notify;
    // A plain function inside a std::function: DefaultCount and OtherCount give it the same target
    // type, so a replacement shows only in the stored pointer.
    std::function<int()> plain = DefaultCount;
};
TestHooks gTestHooks;
GAME_HOOK_TABLE("zz.TestHooks", TestHooks, gTestHooks, count, touch, answer, notify, plain);

bool (*gTestOneHook)(int) = nullptr;
// A hook that is its own table. Its entry name is empty, so TestStates writes it without a dot.
GAME_HOOK("zz.TestOneHook", gTestOneHook);

class TestServices {
public:
    virtual ~TestServices() = default;
    virtual int First() { return 1; }
    virtual int Second() const { return 2; }
    virtual void Third(int) {}
};
class GameTestServices final : public TestServices {
public:
    // Only Second is overridden, so installing this object must mark that entry as set while First
    // and Third, inherited unchanged, stay defaults.
    int Second() const override { return 20; }
};
TestServices gTestDefaultServices;
TestServices* gTestServices = &gTestDefaultServices;
GAME_HOOK_OBJECT("zz.TestServices", TestServices, gTestServices, &gTestDefaultServices, First, Second, Third);

struct TestDevice {
    // Plain data, left out of the macro's list below, so it never appears as an entry.
    float zNear = 0.0f;
    void (*begin)() = nullptr;
    void (*end)() = nullptr;
};
void DeviceBegin() {}
const TestDevice kNullTestDevice{};
// Null until a device is installed; both entries then read as defaults, the state the first test
// expects.
const TestDevice* gTestDevice = nullptr;
GAME_HOOK_TABLE_VIA("zz.TestDevice", TestDevice, gTestDevice, &kNullTestDevice, begin, end);

// The registry's entries of the test's tables ("zz." sorts them last), as "name=default".
std::vector<std::string> TestStates()
{
    std::vector<std::string> states;
    // rfind with position 0 matches only at the start of the name, so it works as a prefix test.
    for (const HookEntryState& state : HookRegistry_Entries())
        if (std::string(state.table).rfind("zz.", 0) == 0)
            states.push_back(std::string(state.table) + (*state.entry ? "." : "") + state.entry + "=" +
                             (state.atDefault ? "default" : "set"));
    return states;
}

class HookRegistryTest : public testing::Test {
protected:
    void TearDown() override
    {
        gTestHooks = TestHooks{};
        gTestOneHook = nullptr;
        gTestServices = &gTestDefaultServices;
        gTestDevice = nullptr;
    }
};

TEST_F(HookRegistryTest, EveryEntryStartsAtItsDefaultInTableOrder)
{
    // Tables come sorted by name, so TestDevice leads although it is registered last; within a
    // table the order is that of the macro's list, with touch ahead of answer.
    EXPECT_EQ(TestStates(), (std::vector<std::string>{
                                "zz.TestDevice.begin=default", "zz.TestDevice.end=default",
                                "zz.TestHooks.count=default", "zz.TestHooks.touch=default",
                                "zz.TestHooks.answer=default", "zz.TestHooks.notify=default",
                                "zz.TestHooks.plain=default", "zz.TestOneHook=default",
                                "zz.TestServices.First=default", "zz.TestServices.Second=default",
                                "zz.TestServices.Third=default"}));
}

TEST_F(HookRegistryTest, AReplacedEntryIsSetAndTheOthersStayDefaults)
{
    gTestHooks.count = OtherCount;
    gTestHooks.answer = [] { return 2; };
    gTestHooks.notify = [] {};
    gTestHooks.plain = OtherCount;
    gTestOneHook = [](int) { return true; };
    GameTestServices game;
    gTestServices = &game;
    // end stays null as in kNullTestDevice, so it must still read as a default although the whole
    // table was replaced.
    const TestDevice device{1.0f, DeviceBegin, nullptr};
    gTestDevice = &device;
    EXPECT_EQ(TestStates(), (std::vector<std::string>{
                                "zz.TestDevice.begin=set", "zz.TestDevice.end=default",
                                "zz.TestHooks.count=set", "zz.TestHooks.touch=default",
                                "zz.TestHooks.answer=set", "zz.TestHooks.notify=set",
                                "zz.TestHooks.plain=set", "zz.TestOneHook=set",
                                "zz.TestServices.First=default", "zz.TestServices.Second=set",
                                "zz.TestServices.Third=default"}));
    // game is destroyed when this body ends, before TearDown runs, so the pointer must stop
    // referring to it here.
    gTestServices = &gTestDefaultServices;
}

// A table put back as its defaults (a reset, or an uninstall to the same functions) reads
// as defaults again; so does one whose hook was emptied and is empty by default.
TEST_F(HookRegistryTest, ATablePutBackReadsAsDefaultsAgain)
{
    gTestHooks.count = OtherCount;
    gTestHooks.notify = [] {};
    // The fresh table gets its answer from the same lambda expression, hence the same type, and so
    // counts as the default again.
    gTestHooks = TestHooks{};
    gTestHooks.notify = nullptr;
    const std::vector<std::string> states = TestStates();
    EXPECT_TRUE(std::none_of(states.begin(), states.end(), [](const std::string& s) {
        return s.find("=set") != std::string::npos;
    }));
}

TEST_F(HookRegistryTest, TheDefaultsListNamesEachEntryStillAtItsDefault)
{
    // One of the eleven test entries is replaced, so the list must hold the other ten.
    gTestHooks.count = OtherCount;
    std::vector<std::string> defaults;
    for (const std::string& name : HookRegistry_Defaults())
        if (name.rfind("zz.", 0) == 0)
            defaults.push_back(name);
    EXPECT_EQ(defaults, (std::vector<std::string>{"zz.TestDevice.begin", "zz.TestDevice.end", "zz.TestHooks.touch",
                                                  "zz.TestHooks.answer", "zz.TestHooks.notify", "zz.TestHooks.plain",
                                                  "zz.TestOneHook", "zz.TestServices.First",
                                                  "zz.TestServices.Second", "zz.TestServices.Third"}));
}

// Global because the sink lambda captures nothing and needs somewhere to put the lines.
std::vector<std::string> gLoggedLines;

// The start-up's log line names a table's defaults after the table, and the count ends it.
TEST_F(HookRegistryTest, TheLogNamesEachTablesDefaultsInALine)
{
    gTestHooks.count = OtherCount;
    gLoggedLines.clear();
    DebugLog_SetSink([](const char* text) { gLoggedLines.emplace_back(text); });
    HookRegistry_LogDefaults();
    // Taken out before the checks, so that nothing logged later is added to the lines.
    DebugLog_SetSink(nullptr);
    EXPECT_NE(std::find(gLoggedLines.begin(), gLoggedLines.end(),
                        "[Debug]: hooks at their default: zz.TestHooks: touch answer notify plain\n"),
              gLoggedLines.end());
    EXPECT_NE(std::find(gLoggedLines.begin(), gLoggedLines.end(), "[Debug]: hooks at their default: zz.TestOneHook\n"),
              gLoggedLines.end());
    ASSERT_FALSE(gLoggedLines.empty());
    const size_t entries = HookRegistry_Entries().size();
    // The totals cover the whole registry, other subsystems' hooks included, so they are asked for
    // and not written as fixed numbers.
    EXPECT_EQ(gLoggedLines.back(), "[Debug]: hooks: " + std::to_string(HookRegistry_Defaults().size()) + " of " +
                                       std::to_string(entries) + " entries at their default\n");
}

}  // namespace
