/*
 * Checks the pop-up container, the list cells, the settings pop-up and the gradient helper by
 * their resulting frames and styles. The pop-up tests present a controller over a 600 x 400 host
 * and move the harness clock on, because placement and dismissal both take time. The cell tests
 * mostly give a cell a frame, force a layout and compare its subviews. Two snapshots cover the
 * drawn look. The rating cell test changes the shared trait collection and has to put it back.
 */
#include <gtest/gtest.h>

#include "app/shell/ui/ListCells.h"
#include "app/shell/ui/PopupViewController.h"
#include "app/shell/ui/SettingsPopups.h"
#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/InterfaceFile.h"
#include "tools/screenharness/ScreenHarness.h"

using namespace ui;
using Pos = PopupViewController::PopupPosition;

// ---- pop-up container ----

namespace {
// Counts the delegate's calls, so a test can tell one notice from none or from a repeated one.
struct Watcher : PopupViewControllerDelegate {
    int dismissed = 0;
    void popupDidDismissOnOutsideTap(PopupViewController&) override { ++dismissed; }
};

// Builds a view whose size comes from constraints alone: the inner view has a fixed width and
// height and is pinned to all four edges, so the outer view must take the same size.
std::shared_ptr<View> sizedContent(double w, double h)
{
    auto v = make<View>();
    v->setBackgroundColor(Color::white());
    auto inner = make<View>();
    // Left on, the inner view's empty frame would itself be turned into constraints, which would
    // conflict with the pins and the fixed size.
    inner->setTranslatesAutoresizingMaskIntoConstraints(false);
    v->addSubview(inner);
    LayoutConstraint::activate({inner->topAnchor().equalTo(v->topAnchor()), inner->leftAnchor().equalTo(v->leftAnchor()),
                                inner->bottomAnchor().equalTo(v->bottomAnchor()), inner->rightAnchor().equalTo(v->rightAnchor()),
                                inner->widthAnchor().equalToConstant(w), inner->heightAnchor().equalToConstant(h)});
    return v;
}

// The expected frames in the pop-up tests are worked out from this 600 x 400 window.
struct PopupScene {
    uiharness::ScreenHarness h{600, 400};
    std::shared_ptr<ui::ViewController> host = std::make_shared<ui::ViewController>();
    PopupScene() { h.show(host); }
    std::shared_ptr<PopupViewController> present(std::shared_ptr<PopupViewController> p)
    {
        host->present(p, true);
        // Half a second covers the 0.1 s delay before the container is placed as well as the
        // animated presentation.
        h.advance(0.5);
        return p;
    }
};
}  // namespace

TEST(Popup, PlacesSizedContentAfterTheFirstLayoutAndDimsTheScreen)
{
    PopupScene s;
    auto content = make<View>();
    auto p = std::make_shared<PopupViewController>(content, Pos::center(Point{10, -20}), 200.0, 100.0);
    EXPECT_EQ(p->modalPresentationStyle(), ModalPresentationStyle::OverFullScreen);
    EXPECT_EQ(p->modalTransitionStyle(), ModalTransitionStyle::CrossDissolve);
    s.host->present(p, true);
    s.h.settle();
    EXPECT_EQ(p->containerView->superview(), nullptr) << "placed 0.1 s after the first layout";
    s.h.advance(0.5);
    // Centred, the container would start at (600 - 200) / 2 = 200 and (400 - 100) / 2 = 150; the
    // offset of 10, -20 moves it to 210, 130.
    EXPECT_EQ(s.h.frameInWindow(p->containerView.get()), Rect(210, 130, 200, 100));
    EXPECT_EQ(s.h.frameInWindow(content.get()), Rect(210, 130, 200, 100));
    EXPECT_EQ(p->view().backgroundColor(), Color::label().withAlpha(0.2));
    EXPECT_EQ(p->containerView->layer().shadowOpacity(), 0.2);
}

// With no width or height given, nothing else fixes the size, so the container takes the 120 x 80
// of the content's own constraints.
TEST(Popup, WithoutSizesTheContentDecides)
{
    PopupScene s;
    auto p = s.present(std::make_shared<PopupViewController>(sizedContent(120, 80), Pos::topLeft(Point{5, 6}),
                                                             std::nullopt, std::nullopt));
    EXPECT_EQ(s.h.frameInWindow(p->containerView.get()), Rect(5, 6, 120, 80));
}

// Offsets count away from the named edge. For bottom(10), y is 400 - 100 - 10 = 290 and x stays
// centred at 250; for right(10), x is 600 - 100 - 10 = 490. A corner uses both numbers, so
// bottomRight with 5, 10 gives 495, 290.
TEST(Popup, EdgePositionsMoveInwardFromTheirEdge)
{
    struct Case {
        Pos pos;
        Rect expect;
    } cases[] = {
        {Pos::bottom(10), {250, 290, 100, 100}},     {Pos::right(10), {490, 150, 100, 100}},
        {Pos::bottomLeft(Point{5, 10}), {5, 290, 100, 100}}, {Pos::bottomRight(Point{5, 10}), {495, 290, 100, 100}},
        {Pos::topRight(Point{5, 10}), {495, 10, 100, 100}},  {Pos::top(7), {250, 7, 100, 100}},
        {Pos::left(7), {7, 150, 100, 100}},
    };
    for (auto& c : cases) {
        // A fresh scene for each case, so the host has no earlier pop-up still presented.
        PopupScene s;
        auto p = s.present(std::make_shared<PopupViewController>(make<View>(), c.pos, 100.0, 100.0));
        EXPECT_EQ(s.h.frameInWindow(p->containerView.get()), c.expect) << (int)c.pos.kind;
    }
}

TEST(Popup, OffsetFromAViewAddsItsOrigin)
{
    PopupScene s;
    auto anchor = make<View>(Rect{40, 30, 10, 10});
    s.host->view().addSubview(anchor);
    // The top left corner is the anchor's origin plus the offset: 40 + 5 and 30 + 5. The anchor's
    // own size plays no part.
    auto p = s.present(std::make_shared<PopupViewController>(make<View>(), Pos::offsetFromView(Point{5, 5}, anchor), 50.0, 50.0));
    EXPECT_EQ(s.h.frameInWindow(p->containerView.get()), Rect(45, 35, 50, 50));
}

// The centred container covers x 200 to 400 and y 150 to 250, so 300, 200 is inside it and 20, 20
// is outside.
TEST(Popup, TapOutsideDismissesAndTellsTheDelegateTapInsideDoesNot)
{
    PopupScene s;
    auto watcher = std::make_shared<Watcher>();
    auto p = std::make_shared<PopupViewController>(make<View>(), Pos::center(), 200.0, 100.0);
    p->delegate = watcher;
    s.present(p);
    s.h.tapAt({300, 200});
    s.h.advance(0.5);
    EXPECT_EQ(s.host->presentedViewController(), p.get()) << "a tap on the content keeps it";
    s.h.tapAt({20, 20});
    EXPECT_EQ(watcher->dismissed, 0) << "the delegate hears after the dismissal has finished";
    s.h.advance(0.5);
    EXPECT_EQ(watcher->dismissed, 1);
    EXPECT_EQ(s.host->presentedViewController(), nullptr);
}

TEST(Popup, NoTapDismissesWhenOutsideTapsAreOff)
{
    PopupScene s;
    auto watcher = std::make_shared<Watcher>();
    auto p = std::make_shared<PopupViewController>(make<View>(), Pos::center(), 200.0, 100.0);
    p->canTapOutsideToDismiss = false;
    p->delegate = watcher;
    s.present(p);
    s.h.tapAt({20, 20});
    // Waits longer than a dismissal takes in the test above, so a late one would still be noticed.
    s.h.advance(1);
    EXPECT_EQ(s.host->presentedViewController(), p.get());
    EXPECT_EQ(watcher->dismissed, 0);
}

// A radius needs clipping to show on the content, but clipping stays off without one, so that
// content which draws past its bounds is not cut.
TEST(Popup, CornerRadiusClipsTheContentOnlyWhenSet)
{
    PopupScene s;
    auto plain = make<View>();
    s.present(std::make_shared<PopupViewController>(plain, Pos::center(), 50.0, 50.0));
    EXPECT_FALSE(plain->clipsToBounds());
    PopupScene r;
    auto rounded = make<View>();
    auto p = std::make_shared<PopupViewController>(rounded, Pos::center(), 50.0, 50.0);
    // The radius is set before the pop-up is presented, so it is known by the time the content is
    // placed.
    p->cornerRadius = 12;
    r.present(p);
    EXPECT_TRUE(rounded->clipsToBounds());
    EXPECT_EQ(rounded->layer().cornerRadius(), 12);
}

// Given a controller instead of a view, the pop-up adopts it as a child and uses that controller's
// view as its content.
TEST(Popup, AContentControllerBecomesAChild)
{
    PopupScene s;
    auto content = std::make_shared<ui::ViewController>();
    auto p = s.present(std::make_shared<PopupViewController>(content, Pos::center(), 100.0, 60.0));
    EXPECT_EQ(content->parent(), p.get());
    EXPECT_EQ(p->contentView, content->viewRef());
}

// ---- list cells ----

TEST(ColorCell, ReuseHidesAndClearsThePriceAndResetsTheBorder)
{
    // The cell is first put into a used state, with a visible price and a white border, so that
    // the checks prove a reset and not just the initial values.
    auto c = make<ColorCell>();
    c->priceColorLabel->setText("1 000 ₽");
    c->priceColorLabel->setHidden(false);
    c->colorView->layer().setBorderColor(Color::white());
    c->prepareForReuse();
    EXPECT_TRUE(c->priceColorLabel->isHidden());
    EXPECT_EQ(c->priceColorLabel->text(), "");
    EXPECT_EQ(c->colorView->layer().borderColor(), Color::rgb(77, 88, 119));
    c->setFrame({0, 0, 150, 50});
    c->layoutIfNeeded();
    // In a 150 x 50 cell the swatch is a 40 point square with 5 points above and below. The price
    // starts 5 points after it, at 45, and its 20 point height is centred: (50 - 20) / 2 = 15.
    EXPECT_EQ(c->colorView->frame(), Rect(0, 5, 40, 40));
    EXPECT_EQ(c->priceColorLabel->frame(), Rect(45, 15, 100, 20));
    EXPECT_EQ(c->layer().cornerRadius(), 3);
}

// The title is written by configure(), so a changed number shows only after another call. A cell
// whose number was never set shows 0.
TEST(PinCodeCell, ShowsItsNumberAsTheTitle)
{
    uiharness::ScreenHarness h;
    auto c = make<PinCodeCollectionCell>();
    c->configure();
    EXPECT_EQ(c->numberButton->titleForState(kStateNormal), "0");
    c->number = 7;
    c->configure();
    EXPECT_EQ(c->numberButton->titleForState(kStateNormal), "7");
    EXPECT_EQ(c->numberButton->titleColorForState(kStateNormal), Color::rgb(149, 158, 184));
    EXPECT_TRUE(c->isExclusiveTouch());
    c->setFrame({0, 0, 60, 40});
    c->layoutIfNeeded();
    EXPECT_EQ(c->numberButton->frame(), Rect(0, 0, 60, 40));
}

TEST(RatingCell, RowLayoutAt600By50)
{
    // The trait collection is global. It is set before each cell is made, because the font size is
    // expected to follow the size class: 11 for compact and 17 for regular.
    TraitCollection saved = TraitCollection::current();
    TraitCollection::setCurrent({SizeClass::Compact, SizeClass::Compact, 1});
    auto c = make<RatingCell>("RatingCell");
    c->setFrame({0, 0, 600, 50});
    c->layoutIfNeeded();
    Rect medalBg = c->backgroundMedalView->frame();
    EXPECT_EQ(medalBg.x(), 18);
    // The expected widths are rounded to one decimal, hence the tolerance of 0.05.
    EXPECT_NEAR(medalBg.width(), 62.2, 0.05);
    EXPECT_EQ(medalBg.height(), 40);
    EXPECT_NEAR(c->medalView->frame().width(), 31.7, 0.05);
    EXPECT_NEAR(c->medalView->frame().height(), 31.7, 0.05);
    // The label's bounds are converted to the cell's coordinates, so the check does not depend on
    // which view the label sits in.
    Rect name = c->nameLabel->convertRectTo(c->nameLabel->bounds(), c.get());
    EXPECT_NEAR(name.width(), 266.7, 0.05);
    Rect points = c->pointsLabel->convertRectTo(c->pointsLabel->bounds(), c.get());
    // The points column starts exactly where the name ends and stops 20 points short of the cell's
    // right edge, at 580.
    EXPECT_NEAR(points.x(), name.maxX(), 1e-6);
    EXPECT_NEAR(points.maxX(), 580, 1e-6);
    EXPECT_EQ(c->nameLabel->font().size, 11);
    TraitCollection::setCurrent({SizeClass::Regular, SizeClass::Regular, 1});
    auto tablet = make<RatingCell>("RatingCell");
    EXPECT_EQ(tablet->nameLabel->font().size, 17);
    EXPECT_EQ(tablet->pointsLabel->font().size, 17);
    // The checks above are all EXPECT, which carry on after a failure, so this line is still
    // reached and later tests get their old traits back. An ASSERT before it could skip the
    // restore.
    TraitCollection::setCurrent(saved);
}

TEST(SoundSettingsCell, ComesFromItsInterfaceFileWithTheNickLabel)
{
    uiharness::ScreenHarness h;
    auto cell = SoundSettingsCollectionViewCell::fromInterfaceFile();
    // The label is held weakly by the cell. It is null if the interface file did not connect it,
    // so it is checked before use.
    auto nick = cell->nickLabel.lock();
    ASSERT_NE(nick, nullptr);
    nick->setText("Red_Fox");
    EXPECT_EQ(nick->superview(), cell.get());
}

TEST(ListCells, SnapshotOfCellsInLists)
{
    uiharness::ScreenHarness h(640, 200);
    auto bg = make<View>(Rect{0, 0, 640, 200});
    bg->setBackgroundColor(Color::rgb(28, 30, 42));
    h.showView(bg);
    auto swatch = make<ColorCell>();
    swatch->setFrame({20, 20, 150, 50});
    swatch->colorView->setBackgroundColor(Color::rgb(226, 49, 12));
    swatch->priceColorLabel->setText("25 000 ₽");
    auto key = make<PinCodeCollectionCell>();
    key->number = 5;
    // The number goes in before configure(), which is what copies it into the button's title.
    key->configure();
    key->setFrame({200, 20, 60, 50});
    auto row = make<RatingCell>("RatingCell");
    row->setBackgroundColor(Color::clear());
    row->setFrame({0, 90, 600, 50});
    row->nameLabel->setText("Вася_Пупкин");
    row->pointsLabel->setText("12 345");
    row->medalView->setImage(Image::named("checkboxView"));
    auto sound = SoundSettingsCollectionViewCell::fromInterfaceFile();
    sound->setFrame({300, 20, 260, 44});
    sound->nickLabel.lock()->setText("Red_Fox");
    // The cells are placed side by side without a table: three along the top, with gaps between
    // them, and the rating row below from y 90.
    for (auto v : std::vector<ViewRef>{swatch, key, row, sound})
        bg->addSubview(v);
    auto r = h.snapshot("list_cells");
    EXPECT_TRUE(r.ok) << r.message;
}

// ---- settings pop-up and action panels ----

TEST(PopUpForSettings, StylesItsPanelAndClosesWithoutLeavingAView)
{
    uiharness::ScreenHarness h;
    auto settings = std::make_shared<ui::ViewController>();
    h.show(settings);
    // Adds the pop-up as an embedded child, not as a presented controller: child first, then the
    // frame and the view, then the notice that the move is complete. Settling lets the view
    // appear, which is when the button's gradient is added.
    auto showPopup = [&] {
        auto p = std::make_shared<PopUpForSettings>();
        settings->addChild(p);
        p->view().setFrame(settings->view().bounds());
        settings->view().addSubview(p->viewRef());
        p->didMoveToParent(settings.get());
        h.settle();
        return p;
    };
    auto first = showPopup();
    auto panel = first->mainView.lock();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->layer().borderWidth(), 2.0);
    EXPECT_EQ(panel->layer().cornerRadius(), 12);
    EXPECT_EQ(panel->layer().borderColor(), Color::white(0.5, 1));
    auto apply = first->applyButton.lock();
    ASSERT_NE(apply, nullptr);
    // This must stop the test on failure, because calling back() on an empty list is undefined.
    ASSERT_FALSE(apply->layer().sublayers().empty());
    auto* g = dynamic_cast<GradientLayer*>(apply->layer().sublayers().back().get());
    ASSERT_NE(g, nullptr) << "the gradient is added when the view appears";
    EXPECT_EQ(g->startPoint(), (Point{1.0, 0.5}));
    EXPECT_EQ(g->colors().front(), Color::rgb(255, 99, 24));
    auto snap = h.snapshot("settings_popup");
    EXPECT_TRUE(snap.ok) << snap.message;
    // Cancelling removes only the view; the controller remains among the parent's children.
    // Opening again therefore adds a second child, and the count below makes sure that the first
    // one's view has not stayed behind.
    h.tap(h.findText("Отмена"));
    EXPECT_EQ(h.find("popUpForSettings"), nullptr);
    EXPECT_EQ(first->parent(), settings.get()) << "the controller stays a child";
    auto second = showPopup();
    size_t popups = 0;
    for (auto& v : settings->view().subviews())
        popups += v->name() == "popUpForSettings";
    EXPECT_EQ(popups, 1u);
}

// The gradient is appended last in the sublayer list, which is why back() finds it, yet its z
// position of -1 draws it behind the layer that was there before.
TEST(AddGradientLayer, SizesToTheViewAndSitsBehind)
{
    auto v = make<View>(Rect{0, 0, 100, 40});
    v->layer().addSublayer(std::make_shared<Layer>());
    // Only the start point is passed here. Without its partner it is ignored, so the gradient
    // keeps the default vertical direction from 0.5, 0 to 0.5, 1.
    addGradientLayer(v.get(), {Color::red(), Color::white()}, Point{1, 0.5}, std::nullopt, std::nullopt, GradientType::Axial);
    auto* g = dynamic_cast<GradientLayer*>(v->layer().sublayers().back().get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->frame(), Rect(0, 0, 100, 40));
    EXPECT_EQ(g->zPosition(), -1);
    EXPECT_EQ(g->startPoint(), (Point{0.5, 0})) << "one point alone sets neither";
    EXPECT_EQ(g->endPoint(), (Point{0.5, 1}));
    // With no view the call must simply return; the test passes here by not crashing.
    addGradientLayer(nullptr, {}, std::nullopt, std::nullopt, std::nullopt, GradientType::Axial);
}

