// The driving route on the headless GL3 device: on the full-screen map the band runs
// along the road to the waypoint in the waypoint's purple, and reaching the waypoint
// (under 40 units) takes it away and draws nothing; a route the server fixed is drawn in
// its own colour; on the minimap only the legs that start inside the circle are drawn, so
// nothing reaches past its rim. A road along y = 0 from -2000 to 2000, a node every 50.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/renderer/Radar.h"
#include "src/renderer/RouteDisplay.h"
#include "src/world/RouteNodes.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/support/OverlayPixels.h"
#include "tools/worldgen/SampleRoutes.h"

namespace {

using devicetest::Near;
using devicetest::Pixel;
using devicetest::PixelAt;

constexpr Pixel kMapBack{0, 0, 0, 255};
constexpr Pixel kPurple{165, 74, 178, 255};

class RoutePixels : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedInset_ = SkelSafeAreaOffset;
        SkelSafeAreaOffset = 0.0f;
        CRadar::Initialise();
        WorldgenRouteNet road;
        road.yLines = {0.0f};
        road.from = -2000.0f;
        road.to = 2000.0f;
        road.spacing = 50.0f;
        for (const WorldgenRouteFile& f : WorldgenRoutes_Files(WorldgenRoutes_Nodes(road)))
            data.Write(f.path, f.bytes);
        InitRouteNodes(&graph);
        ASSERT_TRUE(graph.loaded);
        overlay.SetUp([] {});
    }
    void TearDown() override
    {
        overlay.TearDown([] {});
        graph.Clear();
        CRadar::Initialise();
        SkelSafeAreaOffset = savedInset_;
    }
    // The map of a 64 x 64 frame (93.75 units a pixel; y = 0 is row 32) with the route
    // drawn from the vehicle's place as the map's step draws it; the bands drawn.
    int32_t DrawMap(const CVector& vehicle, std::vector<uint8_t>* pixels = nullptr)
    {
        int32_t bands = -1;
        std::vector<uint8_t> drawn = overlay.Draw(64, 64, [&] {
            CRadar::ms_mapMode = true;
            CRadar::ms_sin = 0.0f;
            CRadar::ms_cos = 1.0f;
            CRadar::ms_origin = CVector2D(0.0f, 0.0f);
            CRadar::ms_range = 64.0f;
            bands = RouteDisplay_UpdateFrom(&graph, vehicle, kRouteMapMode);
            CRadar::ms_mapMode = false;
        });
        if (pixels)
            *pixels = std::move(drawn);
        return bands;
    }

    TempDataDir data;
    CRouteNodes graph;
    overlaytest::OverlayPixels overlay;
    float savedInset_ = 0.0f;
};

TEST_F(RoutePixels, TheMapShowsTheRouteToTheWaypointUntilTheVehicleReachesIt)
{
    EXPECT_EQ(DrawMap(CVector(-1500.0f, 0.0f, 20.0f)), 0) << "no waypoint, no route";

    // The ground under the waypoint: 20 where the world has none.
    CRadar::SetMapWaypoint(1500.0f, 0.0f);
    ASSERT_NE(CRadar::ms_waypointHandle, CRadar::kNoBlip);
    std::vector<uint8_t> far;
    EXPECT_EQ(DrawMap(CVector(-1500.0f, 0.0f, 20.0f), &far), 60);
    // x -1500 is column 16, 1500 column 48; the band is 8 pixels high around row 32.
    EXPECT_TRUE(Near(PixelAt(far, 20, 32), kPurple, 3));
    EXPECT_TRUE(Near(PixelAt(far, 32, 30), kPurple, 3));
    EXPECT_TRUE(Near(PixelAt(far, 45, 34), kPurple, 3));
    EXPECT_TRUE(Near(PixelAt(far, 32, 25), kMapBack)) << "8 pixels wide";
    EXPECT_TRUE(Near(PixelAt(far, 10, 32), kMapBack)) << "the route starts at the vehicle";
    EXPECT_TRUE(Near(PixelAt(far, 55, 32), kMapBack)) << "and ends at the waypoint";
    EXPECT_EQ(std::vector<uint8_t>(graph.routeColour, graph.routeColour + 4), std::vector<uint8_t>(4, 0))
        << "the waypoint's colour is lent for the drawing only";

    // 40.1 units short of it the last leg shows; 39.9 units short takes the waypoint away.
    EXPECT_EQ(DrawMap(CVector(1459.9f, 0.0f, 20.0f)), 1);
    EXPECT_NE(CRadar::ms_waypointHandle, CRadar::kNoBlip);
    EXPECT_EQ(DrawMap(CVector(1460.1f, 0.0f, 20.0f)), 0);
    EXPECT_EQ(CRadar::ms_waypointHandle, CRadar::kNoBlip);
    for (const CRadarBlip& b : CRadar::ms_blips)
        EXPECT_FALSE(b.inUse) << "the waypoint's blip is gone";
}

TEST_F(RoutePixels, AServerTargetIsDrawnInItsColourAndTheMinimapKeepsItInsideItsCircle)
{
    const uint8_t red[4] = {230, 20, 20, 255};
    std::memcpy(graph.routeColour, red, sizeof red);
    graph.target = CVector(1500.0f, 0.0f, 0.0f);
    CRadar::SetMapWaypoint(-1000.0f, 500.0f);  // the server's target comes first

    std::vector<uint8_t> map;
    EXPECT_EQ(DrawMap(CVector(-1500.0f, 0.0f, 0.0f), &map), 60);
    EXPECT_TRUE(Near(PixelAt(map, 32, 32), {230, 20, 20, 255}, 3));

    // The minimap of a 160 x 120 frame: centre (40, 25.5), radius 12.5 pixels, 120 units
    // to the rim, north up.
    const std::vector<uint8_t> mini = overlay.Draw(160, 120, [&] {
        CRadar::ms_origin = CVector2D(0.0f, 0.0f);
        CRadar::ms_range = 120.0f;
        CRadar::ms_sin = 0.0f;
        CRadar::ms_cos = 1.0f;
        EXPECT_EQ(RouteDisplay_UpdateFrom(&graph, CVector(-1500.0f, 0.0f, 0.0f), kRouteRadarMode), 5);
    });
    EXPECT_TRUE(Near(PixelAt(mini, 40, 25), {230, 20, 20, 255}, 3));
    EXPECT_TRUE(Near(PixelAt(mini, 50, 25), {230, 20, 20, 255}, 3));
    // Past the rim (12.5 pixels out) the road goes on but nothing is drawn.
    EXPECT_TRUE(Near(PixelAt(mini, 56, 25), kMapBack));
    EXPECT_TRUE(Near(PixelAt(mini, 24, 25), kMapBack));
    EXPECT_TRUE(Near(PixelAt(mini, 40, 20), kMapBack)) << "a band 8 pixels high, not the whole disc";
}

}  // namespace
