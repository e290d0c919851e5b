// Layout of a 100-constraint screen, layout scaling with the number of views, and
// redraws of a 1280x720 overlay.

#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/ui/DemoScreen.h"
#include "tools/uiharness/UiHarness.h"

using namespace ui;

namespace {
// A grid of cards, four constraints each, as an inventory or a long list makes: each
// card sits right of its left neighbour and below the card above, its width a share of
// the host's and its height half its width. cols 0: a square grid.
struct Grid {
    std::shared_ptr<View> host;
    std::vector<std::shared_ptr<View>> views;
    ConstraintRef first;

    Grid(int n, int cols)
    {
        if (cols <= 0)
            cols = (int)std::lround(std::sqrt((double)n));
        host = make<View>(Rect{0, 0, 1000, 500});
        std::vector<ConstraintRef> list;
        for (int i = 0; i < n; ++i) {
            auto v = make<View>();
            v->setTranslatesAutoresizingMaskIntoConstraints(false);
            host->addSubview(v);
            int row = i / cols, col = i % cols;
            auto left = col == 0 ? v->leftAnchor().equalTo(host->leftAnchor(), 10)
                                 : v->leftAnchor().equalTo(views[(size_t)i - 1]->rightAnchor(), 10);
            if (i == 0)
                first = left;
            list.push_back(left);
            list.push_back(row == 0 ? v->topAnchor().equalTo(host->topAnchor(), 10)
                                    : v->topAnchor().equalTo(views[(size_t)(i - cols)]->bottomAnchor(), 10));
            list.push_back(v->widthAnchor().equalTo(host->widthAnchor(), 0.9 / cols, -2));
            list.push_back(v->heightAnchor().equalTo(v->widthAnchor(), 0.5, 0));
            views.push_back(v);
        }
        LayoutConstraint::activate(list);
    }
};
}  // namespace

// The 100 constraints of a 5 x 5 grid laid out again after one constant changes.
static void BM_LayoutHundredConstraints(benchmark::State& state)
{
    Grid grid(25, 5);
    double c = 10;
    for (auto _ : state) {
        c = c == 10 ? 12 : 10;
        grid.first->setConstant(c);
        grid.host->layoutIfNeeded();
        benchmark::DoNotOptimize(grid.views.back()->frame());
    }
}
BENCHMARK(BM_LayoutHundredConstraints);

// Arguments: views, columns (0: square grid; 5: a long list of rows of five).
static void GridSizes(benchmark::internal::Benchmark* b)
{
    for (int cols : {0, 5})
        for (int n : {25, 100, 400, 1600})
            b->Args({n, cols});
}

// The first layout of a screen of n views (4n constraints); building the views is not timed.
static void BM_LayoutGrid(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = std::make_unique<Grid>((int)state.range(0), (int)state.range(1));
        state.ResumeTiming();
        grid->host->layoutIfNeeded();
        benchmark::DoNotOptimize(grid->views.back()->frame());
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
    state.counters["constraints"] = (double)state.range(0) * 4;
}
BENCHMARK(BM_LayoutGrid)->Apply(GridSizes)->Unit(benchmark::kMillisecond);

// One constant changed on a laid-out screen of n views, then laid out again.
static void BM_LayoutGridEditConstant(benchmark::State& state)
{
    Grid grid((int)state.range(0), (int)state.range(1));
    grid.host->layoutIfNeeded();
    double c = 10;
    for (auto _ : state) {
        c = c == 10 ? 12 : 10;
        grid.first->setConstant(c);
        grid.host->layoutIfNeeded();
        benchmark::DoNotOptimize(grid.views.back()->frame());
    }
}
BENCHMARK(BM_LayoutGridEditConstant)->Apply(GridSizes)->Unit(benchmark::kMicrosecond);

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
