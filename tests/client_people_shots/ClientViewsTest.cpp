// The client program against the testserver program, the views a player reaches beyond the
// follow and chase cameras: the car seen from its driver's seat, the view from the walker's
// head, the lock-on view over the shoulder, the model viewer the client's --animviewer starts with, and the debug camera a
// settings.ini binding switches on.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

// Counts of a 320 x 180 picture: pale pixels (every channel bright, none far from the
// others: the sample car's white paint) in the lower half, and the walker's green torso
// with its centre.
struct ViewCounts {
    int paleLow = 0, green = 0;
    float greenX = 0.0f, greenY = 0.0f;
};
ViewCounts CountView(const std::string& path)
{
    ViewCounts c;
    const ShotImage picture = LoadShot(path);
    if (!picture)
        return c;
    double gx = 0.0, gy = 0.0;
    // The HUD's corners and the controls at the right and the bottom are left out.
    for (int y = 30; y < 160; ++y)
        for (int x = 60; x < 270; ++x) {
            const unsigned char* p = picture.get() + (static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 4;
            const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
            c.paleLow += y >= 90 && lo > 150 && hi - lo < 40;
            if (p[1] > 50 && p[0] * 3 < p[1] && p[2] * 3 < p[1]) {
                ++c.green;
                gx += x;
                gy += y;
            }
        }
    if (c.green > 0) {
        c.greenX = static_cast<float>(gx / c.green);
        c.greenY = static_cast<float>(gy / c.green);
    }
    return c;
}

// V twice steps the car's view from the middle chase distance to the driver's seat (mode
// 16, the car drawn by its own pass after the effects): the chase view shows the white
// car whole in the lower middle, the seat's view only the bonnet through the tinted
// windscreen, and never the driver.
TEST(ClientViews, TheSecondViewKeyPressInTheCarLooksFromTheDriversSeat)
{
    const clienttest::TempHome temp{"client-first-person-car-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    TestServerProcess server;
    ASSERT_TRUE(server.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,5,1,0", "--vehicle", "400,3,5,1,0,0"}));
    const int port = ListeningPort(server);
    ASSERT_GT(port, 0) << server.output;

    const std::string chase = (home / "chase.png").string(), seat = (home / "seat.png").string();
    const std::string script = (home / "views.txt").string();
    {
        std::ofstream out(script);
        out << "1 wait playing 3600\n"
            << "+60 shot " << chase << "\n"
            << "+1 key V 3\n"
            << "+10 key V 3\n"
            << "+60 shot " << seat << "\n"
            << "+5 quit\n";
    }
    ASSERT_NO_FATAL_FAILURE(RunClientWithInput(home, port, script));
    const ViewCounts behind = CountView(chase), inside = CountView(seat);
    EXPECT_GT(behind.paleLow, 2000) << "the chase view shows the car's body";
    EXPECT_LT(inside.paleLow * 4, behind.paleLow) << "the seat's view does not";
    EXPECT_EQ(inside.green, 0) << "nor the driver";
}

// On foot, V twice steps the view in to first person (mode 16): the view is from the
// walker's head, turned with it, so neither his own head nor his body is in the picture,
// and the street lies ahead below the horizon.
TEST(ClientViews, TheSecondViewKeyPressOnFootLooksFromTheWalkersHead)
{
    const clienttest::TempHome temp{"client-first-person-foot-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    TestServerProcess server;
    ASSERT_TRUE(server.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0"}));
    const int port = ListeningPort(server);
    ASSERT_GT(port, 0) << server.output;

    const std::string follow = (home / "follow.png").string(), eye = (home / "eye.png").string();
    const std::string script = (home / "views.txt").string();
    {
        std::ofstream out(script);
        out << "1 wait playing 3600\n"
            << "+60 shot " << follow << "\n"
            << "+1 key V 3\n"
            << "+10 key V 3\n"
            << "+60 shot " << eye << "\n"
            << "+5 quit\n";
    }
    ASSERT_NO_FATAL_FAILURE(RunClientWithInput(home, port, script));
    const ViewCounts behind = CountView(follow), inside = CountView(eye);
    EXPECT_GT(behind.green, 100) << "the follow view shows the walker";
    EXPECT_EQ(inside.green, 0) << "the view from his head does not";
}

// The biker's navy legs (the sample skin 100) in a 320 x 180 picture, below the horizon
// and clear of the HUD: their count and centre. The walker's pure blue head has no green.
struct Patch {
    int count = 0;
    float x = 0.0f, y = 0.0f;
};
Patch NavyLegs(const std::string& path)
{
    Patch legs;
    const ShotImage picture = LoadShot(path);
    if (!picture)
        return legs;
    double sx = 0.0, sy = 0.0;
    for (int y = 92; y < 155; ++y)
        for (int x = 10; x < 300; ++x) {
            const unsigned char* p = picture.get() + (static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 4;
            if (p[2] >= p[0] + 20 && p[2] >= p[1] + 12 && p[2] < 100 && p[0] < 45 && 2 * p[1] >= p[2]) {
                ++legs.count;
                sx += x;
                sy += y;
            }
        }
    if (legs.count > 0) {
        legs.x = static_cast<float>(sx / legs.count);
        legs.y = static_cast<float>(sy / legs.count);
    }
    return legs;
}

// With the controller method that locks on, a player stands 6 m ahead and to the left of
// the walker, who holds the pistol and faces north. Delete held locks on to him: the view
// moves over the walker's shoulder and looks straight at the locked ped, whose legs are
// then in the middle of the picture (where the follow view showed them on the left),
// wherever the walker's aiming arm leaves them in sight.
TEST(ClientViews, TheLockOnViewLooksOverTheShoulderAtTheLockedPed)
{
    const clienttest::TempHome temp{"client-lock-on-view-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    std::ofstream(home / "files" / "settings.ini") << "[Controller]\nMethod = 1\n";
    TestServerProcess server;
    ASSERT_TRUE(server.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--weapon", "22,50",
                              "--remote-player", "Biker,100,-4,-15.5,1:wait 600"}));
    const int port = ListeningPort(server);
    ASSERT_GT(port, 0) << server.output;

    const std::string follow = (home / "follow.png").string(), script = (home / "lock.txt").string();
    std::vector<std::string> locked;
    for (int i = 0; i < 6; ++i)
        locked.push_back((home / ("locked" + std::to_string(i) + ".png")).string());
    {
        std::ofstream out(script);
        out << "1 wait playing 3600\n"
            << "+90 shot " << follow << "\n"
            << "+1 key Delete 150\n";
        for (const std::string& shot : locked)
            out << "+20 shot " << shot << "\n";
        out << "+40 quit\n";
    }
    ASSERT_NO_FATAL_FAILURE(RunClientWithInput(home, port, script));
    const Patch before = NavyLegs(follow);
    EXPECT_GT(before.count, 100) << "the biker is in the follow view";
    EXPECT_LT(before.x, 100.0f) << "on the left";
    int seen = 0;
    for (const std::string& shot : locked) {
        const Patch after = NavyLegs(shot);
        if (after.count < 100)
            continue;  // behind the walker's arm
        ++seen;
        EXPECT_NEAR(after.x, 160.0f, 8.0f) << shot << ": in the middle";
        EXPECT_GT(after.y, 100.0f) << shot << ": below the locked point";
    }
    EXPECT_GE(seen, 3) << "the biker in sight in most of the lock-on view's shots";
}

// Started with --animviewer the camera is the model viewer: it circles the walker from 30
// units out and well above, so the walker stands small in the middle of the picture, where
// the follow view shows it large.
TEST(ClientViews, TheAnimViewerFlagStartsTheModelViewerAroundThePlayer)
{
    const clienttest::TempHome temp{"client-model-viewer-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    TestServerProcess server;
    ASSERT_TRUE(server.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0"}));
    const int port = ListeningPort(server);
    ASSERT_GT(port, 0) << server.output;

    const std::string follow = (home / "follow.png").string(), viewer = (home / "viewer.png").string();
    const auto shoot = [&](const std::string& path, const std::vector<const char*>& extra) {
        const std::string script = (home / "shot.txt").string();
        std::ofstream(script) << "1 wait playing 3600\n+60 shot " << path << "\n+5 quit\n";
        RunClientWithInput(home, port, script, "", "320x180", extra);
    };
    ASSERT_NO_FATAL_FAILURE(shoot(follow, {}));
    ASSERT_NO_FATAL_FAILURE(shoot(viewer, {"--animviewer"}));
    const ViewCounts near = CountView(follow), far = CountView(viewer);
    EXPECT_GT(far.green, 3) << "the walker is in view";
    EXPECT_LT(far.green * 4, near.green) << "and small";
    EXPECT_NEAR(far.greenX, 160.0f, 12.0f);
    EXPECT_NEAR(far.greenY, 90.0f, 15.0f);
}

// settings.ini binds the debug camera's switch to K: K turns it on, W then flies it forward
// away from the walker (who stays where he stands, his pad held), and K again brings the
// follow view back.
TEST(ClientViews, ABoundKeySwitchesTheDebugCameraWhichFliesWhileThePlayerStands)
{
    const clienttest::TempHome temp{"client-debug-camera-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    std::ofstream(home / "files" / "settings.ini") << "[Bindings]\nSWITCH_DEBUG_CAM_ON = kbd:K\n";
    TestServerProcess server;
    ASSERT_TRUE(server.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0"}));
    const int port = ListeningPort(server);
    ASSERT_GT(port, 0) << server.output;

    const std::string before = (home / "before.png").string(), flown = (home / "flown.png").string();
    const std::string back = (home / "back.png").string(), script = (home / "debug.txt").string();
    {
        std::ofstream out(script);
        out << "1 wait playing 3600\n"
            << "+60 shot " << before << "\n"
            << "+1 key K 3\n"
            << "+5 key W 40\n"
            << "+45 shot " << flown << "\n"
            << "+1 key K 3\n"
            << "+60 shot " << back << "\n"
            << "+5 quit\n";
    }
    ASSERT_NO_FATAL_FAILURE(RunClientWithInput(home, port, script));
    server.ReadAvailable();
    const ViewCounts a = CountView(before), b = CountView(flown), c = CountView(back);
    EXPECT_GT(a.green, 100) << "the follow view shows the walker";
    EXPECT_LT(b.green, 5) << "the debug camera has flown past him";
    EXPECT_GT(c.green, 100) << "the follow view is back";
    const auto places = OnFootAfter(server.output);
    ASSERT_FALSE(places.empty()) << server.output;
    EXPECT_NEAR(places.back()[0], 0.0f, 0.5f);
    EXPECT_NEAR(places.back()[1], -20.0f, 0.5f) << "W did not walk him";
}

}  // namespace
