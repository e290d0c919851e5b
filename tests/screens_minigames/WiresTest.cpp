#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "MiniGameTestSupport.h"
#include "app/screens/minigames/WiresViewController.h"
#include "platform/ui/Label.h"

using GUIID = GUIManager::GUIID;

namespace {

// The right button that carries the left button's wire.
int Partner(const WireViewController& s, int left)
{
    for (int r = 0; r < 5; ++r)
        if (s.rightButtons[r]->lineColor == s.leftButtons[left]->lineColor)
            return r;
    return -1;
}

void Connect(JobGame& g, const WireViewController& s, int left, bool leftFirst = true)
{
    int right = Partner(s, left);
    ASSERT_GE(right, 0);
    auto* l = g.h.find("left" + std::to_string(left));
    auto* r = g.h.find("right" + std::to_string(right));
    ASSERT_TRUE(g.h.tap(leftFirst ? l : r));
    g.h.advance(0.2);
    ASSERT_TRUE(g.h.tap(leftFirst ? r : l));
    g.h.advance(0.2);
}

// Joins the first left wire to its partner, the left end tapped first or last, and draws a
// full frame.
void JoinTheFirstWire(JobGame& g, const WireViewController& s, bool leftFirst)
{
    Connect(g, s, 0, leftFirst);
    ASSERT_EQ(s.lines.size(), 1u);
    g.h.advance(0.3);
    g.h.window().setNeedsFullRedraw();
    g.h.window().render();
}

// A line's colour as its pixels carry it.
std::array<int, 3> Rgb(const ui::Color& c)
{
    return {(int)std::lround(c.r * 255), (int)std::lround(c.g * 255), (int)std::lround(c.b * 255)};
}

void ExpectOneWiresResult(JobGame& g, const std::string& json)
{
    ASSERT_EQ(g.posts.size(), 1u);
    EXPECT_EQ(g.posts[0].guiId, 7);
    EXPECT_EQ(g.posts[0].json, json);
    EXPECT_TRUE(g.posts[0].screenOpen) << "the result leaves before the screen closes";
    g.h.settle();
    EXPECT_EQ(g.h.screen(GUIID::DIALOG_WIRES), nullptr);
    g.h.advance(60);
    EXPECT_EQ(g.posts.size(), 1u) << "one result only";
}

}  // namespace

TEST(Wires, EveryWireIsDealtOnceToEachColumn)
{
    JobGame g(5);
    auto s = g.open<WireViewController>(GUIID::DIALOG_WIRES, R"({"o":1,"i":30})");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->dismissTouches);
    std::set<std::string> left, right;
    for (int k = 0; k < 5; ++k) {
        left.insert(s->leftButtons[k]->wireView->art());
        right.insert(s->rightButtons[k]->wireView->art());
        EXPECT_TRUE(s->rightButtons[k]->wireView->mirrored());
        EXPECT_GE(Partner(*s, k), 0);
    }
    EXPECT_EQ(left.size(), 5u);
    EXPECT_EQ(left, right);
    EXPECT_EQ(s->secsCountLabel->text(), "30");
    EXPECT_EQ(s->fixedWiresCountLabel->text(), "0/5");
}

TEST(Wires, FiveConnectionsPassAtTheNextTick)
{
    JobGame g(8);
    auto s = g.open<WireViewController>(GUIID::DIALOG_WIRES, R"({"o":1,"i":30})");
    ASSERT_NE(s, nullptr);
    for (int k = 0; k < 5; ++k)
        Connect(g, *s, k, k % 2 == 0);
    EXPECT_EQ(s->fixedWires, 5);
    EXPECT_EQ(s->lines.size(), 5u);
    EXPECT_EQ(s->fixedWiresCountLabel->text(), "5/5");
    EXPECT_TRUE(g.posts.empty()) << "the fifth wire waits for the next tick";
    ASSERT_TRUE(g.advanceUntil([&] { return !g.posts.empty(); }, 0.05, 40));
    ExpectOneWiresResult(g, R"({"t":0,"a":5})");
}

TEST(Wires, AWrongPairCostsNothingAndTheClockEndsTheGame)
{
    JobGame g(13);
    auto s = g.open<WireViewController>(GUIID::DIALOG_WIRES, R"({"o":1,"i":3})");
    ASSERT_NE(s, nullptr);
    Connect(g, *s, 0);
    int wrong = (Partner(*s, 1) + 1) % 5;
    if (wrong == Partner(*s, 0))
        wrong = (wrong + 1) % 5;
    g.h.tap(g.h.find("left1"));
    g.h.tap(g.h.find("right" + std::to_string(wrong)));
    EXPECT_EQ(s->fixedWires, 1);
    EXPECT_EQ(s->actuallyLeftButtonTappedIndex, 1);
    EXPECT_EQ(s->leftButtons[1]->layer().borderWidth(), 1);
    // A connected end no longer reacts.
    EXPECT_FALSE(s->leftButtons[0]->isUserInteractionEnabled());
    g.h.advance(3.2);
    EXPECT_TRUE(g.posts.empty());
    EXPECT_EQ(s->secsCountLabel->text(), "0");
    g.h.advance(1.0);
    ExpectOneWiresResult(g, R"({"t":0,"a":1})");
}

TEST(Wires, TheExitButtonSendsTheCountSoFar)
{
    JobGame g(21);
    auto s = g.open<WireViewController>(GUIID::DIALOG_WIRES, R"({"o":1,"i":30})");
    ASSERT_NE(s, nullptr);
    for (int k = 0; k < 3; ++k)
        Connect(g, *s, k);
    ASSERT_TRUE(g.h.tap(g.h.find("exitButton")));
    ExpectOneWiresResult(g, R"({"t":0,"a":3})");
}

TEST(Wires, LinesEndByTheTapOrder)
{
    JobGame g(3);
    auto s = g.open<WireViewController>(GUIID::DIALOG_WIRES, R"({"o":1,"i":30})");
    ASSERT_NE(s, nullptr);
    Connect(g, *s, 0, true);
    Connect(g, *s, 1, false);
    ui::View& root = s->view();
    auto ends = [&](int left) {
        auto& l = *s->leftButtons[left];
        auto& r = *s->rightButtons[Partner(*s, left)];
        g.h.advance(0.3);  // the bounce is over: frames at rest
        return std::make_pair(l.convertRectTo(l.bounds(), &root), r.convertRectTo(r.bounds(), &root));
    };
    double dot = s->leftButtons[0]->roundView->bounds().width();
    ASSERT_GT(dot, 0);
    auto [l0, r0] = ends(0);
    auto& e0 = s->lines[0]->path().elements();
    // Left end first, right end last: from the centre of the left dot to the right one's edge.
    EXPECT_DOUBLE_EQ(e0[0].p[0].x, l0.maxX());
    EXPECT_DOUBLE_EQ(e0[1].p[0].x, r0.minX() - dot / 2);
    auto [l1, r1] = ends(1);
    auto& e1 = s->lines[1]->path().elements();
    // Right end first: from the left dot's edge to the centre of the right one.
    EXPECT_DOUBLE_EQ(e1[0].p[0].x, l1.maxX() + dot / 2);
    EXPECT_DOUBLE_EQ(e1[1].p[0].x, r1.minX());
    EXPECT_EQ(s->lines[1]->strokeColor(), s->leftButtons[1]->lineColor);
}

TEST(Wires, AScreenClosedByTheServerStopsItsCountdown)
{
    JobGame g(1);
    auto s = g.open<WireViewController>(GUIID::DIALOG_WIRES, R"({"o":1,"i":2})");
    ASSERT_NE(s, nullptr);
    g.h.route(GUIID::DIALOG_WIRES, R"({"c":1})");
    g.h.advance(10);
    EXPECT_TRUE(g.posts.empty());
    EXPECT_FALSE(s->timer->isValid());
}

TEST(Wires, SameSeedSameDealAndOtherSeedsOtherDeals)
{
    auto deal = [](uint64_t seed) {
        JobGame g(seed);
        auto s = g.open<WireViewController>(GUIID::DIALOG_WIRES, R"({"o":1,"i":30})");
        std::vector<std::string> out;
        for (int k = 0; k < 5; ++k)
            out.push_back(s->leftButtons[k]->wireView->art() + s->rightButtons[k]->wireView->art());
        return out;
    };
    const auto first = deal(99);
    EXPECT_EQ(deal(99), first);
    for (uint64_t seed : {100u, 1u, 2024u})
        EXPECT_NE(deal(seed), first) << "seed " << seed;
}

TEST(Wires, MidPlaySnapshot)
{
    JobGame g(6);
    auto s = g.open<WireViewController>(GUIID::DIALOG_WIRES, R"({"o":1,"i":30})");
    Connect(g, *s, 0);
    Connect(g, *s, 3, false);
    g.h.tap(g.h.find("left2"));
    g.h.advance(0.3);
    auto shot = g.h.snapshot("jobs_wires");
    EXPECT_TRUE(shot.ok) << shot.message;
}

// The clock's figure stands above "секунд", its text clear of the word's, in every window
// the fit check lays the game out in (at 640x360 the figure was drawn over the word).
TEST(Wires, TheClocksFigureStandsClearOfSeconds)
{
    for (const uiharness::WindowPixels& px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        JobGame g(6, px);
        auto s = g.open<WireViewController>(GUIID::DIALOG_WIRES, R"({"o":1,"i":30})");
        ASSERT_NE(s, nullptr);
        g.h.advance(0.3);
        ASSERT_EQ(s->secsCountLabel->text(), "30");
        const ui::Rect count = g.h.frameInWindow(s->secsCountLabel.get()), secs = g.h.frameInWindow(s->secsLabel.get());
        EXPECT_LE(count.maxY(), secs.minY() + 0.01) << "the figure's frame runs over the word's";
        const ui::Rect countInk = s->secsCountLabel->convertRectTo(s->secsCountLabel->drawnTextRect(), nullptr),
                       secsInk = s->secsLabel->convertRectTo(s->secsLabel->drawnTextRect(), nullptr);
        EXPECT_GE(secsInk.minY() - countInk.maxY(), 4) << "the figure is drawn against the word";
    }
}

// The overlay redraws only what changed: a tap on another right-hand wire redraws that
// column, and the lines that reach into it must be drawn there again, up to their ends.
TEST(Wires, ALineKeepsItsEndWhenAnotherRightWireIsTapped)
{
  for (bool leftFirst : {true, false}) {
    SCOPED_TRACE(leftFirst ? "left end tapped first" : "right end tapped first");
    JobGame g(6);
    auto s = g.open<WireViewController>(GUIID::DIALOG_WIRES, R"({"o":1,"i":30})");
    ASSERT_NE(s, nullptr);
    ASSERT_NO_FATAL_FAILURE(JoinTheFirstWire(g, *s, leftFirst));
    ui::Window& w = g.h.window();

    // Points on the line, so many points back from its right-hand end.
    const auto& seg = s->lines[0]->path().elements();
    const ui::Point a = seg[0].p[0], b = seg[1].p[0];
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    const std::array<int, 3> lineRgb = Rgb(*s->lines[0]->strokeColor());
    auto lineAt = [&](double back) {
        const double t = (length - back) / length;
        const auto p = g.h.pixelAt(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    for (double back : {2.0, 8.0, 20.0, 60.0})
        ASSERT_EQ(lineAt(back), lineRgb) << back << " pt before the end, full frame";

    int other = (Partner(*s, 0) + 1) % 5;
    ASSERT_TRUE(g.h.tap(g.h.find("right" + std::to_string(other))));
    for (int frame = 0; frame < 6; ++frame) {  // through the bounce, one partial frame at a time
        g.h.advance(0.05);
        w.render();
    }
    for (double back : {2.0, 8.0, 20.0, 60.0})
        EXPECT_EQ(lineAt(back), lineRgb) << back << " pt before the end, after the partial redraws";
    const std::vector<uint8_t> partial(w.pixels(), w.pixels() + (size_t)w.pixelWidth() * w.pixelHeight() * 4);
    w.setNeedsFullRedraw();
    w.render();
    const std::vector<uint8_t> full(w.pixels(), w.pixels() + (size_t)w.pixelWidth() * w.pixelHeight() * 4);
    size_t differing = 0;
    for (size_t i = 0; i < full.size(); ++i)
        differing += partial[i] != full[i];
    EXPECT_EQ(differing, 0u) << "the partial redraws leave the picture a full frame draws";
  }
}

// The window changes size (the fit check lays every screen out so): the lines drawn before
// run between the wires' new places, as a line drawn there and then would.
TEST(Wires, TheLinesFollowTheWiresWhenTheWindowChangesSize)
{
    JobGame g(6, 844, 390);
    auto s = g.open<WireViewController>(GUIID::DIALOG_WIRES, R"({"o":1,"i":30})");
    ASSERT_NE(s, nullptr);
    Connect(g, *s, 0, true);
    Connect(g, *s, 3, false);
    ASSERT_EQ(s->lines.size(), 2u);
    g.h.advance(0.3);
    const double dotBefore = s->leftButtons[0]->roundView->bounds().width();

    g.h.resizeWindow(uiharness::WindowPixels{800, 600});
    g.h.advance(0.3);
    ui::View& root = s->view();
    const double dot = s->leftButtons[0]->roundView->bounds().width();
    ASSERT_GT(dot, 0);
    ASSERT_NE(dot, dotBefore) << "the buttons were laid out again at the new size";
    struct Drawn {
        int left;
        bool rightTappedLast;
    };
    ui::Window& w = g.h.window();
    w.setNeedsFullRedraw();
    w.render();
    for (size_t k = 0; k < 2; ++k) {
        const Drawn d = k == 0 ? Drawn{0, true} : Drawn{3, false};
        SCOPED_TRACE("the line of left wire " + std::to_string(d.left));
        auto& l = *s->leftButtons[d.left];
        auto& r = *s->rightButtons[Partner(*s, d.left)];
        const ui::Rect lf = l.convertRectTo(l.bounds(), &root), rf = r.convertRectTo(r.bounds(), &root);
        const ui::Point a{d.rightTappedLast ? lf.maxX() : lf.maxX() + dot / 2, lf.midY()};
        const ui::Point b{d.rightTappedLast ? rf.minX() - dot / 2 : rf.minX(), rf.midY()};
        const auto& seg = s->lines[k]->path().elements();
        ASSERT_EQ(seg.size(), 2u);
        EXPECT_DOUBLE_EQ(seg[0].p[0].x, a.x);
        EXPECT_DOUBLE_EQ(seg[0].p[0].y, a.y);
        EXPECT_DOUBLE_EQ(seg[1].p[0].x, b.x);
        EXPECT_DOUBLE_EQ(seg[1].p[0].y, b.y);
        // Drawn there: its colour at points along the way between the new ends.
        const std::array<int, 3> rgb = Rgb(*s->lines[k]->strokeColor());
        for (double t : {0.1, 0.5, 0.9}) {
            const auto p = g.h.pixelAt(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
            EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), rgb) << "at " << t << " of the way";
        }
    }
}

// A line reaches both connector rings whichever end was tapped last: the line's pixels lie
// just outside each ring, where the line meets it (it stopped half a ring short).
TEST(Wires, ALineReachesBothRings)
{
    for (const uiharness::WindowPixels& px : {uiharness::WindowPixels{800, 600}, uiharness::WindowPixels{1280, 720}})
        for (bool leftFirst : {true, false}) {
            SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height) +
                         (leftFirst ? ", right end tapped last" : ", left end tapped last"));
            JobGame g(6, px);
            auto s = g.open<WireViewController>(GUIID::DIALOG_WIRES, R"({"o":1,"i":30})");
            ASSERT_NE(s, nullptr);
            ASSERT_NO_FATAL_FAILURE(JoinTheFirstWire(g, *s, leftFirst));
            const std::array<int, 3> rgb = Rgb(*s->lines[0]->strokeColor());
            const ui::Rect leftRing = g.h.frameInWindow(s->leftButtons[0]->roundView.get());
            const ui::Rect rightRing = g.h.frameInWindow(s->rightButtons[Partner(*s, 0)]->roundView.get());
            ASSERT_GT(leftRing.width(), 10);
            // The pixel the line's course crosses at x (the root view fills the window).
            const auto& seg = s->lines[0]->path().elements();
            ASSERT_EQ(seg.size(), 2u);
            const ui::Point a = seg[0].p[0], b = seg[1].p[0];
            auto onCourse = [&](double x) {
                const auto p = g.h.pixelAt(x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x));
                return std::array<int, 3>{p[0], p[1], p[2]};
            };
            for (double out : {1.5, 4.0}) {
                EXPECT_EQ(onCourse(leftRing.maxX() + out), rgb) << out << " pt right of the left ring";
                EXPECT_EQ(onCourse(rightRing.minX() - out), rgb) << out << " pt left of the right ring";
            }
        }
}
