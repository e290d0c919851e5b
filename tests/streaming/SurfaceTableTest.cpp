/*
 * Checks how a text table of adhesion limits becomes a symmetric 6 by 6 matrix, and how surface
 * types are mapped onto its rows and columns. Tests write a data file, load it, then read the
 * static table directly or through a contact's two surfaces. Rain is tested apart from the table,
 * through the global wetness value. Table and wetness both outlive a test, so the fixture resets
 * them.
 */
#include "streaming/SurfaceTable.h"

#include <gtest/gtest.h>

#include <cstring>

#include "src/renderer/Weather.h"
#include "streaming/ColPoint.h"
#include "tests/streaming/StreamingTestSupport.h"

namespace {

class SurfaceTable : public ::testing::Test
{
protected:
    // The table is static, so without this a zero expected after a failed or partial load could be
    // hidden by values from an earlier test.
    SurfaceTable() { memset(CSurfaceTable::ms_aAdhesiveLimitTable, 0, sizeof CSurfaceTable::ms_aAdhesiveLimitTable); }
    ~SurfaceTable() override { CWeather::Wetness = 0.0f; }

    static float At(int r, int c) { return CSurfaceTable::ms_aAdhesiveLimitTable[r][c]; }

    TempDataDir data;
};

// Row r holds a label and r + 1 values. Tabs, commas, CRLF, comments and a blank line are mixed in
// on purpose; the lone dash in the third row takes a column and reads as zero.
const char* const kSurfaceDat =
    "; adhesion between surface groups\n"
    ";    rubber hard road loose sand wet\n"
    "RUBBER\t1.0\n"
    "HARD 0.5, 0.8\r\n"
    "ROAD 0.9 - 0.7\n"
    "; a comment between rows\n"
    "\n"
    "LOOSE 0.3,0.4,0.5,0.6\n"
    "SAND 0.1 0.1 0.1 0.1 0.2\n"
    "WET 0.05 0.05 0.05 0.05 0.05 0.01\n";

TEST_F(SurfaceTable, RowsAreReadBelowCommentsIntoBothHalves)
{
    data.Write("DATA/Surface.dat", kSurfaceDat);
    CSurfaceTable::LoadSurfaceTable("DATA\\SURFACE.DAT");
    EXPECT_FLOAT_EQ(At(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(At(1, 0), 0.5f);
    EXPECT_FLOAT_EQ(At(0, 1), 0.5f);
    EXPECT_FLOAT_EQ(At(2, 0), 0.9f);
    EXPECT_FLOAT_EQ(At(0, 2), 0.9f);
    EXPECT_FLOAT_EQ(At(2, 1), 0.0f);
    EXPECT_FLOAT_EQ(At(1, 2), 0.0f);
    EXPECT_FLOAT_EQ(At(2, 2), 0.7f);
    EXPECT_FLOAT_EQ(At(3, 3), 0.6f);
    EXPECT_FLOAT_EQ(At(4, 4), 0.2f);
    EXPECT_FLOAT_EQ(At(5, 5), 0.01f);
    EXPECT_FLOAT_EQ(At(3, 5), 0.05f);

    // The types become groups first: 17 and 19 give table cell (0, 5), which holds 0.05 mirrored
    // from the last row.
    CColPoint contact{};
    contact.surfaceA = 17;  // group 0
    contact.surfaceB = 19;  // group 5
    EXPECT_FLOAT_EQ(CSurfaceTable::GetSurfaceFriction(contact), 0.05f);
    contact.surfaceB = 200;  // out of the known types: group 2
    EXPECT_FLOAT_EQ(CSurfaceTable::GetSurfaceFriction(contact), 0.9f);
}

TEST_F(SurfaceTable, MissingOrShortFilesLeaveTheRestAtZeroAndSayWhy)
{
    {
        LogCapture log;
        CSurfaceTable::LoadSurfaceTable("DATA\\SURFACE.DAT");
        EXPECT_TRUE(log.Contains("could not be read"));
        EXPECT_FLOAT_EQ(At(0, 0), 0.0f);
    }
    // Row 2 needs three values and has one: the 4 is kept, the rest stay zero. The message counts
    // rows from zero.
    data.Write("DATA/SURFACE.DAT", "A 1\nB 2 3\nC 4");
    LogCapture log;
    CSurfaceTable::LoadSurfaceTable("DATA\\SURFACE.DAT");
    EXPECT_TRUE(log.Contains("ends inside row 2"));
    EXPECT_FLOAT_EQ(At(1, 1), 3.0f);
    EXPECT_FLOAT_EQ(At(2, 0), 4.0f);
    EXPECT_FLOAT_EQ(At(2, 1), 0.0f);
}

TEST_F(SurfaceTable, ValuesThatAreNoNumbersReadAsZeroAndAreReported)
{
    data.Write("DATA/SURFACE.DAT", "A oops\nB 2 3\nC 4 5 6\nD 1 1 1 1\nE 1 1 1 1 1\nF 1 1 1 1 1 1\n");
    LogCapture log;
    CSurfaceTable::LoadSurfaceTable("DATA\\SURFACE.DAT");
    EXPECT_TRUE(log.Contains("\"oops\" is no number"));
    EXPECT_FLOAT_EQ(At(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(At(5, 5), 1.0f);
}

TEST_F(SurfaceTable, SurfaceTypesFoldIntoTheirGroups)
{
    // The index is the surface type, so expected[19] is 5. Numbers outside 0 to 35 fall back to
    // group 2.
    const int expected[] = {2, 2, 3, 3, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 4, 5,
                            2, 2, 2, 0, 1, 3, 3, 1, 1, 0, 3, 1, 1, 4, 2, 2};
    for (int type = 0; type < 36; ++type)
        EXPECT_EQ(CSurfaceTable::GetSurfaceGroup(type), expected[type]) << type;
    EXPECT_EQ(CSurfaceTable::GetSurfaceGroup(40), 2);
    EXPECT_EQ(CSurfaceTable::GetSurfaceGroup(-1), 2);
    EXPECT_EQ(CSurfaceTable::GetSurfaceGroup(255), 2);
}

TEST_F(SurfaceTable, RainChangesGripPerSurfaceType)
{
    CWeather::Wetness = 1.0f;
    struct Case {
        int type;
        float factor;
    };
    // The factor follows the type, not its group: 2 and 3 share group 3, yet only 2 loses grip.
    for (const Case& c : {Case{18, 1.5f}, Case{33, 1.5f}, Case{2, 0.6f}, Case{29, 0.6f}, Case{0, 0.75f},
                          Case{34, 0.75f}, Case{3, 1.0f}, Case{19, 1.0f}, Case{40, 1.0f}})
        EXPECT_FLOAT_EQ(CSurfaceTable::GetSurfaceWetGripFactor(c.type), c.factor) << c.type;
    CWeather::Wetness = 0.0f;
    EXPECT_FLOAT_EQ(CSurfaceTable::GetSurfaceWetGripFactor(18), 1.0f);
    EXPECT_TRUE(CSurfaceTable::IsSurfaceType2or18or33(18));
    EXPECT_FALSE(CSurfaceTable::IsSurfaceType2or18or33(3));
}

}  // namespace
