// The touch bar through the whole client: a finger held on another player's character
// draws the progress ring over his head and sends the server the action call for him.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

constexpr int kWidth = 640, kHeight = 360;

struct PixelBox {
    int count = 0;
    int left = kWidth, right = -1, top = kHeight, bottom = -1;
};

// The pixels of a 640 x 360 shot within (x0, y0) to (x1, y1) that pass the test, and the
// box around them.
template <typename Test>
PixelBox FindPixels(const unsigned char* image, int x0, int y0, int x1, int y1, Test&& pass)
{
    PixelBox box;
    for (int y = std::max(y0, 0); y < std::min(y1, kHeight); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, kWidth); ++x) {
            const unsigned char* p = image + (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
            if (!pass(int(p[0]), int(p[1]), int(p[2])))
                continue;
            ++box.count;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    return box;
}

// The other player's yellow shirt, and the ring's progress segment: 0xFF1432BE (ABGR), red
// 190, green 50, blue 20, through the near-white rim of the "touch_bar" picture.
bool ShirtColour(int r, int g, int b) { return std::abs(r - 93) < 20 && std::abs(g - 73) < 20 && b < 30; }
// His name tag's health bar over his head, 185, 34, 40, is not the ring.
bool ProgressColour(int r, int g, int b)
{
    return std::abs(r - 180) < 35 && g > 25 && g < 70 && b < 45 && !(std::abs(g - 34) < 6 && std::abs(b - 40) < 6);
}

TEST(ClientTouchBar, AFingerHeldOnAnotherPlayerDrawsTheRingOverHimAndSendsTheActionCall)
{
    // The player stands in the square facing north (the default spawn); another player
    // stands still a little ahead and to the right of it.
    ClientRun run{"client-touch-bar-test"};
    ASSERT_NO_FATAL_FAILURE(
        run.Start({"--hour", "12", "--weather", "0", "--remote-player", "Petr_Sidorov,100,1.5,-16,1"}));
    TestServerProcess& server = run.server;

    // Fingers held for a second each over the part of the screen where he stands: the
    // ones that miss him let go after 100 ms.
    const auto holdShot = [&](int i) { return run.File("hold" + std::to_string(i) + ".png"); };
    int holds = 0;
    std::string script = "1 wait spawned 3600\n+60 shot " + run.File("before.png") + "\n";
    for (int y = 200; y <= 275; y += 25)
        for (int x = 380; x <= 440; x += 20) {
            // A quarter of a second into the hold: found, not yet sent.
            script += "+32 tap " + std::to_string(x) + " " + std::to_string(y) + " 30\n+8 shot " +
                      holdShot(holds++) + "\n";
        }
    ASSERT_NO_FATAL_FAILURE(run.Play("hold", script + "+10 quit\n", "640x360"));
    if (const char* keep = std::getenv("CLIENT_TOUCH_BAR_SHOT"))
        std::filesystem::copy_file(run.home / "before.png", keep, std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(server.WaitFor("remote player 500 joined and spawned", std::chrono::seconds(5))) << server.output;
    EXPECT_TRUE(server.WaitFor("testserver: action 11 with player 500", std::chrono::seconds(5))) << server.output;
    ASSERT_TRUE(server.WaitForArrivals()) << server.output;
    // Nobody else is under a finger.
    EXPECT_EQ(CountOf(server.output, "testserver: action "), CountOf(server.output, "action 11 with player 500"));

    // The ring: over his head while a finger holds him, nowhere before. Its size is at most
    // 20 of 480 rows (15 pixels here), less with his distance.
    const ShotImage before = LoadShot(run.File("before.png"), kWidth, kHeight);
    ASSERT_TRUE(before);
    const PixelBox shirt = FindPixels(before.get(), 320, 100, 520, 300, ShirtColour);
    ASSERT_GT(shirt.count, 200) << "the other player stands ahead to the right";
    const auto overHisHead = [&](const unsigned char* image) {
        return FindPixels(image, shirt.left - 20, 0, shirt.right + 20, shirt.top, ProgressColour);
    };
    EXPECT_EQ(overHisHead(before.get()).count, 0);
    int ringsSeen = 0;
    for (int i = 0; i < holds; ++i) {
        const ShotImage held = LoadShot(holdShot(i), kWidth, kHeight);
        ASSERT_TRUE(held);
        const PixelBox ring = overHisHead(held.get());
        if (ring.count == 0)
            continue;
        ++ringsSeen;
        EXPECT_GE(ring.count, 4) << "hold " << i;
        EXPECT_LE(ring.right - ring.left, 16) << "hold " << i;
        EXPECT_LE(ring.bottom - ring.top, 16) << "hold " << i;
        const int centre = (ring.left + ring.right) / 2;
        EXPECT_TRUE(centre >= shirt.left && centre <= shirt.right)
            << "hold " << i << ": the ring at " << centre << ", his shirt " << shirt.left << " to " << shirt.right;
    }
    EXPECT_GT(ringsSeen, 0) << "no ring over his head while a finger held him";
}

}  // namespace
