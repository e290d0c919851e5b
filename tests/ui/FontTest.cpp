// Font names the screens ask for, the installed face each is drawn with, and emoji.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "platform/ui/Label.h"
#include "platform/ui/Text.h"
#include "platform/ui/View.h"
#include "tools/uiharness/UiHarness.h"

using namespace ui;

TEST(Font, EachNameIsDrawnWithTheFaceOfItsWeightAndSlant)
{
    struct Case {
        ui::Font font;
        const char* file;
    };
    const Case cases[] = {
        {Font::named("Montserrat-Thin", 14), "Montserrat_100Thin.ttf"},
        {Font::named("Montserrat-ExtraLight", 14), "Montserrat_200ExtraLight.ttf"},
        {Font::named("Montserrat-ExtraLightItalic", 14), "Montserrat_200ExtraLight_Italic.ttf"},
        {Font::named("Montserrat-Light", 14), "Montserrat_300Light.ttf"},
        {Font::named("Montserrat-LightItalic", 14), "Montserrat_300Light_Italic.ttf"},
        {Font::named("Montserrat-Regular", 14), "Montserrat_400Regular.ttf"},
        {Font::named("Montserrat-Italic", 14), "Montserrat_400Regular_Italic.ttf"},
        {Font::named("Montserrat-Medium", 14), "Montserrat_500Medium.ttf"},
        {Font::named("Montserrat-SemiBoldItalic", 14), "Montserrat_600SemiBold_Italic.ttf"},
        {Font::named("Montserrat-Bold", 14), "Montserrat_700Bold.ttf"},
        {Font::named("Montserrat-BoldItalic", 14), "Montserrat_700Bold_Italic.ttf"},
        {Font::named("Montserrat-ExtraBold", 14), "Montserrat_800ExtraBold.ttf"},
        {Font::named("Montserrat-BlackItalic", 14), "Montserrat_900Black_Italic.ttf"},
        {Font::named("MullerRegular", 14), "Montserrat_400Regular.ttf"},
        {Font::named("MullerBold", 14), "Montserrat_700Bold.ttf"},
        {Font{"Montserrat-Medium", 14, FontWeight::Regular, true}, "Montserrat_500Medium_Italic.ttf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::filesystem::path(LoadedFace(c.font).file).filename(), c.file) << c.font.name;
}

// Emoji fall back to the colour emoji font the set-up installs, found through the font
// configuration whatever else the machine has.
TEST(Font, EmojiAreDrawnWithThePackagedColourEmojiFont)
{
    const LoadedFontFace face = EmojiFace();
    ASSERT_EQ(face.family, "Noto Color Emoji")
        << "emoji fall back to \"" << face.family << "\" (" << face.file
        << "): install fonts-noto-color-emoji (bash scripts/setup.sh)";
    EXPECT_TRUE(face.colour) << face.file;
    EXPECT_TRUE(std::filesystem::exists(face.file)) << face.file;
}

namespace {

// The yellow of the emoji font's faces and flames: no blend of white text over black has it.
bool EmojiYellow(const std::array<uint8_t, 4>& p) { return p[0] > 200 && p[1] > 150 && p[2] < 90; }

struct EmojiLine {
    int yellow = 0;          // pixels of the emoji font's yellow
    int light = 0;           // pixels of any light (the white letters and the emoji)
    int yellowColumns = 0;   // columns holding yellow, from the first to the last
    int firstLit = -1, lastLit = -1;  // columns
};

// A white one-line label of the text at 20 points on black, 400 x 40 points, as drawn.
EmojiLine DrawnLine(const std::string& text)
{
    uiharness::UiHarness h(400, 40);
    auto box = make<View>(Rect{0, 0, 400, 40});
    box->setBackgroundColor(Color::black());
    auto label = make<Label>(Rect{0, 0, 400, 40});
    label->setFont(Font::named("Montserrat-Bold", 20));
    label->setTextColor(Color::white());
    label->setText(text);
    box->addSubview(label);
    h.showView(box);
    EmojiLine d;
    int first = -1, last = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 400; ++x) {
            const auto p = h.pixelAt(x + 0.5, y + 0.5);
            const bool lit = p[0] > 60 || p[1] > 60 || p[2] > 60;
            d.light += lit;
            if (lit) {
                d.firstLit = d.firstLit < 0 || x < d.firstLit ? x : d.firstLit;
                d.lastLit = std::max(d.lastLit, x);
            }
            if (EmojiYellow(p)) {
                ++d.yellow;
                first = first < 0 || x < first ? x : first;
                last = std::max(last, x);
            }
        }
    d.yellowColumns = first < 0 ? 0 : last - first + 1;
    return d;
}

}  // namespace

// An emoji is drawn in its colours; a family of four joined by three joiners is one picture
// beside its name, as wide as any one emoji (not four pictures, nor seven boxes); the
// joiners, selectors and tags inside plain text draw nothing at all.
TEST(Font, AnEmojiSequenceIsOneColourPictureAndInvisibleCodePointsDrawNothing)
{
    const EmojiLine fire = DrawnLine("\U0001F525 Семейный");
    EXPECT_GT(fire.yellow, 20) << "no colour flame";
    EXPECT_GT(fire.yellowColumns, 8);
    const EmojiLine family = DrawnLine("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466 Семейный");
    const EmojiLine four = DrawnLine("\U0001F468\U0001F469\U0001F467\U0001F466 Семейный");
    ASSERT_GT(family.light, 100);
    EXPECT_NEAR(family.lastLit, fire.lastLit, 2) << "the family is not one picture wide";
    EXPECT_GT(four.lastLit, family.lastLit + 40) << "four emoji are as wide as the family";

    const EmojiLine plain = DrawnLine("Огонь сервер");
    const EmojiLine hidden = DrawnLine("Ог\u200Dонь\uFE0F се\u200Bрв\u2060ер\uFE0E\U000E0041\U000E007F\u00AD");
    // A box for any of them would add its frame and its code's digits, and widen the line.
    ASSERT_GT(plain.light, 100);
    EXPECT_NEAR(hidden.light, plain.light, plain.light / 50) << "an invisible code point left a mark";
    EXPECT_EQ(hidden.firstLit, plain.firstLit);
    EXPECT_NEAR(hidden.lastLit, plain.lastLit, 1);
}
