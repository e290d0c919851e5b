// Labels that shrink their text to fit: one line fits the width; wrapped text fits the
// label's line count and height at the largest size that does, and is drawn wrapped.

#include <gtest/gtest.h>

#include "platform/ui/Fit.h"
#include "platform/ui/Label.h"
#include "platform/ui/OneSize.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tools/uiharness/UiHarness.h"

using namespace ui;

namespace {

const char* kHint = "Садитесь в машину и езжайте к точке на карте";
const char* kLongHint =
    "Садитесь в машину и езжайте к точке на карте, там вас ждёт инструктор: он расскажет, "
    "как сдать экзамен и получить права";

// Height of the text at a size with no limit on lines, and with the label's limit.
struct Measured {
    double all, limited;
};
Measured MeasureAt(const Label& label, double size)
{
    Font f = label.font().withSize(size);
    AttributedString t = label.displayedText();
    double width = label.numberOfLines() == 1 ? 0 : label.bounds().width();
    return {MeasureText(t, f, width, 0, LineBreakMode::WordWrap).height,
            MeasureText(t, f, width, label.numberOfLines(), LineBreakMode::WordWrap).height};
}

std::shared_ptr<Label> ShrinkingLabel(Rect frame, int lines, const std::string& text)
{
    auto label = make<Label>(frame);
    label->setFont(Font::named("Montserrat-Medium", 14));
    label->setNumberOfLines(lines);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setText(text);
    return label;
}

}  // namespace

TEST(Label, WrappedTextShrinksOnlyAsFarAsItsLinesAndHeightNeed)
{
    struct Case {
        const char* name;
        int lines;
        Rect frame;
        const char* text;
        double least;  // the size it may not go below; 14: fits at the font's own size
    } cases[] = {
        {"a short hint wraps at full size", 0, {0, 0, 180, 74}, kHint, 14},
        {"a long hint shrinks to fit the height, still readable", 0, {0, 0, 180, 74}, kLongHint, 9},
        {"two lines cap a tall label", 2, {0, 0, 320, 300}, kLongHint, ui::kMinimumReadableFontSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto label = ShrinkingLabel(c.frame, c.lines, c.text);
        const double size = label->effectiveFontSize();
        if (c.least == 14) {
            EXPECT_EQ(size, 14);
            continue;
        }
        EXPECT_TRUE(label->textFitsBounds());
        ASSERT_LT(size, 14);
        EXPECT_GE(size, c.least) << "shrunk as wrapped text, not as one line";
        Measured at = MeasureAt(*label, size);
        EXPECT_LE(at.all, c.frame.height() + 0.01);
        EXPECT_LE(at.all, at.limited + 0.01) << "all lines within the label's count";
        Measured bigger = MeasureAt(*label, size + 0.5);
        EXPECT_TRUE(bigger.all > c.frame.height() + 0.01 || bigger.all > bigger.limited + 0.01)
            << "half a point more would not fit";
    }
}

TEST(Label, OneLineShrinksToTheWidthWithItsRunsFonts)
{
    auto label = make<Label>(Rect{0, 0, 120, 30});
    label->setFont(Font::named("Montserrat-Medium", 20));
    label->setAdjustsFontSizeToFitWidth(true);
    AttributedString text("Сжимается по ширине");
    TextAttributes big;
    big.font = Font::named("Montserrat-Medium", 20);
    text.addAttributes(0, text.string().size(), big);
    label->setAttributedText(text);
    const double size = label->effectiveFontSize();
    ASSERT_LT(size, 20);
    EXPECT_GT(size, 20 * 0.1) << "the runs' own fonts shrink with the label's";
    AttributedString scaled(text.string());
    big.font = Font::named("Montserrat-Medium", size);
    scaled.addAttributes(0, text.string().size(), big);
    EXPECT_LE(MeasureText(scaled, label->font().withSize(size), 0, 1, LineBreakMode::Clip).width, 120.01);
}

// Text too long for its frame even at the least readable size stops there and is cut with
// an ellipsis: one line within its width, wrapped text on the lines its height holds.
TEST(Label, ShrinkingStopsAtTheLeastReadableSizeAndTheRestIsCut)
{
    const std::string notice(
        "Внимание! Сервер будет перезагружен через 5 минут, сохраните прогресс и выйдите");
    struct Case {
        const char* name;
        int lines;
        Rect frame;
        int linesDrawn;
    } cases[] = {
        {"one line", 1, {0, 0, 90, 20}, 1},
        {"wrapped, any number of lines", 0, {0, 0, 90, 22}, 2},
        {"wrapped, two lines at most", 2, {0, 0, 90, 300}, 2},
        {"wrapped in a frame lower than a line", 0, {0, 0, 90, 5}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto label = ShrinkingLabel(c.frame, c.lines, notice);
        EXPECT_EQ(label->effectiveFontSize(), ui::kMinimumReadableFontSize);
        EXPECT_FALSE(label->textFitsBounds()) << "cut, and the fit check says so";
        const Rect ink = label->drawnTextRect();
        EXPECT_LE(ink.width(), c.frame.width() + 0.5) << "an ellipsis ends it within the width";
        const Font least = label->font().withSize(ui::kMinimumReadableFontSize);
        const double line = least.lineHeight();
        EXPECT_GT(ink.height(), (c.linesDrawn - 1) * line);
        EXPECT_LE(ink.height(), c.linesDrawn * line + 0.5);
        if (c.frame.height() >= line) {
            EXPECT_LE(ink.height(), c.frame.height() + 0.5);
        }
    }
    // A font set below the least size is drawn as set, not made larger.
    auto small = ShrinkingLabel({0, 0, 40, 20}, 1, notice);
    small->setFont(Font::named("Montserrat-Medium", 6));
    EXPECT_EQ(small->effectiveFontSize(), 6);
    // A minimum scale above the least size still holds.
    auto scaled = ShrinkingLabel({0, 0, 40, 20}, 1, notice);
    scaled->setMinimumScaleFactor(0.75);
    EXPECT_EQ(scaled->effectiveFontSize(), 14 * 0.75);
}

// In a window of fewer pixels a point than one (640x360) the least size is more points:
// text shrinking to fit a box too small stops at 8 pixels there and is cut with an
// ellipsis; labels one by one, labels and buttons' titles at one size, text fields alike.
TEST(Label, ShrinkingNeverGoesBelowTheLeastReadablePixels)
{
    const std::string notice(
        "Внимание! Сервер будет перезагружен через 5 минут, сохраните прогресс и выйдите");
    enum class Way { Alone, Wrapped, AtOneSize, Titles, Field };
    const Way ways[] = {Way::Alone, Way::Wrapped, Way::AtOneSize, Way::Titles, Way::Field};
    const uiharness::WindowPixels windows[] = {{640, 360}, {800, 600}, {1920, 1080}};
    for (const uiharness::WindowPixels px : windows)
        for (const Way way : ways) {
            const char* names[] = {"one line", "wrapped", "labels at one size", "buttons' titles", "a text field"};
            SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height) + ", " +
                         names[static_cast<int>(way)]);
            uiharness::UiHarness h(px);
            const double scale = h.window().scale();
            const double least = std::max(kMinimumReadableFontSize, kMinimumReadablePixels / scale);
            EXPECT_EQ(LeastReadableFontSize(h.window()), least);
            auto box = make<View>(Rect{0, 0, 300, 200});
            h.showView(box);
            double drawn = 0;
            const View* cut = nullptr;
            std::vector<std::string> lines;
            if (way == Way::Alone || way == Way::Wrapped || way == Way::AtOneSize) {
                auto label = ShrinkingLabel(way == Way::Wrapped ? Rect{10, 10, 90, 24} : Rect{10, 10, 90, 20},
                                            way == Way::Wrapped ? 0 : 1, notice);
                box->addSubview(label);
                auto sibling = ShrinkingLabel({10, 40, 90, 20}, 1, "Купить");
                box->addSubview(sibling);
                if (way == Way::AtOneSize)
                    ShowAtOneSize(std::vector<Label*>{label.get(), sibling.get()}, 14);
                h.settle();
                drawn = label->effectiveFontSize();
                lines = label->drawnLines();
                cut = label.get();
            } else if (way == Way::Titles) {
                auto button = make<Button>(Rect{10, 10, 90, 30});
                button->setTitle(notice);
                button->titleLabel().setFont(Font::named("Montserrat-Medium", 14));
                box->addSubview(button);
                ShowTitlesAtOneSize({button.get()}, 14);
                h.settle();
                drawn = button->titleLabel().effectiveFontSize();
                lines = button->titleLabel().drawnLines();
                cut = &button->titleLabel();
            } else {
                auto field = make<TextField>(Rect{10, 10, 90, 30});
                field->setFont(Font::named("Montserrat-Medium", 14));
                field->setAdjustsFontSizeToFitWidth(true);
                field->setPlaceholder(notice);
                box->addSubview(field);
                h.settle();
                drawn = field->effectiveFontSize();
                EXPECT_FALSE(field->textFitsBounds()) << "cut at the least size";
                cut = field.get();
            }
            EXPECT_EQ(drawn, least);
            EXPECT_GE(drawn * scale, kMinimumReadablePixels - 1e-9) << "drawn " << drawn * scale << " pixels high";
            if (!lines.empty())
                EXPECT_TRUE(lines.back().ends_with("…")) << lines.back();
            // The fit check holds the box to the same least size: cut, never too small.
            bool reportedCut = false;
            for (const FitIssue& i : CheckFit(h.window())) {
                EXPECT_NE(i.kind, FitIssue::Kind::TextTooSmall) << i.describe();
                reportedCut = reportedCut || (i.view == cut && i.kind == FitIssue::Kind::TextCut);
            }
            EXPECT_TRUE(reportedCut);
        }
}

TEST(Label, AWrappedHintIsDrawnOnSeveralLines)
{
    uiharness::UiHarness h(400, 200);
    auto box = make<View>(Rect{0, 0, 400, 200});
    box->setBackgroundColor(Color::black());
    auto label = ShrinkingLabel({10, 10, 180, 74}, 0, kHint);
    label->setTextColor(Color::white());
    box->addSubview(label);
    h.showView(box);
    // The rows of the label that hold any light pixel.
    int first = -1, last = -1;
    for (int y = 10; y < 84; ++y)
        for (int x = 10; x < 190; ++x)
            if (h.pixelAt(x + 0.5, y + 0.5)[0] > 128) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
    ASSERT_GE(first, 0) << "nothing drawn";
    EXPECT_GT(last - first, 2 * 14) << "three lines of 14-point text, not one shrunk line";
}

// A line limit holds for the whole text, line breaks and all: a heading on its own line and
// a long value under it, in a label of two lines, read on those two lines, the value cut
// with an ellipsis, and nothing is drawn below them (the engine limits each paragraph's
// lines, which drew a third line over the label below). A text that fits keeps its lines.
TEST(Label, ALineLimitHoldsForATextWithALineBreakInIt)
{
    const Font font = Font::named("Montserrat-Medium", 12);
    struct Case {
        const char* text;
        int lines;
        std::vector<std::string> read;
    } cases[] = {
        {"Должность:\nЗаместитель начальника отдела по борьбе с организованной преступностью", 2,
         {"Должность:", "Заместитель начальника о…"}},
        {"Уровень: 34\r\nРанг: 10\nТелефон: 555", 2, {"Уровень: 34", "Ранг: 10…"}},
        {"Уровень: 34\nРанг: 10", 2, {"Уровень: 34", "Ранг: 10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uiharness::UiHarness h(400, 200);
        auto box = make<View>(Rect{0, 0, 400, 200});
        box->setBackgroundColor(Color::black());
        const AttributedString text(c.text);
        const double height = MeasureText(text, font, 180, c.lines).height;
        auto label = make<Label>(Rect{10, 10, 180, height});
        label->setFont(font);
        label->setNumberOfLines(c.lines);
        label->setTextColor(Color::white());
        label->setText(c.text);
        box->addSubview(label);
        h.showView(box);
        EXPECT_EQ(label->drawnLines(), c.read);
        int last = -1;
        for (int y = 10; y < 200; ++y)
            for (int x = 10; x < 190; ++x)
                if (h.pixelAt(x + 0.5, y + 0.5)[0] > 96) {
                    last = y;
                    break;
                }
        ASSERT_GE(last, 0) << "nothing drawn";
        EXPECT_LE(last, 10 + height) << "ink below the label's " << c.lines << " lines";
    }
}

// Drawing at a window's scale must not change how text measures afterwards: a label laid
// out after the first frame would otherwise take another height than before it.
TEST(Label, TextMeasuresTheSameWhateverWasDrawnBefore)
{
    const AttributedString text("Репутация: 1340\n\nКоличество людей: 18\n");
    const Font font = Font::named("Montserrat-Regular", 12);
    auto drawAtScale = [&](double scale) {
        uiharness::UiHarness h(200, 100, scale);
        auto label = make<Label>(Rect{0, 0, 200, 100});
        label->setNumberOfLines(0);
        label->setFont(font);
        label->setAttributedText(text);
        h.showView(label);
        h.pixelAt(1, 1);
    };
    drawAtScale(1);
    const double line = font.lineHeight();
    const Size size = MeasureText(text, font, 200, 0, LineBreakMode::WordWrap);
    drawAtScale(2);
    EXPECT_DOUBLE_EQ(font.lineHeight(), line);
    EXPECT_EQ(MeasureText(text, font, 200, 0, LineBreakMode::WordWrap), size);
}

// A word too long for its line (a nickname, an identifier) is broken between two of its
// characters, and nothing is added: a hyphen would read as part of the name. Texts with
// spaces break at them.
TEST(Label, AWordTooLongForItsLineBreaksBetweenCharactersWithNothingAdded)
{
    struct Case {
        const char* text;
        const char* font;
        double size, width;
    } cases[] = {
        {"Wwwwwwwwwww_Wwwwwwwwwwww [65534]", "Montserrat-Bold", 8, 50},
        {"Wwwwwwwwwwwwwwwwwwwwwwww", "Montserrat-Regular", 14, 70},
        {"Пароль не должен содержать русскоязычных символов", "Montserrat-Regular", 9.5, 60},
        {"Передвижение по городу на общественном транспорте", "Montserrat-Bold", 12, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto lines = LaidOutLines(AttributedString(c.text), Font::named(c.font, c.size), c.width, 0,
                                        LineBreakMode::WordWrap);
        ASSERT_GT(lines.size(), 1u) << "the case must break";
        std::string joined;
        for (const auto& l : lines)
            joined += l;
        EXPECT_EQ(joined, c.text) << "every character once, in order, nothing added";
    }
}

// Text measures in proportion to its size, small sizes too: a glyph's advance is a
// fraction of a point, not rounded to whole points (at a window scale other than 1 a
// point is not a pixel, and a rounded space shrinks until two words read as one).
TEST(Label, TextMeasuresInProportionToItsSize)
{
    struct Case {
        const char* text;
        const char* font;
        double size;
    } cases[] = {
        {"Пароль не должен содержать", "Montserrat-Regular", 9.5},
        {"Nick_Name [13]", "Montserrat-Bold", 8},
        {"Локальный", "Montserrat-Bold", 8.5},
        {"Количество людей: 18", "Montserrat-Medium", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const AttributedString text(c.text);
        const double large = MeasureText(text, Font::named(c.font, 100), 0, 1, LineBreakMode::Clip).width;
        const double small = MeasureText(text, Font::named(c.font, c.size), 0, 1, LineBreakMode::Clip).width;
        // Measures are whole points, rounded up.
        EXPECT_NEAR(small, large * c.size / 100, 1.0);
    }
}

// Each letter is drawn where the line lays it out, to a fraction of a pixel, whatever the
// window's scale: a letter put on a whole pixel instead spaces a word unevenly ("сим волов")
// and can eat the space between two words.
TEST(Label, EachLetterIsDrawnWhereTheLineLaysItOutAtAnyWindowScale)
{
    // Letters whose right side is a stem or a bowl, where the edge reads off exactly.
    const std::string text = "Пароль помнил";
    const Font font = Font::named("Montserrat-Regular", 36);
    const Rect frame{7, 4, 340, 50};
    // Byte offsets where each character ends.
    std::vector<size_t> ends;
    for (size_t i = 1; i <= text.size(); ++i)
        if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ends.push_back(i);
    for (double scale : {1.0, 800.0 / 568.0, 1.5, 2.0}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        uiharness::UiHarness h(360, 60, scale);
        auto box = make<View>(Rect{0, 0, 360, 60});
        box->setBackgroundColor(Color::black());
        auto label = make<Label>(frame);
        label->setFont(font);
        box->addSubview(label);
        h.showView(box);
        size_t start = 0;
        for (size_t end : ends) {
            const std::string letter = text.substr(start, end - start);
            SCOPED_TRACE(letter);
            if (letter == " ") {
                start = end;
                continue;
            }
            // Only this letter shows: the others are drawn clear.
            AttributedString shown(text);
            TextAttributes clear, white;
            clear.foregroundColor = Color::clear();
            white.foregroundColor = Color::white();
            shown.addAttributes(0, text.size(), clear);
            shown.addAttributes(start, end - start, white);
            label->setAttributedText(shown);
            h.pixelAt(0, 0);
            // Its ink's right edge as the layout gives it: the rightmost ink of the text up to it.
            const double expected =
                (frame.x() + TextInkRect(AttributedString(text.substr(0, end)), font, Rect{0, 0, frame.width(), frame.height()},
                                         TextAlignment::Left, 1, label->lineBreakMode())
                                 .maxX()) *
                h.window().scale();
            // Drawn: in each row, the last pixel with ink after a full one, the edge lying
            // as far into that pixel as it is covered; the row reaching furthest.
            const int w = h.window().pixelWidth(), rows = h.window().pixelHeight();
            const uint8_t* px = h.window().pixels();
            double drawn = -1;
            for (int y = 0; y < rows; ++y)
                for (int x = w - 1; x > 0; --x) {
                    const uint8_t v = px[((size_t)y * w + x) * 4];
                    if (v == 0)
                        continue;
                    if (px[((size_t)y * w + x - 1) * 4] == 255)
                        drawn = std::max(drawn, x + v / 255.0);
                    break;
                }
            ASSERT_GE(drawn, 0) << "no ink";
            EXPECT_NEAR(drawn, expected, 0.2);
            start = end;
        }
    }
}
