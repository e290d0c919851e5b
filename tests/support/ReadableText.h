#pragma once
// What a long server text on a screen must be for a player at 800x600: drawn with a font
// of at least 11 pixels (8 points there: the window shows 568 points across), wrapped or,
// where all of it does not fit, cut with an ellipsis within its label, inside the window.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"
#include "tools/uiharness/UiHarness.h"

namespace readable {

// The words of a text, split at spaces and line breaks: a drawn line's words that are not
// among its text's were broken inside a word.
inline std::set<std::string> Words(const std::string& text)
{
    std::set<std::string> out;
    std::string word;
    for (char c : text + " ") {
        if (c == ' ' || c == '\n') {
            if (!word.empty())
                out.insert(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return out;
}

// 8 points at the screen scale of an 800x600 window (800 / 568 pixels a point).
inline constexpr double kLeastPixels = 8 * 800.0 / 568.0;

// The label shows its text readable, and what of it is drawn stands within the label and
// the window; with mustBeCut the text is longer than the label holds at that size (so what
// is drawn is cut).
inline void ExpectReadableAndCutInside(uiharness::UiHarness& h, const ui::Label& label, bool mustBeCut = true)
{
    ASSERT_EQ(h.window().pixelWidth(), 800);
    ASSERT_EQ(h.window().pixelHeight(), 600);
    const double scale = h.window().scale();
    EXPECT_GE(label.effectiveFontSize() * scale, kLeastPixels - 0.01) << "drawn smaller than a player reads";
    // All of it at the drawn size would not fit: the label cuts it.
    const ui::Rect bounds = label.bounds();
    const ui::Font drawnFont = label.font().withSize(label.effectiveFontSize());
    const ui::Size whole =
        label.numberOfLines() == 1
            ? ui::MeasureText(label.displayedText(), drawnFont, 0, 1, ui::LineBreakMode::Clip)
            : ui::MeasureText(label.displayedText(), drawnFont, bounds.width(), 0, ui::LineBreakMode::WordWrap);
    if (mustBeCut) {
        EXPECT_TRUE(whole.width > bounds.width() + 0.5 || whole.height > bounds.height() + 0.5)
            << "the test's text should be longer than the label holds";
    }
    // What is drawn (the cut text with its ellipsis, or the lines the height holds) stays in
    // the label's frame and the window.
    const ui::Rect ink = label.convertRectTo(label.drawnTextRect(), nullptr);
    const ui::Rect frame = h.frameInWindow(&label);
    const double slack = 0.5;
    EXPECT_GE(ink.minX(), frame.minX() - slack);
    EXPECT_LE(ink.maxX(), frame.maxX() + slack);
    EXPECT_GE(ink.minY(), frame.minY() - slack);
    EXPECT_LE(ink.maxY(), frame.maxY() + slack);
    const ui::Rect window = h.window().bounds();
    EXPECT_GE(ink.minX(), window.minX());
    EXPECT_LE(ink.maxX(), window.maxX());
    EXPECT_GE(ink.minY(), window.minY());
    EXPECT_LE(ink.maxY(), window.maxY());
    EXPECT_GT(ink.width(), 0) << "something of it shows";
}

// The inner margin a button's text keeps on each side (points), whatever the window.
inline constexpr double kButtonTextMargin = 6;

// A button's text reads whole (on one line or wrapped), at the least readable size or
// more, its drawn glyphs at least kButtonTextMargin from the box's left and right edges
// (within half a point: a glyph's side bearing).
inline void ExpectWholeWithInnerMargin(const uiharness::UiHarness& h, const ui::Label& label, const ui::View& box)
{
    std::string read;
    for (const auto& line : label.drawnLines())
        read += (read.empty() ? "" : " ") + line;
    EXPECT_EQ(read, label.text()) << "whole";
    EXPECT_GE(label.effectiveFontSize(), ui::kMinimumReadableFontSize);
    const ui::Rect ink = label.convertRectTo(label.drawnTextRect(), nullptr);
    const ui::Rect b = h.frameInWindow(&box);
    EXPECT_GE(ink.minX() - b.minX(), kButtonTextMargin - 0.5) << "left margin";
    EXPECT_GE(b.maxX() - ink.maxX(), kButtonTextMargin - 0.5) << "right margin";
}

// A field's text (or its placeholder) fits on one line at the least readable size or more,
// inside an area kept kButtonTextMargin from the field's left and right edges.
inline void ExpectFieldTextWithInnerMargin(const ui::TextField& field)
{
    EXPECT_TRUE(field.textFitsBounds()) << "cut";
    EXPECT_GE(field.effectiveFontSize(), ui::kMinimumReadableFontSize);
    const ui::Rect area = field.textRect(), bounds = field.bounds();
    EXPECT_GE(area.minX() - bounds.minX(), kButtonTextMargin) << "left margin";
    EXPECT_GE(bounds.maxX() - area.maxX(), kButtonTextMargin) << "right margin";
}

}  // namespace readable
