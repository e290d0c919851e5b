// The window's hand-over of its Cairo surface as RGBA, before and after in one run:
// the byte-by-byte copy it used to make (kept here as the reference) and the
// word-wise pass it makes now, over a full 1280x720 overlay and over a changed
// region of 200x40 pixels (only the changed region is copied).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/ui/WindowInternal.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct Frame {
    std::vector<uint8_t> argb = std::vector<uint8_t>(size_t(kWidth) * kHeight * 4);
    std::vector<uint8_t> rgba = std::vector<uint8_t>(size_t(kWidth) * kHeight * 4);
    Frame()
    {
        for (size_t i = 0; i < argb.size(); ++i)
            argb[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
    }
};

// The copy as it was: one byte at a time.
void CopyByteByByte(const uint8_t* src, int stride, uint8_t* dst, int width, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y < y1; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(src + y * stride);
        uint8_t* out = &dst[((size_t)y * width + x0) * 4];
        for (int x = x0; x < x1; ++x, out += 4) {
            uint32_t p = row[x];
            out[0] = (p >> 16) & 255;
            out[1] = (p >> 8) & 255;
            out[2] = p & 255;
            out[3] = p >> 24;
        }
    }
}

// The region named by the arguments (width, height): the whole frame, or a part of
// it at (101, 33).
struct Region {
    int x0, y0, x1, y1;
    explicit Region(const benchmark::State& state)
    {
        const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
        x0 = w == kWidth ? 0 : 101;
        y0 = h == kHeight ? 0 : 33;
        x1 = x0 + w;
        y1 = y0 + h;
    }
    int64_t Bytes() const { return int64_t(x1 - x0) * (y1 - y0) * 4; }
};

void BM_OverlayCopy_ByteByByte_Before(benchmark::State& state)
{
    Frame f;
    const Region r(state);
    for (auto _ : state) {
        CopyByteByByte(f.argb.data(), kWidth * 4, f.rgba.data(), kWidth, r.x0, r.y0, r.x1, r.y1);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * r.Bytes());
}
BENCHMARK(BM_OverlayCopy_ByteByByte_Before)->Args({kWidth, kHeight})->Args({200, 40})->Unit(benchmark::kMicrosecond);

void BM_OverlayCopy_WordWise_After(benchmark::State& state)
{
    Frame f;
    const Region r(state);
    for (auto _ : state) {
        ui::CopyArgbToRgba(f.argb.data(), kWidth * 4, f.rgba.data(), kWidth * 4, r.x0, r.y0, r.x1, r.y1);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * r.Bytes());
}
BENCHMARK(BM_OverlayCopy_WordWise_After)->Args({kWidth, kHeight})->Args({200, 40})->Unit(benchmark::kMicrosecond);

}  // namespace
