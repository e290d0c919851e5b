// The overlay's per-line and per-frame work: laying out chat lines (tags, encoding,
// run widths) and recording coloured labels into the debug-window layer's draw list; and
// the font atlas made at a screen's start.
// No GL here: the engine is not started, so a frame records and draws nothing at its end.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "hud/ChatLog.h"
#include "hud/ImGuiOverlay.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/MainThread.h"

namespace {

const char* const kBenchLines[] = {
    "{FF0000}Player_One{FFFFFF}: hello there, {00FF00}how are you?",
    "\xcf\xf0\xe8\xe2\xe5\xf2 {FFAA00}\xe2\xf1\xe5\xec",  // Windows-1251
    "Plain line without any colour tags at all, a little longer than most",
    "{33CCFF}[Server]{FFFFFF} Welcome! Type {FFFF00}/help{FFFFFF} for the commands.",
};

void BM_ChatAddThousandLines(benchmark::State& state)
{
    DebugLog_SetSink([](const char*) {});
    ImGuiOverlay_Initialise();
    Chat_SetWidgetRect({10, 10, 600, 300}, 1080);
    Chat_Initialise();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            Chat_AddMessage(0xffffffffu, kBenchLines[i % 4]);
        benchmark::DoNotOptimize(Chat_LineCount());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    Chat_Clear();
    ImGuiOverlay_Shutdown();
    DebugLog_SetSink(nullptr);
}
BENCHMARK(BM_ChatAddThousandLines)->Unit(benchmark::kMillisecond);

void BM_DrawThousandColouredLabels(benchmark::State& state)
{
    ImGuiOverlay_Initialise();
    for (auto _ : state) {
        ImGuiOverlay_BeginFrame(1920, 1080);
        for (int i = 0; i < 1000; ++i) {
            float colour[4] = {1, 1, 1, 1};
            ImGuiOverlay_AddColourTaggedText(float(i % 40) * 45.0f, float(i / 40) * 40.0f, colour, 20.0f,
                                             kBenchLines[i % 4]);
        }
        ImGuiOverlay_EndFrame();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    ImGuiOverlay_Shutdown();
}
BENCHMARK(BM_DrawThousandColouredLabels)->Unit(benchmark::kMillisecond);

// The overlay's start at a screen height of range(0) pixels: its four fonts read and the
// atlas rasterised; the atlas's sides and its RGBA bytes as counters.
void BM_OverlayFontAtlas(benchmark::State& state)
{
    DebugLog_SetSink([](const char*) {});
    const int32_t height = SkelGlobals.height;
    SkelGlobals.height = int32_t(state.range(0));
    int width = 0, high = 0;
    for (auto _ : state) {
        ImGuiOverlay_Initialise();
        unsigned char* pixels = nullptr;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &high);
        benchmark::DoNotOptimize(pixels);
        ImGuiOverlay_Shutdown();
    }
    state.counters["width"] = width;
    state.counters["height"] = high;
    state.counters["MiB"] = double(width) * high * 4 / (1024.0 * 1024.0);
    SkelGlobals.height = height;
    DebugLog_SetSink(nullptr);
}
BENCHMARK(BM_OverlayFontAtlas)->Arg(180)->Arg(360)->Arg(720)->Arg(1080)->Arg(1440)->Arg(2160)->Unit(benchmark::kMillisecond);

}  // namespace
