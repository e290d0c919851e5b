// Layout of a 100-constraint screen and redraws of a 1280x720 overlay.

#include <benchmark/benchmark.h>

#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/ui/DemoScreen.h"
#include "tools/uiharness/UiHarness.h"

using namespace ui;

static void BM_LayoutHundredConstraints(benchmark::State& state)
{
    auto host = make<View>(Rect{0, 0, 1000, 500});
    std::vector<std::shared_ptr<View>> views;
    std::vector<ConstraintRef> list;
    ConstraintRef first;
    for (int i = 0; i < 25; ++i) {
        auto v = make<View>();
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        host->addSubview(v);
        int row = i / 5, col = i % 5;
        auto left = col == 0 ? v->leftAnchor().equalTo(host->leftAnchor(), 10)
                             : v->leftAnchor().equalTo(views[(size_t)i - 1]->rightAnchor(), 10);
        if (i == 0)
            first = left;
        list.push_back(left);
        list.push_back(row == 0 ? v->topAnchor().equalTo(host->topAnchor(), 10)
                                : v->topAnchor().equalTo(views[(size_t)i - 5]->bottomAnchor(), 10));
        list.push_back(v->widthAnchor().equalTo(host->widthAnchor(), 0.18, -2));
        list.push_back(v->heightAnchor().equalTo(v->widthAnchor(), 0.5, 0));
        views.push_back(v);
    }
    LayoutConstraint::activate(list);
    double c = 10;
    for (auto _ : state) {
        c = c == 10 ? 12 : 10;
        first->setConstant(c);
        host->layoutIfNeeded();
        benchmark::DoNotOptimize(views.back()->frame());
    }
}
BENCHMARK(BM_LayoutHundredConstraints);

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
