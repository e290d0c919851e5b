// The ped type and ped stats tables read from their data files: the fixture files in
// tests/peds/data carry the awkward rows, the limits are built here.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "src/peds/PedStats.h"
#include "src/peds/PedType.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/support/TestFiles.h"

namespace {

// Checks how the ped type and ped stats tables are built from DATA/PED.DAT and DATA/PEDSTATS.DAT.
// Each loading test puts its files, if it has any, into a temporary data directory, starts a log
// capture, calls Initialise, then compares the records and the captured messages with what those
// rows should give. Files and capture must both be in place before Initialise, which does the
// reading and logging. The tables are static and outlive a test, so the fixture resets them as it
// goes.
class PedData : public ::testing::Test
{
protected:
    ~PedData() override
    {
        // Tables back to defaults for whatever test runs next.
        std::filesystem::remove(std::filesystem::path(data.Path()) / "DATA" / "PED.DAT");
        // PED.DAT has to be gone by now, or this call would load the finished test's rows again;
        // with no file it builds the defaults. The directory still exists here because members are
        // destroyed after this body.
        CPedType::Initialise();
        CPedStats::Shutdown();
    }

    void UseFixture(const char* name)
    {
        data.Write(std::string("DATA/") + name,
                   testfiles::ReadFile(std::string(GAME_SOURCE_DIR) + "/tests/peds/data/" + name));
    }

    TempDataDir data;
};

TEST_F(PedData, TypeFixtureSharesRecordFourAndReadsListsWithCommasAndUnknownWords)
{
    UseFixture("PED.DAT");
    LogCapture log;
    CPedType::Initialise();

    struct Expected
    {
        int32_t type;
        uint32_t flag;
        // An entry written as {} expects five zeros, which is what a record holds when no row sets
        // its numbers.
        float values[5];
        // Threats and avoids are flags ORed together. In record 4 below, 0x40 is COP's flag and
        // 0x100000 is GUN's, as the names test lists them.
        uint32_t threats;
        uint32_t avoids;
    };
    const Expected table[] = {
        // a Threat row with no names stores 0
        {0, 0x1, {2.0f, 1.0f, 0.5f, 1.0f, 1.0f}, 0, 0},
        {1, 0x1, {}, 0, 0},
        // CIVMALE then COP: COP's flag and numbers, COP's threats, CIVMALE's avoid list kept
        {4, 0x40, {3.0f, 2.0f, 1.0f, 7.0f, 8.0f}, 0x1 | 0x40 | 0x100000, 0x20},
        // NOBODY adds nothing; the unknown type's rows after it leave this record alone
        {5, 0x20, {2.0f, 1.0f, 0.5f, 1.0f, 2.0f}, 0x1 | 0x800000, 0x1},
        // a short row: the missing numbers read as 0
        {6, 0x40000, {0.02f, 0.04f, 0.06f, 0.0f, 0.0f}, 0x200000 | 0x400000, 0},
        {7, 0x1, {}, 0, 0},
        {10, 0x1, {}, 0, 0},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.type);
        const CPedType* record = CPedType::Get(e.type);
        // Stops the test before a null record is dereferenced.
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->m_flag, e.flag);
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ(record->m_values[i], e.values[i]) << i;
        EXPECT_EQ(record->m_threats, e.threats);
        EXPECT_EQ(record->m_avoids, e.avoids);
    }
    EXPECT_TRUE(log.Contains("[Error]: Unknown ped type, Pedtype"));
    // The row's three numbers are the 0.02, 0.04 and 0.06 of record 6. A short row is reported but
    // still stored.
    EXPECT_TRUE(log.Contains("CRIMINAL holds 3 of 5 numbers"));
    EXPECT_TRUE(log.Contains("[Debug]: CPedType ready"));
}

TEST_F(PedData, NamesMapToTypesAndFlagsAndUnknownNamesNeverIndexTheTable)
{
    struct Case
    {
        const char* name;
        int32_t type;
        uint32_t flag;
    };
    // NUM_PEDTYPES means the name has no record. GUN and DEADPEDS still have a flag to use in
    // threat lists, while an unknown name gives flag 0. Matching is case-sensitive, so "cop" is
    // unknown.
    const Case cases[] = {
        {"PLAYER4", 3, 0x8},         {"COP", 4, 0x40},        {"GANG9", 4, 0x10},
        {"FIREMAN", 4, 0x10},        {"PROSTITUTE", 8, 0x20000}, {"SPECIAL", 9, 0x80000},
        {"GUN", NUM_PEDTYPES, 0x100000}, {"DEADPEDS", NUM_PEDTYPES, 0x2000000},
        {"cop", NUM_PEDTYPES, 0},    {"GANG10", NUM_PEDTYPES, 0}, {"", NUM_PEDTYPES, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CPedType::GetTypeByName(c.name), c.type);
        EXPECT_EQ(CPedType::GetFlagByName(c.name), c.flag);
    }
    // The value a failed name lookup returns is one past the last record, so Get must answer null
    // for it and GetThreats must answer 0.
    EXPECT_EQ(CPedType::Get(NUM_PEDTYPES), nullptr);
    EXPECT_EQ(CPedType::Get(-1), nullptr);
    EXPECT_EQ(CPedType::GetThreats(NUM_PEDTYPES), 0u);
}

TEST_F(PedData, StatsFixtureFillsRecordsInOrderWithBytesTruncated)
{
    UseFixture("PEDSTATS.DAT");
    LogCapture log;
    CPedStats::Initialise();

    struct Expected
    {
        int32_t index;
        const char* name;
        float spare, turnRate;
        // Values wrap by 256: 200 is stored as -56 and 300 as 44.
        int8_t timidity, aggression, composure, appeal;
        float melee, taken;
        uint16_t flags;
    };
    const Expected table[] = {
        {0, "PLAYER", 20.0f, 15.0f, 50, 50, 50, 50, 1.0f, 1.0f, 0},
        // column 3 is 30 and still the rate is 15; 200 and 300 wrap to signed bytes
        {1, "STD_MALE", 25.0f, 15.0f, -56, -3, 40, 44, 1.5f, 0.5f, 80},
        {2, "STD_FEMALE", 21.0f, 15.0f, 70, 20, 40, 60, 0.8f, 1.0f, 16},
        // a short row keeps the defaults of the fields it lacks
        {3, "SHORT_ROW", 22.0f, 15.0f, 10, 20, 50, 50, 1.0f, 1.0f, 0},
        // no row fills it
        {4, "", 20.0f, 7.5f, 50, 50, 50, 50, 1.0f, 1.0f, 0},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.index);
        const CPedStats* s = CPedStats::Get(e.index);
        // A filled record carries its own index as its id; an unfilled one, marked here by the
        // empty name, keeps 0.
        EXPECT_EQ(s->m_id, e.name[0] ? e.index : 0);
        EXPECT_STREQ(s->m_name, e.name);
        EXPECT_FLOAT_EQ(s->m_spareValue, e.spare);
        EXPECT_FLOAT_EQ(s->m_turnRate, e.turnRate);
        EXPECT_EQ(s->m_timidity, e.timidity);
        EXPECT_EQ(s->m_aggression, e.aggression);
        EXPECT_EQ(s->m_composure, e.composure);
        EXPECT_EQ(s->m_appeal, e.appeal);
        EXPECT_FLOAT_EQ(s->m_meleeDamageScale, e.melee);
        EXPECT_FLOAT_EQ(s->m_damageTakenScale, e.taken);
        EXPECT_EQ(s->m_behaviourFlags, e.flags);
    }
    // The name counts as a field. The five present are the name, 22, column 3, 10 and 20, so
    // composure and everything after it stay at their defaults.
    EXPECT_TRUE(log.Contains("SHORT_ROW holds 5 of 10 fields"));

    struct Lookup
    {
        const char* name;
        int32_t index;
    };
    // A name that is not found gives 0, the same as the first record, so the successful lookups
    // use records 2 and 3 to tell the two apart.
    const Lookup lookups[] = {{"STD_FEMALE", 2}, {"SHORT_ROW", 3}, {"std_female", 0}, {"NOBODY", 0}};
    for (const Lookup& l : lookups)
        EXPECT_EQ(CPedStats::GetIndexByName(l.name), l.index) << l.name;
    // An index past the end falls back to record 0, unlike CPedType::Get, which returns null.
    EXPECT_EQ(CPedStats::Get(kNumPedStats), CPedStats::Get(0));
}

// Hostile numbers in a stats row: the row is refused whole with one log line, takes no
// record, and the rows after it load as usual.
TEST_F(PedData, StatsRowsWithNumbersOutOfTheirBoundsAreRefused)
{
    const struct
    {
        const char* what;
        const char* row;
        // Counted from 1 with the name as column 1, so the -1 of the first case is in column 9.
        int column;
    } cases[] = {
        {"damage taken heals", "BAD 20 15 50 50 50 50 1 -1 0", 9},
        {"damage taken not a number", "BAD 20 15 50 50 50 50 1 nan 0", 9},
        {"damage taken infinite", "BAD 20 15 50 50 50 50 1 inf 0", 9},
        {"melee scale huge", "BAD 20 15 50 50 50 50 1e30 1 0", 8},
        {"melee scale negative", "BAD 20 15 50 50 50 50 -0.5 1 0", 8},
        {"spare value infinite", "BAD -inf 15 50 50 50 50 1 1 0", 2},
        {"column 3 not a number", "BAD 20 nan 50 50 50 50 1 1 0", 3},
        {"integer beyond 32 bits", "BAD 20 15 99999999999999999999 50 50 50 1 1 0", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The bad row stands between two good ones: LAST at index 1 shows that it took no record.
        data.Write("DATA/PEDSTATS.DAT",
                   std::string("FIRST 20 15 1 2 3 4 1 1 0\n") + c.row + "\nLAST 20 15 1 2 3 4 2 0.5 0\n");
        LogCapture log;
        CPedStats::Initialise();
        EXPECT_EQ(CPedStats::GetIndexByName("BAD"), 0);
        EXPECT_EQ(CPedStats::GetIndexByName("LAST"), 1);
        // Only LAST's row has 0.5; the default is 1, so this value must have come from the file.
        EXPECT_FLOAT_EQ(CPedStats::Get(1)->m_damageTakenScale, 0.5f);
        EXPECT_TRUE(log.Contains("PEDSTATS.DAT row BAD: column " + std::to_string(c.column))) << log.All();
        int errors = 0;
        for (const std::string& line : log.Lines())
            errors += line.find("[Error]") != std::string::npos;
        EXPECT_EQ(errors, 1) << log.All();
        // Empties the table so that the next case cannot pass on records left by this one.
        CPedStats::Shutdown();
    }
}

TEST_F(PedData, MissingFilesLeaveDefaultsAndLogNoError)
{
    LogCapture log;
    CPedType::Initialise();
    CPedStats::Initialise();
    // Flag 1 is the default; the fixture file would have made it 0x40.
    EXPECT_EQ(CPedType::Get(4)->m_flag, 1u);
    EXPECT_FLOAT_EQ(CPedStats::Get(0)->m_turnRate, 7.5f);
    EXPECT_FALSE(log.Contains("[Error]")) << log.All();
}

// Rows past the limits are dropped, each time with a log line; the rest still load.
TEST_F(PedData, RowsPastTheLimitsAreDroppedAndReported)
{
    std::string stats;
    // Two rows too many: the table holds 31, S0 to S30, so S31 and S32 are dropped.
    for (int32_t i = 0; i < kNumPedStats + 2; ++i)
        stats += "S" + std::to_string(i) + " 20 15 1 2 3 4 1 1 0\n";
    // The 24-character name is one over the limit of 23, and the 300-character line is over 255.
    // Both come first, so S0 at index 0 shows that neither used up a record.
    stats = std::string(24, 'N') + " 20 15 1 2 3 4 1 1 0\n" + std::string(300, 'x') + "\n" + stats;
    data.Write("DATA/PEDSTATS.DAT", stats);

    // The 40-character word is over the limit of 31. Were CIVFEMALE's group still open after it,
    // Threat GUN would give that record 0x100000.
    std::string types = "CIVFEMALE 1 1 1 1 1\n" + std::string(40, 'W') + " 1 1 1 1 1\nThreat GUN\n";
    types += "CIVMALE 1 1 1 1 1\n";
    // Padding to at least 16384 bytes makes the CRIMINAL row start at or beyond the limit, so none
    // of it is read.
    while (types.size() < 16384)
        types += "# filler to push the last row past the limit\n";
    types += "CRIMINAL 1 1 1 1 1\n";
    data.Write("DATA/PED.DAT", types);

    LogCapture log;
    CPedStats::Initialise();
    CPedType::Initialise();
    EXPECT_STREQ(CPedStats::Get(0)->m_name, "S0");
    EXPECT_STREQ(CPedStats::Get(kNumPedStats - 1)->m_name, "S30");
    EXPECT_EQ(CPedStats::GetIndexByName("S31"), 0);
    EXPECT_TRUE(log.Contains("name longer than 23"));
    EXPECT_TRUE(log.Contains("longer than 255 characters"));
    EXPECT_TRUE(log.Contains("more than 31 rows"));

    EXPECT_EQ(CPedType::Get(PEDTYPE_CIVFEMALE)->m_threats, 0u);  // the over-long word ended its group
    EXPECT_EQ(CPedType::Get(PEDTYPE_CIVMALE)->m_flag, 0x10u);
    // Still the default flag, where a loaded CRIMINAL row stores 0x40000. CIVMALE, ahead of the
    // padding, did load.
    EXPECT_EQ(CPedType::Get(PEDTYPE_CRIMINAL)->m_flag, 1u);
    EXPECT_TRUE(log.Contains("longer than 31 characters"));
    EXPECT_TRUE(log.Contains("PED.DAT is longer than 16384 bytes"));
}

}  // namespace
