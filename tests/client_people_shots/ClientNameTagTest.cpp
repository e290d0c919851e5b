// The client program against the testserver program with a scripted remote player standing
// ahead of the player, in one run with a Cyrillic nick and in another with a Latin one: the
// Cyrillic tag is drawn as its letters, as wide as the overlay measures its UTF-8 text.

#include <gtest/gtest.h>

#include <string>

#include "hud/ImGuiOverlay.h"
#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

// The tags' black rims (and their bars' frames), their blended edges too: nothing else near
// them on screen is as dark.
bool TagInk(const unsigned char* p) { return p[0] <= 20 && p[1] <= 20 && p[2] <= 20; }

// The nicks as the server sends them (Windows-1251) and as the overlay draws them (UTF-8).
constexpr const char* kCyrillicUtf8 = "Константин_Владимирович";
constexpr const char* kCyrillicCp1251 =
    "\xCA\xEE\xED\xF1\xF2\xE0\xED\xF2\xE8\xED_\xC2\xEB\xE0\xE4\xE8\xEC\xE8\xF0\xEE\xE2\xE8\xF7";
constexpr const char* kLatin = "Konstantin_Vladimirovich";

float Measured(const std::string& text)
{
    float w = 0;
    ImGuiOverlay_CalcTextSize(text.c_str(), 15.0f, &w, nullptr);
    return w;
}

// The width of the tag's letters over a player with that nick standing ahead, right of the
// middle (clear of the HUD), in a 640 x 360 shot; -1 when no tag shows.
int TagLettersWidth(const std::string& nick, const std::string& shotName)
{
    ClientRun run{"client-name-tag-test"};
    run.Start({"--hour", "12", "--weather", "0", "--remote-player", nick + ",100,7,8,1:wait 600"});
    if (testing::Test::HasFatalFailure())
        return -1;
    const std::string shot = run.File(shotName);
    run.Play("look", "1 wait spawned 3600\n+1 wait player 3000\n+120 shot " + shot + "\n+1 quit\n", "640x360");
    if (testing::Test::HasFatalFailure())
        return -1;
    EXPECT_TRUE(run.server.WaitFor("remote player 500 joined and spawned", std::chrono::seconds(5)))
        << run.server.output;
    KeepShot(shot, shotName);
    const ShotImage picture = LoadShot(shot, 640, 360);
    if (!picture)
        return -1;
    const Pixels ink = CountPixels(picture.get(), 640, {330, 70, 600, 240}, TagInk);
    // The rim reaches two pixels beyond the letters on either side.
    return ink.count > 40 ? ink.maxX - ink.minX + 1 - 4 : -1;
}

TEST(ClientNameTag, ACyrillicNickIsDrawnAsItsLettersOverThePlayersHead)
{
    const int cyrillic = TagLettersWidth(kCyrillicUtf8, "name-tag-cyrillic.png");
    ASSERT_FALSE(HasFatalFailure());
    const int latin = TagLettersWidth(kLatin, "name-tag-latin.png");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GT(cyrillic, 0) << "no tag over the Cyrillic nick's player";
    ASSERT_GT(latin, 0) << "no tag over the Latin nick's player";

    // The Latin tag gives the pixels a measured pixel takes on screen (the tags' font is
    // smaller than the one measured with): the Cyrillic tag is as wide as its letters
    // measure, give or take a pixel of blend at each end of each tag, not as its bytes would.
    ASSERT_TRUE(ImGuiOverlay_Initialise());
    const float letters = Measured(std::string(kCyrillicUtf8) + " [500]"),
                bytes = Measured(std::string(kCyrillicCp1251) + " [500]"),
                reference = Measured(std::string(kLatin) + " [500]");
    ImGuiOverlay_Shutdown();
    const double scale = latin / reference;
    EXPECT_NEAR(cyrillic, letters * scale, 3.0) << "as its bytes it would be " << bytes * scale << " pixels wide";
}

}  // namespace
