// Reading hint HTML: an ordinary hint, and the worst cases of the hint size limit
// (64 KB of unclosed tags, of bare ampersands, of nested colours).

#include <benchmark/benchmark.h>

#include <string>

#include "app/shell/HTMLText.h"

namespace {

std::string Repeat(const std::string& piece)
{
    std::string text;
    while (text.size() + piece.size() <= kMaxHTMLTextBytes)
        text += piece;
    return text;
}

void ReadHint(benchmark::State& state, const std::string& html)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(AttributedStringFromHTML(html));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(html.size()));
}

void BM_HintOrdinary(benchmark::State& state)
{
    ReadHint(state, "<p>Садитесь в <font color=\"#F5C542\">машину</font> и езжайте к <b>точке</b> на карте.</p>"
                    "<p>Нажмите <span style=\"color: #FF0000\">G</span>, чтобы сесть.</p>");
}

void BM_HintOfUnclosedBoldTags(benchmark::State& state) { ReadHint(state, Repeat("<b>x")); }

void BM_HintOfAmpersands(benchmark::State& state) { ReadHint(state, Repeat("&")); }

void BM_HintOfNestedColours(benchmark::State& state) { ReadHint(state, Repeat("<font color=red>x")); }

}  // namespace

BENCHMARK(BM_HintOrdinary);
BENCHMARK(BM_HintOfUnclosedBoldTags)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HintOfAmpersands)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HintOfNestedColours)->Unit(benchmark::kMillisecond);
