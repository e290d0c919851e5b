// The lines through and under text follow the letters at every window scale: a struck
// price is crossed through the middle of its digits, an underline runs just below them,
// and either spans the whole text.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "tools/uiharness/UiHarness.h"

using namespace ui;

namespace {

enum class Line { Through, Under };

// Rows and columns (device pixels) of the white letters and of the red line, read off the
// window's overlay.
struct Ink {
    int top = 1 << 30, bottom = -1, left = 1 << 30, right = -1;
    void add(int x, int y)
    {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
        right = std::max(right, x);
    }
};

struct DrawnPrice {
    Ink letters, line;
    double scale = 1;
};

DrawnPrice DrawPrice(uiharness::WindowPixels pixels, Line kind)
{
    uiharness::UiHarness h(pixels);
    auto back = make<View>(Rect{0, 0, 400, 100});
    back->setBackgroundColor(Color::black());
    auto label = make<Label>(Rect{20, 20, 300, 60});
    TextAttributes a(Font::named("Montserrat-Bold", 24), Color::white());
    (kind == Line::Through ? a.strikethrough : a.underline) = UnderlineStyle::Single;
    (kind == Line::Through ? a.strikethroughColor : a.underlineColor) = Color{1, 0, 0, 1};
    label->setAttributedText(AttributedString("999 KC", a));
    back->addSubview(label);
    h.showView(back);
    Window& w = h.window();
    w.setNeedsFullRedraw();
    w.render();
    DrawnPrice d;
    d.scale = w.scale();
    const uint8_t* px = w.pixels();
    const int pw = w.pixelWidth();
    const int ph = std::min(w.pixelHeight(), (int)std::ceil(100 * d.scale));
    const int pwUsed = std::min(pw, (int)std::ceil(400 * d.scale));
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pwUsed; ++x) {
            const uint8_t* p = px + ((size_t)y * pw + x) * 4;
            if (p[0] > 160 && p[1] < 90 && p[2] < 90)
                d.line.add(x, y);
            else if (p[0] > 160 && p[1] > 160 && p[2] > 160)
                d.letters.add(x, y);
        }
    return d;
}

}  // namespace

TEST(TextLines, StrikeAndUnderlineFollowTheLettersAtEveryWindowScale)
{
    const uiharness::WindowPixels windows[] = {{640, 360}, {1280, 720}, {1920, 1080}, {2520, 1080}};
    for (Line kind : {Line::Through, Line::Under})
        for (auto win : windows) {
            SCOPED_TRACE((kind == Line::Through ? std::string("through ") : std::string("under ")) +
                         std::to_string(win.width) + "x" + std::to_string(win.height));
            const DrawnPrice d = DrawPrice(win, kind);
            ASSERT_GE(d.letters.bottom, 0) << "letters drawn";
            ASSERT_GE(d.line.bottom, 0) << "line drawn";
            const Ink& l = d.letters;
            const Ink& s = d.line;
            // The line spans the letters' ink, to the pixel.
            EXPECT_LE(s.left, l.left + 1);
            EXPECT_GE(s.right, l.right - 1);
            // Its thickness grows with the scale: one to two points' worth of pixels.
            const int thick = s.bottom - s.top + 1;
            EXPECT_GE(thick, std::floor(1.0 * d.scale));
            EXPECT_LE(thick, std::ceil(2.5 * d.scale));
            if (kind == Line::Through) {
                // Across the middle of the digits' body.
                const double mid = (s.top + s.bottom + 1) / 2.0;
                const double down = (mid - l.top) / (l.bottom + 1 - l.top);
                EXPECT_GT(down, 0.4);
                EXPECT_LT(down, 0.6);
            } else {
                // Clear below the digits by the font's own gap, a share of their height
                // (a line drawn from metrics of the wrong scale hugs the baseline).
                const double gap = (double)(s.top - l.bottom) / (l.bottom + 1 - l.top);
                EXPECT_GT(gap, 0.12);
                EXPECT_LT(gap, 0.3);
            }
        }
}
