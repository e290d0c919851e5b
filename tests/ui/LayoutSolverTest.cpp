// The incremental solver on its own, and the layout passes of a view tree against a
// solve from an empty system.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/ui/LayoutInternal.h"
#include "platform/ui/LayoutSolver.h"
#include "platform/ui/View.h"
#include "src/core/DebugLog.h"

using namespace ui;

namespace {

constexpr double kWeak = 1, kMedium = 1000, kStrong = 1e6;
using Rel = LayoutRelation;

// a*x + b*y + c rel 0 (y < 0: one variable).
LinearSolver::ConstraintId Add(LinearSolver& s, int x, double a, int y, double b, double c, Rel rel, double strength,
                               bool required)
{
    LinearSolver::Term t[2] = {{x, a}, {y, b}};
    return s.add(t, y < 0 ? 1 : 2, c, rel, strength, required);
}
// x == value, x >= value, ...
LinearSolver::ConstraintId Pin(LinearSolver& s, int x, Rel rel, double value, double strength = 0,
                               bool required = true)
{
    return Add(s, x, 1, -1, 0, -value, rel, strength, required);
}

}  // namespace

TEST(LayoutSolver, AddRemoveAndMovedConstantsDecideTheSolution)
{
    LinearSolver s;
    enum { x, y };
    Add(s, y, 1, x, -1, -5, Rel::Equal, 0, true);  // y == x + 5
    auto pinX = Pin(s, x, Rel::Equal, 10);
    auto wishY = Pin(s, y, Rel::Equal, 100, kMedium, false);
    EXPECT_NEAR(s.value(y), 15, 1e-9) << "a required constraint wins over a wish";
    s.remove(pinX);
    EXPECT_NEAR(s.value(y), 100, 1e-9) << "with the pin gone the wish decides";
    EXPECT_NEAR(s.value(x), 95, 1e-9);
    ASSERT_TRUE(s.setConstant(wishY, -40));  // y == 40
    EXPECT_NEAR(s.value(x), 35, 1e-9);
    auto floor = Pin(s, y, Rel::GreaterThanOrEqual, 60);
    EXPECT_NEAR(s.value(y), 60, 1e-9) << "a required bound clips the wish";
    ASSERT_TRUE(s.setConstant(floor, -70)) << "a required constant moves in place";
    EXPECT_NEAR(s.value(y), 70, 1e-9);
    EXPECT_NEAR(s.value(x), 65, 1e-9);
    s.remove(floor);
    EXPECT_NEAR(s.value(y), 40, 1e-9);
    EXPECT_EQ(s.constraintCount(), 2u);
}

// A required constant moves in place when the other required constraints allow it, even
// past where the optimum was; one that would break them is not moved: the system keeps the
// old constant and its solution.
TEST(LayoutSolver, ARequiredConstantMovesInPlaceUnlessItWouldConflict)
{
    enum { x, y };
    {
        SCOPED_TRACE("a bound moves past the optimum");
        LinearSolver s;
        auto floor = Pin(s, x, Rel::GreaterThanOrEqual, 10);
        Pin(s, x, Rel::LessThanOrEqual, 30);
        Pin(s, x, Rel::Equal, 20, kWeak, false);
        Add(s, y, 1, x, -2, 0, Rel::Equal, 0, true);  // y == 2x
        EXPECT_NEAR(s.value(x), 20, 1e-9);
        ASSERT_TRUE(s.setConstant(floor, -25));
        EXPECT_NEAR(s.value(x), 25, 1e-9);
        EXPECT_NEAR(s.value(y), 50, 1e-9);
        ASSERT_TRUE(s.setConstant(floor, -5));
        EXPECT_NEAR(s.value(x), 20, 1e-9) << "the wish decides again";
    }
    {
        SCOPED_TRACE("the equality against two pins");
        LinearSolver s;
        auto link = Add(s, y, 1, x, -1, -5, Rel::Equal, 0, true);  // y == x + 5
        Pin(s, x, Rel::Equal, 10);
        auto yPin = Pin(s, y, Rel::Equal, 15);  // redundant: x + 5
        EXPECT_FALSE(s.setConstant(link, -6)) << "y == x + 6 against x == 10, y == 15";
        EXPECT_NEAR(s.value(x), 10, 1e-9);
        EXPECT_NEAR(s.value(y), 15, 1e-9);
        EXPECT_FALSE(s.setConstant(yPin, -16)) << "the redundant pin cannot move alone";
        EXPECT_NEAR(s.value(y), 15, 1e-9);
        s.remove(yPin);
        ASSERT_TRUE(s.setConstant(link, -6));
        EXPECT_NEAR(s.value(y), 16, 1e-9);
    }
    {
        SCOPED_TRACE("a bound against a bound");
        LinearSolver s;
        Pin(s, x, Rel::LessThanOrEqual, 30);
        auto floor = Pin(s, x, Rel::GreaterThanOrEqual, 10);
        Pin(s, x, Rel::Equal, 0, kWeak, false);
        EXPECT_NEAR(s.value(x), 10, 1e-9);
        EXPECT_FALSE(s.setConstant(floor, -40)) << "x >= 40 against x <= 30";
        EXPECT_NEAR(s.value(x), 10, 1e-9);
        ASSERT_TRUE(s.setConstant(floor, -25));
        EXPECT_NEAR(s.value(x), 25, 1e-9);
    }
}

TEST(LayoutSolver, StrongerPreferencesWinAndTheWeakerTakeOverWhenTheyGo)
{
    LinearSolver s;
    enum { w };
    Pin(s, w, Rel::Equal, 10, kWeak, false);
    auto strong = Pin(s, w, Rel::Equal, 20, kStrong, false);
    Pin(s, w, Rel::LessThanOrEqual, 15, kMedium, false);
    EXPECT_NEAR(s.value(w), 20, 1e-9);
    s.setConstant(strong, -30);
    EXPECT_NEAR(s.value(w), 30, 1e-9);
    s.remove(strong);
    EXPECT_NEAR(s.value(w), 10, 1e-9) << "the bound at 15 does not pull below it";
}

// The two ways a required constraint conflicts: its row reduces to a nonzero constant, or
// no feasible basis brings its artificial variable to zero.
TEST(LayoutSolver, ConflictingRequiredConstraintsAreRefusedAndLeaveTheSystemAsItWas)
{
    struct Case {
        const char* name;
        std::function<LinearSolver::ConstraintId(LinearSolver&)> conflicting;
    };
    enum { x, y };
    const Case cases[] = {
        {"equal to another value", [](LinearSolver& s) { return Pin(s, x, Rel::Equal, 20); }},
        {"bound beyond the value", [](LinearSolver& s) { return Pin(s, x, Rel::GreaterThanOrEqual, 11); }},
        {"through another variable",
         [](LinearSolver& s) { return Add(s, y, 1, x, -1, -1, Rel::LessThanOrEqual, 0, true); }},  // y <= x - 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinearSolver s;
        auto pin = Pin(s, x, Rel::Equal, 10);
        Pin(s, y, Rel::GreaterThanOrEqual, 12);
        Pin(s, y, Rel::Equal, 50, kWeak, false);
        EXPECT_EQ(c.conflicting(s), LinearSolver::kRefused);
        EXPECT_EQ(s.constraintCount(), 3u);
        EXPECT_NEAR(s.value(x), 10, 1e-9);
        EXPECT_NEAR(s.value(y), 50, 1e-9);
        s.remove(pin);
        EXPECT_NE(c.conflicting(s), LinearSolver::kRefused) << "fits once the pin is gone";
        EXPECT_NEAR(s.value(y), 50, 1e-9);
    }
}

// A required equality the others already imply still holds once they go or move.
TEST(LayoutSolver, ARedundantRequiredEqualityHoldsWhenWhatImpliedItGoesOrMoves)
{
    enum { x };
    {
        SCOPED_TRACE("moved");
        LinearSolver s;
        auto a = Pin(s, x, Rel::Equal, 10);
        Pin(s, x, Rel::Equal, 50, kWeak, false);
        ASSERT_TRUE(s.setConstant(a, -12)) << "the first move: a rebuild";
        ASSERT_TRUE(s.setConstant(a, -10)) << "the next ones in place";
        auto b = Pin(s, x, Rel::Equal, 10);  // implied by a
        ASSERT_NE(b, LinearSolver::kRefused);
        EXPECT_FALSE(s.setConstant(a, -11)) << "b still holds x at 10";
        EXPECT_NEAR(s.value(x), 10, 1e-9);
        s.remove(b);
        ASSERT_TRUE(s.setConstant(a, -11));
        EXPECT_NEAR(s.value(x), 11, 1e-9);
    }
    {
        SCOPED_TRACE("removed");
        LinearSolver s;
        auto a = Pin(s, x, Rel::Equal, 10);
        Pin(s, x, Rel::Equal, 50, kWeak, false);
        ASSERT_TRUE(s.setConstant(a, -12));
        ASSERT_TRUE(s.setConstant(a, -10));
        Pin(s, x, Rel::Equal, 10);  // implied by a
        s.remove(a);
        EXPECT_NEAR(s.value(x), 10, 1e-9) << "the implied one takes over, not the wish";
    }
}

TEST(LayoutSolver, EditVariablesFollowSuggestionsWithinTheRequiredConstraints)
{
    LinearSolver s;
    enum { x, y };
    Add(s, y, 1, x, -2, 0, Rel::Equal, 0, true);  // y == 2x
    Pin(s, x, Rel::LessThanOrEqual, 30);
    Pin(s, x, Rel::Equal, 0, kWeak, false);
    ASSERT_TRUE(s.addEditVariable(x, kStrong));
    EXPECT_FALSE(s.addEditVariable(x, kStrong));
    for (double v : {7.0, 12.5, 42.0, -3.0}) {
        s.suggestValue(x, v);
        EXPECT_NEAR(s.value(x), std::min(v, 30.0), 1e-9) << v;
        EXPECT_NEAR(s.value(y), 2 * std::min(v, 30.0), 1e-9) << v;
    }
    s.removeEditVariable(x);
    EXPECT_FALSE(s.hasEditVariable(x));
    EXPECT_NEAR(s.value(x), 0, 1e-9) << "the weak wish takes over";
}

// Random systems changed one step at a time (constraints added, removed, their constants
// moved) give what a solver built from scratch with the same constraints gives. The
// required constraints all hold at a hidden point, so they never conflict; every variable
// has a weak wish of its own, so the optimum is unique.
TEST(LayoutSolver, IncrementalChangesMatchASolveFromScratch)
{
    struct Spec {
        int x, y;
        double a, b, c;
        Rel rel;
        double strength;
        bool required;
        LinearSolver::ConstraintId id;
    };
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto uni = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        constexpr int kVars = 12;
        std::vector<double> hidden;
        for (int i = 0; i < kVars; ++i)
            hidden.push_back(std::round(uni(0, 500)));
        LinearSolver live;
        std::vector<Spec> specs;
        auto place = [&](LinearSolver& s, const Spec& sp) {
            return Add(s, sp.x, sp.a, sp.y, sp.b, sp.c, sp.rel, sp.strength, sp.required);
        };
        auto randomSpec = [&]() {
            Spec sp{pick(kVars), pick(kVars), 1, -std::round(uni(0.5, 2) * 4) / 4, 0, Rel(pick(3) - 1), 0, false, 0};
            if (sp.y == sp.x)
                sp.y = (sp.x + 1) % kVars;
            double atHidden = sp.a * hidden[(size_t)sp.x] + sp.b * hidden[(size_t)sp.y];
            sp.required = pick(3) == 0;
            sp.strength = sp.required ? 0 : std::pow(10, uni(0, 6));
            // Required: holds at the hidden point (with slack for inequalities).
            double slack = sp.rel == Rel::Equal ? 0 : std::round(uni(0, 40));
            sp.c = sp.required ? -atHidden + (sp.rel == Rel::LessThanOrEqual ? -slack : slack)
                               : std::round(uni(-300, 300));
            return sp;
        };
        for (int i = 0; i < kVars; ++i) {
            specs.push_back({i, -1, 1, 0, -std::round(uni(0, 500)), Rel::Equal, uni(0.001, 0.01), false, 0});
            specs.back().id = place(live, specs.back());
        }
        for (int step = 0; step < 60; ++step) {
            int op = pick(4);
            if (op <= 1 || specs.size() <= (size_t)kVars) {
                specs.push_back(randomSpec());
                specs.back().id = place(live, specs.back());
                ASSERT_NE(specs.back().id, LinearSolver::kRefused);
            } else if (op == 2) {
                size_t i = (size_t)kVars + (size_t)pick((int)specs.size() - kVars);
                live.remove(specs[i].id);
                specs.erase(specs.begin() + (long)i);
            } else {
                Spec& sp = specs[(size_t)pick((int)specs.size())];
                if (sp.required) {
                    // Still holding at the hidden point, so the move always fits.
                    double atHidden = sp.a * hidden[(size_t)sp.x] + sp.b * hidden[(size_t)sp.y];
                    double slack = sp.rel == Rel::Equal ? 0 : std::round(uni(0, 40));
                    sp.c = -atHidden + (sp.rel == Rel::LessThanOrEqual ? -slack : slack);
                } else {
                    sp.c = std::round(uni(-300, 300));
                }
                ASSERT_TRUE(live.setConstant(sp.id, sp.c));
            }
            LinearSolver fresh;
            for (const Spec& sp : specs)
                ASSERT_NE(place(fresh, sp), LinearSolver::kRefused);
            for (int v = 0; v < kVars; ++v)
                ASSERT_NEAR(live.value(v), fresh.value(v), 1e-6) << "variable " << v << " after step " << step;
        }
    }
}

// ---- the passes of a view tree ----

namespace {

std::vector<std::string> gLog;

// One screen: a header, a row of cards with wishes between them, and a box inside each card.
struct Screen {
    std::shared_ptr<View> root;
    std::vector<std::shared_ptr<View>> views;
    std::vector<ConstraintRef> required, wishes;

    Screen()
    {
        root = make<View>(Rect{0, 0, 600, 300});
        auto add = [&](View& parent) {
            auto v = make<View>();
            v->setTranslatesAutoresizingMaskIntoConstraints(false);
            parent.addSubview(v);
            views.push_back(v);
            return v;
        };
        auto header = add(*root);
        required = {header->leftAnchor().equalTo(root->leftAnchor(), 10),
                    header->rightAnchor().equalTo(root->rightAnchor(), -10),
                    header->topAnchor().equalTo(root->topAnchor(), 5)};
        wishes = {header->heightAnchor().equalToConstant(40)};
        View* before = header.get();
        for (int i = 0; i < 4; ++i) {
            auto card = add(*root);
            auto box = add(*card);
            required.push_back(card->topAnchor().equalTo(before->bottomAnchor(), 8));
            required.push_back(card->leftAnchor().greaterThanOrEqualTo(root->leftAnchor(), 10));
            required.push_back(card->rightAnchor().lessThanOrEqualTo(root->rightAnchor(), -10));
            required.push_back(box->centerXAnchor().equalTo(card->centerXAnchor()));
            required.push_back(box->topAnchor().equalTo(card->topAnchor(), 4));
            required.push_back(box->heightAnchor().lessThanOrEqualTo(card->heightAnchor(), 1, -8));
            wishes.push_back(card->widthAnchor().equalTo(header->widthAnchor(), 0.5, 0));
            wishes.push_back(card->leftAnchor().equalTo(header->leftAnchor(), 30.0 * i));
            wishes.push_back(card->heightAnchor().equalToConstant(50));
            wishes.push_back(box->widthAnchor().equalTo(card->widthAnchor(), 0.5, 0));
            wishes.push_back(box->heightAnchor().equalToConstant(60));
            before = card.get();
        }
        for (size_t i = 0; i < wishes.size(); ++i)
            wishes[i]->setPriority(100 + (float)(i * 37 % 800));
        LayoutConstraint::activate(required);
        LayoutConstraint::activate(wishes);
    }
};

// first - (second * multiplier + constant), on the frames in the root's coordinates.
double Residual(const LayoutConstraint& c, View& root)
{
    auto attr = [&](LayoutItem* item, LayoutAttribute a) {
        auto* v = static_cast<View*>(item);
        Rect f = v->convertRectTo(v->bounds(), &root);
        switch (a) {
        case LayoutAttribute::Left:
            return f.x();
        case LayoutAttribute::Right:
            return f.maxX();
        case LayoutAttribute::Top:
            return f.y();
        case LayoutAttribute::Bottom:
            return f.maxY();
        case LayoutAttribute::Width:
            return f.width();
        case LayoutAttribute::Height:
            return f.height();
        case LayoutAttribute::CenterX:
            return f.midX();
        default:
            ADD_FAILURE() << "attribute not used here";
            return 0.0;
        }
    };
    double rhs = c.secondItem() ? attr(c.secondItem(), c.secondAttribute()) * c.multiplier() + c.constant() : c.constant();
    return attr(c.firstItem(), c.firstAttribute()) - rhs;
}

// What the layout minimizes: the unmet wishes weighted by priority (2^(p/50)) and each
// edge's move from where it was (weighted 1e-3).
double Cost(const Screen& s, const std::vector<Rect>& before)
{
    double cost = 0;
    for (auto& w : s.wishes)
        if (w->isActive())
            cost += std::pow(2.0, w->priority() / 50.0) * std::fabs(Residual(*w, *s.root));
    for (size_t i = 0; i < s.views.size(); ++i) {
        Rect f = s.views[i]->frame(), b = before[i];
        cost += 1e-3 * (std::fabs(f.x() - b.x()) + std::fabs(f.y() - b.y()) + std::fabs(f.width() - b.width()) +
                        std::fabs(f.height() - b.height()));
    }
    return cost;
}

void CopyFrames(View& from, View& to)
{
    to.setFrame(from.frame());
    for (size_t i = 0; i < from.subviews().size(); ++i)
        CopyFrames(*from.subviews()[i], *to.subviews()[i]);
}

}  // namespace

// Two copies of a screen take the same random edits; one keeps its system between passes,
// the other solves each pass from an empty system (from the same frames). Both meet every
// required constraint at the same least cost; where the frames differ it is a tie (the
// stays weigh every edge alike, so a chain of cards can have several optima).
TEST(LayoutSolver, LayoutPassesMatchASolveFromScratchAcrossRandomEdits)
{
    Screen kept, fresh;
    std::mt19937 rng(39);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    int identical = 0;
    for (int step = 0; step < 80; ++step) {
        int op = pick(6);
        size_t wi = (size_t)pick((int)kept.wishes.size());
        size_t ri = (size_t)pick((int)kept.required.size());
        double value = pick(120) - 20;
        auto priority = (float)(1 + pick(999));
        for (Screen* s : {&kept, &fresh}) {
            switch (op) {
            case 0:
                s->wishes[wi]->setConstant(value);
                break;
            case 1:
                s->wishes[wi]->setPriority(priority);
                break;
            case 2:
                s->wishes[wi]->setActive(!s->wishes[wi]->isActive());
                break;
            case 3:
                s->required[ri]->setActive(!s->required[ri]->isActive());
                break;
            case 4:
                s->required[ri]->setConstant(s->required[ri]->constant() + value / 10);
                break;
            default:
                s->root->setFrame({0, 0, 500 + value * 2, 300});
                break;
            }
        }
        CopyFrames(*kept.root, *fresh.root);
        std::vector<Rect> before;
        for (auto& v : kept.views)
            before.push_back(v->frame());
        ResetLayoutEngine(fresh.root.get());
        kept.root->layoutIfNeeded();
        fresh.root->layoutIfNeeded();
        SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op));
        double keptCost = Cost(kept, before), freshCost = Cost(fresh, before);
        ASSERT_NEAR(keptCost, freshCost, 1e-9 * freshCost + 1e-6);
        for (auto& c : kept.required) {
            if (!c->isActive())
                continue;
            double r = Residual(*c, *kept.root);
            if (c->relation() == LayoutRelation::Equal)
                ASSERT_NEAR(r, 0, 1e-5);
            else
                ASSERT_GE(r * (double)c->relation(), -1e-5);  // the relation's sign: >= is +1
        }
        identical += kept.views.size() == (size_t)std::count_if(kept.views.begin(), kept.views.end(), [&](auto& v) {
            size_t i = (size_t)(&v - &kept.views[0]);
            Rect a = v->frame(), b = fresh.views[i]->frame();
            return std::fabs(a.x() - b.x()) + std::fabs(a.y() - b.y()) + std::fabs(a.width() - b.width()) +
                       std::fabs(a.height() - b.height()) < 1e-5;
        });
    }
    EXPECT_GT(identical, 60) << "ties are the exception";
}

TEST(LayoutSolver, ARefusedRequiredConstraintIsLoggedEachPassAndTakesOverWhenTheConflictGoes)
{
    gLog.clear();
    DebugLog_SetSink([](const char* line) { gLog.emplace_back(line); });
    auto host = make<View>(Rect{0, 0, 300, 100});
    auto v = make<View>();
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    host->addSubview(v);
    auto wide = v->widthAnchor().equalToConstant(100);
    auto narrow = v->widthAnchor().equalToConstant(50);
    LayoutConstraint::activate({wide, narrow, v->leftAnchor().equalTo(host->leftAnchor()),
                                v->topAnchor().equalTo(host->topAnchor()), v->heightAnchor().equalToConstant(10)});
    host->layoutIfNeeded();
    EXPECT_EQ(v->frame().width(), 100) << "the first one added holds";
    host->setFrame({0, 0, 320, 100});  // another pass, the conflict still there
    host->layoutIfNeeded();
    auto refusals = std::count_if(gLog.begin(), gLog.end(), [](const std::string& l) {
        return l.find("[Error]: ui: unable to satisfy all required constraints") == 0;
    });
    EXPECT_EQ(refusals, 2);
    gLog.clear();
    wide->setActive(false);
    host->layoutIfNeeded();
    EXPECT_EQ(v->frame().width(), 50);
    EXPECT_TRUE(gLog.empty());
    narrow->setConstant(70);
    v->widthAnchor().equalToConstant(200)->setActive(true);  // a newcomer that conflicts
    host->layoutIfNeeded();
    EXPECT_EQ(v->frame().width(), 70) << "the constraint that was refused before is required now";
    DebugLog_SetSink(nullptr);
}

namespace {
// Asks for its own tree's layout, after changing something, while that tree is solved.
class ReentrantView : public View {
public:
    Size intrinsicContentSize() const override
    {
        auto* self = const_cast<ReentrantView*>(this);
        if (calls++ < 3) {
            self->setLayoutMargins({1, 1, 1, 1});
            self->layoutIfNeeded();
        }
        return {30, 20};
    }
    mutable int calls = 0;
};
}  // namespace

TEST(LayoutSolver, ALayoutAskedForFromInsideAPassWaitsForThatPass)
{
    auto host = make<View>(Rect{0, 0, 300, 100});
    auto v = make<ReentrantView>();
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    host->addSubview(v);
    LayoutConstraint::activate({v->leftAnchor().equalTo(host->leftAnchor(), 5), v->topAnchor().equalTo(host->topAnchor())});
    host->layoutIfNeeded();
    EXPECT_EQ(v->frame(), Rect(5, 0, 30, 20));
    EXPECT_GE(v->calls, 2) << "the change made inside the pass is solved in a later one";
}

namespace {

// A view that counts how often a layout pass lists it (asks for its intrinsic size).
class CountingView : public View {
public:
    Size intrinsicContentSize() const override
    {
        ++asked;
        return {kNoIntrinsicMetric, kNoIntrinsicMetric};
    }
    mutable int asked = 0;
};

}  // namespace

// A one-constant edit lays out only what it moves. A grid of 20 x 20 cards (each right of
// its neighbour and below the card above): moving the first card's left moves its row
// and nothing else, no card is listed again, and the frames are a full pass's. A card
// whose owner moved it by hand goes back with the next edit's pass, as with a full pass.
TEST(LayoutSolver, AConstantEditLaysOutOnlyWhatItMoves)
{
    constexpr int kSide = 20;
    auto host = make<View>(Rect{0, 0, 1000, 500});
    std::vector<std::shared_ptr<CountingView>> cards;
    std::vector<ConstraintRef> list;
    for (int i = 0; i < kSide * kSide; ++i) {
        auto v = make<CountingView>();
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        host->addSubview(v);
        const int row = i / kSide, col = i % kSide;
        list.push_back(col == 0 ? v->leftAnchor().equalTo(host->leftAnchor(), 10)
                                : v->leftAnchor().equalTo(cards[(size_t)i - 1]->rightAnchor(), 10));
        list.push_back(row == 0 ? v->topAnchor().equalTo(host->topAnchor(), 10)
                                : v->topAnchor().equalTo(cards[(size_t)(i - kSide)]->bottomAnchor(), 10));
        list.push_back(v->widthAnchor().equalTo(host->widthAnchor(), 0.9 / kSide, -2));
        list.push_back(v->heightAnchor().equalTo(v->widthAnchor(), 0.5, 0));
        cards.push_back(v);
    }
    LayoutConstraint::activate(list);
    host->layoutIfNeeded();
    ASSERT_EQ(cards[1]->frame().x(), 10 + 43 + 10);
    std::vector<Rect> before;
    for (auto& c : cards) {
        before.push_back(c->frame());
        c->asked = 0;
    }

    for (double left : {14.0, 17.0, 10.0}) {
        SCOPED_TRACE(left);
        list[0]->setConstant(left);
        host->layoutIfNeeded();
        for (size_t i = 0; i < cards.size(); ++i) {
            const Rect want = i < (size_t)kSide ? before[i].offsetBy(left - 10, 0) : before[i];
            ASSERT_EQ(cards[i]->frame(), want) << "card " << i;
            ASSERT_EQ(cards[i]->asked, 0) << "card " << i << " listed again";
        }
    }

    // Moved by hand, then an edit elsewhere: back where the constraints hold it, as a full
    // pass (from an empty system) puts it.
    cards[250]->setFrame({1, 2, 3, 4});
    list[0]->setConstant(12);
    host->layoutIfNeeded();
    EXPECT_EQ(cards[250]->frame(), before[250]);
    std::vector<Rect> kept;
    for (auto& c : cards)
        kept.push_back(c->frame());
    ResetLayoutEngine(host.get());
    host->layoutIfNeeded();
    for (size_t i = 0; i < cards.size(); ++i)
        ASSERT_EQ(cards[i]->frame(), kept[i]) << "card " << i;
    EXPECT_GT(cards[0]->asked, 0) << "the full pass lists every card";
}
