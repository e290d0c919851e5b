// The client program against the testserver program, its corners as the player sees them
// once spawned: the HUD's money at the top left, read at the least readable size in a small
// window and as before in a large one, its digits sharp, and the build line at the bottom
// left, kept clear of the server logo in that corner; the chat's connection lines readable
// in a small window, a long server line cut before the menu button, and an emoji sequence
// one mark in the chat.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

// The panel's white digits (and the build line's letters) over their dark plates.
bool Digit(const unsigned char* p) { return p[0] > 110 && p[1] > 110 && p[2] > 110; }
bool White(const unsigned char* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }

// A shot of width x height once spawned, the server giving the player `money` (the call's
// little-endian bytes; 25 000 by default) at the spawn.
ShotImage SpawnedShot(const std::string& name, int width, int height, const std::string& money = "a8610000")
{
    ClientRun run{"client-hud-corners-test"};
    EXPECT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--call", "18:" + money}));
    if (testing::Test::HasFatalFailure())
        return ShotImage(nullptr, nullptr);
    return ShotOnceSpawned(run.home, run.port, name, width, height);
}

// "25.000" at 640 x 360: 9 units of a 360-pixel screen wrote its digits 5 pixels high.
TEST(ClientHudCorners, TheMoneysDigitsStandEightPixelsHighInASmallWindow)
{
    const ShotImage shot = SpawnedShot("hud-money-640x360", 640, 360);
    ASSERT_NE(shot, nullptr);
    // Between the rouble sign and the radar disc, on the money's plate between its light
    // edges (rows 18 and 41).
    const Pixels digits = CountPixels(shot.get(), 640, {40, 20, 95, 40}, Digit);
    ASSERT_GT(digits.count, 30) << "no money on the HUD";
    EXPECT_GE(digits.maxY - digits.minY + 1, 8) << "the money's digits from row " << digits.minY << " to "
                                                 << digits.maxY;
    EXPECT_GT(digits.maxX - digits.minX, 30) << "the HUD's money is narrower than \"25.000\"";
}

// "25.000" at 640 x 360 is drawn a third larger than the overlay's font size: glyphs of
// that size scaled up left barely one lit pixel in a hundred at the text's white (1 of
// 105), glyphs rasterised at twice it and scaled down about one in five (21 of 109).
TEST(ClientHudCorners, TheMoneysDigitsAreSharpInASmallWindow)
{
    const ShotImage shot = SpawnedShot("hud-money-sharp-640x360", 640, 360);
    ASSERT_NE(shot, nullptr);
    const Pixels lit = CountPixels(shot.get(), 640, {40, 20, 95, 40}, Digit);
    const Pixels full = CountPixels(shot.get(), 640, {40, 20, 95, 40}, White);
    ASSERT_GT(lit.count, 30) << "no money on the HUD";
    EXPECT_GE(full.count * 10, lit.count) << full.count << " of the digits' " << lit.count
                                          << " lit pixels at the text's white";
}

// "99.999.999" at 640 x 360, the widest money: raised to its least size, its first digit
// reached the rouble sign (27 to 39 units across, pixels 20 to 29).
TEST(ClientHudCorners, TheMoneysSignStandsApartFromItsDigitsInASmallWindow)
{
    const ShotImage shot = SpawnedShot("hud-money-wide-640x360", 640, 360, "ffe0f505");
    ASSERT_NE(shot, nullptr);
    // The yellow sign and the grey-white digits, on the plate's rows between its light edges.
    const Pixels sign = CountPixels(shot.get(), 640, {18, 22, 60, 38},
                                    [](const unsigned char* p) { return p[0] > 200 && p[2] < 120; });
    const Pixels digits = CountPixels(shot.get(), 640, {18, 22, 100, 38},
                                      [](const unsigned char* p) { return Digit(p) && p[2] + 40 > p[0]; });
    ASSERT_GT(sign.count, 10) << "no rouble sign";
    ASSERT_GT(digits.count, 30) << "no money on the HUD";
    EXPECT_GE(digits.minX - sign.maxX, 2) << "the first digit from column " << digits.minX
                                          << ", the sign to column " << sign.maxX;
}

// Capitals of "Native Build" at least 8 pixels high, the N's left stem read just above the
// logo: at 640 x 360 (9 units gave them 5) and at 1280 x 720 (already above that).
TEST(ClientHudCorners, TheBuildLinesCapitalsStandEightPixelsHigh)
{
    for (const auto& [width, height] : {std::pair{640, 360}, std::pair{1280, 720}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        const ShotImage shot =
            SpawnedShot("build-caps-" + std::to_string(width) + "x" + std::to_string(height), width, height);
        ASSERT_NE(shot, nullptr);
        const int logoTop = int(395.17786f * float(height) / 448.0f), logoRight = 105 * width / 640;
        const int top = logoTop - height / 12;
        const Pixels line = CountPixels(shot.get(), width, {0, top, logoRight, logoTop}, White);
        ASSERT_GT(line.count, 10) << "no build line above the logo";
        const Pixels stem = CountPixels(shot.get(), width, {line.minX, top, line.minX + 2, logoTop}, Digit);
        EXPECT_GE(stem.maxY - stem.minY + 1, 8) << "the N from row " << stem.minY << " to " << stem.maxY;
    }
}

// The logo takes the bottom-left corner from 395 of 448 units down, 105 units across; the
// build line stands on its top edge, none of it over the logo's lowest rows.
TEST(ClientHudCorners, TheBuildLineStandsAboveTheServerLogo)
{
    for (const auto& [width, height] : {std::pair{640, 360}, std::pair{1280, 720}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        const ShotImage shot =
            SpawnedShot("build-line-" + std::to_string(width) + "x" + std::to_string(height), width, height);
        ASSERT_NE(shot, nullptr);
        const int logoTop = int(395.17786f * float(height) / 448.0f), logoRight = 105 * width / 640;
        const Pixels above = CountPixels(shot.get(), width, {0, logoTop - height / 30, logoRight, logoTop}, White);
        EXPECT_GT(above.count, 10) << "no build line above the logo";
        const int lowest = height - (height - logoTop) / 10;
        const Pixels over = CountPixels(shot.get(), width, {0, lowest, logoRight, height}, White);
        EXPECT_EQ(over.count, 0) << "white over the logo's lowest rows, from " << over.minX << "," << over.minY;
    }
}

// The chat lines' black rims, and the grey of their letters within them.
bool Rim(const unsigned char* p) { return p[0] < 60 && p[1] < 60 && p[2] < 60; }
bool LetterGrey(const unsigned char* p)
{
    const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
    return lo > 80 && hi - lo < 24;
}

// Both of the chat's connection lines begin with a capital С. The first one's grey, read
// down its left half from the top of its rim, stands at least 8 rows high at 640 x 360 (14
// units of a 480-pixel screen gave it 6, its rim merging with the next line's) and at
// 1280 x 720 (13 before and after).
TEST(ClientHudCorners, TheChatsCapitalsStandEightPixelsHigh)
{
    for (const auto& [width, height] : {std::pair{640, 360}, std::pair{1280, 720}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        const ShotImage shot =
            SpawnedShot("chat-caps-" + std::to_string(width) + "x" + std::to_string(height), width, height);
        ASSERT_NE(shot, nullptr);
        // Right of the radar disc, above the street; the sky and the buildings behind the
        // lines have no black.
        const Box area{width * 17 / 64, 0, width * 3 / 4, height / 5};
        const Pixels rims = CountPixels(shot.get(), width, area, Rim);
        ASSERT_GT(rims.count, 40) << "no chat line";
        // The letter's left half, from its rim's first column.
        const int half = height / 60;
        const auto greyInRow = [&, w = width](int y) {
            return CountPixels(shot.get(), w, {rims.minX, y, rims.minX + half, y + 1}, LetterGrey).count > 0;
        };
        int top = rims.minY;
        while (top < area.y1 && !greyInRow(top))
            ++top;
        int rows = 0;
        while (top + rows < area.y1 && greyInRow(top + rows))
            ++rows;
        EXPECT_GE(rows, 8) << "the C's grey from row " << top << ", its rim from column " << rims.minX;
    }
}

// The server's chat call (colour 0xRRGGBBAA, the text's length, the text) as the feed's HEX.
std::string ChatCallHex(uint32_t colour, const std::string& text)
{
    std::string hex;
    char byte[3];
    const auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i, v >>= 8) {
            std::snprintf(byte, sizeof byte, "%02x", v & 0xFF);
            hex += byte;
        }
    };
    u32(colour);
    u32(static_cast<uint32_t>(text.size()));
    for (const unsigned char c : text) {
        std::snprintf(byte, sizeof byte, "%02x", c);
        hex += byte;
    }
    return hex;
}

// The chat's letters in the colours the server gives the lines below: magenta, green, yellow.
bool Magenta(const unsigned char* p) { return p[0] > 170 && p[2] > 170 && p[1] < 110; }
bool Green(const unsigned char* p) { return p[1] > 170 && p[0] < 110 && p[2] < 110; }
bool Yellow(const unsigned char* p) { return p[0] > 170 && p[1] > 170 && p[2] < 90; }

// The server sends three lines a second after the spawn: a family emoji (four joined by
// three joiners) between two words in magenta, the same words round the one replacement
// mark in green, and a line of some 200 characters in yellow. In both windows the long line
// is cut before the menu button in the top-right corner (it ran on under it and off the
// screen) but still runs most of the way there; at 1280 x 720, where the chat shows four
// lines, the family is one mark: its line is as wide as the green one (seven marks, one for
// each code point, made it some 50 pixels wider).
TEST(ClientHudCorners, TheChatsLinesEndBeforeTheMenuButtonAndAnEmojiSequenceIsOneMark)
{
    std::string longLine;
    while (longLine.size() < 300)
        longLine += "Сервер перезапустится через пять минут ";
    const std::string family = "Семья \U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466 тут";
    for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{640, 360}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        ClientRun run{"client-chat-line-test"};
        const std::string feed = run.File("chat-feed.txt");
        std::ofstream(feed) << "at 1 call 93:" << ChatCallHex(0xff30ffffu, family) << "\n"
                            << "at 1 call 93:" << ChatCallHex(0x30ff30ffu, "Семья \uFFFD тут") << "\n"
                            << "at 1 call 93:" << ChatCallHex(0xffff30ffu, longLine) << "\n";
        ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--feed", feed}));
        const std::string name = "chat-line-" + std::to_string(width) + "x" + std::to_string(height);
        const ShotImage shot = ShotOnceSpawned(run.home, run.port, name, width, height);
        ASSERT_NE(shot, nullptr);
        // The rows the chat's lines stand in, from its left edge (right of the radar) on.
        const Box rows{width * 17 / 64, 0, width, height / 4};
        // The menu button stands 60 units of the 480-unit frame in from the right edge.
        const int menuLeft = width - width * 45 / 640;
        const Pixels cut = CountPixels(shot.get(), width, rows, Yellow);
        ASSERT_GT(cut.count, 50) << "no long line";
        EXPECT_LT(cut.maxX, menuLeft) << "the long line runs under the menu button";
        EXPECT_GT(cut.maxX, menuLeft - width / 10) << "the long line is cut well before the button";
        if (width != 1280)
            continue;
        const Pixels joined = CountPixels(shot.get(), width, rows, Magenta);
        const Pixels marked = CountPixels(shot.get(), width, rows, Green);
        ASSERT_GT(joined.count, 30) << "no family line";
        ASSERT_GT(marked.count, 30) << "no line with a mark";
        EXPECT_NEAR(joined.maxX - joined.minX, marked.maxX - marked.minX, 2)
            << "the family drawn from column " << joined.minX << " to " << joined.maxX << ", one mark from "
            << marked.minX << " to " << marked.maxX;
    }
}

}  // namespace

// At the wheel, with the "Кнопки" car controls the steering arrows show at the bottom left;
// they stand above the server logo and the build line on it: that corner is drawn as with
// the stick (the joystick controls, which draw nothing there), while above it the arrows are.
TEST(ClientHudCorners, TheSteeringArrowsStandAboveTheServerLogoAndTheBuildLine)
{
    constexpr int width = 640, height = 360;
    auto atTheWheel = [&](const std::string& name, const std::string& settings) {
        ClientRun run{"client-hud-arrows-test"};
        EXPECT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,5,1,0", "--vehicle",
                                           "400,3,5,1,0", "--seat-at-rest"}));
        if (testing::Test::HasFatalFailure())
            return ShotImage(nullptr, nullptr);
        return ShotOnceSpawned(run.home, run.port, name, width, height, settings, "seated");
    };
    const ShotImage stick = atTheWheel("hud-arrows-stick", R"({"carcontrols":0})");
    const ShotImage arrows = atTheWheel("hud-arrows-buttons", R"({"carcontrols":1})");
    ASSERT_NE(stick, nullptr);
    ASSERT_NE(arrows, nullptr);
    // The corner: the logo (395 of 448 units down, 105 of 640 across) and a line's height
    // above it for the build line (its capitals are 8 pixels high here).
    const int logoTop = int(395.17786f * float(height) / 448.0f), logoRight = 105 * width / 640;
    const int cornerTop = logoTop - 16;
    auto differing = [&](Box box) {
        return CountPixels(arrows.get(), width, box, [&](const unsigned char* p, int x, int y) {
            const unsigned char* q = stick.get() + (size_t(y) * width + size_t(x)) * 4;
            return std::abs(p[0] - q[0]) > 40 || std::abs(p[1] - q[1]) > 40 || std::abs(p[2] - q[2]) > 40;
        });
    };
    const Pixels corner = differing({0, cornerTop, logoRight, height});
    EXPECT_EQ(corner.count, 0) << "the arrows over the logo or the build line, from " << corner.minX << ","
                               << corner.minY;
    const Pixels above = differing({0, height / 2, logoRight, cornerTop});
    EXPECT_GT(above.count, 400) << "no arrows above the corner";
}
