/*
 * Builds small sets of water rectangles from text lines and checks what CWaterLevel makes of them.
 * LoadLine turns a line into a polygon and files it into grid cells, and GetWaterLevel then
 * answers for a point from that grid. The per-frame update picks the visible polygons, the
 * reflection level and the wave phase, and the buoyancy query passes the same water level on to
 * floating and swimming. All of this is static state shared between tests, so the fixture empties
 * it before and after each one.
 */
#include "src/renderer/WaterLevel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "src/core/DebugLog.h"
#include "src/vehicles/Buoyancy.h"

namespace {

// A water line as the data-line reader hands it over: a rectangle at height z (corner
// A's), four corners of seven numbers, then the flags.
std::string WaterLine(float x0, float y0, float x1, float y1, float z)
{
    // Corner A is (x1, y0), followed by (x1, y1), (x0, y0) and (x0, y1). That makes 4 * 7 + 1 = 29
    // numbers. Corner A alone has non-zero values after its position, 1 to 4, which the loading
    // test looks up again.
    char line[512];
    std::snprintf(line, sizeof line,
                  "%g %g %g 1 2 3 4 %g %g %g 0 0 0 0 %g %g %g 0 0 0 0 %g %g %g 0 0 0 0 7", double(x1),
                  double(y0), double(z), double(x1), double(y1), double(z), double(x0), double(y0), double(z),
                  double(x0), double(y1), double(z));
    return line;
}

// One entry for each call of the sink, so the size counts messages.
std::vector<std::string> gWaterLog;
void CaptureWaterLog(const char* text) { gWaterLog.emplace_back(text); }

class WaterLevel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CWaterLevel::Shutdown();
        CWaterLevel::wavePhase = 0.0f;
        gWaterLog.clear();
        DebugLog_SetSink(CaptureWaterLog);
    }
    void TearDown() override
    {
        DebugLog_SetSink(nullptr);
        CWaterLevel::Shutdown();
        CWaterLevel::wavePhase = 0.0f;
        // Leaves the query uninstalled, which the buoyancy test relies on for its first check.
        WaterLevel_InstallBuoyancyQuery(false);
    }
    static bool Add(float x0, float y0, float x1, float y1, float z)
    {
        // The second argument is the line number that log messages quote; it does not matter here.
        return CWaterLevel::LoadLine(WaterLine(x0, y0, x1, y1, z).c_str(), 1);
    }
};

TEST_F(WaterLevel, TheHighestSurfaceOverAPointAnswersWithinItsDepthLimits)
{
    ASSERT_TRUE(Add(0, 0, 100, 100, 10));
    ASSERT_TRUE(Add(50, 50, 150, 150, 12));
    // The depth is measured from the highest surface over the point. At (75, 75, 8) the surface at
    // 10 is just 2 above, but the one at 12 is 4 above, so the answer is no. A refusal for depth
    // sets the level to 0, while a point without water leaves it untouched.
    struct Case {
        float x, y, z;
        bool ignoreDepth;
        bool found;
        float level;
    } cases[] = {
        {20, 20, 9, false, true, 10},      // one surface
        {75, 75, 11, false, true, 12},     // the higher of two
        {100, 100, 11, false, true, 12},   // on both edges: inside
        {0, 0, 9, false, true, 10},        // on the corner
        {75, 75, 8, false, false, 0},      // more than 3 below the surface
        {75, 75, 8, true, true, 12},       // unless the depth is ignored
        {75, 75, -600, true, false, 0},    // never more than 500 below
        {200, 200, 0, false, false, -1},   // no water: the level keeps its value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.z);
        // A start value that is no result of a found surface, so an untouched level can be told
        // from one set to 0.
        float level = -1.0f;
        EXPECT_EQ(CWaterLevel::GetWaterLevel(&level, c.ignoreDepth, c.x, c.y, c.z), c.found);
        EXPECT_FLOAT_EQ(level, c.level);
    }
    // There is water at this point, so the false comes from the missing output pointer.
    EXPECT_FALSE(CWaterLevel::GetWaterLevel(nullptr, true, 20, 20, 9));
}

TEST_F(WaterLevel, PolygonsAreFiledIntoEveryCellTheyCoverAndFarPointsUseTheEdgeCells)
{
    ASSERT_TRUE(Add(-5000, -100, -3900, 100, 3));  // beyond the west edge into column 0
    ASSERT_TRUE(Add(4000, -100, 4500, 100, 4));    // past the east edge: column 24
    ASSERT_TRUE(Add(-10, -10, 330, 10, 5));        // columns 12 and 13, rows 12
    // Cell takes the row first and the column second. The rectangle from x = -10 to 330 is filed
    // in columns 12 and 13 and must not spill into 14.
    EXPECT_EQ(CWaterLevel::Cell(12, 0).size(), 1u);
    EXPECT_EQ(CWaterLevel::Cell(12, 24).size(), 1u);
    EXPECT_EQ(CWaterLevel::Cell(12, 12).size(), 1u);
    EXPECT_EQ(CWaterLevel::Cell(12, 13).size(), 1u);
    EXPECT_EQ(CWaterLevel::Cell(12, 14).size(), 0u);
    float level = 0.0f;
    // The point lies outside the grid and is looked up in the edge column, where the polygon
    // reaching past the edge was filed too. If one side were clamped and the other not, this water
    // would not be found.
    EXPECT_TRUE(CWaterLevel::GetWaterLevel(&level, false, -4500, 0, 2));
    EXPECT_FLOAT_EQ(level, 3.0f);
    EXPECT_TRUE(CWaterLevel::GetWaterLevel(&level, false, 4100, 0, 2));
    EXPECT_FLOAT_EQ(level, 4.0f);
}

TEST_F(WaterLevel, TheFileSkipsCommentsAndRefusesLinesThatAreNoPolygonWithOneLogLine)
{
    EXPECT_FALSE(CWaterLevel::LoadLine("", 1));
    EXPECT_FALSE(CWaterLevel::LoadLine("# a comment 1 2 3", 2));
    // A complete polygon line, refused for the added word alone. Like the empty line and the
    // comment it is skipped without a message.
    EXPECT_FALSE(CWaterLevel::LoadLine((WaterLine(0, 0, 10, 10, 1) + " processed").c_str(), 3));
    EXPECT_TRUE(gWaterLog.empty());
    EXPECT_TRUE(CWaterLevel::LoadLine(WaterLine(0, 0, 10, 10, 1).c_str(), 4));
    // A short line, words, and a number that is not finite: one line each, no polygon (a
    // short line would otherwise be water at the origin).
    EXPECT_FALSE(CWaterLevel::LoadLine("1 2 3 4 5", 5));
    EXPECT_FALSE(CWaterLevel::LoadLine("water here", 6));
    std::string infinite = WaterLine(0, 0, 10, 10, 1);
    // The line begins with x1, so the first two characters are the 10 of corner A's x.
    infinite.replace(0, 2, "inf");
    EXPECT_FALSE(CWaterLevel::LoadLine(infinite.c_str(), 7));
    EXPECT_EQ(gWaterLog.size(), 3u);
    ASSERT_FALSE(gWaterLog.empty());
    EXPECT_NE(gWaterLog[0].find("line 5"), std::string::npos) << gWaterLog[0];
    ASSERT_EQ(CWaterLevel::Polygons().size(), 1u);
    const CWaterPolygon& p = *CWaterLevel::Polygons()[0];
    // Index 0 is corner A; its fourth and seventh numbers were written as 1 and 4.
    EXPECT_FLOAT_EQ(p.cornerValue4[0], 1.0f);
    EXPECT_FLOAT_EQ(p.cornerValue7[0], 4.0f);
    EXPECT_EQ(p.flags, 7);
    float level = 5.0f;
    EXPECT_FALSE(CWaterLevel::GetWaterLevel(&level, false, 0.0f, -5.0f, 0.0f));
}

TEST_F(WaterLevel, TheDistanceToAPolygonIsTheHeightOverItOrToItsNearestEdge)
{
    ASSERT_TRUE(Add(0, 0, 100, 100, 5));
    const CWaterPolygon& p = *CWaterLevel::Polygons()[0];
    // Over the rectangle the height counts alone, 20 - 5 = 15. The other two points are level with
    // the water, so what remains is the way to the edge, 30, and to the corner, the root of 3 * 3
    // + 4 * 4, which is 5.
    EXPECT_FLOAT_EQ(CWaterLevel::DistanceToPolygon(p, CVector(50, 50, 20)), 15.0f);
    EXPECT_FLOAT_EQ(CWaterLevel::DistanceToPolygon(p, CVector(50, -30, 5)), 30.0f);
    EXPECT_FLOAT_EQ(CWaterLevel::DistanceToPolygon(p, CVector(-3, -4, 5)), 5.0f);
}

TEST_F(WaterLevel, TheFramesVisibleListKeepsTheNearestLevelAndTheWavePhaseWraps)
{
    ASSERT_TRUE(Add(0, 0, 100, 100, 5.4f));
    ASSERT_TRUE(Add(1000, 0, 1100, 100, 20.0f));
    ASSERT_TRUE(Add(-1000, 0, -900, 100, 30.0f));
    // corners[0] is corner A with the larger x: 100, 1100 and -900 for the three polygons, so the
    // third is turned away.
    const auto allButThird = [](const CVector corners[4], void*) { return corners[0].x > -500.0f; };
    // Less than one step short of 1, as the later frame adds 0.00015. The phase restarts at
    // exactly 0 and does not keep the excess.
    CWaterLevel::wavePhase = 0.9999f;
    CWaterLevel::UpdateVisiblePolygonsWith(1.0f, 2, CVector(50, 50, 30), allButThird, nullptr);
    EXPECT_EQ(CWaterLevel::wavePhase, 0.0f) << "past 1 it starts again at 0";
    ASSERT_EQ(CWaterLevel::VisiblePolygons().size(), 2u);
    // The camera is over the first polygon, which is far nearer than the one at x = 1000; its
    // height 5.4 is kept as the whole number 5.
    EXPECT_FLOAT_EQ(CWaterLevel::reflectionLevel, 5.0f);
    EXPECT_EQ(CWaterLevel::Polygons()[2]->visible, 0);
    EXPECT_EQ(CWaterLevel::Polygons()[2]->cameraDistance, 0.0f);
    CWaterLevel::UpdateVisiblePolygonsWith(1.0f, 0, CVector(50, 50, 30), allButThird, nullptr);
    EXPECT_FLOAT_EQ(CWaterLevel::wavePhase, 0.00015f);
    // With nothing visible the list and the reflection level are cleared and do not keep the last
    // frame's values.
    CWaterLevel::UpdateVisiblePolygonsWith(1.0f, 0, CVector(50, 50, 30),
                                           [](const CVector[4], void*) { return false; }, nullptr);
    EXPECT_TRUE(CWaterLevel::VisiblePolygons().empty());
    EXPECT_EQ(CWaterLevel::reflectionLevel, 0.0f);
}

TEST_F(WaterLevel, FloatingAndSwimmingAskTheWaterLevelThroughTheBuoyancyQuery)
{
    ASSERT_TRUE(Add(0, 0, 100, 100, 4));
    float level = 0.0f;
    EXPECT_FALSE(CBuoyancy::GetWaterLevel(50, 50, 3, &level, false)) << "not installed: no water";
    WaterLevel_InstallBuoyancyQuery(true);
    EXPECT_TRUE(CBuoyancy::GetWaterLevel(50, 50, 3, &level, false));
    EXPECT_FLOAT_EQ(level, 4.0f);
    EXPECT_FALSE(CBuoyancy::GetWaterLevel(150, 50, 3, &level, false));
    // The surface is 4 + 10 = 14 above the point, more than the 3 allowed but well within 500, so
    // the same point finds water once the depth is ignored.
    EXPECT_FALSE(CBuoyancy::GetWaterLevel(50, 50, -10, &level, false)) << "deep below the surface";
    EXPECT_TRUE(CBuoyancy::GetWaterLevel(50, 50, -10, &level, true));
    EXPECT_EQ(CBuoyancy::GetWaterNormal(50, 50).z, 1.0f);
}

}  // namespace
