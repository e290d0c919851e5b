// The inventory with all 40 cells filled: opening and laying it out, and scrolling its
// grid a frame at a time (layout, cell reuse, preview requests and the overlay's redraw).
// A frame's budget is 16.7 ms.

#include <benchmark/benchmark.h>

#include <string>

#include "app/screens/inventory/InventoryScreens.h"
#include "app/screens/inventory/InventoryViewController.h"
#include "app/shell/GameRender.h"
#include "tests/screens_inventory/InventoryFixture.h"
#include "tools/screenharness/ScreenHarness.h"

namespace {

using GUIID = GUIManager::GUIID;

// Every cell usable and filled, stacks of every size.
std::string FullInventoryOpening()
{
    std::string it;
    const int ids[] = {1, 5, 12, 13, 20, 27, 41, 134};
    for (int slot = 0; slot < inventory::kMainSlots; ++slot) {
        it += it.empty() ? "" : ",";
        it += std::to_string(ids[slot % 8]) + "," + std::to_string(1 + slot * 7 % 23) + "," + std::to_string(slot);
    }
    return R"({"o":1,"i":0,"n":"Ivan_Petrov","lv":12,"id":7,"w":12,"mw":30,"s":64,"v":2,)"
           R"("ai":[13,1,6,20,2,0,134,287,3],"sl":40,"m":15000,"nm":555,"ps":78,"it":[)" +
           it + "]}";
}

struct OpenInventory {
    OpenInventory()
    {
        RegisterInventoryScreens();
        SetInventoryCatalogueSource([] { return inventoryfixture::Catalogue(); });
    }
    ~OpenInventory()
    {
        SetInventoryCatalogueSource(nullptr);
        GameRender::shared().reset();
    }
    InventoryViewController* open(uiharness::ScreenHarness& h)
    {
        GameRender::shared().reset();
        h.route(GUIID::DIALOG_USER_INVENTORY, opening);
        h.settle();
        return h.screenAs<InventoryViewController>(GUIID::DIALOG_USER_INVENTORY);
    }
    std::string opening = FullInventoryOpening();
};

void BM_InventoryOpenFullGrid(benchmark::State& state)
{
    OpenInventory inv;
    uiharness::ScreenHarness h;
    for (auto _ : state) {
        auto* screen = inv.open(h);
        h.window().render();
        benchmark::DoNotOptimize(screen);
        state.PauseTiming();
        h.route(GUIID::DIALOG_USER_INVENTORY, R"({"c":1})");
        h.settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InventoryOpenFullGrid)->Unit(benchmark::kMillisecond);

// One frame of a scroll: the offset moves by a tenth of a cell, the grid lays out and the
// overlay redraws what changed.
void BM_InventoryScrollFrame(benchmark::State& state)
{
    OpenInventory inv;
    uiharness::ScreenHarness h;
    auto* screen = inv.open(h);
    if (!screen) {
        state.SkipWithError("the inventory did not open");
        return;
    }
    ui::CollectionView& grid = *screen->grid();
    const double maxY = std::max(0.0, grid.contentSize().height - grid.bounds().height());
    double y = 0, step = 7;
    for (auto _ : state) {
        y += step;
        if (y > maxY || y < 0) {
            step = -step;
            y += 2 * step;
        }
        grid.setContentOffset({0, y});
        h.window().update();
        benchmark::DoNotOptimize(h.window().render());
        // The queue of preview requests grows with every cell shown; drop it as the
        // game would answer it.
        if (GameRender::shared().queue.size() > 512) {
            state.PauseTiming();
            GameRender::shared().reset();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_InventoryScrollFrame)->Unit(benchmark::kMillisecond);

}  // namespace
