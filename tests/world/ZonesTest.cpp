/*
 * Tests level lookup by position, the day and night blend of zone info, the attribute boxes, and
 * the hiding of marked buildings. The zone and attribute tables are static and outlive a test, so
 * a test that edits them calls Init at its end to put the defaults back. The fixture swaps the
 * timer's time source, so frames advance by explicit calls to CTimer::Update and not by real time.
 */
#include "src/core/Clock.h"
#include "src/core/Timer.h"
#include "tests/world/WorldTestSupport.h"

namespace {

double gZonesTestNow = 0.0;
// Each reading moves the time on by 33, so two readings never give the same time and no test has
// to sleep.
double ZonesTestClock() { return gZonesTestNow += 33.0; }

// Frames counted by the timer itself; the real clock comes back afterwards.
class Zones : public WorldFixture
{
protected:
    Zones()
    {
        // Set before Initialise, so that any time the timer reads while starting already comes
        // from the test clock.
        CTimer::SetTimeSource(ZonesTestClock);
        CTimer::Initialise();
    }
    ~Zones() override
    {
        CTimer::SetTimeSource(nullptr);
        CTimer::Initialise();
    }
};

TEST_F(Zones, EveryPositionIsInLevelZero)
{
    const CVector points[] = {{0.0f, 0.0f, 0.0f},        {-2400.0f, -2000.0f, -500.0f}, {1600.0f, 2000.0f, 500.0f},
                              {5000.0f, 5000.0f, 900.0f}, {-3999.0f, 10.0f, 0.0f}};
    for (const CVector& p : points)
        EXPECT_EQ(CZones::FindZoneAt(p), 0) << p.x;
    EXPECT_STREQ(CZones::ms_mapZones[0].name, "THEMAP");
    EXPECT_STREQ(CZones::ms_infoZones[0].name, "CITYINF");
    EXPECT_EQ(CZones::ms_mapZones[5].type, ZONE_MAP);
    CZones::Update();
    EXPECT_EQ(CZones::GetCurrentLevel(), 0);
}

TEST_F(Zones, AMapZoneFromIndexOneUpWinsInsideItsBoxBoundsIncluded)
{
    // Slot 0 holds THEMAP, so the added zone goes in slot 1 and the count becomes 2 to cover both.
    CZone& district = CZones::ms_mapZones[1];
    district.minx = 0.0f;
    district.miny = 0.0f;
    district.minz = -10.0f;
    district.maxx = 100.0f;
    district.maxy = 100.0f;
    district.maxz = 10.0f;
    district.level = 2;
    CZones::ms_numMapZones = 2;
    struct Case
    {
        CVector p;
        int32_t level;
    };
    // The second point sits on maxx, miny and maxz at once and still gets level 2. The last two
    // miss by x 100.1 and z 11 and fall back to level 0.
    const Case cases[] = {{{50.0f, 50.0f, 0.0f}, 2}, {{100.0f, 0.0f, 10.0f}, 2}, {{100.1f, 50.0f, 0.0f}, 0},
                          {{50.0f, 50.0f, 11.0f}, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CZones::FindZoneAt(c.p), c.level) << c.p.x << "," << c.p.z;
    CZones::Init();
}

TEST_F(Zones, InfoRecordsBlendBetweenDayAndNightByTheHour)
{
    // Day record 1 and night record 2 for the info zone, to see the weights.
    CZone& zone = CZones::ms_infoZones[0];
    zone.zoneInfoDay = 1;
    zone.zoneInfoNight = 2;
    // With 300 by day and 0 by night, a blended value is 300 times the day weight: 200 at 20:00 is
    // two thirds day, 100 at 21:00 one third.
    for (int32_t i = 0; i < kNumZoneInfoValues; ++i) {
        CZones::ms_zoneInfos[1].values[i] = 300;
        CZones::ms_zoneInfos[2].values[i] = 0;
    }
    CZones::ms_zoneInfos[1].values[14] = 7;
    CZones::ms_zoneInfos[2].values[14] = 9;
    struct Case
    {
        uint8_t hour;
        int16_t value;  // values 1..14
        int16_t last;   // value 15
    };
    // The last value is never mixed: it switches where a fade begins. At 19:00 the others are
    // still 300 but it is already the night's 9; at 5:00 they are still 0 but it is already the
    // day's 7.
    const Case cases[] = {
        {12, 300, 7}, {8, 300, 7},  {18, 300, 7}, {19, 300, 9}, {20, 200, 9}, {21, 100, 9},
        {22, 0, 9},   {3, 0, 9},    {5, 0, 7},    {6, 100, 7},  {7, 200, 7},
    };
    for (const Case& c : cases) {
        CClock::SetTime(c.hour, 0);
        CZoneInfo info{};
        CZones::FindInfoZoneAt(CVector(0.0f, 0.0f, 0.0f), &info);
        EXPECT_EQ(info.values[0], c.value) << int(c.hour);
        EXPECT_EQ(info.values[13], c.value) << int(c.hour);
        EXPECT_EQ(info.values[14], c.last) << int(c.hour);
    }
    CZones::Init();
    // The defaults: the same record by day and by night, so blending keeps them.
    for (uint8_t hour : {12, 20}) {
        CClock::SetTime(hour, 0);
        CZoneInfo info{};
        CZones::FindInfoZoneAt(CVector(1.0f, 2.0f, 3.0f), &info);
        const int16_t expected[] = {10, 111, 222, 333, 444, 555, 666, 777, 888, 1000, 500, 1000, 50, 12, 0};
        for (int32_t i = 0; i < kNumZoneInfoValues; ++i)
            EXPECT_EQ(info.values[i], expected[i]) << int(hour) << ":" << i;
    }
    CClock::SetTime(12, 0);
}

TEST_F(Zones, AttributeBoxesAnswerFlagsAndTheLargestDrop)
{
    // Starts at -1 so the 0 expected below proves the call writes the drop even when no box
    // matches.
    int32_t drop = -1;
    EXPECT_EQ(CAttributeZones::FindAttributesForCoors(0.0f, 0.0f, 0.0f, &drop), 0);
    EXPECT_EQ(drop, 0);
    EXPECT_EQ(FindAttributeBoxAtPlayer(), nullptr);

    CAttributeZones::ms_zones[0] = CAttributeZone{-10, 10, -10, 10, -10, 10, 2, 1};
    CAttributeZones::ms_zones[1] = CAttributeZone{0, 20, 0, 20, 0, 20, 0x80, 3};
    CAttributeZones::ms_numZones = 2;
    // The point lies in both boxes: the flags combine, 2 | 0x80 = 0x82, and the larger drop of 1
    // and 3 is answered.
    EXPECT_EQ(CAttributeZones::FindAttributesForCoors(5.0f, 5.0f, 5.0f, &drop), 0x82);
    EXPECT_EQ(drop, 3);
    // On the first box's x and y bounds, which count as inside; x -10 is outside the second.
    EXPECT_EQ(CAttributeZones::FindAttributesForCoors(-10.0f, 10.0f, 0.0f, &drop), 2);
    EXPECT_EQ(drop, 1);
    EXPECT_EQ(CAttributeZones::FindAttributesForCoors(20.5f, 5.0f, 5.0f), 0);
    EXPECT_EQ(FindAttributeBoxAtPlayer(), &CAttributeZones::ms_zones[0]);  // the player is at the origin
    CAttributeZones::Init();
}

TEST_F(Zones, MarkedBuildingsAreHiddenWithinTheFirstEightFramesAndStayHidden)
{
    auto* marked = new CBuilding;
    marked->m_flags.bit35 = true;
    auto* plain = new CBuilding;
    for (int32_t i = 0; i < 16; ++i) {
        // Read before CTimer::Update moves the counter on, so it is the frame that
        // CAttributeZones::Update saw.
        const uint32_t frame = CTimer::GetFrameCounter();
        CAttributeZones::Update();
        if (frame >= 2) {
            EXPECT_FALSE(marked->m_flags.isVisible) << frame;
        }
        CTimer::Update();
    }
    EXPECT_TRUE(plain->m_flags.isVisible);
    EXPECT_TRUE(CAttributeZones::ms_markedHidden);

    // A camera inside a box with flag 0x80 shows them again.
    CAttributeZones::ms_zones[0] = CAttributeZone{-10, 10, -10, 10, -10, 10, 0x80, 0};
    CAttributeZones::ms_numZones = 1;
    // Runs on to a frame that is 2 modulo 8, the one where the update is expected to act; from 16
    // it would step to 18.
    while (CTimer::GetFrameCounter() % 8 != 2)
        CTimer::Update();
    CAttributeZones::Update();
    EXPECT_TRUE(marked->m_flags.isVisible);
    CAttributeZones::Init();
    delete marked;
    delete plain;
}

}  // namespace
