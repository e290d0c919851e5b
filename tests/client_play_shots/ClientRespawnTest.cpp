// The client program against the testserver program: a player the server kills fades to
// black, respawns, and fades back in behind the camera with his character drawn again.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

// The picture clear of the HUD: right of the radar, left of the buttons, below the chat.
constexpr int kPicture[4] = {70, 40, 240, 180};
constexpr int kShots = 100;
constexpr int kFramesApart = 4;

// The walker's green shirt.
bool Shirt(const unsigned char* p) { return p[0] < 30 && p[1] > 80 && p[1] < 130 && p[2] < 30; }

TEST(ClientRespawn, TheKilledPlayerFadesOutAndBackInBehindTheCameraWithHisCharacterDrawn)
{
    // The player on the street south of the square, facing north; at his spawn the server
    // sets his health to 0. He respawns where he spawned.
    ClientRun run{"client-respawn-test"};
    ASSERT_NO_FATAL_FAILURE(
        run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-25,1,0", "--call", "14:00000000"}));

    // A shot every few frames from the spawn until well after the respawn (the fade out
    // starts about 2 s after the death, the respawn comes 2 s later and fades in for 4 s).
    const auto shot = [&](int i) { return run.File("shot" + std::to_string(i) + ".png"); };
    std::string script = "1 wait spawned 3600\n";
    for (int i = 0; i < kShots; ++i)
        script += "+" + std::to_string(kFramesApart) + " shot " + shot(i) + "\n";
    ASSERT_NO_FATAL_FAILURE(run.Play("respawn", script + "+1 quit\n"));
    ASSERT_TRUE(run.server.WaitFor("testserver: player 7 spawned again", std::chrono::seconds(5))) << run.server.output;

    std::vector<double> brightness;
    for (int i = 0; i < kShots; ++i) {
        const ShotImage image = LoadShot(shot(i));
        ASSERT_TRUE(image);
        brightness.push_back(MeanBrightness(image.get(), kPicture[0], kPicture[1], kPicture[2], kPicture[3]));
    }
    // Back in play: the street behind the player, his character in the middle.
    const ShotImage last = LoadShot(shot(kShots - 1));
    ASSERT_TRUE(last);
    const double back = brightness.back();
    ASSERT_GT(back, 60.0) << "the street shows again";
    EXPECT_GT(CountPixels(last.get(), 320, {140, 90, 180, 170}, Shirt).count, 200)
        << "the respawned character, seen from behind";

    // The fades meet at black (the respawn follows the end of the fade out at once); on
    // either side the picture passes through shades of it, not straight from the picture
    // to black and back. The game's first frames fade in too: the darkest shot is sought
    // after them.
    size_t darkest = 10;
    for (size_t i = darkest; i < brightness.size(); ++i)
        if (brightness[i] < brightness[darkest])
            darkest = i;
    std::string seen;
    for (double b : brightness)
        seen += std::to_string(static_cast<int>(b)) + " ";
    ASSERT_LT(brightness[darkest], 0.1 * back) << "the screen never faded to black: " << seen;
    const auto shades = [&](size_t from, size_t to) {
        int n = 0;
        for (size_t i = from; i < to; ++i)
            n += brightness[i] > 0.1 * back && brightness[i] < 0.6 * back;
        return n;
    };
    // The fade out takes 2 s (60 frames) and starts at least 2 s after the death: the
    // 20 shots before the darkest leave the game's first frames out.
    EXPECT_GE(shades(darkest - std::min<size_t>(darkest, 20), darkest), 2) << "fading out: " << seen;
    EXPECT_GE(shades(darkest + 1, brightness.size()), 4) << "fading in: " << seen;
}

}  // namespace
