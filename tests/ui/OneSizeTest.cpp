// Labels and buttons' titles that stand together read at one size: the largest at which
// each fits its frame, never below the least readable size, where a text still too long
// is cut.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/OneSize.h"
#include "platform/ui/Window.h"
#include "tools/uiharness/UiHarness.h"

using namespace ui;

namespace {

constexpr double kFull = 15;

// The font is built on the first call and then shared, so nothing is loaded during static
// initialisation.
const Font& Face()
{
    static const Font f = Font::named("Montserrat-Medium", kFull);
    return f;
}

struct Item {
    const char* text;
    Rect frame;
    int lines;
};

// Builds a label that may shrink its own text. The tests need that setting on: if the shared size
// were too large for one label, it would draw smaller alone and its effective size would give that
// away. One-line labels truncate at the tail, so a cut shows as an ellipsis; the others wrap at
// words.
std::shared_ptr<Label> Made(const Item& item)
{
    auto l = make<Label>(item.frame);
    l->setFont(Face());
    l->setNumberOfLines(item.lines);
    l->setLineBreakMode(item.lines == 1 ? LineBreakMode::TruncateTail : LineBreakMode::WordWrap);
    l->setAdjustsFontSizeToFitWidth(true);
    l->setText(item.text);
    return l;
}

// Whether the label's text fits its frame at the size, drawn there without shrinking.
bool FitsAt(const Label& label, double size)
{
    // A separate label takes over the bounds, line count, break mode and text, so trying a size
    // leaves the label under test unchanged.
    Label probe(label.bounds());
    probe.setNumberOfLines(label.numberOfLines());
    probe.setLineBreakMode(label.lineBreakMode());
    probe.setFont(label.font().withSize(size));
    probe.setText(label.text());
    return probe.textFitsBounds();
}

// Full means exactly the full size, Shrunk strictly between the least readable size and the full
// one, and Least exactly the least readable size, where a text may still not fit.
enum class Shared { Full, Shrunk, Least };

}  // namespace

TEST(OneSize, SiblingLabelsShareTheLargestSizeAtWhichEachFits)
{
    const char* kLong = "Обменять автомобиль на квартиру в центре города";
    struct Case {
        const char* name;
        std::vector<Item> items;
        Shared shared;
        // An index into the items. With -1 no index matches, so the loop below expects every label
        // uncut.
        int cut;  // the one drawn cut at the least size, -1 none
    } cases[] = {
        {"one long text sets the size for all",
         {{"Купить", {0, 0, 160, 24}, 1}, {"Продать", {0, 30, 160, 24}, 1}, {"Обменять на рынке", {0, 60, 120, 24}, 1}},
         Shared::Shrunk,
         -1},
        {"all fit at full size",
         {{"Купить", {0, 0, 160, 24}, 1}, {"Продать", {0, 30, 160, 24}, 1}, {"Обменять", {0, 60, 160, 24}, 1}},
         Shared::Full,
         -1},
        {"one too long even at the least size is cut, the others at the least size",
         {{"Купить", {0, 0, 160, 24}, 1}, {kLong, {0, 30, 60, 24}, 1}, {"Продать", {0, 60, 160, 24}, 1}},
         Shared::Least,
         1},
        {"a two-line label shrinks only as far as its two lines need",
         {{"Купить", {0, 0, 160, 24}, 1}, {kLong, {0, 30, 180, 40}, 2}},
         Shared::Shrunk,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The shared pointers keep the labels alive while the raw pointers are passed on. Growth
        // of this vector moves the pointers, not the labels, so the raw ones stay valid.
        std::vector<std::shared_ptr<Label>> made;
        std::vector<Label*> labels;
        for (const Item& i : c.items) {
            made.push_back(Made(i));
            labels.push_back(made.back().get());
        }
        ShowAtOneSize(labels, kFull);
        // The first label's size serves as the reference; the loop compares the others with it, so
        // which label is picked does not matter.
        const double size = labels[0]->font().size;
        for (Label* l : labels) {
            EXPECT_EQ(l->font().size, size) << l->text();
            EXPECT_EQ(l->font().name, Face().name) << "each keeps its face";
            // Equality here means the label's own shrinking had nothing left to do. It must hold
            // even for the text that is cut.
            EXPECT_EQ(l->effectiveFontSize(), size) << l->text() << ": drawn at the shared size, not shrunk alone";
        }
        switch (c.shared) {
        case Shared::Full:
            EXPECT_EQ(size, kFull);
            break;
        case Shared::Shrunk: {
            EXPECT_LT(size, kFull);
            EXPECT_GT(size, kMinimumReadableFontSize);
            // Fitting alone would also pass for a size that is needlessly small. Requiring that at
            // least one label fails half a point higher shows the result is the largest, to within
            // that half point.
            bool oneTooLongAbove = false;
            for (Label* l : labels) {
                EXPECT_TRUE(FitsAt(*l, size)) << l->text();
                oneTooLongAbove = oneTooLongAbove || !FitsAt(*l, size + 0.5);
            }
            EXPECT_TRUE(oneTooLongAbove) << "half a point more would not fit one of them";
            break;
        }
        case Shared::Least:
            EXPECT_EQ(size, kMinimumReadableFontSize);
            break;
        }
        for (size_t i = 0; i < labels.size(); ++i) {
            // The cut is checked in two ways that must agree: the last drawn line ends in an
            // ellipsis, and the text reports that it does not fit its bounds. The list must not be
            // empty, because its last line is read next.
            const std::vector<std::string> lines = labels[i]->drawnLines();
            ASSERT_FALSE(lines.empty());
            const bool cut = lines.back().ends_with("…");
            EXPECT_EQ(cut, static_cast<int>(i) == c.cut) << labels[i]->text();
            EXPECT_EQ(labels[i]->textFitsBounds(), !cut) << labels[i]->text();
        }
        if (c.items.back().lines == 2) {
            const Label& wrapped = *labels.back();
            EXPECT_EQ(wrapped.drawnLines().size(), 2u) << "wrapped on its two lines";
            // The same text in the same bounds, fitted as a single line, needs a smaller size than
            // when spread over two. The group's size must be above that, or the two-line label was
            // measured as if it could not wrap.
            Label oneLine(wrapped.bounds());
            oneLine.setFont(Face());
            oneLine.setAdjustsFontSizeToFitWidth(true);
            oneLine.setText(wrapped.text());
            EXPECT_GT(size, oneLine.effectiveFontSize()) << "shrunk as wrapped text, not as one line";
        }
    }
}

TEST(OneSize, AttributedTextsKeepTheirRunsInProportionAndAgainAfterLayout)
{
    // The texts come at the group's full size; the one set on the label is scaled with it.
    auto bold = Font::named("Montserrat-Bold", kFull);
    auto label = make<Label>(Rect{0, 0, 110, 24});
    auto other = make<Label>(Rect{0, 30, 200, 24});
    AttributedString price("Цена: 120 000 рублей");
    // The length is counted in bytes, not letters: four Cyrillic letters of two bytes each in
    // UTF-8 and a colon make 9. Counting 5 characters would end the run inside the third letter.
    price.addAttributes(0, std::string("Цена:").size(), TextAttributes(bold, Color::white()));
    const AttributedString plain("Скидка");
    // Both passes hand in the same full-size strings. If the second pass scaled the already
    // reduced text, the bold run would end up smaller than the label's font, and the size check
    // below would fail.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first layout" : "laid out again");
        ShowAtOneSize({{label.get(), price}, {other.get(), plain}}, Face());
        const double size = label->font().size;
        // At the full size a scaled run and an untouched one would look alike, so the checks that
        // follow mean something only if the group really shrank.
        ASSERT_LT(size, kFull);
        EXPECT_EQ(other->font(), Face().withSize(size));
        ASSERT_TRUE(label->attributedText());
        // Only the bold prefix has a run; the rest of the price takes the label's own font.
        ASSERT_EQ(label->attributedText()->runs().size(), 1u);
        // The run came in at the full size, the same as the base font, so in proportion it must
        // now equal the shared size while keeping its bold face.
        EXPECT_DOUBLE_EQ(label->attributedText()->runs()[0].attributes.font->size, size);
        EXPECT_EQ(label->attributedText()->runs()[0].attributes.font->name, bold.name);
        EXPECT_EQ(*other->attributedText(), plain) << "a plain text at the shared size is the font's";
        EXPECT_TRUE(label->textFitsBounds());
    }
}

TEST(OneSize, ButtonsTitlesShareTheLargestSizeThatFitsTheirContentWidth)
{
    struct Case {
        const char* name;
        std::vector<const char*> titles;
        double width;
        Shared shared;
    } cases[] = {
        {"one long title sets the size for all", {"Товары", "Услуги", "Пропуск кестрела"}, 120, Shared::Shrunk},
        {"all fit at full size", {"Товары", "Услуги", "Кейсы"}, 120, Shared::Full},
        {"too long even at the least size", {"Товары", "Пропуск кестрела на весь сезон"}, 80, Shared::Least},
    };
    const EdgeInsets insets{0, 6, 0, 6};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<Button>> made;
        std::vector<Button*> buttons;
        for (size_t i = 0; i < c.titles.size(); ++i) {
            // The buttons stand side by side, button i starting at i times the common width.
            made.push_back(make<Button>(Rect{c.width * i, 0, c.width, 30}));
            made.back()->setTitle(std::string(c.titles[i]));
            made.back()->titleLabel().setFont(Face());
            made.back()->setContentEdgeInsets(insets);
            buttons.push_back(made.back().get());
        }
        ShowTitlesAtOneSize(buttons, kFull);
        const double size = buttons[0]->titleLabel().font().size;
        // Measures a title in the expected face at any size, rounded up to whole points, so the
        // test judges the fit without relying on what the button reports about itself.
        auto width = [&](Button* b, double at) {
            return std::ceil(MeasureText(AttributedString(b->titleLabel().text()), Face().withSize(at), 0, 1).width);
        };
        // The title has the button's width less the left and right insets; comparing with the full
        // width would accept titles that run into the insets.
        const double room = c.width - insets.left - insets.right;
        bool oneTooLongAbove = false;
        for (Button* b : buttons) {
            EXPECT_EQ(b->titleLabel().font(), Face().withSize(size));
            // At the least size a title may be wider than the room, so the fit is not required
            // there.
            if (c.shared != Shared::Least)
                EXPECT_LE(width(b, size), room) << b->titleLabel().text();
            oneTooLongAbove = oneTooLongAbove || width(b, size + 0.5) > room;
        }
        if (c.shared == Shared::Full)
            EXPECT_EQ(size, kFull);
        if (c.shared == Shared::Shrunk) {
            EXPECT_GT(size, kMinimumReadableFontSize);
            EXPECT_TRUE(oneTooLongAbove);
        }
        if (c.shared == Shared::Least) {
            EXPECT_EQ(size, kMinimumReadableFontSize);
            // The case lists its overlong title last, so the last button is the one that must
            // still be too wide at the least size.
            EXPECT_GT(width(buttons.back(), size), room);
        }
    }
}

namespace {

// Two captions a row lays out at one size each time it lays out.
class CaptionRow : public View {
public:
    CaptionRow() : View(Rect{0, 0, 300, 60})
    {
        for (const char* text : {"Купить", "Обменять автомобиль на квартиру в центре города"}) {
            // The count of labels made so far gives the vertical position: 0 for the first
            // caption, 30 for the second. The second text is far too long for 90 points, which
            // holds the pair at the least readable size.
            labels.push_back(Made({text, {10, labels.size() * 30.0, 90, 24}, 1}));
            addSubview(labels.back());
        }
    }
    void layoutSubviews() override
    {
        View::layoutSubviews();
        // Each pass starts again from the full size, not from the size the last pass left, so the
        // captions can grow as well as shrink when the least readable size changes.
        ShowAtOneSize(std::vector<Label*>{labels[0].get(), labels[1].get()}, kFull);
    }
    std::vector<std::shared_ptr<Label>> labels;
};

}  // namespace

// 1280x720 and 640x360 make the same window in points at other scales: going from one to
// the other lays the group out again at the new least readable size, never drawn under it.
TEST(OneSize, AGroupLaysOutAgainWhenTheWindowsScaleChanges)
{
    uiharness::UiHarness h(uiharness::WindowPixels{1280, 720});
    auto row = make<CaptionRow>();
    h.showView(row);
    // The group must begin at the least size, since that is the size that follows the window's
    // scale; captions that fitted above it could keep their size and the test would show nothing.
    ASSERT_EQ(row->labels[0]->font().size, kMinimumReadableFontSize);
    // Goes to the smaller window first and then back, so the size is checked after a change of
    // scale in both directions.
    for (const uiharness::WindowPixels px : {uiharness::WindowPixels{640, 360}, uiharness::WindowPixels{1280, 720}}) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        h.resizeWindow(px);
        // Read after the resize, as the expected size depends on the new scale.
        const double scale = h.window().scale();
        for (const auto& l : row->labels) {
            EXPECT_EQ(l->font().size, LeastReadableFontSize(scale)) << l->text();
            // Font sizes are in points, so multiplying by the scale gives the pixels drawn. The
            // small tolerance absorbs floating-point rounding when the product lands right on the
            // limit.
            EXPECT_GE(l->effectiveFontSize() * scale, kMinimumReadablePixels - 1e-9) << l->text();
        }
    }
}
