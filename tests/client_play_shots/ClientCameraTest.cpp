// The client program against the testserver program, the player seated in the sample car:
// the chase view keeps the car in the lower middle of the picture while it drives north
// and after it turns east at the town's street, and the look-behind keys turn the view to
// show what lies behind the car. On foot beside a wall, the view along it shows the wall
// out to the picture's edge. Seated in the boat, the views to the sides and behind look
// from above the water as the chase view does, the sea's surface below the horizon.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "tests/support/ClientProgramRuns.h"
#include "tools/worldgen/SampleWorld.h"

namespace {

using namespace clientruns;

// Where the car's pale body (the record's white paint; its windows are dark) lies in a
// 320 x 180 picture, and the driver's green torso, which a view from the car's seat shows;
// the HUD's corners and the controls at the right and the bottom left out.
struct PaleRegion {
    Pixels body, driver;
};
PaleRegion PaleBody(const std::string& path)
{
    const ShotImage picture = LoadShot(path);
    if (!picture)
        return {};
    return {CountPixels(picture.get(), 320, {60, 40, 270, 150}, SamplePaint),
            CountPixels(picture.get(), 320, {60, 40, 270, 150}, WalkerGreen)};
}

// Pixels of the pickup's magenta in a 320 x 180 picture (-1: no picture).
int MagentaPixels(const std::string& path)
{
    const ShotImage picture = LoadShot(path);
    return picture ? CountPixels(picture.get(), 320, {0, 0, 320, 180}, PickupMagenta).count : -1;
}

// The last driver record's place in the server's log.
bool LastDriverPlace(const std::string& log, float& x, float& y)
{
    const size_t at = log.rfind("driver of vehicle 1 at ");
    float z = 0.0f;
    return at != std::string::npos && std::sscanf(log.c_str() + at, "driver of vehicle 1 at %f,%f,%f", &x, &y, &z) == 3;
}

TEST(ClientCamera, TheChaseViewFollowsTheCarRoundACornerAndTheLookKeysTurnItBehind)
{
    // The car in the town's square facing north, the player at its wheel; the magenta
    // pickup 15 units behind it and 5 to the side (where the car does not hide it from the
    // look behind), out of the chase view's sight.
    const std::string pickup = std::to_string(kSampleWorldPickupId) + ",3,-2,-10,0.5";
    ClientRun run{"client-chase-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,5,1,0", "--vehicle",
                                       "400,3,5,1,0,0", "--pickup", pickup}));

    const std::string parked = run.File("parked.png"), behind = run.File("behind.png");
    const std::string straight = run.File("straight.png"), turned = run.File("turned.png");
    // Q and E together are the car's look-behind keys; W drives, D steers right.
    ASSERT_NO_FATAL_FAILURE(run.Play("drive", "1 wait seated 3600\n"
                                              "+60 shot " + parked + "\n"
                                              "+1 key Q 20\n"
                                              "+0 key E 20\n"
                                              "+10 shot " + behind + "\n"
                                              "+30 key W 300\n"
                                              "+40 shot " + straight + "\n"
                                              "+20 key D 25\n"
                                              "+120 shot " + turned + "\n"
                                              "+5 quit\n"));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    float x = 0.0f, y = 0.0f;
    ASSERT_TRUE(LastDriverPlace(run.server.output, x, y)) << run.server.output;
    // The car went round the corner: it ends east of where it started, on the street.
    EXPECT_GT(x, 20.0f);
    EXPECT_GT(y, 35.0f);

    // Parked, driving north and after the turn east: the car's body is in the lower middle,
    // seen from behind and above with the driver hidden under its roof (a view that
    // followed the seated driver would show the torso).
    for (const std::string* path : {&parked, &straight, &turned}) {
        const PaleRegion car = PaleBody(*path);
        EXPECT_GT(car.body.count, 1000) << *path;
        EXPECT_NEAR(car.body.x, 160.0, 25.0) << *path;
        EXPECT_GT(car.body.y, 95.0) << *path;
        EXPECT_LT(car.body.y, 140.0) << *path;
        EXPECT_LT(car.driver.count, 100) << *path;
    }
    // The pickup behind the car shows only while the view looks behind.
    EXPECT_EQ(MagentaPixels(parked), 0);
    EXPECT_GT(MagentaPixels(behind), 10);
    EXPECT_EQ(MagentaPixels(straight), 0);
}

// The share of a box's pixels in the brick's red (the mortar's grey left out).
double BrickShare(const unsigned char* image, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = image + (static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 4;
            n += p[0] > p[1] + 40 && p[0] > p[2] + 50;
        }
    return static_cast<double>(n) / ((x1 - x0) * (y1 - y0));
}

// The player on foot on the west street's pavement, half a unit east of a low block's brick
// wall, facing north along it: the view from behind him runs beside the wall, so close to
// the camera the wall fills the picture's left edge. A near plane left where the wall
// crosses it would cut the wall away there and show the inside of the block instead.
TEST(ClientCamera, AViewAlongAWallShowsTheWallOutToThePicturesEdge)
{
    ClientRun run{"client-wall-view-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,-72,-12,1,0"}));
    const ShotImage picture = ShotOnceSpawned(run.home, run.port, "wall-view", 320, 180);
    ASSERT_TRUE(picture);
    // Rows below the radar and above the badge; the wall further in is brick either way.
    const double inner = BrickShare(picture.get(), 40, 60, 56, 155);
    ASSERT_GT(inner, 0.6) << "the wall beside the player";
    EXPECT_GT(BrickShare(picture.get(), 0, 60, 32, 155), 0.8 * inner) << "the wall at the picture's left edge";
}

// The share of the picture's lower half, between the HUD's left edge and the buttons and
// above the dashboard, in the sea's blue at noon as the chase view shows it from above,
// about (73, 120, 164): blue well above red and short of the sky's pale blue (above 230).
// From under the surface the view shows no water there: the sky dome's colours, or black.
double SeaShare(const std::string& path)
{
    const ShotImage picture = LoadShot(path);
    if (!picture)
        return -1.0;
    const Pixels sea = CountPixels(picture.get(), 320, {20, 110, 270, 140}, [](const unsigned char* p) {
        return p[2] >= 110 && p[2] <= 215 && p[0] < 130 && p[2] > p[0] + 40;
    });
    return static_cast<double>(sea.count) / (250 * 30);
}

TEST(ClientCamera, TheBoatsLookViewsLookFromAboveTheWaterAsItsChaseViewDoes)
{
    // The player seated in the sample boat at rest in the sea east of the town, facing
    // north. Q looks left, E right, both together behind.
    ClientRun run{"client-boat-look-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start(
        {"--hour", "12", "--weather", "0", "--spawn", "20,210,-14,1,0", "--vehicle", "453,210,-10,0,0,0"}));
    const std::string chase = run.File("chase.png"), left = run.File("left.png"), right = run.File("right.png"),
                      behind = run.File("behind.png");
    ASSERT_NO_FATAL_FAILURE(run.Play("look", "1 wait seated 3600\n"
                                             "+60 shot " + chase + "\n"
                                             "+1 key Q 40\n"
                                             "+30 shot " + left + "\n"
                                             "+20 key E 40\n"
                                             "+30 shot " + right + "\n"
                                             "+20 key Q 40\n"
                                             "+0 key E 40\n"
                                             "+30 shot " + behind + "\n"
                                             "+20 quit\n"));
    for (const std::string* path : {&chase, &left, &right, &behind}) {
        KeepBesideProgram(*path);
        EXPECT_GT(SeaShare(*path), 0.8) << *path;
    }
}

}  // namespace
