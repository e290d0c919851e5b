/*
 * Checks the app's shared interface pieces: gradient views, styled buttons, blur removal, scroll
 * indicators, small labelled views and closure actions. Layout tests give a view a size, run
 * layoutIfNeeded or the harness's settle, and compare the resulting frames; paint is checked
 * through pixels and a snapshot. Views that need a window are shown through the harness, the rest
 * are laid out on their own. Some classes are also built from interface-file text, because that
 * path sets up less than building in code does.
 */
#include <gtest/gtest.h>

#include "app/shell/ui/ClosureSleeve.h"
#include "app/shell/ui/CustomButtonWithWhiteGradient.h"
#include "app/shell/ui/CustomScrollIndicator.h"
#include "app/shell/ui/CuttedCornerButton.h"
#include "app/shell/ui/GradientView.h"
#include "app/shell/ui/LittleButton.h"
#include "app/shell/ui/RedGradientRoundedButton.h"
#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/VisualEffectView.h"
#include "tools/screenharness/ScreenHarness.h"

using namespace ui;

// ---- gradient views and styled buttons ----

TEST(GradientView, GetsItsDefaultGradientAtTheFirstTraitChange)
{
    uiharness::ScreenHarness h;
    auto g = make<GradientView>(Rect{0, 0, 100, 100});
    EXPECT_TRUE(g->gradientLayer().colors().empty()) << "nothing is written to the layer at construction";
    // Showing the view in a window brings the first trait change, and that is what writes the
    // defaults.
    h.showView(g);
    auto& l = g->gradientLayer();
    EXPECT_EQ(l.colors(), (std::vector<Color>{Color::rgb(0, 0, 0), Color::white()}));
    EXPECT_EQ(l.startPoint(), (Point{1.0, 0.0}));
    EXPECT_EQ(l.endPoint(), (Point{0.8, 0.4}));
    EXPECT_EQ(l.locations(), (std::vector<double>{0.05, 0.95}));
}

TEST(GradientView, SettersWriteTheirPairToTheLayer)
{
    auto g = make<GradientView>();
    // No window here, so the layer starts empty. A setter writes both halves of its pair and fills
    // the other half from the stored value: the end point alone also brings the start point (1,
    // 0).
    g->setEndPoint({0, 1});
    EXPECT_EQ(g->gradientLayer().startPoint(), (Point{1.0, 0.0}));
    EXPECT_EQ(g->gradientLayer().endPoint(), (Point{0, 1}));
    g->setEndLocation(0.7);
    g->setStartLocation(0.2);
    EXPECT_EQ(g->gradientLayer().locations(), (std::vector<double>{0.2, 0.7}));
    g->setStartColor(Color::red());
    EXPECT_EQ(g->gradientLayer().colors(), (std::vector<Color>{Color::red(), Color::white()}));
}

TEST(WhiteGradient, HighlightSitsCentredAtTheTopEdge)
{
    uiharness::ScreenHarness h;
    auto b = make<CustomButtonWithWhiteGradient>();
    b->setFrame({0, 0, 200, 60});
    h.showView(b);
    // The highlight is 55% of the width and 5% of the height: 200 gives 110, centred at (200 -
    // 110) / 2 = 45, and 60 gives 3.
    EXPECT_EQ(b->whiteGradient->frame(), Rect(45, 0, 110, 3));
    EXPECT_FALSE(b->whiteGradient->image()->isMissing());
    auto v = make<CustomViewWithWhiteGradient>();
    v->setFrame({0, 0, 100, 100});
    v->layoutIfNeeded();
    EXPECT_EQ(v->whiteGradient->frame(), Rect(22.5, 0, 55, 5));
    EXPECT_TRUE(InterfaceFile::loadFromText(R"({"objects":[{"class":"CustomButtonWithWhiteGradient"}]})", nullptr).empty())
        << "made in code only";
}

TEST(RedButtons, FilledButtonRunsRedToOrangeWithWhiteCaption)
{
    uiharness::ScreenHarness h(300, 100);
    auto b = make<RedGradientRoundedButton>(10, "Принять", 18);
    b->setFrame({0, 0, 200, 50});
    h.showView(b);
    // Both samples lie 3 or 4 points inside the ends at mid-height, where the rounded corners do
    // not cut in, so they read nearly the pure end colours.
    auto left = h.pixelAt(3, 25), right = h.pixelAt(196, 25);
    EXPECT_NEAR(left[0], 206, 6);
    EXPECT_NEAR(left[1], 14, 8);
    EXPECT_NEAR(right[0], 247, 6);
    EXPECT_NEAR(right[1], 85, 8);
    EXPECT_EQ(h.pixelAt(0.5, 0.5)[3], 0) << "rounded corner";
    int white = 0;
    for (int x = 40; x < 160; ++x) {
        auto p = h.pixelAt(x, 25);
        white += p[0] > 240 && p[1] > 240 && p[2] > 240;
    }
    EXPECT_GT(white, 5) << "the caption is drawn in white";
}

TEST(RedButtons, SnapshotOfTheSharedButtons)
{
    uiharness::ScreenHarness h(420, 200);
    auto bg = make<View>(Rect{0, 0, 420, 200});
    bg->setBackgroundColor(Color::rgb(28, 30, 42));
    h.showView(bg);
    auto filled = make<RedGradientRoundedButton>(12, "Принять", 18);
    filled->setFrame({20, 20, 180, 50});
    auto stroked = make<RedStrokedRoundedButton>("Отмена", 12, 18);
    stroked->setFrame({220, 20, 180, 50});
    auto cut = make<CuttedCornerButton>();
    cut->setFrame({20, 90, 180, 40});
    cut->setTitle("Эконом");
    auto white = make<CustomButtonWithWhiteGradient>();
    white->setFrame({220, 90, 180, 40});
    white->setBackgroundColor(Color::rgb(226, 49, 12));
    white->layer().setCornerRadius(10);
    white->setTitle("Задания");
    auto grad = make<GradientView>(Rect{20, 145, 380, 40});
    for (auto v : std::vector<ViewRef>{filled, stroked, cut, white, grad})
        bg->addSubview(v);
    auto r = h.snapshot("shared_buttons");
    EXPECT_TRUE(r.ok) << r.message;
}

TEST(CuttedCornerButton, CodeAndFileBuildsDiffer)
{
    CuttedCornerButton code;
    EXPECT_EQ(code.backgroundColor(), Color::rgb(0, 0, 0, 0.54));
    EXPECT_EQ(code.layer().cornerRadius(), 5);
    EXPECT_FALSE(code.clipsToBounds());
    // The tag constructor is the interface-file path: it leaves colour and corner radius unset,
    // while the plain constructor sets both.
    CuttedCornerButton file{CuttedCornerButton::FromInterfaceFile{}};
    EXPECT_FALSE(file.backgroundColor());
    EXPECT_EQ(file.layer().cornerRadius(), 0);
}

TEST(RemoveBlurViews, LeavesOnlyTheOtherDirectSubviews)
{
    auto host = make<View>();
    auto label = make<Label>();
    auto blur1 = make<VisualEffectView>();
    auto blur2 = make<VisualEffectView>();
    auto deep = make<VisualEffectView>();
    label->addSubview(deep);
    host->addSubview(label);
    host->addSubview(blur1);
    // Two blur views side by side matter: a loop that erased from the live list while stepping
    // forward would skip the second one.
    host->addSubview(blur2);
    UIView::removeBlurViews(*host);
    ASSERT_EQ(host->subviews().size(), 1u);
    EXPECT_EQ(host->subviews()[0], label);
    EXPECT_EQ(label->subviews().size(), 1u) << "deeper blur views stay";
    // The same blur view that was too deep for the host is a direct subview here, so this call
    // removes it.
    UIView::removeBlurViews(*label);
    EXPECT_TRUE(label->subviews().empty());
}

// ---- scroll indicators ----

namespace {
// A 400 by 300 scroll view at (100, 50) inside a larger host. Pinning puts the track in the scroll
// view's superview, so the scroll view has to be added to the host before an indicator is pinned.
struct IndicatorScene {
    uiharness::ScreenHarness h{600, 400};
    std::shared_ptr<View> host = make<View>(Rect{0, 0, 600, 400});
    std::shared_ptr<ScrollView> scroll = make<ScrollView>(Rect{100, 50, 400, 300});
    IndicatorScene()
    {
        host->addSubview(scroll);
        h.showView(host);
    }
};
}  // namespace

TEST(ScrollIndicator, VerticalFollowsOffsetAndLength)
{
    IndicatorScene s;
    auto ind = make<CustomScrollIndicator>();
    ind->pinRight(*s.scroll, 15);
    s.h.settle();
    EXPECT_EQ(ind->superview(), s.host.get());
    EXPECT_FALSE(s.scroll->showsVerticalScrollIndicator);
    // The offset runs from the scroll view's right edge to the track's right edge: 500 + 15 - 10
    // for the track's width gives x 505.
    EXPECT_EQ(s.h.frameInWindow(ind.get()), Rect(505, 50, 10, 300));
    EXPECT_EQ(ind->scrollElementHeightConstraint->constant(), 40);
    s.scroll->setContentSize({400, 900});
    // Track and visible height are both 300 and the content is 900, so everything scales by a
    // third: length 300 / 3 = 100, offset 300 / 3 = 100, and later -30 / 3 = -10.
    s.scroll->setContentOffset({0, 300});
    ind->update(*s.scroll);
    s.h.settle();
    EXPECT_EQ(ind->scrollElement().frame().y(), 100);
    EXPECT_EQ(ind->scrollElementHeightConstraint->constant(), 100);
    EXPECT_EQ(ind->scrollElement().frame().height(), 100);
    // A pull past the top moves the element above the track (clipped there).
    s.scroll->setContentOffset({0, -30});
    ind->update(*s.scroll);
    s.h.settle();
    EXPECT_EQ(ind->scrollElement().frame().y(), -10);
}

TEST(ScrollIndicator, ContentThatFitsHidesItAndUpdatesNeverShowIt)
{
    IndicatorScene s;
    auto ind = make<CustomScrollIndicator>();
    UIScrollView::pinIndicatorRight(*s.scroll, *ind, 0);
    s.h.settle();
    s.scroll->setContentSize({400, 250});
    UIScrollView::updateCustomScrollIndicator(*s.scroll, *ind);
    EXPECT_TRUE(ind->isHidden());
    // Content that needs scrolling again updates the length, 300 * 300 / 900 = 100, but the
    // indicator stays hidden, so the owner must show it.
    s.scroll->setContentSize({400, 900});
    ind->update(*s.scroll);
    EXPECT_TRUE(ind->isHidden());
    EXPECT_EQ(ind->scrollElementHeightConstraint->constant(), 100);
    auto hiddenOne = make<CustomScrollIndicator>();
    UIScrollView::attachCustomScrollIndicator(*s.scroll, *hiddenOne);
    s.h.settle();
    EXPECT_TRUE(hiddenOne->isHidden());
    EXPECT_EQ(s.h.frameInWindow(hiddenOne.get()), Rect(475, 50, 10, 300));
}

TEST(ScrollIndicator, PinningOperationsPlaceTheTrack)
{
    IndicatorScene s;
    auto left = make<CustomScrollIndicator>();
    left->pinLeft(*s.scroll, -6);
    auto below = make<CustomScrollIndicator>();
    below->pinRightBelowTop(*s.scroll, -5);
    s.h.settle();
    EXPECT_EQ(s.h.frameInWindow(left.get()), Rect(94, 50, 10, 300));
    // Right edge 500 - 5, less the width of 10, gives 485. The top margin of 15 moves the start to
    // 65 and shortens the track from 300 to 285.
    EXPECT_EQ(s.h.frameInWindow(below.get()), Rect(485, 65, 10, 285));
}

TEST(ScrollIndicator, HorizontalFollowsOffsetAndShowsItself)
{
    IndicatorScene s;
    auto ind = make<CustomHorizontalScrollIndicator>();
    ind->attach(*s.scroll, 10);
    s.h.settle();
    EXPECT_EQ(s.h.frameInWindow(ind.get()), Rect(100, 355, 400, 10));
    ind->setHidden(true);
    s.scroll->setContentSize({1600, 300});
    // A quarter of the content is visible, 400 / 1600, so the element is 400 / 4 = 100 wide and
    // sits at 800 / 4 = 200.
    s.scroll->setContentOffset({800, 0});
    ind->updatePosition(*s.scroll);
    s.h.settle();
    EXPECT_FALSE(ind->isHidden());
    EXPECT_EQ(ind->scrollElement().frame().x(), 200);
    EXPECT_EQ(ind->scrollElementWidthConstraint->constant(), 100);
    // Content width is the divisor in that ratio, so zero has to be handled apart: updatePosition
    // keeps the last state and updateSize hides the track.
    s.scroll->setContentSize({0, 300});
    ind->updatePosition(*s.scroll);
    EXPECT_FALSE(ind->isHidden()) << "content width 0: updatePosition changes nothing";
    EXPECT_EQ(ind->scrollElementWidthConstraint->constant(), 100);
    ind->updateSize(*s.scroll);
    EXPECT_TRUE(ind->isHidden());
}

// ---- small buttons, labels and headers ----

TEST(LittleButton, LayoutFollowsTheSizeClassAtConstruction)
{
    TraitCollection saved = TraitCollection::current();
    TraitCollection::setCurrent({SizeClass::Compact, SizeClass::Compact, 1});
    auto compact = make<LittleButton>();
    TraitCollection::setCurrent({SizeClass::Regular, SizeClass::Regular, 1});
    auto regular = make<LittleButton>();
    // Back to compact before layout: if the buttons read the size class while laying out, both
    // would get the same frames.
    TraitCollection::setCurrent({SizeClass::Compact, SizeClass::Compact, 1});
    for (auto* b : {compact.get(), regular.get()}) {
        b->setFrame({0, 0, 200, 100});
        b->layoutIfNeeded();
    }
    EXPECT_EQ(compact->nameLabel->frame(), Rect(53.6, 13, 92.8, 35));
    EXPECT_EQ(compact->priceLabel->frame(), Rect(20, 43, 160, 25));
    EXPECT_EQ(regular->nameLabel->frame(), Rect(53.6, 15, 92.8, 35));
    EXPECT_EQ(regular->priceLabel->frame(), Rect(20, 60, 160, 20));
    EXPECT_EQ(compact->price, 0);
    EXPECT_EQ(compact->backgroundColor(), Color::rgb(0, 0, 0, 0.75));
    // Too short for both lines under the name's margin: the margin gives way, the price
    // ends on the button's bottom.
    auto shortOne = make<LittleButton>();
    shortOne->setFrame({0, 0, 200, 42});
    shortOne->layoutIfNeeded();
    EXPECT_NEAR(shortOne->priceLabel->frame().maxY(), 42, 1e-6);
    // The price line takes 25 from the bottom, so it starts at 17; the name ends 5 lower at 22 and
    // is 42 * 0.35 = 14.7 high, so it starts at 7.3 and not at the compact margin of 13.
    EXPECT_NEAR(shortOne->nameLabel->frame().y(), 42 - 25 + 5 - 42 * 0.35, 1e-6);
    TraitCollection::setCurrent(saved);
}

TEST(ActionButton, LaysOutIconAndNameByProportions)
{
    auto host = make<View>(Rect{0, 0, 400, 400});
    auto b = make<ActionButton>();
    host->addSubview(b);
    LayoutConstraint::activate({b->leftAnchor().equalTo(host->leftAnchor()), b->topAnchor().equalTo(host->topAnchor()),
                                b->widthAnchor().equalToConstant(203), b->heightAnchor().equalToConstant(203)});
    host->layoutIfNeeded();
    Rect n = b->nameLabel->frame(), i = b->iconView->frame();
    EXPECT_NEAR(n.width(), 140, 1e-4);
    EXPECT_NEAR(n.height(), 40, 1e-4);
    EXPECT_NEAR(n.maxY(), 203 - 8.5, 1e-6);
    EXPECT_NEAR(i.width(), 50.75, 1e-6);
    EXPECT_NEAR(i.height(), 80, 1e-4);
    EXPECT_NEAR(i.midY(), 101.5 - 5, 1e-6);
    EXPECT_NEAR(i.midX(), 101.5, 1e-6);
}

TEST(TabTitleTableView, ColumnsAtTheirProportions)
{
    auto t = make<TabTitleTableView>();
    t->setFrame({0, 0, 1000, 40});
    t->layoutIfNeeded();
    EXPECT_EQ(t->idLabel->frame().x(), 25);
    EXPECT_EQ(t->idLabel->frame().maxX(), 125);
    EXPECT_EQ(t->levelLabel->frame().x(), 510);
    EXPECT_EQ(t->levelLabel->frame().maxX(), 910);
    EXPECT_EQ(t->pingLabel->frame().x(), 850);
    EXPECT_EQ(t->pingLabel->frame().maxX(), 980);
    EXPECT_EQ(t->nickLabel->text(), "Ник игрока");
}

TEST(ActivatedLabel, BadgeWithCheckAndText)
{
    auto a = make<ActivatedLabel>();
    a->setFrame({0, 0, 200, 40});
    a->layoutIfNeeded();
    EXPECT_EQ(a->activatedLabel->text(), "Активен");
    // Icon and text are centred on the same line, 6 + 20 = 14 + 12 = 26, and the text starts 6
    // points after the icon ends at 36 + 24 = 60.
    EXPECT_EQ(a->activatedLabel->frame(), Rect(66, 6, 100, 40));
    EXPECT_EQ(a->activatedView->frame(), Rect(36, 14, 24, 24));
    EXPECT_TRUE(InterfaceFile::loadFromText(R"({"objects":[{"class":"ActivatedLabel"}]})", nullptr).empty());
}

TEST(SmallViews, FromInterfaceFilesGetSubviewsButNoLayout)
{
    uiharness::ScreenHarness h;
    auto objects = InterfaceFile::loadFromText(R"({"objects":[{"class":"LittleButton"},{"class":"TabTitleTableView"}]})", nullptr);
    ASSERT_EQ(objects.size(), 2u);
    auto* lb = dynamic_cast<LittleButton*>(objects[0].get());
    ASSERT_NE(lb, nullptr);
    // From a file the label exists as an object but is not added to the button, so it has no
    // superview and gets no layout.
    EXPECT_EQ(lb->nameLabel->superview(), nullptr);
    EXPECT_EQ(lb->price, 0);
    EXPECT_FALSE(lb->backgroundColor());
    auto* tt = dynamic_cast<TabTitleTableView*>(objects[1].get());
    EXPECT_EQ(tt->pingLabel->text(), "Пинг");
    EXPECT_EQ(tt->pingLabel->superview(), nullptr);
}

// ---- closure actions ----

TEST(ClosureActions, EveryRegistrationFiresInOrderAndLivesWithTheControl)
{
    std::vector<int> order;
    auto capture = std::make_shared<int>(1);
    std::weak_ptr<int> watch = capture;
    {
        auto b = make<Button>();
        UIControl::action(*b, kTouchUpInside, [&order, capture] { order.push_back(1); });
        UIControl::action(*b, kTouchUpInside, [&order] { order.push_back(2); });
        UIControl::action(*b, kValueChanged, [&order] { order.push_back(3); });
        // Drops the test's own reference, so from here only the closure stored in the control
        // keeps the value alive and watch can show when it is released.
        capture.reset();
        EXPECT_FALSE(watch.expired()) << "the control keeps the closure alive";
        b->sendActions(kTouchUpInside);
        EXPECT_EQ(order, (std::vector<int>{1, 2}));
    }
    EXPECT_TRUE(watch.expired()) << "destroying the control releases its sleeves";
}

TEST(ClosureActions, ATapRunsTheClosure)
{
    uiharness::ScreenHarness h;
    auto b = make<Button>(Rect{10, 10, 80, 40});
    int taps = 0;
    // The event is passed as the raw mask 64 and not by name; a tap has to fire it.
    UIControl::action(*b, 64, [&] { ++taps; });
    h.showView(b);
    h.tap(b.get());
    EXPECT_EQ(taps, 1);
}
