// A frame of the server's text draws on the GL3 device at the client's sizes, game thread
// and UI thread together: the pictures of the texts that changed drawn first (as the
// game's frame does before its scene) and laid into the texts' layer, the draws recorded
// into the debug-window layer, its back end turning the draw list into immediate
// triangles, and the queue executed on llvmpipe. Arguments: text draws, width, height. BM_FrameOfChangingTextDraws gives every
// text a new text each frame: each frame then draws every picture again. The counter
// process_cpu_ms is a frame's CPU on all the process's threads.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <vector>

#include "bench/gl3/Gl3BenchSession.h"
#include "gl3/RenderQueue.h"
#include "hud/ImGuiOverlay.h"
#include "hud/TextDraw.h"
#include "src/core/DebugLog.h"
#include "src/fakerw/fake.h"

namespace {

// count text draws over the 640 x 448 canvas, each a boxed text line of about twenty
// letters with an outline; every second one a sprite when withSprites (the sprites are
// drawn first, as the server pool draws them).
std::vector<CTextDraw*> MakeTextDraws(int count, bool withSprites)
{
    std::vector<CTextDraw*> draws;
    for (int i = 0; i < count; ++i) {
        TextDrawData record{};
        const bool sprite = withSprites && i % 2 == 1;
        record.flags = sprite ? 0 : 1;
        record.letterWidth = 0.3f;
        record.letterHeight = 1.2f;
        record.colour[0] = record.colour[1] = record.colour[2] = record.colour[3] = 255;
        record.boxColour[3] = 128;
        record.sizeX = sprite ? 12.0f : 60.0f;
        record.sizeY = 12.0f;
        record.outline = 1;
        record.style = sprite ? CTextDraw::kStyleSprite : 1;
        record.x = float(i % 10) * 64.0f;
        record.y = float(i / 10 % 40) * 11.0f;
        char text[64];
        std::snprintf(text, sizeof text, sprite ? "ld_spac:white" : "Text_draw_number_%d", i);
        draws.push_back(new CTextDraw(record, text, uint16_t(i)));
    }
    return draws;
}

double ProcessCpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void RunTextDrawFrames(benchmark::State& state, bool withSprites, bool changing = false)
{
    DebugLog_SetSink([](const char*) {});
    gl3bench::Session session;
    const int width = int(state.range(1)), height = int(state.range(2));
    if (!session.Start(nullptr, width, height)) {
        state.SkipWithError("no OpenGL ES 3 context");
        DebugLog_SetSink(nullptr);
        return;
    }
    ImGuiOverlay_Initialise();
    // The sprites' texture, found by name in the current dictionary.
    RwTexDictionary* dictionary = RwTexDictionaryCreate();
    rw::Texture* white = rw::Texture::create(rw::Raster::create(4, 4, 0, rw::Raster::TEXTURE | rw::Raster::C8888));
    white->setName("white_LD_SPAC");
    RwTexDictionaryAddTexture(dictionary, white);
    RwTexDictionary* previous = RwTexDictionarySetCurrent(dictionary);
    std::vector<CTextDraw*> draws = MakeTextDraws(int(state.range(0)), withSprites);
    rw::Camera* camera = session.camera();
    int frame = 0;
    const auto drawFrame = [&] {
        if (changing) {
            char text[64];
            for (size_t i = 0; i < draws.size(); ++i) {
                std::snprintf(text, sizeof text, "Text_draw_%zu_frame_%d", i, frame);
                if (draws[i]->style != CTextDraw::kStyleSprite)
                    draws[i]->SetText(text);
            }
        }
        ++frame;
        TextDraw_PreparePictures();
        camera->beginUpdate();
        rw::RGBA black = {0, 0, 0, 255};
        camera->clear(&black, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
        ImGuiOverlay_BeginFrame(width, height);
        // As the server pool draws them: sprites, then the texts, from their layer when it holds them.
        for (CTextDraw* draw : draws)
            if (draw->style == CTextDraw::kStyleSprite)
                draw->Draw();
        if (!TextDraw_DrawFromLayer(draws.data(), draws.size()))
            for (CTextDraw* draw : draws)
                if (draw->style != CTextDraw::kStyleSprite)
                    draw->Draw();
        ImGuiOverlay_EndFrame();
        camera->endUpdate();
        RenderQueue::WaitForFlush();
    };
    // The first two frames, untimed: the first gives the screen's size, the second draws
    // the pictures, which the frames after keep while their texts stay.
    drawFrame();
    drawFrame();
    // The frame's CPU on every thread (the queue's and llvmpipe's too), which a loaded
    // machine's wall time hides.
    const double cpuBefore = ProcessCpuMilliseconds();
    for (auto _ : state)
        drawFrame();
    if (state.iterations() > 0)
        state.counters["process_cpu_ms"] = (ProcessCpuMilliseconds() - cpuBefore) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * state.range(0));
    for (CTextDraw* draw : draws)
        delete draw;
    TextDraw_ReleasePictures();
    RwTexDictionarySetCurrent(previous);
    RwTexDictionaryDestroy(dictionary);
    ImGuiOverlay_Shutdown();
    session.Stop();
    DebugLog_SetSink(nullptr);
}

void BM_FrameOfBoxedTextDraws(benchmark::State& state) { RunTextDrawFrames(state, false); }
BENCHMARK(BM_FrameOfBoxedTextDraws)
    ->Args({1000, 320, 180})
    ->Args({1000, 1280, 720})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FrameOfTextDrawsBetweenSprites(benchmark::State& state) { RunTextDrawFrames(state, true); }
BENCHMARK(BM_FrameOfTextDrawsBetweenSprites)->Args({1000, 320, 180})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameOfChangingTextDraws(benchmark::State& state) { RunTextDrawFrames(state, false, true); }
BENCHMARK(BM_FrameOfChangingTextDraws)->Args({1000, 320, 180})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
