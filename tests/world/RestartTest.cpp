// Restart points: which hospital or police point a position gets, by zone, distance and
// order, the footpath fallback, and the points the list refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "src/core/DebugLog.h"
#include "src/world/Restart.h"
#include "src/world/Zones.h"

namespace {

std::vector<std::string> gRestartLog;

class RestartPoints : public ::testing::Test
{
protected:
    RestartPoints()
    {
        CZones::Init();
        CRestart::Initialise();
        gRestartLog.clear();
        DebugLog_SetSink([](const char* text) { gRestartLog.emplace_back(text); });
    }
    ~RestartPoints() override
    {
        DebugLog_SetSink(nullptr);
        CRestart::Initialise();
        CRestart::ms_findNearestFootpathNode = nullptr;
        CZones::Init();
    }
    // Level 2 for x from 1000 up; the rest of the map stays level 0.
    static void AddDistrictEastOf1000()
    {
        CZone& district = CZones::ms_mapZones[1];
        district.minx = 1000.0f;
        district.miny = -4000.0f;
        district.minz = -100.0f;
        district.maxx = 4000.0f;
        district.maxy = 4000.0f;
        district.maxz = 100.0f;
        district.level = 2;
        CZones::ms_numMapZones = 2;
    }
    static CVector Hospital(const CVector& from, float* heading)
    {
        CVector point;
        CRestart::FindClosestHospitalRestartPoint(from, &point, heading);
        return point;
    }
};

TEST_F(RestartPoints, TheNearestPointInThePlayersZoneWinsThenTheNearestAnywhereWithin4000)
{
    AddDistrictEastOf1000();
    // Near the player but in the other zone, and far away in the player's own zone.
    CRestart::AddHospitalRestartPoint(CVector(1100.0f, 0.0f, 0.0f), 10.0f);
    CRestart::AddHospitalRestartPoint(CVector(-2000.0f, 0.0f, 0.0f), 20.0f);
    float heading = 0.0f;
    EXPECT_EQ(Hospital(CVector(900.0f, 0.0f, 0.0f), &heading).x, -2000.0f);
    EXPECT_EQ(heading, 20.0f);

    // Only points in other zones: the nearest of them, 3000 away, still comes back.
    CRestart::ClearHospitalRestartPoints();
    CRestart::AddHospitalRestartPoint(CVector(3500.0f, 0.0f, 0.0f), 30.0f);
    EXPECT_EQ(Hospital(CVector(500.0f, 0.0f, 0.0f), &heading).x, 3500.0f);
    EXPECT_EQ(heading, 30.0f);
    EXPECT_TRUE(gRestartLog.empty());
}

TEST_F(RestartPoints, OfTwoPointsAtTheSameDistanceTheLaterOneIsChosen)
{
    CRestart::AddHospitalRestartPoint(CVector(10.0f, 0.0f, 0.0f), 90.0f);
    CRestart::AddHospitalRestartPoint(CVector(-10.0f, 0.0f, 0.0f), 270.0f);
    float heading = 0.0f;
    EXPECT_EQ(Hospital(CVector(0.0f, 0.0f, 0.0f), &heading).x, -10.0f);
    EXPECT_EQ(heading, 270.0f);
}

TEST_F(RestartPoints, PastFourThousandUnitsTheNearestFootpathNodeIsUsedWithOneLogLine)
{
    CRestart::AddHospitalRestartPoint(CVector(4500.0f, 0.0f, 0.0f), 45.0f);
    CRestart::ms_findNearestFootpathNode = [](const CVector&, CVector* node) {
        *node = CVector(1.0f, 2.0f, 3.0f);
        return true;
    };
    float heading = 99.0f;
    const CVector point = Hospital(CVector(0.0f, 0.0f, 0.0f), &heading);
    EXPECT_EQ(point.x, 1.0f);
    EXPECT_EQ(point.y, 2.0f);
    EXPECT_EQ(heading, 0.0f);
    ASSERT_EQ(gRestartLog.size(), 1u);
    EXPECT_NE(gRestartLog[0].find("Couldn't find a hospital restart zone near the player"), std::string::npos);

    // No police point is ever added: an arrest always takes the fallback; with no path
    // graph that is where the player stands.
    CRestart::ms_findNearestFootpathNode = nullptr;
    CVector police;
    CRestart::FindClosestPoliceRestartPoint(CVector(5.0f, 6.0f, 7.0f), &police, &heading);
    EXPECT_EQ(police.x, 5.0f);
    EXPECT_EQ(police.z, 7.0f);
    ASSERT_EQ(gRestartLog.size(), 2u);
    EXPECT_NE(gRestartLog[1].find("Couldn't find a police restart zone near the player"), std::string::npos);
}

TEST_F(RestartPoints, PointsThatAreNotNumbersAndPointsPastTheEighthAreLeftOutWithALogLine)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CRestart::AddHospitalRestartPoint(CVector(nan, 0.0f, 0.0f), 0.0f);
    CRestart::AddHospitalRestartPoint(CVector(0.0f, 0.0f, 0.0f), std::numeric_limits<float>::infinity());
    EXPECT_EQ(CRestart::ms_hospitalCount, 0);
    EXPECT_EQ(gRestartLog.size(), 2u);
    for (int i = 0; i < kMaxRestartPoints + 1; ++i)
        CRestart::AddHospitalRestartPoint(CVector(static_cast<float>(i), 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(CRestart::ms_hospitalCount, kMaxRestartPoints);
    EXPECT_EQ(gRestartLog.size(), 3u);
}

}  // namespace
