/*
 * Exercises the name table, which maps a file name to two numbers and is searched without regard
 * to case. Most tests share a fixture that sets up a table of 15000 entries and shuts it down
 * again; the others set up their own. They cover what is found, what is refused and logged, and
 * that a search stays within the table's memory.
 */
#include "src/core/NameTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/core/SettingsTestSupport.h"

namespace {

class ArchiveNames : public ::testing::Test
{
protected:
    // Init returns the table it was given on success and null when it refuses.
    void SetUp() override { ASSERT_EQ(NameTable_Init(&table, 15000), &table); }
    void TearDown() override { NameTable_Shutdown(&table); }
    NameTable table;
};

TEST_F(ArchiveNames, StartEmptyWithTheirCapacity)
{
    EXPECT_EQ(table.capacity, 15000);
    EXPECT_EQ(table.count, 0);
    int32_t first = 0;
    int32_t second = 0;
    EXPECT_FALSE(NameTable_Find(&table, "player.dff", &first, &second));
}

TEST_F(ArchiveNames, MatchIgnoringCaseButOnlyWholeNames)
{
    ASSERT_TRUE(NameTable_Add(&table, "player.dff", 10, 20));
    ASSERT_TRUE(NameTable_Add(&table, "player.txd", 30, 40));
    const struct {
        const char* name;
        bool found;
        int32_t first;
    } cases[] = {
        {"PLAYER.DFF", true, 10}, {"player.dff", true, 10}, {"Player.Txd", true, 30},
        {"PLAYER", false, -1},    {"player.dffx", false, -1}, {"", false, -1},
    };
    // A prefix, a longer name and an empty one must all miss, and a miss leaves both outputs at
    // -1. Each entry's second number is its first plus 10.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t first = -1;
        int32_t second = -1;
        EXPECT_EQ(NameTable_Find(&table, c.name, &first, &second), c.found);
        EXPECT_EQ(first, c.first);
        if (c.found)
            EXPECT_EQ(second, c.first + 10);
        else
            EXPECT_EQ(second, -1);
    }
}

TEST_F(ArchiveNames, FirstOfTwoEqualNamesWins)
{
    NameTable_Add(&table, "a.dff", 1, 1);
    NameTable_Add(&table, "A.DFF", 2, 2);
    int32_t first = 0;
    int32_t second = 0;
    ASSERT_TRUE(NameTable_Find(&table, "a.dff", &first, &second));
    EXPECT_EQ(first, 1);
}

TEST_F(ArchiveNames, RefuseNamesThatDoNotFitTheirField)
{
    LogCapture log;
    // 23 characters and the terminator fill a 24-byte field; a 24th character leaves no room.
    // Longer names are refused, not cut short, so the count stays at 1.
    const std::string longest(23, 'n');
    const std::string tooLong(24, 'n');
    EXPECT_TRUE(NameTable_Add(&table, longest.c_str(), 1, 2));
    EXPECT_FALSE(NameTable_Add(&table, tooLong.c_str(), 3, 4));
    EXPECT_FALSE(NameTable_Add(&table, (tooLong + std::string(1000, 'x')).c_str(), 5, 6));
    EXPECT_EQ(table.count, 1);
    EXPECT_TRUE(log.Contains("[Error]: name table: name"));
    int32_t first = 0;
    int32_t second = 0;
    EXPECT_FALSE(NameTable_Find(&table, tooLong.c_str(), &first, &second));
    EXPECT_TRUE(NameTable_Find(&table, longest.c_str(), &first, &second));
}

TEST_F(ArchiveNames, FullTableRefusesAFurtherEntry)
{
    NameTable small;
    ASSERT_EQ(NameTable_Init(&small, 2), &small);
    EXPECT_TRUE(NameTable_Add(&small, "a", 1, 1));
    EXPECT_TRUE(NameTable_Add(&small, "b", 2, 2));
    LogCapture log;
    EXPECT_FALSE(NameTable_Add(&small, "c", 3, 3));
    EXPECT_TRUE(log.Contains("full at 2 entries"));
    // The fixture only shuts down its own table.
    NameTable_Shutdown(&small);
}

TEST_F(ArchiveNames, LookupStaysInsideEntriesFilledByHand)
{
    // An owner that filled a name to the last byte and a count past the capacity.
    memset(table.entries[0].name, 'Z', kNameTableNameSize);
    table.entries[0].first = 7;
    // The search must stop at the capacity, not at this count, or the miss below would read past
    // the last entry. The hand-filled name has no terminator, so comparing must also end at the
    // field's size.
    table.count = table.capacity + 100;
    int32_t first = 0;
    int32_t second = 0;
    EXPECT_TRUE(NameTable_Find(&table, std::string(kNameTableNameSize, 'z').c_str(), &first, &second));
    EXPECT_EQ(first, 7);
    EXPECT_FALSE(NameTable_Find(&table, "missing", &first, &second));
}

// A refused Init leaves no entries and a capacity of 0, so adding and finding fail cleanly
// afterwards.
TEST(ArchiveNameTableInit, RefusesCapacitiesOutOfRange)
{
    LogCapture log;
    NameTable table;
    EXPECT_EQ(NameTable_Init(&table, 0), nullptr);
    EXPECT_EQ(NameTable_Init(&table, -5), nullptr);
    EXPECT_EQ(NameTable_Init(&table, kNameTableMaxCapacity + 1), nullptr);
    EXPECT_EQ(table.entries, nullptr);
    EXPECT_EQ(table.capacity, 0);
    EXPECT_FALSE(NameTable_Add(&table, "a", 1, 1));
    int32_t first = 0;
    EXPECT_FALSE(NameTable_Find(&table, "a", &first, nullptr));
}

}  // namespace
