// The server choice's grid for lists of growing length, up to the list's bound: opening
// the screen (its first layout, the visible cells made and drawn), and the grid's layout
// alone (every item sized and placed, as after the list arrives). The layout grows
// linearly with the number of servers (the complexity lines under the figures).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/account/ChooseServerViewController.h"
#include "app/launcher/API.h"
#include "app/launcher/LauncherLog.h"
#include "tools/screenharness/ScreenHarness.h"

namespace {

using GUIID = GUIManager::GUIID;
using launcher::API;
using launcher::APIServer;

std::vector<APIServer> Servers(int n)
{
    std::vector<APIServer> list;
    for (int i = 0; i < n; ++i)
        list.push_back({std::to_string(i % 1000), "1000", i % 2 ? "E2310C" : "1F8EF1", i % 3 ? "false" : "true",
                        "k" + std::to_string(i), "n" + std::to_string(i), "Сервер " + std::to_string(i),
                        "127.0.0.1:1", "10.0.0.1", std::to_string(7000 + i % 1000)});
    return list;
}

// The shared web client holding n servers, and the screen registered as the app does.
struct ServerList {
    explicit ServerList(int n)
    {
        launcher::SetLauncherLogSink([](const std::string&) {});
        API::clearSharedForTests();
        api = std::make_shared<API>();
        API::storeFetchedServers(Servers(n), api);
        API::setShared(api);
        RegisterAccountScreens();
    }
    ~ServerList()
    {
        API::clearSharedForTests();
        launcher::SetLauncherLogSink({});
    }
    std::shared_ptr<API> api;
};

void BM_ServerListOpen(benchmark::State& state)
{
    ServerList servers(static_cast<int>(state.range(0)));
    uiharness::ScreenHarness h;
    for (auto _ : state) {
        h.route(GUIID::DIALOG_CHOOSE_SERVER, R"({"o":1})");
        h.settle();
        h.window().render();
        benchmark::DoNotOptimize(h.screen(GUIID::DIALOG_CHOOSE_SERVER));
        state.PauseTiming();
        h.route(GUIID::DIALOG_CHOOSE_SERVER, R"({"c":1})");
        h.settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ServerListOpen)->Arg(125)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

// The grid laid out again over the whole list, as when the list arrives: every item's
// size asked and its place found.
void BM_ServerListLayout(benchmark::State& state)
{
    ServerList servers(static_cast<int>(state.range(0)));
    uiharness::ScreenHarness h;
    h.route(GUIID::DIALOG_CHOOSE_SERVER, R"({"o":1})");
    h.settle();
    auto* screen = h.screenAs<ChooseServerViewController>(GUIID::DIALOG_CHOOSE_SERVER);
    auto grid = screen ? screen->collectionView.lock() : nullptr;
    if (!grid) {
        state.SkipWithError("the server choice did not open");
        return;
    }
    for (auto _ : state) {
        grid->reloadData();  // lays the list out at once
        benchmark::DoNotOptimize(grid->contentSize());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ServerListLayout)->Arg(125)->Arg(250)->Arg(500)->Arg(1000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

}  // namespace
