#pragma once
// How wide a red frame drawn round a view's edge comes out on each of its sides: read off
// the window's pixels at the middle of each side, going in from the edge.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/ui/Geometry.h"
#include "tools/uiharness/UiHarness.h"

namespace framewidths {

struct Sides {
    double left = 0, right = 0, top = 0, bottom = 0;
    double widest() const { return std::max({left, right, top, bottom}); }
    double narrowest() const { return std::min({left, right, top, bottom}); }
    std::string text() const
    {
        std::ostringstream s;
        s.precision(2);
        s << std::fixed << "left " << left << ", right " << right << ", top " << top << ", bottom " << bottom
          << " pixels";
        return s.str();
    }
};

// How red a pixel reads: red over green, which a grey, a white or a dark blue ground has
// next to none of.
inline int Redness(const std::array<uint8_t, 4>& p) { return int(p[0]) - int(p[1]); }

// The frame's width in pixels on each side, at the middle of the side: going in from a
// pixel outside the edge to `depth` points inside it, each pixel counts for the share of
// the frame's redness it holds over the ground's just inside (so a pixel the edge falls
// in counts for the part of it the frame covers, wherever the edge falls).
inline Sides Measure(uiharness::UiHarness& h, const ui::View& view, const int colour[3], double depth = 4)
{
    const ui::Rect f = h.frameInWindow(&view);
    const double step = 1 / h.window().scale();
    const int frame = colour[0] - colour[1];
    // From (x, y) one pixel outside the edge, going (dx, dy) a pixel at a time.
    const auto run = [&](double x, double y, double dx, double dy) {
        const int n = static_cast<int>(std::ceil(depth / step)) + 1;
        const int ground = Redness(h.pixelAt(x + dx * n, y + dy * n));
        double width = 0;
        for (int k = 0; k < n; ++k, x += dx, y += dy)
            width += std::clamp(double(Redness(h.pixelAt(x, y)) - ground) / (frame - ground), 0.0, 1.0);
        return width;
    };
    Sides s;
    s.left = run(f.minX() - step / 2, f.midY(), step, 0);
    s.right = run(f.maxX() + step / 2, f.midY(), -step, 0);
    s.top = run(f.midX(), f.minY() - step / 2, 0, step);
    s.bottom = run(f.midX(), f.maxY() + step / 2, 0, -step);
    return s;
}

}  // namespace framewidths
