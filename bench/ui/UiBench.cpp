// Layout of a 100-constraint screen, layout scaling with the number of views for four
// shapes of screen (a square grid, rows of five, stacks in stacks, a long list), two
// one-constant edits of each (its first constraint, its last), and redraws of a 1280x720
// overlay. Figures in docs/ui-kit.md and docs/benchmark-figures.md are medians of
// repeated runs (--benchmark_repetitions).

#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/ui/DemoScreen.h"
#include "tools/uiharness/UiHarness.h"

using namespace ui;

namespace {
// The screens the layout benchmarks lay out, each of n views with about four constraints a
// view, on a host that keeps its frame. Each keeps the constraints a one-constant edit
// moves: its first (which moves a row, the whole list, every stack) and its last (which
// moves the last card, row or stack's children).
struct Screen {
    std::shared_ptr<View> host;
    std::vector<std::shared_ptr<View>> views;
    ConstraintRef edited;
    ConstraintRef last;

    explicit Screen(Rect frame) : host(make<View>(frame)) {}
    std::shared_ptr<View> add(View& parent)
    {
        auto v = make<View>();
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        parent.addSubview(v);
        views.push_back(v);
        return v;
    }
};

// A grid of cards, as an inventory or a long list makes: each card sits right of its left
// neighbour and below the card above, its width a share of the host's and its height half
// its width. cols 0: a square grid.
std::unique_ptr<Screen> GridScreen(int n, int cols)
{
    if (cols <= 0)
        cols = (int)std::lround(std::sqrt((double)n));
    auto screen = std::make_unique<Screen>(Rect{0, 0, 1000, 500});
    View& host = *screen->host;
    std::vector<ConstraintRef> list;
    for (int i = 0; i < n; ++i) {
        auto v = screen->add(host);
        int row = i / cols, col = i % cols;
        auto left = col == 0 ? v->leftAnchor().equalTo(host.leftAnchor(), 10)
                             : v->leftAnchor().equalTo(screen->views[(size_t)i - 1]->rightAnchor(), 10);
        if (i == 0)
            screen->edited = left;
        list.push_back(left);
        list.push_back(row == 0 ? v->topAnchor().equalTo(host.topAnchor(), 10)
                                : v->topAnchor().equalTo(screen->views[(size_t)(i - cols)]->bottomAnchor(), 10));
        list.push_back(v->widthAnchor().equalTo(host.widthAnchor(), 0.9 / cols, -2));
        list.push_back(v->heightAnchor().equalTo(v->widthAnchor(), 0.5, 0));
    }
    LayoutConstraint::activate(list);
    screen->last = list.back();
    return screen;
}

// A long list: rows of a fixed height under each other, as wide as the host.
std::unique_ptr<Screen> ListScreen(int n)
{
    auto screen = std::make_unique<Screen>(Rect{0, 0, 1000, 500});
    View& host = *screen->host;
    std::vector<ConstraintRef> list;
    for (int i = 0; i < n; ++i) {
        auto v = screen->add(host);
        auto top = i == 0 ? v->topAnchor().equalTo(host.topAnchor(), 8)
                          : v->topAnchor().equalTo(screen->views[(size_t)i - 1]->bottomAnchor(), 1);
        if (i == 0)
            screen->edited = top;
        list.push_back(top);
        list.push_back(v->leftAnchor().equalTo(host.leftAnchor(), 16));
        list.push_back(v->rightAnchor().equalTo(host.rightAnchor(), -16));
        list.push_back(v->heightAnchor().equalToConstant(44));
    }
    LayoutConstraint::activate(list);
    screen->last = list.back();
    return screen;
}

// Stacks in stacks, as panels of rows of cells make: every container lays out up to four
// children of equal size along its axis with gaps of 2, the axis turning at each level,
// filled level by level until there are n views.
std::unique_ptr<Screen> NestedStacksScreen(int n)
{
    constexpr int kChildren = 4;
    constexpr double kGap = 2;
    auto screen = std::make_unique<Screen>(Rect{0, 0, 2000, 1200});
    std::vector<ConstraintRef> list;
    struct Container {
        View* view;
        bool horizontal;
    };
    std::vector<Container> level{{screen->host.get(), true}};
    while ((int)screen->views.size() < n) {
        std::vector<Container> next;
        for (const Container& c : level) {
            View& parent = *c.view;
            std::vector<std::shared_ptr<View>> kids;
            for (int k = 0; k < kChildren && (int)screen->views.size() < n; ++k)
                kids.push_back(screen->add(parent));
            for (size_t k = 0; k < kids.size(); ++k) {
                View& v = *kids[k];
                if (c.horizontal) {
                    list.push_back(k == 0 ? v.leftAnchor().equalTo(parent.leftAnchor(), kGap)
                                          : v.leftAnchor().equalTo(kids[k - 1]->rightAnchor(), kGap));
                    if (k > 0)
                        list.push_back(v.widthAnchor().equalTo(kids[0]->widthAnchor()));
                    list.push_back(v.topAnchor().equalTo(parent.topAnchor(), kGap));
                    list.push_back(v.bottomAnchor().equalTo(parent.bottomAnchor(), -kGap));
                } else {
                    list.push_back(k == 0 ? v.topAnchor().equalTo(parent.topAnchor(), kGap)
                                          : v.topAnchor().equalTo(kids[k - 1]->bottomAnchor(), kGap));
                    if (k > 0)
                        list.push_back(v.heightAnchor().equalTo(kids[0]->heightAnchor()));
                    list.push_back(v.leftAnchor().equalTo(parent.leftAnchor(), kGap));
                    list.push_back(v.rightAnchor().equalTo(parent.rightAnchor(), -kGap));
                }
                if (!screen->edited)
                    screen->edited = list.front();
                next.push_back({&v, !c.horizontal});
            }
            if (!kids.empty())
                list.push_back(c.horizontal ? kids.back()->rightAnchor().equalTo(parent.rightAnchor(), -kGap)
                                            : kids.back()->bottomAnchor().equalTo(parent.bottomAnchor(), -kGap));
        }
        level.swap(next);
    }
    LayoutConstraint::activate(list);
    screen->last = list.back();
    return screen;
}

// Shapes of the layout benchmarks.
enum Shape { kSquareGrid = 0, kRowsOfFive = 5, kNestedStacks = -1, kLongList = -2 };

std::unique_ptr<Screen> MakeScreen(int n, int shape)
{
    switch (shape) {
    case kNestedStacks:
        return NestedStacksScreen(n);
    case kLongList:
        return ListScreen(n);
    default:
        return GridScreen(n, shape);
    }
}

const char* ShapeName(int shape)
{
    switch (shape) {
    case kSquareGrid:
        return "square grid";
    case kRowsOfFive:
        return "rows of five";
    case kNestedStacks:
        return "nested stacks";
    default:
        return "long list";
    }
}
}  // namespace

// The 100 constraints of a 5 x 5 grid laid out again after one constant changes.
static void BM_LayoutHundredConstraints(benchmark::State& state)
{
    auto grid = GridScreen(25, 5);
    double c = 10;
    for (auto _ : state) {
        c = c == 10 ? 12 : 10;
        grid->edited->setConstant(c);
        grid->host->layoutIfNeeded();
        benchmark::DoNotOptimize(grid->views.back()->frame());
    }
}
BENCHMARK(BM_LayoutHundredConstraints);

// Arguments: views, shape (0: square grid; 5: rows of five; -1: nested stacks; -2: a long list).
static void ScreenSizes(benchmark::internal::Benchmark* b)
{
    for (int shape : {kSquareGrid, kRowsOfFive, kNestedStacks, kLongList})
        for (int n : {25, 100, 400, 1600})
            b->Args({n, shape});
}

// The first layout of a screen of n views; building the views is not timed.
static void BM_Layout(benchmark::State& state)
{
    size_t constraints = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto screen = MakeScreen((int)state.range(0), (int)state.range(1));
        state.ResumeTiming();
        screen->host->layoutIfNeeded();
        benchmark::DoNotOptimize(screen->views.back()->frame());
        state.PauseTiming();
        constraints = screen->host->constraints().size();
        for (auto& v : screen->views)
            constraints += v->constraints().size();
        screen.reset();
        state.ResumeTiming();
    }
    state.counters["constraints"] = (double)constraints;
    state.SetLabel(ShapeName((int)state.range(1)));
}
BENCHMARK(BM_Layout)->Apply(ScreenSizes)->Unit(benchmark::kMillisecond);

// One constant changed on a laid-out screen of n views, then laid out again: the screen's
// first constraint, or its last.
static void EditConstant(benchmark::State& state, bool last)
{
    auto screen = MakeScreen((int)state.range(0), (int)state.range(1));
    screen->host->layoutIfNeeded();
    LayoutConstraint& edited = last ? *screen->last : *screen->edited;
    const double base = edited.constant();
    double c = base;
    for (auto _ : state) {
        c = c == base ? base + 2 : base;
        edited.setConstant(c);
        screen->host->layoutIfNeeded();
        benchmark::DoNotOptimize(screen->views.back()->frame());
    }
    state.SetLabel(ShapeName((int)state.range(1)));
}
static void BM_LayoutEditConstant(benchmark::State& state) { EditConstant(state, false); }
static void BM_LayoutEditLastConstant(benchmark::State& state) { EditConstant(state, true); }
BENCHMARK(BM_LayoutEditConstant)->Apply(ScreenSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutEditLastConstant)->Apply(ScreenSizes)->Unit(benchmark::kMicrosecond);

static void BM_FullRedraw1280x720(benchmark::State& state)
{
    uiharness::UiHarness h(1280, 720);
    h.show(uitest::MakeDemoScreen());
    h.window().render();
    for (auto _ : state) {
        h.window().setNeedsFullRedraw();
        PixelRect r = h.window().render();
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_FullRedraw1280x720)->Unit(benchmark::kMillisecond);

static void BM_SmallChangeRedraw1280x720(benchmark::State& state)
{
    uiharness::UiHarness h(1280, 720);
    h.show(uitest::MakeDemoScreen());
    h.window().render();
    View* card = h.find("card");
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        card->setBackgroundColor(flip ? Color::red() : Color::rgb(109, 121, 153));
        PixelRect r = h.window().render();
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_SmallChangeRedraw1280x720)->Unit(benchmark::kMicrosecond);
