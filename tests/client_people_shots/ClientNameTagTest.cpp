// The client program against the testserver program with a scripted remote player standing
// ahead of the player, in one run with a Cyrillic nick and in another with a Latin one: the
// Cyrillic tag is drawn as its letters, as wide as the overlay measures its UTF-8 text, in the
// colour the server gave the player, inside their black rim.

#include <gtest/gtest.h>

#include <string>

#include "hud/ImGuiOverlay.h"
#include "tests/support/ClientProgramRuns.h"
#include "tools/testserver/RemotePlayers.h"

namespace {

using namespace clientruns;

// The tags' black rims (and their bars' frames): nothing else near them on screen is as dark.
bool TagInk(const unsigned char* p) { return p[0] <= 20 && p[1] <= 20 && p[2] <= 20; }

// A shade of the player's colour (the test server's light blue) over the black rim, at least
// part as bright as the colour and no brighter, to a few levels of the premultiplied
// picture's rounding: a letter's pixel covered that far.
bool PlayersShade(const unsigned char* p, float part)
{
    const int colour[3] = {int(kTestServerPlayerColour >> 24), int((kTestServerPlayerColour >> 16) & 0xFF),
                           int((kTestServerPlayerColour >> 8) & 0xFF)};
    for (int c = 0; c < 3; ++c)
        if (p[c] < part * float(colour[c]) - 3.0f || p[c] > colour[c] + 3)
            return false;
    return true;
}
// The letters' pixels, their edges blended into the rim up to half way.
bool TagLetters(const unsigned char* p) { return PlayersShade(p, 0.5f); }
// The pixels well inside their strokes: four fifths of the colour or more.
bool TagLetterStrokes(const unsigned char* p) { return PlayersShade(p, 0.8f); }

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

// Where the tag over the player standing ahead shows in a 640 x 360 shot: about the middle
// and right of it, clear of the HUD (its text at 15 pixels from about 310 to 540 across).
constexpr Box kTagArea{295, 70, 600, 240};

// A 640 x 360 shot of a player with that nick standing ahead; null when the run failed.
ShotImage TagShot(const std::string& nick, const std::string& shotName)
{
    ShotImage none(nullptr, nullptr);
    ClientRun run{"client-name-tag-test"};
    run.Start({"--hour", "12", "--weather", "0", "--remote-player", nick + ",100,7,8,1:wait 600"});
    if (testing::Test::HasFatalFailure())
        return none;
    const std::string shot = run.File(shotName);
    run.Play("look", "1 wait spawned 3600\n+1 wait player 3000\n+120 shot " + shot + "\n+1 quit\n", "640x360");
    if (testing::Test::HasFatalFailure())
        return none;
    EXPECT_TRUE(run.server.WaitFor("remote player 500 joined and spawned", std::chrono::seconds(5)))
        << run.server.output;
    KeepShot(shot, shotName);
    return LoadShot(shot, 640, 360);
}

// The width of the tag's letters over a player with that nick; -1 when no tag shows.
int TagLettersWidth(const std::string& nick, const std::string& shotName)
{
    const ShotImage picture = TagShot(nick, shotName);
    if (!picture)
        return -1;
    const Pixels letters = CountPixels(picture.get(), 640, kTagArea, TagLetters);
    return letters.count > 40 ? letters.maxX - letters.minX + 1 : -1;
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

// The letters of a tag in a small window: in the player's colour across their middle, not as
// dark as the black rim round them, and at least as tall as the least readable size.
TEST(ClientNameTag, ATagsLettersShowThePlayersColourInsideTheirRimInASmallWindow)
{
    const ShotImage picture = TagShot(kCyrillicUtf8, "name-tag-colour.png");
    ASSERT_NE(picture, nullptr);
    ASSERT_GT(CountPixels(picture.get(), 640, kTagArea, TagInk).count, 40) << "no tag over the player";
    const Pixels letters = CountPixels(picture.get(), 640, kTagArea, TagLetters);
    ASSERT_GT(letters.count, 100) << "the tag's letters are not in the player's colour";
    EXPECT_GE(letters.maxY - letters.minY + 1, 8) << "the letters are shorter than the least readable size";
    const int middle = (letters.minY + letters.maxY) / 2;
    const Pixels strokes =
        CountPixels(picture.get(), 640, {letters.minX, middle - 1, letters.maxX + 1, middle + 2}, TagLetterStrokes);
    EXPECT_GT(strokes.count, 20) << "the letters' middle rows are darker than the player's colour";
}

// At 640 x 360 a tag is drawn at the HUD panel texts' least size, 15 pixels: its first
// capital, the К of the Cyrillic nick, stands at least 8 pixels high (the overlay's own 8.4
// pixels there stood it 6 high, its rim swallowing the underscore and running the letters
// together), and the tag is about as wide as its text measures at 15 pixels.
TEST(ClientNameTag, ATagsCapitalsStandEightPixelsHighInASmallWindow)
{
    const ShotImage picture = TagShot(kCyrillicUtf8, "name-tag-capitals.png");
    ASSERT_NE(picture, nullptr);
    const Pixels letters = CountPixels(picture.get(), 640, kTagArea, TagLetters);
    ASSERT_GT(letters.count, 100) << "no tag over the player";
    // The К's stem: the tag's first columns.
    const Pixels stem =
        CountPixels(picture.get(), 640, {letters.minX, kTagArea.y0, letters.minX + 3, kTagArea.y1}, TagLetters);
    EXPECT_GE(stem.maxY - stem.minY + 1, 8) << "the К from row " << stem.minY << " to " << stem.maxY;
    ASSERT_TRUE(ImGuiOverlay_Initialise());
    const float measured15 = Measured(std::string(kCyrillicUtf8) + " [500]");
    ImGuiOverlay_Shutdown();
    const int wide = letters.maxX - letters.minX + 1;
    EXPECT_GT(wide, measured15 * 0.85) << "the tag is " << wide << " pixels wide";
}

}  // namespace
