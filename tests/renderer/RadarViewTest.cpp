// The radar's transforms: world to radar with the view's turn and range, the rim clamp,
// the square clip, the minimap's and the map's screen placement, and the map's zoom and
// pan kept so that the map always covers the screen.

#include <gtest/gtest.h>

#include "src/renderer/Radar.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ios.h"

namespace {

class RadarView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedWidth_ = SkelGlobals.width;
        savedHeight_ = SkelGlobals.height;
        savedInset_ = SkelSafeAreaOffset;
        SkelGlobals.width = 640;
        SkelGlobals.height = 480;
        SkelSafeAreaOffset = 0.0f;
        CRadar::Shutdown();
        CRadar::ms_origin = CVector2D(100.0f, 200.0f);
        CRadar::ms_range = 100.0f;
        CRadar::ms_sin = 0.0f;
        CRadar::ms_cos = 1.0f;
    }
    void TearDown() override
    {
        CRadar::Shutdown();
        SkelGlobals.width = savedWidth_;
        SkelGlobals.height = savedHeight_;
        SkelSafeAreaOffset = savedInset_;
    }
    int32_t savedWidth_ = 0, savedHeight_ = 0;
    float savedInset_ = 0.0f;
};

TEST_F(RadarView, WorldPointsTurnWithTheViewAndClampToTheRim)
{
    CVector2D r = CRadar::WorldToRadar(150.0f, 200.0f);
    EXPECT_FLOAT_EQ(r.x, 0.5f);
    EXPECT_FLOAT_EQ(r.y, 0.0f);
    // Looking west (a quarter turn): east lies behind, at the bottom.
    CRadar::ms_sin = 1.0f;
    CRadar::ms_cos = 0.0f;
    r = CRadar::WorldToRadar(150.0f, 200.0f);
    EXPECT_NEAR(r.x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(r.y, -0.5f);

    float d = 0.0f;
    const CVector2D rim = CRadar::ClampToRim(CVector2D(0.0f, 15.0f), &d);
    EXPECT_FLOAT_EQ(d, 15.0f);
    EXPECT_FLOAT_EQ(rim.y, 1.0f);
    CRadar::ms_mapMode = true;
    EXPECT_FLOAT_EQ(CRadar::ClampToRim(CVector2D(0.0f, 15.0f)).y, 15.0f) << "the map shows everything";
    CRadar::ms_mapMode = false;
}

TEST_F(RadarView, PolygonsAreCutToTheSquare)
{
    struct Case {
        CVector2D corners[4];
        int32_t count;
    };
    const Case cases[] = {
        {{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}, 4},  // inside
        {{{0.5f, -0.5f}, {1.5f, -0.5f}, {1.5f, 0.5f}, {0.5f, 0.5f}}, 4},    // across one side
        {{{0.5f, 0.5f}, {1.5f, 0.5f}, {1.5f, 1.5f}, {0.5f, 1.5f}}, 4},      // over a corner
        {{{0.0f, -2.0f}, {2.0f, 0.0f}, {0.0f, 2.0f}, {-2.0f, 0.0f}}, 8},    // a diamond round it
        {{{2.0f, 2.0f}, {3.0f, 2.0f}, {3.0f, 3.0f}, {2.0f, 3.0f}}, 0},      // outside
    };
    for (const Case& c : cases) {
        CVector2D out[8];
        const int32_t n = CRadar::ClipPolygonToSquare(c.corners, out);
        EXPECT_EQ(n, c.count) << c.corners[0].x << ", " << c.corners[0].y;
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_LE(std::fabs(out[i].x), 1.0f + 1e-5f);
            EXPECT_LE(std::fabs(out[i].y), 1.0f + 1e-5f);
        }
    }
}

TEST_F(RadarView, TheMinimapSitsOnTheHudsRadarDisc)
{
    // 100 design units from (110, 52); on a 640 x 480 screen a unit is a pixel.
    const CVector2D centre = CRadar::RadarToScreen(CVector2D(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(centre.x, 160.0f);
    EXPECT_FLOAT_EQ(centre.y, 102.0f);
    const CVector2D corner = CRadar::RadarToScreen(CVector2D(1.0f, 1.0f));
    EXPECT_FLOAT_EQ(corner.x, 210.0f);
    EXPECT_FLOAT_EQ(corner.y, 52.0f);
}

TEST_F(RadarView, TheMapIsAsWideAsTheScreenAndKeepsCoveringIt)
{
    CRadar::ms_range = 1.0f;  // radar points are world points, as while the map draws
    CVector2D p = CRadar::RadarToMapScreen(CVector2D(-3000.0f, 3000.0f));
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    p = CRadar::RadarToMapScreen(CVector2D(3000.0f, -3000.0f));
    EXPECT_FLOAT_EQ(p.x, 640.0f);
    EXPECT_FLOAT_EQ(p.y, 640.0f);

    float size = 0.0f, left = 0.0f, top = 0.0f;
    CRadar::ClampMap(&size, &left, &top);
    EXPECT_EQ(size, 640.0f);
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(CRadar::ms_mapOffsetX, 0.0f) << "a landscape screen needs no correction";

    struct Case {
        float zoom, kept;
    };
    for (const Case c : {Case{5.0f, 3.0f}, Case{0.2f, 1.0f}, Case{2.0f, 2.0f}}) {
        CRadar::ms_mapZoom = c.zoom;
        CRadar::ClampMap(&size, &left, &top);
        EXPECT_EQ(CRadar::ms_mapZoom, c.kept);
    }
    // At zoom 2 a pan past the left edge is taken back by the overshoot in pixels.
    CRadar::ms_mapOffsetX = 400.0f;
    CRadar::ClampMap(&size, &left, &top);
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(size, 1280.0f);
    EXPECT_FLOAT_EQ(CRadar::ms_mapOffsetX, 400.0f - (800.0f - 320.0f));
}

}  // namespace
