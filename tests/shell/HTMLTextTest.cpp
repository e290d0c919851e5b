// Hint HTML read for text and colour only.

#include <gtest/gtest.h>

#include "app/shell/HTMLText.h"

namespace {
// (text, colour as RRGGBB) of each run.
std::vector<std::pair<std::string, unsigned>> Runs(const ui::AttributedString& s)
{
    std::vector<std::pair<std::string, unsigned>> out;
    for (const auto& run : s.runs()) {
        // A run without a colour is read as a default ui::Color, which must come out as 0 to match
        // the tables.
        ui::Color c = run.attributes.foregroundColor.value_or(ui::Color{});
        // Adding 0.5 rounds to the nearest step. A bare conversion would cut a product just under
        // a whole number down by one.
        unsigned rgb = unsigned(c.r * 255 + 0.5) << 16 | unsigned(c.g * 255 + 0.5) << 8 | unsigned(c.b * 255 + 0.5);
        out.emplace_back(s.string().substr(run.start, run.length), rgb);
        EXPECT_FALSE(run.attributes.font) << "the label's font is used";
    }
    return out;
}
}  // namespace

TEST(HTMLText, ReadsTextAndColoursOfTheSubset)
{
    // Neighbouring pieces of one colour are expected as a single run, so bold text and a line
    // break do not split it. Blanks collapse to one and vanish at the ends, and two paragraphs are
    // parted by one newline. Unknown tags are dropped but keep their text, and an unknown entity
    // stays as written.
    struct Case {
        const char* html;
        std::vector<std::pair<std::string, unsigned>> runs;
    } cases[] = {
        {"Hello", {{"Hello", 0x000000}}},
        {"<p>Go <span style=\"color: #ff0000\">left</span> now</p>", {{"Go ", 0}, {"left", 0xFF0000}, {" now", 0}}},
        {"<font color=\"#00FF00\">A</font>B", {{"A", 0x00FF00}, {"B", 0}}},
        {"<b>a</b><br>b &amp; c&#33;&#x41;", {{"a\nb & c!A", 0}}},
        {"  many \n  blanks  ", {{"many blanks", 0}}},
        {"<p>one</p><p>two</p>", {{"one\ntwo", 0}}},
        {"<script>alert(1)</script><style>p{}</style>x", {{"x", 0}}},
        {"<span style='color:rgb(0, 0, 255)'>b</span>", {{"b", 0x0000FF}}},
        {"<span style=\"color: nonsense\">n</span>", {{"n", 0}}},
        {"x <unknown attr=1>y</unknown> &bogus; <", {{"x y &bogus;", 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Runs(AttributedStringFromHTML(c.html)), c.runs) << c.html;
}

TEST(HTMLText, NamesOfOutsideThingsAreNeverFollowed)
{
    // Images, links, style sheets and frames give no text and are not read.
    auto s = AttributedStringFromHTML("<img src=\"http://example.invalid/a.png\"><link rel=stylesheet "
                                      "href=\"http://example.invalid/s.css\"><iframe src=\"file:///etc/passwd\">"
                                      "</iframe><a href=\"http://example.invalid/\">link</a>");
    EXPECT_EQ(s.string(), "link");
}

TEST(HTMLText, OverlongTextIsCut)
{
    // One-byte letters, so the cut falls exactly at the limit and not short of it.
    std::string big(kMaxHTMLTextBytes + 100, 'a');
    EXPECT_EQ(AttributedStringFromHTML(big).string().size(), kMaxHTMLTextBytes);
}

TEST(HTMLText, DeepOrUnclosedTagsKeepTheColourAroundThem)
{
    auto repeat = [](const std::string& piece, size_t times) {
        std::string out;
        for (size_t i = 0; i < times; ++i)
            out += piece;
        return out;
    };
    // The two kMaxHTMLNesting cases sit on either side of the limit. With that many tags open, the
    // font tag is one too deep: its colour is ignored but its text is kept. With one fewer open,
    // the colour applies. The 500 closing tags that match nothing must not close the span around
    // them, and the 200 matched pairs must leave "z" outside the red.
    struct Case {
        std::string html;
        std::vector<std::pair<std::string, unsigned>> runs;
    } cases[] = {
        {repeat("<b>x", 1000), {{std::string(1000, 'x'), 0}}},
        {"<font color=red>" + repeat("<b>", 200) + "y" + repeat("</b>", 200) + "</font>z",
         {{"y", 0xFF0000}, {"z", 0}}},
        {repeat("<i>", kMaxHTMLNesting) + "<font color=blue>deep</font>", {{"deep", 0}}},
        {repeat("<i>", kMaxHTMLNesting - 1) + "<font color=blue>deep</font>", {{"deep", 0x0000FF}}},
        {"<span style='color:#00FF00'>" + repeat("</b>", 500) + "g</span>", {{"g", 0x00FF00}}},
        {repeat("&", 5000), {{std::string(5000, '&'), 0}}},
    };
    // Only the start of the HTML goes into a failure message, as some cases run to thousands of
    // characters.
    for (const Case& c : cases)
        EXPECT_EQ(Runs(AttributedStringFromHTML(c.html)), c.runs) << c.html.substr(0, 80);
}
