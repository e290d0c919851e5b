// The client program against the testserver program, the views a player reaches beyond the
// follow and chase cameras: the car seen from its driver's seat, the view from the walker's
// head (also while he gets into a car), the lock-on view over the shoulder, the model viewer the client's --animviewer starts with, and the debug camera a
// settings.ini binding switches on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

// The walker's torso in a 320 x 180 picture, the HUD's corners and the controls at the
// right and the bottom left out.
struct ViewCounts {
    Pixels green;
};
ViewCounts CountView(const std::string& path)
{
    const ShotImage picture = LoadShot(path);
    if (!picture)
        return {};
    return {CountPixels(picture.get(), 320, {60, 30, 270, 160}, WalkerGreen)};
}

// What a 320 x 180 picture of the car's views shows where the car sits: the white roof seen
// from above and behind in the middle (the chase camera looks down on it from over the
// boot, the exhaust's grey smoke rising below it), and the bonnet, the white paint in the
// cabin's shade, an even mid grey filling the lower band left of the speedometer. The
// exhaust's smoke is grey too, and drifts over the car's back in the chase view as the
// random puffs fall: seen through, it takes the grain of the road and the car behind it, where
// the bonnet is one flat surface, each pixel within two levels of its four neighbours.
struct CarViewCounts {
    Pixels roof, bonnet, evenBonnet, driver;
};
constexpr Box kRoofBox{110, 76, 210, 94}, kBonnetBox{110, 130, 145, 160};
CarViewCounts CountCarView(const std::string& path)
{
    const ShotImage picture = LoadShot(path);
    if (!picture)
        return {};
    const auto shadedPaint = [](const unsigned char* p) {
        const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
        return lo >= 120 && hi <= 175 && hi - lo < 8;
    };
    const auto evenPaint = [&](const unsigned char* p, int, int) {
        const auto near = [p](const unsigned char* q) {
            return std::abs(p[0] - q[0]) <= 2 && std::abs(p[1] - q[1]) <= 2 && std::abs(p[2] - q[2]) <= 2;
        };
        return shadedPaint(p) && near(p - 4) && near(p + 4) && near(p - 4 * 320) && near(p + 4 * 320);
    };
    return {CountPixels(picture.get(), 320, kRoofBox, SamplePaint),
            CountPixels(picture.get(), 320, kBonnetBox, shadedPaint),
            CountPixels(picture.get(), 320, kBonnetBox, evenPaint),
            CountPixels(picture.get(), 320, {60, 30, 270, 160}, WalkerGreen)};
}

// V twice steps the car's view from the middle chase distance to the driver's seat (mode
// 16, the car drawn by its own pass after the effects): the chase view shows the white
// car's roof from outside and no bonnet below it, the seat's view the bonnet filling the
// bottom of the picture, no roof, and never the driver.
TEST(ClientViews, TheSecondViewKeyPressInTheCarLooksFromTheDriversSeat)
{
    ClientRun run{"client-first-person-car-test"};
    // Seated once the car is at rest, and counted from the seat: the chase view follows the
    // car from the frame the seat reaches the client.
    ASSERT_NO_FATAL_FAILURE(run.Start(
        {"--hour", "12", "--weather", "0", "--spawn", "20,0,5,1,0", "--vehicle", "400,3,5,1,0", "--seat-at-rest"}));
    const std::string chase = run.File("chase.png"), seat = run.File("seat.png");
    ASSERT_NO_FATAL_FAILURE(run.Play("views", "1 wait seated 3600\n+60 shot " + chase + "\n+1 key V 3\n+10 key V 3\n"
                                              "+60 shot " + seat + "\n+5 quit\n"));
    KeepShot(chase, "views-car-chase.png");
    KeepShot(seat, "views-car-seat.png");
    const CarViewCounts behind = CountCarView(chase), inside = CountCarView(seat);
    const int bonnetBox = (kBonnetBox.x1 - kBonnetBox.x0) * (kBonnetBox.y1 - kBonnetBox.y0);
    EXPECT_GT(behind.roof.count, 150) << "the chase view shows the car's roof";
    EXPECT_LT(behind.evenBonnet.count * 5, bonnetBox) << "and not its bonnet";
    EXPECT_LT(inside.roof.count, 20) << "the seat's view does not show the roof";
    EXPECT_GT(inside.bonnet.count * 10, bonnetBox * 7) << "but the bonnet ahead";
    EXPECT_GT(inside.evenBonnet.count * 2, bonnetBox) << "its flat paint over half the box";
    EXPECT_EQ(inside.driver.count, 0) << "nor the driver";
}

// On foot, V twice steps the view in to first person (mode 16): the view is from the
// walker's head, turned with it, so neither his own head nor his body is in the picture,
// and the street lies ahead below the horizon.
TEST(ClientViews, TheSecondViewKeyPressOnFootLooksFromTheWalkersHead)
{
    ClientRun run{"client-first-person-foot-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0"}));
    const std::string follow = run.File("follow.png"), eye = run.File("eye.png");
    ASSERT_NO_FATAL_FAILURE(run.Play("views", "1 wait spawned 3600\n+60 shot " + follow + "\n+1 key V 3\n+10 key V 3\n"
                                              "+60 shot " + eye + "\n+5 quit\n"));
    const ViewCounts behind = CountView(follow), inside = CountView(eye);
    EXPECT_GT(behind.green.count, 100) << "the follow view shows the walker";
    EXPECT_EQ(inside.green.count, 0) << "the view from his head does not";
}

// The noon sky in a 320 x 180 picture: light blue, bluer and brighter than the towers' glass.
bool NoonSky(const unsigned char* p) { return p[2] >= 200 && p[2] >= p[0] + 40; }

// In first person the walker gets into the parked car beside him with F. While he steps in
// and sits down the view is his head bone's, looking along its second axis with its first
// one up, so the horizon stays level through the entry: sky above the middle of each
// picture and none in its lower band (the street and the car). A head laid on its side
// showed the sky down the left of the picture to its bottom edge.
TEST(ClientViews, TheViewFromTheHeadStaysLevelWhileTheWalkerGetsIntoACar)
{
    ClientRun run{"client-first-person-entry-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start(
        {"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--vehicle", "400,2.5,-19,1,0"}));
    std::vector<std::string> shots;
    const std::string script = "1 wait spawned 3600\n+30 key V 3\n+10 key V 3\n+30 key F 3\n" +
                               run.ShotSteps("entry", 16, 15, 5, shots) + "+1 wait seated 300\n+5 quit\n";
    ASSERT_NO_FATAL_FAILURE(run.Play("entry", script));
    for (const std::string& shot : shots) {
        const ShotImage picture = LoadShot(shot);
        if (!picture)
            continue;
        EXPECT_GT(CountPixels(picture.get(), 320, {60, 40, 215, 85}, NoonSky).count, 100) << shot << ": sky above";
        EXPECT_LT(CountPixels(picture.get(), 320, {60, 110, 215, 170}, NoonSky).count, 10) << shot << ": none below";
    }
}

// The biker's navy legs (the sample skin 100) in a 320 x 180 picture, below the horizon
// and clear of the HUD. The walker's pure blue head has no green.
Pixels NavyLegs(const std::string& path)
{
    const ShotImage picture = LoadShot(path);
    if (!picture)
        return {};
    return CountPixels(picture.get(), 320, {10, 92, 300, 155}, [](const unsigned char* p) {
        return p[2] >= p[0] + 20 && p[2] >= p[1] + 12 && p[2] < 100 && p[0] < 45 && 2 * p[1] >= p[2];
    });
}

// With the controller method that locks on, a player stands 6 m ahead and to the left of
// the walker, who holds the pistol and faces north. Delete held locks on to him: the view
// moves over the walker's shoulder and looks straight at the locked ped, whose legs are
// then in the middle of the picture (where the follow view showed them on the left),
// wherever the walker's aiming arm leaves them in sight.
TEST(ClientViews, TheLockOnViewLooksOverTheShoulderAtTheLockedPed)
{
    ClientRun run{"client-lock-on-view-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--weapon",
                                       "22,50", "--remote-player", "Biker,100,-4,-15.5,1:wait 600"}));
    std::ofstream(run.home / "files" / "settings.ini") << "[Controller]\nMethod = 1\n";

    const std::string follow = run.File("follow.png");
    std::vector<std::string> locked;
    std::string script = "1 wait spawned 3600\n+1 wait armed\n+90 shot " + follow + "\n+1 key Delete 150\n";
    for (int i = 0; i < 6; ++i) {
        locked.push_back(run.File("locked" + std::to_string(i) + ".png"));
        script += "+20 shot " + locked.back() + "\n";
    }
    ASSERT_NO_FATAL_FAILURE(run.Play("lock", script + "+40 quit\n"));
    const Pixels before = NavyLegs(follow);
    EXPECT_GT(before.count, 100) << "the biker is in the follow view";
    EXPECT_LT(before.x, 100.0) << "on the left";
    int seen = 0;
    for (const std::string& shot : locked) {
        const Pixels after = NavyLegs(shot);
        if (after.count < 100)
            continue;  // behind the walker's arm
        ++seen;
        EXPECT_NEAR(after.x, 160.0, 8.0) << shot << ": in the middle";
        EXPECT_GT(after.y, 100.0) << shot << ": below the locked point";
    }
    EXPECT_GE(seen, 3) << "the biker in sight in most of the lock-on view's shots";
}

// Started with --animviewer the camera is the model viewer: it circles the walker from 30
// units out and well above, so the walker stands small in the middle of the picture, where
// the follow view shows it large.
TEST(ClientViews, TheAnimViewerFlagStartsTheModelViewerAroundThePlayer)
{
    ClientRun run{"client-model-viewer-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0"}));
    const std::string follow = run.File("follow.png"), viewer = run.File("viewer.png");
    const auto shot = [](const std::string& path) { return "1 wait spawned 3600\n+60 shot " + path + "\n+5 quit\n"; };
    ASSERT_NO_FATAL_FAILURE(run.Play("follow", shot(follow)));
    ASSERT_NO_FATAL_FAILURE(run.Play("viewer", shot(viewer), "320x180", "", {"--animviewer"}));
    const ViewCounts near = CountView(follow), far = CountView(viewer);
    EXPECT_GT(far.green.count, 3) << "the walker is in view";
    EXPECT_LT(far.green.count * 4, near.green.count) << "and small";
    EXPECT_NEAR(far.green.x, 160.0, 12.0);
    EXPECT_NEAR(far.green.y, 90.0, 15.0);
}

// settings.ini binds the debug camera's switch to K: K turns it on, W then flies it forward
// away from the walker (who stays where he stands, his pad held), and K again brings the
// follow view back.
TEST(ClientViews, ABoundKeySwitchesTheDebugCameraWhichFliesWhileThePlayerStands)
{
    ClientRun run{"client-debug-camera-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0"}));
    std::ofstream(run.home / "files" / "settings.ini") << "[Bindings]\nSWITCH_DEBUG_CAM_ON = kbd:K\n";

    const std::string before = run.File("before.png"), flown = run.File("flown.png"), back = run.File("back.png");
    ASSERT_NO_FATAL_FAILURE(run.Play("debug", "1 wait spawned 3600\n+60 shot " + before + "\n+1 key K 3\n+5 key W 40\n"
                                              "+45 shot " + flown + "\n+1 key K 3\n+60 shot " + back + "\n+5 quit\n"));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    const ViewCounts a = CountView(before), b = CountView(flown), c = CountView(back);
    EXPECT_GT(a.green.count, 100) << "the follow view shows the walker";
    EXPECT_LT(b.green.count, 5) << "the debug camera has flown past him";
    EXPECT_GT(c.green.count, 100) << "the follow view is back";
    const auto places = OnFootAfter(run.server.output);
    ASSERT_FALSE(places.empty()) << run.server.output;
    EXPECT_NEAR(places.back()[0], 0.0f, 0.5f);
    EXPECT_NEAR(places.back()[1], -20.0f, 0.5f) << "W did not walk him";
}

}  // namespace
