/*
 * Draws small view trees in a harness window and checks what comes out, by stored snapshots, by
 * single pixels read back, or by the rectangle that render() returns as redrawn. Each test that
 * needs a window builds its own harness, so no drawing state passes from one test to the next.
 * pixelAt is used straight after a change with no render() between, so these tests rely on it to
 * bring the picture up to date, whereas pixels() is read after an explicit render(). Tests of
 * partial redraws therefore render once to use up the pending damage, then change one view and
 * render again.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/ui/AlertController.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/WindowInternal.h"
#include "tests/ui/DemoScreen.h"
#include "tools/uiharness/UiHarness.h"

using namespace ui;

TEST(Render, DemoScreenWithEveryViewKindMatchesItsSnapshot)
{
    uiharness::UiHarness h(800, 450);
    h.show(uitest::MakeDemoScreen());
    auto r = h.snapshot("demo_screen");
    EXPECT_TRUE(r.ok) << r.message;
    // Drawn twice from scratch, the picture is the same.
    auto again = h.snapshot("demo_screen");
    EXPECT_TRUE(again.ok) << again.message;
    // Passing is not enough for the second picture: its share of bad pixels must be exactly zero.
    EXPECT_EQ(again.badPixelShare, 0.0);
}

TEST(Render, AnAlertOverTheDemoMatchesItsSnapshot)
{
    uiharness::UiHarness h(800, 450);
    auto demo = uitest::MakeDemoScreen();
    h.show(demo);
    // The title, the message and the action names are part of the stored picture, so changing a
    // word here means the snapshot no longer matches.
    auto alert = std::make_shared<AlertController>("Ошибка", "Нет соединения с сервером");
    alert->addAction({"Повторить", AlertActionStyle::Default, nullptr});
    alert->addAction({"Отмена", AlertActionStyle::Cancel, nullptr});
    demo->present(alert, false);
    // The presented alert has to come to rest before the picture is taken, or the snapshot could
    // depend on the moment it was caught.
    h.settle();
    auto r = h.snapshot("demo_alert");
    EXPECT_TRUE(r.ok) << r.message;
}

// The demo's masked circle lies over no other view (the text view, the card) in any window:
// the right-hand column slides left in a narrower one, the circle stays where it was put.
TEST(Render, TheDemosMaskedCircleKeepsClearOfTheOtherViewsInEveryWindow)
{
    uiharness::UiHarness h(800, 450);
    h.show(uitest::MakeDemoScreen());
    View* circle = h.find("circle");
    // The assert ends the test here, because the loop below calls through this pointer for each
    // window size.
    ASSERT_NE(circle, nullptr);
    auto sizes = uiharness::UiHarness::fitWindows();
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        h.resizeWindow(size);
        // A null target gives the rectangle in the window's coordinates, so it can be compared
        // with the window's bounds and with views from other parents.
        const Rect c = circle->convertRectTo(circle->bounds(), nullptr);
        const Rect window = h.window().bounds();
        // The intersection equals the circle's own rectangle only if no part of it sticks out; one
        // cut off by 3 points on the right would come back 3 points narrower.
        EXPECT_EQ(c.intersection(window), c) << "inside the window";
        std::vector<const View*> others;
        // A lambda cannot name itself, so it is passed to itself as the first argument in order to
        // recurse.
        const auto walk = [&](const auto& self, const View& v) -> void {
            for (const auto& s : v.subviews()) {
                // Skipping the circle here also skips its subviews, which naturally lie over it.
                if (s.get() == circle)
                    continue;
                // A hidden view is left out itself, but the walk still goes into its subviews and
                // judges them by their own flag.
                if (!s->isHidden())
                    others.push_back(s.get());
                self(self, *s);
            }
        };
        walk(walk, h.window());
        for (const View* o : others) {
            // The views it stands in hold it.
            bool holds = false;
            // Climbs from the circle to the root and notes whether this view is on the way; an
            // ancestor overlaps the circle by containing it, so it must not count as a collision.
            for (const View* up = circle->superview(); up; up = up->superview())
                holds = holds || up == o;
            if (holds)
                continue;
            const Rect r = o->convertRectTo(o->bounds(), nullptr);
            EXPECT_FALSE(c.intersects(r)) << "over " << o->className() << " " << o->name() << " at " << r.x() << ", "
                                          << r.y() << " " << r.width() << "x" << r.height();
        }
    }
}

// In every window the demo's right-hand side stands inside the window, the stripes and the
// blur clear of the arc and the dots (the shape layers paint no frame the fit check sees).
TEST(Render, TheDemosRightHandSideStaysInsideAndApartInEveryWindow)
{
    uiharness::UiHarness h(800, 450);
    h.show(uitest::MakeDemoScreen());
    View* notes = h.find("notes");
    View* shapes = h.find("shapes");
    View* column = h.find("column");
    ASSERT_TRUE(notes && shapes && column);
    for (const auto& size : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        h.resizeWindow(size);
        const Rect window = h.window().bounds();
        for (const View* v : {notes, shapes, column}) {
            const Rect r = v->convertRectTo(v->bounds(), nullptr);
            EXPECT_EQ(r.intersection(window), r) << v->name() << " inside the window";
        }
        // The bounds of the shapes view stand in for the drawn arc and dots, so the check holds as
        // long as both are drawn within that view.
        const Rect arcAndDots = shapes->convertRectTo(shapes->bounds(), nullptr);
        // The column's direct subviews are tested one by one, since the column's own rectangle may
        // also span empty space between them.
        for (const auto& s : column->subviews()) {
            const Rect r = s->convertRectTo(s->bounds(), nullptr);
            EXPECT_FALSE(r.intersects(arcAndDots)) << s->className() << " " << s->name() << " at " << r.x() << ", "
                                                   << r.y() << " over the arc and the dots";
        }
    }
}

TEST(Render, OnlyTheChangedAreaIsRedrawn)
{
    uiharness::UiHarness h(400, 200);
    auto a = make<View>(Rect{10, 10, 50, 50});
    a->setBackgroundColor(Color::red());
    auto b = make<View>(Rect{200, 100, 40, 40});
    b->setBackgroundColor(Color::white());
    h.showView(a);
    h.showView(b);
    // The first render draws both new views and uses up their damage; without it the next call
    // would not come back empty.
    h.window().render();
    EXPECT_TRUE(h.window().render().empty()) << "nothing changed, nothing to draw";
    b->setBackgroundColor(Color::black());
    // The changed view spans x from 200 to 240. The damage must cover that but may be somewhat
    // larger, as long as it starts right of 60, where the unchanged view ends (10 + 50).
    PixelRect d = h.window().render();
    EXPECT_LE(d.x, 200);
    EXPECT_GE(d.x + d.width, 240);
    EXPECT_GT(d.x, 60) << "the unchanged view is outside the damage";
    // A move damages the old and the new place.
    a->setFrame({100, 10, 50, 50});
    // One rectangle has to hold both places: from 10, the old left edge, to 150, the new right
    // edge (100 + 50).
    d = h.window().render();
    EXPECT_LE(d.x, 10);
    EXPECT_GE(d.x + d.width, 150);
    // x = 30 lies in the old place (10 to 60) and outside the new one (100 to 150), so its alpha
    // must drop to 0.
    EXPECT_EQ(h.pixelAt(30, 30)[3], 0) << "old place cleared";
    EXPECT_EQ(h.pixelAt(120, 30)[0], 255);
}

// A picture of the window reads each point as pixelAt does (at a scale of 2, a point
// is its top-left pixel), and keeps the moment it was taken when a view changes after.
TEST(Render, APictureReadsAsPixelAtAndKeepsItsMoment)
{
    uiharness::UiHarness h(40, 20, 2.0);
    // At a scale of 2 the view covers pixel columns 20 to 40 and rows 10 to 29; the half point in
    // its width makes it end on an odd column.
    auto a = make<View>(Rect{10, 5, 10.5, 10});
    a->setBackgroundColor(Color::red());
    h.showView(a);
    const uiharness::Picture picture = h.picture();
    // The points sit on both sides of the view's edges: 9.9 falls in column 19, just outside, 10
    // in column 20, 20.4 in column 40, the last one inside, and 20.5 in column 41. The last point
    // is outside the window, where both ways of reading must still agree.
    for (const Point p : {Point{9.9, 6}, Point{10, 6}, Point{20.4, 14.9}, Point{20.5, 14.9}, Point{20, 15}, Point{-5, 99}})
        EXPECT_EQ(picture.at(p.x, p.y), h.pixelAt(p.x, p.y)) << p.x << ", " << p.y;
    EXPECT_EQ(picture.at(20.4, 6)[0], 255) << "the view's last half point";
    a->setBackgroundColor(Color{0, 0, 1, 1});
    // The picture taken earlier stays red, while the window and a new picture show the blue.
    EXPECT_EQ(picture.at(12, 6)[0], 255);
    EXPECT_EQ(h.pixelAt(12, 6)[0], 0);
    EXPECT_EQ(h.picture().at(12, 6)[2], 255);
}

// The overlay is handed over as RGBA bytes, four pixels at a time and then one by
// one: colours with three different channels land right in every column, also in
// a redrawn region that starts and ends off a multiple of four.
TEST(Render, OverlayPixelsAreRgbaInEveryColumnAndOnlyTheChangedRegionIsRedrawn)
{
    // 23 columns are five groups of four and three left over, so a full row goes through both ways
    // of copying.
    uiharness::UiHarness h(23, 7);
    struct Band {
        int x, width;
        int r, g, b;
    };
    // The bands join without gaps from column 1 to 22, with edges at 6, 13 and 19, so colours
    // change in the middle of a group of four. Column 0 stays uncovered to show a clear pixel.
    const std::vector<Band> bands{{1, 5, 10, 200, 77}, {6, 7, 250, 3, 129}, {13, 6, 64, 128, 255}, {19, 4, 255, 0, 0}};
    std::vector<std::shared_ptr<View>> views;
    for (const Band& band : bands) {
        auto v = make<View>(Rect{(double)band.x, 0, (double)band.width, 7});
        v->setBackgroundColor(Color::rgb(band.r, band.g, band.b));
        h.showView(v);
        views.push_back(v);
    }
    h.settle();
    h.window().render();
    auto expectRow = [&](const char* when) {
        // Row 3 of a window 23 pixels wide, at four bytes a pixel.
        const uint8_t* row = h.window().pixels() + 3 * 23 * 4;
        EXPECT_EQ(row[3], 0) << when << ": column 0 is clear";
        for (const Band& band : bands)
            for (int x = band.x; x < band.x + band.width; ++x) {
                const uint8_t* p = row + x * 4;
                EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), (std::array<int, 4>{band.r, band.g, band.b, 255}))
                    << when << ": column " << x;
            }
    };
    expectRow("first frame");

    // A copy is needed, as the next render writes to the window's pixels and the old ones are
    // compared afterwards.
    const std::vector<uint8_t> before(h.window().pixels(), h.window().pixels() + 23 * 7 * 4);
    views[1]->setBackgroundColor(Color::rgb(1, 2, 3));
    // The recoloured band covers columns 6 to 12, so the damage must reach from 6 or less to 13 or
    // more, yet start after column 1, where the first band begins.
    const PixelRect d = h.window().render();
    EXPECT_LE(d.x, 6);
    EXPECT_GE(d.x + d.width, 13);
    EXPECT_GT(d.x, 1) << "the first band is outside the damage";
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 23; ++x) {
            const uint8_t* p = h.window().pixels() + (y * 23 + x) * 4;
            const bool inBand = x >= 6 && x < 13;
            const std::array<int, 4> got{p[0], p[1], p[2], p[3]};
            // Outside the band each byte must be as before, whether the pixel was left alone or
            // drawn again within a wider damage rectangle.
            const uint8_t* old = &before[(size_t)(y * 23 + x) * 4];
            if (inBand)
                EXPECT_EQ(got, (std::array<int, 4>{1, 2, 3, 255})) << x << "," << y;
            else
                EXPECT_EQ(got, (std::array<int, 4>{old[0], old[1], old[2], old[3]})) << x << "," << y;
        }
}

// The hand-over reads and writes only the rectangle it is given.
TEST(Render, HandOverTouchesOnlyItsRectangle)
{
    constexpr int kW = 11, kH = 6;
    std::vector<uint32_t> argb(kW * kH);
    // Each pixel gets its own colour, so a value copied from the wrong place shows. Pixel 5 is
    // 0x80056937 and must come out as the bytes 5, 105, 55, 128. The largest value is 65 + 100 =
    // 165, so no channel spills into the next.
    for (int i = 0; i < kW * kH; ++i)
        argb[(size_t)i] = 0x80000000u | (uint32_t(i) << 16) | (uint32_t(i + 100) << 8) | uint32_t(i + 50);
    // Widths 1 to 9 (a word of four, a tail, both) at a few starting columns.
    for (int x0 : {0, 1, 3})
        for (int w = 1; x0 + w <= kW && w <= 9; ++w) {
            // The filler marks bytes that were not written. No copied pixel can look like it,
            // because their alpha is 0x80.
            std::vector<uint8_t> rgba(kW * kH * 4, 0xEE);
            // The right and bottom ends are exclusive: rows 1 to 3 and columns x0 to x0 + w - 1
            // are copied. Strides are in bytes.
            CopyArgbToRgba(reinterpret_cast<const uint8_t*>(argb.data()), kW * 4, rgba.data(), kW * 4, x0, 1, x0 + w, 4);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const uint8_t* p = &rgba[(size_t)(y * kW + x) * 4];
                    const std::array<int, 4> got{p[0], p[1], p[2], p[3]};
                    const int i = y * kW + x;
                    if (x >= x0 && x < x0 + w && y >= 1 && y < 4)
                        ASSERT_EQ(got, (std::array<int, 4>{i & 255, (i + 100) & 255, (i + 50) & 255, 0x80}))
                            << x0 << "+" << w << " at " << x << "," << y;
                    else
                        ASSERT_EQ(got, (std::array<int, 4>{0xEE, 0xEE, 0xEE, 0xEE}))
                            << x0 << "+" << w << " at " << x << "," << y;
                }
        }
}

TEST(Render, RemovingAViewClearsWhereItWas)
{
    uiharness::UiHarness h(200, 100);
    auto a = make<View>(Rect{10, 10, 50, 50});
    a->setBackgroundColor(Color::red());
    h.showView(a);
    // Shows that the view was really drawn, so that the clear pixel after its removal means
    // something.
    EXPECT_EQ(h.pixelAt(30, 30)[3], 255);
    a->removeFromSuperview();
    EXPECT_EQ(h.pixelAt(30, 30)[3], 0);
}

TEST(Render, HiddenTransparentAndClippedContentIsNotDrawn)
{
    uiharness::UiHarness h(200, 100);
    auto hidden = make<View>(Rect{0, 0, 20, 20});
    hidden->setBackgroundColor(Color::red());
    hidden->setHidden(true);
    auto clear = make<View>(Rect{30, 0, 20, 20});
    clear->setBackgroundColor(Color::red());
    clear->setAlpha(0);
    auto clip = make<View>(Rect{60, 0, 20, 20});
    clip->setClipsToBounds(true);
    // In the window this view spans 70 to 110 across and 10 to 50 down, but its parent ends at 80
    // and 20. So (75, 15) shows and (85, 25), inside this view, is cut off.
    auto inner = make<View>(Rect{10, 10, 40, 40});
    inner->setBackgroundColor(Color::red());
    clip->addSubview(inner);
    h.showView(hidden);
    h.showView(clear);
    h.showView(clip);
    EXPECT_EQ(h.pixelAt(10, 10)[3], 0);
    EXPECT_EQ(h.pixelAt(40, 10)[3], 0);
    EXPECT_EQ(h.pixelAt(75, 15)[3], 255);
    EXPECT_EQ(h.pixelAt(85, 25)[3], 0) << "clipped by the parent";
}

TEST(Render, HalfAlphaBlendsAndCornersAreRounded)
{
    uiharness::UiHarness h(200, 100);
    auto v = make<View>(Rect{0, 0, 100, 100});
    v->setBackgroundColor(Color::white());
    v->layer().setCornerRadius(30);
    v->setAlpha(0.5);
    h.showView(v);
    auto center = h.pixelAt(50, 50);
    // Half of 255 is 127.5; the tolerance leaves room for rounding.
    EXPECT_NEAR(center[3], 128, 2);
    // The corner's circle has its centre at (30, 30), and (1, 1) is about 41 away, well beyond the
    // radius of 30.
    EXPECT_EQ(h.pixelAt(1, 1)[3], 0) << "outside the rounded corner";
}

TEST(Render, AMissingAssetDrawsAVisiblePlaceholder)
{
    uiharness::UiHarness h(100, 100);
    // An unknown name still gives an image object, marked as missing, which can be set on a view
    // like any other.
    auto img = Image::named("no_such_image_anywhere");
    EXPECT_TRUE(img->isMissing());
    auto v = make<ImageView>(Rect{0, 0, 40, 40});
    v->setImage(img);
    h.showView(v);
    // The middle of the left edge must be nearly opaque and strong in red and blue; green is not
    // checked.
    auto edge = h.pixelAt(0, 20);
    EXPECT_GT(edge[3], 200);
    EXPECT_GT(edge[0], 200);
    EXPECT_GT(edge[2], 200);
}

TEST(Render, BitmapsAreCheckedAgainstTheirSize)
{
    // Exactly the 64 bytes that a 4 by 4 image needs. One byte less, a zero or negative width, or
    // a width that needs far more data must each give null.
    std::vector<uint8_t> px(4 * 4 * 4, 255);
    EXPECT_NE(Image::fromRGBA(4, 4, px.data(), px.size()), nullptr);
    EXPECT_EQ(Image::fromRGBA(4, 4, px.data(), px.size() - 1), nullptr);
    EXPECT_EQ(Image::fromRGBA(0, 4, px.data(), px.size()), nullptr);
    EXPECT_EQ(Image::fromRGBA(-4, 4, px.data(), px.size()), nullptr);
    EXPECT_EQ(Image::fromRGBA(100000, 4, px.data(), px.size()), nullptr);
}

TEST(Render, AYFlipTurnsTheViewUpsideDown)
{
    uiharness::UiHarness h(100, 100);
    auto v = make<View>(Rect{0, 0, 100, 100});
    auto top = make<View>(Rect{0, 0, 100, 20});
    top->setBackgroundColor(Color::red());
    v->addSubview(top);
    // Half a turn about the x axis mirrors the view top to bottom around its middle, so the strip
    // at 0 to 20 lands at 80 to 100.
    v->layer().setTransform(Transform3D::rotation(M_PI, 1, 0, 0));
    h.showView(v);
    EXPECT_EQ(h.pixelAt(50, 5)[3], 0);
    EXPECT_EQ(h.pixelAt(50, 95)[0], 255);
}

TEST(Render, ShadowsDrawOutsideTheView)
{
    uiharness::UiHarness h(200, 100);
    auto v = make<View>(Rect{50, 20, 60, 40});
    v->setBackgroundColor(Color::white());
    v->layer().setShadowOpacity(1);
    v->layer().setShadowRadius(4);
    v->layer().setShadowOffset({0, 10});
    h.showView(v);
    // The view ends at y = 60 and its shadow, moved down by 10, at 70 before blurring, so 64 hits
    // the shadow alone. Above, the shadow starts at 30, too low to reach y = 10.
    EXPECT_GT(h.pixelAt(80, 64)[3], 100) << "shadow below the view";
    EXPECT_EQ(h.pixelAt(80, 10)[3], 0) << "no shadow above";
}

// A shape layer left without a frame (as the app's connection lines are) draws its path
// wherever the path runs: a redraw of part of the window draws it there, a new path
// clears the old one, a removed layer leaves nothing behind.
TEST(Render, AShapeWithNoFrameIsRedrawnWherePartOfTheWindowChanges)
{
    uiharness::UiHarness h(200, 100);
    auto host = make<View>(Rect{0, 0, 200, 100});
    auto patch = make<View>(Rect{150, 30, 40, 40});
    patch->setBackgroundColor(Color::white());
    host->addSubview(patch);
    h.showView(host);
    auto line = std::make_shared<ShapeLayer>();
    BezierPath p;
    p.moveTo({10, 50});
    p.lineTo({180, 50});
    line->setPath(p);
    line->setStrokeColor(Color::red());
    line->setFillColor(std::nullopt);
    line->setLineWidth(6);
    // Added after the patch, so the line lies above it. At a width of 6 it covers y from 47 to 53.
    host->layer().addSublayer(line);
    auto rgba = [&](double x, double y) {
        auto q = h.pixelAt(x, y);
        return std::array<int, 4>{q[0], q[1], q[2], q[3]};
    };
    const std::array<int, 4> red{255, 0, 0, 255}, white{255, 255, 255, 255}, clear{0, 0, 0, 0};
    EXPECT_EQ(rgba(20, 50), red);
    EXPECT_EQ(rgba(170, 50), red);

    patch->setBackgroundColor(Color::black());  // damages only the patch
    EXPECT_EQ(rgba(170, 50), red) << "over the redrawn patch";
    // (170, 40) is in the patch but off the line, so it shows that the patch itself was redrawn.
    EXPECT_EQ(rgba(170, 40), (std::array<int, 4>{0, 0, 0, 255}));

    // The new path runs below the patch, which ends at y = 70, so (170, 50) must now show the bare
    // patch.
    BezierPath lower;
    lower.moveTo({10, 80});
    lower.lineTo({180, 80});
    line->setPath(lower);
    EXPECT_EQ(rgba(20, 50), clear) << "old path cleared";
    EXPECT_EQ(rgba(170, 50), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_EQ(rgba(20, 80), red);

    patch->setBackgroundColor(Color::white());
    line->removeFromSuperlayer();
    EXPECT_EQ(rgba(20, 80), clear) << "removed line cleared";
    EXPECT_EQ(rgba(170, 50), white);
}

// A slanted line that runs into a part of the window that changes: the partial redraw there
// gives the pixels a whole frame gives (cut at the redrawn part's side, the line's edge in
// the rows it crossed there came out a shade off).
TEST(Render, APartialRedrawDrawsALineRunningIntoItAsAWholeFrameDoes)
{
    // The fractional ends give the lines soft edges, where small differences show. The first two
    // enter the patch from the left and end near or below its lower part or inside it; the third
    // also leaves it on the right.
    const struct {
        const char* name;
        Point from, to;
    } lines[] = {
        {"steep", {60.3, 5.2}, {163.7, 92.9}},
        {"shallow", {7.1, 20.4}, {171.6, 61.3}},
        {"through", {12.6, 88.2}, {196.4, 14.9}},
    };
    for (const auto& c : lines) {
        SCOPED_TRACE(c.name);
        uiharness::UiHarness h(200, 100);
        auto host = make<View>(Rect{0, 0, 200, 100});
        host->setBackgroundColor(Color::rgb(20, 30, 40));
        auto patch = make<View>(Rect{150.3, 10.6, 40, 80});
        patch->setBackgroundColor(Color::white());
        host->addSubview(patch);
        h.showView(host);
        auto line = std::make_shared<ShapeLayer>();
        BezierPath p;
        p.moveTo(c.from);
        p.lineTo(c.to);
        line->setPath(p);
        line->setStrokeColor(Color::rgb(63, 91, 188));
        line->setFillColor(std::nullopt);
        line->setLineWidth(5);
        host->layer().addSublayer(line);
        Window& w = h.window();
        // A whole frame first uses up the damage from building the scene, so the next render
        // covers the patch's change alone.
        w.setNeedsFullRedraw();
        w.render();
        patch->setBackgroundColor(Color::black());  // damages only the patch
        const PixelRect redrawn = w.render();
        ASSERT_FALSE(redrawn.empty());
        // The patch starts at x = 150.3; a redraw from column 0 could be a whole frame, and the
        // comparison would then prove nothing.
        ASSERT_GT(redrawn.x, 0) << "a partial redraw";
        const size_t bytes = size_t(w.pixelWidth()) * size_t(w.pixelHeight()) * 4;
        // Kept as a copy, because the full redraw below writes over the window's pixels.
        const std::vector<uint8_t> partial(w.pixels(), w.pixels() + bytes);
        w.setNeedsFullRedraw();
        w.render();
        size_t differing = 0;
        // Counts differing bytes, one for each channel, over the whole window; not even a
        // difference of one shade is allowed.
        for (size_t i = 0; i < bytes; ++i)
            differing += partial[i] != w.pixels()[i];
        EXPECT_EQ(differing, 0u);
    }
}
