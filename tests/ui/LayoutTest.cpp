/*
 * Checks constraint layout, autoresizing and layout passes on small view trees built in code,
 * mostly by comparing frames with values worked out by hand. A typical test builds a host with a
 * fixed frame, adds subviews, activates constraints on them and calls layoutIfNeeded; frames are
 * read only after that call, since changing a constant or a constraint's active state takes effect
 * in the next pass. The later tests look at the passes themselves: views that append their names
 * to a shared log show which were laid out, in what order and how often. Those logs are cleared
 * after the first layout, so that only the work under test is left in them. Two tests use the UI
 * harness, one to step animation time and one to resize a window.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tools/uiharness/UiHarness.h"

using namespace ui;

namespace {
// Turns off the translation of the autoresizing mask, so the frame comes from the constraints a
// test activates and not from the mask. The view is given its parent here because activation needs
// a common ancestor: constraints made on the result can be activated at once. Both the parent and
// the caller hold the view.
std::shared_ptr<View> constrained(View& parent)
{
    auto v = make<View>();
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent.addSubview(v);
    return v;
}
}  // namespace

// Follows a chain from host to a to b. Width of a is 0.464 * 200 = 92.8, and centring it on 100
// puts its left at 100 - 46.4 = 53.6. Its top is 13 and its height 0.35 * 100 = 35, so its bottom
// is 48, and the constant -5 lifts the top of b to 43.
TEST(Layout, AnchorsWithMultiplierAndConstantPlaceViews)
{
    auto host = make<View>(Rect{0, 0, 200, 100});
    auto a = constrained(*host);
    LayoutConstraint::activate({a->centerXAnchor().equalTo(host->centerXAnchor()),
                                a->topAnchor().equalTo(host->topAnchor(), 13),
                                a->widthAnchor().equalTo(host->widthAnchor(), 0.464, 0),
                                a->heightAnchor().equalTo(host->heightAnchor(), 0.35, 0)});
    auto b = constrained(*host);
    LayoutConstraint::activate({b->leadingAnchor().equalTo(a->leadingAnchor()), b->topAnchor().equalTo(a->bottomAnchor(), -5),
                                b->widthAnchor().equalTo(a->widthAnchor()), b->heightAnchor().equalToConstant(25)});
    host->layoutIfNeeded();
    EXPECT_NEAR(a->frame().width(), 92.8, 1e-6);
    EXPECT_NEAR(a->frame().height(), 35, 1e-6);
    EXPECT_NEAR(a->frame().x(), 53.6, 1e-6);
    EXPECT_NEAR(a->frame().y(), 13, 1e-6);
    EXPECT_NEAR(b->frame().y(), 43, 1e-6);
    EXPECT_NEAR(b->frame().height(), 25, 1e-6);
}

TEST(Layout, InequalitiesAndPrioritiesDecideBetweenWishes)
{
    auto host = make<View>(Rect{0, 0, 300, 100});
    auto v = constrained(*host);
    // This is the one constraint here with a lowered priority, so it is the one that can go unmet.
    // The others keep the default and are required.
    auto wish = v->widthAnchor().equalToConstant(500);
    wish->setPriority(750);
    // Left is held at 0 and right at no more than 300 - 20 = 280, so a wish of 500 gets 280. Once
    // the wish drops to 100 the bound has slack and the wish is met exactly.
    LayoutConstraint::activate({v->leftAnchor().equalTo(host->leftAnchor()), v->topAnchor().equalTo(host->topAnchor()),
                                v->heightAnchor().equalToConstant(10), wish,
                                v->rightAnchor().lessThanOrEqualTo(host->rightAnchor(), -20)});
    host->layoutIfNeeded();
    EXPECT_NEAR(v->frame().width(), 280, 1e-6) << "the required bound wins over the wish";
    wish->setConstant(100);
    host->layoutIfNeeded();
    EXPECT_NEAR(v->frame().width(), 100, 1e-6);
}

TEST(Layout, DeactivatedConstraintsStopApplying)
{
    auto host = make<View>(Rect{0, 0, 300, 100});
    auto v = constrained(*host);
    // Both constraints hold the same edge, at 10 and at 200, so they could not both be met. Only
    // one is active at each layout, and creating the second without activating it must have no
    // effect on the first pass.
    auto left = v->leftAnchor().equalTo(host->leftAnchor(), 10);
    auto right = v->leftAnchor().equalTo(host->leftAnchor(), 200);
    LayoutConstraint::activate({left, v->topAnchor().equalTo(host->topAnchor()), v->widthAnchor().equalToConstant(20),
                                v->heightAnchor().equalToConstant(20)});
    host->layoutIfNeeded();
    EXPECT_EQ(v->frame().x(), 10);
    left->setActive(false);
    right->setActive(true);
    host->layoutIfNeeded();
    EXPECT_EQ(v->frame().x(), 200);
    EXPECT_FALSE(left->isActive());
}

// What decides is whether a constraint crosses the edge of the removed subtree. The one from v to
// host does and is deactivated; the one from inner to v has both ends inside the subtree and stays
// active. No layout pass is needed for this, as the removal itself does it.
TEST(Layout, RemovingAViewDropsItsConstraintsToTheOutside)
{
    auto host = make<View>(Rect{0, 0, 300, 100});
    auto v = constrained(*host);
    auto inner = constrained(*v);
    auto outside = v->leftAnchor().equalTo(host->leftAnchor(), 10);
    auto within = inner->widthAnchor().equalTo(v->widthAnchor());
    LayoutConstraint::activate({outside, within});
    v->removeFromSuperview();
    EXPECT_FALSE(outside->isActive());
    EXPECT_TRUE(within->isActive());
}

// A screen keeps a constraint to change its constant later; the views may go first.
TEST(Layout, AKeptConstraintOutlivesTheViewsItNoLongerHolds)
{
    // A constraint can become inactive in two ways, by its view leaving the tree or by an explicit
    // call. Both must leave it detached from its items, because the lines below let go of the
    // views first and then still use the constraint.
    for (bool byRemoval : {true, false}) {
        auto host = make<View>(Rect{0, 0, 300, 100});
        auto v = constrained(*host);
        auto kept = v->centerYAnchor().equalTo(host->centerYAnchor(), -10);
        kept->setActive(true);
        if (byRemoval)
            v->removeFromSuperview();
        else
            kept->setActive(false);
        EXPECT_FALSE(kept->isActive());
        v.reset();
        host.reset();
        kept->setConstant(-100);  // an inactive constraint never reaches its items
        kept.reset();             // nor does its end
    }
}

// The two views have no superview in common, so there is no tree that could hold the constraint.
// The refusal shows only in isActive afterwards, so a caller that needs the constraint has to
// check it.
TEST(Layout, ActivationWithoutACommonAncestorIsRefused)
{
    auto a = make<View>();
    auto b = make<View>();
    auto c = a->leftAnchor().equalTo(b->leftAnchor());
    c->setActive(true);
    EXPECT_FALSE(c->isActive());
}

TEST(Layout, ConflictingRequiredConstraintsAreLoggedAndLayoutGoesOn)
{
    auto host = make<View>(Rect{0, 0, 300, 100});
    auto v = constrained(*host);
    LayoutConstraint::activate({v->widthAnchor().equalToConstant(100), v->widthAnchor().equalToConstant(50),
                                v->leftAnchor().equalTo(host->leftAnchor()), v->topAnchor().equalTo(host->topAnchor()),
                                v->heightAnchor().equalToConstant(10)});
    host->layoutIfNeeded();
    double w = v->frame().width();
    // Any width from 50 to 100 is accepted: this test asks only that the conflict does not stop
    // the layout, not which of the two constraints gives way.
    EXPECT_TRUE(w == 100 || w == 50 || (w > 50 && w < 100));
}

TEST(Layout, IntrinsicSizeFillsWhatConstraintsLeaveOpen)
{
    auto host = make<View>(Rect{0, 0, 300, 100});
    auto label = make<Label>();
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setText("Уровень");
    label->setFont(Font::named("Montserrat-Bold", 15));
    host->addSubview(label);
    // Only the position is constrained. Width and height are left open, and the label's own
    // measured size has to fill them.
    LayoutConstraint::activate({label->leftAnchor().equalTo(host->leftAnchor()), label->topAnchor().equalTo(host->topAnchor())});
    host->layoutIfNeeded();
    Size s = label->intrinsicContentSize();
    // Guards the comparisons below: if the text measured as nothing, an empty frame would equal an
    // empty size and the test would prove little.
    EXPECT_GT(s.width, 40);
    EXPECT_EQ(label->frame().width(), s.width);
    EXPECT_EQ(label->frame().height(), s.height);
}

// The box has no superview and no size of its own, so its size follows from the chain through its
// content: 5 + 40 + 5 = 50 wide and 5 + 30 + 5 = 40 high. The right and bottom constants are
// negative because those insets run back from the box's far edges.
TEST(Layout, FittingSizeFollowsTheContent)
{
    auto box = make<View>();
    auto inner = constrained(*box);
    LayoutConstraint::activate({inner->topAnchor().equalTo(box->topAnchor(), 5), inner->leftAnchor().equalTo(box->leftAnchor(), 5),
                                inner->rightAnchor().equalTo(box->rightAnchor(), -5),
                                inner->bottomAnchor().equalTo(box->bottomAnchor(), -5), inner->widthAnchor().equalToConstant(40),
                                inner->heightAnchor().equalToConstant(30)});
    Size s = box->systemLayoutSizeFitting({0, 0});
    EXPECT_NEAR(s.width, 50, 1e-6);
    EXPECT_NEAR(s.height, 40, 1e-6);
}

TEST(Layout, AutoresizingFollowsTheSuperviewSize)
{
    auto host = make<View>(Rect{0, 0, 100, 100});
    auto fill = make<View>(Rect{10, 10, 80, 80});
    fill->setAutoresizingMask(kFlexibleWidth | kFlexibleHeight);
    auto pinned = make<View>(Rect{80, 80, 10, 10});
    pinned->setAutoresizingMask(kFlexibleLeftMargin | kFlexibleTopMargin);
    host->addSubview(fill);
    host->addSubview(pinned);
    // The host grows by 100 in width and 50 in height. With flexible sizes the growth goes into
    // the size, 80 + 100 by 80 + 50; with flexible left and top margins it goes into the origin
    // instead, and the size stays 10 by 10.
    host->setFrame({0, 0, 200, 150});
    EXPECT_EQ(fill->frame(), Rect(10, 10, 180, 130));
    EXPECT_EQ(pinned->frame(), Rect(180, 130, 10, 10));
}

// What the subview is when its superview grows decides, whatever it was when added.
TEST(Layout, AutoresizingFollowsTheMaskAndModeTheSubviewHasNow)
{
    // The change runs after the subview was added and before the host grows. The flag tells
    // whether the subview should take part in that growth.
    struct Case {
        const char* name;
        std::function<void(View& host, View& sub, View& other)> change;
        bool resized;
    };
    const Case cases[] = {
        {"mask set after adding", [](View&, View& s, View&) { s.setAutoresizingMask(kFlexibleWidth); }, true},
        {"mask cleared after adding",
         [](View&, View& s, View&) {
             s.setAutoresizingMask(kFlexibleWidth);
             s.setAutoresizingMask(kResizeNone);
         },
         false},
        {"laid out by constraints after adding",
         [](View&, View& s, View&) {
             s.setAutoresizingMask(kFlexibleWidth);
             s.setTranslatesAutoresizingMaskIntoConstraints(false);
         },
         false},
        {"back to its mask",
         [](View&, View& s, View&) {
             s.setAutoresizingMask(kFlexibleWidth);
             s.setTranslatesAutoresizingMaskIntoConstraints(false);
             s.setTranslatesAutoresizingMaskIntoConstraints(true);
         },
         true},
        {"moved to another superview",
         [](View&, View& s, View& other) {
             s.setAutoresizingMask(kFlexibleWidth);
             // The change gets a plain reference, while addSubview takes shared ownership;
             // shared_from_this joins the ownership the test already has instead of starting a
             // second one.
             other.addSubview(s.shared_from_this());
         },
         false},
        {"removed and added again",
         [](View& h, View& s, View&) {
             s.setAutoresizingMask(kFlexibleWidth);
             s.removeFromSuperview();
             h.addSubview(s.shared_from_this());
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = make<View>(Rect{0, 0, 100, 100});
        auto other = make<View>(Rect{0, 0, 100, 100});
        auto sub = make<View>(Rect{10, 10, 80, 80});
        host->addSubview(sub);
        c.change(*host, *sub, *other);
        // Only the width changes, by 100, so a subview that follows goes from 80 to 180 wide and
        // keeps its height. One that does not follow keeps its whole frame.
        host->setFrame({0, 0, 200, 100});
        EXPECT_EQ(sub->frame(), c.resized ? Rect(10, 10, 180, 80) : Rect(10, 10, 80, 80));
    }
}

TEST(Layout, AnimatedConstantMovesTheViewOverTime)
{
    uiharness::UiHarness h(400, 200);
    auto root = make<View>(Rect{0, 0, 400, 200});
    h.showView(root);
    auto v = constrained(*root);
    auto left = v->leftAnchor().equalTo(root->leftAnchor(), 0);
    LayoutConstraint::activate({left, v->topAnchor().equalTo(root->topAnchor()), v->widthAnchor().equalToConstant(10),
                                v->heightAnchor().equalToConstant(10)});
    // Brings the view to rest at x 0 first, so the animation has a settled start to run from.
    h.settle();
    bool done = false;
    left->setConstant(100);
    // The constant was changed before the block, but the frame changes only when layout runs.
    // Running that layout inside the block is what makes the move animated.
    View::animate(1.0, [&] { root->layoutIfNeeded(); }, [&](bool finished) { done = finished; });
    EXPECT_EQ(v->frame().x(), 100) << "the model value changes at once";
    h.advance(0.5);
    // The layer's position is the view's centre, so half its width of 10 is taken off to get the
    // left edge. The limits 10 and 90 are wide on purpose: they show the view is on its way
    // without depending on the exact timing curve.
    double x = v->layer().presentationValue("position").point.x - 5;
    EXPECT_GT(x, 10);
    EXPECT_LT(x, 90);
    EXPECT_FALSE(done);
    // Brings the total to 1.1 seconds, past the duration of 1.0, so the completion has run and the
    // centre rests at 100 + 5.
    h.advance(0.6);
    EXPECT_TRUE(done);
    EXPECT_NEAR(v->layer().presentationValue("position").point.x, 105, 1e-9);
}

TEST(Layout, SizeClassesComeFromTheWindowSize)
{
    // With a scale of 1, pixels and points are the same, so the sizes here are read as points.
    Window phone(844, 390, 1);
    EXPECT_EQ(phone.windowTraits().vertical, SizeClass::Compact);
    EXPECT_EQ(phone.windowTraits().horizontal, SizeClass::Compact);
    Window big(926, 428, 1);
    EXPECT_EQ(big.windowTraits().horizontal, SizeClass::Regular);
    Window tablet(1180, 820, 1);
    EXPECT_EQ(tablet.windowTraits().vertical, SizeClass::Regular);
    EXPECT_EQ(tablet.windowTraits().horizontal, SizeClass::Regular);
    // Windows at the app's screen scale are phones, however square: 4:3 and near-square ones
    // are 568 points wide (the second 503 tall), 16:9 ones 390 points tall.
    for (const auto& [w, h] : {std::pair{800, 600}, std::pair{700, 620}, std::pair{640, 640}, std::pair{600, 900},
                               std::pair{1280, 720}, std::pair{2732, 2048}}) {
        // Here the sizes are pixels and the scale is derived from them, so a large pixel count
        // alone must not yield a regular size class: 2732 x 2048 is compact both ways, though 1180
        // x 820 at scale 1 is regular both ways.
        Window window(w, h, Window::screenScaleForPixels(w, h));
        EXPECT_EQ(window.windowTraits().vertical, SizeClass::Compact) << w << "x" << h;
        EXPECT_EQ(window.windowTraits().horizontal, SizeClass::Compact) << w << "x" << h;
    }
    // A window tall but phone-wide in points.
    Window narrowTall(568, 503, 1);
    EXPECT_EQ(narrowTall.windowTraits().vertical, SizeClass::Compact);
}

// A screen of 25 views with four constraints each: rows of cards built from chains.
TEST(Layout, SolvesAHundredConstraintScreen)
{
    auto host = make<View>(Rect{0, 0, 1000, 500});
    std::vector<std::shared_ptr<View>> views;
    std::vector<ConstraintRef> list;
    // A view refers only to the host or to views already built: its left neighbour is i - 1 and
    // the one above is i - 5. The first column and first row have no such neighbour and hang on
    // the host, which also keeps the indexes in range.
    for (int i = 0; i < 25; ++i) {
        auto v = constrained(*host);
        int row = i / 5, col = i % 5;
        if (col == 0)
            list.push_back(v->leftAnchor().equalTo(host->leftAnchor(), 10));
        else
            list.push_back(v->leftAnchor().equalTo(views[(size_t)i - 1]->rightAnchor(), 10));
        if (row == 0)
            list.push_back(v->topAnchor().equalTo(host->topAnchor(), 10));
        else
            list.push_back(v->topAnchor().equalTo(views[(size_t)i - 5]->bottomAnchor(), 10));
        list.push_back(v->widthAnchor().equalTo(host->widthAnchor(), 0.18, -2));
        list.push_back(v->heightAnchor().equalTo(v->widthAnchor(), 0.5, 0));
        views.push_back(v);
    }
    ASSERT_EQ(list.size(), 100u);
    LayoutConstraint::activate(list);
    host->layoutIfNeeded();
    const View& last = *views.back();
    // Width is 0.18 * 1000 - 2 = 178 and height half of that, 89. The last view is in row 4,
    // column 4, so its left is 10 + 4 * 188 = 762 and its top 10 + 4 * 99 = 406. An error anywhere
    // along the chains would add up here.
    EXPECT_NEAR(last.frame().width(), 178, 1e-6);
    EXPECT_NEAR(last.frame().x(), 10 + 4 * (178 + 10), 1e-6);
    EXPECT_NEAR(last.frame().y(), 10 + 4 * (89 + 10), 1e-6);
}

namespace {
// A view that logs each of its layout passes by name.
class LoggingView : public View {
public:
    LoggingView(std::string name, std::vector<std::string>* log) : log_(log) { setName(std::move(name)); }
    void layoutSubviews() override
    {
        // The name is logged before the hook runs, so views that the hook causes to be laid out
        // appear after this one in the log.
        View::layoutSubviews();
        log_->push_back(name());
        if (onLayout)
            onLayout();
    }
    std::function<void()> onLayout;

private:
    // Not owned. The log must outlive the view and stay at the same address.
    std::vector<std::string>* log_;
};

// Twenty views c0 ... c19 on a host, c7 with two of its own (c7.0, c7.1), laid out once;
// and a second host to move views to.
struct AskingTree {
    // Declared first so that it is destroyed last: the views below keep its address. For the same
    // reason a tree must not be copied or moved once built.
    std::vector<std::string> log;
    std::shared_ptr<View> host = make<View>(Rect{0, 0, 400, 300});
    std::shared_ptr<View> other = make<View>(Rect{0, 0, 400, 300});
    std::vector<std::shared_ptr<LoggingView>> kids;
    std::vector<std::shared_ptr<LoggingView>> inner;

    AskingTree()
    {
        for (int i = 0; i < 20; ++i) {
            kids.push_back(make<LoggingView>("c" + std::to_string(i), &log));
            kids.back()->setFrame({(double)i * 10, 0, 10, 10});
            host->addSubview(kids.back());
        }
        for (int i = 0; i < 2; ++i) {
            inner.push_back(make<LoggingView>("c7." + std::to_string(i), &log));
            kids[7]->addSubview(inner.back());
        }
        // Settles the requests that building the trees made. Without this the first pass of a case
        // would also log views the case did not ask for.
        host->layoutIfNeeded();
        other->layoutIfNeeded();
        log.clear();
    }
    // Only marks the views, in the order given; nothing is laid out until the caller runs a pass.
    void ask(std::initializer_list<int> which)
    {
        for (int i : which)
            kids[(size_t)i]->setNeedsLayout();
    }
};
}  // namespace

// A layout pass lays out each view that asked for it once, parents before their subviews
// and siblings in subview order, whatever order they asked in; a view that left the tree
// since it asked is laid out by the tree it joined.
TEST(Layout, APassLaysOutTheViewsThatAskedInSubviewOrder)
{
    // The two lists are the names expected in the log from a pass over the first host and then
    // from one over the second.
    struct Case {
        const char* what;
        std::function<void(AskingTree&)> act;
        std::vector<std::string> host, other;
    };
    const std::vector<Case> cases = {
        {"two of twenty, asked backwards", [](AskingTree& t) { t.ask({12, 3, 12}); }, {"c3", "c12"}, {}},
        {"fifteen of twenty, asked backwards",
         [](AskingTree& t) {
             for (int i = 19; i >= 5; --i)
                 t.ask({i});
         },
         {"c5", "c6", "c7", "c8", "c9", "c10", "c11", "c12", "c13", "c14", "c15", "c16", "c17", "c18", "c19"},
         {}},
        {"a subview's subview only", [](AskingTree& t) { t.inner[1]->setNeedsLayout(); }, {"c7.1"}, {}},
        {"a subview after its own subview",
         [](AskingTree& t) {
             // The inner view asks before its superview, yet must come after it. Its sibling c7.1
             // did not ask and must not appear, although its superview is laid out.
             t.inner[0]->setNeedsLayout();
             t.ask({9, 7});
         },
         {"c7", "c7.0", "c9"},
         {}},
        {"brought to the front after asking",
         [](AskingTree& t) {
             // Order is taken from the subviews as they stand when the pass runs, not when they
             // asked. The front is the end of the list, so c2 now comes after c9.
             t.ask({2, 9});
             t.host->bringSubviewToFront(t.kids[2].get());
         },
         {"c9", "c2"},
         {}},
        {"sent to the back after asking",
         [](AskingTree& t) {
             t.ask({5, 10});
             t.host->sendSubviewToBack(t.kids[10].get());
         },
         {"c10", "c5"},
         {}},
        {"moved among its siblings after asking",
         [](AskingTree& t) {
             t.ask({1, 18});
             t.host->insertSubview(t.kids[18], 0);
         },
         {"c18", "c1"},
         {}},
        {"asked while a sibling was laid out",
         [](AskingTree& t) {
             // The requests arrive while the pass is already at c1. c0 stands before c1 among the
             // siblings, so a single walk forward would miss it; both must still be laid out
             // within the same layoutIfNeeded call, c0 before c15.
             t.kids[1]->onLayout = [&t] { t.ask({15, 0}); };
             t.ask({1});
         },
         {"c1", "c0", "c15"},
         {}},
        {"taken out after asking, then added to another tree",
         [](AskingTree& t) {
             // c4 asked but ends up in no tree, so it appears in neither list. c7 did not ask
             // itself, yet the second host lays it out because it has just joined, and the request
             // its subview made earlier travels with it.
             t.ask({4, 11});
             t.inner[0]->setNeedsLayout();
             auto moved = t.kids[7];
             moved->removeFromSuperview();
             t.kids[4]->removeFromSuperview();
             t.other->addSubview(moved);
         },
         {"c11"},
         {"c7", "c7.0"}},
        {"its superview gone after it asked",
         [](AskingTree& t) {
             t.inner[1]->setNeedsLayout();
             t.inner[0]->setNeedsLayout();
             // The subviews stay alive through the inner list after c7 is let go, so their
             // requests outlast the superview they were made under. c7.1 joins the second host and
             // is laid out there; c7.0 joins nothing and is in neither list.
             t.kids[7]->removeFromSuperview();
             t.kids[7].reset();
             t.other->addSubview(t.inner[1]);
         },
         {},
         {"c7.1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, because the changes reorder, remove and release views.
        AskingTree t;
        c.act(t);
        t.host->layoutIfNeeded();
        EXPECT_EQ(t.log, c.host);
        t.log.clear();
        t.other->layoutIfNeeded();
        EXPECT_EQ(t.log, c.other);
        t.log.clear();
        // Neither tree may have a request left over. This catches a view that was laid out but is
        // still marked as asking, which would be laid out again on the next pass.
        t.host->layoutIfNeeded();
        t.other->layoutIfNeeded();
        EXPECT_EQ(t.log, std::vector<std::string>{}) << "laid out again";
    }
}

// A view whose layout sets its label's settings to the ones it has is laid out once: the
// pass asks for no other (else the tree runs pass after pass, and asks again every frame).
TEST(Layout, APassThatSetsALabelAsItIsEndsAtOnce)
{
    struct Case {
        const char* what;
        std::function<void(Label&)> set;
    };
    const std::vector<Case> cases = {
        {"its line count", [](Label& l) { l.setNumberOfLines(l.numberOfLines()); }},
        {"its break mode", [](Label& l) { l.setLineBreakMode(l.lineBreakMode()); }},
        {"its text", [](Label& l) { l.setText(l.text()); }},
        {"two lines wrapped, as it has",
         [](Label& l) {
             // These literals must match the settings given to the label below; with other values
             // the case would be a real change and could rightly ask for another pass.
             l.setNumberOfLines(2);
             l.setLineBreakMode(LineBreakMode::WordWrap);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> log;
        auto host = make<LoggingView>("host", &log);
        host->setFrame({0, 0, 200, 40});
        auto label = make<Label>(Rect{0, 0, 200, 40});
        label->setText("Two words");
        label->setNumberOfLines(2);
        label->setLineBreakMode(LineBreakMode::WordWrap);
        host->addSubview(label);
        host->layoutIfNeeded();  // the wrapped label measured at its width
        log.clear();
        // Set only after the first layout, so the setter runs for the first time inside the pass
        // being checked, at the end of the host's own layout.
        host->onLayout = [&] { c.set(*label); };
        host->setNeedsLayout();
        host->layoutIfNeeded();
        // One entry means one pass over the host. A setter that asked for layout without a change
        // would show up as a second entry, or as a request still pending in the next check.
        EXPECT_EQ(log, std::vector<std::string>{"host"});
        EXPECT_FALSE(host->needsLayout());
        log.clear();
        host->layoutIfNeeded();
        EXPECT_EQ(log, std::vector<std::string>{}) << "laid out again";
    }
}

namespace {

// A strip that places its mark at its middle.
class MarkedStrip : public View {
public:
    // The member initialiser below has already made the mark when this body runs.
    MarkedStrip() { addSubview(mark); }
    void layoutSubviews() override
    {
        View::layoutSubviews();
        // The mark depends on the width at the time of layout, so after a resize it is stale until
        // the strip is laid out again.
        mark->setFrame({bounds().width() / 2, 0, 1, 1});
    }
    std::shared_ptr<View> mark = make<View>();
};

// Sizes the strip to half its width, lays it out there and reads where its mark went (a list
// hung under a header's button).
class StripHolder : public View {
public:
    StripHolder() { addSubview(strip); }
    void layoutSubviews() override
    {
        View::layoutSubviews();
        // The order matters: size first, then layout, then reading. If the nested layoutIfNeeded
        // did nothing because a pass is already running, the mark would still stand at the middle
        // of the old width.
        strip->setFrame({0, 0, bounds().width() / 2, 20});
        strip->layoutIfNeeded();
        markSeen = strip->mark->frame().minX();
    }
    std::shared_ptr<MarkedStrip> strip = make<MarkedStrip>();
    // Starts at a value no mark position here can have, so a holder that was not laid out fails
    // the check.
    double markSeen = -1;
};

}  // namespace

// A view its superview resizes and lays out from inside the tree's pass is laid out there,
// also when the whole tree had asked for layout (a change of the window's scale).
TEST(Layout, AViewLaidOutFromItsSuperviewsLayoutIsLaidOutForItsNewSize)
{
    uiharness::UiHarness h(uiharness::WindowPixels{1280, 720});
    auto holder = make<StripHolder>();
    // Lets the holder follow the root view when the window is resized, which is how the new width
    // reaches the strip.
    holder->setAutoresizingMask(kFlexibleWidth | kFlexibleHeight);
    holder->setFrame(h.root().view().bounds());
    h.showView(holder);
    // Goes to another size and back to the first, so a position left from the previous size fails
    // in either direction.
    for (const uiharness::WindowPixels px : {uiharness::WindowPixels{800, 600}, uiharness::WindowPixels{1280, 720}}) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        h.resizeWindow(px);
        // The strip is half the holder and the mark sits at half the strip: in a window 400 points
        // wide, the strip would be 200 and the mark at 100.
        EXPECT_DOUBLE_EQ(holder->markSeen, h.window().bounds().width() / 4);
    }
}
